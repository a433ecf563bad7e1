#pragma once

#include "sys/system/UnitInit.h"

// The runtime library's units in initialisation order.
std::span<const TUnitInfo> RuntimeUnits();
