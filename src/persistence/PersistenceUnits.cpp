/*
 * Lists the persistence layer's units in a static table that pairs each name with its initialise
 * and finalise functions, null where a unit has no such step.
 */
#include "persistence/PersistenceUnits.h"

#include "persistence/SQLite3DB.h"
#include "persistence/libsqlite3Wrapper.h"
#include "persistence/uContainers.h"
#include "persistence/uMarshal.h"
#include "persistence/uParams.h"
#include "persistence/uPersistent.h"
#include "persistence/uXMLDOMDocument.h"
#include "persistence/uXMLTree.h"

std::span<const TUnitInfo> PersistenceUnits() {
  // Static because the returned span holds no copy: the rows of a local array would be gone once
  // the function returns.
  static const TUnitInfo units[] = {
      {"Persistence", nullptr, nullptr},
      {"uPersistent", InitializePersistent, FinalizePersistent},
      {"uMarshal", InitializeMarshal, FinalizeMarshal},
      {"uContainers", InitializeContainers, FinalizeContainers},
      {"uParams", InitializeParams, FinalizeParams},
      {"uXMLDOMDocument", InitializeXMLDOMDocument, FinalizeXMLDOMDocument},
      {"uXMLTree", InitializeXMLTree, FinalizeXMLTree},
      {"uValue", nullptr, nullptr},
      {"libsqlite3Wrapper", nullptr, FinalizeSQLite3Wrapper},
      {"SQLite3DB", InitializeSQLite3DB, FinalizeSQLite3DB},
  };
  return units;
}
