// The 16-bit PCRE library, bound at run time.
//
// The library is loaded by bare file name through the system's library search, never
// from the host program's folder or the current folder. While it is not loaded every
// entry point raises EPCREError "PCRE library not loaded".
#pragma once

#include "sys/system/Exceptions.h"

// Errors of the library and of the expression wrapper over it.
PM_DECLARE_EXCEPTION(EPCREError, Exception, u"")

// The library's file name (Debian's libpcre16-3).
inline constexpr const char* kPcre16LibraryName = "libpcre16.so.3";

// Binds the library once: true when it is loaded (or was already). A name with a
// folder part is refused (false), so nothing is loaded from a chosen folder.
bool LoadPcre16(const char* fileName = kPcre16LibraryName);
// Drops the binding and unloads the library.
void UnloadPcre16();
bool IsPcre16Loaded();

// Installs the library's callout routine (binding the library first when needed);
// raises EPCREError when the library offers no callout variable.
using TPcre16CalloutProc = int (*)(void* calloutBlock);
void SetPcre16Callout(TPcre16CalloutProc proc);
