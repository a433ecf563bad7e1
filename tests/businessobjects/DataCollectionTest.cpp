// Data items and collections: ownership and the item-event protocol, bookmarks, groups,
// paging, the comparers, key search, and moniker items over the fake host.
#include <gtest/gtest.h>

#include <set>

#include "appservices/iAppContextGlobal.h"
#include "backend/uDescriptors.h"
#include "businessobjects/support/FakeHost.h"
#include "businessobjects/uDataCol.h"
#include "businessobjects/uKeysDefinition.h"
#include "common/TestSupport.h"
#include "persistence/uParams.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"

namespace {

// A plain item: key, group key and ID as set; a key that raises when KeyFails.
class TTestItem : public TPmDataItem {
 public:
  TTestItem(const String& AID, const String& AKey, TCallLog* ALog = nullptr) : ID(AID), Key(AKey), Log(ALog) {}
  // The line is written while ID is still alive. Items made without a log are freed silently.
  ~TTestItem() override {
    if (Log) Log->Add("free " + Narrow(ID));
  }
  String GetKey() override {
    // Raised on reading and not on joining, so a test can add an item first and make its key
    // unreadable afterwards.
    if (KeyFails) throw Exception(u"no key");
    return Key;
  }
  String GetGroupKey() override { return Group; }
  String GetID() override { return ID; }
  void GetFieldValues(TPmParameters*) override {}
  void SetFieldValues(TPmParameters*) override {}
  void Refresh() override {}
  void Save() override {}
  void Delete() override {}
  // Changes the key as a user edit would, telling the collection.
  void ChangeKey(const String& AKey) {
    // The new value is stored before the collection is told, so whatever reads the key during the
    // notification already gets the new one.
    Key = AKey;
    NotifyCollection(deChangeKey);
  }

  // Open to the tests, which also change ID or KeyFails directly, without telling the collection,
  // to see how it copes with a change it was not told about.
  String ID, Key, Group;
  bool KeyFails = false;
  TCallLog* Log;
};

// Records the collection's events and links in one log.
class TCollectionProbe : public TObject {
 public:
  explicit TCollectionProbe(TCallLog& ALog) : Log(ALog) {}
  void DataChange(TObject*) { Log.Add("change"); }
  void Link(TObject*) { Log.Add("link"); }
  // Membership is looked up during the event itself, so " (member)" in the log proves that the
  // item has not left the list yet. Attach must come first, since Watched is null until then.
  void Deleting(TPmDataItem* AItem) {
    Log.Add("delete " + Narrow(AItem->GetID()) + (Watched->IndexOf(AItem) >= 0 ? " (member)" : ""));
  }
  // Hooks up the two events only. Link is registered by the tests that need it, because
  // RegisterLink is a separate channel.
  void Attach(TPmDataCollection* C) {
    Watched = C;
    C->SetOnDataChange(TNotifyEvent(this, &TCollectionProbe::DataChange));
    C->SetOnDeleteDataItem(TPmDataItemNotifyEvent(this, &TCollectionProbe::Deleting));
  }
  // Held by reference, so the log must outlive the probe; the tests declare it first.
  TCallLog& Log;
  TPmDataCollection* Watched = nullptr;
};

IPtr<TPmDataCollection> NewCollection() { return IPtr<TPmDataCollection>(New<TPmDataCollection>()); }

// The IDs in collection order.
std::string Order(TPmDataCollection* C) {
  std::string r;
  for (Integer i = 0; i < C->GetCount(); ++i) r += (i ? "," : "") + Narrow(C->GetItem(i)->GetID());
  return r;
}

// The collection takes ownership of the new item. The returned pointer is only borrowed and
// dangles once the collection deletes the item or is freed itself.
TTestItem* Add(TPmDataCollection* C, const String& AID, const String& AKey, TCallLog* ALog = nullptr) {
  auto* item = new TTestItem(AID, AKey, ALog);
  C->AddItem(item);
  return item;
}

TEST(DataItemBookmarks, RoundTripAndRefusals) {
  auto c = NewCollection();
  TTestItem* a = Add(c.get(), u"A", u"1");
  TBookmark mark = a->AsDataBookmark();
  ASSERT_EQ(mark.size(), 8u);
  EXPECT_EQ(BookmarkToDataItem(mark), a);
  EXPECT_TRUE(c->Exists(mark));

  // Nothing at all, one byte short and one byte over the eight bytes of a real bookmark.
  for (size_t size : {0u, 7u, 9u}) {
    TBookmark wrong(size, 1);
    try {
      BookmarkToDataItem(wrong);
      ADD_FAILURE() << size;
    } catch (const EBookmark& e) {
      EXPECT_EQ(e.Message(), u"Invalid bookmark");
    }
    // Exists answers false for the same bookmark that makes BookmarkToDataItem raise, so a caller
    // can ask first without handling an exception.
    EXPECT_FALSE(c->Exists(wrong));
  }
  // The length is right here, so the refusal has to come from the content: these bytes name no
  // live item.
  TBookmark forged(8, 0xAB);
  EXPECT_THROW(BookmarkToDataItem(forged), EBookmark);

  // A freed item's bookmark is never followed.
  c->Delete(0);
  EXPECT_THROW(BookmarkToDataItem(mark), EBookmark);
  EXPECT_FALSE(c->Exists(mark));
  // The form with an output parameter raises as well; it does not report the miss by handing back
  // a null item.
  TPmDataItem* found = nullptr;
  EXPECT_THROW(c->GetDataItemByBookmark(mark, found), EBookmark);
}

TEST(DataCollectionOwnership, DeleteEventThenFreeAndRemoveOfStrangers) {
  TCallLog log;
  TCollectionProbe probe(log);
  auto c = NewCollection();
  Add(c.get(), u"A", u"1", &log);
  TTestItem* b = Add(c.get(), u"B", u"2", &log);
  // Attached after the two adds, so that their change reports stay out of the log compared below.
  probe.Attach(c.get());
  // Remove on a member also frees it. The delete event comes while B is still in the list, then B
  // is destroyed, and the change is reported last, when the list is consistent again.
  c->Remove(b);
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"delete B (member)", "free B", "change"}));

  log.Lines.clear();
  // An item on the stack, so Remove may neither adopt nor free it. The result is -1 and no event
  // fires.
  TTestItem stranger(u"S", u"3");
  EXPECT_EQ(c->Remove(&stranger), -1);
  EXPECT_TRUE(log.Lines.empty());
  // Only A is left, so index 1 is the first one past the end.
  EXPECT_THROW(c->Delete(1), PmError);
  try {
    c->GetItem(-1);
  } catch (const PmError& e) {
    EXPECT_EQ(e.ErrorCode(), 3400);
    EXPECT_EQ(e.Message(), u"IndexOutOfBounds");
  }
}

