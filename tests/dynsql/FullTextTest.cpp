// Full-text search input into SQL: the automaton's moves and rewrites, its errors and the
// template sections.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "dynsql/uDynamicSQLConditionFullTextSQL.h"
#include "runtime/iDBTypes.h"

namespace {

// Runs the full-text builder by itself, without a condition link, and checks the SQL or the
// message it gives back. FullText joins a word object, which puts one word in place of the mark,
// to a new builder, calls Process once and gathers the outcome in one struct. Wrong input shows as
// a false result with an error text, not as an exception. The expected SQL has plain quotes
// without N, so the test that changes the national character setting has to put the old one back.
struct TFullTextResult {
  bool Ok;
  String Parsed;
  String Error;
};

TFullTextResult FullText(const String& text, const String& templ = u"/*FULLTEXT*/C={:VALUE}/*FULLTEXT*/",
                    bool upper = false, const String& escape = u"", const String& phrase = u"\"") {
  IPtr<IPmFullTextConditionOnWord> onWord(New<TPmFullTextConditionOnWord>());
  // The mark and the word object both have to be set before Process, which needs them to fill the
  // section for each word.
  onWord->SetReplaceMark(u"{:VALUE}");
  IPtr<IPmFullTextConditionFinalSQL> builder(New<TPmFullTextConditionFinalSQL>());
  builder->SetOnWord(onWord);
  TFullTextResult r;
  r.Ok = builder->Process(templ, text, escape, phrase, r.Parsed, r.Error, upper);
  return r;
}

const char16_t* const kIncomplete = u"Výraz je neúplný nebo nesouhlasí počet závorek";

TEST(FullText, QueriesIntoSQL) {
  // Operator words count in upper case only, so "alpha or beta" is three words. An empty search
  // gives no SQL, not even the brackets.
  const struct {
    const char16_t* Text;
    const char16_t* SQL;
  } cases[] = {
      {u"alpha beta", u" ( C='alpha'AND C='beta' ) "},  // the blank is replaced: none before AND
      {u"alpha -beta", u" ( C='alpha' AND NOT C='beta' ) "},
      {u"alpha +beta", u" ( C='alpha' AND C='beta' ) "},
      {u"-alpha", u" ( NOT C='alpha' ) "},
      {u"+alpha", u" ( C='alpha' ) "},
      {u"alpha OR beta", u" ( C='alpha' OR C='beta' ) "},
      {u"alpha && beta", u" ( C='alpha' AND C='beta' ) "},
      {u"alpha || beta", u" ( C='alpha' OR C='beta' ) "},
      {u"alpha | beta", u" ( C='alpha' OR C='beta' ) "},
      {u"alpha or beta", u" ( C='alpha'AND C='or'AND C='beta' ) "},
      {u"NOT (a OR b)", u" ( NOT (C='a' OR C='b') ) "},
      {u"(a OR b) -c", u" ( (C='a' OR C='b') AND NOT C='c' ) "},
      {u"it's", u" ( C='it''s' ) "},
      {u"'alpha'", u" ( C='alpha' ) "},
      {u"\"x OR y\" z", u" ( C='x OR y'AND C='z' ) "},
      {u"", u""},
      {u"''", u""},
  };
  for (const auto& c : cases) {
    const TFullTextResult r = FullText(c.Text);
    EXPECT_TRUE(r.Ok) << U8(c.Text) << ": " << U8(r.Error);
    EXPECT_EQ(r.Parsed, c.SQL) << U8(c.Text);
  }
}

TEST(FullText, SyntaxErrors) {
  // A bracket or word must be parted from the word before it: "a(b" has no blank that could become
  // AND. Where a move is not allowed, the message quotes the pieces around it.
  const struct {
    const char16_t* Text;
    const char16_t* Error;
  } cases[] = {
      {u"(a", kIncomplete},
      {u"a)", kIncomplete},
      // A ")" may close only what the search opened, whatever opens later.
      {u"a ) OR ( b", kIncomplete},
      {u"a ) ) OR NOT ( ( x", kIncomplete},
      {u"(a) ) OR (b", kIncomplete},
      {u"alpha AND", kIncomplete},
      {u"NOT", kIncomplete},
      {u"- beta", u"Chyba ve výrazu, za - musí následovat slovo bez mezer."},
      {u"a +", u"Chyba ve výrazu, za + musí následovat slovo bez mezer."},
      {u"a(b", u"Chyba ve výrazu, (b nemůže následovat za a."},
      {u"(a)b", u"Chyba ve výrazu, )b nemůže následovat za (a."},
      {u"a AND OR b", u"Chyba ve výrazu, OR nemůže následovat za a AND ."},
  };
  for (const auto& c : cases) {
    const TFullTextResult r = FullText(c.Text);
    EXPECT_FALSE(r.Ok) << U8(c.Text);
    // A failed search leaves no half-built SQL behind.
    EXPECT_EQ(r.Parsed, u"");
    EXPECT_EQ(r.Error, c.Error) << U8(c.Text);
  }
}

TEST(FullText, TemplateSectionsUpperCaseAndNationalPrefix) {
  // A section may name the placeholder more than once; the same word fills both places.
  EXPECT_EQ(FullText(u"a b", u"X IN (/*FULLTEXT*/C={:VALUE} {:VALUE}/*FULLTEXT*/) AND Y").Parsed,
            u"X IN ( ( C='a' 'a'AND C='b' 'b' ) ) AND Y");
  EXPECT_EQ(FullText(u"a", u"C LIKE {:VALUE}").Parsed, u" ( C LIKE 'a' ) ") << "no sections: the whole template";
  EXPECT_EQ(FullText(u"a", u"/*FULLTEXT*/C={:VALUE}").Parsed, u" ( /*FULLTEXT*/C='a' ) ") << "one marker is no section";
  EXPECT_EQ(FullText(u"ab OR cd", u"C={:VALUE}", true).Parsed, u" ( C='AB' OR C='CD' ) ");
  // The escape character makes the minus part of the word instead of a NOT.
  EXPECT_EQ(FullText(u"a \\-b", u"C={:VALUE}", false, u"\\").Parsed, u" ( C='a'AND C='-b' ) ");

  const Byte saved = iDBTypes::NationalCharSetting();
  iDBTypes::SetNationalCharSetting(1);
  EXPECT_EQ(FullText(u"a", u"C={:VALUE}").Parsed, u" ( C=N'a' ) ");
  iDBTypes::SetNationalCharSetting(saved);
}

}  // namespace
