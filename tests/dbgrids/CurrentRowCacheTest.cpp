// The end of editing makes only the current row's object stale in the extenders' result
// caches; and a grid gives the marked-rows list its change event back when it goes.
#include <gtest/gtest.h>

#include "DBGridsFixture.h"
#include "datasets/support/ObjectWorld.h"
#include "datasets/uDatasetObject.h"
#include "runtime/iZOZGuids.h"

namespace {

// Adds a store of business objects to the grid fixture, so that a test can put a grid over real
// objects with OIDs and versions as well as over the plain test data set.
class CurrentRowCacheTest : public DBGridsFixture {
 public:
  // Answers every asker with the one space of the world, so the data set works in the same space
  // the objects are loaded into.
  IPtr<IPmObjectSpace> SpaceOf(TObject*) { return world.Space(); }
  TObjectWorld world;
};

TEST_F(CurrentRowCacheTest, OnlyTheCurrentObjectsEntriesGoStale) {
  const String first = world.Store({{u"Name", u"Alfa"}, {u"Qty", u"2"}, {u"Price", u"10"}, {u"Total", u"20"}});
  const String second = world.Store({{u"Name", u"Beta"}, {u"Qty", u"1"}, {u"Price", u"5"}, {u"Total", u"5"}});
  TOwned<TPmObjectDataSet> objects(New<TPmObjectDataSet>());
  objects->SetBusinessObjectCLSID(ZOZGuid::Pack(TObjectWorld::Clsid));
  // Inside a test, `this` has the derived class that gtest generates; the cast gives it the class
  // that declares SpaceOf.
  objects->SetOnGetObjectSpace(TPmOnGetObjectSpaceEvent(static_cast<CurrentRowCacheTest*>(this), &CurrentRowCacheTest::SpaceOf));
  objects->Open();
  for (const String& oid : {first, second}) objects->AddMoniker(world.MonikerFor(world.Load(oid)));
  objects->Resync(0);
  objects->First();
  source = New<TDataSource>(nullptr);
  source->SetDataSet(objects.get());
  MakeGrid();
  TPmColExtender* ext = AddColumn(u"Name")->ColExtender();
  TPmQREvResultCache* cache = ext->GetCache();
  ASSERT_NE(cache, nullptr);
  IPtr<IPmBusinessObject> current = objects->CurrentObject();
  ASSERT_TRUE(current);
  ASSERT_EQ(current->GetOID(), first);
  // The version is read from the first object but serves as the key for both. That is enough here,
  // because the checks below ask for the same OID and version that were stored.
  const Integer version = current->GetVersion();
  TPmEvalDisplayResult value;
  value.Data = u"x";
  for (const String& oid : {first, second})
    for (Integer subKey : {TPmQREvResultCache::SubKeyDisplay, TPmQREvResultCache::SubKeyBackColor})
      cache->AddResult(oid, version, subKey, value);
  grid->PmColumns()->ClearCacheOnCurrentRow();
  EXPECT_FALSE(cache->GetIsValid(first, version, TPmQREvResultCache::SubKeyDisplay));
  EXPECT_FALSE(cache->GetIsValid(first, version, TPmQREvResultCache::SubKeyBackColor));
  EXPECT_TRUE(cache->GetIsValid(second, version, TPmQREvResultCache::SubKeyDisplay));
  EXPECT_TRUE(cache->GetIsValid(second, version, TPmQREvResultCache::SubKeyBackColor));
  // The data set is a local and goes at the end of this body, before TearDown runs. The grid and
  // the source that point to it must go first; TearDown then finds null pointers.
  FreeAndNil(grid);
  FreeAndNil(source);
}

TEST_F(CurrentRowCacheTest, OverAPlainDataSetTheWholeCacheGoes) {
  MakeData();
  MakeGrid();
  TPmQREvResultCache* cache = AddColumn(u"Name")->ColExtender()->GetCache();
  ASSERT_NE(cache, nullptr);
  TPmEvalDisplayResult value;
  // The key belongs to no row of the data set. With no current object to single out, even such an
  // entry has to go.
  cache->AddResult(u"0000000001", 1, TPmQREvResultCache::SubKeyDisplay, value);
  grid->PmColumns()->ClearCacheOnCurrentRow();
  EXPECT_FALSE(cache->GetIsValid(u"0000000001", 1, TPmQREvResultCache::SubKeyDisplay));
}

// Records the marked-rows list's change event as the grid's teardown leaves it.
class TTeardownGrid : public TTestPmDBGrid {
 public:
  using TTestPmDBGrid::TTestPmDBGrid;
  // The base class takes its hook off first, and only then is the event read. Left must be set
  // before the grid is destroyed, since it is used without a check.
  void BeforeDestruction() override {
    TTestPmDBGrid::BeforeDestruction();
    *Left = SelectedRows()->OnChange;
  }
  TNotifyEvent* Left = nullptr;
};

TEST_F(CurrentRowCacheTest, TheMarkedRowsListGetsItsChangeEventBack) {
  TNotifyEvent before, hooked, left;
  {
    // The event the base grid gives its list, before the platform grid hooks it.
    TOwned<TNCLDBGrid> base(New<TNCLDBGrid>(nullptr));
    // This is the event of another grid instance, so the last comparison relies on the base class
    // giving equal events to separate grids.
    before = base->SelectedRows()->OnChange;
  }
  TOwned<TTeardownGrid> g(New<TTeardownGrid>(nullptr));
  g->Left = &left;
  hooked = g->SelectedRows()->OnChange;
  // Destroying the grid is what fills `left`, so the checks can only come after it.
  g.reset();
  EXPECT_TRUE(bool(hooked));
  EXPECT_FALSE(hooked == before);
  EXPECT_TRUE(left == before);
}

}  // namespace
