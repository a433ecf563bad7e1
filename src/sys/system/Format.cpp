/*
 * Expands a format string against an open argument list. Run copies plain characters and hands
 * each "%" to Directive, which reads index, sign, width and precision from left to right; Convert
 * then takes the value and picks the conversion by type letter. They share one argument position,
 * so reading order decides which argument a "*" or a value uses up. A malformed directive or
 * unsuitable argument ends the whole call with EConvertError, and no partial text is returned.
 */
#include "sys/system/Format.h"

#include <new>

#include "sys/system/Exceptions.h"
#include "sys/system/FloatText.h"
#include "sys/system/Strings.h"
#include "sys/system/Variant.h"

namespace {

[[noreturn]] void InvalidFormat(const String& fmt) {
  throw EConvertError(u"Format '" + fmt + u"' invalid or incompatible with argument");
}
[[noreturn]] void ArgumentMissing(const String& fmt) { throw EConvertError(u"No argument for format '" + fmt + u"'"); }

// Serves one Run: the argument position is never set back to the start. It keeps references to the
// format and the settings, so both must outlive it.
class Formatter {
 public:
  Formatter(const String& fmt, TOpenArray args, const TFormatSettings& fs) : fFmt(fmt), fArgs(args), fFs(fs) {}

  String Run() {
    String out;
    out.reserve(fFmt.size() + 16);
    size_t n = fFmt.size();
    size_t i = 0;
    while (i < n) {
      Char c = fFmt[i];
      if (c != u'%') {
        out.push_back(c);
        ++i;
        continue;
      }
      ++i;
      // A "%" as the last character has no type letter and is refused.
      if (i >= n) InvalidFormat(fFmt);
      if (fFmt[i] == u'%') {
        out.push_back(u'%');
        ++i;
        continue;
      }
      // Directive moves i past the type letter, so the loop goes on with the text behind it.
      out += Directive(i);
    }
    return out;
  }

 private:
  const TVarRec& NextArg() {
    if (fArgIndex < 0 || static_cast<size_t>(fArgIndex) >= fArgs.size()) ArgumentMissing(fFmt);
    return fArgs[static_cast<size_t>(fArgIndex++)];
  }

  // Widths and precisions beyond this are refused rather than padded out.
  static constexpr Int64 kMaxNumber = 0x7FFFFFF;

  // Reads digits or "*"; returns -1 when neither is there (or "*" gave a negative number).
  int ReadNumber(size_t& i) {
    size_t n = fFmt.size();
    if (i < n && fFmt[i] == u'*') {
      ++i;
      const TVarRec& a = NextArg();
      // "*" accepts a plain 32-bit integer argument only; an Int64 or a Variant is refused, even
      // if its value would fit.
      if (a.VType != TVarRec::vtInteger || a.VInteger > kMaxNumber) InvalidFormat(fFmt);
      return a.VInteger < 0 ? -1 : a.VInteger;
    }
    if (i >= n || !IsDigit(fFmt[i])) return -1;
    Int64 v = 0;
    while (i < n && IsDigit(fFmt[i])) {
      v = v * 10 + (fFmt[i] - u'0');
      // Checked after each digit, so v cannot overflow however many digits follow, and the cast to
      // int below always fits.
      if (v > kMaxNumber) InvalidFormat(fFmt);
      ++i;
    }
    return static_cast<int>(v);
  }

  String Directive(size_t& i) {
    size_t n = fFmt.size();
    // Optional "index:"; an index without digits ("%:d") is 0.
    size_t save = i;
    int savedArg = fArgIndex;
    // This number may be an index or already the width; only a ":" behind it tells.
    int num = ReadNumber(i);
    if (i < n && fFmt[i] == u':') {
      fArgIndex = num < 0 ? 0 : num;
      ++i;
    } else {
      // It was no index, so text and argument positions both go back and the number is read again
      // as the width. With "%*d" and the arguments 5 and 42, the first read takes 5, this undoes
      // it, the width takes 5 again and the value is 42. Without restoring the argument position
      // the width would take 42.
      i = save;
      fArgIndex = savedArg;
    }
    bool left = false;
    if (i < n && fFmt[i] == u'-') {
      left = true;
      ++i;
    }
    int width = ReadNumber(i);
    int prec = -1;
    if (i < n && fFmt[i] == u'.') {
      ++i;
      // "." alone is precision 0; a negative one from "*" is none given.
      const bool fromArgument = i < n && fFmt[i] == u'*';
      prec = ReadNumber(i);
      if (prec < 0 && !fromArgument) prec = 0;
    }
    if (i >= n) InvalidFormat(fFmt);
    Char type = UpCase(fFmt[i++]);
    String text = Convert(type, prec);
    // Width only pads and never cuts: 42 under "%5d" gets three blanks in front, under "%-5d"
    // three behind. A width of -1 (none given) or 0 adds nothing.
    if (width > 0 && static_cast<int>(text.size()) < width) {
      String pad(static_cast<size_t>(width) - text.size(), u' ');
      text = left ? text + pad : pad + text;
    }
    return text;
  }

