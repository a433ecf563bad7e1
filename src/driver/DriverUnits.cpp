/*
 * Lists the units of the bank driver with their start and stop routines, in the order in which
 * they are to be initialised. The table is static, so the returned span stays valid after the
 * call. An entry may hold nullptr for both routines, as uHBDriver does, so a caller has to test
 * them.
 */
#include "driver/DriverUnits.h"

#include "driver/uAppConsts.h"
#include "driver/uBankTable.h"
#include "appservices/iProject.h"
#include "driver/uDLLHooks.h"
#include "driver/uDLLProject.h"
#include "driver/uExceptionHookLog.h"
#include "driver/uGUIProject.h"
#include "driver/uPmStackWalk.h"
#include "driver/uQuarnelHBDriver.h"

std::span<const TUnitInfo> DriverUnits() {
  static const TUnitInfo units[] = {
      {"uAppConsts", InitializeAppConsts, FinalizeAppConsts},
      {"uBankTable", InitializeBankTable, FinalizeBankTable},
      {"uHBDriver", nullptr, nullptr},
      {"uQuarnelHBDriver", InitializeQuarnelHBDriver, FinalizeQuarnelHBDriver},
      {"iProject", InitializeiProject, FinalizeiProject},
      {"uDLLProject", InitializeuDLLProject, FinalizeuDLLProject},
      {"uGUIProject", InitializeuGUIProject, FinalizeuGUIProject},
      {"uDLLHooks", InitializeuDLLHooks, FinalizeuDLLHooks},
      {"uPmStackWalk", InitializePmStackWalk, FinalizePmStackWalk},
      {"uExceptionHookLog", InitializeExceptionHookLog, FinalizeExceptionHookLog},
  };
  return units;
}
