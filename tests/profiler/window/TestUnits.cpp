/*
 * Gathers the unit tables of the libraries this test program uses into one list, from the system
 * units to the profiler's.
 */
#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "common/TestSupport.h"
#include "controls/ControlsUnits.h"
#include "editors/EditorsUnits.h"
#include "grids/GridsUnits.h"
#include "persistence/PersistenceUnits.h"
#include "profiler/ProfilerUnits.h"
#include "runtime/RuntimeUnits.h"
#include "scripting/ScriptingUnits.h"
#include "scriptingeditor/ScriptingEditorUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/packs/PacksUnits.h"

std::vector<std::span<const TUnitInfo>> TestUnitLists() {
  // A new vector is built at each call, but its spans only refer to the tables, which must outlive
  // any use of the list.
  return {SysSystemUnits(),   SysOsUnits(),     SysDataUnits(),     SysVclUnits(),  SysVclPacksUnits(),
          RuntimeUnits(),     AppServicesUnits(), PersistenceUnits(), ScriptingUnits(), BackendUnits(),
          ControlsUnits(),    EditorsUnits(),   ScriptingEditorUnits(), GridsUnits(), ProfilerUnits()};
}
