/*
 * Scrambles passwords reversibly with a 16-bit running state, computes CRC-32 through zlib and
 * digests through OpenSSL. Passwords and hashed text first become bytes of the national encoding,
 * whereas the CRC of a string runs over its UTF-16 bytes. Each hash call makes its own digest
 * computer and drives it in a fixed order: Initialize, then Hash for each block, then Finalize.
 * Failures reported by the digest library leave as ENALShaHash.
 */
#include "runtime/iZUVCrypt.h"

#include "runtime/iZOZBuffers.h"
#include "runtime/iZOZEncoding.h"
#include "runtime/iZOZStrings.h"
#include "sys/system/Encoding.h"
#include "sys/system/Format.h"
#include "sys/system/Streams.h"
#include "sys/system/Strings.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <zlib.h>

namespace {
constexpr uint16_t kStart = 3847;
constexpr uint16_t kMultiplier = 27619;
constexpr uint16_t kAddend = 51372;

// The state is driven by the scrambled byte in both directions.
inline uint16_t Next(uint16_t state, Byte scrambled) {
  // Working in 32 bits keeps the product whole: at most (255 + 65535) * 27619 + 51372 =
  // 1817105382. The cast then reduces it modulo 65536.
  return static_cast<uint16_t>((static_cast<uint32_t>(scrambled) + state) * kMultiplier + kAddend);
}

TBytes RandomAsciiBytes(Integer count) {
  String s = ZOZString::Random(count);
  return TBytes(s.begin(), s.end());  // "0".."9", "A".."Z": one byte each
}
}  // namespace

TBytes ZUVCrypt::Encrypt(const TBytes& AData) {
  // This byte feeds the state before any data does, so the same data can scramble differently from
  // call to call.
  TBytes c = RandomAsciiBytes(1);
  c.insert(c.end(), AData.begin(), AData.end());
  uint16_t s = kStart;
  for (Byte& b : c) {
    // Only the high byte of the state masks the data. The start 3847 gives 15, so a leading "A"
    // (65) becomes 78; the next state is (78 + 3847) * 27619 + 51372 modulo 65536 = 59403, and the
    // following byte is masked with 232.
    b = static_cast<Byte>(b ^ (s >> 8));
    s = Next(s, b);
  }
  return c;
}

TBytes ZUVCrypt::Decrypt(const TBytes& AData) {
  // A single byte is just the random lead of empty data, and returning early also keeps the erase
  // below away from an empty array.
  if (AData.size() < 2) return {};
  TBytes p(AData.size());
  uint16_t s = kStart;
  for (size_t i = 0; i < AData.size(); ++i) {
    p[i] = static_cast<Byte>(AData[i] ^ (s >> 8));
    s = Next(s, AData[i]);
  }
  p.erase(p.begin());
  return p;
}

String VUZAvuruvod::Scramble(const String& APassword) {
  TBytes e = ZUVCrypt::Encrypt(ZOZEncoding::NationalEncoding()->GetBytes(APassword));
  // The suffix is appended after scrambling, so it can be cut off without touching the state. A
  // three-byte password gives 1 + 3 + 4 = 8 bytes, or 16 hex digits.
  TBytes r = RandomAsciiBytes(4);
  e.insert(e.end(), r.begin(), r.end());
  return ZOZBuffer::BinToHex(e);
}

String VUZAvuruvod::Unscramble(const String& AHexPassword) {
  TBytes d;
  ZOZBuffer::HexToBin(AHexPassword, d);
  // The size is unsigned, so short input is clamped to zero instead of wrapping round. Of 8 bytes
  // 4 remain, and Decrypt drops the lead to leave 3.
  d.resize(d.size() > 4 ? d.size() - 4 : 0);  // the random suffix carries nothing
  return ZOZEncoding::NationalEncoding()->GetString(ZUVCrypt::Decrypt(d));
}

bool VUZAvuruvod::Verify(const String& AScrambledPwd1, const String& AScrambledPwd2) {
  // The random bytes can make two scrambled forms of one password differ, so the hex texts
  // themselves cannot be compared.
  return Unscramble(AScrambledPwd1) == Unscramble(AScrambledPwd2);
}

