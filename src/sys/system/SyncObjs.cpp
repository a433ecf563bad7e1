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
  auto set = [this] { return fSignaled; };
  if (timeoutMs == INFINITE)
    fCond.wait(lock, set);
  else if (!fCond.wait_for(lock, std::chrono::milliseconds(timeoutMs), set))
    return wrTimeout;
  if (!fManualReset) fSignaled = false;
  return wrSignaled;
}

void TMonitorLock::Enter() {
  const auto me = std::this_thread::get_id();
  std::unique_lock lock(fMutex);
  if (fOwner == me) {
    ++fDepth;
    return;
  }
  fFree.wait(lock, [this] { return fDepth == 0; });
  fOwner = me;
  fDepth = 1;
}

bool TMonitorLock::TryEnter(Cardinal timeoutMs) {
  const auto me = std::this_thread::get_id();
  std::unique_lock lock(fMutex);
  if (fOwner == me) {
    ++fDepth;
    return true;
  }
  auto free = [this] { return fDepth == 0; };
  if (timeoutMs == INFINITE)
    fFree.wait(lock, free);
  else if (!fFree.wait_for(lock, std::chrono::milliseconds(timeoutMs), free))
    return false;
  fOwner = me;
  fDepth = 1;
  return true;
}

void TMonitorLock::Exit() {
  std::lock_guard g(fMutex);
  if (fOwner != std::this_thread::get_id() || fDepth == 0) return;
  if (--fDepth == 0) {
    fOwner = std::thread::id();
    fFree.notify_one();
  }
}

bool TMonitorLock::Wait(Cardinal timeoutMs) {
  const auto me = std::this_thread::get_id();
  std::unique_lock lock(fMutex);
  if (fOwner != me || fDepth == 0) return false;
  const Integer depth = fDepth;
  fOwner = std::thread::id();
  fDepth = 0;
  fFree.notify_one();
  ++fWaiters;
  auto pulsed = [this] { return fPulses > 0; };
  bool woken;
  if (timeoutMs == INFINITE) {
    fPulsed.wait(lock, pulsed);
    woken = true;
  } else {
    woken = fPulsed.wait_for(lock, std::chrono::milliseconds(timeoutMs), pulsed);
  }
  if (woken) --fPulses;
  --fWaiters;
  // A pulse meant for waiters that timed out meanwhile is not kept for later ones.
  if (fPulses > fWaiters) fPulses = fWaiters;
  fFree.wait(lock, [this] { return fDepth == 0; });
  fOwner = me;
  fDepth = depth;
  return woken;
}

void TMonitorLock::Pulse() {
  std::lock_guard g(fMutex);
  if (fPulses < fWaiters) {
    ++fPulses;
    fPulsed.notify_one();
  }
}

void TMonitorLock::PulseAll() {
  std::lock_guard g(fMutex);
  if (fPulses < fWaiters) {
    fPulses = fWaiters;
    fPulsed.notify_all();
  }
}
