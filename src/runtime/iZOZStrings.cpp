/*
 * Collects the string functions of the platform: currency text, padding, trimming, searching,
 * splitting, tokens, Base64 and raw character buffers. Many methods only pass on to global
 * functions; the rest work on copies, except TrapStr and the GetToken family, which cut what they
 * return off the caller's string and are meant to be called in a loop. Positions given to and
 * returned from callers count from 1, with 0 for "not found", while the code inside uses indexes
 * from 0. The one state kept between calls is the random generator of each thread.
 */
#include "runtime/iZOZStrings.h"

#include <cstdlib>
#include <cstring>
#include <random>

#include "sys/os/Random.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "sys/system/Exceptions.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/LocaleText.h"
#include "sys/system/StringList.h"
#include "sys/system/Streams.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

namespace {

// Decides what ends a word for srWord in Search and SearchReplace. Characters missing here, such
// as "_" and "#", count as part of a word.
constexpr const Char* kWordDelimiters = u".,:;!?-+*/=%$\u00A7~|\\'\"<>(){}[] \t\r\n";
const Char kSpecChars[] = {u' ', 0x201D, u'#', u'$', u'%', u'&', 0x2019, u'(', u')', u'*', u'+',
                           u',', u'-',   u'.', u'/', u':', u';', u'<',  u'=', u'>', u'?', u'@',
                           u'[', u'\\',  u']', u'^', u'_', u'`', u'{',  u'|', u'!', u'}', u'~'};

bool IsWordDelimiter(Char c) { return std::u16string_view(kWordDelimiters).find(c) != std::u16string_view::npos; }

String Up(const String& s) { return AnsiUpperCase(s); }

Integer Len(const String& s) { return static_cast<Integer>(s.size()); }

// Currency text: digits, the decimal separator of the global settings and up to
// four decimals (further ones rounded half away from zero).
bool TryTextToCurr(const String& text, Currency& out) {
  String s = ::Trim(text);
  if (s.empty()) return false;
  size_t i = 0;
  bool neg = false;
  // The sign is stepped over in both cases; neg is true only for "-".
  if (s[i] == u'-' || s[i] == u'+') neg = s[i++] == u'-';
  Char dec = FormatSettings().DecimalSeparator;
  UInt64 whole = 0;
  int digits = 0, frac = 0, fracDigits = 0;
  bool roundUp = false;
  while (i < s.size() && IsDigit(s[i])) {
    whole = whole * 10 + static_cast<UInt64>(s[i++] - u'0');
    // Tested after each digit, so a long run of digits is refused before whole can wrap around.
    if (whole > 922337203685477ull) return false;
    ++digits;
  }
  if (i < s.size() && s[i] == dec) {
    ++i;
    while (i < s.size() && IsDigit(s[i])) {
      if (fracDigits < 4) frac = frac * 10 + (s[i] - u'0');
      else if (fracDigits == 4) roundUp = s[i] >= u'5';
      ++fracDigits;
      ++i;
    }
  }
  // Leftover characters are refused, and so are a lone sign or separator. "5." and ".5" both pass,
  // since digits on one side are enough.
  if (i != s.size() || digits + fracDigits == 0) return false;
  while (fracDigits < 4) frac *= 10, ++fracDigits;
  // Rounding is added to the scaled whole, so it carries by itself: "1.23455" gives 12346, and
  // "0.99995" gives 10000, that is 1. The sign is applied last, which rounds away from zero on
  // both sides.
  Int64 scaled = static_cast<Int64>(whole) * 10000 + frac + (roundUp ? 1 : 0);
  out = Currency::FromScaled(neg ? -scaled : scaled);
  return true;
}

}  // namespace

// --- Passed on ---

String ZOZString::CurrToStr(Currency value) {
  // The magnitude is taken in unsigned arithmetic because the lowest Int64 has no positive
  // counterpart.
  UInt64 mag = value.Scaled < 0 ? 0 - static_cast<UInt64>(value.Scaled) : static_cast<UInt64>(value.Scaled);
  String r = (value.Scaled < 0 ? u"-" : u"") + UIntToStr(mag / 10000);
  UInt64 frac = mag % 10000;
  if (frac) {
    String f = UIntToStr(frac);
    // Zeros lost in the conversion to a number are put back in front before those at the end are
    // dropped: a scaled -10500 has frac 500, which becomes "0500" and then "05", giving -1.05 with
    // the separator of the settings.
    f = String(4 - f.size(), u'0') + f;
    while (!f.empty() && f.back() == u'0') f.pop_back();
    r += FormatSettings().DecimalSeparator;
    r += f;
  }
  return r;
}

