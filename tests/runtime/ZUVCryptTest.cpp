/*
 * Checks the scrambling of passwords into hexadecimal text and the byte cipher beneath it. Fixed
 * texts pin the format for reading; scrambling starts from a random byte, so its results are
 * checked by length, alphabet and reading back.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "runtime/iZOZBuffers.h"
#include "runtime/iZUVCrypt.h"

namespace {

TEST(ZUVCrypt, KnownScrambledTexts) {
  // Worked out from the running state by hand: first byte "7", "heslo", suffix "WXYZ".
  EXPECT_EQ(VUZAvuruvod::Unscramble(u"38CA29FB86A05758595A"), u"heslo");
  EXPECT_EQ(VUZAvuruvod::Unscramble(u"38ca29fb86a05758595a"), u"heslo");  // either case
  EXPECT_EQ(VUZAvuruvod::Unscramble(u"5E28DFBE2A30303030"), u"Žluť");   // national page bytes
  EXPECT_EQ(VUZAvuruvod::Unscramble(u"38CA29FB86A05758595A0"), u"heslo");  // odd: last digit lost
}

TEST(ZUVCrypt, ScrambleRoundTrips) {
  const String passwords[] = {u"", u"x", u"heslo", u"Příliš žluťoučký kůň", u"\"quote\" & <tag>"};
  for (const String& p : passwords) {
    String a = VUZAvuruvod::Scramble(p), b = VUZAvuruvod::Scramble(p);
    // One random byte and four suffix bytes join the password's own, and each byte takes two
    // digits: "heslo" gives 2 * (5 + 5) = 20.
    EXPECT_EQ(a.size(), 2 * (p.size() + 5)) << U8(p);
    EXPECT_EQ(a.find_first_not_of(u"0123456789ABCDEF"), String::npos) << U8(a);
    EXPECT_EQ(VUZAvuruvod::Unscramble(a), p);
    // The two texts usually differ, so Verify has to compare what they decode to.
    EXPECT_TRUE(VUZAvuruvod::Verify(a, b)) << U8(p);
  }
  EXPECT_NE(VUZAvuruvod::Scramble(u"long enough to differ"), VUZAvuruvod::Scramble(u"long enough to differ"));
  EXPECT_FALSE(VUZAvuruvod::Verify(VUZAvuruvod::Scramble(u"Heslo"), VUZAvuruvod::Scramble(u"heslo")));
  // Outside the national page: the page's substitute.
  EXPECT_EQ(VUZAvuruvod::Unscramble(VUZAvuruvod::Scramble(u"a\u4E2Db")), u"a?b");
}

TEST(ZUVCrypt, ShortAndBrokenTexts) {
  EXPECT_TRUE(ZUVCrypt::Decrypt({}).empty());
  // A single byte is only the random lead, with no content behind it.
  EXPECT_TRUE(ZUVCrypt::Decrypt({0x41}).empty());
  EXPECT_EQ(ZUVCrypt::Encrypt({1, 2, 3}).size(), 4u);
  EXPECT_EQ(ZUVCrypt::Decrypt(ZUVCrypt::Encrypt({0, 255, 7})), (TBytes{0, 255, 7}));
  EXPECT_EQ(VUZAvuruvod::Unscramble(u""), u"");
  EXPECT_EQ(VUZAvuruvod::Unscramble(u"0011223344"), u"");  // suffix and the random byte only
  try {
    // The bad digits lie in the suffix, which is cut off anyway, yet they still raise the error.
    VUZAvuruvod::Unscramble(u"38CA29FB86A0575859ZZ");
    FAIL() << "no error";
  } catch (const EHexadecimalConversion& e) {
    EXPECT_EQ(e.Message(), u"Řetězec obsahuje neplatné hexadecimální znaky.");
  }
  EXPECT_THROW(VUZAvuruvod::Verify(u"zz", u"00"), EHexadecimalConversion);
}

}  // namespace