  // The argument is taken before the letter is looked at, so an unknown letter with no argument
  // left reports the missing argument.
  String Convert(Char type, int prec) {
    const TVarRec& a = NextArg();
    switch (type) {
      case u'D': return Decimal(a, prec);
      case u'U': return Unsigned(a, prec);
      case u'X': return Hex(a, prec);
      case u'E': return FloatArg(a, ffExponent, prec < 0 ? 15 : prec, 3);
      // For "f", "n" and "m" the precision counts decimals, so it goes into digits and the
      // significant digits stay at 18. For "e" and "g" it counts significant digits, and the 3
      // goes into digits as the exponent's minimum length.
      case u'F': return FloatArg(a, ffFixed, 18, prec < 0 ? 2 : prec);
      case u'G': return FloatArg(a, ffGeneral, prec < 0 ? 15 : prec, 3);
      case u'N': return FloatArg(a, ffNumber, 18, prec < 0 ? 2 : prec);
      case u'M': return FloatArg(a, ffCurrency, 18, prec < 0 ? fFs.CurrencyDecimals : prec);
      case u'P': return PointerArg(a);
      case u'S': return StringArg(a, prec);
      default: InvalidFormat(fFmt);
    }
  }

  // Works on digits without a sign; Decimal adds the minus afterwards, so "%.5d" with -42 gives
  // "-00042".
  static String PadDigits(String digits, int prec) {
    if (prec > 0 && static_cast<int>(digits.size()) < prec)
      digits.insert(0, static_cast<size_t>(prec) - digits.size(), u'0');
    return digits;
  }

  // is64 tells Unsigned and Hex how wide a negative value is; a Variant counts as 64-bit. On false
  // the outputs may be unset, so callers must raise before reading them.
  bool IntegerOf(const TVarRec& a, Int64& v, bool& is64) {
    switch (a.VType) {
      case TVarRec::vtInteger: v = a.VInteger; is64 = false; return true;
      case TVarRec::vtInt64: v = a.VInt64; is64 = true; return true;
      case TVarRec::vtVariant:
        try {
          v = a.VVariant->AsInt64();
        } catch (const EVariantError&) {
          return false;
        }
        is64 = true;
        return true;
      default: return false;
    }
  }

  String Decimal(const TVarRec& a, int prec) {
    Int64 v;
    bool is64;
    if (!IntegerOf(a, v, is64)) InvalidFormat(fFmt);
    // Negated as unsigned because the lowest Int64 has no positive counterpart:
    // -9223372036854775808 gives 9223372036854775808 here.
    UInt64 mag = v < 0 ? 0 - static_cast<UInt64>(v) : static_cast<UInt64>(v);
    String s = PadDigits(UIntToStr(mag), prec);
    return v < 0 ? u"-" + s : s;
  }

  String Unsigned(const TVarRec& a, int prec) {
    Int64 v;
    bool is64;
    if (!IntegerOf(a, v, is64)) InvalidFormat(fFmt);
    // A 32-bit value is cut to 32 bits before widening, so -1 gives 4294967295; as an Int64 it
    // gives 18446744073709551615.
    UInt64 u = is64 ? static_cast<UInt64>(v) : static_cast<UInt64>(static_cast<uint32_t>(v));
    return PadDigits(UIntToStr(u), prec);
  }

