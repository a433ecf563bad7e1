#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "common/TestSupport.h"
#include "controls/ControlsUnits.h"
#include "dbgrids/DBGridsUnits.h"
#include "dynsql/DynSqlUnits.h"
#include "editors/EditorsUnits.h"
#include "frames/FramesUnits.h"
#include "grids/GridsUnits.h"
#include "multigrid/MultiGridUnits.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "scripting/ScriptingUnits.h"
#include "scriptingeditor/ScriptingEditorUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/packs/PacksUnits.h"

// The business objects' and data sets' units stay out: their services would stand in the
// global context where the tests register fakes.
std::vector<std::span<const TUnitInfo>> TestUnitLists() {
  return {SysSystemUnits(),     SysOsUnits(),   SysDataUnits(),       SysVclUnits(),    SysVclPacksUnits(),
          RuntimeUnits(),       AppServicesUnits(), PersistenceUnits(), ScriptingUnits(), BackendUnits(),
          ControlsUnits(),      DynSqlUnits(),  EditorsUnits(),       ScriptingEditorUnits(), GridsUnits(),
          DBGridsUnits(),       MultiGridUnits(), FramesUnits()};
}
