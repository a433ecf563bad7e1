// Core functions of the business code: text and value helpers, the object-ID text, the
// float facade and the calendar helpers.
#pragma once

#include <initializer_list>
#include <vector>

#include "runtime/iZOZFloats.h"
#include "sys/system/DateUtils.h"
#include "sys/system/Types.h"
#include "sys/system/Variant.h"

class TStrings;
class TStringList;

namespace uCoreFunc {

// The 10-character object ID of a number in a site. An ordinary site (neither "~~"
// nor "##", and holding no "~" or "#", else an assertion fails) takes the base-36
// digits least significant first, padded with "0" to 10 - length(site), followed by
// the site; the special sites "~~" and "##" give their mark and nine digits, most
// significant first. A negative number gives the text of 0; a number with more
// digits than the ID holds raises EArgumentOutOfRangeException.
String IntToOID(Int64 number, const String& site);
// The number of an ID (characters 1 to 8, or 2 to 10 after a "~" or "#" mark); a
// character outside the alphabet counts as -1, a missing one as 0.
Int64 OIDToInt(const String& oid);
// Not 10 characters, "0000000000", or blanks and control characters only.
bool IsEmptyOID(const String& text);
// Longer than 2 characters and ending in "_ID", or exactly "OBJID" (letter case ignored).
bool IsIDFieldName(const String& name);
// An ordinary ID whose 8th character is "0".
bool IsSystemOID(const String& text);

// An empty text gives the addition, an empty addition the text, else
// text + separator (+ " ") + addition.
String AppendWithSeparator(const String& text, const String& addition, const String& separator, bool withBlank);
String AppendWithComma(const String& text, const String& addition);  // joined by ", "
String GetToken(String& text, const String& separators);   // the first token; text keeps the rest
String GetTokenR(String& text, const String& separators);  // the last token
void TokenToStrings(const String& text, Char separator, TStrings* list, bool skipBlank);
// The trimmed part from position up to the next separator (or the end); position moves
// past that separator.
String NextPart(const String& text, const String& separator, Integer& position);
String TrimChars(const String& text, const String& chars);
String TrimCharsR(const String& text, const String& chars);
Integer CharPos(const String& chars, const String& text);
Integer StrPos(const String& subText, const String& text);
Integer CharCount(Char ch, const String& text);
String RestFrom(const String& text, Integer position);
String LeftStr(const String& text, Integer n);
String RightStr(const String& text, Integer n);
bool IsBlankStr(const String& text);
// Each character found at position i of fromChars becomes the i-th of toChars, or is
// dropped when toChars is shorter.
String TranslateChars(const String& text, const String& fromChars, const String& toChars);
String AddBackslash(const String& text);
String IncludeBackslash(const String& text);
String RemoveBackslash(const String& text);
String TrimAndAddBackslash(const String& text);
String JoinPath(std::initializer_list<String> parts);
String JoinPath(const std::vector<String>& parts);
bool CreateTempFile(String& fileName);
String FloatToStrDot(double value);
// Never raises: a blank or unreadable text gives 0.
double StrDotToFloat(const String& text);
// Rounds by the rounding setting of a precision kind (0..3; others take 3).
double RoundByKind(double value, Integer kind);
String BoolToAN(bool value);
bool ANToBool(const String& text);
String BoolToTrueFalse(bool value);
bool TrueFalseToBool(const String& text);
Integer MinInt(Integer a, Integer b);
Integer MaxInt(Integer a, Integer b);
void SwapInt(Integer& a, Integer& b);
Integer IfThenInt(bool condition, Integer ifTrue, Integer ifFalse);
String IfThenStr(bool condition, const String& ifTrue, const String& ifFalse);
Variant IfThenVariant(bool condition, const Variant& ifTrue, const Variant& ifFalse);

// Calendar
Integer YearOfDate(TDateTime date);
Integer MonthOfDate(TDateTime date);
Integer DayOfDate(TDateTime date);
Integer DatePart(TDateTime date, Integer selector);  // 0 year, 1 month, 2 day, else 0
// A year below 100 goes to the century nearest to the current year (the later on a tie).
TDateTime EncodeDateWindowed(Integer year, Integer month, Integer day);
String DateToCompactStr(TDateTime date);  // "yyyymmdd", "" for the date 0
TDateTime CompactStrToDate(const String& text);  // never raises; 0 when unreadable

}  // namespace uCoreFunc

// The float functions for the business layers.
class CFxFloat : private ZOZFloat {
 public:
  CFxFloat() = delete;
#define PM_CFX_FLOAT_USING(Name) \
  using ZOZFloat::Name;          \
  using ZOZFloat::Name##2;       \
  using ZOZFloat::Name##3;       \
  using ZOZFloat::Name##4;       \
  using ZOZFloat::Name##5;       \
  using ZOZFloat::Name##6;
  PM_CFX_FLOAT_USING(Between)
  PM_CFX_FLOAT_USING(Compare)
  PM_CFX_FLOAT_USING(DivideDef)
  PM_CFX_FLOAT_USING(Equal)
  PM_CFX_FLOAT_USING(GreaterOrEqual)
  PM_CFX_FLOAT_USING(GreaterThan)
  PM_CFX_FLOAT_USING(IsZero)
  PM_CFX_FLOAT_USING(LessOrEqual)
  PM_CFX_FLOAT_USING(LessThan)
  PM_CFX_FLOAT_USING(Max)
  PM_CFX_FLOAT_USING(Min)
#undef PM_CFX_FLOAT_USING
  using ZOZFloat::DecimalPlacesCount;
  using ZOZFloat::FloatToStr;
  using ZOZFloat::FloatToStrF;
  using ZOZFloat::Format;
  using ZOZFloat::FormatFloat;
  using ZOZFloat::Round;
  using ZOZFloat::RoundArithmetic;
  using ZOZFloat::RoundByValue;
  using ZOZFloat::RoundDown;
  using ZOZFloat::RoundUp;
  using ZOZFloat::StrToFloat;
  using ZOZFloat::StrToFloatDef;
  using ZOZFloat::TextToFloat;
  using ZOZFloat::TryStrToFloat;
};

