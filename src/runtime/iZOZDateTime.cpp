/*
 * Formats and parses dates, times and durations and steps dates by months, using format settings
 * that each thread builds on first use. One copy serves ZOZFormatSettings, which hands out
 * duplicates; the second is taken from the first and serves functions of CFxDateTime. Parsing by
 * an explicit format lays the text over the format field by field and falls back to a free scan.
 * The ISO and JSON functions convert between local time and UTC. InitializeZOZDateTime registers
 * the procedures that free both copies for a thread, and FinalizeZOZDateTime takes them off again.
 */
#include "runtime/iZOZDateTime.h"

#include <cmath>
#include <memory>

#include "runtime/iZOZSystem.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/system/Exceptions.h"
#include "sys/system/FloatText.h"
#include "sys/system/Format.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Strings.h"

namespace {

// Plain pointers: thread-local objects with destructors would outlive an unloaded
// module. The per-thread finalizers free them.
thread_local TFormatSettings* tThreadSettings = nullptr;  // ZOZFormatSettings
thread_local TFormatSettings* tDateSettings = nullptr;    // CFxDateTime's own copy

void FinalizeThreadSettings() {
  delete tThreadSettings;
  // Reset so that a later request in the same thread builds new settings instead of using freed
  // memory.
  tThreadSettings = nullptr;
}
void FinalizeDateSettings() {
  delete tDateSettings;
  tDateSettings = nullptr;
}

TFormatSettings& ThreadSettings() {
  if (!tThreadSettings) {
    // Held by a unique_ptr until corrected: if Correct throws, nothing leaks and the thread
    // pointer stays null, so the next call starts afresh.
    auto fs = std::make_unique<TFormatSettings>(TFormatSettings::Create(SystemLocaleName()));
    ZOZFormatSettings::Correct(*fs);
    tThreadSettings = fs.release();
  }
  return *tThreadSettings;
}

const TFormatSettings& DateSettings() {
  // A snapshot of the thread's settings at the first call; a later CorrectFormatSettings changes
  // the other copy and does not reach this one.
  if (!tDateSettings) tDateSettings = new TFormatSettings(ZOZFormatSettings::New());
  return *tDateSettings;
}

bool DigitsToInt(const String& s, Integer& out) {
  // Nine digits reach at most 999999999, which fits a 32-bit Integer, so the loop cannot overflow.
  // Signs and blanks fail too, and out is written only on success.
  if (s.empty() || s.size() > 9) return false;
  Integer v = 0;
  for (Char c : s) {
    if (!IsDigit(c)) return false;
    v = v * 10 + (c - u'0');
  }
  out = v;
  return true;
}

Integer CurrentYear() {
  Word y, m, d;
  DecodeDate(Now(), y, m, d);
  return y;
}

Integer CurrentMonth() {
  Word y, m, d;
  DecodeDate(Now(), y, m, d);
  return m;
}

// One field of the explicit-format parser (see TryStrToDateFmt).
Integer MaskValue(const String& fmt, const String& s, Char c, int n, Integer blank, Integer def,
                  const TFormatSettings& fs) {
  // Text and format are matched position by position, so a text longer than the format cannot be
  // laid over it and counts as if the field were absent.
  if (s.size() > fmt.size()) return def;
  size_t len = std::min(fmt.size(), s.size());
  // n is the run of letters looked for: 3 asks for a month's name, 1 for digits. No such run means
  // the format lacks the field, which gives def.
  size_t run = fmt.find(String(static_cast<size_t>(n), c));
  if (run == String::npos) return def;
  // Collects the characters standing under the field's letter, without blanks. With "DD.MM.YYYY"
  // and "05.03.2024" the letter M yields "03", hence 3.
  String got;
  for (size_t i = run; i < len; ++i)
    if (fmt[i] == c && s[i] != u' ') got += s[i];
  if (got.empty()) return blank;
  if (n > 1) {
    for (int m = 0; m < 12; ++m)
      if (AnsiSameText(fs.LongMonthNames[m].substr(0, got.size()), got)) return m + 1;
    return -1;
  }
  Integer v;
  return DigitsToInt(got, v) ? v : -1;
}

bool TryDate(Integer y, Integer m, Integer d, TDateTime& out) {
  // Tested before the casts to Word, where a -1 from MaskValue would wrap to 65535.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  return TryEncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d), out);
}

Integer IsoPiece(const String& s, Integer index, Integer count) {
  String piece = Copy(s, index, count);
  // A piece beyond the end of the text is 0, which is how omitted minutes, seconds and
  // milliseconds get their value. The index counts from 1.
  if (piece.empty()) return 0;
  Integer v;
  if (!DigitsToInt(piece, v)) throw EConvertError(u"'" + piece + u"' is not a valid integer value");
  return v;
}

// Out-of-range numbers become a value that no date or time field can have; a bare cast would wrap
// 65537 to a plausible 1.
Word CheckedWord(Integer v) { return static_cast<Word>(v < 0 || v > 65535 ? 65535 : v); }

[[noreturn]] void RaiseNotValidDate(const String& s) {
  throw EConvertError(u"'" + s + u"' is not a valid date and time");
}

// Chinese, Japanese and Korean: their date texts may carry the day's name after the date.
bool FarEastLocale() {
  const String name = SystemLocaleName();
  // Without a separator the search returns npos and the whole name is kept, so "ja" and "ja-JP"
  // both give "ja".
  const String lang = LowerCase(name.substr(0, name.find_first_of(u"-_")));
  return lang == u"ja" || lang == u"zh" || lang == u"ko";
}

bool StartsWithText(const String& s, size_t pos, const String& part) {
  // pos must not exceed the size of s, or the subtraction wraps. An empty part never matches;
  // otherwise an empty morning mark would stop the skipping of a day's name at once.
  return !part.empty() && s.size() - pos >= part.size() && SameText(s.substr(pos, part.size()), part);
}

// Past a day's name that a short date format with "ddd" leaves after the date: up to the
// time part (a digit or the morning or afternoon mark) or the end.
void SkipDayNameText(const String& s, size_t& pos, const TFormatSettings& fs) {
  if (pos >= s.size() || !FarEastLocale() || UpperCase(fs.ShortDateFormat).find(u"DDD") == String::npos) return;
  while (pos < s.size() && !IsDigit(s[pos]) && !StartsWithText(s, pos, fs.TimeAMString) &&
         !StartsWithText(s, pos, fs.TimePMString))
    ++pos;
}

}  // namespace

