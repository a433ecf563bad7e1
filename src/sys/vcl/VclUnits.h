#pragma once

#include "sys/system/UnitInit.h"

// The units of the GUI layer, run after the OS layer's.
std::span<const TUnitInfo> SysVclUnits();
