/*
 * Converts TDateTime values to and from calendar fields, text and the system clock. A value counts
 * days, with the time of day as its fraction; below zero the fraction points away from zero, so
 * date and time are split and joined by the sign of the date. Decoding rounds to milliseconds in
 * Split first. Parsing runs on a position shared between TScanner, ScanDate and ScanTime, which
 * lets a time continue where a date ended. The shared state is the replaceable clock, guarded by
 * gNowLock, and the saved variant hooks, which InitializeDateUtils fills before FinalizeDateUtils
 * puts them back.
 */
#include "sys/system/DateUtils.h"

#include <time.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>

#include "sys/system/Exceptions.h"
#include "sys/system/Strings.h"
#include "sys/system/Variant.h"

namespace {

// Indexed by leap year, then by month: entry m is the number of days up to the end of month m, so
// entry m - 1 is what precedes its first day.
const Word kDaysBefore[2][13] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                                 {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};
constexpr double kMinDate = -693593.0;        // 0001-01-01
constexpr double kMaxDate = 2958466.0;        // 10000-01-01

std::mutex gNowLock;
// The function-local static is constructed on first use, so it is ready even when another file's
// static initializer asks for the time. Callers hold gNowLock.
TNowSource& NowSource() {
  static TNowSource s;
  return s;
}

// Whole days (toward zero) and milliseconds of the day, after rounding to milliseconds.
bool Split(TDateTime value, Int64& days, Int64& msecs) {
  double v = value.Value;
  // The extra day below kMinDate admits times on the first date, as -693593.75 is 0001-01-01
  // 18:00. The negated test also turns NaN away before llround.
  if (!(v > kMinDate - 1 && v < kMaxDate)) return false;
  // Rounding before the division lets a time just short of midnight carry into the next day
  // instead of giving 24:00.
  Int64 total = std::llround(v * MSecsPerDay);
  days = total / 86400000;
  msecs = total % 86400000;
  // Division truncates toward zero, so -1.25 gives day -1 and a remainder of -21600000, which
  // becomes 06:00.
  if (msecs < 0) msecs = -msecs;
  return true;
}

// Pads with leading zeros up to digits; a longer number is kept whole.
String Num(Integer v, int digits) {
  String s = IntToStr(static_cast<Int64>(v));
  while (static_cast<int>(s.size()) < digits) s.insert(s.begin(), u'0');
  return s;
}

Char Up(Char c) { return (c >= u'a' && c <= u'z') ? static_cast<Char>(c - 32) : c; }

bool StartsTextAt(const String& s, size_t pos, StringView sub) {
  // An empty sub matches nowhere, so an empty AM or PM string in the settings is not taken for a
  // marker.
  if (sub.empty() || pos + sub.size() > s.size()) return false;
  for (size_t i = 0; i < sub.size(); ++i)
    if (Up(s[pos + i]) != Up(sub[i])) return false;
  return true;
}

// Whether the format has a 12-hour marker outside quotes: one anywhere, before or after
// an hour token, puts every hour of the format on the 12-hour clock.
bool HasTwelveHourMarker(const String& f) {
  for (size_t p = 0; p < f.size();) {
    Char c = f[p];
    if (c == u'\'' || c == u'"') {
      size_t q = f.find(c, p + 1);
      // An unclosed quote runs to the end of the format, the same reading AppendFormat gives it.
      p = q == String::npos ? f.size() : q + 1;
      continue;
    }
    if (Up(c) == u'A' &&
        (StartsTextAt(f, p, u"AM/PM") || StartsTextAt(f, p, u"A/P") || StartsTextAt(f, p, u"AMPM")))
      return true;
    ++p;
  }
  return false;
}

void AppendFormat(String& r, const String& f, TDateTime value, const TFormatSettings& fs, int depth) {
  // The format and one level of the named formats it uses: formats that name themselves
  // end, and one that names itself many times costs no more than its square.
  if (depth > 1) return;
  Word year = 0, month = 0, day = 0, dow = 0, hour = 0, minute = 0, sec = 0, msec = 0;
  // For a value out of range the fields stay zero, which is why names are looked up below only
  // after a check on month or dow.
  DecodeDateFully(value, year, month, day, dow);
  DecodeTime(value, hour, minute, sec, msec);
  Char last = 0;
  size_t p = 0;
  std::optional<bool> twelveHour;  // HasTwelveHourMarker(f), once an hour asks
  while (p < f.size()) {
    Char c = f[p];
    Char token = Up(c);
    if (token >= u'A' && token <= u'Z') {
      // An M run is minutes when the last letter token was H. Separators leave last alone, so
      // "hh:mm" works, and since last then becomes N, a later M is a month again.
      if (token == u'M' && last == u'H') token = u'N';
      last = token;
    }
    size_t start = p++;
    // Extends the token over its repeats in either case and moves p past them; a case that skips
    // this call would handle each repeated letter as a token of its own.
    auto count = [&]() {
      while (p < f.size() && Up(f[p]) == Up(f[start])) ++p;
      return static_cast<int>(p - start);
    };
    switch (token) {
      case u'Y': {
        int n = count();
        r += n <= 2 ? Num(year % 100, 2) : Num(year, 4);
        break;
      }
      case u'E': r += Num(year, count() <= 2 ? 1 : 4); break;
      // The era token is consumed and prints nothing.
      case u'G': count(); break;
      case u'M': {
        int n = count();
        if (n <= 2) r += Num(month, n);
        else if (month >= 1 && month <= 12) r += n == 3 ? fs.ShortMonthNames[month - 1] : fs.LongMonthNames[month - 1];
        break;
      }
      case u'D': {
        int n = count();
        if (n <= 2) r += Num(day, n);
        else if (n == 3 && dow) r += fs.ShortDayNames[dow - 1];
        else if (n == 4 && dow) r += fs.LongDayNames[dow - 1];
        else if (n == 5) AppendFormat(r, fs.ShortDateFormat, value, fs, depth + 1);
        else if (n >= 6) AppendFormat(r, fs.LongDateFormat, value, fs, depth + 1);
        break;
      }
      case u'H': {
        int n = count();
        Word h = hour;
        // Scanned at most once for this format, since a scan for each hour token would make long
        // formats quadratic.
        if (!twelveHour) twelveHour = HasTwelveHourMarker(f);
        if (*twelveHour) {
          // Hours 0 and 12 both show as 12, and 13 shows as 1.
          h = hour % 12;
          if (h == 0) h = 12;
        }
        r += Num(h, n == 1 ? 1 : 2);
        break;
      }
      case u'N': r += Num(minute, count() == 1 ? 1 : 2); break;
      case u'S': r += Num(sec, count() == 1 ? 1 : 2); break;
      case u'Z': r += Num(msec, count() == 1 ? 1 : 3); break;
      case u'T': AppendFormat(r, count() == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, value, fs, depth + 1); break;
      case u'C':
        count();
        AppendFormat(r, fs.ShortDateFormat, value, fs, depth + 1);
        // Midnight prints the date alone; milliseconds by themselves do not bring the time in.
        if (hour || minute || sec) {
          r += u' ';
          AppendFormat(r, fs.LongTimeFormat, value, fs, depth + 1);
        }
        break;
      case u'A':
        if (StartsTextAt(f, start, u"AM/PM")) {
          // The text is cut from the format itself, which keeps its case: "am/pm" at 15:00 gives
          // "pm", taken from offset 3.
          r += f.substr(hour >= 12 ? start + 3 : start, 2);
          p = start + 5;
        } else if (StartsTextAt(f, start, u"A/P")) {
          r += f[hour >= 12 ? start + 2 : start];
          p = start + 3;
        } else if (StartsTextAt(f, start, u"AMPM")) {
          r += hour >= 12 ? fs.TimePMString : fs.TimeAMString;
          p = start + 4;
        } else {
          r += c;
        }
        break;
      case u'/':
        if (fs.DateSeparator) r += fs.DateSeparator;
        break;
      case u':':
        if (fs.TimeSeparator) r += fs.TimeSeparator;
        break;
      case u'\'':
      case u'"': {
        // Only the same kind of quote closes the text, so the other kind can stand inside it.
        size_t q = f.find(c, p);
        if (q == String::npos) q = f.size();
        r += f.substr(p, q - p);
        p = q < f.size() ? q + 1 : q;
        break;
      }
      default: r += c; break;
    }
  }
}

// A cursor over text it does not own. Pos refers to the caller's variable, so progress is visible
// there, and blanks stay consumed even when a match fails.
struct TScanner {
  const String& S;
  size_t& Pos;
  void Blanks() {
    while (Pos < S.size() && S[Pos] == u' ') ++Pos;
  }
  bool Number(Integer& n, int& digits) {
    Blanks();
    size_t i = Pos;
    // Reading stops once n reaches 1000, so n is at most 9999 and cannot overflow: "12345" yields
    // 1234 and leaves the 5. Leading zeros are read too and count in digits.
    n = 0;
    while (i < S.size() && IsDigit(S[i]) && n < 1000) n = n * 10 + (S[i++] - u'0');
    if (i == Pos) return false;
    digits = static_cast<int>(i - Pos);
    Pos = i;
    return true;
  }
  bool Ch(Char c) {
    Blanks();
    if (Pos < S.size() && S[Pos] == c) {
      ++Pos;
      return true;
    }
    return false;
  }
  bool Text(const String& t) {
    Blanks();
    if (StartsTextAt(S, Pos, t)) {
      Pos += t.size();
      return true;
    }
    return false;
  }
};

Integer CurrentYear() {
  Word y, m, d;
  DecodeDate(Now(), y, m, d);
  return y;
}

bool ScanTime(const String& s, size_t& pos, TDateTime& out, const TFormatSettings& fs) {
  TScanner sc{s, pos};
  int ampm = -1;
  // The marker may stand before the hour or after the time; the second attempt below runs only if
  // none was found here.
  if (sc.Text(fs.TimeAMString) || sc.Text(u"AM")) ampm = 0;
  else if (sc.Text(fs.TimePMString) || sc.Text(u"PM")) ampm = 1;
  Integer hour, minute = 0, sec = 0, msec = 0;
  int digits;
  if (!sc.Number(hour, digits)) return false;
  if (sc.Ch(fs.TimeSeparator)) {
    if (!sc.Number(minute, digits)) return false;
    if (sc.Ch(fs.TimeSeparator)) {
      if (!sc.Number(sec, digits)) return false;
      // The digits after the decimal separator are a whole number of milliseconds: "1:02:03.250"
      // gives 250.
      if (sc.Ch(fs.DecimalSeparator) && !sc.Number(msec, digits)) return false;
    }
  }
  if (ampm < 0) {
    if (sc.Text(fs.TimeAMString) || sc.Text(u"AM")) ampm = 0;
    else if (sc.Text(fs.TimePMString) || sc.Text(u"PM")) ampm = 1;
  }
  if (ampm >= 0) {
    // With a marker the hour must be 1 to 12. Mapping 12 to 0 before adding 12 makes 12:30 AM
    // 00:30 and 12:30 PM 12:30.
    if (hour == 0 || hour > 12) return false;
    if (hour == 12) hour = 0;
    if (ampm == 1) hour += 12;
  }
  sc.Blanks();
  if (hour > 23 || minute > 59 || sec > 59 || msec > 999) return false;
  return TryEncodeTime(static_cast<Word>(hour), static_cast<Word>(minute), static_cast<Word>(sec),
                       static_cast<Word>(msec), out);
}

// Tells the parsers to skip whatever text precedes the first digit, where an era would be written.
bool ShortDateStartsWithEra(const TFormatSettings& fs) {
  return !fs.ShortDateFormat.empty() && (fs.ShortDateFormat[0] == u'g' || fs.ShortDateFormat[0] == u'G');
}

// These two adapt the conversions to the variant hooks' signatures and fetch FormatSettings() on
// each call, so later changes to the settings take effect.
String DateToStrForVariant(TDateTime d) { return DateTimeToStr(d, FormatSettings()); }
bool StrToDateForVariant(const String& s, TDateTime& d) { return TryStrToDateTime(s, d, FormatSettings()); }
String (*gPrevVarDateToStr)(TDateTime) = nullptr;
bool (*gPrevVarStrToDate)(const String&, TDateTime&) = nullptr;

}  // namespace

