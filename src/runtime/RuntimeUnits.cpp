#include "runtime/RuntimeUnits.h"

#include "runtime/uRegex.h"
#include "runtime/uThreadFinalizers.h"

std::span<const TUnitInfo> RuntimeUnits() {
  static const TUnitInfo units[] = {
      {"uThreadFinalizers", InitializeThreadFinalizers, FinalizeThreadFinalizers},
      {"uRegex", InitializeRegex, FinalizeRegex},
  };
  return units;
}
