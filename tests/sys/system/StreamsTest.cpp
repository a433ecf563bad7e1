/*
 * Checks memory-backed streams: how size, position and capacity change as bytes are written,
 * sought, truncated and cleared, and how bytes pass between streams. Read may return fewer bytes
 * than asked, while ReadBuffer and a counted CopyFrom raise EReadError when the source runs short.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Streams.h"

namespace {

TEST(MemoryStream, WriteSeekReadAndCapacity) {
  TOwned<TMemoryStream> s = NewOwned<TMemoryStream>();
  const char data[] = "0123456789";
  s->WriteBuffer(data, 10);
  EXPECT_EQ(s->GetSize(), 10);
  EXPECT_EQ(s->Capacity(), 0x2000);  // grows in 8 KiB steps
  s->SetPosition(8);
  char buf[8] = {};
  EXPECT_EQ(s->Read(buf, 8), 2);  // clamps at the end
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_EQ(s->Read(buf, 8), 0);
  s->Seek(-3, soEnd);
  EXPECT_EQ(s->GetPosition(), 7);
  // Position 7 of 10 leaves three bytes, so an exact read of four must fail.
  EXPECT_THROW(s->ReadBuffer(buf, 4), EReadError);
  s->SetSize(4);
  EXPECT_EQ(s->GetPosition(), 4);  // a position past the new end moves to it
  s->Clear();
  EXPECT_EQ(s->GetSize(), 0);
  EXPECT_EQ(s->Capacity(), 0);
}

TEST(MemoryStream, CopyFromAndBytes) {
  TOwned<TBytesStream> src = NewOwned<TBytesStream>(TBytes{1, 2, 3, 4});
  TOwned<TMemoryStream> dst = NewOwned<TMemoryStream>();
  // A count of 0 copies the whole source, not nothing.
  EXPECT_EQ(dst->CopyFrom(src.get(), 0), 4);
  src->SetPosition(1);
  EXPECT_EQ(dst->CopyFrom(src.get(), 2), 2);
  TOwned<TBytesStream> out = NewOwned<TBytesStream>();
  dst->SaveToStream(out.get());
  EXPECT_EQ(out->Bytes(), (TBytes{1, 2, 3, 4, 2, 3}));
  src->SetPosition(3);
  EXPECT_THROW(dst->CopyFrom(src.get(), 5), EReadError);
}

}  // namespace
