// The try/finally of this code: a guard that runs its work when the scope ends, on every way
// out. A work that fails passes its error on, unless another exception is already unwinding
// the scope: a second exception in flight would end the host's process, so that one is
// reported to the debugger output and dropped, and the first one goes on.
#pragma once

#include <exception>
#include <utility>

#include "sys/system/DebugOutput.h"
#include "sys/system/Exceptions.h"

namespace pm_detail {
// Reports a clean-up's error dropped while another exception unwinds; call inside a catch.
void ReportDroppedCleanupError() noexcept;
}  // namespace pm_detail

template <class F>
class TScopeExit {
 public:
  explicit TScopeExit(F AWork) : fWork(std::move(AWork)), fUncaught(std::uncaught_exceptions()) {}
  ~TScopeExit() noexcept(false) {
    if (!fArmed) return;
    if (std::uncaught_exceptions() == fUncaught) {
      fWork();
      return;
    }
    try {
      fWork();
    } catch (...) {
      pm_detail::ReportDroppedCleanupError();
    }
  }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;
  // The work is not run (the scope's result was handed on).
  void Dismiss() { fArmed = false; }

 private:
  F fWork;
  int fUncaught;
  bool fArmed = true;
};
template <class F>
TScopeExit(F) -> TScopeExit<F>;
