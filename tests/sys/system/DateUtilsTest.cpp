/*
 * Checks the date functions against fixed serials and texts: encoding and decoding, month
 * arithmetic, formatting, parsing, time zones and the Variant text. A date is a day count whose
 * fraction is the time of day, so expected values can be compared as plain doubles. Two pieces of
 * process-wide state are replaced and put back around the tests that need them: the source of
 * "now", by a fixture, and the TZ variable, by a scoped object. Most table-driven loops print the
 * row's text on failure, so a broken case can be found without a debugger.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "common/TestSupport.h"
#include "sys/system/DateUtils.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Variant.h"

namespace {

// The slash in the format stands for the date separator, not for itself, which is why "ddddd"
// gives "5.3.2026" under these settings.
TFormatSettings Czech() {
  TFormatSettings fs = TFormatSettings::Create(u"cs-CZ");
  fs.ShortDateFormat = u"d/M/yyyy";  // as the per-thread settings correct it
  return fs;
}

// Fixes "now" at 10 March 2026 12:00 and restores the clock afterwards.
class FixedNow : public ::testing::Test {
 protected:
  // SetNowSource hands back the source it replaces, and TearDown needs that value to restore the
  // clock. The added 0.5 is half a day, hence noon.
  void SetUp() override { fOld = SetNowSource([] { return TDateTime(EncodeDate(2026, 3, 10).Value + 0.5); }); }
  void TearDown() override { SetNowSource(fOld); }
  TNowSource fOld;
};

// Sets TZ for the test and restores it.
class Zone {
 public:
  explicit Zone(const char* tz) {
    const char* old = getenv("TZ");
    // Remembers whether TZ existed at all, since an unset variable and an empty one have to be
    // restored differently.
    fHad = old != nullptr;
    // Copied before setenv runs, because the pointer from getenv may not stay valid once the
    // environment changes.
    if (old) fOld = old;
    setenv("TZ", tz, 1);
    // The C library takes up the changed variable here; the destructor repeats the call for the
    // same reason.
    tzset();
  }
  ~Zone() {
    if (fHad) setenv("TZ", fOld.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool fHad;
  std::string fOld;
};

TEST(Dates, EncodeDecodeRoundTripsAcrossTheRange) {
  struct Case {
    Word y, m, d;
    // Days counted from 30 December 1899, which is 0. So 31 December is 1 and 1 January 1900 is 2,
    // while earlier dates are negative.
    double serial;
  } cases[] = {{1899, 12, 30, 0}, {1900, 1, 1, 2}, {2000, 2, 29, 36585}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
               {1899, 12, 29, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d).Value, c.serial);
    Word y, m, d;
    DecodeDate(TDateTime(c.serial), y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
  // The Try forms report a bad date or time by returning false: 2025 has no 29 February, there is
  // no year 0, and hour 24 is out of range. The plain form throws for month 13.
  TDateTime t;
  EXPECT_FALSE(TryEncodeDate(2025, 2, 29, t));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, t));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, t));
  EXPECT_THROW(EncodeDate(2025, 13, 1), EConvertError);
  // A time just under midnight rounds to the next day, not to 24:00.
  Word h, n, s, ms, y, m, d;
  TDateTime late(EncodeDate(2024, 1, 31).Value + 0.99999999999);
  DecodeTime(late, h, n, s, ms);
  DecodeDate(late, y, m, d);
  // The parts are unsigned, so a zero sum proves that all four are zero.
  EXPECT_EQ(h + n + s + ms, 0);
  // Month and day folded into one number: 2 * 100 + 1 = 201 is 1 February, so the date moved on
  // together with the time.
  EXPECT_EQ(m * 100 + d, 201);
  // Before 1899-12-30 the fraction is still the time of day.
  DecodeTime(TDateTime(-1.25), h, n, s, ms);
  // -1.25 is day -1 plus a quarter of a day, so 6 o'clock. Rounding down to -2 would leave 0.75
  // and give 18.
  EXPECT_EQ(h, 6);
  // A serial far outside the calendar decodes to year 0 instead of throwing.
  DecodeDate(TDateTime(1e300), y, m, d);
  EXPECT_EQ(y, 0);
}

TEST(Dates, WeekdaysMonthsAndIncMonth) {
  TDateTime sun = EncodeDate(2026, 3, 8);
  // The two functions number the week differently: DayOfWeek starts with Sunday as 1, DayOfTheWeek
  // with Monday as 1, so Sunday is 7 there.
  EXPECT_EQ(DayOfWeek(sun), 1);
  EXPECT_EQ(DayOfTheWeek(sun), 7);
  EXPECT_EQ(DayOfTheWeek(EncodeDate(2026, 3, 9)), 1);
  EXPECT_EQ(DaysInMonth(EncodeDate(2024, 2, 1)), 29);
  // 1900 divides by 100 but not by 400, so it is no leap year.
  EXPECT_EQ(DaysInAMonth(1900, 2), 28);
  TDateTime jan31 = EncodeDateTime(2025, 1, 31, 10, 30, 0, 0);
  // A day the target month lacks becomes that month's last day and the time is kept: 31 January
  // plus one month is 28 February, minus two is 30 November of the year before.
  EXPECT_EQ(IncMonth(jan31, 1).Value, EncodeDateTime(2025, 2, 28, 10, 30, 0, 0).Value);
  EXPECT_EQ(IncMonth(jan31, -2).Value, EncodeDateTime(2024, 11, 30, 10, 30, 0, 0).Value);
  EXPECT_EQ(IncMonth(jan31, 13).Value, EncodeDateTime(2026, 2, 28, 10, 30, 0, 0).Value);
  // The result would fall in year 10000, past the last date that can be encoded.
  EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EConvertError);
}

TEST(Dates, FormatTokens) {
  TFormatSettings fs = Czech();
  // Day, month, minute and second have one digit and the milliseconds two, so each padded token
  // differs visibly from its unpadded form.
  TDateTime v = EncodeDateTime(2026, 3, 5, 14, 7, 9, 45);
  struct Case {
    const char16_t* format;
    const char* text;
  } cases[] = {
      {u"d.m.yyyy", "5.3.2026"},
      {u"dd.mm.yy", "05.03.26"},
      {u"ddd dddd", "čt čtvrtek"},
      {u"mmm mmmm", "bře březen"},
      {u"hh:nn:ss.zzz", "14:07:09.045"},
      {u"h:mm", "14:07"},  // m after h is minutes
      {u"hh:mm:ss", "14:07:09"},
      {u"yyyy-mm-dd", "2026-03-05"},
      {u"ddddd", "5.3.2026"},
      {u"c", "5.3.2026 14:07:09"},
      {u"t|tt", "14:07|14:07:09"},
      {u"h AM/PM", "2 PM"},
      {u"hh a/p", "02 p"},
      {u"h AMPM", "2 odp."},
      {u"h 'AM/PM'", "14 AM/PM"},    // a marker inside quotes does not count
      {u"h \"'\" am/pm", "2 ' pm"},  // but after a quoted part
      {u"'d' \"m\" d", "d m 5"},
      {u"yyyy/mm/dd", "2026.03.05"},
      {u"z s n", "45 9 7"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(FormatDateTime(c.format, v, fs)), c.text) << U8(c.format);
  EXPECT_EQ(U8(DateTimeToStr(EncodeDate(2026, 3, 5), fs)), "5.3.2026");  // no time at midnight
  // Hour 0 is written as 12 on the 12-hour clock.
  EXPECT_EQ(U8(FormatDateTime(u"hh AM/PM", EncodeTime(0, 30, 0, 0), fs)), "12 AM");
  TFormatSettings loop = fs;
  loop.ShortDateFormat = u"d/ddddd";  // a format that names itself ends after one level
  // "ddddd" expands to "d/ddddd", which gives "5" and the separator; the inner "ddddd" then adds
  // nothing.
  EXPECT_EQ(U8(FormatDateTime(u"ddddd|c", v, loop)), "5.|5. 14:07:09");
}

// A 12-hour marker anywhere in the format, before or after, puts every hour token on the
// 12-hour clock; one in quotes or in a named format of the settings does not.
TEST(Dates, TwelveHourMarkerAnywhereInTheFormat) {
  TFormatSettings fs = TFormatSettings::Create(u"en-US");
  // Has no marker of its own, so the "ampm t" row shows that a marker in the outer format leaves
  // the named one on 24 hours.
  fs.ShortTimeFormat = u"h:mm";
  // The three times cover the distinct conversions: 20 becomes 8, 0 becomes 12, and 12 stays 12.
  const TDateTime evening = EncodeTime(20, 27, 0, 0), midnight = EncodeTime(0, 5, 0, 0), noon = EncodeTime(12, 0, 0, 0);
  const struct {
    const char16_t* format;
    const char *evening, *midnight, *noon;
  } cases[] = {
      {u"AM/PM h", "PM 8", "AM 12", "PM 12"},
      {u"AM/PM hh", "PM 08", "AM 12", "PM 12"},
      {u"h AM/PM", "8 PM", "12 AM", "12 PM"},
      {u"hh am/pm", "08 pm", "12 am", "12 pm"},
      {u"A/P h", "P 8", "A 12", "P 12"},
      {u"a/p hh:nn", "p 08:27", "a 12:05", "p 12:00"},
      {u"hh:nn a/p", "08:27 p", "12:05 a", "12:00 p"},
      {u"ampm h", "PM 8", "AM 12", "PM 12"},
      {u"ampm hh", "PM 08", "AM 12", "PM 12"},
      {u"h ampm", "8 PM", "12 AM", "12 PM"},
      {u"h AMPM h", "8 PM 8", "12 AM 12", "12 PM 12"},
      {u"hh", "20", "00", "12"},
      {u"'AM/PM' h", "AM/PM 20", "AM/PM 0", "AM/PM 12"},
      {u"\"ampm\" hh", "ampm 20", "ampm 00", "ampm 12"},
      {u"ampm t", "PM 20:27", "AM 0:05", "PM 12:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(U8(FormatDateTime(c.format, evening, fs)), c.evening) << U8(c.format);
    EXPECT_EQ(U8(FormatDateTime(c.format, midnight, fs)), c.midnight) << U8(c.format);
    EXPECT_EQ(U8(FormatDateTime(c.format, noon, fs)), c.noon) << U8(c.format);
  }
}

TEST_F(FixedNow, ParsingByTheShortDateFormat) {
  TFormatSettings fs = Czech();
  struct Case {
    const char16_t* text;
    bool ok;
    // Rows that expect failure leave these at zero, and they are not compared. A text without a
    // year takes it from the fixed clock, and a time alone lands on day 0, 30 December 1899.
    Word y, m, d, h, n, s;
  } cases[] = {
      {u"5.3.2026", true, 2026, 3, 5, 0, 0, 0},
      {u" 5. 3. 2026 ", true, 2026, 3, 5, 0, 0, 0},
      {u"5.3.", false},  // a second separator demands the year
      {u"5.3", true, 2026, 3, 5, 0, 0, 0},
      {u"5.3.26 14:07", true, 2026, 3, 5, 14, 7, 0},
      {u"5.3.2026 14:07:09", true, 2026, 3, 5, 14, 7, 9},
      {u"14:07", true, 1899, 12, 30, 14, 7, 0},
      {u"5.3.75", true, 2075, 3, 5, 0, 0, 0},  // window 50 from 2026: 1976..2075
      {u"5.3.76", true, 1976, 3, 5, 0, 0, 0},
      {u"31.2.2026", false},
      {u"5.3.2026 x", false},
      {u"5.3.2026 25:00", false},
      {u"", false},
      {u"abc", false},
      {u"99999999999.1.1", false},
  };
  for (const Case& c : cases) {
    TDateTime v;
    bool ok = TryStrToDateTime(c.text, v, fs);
    EXPECT_EQ(ok, c.ok) << U8(c.text);
    // A wrong outcome has already been reported above, and a failed parse has no parts worth
    // comparing.
    if (!ok || !c.ok) continue;
    Word y, m, d, h, n, s, ms;
    DecodeDate(v, y, m, d);
    DecodeTime(v, h, n, s, ms);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n, s}), (std::vector<int>{c.y, c.m, c.d, c.h, c.n, c.s})) << U8(c.text);
  }
  try {
    StrToDateTime(u"x", fs);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'x' is not a valid date and time");
  }
  TFormatSettings us = TFormatSettings::Create(u"en-US");
  TDateTime v;
  // This locale puts the month first, so the text means 5 March, and 2 PM becomes 14.
  ASSERT_TRUE(TryStrToDateTime(u"3/5/2026 2:07 PM", v, us));
  EXPECT_EQ(v.Value, EncodeDateTime(2026, 3, 5, 14, 7, 0, 0).Value);
  // Hour 13 cannot go with a PM marker.
  EXPECT_FALSE(TryStrToDateTime(u"3/5/2026 13:07 PM", v, us));
}

// Only a year written with one or two digits goes through the two-digit-year window
// (50 years from 2026: 1976..2075), in every order of the short date format.
TEST_F(FixedNow, YearExpansionOnlyForShortWrittenYears) {
  const struct {
    const char16_t* shortFormat;
    Char separator;
    const char16_t* text;
    // The digits as written decide, not their value: "76" becomes 1976, but "024" and "0024" both
    // stay year 24.
    Word year;
  } cases[] = {
      {u"M/d/yyyy", u'/', u"12/25/5", 2005},     {u"M/d/yyyy", u'/', u"12/25/24", 2024},
      {u"M/d/yyyy", u'/', u"12/25/76", 1976},    {u"M/d/yyyy", u'/', u"12/25/024", 24},
      {u"M/d/yyyy", u'/', u"12/25/0024", 24},    {u"M/d/yyyy", u'/', u"12/25/1999", 1999},
      {u"d.M.yyyy", u'.', u"1.1.1", 2001},       {u"d.M.yyyy", u'.', u"1.1.01", 2001},
      {u"d.M.yyyy", u'.', u"1.1.001", 1},        {u"d.M.yyyy", u'.', u"1.1.0001", 1},
      {u"d.M.yyyy", u'.', u"1.1.75", 2075},      {u"d.M.yyyy", u'.', u"1.1.0075", 75},
      {u"yyyy-MM-dd", u'-', u"9-01-01", 2009},   {u"yyyy-MM-dd", u'-', u"99-01-01", 1999},
      {u"yyyy-MM-dd", u'-', u"099-01-01", 99},   {u"yyyy-MM-dd", u'-', u"0099-01-01", 99},
      {u"yyyy-MM-dd", u'-', u"2026-1-1", 2026},
  };
  for (const auto& c : cases) {
    TFormatSettings fs = TFormatSettings::Create(u"en-US");
    fs.ShortDateFormat = c.shortFormat;
    fs.DateSeparator = c.separator;
    TDateTime date, dateTime;
    ASSERT_TRUE(TryStrToDate(c.text, date, fs)) << U8(c.text);
    // The same date goes through the date-and-time parser too, so both entry points must expand
    // the year alike.
    ASSERT_TRUE(TryStrToDateTime(String(c.text) + u" 10:00", dateTime, fs)) << U8(c.text);
    Word y, m, d;
    DecodeDate(date, y, m, d);
    EXPECT_EQ(y, c.year) << U8(c.text);
    DecodeDate(dateTime, y, m, d);
    EXPECT_EQ(y, c.year) << U8(c.text);
  }
}

TEST(Dates, YearWindow) {
  // The window starts 60 years before 2026, so it runs from 1966 to 2065: 65 falls in 2065 and 66
  // in 1966. A value of 150 is returned unchanged, and -1 gives the current year passed in.
  EXPECT_EQ(ExpandYear(65, 60, 2026), 2065);
  EXPECT_EQ(ExpandYear(66, 60, 2026), 1966);
  EXPECT_EQ(ExpandYear(0, 60, 2026), 2000);
  EXPECT_EQ(ExpandYear(150, 60, 2026), 150);
  EXPECT_EQ(ExpandYear(-1, 60, 2026), 2026);
}

TEST(Dates, LocalAndUtcFollowTheZone) {
  {
    // In this notation the sign counts westwards, so "CET-1" is one hour ahead of UTC. Summer time
    // runs from the last Sunday of March to the last Sunday of October.
    Zone z("CET-1CEST,M3.5.0,M10.5.0/3");
    TDateTime winter = EncodeDateTime(2024, 1, 1, 0, 0, 0, 0);
    // One hour is taken off in winter, here across the year's end, and two in summer. The
    // tolerance of 1e-9 day is under a tenth of a millisecond, so a lost millisecond would still
    // show.
    EXPECT_NEAR(LocalToUTC(winter).Value, EncodeDateTime(2023, 12, 31, 23, 0, 0, 0).Value, 1e-9);
    TDateTime summer = EncodeDateTime(2024, 7, 1, 12, 0, 0, 250);
    EXPECT_NEAR(LocalToUTC(summer).Value, EncodeDateTime(2024, 7, 1, 10, 0, 0, 250).Value, 1e-9);
    EXPECT_NEAR(UTCToLocal(LocalToUTC(summer)).Value, summer.Value, 1e-9);
  }
  // Made after the block has ended, so the first zone is already undone and this one saves the
  // original TZ.
  Zone utc("UTC0");
  TDateTime v = EncodeDateTime(2024, 5, 15, 10, 20, 30, 5);
  EXPECT_NEAR(LocalToUTC(v).Value, v.Value, 1e-9);
}

TEST(Dates, VariantConversionsUseTheDateTexts) {
  Variant d(TDateTime(EncodeDate(2026, 3, 5)));
  EXPECT_EQ(d.AsString(), FormatDateTime(u"c", EncodeDate(2026, 3, 5)));
}

}  // namespace
