/*
 * Provides the general text, number, object-ID and calendar helpers of the business code, mostly
 * as thin calls into the ZOZ and RARIduDedid helpers with edge cases settled here. CFxString and
 * CFxDate build on the free functions of uCoreFunc: joining goes through AppendWithSeparator,
 * splitting through GetToken. Dates made from year, month and day end in PlatformEncodeDate, and
 * those that accept a short year pass EncodeDateWindowed first. Date texts use format settings
 * fetched anew for the call. The only lasting state is constant tables and function-local statics,
 * so no call has to come before another.
 */
#include "runtime/uCoreFunc.h"

#include <cmath>

#include "runtime/iRARIduDedid.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/iZOZEncoding.h"
#include "runtime/iZOZFiles.h"
#include "runtime/iZOZStrings.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Format.h"
#include "sys/system/LocaleText.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"

namespace {

// A digit's index here is its value, and DigitValue is the inverse; the two must change together
// or stored IDs no longer read back. Lower-case letters are not digits.
constexpr char16_t kOIDAlphabet[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kOIDLength = 10;

Int64 DigitValue(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  return -1;
}

// Rounding settings per precision kind: byte 0 the rounding kind, bytes 1-2 a signed
// base, byte 3 a signed decimal exponent; the unit is base * 10^exponent.
constexpr uint32_t PackRounding(TPmRoundTypes kind, int16_t base, int8_t exponent) {
  // The casts through the unsigned type of the same width stop a negative value from spreading
  // sign bits over its neighbours: exponent -2 fills byte 3 with 0xFE and nothing else.
  return static_cast<uint32_t>(kind) | (static_cast<uint32_t>(static_cast<uint16_t>(base)) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(exponent)) << 24);
}
// Indexed by the precision kind of RoundByKind; the four units are 0.01, 0.001, 0.0001 and
// 0.00001.
constexpr uint32_t kRoundingSettings[4] = {
    PackRounding(ctArithmetic, 1, -2), PackRounding(ctArithmetic, 1, -3),
    PackRounding(ctArithmetic, 1, -4), PackRounding(ctArithmetic, 1, -5)};

// U+0000..U+0009, U+000B, U+000C, U+000E..U+001F, U+0081, U+0083, U+0088, U+0090, U+0098.
const String& XmlBannedChars() {
  // Built once, on the first call. The loop adds U+0000 as a character of its own, which a string
  // literal read up to its terminator could not carry.
  static const String chars = [] {
    String s;
    for (Char c = 0; c < 0x20; ++c)
      if (c != 0x0A && c != 0x0D) s += c;
    s += u"\u0081\u0083\u0088\u0090\u0098";
    return s;
  }();
  return chars;
}

TFormatSettings CoreThreadSettings() { return ZOZFormatSettings::New(); }

Integer CoreCurrentYear() {
  Word y, m, d;
  ::DecodeDate(Date(), y, m, d);
  return y;
}

// Keeps an out-of-range value from wrapping into a plausible one: 65537 would become 1 by the cast
// alone, and gives 0 here.
Word ToWord(Integer v) { return static_cast<Word>(v < 0 || v > 65535 ? 0 : v); }

// The platform's encoding of a date; values outside the calendar raise its conversion error.
TDateTime PlatformEncodeDate(Integer year, Integer month, Integer day) {
  // This is a coarse range test that does not know month lengths. 31 February passes it and is
  // left to ::EncodeDate to judge.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
    throw EConvertError(u"Invalid argument to date encode");
  return ::EncodeDate(ToWord(year), ToWord(month), ToWord(day));
}

}  // namespace

namespace uCoreFunc {

String IntToOID(Int64 number, const String& site) {
  const bool special = site == u"~~" || site == u"##";
  // The number of characters left for digits: 8 for a two-character site, 9 behind a mark. A site
  // longer than 10 characters makes it negative, which the later steps treat as 0.
  const int room = special ? kOIDLength - 1 : kOIDLength - static_cast<int>(site.size());
  String digits;  // least significant first
  // Zero and negative numbers produce no digits, so the padding alone forms their text. For 37 the
  // loop gives "11", for 36 it gives "01".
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
    // The zeros go behind the digits because these are the high places: 36 in site "AB" becomes
    // "01000000AB".
    digits.append(static_cast<size_t>(room > 0 ? room : 0) - digits.size(), u'0');
    return digits + site;
  }
  // The size check above guarantees that this unsigned subtraction cannot wrap. Here the zeros
  // lead and the digits are reversed, so 36 in site "~~" becomes "~000000010".
  String id(static_cast<size_t>(room) - digits.size(), u'0');
  id.append(digits.rbegin(), digits.rend());
  return (site == u"~~" ? u"~" : u"#") + id;
}

