#include "scripting/editor/ScriptingEditorUnits.h"

#include "scripting/editor/fPmCodeComplForm.h"
#include "scripting/editor/uNALSynEdit.h"

std::span<const TUnitInfo> ScriptingEditorUnits() {
  static const TUnitInfo units[] = {
      {"uNALSynEdit", InitializeNALSynEdit, FinalizeNALSynEdit},
      {"fPmCodeComplForm", InitializePmCodeComplForm, FinalizePmCodeComplForm},
  };
  return units;
}
