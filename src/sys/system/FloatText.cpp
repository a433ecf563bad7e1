/*
 * Turns doubles and Currency values into text and back. Going out, a value first becomes a
 * TFloatRec, read as 0.Digits times 10^Exponent, and is rounded there; the text builders then only
 * place, pad or cut its digits. Two marker exponents carry NaN and infinity through the record.
 * FormatFloat uses the same record but lays the digits along a pattern, which is split into
 * sections, measured, filled and emitted. Coming in, a text becomes an integer digit string with a
 * power of ten, from which the double and the Currency are each built in their own way.
 */
#include "sys/system/FloatText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sys/system/Exceptions.h"
#include "sys/system/Strings.h"

namespace {

// Rounds a digit string (no dot) half up to n digits; returns the new digit count
// and adjusts the exponent when a carry adds a digit.
void RoundDigits(std::string& d, int n, int& exponent) {
  // A negative n means that even the first digit lies below the place after the last one kept, so
  // nothing can round up: 0.004 at one decimal gives -1 and becomes zero.
  if (n < 0) {
    d.clear();
    return;
  }
  if (static_cast<size_t>(n) >= d.size()) return;
  bool up = d[static_cast<size_t>(n)] >= '5';
  d.resize(static_cast<size_t>(n));
  if (up) {
    int i = n - 1;
    // The carry runs left through the nines: "1996" to 3 digits is cut to "199", then becomes
    // "200".
    while (i >= 0 && d[static_cast<size_t>(i)] == '9') {
      d[static_cast<size_t>(i)] = '0';
      --i;
    }
    if (i >= 0) {
      ++d[static_cast<size_t>(i)];
    } else {
      // All kept digits were nines, or none were kept. "996" to 2 digits becomes "10" with the
      // exponent one higher; "7" to 0 digits becomes "1", which is how 0.7 without decimals rounds
      // to 1.
      d.insert(d.begin(), '1');
      ++exponent;
      d.resize(static_cast<size_t>(n > 0 ? n : 1));
    }
  }
}

// Rounds by whichever limit is tighter, significant digits or decimals, and stores the result
// without trailing zeros. A number that rounds away leaves empty Digits, exponent 0 and no sign,
// which the callers test as zero.
void Finish(TFloatRec& rec, std::string d, int exponent, int precision, int decimals) {
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  int n = precision;
  // With exponent digits before the point, the decimals allow exponent + decimals digits in all:
  // 123.456 at 2 decimals keeps 3 + 2 and gives "12346". A value of 9999 means no limit on
  // decimals.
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
  // A zero separator switches grouping off, which FixedText's callers use for the plain formats.
  if (intPart.size() <= 3 || sep == 0) return intPart;
  String out;
  // The first group takes the remainder, or a full three when there is none: "1234567" starts with
  // "1", "123456" with "123".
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
  // The zero padding stops at 4 digits; a longer exponent is still written in full.
  if (minDigits > 4) minDigits = 4;
  if (static_cast<int>(num.size()) < minDigits) num.insert(0, static_cast<size_t>(minDigits) - num.size(), u'0');
  return s + num;
}

// Plain digits placed around the decimal point, `decimals` decimals exactly.
String FixedText(const TFloatRec& rec, int decimals, Char decSep, Char thousandSep) {
  String digits = FromAscii(rec.Digits);
  int e = rec.Exponent;
  String intPart, frac;
  // The exponent says where the point falls. Digits "5" with exponent -1 give "0" and "05"; "12"
  // with 4 give "1200" and no fraction; "12346" with 3 give "123" and "46".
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
  // This cuts without rounding, so the record must already have been rounded to no more than this
  // many decimals.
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
  // The record counts from a point before the first digit, scientific form from a point after it,
  // hence one less: "1234" with exponent 4 is 1.234E3. Zero has no first digit and takes exponent
  // 0.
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

// Puts the currency text and the sign around a number that has no sign yet. A negative amount gets
// its sign or parentheses here alone, so the caller must not add a "-". Format numbers without a
// case of their own take the last form of their group.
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

// Zero, NaN and infinity leave Digits empty; Exponent tells them apart. No finite double comes
// near the two marker exponents.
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
  // Rounding half up on the exact value means 0.125 at 2 decimals gives 0.13, while 2.675, held as
  // slightly less than its text, gives 2.67.
  std::snprintf(buf, sizeof buf, "%.39e", std::fabs(value));
  std::string d;
  const char* p = buf;
  // Only digits are taken, so the decimal point that the C locale prints does not matter. The loop
  // stops on the "e", and the exponent is read just behind it.
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.push_back(*p);
  int e10 = std::atoi(p + 1);
  // One is added because the printed exponent counts from after the first digit: 123.456 prints as
  // 1.23456e+02 and gets exponent 3.
  Finish(rec, d, e10 + 1, precision, decimals);
  if (!rec.Digits[0]) rec.Negative = false;
}

void CurrToDecimal(TFloatRec& rec, Currency value, int decimals) {
  rec = TFloatRec();
  // The magnitude is taken in unsigned arithmetic because the lowest Int64 has no positive
  // counterpart.
  UInt64 mag = value.Scaled < 0 ? 0 - static_cast<UInt64>(value.Scaled) : static_cast<UInt64>(value.Scaled);
  rec.Negative = value.Scaled < 0;
  if (mag == 0) {
    rec.Negative = false;
    return;
  }
  std::string d = std::to_string(mag);
  // The scaled value holds four decimals, so the point stands four digits from the right: 1.5 is
  // 15000, five digits, exponent 1; 0.0005 is 5, one digit, exponent -3.
  int exponent = static_cast<int>(d.size()) - 4;
  Finish(rec, d, exponent, 18, decimals < 4 ? decimals : 4);
  if (!rec.Digits[0]) rec.Negative = false;
}

namespace {

// Precision and digits as the texts can carry them: 2 to 18 significant digits (the
// library's own range: a precision of 1 is taken as 2), 0 to 18 decimals; callers'
// values outside that range are brought into it, never refused.
int ClampPrecision(int precision) { return precision < 2 ? 2 : precision > 18 ? 18 : precision; }
int ClampDigits(int digits) { return digits < 0 ? 0 : digits > 18 ? 18 : digits; }
// These formats round at a number of decimals. For the others the digits argument is no decimal
// limit, so callers pass 9999 to the rounding instead.
bool IsFixedFormat(TFloatFormat format) { return format == ffFixed || format == ffNumber || format == ffCurrency; }

}  // namespace

// Expects a record already rounded for the same format, precision and digits; this step chooses
// the layout. The markers must be tested first, as their Digits are empty and would otherwise
// print as zero.
String FloatRecToText(const TFloatRec& rec, TFloatFormat format, int precision, int digits,
                      const TFormatSettings& fs) {
  if (rec.Exponent == -0x8000) return u"NAN";
  if (rec.Exponent == 0x7FFF) return rec.Negative ? u"-INF" : u"INF";
  precision = ClampPrecision(precision);
  digits = ClampDigits(digits);
  const String sign = rec.Negative ? u"-" : u"";
  switch (format) {
    case ffGeneral: {
      if (!rec.Digits[0]) return u"0";
      int e = rec.Exponent;
      // Below 1E-4 (0.0001 itself stays plain) and beyond the precision: exponent form.
      if (e > precision || e < -3) return sign + ScientificText(rec, 0, digits, false, fs.DecimalSeparator);
      // Just enough decimals to show every digit held: "12345" with exponent 3 needs 2, "1" with
      // exponent -3 needs 4 and prints as 0.0001.
      int nd = static_cast<int>(std::strlen(rec.Digits));
      int decimals = nd > e ? nd - e : 0;
      return sign + FixedText(rec, decimals, fs.DecimalSeparator, 0);
    }
    case ffExponent:
      return sign + ScientificText(rec, precision, digits, true, fs.DecimalSeparator);
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      // More integer digits than the precision can vouch for go to exponent form rather than being
      // filled up with zeros: 12345 at precision 4 is "1.235E4".
      if (rec.Digits[0] && rec.Exponent > precision)
        return sign + ScientificText(rec, 0, 0, false, fs.DecimalSeparator);
      if (format == ffFixed) return sign + FixedText(rec, digits, fs.DecimalSeparator, 0);
      String number = FixedText(rec, digits, fs.DecimalSeparator, fs.ThousandSeparator);
      if (format == ffNumber) return sign + number;
      // The sign is handed over rather than put in front, since its place depends on the currency
      // format.
      return ApplyCurrency(number, rec.Negative, fs);
    }
  }
  return String();
}

