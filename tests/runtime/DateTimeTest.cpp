/*
 * Covers date parsing and formatting: correction of the date format settings, the explicit format
 * parser, ISO 8601 and JSON texts with their change between local time and UTC, durations, and
 * month steps. Results depend on the current time, the TZ variable, the locale and format settings
 * kept both per process and per thread. The fixture fixes time and zone, and tests that touch the
 * other state restore it themselves. A change to the process settings reaches a thread's copy
 * through CorrectFormatSettings.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <thread>

#include "common/TestSupport.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/system/Exceptions.h"

namespace {

TDateTime Dt(Word y, Word m, Word d, Word h = 0, Word n = 0, Word s = 0, Word ms = 0) {
  return EncodeDateTime(y, m, d, h, n, s, ms);
}

// "Now" is 10 March 2026 12:00 in the zone TZ names; both are restored afterwards.
class DateTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed time makes the year window, the filled-in month and the search for a date after now
    // repeatable.
    fOldNow = SetNowSource([] { return Dt(2026, 3, 10, 12); });
    const char* tz = getenv("TZ");
    fHadTz = tz != nullptr;
    // Copied before SetZone runs, since setenv may invalidate the pointer getenv returned.
    if (tz) fOldTz = tz;
    SetZone("UTC0");
  }
  void TearDown() override {
    SetNowSource(fOldNow);
    if (fHadTz) setenv("TZ", fOldTz.c_str(), 1);
    else unsetenv("TZ");
    // The C library has to read the variable again, or later tests could go on in the zone set
    // here.
    tzset();
  }
  static void SetZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  TNowSource fOldNow;
  bool fHadTz = false;
  std::string fOldTz;
};

TEST(ZOZFormatSettings, ThreadSettingsAreCorrected) {
  TFormatSettings fs = ZOZFormatSettings::New();  // Czech: "d. M. yyyy"
  EXPECT_EQ(fs.DateSeparator, u'.');
  EXPECT_EQ(fs.ShortDateFormat, u"d/M/yyyy");
  // In a format, / stands for whatever DateSeparator holds. Correct therefore moves the real
  // separator into that field, writes / in its place and drops blanks. With no separator but
  // blanks the field keeps its old value, as in the last case.
  struct Case {
    const char16_t* format;
    Char oldSep;
    const char16_t* newFormat;
    Char newSep;
  } cases[] = {
      {u"d. M. yyyy", u'/', u"d/M/yyyy", u'.'},
      {u"yyyy-MM-dd", u'/', u"yyyy/MM/dd", u'-'},
      {u"M/d/yyyy", u'/', u"M/d/yyyy", u'/'},
      {u"dd\u00A0MM\u00A0yyyy", u'.', u"ddMMyyyy", u'.'},
  };
  for (const Case& c : cases) {
    TFormatSettings t;
    t.ShortDateFormat = c.format;
    t.DateSeparator = c.oldSep;
    ZOZFormatSettings::Correct(t);
    EXPECT_EQ(t.ShortDateFormat, c.newFormat);
    EXPECT_EQ(t.DateSeparator, c.newSep);
  }
}

TEST(ZOZFormatSettings, CorrectingTheProcessSettings) {
  TFormatSettings saved = FormatSettings();
  FormatSettings().ShortDateFormat = u"yyyy-MM-dd";
  ZOZFormatSettings::CorrectFormatSettings();
  EXPECT_EQ(FormatSettings().ShortDateFormat, u"yyyy/MM/dd");
  EXPECT_EQ(FormatSettings().DateSeparator, u'-');
  TFormatSettings mine = ZOZFormatSettings::New();
  EXPECT_EQ(mine.ShortDateFormat, u"yyyy/MM/dd");
  EXPECT_EQ(mine.DateSeparator, u'-');
  FormatSettings() = saved;
  ZOZFormatSettings::CorrectFormatSettings();  // the thread's copy back to the locale's values
  // CorrectFormatSettings rewrites the process settings too, so they are restored a second time
  // after the thread's copy has been renewed.
  FormatSettings() = saved;
  EXPECT_EQ(ZOZFormatSettings::New().ShortDateFormat, u"d/M/yyyy");
}

TEST(ZOZFormatSettings, EachThreadHasItsOwnCopy) {
  TFormatSettings mine = ZOZFormatSettings::New();
  String other;
  std::thread t([&] {
    TFormatSettings fs = ZOZFormatSettings::New();
    other = fs.ShortDateFormat;
    // Has to run on the thread itself, before it ends, because the settings copy belongs to this
    // thread.
    CallThreadFinalizeProcs();
  });
  // The join comes before other is read, as the thread writes it without a lock.
  t.join();
  EXPECT_EQ(other, mine.ShortDateFormat);
  EXPECT_EQ(CFxDateTime::DefDateFormat(), u"DD.MM.YYYY");
  EXPECT_EQ(CFxDateTime::DefDateMask(u'_'), u"!99/99/9999;1;_");
}

TEST_F(DateTimeTest, ExplicitFormatParser) {
  // Two-digit years fall in a window that starts 60 years before now: in 2026 it runs from 1966 to
  // 2065, so 65 is 2065 and 66 is 1966. An empty text is accepted as 0, while a text with just the
  // day blank is refused. A missing year or month comes from the current date.
  struct Case {
    const char16_t* format;
    const char16_t* text;
    bool ok;
    double value;
  } cases[] = {
      {u"DD.MM.YYYY", u"05.03.2026", true, Dt(2026, 3, 5)},
      {u"DD.MM.YYYY", u"5.3.26", true, Dt(2026, 3, 5)},  // masks fail, free scan succeeds
      {u"DD.MM.YYYY", u"31.02.2026", false, 0},
      {u"DD.MM.YYYY", u"", true, 0},
      {u"DD.MM.YYYY", u"  .03.2026", false, 0},
      {u"DD.MM.YYYY", u"15.3", true, Dt(2026, 3, 15)},
      {u"DD.MM.YYYY", u"15.3.", false, 0},
      {u"DD.MM.YYYY", u"15.03.65", true, Dt(2065, 3, 15)},
      {u"DD.MM.YYYY", u"15.03.66", true, Dt(1966, 3, 15)},
      {u"DD.MM.YYYY", u"1.1.0024", true, Dt(2024, 1, 1)},  // here every year below 100 is windowed
      {u"DD.MM.YYYY", u"15", true, Dt(2026, 3, 15)},  // month blank: the current one
      {u"DD MMMM YYYY", u"05 BŘEZ 2026", true, Dt(2026, 3, 5)},
      {u"DD MMMM YYYY", u"05 červ 2026", true, Dt(2026, 6, 5)},  // "červen" comes before "červenec"
      {u"DD MMMM YYYY", u"05 červen 2026", false, 0},        // longer than the format, no free scan
      {u"MM.DD.YYYY", u"3.5.2026", true, Dt(2026, 3, 5)},
      {u"YYYY.MM.DD", u"2026.3.5", true, Dt(2026, 3, 5)},
      {u"DD.MM.YYYY", u"05.03.2026 trailing", false, 0},
      {u"DD.MM.YYYY", u"99999999999999", false, 0},
      {u"DD.MM.YYYY", u"x", false, 0},
  };
  for (const Case& c : cases) {
    // Starts with a value that no case expects, so the accepted empty text has to write its 0.
    TDateTime v(-7);
    EXPECT_EQ(CFxDateTime::TryStrToDateFmt(c.format, c.text, v), c.ok) << U8(c.text);
    if (c.ok) {
      EXPECT_EQ(v.Value, c.value) << U8(c.text);
    }
  }

  // A far-east short date format with the day's name: the free scan skips the name after
  // the date, up to a time part; elsewhere such trailing text fails the scan.
  const TFormatSettings saved = FormatSettings();
  const char* before = getenv("PM_LOCALE");
  const std::string savedLocale = before ? before : "";
  for (const char* locale : {"ja-JP", "cs-CZ"}) {
    setenv("PM_LOCALE", locale, 1);
    const bool farEast = std::string(locale) == "ja-JP";
    // A fresh thread has no settings copy yet, so it picks up the locale just set without
    // disturbing the copy of the main thread.
    std::thread t([&] {
      FormatSettings().ShortDateFormat = u"yyyy/MM/dd ddd";
      FormatSettings().DateSeparator = u'/';
      ZOZFormatSettings::CorrectFormatSettings();  // this fresh thread's copy takes them
      TDateTime v;
      EXPECT_EQ(CFxDateTime::TryStrToDateFmt(u"YYYY/MM/DD", u"2026/3/5 (木)", v), farEast) << locale;
      if (farEast) {
        EXPECT_EQ(v.Value, Dt(2026, 3, 5).Value);
      }
      // A time after the day's name is refused in both locales, since a pure date is wanted.
      EXPECT_FALSE(CFxDateTime::TryStrToDateFmt(u"YYYY/MM/DD", u"2026/3/5 (木) 10:00", v)) << locale;
      CallThreadFinalizeProcs();
    });
    t.join();
    // Waits for the join, because the thread writes to the process settings.
    FormatSettings() = saved;
  }
  if (savedLocale.empty())
    unsetenv("PM_LOCALE");
  else
    setenv("PM_LOCALE", savedLocale.c_str(), 1);

  try {
    CFxDateTime::StrToDateFmt(u"DD.MM.YYYY", u"31.02.2026");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'31.02.2026' is not a valid date and time");
  }
  EXPECT_EQ(CFxDateTime::StrToDateFmt(u"5.3.2026").Value, Dt(2026, 3, 5).Value);
  // The default is cut to its date as well: 13:00 is lost.
  EXPECT_EQ(CFxDateTime::StrToDateFmtDef(u"DD.MM.YYYY", u"bad", Dt(2020, 1, 2, 13)).Value, Dt(2020, 1, 2).Value);
  EXPECT_TRUE(CFxDateTime::ValidDate(Dt(2024, 2, 29)));
  // Day 0 is 30 December 1899, fewer than 700000 days after the start of year 1, so this value
  // lies before any calendar date.
  EXPECT_FALSE(CFxDateTime::ValidDate(TDateTime(-700000)));
}

TEST_F(DateTimeTest, ThreadSettingsTexts) {
  TDateTime v = Dt(2026, 3, 5, 14, 7, 9);
  EXPECT_EQ(CFxDateTime::FormatDateTime(u"d.m.yyyy", v), u"5.3.2026");
  EXPECT_EQ(CFxDateTime::DateTimeToStr(v), u"5.3.2026 14:07:09");
  // Midnight is written out, not left off.
  EXPECT_EQ(CFxDateTime::ToStr(Dt(2026, 3, 5)), u"5.3.2026 0:00:00");
  EXPECT_EQ(CFxDateTime::StrToDateTime(u"5.3.2026 14:07:09").Value, v.Value);
  EXPECT_EQ(CFxDateTime::StrToDateTimeDef(u"nonsense", TDateTime(3)).Value, 3);
  EXPECT_THROW(CFxDateTime::StrToDateTime(u"nonsense"), EConvertError);
}

TEST_F(DateTimeTest, Iso8601) {
  // The sign in a POSIX zone is reversed: CET-1 is one hour ahead of UTC. Summer time runs from
  // the last Sunday in March to the last in October, so the May cases are two hours ahead and the
  // January case one. For example 10:20:30-0130 is 11:50:30 UTC and 13:50:30 here.
  SetZone("CET-1CEST,M3.5.0,M10.5.0/3");
  struct Case {
    const char16_t* text;
    double local;
  } cases[] = {
      {u"2024-05-15T10:20:30.5Z", Dt(2024, 5, 15, 12, 20, 30, 5)},
      {u"2024-05-15T10:20:30.1234Z", Dt(2024, 5, 15, 12, 20, 30, 123)},
      {u"20240515T102030", Dt(2024, 5, 15, 10, 20, 30)},
      {u"2024-05-15T10:20:30+02:00", Dt(2024, 5, 15, 10, 20, 30)},
      {u"2024-05-15T08:20:30Z", Dt(2024, 5, 15, 10, 20, 30)},
      {u"2024-05-15T10:20:30-0130", Dt(2024, 5, 15, 13, 50, 30)},
      {u"2024-05-15", Dt(2024, 5, 15)},
      {u"20240115T0000Z", Dt(2024, 1, 15, 1)},
  };
  for (const Case& c : cases) {
    // The tolerance is in days: 1e-9 is about 0.09 ms, enough for rounding but too small to hide a
    // wrong millisecond.
    EXPECT_NEAR(CFxDateTime::ISO8601ToDateTime(c.text).Value, c.local, 1e-9) << U8(c.text);
    EXPECT_TRUE(CFxDateTime::IsISO8601DateTime(c.text)) << U8(c.text);
  }
  // The third text has the letter O in place of a zero.
  for (const char16_t* bad : {u"2024-13-15T10:20:30Z", u"2024-05-15T25:00:00", u"2O24-05-15", u"2024-05-1x",
                              u"2024-05-15T10:20:30+0x:00"})
    EXPECT_THROW(CFxDateTime::ISO8601ToDateTime(bad), EConvertError) << U8(bad);
  EXPECT_FALSE(CFxDateTime::IsISO8601DateTime(u"2024-13-01"));
  EXPECT_FALSE(CFxDateTime::IsISO8601DateTime(u"T2024051"));
  EXPECT_FALSE(CFxDateTime::IsISO8601DateTime(u"2024"));
  // Local midnight in January is 23:00 UTC of the day before, so even the year changes.
  EXPECT_EQ(CFxDateTime::DateTimeToISO8601(Dt(2024, 1, 1)), u"2023-12-31T23:00:00.000Z");
  EXPECT_EQ(CFxDateTime::DateTimeToISO8601(Dt(2024, 7, 1, 12, 0, 0, 7)), u"2024-07-01T10:00:00.007Z");
}

TEST_F(DateTimeTest, JsonDates) {
  SetZone("CET-1CEST,M3.5.0,M10.5.0/3");
  // One o'clock local winter time is midnight UTC, the start of the count in milliseconds.
  EXPECT_EQ(CFxDateTime::DateTimeToJsonDate(Dt(1970, 1, 1, 1)), u"/Date(0)/");
  EXPECT_EQ(CFxDateTime::DateTimeToJsonDate(Dt(2024, 5, 15, 12)), u"/Date(1715767200000)/");
  EXPECT_NEAR(CFxDateTime::JsonDateToDateTime(u" /Date(1715767200000)/ ").Value, Dt(2024, 5, 15, 12).Value, 1e-9);
  // A text without the full /Date( )/ wrapping gives 0. Once the wrapping fits, contents that are
  // not a plain number raise instead.
  EXPECT_EQ(CFxDateTime::JsonDateToDateTime(u"Date(1715767200000)").Value, 0);
  EXPECT_EQ(CFxDateTime::JsonDateToDateTime(u"/Date()/x").Value, 0);
  EXPECT_THROW(CFxDateTime::JsonDateToDateTime(u"/Date(1715766000000+0100)/"), EConvertError);
  EXPECT_THROW(CFxDateTime::JsonDateToDateTime(u"/Date()/"), EConvertError);
  // Far outside the calendar: answered, never a crash.
  EXPECT_NO_THROW(CFxDateTime::JsonDateToDateTime(u"/Date(1e300)/"));
  // Zero is passed through unshifted in both directions. Applying the zone offset would turn it
  // into a real time.
  EXPECT_EQ(CFxDateTime::DateTimeLocal2UTC(TDateTime(0)).Value, 0);
  EXPECT_EQ(CFxDateTime::DateTimeUTC2Local(TDateTime(0)).Value, 0);
}

TEST_F(DateTimeTest, Durations) {
  // Halves round to the even second, so 3725.5 and 3726.5 both give 01:02:06. Precision is held
  // between 0 and 4 digits, hours run past 24 without a day part, and the minus sign stays even
  // when the value rounds to zero.
  struct Case {
    double seconds;
    Integer precision;
    bool twoDigits;
    const char* text;
  } cases[] = {
      {3725.5, 1, true, "01:02:05,5"},  {-3725, 0, true, "-01:02:05"},  {90000, 0, true, "25:00:00"},
      {3725.5, 0, true, "01:02:06"},    {3726.5, 0, true, "01:02:06"},  {5, 0, false, "0:00:05"},
      {0.25, 9, true, "00:00:00,2500"}, {61.05, 2, false, "0:01:01,05"}, {-0.5, -3, true, "-00:00:00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U8(CFxDateTime::FormatDurationInS(c.seconds, c.precision, c.twoDigits)), c.text) << c.seconds;
  EXPECT_EQ(U8(CFxDateTime::FormatDurationInDateTime(1.5 / 24, 0)), "1:30:00");
  EXPECT_THROW(CFxDateTime::FormatDurationInS(1e300, 0), EConvertError);
  EXPECT_THROW(CFxDateTime::FormatDurationInS(std::numeric_limits<double>::quiet_NaN(), 0), EConvertError);
}

TEST_F(DateTimeTest, MonthSteps) {
  TDateTime jan31 = Dt(2025, 1, 31);
  // The third argument remembers the intended day. A series begun on the 31st was cut to 28
  // February, and goes back to 31 March here instead of sticking at the 28th.
  EXPECT_EQ(CFxDateTime::IncMonthWithCorrectLastDay(Dt(2025, 2, 28), 1, jan31).Value, Dt(2025, 3, 31).Value);
  EXPECT_EQ(CFxDateTime::IncMonthWithCorrectLastDay(Dt(2025, 2, 28), 2, jan31).Value, Dt(2025, 4, 30).Value);
  // The start day 10 does not replace the 15 already in the date, and the time of day is kept.
  EXPECT_EQ(CFxDateTime::IncMonthWithCorrectLastDay(Dt(2025, 1, 15, 8), 1, Dt(2025, 1, 10)).Value,
            Dt(2025, 2, 15, 8).Value);
  EXPECT_EQ(CFxDateTime::FindNextDate(jan31, 1, Dt(2025, 4, 15)).Value, Dt(2025, 4, 30).Value);
  // The start itself is the answer when it is already later than the given date.
  EXPECT_EQ(CFxDateTime::FindNextDate(jan31, 1, Dt(2025, 1, 30)).Value, jan31.Value);
  // Steps of three months from January 2025 reach 31 January 2026, still before the fixed now, and
  // then 30 April.
  EXPECT_EQ(CFxDateTime::FindNextDate(jan31, 3, TDateTime(0)).Value, Dt(2026, 4, 30).Value);  // after "now"
  // A step of zero or less could never get past the wanted date, so it is refused.
  EXPECT_THROW(CFxDateTime::FindNextDate(jan31, 0, Dt(2025, 4, 15)), EArgumentOutOfRangeException);
  EXPECT_THROW(CFxDateTime::FindNextDate(jan31, -1, Dt(2025, 4, 15)), EArgumentOutOfRangeException);
}

}  // namespace
