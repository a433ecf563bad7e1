// The tick count advances one millisecond per read instead of with the clock: timings
// written into logs and elapsed-time rules take the same branches on every run.
#include <atomic>

#include "sys/os/Clock.h"

namespace {
const bool kFixedTicks = [] {
  os::SetTickSource([] {
    static std::atomic<UInt64> ticks{1000000};
    return ticks.fetch_add(1, std::memory_order_relaxed);
  });
  return true;
}();
}  // namespace
