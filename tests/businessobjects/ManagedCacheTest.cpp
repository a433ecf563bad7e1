// The managed cache under an injected clock.
#include <gtest/gtest.h>

#include "businessobjects/uManagedCache.h"
#include "common/TestSupport.h"

namespace {

// Ages depend on fNow, which the tests move by hand, so no test has to wait. The tick source is
// global to CFxPerformance and the lambda captures this fixture, so TearDown must put the old
// source back before the fixture is gone.
class ManagedCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fOld = CFxPerformance::SetTickSource([this] { return fNow; });
  }
  void TearDown() override { CFxPerformance::SetTickSource(std::move(fOld)); }

  using TCache = TPmManagedCache<String, Integer>;
  // A maxAge of 0 means no age limit. A maxItems of 0 keeps nothing and -1 sets no limit, so the
  // two zeros mean opposite things.
  static IPtr<IPmManagedCache<String, Integer>> Cache(Integer maxAge, Integer maxItems) {
    return TCache::New(maxAge, maxItems);
  }
  // Gives the keys from oldest to newest, the order in which the cache forgets them. It reads
  // through the items interface and not through Find, since a hit may renew an entry and change
  // the very order being checked.
  static std::vector<String> Keys(const IPtr<IPmManagedCache<String, Integer>>& cache) {
    std::vector<String> keys;
    for (const auto& p : AsIntf<IPmManagedCacheItems<String, Integer>>(cache)->GetAllItems()) keys.push_back(p.Key);
    return keys;
  }

  UInt64 fNow = 1000;
  os::TTickSource fOld;
};

TEST_F(ManagedCacheTest, CountLimit) {
  auto none = Cache(0, 0);
  none->Add(u"a", 1);
  EXPECT_EQ(none->GetCount(), 0);

  auto unlimited = Cache(0, -1);
  for (int i = 0; i < 100; ++i) unlimited->Add(IntToStr(i), i);
  fNow += 1000000;
  Integer v = 0;
  EXPECT_TRUE(unlimited->Find(u"0", v));
  EXPECT_EQ(unlimited->GetCount(), 100);

  auto three = Cache(0, 3);
  // The fourth add exceeds the limit of three and pushes out "a", the oldest.
  for (const char16_t* k : {u"a", u"b", u"c", u"d"}) three->Add(k, 1);
  EXPECT_EQ(Keys(three), (std::vector<String>{u"b", u"c", u"d"}));
  // A hit renews the entry: it becomes the newest, so the next add forgets "c".
  EXPECT_TRUE(three->Find(u"b", v));
  EXPECT_EQ(Keys(three), (std::vector<String>{u"c", u"d", u"b"}));
  three->Add(u"e", 5);
  EXPECT_EQ(Keys(three), (std::vector<String>{u"d", u"b", u"e"}));
  // Add of a present key replaces the value and keeps the place.
  three->Add(u"d", 9);
  EXPECT_EQ(Keys(three), (std::vector<String>{u"d", u"b", u"e"}));
  EXPECT_TRUE(three->Find(u"d", v));
  EXPECT_EQ(v, 9);
}

TEST_F(ManagedCacheTest, AgeLimit) {
  auto cache = Cache(500, 10);
  cache->Add(u"old", 1);
  fNow += 400;
  Integer v = -7;
  EXPECT_TRUE(cache->Find(u"old", v));  // a hit under an age limit renews nothing
  cache->Add(u"young", 2);
  EXPECT_EQ(Keys(cache), (std::vector<String>{u"old", u"young"}));
  // The clock is now at 1600. "old" came in at 1000 and is past the limit of 500, while "young"
  // from 1400 is 200 ms old and stays.
  fNow += 200;  // "old" is 600 ms old
  v = -7;
  EXPECT_FALSE(cache->Find(u"old", v));
  EXPECT_EQ(v, -7);  // untouched
  EXPECT_EQ(cache->GetCount(), 1);
  // Brings "young" to 501 ms, just past the limit.
  fNow += 301;
  EXPECT_FALSE(cache->Find(u"young", v));
  EXPECT_EQ(cache->GetCount(), 0);
}

TEST_F(ManagedCacheTest, RulesRemoveAssignAndClear) {
  auto cache = Cache(0, -1);
  for (int i = 0; i < 5; ++i) cache->Add(IntToStr(i), i);
  // Takes out an entry from the middle, a missing key, which is ignored, then the first and the
  // last entry, so the order has to survive each kind of removal.
  cache->Remove(u"2");
  cache->Remove(u"none");
  cache->Remove(u"0");
  cache->Remove(u"4");
  EXPECT_EQ(Keys(cache), (std::vector<String>{u"1", u"3"}));

  TPmManagedCacheForgetWhen rules(0, 1);
  EXPECT_FALSE(rules.Unlimited());
  EXPECT_TRUE(rules.IsOverloaded(2));
  EXPECT_FALSE(rules.IsOutdated(1000000));
  cache->SetForgetWhen(&rules);
  EXPECT_EQ(cache->GetCount(), 2);  // the limit applies at the next Add or Find
  Integer v = 0;
  // The limit of one item is applied during this call: "3" is the newest and stays, "1" goes.
  cache->Find(u"3", v);
  EXPECT_EQ(Keys(cache), (std::vector<String>{u"3"}));
  cache->SetForgetWhen(nullptr);  // changes nothing
  EXPECT_EQ(cache->GetForgetWhen()->MaxItems, 1);

  auto twenty = Cache(0, -1);
  for (int i = 0; i < 20; ++i) twenty->Add(IntToStr(i), i);
  auto ten = Cache(0, 10);
  ten->Add(u"gone", 0);
  // The pairs are replaced, so "gone" disappears, but the limit of the receiving cache stays. Of
  // the twenty pairs it keeps the ten newest, 10 to 19.
  ten->Assign(twenty);
  std::vector<String> newest;
  for (int i = 10; i < 20; ++i) newest.push_back(IntToStr(i));
  EXPECT_EQ(Keys(ten), newest);
  EXPECT_EQ(ten->GetForgetWhen()->MaxItems, 10);
  ten->Assign(ten);  // its own pairs stay
  EXPECT_EQ(Keys(ten), newest);
  ten->Clear();
  EXPECT_EQ(ten->GetCount(), 0);
  EXPECT_TRUE(Keys(ten).empty());
}

TEST_F(ManagedCacheTest, ValuesAreReleased) {
  // Counts its living instances through a reference to the test's own counter, so the counter has
  // to be declared before the cache and outlive it.
  struct TProbe : TInterfacedObject {
    explicit TProbe(int& alive) : fAlive(alive) { ++fAlive; }
    ~TProbe() override { --fAlive; }
    int& fAlive;
  };
  int alive = 0;
  {
    auto cache = TPmManagedCache<Integer, IPtr<IInterface>>::New(0, 2);
    for (int i = 0; i < 5; ++i) cache->Add(i, IPtr<IInterface>(::New<TProbe>(alive)));
    // Five values went in under a limit of two, so 0, 1 and 2 must already be destroyed, not
    // merely unlisted. Removing 4 leaves one, and the end of the block releases the last.
    EXPECT_EQ(alive, 2);
    cache->Remove(4);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace
