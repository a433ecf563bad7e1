// The common dialogs behind an injectable provider: the message box is our own form, its
// button captions given as data (no window hook renames them), and tests put a recording
// double in its place.
#pragma once

#include <deque>
#include <map>
#include <vector>

#include "sys/vcl/ctl/Forms.h"

// Message-box flags (the icons are in Input.h) and results.
constexpr UINT MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
               MB_RETRYCANCEL = 0x5, MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200,
               MB_DEFBUTTON4 = 0x300, MB_SYSTEMMODAL = 0x1000, MB_HELP = 0x4000, MB_TOPMOST = 0x40000,
               MB_RTLREADING = 0x100000;
constexpr Integer IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

struct TMessageBoxRequest {
  HWND Owner = 0;
  String Text;
  String Caption;
  UINT Flags = 0;
  // Captions that replace the standard ones, by button identifier.
  std::map<Integer, String> ButtonCaptions;
};

// The button identifiers of the flags' button set, in order; the default and the one that
// Esc gives (0 when the box cannot be cancelled).
std::vector<Integer> MessageBoxButtons(UINT flags);
Integer MessageBoxDefaultButton(UINT flags);
Integer MessageBoxCancelButton(UINT flags);

// The save dialog's options (a set of bits).
enum TOpenOption : uint8_t {
  ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
  ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
  ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify,
  ofEnableSizing, ofDontAddToRecent, ofForceShowHidden
};
using TOpenOptions = uint32_t;
constexpr TOpenOptions OpenOptionBit(TOpenOption o) { return TOpenOptions{1} << o; }

// The dialog data of a save dialog: FileName and FilterIndex (1-based) come back confirmed.
struct TSaveDialogRequest {
  HWND Owner = 0;
  String Title, Filter, DefaultExt, InitialDir, FileName;
  Integer FilterIndex = 1;
  TOpenOptions Options = 0;
};

// The open dialog's data: FileName, Files (all chosen, FileName first) and FilterIndex come
// back confirmed.
struct TOpenDialogRequest : TSaveDialogRequest {
  std::vector<String> Files;
};

// One filter of a filter text ("Texts|*.txt;*.csv|All|*.*"): its caption and masks.
struct TDialogFilter {
  String Caption, Masks;
};
// The caption and mask pairs; an unpaired tail is ignored.
std::vector<TDialogFilter> ParseDialogFilter(const String& filter);
// The 1-based index clamped to the filters (outside them: the first).
Integer ClampFilterIndex(const String& filter, Integer index);
// Whether the name matches one of the ";"-separated masks (case-insensitive).
bool MatchesFilterMasks(const String& name, const String& masks);

// The folder selection: Directory comes back confirmed.
struct TSelectFolderRequest {
  HWND Owner = 0;
  String Caption, Root, Directory;
};

class ICommonDialogProvider {
 public:
  virtual ~ICommonDialogProvider() = default;
  // Shows the box modally and answers the chosen button's identifier.
  virtual Integer MessageBox(const TMessageBoxRequest& request) = 0;
  // True when the user confirmed; only then the request's answer fields change.
  virtual bool SaveDialog(TSaveDialogRequest& request) = 0;
  virtual bool OpenDialog(TOpenDialogRequest& request) = 0;
  virtual bool SelectFolder(TSelectFolderRequest& request) = 0;
};

// Our own forms, shown modally (main thread): the box, a file form (name edit, folder list,
// file list of the chosen filter, filter combo) and a folder form (path edit, sub-folder list,
// OK, "Storno"). The file form makes the existence and overwrite checks itself.
class TFormDialogProvider : public ICommonDialogProvider {
 public:
  Integer MessageBox(const TMessageBoxRequest& request) override;
  bool SaveDialog(TSaveDialogRequest& request) override;
  bool OpenDialog(TOpenDialogRequest& request) override;
  bool SelectFolder(TSelectFolderRequest& request) override;
};

