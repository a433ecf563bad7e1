// Sort crates, the abstract sorter's sorting items and the business-key sorter: how a field
// finds its key, what a sort sets on the collection, and the order reported back.
#include <gtest/gtest.h>

#include "businessobjects/support/FakeHost.h"
#include "businessobjects/uBusinessStructure.h"
#include "businessobjects/uKeysDefinition.h"
#include "common/TestSupport.h"
#include "datasets/support/RowsDataSet.h"
#include "datasets/uMonikerStandaloneData.h"
#include "sys/system/StringList.h"

namespace {

constexpr TGUID kSorterClass = "{6E2A4C1B-3D5F-4A7B-9C8D-0E1F2A3B4C5D}"_guid;

// A rows data set that answers the key sorter, logging what the sorter asks of it.
class TSortedRows : public TImplements<TRowsDataSet, IPmKeysSortedDataSet> {
  PM_CLASS_INLINE(TSortedRows, u"TSortedRows", TImplements<TRowsDataSet, IPmKeysSortedDataSet>)
 public:
  IPtr<IPmCustomDataCollection> GetSortCollection() override { return Collection; }
  IPtr<IPmKeysDefinition> GetKeysDefinition() override { return Definition; }
  void SetKeyTitle(const String& Value) override { Calls.push_back(u"title " + Value); }
  IPtr<IPmBusinessObjectKeys> GetDummyObjectKeys() override {
    return AsIntf<IPmBusinessObjectKeys>(Space->GetDummyObject(kSorterClass));
  }
  TStrings* GetSortMappings() override { return WithMappings ? &Mappings : nullptr; }
  void ResyncAfterOrderChange() override { Calls.push_back(u"resync"); }
  void DoChangeOrder() override { Calls.push_back(u"change order"); }

  IPtr<IPmCustomDataCollection> Collection;
  IPtr<IPmKeysDefinition> Definition;
  IPtr<IPmObjectSpace> Space;
  TStringList Mappings;
  bool WithMappings = true;
  std::vector<String> Calls;
};

// The object data set's rule, with a package-like key addition a test can switch on.
class TTestKeysSorter : public TPmCustomDatasetKeysSorter {
 public:
  using TPmCustomDatasetKeysSorter::TPmCustomDatasetKeysSorter;
  using TPmCustomDatasetKeysSorter::DoActualizeSortingInfo;
  bool CanAdd = false;
  std::vector<String> Added;

 protected:
  bool IsKeyUsable(const TPmBusinessKeyDescRecord& Desc) override { return !Desc.Has(kfInternal); }
  bool TryAddKey(const String& KeyName, bool Descending, Integer& Index) override {
    Added.push_back(KeyName + (Descending ? u" desc" : u" asc"));
    if (!CanAdd) return false;
    auto* rows = static_cast<TSortedRows*>(ServicedDataSet());
    IPtr<IPmKeysStructure> catalogue = GetBusinessObjectKeys()->GetKeysStructure(nullptr);
    Integer at = -1;
    catalogue->IndexOfName(KeyName, at);
    Index = rows->Definition->GetKeyDescriptions()->Add(*catalogue->GetDesc(at));
    return true;
  }
};

class KeysSorter : public ::testing::Test {
 protected:
  void SetUp() override {
    TFakeClassDef cls;
    cls.Clsid = kSorterClass;
    // Catalogue order: 0 Code, 1 Name (expression "Title"), 2 Title, 3 Firm, 4 Secret (internal).
    cls.Keys = {Key(u"Code", u"A.Code"), Key(u"Name", u"Title"), Key(u"Title", u"A.Title"), Key(u"Firm", u"A.Firm"),
                Key(u"Secret", u"Secret", true)};
    for (Integer i = 0; i < 5; ++i) {
      TPmBusinessFieldDescRecord f;
      f.Name = cls.Keys[static_cast<size_t>(i)].GetName();
      f.Code = i + 1;
      f.DataType = dtString;
      cls.Fields.push_back(f);
    }
    host.AddClass(cls);
    rows = TOwned<TSortedRows>(New<TSortedRows>());
    rows->Space = host.Space();
    rows->Definition = CfxKeysDefinitionFactory::New(kSorterClass, u"Code;Name;Firm", host.Space());
    collection = IPtr<TPmDataCollection>(New<TPmDataCollection>());
    rows->Collection = IPtr<IPmCustomDataCollection>(collection->AsCustom());
    rows->Mappings.Add(u"Customer=Firm");
    rows->Mappings.Add(u"Label=Name");
    sorter = IPtr<TTestKeysSorter>(New<TTestKeysSorter>(rows.get()));
  }
  static TPmBusinessKeyDescRecord Key(const String& AName, const String& AExpression, bool AInternal = false) {
    TPmBusinessKeyDescRecord k;
    k.SetName(AName);
    k.SetSQL(u"A." + AName);
    k.SetExpression(AExpression);
    k.DataType = ktString;
    k.Map = 1;
    if (AInternal) k.Flags = KeyFlagBit(kfInternal);
    return k;
  }
  IPtr<INRLFieldsSortCrate> Crate(std::initializer_list<std::pair<const char16_t*, TNRLDatasetSorting>> AItems) {
    IPtr<INRLFieldsSortCrate> crate = NewFieldsSortCrate();
    for (auto [name, type] : AItems) crate->Add(name, type, String(u"T:") + name);
    return crate;
  }

