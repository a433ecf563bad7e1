/*
 * Turns binary data into hexadecimal text and back, and builds, cuts, searches and compares byte
 * arrays. The encoding overloads end in the one that takes a pointer and a size; the decoding
 * overloads end in the Decode template, which checks the size and the digits and raises
 * EHexadecimalConversion. Decoding into a container or number assigns the result after the whole
 * text has passed, so a failure leaves the caller's old value. The array functions keep no state
 * except the random generator, which is held per thread.
 */
#include "runtime/iZOZBuffers.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "sys/os/Random.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(EHexadecimalConversion)
PM_CLASS_IMPL(ENRLBytes)

namespace {
const char16_t kHex[] = u"0123456789ABCDEF";

// The result -1 lies outside 0 to 15, so Decode can check both digits by sign before it combines
// them.
int HexValue(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Plain char may be signed: without the step through unsigned char, byte 0xE1 would widen to
// 0xFFE1 instead of 0x00E1. The two overloads let one Decode serve both text types.
Char Unit(char c) { return static_cast<unsigned char>(c); }
Char Unit(Char c) { return c; }

template <class Text>
void Decode(const Text& text, void* dest, Integer size) {
  // Rounded down, so "0A1" expects 1 byte. The exact match keeps the loop inside both the text and
  // the destination, and also refuses a negative size.
  Integer expected = static_cast<Integer>(text.size() / 2);
  if (size != expected)
    throw EHexadecimalConversion(::Format(u"Výstupní buffer není kompatibilní. Očekává se %d bajtů, ale je %d.",
                                          {expected, size}));
  uint8_t* out = static_cast<uint8_t*>(dest);
  for (Integer i = 0; i < size; ++i) {
    int hi = HexValue(Unit(text[2 * i]));
    int lo = HexValue(Unit(text[2 * i + 1]));
    // Raised in mid-loop: the bytes of earlier pairs are already in dest, which matters to callers
    // that pass their own memory.
    if (hi < 0 || lo < 0) throw EHexadecimalConversion(u"Řetězec obsahuje neplatné hexadecimální znaky.");
    // "3F" gives hi 3 and lo 15, hence 3 * 16 + 15 = 63.
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
}
}  // namespace

String ZOZBuffer::BinToHex(const void* aData, Integer aSize) {
  String r;
  // No data is not an error here: null or a size of 0 or less gives empty text.
  if (aSize <= 0 || !aData) return r;
  const uint8_t* p = static_cast<const uint8_t*>(aData);
  // The size is widened before doubling, so the product is not computed in Integer, where it could
  // overflow.
  r.reserve(static_cast<size_t>(aSize) * 2);
  for (Integer i = 0; i < aSize; ++i) {
    r += kHex[p[i] >> 4];
    r += kHex[p[i] & 15];
  }
  return r;
}

String ZOZBuffer::BinToHex(const TBytes& aBytes) { return BinToHex(aBytes.data(), static_cast<Integer>(aBytes.size())); }

String ZOZBuffer::BinToHex(const String& aText) {
  TBytes b;
  for (Char c : aText) {
    // Low byte first, so "A" (U+0041) becomes "4100".
    b.push_back(static_cast<uint8_t>(c));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  return BinToHex(b);
}

String ZOZBuffer::BinToHex(const AnsiString& aText) { return BinToHex(aText.data(), static_cast<Integer>(aText.size())); }

void ZOZBuffer::HexToBin(const String& aText, void* aDestData, Integer aSize) { Decode(aText, aDestData, aSize); }
void ZOZBuffer::HexToBin(const AnsiString& aText, void* aDestData, Integer aSize) { Decode(aText, aDestData, aSize); }

void ZOZBuffer::HexToBin(const String& aText, TBytes& aBytes) {
  TBytes b(aText.size() / 2);
  Decode(aText, b.data(), static_cast<Integer>(b.size()));
  aBytes = std::move(b);
}

void ZOZBuffer::HexToBin(const String& aText, String& aResult) {
  TBytes b;
  HexToBin(aText, b);
  String s;
  // Two bytes make one character and a leftover byte is dropped: "410042" holds three bytes and
  // gives "A". Writing the test as i + 1 < size also keeps an empty array from wrapping below
  // zero.
  for (size_t i = 0; i + 1 < b.size(); i += 2) s += static_cast<Char>(b[i] | b[i + 1] << 8);
  aResult = s;
}

void ZOZBuffer::HexToBin(const String& aText, Cardinal& aValue) {
  size_t n = aText.size() / 2;
  // Must come before Decode, which would otherwise write past the four bytes of b.
  if (n > 4) throw EHexadecimalConversion(u"Zakódované číslo má větší rozsah než cardinal.");
  // Zeroed because shorter texts fill only the first bytes: "0102" gives 1 + 2 * 256 = 513, and
  // empty text gives 0.
  uint8_t b[4] = {};
  Decode(aText, b, static_cast<Integer>(n));
  aValue = static_cast<Cardinal>(b[0]) | static_cast<Cardinal>(b[1]) << 8 | static_cast<Cardinal>(b[2]) << 16 |
           static_cast<Cardinal>(b[3]) << 24;
}

void ZOZBuffer::HexToBin(const AnsiString& aText, AnsiString& aResult) {
  AnsiString r(aText.size() / 2, '\0');
  Decode(aText, r.data(), static_cast<Integer>(r.size()));
  aResult = r;
}

TBytes ZOZBytes::Add(const TBytes& aSourceBytes, const TBytes& aBytes) {
  TBytes r = aSourceBytes;
  r.insert(r.end(), aBytes.begin(), aBytes.end());
  return r;
}

// aBytes is output only: its former contents are replaced, not extended.
void ZOZBytes::AdRange(TBytes& aBytes, std::initializer_list<TBytes> aArrays) {
  TBytes r;
  for (const TBytes& a : aArrays) r.insert(r.end(), a.begin(), a.end());
  aBytes = std::move(r);
}

bool ZOZBytes::Compare(const TBytes& aBytes, const TBytes& aBuffer2) { return aBytes == aBuffer2; }
bool ZOZBytes::Compare(const TBytes& aBytes, std::initializer_list<Byte> aBuffer2) {
  // The sizes are compared first because this form of std::equal takes no end for the second range
  // and would read past a shorter list.
  return aBytes.size() == aBuffer2.size() && std::equal(aBytes.begin(), aBytes.end(), aBuffer2.begin());
}
Integer ZOZBytes::Length(const TBytes& aBytes) { return static_cast<Integer>(aBytes.size()); }
Integer ZOZBytes::Length(std::initializer_list<Byte> aBytes) { return static_cast<Integer>(aBytes.size()); }
// A negative length counts as 0; bytes added by growing are zero.
void ZOZBytes::SetLength(TBytes& aBytes, Integer aNewLength) { aBytes.resize(static_cast<size_t>(std::max(aNewLength, 0))); }

TBytes ZOZBytes::PointerToBytes(const void* aPointer) {
  // Null gives an empty array rather than eight zero bytes.
  if (!aPointer) return TBytes();
  UInt64 v = reinterpret_cast<NativeUInt>(aPointer);
  TBytes r(8);
  for (int i = 0; i < 8; ++i) r[static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  return r;
}

TBytes ZOZBytes::Copy(const TBytes& aBytes) { return aBytes; }

TBytes ZOZBytes::Copy(const TBytes& aBytes, Integer aStart, Integer aCount) {
  Int64 len = static_cast<Int64>(aBytes.size());
  // Start is clamped before count, since the room left depends on it. Of 5 bytes, start 2 and
  // count 100 give the last 3; start -2 and count 3 give the first 3, as the count is not
  // shortened. Int64 keeps the arithmetic clear of Integer overflow.
  Int64 start = std::clamp<Int64>(aStart, 0, len);
  Int64 count = std::clamp<Int64>(aCount, 0, len - start);
  if (count == 0) return TBytes();
  return TBytes(aBytes.begin() + start, aBytes.begin() + start + count);
}

TBytes ZOZBytes::Copy(const void* aData, Integer aSize) {
  // The size is tested before the pointer, so null with size 0 is an empty copy and not an error.
  if (aSize <= 0) return TBytes();
  if (!aData) throw ENRLBytes(u"Cannot copy nil data!");
  const uint8_t* p = static_cast<const uint8_t*>(aData);
  return TBytes(p, p + aSize);
}

TBytes ZOZBytes::Dupe(const TBytes& aBytes, Integer aCount) {
  TBytes r;
  if (aBytes.empty() || aCount <= 0) return r;
  r.reserve(aBytes.size() * static_cast<size_t>(aCount));
  for (Integer i = 0; i < aCount; ++i) r.insert(r.end(), aBytes.begin(), aBytes.end());
  return r;
}

TBytes ZOZBytes::Random(Integer aCount) {
  // Seeded once per thread, so calls need no lock and continue one sequence.
  thread_local std::mt19937 gen{os::RandomSeed()};
  TBytes r(static_cast<size_t>(std::max(aCount, 0)));
  std::uniform_int_distribution<int> d(0, 254);
  for (uint8_t& b : r) b = static_cast<uint8_t>(d(gen));
  return r;
}

TBytes ZOZBytes::ReplaceBytes(const TBytes& aSourceBytes, const TBytes& aFromBytes, const TBytes& aToBytes) {
  // An empty pattern would match at every position without moving i, and the loop would never end.
  PM_ASSERT(!aFromBytes.empty(), u"AFromBytes must not be empty");
  TBytes r;
  size_t i = 0;
  while (i < aSourceBytes.size()) {
    // The length test must stand first, or the comparison could read past the end of the source.
    // Replacing {1,1} by {2} in {1,1,1} gives {2,1}: the scan resumes after the match and does not
    // look at inserted bytes.
    if (i + aFromBytes.size() <= aSourceBytes.size() &&
        std::equal(aFromBytes.begin(), aFromBytes.end(), aSourceBytes.begin() + static_cast<std::ptrdiff_t>(i))) {
      r.insert(r.end(), aToBytes.begin(), aToBytes.end());
      i += aFromBytes.size();
    } else {
      r.push_back(aSourceBytes[i++]);
    }
  }
  return r;
}

TBytes ZOZBytes::Left(const TBytes& aBytes, Integer aLength) { return Copy(aBytes, 0, aLength); }

TBytes ZOZBytes::Right(const TBytes& aBytes, Integer aLength) {
  Integer len = static_cast<Integer>(aBytes.size());
  // Clamped here as well as in Copy, because the start is derived from n: asking for 10 of 3 bytes
  // must start at 0, not at -7.
  Integer n = std::clamp(aLength, 0, len);
  return Copy(aBytes, len - n, n);
}

Integer ZOZBytes::Pos(const TBytes& aSubBytes, const TBytes& aBytes) {
  PM_ASSERT(!aSubBytes.empty(), u"ASubBytes must not be empty");
  if (aBytes.size() < aSubBytes.size()) return -1;
  auto it = std::search(aBytes.begin(), aBytes.end(), aSubBytes.begin(), aSubBytes.end());
  return it == aBytes.end() ? -1 : static_cast<Integer>(it - aBytes.begin());
}

Variant ZOZBytes::ToVariant(const TBytes& aData) { return Variant::FromBytes(aData); }
