#include "dynsql/uSql.h"

#include <array>
#include <iterator>
#include <optional>

PM_CLASS_IMPL(TPmSqlTokenizer)

namespace {

// The rules in trial order: the first that matches at the scan position decides.
// Block comments and quoted strings and names are written so that the matcher keeps a
// fixed depth and linear time: a block comment runs over any character except the line
// breaks that "." refuses besides CR and LF (VT, FF, NEL, LS, PS); a quoted text is taken
// possessively, and only when the text ends inside it does the second form give the
// backtracking answer, the quote before the last doubled pair.
// The characters "." does not match (every line break), and those of them that a block
// comment does not run over.
const String kLineBreaks = u"\r\n\x0B\x0C\x85\u2028\u2029";
const String kCommentBreaks = u"\x0B\x0C\x85\u2028\u2029";

constexpr TPmSqlTokenRule kRules[] = {
    {nstComment, u"/\\*[^\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]*?\\*/"},
    {nstSelect, u"\\bSELECT\\b"},
    {nstInsert, u"\\bINSERT\\b"},
    {nstUpdate, u"\\bUPDATE\\b"},
    {nstDelete, u"\\bDELETE\\b"},
    {nstFrom, u"\\bFROM\\b"},
    {nstWhere, u"\\bWHERE\\b"},
    {nstOrderBy, u"\\bORDER\\s+BY\\b"},
    {nstGroupBy, u"\\bGROUP\\s+BY\\b"},
    {nstHaving, u"\\bHAVING\\b"},
    {nstUnionAll, u"\\bUNION\\s+ALL\\b"},
    {nstUnion, u"\\bUNION\\b"},
    {nstAs, u"\\bAS\\b"},
    {nstJoin, u"\\bJOIN\\b"},
    {nstLeft, u"\\bLEFT\\b"},
    {nstFull, u"\\bFULL\\b"},
    {nstInner, u"\\bINNER\\b"},
    {nstOuter, u"\\bOUTER\\b"},
    {nstOn, u"\\bON\\b"},
    {nstCase, u"\\bCASE\\b"},
    {nstWhen, u"\\bWHEN\\b"},
    {nstThen, u"\\bTHEN\\b"},
    {nstElse, u"\\bELSE\\b"},
    {nstEnd, u"\\bEND(?!\\$)\\b"},
    {nstNull, u"\\bNULL\\b"},
    {nstNot, u"\\bNOT\\b"},
    {nstAnd, u"\\bAND\\b"},
    {nstOr, u"\\bOR\\b"},
    {nstSetNoCountOn, u"\\bSET\\s+NOCOUNT\\s+ON\\b"},
    {nstSet, u"\\bSET\\b"},
    {nstLeftParen, u"\\("},
    {nstRightParen, u"\\)"},
    {nstDot, u"\\."},
    {nstComma, u","},
    {nstSemicolon, u";"},
    {nstAsterisk, u"\\*"},
    {nstSlash, u"/"},
    {nstPlus, u"\\+"},
    {nstLineComment, u"\\-\\-[^\\n]*(?:\\n|$)"},
    {nstMinus, u"-"},
    {nstConcat, u"\\|\\|"},
    {nstEqual, u"="},
    {nstNotEqual, u"<>|!="},
    {nstLessThan, u"<"},
    {nstGreaterThan, u">"},
    {nstLeftSquareBracket, u"\\["},
    {nstRightSquareBracket, u"\\]"},
    {nstParameter,
     u"\\:(?:\"(?:[^\"]|\"\")*+\"|\"(?=(?:[^\"]|\"\")*+\\z)[\\s\\S]*\"(?=\"[^\"]*+\\z)|[_a-z][_a-z0-9$]*)"},
    {nstColon, u"\\:"},
    {nstReplacement1, u"\\{\\$.+?\\}"},
    {nstReplacement2, u"(?<!@)\\{.+?\\}"},
    {nstReplacement3, u"%.+?%"},
    {nstSectionALL, u"#ALL"},
    {nstSectionIB, u"#IB"},
    {nstSectionORA, u"#ORA"},
    {nstSectionMS, u"#MS"},
    {nstLeftBrace, u"\\{"},
    {nstRightBrace, u"\\}"},
    {nstWhiteSpace, u"\\s*"},
    {nstNumber, u"\\d+(?:\\.\\d+)?"},
    {nstString, u"'(?:[^']|'')*+'|'(?=(?:[^']|'')*+\\z)[\\s\\S]*'(?='[^']*+\\z)"},
    {nstIdent,
     u"(?:\"(?:[^\"]|\"\")*+\"|\"(?=(?:[^\"]|\"\")*+\\z)[\\s\\S]*\"(?=\"[^\"]*+\\z)|[_a-z@#][_a-z0-9$@#]*)"},
};

// The characters each rule can begin with, worked out once for the process: a token is then
// tried only against the rules that can start at its first character, in their order.
const std::array<std::optional<std::bitset<128>>, std::size(kRules)>& FirstCodeUnits() {
  static const auto units = [] {
    std::array<std::optional<std::bitset<128>>, std::size(kRules)> r;
    for (size_t i = 0; i < std::size(kRules); ++i) {
      std::bitset<128> set;
      if (TPmRegEx::FirstCodeUnits(kRules[i].RegEx, kTokenizerRegExOptions, set)) r[i] = set;
    }
    return r;
  }();
  return units;
}

}  // namespace

const TPmSqlTokenRule* TPmSqlTokenizer::Rules(Integer& count) {
  count = static_cast<Integer>(std::size(kRules));
  return kRules;
}

IPtr<IPmSqlTokenizer> TPmSqlTokenizer::New(const String& sql) { return ::New<TPmSqlTokenizer>(sql); }

void TPmSqlTokenizer::DefineRules(const String& data) {
  const auto& units = FirstCodeUnits();
  for (size_t i = 0; i < std::size(kRules); ++i) {
    IPtr<TPmSqlRegExTokenizerRule> rule = ::New<TPmSqlRegExTokenizerRule>(SharedData(), kRules[i].Token, kRules[i].RegEx);
    if (units[i]) rule->SetFirstCodeUnits(&*units[i]);
    // The marks closed on their line and the block comment: see SetCloser.
    switch (kRules[i].Token) {
      case nstComment: rule->SetCloser(u"*/", 2, kCommentBreaks, 2); break;
      case nstReplacement1: rule->SetCloser(u"}", 3, kLineBreaks, 2); break;
      case nstReplacement2: rule->SetCloser(u"}", 2, kLineBreaks, 1); break;
      default: break;
    }
    AddRule(rule);
  }
}