bool IsLeapYear(Word year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

Word DaysInAMonth(Word year, Word month) {
  if (month < 1 || month > 12) return 0;
  const Word* t = kDaysBefore[IsLeapYear(year)];
  // The difference of neighbouring entries is the month's length: February of a leap year is 60 -
  // 31 = 29.
  return static_cast<Word>(t[month] - t[month - 1]);
}

Word DaysInMonth(TDateTime value) {
  Word y, m, d;
  DecodeDate(value, y, m, d);
  return DaysInAMonth(y, m);
}

// Leaves out untouched on failure. The month is tested before DaysInAMonth supplies the limit for
// the day.
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month)) return false;
  Integer i = year - 1;
  // Days in the full years before, plus days before the month, plus the day. For 1899-12-30 that
  // is 692770 + 474 - 18 + 4 + 334 + 30 = 693594, which DateDelta brings to 0.
  Integer days = i * 365 + i / 4 - i / 100 + i / 400 + kDaysBefore[IsLeapYear(year)][month - 1] + day - DateDelta;
  out = TDateTime(static_cast<double>(days));
  return true;
}

TDateTime EncodeDate(Word year, Word month, Word day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError(u"Invalid argument to date encode");
  return r;
}

bool TryEncodeTime(Word hour, Word minute, Word second, Word msec, TDateTime& out) {
  if (hour > 23 || minute > 59 || second > 59 || msec > 999) return false;
  out = TDateTime((hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / MSecsPerDay);
  return true;
}

TDateTime EncodeTime(Word hour, Word minute, Word second, Word msec) {
  TDateTime r;
  if (!TryEncodeTime(hour, minute, second, msec, r)) throw EConvertError(u"Invalid argument to time encode");
  return r;
}

bool TryEncodeDateTime(Word year, Word month, Word day, Word hour, Word minute, Word second, Word msec,
                       TDateTime& out) {
  TDateTime d, t;
  if (!TryEncodeDate(year, month, day, d) || !TryEncodeTime(hour, minute, second, msec, t)) return false;
  // Before day zero the time is subtracted: 1899-12-29 06:00 is -1 - 0.25 = -1.25, the form Split
  // takes apart.
  out = d.Value < 0 ? TDateTime(d.Value - t.Value) : TDateTime(d.Value + t.Value);
  return true;
}

TDateTime EncodeDateTime(Word year, Word month, Word day, Word hour, Word minute, Word second, Word msec) {
  TDateTime r;
  if (!TryEncodeDateTime(year, month, day, hour, minute, second, msec, r))
    throw EConvertError(u"Invalid argument to date encode");
  return r;
}

// Returns whether the year is a leap year, so false does not by itself mean failure; a value out
// of range is known by year being 0.
bool DecodeDateFully(TDateTime value, Word& year, Word& month, Word& day, Word& dayOfWeek) {
  year = month = day = dayOfWeek = 0;
  Int64 days, msecs;
  if (!Split(value, days, msecs)) return false;
  Int64 t = days + DateDelta;  // days since 0001-01-01, counting that day as 1
  // A value just above the lower limit can round down to the day before 0001-01-01.
  if (t <= 0) return false;
  // 1 is Sunday and 7 Saturday: 0001-01-01 has t = 1 and gives 2, a Monday.
  dayOfWeek = static_cast<Word>(t % 7 + 1);
  --t;
  // From here t is zero-based. The Gregorian calendar repeats every 146097 days (400 years); a
  // century has 36524 days and four years 1461, apart from the leap day that ends some of them.
  Int64 y = 1 + 400 * (t / 146097);
  t %= 146097;
  Int64 i = t / 36524, d = t % 36524;
  // The last day of a 400-year cycle would open a fifth century: for 2000-12-31 the quotient is 4
  // with remainder 0, so the day goes back to the fourth century.
  if (i == 4) {
    --i;
    d += 36524;
  }
  y += i * 100;
  y += 4 * (d / 1461);
  d %= 1461;
  i = d / 365;
  d %= 365;
  // Likewise December 31 of a leap year is day 365 of the fourth year, not the start of a fifth.
  if (i == 4) {
    --i;
    d += 365;
  }
  y += i;
  if (y > 9999) return false;
  const Word* tbl = kDaysBefore[IsLeapYear(static_cast<Word>(y))];
  Word m = 1;
  while (d >= tbl[m]) ++m;
  year = static_cast<Word>(y);
  month = m;
  day = static_cast<Word>(d - tbl[m - 1] + 1);
  return IsLeapYear(year);
}

void DecodeDate(TDateTime value, Word& year, Word& month, Word& day) {
  Word dow;
  DecodeDateFully(value, year, month, day, dow);
}

void DecodeTime(TDateTime value, Word& hour, Word& minute, Word& second, Word& msec) {
  Int64 days, ms;
  if (!Split(value, days, ms)) {
    hour = minute = second = msec = 0;
    return;
  }
  hour = static_cast<Word>(ms / 3600000);
  minute = static_cast<Word>(ms / 60000 % 60);
  second = static_cast<Word>(ms / 1000 % 60);
  msec = static_cast<Word>(ms % 1000);
}

Word DayOfWeek(TDateTime value) {
  Word y, m, d, dow;
  DecodeDateFully(value, y, m, d, dow);
  return dow;
}

// Renumbers to Monday 1 through Sunday 7, keeping 0 for a value out of range.
Word DayOfTheWeek(TDateTime value) {
  Word dow = DayOfWeek(value);
  return dow == 0 ? 0 : static_cast<Word>(dow == 1 ? 7 : dow - 1);
}

// Both cut toward zero, as Split does, but without rounding to milliseconds: -1.25 has date -1 and
// time 0.25.
TDateTime DateOf(TDateTime value) { return TDateTime(std::trunc(value.Value)); }
TDateTime TimeOf(TDateTime value) { return TDateTime(std::fabs(value.Value - std::trunc(value.Value))); }

TDateTime IncMonth(TDateTime value, Integer months) {
  Word y, m, d;
  DecodeDate(value, y, m, d);
  if (y == 0) return value;
  // Months are counted from year 0 in 64 bits, so a large step cannot overflow. January 2024 plus
  // 1 is 24289, which divides back into year 2024 and month 2.
  Int64 total = static_cast<Int64>(y) * 12 + (m - 1) + months;
  if (total < 12 || total >= 10000 * 12) throw EConvertError(u"Invalid argument to date encode");
  Word ny = static_cast<Word>(total / 12), nm = static_cast<Word>(total % 12 + 1);
  // The day is held to the new month's length: January 31, 2024 plus one month is February 29.
  Word nd = std::min(d, DaysInAMonth(ny, nm));
  TDateTime date = EncodeDate(ny, nm, nd);
  TDateTime time = TimeOf(value);
  return date.Value < 0 ? TDateTime(date.Value - time.Value) : TDateTime(date.Value + time.Value);
}

// Returns the previous source so that the caller can restore it; an empty source brings back the
// system clock.
TNowSource SetNowSource(TNowSource source) {
  std::lock_guard g(gNowLock);
  TNowSource old = std::move(NowSource());
  NowSource() = std::move(source);
  return old;
}

TDateTime Now() {
  {
    std::lock_guard g(gNowLock);
    // The source runs while gNowLock is held, so it must not call Now or SetNowSource itself. Its
    // result is returned as it is, without conversion to local time.
    if (NowSource()) return NowSource()();
  }
  auto now = std::chrono::system_clock::now();
  Int64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  return UTCToLocal(TDateTime(UnixDateDelta + static_cast<double>(ms) / MSecsPerDay));
}

TDateTime Date() { return DateOf(Now()); }

TDateTime LocalToUTC(TDateTime local) {
  Word y, mo, d, h, mi, s, ms;
  DecodeDate(local, y, mo, d);
  if (y == 0) return local;
  DecodeTime(local, h, mi, s, ms);
  struct tm tm {};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // A negative value has mktime work out whether daylight saving applies at that local time.
  tm.tm_isdst = -1;
  time_t t = mktime(&tm);
  if (t == static_cast<time_t>(-1) && tm.tm_year != 69) return local;
  return TDateTime(UnixDateDelta + (static_cast<double>(t) * 1000.0 + ms) / MSecsPerDay);
}

TDateTime UTCToLocal(TDateTime utc) {
  double v = utc.Value;
  if (!(v > kMinDate && v < kMaxDate)) return utc;
  Int64 totalMs = std::llround((v - UnixDateDelta) * MSecsPerDay);
  // Rounds down, also before 1970, so that ms stays 0 to 999: -1500 ms becomes -2 s and 500 ms.
  Int64 secs = totalMs >= 0 ? totalMs / 1000 : -((-totalMs + 999) / 1000);
  Int64 ms = totalMs - secs * 1000;
  time_t t = static_cast<time_t>(secs);
  struct tm tm {};
  if (!localtime_r(&t, &tm)) return utc;
  TDateTime r;
  if (!TryEncodeDateTime(static_cast<Word>(tm.tm_year + 1900), static_cast<Word>(tm.tm_mon + 1),
                         static_cast<Word>(tm.tm_mday), static_cast<Word>(tm.tm_hour), static_cast<Word>(tm.tm_min),
                         static_cast<Word>(std::min(tm.tm_sec, 59)), static_cast<Word>(ms), r))
    return utc;
  return r;
}

Integer ExpandYear(Integer year, Integer window, Integer currentYear) {
  if (year < 0) return currentYear;
  if (year >= 100) return year;
  // The window starts this many years back. With current year 2024 and window 50 the base is 1974:
  // 80 becomes 1980, while 24 becomes 1924, falls below the base and moves to 2024. A window of 0
  // keeps the current century.
  Integer base = currentYear - window;
  year += base / 100 * 100;
  if (window > 0 && year < base) year += 100;
  return year;
}

String FormatDateTime(const String& format, TDateTime value, const TFormatSettings& fs) {
  String r;
  AppendFormat(r, format.empty() ? String(u"C") : format, value, fs, 0);
  return r;
}

String FormatDateTime(const String& format, TDateTime value) { return FormatDateTime(format, value, FormatSettings()); }

String DateTimeToStr(TDateTime value, const TFormatSettings& fs) { return FormatDateTime(u"C", value, fs); }
String DateToStr(TDateTime value, const TFormatSettings& fs) { return FormatDateTime(u"ddddd", value, fs); }
String TimeToStr(TDateTime value, const TFormatSettings& fs) { return FormatDateTime(u"tt", value, fs); }

// The first day, month or year letter decides, so "yyyy-mm-dd" gives doYMD; fallback serves a
// format with none of them.
TDateOrder GetDateOrder(const String& format, TDateOrder fallback) {
  for (Char c : format) {
    switch (Up(c)) {
      case u'D': return doDMY;
      case u'E':
      case u'Y': return doYMD;
      case u'M': return doMDY;
      default: break;
    }
  }
  return fallback;
}

// Reads one date from pos and leaves pos at the first character after it and its blanks, so the
// caller decides what may follow.
bool ScanDate(const String& s, size_t& pos, TDateTime& out, TDateOrder order, Char separator, bool skipToDigit,
              Integer yearWindow, TYearExpansion expansion) {
  TScanner sc{s, pos};
  if (skipToDigit)
    while (pos < s.size() && !IsDigit(s[pos])) ++pos;
  Integer n1, n2, n3, y, m, d;
  int l;
  int l1 = 0;
  if (!(sc.Number(n1, l1) && sc.Ch(separator) && sc.Number(n2, l))) return false;
  if (sc.Ch(separator)) {
    if (!sc.Number(n3, l)) return false;
    int yearDigits = l;
    switch (order) {
      case doMDY: m = n1; d = n2; y = n3; break;
      case doDMY: d = n1; m = n2; y = n3; break;
      default: y = n1; m = n2; d = n3; yearDigits = l1; break;
    }
    // Under yeTwoDigitsWritten the digits written count, not the value: "24" is expanded, "0024"
    // stays year 24. Under yeBelowHundred both are expanded.
    if (expansion == yeBelowHundred || yearDigits <= 2) y = ExpandYear(y, yearWindow, CurrentYear());
  } else {
    // Without a third number the year is the current one, and year-first order reads the pair as
    // month and day.
    y = CurrentYear();
    if (order == doDMY) {
      d = n1;
      m = n2;
    } else {
      m = n1;
      d = n2;
    }
  }
  sc.Ch(separator);
  sc.Blanks();
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  return TryEncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d), out);
}

