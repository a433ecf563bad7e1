#include "runtime/uThreadFinalizers.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace {
using TProcs = std::vector<TThreadFinalizeProc>;
std::mutex gLock;
// Replaced, never changed in place, so a caller can walk its own snapshot.
std::shared_ptr<const TProcs> gProcs = std::make_shared<const TProcs>();

std::shared_ptr<const TProcs> Snapshot() {
  std::lock_guard g(gLock);
  return gProcs;
}
}  // namespace

void AddThreadFinalizeProc(TThreadFinalizeProc proc) {
  std::lock_guard g(gLock);
  auto next = std::make_shared<TProcs>();
  next->reserve(gProcs->size() + 1);
  next->push_back(proc);
  next->insert(next->end(), gProcs->begin(), gProcs->end());
  gProcs = std::move(next);
}

void RemoveThreadFinalizeProc(TThreadFinalizeProc proc) {
  {
    std::lock_guard g(gLock);
    auto it = std::find(gProcs->begin(), gProcs->end(), proc);
    if (it == gProcs->end()) return;
    auto next = std::make_shared<TProcs>(*gProcs);
    next->erase(next->begin() + (it - gProcs->begin()));
    gProcs = std::move(next);
  }
  proc();
}

void CallThreadFinalizeProcs() noexcept {
  auto procs = Snapshot();
  for (TThreadFinalizeProc p : *procs) {
    try {
      p();
    } catch (...) {
    }
  }
}

void InitializeThreadFinalizers() {}

void FinalizeThreadFinalizers() {
  CallThreadFinalizeProcs();
  std::lock_guard g(gLock);
  gProcs = std::make_shared<const TProcs>();
}
