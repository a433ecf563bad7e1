/*
 * Gathers the unit tables of nine layers, from the system units to the grids, into one vector;
 * spans only view the tables, so those must outlive it.
 */
#include "appservices/AppServicesUnits.h"
#include "common/TestSupport.h"
#include "controls/ControlsUnits.h"
#include "editors/EditorsUnits.h"
#include "grids/GridsUnits.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"

std::vector<std::span<const TUnitInfo>> TestUnitLists() {
  return {SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(), AppServicesUnits(),
          ControlsUnits(), EditorsUnits(), GridsUnits()};
}