Int64 OIDToInt(const String& oid) {
  const Integer len = Length(oid);
  // Positions count from 1. Reading a missing one as 0 lets a short text be evaluated without
  // going past its end.
  auto digitAt = [&](Integer pos) -> Int64 { return pos <= len ? DigitValue(oid[static_cast<size_t>(pos - 1)]) : 0; };
  Int64 value = 0;
  if (len > 0 && (oid[0] == u'~' || oid[0] == u'#')) {
    // The most significant digit comes first behind the mark, so the loop runs forward:
    // "~000000010" gives 1 * 36 + 0 = 36.
    for (Integer pos = 2; pos <= kOIDLength; ++pos) value = value * 36 + digitAt(pos);
  } else {
    // An ordinary ID stores its lowest digit first, so the loop runs backward from the highest.
    // "01000000AB" gives 36; characters 9 and 10, the place of a two-character site, are not read.
    for (Integer pos = 8; pos >= 1; --pos) value = value * 36 + digitAt(pos);
  }
  return value;
}

bool IsEmptyOID(const String& text) {
  return text.size() != kOIDLength || text == u"0000000000" || Trim(text).empty();
}

bool IsIDFieldName(const String& name) {
  if (SameText(name, u"OBJID")) return true;
  // The size test comes first because size() - 3 is unsigned and would wrap for a shorter name.
  // "_ID" by itself passes.
  return name.size() > 2 && SameText(name.substr(name.size() - 3), u"_ID");
}

bool IsSystemOID(const String& text) {
  // With a two-character site the eighth character is the highest digit, so "0" there means a
  // number below 36^7. Marked IDs store their digits the other way round and are excluded.
  return text.size() >= 8 && text[7] == u'0' && text[0] != u'~' && text[0] != u'#';
}

String AppendWithSeparator(const String& text, const String& addition, const String& separator, bool withBlank) {
  if (text.empty()) return addition;
  if (addition.empty()) return text;
  return text + separator + (withBlank ? u" " : u"") + addition;
}

String AppendWithComma(const String& text, const String& addition) {
  return AppendWithSeparator(text, addition, u",", true);
}

String GetToken(String& text, const String& separators) { return ZOZToken::GetToken(text, separators); }
String GetTokenR(String& text, const String& separators) { return ZOZToken::GetTokenR(text, separators); }

void TokenToStrings(const String& text, Char separator, TStrings* list, bool skipBlank) {
  ZOZToken::TokenToStrings(text, separator, list, skipBlank);
}

// Walks a text part by part when called again with the updated position. For "a;b" with ";" from 1
// it gives "a" and moves to 3, then gives "b" and moves to 5. After a trailing separator the
// position is Length + 1, so one more, empty, part can still be read. An empty separator matches
// nothing and yields the whole rest.
String NextPart(const String& text, const String& separator, Integer& position) {
  Integer p = separator.empty() ? 0 : PosEx(separator, text, position < 1 ? 1 : position);
  if (p == 0) p = Length(text) + 1;
  String part = Trim(Copy(text, position, p - position));
  position = p + Length(separator);
  return part;
}

String TrimChars(const String& text, const String& chars) { return ZOZString::Trim(text, chars); }
String TrimCharsR(const String& text, const String& chars) { return ZOZString::TrimR(text, chars); }
Integer CharPos(const String& chars, const String& text) { return ZOZString::CharPos(chars, text); }
Integer StrPos(const String& subText, const String& text) { return Pos(subText, text); }
Integer CharCount(Char ch, const String& text) { return ZOZString::CharCount(ch, text); }
String RestFrom(const String& text, Integer position) { return ZOZString::Rest(text, position); }
String LeftStr(const String& text, Integer n) { return ZOZString::Left(text, n); }
String RightStr(const String& text, Integer n) { return ZOZString::Right(text, n); }
bool IsBlankStr(const String& text) { return ZOZString::IsBlank(text); }

String TranslateChars(const String& text, const String& fromChars, const String& toChars) {
  String result;
  result.reserve(text.size());
  for (Char c : text) {
    // The first occurrence in fromChars decides if a character is listed twice. Translating "abc"
    // from "ab" to "x" gives "xc": a is replaced, b has no partner and is dropped, c is not listed
    // and stays.
    const size_t i = fromChars.find(c);
    if (i == String::npos)
      result += c;
    else if (i < toChars.size())
      result += toChars[i];
  }
  return result;
}

// An empty text becomes a single backslash, which as a path means the root. TrimAndAddBackslash is
// the variant that leaves an empty text empty.
String AddBackslash(const String& text) {
  if (!text.empty() && text.back() == u'\\') return text;
  return text + u"\\";
}

String IncludeBackslash(const String& text) { return AddBackslash(text); }

String RemoveBackslash(const String& text) {
  if (!text.empty() && text.back() == u'\\') return text.substr(0, text.size() - 1);
  return text;
}

