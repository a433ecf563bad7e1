// The tokenizer engine and the SQL tokenizer: token tables of SQL texts, the rule order,
// the walk over the chain, positions, the engine's errors and the error context.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "common/TestSupport.h"
#include "dynsql/uSql.h"

namespace {

using TTokens = std::vector<std::pair<TPmSqlToken, String>>;

// Every token of a text; the values must give the text back.
TTokens Tokens(const String& sql) {
  TTokens r;
  String joined;
  // The first token is read already here, so a text that fails at its first character throws
  // before the loop starts.
  IPtr<IPmSqlTokenizer> t = TPmSqlTokenizer::New(sql);
  for (; !t->Eof(); t->Next()) {
    IPtr<IPmTokenizerToken<TPmSqlToken>> c = t->GetCurrent();
    r.emplace_back(c->GetToken(), c->GetValue());
    joined += c->GetValue();
  }
  // No character may be dropped or changed: blanks and comments are tokens too. The check is
  // reached only if the whole text was matched.
  EXPECT_EQ(U8(joined), U8(sql));
  return r;
}

// Turns the outcome into text, so that a missing error shows up as a plain difference in the
// comparison.
String NotMatchedMessage(const String& sql) {
  try {
    Tokens(sql);
  } catch (const ENotMatched& e) {
    return e.Message();
  }
  return u"(no error)";
}

// Some rows show where a rule stops. Section marks need no word boundary, so #ORAMS is #ORA and
// MS. The pair <> is one token but <= is two. A number has no exponent, so 1e5 is 1 and e5. An
// unclosed comment falls apart into a slash, an asterisk and the rest, while an unclosed quote
// matches nothing and is an error.
TEST(SqlTokenizer, TokenTables) {
  struct {
    const char* sql;
    TTokens tokens;
  } cases[] = {
      {"SELECT * FROM T",
       {{nstSelect, u"SELECT"}, {nstWhiteSpace, u" "}, {nstAsterisk, u"*"}, {nstWhiteSpace, u" "},
        {nstFrom, u"FROM"}, {nstWhiteSpace, u" "}, {nstIdent, u"T"}}},
      {"select a from b union all select c",
       {{nstSelect, u"select"}, {nstWhiteSpace, u" "}, {nstIdent, u"a"}, {nstWhiteSpace, u" "}, {nstFrom, u"from"},
        {nstWhiteSpace, u" "}, {nstIdent, u"b"}, {nstWhiteSpace, u" "}, {nstUnionAll, u"union all"},
        {nstWhiteSpace, u" "}, {nstSelect, u"select"}, {nstWhiteSpace, u" "}, {nstIdent, u"c"}}},
      {"#ORAMS", {{nstSectionORA, u"#ORA"}, {nstIdent, u"MS"}}},
      {"#ALLX", {{nstSectionALL, u"#ALL"}, {nstIdent, u"X"}}},
      {"#all #IB#MS", {{nstSectionALL, u"#all"}, {nstWhiteSpace, u" "}, {nstSectionIB, u"#IB"}, {nstSectionMS, u"#MS"}}},
      {"::x", {{nstColon, u":"}, {nstParameter, u":x"}}},
      {": x", {{nstColon, u":"}, {nstWhiteSpace, u" "}, {nstIdent, u"x"}}},
      {":Param", {{nstParameter, u":Param"}}},
      {":\"a b\"\"c\"", {{nstParameter, u":\"a b\"\"c\""}}},
      {"a<=b", {{nstIdent, u"a"}, {nstLessThan, u"<"}, {nstEqual, u"="}, {nstIdent, u"b"}}},
      {"a>=b<>c!=d||e",
       {{nstIdent, u"a"}, {nstGreaterThan, u">"}, {nstEqual, u"="}, {nstIdent, u"b"}, {nstNotEqual, u"<>"},
        {nstIdent, u"c"}, {nstNotEqual, u"!="}, {nstIdent, u"d"}, {nstConcat, u"||"}, {nstIdent, u"e"}}},
      {"1e5", {{nstNumber, u"1"}, {nstIdent, u"e5"}}},
      {"-1.5 12.", {{nstMinus, u"-"}, {nstNumber, u"1.5"}, {nstWhiteSpace, u" "}, {nstNumber, u"12"}, {nstDot, u"."}}},
      {"END$", {{nstIdent, u"END$"}}},
      {"end", {{nstEnd, u"end"}}},
      {"BEGIN", {{nstIdent, u"BEGIN"}}},
      {"x--note\r\ny", {{nstIdent, u"x"}, {nstLineComment, u"--note\r\n"}, {nstIdent, u"y"}}},
      {"--a\rb", {{nstLineComment, u"--a\rb"}}},
      {"ORDER\r\n BY", {{nstOrderBy, u"ORDER\r\n BY"}}},
      {"group  by x", {{nstGroupBy, u"group  by"}, {nstWhiteSpace, u" "}, {nstIdent, u"x"}}},
      {"SET NOCOUNT ON;SET",
       {{nstSetNoCountOn, u"SET NOCOUNT ON"}, {nstSemicolon, u";"}, {nstSet, u"SET"}}},
      {"{$a}", {{nstReplacement1, u"{$a}"}}},
      {"@{x}", {{nstIdent, u"@"}, {nstLeftBrace, u"{"}, {nstIdent, u"x"}, {nstRightBrace, u"}"}}},
      {"@{$x}", {{nstIdent, u"@"}, {nstReplacement1, u"{$x}"}}},
      {"{WHERE}{}}", {{nstReplacement2, u"{WHERE}"}, {nstReplacement2, u"{}}"}}},
      {"{\nx}", {{nstLeftBrace, u"{"}, {nstWhiteSpace, u"\n"}, {nstIdent, u"x"}, {nstRightBrace, u"}"}}},
      {"%x%", {{nstReplacement3, u"%x%"}}},
      {"/* a\r\n b */x", {{nstComment, u"/* a\r\n b */"}, {nstIdent, u"x"}}},
      {"/* open", {{nstSlash, u"/"}, {nstAsterisk, u"*"}, {nstWhiteSpace, u" "}, {nstIdent, u"open"}}},
      {"/*\f*/", {{nstSlash, u"/"}, {nstAsterisk, u"*"}, {nstWhiteSpace, u"\f"}, {nstAsterisk, u"*"}, {nstSlash, u"/"}}},
      {"'it''s' \"a\"\"b\"", {{nstString, u"'it''s'"}, {nstWhiteSpace, u" "}, {nstIdent, u"\"a\"\"b\""}}},
      {"'a\r\nb'", {{nstString, u"'a\r\nb'"}}},
      {"[x]", {{nstLeftSquareBracket, u"["}, {nstIdent, u"x"}, {nstRightSquareBracket, u"]"}}},
      {"a.b,c+d/e", {{nstIdent, u"a"}, {nstDot, u"."}, {nstIdent, u"b"}, {nstComma, u","}, {nstIdent, u"c"},
                     {nstPlus, u"+"}, {nstIdent, u"d"}, {nstSlash, u"/"}, {nstIdent, u"e"}}},
      {"(x)", {{nstLeftParen, u"("}, {nstIdent, u"x"}, {nstRightParen, u")"}}},
      {"_a$#@1", {{nstIdent, u"_a$#@1"}}},
      // Quoted texts that end inside a doubled quote: the string stops at its first quote.
      {"'a'''", {{nstString, u"'a'''"}}},
  };
  for (const auto& c : cases) {
    // Names the SQL text in the failure message, as the rows share the same check.
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Tokens(S(c.sql)), c.tokens);
  }
}

