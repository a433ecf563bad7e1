/*
 * Supplies a table of start-up and shutdown steps: one records the initialising thread as main,
 * the other settles child processes.
 */
#include "sys/os/OsUnits.h"

#include "sys/os/OsServices.h"
#include "sys/os/Processes.h"

namespace {
void InitializeOs() { os::SetMainThreadId(os::GetCurrentThreadId()); }
}  // namespace

std::span<const TUnitInfo> SysOsUnits() {
  static const TUnitInfo units[] = {
      {"OS", InitializeOs, nullptr},
      {"Processes", nullptr, os::FinalizeProcesses},
  };
  return units;
}