String TrimAndAddBackslash(const String& text) {
  String s = Trim(text);
  return s.empty() ? s : AddBackslash(s);
}

// The explicit vector selects the other overload; passing parts on directly would call this
// function again without end.
String JoinPath(std::initializer_list<String> parts) { return JoinPath(std::vector<String>(parts)); }

String JoinPath(const std::vector<String>& parts) {
  String result;
  for (const String& part : parts) {
    // Skipping blank parts avoids doubled separators, and a part that already ends in a backslash
    // gets no second one: "C:", "", "a\", "b" give "C:\a\b".
    if (ZOZString::IsBlank(part)) continue;
    if (!result.empty() && result.back() != u'\\') result += u'\\';
    result += part;
  }
  return result;
}

bool CreateTempFile(String& fileName) { return ZOZTempFunc::CreateTempFile(fileName); }

String FloatToStrDot(double value) { return CFxFloat::FloatToStr(value, u"."); }

double StrDotToFloat(const String& text) {
  try {
    if (ZOZString::IsBlank(text)) return 0;
    double value = 0;
    // The dot form is tried first. A text it does not accept gets a second attempt through
    // ZOZFloat::StrToFloat, and an exception from there ends as 0, so a caller cannot tell an
    // unreadable text from a real zero.
    if (CFxFloat::TryStrToFloat(text, value, u".")) return value;
    return ZOZFloat::StrToFloat(text, u"");
  } catch (...) {
    return 0;
  }
}

double RoundByKind(double value, Integer kind) {
  // The range test protects the table index; negative kinds also fall to entry 3.
  const uint32_t setting = kRoundingSettings[kind >= 0 && kind <= 2 ? kind : 3];
  const auto roundType = static_cast<TPmRoundTypes>(setting & 0xFF);
  if (roundType == ctNone) return value;
  // The narrowing casts restore the signs that PackRounding folded away: a top byte of 0xFE reads
  // as -2, so kind 0 rounds to 1 * 10^-2 = 0.01.
  const auto base = static_cast<int16_t>((setting >> 8) & 0xFFFF);
  const auto exponent = static_cast<int8_t>(setting >> 24);
  return ZOZFloat::RoundByValue(value, roundType, base * ZOZFloat::IntPower(10, exponent));
}

String BoolToAN(bool value) { return value ? u"A" : u"N"; }
bool ANToBool(const String& text) { return text == u"A" || text == u"a"; }
String BoolToTrueFalse(bool value) { return value ? u"True" : u"False"; }
bool TrueFalseToBool(const String& text) { return UpperCase(text) == u"TRUE"; }
Integer MinInt(Integer a, Integer b) { return a < b ? a : b; }
Integer MaxInt(Integer a, Integer b) { return a > b ? a : b; }
void SwapInt(Integer& a, Integer& b) { std::swap(a, b); }
// Both alternatives are evaluated before the call, unlike with the ?: operator, so neither may
// depend on the condition to be valid. The same holds for IfThenStr and IfThenVariant.
Integer IfThenInt(bool condition, Integer ifTrue, Integer ifFalse) { return condition ? ifTrue : ifFalse; }
String IfThenStr(bool condition, const String& ifTrue, const String& ifFalse) { return condition ? ifTrue : ifFalse; }
Variant IfThenVariant(bool condition, const Variant& ifTrue, const Variant& ifFalse) {
  return condition ? ifTrue : ifFalse;
}

Integer YearOfDate(TDateTime date) {
  Word y, m, d;
  ::DecodeDate(date, y, m, d);
  return y;
}

Integer MonthOfDate(TDateTime date) {
  Word y, m, d;
  ::DecodeDate(date, y, m, d);
  return m;
}

Integer DayOfDate(TDateTime date) {
  Word y, m, d;
  ::DecodeDate(date, y, m, d);
  return d;
}

Integer DatePart(TDateTime date, Integer selector) {
  switch (selector) {
    case 0: return YearOfDate(date);
    case 1: return MonthOfDate(date);
    case 2: return DayOfDate(date);
    default: return 0;
  }
}

// The outcome for a short year depends on today's date, so the same input can give another century
// in a later year. Years from 100 up are taken as they are.
TDateTime EncodeDateWindowed(Integer year, Integer month, Integer day) {
  if (year < 100) {
    const Integer c = CoreCurrentYear();
    const Integer a = year + (c / 100) * 100;
    // Starts from the candidate one century back and compares the other two with it. If the
    // current year is 2024, 75 gives 1975 (49 years away against 51 for 2075), while 74 is 50
    // years from both 1974 and 2074 and gives 2074.
    Integer best = a - 100;
    for (Integer candidate : {a, a + 100})
      if (std::abs(candidate - c) <= std::abs(best - c)) best = candidate;  // the later wins a tie
    year = best;
  }
  return PlatformEncodeDate(year, month, day);
}

