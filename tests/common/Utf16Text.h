// Checks on UTF-16 text for tests and fuzz targets.
#pragma once

#include "sys/vcl/win/WinApi.h"

// Whether a text holds a half of a pair without its partner.
inline bool HasLoneHalf(StringView text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsHighHalf(text[i]) && i + 1 < text.size() && IsLowHalf(text[i + 1]))
      ++i;
    else if (IsHighHalf(text[i]) || IsLowHalf(text[i]))
      return true;
  }
  return false;
}