void ZOZFormatSettings::Correct(TFormatSettings& fs) {
  // The first character that is no blank, slash or listed field letter becomes the separator. The
  // slash is passed over because it is the format's placeholder for the separator. If nothing is
  // found, as in "d/M/yyyy", the separator stays as it was.
  for (Char c : fs.ShortDateFormat) {
    if (c == u' ' || c == u'/' || c == 0xA0 || c == u'D' || c == u'G' || c == u'M' || c == u'Y' || c == u'd' ||
        c == u'g' || c == u'm' || c == u'y')
      continue;
    fs.DateSeparator = c;
    break;
  }
  String f;
  // Literal separators turn into the placeholder, so formatting inserts whatever DateSeparator
  // holds. This needs the separator found above, hence the two passes.
  for (Char c : fs.ShortDateFormat)
    if (c != u' ' && c != 0xA0) f += (c == fs.DateSeparator && fs.DateSeparator != u'/') ? u'/' : c;
  fs.ShortDateFormat = f;
}

TFormatSettings ZOZFormatSettings::New() { return ThreadSettings(); }

void ZOZFormatSettings::CorrectFormatSettings() {
  TFormatSettings& global = FormatSettings();
  Correct(global);
  TFormatSettings& mine = ThreadSettings();
  // Only these two fields are carried over; the thread keeps its other settings, and other threads
  // are not touched.
  mine.DateSeparator = global.DateSeparator;
  mine.ShortDateFormat = global.ShortDateFormat;
}

