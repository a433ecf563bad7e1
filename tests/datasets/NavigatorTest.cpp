// The navigator over a data collection and the standalone moniker items it stands on.
#include <gtest/gtest.h>

#include <cstring>

#include "businessobjects/support/FakeHost.h"
#include "businessobjects/uKeysDefinition.h"
#include "common/TestSupport.h"
#include "datasets/uDataCollectionNavigators.h"
#include "datasets/uMonikerStandaloneData.h"
#include "runtime/uError.h"
#include "sys/system/StringList.h"

namespace {

// Records the prefetch requests (and never needs one).
class TWatchedCollection : public TPmDataCollection {
 public:
  bool NeedPrefetch(Integer AItem, TPmPrefetchDirection ADirection) override {
    Requests.push_back(IntToStr(AItem) + (ADirection == PrefetchNext ? u" next" : u" prev"));
    return false;
  }
  std::vector<String> Requests;
};

// Counts the navigator's synchronize calls.
struct TNavSyncCounter : TObject {
  int* Calls;
  void Sync(TObject*) { ++*Calls; }
};

constexpr TGUID kClass = "{3C1D2E4F-5A6B-4C7D-8E9F-A0B1C2D3E4F5}"_guid;

class Navigators : public ::testing::Test {
 protected:
  void SetUp() override {
    TFakeClassDef cls;
    cls.Clsid = kClass;
    TPmBusinessFieldDescRecord code;
    code.Name = u"Code";
    code.Code = 1;
    code.DataType = dtString;
    cls.Fields = {code};
    TPmBusinessKeyDescRecord key;
    key.SetName(u"Code");
    key.SetSQL(u"A.Code");
    key.SetExpression(u"A.Code");
    key.DataType = ktString;
    key.Map = 1;
    cls.Keys = {key};
    host.AddClass(cls);
    keys = CfxKeysDefinitionFactory::New(kClass, u"Code", host.Space());
    collection = IPtr<TWatchedCollection>(New<TWatchedCollection>());
    navigator = IPtr<IPmDataCollectionNavigator>(New<TPmDataCollectionNavigator>());
  }
  // An item whose moniker has the ID and carries the code as its one key value.
  TPmMonikerStandaloneData* Item(const String& AOID, const String& ACode) {
    IPtr<IPmBusinessMoniker> moniker = host.Space()->GetBusinessMoniker(kClass, AOID, false);
    auto monikerKeys = AsIntf<IPmBusinessMonikerKeys>(moniker);
    monikerKeys->SetKeysDefinition(keys);
    TStringList values;
    values.Add(ACode);
    monikerKeys->SetKeys(&values);
    return new TPmMonikerStandaloneData(moniker);
  }
  void Fill(Integer ACount) {
    for (Integer i = 0; i < ACount; ++i) collection->AddItem(Item(IntToStr(i), u"K" + IntToStr(9 - i)));
  }
  void Connect() { navigator->SetCollection(IPtr<IPmCustomDataCollection>(collection->AsCustom())); }
  static Integer Code(const std::function<void()>& AProc) {
    try {
      AProc();
    } catch (const PmError& e) {
      return e.ErrorCode();
    }
    return 0;
  }

