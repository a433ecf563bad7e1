// Outside text through the float readers and the float pattern formatter.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "sys/system/Exceptions.h"
#include "sys/system/FloatText.h"
#include "sys/system/Strings.h"

PM_FUZZ_TARGET(fuzz_float_text) {
  String s = UTF8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
  TFormatSettings fs = TFormatSettings::Create(u"cs-CZ");
  double d = 0;
  Currency c;
  (void)TextToFloat(s, d, fs);
  (void)TextToFloat(s, c, fs);
  for (double v : {0.0, -1234.5678, 1e-7, 1e300, d}) (void)FormatFloat(s, v, fs);
  return 0;
}