String DateToCompactStr(TDateTime date) {
  if (date == 0) return String();
  return FormatDateTime(u"yyyymmdd", date, CoreThreadSettings());
}

// Unlike YYYYMMDDToDate, this demands exactly eight characters, does not raise, and takes the year
// literally, without moving a year below 100 to a near century.
TDateTime CompactStrToDate(const String& text) {
  if (text.size() != 8) return CFxDate::NullDate();
  try {
    Integer y, m, d;
    if (!TryStrToInt(Copy(text, 1, 4), y) || !TryStrToInt(Copy(text, 5, 2), m) || !TryStrToInt(Copy(text, 7, 2), d))
      return CFxDate::NullDate();
    return PlatformEncodeDate(y, m, d);
  } catch (...) {
    return CFxDate::NullDate();
  }
}

}  // namespace uCoreFunc

// ---- CFxString

Integer CFxString::AnsiCompareStrWithStringSort(const String& s1, const String& s2, bool useLocale) {
  return ZOZString::CompareStrWithStringSort(s1, s2, useLocale);
}

Integer CFxString::AnsiCompareTextWithStringSort(const String& s1, const String& s2, bool useLocale) {
  return ZOZString::CompareTextWithStringSort(s1, s2, useLocale);
}

bool CFxString::AnsiSame(const String& aStr1, const String& aStr2) {
  return RARIduDedid::StrCompare(aStr1, aStr2, false) == 0;
}

// Changes aTo in place and also returns a copy of it. The delimiter is added only if both texts
// are non-empty, so a list can be built from an empty start without a leading delimiter.
String CFxString::Append(String& aTo, const String& aWhat, const String& aDelimiter) {
  aTo = uCoreFunc::AppendWithSeparator(aTo, aWhat, aDelimiter, false);
  return aTo;
}

String CFxString::AppendLines(String& aTo, const String& aWhat) { return Append(aTo, aWhat, u"\r\n"); }

String CFxString::Prepend(String& aTo, const String& aWhat, const String& aDelimiter) {
  // The arguments are swapped so that the new text comes first; the rule for empty texts stays the
  // same.
  aTo = uCoreFunc::AppendWithSeparator(aWhat, aTo, aDelimiter, false);
  return aTo;
}

String CFxString::PrependLines(String& aTo, const String& aWhat) { return Prepend(aTo, aWhat, u"\r\n"); }

bool CFxString::AnsiSearchTokensInText(const String& aSearching, const String& aSearched) {
  auto fold = [](const String& s) { return ZOZEncoding::RemoveDiacritics(AnsiLowerCase(s)); };
  const String searched = fold(aSearched);
  // GetToken consumes its argument, so the loop works on a copy. Tokens match as substrings, in
  // any order, and a search text without tokens matches everything.
  String rest = aSearching;
  for (;;) {
    const String token = uCoreFunc::GetToken(rest, u" ");
    if (token.empty()) return true;
    if (searched.find(fold(token)) == String::npos) return false;
  }
}

// The replacement is inserted once for each hit, so a run of three listed characters gives three
// replacements. Inserted text is not examined again.
String CFxString::ExcludeChars(const String& aText, const String& aChars, const String& aReplacement) {
  String result;
  result.reserve(aText.size());
  for (Char c : aText) {
    if (aChars.find(c) != String::npos)
      result += aReplacement;
    else
      result += c;
  }
  return result;
}

String CFxString::GetBefore(const String& aText, const String& aSeparators) {
  String result = aText;
  // Each separator cuts what the previous one left, so the text can only get shorter from step to
  // step.
  for (Char c : aSeparators) result = RARIduDedid::StrBefore(String(1, c), result);
  return result;
}

// Line breaks come out as CR LF whatever the text used, and the last line gets one too, even if
// the text had none at its end.
String CFxString::IndentLines(const String& aWhat, const String& aIndentStr) {
  TOwned<TStringList> lines(New<TStringList>());
  lines->SetText(aWhat);
  String result;
  for (Integer i = 0; i < lines->Count(); ++i) result += aIndentStr + lines->Strings(i) + u"\r\n";
  return result;
}

bool CFxString::IsBlank(const String& aStr) { return ZOZString::IsBlank(aStr); }

Integer CFxString::PosRight(const String& aSubStr, const String& aStr) {
  // An empty search text must be caught here, since rfind would report it as found at the end. The
  // result counts from 1, with 0 for not found.
  if (aSubStr.empty() || aSubStr.size() > aStr.size()) return 0;
  const size_t p = aStr.rfind(aSubStr);
  return p == String::npos ? 0 : static_cast<Integer>(p) + 1;
}

String CFxString::RemoveXmlBannedChars(const String& aText) {
  return uCoreFunc::TranslateChars(aText, XmlBannedChars(), String());
}

