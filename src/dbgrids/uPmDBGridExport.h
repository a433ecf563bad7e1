// The spreadsheet export's conversions.
#pragma once

#include "sys/system/Types.h"

// A display format as the spreadsheet's number format: "" gives "@" (text); otherwise the
// part before ";" gives "# ##0" with a "," in it, else "0", followed by "," and as many
// "0" as stand after its first "." (none without them). Never raises.
String iConvertDisplayFormatToExcelFormat(const String& ADisplayFormat);
