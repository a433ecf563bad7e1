// The date-time scanner: formats against texts in both modes, month names, the format of the
// thread's settings.
#include <gtest/gtest.h>

#include "multigrid/uPmDateTimeScanner.h"
#include "runtime/iZOZDateTime.h"
#include "sys/system/DateUtils.h"
#include "sys/system/Strings.h"

namespace {

struct DtsCase {
  const char16_t* format;
  const char16_t* text;
  TPmDateTimeScannerOption option;
  double expected;  // 0: the null date
};

TEST(DateTimeScanner, FormatsAgainstTexts) {
  const double dec5 = EncodeDate(2024, 12, 5);
  const DtsCase cases[] = {
      {u"d.M.yyyy", u"5.12.2024", dtsoExact, dec5},
      {u"d.M.yyyy", u"5.12.2024", dtsoOrder, dec5},
      // Blanks are skipped before numbers only when the order counts.
      {u"dd.MM.yyyy", u"5. 12. 2024", dtsoOrder, dec5},
      {u"dd.MM.yyyy", u"5. 12. 2024", dtsoExact, 0},
      {u"dd.MM.yyyy", u"05.12.", dtsoOrder, 0},
      {u"dd.MM.yyyy", u"31.04.2024", dtsoOrder, 0},
      {u"dd.MM.yyyy", u"13.13.2024", dtsoExact, 0},
      // A two-digit year is the year typed.
      {u"dd.MM.yyyy", u"05.12.24", dtsoOrder, EncodeDate(24, 12, 5)},
      {u"dd.MM.yyyy h:nn", u"05.12.2024 7:30", dtsoOrder, dec5 + EncodeTime(7, 30, 0, 0)},
      {u"dd.MM.yyyy h:nn", u"05.12.2024 7:30", dtsoExact, dec5 + EncodeTime(7, 30, 0, 0)},
      {u"dd.MM.yyyy h:nn", u"05.12.2024 7", dtsoOrder, dec5},
      {u"dd.MM.yyyy h:nn:ss", u"05.12.2024 23:59:58", dtsoOrder, dec5 + EncodeTime(23, 59, 58, 0)},
      {u"dd.MM.yyyy h:nn", u"05.12.2024 24:00", dtsoOrder, 0},
      {u"h:nn", u"7:30", dtsoOrder, EncodeTime(7, 30, 0, 0)},
      // Digit runs have no length limit: all eight digits are the day.
      {u"ddMMyyyy", u"05122024", dtsoOrder, 0},
      {u"dd.MM.yyyy", u"no digits", dtsoOrder, 0},
      {u"dd.MM.yyyy", u"", dtsoOrder, 0},
      // Numbers past the encoders' range fail instead of wrapping round.
      {u"dd.MM.yyyy", u"05.12.67560", dtsoOrder, 0},
      {u"dd.MM.yyyy", u"05.12.99999999999999999999", dtsoOrder, 0},
      // A day name is skipped by its length in the exact mode.
      {u"ddd dd.MM.yyyy", u"Thu 05.12.2024", dtsoExact, dec5},
      // Line breaks in a format are separators like any other.
      {u"dd\nMM\nyyyy", u"05\n12\n2024", dtsoExact, dec5},
      {u"", u"05.12.2024", dtsoOrder, 0},
  };
  for (const auto& c : cases) {
    const double got = TPmDateTimeScanner::ConvertDateTimeFormat(c.text, c.format, c.option);
    EXPECT_DOUBLE_EQ(got, c.expected) << StringToUTF8(c.format) << " / " << StringToUTF8(c.text) << " / " << int(c.option);
  }
}

TEST(DateTimeScanner, ScanLeavesTheValueOnFailure) {
  TOwned<TPmDateTimeScanner> s(New<TPmDateTimeScanner>(u"dd.MM.yyyy", dtsoOrder));
  TDateTime v = 123.0;
  EXPECT_FALSE(s->Scan(u"31.04.2024", v));
  EXPECT_DOUBLE_EQ(v, 123.0);
  EXPECT_TRUE(s->Scan(u"05.12.2024", v));
  EXPECT_DOUBLE_EQ(v, EncodeDate(2024, 12, 5));
}

TEST(DateTimeScanner, MonthNamesOfTheSettings) {
  const TFormatSettings fs = ZOZFormatSettings::New();
  const String longName = fs.LongMonthNames[2];
  const String shortName = fs.ShortMonthNames[2];
  ASSERT_FALSE(longName.empty());
  const double mar7 = EncodeDate(2024, 3, 7);
  ASSERT_NE(shortName, longName);
  EXPECT_DOUBLE_EQ(TPmDateTimeScanner::ConvertDateTimeFormat(u"7 " + shortName + u" 2024", u"d MMM yyyy", dtsoExact),
                   mar7);
  // The short name is tried first: the rest of a long name is then in the exact mode's way.
  EXPECT_DOUBLE_EQ(TPmDateTimeScanner::ConvertDateTimeFormat(u"7 " + longName + u" 2024", u"d MMMM yyyy", dtsoExact),
                   longName.starts_with(shortName) ? 0.0 : mar7);
  EXPECT_DOUBLE_EQ(TPmDateTimeScanner::ConvertDateTimeFormat(u"7 " + longName + u" 2024", u"d MMMM yyyy", dtsoOrder),
                   mar7);
  // The order mode finds the name anywhere later in the text; the exact one only in place.
  EXPECT_DOUBLE_EQ(
      TPmDateTimeScanner::ConvertDateTimeFormat(u"7 xx" + longName + u" 2024", u"d MMMM yyyy", dtsoOrder), mar7);
  EXPECT_DOUBLE_EQ(
      TPmDateTimeScanner::ConvertDateTimeFormat(u"7 xx" + longName + u" 2024", u"d MMMM yyyy", dtsoExact), 0);
  EXPECT_DOUBLE_EQ(TPmDateTimeScanner::ConvertDateTimeFormat(u"7 nomonth 2024", u"d MMMM yyyy", dtsoOrder), 0);
}

TEST(DateTimeScanner, ThreadSettingsReadMinutesWrittenAsM) {
  const TFormatSettings fs = ZOZFormatSettings::New();
  const TDateTime when = EncodeDateTime(2024, 12, 5, 7, 30, 0, 0);
  const String text = CFxDateTime::FormatDateTime(fs.ShortDateFormat + u" " + fs.ShortTimeFormat, when);
  EXPECT_DOUBLE_EQ(TPmDateTimeScanner::ConvertDateTime(text, dtsoOrder), when) << StringToUTF8(text);
  EXPECT_DOUBLE_EQ(TPmDateTimeScanner::ConvertDateTime(u"garbage", dtsoOrder), 0);
}

}  // namespace