Currency ZOZString::StrToCurr(const String& s) {
  Currency c;
  // Shares the parser with StrToCurrDef, so both accept exactly the same texts and differ only in
  // what happens on failure.
  if (!TryTextToCurr(s, c)) throw EConvertError(u"'" + s + u"' is not a valid floating point value");
  return c;
}

Currency ZOZString::StrToCurrDef(const String& s, Currency def) {
  Currency c;
  return TryTextToCurr(s, c) ? c : def;
}

// The "::" in this group selects the global function; without it the one-line methods would find
// themselves or their own overloads.
String ZOZString::IntToStr(Integer value) { return ::IntToStr(static_cast<Int64>(value)); }
String ZOZString::IntToStr(Int64 value) { return ::IntToStr(value); }
Integer ZOZString::StrToInt(const String& s) { return ::StrToInt(s); }
Int64 ZOZString::StrToInt64(const String& s) { return ::StrToInt64(s); }
Integer ZOZString::StrToIntDef(const String& s, Integer def) { return ::StrToIntDef(s, def); }
Int64 ZOZString::StrToInt64Def(const String& s, Int64 def) { return ::StrToInt64Def(s, def); }
bool ZOZString::TryStrToInt(const String& s, Integer& value) { return ::TryStrToInt(s, value); }
bool ZOZString::StrToBool(const String& s) { return ::StrToBool(s); }
String ZOZString::VarToStr(const Variant& v) { return ::VarToStr(v); }
String ZOZString::DupeString(const String& text, Integer count) { return ::DupeString(text, count); }
String ZOZString::AnsiUpperCase(const String& s) { return ::AnsiUpperCase(s); }
String ZOZString::AnsiLowerCase(const String& s) { return ::AnsiLowerCase(s); }
Integer ZOZString::Pos(const String& subStr, const String& str) { return ::Pos(subStr, str); }
Integer ZOZString::PosEx(const String& subStr, const String& s, Integer offset) { return ::PosEx(subStr, s, offset); }
String ZOZString::StringOfChar(Char ch, Integer count) { return ::StringOfChar(ch, count); }
Integer ZOZString::StrLen(const char* str) { return str ? static_cast<Integer>(std::strlen(str)) : 0; }
Integer ZOZString::StrLen(const Char* str) { return str ? static_cast<Integer>(std::char_traits<Char>::length(str)) : 0; }
// A negative length empties the string, and growth appends NUL characters.
void ZOZString::SetLength(String& s, Integer newLength) { s.resize(static_cast<size_t>(std::max(newLength, 0))); }
void ZOZString::SetLength(AnsiString& s, Integer newLength) { s.resize(static_cast<size_t>(std::max(newLength, 0))); }

// Writes UTF-16 with the low byte first whatever the machine's byte order: "A" gives 41 00.
// UnicodeStringOf reads the same layout back.
TBytes ZOZString::BytesOf(const String& s) {
  TBytes r(s.size() * 2);
  for (size_t i = 0; i < s.size(); ++i) {
    r[2 * i] = static_cast<Byte>(s[i] & 0xFF);
    r[2 * i + 1] = static_cast<Byte>(s[i] >> 8);
  }
  return r;
}

TBytes ZOZString::AnsiBytesOf(const AnsiString& s) { return TBytes(s.begin(), s.end()); }

// --- The platform's own ---

String ZOZString::LineBreak(Integer count) { return ::DupeString(u"\r\n", count); }

Integer ZOZString::CompareStrWithStringSort(const String& s1, const String& s2, bool useLocale) {
  return CompareStringSort(s1, s2, false, useLocale);
}

Integer ZOZString::CompareTextWithStringSort(const String& s1, const String& s2, bool useLocale) {
  return CompareStringSort(s1, s2, true, useLocale);
}

bool ZOZString::Same(const String& text1, const String& text2, bool caseSensitive) {
  return caseSensitive ? text1 == text2 : SameText(text1, text2);
}

Integer ZOZString::DigitCount(const String& s) {
  Integer n = 0;
  for (Char c : s) n += IsDecimalDigit(c);
  return n;
}

Integer ZOZString::CapsLetterCount(const String& s) {
  Integer n = 0;
  for (Char c : s) n += IsUpperLetter(c);
  return n;
}

Integer ZOZString::LowLetterCount(const String& s) {
  Integer n = 0;
  for (Char c : s) n += IsLowerLetter(c);
  return n;
}

Integer ZOZString::SpecCharCount(const String& s) {
  Integer n = 0;
  for (Char c : s)
    for (Char k : kSpecChars)
      if (c == k) {
        ++n;
        // A character counts once, so the search of the table stops at its first match.
        break;
      }
  return n;
}

