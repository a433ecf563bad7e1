#include "common/TestSupport.h"
#include "driver/module/ModuleUnits.h"

// The module's own list: what the module starts, the tests start.
std::vector<std::span<const TUnitInfo>> TestUnitLists() { return ModuleUnitLists(); }
