// The task-bar progress of the application's windows, an application-context extension of
// the frames; the wait windows drive it.
#pragma once

#include "runtime/iAppContext.h"

enum TPmTaskBarProgressState { tbpsNone, tbpsIndeterminate, tbpsNormal, tbpsError, tbpsPaused };

struct IPmWinTaskBarACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{3C9D5E7A-1B24-4F68-8A0E-6D2F4B7C9E13}"_guid;
  // On the buttons of the main window and of every visible form.
  virtual void SetProgressStateAll(TPmTaskBarProgressState AState) = 0;
  virtual void SetProgressValueAll(UInt64 ACompleted, UInt64 ATotal) = 0;
};
