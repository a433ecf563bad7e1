#include <gtest/gtest.h>

#include <random>

#include "common/TestSupport.h"
#include "runtime/uZOZHashes.h"
#include "sys/system/LocaleText.h"

namespace {

template <class E, class F>
String HashMessageOf(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message();
  }
  return u"<no exception>";
}

// Ordinal, case-sensitive: another order than the list's own.
class TOrdinal : public TImplements<TInterfacedObject, IComparerString> {
 public:
  Integer Compare(const String& l, const String& r) override { return CompareStr(l, r); }
};

TEST(NRLStringList, FindComparerSearchesWithTheCallersOrder) {
  TOwned<TNRLStringList> list(New<TNRLStringList>());
  IPtr<IComparerString> ordinal = New<TOrdinal>();
  Integer index = -5;
  EXPECT_FALSE(list->FindComparer(u"x", index, ordinal));
  EXPECT_EQ(index, 0);
  // Sorted ordinally: upper case before lower case, which the list's own order is not.
  list->AddStrings({u"B", u"a", u"a", u"a", u"c"});
  const struct {
    const char16_t* key;
    TDuplicates rule;
    bool found;
    Integer index;
  } cases[] = {
      {u"a", dupAccept, true, 1},   // the first of the equal items
      {u"B", dupIgnore, true, 0},   {u"b", dupIgnore, false, 4},  // "b" sorts after "a"
      {u"A", dupIgnore, false, 0},  {u"d", dupIgnore, false, 5},  // beyond every item
  };
  for (const auto& c : cases) {
    list->SetDuplicates(c.rule);
    EXPECT_EQ(list->FindComparer(c.key, index, ordinal), c.found) << U8(c.key);
    EXPECT_EQ(index, c.index) << U8(c.key);
  }
  list->SetDuplicates(dupIgnore);
  EXPECT_TRUE(list->FindComparer(u"a", index, ordinal));
  EXPECT_EQ(list->Strings(index), u"a");  // any of the equal items
  EXPECT_THROW(list->FindComparer(u"a", index, nullptr), EArgumentNilException);
}

TEST(NRLHashedStringList, DuplicatesOfAnUnsortedList) {
  TOwned<TNRLHashedStringList> list(New<TNRLHashedStringList>());
  list->AddStrings({u"a", u"b"});
  // Ignored: nothing added; the answer is the item already there.
  EXPECT_EQ(list->Add(u"A"), 0);
  EXPECT_EQ(list->Count(), 2);
  list->SetDuplicates(dupError);
  EXPECT_EQ(HashMessageOf<EStringListError>([&] { list->Add(u"B"); }), u"String list does not allow duplicates");
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(list->IndexOf(u"b"), 1);
  // Insert adds without a check, as the plain list does.
  list->Insert(0, u"b");
  EXPECT_EQ(list->Count(), 3);
  list->SetDuplicates(dupAccept);
  EXPECT_EQ(list->Add(u"a"), 3);
  // The copy indexed last is found.
  EXPECT_EQ(list->IndexOf(u"a"), 3);
  EXPECT_EQ(list->IndexOf(u"c"), -1);
}

TEST(NRLHashedStringList, CaseSensitivityRebuildsTheHash) {
  TOwned<TNRLHashedStringList> list(New<TNRLHashedStringList>());
  list->AddStrings({S("čaj"), u"Kava"});
  EXPECT_EQ(list->IndexOf(S("ČAJ")), 0);
  EXPECT_EQ(list->IndexOf(u"kava"), 1);
  list->SetCaseSensitive(true);
  EXPECT_EQ(list->IndexOf(S("ČAJ")), -1);
  EXPECT_EQ(list->IndexOf(u"Kava"), 1);
  EXPECT_TRUE(list->CurrentHash()->CaseSensitive());
  list->SetCaseSensitive(false);
  EXPECT_EQ(list->IndexOf(u"KAVA"), 1);
}

// The hash folds keys itself (ASCII without the library): it must agree with the
// locale's upper case, also for surrogate pairs, mappings of another length and keys
// longer than its buffer on the stack.
TEST(NRLHashedStringList, FoldsAsTheLocaleUpperCase) {
  TOwned<TNRLHashedStringList> list(New<TNRLHashedStringList>());
  const String items[] = {
      S("Žluťoučký kůň"), S("straße"), S("ſ"),  // long s: upper case S
      S("\xF0\x90\x90\xA8x"),                 // Deseret small letter, a surrogate pair
      String(1, Char(0xD801)) + u"a",             // a lone surrogate stays as it is
      String(70, u'q') + S("é"),
  };
  for (const String& s : items) list->Add(s);
  for (Integer i = 0; i < static_cast<Integer>(std::size(items)); ++i) {
    EXPECT_EQ(list->IndexOf(AnsiUpperCase(items[i])), i) << U8(items[i]);
    EXPECT_EQ(list->IndexOf(AnsiLowerCase(items[i])), i) << U8(items[i]);
  }
  EXPECT_EQ(list->IndexOf(u"S"), 2);
  EXPECT_EQ(list->IndexOf(S("STRASSE")), -1);  // one unit for one: no SS
  EXPECT_EQ(list->IndexOf(String(70, u'Q') + u"E"), -1);
}

