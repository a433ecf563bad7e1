/*
 * Compares, rounds and divides doubles at a given number of decimals, and converts them to and
 * from text with a chosen decimal separator. Compare rounds through Round and RoundByValue, and
 * the other comparisons and DivideDef build on it, so a change to the rounding reaches them all.
 * The text conversions take their settings from SettingsWithSeparator and leave the work to the
 * run-time library. No state is kept between calls.
 */
#include "runtime/iZOZFloats.h"

#include <cmath>

#include "runtime/iZOZDateTime.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"

namespace {

// The rounding kind's decision on the quotient q with integer part t.
double RoundQuotient(double q, TPmRoundTypes kind) {
  // From 2^62 on a double has no fraction left to round.
  if (!(std::fabs(q) < 4611686018427387904.0)) return q;
  // The cast needs a value that fits Int64; the test above has already returned larger ones, and
  // NaN as well.
  double t = static_cast<double>(static_cast<Int64>(q));
  double rest = q - t;
  switch (kind) {
    // The limit sits just under one half to absorb binary error. For 1.005 at two decimals the
    // quotient is about 0.49999999999999 and must still round up, giving 1.01.
    case ctArithmetic: return rest >= 0.4999999 ? t + 1 : t;
    // A rest this small is taken as noise, so an exact multiple is not pushed up a unit.
    case ctUp: return rest > 0.0000001 ? t + 1 : t;
    // A rest this close to 1 is a whole unit that binary division left slightly short.
    case ctDown: return rest >= 0.9999999 ? t + 1 : t;
    default: return q;
  }
}

void CheckQuotient(double q, double divisor) {
  if (std::isnan(q)) throw EInvalidOp();
  // An infinite quotient means division by zero if the divisor is 0, otherwise overflow.
  if (std::isinf(q)) {
    if (divisor == 0) throw EZeroDivide();
    throw EOverflow();
  }
}

}  // namespace

Integer ZOZFloat::Compare(double a, double b, Integer precision) {
  double eps = 1 / IntPower(10, precision);
  double ra = Round(a, ctArithmetic, precision);
  double rb = Round(b, ctArithmetic, precision);
  // Rounding the difference again removes subtraction error, so at precision 2 a gap of one unit
  // comes out as 0.01 and not a little less. Thus 1.001 and 1.004 are equal, while 1.004 is below
  // 1.006.
  double d = Round(std::fabs(ra - rb), ctArithmetic, precision);
  if (eps > d) return 0;
  return a < b ? -1 : 1;
}

bool ZOZFloat::Between(double low, double v, double high, Integer precision) {
  PM_ASSERT(LessOrEqual(low, high, precision));
  return GreaterOrEqual(v, low, precision) && LessOrEqual(v, high, precision);
}

double ZOZFloat::Round(double value, TPmRoundTypes kind, Integer precision) {
  if (kind == ctNone) return value;
  // The unit's exponent is an 8-bit value, as stored rounding settings carry it.
  int8_t exponent = static_cast<int8_t>(static_cast<uint8_t>(-static_cast<int64_t>(precision)));
  // Precision 2 gives the factor 0.01, and precision -3 gives 1000.
  return RoundByValue(value, kind, IntPower(10, exponent));
}

double ZOZFloat::RoundByValue(double value, TPmRoundTypes kind, double factor) {
  if (factor == 0) return value;
  // Rounding works on the magnitude and restores the sign at the end, so ctUp moves away from
  // zero: -1.231 at two decimals gives -1.24.
  double sign = value < 0 ? -1 : 1;
  double x = std::fabs(value);
  // Under ctArithmeticSK a nonzero amount below one factor rounds up to it: 0.01 with factor 0.05
  // gives 0.05. The kind must be tested first, because LessThan6 and IsZero6 come back here with
  // ctArithmetic and would otherwise recurse without end.
  bool small = kind == ctArithmeticSK && LessThan6(x, factor) && !IsZero6(x);
  double c = 0;
  if (factor < 1) {
    // The whole part is set aside so that the quotient stays small and keeps its precision; it is
    // added back after rounding.
    c = std::trunc(x);
    x -= c;
  }
  double q = x / factor;
  CheckQuotient(q, factor);
  if (kind == ctArithmeticSK) kind = small ? ctUp : ctArithmetic;
  q = RoundQuotient(q, kind);
  if (factor < 1) return q * factor * sign + c * sign;
  return q * factor * sign;
}

Integer ZOZFloat::RoundToInt(double value) {
  double r = std::nearbyint(value);
  // Written as a negated range test so that NaN is refused too.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw EInvalidOp();
  return static_cast<Integer>(r);
}

double ZOZFloat::Frac(double value) { return value - std::trunc(value); }

double ZOZFloat::IntPower(double base, Integer exponent) {
  // Widened before negation, since the lowest Integer has no positive counterpart in 32 bits.
  Int64 n = exponent < 0 ? -static_cast<Int64>(exponent) : exponent;
  double result = 1, b = base;
  while (n > 0) {
    // Multiplies in the squares whose bit is set: exponent 5 uses base to the 1st and to the 4th.
    if (n & 1) result *= b;
    b *= b;
    n >>= 1;
  }
  return exponent < 0 ? 1 / result : result;
}