// Here chars is a set: the position of the first character of str found in it, not that of chars
// as a whole. CharPosInv and CharPosInvR look for the first and last character outside the set.
Integer ZOZString::CharPos(const String& chars, const String& str) {
  size_t p = str.find_first_of(chars);
  return p == String::npos ? 0 : static_cast<Integer>(p + 1);
}

Integer ZOZString::CharPosR(const String& chars, const String& str) {
  size_t p = str.find_last_of(chars);
  return p == String::npos ? 0 : static_cast<Integer>(p + 1);
}

Integer ZOZString::CharPosInv(const String& chars, const String& str) {
  size_t p = str.find_first_not_of(chars);
  return p == String::npos ? 0 : static_cast<Integer>(p + 1);
}

Integer ZOZString::CharPosInvR(const String& chars, const String& str) {
  size_t p = str.find_last_not_of(chars);
  return p == String::npos ? 0 : static_cast<Integer>(p + 1);
}

Integer ZOZString::PosAtR(const String& subStr, const String& str) {
  Integer last = 0;
  // Restarts one character after the last hit, so overlapping hits count: "aa" in "aaa" gives 2.
  for (Integer p = ::Pos(subStr, str); p > 0; p = ::Pos(subStr, str, p + 1)) last = p;
  return last;
}

Integer ZOZString::CharCount(Char ch, const String& str) {
  Integer n = 0;
  for (Char c : str) n += c == ch;
  return n;
}

String ZOZString::Left(const String& text, Integer len) { return Copy(text, 1, len); }

String ZOZString::Right(const String& text, Integer len) {
  if (len <= 0) return String();
  return len >= Len(text) ? text : text.substr(text.size() - static_cast<size_t>(len));
}

String ZOZString::Rest(const String& str, Integer pos) { return Copy(str, pos); }

String ZOZString::EnsureNoPrefix(const String& prefix, const String& text) {
  // The comparison ignores case, unlike the equality test in RemovePrefix.
  return AnsiStartsText(prefix, text) ? text.substr(prefix.size()) : text;
}

String ZOZString::EnsureNoSuffix(const String& suffix, const String& text) {
  return AnsiEndsText(suffix, text) ? text.substr(0, text.size() - suffix.size()) : text;
}

String ZOZString::RemovePrefix(const String& prefix, const String& text) {
  // Only the text is put in upper case, so the prefix has to be passed in upper case to match:
  // "AB" is removed from "abc", "ab" is not. RemoveSufix follows the same rule.
  if (text.size() < prefix.size() || UpperCase(text.substr(0, prefix.size())) != prefix) return text;
  return text.substr(prefix.size());
}

String ZOZString::RemoveSufix(const String& sufix, const String& text) {
  if (text.size() < sufix.size() || UpperCase(text.substr(text.size() - sufix.size())) != sufix) return text;
  return text.substr(0, text.size() - sufix.size());
}

String ZOZString::AddSuffix(const String& suffix, const String& text) {
  return EndsStr(suffix, text) ? text : text + suffix;
}

bool ZOZString::IsBlank(const String& str) { return ::Trim(str).empty(); }

// Knows just these four characters as blank, while IsBlank relies on what ::Trim removes.
bool ZOZString::IsBlankEx(const String& str) { return str.find_first_not_of(u"\r\n\t ") == String::npos; }

// An empty text passes, because no character fails; IsInteger therefore tests for it separately.
bool ZOZString::IsNumeric(const String& str) {
  for (Char c : str)
    if (!IsDigit(c)) return false;
  return true;
}

bool ZOZString::IsInteger(const String& str) {
  if (str.empty()) return false;
  // The length test refuses a sign with no digits behind it.
  if (str[0] == u'+' || str[0] == u'-') return str.size() > 1 && IsNumeric(str.substr(1));
  return IsNumeric(str);
}

bool ZOZString::IsHexString(const String& str) {
  for (Char c : ::LowerCase(str))
    if (!IsDigit(c) && !(c >= u'a' && c <= u'f')) return false;
  return true;
}

// Accepts hex digits in groups of four whose last two are "00", as the bytes of UTF-16 characters
// below 256 look with the low byte first: "41004200" for "AB". The length test also keeps i + 3
// within the text. An empty text passes.
bool ZOZString::IsWideHexString(const String& str) {
  if (!IsHexString(str) || str.size() % 4 != 0) return false;
  for (size_t i = 0; i < str.size(); i += 4)
    if (str[i + 2] != u'0' || str[i + 3] != u'0') return false;
  return true;
}

// Pads on the left, but a text that is too long loses its end: width 3 turns "7" into "007" with
// "0", and "1234" into "123".
String ZOZString::PadL(const String& str, Integer len, Char ch) {
  return Len(str) < len ? Replicate(ch, len - Len(str)) + str : Copy(str, 1, len);
}

