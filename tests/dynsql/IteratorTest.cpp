// The iterator of stored dynamic SQL definitions over an in-memory store: creating, listing,
// the one-entry cache, deleting and seeing another writer's definitions.
#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "common/TestSupport.h"
#include "dynsql/uDynamicSQLDescriptors.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/StringList.h"

namespace {

// Runs the iterator over the fixture's storage and checks both what lands in the store and what
// the iterator itself lists. NewSQL gives a write-only descriptor that is filled and then written
// by Flush, Items gives a read-only one kept by the iterator, and CreateItemByName one that the
// caller owns. The list is the iterator's own and does not follow what others write, so the tests
// store through one iterator and read through a newer one or after Refresh.
const TGUID kFirst = "{11111111-2222-3333-4444-555555555555}"_guid;
const TGUID kSecond = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"_guid;

class DynSqlIterator : public TDynSqlStoreTest {
 protected:
  TOwned<TPmDynamicSQLIterator> NewIterator() { return Make<TPmDynamicSQLIterator>(); }
  // A definition named name with one data set, stored through a fresh iterator.
  void Store(const TGUID& guid, const String& name) {
    auto it = NewIterator();
    TPmDynamicSQLDescriptor* d = it->NewSQL(guid);
    ASSERT_NE(d, nullptr);
    d->SetName(name);
    d->NewDataSet()->Name = u"MAIN";
    // Flush has to run while the iterator is still there, because the descriptor belongs to it.
    d->Flush();
  }
  // Reads the raw value past the iterator, under the descriptor key followed by the packed GUID;
  // an empty Variant means that nothing is stored.
  Variant StoredData(const TGUID& guid) {
    TFakeStorage::TValue* v = fStorage->Get(ROOT, String(TPmDynamicSQLDescriptor::Key) + ZOZGuid::Pack(guid), u"Data");
    return v ? v->Data : Variant();
  }
};

TEST_F(DynSqlIterator, FreshStore) {
  auto it = NewIterator();
  // Creating the iterator is enough to create its key in the store.
  EXPECT_TRUE(fStorage->Exists(ROOT, u"\\DYNSQL\\DYNSQLS"));
  EXPECT_EQ(it->Count(), 0);
  EXPECT_FALSE(it->DeleteSQL(kFirst));
  EXPECT_EQ(it->ItemByName(ZOZGuid::Pack(kFirst)), nullptr);
  EXPECT_EQ(it->CreateItemByName(ZOZGuid::Pack(kFirst)), nullptr);
}

TEST_F(DynSqlIterator, NewSQLThenListedAndRead) {
  {
    auto it = NewIterator();
    TPmDynamicSQLDescriptor* d = it->NewSQL(kFirst);
    ASSERT_NE(d, nullptr);
    // The new name is in the list at once, before a Flush.
    EXPECT_EQ(it->Names()->Strings(0), ZOZGuid::Pack(kFirst));
    EXPECT_EQ(d->TypeOpen(), toWriteOnly);
    EXPECT_EQ(d->DataSetCount(), 0);
    EXPECT_TRUE(ZOZGuid::Compare(d->SQLID(), kFirst));
  }
  Store(kFirst, u"Orders");
  auto it = NewIterator();
  ASSERT_EQ(it->Count(), 1);
  auto* d = static_cast<TPmDynamicSQLDescriptor*>(it->Items(0));
  EXPECT_EQ(d->Name(), u"Orders");
  EXPECT_EQ(d->TypeOpen(), toReadOnly);
  // The same name again: the cached object, read again, its parts once.
  EXPECT_EQ(it->ItemByName(ZOZGuid::Pack(kFirst)), d);
  EXPECT_EQ(d->DataSetCount(), 1);
  // Uncached: a new object owned by the caller.
  TOwned<TPmCustomDescriptor> own(it->CreateItemByName(ZOZGuid::Pack(kFirst)));
  ASSERT_NE(own.get(), nullptr);
  EXPECT_NE(own.get(), d);
  EXPECT_EQ(static_cast<TPmDynamicSQLDescriptor*>(own.get())->Name(), u"Orders");
}

TEST_F(DynSqlIterator, NewSQLOfAnExistingDefinitionKeepsItsParts) {
  Store(kFirst, u"Orders");
  const Variant stored = StoredData(kFirst);
  auto it = NewIterator();
  // Looked up first, so NewSQL meets the cached descriptor and reads it again.
  it->ItemByName(ZOZGuid::Pack(kFirst));
  TPmDynamicSQLDescriptor* d = it->NewSQL(kFirst);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(it->Count(), 1) << "not listed twice";
  EXPECT_EQ(d->Name(), u"Orders");
  EXPECT_EQ(d->DataSetCount(), 1);
  EXPECT_EQ(d->TypeOpen(), toWriteOnly);
  d->Flush();
  // The bytes are compared because a definition read twice into one descriptor would write its
  // data set twice.
  EXPECT_EQ(StoredData(kFirst).AsBytes(), stored.AsBytes()) << "each part stored once";
}

TEST_F(DynSqlIterator, DeleteSQL) {
  Store(kFirst, u"First");
  Store(kSecond, u"Second");
  auto it = NewIterator();
  ASSERT_EQ(it->Count(), 2);
  const String second = ZOZGuid::Pack(kSecond);
  // Puts the second definition into the one-entry cache, so the lookup after the delete shows that
  // the cache was cleared too.
  ASSERT_NE(it->ItemByName(second), nullptr);
  EXPECT_TRUE(it->DeleteSQL(kSecond));
  EXPECT_EQ(it->Count(), 1);
  EXPECT_FALSE(fStorage->Exists(ROOT, String(TPmDynamicSQLDescriptor::Key) + second));
  EXPECT_EQ(it->ItemByName(second), nullptr) << "a deleted item is not served from the cache";
  EXPECT_FALSE(it->DeleteSQL(kSecond));
  // The remaining definition is still found at index 0.
  EXPECT_EQ(static_cast<TPmDynamicSQLDescriptor*>(it->Items(0))->Name(), u"First");
}

TEST_F(DynSqlIterator, RefreshSeesAnotherWriter) {
  // Created before the definition is stored, so its list is empty and stays so until Refresh.
  auto it = NewIterator();
  Store(kFirst, u"Orders");
  EXPECT_EQ(it->Count(), 0);
  it->Refresh();
  ASSERT_EQ(it->Count(), 1);
  EXPECT_EQ(static_cast<TPmDynamicSQLDescriptor*>(it->Items(0))->Name(), u"Orders");
}

}  // namespace
