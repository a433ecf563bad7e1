// What the data sets ask of the host's scripting engine beyond running hooks: the engine is
// told when one data set's configuration is copied onto another, so that the script handlers
// bound to the source follow. The engine itself, its switch (`CFxScripting`) and the kinds of
// scripts are in iScripting.h.
#pragma once

#include "scripting/iScripting.h"

struct IPmScriptingEngineDataSets : IInterface {
  static constexpr TGUID IID = "{822CD4CD-9DF9-40B2-89E9-4C9ADDEC16F7}"_guid;
  virtual void ScriptingEngineDataSetsReserved1() = 0;
  // ASource's configuration was copied onto ATarget; both are the data sets as script values.
  virtual void DataSetAssigned(const String& ASourceClassName, const Variant& ASource, const Variant& ATarget) = 0;
};