TEST(SqlTokenizer, KeywordsAgainstTheirIdentifierTwins) {
  // Longer phrases and their first words are both listed, UNION ALL with UNION and SET NOCOUNT ON
  // with SET. Each must give its own kind as a single token.
  const std::pair<const char16_t*, TPmSqlToken> keywords[] = {
      {u"SELECT", nstSelect}, {u"INSERT", nstInsert}, {u"UPDATE", nstUpdate}, {u"DELETE", nstDelete},
      {u"FROM", nstFrom}, {u"WHERE", nstWhere}, {u"ORDER BY", nstOrderBy}, {u"GROUP BY", nstGroupBy},
      {u"HAVING", nstHaving}, {u"UNION ALL", nstUnionAll}, {u"UNION", nstUnion}, {u"AS", nstAs},
      {u"JOIN", nstJoin}, {u"LEFT", nstLeft}, {u"FULL", nstFull}, {u"INNER", nstInner}, {u"OUTER", nstOuter},
      {u"ON", nstOn}, {u"CASE", nstCase}, {u"WHEN", nstWhen}, {u"THEN", nstThen}, {u"ELSE", nstElse},
      {u"END", nstEnd}, {u"NULL", nstNull}, {u"NOT", nstNot}, {u"AND", nstAnd}, {u"OR", nstOr},
      {u"SET NOCOUNT ON", nstSetNoCountOn}, {u"SET", nstSet}};
  for (const auto& [word, kind] : keywords) {
    SCOPED_TRACE(U8(word));
    EXPECT_EQ(Tokens(word), (TTokens{{kind, word}}));
    // Keywords are found in either case, and the value keeps the case of the text.
    EXPECT_EQ(Tokens(LowerCase(word)), (TTokens{{kind, LowerCase(word)}}));
    // The twin with a word character behind: the last word becomes an identifier.
    const String twin = String(word) + u"ED";
    TTokens tokens = Tokens(twin);
    // For a single word the whole twin is one identifier. For a phrase only the last word changes:
    // UNION ALLED starts with the keyword UNION and ends with the identifier ALLED.
    EXPECT_EQ(tokens.back().first, nstIdent);
    EXPECT_NE(tokens.front().first, kind);
    // A letter with a diacritic is a word character for the boundary, and matches no rule.
    EXPECT_THROW(Tokens(String(word) + u"č"), ENotMatched);
  }
}

