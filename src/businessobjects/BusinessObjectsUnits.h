#pragma once

#include "sys/system/UnitInit.h"

// The business objects' units in initialisation order.
std::span<const TUnitInfo> BusinessObjectsUnits();
