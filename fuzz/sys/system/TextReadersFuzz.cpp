// Outside text through the core readers: UTF-8 decoding, integer, GUID and variant
// conversions, and format texts.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Format.h"
#include "sys/system/Guid.h"
#include "sys/system/Strings.h"
#include "sys/system/Variant.h"

PM_FUZZ_TARGET(fuzz_text_readers) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  String s = UTF8ToString(bytes);
  (void)StringToUTF8(s);
  Int64 i64;
  (void)TryStrToInt64(s, i64);
  TGUID g;
  (void)TGUID::TryFromString(s, g);
  try {
    (void)Variant(s).AsDouble();
  } catch (const Exception&) {
  }
  try {
    (void)Format(s, {1, 2.5, s, u'c'});
  } catch (const Exception&) {
  }
  return 0;
}
