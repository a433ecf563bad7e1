#include "businessobjects/BusinessObjectsUnits.h"

// None of them needs an initialisation yet.
std::span<const TUnitInfo> BusinessObjectsUnits() {
  static const TUnitInfo units[] = {
      {"uDBFunc", nullptr, nullptr},           {"iBusinessFields", nullptr, nullptr},
      {"uBusinessKeyTyped", nullptr, nullptr}, {"uOID", nullptr, nullptr},
      {"uManagedCache", nullptr, nullptr},     {"uKeyStrings.Collections", nullptr, nullptr},
      {"uIndexes", nullptr, nullptr},
  };
  return units;
}
