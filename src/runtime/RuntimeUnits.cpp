#include "runtime/RuntimeUnits.h"

#include "runtime/iAnsiStrings.h"
#include "runtime/iZOZEncoding.h"
#include "runtime/uThreadFinalizers.h"

std::span<const TUnitInfo> RuntimeUnits() {
  static const TUnitInfo units[] = {
      {"iAnsiStrings", InitializeAnsiStrings, nullptr},
      {"uThreadFinalizers", InitializeThreadFinalizers, FinalizeThreadFinalizers},
      {"iZOZEncoding", InitializeZOZEncoding, FinalizeZOZEncoding},
  };
  return units;
}
