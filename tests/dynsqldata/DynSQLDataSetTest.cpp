// The data-set factory of a dynamic SQL and its compact data set: sorting by one field's
// business key or through the query's order links, which keys take part, the crate that
// reports the order back, and field values turned into input parameters.
#include <gtest/gtest.h>

#include "backend/uData.h"
#include "common/TestDataSet.h"
#include "common/TestSupport.h"
#include "datasets/support/ObjectWorld.h"
#include "datasets/uNRLDataSetSorter.h"
#include "dynsqldata/DynamicSQLStub.h"
#include "dynsqldata/uDynamicSQLDataSetCompact.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/DateUtils.h"

namespace {

// Runs sorts on a real compact data set over three stored objects, with fakes for the query and
// its order links. A sort call reaches the data set's sorter, which gets the query through the
// factory's event and then either reorders the rows by an object key or writes kind, position and
// temporary name into the order links. The tests then read the rows, the links and the SortedByKey
// flag. The fixture's parts refer to each other by raw pointers and bound events, so the order of
// setup and teardown matters. The last test uses the factory alone, for actions and field
// conversion.
class TFakeOrderLink : public TImplements<TInterfacedObject, IPmOrderLink> {
 public:
  explicit TFakeOrderLink(const String& AID) : ID(AID) {}
  String ID, Temporary;
  // okNone together with Order -1 marks a link that takes no part in the sort; the tests check for
  // this pair after a key sort.
  TPmOrderKind Kind = okNone;
  Integer Order = -1;

  TPmOrderKind GetUsedKind() override { return Kind; }
  void SetUsedKind(TPmOrderKind Value) override { Kind = Value; }
  String GetID() override { return ID; }
  Integer GetOrder() override { return Order; }
  void SetOrder(Integer Value) override { Order = Value; }
  String GetTemporarySortFieldName() override { return Temporary; }
  void SetTemporarySortFieldName(const String& Value) override { Temporary = Value; }
  // From here on the methods call NotFaked, so a test that strays into them does not go on with an
  // invented answer.
  void WriteData(TPmWriter*) override { NotFaked("WriteData"); }
  void ReadData(TPmReader*) override { NotFaked("ReadData"); }
  void SaveToParam(TPmParameter*) override { NotFaked("SaveToParam"); }
  void LoadFromParam(TPmParameter*) override { NotFaked("LoadFromParam"); }
  void SaveToString(String&) override { NotFaked("SaveToString"); }
  void LoadFromString(const String&) override { NotFaked("LoadFromString"); }
  void Clear() override { NotFaked("Clear"); }
  void Assign(const IPtr<IPmOrderLink>&) override { NotFaked("Assign"); }
  // No return statement follows in the methods with a result, so they depend on NotFaked not
  // coming back.
  bool GetUsed() override { NotFaked("GetUsed"); }
  Integer GetDataSetIndex() override { NotFaked("GetDataSetIndex"); }
  String GetCaption() override { NotFaked("GetCaption"); }
  String GetSQL() override { NotFaked("GetSQL"); }
  bool GetHidden() override { NotFaked("GetHidden"); }
  String GetFinalSQL() override { NotFaked("GetFinalSQL"); }
  String GetFinalSQL(TPmOrderKind) override { NotFaked("GetFinalSQL"); }
};

// The query: its object-key switches, its order links and its "MAIN" data set.
class TFakeDynSQL : public TImplements<TInterfacedObject, TStub<IPmDynamicSQL>> {
 public:
  // By default keys are supported but neither in use nor preferred, so a test must set one of the
  // first two flags to get a key sort.
  bool SortedByKey = false, PreferByKey = false, SupportsKeys = true;
  String KeyName;
  std::vector<IPtr<IPmOrderLink>> Orders;
  // Borrowed: the fixture owns the data set. While it is null, "MAIN" is answered like an unknown
  // name.
  TPmCustomDataSet* Main = nullptr;
  std::vector<Integer> ActionsAsked;

