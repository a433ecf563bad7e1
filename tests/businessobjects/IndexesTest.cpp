// The key index and its key-strings store.
#include <gtest/gtest.h>

#include <memory>

#include "businessobjects/uIndexes.h"
#include "common/TestSupport.h"
#include "runtime/iZOZSystem.h"
#include "sys/system/Strings.h"

namespace {

constexpr TPmSeekFlags kPartial = 1u << sfPartial, kApprox = 1u << sfApprox;

std::unique_ptr<TPmIndex> Built(std::initializer_list<std::pair<const char16_t*, NativeInt>> pairs,
                                TPmKeyDataType type = ktString, bool duplicates = true) {
  auto index = std::make_unique<TPmIndex>(false);
  index->SetKeyDataType(type);
  index->SetAllowDuplicates(duplicates);
  index->BeginBuild();
  for (const auto& p : pairs) index->AddKey(p.first, p.second);
  index->EndBuild();
  return index;
}

// Keys and references in index order.
std::vector<std::pair<String, NativeInt>> Contents(TPmIndex& index) {
  std::vector<std::pair<String, NativeInt>> r;
  index.Iterate([&](String& key, NativeInt& ref, const void*, Integer) { r.emplace_back(key, ref); }, false, nullptr);
  return r;
}

using TPairs = std::vector<std::pair<String, NativeInt>>;

TEST(KeyIndex, EqualKeysByReference) {
  auto index = Built({{u"b", 7}, {u"a", 1}, {u"B", 3}, {u"b", 5}});
  EXPECT_TRUE(index->Builded());
  EXPECT_EQ(Contents(*index), (TPairs{{u"a", 1}, {u"B", 3}, {u"b", 5}, {u"b", 7}}));
  NativeInt ref = 0;
  EXPECT_TRUE(index->SeekKey(u"b", ref));
  EXPECT_EQ(ref, 3);
  // Added later: in front of the equal keys of the build.
  index->AddKey(u"b", 9);
  EXPECT_TRUE(index->SeekKey(u"B", ref));
  EXPECT_EQ(ref, 9);
  EXPECT_FALSE(index->SeekKey(u"c", ref));
  EXPECT_EQ(ref, -1);
}

TEST(KeyIndex, KeyDataTypes) {
  auto ints = Built({{u"10", 1}, {u"x", 2}, {u"9", 3}, {u"", 4}, {u"-1", 5}}, ktInteger);
  EXPECT_EQ(Contents(*ints), (TPairs{{u"-1", 5}, {u"9", 3}, {u"10", 1}, {u"x", 2}, {u"", 4}}));
  auto floats = Built({{u"1,5", 1}, {u"1.5", 2}, {u"1,25", 3}, {u"NaN", 4}}, ktFloat);
  EXPECT_EQ(Contents(*floats), (TPairs{{u"1,25", 3}, {u"1,5", 1}, {u"1.5", 2}, {u"NaN", 4}}));
  auto czech = Built({{u"hrad", 1}, {u"chata", 2}, {u"čaj", 3}, {u"cesta", 4}});
  EXPECT_EQ(Contents(*czech), (TPairs{{u"cesta", 4}, {u"čaj", 3}, {u"hrad", 1}, {u"chata", 2}}));
  auto ascii = Built({{u"b", 1}, {u"C", 2}, {u"a", 3}}, ktASCIIString);
  EXPECT_EQ(Contents(*ascii), (TPairs{{u"a", 3}, {u"b", 1}, {u"C", 2}}));

  TPmIndex index(false);
  EXPECT_THROW(index.SetKeyDataType(ktCurrency), EAssertionFailed);
  EXPECT_THROW(index.SetKeyDataType(ktUnknown), EAssertionFailed);
  EXPECT_THROW(Built({{u"1", 1}})->SetKeyDataType(ktInteger), EAssertionFailed);  // built

  auto sensitive = std::make_unique<TPmIndex>(true);
  sensitive->BeginBuild();
  for (const char16_t* k : {u"b", u"B", u"a"}) sensitive->AddKey(k, 0);
  sensitive->EndBuild();
  NativeInt ref = 0;
  EXPECT_FALSE(sensitive->SeekKey(u"A", ref));
  EXPECT_TRUE(sensitive->SeekKey(u"B", ref));
}

TEST(KeyIndex, PartialAndApproximateSeeks) {
  auto index = Built({{u"ABD", 2}, {u"B", 3}, {u"ABC", 1}, {u"ABE", 4}});
  String found;
  NativeInt ref = 0;
  EXPECT_TRUE(index->SeekKeyEx(u"AB", found, ref, kPartial));
  EXPECT_EQ(found, u"ABC");
  EXPECT_EQ(ref, 1);
  EXPECT_TRUE(index->SeekNextKey(u"AB", found, ref, kPartial));
  EXPECT_EQ(found, u"ABD");
  EXPECT_TRUE(index->SeekNextKey(u"AB", found, ref, kPartial));
  EXPECT_FALSE(index->SeekNextKey(u"AB", found, ref, kPartial));  // "B" does not begin with it
  EXPECT_EQ(found, u"");
  EXPECT_EQ(ref, -1);
  EXPECT_EQ(index->Position().Position(), 3);                     // the cursor stands on "B"
  EXPECT_FALSE(index->SeekNextKey(u"AB", found, ref, kPartial));  // no next key

  EXPECT_FALSE(index->SeekKeyEx(u"AB", found, ref, 0));
  EXPECT_EQ(index->Position().Position(), 3);  // a failed seek leaves the cursor
  EXPECT_TRUE(index->SeekKeyEx(u"ABCA", found, ref, kApprox));
  EXPECT_EQ(found, u"ABD");
  EXPECT_TRUE(index->SeekKeyEx(u"", found, ref, kApprox));  // before every key
  EXPECT_EQ(found, u"ABC");
  EXPECT_FALSE(index->SeekKeyEx(u"C", found, ref, kApprox));   // after every key
  EXPECT_TRUE(index->SeekNextKey(u"x", found, ref, kApprox));  // with sfApprox simply the next key
  EXPECT_EQ(found, u"ABD");

  auto ints = Built({{u"12", 1}, {u"1", 2}}, ktInteger);
  EXPECT_TRUE(ints->SeekKeyEx(u"1", found, ref, kPartial)) << "partial is ignored for numbers";
  EXPECT_EQ(found, u"1");
  EXPECT_TRUE(ints->SeekKeyEx(u"5", found, ref, kPartial | kApprox));
  EXPECT_EQ(found, u"12");

  TPmIndex unbuilt(false);
  EXPECT_THROW(unbuilt.SeekKey(u"a", ref), EAssertionFailed);
  EXPECT_THROW(unbuilt.SeekKeyEx(u"a", found, ref, 0), EAssertionFailed);
}

TEST(KeyIndex, Cursor) {
  TPmIndex empty(false);
  String key = u"x";
  NativeInt ref = 0;
  EXPECT_FALSE(empty.FirstKey(key, ref));
  EXPECT_EQ(key, u"");
  EXPECT_EQ(ref, -1);
  EXPECT_FALSE(empty.LastKey(key, ref));
  EXPECT_THROW(empty.NextKey(key, ref), EAssertionFailed);
  EXPECT_THROW(empty.PrevKey(key, ref), EAssertionFailed);

  auto index = Built({{u"b", 2}, {u"a", 1}, {u"c", 3}});
  EXPECT_TRUE(index->LastKey(key, ref));
  EXPECT_EQ(key, u"c");
  EXPECT_FALSE(index->NextKey(key, ref));
  EXPECT_TRUE(index->PrevKey(key, ref));
  EXPECT_TRUE(index->PrevKey(key, ref));
  EXPECT_EQ(ref, 1);
  EXPECT_FALSE(index->PrevKey(key, ref));
  EXPECT_EQ(index->Position().Position(), 0);
  EXPECT_TRUE(index->FirstKey(key, ref));
  EXPECT_TRUE(index->NextKey(key, ref));
  EXPECT_EQ(key, u"b");
}

TEST(KeyIndex, UniqueBuildRefusesDuplicates) {
  auto index = std::make_unique<TPmIndex>(false);
  index->SetAllowDuplicates(false);
  index->BeginBuild();
  index->BeginBuild();  // nested brackets
  for (const char16_t* k : {u"a", u"b", u"c"}) index->AddKey(k, 1);
  index->EndBuild();
  index->AddKey(u"B", 2);
  try {
    index->EndBuild();
    FAIL() << "no error";
  } catch (const EStringListError& e) {
    EXPECT_NE(e.Message().find(u"String list does not allow duplicates"), String::npos);
    EXPECT_NE(e.Message().find(u"b"), String::npos);
  }
  EXPECT_FALSE(index->Builded());
  EXPECT_EQ(index->Count(), 0);
  EXPECT_FALSE(index->GetAllowDuplicates());

  // Built again: unique, and a later duplicate is refused by the store.
  index->BeginBuild();
  index->AddKey(u"a", 1);
  index->AddKey(u"b", 2);
  index->EndBuild();
  EXPECT_THROW(index->AddKey(u"A", 3), EStringListError);
  EXPECT_EQ(index->Count(), 2);
  EXPECT_THROW(index->BeginBuild(), EAssertionFailed);  // built: clear first
  index->Clear();
  EXPECT_FALSE(index->Builded());
  index->BeginBuild();
  EXPECT_THROW(index->SetAllowDuplicates(true), EAssertionFailed);
  index->EndBuild();

  // Both fold to the largest number, so they are equal keys.
  EXPECT_THROW(Built({{u"x", 1}, {u"", 2}}, ktInteger, false), EStringListError);
}

TEST(KeyIndex, DeleteAndChangeKey) {
  auto index = Built({{u"a", 1}, {u"b", 5}, {u"b", 3}, {u"c", 4}});
  EXPECT_FALSE(index->DeleteKey(u"b", 9));
  EXPECT_FALSE(index->DeleteKey(u"x", 3));
  EXPECT_TRUE(index->DeleteKey(u"B", 5));
  EXPECT_EQ(Contents(*index), (TPairs{{u"a", 1}, {u"b", 3}, {u"c", 4}}));
  EXPECT_FALSE(index->ChangeKey(u"b", 4, u"z"));
  EXPECT_TRUE(index->ChangeKey(u"b", 3, u"d"));
  EXPECT_EQ(Contents(*index), (TPairs{{u"a", 1}, {u"c", 4}, {u"d", 3}}));
  NativeInt ref = 0;
  EXPECT_TRUE(index->SeekKey(u"d", ref));
  EXPECT_EQ(ref, 3);

  auto unique = Built({{u"a", 1}, {u"b", 2}}, ktString, false);
  EXPECT_FALSE(unique->DeleteKey(u"a", 2));  // another reference: nothing deleted
  EXPECT_FALSE(unique->ChangeKey(u"a", 2, u"c"));
  EXPECT_EQ(unique->Count(), 2);
  EXPECT_TRUE(unique->ChangeKey(u"a", 1, u"c"));
  EXPECT_EQ(Contents(*unique), (TPairs{{u"b", 2}, {u"c", 1}}));

  TPmIndex building(false);
  building.BeginBuild();
  building.AddKey(u"a", 1);
  EXPECT_THROW(building.DeleteKey(u"a", 1), EAssertionFailed);  // the store is not sorted yet
}

// An index of ordinal keys sought again and again answers from a hash of its keys: the same
// reference and cursor as the bisection, and every later change of the keys is seen.
TEST(KeyIndex, RepeatedOrdinalSeeksFollowEveryChange) {
  auto index = Built({{u"b", 7}, {u"a", 1}, {u"B", 3}, {u"b", 5}, {u"d", 2}, {u"c", 6}}, ktASCIIString);
  auto seek = [&](const char16_t* key) {
    NativeInt ref = 0;
    bool found = false;
    for (int n = 0; n < 4; ++n) found = index->SeekKey(key, ref);  // sought often enough
    return found ? std::to_string(ref) + "@" + std::to_string(index->Position().Position()) : std::string("-");
  };
  EXPECT_EQ(seek(u"b"), "3@1");  // the first of the keys equal without case
  EXPECT_TRUE(index->SeeksHashed());
  EXPECT_EQ(seek(u"x"), "-");
  index->AddKey(u"b", 0);
  EXPECT_FALSE(index->SeeksHashed());
  EXPECT_EQ(seek(u"B"), "0@1");
  EXPECT_TRUE(index->ChangeKey(u"c", 6, u"e"));
  EXPECT_EQ(seek(u"c"), "-");
  EXPECT_EQ(seek(u"E"), "6@6");
  EXPECT_TRUE(index->DeleteKey(u"a", 1));
  EXPECT_EQ(seek(u"a"), "-");
  EXPECT_EQ(seek(u"d"), "2@4");
  index->Clear();
  index->BeginBuild();
  index->AddKey(u"a", 8);
  index->EndBuild();
  EXPECT_EQ(seek(u"b"), "-");
  EXPECT_EQ(seek(u"A"), "8@0");
}

// The exact find of the key list answers what the bisection answers for every key present,
// also while equal keys stand in a list that does not accept them.
TEST(KeyStrings, ExactFindAnswersAsTheBisection) {
  const std::vector<String> keys{u"ID7", u"a", u"b", u"B", u"b", u"c", u"ID10", u"id7", u"b"};
  const std::vector<String> sought{u"a", u"A", u"b", u"B", u"c", u"ID7", u"id7", u"Id10", u"x", u""};
  for (bool caseSensitive : {false, true}) {
    for (TDuplicates dups : {dupAccept, dupIgnore}) {
      IPtr<TPmIndex::TPmStore> store = TPmIndex::TPmStore::New();
      store->SetDuplicates(dupAccept);
      store->SetCaseSensitive(caseSensitive);
      store->SetKeyDataType(ktASCIIString);
      for (size_t i = 0; i < keys.size(); ++i) store->AddData(keys[i], static_cast<NativeInt>(i));
      store->SetSorted(true);
      store->SetDuplicates(dups);
      for (int round = 0; round < 3; ++round) {
        for (const String& key : sought) {
          const std::string where = StringToUTF8(key) + (caseSensitive ? " case" : " nocase") + std::to_string(dups);
          Integer exact = -2, bisected = -2;
          const bool found = store->Find(key, bisected);
          EXPECT_EQ(store->FindExact(key, exact), found) << where;
          EXPECT_EQ(exact, found ? bisected : -1) << where;
        }
      }
      // Only a list that accepts its equal keys answers from the hash.
      EXPECT_EQ(store->ExactSeeksHashed(), dups == dupAccept) << caseSensitive;
    }
  }
  // A hash made with case is not asked once the comparison ignores it.
  IPtr<TPmIndex::TPmStore> store = TPmIndex::TPmStore::New();
  store->SetCaseSensitive(true);
  store->SetKeyDataType(ktASCIIString);
  for (const char16_t* k : {u"a", u"b", u"c", u"d"}) store->AddData(k, 0);
  store->SetSorted(true);
  Integer i = -1;
  for (int n = 0; n < 4; ++n) store->FindExact(u"b", i);
  ASSERT_TRUE(store->ExactSeeksHashed());
  store->SetCaseSensitive(false);
  EXPECT_TRUE(store->FindExact(u"B", i));
  EXPECT_EQ(i, 1);
}

TEST(KeyIndex, IterateProgress) {
  UInt64 now = 0, step = 300;
  os::TTickSource old = CFxPerformance::SetTickSource([&] { return now += step; });
  auto index = std::make_unique<TPmIndex>(false);
  index->SetKeyDataType(ktInteger);
  index->BeginBuild();
  for (int i = 0; i < 12000; ++i) index->AddKey(IntToStr(i), i);
  index->EndBuild();

  std::vector<Integer> positions;
  std::vector<NativeInt> refs;
  int data = 0;
  index->Iterate(
      [&](String& key, NativeInt& ref, const void* d, Integer pos) {
        EXPECT_EQ(d, &data);
        if (refs.size() < 3) refs.push_back(ref);
        if (pos >= 0) positions.push_back(pos);
        key = u"changed";  // copies: nothing is stored back
        ref = -5;
      },
      true, &data);
  // The clock is read at the start and at every 5000th pair, 300 ms later each time: half a
  // second has passed at pair 10000, which becomes the step.
  EXPECT_EQ(positions, (std::vector<Integer>{10000}));
  EXPECT_EQ(refs, (std::vector<NativeInt>{11999, 11998, 11997}));
  String key;
  NativeInt ref = 0;
  EXPECT_TRUE(index->FirstKey(key, ref));
  EXPECT_EQ(key, u"0");
  step = 600;  // past half a second at the first 5000
  positions.clear();
  index->Iterate(
      [&](String&, NativeInt&, const void*, Integer pos) {
        if (pos >= 0) positions.push_back(pos);
      },
      false, nullptr);
  EXPECT_EQ(positions, (std::vector<Integer>{5000, 10000}));

  now = 0;
  CFxPerformance::SetTickSource([&] { return now; });  // a quick walk: no positions
  auto small = Built({{u"a", 1}, {u"b", 2}});
  positions.clear();
  for (int i = 0; i < 12; ++i) small->AddKey(IntToStr(i), i);
  small->Iterate([&](String&, NativeInt&, const void*, Integer pos) { positions.push_back(pos); }, false, nullptr);
  EXPECT_EQ(positions, std::vector<Integer>(14, -1));
  CFxPerformance::SetTickSource(std::move(old));
}

TEST(KeyStrings, SortWithDataComparer) {
  auto list = TPmKeyStrings<NativeInt>::New();
  EXPECT_EQ(list->GetKeyDataType(), ktString);
  EXPECT_FALSE(list->GetSorted());
  EXPECT_EQ(list->GetDuplicates(), dupIgnore);
  list->SetDuplicates(dupAccept);
  for (const char16_t* k : {u"c", u"a", u"b", u"a"}) list->AddData(k, list->GetCount());
  list->SetKeyDataType(ktASCIIString);
  // Sort without argument uses the list's own comparer (none): keys only.
  list->Sort();
  EXPECT_EQ(list->ToStringArray(), (std::vector<String>{u"a", u"a", u"b", u"c"}));
  list->SetSorted(true);
  Integer i = -1;
  EXPECT_TRUE(list->Find(u"B", i));
  EXPECT_EQ(i, 2);
  EXPECT_EQ(list->GetDataValue(2), 2);
  EXPECT_FALSE(list->FindEx(u"d", i, 0));
  EXPECT_EQ(i, -1);
  list->SetSorted(false);
  EXPECT_EQ(list->ToStringArray(), (std::vector<String>{u"a", u"a", u"b", u"c"}));  // the order stays
  EXPECT_LT(list->KeyCompare(u"a", u"B"), 0);
  EXPECT_THROW(list->Find(u"a", i), EAssertionFailed);  // unsorted
  IPtr<IPmStrings<NativeInt>> base = AsIntf<IPmStrings<NativeInt>>(list);
  EXPECT_EQ(base->GetCount(), 4);
}

}  // namespace
