// The task-bar progress of the application's windows, an application-context extension of
// the frames; the wait windows drive it.
#pragma once

#include "runtime/iAppContext.h"

enum TPmTaskBarProgressState : uint8_t { tbpsNone, tbpsIndeterminate, tbpsNormal, tbpsError, tbpsPaused };

struct IPmWinTaskBarACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{DD1DA14A-2BBC-4FCD-AAEA-73530431AD23}"_guid;
  // Each answers True when the task bar took it; False without a task bar.
  virtual bool SetProgressState(NativeUInt AHandle, TPmTaskBarProgressState AValue) = 0;
  // The application's task-bar window first, then every visible form with a window.
  virtual void SetProgressStateAll(TPmTaskBarProgressState AState) = 0;
  virtual bool SetProgressValue(NativeUInt AHandle, UInt64 ACurrent, UInt64 AMax) = 0;
  virtual void SetProgressValueAll(UInt64 ACompleted, UInt64 ATotal) = 0;
  virtual bool AddTab(NativeUInt AHandle) = 0;
  virtual bool DeleteTab(NativeUInt AHandle) = 0;
  virtual bool RegisterTab(NativeUInt ATab, NativeUInt AHandle) = 0;
  virtual bool UnregisterTab(NativeUInt ATab) = 0;
};
