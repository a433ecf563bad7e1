/*
 * Exercises the generic lists, comparers and dictionary, then the untyped lists and the type
 * names. Effects that a return value does not show are made visible by helpers: TRecordingList
 * logs the notifications, TCounted counts destructions in a global, and the interface test reads
 * reference counts. Many tests change one container step by step, so the expected values depend on
 * the order of the calls. Errors are checked by their type and, in places, by their exact text.
 */
#include <gtest/gtest.h>

#include <random>

#include "common/TestSupport.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Generics.h"
#include "sys/system/Lists.h"
#include "sys/system/TypeNames.h"

using namespace Generics;

namespace {

// Records every notification of a generic list as "+v", "-v" or "~v".
class TRecordingList : public Generics::TList<Integer> {
 public:
  using Generics::TList<Integer>::TList;
  // Public so that a test can read it and clear it between steps.
  String log;

 protected:
  // The inherited Notify runs first, so the log adds to the list's own handling and does not
  // replace it.
  void Notify(const Integer& item, TCollectionNotification action) override {
    Generics::TList<Integer>::Notify(item, action);
    const char16_t* mark = action == cnAdded ? u"+" : action == cnRemoved ? u"-" : action == cnExtracted ? u"~" : u"?";
    log += mark + IntToStr(item) + u" ";
  }
};

// The contents run 1 2 3, then 4 1 2 3, 4 2 3, 4 2, 4, 4 5, 4 6, 4 6 7 and finally 4. Remove
// answers the index the item had, or -1, while Extract answers the item itself and reports it as
// extracted, not removed. Replacing an item reports the old one before the new one.
TEST(GenericList, NotifiesEveryChange) {
  auto list = NewOwned<TRecordingList>();
  list->AddRange({1, 2, 3});
  list->Insert(0, 4);
  list->Delete(1);            // 1
  EXPECT_EQ(list->Remove(3), 2);
  EXPECT_EQ(list->Remove(9), -1);
  EXPECT_EQ(list->Extract(2), 2);
  EXPECT_EQ(list->Extract(9), 0);  // absent: the default, no notification
  list->Add(5);
  list->SetItem(1, 6);        // 5 goes, 6 comes
  list->Add(7);
  list->SetCount(1);          // drops 6 and 7
  EXPECT_EQ(list->log, u"+1 +2 +3 +4 -1 -3 ~2 +5 -5 +6 +7 -6 -7 ");
  list->log.clear();
  // Gives up the automatic ownership so that the list can be destroyed at a chosen point below,
  // while the test is still there to look at the result.
  TRecordingList* raw = list.release();
  raw->Add(8);
  raw->log.clear();
  // Kept outside the list, since it is read after the list and its log are gone.
  String* seen = new String;
  // The destruction removes the rest with notifications.
  raw->OnNotify = TMethodPtr<void(TObject*, const Integer&, TCollectionNotification)>(
      seen, +[](void* s, TObject*, const Integer& v, TCollectionNotification a) {
        *static_cast<String*>(s) += IntToStr(v) + (a == cnRemoved ? u"r" : u"?");
      });
  FreeObj(raw);
  // The list held 4 and 8, and both are reported as removed, in index order.
  EXPECT_EQ(*seen, u"4r8r");
  delete seen;
}

// An empty list has no first or last item to return, so both calls throw. With one item, index 1
// is already outside for reading and deleting. A range reaching past the end is refused as a
// whole, which the count of 1 afterwards confirms.
TEST(GenericList, IndexErrorsAreArgumentOutOfRange) {
  auto list = NewOwned<Generics::TList<String>>();
  EXPECT_THROW(list->First(), EArgumentOutOfRangeException);
  EXPECT_THROW(list->Last(), EArgumentOutOfRangeException);
  list->Add(u"a");
  EXPECT_THROW(list->GetItem(1), EArgumentOutOfRangeException);
  EXPECT_THROW(list->GetItem(-1), EArgumentOutOfRangeException);
  EXPECT_THROW(list->Delete(1), EArgumentOutOfRangeException);
  EXPECT_THROW(list->Insert(2, u"x"), EArgumentOutOfRangeException);
  EXPECT_THROW(list->SetCount(-1), EArgumentOutOfRangeException);
  EXPECT_THROW(list->DeleteRange(0, 2), EArgumentOutOfRangeException);
  EXPECT_EQ(list->Count(), 1);
  try {
    list->Exchange(0, 5);
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Argument out of range");
  }
}

TEST(GenericList, SortAndBinarySearchFindTheFirstEqualItem) {
  auto list = NewOwned<Generics::TList<Integer>>();
  list->AddRange({5, 3, 9, 3, 1, 7, 3});
  list->Sort();
  EXPECT_EQ(list->ToArray(), (std::vector<Integer>{1, 3, 3, 3, 5, 7, 9}));
  // A found item gives the index of its first equal, so 3 gives 1. A missing one gives the place
  // where it would be inserted: 4 belongs after 1 3 3 3 at index 4, and 10 at index 7, the count.
  const struct {
    Integer item;
    bool found;
    Integer index;
  } cases[] = {{3, true, 1}, {1, true, 0}, {9, true, 6}, {0, false, 0}, {4, false, 4}, {10, false, 7}};
  for (auto c : cases) {
    // Not a possible index, so a search that failed to set it would be noticed, also for items
    // that are absent.
    Integer index = -5;
    EXPECT_EQ(list->BinarySearch(c.item, index), c.found) << c.item;
    EXPECT_EQ(index, c.index) << c.item;
  }
  // A descending comparer given to Sort and BinarySearch.
  auto desc = TComparer<Integer>::Construct([](const Integer& a, const Integer& b) { return b - a; });
  list->Sort(desc);
  EXPECT_EQ(list->ToArray(), (std::vector<Integer>{9, 7, 5, 3, 3, 3, 1}));
  Integer index;
  // The search needs the comparer the list was sorted with; under the default order the halves
  // would be chosen the wrong way round.
  EXPECT_TRUE(list->BinarySearch(3, index, desc));
  EXPECT_EQ(index, 3);
}

// The comparer answers -1, 0 or 1 at random and so contradicts itself. The resulting order does
// not matter, but sorting must stay within the items and neither lose nor double one. The fixed
// seed makes a failure repeatable.
TEST(GenericList, AnInconsistentComparerNeverLeavesTheList) {
  std::mt19937 rng(7);
  auto list = NewOwned<Generics::TList<Integer>>();
  for (int i = 0; i < 500; ++i) list->Add(i);
  auto chaos = TComparer<Integer>::Construct([&](const Integer&, const Integer&) {
    return static_cast<Integer>(rng() % 3) - 1;
  });
  for (int round = 0; round < 20; ++round) list->Sort(chaos);
  auto items = list->ToArray();
  std::sort(items.begin(), items.end());
  for (int i = 0; i < 500; ++i) ASSERT_EQ(items[i], i);  // the same items, some order
}

TEST(GenericComparers, DefaultOrderAndEquality) {
  EXPECT_LT(TComparer<String>::Default()->Compare(u"B", u"a"), 0);  // ordinal
  // A difference cut down to 32 bits would be -1 here and reverse the order, so the full values
  // must be compared.
  EXPECT_GT(TComparer<Int64>::Default()->Compare(Int64(1) << 40, 1), 0);
  TGUID a = "{00000001-0000-0000-0000-000000000000}"_guid, b = "{00000002-0000-0000-0000-000000000000}"_guid;
  EXPECT_LT(TComparer<TGUID>::Default()->Compare(a, b), 0);
  EXPECT_EQ(TComparer<TGUID>::Default()->Compare(a, a), 0);
  EXPECT_LT(TComparer<TBytes>::Default()->Compare(TBytes{9}, TBytes{1, 1}), 0);  // shorter first
  auto eq = TEqualityComparer<TBytes>::Default();
  EXPECT_TRUE(eq->Equals(TBytes{1, 2}, TBytes{1, 2}));
  // Equal arrays in separate storage must hash alike, or a dictionary would not find such a key
  // again.
  EXPECT_EQ(eq->GetHashCode(TBytes{1, 2}), eq->GetHashCode(TBytes{1, 2}));
  // Interfaces and objects compare by identity.
  IPtr<IInterface> x = New<TInterfacedObject>(), y = New<TInterfacedObject>();
  auto ieq = TEqualityComparer<IPtr<IInterface>>::Default();
  EXPECT_TRUE(ieq->Equals(x, x));
  EXPECT_FALSE(ieq->Equals(x, y));
  EXPECT_NE(TComparer<IPtr<IInterface>>::Default()->Compare(x, y), 0);
  TObject o1, o2;
  EXPECT_FALSE(TEqualityComparer<TObject*>::Default()->Equals(&o1, &o2));
}

// Has no comparison operators. Its two 64-bit fields leave no padding between them, so equal
// fields mean equal bytes.
struct TPlainRecord {
  Int64 a, b;
};

TEST(GenericComparers, TypesWithoutOperatorsCompareByTheirBytes) {
  int x = 0, y = 0;
  // The plus sign turns the lambda into a plain function pointer. Both handlers share it and
  // differ in their data pointer alone, so finding the right one shows that both parts are
  // compared.
  auto bump = +[](void* p, TObject*) { ++*static_cast<int*>(p); };
  auto handlers = NewOwned<Generics::TList<TNotifyEvent>>();
  handlers->Add(TNotifyEvent(&x, bump));
  handlers->Add(TNotifyEvent(&y, bump));
  EXPECT_EQ(handlers->IndexOf(TNotifyEvent(&y, bump)), 1);
  EXPECT_EQ(handlers->Remove(TNotifyEvent(&x, bump)), 0);
  auto records = NewOwned<TDictionary<TPlainRecord, Integer>>();
  records->Add(TPlainRecord{1, 2}, 3);
  EXPECT_TRUE(records->ContainsKey(TPlainRecord{1, 2}));
  EXPECT_FALSE(records->ContainsKey(TPlainRecord{2, 1}));
  auto values = NewOwned<TDictionary<Integer, TPlainRecord>>();
  values->Add(1, TPlainRecord{5, 6});
  EXPECT_TRUE(values->ContainsValue(TPlainRecord{5, 6}));
}

TEST(GenericDictionary, KeysByTheEqualityComparer) {
  // Equality and hash must agree: keys that SameText takes as equal need the same hash, hence the
  // hash of the upper-case form. With a hash of the text as written, KEY could be sought in
  // another place than Key.
  auto noCase = TEqualityComparer<String>::Construct([](const String& a, const String& b) { return SameText(a, b); },
                                                     [](const String& v) { return DefaultHash(UpperCase(v)); });
  auto dict = NewOwned<TDictionary<String, Integer>>(4, noCase);
  dict->Add(u"Key", 1);
  EXPECT_TRUE(dict->ContainsKey(u"KEY"));
  EXPECT_EQ(dict->GetItem(u"key"), 1);
  try {
    dict->Add(u"kEY", 2);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), u"Duplicates not allowed");
  }
  try {
    dict->GetItem(u"other");
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), u"Item not found");
  }
  // SetItem changes existing keys only; AddOrSetValue below does both, so KEY replaces the value
  // of Key and the count ends at 2.
  EXPECT_THROW(dict->SetItem(u"other", 1), EListError);
  dict->AddOrSetValue(u"KEY", 3);
  dict->AddOrSetValue(u"two", 2);
  EXPECT_EQ(dict->Count(), 2);
  EXPECT_TRUE(dict->ContainsValue(3));
  auto pair = dict->ExtractPair(u"two");
  EXPECT_EQ(pair.Key, u"two");
  EXPECT_EQ(pair.Value, 2);
  // For an absent key the pair carries the key asked for and a default value, and no error is
  // raised.
  pair = dict->ExtractPair(u"none");
  EXPECT_EQ(pair.Key, u"none");
  EXPECT_EQ(pair.Value, 0);
  // A failed lookup overwrites the variable with the default, so the 9 does not survive.
  Integer v = 9;
  EXPECT_FALSE(dict->TryGetValue(u"two", v));
  EXPECT_EQ(v, 0);
  dict->Clear();
  dict->Add(u"again", 1);  // usable after Clear
  EXPECT_EQ(dict->Count(), 1);
  // The extra brackets keep the comma between the template arguments from splitting the macro's
  // argument.
  EXPECT_THROW((TDictionary<Integer, Integer>(-1)), EArgumentOutOfRangeException);
}

