// Processor count and processor times of the machine. Tests replace both sources so that
// limits and load-driven rules are checked without depending on the machine.
#pragma once

#include <functional>

#include "sys/system/Types.h"

namespace os {

// The number of logical processors (at least 1).
Integer GetCPUCount();
using TCPUCountSource = std::function<Integer()>;
// Installs a source and returns the previous one; an empty one restores the machine's count.
TCPUCountSource SetCPUCountSource(TCPUCountSource source);

// Cumulative processor time of all processors since boot, in clock ticks.
struct TCPUTimes {
  UInt64 Idle = 0;   // idle and waiting for I/O
  UInt64 Total = 0;  // everything, idle included
};
// Reads the first line of /proc/stat; all zero when it cannot be read.
TCPUTimes GetCPUTimes();
using TCPUTimesSource = std::function<TCPUTimes()>;
TCPUTimesSource SetCPUTimesSource(TCPUTimesSource source);

// Load in percent (0 to 100) between two readings; 0 when no time passed.
Integer CPULoadPercent(const TCPUTimes& previous, const TCPUTimes& current);

}  // namespace os
