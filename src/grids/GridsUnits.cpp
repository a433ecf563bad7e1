/*
 * Lists the grid units, each as a name with its initialiser and finaliser, for the code that
 * starts and stops them.
 */
#include "grids/GridsUnits.h"

#include "grids/uNCLDBGrid.h"
#include "grids/uPmDBGridPainter.h"
#include "grids/uNCLStringGrid.h"
#include "grids/uPmStringGrid.h"
#include "grids/uVclDBGrids.h"

std::span<const TUnitInfo> GridsUnits() {
  // Static, because the returned span only points at the array and does not hold it.
  static const TUnitInfo units[] = {
      {"uVclGrids", InitializeVclGrids, FinalizeVclGrids},
      {"uVclDBGrids", InitializeVclDBGrids, FinalizeVclDBGrids},
      {"uNCLDBGrid", InitializeNCLDBGrid, FinalizeNCLDBGrid},
      {"uPmDBGridPainter", InitializePmDBGridPainter, FinalizePmDBGridPainter},
      {"uNCLStringGrid", InitializeNCLStringGrid, FinalizeNCLStringGrid},
      {"uPmStringGrid", InitializePmStringGrid, FinalizePmStringGrid},
  };
  return units;
}
