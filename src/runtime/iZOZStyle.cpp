/*
 * Holds one process-wide style reference behind a mutex; a replaced one is dropped after
 * unlocking, so its destructor may call back here.
 */
#include "runtime/iZOZStyle.h"

#include <mutex>

namespace {
std::mutex gLock;
IPtr<IPmStyle>& Slot() {
  static IPtr<IPmStyle> style;
  return style;
}
}  // namespace

IPtr<IPmStyle> GetPmStyle() {
  std::lock_guard g(gLock);
  return Slot();
}

void SetPmStyle(const IPtr<IPmStyle>& style) {
  IPtr<IPmStyle> old;
  {
    std::lock_guard g(gLock);
    old = Slot();
    Slot() = style;
  }
  // `old` is released outside the lock.
}

void FinalizeZOZStyle() { SetPmStyle(nullptr); }
