#pragma once

#include "sys/system/UnitInit.h"

// The editors' units in initialisation order.
std::span<const TUnitInfo> EditorsUnits();
