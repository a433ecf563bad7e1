#include "backend/BackendUnits.h"

#include "backend/Backend.Db.h"
#include "backend/Backend.Svc.h"
#include "backend/Backend.Types.h"

std::span<const TUnitInfo> BackendUnits() {
  static const TUnitInfo units[] = {
      {"Backend", nullptr, nullptr},
      {"Backend.Types", InitializeBackendTypes, FinalizeBackendTypes},
      {"Backend.Svc", InitializeBackendSvc, FinalizeBackendSvc},
      {"uData", nullptr, nullptr},
      {"Backend.Db", InitializeBackendDb, FinalizeBackendDb},
  };
  return units;
}