// ---- CRC-32 ----

Cardinal NALCRC32::CalcEx(const void* ABuffer, Integer ABufSize, Cardinal AStart) {
  // zlib's crc32 complements on the way in and out; undo both to get the bare register.
  if (ABufSize <= 0) return AStart;
  return ~static_cast<Cardinal>(
      crc32_z(~AStart & 0xFFFFFFFFu, static_cast<const Bytef*>(ABuffer), static_cast<size_t>(ABufSize)));
}

Cardinal NALCRC32::CalcSameAsPHP(const void* ABuffer, Integer ABufSize, Cardinal AStart) {
  // To carry on over another block, pass on the result of CalcEx; this complemented value is no
  // longer the register.
  return ~CalcEx(ABuffer, ABufSize, AStart);
}

Cardinal NALCRC32::Calc(const void* ABuffer, Integer ABufSize) {
  // Starting from all ones makes CalcEx hand zlib a seed of 0. With no bytes the start comes back
  // unchanged and its complement, 0, is the result.
  return CalcSameAsPHP(ABuffer, ABufSize, 0xFFFFFFFFu);
}

Cardinal NALCRC32::Calc(const TBytes& ABuffer) {
  return Calc(ABuffer.data(), static_cast<Integer>(ABuffer.size()));
}

Cardinal NALCRC32::Calc(const String& ABuffer) {
  TBytes b = TEncoding::Unicode()->GetBytes(ABuffer);
  return Calc(b);
}

// ---- Digests ----

void ENALShaHash::UnsupportedHashAlgorithm(TShaHashAlgoritm AAlgorithm) {
  throw ENALShaHash(Format(u"Nepodporovaný algoritmus(%d)", {static_cast<Integer>(AAlgorithm)}));
}

PM_CLASS_IMPL(ENALShaHash)
PM_CLASS_IMPL(ZUVShaHash::TSHAHash)
PM_CLASS_IMPL(ZUVShaHash::TSHA1Hash)
PM_CLASS_IMPL(ZUVShaHash::TSHA2Hash)
PM_CLASS_IMPL(ZUVShaHash::TMD5Hash)
PM_CLASS_IMPL(ZUVShaHash::TSHA3Hash)

namespace {
[[noreturn]] void DigestFailed(const char* what) {
  // This takes the oldest queued error; the rest are cleared below so that a later failure does
  // not report a leftover. With an empty queue the reason stays blank.
  unsigned long code = ERR_get_error();
  char reason[256] = "";
  if (code) ERR_error_string_n(code, reason, sizeof reason);
  ERR_clear_error();
  throw ENALShaHash(Format(u"%s: %s", {String(UTF8ToString(what)), String(UTF8ToString(reason))}));
}

inline EVP_MD_CTX* Ctx(void* p) { return static_cast<EVP_MD_CTX*>(p); }
}  // namespace

ZUVShaHash::TSHAHash::TSHAHash(const char* AName) {
  fDigest = EVP_get_digestbyname(AName);
  if (!fDigest) DigestFailed(AName);
  fContext = EVP_MD_CTX_new();
  if (!fContext) DigestFailed(AName);
}

// Only the context is owned here; the digest method belongs to the library and must not be freed.
ZUVShaHash::TSHAHash::~TSHAHash() { EVP_MD_CTX_free(Ctx(fContext)); }

void ZUVShaHash::TSHAHash::Initialize() {
  if (EVP_DigestInit_ex(Ctx(fContext), static_cast<const EVP_MD*>(fDigest), nullptr) != 1)
    DigestFailed("EVP_DigestInit_ex");
}

void ZUVShaHash::TSHAHash::Hash(const void* ABuffer, Cardinal ACount) {
  // Empty input is skipped, so the possibly null pointer of an empty array does not reach the
  // library.
  if (ACount && EVP_DigestUpdate(Ctx(fContext), ABuffer, ACount) != 1) DigestFailed("EVP_DigestUpdate");
}