TEST(DataCollectionOwnership, ItemsMoveBetweenCollectionsAndFreeThemselves) {
  TCallLog log;
  TCollectionProbe probe(log);
  auto first = NewCollection();
  auto second = NewCollection();
  TTestItem* a = Add(first.get(), u"A", u"1", &log);
  Add(first.get(), u"B", u"2", &log);
  probe.Attach(first.get());

  // Moving: the first collection fires its delete event but does not free the item.
  second->AddItem(a);
  // There is no "free A" line: ownership went over to the second collection together with the
  // item.
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"delete A (member)", "change"}));
  EXPECT_EQ(a->GetCollection(), second->AsCustom());
  EXPECT_EQ(Order(first.get()), "B");

  // SetCollection back, then to nil: the item only leaves.
  a->SetCollection(first->AsCustom());
  // A comes back behind B because joining an unsorted collection appends.
  EXPECT_EQ(Order(first.get()), "B,A");
  EXPECT_EQ(second->GetCount(), 0);
  log.Lines.clear();
  // From here until it joins again, A belongs to no collection, and nothing but the test could
  // free it.
  a->SetCollection(nullptr);
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"delete A (member)", "change"}));

  // AddItem of a member moves it to the end: a delete event and two change reports.
  a->SetCollection(first->AsCustom());
  Add(first.get(), u"C", u"3", &log);
  log.Lines.clear();
  first->AddItem(a);
  // The first "change" belongs to leaving the old place and the second to joining at the end.
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"delete A (member)", "change", "change"}));
  EXPECT_EQ(Order(first.get()), "B,C,A");

  // An item freed directly leaves its collection first, while it is still whole.
  log.Lines.clear();
  // The pointer is dead after this call, so only the log and the remaining order are examined.
  FreeObj(a);
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"delete A (member)", "change", "free A"}));
  EXPECT_EQ(Order(first.get()), "B,C");
}

TEST(DataCollectionOwnership, FreeingACollectionFreesItsItemsAndCallsNoLink) {
  TCallLog log;
  TCollectionProbe probe(log);
  // Declared outside the block because this item has to outlive the collection and is deleted by
  // hand at the end.
  TTestItem* leaver;
  {
    auto c = NewCollection();
    Add(c.get(), u"A", u"1", &log);
    leaver = Add(c.get(), u"B", u"2", &log);
    leaver->SetCollection(nullptr);  // no longer the collection's to free
    Add(c.get(), u"C", u"3", &log);
    probe.Attach(c.get());
    c->RegisterLink(TNotifyEvent(&probe, &TCollectionProbe::Link), true);
  }
  // Both events and a link are registered, yet the log holds frees only: items destroyed along
  // with their collection are not announced. B is absent because it had left.
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"free A", "free C"}));
  delete leaver;
}

TEST(DataCollectionOwnership, RefusedMovesLoseNothing) {
  auto first = NewCollection();
  auto sorted = NewCollection();
  auto plain = NewCollection();
  TTestItem* a = Add(first.get(), u"A", u"1");
  // The unsorted first collection does not need the key. A sorted one has to read it to find the
  // item's place, even when it is still empty.
  a->KeyFails = true;
  sorted->SetSorted(true);
  EXPECT_THROW(sorted->AddItem(a), Exception);
  // The plain collection is empty, so 0 is the only position it can accept.
  EXPECT_THROW(plain->InsertItem(1, a), EArgumentOutOfRangeException);
  // After both refusals the item is still where it was; a refused AddItem or InsertItem must not
  // leave it without an owner.
  EXPECT_EQ(a->GetCollection(), first->AsCustom());
  EXPECT_EQ(Order(first.get()), "A");
  // Joining through SetCollection, the item has left already: the new collection keeps it.
  EXPECT_THROW(a->SetCollection(sorted->AsCustom()), Exception);
  EXPECT_EQ(a->GetCollection(), sorted->AsCustom());
  EXPECT_EQ(Order(sorted.get()), "A");
  // Although the call raised, the item is in exactly one collection, so it will be freed once.
  EXPECT_EQ(first->GetCount(), 0);
}

TEST(DataCollectionEvents, LinksStopCountersAndUnbalancedEnds) {
  TCallLog log;
  TCollectionProbe probe(log);
  auto c = NewCollection();
  c->RegisterLink(TNotifyEvent(&probe, &TCollectionProbe::Link), true);
  // Stops are counted. Two begins need two ends, and the change made in between is reported once,
  // at the outer end.
  c->BeginStopNotifyLinks();
  c->BeginStopNotifyLinks();
  Add(c.get(), u"A", u"1");
  c->EndStopNotifyLinks();
  EXPECT_TRUE(log.Lines.empty());
  c->EndStopNotifyLinks();
  EXPECT_EQ(log.Lines, std::vector<std::string>{"link"});
  EXPECT_THROW(c->EndStopNotifyLinks(), EInvalidOperation);
  EXPECT_THROW(c->EndGroupUpdate(), EInvalidOperation);
  // Still counting from zero: links and regrouping stay on.
  Add(c.get(), u"B", u"2");
  EXPECT_EQ(log.Lines.size(), 2u);
  // Passing false takes the link off again, so the next add leaves the log at two lines.
  c->RegisterLink(TNotifyEvent(&probe, &TCollectionProbe::Link), false);
  Add(c.get(), u"C", u"3");
  EXPECT_EQ(log.Lines.size(), 2u);

  // Sorted: Exchange reports without moving, Move does neither.
  c->SetSorted(true);
  probe.Attach(c.get());
  // Drops the two link lines gathered above. The link itself is off, so from here only the events
  // of the probe can write.
  log.Lines.clear();
  c->Exchange(0, 2);
  c->Move(0, 2);
  EXPECT_EQ(log.Lines, std::vector<std::string>{"change"});
  EXPECT_EQ(Order(c.get()), "A,B,C");
}

TEST(DataCollectionGroups, RunsOfEqualGroupKeysAreNumbered) {
  auto c = NewCollection();
  // The group letter doubles as the item's ID, and the keys stay empty because grouping reads only
  // the group key.
  for (const char16_t* g : {u"A", u"A", u"B", u"A"}) Add(c.get(), g, u"")->Group = g;
  c->SetGroupKeyName(u"Group");
  EXPECT_EQ(c->GetItem(0)->GetGroupKeyName(), u"Group");
  c->SetGrouped(true);
  std::vector<Integer> ids;
  for (Integer i = 0; i < 4; ++i) ids.push_back(c->GetItem(i)->GetGroupID());
  // Numbers count runs and not distinct keys. For A, A, B, A the last item starts a third run and
  // gets 2, although its group key equals that of the first two.
  EXPECT_EQ(ids, (std::vector<Integer>{0, 0, 1, 2}));
  // A group update defers the numbering to its end.
  c->BeginGroupUpdate();
  c->Move(3, 0);
  // The moved item still carries its old number 2, because renumbering waits for EndGroupUpdate.
  // The order is then A, A, A, B, which gives one run numbered 0 and B numbered 1.
  EXPECT_EQ(c->GetItem(0)->GetGroupID(), 2);
  c->EndGroupUpdate();
  EXPECT_EQ(c->GetItem(0)->GetGroupID(), 0);
  EXPECT_EQ(c->GetItem(3)->GetGroupID(), 1);
}

