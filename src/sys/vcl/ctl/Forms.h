// Forms, the application and the screen: top-level windows with a modelled frame, the focus
// fields of a form (the house rule: WM_KILLFOCUS, WM_SETFOCUS, then CM_EXIT up to the common
// ancestor, CM_ENTER down the new chain, CM_FOCUSCHANGED), dialog keys, the modal loop and the
// main thread's pump.
#pragma once

#include <functional>
#include <vector>

#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/ctl/Controls.h"
#include "sys/vcl/ctl/Hints.h"
#include "sys/vcl/ctl/Input.h"

using TModalResult = Integer;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                       mrNo = 7, mrClose = 8, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14;
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderIcons = uint8_t;
constexpr TBorderIcons biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8;
enum TPosition {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter,
  poOwnerFormCenter
};
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPopupMode { pmNone, pmAuto, pmExplicit };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
using TFormState = uint8_t;
constexpr TFormState fsCreating = 1, fsVisible = 2, fsShowing = 4, fsModal = 8, fsActivated = 16;
using TCloseEvent = TMethodPtr<void(TObject*, TCloseAction&)>;
using TCloseQueryEvent = TMethodPtr<void(TObject*, bool&)>;
using TShortCutEvent = TMethodPtr<void(TMessage&, bool&)>;
using TIdleEvent = TMethodPtr<void(TObject*, bool&)>;
using TExceptionEvent = TMethodPtr<void(TObject*, Exception*)>;
using TMessageEvent = TMethodPtr<void(MSG&, bool&)>;
using THelpEvent = TMethodPtr<bool(Word, NativeInt, bool&)>;

class TMonitor : public TObject {
  PM_CLASS(TMonitor, TObject)
 public:
  Integer MonitorNum() const { return fNum; }
  bool Primary() const { return fInfo.Primary; }
  TRect BoundsRect() const { return fInfo.Bounds; }
  TRect WorkareaRect() const { return fInfo.WorkArea; }
  Integer Left() const { return fInfo.Bounds.Left; }
  Integer Top() const { return fInfo.Bounds.Top; }
  Integer Width() const { return fInfo.Bounds.Width(); }
  Integer Height() const { return fInfo.Bounds.Height(); }
  Integer PixelsPerInch() const;
  HWND Handle() const { return static_cast<HWND>(fNum + 1); }

 private:
  friend class TScreen;
  Integer fNum = 0;
  TMonitorInfo fInfo;
};

class TCustomForm : public TWinControl {
  PM_CLASS(TCustomForm, TWinControl)
 public:
  // CreateNew: a form built in code (the loading bracket is the subclass's constructor's).
  explicit TCustomForm(TComponent* owner = nullptr);
  ~TCustomForm() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  static void RegisterMessages();

  void Show();
  void Close();
  // Frees the form from the queue (CM_RELEASE), after the handlers on the stack return.
  void Release();
  virtual bool CloseQuery();
  // Shows the form modally on the main thread (a worker's call is handed there whole).
  virtual TModalResult ShowModal();
  TModalResult ModalResult() const { return fModalResult; }
  void SetModalResult(TModalResult value) { fModalResult = value; }
  TFormState FormState() const { return fFormState; }
  // What the modal loop does after each message: a set ModalResult runs CloseModal (the
  // test driver's pump calls it too, as its scripts run inside the loop).
  void CheckModalResult();
  bool Active() const { return fActive; }

