/*
 * Lists the backend's units with their start and finish functions; the position in the table is
 * the start order, so a unit that relies on another must stand below it.
 */
#include "backend/BackendUnits.h"

#include "backend/Backend.Db.h"
#include "backend/Backend.Repos.h"
#include "backend/Backend.Svc.h"
#include "backend/Backend.Types.h"
#include "backend/uDescriptors.h"
#include "backend/uNonNativeClient.h"
#include "backend/uRepObj.h"

std::span<const TUnitInfo> BackendUnits() {
  // Static because the returned span only points at the array. Units with a null pair have no
  // function to run.
  static const TUnitInfo units[] = {
      {"Backend", nullptr, nullptr},
      {"uDBFunc", nullptr, nullptr},
      {"iBusinessFields", nullptr, nullptr},
      {"Backend.Types", InitializeBackendTypes, FinalizeBackendTypes},
      {"Backend.Svc", InitializeBackendSvc, FinalizeBackendSvc},
      {"uData", nullptr, nullptr},
      {"Backend.Db", InitializeBackendDb, FinalizeBackendDb},
      {"uNonNativeClient", InitializeNonNativeClient, FinalizeNonNativeClient},
      {"uDescriptors", InitializeDescriptors, FinalizeDescriptors},
      {"uRepObj", InitializeRepObj, FinalizeRepObj},
      {"Backend.Repos", InitializeBackendRepos, FinalizeBackendRepos},
  };
  return units;
}
