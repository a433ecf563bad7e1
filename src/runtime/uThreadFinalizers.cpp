#include "runtime/uThreadFinalizers.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace {
using TProcs = std::vector<TThreadFinalizeProc>;
std::mutex gFinalizersLock;
// Replaced, never changed in place, so a caller can walk its own snapshot. Made on
// first use: units register while the module loads, before static initialisers of
// this file may have run.
std::shared_ptr<const TProcs>& ProcsRef() {
  static std::shared_ptr<const TProcs> procs = std::make_shared<const TProcs>();
  return procs;
}

std::shared_ptr<const TProcs> Snapshot() {
  std::lock_guard g(gFinalizersLock);
  return ProcsRef();
}
}  // namespace

void AddThreadFinalizeProc(TThreadFinalizeProc proc) {
  std::lock_guard g(gFinalizersLock);
  auto next = std::make_shared<TProcs>();
  next->reserve(ProcsRef()->size() + 1);
  next->push_back(proc);
  next->insert(next->end(), ProcsRef()->begin(), ProcsRef()->end());
  ProcsRef() = std::move(next);
}

void RemoveThreadFinalizeProc(TThreadFinalizeProc proc) {
  {
    std::lock_guard g(gFinalizersLock);
    auto it = std::find(ProcsRef()->begin(), ProcsRef()->end(), proc);
    if (it == ProcsRef()->end()) return;
    auto next = std::make_shared<TProcs>(*ProcsRef());
    next->erase(next->begin() + (it - ProcsRef()->begin()));
    ProcsRef() = std::move(next);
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
  std::lock_guard g(gFinalizersLock);
  ProcsRef() = std::make_shared<const TProcs>();
}