  TFakeHost host;
  IPtr<IPmKeysDefinition> keys;
  IPtr<TWatchedCollection> collection;
  IPtr<IPmDataCollectionNavigator> navigator;
};

TEST_F(Navigators, MovesStatusesAndPrefetchDirections) {
  Fill(10);
  Connect();
  EXPECT_EQ(navigator->GetStatus(), nsBrowse);
  EXPECT_EQ(navigator->GetCurrentItem(), collection->GetItem(0));

  struct {
    std::function<void()> Step;
    Integer Current;
    TPmNavigatorStatus Status;
    const char16_t* Request;  // nullptr: none
  } steps[] = {
      {[&] { navigator->SetCurrent(3); }, 3, nsBrowse, u"3 next"},
      {[&] { navigator->SetCurrent(3); }, 3, nsBrowse, nullptr},  // already there
      {[&] { navigator->Move(2); }, 5, nsBrowse, u"5 next"},
      {[&] { navigator->MoveLast(); }, 9, nsBrowse, u"9 prev"},
      {[&] { navigator->MoveNext(); }, 9, nsEOF, nullptr},
      {[&] { navigator->MovePrev(); }, 9, nsBrowse, u"9 prev"},  // back from EOF onto the same index
      {[&] { navigator->Move(-4); }, 5, nsBrowse, u"5 prev"},
      {[&] { navigator->MoveFirst(); }, 0, nsBrowse, u"0 prev"},
      {[&] { navigator->MovePrev(); }, 0, nsBOF, nullptr},
      {[&] { navigator->MoveNext(); }, 0, nsBrowse, u"0 next"},
      {[&] { navigator->MoveToNavigatorCountIncOne(); }, 0, nsEOF, nullptr},
      {[&] { navigator->MoveToBOF(); }, 0, nsBOF, u"0 next"},
      {[&] { navigator->MoveToEOF(); }, 9, nsEOF, u"9 prev"},
      {[&] { navigator->MoveFirstBeforeClose(); }, 0, nsBrowse, nullptr},
  };
  int n = 0;
  for (const auto& s : steps) {
    collection->Requests.clear();
    s.Step();
    EXPECT_EQ(navigator->GetCurrent(), s.Current) << "step " << n;
    EXPECT_EQ(navigator->GetStatus(), s.Status) << "step " << n;
    EXPECT_EQ(collection->Requests, s.Request ? std::vector<String>{s.Request} : std::vector<String>{})
        << "step " << n;
    ++n;
  }
  TGetResult result = grOK;
  navigator->MovePrevAndGetResult(result);
  EXPECT_EQ(result, grBOF);
  EXPECT_EQ(navigator->GetCurrentItem(), nullptr);
  EXPECT_EQ(Code([&] { navigator->SetCurrent(10); }), 3400);
  EXPECT_ANY_THROW(navigator->FindInSort(u"x"));
}

TEST_F(Navigators, EmptyAndUnconnected) {
  EXPECT_EQ(Code([&] { navigator->Refresh(); }), 3403);
  EXPECT_EQ(Code([&] { navigator->SetCurrent(0); }), 3403);
  EXPECT_EQ(Code([&] { navigator->GetCurrentItem(); }), 3403);
  EXPECT_EQ(Code([&] { navigator->MoveNext(); }), 3403);
  EXPECT_TRUE(navigator->GetBookmarkBytes().empty());

  Connect();
  EXPECT_EQ(navigator->GetStatus(), nsBOF);
  EXPECT_TRUE(navigator->IsBOF());
  EXPECT_TRUE(navigator->IsEOF());
  EXPECT_EQ(navigator->GetCurrentItem(), nullptr);
  navigator->MoveNext();
  EXPECT_EQ(navigator->GetStatus(), nsBOF);
  navigator->MoveToEOF();
  EXPECT_TRUE(navigator->IsEOF());
}

TEST_F(Navigators, PositionsByIDAndSelectsChangedRows) {
  Fill(5);
  Connect();
  Integer recno = 7;
  EXPECT_FALSE(navigator->InternalFirstGotoID(recno, u"0"));  // the first item: one before it is none
  EXPECT_EQ(recno, -1);
  EXPECT_EQ(navigator->GetCurrent(), 0);
  recno = 7;
  EXPECT_FALSE(navigator->InternalFirstGotoID(recno, u"nope"));
  EXPECT_EQ(recno, 7);
  EXPECT_TRUE(navigator->InternalFirstGotoID(recno, u"3"));
  EXPECT_EQ(recno, 2);
  EXPECT_EQ(navigator->GetCurrent(), 2);
  navigator->SetPositionToID(recno, u"4");
  EXPECT_EQ(recno, 4);
  EXPECT_EQ(navigator->GetCurrent(), 4);

  // Sorted by the code key (ID 0 has code K9, ID 4 code K5): the changed row is found by its ID.
  collection->SetKeysDefinition(keys);
  collection->SetOrder(1);
  collection->SetSorted(true);
  EXPECT_EQ(collection->GetItem(0)->GetID(), u"4");
  EXPECT_EQ(navigator->GetCurrent(), 0) << "sorting keeps the item current at its new index";
  EXPECT_EQ(navigator->GetCurrentItem()->GetID(), u"4");
  navigator->SetChanged(u"3");
  EXPECT_TRUE(collection->GetItem(1)->GetSelected());
  EXPECT_FALSE(collection->GetItem(3)->GetSelected());
}

TEST_F(Navigators, FollowsRemovalsAndFreedItems) {
  Fill(4);
  Connect();
  navigator->SetCurrent(3);
  TBookmark mark = navigator->GetBookmarkBytes();

  // The current last item goes: the position is clamped onto the new last one.
  collection->Delete(3);
  EXPECT_EQ(navigator->GetStatus(), nsBrowse);
  EXPECT_EQ(navigator->GetCurrent(), 2);
  Integer recno = 0;
  EXPECT_THROW(navigator->GotoBookmark(mark, recno), EBookmark);
  EXPECT_THROW(navigator->SetBookmarkBytes(TBookmark(7, 0)), EBookmark);
  EXPECT_THROW(navigator->SetBookmarkBytes(TBookmark(9, 0)), EBookmark);

  // With a handler the navigator stays deleted until the handler acts.
  int calls = 0;
  TNavSyncCounter handler;
  handler.Calls = &calls;
  navigator->SetOnSynchronize(TNotifyEvent(&handler, &TNavSyncCounter::Sync));
  FreeObj(collection->GetItem(2));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(navigator->GetStatus(), nsDeleted);
  EXPECT_EQ(navigator->GetBookmark(), nullptr);
  EXPECT_TRUE(navigator->GetBookmarkBytes().empty());
  EXPECT_EQ(Code([&] { navigator->Resync(); }), 3401);
  navigator->SetOnSynchronize(nullptr);
  navigator->Refresh();
  EXPECT_EQ(navigator->GetStatus(), nsBrowse);
  EXPECT_EQ(navigator->GetCurrent(), 1);

  // At EOF changes are not followed; an emptied collection ends in BOF.
  navigator->MoveToEOF();
  collection->Delete(0);
  EXPECT_EQ(navigator->GetStatus(), nsEOF);
  EXPECT_EQ(navigator->GetCurrent(), 1);
  navigator->MoveFirst();
  collection->Clear();
  EXPECT_EQ(navigator->GetStatus(), nsBOF);

  // Moving a bookmark to a stranger is refused and changes nothing.
  TPmMonikerStandaloneData* stranger = Item(u"9", u"9");
  EXPECT_EQ(Code([&] { navigator->SetBookmark(stranger); }), 3401);
  delete stranger;
}

// The row fetch copies the bookmark of the item it just stepped onto without a second registry
// look-up: in every state the bytes are those of the checked copy.
TEST_F(Navigators, TheBookmarkOfAStepIsTheCheckedBookmark) {
  Fill(4);
  Connect();
  const auto same = [&](const char* AWhen) {
    SCOPED_TRACE(AWhen);
    Byte moved[10], checked[10];
    std::memset(moved, 0xAA, sizeof moved);
    const bool hasMoved = navigator->CopyMovedBookmarkBytes(moved, sizeof moved);
    const bool hasChecked = navigator->CopyBookmarkBytes(checked, sizeof checked);
    EXPECT_EQ(hasMoved, hasChecked);
    EXPECT_EQ(std::memcmp(moved, checked, sizeof moved), 0);
    return hasMoved;
  };
  navigator->MoveFirst();
  navigator->MoveNext();
  EXPECT_TRUE(same("a step"));
  EXPECT_EQ(navigator->GetBookmarkBytes(), collection->GetItem(1)->AsDataBookmark());
  navigator->MovePrev();
  navigator->SetBookmark(collection->GetItem(3));
  EXPECT_TRUE(same("a bookmark set after the step"));
  navigator->MoveNext();
  same("a step past the end");
  navigator->MoveFirst();
  navigator->MoveNext();
  // The item the step kept is freed: nothing of it is copied.
  int calls = 0;
  TNavSyncCounter handler;
  handler.Calls = &calls;
  navigator->SetOnSynchronize(TNotifyEvent(&handler, &TNavSyncCounter::Sync));
  FreeObj(collection->GetItem(1));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(same("the kept item freed"));
  navigator->SetOnSynchronize(nullptr);
}

TEST_F(Navigators, TheNavigatorLetsItsCollectionGo) {
  Fill(2);
  Connect();
  IPtr<TWatchedCollection> other(New<TWatchedCollection>());
  navigator->SetCollection(IPtr<IPmCustomDataCollection>(other->AsCustom()));
  EXPECT_EQ(navigator->GetStatus(), nsBOF);
  // The first collection no longer calls the navigator.
  collection->Delete(0);
  navigator = nullptr;
  collection->Delete(0);  // nor a freed one
}

TEST_F(Navigators, StandaloneItemKeysFromTheMoniker) {
  TPmMonikerStandaloneData* item = Item(u"F1", u"K1");
  EXPECT_EQ(item->GetKey(), u"");
  EXPECT_EQ(item->GetGroupKey(), u"");
  EXPECT_EQ(item->GetAdditionalKeyByExpression(u"a.code"), u"K1");
  EXPECT_EQ(item->GetAdditionalKeyByExpression(u"B.Code"), u"");
  EXPECT_EQ(item->GetAdditionalKeyByName(u"CODE"), u"K1");

  collection->AddItem(item);
  EXPECT_EQ(item->GetKey(), u"F1");
  collection->SetKeysDefinition(keys);
  collection->SetOrder(1);
  EXPECT_EQ(item->GetKey(), u"K1");
  collection->SetGroupKeyName(u"Code");
  EXPECT_EQ(item->GetGroupKey(), u"");
  collection->SetGrouped(true);
  EXPECT_EQ(item->GetGroupKey(), u"K1");

  // A new moniker: change-key, then change-group-key, seen as a re-place and a regroup.
  Integer changes = 0;
  struct TCounter : TObject {
    Integer* N;
    void Change(TObject*) { ++*N; }
  } counter;
  counter.N = &changes;
  collection->SetOnDataChange(TNotifyEvent(&counter, &TCounter::Change));
  item->SetMoniker(item->GetMoniker());
  EXPECT_EQ(changes, 0);
  collection->SetSorted(true);
  changes = 0;
  item->SetMoniker(host.Space()->GetBusinessMoniker(kClass, u"F2", false));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(item->GetMonikerOID(), u"F2");
  // A moniker without keys definition nor values: the expression look-up finds nothing.
  EXPECT_EQ(item->GetAdditionalKeyByExpression(u"A.Code"), u"");

  TPmMonikerStandaloneData empty;
  EXPECT_FALSE(empty.HasMoniker());
  EXPECT_THROW(empty.GetMonikerOID(), EInvalidOperation);
  EXPECT_THROW(empty.GetAdditionalKey(0), EInvalidOperation);
  TPmMonikerStandaloneData bare(IPtr<IPmBusinessMoniker>(New<TFakeMoniker>(&host, kClass, u"F3")));
  EXPECT_EQ(bare.GetAdditionalKeyByExpression(u"A.Code"), u"");
}

}  // namespace
