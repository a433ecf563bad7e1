/*
 * Drives each specialized collection that the factory builds: string lists that carry a number or
 * an interface per line, lists of event handlers, byte-array bookmarks and controls, and a
 * dictionary with text keys. Every test makes its own collections, so nothing passes from one test
 * to the next. The lists share one set of operations, and what differs is how two elements are
 * compared; the expected results pin that down for searching, removing and sorting.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "runtime/iGenericsCustomCollectionsFactory.h"

namespace {

using F = CFxSpecializedCollectionsFactory;

template <class I>
std::vector<String> StringsOf(const IPtr<I>& list) {
  return list->ToStringArray();
}

TEST(PmIntegerStrings, SortDataValuesOrdersBySignedValue) {
  auto list = F::NewIntegerStrings();
  list->SortDataValues();  // empty: nothing to do
  list->AddData(u"b", 2);
  list->AddData(u"a", 1);
  list->AddData(u"c", 2);
  list->SortDataValues();
  // Not stable: the quicksort exchanges b and c.
  EXPECT_EQ(StringsOf(list), (std::vector<String>{u"a", u"c", u"b"}));
  EXPECT_EQ(list->ToDataValuesArray(), (std::vector<Integer>{1, 2, 2}));
  // Ordering by number leaves the Sorted flag off, because a, c, b is not in text order and the
  // flag speaks for the text.
  EXPECT_FALSE(list->GetSorted());

  // The extremes catch a comparison made by subtraction: max - (-1) overflows 32 bits and would
  // change sign. An unsigned comparison would put minus after max.
  auto signs = F::NewIntegerStrings();
  signs->AddData(u"max", 0x7FFFFFFF);
  signs->AddData(u"zero", 0);
  signs->AddData(u"minus", -1);
  // Written as a subtraction because 0x80000000 does not fit a signed 32-bit literal.
  signs->AddData(u"min", -0x7FFFFFFF - 1);
  signs->SortDataValues();
  EXPECT_EQ(StringsOf(signs), (std::vector<String>{u"min", u"minus", u"zero", u"max"}));
}

TEST(PmIntegerStrings, ForeignObjectSlotsCarryNumbers) {
  TOwned<TStringList> source(New<TStringList>());
  // The object slot holds a plain number cast to a pointer, so nothing may follow or free it.
  source->AddObject(u"seven", reinterpret_cast<TObject*>(NativeInt(7)));
  source->AddObject(u"minus", reinterpret_cast<TObject*>(NativeInt(-3)));
  auto integers = F::NewIntegerStrings();
  integers->AddStrings(source.get());
  EXPECT_EQ(integers->ToDataValuesArray(), (std::vector<Integer>{7, -3}));
  EXPECT_EQ(integers->IndexOfData(-3), 1);
  auto interfaces = F::NewInterfaceStrings();
  interfaces->AddStrings(source.get());
  // The interface list must put null here: taking 7 over as an interface pointer would mean
  // counting a reference at address 7.
  EXPECT_EQ(interfaces->GetDataValue(0), nullptr);
  EXPECT_EQ(interfaces->GetDataValue(1), nullptr);
}

TEST(PmInterfaceStrings, DataByReferenceHeldWhileListed) {
  auto list = F::NewInterfaceStrings();
  // The factory's temporary pointer dies at the end of the statement, and the reference held by a
  // keeps the object alive.
  IPtr<IInterface> a(static_cast<IPmBookmarkList*>(F::NewBookmarkList().get()));
  IPtr<IInterface> b(static_cast<IPmBookmarkList*>(F::NewBookmarkList().get()));
  list->AddData(u"a", a);
  list->AddData(u"b", b);
  EXPECT_EQ(list->IndexOfData(b), 1);
  // A third list, just as empty as the other two, is not found, so the search goes by reference
  // and not by content.
  EXPECT_EQ(list->IndexOfData(IPtr<IInterface>(static_cast<IPmBookmarkList*>(F::NewBookmarkList().get()))), -1);
  EXPECT_TRUE(list->Equals(list));
  EXPECT_EQ(a->_AddRef(), 3);  // ours, the list's, and this call's
  // Gives back the reference taken by the probe above, which would otherwise keep the object alive
  // for good.
  a->_Release();
}

TEST(PmNotifyEventList, HandlersAreEqualBySameMethodAndObject) {
  struct THandler {
    void One(TObject*) {}
    void Two(TObject*) {}
  } h[2];
  auto list = F::NewNotifyEventList();
  TNotifyEvent one0(&h[0], &THandler::One), one1(&h[1], &THandler::One), two0(&h[0], &THandler::Two);
  list->Add(one0);
  list->Add(two0);
  list->Add(one0);
  EXPECT_EQ(list->GetCount(), 3);
  // one1 has the same method as one0 but another object, so it counts as a different handler.
  EXPECT_EQ(list->IndexOf(one1), -1);
  EXPECT_EQ(list->LastIndexOf(one0), 2);
  // Remove returns the index of the first match and takes out that one alone: one0, two0, one0
  // becomes two0, one0, which leaves one0 at 1.
  EXPECT_EQ(list->Remove(one0), 0);
  EXPECT_EQ(list->IndexOf(one0), 1);
  // The same method on two objects sorts by the object's address.
  list->Clear();
  list->Add(one1);
  list->Add(one0);
  list->Sort();
  TNotifyEvent first = &h[0] < &h[1] ? one0 : one1;
  EXPECT_TRUE(list->First() == first);
  Integer index;
  // The binary search relies on the order that Sort has just made; on success index holds the
  // position found.
  EXPECT_TRUE(list->BinarySearch(one1, index));
  EXPECT_TRUE(list->GetItem(index) == one1);
}

TEST(PmBookmarkList, BookmarksCompareByTheirBytes) {
  auto list = F::NewBookmarkList();
  list->Add(TBytes{1, 3});
  list->Add(TBytes{1, 2, 0});
  list->Add(TBytes{128});
  list->Add(TBytes{1, 2});
  list->Add(TBytes{127});
  EXPECT_EQ(list->IndexOf(TBytes{1, 2}), 3);  // another array with the same bytes
  EXPECT_EQ(list->IndexOf(TBytes{1}), -1);
  list->Sort();
  // Bytes are compared from the left as unsigned values, and an array that is the beginning of
  // another comes first. Signed bytes would put 128 in front, as -128.
  EXPECT_EQ(list->ToArray(), (std::vector<TBytes>{{1, 2}, {1, 2, 0}, {1, 3}, {127}, {128}}));
  Integer index;
  // A failed search still sets index, to the place where the value belongs: {1, 2, 0, 0} comes
  // after {1, 2, 0} at 1 and before {1, 3} at 2.
  EXPECT_FALSE(list->BinarySearch(TBytes{1, 2, 0, 0}, index));
  EXPECT_EQ(index, 2);
}

TEST(PmControlList, PlainReferencesByIdentity) {
  // The owners stand outside the block so that both controls outlive the list and can be looked at
  // after it is gone.
  TOwned<TControl> a(New<TControl>()), b(New<TControl>());
  {
    auto list = F::NewControlList();
    list->Add(a.get());
    list->Add(b.get());
    list->Add(a.get());
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->Remove(a.get()), 0);
    EXPECT_EQ(list->IndexOf(a.get()), 1);
  }
  EXPECT_EQ(a->ClassName(), u"TControl");  // the list freed neither
}

TEST(PmSpecializedCollections, AnswerTheirOwnAndTheGenericInterface) {
  auto ints = F::NewIntegerStrings();
  EXPECT_TRUE(Supports(ints, IPmStrings<Integer>::IID));
  auto events = F::NewNotifyEventList();
  IPtr<IPmList<TNotifyEvent>> generic;
  EXPECT_TRUE(Supports(events, generic));
  // Asking the generic interface for the specific one shows that the way back works too, whichever
  // interface the caller holds.
  EXPECT_TRUE(Supports(generic, IPmNotifyEventList::IID));
  EXPECT_TRUE(Supports(F::NewBookmarkList(), IPmList<TBytes>::IID));
  EXPECT_TRUE(Supports(F::NewControlList(), IPmList<TControl*>::IID));
  EXPECT_TRUE(Supports(F::NewInterfaceStrings(), IPmStrings<IPtr<IInterface>>::IID));
  // Both are string lists, but the data type is part of the identity, so the integer list does not
  // pass for the interface list.
  EXPECT_FALSE(Supports(ints, IPmInterfaceStrings::IID));
}

TEST(PmCaseInsensitiveDictionary, KeysAreUpperCased) {
  auto dict = F::NewCaseInsensitiveDictionary<Integer>();
  dict->Add(u"abc", 1);
  EXPECT_EQ(dict->GetItem(u"ABC"), 1);
  Integer v = 0;
  EXPECT_TRUE(dict->TryGetValue(u"Abc", v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(dict->ContainsKey(u"aBc"));
  // The key is folded before the duplicate check, so ABC meets the stored abc. The failed Add
  // leaves the dictionary as it was.
  EXPECT_THROW(dict->Add(u"ABC", 2), EListError);
  EXPECT_EQ(dict->GetKeys(), (std::vector<String>{u"ABC"}));
  // Folding has to cover letters beyond ASCII: with č left alone, the three spellings would be
  // separate keys.
  dict->AddOrSetValue(S("čaj"), 5);
  dict->SetItem(S("ČAJ"), 6);
  EXPECT_EQ(dict->GetItem(S("Čaj")), 6);
  EXPECT_EQ(dict->ExtractPair(S("čAJ")).Key, S("ČAJ"));
  // ExtractPair has already taken out the other entry, so this removal empties the dictionary.
  dict->Remove(u"abc");
  EXPECT_EQ(dict->GetCount(), 0);
}

}  // namespace
