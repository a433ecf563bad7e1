/*
 * Checks how GlobalMarshal writes a data set into a data tree and fills another one from it. The
 * fixture gives each test a source with nine columns of different types and three records, and a
 * target that has no columns yet. Trees are compared by their stream images, so that names, types,
 * values and order must all agree. The saving test builds the expected tree by hand and the
 * loading test sends the source through a tree into a target with old records. The other two load
 * incomplete or spoiled trees and look at the state the target is left in.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "common/TestDataSet.h"
#include "common/TestSupport.h"
#include "persistence/StreamBytes.h"
#include "persistence/uMarshal.h"
#include "sys/system/Streams.h"

namespace {

// The tree's stream image: names, value types and values, in order.
TBytes Image(const IPtr<IPmDataTreeNode>& node) {
  TOwned<TBytesStream> s = NewOwned<TBytesStream>();
  node->SaveToStream(s.get());
  return s->Bytes();
}

// The data sets are plain pointers that the fixture owns. TearDown frees them, and it runs even
// when a fatal assertion has ended the test early.
class DataSetMarshalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src = New<TTestDataSet>();
    src->SetName(u"Src");
    src->AddColumn(u"Id", ftInteger);
    src->AddColumn(u"Name", ftString, 12);
    src->AddColumn(u"Ok", ftBoolean);
    src->AddColumn(u"Amount", ftFloat);
    src->AddColumn(u"When", ftDateTime);
    src->AddColumn(u"Data", ftVarBytes, 6);
    src->AddColumn(u"Big", ftLargeint);
    src->AddColumn(u"Notes", ftMemo);
    src->AddColumn(u"Blob", ftBlob);
    // One value for each column, among them text beyond ASCII, bytes with a zero inside and an
    // integer beyond 32 bits, which a wrong conversion would damage.
    src->AddRow({Variant(7), Variant(u"čaj"), Variant(true), Variant(1.25), Variant(TDateTime(45000.5)),
                 Variant::FromBytes(TBytes{0, 1, 255}), Variant(5000000000LL), Variant(u"dlouhý"),
                 Variant::FromBytes(TBytes{'b', 0})});
    src->AddRow({});  // all null: saved as zeros and empty texts
    // A short row: the columns after Name stay null.
    src->AddRow({Variant(-3), Variant(u"x")});
    dst = New<TTestDataSet>();
    dst->SetName(u"Dst");
    // The target gets its columns from its field definitions when it opens, so it can take the
    // structure that a load writes there.
    dst->ColumnsFromDefs = true;
  }
  void TearDown() override {
    FreeObj(src);
    FreeObj(dst);
  }
  size_t Count(const std::vector<String>& log, const String& line) {
    return static_cast<size_t>(std::count(log.begin(), log.end(), line));
  }

  TTestDataSet* src = nullptr;
  TTestDataSet* dst = nullptr;
};

TEST_F(DataSetMarshalTest, SavingWritesTheLayoutAndKeepsThePosition) {
  IPtr<IPmDataTreeNode> tree = NewBinaryDataTree();
  GlobalMarshal->SaveDataSet(tree, u"T", src);  // a closed data set is opened
  EXPECT_TRUE(src->Active());

  // Definitions without "Size" when it is 0; each value by its field's type, null fields
  // as zeros and empty texts, bytes as Base64.
  IPtr<IPmDataTreeNode> expected = NewBinaryDataTree();
  IPtr<IPmDataTreeNode> t = expected->AddChild(u"T");
  // The table node carries the integer 0 itself. This belongs to the image, so the comparison
  // would fail without it.
  t->SetAsInteger(0);
  IPtr<IPmDataTreeNode> defs = t->AddChild(u"FieldDefs");
  struct Def {
    const Char* Name;
    Integer Type, Size;
  };
  // The types are given as numbers and not by their constants, because the numbers are what the
  // tree stores. A renumbered constant would then show up as a difference.
  for (const Def& d : {Def{u"Id", 3, 0}, Def{u"Name", 1, 12}, Def{u"Ok", 5, 0}, Def{u"Amount", 6, 0},
                       Def{u"When", 11, 0}, Def{u"Data", 13, 6}, Def{u"Big", 25, 0}, Def{u"Notes", 16, 0},
                       Def{u"Blob", 15, 0}}) {
    IPtr<IPmDataTreeNode> n = defs->AddChild(u"FieldDef");
    n->AddChild(u"Name")->SetAsString(d.Name);
    n->AddChild(u"DataType")->SetAsInteger(d.Type);
    if (d.Size) n->AddChild(u"Size")->SetAsInteger(d.Size);
  }
  IPtr<IPmDataTreeNode> rows = t->AddChild(u"Rows");
  // The values have no names of their own, only "Field". The order of the calls must therefore
  // follow the order of the definitions.
  auto row = [&](Integer id, const Char* name, bool ok, double amount, double when, const Char* data, Int64 big,
                 const Char* notes, const Char* blob) {
    IPtr<IPmDataTreeNode> r = rows->AddChild(u"Row");
    r->AddChild(u"Field")->SetAsInteger(id);
    r->AddChild(u"Field")->SetAsString(name);
    r->AddChild(u"Field")->SetAsBoolean(ok);
    r->AddChild(u"Field")->SetAsFloat(amount);
    // A date and time is stored as its floating-point value.
    r->AddChild(u"Field")->SetAsFloat(when);
    r->AddChild(u"Field")->SetAsString(data);
    r->AddChild(u"Field")->SetAsInt64(big);
    r->AddChild(u"Field")->SetAsString(notes);
    r->AddChild(u"Field")->SetAsString(blob);
  };
  // The bytes 0, 1, 255 are AAH/ in Base64, and 'b', 0 is YgA= with one padding character.
  row(7, u"čaj", true, 1.25, 45000.5, u"AAH/", 5000000000LL, u"dlouhý", u"YgA=");
  row(0, u"", false, 0, 0, u"", 0, u"", u"");
  // The seven columns left null in the short row look just like real zeros, false and empty texts,
  // so the tree does not tell null from them.
  row(-3, u"x", false, 0, 0, u"", 0, u"", u"");
  EXPECT_EQ(ToHex(Image(tree)), ToHex(Image(expected)));

  // The record that was current is current again.
  src->Next();
  // Moves away from the first record, as there a kept position would look the same as a return to
  // the start.
  src->Next();
  Integer at = src->ActiveRowId();
  GlobalMarshal->SaveDataSet(NewBinaryDataTree(), u"T", src);
  EXPECT_EQ(src->ActiveRowId(), at);
  GlobalMarshal->SaveDataSet(tree, u"T", nullptr);  // nothing to save
}

// Loading empties the data set (its old records deleted, the editing ended by the deletes),
// rebuilds the definitions from the tree and appends the records.
TEST_F(DataSetMarshalTest, LoadingReplacesRecordsAndDefinitions) {
  dst->FieldDefs()->Add(u"Old", ftInteger);
  dst->Open();
  dst->Append();
  dst->FieldByName(u"Old")->SetAsInteger(1);
  dst->Post();
  dst->Append();
  dst->FieldByName(u"Old")->SetAsInteger(2);
  dst->Post();
  // The log must hold just what the load does, so the steps of the preparation are dropped.
  dst->ClearLog();

  IPtr<IPmDataTreeNode> tree = NewBinaryDataTree();
  GlobalMarshal->SaveDataSet(tree, u"T", src);
  GlobalMarshal->LoadDataSet(tree, u"T", dst);
  // One delete for each of the two old records.
  EXPECT_EQ(Count(dst->Log(), u"InternalDelete"), 2u);
  EXPECT_EQ(dst->StateName(), u"dsBrowse");
  // After the load the target stands on its first record and not on the one appended last.
  EXPECT_EQ(dst->RecNo(), 1);
  // The old definition is gone, otherwise there would be ten.
  EXPECT_EQ(dst->FieldDefs()->Count(), 9);
  EXPECT_EQ(dst->FieldDefs()->Items(1)->Size(), 12);
  // Null values came as zeros; otherwise the copy saves as the original did.
  IPtr<IPmDataTreeNode> again = NewBinaryDataTree();
  GlobalMarshal->SaveDataSet(again, u"T", dst);
  EXPECT_EQ(ToHex(Image(again)), ToHex(Image(tree)));
  EXPECT_EQ(dst->FieldByName(u"Data")->AsBytes(), (TBytes{0, 1, 255}));
  EXPECT_EQ(dst->FieldByName(u"Big")->AsLargeInt(), 5000000000LL);
  EXPECT_EQ(dst->FieldByName(u"Notes")->AsString(), u"dlouhý");
  EXPECT_EQ(dst->FieldByName(u"Blob")->AsBytes(), (TBytes{'b', 0}));
}

// What the tree lacks decides how far loading goes.
TEST_F(DataSetMarshalTest, MissingPartsStopTheLoad) {
  // Defs, Rows and Row say which parts the tree gets. The last three fields are what the target
  // must look like afterwards.
  struct Case {
    const char* Name;
    bool Defs, Rows, Row;
    bool Active;
    Integer FieldDefs, Records;
  };
  // One target goes through the cases in this order. The two that expect it closed and without
  // definitions come first, while nothing has opened it yet.
  const Case cases[] = {
      {"no table node", false, false, false, false, 0, 0},
      {"no FieldDefs", false, false, false, false, 0, 0},
      {"no Rows", true, false, false, true, 2, 0},
      {"empty Rows", true, true, false, true, 2, 0},
      {"a row without values", true, true, true, true, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    IPtr<IPmDataTreeNode> tree = NewBinaryDataTree();
    // The first two cases have the same flags, so the name has to tell whether the table node is
    // added.
    if (std::string(c.Name) != "no table node") {
      IPtr<IPmDataTreeNode> t = tree->AddChild(u"T");
      if (c.Defs) {
        IPtr<IPmDataTreeNode> defs = t->AddChild(u"FieldDefs");
        auto a = defs->AddChild(u"FieldDef");
        a->WriteString(u"Name", u"A", String());
        a->WriteInteger(u"DataType", ftInteger, 0);
        auto b = defs->AddChild(u"Anything");  // any child is a definition
        b->WriteString(u"Name", u"B", String());
        b->WriteInteger(u"DataType", ftString, 0);
        b->WriteInteger(u"Size", 4, 0);
      }
      if (c.Rows) {
        IPtr<IPmDataTreeNode> rows = t->AddChild(u"Rows");
        if (c.Row) rows->AddChild(u"Row");
      }
    }
    GlobalMarshal->LoadDataSet(tree, u"T", dst);
    EXPECT_EQ(dst->Active(), c.Active);
    EXPECT_EQ(dst->FieldDefs()->Count(), c.FieldDefs);
    // Records are counted only where the data set is expected to be open.
    if (c.Active) {
      EXPECT_EQ(dst->RecordCount(), c.Records);
    }
  }
}

// An error while a record is pending cancels it and passes on; the records before it stay.
TEST_F(DataSetMarshalTest, ErrorsCancelThePendingRecordAndPassOn) {
  // Spoil changes a tree that was saved correctly, while FailStep names a step of the target that
  // is to fail once. Each case uses one of the two and leaves the other null.
  struct Case {
    const char* Name;
    std::function<void(IPtr<IPmDataTreeNode>)> Spoil;
    const Char* FailStep;
    const char* Message;
  };
  const Case cases[] = {
      {"a surplus value", [](IPtr<IPmDataTreeNode> rows) { rows->GetLastChild()->AddChild(u"Field"); }, nullptr,
       "Field index out of range"},
      {"a failing post", nullptr, u"InternalPost", "InternalPost failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    IPtr<IPmDataTreeNode> tree = NewBinaryDataTree();
    GlobalMarshal->SaveDataSet(tree, u"T", src);
    // The surplus value goes into the last row, as a tenth Field for nine columns.
    if (c.Spoil) c.Spoil(tree->GetChild(u"T")->GetChild(u"Rows"));
    if (c.FailStep) dst->FailNext(c.FailStep);  // the first post fails: no record stays
    try {
      GlobalMarshal->LoadDataSet(tree, u"T", dst);
      // Reached only when the load did not throw. Without it a missing error would pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(U8(e.Message()).find(c.Message), std::string::npos) << U8(e.Message());
    }
    EXPECT_EQ(dst->StateName(), u"dsBrowse");
    // The surplus value is in the third row, so the two rows before it are already posted and
    // stay. A failing first post leaves 0.
    EXPECT_EQ(dst->RecordCount(), c.FailStep ? 0 : 2);
  }

  // A field type without a value form is a programming error.
  IPtr<IPmDataTreeNode> tree = NewBinaryDataTree();
  auto t = tree->AddChild(u"T");
  auto d = t->AddChild(u"FieldDefs")->AddChild(u"FieldDef");
  d->WriteString(u"Name", u"A", String());
  d->WriteInteger(u"DataType", ftAutoInc, 0);
  t->AddChild(u"Rows")->AddChild(u"Row")->AddChild(u"Field")->SetAsInteger(1);
  EXPECT_THROW(GlobalMarshal->LoadDataSet(tree, u"T", dst), EAssertionFailed);
  d->WriteInteger(u"DataType", 300, 0);
  EXPECT_THROW(GlobalMarshal->LoadDataSet(tree, u"T", dst), EAssertionFailed);

  // A delete that fails while emptying ends the editing and passes on.
  dst->Close();
  // The loads above changed the definitions, so the target is set up again with a single integer
  // column.
  dst->FieldDefs()->Clear();
  dst->FieldDefs()->Add(u"A", ftInteger);
  dst->Open();
  dst->Append();
  // One record is enough, as its delete is the step that will fail.
  dst->Post();
  dst->FailNext(u"InternalDelete");
  // The tree still has the field type refused above. Getting EDatabaseError instead of
  // EAssertionFailed shows that the target is emptied before that type is reached.
  EXPECT_THROW(GlobalMarshal->LoadDataSet(tree, u"T", dst), EDatabaseError);
  EXPECT_EQ(dst->StateName(), u"dsBrowse");
  // The record whose delete failed is still there.
  EXPECT_EQ(dst->RecordCount(), 1);
}

}  // namespace
