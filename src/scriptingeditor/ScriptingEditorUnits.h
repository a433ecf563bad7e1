#pragma once

#include "sys/system/UnitInit.h"

// The code editor's units in initialisation order.
std::span<const TUnitInfo> ScriptingEditorUnits();
