// Named explicit conversions between pointers, objects, integers and string kinds.
// The code-page conversions join them with the encodings.
#pragma once

#include "sys/system/Variant.h"

struct TSmallPoint {
  int16_t x = 0;
  int16_t y = 0;
};

class ZOZTypeCast {
 public:
  ZOZTypeCast() = delete;
  static UTF8String StringToUTF8String(const String& s);
  static String UTF8StringToString(const UTF8String& s);
  static TObject* PointerToTObject(void* p) { return static_cast<TObject*>(p); }
  static void* TObjectToPointer(TObject* o) { return o; }
  static TObject* PWideCharToTObject(const Char* p) { return reinterpret_cast<TObject*>(const_cast<Char*>(p)); }
  static Char* TObjectToPWideChar(TObject* o) { return reinterpret_cast<Char*>(o); }
  static TObject* NativeIntToTObject(NativeInt i) { return reinterpret_cast<TObject*>(i); }
  static NativeInt TObjectToNativeInt(TObject* o) { return reinterpret_cast<NativeInt>(o); }
  // A bit copy of the 24-byte variant record; no reference is added.
  static TVarData VariantToTVarData(const Variant& v) { return v.Data(); }
  static TVarData OLEVariantToTVarData(const Variant& v) { return v.Data(); }
  // The same 32 bits as one integer, x in the low half.
  static Integer SmallPointToInteger(TSmallPoint p) {
    return static_cast<Integer>(static_cast<uint32_t>(static_cast<uint16_t>(p.x)) |
                                (static_cast<uint32_t>(static_cast<uint16_t>(p.y)) << 16));
  }
};
