#include "common/TestSupport.h"
#include "driver/DriverUnits.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"

std::vector<std::span<const TUnitInfo>> TestUnitLists() {
  return {SysSystemUnits(), SysOsUnits(), RuntimeUnits(), DriverUnits()};
}
