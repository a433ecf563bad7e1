/*
 * Hands out a table that pairs each scripting unit with its start and finish routines.
 */
#include "scripting/ScriptingUnits.h"

#include "scripting/uARCData.h"
#include "scripting/uScILParser.h"
#include "scripting/uScScript.h"
#include "scripting/uScriptingContext.h"

std::span<const TUnitInfo> ScriptingUnits() {
  // Static, because the returned span only refers to this array.
  static const TUnitInfo units[] = {
      {"uScriptingContext", InitializeScriptingContext, FinalizeScriptingContext},
      {"uARCData", InitializeARCData, FinalizeARCData},
      {"uScScript", InitializeScScript, FinalizeScScript},
      {"uScILParser", InitializeScILParser, FinalizeScILParser},
  };
  return units;
}