class TPagingCollection : public TPmDataCollection {
 public:
  // Claims that a prefetch is needed for any index, so the size of the page depends only on how
  // the base class cuts it.
  bool NeedPrefetch(Integer, TPmPrefetchDirection) override { return true; }
  // Keeps the chosen items instead of loading anything. They are borrowed pointers, valid while
  // the collection holds the items.
  void DoPrefetch(const std::vector<TPmDataItem*>& AItems) override { Pages.push_back(AItems); }
  std::vector<std::vector<TPmDataItem*>> Pages;
};

TEST(DataCollectionPaging, PageSizesAtBothEnds) {
  struct {
    Integer Count, From;
    TPmPrefetchDirection Direction;
    size_t Size;
    Integer Last;
  } cases[] = {{100, 95, PrefetchNext, 5, 99}, {100, 10, PrefetchPrev, 11, 0}, {1000, 200, PrefetchNext, 60, 259}};
  // From 95 forward only 95 to 99 remain, five items. From 10 backward there are 10 down to 0,
  // eleven. From 200 nothing cuts the page, so it has the full 60 and ends at 259.
  for (const auto& t : cases) {
    IPtr<TPagingCollection> c(New<TPagingCollection>());
    for (Integer i = 0; i < t.Count; ++i) Add(c.get(), IntToStr(i), u"");
    c->Prefetch(t.From, t.Direction);
    // Exactly one page must have been asked for; the lines below read Pages[0] and would fail
    // badly on an empty vector.
    ASSERT_EQ(c->Pages.size(), 1u);
    EXPECT_EQ(c->Pages[0].size(), t.Size) << t.From;
    // The page begins with the item asked for in both directions, so a backward page lists its
    // items from the higher index to the lower.
    EXPECT_EQ(c->Pages[0].front(), c->GetItem(t.From));
    EXPECT_EQ(c->Pages[0].back(), c->GetItem(t.Last));
  }
  // The base collection never pages.
  auto plain = NewCollection();
  Add(plain.get(), u"A", u"");
  // Nothing can be observed from outside here; the call only has to return without an error.
  plain->Prefetch(0, PrefetchNext);
}

TEST(DataCollectionSorting, TheEightComparers) {
  // In the first case "A" and "a" are equal when case is ignored, so the IDs decide and 1 comes
  // before 2; the unreadable key goes last. The second follows Czech order, where Č precedes s and
  // s precedes Š, giving c, a, b.
  struct {
    TPmKeyDataType Type;
    std::vector<std::pair<const char16_t*, const char16_t*>> Items;  // ID, key ("!" cannot be read)
    const char* Ascending;
  } cases[] = {
      {ktString, {{u"3", u"b"}, {u"2", u"A"}, {u"1", u"a"}, {u"0", u"!"}}, "1,2,3,0"},
      {ktString, {{u"b", u"Šíp"}, {u"a", u"sud"}, {u"c", u"Čas"}}, "c,a,b"},
      {ktASCIIString, {{u"x", u"b"}, {u"y", u"B"}, {u"z", u"a"}, {u"w", u"!"}}, "z,x,y,w"},
      {ktInteger, {{u"a", u"10"}, {u"b", u"9"}, {u"d", u"x"}, {u"c", u""}}, "c,d,b,a"},
      {ktFloat, {{u"a", u"2.5"}, {u"b", u"-1"}, {u"c", u"2.5"}, {u"d", u"!"}}, "b,a,c,d"},
      {ktDateTime, {{u"a", u"45001"}, {u"b", u"45000"}, {u"c", u"-2"}}, "c,b,a"},
  };
  // In the integer case "x" and the empty key rank equal and below 9, so their IDs order them as
  // c, d ahead of b and a. The float case likewise has a before c for the shared 2.5, with the
  // unreadable d last.
  for (const auto& t : cases) {
    for (bool descending : {false, true}) {
      auto c = NewCollection();
      c->SetKeyDataType(t.Type);
      for (const auto& [id, key] : t.Items) {
        TTestItem* item = Add(c.get(), id, key);
        // Set after the item has joined, which works because the collection is still unsorted and
        // has not needed the key. Wrapping the key in String compares the text and not the
        // pointers.
        item->KeyFails = String(key) == u"!";
      }
      c->SetDescendingOrder(descending);
      c->SetSorted(true);
      std::string expected = t.Ascending;
      // Descending is the exact mirror of ascending, with ties and unreadable keys included:
      // "1,2,3,0" turns into "0,3,2,1". One expected list therefore serves both directions.
      if (descending) {
        std::vector<std::string> parts;
        // When no comma is left, q becomes the length of the text and the next p is one beyond it,
        // which ends the loop after the last part has been taken.
        for (size_t p = 0, q; p <= expected.size(); p = q + 1) {
          q = expected.find(',', p);
          if (q == std::string::npos) q = expected.size();
          parts.insert(parts.begin(), expected.substr(p, q - p));
        }
        expected.clear();
        for (const auto& s : parts) expected += (expected.empty() ? "" : ",") + s;
      }
      EXPECT_EQ(Order(c.get()), expected) << int(t.Type) << (descending ? " desc" : "");
      // The comparer of the cache agrees with the sort.
      auto* comparer = c->GetComparer(t.Type, descending);
      // Strictly below zero is required between neighbours: with the IDs as tie-breaker no two of
      // these items compare as equal.
      for (Integer i = 0; i + 1 < c->GetCount(); ++i)
        EXPECT_LT(comparer->Compare(c->GetItem(i), c->GetItem(i + 1)), 0);
      EXPECT_EQ(c->GetComparer(t.Type, descending), comparer);
    }
  }
  auto c = NewCollection();
  // A kind without a comparer gives null here and no exception, so callers have to check the
  // result.
  EXPECT_EQ(c->GetComparer(ktCurrency, false), nullptr);
  EXPECT_EQ(c->GetComparer(ktUnknown, true), nullptr);
}

