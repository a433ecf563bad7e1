// Named explicit conversions between pointers, objects, integers and string kinds.
// The code-page conversions join them with the encodings.
#pragma once

#include "sys/system/Variant.h"

// The platform's 8-bit string bound to code page 1250 (the same bytes as AnsiString here).
using TPmAnsiString = AnsiString;

// A length byte and up to 255 bytes of code page 1250.
struct ShortString {
  Byte Length = 0;
  char Data[255] = {};
};

struct TSmallPoint {
  int16_t x = 0;
  int16_t y = 0;
};

class ZOZTypeCast {
 public:
  ZOZTypeCast() = delete;
  static String AnsiCharToString(char c);
  static String AnsiStringToString(const AnsiString& s);
  // Null gives the empty string.
  static String PAnsiCharToString(const char* p);
  static String ShortStringToString(const ShortString& s);
  // Cut to 255 characters.
  static ShortString StringToShortString(const String& s);
  static AnsiString StringToAnsiString(const String& s);
  static AnsiString WideCharToAnsiString(Char c);
  static AnsiString PWideCharToAnsiString(const Char* p);
  static TPmAnsiString StringToPmAnsiString(const String& s);
  static TPmAnsiString WideCharToPmAnsiString(Char c);
  static TPmAnsiString PWideCharToPmAnsiString(const Char* p);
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
