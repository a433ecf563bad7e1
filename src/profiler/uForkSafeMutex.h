// A mutex that a host's fork takes before the process is copied and gives back afterwards, in
// the parent and in the child: the child never finds it held by a thread it does not have, nor
// the data it guards half-changed. The fork takes the mutexes rank by rank, lowest first, so a
// thread holding one may take only mutexes of a higher rank, and makes or frees none meanwhile.
#pragma once

#include <mutex>

class TForkSafeMutex {
 public:
  enum TRank { frRecording, frStore, frMethods, frRankCount };

  explicit TForkSafeMutex(TRank ARank);
  ~TForkSafeMutex();
  TForkSafeMutex(const TForkSafeMutex&) = delete;
  TForkSafeMutex& operator=(const TForkSafeMutex&) = delete;

  void lock() { fMutex.lock(); }
  bool try_lock() { return fMutex.try_lock(); }
  void unlock() { fMutex.unlock(); }

  // The fork handler's side: every mutex taken, then every one given back.
  static void LockAllForFork();
  static void UnlockAllAfterFork();

 private:
  std::mutex fMutex;
  const TRank fRank;
  TForkSafeMutex* fPrev = nullptr;
  TForkSafeMutex* fNext = nullptr;
};
