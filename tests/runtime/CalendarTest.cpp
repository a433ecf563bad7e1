/*
 * Checks the date helpers of CFxDate and uCoreFunc against fixed dates, from encoding and calendar
 * bounds to holidays, text conversion and interval lists. The tests share a fixture that swaps the
 * clock source for a fixed moment and puts the old one back afterwards, because two-digit years
 * depend on today. Many tests walk a table of inputs and expected results and stream the input
 * into the failure message. Most dates are compared as text through DateText rather than as raw
 * doubles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/TestSupport.h"
#include "runtime/iZOZEncoding.h"
#include "runtime/uCoreFunc.h"
#include "sys/system/Exceptions.h"
#include "sys/system/StringList.h"

namespace {

// Leaving out h and n gives midnight, which several cases rely on because a time of day changes
// the answer.
TDateTime D(Word y, Word m, Word d, Word h = 0, Word n = 0) { return EncodeDateTime(y, m, d, h, n, 0, 0); }

// Formatting to the millisecond hides rounding noise in the double and makes a failed comparison
// print readable dates.
std::string DateText(double value) {
  return U8(FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz", TDateTime(value)));
}

// Today is 10 March 2026 for the year window.
class Calendar : public ::testing::Test {
 protected:
  // SetNowSource hands back the source it replaces, and that must be kept for TearDown.
  void SetUp() override { fOldNow = SetNowSource([] { return D(2026, 3, 10, 12); }); }
  // Without this, later tests in the same process would go on seeing the fixed date.
  void TearDown() override { SetNowSource(fOldNow); }
  TNowSource fOldNow;
};

TEST_F(Calendar, TwoDigitYearsGoToTheNearestCentury) {
  // With today in 2026, year 76 lies exactly 50 years ahead and stays 2076, while 77 would be 51
  // ahead and falls back to 1977. From 100 upwards the year is taken literally.
  const struct {
    Integer year;
    TDateTime expected;
  } cases[] = {
      {24, D(2024, 5, 1)}, {99, D(1999, 5, 1)}, {76, D(2076, 5, 1)}, {75, D(2075, 5, 1)},
      {77, D(1977, 5, 1)}, {0, D(2000, 5, 1)},  {100, D(100, 5, 1)}, {2024, D(2024, 5, 1)},
  };
  for (const auto& c : cases) EXPECT_EQ(DateText(CFxDate::EncodeDate(c.year, 5, 1)), DateText(c.expected)) << c.year;
  // Out-of-range parts raise an error and do not roll over: 29 February 2023 does not become 1
  // March.
  EXPECT_THROW(CFxDate::EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(CFxDate::EncodeDate(2024, 13, 1), EConvertError);
  EXPECT_THROW(CFxDate::EncodeDate(10000, 1, 1), EConvertError);
  // The second argument selects the part: 0 is the year, 1 the month and 2 the day. Another
  // selector, here 3, gives 0 instead of an error.
  EXPECT_EQ(uCoreFunc::DatePart(D(2024, 5, 7), 0), 2024);
  EXPECT_EQ(uCoreFunc::DatePart(D(2024, 5, 7), 1), 5);
  EXPECT_EQ(uCoreFunc::DatePart(D(2024, 5, 7), 2), 7);
  EXPECT_EQ(uCoreFunc::DatePart(D(2024, 5, 7), 3), 0);
}

TEST_F(Calendar, MonthQuarterAndHalfYearBounds) {
  // Months just outside 1 to 12 are accepted: both 0 and 13 give quarter 4.
  EXPECT_EQ(CFxDate::QuarterForMonth(0), 4);
  EXPECT_EQ(CFxDate::QuarterForMonth(3), 1);
  EXPECT_EQ(CFxDate::QuarterForMonth(4), 2);
  EXPECT_EQ(CFxDate::QuarterForMonth(9), 3);
  EXPECT_EQ(CFxDate::QuarterForMonth(13), 4);
  EXPECT_EQ(CFxDate::HalfYearForMonth(6), 1);
  EXPECT_EQ(CFxDate::HalfYearForMonth(7), 2);

  EXPECT_EQ(DateText(CFxDate::EndOfMonth(2024, 2)), DateText(D(2024, 2, 29)));
  EXPECT_EQ(DateText(CFxDate::EndOfMonth(2023, 12)), DateText(D(2023, 12, 31)));
  // The bounds drop the time of day, so 15 May at 10:00 gives 1 May at midnight. End bounds are
  // likewise midnight at the start of the last day, not its last moment.
  EXPECT_EQ(DateText(CFxDate::StartOfMonth(D(2024, 5, 15, 10))), DateText(D(2024, 5, 1)));
  EXPECT_EQ(DateText(CFxDate::EndOfMonth(D(2024, 4, 15, 10))), DateText(D(2024, 4, 30)));
  EXPECT_EQ(DateText(CFxDate::StartOfQuarter(D(2024, 5, 15))), DateText(D(2024, 4, 1)));
  EXPECT_EQ(DateText(CFxDate::EndOfQuarter(D(2024, 5, 15))), DateText(D(2024, 6, 30)));
  EXPECT_EQ(DateText(CFxDate::StartOfHalfYear(D(2024, 8, 1))), DateText(D(2024, 7, 1)));
  EXPECT_EQ(DateText(CFxDate::EndOfHalfYear(D(2024, 8, 1))), DateText(D(2024, 12, 31)));
  EXPECT_EQ(DateText(CFxDate::EndOfHalfYear(D(2024, 2, 1))), DateText(D(2024, 6, 30)));

  // Only year and month count here. 31 January precedes 1 February by a single day and is
  // accepted, while 1 February against 28 February is refused because the month is the same.
  EXPECT_TRUE(CFxDate::DateIsInPreviousMonths(D(2024, 1, 31), D(2024, 2, 1)));
  EXPECT_TRUE(CFxDate::DateIsInPreviousMonths(D(2023, 12, 31), D(2024, 1, 1)));
  EXPECT_FALSE(CFxDate::DateIsInPreviousMonths(D(2024, 2, 1), D(2024, 2, 28)));
  EXPECT_FALSE(CFxDate::DateIsInPreviousMonths(D(2024, 3, 1), D(2024, 2, 28)));
}

TEST_F(Calendar, WholeCalendarMonths) {
  // Only months covered in full count. Starting on 2 January, or on 1 January at 06:00, loses
  // January, and ending on 30 March loses March. The last day counts as covered even at midnight.
  // December 2023 plus the twelve months of 2024 gives 13, and a reversed range gives 0.
  const struct {
    TDateTime from, to;
    Integer expected;
  } cases[] = {
      {D(2024, 1, 1), D(2024, 3, 31), 3},      {D(2024, 1, 2), D(2024, 3, 31), 2},
      {D(2024, 1, 1, 6), D(2024, 3, 31), 2},   {D(2024, 1, 1), D(2024, 3, 30), 2},
      {D(2024, 1, 1), D(2024, 1, 30), 0},      {D(2024, 3, 1), D(2024, 1, 1), 0},
      {D(2023, 12, 1), D(2024, 12, 31, 1), 13},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CFxDate::CountOfCalendarMonths(c.from, c.to), c.expected) << DateText(c.from) << " " << DateText(c.to);
}

TEST_F(Calendar, WeekNumbersAndMondays) {
  // 1 January 2026 is a Thursday and opens week 1, so Monday 5 January starts week 2. 1 January
  // 2027 is a Friday and still belongs to week 53, and week 1 begins on Monday 4 January.
  const struct {
    TDateTime date;
    Integer week;
  } cases[] = {
      {D(2026, 1, 1), 1},   {D(2026, 1, 4), 1},    {D(2026, 1, 5), 2},  {D(2027, 1, 1), 53},
      {D(2027, 1, 3), 53},  {D(2027, 1, 4), 1},    {D(2024, 1, 1), 1},  {D(2024, 12, 29), 52},
      {D(2024, 12, 30), 53},  // the rule counts on from 1 January and never moves into next year's week 1
  };
  for (const auto& c : cases) EXPECT_EQ(CFxDate::WeekNumber(c.date), c.week) << DateText(c.date);

  // This is not the inverse of WeekNumber: week 1 of 2026 begins here on 5 January, a date that
  // WeekNumber puts in week 2. The result can also fall in the year before, as for 2025.
  EXPECT_EQ(DateText(CFxDate::BeginOfWeekDate(2026, 1)), DateText(D(2026, 1, 5)));
  EXPECT_EQ(DateText(CFxDate::BeginOfWeekDate(2027, 1)), DateText(D(2027, 1, 4)));
  EXPECT_EQ(DateText(CFxDate::BeginOfWeekDate(2025, 1)), DateText(D(2024, 12, 30)));
  EXPECT_EQ(DateText(CFxDate::BeginOfWeekDate(2024, 10)), DateText(D(2024, 3, 4)));
  // Days count from Monday as 1, so a Thursday is 4 and a Sunday is 7.
  EXPECT_EQ(CFxDate::DayOfTheWeek(D(2026, 1, 1)), 4);
  EXPECT_EQ(CFxDate::DayOfTheWeek(D(2026, 1, 4)), 7);
}

TEST_F(Calendar, EasterInEveryCentury) {
  // The years are spread over several centuries because the Gregorian correction changes with the
  // century. 1954 and 1981 are the known exceptions to Gauss's formula, where the plain result
  // falls a week too late.
  const struct {
    Integer year;
    Word month, day;
  } cases[] = {
      {2024, 3, 31}, {2025, 4, 20}, {1981, 4, 19}, {1954, 4, 18}, {1583, 4, 10}, {1700, 4, 11},
      {1800, 4, 13}, {2100, 3, 28}, {2200, 4, 6},  {2400, 4, 16}, {4099, 4, 19},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DateText(CFxDate::EasterDate(c.year)), DateText(D(static_cast<Word>(c.year), c.month, c.day))) << c.year;
  EXPECT_EQ(DateText(CFxDate::EasterDate(25)), DateText(D(2025, 4, 20)));  // the year window of EncodeDate
  EXPECT_THROW(CFxDate::EasterDate(10000), EConvertError);
}

TEST_F(Calendar, PublicHolidays) {
  // Good Friday is a Czech holiday in the 2016 row but not in the 2015 one, while Slovakia has it
  // in both. Easter Sunday itself, 5 April 2015, is expected in neither column. The last row shows
  // that a time of day prevents a match: 24 December at noon is no holiday, at midnight it is.
  const struct {
    TDateTime date;
    bool czech, slovak;
  } cases[] = {
      {D(2024, 1, 1), true, true},     {D(2024, 1, 6), false, true},   {D(2016, 3, 25), true, true},
      {D(2015, 4, 3), false, true},    {D(2015, 4, 6), true, true},    {D(2015, 4, 5), false, false},
      {D(2024, 5, 1), true, true},     {D(2024, 5, 8), true, true},    {D(2024, 7, 5), true, true},
      {D(2024, 7, 6), true, false},    {D(2024, 8, 29), false, true},  {D(2024, 9, 1), false, true},
      {D(2024, 9, 15), false, true},   {D(2024, 9, 28), true, false},  {D(2024, 10, 28), true, false},
      {D(2024, 11, 1), false, true},   {D(2024, 11, 17), true, true},  {D(2024, 12, 24), true, true},
      {D(2024, 12, 26), true, true},   {D(2024, 12, 27), false, false}, {D(2024, 12, 24, 12), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CFxDate::DateIsHoliday(c.date), c.czech) << DateText(c.date);
    // lkSwitzer is expected to follow the same holidays as the call without a localization.
    EXPECT_EQ(CFxDate::DateIsHoliday(c.date, CFxLocalization::lkSwitzer), c.czech) << DateText(c.date);
    EXPECT_EQ(CFxDate::DateIsHoliday(c.date, CFxLocalization::lkSlovak), c.slovak) << DateText(c.date);
  }
}

TEST_F(Calendar, NullDatesAndComparison) {
  // A TDateTime counts days, so one millisecond is 1/86400000. Half of that must still count as
  // null or equal, while 4 * halfMs, two milliseconds, must not.
  const double halfMs = 0.5 / 86400000.0;
  EXPECT_EQ(CFxDate::NullDate(), 0.0);
  EXPECT_TRUE(CFxDate::IsNullDate(TDateTime(halfMs)));
  EXPECT_FALSE(CFxDate::IsNullDate(TDateTime(4 * halfMs)));
  EXPECT_EQ(CFxDate::CompareDateTime(D(2024, 1, 1), TDateTime(D(2024, 1, 1) + halfMs)), 0);
  EXPECT_EQ(CFxDate::CompareDateTime(D(2024, 1, 1), D(2024, 1, 2)), -1);
  EXPECT_EQ(CFxDate::CompareDateTime(D(2024, 1, 2), D(2024, 1, 1)), 1);
  EXPECT_TRUE(CFxDate::Equal(D(2024, 1, 1), D(2024, 1, 1)));
}

TEST_F(Calendar, CompactTexts) {
  EXPECT_EQ(uCoreFunc::DateToCompactStr(0), u"");
  EXPECT_EQ(uCoreFunc::DateToCompactStr(D(2024, 3, 5, 10)), u"20240305");
  EXPECT_EQ(CFxDate::DateToYYYYMMDD(D(2024, 3, 5, 10)), u"20240305");
  EXPECT_EQ(DateText(uCoreFunc::CompactStrToDate(u"20240305")), DateText(D(2024, 3, 5)));
  EXPECT_EQ(DateText(uCoreFunc::CompactStrToDate(u"00240305")), DateText(D(24, 3, 5)));  // no year window
  // CompactStrToDate answers bad text with 0 and does not throw. The list covers a zero year,
  // seven and nine characters, month 13, 30 February, letters and empty text.
  for (const char16_t* bad : {u"00000305", u"2024035", u"202403051", u"20241305", u"20240230", u"abcdefgh", u""})
    EXPECT_EQ(uCoreFunc::CompactStrToDate(bad), 0.0) << U8(bad);

  EXPECT_EQ(DateText(CFxDate::YYYYMMDDToDate(u"20240305")), DateText(D(2024, 3, 5)));
  // Unlike CompactStrToDate, this conversion reports bad text by throwing.
  EXPECT_THROW(CFxDate::YYYYMMDDToDate(u"2024030x"), EConvertError);
  EXPECT_THROW(CFxDate::YYYYMMDDToDate(u"20240230"), EConvertError);
}

TEST_F(Calendar, TextsByTheThreadSettings) {
  EXPECT_EQ(CFxDate::ShortDateStr(0), u"");
  EXPECT_EQ(CFxDate::LongDateStr(0), u"");
  // The expected texts rely on thread settings with day, month and year in that order, dots
  // between them and no leading zeros.
  EXPECT_EQ(CFxDate::ShortDateStr(D(2024, 3, 5)), u"5.3.2024");
  EXPECT_EQ(CFxDate::LongDateStr(D(2024, 3, 5)), FormatDateTime(u"dddddd", D(2024, 3, 5)));
  EXPECT_EQ(CFxDate::ShortDateTimeStr(D(2024, 3, 5, 9, 7)), u"5.3.2024 9:07");
  // The slash in the format stands for the separator given as the third argument. With both
  // arguments empty, the thread's short date format is used.
  EXPECT_EQ(CFxDate::DateToStr(D(2024, 3, 5), u"dd/mm/yyyy", u"-"), u"05-03-2024");
  EXPECT_EQ(CFxDate::DateToStr(D(2024, 3, 5), u"", u""), u"5.3.2024");
  EXPECT_EQ(DateText(CFxDate::StrToDateEx(u"2024-03-05", u"yyyy/mm/dd", u"-")), DateText(D(2024, 3, 5)));
  // The text must use the separator passed in, so dots are refused where a dash was announced.
  EXPECT_THROW(CFxDate::StrToDateEx(u"2024.03.05", u"yyyy/mm/dd", u"-"), EConvertError);

  TDateTime d;
  EXPECT_TRUE(CFxDate::TryStrToDate(u"5.3.2024", d));
  EXPECT_EQ(DateText(d), DateText(D(2024, 3, 5)));
  // The text is well formed but the day does not exist, and the Try variant reports that by
  // returning false.
  EXPECT_FALSE(CFxDate::TryStrToDate(u"31.2.2024", d));
  EXPECT_EQ(DateText(CFxDate::StrToDate(u"05.03.2024")), DateText(D(2024, 3, 5)));
  // The exact message matters here, so the exception is caught by hand, and ADD_FAILURE covers the
  // case where nothing is thrown.
  try {
    CFxDate::StrToDate(u"xx");
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'xx' is not a valid date");
  }
  EXPECT_EQ(DateText(CFxDate::StrToDateTime(u"5.3.2024 10:30")), DateText(D(2024, 3, 5, 10, 30)));
  EXPECT_FALSE(CFxDate::TryStrToDateTime(u"5.3.2024 25:30", d));
  EXPECT_THROW(CFxDate::StrToDateTime(u"garbage"), EConvertError);
}

TEST_F(Calendar, CountWords) {
  // CZ has three forms: one for 1, one for a few such as 3, and one shared by 0 and 5. EN uses the
  // Czech words but only tells 1 from the rest, so 7 gives the form CZ uses for 3. SK gives empty
  // texts.
  const struct {
    Integer count;
    const char16_t* loc;
    const char16_t *day, *month, *year;
  } cases[] = {
      {1, u"CZ", u"den", u"měsíc", u"rok"},   {3, u"CZ", u"dny", u"měsíce", u"roky"},
      {0, u"CZ", u"dnů", u"měsíců", u"let"},  {5, u"CZ", u"dnů", u"měsíců", u"let"},
      {1, u"EN", u"den", u"měsíc", u"rok"},   {7, u"EN", u"dny", u"měsíce", u"roky"},
      {1, u"SK", u"", u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CFxDate::DayDescription(c.count, c.loc), c.day) << c.count << U8(c.loc);
    EXPECT_EQ(CFxDate::MonthDescription(c.count, c.loc), c.month) << c.count << U8(c.loc);
    EXPECT_EQ(CFxDate::YearDescription(c.count, c.loc), c.year) << c.count << U8(c.loc);
  }
}

TEST_F(Calendar, DaysAndHours) {
  // The words "days" and "time" in the first argument choose the parts to show, in either letter
  // case. 1.5 is one day and 12 hours.
  EXPECT_EQ(CFxDate::DateToDayAndHours(u"days time", 1.5, u"d", u"h"), u"1 d 12:00 h");
  EXPECT_EQ(CFxDate::DateToDayAndHours(u"TIME", 0.25, u"", u"h"), u"06:00 h");
  // Days are cut, not rounded: 2.75 gives 2.
  EXPECT_EQ(CFxDate::DateToDayAndHours(u"Days", 2.75, u"dny", u""), u"2 dny");
  // "null" turns a zero value into empty text, and without it zero is shown as "0 d". A format
  // with none of these words works as an ordinary date format, as "yyyy" does below.
  EXPECT_EQ(CFxDate::DateToDayAndHours(u"null days", 0, u"d", u"h"), u"");
  EXPECT_EQ(CFxDate::DateToDayAndHours(u"days", 0, u"d", u""), u"0 d");
  EXPECT_EQ(CFxDate::DateToDayAndHours(u"yyyy", D(2024, 3, 5), u"d", u"h"), u"2024");

  EXPECT_EQ(DateText(CFxDate::AddHours(D(2024, 1, 1), 25.5)), DateText(D(2024, 1, 2, 1, 30)));
  // Parts of a minute are dropped: 0.999 hours is 59.94 minutes and adds 59.
  EXPECT_EQ(DateText(CFxDate::AddHours(D(2024, 1, 1), 0.999)), DateText(D(2024, 1, 1, 0, 59)));
  EXPECT_THROW(CFxDate::AddHours(D(2024, 1, 1), -1), EConvertError);
  EXPECT_THROW(CFxDate::AddHours(D(2024, 1, 1), std::numeric_limits<double>::quiet_NaN()), EConvertError);
  EXPECT_THROW(CFxDate::AddHours(D(2024, 1, 1), 1e300), EConvertError);
}

TEST_F(Calendar, IntervalStates) {
  // The tist values are bit positions, so one result can carry several states at once.
  constexpr TpmIntervalsStates cont = 1u << tistContinuous, disc = 1u << tistDiscontinuous,
                               over = 1u << tistOverlapped, rev = 1u << tistReverted;
  // An entry is "from|to" in yyyymmdd form. Intervals are continuous when the next starts the day
  // after the last one ends. One gap is enough to lose that state, even if a later pair touches.
  // In the last case the gap after 31 January sets disc and the reversed third entry adds rev.
  const struct {
    std::vector<String> entries;
    TpmIntervalsStates expected;
  } cases[] = {
      {{}, 0},
      {{u"20240101|20240131", u"20240201|20240229"}, cont},
      {{u"20240201|20240229", u"20240101|20240131"}, cont},  // sorted first
      {{u"20240101|20240131", u"20240115|20240229"}, over},
      {{u"20240101|20240131", u"20240205|20240229"}, disc},
      {{u"20240131|20240101"}, rev},
      {{u"20240101|20240131", u"20240205|20240229", u"20240301|20240331"}, disc},
      {{u"20240101|20240131", u"20240115|20240229", u"20240205|20240210"}, over},
      {{u"20240101|20240131", u"20240301|20240201"}, rev},
      {{u"20240101|20240131", u"20240205|20240229", u"20240401|20240301"}, disc | rev},
  };
  for (const auto& c : cases) {
    TOwned<TStringList> list(New<TStringList>());
    list->AddStrings(c.entries);
    EXPECT_EQ(CFxDate::CheckIntervalsState(list.get()), c.expected) << U8(list->CommaText());
  }
  TOwned<TStringList> list(New<TStringList>());
  // A date that cannot be read raises an error and is not skipped.
  list->AddStrings({u"20240101|20240131", u"2024XX01|20240229"});
  EXPECT_THROW(CFxDate::CheckIntervalsState(list.get()), EConvertError);
}

}  // namespace
