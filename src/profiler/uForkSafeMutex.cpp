#include "profiler/uForkSafeMutex.h"

#include <cstdlib>
#include <cstring>

#include "sys/system/SyncObjs.h"

namespace {
// Guards the list of mutexes. Held only to link or unlink one; a child walks the list without it
// (a link or unlink caught half-way still leaves every node reachable forward, and none freed).
constinit std::mutex gListLock;
constinit TForkSafeMutex* gFirst = nullptr;

struct TKept {
  TKept* Next;
};
constinit TKept* gKept = nullptr;  // only the child's forking thread adds, before any other runs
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

void TForkSafeMutex::AfterForkInChild() {
  new (&gListLock) std::mutex;
  for (TForkSafeMutex* m = gFirst; m; m = m->fNext) {
    const bool held = MakeAnewInForkChild(m->fMutex);
    if (m->fHandler) m->fHandler(m->fOwner, held);
  }
}

void KeepAwayInChild(const void* AObject, size_t ASize) {
  auto* kept = static_cast<TKept*>(std::malloc(sizeof(TKept) + ASize));
  if (!kept) return;  // then it is lost, as it would be anyway
  kept->Next = gKept;
  std::memcpy(kept + 1, AObject, ASize);
  gKept = kept;
}
