// The second peer of the text-key benchmarks: ICU sort keys taken once per key
// (ucol_getSortKey) and compared as bytes, the best a C++ user sorting many texts under a
// collation would write. Its collator is the one our comparisons use: the user's locale,
// case ignored (secondary strength).
#pragma once

#include <unicode/ucol.h>

#include <cstring>
#include <string>
#include <string_view>

#include "sys/system/Exceptions.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/Strings.h"

namespace sort_key_peer {

inline UCollator* Collator() {
  static UCollator* collator = [] {
    std::string locale = StringToUTF8(SystemLocaleName());
    for (char& c : locale)
      if (c == '-') c = '_';
    UErrorCode err = U_ZERO_ERROR;
    UCollator* c = ucol_open(locale.c_str(), &err);
    if (U_FAILURE(err)) throw EConvertError(u"Collation is not available");
    ucol_setStrength(c, UCOL_SECONDARY);
    return c;
  }();
  return collator;
}

inline std::string SortKey(std::u16string_view s) {
  uint8_t local[256];
  int32_t n = ucol_getSortKey(Collator(), s.data(), static_cast<int32_t>(s.size()), local, sizeof local);
  if (n <= static_cast<int32_t>(sizeof local)) return std::string(reinterpret_cast<const char*>(local), static_cast<size_t>(n));
  std::string key(static_cast<size_t>(n), '\0');
  ucol_getSortKey(Collator(), s.data(), static_cast<int32_t>(s.size()), reinterpret_cast<uint8_t*>(key.data()), n);
  return key;
}

}  // namespace sort_key_peer
