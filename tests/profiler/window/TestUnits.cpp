#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "common/TestSupport.h"
#include "controls/ControlsUnits.h"
#include "editors/EditorsUnits.h"
#include "grids/GridsUnits.h"
#include "persistence/PersistenceUnits.h"
#include "profiler/ProfilerUnits.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"

std::vector<std::span<const TUnitInfo>> TestUnitLists() {
  return {SysSystemUnits(), SysOsUnits(),     SysDataUnits(), SysVclUnits(), RuntimeUnits(), AppServicesUnits(),
          PersistenceUnits(), BackendUnits(), ControlsUnits(), EditorsUnits(), GridsUnits(), ProfilerUnits()};
}