String FloatToText(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs) {
  TFloatRec rec;
  // The limits must hold before rounding as well as in the layout, or the record would carry fewer
  // decimals than the text shows.
  precision = ClampPrecision(precision);
  digits = ClampDigits(digits);
  FloatToDecimal(rec, value, precision, IsFixedFormat(format) ? digits : 9999);
  return FloatRecToText(rec, format, precision, digits, fs);
}

String CurrToText(Currency value, TFloatFormat format, int digits, const TFormatSettings& fs) {
  TFloatRec rec;
  digits = ClampDigits(digits);
  CurrToDecimal(rec, value, IsFixedFormat(format) ? digits : 9999);
  // The 19 is brought down to 18 by the clamp. A Currency has at most 15 integer digits, so the
  // fixed formats never turn to exponent form here.
  return FloatRecToText(rec, format, 19, digits, fs);
}

// ---------------------------------------------------------------- float texts

String FloatToStr(double value) { return FloatToStr(value, FormatSettings()); }
// At 15 significant digits the noise of binary fractions disappears: the sum of 0.1 and 0.2 prints
// as 0.3.
String FloatToStr(double value, const TFormatSettings& fs) { return FloatToText(value, ffGeneral, 15, 0, fs); }

String FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  return FloatToStrF(value, format, precision, digits, FormatSettings());
}
String FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs) {
  return FloatToText(value, format, precision, digits, fs);
}

