// Hexadecimal text of binary data and byte-array functions.
#pragma once

#include <initializer_list>

#include "sys/system/Exceptions.h"
#include "sys/system/Types.h"
#include "sys/system/Variant.h"

PM_DECLARE_EXCEPTION(EHexadecimalConversion, Exception, u"")
PM_DECLARE_EXCEPTION(ENRLBytes, Exception, u"")

// Upper-case hexadecimal out, either case in.
class ZOZBuffer {
 public:
  ZOZBuffer() = delete;
  using EHexadecimalConversion = ::EHexadecimalConversion;

  static String BinToHex(const TBytes& aBytes);
  static String BinToHex(const String& aText);  // the UTF-16LE bytes of the text
  static String BinToHex(const AnsiString& aText);
  static String BinToHex(const void* aData, Integer aSize);

  static void HexToBin(const String& aText, TBytes& aBytes);
  static void HexToBin(const String& aText, String& aResult);  // bytes read as UTF-16LE
  // Up to 4 bytes as a little-endian number; more raise EHexadecimalConversion.
  static void HexToBin(const String& aText, Cardinal& aValue);
  // aSize must be (text length div 2); a final odd character is ignored.
  static void HexToBin(const String& aText, void* aDestData, Integer aSize);
  static void HexToBin(const AnsiString& aText, AnsiString& aResult);
  static void HexToBin(const AnsiString& aText, void* aDestData, Integer aSize);
};

class ZOZBytes {
 public:
  ZOZBytes() = delete;
  using ENRLBytes = ::ENRLBytes;

  static TBytes Add(const TBytes& aSourceBytes, const TBytes& aBytes);
  static void AdRange(TBytes& aBytes, std::initializer_list<TBytes> aArrays);
  static bool Compare(const TBytes& aBytes, const TBytes& aBuffer2);
  static bool Compare(const TBytes& aBytes, std::initializer_list<Byte> aBuffer2);
  static Integer Length(const TBytes& aBytes);
  static Integer Length(std::initializer_list<Byte> aBytes);
  static void SetLength(TBytes& aBytes, Integer aNewLength);
  static TBytes PointerToBytes(const void* aPointer);  // 8 bytes, least significant first
  static TBytes Copy(const TBytes& aBytes);
  static TBytes Copy(const TBytes& aBytes, Integer aStart, Integer aCount);  // 0-based, clamped
  static TBytes Copy(const void* aData, Integer aSize);  // null with a positive size raises
  static TBytes Dupe(const TBytes& aBytes, Integer aCount);
  static TBytes Random(Integer aCount);  // each byte 0 to 254
  // Every occurrence of aFromBytes (not empty) replaced, left to right without overlap.
  static TBytes ReplaceBytes(const TBytes& aSourceBytes, const TBytes& aFromBytes, const TBytes& aToBytes);
  static TBytes Left(const TBytes& aBytes, Integer aLength);
  static TBytes Right(const TBytes& aBytes, Integer aLength);
  // 0-based index of the first occurrence of aSubBytes (not empty), -1 when absent.
  static Integer Pos(const TBytes& aSubBytes, const TBytes& aBytes);
  static Variant ToVariant(const TBytes& aData);
};
