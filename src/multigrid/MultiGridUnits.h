#pragma once

#include "sys/system/UnitInit.h"

// The multi-column grid's units in initialisation order.
std::span<const TUnitInfo> MultiGridUnits();
