#include "persistence/PersistenceUnits.h"

std::span<const TUnitInfo> PersistenceUnits() {
  static const TUnitInfo units[] = {
      {"Persistence", nullptr, nullptr},
  };
  return units;
}
