// Tick counts and the performance counter. Tests replace the tick source so that
// time-dependent rules are checked without waiting.
#pragma once

#include <functional>

#include "sys/system/Types.h"

namespace os {

// Milliseconds since an arbitrary start (monotonic), 64-bit.
UInt64 GetTickCount64();
// The classic 32-bit tick count: the low 32 bits of the 64-bit one.
inline Cardinal GetTickCount() { return static_cast<Cardinal>(GetTickCount64()); }

// High-resolution counter and its frequency (counts per second).
Int64 QueryPerformanceCounter();
Int64 QueryPerformanceFrequency();

using TTickSource = std::function<UInt64()>;
// Installs a tick source and returns the previous one; an empty one restores the clock.
TTickSource SetTickSource(TTickSource source);

}  // namespace os
