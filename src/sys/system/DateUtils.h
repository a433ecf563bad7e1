// Dates and times: TDateTime counts days since 1899-12-30, the fraction is the time of
// day. Encoding, decoding, month arithmetic, the date-format texts and their parsing,
// and local and UTC time.
#pragma once

#include <functional>

#include "sys/system/FormatSettings.h"
#include "sys/system/Types.h"

constexpr double UnixDateDelta = 25569.0;  // 1970-01-01
constexpr double MSecsPerDay = 86400000.0;
constexpr double SecsPerDay = 86400.0;
constexpr Integer DateDelta = 693594;  // days from 0001-01-01 to 1899-12-30

bool IsLeapYear(Word year);
Word DaysInAMonth(Word year, Word month);  // 0 for a month outside 1..12
Word DaysInMonth(TDateTime value);

// Encode* raise EConvertError "Invalid argument to date encode" / "... time encode".
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& out);
TDateTime EncodeDate(Word year, Word month, Word day);
bool TryEncodeTime(Word hour, Word minute, Word second, Word msec, TDateTime& out);
TDateTime EncodeTime(Word hour, Word minute, Word second, Word msec);
bool TryEncodeDateTime(Word year, Word month, Word day, Word hour, Word minute, Word second, Word msec,
                       TDateTime& out);
TDateTime EncodeDateTime(Word year, Word month, Word day, Word hour, Word minute, Word second, Word msec);
// A value outside years 1 to 9999 decodes to zeros (DecodeDateFully answers false).
void DecodeDate(TDateTime value, Word& year, Word& month, Word& day);
bool DecodeDateFully(TDateTime value, Word& year, Word& month, Word& day, Word& dayOfWeek);
void DecodeTime(TDateTime value, Word& hour, Word& minute, Word& second, Word& msec);
Word DayOfWeek(TDateTime value);     // 1 = Sunday .. 7 = Saturday
Word DayOfTheWeek(TDateTime value);  // 1 = Monday .. 7 = Sunday
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);
// Same day in the month `months` away, clamped to that month's last day; time kept.
TDateTime IncMonth(TDateTime value, Integer months = 1);

// The local date and time now. Tests install a source; an empty one restores the clock.
TDateTime Now();
TDateTime Date();
using TNowSource = std::function<TDateTime()>;
TNowSource SetNowSource(TNowSource source);

// Local time and UTC at the given instant, with the time zone of the process (TZ).
TDateTime LocalToUTC(TDateTime local);
TDateTime UTCToLocal(TDateTime utc);

// A year below 100 placed in the hundred years that begin `window` years before the
// current year; years of 100 and more stay, -1 is the current year.
Integer ExpandYear(Integer year, Integer window, Integer currentYear);

// The date-format texts: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes after h),
// yy yyyy, h hh, n nn, s ss, z zzz, t tt, c, am/pm a/p ampm, "/" and ":" separators,
// quoted literals.
String FormatDateTime(const String& format, TDateTime value, const TFormatSettings& fs);
String FormatDateTime(const String& format, TDateTime value);
String DateTimeToStr(TDateTime value, const TFormatSettings& fs);
String DateToStr(TDateTime value, const TFormatSettings& fs);
String TimeToStr(TDateTime value, const TFormatSettings& fs);

// Parsing by the short date format's order and the separators; the whole text must be
// consumed. Str* raise EConvertError "'%s' is not a valid date and time" (date, time).
bool TryStrToDateTime(const String& s, TDateTime& out, const TFormatSettings& fs);
TDateTime StrToDateTime(const String& s, const TFormatSettings& fs);
bool TryStrToDate(const String& s, TDateTime& out, const TFormatSettings& fs);
TDateTime StrToDate(const String& s, const TFormatSettings& fs);
bool TryStrToTime(const String& s, TDateTime& out, const TFormatSettings& fs);
TDateTime StrToTime(const String& s, const TFormatSettings& fs);

enum TDateOrder { doMDY, doDMY, doYMD };
// The order of a date-format text: the first of D, E or Y, M decides; `fallback` when none.
TDateOrder GetDateOrder(const String& format, TDateOrder fallback);

// Which years of a date text the two-digit-year window places: those written with one
// or two digits ("0024" is the year 24), or every year below 100 however written.
enum TYearExpansion { yeTwoDigitsWritten, yeBelowHundred };

// The classic date scanner: number, separator, number[, separator, number], an optional
// trailing separator and blanks, from position `pos` (0-based) onward. A number is
// one or more digits and takes no further digit once its value reached 1,000.
bool ScanDate(const String& s, size_t& pos, TDateTime& out, TDateOrder order, Char separator,
              bool skipToDigit, Integer yearWindow, TYearExpansion expansion);

void InitializeDateUtils();
void FinalizeDateUtils();