void ZOZFloat::ValueToBaseAndExponent(double value, int16_t& base, int8_t& exponent) {
  // Handled apart because zero has no logarithm.
  if (value == 0) {
    base = 0;
    exponent = 1;
    return;
  }
  if (!std::isfinite(value)) throw EInvalidOp();
  double x = std::fabs(value);
  int e = static_cast<int>(std::floor(std::log10(x)));
  // Only the leading digit is kept: 250 gives base 2 and exponent 2, which converts back to 200.
  double lead = std::floor(x * IntPower(10, -e));
  // log10 may land one off near powers of ten.
  if (lead >= 10) {
    ++e;
    lead = std::floor(x * IntPower(10, -e));
  } else if (lead < 1) {
    --e;
    lead = std::floor(x * IntPower(10, -e));
  }
  if (e < -128 || e > 127) throw ERangeError();
  exponent = static_cast<int8_t>(e);
  base = static_cast<int16_t>(value < 0 ? -lead : lead);
}

double ZOZFloat::BaseAndExponentToValue(int16_t base, int8_t exponent) { return base * IntPower(10, exponent); }

double ZOZFloat::Divide(double dividend, double divisor) {
  double q = dividend / divisor;
  CheckQuotient(q, divisor);
  return q;
}

double ZOZFloat::DivideDef(double dividend, double divisor, double def, Integer precision) {
  // The divisor is judged at the same precision as the result, so 0.004 at two decimals counts as
  // 0 and yields the default.
  if (Equal(divisor, 0, precision)) return def;
  return RoundArithmetic(Divide(dividend, divisor), precision);
}

Integer ZOZFloat::DecimalPlacesCount(double value) {
  // The separator is fixed to a point so that the search below works under any thread settings.
  // 1.25 gives 2 and 1200 gives -2.
  String s = FloatToStr(value, u".");
  size_t dot = s.find(u'.');
  String intText = dot == String::npos ? s : s.substr(0, dot);
  String frac = dot == String::npos ? String() : s.substr(dot + 1);
  while (!frac.empty() && frac.back() == u'0') frac.pop_back();
  if (!frac.empty()) return static_cast<Integer>(frac.size());
  Integer zeros = 0;
  for (size_t i = intText.size(); i > 0 && intText[i - 1] == u'0'; --i) ++zeros;
  return -zeros;
}

TFormatSettings ZOZFloat::SettingsWithSeparator(const String& decSep) {
  // The calling thread's settings, never the process-wide ones another thread may change.
  TFormatSettings fs = ZOZFormatSettings::New();
  if (!decSep.empty()) fs.DecimalSeparator = decSep[0];
  return fs;
}

String ZOZFloat::FloatToStr(double value, const String& decSep) { return ::FloatToStr(value, SettingsWithSeparator(decSep)); }

String ZOZFloat::FloatToStrF(double value, TFloatFormat format, Integer precision, Integer digits,
                             const String& decSep) {
  return ::FloatToStrF(value, format, precision, digits, SettingsWithSeparator(decSep));
}

String ZOZFloat::FormatFloat(const String& format, double value, const String& decSep) {
  return ::FormatFloat(format, value, SettingsWithSeparator(decSep));
}

bool ZOZFloat::TryStrToFloat(const String& text, double& value, const String& decSep) {
  return ::TryStrToFloat(text, value, SettingsWithSeparator(decSep));
}

double ZOZFloat::StrToFloat(const String& text, const String& decSep) {
  return ::StrToFloat(text, SettingsWithSeparator(decSep));
}

double ZOZFloat::StrToFloatDef(const String& text, double def, const String& decSep) {
  return ::StrToFloatDef(text, def, SettingsWithSeparator(decSep));
}

namespace {
bool IsBareSeparator(const String& text, Char sep) {
  String t = Trim(text);
  // Accepts the separator alone or after a minus, with blanks around it ignored.
  return (t.size() == 1 && t[0] == sep) || (t.size() == 2 && t[0] == u'-' && t[1] == sep);
}
}  // namespace

bool ZOZFloat::TextToFloat(const String& buffer, double& value, const String& decSep) {
  TFormatSettings fs = SettingsWithSeparator(decSep);
  if (IsBareSeparator(buffer, fs.DecimalSeparator)) {
    value = 0;
    return true;
  }
  return ::TextToFloat(buffer, value, fs);
}

bool ZOZFloat::TextToFloat(const String& buffer, Currency& value, const String& decSep) {
  TFormatSettings fs = SettingsWithSeparator(decSep);
  // Must compare with the separator in the settings, since an empty decSep leaves the thread's own
  // in force.
  if (IsBareSeparator(buffer, fs.DecimalSeparator)) {
    value = Currency();
    return true;
  }
  return ::TextToFloat(buffer, value, fs);
}

String ZOZFloat::Format(const String& format, TOpenArray args, const String& decSep) {
  return ::Format(format, args, SettingsWithSeparator(decSep));
}
