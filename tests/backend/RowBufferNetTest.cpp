// Multi-row buffers and the row-buffer net format on the recording and byte wires.
#include <gtest/gtest.h>

#include "backend/support/Wires.h"
#include "backend/uData.h"
#include "runtime/uError.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Strings.h"

namespace {

// Describes one field of a test structure. Chars is the length of a string field; the tests pass
// -1 for the other types.
struct TFieldSpec {
  const char16_t* Name;
  TPmDataType Type;
  Integer Chars;
};

// Gives a buffer its structure in one update. The record size is calculated once all fields are
// in, since the offsets and the size of a row depend on the whole list.
void AddFields(TPmCustomRowBuffer& b, std::initializer_list<TFieldSpec> specs) {
  auto* s = b.Structure();
  s->BeginUpdate();
  for (const auto& f : specs) s->AddNewField()->Init(f.Name, f.Type, f.Chars);
  s->CalculateRecordSize();
  s->EndUpdate();
}

// Returns the recorded calls as text with the check sum replaced by <cs>, so the expected strings
// do not depend on its value.
String Trace(const IPtr<TRecordingWriter>& w, const String& checkSum) {
  String t = w->Trace();
  // The test for an empty check sum is needed: an empty string is found at every position, so the
  // loop would insert <cs> without end.
  for (size_t at; !checkSum.empty() && (at = t.find(checkSum)) != String::npos;) t.replace(at, checkSum.size(), u"<cs>");
  return t;
}

// Saves a buffer to a recording writer. NetSaveS sends the field list with the rows, NetSave only
// the check sum of the structure.
template <class Buffer>
IPtr<TRecordingWriter> Record(Buffer& b, bool withStructure) {
  IPtr<TRecordingWriter> w(::New<TRecordingWriter>());
  if (withStructure)
    b.NetSaveS(w);
  else
    b.NetSave(w);
  return w;
}

IPtr<IPmTCPReader> Replay(const IPtr<TRecordingWriter>& w) {
  return IPtr<IPmTCPReader>(::New<TRecordingReader>(w->Entries()));
}

// Returns the code of the PmError raised by the load, or 0 if it succeeds. Other exceptions pass
// through and fail the test.
Integer LoadError(TPmCustomRowBuffer& b, const IPtr<IPmTCPReader>& r) {
  try {
    b.NetLoad(r);
  } catch (const PmError& e) {
    return e.ErrorCode();
  }
  return 0;
}

TEST(RowBufferNet, SingleRowCallSequence) {
  TPmRowBuffer b;
  AddFields(b, {{u"I", dtInteger, -1}, {u"M", dtMemo, -1}, {u"V", dtVarBytes, -1}});
  b.SetIntData(0, 5);
  b.SetMemoData(1, u"ab");
  String cs = b.Structure()->GetStructureCheckSum();
  // The header is 0 for a single-row buffer, then whether the structure follows, then three
  // fields. Sizes 5, 13 and 13 put them at offsets 0, 5 and 18 and make a record of 31 bytes.
  // After the record, the memo "ab" travels as 4 bytes, two for each character, and the empty blob
  // as length 0 without a binary.
  EXPECT_EQ(Trace(Record(b, true), cs),
            u"Integer 0\nBoolean True\nInteger 3\n"
            u"String I\nInteger 3\nInteger 5\nInteger 0\nInteger 0\n"
            u"String M\nInteger 16\nInteger 13\nInteger 5\nInteger 0\n"
            u"String V\nInteger 13\nInteger 13\nInteger 18\nInteger 0\n"
            u"Integer 31\nString <cs>\nInteger 31\nBinary\nBoolean True\nInteger 4\nBinary\nInteger 0\n");
  auto w = Record(b, false);
  EXPECT_EQ(Trace(w, cs), u"Integer 0\nBoolean False\nString <cs>\nInteger 31\nBinary\nBoolean True\nInteger 4\nBinary\nInteger 0\n");
  // No heap address goes on the wire.
  TBytes record = w->Entries()[4].Value.AsBytes();
  // The memo starts at 5 and the blob at 18. The eight bytes from the fourth byte of each field
  // are where the row holds an address in memory, and they have to be zero on the wire.
  for (Integer at : {5 + 4, 18 + 4})
    for (Integer i = 0; i < 8; ++i) EXPECT_EQ(record[at + i], 0) << at;
}

TEST(RowBufferNet, CheckSumDecidesWhetherTheStructureTravels) {
  TPmRowBuffer a;
  AddFields(a, {{u"I", dtInteger, -1}, {u"S", dtString, 4}});
  a.SetIntData(0, 9);
  a.SetStrData(1, u"xy");
  TPmRowBuffer b;
  // The new buffer has no matching structure and the message brings none, so the load is refused
  // with 12201.
  EXPECT_EQ(LoadError(b, Replay(Record(a, false))), 12201);
  b.NetLoad(Replay(Record(a, true)));
  EXPECT_EQ(b.GetStrData(1), u"xy");
  a.SetIntData(0, 10);
  b.NetLoad(Replay(Record(a, false)));  // the check sum was taken over
  EXPECT_EQ(b.GetIntData(0), 10);

  TPmMultiRowsBuffer m;
  AddFields(m, {{u"I", dtInteger, -1}});
  m.NewRow();
  // Single-row and multi-row messages are not interchangeable: 12200 is raised in both directions,
  // even though the structure is sent along.
  EXPECT_EQ(LoadError(b, Replay(Record(m, true))), 12200);
  EXPECT_EQ(LoadError(m, Replay(Record(a, true))), 12200);
}

TEST(RowBufferNet, AnnouncedRecordSizeIsReadWhole) {
  TPmRowBuffer a;
  AddFields(a, {{u"I", dtInteger, -1}});
  a.SetIntData(0, 3);
  auto w = Record(a, true);
  std::vector<TWireEntry> e = w->Entries();
  // The row block announces 9 bytes for a 5-byte structure.
  e[e.size() - 3].Value = Variant(9);
  // The first five bytes are the integer 3 and the rest of its field. The other four must be
  // consumed but not stored, or the reader would be out of step for what follows.
  e[e.size() - 2].Value = Variant::FromBytes(TBytes{3, 0, 0, 0, 0, 1, 2, 3, 4});
  TPmRowBuffer b;
  b.NetLoad(IPtr<IPmTCPReader>(::New<TRecordingReader>(e)));
  EXPECT_EQ(b.GetIntData(0), 3);
  EXPECT_EQ(b.GetDataSize(), 5);
}

TEST(RowBufferNet, EmptyStructureTravelsWithoutRowBlock) {
  TPmRowBuffer a, b;
  auto w = Record(a, true);
  // After a field count of 0, a record size of 0 and an empty check sum the message ends; no
  // record is written.
  EXPECT_EQ(Trace(w, a.Structure()->GetStructureCheckSum()), u"Integer 0\nBoolean True\nInteger 0\nInteger 0\nString \n");
  b.NetLoad(Replay(w));
  EXPECT_EQ(b.Structure()->FieldCount(), 0);
}

TEST(RowBufferNet, MultiRowCallSequence) {
  TPmMultiRowsBuffer m;
  AddFields(m, {{u"I", dtInteger, -1}, {u"M", dtMemo, -1}});
  m.NewRow();
  m.SetIntData(0, 1);
  m.NewRow();
  m.SetMemoData(1, u"z");
  String cs = m.Structure()->GetStructureCheckSum();
  // The header is 1 for a multi-row buffer, and the row count 2 stands where a single row has its
  // record size. Each row is its record followed by its own values: length 0 for the unset memo,
  // then 2 bytes for "z".
  EXPECT_EQ(Trace(Record(m, false), cs),
            u"Integer 1\nBoolean False\nString <cs>\nInteger 2\n"
            u"Binary\nBoolean True\nInteger 0\nBinary\nBoolean True\nInteger 2\nBinary\n");
  TPmMultiRowsBuffer n;
  n.NetLoad(Replay(Record(m, true)));
  ASSERT_EQ(n.RowCount(), 2);
  EXPECT_EQ(n.AvailableRows(), 2);
  std::vector<String> seen;
  n.Each([&](TPmCustomRowBuffer* b, Integer i) { seen.push_back(IntToStr(i) + u":" + b->Text(false)); });
  EXPECT_EQ(seen, (std::vector<String>{u"0:I=1;M=;", u"1:I=0;M=z;"}));
  n.NewRow();  // the block grows before the row is written
  EXPECT_EQ(n.RowCount(), 3);
  // The load allocated exactly the two rows that came, so the third doubles the block from 2 to 4.
  EXPECT_EQ(n.AvailableRows(), 4);
}

TEST(RowBufferNet, LoadOfNoRowsThenNewRow) {
  TPmMultiRowsBuffer m, n;
  AddFields(m, {{u"I", dtInteger, -1}});
  n.NetLoad(Replay(Record(m, true)));
  EXPECT_EQ(n.RowCount(), 0);
  EXPECT_EQ(n.AvailableRows(), 0);
  n.NewRow();
  n.SetIntData(0, 4);
  // Loading no rows allocates nothing, and the first new row then gets the default block of 100.
  EXPECT_EQ(n.AvailableRows(), 100);
  EXPECT_EQ(n.GetIntData(0), 4);
}

TEST(RowBufferNet, CapacitySequence) {
  TPmMultiRowsBuffer m;
  AddFields(m, {{u"I", dtInteger, -1}});
  std::vector<Integer> capacities;
  // One row more than 204800 forces a last doubling to 409600.
  for (Integer i = 0; i < 204801; ++i) {
    m.NewRow();
    m.SetIntData(0, i);
    // Notes a capacity only when it changes, so the list shows each growth once.
    if (capacities.empty() || capacities.back() != m.AvailableRows()) capacities.push_back(m.AvailableRows());
  }
  EXPECT_EQ(capacities, (std::vector<Integer>{100, 200, 400, 800, 1600, 3200, 6400, 12800, 25600, 51200, 102400,
                                               204800, 409600}));
  Integer wrong = 0;
  // Every row must still hold its own index after the block has been moved by the growth.
  m.Each([&](TPmCustomRowBuffer* b, Integer i) { wrong += b->GetIntData(0) != i; });
  EXPECT_EQ(wrong, 0);
  m.ClearRowsData();
  EXPECT_EQ(m.RowCount(), 0);
  EXPECT_THROW(m.GuessRowsCount(0), EAssertionFailed);
  // Sets the capacity to exactly the number given instead of doubling; zero is refused by the
  // assertion above.
  m.GuessRowsCount(7);
  EXPECT_EQ(m.AvailableRows(), 7);
  m.Clear();
  EXPECT_EQ(m.AvailableRows(), 100);
  EXPECT_THROW(m.NextRow(), EAssertionFailed);
}

TEST(RowBufferNet, MultiRowAssignCopiesBlocks) {
  TPmMultiRowsBuffer m;
  AddFields(m, {{u"I", dtInteger, -1}, {u"M", dtMemo, -1}});
  for (Integer i = 0; i < 3; ++i) {
    m.NewRow();
    m.SetIntData(0, i);
    m.SetMemoData(1, IntToStr(i));
  }
  TPmMultiRowsBuffer c;
  c.AssignFrom(&m);
  ASSERT_EQ(c.RowCount(), 3);
  c.FirstRow();
  // The copy has its own memo blocks, so a change here must not show in the source, which is
  // checked two lines below.
  c.SetMemoData(1, u"changed");
  m.FirstRow();
  EXPECT_EQ(m.GetMemoData(1), u"0");

  TPmRowBuffer single;
  single.AssignFrom(&m);  // a single-row buffer takes the first row
  single.SetMemoData(1, u"s");
  c.FirstRow();
  c.NextRow();
  c.AssignFrom(&single);
  EXPECT_EQ(c.GetMemoData(1), u"s");
  EXPECT_EQ(m.GetMemoData(1), u"0");
  EXPECT_THROW(c.AssignFrom(nullptr), EAssertionFailed);
}

TEST(RowBufferNet, BlocksOfRowsPastTheCountAreFreed) {
  TPmMultiRowsBuffer m;
  AddFields(m, {{u"M", dtMemo, -1}});
  m.NewRow();
  // NextRow is bounded by the allocated block and not by RowCount: with one row counted it still
  // moves on to the second.
  m.NextRow();  // inside the block, past the count
  m.SetMemoData(0, u"kept until cleared");
  m.ClearRowsData();  // LeakSanitizer reports the block if it stays
  m.NewRow();
  m.NextRow();
  // The same place in the block is used again and must read as empty, not as the value set before
  // the clear.
  EXPECT_EQ(m.GetMemoData(0), u"");
}

// Loaded values share blocks of the buffer, values set later have blocks of their own:
// replacing, copying, clearing and loading again free each kind its own way (ASan and
// LeakSanitizer watch the frees).
TEST(RowBufferNet, LoadedAndSetValuesMixSafely) {
  TPmMultiRowsBuffer m;
  AddFields(m, {{u"I", dtInteger, -1}, {u"M", dtMemo, -1}, {u"V", dtVarBytes, -1}});
  // The lengths vary on purpose: memos have 0 to 49 characters, and every fourth blob is empty, so
  // rows with and without values lie side by side.
  for (Integer i = 0; i < 3000; ++i) {
    m.NewRow();
    m.SetIntData(0, i);
    m.SetMemoData(1, String(static_cast<size_t>(i % 50), u'a' + i % 26));
    uint8_t b[3] = {uint8_t(i), uint8_t(i >> 8), 7};
    m.SetBlobData(2, b, i % 4 ? 3 : 0);
  }
  IPtr<TByteWriter> w(::New<TByteWriter>());
  m.NetSaveS(w);
  const TBytes message = w->Bytes();
  // Collects each row's memo and full text, so that two buffers can be compared row by row.
  auto memos = [](TPmMultiRowsBuffer& b) {
    std::vector<String> out;
    b.Each([&](TPmCustomRowBuffer* x) { out.push_back(x->GetMemoData(1) + u"|" + x->Text(false)); });
    return out;
  };

  TPmMultiRowsBuffer n;
  n.NetLoad(IPtr<IPmTCPReader>(::New<TByteReader>(message)));
  ASSERT_EQ(memos(n), memos(m));
  n.FirstRow();
  n.NextRow();
  n.SetMemoData(1, u"replaced");  // a loaded value gives way to a block of its own
  n.NewRow();
  n.SetMemoData(1, u"new row");
  TPmMultiRowsBuffer copy;
  copy.AssignFrom(&n);  // the copy owns its values outright
  n.NetLoad(IPtr<IPmTCPReader>(::New<TByteReader>(message)));  // over loaded and set values
  EXPECT_EQ(memos(n), memos(m));
  copy.FirstRow();
  copy.NextRow();
  // The source has freed or overwritten its values by now; the copy would show it if it still
  // pointed to them.
  EXPECT_EQ(copy.GetMemoData(1), u"replaced");
  // 3000 loaded rows and the one added before the copy.
  EXPECT_EQ(copy.RowCount(), 3001);

  n.ClearRowsData();
  n.NewRow();
  EXPECT_EQ(n.GetMemoData(1), u"");
  n.SetMemoData(1, u"after clear");
  EXPECT_EQ(n.GetMemoData(1), u"after clear");

  // A message cut inside the values: what was read is freed with the buffer.
  TBytes cut(message.begin(), message.begin() + static_cast<long>(message.size() / 2));
  TPmMultiRowsBuffer part;
  EXPECT_ANY_THROW(part.NetLoad(IPtr<IPmTCPReader>(::New<TByteReader>(cut))));

  // A single-row buffer loaded again and again, then set.
  TPmRowBuffer s, t;
  s.AssignFrom(&m);
  s.SetMemoData(1, String(1000, u'x'));
  IPtr<TByteWriter> w2(::New<TByteWriter>());
  s.NetSaveS(w2);
  // Each load replaces the values of the one before, so a block forgotten in any round would show
  // up as a leak.
  for (int i = 0; i < 200; ++i) t.NetLoad(IPtr<IPmTCPReader>(::New<TByteReader>(w2->Bytes())));
  t.SetMemoData(1, u"set");
  EXPECT_EQ(t.GetMemoData(1), u"set");
}

TEST(RowBufferNet, RoundTripsOverTheByteWire) {
  TPmMultiRowsBuffer m;
  AddFields(m, {{u"I", dtInteger, -1}, {u"F", dtFloat, -1}, {u"S", dtString, 20}, {u"M", dtMemo, -1},
                {u"V", dtVarBytes, -1}, {u"L", dtInt64, -1}});
  for (Integer i = 0; i < 50; ++i) {
    m.NewRow();
    // The first argument says whether there is a value: rows 0, 3, 6 and so on hold i, the others
    // are null.
    m.SetIntDataN(0, TMaybe<Integer>(i % 3 == 0, i));
    m.SetFloatData(1, i / 4.0);
    m.SetStrData(2, u"row " + IntToStr(i));
    m.SetMemoData(3, String(static_cast<size_t>(i), u'm'));
    TBytes bytes(static_cast<size_t>(i % 5), static_cast<uint8_t>(i));
    m.SetBlobData(4, bytes.data(), static_cast<Integer>(bytes.size()));
    // The shift puts the value above 32 bits for every row but the first, so a truncated integer
    // would be noticed.
    m.SetIntData(5, Int64(i) << 40);
  }
  IPtr<TByteWriter> w(::New<TByteWriter>());
  m.NetSaveS(w);
  TPmMultiRowsBuffer n;
  IPtr<TByteReader> r(::New<TByteReader>(w->Bytes()));
  n.NetLoad(r);
  // The load must consume the message to the last byte, as anything after it on the same
  // connection would be misread otherwise.
  EXPECT_TRUE(r->AtEnd());
  ASSERT_EQ(n.RowCount(), 50);
  std::vector<String> a, b;
  // The null state is added to the text so that it is compared as well as the values.
  m.Each([&](TPmCustomRowBuffer* x) { a.push_back(x->Text(false) + (x->GetIntDataN(0).fIsJust ? u"" : u"null")); });
  n.Each([&](TPmCustomRowBuffer* x) { b.push_back(x->Text(false) + (x->GetIntDataN(0).fIsJust ? u"" : u"null")); });
  EXPECT_EQ(a, b);

  TPmRowBuffer s, t;
  s.AssignFrom(&m);
  IPtr<TByteWriter> w2(::New<TByteWriter>());
  s.NetSaveS(w2);
  t.NetLoad(IPtr<IPmTCPReader>(::New<TByteReader>(w2->Bytes())));
  EXPECT_EQ(t.Text(true), s.Text(true));
}

// A forged row count reserves no more than the rows that really arrive allow; a true one
// still loads every row, the block growing up to the count.
TEST(RowBufferNet, AForgedRowCountReservesLittle) {
  struct {
    Integer chars;  // of one string field: the record size
    Integer forged;
  } cases[] = {{8 * 1024 * 1024 - 8, 1000000000}, {1, 1000000000}, {1000, 2147483647}};
  for (const auto& c : cases)
    for (Integer held : {0, 3}) {  // a buffer loaded before keeps the room of its rows, no more
      TPmMultiRowsBuffer m;
      AddFields(m, {{u"S", dtString, c.chars}});
      for (Integer i = 0; i < held; ++i) m.NewRow();
      // A message with the held rows, loaded first so that the buffer already has room when the
      // false count arrives.
      const std::vector<TWireEntry> rows = Record(m, true)->Entries();
      m.ClearRowsData();
      std::vector<TWireEntry> entries = Record(m, true)->Entries();
      ASSERT_EQ(entries.back().Kind, TWireKind::Integer);
      entries.back().Value = c.forged;  // the row count comes last when no row follows
      TPmMultiRowsBuffer n;
      if (held) n.NetLoad(IPtr<IPmTCPReader>(::New<TRecordingReader>(rows)));
      // The rows announced never come, so the reader runs out and the load has to fail.
      EXPECT_ANY_THROW(n.NetLoad(IPtr<IPmTCPReader>(::New<TRecordingReader>(entries)))) << c.chars;
      // The room left may be at most 1 MiB or that of the rows held before, whichever is larger,
      // and a single record is allowed even if it is bigger than 1 MiB. The product is taken in 64
      // bits because rows times record size can exceed 32.
      EXPECT_LE(static_cast<Int64>(n.AvailableRows()) * n.Structure()->RecordSize(),
                std::max<Int64>(1024 * 1024, std::max(1, held) * Int64(n.Structure()->RecordSize())))
          << c.chars << " " << held;
    }
  TPmMultiRowsBuffer m;
  AddFields(m, {{u"I", dtInteger, -1}, {u"S", dtString, 1000}});
  // At 1000 characters a row these records need more than 1 MiB together, so the block has to grow
  // during the load.
  for (Integer i = 0; i < 3000; ++i) {
    m.NewRow();
    m.SetIntData(0, i);
    m.SetStrData(1, String(static_cast<size_t>(i % 1000), u'x'));
  }
  TPmMultiRowsBuffer n;
  n.NetLoad(Replay(Record(m, true)));
  EXPECT_EQ(n.RowCount(), 3000);
  // Growth stops at the announced count instead of doubling past it.
  EXPECT_EQ(n.AvailableRows(), 3000);
  Integer wrong = 0;
  n.Each([&](TPmCustomRowBuffer* b, Integer i) {
    wrong += b->GetIntData(0) != i || b->GetStrData(1) != String(static_cast<size_t>(i % 1000), u'x');
  });
  EXPECT_EQ(wrong, 0);
}

// A buffer loaded again keeps its block and its values' room for the next rows: loads of
// more, fewer, no rows and another structure read exactly what came, and a load that fails
// over the stale room leaves none of the earlier rows readable (ASan watches the values).
TEST(RowBufferNet, LoadingAgainReadsOnlyWhatCame) {
  // Fills a buffer with tagged rows and returns its message. It adds the fields itself, so it is
  // called once for each buffer.
  auto fill = [](TPmMultiRowsBuffer& b, Integer rows, const String& tag) {
    AddFields(b, {{u"I", dtInteger, -1}, {u"M", dtMemo, -1}, {u"S", dtString, 4}});
    for (Integer i = 0; i < rows; ++i) {
      b.NewRow();
      b.SetIntData(0, i);
      b.SetMemoData(1, tag + IntToStr(i));
      b.SetStrData(2, tag);
    }
    IPtr<TByteWriter> w(::New<TByteWriter>());
    b.NetSaveS(w);
    return w->Bytes();
  };
  auto rows = [](TPmMultiRowsBuffer& b) {
    std::vector<String> out;
    b.Each([&](TPmCustomRowBuffer* x) { out.push_back(x->Text(false)); });
    return out;
  };
  TPmMultiRowsBuffer many, few, none, big, other;
  const TBytes manyBytes = fill(many, 5000, u"many");
  const TBytes fewBytes = fill(few, 7, u"few");
  const TBytes noneBytes = fill(none, 0, u"");
  // The returned message is not used, because the second memo is replaced below and the buffer
  // saved again.
  fill(big, 3, u"big");
  big.FirstRow();
  big.NextRow();
  big.SetMemoData(1, String(300000, u'b'));  // larger than the room the values had
  IPtr<TByteWriter> bw(::New<TByteWriter>());
  big.NetSaveS(bw);
  const TBytes bigBytes = bw->Bytes();
  AddFields(other, {{u"X", dtFloat, -1}, {u"Y", dtMemo, -1}});
  other.NewRow();
  other.SetFloatData(0, 2.5);
  other.SetMemoData(1, u"other");
  IPtr<TByteWriter> ow(::New<TByteWriter>());
  other.NetSaveS(ow);
  const TBytes otherBytes = ow->Bytes();

  // The order matters: each load meets the room left by the previous one. The steps go to the
  // same, fewer and more rows, to a value too large for the old room, to no rows and to another
  // structure, and return to the large message in between.
  struct {
    const TBytes* message;
    TPmMultiRowsBuffer* source;
  } steps[] = {{&manyBytes, &many}, {&manyBytes, &many},  {&fewBytes, &few},     {&manyBytes, &many},
               {&bigBytes, &big},   {&manyBytes, &many},  {&bigBytes, &big},     {&noneBytes, &none},
               {&manyBytes, &many}, {&otherBytes, &other}, {&manyBytes, &many}};
  TPmMultiRowsBuffer n;
  for (size_t i = 0; i < std::size(steps); ++i) {
    n.NetLoad(IPtr<IPmTCPReader>(::New<TByteReader>(*steps[i].message)));
    ASSERT_EQ(rows(n), rows(*steps[i].source)) << i;
    // After the message without rows there is no first row to set.
    if (n.RowCount() > 0) {
      n.FirstRow();
      n.SetMemoData(1, u"set after the load");  // a block of its own among loaded values
    }
  }

  // Cut in the middle of the rows: the rows read whole stay, the rest of the room is empty.
  TBytes cut(manyBytes.begin(), manyBytes.begin() + static_cast<std::ptrdiff_t>(manyBytes.size() / 2));
  EXPECT_ANY_THROW(n.NetLoad(IPtr<IPmTCPReader>(::New<TByteReader>(cut))));
  // Makes sure the cut fell among the rows: at least one came in whole and not all 5000 did.
  ASSERT_GT(n.RowCount(), 1);
  ASSERT_LT(n.RowCount(), 5000);
  Integer wrong = 0;
  n.FirstRow();
  // Walks the whole allocated block, not just the counted rows, because stale values could remain
  // in the room behind them.
  for (Integer i = 0; static_cast<Int64>(i + 1) * n.Structure()->RecordSize() <= n.GetAllocationSize(); ++i) {
    // The last counted row is the one the cut interrupted. With a count of 10, rows 0 to 8 must
    // hold their data, and row 9 and all the room after it must read as an empty memo and 0.
    const bool whole = i < n.RowCount() - 1;
    wrong += n.GetMemoData(1) != (whole ? u"many" + IntToStr(i) : String()) || n.GetIntData(0) != (whole ? i : 0);
    n.NextRow();
  }
  EXPECT_EQ(wrong, 0);
  // A header that fails leaves the buffer empty.
  TBytes header(otherBytes.begin(), otherBytes.begin() + 3);
  EXPECT_ANY_THROW(n.NetLoad(IPtr<IPmTCPReader>(::New<TByteReader>(header))));
  EXPECT_EQ(n.RowCount(), 0);
  // The buffer must still be usable after both failures.
  n.NetLoad(IPtr<IPmTCPReader>(::New<TByteReader>(fewBytes)));
  EXPECT_EQ(rows(n), rows(few));
}

TEST(RowBufferNet, BrokenMessagesFailCleanly) {
  TPmMultiRowsBuffer m;
  AddFields(m, {{u"I", dtInteger, -1}, {u"M", dtMemo, -1}});
  m.NewRow();
  m.SetMemoData(1, u"abc");
  IPtr<TByteWriter> w(::New<TByteWriter>());
  m.NetSaveS(w);
  const TBytes& all = w->Bytes();
  // Tries every length from nothing to one byte short of the whole. Each must raise an exception,
  // so no shortened message can pass for a complete one; a new buffer each time keeps the cuts
  // independent.
  for (size_t cut = 0; cut < all.size(); ++cut) {
    TPmMultiRowsBuffer n;
    TBytes part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_ANY_THROW(n.NetLoad(IPtr<IPmTCPReader>(::New<TByteReader>(part)))) << cut;
  }
}

}  // namespace
