// The save dialog of the platform (always on the main thread, covering its parent form while
// open) and the folder selection.
#pragma once

#include "appservices/iPmProfiler.h"
#include "editors/iNCLFileDialogs.h"
#include "sys/vcl/ctl/Dialogs.h"

// The layer's save dialog with the library's steps around it: the profiler, the check that a
// window may be shown, the main thread, and its own last step before the platform's dialog.
class TNCLSaveDialog : public TSaveDialog {
  PM_CLASS(TNCLSaveDialog, TSaveDialog)
 public:
  explicit TNCLSaveDialog(TComponent* owner = nullptr) : TSaveDialog(owner) {}

  TCustomForm* ModalParentForm() const { return fModalParentForm; }
  void SetModalParentForm(TCustomForm* value) { fModalParentForm = value; }

  bool Execute();
  bool Execute(HWND AParentWnd) override;
  virtual bool Execute(TCustomForm* AParentForm);

  // The dialog on the main thread; AParentForm nil or the top-most sentinel gives no owner and
  // no cover. Only a confirmed choice writes AFilterIndex and AFileName.
  static bool ExecuteDialog(const String& AFilter, const String& ADefaultExt, const String& AInitialDir,
                            const String& ATitle, TOpenOptions AOptions, Integer& AFilterIndex, String& AFileName,
                            TCustomForm* AParentForm);
  // With overwrite prompt, hidden read-only box and sizing.
  static bool ExecuteSimpleDialog(const String& AFilter, const String& ADefaultExt, const String& AInitialDir,
                                  const String& ATitle, Integer& AFilterIndex, String& AFileName,
                                  TCustomForm* AParentForm);
  // Note the order: the initial folder before the default extension.
  static bool ExecuteSimpleDialog(TNCLFileDialogFilterKind AFilter, const String& AInitialDir,
                                  const String& ADefaultExt, const String& ATitle, Integer& AFilterIndex,
                                  String& AFileName, TCustomForm* AParentForm);
  static bool ExecuteSimpleDialog(TNCLFileDialogFilterKind AFilter, const String& AInitialDir,
                                  const String& ADefaultExt, const String& ATitle, String& AFileName,
                                  TCustomForm* AParentForm);

 protected:
  // The last step before the platform's dialog: the owner window goes into the data.
  virtual bool TaskModalDialog(TSaveDialogRequest& ADialogData);
  void CheckCanShow();

 private:
  TCustomForm* fModalParentForm = nullptr;
  HWND fParentWnd = 0;
  IPtr<IPmProfiler> fProfiler;
  bool fProfilerTaken = false;
};

// The folder selection on the calling thread, AParentForm covered meanwhile; only a confirmed
// choice writes ADirectory.
bool SelectFolder(const String& ACaption, String& ADirectory, TCustomForm* AParentForm);

void InitializeNCLFileDialogs();
void FinalizeNCLFileDialogs();