// --- The untyped lists ---

int gFreed = 0;
// Makes destruction countable. The counter is global, so a test has to reset it before it starts.
class TCounted : public TObject {
 public:
  ~TCounted() override { ++gFreed; }
};

// Pack drops the null entry and leaves a, b, c, so b moves to index 1. Delete frees a, Extract
// hands b back without freeing it, and destroying the list frees c. The second list is told not to
// own its objects, so b outlives its deletion there and the test frees it.
TEST(UntypedLists, ObjectListFreesDeletedObjectsWhenItOwnsThem) {
  gFreed = 0;
  auto* owning = New<TObjectList>();
  auto* a = new TCounted;
  auto* b = new TCounted;
  auto* c = new TCounted;
  owning->Add(a);
  owning->Add(nullptr);
  owning->Add(b);
  owning->Add(c);
  owning->Pack();
  EXPECT_EQ(owning->Count(), 3);
  EXPECT_EQ(owning->GetItem(1), b);
  owning->Delete(0);
  EXPECT_EQ(gFreed, 1);
  EXPECT_EQ(owning->Extract(b), b);
  EXPECT_EQ(gFreed, 1);
  FreeObj(owning);  // frees c
  EXPECT_EQ(gFreed, 2);
  auto notOwning = NewOwned<TObjectList>(false);
  notOwning->Add(b);
  notOwning->Delete(0);
  EXPECT_EQ(gFreed, 2);
  delete b;
}

