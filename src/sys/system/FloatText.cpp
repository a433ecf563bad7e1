#include "sys/system/FloatText.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "sys/system/Strings.h"

namespace {

// Rounds a digit string (no dot) half up to n digits; returns the new digit count
// and adjusts the exponent when a carry adds a digit.
void RoundDigits(std::string& d, int n, int& exponent) {
  if (n < 0) {
    d.clear();
    return;
  }
  if (static_cast<size_t>(n) >= d.size()) return;
  bool up = d[static_cast<size_t>(n)] >= '5';
  d.resize(static_cast<size_t>(n));
  if (up) {
    int i = n - 1;
    while (i >= 0 && d[static_cast<size_t>(i)] == '9') {
      d[static_cast<size_t>(i)] = '0';
      --i;
    }
    if (i >= 0) {
      ++d[static_cast<size_t>(i)];
    } else {
      d.insert(d.begin(), '1');
      ++exponent;
      d.resize(static_cast<size_t>(n > 0 ? n : 1));
    }
  }
}

void Finish(TFloatRec& rec, std::string d, int exponent, int precision, int decimals) {
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  int n = precision;
  if (decimals < 9999 && exponent + decimals < n) n = exponent + decimals;
  RoundDigits(d, n, exponent);
  while (!d.empty() && d.back() == '0') d.pop_back();
  if (d.empty()) {
    rec.Exponent = 0;
    rec.Negative = false;
    rec.Digits[0] = 0;
    return;
  }
  rec.Exponent = static_cast<int16_t>(exponent);
  std::memcpy(rec.Digits, d.data(), d.size());
  rec.Digits[d.size()] = 0;
}

String Repeat(char16_t c, int n) { return n > 0 ? String(static_cast<size_t>(n), c) : String(); }

String GroupThousands(const String& intPart, Char sep) {
  if (intPart.size() <= 3 || sep == 0) return intPart;
  String out;
  size_t lead = intPart.size() % 3;
  if (lead == 0) lead = 3;
  out.append(intPart, 0, lead);
  for (size_t i = lead; i < intPart.size(); i += 3) {
    out.push_back(sep);
    out.append(intPart, i, 3);
  }
  return out;
}

String ExponentText(int e, int minDigits, bool alwaysSign) {
  String s;
  if (e < 0) s = u"-";
  else if (alwaysSign) s = u"+";
  String num = UIntToStr(static_cast<UInt64>(e < 0 ? -e : e));
  if (minDigits > 4) minDigits = 4;
  if (static_cast<int>(num.size()) < minDigits) num.insert(0, static_cast<size_t>(minDigits) - num.size(), u'0');
  return s + num;
}

// Plain digits placed around the decimal point, `decimals` decimals exactly.
String FixedText(const TFloatRec& rec, int decimals, Char decSep, Char thousandSep) {
  String digits = FromAscii(rec.Digits);
  int e = rec.Exponent;
  String intPart, frac;
  if (digits.empty()) {
    intPart = u"0";
  } else if (e <= 0) {
    intPart = u"0";
    frac = Repeat(u'0', -e) + digits;
  } else if (static_cast<size_t>(e) >= digits.size()) {
    intPart = digits + Repeat(u'0', e - static_cast<int>(digits.size()));
  } else {
    intPart = digits.substr(0, static_cast<size_t>(e));
    frac = digits.substr(static_cast<size_t>(e));
  }
  if (static_cast<int>(frac.size()) < decimals) frac += Repeat(u'0', decimals - static_cast<int>(frac.size()));
  if (static_cast<int>(frac.size()) > decimals) frac.resize(static_cast<size_t>(decimals));
  String out = GroupThousands(intPart, thousandSep);
  if (decimals > 0) {
    out.push_back(decSep);
    out += frac;
  }
  return out;
}

String ScientificText(const TFloatRec& rec, int mantissaDigits, int expDigits, bool alwaysSign, Char decSep) {
  String digits = FromAscii(rec.Digits);
  if (digits.empty()) digits = u"0";
  int e = rec.Digits[0] ? rec.Exponent - 1 : 0;
  if (mantissaDigits > 0 && static_cast<int>(digits.size()) < mantissaDigits)
    digits += Repeat(u'0', mantissaDigits - static_cast<int>(digits.size()));
  String out(1, digits[0]);
  if (digits.size() > 1) {
    out.push_back(decSep);
    out.append(digits, 1, String::npos);
  }
  return out + u"E" + ExponentText(e, expDigits, alwaysSign);
}

String ApplyCurrency(const String& number, bool negative, const TFormatSettings& fs) {
  const String& c = fs.CurrencyString;
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 0: return c + number;
      case 1: return number + c;
      case 2: return c + u" " + number;
      default: return number + u" " + c;
    }
  }
  switch (fs.NegCurrFormat) {
    case 0: return u"(" + c + number + u")";
    case 1: return u"-" + c + number;
    case 2: return c + u"-" + number;
    case 3: return c + number + u"-";
    case 4: return u"(" + number + c + u")";
    case 5: return u"-" + number + c;
    case 6: return number + u"-" + c;
    case 7: return number + c + u"-";
    case 8: return u"-" + number + u" " + c;
    case 9: return u"-" + c + u" " + number;
    case 10: return number + u" " + c + u"-";
    case 11: return c + u" " + number + u"-";
    case 12: return c + u" -" + number;
    case 13: return number + u"- " + c;
    case 14: return u"(" + c + u" " + number + u")";
    default: return u"(" + number + u" " + c + u")";
  }
}

}  // namespace

