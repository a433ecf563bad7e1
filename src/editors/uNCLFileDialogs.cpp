/*
 * Shows the platform's save dialog on the main thread and hands a confirmed choice back to the
 * caller. The simple static calls lead to ExecuteDialog, which builds a dialog for one use, covers
 * the parent form and calls Execute. From there the path runs through the profiler bracket and the
 * permission check to the window-handle overload, which fills a request, shows it through
 * TaskModalDialog and stores the answer. Folder selection takes a shorter path and asks the dialog
 * provider directly. A cancelled dialog leaves the caller's variables as they were.
 */
#include "editors/uNCLFileDialogs.h"

#include "appservices/iAppContextGlobal.h"
#include "appservices/iInteractiveACe.h"
#include "controls/iNCLDialogs.h"
#include "editors/iNCLSystemDialogs.h"
#include "runtime/iZOZSystem.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TNCLSaveDialog)

namespace {
const Char* const kProfilerClass = u"NCLSaveDialog";
const Char* const kProfilerMethod = u"Execute";

// Covers the form for the scope (none for nil); the cover goes also on exceptions.
[[nodiscard]] auto CoverForScope(TCustomForm* AForm) {
  if (AForm) TWinControlHelper::BlurDialog(AForm, GetGlobalApplicationContext().get());
  // The cover lasts as long as the returned guard, so callers must keep it in a named variable; a
  // discarded result would uncover the form at once.
  return TScopeExit([AForm] {
    if (AForm) TWinControlHelper::UnblurDialog(AForm);
  });
}

constexpr TOpenOptions kSimpleOptions =
    OpenOptionBit(ofOverwritePrompt) | OpenOptionBit(ofHideReadOnly) | OpenOptionBit(ofEnableSizing);
}  // namespace

void TNCLSaveDialog::CheckCanShow() {
  AsIntf<IPmInteractiveACe>(GetGlobalApplicationContext())->CheckCanShowWindow(ClassName(), nullptr);
}

bool TNCLSaveDialog::Execute() {
  // The flag, not the pointer, marks the lookup as done, so a dialog that found no profiler does
  // not query again on its next run.
  if (!fProfilerTaken) {
    fProfilerTaken = true;
    IPtr<IPmProfilerACe> extension;
    if (IPtr<IPmApplicationContext> ctx = GetGlobalApplicationContext(); ctx && QueryExtension(ctx.get(), extension))
      fProfiler = extension->GetUserInteractionProfiler();
  }
  IPtr<IPmProfiler> profiler = fProfiler;
  if (profiler) profiler->EnterProc(kProfilerClass, kProfilerMethod, nullptr);
  TScopeExit leave([&profiler] {
    if (profiler) profiler->ExitProc(kProfilerClass, kProfilerMethod, nullptr);
  });
  CheckCanShow();
  return Execute(fModalParentForm ? fModalParentForm->Handle() : HWND(0));
}

bool TNCLSaveDialog::Execute(TCustomForm* AParentForm) {
  fModalParentForm = AParentForm;
  return Execute();
}

bool TNCLSaveDialog::Execute(HWND AParentWnd) {
  // Repeated here because a caller can enter by this overload without passing through the
  // parameterless one.
  CheckCanShow();
  // TaskModalDialog receives only the request and reads the owner window from this field, so it
  // must be set before the dialog runs.
  fParentWnd = AParentWnd;
  bool result = false;
  ZOZThreadHelper::CallOnMainThread([&] {
    TSaveDialogRequest data;
    FillRequest(data, AParentWnd);
    result = Run([&] { return TaskModalDialog(data); });
    if (result) {
      TakeAnswer(data);
      // A confirmed run replaces the whole list with the one chosen name; a cancelled run keeps
      // the earlier list.
      fFiles = {data.FileName};
    }
  });
  return result;
}

bool TNCLSaveDialog::TaskModalDialog(TSaveDialogRequest& ADialogData) {
  NCLSystemDialogs::SetDialogDataParentWnd(fParentWnd, ADialogData);
  return CommonDialogProvider().SaveDialog(ADialogData);
}

