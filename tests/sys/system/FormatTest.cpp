/*
 * Runs Format over tables of format texts and arguments and compares the complete result. Rows
 * that must succeed give the expected text, rows that must fail the message of the EConvertError.
 * Another test takes its rows from an included file and builds arguments from a letter code,
 * looking for errors and leftover directives instead of exact texts. The settings are passed in
 * with the calls, so the machine's locale plays no part.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Format.h"
#include "sys/system/Variant.h"

namespace {

TFormatSettings FormatEnglish() { return TFormatSettings::Create(u"en-US"); }

// args is a plain function pointer, so a row builds its arguments only when it is run. Lambdas
// convert to such a pointer only if they capture nothing.
struct FormatCase {
  const char* fmt;
  std::vector<TVarRec> (*args)();
  const char* expected;
};

// A directive may name its argument, and counting goes on from there: in %1:s %0:s %s the last one
// follows index 0 and takes argument 1, giving b a b. An index left empty before the colon counts
// as 0. A star takes the next argument as its number, so %3:.*d reads the precision 3 at index 3
// and the value 5 at index 4, giving 005.
TEST(Format, DirectivesWidthsPrecisionsAndIndexes) {
  // Static, so that the lambdas in the table can use name and amount without capturing them.
  static const String name = u"Quarnel";
  static const Currency amount = Currency::FromScaled(12345678);  // 1234.5678
  // For integers the precision is a least number of digits, not counting the sign: %.5d turns -42
  // into -00042. For text it is a greatest length. For %f it is the decimals, 2 if absent or
  // negative and at most 18, while a point with no number means 0. For %e and %g it counts
  // significant digits, so %.3e gives -1.23E+004. A negative width from a star pads nothing.
  const FormatCase cases[] = {
      {"%d", [] { return std::vector<TVarRec>{42}; }, "42"},
      {"%d", [] { return std::vector<TVarRec>{-42}; }, "-42"},
      {"%.5d", [] { return std::vector<TVarRec>{-42}; }, "-00042"},
      {"%5d|%-5d|", [] { return std::vector<TVarRec>{7, 7}; }, "    7|7    |"},
      {"%d", [] { return std::vector<TVarRec>{static_cast<long long>(9000000000LL)}; }, "9000000000"},
      {"%u", [] { return std::vector<TVarRec>{-1}; }, "4294967295"},
      {"%x", [] { return std::vector<TVarRec>{255}; }, "FF"},
      {"%.4x", [] { return std::vector<TVarRec>{255}; }, "00FF"},
      {"%x", [] { return std::vector<TVarRec>{-1}; }, "FFFFFFFF"},
      {"%s and %s", [] { return std::vector<TVarRec>{name, u"host"}; }, "Quarnel and host"},
      {"%.3s", [] { return std::vector<TVarRec>{name}; }, "Qua"},
      {"%8s|", [] { return std::vector<TVarRec>{u"ab"}; }, "      ab|"},
      {"%-8s|", [] { return std::vector<TVarRec>{u"ab"}; }, "ab      |"},
      {"%*d", [] { return std::vector<TVarRec>{4, 3}; }, "   3"},
      {"%.*d", [] { return std::vector<TVarRec>{3, 7}; }, "007"},
      {"%1:s %0:s %s", [] { return std::vector<TVarRec>{u"a", u"b", u"c"}; }, "b a b"},
      {"%0:.2d%2:1.1s%1:.2d", [] { return std::vector<TVarRec>{5, 7, u":"}; }, "05:07"},
      {"%3:.*d", [] { return std::vector<TVarRec>{0, 0, 0, 3, 5}; }, "005"},
      {"Scripting callstack overflow(max %:0d)", [] { return std::vector<TVarRec>{2}; },
       "Scripting callstack overflow(max 2)"},
      {"%:s%:-3s|%1:s", [] { return std::vector<TVarRec>{u"a", u"b"}; }, "aa  |b"},
      {"%*:d", [] { return std::vector<TVarRec>{1, 5}; }, "5"},
      {"%-*d|%*d", [] { return std::vector<TVarRec>{-3, 4, 2, 5}; }, "4| 5"},
      {"%.*f", [] { return std::vector<TVarRec>{40, 0.5}; }, "0.500000000000000000"},
      {"%.*f|%.f", [] { return std::vector<TVarRec>{-1, 0.5, 0.5}; }, "0.50|1"},
      {"100%%", [] { return std::vector<TVarRec>{}; }, "100%"},
      {"%f", [] { return std::vector<TVarRec>{1.5}; }, "1.50"},
      {"%.3f", [] { return std::vector<TVarRec>{-2.0005}; }, "-2.001"},
      {"%.2f", [] { return std::vector<TVarRec>{0.125}; }, "0.13"},
      {"%.0f", [] { return std::vector<TVarRec>{2.5}; }, "3"},
      {"%.2f", [] { return std::vector<TVarRec>{-0.001}; }, "0.00"},
      {"%e", [] { return std::vector<TVarRec>{1.5}; }, "1.50000000000000E+000"},
      {"%.3e", [] { return std::vector<TVarRec>{-12345.0}; }, "-1.23E+004"},
      {"%g", [] { return std::vector<TVarRec>{0.1 + 0.2}; }, "0.3"},
      {"%g", [] { return std::vector<TVarRec>{1e-7}; }, "1E-007"},
      // Float precisions below 2 count as 2; below 1E-4 %g turns to the exponent form.
      {"%.1e|%.0e|%.2e", [] { return std::vector<TVarRec>{9.96, 9.96, 9.96}; }, "1.0E+001|1.0E+001|1.0E+001"},
      {"%.1g|%.0g|%.3g", [] { return std::vector<TVarRec>{12.5, 12.5, 12.5}; }, "13|13|12.5"},
      {"%g|%g|%g", [] { return std::vector<TVarRec>{0.0001, 0.000044, -0.000044}; }, "0.0001|4.4E-005|-4.4E-005"},
      {"%.1n|%.0f", [] { return std::vector<TVarRec>{1234.56, 0.5}; }, "1,234.6|1"},
      {"%n", [] { return std::vector<TVarRec>{1234567.891}; }, "1,234,567.89"},
      {"%m", [] { return std::vector<TVarRec>{-1234.5}; }, "($1,234.50)"},
      {"%m", [] { return std::vector<TVarRec>{amount}; }, "$1,234.57"},
      {"%.4f", [] { return std::vector<TVarRec>{amount}; }, "1234.5678"},
      {"%.3e|%g", [] { return std::vector<TVarRec>{amount, amount}; }, "1.23E+003|1234.5678"},
      {"%s", [] { return std::vector<TVarRec>{u'x'}; }, "x"},
      {"%d", [] { return std::vector<TVarRec>{static_cast<unsigned>(4000000000u)}; }, "4000000000"},
  };
  for (const auto& c : cases) {
    auto args = c.args();
    EXPECT_EQ(Format(UTF8ToString(c.fmt), args, FormatEnglish()), UTF8ToString(c.expected)) << c.fmt;
  }
}

// Every format text of the system formats with arguments of its kinds, and no directive
// is left in the text.
TEST(Format, EveryFormatTextOfTheSystemFormats) {
  // The rows are included straight into the initializer, so that file must hold bare pairs of a
  // format text and its kinds, with one letter for each argument in order.
  static const struct {
    const char16_t* fmt;
    const char* kinds;
  } texts[] = {
#include "FormatSystemTexts.inc"
  };
  const TFormatSettings cz = TFormatSettings::Create(u"cs-CZ");
  // Holds characters outside ASCII but no percent sign, so a percent sign in the result can only
  // stem from the format text.
  const String text = u"Kč\u00A0text";
  for (const auto& t : texts) {
    std::vector<TVarRec> args;
    // Letters outside the four named kinds give the integer 2, small enough to serve as a width or
    // a precision.
    for (const char* k = t.kinds; *k; ++k) {
      switch (*k) {
        case 's': args.emplace_back(text); break;
        case 'd': args.emplace_back(-42); break;
        case 'f': args.emplace_back(1234.5); break;
        case 'p': args.emplace_back(static_cast<const void*>(&text)); break;
        default: args.emplace_back(2); break;
      }
    }
    const String fmt(t.fmt);
    try {
      String out = Format(fmt, args, cz);
      // A doubled percent sign rightly leaves one in the result, so such texts are checked for
      // errors alone.
      if (fmt.find(u"%%") == String::npos) {
        EXPECT_EQ(out.find(u'%'), String::npos) << StringToUTF8(fmt);
      }
    } catch (const Exception& e) {
      // Records the failure without leaving the loop, so the remaining texts are still tried.
      ADD_FAILURE() << StringToUTF8(fmt) << ": " << StringToUTF8(e.Message());
    }
  }
  // Separators are arguments too, picked by index: 5 is the colon and is used twice, 6 the comma.
  // The last directive takes its precision 1 from index 3 and its value 5 from index 4.
  EXPECT_EQ(Format(u"%0:d%5:1.1s%1:.2d%5:1.1s%2:.2d%6:1.1s%3:.*d", {1, 2, 5, 1, 5, u":", u","}, cz), u"1:02:05,5");
  EXPECT_EQ(Format(u"File_%8x%4x%4x%16x_%s", {255, 1, 2, 3, u"a"}, cz), u"File_      FF   1   2               3_a");
  // 99.5 rounds to 100 before the width is applied, leaving seven blanks in front of three digits.
  EXPECT_EQ(Format(u"%10.0f%%", {99.5}, cz), u"       100%");
  EXPECT_EQ(Format(u"%s %s %s%2d %s", {u"a", u"b", u"c", 7, u"d"}, cz), u"a b c 7 d");
}

TEST(Format, FloatSpecialsAndCzechSettings) {
  TFormatSettings cz = TFormatSettings::Create(u"cs-CZ");
  EXPECT_EQ(Format(u"%n", {1234567.891}, cz), u"1\u00A0234\u00A0567,89");
  // Position of the currency sign and the form of a negative amount come from the settings; the
  // English ones put the same value in brackets.
  EXPECT_EQ(Format(u"%m", {-1234.5}, cz), u"-1\u00A0234,50 Kč");
  EXPECT_EQ(Format(u"%f", {std::numeric_limits<double>::quiet_NaN()}, cz), u"NAN");
  EXPECT_EQ(Format(u"%f", {-std::numeric_limits<double>::infinity()}, cz), u"-INF");
}

// A Variant is converted to what the directive asks for: i serves as a number and then as text. A
// plain integer given to %s is an error instead, as the next test shows.
TEST(Format, VariantArguments) {
  Variant i(12), s(String(u"text")), d(2.25);
  EXPECT_EQ(Format(u"%d %s %.1f %s", {i, s, d, i}, FormatEnglish()), u"12 text 2.3 12");
}

TEST(Format, ErrorsRaiseConvertError) {
  struct Bad {
    const char* fmt;
    std::vector<TVarRec> (*args)();
    const char* message;
  };
  // Plain arguments are not converted between kinds, so %f refuses an integer and %s a boolean. A
  // wrong kind, an unknown or cut-off directive and an excessive width share one message; an index
  // beyond the arguments has its own. The huge widths must be refused before any padding of that
  // size is built.
  const Bad cases[] = {
      {"%d", [] { return std::vector<TVarRec>{u"x"}; }, "Format '%d' invalid or incompatible with argument"},
      {"%s", [] { return std::vector<TVarRec>{5}; }, "Format '%s' invalid or incompatible with argument"},
      {"%f", [] { return std::vector<TVarRec>{5}; }, "Format '%f' invalid or incompatible with argument"},
      {"%s", [] { return std::vector<TVarRec>{true}; }, "Format '%s' invalid or incompatible with argument"},
      {"%k", [] { return std::vector<TVarRec>{5}; }, "Format '%k' invalid or incompatible with argument"},
      {"%*d", [] { return std::vector<TVarRec>{u"w", 5}; }, "Format '%*d' invalid or incompatible with argument"},
      {"abc %", [] { return std::vector<TVarRec>{}; }, "Format 'abc %' invalid or incompatible with argument"},
      {"%s %s", [] { return std::vector<TVarRec>{u"one"}; }, "No argument for format '%s %s'"},
      {"%5:s", [] { return std::vector<TVarRec>{u"one"}; }, "No argument for format '%5:s'"},
      {"%*d", [] { return std::vector<TVarRec>{0x7FFFFFFF, 5}; }, "Format '%*d' invalid or incompatible with argument"},
      {"%999999999d", [] { return std::vector<TVarRec>{5}; }, "Format '%999999999d' invalid or incompatible with argument"},
  };
  for (const auto& c : cases) {
    auto args = c.args();
    try {
      // The result is dropped because reaching the next line already means that the expected error
      // did not come.
      Format(UTF8ToString(c.fmt), args, FormatEnglish());
      ADD_FAILURE() << "no error for " << c.fmt;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), UTF8ToString(c.message)) << c.fmt;
    }
  }
}

}  // namespace
