#pragma once

#include "sys/system/UnitInit.h"

// The backend layer's units in initialisation order.
std::span<const TUnitInfo> BackendUnits();