  TFormBorderStyle BorderStyle() const { return fBorderStyle; }
  void SetBorderStyle(TFormBorderStyle value);
  TBorderIcons BorderIcons() const { return fBorderIcons; }
  void SetBorderIcons(TBorderIcons value) { fBorderIcons = value; }
  TPosition Position() const { return fPosition; }
  void SetPosition(TPosition value) { fPosition = value; }
  TFormStyle FormStyle() const { return fFormStyle; }
  void SetFormStyle(TFormStyle value);
  TPopupMode PopupMode() const { return fPopupMode; }
  void SetPopupMode(TPopupMode value) { fPopupMode = value; }
  TCustomForm* PopupParent() const { return fPopupParent; }
  void SetPopupParent(TCustomForm* value);
  const std::vector<TCustomForm*>& PopupChildren() const { return fPopupChildren; }
  TWindowState WindowState() const { return fWindowState; }
  // A shown form takes the state at once; a hidden one opens in it.
  void SetWindowState(TWindowState value);
  bool KeyPreview() const { return fKeyPreview; }
  void SetKeyPreview(bool value) { fKeyPreview = value; }
  TWinControl* ActiveControl() const { return fActiveControl; }
  void SetActiveControl(TWinControl* control);
  TWinControl* FocusedControl() const { return fFocusedControl; }
  bool SetFocusedControl(TWinControl* control) override;
  void DefocusControl(TWinControl* control) override;
  // An active form keeps its focused control; an inactive one gives the focus to its
  // active control, else to itself.
  void SetFocus() override;
  void FocusControl(TWinControl* control);
  bool AlphaBlend() const { return fAlphaBlend; }
  void SetAlphaBlend(bool value);
  uint8_t AlphaBlendValue() const { return fAlphaBlendValue; }
  void SetAlphaBlendValue(uint8_t value);
  Integer HelpContext() const { return fHelpContext; }
  void SetHelpContext(Integer value) { fHelpContext = value; }
  TMonitor* Monitor();
  Integer PixelsPerInch() const;

  // The modelled frame at the screen's DPI: caption height and border width by BorderStyle.
  Integer CaptionHeight() const;
  Integer FrameWidth() const;
  TRect GetClientRect() override;
  TPoint ClientOrigin() override;
  bool IsShortCut(TMessage& msg) override;
  class TMainMenu* Menu() const { return fMenu; }
  void SetMenu(class TMainMenu* value);
  // The idle update: the form, its visible controls and the actions of its action lists.
  virtual void UpdateActions();

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TShortCutEvent OnShortCut;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DoClose(TCloseAction& action);
  void CloseModal();
  void DoShow();
  void DoHide();
  // Places the form by Position before it shows.
  void ApplyPosition();
  bool WantsKeyPreview() const override { return fKeyPreview; }
  void CancelModeFrom(TControl* sender) override;
  void VisibleChanging() override {}
  TModalResult ShowModalHere();

  void CMDialogKey(TMessage& msg);
  void OfferAction(TMessage& msg, bool execute);
  void Notification(TComponent* component, TOperation operation) override;
  void CMActionExecute(TMessage& msg);
  void CMActionUpdate(TMessage& msg);
  void CMActivate(TMessage& msg);
  void CMDeactivate(TMessage& msg);
  void CMRelease(TMessage& msg);
  void CMVisibleChangedForm(TMessage& msg);
  void WMClose(TMessage& msg);
  void WMActivate(TMessage& msg);
  void WMSysCommand(TMessage& msg);
  void WMSize(TMessage& msg);
  void WMNCHitTest(TMessage& msg);
  void WMNCLButtonDown(TMessage& msg);
  void WMNCPaint(TMessage& msg);
  void UpdateMenuBand();
  void WMSetFocusForm(TMessage& msg);
  void WMSetCursor(TMessage& msg);
  void WMGetMinMaxInfo(TMessage& msg);
  void ApplyAlpha();

