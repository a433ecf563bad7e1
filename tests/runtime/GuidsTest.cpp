/*
 * Checks the 26-character packed form of a GUID against the binary value and against the usual
 * braced text. Packing writes five bits per character from an alphabet of 0 to 5 and A to Z, so 26
 * characters hold 130 bits and the last two are padding. The tests go from fixed pairs to random
 * round trips, then to what decoding accepts and what the validators accept, which are not the
 * same set.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/Exceptions.h"

namespace {

// The rows show the bit order. The first GUID field is taken low byte first, so 00000001 starts
// with byte 01; its bits 00000 001.. give the characters 0 and 4. A 1 in the last byte leaves 001
// plus two zero bits for the last character, again 4. All ones end in 11100, which is 28, or W.
TEST(PackedGuid, WorkedExamples) {
  struct Case {
    TGUID guid;
    const char16_t* packed;
  } cases[] = {
      {"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}"_guid, u"W022EJWDDZDL3AKG0G2YKF1N04"},
      {"{00000001-0000-0000-0000-000000000000}"_guid, u"04000000000000000000000000"},
      {"{00000000-0000-0000-0000-000000000001}"_guid, u"00000000000000000000000004"},
      {"{00000000-0000-0000-0000-000000000000}"_guid, u"00000000000000000000000000"},
      {"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"_guid, u"ZZZZZZZZZZZZZZZZZZZZZZZZZW"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZOZGuid::Pack(c.guid), c.packed);
    EXPECT_EQ(ZOZGuid::Unpack(c.packed), c.guid) << U8(c.packed);
  }
  EXPECT_EQ(ZOZGuid::NullPacked(), String(26, u'0'));
  EXPECT_EQ(ZOZGuid::FullPacked(), u"ZZZZZZZZZZZZZZZZZZZZZZZZZW");
  EXPECT_TRUE(ZOZGuid::IsFull(u"ZZZZZZZZZZZZZZZZZZZZZZZZZW"));
}

TEST(PackedGuid, RoundTrips) {
  for (int i = 0; i < 200; ++i) {
    TGUID g = ZOZGuid::CreateNew();
    String p = ZOZGuid::Pack(g);
    ASSERT_TRUE(ZOZGuid::IsValidPackedGUID(p)) << U8(p);
    // These four digits are not in the alphabet, so packed text must not contain them.
    EXPECT_EQ(p.find_first_of(u"6789"), String::npos);
    EXPECT_EQ(ZOZGuid::Unpack(p), g);
  }
  // Texts whose last character has its two low bits clear come back unchanged; others not.
  String text = u"ABCDEFGHIJKLMNOPQRSTUVWXY";
  // The last character carries three bits of data above the two padding bits, so the values that
  // survive are multiples of four: 0, 4, C=8, G=12 and so on up to W=28.
  for (Char last : String(u"04CGKOSW")) EXPECT_EQ(ZOZGuid::Pack(ZOZGuid::Unpack(text + last)), text + last);
  // Unpacking drops the padding bits, so 1 comes back as 0, 5 as 4, D as C and Z as W.
  for (Char last : String(u"15DZ")) EXPECT_NE(ZOZGuid::Pack(ZOZGuid::Unpack(text + last)), text + last);
}

TEST(PackedGuid, UnpackIsLenient) {
  // A text that is not 26 characters long gives the null GUID and no error, so a caller cannot
  // tell a null value from a text of the wrong length by the result.
  for (const char16_t* bad : {u"", u"0000000000000000000000000", u"000000000000000000000000000"}) {
    EXPECT_EQ(ZOZGuid::Unpack(bad), ZOZGuid::NullGuid);
    EXPECT_TRUE(ZOZGuid::IsNull(String(bad)));
    EXPECT_TRUE(ZOZGuid::Compare(ZOZGuid::NullGuid, String(bad)));
  }
  // Characters outside the alphabet decode to some value without error.
  EXPECT_EQ(ZOZGuid::Unpack(u"60000000000000000000000000"), ZOZGuid::Unpack(u"A0000000000000000000000000"));
  EXPECT_EQ(ZOZGuid::Unpack(u"a0000000000000000000000000"), ZOZGuid::Unpack(u"A0000000000000000000000000"));
  EXPECT_NO_THROW(ZOZGuid::Unpack(String(26, u'\uFFFF')));
}

TEST(PackedGuid, Validators) {
  // The validator is wider than the alphabet: 6 to 9 pass, so a valid text need not come back
  // unchanged from a round trip.
  EXPECT_TRUE(ZOZGuid::IsValidPackedGUID(u"6789ABCDEFGHIJKLMNOPQRSTUV"));
  // Lower case is refused here although Unpack reads it like upper case.
  EXPECT_FALSE(ZOZGuid::IsValidPackedGUID(u"a000000000000000000000000W"));
  EXPECT_FALSE(ZOZGuid::IsValidPackedGUID(u"000"));
  // The check goes by position: braces at both ends, hyphens at the group borders, hex digits of
  // either case between them, and nothing after the closing brace.
  struct Case {
    const char16_t* text;
    bool valid;
  } cases[] = {
      {u"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}", true},
      {u"{3f2504e0-4f89-11d3-9a0c-0305e82c3301}", true},
      {u"{3F2504E0-4F89-11D3-9A0C-0305E82C-301}", true},  // a hyphen among the digits passes
      {u"3F2504E0-4F89-11D3-9A0C-0305E82C3301", false},
      {u"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}XY", false},
      {u"(3F2504E0-4F89-11D3-9A0C-0305E82C3301)", false},
      {u"{3F2504E0-4F89-11D3-9A0C-0305E82C330G}", false},
      {u"{3F2504E0+4F89-11D3-9A0C-0305E82C3301}", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ZOZGuid::IsValidGUID(c.text), c.valid) << U8(c.text);
}

TEST(PackedGuid, UnpackExTakesBothForms) {
  TGUID g = "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}"_guid;
  EXPECT_EQ(ZOZGuid::UnpackEx(u"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}"), g);
  EXPECT_EQ(ZOZGuid::UnpackEx(u"W022EJWDDZDL3AKG0G2YKF1N04"), g);
  EXPECT_EQ(ZOZGuid::UnpackEx(u""), ZOZGuid::NullGuid);
  // A braced text that is cut short raises an error, unlike a packed text of the wrong length
  // given to Unpack; the empty text still means null.
  EXPECT_THROW(ZOZGuid::UnpackEx(u"{3F2504E0-4F89-11D3-9A0C}"), EConvertError);
  EXPECT_EQ(ZOZGuid::ToString(g), u"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}");
  EXPECT_NE(ZOZGuid::CreateNewPacked(), ZOZGuid::CreateNewPacked());
  EXPECT_TRUE(ZOZGuid::IsNullOrFull(ZOZGuid::FullGuid));
  EXPECT_FALSE(ZOZGuid::IsNullOrFull(g));
}

}  // namespace