TEST(NRLHashedStringList, BucketsFollowTheCount) {
  TOwned<TNRLHashedStringList> list(New<TNRLHashedStringList>());
  EXPECT_EQ(list->CurrentHash(), nullptr);  // made on first use
  for (int i = 0; i < 100; ++i) list->Add(u"s" + IntToStr(i));
  EXPECT_EQ(list->CurrentHash()->BucketSize(), 37);
  list->Add(u"s100");
  EXPECT_EQ(list->CurrentHash()->BucketSize(), 151);
  list->Delete(0);
  list->Delete(0);
  EXPECT_EQ(list->CurrentHash()->BucketSize(), 151);  // deletions do not shrink
  list->Add(u"x");
  EXPECT_EQ(list->Count(), 100);
  EXPECT_EQ(list->CurrentHash()->BucketSize(), 37);
  for (int i = 0; i < 1000; ++i) list->Add(u"t" + IntToStr(i));
  EXPECT_EQ(list->CurrentHash()->BucketSize(), 1031);
  EXPECT_EQ(list->IndexOf(u"s50"), 48);
  // Clear keeps the bucket count until the next insertion.
  list->Clear();
  EXPECT_EQ(list->CurrentHash()->BucketSize(), 1031);
  EXPECT_EQ(list->IndexOf(u"s50"), -1);
  list->Add(u"y");
  EXPECT_EQ(list->CurrentHash()->BucketSize(), 37);
}

TEST(NRLHashedStringList, SortingDropsTheHash) {
  TOwned<TNRLHashedStringList> list(New<TNRLHashedStringList>());
  for (int i = 0; i < 200; ++i) list->Add(IntToStr(199 - i));
  EXPECT_EQ(list->CurrentHash()->BucketSize(), 151);
  list->Sort();
  EXPECT_EQ(list->CurrentHash(), nullptr);
  EXPECT_EQ(list->IndexOf(u"0"), 0);  // rebuilt with 37 buckets whatever the count
  EXPECT_EQ(list->CurrentHash()->BucketSize(), 37);
  list->Add(u"x");
  EXPECT_EQ(list->CurrentHash()->BucketSize(), 151);
  // Sorted: binary search, no hash kept.
  list->SetSorted(true);
  EXPECT_EQ(list->IndexOf(u"10"), 2);  // 0, 1, 10, ...
  EXPECT_EQ(list->CurrentHash(), nullptr);
  EXPECT_EQ(list->Add(u"10"), 2);  // the sorted list's duplicate rule
  EXPECT_EQ(list->CurrentHash(), nullptr);
  list->SetSorted(false);
  list->Insert(0, u"new");
  EXPECT_EQ(list->IndexOf(u"10"), 3);
}

// Strings that share a bucket keep their indexes through insertions and deletions.
TEST(NRLHashedStringList, RenumberingWithinOneBucket) {
  TOwned<TNRLHashedStringList> list(New<TNRLHashedStringList>());
  list->SetCaseSensitive(true);
  list->Add(u"f");        // 102 and 65 share a bucket of 37
  list->Insert(0, u"A");  // the chain now holds A before f
  list->Insert(2, u"A");
  list->Insert(0, u"Y");
  EXPECT_EQ(list->IndexOf(u"f"), 2);
  EXPECT_EQ(list->IndexOf(u"Y"), 0);
  list->Delete(0);
  EXPECT_EQ(list->IndexOf(u"f"), 1);
  EXPECT_EQ(list->IndexOf(u"A"), 2);
  list->Delete(2);
  EXPECT_EQ(list->IndexOf(u"A"), 0);
}

TEST(NRLHashedStringList, MisuseIsAnAssertionOfTheHash) {
  TOwned<TNRLHashedStringList> list(New<TNRLHashedStringList>());
  list->AddStrings({u"a", u"b"});
  EXPECT_NE(HashMessageOf<EAssertionFailed>([&] { list->Delete(2); }).find(u"(uZOZHashes, line "), String::npos);
  EXPECT_NE(HashMessageOf<EAssertionFailed>([&] { list->Exchange(0, 5); }).find(u"(uZOZHashes, line "),
            String::npos);
  // Negative indexes are the list's own error.
  EXPECT_EQ(HashMessageOf<EStringListError>([&] { list->Delete(-1); }), u"List index out of bounds (-1)");
  // A node that is not there.
  TOwned<TStringList> plain(New<TStringList>());
  plain->AddStrings({u"a", u"b"});
  TOwned<TPmSLHash> hash(New<TPmSLHash>(plain.get(), 37u));
  EXPECT_EQ(hash->IndexOf(u"B"), 1);
  hash->Remove(1);
  EXPECT_EQ(hash->IndexOf(u"b"), -1);
  hash->Remove(1);  // nothing to remove
  EXPECT_NE(HashMessageOf<EAssertionFailed>([&] { hash->Modify(1, 0); }).find(u"(uZOZHashes, line "), String::npos);
  hash->ResetHash();
  EXPECT_EQ(hash->IndexOf(u"b"), 1);
}

