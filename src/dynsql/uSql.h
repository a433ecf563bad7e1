// The SQL tokenizer: cuts a SQL text, as the dynamic SQL definitions hold it, into tokens
// whose values give the text back unchanged (white space and comments included).
#pragma once

#include <cstdint>

#include "dynsql/uRegExTokenizerRule.h"

enum TPmSqlToken : uint8_t {
  nstComment, nstSelect, nstInsert, nstUpdate, nstDelete, nstFrom, nstWhere, nstOrderBy, nstGroupBy, nstHaving,
  nstUnionAll, nstUnion, nstAs, nstJoin, nstLeft, nstFull, nstInner, nstOuter, nstOn, nstCase, nstWhen, nstThen,
  nstElse, nstEnd, nstNull, nstNot, nstAnd, nstOr, nstSet, nstLeftParen, nstRightParen, nstDot, nstComma,
  nstAsterisk, nstSlash, nstPlus, nstMinus, nstConcat, nstEqual, nstNotEqual, nstLessThan, nstGreaterThan,
  nstParameter, nstColon, nstReplacement1, nstReplacement2, nstReplacement3, nstSectionALL, nstSectionIB,
  nstSectionORA, nstSectionMS, nstLeftBrace, nstRightBrace, nstWhiteSpace, nstNumber, nstString, nstIdent,
  nstBegin,  // made by no rule: BEGIN is an identifier
  nstSetNoCountOn, nstLeftSquareBracket, nstRightSquareBracket, nstLineComment, nstSemicolon
};

struct IPmSqlTokenizer : IPmTokenizer<TPmSqlToken> {
  static constexpr TGUID IID = "{4F2C8A61-D3E5-4B79-9A10-C6B2E8D4F037}"_guid;
};

// One rule of the SQL tokenizer: a token kind and its expression.
struct TPmSqlTokenRule {
  TPmSqlToken Token;
  const char16_t* RegEx;
};

class TPmSqlTokenizer : public TImplements<TPmTokenizer<TPmSqlToken>, IPmSqlTokenizer> {
  PM_CLASS(TPmSqlTokenizer, TImplements<TPmTokenizer<TPmSqlToken>, IPmSqlTokenizer>)
 public:
  using TPmSqlRegExTokenizerRule = TPmRegExTokenizerRule<TPmSqlToken>;

  // The first token is scanned here: ENotMatched when the text begins with a character
  // that no rule accepts.
  static IPtr<IPmSqlTokenizer> New(const String& sql);

  // The 62 rules in trial order.
  static const TPmSqlTokenRule* Rules(Integer& count);

  using TImplements::TImplements;
  void First() override { TPmTokenizer::First(); }
  void Next() override { TPmTokenizer::Next(); }
  IPtr<IPmTokenizerToken<TPmSqlToken>> GetCurrent() override { return TPmTokenizer::GetCurrent(); }
  bool Eof() override { return TPmTokenizer::Eof(); }
  String GetData() override { return TPmTokenizer::GetData(); }
  Integer GetPosition() override { return TPmTokenizer::GetPosition(); }

 protected:
  void DefineRules(const String& data) override;
};
