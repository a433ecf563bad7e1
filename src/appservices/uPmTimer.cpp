#include "appservices/uPmTimer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "runtime/uThreadFinalizers.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Format.h"
#include "sys/system/ScopeExit.h"

struct TPmTimerState {
  std::atomic<bool> Terminated{false};
  std::mutex TimerLock;  // guards Interval
  Cardinal Interval = 1000;
  std::recursive_mutex DisposeLock;  // guards OnTimer and every handler call
  TPmTimerEvent OnTimer;
  std::mutex WakeLock;
  std::condition_variable Wake;  // a stop ends the current pause; resuming starts the thread
  bool Resumed = false;

  // The thread's start waits until the timer has recorded it.
  void Resume() {
    std::lock_guard g(WakeLock);
    Resumed = true;
    Wake.notify_all();
  }
  void WaitResumed() {
    std::unique_lock l(WakeLock);
    Wake.wait(l, [this] { return Resumed; });
    Resumed = false;
  }
  void Stop() {
    std::lock_guard g(WakeLock);
    Terminated.store(true);
    Wake.notify_all();
  }
};

// The thread of a TPmTimer; it shares the timer's state.
class TPmTimerThread : public TThread {
  PM_CLASS(TPmTimerThread, TThread)
 public:
  TPmTimerThread(std::shared_ptr<TPmTimerState> state, TPmTimer* timer)
      : TThread(true), fState(std::move(state)), fTimer(timer) {}

 protected:
  void Execute() override {
    fState->WaitResumed();
    TPmTimer::Execute(fState, fTimer);
  }

 private:
  std::shared_ptr<TPmTimerState> fState;
  TPmTimer* fTimer;
};

PM_CLASS_IMPL(TPmTimerAllPlatforms)
PM_CLASS_IMPL(TPmTimer)
PM_CLASS_IMPL(TPmTimerThread)

// --- TPmTimerAllPlatforms ---

TPmTimerAllPlatforms::TPmTimerAllPlatforms(const String& name)
    : fName(name), fState(std::make_shared<TPmTimerState>()) {}

TPmTimerAllPlatforms::~TPmTimerAllPlatforms() = default;

void TPmTimerAllPlatforms::BeforeDestruction() {
  if (fStarted.load()) {
    try {
      StopTimer(false);
    } catch (...) {
    }
  }
  inherited::BeforeDestruction();
}

Cardinal TPmTimerAllPlatforms::Interval() const {
  std::lock_guard g(fState->TimerLock);
  return fState->Interval;
}

void TPmTimerAllPlatforms::SetInterval(Cardinal value) {
  std::lock_guard g(fState->TimerLock);
  if (fState->Interval != value) fState->Interval = value;
}

bool TPmTimerAllPlatforms::Terminated() const { return fState->Terminated.load(); }

void TPmTimerAllPlatforms::StartTimer(const TPmTimerEvent& timerProc) {
  PM_ASSERT(static_cast<bool>(timerProc));
  PM_ASSERT(!fStarted.load());
  {
    std::lock_guard g(fState->DisposeLock);
    fState->OnTimer = timerProc;
  }
  fState->Terminated.store(false);
  // Started before the thread runs, so that a first call may already stop it.
  fStarted.store(true);
  {
    TScopeExit undo([&] { fStarted.store(false); });
    StartThread();
    undo.Dismiss();
  }
}

void TPmTimerAllPlatforms::StopTimer(bool fromOnTimer) {
  if (!fStarted.load()) return;
  fState->Stop();
  if (!fromOnTimer) {
    WaitForThread();
    fStarted.store(false);
  }
}

void TPmTimerAllPlatforms::Dispose() {
  std::lock_guard g(fState->DisposeLock);
  fState->OnTimer = nullptr;
}

void TPmTimerAllPlatforms::Sleep(Cardinal ms) {
  std::unique_lock lock(fState->WakeLock);
  fState->Wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return fState->Terminated.load(); });
}

void TPmTimerAllPlatforms::Execute(const std::shared_ptr<TPmTimerState>& state, TPmTimerAllPlatforms* timer) noexcept {
  TPmTimerState& st = *state;
  try {
    // The timer is reached only while not terminated: a timer freed from its own
    // handler terminates first.
    while (!st.Terminated.load()) {
      Cardinal ms;
      {
        std::lock_guard g(st.TimerLock);
        ms = st.Interval;
      }
      while (!st.Terminated.load()) {
        if (ms < 500) {
          if (ms != 0) timer->Sleep(ms);
          break;
        }
        timer->Sleep(500);
        ms -= 500;
      }
      if (!st.Terminated.load()) {
        std::lock_guard g(st.DisposeLock);
        if (st.OnTimer) {
          try {
            st.OnTimer(timer);
          } catch (...) {
            // The timer goes on.
          }
        }
      }
    }
  } catch (...) {
  }
  CallThreadFinalizeProcs();
}

// --- TPmTimer ---

TPmTimer::TPmTimer(const String& name) : TPmTimerAllPlatforms(name) {}

void TPmTimer::StartThread() {
  TOwned<TPmTimerThread> thread(New<TPmTimerThread>(fState, this));
  thread->SetName(fName);
  thread->Start();  // EThread "Thread creation error: %s" when it fails
  fThreadID.store(thread->ThreadID());
  fHandle = thread.release();
  fState->Resume();
}

void TPmTimer::WaitForThread() {
  if (!fHandle) return;
  switch (fHandle->WaitFor(fWaitTimeout)) {
    case wrSignaled:
      FreeAndNil(fHandle);
      return;
    case wrAbandoned:
      PM_ASSERT(false, Format(u"Timer (%s): ABANDONED", {fName}));
      break;
    case wrTimeout:
      PM_ASSERT(false, Format(u"Timer (%s): TIMEOUT", {fName}));
      break;
    default:
      PM_ASSERT(false, u"Timer: " + fName);
  }
}

void TPmTimer::BeforeDestruction() {
  if (fHandle && TThread::CurrentThreadId() == fThreadID.load()) {
    // Freed from its own handler: the thread cannot wait for itself. It ends after the
    // handler returns, holding the shared state, and frees its own object.
    Dispose();
    fState->Stop();
    fHandle->SetFreeOnTerminate(true);
    fHandle = nullptr;
    fStarted.store(false);
  }
  inherited::BeforeDestruction();
  if (fHandle) {
    // The bounded wait failed: the thread still uses this timer, so wait for it.
    fState->Stop();
    fHandle->WaitFor();
    FreeAndNil(fHandle);
  }
}
