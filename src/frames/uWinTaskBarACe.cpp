/*
 * Forwards progress and tab calls to the shell's task-bar list, which is obtained at
 * initialisation and released on disposal. Each single-window call first checks that the list
 * exists and turns its S_OK into true. The calls for all windows repeat the single-window call for
 * each window and drop the results.
 */
#include "frames/uWinTaskBarACe.h"

#include "sys/vcl/ctl/Forms.h"

PM_CLASS_IMPL(TPmWinTaskBarACe)

Integer TPmWinTaskBarACe::ProgressFlag(TPmTaskBarProgressState AValue) {
  switch (AValue) {
    case tbpsNone: return TBPF_NOPROGRESS;
    case tbpsIndeterminate: return TBPF_INDETERMINATE;
    case tbpsNormal: return TBPF_NORMAL;
    case tbpsError: return TBPF_ERROR;
    case tbpsPaused: return TBPF_PAUSED;
  }
  return TBPF_NOPROGRESS;
}

void TPmWinTaskBarACe::DoInitialize() {
  inherited::DoInitialize();
  fTaskBarList3 = GetTaskBarList();
}

void TPmWinTaskBarACe::DoDispose() {
  fTaskBarList3 = nullptr;
  inherited::DoDispose();
}

IPtr<ITaskbarList3> TPmWinTaskBarACe::GetTaskBarList() {
  try {
    IPtr<ITaskbarList3> list = CreateTaskBarList();
    // The shell requires HrInit to succeed before other calls on the list, so a list that fails it
    // is not handed out.
    if (list && list->HrInit() == S_OK) return list;
  } catch (...) {
    // No task bar: the extension works without one.
  }
  return nullptr;
}

IPtr<ITaskbarList3> TPmWinTaskBarACe::CreateTaskBarList() {
  IPtr<ITaskbarList3> list;
  CreateShellTaskbarList(list);
  return list;
}

template <class F>
void TPmWinTaskBarACe::ForAllWindows(F AProc) {
  TApplication* app = Application();
  HWND appWindow = 0;
  // With MainFormOnTaskBar set the main form owns the task-bar button, otherwise the application's
  // own window does.
  if (app->MainFormOnTaskBar) {
    if (app->MainForm()) appWindow = app->MainForm()->Handle();
  } else {
    appWindow = app->Handle();
  }
  AProc(appWindow);
  TScreen* screen = Screen();
  for (Integer i = 0; i < screen->FormCount(); ++i) {
    TCustomForm* form = screen->Forms(i);
    // Asking a form for Handle would create its window, hence the HandleAllocated test first. A
    // visible main form can come up here a second time and is then given the same value again.
    if (form->HandleAllocated() && form->Visible()) AProc(form->Handle());
  }
}

bool TPmWinTaskBarACe::SetProgressState(NativeUInt AHandle, TPmTaskBarProgressState AValue) {
  return fTaskBarList3 && fTaskBarList3->SetProgressState(AHandle, ProgressFlag(AValue)) == S_OK;
}

void TPmWinTaskBarACe::SetProgressStateAll(TPmTaskBarProgressState AValue) {
  ForAllWindows([&](HWND h) { SetProgressState(h, AValue); });
}

bool TPmWinTaskBarACe::SetProgressValue(NativeUInt AHandle, UInt64 ACurrent, UInt64 AMax) {
  return fTaskBarList3 && fTaskBarList3->SetProgressValue(AHandle, ACurrent, AMax) == S_OK;
}

void TPmWinTaskBarACe::SetProgressValueAll(UInt64 ACurrent, UInt64 AMax) {
  ForAllWindows([&](HWND h) { SetProgressValue(h, ACurrent, AMax); });
}

bool TPmWinTaskBarACe::AddTab(NativeUInt AHandle) { return fTaskBarList3 && fTaskBarList3->AddTab(AHandle) == S_OK; }

bool TPmWinTaskBarACe::DeleteTab(NativeUInt AHandle) {
  return fTaskBarList3 && fTaskBarList3->DeleteTab(AHandle) == S_OK;
}

bool TPmWinTaskBarACe::RegisterTab(NativeUInt ATab, NativeUInt AHandle) {
  return fTaskBarList3 && fTaskBarList3->RegisterTab(ATab, AHandle) == S_OK;
}

bool TPmWinTaskBarACe::UnregisterTab(NativeUInt ATab) {
  return fTaskBarList3 && fTaskBarList3->UnregisterTab(ATab) == S_OK;
}
