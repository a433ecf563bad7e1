// The library's notification variable: the handler that the run-time library calls on the
// operating system's attach and detach notifications of the module.
#pragma once

#include "sys/system/Types.h"

constexpr Integer DLL_PROCESS_DETACH = 0;
constexpr Integer DLL_PROCESS_ATTACH = 1;
constexpr Integer DLL_THREAD_ATTACH = 2;
constexpr Integer DLL_THREAD_DETACH = 3;

using TDLLProc = void (*)(Integer aReason);

// Empty until a project installs its handler.
TDLLProc& DllProc();
