#pragma once

#include "sys/system/UnitInit.h"

// The units of the component-pack stand-ins, run after the GUI layer's.
std::span<const TUnitInfo> SysVclPacksUnits();
