/*
 * Supplies the test program's unit list, holding just what SysSystemUnits returns.
 */
#include "common/TestSupport.h"

std::vector<std::span<const TUnitInfo>> TestUnitLists() { return {SysSystemUnits()}; }