bool TNCLSaveDialog::ExecuteDialog(const String& AFilter, const String& ADefaultExt, const String& AInitialDir,
                                   const String& ATitle, TOpenOptions AOptions, Integer& AFilterIndex,
                                   String& AFileName, TCustomForm* AParentForm) {
  // Copies travel to the main thread and back.
  Integer filterIndex = AFilterIndex;
  String fileName = AFileName;
  bool result = false;
  ZOZThreadHelper::CallOnMainThread([&] {
    // The reserved parent values are never forms.
    TCustomForm* form = IsParentFormSentinel(AParentForm) ? nullptr : AParentForm;
    TFreedAtScopeEnd dialog(New<TNCLSaveDialog>(form));
    dialog->SetModalParentForm(form);
    dialog->SetDefaultExt(ADefaultExt);
    dialog->SetFilter(AFilter);
    dialog->SetFilterIndex(filterIndex);
    dialog->SetInitialDir(AInitialDir);
    dialog->SetTitle(ATitle);
    dialog->SetOptions(AOptions);
    dialog->SetFileName(fileName);
    dialog->CheckCanShow();  // before the cover
    // Declared after the dialog and therefore destroyed before it: the form is uncovered first,
    // then the dialog object is freed.
    auto cover = CoverForScope(form);
    if (dialog->Execute(form)) {
      result = true;
      fileName = dialog->FileName();
      filterIndex = dialog->FilterIndex();
    }
  });
  if (result) {
    AFileName = fileName;
    AFilterIndex = filterIndex;
  }
  return result;
}

bool TNCLSaveDialog::ExecuteSimpleDialog(const String& AFilter, const String& ADefaultExt, const String& AInitialDir,
                                         const String& ATitle, Integer& AFilterIndex, String& AFileName,
                                         TCustomForm* AParentForm) {
  return ExecuteDialog(AFilter, ADefaultExt, AInitialDir, ATitle, kSimpleOptions, AFilterIndex, AFileName,
                       AParentForm);
}

bool TNCLSaveDialog::ExecuteSimpleDialog(TNCLFileDialogFilterKind AFilter, const String& AInitialDir,
                                         const String& ADefaultExt, const String& ATitle, Integer& AFilterIndex,
                                         String& AFileName, TCustomForm* AParentForm) {
  // The folder and the extension change places in this call. Both are strings, so the compiler
  // would not notice a mix-up.
  return ExecuteSimpleDialog(GetFileDialogFilter(AFilter), ADefaultExt, AInitialDir, ATitle, AFilterIndex, AFileName,
                             AParentForm);
}

bool TNCLSaveDialog::ExecuteSimpleDialog(TNCLFileDialogFilterKind AFilter, const String& AInitialDir,
                                         const String& ADefaultExt, const String& ATitle, String& AFileName,
                                         TCustomForm* AParentForm) {
  // Filter indexes count from 1, so the first filter is preselected; the index the user ends with
  // is dropped.
  Integer filterIndex = 1;
  return ExecuteSimpleDialog(AFilter, AInitialDir, ADefaultExt, ATitle, filterIndex, AFileName, AParentForm);
}

bool SelectFolder(const String& ACaption, String& ADirectory, TCustomForm* AParentForm) {
  // Must come before the cover and the handle test, which would otherwise use the reserved value
  // as a real form.
  if (IsParentFormSentinel(AParentForm)) AParentForm = nullptr;
  auto cover = CoverForScope(AParentForm);
  TSelectFolderRequest request;
  // A form without a window gives no owner, instead of having a window created just by reading its
  // handle.
  request.Owner = AParentForm && AParentForm->HandleAllocated() ? AParentForm->Handle() : HWND(0);
  request.Caption = ACaption;
  request.Directory = ADirectory;
  if (!CommonDialogProvider().SelectFolder(request)) return false;
  ADirectory = request.Directory;
  return true;
}

void InitializeNCLFileDialogs() { RegisterClass(TNCLSaveDialog::StaticClass()); }
void FinalizeNCLFileDialogs() { UnRegisterClass(TNCLSaveDialog::StaticClass()); }
