#include "runtime/RuntimeUnits.h"

#include "runtime/uThreadFinalizers.h"

std::span<const TUnitInfo> RuntimeUnits() {
  static const TUnitInfo units[] = {
      {"uThreadFinalizers", InitializeThreadFinalizers, FinalizeThreadFinalizers},
  };
  return units;
}
