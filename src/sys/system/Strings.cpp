/*
 * Converts, slices, compares, replaces and parses UTF-16 strings. Classic 1-based positions are
 * turned into 0-based offsets inside each slicing function, after range checks. Case-insensitive
 * work folds ASCII letters one code unit at a time, so lengths and positions survive folding.
 * Signed and unsigned number parsing shares one bounded parser: the Try functions convert its sign
 * and magnitude, and the raising and default-value functions are built on them.
 */
#include "sys/system/Strings.h"

#include <algorithm>

#include "sys/system/Exceptions.h"

String UTF8ToString(std::string_view s) {
  String out;
  // Enough for the whole result, since no sequence gives more code units than it has bytes.
  out.reserve(s.size());
  size_t i = 0, n = s.size();
  while (i < n) {
    uint8_t c = static_cast<uint8_t>(s[i]);
    uint32_t cp;
    size_t len;
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F; len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F; len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07; len = 4;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // A lead byte whose sequence would run past the end gives one U+FFFD for the whole remaining
    // tail; the check also keeps s[i + k] below in range.
    if (i + len > n) {
      out.push_back(0xFFFD);
      break;
    }
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      uint8_t cc = static_cast<uint8_t>(s[i + k]);
      if ((cc & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Reject overlong forms, surrogates and values past U+10FFFF.
    if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
               cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
      ok = false;
    // Only the lead byte is skipped, so the bytes after it are examined afresh: C3 41 gives U+FFFD
    // and then "A".
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Values above the 16-bit range become a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose
    // upper bits 0x3D give D83D and lower ten bits 0x200 give DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<Char>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<Char>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<Char>(cp));
    }
    i += len;
  }
  return out;
}

UTF8String StringToUTF8(StringView s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    // A high surrogate counts only together with the low one after it; the pair is joined into one
    // code point and the extra ++i consumes its second half.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // lone surrogate
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // U+20AC, for example, is split into 2, 0x02 and 0x2C and written as E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::string ToAscii(StringView s) {
  std::string out(s.size(), '?');
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] < 0x80) out[i] = static_cast<char>(s[i]);
  return out;
}

String FromAscii(std::string_view s) {
  String out(s.size(), u'\0');
  // The cast to uint8_t keeps bytes from 0x80 up from being sign-extended where char is signed: E9
  // becomes U+00E9, not U+FFE9.
  for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<uint8_t>(s[i]);
  return out;
}