String CFxDateTime::FormatDateTime(const String& format, TDateTime dateTime) {
  return ::FormatDateTime(format, dateTime, ThreadSettings());  // read only: no copy
}

String CFxDateTime::DateTimeToStr(TDateTime dateTime) { return ::DateTimeToStr(dateTime, ZOZFormatSettings::New()); }

String CFxDateTime::ToStr(TDateTime aDateTime) {
  const TFormatSettings& fs = DateSettings();
  return ::FormatDateTime(fs.ShortDateFormat + u" " + fs.LongTimeFormat, aDateTime, fs);
}

TDateTime CFxDateTime::StrToDateTime(const String& s) { return ::StrToDateTime(s, ZOZFormatSettings::New()); }

TDateTime CFxDateTime::StrToDateTimeDef(const String& s, TDateTime aDefault) {
  TDateTime r;
  return ::TryStrToDateTime(s, r, ZOZFormatSettings::New()) ? r : aDefault;
}

bool CFxDateTime::TryStrToDateTime(const String& s, TDateTime& value) {
  return ::TryStrToDateTime(s, value, ZOZFormatSettings::New());
}

String CFxDateTime::DefDateFormat() {
  const TFormatSettings& fs = DateSettings();
  // Only order and separator come from the settings; the widths are fixed, so "d/M/yyyy" with "."
  // gives "DD.MM.YYYY".
  String sep(1, fs.DateSeparator);
  switch (GetDateOrder(fs.ShortDateFormat, doMDY)) {
    case doMDY: return u"MM" + sep + u"DD" + sep + u"YYYY";
    case doDMY: return u"DD" + sep + u"MM" + sep + u"YYYY";
    default: return u"YYYY" + sep + u"MM" + sep + u"DD";
  }
}

String CFxDateTime::DefDateMask(Char blanksChar) {
  bool ymd = GetDateOrder(DateSettings().ShortDateFormat, doMDY) == doYMD;
  return String(ymd ? u"!9999/99/99;1;" : u"!99/99/9999;1;") + blanksChar;
}

bool CFxDateTime::ValidDate(TDateTime aDate) {
  Word y, m, d;
  DecodeDate(aDate, y, m, d);
  return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInAMonth(y, m);
}

Integer CFxDateTime::ExpandYear(Integer year, Integer currentYear) {
  // The current year is a parameter, so the result does not depend on the clock.
  return ::ExpandYear(year, TwoDigitYearWindow, currentYear);
}

bool CFxDateTime::TryStrToDateFmt(const String& dateFormat, const String& s, TDateTime& aDate) {
  // Empty text is a valid "no date" and succeeds with NullDate, so callers that need a date must
  // test for it.
  if (s.empty()) {
    aDate = TDateTime(NullDate);
    return true;
  }
  const TFormatSettings& fs = DateSettings();
  const String fmt = UpperCase(dateFormat);
  // 0 means that no month name could be taken from the format, and the numeric month is tried
  // next. A month left blank there becomes the current month.
  Integer month = MaskValue(fmt, s, u'M', 3, -1, 0, fs);
  if (month == 0) month = MaskValue(fmt, s, u'M', 1, CurrentMonth(), 0, fs);
  // A format without a day means the first of the month: "MM/YYYY" with "03/2024" gives 1 March
  // 2024.
  Integer day = MaskValue(fmt, s, u'D', 1, -1, 1, fs);
  Integer year = ExpandYear(MaskValue(fmt, s, u'Y', 1, -1, CurrentYear(), fs), CurrentYear());
  TDateTime r;
  // The free scan takes texts that do not line up with the format. "5.3.2024" under "DD.MM.YYYY"
  // puts "5." beneath DD, which is no number, so the day is -1 and TryDate refuses it.
  if (!TryDate(year, month, day, r)) {
    size_t pos = 0;
    bool era = !fs.ShortDateFormat.empty() && (fs.ShortDateFormat[0] == u'g' || fs.ShortDateFormat[0] == u'G');
    if (!ScanDate(s, pos, r, GetDateOrder(dateFormat, doDMY), fs.DateSeparator, era, TwoDigitYearWindow,
                  yeBelowHundred))
      return false;
    SkipDayNameText(s, pos, fs);
    // The whole text must be used up: a date followed by anything else fails, and aDate stays
    // unchanged.
    if (pos != s.size()) return false;
  }
  aDate = r;
  return true;
}

