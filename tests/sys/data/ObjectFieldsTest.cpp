// Structured fields: elements named under their parent, either side freed first, the values
// of elements read from an open data set, and reordering the field list.
#include "common/TestDataSet.h"
#include "common/TestSupport.h"
#include "sys/data/DataSource.h"

namespace {

// Counts layout notifications, so a test can tell a move that reached the links from one that
// changed nothing.
class TObjFieldsLayoutLink : public TDataLink {
 public:
  Integer Layouts = 0;

 protected:
  void LayoutChanged() override { ++Layouts; }
};

class ObjectFieldsTest : public ::testing::Test {
 protected:
  // Builds four fields over two columns and leaves the data set closed, so each test decides when
  // to open it. The columns carry the full names of the element fields, "Addr.City" and "Tags[0]",
  // and the two parents have no column of their own.
  void SetUp() override {
    ds = New<TTestDataSet>();
    ds->AddColumn(u"Addr.City", ftString, 10);
    ds->AddColumn(u"Tags[0]", ftInteger);
    ds->AddRow({Variant(String(u"Brno")), Variant(7)});
    addr = New<TADTField>(ds);
    addr->SetFieldName(u"Addr");
    addr->SetDataSet(ds);
    city = New<TStringField>(ds);
    city->SetFieldName(u"City");
    city->SetSize(10);
    city->SetParentField(addr);
    city->SetDataSet(ds);
    tags = New<TArrayField>(ds);
    tags->SetFieldName(u"Tags");
    tags->SetDataSet(ds);
    tag0 = New<TIntegerField>(ds);
    // An array element's own name already includes its parent's name and index, and its full name
    // stays "Tags[0]". City differs: it holds only "City" and gets "Addr." from its parent.
    tag0->SetFieldName(u"Tags[0]");
    tag0->SetParentField(tags);
    tag0->SetDataSet(ds);
  }
  void TearDown() override { FreeAndNil(ds); }
  TTestDataSet* ds = nullptr;
  TADTField* addr = nullptr;
  TArrayField* tags = nullptr;
  TField* city = nullptr;
  TField* tag0 = nullptr;
};

TEST_F(ObjectFieldsTest, ElementsAreNamedUnderTheirParentAndRead) {
  EXPECT_EQ(city->FullName(), u"Addr.City");
  EXPECT_EQ(tag0->FullName(), u"Tags[0]");
  EXPECT_EQ(ds->FindField(u"addr.city"), city);
  // An element is not found by its short name, only by the full one, whose letter case does not
  // matter.
  EXPECT_EQ(ds->FindField(u"City"), nullptr);
  EXPECT_EQ(addr->FieldCount(), 1);
  EXPECT_EQ(addr->Fields()->Fields(0), city);
  ds->Open();
  EXPECT_EQ(city->AsString(), u"Brno");
  EXPECT_EQ(tag0->AsInteger(), 7);
  EXPECT_EQ(addr->DisplayText(), u"(ADT)");
  EXPECT_EQ(tags->DisplayText(), u"(Array)");
  EXPECT_EQ(addr->DataType(), ftADT);
  EXPECT_EQ(tags->DataType(), ftArray);
}

TEST_F(ObjectFieldsTest, EitherSideMayGoFirst) {
  // An element going leaves its parent's list; a parent going leaves its elements top-level.
  FreeObj(tag0);
  EXPECT_EQ(tags->FieldCount(), 0);
  FreeObj(addr);
  EXPECT_EQ(city->ParentField(), nullptr);
  EXPECT_EQ(city->FullName(), u"City");
  // Of the four fields, tag0 and addr are gone, which leaves city and tags.
  EXPECT_EQ(ds->Fields()->Count(), 2);
}

TEST_F(ObjectFieldsTest, ReorderingLaysTheLinksOut) {
  ds->Open();
  TOwned<TDataSource> source{New<TDataSource>(nullptr)};
  source->SetDataSet(ds);
  TOwned<TObjFieldsLayoutLink> link{New<TObjFieldsLayoutLink>()};
  link->SetDataSource(source.get());
  // An element moves alone, even ahead of its own parent, and pushes addr from 0 to 1.
  tag0->SetIndex(0);
  EXPECT_EQ(ds->Fields()->IndexOf(tag0), 0);
  EXPECT_EQ(ds->Fields()->IndexOf(addr), 1);
  EXPECT_EQ(link->Layouts, 1);
  // An index past the end is cut to the last place, here 3 of four fields.
  tag0->SetIndex(99);
  EXPECT_EQ(tag0->Index(), ds->Fields()->Count() - 1);
  // Setting the index a field already has sends no notification, so the count stays at the two
  // real moves.
  tag0->SetIndex(tag0->Index());
  EXPECT_EQ(link->Layouts, 2);
  // A structured field takes its elements along, past or before the whole block it lands on.
  auto order = [&] {
    std::vector<String> names;
    for (TField* f : ds->Fields()->List()) names.push_back(f->FullName());
    return names;
  };
  ASSERT_EQ(order(), (std::vector<String>{u"Addr", u"Addr.City", u"Tags", u"Tags[0]"}));
  // Index 2 is where Tags stands, so the Addr pair goes behind Tags and Tags[0] and never between
  // them.
  addr->SetIndex(2);
  EXPECT_EQ(order(), (std::vector<String>{u"Tags", u"Tags[0]", u"Addr", u"Addr.City"}));
  addr->SetIndex(0);
  EXPECT_EQ(order(), (std::vector<String>{u"Addr", u"Addr.City", u"Tags", u"Tags[0]"}));
  // Index 1 is Addr's own element, so the block stays where it is.
  addr->SetIndex(1);
  EXPECT_EQ(order(), (std::vector<String>{u"Addr", u"Addr.City", u"Tags", u"Tags[0]"}));
  link->SetDataSource(nullptr);
}

}  // namespace
