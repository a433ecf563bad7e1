/*
 * Lists the script editor's units, each with its name and its set-up and clean-up functions. The
 * table is static, so the returned span stays valid after the call.
 */
#include "scriptingeditor/ScriptingEditorUnits.h"

#include "scriptingeditor/fPmCodeComplForm.h"
#include "scriptingeditor/uNALSynEdit.h"
#include "scriptingeditor/uPmSynEdit.h"
#include "scriptingeditor/uPmSynSQLSyn.h"

std::span<const TUnitInfo> ScriptingEditorUnits() {
  static const TUnitInfo units[] = {
      {"uNALSynEdit", InitializeNALSynEdit, FinalizeNALSynEdit},
      {"fPmCodeComplForm", InitializePmCodeComplForm, FinalizePmCodeComplForm},
      {"uPmSynEdit", InitializePmSynEdit, FinalizePmSynEdit},
      {"uPmSynSQLSyn", InitializePmSynSQLSyn, FinalizePmSynSQLSyn},
  };
  return units;
}
