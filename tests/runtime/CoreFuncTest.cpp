/*
 * Pins down the small text and value helpers by their edge cases: joining and splitting with
 * separators, replacing characters, path delimiters, forgiving number parsing, rounding, and
 * searching without regard to case or diacritics. Positions are counted from 1, and 0 means not
 * found. Some helpers change their first argument in place, others just return a result, so the
 * tests check the variable as well where it matters.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "runtime/uCoreFunc.h"
#include "sys/system/Exceptions.h"
#include "sys/system/StringList.h"

namespace {

using namespace uCoreFunc;

TEST(CoreText, AppendingWithSeparators) {
  EXPECT_EQ(AppendWithComma(u"a", u"b"), u"a, b");
  EXPECT_EQ(AppendWithComma(u"", u"b"), u"b");
  EXPECT_EQ(AppendWithComma(u"a", u""), u"a");
  EXPECT_EQ(AppendWithSeparator(u"a", u"b", u";", false), u"a;b");

  String to = u"x";
  // An empty addition brings no separator with it, so the text stays x and not "x;".
  EXPECT_EQ(CFxString::Append(to, u"", u";"), u"x");
  EXPECT_EQ(CFxString::Append(to, u"y", u";"), u"x;y");
  EXPECT_EQ(to, u"x;y");
  EXPECT_EQ(CFxString::Prepend(to, u"w", u";"), u"w;x;y");
  String lines;
  CFxString::AppendLines(lines, u"1");
  CFxString::AppendLines(lines, u"2");
  CFxString::PrependLines(lines, u"0");
  EXPECT_EQ(lines, u"0\r\n1\r\n2");
}

TEST(CoreText, NextPartWalksThroughTheText) {
  const String text = u"a ; b";
  // The position moves past the separator, and the part comes back trimmed. At the end it moves as
  // if one more separator followed: length 5 plus 1 for the separator plus 1 gives 7, which is why
  // a further call finds nothing and stays there.
  Integer pos = 1;
  EXPECT_EQ(NextPart(text, u";", pos), u"a");
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(NextPart(text, u";", pos), u"b");
  EXPECT_EQ(pos, 7);
  EXPECT_EQ(NextPart(text, u";", pos), u"");  // past the end: empty parts, no fault
  EXPECT_EQ(pos, 7);

  pos = 1;
  EXPECT_EQ(NextPart(u"x::y::", u"::", pos), u"x");
  EXPECT_EQ(NextPart(u"x::y::", u"::", pos), u"y");
  EXPECT_EQ(pos, 7);
}

TEST(CoreText, CharacterTranslationAndExclusion) {
  // Characters pair up by index in from and to. One without a partner is dropped: with from "bc"
  // and to "B", b becomes B and c vanishes.
  const struct {
    const char16_t *text, *from, *to, *expected;
  } cases[] = {
      {u"abc", u"b", u"", u"ac"},
      {u"abc", u"bc", u"B", u"aB"},
      {u"abcb", u"bb", u"XY", u"aXcX"},  // the first occurrence in from decides
      {u"", u"a", u"b", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(TranslateChars(c.text, c.from, c.to), c.expected) << U8(c.text);

  // The third argument is a whole replacement text put in for each hit, not a list of partners as
  // in TranslateChars.
  EXPECT_EQ(CFxString::ExcludeChars(u"a-b-c", u"-", u"--"), u"a--b--c");
  EXPECT_EQ(CFxString::ExcludeChars(u"a-b+c", u"-+", u""), u"abc");

  // The zero character is added separately, because a literal passed as a pointer would end at it.
  const String banned = String(u"a\tb\r\nc") + Char(0) + u"\u0081\u0083\u0088\u0090\u0098\u0085\u00A0d";
  EXPECT_EQ(CFxString::RemoveXmlBannedChars(banned), u"ab\r\nc\u0085\u00A0d");
}

TEST(CoreText, Backslashes) {
  EXPECT_EQ(AddBackslash(u""), u"\\");
  EXPECT_EQ(AddBackslash(u"C:\\a"), u"C:\\a\\");
  EXPECT_EQ(IncludeBackslash(u"C:\\a\\"), u"C:\\a\\");
  EXPECT_EQ(RemoveBackslash(u"C:\\a\\"), u"C:\\a");
  EXPECT_EQ(RemoveBackslash(u"C:\\a\\\\"), u"C:\\a\\");  // one only
  EXPECT_EQ(TrimAndAddBackslash(u" \t "), u"");
  EXPECT_EQ(TrimAndAddBackslash(u" C:\\a "), u"C:\\a\\");
  // Blank parts are skipped and a delimiter is added where the part before lacks one. The start of
  // the next part is not looked at, so "a" and "\b" give two backslashes.
  EXPECT_EQ(JoinPath({u"C:", u"", u"dir\\", u"file"}), u"C:\\dir\\file");
  EXPECT_EQ(JoinPath({u" ", u"a", u"\\b"}), u"a\\\\b");
  EXPECT_EQ(JoinPath({}), u"");
}

TEST(CoreText, DotFloatsNeverRaise) {
  EXPECT_EQ(FloatToStrDot(1.5), u"1.5");
  EXPECT_EQ(StrDotToFloat(u"1.5"), 1.5);
  EXPECT_EQ(StrDotToFloat(u"1,5"), 1.5);  // the thread's separator (Czech ",") as a fallback
  EXPECT_EQ(StrDotToFloat(u"abc"), 0);
  EXPECT_EQ(StrDotToFloat(u"  "), 0);
  // A number too large for a double gives 0 just like unreadable text.
  EXPECT_EQ(StrDotToFloat(u"1e999999"), 0);
}

TEST(CoreText, RoundByPrecisionKind) {
  // Kinds 0, 1 and 2 round to 2, 3 and 4 decimals. The other kinds tried, even a negative one,
  // round to 5.
  const struct {
    double value;
    Integer kind;
    double expected;
  } cases[] = {
      {2.34567, 0, 2.35}, {2.34567, 1, 2.346}, {2.34567, 2, 2.3457}, {2.34567, 3, 2.34567},
      {2.345674, 7, 2.34567}, {2.345674, -1, 2.34567}, {-2.34567, 1, -2.346}, {1.0005, 2, 1.0005},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundByKind(c.value, c.kind), c.expected) << c.value << " " << c.kind;
}

TEST(CoreText, ValueHelpers) {
  EXPECT_EQ(BoolToAN(true), u"A");
  EXPECT_EQ(BoolToAN(false), u"N");
  EXPECT_TRUE(ANToBool(u"a"));
  EXPECT_TRUE(ANToBool(u"A"));
  // The text must be the single letter in either case. A longer word starting with it does not
  // count.
  EXPECT_FALSE(ANToBool(u"Ano"));
  EXPECT_EQ(BoolToTrueFalse(true), u"True");
  EXPECT_TRUE(TrueFalseToBool(u"tRuE"));
  EXPECT_FALSE(TrueFalseToBool(u"1"));
  Integer a = 1, b = 2;
  SwapInt(a, b);
  // Packs both values into one number: after the swap a is 2 and b is 1, so 21.
  EXPECT_EQ(a * 10 + b, 21);
  EXPECT_EQ(MinInt(-3, 2), -3);
  EXPECT_EQ(MaxInt(-3, 2), 2);
  EXPECT_EQ(IfThenStr(false, u"t", u"f"), u"f");
  EXPECT_EQ(IfThenVariant(true, Variant(u"t"), Variant(3)).AsString(), u"t");
}

TEST(CoreText, StringClassHelpers) {
  EXPECT_EQ(CFxString::GetBefore(u"a.b,c", u",."), u"a");
  EXPECT_EQ(CFxString::GetBefore(u"abc", u",."), u"abc");
  // The last line gets a line break even though the input had none, but an empty text stays empty.
  EXPECT_EQ(CFxString::IndentLines(u"a\r\nb", u"  "), u"  a\r\n  b\r\n");
  EXPECT_EQ(CFxString::IndentLines(u"", u"  "), u"");
  // Finds the last occurrence: "ab" stands at 2 and 5 in "xabyab".
  EXPECT_EQ(CFxString::PosRight(u"ab", u"xabyab"), 5);
  EXPECT_EQ(CFxString::PosRight(u"ab", u"xa"), 0);
  EXPECT_EQ(CFxString::PosRight(u"", u"xa"), 0);
  EXPECT_TRUE(CFxString::AnsiSame(u"Žluť", u"žLUŤ"));
  EXPECT_FALSE(CFxString::AnsiSame(u"ab", u"abc"));
  EXPECT_EQ(CFxString::Upper(u"žluťoučký"), u"ŽLUŤOUČKÝ");
  EXPECT_EQ(CFxString::Lower(u"ŽLUŤ"), u"žluť");
}

TEST(CoreText, SearchTokensIgnoreCaseAndDiacritics) {
  // The tokens may be beginnings of words and may stand in another order than in the text, but one
  // token without a match fails the whole search.
  EXPECT_TRUE(CFxString::AnsiSearchTokensInText(u"zlu kun", u"Žluťoučký kůň"));
  EXPECT_TRUE(CFxString::AnsiSearchTokensInText(u"  KŮŇ   žluť ", u"Žluťoučký kůň"));
  EXPECT_FALSE(CFxString::AnsiSearchTokensInText(u"zlu pes", u"Žluťoučký kůň"));
  EXPECT_TRUE(CFxString::AnsiSearchTokensInText(u"", u"cokoli"));
}

TEST(CoreText, TokensToList) {
  TOwned<TStringList> list(New<TStringList>());
  list->Add(u"old");
  // The second argument is a set of single separator characters, so the blank splits "b c" too.
  // Empty tokens are dropped, and false keeps what the list held before.
  CFxString::TokensToList(u";a;;b c;", u"; ", list.get(), false);
  EXPECT_EQ(list->CommaText(), u"old,a,b,c");
  CFxString::TokensToList(u"x", u";", list.get(), true);
  EXPECT_EQ(list->CommaText(), u"x");
  try {
    CFxString::TokensToList(u"x", u";", nullptr, true);
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), u"Assertion failure (uCoreFunc, line 1709)");
  }
}

}  // namespace
