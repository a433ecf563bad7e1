#include "runtime/RuntimeUnits.h"

#include "runtime/iZOZStyle.h"
#include "runtime/uRegex.h"
#include "runtime/uThreadFinalizers.h"
#include "runtime/uThreadPrinter.h"

std::span<const TUnitInfo> RuntimeUnits() {
  static const TUnitInfo units[] = {
      {"uThreadFinalizers", InitializeThreadFinalizers, FinalizeThreadFinalizers},
      {"uThreadPrinter", InitializeThreadPrinter, FinalizeThreadPrinter},
      {"iZOZStyle", nullptr, FinalizeZOZStyle},
      {"uRegex", InitializeRegex, FinalizeRegex},
  };
  return units;
}