// Succeeds only if the whole text is used up. Text left over fails after out was already written,
// so out counts only when the result is true.
bool TryStrToDate(const String& s, TDateTime& out, const TFormatSettings& fs) {
  size_t pos = 0;
  return ScanDate(s, pos, out, GetDateOrder(fs.ShortDateFormat, doMDY), fs.DateSeparator, ShortDateStartsWithEra(fs),
                  fs.TwoDigitYearCenturyWindow, yeTwoDigitsWritten) &&
         pos == s.size();
}

bool TryStrToTime(const String& s, TDateTime& out, const TFormatSettings& fs) {
  size_t pos = 0;
  return ScanTime(s, pos, out, fs) && pos == s.size();
}

bool TryStrToDateTime(const String& s, TDateTime& out, const TFormatSettings& fs) {
  size_t pos = 0;
  TDateTime date, time;
  if (!ScanDate(s, pos, date, GetDateOrder(fs.ShortDateFormat, doMDY), fs.DateSeparator, ShortDateStartsWithEra(fs),
                fs.TwoDigitYearCenturyWindow, yeTwoDigitsWritten))
    return TryStrToTime(s, out, fs);
  // Whatever follows the date must be a complete time reaching the end of the text.
  if (pos < s.size() && !(ScanTime(s, pos, time, fs) && pos == s.size())) return false;
  out = date.Value < 0 ? TDateTime(date.Value - time.Value) : TDateTime(date.Value + time.Value);
  return true;
}

