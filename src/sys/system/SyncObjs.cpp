/*
 * Implements a waitable event and the timed parts of a re-entrant monitor lock. The event is a
 * flag guarded by a mutex; the monitor keeps an owner and a depth beside a plain mutex, and both
 * must match who holds it.
 */
#include "sys/system/SyncObjs.h"

#include <chrono>

PM_CLASS_IMPL(TCriticalSection)
PM_CLASS_IMPL(TMultiReadExclusiveWriteSynchronizer)
PM_CLASS_IMPL(TEvent)

void TEvent::SetEvent() {
  std::lock_guard g(fMutex);
  fSignaled = true;
  if (fManualReset)
    fCond.notify_all();
  else
    fCond.notify_one();
}

void TEvent::ResetEvent() {
  std::lock_guard g(fMutex);
  fSignaled = false;
}

TWaitResult TEvent::WaitFor(Cardinal timeoutMs) {
  std::unique_lock lock(fMutex);
  // Checked before and after sleeping, so an event already set returns at once and spurious
  // wake-ups are ignored.
  auto set = [this] { return fSignaled; };
  if (timeoutMs == INFINITE)
    fCond.wait(lock, set);
  else if (!fCond.wait_for(lock, std::chrono::milliseconds(timeoutMs), set))
    return wrTimeout;
  // Cleared under the mutex, so one signal releases one waiter.
  if (!fManualReset) fSignaled = false;
  return wrSignaled;
}

bool TMonitorLock::TryEnter(Cardinal timeoutMs) {
  const auto me = std::this_thread::get_id();
  // Must precede try_lock, which a std::mutex's holder may not call.
  if (fOwner.load(std::memory_order_relaxed) == me) {
    ++fDepth;
    return true;
  }
  bool got = fLock.try_lock();
  if (!got && timeoutMs != 0) {
    // Polled: timed locks of the C library escape the thread checker's bookkeeping.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!got && (timeoutMs == INFINITE || std::chrono::steady_clock::now() < limit)) {
      std::this_thread::yield();
      got = fLock.try_lock();
    }
  }
  if (!got) return false;
  fOwner.store(me, std::memory_order_relaxed);
  fDepth = 1;
  return true;
}

bool TMonitorLock::Wait(Cardinal timeoutMs) {
  // The whole hold is given up while waiting, whatever its depth.
  const Integer depth = fDepth;
  // Cleared before the wait unlocks, or the next holder would count on top of this depth.
  fDepth = 0;
  fOwner.store(std::thread::id(), std::memory_order_relaxed);
  std::unique_lock lock(fLock, std::adopt_lock);
  bool woken = true;
  if (timeoutMs == INFINITE)
    fPulsed.wait(lock);
  else
    woken = fPulsed.wait_for(lock, std::chrono::milliseconds(timeoutMs)) == std::cv_status::no_timeout;
  // Detaches without unlocking; the caller still holds the mutex.
  lock.release();
  fOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
  fDepth = depth;
  return woken;
}
