/*
 * Keeps one handler slot and hands it out by reference.
 */
#include "sys/system/DllEntry.h"

namespace {
constinit TDLLProc gDllProc = nullptr;
}

TDLLProc& DllProc() { return gDllProc; }