String ZOZString::PadR(const String& str, Integer len, Char ch) {
  return Len(str) < len ? str + Replicate(ch, len - Len(str)) : Copy(str, 1, len);
}

String ZOZString::PadC(const String& str, Integer len, Char ch) {
  Integer l = Len(str);
  // A longer text keeps its middle: "abcdef" at width 3 starts at position 2 and gives "bcd".
  if (l >= len) return Copy(str, (l - len) / 2 + 1, len);
  String side = Replicate(ch, (len - l) / 2);
  String r = side + str + side;
  // An odd number of fill characters leaves one over, which goes to the right: "abc" at width 6
  // with "*" gives "*abc**".
  if (Len(r) < len) r.push_back(ch);
  return r;
}

String ZOZString::Replicate(Char ch, Integer len) { return len > 0 ? String(static_cast<size_t>(len), ch) : String(); }

String ZOZString::FillChar(const String& str, Integer index, Integer count, Char ch) {
  PM_ASSERT(index >= 1);
  if (index > Len(str)) return str;
  // Cuts the count to what is left from index on, so the result keeps the length of str: "abcdef"
  // with index 3 and count 2 becomes "ab**ef".
  count = std::max(0, std::min(count, Len(str) - index + 1));
  return Copy(str, 1, index - 1) + Replicate(ch, count) + Copy(str, index + count);
}

// Here chars is a set, and its characters are removed from both ends in whatever order they stand.
String ZOZString::Trim(const String& str, const String& chars) { return TrimR(TrimL(str, chars), chars); }

String ZOZString::TrimL(const String& str, const String& chars) {
  size_t p = str.find_first_not_of(chars);
  return p == String::npos ? String() : str.substr(p);
}

String ZOZString::TrimR(const String& str, const String& chars) {
  size_t p = str.find_last_not_of(chars);
  return p == String::npos ? String() : str.substr(0, p + 1);
}

String ZOZString::StripNonAlphaNumeric(const String& str) {
  String r;
  for (Char c : str)
    if (IsDigit(c) || IsAsciiLetter(c)) r.push_back(c);
  return r;
}

// One pass only shortens a run: five equal characters become three, then two, then one, hence the
// repeated search. srCase is not given, so "aA" also counts as a pair and collapses to the
// character from chars.
String ZOZString::RemoveDuplicateCharacters(const String& str, const String& chars) {
  String r = str;
  for (Char c : chars) {
    String pair(2, c), single(1, c);
    while (Search(r, pair, 0) > 0) r = SearchReplace(r, pair, single, srAll);
  }
  return r;
}

String ZOZString::UpperFirstCharacter(const String& text) {
  String r = text;
  if (!r.empty()) r[0] = UpCase(r[0]);
  return r;
}

String ZOZString::SortChars(const String& s) {
  TOwned<TStringList> list(New<TStringList>());
  for (Char c : s) list->Add(String(1, c));
  list->Sort();
  String r;
  for (Integer i = 0; i < list->Count(); ++i) r += list->Strings(i);
  return r;
}

bool ZOZString::ValidateThruPattern(const String& text, const TPmCharPattern& pattern) {
  // The range test comes first, so the pattern is asked only about values 0 to 255. An empty text
  // passes.
  for (Char c : text)
    if (c > 255 || !pattern.test(c)) return false;
  return true;
}

