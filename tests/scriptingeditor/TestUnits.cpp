/*
 * Tells the test program which unit tables to use, from the system layers to the script editor's
 * own; the spans own nothing, so the tables behind them must outlive the returned list.
 */
#include "appservices/AppServicesUnits.h"
#include "common/TestSupport.h"
#include "controls/ControlsUnits.h"
#include "editors/EditorsUnits.h"
#include "runtime/RuntimeUnits.h"
#include "scripting/ScriptingUnits.h"
#include "scriptingeditor/ScriptingEditorUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/packs/PacksUnits.h"

std::vector<std::span<const TUnitInfo>> TestUnitLists() {
  return {SysSystemUnits(),  SysOsUnits(),     SysDataUnits(), SysVclUnits(),    SysVclPacksUnits(),
          RuntimeUnits(),    AppServicesUnits(), ScriptingUnits(), ControlsUnits(), EditorsUnits(),
          ScriptingEditorUnits()};
}
