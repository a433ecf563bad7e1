/*
 * Gives the test support the system and data unit lists.
 */
#include "common/TestSupport.h"
#include "sys/data/DataUnits.h"

std::vector<std::span<const TUnitInfo>> TestUnitLists() { return {SysSystemUnits(), SysDataUnits()}; }
