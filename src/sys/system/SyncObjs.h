// Synchronisation objects.
#pragma once

#include <mutex>
#include <shared_mutex>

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
