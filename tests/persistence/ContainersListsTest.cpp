// The serialisable pointer, integer and interface lists and the maps.
#include "persistence/TestNodes.h"
#include "persistence/uContainers.h"

namespace {

using Node = IPtr<IPmDataTreeNode>;
using Ints = std::vector<Integer>;

// Copies the list out through GetCount and GetItem, so a comparison with it checks the order as
// well as the values.
Ints Items(const IPtr<IPmIntegerList>& l) {
  Ints r;
  for (Integer i = 0; i < l->GetCount(); ++i) r.push_back(l->GetItem(i));
  return r;
}

// The values go in unsorted and are ordered by the SetSorted call at the end, so they may be given
// in any order: {2, 1} comes out as 1, 2.
IPtr<IPmPointerList> SortedPointers(const Ints& values) {
  IPtr<IPmPointerList> l = TPmPointerList::New();
  for (Integer v : values) l->Add(TPmCustomPointerList::FromInteger(v));
  l->SetSorted(true);
  return l;
}

// Counts its references so that every take and release of a container shows.
class TCounted : public TInterfacedObject {
  PM_CLASS(TCounted, TInterfacedObject)
 public:
  TCounted() = default;
  ~TCounted() override { ++Destroyed; }
  // Shared by the tests of the process, so a test that reads it sets it back to 0 before it makes
  // its objects.
  static inline int Destroyed = 0;
};
PM_CLASS_IMPL(TCounted)

IPtr<IInterface> NewCounted() { return IPtr<IInterface>(static_cast<IInterface*>(::New<TCounted>())); }
// The static casts check nothing: pass only a non-null pointer made by NewCounted. The caller's
// own IPtr is part of the count, so 1 means that no container holds the object any more.
Integer Refs(const IPtr<IInterface>& i) { return static_cast<TCounted*>(static_cast<TInterfacedObject*>(i.get()))->RefCount(); }

// On a sorted list a miss still sets the index: FindFirst gives the place where the value would
// go, FindLast the place before it. Searching 2 in {1, 3} gives 1 and 0, and in an empty list 0
// and -1. An unsorted list has no such place, so a miss leaves the variable alone.
TEST(PointerList, FindFirstAndLast) {
  const struct {
    Ints items;
    bool sorted;
    Integer value;
    bool first, last;
    Integer firstIndex, lastIndex;  // -9: left as it was
  } cases[] = {
      {{1, 2, 2, 2, 3}, true, 2, true, true, 1, 3},
      {{1, 2, 2, 2, 3}, true, 5, false, false, 5, 4},
      {{1, 2, 2, 2, 3}, true, 0, false, false, 0, -1},
      {{1, 3}, true, 2, false, false, 1, 0},
      {{}, true, 2, false, false, 0, -1},
      {{3, 2, 1, 2}, false, 2, true, true, 1, 3},
      {{3, 2, 1, 2}, false, 7, false, false, -9, -9},
      {{}, false, 7, false, false, -9, -9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    IPtr<IPmPointerList> l = TPmPointerList::New();
    for (Integer v : c.items) l->Add(TPmCustomPointerList::FromInteger(v));
    l->SetSorted(c.sorted);
    // -9 is an index that no case can produce, so it shows whether the search wrote to the
    // variable.
    Integer first = -9, last = -9;
    // A null comparison means the list's own one.
    EXPECT_EQ(l->FindFirst(TPmCustomPointerList::FromInteger(c.value), first, nullptr), c.first);
    EXPECT_EQ(l->FindLast(TPmCustomPointerList::FromInteger(c.value), last, nullptr), c.last);
    EXPECT_EQ(first, c.firstIndex);
    EXPECT_EQ(last, c.lastIndex);
    EXPECT_EQ(l->Exist(TPmCustomPointerList::FromInteger(c.value), nullptr), c.first);
  }
}

// Compares by the value without its lowest four bits: 0x10, 0x11, 0x12 and 0x1F all count as 1 and
// are equal, while 0x22 counts as 2 and sorts after them.
struct TByHighBits {
  Integer Compare(const void* a, const void* b) {
    return (TPmCustomPointerList::Low32(a) >> 4) - (TPmCustomPointerList::Low32(b) >> 4);
  }
};

TEST(PointerList, WrappingOrderAndOwnComparison) {
  // The default comparison subtracts with wrap-around: 2147483647 sorts before -1, and
  // -2147483648 compares above 1.
  IPtr<IPmIntegerList> l = TPmIntegerList::New({-1, 2147483647});
  l->SetSorted(true);
  EXPECT_EQ(Items(l), (Ints{2147483647, -1}));
  // 1 - INT32_MIN wraps to -2147483647 and INT32_MIN - 1 wraps to 2147483647, so both argument
  // orders put 1 first.
  IPtr<IPmPointerList> p = SortedPointers({1, INT32_MIN});
  EXPECT_EQ(TPmCustomPointerList::Low32(p->GetItem(0)), 1);

  // A caller's comparison for one search, and as the list's own.
  TByHighBits by;
  // The comparison is bound to the address of by, so by has to outlive the searches made with cmp.
  const TPmCompareValuesProcObject cmp(&by, &TByHighBits::Compare);
  p = SortedPointers({0x10, 0x11, 0x22});
  Integer index = -1;
  // Under the default comparison 0x12 is simply not in the list.
  EXPECT_FALSE(p->FindFirst(TPmCustomPointerList::FromInteger(0x12), index, nullptr));
  // With cmp, 0x12 equals both 0x10 and 0x11, and the last of these is at index 1. The comparison
  // passed here applies to this search and does not change the list.
  EXPECT_TRUE(p->FindLast(TPmCustomPointerList::FromInteger(0x12), index, cmp));
  EXPECT_EQ(index, 1);
  // A comparison set on the list must agree with the order the items already have. Here it does,
  // as 1, 1, 2 is ascending by the high bits too.
  p->SetCompareValues(cmp);
  EXPECT_TRUE(p->GetCompareValues() == cmp);
  // IndexOf now goes by the list's new comparison: 0x1F counts as 1 and so finds 0x10, the first
  // item.
  EXPECT_EQ(p->IndexOf(TPmCustomPointerList::FromInteger(0x1F)), 0);
}

TEST(IntegerList, DuplicateRulesAndEditing) {
  IPtr<IPmIntegerList> l = TPmIntegerList::New({3, 3});
  l->SetDuplicates(dupError);
  EXPECT_EQ(l->Add(3), 2);  // unsorted: never a duplicate test
  l = TPmIntegerList::New({5, 1});
  l->SetSorted(true);
  l->SetDuplicates(dupIgnore);
  // The list is {1, 5} by now, so the result is the index of the 5 already there and the count
  // stays at 2.
  EXPECT_EQ(l->Add(5), 1);
  EXPECT_EQ(l->GetCount(), 2);
  l->SetDuplicates(dupAccept);
  EXPECT_EQ(l->Add(5), 1);  // before the equal one
  // The list is {1, 5, 5}, and 42 goes to the end at index 3.
  EXPECT_EQ(l->Add(42), 3);
  l->SetDuplicates(dupError);
  // The message shows the value as eight hexadecimal digits: 42 is 0000002A.
  ExpectError<EPmList>([&] { l->Add(42); }, u"Seznam již obsahuje hodnotu 0000002A");
  ExpectError<EPmList>([&] { l->Insert(7, 0); }, u"Nelze vkládat do setříděného seznamu.");
  ExpectError<EPmList>([&] { l->SetItem(0, 7); }, u"Nelze vkládat do setříděného seznamu.");
  EXPECT_EQ(Items(l), (Ints{1, 5, 5, 42}));
  EXPECT_EQ(l->IndexOf(5), 1);
  l->Exchange(0, 3);  // allowed on a sorted list
  EXPECT_EQ(Items(l), (Ints{42, 5, 5, 1}));
  // Clear puts the duplicate rule back to dupAccept but keeps the sorted setting. A caller that
  // relies on dupError has to set it again.
  l->Clear();
  EXPECT_EQ(l->GetDuplicates(), dupAccept);
  EXPECT_TRUE(l->GetSorted());

  l = TPmIntegerList::New({4, -1, 4});
  EXPECT_EQ(l->IndexOf(4), 0);
  // An index equal to the count appends. The list then has four items, so 4 would still be a valid
  // place and 5 is the first one refused.
  l->Insert(9, 3);
  ExpectError<EListError>([&] { l->Insert(9, 5); }, u"List index out of bounds (5)");
  // From {4, -1, 4, 9} this makes {4, 8, 4, 9}. Removing index 0 leaves {8, 4, 9} and removing the
  // value 4 leaves {8, 9}. A value that is not in the list, such as 77, is passed over without an
  // error.
  l->SetItem(1, 8);
  EXPECT_EQ(l->Remove(0), 4);
  l->RemoveValue(4);
  l->RemoveValue(77);
  EXPECT_EQ(Items(l), (Ints{8, 9}));
}

TEST(IntegerList, SetOperationsJoinAndSameAs) {
  IPtr<IPmIntegerList> a = TPmIntegerList::New({1, 2, 3, 1});
  IPtr<IPmIntegerList> b = TPmIntegerList::New({3, 4, 4, 1});
  // The receiver's items that the argument lacks. 1 and 3 are in b, so 2 is left.
  EXPECT_EQ(Items(a->Complement(b)), (Ints{2}));
  // A null argument counts as an empty list: the complement is then the whole receiver and the
  // intersection is empty.
  EXPECT_EQ(Items(a->Complement(nullptr)), (Ints{1, 2, 3, 1}));
  // The receiver gives the order and the repeats, so 1 comes twice although b has it once.
  EXPECT_EQ(Items(a->Intersection(b)), (Ints{1, 3, 1}));
  EXPECT_EQ(Items(a->Intersection(nullptr)), Ints{});
  // The receiver is taken whole, with its repeated 1. From b come the values not yet in the
  // result, so the second 4 is dropped.
  EXPECT_EQ(Items(a->Union(b)), (Ints{1, 2, 3, 1, 4}));
  EXPECT_EQ(TPmIntegerList::New({1, -2})->Join(u";", u"(", u")"), u"(1);(-2)");
  EXPECT_EQ(TPmIntegerList::New()->Join(u";", u"(", u")"), u"");

  EXPECT_TRUE(TPmIntegerList::New()->SameAs(TPmIntegerList::New()));
  EXPECT_TRUE(a->SameAs(TPmIntegerList::New({1, 2, 3, 1})));
  EXPECT_FALSE(a->SameAs(TPmIntegerList::New({1, 2, 4, 1})));
  EXPECT_FALSE(a->SameAs(TPmIntegerList::New({1, 2, 3})));
  // Two empty lists of different classes are not the same, so the class counts as well as the
  // content.
  EXPECT_FALSE(TPmIntegerList::New()->SameAs(TPmPointerList::New()));
  IPtr<IPmPointerList> p = SortedPointers({1, 2});
  // Both lists hold 1, 2 once they are sorted, whatever the order of adding was.
  EXPECT_TRUE(p->SameAs(SortedPointers({2, 1})));
}

TEST(IntegerList, SaveLoadAndMarshal) {
  Node n = NewBinaryDataTree();
  TPmIntegerList::New({5, -7})->Save(n);
  Node c = n->GetFirstChild();
  EXPECT_EQ(c->GetName(), u"Item");
  EXPECT_EQ(c->GetAsInteger(), 5);
  EXPECT_EQ(c->GetNext()->GetName(), u"Item");
  EXPECT_EQ(c->GetNext()->GetAsInteger(), -7);
  // Load has to drop the 99, keep the sorted setting and so turn the saved 5, -7 into -7, 5. The
  // duplicate rule falls back to dupAccept, as it does after Clear.
  IPtr<IPmIntegerList> s = TPmIntegerList::New({99});
  s->SetSorted(true);
  s->SetDuplicates(dupError);
  s->Load(n);
  EXPECT_EQ(Items(s), (Ints{-7, 5}));
  EXPECT_EQ(s->GetDuplicates(), dupAccept);

  Node root = NewBinaryDataTree();
  GlobalMarshal->Save(root, u"L", TPmIntegerList::New({3, 4}));
  IPtr<IPmIntegerList> back;
  // Load returns a general object, so the list interface has to be asked for. The assertion stops
  // the test before a null pointer is used.
  ASSERT_TRUE(Supports(GlobalMarshal->Load(root, u"L"), back));
  EXPECT_EQ(Items(back), (Ints{3, 4}));
  // Each identifier must create an object that reports the same identifier, or a saved object
  // could not be found again by its class when loading.
  for (const char16_t* id : {u"PointerList", u"IntegerList", u"InterfaceList", u"PointerMap", u"ClassMap",
                             u"InterfaceMap", u"SerializableMap"})
    EXPECT_EQ(GlobalMarshal->CreateObject(id)->GetClassID(), id);
}

TEST(InterfaceList, OneReferencePerItem) {
  TCounted::Destroyed = 0;
  IPtr<IInterface> x = NewCounted(), y = NewCounted(), z = NewCounted();
  {
    IPtr<IPmInterfaceList> l = TPmInterfaceList::New();
    l->Add(x);
    l->Add(x);
    l->Add(y);
    // One reference is held by the variable x and one by each of its two entries.
    EXPECT_EQ(Refs(x), 3);
    l->SetItem(1, z);  // replace: old released, new taken
    EXPECT_EQ(Refs(x), 2);
    EXPECT_EQ(Refs(z), 2);
    EXPECT_EQ(l->GetItem(1), z);
    EXPECT_EQ(Refs(z), 2);
    // The list was {x, z, y}. The count of z stays at 2 because r now holds the reference that the
    // entry had. Clearing r brings it down to 1.
    IPtr<IInterface> r = l->Remove(1);  // the list's reference passes over
    EXPECT_EQ(Refs(z), 2);
    r = nullptr;
    l->RemoveValue(y);
    EXPECT_EQ(Refs(y), 1);
    l->Insert(y, 0);
    // A null item is accepted and takes a place of its own: the list is now {y, x, null}.
    l->Add(nullptr);
    EXPECT_EQ(l->IndexOf(x), 1);
    l->SetSorted(true);
    l->SetDuplicates(dupIgnore);
    l->Add(y);  // refused: no reference taken
    EXPECT_EQ(Refs(y), 2);
    ExpectError<EPmList>([&] { l->SetItem(0, z); }, u"Nelze vkládat do setříděného seznamu.");
    ExpectError<EPmList>([&] { l->Insert(z, 0); }, u"Nelze vkládat do setříděného seznamu.");
    // Neither refused call may have kept a reference to z.
    EXPECT_EQ(Refs(z), 1);

    // The items do not support serialisation, so saving a list that has some is an error. Saving
    // an empty list is not, as shown at the end of this test.
    ExpectError<EPmList>([&] { l->Save(NewBinaryDataTree()); }, u"Interface objekt nepodporuje serializaci");
    IPtr<IPmInterfaceList> other = TPmInterfaceList::New();
    other->Add(x);
    EXPECT_TRUE(other->SameAs(TPmInterfaceList::New()) == false);
    l->Clear();  // sorted as it is
    // The remaining two are the variable x and the entry in other.
    EXPECT_EQ(Refs(x), 2);
    EXPECT_EQ(Refs(y), 1);
    // Puts an item back after Clear, so that the destructor has something to release.
    l->Add(y);
    // the destructor releases what is left
  }
  EXPECT_EQ(Refs(x), 1);
  EXPECT_EQ(Refs(y), 1);
  // The variables still hold a reference each, so a destroyed object here would mean that a
  // container released one too many.
  EXPECT_EQ(TCounted::Destroyed, 0);

  IPtr<IPmInterfaceList> e = TPmInterfaceList::New();
  Node n = NewBinaryDataTree();
  e->Save(n);
  EXPECT_FALSE(n->GetFirstChild());
  e->Load(n);
  // One child is enough to make the load fail, whereas a node without children loads as an empty
  // list.
  n->AddChild(u"Item");
  ExpectError<EPmList>([&] { e->Load(n); }, u"Interface objekt nepodporuje deserializaci");
  // Drops the last references. Three destructions show that nothing leaked.
  x = y = z = nullptr;
  EXPECT_EQ(TCounted::Destroyed, 3);
}

// Maps are serialisable through their class, not their interface.
template <class I>
IPtr<IPmSerializable> Ser(const IPtr<I>& map) {
  IPtr<IPmSerializable> s;
  EXPECT_TRUE(Supports(map, s));
  return s;
}

TEST(Maps, KeysAndValues) {
  IPtr<IPmPointerMap> m = TPmPointerMap::New();
  void* const one = TPmCustomPointerList::FromInteger(1);
  void* const two = TPmCustomPointerList::FromInteger(2);
  EXPECT_EQ(m->Add(u"key", one), 0);
  EXPECT_EQ(m->Add(u"Key", two), 1);  // unsorted: Count, the first value stays
  EXPECT_EQ(m->GetCount(), 1);
  // Keys are compared without regard to case, so this finds the value stored under "key".
  EXPECT_EQ(m->GetValue(u"KEY"), one);
  // SetValue adds a missing key and replaces the value of an existing one. "B" is the same key as
  // "b", so the map has two entries after both calls.
  m->SetValue(u"b", two);
  m->SetValue(u"B", one);
  EXPECT_EQ(m->GetItem(1), one);
  // A missing key gives null and no error, so the result alone does not tell it from a key stored
  // with a null value.
  EXPECT_EQ(m->RemoveKey(u"none"), nullptr);
  EXPECT_EQ(m->GetValue(u"none"), nullptr);
  m->Add(u"a", two);
  // The keys were key, b, a and become a, b, key. Each value moves along with its key.
  m->SetSorted(true);
  EXPECT_EQ(m->GetKey(0), u"a");
  EXPECT_EQ(m->GetItem(0), two);
  EXPECT_EQ(m->Add(u"KEY", two), 2);  // sorted: its index
  EXPECT_EQ(m->IndexOfKey(u"B"), 1);
  m->SetItem(0, one);
  // Removing gives back the value, which the line before had replaced, and leaves b and key in the
  // map.
  EXPECT_EQ(m->Remove(0), one);
  ExpectError<Exception>([&] { m->GetItem(5); }, u"List index out of bounds (5)");
  IPtr<IPmStringList> keys = m->GetAllKeys();
  EXPECT_EQ(keys->GetCount(), 2);
  EXPECT_EQ(keys->GetItem(0), u"b");
  IPtr<IPmCommonMap> common;
  ASSERT_TRUE(Supports(m, common));
  // Clearing through the common interface empties the same map and keeps its sorted setting.
  common->Clear();
  EXPECT_EQ(m->GetCount(), 0);
  EXPECT_TRUE(m->GetSorted());
  EXPECT_EQ(m->GetAllKeys()->GetCount(), 0);

  IPtr<IPmClassMap> cm = TPmClassMap::New();
  cm->Add(u"list", TPmIntegerList::StaticClass());
  EXPECT_EQ(cm->GetValue(u"LIST"), TPmIntegerList::StaticClass());
  EXPECT_EQ(cm->RemoveKey(u"list"), TPmIntegerList::StaticClass());
}

TEST(Maps, InterfaceValuesReleasedOnce) {
  TCounted::Destroyed = 0;
  IPtr<IInterface> x = NewCounted(), y = NewCounted();
  {
    IPtr<IPmInterfaceMap> m = TPmInterfaceMap::New();
    m->Add(u"x", x);
    m->Add(u"X", y);  // existing key: no reference
    EXPECT_EQ(Refs(y), 1);
    m->SetValue(u"x", y);  // replace
    EXPECT_EQ(Refs(x), 1);
    EXPECT_EQ(Refs(y), 2);
    // A null value still makes an entry, so "n" is at index 1 for the SetItem call that follows.
    m->SetValue(u"n", nullptr);
    m->SetItem(1, x);
    EXPECT_EQ(m->GetValue(u"n"), x);
    EXPECT_EQ(Refs(x), 2);
    // The reference of the entry passes to r, so the count of x stays at 2 until r is cleared.
    IPtr<IInterface> r = m->RemoveKey(u"n");
    EXPECT_EQ(Refs(x), 2);
    r = nullptr;
    m->Add(u"z", x);
    m->Clear();
    EXPECT_EQ(Refs(x), 1);
    EXPECT_EQ(Refs(y), 1);
    Node n = NewBinaryDataTree();
    Ser(m)->Save(n);  // empty: nothing, no error
    EXPECT_FALSE(n->GetFirstChild());
    // One entry whose value cannot be serialised turns the save that passed just above into an
    // error.
    m->Add(u"k", x);
    ExpectError<EPmList>([&] { Ser(m)->Save(n); }, u"Interface objekt nepodporuje serializaci");
    n = NewBinaryDataTree();
    n->AddChild(u"Key")->SetAsString(u"k");
    n->AddChild(u"Value");
    ExpectError<EPmList>([&] { Ser(m)->Load(n); }, u"Interface objekt nepodporuje deserializaci");
    m->Add(u"k", y);
  }
  // The failed save and load must not upset the counts: once the map is gone, only the variables
  // hold references.
  EXPECT_EQ(Refs(x), 1);
  EXPECT_EQ(Refs(y), 1);
  x = y = nullptr;
  EXPECT_EQ(TCounted::Destroyed, 2);
}

TEST(Maps, SaveAndLoadRoundTrip) {
  IPtr<IPmPointerMap> m = TPmPointerMap::New();
  m->Add(u"a", TPmCustomPointerList::FromInteger(-5));
  m->Add(u"b", TPmCustomPointerList::FromInteger(7));
  Node n = NewBinaryDataTree();
  Ser(m)->Save(n);
  std::vector<String> names;
  // Keys and values are saved as siblings in turn, with no node around a pair, so their order is
  // what ties them together.
  for (Node c = n->GetFirstChild(); c; c = c->GetNext()) names.push_back(c->GetName());
  EXPECT_EQ(names, (std::vector<String>{u"Key", u"Value", u"Key", u"Value"}));
  EXPECT_EQ(n->GetFirstChild()->GetAsString(), u"a");
  IPtr<IPmPointerMap> back = TPmPointerMap::New();
  // An entry that is not in the tree, to show that Load replaces the content and does not add to
  // it.
  back->Add(u"gone", nullptr);
  Ser(back)->Load(n);
  ASSERT_EQ(back->GetCount(), 2);
  EXPECT_EQ(back->GetValue(u"a"), TPmCustomPointerList::FromInteger(-5));
  EXPECT_EQ(back->GetValue(u"b"), TPmCustomPointerList::FromInteger(7));

  // A key without its value pair, and strangers between pairs.
  n = NewBinaryDataTree();
  n->AddChild(u"Other")->SetAsString(u"x");
  n->AddChild(u"Key")->SetAsString(u"k");
  n->AddChild(u"Key")->SetAsString(u"j");
  n->AddChild(u"Value")->SetAsInteger(3);
  // "Other" is skipped. "k" is followed by another Key and not by a Value, so it gets null, and
  // the Value node goes to "j", the key just before it.
  Ser(back)->Load(n);
  ASSERT_EQ(back->GetCount(), 2);
  EXPECT_EQ(back->GetValue(u"k"), nullptr);
  EXPECT_EQ(back->GetValue(u"j"), TPmCustomPointerList::FromInteger(3));

  IPtr<IPmClassMap> cm = TPmClassMap::New();
  cm->Add(u"c", nullptr);
  n = NewBinaryDataTree();
  Ser(cm)->Save(n);
  IPtr<IPmClassMap> cback = TPmClassMap::New();
  Ser(cback)->Load(n);
  EXPECT_EQ(cback->GetCount(), 1);

  IPtr<IPmSerializableMap> sm;
  ASSERT_TRUE(Supports(GlobalMarshal->CreateObject(u"SerializableMap"), sm));
  sm->Add(u"list", TPmIntegerList::New({4, 2}));
  // A null object keeps its key through saving and loading, which is why three entries are
  // expected below.
  sm->Add(u"none", nullptr);
  sm->Add(u"text", TPmString::New(u"t"));
  Node root = NewBinaryDataTree();
  GlobalMarshal->Save(root, u"M", Ser(sm));
  IPtr<IPmSerializableMap> sback;
  ASSERT_TRUE(Supports(GlobalMarshal->Load(root, u"M"), sback));
  ASSERT_EQ(sback->GetCount(), 3);
  EXPECT_TRUE(sback->GetValue(u"LIST")->SameAs(TPmIntegerList::New({4, 2})));
  EXPECT_FALSE(sback->GetValue(u"none"));
  IPtr<IPmString> text;
  // The entries come back in the order they were added, so index 2 is "text".
  ASSERT_TRUE(Supports(sback->GetItem(2), text));
  EXPECT_EQ(text->GetValue(), u"t");
}

}  // namespace

namespace {
TEST(Maps, OutsideInputToSerializableMaps) {
  // A key without its value pair loads as nil.
  Node n = NewBinaryDataTree();
  // The tree is built by hand, so it needs the ClassID attribute from which the marshal knows what
  // to create.
  n->WriteStringAttribute(u"ClassID", u"SerializableMap", u"");
  n->AddChild(u"Key")->SetAsString(u"k");
  IPtr<IPmSerializableMap> m;
  ASSERT_TRUE(Supports(GlobalMarshal->Load(n), m));
  ASSERT_EQ(m->GetCount(), 1);
  EXPECT_FALSE(m->GetValue(u"k"));

  // Maps nested past the limit are refused rather than followed down the stack.
  Node deep = NewBinaryDataTree();
  Node at = deep;
  // Each pass writes one map whose single value is the next map, then steps down into that value's
  // Object node. The result is 1100 maps, one inside the other.
  for (int i = 0; i < 1100; ++i) {
    at->WriteStringAttribute(u"ClassID", u"SerializableMap", u"");
    at->AddChild(u"Key")->SetAsString(u"k");
    at = at->AddChild(u"Value")->AddChild(u"Object");
  }
  EXPECT_THROW(GlobalMarshal->Load(deep), EAssertionFailed);

  Node list = NewBinaryDataTree();
  list->WriteStringAttribute(u"ClassID", u"InterfaceList", u"");
  list->AddChild(u"Item");
  // The error raised inside the list's own loading comes out through the marshal unchanged.
  ExpectError<EPmList>([&] { GlobalMarshal->Load(list); }, u"Interface objekt nepodporuje deserializaci");
}
}  // namespace