void CFxString::TokensToList(const String& aStr, const String& aSeparators, TStrings* aList, bool aClear) {
  if (!aList) AssertFailed(String(), "uCoreFunc", 1709);
  if (aClear) aList->Clear();
  String rest = aStr;
  // The first empty token ends the loop. With aClear false the tokens are added behind the entries
  // already in the list.
  for (;;) {
    const String token = uCoreFunc::GetToken(rest, aSeparators);
    if (token.empty()) break;
    aList->Add(token);
  }
}

String CFxString::Upper(const String& aText) { return RARIduDedid::StrUpper(aText); }
String CFxString::Lower(const String& aText) { return AnsiLowerCase(aText); }

// ---- CFxDate

namespace {

// TDateTime counts in days, so a millisecond is this fraction of 1.
constexpr double kOneMillisecond = 1.0 / 86400000.0;

const String& CountWord(int unit, int form) {
  // Czech count words: singular, 2 to 4, and 5 or more, of day, month and year.
  static const String words[3][3] = {{u"den", u"dny", u"dnů"},
                                     {u"měsíc", u"měsíce", u"měsíců"},
                                     {u"rok", u"roky", u"let"}};
  return words[unit][form];
}

// In Czech, zero and negative counts take the third form, as 5 does: 1 gives "den", 3 "dny", 0
// "dnů". A localization not named here gives an empty text.
String CountDescription(int unit, Integer count, const String& localization) {
  if (localization == u"CZ") return CountWord(unit, count == 1 ? 0 : (count >= 2 && count <= 4) ? 1 : 2);
  if (localization == u"EN") return CountWord(unit, count == 1 ? 0 : 1);
  return String();
}

// Callers pass the first of a month, so the result is again a first and no day has to be shortened
// to fit.
TDateTime IncOneMonth(TDateTime date) { return IncMonth(date, 1); }

// The Gregorian computus, valid for every year of the calendar (fixed Gauss constants
// would hold for 1900-2099 only).
TDateTime GregorianEaster(Integer year) {
  if (year < 1 || year > 9999) throw EConvertError(u"Invalid argument to date encode");
  const Integer a = year % 19, b = year / 100, c = year % 100;
  const Integer d = b / 4, e = b % 4, f = (b + 8) / 25, g = (b - f + 1) / 3;
  // h is the number of days from 21 March to the Easter full moon. For 2024, a = 10, b = 20, d = 5
  // and g = 6, so h = 214 % 30 = 4, that is 25 March.
  const Integer h = (19 * a + b - d - g + 15) % 30;
  const Integer i = c / 4, k = c % 4;
  // l leads on to the Sunday after that moon. The 32 keeps the dividend from going negative, as h
  // is at most 29 and k at most 3; C++ would otherwise return a negative remainder. For 2024, l =
  // 40 % 7 = 5.
  const Integer l = (32 + 2 * e + 2 * i - h - k) % 7;
  const Integer m = (a + 11 * h + 22 * l) / 451;
  // The sum encodes month and day together: for 2024, 4 + 5 + 114 = 123, so the month is 123 / 31
  // = 3 and the day 123 % 31 + 1 = 31, which is 31 March.
  const Integer month = (h + l - 7 * m + 114) / 31;
  const Integer day = (h + l - 7 * m + 114) % 31 + 1;
  return PlatformEncodeDate(year, month, day);
}

}  // namespace

bool CFxDate::IsNullDate(TDateTime aValue) { return CompareDateTime(aValue, NullDate()) == 0; }

Integer CFxDate::CompareDateTime(TDateTime aDateTime1, TDateTime aDateTime2) {
  const double a = aDateTime1, b = aDateTime2;
  // Day fractions obtained by different calculations can differ in their last bits, so an exact
  // comparison would separate equal times. IsNullDate and Equal rely on this tolerance.
  if (std::fabs(a - b) < kOneMillisecond) return 0;
  return a < b ? -1 : 1;
}

bool CFxDate::Equal(TDateTime aDateTime1, TDateTime aDateTime2) { return CompareDateTime(aDateTime1, aDateTime2) == 0; }

TDateTime CFxDate::EncodeDate(Integer aYear, Integer aMonth, Integer aDay) {
  return uCoreFunc::EncodeDateWindowed(aYear, aMonth, aDay);
}

// The year passes EncodeDate, so a year below 100 is moved to a near century here and in the
// month, quarter and half-year bounds built on this.
TDateTime CFxDate::StartOfMonth(Integer aYear, Integer aMonth) { return EncodeDate(aYear, aMonth, 1); }

TDateTime CFxDate::StartOfMonth(TDateTime aDate) {
  return StartOfMonth(uCoreFunc::YearOfDate(aDate), uCoreFunc::MonthOfDate(aDate));
}

