#include "sys/os/OsUnits.h"

std::span<const TUnitInfo> SysOsUnits() {
  static const TUnitInfo units[] = {
      {"OS", nullptr, nullptr},
  };
  return units;
}