String ZOZString::Random(Integer len) {
  static const Char kChars[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Seeded on a thread's first call; later calls continue the same sequence, and threads need no
  // lock because they do not share it.
  thread_local std::mt19937 generator{os::RandomSeed()};
  // Both bounds are included, so 0 to 35 covers the 36 characters and leaves out the terminating
  // NUL of the array.
  std::uniform_int_distribution<int> pick(0, 35);
  String r;
  for (Integer i = 0; i < len; ++i) r.push_back(kChars[pick(generator)]);
  return r;
}

Integer ZOZString::ByteLength(const AnsiString& text) { return static_cast<Integer>(text.size()); }
Integer ZOZString::ByteLength(const String& text) { return static_cast<Integer>(text.size() * sizeof(Char)); }

// Both the system's ANSI page and the national page are 1250 here: the bytes stay.
AnsiString ZOZString::AnsiStringOf(const TBytes& bytes) { return AnsiString(bytes.begin(), bytes.end()); }
AnsiString ZOZString::PmAnsiStringOf(const TBytes& bytes) { return AnsiString(bytes.begin(), bytes.end()); }

String ZOZString::UnicodeStringOf(const TBytes& bytes) {
  // Two bytes make a character, and an odd last byte is dropped.
  String r(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<Char>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return r;
}

String ZOZString::StringOf(const TBytes& bytes) { return UnicodeStringOf(bytes); }

// Quotes inside the value are not doubled: a'b becomes 'a'b'. DeQuotedStr accordingly removes just
// the outer pair.
String ZOZString::QuotedStr(const String& value) { return u"'" + value + u"'"; }
String ZOZString::DoubleQuotedStr(const String& value) { return u"\"" + value + u"\""; }

String ZOZString::QuotedStrIfNeed(const String& value) {
  // The length test keeps a single quote character from counting as both the opening and the
  // closing one.
  if (value.size() >= 2 && value.front() == u'\'' && value.back() == u'\'') return value;
  return QuotedStr(value);
}

String ZOZString::DeQuotedStr(const String& value) {
  if (value.size() >= 2 && value.front() == u'\'' && value.back() == u'\'') return value.substr(1, value.size() - 2);
  return value;
}

String ZOZString::SysQuotedStrWhenContainsChars(const String& str, const String& chars) {
  return str.find_first_of(chars) != String::npos ? ::QuotedStr(str) : str;
}

String ZOZString::EncodeNotAsciiAsHex(const String& s, const String& hexPrefix) {
  String r;
  for (Char c : s) {
    // Works on UTF-16 units: with the prefix "#", U+0105 becomes "#0105", and a character above
    // U+FFFF gives two such groups.
    if (c >= 0x80) r += hexPrefix + IntToHex(static_cast<Integer>(c), 4);
    else r.push_back(c);
  }
  return r;
}

Integer ZOZString::Search(const String& str, const String& searchStr, TNRLSROptions options,
                          Integer firstSearchChar) {
  String s = (options & srCase) ? str : Up(str);
  String what = (options & srCase) ? searchStr : Up(searchStr);
  if (what.empty()) return 0;
  // From here on only the part from firstSearchChar is looked at, and the result counts from its
  // start.
  String w = Copy(s, firstSearchChar);
  size_t passed = 0;
  for (;;) {
    size_t p = w.find(what);
    if (w.empty() || p == String::npos) return 0;
    bool front = p == 0;
    // Taken before the erase below, which removes this character from w.
    Char before = front ? 0 : w[p - 1];
    passed += p;
    // Cuts through the end of the match, so w[0] is then the character right behind it. passed
    // adds up what was cut: for the word "ab" in "xaby ab" the first hit is refused after "x",
    // passed becomes 3, the next hit adds 2 and the result is 6.
    w.erase(0, p + what.size());
    bool accepted = !(options & srWord) ||
                    ((front || IsWordDelimiter(before)) && (w.empty() || IsWordDelimiter(w[0])));
    if (accepted) return static_cast<Integer>(passed + 1);
    passed += what.size();
  }
}

String ZOZString::SearchReplace(const String& str, const String& searchStr, const String& replaceStr,
                                TNRLSROptions options, Integer& count) {
  count = 0;
  String r, t = str;
  // u is only searched, while t supplies the text, so whatever is not replaced keeps its case.
  // Both are cut by the same amounts, which relies on Up keeping the length.
  String u = (options & srCase) ? str : Up(str);
  String what = (options & srCase) ? searchStr : Up(searchStr);
  if (what.empty()) return str;
  for (;;) {
    size_t a = u.find(what);
    if (a == String::npos) break;
    r += t.substr(0, a);
    String occurrence = t.substr(a, what.size());
    t.erase(0, a + what.size());
    u.erase(0, a + what.size());
    bool qualifies = !(options & srWord) || ((a == 0 || (!r.empty() && IsWordDelimiter(r.back()))) &&
                                             (t.empty() || IsWordDelimiter(t[0])));
    if (qualifies) {
      // The replacement goes to the finished part r and is not searched again, so a replaceStr
      // that contains searchStr cannot loop.
      r += replaceStr;
      ++count;
    } else {
      r += occurrence;
    }
    if (!(options & srAll)) break;
  }
  return r + t;
}

String ZOZString::SearchReplace(const String& str, const String& searchStr, const String& replaceStr,
                                TNRLSROptions options) {
  Integer count;
  return SearchReplace(str, searchStr, replaceStr, options, count);
}

namespace {
// The pieces between delimiters; no empty last piece.
template <class L>
void AddPieces(const String& text, const String& delimiter, L* list) {
  // Two delimiters in a row give an empty piece, one at the end does not: "a;;b;" with ";" gives
  // "a", "" and "b". With an empty delimiter the whole text is a single piece.
  size_t pos = 0;
  if (!delimiter.empty()) {
    for (size_t p = text.find(delimiter); p != String::npos; p = text.find(delimiter, pos)) {
      list->Add(text.substr(pos, p - pos));
      pos = p + delimiter.size();
    }
  }
  if (pos < text.size()) list->Add(text.substr(pos));
}
}  // namespace

void ZOZString::Split(const String& text, const String& delimiter, TStrings* list) {
  PM_ASSERT(list != nullptr);
  TUpdateBracket updating(list);
  list->Clear();
  AddPieces(text, delimiter, list);
}

String ZOZString::Join(TStrings* list, const String& delimiter) {
  String r;
  if (!list) return r;
  for (Integer i = 0; i < list->Count(); ++i) {
    // Depends on the text so far, not on the index: blank items at the start get no delimiter
    // after them, so "", "a", "b" join to "a,b", while an empty item further on keeps its place,
    // as in "a,,b".
    if (!IsBlank(r)) r += delimiter;
    r += list->Strings(i);
  }
  return r;
}

IPtr<IPmListString> ZOZString::Split(const String& text, const String& delimiter) {
  IPtr<IPmListString> list = New<TPmListString>();
  AddPieces(text, delimiter, list.get());
  return list;
}

String ZOZString::Join(const IPtr<IPmList<String>>& list, const String& delimiter, bool addApostrophe) {
  String r;
  if (!list) return r;
  for (const String& item : list->ToArray()) {
    if (!IsBlank(r)) r += delimiter;
    r += addApostrophe ? u"'" + item + u"'" : item;
  }
  return r;
}

String ZOZString::Join(const IPtr<IPmHashSet<String>>& set, const String& delimiter,
                       const std::function<String(const String&)>& modifyValue) {
  String r;
  if (!set) return r;
  // The flag, unlike the blank test of the other Join methods, keeps the delimiter after an empty
  // first item.
  bool first = true;
  for (const String& item : set->ToArray()) {
    if (!first) r += delimiter;
    first = false;
    // An empty function object means that items are used as they are.
    r += modifyValue ? modifyValue(item) : item;
  }
  return r;
}

// Takes the text between the first left delimiter and the first right one behind it: "a[b]c" gives
// "b". An empty left delimiter finds nothing; an empty right one counts as not found, which leaves
// the decision to allowOpenEnd.
String ZOZString::GetDelimitedSubstr(const String& str, const String& leftDelimiter, const String& rightDelimiter,
                                     bool allowOpenEnd) {
  size_t l = str.find(leftDelimiter);
  if (leftDelimiter.empty() || l == String::npos) return String();
  String rest = str.substr(l + leftDelimiter.size());
  size_t r = rightDelimiter.empty() ? String::npos : rest.find(rightDelimiter);
  if (r == String::npos) return allowOpenEnd ? rest : String();
  return rest.substr(0, r);
}

String ZOZString::TrapStr(String& str, const String& separator) {
  Integer p = ::Pos(separator, str);
  String r;
  if (p == 0) {
    // With no separator left the whole rest is the piece; the swap also empties str, which ends
    // loops such as the one in TrapStrToStrings.
    r.swap(str);
    return r;
  }
  r = str.substr(0, static_cast<size_t>(p - 1));
  // Removes the piece and its separator, so "a;b" returns "a" and leaves "b". A leading separator
  // gives an empty piece.
  str.erase(0, static_cast<size_t>(p - 1) + separator.size());
  return r;
}

String ZOZString::TrapStrTrim(String& str, const String& separator) { return Trim(TrapStr(str, separator), u" \t"); }

void ZOZString::TrapStrToStrings(const String& str, const String& separator, TStrings* list) {
  PM_ASSERT(list != nullptr);
  TUpdateBracket updating(list);
  list->Clear();
  String s = str;
  while (!s.empty()) list->Add(TrapStr(s, separator));
}

// --- ZOZToken ---

String ZOZToken::GetToken(String& str, const String& separators) {
  // separators is a set, and a run of them counts as one break. The run behind the token is
  // removed too, so ",,a,;b" with ",;" returns "a" and leaves "b". An empty result therefore means
  // that no token was left.
  size_t start = str.find_first_not_of(separators);
  if (start == String::npos) {
    str.clear();
    return String();
  }
  str.erase(0, start);
  size_t p = str.find_first_of(separators);
  String r;
  if (p == String::npos) {
    r.swap(str);
    return r;
  }
  r = str.substr(0, p);
  size_t next = str.find_first_not_of(separators, p);
  str.erase(0, next == String::npos ? str.size() : next);
  return r;
}

bool ZOZToken::GetToken(String& str, const String& separators, String& token, bool ignoreBlank) {
  if (ignoreBlank) {
    size_t start = str.find_first_not_of(separators);
    str.erase(0, start == String::npos ? str.size() : start);
  }
  size_t p = str.find_first_of(separators);
  if (p == String::npos) {
    // False only when nothing was left, which ends the loop in TokenToStrings. A separator at the
    // very end thus yields no empty last token.
    bool r = !str.empty();
    token = str;
    str.clear();
    return r;
  }
  token = str.substr(0, p);
  if (ignoreBlank) {
    size_t next = str.find_first_not_of(separators, p);
    str.erase(0, next == String::npos ? str.size() : next);
  } else {
    // Removes exactly one separator, so empty tokens survive: "a,,b" gives "a", "" and "b".
    str.erase(0, p + 1);
  }
  return true;
}

// The mirror image of the first GetToken, working from the end: "a,b,," with "," returns "b" and
// leaves "a".
String ZOZToken::GetTokenR(String& str, const String& separators) {
  size_t end = str.find_last_not_of(separators);
  if (end == String::npos) {
    str.clear();
    return String();
  }
  str.erase(end + 1);
  size_t p = str.find_last_of(separators);
  String r;
  if (p == String::npos) {
    r.swap(str);
    return r;
  }
  r = str.substr(p + 1);
  // Also drops the separators before the token; if nothing else stands there, the rest becomes
  // empty.
  size_t keep = str.find_last_not_of(separators, p);
  str.erase(keep == String::npos ? 0 : keep + 1);
  return r;
}

void ZOZToken::TokenToStrings(const String& str, Char separator, TStrings* list, bool ignoreBlank) {
  PM_ASSERT(list != nullptr);
  TUpdateBracket updating(list);
  list->Clear();
  String s = str, token, seps(1, separator);
  while (GetToken(s, seps, token, ignoreBlank)) list->Add(token);
}

void ZOZToken::TokenToStringsX(const String& str, const String& separators, TStrings* list, bool clear) {
  PM_ASSERT(list != nullptr);
  TUpdateBracket updating(list);
  // Without clear the tokens are appended to what the list already holds.
  if (clear) list->Clear();
  String s = str;
  for (String t = GetToken(s, separators); !t.empty(); t = GetToken(s, separators)) list->Add(t);
}

String ZOZToken::TokenFromStrings(Char separator, TStrings* list) { return TokenFromStringsX(String(1, separator), list); }

String ZOZToken::TokenFromStringsX(const String& separator, TStrings* list) {
  String r;
  if (!list) return r;
  for (Integer i = 0; i < list->Count(); ++i) {
    // Empty strings at the start add neither text nor separator; later ones do add a separator.
    if (r.empty()) r = list->Strings(i);
    else r += separator + list->Strings(i);
  }
  return r;
}

// Counts equal tokens in a sorted list that carries the number as data, then writes one entry for
// each: "a,b;a" becomes "a(2); b". A count of 1 is not shown, and spaces around a token stay part
// of it.
String ZOZToken::CompactTokenedString(const String& str) {
  IPtr<IPmStrings<Integer>> counts = CFxCollectionsFactory<Integer>::NewStrings();
  counts->SetSorted(true);
  counts->SetDuplicates(dupIgnore);
  String rest = str;
  while (!::Trim(rest).empty()) {
    String token = GetToken(rest, u";,");
    Integer i = counts->IndexOf(token);
    if (i < 0)
      counts->AddData(token, 1);
    else
      counts->SetDataValue(i, counts->GetDataValue(i) + 1);
  }
  String r;
  for (Integer i = 0; i < counts->GetCount(); ++i) {
    if (i > 0) r += u"; ";
    r += counts->GetString(i);
    if (Integer n = counts->GetDataValue(i); n > 1) r += u"(" + IntToStr(n) + u")";
  }
  return r;
}

// --- ZOZBase64 ---

namespace {
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// One above 63, the highest six-bit value, so it cannot be mistaken for a decoded character.
constexpr Byte kMark = 64;

Byte Base64Value(Char c) {
  if (c >= u'A' && c <= u'Z') return static_cast<Byte>(c - u'A');
  if (c >= u'a' && c <= u'z') return static_cast<Byte>(c - u'a' + 26);
  if (c >= u'0' && c <= u'9') return static_cast<Byte>(c - u'0' + 52);
  if (c == u'+') return 62;
  if (c == u'/') return 63;
  return kMark;
}
}  // namespace

String ZOZBase64::EncodeBase64(const TBytes& data) {
  String r;
  r.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    // Takes the 24 bits in four groups of six, the highest first.
    for (int k = 3; k >= 0; --k) r.push_back(static_cast<Char>(kBase64[(v >> (6 * k)) & 63]));
  }
  size_t rest = data.size() - i;
  // One leftover byte fills two characters, its missing bits being zero: 4D gives 19 and 16, so
  // "TQ==". Two leftover bytes fill three characters and need one "=".
  if (rest == 1) {
    uint32_t v = data[i] << 16;
    r.push_back(static_cast<Char>(kBase64[(v >> 18) & 63]));
    r.push_back(static_cast<Char>(kBase64[(v >> 12) & 63]));
    r += u"==";
  } else if (rest == 2) {
    uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
    r.push_back(static_cast<Char>(kBase64[(v >> 18) & 63]));
    r.push_back(static_cast<Char>(kBase64[(v >> 12) & 63]));
    r.push_back(static_cast<Char>(kBase64[(v >> 6) & 63]));
    r += u"=";
  }
  return r;
}

String ZOZBase64::EncodeBase64(TStream* stream) {
  PM_ASSERT(stream != nullptr);
  Int64 saved = stream->GetPosition();
  TBytes data;
  {
    // Declared before the position is moved, so the caller's position is also put back when
    // reading raises.
    TScopeExit atEnd([&] { stream->SetPosition(saved); });
    stream->SetPosition(0);
    Int64 size = stream->GetSize();
    if (size > 0) stream->ReadBuffer(data, size);
  }
  return EncodeBase64(data);
}

TBytes ZOZBase64::DecodeBase64(const String& text) {
  TBytes r;
  r.reserve(text.size() / 4 * 3 + 2);
  uint32_t acc = 0;
  int pending = 0;
  for (Char c : text) {
    Byte v = Base64Value(c);  // outside ASCII counts as "?", not in the alphabet
    // Skips line breaks and spaces, and "=" as well; the end is worked out from the number of
    // characters still pending.
    if (v == kMark) continue;
    acc = (acc << 6) | v;
    if (++pending == 4) {
      r.push_back(static_cast<Byte>(acc >> 16));
      r.push_back(static_cast<Byte>(acc >> 8));
      r.push_back(static_cast<Byte>(acc));
      acc = 0;
      pending = 0;
    }
  }
  // Three pending characters hold 18 bits, of which two are surplus; two hold 12 bits with four
  // surplus, so "TQ==" gives 0x4D0 and, shifted by 4, 4D. A single one has only six bits, too few
  // for a byte, and is dropped.
  if (pending == 3) {
    r.push_back(static_cast<Byte>(acc >> 10));
    r.push_back(static_cast<Byte>(acc >> 2));
  } else if (pending == 2) {
    r.push_back(static_cast<Byte>(acc >> 4));
  }
  return r;
}

// --- ZOZAnsiString ---

AnsiString ZOZAnsiString::LowerCase(const AnsiString& s) {
  // Changes only ASCII letters; bytes above 127, such as national letters of a code page, stay as
  // they are.
  AnsiString r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

// --- ZOZMem ---

namespace {
size_t CharBytes(NativeUInt length) {
  // Compared by division before the multiplication, which could otherwise wrap around and lead to
  // a block that is too small.
  if (length > static_cast<NativeUInt>(-1) / 2 / sizeof(Char)) throw EOutOfMemory();
  return static_cast<size_t>(length) * sizeof(Char);
}
}  // namespace

// Gives zeroed memory, whereas CharGetMem leaves the content undefined. The caller owns the block
// and releases it with CharFreeMem.
Char* ZOZMem::CharAllocMem(NativeUInt size) {
  if (size == 0) return nullptr;
  void* p = std::calloc(1, CharBytes(size));
  if (!p) throw EOutOfMemory();
  return static_cast<Char*>(p);
}

// Overwrites p without freeing it, so p must not hold the only pointer to a live block. Length
// counts characters, not bytes.
void ZOZMem::CharGetMem(Char*& p, NativeUInt length) {
  if (length == 0) {
    p = nullptr;
    return;
  }
  void* m = std::malloc(CharBytes(length));
  if (!m) throw EOutOfMemory();
  p = static_cast<Char*>(m);
}

void ZOZMem::CharReallocMem(Char*& p, NativeUInt length) {
  if (length == 0) {
    std::free(p);
    p = nullptr;
    return;
  }
  // Kept apart from p until it is tested, because on failure the old block is still valid and p
  // must go on pointing to it.
  void* m = std::realloc(p, CharBytes(length));
  if (!m) throw EOutOfMemory();
  p = static_cast<Char*>(m);
}

// Frees the block but leaves p's value as it is, so the caller must not use p again before setting
// it. A null p is allowed.
void ZOZMem::CharFreeMem(Char*& p) { std::free(p); }
void ZOZMem::CharFreeMem(Char*& p, NativeUInt) { std::free(p); }