TDateTime CFxDateTime::StrToDateFmt(const String& dateFormat, const String& s) {
  TDateTime r;
  if (!TryStrToDateFmt(dateFormat, s, r)) RaiseNotValidDate(s);
  return r;
}

TDateTime CFxDateTime::StrToDateFmt(const String& s) { return StrToDateFmt(DateSettings().ShortDateFormat, s); }

TDateTime CFxDateTime::StrToDateFmtDef(const String& dateFormat, const String& s, TDateTime aDefault) {
  TDateTime r;
  // The default loses its time of day, so the fallback is a pure date as well.
  return TryStrToDateFmt(dateFormat, s, r) ? r : DateOf(aDefault);
}

String CFxDateTime::DateTimeToISO8601(TDateTime localDateTime) {
  TDateTime utc = LocalToUTC(localDateTime);
  // The T is joined on outside the formats, where the letter would be read as a time specifier.
  return FormatDateTime(u"yyyy-mm-dd", utc) + u"T" + FormatDateTime(u"hh:mm:ss.zzz", utc) + u"Z";
}

TDateTime CFxDateTime::ISO8601ToDateTime(const String& aISO8601Date) {
  // A text without T is a date alone and means midnight.
  String date = aISO8601Date, time = u"00:00:00.000";
  size_t t = aISO8601Date.find(u'T');
  if (t != String::npos) {
    date = aISO8601Date.substr(0, t);
    time = aISO8601Date.substr(t + 1);
  }
  bool utc = false;
  int sign = 0;
  Integer offH = 0, offM = 0;
  size_t z = time.find(u'Z');
  if (z != String::npos) {
    time.resize(z);
    utc = true;
  } else {
    size_t at = time.find(u'+');
    // An offset is how far local time runs ahead of UTC, so "+" is subtracted and "-" added:
    // 12:00+02:00 is 10:00 UTC. The minus is sought only in the time part, since the date has
    // hyphens of its own.
    sign = -1;
    if (at == String::npos) {
      at = time.find(u'-');
      sign = 1;
    }
    if (at != String::npos) {
      String off = time.substr(at + 1);
      offH = IsoPiece(off, 1, 2);
      // Minutes start at the 4th character in "02:30" and at the 3rd in "0230".
      offM = off.find(u':') == String::npos ? IsoPiece(off, 3, 2) : IsoPiece(off, 4, 2);
      time.resize(at);
      utc = true;
    } else {
      // With neither Z nor an offset the text is taken as local time and returned unconverted.
      sign = 0;
    }
  }
  Integer year = IsoPiece(date, 1, 4), month, day;
  // The hyphen tells the two layouts apart: the month starts at the 6th character in "2024-03-05"
  // and at the 5th in "20240305".
  if (date.find(u'-') != String::npos) {
    month = IsoPiece(date, 6, 2);
    day = IsoPiece(date, 9, 2);
  } else {
    month = IsoPiece(date, 5, 2);
    day = IsoPiece(date, 7, 2);
  }
  Integer hour = IsoPiece(time, 1, 2), minute, sec, ms;
  // Same choice for the time: milliseconds start at the 10th character in "12:30:15.250" and at
  // the 8th in "123015.250".
  if (time.find(u':') != String::npos) {
    minute = IsoPiece(time, 4, 2);
    sec = IsoPiece(time, 7, 2);
    ms = IsoPiece(time, 10, 3);
  } else {
    minute = IsoPiece(time, 3, 2);
    sec = IsoPiece(time, 5, 2);
    ms = IsoPiece(time, 8, 3);
  }
  double v = EncodeDate(CheckedWord(year), CheckedWord(month), CheckedWord(day)).Value +
             EncodeTime(CheckedWord(hour), CheckedWord(minute), CheckedWord(sec), CheckedWord(ms)).Value;
  // Applied to the joined value, so an offset may cross midnight: 2024-01-01T00:30+01:00 is 23:30
  // UTC on 31 December 2023.
  v += sign * (offH / 24.0 + offM / 1440.0);
  return utc ? UTCToLocal(TDateTime(v)) : TDateTime(v);
}

