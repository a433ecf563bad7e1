// Progress and tabs on the task-bar buttons of the module's windows through the shell's
// task-bar list; without one every operation does nothing and answers False.
#pragma once

#include "appservices/uAppContext.h"
#include "controls/iPmWinTaskBarACe.h"
#include "sys/vcl/win/ShellTaskbar.h"

class TPmWinTaskBarACe : public TACeImplements<TPmApplicationContextExtension, IPmWinTaskBarACe> {
  PM_CLASS(TPmWinTaskBarACe, TACeImplements<TPmApplicationContextExtension, IPmWinTaskBarACe>)
 public:
  bool SetProgressState(NativeUInt AHandle, TPmTaskBarProgressState AValue) override;
  void SetProgressStateAll(TPmTaskBarProgressState AValue) override;
  bool SetProgressValue(NativeUInt AHandle, UInt64 ACurrent, UInt64 AMax) override;
  void SetProgressValueAll(UInt64 ACurrent, UInt64 AMax) override;
  bool AddTab(NativeUInt AHandle) override;
  bool DeleteTab(NativeUInt AHandle) override;
  bool RegisterTab(NativeUInt ATab, NativeUInt AHandle) override;
  bool UnregisterTab(NativeUInt ATab) override;

  // The flag the task bar takes for a state (0 for a value outside the enumeration).
  static Integer ProgressFlag(TPmTaskBarProgressState AValue);

 protected:
  void DoInitialize() override;
  void DoDispose() override;
  // CreateTaskBarList and its HrInit; nil when either fails or raises.
  virtual IPtr<ITaskbarList3> GetTaskBarList();
  virtual IPtr<ITaskbarList3> CreateTaskBarList();

  IPtr<ITaskbarList3> fTaskBarList3;

 private:
  // The application's task-bar window, then every visible form with a window.
  template <class F>
  void ForAllWindows(F AProc);
};
