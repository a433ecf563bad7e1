/*
 * Lists the dynamic SQL units, each with its name and its initialise and finalise functions, for a
 * caller to run. The table is static because the returned span refers to it without copying.
 */
#include "dynsql/DynSqlUnits.h"

#include "dynsql/iZOZDataSetSorter.h"
#include "dynsql/uDataProtectionClassDescriptors.h"
#include "dynsql/uDynamicSQLConditionFinalSQL.h"
#include "dynsql/uDynamicSQLDescriptors.h"

std::span<const TUnitInfo> DynSqlUnits() {
  static const TUnitInfo units[] = {
      {"iZOZDataSetSorter", InitializeiZOZDataSetSorter, FinalizeiZOZDataSetSorter},
      {"uDynamicSQLDescriptors", InitializeDynamicSQLDescriptors, FinalizeDynamicSQLDescriptors},
      {"uDataProtectionClassDescriptors", InitializeDataProtectionClassDescriptors, FinalizeDataProtectionClassDescriptors},
      {"uDynamicSQLConditionFinalSQL", InitializeDynamicSQLConditionFinalSQL, FinalizeDynamicSQLConditionFinalSQL},
  };
  return units;
}
