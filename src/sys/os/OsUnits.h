/*
 * Declares the accessor for this folder's table of start-up and shutdown steps.
 */
#pragma once

#include "sys/system/UnitInit.h"

std::span<const TUnitInfo> SysOsUnits();