bool CFxDateTime::IsISO8601DateTime(const String& aISO8601Date) {
  // Turns away what is shorter than "20240305" before the trial parse, which reports bad input by
  // exception. Exceptions other than EConvertError pass through to the caller.
  if (aISO8601Date.size() < 8 || !IsDigit(aISO8601Date[0])) return false;
  try {
    ISO8601ToDateTime(aISO8601Date);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

String CFxDateTime::DateTimeToJsonDate(TDateTime aDateTime) {
  // The day count from 1970-01-01 times the milliseconds of a day: one day after it gives
  // 86400000.
  double ms = (LocalToUTC(aDateTime).Value - UnixDateDelta) * MSecsPerDay;
  return u"/Date(" + FloatToText(ms, ffGeneral, 15, 0, FormatSettings()) + u")/";
}

TDateTime CFxDateTime::JsonDateToDateTime(const String& aJsonDate) {
  String s = Trim(aJsonDate);
  // The wrapper takes 6 characters in front and 2 behind, so the length test keeps the cut below
  // from going negative. A missing wrapper gives 0, while a bad number inside it raises.
  if (s.size() < 8 || !StartsStr(u"/Date(", s) || !EndsStr(u")/", s)) return TDateTime(0);
  String num = s.substr(6, s.size() - 8);
  double ms;
  if (!ZOZSystem::TextToFloat(num, ms, FormatSettings()))
    throw EConvertError(u"'" + num + u"' is not a valid floating point value");
  return UTCToLocal(TDateTime(ms / MSecsPerDay + UnixDateDelta));
}

// Zero stands for "no date" and must stay zero; shifting it by the offset would make it look like
// a real time.
TDateTime CFxDateTime::DateTimeLocal2UTC(TDateTime value) { return value.Value == 0 ? value : LocalToUTC(value); }
TDateTime CFxDateTime::DateTimeUTC2Local(TDateTime value) { return value.Value == 0 ? value : UTCToLocal(value); }

String CFxDateTime::FormatDurationInS(double aDurationInS, Integer aPrecision, bool aDoubleDigitHour) {
  // Checked before the casts to Int64, which are undefined for infinities, NaN and values out of
  // range.
  if (!std::isfinite(aDurationInS) || std::fabs(aDurationInS) > 9.0e15)
    throw EConvertError(u"Invalid duration");
  if (aDurationInS < 0) {
    // Appended rather than concatenated: g++ 12 warns falsely on the inlined "-" + text.
    String r(1, u'-');
    // The sign goes in front of the whole text and the rest works on a positive value, so hours,
    // minutes and seconds need no signs of their own.
    r += FormatDurationInS(-aDurationInS, aPrecision, aDoubleDigitHour);
    return r;
  }
  Integer p = std::clamp(aPrecision, 0, 4);
  const TFormatSettings& fs = DateSettings();
  String ts(1, fs.TimeSeparator), ds(1, fs.DecimalSeparator);
  // With decimals the whole seconds are cut, as the fraction is printed separately; without them
  // they are rounded. At precision 0, 3661.6 becomes 3662: 1 hour, 1 minute, 2 seconds.
  Int64 whole = p > 0 ? static_cast<Int64>(std::trunc(aDurationInS)) : static_cast<Int64>(std::nearbyint(aDurationInS));
  Int64 h = whole / 3600, m = whole % 3600 / 60, s = whole % 60;
  if (p > 0) {
    Int64 frac = static_cast<Int64>(std::nearbyint((aDurationInS - std::trunc(aDurationInS)) * std::pow(10.0, p)));
    // The numbers before the colons pick arguments, so one separator can serve twice. In the last
    // field p fills the star and frac follows as the number: p 2 and frac 5 print "05".
    return ::Format(aDoubleDigitHour ? u"%0:.2d%5:1.1s%1:.2d%5:1.1s%2:.2d%6:1.1s%3:.*d"
                                     : u"%0:d%5:1.1s%1:.2d%5:1.1s%2:.2d%6:1.1s%3:.*d",
                    {h, m, s, p, frac, ts, ds}, fs);
  }
  return ::Format(aDoubleDigitHour ? u"%0:.2d%3:1.1s%1:.2d%3:1.1s%2:.2d" : u"%0:d%3:1.1s%1:.2d%3:1.1s%2:.2d",
                  {h, m, s, ts}, fs);
}

String CFxDateTime::FormatDurationInDateTime(double aDurationInDatetime, Integer aPrecision) {
  return FormatDurationInS(aDurationInDatetime * SecsPerDay, aPrecision, false);
}

TDateTime CFxDateTime::IncMonth(TDateTime aDateTime, Integer aNumberOfMonths) {
  return ::IncMonth(aDateTime, aNumberOfMonths);
}

TDateTime CFxDateTime::IncMonthWithCorrectLastDay(TDateTime aDateTime, Integer aNumberOfMonths,
                                                  TDateTime aTemplateDateTime) {
  TDateTime r = ::IncMonth(aDateTime, aNumberOfMonths);
  Word y, m, d, ty, tm, td;
  DecodeDate(r, y, m, d);
  DecodeDate(aTemplateDateTime, ty, tm, td);
  Word last = DaysInAMonth(y, m);
  // Restores a day that an earlier, shorter month cut off. With a template of 31 January, 29
  // February 2024 plus one month gives 29 March, which is raised to 31 March. A day already last
  // in its month is left alone.
  if (d < td && d < last) {
    Word nd = std::min(td, last);
    r = r.Value < 0 ? TDateTime(r.Value - (nd - d)) : TDateTime(r.Value + (nd - d));
  }
  return r;
}

TDateTime CFxDateTime::FindNextDate(TDateTime aStartDate, Integer aNumberOfMonths, TDateTime aReferenceDate) {
  // A count below 1 would never pass the reference date.
  if (aNumberOfMonths < 1) throw EArgumentOutOfRangeException(u"The number of months must be at least 1");
  if (aReferenceDate.Value == 0) aReferenceDate = Now();
  // Each step starts from the previous date but takes the start date as template, so month ends do
  // not drift: from 31 January 2024 by one month past 10 March, the dates are 29 February and 31
  // March. A start already after the reference is returned unchanged.
  TDateTime r = aStartDate;
  while (r.Value <= aReferenceDate.Value) r = IncMonthWithCorrectLastDay(r, aNumberOfMonths, aStartDate);
  return r;
}

void InitializeZOZDateTime() {
  AddThreadFinalizeProc(FinalizeThreadSettings);
  AddThreadFinalizeProc(FinalizeDateSettings);
}

void FinalizeZOZDateTime() {
  // Must run before the module is unloaded, or a thread ending later would call procedures that
  // are gone. Removal is in reverse order of registration.
  RemoveThreadFinalizeProc(FinalizeDateSettings);
  RemoveThreadFinalizeProc(FinalizeThreadSettings);
}
