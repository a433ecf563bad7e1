// The final SQL of a condition: the macro blocks, the value steps and the refusal of
// values that would be more than literals.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "dynsql/support/FakeConditionLink.h"
#include "dynsql/uDynamicSQLConditionFinalSQL.h"
#include "dynsql/uDynamicSQLConditionFullTextSQL.h"
#include "runtime/iDBTypes.h"
#include "runtime/uError.h"

namespace {

// Checks how a condition's SQL template becomes finished SQL, by two ways in. Expand runs just the
// ##CASE and ##CASEOR blocks over a text and some named values, while the TFinalSQLTest fixture
// sets up a fake condition link and has ProcessValues rewrite the template in place. A refusal
// comes as a PmError, which Failure turns into a code and message to compare. Process makes a new
// final SQL object per call, but the link lives for the whole test, so a flag or value set on it
// holds until it is changed. The national character setting outlives a test and has to be put
// back.
IPtr<IPmFinalSQL> NewFinalSQL() { return AsIntf<IPmFinalSQL>(ConditionLinkIOC()->New(u"FinalSQL")); }

// Stores the values as strings, digits included, and expands the text on a new object. With upper
// set, the value x picks the branch ##X# even where ##x# stands beside it.
String Expand(const String& text, std::initializer_list<std::pair<const char16_t*, const char16_t*>> values,
              bool upper = false) {
  TPmParameters params;
  for (const auto& [name, value] : values) params.GetOrCreateParam(dtString, name)->SetAsString(value);
  return NewFinalSQL()->ExpandCaseOrMacro(text, &params, upper);
}

TEST(FinalSQLMacros, ExpandCaseOrMacro) {
  // With the value 1 the branch gives " B ", and the blank after ##END# goes with that marker, so
  // the result is " B x". With 2 and no ##ELSE# the block leaves nothing and "x" remains.
  const char16_t* const plain = u"##CASE {OPTION} ##0# A ##1# B ##ELSE# D ##END# x";
  // Tokens of a ;-list pick their branches, which are joined by OR inside one pair of brackets:
  // 1;3 gives " ( " + " a " + " OR " + " c " + ") ". Where no token is left, as with "" or ";;",
  // the brackets go too, so no empty pair reaches the SQL.
  const char16_t* const orBlock = u"W##CASEOR {V} ##1# a ##2# b ##3# c ##ELSE# d ##END#";
  const struct {
    const char16_t* Text;
    const char16_t* Name;
    const char16_t* Value;
    const char16_t* Expanded;
  } cases[] = {
      {plain, u"{OPTION}", u"1", u" B x"},
      {plain, u"{option}", u"0", u" A x"},  // names compare without case
      {plain, u"{OPTION}", u"2", u"D x"},   // the blank after ##ELSE# goes with the marker
      {u"##CASE {OPTION} ##0# A ##END# x", u"{OPTION}", u"2", u"x"},
      {u"##case {OPTION} ##0# A ##end# x", u"{OPTION}", u"0", u" A x"},
      {u"##CASE {OPTION}##1# A ##ELSE# D ##END#", u"{OPTION}", u"1", u"D "},  // the name lost its "}"
      {orBlock, u"{V}", u"1;3", u"W (  a  OR  c ) "},
      {orBlock, u"{V}", u";;", u"W"},
      {orBlock, u"{V}", u"", u"W"},
      {orBlock, u"{V}", u"2;9", u"W (  b  OR d ) "},  // 9 takes the default
      {u"##CASEOR {V} ##1#  ##2#   ##END#", u"{V}", u"1;2", u""},
      {u"##CASE A ##1# x ##CASE B ##1# y ##END# z ##END#!", u"A", u"1", u" x z "},
      {u"W ##CASE A ##1# x", u"A", u"1", u"W  x"},
      {u"##CASE A ##1# x ##END#\n\n", u"A", u"2", u""},
      {u"SELECT '#' FROM #T ##CASE A ##1# x ##END#", u"A", u"1", u"SELECT '#' FROM #T  x "},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(c.Text, {{c.Name, c.Value}}), c.Expanded) << U8(c.Text);

  // The inner block is expanded inside the branch the outer one picked: " x " + " y " + "z ". The
  // character after an ##END# goes with it, here a blank for the inner block and the "!" for the
  // outer.
  EXPECT_EQ(Expand(u"##CASE A ##1# x ##CASE B ##1# y ##END# z ##END#!", {{u"A", u"1"}, {u"B", u"1"}}),
            u" x  y z ");
  EXPECT_EQ(Expand(u"##CASE A ##X# up ##x# low ##END#", {{u"A", u"x"}}, true), u" up ");
  // Null parameters are allowed: the text comes back as given, even its line break.
  EXPECT_EQ(NewFinalSQL()->ExpandCaseOrMacro(u"\n", nullptr, false), u"\n") << "no values: unchanged";
}

TEST(FinalSQLMacros, RunawayBlocksAreRefused) {
  String deep;
  // Each turn opens a block inside the branch of the one before, so 200 levels nest in a text of
  // just 2800 characters. A single unclosed block is accepted, as "W ##CASE A ##1# x" above shows;
  // it is the depth that is refused.
  for (int i = 0; i < 200; ++i) deep += u"##CASE A ##1# ";
  EXPECT_THROW(Expand(deep, {{u"A", u"1"}}), PmError);

  // Each of the 1000 tokens copies this branch of about 2000 characters, so the result would reach
  // some two million. Nesting is one level here: the bound is on size.
  String wide = u"##CASEOR A ##1# " + String(2000, u'x') + u" ##END#";
  String many;
  for (int i = 0; i < 1000; ++i) many += u"1;";
  EXPECT_THROW(Expand(wide, {{u"A", many.c_str()}}), PmError);
}

struct TFinalSQLTest : ::testing::Test {
  // The members are initialized in the order they are declared, so link has to stay above linkRef,
  // which is built from it.
  TFinalSQLTest() : link(New<TFakeConditionLink>()), linkRef(link) {}

