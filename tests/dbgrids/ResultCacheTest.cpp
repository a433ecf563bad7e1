// The extenders' result cache: the fixed hash, eviction from the ring, stale and valid
// entries, versions and the not-found text.
#include <gtest/gtest.h>

#include "dbgrids/uPmDBGridCache.h"
#include "sys/system/Exceptions.h"

namespace {

TPmEvalDisplayResult Text(const String& s) {
  TPmEvalDisplayResult r;
  r.Data = s;
  return r;
}

String Lookup(TPmQREvResultCache& c, const String& id, Integer ver, Integer sub, TXpEvResultCacheFoundState& found) {
  TPmEvalDisplayResult r = Text(u"untouched");
  c.ValueResultOf(id, ver, sub, found, r);
  return r.Data;
}

TEST(ResultCacheTest, BucketsFollowTheFixedHash) {
  struct Case {
    const Char* id;
    Integer sub;
    Integer size;
    Integer bucket;
  } cases[] = {
      {u"ABCDEFGHIJ", 2, 150, 20},
      {u"AB", 2, 150, 0},
      {u"AB", 0, 7, 0},
      {u"", 1, 150, 0},
      // Bit 31 set: shifted right one bit before the modulo.
      {u"\u00C1BC", 0, 1000, Integer(((0xC1u << 24) + (0x42u << 16) + (0x43u << 8)) >> 1) % 1000},
      // Only the low byte of a character counts.
      {u"\u0141BC", 0, 1000, Integer(((0x41u << 24) + (0x42u << 16) + (0x43u << 8)) % 1000)},
  };
  for (const Case& c : cases) {
    TPmQREvResultCache cache(c.size);
    EXPECT_EQ(cache.BucketOf(c.id, c.sub), c.bucket) << String(c.id).size() << " " << c.sub;
  }
}

TEST(ResultCacheTest, VersionsShareABucketButNotAnEntry) {
  TPmQREvResultCache cache(150);
  EXPECT_EQ(cache.BucketOf(u"ABCDEFGHIJ", 0), cache.BucketOf(u"ABCDEFGHIJ", 0));
  cache.AddResult(u"ABCDEFGHIJ", 1, 0, Text(u"old"));
  TXpEvResultCacheFoundState found = cfsValid;
  EXPECT_EQ(Lookup(cache, u"ABCDEFGHIJ", 2, 0, found), u"untouched");
  EXPECT_EQ(found, cfsNotFound);
  EXPECT_EQ(Lookup(cache, u"ABCDEFGHIJ", 1, 0, found), u"old");
  EXPECT_EQ(found, cfsValid);
  // Another subkey of the same object is another entry.
  EXPECT_EQ(Lookup(cache, u"ABCDEFGHIJ", 1, 2, found), u"untouched");
  EXPECT_EQ(found, cfsNotFound);
}

TEST(ResultCacheTest, TheRingDropsTheOldestFirst) {
  TPmQREvResultCache cache(3);
  for (String id : {u"AAA0000001", u"AAA0000002", u"AAA0000003", u"AAA0000004"}) cache.AddResult(id, 0, 0, Text(id));
  TXpEvResultCacheFoundState found;
  Lookup(cache, u"AAA0000001", 0, 0, found);
  EXPECT_EQ(found, cfsNotFound);
  for (String id : {u"AAA0000002", u"AAA0000003", u"AAA0000004"}) {
    EXPECT_EQ(Lookup(cache, id, 0, 0, found), id);
    EXPECT_EQ(found, cfsValid);
  }
  // All share one bucket: the chain stays whole while slots are reused round the ring.
  for (int i = 5; i < 40; ++i) cache.AddResult(u"AAA" + String(1, Char(u'0' + i % 10)), i, 0, Text(u"x"));
  EXPECT_EQ(Lookup(cache, u"AAA9", 39, 0, found), u"x");
  Lookup(cache, u"AAA0000004", 0, 0, found);
  EXPECT_EQ(found, cfsNotFound);
}

// An AddResult repeated for one key leaves two entries; reusing the older slot must not cut
// the newer one out of its chain.
TEST(ResultCacheTest, ReusingADuplicateSlotKeepsTheNewerEntry) {
  TPmQREvResultCache cache(3);
  cache.AddResult(u"KEY0000001", 0, 0, Text(u"first"));
  cache.AddResult(u"KEY0000001", 0, 0, Text(u"second"));
  cache.AddResult(u"KEY0000002", 0, 0, Text(u"other"));
  cache.AddResult(u"KEY0000003", 0, 0, Text(u"third"));  // reuses the slot of "first"
  TXpEvResultCacheFoundState found;
  EXPECT_EQ(Lookup(cache, u"KEY0000001", 0, 0, found), u"second");
  EXPECT_EQ(found, cfsValid);
  EXPECT_EQ(Lookup(cache, u"KEY0000003", 0, 0, found), u"third");
}

// The null object ID is also the key of unused slots: its entries are kept and, when their
// slot is reused, unlinked like any other, so that no chain ever loops.
TEST(ResultCacheTest, TheNullObjectIDIsAnOrdinaryKey) {
  TPmQREvResultCache cache(2);
  TXpEvResultCacheFoundState found;
  cache.AddResult(u"0000000000", 0, 0, Text(u"null"));
  EXPECT_EQ(Lookup(cache, u"0000000000", 0, 0, found), u"null");
  EXPECT_EQ(found, cfsValid);
  cache.AddResult(u"0000000001", 0, 0, Text(u"one"));
  cache.AddResult(u"0000000002", 0, 0, Text(u"two"));  // reuses the null ID's slot, same bucket
  Lookup(cache, u"0000000009", 0, 0, found);
  EXPECT_EQ(found, cfsNotFound);
  Lookup(cache, u"0000000000", 0, 0, found);
  EXPECT_EQ(found, cfsNotFound);
  EXPECT_EQ(Lookup(cache, u"0000000001", 0, 0, found), u"one");
  EXPECT_EQ(Lookup(cache, u"0000000002", 0, 0, found), u"two");
}

TEST(ResultCacheTest, StaleEntriesAreChangedInPlace) {
  TPmQREvResultCache cache(2);
  cache.AddResult(u"OBJ0000001", 3, 0, Text(u"a"));
  cache.AddCondition(u"OBJ0000001", 3, PmECRTrue);
  EXPECT_TRUE(cache.GetIsValid(u"OBJ0000001", 3, 0));
  cache.SetIsValid(u"OBJ0000001", 3, 0, false);
  cache.SetIsValid(u"NOPE000000", 3, 0, false);  // absent: nothing happens
  EXPECT_FALSE(cache.GetIsValid(u"OBJ0000001", 3, 0));
  EXPECT_FALSE(cache.GetIsValid(u"NOPE000000", 3, 0));
  TXpEvResultCacheFoundState found;
  EXPECT_EQ(Lookup(cache, u"OBJ0000001", 3, 0, found), u"a");
  EXPECT_EQ(found, cfsNotValid);
  cache.ChangeValueResult(u"OBJ0000001", 3, 0, Text(u"b"));
  EXPECT_EQ(Lookup(cache, u"OBJ0000001", 3, 0, found), u"b");
  EXPECT_EQ(found, cfsValid);
  // The change did not take a slot: the condition is still there.
  EXPECT_EQ(cache.ValueConditionOf(u"OBJ0000001", 3, found), PmECRTrue);
  EXPECT_EQ(found, cfsValid);
  cache.SetIsValid(u"OBJ0000001", 3, 1, false);
  cache.ChangeValueCondition(u"OBJ0000001", 3, PmECRError);
  EXPECT_EQ(cache.ValueConditionOf(u"OBJ0000001", 3, found), PmECRError);
  EXPECT_EQ(found, cfsValid);
}

TEST(ResultCacheTest, ChangingAnAbsentEntryRaisesTheNotFoundText) {
  TPmQREvResultCache cache(4);
  for (auto change : {+[](TPmQREvResultCache& c) { c.ChangeValueResult(u"ABC0000000", 0, 0, Text(u"x")); },
                      +[](TPmQREvResultCache& c) { c.ChangeValueCondition(u"ABC0000000", 0, PmECRTrue); }}) {
    try {
      change(cache);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), u"Hodnota v cachi nenalezena");
    }
  }
  TXpEvResultCacheFoundState found = cfsValid;
  EXPECT_EQ(cache.ValueConditionOf(u"ABC0000000", 0, found), PmECRFalse);
  EXPECT_EQ(found, cfsNotFound);
}

TEST(ResultCacheTest, ClearForgetsEverythingUntilTheNextAdd) {
  TPmQREvResultCache cache(4);
  cache.Clear();  // already clear
  cache.AddResult(u"ABC0000001", 0, 0, Text(u"a"));
  cache.AddCondition(u"ABC0000002", 0, PmECRTrue);
  cache.Clear();
  TXpEvResultCacheFoundState found;
  Lookup(cache, u"ABC0000001", 0, 0, found);
  EXPECT_EQ(found, cfsNotFound);
  cache.ValueConditionOf(u"ABC0000002", 0, found);
  EXPECT_EQ(found, cfsNotFound);
  // An unused slot's key never matches a real lookup of the unused marker's value.
  Lookup(cache, u"0000000000", 0, 0, found);
  EXPECT_EQ(found, cfsNotFound);
  cache.AddResult(u"ABC0000001", 0, 0, Text(u"again"));
  EXPECT_EQ(Lookup(cache, u"ABC0000001", 0, 0, found), u"again");
}

}  // namespace
