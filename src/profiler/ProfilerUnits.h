#pragma once

#include "sys/system/UnitInit.h"

// The profiler's units in initialisation order.
std::span<const TUnitInfo> ProfilerUnits();