// A comparer of its own class for every kind and direction, kept once made; date-times share
// the floating-point ones.
TEST(DataCollectionSorting, TheComparerClassesByKind) {
  using C = TPmDataCollection;
  const struct {
    TPmKeyDataType Type;
    TClass Class;
  } cases[] = {{ktString, C::TPmDataItemStringComparer::StaticClass()},
               {ktASCIIString, C::TPmDataItemASCIIComparer::StaticClass()},
               {ktInteger, C::TPmDataItemIntegerComparer::StaticClass()},
               {ktFloat, C::TPmDataItemFloatComparer::StaticClass()},
               {ktDateTime, C::TPmDataItemFloatComparer::StaticClass()}};
  auto c = NewCollection();
  // The set drops repeated pointers. Five kinds in two directions make ten requests, and the two
  // for date-times return comparers that the float requests already put in, so eight remain.
  std::set<C::TPmDataItemCustomComparer*> distinct;
  for (const auto& t : cases) {
    for (bool descending : {false, true}) {
      C::TPmDataItemCustomComparer* comparer = c->GetComparer(t.Type, descending);
      ASSERT_NE(comparer, nullptr);
      EXPECT_EQ(comparer->ClassType(), t.Class) << int(t.Type);
      EXPECT_EQ(comparer->Descending(), descending);
      distinct.insert(comparer);
    }
  }
  EXPECT_EQ(distinct.size(), 8u);
  EXPECT_EQ(c->GetComparer(ktDateTime, true), c->GetComparer(ktFloat, true));
}

// Hundreds of items with keys that collate in unusual ways, each key held by several items
// (the IDs decide among them) and some unreadable: the sort gives exactly the order of the
// comparer's own Compare, for every key type, both directions, with and without a start
// that all keys share.
TEST(DataCollectionSorting, LargeSortsFollowTheComparer) {
  // Includes both spellings of á, a lone surrogate, numbers at and beyond the 32-bit limits, nan
  // and inf. The explicit lengths keep the embedded null characters, at which a plain literal
  // would end.
  const std::vector<String> texts = {
      u"", u" ", u"a", u"A", u"á", u"Á", u"a\u0301", u"ä", u"b", u"c", u"č", u"Č", u"ch", u"Ch", u"CH", u"h",
      u"cz", u"-a", u"a-", u"a'b", u"ab", u"Ab", u"e", u"é", u"ě", u"ß", u"ss", u"z", u"ž", u"Z", u"\U0001F600",
      String(1, Char(0xD800)), String(u"x\0y", 3), String(u"x\0", 2), u"x", u"1", u"2", u"10", u"9", u"-5",
      u"007", u"+3", u"-0", u"0", u"2.5", u"-2.5", u"0.1", u"1e300", u"-1e300", u"2147483647", u"-2147483648",
      u"99999999999", u"nan", u"inf", u"Položka 12", u"položka 2", u"Položka  2", u"Položka", u"ZZZZZZZZZZZZ",
      u"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"};
  for (TPmKeyDataType type : {ktString, ktASCIIString, ktInteger, ktFloat, ktDateTime}) {
    for (const String& start : {String(), String(u"Položka ")}) {
      for (bool descending : {false, true}) {
        auto c = NewCollection();
        c->SetKeyDataType(type);
        for (Integer i = 0; i < 400; ++i) {
          // IDs of mixed case and length, never equal when the case is ignored.
          const Integer n = (i * 7919) % 400;
          // 7919 has no factor in common with 400, so n takes each value from 0 to 399 once, in
          // scattered order. Multiples of three get a capital, so i = 0 gives "K0" and i = 1 gives
          // "k319".
          const String id = (n % 3 ? u"k" : u"K") + IntToStr(n);
          // Stepping by 13 through the texts reaches them all before repeating, so 400 items give
          // the same key to several holders spread over the list.
          TTestItem* item = Add(c.get(), id, start + texts[static_cast<size_t>(i * 13) % texts.size()]);
          // Makes the keys of items 5, 22, 39 and so on unreadable, which is 24 of the 400.
          item->KeyFails = i % 17 == 5;
        }
        c->SetDescendingOrder(descending);
        auto* comparer = c->GetComparer(type, descending);
        // The reference order is built outside the collection, from its unsorted items and the
        // comparer alone, so a faster way of sorting inside the collection is held to the same
        // result.
        std::vector<TPmDataItem*> expected;
        for (Integer i = 0; i < c->GetCount(); ++i) expected.push_back(c->GetItem(i));
        std::stable_sort(expected.begin(), expected.end(),
                         [&](TPmDataItem* a, TPmDataItem* b) { return comparer->Compare(a, b) < 0; });
        c->SetSorted(true);
        std::vector<TPmDataItem*> actual;
        for (Integer i = 0; i < c->GetCount(); ++i) {
          actual.push_back(c->GetItem(i));
          // Asks for the position after the sort, so an index of positions left over from the
          // unsorted list would be noticed.
          EXPECT_EQ(c->IndexOf(c->GetItem(i)), i);
        }
        EXPECT_TRUE(actual == expected) << int(type) << " " << Narrow(start) << (descending ? " desc" : "");
        // Unsorted and sorted again from a different order: the same result.
        c->SetSorted(false);
        // Exchange and Move change the order only while the collection is unsorted, so the sort is
        // switched off before them.
        c->Exchange(0, c->GetCount() - 1);
        c->Move(3, 200);
        c->SetSorted(true);
        // The vector already has a slot for each item, so the second result overwrites the first
        // in place.
        for (Integer i = 0; i < c->GetCount(); ++i) actual[static_cast<size_t>(i)] = c->GetItem(i);
        EXPECT_TRUE(actual == expected) << "again " << int(type);
      }
    }
  }
}

class TProgressCollection : public TPmDataCollection {
 public:
  // Overrides the progress hooks to record when a sort really runs; the size of the log later
  // shows that none has.
  void ProgressStart(const String& AText) override { Log.push_back(AText); }
  void ProgressStop() override { Log.push_back(u"stop"); }
  std::vector<String> Log;
};

TEST(DataCollectionSorting, ProgressTextAndOrderingErrors) {
  IPtr<TProgressCollection> c(New<TProgressCollection>());
  c->SetKeyTitle(u"Název");
  c->SetSorted(true);
  // The collection is empty, and still the sort announces itself and signals its end, so the two
  // hooks stay paired.
  EXPECT_EQ(c->Log, (std::vector<String>{u"Řazení kolekce...podle klíče: Název", u"stop"}));

  // Packs the error code and the presence of a message into one number: 3407 with a text gives
  // 3407001, without one 3407000. Zero means that nothing was raised.
  auto code = [](auto&& f) {
    try {
      f();
    } catch (const PmError& e) {
      return e.ErrorCode() * 1000 + (e.Message().empty() ? 0 : 1);
    }
    return 0;
  };
  EXPECT_EQ(code([&] { c->SetKeyDataType(ktCurrency); }), 3407001);
  // The refused type must not be stored; the collection keeps the one it had.
  EXPECT_EQ(c->GetKeyDataType(), ktString);

  // A sorted collection with CheckBeforeSort refuses ordering changes.
  c->SetCheckBeforeSort(true);
  EXPECT_THROW(c->SetDescendingOrder(true), EAssertionFailed);
  EXPECT_THROW(c->SortedSoftly(), EAssertionFailed);
  c->SetSorted(false);
  c->SetDescendingOrder(true);  // unsorted: only stored
  // Still the two lines of the first sort: neither the refused calls nor the stored direction
  // started another one.
  EXPECT_EQ(c->Log.size(), 2u);
}

