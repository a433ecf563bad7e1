// The exception provider: hooks the raising of exceptions so that registered notifiers see
// every exception on the raising thread before any handler runs, and gives exceptions the
// text of the call stack they were raised with.
#pragma once

#include "sys/os/ExceptionTracking.h"

// ExceptObj (nil for a raised object outside the object model), the address the raise
// returns to, and whether the operating system raised it.
using TPmExceptNotifyMethod = os::TExceptNotifyProc;

class CFxExceptionProvider {
 public:
  CFxExceptionProvider() = delete;
  // True only when this call started the tracking (and installed the stack-trace text);
  // an active tracking counts one more start.
  static bool Hook();
  // False when no tracking is active; otherwise removes the stack-trace text and ends one
  // start of the tracking.
  static bool Unhook();
  static bool IsHooked();
  static bool AddNotifier(const TPmExceptNotifyMethod& aNotifyMethod);
  static bool RemoveNotifier(const TPmExceptNotifyMethod& aNotifyMethod);
};
