#include "appservices/AppServicesUnits.h"

std::span<const TUnitInfo> AppServicesUnits() {
  static const TUnitInfo units[] = {
      {"AppServices", nullptr, nullptr},
  };
  return units;
}