  TFakeHost host;
  TOwned<TSortedRows> rows;
  IPtr<TPmDataCollection> collection;
  IPtr<TTestKeysSorter> sorter;
};

TEST_F(KeysSorter, FieldsFindTheirKeysInRuleOrder) {
  struct {
    const char16_t* Field;
    Integer Key;
  } cases[] = {
      {u"Title", 1},        // a key's expression wins over the key named like the field
      {u"code", 0},         // a key's name, ignoring case
      {u"Customer", 3},     // a Mappings pair names the key
      {u"Firm_ID", 3},      // the legacy rules: the "_ID" suffix
      {u"Code_ID.Name", 0}, // and the "_ID.Name" form
      {u"Secret", -1},      // internal keys are never offered
      {u"Nothing", -1},
      {u"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(sorter->FindKeyIndex(c.Field), c.Key) << U8(c.Field);
  EXPECT_EQ(sorter->GetKeyNameForField(u"Customer"), u"Firm");
  EXPECT_EQ(sorter->GetKeyNameForField(u"Nothing"), u"");
  EXPECT_EQ(sorter->KeyNameOfIndex(4), u"");
  EXPECT_EQ(sorter->MapThroughFieldList(u"Label"), u"Name");
  rows->WithMappings = false;
  EXPECT_EQ(sorter->MapThroughFieldList(u"Label"), u"");
  EXPECT_EQ(sorter->FindKeyIndex(u"Customer"), -1);
}

TEST_F(KeysSorter, OnlyKeysTheCollectionCarriesCanSort) {
  EXPECT_TRUE(sorter->CanSortField(u"Code"));
  EXPECT_TRUE(sorter->CanSortField(u"Customer"));
  EXPECT_FALSE(sorter->CanSortField(u"A.Title"));  // the Title key is not in the definition
  EXPECT_FALSE(sorter->CanSortField(u"Nothing"));
  rows->Definition = nullptr;
  EXPECT_FALSE(sorter->CanSortField(u"Code"));
}

TEST_F(KeysSorter, SortingSetsTheCollectionAndReportsTheField) {
  EXPECT_THROW(
      {
        try {
          sorter->SortData(nullptr);
        } catch (const ENRLDataSetSorterException& e) {
          EXPECT_EQ(e.Message(), u"Nebyly předány informace potřebné k setřídění datasetu.");
          throw;
        }
      },
      ENRLDataSetSorterException);
  EXPECT_FALSE(sorter->SortData(NewFieldsSortCrate()));
  EXPECT_THROW(sorter->SortData(Crate({{u"Code", dssAscending}, {u"Firm", dssAscending}})), ENRLDataSetSorterException);
  EXPECT_FALSE(sorter->SortByField(u"Nothing", dssAscending));
  EXPECT_EQ(sorter->GetSortingItemsCount(), 0);
  EXPECT_TRUE(rows->Calls.empty());

  // Through the mapping: the collection is ordered by the key's place in the definition.
  IPtr<INRLFieldsSortCrate> crate = Crate({{u"Customer", dssDescending}});
  ASSERT_TRUE(sorter->SortData(crate));
  EXPECT_TRUE(collection->GetSorted());
  EXPECT_EQ(collection->GetOrder(), 3);
  EXPECT_TRUE(collection->GetDescendingOrder());
  // The data set is closed: no resync, but the order change is told.
  EXPECT_EQ(rows->Calls, (std::vector<String>{u"title T:Customer", u"change order"}));
  crate->Add(u"Later", dssAscending, String());  // the items are a copy of the crate
  ASSERT_EQ(sorter->GetSortingItemsCount(), 1);
  EXPECT_EQ(sorter->GetSortingItems(0)->GetName(), u"Customer");
  EXPECT_EQ(sorter->GetSortingItems(0)->GetTitle(), u"T:Customer");

  // The current order names the field of the mapping pair (value compared ignoring case).
  rows->Mappings.Clear();
  rows->Mappings.Add(u"Customer=FIRM");
  rows->Mappings.Add(u"Label=Name");
  IPtr<INRLFieldsSortCrate> current = sorter->GetCurrentSortingCrate();
  ASSERT_EQ(current->GetCount(), 1);
  EXPECT_EQ(current->GetItems(0)->GetName(), u"Customer");
  EXPECT_EQ(current->GetItems(0)->GetSortingType(), dssDescending);
  EXPECT_EQ(current->GetItems(0)->GetTitle(), u"");

  // SortByField: one item, empty title; ActualizeSortingInfo reads the collection back.
  rows->Calls.clear();
  ASSERT_TRUE(sorter->SortByField(u"Code", dssAscending));
  EXPECT_EQ(collection->GetOrder(), 1);
  EXPECT_FALSE(collection->GetDescendingOrder());
  EXPECT_EQ(rows->Calls, (std::vector<String>{u"title ", u"change order"}));
  collection->SetOrder(2);
  sorter->ActualizeSortingInfo();
  EXPECT_EQ(sorter->GetSortingItems(0)->GetName(), u"Label");
  collection->SetSorted(false);
  sorter->ActualizeSortingInfo();
  EXPECT_EQ(sorter->GetSortingItemsCount(), 0);
}

TEST_F(KeysSorter, AKeyMissingFromTheDefinitionIsAddedOrRefused) {
  ASSERT_TRUE(sorter->SortByField(u"Code", dssAscending));
  // Refused: the collection stays unsorted and the items keep the last sort.
  EXPECT_FALSE(sorter->SortByField(u"A.Title", dssDescending));
  EXPECT_EQ(sorter->Added, (std::vector<String>{u"Title desc"}));
  EXPECT_FALSE(collection->GetSorted());
  EXPECT_EQ(sorter->GetSortingItems(0)->GetName(), u"Code");

  sorter->CanAdd = true;
  ASSERT_TRUE(sorter->SortByField(u"A.Title", dssAscending));
  EXPECT_EQ(rows->Definition->GetKeyDescriptions()->Count(), 4);
  EXPECT_EQ(collection->GetOrder(), 4);
  EXPECT_TRUE(collection->GetSorted());
}

TEST(FieldListSorter, MapsNamesThroughPairs) {
  class TListSorter : public TNRLCustomFieldListDataSetSorter {
   public:
    TListSorter() : TNRLCustomFieldListDataSetSorter(nullptr) { List.Add(u"Shown=Stored"); }
    TStringList List;
    bool WithList = true;

   protected:
    bool DoSortData(const IPtr<INRLFieldsSortCrate>&) override { return true; }
    void DoActualizeSortingInfo() override {}
    TStrings* GetFieldList() override { return WithList ? &List : nullptr; }
  };
  IPtr<TListSorter> sorter(New<TListSorter>());
  IPtr<INRLFieldsSortCrate> crate = NewFieldsSortCrate();
  EXPECT_EQ(sorter->MappedFieldNames(crate), u"");
  crate->Add(u"Shown", dssAscending, String());
  crate->Add(u"Other", dssDescending, String());
  EXPECT_EQ(sorter->MappedFieldNames(crate), u"Stored;Other;");
  EXPECT_TRUE(sorter->CanSortField(u"Shown"));
  EXPECT_FALSE(sorter->CanSortField(u"Stored"));
  EXPECT_THROW(crate->GetItems(2), EListError);
  sorter->WithList = false;
  EXPECT_EQ(sorter->MapFieldName(u"Shown"), u"Shown");
  EXPECT_FALSE(sorter->CanSortField(u"Shown"));
}

}  // namespace
