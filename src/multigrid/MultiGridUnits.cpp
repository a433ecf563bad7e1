/*
 * Hands out a fixed table of the multi-column grid's units, each with its name, initialiser and
 * finaliser.
 */
#include "multigrid/MultiGridUnits.h"

#include "multigrid/uPmMultiGrid.h"
#include "multigrid/uPmMultiGridEditor.h"
#include "multigrid/uPmMultiGridTypedColumns.h"

std::span<const TUnitInfo> MultiGridUnits() {
  // Static, because the returned span only points at the array and owns nothing.
  static const TUnitInfo units[] = {
      {"uPmMultiGrid", InitializeuPmMultiGrid, FinalizeuPmMultiGrid},
      {"uPmMultiGridEditor", InitializeuPmMultiGridEditor, FinalizeuPmMultiGridEditor},
      {"uPmMultiGridTypedColumns", InitializeuPmMultiGridTypedColumns, FinalizeuPmMultiGridTypedColumns},
      {"uPmMultiGridRollColumn", InitializeuPmMultiGridRollColumn, FinalizeuPmMultiGridRollColumn},
  };
  return units;
}
