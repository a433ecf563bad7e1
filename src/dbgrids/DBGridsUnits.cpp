/*
 * Supplies a static one-unit table, since the returned span does not own it.
 */
#include "dbgrids/DBGridsUnits.h"

#include "dbgrids/uPmDBGrid.h"

std::span<const TUnitInfo> DBGridsUnits() {
  static const TUnitInfo units[] = {
      {"uPmDBGrid", InitializeuPmDBGrid, FinalizeuPmDBGrid},
  };
  return units;
}
