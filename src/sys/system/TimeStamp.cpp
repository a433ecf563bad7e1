/*
 * Converts between fractional day values, stamps of day number plus milliseconds, and one running
 * millisecond count. CheckTimeStamp guards both date conversions and MSecsToTimeStamp, while
 * TimeStampToMSecs computes without a check.
 */
#include "sys/system/TimeStamp.h"

#include <cmath>

#include "sys/system/DateUtils.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Format.h"

namespace {
constexpr Int64 kMSecsPerDay = 86400000;
constexpr Integer kLastTimeStampDate = 3652059;  // 9999-12-31

[[noreturn]] void InvalidTimeStamp(Int64 date, Int64 time) {
  throw EConvertError(Format(u"'%d.%d' is not a valid timestamp", {date, time}));
}

void CheckTimeStamp(Int64 date, Int64 time) {
  if (date < 1 || date > kLastTimeStampDate || time < 0 || time >= kMSecsPerDay) InvalidTimeStamp(date, time);
}
}  // namespace

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
  double v = value.Value;
  // Checked on the double, so a huge value cannot wrap on its way to an integer.
  if (!std::isfinite(v) || v < -DateDelta || v >= kLastTimeStampDate - DateDelta + 1)
    throw EConvertError(Format(u"'%g' is not a valid date and time", {v}));
  Int64 ms = std::llround(v * MSecsPerDay);
  // The fraction is the time of day also for days before 1899-12-30.
  Int64 days = ms / kMSecsPerDay;
  // Division truncates toward zero and the time uses the absolute value: -1.25 is -108000000 ms,
  // giving day -1 and 21600000 ms, which is 06:00.
  Int64 time = (ms < 0 ? -ms : ms) % kMSecsPerDay;
  Int64 date = DateDelta + days;
  // Rounding to milliseconds can lift a value just under the upper limit into the next day, so the
  // result is checked again.
  CheckTimeStamp(date, time);
  return TTimeStamp{static_cast<Integer>(time), static_cast<Integer>(date)};
}

TDateTime TimeStampToDateTime(const TTimeStamp& value) {
  CheckTimeStamp(value.Date, value.Time);
  double days = static_cast<double>(value.Date - DateDelta);
  double frac = value.Time / MSecsPerDay;
  // Mirrors the split above: day -1 with 06:00 becomes -1 - 0.25 = -1.25, not -0.75.
  return TDateTime(days < 0 ? days - frac : days + frac);
}

double TimeStampToMSecs(const TTimeStamp& value) {
  return static_cast<double>(value.Date) * MSecsPerDay + value.Time;
}

TTimeStamp MSecsToTimeStamp(double msecs) {
  if (!std::isfinite(msecs) || msecs < 0 || msecs >= (kLastTimeStampDate + 1.0) * MSecsPerDay) InvalidTimeStamp(0, 0);
  Int64 ms = std::llround(msecs);
  Int64 date = ms / kMSecsPerDay;
  Int64 time = ms % kMSecsPerDay;
  CheckTimeStamp(date, time);
  return TTimeStamp{static_cast<Integer>(time), static_cast<Integer>(date)};
}