class DataCollectionKeys : public ::testing::Test {
 protected:
  // Declares one class with a text key and a number key. MonikerItems builds on this set-up, so
  // changes here reach its tests too.
  void SetUp() override {
    TFakeClassDef cls;
    cls.Clsid = kClass;
    cls.Fields = {Field(u"Code", 1), Field(u"Amount", 2)};
    cls.Keys = {Key(u"Code", ktString), Key(u"Amount", ktInteger)};
    host.AddClass(cls);
  }
  static TPmBusinessFieldDescRecord Field(const String& name, Integer code) {
    TPmBusinessFieldDescRecord f;
    f.Name = name;
    f.Code = code;
    f.DataType = dtString;
    return f;
  }
  static TPmBusinessKeyDescRecord Key(const String& name, TPmKeyDataType type) {
    TPmBusinessKeyDescRecord k;
    k.SetName(name);
    k.SetSQL(u"A." + name);
    k.DataType = type;
    k.Map = 1;
    return k;
  }
  static constexpr TGUID kClass = "{5B0C4D21-7E33-4A44-9F55-A66677889900}"_guid;
  TFakeHost host;
};

TEST_F(DataCollectionKeys, OrderFromTheKeysDefinitionAndItsErrors) {
  auto def = CfxKeysDefinitionFactory::New(kClass, u"Code;Amount", host.Space());
  auto c = NewCollection();
  c->SetKeysDefinition(def);
  // Orders count from 1, so 2 selects Amount and takes the integer type from its description.
  c->SetOrder(2);
  EXPECT_EQ(c->GetOrderKeyName(), u"Amount");
  EXPECT_EQ(c->GetKeyDataType(), ktInteger);
  // As numbers 9 comes before 10, while as text "10" would come first; the result shows that the
  // key type of the definition is in use.
  for (auto [id, key] : {std::pair{u"a", u"10"}, {u"b", u"9"}}) Add(c.get(), id, key);
  c->SetSorted(true);
  EXPECT_EQ(Order(c.get()), "b,a");

  auto code = [](auto&& f) {
    try {
      f();
    } catch (const PmError& e) {
      return e.ErrorCode();
    }
    return 0;
  };
  // Amount has fixed the key type as integer, so asking for a different one by hand is refused
  // with 3406.
  EXPECT_EQ(code([&] { c->SetKeyDataType(ktASCIIString); }), 3406);
  // The definition has only two keys. The failed call leaves the order and the key name as they
  // were, which the next two lines check.
  EXPECT_EQ(code([&] { c->SetOrder(3); }), 3408);
  EXPECT_EQ(c->GetOrder(), 2);
  EXPECT_EQ(c->GetOrderKeyName(), u"Amount");

  // The definition changed under the sorted collection: its key is no longer the named one.
  TPmKeyDescriptions* keys = def->GetKeyDescriptions();
  // Clear empties the live list, so the descriptions are copied first and then put back in
  // reverse. Position 2 now holds Code, while the collection still remembers Amount.
  TPmKeyDescriptions copy;
  copy.Assign(keys);
  keys->Clear();
  keys->Add(copy.GetItem(1));
  keys->Add(copy.GetItem(0));
  // Switching the sort off first makes the second call sort anew, and that is where the mismatch
  // between position and name is found.
  EXPECT_EQ(code([&] { c->SetSorted(false), c->SetSorted(true); }), 3408);
}

// Keys 10, 20, 20, 30 (IDs a to d) under each direction.
TEST(DataCollectionSearch, IndexOfKeyAndSeekAtBothEnds) {
  for (bool descending : {false, true}) {
    auto c = NewCollection();
    c->SetKeyDataType(ktInteger);
    c->SetDescendingOrder(descending);
    for (auto [id, key] : {std::pair{u"a", u"10"}, {u"b", u"20"}, {u"c", u"20"}, {u"d", u"30"}}) Add(c.get(), id, key);
    c->SetSorted(true);
    // Turns an index into the ID found there, and "not found" into "-", so that both directions
    // can be compared as text.
    auto at = [&](Integer i) { return i < 0 ? std::string("-") : Narrow(c->GetItem(i)->GetID()); };
    const char* d = descending ? " desc" : "";
    EXPECT_EQ(at(c->IndexOfKey(u"20", false, false)), descending ? "c" : "b") << d;  // first of equals
    EXPECT_EQ(at(c->IndexOfKey(u"25", false, false)), "-") << d;
    // An approximate search gives the first item at or beyond the key in the direction of the
    // sort. From 25 that is 30 (d) going up and 20 going down, where c stands before b.
    EXPECT_EQ(at(c->IndexOfKey(u"25", false, true)), descending ? "c" : "d") << d;
    // Going up, 5 lies before the first item, so a is found. Going down, the whole list comes
    // before 5 and nothing follows it; 99 is the mirror case.
    EXPECT_EQ(at(c->IndexOfKey(u"5", false, true)), descending ? "-" : "a") << d;
    EXPECT_EQ(at(c->IndexOfKey(u"99", false, true)), descending ? "d" : "-") << d;

    TBookmark mark;
    // The search options form a bit set, so an option is passed as 1 shifted by its enumerator.
    EXPECT_TRUE(c->Seek(u"30", 1u << sfApprox, mark));
    EXPECT_EQ(BookmarkToDataItem(mark)->GetID(), u"d");
    // A copy is kept to show that a search without a result leaves the caller's bookmark as it
    // was.
    TBookmark untouched = mark;
    EXPECT_FALSE(c->Seek(u"3", 1u << sfPartial, mark)) << d;  // no prefix search on numbers
    EXPECT_EQ(mark, untouched);
  }

  // Text keys: a prefix ignoring case; unsorted collections search from the front.
  auto c = NewCollection();
  for (auto [id, key] : {std::pair{u"1", u"xyz"}, {u"2", u"abc"}, {u"3", u"Abd"}}) Add(c.get(), id, key);
  // The prefix "Ab" matches "abc" at index 1 before it reaches "Abd" at index 2, with case
  // ignored.
  EXPECT_EQ(c->IndexOfKey(u"Ab", true, false), 1);
  // No key equals "ab", and an unsorted list has no next key to offer, so even the approximate
  // search returns -1.
  EXPECT_EQ(c->IndexOfKey(u"ab", false, true), -1);
  c->SetSorted(true);
  EXPECT_EQ(Order(c.get()), "2,3,1");
  TBookmark mark;
  EXPECT_TRUE(c->Seek(u"AB", 1u << sfPartial, mark));
  EXPECT_EQ(BookmarkToDataItem(mark)->GetID(), u"2");
}

