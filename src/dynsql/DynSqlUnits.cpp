#include "dynsql/DynSqlUnits.h"

#include "dynsql/uDynamicSQLDescriptors.h"

std::span<const TUnitInfo> DynSqlUnits() {
  static const TUnitInfo units[] = {
      {"uDynamicSQLDescriptors", InitializeDynamicSQLDescriptors, FinalizeDynamicSQLDescriptors},
  };
  return units;
}