TEST(UntypedLists, PointerListErrorsAndSort) {
  // The leading colons are needed because the using directive brings in a second TList.
  auto list = NewOwned<::TList>();
  int v[] = {3, 1, 2};
  // Taken by reference, so the stored addresses are those of the array's elements and not of a
  // loop copy. Sorting then reorders the pointers and leaves the array alone.
  for (int& x : v) list->Add(&x);
  list->Sort([](void* a, void* b) { return *static_cast<int*>(a) - *static_cast<int*>(b); });
  EXPECT_EQ(*static_cast<int*>(list->First()), 1);
  EXPECT_EQ(*static_cast<int*>(list->Last()), 3);
  // The message carries the refused number. A capacity of 1 is refused because three items are
  // present, and the count afterwards shows that none of the four calls changed the list.
  const struct {
    std::function<void()> op;
    const char16_t* text;
  } cases[] = {
      {[&] { list->Get(3); }, u"List index out of bounds (3)"},
      {[&] { list->Delete(-1); }, u"List index out of bounds (-1)"},
      {[&] { list->SetCount(-2); }, u"List count out of bounds (-2)"},
      {[&] { list->SetCapacity(1); }, u"List capacity out of bounds (1)"},
  };
  for (const auto& c : cases) {
    try {
      c.op();
      ADD_FAILURE() << U8(c.text);
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), c.text);
    }
  }
  EXPECT_EQ(list->Count(), 3);
}

