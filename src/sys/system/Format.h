// The run-time library's Format:
//   "%" ["index:"] ["-"] [width] ["." precision] type,  type one of d u e f g n m p s x
// width and precision may be "*" (taken from the next argument); "%%" is a percent sign.
// A directive whose argument is missing or of the wrong type raises EConvertError
// "Format '%s' invalid or incompatible with argument" (or "No argument for format '%s'").
#pragma once

#include "sys/system/FormatSettings.h"
#include "sys/system/VarRec.h"

String Format(const String& fmt, TOpenArray args);
String Format(const String& fmt, TOpenArray args, const TFormatSettings& fs);
