/*
 * Checks the free string functions, the conversions between text, numbers, UTF-8 and code page
 * 1250, and the text form of GUIDs. Positions in strings count from 1, and slices outside the text
 * are clamped instead of raising. Number and GUID parsing comes in two styles: the Try functions
 * return false for bad text, while the plain ones throw EConvertError.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Guid.h"
#include "sys/system/Strings.h"

namespace {

TEST(Strings, OneBasedSlicingClamps) {
  const String s = u"Pellam";
  EXPECT_EQ(Copy(s, 1, 3), u"Pel");
  EXPECT_EQ(Copy(s, 4), u"lam");
  // A start below 1 is moved to 1 and the count stays whole, so two characters come back, not one.
  EXPECT_EQ(Copy(s, 0, 2), u"Pe");
  EXPECT_EQ(Copy(s, 7, 1), u"");
  EXPECT_EQ(Copy(s, 5, 100), u"am");
  EXPECT_EQ(Copy(s, 2, -1), u"");
  EXPECT_EQ(Pos(u"la", s), 4);
  EXPECT_EQ(Pos(u"x", s), 0);
  // An empty search text counts as not found.
  EXPECT_EQ(Pos(u"", s), 0);
  // The start offset is included in the search: the second l of Pellam is at 4, so starting at 4
  // finds it and starting at 5 does not.
  EXPECT_EQ(PosEx(u"l", s, 4), 4);
  EXPECT_EQ(PosEx(u"l", s, 5), 0);
  String d = s;
  Delete(d, 2, 3);
  EXPECT_EQ(d, u"Pam");
  Insert(u"ell", d, 2);
  EXPECT_EQ(d, u"Pellam");
  Insert(u"!", d, 100);
  EXPECT_EQ(d, u"Pellam!");
}

TEST(Strings, CaseTrimQuoteReplace) {
  EXPECT_EQ(UpperCase(S("žluťoučký kůň")), S("žLUťOUčKý Kůň"));  // ASCII only
  EXPECT_EQ(LowerCase(u"ABC def"), u"abc def");
  EXPECT_TRUE(SameText(u"Abc", u"aBC"));
  EXPECT_LT(CompareStr(u"ABC", u"abc"), 0);
  EXPECT_EQ(CompareText(u"ABC", u"abc"), 0);
  EXPECT_EQ(Trim(u"\t  x y \r\n"), u"x y");
  EXPECT_EQ(TrimLeft(u"  x "), u"x ");
  EXPECT_EQ(TrimRight(u"  x "), u"  x");
  EXPECT_EQ(QuotedStr(u"it's"), u"'it''s'");
  EXPECT_EQ(StringOfChar(u'-', 3), u"---");
  EXPECT_EQ(DupeString(u"ab", 3), u"ababab");
  EXPECT_EQ(StringReplace(u"a.b.c", u".", u"::", rfReplaceAll), u"a::b::c");
  // Without rfReplaceAll only the first match is replaced.
  EXPECT_EQ(StringReplace(u"a.b.c", u".", u"::", 0), u"a::b.c");
  EXPECT_EQ(StringReplace(u"Hello HELLO", u"hello", u"x", rfReplaceAll | rfIgnoreCase), u"x x");
}

TEST(Strings, IntegerTexts) {
  // The lowest Int64 is written as a subtraction because its positive counterpart does not fit the
  // type as a literal.
  EXPECT_EQ(IntToStr(-9223372036854775807LL - 1), u"-9223372036854775808");
  EXPECT_EQ(IntToHex(255, 4), u"00FF");
  // The digit count is a minimum, so -1 still shows all 16 digits of its 64-bit pattern.
  EXPECT_EQ(IntToHex(static_cast<Int64>(-1), 1), u"FFFFFFFFFFFFFFFF");

  struct Case {
    const char16_t* text;
    bool ok;
    Integer value;
  };
  // Leading blanks are accepted, trailing ones are not. The prefixes $, 0x and x mean hexadecimal,
  // which may fill all 32 bits and is read as a bit pattern: $FFFFFFFF gives -1, while $1FFFFFFFF
  // needs 33 bits and fails. Decimal text must fit the signed range.
  const Case cases[] = {
      {u"123", true, 123},         {u"-123", true, -123},      {u"+7", true, 7},
      {u"  42", true, 42},         {u"42 ", false, 0},         {u"$FF", true, 255},
      {u"0x1f", true, 31},         {u"x10", true, 16},         {u"$FFFFFFFF", true, -1},
      {u"2147483647", true, 2147483647}, {u"2147483648", false, 0}, {u"-2147483648", true, -2147483647 - 1},
      {u"", false, 0},             {u"abc", false, 0},         {u"$", false, 0},
      {u"1.5", false, 0},          {u"$1FFFFFFFF", false, 0},
  };
  for (const auto& c : cases) {
    Integer v = -99;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << U8(c.text);
    if (c.ok) {
      EXPECT_EQ(v, c.value) << U8(c.text);
    }
  }
  EXPECT_EQ(StrToIntDef(u"zz", 5), 5);
  EXPECT_EQ(StrToInt64(u"-9223372036854775808"), -9223372036854775807LL - 1);
  try {
    StrToInt(u"12a");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'12a' is not a valid integer value");
  }
}

TEST(Strings, Utf8RoundTripAndInvalidInput) {
  const String czech = S("Příliš žluťoučký kůň úpěl ďábelské ódy 😀");
  EXPECT_EQ(UTF8ToString(StringToUTF8(czech)), czech);
  EXPECT_EQ(UTF8ToString("a\xC3"), String(u"a\uFFFD"));                // truncated sequence
  EXPECT_EQ(UTF8ToString("\xC0\xAF"), String(u"\uFFFD\uFFFD"));         // overlong
  // Each rejected byte gets its own replacement character, so a three-byte surrogate becomes three
  // of them and decoding resumes at x.
  EXPECT_EQ(UTF8ToString("\xED\xA0\x80x"), String(u"\uFFFD\uFFFD\uFFFDx"));  // surrogate
  EXPECT_EQ(StringToUTF8(String(1, u'\xD800')), "\xEF\xBF\xBD");         // lone surrogate
}

TEST(Strings, AnsiCodePage1250) {
  const String czech = S("Žluťoučký kůň €");
  AnsiString bytes = StringToAnsi(czech);
  EXPECT_EQ(bytes, "\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2 \x80");
  EXPECT_EQ(AnsiToString(bytes), czech);
  // A character with no place in the code page becomes a question mark instead of an error.
  EXPECT_EQ(StringToAnsi(u"\u4E2D"), "?");
}

TEST(Guid, TextFormsAndErrors) {
  constexpr TGUID g = "{E395D0C7-0C42-4C84-8FF1-515E2DA16686}"_guid;
  EXPECT_EQ(g.D1, 0xE395D0C7u);
  EXPECT_EQ(g.D4[7], 0x86);
  EXPECT_EQ(g.ToString(), u"{E395D0C7-0C42-4C84-8FF1-515E2DA16686}");
  EXPECT_EQ(TGUID::FromString(u"{e395d0c7-0c42-4c84-8ff1-515e2da16686}"), g);
  TGUID out;
  // The braces are required; the same digits without them are rejected.
  EXPECT_FALSE(TGUID::TryFromString(u"E395D0C7-0C42-4C84-8FF1-515E2DA16686", out));
  EXPECT_FALSE(TGUID::TryFromString(u"{E395D0C7-0C42-4C84-8FF1-515E2DA1668G}", out));
  EXPECT_THROW(TGUID::FromString(u"{}"), EConvertError);
  EXPECT_TRUE(TGUID().IsEmpty());
}

}  // namespace
