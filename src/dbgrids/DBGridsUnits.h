#pragma once

#include "sys/system/UnitInit.h"

// The platform data-aware grid's units in initialisation order.
std::span<const TUnitInfo> DBGridsUnits();
