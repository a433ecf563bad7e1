// The units of the data-set layer, run after the system layer's.
#pragma once

#include "sys/system/UnitInit.h"

std::span<const TUnitInfo> SysDataUnits();
