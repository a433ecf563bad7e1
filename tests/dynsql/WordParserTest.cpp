// The word parser with the full-text delimiters: white-before, word ends, escapes, phrases
// and the cursor.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "common/TestSupport.h"
#include "dynsql/uWordParser.h"
#include "sys/system/Exceptions.h"

namespace {

using TItems = std::vector<std::pair<String, String>>;

void AddFullTextDelimiters(TPmWordParser& parser) {
  for (const char16_t* word : {u"AND", u"OR", u"NOT"}) parser.AddDelimWord(word, true);
  for (const char16_t* word : {u"(", u")"}) parser.AddDelimWord(word, false);
  for (const char16_t* word : {u"&&", u"||", u"|", u"-", u"+"}) parser.AddDelimWord(word, true);
  parser.AddDelimWord(u" ", false);
}

TItems Items(const String& text, Char escape = 0, Char phrase = 0) {
  TPmWordParser parser;
  AddFullTextDelimiters(parser);
  parser.SetEscapeChar(escape);
  parser.SetPhraseChar(phrase);
  parser.Parse(text);
  TItems items;
  for (; !parser.Eof(); parser.Next()) items.emplace_back(parser.Token(), parser.TokenText());
  return items;
}

TEST(WordParser, Items) {
  const struct {
    const char16_t* Text;
    Char Escape;
    Char Phrase;
    TItems Expected;
  } cases[] = {
      {u"alpha beta", 0, 0, {{u"", u"alpha"}, {u" ", u"beta"}}},
      {u"", 0, 0, {{u"", u""}}},
      // A text that begins with a delimiter has no start item.
      {u"-beta", 0, 0, {{u"-", u"beta"}}},
      // A hyphen inside a word is text; after a blank it is a delimiter.
      {u"a-b -c", 0, 0, {{u"", u"a-b"}, {u" ", u""}, {u"-", u"c"}}},
      // A word delimiter must end the word and is case-sensitive.
      {u"ANDROID and x", 0, 0, {{u"", u"ANDROID"}, {u" ", u"and"}, {u" ", u"x"}}},
      {u"a AND b", 0, 0, {{u"", u"a"}, {u" ", u""}, {u"AND", u""}, {u" ", u"b"}}},
      {u"a  b", 0, 0, {{u"", u"a"}, {u" ", u""}, {u" ", u"b"}}},
      {u"a || b", 0, 0, {{u"", u"a"}, {u" ", u""}, {u"||", u""}, {u" ", u"b"}}},
      {u"(a)", 0, 0, {{u"(", u"a"}, {u")", u""}}},
      // An escaped delimiter is text and loses its escape; other escapes stay.
      {u"a \\-b c\\d", u'\\', 0, {{u"", u"a"}, {u" ", u"-b"}, {u" ", u"c\\d"}}},
      {u"a\\ b", u'\\', 0, {{u"", u"a b"}}},
      {u"\"x y\" z", 0, u'"', {{u"", u"x y"}, {u" ", u"z"}}},
      {u"a \"x OR y\"", 0, u'"', {{u"", u"a"}, {u" ", u"x OR y"}}},
      // An open phrase runs to the end of the text, at the start and later.
      {u"\"x y", 0, u'"', {{u"", u"x y"}}},
      {u"a \"x y", 0, u'"', {{u"", u"a"}, {u" ", u"x y"}}},
      {u"a \\\"x y", u'\\', u'"', {{u"", u"a"}, {u" ", u"\"x"}, {u" ", u"y"}}},
      // The mark the parser uses internally is an ordinary character of the user's text.
      {u"a\u02D9b", 0, 0, {{u"", u"a\u02D9b"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Items(c.Text, c.Escape, c.Phrase), c.Expected) << U8(c.Text);
}

TEST(WordParser, LongerDelimiterFirstAndCursor) {
  TPmWordParser parser;
  parser.AddDelimWord(u"-", false);
  parser.AddDelimWord(u"--", false);
  parser.AddDelimWord(u"-", true);  // already there: the first setting stays
  parser.Parse(u"a--b-c");
  // "--" hides the two "-" inside it.
  TItems items;
  for (; !parser.Eof(); parser.Next()) items.emplace_back(parser.Token(), parser.TokenText());
  EXPECT_EQ(items, (TItems{{u"", u"a"}, {u"--", u"b"}, {u"-", u"c"}}));

  parser.First();
  EXPECT_FALSE(parser.Bof());
  EXPECT_EQ(parser.TokenPos(), 1);
  parser.Previous();
  EXPECT_TRUE(parser.Bof());
  EXPECT_EQ(parser.Token(), u"");
  EXPECT_EQ(parser.TokenText(), u"");
  parser.Last();
  EXPECT_TRUE(parser.Eof());
  EXPECT_EQ(parser.TokenPos(), 7) << "the end point";
  EXPECT_EQ(parser.TokenText(), u"");
  parser.Previous();
  EXPECT_EQ(parser.Token(), u"-");
  EXPECT_EQ(parser.TokenPos(), 5);
}

// An index outside the list is a programming error: the assertion, not the list's index error.
TEST(WordParser, DeleteAndFreeOutsideTheListFailsTheAssertion) {
  TPmDelimPointList list;
  list.AddValue({1, -1});
  list.AddValue({4, 0});
  for (Integer index : {-1, 2, 100}) EXPECT_THROW(list.DeleteAndFree(index), EAssertionFailed) << index;
  EXPECT_EQ(list.Count(), 2);
  list.DeleteAndFree(1);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Point(0).fPos, 1);
}

}  // namespace
