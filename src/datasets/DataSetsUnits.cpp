#include "datasets/DataSetsUnits.h"

#include "datasets/uDataset.h"

std::span<const TUnitInfo> DataSetsUnits() {
  static const TUnitInfo units[] = {
      {"uDataCollectionNavigators", nullptr, nullptr},
      {"uMonikerStandaloneData", nullptr, nullptr},
      {"uNRLDataSetSorter", nullptr, nullptr},
      {"uDataset", InitializeuDataset, FinalizeuDataset},
      {"uDBFunc", nullptr, nullptr},
      {"ZmMemDS", nullptr, nullptr},
      {"uZUVMemoryData", nullptr, nullptr},
      {"uPmMemoryData", nullptr, nullptr},
  };
  return units;
}
