// What only the evaluator's own sources share: the error codes it names, the mapping of an
// exception to a protected evaluation's record, and the parser's and operators' helpers.
#pragma once

#include <string_view>

#include "backend/iObjectSpaces.h"
#include "expressions/xpexpr.h"
#include "runtime/uError.h"

// --- Error codes ---

// The typed evaluations raise this code with the error text and the expression.
constexpr Integer XpEvalErrorCode = 15600;
// A backend error that the evaluations raise again unchanged.
constexpr Integer XpPassedBackendCode = 10502;
// The codes that EvalCondition raises again after filling its record; their meaning belongs
// to the code that raises them.
constexpr Integer XpConditionPassedCodes[] = {15000, 15001};

// Runs AWork; an exception of the exception class lands in ARecord (a data-protection denial
// apart from the others) and AOnPmError, given a PmError, says whether it leaves again after
// the record is filled. Objects that are no exceptions pass unchanged.
template <class TRecord, class TWork, class TOnPmError>
void XpCatchIntoRecord(TRecord& ARecord, TWork&& AWork, TOnPmError&& AOnPmError) {
  try {
    AWork();
  } catch (const EDataProtection& e) {
    ARecord.ExceptionType = PmEvETDataProtection;
    ARecord.ExceptionError = e.Message();
  } catch (const Exception& e) {
    ARecord.ExceptionType = PmEvETException;
    ARecord.ExceptionError = e.Message();
    // Recorded; the codes the caller names leave again.
    if (auto* pe = dynamic_cast<const PmError*>(&e); pe && AOnPmError(*pe)) throw;
  }
}
template <class TRecord, class TWork>
void XpCatchIntoRecord(TRecord& ARecord, TWork&& AWork) {
  XpCatchIntoRecord(ARecord, AWork, [](const PmError&) { return false; });
}

// --- Texts of the language only the evaluator gives ---

extern const Char* const rsXpMissing;            // "Chybějící %s"
extern const Char* const rsXpBadNumber;          // "Nedovolený znak v numerické konstantě \"%s\""
extern const Char* const rsXpBoolOperator;       // "Operátor %s není kompatibilní s boolovským výrazem"
extern const Char* const rsXpNumOperator;        // "... s numerickým výrazem"
extern const Char* const rsXpStrOperator;        // "... se znakovým výrazem"
extern const Char* const rsXpBoolAdd;
extern const Char* const rsXpStrSub;
extern const Char* const rsXpBoolSub;
extern const Char* const rsXpStrMul;
extern const Char* const rsXpBoolMul;
extern const Char* const rsXpDivByZero;
extern const Char* const rsXpStrDiv;
extern const Char* const rsXpBoolDiv;
extern const Char* const rsXpUnknownFieldType;   // "Neznámý typ položky: %s"
extern const Char* const rsXpNotPrepared;        // "Evaluátor není připraven"
extern const Char* const rsXpNotNumeric;         // "Není numerická hodnota"
extern const Char* const rsXpNotBoolean;         // "Není boolovská hodnota"
extern const Char* const rsXpMultiPointField;  // "Pro vyhodnocení výrazu musí být na tiskové sestavě ..."
extern const Char* const rsXpBadParameters;  // "Špatné parametry pro %s"
extern const Char* const rsXpRecursion;      // "Rekurzivní volání není dovoleno"

// --- Results ---

// Integers as plain digits, doubles in the general form (15 digits, the process-wide
// decimal separator), texts as they are, Booleans "Ano"/"Ne"; an error result raises
// "Chyba ve výrazu: %s".
String XpEvResultToString(const TXpEvResult& AResult);
// Brings both operands to one kind: integer with double gives doubles, any other pair of
// different kinds gives texts.
void UnifyOperandTypes(TXpEvResult& ALeft, TXpEvResult& ARight);
// Equal kinds and equal values, texts with letter case, doubles at 6 decimal places; an
// error never matches.
bool SameCaseValue(const TXpEvResult& A, const TXpEvResult& B);
// The evaluated arguments of a call: a list that does not own its objects.
struct TXpEvArgList {
  static IPtr<IPmList<TXpEvResultClass*>> New();
};

// --- The scan shared by every level of the parser ---

// The quote, depth and bracket states of a scan; Step takes the character at the
// current position before that position is tested.
struct TXpScanState {
  bool InQuote = false;
  bool InBrackets = false;
  Integer Depth = 0;
  void Step(Char c) {
    if (c == u'\'') {
      if (!InBrackets) InQuote = !InQuote;
    } else if (InBrackets) {
      if (c == u']') InBrackets = false;
    } else if (!InQuote) {
      if (c == u'(') ++Depth;
      else if (c == u')') --Depth;
      else if (c == u'[') InBrackets = true;
    }
  }
  bool TopLevel() const { return Depth == 0 && !InQuote && !InBrackets; }
};

// A part of the text the parser works on: a view of the one text, read with the signs of
// the sum level ("+" and "-", SwapSum) or of the product level ("*" and "/", SwapProduct)
// exchanged at every top-level position, as the rest of a chain after its second sign is
// read. Every part begins where a scan stands at top level, so the exchanges stay lazy.
struct TXpPiece {
  static constexpr uint8_t SwapSum = 1;
  static constexpr uint8_t SwapProduct = 2;
  std::u16string_view Text;
  uint8_t Swapped = 0;
  TXpPiece Sub(size_t APos, size_t ACount = std::u16string_view::npos) const {
    return {Text.substr(APos, ACount), Swapped};
  }
  // The text as it reads, exchanges made.
  String ToString() const;
};

