/*
 * Tests a write-only stream that gathers small writes in a buffer before its target, and the
 * helpers that store texts behind a byte count. Most stream tests put an 8-byte buffer before a
 * target that logs the size of each write, so the log tells when bytes were handed over and in
 * what portions, and the target's content tells their order. Asking for the target flushes first,
 * which the tests use to see everything written so far. The helper tests compare exact bytes, read
 * them back, and then feed in broken counts.
 */
#include "profiler/uWriteBufferedStream.h"

#include <gtest/gtest.h>

#include "ProfilerFixture.h"

namespace {

using proftest::Bytes;

// A target that logs every write's size and may take writes short.
class TLoggingStream : public TMemoryStream {
 public:
  Int64 Write(const void* buffer, Int64 count) override {
    // The requested size is logged before the write is cut, so a short write still appears with
    // its full count.
    Writes.push_back(count);
    if (Short) return TMemoryStream::Write(buffer, count - 1);
    return TMemoryStream::Write(buffer, count);
  }
  std::vector<Int64> Writes;
  bool Short = false;
};

// Values count up from the given start and wrap after 255: Seq(5, 50) is 50 to 54.
std::vector<Byte> Seq(size_t n, Byte from = 0) {
  std::vector<Byte> r(n);
  for (size_t i = 0; i < n; ++i) r[i] = static_cast<Byte>(from + i);
  return r;
}

struct WbsFixture : ::testing::Test {
  // Declared before the stream, whose initializer uses it. The stream takes the target along when
  // it is destroyed, so the tests do not free it.
  TLoggingStream* target = New<TLoggingStream>();
  TOwned<TNRLWriteBufferedStream> stream{New<TNRLWriteBufferedStream>(8, target)};
};

TEST_F(WbsFixture, HandsOverFullBuffersLazilyAndInOrder) {
  auto data = Seq(8);
  EXPECT_EQ(stream->Write(data.data(), 8), 8);  // exactly the free space: nothing handed over
  EXPECT_TRUE(target->Writes.empty());
  auto one = Seq(1, 100);
  EXPECT_EQ(stream->Write(one.data(), 1), 1);  // finds the buffer full: hands it over first
  EXPECT_EQ(target->Writes, (std::vector<Int64>{8}));
  auto more = Seq(5, 50);
  stream->Write(more.data(), 5);
  // The buffer holds 1 + 5 = 6 bytes. Two more fill it to 8, it is handed over, and the remaining
  // 3 wait until GetStream.
  stream->Write(more.data(), 5);  // fills up to 8, the rest starts the next buffer
  EXPECT_EQ(target->Writes, (std::vector<Int64>{8, 8}));
  EXPECT_EQ(stream->Write(data.data(), 0), 0);
  TStream* t = stream->GetStream();  // flushes
  EXPECT_EQ(t, target);
  EXPECT_EQ(target->Writes, (std::vector<Int64>{8, 8, 3}));
  std::vector<Byte> expected = data;
  expected.push_back(100);
  for (int k = 0; k < 2; ++k) expected.insert(expected.end(), more.begin(), more.end());
  EXPECT_EQ(Bytes(target), expected);
}

TEST_F(WbsFixture, LongWritesBypassTheBufferAfterAFlush) {
  auto head = Seq(3);
  stream->Write(head.data(), 3);
  // Nine bytes are more than the buffer holds, so they go out in one write. The 3 waiting bytes
  // must leave first, or the order would break.
  auto big = Seq(9, 10);
  EXPECT_EQ(stream->Write(big.data(), 9), 9);
  EXPECT_EQ(target->Writes, (std::vector<Int64>{3, 9}));
  stream->Flush();  // empty: the target is not called
  EXPECT_EQ(target->Writes.size(), 2u);
}

TEST_F(WbsFixture, ClearEmptiesTargetAndBuffer) {
  auto data = Seq(12);
  // Twelve bytes bypass the buffer and the next 2 stay in it, so Clear has something to drop in
  // both places.
  stream->Write(data.data(), 12);
  stream->Write(data.data(), 2);
  stream->Clear();
  EXPECT_EQ(target->GetSize(), 0);
  stream->Write(data.data(), 1);
  EXPECT_EQ(Bytes(stream->GetStream()), std::vector<Byte>{0});
}

TEST_F(WbsFixture, ShortHandOversAndBypassesAreWriteErrors) {
  target->Short = true;
  auto data = Seq(9);
  EXPECT_THROW(stream->Write(data.data(), 9), EWriteError);
  // Four bytes fit the buffer, so this write succeeds and the error appears only at the flush.
  stream->Write(data.data(), 4);
  EXPECT_THROW(stream->Flush(), EWriteError);
}

TEST_F(WbsFixture, ReadSeekAndSizeAreNotSupported) {
  Byte b = 0;
  try {
    stream->Read(&b, 1);
    FAIL();
  } catch (const PmWriteBufferedStreamReadError& e) {
    EXPECT_EQ(e.Message(), u"Function not supported");
  }
  EXPECT_THROW(stream->GetPosition(), PmWriteBufferedStreamSeekError);
  EXPECT_THROW(stream->GetSize(), PmWriteBufferedStreamSeekError);
  EXPECT_THROW(stream->SetSize(0), PmWriteBufferedStreamSetSizeError);
}

TEST(WriteBufferedStream, BufferSizesAndTargets) {
  TOwned<TNRLWriteBufferedStream> sink = NewOwned<TNRLWriteBufferedStream>();
  EXPECT_EQ(sink->GetBufferSize(), 4096);
  auto data = Seq(5000);
  EXPECT_EQ(sink->Write(data.data(), 100), 100);  // no target: counted and dropped
  // More than the buffer's 4096 bytes, so the direct path also runs without a target.
  EXPECT_EQ(sink->Write(data.data(), 5000), 5000);
  EXPECT_EQ(sink->GetStream(), nullptr);
  TMemoryStream* first = New<TMemoryStream>();
  sink->SetStream(first);
  sink->Write(data.data(), 10);
  sink->SetStream(first);  // the same target stays
  // Ten bytes are far below the buffer size, so they are in the target only because SetStream
  // flushed them.
  EXPECT_EQ(first->GetSize(), 10);
  sink->SetBufferSize(2);
  EXPECT_EQ(sink->GetBufferSize(), 2);
  // Three bytes exceed the new buffer of 2 and go straight through: 10 + 3 = 13 without a flush.
  sink->Write(data.data(), 3);
  EXPECT_EQ(first->GetSize(), 13);

  TOwned<TNRLWriteBufferedStream> withTarget = NewOwned<TNRLWriteBufferedStream>(New<TMemoryStream>());
  EXPECT_EQ(withTarget->GetBufferSize(), 10240);
}

TEST(WriteBufferedStream, DestructorFlushesAndReportsAFailingFlush) {
  TMemoryStream* kept = New<TMemoryStream>();
  TLoggingStream* failing = New<TLoggingStream>();
  failing->Short = true;
  DebugOutputCapture capture;
  {
    // The byte waits in the buffer until the block ends. The destructor's flush then fails, and
    // the error becomes a debug line instead of an exception.
    TOwned<TNRLWriteBufferedStream> s = NewOwned<TNRLWriteBufferedStream>(failing);
    Byte b = 1;
    s->Write(&b, 1);
  }
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_NE(capture.Lines()[0].find(u"Stream write error"), String::npos);
  {
    auto s = NewOwned<TNRLWriteBufferedStream>(16, kept);
    s->Write("abc", 3);
    // Read the target before it goes with its owner.
    EXPECT_EQ(Bytes(s->GetStream()), (std::vector<Byte>{'a', 'b', 'c'}));
  }
}

TEST(StreamHelper, TextFormsByteForByte) {
  // The count is four bytes, lowest first. It counts 16-bit units in the Unicode form and bytes in
  // the UTF-8 form, so the same three letters give 3 and 4.
  struct Case {
    bool utf8;
    String text;
    std::vector<Byte> bytes;
  } cases[] = {
      {false, u"", {0, 0, 0, 0}},
      {false, u"x1", {2, 0, 0, 0, 'x', 0, '1', 0}},
      {false, u"Zdá", {3, 0, 0, 0, 'Z', 0, 'd', 0, 0xE1, 0}},
      {true, u"", {0, 0, 0, 0}},
      {true, u"Zdá", {4, 0, 0, 0, 0x5A, 0x64, 0xC3, 0xA1}},
  };
  for (const Case& c : cases) {
    TOwned<TMemoryStream> m = NewOwned<TMemoryStream>();
    if (c.utf8)
      TStreamHelper::WriteUTF8Text(m.get(), c.text);
    else
      TStreamHelper::WriteUnicodeString(m.get(), c.text);
    EXPECT_EQ(Bytes(m.get()), c.bytes) << U8(c.text);
    m->SetPosition(0);
    EXPECT_EQ(c.utf8 ? TStreamHelper::ReadUTF8Text(m.get()) : TStreamHelper::ReadUnicodeString(m.get()), c.text);
    EXPECT_EQ(m->GetPosition(), m->GetSize());
  }
}

TEST(StreamHelper, BadCounts) {
  // A count of 0 or less is the empty text and consumes only the count.
  TOwned<TBytesStream> negative = NewOwned<TBytesStream>(TBytes{0xFB, 0xFF, 0xFF, 0xFF, 'a', 0});
  // The count bytes read as -5.
  EXPECT_EQ(TStreamHelper::ReadUnicodeString(negative.get()), u"");
  EXPECT_EQ(negative->GetPosition(), 4);
  negative->SetPosition(0);
  EXPECT_EQ(TStreamHelper::ReadRawUTF8(negative.get()), "");
  // A count beyond the data is a read error, before anything is allocated.
  TOwned<TBytesStream> huge = NewOwned<TBytesStream>(TBytes{0xFF, 0xFF, 0xFF, 0x7F, 'a'});
  // The count is 2147483647, with one byte behind it.
  EXPECT_THROW(TStreamHelper::ReadUTF8Text(huge.get()), EReadError);
  huge->SetPosition(0);
  EXPECT_THROW(TStreamHelper::ReadUnicodeString(huge.get()), EReadError);
  TOwned<TBytesStream> cut = NewOwned<TBytesStream>(TBytes{2, 0, 0, 0, 'a', 0, 'b'});
  // Two units need 4 bytes and only 3 follow.
  EXPECT_THROW(TStreamHelper::ReadUnicodeString(cut.get()), EReadError);
  TOwned<TBytesStream> noCount = NewOwned<TBytesStream>(TBytes{2, 0});
  EXPECT_THROW(TStreamHelper::ReadRawUTF8(noCount.get()), EReadError);
}

}  // namespace
