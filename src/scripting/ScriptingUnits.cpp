#include "scripting/ScriptingUnits.h"

#include "scripting/uARCData.h"

std::span<const TUnitInfo> ScriptingUnits() {
  static const TUnitInfo units[] = {
      {"uARCData", InitializeARCData, FinalizeARCData},
  };
  return units;
}
