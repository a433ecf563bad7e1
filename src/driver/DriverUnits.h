#pragma once

#include "sys/system/UnitInit.h"

// The module host's and bank driver's units in initialisation order.
std::span<const TUnitInfo> DriverUnits();