  // The unchecked cast holds only while Orders contains nothing but TFakeOrderLink objects; at()
  // throws on a bad index.
  TFakeOrderLink* Link(Integer i) { return static_cast<TFakeOrderLink*>(Orders.at(static_cast<size_t>(i)).get()); }
  bool GetSortedByObjectKey() override { return SortedByKey; }
  void SetSortedbyObjectKey(bool Value) override { SortedByKey = Value; }
  bool GetPreferSortedByObjectKey() override { return PreferByKey; }
  bool SupportsObjectKeySorting() override { return SupportsKeys; }
  String GetSortObjectKeyName() override { return KeyName; }
  void SetSortObjectKeyName(const String& Value) override { KeyName = Value; }
  TPmCustomDataSet* DataSetByName(const String& AName) override { return AName == u"MAIN" ? Main : nullptr; }
  Integer GetOrderCount() override { return static_cast<Integer>(Orders.size()); }
  IPtr<IPmOrderLink> GetOrders(Integer AnIndex) override { return Orders.at(static_cast<size_t>(AnIndex)); }
  // The same index for every data set, null included. The factory test looks for this 2 in
  // ActionsAsked, which shows that the index found is the one passed on.
  Integer IndexOfDataSet(TDataSet*) override { return 2; }
  // Only the request is recorded; the null result means a test can check which action was asked
  // for, but not run it.
  IPtr<IPmPersistAction> GetSQLAction(Integer AIndex) override {
    ActionsAsked.push_back(AIndex);
    return nullptr;
  }
};

// The event keeps a pointer to this object, so it must outlive the factory that fires it.
struct TFactoryHooks {
  IPtr<IPmDynamicSQL> DynSQL;
  int Calls = 0;
  IPtr<IPmDynamicSQL> Get(TObject* ASender) {
    ++Calls;
    // Checked on every call: the factory is expected to fire its event with a null sender.
    EXPECT_EQ(ASender, nullptr);
    return DynSQL;
  }
};

struct TSpaceHooks {
  IPtr<IPmObjectSpace> Space;
  IPtr<IPmObjectSpace> Get(TObject*) { return Space; }
};

using TSorter = TPmDynSQLCompactDataSet::TPmSorter;

// Each test gets a fresh world, query and open data set with three rows. The test bodies rely on
// the link positions and the row order set up here.
class DynSQLCompact : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stored as Delta, Alfa, Ceta, which is neither ascending nor descending, so a sort in either
    // direction visibly changes the rows.
    for (const char16_t* name : {u"Delta", u"Alfa", u"Ceta"}) oids.push_back(world.Store({{u"Name", name}}));
    // Only Name is flagged for searching. Qty stays without the flag, and one test depends on that
    // difference.
    world.KeyFlags[u"Name"] = KeyFlagBit(kfForSearch);
    dyn = New<TFakeDynSQL>();
    // The raw pointer dyn is for the tests' convenience; the reference held in hooks keeps the
    // query alive.
    hooks.DynSQL = IPtr<IPmDynamicSQL>(dyn);
    factory.reset(New<TPmDynamicSQLDataSetFactory>(TPmOnGetDynamicSQLEvent(&hooks, &TFactoryHooks::Get)));
    mainDesc.reset(New<TPmDynamicSQLDatasetDesc>());
    // Upper case here, while the data set says "Name" and "Qty": the sorter has to match names
    // without regard to letter case.
    for (const char16_t* f : {u"NAME", u"QTY"}) mainDesc->NewField()->FieldName = f;
    main.reset(New<TPmCompactDataSet>());
    main->SetDataPointer(mainDesc.get());
    dyn->Main = main.get();
    // The tests address links by position: 0 is Qty, 1 is Other, 2 is Name.
    for (const char16_t* id : {u"Qty", u"Other", u"Name"})
      dyn->Orders.push_back(IPtr<IPmOrderLink>(New<TFakeOrderLink>(id)));
    space.Space = world.Space();
    ds.reset(New<TPmDynSQLCompactDataSet>(nullptr, factory.get()));
    ds->SetBusinessObjectCLSID(ZOZGuid::Pack(TObjectWorld::Clsid));
    ds->SetOnGetObjectSpace(TPmOnGetObjectSpaceEvent(&space, &TSpaceHooks::Get));
    ds->KeyNames()->Add(u"Name");
    ds->KeyNames()->Add(u"Qty");
    ds->OnAfterSort = TNotifyEvent(this, &DynSQLCompact::AfterSort);
    ds->Open();
    // Each object is loaded and its moniker added to the package; the result of Add becomes the
    // row's cookie. Rows therefore stand in the order of oids.
    for (const String& oid : oids) ds->AddCookie(ds->Package()->Add(world.MonikerFor(world.Load(oid))));
    // The rows were added to a data set that was already open, so the indexes are rebuilt and the
    // data set resynced before a test reads it.
    ds->Package()->RebuildIndexes();
    ds->Resync(0);
  }
  // The data set goes first, then "MAIN". The factory and the field description they point to are
  // still alive, because members are destroyed only after TearDown.
  void TearDown() override {
    ds.reset();
    main.reset();
  }
  // The cast gives null for any other sender, so the tests assert on sortedBy before using it. The
  // pointer is borrowed.
  void AfterSort(TObject* ASender) { sortedBy = dynamic_cast<TSorter*>(ASender); }
  // Moves the data set's cursor and leaves it at the end.
  std::vector<String> Names() {
    std::vector<String> names;
    for (ds->First(); !ds->Eof(); ds->Next()) names.push_back(ds->FieldByName(u"Name")->AsString());
    return names;
  }
  // Each link as "ID kind order temporary".
  std::vector<std::string> Links() {
    std::vector<std::string> r;
    for (Integer i = 0; i < dyn->GetOrderCount(); ++i) {
      TFakeOrderLink* l = dyn->Link(i);
      // Kinds appear as numbers: the expected texts use 0 for okNone, 1 for ascending and 2 for
      // descending. An empty temporary name leaves a trailing blank, as in "Other 0 -1 ".
      r.push_back(U8(l->ID) + " " + std::to_string(l->Kind) + " " + std::to_string(l->Order) + " " + U8(l->Temporary));
    }
    return r;
  }
  static std::vector<std::string> Entries(const IPtr<INRLFieldsSortCrate>& ACrate) {
    std::vector<std::string> r;
    for (Integer i = 0; i < ACrate->GetCount(); ++i) {
      IPtr<INRLFldSortProps> p = ACrate->GetItems(i);
      // The title is appended without a separator, so an expected "Name desc" also requires that
      // the title is empty.
      r.push_back(U8(p->GetName()) + (p->GetSortingType() == dssAscending ? " asc" : " desc") + U8(p->GetTitle()));
    }
    return r;
  }
  static IPtr<INRLFieldsSortCrate> Crate(std::initializer_list<std::pair<const char16_t*, TNRLDatasetSorting>> AItems) {
    IPtr<INRLFieldsSortCrate> c = NewFieldsSortCrate();
    // Every entry gets the title "t". It is missing from the crate reported after a sort, so that
    // crate cannot simply be the one passed in.
    for (auto& [name, type] : AItems) c->Add(name, type, u"t");
    return c;
  }

  // Members are destroyed in reverse order: the data sets go before the description, the factory
  // and the hooks they refer to.
  TObjectWorld world;
  std::vector<String> oids;
  TFakeDynSQL* dyn = nullptr;
  TFactoryHooks hooks;
  TSpaceHooks space;
  TOwned<TPmDynamicSQLDataSetFactory> factory;
  TOwned<TPmDynamicSQLDatasetDesc> mainDesc;
  TOwned<TPmCompactDataSet> main;
  TOwned<TPmDynSQLCompactDataSet> ds;
  TSorter* sortedBy = nullptr;
};