// A collection searched again and again by a number key keeps the keys' numbers; every change
// of a key, an item or the order is seen by the next search.
TEST(DataCollectionSearch, RepeatedNumberSearchesFollowEveryChange) {
  auto c = NewCollection();
  c->SetKeyDataType(ktInteger);
  TTestItem* items[8];
  // The keys are 0, 10, 20 up to 70, so the item with ID 3 holds key 30.
  for (int i = 0; i < 8; ++i) items[i] = Add(c.get(), IntToStr(i), IntToStr(10 * i));
  c->SetSorted(true);
  // Repeats the search so that the kept numbers are in use before the next change is made. A
  // number left stale by that change would then show in the following call.
  auto find = [&](const char16_t* key) {
    Integer found = -1;
    for (int n = 0; n < 4; ++n) found = c->IndexOfKey(key, false, false);  // searched often enough
    return found < 0 ? std::string("-") : Narrow(c->GetItem(found)->GetID());
  };
  EXPECT_EQ(find(u"30"), "3");
  // Key 30 turns into 75, which moves the item behind 70. The old key must no longer be found, and
  // the new one must lead to the same item.
  items[3]->ChangeKey(u"75");
  EXPECT_EQ(find(u"30"), "-");
  EXPECT_EQ(find(u"75"), "3");
  Add(c.get(), u"n", u"35");
  EXPECT_EQ(find(u"35"), "n");
  c->Delete(c->IndexOfKey(u"35", false, false));
  EXPECT_EQ(find(u"35"), "-");
  c->SetDescendingOrder(true);
  EXPECT_EQ(find(u"75"), "3");
  EXPECT_EQ(c->IndexOfKey(u"72", false, true), 1);  // 70 follows 75 going down
}

TEST(DataCollectionSearch, PlaceSortedKeepsTheOrder) {
  auto c = NewCollection();
  for (auto [id, key] : {std::pair{u"a", u"m"}, {u"b", u"c"}, {u"c", u"x"}}) Add(c.get(), id, key);
  // Marks the collection as sorted and leaves the items alone, so the keys still stand as m, c, x.
  c->SortedSoftly();  // not moved
  EXPECT_EQ(Order(c.get()), "a,b,c");
  // The collection already counts as sorted at this point; switching the flag off and on makes it
  // really sort.
  c->SetSorted(false);
  c->SetSorted(true);
  EXPECT_EQ(Order(c.get()), "b,a,c");
  // Joining, inserting and changing a key place by key; an equal key goes first.
  Add(c.get(), u"d", u"m");
  // The requested index 0 gives way to the key: "z" is the largest, so the item ends up last.
  c->InsertItem(0, new TTestItem(u"e", u"z"));
  EXPECT_EQ(Order(c.get()), "b,d,a,c,e");
  // Item 0 is b. Its key changes from "c" to "y", which places it between "x" and "z".
  static_cast<TTestItem*>(c->GetItem(0))->ChangeKey(u"y");
  EXPECT_EQ(Order(c.get()), "d,a,c,b,e");
  // A key that cannot be read is placed last by a sort, never lost.
  static_cast<TTestItem*>(c->GetItem(0))->KeyFails = true;
  // Setting KeyFails tells the collection nothing, so the items have to be sorted again before the
  // unreadable key has an effect.
  c->SetSorted(false);
  c->SetSorted(true);
  EXPECT_EQ(Order(c.get()), "a,c,b,e,d");
}

TEST(DataCollectionLookups, IDsBookmarksAndTheCursorOperations) {
  auto c = NewCollection();
  for (auto id : {u"x1", u"X2", u"x2", u"x2"}) Add(c.get(), id, u"");
  TBookmark mark;
  // IDs are compared with case, so "X2" at index 1 is passed over, and the first of the two "x2"
  // items, at index 2, is found.
  EXPECT_TRUE(c->SeekID(u"x2", mark));
  EXPECT_EQ(c->IndexOf(BookmarkToDataItem(mark)), 2);
  EXPECT_EQ(c->GetDataItemIndexByOID(u"X2"), 1);
  EXPECT_EQ(c->GetDataItemIndexByOID(u"X1"), -1);
  EXPECT_EQ(c->GetItemFromMemory(u"nope"), nullptr);
  // The parameters follow the order of the items, and an ID held by two items appears twice, so
  // the count equals that of the collection.
  TPmParameters ids;
  c->FillAllIDToParam(&ids);
  ASSERT_EQ(ids.Count(), 4);
  EXPECT_EQ(ids.GetParam(1)->GetAsString(), u"X2");
  EXPECT_EQ(c->GetAllItems()->GetCount(), 4);
  EXPECT_EQ(c->GetOptimalPageItemsCount(), 60);
  EXPECT_TRUE(Supports(static_cast<IInterface*>(c->AsCustom()), IPmDataCollection::IID));

  // The cursor calls are refused whatever the state of the collection; the kind of exception is
  // left open on purpose of these checks.
  EXPECT_ANY_THROW(c->MoveFirst());
  EXPECT_ANY_THROW(c->GotoID(u"x1"));
  EXPECT_ANY_THROW(c->SetMaxCapacity(10));

  c->Clear();
  EXPECT_TRUE(c->IsEmpty());
  // Even an approximate search for the empty key has no item to offer in an empty collection.
  EXPECT_EQ(c->IndexOfKey(u"", false, true), -1);
}

// After each change every item is found at its position and under its ID (the first of a
// shared ID), as a scan of the list would find it.
void ExpectIndexesInStep(TPmDataCollection* C, const char* AStep) {
  for (Integer i = 0; i < C->GetCount(); ++i) {
    TPmDataItem* item = C->GetItem(i);
    EXPECT_EQ(C->IndexOf(item), i) << AStep;
    // The scan ends at i at the latest, where the item meets its own ID. Stopping earlier means
    // that an item in front shares the ID, and that one is the expected answer.
    Integer first = 0;
    while (C->GetItem(first)->GetID() != item->GetID()) ++first;
    EXPECT_EQ(C->GetItemFromMemory(item->GetID()), C->GetItem(first)) << AStep << " " << Narrow(item->GetID());
  }
}

