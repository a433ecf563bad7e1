// Single-row buffers: typed access with its conversions and errors, null flags, out-of-line
// values and their ownership, the text dump.
#include <gtest/gtest.h>

#include <cmath>

#include "backend/uData.h"
#include "runtime/uError.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Streams.h"
#include "sys/system/Strings.h"

namespace {

struct TRowFieldSpec {
  const char16_t* Name;
  TPmDataType Type;
  Integer Chars;
};

void AddRowFields(TPmCustomRowBuffer& b, std::initializer_list<TRowFieldSpec> specs) {
  auto* s = b.Structure();
  s->BeginUpdate();
  for (const auto& f : specs) s->AddNewField()->Init(f.Name, f.Type, f.Chars);
  s->CalculateRecordSize();
  s->EndUpdate();
}

enum { fInt, fInt64, fFloat, fStr, fMemo, fBytes, fDate };

void AddAll(TPmCustomRowBuffer& b) {
  AddRowFields(b, {{u"I", dtInteger, -1}, {u"L", dtInt64, -1}, {u"F", dtFloat, -1}, {u"NAME", dtString, 5},
                {u"M", dtMemo, -1}, {u"V", dtVarBytes, -1}, {u"D", dtDate, -1}});
}

String ErrorText(const std::function<void()>& f, Integer* code = nullptr) {
  try {
    f();
  } catch (const PmError& e) {
    if (code) *code = e.ErrorCode();
    return e.Message();
  } catch (const EAssertionFailed& e) {
    if (code) *code = -1;
    return e.Message();
  }
  return u"(none)";
}

TEST(RowBuffer, NewBufferReadsZeroValuesThatAreNotNull) {
  TPmRowBuffer b;
  AddAll(b);
  EXPECT_TRUE(b.IsRowBufferNil());
  auto v = b.GetIntDataN(fInt);
  EXPECT_FALSE(b.IsRowBufferNil());
  EXPECT_TRUE(v.fIsJust);
  EXPECT_EQ(v.fValue, 0);
  EXPECT_EQ(b.GetStrData(fStr), u"");
  Integer size = -1;
  EXPECT_EQ(b.GetBlobData(fBytes, size), nullptr);
  EXPECT_EQ(size, 0);
}

TEST(RowBuffer, NullFlagsThroughTheNForms) {
  TPmRowBuffer b;
  AddAll(b);
  b.SetIntDataN(fInt, TMaybe<Integer>(true, 5));
  auto v = b.GetIntDataN(fInt);
  EXPECT_FALSE(v.fIsJust);
  EXPECT_EQ(v.fValue, 5);
  EXPECT_EQ(b.GetIntData(fInt), 5);
  b.SetIntData(fInt, 6);
  EXPECT_TRUE(b.GetIntDataN(fInt).fIsJust);
  b.SetStrDataN(fStr, TMaybe<String>(true, u"ab"));
  EXPECT_FALSE(b.GetStrDataN(fStr).fIsJust);
  EXPECT_EQ(b.GetStrDataN(fStr).fValue, u"ab");
  b.SetMemoDataN(fMemo, TMaybe<String>(true, u"xy"));
  EXPECT_FALSE(b.GetMemoDataN(fMemo).fIsJust);
  EXPECT_EQ(b.GetMemoData(fMemo), u"xy");
}

TEST(RowBuffer, NumericConversionTable) {
  TPmRowBuffer b;
  AddAll(b);
  b.SetIntData(fInt, -7);
  EXPECT_EQ(b.GetInt64Data(fInt), -7);
  EXPECT_EQ(b.GetFloatData(fInt), -7.0);
  b.SetIntData(fInt64, Int64(-2147483648LL));
  EXPECT_EQ(b.GetIntData(fInt64), -2147483647 - 1);
  EXPECT_EQ(b.GetFloatData(fInt64), -2147483648.0);
  struct {
    double Value;
    Integer AsInt;
    Int64 AsInt64;
  } floats[] = {{3.9, 3, 3}, {-3.9, -3, -3}, {4294967297.0, 1, 4294967297LL}, {0.0, 0, 0}};
  for (const auto& c : floats) {
    SCOPED_TRACE(c.Value);
    b.SetFloatData(fFloat, c.Value);
    EXPECT_EQ(b.GetIntData(fFloat), c.AsInt);
    EXPECT_EQ(b.GetInt64Data(fFloat), c.AsInt64);
    b.SetFloatData(fDate, c.Value);
    EXPECT_EQ(b.GetIntData(fDate), c.AsInt);
  }
  b.SetFloatData(fFloat, NAN);
  EXPECT_EQ(b.GetIntData(fFloat), 0);  // no undefined conversion
}

TEST(RowBuffer, ConversionErrorsCarryTheExactTexts) {
  TPmRowBuffer b;
  AddRowFields(b, {{u"NAME", dtString, 4}, {u" ", dtString, 4}, {u"BIG", dtInt64, -1}});
  Integer code = 0;
  EXPECT_EQ(ErrorText([&] { b.GetFloatData(0); }, &code),
            u"Metoda TPmCustomRowBuffer.GetFloatData:\r\nData sloupce \"NAME\" nelze \u010D\u00EDst jako typ \"dtFloat\", "
            u"data na\u010Dten\u00E1 z datab\u00E1ze jsou typu \"dtString\".");
  EXPECT_EQ(code, 12200);
  EXPECT_EQ(ErrorText([&] { b.GetIntDataN(1); }),
            u"Metoda TPmCustomRowBuffer.GetIntData:\r\nData sloupce \"<nezn\u00E1m\u00FD n\u00E1zev>\" nelze \u010D\u00EDst "
            u"jako typ \"dtInteger\", data na\u010Dten\u00E1 z datab\u00E1ze jsou typu \"dtString\".");
  b.SetIntData(2, Int64(2147483648LL));
  EXPECT_EQ(ErrorText([&] { b.GetIntData(2); }, &code),
            u"Metoda TPmCustomRowBuffer.GetIntData:\r\nData sloupce \"BIG\" nelze \u010D\u00EDst jako typ \"dtInteger\", "
            u"data na\u010Dten\u00E1 z datab\u00E1ze jsou typu \"dtInt64\" a obsahuj\u00ED v\u011Bt\u0161\u00ED hodnotu, ne\u017E "
            u"se vejde do typu Integer.");
  EXPECT_EQ(code, 12200);
  EXPECT_NE(ErrorText([&] { b.GetInt64Data(0); }).find(u"TPmCustomRowBuffer.GetInt64Data"), String::npos);
}

TEST(RowBuffer, DataAsStringAndBooleans) {
  TPmRowBuffer b;
  AddAll(b);
  b.SetIntData(fInt, 42);
  b.SetIntData(fInt64, Int64(-5));
  b.SetFloatData(fFloat, 1.5);
  b.SetStrData(fStr, u"a");
  b.SetMemoData(fMemo, u"memo");
  EXPECT_EQ(b.GetDataAsString(fInt), u"42");
  EXPECT_EQ(b.GetDataAsString(fInt64), u"-5");
  EXPECT_EQ(b.GetDataAsString(fStr), u"a");
  EXPECT_EQ(b.GetDataAsString(fMemo), u"memo");
  EXPECT_FALSE(b.GetDataAsString(fFloat).empty());
  Integer code = 0;
  EXPECT_EQ(ErrorText([&] { b.GetDataAsString(fBytes); }, &code), u"Data typu BLOB nelze vr\u00E1tit jako text");
  EXPECT_EQ(code, 12202);
  ErrorText([&] { b.GetDataAsString(fDate); }, &code);
  EXPECT_EQ(code, -1);
  EXPECT_TRUE(b.GetBoolData(fStr));
  for (const char16_t* t : {u"N", u"x", u"AA", u""}) {
    b.SetStrData(fStr, t);
    EXPECT_FALSE(b.GetBoolData(fStr));
  }
  b.SetBoolData(fStr, true);
  EXPECT_EQ(b.GetStrData(fStr), u"A");
}

TEST(RowBuffer, RefusesWhatDoesNotFitTheField) {
  TPmRowBuffer b;
  AddAll(b);
  b.SetStrData(fStr, u"12345");  // capacity of 5 characters
  struct {
    const char* What;
    std::function<void()> Call;
  } cases[] = {
      {"too long a text", [&] { b.SetStrData(fStr, u"123456"); }},
      {"Int64 into an Integer field", [&] { b.SetIntData(fInt, Int64(1)); }},
      {"text of an Integer field", [&] { b.GetStrData(fInt); }},
      {"blob of an Integer field", [&] { b.GetBlobBytes(fInt); }},
      {"in-place value over a blob", [&] { b.SetIntData(fBytes, 1); }},
      {"blob into a string field", [&] { b.SetBlobData(fStr, "x", 1); }},
      {"index outside", [&] { b.GetIntData(7); }},
      {"negative index", [&] { b.SetIntData(-1, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_NE(ErrorText(c.Call).find(u"Check structure!"), String::npos);
  }
  EXPECT_EQ(b.GetStrData(fStr), u"12345");
  // A stored length beyond the capacity or odd can only come from a peer.
  b.Structure()->GetField(fStr)->fBufferSize = 7;
  EXPECT_NE(ErrorText([&] { b.GetStrData(fStr); }).find(u"Check structure!"), String::npos);
}

TEST(RowBuffer, OutOfLineValuesAreOwnedByTheRecord) {
  TPmRowBuffer a;
  AddAll(a);
  a.SetMemoData(fMemo, u"ab");
  Integer size = 0;
  a.GetBlobData(fMemo, size);
  EXPECT_EQ(size, 4);
  TBytes bytes(100, 7);
  a.SetBlobData(fBytes, bytes.data(), 100);
  EXPECT_EQ(a.GetDataSize(), a.Structure()->RecordSize() + 104);
  EXPECT_EQ(a.GetAllocatedSize(fBytes), 112);

  TPmRowBuffer copy;
  copy.AssignFrom(&a);
  copy.SetMemoData(fMemo, u"changed");
  EXPECT_EQ(a.GetMemoData(fMemo), u"ab");
  EXPECT_EQ(copy.GetBlobBytes(fBytes), bytes);
  EXPECT_NE(copy.GetBlobData(fBytes, size), a.GetBlobData(fBytes, size));

  TMemoryStream empty;
  a.SetBlobData(fBytes, &empty);
  EXPECT_EQ(a.GetBlobData(fBytes, size), nullptr);
  EXPECT_EQ(size, 0);
  TMemoryStream out;
  copy.GetBlobData(fBytes, &out);
  EXPECT_EQ(out.GetSize(), 100);
  copy.Clear();
  EXPECT_TRUE(copy.IsRowBufferNil());
  EXPECT_THROW(a.AssignFrom(nullptr), EAssertionFailed);
}

// Rows filled one by one keep their first out-of-line values in the shared arena, not a heap
// block each; a value set again takes a block of its own, and a place emptied and set again
// and again stops taking the arena once it has dropped enough of it.
TEST(RowBuffer, FilledRowsShareTheArenaUntilItDropsTooMuch) {
  TPmMultiRowsBuffer b;
  AddAll(b);
  for (Integer i = 0; i < 1000; ++i) {
    b.NewRow();
    b.SetIntData(fInt, i);
    b.SetMemoData(fMemo, u"memo " + IntToStr(i));
    const TBytes bytes(static_cast<size_t>(i % 7), 3);
    b.SetBlobData(fBytes, bytes.data(), static_cast<Integer>(bytes.size()));
  }
  EXPECT_EQ(b.HeapValueCount(), 0);
  b.SetMemoData(fMemo, u"again");
  EXPECT_EQ(b.HeapValueCount(), 1);
  b.FirstRow();
  for (Integer i = 0; i < 999; ++i) {
    ASSERT_EQ(b.GetMemoData(fMemo), u"memo " + IntToStr(i));
    ASSERT_EQ(b.GetBlobBytes(fBytes), TBytes(static_cast<size_t>(i % 7), 3));
    b.NextRow();
  }
  EXPECT_EQ(b.GetMemoData(fMemo), u"again");

  const String big(4096, u'x');
  for (Integer i = 0; i < 300; ++i) {
    b.SetMemoData(fMemo, String());
    b.SetMemoData(fMemo, big);
  }
  EXPECT_EQ(b.HeapValueCount(), 1);
  EXPECT_EQ(b.GetMemoData(fMemo), big);
  b.Clear();
  EXPECT_EQ(b.HeapValueCount(), 0);

  // A row copied again and again into the current row frees its values before it takes the
  // new ones: the same bound.
  TPmRowBuffer source;
  AddAll(source);
  source.SetMemoData(fMemo, big);
  b.NewRow();
  for (Integer i = 0; i < 300; ++i) b.AssignFrom(&source);
  EXPECT_EQ(b.HeapValueCount(), 1);
  EXPECT_EQ(b.GetMemoData(fMemo), big);
}

// A block grows without zeroing its new room: a row is zeroed when it is first reached, so
// a row past the filled ones, or one the block lost and got back, reads as a new row does
// (the heap's used memory behind it notwithstanding).
TEST(RowBuffer, RowsFirstReachedReadAsNew) {
  {
    // Used memory for the blocks below to take.
    TPmMultiRowsBuffer used;
    AddAll(used);
    for (Integer i = 0; i < 200; ++i) {
      used.NewRow();
      used.SetIntData(fInt, 7);
      used.SetStrData(fStr, u"abcde");
    }
  }
  TPmMultiRowsBuffer b;
  AddAll(b);
  const Int64 size = b.Structure()->RecordSize();
  for (Integer i = 0; i < 150; ++i) {
    b.NewRow();
    b.SetIntData(fInt, i + 1);
  }
  EXPECT_EQ(b.AvailableRows(), 200);
  EXPECT_EQ(b.InitializedBytes(), 150 * size);  // the room after the rows was not written
  auto expectNew = [&](Integer row) {
    SCOPED_TRACE(row);
    b.FirstRow();
    for (Integer i = 0; i < row; ++i) b.NextRow();
    EXPECT_EQ(b.GetIntDataN(fInt).fIsJust, true);
    EXPECT_EQ(b.GetIntData(fInt), 0);
    EXPECT_EQ(b.GetStrData(fStr), u"");
    EXPECT_EQ(b.GetMemoData(fMemo), u"");
    Integer n = -1;
    EXPECT_EQ(b.GetBlobData(fBytes, n), nullptr);
    EXPECT_EQ(n, 0);
  };
  expectNew(150);
  EXPECT_EQ(b.InitializedBytes(), 151 * size);
  b.FirstRow();
  EXPECT_EQ(b.GetIntData(fInt), 1);

  b.ReallocRowBuffer(static_cast<Integer>(10 * size), false);
  b.ReallocRowBuffer(static_cast<Integer>(150 * size), false);
  EXPECT_EQ(b.InitializedBytes(), 10 * size);
  for (Integer i = 0; i < 10; ++i) {
    b.NextRow();
    if (i < 9) {
      EXPECT_EQ(b.GetIntData(fInt), i + 2);
    }
  }
  expectNew(10);
  expectNew(20);  // past a row never reached since the block grew back
}

// The row NewRow makes is checked whole once; its setters and getters skip the row's own
// checks, yet refuse what the checked path refuses once the record size or the block
// changes under it.
TEST(RowBuffer, NewRowIsCheckedOnceUntilItsPlaceChanges) {
  TPmMultiRowsBuffer b;
  AddAll(b);
  const Integer size = b.Structure()->RecordSize();
  b.NewRow();
  EXPECT_TRUE(b.RowSettled());
  b.SetFloatData(fDate, 2.5);
  b.NewRow();
  b.FirstRow();
  EXPECT_FALSE(b.RowSettled());
  EXPECT_EQ(b.GetFloatData(fDate), 2.5);
  b.NextRow();
  EXPECT_TRUE(b.RowSettled());

  // The date, the last field, no longer fits the record.
  b.Structure()->IncRecordSize(-9);
  EXPECT_NE(ErrorText([&] { b.SetFloatData(fDate, 1.0); }).find(u"Check structure!"), String::npos);
  EXPECT_NE(ErrorText([&] { b.GetFloatData(fDate); }).find(u"Check structure!"), String::npos);
  b.Structure()->IncRecordSize(9);
  b.SetFloatData(fDate, 1.0);

  // The block shrinks under the first row (in place, where the heap allows).
  TPmMultiRowsBuffer c;
  AddAll(c);
  c.NewRow();
  EXPECT_TRUE(c.RowSettled());
  c.ReallocRowBuffer(size - 9, false);
  EXPECT_FALSE(c.RowSettled());
  EXPECT_NE(ErrorText([&] { c.SetFloatData(fDate, 1.0); }).find(u"Check structure!"), String::npos);
  c.SetIntData(fInt, 3);
  EXPECT_EQ(c.GetIntData(fInt), 3);
}

// Rows made one after another take NewRow's short way, and their strings and first
// out-of-line values the settled row's; what those ways cannot vouch for goes the checked
// way to the same values and refusals.
TEST(RowBuffer, FilledRowsTakeShortWaysOnlyWhereTheyHold) {
  TPmMultiRowsBuffer b;
  AddAll(b);
  for (Integer i = 0; i < 150; ++i) {
    b.NewRow();
    b.SetStrData(fStr, IntToStr(i));
    b.SetMemoData(fMemo, u"m" + IntToStr(i));
  }
  // The first row, and the first after the block grew from 100 rows, are made the checked way.
  EXPECT_EQ(b.QuickRows(), 148);
  EXPECT_EQ(b.QuickValues(), 300);
  EXPECT_NE(ErrorText([&] { b.SetStrData(fStr, u"123456"); }).find(u"Check structure!"), String::npos);
  b.FirstRow();
  for (Integer i = 0; i < 150; ++i) {
    ASSERT_EQ(b.GetStrData(fStr), IntToStr(i));
    ASSERT_EQ(b.GetMemoData(fMemo), u"m" + IntToStr(i));
    ASSERT_EQ(b.GetIntData(fInt), 0);
    b.NextRow();
  }
  // The row past them was reached and given a heap value; back on the last row made, the
  // next NewRow must free that value, not only zero the row.
  b.SetMemoData(fMemo, u"x");
  b.SetMemoData(fMemo, u"held");
  EXPECT_EQ(b.HeapValueCount(), 1);
  b.FirstRow();
  for (Integer i = 0; i < 149; ++i) b.NextRow();
  EXPECT_TRUE(b.RowSettled());
  b.NewRow();
  EXPECT_EQ(b.QuickRows(), 148);
  EXPECT_EQ(b.HeapValueCount(), 0);
  EXPECT_EQ(b.GetMemoData(fMemo), u"");
  b.SetMemoData(fMemo, u"first");
  b.SetMemoData(fMemo, u"again");  // a value set again is not a first one
  EXPECT_EQ(b.HeapValueCount(), 1);

  // Strings a class keeps out of line are not stored in line.
  TPmBatchRowsBuffer batch;
  AddRowFields(batch, {{u"S", dtString, 5}});
  for (Integer i = 0; i < 3; ++i) {
    batch.NewRow();
    batch.SetStrData(0, u"abc" + IntToStr(i));
  }
  EXPECT_EQ(batch.QuickRows(), 2);
  EXPECT_EQ(batch.QuickValues(), 3);  // the first value of each row, out of line
  batch.FirstRow();
  for (Integer i = 0; i < 3; ++i, batch.NextRow()) EXPECT_EQ(batch.GetStrData(0), u"abc" + IntToStr(i));
}

// Every setter form of the out-of-line fields, read back through every getter form.
TEST(RowBuffer, StreamAndPointerFormsOfOutOfLineFields) {
  const TBytes bytes{'a', 0, 'b', 0};  // "ab" as UTF-16LE, a memo's bytes
  struct Case {
    const char* Name;
    std::function<void(TPmRowBuffer&, Integer, TStream*)> Set;
    bool IsJust;
  };
  const Case cases[] = {
      {"pointer", [&](TPmRowBuffer& b, Integer i, TStream*) { b.SetBlobData(i, bytes.data(), 4); }, true},
      {"pointer, null",
       [&](TPmRowBuffer& b, Integer i, TStream*) { b.SetBlobDataN(i, TMaybe<const void*>(true, bytes.data()), 4); },
       false},
      {"stream", [](TPmRowBuffer& b, Integer i, TStream* s) { b.SetBlobData(i, s); }, true},
      {"stream, null", [](TPmRowBuffer& b, Integer i, TStream* s) { b.SetBlobDataN(i, TMaybe<TStream*>(true, s)); },
       false},
      {"memo pointer", [&](TPmRowBuffer& b, Integer i, TStream*) { b.SetMemoData(i, bytes.data(), 4); }, true},
      {"memo stream, null",
       [](TPmRowBuffer& b, Integer i, TStream* s) { b.SetMemoDataN(i, TMaybe<TStream*>(true, s)); }, false},
  };
  for (const Case& c : cases) {
    for (Integer field : {Integer(fBytes), Integer(fMemo)}) {
      SCOPED_TRACE(std::string(c.Name) + (field == fMemo ? " into a memo" : " into var-bytes"));
      TPmRowBuffer b;
      AddAll(b);
      TBytesStream in(bytes);
      in.SetPosition(in.GetSize());  // read from the start whatever the position
      c.Set(b, field, &in);
      EXPECT_EQ(b.GetBlobBytesN(field).fIsJust, c.IsJust);
      EXPECT_EQ(b.GetBlobBytes(field), bytes);
      Integer size = 0;
      TMaybe<const void*> p = b.GetMemoDataN(field, size);
      EXPECT_EQ(p.fIsJust, c.IsJust);
      EXPECT_EQ(size, 4);
      TBytesStream out(TBytes(9, 1));  // its size follows the value
      TMaybe<TStream*> s = b.GetMemoDataN(field, &out);
      EXPECT_EQ(s.fIsJust, c.IsJust);
      EXPECT_EQ(s.fValue, &out);
      EXPECT_EQ(out.Bytes(), bytes);
      EXPECT_EQ(b.GetMemoDataN(field).fIsJust, c.IsJust);
      EXPECT_EQ(b.GetMemoData(field), u"ab");
    }
  }
  TPmRowBuffer b;
  AddAll(b);
  EXPECT_THROW(b.SetBlobData(fBytes, static_cast<TStream*>(nullptr)), EAssertionFailed);
  TMemoryStream empty;
  EXPECT_THROW(b.SetMemoData(fInt, &empty), EAssertionFailed);
}

TEST(RowBuffer, DataSizeOfTheExample) {
  TPmRowBuffer b;
  AddRowFields(b, {{u"S", dtString, 6}, {u"V", dtVarBytes, -1}});
  EXPECT_EQ(b.Structure()->RecordSize(), 30);
  EXPECT_EQ(b.GetDataSize(), 30);
  TBytes bytes(100, 1);
  b.SetBlobData(1, bytes.data(), 100);
  EXPECT_EQ(b.GetDataSize(), 130);
}

TEST(RowBuffer, TextDump) {
  TPmRowBuffer b;
  AddRowFields(b, {{u"ID", dtInteger, -1}, {u"NAME", dtString, 4}});
  b.SetIntData(0, 7);
  b.SetStrDataN(1, TMaybe<String>(true, u"Ab"));  // null fields show their value
  EXPECT_EQ(b.Text(false), u"ID=7;NAME=Ab;");
  EXPECT_EQ(b.Text(true), u"ID=7;\r\nNAME=Ab;");
  TPmRowBuffer c;
  AddRowFields(c, {{u"V", dtVarBytes, -1}, {u"M", dtMemo, -1}, {u"L", dtInt64, -1}});
  const uint8_t raw[] = {0x0A, 0xFF};
  c.SetBlobData(0, raw, 2);
  c.SetMemoData(1, u"m");
  c.SetIntData(2, Int64(-1));
  EXPECT_EQ(c.Text(false), u"V=0AFF;M=m;L=-1;");
}

TEST(RowBuffer, StructureChangeClearsThePlainBuffer) {
  TPmRowBuffer b;
  AddAll(b);
  b.SetMemoData(fMemo, u"x");
  AddRowFields(b, {{u"X", dtInteger, -1}});
  EXPECT_TRUE(b.IsRowBufferNil());
  EXPECT_EQ(b.GetMemoData(fMemo), u"");
}

}  // namespace
