/*
 * Hashes a byte block into 32 bits with three running words. Full groups of 12 bytes pass through
 * Mix, and the last 1 to 12 bytes through Final.
 */
#include "sys/system/HashBobJenkins.h"

namespace {
// k must be 1 to 31; with 0 the right shift by 32 would be undefined.
constexpr uint32_t Rot(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= c; a ^= Rot(c, 4);  c += b;
  b -= a; b ^= Rot(a, 6);  a += c;
  c -= b; c ^= Rot(b, 8);  b += a;
  a -= c; a ^= Rot(c, 16); c += b;
  b -= a; b ^= Rot(a, 19); a += c;
  c -= b; c ^= Rot(b, 4);  b += a;
}

void Final(uint32_t& a, uint32_t& b, uint32_t& c) {
  c ^= b; c -= Rot(b, 14);
  a ^= c; a -= Rot(c, 11);
  b ^= a; b -= Rot(a, 25);
  c ^= b; c -= Rot(b, 16);
  a ^= c; a -= Rot(c, 4);
  b ^= a; b -= Rot(a, 14);
  c ^= b; c -= Rot(b, 24);
}

// Little-endian word of up to four bytes; missing bytes count as zero.
uint32_t LeWord(const uint8_t* k, size_t n) {
  // Built byte by byte, so alignment and machine byte order do not matter: 01 02 03 gives
  // 0x00030201.
  uint32_t w = 0;
  for (size_t i = 0; i < n && i < 4; ++i) w |= static_cast<uint32_t>(k[i]) << (8 * i);
  return w;
}
}  // namespace

uint32_t HashLittle(const void* data, size_t length, uint32_t initval) {
  const auto* k = static_cast<const uint8_t*>(data);
  uint32_t a, b, c;
  a = b = c = 0xdeadbeef + static_cast<uint32_t>(length) + initval;
  // Strictly greater, so 24 bytes take one Mix and leave 12 for Final.
  while (length > 12) {
    a += LeWord(k, 4);
    b += LeWord(k + 4, 4);
    c += LeWord(k + 8, 4);
    Mix(a, b, c);
    length -= 12;
    k += 12;
  }
  // Reached only for empty input, since the loop leaves at least one byte.
  if (length == 0) return c;
  a += LeWord(k, length);
  if (length > 4) b += LeWord(k + 4, length - 4);
  if (length > 8) c += LeWord(k + 8, length - 8);
  Final(a, b, c);
  return c;
}
