#include "multigrid/MultiGridUnits.h"

#include "multigrid/uPmMultiGrid.h"

std::span<const TUnitInfo> MultiGridUnits() {
  static const TUnitInfo units[] = {
      {"uPmMultiGrid", InitializeuPmMultiGrid, FinalizeuPmMultiGrid},
      {"uPmMultiGridTypedColumns", InitializeuPmMultiGridTypedColumns, FinalizeuPmMultiGridTypedColumns},
  };
  return units;
}
