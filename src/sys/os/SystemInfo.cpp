/*
 * Reads cumulative processor times from /proc/stat, or from a replacement source when one is set,
 * and turns two such readings, kept by the caller, into a load percentage.
 */
#include "sys/os/SystemInfo.h"

#include <cstdio>
#include <mutex>

namespace os {
namespace {
std::mutex gSystemInfoLock;
TCPUTimesSource& TimesSource() {
  static TCPUTimesSource s;
  return s;
}

TCPUTimes ReadProcStat() {
  TCPUTimes r;
  FILE* f = std::fopen("/proc/stat", "r");
  if (!f) return r;
  unsigned long long v[10] = {};
  int n = std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3],
                      &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]);
  std::fclose(f);
  if (n < 4) return r;
  // user nice system idle iowait irq softirq steal guest guest_nice; guest time is
  // already counted in user and nice.
  for (int i = 0; i < n && i < 8; ++i) r.Total += v[i];
  r.Idle = v[3] + (n > 4 ? v[4] : 0);
  return r;
}
}  // namespace

TCPUTimes GetCPUTimes() {
  {
    std::lock_guard g(gSystemInfoLock);
    // The source runs with the lock held, so it must not call back into GetCPUTimes or
    // SetCPUTimesSource, which take the same non-recursive mutex.
    if (TimesSource()) return TimesSource()();
  }
  return ReadProcStat();
}

TCPUTimesSource SetCPUTimesSource(TCPUTimesSource source) {
  std::lock_guard g(gSystemInfoLock);
  TCPUTimesSource old = std::move(TimesSource());
  TimesSource() = std::move(source);
  return old;
}

Integer CPULoadPercent(const TCPUTimes& previous, const TCPUTimes& current) {
  if (current.Total <= previous.Total) return 0;
  const UInt64 total = current.Total - previous.Total;
  const UInt64 idle = current.Idle > previous.Idle ? current.Idle - previous.Idle : 0;
  if (idle >= total) return 0;
  // With Total going from 1000 to 1200 and Idle from 700 to 750 this gives (200 - 50) * 100 / 200
  // = 75.
  return static_cast<Integer>((total - idle) * 100 / total);
}

}  // namespace os
