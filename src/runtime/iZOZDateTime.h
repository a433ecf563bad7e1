// Per-thread format settings and the platform's date and time toolkit: formatting and
// parsing with the thread's settings, parsing by an explicit date format, ISO 8601 and
// JSON date texts, durations and month steps for recurring dates.
#pragma once

#include "sys/system/DateUtils.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/Types.h"

class ZOZFormatSettings {
 public:
  ZOZFormatSettings() = delete;
  // A copy of the calling thread's settings, built on the thread's first request from the
  // locale, with the date separator taken from the short date format and the short date
  // format freed of blanks ("d. M. yyyy" gives "." and "d/M/yyyy").
  static TFormatSettings New();
  // Applies that correction to the process-wide settings and copies the corrected date
  // separator and short date format into the calling thread's settings.
  static void CorrectFormatSettings();
  // The correction itself.
  static void Correct(TFormatSettings& fs);
};

class CFxDateTime {
 public:
  CFxDateTime() = delete;
  static constexpr double NullDate = 0;
  static constexpr Integer TwoDigitYearWindow = 60;

  static String FormatDateTime(const String& format, TDateTime dateTime);
  static String DateTimeToStr(TDateTime dateTime);
  static String ToStr(TDateTime aDateTime);  // short date format + " " + long time format
  static TDateTime StrToDateTime(const String& s);
  static TDateTime StrToDateTimeDef(const String& s, TDateTime aDefault);
  static bool TryStrToDateTime(const String& s, TDateTime& value);

  static String DefDateFormat();                  // "DD.MM.YYYY" by the short date order
  static String DefDateMask(Char blanksChar);     // "!99/99/9999;1;_"
  static bool ValidDate(TDateTime aDate);
  // Parsing by an explicit format ("DD.MM.YYYY"): masks first, then a free scan.
  static bool TryStrToDateFmt(const String& dateFormat, const String& s, TDateTime& aDate);
  static TDateTime StrToDateFmt(const String& dateFormat, const String& s);
  static TDateTime StrToDateFmt(const String& s);
  static TDateTime StrToDateFmtDef(const String& dateFormat, const String& s, TDateTime aDefault);

  static String DateTimeToISO8601(TDateTime localDateTime);  // "yyyy-mm-ddThh:mm:ss.zzzZ" in UTC
  static TDateTime ISO8601ToDateTime(const String& aISO8601Date);
  static bool IsISO8601DateTime(const String& aISO8601Date);
  static String DateTimeToJsonDate(TDateTime aDateTime);  // "/Date(<ms since 1970 UTC>)/"
  static TDateTime JsonDateToDateTime(const String& aJsonDate);
  static TDateTime DateTimeLocal2UTC(TDateTime value);
  static TDateTime DateTimeUTC2Local(TDateTime value);

  static String FormatDurationInS(double aDurationInS, Integer aPrecision, bool aDoubleDigitHour = true);
  static String FormatDurationInDateTime(double aDurationInDatetime, Integer aPrecision);

  static TDateTime IncMonth(TDateTime aDateTime, Integer aNumberOfMonths);
  static TDateTime IncMonthWithCorrectLastDay(TDateTime aDateTime, Integer aNumberOfMonths,
                                              TDateTime aTemplateDateTime);
  // The first date of the series from aStartDate in steps of aNumberOfMonths (at least 1,
  // else EArgumentOutOfRangeException) strictly after the reference date (0 = now).
  static TDateTime FindNextDate(TDateTime aStartDate, Integer aNumberOfMonths, TDateTime aReferenceDate);

  // The year expansion of the explicit-format parser with the current year given.
  static Integer ExpandYear(Integer year, Integer currentYear);
};

void InitializeZOZDateTime();
void FinalizeZOZDateTime();
