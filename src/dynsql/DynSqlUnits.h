#pragma once

#include "sys/system/UnitInit.h"

// The dynamic SQL layer's units in initialisation order.
std::span<const TUnitInfo> DynSqlUnits();
