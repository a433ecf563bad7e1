// Object IDs: increments in both schemes, order, validity and random IDs.
#include <gtest/gtest.h>

#include <set>

#include "businessobjects/uOID.h"
#include "common/TestSupport.h"

namespace {

// Order is the 1-based place to raise, over the digits 0-9 and A-Z. In the old scheme it counts
// from the left and carries to the right: "Z1" at place 1 becomes "02". IDs starting with "~" or
// "#" count from the right and carry to the left, so a final "0Z" becomes "10".
TEST(OID, IncCarries) {
  struct TCase {
    const char16_t* Id;
    Integer Order;
    const char16_t *Infix, *Result;
  };
  const TCase cases[] = {
      {u"Z100000001", 1, u"", u"0200000001"},
      {u"1Z00000001", 2, u"", u"1010000001"},  // the carry goes right
      {u"000000Y001", 7, u"", u"000000Z001"},
      {u"a000000001", 1, u"", u"0000000001"},    // outside the alphabet becomes "0"
      {u"ZZ0000AB01", 1, u"AB", u"001000AB01"},  // the infix plays no part in the old scheme
      {u"~00000000Z", 1, u"", u"~000000010"},
      {u"~A0000000Z", 1, u"A", u"~A00000010"},
      {u"#000000000", 9, u"", u"#100000000"},
      {u"~A0Z000000", 7, u"A", u"~A10000000"},
  };
  for (const TCase& c : cases) EXPECT_EQ(CFxOID::Inc(c.Id, c.Order, c.Infix), c.Result) << U8(c.Id);
}

TEST(OID, IncErrors) {
  auto message = [](const String& id, Integer order, const String& infix) {
    try {
      CFxOID::Inc(id, order, infix);
    } catch (const EOID& e) {
      return e.Message();
    }
    // A call that does not raise returns this text, so a missing exception shows up as an ordinary
    // mismatch.
    return String(u"no error");
  };
  EXPECT_EQ(message(u"0000000001", 0, u""), u"Out of range (Order 0)");
  // The old scheme has seven places to raise. In the new one there are nine after the marker, less
  // the length of the infix, so order 9 is refused for "A" below, while "#000000000" accepts it
  // above.
  EXPECT_EQ(message(u"0000000001", 8, u""), u"Out of range (Order 8)");
  EXPECT_EQ(message(u"~A00000000", 9, u"A"), u"Out of range (Order 9)");
  EXPECT_EQ(message(u"00001", 1, u""), u"Wrong length (Length 5)");
  EXPECT_EQ(message(u"", 1, u""), u"Wrong length (Length 0)");
  // The seven counting places are full. The carry does not run on into the eighth character,
  // although that is still 0.
  EXPECT_EQ(message(u"ZZZZZZZ001", 1, u""),
            u"Byla dosažena maximální velikost OID.\r\nZapněte používání nového schématu pro generování "
            u"identifikátorů v nastavení spojení v aplikaci Tervalo.");
  EXPECT_EQ(message(u"~ZZZZZZZZZ", 1, u""), u"Byla dosažena maximální velikost OID.\r\nKontaktujte výrobce systému.");
  // With an infix just the eight places after it can grow. When they are full the range of that
  // infix is used up, hence a different message from the one for nine full places.
  EXPECT_EQ(message(u"~AZZZZZZZZ", 1, u"A"),
            u"Byla dosažena maximální velikost OID v daném rozsahu.\r\nPoužíjte nový rozsah pomocí změny OID infix "
            u"pro generování ID v nastavení spojení v aplikaci Tervalo.");
  // The places to the right of the order do not help: raising the second Z carries into the first,
  // and there is nowhere further left to go.
  EXPECT_EQ(message(u"#ZZ0000000", 8, u""), u"Byla dosažena maximální velikost OID.\r\nKontaktujte výrobce systému.");
}

TEST(OID, Compare) {
  // Reduces the result to -1, 0 or 1, because the size of the number is not part of what is
  // promised.
  auto sign = [](const String& a, const String& b) {
    Integer r = CFxOID::Compare(a, b);
    return (r > 0) - (r < 0);
  };
  EXPECT_EQ(sign(u"1000000001", u"0100000001"), -1);  // counters 1 and 36
  EXPECT_EQ(sign(u"0100000001", u"1000000001"), 1);
  EXPECT_EQ(sign(u"1000000001", u"1000000001"), 0);
  // An empty string against the null ID gives 1 whichever comes first, so the two do not count as
  // equal.
  EXPECT_EQ(sign(u"", u"0000000000"), 1);
  EXPECT_EQ(sign(u"0000000000", u""), 1);
  EXPECT_EQ(sign(u"", u""), 0);
  EXPECT_EQ(sign(u"", u"1000000001"), -1);
  EXPECT_EQ(sign(u"1000000001", u"short"), 1);
  // The scheme is weighed before the characters: "#" sorts below "Z" as a character, yet both new
  // markers rank above an old ID, and "#" ranks below "~".
  EXPECT_EQ(sign(u"~000000001", u"ZZZZZZZZ01"), 1);
  EXPECT_EQ(sign(u"ZZZZZZZZ01", u"#000000001"), -1);
  EXPECT_EQ(sign(u"~000000002", u"~000000010"), -1);  // the new scheme as it stands
  EXPECT_EQ(sign(u"#000000001", u"~000000001"), -1);
}

TEST(OID, Validity) {
  struct TCase {
    const char16_t* Id;
    bool Valid;
  };
  const TCase cases[] = {{u"~abcdefghi", false}, {u"#123456789", true},  {u"12345678901", false},
                         {u"", false},           {u"ABCDEFGH01", true},  {u"ABCDEFGH0_", false},
                         {u"~~23456789", false}, {u"__________", false}, {u"0000000000", true}};
  for (const TCase& c : cases) EXPECT_EQ(CFxOID::IsValid(c.Id), c.Valid) << U8(c.Id);

  // The infix stands right before the two site characters in the old scheme and right after the
  // marker in the new one. The third argument is the site for an old ID, while "~~" or "##" asks
  // for the marker of a new one.
  EXPECT_TRUE(CFxOID::IsValid(u"ABCDEFXY01", u"XY", u"01"));
  EXPECT_FALSE(CFxOID::IsValid(u"ABCDEFXY01", u"XY", u"02"));
  EXPECT_TRUE(CFxOID::IsValid(u"~XY0000001", u"XY", u"~~"));
  EXPECT_FALSE(CFxOID::IsValid(u"~XY0000001", u"XY", u"##"));
  EXPECT_TRUE(CFxOID::IsValid(u"#XY0000001", u"XY", u"##"));
  // The infix is eleven characters long, more than a whole ID, and has to give false without
  // reading past the end.
  EXPECT_FALSE(CFxOID::IsValid(u"#XY0000001", u"XYZ0000001X", u"##"));

  EXPECT_TRUE(CFxOID::IsValidLength(u"0123456789"));
  EXPECT_FALSE(CFxOID::IsValidLength(u""));
  EXPECT_TRUE(CFxOID::IsZeroOrValidLength(u""));
  EXPECT_TRUE(CFxOID::IsEmpty(u"          "));
  EXPECT_TRUE(CFxOID::IsEmptyOrFull(u"__________"));
  EXPECT_FALSE(CFxOID::IsEmpty(u"0000000001"));
  EXPECT_EQ(CFxOID::GetCorrectWhenEmpty(u"abc"), u"0000000000");
  EXPECT_EQ(CFxOID::GetCorrectWhenEmpty(u"0000000001"), u"0000000001");
  // 1295 is 35 * 36 + 35, the largest number two base-36 digits can hold, so the round trip covers
  // more than one digit.
  EXPECT_EQ(CFxOID::ToInt(CFxOID::ToOID(1295, u"01")), 1295);
}

TEST(OID, RandomIDs) {
  std::set<String> seen;
  for (int i = 0; i < 10000; ++i) {
    String id = CFxOID::CreateRandomOIDInSite(u"01");
    ASSERT_TRUE(CFxOID::IsValid(id, u"", u"01")) << U8(id);
    ASSERT_NE(id, CFxOID::Null());
    seen.insert(id);
  }
  // Leaves room for up to nine repeats among the 10000, since random IDs may collide.
  EXPECT_GT(seen.size(), 9990u);
  // The second argument is fixed text placed just before the site, as the infix check on the next
  // line confirms.
  String withPosfix = CFxOID::CreateRandomOID(nullptr, u"XYZ");
  EXPECT_TRUE(CFxOID::IsValid(withPosfix, u"XYZ", u"01")) << U8(withPosfix);
  // A fixed part that leaves nothing random: the null ID cannot be avoided, so it raises.
  EXPECT_EQ(CFxOID::CreateRandomOIDInSite(u"01", u"ABCDEFGH"), u"ABCDEFGH01");
  // Eight fixed zeros with site "00" allow no result but the null ID, so trying again could not
  // help.
  EXPECT_THROW(CFxOID::CreateRandomOIDInSite(u"00", u"00000000"), EOID);
  EXPECT_EQ(CFxOID::CreateRandomOID(nullptr).substr(8), u"01");
}

}  // namespace
