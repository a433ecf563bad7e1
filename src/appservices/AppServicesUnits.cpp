/*
 * Lists the application services' units with their start and finish functions, for the code that
 * brings units up and down. The rows are in initialisation order, so a new unit belongs after
 * those it depends on. A null pointer marks a phase with no function, as iPmProfiler has only a
 * finaliser.
 */
#include "appservices/AppServicesUnits.h"

#include "appservices/iAppContextGlobal.h"
#include "appservices/iPmProfiler.h"
#include "appservices/uAppContextExt.h"
#include "appservices/uCfgReaderACe.h"
#include "appservices/uMonitor.h"
#include "appservices/uObjects.h"
#include "appservices/uPmLog.h"
#include "appservices/uPellamClientACe.h"
#include "appservices/uPellamCmdLine.h"
#include "appservices/uPmLogFile.h"

std::span<const TUnitInfo> AppServicesUnits() {
  // Static because the returned span only points at the rows and does not own them.
  static const TUnitInfo units[] = {
      {"AppServices", nullptr, nullptr},
      {"iAppContext", InitializeiAppContext, FinalizeiAppContext},
      {"uMonitor", InitializeuMonitor, FinalizeuMonitor},
      {"uPmLogFile", InitializeuPmLogFile, FinalizeuPmLogFile},
      {"uPmLog", InitializeuPmLog, FinalizeuPmLog},
      {"uAppContextExt", InitializeuAppContextExt, FinalizeuAppContextExt},
      {"uCfgReaderACe", InitializeuCfgReaderACe, FinalizeuCfgReaderACe},
      {"uPellamCmdLine", InitializeuPellamCmdLine, FinalizeuPellamCmdLine},
      {"uPellamClientACe", InitializeuPellamClientACe, FinalizeuPellamClientACe},
      {"uObjects", InitializeuObjects, FinalizeuObjects},
      {"iPmProfiler", nullptr, FinalizeiPmProfiler},
  };
  return units;
}
