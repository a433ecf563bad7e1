/*
 * Tests the generic collections made by the CFx factories: lists, owning object lists,
 * thread-guarded lists, string lists that carry a value per string, a dictionary and a hash set.
 * The tests mostly act through interface pointers whose last release destroys the collection, so
 * several check what an enumerator or a lock keeps alive. Error cases go through a helper that
 * turns an expected exception into its message, and the exact texts are compared. The object tests
 * share a global counter of destroyed objects, which they reset before use. Thread-guarded lists
 * are read through the inner list that LockList returns.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "common/TestSupport.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "sys/system/Encoding.h"
#include "sys/system/Streams.h"

namespace {

// Runs f and returns the message of an exception of type E. Other exception types pass through and
// fail the calling test, while a normal return gives a marker text that callers can also expect on
// purpose.
template <class E, class F>
String CollectionMessageOf(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message();
  }
  return u"<no exception>";
}

// The Czech message for a change made during iteration. The hash set test appends the unit and
// line suffix, which differs between operations.
const String kIterationText =
    S("Nelze měnit položky v průběhu iterace.\r\nBylo nalezeno problematické místo v programu.\r\n\r\n"
      "Prosím zavolejte na zákaznickou podporu a sdělte jí, při jaké operaci došlo k této chybě.\r\n\r\n"
      "Zobrazení této chyby souvisí s úpravou provedenou v Bug (id=69133), která zabezpečuje konzistenci dat "
      "průběhu iterace.");

// --- Lists ---

TEST(PmList, ForwardsToTheInnerList) {
  auto list = CFxCollectionsFactory<String>::NewList();
  list->AddRange({u"c", u"a", u"b"});
  auto other = CFxCollectionsFactory<String>::NewList();
  other->Add(u"a");
  list->AddList(other);
  EXPECT_EQ(list->ToArray(), (std::vector<String>{u"c", u"a", u"b", u"a"}));
  EXPECT_EQ(list->IndexOf(u"a"), 1);
  EXPECT_EQ(list->LastIndexOf(u"a"), 3);
  list->Sort();
  EXPECT_EQ(list->ToArray(), (std::vector<String>{u"a", u"a", u"b", u"c"}));
  Integer index;
  // On a miss the index receives the insert position: in a, a, b, c the text bb belongs before c,
  // at 3.
  EXPECT_FALSE(list->BinarySearch(u"bb", index));
  EXPECT_EQ(index, 3);
  list->Reverse();
  // The reversed order is c, b, a, a; moving the first item to the end gives b, a, a, c.
  list->Move(0, 3);
  EXPECT_EQ(list->ToArray(), (std::vector<String>{u"b", u"a", u"a", u"c"}));
  {
    auto copy = CFxCollectionsFactory<String>::NewList();
    copy->AddList(list);
    auto e = copy->GetEnumerator();
    copy = nullptr;  // the enumerator keeps its list
    String seen;
    while (e->MoveNext()) seen += e->Current();
    EXPECT_EQ(seen, u"baac");
  }
  list->SetCapacity(2);  // cuts the list first
  EXPECT_EQ(list->GetCount(), 2);
  // Growing the count fills the new places with default items, here an empty string.
  list->SetCount(3);
  EXPECT_EQ(list->Last(), u"");
  EXPECT_THROW(list->SetCount(-1), EArgumentOutOfRangeException);
  EXPECT_THROW(list->GetItem(3), EArgumentOutOfRangeException);
  list->Clear();
  EXPECT_THROW(list->First(), EArgumentOutOfRangeException);
  // The expected text includes the line number, so that number is part of what callers see and
  // must not drift when the code moves.
  EXPECT_EQ(CollectionMessageOf<EAssertionFailed>([&] { list->AddList(nullptr); }),
            u"Assertion failure (uGenericsCollections, line 498)");
  // The list of strings answers as a list of strings too.
  IPtr<IPmListString> named = New<TPmListString>();
  IPtr<IPmList<String>> asList;
  EXPECT_TRUE(Supports(named, asList));
  asList->Add(u"x");
  EXPECT_EQ(named->GetCount(), 1);
}

TEST(PmList, IndexOfWithAComparer) {
  auto* list = New<TPmList<String>>();
  // New returns a bare pointer, so hold takes the reference that keeps the list alive for the
  // test.
  IPtr<IPmList<String>> hold(list);
  list->AddRange({u"Alpha", u"beta", u"BETA"});
  auto noCase = Generics::TComparer<String>::Construct([](const String& a, const String& b) { return CompareText(a, b); });
  EXPECT_EQ(list->IndexOf(u"BETA"), 2);
  // Without a comparer only the exact BETA at 2 matches; ignoring case, beta at 1 is the first
  // hit.
  EXPECT_EQ(list->IndexOf(u"BETA", noCase), 1);
  EXPECT_EQ(list->IndexOf(u"gamma", noCase), -1);
}

// Counts destroyed TCounted objects. Tests that use it set it to 0 first, because the value
// carries over between them.
int gCollectionFreed = 0;
// Makes ownership visible: the destructor raises the counter, so a test can tell whether a list
// freed an object or merely let go of it.
class TCounted : public TObject {
  PM_CLASS_INLINE(TCounted, u"TCounted", TObject)
 public:
  ~TCounted() override { ++gCollectionFreed; }
};

// Four objects go in. Delete frees one, Extract hands kept back to the test, DeleteRange frees one
// more, and the last is freed with the list, so the counter ends at 3.
TEST(PmObjectList, OwnsItsObjectsOrNot) {
  gCollectionFreed = 0;
  auto* kept = new TCounted;
  {
    auto owning = CFxObjectCollectionsFactory<TCounted*>::NewObjectList(true);
    EXPECT_TRUE(owning->GetOwnsObjects());
    owning->AddRange({new TCounted, kept, new TCounted, new TCounted});
    owning->Delete(0);
    EXPECT_EQ(gCollectionFreed, 1);
    EXPECT_EQ(owning->Extract(kept), kept);  // handed over, not freed
    EXPECT_EQ(gCollectionFreed, 1);
    owning->DeleteRange(0, 1);
    EXPECT_EQ(gCollectionFreed, 2);
    // The last reference frees the rest.
  }
  EXPECT_EQ(gCollectionFreed, 3);
  {
    // Removing, clearing and releasing the list must all leave kept alive; freeing it in any of
    // these would make the delete below a second one.
    auto notOwning = CFxObjectCollectionsFactory<TCounted*>::NewObjectList(false);
    notOwning->Add(kept);
    notOwning->Remove(kept);
    notOwning->Add(kept);
    notOwning->Clear();
    notOwning->Add(kept);
  }
  EXPECT_EQ(gCollectionFreed, 3);
  delete kept;
}

TEST(PmObjectList, PackKeepsTheObjectsInOrder) {
  TObject a, b;
  // The objects live on the stack, so the list must not own them.
  auto list = CFxObjectCollectionsFactory<TObject*>::NewObjectList(false);
  list->AddRange({&a, nullptr, &b, nullptr});
  // Pack drops the null entries and closes the gaps without reordering the rest.
  list->Pack();
  EXPECT_EQ(list->ToArray(), (std::vector<TObject*>{&a, &b}));
  IPtr<IPmList<TObject*>> asList;
  EXPECT_TRUE(Supports(list, asList));
}

// --- Thread-guarded lists ---

TEST(PmThreadList, DuplicatesBySetting) {
  // The second add of 7 is skipped silently with dupIgnore, stored with dupAccept and raises with
  // dupError, where the count stays at 1.
  const struct {
    TDuplicates setting;
    Integer count;
    bool raises;
  } cases[] = {{dupIgnore, 1, false}, {dupAccept, 2, false}, {dupError, 1, true}};
  for (auto c : cases) {
    auto list = CFxCollectionsFactory<Integer>::NewThreadList(c.setting);
    EXPECT_EQ(list->Add(7), 0);
    String msg = CollectionMessageOf<ENRLGenericsCollectionsException>([&] { list->Add(7); });
    EXPECT_EQ(msg, c.raises ? S("Pokus o přidání duplicitní položky do TPmThreadList<Integer> seznamu.")
                            : String(u"<no exception>"));
    // The count is read on the inner list while the lock is held, and each LockList here is paired
    // with an UnlockList.
    auto inner = list->LockList();
    EXPECT_EQ(inner->GetCount(), c.count);
    list->UnlockList();
  }
  auto strings = CFxCollectionsFactory<TGUID>::NewThreadStrings(dupError);
  strings->Add(u"a");
  EXPECT_EQ(CollectionMessageOf<ENRLGenericsCollectionsException>([&] { strings->AddData(u"a", TGUID()); }),
            S("Pokus o přidání duplicitní položky do TPmThreadStrings<TGUID> seznamu."));
}

TEST(PmThreadList, RemoveOfAnAbsentItem) {
  auto list = CFxCollectionsFactory<Integer>::NewThreadList(dupAccept);
  list->Add(1);
  // A plain thread list reports a missing item by returning -1, while the string variant below
  // raises with that same -1 in its message.
  EXPECT_EQ(list->Remove(2), -1);
  EXPECT_EQ(list->Remove(1), 0);
  auto strings = CFxCollectionsFactory<Integer>::NewThreadStrings(dupAccept);
  strings->AddData(u"x", 5);
  EXPECT_EQ(CollectionMessageOf<EStringListError>([&] { strings->Remove(u"y"); }), u"List index out of bounds (-1)");
  EXPECT_EQ(strings->Remove(u"x"), 0);
  strings->SetSorted(true);
  EXPECT_TRUE(strings->GetSorted());
  // Both thread-guarded interfaces share one identifier.
  EXPECT_TRUE(Supports(strings, IPmThreadList<Integer>::IID));
}

TEST(PmThreadList, TheHolderMayAddAndReleaseOnItsOwnThread) {
  auto list = CFxCollectionsFactory<Integer>::NewThreadList(dupIgnore);
  auto inner = list->LockList();
  list->Add(1);  // the lock is re-entrant
  EXPECT_EQ(inner->GetCount(), 1);
  list = nullptr;  // released while this thread holds it: succeeds
  // The inner list can still be read after its guarded wrapper has been released.
  EXPECT_EQ(inner->GetCount(), 1);
}

// Another thread holds the list locked while the last reference goes.
template <class List, class Item>
void ExpectLockedRelease(IPtr<List> list, const char* text) {
  // A plain pointer adds no reference, so clearing list below really drops the last one, and the
  // holder thread can still reach the object.
  List* raw = list.get();
  // locked tells the test that the other thread owns the lock, and go tells that thread to unlock.
  // Without the first, the release could run before the lock was taken and would succeed.
  std::promise<void> locked, go;
  std::thread holder([&] {
    auto inner = raw->LockList();
    locked.set_value();
    go.get_future().wait();
    raw->UnlockList();
  });
  locked.get_future().wait();
  // Giving up the last reference raises while another thread holds the lock, and the list object
  // survives the attempt.
  EXPECT_EQ(CollectionMessageOf<ENRLGenericsCollectionsException>([&] { list = nullptr; }), S(text));
  go.set_value();
  // Joining first makes sure UnlockList has finished before the line below takes over the
  // remaining reference and frees the list.
  holder.join();
  // The reference stayed counted; once unlocked, the list goes with it.
  IPtr<List>::Attach(raw);
}

TEST(PmThreadList, ReleaseWhileAnotherThreadHoldsTheLock) {
  ExpectLockedRelease<IPmThreadList<Integer>, Integer>(CFxCollectionsFactory<Integer>::NewThreadList(dupIgnore),
                                                       "Pokus o uvolnění zamknutého TPmThreadList<Integer> seznamu.");
  ExpectLockedRelease<IPmThreadStrings<String>, String>(
      CFxCollectionsFactory<String>::NewThreadStrings(dupIgnore),
      "Pokus o uvolnění zamknutého TPmThreadStrings<string> seznamu.");
  gCollectionFreed = 0;
  auto objects = CFxObjectCollectionsFactory<TCounted*>::NewThreadObjectList(true);
  objects->Add(new TCounted);
  // The reference must be moved in: a copy left in objects would keep the list alive, so the
  // release inside the helper would not be the last one.
  ExpectLockedRelease<IPmThreadObjectList<TCounted*>, TCounted*>(
      std::move(objects), "Pokus o uvolnění zamknutého TPmThreadObjectList<TCounted> seznamu.");
  EXPECT_EQ(gCollectionFreed, 1);  // the owned object went with the list
}

TEST(PmThreadList, AddsFromManyThreads) {
  auto list = CFxCollectionsFactory<Integer>::NewThreadList(dupIgnore);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&list, t] {
      // Thread t adds the values 0 to 49 + t, so the four ranges overlap heavily and their union
      // is 0 to 52, which is 53 values. A check for duplicates made outside the lock could let a
      // value in twice.
      for (int i = 0; i < 200; ++i) list->Add(i % (50 + t));
    });
  for (auto& t : threads) t.join();
  auto inner = list->LockList();
  EXPECT_EQ(inner->GetCount(), 53);  // no duplicates slipped in
  list->UnlockList();
}

// --- String lists with values ---

TEST(PmStrings, SortedListKeepsEachValueWithItsString) {
  auto list = CFxCollectionsFactory<Integer>::NewStrings();
  list->SetSorted(true);
  EXPECT_EQ(list->AddData(u"b", 2), 0);
  // a sorts before b and takes index 0, so b moves to 1 and its value has to move with it.
  EXPECT_EQ(list->AddData(u"a", 1), 0);
  EXPECT_EQ(list->GetString(0), u"a");
  EXPECT_EQ(list->GetDataValue(0), 1);
  EXPECT_EQ(list->ToDataValuesArray(), (std::vector<Integer>{1, 2}));
  // An ignored duplicate leaves the values as they were.
  EXPECT_EQ(list->AddData(u"A", 9), 0);
  EXPECT_EQ(list->IndexOfData(9), -1);
  list->SetDuplicates(dupError);
  EXPECT_EQ(CollectionMessageOf<EStringListError>([&] { list->AddData(u"a", 9); }), u"String list does not allow duplicates");
  // A sorted list decides positions itself, so inserting at a given index is refused.
  EXPECT_EQ(CollectionMessageOf<EStringListError>([&] { list->Insert(0, u"c"); }), u"Operation not allowed on sorted list");
  // Neither refused call may leave a string without a value or a value without a string.
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->ToDataValuesArray(), (std::vector<Integer>{1, 2}));
}

TEST(PmStrings, DeleteRenumbersTheCarriedIndices) {
  auto list = CFxCollectionsFactory<Integer>::NewStrings();
  list->AddData(u"x", 10);
  list->AddData(u"y", 20);
  list->AddData(u"z", 30);
  // Values were added as 10, 20, 30. After the exchange and the delete, z and y must still find 30
  // and 20 although the first stored value is gone.
  list->Exchange(0, 2);  // z y x: the values move with their strings
  list->Delete(2);       // x, whose value was the first
  EXPECT_EQ(list->ToStringArray(), (std::vector<String>{u"z", u"y"}));
  EXPECT_EQ(list->ToDataValuesArray(), (std::vector<Integer>{30, 20}));
  Integer v = 0;
  // Lookup ignores case, so Y finds y.
  EXPECT_TRUE(list->TryGetValue(u"Y", v));
  EXPECT_EQ(v, 20);
  EXPECT_FALSE(list->TryGetValue(u"x", v));
  EXPECT_EQ(list->IndexOfData(30), 0);
  list->SetDataValue(1, 21);
  EXPECT_EQ(list->GetDataValue(1), 21);
  EXPECT_EQ(CollectionMessageOf<EStringListError>([&] { list->GetDataValue(2); }), u"List index out of bounds (2)");
}

TEST(PmStrings, TextsGiveEveryStringADefaultValue) {
  auto list = CFxCollectionsFactory<String>::NewStrings();
  list->AddData(u"old", u"v");
  // Spaces around an unquoted item are dropped, a doubled quote stands for one quote, and the
  // trailing comma adds an empty fifth string.
  list->SetCommaText(u"a,\"b c\", d ,\"e\"\"f\",");
  EXPECT_EQ(list->ToStringArray(), (std::vector<String>{u"a", u"b c", u"d", u"e\"f", u""}));
  EXPECT_EQ(list->ToDataValuesArray(), std::vector<String>(5));
  // On the way back, only the items with a space or a quote in them are quoted here.
  EXPECT_EQ(list->GetCommaText(), u"a,\"b c\",d,\"e\"\"f\",");
  auto withNul = CFxCollectionsFactory<String>::NewStrings();
  // The length is given because the literal would otherwise end at the NUL.
  withNul->Add(String(u"x\0y", 3));
  withNul->SetCommaText(withNul->GetCommaText());  // a NUL inside a string is quoted, not an end
  EXPECT_EQ(withNul->ToStringArray(), (std::vector<String>{String(u"x\0y", 3)}));
  // Both CR LF and a lone LF end a line on reading; GetTextStr below writes CR LF after each
  // string, the last one included.
  list->SetTextStr(u"n1=v1\r\nn2=v2\nlast");
  EXPECT_EQ(list->GetCount(), 3);
  EXPECT_EQ(list->GetValue(u"N2"), u"v2");
  EXPECT_EQ(list->GetName(0), u"n1");
  // last has no name-value separator, so its value is empty rather than an error.
  EXPECT_EQ(list->GetValueFromIndex(2), u"");
  // No line has the name n3 yet, so a new one is appended, with a default data value.
  list->SetValue(u"n3", u"v3");
  EXPECT_EQ(list->IndexOfName(u"n3"), 3);
  EXPECT_EQ(list->GetDataValue(3), u"");
  list->SetValue(u"n1", u"");
  Integer found = -1;
  auto noCase = Generics::TComparer<String>::Construct([](const String& a, const String& b) { return CompareText(a, b); });
  // The list is not in order as a whole, since last sorts before n2=v2. The search succeeds
  // because the middle of three strings, index 1, is the match itself.
  EXPECT_TRUE(list->Find(u"LAST", found, noCase));  // a binary search, as on a sorted list
  EXPECT_EQ(found, 1);
  EXPECT_EQ(list->GetTextStr(), u"n2=v2\r\nlast\r\nn3=v3\r\n");
  list->SetDelimiter(u';');
  // With a strict delimiter the space no longer separates items, so a b stays one string.
  list->SetStrictDelimiter(true);
  list->SetDelimitedText(u"a b;c");
  EXPECT_EQ(list->ToStringArray(), (std::vector<String>{u"a b", u"c"}));
}

TEST(PmStrings, StreamsLoadWithDefaultValues) {
  // A byte order mark selects UTF-8 or either UTF-16 byte order, and without one the bytes are
  // read in the ANSI code page. The UTF-16 cases pass a length because they contain zero bytes. A
  // final line end adds no empty string.
  const struct {
    std::string bytes;
    std::vector<String> strings;
  } cases[] = {
      {"one\r\ntwo", {u"one", u"two"}},
      {"\xEF\xBB\xBF\xC5\xA1\n", {S("š")}},
      {std::string("\xFF\xFE" "a\0\n\0b\0", 8), {u"a", u"b"}},
      {std::string("\xFE\xFF\0a\0\n\0b", 8), {u"a", u"b"}},
      {"\x9A", {S("š")}},                      // the ANSI code page
      {"", {}},
  };
  for (const auto& c : cases) {
    auto list = CFxCollectionsFactory<Integer>::NewStrings();
    // The earlier entry must disappear together with its value, leaving one default value per
    // loaded string.
    list->AddData(u"before", 5);
    TBytesStream stream(TBytes(c.bytes.begin(), c.bytes.end()));
    list->LoadFromStream(&stream);
    EXPECT_EQ(list->ToStringArray(), c.strings) << c.bytes;
    EXPECT_EQ(list->ToDataValuesArray(), std::vector<Integer>(c.strings.size())) << c.bytes;
  }
  auto list = CFxCollectionsFactory<Integer>::NewStrings();
  list->SetTextStr(S("čau\r\nx"));
  TBytesStream out;
  list->SaveToStream(&out);
  // Without an encoding the text is saved in the ANSI code page with no byte order mark; 0xE8 is č
  // in Windows-1250.
  EXPECT_EQ(out.Bytes(), (TBytes{0xE8, 'a', 'u', '\r', '\n', 'x', '\r', '\n'}));
}

// Turns the object slots of a foreign string list into values.
class TMarksObjects : public TPmStringsOf<Integer, IPmStrings<Integer>> {
 protected:
  // An occupied object slot becomes 1 and an empty one 0, so the values show which foreign strings
  // had an object.
  Integer ObjectToData(TObject* object) override { return object ? 1 : 0; }
};

TEST(PmStrings, ForeignStringListsEncodingsAndMoves) {
  IPtr<IPmStrings<Integer>> list = New<TMarksObjects>();
  auto foreign = NewOwned<TStringList>();
  TObject o;
  foreign->AddObject(u"with", &o);
  foreign->Add(u"without");
  // The foreign list has objects instead of Integer values, so each slot passes through
  // ObjectToData on the way in.
  list->AddStrings(foreign.get());
  EXPECT_EQ(list->ToDataValuesArray(), (std::vector<Integer>{1, 0}));
  // A move that cannot be done loses nothing.
  list->SetSorted(true);
  EXPECT_EQ(CollectionMessageOf<EStringListError>([&] { list->Move(0, 1); }), u"Operation not allowed on sorted list");
  list->SetSorted(false);
  // The target index has to be checked before the string is taken out, or the failed move would
  // lose it.
  EXPECT_EQ(CollectionMessageOf<EStringListError>([&] { list->Move(0, 2); }), u"List index out of bounds (2)");
  EXPECT_EQ(list->GetCount(), 2);
  list->Move(0, 1);
  EXPECT_EQ(list->ToStringArray(), (std::vector<String>{u"without", u"with"}));
  EXPECT_EQ(list->ToDataValuesArray(), (std::vector<Integer>{0, 1}));
  // Saving and loading with an encoding; loading gives default values.
  TBytesStream out;
  list->SetWriteBOM(true);
  list->SaveToStream(&out, TEncoding::UTF8());
  const std::string expected = "\xEF\xBB\xBFwithout\r\nwith\r\n";
  EXPECT_EQ(out.Bytes(), TBytes(expected.begin(), expected.end()));
  // Saving leaves the stream at its end, so it is rewound before loading.
  out.SetPosition(0);
  list->LoadFromStream(&out);
  // No encoding is passed to the load; it is recognised from the byte order mark and remembered by
  // the list.
  EXPECT_EQ(list->GetEncoding(), TEncoding::UTF8());
  EXPECT_EQ(list->ToDataValuesArray(), (std::vector<Integer>{0, 0}));
}

TEST(PmStrings, EqualsComparesStringsAndValuesInOrder) {
  auto a = CFxCollectionsFactory<Integer>::NewStrings();
  auto b = CFxCollectionsFactory<Integer>::NewStrings();
  a->AddData(u"x", 1);
  a->AddData(u"y", 2);
  b->AddData(u"y", 2);
  b->AddData(u"x", 1);
  // Both lists hold the same pairs, but the comparison goes position by position.
  EXPECT_FALSE(a->Equals(b));
  b->Assign(a);
  EXPECT_TRUE(a->Equals(b));
  b->SetDataValue(1, 3);
  EXPECT_FALSE(a->Equals(b));
  // A comparer replaces just the comparison of the values. This one accepts any two, so 2 against
  // 3 no longer matters, while the strings must still match.
  auto anyValue = Generics::TEqualityComparer<Integer>::Construct([](const Integer&, const Integer&) { return true; },
                                                                  [](const Integer&) { return 0; });
  EXPECT_TRUE(a->Equals(b, anyValue));
  b->SetString(0, u"X");  // strings compare exactly
  EXPECT_FALSE(a->Equals(b, anyValue));
  a->Assign(a);  // assigning a list to itself keeps it
  EXPECT_EQ(a->GetCount(), 2);
  // When a list is added to itself, just the two strings present at the start are copied; reading
  // on into the newly added ones would never end.
  a->AddGenericStrings(a);
  EXPECT_EQ(a->ToDataValuesArray(), (std::vector<Integer>{1, 2, 1, 2}));
}

// Orders by the value alone and counts its calls, so a test can see whether the sort compared
// anything.
class TByValue : public TImplements<TInterfacedObject, IPmStringsComparer<Integer>> {
 public:
  Integer calls = 0;
  Integer Compare(const String&, const String&, const Integer& l, const Integer& r) override {
    ++calls;
    return l - r;
  }
};

TEST(PmStrings, CustomSortMovesStringsNotValues) {
  auto list = CFxCollectionsFactory<Integer>::NewStrings();
  auto* cmp = New<TByValue>();
  IPtr<IPmStringsComparer<Integer>> hold(cmp);
  list->AddData(u"only", 1);
  list->CustomSort(hold);
  // A single string has nothing to be compared with.
  EXPECT_EQ(cmp->calls, 0);
  list->Clear();
  const Integer values[] = {5, 3, 8, 1, 9, 2, 7};
  // Each string is the decimal text of its value, so a value parted from its string shows up in
  // the two arrays below.
  for (Integer v : values) list->AddData(IntToStr(v), v);
  list->CustomSort(hold);
  EXPECT_EQ(list->ToStringArray(), (std::vector<String>{u"1", u"2", u"3", u"5", u"7", u"8", u"9"}));
  EXPECT_EQ(list->ToDataValuesArray(), (std::vector<Integer>{1, 2, 3, 5, 7, 8, 9}));
  // The answer is the position of the string that carries the value: 5 was added first but now
  // stands fourth.
  EXPECT_EQ(list->IndexOfData(5), 3);
}

TEST(PmStrings, EnumeratorMakesAPairPerCall) {
  auto list = CFxCollectionsFactory<Integer>::NewStrings();
  list->AddData(u"a", 1);
  list->AddData(u"b", 2);
  auto e = list->GetEnumerator();
  list = nullptr;  // the enumerator keeps the list
  String seen;
  while (e->MoveNext()) {
    auto p = e->GetCurrent();
    seen += p->GetStr() + IntToStr(p->GetData());
    p->SetData(9);  // a copy
  }
  EXPECT_EQ(seen, u"a1b2");
  EXPECT_FALSE(e->MoveNext());
}

TEST(PmStrings, ChangeEventsAroundUpdates) {
  auto list = CFxCollectionsFactory<Integer>::NewStrings();
  Integer changes = 0;
  // The unary plus turns the lambda into a plain function pointer. It cannot capture anything, so
  // the counter travels as the event's data pointer.
  list->SetOnChange(TNotifyEvent(&changes, +[](void* n, TObject*) { ++*static_cast<Integer*>(n); }));
  list->Add(u"a");
  list->SetCommaText(u"x,y,z");  // one change for the whole text
  EXPECT_EQ(changes, 2);
  // A null event switches notification off, so the next add leaves the counter at 2.
  list->SetOnChange(nullptr);
  list->Add(u"b");
  EXPECT_EQ(changes, 2);
}

// The update around a whole text ends by the clean-up rule: a change event that fails there
// reaches the caller, and while the text's own error passes it is reported instead; either way
// the update is over, so the next change is told again.
TEST(PmStrings, AFailingChangeEventAtTheEndOfAnUpdateFollowsTheCleanupRule) {
  auto list = CFxCollectionsFactory<Integer>::NewStrings();
  list->SetSorted(true);
  list->SetDuplicates(dupError);
  Integer changes = 0;
  // The handler counts before it throws, so the counter records the call even when the exception
  // is reported elsewhere.
  list->SetOnChange(TNotifyEvent(&changes, +[](void* n, TObject*) {
    ++*static_cast<Integer*>(n);
    throw EConvertError(u"clean-up");
  }));
  {
    DebugOutputCapture debug;
    // The text itself is accepted, so the handler's exception is the only one and goes to the
    // caller, with nothing written to the debug output.
    EXPECT_THROW(list->SetCommaText(u"a,b"), EConvertError);
    EXPECT_TRUE(debug.Lines().empty());
  }
  {
    DebugOutputCapture debug;
    // The second c is a duplicate and raises first. That error reaches the caller, and the
    // handler's one becomes a single debug line.
    EXPECT_THROW(list->SetCommaText(u"c,c"), EStringListError);
    ASSERT_EQ(debug.Lines().size(), 1u);
    EXPECT_NE(debug.Lines()[0].find(u"EConvertError: clean-up"), String::npos) << U8(debug.Lines()[0]);
  }
  EXPECT_EQ(changes, 2);
  // If the failed text had left an update open, this add would stay silent; the third change shows
  // that it was closed.
  EXPECT_THROW(list->Add(u"d"), EConvertError);
  EXPECT_EQ(changes, 3);
}

// A descendant with an interface of its own and its own inner string list.
struct IPmSortedTestStrings : IPmStrings<Integer> {
  // An identifier of its own lets the derived interface be asked for separately from
  // IPmStrings<Integer>.
  static constexpr TGUID IID = "{5D1B7E44-0C3A-4F0E-9E1B-2A7C0E5F3B10}"_guid;
};
class TSortedTestStrings : public TPmStringsOf<Integer, IPmSortedTestStrings> {
 protected:
  // Takes the list the base class makes and just turns sorting on, so whatever the base sets up on
  // it is kept.
  TStringList* CreateItems() override {
    TStringList* items = TPmStringsOf::CreateItems();
    items->SetSorted(true);
    return items;
  }
};

TEST(PmStrings, DescendantsReachTheirOwnItemListAndAnswerTheBaseInterface) {
  IPtr<IPmSortedTestStrings> list = New<TSortedTestStrings>();
  list->AddData(u"b", 2);
  list->AddData(u"a", 1);
  EXPECT_EQ(list->ToStringArray(), (std::vector<String>{u"a", u"b"}));
  IPtr<IPmStrings<Integer>> base;
  // ASSERT stops the test here, because base would be null in the next line if the query failed.
  ASSERT_TRUE(Supports(list, base));
  EXPECT_EQ(base->GetDataValue(0), 1);
}

// --- Dictionary ---

TEST(PmDictionary, GuidKeysAndErrors) {
  auto dict = CFxDictionaryFactory<TGUID, Integer>::New(nullptr, 8);
  const TGUID a = "{CBE541FE-5F31-49DD-997F-7C1760A4B866}"_guid, b = "{9CAFFDE3-9AA7-443C-9849-8C1EC877A2AC}"_guid;
  dict->Add(a, 1);
  dict->AddOrSetValue(b, 2);
  // Replaces the 2 stored under b, which is why ContainsValue(2) is false below.
  dict->SetItem(b, 3);
  EXPECT_EQ(dict->GetItem(b), 3);
  EXPECT_EQ(dict->GetCount(), 2);
  EXPECT_TRUE(dict->ContainsValue(1));
  EXPECT_FALSE(dict->ContainsValue(2));
  // Add refuses a key that is present, whereas AddOrSetValue would overwrite it.
  EXPECT_EQ(CollectionMessageOf<EListError>([&] { dict->Add(a, 5); }), u"Duplicates not allowed");
  EXPECT_EQ(CollectionMessageOf<EListError>([&] { dict->GetItem(TGUID()); }), u"Item not found");
  // Extracting returns the key with its value and removes them from the dictionary, so b alone is
  // left.
  auto pair = dict->ExtractPair(a);
  EXPECT_EQ(pair.Value, 1);
  EXPECT_FALSE(dict->ContainsKey(a));
  EXPECT_EQ(dict->GetKeys(), (std::vector<TGUID>{b}));
  EXPECT_EQ(dict->GetEnumerator().size(), 1u);
  dict->Remove(b);
  EXPECT_EQ(dict->GetCount(), 0);
}

// --- Hash sets ---

TEST(PmHashSet, RefusesChangesWhileEnumerated) {
  auto set = CFxHashSetFactory<Integer>::New(4);
  set->Add(1);
  // Adding a value twice is accepted without an error and leaves one copy.
  set->Add(1);
  set->Add(2);
  EXPECT_EQ(set->GetCount(), 2);
  {
    // The set refuses changes for as long as an enumerator exists, even one that has reached its
    // end; the block limits its life.
    auto e = set->GetEnumerator();
    Integer sum = 0;
    while (e->MoveNext()) sum += e->GetCurrent();
    EXPECT_EQ(sum, 3);
    // The message names the line of the refused operation. Each leads to the same line as Remove,
    // because the refusal comes from the Remove call inside it.
    const struct {
      std::function<void()> op;
      int line;
    } cases[] = {{[&] { set->Add(3); }, 1789},
                 {[&] { set->Remove(1); }, 1844},
                 {[&] { set->Clear(); }, 1795},
                 {[&] { set->Each([&](const Integer& v) { set->Remove(v); }); }, 1844}};
    for (const auto& c : cases)
      EXPECT_EQ(CollectionMessageOf<EAssertionFailed>(c.op), kIterationText + u" (uGenericsCollections, line " + IntToStr(c.line) + u")");
    EXPECT_EQ(CollectionMessageOf<ENotImplemented>([&] { e->Reset(); }), u"not implemented");
    EXPECT_EQ(CollectionMessageOf<ENotImplemented>([&] { e->GetCurrentObject(); }), u"not implemented");
    EXPECT_EQ(set->GetCount(), 2);
  }
  set->Add(3);  // the enumerator is gone
  // With no enumerator left, removing items from inside Each is allowed and empties the set.
  set->Each([&](const Integer& v) { set->Remove(v); });
  EXPECT_EQ(set->GetCount(), 0);
}

TEST(PmHashSet, ContainsCountsAndRemoveWhen) {
  auto set = CFxHashSetFactory<String>::New(0);
  auto other = CFxHashSetFactory<String>::New(0);
  for (auto s : {u"1", u"2", u"3"}) set->Add(s);
  for (auto s : {u"2", u"3", u"4"}) other->Add(s);
  // Given another set, Contains returns how many items the two share, here 2 and 3.
  EXPECT_EQ(set->Contains(other), 2);
  EXPECT_TRUE(set->Contains(u"3"));
  // The predicate picks the items to remove, so only 2 is kept.
  set->Remove([](const String& s) { return s != u"2"; });
  EXPECT_EQ(set->ToArray(), (std::vector<String>{u"2"}));
  auto e = set->GetEnumerator();
  set = nullptr;  // the enumerator keeps its set
  EXPECT_TRUE(e->MoveNext());
  EXPECT_EQ(e->GetCurrent(), u"2");
  EXPECT_FALSE(e->MoveNext());
  EXPECT_FALSE(e->MoveNext());
}

}  // namespace
