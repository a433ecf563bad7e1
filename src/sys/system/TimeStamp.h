// Time stamps: the day number counted from 1 January 0001 (day 1) and the milliseconds
// since midnight, the form data sets keep dates and times in.
#pragma once

#include "sys/system/Types.h"

struct TTimeStamp {
  Integer Time = 0;  // milliseconds since midnight
  Integer Date = 0;  // days, 0001-01-01 = 1
};

// Both raise EConvertError for a value outside 0001-01-01 .. 9999-12-31 (never wrap).
TTimeStamp DateTimeToTimeStamp(TDateTime value);
TDateTime TimeStampToDateTime(const TTimeStamp& value);
// Milliseconds since the day before 0001-01-01, as a double.
double TimeStampToMSecs(const TTimeStamp& value);
TTimeStamp MSecsToTimeStamp(double msecs);
