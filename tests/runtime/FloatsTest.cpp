/*
 * Exercises the ZOZFloat and CFxFloat helpers, mostly by running tables of inputs and expected
 * results through one call. It covers rounding by kind, comparison at a decimal precision,
 * division with defaults and typed errors, conversion to integers and base-exponent pairs, and
 * conversion to and from text. Results that depend on binary fractions are checked with a
 * tolerance, while unchanged or selected values are checked exactly. The tests are independent of
 * each other, except that the text test changes the process-wide format settings and puts them
 * back at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "common/TestSupport.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/uCoreFunc.h"
#include "sys/system/Exceptions.h"

namespace {

TEST(ZOZFloat, RoundingKindsAndFactors) {
  const struct {
    double value;
    TPmRoundTypes kind;
    int precision;
    double expected;
  } cases[] = {
      {2.345, ctArithmetic, 2, 2.35},     {-2.345, ctArithmetic, 2, -2.35},  {2.344999, ctArithmetic, 2, 2.34},
      {2.001, ctUp, 2, 2.01},             {2.0000000001, ctUp, 2, 2},        {2.999, ctDown, 2, 2.99},
      {2.9999999999, ctDown, 2, 3},       {0.004, ctArithmeticSK, 2, 0.01},  {0.004, ctArithmetic, 2, 0},
      {0.0000001, ctArithmeticSK, 2, 0},  {1.234, ctArithmeticSK, 2, 1.23},  {1250, ctArithmetic, -2, 1300},
      {1249, ctArithmetic, -2, 1200},     {7.5, ctArithmetic, 0, 8},         {-7.5, ctUp, 0, -8},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(ZOZFloat::Round(c.value, c.kind, c.precision), c.expected, 1e-12)
        << c.value << " kind " << int(c.kind) << " precision " << c.precision;
  // RoundByValue takes the step itself, so 100 here corresponds to precision -2 above.
  EXPECT_NEAR(ZOZFloat::RoundByValue(1250, ctArithmetic, 100), 1300, 1e-9);
  // 0.12 / 0.05 is 2.4, which goes up to 3 steps, and 3 * 0.05 is 0.15.
  EXPECT_NEAR(ZOZFloat::RoundByValue(0.12, ctUp, 0.05), 0.15, 1e-12);
  // With a zero step there is nothing to divide by, and the value comes back unchanged; ctNone
  // does the same with a valid step.
  EXPECT_EQ(ZOZFloat::RoundByValue(1.2345, ctArithmetic, 0), 1.2345);
  EXPECT_EQ(ZOZFloat::RoundByValue(1.2345, ctNone, 0.01), 1.2345);
  EXPECT_DOUBLE_EQ(ZOZFloat::RoundByValue(0.5, ctArithmetic, -1e-30), 0.5);  // a huge negative quotient stays defined
  // ctNone returns the very bits; huge values have no fraction left to round.
  double odd = 0.1 + 0.2;
  double r = ZOZFloat::Round(odd, ctNone, 2);
  // Comparing bytes is stricter than ==, which would also accept zeros of different sign.
  EXPECT_EQ(std::memcmp(&r, &odd, sizeof r), 0);
  EXPECT_EQ(ZOZFloat::Round(1e300, ctArithmetic, -2), 1e300);
  EXPECT_EQ(ZOZFloat::RoundArithmetic(-0.0, 2), 0.0);
  // 0.5 / 1e-310 would be 5e309, above the largest double of about 1.8e308, so the quotient raises
  // instead of becoming infinity.
  EXPECT_THROW(ZOZFloat::RoundByValue(0.5, ctArithmetic, 1e-310), EOverflow);
  EXPECT_THROW(ZOZFloat::RoundByValue(std::numeric_limits<double>::quiet_NaN(), ctArithmetic, 0.01), EInvalidOp);
}

// Differences below half a unit of the precision count as equal: 1.004 against 1.0 at two places
// gives 0, 1.006 gives 1. At precision -2 the unit is 100, so 140 equals 100, while 150 lies
// exactly on the half and counts as greater.
TEST(ZOZFloat, ComparisonAtEachPrecision) {
  const struct {
    double a, b;
    int precision;
    int expected;
  } cases[] = {
      {1.004, 1.0, 2, 0},  {1.006, 1.0, 2, 1},   {1.0, 1.006, 2, -1}, {2.5, 2.49, 1, 0},  {0.1 + 0.2, 0.3, 2, 0},
      {1.0004, 1, 3, 0},   {1.0006, 1, 3, 1},    {1.00004, 1, 4, 0},  {1.00006, 1, 4, 1}, {1.000004, 1, 5, 0},
      {1.000006, 1, 5, 1}, {1.0000004, 1, 6, 0}, {1.0000006, 1, 6, 1}, {150, 100, -2, 1}, {140, 100, -2, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ZOZFloat::Compare(c.a, c.b, c.precision), c.expected) << c.a << " " << c.b;
  EXPECT_TRUE(ZOZFloat::Equal2(0.1 + 0.2, 0.3));
  EXPECT_TRUE(ZOZFloat::IsZero2(0.004));
  EXPECT_FALSE(ZOZFloat::IsZero2(0.005));
  EXPECT_TRUE(ZOZFloat::LessThan3(1.0, 1.002));
  // The digit in the name is the precision. 1.00001 is larger than 1.0, but by less than 0.00005,
  // so at four places the two are equal.
  EXPECT_TRUE(ZOZFloat::LessOrEqual4(1.00001, 1.0));
  EXPECT_TRUE(ZOZFloat::GreaterThan5(1.00002, 1.0));
  EXPECT_TRUE(ZOZFloat::GreaterOrEqual6(1.0, 1.0000001));
  // 1.001 and 1.004 are equal at two places, and on such a tie the second argument is returned,
  // unrounded, whichever is larger.
  EXPECT_EQ(ZOZFloat::Max2(1.001, 1.004), 1.004);
  EXPECT_EQ(ZOZFloat::Max2(1.004, 1.001), 1.001);
  EXPECT_EQ(ZOZFloat::Min2(1.0, 2.0), 1.0);
  EXPECT_EQ(ZOZFloat::Max2(1.0, 2.0), 2.0);
  EXPECT_TRUE(ZOZFloat::Between2(1, 1.004, 2));
  // The value is the middle argument, between the low and the high bound; bounds given in reverse
  // order raise instead of answering false.
  EXPECT_FALSE(ZOZFloat::Between2(1, 2.01, 2));
  EXPECT_THROW(ZOZFloat::Between2(2, 1.5, 1), EAssertionFailed);
  EXPECT_TRUE(CFxFloat::Equal3(2.0004, 2.0));
}

TEST(ZOZFloat, DivisionErrorsAndDefaults) {
  EXPECT_NEAR(ZOZFloat::DivideDef2(10, 3, 0), 3.33, 1e-12);
  // The default stands in for a zero divisor.
  EXPECT_EQ(ZOZFloat::DivideDef2(10, 0.001, 0), 0);
  // At two places 0.001 counts as zero, so the default -1 is returned rather than 10000.
  EXPECT_EQ(CFxFloat::DivideDef2(10, 0.001, -1), -1);
  // The last argument is the precision: at four places 0.0001 is not zero, so the division is done
  // and the default 7 is unused.
  EXPECT_EQ(ZOZFloat::DivideDef(10, 0.0001, 7, 4), 1e5);
  // FAIL leaves the test at once when nothing is thrown, and an exception of another type escapes
  // the catch and fails the test too.
  try {
    ZOZFloat::Divide(1, 0);
    FAIL();
  } catch (const EZeroDivide& e) {
    EXPECT_EQ(e.Message(), u"Floating point division by zero");
  }
  try {
    ZOZFloat::Divide(1e300, 1e-300);
    FAIL();
  } catch (const EOverflow& e) {
    EXPECT_EQ(e.Message(), u"Floating point overflow");
  }
  try {
    // Zero by zero is an invalid operation, kept apart from the zero divide that a nonzero
    // dividend raises.
    ZOZFloat::Divide(0, 0);
    FAIL();
  } catch (const EInvalidOp& e) {
    EXPECT_EQ(e.Message(), u"Invalid floating point operation");
  }
}

TEST(ZOZFloat, IntegerHelpers) {
  // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
  EXPECT_EQ(ZOZFloat::RoundToInt(2.5), 2);
  EXPECT_EQ(ZOZFloat::RoundToInt(3.5), 4);
  EXPECT_EQ(ZOZFloat::RoundToInt(-2.5), -2);
  EXPECT_EQ(ZOZFloat::RoundToInt(-2.6), -3);
  // 3e9 does not fit a 32-bit integer, whose maximum is 2147483647.
  EXPECT_THROW(ZOZFloat::RoundToInt(3e9), EInvalidOp);
  EXPECT_THROW(ZOZFloat::RoundToInt(std::nan("")), EInvalidOp);
  EXPECT_DOUBLE_EQ(ZOZFloat::Frac(-2.75), -0.75);
  EXPECT_EQ(ZOZFloat::IntPower(10, 3), 1000);
  EXPECT_EQ(ZOZFloat::IntPower(2, -2), 0.25);
  EXPECT_EQ(ZOZFloat::IntPower(5, 0), 1);

  // The base is the leading digit with its sign and the rest is cut, not rounded: 987.6 gives 9
  // and 2, -42 gives -4 and 1. Zero has the fixed form 0 and 1.
  const struct {
    double value;
    int base, exponent;
  } parts[] = {{0, 0, 1}, {1, 1, 0}, {1000, 1, 3}, {0.001, 1, -3}, {0.05, 5, -2}, {987.6, 9, 2}, {-42, -4, 1}};
  for (const auto& p : parts) {
    // Starting at 99, which no case expects, shows that both outputs are written.
    int16_t base = 99;
    int8_t exponent = 99;
    ZOZFloat::ValueToBaseAndExponent(p.value, base, exponent);
    EXPECT_EQ(base, p.base) << p.value;
    EXPECT_EQ(exponent, p.exponent) << p.value;
  }
  int16_t base;
  int8_t exponent;
  // The exponent would be 200, beyond the 127 an int8_t can hold.
  EXPECT_THROW(ZOZFloat::ValueToBaseAndExponent(1e200, base, exponent), ERangeError);
  EXPECT_DOUBLE_EQ(ZOZFloat::BaseAndExponentToValue(5, -2), 0.05);
}

TEST(ZOZFloat, DecimalPlacesCount) {
  // A negative count stands for trailing zeros before the point, as in 1200 with -2. Binary noise
  // is dropped, so 0.1 + 0.2 has one place, and 1.0 / 3 stops at 15.
  const struct {
    double value;
    int count;
  } cases[] = {{1.25, 2}, {1200, -2}, {0, -1}, {5, 0}, {0.1 + 0.2, 1}, {-3.5, 1}, {1.0 / 3, 15}};
  for (const auto& c : cases) EXPECT_EQ(CFxFloat::DecimalPlacesCount(c.value), c.count) << c.value;
}

TEST(ZOZFloat, TextsUseTheGivenSeparatorOrTheThreads) {
  TFormatSettings saved = FormatSettings();
  // The process-wide separator differs from the thread's and must not count.
  const Char mine = ZOZFormatSettings::New().DecimalSeparator;
  // The process-wide separator is set to whichever of the two the thread does not use, so a call
  // reading the wrong settings gives a different text.
  FormatSettings().DecimalSeparator = mine == u'.' ? u',' : u'.';
  EXPECT_EQ(ZOZFloat::FloatToStr(1.5, u","), u"1,5");
  EXPECT_EQ(ZOZFloat::FloatToStr(1.5, u""), u"1" + String(1, mine) + u"5");
  double parsed = 0;
  EXPECT_TRUE(ZOZFloat::TryStrToFloat(u"2" + String(1, mine) + u"5", parsed, u""));
  EXPECT_EQ(parsed, 2.5);
  // 2.125 is exact in binary, so this is a true tie, and it rounds away from zero to 2.13.
  EXPECT_EQ(CFxFloat::FloatToStrF(2.125, ffFixed, 15, 2, u";"), u"2;13");
  EXPECT_EQ(CFxFloat::FormatFloat(u"0.00", 3, u","), u"3,00");
  EXPECT_EQ(CFxFloat::Format(u"%.1f", {2.25}, u","), u"2,3");
  double v = 0;
  EXPECT_TRUE(CFxFloat::TryStrToFloat(u"1,25", v, u","));
  EXPECT_EQ(v, 1.25);
  EXPECT_FALSE(CFxFloat::TryStrToFloat(u"1.25", v, u","));
  EXPECT_EQ(CFxFloat::StrToFloatDef(u"x", 9, u","), 9);
  EXPECT_THROW(CFxFloat::StrToFloat(u"x", u","), EConvertError);
  // The bare separator counts as zero, with or without a minus.
  for (const char16_t* text : {u",", u"-,"}) {
    v = 5;
    EXPECT_TRUE(CFxFloat::TextToFloat(text, v, u","));
    EXPECT_EQ(v, 0);
  }
  Currency c;
  EXPECT_TRUE(CFxFloat::TextToFloat(u"12,3456", c, u","));
  // Currency is scaled by 10000, so four decimals are kept exactly.
  EXPECT_EQ(c.Scaled, 123456);
  EXPECT_FALSE(CFxFloat::TextToFloat(u"", v, u","));
  EXPECT_FALSE(CFxFloat::TextToFloat(u"x", v, u","));
  FormatSettings() = saved;
}

}  // namespace
