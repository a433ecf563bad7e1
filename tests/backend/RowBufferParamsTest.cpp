// Parameter, input and batch row buffers: by-name access, the builders and their
// allocation, batch structures from parameter lists, rows to parameters.
#include <gtest/gtest.h>

#include "backend/support/Wires.h"
#include "backend/uData.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Streams.h"
#include "sys/system/Strings.h"

namespace {

// The list comes back owned, with types and names set in the order given but no values, so a test
// can reach a parameter by its position in the braces and must set values itself.
TOwned<TPmParameters> Params(std::initializer_list<std::pair<const char16_t*, TPmDataType>> specs) {
  TOwned<TPmParameters> p(New<TPmParameters>());
  for (const auto& [name, type] : specs) p->NewFromDataType(type, name);
  return p;
}

// The cast is unchecked, so the list must hold TPmParameter members. The pointer is borrowed and
// lives as long as the list.
TPmParameter* At(TPmParameters* p, Integer i) { return static_cast<TPmParameter*>(p->Member(i)); }

TEST(InputRowBuffer, BuildersSizeFieldsToTheirValues) {
  TPmInputRowBuffer b;
  EXPECT_EQ(b.NewStrData(u"NAME", u"ab"), 0);
  // One byte for the null flag, four for the length word and two per character: 1 + 4 + 2 * 2 = 9.
  EXPECT_EQ(b.Structure()->GetField(0)->fBufferSize, 9);
  EXPECT_EQ(b.Structure()->RecordSize(), 9);
  EXPECT_EQ(b.DataSize(), 1024);
  EXPECT_EQ(b.GetStrData(u"name"), u"ab");
  b.NewStrData(u"FIRM_ID", u"");
  // An empty text would need just the length word, but the name ends in _ID, so the field gets
  // room for ten characters: 4 + 2 * 10 = 24.
  EXPECT_EQ(b.Structure()->GetField(1)->GetValueSize(), 24);
  TGUID g = ZOZGuid::CreateNew();
  b.NewGuidData(u"G", g);
  // A packed GUID has 26 characters, hence 4 + 2 * 26 = 56.
  EXPECT_EQ(b.Structure()->GetField(2)->GetValueSize(), 56);
  EXPECT_EQ(b.GetStrData(2), ZOZGuid::Pack(g));
  b.NewBoolData(u"FLAG", true);
  // Booleans are kept as a one-letter string, "A" for true: 4 + 2 = 6 bytes.
  EXPECT_EQ(b.Structure()->GetField(3)->GetValueSize(), 6);
  EXPECT_EQ(b.GetStrData(u"FLAG"), u"A");
  b.NewFloatData(u"AT", 2.5, dtDateTime);
  EXPECT_EQ(b.Structure()->GetField(4)->fDataType, dtDateTime);
  // The first TMaybe argument is the null flag here, so true stores a null and fIsJust reads back
  // false.
  b.NewIntDataN(u"N", TMaybe<Integer>(true, 3));
  EXPECT_FALSE(b.GetIntDataN(u"N").fIsJust);
  EXPECT_THROW(b.GetIntData(u"MISSING"), EAssertionFailed);
  // The type argument must suit a floating-point value: dtDateTime passed above, dtInteger is
  // refused.
  EXPECT_THROW(b.NewFloatData(u"X", 1, dtInteger), EAssertionFailed);
  // Only the buffer's own operations change its structure.
  EXPECT_THROW(b.Structure()->AddNewField(), EAssertionFailed);
  IPtr<TRecordingWriter> w(::New<TRecordingWriter>());
  EXPECT_THROW(b.NetSave(w), EAssertionFailed);
}

TEST(InputRowBuffer, StreamBuildersReadTheWholeStream) {
  TPmInputRowBuffer b;
  TBytesStream s(TBytes{'x', 0, 'y', 0});
  // Starting halfway shows that the builders rewind. The same stream then serves three calls,
  // although the first one has already read it to the end.
  s.SetPosition(2);
  EXPECT_EQ(b.NewBlobData(u"V", &s), 0);
  EXPECT_EQ(b.NewMemoDataN(u"M", TMaybe<TStream*>(true, &s)), 1);
  EXPECT_EQ(b.NewMemoData(u"T", &s), 2);
  EXPECT_EQ(b.Structure()->GetField(0)->fDataType, dtVarBytes);
  EXPECT_EQ(b.Structure()->GetField(1)->fDataType, dtMemo);
  EXPECT_EQ(b.GetBlobBytes(0), s.Bytes());
  // A null flag does not discard the value: the N form reports null, while the plain getter still
  // returns the text.
  EXPECT_FALSE(b.GetMemoDataN(1).fIsJust);
  EXPECT_EQ(b.GetMemoData(1), u"xy");
  EXPECT_TRUE(b.GetMemoDataN(2).fIsJust);
  TMemoryStream empty;
  // Empty is not null: with the flag false the field reads as present, with zero bytes.
  b.NewBlobDataN(u"E", TMaybe<TStream*>(false, &empty));
  EXPECT_TRUE(b.GetBlobBytesN(3).fIsJust);
  EXPECT_TRUE(b.GetBlobBytes(3).empty());
  // The refusal must come before a field is added, or the count below would be 5.
  EXPECT_THROW(b.NewMemoData(u"Z", static_cast<TStream*>(nullptr)), EAssertionFailed);
  EXPECT_EQ(b.Structure()->FieldCount(), 4);
}

TEST(InputRowBuffer, AllocationGrowsToTwiceTheNeedAndKeepsValues) {
  TPmInputRowBuffer b;
  Integer i = 0;
  // An integer field takes 5 bytes, so the loop stops at 204 fields and 1020 bytes, the last size
  // that still fits the first allocation of 1024.
  for (; b.Structure()->RecordSize() + 5 <= 1024; ++i) b.NewIntData(u"F" + IntToStr(i), i);
  EXPECT_EQ(b.DataSize(), 1024);
  b.NewStrData(u"LAST", String(5, u'x'));  // record now over 1024 bytes
  // LAST adds 1 + 4 + 2 * 5 = 15 bytes, giving a record of 1035 and an allocation of 2070. The
  // values written before the growth must survive it.
  EXPECT_EQ(b.DataSize(), 2 * b.Structure()->RecordSize());
  for (Integer k = 0; k < i; ++k) ASSERT_EQ(b.GetIntData(k), k);
  EXPECT_EQ(b.GetStrData(u"LAST"), u"xxxxx");
}

TEST(InputRowBuffer, ParametersInAndOut) {
  auto p = Params({{u"S", dtString}, {u"OK", dtBoolean}, {u"I", dtInteger}, {u"D", dtDate}, {u"V", dtVarBytes},
                   {u"M", dtMemo}, {u"L", dtInt64}});
  At(p.get(), 0)->SetAsString(u"text");
  At(p.get(), 1)->SetAsBoolean(true);
  At(p.get(), 2)->SetAsInteger(5);
  At(p.get(), 3)->SetAsDateTime(TDateTime(40000.5));
  At(p.get(), 4)->SetAsBytes(TBytes{1, 2, 3});
  At(p.get(), 5)->SetAsString(u"q");
  // Too large for 32 bits, so a detour through Integer anywhere on the way would show in the final
  // comparison.
  At(p.get(), 6)->SetAsInt64(Int64(1) << 40);
  TPmInputRowBuffer b;
  // A null list is accepted and adds nothing, whereas a null single parameter is an error.
  b.NewFromParams(nullptr);
  EXPECT_EQ(b.Structure()->FieldCount(), 0);
  EXPECT_THROW(b.NewFromParam(nullptr), EAssertionFailed);
  b.NewFromParams(p.get());
  // Field types can differ from parameter types: the boolean becomes a string holding "A", and the
  // date becomes dtFloat.
  EXPECT_EQ(b.Structure()->GetField(1)->fDataType, dtString);
  EXPECT_EQ(b.GetStrData(1), u"A");
  EXPECT_EQ(b.Structure()->GetField(3)->fDataType, dtFloat);

  auto back = Params({{u"D", dtDate}});
  // The dtFloat field fills a parameter declared as dtDate, and the .5, the time of day, must not
  // be lost.
  b.GetParamData(3, At(back.get(), 0));
  EXPECT_EQ(double(At(back.get(), 0)->GetAsDateTime()), 40000.5);

  TPmInputRowBuffer copy;
  copy.Assign(&b);
  EXPECT_EQ(copy.Text(false), b.Text(false));
  TOwned<TPmParameters> out(New<TPmParameters>());
  copy.CreateParameters(out.get());
  ASSERT_EQ(out->Count(), 7);
  // Memo stays distinct from string on the way back to parameters, though both are read with
  // GetAsString.
  EXPECT_EQ(At(out.get(), 5)->DataType(), dtMemo);
  EXPECT_EQ(At(out.get(), 5)->GetAsString(), u"q");
  EXPECT_EQ(At(out.get(), 4)->GetAsBytes(), (TBytes{1, 2, 3}));
  EXPECT_EQ(At(out.get(), 6)->GetAsInt64(), Int64(1) << 40);

  IPtr<TByteWriter> w(::New<TByteWriter>());
  // This buffer kind is written with NetSaveS, as NetSave asserts. The receiver starts without
  // fields, so the structure has to travel with the values.
  copy.NetSaveS(w);
  TPmInputRowBuffer loaded;
  loaded.NetLoad(IPtr<IPmTCPReader>(::New<TByteReader>(w->Bytes())));
  EXPECT_EQ(loaded.Text(true), copy.Text(true));
  // Clear drops the fields and the allocation too, not just the values.
  copy.Clear();
  EXPECT_EQ(copy.Structure()->FieldCount(), 0);
  EXPECT_EQ(copy.DataSize(), 0);
}

TEST(BatchRowsBuffer, StructureRowsAndMaxStrSize) {
  auto p = Params({{u"ID", dtInteger}, {u"NAME", dtString}, {u"OK", dtBoolean}});
  At(p.get(), 0)->SetAsInteger(1);
  At(p.get(), 1)->SetAsString(u"a");
  At(p.get(), 2)->SetAsBoolean(true);
  TPmBatchRowsBuffer b;
  b.NewRowFromParameters(p.get());
  EXPECT_EQ(b.Structure()->GetField(0)->fBufferSize, 5);
  // A batch string takes 13 bytes whatever its text, the size of a memo field, because the
  // characters are kept outside the record. In line, "a" would take 1 + 4 + 2 = 7.
  EXPECT_EQ(b.Structure()->GetField(1)->fBufferSize, 13);
  EXPECT_EQ(b.Structure()->GetField(2)->fBufferSize, 29);
  EXPECT_EQ(b.Structure()->RecordSize(), 47);
  At(p.get(), 1)->SetAsString(u"abc");
  At(p.get(), 2)->SetAsBoolean(false);
  // The structure already exists, so this call just adds a row, and the longer text needs no wider
  // field.
  b.NewRowFromParameters(p.get());
  b.UpdateMaxStrSize();
  // MaxStrSize is in bytes and covers all rows: "a" needs 2 and "abc" needs 6, so 6 wins. The
  // boolean letters need 2.
  EXPECT_EQ(b.Structure()->GetField(1)->MaxStrSize, 6);
  EXPECT_EQ(b.Structure()->GetField(2)->MaxStrSize, 2);

  IPtr<TRecordingWriter> rec(::New<TRecordingWriter>());
  EXPECT_THROW(b.NetSave(rec), EAssertionFailed);
  EXPECT_THROW(b.AssignFrom(&b), EAssertionFailed);
  IPtr<TByteWriter> w(::New<TByteWriter>());
  b.NetSaveS(w);
  TPmBatchRowsBuffer c;
  c.NetLoad(IPtr<IPmTCPReader>(::New<TByteReader>(w->Bytes())));
  ASSERT_EQ(c.RowCount(), 2);
  // The loaded buffer has not called UpdateMaxStrSize, so the 6 must have come through the stream.
  EXPECT_EQ(c.Structure()->GetField(1)->MaxStrSize, 6);
  c.FirstRow();
  c.NextRow();
  EXPECT_EQ(c.GetStrData(1), u"abc");
  EXPECT_EQ(c.GetStrData(2), u"N");
  TPmMultiRowsBuffer plain;
  // A plain multi-row buffer must not accept a batch's bytes. The test leaves the exception type
  // open.
  EXPECT_ANY_THROW(plain.NetLoad(IPtr<IPmTCPReader>(::New<TByteReader>(w->Bytes()))));

  auto renamed = Params({{u"id", dtInteger}, {u"NAME", dtString}, {u"OK", dtBoolean}});
  // FillFromParameters writes into the current row, so a row is made first. It compares parameter
  // names with the field names, ignoring case, and refuses TITLE where NAME is expected.
  b.NewRow();
  b.FillFromParameters(renamed.get());  // letter case only
  auto other = Params({{u"ID", dtInteger}, {u"TITLE", dtString}, {u"OK", dtBoolean}});
  EXPECT_THROW(b.FillFromParameters(other.get()), EAssertionFailed);
}

TEST(ParamRowBuffer, RowToParameters) {
  TPmParamMultiRowsBuffer m;
  auto* s = m.Structure();
  s->BeginUpdate();
  s->AddNewField()->Init(u"A", dtInteger, -1);
  s->AddNewField()->Init(u"B", dtMemo, -1);
  // One character is enough for the letter that SetBoolData stores in a string field.
  s->AddNewField()->Init(u"C", dtString, 1);
  s->CalculateRecordSize();
  s->EndUpdate();
  m.NewRow();
  m.SetIntData(0, 5);
  m.SetMemoData(1, u"x");
  m.SetBoolData(2, true);
  EXPECT_TRUE(m.GetBoolData(u"c"));
  TOwned<TPmParameters> out(New<TPmParameters>());
  // The parameters take their types from the fields, in field order, and their values from the
  // current row.
  m.CreateParameters(out.get());
  ASSERT_EQ(out->Count(), 3);
  EXPECT_EQ(At(out.get(), 0)->DataType(), dtInteger);
  EXPECT_EQ(At(out.get(), 0)->GetAsInteger(), 5);
  EXPECT_EQ(At(out.get(), 1)->DataType(), dtMemo);
  EXPECT_EQ(At(out.get(), 1)->GetAsString(), u"x");
  EXPECT_THROW(CFxBufferFunc::CreateParametersFromRowBuffer(nullptr, out.get()), EAssertionFailed);
}

}  // namespace