TEST(SqlTokenizer, WalkAndPositions) {
  IPtr<IPmSqlTokenizer> t = TPmSqlTokenizer::New(u"SELECT * FROM T");
  EXPECT_EQ(t->GetData(), u"SELECT * FROM T");
  EXPECT_EQ(t->GetPosition(), 1);
  // Four steps pass SELECT, a blank, the asterisk and a blank. FROM then starts at 1 + 6 + 1 + 1 +
  // 1 = 10, as positions count from 1.
  for (int i = 0; i < 4; ++i) t->Next();
  EXPECT_EQ(t->GetCurrent()->GetToken(), nstFrom);
  EXPECT_EQ(t->GetPosition(), 10);
  // First goes back; Next then steps along the tokens read, keeping them.
  t->First();
  EXPECT_EQ(t->GetPosition(), 1);
  t->Next();
  EXPECT_EQ(t->GetCurrent()->GetValue(), u" ");
  EXPECT_EQ(t->GetPosition(), 7);
  while (!t->Eof()) t->Next();
  // Past the end the position is the length plus one: 15 characters give 16.
  EXPECT_EQ(t->GetPosition(), 16);
  t->Next();  // at the end: nothing
  EXPECT_TRUE(t->Eof());
  // At the end there is no current token, so callers have to ask Eof before GetCurrent.
  EXPECT_THROW(t->GetCurrent(), ENilCurrent);
  t->First();
  int n = 0;
  for (; !t->Eof(); t->Next()) ++n;
  // Walking again after First gives the same seven tokens, four words or signs and three blanks.
  EXPECT_EQ(n, 7);

  IPtr<IPmSqlTokenizer> empty = TPmSqlTokenizer::New(u"");
  EXPECT_TRUE(empty->Eof());
  // With no token at all the position is 0, neither the 1 of a first token nor the length plus one
  // of a finished walk.
  EXPECT_EQ(empty->GetPosition(), 0);
  EXPECT_THROW(empty->GetCurrent(), ENilCurrent);
  empty->Next();
  EXPECT_TRUE(empty->Eof());

  IPtr<IPmSqlTokenizer> one = TPmSqlTokenizer::New(u"abc");
  EXPECT_EQ(one->GetCurrent()->GetValue(), u"abc");
  one->Next();
  EXPECT_TRUE(one->Eof());
  EXPECT_EQ(one->GetPosition(), 4);
}