TBytes ZUVShaHash::TSHAHash::Finalize() {
  // The buffer has room for the library's longest digest and is then cut to the length reported,
  // such as 20 bytes for SHA1.
  TBytes out(EVP_MAX_MD_SIZE);
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(Ctx(fContext), out.data(), &n) != 1) DigestFailed("EVP_DigestFinal_ex");
  out.resize(n);
  return out;
}

ZUVShaHash::TSHA1Hash::TSHA1Hash() : TSHAHash("SHA1") {}

namespace {
const char* Sha2Name(TShaHashAlgoritm v) {
  switch (v) {
    case aSHA384: return "SHA384";
    case aSHA512: return "SHA512";
    default: return "SHA256";
  }
}
const char* Sha3Name(Integer len) {
  switch (len) {
    case 28: return "SHA3-224";
    case 48: return "SHA3-384";
    case 64: return "SHA3-512";
    default: return "SHA3-256";
  }
}

TOwned<ZUVShaHash::TSHAHash> NewComputer(TShaHashAlgoritm a) {
  using H = ZUVShaHash;
  switch (a) {
    case aSHA1: return TOwned<H::TSHAHash>(New<H::TSHA1Hash>());
    case aSHA256:
    case aSHA384:
    case aSHA512: return TOwned<H::TSHAHash>(New<H::TSHA2Hash>(a));
    case aMD5: return TOwned<H::TSHAHash>(New<H::TMD5Hash>());
    // The argument is the digest length in bytes: 224 / 8 = 28.
    case aSHA3_224: return TOwned<H::TSHAHash>(New<H::TSHA3Hash>(28));
    case aSHA3_256: return TOwned<H::TSHAHash>(New<H::TSHA3Hash>(32));
    case aSHA3_384: return TOwned<H::TSHAHash>(New<H::TSHA3Hash>(48));
    case aSHA3_512: return TOwned<H::TSHAHash>(New<H::TSHA3Hash>(64));
    // The two HMAC values have no computer and end here; aHMAC_SHA256 is reported with ordinal 9.
    // The call does not return, so no result is needed after the switch.
    default: ENALShaHash::UnsupportedHashAlgorithm(a);
  }
}
}  // namespace

// The base is built before fHashVersion is set, so the name is worked out from the argument.
ZUVShaHash::TSHA2Hash::TSHA2Hash(TShaHashAlgoritm AHashVersion)
    : TSHAHash(Sha2Name(AHashVersion)), fHashVersion(AHashVersion) {}

ZUVShaHash::TMD5Hash::TMD5Hash() : TSHAHash("MD5") {}

ZUVShaHash::TSHA3Hash::TSHA3Hash(Integer AHashLength) : TSHAHash(Sha3Name(AHashLength)), fHashLength(AHashLength) {}

TBytes ZUVShaHash::HashOfBytes(const TBytes& ABytes, TShaHashAlgoritm AAlgorithm) {
  auto h = NewComputer(AAlgorithm);
  h->Initialize();
  h->Hash(ABytes.data(), static_cast<Cardinal>(ABytes.size()));
  return h->Finalize();
}

TBytes ZUVShaHash::HashOfString(const String& AString, TShaHashAlgoritm AAlgorithm) {
  return HashOfBytes(ZOZEncoding::NationalEncoding()->GetBytes(AString), AAlgorithm);
}

TBytes ZUVShaHash::HashOfStream(TStream* AStream, TShaHashAlgoritm AAlgorithm) {
  auto h = NewComputer(AAlgorithm);
  h->Initialize();
  AStream->SetPosition(0);
  const Integer size = StreamBufferSize();
  TBytes buffer(static_cast<size_t>(size));
  Int64 n;
  // A block shorter than requested is taken as the end. 150000 bytes arrive as 65536, 65536 and
  // 18928; exactly 131072 bytes need a third read of 0, which Hash ignores.
  do {
    n = AStream->Read(buffer.data(), size);
    h->Hash(buffer.data(), static_cast<Cardinal>(n));
  } while (n >= size);
  return h->Finalize();
}