class CFxString {
 public:
  CFxString() = delete;
  static Integer AnsiCompareStrWithStringSort(const String& s1, const String& s2, bool useLocale);
  static Integer AnsiCompareTextWithStringSort(const String& s1, const String& s2, bool useLocale);
  static bool AnsiSame(const String& aStr1, const String& aStr2);
  static String Append(String& aTo, const String& aWhat, const String& aDelimiter);
  static String AppendLines(String& aTo, const String& aWhat);
  static String Prepend(String& aTo, const String& aWhat, const String& aDelimiter);
  static String PrependLines(String& aTo, const String& aWhat);
  // Every blank-separated token of aSearching occurs in aSearched, case and diacritics ignored.
  static bool AnsiSearchTokensInText(const String& aSearching, const String& aSearched);
  static String ExcludeChars(const String& aText, const String& aChars, const String& aReplacement);
  static String GetBefore(const String& aText, const String& aSeparators);
  static String IndentLines(const String& aWhat, const String& aIndentStr);
  static bool IsBlank(const String& aStr);
  static Integer PosRight(const String& aSubStr, const String& aStr);
  static String RemoveXmlBannedChars(const String& aText);
  static void TokensToList(const String& aStr, const String& aSeparators, TStrings* aList, bool aClear);
  static String Upper(const String& aText);
  static String Lower(const String& aText);
};

enum TPmIntervalsState { tistContinuous, tistDiscontinuous, tistOverlapped, tistNone, tistReverted };
using TpmIntervalsStates = unsigned;  // bit (1 << state)

class CFxDate {
 public:
  CFxDate() = delete;
  static TDateTime NullDate() { return TDateTime(0.0); }
  static bool IsNullDate(TDateTime aValue);
  static Integer CompareDateTime(TDateTime aDateTime1, TDateTime aDateTime2);  // equal within 1 ms
  static bool Equal(TDateTime aDateTime1, TDateTime aDateTime2);
  static Integer GetYear(TDateTime aDate) { return uCoreFunc::YearOfDate(aDate); }
  static Integer GetMonth(TDateTime aDate) { return uCoreFunc::MonthOfDate(aDate); }
  static Integer GetDay(TDateTime aDate) { return uCoreFunc::DayOfDate(aDate); }
  static Integer DecodeDate(TDateTime aDate, Integer whatToReturn) { return uCoreFunc::DatePart(aDate, whatToReturn); }
  static TDateTime EncodeDate(Integer aYear, Integer aMonth, Integer aDay);
  static TDateTime StartOfMonth(Integer aYear, Integer aMonth);
  static TDateTime StartOfMonth(TDateTime aDate);
  static TDateTime EndOfMonth(Integer aYear, Integer aMonth);  // the last day at midnight
  static TDateTime EndOfMonth(TDateTime aDate);
  static Integer QuarterForMonth(Integer aMonth);
  static Integer HalfYearForMonth(Integer aMonth);
  static TDateTime StartOfQuarter(TDateTime aDate);
  static TDateTime EndOfQuarter(TDateTime aDate);
  static TDateTime StartOfHalfYear(TDateTime aDate);
  static TDateTime EndOfHalfYear(TDateTime aDate);
  // Whole calendar months beginning at or after from whose last day is not after to.
  static Integer CountOfCalendarMonths(TDateTime aDateFrom, TDateTime aDateTo);
  static bool DateIsInPreviousMonths(TDateTime aFirstDate, TDateTime aSecondDate);
  static Integer DayOfTheWeek(TDateTime aDate);  // Monday 1 .. Sunday 7
  static Integer WeekNumber(TDateTime aDate);
  static TDateTime BeginOfWeekDate(Integer aYear, Integer aWeekNr);
  static TDateTime EasterDate(Integer aYear);
  // Public holidays of the build's localization, or of the one given.
  static bool DateIsHoliday(TDateTime aDate);
  static bool DateIsHoliday(TDateTime aDate, Integer localizationKind);
  static String LongDateStr(TDateTime aDate);
  static String ShortDateStr(TDateTime aDate);
  static String ShortDateTimeFormat();
  static String ShortDateTimeStr(TDateTime aDate);
  static String DateToStr(TDateTime aDate, const String& aShortDateFormat, const String& aDateSeparator);
  static TDateTime StrToDateEx(const String& aStr, const String& aShortDateFormat, const String& aDateSeparator);
  static bool TryStrToDate(const String& aStrDate, TDateTime& aDate);
  static TDateTime StrToDate(const String& aStrDate);
  static bool TryStrToDateTime(const String& aStrDate, TDateTime& aDate);
  static TDateTime StrToDateTime(const String& aStrDate);
  static TDateTime YYYYMMDDToDate(const String& aYYYYMMDD);
  static String DateToYYYYMMDD(TDateTime aDate);
  // Czech count words for "CZ", singular and plural for "EN", else "".
  static String DayDescription(Integer count, const String& aLocalization);
  static String MonthDescription(Integer count, const String& aLocalization);
  static String YearDescription(Integer count, const String& aLocalization);
  static String DateToDayAndHours(const String& aFormat, TDateTime aDate, const String& aDayText,
                                  const String& aHourText);
  static TDateTime AddHours(TDateTime aDate, double aHours);
  // Sorts the "YYYYMMDD|YYYYMMDD" entries in place.
  static TpmIntervalsStates CheckIntervalsState(TStringList* aIntervals);
};
