/*
 * Feeds short texts to TscParser and compares the tokens it returns, and in many cases the 1-based
 * position it stops at. The first test runs a table with a fresh parser per row, so rows cannot
 * affect each other. The later tests keep one parser through several SetText calls, and settings
 * carry over from step to step, so their statements cannot be reordered freely. An empty token
 * means that nothing of the requested kind was found.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "scripting/uScParser.h"

namespace {

enum TRead { rWord, rIdent, rString, rNumber, rChar };

// An enumerator without its own case falls through to GetChar, so a new kind of read needs a case
// here.
String Read(TscParser& p, TRead r) {
  switch (r) {
    case rWord: return p.GetWord();
    case rIdent: return p.GetIdent();
    case rString: return p.GetString();
    case rNumber: return p.GetNumber();
    default: return p.GetChar();
  }
}

TEST(ScParser, Tokens) {
  struct Case {
    const char16_t* text;
    TRead read;
    const char16_t* token;
    Integer after;  // position after the read
    bool escapes = false;
    const char16_t* hex = u"$";
  };
  // String tokens come back in single quotes with doubled quotes and # codes resolved: #$41#66 is
  // seven characters, gives 'AB' and stops at 8. A failed string read stays at 1. Numbers drop an
  // incomplete tail, so 1e yields 1 and stops at 2, and a 0x prefix is returned as $.
  const Case cases[] = {
      {u"It's", rString, u"", 1},
      {u"'It''s'", rString, u"'It's'", 8},
      {u"'It''s'", rString, u"'Its'", 8, true},
      {u"'a'#13#10'b'", rString, u"'a\r\nb'", 13},
      {u"#$41#66x", rString, u"'AB'", 8},
      {u"#x", rString, u"", 1},
      {u"'a\\n\\x41\\x\\q' z", rString, u"'a\nAq'", 14, true},
      {u"'open\nx'", rString, u"", 1},
      {u"'ok' 'open", rString, u"'ok'", 5},
      {u"  $1F ", rNumber, u"$1F", 6},
      {u"0x1F", rNumber, u"$1F", 5, false, u"0x"},
      {u"1..5", rNumber, u"1", 2},
      {u"1e", rNumber, u"1", 2},
      {u"1.5e-3;", rNumber, u"1.5e-3", 7},
      {u"2E+", rNumber, u"2", 2},
      {u"x1", rNumber, u"", 1},
      {u"abc_1 ", rWord, u"abc_1", 6},
      {u"1abc", rWord, u"", 1},
      {u"\u00e9t\u0153 x", rWord, u"\u00e9t\u0153", 4},
      {u"a\u007fb", rWord, u"a\u007fb", 4},
      {u"{c} (* d *) // e\n w", rWord, u"w", 20},
      {u"+x", rChar, u"+", 2},
      {u"a", rChar, u"", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.text));
    TscParser p;
    p.SetSpecStrChar(c.escapes);
    p.SetHexSequence(c.hex);
    p.SetText(c.text);
    EXPECT_EQ(Read(p, c.read), String(c.token));
    EXPECT_EQ(p.Position(), c.after);
  }
}

TEST(ScParser, Keywords) {
  TscParser p;
  p.Keywords()->Add(u"begin");
  // Matching ignores case at first, so the added begin also covers BEGIN. GetIdent rejects the
  // keyword yet moves past it, while GetWord returns the second one as an ordinary word.
  p.SetText(u"BEGIN BEGIN x");
  EXPECT_EQ(p.GetIdent(), u"");
  EXPECT_EQ(p.Position(), 6);  // after the keyword
  EXPECT_EQ(p.GetWord(), u"BEGIN");
  EXPECT_EQ(p.GetIdent(), u"x");
  p.SetCaseSensitive(true);
  EXPECT_FALSE(p.IsKeyWord(u"BEGIN"));
  EXPECT_TRUE(p.IsKeyWord(u"begin"));
  p.Clear();  // keywords go, case sensitivity stays
  EXPECT_FALSE(p.IsKeyWord(u"begin"));
  EXPECT_TRUE(p.CaseSensitive());
}

TEST(ScParser, SettingsOfTheGrammar) {
  TscParser p;
  p.ConstructCharset(u"ab-");
  p.SetText(u"a-b_c");
  EXPECT_EQ(p.GetWord(), u"a-b");
  // The comma separates opener from closer.
  p.SetCommentBlock1(u"<#,#>");
  p.SetCommentLine2(u"--");
  p.SetStringQuotes(u"\"");
  p.SetText(u"<# x #> -- y\n\"q\"\"q\"");
  // The token is normalised to single quotes whatever quote the source used, and the doubled quote
  // inside becomes one.
  EXPECT_EQ(p.GetString(), u"'q\"q'");
  p.SetText(u"(* x *)b");  // the second block comment is still the default
  EXPECT_EQ(p.GetWord(), u"b");
  p.Clear();
  EXPECT_EQ(p.CommentLine2(), u"--");
  EXPECT_EQ(p.CommentBlock1(), u"{,}");
  p.SetSkipSpace(false);
  p.SetText(u"a b");
  EXPECT_EQ(p.GetWord(), u"a");
  EXPECT_EQ(p.GetWord(), u"");
  p.SetPosition(3);
  EXPECT_EQ(p.GetWord(), u"b");  // only the token itself
}

TEST(ScParser, LineBreaksAndContinuation) {
  TscParser p;
  p.SetSkipEOL(false);
  p.SetText(u"a // c\r\n// whole line\r\nb");
  EXPECT_EQ(p.GetWord(), u"a");
  EXPECT_TRUE(p.GetEOL());  // the comment after code leaves the line break
  // One GetEOL was enough for two line breaks, because a comment that fills a whole line is
  // skipped together with its break.
  EXPECT_EQ(p.GetWord(), u"b");
  EXPECT_FALSE(p.GetEOL());
  p.SetSkiPChar(u"_");
  p.SetText(u"a _\r\n b");
  EXPECT_EQ(p.GetWord(), u"a");
  EXPECT_FALSE(p.GetEOL());  // the continued line break is skipped
  EXPECT_EQ(p.GetWord(), u"b");
  p.SetCommentLine1(u"\r");  // an opener that is a line break itself ends
  p.SetText(u"a\rb");
  EXPECT_EQ(p.GetWord(), u"a");
  EXPECT_EQ(p.GetWord(), u"");
  // The text has three characters, so 4 is just past the end: the comment has swallowed b too.
  EXPECT_EQ(p.Position(), 4);
  p.SetSkipEOL(true);
  p.SetText(u"x\r\n");
  p.GetWord();
  EXPECT_FALSE(p.GetEOL());  // white space then
}

TEST(ScParser, Positions) {
  TscParser p;
  p.SetText(u"a\r\nb");
  p.SetPosition(4);
  EXPECT_EQ(p.GetXYPosition(), u"2:1");
  p.SetPosition(3);
  EXPECT_EQ(p.GetXYPosition(), u"1:3");
  p.SetPosition(1);
  EXPECT_EQ(p.GetXYPosition(), u"1:1");
  EXPECT_EQ(p.GetPlainPosition({1, 2}), 4);
  EXPECT_EQ(p.GetPlainPosition({3, 1}), 3);
  EXPECT_EQ(p.GetPlainPosition({1, 3}), -1);
  EXPECT_EQ(p.GetPlainPosition({1, 0}), -1);
  p.SetUseY(false);
  p.SetText(u"a\nb\nc");
  p.SetPosition(5);
  // With UseY off, line breaks no longer start a new line, so the column equals the plain
  // position.
  EXPECT_EQ(p.GetXYPosition(), u"1:5");
}

TEST(ScParser, BracketText) {
  TscParser p;
  p.SetText(u"a[b]\"]\"'>'> rest");
  // A closing bracket inside a nested pair or inside either kind of quotes does not end the text.
  // The bare > at position 11 does, and it stays unread.
  EXPECT_EQ(p.GetFRString(), u"a[b]\"]\"'>'");
  EXPECT_EQ(p.Position(), 11);
  p.SetText(u"never [closed");
  EXPECT_EQ(p.GetFRString(), u"never [closed");
  EXPECT_EQ(p.Position(), 14);
  p.SetPosition(40);  // a caller's position past the end reads nothing
  EXPECT_EQ(p.GetFRString(), u"");
  EXPECT_EQ(p.GetWord(), u"");
  EXPECT_EQ(p.GetString(), u"");
  p.SetPosition(-3);
  EXPECT_EQ(p.GetChar(), u"");
  EXPECT_EQ(p.GetNumber(), u"");
  p.SetText(u"x {unterminated");
  p.GetWord();
  EXPECT_EQ(p.GetWord(), u"");
  // An unterminated comment runs to the end, one past the 15 characters.
  EXPECT_EQ(p.Position(), 16);
}

}  // namespace
