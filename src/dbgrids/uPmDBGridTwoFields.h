// A two-field column: its field name is "$", a field A, "$" and a field B; the cell shows
// both values.
#pragma once

#include "sys/system/Types.h"

inline bool IsTwoFieldName(const String& AName) { return !AName.empty() && AName[0] == u'$'; }

// A is the text after the first "$" up to the next one, B the rest.
inline void SplitTwoFieldName(const String& AName, String& A, String& B) {
  const size_t second = AName.find(u'$', 1);
  A = AName.substr(1, second == String::npos ? String::npos : second - 1);
  B = second == String::npos ? String() : AName.substr(second + 1);
}