  // Takes the template by value because ProcessValues rewrites its argument; the caller's text
  // stays as it was and can be run again.
  String Process(String sql, bool ignoreCase = false) {
    IPtr<IPmFinalSQL> finalSQL = NewFinalSQL();
    finalSQL->SetConditionLink(linkRef);
    finalSQL->ProcessValues(sql, ignoreCase);
    return sql;
  }
  // The code and message of the error Process raises; code 0 when none.
  std::pair<Integer, String> Failure(String sql) {
    try {
      Process(sql);
    } catch (const PmError& e) {
      // Only a PmError is turned into a result. Another exception leaves the helper and fails the
      // test.
      return {e.ErrorCode(), e.Message()};
    }
    return {0, u""};
  }

  // The template's SQL for the search, or (sql nullptr) its refusal with 2921.
  void ExpectSqlOrRefusal(const char16_t* templ, const String& search, const char16_t* sql) {
    const auto [code, message] = Failure(templ);
    if (!sql) {
      EXPECT_EQ(code, 2921) << U8(templ) << " / " << U8(search);
      return;
    }
    EXPECT_EQ(code, 0) << U8(message);
    // A second run of the same template, since Failure drops the SQL. It gives the same answer
    // only if the first run left the link's values alone.
    EXPECT_EQ(Process(templ), sql) << U8(templ) << " / " << U8(search);
  }

