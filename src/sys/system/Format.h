// The run-time library's Format:
//   "%" ["index:"] ["-"] [width] ["." precision] type,  type one of d u e f g n m p s x
// index, width and precision may be "*" (taken from the next argument); an index without
// digits is 0; "%%" is a percent sign. A width or precision above 134,217,727 raises
// EConvertError; a negative one from "*" counts as none given.
// A directive whose argument is missing or of the wrong type raises EConvertError
// "Format '%s' invalid or incompatible with argument" (or "No argument for format '%s'").
#pragma once

#include "sys/system/FormatSettings.h"
#include "sys/system/VarRec.h"

String Format(const String& fmt, TOpenArray args);
String Format(const String& fmt, TOpenArray args, const TFormatSettings& fs);
