#pragma once

#include "sys/system/UnitInit.h"

// The frames' units in initialisation order.
std::span<const TUnitInfo> FramesUnits();