namespace {

// What one section of a FormatFloat pattern asks for.
struct TPatternSection {
  StringView Text;
  int IntCount = 0;      // digit placeholders before the decimal point
  int ForcedInt = 0;     // of them, from the first "0" on
  int DecCount = 0;      // digit placeholders after the decimal point
  int ForcedDec = 0;     // up to the last "0" after the decimal point
  bool Thousands = false;
  bool Scientific = false;
  bool ExpSignAlways = false;
  int ExpDigits = 0;
};

// Measures a section before any digit is produced. "#,##0.0#" gives 4 integer placeholders with 1
// forced, 2 decimals with 1 forced, and grouping.
TPatternSection AnalyseSection(StringView s) {
  TPatternSection r;
  r.Text = s;
  bool decimal = false;
  int firstZero = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    Char c = s[i];
    if (c == u'\'' || c == u'"') {
      // Quoted text counts for nothing, whatever it holds; a quote left open runs to the end.
      size_t end = s.find(c, i + 1);
      i = end == StringView::npos ? s.size() : end;
      continue;
    }
    if (r.Scientific) continue;
    if (c == u'0' || c == u'#') {
      if (decimal) {
        ++r.DecCount;
        if (c == u'0') r.ForcedDec = r.DecCount;
      } else {
        if (c == u'0' && firstZero < 0) firstZero = r.IntCount;
        ++r.IntCount;
      }
    } else if (c == u'.') {
      decimal = true;
    } else if (c == u',') {
      if (!decimal) r.Thousands = true;
    } else if ((c == u'E' || c == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
      r.Scientific = true;
      r.ExpSignAlways = s[i + 1] == u'+';
      size_t j = i + 2;
      while (j < s.size() && s[j] == u'0') ++j;
      r.ExpDigits = static_cast<int>(j - (i + 2));
      if (r.ExpDigits > 4) r.ExpDigits = 4;
    }
  }
  // Every placeholder from the first "0" on is forced, even a "#" behind it: "#0##" forces 3.
  r.ForcedInt = firstZero < 0 ? 0 : r.IntCount - firstZero;
  return r;
}

// Splits at ";" outside quotes into at most three sections. The result always has at least one
// entry, possibly empty, which lets FormatFloat take the first without a test.
std::vector<StringView> SplitSections(StringView s) {
  std::vector<StringView> out;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    Char c = s[i];
    if (c == u'\'' || c == u'"') {
      size_t end = s.find(c, i + 1);
      i = end == StringView::npos ? s.size() - 1 : end;
    } else if (c == u';') {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
      // The third section takes all the rest, further ";" included.
      if (out.size() == 2) break;
    }
  }
  out.push_back(s.substr(start));
  return out;
}