TEST(DataCollectionLookups, PositionAndIDIndexesFollowEveryChange) {
  auto c = NewCollection();
  auto other = NewCollection();
  TTestItem* items[6];
  // IDs run from a to f while the keys run from f to a, so sorting later turns the order of these
  // items round and really tests the indexes.
  for (int i = 0; i < 6; ++i) items[i] = Add(c.get(), String(1, char16_t(u'a' + i)), String(1, char16_t(u'f' - i)));
  ExpectIndexesInStep(c.get(), "built");
  Add(c.get(), u"g", u"0");
  c->InsertItem(1, new TTestItem(u"a", u"9"));  // shares a's ID, later in the list
  ExpectIndexesInStep(c.get(), "added");
  c->Exchange(0, 1);  // the newcomer is now the first "a"
  ExpectIndexesInStep(c.get(), "exchanged");
  c->Move(2, 5);
  // After the move the IDs read a, a, c, d, e, b, f, g, so this frees items[3]. That pointer must
  // not be used from here on.
  c->Delete(3);
  ExpectIndexesInStep(c.get(), "moved and deleted");
  // Taking the item over has to update both collections: the old one forgets its ID and position,
  // and the new one learns them.
  items[5]->SetCollection(other->AsCustom());
  EXPECT_EQ(c->GetItemFromMemory(u"f"), nullptr);
  EXPECT_EQ(other->GetItemFromMemory(u"f"), items[5]);
  EXPECT_EQ(c->IndexOf(items[5]), -1);
  // An ID change the item tells, and one it does not: the old ID never finds the item again.
  items[4]->ID = u"z";
  // The notification for a changed key serves for a changed ID as well, so the collection must
  // renew its ID index along with the position.
  items[4]->NotifyCollection(deChangeKey);
  EXPECT_EQ(c->GetItemFromMemory(u"e"), nullptr);
  ExpectIndexesInStep(c.get(), "told change");
  items[1]->ID = u"q";
  // The collection was not told, so its index may still list this item under "b". What it finds
  // there has to be checked against the ID the item has now.
  EXPECT_EQ(c->GetItemFromMemory(u"b"), nullptr);
  ExpectIndexesInStep(c.get(), "unnoticed change");
  items[1]->ID = u"r";
  // The direct way for an item to report a new ID, after which a search for "r" must succeed.
  items[1]->IDChanged();
  EXPECT_EQ(c->GetItemFromMemory(u"r"), items[1]);
  c->SetSorted(true);
  ExpectIndexesInStep(c.get(), "sorted");
  items[0]->ChangeKey(u"zz");  // placed again
  ExpectIndexesInStep(c.get(), "placed");
  c->Clear();
  EXPECT_EQ(c->GetItemFromMemory(u"g"), nullptr);
  // Uses an ID that was present before Clear, so an index entry that survived the clearing would
  // lead to a freed item.
  Add(c.get(), u"g", u"1");
  ExpectIndexesInStep(c.get(), "cleared");
}

// --- Moniker items over the fake host ---

class TTestMonikerItem : public TPmMonikerData {
 public:
  // Keeps the moniker it was given and hands out the same one, so an object loaded or bound
  // through it is the one the base class works on.
  explicit TTestMonikerItem(const IPtr<IPmBusinessMoniker>& AMoniker) : fMoniker(AMoniker) {}
  // The moniker is used unchecked, here and in GetMonikerOID; only HasMoniker can be called on an
  // item without one.
  String GetKey() override { return fMoniker->GetOID(); }
  IPtr<IPmBusinessMoniker> GetMoniker() override { return fMoniker; }
  String GetMonikerOID() override { return fMoniker->GetOID(); }
  bool HasMoniker() override { return fMoniker != nullptr; }
  // Counts the reports, so a test can tell which operations announce a change and how often.
  void DataChanged() override { ++Changes; }
  int Changes = 0;

 private:
  IPtr<IPmBusinessMoniker> fMoniker;
};

// An object whose soft rules raise.
class TFailingObject : public TFakeBusinessObject {
 public:
  using TFakeBusinessObject::TFakeBusinessObject;
  bool SoftValidate() override { throw Exception(u"soft rules failed"); }
};

class TRecordingProfiler : public TImplements<TInterfacedObject, IPmProfiler> {
 public:
  // Only the calls that pass the method by name are recorded; the overloads that take a number do
  // nothing.
  void EnterProc(const String& AClass, const String& AMethod, const IPtr<IPmMethodData>&) override {
    Calls.push_back(u"enter " + AClass + u"." + AMethod);
  }
  void EnterProc(const String&, Integer, const IPtr<IPmMethodData>&) override {}
  void ExitProc(const String& AClass, const String& AMethod, const IPtr<IPmMethodData>&) override {
    Calls.push_back(u"exit " + AClass + u"." + AMethod);
  }
  void ExitProc(const String&, Integer, const IPtr<IPmMethodData>&) override {}
  // Reports itself as enabled, so that profiled code which asks beforehand still makes its calls.
  bool GetEnabled() override { return true; }
  String GetArea() override { return u"DT"; }
  IPtr<IPmMethodData> NewMethodData(const std::vector<String>&, const std::vector<TPmMethodDataValue>&) override {
    return nullptr;
  }
  IPtr<IPmProfilerOwner> GetOwner() override { return nullptr; }
  std::vector<String> Calls;
};

