#pragma once

#include "sys/system/UnitInit.h"

// The scripting layer's units in initialisation order.
std::span<const TUnitInfo> ScriptingUnits();