TEST_F(DynSQLCompact, OneFieldSortsByItsKeyWhenTheQueryPrefersKeys) {
  dyn->PreferByKey = true;
  // Puts the Name link in the state of an earlier sort, so the loop below can show that a key sort
  // clears it.
  dyn->Link(2)->Kind = okAscending;
  dyn->Link(2)->Order = 0;
  EXPECT_TRUE(ds->CanSortField(u"Name"));
  ASSERT_TRUE(ds->SortByField(u"Name", dssDescending));
  EXPECT_EQ(Names(), (std::vector<String>{u"Delta", u"Ceta", u"Alfa"}));
  EXPECT_TRUE(dyn->SortedByKey);
  EXPECT_EQ(dyn->KeyName, u"Name");
  // The pattern covers kind and order only; a leftover temporary name would not fail here.
  for (const std::string& l : Links()) EXPECT_NE(l.find(" 0 -1 "), std::string::npos) << l;
  ASSERT_NE(sortedBy, nullptr);  // the sorter is the sender
  EXPECT_EQ(Entries(sortedBy->GetCurrentSortingCrate()), std::vector<std::string>{"Name desc"});
  EXPECT_EQ(ds->GetSortingItemsCount(), 1);

  // Already sorted by key: the flag alone chooses the key again.
  dyn->PreferByKey = false;
  ASSERT_TRUE(ds->SortByField(u"Name", dssAscending));
  EXPECT_EQ(Names(), (std::vector<String>{u"Alfa", u"Ceta", u"Delta"}));
}

