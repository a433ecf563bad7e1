/*
 * Compresses sample bytes into memory and inflates them again, at several sizes and levels, and
 * checks that damaged or empty input raises EZDecompressionError. The two helpers wrap the stream
 * classes, and the compressing stream must be freed before its output is read. The last cases
 * check seeking in the inflated data and where the source stream is left.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "sys/system/ZLib.h"

namespace {

// Builds repeatable data that compresses but is not uniform: a pattern with a period of 251,
// altered every 512 bytes. At index 512 the pattern gives 70, and the XOR with 1 makes it 71.
TBytes Sample(size_t n) {
  TBytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 7) % 251 ^ (i >> 9));
  return b;
}

TBytes Deflate(const TBytes& data, int level) {
  TOwned<TBytesStream> out = NewOwned<TBytesStream>();
  {
    TOwned<TZCompressionStream> z = NewOwned<TZCompressionStream>(out.get(), level);
    z->WriteBuffer(data.data(), static_cast<Int64>(data.size()));
  }  // freeing finishes the data
  return out->Bytes();
}

TBytes Inflate(const TBytes& packed) {
  TOwned<TBytesStream> in = NewOwned<TBytesStream>(packed);
  TOwned<TZDecompressionStream> z = NewOwned<TZDecompressionStream>(in.get());
  TBytes r, buf(1000);
  // Read returns 0 at the end of the data, and a short last block adds only its n bytes.
  for (Int64 n; (n = z->Read(buf.data(), 1000)) > 0;) r.insert(r.end(), buf.begin(), buf.begin() + n);
  return r;
}

TEST(ZLib, RoundTripsAtEveryLevel) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{70000}, size_t{300000}})
    for (int level : {0, 1, -1, 9}) {
      TBytes data = Sample(size);
      TBytes packed = Deflate(data, level);
      // Even empty data takes eight bytes: a two-byte header, at least two of deflate data and a
      // four-byte checksum.
      ASSERT_GE(packed.size(), 8u);
      EXPECT_EQ(packed[0], 0x78);  // zlib's own header
      EXPECT_EQ(Inflate(packed), data) << size << " " << level;
    }
}

TEST(ZLib, BrokenInputRaises) {
  TBytes packed = Deflate(Sample(50000), 9);
  TBytes truncated(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
  EXPECT_THROW(Inflate(truncated), EZDecompressionError);
  TBytes flipped = packed;
  flipped[packed.size() / 2] ^= 0xFF;
  EXPECT_THROW(Inflate(flipped), EZDecompressionError);
  EXPECT_THROW(Inflate(TBytes{'g', 'a', 'r', 'b', 'a', 'g', 'e', '!'}), EZDecompressionError);
  EXPECT_THROW(Inflate(TBytes{}), EZDecompressionError);
}

TEST(ZLib, DecompressionSeeks) {
  TBytes data = Sample(40000);
  TOwned<TBytesStream> in = NewOwned<TBytesStream>(Deflate(data, -1));
  TOwned<TZDecompressionStream> z = NewOwned<TZDecompressionStream>(in.get());
  // A seek before the start stops at 0 instead of raising.
  EXPECT_EQ(z->Seek(-1, soCurrent), 0);
  EXPECT_EQ(z->Seek(30000, soBeginning), 30000);
  uint8_t b = 0;
  ASSERT_EQ(z->Read(&b, 1), 1);
  EXPECT_EQ(b, data[30000]);
  EXPECT_EQ(z->Seek(10, soBeginning), 10);  // back: inflation restarts
  ASSERT_EQ(z->Read(&b, 1), 1);
  EXPECT_EQ(b, data[10]);
  // Reading one byte at 10 moved the position to 11, and five more give 16.
  EXPECT_EQ(z->Seek(5, soCurrent), 16);
  EXPECT_EQ(z->Seek(0, soEnd), 40000);
  EXPECT_EQ(z->GetPosition(), 40000);
  EXPECT_THROW(z->Seek(-5, soEnd), EZDecompressionError);
  EXPECT_THROW(z->Write(&b, 1), EZDecompressionError);
}

TEST(ZLib, DataAfterTheCompressedStreamStaysInTheSource) {
  TBytes packed = Deflate(Sample(100), 1);
  size_t packedSize = packed.size();
  packed.push_back(0xAB);
  TOwned<TBytesStream> in = NewOwned<TBytesStream>(packed);
  {
    TOwned<TZDecompressionStream> z = NewOwned<TZDecompressionStream>(in.get());
    // Seeking to the end inflates everything. The position is checked after the inner scope, when
    // the stream has been freed, and must lie just before the extra byte.
    z->Seek(0, soEnd);
  }
  EXPECT_EQ(in->GetPosition(), static_cast<Int64>(packedSize));
}

}  // namespace
