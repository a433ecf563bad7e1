/*
 * Converts GUIDs to braced text and back. Reading reuses the compile-time Parse: TryFromString
 * turns its exception into false, and FromString turns that into EConvertError.
 */
#include "sys/system/Guid.h"

#include "sys/system/Exceptions.h"
#include "sys/system/Strings.h"

const TGUID TGUID::Empty{};

String TGUID::ToString() const {
  String s = u"{";
  s += IntToHex(static_cast<UInt64>(D1), 8) + u"-";
  s += IntToHex(static_cast<UInt64>(D2), 4) + u"-";
  s += IntToHex(static_cast<UInt64>(D3), 4) + u"-";
  s += IntToHex(static_cast<UInt64>(D4[0]), 2) + IntToHex(static_cast<UInt64>(D4[1]), 2) + u"-";
  for (int i = 2; i < 8; ++i) s += IntToHex(static_cast<UInt64>(D4[i]), 2);
  return s + u"}";
}

bool TGUID::TryFromString(const String& s, TGUID& out) {
  if (s.size() != 38) return false;
  char buf[39];
  for (size_t i = 0; i < 38; ++i) {
    // Without this test the narrowing below could turn a foreign character into a valid digit, as
    // U+0141 into "A".
    if (s[i] > 0x7F) return false;
    buf[i] = static_cast<char>(s[i]);
  }
  buf[38] = 0;
  try {
    // Parse throws before the assignment, so out keeps its value on failure.
    out = Parse(buf);
  } catch (const char*) {
    return false;
  }
  return true;
}

TGUID TGUID::FromString(const String& s) {
  TGUID g;
  if (!TryFromString(s, g)) throw EConvertError(u"'" + s + u"' is not a valid GUID value");
  return g;
}
