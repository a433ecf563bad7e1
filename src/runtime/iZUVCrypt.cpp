#include "runtime/iZUVCrypt.h"

#include "runtime/iZOZBuffers.h"
#include "runtime/iZOZEncoding.h"
#include "runtime/iZOZStrings.h"

namespace {
constexpr uint16_t kStart = 3847;
constexpr uint16_t kMultiplier = 27619;
constexpr uint16_t kAddend = 51372;

// The state is driven by the scrambled byte in both directions.
inline uint16_t Next(uint16_t state, Byte scrambled) {
  return static_cast<uint16_t>((static_cast<uint32_t>(scrambled) + state) * kMultiplier + kAddend);
}

TBytes RandomAsciiBytes(Integer count) {
  String s = ZOZString::Random(count);
  return TBytes(s.begin(), s.end());  // "0".."9", "A".."Z": one byte each
}
}  // namespace

TBytes ZUVCrypt::Encrypt(const TBytes& AData) {
  TBytes c = RandomAsciiBytes(1);
  c.insert(c.end(), AData.begin(), AData.end());
  uint16_t s = kStart;
  for (Byte& b : c) {
    b = static_cast<Byte>(b ^ (s >> 8));
    s = Next(s, b);
  }
  return c;
}

TBytes ZUVCrypt::Decrypt(const TBytes& AData) {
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
  TBytes r = RandomAsciiBytes(4);
  e.insert(e.end(), r.begin(), r.end());
  return ZOZBuffer::BinToHex(e);
}

String VUZAvuruvod::Unscramble(const String& AHexPassword) {
  TBytes d;
  ZOZBuffer::HexToBin(AHexPassword, d);
  d.resize(d.size() > 4 ? d.size() - 4 : 0);  // the random suffix carries nothing
  return ZOZEncoding::NationalEncoding()->GetString(ZUVCrypt::Decrypt(d));
}

bool VUZAvuruvod::Verify(const String& AScrambledPwd1, const String& AScrambledPwd2) {
  return Unscramble(AScrambledPwd1) == Unscramble(AScrambledPwd2);
}
