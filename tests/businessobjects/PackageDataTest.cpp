// A package shown as a data collection: the rows' keys from the package, the key changes they
// report, the saving of a new object, and the rows' look-up by cookie.
#include <gtest/gtest.h>

#include "businessobjects/support/FakeHost.h"
#include "businessobjects/uDataPkg.h"
#include "common/TestSupport.h"
#include "runtime/uError.h"

namespace {

// The rows under test are made here as moniker package rows. Each event is logged before it goes
// on to the base, so the normal handling still runs while a test compares the exact order of
// notifications.
class TPackageRows : public TPmCustPackageDataCollection {
 public:
  using TPmCustPackageDataCollection::TPmCustPackageDataCollection;
  TPmDataItem* CreateDataItem() override { return new TPmMonikerPackageData(); }
  std::vector<TPmDataItemEventType> Events;
  void ItemNotify(TPmDataItem* Item, TPmDataItemEventType Event) override {
    Events.push_back(Event);
    TPmCustPackageDataCollection::ItemNotify(Item, Event);
  }
};

class PackageData : public ::testing::Test {
 protected:
  void SetUp() override {
    TFakeClassDef cls;
    cls.Clsid = kClass;
    for (auto [name, code] : {std::pair{u"Code", 1}, {u"Group", 2}}) {
      TPmBusinessFieldDescRecord f;
      f.Name = name;
      f.Code = code;
      f.DataType = dtString;
      cls.Fields.push_back(f);
    }
    host.AddClass(cls);
    p.reset(New<TPmMonikerPackage>());
    p->ObjectSpace = host.Space();
    p->BusinessObjectCLSID = kClass;
    // The keys have the same names as the two fields, so the values passed to Add line up with
    // them: key 0 is Code and key 1 is Group.
    for (const char16_t* name : {u"Code", u"Group"}) {
      TPmBusinessKeyDescRecord k;
      k.SetName(name);
      k.SetExpression(name);
      k.DataType = ktString;
      p->KeysDefinition()->GetKeyDescriptions()->Add(k);
    }
    rows = IPtr<TPackageRows>(New<TPackageRows>());
    rows->SetDataPointer(p.get());
    rows->SetKeysDefinition(p->KeysDefinition());
  }
  static constexpr TGUID kClass = "{3C2B1A09-8F7E-4D6C-B5A4-938271605F4E}"_guid;
  // Members are destroyed in reverse order, so rows is released before the package it points to,
  // and both go before the host. Keep the order when adding members.
  TFakeHost host;
  TOwned<TPmMonikerPackage> p;
  IPtr<TPackageRows> rows;
};

TEST_F(PackageData, RowsReadTheirEntryAndReportKeyChanges) {
  TPmMonikerPackageData loose;
  EXPECT_EQ(loose.GetKey(), u"");
  EXPECT_EQ(loose.GetMonikerOID(), u"");
  EXPECT_FALSE(loose.HasMoniker());

  const String a = host.Store(kClass, {{u"Code", u"A"}, {u"Group", u"g1"}});
  const String b = host.Store(kClass, {{u"Code", u"B"}, {u"Group", u"g2"}});
  p->Add({a, u"A", u"g1"}, 0);
  p->Add({u"gone", u"X", u"g"}, 0);
  p->Add({b, u"B", u"g2"}, 0);
  // Removing entry 1 leaves a gap in the package indexes. The collection gets two rows, and the
  // one at position 1 still answers to package index 2, while index 1 finds nothing.
  p->Delete(1);
  p->FillCollection(rows.get());
  ASSERT_EQ(rows->GetCount(), 2);
  EXPECT_EQ(rows->FindDataItem(2), rows->GetItem(1));
  EXPECT_EQ(rows->FindDataItem(1), nullptr);
  TPmMonikerPackageData* row = rows->GetPackageItem(1);
  EXPECT_EQ(row->GetKey(), b);
  // Without an order the row's key was its OID. Order 2 selects the second key, Group, so the same
  // row now answers g2.
  rows->SetOrder(2);
  EXPECT_EQ(row->GetKey(), u"g2");
  EXPECT_EQ(row->GetGroupKey(), u"");
  rows->SetGroupKeyName(u"Group");
  rows->SetGrouped(true);
  EXPECT_EQ(row->GetGroupKey(), u"g2");
  EXPECT_EQ(row->GetAdditionalKeyByName(u"code"), u"B");
  EXPECT_FALSE(row->HasMoniker());
  // GetMoniker creates the moniker on demand, whereas HasMoniker only asks. That is why the answer
  // turns from false to true around this line.
  EXPECT_EQ(row->GetMoniker()->GetOID(), b);
  EXPECT_TRUE(row->HasMoniker());

  // Only the grouped key changes, then the ordering key.
  rows->SetOrder(1);
  auto object = row->GetMoniker()->GetBusinessObject();
  // Events from filling, ordering and grouping are dropped, so that the comparison below sees only
  // the two calls of DataChanged.
  rows->Events.clear();
  object->SetFieldValueAsString(u"Group", u"g3");
  row->DataChanged();
  object->SetFieldValueAsString(u"Code", u"B2");
  row->DataChanged();
  EXPECT_EQ(rows->Events, (std::vector<TPmDataItemEventType>{deChangeGroupKey, deChangeKey}));
  // The new key also reaches the package: entry 2, key 0 held B and now holds B2.
  EXPECT_EQ(p->GetKey(2, 0), u"B2");

  // A page is loaded only while its first row's moniker has neither an object nor values.
  p->Item(0)->SetMoniker(nullptr);
  EXPECT_TRUE(rows->NeedPrefetch(0, PrefetchNext));
  rows->GetPackageItem(0)->GetMoniker()->GetBusinessObject();
  EXPECT_FALSE(rows->NeedPrefetch(0, PrefetchNext));

  // Index 1 belongs to the deleted entry, so this row has nothing behind it and must raise an
  // error instead of answering false.
  auto* stale = new TPmMonikerPackageData(1);
  rows->AddItem(stale);
  EXPECT_THROW(stale->HasMoniker(), PmError);
}

// A new object's row gets its ID when saved, and the rows' ID look-up follows.
struct TNewObjects : TObject {
  TFakeHost* Host;
  TGUID Clsid;
  // The requested ID is ignored. The object starts without an identity, so its row is found under
  // an empty ID until it is saved.
  void Get(const String&, IPtr<IPmBusinessObject>& AObject) {
    AObject = Host->Space()->CreateObject(Clsid);
    AObject->NewWithoutIdentity();
  }
};

TEST_F(PackageData, ASavedNewRowIsFoundUnderItsNewID) {
  TNewObjects factory;
  factory.Host = &host;
  factory.Clsid = kClass;
  p->OnGetBusinessObject = TPmGetBusinessObjectEvent(&factory, &TNewObjects::Get);
  // The returned index is kept because it stays valid across the save, while the ID changes.
  const Integer c = p->Add(String());
  p->FillCollection(rows.get());
  TPmDataItem* row = rows->GetItem(0);
  EXPECT_EQ(rows->GetItemFromMemory(String()), row);
  row->Save();
  const String oid = p->GetOID(c);
  ASSERT_FALSE(oid.empty());
  // The look-up must drop the old ID as well as learn the new one, or the saved row would be found
  // twice.
  EXPECT_EQ(rows->GetItemFromMemory(oid), row);
  EXPECT_EQ(rows->GetItemFromMemory(String()), nullptr);
}

}  // namespace