namespace {
[[noreturn]] void RaiseNotValid(const String& s, const char16_t* what) {
  throw EConvertError(u"'" + s + u"' is not a valid " + what);
}
}  // namespace

TDateTime StrToDateTime(const String& s, const TFormatSettings& fs) {
  TDateTime r;
  if (!TryStrToDateTime(s, r, fs)) RaiseNotValid(s, u"date and time");
  return r;
}

TDateTime StrToDate(const String& s, const TFormatSettings& fs) {
  TDateTime r;
  if (!TryStrToDate(s, r, fs)) RaiseNotValid(s, u"date");
  return r;
}

TDateTime StrToTime(const String& s, const TFormatSettings& fs) {
  TDateTime r;
  if (!TryStrToTime(s, r, fs)) RaiseNotValid(s, u"time");
  return r;
}

// Call once before FinalizeDateUtils: a second call would save this file's own functions as the
// previous hooks.
void InitializeDateUtils() {
  gPrevVarDateToStr = gVarDateToStr;
  gPrevVarStrToDate = gVarStrToDate;
  gVarDateToStr = DateToStrForVariant;
  gVarStrToDate = StrToDateForVariant;
}

// The saved pointers are null until InitializeDateUtils has run, and a null one leaves its hook as
// it is.
void FinalizeDateUtils() {
  if (gPrevVarDateToStr) gVarDateToStr = gPrevVarDateToStr;
  if (gPrevVarStrToDate) gVarStrToDate = gPrevVarStrToDate;
}
