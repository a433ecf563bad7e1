/*
 * Holds the ordered table that pairs each linked library with the function listing its units, and
 * starts units from it. At load, ModuleLoad passes the table to StartModuleLibraries, which hands
 * one unit list after another to the runner and breaks off at the first error. ModuleUnitLists
 * collects the same lists without starting anything.
 */
#include "driver/module/ModuleUnits.h"

#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "businessobjects/BusinessObjectsUnits.h"
#include "controls/ControlsUnits.h"
#include "datasets/DataSetsUnits.h"
#include "dbgrids/DBGridsUnits.h"
#include "driver/DriverUnits.h"
#include "dynsql/DynSqlUnits.h"
#include "editors/EditorsUnits.h"
#include "frames/FramesUnits.h"
#include "grids/GridsUnits.h"
#include "multigrid/MultiGridUnits.h"
#include "persistence/PersistenceUnits.h"
#include "profiler/ProfilerUnits.h"
#include "runtime/RuntimeUnits.h"
#include "scripting/ScriptingUnits.h"
#include "scriptingeditor/ScriptingEditorUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/DebugOutput.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Strings.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/packs/PacksUnits.h"
#include "threadpool/ThreadPoolUnits.h"

// StartModuleLibraries walks this table strictly from top to bottom, so a new library belongs
// below those its units need. The span points at a static array and stays valid after the return.
std::span<const TModuleLibrary> ModuleLibraries() {
  static const TModuleLibrary libraries[] = {
      {"pm_sys_system", SysSystemUnits},
      {"pm_sys_os", SysOsUnits},
      {"pm_sys_data", SysDataUnits},
      {"pm_sys_vcl", SysVclUnits},
      // Registered by the module's load ahead of the units, which choose the display.
      {"pm_sys_vcl_x11", nullptr},
      {"pm_sys_vcl_packs", SysVclPacksUnits},
      {"pm_sys_paspar", nullptr},
      {"pm_runtime", RuntimeUnits},
      {"pm_appservices", AppServicesUnits},
      {"pm_persistence", PersistenceUnits},
      {"pm_threadpool", ThreadPoolUnits},
      {"pm_scripting", ScriptingUnits},
      {"pm_backend", BackendUnits},
      {"pm_controls", ControlsUnits},
      {"pm_businessobjects", BusinessObjectsUnits},
      {"pm_datasets", DataSetsUnits},
      {"pm_dynsql", DynSqlUnits},
      {"pm_dynsql_data", nullptr},
      {"pm_expressions", nullptr},
      {"pm_editors", EditorsUnits},
      {"pm_scripting_editor", ScriptingEditorUnits},
      {"pm_grids", GridsUnits},
      {"pm_dbgrids", DBGridsUnits},
      {"pm_multigrid", MultiGridUnits},
      {"pm_frames", FramesUnits},
      {"pm_profiler", ProfilerUnits},
      {"pm_driver", DriverUnits},
  };
  return libraries;
}

namespace {
// Call inside a catch: the message is the current exception's.
void StartFailed(const char* ALibrary) noexcept {
  try {
    // Building this text can itself throw. The function is noexcept, so an error that left it
    // would end the host's process.
    OutputDebugString(u"Qrnl.hbd: the start of " + UTF8ToString(ALibrary) + u" failed: " + CurrentExceptionMessage());
  } catch (...) {  // the report is the last resort: nothing is left to tell
  }
}
}  // namespace

void StartModuleLibraries(TUnitRunner& ARunner, std::span<const TModuleLibrary> ALibraries) {
  for (const TModuleLibrary& library : ALibraries) {
    if (!library.Units) continue;
    try {
      ARunner.Initialize(library.Units());
    } catch (...) {  // named here, while the error is still the current one
      StartFailed(library.Library);
      // Passes on the library's own error: whatever failed inside StartFailed was handled there,
      // so the current exception is again the one caught here. Libraries started earlier are not
      // undone here; they stay with ARunner until its owner finalises it.
      throw;
    }
  }
}

std::vector<std::span<const TUnitInfo>> ModuleUnitLists() {
  std::vector<std::span<const TUnitInfo>> lists;
  for (const TModuleLibrary& l : ModuleLibraries())
    if (l.Units) lists.push_back(l.Units());
  return lists;
}
