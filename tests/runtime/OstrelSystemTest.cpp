/*
 * Checks static lookups that turn a system id into texts, codes and a link colour, and others that
 * turn a language into mail and web addresses. Most expectations compare one lookup with another,
 * so they fix which ids or languages share a value and leave the wording free. Unassigned ids fail
 * in two ways: the texts, file name codes and colours raise EAssertionFailed, while the raw and
 * out codes give an empty string.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "runtime/iOstrelSystem.h"
#include "sys/system/Exceptions.h"

namespace {

TEST(ProductLine, ThisBuildIsLineZero) {
  EXPECT_EQ(ZOZOstrelSystem::SystemID(), 0);
  EXPECT_TRUE(ZOZOstrelSystem::IsActualSystem(0));
  EXPECT_FALSE(ZOZOstrelSystem::IsActualSystem(3));
  EXPECT_FALSE(ZOZOstrelSystem::IsSystemID3());
  EXPECT_FALSE(ZOZOstrelSystem::IsSystemID2Or4());
  EXPECT_FALSE(ZOZOstrelSystem::IsSystemID10Or11());
  // A call without an id must answer for this build's own id, which is 0.
  EXPECT_EQ(ZOZOstrelSystem::SystemIdentification(), ZOZOstrelSystem::SystemIdentification(0));
  EXPECT_EQ(ZOZOstrelSystem::SystemLinkColor(), 0xFF0000);
  EXPECT_EQ(ZOZOstrelSystem::RawSystemCode().size(), 2u);
}

TEST(ProductLine, TextsAreGroupedById) {
  const String word = ZOZOstrelSystem::SystemIdentification(0);
  EXPECT_EQ(word.find(u' '), String::npos);
  for (Byte id : {2, 3, 4}) EXPECT_EQ(ZOZOstrelSystem::SystemIdentification(id), word);
  EXPECT_NE(ZOZOstrelSystem::SystemIdentification(10), word);
  for (Byte id : {0, 2, 3, 4, 10}) {
    EXPECT_EQ(ZOZOstrelSystem::FileNameCode(id), ZOZOstrelSystem::FileNameCode(0));
    EXPECT_EQ(ZOZOstrelSystem::SystemLinkColor(id), 0xFF0000);
  }
  // Raw: 0 | 2,10 | 3 | 4 ; internal: 4 joins 2 and 10 ; out: 0,3 | 2,4,10.
  auto raw = [](Byte id) { return ZOZOstrelSystem::RawSystemCode(id); };
  EXPECT_EQ(raw(2), raw(10));
  EXPECT_NE(raw(0), raw(2));
  EXPECT_NE(raw(3), raw(0));
  EXPECT_NE(raw(3), raw(2));
  EXPECT_NE(raw(4), raw(0));
  EXPECT_NE(raw(4), raw(2));
  EXPECT_NE(raw(4), raw(3));
  // No exception here: an unassigned id such as 7 has an empty raw code, so callers must be ready
  // for one.
  EXPECT_EQ(raw(7), u"");
  EXPECT_EQ(ZOZOstrelSystem::InternalSystemCode(4), raw(2));
  EXPECT_EQ(ZOZOstrelSystem::InternalSystemCode(3), raw(3));
  EXPECT_EQ(ZOZOstrelSystem::SystemOutCode(0), raw(0));
  EXPECT_EQ(ZOZOstrelSystem::SystemOutCode(3), raw(0));
  for (Byte id : {2, 4, 10}) EXPECT_EQ(ZOZOstrelSystem::SystemOutCode(id), raw(2));
  EXPECT_EQ(ZOZOstrelSystem::SystemOutCode(11), u"");
}

TEST(ProductLine, UnknownIdsFailAnAssertion) {
  try {
    ZOZOstrelSystem::SystemIdentification(11);
    FAIL();
  } catch (const EAssertionFailed& e) {
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test; whatever follows the parenthesis may vary.
    EXPECT_EQ(e.Message().rfind(u"Unknown system 11 (", 0), 0u) << U8(e.Message());
  }
  EXPECT_THROW(ZOZOstrelSystem::FileNameCode(1), EAssertionFailed);
  EXPECT_THROW(ZOZOstrelSystem::SystemLinkColor(255), EAssertionFailed);
}

}  // namespace

TEST(ZOZOstrelSystemContacts, OneSetForCzechAndSlovakWithTheirOwnWebAddresses) {
  using L = CFxLocalization;
  EXPECT_EQ(ZOZOstrelSystem::OstrelEmail(L::lkCzech), ZOZOstrelSystem::OstrelEmail(L::lkSlovak));
  EXPECT_EQ(ZOZOstrelSystem::SystemEmailAddress(L::lkCzech), ZOZOstrelSystem::SystemEmailAddress(L::lkSlovak));
  EXPECT_NE(ZOZOstrelSystem::OstrelWWWAddress(L::lkCzech), ZOZOstrelSystem::OstrelWWWAddress(L::lkSlovak));
  EXPECT_NE(ZOZOstrelSystem::SystemWWWAddress(L::lkCzech), ZOZOstrelSystem::SystemWWWAddress(L::lkSlovak));
  EXPECT_NE(ZOZOstrelSystem::OstrelEmail(L::lkSwitzer), ZOZOstrelSystem::OstrelEmail(L::lkCzech));
  // Leaving the language out means the one L::Kind() reports.
  EXPECT_EQ(ZOZOstrelSystem::OstrelEmail(), ZOZOstrelSystem::OstrelEmail(L::Kind()));
  // The cast builds a kind without contacts; it must raise rather than fall back to another
  // language's address.
  EXPECT_THROW(ZOZOstrelSystem::OstrelEmail(static_cast<L::TKind>(7)), EAssertionFailed);
}