TEST_F(DynSQLCompact, SeveralFieldsSortThroughTheOrderLinks) {
  dyn->PreferByKey = true;
  // Both flags favour the key, yet two fields must still go through the links, and the flag must
  // be cleared.
  dyn->SortedByKey = true;
  dyn->Link(1)->Kind = okAscending;  // a link used before takes no part any more
  // "qty" finds the link "Qty" despite its case, and the link keeps the caller's spelling as its
  // temporary name.
  ASSERT_TRUE(ds->SortData(Crate({{u"Name", dssDescending}, {u"qty", dssAscending}})));
  EXPECT_FALSE(dyn->SortedByKey);
  // Order comes from the place in the crate: Name is first and gets 0, qty gets 1. The links
  // themselves keep their places in the list.
  EXPECT_EQ(Links(), (std::vector<std::string>{"Qty 1 1 qty", "Other 0 -1 ", "Name 2 0 Name"}));
  EXPECT_EQ(Names(), (std::vector<String>{u"Delta", u"Alfa", u"Ceta"}));  // the next query sorts
  // The crate follows the links' order; a link without its temporary name reports its ID.
  dyn->Link(2)->Temporary.clear();
  ASSERT_NE(sortedBy, nullptr);
  // The link's place in the list decides, not its Order value: qty comes first although its Order
  // is 1 and Name's is 0.
  EXPECT_EQ(Entries(sortedBy->GetCurrentSortingCrate()), (std::vector<std::string>{"qty asc", "Name desc"}));

  // A field without an order link refuses the sort and changes nothing.
  const std::vector<std::string> before = Links();
  // Name has a link and Missing has none. Since Name's link must stay as it was, all fields have
  // to be resolved before the first link is written.
  EXPECT_FALSE(ds->SortData(Crate({{u"Name", dssAscending}, {u"Missing", dssAscending}})));
  EXPECT_EQ(Links(), before);
  // Set by hand to show that a refused sort does not clear the flag either.
  dyn->SortedByKey = true;
  EXPECT_FALSE(ds->SortByField(u"Missing", dssAscending));
  EXPECT_TRUE(dyn->SortedByKey);
  EXPECT_EQ(Links(), before);
  EXPECT_FALSE(ds->CanSortField(u"Missing"));
}

