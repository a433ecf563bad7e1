#pragma once

#include "sys/system/UnitInit.h"

// The application services' units in initialisation order.
std::span<const TUnitInfo> AppServicesUnits();
