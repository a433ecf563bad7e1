// Arbitrary format texts, float formats, precisions, digits and values through the
// formatting entries. Only the platform's own exceptions may come out; anything else
// (a std:: exception, a crash) is a finding.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/FuzzTarget.h"
#include "sys/system/DateUtils.h"
#include "sys/system/Exceptions.h"
#include "sys/system/FloatText.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"
#include "sys/system/Variant.h"

namespace {

double AnyDouble(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: {
      UInt64 bits = in.ConsumeIntegral<UInt64>();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
    case 1: return in.ConsumeIntegralInRange<int>(-100000, 100000) / 100.0;
    case 2: return in.PickValueInArray({0.0, -0.0, 0.5, -0.5, 0.05, -0.004, 0.0049, 0.0001, 4.4e-5, -9.96, 1e18,
                                        1e19, -1e300, 5e-324,
                                        std::numeric_limits<double>::infinity(),
                                        std::numeric_limits<double>::quiet_NaN()});
    default: return in.ConsumeFloatingPoint<double>();
  }
}

// Widths and precisions are bounded so that one input cannot ask for gigabytes of padding;
// the extremes still reach the formatter's own limit.
int AnyInt(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return in.PickValueInArray({0, -1, 1, 7, 255, std::numeric_limits<int>::max(),
                                                    std::numeric_limits<int>::min()});
  return in.ConsumeIntegralInRange<int>(-99999, 99999);
}

bool HasLongNumber(const String& s) {
  int run = 0;
  for (Char c : s) {
    run = IsDigit(c) ? run + 1 : 0;
    if (run > 5) return true;
  }
  return false;
}

void FormatWithArguments(FuzzedDataProvider& in, const String& fmt, const TFormatSettings& fs) {
  // Values referred to by the records live here for the whole call.
  std::vector<String> texts;
  std::vector<std::string> ansi;
  std::vector<Currency> money;
  std::vector<Variant> variants;
  texts.reserve(8);
  ansi.reserve(8);
  money.reserve(8);
  variants.reserve(8);
  std::vector<TVarRec> args;
  size_t count = in.ConsumeIntegralInRange<size_t>(0, 8);
  for (size_t k = 0; k < count; ++k) {
    switch (in.ConsumeIntegralInRange<int>(0, 10)) {
      case 0: args.emplace_back(AnyInt(in)); break;
      case 1: args.emplace_back(in.ConsumeIntegral<long long>()); break;
      case 2: args.emplace_back(AnyDouble(in)); break;
      case 3: texts.push_back(UTF8ToString(in.ConsumeRandomLengthString(16))); args.emplace_back(texts.back()); break;
      case 4: ansi.push_back(in.ConsumeRandomLengthString(16)); args.emplace_back(ansi.back()); break;
      case 5: money.push_back(Currency::FromScaled(in.ConsumeIntegral<Int64>())); args.emplace_back(money.back()); break;
      case 6: variants.emplace_back(AnyInt(in)); args.emplace_back(variants.back()); break;
      case 7: variants.emplace_back(AnyDouble(in)); args.emplace_back(variants.back()); break;
      case 8:
        variants.emplace_back(UTF8ToString(in.ConsumeRandomLengthString(8)));
        args.emplace_back(variants.back());
        break;
      case 9: args.emplace_back(in.ConsumeBool()); break;
      default: args.emplace_back(static_cast<const void*>(&args)); break;
    }
  }
  (void)Format(fmt, TOpenArray(args), fs);
}

}  // namespace

PM_FUZZ_TARGET(fuzz_format) {
  FuzzedDataProvider in(data, size);
  TFormatSettings fs = TFormatSettings::Create(in.ConsumeBool() ? u"cs-CZ" : u"en-US");
  const int entry = in.ConsumeIntegralInRange<int>(0, 4);
  const double value = AnyDouble(in);
  const int precision = in.ConsumeIntegralInRange<int>(-40, 40);
  const int digits = in.ConsumeIntegralInRange<int>(-40, 40);
  const auto floatFormat = static_cast<TFloatFormat>(in.ConsumeIntegralInRange<int>(0, 4));
  const std::string rest = in.ConsumeRandomLengthString(512);
  const String fmt = UTF8ToString(rest);
  try {
    switch (entry) {
      case 0:
        if (!HasLongNumber(fmt)) FormatWithArguments(in, fmt, fs);
        break;
      case 1: (void)FormatFloat(fmt, value, fs); break;
      case 2: (void)FloatToStrF(value, floatFormat, precision, digits, fs); break;
      case 3: {
        // Date texts read by a short date format and separator of their own.
        fs.ShortDateFormat = UTF8ToString(in.ConsumeRandomLengthString(16));
        fs.DateSeparator = in.PickValueInArray({u'.', u'/', u'-', u' '});
        TDateTime d;
        (void)TryStrToDate(fmt, d, fs);
        (void)TryStrToDateTime(fmt, d, fs);
        break;
      }
      default:
        // The named formats of the settings may themselves be arbitrary.
        if (in.ConsumeBool()) fs.ShortDateFormat = fs.LongDateFormat = fs.LongTimeFormat = fmt;
        (void)FormatDateTime(fmt, TDateTime(value), fs);
        break;
    }
  } catch (const Exception&) {
  }
  return 0;
}
