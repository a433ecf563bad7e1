/*
 * Hands out a span over one static table that pairs unit names with their initialise and finalise
 * procedures; units that need neither carry two null pointers in those places.
 */
#include "datasets/DataSetsUnits.h"

#include "datasets/uDataset.h"
#include "datasets/uDatasetObject.h"

std::span<const TUnitInfo> DataSetsUnits() {
  static const TUnitInfo units[] = {
      {"uDataCollectionNavigators", nullptr, nullptr},
      {"uMonikerStandaloneData", nullptr, nullptr},
      {"uNRLDataSetSorter", nullptr, nullptr},
      {"uDataset", InitializeuDataset, FinalizeuDataset},
      {"uDatasetObject", InitializeuDatasetObject, FinalizeuDatasetObject},
      {"ZmMemDS", nullptr, nullptr},
      {"uZUVMemoryData", nullptr, nullptr},
      {"uPmMemoryData", nullptr, nullptr},
  };
  return units;
}
