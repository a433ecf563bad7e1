/*
 * Pins down how numbers become text and how text becomes numbers, with tables of exact results.
 * Writing goes through FloatToStr, through FloatToStrF with a format, a precision and digits, and
 * through FormatFloat with a pattern; reading covers double and Currency. The calls are handed
 * their format settings, so the results do not depend on the locale of the machine. The Czech
 * cases show that the separators come from those settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/TestSupport.h"
#include "sys/system/Exceptions.h"
#include "sys/system/FloatText.h"

namespace {

TFormatSettings English() { return TFormatSettings::Create(u"en-US"); }

// The value is rounded to 15 digits before the form is chosen. 0.1 + 0.2 is slightly above 0.3 and
// loses the excess. Sixteen nines after 0.0000 round up to 0.0001 and keep the plain form, while
// fifteen nines fit and stay below the limit, giving 9.99999999999999E-5. An integer part of
// sixteen digits also turns to the exponent form, and negative zero loses its sign.
TEST(FloatText, FloatToStrGivesFifteenSignificantDigits) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {1.5, "1.5"},
      {-1.5, "-1.5"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      // Below 1E-4 (after rounding to 15 digits) the exponent form takes over.
      {0.0001, "0.0001"},
      {-0.0001, "-0.0001"},
      {0.00010000000000000001, "0.0001"},
      {0.00011, "0.00011"},
      {0.00009999999999999999, "0.0001"},
      {0.0000999999999999999, "9.99999999999999E-5"},
      {0.000044, "4.4E-5"},
      {-0.000044, "-4.4E-5"},
      {0.00001, "1E-5"},
      {0.000001, "1E-6"},
      {-0.0, "0"},
      {1e100, "1E100"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value, English()), UTF8ToString(c.text)) << c.text;
  EXPECT_EQ(FloatToStr(1.5, TFormatSettings::Create(u"cs-CZ")), u"1,5");
}

TEST(FloatText, FloatToStrFFormats) {
  const TFormatSettings en = English();
  EXPECT_EQ(FloatToStrF(1234.5678, ffGeneral, 6, 0, en), u"1234.57");
  EXPECT_EQ(FloatToStrF(1234.5678, ffExponent, 4, 2, en), u"1.235E+03");
  EXPECT_EQ(FloatToStrF(1234.5678, ffFixed, 15, 2, en), u"1234.57");
  EXPECT_EQ(FloatToStrF(1234.5678, ffNumber, 15, 1, en), u"1,234.6");
  EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2, en), u"($1,234.50)");
  EXPECT_EQ(FloatToStrF(2.5, ffFixed, 15, 0, en), u"3");
}

// Precisions and digits outside what the texts carry are brought into range: no caller's
// number makes a conversion fail.
TEST(FloatText, FloatToStrFTakesAnyPrecisionAndDigits) {
  const TFormatSettings en = English();
  // Negative digits count as 0 and decimals stop at 18; the precision is held between 2 and 18.
  // Rounding to the precision comes first and the decimals are filled with zeros after it: 12.5 at
  // precision 2 becomes 13, then 13.00. When the integer part has more digits than the precision,
  // the exponent form takes over, so 125 gives 1.3E2. Rounding may also raise the exponent: 9.96
  // at two digits is 10, written 1.0E+001.
  const struct {
    double value;
    TFloatFormat format;
    int precision, digits;
    const char* text;
  } cases[] = {
      {0.5, ffFixed, 15, -1, "1"},
      {0.5, ffNumber, 15, -1, "1"},
      {0.5, ffCurrency, 15, -1, "$1"},
      {-1234.5, ffNumber, 15, -100, "-1,235"},
      {0.5, ffFixed, 15, 40, "0.500000000000000000"},
      {0.5, ffExponent, 99, 3, "5.00000000000000000E-001"},
      {1e25, ffFixed, -3, 2, "1E25"},
      // Precisions below 2 count as 2, in every format.
      {12.5, ffFixed, 0, 2, "13.00"},
      {12.5, ffFixed, 1, 2, "13.00"},
      {12.5, ffFixed, 2, 2, "13.00"},
      {12.5, ffFixed, 3, 2, "12.50"},
      {125, ffFixed, 1, 0, "1.3E2"},
      {-1234.5, ffNumber, 1, 0, "-1.2E3"},
      {12.5, ffNumber, 1, 1, "13.0"},
      {12.5, ffCurrency, 1, 2, "$13.00"},
      {1, ffExponent, 0, 4, "1.0E+0000"},
      {1, ffExponent, 1, 4, "1.0E+0000"},
      {9.96, ffExponent, 1, 3, "1.0E+001"},
      {9.96, ffExponent, 2, 3, "1.0E+001"},
      {9.96, ffExponent, 3, 3, "9.96E+000"},
      {0.5, ffExponent, 0, -2, "5.0E-1"},
      {1234.5, ffGeneral, 0, 0, "1.2E3"},
      {1234.5, ffGeneral, -7, -7, "1.2E3"},
      {1.25, ffGeneral, 1, 0, "1.3"},
      {-0.000044, ffGeneral, 1, 0, "-4.4E-5"},
      {0.000044, ffGeneral, 15, 3, "4.4E-005"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, en), UTF8ToString(c.text))
        << c.format << " " << c.precision << " " << c.digits;
}

// A 0 forces a digit and a # shows one only where needed. Integer digits beyond the placeholders
// are still shown, so 0 writes 12345 in full. Sections split by semicolons serve positive,
// negative and zero values in that order.
TEST(FloatText, FormatFloatPatterns) {
  const TFormatSettings en = English();
  // The section is chosen by sign first, then its own decimals decide whether the value became
  // zero. With 0.0;(0);'nula' the value -0.3 rounds to 0 in the negative section and shows nula,
  // while 0;(0.00);'nula' keeps it as (0.30). In exponent patterns the integer placeholders fix
  // the size of the mantissa: ##0.0E+0 has three before the point and one after, so 1234 becomes
  // 123.4E+1 and -5 becomes -500.0E-2.
  const struct {
    const char* format;
    double value;
    const char* text;
  } cases[] = {
      {"0.00", 1.005, "1.00"},  // 1.005 is slightly below in binary
      {"0.00", 2.675, "2.67"},
      {"0.00", 0.125, "0.13"},
      {"0.00", -1.5, "-1.50"},
      {"0.00", -0.001, "0.00"},
      {"#.##", 0.5, ".5"},
      {"#.##", 1, "1"},
      {"0.##", 1.25, "1.25"},
      {"0.0#", 1.2, "1.2"},
      {"0.0#", 1.256, "1.26"},
      {"#,##0", 1234567, "1,234,567"},
      {"#,##0.00", -1234.5, "-1,234.50"},
      {"#,##0", 12, "12"},
      {"000", 7, "007"},
      {"0", 12345, "12345"},
      {"00-00", 1234, "12-34"},
      {"0.00E+00", 12345, "1.23E+04"},
      {"0.0E-0", 0.00012, "1.2E-4"},
      {"0.0E-0", 120, "1.2E2"},
      {"00.0E+0", 12345, "12.3E+3"},
      {"0 'Kč'", 5, "5 Kč"},
      {"\"x\"0", 5, "x5"},
      {"0;(0);'zero'", -5, "(5)"},
      {"0;(0);'zero'", 0, "zero"},
      {"0.0;;'-'", -2, "-2.0"},
      {"", 1.5, "1.5"},
      {"0", 1e20, "1E20"},
      // An empty positive section formats generally, with the value's sign.
      {";0.00", 0.5, "0.5"},
      {";0.00", -0.5, "0.50"},
      {";", -0.5, "-0.5"},
      {";;'nula'", 0, "nula"},
      // An empty or missing negative or zero section falls back to the positive one.
      {"0.00;", -1.5, "-1.50"},
      {"0.0;-0.0;", 0, "0.0"},
      // A value that rounds to zero in its section is shown as zero.
      {"0.0;(0.0)", -0.01, "0.0"},
      {"0.0;(0.0)", -0.06, "(0.1)"},
      {"0.0;(0.0);'nula'", -0.01, "nula"},
      {"0.0;(0);'nula'", -0.3, "nula"},
      {"0;(0.00);'nula'", -0.3, "(0.30)"},
      {"0.0;0", -0.3, "0.0"},
      {";0", -0.3, "0"},
      {"0;(0);'zero'", 0.4, "zero"},
      // Without a zero section it keeps the decimal places it was rounded to; 0 itself
      // shows only the forced digits.
      {"#.##", 0.0049, ".00"},
      {"#.##", -0.0049, ".00"},
      {"#.##", 0.00001, ".00"},
      {"#.##", 0, ""},
      {"#.##", 0.005, ".01"},
      {"#.##", 0.05, ".05"},
      {"#", 0.4, ""},
      {"0.##", 0.001, "0.00"},
      {"#,##0.#", -0.04, "0.0"},
      {"#.##;(#.##)", -0.0049, ".00"},
      {"#.##;;'nula'", 0.0049, "nula"},
      // A mantissa fills every integer placeholder, for zero too.
      {"##0.0E+0", 0, "000.0E+0"},
      {"##0.0E+0", -0.0, "000.0E+0"},
      {"##0.0E+0", 1234, "123.4E+1"},
      {"##0.0E+0", -5, "-500.0E-2"},
      {"0.0E+0", 0, "0.0E+0"},
      {"0.0E+0", -0.25, "-2.5E-1"},
      {"00E-00", 0, "00E00"},
      {"#E+0", 0, "0E+0"},
      {"#.##E-0", 0, "0E0"},
      {"#E+0", 5, "5E+0"},
      {"#E+0", -5, "-5E+0"},
      {".##E+0", 0.5, ".5E+0"},
      {"0.0E+0;(0.0E+0)", -0.25, "(2.5E-1)"},
      {"", 0.00001, "1E-5"},
      {"", 0.0001, "0.0001"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(UTF8ToString(c.format), c.value, en), UTF8ToString(c.text)) << c.format << " " << c.value;
  // The comma and point of the pattern are placeholders for the separators in the settings; Czech
  // output has a no-break space and a comma instead.
  EXPECT_EQ(FormatFloat(u"#,##0.00", 1234.5, TFormatSettings::Create(u"cs-CZ")), u"1\u00A0234,50");
  // Values that are not finite skip the pattern and come out as fixed words.
  EXPECT_EQ(FormatFloat(u"0.00", std::numeric_limits<double>::quiet_NaN(), en), u"NAN");
  EXPECT_EQ(FormatFloat(u"0.00", -std::numeric_limits<double>::infinity(), en), u"-INF");
}

TEST(FloatText, TextToFloatAcceptsOnlyPlainNumbers) {
  const TFormatSettings en = English();
  // Blanks around the number are accepted, as are a bare leading or trailing point and leading
  // zeros. A value too small for a double becomes 0 and still counts as a success, unlike one too
  // large, which is refused below.
  const struct {
    const char* text;
    double value;
  } good[] = {{"1.5", 1.5},       {" -2.25 ", -2.25}, {"+3", 3},      {"1.", 1},      {".5", 0.5},
              {"1e3", 1000},      {"1.5E-2", 0.015},  {"-0", -0.0},   {"1e-400", 0},  {"00012.50", 12.5},
              {"1234567890123456789012345678901234567890123456789", 1.2345678901234568e48}};
  for (const auto& c : good) {
    // Starts from a value that no row expects, so a result left unwritten would show.
    double v = -99;
    EXPECT_TRUE(TextToFloat(UTF8ToString(c.text), v, en)) << c.text;
    // This comparison allows for a few units in the last place and takes 0 and -0 as equal.
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
  }
  // Blanks inside the number, thousands separators, unfinished exponents and words such as NAN are
  // refused. The text 1,5 fails because of the English separator and is accepted with Czech
  // settings below.
  const char* bad[] = {"", " ", ".", "-", "1,5", "1.2.3", "1e", "1e+", "e5", "1 000", "abc", "1.5x", "1e400", "--1", "NAN"};
  for (const char* b : bad) {
    double v = 7;
    EXPECT_FALSE(TextToFloat(UTF8ToString(b), v, en)) << b;
  }
  double v = 0;
  EXPECT_TRUE(TextToFloat(u"1,5", v, TFormatSettings::Create(u"cs-CZ")));
  EXPECT_EQ(v, 1.5);
}

// Scaled holds the amount times 10000 as a 64-bit integer, and a tie at the fifth decimal goes to
// the even neighbour. 0.00005 is 0.5 units and becomes 0; 0.00015 is 1.5 units and becomes 2. The
// largest and smallest amounts must come through to the last unit, which a detour over double
// would lose.
TEST(FloatText, TextToCurrencyIsExactAndRoundsHalfToEven) {
  const TFormatSettings en = English();
  const struct {
    const char* text;
    int64_t scaled;
  } good[] = {{"1234.5678", 12345678},   {"0.00005", 0},        {"0.00015", 2},  {"0.000151", 2},
              {"-0.00015", -2},          {"1e-2", 100},         {"12E2", 12000000},
              {"922337203685477.5807", INT64_MAX}, {"-922337203685477.5808", INT64_MIN}, {"0e1000", 0}};
  for (const auto& c : good) {
    Currency cur;
    EXPECT_TRUE(TextToFloat(UTF8ToString(c.text), cur, en)) << c.text;
    EXPECT_EQ(cur.Scaled, c.scaled) << c.text;
  }
  Currency cur;
  // One unit above the largest amount. The same digits with a minus sign fit, because the negative
  // range reaches one unit further.
  EXPECT_FALSE(TextToFloat(u"922337203685477.5808", cur, en));
  EXPECT_FALSE(TextToFloat(u"1e20", cur, en));
  EXPECT_FALSE(TextToFloat(u"x", cur, en));
}

// StrToFloat throws and quotes the refused text in its message, whereas StrToFloatDef hands back
// the given default.
TEST(FloatText, StrToFloatRaisesConvertErrorAndDefaults) {
  const TFormatSettings en = English();
  try {
    StrToFloat(u"abc", en);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'abc' is not a valid floating point value");
  }
  EXPECT_EQ(StrToFloatDef(u"abc", 4.5, en), 4.5);
  EXPECT_EQ(StrToFloat(u"2.5", en), 2.5);
}

}  // namespace
