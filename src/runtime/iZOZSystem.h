// ZOZSystem: the platform's door to the operating system for everything that is not a file.
#pragma once

#include "sys/system/Format.h"
#include "sys/system/Types.h"

class ZOZSystem {
 public:
  ZOZSystem() = delete;
  // Format with the process-wide format settings.
  static String Format(const String& fmt, TOpenArray args);
  // Writes to the debugger output.
  static void ODS(const String& text);
  static UInt64 GetTickCount64();
  static Cardinal GetTickCount();
};
