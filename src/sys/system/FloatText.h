// Decimal conversion of floating-point and currency values, the base of Format's
// float directives and of the float text functions.
#pragma once

#include "sys/system/FormatSettings.h"
#include "sys/system/Types.h"

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Value = 0.D1D2... * 10^Exponent. Digits holds significant digits without trailing
// zeros ("" for zero). Exponent is 0x7FFF for infinities and -0x8000 for NaN.
struct TFloatRec {
  int16_t Exponent = 0;
  bool Negative = false;
  char Digits[24] = {};
};

// Rounds half away from zero to at most `precision` significant digits (1..18) and at
// most `decimals` digits after the decimal point (use 9999 for no limit).
void FloatToDecimal(TFloatRec& rec, double value, int precision, int decimals);
void CurrToDecimal(TFloatRec& rec, Currency value, int decimals);

// Texts: NaN is "NAN", infinities "INF" and "-INF".
// ffGeneral: shortest form with `precision` significant digits; scientific when the
//   decimal exponent exceeds `precision` or the value is below 1E-5, exponent with
//   at least `digits` digits and a sign only when negative.
// ffExponent: "d.ddd...E+dddd" with `precision` digits, signed exponent of at least `digits` digits.
// ffFixed / ffNumber: `digits` decimals; ffNumber adds thousand separators.
// ffCurrency: ffNumber placed by CurrencyFormat / NegCurrFormat with CurrencyString.
String FloatToText(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs);
String CurrToText(Currency value, TFloatFormat format, int digits, const TFormatSettings& fs);
// Shared by both: formats a decimal record.
String FloatRecToText(const TFloatRec& rec, TFloatFormat format, int precision, int digits,
                      const TFormatSettings& fs);