TEST_F(DynSQLCompact, KeysTakePartOnlyWhenMeantForSearchAndInMain) {
  // The reference in held keeps the sorter alive for the test; the next line casts back to the
  // class because DoAcceptKey is called on it, not on the interface.
  IPtr<INRLSorter> held(static_cast<INRLSorter*>(New<TSorter>(ds.get())));
  auto& sorter = *static_cast<TSorter*>(held.get());
  struct Case {
    TPmBusinessKeyFlags flags;
    const char16_t* name;
    bool accepted;
  } cases[] = {
      {KeyFlagBit(kfForSearch), u"Name", true},
      {KeyFlagBit(kfForSearch), u"qty", true},
      {KeyFlagBit(kfForSearch), u"Note", false},
      {0, u"Name", false},
      {KeyFlagBit(kfInternal), u"Name", false},
  };
  // Both conditions must hold: the search flag and a field of that name in "MAIN". So "qty" passes
  // through QTY, "Note" fails for want of a field, and Name fails with no flags or with kfInternal
  // alone.
  for (const Case& c : cases) {
    TPmBusinessKeyDescRecord key;
    key.SetName(c.name);
    key.Flags = c.flags;
    EXPECT_EQ(sorter.DoAcceptKey(key), c.accepted) << U8(c.name);
  }
  // Qty has a key, but not for searching: it sorts through its order link.
  dyn->PreferByKey = true;
  ASSERT_TRUE(ds->SortByField(u"Qty", dssDescending));
  EXPECT_FALSE(dyn->SortedByKey);
  EXPECT_EQ(dyn->Link(0)->Kind, okDescending);
  // Without the field in "MAIN" no key takes part.
  mainDesc->DeleteField(mainDesc->FieldByName(u"NAME"));
  TOwned<TPmDynSQLCompactDataSet> other(New<TPmDynSQLCompactDataSet>(nullptr, factory.get()));
  other->SetBusinessObjectCLSID(ZOZGuid::Pack(TObjectWorld::Clsid));
  other->SetOnGetObjectSpace(TPmOnGetObjectSpaceEvent(&space, &TSpaceHooks::Get));
  // This data set was never opened and has no rows, yet the sort succeeds, because going through
  // the links only changes the query.
  ASSERT_TRUE(other->SortByField(u"Name", dssAscending));
  EXPECT_FALSE(dyn->SortedByKey);
  EXPECT_EQ(dyn->Link(2)->Kind, okAscending);
}

TEST_F(DynSQLCompact, MappedFieldsMatchTheirKeyNameOnly) {
  // The mapping is changed while the data set is closed.
  ds->Close();
  ds->Mappings()->Add(u"Title=QTY");
  // This link, at position 3, has exactly the requested name, so a match by field name would pick
  // it instead of Qty.
  dyn->Orders.push_back(IPtr<IPmOrderLink>(New<TFakeOrderLink>(u"Title")));
  ASSERT_TRUE(ds->SortByField(u"Title", dssAscending));
  EXPECT_EQ(dyn->Link(0)->Kind, okAscending);  // "Qty" through the mapping, letter case ignored
  // The temporary name is the field the caller asked for, not the key name it maps to.
  EXPECT_EQ(dyn->Link(0)->Temporary, u"Title");
  EXPECT_EQ(dyn->Link(3)->Kind, okNone);  // the legacy name match is not asked
}

TEST_F(DynSQLCompact, WrongDataSetOrQueryOrSortingType) {
  TOwned<TPmCompactDataSet> plain(New<TPmCompactDataSet>());
  // Building the sorter on a plain compact data set succeeds; the wrong type shows only when a
  // method needs the query, as an invalid cast.
  IPtr<INRLSorter> sorter(static_cast<INRLSorter*>(New<TSorter>(plain.get())));
  EXPECT_THROW(sorter->SortByField(u"Name", dssAscending), EInvalidCast);
  EXPECT_THROW(sorter->CanSortField(u"Name"), EInvalidCast);
  EXPECT_THROW(sorter->ActualizeSortingInfo(), EInvalidCast);

  // The cast gets a number past the type system, so the sorting type has to be checked at run
  // time.
  EXPECT_THROW(ds->SortByField(u"Name", static_cast<TNRLDatasetSorting>(7)), EAssertionFailed);

  // A factory without its event: no query, nothing sorts.
  TOwned<TPmDynamicSQLDataSetFactory> bare(New<TPmDynamicSQLDataSetFactory>());
  EXPECT_EQ(bare->DynSQL(), nullptr);
  TOwned<TPmDynSQLCompactDataSet> lone(New<TPmDynSQLCompactDataSet>(nullptr, bare.get()));
  // A missing query is an ordinary refusal with false, unlike the data set without any factory
  // below, where asking for the query fails an assertion.
  EXPECT_FALSE(lone->CanSortField(u"Name"));
  EXPECT_FALSE(lone->SortByField(u"Name", dssAscending));
  TOwned<TPmDynSQLCompactDataSet> orphan(New<TPmDynSQLCompactDataSet>());
  EXPECT_THROW(orphan->DynSQL(), EAssertionFailed);
}

