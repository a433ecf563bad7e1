/*
 * Returns the unit tables of twelve libraries as one list, from the system layers to dynamic SQL.
 * The spans only view their tables, so a table must outlive its use through the list.
 */
#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "businessobjects/BusinessObjectsUnits.h"
#include "common/TestSupport.h"
#include "controls/ControlsUnits.h"
#include "datasets/DataSetsUnits.h"
#include "dynsql/DynSqlUnits.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"

std::vector<std::span<const TUnitInfo>> TestUnitLists() {
  return {SysSystemUnits(),   SysOsUnits(),       SysDataUnits(), SysVclUnits(),         RuntimeUnits(),
          AppServicesUnits(), PersistenceUnits(), BackendUnits(), ControlsUnits(), BusinessObjectsUnits(),
          DataSetsUnits(),    DynSqlUnits()};
}
