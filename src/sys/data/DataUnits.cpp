/*
 * Lists one unit's start and finish functions in a static table.
 */
#include "sys/data/DataUnits.h"

#include "sys/data/DB.h"

std::span<const TUnitInfo> SysDataUnits() {
  static const TUnitInfo units[] = {
      {"DB", InitializeDB, FinalizeDB},
  };
  return units;
}
