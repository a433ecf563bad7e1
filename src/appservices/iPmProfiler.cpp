#include "appservices/iPmProfiler.h"

#include <mutex>

PM_CLASS_IMPL(EProfiler)
PM_CLASS_IMPL(EProfilerDataVersion)

namespace {

// The exception hook reads it on any thread while the extension may set it.
std::mutex gEProfilerLock;
IPtr<IPmProfiler>* gEProfiler = nullptr;

}  // namespace

IPtr<IPmProfiler> GlobalEProfiler() {
  std::lock_guard<std::mutex> guard(gEProfilerLock);
  return gEProfiler ? *gEProfiler : nullptr;
}

void SetGlobalEProfiler(const IPtr<IPmProfiler>& AValue) {
  IPtr<IPmProfiler> old;  // released outside the lock
  std::lock_guard<std::mutex> guard(gEProfilerLock);
  if (!gEProfiler) {
    if (!AValue) return;
    gEProfiler = new IPtr<IPmProfiler>();
  }
  old = std::move(*gEProfiler);
  *gEProfiler = AValue;
}

void FinalizeiPmProfiler() {
  IPtr<IPmProfiler>* held = nullptr;
  {
    std::lock_guard<std::mutex> guard(gEProfilerLock);
    held = gEProfiler;
    gEProfiler = nullptr;
  }
  delete held;
}
