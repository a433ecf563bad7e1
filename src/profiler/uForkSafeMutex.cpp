#include "profiler/uForkSafeMutex.h"

namespace {
// Guards the list of mutexes. Held only to link or unlink one; a child walks the list without it
// (a link or unlink caught half-way still leaves every node reachable forward, and none freed).
constinit std::mutex gListLock;
constinit TForkSafeMutex* gFirst = nullptr;
constinit fork_detail::TKept* gKept = nullptr;  // added to by the child's forking thread only
}  // namespace

TForkSafeMutex::TForkSafeMutex(TChildHandler AHandler, void* AOwner) : fHandler(AHandler), fOwner(AOwner) {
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

void TForkSafeMutex::AfterForkInChild(const TForkChild& AChild) {
  AChild.MakeAnew(gListLock);
  for (TForkSafeMutex* m = gFirst; m; m = m->fNext) {
    const bool held = AChild.MakeAnew(m->fMutex);
    if (m->fHandler) m->fHandler(m->fOwner, held);
  }
}

void fork_detail::Keep(TKept* AKept) {
  AKept->Next = gKept;
  gKept = AKept;
}
