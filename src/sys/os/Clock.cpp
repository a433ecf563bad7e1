/*
 * Answers tick counts from an installed source when there is one, else from the monotonic clock,
 * which the performance counter reads directly in nanoseconds.
 */
#include "sys/os/Clock.h"

#include <time.h>

#include <atomic>
#include <mutex>

namespace os {
namespace {
std::mutex gLock;
// Lets the hot path skip the lock while no source is installed.
constinit std::atomic<bool> gHasSource{false};
TTickSource& Source() {
  static TTickSource s;
  return s;
}
UInt64 MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<UInt64>(ts.tv_sec) * 1000u + static_cast<UInt64>(ts.tv_nsec) / 1000000u;
}
}  // namespace

UInt64 GetTickCount64() {
  if (gHasSource.load(std::memory_order_acquire)) {
    std::lock_guard g(gLock);
    // Tested again under the lock, since the source may have been removed after the flag was read.
    // It runs with gLock held, so a source must not call GetTickCount64 or SetTickSource.
    if (Source()) return Source()();
  }
  return MonotonicMs();
}

Int64 QueryPerformanceCounter() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<Int64>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

Int64 QueryPerformanceFrequency() { return 1000000000; }

TTickSource SetTickSource(TTickSource source) {
  std::lock_guard g(gLock);
  TTickSource old = std::move(Source());
  Source() = std::move(source);
  gHasSource.store(static_cast<bool>(Source()), std::memory_order_release);
  return old;
}

}  // namespace os
