#include "persistence/PersistenceUnits.h"

#include "persistence/uParams.h"
#include "persistence/uPersistent.h"

std::span<const TUnitInfo> PersistenceUnits() {
  static const TUnitInfo units[] = {
      {"Persistence", nullptr, nullptr},
      {"uPersistent", InitializePersistent, FinalizePersistent},
      {"uParams", InitializeParams, FinalizeParams},
  };
  return units;
}
