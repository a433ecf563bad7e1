#pragma once

#include "sys/system/UnitInit.h"

// The data sets' units in initialisation order.
std::span<const TUnitInfo> DataSetsUnits();
