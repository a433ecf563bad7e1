/*
 * Tests copying, comparing, converting and compressing streams, together with the memory and file
 * streams and the helpers for hex texts and byte arrays. Nearly all data comes from Sample, whose
 * contents can be computed again at any point, so results are compared whole. Most stream calls
 * leave or expect a certain position, and the tests rewind where the next step reads what the last
 * one wrote. A count of 0 stands for the whole source in the copy and compression calls.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "runtime/PmClasses.h"
#include "runtime/iZOZBuffers.h"
#include "runtime/iZOZEncoding.h"
#include "runtime/iZOZStreams.h"
#include "sys/system/Exceptions.h"

namespace {

// A source that records the size of every read.
class TSpyStream : public TBytesStream {
 public:
  using TBytesStream::TBytesStream;
  // Records the size asked for, not the size delivered, so the log shows how the caller sized its
  // buffer even at the end of the data.
  Int64 Read(void* buffer, Int64 count) override {
    Reads.push_back(count);
    return TBytesStream::Read(buffer, count);
  }
  std::vector<Int64> Reads;
};

// Multiplying by 31 alone would repeat after 256 bytes. Adding i >> 8 shifts each block: byte 0 is
// 0 but byte 256 is 1, so a block copied to the wrong place is noticed.
TBytes Sample(size_t n) {
  TBytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 31 + (i >> 8));
  return b;
}

TEST(ZOZStream, CopyBufferGrowsAndStopsAtTheCount) {
  TSpyStream src(Sample(1000000));
  TBytesStream dst;
  EXPECT_EQ(ZOZStream::Copy(&src, &dst, 0), 1000000);
  EXPECT_EQ(dst.Bytes(), Sample(1000000));
  // The buffer starts at 256 bytes and grows fourfold up to 65536, where it stays.
  EXPECT_EQ((std::vector<Int64>(src.Reads.begin(), src.Reads.begin() + 6)),
            (std::vector<Int64>{256, 1024, 4096, 16384, 65536, 65536}));
  EXPECT_EQ(*std::max_element(src.Reads.begin(), src.Reads.end()), 65536);

  // A read is cut to what is left of the count: 1500 is 256, then 1024, then the remaining 220. An
  // empty reads list means that the sizes are not checked for that row, and -1 copies everything
  // just as 0 does.
  struct Case {
    Int64 count;
    std::vector<Int64> reads;
    Int64 copied;
  } cases[] = {
      {300, {256, 44}, 300},
      {1000, {256, 744}, 1000},
      {256, {256}, 256},
      {1500, {256, 1024, 220}, 1500},
      {5000000, {}, 1000000},  // past the end: what there is, no error
      {-1, {}, 1000000},
  };
  for (const Case& c : cases) {
    TSpyStream s(Sample(1000000));
    TBytesStream d;
    EXPECT_EQ(ZOZStream::Copy(&s, &d, c.count), c.copied) << c.count;
    if (!c.reads.empty()) {
      EXPECT_EQ(s.Reads, c.reads) << c.count;
    }
  }
}

TEST(ZOZStream, BomsBytesAndTexts) {
  struct Case {
    TBytes bytes;
    bool utf16;
    bool little;
  } cases[] = {{{0xFF, 0xFE, 0x41, 0}, true, true},
               {{0xFE, 0xFF, 0, 0x41}, true, false},
               {{0xEF, 0xBB, 0xBF}, false, false},
               {{0xFF}, false, false}};
  for (const Case& c : cases) {
    TBytesStream s(c.bytes);
    // Starting from 1 proves two things: the mark is looked for at the beginning of the stream,
    // and the caller's position is put back.
    s.SetPosition(1);
    bool little = false;
    EXPECT_EQ(ZOZStream::ContainsUTF16(&s, little), c.utf16);
    EXPECT_EQ(little, c.little);
    EXPECT_EQ(s.GetPosition(), 1);
  }
  TBytesStream s(Sample(12));
  s.SetPosition(3);
  // Ten is an absolute offset, not counted from the position. Twelve bytes leave two of the five
  // asked for; the last argument decides whether such a short read is accepted or raises.
  EXPECT_EQ(ZOZStream::ReadBytes(&s, 10, 5, false), TBytes({Sample(12)[10], Sample(12)[11]}));
  EXPECT_THROW(ZOZStream::ReadBytes(&s, 10, 5, true), EReadError);
  EXPECT_THROW(ZOZStream::ReadBytes(&s, 0, -1, false), ERangeError);
  EXPECT_TRUE(ZOZStream::ReadBytes(&s, 0, 0, true).empty());
  // Neither the successful reads nor those that raised may move the position.
  EXPECT_EQ(s.GetPosition(), 3);
  // Without a range the whole stream is read, although the position is still 3.
  EXPECT_EQ(ZOZStream::ReadBytes(&s), Sample(12));

  TBytesStream t;
  ZOZStream::WriteString(&t, S("Žluťoučký"), 1250);
  // Nine characters take one byte each in code page 1250; after the conversions to UTF-8 and then
  // UTF-16 they take 18, so no byte order mark is added.
  EXPECT_EQ(t.GetSize(), 9);
  ZOZStream::ConvertEncoding(&t, 1250, 65001);
  EXPECT_EQ(ZOZStream::ReadString(&t, 65001), S("Žluťoučký"));
  ZOZStream::ConvertEncoding(&t, 65001, 1200);
  EXPECT_EQ(t.GetSize(), 18);
  EXPECT_EQ(ZOZStream::ReadString(&t, 1200), S("Žluťoučký"));
  EXPECT_THROW(ZOZStream::WriteString(&t, u"x", 12345), ENRLEncoding);

  TBytesStream a(Sample(5000)), b(Sample(5000)), c(Sample(4999));
  EXPECT_TRUE(ZOZStream::Equal(&a, &b, 1024));
  EXPECT_FALSE(ZOZStream::Equal(&a, &c, 1024));
  TBytes other = Sample(5000);
  // Flips one bit in the very last byte. The sizes are equal, so nothing but a comparison carried
  // to the end can find it.
  other[4999] ^= 1;
  TBytesStream d(other);
  EXPECT_FALSE(ZOZStream::Equal(&a, &d, 1024));
}

TEST(NRLZLib, LevelsAndRoundTrips) {
  struct Case {
    Integer in;
    // Numbers outside 0 to 3 do not all end alike: -1 gives no compression, 9 gives the fastest.
    NRLZLib::TNRLZCompressionLevel out;
  } cases[] = {{-1, NRLZLib::zcNone},   {0, NRLZLib::zcNone}, {1, NRLZLib::zcFastest},
               {2, NRLZLib::zcDefault}, {3, NRLZLib::zcMax},  {9, NRLZLib::zcFastest}};
  for (const Case& c : cases) EXPECT_EQ(NRLZLib::ConvertZCompressionLevel(c.in), c.out) << c.in;
  // zlib takes -1 as its own default level and 0 as storing without compression, which is also the
  // answer for an unknown value.
  EXPECT_EQ(TNRLCustomZCompressionStream::ZLibLevel(NRLZLib::zcDefault), -1);
  EXPECT_EQ(TNRLCustomZCompressionStream::ZLibLevel(static_cast<NRLZLib::TNRLZCompressionLevel>(7)), 0);

  for (Integer level : {0, 1, 2, 3}) {
    TBytesStream src(Sample(200000)), packed, back;
    // Both calls return the number of uncompressed bytes, so the result says nothing about the
    // packed size.
    EXPECT_EQ(NRLZLibFunc::Compress(&src, &packed, 0, level), 200000);
    // Compress leaves the position behind what it wrote; without the rewind Decompress would find
    // no input.
    packed.SetPosition(0);
    EXPECT_EQ(NRLZLibFunc::Decompress(&packed, &back, 0), 200000);
    EXPECT_EQ(back.Bytes(), Sample(200000));
  }
  TBytesStream src(Sample(1000)), packed, part, empty;
  EXPECT_EQ(NRLZLibFunc::Compress(&src, &packed, 300, 3), 300);
  packed.SetPosition(0);
  // Stops after 100 of the 300 packed bytes, which is a normal end and no error.
  EXPECT_EQ(NRLZLibFunc::Decompress(&packed, &part, 100), 100);
  TBytes sample = Sample(1000);
  EXPECT_EQ(part.Bytes(), TBytes(sample.begin(), sample.begin() + 100));
  TBytesStream none;
  EXPECT_EQ(NRLZLibFunc::Compress(&none, &empty, 0, 1), 0);
  EXPECT_GT(empty.GetSize(), 0);  // a complete, empty zlib stream
  TBytes whole = packed.Bytes();
  // A zlib stream ends in a four-byte checksum, so dropping three bytes leaves the data itself
  // intact. The incomplete stream must raise all the same.
  TBytesStream cut(TBytes(whole.begin(), whole.end() - 3)), sink;
  EXPECT_THROW(NRLZLibFunc::Decompress(&cut, &sink, 0), EZDecompressionError);
}

TEST(NRLMemoryStream, CapacityRules) {
  TNRLMemoryStream m;
  // Byte-sized writes force the buffer to grow in steps. It ends at 16384, the first power of two
  // that holds 10000 bytes.
  for (int i = 0; i < 10000; ++i) m.WriteBuffer(&i, 1);
  EXPECT_EQ(m.GetSize(), 10000);
  EXPECT_EQ(m.Capacity(), 16384);
  m.SetSize(100);
  // Shrinking to 100 bytes keeps a block of 8192 instead of an exact fit, and the position, which
  // was 10000, is pulled back to the new end.
  EXPECT_EQ(m.Capacity(), 8192);
  EXPECT_EQ(m.GetPosition(), 100);
  m.SetSize(100);  // the size itself: kept exact
  EXPECT_EQ(m.Capacity(), 100);
  m.SetSize(0);
  EXPECT_EQ(m.Capacity(), 0);

  TNRLMemoryStream g;
  // Moving past the end does not enlarge the stream; the write does, giving five zeros and two
  // letters, seven bytes.
  g.SetPosition(5);
  g.WriteBuffer("ab", 2);  // the gap reads as zeros
  EXPECT_EQ(g.ToBytes(), (TBytes{0, 0, 0, 0, 0, 'a', 'b'}));
  EXPECT_EQ(g.GetPosition(), 7);
  // A negative position is accepted when set, and then reads and writes transfer nothing and
  // return 0 instead of raising.
  g.SetPosition(-1);
  EXPECT_EQ(g.Write("x", 1), 0);
  uint8_t b;
  EXPECT_EQ(g.Read(&b, 1), 0);
  g.SetPosition(100);
  EXPECT_EQ(g.Read(&b, 1), 0);
  EXPECT_EQ(g.Read(&b, -1), 0);
  g.Clear();
  EXPECT_EQ(g.Capacity(), 0);
  EXPECT_EQ(g.GetSize(), 0);
}

TEST(NRLMemoryStream, RaisesRatherThanTruncatingPastTwoGiB) {
  TNRLMemoryStream m;
  // The largest size a signed 32-bit number can hold. One byte more must be refused before
  // anything is allocated or changed, hence the size of 0 afterwards.
  m.SetPosition(2147483647);
  EXPECT_THROW(m.Write("x", 1), EStreamError);
  EXPECT_EQ(m.GetSize(), 0);
  EXPECT_THROW(m.SetSize(2147483648ll), EStreamError);
  // The refused calls must leave the stream usable.
  m.SetPosition(0);
  m.WriteBuffer("ok", 2);
  EXPECT_EQ(m.ToBytes(), (TBytes{'o', 'k'}));
}

TEST(NRLMemoryStream, FilesAndBytes) {
  // mkdtemp writes the real name over the X characters, so this has to be a writable array and not
  // a pointer to a literal.
  char tmpl[] = "/tmp/pmmsXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  String file = FromPosixPath(tmpl) + u"\\m.bin";
  TNRLMemoryStream::SaveBytesToFile(file, Sample(20000));
  EXPECT_EQ(TNRLMemoryStream::LoadFileToBytes(file), Sample(20000));
  TNRLMemoryStream m(TBytes{1, 2, 3});
  EXPECT_EQ(m.GetPosition(), 0);
  m.SaveToFile(file);
  EXPECT_EQ(TNRLMemoryStream::LoadFileToBytes(file), (TBytes{1, 2, 3}));
  // Saving an empty stream must cut the file, which still holds three bytes, down to nothing.
  TNRLMemoryStream empty;
  empty.SaveToFile(file);
  EXPECT_EQ(FileSizeByName(file), 0);
  EXPECT_THROW(TNRLMemoryStream::LoadFileToBytes(file + u".none"), EFOpenError);
  RunCommand(std::string("rm -rf ") + tmpl);
}

TEST(PmFileStream, OnlyThePlainCreateModeCreates) {
  char tmpl[] = "/tmp/pmfsXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  String file = FromPosixPath(tmpl) + u"\\f.bin";
  // With a share flag added, fmCreate no longer creates: the file does not exist yet, so opening
  // it fails and none is left behind.
  EXPECT_THROW(NewOwned<TPmFileStream>(file, fmCreate | fmShareDenyWrite), EFOpenError);
  EXPECT_FALSE(FileExists(file));
  {
    // The inner block closes the file, so the contents are complete before it is opened again
    // below.
    TOwned<TPmFileStream> f = NewOwned<TPmFileStream>(file, fmCreate, 0600);
    f->WriteBuffer("abc", 3);
  }
  {
    TOwned<TPmFileStream> f = NewOwned<TPmFileStream>(file, fmCreate | fmShareDenyWrite);  // opens, read-only
    EXPECT_EQ(f->GetSize(), 3);
    // The refused write shows up in the return value alone; Write does not raise.
    EXPECT_EQ(f->Write("x", 1), 0);
  }
  try {
    NewOwned<TPmFileStream>(FromPosixPath(tmpl) + u"\\no\\f.bin", fmCreate);
    FAIL();
  } catch (const EFCreateError& e) {
    // The name appears in the message as a POSIX path, with the backslashes turned into slashes.
    // Only the beginning is compared, since the reason after it comes from the system.
    EXPECT_EQ(e.Message().rfind(u"Cannot create file \"" + UTF8ToString(tmpl) + u"/no/f.bin\". ", 0), 0u) << U8(e.Message());
  }
  RunCommand(std::string("rm -rf ") + tmpl);
}

TEST(ZOZBuffer, HexTexts) {
  EXPECT_EQ(ZOZBuffer::BinToHex(TBytes{0x0A, 0xFF, 0x00}), u"0AFF00");
  // A String is dumped as UTF-16 code units, low byte first, so the letter A gives 41 00.
  EXPECT_EQ(ZOZBuffer::BinToHex(String(u"A")), u"4100");
  EXPECT_EQ(ZOZBuffer::BinToHex(AnsiString("A\xFF")), u"41FF");
  EXPECT_EQ(ZOZBuffer::BinToHex(nullptr, 4), u"");
  TBytes b;
  ZOZBuffer::HexToBin(u"0aFf", b);
  EXPECT_EQ(b, (TBytes{0x0A, 0xFF}));
  uint8_t one = 0;
  // Three digits hold one full byte; the odd last digit is ignored.
  ZOZBuffer::HexToBin(u"ABC", &one, 1);
  EXPECT_EQ(one, 0xAB);
  String text;
  ZOZBuffer::HexToBin(ZOZBuffer::BinToHex(S("Čau")), text);
  EXPECT_EQ(text, S("Čau"));
  AnsiString a;
  ZOZBuffer::HexToBin(AnsiString("41ff"), a);
  EXPECT_EQ(a, "A\xFF");

  // The digits are the number's bytes in memory order, low byte first, and missing high bytes
  // count as zero: "0100" is 1 and not 256. A fifth byte is refused even when the value would
  // otherwise fit.
  struct Case {
    const char16_t* text;
    bool ok;
    Cardinal value;
  } numbers[] = {{u"", true, 0},           {u"01", true, 1},        {u"0100", true, 1},
                 {u"01000000", true, 1},   {u"FFFFFFFF", true, 0xFFFFFFFF}, {u"0100000000", false, 0},
                 {u"0x", false, 0}};
  for (const Case& c : numbers) {
    // Starts from a value no row expects, so the empty text is seen to store 0 and not just leave
    // the variable alone.
    Cardinal v = 77;
    if (c.ok) {
      ZOZBuffer::HexToBin(c.text, v);
      EXPECT_EQ(v, c.value) << U8(c.text);
    } else {
      EXPECT_THROW(ZOZBuffer::HexToBin(c.text, v), EHexadecimalConversion) << U8(c.text);
    }
  }
}

TEST(ZOZBuffer, HexErrors) {
  uint8_t buf[4];
  // Invalid digits and a wrong buffer size have separate messages. The size must match exactly:
  // "0011" holds two bytes, so a buffer of three is refused just like one that is too small.
  struct Case {
    const char16_t* text;
    Integer size;
    const char* message;
  } cases[] = {
      {u"0g", 1, "Řetězec obsahuje neplatné hexadecimální znaky."},
      {u"zz00", 2, "Řetězec obsahuje neplatné hexadecimální znaky."},
      {u"0011", 3, "Výstupní buffer není kompatibilní. Očekává se 2 bajtů, ale je 3."},
      {u"00", 0, "Výstupní buffer není kompatibilní. Očekává se 1 bajtů, ale je 0."},
  };
  for (const Case& c : cases) {
    try {
      ZOZBuffer::HexToBin(c.text, buf, c.size);
      ADD_FAILURE() << U8(c.text);
    } catch (const EHexadecimalConversion& e) {
      EXPECT_EQ(U8(e.Message()), c.message);
    }
  }
  try {
    Cardinal v;
    ZOZBuffer::HexToBin(u"0100000000", v);
    FAIL();
  } catch (const EHexadecimalConversion& e) {
    EXPECT_EQ(U8(e.Message()), "Zakódované číslo má větší rozsah než cardinal.");
  }
}

TEST(ZOZBytes, ArrayFunctions) {
  EXPECT_EQ(ZOZBytes::ReplaceBytes({1, 2, 1, 2}, {1, 2}, {9}), (TBytes{9, 9}));
  // Matches are taken from the left and do not overlap: the first two ones become 7 and the last
  // stays.
  EXPECT_EQ(ZOZBytes::ReplaceBytes({1, 1, 1}, {1, 1}, {7}), (TBytes{7, 1}));
  EXPECT_EQ(ZOZBytes::ReplaceBytes({1, 2, 3}, {4}, {9}), (TBytes{1, 2, 3}));
  EXPECT_THROW(ZOZBytes::ReplaceBytes({1}, {}, {9}), EAssertionFailed);
  // The sequence to look for comes first, the data second; the result counts from 0.
  EXPECT_EQ(ZOZBytes::Pos({2, 3}, {1, 2, 3}), 1);
  EXPECT_EQ(ZOZBytes::Pos({3, 4}, {1, 2, 3}), -1);
  EXPECT_EQ(ZOZBytes::Pos({1, 2, 3, 4}, {1, 2, 3}), -1);
  struct Case {
    Integer start, count;
    // A negative start is moved to 0 without shortening the count, so -5 with 2 still gives two
    // bytes. Counts past the end are cut, and a start past the end or a negative count gives an
    // empty array.
    TBytes result;
  } copies[] = {{1, 2, {2, 3}}, {-5, 2, {1, 2}}, {3, 10, {4}}, {9, 1, {}}, {1, -1, {}}};
  for (const Case& c : copies) EXPECT_EQ(ZOZBytes::Copy({1, 2, 3, 4}, c.start, c.count), c.result) << c.start;
  EXPECT_EQ(ZOZBytes::Left({1, 2, 3}, 5), (TBytes{1, 2, 3}));
  EXPECT_EQ(ZOZBytes::Right({1, 2, 3}, 2), (TBytes{2, 3}));
  EXPECT_EQ(ZOZBytes::Right({1, 2, 3}, -2), TBytes());
  EXPECT_EQ(ZOZBytes::Dupe({1, 2}, 3), (TBytes{1, 2, 1, 2, 1, 2}));
  EXPECT_TRUE(ZOZBytes::Dupe({}, 3).empty());
  TBytes all;
  ZOZBytes::AdRange(all, {{1}, {}, {2, 3}});
  EXPECT_EQ(all, (TBytes{1, 2, 3}));
  EXPECT_EQ(ZOZBytes::Add({1}, {2}), (TBytes{1, 2}));
  EXPECT_TRUE(ZOZBytes::Compare({}, TBytes{}));
  EXPECT_TRUE(ZOZBytes::Compare({1, 2}, {Byte(1), Byte(2)}));
  EXPECT_FALSE(ZOZBytes::Compare({1, 2}, {Byte(1)}));
  uint64_t marker = 0;
  // The result is the address itself, low byte first, not the memory it points to; nothing is read
  // from this made-up pointer.
  TBytes p = ZOZBytes::PointerToBytes(reinterpret_cast<void*>(0x0102030405060708ull));
  EXPECT_EQ(p, (TBytes{8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_TRUE(ZOZBytes::PointerToBytes(nullptr).empty());
  EXPECT_EQ(ZOZBytes::Copy(&marker, 3).size(), 3u);
  // A null source is accepted as long as nothing is to be copied.
  EXPECT_TRUE(ZOZBytes::Copy(nullptr, -1).empty());
  try {
    ZOZBytes::Copy(nullptr, 1);
    FAIL();
  } catch (const ENRLBytes& e) {
    EXPECT_EQ(e.Message(), u"Cannot copy nil data!");
  }
  TBytes r = ZOZBytes::Random(5000);
  EXPECT_EQ(r.size(), 5000u);
  // The value 255 must not occur. Evenly spread bytes would hold about 20 of them in 5000, so a
  // generator that allows it would almost surely fail here.
  EXPECT_EQ(std::count(r.begin(), r.end(), 255), 0);
  Variant v = ZOZBytes::ToVariant({5, 6});
  // Variant dimensions are numbered from 1 and the high bound is inclusive, so two bytes span 0 to
  // 1.
  EXPECT_EQ(v.ArrayLowBound(1), 0);
  EXPECT_EQ(v.ArrayHighBound(1), 1);
  EXPECT_EQ(v.AsBytes(), (TBytes{5, 6}));
}

}  // namespace