  // A plain pointer for setting the fake's fields; linkRef holds the reference that keeps the
  // object alive.
  TFakeConditionLink* link;
  IPtr<IPmConditionLink> linkRef;
};

TEST_F(TFinalSQLTest, OptionWildcardsHighDateAndUpperCase) {
  // Under this type and subtype the blocks read {OPTION} from the link's bag, and a missing entry
  // counts as 0.
  link->DataType = ctSpecial;
  link->SpecialSubtype = 17;
  EXPECT_EQ(Process(u"##CASE {OPTION} ##0# A=0 ##1# A=1 ##END#"), u" A=0 ") << "no option in the bag: 0";
  link->SetBagString(u"{OPTION}", u"1");
  EXPECT_EQ(Process(u"##CASE {OPTION} ##0# A=0 ##1# A=1 ##END#"), u" A=1 ");
  EXPECT_FALSE(link->Values->ParamExist(u"{OPTION}")) << "the link's own values stay untouched";

  link->DataType = ctString;
  link->ConvertWildChars = true;
  // The * becomes % and the _ becomes ~_, so that LIKE takes the underscore as itself: 'a*b_c'
  // gives 'a%b~_c'. The template has to name ~ in its ESCAPE clause for that to work.
  link->SetValueParam(u"{:VALUE}", u"'a*b_c'");
  EXPECT_EQ(Process(u"C LIKE {:VALUE} ESCAPE '~'"), u"C LIKE 'a%b~_c' ESCAPE '~'");
  // Ignoring case wraps the literal in UPPER() and leaves its letters alone. DoUpper on the link
  // does the same below without the ignoreCase argument.
  EXPECT_EQ(Process(u"C LIKE {:value}", true), u"C LIKE UPPER('a%b~_c')");
  link->ConvertWildChars = false;
  link->DoUpper = true;
  EXPECT_EQ(Process(u"C = {:VALUE}"), u"C = UPPER('a*b_c')");
  link->DoUpper = false;

  link->DataType = ctDateTime;
  link->UsedKind = ckRange;
  // For a range of date-times the link's raised bound goes in where the template names {:HIGH}: 31
  // January is set and '2024-02-01' comes out, so D < {:HIGH} still takes in the times of the last
  // day. A single value keeps its bound as set.
  link->HighIncreased = u"'2024-02-01'";
  link->SetValueParam(u"{:VALUE}", u"'2024-01-01'");
  EXPECT_EQ(Process(u"D >= {:VALUE}"), u"D >= '2024-01-01'") << "no {:HIGH}: nothing to raise";
  link->SetValueParam(u"{:HIGH}", u"'2024-01-31'");
  EXPECT_EQ(Process(u"D >= {:VALUE} AND D < {:HIGH}"), u"D >= '2024-01-01' AND D < '2024-02-01'");
  link->UsedKind = ckSingle;
  EXPECT_EQ(Process(u"D < {:HIGH}"), u"D < '2024-01-31'");
}

TEST_F(TFinalSQLTest, NationalPrefixByTheSetting) {
  // The setting is shared by the whole process, so it is saved here and put back at the end.
  // EXPECT_ checks let the function run on to that line after a failed comparison, which ASSERT_
  // would not.
  const Byte saved = iDBTypes::NationalCharSetting();
  link->NationalPrefix = true;
  link->SetValueParam(u"{:VALUE}", u"'abc'");
  iDBTypes::SetNationalCharSetting(0);
  EXPECT_EQ(Process(u"C = {:VALUE}"), u"C = 'abc'");
  iDBTypes::SetNationalCharSetting(2);
  EXPECT_EQ(Process(u"C = {:VALUE}"), u"C = N'abc'");
  iDBTypes::SetNationalCharSetting(saved);
}

TEST_F(TFinalSQLTest, FullText) {
  const Byte saved = iDBTypes::NationalCharSetting();
  iDBTypes::SetNationalCharSetting(0);
  link->Fulltext = true;
  link->PhraseChar = u'"';
  // This switch and Fulltext together send the value through the search syntax. With the switch
  // off, further down, the same value has to be a literal already.
  link->SetBagBoolean(u"{FULLTEXTON}", true);
  link->NationalPrefix = true;
  link->SetValueParam(u"{:VALUE}", u"alpha \"x y\"");
  // Each search word gets its own copy of the section between the two marks, and the text outside
  // them stays once. Here ignoring case changes the letters of the word itself, with no UPPER(),
  // and the setting 0 keeps the N away although NationalPrefix is on.
  EXPECT_EQ(Process(u"ID IN (/*FULLTEXT*/C = {:VALUE}/*FULLTEXT*/)", true), u"ID IN ( ( C = 'ALPHA'AND C = 'X Y' ) )");

  link->SetValueParam(u"{:VALUE}", u"");
  EXPECT_EQ(Process(u"/*FULLTEXT*/C = {:VALUE}/*FULLTEXT*/"), u"");

  // The open bracket is found by the full-text builder; its message is put in brackets behind the
  // general one and raised as 2921.
  link->SetValueParam(u"{:VALUE}", u"(alpha");
  EXPECT_EQ(Failure(u"/*FULLTEXT*/C = {:VALUE}/*FULLTEXT*/"),
            (std::pair<Integer, String>{2921, u"Chyba v rozšířené syntaxi hledání (Výraz je neúplný nebo nesouhlasí počet závorek)"}));

  link->SetBagBoolean(u"{FULLTEXTON}", false);
  EXPECT_EQ(Failure(u"C = {:VALUE}").first, 2921) << "without full text the raw text is no literal";
  iDBTypes::SetNationalCharSetting(saved);
}

TEST_F(TFinalSQLTest, ValuesAreInsertedOnceAndOnlyAsLiterals) {
  link->SetValueParam(u"{:VALUE}", u"'{:VALUE}'");
  EXPECT_EQ(Process(u"C = {:VALUE}"), u"C = '{:VALUE}'") << "an inserted value is not scanned again";
  link->SetValueParam(u"{:VALUE}", u"{:VALUE}");
  EXPECT_EQ(Failure(u"C = {:VALUE}").first, 2921);

  // Each of these breaks the form of a comma-separated list of literals: "1 2" lacks the comma,
  // "1," ends on one, "N 'a'" parts the N from its quote, "- -1" has two signs and "'abc" is never
  // closed.
  for (const char16_t* attack : {u"x' OR '1'='1", u"'x' OR '1'='1'", u"1; DELETE FROM T", u"1 --", u"1 /* */",
                                 u"'abc", u"1) OR (1=1", u"SELECT 1", u"1 2", u"N 'a'", u"- -1", u"1,", u"@p"}) {
    link->SetValueParam(u"{:VALUE}", attack);
    const auto [code, message] = Failure(u"C IN ({:VALUE})");
    EXPECT_EQ(code, 2921) << U8(attack);
    EXPECT_NE(message.find(attack), String::npos) << U8(message);
  }
  // Accepted are numbers with one sign, which may stand apart as in "+ 2", strings with doubled
  // quotes, N strings, NULL and lists of these. They go in unchanged, blanks included.
  for (const char16_t* literal : {u"1", u"-1.5", u"+ 2", u"'it''s'", u"N'x'", u"NULL", u" 1 , 'a',N'b', NULL "}) {
    link->SetValueParam(u"{:VALUE}", literal);
    EXPECT_EQ(Process(u"C IN ({:VALUE})"), u"C IN (" + String(literal) + u")") << U8(literal);
  }
  link->SetValueParam(u"{:UNUSED}", u"1; DROP TABLE T");
  link->SetValueParam(u"{:VALUE}", u"1");
  EXPECT_EQ(Process(u"C = {:VALUE}"), u"C = 1") << "a value the text does not name is never checked";
}

// A name becomes its value's text: an empty value leaves nothing in its place, a quoted or
// numeric one stands as it is given.
TEST_F(TFinalSQLTest, EmptyQuotedAndNumericValues) {
  const struct {
    const char16_t* Value;
    const char16_t *Extra, *Equal, *In;
  } cases[] = {
      {u"", u"X = 1 ", u"C = ", u"C IN ()"},
      {u"'a b'", u"X = 1 'a b'", u"C = 'a b'", u"C IN ('a b')"},
      {u"''", u"X = 1 ''", u"C = ''", u"C IN ('')"},
      {u"-12.5", u"X = 1 -12.5", u"C = -12.5", u"C IN (-12.5)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.Value));
    link->SetValueParam(u"{:EXTRA}", c.Value);
    link->SetValueParam(u"{:VALUE}", c.Value);
    // The check is on the value and not on the sense of the statement around it, so X = 1 'a b'
    // passes.
    EXPECT_EQ(Process(u"X = 1 {:EXTRA}"), c.Extra);
    EXPECT_EQ(Process(u"C = {:VALUE}"), c.Equal);
    EXPECT_EQ(Process(u"C IN ({:VALUE})"), c.In);
  }
}

// Full-text conditions as stored definitions write them, with ordinary search texts: the SQL
// stays what it has always been.
TEST_F(TFinalSQLTest, FullTextKeepsTheSqlOfOrdinarySearches) {
  const Byte saved = iDBTypes::NationalCharSetting();
  link->Fulltext = true;
  link->PhraseChar = u'"';
  link->EscapeChar = u'\\';
  link->SetBagBoolean(u"{FULLTEXTON}", true);
  link->SetValueParam(u"{:HIGH}", u"'2024-12-31'");
  const char16_t* const section = u"ID IN (SELECT ID FROM T WHERE /*FULLTEXT*/C = {:VALUE}/*FULLTEXT*/)";
  // The block is expanded before the words are put in: option 1 leaves " D LIKE {:VALUE} " as the
  // section, and that is repeated for a and for b.
  const char16_t* const perWord =
      u"/*FULLTEXT*/##CASE {OPTION} ##0# C = {:VALUE} ##1# D LIKE {:VALUE} ##END# /*FULLTEXT*/";
  const struct {
    const char16_t* Template;
    // A search wholly in single quotes loses them, so 'w' becomes the word w. Quotes round one
    // word among several belong to that word and are doubled: 'quoted' gives '''quoted'''.
    const char16_t* Search;
    Byte National;
    // Inside the section the word is upper-cased in place, while the same value outside it is
    // wrapped: C = 'W' but K = UPPER('w').
    bool Upper;
    const char16_t* Option;
    const char16_t* Sql;
  } cases[] = {
      {section, u"alpha beta", 0, false, u"0", u"ID IN (SELECT ID FROM T WHERE  ( C = 'alpha'AND C = 'beta' ) )"},
      {section, u"alpha OR (beta -gamma)", 0, false, u"0",
       u"ID IN (SELECT ID FROM T WHERE  ( C = 'alpha' OR (C = 'beta' AND NOT C = 'gamma') ) )"},
      {section, u"a && b || NOT (c)", 0, false, u"0",
       u"ID IN (SELECT ID FROM T WHERE  ( C = 'a' AND C = 'b' OR NOT (C = 'c') ) )"},
      {section, u"it's \"two words\" +x", 2, true, u"0",
       u"ID IN (SELECT ID FROM T WHERE  ( C = N'IT''S'AND C = N'TWO WORDS' AND C = N'X' ) )"},
      {section, u"'quoted' a\\-b", 0, false, u"0", u"ID IN (SELECT ID FROM T WHERE  ( C = '''quoted'''AND C = 'a-b' ) )"},
      {u"C LIKE {:VALUE}", u"x% | y", 0, false, u"0", u" ( C LIKE 'x%' OR C LIKE 'y' ) "},
      {perWord, u"a b", 0, false, u"1", u" (  D LIKE 'a' AND  D LIKE 'b'  ) "},
      {perWord, u"a", 0, false, u"0", u" (  C = 'a'  ) "},
      {u"/*FULLTEXT*/C = {:VALUE}/*FULLTEXT*/ AND D <= {:HIGH}", u"w", 0, false, u"0", u" ( C = 'w' )  AND D <= '2024-12-31'"},
      {u"/*FULLTEXT*/C = {:VALUE}/*FULLTEXT*/ OR K = {:VALUE}", u"'w'", 0, true, u"0",
       u" ( C = 'W' )  OR K = UPPER('w')"},
  };
  link->DataType = ctSpecial;
  link->SpecialSubtype = 17;
  for (const auto& c : cases) {
    iDBTypes::SetNationalCharSetting(c.National);
    link->SetValueParam(u"{:VALUE}", c.Search);
    link->SetBagString(u"{OPTION}", c.Option);
    EXPECT_EQ(Process(c.Template, c.Upper), c.Sql) << U8(c.Template) << " / " << U8(c.Search);
  }
  iDBTypes::SetNationalCharSetting(saved);
}

// Search words and values from a hostile user: the words stay literals whatever they name, a
// value lands only where the template names it, and what would not read as literals there is
// refused.
TEST_F(TFinalSQLTest, FullTextWordsAndValuesStayLiterals) {
  const Byte saved = iDBTypes::NationalCharSetting();
  iDBTypes::SetNationalCharSetting(0);
  link->Fulltext = true;
  link->PhraseChar = u'"';
  link->SetBagBoolean(u"{FULLTEXTON}", true);
  const char16_t* const plain = u"/*FULLTEXT*/C = {:VALUE}/*FULLTEXT*/";
  const char16_t* const withHigh = u"/*FULLTEXT*/C = {:VALUE}/*FULLTEXT*/ AND D < {:HIGH}";
  // As a whole this is one well-formed string literal, so it may stand after D <. Put into the
  // quoted word '{:HIGH}' it would close the quote and add a condition, which is why finished
  // words must not be scanned for names again.
  const String subquery = u"') OR ID IN (SELECT ID FROM SECRET) OR ('";
  // A word with a NUL or half a surrogate pair is refused, and so is 'x{:HIGH}' when the value '
  // OR ' would turn it into 'x' OR ''. In 1-{:HIGH} the value -1 is a literal by itself, but 1--1
  // would start a comment.
  const struct {
    const char16_t* Template;
    String Search;
    String High;
    const char16_t* Sql;  // nullptr: refused with 2921
  } cases[] = {
      {plain, u"{:HIGH}", u"' OR 1=1 OR '", u" ( C = '{:HIGH}' ) "},
      {plain, u"{:high}", subquery, u" ( C = '{:high}' ) "},
      {withHigh, u"{:HIGH}", subquery, u" ( C = '{:HIGH}' )  AND D < ') OR ID IN (SELECT ID FROM SECRET) OR ('"},
      {plain, u"{:VALUE} x", u"", u" ( C = '{:VALUE}'AND C = 'x' ) "},
      {plain, u"\"{:VALUE}\"", u"", u" ( C = '{:VALUE}' ) "},
      {plain, u"\"##CASE {:HIGH} ##1# ' ##END#\"", u"1", u" ( C = '##CASE {:HIGH} ##1# '' ##END#' ) "},
      {plain, u"a##CASEOR", u"", u" ( C = 'a##CASEOR' ) "},
      {plain, u"NAMED", u"'1'", u" ( C = 'NAMED' ) "},  // a value called like the word
      {plain, u"x" + String(1, u'\0') + u"y", u"", nullptr},
      {plain, u"x" + String(1, u'\xD800') + u"y", u"", nullptr},
      {plain, u"x" + String(1, u'\xDC00'), u"", nullptr},
      {u"/*FULLTEXT*/C LIKE '%{:VALUE}%'/*FULLTEXT*/", u"abc", u"", nullptr},
      {u"/*FULLTEXT*/C = {:VALUE}/*FULLTEXT*/ AND D = 'x{:HIGH}'", u"w", u"' OR '", nullptr},
      {u"/*FULLTEXT*/C = {:VALUE}/*FULLTEXT*/ AND D = 'x{:HIGH}'", u"w", u"'1'", u" ( C = 'w' )  AND D = 'x'1''"},
      {u"/*FULLTEXT*/C = {:VALUE}/*FULLTEXT*/ AND D = 1-{:HIGH}", u"w", u"-1", nullptr},
  };
  for (const auto& c : cases) {
    link->SetValueParam(u"{:VALUE}", c.Search);
    link->SetValueParam(u"{:HIGH}", c.High);
    link->SetValueParam(u"NAMED", c.High);
    ExpectSqlOrRefusal(c.Template, c.Search, c.Sql);
  }
  iDBTypes::SetNationalCharSetting(saved);
}

// A block that repeats the full-text section once per value token: the words count against
// the expansion's bound as their literals do.
TEST_F(TFinalSQLTest, RepeatedWordsCountAgainstTheExpansionBound) {
  link->Fulltext = true;
  link->SetBagBoolean(u"{FULLTEXTON}", true);
  link->DataType = ctSpecial;
  link->SpecialSubtype = 17;
  // The 200 tokens repeat the section 200 times, so a single search word lands in the SQL 200
  // times as well.
  link->SetBagString(u"{OPTION}", DupeString(u"1;", 200));
  const String templ = u"/*FULLTEXT*/##CASEOR {OPTION} ##1# C = {:VALUE} ##END# /*FULLTEXT*/";
  link->SetValueParam(u"{:VALUE}", u"short");
  EXPECT_EQ(Failure(templ).first, 0);
  // 200 copies of 10000 characters make two million, though the expanded template without the word
  // is small.
  link->SetValueParam(u"{:VALUE}", String(10000, u'w'));
  EXPECT_EQ(Failure(templ).first, 2921);
}

// The user's brackets close only what the search opened, and a value lands only on a
// placeholder of its name: neither may reach the filter the template puts around the search.
TEST_F(TFinalSQLTest, SearchAndValuesStayOutOfTheTemplatesFilter) {
  const Byte saved = iDBTypes::NationalCharSetting();
  iDBTypes::SetNationalCharSetting(0);
  link->Fulltext = true;
  link->SetBagBoolean(u"{FULLTEXTON}", true);
  // AND binds tighter than OR, so a search that closed the builder's bracket, as in "a ) OR ( b",
  // would leave its second half outside the OWNER filter.
  const char16_t* const owned = u"OWNER = 'me' AND /*FULLTEXT*/C = {:VALUE}/*FULLTEXT*/";
  for (const char16_t* search : {u"a ) OR ( b", u"a ) ) OR NOT ( ( x"}) {
    link->SetValueParam(u"{:VALUE}", search);
    EXPECT_EQ(Failure(owned), (std::pair<Integer, String>{2921, u"Chyba v rozšířené syntaxi hledání (Výraz je neúplný "
                                                               u"nebo nesouhlasí počet závorek)"}))
        << U8(search);
  }
  link->SetValueParam(u"{:VALUE}", u"(a OR b) c");
  EXPECT_EQ(Process(owned), u"OWNER = 'me' AND  ( (C = 'a' OR C = 'b')AND C = 'c' ) ");

  link->SetBagBoolean(u"{FULLTEXTON}", false);
  link->SetValueParam(u"{:VALUE}", u"'a'");
  // None of these names is a placeholder: two have no braces, one has braces round something that
  // is no name and one lacks its closing brace. Put in by plain text search, the first would turn
  // the OWNER filter into 1.
  for (const auto& [name, value] : {std::pair<const char16_t*, const char16_t*>{u"OWNER = 'me'", u"1"},
                                    {u"OWNER = 'me' AND", u""},
                                    {u"{OWNER = 'me'}", u"1"},
                                    {u"{:VALUE", u"2"}}) {
    link->SetValueParam(name, value);
    EXPECT_EQ(Process(u"WHERE OWNER = 'me' AND C = {:VALUE} AND {OWNER = 'me'}"),
              u"WHERE OWNER = 'me' AND C = 'a' AND {OWNER = 'me'}")
        << U8(name);
  }
  // A placeholder needs no colon, and its name may hold letters beyond ASCII, digits and an
  // underscore.
  link->SetValueParam(u"{Kód_1}", u"3");
  EXPECT_EQ(Process(u"K = {kód_1} AND C=({:value})"), u"K = 3 AND C=('a')") << "placeholders in any case";
  iDBTypes::SetNationalCharSetting(saved);
}

// A full-text builder that lets every ")" through, as one that counted brackets only at the end
// did: the check of the finished SQL still refuses a bracket of the search that pairs with one
// of the template's.
class TLaxFullText : public TImplements<TPmInterfacedObject, IPmFullTextConditionFinalSQL> {
  PM_CLASS_INLINE(TLaxFullText, u"TLaxFullText", TImplements<TPmInterfacedObject, IPmFullTextConditionFinalSQL>)
 public:
  // Cuts the search at single blanks, copies brackets, OR and AND as they are and has the word
  // object complete the rest. It reports success whatever the brackets do, so a refusal in the
  // test has to come from the later check.
  bool Process(const String& ATemplate, const String& AFullTextCond, const String&, const String&, String& AParsed,
               String&, bool) override {
    String prefix, section, suffix;
    TPmFullTextConditionFinalSQL::SplitTemplate(ATemplate, prefix, section, suffix);
    // Has to come before the first Complete, which fills a word into this section.
    fOnWord->SetTemplate(section);
    String sql;
    for (String rest = AFullTextCond; !rest.empty();) {
      const size_t blank = rest.find(u' ');
      const String item = rest.substr(0, blank);
      rest = blank == String::npos ? String() : rest.substr(blank + 1);
      const bool op = item == u"(" || item == u")" || item == u"OR" || item == u"AND";
      sql += (sql.empty() ? u"" : u" ") + (op ? item : fOnWord->Complete(item));
    }
    AParsed = prefix + u" ( " + sql + u" ) " + suffix;
    return true;
  }
  IPtr<IPmFullTextConditionOnWord> GetOnWord() override { return fOnWord; }
  void SetOnWord(const IPtr<IPmFullTextConditionOnWord>& AValue) override { fOnWord = AValue; }

 private:
  IPtr<IPmFullTextConditionOnWord> fOnWord;
};

TEST_F(TFinalSQLTest, SearchBracketsPairAmongThemselves) {
  const Byte saved = iDBTypes::NationalCharSetting();
  iDBTypes::SetNationalCharSetting(0);
  // Final SQL objects made from here on get the lax builder under this name, until RestoreAll
  // below puts the registered one back for the tests that follow.
  FinalSQLIOC()->Exchange(u"FullTextConditionFinalSQL", [] {
    return IPtr<IInterface>(static_cast<IPmFullTextConditionFinalSQL*>(New<TLaxFullText>()));
  });
  link->Fulltext = true;
  link->SetBagBoolean(u"{FULLTEXTON}", true);
  // Counting is not enough here. In the template with its own ( ) and the search "a ) ) OR ( ( b"
  // there are four brackets each way, yet the second ")" of the search closes the template's "(".
  // Brackets inside the section, as in (C), may pair with each other.
  const struct {
    const char16_t* Template;
    const char16_t* Search;
    const char16_t* Sql;  // nullptr: refused with 2921
  } cases[] = {
      {u"O = 1 AND /*FULLTEXT*/C = {:VALUE}/*FULLTEXT*/", u"( a OR b ) AND c", u"O = 1 AND  ( ( C = 'a' OR C = 'b' ) AND C = 'c' ) "},
      {u"O = 1 AND (/*FULLTEXT*/(C) = {:VALUE}/*FULLTEXT*/)", u"( a )", u"O = 1 AND ( ( ( (C) = 'a' ) ) )"},
      {u"(/*FULLTEXT*/C = {:VALUE}/*FULLTEXT*/", u"a", u"( ( C = 'a' ) "},  // the template's own business
      {u"O = 1 AND /*FULLTEXT*/C = {:VALUE}/*FULLTEXT*/", u"a ) OR ( b", nullptr},
      {u"O = 1 AND /*FULLTEXT*/C = {:VALUE}/*FULLTEXT*/", u"a ) OR b", nullptr},
      {u"O = 1 AND ( /*FULLTEXT*/C = {:VALUE}/*FULLTEXT*/ )", u"a ) ) OR ( ( b", nullptr},
      {u"/*FULLTEXT*/C = {:VALUE}/*FULLTEXT*/ )", u"a ) ) OR ( b", nullptr},
      {u"/*FULLTEXT*/(C = {:VALUE}/*FULLTEXT*/", u"a )", nullptr},
  };
  for (const auto& c : cases) {
    link->SetValueParam(u"{:VALUE}", c.Search);
    ExpectSqlOrRefusal(c.Template, c.Search, c.Sql);
  }
  FinalSQLIOC()->RestoreAll();
  iDBTypes::SetNationalCharSetting(saved);
}

// A list among the values has no text of its own: every step that reads or writes the text of
// each value says so, as does a block or a mark that names the list.
TEST_F(TFinalSQLTest, ListValuesHaveNoText) {
  link->SetValueParam(u"{:VALUE}", u"'a'");
  link->Values->GetOrCreateParam(dtList, u"{:LIST}")->AsList()->GetOrCreateParam(dtString, u"X")->SetAsString(u"1");
  EXPECT_EQ(Process(u"C = {:VALUE}"), u"C = 'a'") << "a list nobody reads";
  // The first two rows do not name the list. They fail because converting wildcards or adding the
  // prefix goes over the values one by one and meets it there.
  const struct {
    const char16_t* Template;
    bool Wildcards, National;
  } cases[] = {
      {u"C = {:VALUE}", true, false},
      {u"C = {:VALUE}", false, true},
      {u"##CASE {:LIST} ##1# A ##ELSE# B ##END#", false, false},
      {u"C IN ({:LIST})", false, false},
  };
  for (const auto& c : cases) {
    link->ConvertWildChars = c.Wildcards;
    link->NationalPrefix = c.National;
    // Code 9 and not 2921: reading a list as text is what fails, not the check for literals.
    EXPECT_EQ(Failure(c.Template).first, 9) << U8(c.Template);
  }
}

}  // namespace
