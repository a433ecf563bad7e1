// Core functions of the business code: object-ID text and the float facade.
#pragma once

#include "runtime/iZOZFloats.h"
#include "sys/system/Types.h"

namespace uCoreFunc {

// The 10-character object ID of a number in a site. An ordinary site (neither "~~"
// nor "##", and holding no "~" or "#", else an assertion fails) takes the base-36
// digits least significant first, padded with "0" to 10 - length(site), followed by
// the site; the special sites "~~" and "##" give their mark and nine digits, most
// significant first. A negative number gives the text of 0; a number with more
// digits than the ID holds raises EArgumentOutOfRangeException.
String IntToOID(Int64 number, const String& site);
// The number of an ID (characters 1 to 8, or 2 to 10 after a "~" or "#" mark); a
// character outside the alphabet counts as -1, a missing one as 0.
Int64 OIDToInt(const String& oid);
// Not 10 characters, "0000000000", or blanks and control characters only.
bool IsEmptyOID(const String& text);
// An ordinary ID whose 8th character is "0".
bool IsSystemOID(const String& text);

}  // namespace uCoreFunc

// The float functions for the business layers.
class CFxFloat : private ZOZFloat {
 public:
  CFxFloat() = delete;
#define PM_CFX_FLOAT_USING(Name) \
  using ZOZFloat::Name;          \
  using ZOZFloat::Name##2;       \
  using ZOZFloat::Name##3;       \
  using ZOZFloat::Name##4;       \
  using ZOZFloat::Name##5;       \
  using ZOZFloat::Name##6;
  PM_CFX_FLOAT_USING(Between)
  PM_CFX_FLOAT_USING(Compare)
  PM_CFX_FLOAT_USING(DivideDef)
  PM_CFX_FLOAT_USING(Equal)
  PM_CFX_FLOAT_USING(GreaterOrEqual)
  PM_CFX_FLOAT_USING(GreaterThan)
  PM_CFX_FLOAT_USING(IsZero)
  PM_CFX_FLOAT_USING(LessOrEqual)
  PM_CFX_FLOAT_USING(LessThan)
  PM_CFX_FLOAT_USING(Max)
  PM_CFX_FLOAT_USING(Min)
#undef PM_CFX_FLOAT_USING
  using ZOZFloat::DecimalPlacesCount;
  using ZOZFloat::FloatToStr;
  using ZOZFloat::FloatToStrF;
  using ZOZFloat::Format;
  using ZOZFloat::FormatFloat;
  using ZOZFloat::Round;
  using ZOZFloat::RoundArithmetic;
  using ZOZFloat::RoundByValue;
  using ZOZFloat::RoundDown;
  using ZOZFloat::RoundUp;
  using ZOZFloat::StrToFloat;
  using ZOZFloat::StrToFloatDef;
  using ZOZFloat::TextToFloat;
  using ZOZFloat::TryStrToFloat;
};
