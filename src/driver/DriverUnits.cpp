#include "driver/DriverUnits.h"

std::span<const TUnitInfo> DriverUnits() {
  static const TUnitInfo units[] = {
      {"uHBDriver", nullptr, nullptr},
  };
  return units;
}
