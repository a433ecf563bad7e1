// Reversible scrambling of stored passwords. It has no key and is no cipher: it only
// keeps a password from being readable at a glance.
#pragma once

#include "sys/system/Exceptions.h"
#include "sys/system/Types.h"

class TStream;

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

// The CRC-32 of zlib, PNG and PHP (reflected 0xEDB88320, started at and complemented with
// 0xFFFFFFFF).
class NALCRC32 {
 public:
  NALCRC32() = delete;
  static Cardinal Calc(const void* ABuffer, Integer ABufSize);
  static Cardinal Calc(const TBytes& ABuffer);
  // Over the UTF-16LE code units, two bytes per character.
  static Cardinal Calc(const String& ABuffer);
  // The register after the bytes, not complemented: the chaining primitive.
  static Cardinal CalcEx(const void* ABuffer, Integer ABufSize, Cardinal AStart);
  // The register after the bytes, complemented.
  static Cardinal CalcSameAsPHP(const void* ABuffer, Integer ABufSize, Cardinal AStart);
};

enum TShaHashAlgoritm {
  aSHA1,
  aSHA256,
  aSHA384,
  aSHA512,
  aMD5,
  aSHA3_224,
  aSHA3_256,
  aSHA3_384,
  aSHA3_512,
  aHMAC_SHA256,
  aHMAC_SHA512
};

class ENALShaHash : public Exception {
  PM_EXCEPTION(ENALShaHash, Exception)
  // "Nepodporovaný algoritmus(%d)" with the ordinal.
  [[noreturn]] static void UnsupportedHashAlgorithm(TShaHashAlgoritm AAlgorithm);
};

class ZUVShaHash {
 public:
  ZUVShaHash() = delete;

  // A digest computer; the state lives in the crypto library's context.
  class TSHAHash : public TObject {
    PM_CLASS(TSHAHash, TObject)
    ~TSHAHash() override;
    virtual void Initialize();
    virtual void Hash(const void* ABuffer, Cardinal ACount);
    virtual TBytes Finalize();

   protected:
    TSHAHash(const char* AName);
    const void* fDigest = nullptr;  // the library's digest method
    void* fContext = nullptr;
  };
  class TSHA1Hash : public TSHAHash {
    PM_CLASS(TSHA1Hash, TSHAHash)
    TSHA1Hash();
  };
  class TSHA2Hash : public TSHAHash {
    PM_CLASS(TSHA2Hash, TSHAHash)
    // aSHA256, aSHA384 or aSHA512.
    explicit TSHA2Hash(TShaHashAlgoritm AHashVersion);
   private:
    [[maybe_unused]] TShaHashAlgoritm fHashVersion;
  };
  class TMD5Hash : public TSHAHash {
    PM_CLASS(TMD5Hash, TSHAHash)
    TMD5Hash();
  };
  class TSHA3Hash : public TSHAHash {
    PM_CLASS(TSHA3Hash, TSHAHash)
    // 28, 32, 48 or 64 bytes.
    explicit TSHA3Hash(Integer AHashLength);
   private:
    [[maybe_unused]] Integer fHashLength;
  };

  static Integer StreamBufferSize() { return 65536; }
  static TBytes HashOfBytes(const TBytes& ABytes, TShaHashAlgoritm AAlgorithm);
  // Over the text's 1250 bytes.
  static TBytes HashOfString(const String& AString, TShaHashAlgoritm AAlgorithm);
  // The whole stream from position 0, read in StreamBufferSize blocks; left at its end.
  static TBytes HashOfStream(TStream* AStream, TShaHashAlgoritm AAlgorithm);
};
