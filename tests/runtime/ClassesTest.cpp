/*
 * Checks the string lists of uClasses that hold interfaces or objects, and its sort, search and
 * list-creating helpers. Ownership is proved by two global counters that small test classes change
 * when they are created or destroyed; a test that uses a counter resets it first. Inner scopes end
 * the life of a list before the final count is read. Sorting and searching run through callbacks
 * on TIntArray, which also records its exchanges.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "common/TestSupport.h"
#include "runtime/uClasses.h"

namespace {

// Runs f and returns the message of the E it throws. With no exception it returns a marker that
// matches no expected text, so the comparison fails. An exception of another type passes through
// to the test framework.
template <class E, class F>
String MessageOf(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message();
  }
  return u"<no exception>";
}

int gAlive = 0;
struct ITag : IInterface {
  static constexpr TGUID IID = "{3C1B7A52-8E0D-4F5B-9C7A-2D64B8E1F001}"_guid;
};
// Construction and destruction change gAlive, so it tells how many tags are still referenced
// somewhere.
class TTag : public TImplements<TInterfacedObject, ITag> {
 public:
  TTag() { ++gAlive; }
  ~TTag() override { --gAlive; }
};
// The cast goes through ITag to reach IInterface, and the returned pointer holds the reference
// that keeps the new object alive.
IPtr<IInterface> NewTag() { return IPtr<IInterface>(static_cast<ITag*>(New<TTag>())); }

TEST(PmSortedInterfaceList, StringsSortedInterfacesInAddOrder) {
  gAlive = 0;
  {
    TOwned<TPmSortedInterfaceList> list(New<TPmSortedInterfaceList>());
    IPtr<IInterface> x = NewTag(), y = NewTag();
    // Add returns the slot of the interface, which follows the order of adding, not the sorted
    // position. "B" gets slot 0 and "A" slot 1, yet GetItem(0) is "A".
    EXPECT_EQ(list->Add(u"B", x), 0);
    EXPECT_EQ(list->Add(u"A", y), 1);
    EXPECT_EQ(list->GetItem(0), u"A");
    EXPECT_EQ(list->GetObject(0), y);
    EXPECT_EQ(list->GetObjectByObjectIndex(0), x);
    EXPECT_EQ(list->GetObjectIndexOf(u"a"), 1);  // letter case does not matter
    EXPECT_EQ(list->FindObject(u"b"), x);
    // This key is a sorted position, so 1 means "B", although the slot of "B" is 0.
    EXPECT_EQ(list->FindObjectByKey(1), x);
    // The odd start value proves that a failed Find writes -1.
    Integer index = 7;
    EXPECT_FALSE(list->Find(u"C", index));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(list->FindObject(u"C"), nullptr);

    // A deleted string's slot stays empty; new interfaces get new slots.
    list->Delete(u"b");
    // Deleting a string that is not in the list does nothing and raises no error.
    list->Delete(u"absent");
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetObjectByObjectIndex(0), nullptr);
    EXPECT_EQ(list->Add(u"C", NewTag()), 2);
    list->SetObject(1, x);  // "C" sorts after "A"
    EXPECT_EQ(list->FindObject(u"c"), x);
    list->Delete(0);
    EXPECT_EQ(list->GetObjectByObjectIndex(1), nullptr);
    // With the local references gone, y is released because Delete(0) emptied its slot, while x
    // lives on in the slot of "C".
    x = nullptr;
    y = nullptr;
    EXPECT_EQ(gAlive, 1);  // only the list holds one
  }
  EXPECT_EQ(gAlive, 0);
}

TEST(PmSortedInterfaceList, DuplicatesAndErrors) {
  gAlive = 0;
  {
    TOwned<TPmSortedInterfaceList> list(New<TPmSortedInterfaceList>());
    list->Add(u"a", NewTag());
    // "A" counts as a duplicate of "a" because letter case is ignored.
    EXPECT_EQ(MessageOf<EStringListError>([&] { list->Add(u"A", NewTag()); }),
              u"String list does not allow duplicates");
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(gAlive, 2);  // the refused interface keeps its slot
    EXPECT_EQ(list->Add(u"b", nullptr), 2);

    // The list now has two strings but three slots, since the refused interface took one. Index 2
    // is therefore out of bounds for calls that take a string position, while the call by slot
    // below first fails at 3.
    const struct {
      std::function<void()> call;
      const char16_t* text;
    } errors[] = {
        {[&] { list->GetItem(2); }, u"List index out of bounds (2)"},
        {[&] { list->GetObject(-1); }, u"List index out of bounds (-1)"},
        {[&] { list->SetObject(5, nullptr); }, u"List index out of bounds (5)"},
        {[&] { list->Delete(Integer(2)); }, u"List index out of bounds (2)"},
        {[&] { list->FindObjectByKey(3); }, u"List index out of bounds (3)"},
        {[&] { list->GetObjectIndexOf(u"zz"); }, u"List index out of bounds (-1)"},
    };
    for (const auto& e : errors) EXPECT_EQ(MessageOf<EStringListError>(e.call), e.text);
    EXPECT_THROW(list->GetObjectByObjectIndex(3), EListError);
    list->Clear();
    EXPECT_EQ(gAlive, 0);
    EXPECT_EQ(list->Add(u"a", NewTag()), 0);  // the slots start again
  }
  TOwned<TPmSortedInterfaceList> ignoring(New<TPmSortedInterfaceList>(dupIgnore));
  ignoring->Add(u"a", nullptr);
  // The ignored duplicate still uses up a slot, so Add returns 1 although the count stays 1.
  EXPECT_EQ(ignoring->Add(u"a", nullptr), 1);
  EXPECT_EQ(ignoring->Count(), 1);
  EXPECT_EQ(gAlive, 0);
}

int gFreed = 0;
class TOwnedItem : public TObject {
 public:
  ~TOwnedItem() override { ++gFreed; }
};

TEST(PmObjectStringList, OwnsItsObjects) {
  gFreed = 0;
  int changes = 0;
  // Gives the change event a method to call, which counts into the local variable.
  struct TCounter {
    int* n;
    void Changed(TObject*) { ++*n; }
  } counter{&changes};
  {
    TOwned<TPmObjectStringList> list(New<TPmObjectStringList>());
    auto* a = New<TOwnedItem>();
    auto* b = New<TOwnedItem>();
    list->AddObject(u"a", a);
    list->AddObject(u"b", b);
    list->AddObject(u"c", New<TOwnedItem>());
    list->AddObject(u"d", New<TOwnedItem>());
    list->SetObjects(0, a);  // the same object: kept
    EXPECT_EQ(gFreed, 0);
    // The order goes from a, b, c, d to b, c, d, a, and the exchange makes it c, b, d, a. Index 3
    // below is therefore the string of object a, which is renamed to "a2".
    list->Move(0, 3);  // travels with its string
    list->Exchange(0, 1);
    list->SetStrings(3, u"a2");
    list->Sort();
    EXPECT_EQ(gFreed, 0);
    EXPECT_EQ(list->Objects(list->IndexOf(u"a2")), a);
    EXPECT_EQ(list->Objects(list->IndexOf(u"b")), b);
    // A refused Move must leave the list as it was, hence the check of the count.
    EXPECT_THROW(list->Move(0, 9), EStringListError);
    EXPECT_EQ(list->Count(), 4);
    list->SetSorted(true);
    // A sorted list fixes the order itself and refuses Move.
    EXPECT_THROW(list->Move(0, 1), EStringListError);
    list->SetSorted(false);

    list->SetObjects(list->IndexOf(u"a2"), New<TOwnedItem>());  // frees a
    EXPECT_EQ(gFreed, 1);
    list->Delete(list->IndexOf(u"b"));
    EXPECT_EQ(gFreed, 2);
    // Three objects are left, those of "c" and "d" and the replacement under "a2", which raises
    // the count from 2 to 5.
    list->Clear();
    EXPECT_EQ(gFreed, 5);
    list->AddObject(u"x", New<TOwnedItem>());
    list->OnChange = TNotifyEvent(&counter, &TCounter::Changed);
    // Cleared after the handler is attached, so that only events raised during destruction would
    // count.
    changes = 0;
  }
  EXPECT_EQ(gFreed, 6);  // freed by the destructor...
  EXPECT_EQ(changes, 0);  // ...without change events
}

// An array of integers sorted and searched through the callbacks.
struct TIntArray {
  std::vector<int> items;
  std::vector<std::pair<Integer, Integer>> exchanges;
  // Exchange is static because the sort takes it as a plain function pointer, while the other
  // callbacks are bound to an object. The list arrives as an untyped pointer and is cast back.
  static void Exchange(void* list, Integer i, Integer j) {
    auto* a = static_cast<TIntArray*>(list);
    a->exchanges.emplace_back(i, j);
    std::swap(a->items[i], a->items[j]);
  }
  Integer Compare(void* list, Integer i, Integer j) {
    auto& v = static_cast<TIntArray*>(list)->items;
    return v[i] < v[j] ? -1 : (v[i] > v[j] ? 1 : 0);
  }
  // Returns the address of the element, which CompareValues then reads as an int.
  void* GetItem(void* list, Integer index) { return &static_cast<TIntArray*>(list)->items[index]; }
  // The item comes first and the key second; swapping them would turn the direction of the search
  // around.
  Integer CompareValues(const void* item, const void* key) {
    int a = *static_cast<const int*>(item), b = *static_cast<const int*>(key);
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  // Both bounds are inclusive.
  void Sort(Integer l, Integer r) {
    uClasses::QuickSortList(l, r, this, &TIntArray::Exchange, TPmListCompareProc(this, &TIntArray::Compare));
  }
  Integer Search(int key, bool& found) {
    return uClasses::BinarySearchList(this, &key, static_cast<Integer>(items.size()),
                                      TPmListGetItemProc(this, &TIntArray::GetItem),
                                      TPmCompareValuesProcObject(this, &TIntArray::CompareValues), found);
  }
};

TEST(ListHelpers, QuickSortListSortsThroughTheCallbacks) {
  std::mt19937 random(7);
  // Size 0 calls Sort(0, -1), an empty range that must leave the array alone.
  for (int n : {0, 1, 2, 3, 17, 500}) {
    TIntArray a;
    // The narrow value range forces many equal items, for example 0 to 5 for 17 items. The fixed
    // seed repeats the same data on each run.
    for (int i = 0; i < n; ++i) a.items.push_back(std::uniform_int_distribution<int>(0, n / 3)(random));
    std::vector<int> expected = a.items;
    std::sort(expected.begin(), expected.end());
    a.Sort(0, n - 1);
    EXPECT_EQ(a.items, expected) << n;
  }
  // The scan meeting on one item exchanges it with itself.
  TIntArray a{{2, 1, 3}};
  a.Sort(0, 2);
  EXPECT_EQ(a.items, (std::vector<int>{1, 2, 3}));
  // An exchange callback must therefore cope with two equal indexes.
  EXPECT_NE(std::find_if(a.exchanges.begin(), a.exchanges.end(), [](auto e) { return e.first == e.second; }),
            a.exchanges.end());
  // A range leaves the rest alone.
  TIntArray part{{9, 5, 4, 3, 0}};
  part.Sort(1, 3);
  EXPECT_EQ(part.items, (std::vector<int>{9, 3, 4, 5, 0}));
  EXPECT_THROW(uClasses::QuickSortList(0, 1, &part, nullptr, TPmListCompareProc(&part, &TIntArray::Compare)),
               EArgumentNilException);
}

TEST(ListHelpers, BinarySearchList) {
  TIntArray a;
  // Starts as true to prove that a search in an empty list resets it.
  bool found = true;
  EXPECT_EQ(a.Search(5, found), 0);
  EXPECT_FALSE(found);
  a.items = {1, 3, 3, 3, 7};
  // For a missing key the index is where it would be inserted: 4 belongs before the 7 at index 4,
  // and 8 goes to 5, one past the end.
  const struct {
    int key;
    Integer index;
    bool found;
  } cases[] = {{0, 0, false}, {1, 0, true}, {4, 4, false}, {7, 4, true}, {8, 5, false}};
  for (auto c : cases) {
    EXPECT_EQ(a.Search(c.key, found), c.index) << c.key;
    EXPECT_EQ(found, c.found) << c.key;
  }
  // Which of the three equal items is hit is left open, so the value is checked and not the index.
  EXPECT_EQ(a.items[a.Search(3, found)], 3);  // one of the equal items
  EXPECT_TRUE(found);
}

TEST(ListHelpers, NewListsAreEmptyAndOwnedByTheCaller) {
  TOwned<TNRLStringList> strings(uClasses::NewStringList());
  EXPECT_EQ(strings->Count(), 0);
  EXPECT_FALSE(strings->Sorted());
  TOwned<TList> list(uClasses::NewList());
  EXPECT_EQ(list->Count(), 0);
  gFreed = 0;
  {
    // The flag decides whether the list frees its items. Destroying plain leaves kept alive, so it
    // is freed by hand, and owning frees its own item at the end of the scope, which makes 2.
    TOwned<TObjectList> owning(uClasses::NewObjectList(true));
    TOwned<TObjectList> plain(uClasses::NewObjectList(false));
    auto* kept = New<TOwnedItem>();
    owning->Add(New<TOwnedItem>());
    plain->Add(kept);
    plain.reset();
    EXPECT_EQ(gFreed, 0);
    FreeObj(kept);
  }
  EXPECT_EQ(gFreed, 2);
  // The hashed list under its second name.
  TOwned<TPmHashedStringList> hashed(New<TPmHashedStringList>());
  hashed->Add(u"x");
  // The lookup ignores letter case.
  EXPECT_EQ(hashed->IndexOf(u"X"), 0);
}

}  // namespace
