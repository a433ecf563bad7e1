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
// Precision is brought into 2..18, digits into 0..18.
// ffGeneral: shortest form with `precision` significant digits; scientific when the
//   decimal exponent exceeds `precision` or the value is below 1E-4, exponent with
//   at least `digits` digits and a sign only when negative.
// ffExponent: "d.ddd...E+dddd" with `precision` digits, signed exponent of at least `digits` digits.
// ffFixed / ffNumber: `digits` decimals; ffNumber adds thousand separators.
// ffCurrency: ffNumber placed by CurrencyFormat / NegCurrFormat with CurrencyString.
String FloatToText(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs);
String CurrToText(Currency value, TFloatFormat format, int digits, const TFormatSettings& fs);
// Shared by both: formats a decimal record.
String FloatRecToText(const TFloatRec& rec, TFloatFormat format, int precision, int digits,
                      const TFormatSettings& fs);

// --- Float texts of the run-time library -------------------------------------------
// The overloads without settings use the process-wide FormatSettings().

// ffGeneral with 15 significant digits.
String FloatToStr(double value);
String FloatToStr(double value, const TFormatSettings& fs);
String FloatToStrF(double value, TFloatFormat format, int precision, int digits);
String FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs);

// Pattern formatting: up to three sections "positive;negative;zero" separated by ";".
// A negative value formatted by the positive section gets a "-" in front; an empty or
// missing negative or zero section falls back to the positive one; an empty positive
// section formats generally (FloatToStr); a value that rounds to zero in its section
// is formatted as zero (zero section, else positive section without a sign and with
// all its decimal places).
// In a section "0" is a digit that is always shown, "#" one shown when significant,
// "." the decimal separator, "," anywhere in the integer part groups thousands,
// "E+", "E-", "e+", "e-" followed by up to four "0" switch to scientific notation
// ("+" always shows the exponent's sign), '...' and "..." are literal texts, and
// any other character is copied. More than 18 integer digits without an exponent in
// the pattern give FloatToStr's text.
String FormatFloat(const String& format, double value);
String FormatFloat(const String& format, double value, const TFormatSettings& fs);

// Text to number: blanks around, an optional sign, digits with one decimal separator,
// an optional exponent ("E" or "e", sign, digits). No thousand separators. False for
// anything else and for values out of range (currency: beyond the 64-bit scaled range,
// rounded half to even at the fourth decimal).
bool TextToFloat(const String& text, double& value, const TFormatSettings& fs);
bool TextToFloat(const String& text, Currency& value, const TFormatSettings& fs);

bool TryStrToFloat(const String& s, double& value);
bool TryStrToFloat(const String& s, double& value, const TFormatSettings& fs);
// Raises EConvertError "'%s' is not a valid floating point value".
double StrToFloat(const String& s);
double StrToFloat(const String& s, const TFormatSettings& fs);
double StrToFloatDef(const String& s, double def);
double StrToFloatDef(const String& s, double def, const TFormatSettings& fs);
