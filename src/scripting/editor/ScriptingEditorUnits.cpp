/*
 * Hands out a table that pairs each script editor unit with its initialising and finalising
 * routines.
 */
#include "scripting/editor/ScriptingEditorUnits.h"

#include "scripting/editor/fPmCodeComplForm.h"
#include "scripting/editor/uNALSynEdit.h"
#include "scripting/editor/uPmSynEdit.h"
#include "scripting/editor/uPmSynSQLSyn.h"

std::span<const TUnitInfo> ScriptingEditorUnits() {
  // The span returned below does not own the array, so it has to outlive the call.
  static const TUnitInfo units[] = {
      {"uNALSynEdit", InitializeNALSynEdit, FinalizeNALSynEdit},
      {"fPmCodeComplForm", InitializePmCodeComplForm, FinalizePmCodeComplForm},
      {"uPmSynEdit", InitializePmSynEdit, FinalizePmSynEdit},
      {"uPmSynSQLSyn", InitializePmSynSQLSyn, FinalizePmSynSQLSyn},
  };
  return units;
}
