#include "datasets/DataSetsUnits.h"

std::span<const TUnitInfo> DataSetsUnits() {
  static const TUnitInfo units[] = {
      {"uDataCollectionNavigators", nullptr, nullptr},
      {"uMonikerStandaloneData", nullptr, nullptr},
  };
  return units;
}
