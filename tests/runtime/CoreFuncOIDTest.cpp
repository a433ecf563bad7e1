/*
 * Converts numbers to ten-character object ids and back, and classifies ids as empty or system
 * ones. The number is written in base 36 with the digits 0-9 and A-Z. After an ordinary site the
 * digits stand in front with the lowest first, while a site starting with ~ or # moves its sign to
 * the front and writes nine digits with the highest first. The tests fix both layouts, their
 * largest numbers and the errors.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "runtime/uCoreFunc.h"
#include "sys/system/Exceptions.h"

namespace {

using namespace uCoreFunc;

// 36 with site 01 becomes 0100000001: digit 0 for the ones, digit 1 for the 36s, then the site. A
// longer site leaves fewer digits, and a ten-character site leaves room for none, so 0 is the one
// number that fits.
TEST(ObjectID, NumberToTextAndBack) {
  const struct {
    Int64 number;
    const char16_t* site;
    const char16_t* id;
    Int64 decoded;
  } cases[] = {
      {0, u"00", u"0000000000", 0},
      {0, u"01", u"0000000001", 0},
      {0, u"~~", u"~000000000", 0},
      {-5, u"01", u"0000000001", 0},
      {35, u"01", u"Z000000001", 35},
      {36, u"01", u"0100000001", 36},
      {123456789, u"01", u"9V3I120001", 123456789},
      {123456789, u"~~", u"~00021I3V9", 123456789},
      {123456789, u"##", u"#00021I3V9", 123456789},
      {2821109907455, u"01", u"ZZZZZZZZ01", 2821109907455},
      {101559956668415, u"~~", u"~ZZZZZZZZZ", 101559956668415},
      {35, u"A", u"Z00000000A", 35},
      {35, u"ABC", u"Z000000ABC", 0},
      {0, u"0123456789", u"0123456789", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IntToOID(c.number, c.site), c.id) << c.number;
  }
  EXPECT_EQ(OIDToInt(u"9V3I120001"), 123456789);
  EXPECT_EQ(OIDToInt(u"~00021I3V9"), 123456789);
  EXPECT_EQ(OIDToInt(u"#ZZZZZZZZZ"), 101559956668415);
  EXPECT_EQ(OIDToInt(u"0000000000"), 0);
  EXPECT_EQ(OIDToInt(u"ZZZZZZZZ01"), 2821109907455);
  // A one-character site: all 8 read digits are number digits.
  EXPECT_EQ(OIDToInt(IntToOID(2821109907455, u"A")), 2821109907455);
  // A three-character site: its first character is read as the eighth digit.
  EXPECT_EQ(OIDToInt(u"Z000000ABC"), 35 + 10 * 78364164096LL);
  // Lower case is no digit; short texts are read as far as they go.
  EXPECT_EQ(OIDToInt(u"z000000001"), -1);
  EXPECT_EQ(OIDToInt(u""), 0);
  // Missing digits count as zero. The first digit after ~ is the highest of nine, so a lone 1
  // there means 36 to the 8th.
  EXPECT_EQ(OIDToInt(u"1"), 1);
  EXPECT_EQ(OIDToInt(u"~1"), 36LL * 36 * 36 * 36 * 36 * 36 * 36 * 36);
}

TEST(ObjectID, NumbersThatDoNotFitAndBadSitesRaise) {
  // Eight digits end at 36^8 - 1 = 2821109907455, nine at 36^9 - 1, and the three-character site
  // leaves seven, so 36^7 is already too large.
  EXPECT_THROW(IntToOID(2821109907456, u"01"), EArgumentOutOfRangeException);
  EXPECT_THROW(IntToOID(101559956668416, u"~~"), EArgumentOutOfRangeException);
  EXPECT_THROW(IntToOID(36LL * 36 * 36 * 36 * 36 * 36 * 36, u"ABC"), EArgumentOutOfRangeException);
  EXPECT_THROW(IntToOID(1, u"0123456789"), EArgumentOutOfRangeException);
  for (const char16_t* site : {u"~1", u"#1", u"~", u"a#"}) {
    try {
      IntToOID(1, site);
      FAIL() << U8(site);
    } catch (const EAssertionFailed& e) {
      String expected = String(u"Site constraints ") + (String(site).find(u'~') != String::npos ? u"~" : u"#");
      // Searching backwards from position 0 can match at the start alone, which makes this a
      // prefix test and leaves the line number open.
      EXPECT_EQ(e.Message().rfind(expected + u" (uCoreFunc, line ", 0), 0u) << U8(e.Message());
    }
  }
}

TEST(ObjectID, EmptyAndSystemTests) {
  // A text of nine or eleven characters is empty whatever it holds, even with a final 1. At ten
  // characters, zeros, blanks and tabs are.
  for (const char16_t* empty : {u"", u"000000000", u"00000000001", u"          ", u"0000000000", u"\t\t\t\t\t\t\t\t\t\t"})
    EXPECT_TRUE(IsEmptyOID(empty)) << U8(empty);
  EXPECT_FALSE(IsEmptyOID(u"0000000001"));
  EXPECT_TRUE(IsSystemOID(u"9V3I120001"));
  EXPECT_FALSE(IsSystemOID(u"ZZZZZZZZ01"));
  EXPECT_FALSE(IsSystemOID(u"0000000"));
  EXPECT_TRUE(IsSystemOID(u"00000000"));
  EXPECT_FALSE(IsSystemOID(u"~00021I3V9"));
  EXPECT_FALSE(IsSystemOID(u"#000000000"));
}

}  // namespace
