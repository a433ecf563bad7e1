// The try/finally of this code: a guard that runs its work when the scope ends, on every way
// out. A work that fails passes its error on, unless another exception is already unwinding
// the scope: a second exception in flight would end the host's process, so that one is
// reported to the debugger output and dropped, and the first one goes on.
//
// Every guard here follows that rule, and each holds one acquisition, so that a failing
// clean-up never skips the next one (guards end in the reverse order of their making):
// TScopeExit (any work), TValueRollback (a flag or counter), TUpdateBracket (BeginUpdate and
// EndUpdate), TSavedDeviceContext (SaveDC and RestoreDC), TFreedAtScopeEnd (an object freed
// unless handed on; TOwned instead reports and drops a failing free) and WithCleanup (the same
// rule for a hot path, without the guard's check of the exceptions in flight); TFirstError tries
// every one of several clean-ups and passes the first error on. The one guard with
// another rule says so in its name: TProfiledScopeDroppingExitErrors. WithErrorNote lets a
// failure be logged or described on its way out by the same rule.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "sys/system/DebugOutput.h"
#include "sys/system/Exceptions.h"

namespace pm_detail {
// Reports a clean-up's error dropped while another exception unwinds; call inside a catch.
void ReportDroppedCleanupError(const Char* ALead = u"Error in clean-up while another error passes") noexcept;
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

// Gives a variable a value for the scope and puts the old one back on every way out.
template <class T>
class TValueRollback {
 public:
  explicit TValueRollback(T& AVariable) : fRestore(TRestore{&AVariable, AVariable}) {}
  TValueRollback(T& AVariable, std::type_identity_t<T> AValue) : TValueRollback(AVariable) {
    AVariable = std::move(AValue);
  }

 private:
  struct TRestore {
    T* Variable;
    T Old;
    void operator()() { *Variable = std::move(Old); }
  };
  TScopeExit<TRestore> fRestore;
};

// BeginUpdate now and EndUpdate on every way out; a BeginUpdate that fails leaves nothing to end.
template <class T>
class TUpdateBracket {
 public:
  explicit TUpdateBracket(T* AObject) : fEnd(TEnd{Begin(AObject)}) {}
  explicit TUpdateBracket(T& AObject) : TUpdateBracket(&AObject) {}

 private:
  struct TEnd {
    T* Object;
    void operator()() const { Object->EndUpdate(); }
  };
  static T* Begin(T* AObject) {
    AObject->BeginUpdate();
    return AObject;
  }
  TScopeExit<TEnd> fEnd;
};

// A device context's state saved now (SaveDC) and put back on every way out (RestoreDC);
// both are found by argument-dependent lookup, so any device-context handle will do.
template <class DC>
class TSavedDeviceContext {
 public:
  explicit TSavedDeviceContext(DC ADC) : fRestore(TRestore{ADC, SaveDC(ADC)}) {}

 private:
  struct TRestore {
    DC Dc;
    decltype(SaveDC(std::declval<DC>())) Saved;
    void operator()() const { RestoreDC(Dc, Saved); }
  };
  TScopeExit<TRestore> fRestore;
};

// An object freed (FreeObj, BeforeDestruction first) on every way out, unless Release hands it
// on first; a free that fails follows TScopeExit's rule.
template <class T>
class TFreedAtScopeEnd {
 public:
  explicit TFreedAtScopeEnd(T* AObject) : fObject(AObject) {}
  T* get() const { return fObject; }
  T* operator->() const { return fObject; }
  // Hands the object on: the scope no longer frees it.
  [[nodiscard]] T* Release() { return std::exchange(fObject, nullptr); }
  // Holds AObject instead and frees the one held before (a failing free passes on, AObject
  // stays held).
  void Reset(T* AObject) { FreeObj(std::exchange(fObject, AObject)); }

 private:
  struct TFree {
    TFreedAtScopeEnd* Owner;
    void operator()() const { FreeObj(Owner->fObject); }
  };
  T* fObject;
  TScopeExit<TFree> fFree{TFree{this}};
};

// The profiler's enter and exit around a method of any owner of ProfilerEnter and
// ProfilerExit (taking the name as TName). Unlike the other guards it drops a failing exit on
// every way out (and reports it): a profiler that fails must not fail the work it measures.
template <class TOwner, class TName = String>
class TProfiledScopeDroppingExitErrors {
 public:
  TProfiledScopeDroppingExitErrors(TOwner& AOwner, TName AName) : fOwner(AOwner), fName(std::move(AName)) {
    fOwner.ProfilerEnter(fName);
  }
  ~TProfiledScopeDroppingExitErrors() {
    try {
      fOwner.ProfilerExit(fName);
    } catch (...) {  // swallowed on purpose: see above
      pm_detail::ReportDroppedCleanupError(u"Error in the profiler's exit, dropped");
    }
  }
  TProfiledScopeDroppingExitErrors(const TProfiledScopeDroppingExitErrors&) = delete;
  TProfiledScopeDroppingExitErrors& operator=(const TProfiledScopeDroppingExitErrors&) = delete;

 private:
  TOwner& fOwner;
  TName fName;
};

// Several clean-ups that must all be tried, one after the other: the first error waits for
// Rethrow, each later one is reported and dropped.
class TFirstError {
 public:
  template <class W>
  void Attempt(W&& AWork) noexcept {
    try {
      AWork();
    } catch (...) {
      if (fFirst)
        pm_detail::ReportDroppedCleanupError();
      else
        fFirst = std::current_exception();
    }
  }
  void Rethrow() {
    if (fFirst) std::rethrow_exception(std::exchange(fFirst, nullptr));
  }

 private:
  std::exception_ptr fFirst;
};

namespace pm_detail {
// A clean-up run while the work's error unwinds: its own error is reported and dropped.
template <class C>
void CleanupWhileUnwinding(C& ACleanup) noexcept {
  try {
    ACleanup();
  } catch (...) {  // a second error in flight: reported and dropped, the work's goes on
    ReportDroppedCleanupError();
  }
}
}  // namespace pm_detail

// Runs AWork, then ACleanup on every way out, by TScopeExit's rule; returns AWork's result.
// For hot paths: the normal path is a plain call of both, the error path a catch.
template <class W, class C>
std::invoke_result_t<W&> WithCleanup(W&& AWork, C&& ACleanup) {
  using R = std::invoke_result_t<W&>;
  if constexpr (std::is_void_v<R>) {
    try {
      AWork();
    } catch (...) {  // the guard's rule, written out: the clean-up, then the work's error
      pm_detail::CleanupWhileUnwinding(ACleanup);
      throw;
    }
    ACleanup();
  } else {
    R result = [&]() -> R {
      try {
        return AWork();
      } catch (...) {  // as above
        pm_detail::CleanupWhileUnwinding(ACleanup);
        throw;
      }
    }();
    ACleanup();
    return result;
  }
}

// Runs AWork and returns its result; an error of class E out of it is shown to ANote first (to
// log it, or to add to its message) and then passes on. A note that fails itself is reported
// and dropped, so the work's error is the one that reaches the caller. Other errors pass as
// they are.
template <class E = Exception, class W, class N>
std::invoke_result_t<W&> WithErrorNote(W&& AWork, N&& ANote) {
  try {
    return AWork();
  } catch (E& e) {
    try {
      ANote(e);
    } catch (...) {  // a second error in flight: reported and dropped, the work's goes on
      pm_detail::ReportDroppedCleanupError(u"Error in the note of an error, dropped");
    }
    throw;
  }
}
