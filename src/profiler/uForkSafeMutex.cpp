#include "profiler/uForkSafeMutex.h"

namespace {
// Held from LockAllForFork to UnlockAllAfterFork, so the list stays as it was locked.
constinit std::mutex gListLock;
constinit TForkSafeMutex* gFirst = nullptr;  // under gListLock
}  // namespace

TForkSafeMutex::TForkSafeMutex(TRank ARank) : fRank(ARank) {
  std::lock_guard g(gListLock);
  fNext = gFirst;
  if (gFirst) gFirst->fPrev = this;
  gFirst = this;
}

TForkSafeMutex::~TForkSafeMutex() {
  std::lock_guard g(gListLock);
  if (fPrev) fPrev->fNext = fNext;
  else gFirst = fNext;
  if (fNext) fNext->fPrev = fPrev;
}

void TForkSafeMutex::LockAllForFork() {
  gListLock.lock();
  for (int rank = 0; rank < frRankCount; ++rank)
    for (TForkSafeMutex* m = gFirst; m; m = m->fNext)
      if (m->fRank == rank) m->fMutex.lock();
}

void TForkSafeMutex::UnlockAllAfterFork() {
  for (TForkSafeMutex* m = gFirst; m; m = m->fNext) m->fMutex.unlock();
  gListLock.unlock();
}
