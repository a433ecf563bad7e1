// Processor times of the machine. Tests replace the source so that load-driven rules
// are checked without depending on the machine.
#pragma once

#include <functional>

#include "sys/system/Types.h"

namespace os {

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