// Each entry holds a reference of its own: the variable and two entries make 3 for a. Remove takes
// out the first match alone, leaving 2, and destroying the list releases the rest, so each object
// is left with its variable's reference.
TEST(UntypedLists, InterfaceListHoldsReferences) {
  auto* list = New<TInterfaceList>();
  IPtr<IInterface> a = New<TInterfacedObject>(), b = New<TInterfacedObject>();
  list->Add(a);
  list->Add(b);
  list->Add(a);
  EXPECT_EQ(static_cast<TInterfacedObject*>(a.get())->RefCount(), 3);
  EXPECT_EQ(list->IndexOf(b), 1);
  EXPECT_EQ(list->Remove(a), 0);
  EXPECT_EQ(static_cast<TInterfacedObject*>(a.get())->RefCount(), 2);
  EXPECT_THROW(list->Get(2), EListError);
  FreeObj(list);
  EXPECT_EQ(static_cast<TInterfacedObject*>(a.get())->RefCount(), 1);
  EXPECT_EQ(static_cast<TInterfacedObject*>(b.get())->RefCount(), 1);
}

// Names are those of the type information, so String appears in lower case. A pointer to an object
// gives the name of its class and an interface reference that of the interface, without the
// wrapper.
TEST(TypeNames, AsTheTypeInformationGivesThem) {
  EXPECT_EQ(TypeName<Integer>(), u"Integer");
  EXPECT_EQ(TypeName<String>(), u"string");
  EXPECT_EQ(TypeName<TGUID>(), u"TGUID");
  EXPECT_EQ(TypeName<TBytes>(), u"TBytes");
  EXPECT_EQ(TypeName<Int64>(), u"Int64");
  EXPECT_EQ(TypeName<TObjectList*>(), u"TObjectList");
  EXPECT_EQ(TypeName<IPtr<IInterface>>(), u"IInterface");
  EXPECT_EQ(TypeName<TDateTime>(), u"TDateTime");
}

}  // namespace
