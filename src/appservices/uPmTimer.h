// Timers that need no window and no message loop: each runs a thread of its own that
// sleeps for the interval and then calls the handler, until it is stopped.
#pragma once

#include <atomic>
#include <memory>

#include "sys/system/Method.h"
#include "sys/system/Threads.h"

class TPmTimerAllPlatforms;
using TPmTimerEvent = TMethodPtr<void(TPmTimerAllPlatforms*)>;

// What the timer and its thread share. The thread keeps it alive, so a timer freed
// while its thread still runs leaves the thread nothing freed to touch.
struct TPmTimerState;

class TPmTimerAllPlatforms : public TObject {
  PM_CLASS(TPmTimerAllPlatforms, TObject)
 public:
  explicit TPmTimerAllPlatforms(const String& name);
  ~TPmTimerAllPlatforms() override;
  // Stops a started timer; a failed stop is swallowed.
  void BeforeDestruction() override;

  // Asserts a handler and a timer not started yet.
  void StartTimer(const TPmTimerEvent& timerProc);
  // fromOnTimer: called from the timer's own handler, so only marks the thread to end;
  // otherwise also waits for the thread's end (raising when the wait fails).
  void StopTimer(bool fromOnTimer);
  // Removes the handler: a call under way finishes first, and no later call happens.
  void Dispose();

  const String& Name() const { return fName; }
  Cardinal Interval() const;
  // Milliseconds; the running thread uses a new value from its next cycle.
  void SetInterval(Cardinal value);
  bool Terminated() const;
  bool Started() const { return fStarted.load(); }
  Cardinal ThreadID() const { return fThreadID.load(); }

 protected:
  virtual void StartThread() = 0;
  virtual void WaitForThread() = 0;
  // The pause between checks for a stop (at most 500 ms each); a stop cuts it short.
  virtual void Sleep(Cardinal ms);
  // The thread body: sleeps and calls the handler until the timer is stopped.
  static void Execute(const std::shared_ptr<TPmTimerState>& state, TPmTimerAllPlatforms* timer) noexcept;

  String fName;
  std::atomic<bool> fStarted{false};
  std::atomic<Cardinal> fThreadID{0};
  std::shared_ptr<TPmTimerState> fState;
};

class TPmTimer : public TPmTimerAllPlatforms {
  PM_CLASS(TPmTimer, TPmTimerAllPlatforms)
 public:
  explicit TPmTimer(const String& name);
  // Destruction never leaves the thread running on freed state: after a failed stop
  // it waits for the thread's end; freed from its own handler, it leaves the thread
  // to end by itself.
  void BeforeDestruction() override;

  Cardinal WaitTimeout() const { return fWaitTimeout; }
  void SetWaitTimeout(Cardinal value) { fWaitTimeout = value; }

 protected:
  void StartThread() override;
  void WaitForThread() override;

 private:
  friend class TPmTimerThread;
  Cardinal fWaitTimeout = 2500;
  TThread* fHandle = nullptr;  // the timer's thread; null when none
};
