#include "datasets/DataSetsUnits.h"

#include "datasets/uDataset.h"

std::span<const TUnitInfo> DataSetsUnits() {
  static const TUnitInfo units[] = {
      {"uDataset", InitializeuDataset, FinalizeuDataset},
      {"uDBFunc", nullptr, nullptr},
      {"uMonikerStandaloneData", nullptr, nullptr},
  };
  return units;
}