TDateTime CFxDate::EndOfMonth(Integer aYear, Integer aMonth) {
  // Stepping back a day from the next month's first gives the right length for every month, leap
  // years included.
  return TDateTime(IncOneMonth(StartOfMonth(aYear, aMonth)) - 1);
}

TDateTime CFxDate::EndOfMonth(TDateTime aDate) {
  return EndOfMonth(uCoreFunc::YearOfDate(aDate), uCoreFunc::MonthOfDate(aDate));
}

Integer CFxDate::QuarterForMonth(Integer aMonth) {
  if (aMonth >= 1 && aMonth <= 3) return 1;
  if (aMonth >= 4 && aMonth <= 6) return 2;
  if (aMonth >= 7 && aMonth <= 9) return 3;
  // A month outside 1 to 12 also ends up here, as quarter 4.
  return 4;
}

Integer CFxDate::HalfYearForMonth(Integer aMonth) { return aMonth > 6 ? 2 : 1; }

TDateTime CFxDate::StartOfQuarter(TDateTime aDate) {
  // 3 * q - 2 is the first month of quarter q: May is in quarter 2, so the result is month 4.
  // EndOfQuarter uses 3 * q, here month 6.
  return StartOfMonth(uCoreFunc::YearOfDate(aDate), 3 * QuarterForMonth(uCoreFunc::MonthOfDate(aDate)) - 2);
}

TDateTime CFxDate::EndOfQuarter(TDateTime aDate) {
  return EndOfMonth(uCoreFunc::YearOfDate(aDate), 3 * QuarterForMonth(uCoreFunc::MonthOfDate(aDate)));
}

TDateTime CFxDate::StartOfHalfYear(TDateTime aDate) {
  // 6 * h - 5 gives month 1 or 7, and EndOfHalfYear's 6 * h gives 6 or 12.
  return StartOfMonth(uCoreFunc::YearOfDate(aDate), 6 * HalfYearForMonth(uCoreFunc::MonthOfDate(aDate)) - 5);
}

TDateTime CFxDate::EndOfHalfYear(TDateTime aDate) {
  return EndOfMonth(uCoreFunc::YearOfDate(aDate), 6 * HalfYearForMonth(uCoreFunc::MonthOfDate(aDate)));
}

Integer CFxDate::CountOfCalendarMonths(TDateTime aDateFrom, TDateTime aDateTo) {
  TDateTime s = StartOfMonth(aDateFrom);
  // A start later than the first at midnight leaves its month incomplete, so counting begins with
  // the next one. From 15 January to 31 March, February and March are counted, giving 2. An end
  // before the first full month gives 0.
  if (aDateFrom > s) s = IncOneMonth(s);
  Integer count = 0;
  while (aDateTo >= IncOneMonth(s) - 1) {
    ++count;
    s = IncOneMonth(s);
  }
  return count;
}

bool CFxDate::DateIsInPreviousMonths(TDateTime aFirstDate, TDateTime aSecondDate) {
  return EndOfMonth(aFirstDate) < StartOfMonth(aSecondDate);
}

Integer CFxDate::DayOfTheWeek(TDateTime aDate) { return ::DayOfTheWeek(aDate); }

Integer CFxDate::WeekNumber(TDateTime aDate) {
  const TDateTime j = PlatformEncodeDate(uCoreFunc::YearOfDate(aDate), 1, 1);
  const Integer w = DayOfTheWeek(j);
  // 8 - w is the number of days from 1 January to the first Sunday, and n counts the weeks begun
  // after it. In 2024, 1 January is a Monday, so 8 January gives ceil(1 / 7) = 1 and, as w is at
  // most 4, week 2.
  const auto n = static_cast<Integer>(std::ceil((aDate - (8 - w) - j + 1) / 7.0));
  if (w <= 4) return n + 1;
  return n == 0 ? 53 : n;
}

TDateTime CFxDate::BeginOfWeekDate(Integer aYear, Integer aWeekNr) {
  const TDateTime j = PlatformEncodeDate(aYear, 1, 1);
  const Integer w = DayOfTheWeek(j);
  // Finds the Monday of week 1, from which each further week is seven days on. In 2021, 1 January
  // is a Friday (w = 5), so this is j + 3, 4 January, and week 2 begins on 11 January.
  const double monday = w < 4 ? j - w + 1 : j - w + 8;
  return TDateTime(monday + 7.0 * (aWeekNr - 1));
}

TDateTime CFxDate::EasterDate(Integer aYear) {
  // A two-digit year means the same year as in EncodeDate, so the computus runs on that.
  if (aYear < 100) aYear = uCoreFunc::YearOfDate(EncodeDate(aYear, 1, 1));
  return GregorianEaster(aYear);
}

bool CFxDate::DateIsHoliday(TDateTime aDate) { return DateIsHoliday(aDate, CFxLocalization::Kind()); }

