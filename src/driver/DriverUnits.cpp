#include "driver/DriverUnits.h"

#include "driver/uQuarnelHBDriver.h"

std::span<const TUnitInfo> DriverUnits() {
  static const TUnitInfo units[] = {
      {"uHBDriver", nullptr, nullptr},
      {"uQuarnelHBDriver", InitializeQuarnelHBDriver, FinalizeQuarnelHBDriver},
  };
  return units;
}