// Integer and fraction digits of a non-negative value for a section.
struct TPatternDigits {
  std::string Int;
  std::string Frac;
  int Exponent = 0;
  bool Zero = true;
  bool TooLarge = false;
};

// Rounds the value to what the section can show and splits the digits at the point. Zero is set
// after rounding, so FormatFloat can tell a value that vanished from one that did not.
TPatternDigits SectionDigits(const TPatternSection& sec, double value) {
  TPatternDigits r;
  TFloatRec rec;
  if (sec.Scientific) {
    int precision = sec.IntCount + sec.DecCount;
    if (precision < 1) precision = 1;
    if (precision > 18) precision = 18;
    FloatToDecimal(rec, value, precision, 9999);
    std::string d = rec.Digits;
    r.Zero = d.empty();
    if (d.size() < static_cast<size_t>(precision)) d.append(static_cast<size_t>(precision) - d.size(), '0');
    size_t ni = static_cast<size_t>(sec.IntCount) < d.size() ? static_cast<size_t>(sec.IntCount) : d.size();
    r.Int = d.substr(0, ni);
    r.Frac = d.substr(ni);
    // The point moves behind the integer placeholders: 1234.5 in "0.00E+0" has digits "123" and
    // record exponent 4, giving "1", "23" and exponent 3. With "00.0E+0" it would be "12", "3" and
    // 2.
    r.Exponent = r.Zero ? 0 : rec.Exponent - sec.IntCount;
  } else {
    FloatToDecimal(rec, value, 18, sec.DecCount);
    std::string d = rec.Digits;
    r.Zero = d.empty();
    int e = rec.Exponent;
    // Past 18 integer digits the record no longer holds them all, so FormatFloat falls back to
    // general form.
    if (!r.Zero && e > 18) {
      r.TooLarge = true;
      return r;
    }
    if (!r.Zero && e > 0) {
      if (d.size() < static_cast<size_t>(e)) d.append(static_cast<size_t>(e) - d.size(), '0');
      r.Int = d.substr(0, static_cast<size_t>(e));
      r.Frac = d.substr(static_cast<size_t>(e));
    } else if (!r.Zero) {
      // A value below 0.1 needs its leading zeros back: 0.05 is "5" with exponent -1 and becomes
      // "05".
      r.Frac = std::string(static_cast<size_t>(-e), '0') + d;
    }
    if (r.Frac.size() > static_cast<size_t>(sec.DecCount)) r.Frac.resize(static_cast<size_t>(sec.DecCount));
    // Padding to the full width comes first, then the optional zeros are cut: 1.5 in "0.0##" is
    // "500", then "5".
    r.Frac.append(static_cast<size_t>(sec.DecCount) - r.Frac.size(), '0');
  }
  while (r.Frac.size() > static_cast<size_t>(sec.ForcedDec) && r.Frac.back() == '0') r.Frac.pop_back();
  // A mantissa fills every integer placeholder, with zeros for zero ("##0.0E+0" of 0 is
  // "000.0E+0"); without an exponent a leading zero shows only where the pattern forces one.
  if (sec.Scientific) return r;
  if (r.Int.find_first_not_of('0') == std::string::npos) r.Int.clear();
  size_t forced = static_cast<size_t>(sec.ForcedInt);
  if (r.Int.size() < forced) r.Int.insert(0, forced - r.Int.size(), '0');
  return r;
}