bool CFxDate::DateIsHoliday(TDateTime aDate, Integer localizationKind) {
  if (aDate != std::floor(aDate.Value)) return false;  // a time of day is never a holiday
  const Integer year = uCoreFunc::YearOfDate(aDate);
  const bool slovak = localizationKind == CFxLocalization::lkSlovak;
  // Exact comparison works because the date was shown above to be a whole day and encoded dates
  // are whole as well.
  auto is = [&](Integer month, Integer day) { return aDate.Value == PlatformEncodeDate(year, month, day).Value; };
  const TDateTime easter = GregorianEaster(year);
  // These fixed days hold for both localizations; the lists at the end add those of one country
  // only.
  if (is(1, 1) || is(5, 1) || is(5, 8) || is(7, 5) || is(11, 17) || is(12, 24) || is(12, 25) || is(12, 26))
    return true;
  if (aDate.Value == easter + 1) return true;
  // Good Friday has been a Czech public holiday since 2016, hence the year test; for Slovakia it
  // counts in any year.
  if (aDate.Value == easter - 2 && (slovak || year >= 2016)) return true;
  if (slovak) return is(1, 6) || is(8, 29) || is(9, 1) || is(9, 15) || is(11, 1);
  // Any kind other than lkSlovak gets this list.
  return is(7, 6) || is(9, 28) || is(10, 28);
}

String CFxDate::LongDateStr(TDateTime aDate) {
  return aDate == 0 ? String() : FormatDateTime(u"dddddd", aDate, CoreThreadSettings());
}

String CFxDate::ShortDateStr(TDateTime aDate) {
  return aDate == 0 ? String() : FormatDateTime(u"ddddd", aDate, CoreThreadSettings());
}

String CFxDate::ShortDateTimeFormat() {
  const TFormatSettings fs = CoreThreadSettings();
  return fs.ShortDateFormat + u" " + fs.ShortTimeFormat;
}

// Unlike LongDateStr and ShortDateStr, this does not turn the date 0 into an empty text.
String CFxDate::ShortDateTimeStr(TDateTime aDate) {
  return FormatDateTime(ShortDateTimeFormat(), aDate, CoreThreadSettings());
}

namespace {

// An empty argument keeps the thread's own setting. Only the first character of the separator is
// used.
TFormatSettings DateOverrides(const String& shortDateFormat, const String& dateSeparator) {
  TFormatSettings fs = CoreThreadSettings();
  if (!shortDateFormat.empty()) fs.ShortDateFormat = shortDateFormat;
  if (!dateSeparator.empty()) fs.DateSeparator = dateSeparator[0];
  return fs;
}

[[noreturn]] void CoreRaiseNotValidDate(const String& text) {
  throw EConvertError(Format(u"'%s' is not a valid date", {text}));
}

}  // namespace

String CFxDate::DateToStr(TDateTime aDate, const String& aShortDateFormat, const String& aDateSeparator) {
  return ::DateToStr(aDate, DateOverrides(aShortDateFormat, aDateSeparator));
}

TDateTime CFxDate::StrToDateEx(const String& aStr, const String& aShortDateFormat, const String& aDateSeparator) {
  return ::StrToDate(aStr, DateOverrides(aShortDateFormat, aDateSeparator));
}

// Exceptions are reported as false as well, so StrToDate can give one uniform message for every
// failure.
bool CFxDate::TryStrToDate(const String& aStrDate, TDateTime& aDate) {
  try {
    return CFxDateTime::TryStrToDateFmt(CoreThreadSettings().ShortDateFormat, aStrDate, aDate);
  } catch (...) {
    return false;
  }
}

TDateTime CFxDate::StrToDate(const String& aStrDate) {
  TDateTime result;
  if (!TryStrToDate(aStrDate, result)) CoreRaiseNotValidDate(aStrDate);
  return result;
}

bool CFxDate::TryStrToDateTime(const String& aStrDate, TDateTime& aDate) {
  // The short date and short time formats of the thread, as the platform parses them.
  try {
    return ::TryStrToDateTime(aStrDate, aDate, CoreThreadSettings());
  } catch (...) {
    return false;
  }
}

TDateTime CFxDate::StrToDateTime(const String& aStrDate) {
  TDateTime result;
  if (!TryStrToDateTime(aStrDate, result)) CoreRaiseNotValidDate(aStrDate);
  return result;
}

// Raises on text that is not numeric, ignores characters after the eighth, and moves a year below
// 100 to a near century.
TDateTime CFxDate::YYYYMMDDToDate(const String& aYYYYMMDD) {
  return EncodeDate(StrToInt(Copy(aYYYYMMDD, 1, 4)), StrToInt(Copy(aYYYYMMDD, 5, 2)),
                    StrToInt(Copy(aYYYYMMDD, 7, 2)));
}

