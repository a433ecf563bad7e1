#include "runtime/uThreadFinalizers.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace {
using TProcs = std::vector<TThreadFinalizeProc>;
std::mutex gLock;
// Replaced, never changed in place, so a caller can walk its own snapshot. Made on
// first use: units register from the module's load, before dynamic initialisers run.
std::shared_ptr<const TProcs>& Procs() {
  static std::shared_ptr<const TProcs> procs = std::make_shared<const TProcs>();
  return procs;
}

std::shared_ptr<const TProcs> Snapshot() {
  std::lock_guard g(gLock);
  return Procs();
}
}  // namespace

void AddThreadFinalizeProc(TThreadFinalizeProc proc) {
  std::lock_guard g(gLock);
  auto next = std::make_shared<TProcs>();
  next->reserve(Procs()->size() + 1);
  next->push_back(proc);
  next->insert(next->end(), Procs()->begin(), Procs()->end());
  Procs() = std::move(next);
}

void RemoveThreadFinalizeProc(TThreadFinalizeProc proc) {
  {
    std::lock_guard g(gLock);
    auto it = std::find(Procs()->begin(), Procs()->end(), proc);
    if (it == Procs()->end()) return;
    auto next = std::make_shared<TProcs>(*Procs());
    next->erase(next->begin() + (it - Procs()->begin()));
    Procs() = std::move(next);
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
  Procs() = std::make_shared<const TProcs>();
}