// Walks the section once, writing literals as they stand and putting digits where the placeholders
// are. The digits must come from SectionDigits for this same section, since the counts of both are
// matched against each other.
String EmitSection(const TPatternSection& sec, const TPatternDigits& d, const TFormatSettings& fs) {
  String out;
  const StringView s = sec.Text;
  const int P = sec.IntCount;
  const int L = static_cast<int>(d.Int.size());
  // Lines the digits up on the right. A positive offset leaves the first placeholders without
  // output; a negative one is the number of surplus digits.
  const int offset = P - L;
  int intIndex = 0, decIndex = 0;
  bool decimal = false, intDone = false;
  auto putIntDigit = [&](int j) {
    out.push_back(static_cast<Char>(d.Int[static_cast<size_t>(j)]));
    // Grouping counts the digits still to come, not the placeholders, so separators fall right
    // even for numbers longer than the pattern.
    int remaining = L - 1 - j;
    if (sec.Thousands && remaining > 0 && remaining % 3 == 0 && fs.ThousandSeparator) out.push_back(fs.ThousandSeparator);
  };
  // Serves patterns without integer placeholders, whose digits would otherwise be lost: ".00" of
  // 12.5 prints "12.50".
  auto flushAllInt = [&] {
    if (!intDone && P == 0)
      for (int j = 0; j < L; ++j) putIntDigit(j);
    intDone = true;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    Char c = s[i];
    if (c == u'\'' || c == u'"') {
      size_t end = s.find(c, i + 1);
      if (end == StringView::npos) end = s.size();
      out.append(s.substr(i + 1, end - i - 1));
      i = end;
      continue;
    }
    if ((c == u'0' || c == u'#') && !decimal) {
      // The surplus digits all go out at the first placeholder: 12345 in "000" writes "12" there,
      // then one digit for each placeholder.
      if (intIndex == 0)
        for (int j = 0; j < -offset; ++j) putIntDigit(j);
      int j = intIndex - offset;
      if (j >= 0 && j < L) putIntDigit(j);
      ++intIndex;
      intDone = true;
    } else if ((c == u'0' || c == u'#') && decimal) {
      if (decIndex < static_cast<int>(d.Frac.size())) out.push_back(static_cast<Char>(d.Frac[static_cast<size_t>(decIndex)]));
      ++decIndex;
    } else if (c == u'.' && !decimal) {
      flushAllInt();
      decimal = true;
      // With no fraction left the point is dropped too: 3 in "0.##" is "3".
      if (!d.Frac.empty()) out.push_back(fs.DecimalSeparator);
    } else if (c == u',') {
      // marks grouping only
    } else if (sec.Scientific && (c == u'E' || c == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
      flushAllInt();
      out.push_back(c);
      int e = d.Exponent;
      if (e < 0) out.push_back(u'-');
      else if (sec.ExpSignAlways) out.push_back(u'+');
      String num = UIntToStr(static_cast<UInt64>(e < 0 ? -e : e));
      if (static_cast<int>(num.size()) < sec.ExpDigits) num.insert(0, static_cast<size_t>(sec.ExpDigits) - num.size(), u'0');
      out += num;
      // Steps over the sign and zeros of the pattern, which the exponent just written replaces.
      i += 1;
      while (i + 1 < s.size() && s[i + 1] == u'0') ++i;
      // Everything after the exponent is literal text.
      for (size_t k = i + 1; k < s.size(); ++k) {
        Char q = s[k];
        if (q == u'\'' || q == u'"') {
          size_t end = s.find(q, k + 1);
          if (end == StringView::npos) end = s.size();
          out.append(s.substr(k + 1, end - k - 1));
          k = end;
        } else {
          out.push_back(q);
        }
      }
      break;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

String FormatFloat(const String& format, double value) { return FormatFloat(format, value, FormatSettings()); }

String FormatFloat(const String& format, double value, const TFormatSettings& fs) {
  // NaN and infinity have no digits to lay out, so they ignore the pattern.
  if (std::isnan(value)) return u"NAN";
  if (std::isinf(value)) return value < 0 ? u"-INF" : u"INF";
  const std::vector<StringView> parts = SplitSections(format);
  const StringView positive = parts[0];
  const StringView negative = parts.size() > 1 ? parts[1] : StringView();
  const StringView zero = parts.size() > 2 ? parts[2] : StringView();
  const double magnitude = std::fabs(value);
  // The value's own section: the negative one carries the sign itself, the positive one
  // gets a "-" in front; zero and the empty sections fall back to the positive one.
  const bool negativeSection = value < 0 && !negative.empty();
  StringView text = positive;
  bool sign = value < 0;
  // The comparison also takes negative zero, which is not below zero and so gets no sign.
  if (value == 0 && !zero.empty()) {
    text = zero;
  } else if (negativeSection) {
    text = negative;
    sign = false;
  }
  // An empty positive section formats generally, with the value's own sign.
  if (text.empty()) return FloatToStr(value, fs);
  TPatternSection sec = AnalyseSection(text);
  TPatternDigits digits = SectionDigits(sec, magnitude);
  // The signed value is passed here, as no section has placed a sign yet.
  if (digits.TooLarge) return FloatToText(value, ffGeneral, 15, 0, fs);
  if (digits.Zero && value != 0) {
    // What rounds to zero in its section is shown as zero: by the zero section as 0, else
    // with every decimal place it was rounded to ("#.##" of 0.0049 is ".00", of 0 "").
    sign = false;
    if (!zero.empty()) {
      sec = AnalyseSection(zero);
      digits = SectionDigits(sec, 0.0);
    } else {
      // A negative value that vanished leaves its own section, so that zero does not look
      // negative: -0.04 in "0.0;(0.0)" is "0.0", not "(0.0)".
      if (negativeSection) {
        if (positive.empty()) return FloatToStr(0.0, fs);
        sec = AnalyseSection(positive);
        digits = SectionDigits(sec, 0.0);
      }
      if (!sec.Scientific) digits.Frac.assign(static_cast<size_t>(sec.DecCount), '0');
    }
  }
  String out = EmitSection(sec, digits, fs);
  return sign ? u"-" + out : out;
}

namespace {

// The number as integer digits and a power of ten: value = Digits * 10^Exponent.
struct TDecimalText {
  bool Negative = false;
  std::string Digits;
  long Exponent = 0;
};

// Expects a fresh record, as it adds to what is there. The whole text must be a number: outer
// blanks are allowed, but a grouping separator, a second decimal separator or any trailing
// character makes it fail.
bool ParseDecimalText(const String& text, Char decSep, TDecimalText& r) {
  size_t i = 0, n = text.size();
  while (i < n && text[i] <= u' ') ++i;
  while (n > i && text[n - 1] <= u' ') --n;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) {
    r.Negative = text[i] == u'-';
    ++i;
  }
  bool anyDigit = false, point = false;
  for (; i < n; ++i) {
    Char c = text[i];
    if (IsDigit(c)) {
      anyDigit = true;
      // Leading zeros are not stored, yet behind the point they still shift the value: "0.05"
      // becomes "5" with exponent -2.
      if (r.Digits.empty() && c == u'0') {
        if (point) --r.Exponent;
        continue;
      }
      // Each stored decimal lowers the exponent by one, so "12.5" becomes "125" and -1. Past 40
      // digits, decimals are simply dropped.
      if (r.Digits.size() < 40) {
        r.Digits.push_back(static_cast<char>(c));
        if (point) --r.Exponent;
      } else if (!point) {
        ++r.Exponent;  // digits past the 40th only scale the value
      }
    } else if (c == decSep && !point) {
      point = true;
    } else {
      break;
    }
  }
  // Without this a lone sign or decimal separator would pass as zero.
  if (!anyDigit) return false;
  if (i < n && (text[i] == u'E' || text[i] == u'e')) {
    ++i;
    bool negExp = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
      negExp = text[i] == u'-';
      ++i;
    }
    if (i >= n || !IsDigit(text[i])) return false;
    long e = 0;
    // The value stops growing once it reaches 100000, so a long run of digits cannot overflow; the
    // remaining digits are still consumed.
    for (; i < n && IsDigit(text[i]); ++i)
      if (e < 100000) e = e * 10 + (text[i] - u'0');
    r.Exponent += negExp ? -e : e;
  }
  return i == n;
}

}  // namespace

// On failure the value is left untouched. A number too large for a double is refused, while one
// too small becomes zero and succeeds.
bool TextToFloat(const String& text, double& value, const TFormatSettings& fs) {
  TDecimalText d;
  if (!ParseDecimalText(text, fs.DecimalSeparator, d)) return false;
  if (d.Digits.empty()) {
    value = d.Negative ? -0.0 : 0.0;
    return true;
  }
  // Digits and exponent are joined without a decimal point, so strtod reads them alike in every C
  // locale.
  std::string ascii = d.Digits + "e" + std::to_string(d.Exponent);
  double v = std::strtod(ascii.c_str(), nullptr);
  if (std::isinf(v)) return false;
  value = d.Negative ? -v : v;
  return true;
}

// Works on the decimal digits in integers, never through a double, so the four decimals stay
// exact. On failure the value is left untouched.
bool TextToFloat(const String& text, Currency& value, const TFormatSettings& fs) {
  TDecimalText d;
  if (!ParseDecimalText(text, fs.DecimalSeparator, d)) return false;
  if (d.Digits.empty()) {
    value = Currency();
    return true;
  }
  long scale = d.Exponent + 4;  // digits * 10^scale is the scaled value
  std::string digits = d.Digits;
  bool roundUp = false;
  // More than four decimals must be rounded, and a tie goes to the even digit: 12.34565 becomes
  // 12.3456, 12.34575 becomes 12.3458, and 12.345651 rounds up since it is past the tie.
  if (scale < 0) {
    size_t drop = static_cast<size_t>(-scale);
    // More places to drop than digits means less than a tenth of the smallest unit, which is zero.
    if (drop > digits.size()) {
      digits.clear();
    } else {
      std::string kept = digits.substr(0, digits.size() - drop);
      std::string gone = digits.substr(digits.size() - drop);
      if (!gone.empty() && gone[0] > '5') roundUp = true;
      else if (!gone.empty() && gone[0] == '5') {
        bool rest = gone.find_first_not_of('0', 1) != std::string::npos;
        bool odd = !kept.empty() && ((kept.back() - '0') & 1);
        roundUp = rest || odd;
      }
      digits = kept;
    }
    scale = 0;
  }
  // Digits have no leading zeros, so more than 19 of them cannot fit. The test also keeps the
  // loops below short and within 128 bits, however large the exponent typed.
  if (digits.size() + static_cast<size_t>(scale) > 19) return false;
  unsigned __int128 mag = 0;
  for (char c : digits) mag = mag * 10 + static_cast<unsigned>(c - '0');
  for (long k = 0; k < scale; ++k) mag *= 10;
  if (roundUp) ++mag;
  // The negative range reaches one further than the positive; the unsigned negation below lets
  // that lowest value through.
  const unsigned __int128 limit = static_cast<unsigned __int128>(INT64_MAX) + (d.Negative ? 1 : 0);
  if (mag > limit) return false;
  value = Currency::FromScaled(d.Negative ? static_cast<int64_t>(0 - static_cast<UInt64>(mag))
                                          : static_cast<int64_t>(mag));
  return true;
}

bool TryStrToFloat(const String& s, double& value) { return TextToFloat(s, value, FormatSettings()); }
bool TryStrToFloat(const String& s, double& value, const TFormatSettings& fs) { return TextToFloat(s, value, fs); }

double StrToFloat(const String& s) { return StrToFloat(s, FormatSettings()); }
// The exception quotes the text as given, whether it was malformed or out of range.
double StrToFloat(const String& s, const TFormatSettings& fs) {
  double v = 0;
  if (!TextToFloat(s, v, fs)) throw EConvertError(u"'" + s + u"' is not a valid floating point value");
  return v;
}

double StrToFloatDef(const String& s, double def) { return StrToFloatDef(s, def, FormatSettings()); }
// The default stands in for every refusal, a number out of range included.
double StrToFloatDef(const String& s, double def, const TFormatSettings& fs) {
  double v = 0;
  return TextToFloat(s, v, fs) ? v : def;
}