// A hashed and a plain list go through the same random changes and must answer every
// IndexOf alike (the same index while the list holds no equal strings).
class THashedAgainstPlain {
 public:
  explicit THashedAgainstPlain(unsigned seed) : fRandom(seed) {
    fHashed.reset(New<TNRLHashedStringList>());
    fPlain.reset(New<TStringList>());
  }

  void Run(int steps) {
    for (int step = 0; step < steps; ++step) {
      String touched = Step();
      ExpectSameIndex(touched);
      ExpectSameIndex(RandomString());
      if (step % 100 == 99) ExpectAll();
    }
    ExpectAll();
  }
  Integer MaxCount() const { return fMaxCount; }

 private:
  String RandomString() {
    static const Char kChars[] = {u'a', u'A', u'b', u'B', 0x010D, 0x010C, u'1', u'2'};
    String s;
    for (int n = Pick(1, 4); n > 0; --n) s += kChars[Pick(0, 7)];
    return s;
  }
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(fRandom); }
  String AbsentString() {
    for (;;) {
      String s = RandomString();
      if (fPlain->IndexOf(s) < 0) return s;
    }
  }
  Integer Count() const { return fPlain->Count(); }

  String Step() {
    int op = Pick(0, 99);
    Integer n = Count();
    if (op < 45 || n < 2) {
      String s = op % 2 ? AbsentString() : RandomString();
      Integer at = fPlain->IndexOf(s);
      bool unique = fUnique;
      if (at < 0) fPlain->Add(s);
      Integer added = fHashed->Add(s);
      if (at < 0 || unique) {
        EXPECT_EQ(added, at < 0 ? n : at) << U8(s);
      } else
        EXPECT_EQ(fPlain->CompareStrings(fPlain->Strings(added), s), 0) << U8(s);
      EXPECT_EQ(fHashed->Count(), fPlain->Count());
      return s;
    }
    Integer i = Pick(0, n - 1), j = Pick(0, n - 1);
    String s;
    if (op < 55) {
      s = AbsentString();
      fPlain->Insert(i, s);
      fHashed->Insert(i, s);
    } else if (op < 70) {
      s = fPlain->Strings(i);
      fPlain->Delete(i);
      fHashed->Delete(i);
    } else if (op < 78) {
      s = AbsentString();
      fPlain->SetStrings(i, s);
      fHashed->SetStrings(i, s);
    } else if (op < 86) {
      s = fPlain->Strings(i);
      fPlain->Exchange(i, j);
      fHashed->Exchange(i, j);
    } else if (op < 94) {
      s = fPlain->Strings(i);
      fPlain->Move(i, j);
      fHashed->Move(i, j);
    } else if (op < 99 || Pick(0, 4) > 0) {
      bool cs = !fPlain->CaseSensitive();
      fPlain->SetCaseSensitive(cs);
      fHashed->SetCaseSensitive(cs);
    } else {
      fPlain->Clear();
      fHashed->Clear();
    }
    EXPECT_EQ(fHashed->ToStringArray(), fPlain->ToStringArray());
    fMaxCount = std::max(fMaxCount, Count());
    fUnique = !HasEqualStrings();
    return s;
  }

  bool HasEqualStrings() const {
    TOwned<TStringList> sorted(New<TStringList>());
    sorted->SetCaseSensitive(fPlain->CaseSensitive());
    sorted->AddStrings(fPlain.get());
    sorted->Sort();
    for (Integer i = 1; i < sorted->Count(); ++i)
      if (sorted->CompareStrings(sorted->Strings(i - 1), sorted->Strings(i)) == 0) return true;
    return false;
  }
  void ExpectSameIndex(const String& s) {
    Integer plain = fPlain->IndexOf(s), hashed = fHashed->IndexOf(s);
    if (plain < 0 || fUnique) {
      EXPECT_EQ(hashed, plain) << U8(s);
    } else {
      ASSERT_GE(hashed, 0) << U8(s);
      EXPECT_EQ(fPlain->CompareStrings(fPlain->Strings(hashed), s), 0) << U8(s);
    }
  }
  void ExpectAll() {
    for (Integer i = 0; i < Count(); ++i) ExpectSameIndex(fPlain->Strings(i));
  }

  std::mt19937 fRandom;
  TOwned<TNRLHashedStringList> fHashed;
  TOwned<TStringList> fPlain;
  Integer fMaxCount = 0;
  bool fUnique = true;  // no two equal strings in the list
};

TEST(NRLHashedStringList, RandomChangesAnswerAsThePlainList) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    THashedAgainstPlain run(seed);
    run.Run(1500);
    EXPECT_GT(run.MaxCount(), 150);  // the bucket count changed on the way
  }
}

}  // namespace
