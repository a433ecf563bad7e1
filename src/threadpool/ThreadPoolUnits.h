#pragma once

#include "sys/system/UnitInit.h"

// The thread pool's units in initialisation order.
std::span<const TUnitInfo> ThreadPoolUnits();