String CFxDate::DateToYYYYMMDD(TDateTime aDate) { return FormatDateTime(u"YYYYMMDD", aDate, CoreThreadSettings()); }

String CFxDate::DayDescription(Integer count, const String& aLocalization) {
  return CountDescription(0, count, aLocalization);
}

String CFxDate::MonthDescription(Integer count, const String& aLocalization) {
  return CountDescription(1, count, aLocalization);
}

String CFxDate::YearDescription(Integer count, const String& aLocalization) {
  return CountDescription(2, count, aLocalization);
}

String CFxDate::DateToDayAndHours(const String& aFormat, TDateTime aDate, const String& aDayText,
                                  const String& aHourText) {
  // The keywords NULL, DAYS and TIME are recognised in any letter case. With neither DAYS nor
  // TIME, the upper-cased text itself serves as the date format.
  const String format = UpperCase(aFormat);
  if (Pos(u"NULL", format) > 0 && aDate == 0) return String();
  const bool days = Pos(u"DAYS", format) > 0;
  const bool time = Pos(u"TIME", format) > 0;
  const TFormatSettings fs = CoreThreadSettings();
  if (!days && !time) return FormatDateTime(format, aDate, fs);
  String dayPart, timePart;
  if (days) dayPart = IntToStr(static_cast<Int64>(std::trunc(aDate.Value)));
  if (time) {
    timePart = FormatDateTime(u"T", aDate, fs);
    // A colon in second place means a one-digit hour, which is padded: "9:05" becomes "09:05".
    if (Pos(u":", timePart) == 2) timePart = u"0" + timePart;
  }
  String result = dayPart;
  if (!aDayText.empty()) result += u" " + aDayText;
  if (!timePart.empty()) {
    result += u" " + timePart;
    if (!aHourText.empty()) result += u" " + aHourText;
  }
  // Removes the leading blank that remains when the day part is empty.
  return ZOZString::Trim(result, u" ");
}

TDateTime CFxDate::AddHours(TDateTime aDate, double aHours) {
  // The limit also keeps the conversion to Int64 below defined, since NaN, infinity or a huge
  // value has no integer counterpart.
  if (!std::isfinite(aHours) || std::fabs(aHours) > 1e12) throw EConvertError(u"Invalid argument to time encode");
  const auto f = static_cast<Int64>(std::floor(aHours));
  const auto days = static_cast<Word>(f / 24);
  const Int64 h = f % 24;
  // What remains after whole days and hours, in minutes with the fraction dropped. For 25.5 hours,
  // f = 25, days = 1, h = 1 and m = 30. If the day count wrapped in its Word, this value becomes
  // far too large and the time encoding rejects it.
  const auto m = static_cast<Int64>((aHours - 24.0 * days - static_cast<double>(h)) * 60);
  // A negative hour or minute is rejected by the time encoding.
  const auto toWord = [](Int64 v) { return static_cast<Word>(v < 0 || v > 65535 ? 65535 : v); };
  return TDateTime(aDate + days + EncodeTime(toWord(h), toWord(m), 0, 0));
}

TpmIntervalsStates CFxDate::CheckIntervalsState(TStringList* aIntervals) {
  TpmIntervalsStates result = 0;
  if (!aIntervals) return result;
  // Each entry is compared only with the one before it, so order matters; for YYYYMMDD text,
  // alphabetical order is also chronological.
  aIntervals->Sort();
  constexpr TpmIntervalsStates continuous = 1u << tistContinuous;
  constexpr TpmIntervalsStates any = (1u << tistContinuous) | (1u << tistDiscontinuous) |
                                     (1u << tistOverlapped) | (1u << tistReverted);
  double p = 0;
  for (Integer i = 0; i < aIntervals->Count(); ++i) {
    const String entry = aIntervals->Strings(i);
    const Integer bar = Pos(u"|", entry);
    double s = -1, e = -1;
    if (bar > 0) {
      s = YYYYMMDDToDate(Copy(entry, 1, bar - 1));
      e = YYYYMMDDToDate(Copy(entry, bar + 1, 8));
    }
    if (s > e) {
      // The flags add up over the list, but one irregular entry removes the continuous flag for
      // good.
      result = (result | (1u << tistReverted)) & ~continuous;
    } else if (i == 0) {
      result = continuous;
    } else if (s != p + 1) {
      // Dates are whole days, so a gapless successor starts at p + 1. After an interval ending 31
      // January, a start on 1 February is continuous, one on 31 January overlaps and one on 3
      // February leaves a gap.
      result |= s < p + 1 ? (1u << tistOverlapped) : (1u << tistDiscontinuous);
      result &= ~continuous;
    } else if ((result & any) == 0) {
      result |= continuous;
    }
    // The later bound counts as the end, so a reversed entry still gives the next one a sensible
    // point of comparison.
    p = s > e ? s : e;
  }
  return result;
}
