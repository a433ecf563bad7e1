/*
 * Carries a one-way stop flag that one thread raises and others can poll without a lock, since it
 * is atomic.
 */
#pragma once

#include <atomic>

#include "appservices/iProjectShutdownACe.h"
#include "appservices/uAppContextExt.h"

class TPmProjectShutdownACe : public TACeImplements<TPmACeWithLogSupport, IPmProjectShutdownACe> {
  PM_CLASS(TPmProjectShutdownACe, TACeImplements<TPmACeWithLogSupport, IPmProjectShutdownACe>)
 public:
  // Only from false to true.
  void Terminate() override { fTerminated.store(true, std::memory_order_relaxed); }
  // Relaxed order covers the flag alone: a reader that sees true may not yet see other data
  // written before Terminate.
  bool Terminated() override { return fTerminated.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> fTerminated{false};
};
