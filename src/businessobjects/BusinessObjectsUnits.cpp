/*
 * Lists the units with their start and end routines, in an order that carries meaning.
 */
#include "businessobjects/BusinessObjectsUnits.h"

#include "businessobjects/aClasses.h"
#include "businessobjects/iBOLinks.h"
#include "businessobjects/uSysEventHook.h"
#include "businessobjects/uBusinessStructure.h"
#include "businessobjects/uObjectCreationService.h"

// The array is static, so the returned span stays valid after the call. A null routine means that
// the unit has nothing to run at that stage: iBOLinks has only an end routine, and units with two
// nulls merely keep their place in the order.
std::span<const TUnitInfo> BusinessObjectsUnits() {
  static const TUnitInfo units[] = {
      {"uBusinessKeyTyped", nullptr, nullptr}, {"uOID", nullptr, nullptr},
      {"uManagedCache", nullptr, nullptr},     {"uKeyStrings.Collections", nullptr, nullptr},
      {"uIndexes", nullptr, nullptr},
      {"uBusinessStructure", InitializeStructureManager, FinalizeStructureManager},
      {"uListOfMonikers", nullptr, nullptr},   {"uKeysDefinition", nullptr, nullptr},
      {"uBusinessObjectCache", nullptr, nullptr}, {"uBOFieldRollParams", nullptr, nullptr},
      {"uDynammicSqlClass", nullptr, nullptr},  {"uObjectCreationService", InitializeObjectCreationService, FinalizeObjectCreationService},
      {"iBOLinks", nullptr, FinalizeBOLinks},
      {"uSysEventHook", InitializeSecurityOperations, FinalizeSecurityOperations},
      {"aClasses", InitializeBusinessEnumerations, FinalizeBusinessEnumerations},
  };
  return units;
}
