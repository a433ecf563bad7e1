// Process, thread, user and machine facts, the environment, memory figures, the
// temporary folder, module file names and run-time loaded libraries.
// Paths are answered as the system's path texts (FromPosixPath).
#pragma once

#include <functional>

#include "sys/system/Types.h"

namespace os {

Cardinal GetCurrentProcessId();
Cardinal GetCurrentThreadId();
// The thread that initialised the units (the loader's thread).
Cardinal MainThreadId();
void SetMainThreadId(Cardinal id);

// The logged-on user's name ("" when unknown) and the computer's name as the system
// reports it ("" on failure).
String GetUserName();
String GetComputerName();

// The variable's raw value; `found` tells a missing one from an empty one.
String GetEnvironmentVariable(const String& name, bool* found = nullptr);
bool SetEnvironmentVariable(const String& name, const String& value);
// Replaces each %NAME% by the variable's value; unknown references stay as written.
String ExpandEnvironmentStrings(const String& text);

// The 32-bit tick count of the last keyboard or mouse input of the interactive session.
// A machine without such a session answers the current tick count (idle 0); tests
// install a source.
Cardinal GetLastInputTick();
using TLastInputSource = std::function<Cardinal()>;
TLastInputSource SetLastInputSource(TLastInputSource source);

// Bytes of the process's resident set and of its committed private memory; 0 on failure.
UInt64 WorkingSetSize();
UInt64 PrivateBytes();
// Fuzz targets install fixed figures (lines that show them must not vary between runs).
struct TMemoryFigures {
  UInt64 WorkingSet = 0, Private = 0;
};
using TMemoryFiguresSource = std::function<TMemoryFigures()>;
// Installs a source and returns the previous one; an empty one restores the process's own.
TMemoryFiguresSource SetMemoryFiguresSource(TMemoryFiguresSource source);
// The number of logical processors (at least 1); tests install a source.
Cardinal ProcessorCount();
// The processors this process may run on (its affinity); the injected count when one is set.
Cardinal UsableProcessorCount();
using TProcessorCountSource = std::function<Cardinal()>;
// Installs a source and returns the previous one; an empty one restores the machine's count.
TProcessorCountSource SetProcessorCountSource(TProcessorCountSource source);

// The temporary folder (TMPDIR, else /tmp) with a trailing delimiter.
String GetTempPath();
// The file of the module that holds `address` (this module when null); "" when unknown.
String GetModuleFileName(const void* address);
// The host program's file.
String GetExecutableFileName();

void Sleep(Cardinal milliseconds);

// dlopen by path or by bare name through the system's library search. On failure null,
// with the loader's message and a code: 126 when the file is missing, 193 otherwise.
void* LoadLibrary(const String& fileName, String* errorText = nullptr, int* errorCode = nullptr);
// Null when the library lacks the name, with the loader's message in errorText.
void* GetProcAddress(void* library, const String& name, String* errorText = nullptr);
bool FreeLibrary(void* library);

}  // namespace os
