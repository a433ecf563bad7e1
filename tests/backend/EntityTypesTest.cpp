/*
 * Checks the value types that carry actions, results and queries for entities. Action items and
 * results are written to a stream and read back, row fields become variants, and the ID column is
 * looked up in a row. The last part turns lists of dotted column paths into nested entity queries
 * over a fake object space; there a structure manager scope must be open while the query is
 * prepared, or nothing is nested.
 */
#include <gtest/gtest.h>

#include "backend/support/FakeDb.h"
#include "common/TestSupport.h"
#include "runtime/iZOZGuids.h"

namespace {

const TGUID kTypesClass = "{11111111-2222-3333-4444-555555555555}"_guid;

// The key is the packed class, a code part and, if asked for, the object ID. For code 7 the code
// part is 07 without an ObjId and -17 with one. Being set is what counts: an empty ObjId still
// gives -17, while a missing one gives 07 even when useObjId is true.
TEST(ActionItems, KeyNamesClassAndObjectActions) {
  const String p = ZOZGuid::Pack(kTypesClass);
  struct {
    TMaybe<String> objId;
    bool useObjId;
    String key;
  } cases[] = {
      {Maybe::None<String>(), false, p + u"07"},
      {Maybe::Some<String>(u"ABC"), false, p + u"-17"},
      {Maybe::Some<String>(u"ABC"), true, p + u"-17ABC"},
      {Maybe::Some<String>(u""), true, p + u"-17"},
      {Maybe::None<String>(), true, p + u"07"},
  };
  for (const auto& c : cases) {
    TActionItem item = TActionItem::Create(kTypesClass, 7, false);
    item.ObjId = c.objId;
    EXPECT_EQ(item.Key(c.useObjId), c.key);
  }
}

// Fills the optional parts of an item, so that a round trip shows which of them travel and a read
// into such an item shows which are cleared.
TActionItem FullItem() {
  TActionItem item = TActionItem::Create(kTypesClass, 12, true);
  item.WithParams([](TPmInputRowBuffer* b) { b->NewStrData(u"A", u"x"); });
  item.ObjId = Maybe::Some<String>(u"0000000001");
  TPmParameters row;
  row.GetOrCreateParam(dtString, u"NAME")->SetAsString(u"first");
  item.AppendBatchRow(&row);
  // One parameter set serves both batch rows; its NAME is changed between the two appends.
  row.ParamByName(u"NAME")->SetAsString(u"second");
  item.AppendBatchRow(&row);
  item.Prepare = true;
  item.CheckOneRowAffected = true;
  item.SQL = u"X = 1";
  item.DataSizeLimit = 500;
  item.UnstableInputParameters = true;
  return item;
}

TEST(ActionItems, WireFormLeavesOutTheClientFlags) {
  TActionItem item = FullItem();
  IPtr<TByteWriter> w(::New<TByteWriter>());
  item.Serialize(w);
  IPtr<TByteReader> r(::New<TByteReader>(w->Bytes()));
  TActionItem back = TActionItem::Create(TGUID{}, 0, false);
  // Prepare is true in the item that was sent and false here, so the check below would notice if
  // the flag travelled.
  back.Prepare = false;
  back.Deserialize(r);
  // The reader must use up exactly what the writer wrote; bytes left over would mean that the two
  // sides disagree about the layout.
  EXPECT_TRUE(r->AtEnd());
  EXPECT_EQ(back.PersistClassId, kTypesClass);
  EXPECT_EQ(back.Code, 12);
  EXPECT_EQ(back.Params->Get()->GetStrData(u"A"), u"x");
  EXPECT_EQ(back.ObjId.fValue, u"0000000001");
  ASSERT_TRUE(back.HasAnyBatchRow());
  EXPECT_EQ(back.BatchRows->Get()->RowCount(), 2);
  EXPECT_TRUE(back.CheckOneRowAffected);
  EXPECT_EQ(back.SQL, u"X = 1");
  EXPECT_EQ(back.DataSizeLimit, 500);
  EXPECT_TRUE(back.UnstableInputParameters);
  EXPECT_FALSE(back.Prepare);
  EXPECT_FALSE(back.TriggeredByUser);

  // Without batch rows: field 5 is False and nothing follows it but the last four.
  TActionItem plain = TActionItem::Create(kTypesClass, 3, false);
  IPtr<TRecordingWriter> rec(::New<TRecordingWriter>());
  plain.Serialize(rec);
  const auto& e = rec->Entries();
  // The loop below starts at e.size() - 6, which is unsigned and would wrap round to a huge index
  // if there were fewer than six entries.
  ASSERT_GE(e.size(), 7u);
  std::vector<TWireKind> tail;
  for (size_t i = e.size() - 6; i < e.size(); ++i) tail.push_back(e[i].Kind);
  // The first two booleans come before the last four fields, and the second of them is the batch
  // rows flag. The rest, boolean, string, integer and boolean, fit CheckOneRowAffected, SQL,
  // DataSizeLimit and UnstableInputParameters in that order.
  EXPECT_EQ(tail, (std::vector<TWireKind>{TWireKind::Boolean, TWireKind::Boolean, TWireKind::Boolean,
                                          TWireKind::String, TWireKind::Integer, TWireKind::Boolean}));
  IPtr<TRecordingReader> rr(::New<TRecordingReader>(e));
  // Starting from a full item shows that reading clears the batch rows and the object ID when the
  // stream has none, instead of leaving the old values.
  TActionItem again = FullItem();
  again.Deserialize(rr);
  EXPECT_FALSE(again.BatchRows);
  EXPECT_FALSE(again.ObjId.GetIsJust());
}

TEST(ActionItems, BatchRowsAndResults) {
  TActionItem item = TActionItem::Create(kTypesClass, 1, false);
  EXPECT_FALSE(item.HasAnyBatchRow());
  // The callback adds nothing, so the buffer now exists but is empty: HasAnyBatchRow goes by the
  // rows, not by the presence of the buffer.
  item.WithBatchRows([](TPmBatchRowsBuffer*) {});
  EXPECT_TRUE(item.BatchRows);
  EXPECT_FALSE(item.HasAnyBatchRow());

  IPtr<IRc<TPmParamMultiRowsBuffer>> rows = NewRc(new TPmParamMultiRowsBuffer);
  TActionResult result = TActionResult::Create(rows, 3, true, 100, u"hold");
  IPtr<TByteWriter> w(::New<TByteWriter>());
  result.Serialize(w);
  // Two results stand back to back in one stream, so the second can be read properly only if the
  // first takes exactly its own bytes.
  TActionResult::Empty().Serialize(w);
  IPtr<TByteReader> r(::New<TByteReader>(w->Bytes()));
  TActionResult a, b;
  a.Deserialize(r);
  b.Deserialize(r);
  EXPECT_TRUE(r->AtEnd());
  EXPECT_EQ(a.RowsAffected, 3);
  EXPECT_TRUE(a.IsSelect);
  EXPECT_EQ(a.HoldSQLCommandID, u"hold");
  EXPECT_EQ(a.DataSizeLimit, 100);
  EXPECT_TRUE(b.Rows);  // an empty result travels with an empty rows buffer
  EXPECT_EQ(b.Rows->Get()->RowCount(), 0);
}

TEST(RowFieldToVariant, ChoosesTheVariantByTheFieldType) {
  TPmInputRowBuffer b;
  b.NewStrData(u"S", u"text");
  b.NewIntData(u"I", -5);
  b.NewFloatData(u"F", 2.5);
  b.NewBlobData(u"V", TBytes{1, 2, 3});
  b.NewMemoData(u"M", u"memo");
  // 2 to the power of 40 doesn't fit into 32 bits, so a conversion by way of Integer would show up
  // in the check.
  b.NewInt64Data(u"L", Int64(1) << 40);
  b.NewFloatData(u"D", 45000.5, dtDateTime);
  b.NewIntDataN(u"N", TMaybe<Integer>(true, 0));
  EXPECT_EQ(RowFieldToVariant(&b, 0).AsString(), u"text");
  EXPECT_EQ(RowFieldToVariant(&b, 1).AsInteger(), -5);
  EXPECT_EQ(RowFieldToVariant(&b, 2).AsDouble(), 2.5);
  EXPECT_EQ(RowFieldToVariant(&b, 3).AsBytes(), (TBytes{1, 2, 3}));
  // Blob bytes arrive as an array whose index starts at 0.
  EXPECT_EQ(RowFieldToVariant(&b, 3).ArrayLowBound(1), 0);
  EXPECT_EQ(RowFieldToVariant(&b, 4).AsString(), u"memo");
  EXPECT_EQ(RowFieldToVariant(&b, 5).AsInt64(), Int64(1) << 40);
  // The declared type decides, not the storage: D is stored as a float like F, but its dtDateTime
  // type gives an empty variant.
  EXPECT_TRUE(RowFieldToVariant(&b, 6).IsEmpty());
  EXPECT_EQ(RowFieldToVariant(&b, 7).AsInteger(), 0);  // a null gives what the getter gives
}

TEST(EntityValues, FindTheIdColumnOnce) {
  IPtr<IRc<TPmRowBuffer>> row = NewRc(new TPmRowBuffer);
  {
    TPmInputRowBuffer src;
    src.NewStrData(u"NAME", u"Acme");
    src.NewStrData(u"id", u"0000000007");
    row->Get()->AssignFrom(&src);
  }
  IPtr<IEntityValues> v = TEntityValues::New(row, nullptr, TVec<TEntityValuesField>());
  // The ID column is found whatever its letter case; here it is called "id" and stands second, at
  // index 1.
  EXPECT_EQ(v->GetObjIdIndex(), 1);
  EXPECT_EQ(v->GetObjId(), u"0000000007");

  IPtr<IRc<TPmRowBuffer>> noId = NewRc(new TPmRowBuffer);
  IPtr<IEntityValues> w = TEntityValues::New(noId, nullptr, TVec<TEntityValuesField>());
  // A row without an ID column answers -1 and an empty ID instead of raising an error.
  EXPECT_EQ(w->GetObjIdIndex(), -1);
  EXPECT_EQ(w->GetObjId(), u"");
}

// --- Query preparation ---

const TGUID kTypesOrder = "{0A000000-0000-0000-0000-000000000001}"_guid;
const TGUID kTypesFirm = "{0A000000-0000-0000-0000-000000000002}"_guid;
const TGUID kTypesBank = "{0A000000-0000-0000-0000-000000000003}"_guid;
const TGUID kTypesCountry = "{0A000000-0000-0000-0000-000000000004}"_guid;

// Writes a query as text, each field followed by its nested query in parentheses, so that whole
// trees can be compared as strings. A query without fields gives an empty string: a firm with a
// nested bank reads Firm_ID(Bank_ID()).
String Describe(const IPtr<IEntityQuery>& q) {
  String s;
  for (const TEntityQueryField& f : q->GetFields()) {
    if (!s.empty()) s += u",";
    s += f.fName + u"(" + Describe(f.fQuery) + u")";
  }
  return s;
}

// The links lead from the order to the firm and from there to the bank and the country. Each test
// starts with a new space, because googletest builds a new fixture object for every test.
class EntityQueryPrepare : public ::testing::Test {
 protected:
  void SetUp() override {
    space->Class(kTypesOrder);
    space->Class(kTypesFirm);
    space->Class(kTypesBank);
    space->Class(kTypesCountry).TakesQueries = false;
    space->Plain(kTypesOrder, u"Name");
    space->Link(kTypesOrder, u"Firm_ID", kTypesFirm);
    space->Plain(kTypesFirm, u"Code");
    space->Link(kTypesFirm, u"Bank_ID", kTypesBank);
    space->Link(kTypesFirm, u"Country_ID", kTypesCountry);
  }
  IPtr<IEntityQuery> Prepare(std::vector<String> paths) {
    return EntityQuery::Prepare(IPtr<IPmObjectSpace>(space.get()), kTypesOrder, paths);
  }
  IPtr<TFakeObjectSpace> space{::New<TFakeObjectSpace>()};
};

TEST_F(EntityQueryPrepare, RunsOfLinkPathsBecomeNestedQueries) {
  TStructureManagerScope scope(space);
  // Sorted neighbours whose first part is the same, ignoring case, share one nested query, and the
  // rest of their paths is prepared against the linked class. So Firm_ID.Bank_ID.Name goes on as
  // Bank_ID.Name in the firm and gives Firm_ID(Bank_ID()). Paths that begin with a plain field, an
  // unknown name or nothing add no query.
  struct {
    std::vector<String> paths;
    String query;
  } cases[] = {
      {{u"Name", u"Firm_ID.Code", u"Firm_ID.Name"}, u"Firm_ID()"},
      {{u"Firm_ID.Code", u"firm_ID.Name"}, u"Firm_ID()"},
      // Upper case sorts before lower case: Name.X splits the run in two.
      {{u"firm_ID.Name", u"Firm_ID.Code", u"Name.X"}, u"Firm_ID(),firm_ID()"},
      {{u"Firm_ID.Bank_ID.Name", u"Firm_ID..Code"}, u"Firm_ID(Bank_ID())"},
      {{u"Firm_ID.Country_ID.Name"}, u"Firm_ID()"},  // the country takes no queries
      {{u"Name.X", u"Missing.Y", u""}, u""},
  };
  for (const auto& c : cases) {
    IPtr<IEntityQuery> q = Prepare(c.paths);
    EXPECT_EQ(Describe(q), c.query) << Narrow(c.query);
    EXPECT_EQ(q->GetClassId(), kTypesOrder);
    EXPECT_EQ(q->GetPersistClassId(), TFakeObjectSpace::PersistOf(kTypesOrder));
  }
  IPtr<IEntityQuery> nested = Prepare({u"Firm_ID.Bank_ID.Name"});
  // The nested query belongs to the class the link leads to, not to the order it started from.
  EXPECT_EQ(nested->GetFields().GetItem(0).fQuery->GetPersistClassId(), TFakeObjectSpace::PersistOf(kTypesFirm));
}

TEST_F(EntityQueryPrepare, PlainColumnsLookNothingUp) {
  TStructureManagerScope scope(space);
  EXPECT_EQ(Describe(Prepare({})), u"");
  EXPECT_EQ(Describe(Prepare({u"Name", u"Code"})), u"");
  // A path without a dot can't nest, so it is dropped before its field is looked up; Code isn't
  // even a field of the order, and nobody asks.
  EXPECT_TRUE(space->FieldsOf(kTypesOrder).Asked.empty());
}

TEST_F(EntityQueryPrepare, WithoutAManagerOrAnEntityNothingNests) {
  EXPECT_EQ(Describe(Prepare({u"Firm_ID.Code"})), u"");
  TStructureManagerScope scope(space);
  // SetUp doesn't register this class. Since a manager is in place from here on, the link is
  // really followed, and preparing the query fails.
  space->Link(kTypesOrder, u"Thing_ID", "{0A000000-0000-0000-0000-0000000000FF}"_guid);
  EXPECT_THROW(Prepare({u"Thing_ID.X"}), Exception);  // its dummy object is no entity
}

}  // namespace
