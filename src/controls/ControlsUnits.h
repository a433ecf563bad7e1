#pragma once

#include "sys/system/UnitInit.h"

// The basic controls' units in initialisation order.
std::span<const TUnitInfo> ControlsUnits();
