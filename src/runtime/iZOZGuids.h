// GUID functions and the packed GUID: 26 characters over "0"-"5" and "A"-"Z", five bits
// a character, carrying all 128 bits of a GUID. It is the record ID of stored data.
#pragma once

#include "sys/system/Guid.h"
#include "sys/system/Types.h"

class ZOZGuid {
 public:
  ZOZGuid() = delete;
  static const TGUID NullGuid;  // all bytes 00
  static const TGUID FullGuid;  // all bytes FF

  static String Pack(const TGUID& guid);
  // The null GUID for a text that is not exactly 26 characters; nothing else is checked.
  static TGUID Unpack(const String& packedGuid);
  // A braced text when it starts with "{" (raising EConvertError when malformed), else packed.
  static TGUID UnpackEx(const String& guidStr);
  static TGUID CreateNew();
  static String CreateNewPacked();
  static bool Compare(const TGUID& a, const TGUID& b);
  static bool Compare(const TGUID& a, const String& packed);
  static bool IsNull(const TGUID& guid);
  static bool IsNull(const String& packedGuid);
  static bool IsFull(const TGUID& guid);
  static bool IsFull(const String& packedGuid);
  static bool IsNullOrFull(const TGUID& guid);
  static bool IsValidGUID(const String& guid);
  static bool IsValidPackedGUID(const String& packedGuid);
  static String NullPacked();
  static String FullPacked();
  static String ToString(const TGUID& guid);
  static TGUID ToGuid(const String& guid);
};
