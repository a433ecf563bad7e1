#include "runtime/iZOZSystem.h"

#include "sys/os/Clock.h"
#include "sys/system/DebugOutput.h"
#include "sys/system/FormatSettings.h"

String ZOZSystem::Format(const String& fmt, TOpenArray args) { return ::Format(fmt, args, FormatSettings()); }

void ZOZSystem::ODS(const String& text) { OutputDebugString(text); }

UInt64 ZOZSystem::GetTickCount64() { return os::GetTickCount64(); }

Cardinal ZOZSystem::GetTickCount() { return os::GetTickCount(); }
