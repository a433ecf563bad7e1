// The final SQL of a condition: the macro blocks, the value steps and the refusal of
// values that would be more than literals.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "dynsql/support/FakeConditionLink.h"
#include "dynsql/uDynamicSQLConditionFinalSQL.h"
#include "runtime/iDBTypes.h"
#include "runtime/uError.h"

namespace {

IPtr<IPmFinalSQL> NewFinalSQL() { return AsIntf<IPmFinalSQL>(ConditionLinkIOC()->New(u"FinalSQL")); }

String Expand(const String& text, std::initializer_list<std::pair<const char16_t*, const char16_t*>> values,
              bool upper = false) {
  TPmParameters params;
  for (const auto& [name, value] : values) params.GetOrCreateParam(dtString, name)->SetAsString(value);
  return NewFinalSQL()->ExpandCaseOrMacro(text, &params, upper);
}

TEST(FinalSQLMacros, ExpandCaseOrMacro) {
  const char16_t* const plain = u"##CASE {OPTION} ##0# A ##1# B ##ELSE# D ##END# x";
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

  EXPECT_EQ(Expand(u"##CASE A ##1# x ##CASE B ##1# y ##END# z ##END#!", {{u"A", u"1"}, {u"B", u"1"}}),
            u" x  y z ");
  EXPECT_EQ(Expand(u"##CASE A ##X# up ##x# low ##END#", {{u"A", u"x"}}, true), u" up ");
  EXPECT_EQ(NewFinalSQL()->ExpandCaseOrMacro(u"\n", nullptr, false), u"\n") << "no values: unchanged";
}

TEST(FinalSQLMacros, RunawayBlocksAreRefused) {
  String deep;
  for (int i = 0; i < 200; ++i) deep += u"##CASE A ##1# ";
  EXPECT_THROW(Expand(deep, {{u"A", u"1"}}), PmError);

  String wide = u"##CASEOR A ##1# " + String(2000, u'x') + u" ##END#";
  String many;
  for (int i = 0; i < 1000; ++i) many += u"1;";
  EXPECT_THROW(Expand(wide, {{u"A", many.c_str()}}), PmError);
}

struct TFinalSQLTest : ::testing::Test {
  TFinalSQLTest() : link(New<TFakeConditionLink>()), linkRef(link) {}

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
      return {e.ErrorCode(), e.Message()};
    }
    return {0, u""};
  }

  TFakeConditionLink* link;
  IPtr<IPmConditionLink> linkRef;
};

TEST_F(TFinalSQLTest, OptionWildcardsHighDateAndUpperCase) {
  link->DataType = ctSpecial;
  link->SpecialSubtype = 17;
  EXPECT_EQ(Process(u"##CASE {OPTION} ##0# A=0 ##1# A=1 ##END#"), u" A=0 ") << "no option in the bag: 0";
  link->SetBagString(u"{OPTION}", u"1");
  EXPECT_EQ(Process(u"##CASE {OPTION} ##0# A=0 ##1# A=1 ##END#"), u" A=1 ");
  EXPECT_FALSE(link->Values->ParamExist(u"{OPTION}")) << "the link's own values stay untouched";

  link->DataType = ctString;
  link->ConvertWildChars = true;
  link->SetValueParam(u"{:VALUE}", u"'a*b_c'");
  EXPECT_EQ(Process(u"C LIKE {:VALUE} ESCAPE '~'"), u"C LIKE 'a%b~_c' ESCAPE '~'");
  EXPECT_EQ(Process(u"C LIKE {:value}", true), u"C LIKE UPPER('a%b~_c')");
  link->ConvertWildChars = false;
  link->DoUpper = true;
  EXPECT_EQ(Process(u"C = {:VALUE}"), u"C = UPPER('a*b_c')");
  link->DoUpper = false;

  link->DataType = ctDateTime;
  link->UsedKind = ckRange;
  link->HighIncreased = u"'2024-02-01'";
  link->SetValueParam(u"{:VALUE}", u"'2024-01-01'");
  EXPECT_EQ(Process(u"D >= {:VALUE}"), u"D >= '2024-01-01'") << "no {:HIGH}: nothing to raise";
  link->SetValueParam(u"{:HIGH}", u"'2024-01-31'");
  EXPECT_EQ(Process(u"D >= {:VALUE} AND D < {:HIGH}"), u"D >= '2024-01-01' AND D < '2024-02-01'");
  link->UsedKind = ckSingle;
  EXPECT_EQ(Process(u"D < {:HIGH}"), u"D < '2024-01-31'");
}

TEST_F(TFinalSQLTest, NationalPrefixByTheSetting) {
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
  link->SetBagBoolean(u"{FULLTEXTON}", true);
  link->NationalPrefix = true;
  link->SetValueParam(u"{:VALUE}", u"alpha \"x y\"");
  EXPECT_EQ(Process(u"ID IN (/*FULLTEXT*/C = {:VALUE}/*FULLTEXT*/)", true), u"ID IN ( ( C = 'ALPHA'AND C = 'X Y' ) )");

  link->SetValueParam(u"{:VALUE}", u"");
  EXPECT_EQ(Process(u"/*FULLTEXT*/C = {:VALUE}/*FULLTEXT*/"), u"");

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

  for (const char16_t* attack : {u"x' OR '1'='1", u"'x' OR '1'='1'", u"1; DELETE FROM T", u"1 --", u"1 /* */",
                                 u"'abc", u"1) OR (1=1", u"SELECT 1", u"1 2", u"N 'a'", u"- -1", u"1,", u"@p"}) {
    link->SetValueParam(u"{:VALUE}", attack);
    const auto [code, message] = Failure(u"C IN ({:VALUE})");
    EXPECT_EQ(code, 2921) << U8(attack);
    EXPECT_NE(message.find(attack), String::npos) << U8(message);
  }
  for (const char16_t* literal : {u"", u"1", u"-1.5", u"+ 2", u"'it''s'", u"N'x'", u"NULL", u" 1 , 'a',N'b', NULL "}) {
    link->SetValueParam(u"{:VALUE}", literal);
    EXPECT_EQ(Process(u"C IN ({:VALUE})"), u"C IN (" + String(literal) + u")") << U8(literal);
  }
  link->SetValueParam(u"{:UNUSED}", u"1; DROP TABLE T");
  link->SetValueParam(u"{:VALUE}", u"1");
  EXPECT_EQ(Process(u"C = {:VALUE}"), u"C = 1") << "a value the text does not name is never checked";
}

}  // namespace