  String Hex(const TVarRec& a, int prec) {
    Int64 v;
    bool is64;
    if (!IntegerOf(a, v, is64)) InvalidFormat(fFmt);
    UInt64 u = is64 ? static_cast<UInt64>(v) : static_cast<UInt64>(static_cast<uint32_t>(v));
    return PadDigits(IntToHex(u, 0), prec);
  }

  // Currency is converted exactly at its decimals; the significant digits of "e" and "g"
  // are a double's business.
  String CurrencyArg(Currency c, TFloatFormat f, int precision, int digits) {
    if (f == ffExponent || f == ffGeneral) return FloatToText(c.ToDouble(), f, precision, digits, fFs);
    return CurrToText(c, f, digits, fFs);
  }

  String FloatArg(const TVarRec& a, TFloatFormat f, int precision, int digits) {
    switch (a.VType) {
      case TVarRec::vtExtended: return FloatToText(a.VExtended, f, precision, digits, fFs);
      case TVarRec::vtCurrency: return CurrencyArg(*a.VCurrency, f, precision, digits);
      case TVarRec::vtVariant:
        try {
          // Currency is tested first, so such a Variant keeps its exact decimals instead of
          // passing through AsDouble.
          if (a.VVariant->VarType() == varCurrency) return CurrencyArg(a.VVariant->AsCurrency(), f, precision, digits);
          return FloatToText(a.VVariant->AsDouble(), f, precision, digits, fFs);
        } catch (const EVariantError&) {
          InvalidFormat(fFmt);
        }
      // Integer arguments end here too: "%f" with the integer 5 raises, as nothing widens it to a
      // float.
      default: InvalidFormat(fFmt);
    }
  }

  // Shows the address itself, asking for 16 hex digits; a precision in the directive has no
  // effect.
  String PointerArg(const TVarRec& a) {
    const void* p;
    switch (a.VType) {
      case TVarRec::vtPointer: p = a.VPointer; break;
      case TVarRec::vtObject: p = a.VObject; break;
      case TVarRec::vtClass: p = a.VClass; break;
      case TVarRec::vtInterface: p = a.VInterface; break;
      case TVarRec::vtPChar: p = a.VPChar; break;
      case TVarRec::vtPWideChar: p = a.VPWideChar; break;
      default: InvalidFormat(fFmt);
    }
    return IntToHex(static_cast<UInt64>(reinterpret_cast<uintptr_t>(p)), 16);
  }

  String StringArg(const TVarRec& a, int prec) {
    String s;
    switch (a.VType) {
      case TVarRec::vtUnicodeString: s = *a.VUnicodeString; break;
      case TVarRec::vtPWideChar: s = a.VPWideChar ? String(a.VPWideChar) : String(); break;
      case TVarRec::vtWideChar: s = String(1, a.VWideChar); break;
      case TVarRec::vtChar: s = AnsiToString(std::string_view(&a.VChar, 1)); break;
      case TVarRec::vtPChar: s = a.VPChar ? AnsiToString(a.VPChar) : String(); break;
      case TVarRec::vtAnsiString: s = AnsiToString(*a.VAnsiString); break;
      case TVarRec::vtVariant:
        try {
          s = a.VVariant->AsString();
        } catch (const EVariantError&) {
          InvalidFormat(fFmt);
        }
        break;
      default: InvalidFormat(fFmt);
    }
    // Precision cuts the text before Directive pads it: "%5.3s" with "abcdef" gives two blanks and
    // "abc". Precision 0 leaves nothing, -1 leaves the text whole.
    if (prec >= 0 && static_cast<int>(s.size()) > prec) s.resize(static_cast<size_t>(prec));
    return s;
  }

  const String& fFmt;
  TOpenArray fArgs;
  const TFormatSettings& fFs;
  // Next argument to take. An "index:" moves it for the following directives as well: after "%1:d"
  // a plain "%d" takes argument 2.
  int fArgIndex = 0;
};

}  // namespace

// Running out of memory leaves as the library's own EOutOfMemory; the EConvertError of a bad
// directive passes through unchanged.
String Format(const String& fmt, TOpenArray args, const TFormatSettings& fs) {
  try {
    return Formatter(fmt, args, fs).Run();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

String Format(const String& fmt, TOpenArray args) { return Format(fmt, args, FormatSettings()); }
