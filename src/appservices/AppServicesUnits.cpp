#include "appservices/AppServicesUnits.h"

#include "appservices/iAppContextGlobal.h"
#include "appservices/uMonitor.h"

std::span<const TUnitInfo> AppServicesUnits() {
  static const TUnitInfo units[] = {
      {"AppServices", nullptr, nullptr},
      {"iAppContext", InitializeiAppContext, FinalizeiAppContext},
      {"uMonitor", InitializeuMonitor, FinalizeuMonitor},
  };
  return units;
}
