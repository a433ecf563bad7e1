#include "runtime/uCoreFunc.h"

#include "sys/system/Exceptions.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"

namespace {

constexpr char16_t kOIDAlphabet[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kOIDLength = 10;

Int64 DigitValue(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  return -1;
}

}  // namespace

namespace uCoreFunc {

String IntToOID(Int64 number, const String& site) {
  const bool special = site == u"~~" || site == u"##";
  const int room = special ? kOIDLength - 1 : kOIDLength - static_cast<int>(site.size());
  String digits;  // least significant first
  for (Int64 n = number; n > 0; n /= 36) digits.push_back(kOIDAlphabet[n % 36]);
  if (!special) {
    PM_ASSERT(site.find(u'~') == String::npos, u"Site constraints ~");
    PM_ASSERT(site.find(u'#') == String::npos, u"Site constraints #");
  }
  // Cutting digits would hand out the ID of another number.
  if (static_cast<int>(digits.size()) > (room > 0 ? room : 0))
    throw EArgumentOutOfRangeException(
        Format(u"Number %d does not fit an object ID of the site '%s'", {number, site}));
  if (!special) {
    digits.append(static_cast<size_t>(room > 0 ? room : 0) - digits.size(), u'0');
    return digits + site;
  }
  String id(static_cast<size_t>(room) - digits.size(), u'0');
  id.append(digits.rbegin(), digits.rend());
  return (site == u"~~" ? u"~" : u"#") + id;
}

Int64 OIDToInt(const String& oid) {
  const Integer len = Length(oid);
  auto digitAt = [&](Integer pos) -> Int64 { return pos <= len ? DigitValue(oid[static_cast<size_t>(pos - 1)]) : 0; };
  Int64 value = 0;
  if (len > 0 && (oid[0] == u'~' || oid[0] == u'#')) {
    for (Integer pos = 2; pos <= kOIDLength; ++pos) value = value * 36 + digitAt(pos);
  } else {
    for (Integer pos = 8; pos >= 1; --pos) value = value * 36 + digitAt(pos);
  }
  return value;
}

bool IsEmptyOID(const String& text) {
  return text.size() != kOIDLength || text == u"0000000000" || Trim(text).empty();
}

bool IsSystemOID(const String& text) {
  return text.size() >= 8 && text[7] == u'0' && text[0] != u'~' && text[0] != u'#';
}

}  // namespace uCoreFunc
