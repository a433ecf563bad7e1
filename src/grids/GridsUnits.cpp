#include "grids/GridsUnits.h"

#include "grids/uVclGrids.h"

std::span<const TUnitInfo> GridsUnits() {
  static const TUnitInfo units[] = {
      {"uVclGrids", InitializeVclGrids, FinalizeVclGrids},
  };
  return units;
}