  friend class TScreen;
  friend class TApplication;
  friend class TFormHelper;  // opens the popup children to the dialog services
  friend void FormControlGone(TControl* control);
  TModalResult fModalResult = mrNone;
  class TMainMenu* fMenu = nullptr;
  std::vector<class TCustomActionList*> fActionLists;
  bool fActionListsStale = true;
  TFormState fFormState = 0;
  bool fActive = false;
  TFormBorderStyle fBorderStyle = bsSizeable;
  TBorderIcons fBorderIcons = biSystemMenu | biMinimize | biMaximize;
  TPosition fPosition = poDefaultPosOnly;
  TFormStyle fFormStyle = fsNormal;
  TPopupMode fPopupMode = pmNone;
  TCustomForm* fPopupParent = nullptr;
  std::vector<TCustomForm*> fPopupChildren;
  TWindowState fWindowState = wsNormal;
  bool fKeyPreview = false;
  TWinControl* fActiveControl = nullptr;
  TWinControl* fFocusedControl = nullptr;
  bool fModalAccepted = false;  // CloseModal let the ModalResult stand
  bool fAlphaBlend = false;
  uint8_t fAlphaBlendValue = 255;
  Integer fHelpContext = 0;
};

class TForm : public TCustomForm {
  PM_CLASS(TForm, TCustomForm)
 public:
  explicit TForm(TComponent* owner = nullptr) : TCustomForm(owner) {}
};

// A floating tool window that holds one control aligned to its client area, where a docking
// host would float the control; docking itself is not part of this layer.
class TCustomDockForm : public TCustomForm {
  PM_CLASS(TCustomDockForm, TCustomForm)
 public:
  explicit TCustomDockForm(TComponent* owner = nullptr);
};

// The form a control sits on; null for none.
TCustomForm* GetParentForm(TControl* control, bool topForm = true);

// The thread's visible, enabled top-level windows other than `active`, disabled for a modal
// show or a message box; EnableTaskWindows enables those still there again.
using TTaskWindowList = std::vector<HWND>;
TTaskWindowList DisableTaskWindows(HWND active);
void EnableTaskWindows(const TTaskWindowList& list);
// The active window and the focus, kept over a modal show and put back after it.
struct TFocusState {
  HWND Active = 0;
  HWND Focus = 0;
};
TFocusState SaveFocusState();
void RestoreFocusState(const TFocusState& state);

class TScreen : public TComponent {
  PM_CLASS(TScreen, TComponent)
 public:
  explicit TScreen(TComponent* owner = nullptr);
  ~TScreen() override;
  Integer FormCount() const { return static_cast<Integer>(fForms.size()); }
  TCustomForm* Forms(Integer index) const { return fForms.at(index); }
  // The forms made by a thread's requests (all forms live on the main thread).
  const std::vector<TCustomForm*>& FormList() const { return fForms; }
  TCustomForm* ActiveForm() const { return fActiveForm; }
  TWinControl* ActiveControl() const { return fActiveControl; }
  TCursor Cursor() const { return fCursor; }
  // From another thread the change is posted to the main thread.
  void SetCursor(TCursor value);
  Integer PixelsPerInch();
  TRect WorkAreaRect();
  Integer Width();
  Integer Height();
  Integer MonitorCount();
  TMonitor* Monitors(Integer index);
  TMonitor* PrimaryMonitor();
  TMonitor* MonitorFromPoint(const TPoint& pt);
  TMonitor* MonitorFromRect(const TRect& rect);
  TMonitor* MonitorFromWindow(HWND wnd);
  TFont* MessageFont() { return fMessageFont; }
  TFont* MenuFont() { return fMenuFont; }
  TNotifyEvent OnActiveControlChange;
  TNotifyEvent OnActiveFormChange;

 private:
  friend class TCustomForm;
  friend void FormControlGone(TControl* control);
  void AddForm(TCustomForm* form);
  void RemoveForm(TCustomForm* form);
  void SetActive(TCustomForm* form, TWinControl* control);
  void RefreshMonitors();
  std::vector<TCustomForm*> fForms;
  TCustomForm* fActiveForm = nullptr;
  TCustomForm* fFocusedForm = nullptr;
  TWinControl* fActiveControl = nullptr;
  TCursor fCursor = crDefault;
  std::vector<TMonitor*> fMonitors;
  TFont* fMessageFont;
  TFont* fMenuFont;
};

// What the test driver does when a modal loop starts: runs the expectation that matches,
// else fails the test and closes the form; answers whether the loop is driven.
using TModalDriverHook = std::function<bool(TCustomForm* form)>;
// Installs the hook; returns the previous one.
TModalDriverHook SetModalDriverHook(TModalDriverHook hook);

