#pragma once

#include "sys/system/UnitInit.h"

// The persistence layer's units in initialisation order.
std::span<const TUnitInfo> PersistenceUnits();
