// Comparison and rounding of amounts at a number of decimal places, and float texts
// with an explicit decimal separator.
#pragma once

#include "sys/system/FloatText.h"
#include "sys/system/VarRec.h"

enum TPmRoundTypes : uint8_t { ctNone, ctArithmetic, ctUp, ctDown, ctArithmeticSK };

// The overloads whose names end in a digit take that digit as the precision.
#define PM_FLOAT_FIXED_PRECISION(N)                                                                       \
  static Integer Compare##N(double a, double b) { return Compare(a, b, N); }                             \
  static bool Equal##N(double a, double b) { return Equal(a, b, N); }                                    \
  static bool LessThan##N(double a, double b) { return LessThan(a, b, N); }                              \
  static bool LessOrEqual##N(double a, double b) { return LessOrEqual(a, b, N); }                        \
  static bool GreaterThan##N(double a, double b) { return GreaterThan(a, b, N); }                        \
  static bool GreaterOrEqual##N(double a, double b) { return GreaterOrEqual(a, b, N); }                  \
  static bool IsZero##N(double v) { return IsZero(v, N); }                                               \
  static bool Between##N(double low, double v, double high) { return Between(low, v, high, N); }        \
  static double Max##N(double a, double b) { return Max(a, b, N); }                                      \
  static double Min##N(double a, double b) { return Min(a, b, N); }                                      \
  static double DivideDef##N(double dividend, double divisor, double def) {                              \
    return DivideDef(dividend, divisor, def, N);                                                         \
  }

class ZOZFloat {
 public:
  ZOZFloat() = delete;

  // -1, 0 or 1; equal when the two, rounded arithmetically to the precision, differ
  // by less than one unit of it.
  static Integer Compare(double a, double b, Integer precision);
  static bool Equal(double a, double b, Integer precision) { return Compare(a, b, precision) == 0; }
  static bool LessThan(double a, double b, Integer precision) { return Compare(a, b, precision) < 0; }
  static bool LessOrEqual(double a, double b, Integer precision) { return Compare(a, b, precision) <= 0; }
  static bool GreaterThan(double a, double b, Integer precision) { return Compare(a, b, precision) > 0; }
  static bool GreaterOrEqual(double a, double b, Integer precision) { return Compare(a, b, precision) >= 0; }
  static bool IsZero(double v, Integer precision) { return Equal(v, 0, precision); }
  // Asserts low <= high at the precision.
  static bool Between(double low, double v, double high, Integer precision);
  // On equality at the precision the second argument is returned.
  static double Max(double a, double b, Integer precision) { return GreaterThan(a, b, precision) ? a : b; }
  static double Min(double a, double b, Integer precision) { return LessThan(a, b, precision) ? a : b; }

  static double Round(double value, TPmRoundTypes kind, Integer precision);
  static double RoundArithmetic(double value, Integer precision) { return Round(value, ctArithmetic, precision); }
  static double RoundUp(double value, Integer precision) { return Round(value, ctUp, precision); }
  static double RoundDown(double value, Integer precision) { return Round(value, ctDown, precision); }
  // Rounds to a multiple of factor; a factor of 0 leaves the value as it is.
  static double RoundByValue(double value, TPmRoundTypes kind, double factor);
  // Nearest integer, ties to even; EInvalidOp outside the 32-bit range.
  static Integer RoundToInt(double value);
  static double Frac(double value);
  static double IntPower(double base, Integer exponent);
  // The leading digit and the decimal exponent (0 gives 0 and 1); a negative value
  // gives a negative base. ERangeError when the exponent does not fit 8 bits.
  static void ValueToBaseAndExponent(double value, int16_t& base, int8_t& exponent);
  static double BaseAndExponentToValue(int16_t base, int8_t exponent);
  // The quotient; EZeroDivide, EOverflow or EInvalidOp when it is no finite number.
  static double Divide(double dividend, double divisor);
  // The default when the divisor is 0 at the precision, else the quotient rounded
  // arithmetically to it.
  static double DivideDef(double dividend, double divisor, double def, Integer precision);
  // Decimals of the shortest text; negative counts trailing zeros of whole numbers.
  static Integer DecimalPlacesCount(double value);

  // Texts with the calling thread's settings; a non-empty decSep puts its first
  // character in place of the decimal separator.
  static String FloatToStr(double value, const String& decSep);
  static String FloatToStrF(double value, TFloatFormat format, Integer precision, Integer digits,
                            const String& decSep);
  static String FormatFloat(const String& format, double value, const String& decSep);
  static bool TryStrToFloat(const String& text, double& value, const String& decSep);
  // EConvertError for a text that is no number.
  static double StrToFloat(const String& text, const String& decSep);
  static double StrToFloatDef(const String& text, double def, const String& decSep);
  // The run-time library's conversion, also accepting the bare decimal separator
  // (optionally after "-") as 0.
  static bool TextToFloat(const String& buffer, double& value, const String& decSep);
  static bool TextToFloat(const String& buffer, Currency& value, const String& decSep);
  static String Format(const String& format, TOpenArray args, const String& decSep);

  // The settings the text conversions use.
  static TFormatSettings SettingsWithSeparator(const String& decSep);

  PM_FLOAT_FIXED_PRECISION(2)
  PM_FLOAT_FIXED_PRECISION(3)
  PM_FLOAT_FIXED_PRECISION(4)
  PM_FLOAT_FIXED_PRECISION(5)
  PM_FLOAT_FIXED_PRECISION(6)
};
#undef PM_FLOAT_FIXED_PRECISION