void FloatToDecimal(TFloatRec& rec, double value, int precision, int decimals) {
  rec = TFloatRec();
  rec.Negative = std::signbit(value);
  if (std::isnan(value)) {
    rec.Exponent = -0x8000;
    rec.Negative = false;
    return;
  }
  if (std::isinf(value)) {
    rec.Exponent = 0x7FFF;
    return;
  }
  if (value == 0) {
    rec.Negative = false;
    return;
  }
  // 40 significant digits of the exact binary value; rounding happens on them.
  char buf[80];
  std::snprintf(buf, sizeof buf, "%.39e", std::fabs(value));
  std::string d;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.push_back(*p);
  int e10 = std::atoi(p + 1);
  Finish(rec, d, e10 + 1, precision, decimals);
  if (!rec.Digits[0]) rec.Negative = false;
}

void CurrToDecimal(TFloatRec& rec, Currency value, int decimals) {
  rec = TFloatRec();
  UInt64 mag = value.Scaled < 0 ? 0 - static_cast<UInt64>(value.Scaled) : static_cast<UInt64>(value.Scaled);
  rec.Negative = value.Scaled < 0;
  if (mag == 0) {
    rec.Negative = false;
    return;
  }
  std::string d = std::to_string(mag);
  int exponent = static_cast<int>(d.size()) - 4;
  Finish(rec, d, exponent, 18, decimals < 4 ? decimals : 4);
  if (!rec.Digits[0]) rec.Negative = false;
}

String FloatRecToText(const TFloatRec& rec, TFloatFormat format, int precision, int digits,
                      const TFormatSettings& fs) {
  if (rec.Exponent == -0x8000) return u"NAN";
  if (rec.Exponent == 0x7FFF) return rec.Negative ? u"-INF" : u"INF";
  if (precision > 18) precision = 18;
  const String sign = rec.Negative ? u"-" : u"";
  switch (format) {
    case ffGeneral: {
      if (!rec.Digits[0]) return u"0";
      int e = rec.Exponent;
      if (e > precision || e < -4) return sign + ScientificText(rec, 0, digits, false, fs.DecimalSeparator);
      int nd = static_cast<int>(std::strlen(rec.Digits));
      int decimals = nd > e ? nd - e : 0;
      return sign + FixedText(rec, decimals, fs.DecimalSeparator, 0);
    }
    case ffExponent:
      return sign + ScientificText(rec, precision, digits, true, fs.DecimalSeparator);
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      if (rec.Digits[0] && rec.Exponent > precision)
        return sign + ScientificText(rec, 0, 0, false, fs.DecimalSeparator);
      if (digits > 18) digits = 18;
      if (format == ffFixed) return sign + FixedText(rec, digits, fs.DecimalSeparator, 0);
      String number = FixedText(rec, digits, fs.DecimalSeparator, fs.ThousandSeparator);
      if (format == ffNumber) return sign + number;
      return ApplyCurrency(number, rec.Negative, fs);
    }
  }
  return String();
}

String FloatToText(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs) {
  TFloatRec rec;
  int decimals = (format == ffFixed || format == ffNumber || format == ffCurrency) ? digits : 9999;
  FloatToDecimal(rec, value, format == ffExponent ? precision : precision, decimals);
  return FloatRecToText(rec, format, precision, digits, fs);
}

String CurrToText(Currency value, TFloatFormat format, int digits, const TFormatSettings& fs) {
  TFloatRec rec;
  int decimals = (format == ffFixed || format == ffNumber || format == ffCurrency) ? digits : 9999;
  CurrToDecimal(rec, value, decimals);
  return FloatRecToText(rec, format, 19, digits, fs);
}
