// The Czech yes/no letters of Boolean values: "A" (ano) and "N" (ne).
#pragma once

#include "sys/system/Types.h"

class ZOZBool {
 public:
  ZOZBool() = delete;
  static bool ToBool(const String& value);  // "A" or "a"; anything else is false
  static String ToStr(bool value);          // "A" / "N"
};
