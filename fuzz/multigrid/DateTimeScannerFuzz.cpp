// Arbitrary bytes (UTF-8) as a date-time format and a text, cut at the first NUL (or in the
// middle): both modes scan without raising, and a value read is a date the encoders accept.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/FuzzTarget.h"
#include "multigrid/uPmDateTimeScanner.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/DateUtils.h"
#include "sys/system/Strings.h"

PM_FUZZ_TARGET(fuzz_datetime_scanner) {
  static bool done = [] {
    InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits()});
    return true;
  }();
  (void)done;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t cut = bytes.find('\0');
  const size_t skip = cut == std::string::npos ? 0 : 1;
  if (cut == std::string::npos) cut = size / 2;
  const String format = UTF8ToString(bytes.substr(0, cut));
  const String text = UTF8ToString(bytes.substr(cut + skip));
  for (TPmDateTimeScannerOption option : {dtsoExact, dtsoOrder}) {
    const TDateTime value = TPmDateTimeScanner::ConvertDateTimeFormat(text, format, option);
    Word y, m, d;
    // Year 1 to 9999, or a time of day alone.
    if (value != 0.0 && !(value >= 0.0 && value < 1.0)) {
      DecodeDate(value, y, m, d);
      if (y == 0) __builtin_trap();
    }
  }
  return 0;
}
