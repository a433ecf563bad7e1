#include "sys/os/OsUnits.h"

#include "sys/os/OsServices.h"

namespace {
void InitializeOs() { os::SetMainThreadId(os::GetCurrentThreadId()); }
}  // namespace

std::span<const TUnitInfo> SysOsUnits() {
  static const TUnitInfo units[] = {
      {"OS", InitializeOs, nullptr},
  };
  return units;
}