class TApplication : public TComponent {
  PM_CLASS(TApplication, TComponent)
 public:
  explicit TApplication(TComponent* owner = nullptr);
  ~TApplication() override;
  void BeforeDestruction() override;
  // The hidden application window (made on first use).
  HWND Handle();
  TCustomForm* MainForm() const { return fMainForm; }
  void SetMainForm(TCustomForm* form) { fMainForm = form; }
  const String& Title() const { return fTitle; }
  void SetTitle(const String& value);
  bool ShowMainForm = true;
  bool MainFormOnTaskBar = false;
  bool Terminated() const { return fTerminated; }
  void Terminate();
  // One message: keys take the key path (CN_ messages), the rest is dispatched.
  bool ProcessMessage(MSG& msg);
  void ProcessMessages();
  // A message, or the idle work and a wait when none is pending.
  void HandleMessage();
  void HandleException(TObject* sender);
  void ShowException(Exception* e);
  bool HelpCommand(Word command, NativeInt data);
  bool HelpContext(NativeInt context) { return HelpCommand(1, context); }
  // OnActionExecute / OnActionUpdate of the application and its event components.
  bool ExecuteAction(TBasicAction* action);
  bool UpdateAction(TBasicAction* action);
  // CM_ACTIONEXECUTE or CM_ACTIONUPDATE to the active form, then the main form; true when one
  // handled it.
  bool DispatchAction(UINT msg, TBasicAction* action);
  // Hints of action clients add the shortcut text.
  bool HintShortCuts = true;
  bool ShowHint = true;
  Cardinal HintPause = 500, HintShortPause = 50, HintHidePause = 2500;
  void CancelHint() { ::CancelHint(); }
  // The long part of the hint under the mouse.
  String Hint;
  TShowHintEvent OnShowHint;
  bool IsShortCut(TMessage& msg);
  Integer ModalLevel() const { return fModalLevel; }
  void ModalStarted();
  void ModalFinished();
  // The window dialogs take as their owner: OnGetActiveFormHandle's answer when non-zero,
  // else the active window, else the screen's active form.
  HWND ActiveFormHandle();
  std::function<HWND()> OnGetActiveFormHandle;

  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TIdleEvent OnIdle;
  TExceptionEvent OnException;
  TMessageEvent OnMessage;
  THelpEvent OnHelp;
  TShortCutEvent OnShortCut;
  TActionEvent OnActionExecute;
  TActionEvent OnActionUpdate;
  TNotifyEvent OnModalBegin;
  TNotifyEvent OnModalEnd;

  // Records (tests read them).
  struct THelpRecord {
    Word Command;
    NativeInt Data;
  };
  std::vector<THelpRecord> HelpLog;
  std::vector<String> ExceptionLog;

 private:
  void Idle(const MSG& msg);
  bool IsKeyMsg(MSG& msg);
  HWND fHandle = 0;
  TCustomForm* fMainForm = nullptr;
  String fTitle;
  bool fTerminated = false;
  Integer fModalLevel = 0;
  bool fHandlingException = false;
};

// Several components can hook the application's events; each gets them in turn.
class TApplicationEvents : public TComponent {
  PM_CLASS(TApplicationEvents, TComponent)
 public:
  explicit TApplicationEvents(TComponent* owner = nullptr);
  void BeforeDestruction() override;
  TIdleEvent OnIdle;
  TExceptionEvent OnException;
  TMessageEvent OnMessage;
  THelpEvent OnHelp;
  TShortCutEvent OnShortCut;
  TActionEvent OnActionExecute;
  TActionEvent OnActionUpdate;
  TNotifyEvent OnModalBegin;
  TNotifyEvent OnModalEnd;
  static const std::vector<TApplicationEvents*>& All();
};

TApplication* Application();
TScreen* Screen();

void InitializeForms();
void FinalizeForms();