TEST(SqlTokenizer, NotMatchedContext) {
  const String ctx = u"Data nebyla rozpoznána žádným pravidlem. Část dat: ";
  // The failure is at the first character, so nothing stands before the marks.
  EXPECT_EQ(U8(NotMatchedMessage(u"?abc")), U8(ctx + u"^^^?abc"));
  // 40 characters failing at 20: characters 5 to 19, the marks, characters 20 to 34.
  String text = u"abcdefghijklmnopqrs?tuvwxyzabcdefghijklm";
  ASSERT_EQ(Length(text), 40);
  // The text is cut on both sides, with no sign that it was longer. The offending character is the
  // first one after the marks.
  EXPECT_EQ(U8(NotMatchedMessage(text)), U8(ctx + u"efghijklmnopqrs^^^?tuvwxyzabcdefg"));
  // At 15: the 14 characters before.
  EXPECT_EQ(U8(NotMatchedMessage(u"abcdefghijklmn?opqrstuvwxyzabcd")),
            U8(ctx + u"abcdefghijklmn^^^?opqrstuvwxyzab"));
  // Signs and openings that no rule takes: a single bar, a percent sign or quote left unclosed, a
  // letter with a diacritic. In the last text a doubled quote does not close the string.
  for (const char* bad : {"!", "&", "^", "~", "a|b", "%x", "'open", "\"open", "Částka", "x = 'it''s"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(Tokens(S(bad)), ENotMatched);
  }
  // A failing Next leaves the tokenizer where it stood: the same error again.
  IPtr<IPmSqlTokenizer> t = TPmSqlTokenizer::New(u"a ?");
  t->Next();
  // The walk stands on the blank. Reading the question mark fails without moving, so the second
  // call meets the same character and the blank stays current.
  EXPECT_THROW(t->Next(), ENotMatched);
  EXPECT_THROW(t->Next(), ENotMatched);
  EXPECT_EQ(t->GetCurrent()->GetValue(), u" ");
}

// A small tokenizer over letters and blanks, with rules of the test's choosing.
enum TTestToken : uint8_t { ttWord, ttBlank, ttLong };

// Makes AddToken public so that the tests can hand it missing arguments directly.
class TTestTokenizer : public TPmTokenizer<TTestToken> {
  PM_CLASS_INLINE(TTestTokenizer, u"TTestTokenizer", TPmTokenizer<TTestToken>)
 public:
  TTestTokenizer(const String& data, TPmTokenValueCorrection correct) : TPmTokenizer(data), fCorrect(std::move(correct)) {}
  using TPmTokenizer::AddToken;

 protected:
  // Runs once the object is constructed but before New returns, since New already delivers the
  // first token. That is why the rules can use fCorrect, which is set after the base class.
  void DefineRules(const String& data) override {
    using TRule = TPmRegExTokenizerRule<TTestToken>;
    // Takes any single letter and is registered first, so the longer rule below never gets a turn.
    // With a null correction the value stays as matched.
    AddRule(::New<TRule>(data, ttWord, u"[a-z]", fCorrect));
    AddRule(::New<TRule>(data, ttLong, u"[a-z]+"));
    AddRule(::New<TRule>(data, ttBlank, u" +"));
  }
  TPmTokenValueCorrection fCorrect;
};

TEST(TokenizerEngine, FirstRuleWinsCorrectionAndErrors) {
  IPtr<TTestTokenizer> t = ::New<TTestTokenizer>(u"ab c", nullptr);
  EXPECT_EQ(t->GetCurrent()->GetToken(), ttWord) << "registered first, though shorter";
  EXPECT_EQ(t->GetCurrent()->GetValue(), u"a");

  // Makes the value longer than the text it came from: one letter in, two characters out.
  IPtr<TTestTokenizer> upper = ::New<TTestTokenizer>(u"ab", [](const String& v) { return UpperCase(v) + u"!"; });
  EXPECT_EQ(upper->GetCurrent()->GetValue(), u"A!");
  EXPECT_EQ(upper->GetPosition(), 1);
  upper->Next();
  // The value A! has two characters, so the position is 1 + 2 = 3, although the letter b is the
  // second character of the text. After a correction that changes the length, positions are no
  // offsets into the source.
  EXPECT_EQ(upper->GetPosition(), 3) << "positions count the values";

  // A correction may change a value but not empty it. The error comes out of New because the first
  // token is read there.
  EXPECT_THROW(::New<TTestTokenizer>(u"ab", [](const String&) { return String(); }), EEmptyValue);

  IPtr<IPmTokenizerChain<TTestToken>> none;
  // Both arguments are missing here, and the rule is checked first.
  EXPECT_THROW(t->AddToken(nullptr, none), ENilRule);
  IPtr<IPmTokenizerRule<TTestToken>> rule = ::New<TPmRegExTokenizerRule<TTestToken>>(u"x", ttWord, u"x");
  Integer pos = 1;
  // A rule that has matched is passed next, so the missing link is the only thing left to refuse.
  ASSERT_TRUE(rule->Match(pos));
  EXPECT_THROW(t->AddToken(rule, none), ENilChain) << "a chain that is not empty needs a link to follow";
  // A link cannot be made without a token.
  EXPECT_THROW(::New<TPmTokenizerChain<TTestToken>>(nullptr), ETokenizerChainNotAssignedToken);

  // The texts are compared exactly, down to the full stop that one of them lacks.
  auto expectMessage = [](const ETokenizer& e, const char* text) { EXPECT_EQ(U8(e.Message()), text); };
  expectMessage(EEmptyValue(), "Value nemůže být prázdný řetězec.");
  expectMessage(ENilRule(), "Pravidlo nemůže být nil.");
  expectMessage(ENilChain(), "Řetěz nemůže být nil.");
  expectMessage(ENilCurrent(), "Aktuální pozice není definována");
  expectMessage(ETokenizerChainNotAssignedToken(), "Parametr AToken musí být vyplněn.");
}

TEST(TokenizerEngine, LongChainIsReleasedWithoutRecursion) {
  String text;
  // Gives 50000 letters and 50000 blanks, hence 100000 linked tokens.
  for (int i = 0; i < 50000; ++i) text += u"a ";
  IPtr<TTestTokenizer> t = ::New<TTestTokenizer>(text, nullptr);
  Integer n = 0;
  for (; !t->Eof(); t->Next()) ++n;
  EXPECT_EQ(n, 100000);
  // The whole chain is freed here. If each link released the next from within its own destructor,
  // this would nest 100000 calls deep and could exhaust the stack.
  t = nullptr;
}

}  // namespace
