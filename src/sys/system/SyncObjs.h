// Synchronisation objects.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "sys/system/Object.h"

// Re-entrant for the thread that holds it, as the classic critical section is.
class TCriticalSection : public TObject {
  PM_CLASS(TCriticalSection, TObject)
 public:
  void Enter() { fLock.lock(); }
  void Leave() { fLock.unlock(); }
  bool TryEnter() { return fLock.try_lock(); }
  void Acquire() { Enter(); }
  void Release() { Leave(); }
  // For std::lock_guard / std::unique_lock.
  void lock() { Enter(); }
  void unlock() { Leave(); }
  bool try_lock() { return TryEnter(); }

 private:
  std::recursive_mutex fLock;
};

// Scope guard: enters in the constructor, leaves in the destructor.
class TLockGuard {
 public:
  explicit TLockGuard(TCriticalSection& cs) : fCs(cs) { fCs.Enter(); }
  ~TLockGuard() { fCs.Leave(); }
  TLockGuard(const TLockGuard&) = delete;
  TLockGuard& operator=(const TLockGuard&) = delete;

 private:
  TCriticalSection& fCs;
};

// Results of bounded waits.
enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError, wrIOCompletion };

// Many readers or one writer.
class TMultiReadExclusiveWriteSynchronizer : public TObject {
  PM_CLASS(TMultiReadExclusiveWriteSynchronizer, TObject)
 public:
  void BeginRead() { fLock.lock_shared(); }
  void EndRead() { fLock.unlock_shared(); }
  void BeginWrite() { fLock.lock(); }
  void EndWrite() { fLock.unlock(); }

 private:
  std::shared_mutex fLock;
};

// Waits without a time-out.
inline constexpr Cardinal INFINITE = 0xFFFFFFFFu;

// A manual-reset or auto-reset event.
class TEvent : public TObject {
  PM_CLASS(TEvent, TObject)
 public:
  explicit TEvent(bool manualReset = true, bool initialState = false)
      : fManualReset(manualReset), fSignaled(initialState) {}
  void SetEvent();
  void ResetEvent();
  // wrSignaled when the event is (or becomes) set within timeoutMs; an auto-reset event
  // is cleared by the wait that sees it.
  TWaitResult WaitFor(Cardinal timeoutMs = INFINITE);

 private:
  std::mutex fMutex;
  std::condition_variable fCond;
  bool fManualReset;
  bool fSignaled;
};

// A re-entrant lock with waiting: Wait releases the lock fully (whatever the recursion
// depth), waits for a Pulse, a PulseAll or the time-out, and takes it back.
class TMonitorLock {
 public:
  TMonitorLock() = default;
  TMonitorLock(const TMonitorLock&) = delete;
  TMonitorLock& operator=(const TMonitorLock&) = delete;
  void Enter() {
    const auto me = std::this_thread::get_id();
    if (fOwner.load(std::memory_order_relaxed) != me) {
      fLock.lock();
      fOwner.store(me, std::memory_order_relaxed);
    }
    ++fDepth;
  }
  void Exit() {
    if (--fDepth == 0) {
      fOwner.store(std::thread::id(), std::memory_order_relaxed);
      fLock.unlock();
    }
  }
  // True when the lock was taken within timeoutMs (0: only when free at once).
  bool TryEnter(Cardinal timeoutMs = 0);
  // Called by the holder; true when woken (by a pulse, or spuriously), false on time-out.
  bool Wait(Cardinal timeoutMs = INFINITE);
  // Wakes one waiter / every waiter; called by the holder.
  void Pulse() { fPulsed.notify_one(); }
  void PulseAll() { fPulsed.notify_all(); }
  // For std::lock_guard / std::unique_lock.
  void lock() { Enter(); }
  void unlock() { Exit(); }

 private:
  std::mutex fLock;
  std::condition_variable fPulsed;
  // The holder; only the holder stores its own id, so a thread reading its own id back
  // knows it holds the lock.
  std::atomic<std::thread::id> fOwner{};
  Integer fDepth = 0;  // changed by the holder only
};
