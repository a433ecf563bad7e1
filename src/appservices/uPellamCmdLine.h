// Switches of the process's command line: "--name", "-name" or "/name", a value directly
// after the name or after one ":" or "=". Parameter 0 (the host program) is not examined.
#pragma once

#include "sys/system/Types.h"

// True when a parameter's switch text is the name (ASCII letters without regard to case).
bool HasCommandLineSwitch(const String& AName);
// The rest of the first switch text that begins with the name, less one leading ":" or
// "="; "" when none begins with it.
String GetCommandLineSwitchValue(const String& AName);
