/*
 * Lists the unit tables of the layers behind these tests, system units first and driver units
 * last.
 */
#include "appservices/AppServicesUnits.h"
#include "common/TestSupport.h"
#include "driver/DriverUnits.h"
#include "profiler/ProfilerUnits.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"

std::vector<std::span<const TUnitInfo>> TestUnitLists() {
  // The spans own nothing, so each table must outlive the returned vector.
  return {SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(), AppServicesUnits(), PersistenceUnits(), ProfilerUnits(), DriverUnits()};
}