// Records each request and answers from a queue (else the default button, else a cancel).
class TRecordingDialogProvider : public ICommonDialogProvider {
 public:
  Integer MessageBox(const TMessageBoxRequest& request) override;
  bool SaveDialog(TSaveDialogRequest& request) override;
  bool OpenDialog(TOpenDialogRequest& request) override;
  bool SelectFolder(TSelectFolderRequest& request) override;
  std::vector<TMessageBoxRequest> Requests;
  std::deque<Integer> Answers;
  // Runs while the box is "open" (tests look at the state around it).
  std::function<void(const TMessageBoxRequest&)> OnShow;

  // A confirmed file answer carries the file and the filter index; an unconfirmed one cancels.
  struct TFileAnswer {
    bool Confirmed = false;
    String FileName;
    Integer FilterIndex = 1;
    // For an open dialog with several files (empty: FileName alone).
    std::vector<String> Files;
  };
  struct TFolderAnswer {
    bool Confirmed = false;
    String Directory;
  };
  std::vector<TSaveDialogRequest> SaveRequests;
  std::deque<TFileAnswer> SaveAnswers;
  std::vector<TOpenDialogRequest> OpenRequests;
  std::deque<TFileAnswer> OpenAnswers;
  std::vector<TSelectFolderRequest> FolderRequests;
  std::deque<TFolderAnswer> FolderAnswers;
  // Runs while a file or folder dialog is "open".
  std::function<void()> OnDialog;
};

// The process's provider (the form provider by default); returns the previous one.
ICommonDialogProvider* SetCommonDialogProvider(ICommonDialogProvider* provider);
ICommonDialogProvider& CommonDialogProvider();

// MessageBoxW through the provider.
Integer MessageBoxW(HWND owner, const String& text, const String& caption, UINT flags,
                    const std::map<Integer, String>& buttonCaptions = {});

// The dialog components over the provider. Execute() takes the application's active form as
// the owner; only a confirmed dialog changes the data.
class TCommonDialog : public TComponent {
  PM_CLASS(TCommonDialog, TComponent)
 public:
  explicit TCommonDialog(TComponent* owner = nullptr) : TComponent(owner) {}
  bool Execute();
  virtual bool Execute(HWND parentWnd) = 0;
  const String& Title() const { return fTitle; }
  void SetTitle(const String& value) { fTitle = value; }
  TNotifyEvent OnShow;
  TNotifyEvent OnClose;

 protected:
  // OnShow, the provider's call, OnClose.
  bool Run(const std::function<bool()>& call);

 private:
  String fTitle;
};

class TOpenDialog : public TCommonDialog {
  PM_CLASS(TOpenDialog, TCommonDialog)
 public:
  explicit TOpenDialog(TComponent* owner = nullptr) : TCommonDialog(owner) {}
  bool Execute(HWND parentWnd) override;
  using TCommonDialog::Execute;
  const String& FileName() const { return fFileName; }
  void SetFileName(const String& value) { fFileName = value; }
  const std::vector<String>& Files() const { return fFiles; }
  const String& Filter() const { return fFilter; }
  void SetFilter(const String& value) { fFilter = value; }
  Integer FilterIndex() const { return fFilterIndex; }
  void SetFilterIndex(Integer value) { fFilterIndex = value; }
  const String& DefaultExt() const { return fDefaultExt; }
  void SetDefaultExt(const String& value) { fDefaultExt = value; }
  const String& InitialDir() const { return fInitialDir; }
  void SetInitialDir(const String& value) { fInitialDir = value; }
  TOpenOptions Options() const { return fOptions; }
  void SetOptions(TOpenOptions value) { fOptions = value; }

 protected:
  void FillRequest(TSaveDialogRequest& request, HWND parentWnd) const;
  void TakeAnswer(const TSaveDialogRequest& request);
  std::vector<String> fFiles;

 private:
  String fFileName, fFilter, fDefaultExt, fInitialDir;
  Integer fFilterIndex = 1;
  TOpenOptions fOptions = OpenOptionBit(ofHideReadOnly) | OpenOptionBit(ofEnableSizing);
};

class TSaveDialog : public TOpenDialog {
  PM_CLASS(TSaveDialog, TOpenDialog)
 public:
  explicit TSaveDialog(TComponent* owner = nullptr) : TOpenDialog(owner) {}
  bool Execute(HWND parentWnd) override;
  using TCommonDialog::Execute;
};