class MonikerItems : public DataCollectionKeys {
 protected:
  void SetUp() override {
    // Comes first because it registers the class that the stored object belongs to.
    DataCollectionKeys::SetUp();
    oid = host.Store(kClass, {{u"Code", u"A1"}, {u"Amount", u"5"}});
  }
  // Building an item does not check that the object exists; an unknown OID causes an error only
  // when values are read through it.
  std::unique_ptr<TTestMonikerItem> Item(const String& AOID) {
    return std::make_unique<TTestMonikerItem>(host.Space()->GetBusinessMoniker(kClass, AOID, false));
  }
  int Calls(const std::string& prefix) {
    int n = 0;
    // rfind with start position 0 matches only at the beginning of the line, and the comparison
    // adds 1 or 0. Counts cover the whole test so far, so later expectations include earlier
    // calls.
    for (const auto& l : host.Log.Lines) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  String oid;
};

TEST_F(MonikerItems, FieldValuesUnderDataProtectionAndUnreachableObjects) {
  auto item = Item(oid);
  IPtr<TRecordingProfiler> profiler(New<TRecordingProfiler>());
  AsIntf<IPmProfilerInjection2>(static_cast<TObject*>(item.get()))->SetProfiler2(profiler, String());

  TPmParameters params;
  params.NewFromDataType(dtString, u"Code");
  params.NewFromDataType(dtString, u"Amount");
  // The field is named in upper case and still protects Amount: its value comes back empty, while
  // Code is filled as usual.
  static_cast<TFakeBusinessObject*>(item->GetMoniker()->GetBusinessObject().get())->Protected.insert(u"AMOUNT");
  item->GetFieldValues(&params);
  EXPECT_EQ(params.ParamByName(u"Code")->GetAsString(), u"A1");
  EXPECT_EQ(params.ParamByName(u"Amount")->GetAsString(), u"");
  EXPECT_EQ(profiler->Calls, (std::vector<String>{u"enter TPmMonikerData.GetFieldValues",
                                                  u"exit TPmMonikerData.GetFieldValues"}));

  params.ParamByName(u"Code")->SetAsString(u"B2");
  item->SetFieldValues(&params);
  // Two parameters were passed, but the change is reported once for the whole call.
  EXPECT_EQ(item->Changes, 1);
  EXPECT_EQ(item->GetMoniker()->GetBusinessObject()->GetFieldValueAsString(u"Code"), u"B2");

  // An object that is gone: cleared, then the error passes on (and the exit is recorded).
  auto gone = Item(u"F000000999");
  gone->SetProfiler2(profiler, String());
  // A known old value is put in first, so that the clearing becomes visible.
  params.ParamByName(u"Code")->SetAsString(u"stale");
  EXPECT_THROW(gone->GetFieldValues(&params), PmError);
  EXPECT_EQ(params.ParamByName(u"Code")->GetAsString(), u"");
  EXPECT_EQ(profiler->Calls.back(), u"exit TPmMonikerData.GetFieldValues");

  // An invalid object: cleared without an error.
  item->GetMoniker()->GetBusinessObject()->Invalidate();
  params.ParamByName(u"Code")->SetAsString(u"stale");
  item->GetFieldValues(&params);
  EXPECT_EQ(params.ParamByName(u"Code")->GetAsString(), u"");
}

TEST_F(MonikerItems, ValidationOwnsOnlyTheTransactionItStarted) {
  auto item = Item(oid);
  auto* object = static_cast<TFakeBusinessObject*>(item->GetMoniker()->GetBusinessObject().get());
  String msg;
  bool canSave = false;
  // The result is the name of the offending field, so an empty string means that the object is
  // valid; the message and the permission to save come back through the arguments.
  EXPECT_EQ(item->Validate(msg, canSave), u"");
  EXPECT_TRUE(canSave);
  EXPECT_EQ(msg, u"");
  EXPECT_EQ(Calls("space.StartTransaction"), 1);
  EXPECT_EQ(Calls("space.Commit"), 1);

  object->RefuseWith = u"Kód chybí";
  object->RefuseField = u"Code";
  // A refusal is an answer and not a failure: it names the field, and the transaction is still
  // committed, as the count of two commits further down shows.
  EXPECT_EQ(item->Validate(msg, canSave), u"Code");
  EXPECT_FALSE(canSave);
  EXPECT_EQ(msg, u"Kód chybí");

  // Inside the caller's transaction nothing is started or ended.
  host.Space()->StartTransaction(taReadCommited);
  item->Validate(msg, canSave);
  host.Space()->RollBack();
  // Three starts are the two successful validations and the caller's own. The only rollback so far
  // is the caller's, and the validation inside added no commit.
  EXPECT_EQ(Calls("space.StartTransaction"), 3);
  EXPECT_EQ(Calls("space.Commit"), 2);
  EXPECT_EQ(Calls("space.RollBack"), 1);

  // A failing step rolls back the transaction the item started.
  auto* space = static_cast<TFakeHostSpace*>(host.Space().get());
  IPtr<IPmBusinessObject> failing(New<TFailingObject>(space, &host.Class(kClass)));
  // A moniker made by hand and bound to the failing object, so the item gets this object and not
  // the stored one with the same OID.
  auto moniker = IPtr<TFakeMoniker>(New<TFakeMoniker>(&host, kClass, oid));
  moniker->Bind(failing);
  TTestMonikerItem failingItem{IPtr<IPmBusinessMoniker>(moniker.get())};
  EXPECT_THROW(failingItem.Validate(msg, canSave), Exception);
  // The caller's earlier rollback plus the one for the failed validation. The exception still
  // reaches the caller, and no transaction stays open behind it.
  EXPECT_EQ(Calls("space.RollBack"), 2);
  EXPECT_FALSE(host.Space()->GetInTransaction());

  // Delete validation: the fake's soft delete refuses.
  bool canDelete = false;
  // The two answers are independent: the rules object, so the result is false, and yet canDelete
  // is set to true.
  EXPECT_FALSE(item->ValidateDelete(msg, canDelete));
  EXPECT_TRUE(canDelete);
  EXPECT_EQ(msg, u"Kód chybí");
}

TEST_F(MonikerItems, RefreshOnlyLoadedStoredObjects) {
  auto item = Item(oid);
  item->Refresh();  // not loaded yet: nothing
  EXPECT_EQ(item->Changes, 0);
  // Loads the object, and that alone makes the same Refresh call count as a change afterwards.
  item->GetMoniker()->GetBusinessObject();
  item->Refresh();
  EXPECT_EQ(item->Changes, 1);
  EXPECT_EQ(item->GetID(), oid);
  item->Save();
  EXPECT_EQ(item->Changes, 2);
  // Saving reported a change, while deleting leaves the count alone.
  item->Delete();
  EXPECT_EQ(item->Changes, 2);

  // This object is loaded but was never stored, so there is nothing to read again and Refresh
  // reports no change.
  auto fresh = std::make_unique<TTestMonikerItem>(host.Space()->CreateObject(kClass)->CreateMoniker());
  fresh->GetMoniker()->GetBusinessObject()->New();
  fresh->Refresh();
  EXPECT_EQ(fresh->Changes, 0);
}

// The stored version is read from the class's table, which the persistent class names in the
// repository of the global context.
TEST(MonikerItemVersions, NeedRefreshBeforeEditComparesTheStoredVersion) {
  constexpr TGUID kClass = "{6C1D5E32-8F44-4B55-A066-B77788990011}"_guid;
  constexpr TGUID kPersist = "{6C1D5E32-8F44-4B55-A066-B77788990012}"_guid;
  TGlobalRepository repository;
  {
    // The block releases the descriptor once Flush has written it, before the host and the item
    // come to need the table name.
    TOwned<TPmPersistSQLClassDescriptor> d(New<TPmPersistSQLClassDescriptor>(GetGlobalApplicationContext()));
    ASSERT_TRUE(d->Open(kPersist, toWriteOnly));
    d->SetTableName(u"ITEMS");
    d->Flush();
  }
  TFakeHost host;
  TFakeClassDef cls;
  cls.Clsid = kClass;
  cls.PersistClsid = kPersist;
  // Must be the same name as the one in the descriptor: the rows are stored in this table, and the
  // version is looked up through the persistent class.
  cls.Table = u"ITEMS";
  host.AddClass(cls);
  const String oid = host.Store(kClass, {});
  TTestMonikerItem item{host.Space()->GetBusinessMoniker(kClass, oid, false)};
  EXPECT_FALSE(item.NeedRefreshBeforeEdit());
  // Goes straight to the database, past the item's object, which therefore keeps the older version
  // and is now behind the stored row.
  host.Db().Exec(u"UPDATE ITEMS SET OBJVERSION = OBJVERSION + 1");  // saved elsewhere meanwhile
  EXPECT_TRUE(item.NeedRefreshBeforeEdit());
  host.Db().Exec(u"DELETE FROM ITEMS");  // no stored row: nothing to refresh from
  EXPECT_FALSE(item.NeedRefreshBeforeEdit());
}

}  // namespace
