/*
 * Compares CRC-32 and digest results with fixed values, and the ways of passing data with each
 * other: the same content must give the same digest as bytes, text or stream. Text is digested as
 * national-page bytes, while the CRC of a string runs over its UTF-16LE bytes. A stream that
 * counts its reads shows how the block loop ends.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/TestSupport.h"
#include "runtime/iZOZBuffers.h"
#include "runtime/iZUVCrypt.h"
#include "sys/system/Streams.h"

namespace {

TBytes Ascii(const char* s) { return TBytes(s, s + std::strlen(s)); }
String Hex(const TBytes& b) { return ZOZBuffer::BinToHex(b); }
// BinToHex writes upper-case digits while the expected digests are in lower case. The cast matters
// because toupper is undefined for negative char values.
String Upper(const char* s) {
  String r;
  for (const char* p = s; *p; ++p) r += static_cast<Char>(std::toupper(static_cast<unsigned char>(*p)));
  return r;
}

TEST(NALCRC32, PublishedValuesAndChaining) {
  EXPECT_EQ(NALCRC32::Calc(TBytes{}), 0u);
  EXPECT_EQ(NALCRC32::Calc(nullptr, 0), 0u);
  EXPECT_EQ(NALCRC32::Calc(Ascii("123456789")), 0xCBF43926u);
  EXPECT_EQ(NALCRC32::Calc(Ascii("abc")), 0x352441C2u);
  EXPECT_EQ(NALCRC32::Calc(String(u"abc")), 0xAD957AB0u);  // UTF-16LE bytes, not ASCII
  TBytes abc = Ascii("abc");
  // CalcEx returns the running value without the final inversion: ~0xCADBBE3D is 0x352441C2, the
  // result of Calc and of CalcSameAsPHP.
  EXPECT_EQ(NALCRC32::CalcEx(abc.data(), 3, 0xFFFFFFFFu), 0xCADBBE3Du);
  EXPECT_EQ(NALCRC32::CalcSameAsPHP(abc.data(), 3, 0xFFFFFFFFu), 0x352441C2u);
  // With no bytes the starting value comes back untouched, so an empty block does no harm in a
  // chain.
  EXPECT_EQ(NALCRC32::CalcEx(abc.data(), 0, 0x12345678u), 0x12345678u);
  // Two blocks one after the other give the CRC of the whole.
  TBytes all = Ascii("123456789");
  Cardinal r = NALCRC32::CalcEx(all.data(), 4, 0xFFFFFFFFu);
  EXPECT_EQ(~NALCRC32::CalcEx(all.data() + 4, 5, r), 0xCBF43926u);
  // CalcSameAsPHP takes the running value uninverted but inverts its result, so it fits only the
  // last block of a chain; earlier blocks need CalcEx.
  EXPECT_EQ(NALCRC32::CalcSameAsPHP(all.data() + 4, 5, r), 0xCBF43926u);
}

TEST(ZUVShaHash, PublishedVectors) {
  struct Case {
    TShaHashAlgoritm a;
    const char* abc;
    // Null means the digest of empty input is not checked for this algorithm.
    const char* empty;
  } cases[] = {
      {aSHA1, "a9993e364706816aba3e25717850c26c9cd0d89d", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {aSHA256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {aSHA384,
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7",
       nullptr},
      {aSHA512,
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce8"
       "0e2a9ac94fa54ca49f",
       nullptr},
      {aMD5, "900150983cd24fb0d6963f7d28e17f72", "d41d8cd98f00b204e9800998ecf8427e"},
      {aSHA3_224, "e642824c3f8cf24ad09234ee7d3c766fc9a3a5168d0c94ad73b46fdf", nullptr},
      {aSHA3_256, "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532",
       "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a"},
      {aSHA3_384,
       "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be4b298d88cea927ac7f539f1edf228376d25",
       nullptr},
      {aSHA3_512,
       "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec57647e3934057340b4cf408d5a5"
       "6592f8274eec53f0",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.a));
    EXPECT_EQ(Hex(ZUVShaHash::HashOfBytes(Ascii("abc"), c.a)), Upper(c.abc));
    EXPECT_EQ(Hex(ZUVShaHash::HashOfString(u"abc", c.a)), Upper(c.abc));
    TBytesStream s(Ascii("abc"));
    EXPECT_EQ(Hex(ZUVShaHash::HashOfStream(&s, c.a)), Upper(c.abc));
    if (c.empty) {
      EXPECT_EQ(Hex(ZUVShaHash::HashOfBytes({}, c.a)), Upper(c.empty));
    }
  }
  // The text's national-page bytes; a character outside it digests as its substitute.
  EXPECT_EQ(Hex(ZUVShaHash::HashOfString(u"Žluť", aSHA256)),
            u"08800AD0DE645389FF991EC94B728FB78C18DC5D41BA1D41D20B1F888BA66386");
  EXPECT_EQ(ZUVShaHash::HashOfString(u"a\u4E2Db", aSHA1), ZUVShaHash::HashOfBytes(Ascii("a?b"), aSHA1));
}

TEST(ZUVShaHash, HmacIsRefusedWithItsOrdinal) {
  // The number in the message is the ordinal of the enumeration value, so reordering the
  // enumeration would change these texts.
  for (auto [a, text] : {std::pair{aHMAC_SHA256, u"Nepodporovaný algoritmus(9)"},
                         std::pair{aHMAC_SHA512, u"Nepodporovaný algoritmus(10)"}}) {
    try {
      ZUVShaHash::HashOfBytes(Ascii("abc"), a);
      // Unlike FAIL, this does not leave the test, so the stream check and the next algorithm
      // still run.
      ADD_FAILURE() << "no error";
    } catch (const ENALShaHash& e) {
      EXPECT_EQ(e.Message(), text);
    }
    TBytesStream s(Ascii("abc"));
    EXPECT_THROW(ZUVShaHash::HashOfStream(&s, a), ENALShaHash);
  }
}

// Counts the reads so the block loop is seen.
class TCountingStream : public TBytesStream {
 public:
  using TBytesStream::TBytesStream;
  Int64 Read(void* buffer, Int64 count) override {
    // Counts calls, including one that returns no bytes.
    ++reads;
    return TBytesStream::Read(buffer, count);
  }
  int reads = 0;
};

TEST(ZUVShaHash, StreamsFromTheStartInBlocks) {
  TBytes data(65536);
  // A period of 251 does not divide the block size, so misplaced or repeated pieces would change
  // the digest.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<Byte>(i % 251);
  TCountingStream s(data);
  s.SetPosition(s.GetSize());  // already at its end: still the whole stream
  TBytes d = ZUVShaHash::HashOfStream(&s, aSHA1);
  EXPECT_EQ(Hex(d), u"FEFB71740A82B94A2DA3BCD2FD72FC64A7FB8666");
  EXPECT_EQ(d, ZUVShaHash::HashOfBytes(data, aSHA1));
  EXPECT_EQ(s.reads, 2);  // a full block, then nothing
  EXPECT_EQ(s.GetPosition(), 65536);
  data.push_back(1);
  TCountingStream longer(data);
  EXPECT_EQ(ZUVShaHash::HashOfStream(&longer, aSHA3_512), ZUVShaHash::HashOfBytes(data, aSHA3_512));
  // 65537 bytes take a full block and a read of one byte. The short read already ends the loop,
  // whereas exactly 65536 bytes need a second, empty read to find the end.
  EXPECT_EQ(longer.reads, 2);
}

}  // namespace