TEST(DynSQLFactory, ActionsAndInputParameters) {
  TFakeDynSQL* dyn = New<TFakeDynSQL>();
  TFactoryHooks hooks{IPtr<IPmDynamicSQL>(dyn)};
  TOwned<TPmDynamicSQLDataSetFactory> factory(
      New<TPmDynamicSQLDataSetFactory>(TPmOnGetDynamicSQLEvent(&hooks, &TFactoryHooks::Get)));
  // This factory has no implementation of CreateDataset. The attempt does not fire the event
  // either, or the count below would be higher.
  EXPECT_THROW(factory->CreateDataset(), EAbstractError);
  EXPECT_EQ(factory->DynSQL(), hooks.DynSQL);
  factory->GetAction(nullptr);
  EXPECT_EQ(dyn->ActionsAsked, std::vector<Integer>{2});
  // GetAction alone fires the event twice, so the factory asks for the query each time and does
  // not cache it.
  EXPECT_EQ(hooks.Calls, 3);  // once for DynSQL, twice for the action

  TOwned<TTestDataSet> row(New<TTestDataSet>());
  row->AddColumn(u"S", ftString, 10);
  row->AddColumn(u"W", ftWideString, 10);
  row->AddColumn(u"I", ftInteger);
  row->AddColumn(u"L", ftLargeint);
  row->AddColumn(u"F", ftFloat);
  row->AddColumn(u"D", ftDateTime);
  row->AddColumn(u"B", ftBoolean);
  row->AddColumn(u"SI", ftSmallint);
  // The 1 is widened before the shift, because 1 << 40 would overflow a 32-bit int. The result,
  // 1099511627776, shows that the large integer is not cut to 32 bits.
  row->AddRow({Variant(String(u"abc")), Variant(String(u"wíde")), Variant(-7), Variant(static_cast<long long>(1) << 40),
               Variant(2.25), Variant(TDateTime(45000.5)), Variant(true), Variant(3)});
  row->Open();
  TPmInputRowBuffer params;
  // B and SI are left out here, since those two types are refused further down.
  for (const char16_t* f : {u"S", u"W", u"I", u"L", u"F", u"D"})
    factory->FieldDataToPsaInputParams(row->FieldByName(f), String(u"p") + f, &params);
  // A null text marks the float entries, which are compared as numbers after the loop. Wide
  // strings are expected as dtString and date-times as dtFloat.
  struct Expect {
    const char16_t* name;
    TPmDataType type;
    const char16_t* text;
  } expected[] = {{u"pS", dtString, u"abc"}, {u"pW", dtString, u"wíde"}, {u"pI", dtInteger, u"-7"},
                  {u"pL", dtInt64, u"1099511627776"}, {u"pF", dtFloat, nullptr}, {u"pD", dtFloat, nullptr}};
  ASSERT_EQ(params.Structure()->FieldCount(), 6);
  // The position counts as well: each call appends one field, so the structure follows the order
  // of the calls.
  for (Integer i = 0; i < 6; ++i) {
    const TPmRowBufferField& f = params.Structure()->Field(i);
    EXPECT_EQ(f.fFieldName, expected[i].name);
    EXPECT_EQ(f.fDataType, expected[i].type) << U8(f.fFieldName);
    if (expected[i].text) {
      EXPECT_EQ(params.GetDataAsString(i), expected[i].text);
    }
  }
  EXPECT_EQ(params.GetFloatData(4), 2.25);
  // A date-time travels as its day number, with the time as the fraction: .5 is noon. Both 2.25
  // and 45000.5 are exact in binary, so comparing with == works.
  EXPECT_EQ(params.GetFloatData(5), 45000.5);
  for (const char16_t* f : {u"B", u"SI"})
    EXPECT_THROW(factory->FieldDataToPsaInputParams(row->FieldByName(f), u"x", &params), EAssertionFailed);
  // Still six: the refused types must fail before a field named "x" is added to the buffer.
  EXPECT_EQ(params.Structure()->FieldCount(), 6);
}

}  // namespace
