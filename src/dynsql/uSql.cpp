#include "dynsql/uSql.h"

#include <iterator>

PM_CLASS_IMPL(TPmSqlTokenizer)

namespace {

// The rules in trial order: the first that matches at the scan position decides.
// Block comments and quoted strings and names are written so that the matcher keeps a
// fixed depth and linear time: a block comment runs over any character except the line
// breaks that "." refuses besides CR and LF (VT, FF, NEL, LS, PS); a quoted text is taken
// possessively, and only when the text ends inside it does the second form give the
// backtracking answer, the quote before the last doubled pair.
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

}  // namespace

const TPmSqlTokenRule* TPmSqlTokenizer::Rules(Integer& count) {
  count = static_cast<Integer>(std::size(kRules));
  return kRules;
}

IPtr<IPmSqlTokenizer> TPmSqlTokenizer::New(const String& sql) { return ::New<TPmSqlTokenizer>(sql); }

void TPmSqlTokenizer::DefineRules(const String& data) {
  for (const TPmSqlTokenRule& r : kRules) AddRule(::New<TPmSqlRegExTokenizerRule>(data, r.Token, r.RegEx));
}