String Copy(const String& s, Integer index, Integer count) {
  // Raising the index does not shorten count: Copy("abcd", -1, 2) gives "ab".
  if (index < 1) index = 1;
  Integer len = Length(s);
  if (index > len || count <= 0) return String();
  Int64 avail = static_cast<Int64>(len) - index + 1;
  if (count > avail) count = static_cast<Integer>(avail);
  return s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

// The result counts from the start of s, not from offset: searching "a" in "banana" from 3 returns
// 4.
Integer Pos(const String& sub, const String& s, Integer offset) {
  if (sub.empty() || offset < 1 || offset > Length(s)) return 0;
  size_t p = s.find(sub, static_cast<size_t>(offset - 1));
  return p == String::npos ? 0 : static_cast<Integer>(p + 1);
}

Integer PosEx(const String& sub, const String& s, Integer offset) { return Pos(sub, s, offset); }

void Delete(String& s, Integer index, Integer count) {
  Integer len = Length(s);
  // Unlike Copy, an index below 1 is not clamped; the string stays as it is.
  if (index < 1 || index > len || count <= 0) return;
  Int64 avail = static_cast<Int64>(len) - index + 1;
  if (count > avail) count = static_cast<Integer>(avail);
  s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

void Insert(const String& sub, String& s, Integer index) {
  if (index < 1) index = 1;
  if (index > Length(s) + 1) index = Length(s) + 1;
  s.insert(static_cast<size_t>(index - 1), sub);
}

String StringOfChar(Char c, Integer count) { return count > 0 ? String(static_cast<size_t>(count), c) : String(); }

String DupeString(const String& s, Integer count) {
  String out;
  if (count <= 0) return out;
  out.reserve(s.size() * static_cast<size_t>(count));
  for (Integer i = 0; i < count; ++i) out += s;
  return out;
}

Char UpCase(Char c) { return (c >= u'a' && c <= u'z') ? static_cast<Char>(c - 32) : c; }
static Char LoCase(Char c) { return (c >= u'A' && c <= u'Z') ? static_cast<Char>(c + 32) : c; }

String UpperCase(const String& s) {
  String r(s);
  for (auto& c : r) c = UpCase(c);
  return r;
}

String LowerCase(const String& s) {
  String r(s);
  for (auto& c : r) c = LoCase(c);
  return r;
}

// Orders by UTF-16 code unit, and a prefix sorts before the longer string. Callers may rely on the
// sign only, as the size of the result is just a difference of units or lengths.
Integer CompareStr(const String& a, const String& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<Integer>(a[i]) - static_cast<Integer>(b[i]);
  return static_cast<Integer>(a.size()) - static_cast<Integer>(b.size());
}

Integer CompareText(const String& a, const String& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Folding to upper case decides where the characters between "Z" and "a" sort: "_" (0x5F)
    // comes after every letter.
    Char x = UpCase(a[i]), y = UpCase(b[i]);
    if (x != y) return static_cast<Integer>(x) - static_cast<Integer>(y);
  }
  return static_cast<Integer>(a.size()) - static_cast<Integer>(b.size());
}

bool SameStr(const String& a, const String& b) { return a == b; }
// Folding keeps the length, so strings of different sizes are rejected without comparing
// characters.
bool SameText(const String& a, const String& b) { return a.size() == b.size() && CompareText(a, b) == 0; }

// The backward scan stops at b, so an all-blank string gives an empty result instead of a negative
// length.
String Trim(const String& s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return s.substr(b, e - b);
}

String TrimLeft(const String& s) {
  size_t b = 0;
  while (b < s.size() && s[b] <= u' ') ++b;
  return s.substr(b);
}

String TrimRight(const String& s) {
  size_t e = s.size();
  while (e > 0 && s[e - 1] <= u' ') --e;
  return s.substr(0, e);
}

// Inner quotes are doubled, so a"b becomes "a""b" with the double quote; an empty string becomes
// two quotes.
String AnsiQuotedStr(const String& s, Char quote) {
  String r;
  r.reserve(s.size() + 2);
  r.push_back(quote);
  for (Char c : s) {
    r.push_back(c);
    if (c == quote) r.push_back(c);
  }
  r.push_back(quote);
  return r;
}

String QuotedStr(const String& s, Char quote) { return AnsiQuotedStr(s, quote); }

String StringReplace(const String& s, const String& oldPattern, const String& newPattern, unsigned flags) {
  // An empty pattern would match without moving from forward, and replacing all would never end.
  if (oldPattern.empty()) return s;
  const bool ignoreCase = flags & rfIgnoreCase;
  // Matches are sought in the folded copy but the kept text is taken from s, which works because
  // both have the same positions.
  const String hay = ignoreCase ? UpperCase(s) : s;
  const String needle = ignoreCase ? UpperCase(oldPattern) : oldPattern;
  String out;
  size_t from = 0;
  while (true) {
    size_t p = hay.find(needle, from);
    if (p == String::npos) break;
    out.append(s, from, p - from);
    out += newPattern;
    // Goes on behind the match in the source, so inserted text is never searched: replacing all
    // "aa" in "aaa" with "b" gives "ba".
    from = p + needle.size();
    if (!(flags & rfReplaceAll)) break;
  }
  out.append(s, from, String::npos);
  return out;
}

bool StartsStr(const String& sub, const String& s) { return s.size() >= sub.size() && s.compare(0, sub.size(), sub) == 0; }
bool EndsStr(const String& sub, const String& s) {
  return s.size() >= sub.size() && s.compare(s.size() - sub.size(), sub.size(), sub) == 0;
}
bool StartsText(const String& sub, const String& s) { return s.size() >= sub.size() && SameText(s.substr(0, sub.size()), sub); }
bool EndsText(const String& sub, const String& s) {
  return s.size() >= sub.size() && SameText(s.substr(s.size() - sub.size()), sub);
}

String UIntToStr(UInt64 v) {
  // Filled from the end; the largest 64-bit value needs 20 digits. The do loop runs once even for
  // zero, giving "0".
  Char buf[24];
  int i = 24;
  do {
    buf[--i] = static_cast<Char>(u'0' + v % 10);
    v /= 10;
  } while (v);
  return String(buf + i, buf + 24);
}

String IntToStr(Int64 v) {
  // Negated as unsigned because the lowest Int64 has no positive counterpart; its magnitude
  // 0x8000000000000000 still comes out right.
  if (v < 0) return u"-" + UIntToStr(0 - static_cast<UInt64>(v));
  return UIntToStr(static_cast<UInt64>(v));
}

String IntToHex(UInt64 v, Integer digits) {
  static const char16_t* hex = u"0123456789ABCDEF";
  Char buf[16];
  int i = 16;
  do {
    buf[--i] = hex[v & 15];
    v >>= 4;
  } while (v);
  String r(buf + i, buf + 16);
  // digits is a minimum and never truncates: 0xABC gives "ABC" for 2 and "000ABC" for 6.
  if (digits > Length(r)) r.insert(0, static_cast<size_t>(digits - Length(r)), u'0');
  return r;
}

String IntToHex(Int64 v, Integer digits) { return IntToHex(static_cast<UInt64>(v), digits); }
// Narrowing to 32 bits first keeps -1 at "FFFFFFFF" instead of sixteen digits.
String IntToHex(Integer v, Integer digits) { return IntToHex(static_cast<UInt64>(static_cast<uint32_t>(v)), digits); }

namespace {
// Parses like the classic Val: leading blanks, sign, "$"/"0x"/"x" hex, digits to the end.
// maxMagnitude bounds decimal values; hexMax bounds hexadecimal ones (which may fill
// all bits and wrap into negative values, as the classic functions allow).
bool ParseInteger(const String& s, UInt64 maxPos, UInt64 maxNeg, UInt64 hexMax, bool& neg, UInt64& mag) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] == u' ') ++i;
  neg = false;
  if (i < n && (s[i] == u'-' || s[i] == u'+')) {
    neg = s[i] == u'-';
    ++i;
  }
  bool hex = false;
  if (i < n && s[i] == u'$') {
    hex = true;
    ++i;
  } else if (i < n && (s[i] == u'x' || s[i] == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  // Empty or blank input, a lone sign and a prefix without digits all fail here.
  if (i >= n) return false;
  mag = 0;
  for (; i < n; ++i) {
    Char c = s[i];
    unsigned d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (hex && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else return false;
    UInt64 base = hex ? 16 : 10;
    UInt64 limit = hex ? hexMax : (neg ? maxNeg : maxPos);
    // Tests before multiplying, so mag cannot overflow. With limit 2147483647 and mag 214748364, a
    // digit 7 passes, while 8 lowers the quotient to 214748363 and fails. The first test keeps
    // limit - d from wrapping when the limit is 0.
    if (d > limit || mag > (limit - d) / base) return false;
    mag = mag * base + d;
  }
  if (hex) {
    // A hexadecimal value is a bit pattern: it may not carry a sign beyond its range.
    if (neg && mag > maxNeg) return false;
  }
  return true;
}
}  // namespace

bool TryStrToInt64(const String& s, Int64& out) {
  bool neg;
  UInt64 mag;
  if (!ParseInteger(s, 0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull, neg, mag)) return false;
  out = neg ? static_cast<Int64>(0 - mag) : static_cast<Int64>(mag);
  return true;
}

bool TryStrToInt(const String& s, Integer& out) {
  bool neg;
  UInt64 mag;
  if (!ParseInteger(s, 0x7FFFFFFFull, 0x80000000ull, 0xFFFFFFFFull, neg, mag)) return false;
  // Hexadecimal input may use all 32 bits, so "$FFFFFFFF" gives -1. The unsigned negation below
  // also handles "-2147483648".
  uint32_t bits = static_cast<uint32_t>(mag);
  out = neg ? static_cast<Integer>(0u - bits) : static_cast<Integer>(bits);
  return true;
}

bool TryStrToUInt64(const String& s, UInt64& out) {
  bool neg;
  UInt64 mag;
  // A negative limit of 0 rejects "-5" but lets "-0" through as zero.
  if (!ParseInteger(s, 0xFFFFFFFFFFFFFFFFull, 0, 0xFFFFFFFFFFFFFFFFull, neg, mag) || (neg && mag)) return false;
  out = mag;
  return true;
}

Integer StrToInt(const String& s) {
  Integer v;
  // v is set only on success; bad syntax and values out of range raise the same error, quoting the
  // text as given.
  if (!TryStrToInt(s, v)) throw EConvertError(u"'" + s + u"' is not a valid integer value");
  return v;
}

Int64 StrToInt64(const String& s) {
  Int64 v;
  if (!TryStrToInt64(s, v)) throw EConvertError(u"'" + s + u"' is not a valid integer value");
  return v;
}

Integer StrToIntDef(const String& s, Integer def) {
  Integer v;
  return TryStrToInt(s, v) ? v : def;
}

Int64 StrToInt64Def(const String& s, Int64 def) {
  Int64 v;
  return TryStrToInt64(s, v) ? v : def;
}

// TryStrToBool reads both forms back, "-1" through its rule that non-zero numbers are true.
String BoolToStr(bool b, bool useBoolStrs) {
  if (useBoolStrs) return b ? u"True" : u"False";
  return b ? u"-1" : u"0";
}

// The words match in any ASCII case but without trimming, so " True" fails, whereas " 1" passes
// because the number parser skips leading blanks.
bool TryStrToBool(const String& s, bool& out) {
  if (SameText(s, u"True")) { out = true; return true; }
  if (SameText(s, u"False")) { out = false; return true; }
  Int64 v;
  if (TryStrToInt64(s, v)) { out = v != 0; return true; }
  return false;
}

bool StrToBool(const String& s) {
  bool b;
  if (!TryStrToBool(s, b)) throw EConvertError(u"'" + s + u"' is not a valid boolean value");
  return b;
}
