#pragma once

#include "sys/system/UnitInit.h"

// The grids' units in initialisation order.
std::span<const TUnitInfo> GridsUnits();
