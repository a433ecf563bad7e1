// The text helpers and the scan that every level of the parser shares.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "expressions/xpexpr.h"

namespace {

TEST(ExpressionText, StripCommentsKeepsQuotedBraces) {
  // Comments do not nest: the first closing brace ends one, so "{ {nested} }x" leaves " }x". An
  // unclosed comment runs to the end of the text.
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"a {note} + b", u"a  + b"},
      {u"'x{y}' + {'z'} b", u"'x{y}' +  b"},
      {u"a + {open comment", u"a + "},
      {u"{a}{b}c", u"c"},
      {u"{ {nested} }x", u" }x"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    // A copy is needed because the helper edits its argument in place.
    String s = c.in;
    StripExpressionComments(s);
    EXPECT_EQ(s, String(c.out)) << U8(c.in);
  }
}

TEST(ExpressionText, NormalizeGivesTheFirstStatementAndKeepsTheRest) {
  struct Case {
    const char16_t* in;
    const char16_t* statement;
    const char16_t* rest;
  } cases[] = {
      {u"A\r\nAND\tB", u"A and B", u""},
      {u"x OR(y)", u"x or (y)", u""},
      {u"Android or Notes", u"Android or Notes", u""},
      {u"'a and b' = c", u"'a and b'=c", u""},
      {u"a = 1; b = 2", u"a=1", u" b = 2"},
      {u"a = ';'", u"a=';'", u""},
      {u"", u"", u""},
      {u"a\nb", u"a\nb", u""},
      {u"\na \n", u"a", u""},
      {u"NOT(a) And not b", u" not (a) and  not b", u""},
      {u"a or(b)", u"a or (b)", u""},
      {u"'it''s' + x", u"'it''s'+x", u""},
      {u"x = '' ; y", u"x=''", u" y"},
      {u"orand", u"orand", u""},
  };
  for (const auto& c : cases) {
    String s = c.in;
    // The argument is cut down to what follows the separator, and that rest is still unnormalized:
    // "a = 1; b = 2" returns "a=1" and leaves " b = 2" with its blanks.
    EXPECT_EQ(NormalizeExpressionText(s, u';'), String(c.statement)) << U8(c.in);
    EXPECT_EQ(s, String(c.rest)) << U8(c.in);
  }
}

TEST(ExpressionText, SecondDotPosition) {
  // Positions count from 1, so the dots stand at 6 and 12; 0 means there is no second dot.
  EXPECT_EQ(SecondDotPosition(u"Table.Field.Sub"), 12);
  EXPECT_EQ(SecondDotPosition(u"Table.Field"), 0);
  EXPECT_EQ(SecondDotPosition(u".."), 2);
  EXPECT_EQ(SecondDotPosition(u""), 0);
}

// Quotes, parentheses and brackets hide separators and signs; an apostrophe inside
// brackets does not open a quote.
TEST(ExpressionScan, TopLevelPositionsByTable) {
  // A separator with nothing after it counts as none, so "x," gives 0 while ",x" gives 1. An
  // unmatched closer hides the separator that follows it.
  struct Case {
    const char16_t* text;
    Integer separator;
    const char16_t* swapped;
  } cases[] = {
      {u"a,b", 2, u"a,b"},
      {u"(a,b),c", 6, u"(a,b),c"},
      {u"'a,b',c", 6, u"'a,b',c"},
      {u"[a,b],c", 6, u"[a,b],c"},
      {u"[it's],c", 7, u"[it's],c"},
      {u"x,", 0, u"x,"},
      {u",x", 1, u",x"},
      {u"a+b-(c+d)", 0, u"a-b+(c+d)"},
      {u"'+'-[a-b]+c", 0, u"'+'+[a-b]-c"},
      {u")a,b", 0, u")a,b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindArgumentSeparator(c.text), c.separator) << U8(c.text);
    // This exchange lets the parser read 10-3+2 as 10-(3-2) = 9; signs inside parentheses must
    // stay, as the minus before the group already covers them.
    EXPECT_EQ(SwapTopLevelSigns(c.text, u'+', u'-'), String(c.swapped)) << U8(c.text);
  }
}

}  // namespace
