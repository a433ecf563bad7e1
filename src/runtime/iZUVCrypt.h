// Reversible scrambling of stored passwords. It has no key and is no cipher: it only
// keeps a password from being readable at a glance.
#pragma once

#include "sys/system/Types.h"

class ZUVCrypt {
 public:
  ZUVCrypt() = delete;
  // One random leading byte is scrambled in front of the data: n bytes give n + 1.
  static TBytes Encrypt(const TBytes& AData);
  // Drops the leading byte again; empty for fewer than two bytes.
  static TBytes Decrypt(const TBytes& AData);
};

class VUZAvuruvod {
 public:
  VUZAvuruvod() = delete;
  // Upper-case hex of the scrambled 1250 bytes followed by four random suffix bytes.
  static String Scramble(const String& APassword);
  // Hex digits of either case; a non-hex character raises EHexadecimalConversion.
  static String Unscramble(const String& AHexPassword);
  // True when both texts hold the same password (letter case counts).
  static bool Verify(const String& AScrambledPwd1, const String& AScrambledPwd2);
};
