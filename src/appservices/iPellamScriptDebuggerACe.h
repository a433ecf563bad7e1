// The script debugger settings: section [ScriptDebugger].
#pragma once

#include "runtime/iAppContext.h"

// Address, port and switch come from separate calls, so nothing here promises a joint snapshot.
struct IPmPellamScriptDebuggerACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{D8570B49-8FBA-49A9-BA56-FCFB964E8E1B}"_guid;
  virtual String GetIP() = 0;
  virtual Integer GetPort() = 0;
  virtual bool GetEnabled() = 0;
};
