/*
 * Parses expression text into a queue of elements in prefix order, an operator before its
 * operands, and computes a result from it. EvalCondition and EvalDisplay clean the text, then
 * Prepare parses it level by level from comparison down to operand, and Value evaluates the queue.
 * Where the elements allow it, Prepare also flattens the queue into steps over a stack of numbers,
 * which must give the same results as the elements' own Value. Faults in the text become error
 * elements inside the queue, so they show up as error results at evaluation. Conditional functions
 * keep their arguments as texts and evaluate them on clones of the evaluator, and an environment
 * adds named functions with bodies of their own.
 */
#include "expressions/xpexpr.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <typeinfo>

#include "appservices/iAppContextGlobal.h"
#include "appservices/iPellamClientACe.h"
#include "backend/iObjectSpaces.h"
#include "backend/iTCPComm.h"
#include "controls/uNCLDlgFunc.h"
#include "expressions/iReportChannels.h"
#include "expressions/uReportChannelsACe.h"
#include "expressions/xpexprImpl.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/iZOZFloats.h"
#include "runtime/iZOZGuids.h"
#include "runtime/iZOZStrings.h"
#include "runtime/uCoreFunc.h"
#include "runtime/uError.h"
#include "sys/system/Filer.h"
#include "sys/system/FloatText.h"
#include "sys/system/Format.h"
#include "sys/system/LocaleText.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TXpEvResultClass)
PM_CLASS_IMPL(TXpFiFo)
PM_CLASS_IMPL(TXpEvElement)
PM_CLASS_IMPL(TXpEvElementOperator)
PM_CLASS_IMPL(TXpEvElementConstant)
PM_CLASS_IMPL(TXpEvElementString)
PM_CLASS_IMPL(TXpEvElementError)
PM_CLASS_IMPL(TXpEvElementNegate)
PM_CLASS_IMPL(TXpEvElementArgumentEnd)
PM_CLASS_IMPL(TXpEvElementDataField)
PM_CLASS_IMPL(TXpEvElementMultiPointField)
PM_CLASS_IMPL(TXpEvElementFunction)
PM_CLASS_IMPL(TXpEvConditionalFunction)
PM_CLASS_IMPL(TXpEvaluator)

const Char* const rsXpSyntaxError = u"Chyba ve výrazu: %s";
const Char* const rsXpMissing = u"Chybějící %s";
const Char* const rsXpBadNumber = u"Nedovolený znak v numerické konstantě \"%s\"";
const Char* const rsXpMissingOperand =
    u"Neúplný příkaz. (Ve funkci nebo ve výrazu chybí nějaký parametr (položka) nebo jej nelze dohledat.)";
const Char* const rsXpBoolOperator = u"Operátor %s není kompatibilní s boolovským výrazem";
const Char* const rsXpNumOperator = u"Operátor %s není kompatibilní s numerickým výrazem";
const Char* const rsXpStrOperator = u"Operátor %s není kompatibilní se znakovým výrazem";
const Char* const rsXpBoolAdd = u"Nelze přičíst boolovský výraz";
const Char* const rsXpStrSub = u"Nelze odečíst znakový výraz";
const Char* const rsXpBoolSub = u"Nelze odečíst boolovský výraz";
const Char* const rsXpStrMul = u"Nelze násobit znakový výraz";
const Char* const rsXpBoolMul = u"Nelze násobit boolovský výraz";
const Char* const rsXpDivByZero = u"Nelze dělit nulou";
const Char* const rsXpStrDiv = u"Nelze dělit znakový výraz";
const Char* const rsXpBoolDiv = u"Nelze dělit boolovský výraz";
const Char* const rsXpUnknownFieldType = u"Neznámý typ položky: %s";
const Char* const rsXpNotPrepared = u"Evaluátor není připraven";
const Char* const rsXpNotNumeric = u"Není numerická hodnota";
const Char* const rsXpNotBoolean = u"Není boolovská hodnota";

namespace {

using TXpText = std::u16string_view;

constexpr Char cArgumentSeparator = u',';
// A second character that the sum level and ParseOperand read as a minus.
constexpr Char cAltMinus = u'\u0096';

String Fmt1(const Char* AFormat, const String& AArg) { return Format(AFormat, {AArg}); }

Char LowerAscii(Char c) { return (c >= u'A' && c <= u'Z') ? Char(c + 32) : c; }

// Letter case ignored; the words compared are plain ASCII, which no other letter folds to.
bool SameWordAt(const String& s, size_t at, std::u16string_view word) {
  // The word must be passed in lower case, since only the letters of the text are folded.
  if (at + word.size() > s.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (LowerAscii(s[at + k]) != word[k]) return false;
  return true;
}

TXpText TrimBlanks(TXpText t) {
  while (!t.empty() && t.front() == u' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == u' ') t.remove_suffix(1);
  // The result is a view of the same text, so it lives no longer than that text. Only the blank is
  // cut, not tabs or line ends.
  return t;
}

bool IsWordBoundary(Char c) {
  // Letters, digits, the dot and the underscore are not listed, so the "and" in "brand", "x_and"
  // or "t.and" is not taken for an operator.
  switch (c) {
    case u',': case u':': case u';': case u'!': case u'?': case u'-': case u'+': case u'*': case u'/':
    case u'=': case u'%': case u'\u00A7': case u'~': case u'|': case u'\\': case u'\'': case u'"':
    case u'<': case u'>': case u'(': case u')': case u'{': case u'}': case u'[': case u']': case u' ':
    case u'\t': case u'\r': case u'\n':
      return true;
    default:
      return false;
  }
}

}  // namespace

// --- Results ---

String XpEvResultToString(const TXpEvResult& AResult) {
  switch (AResult.Kind) {
    case resInt: return IntToStr(AResult.intResult);
    case resDouble: return FloatToStr(AResult.dblResult);
    case resString: return AResult.strResult;
    case resBool: return BoolToYesNo(AResult.booResult);
    // An error has no text form: its message is thrown inside the syntax error text. Callers that
    // want to keep an error as a result must test the kind first.
    default: throw Exception(Fmt1(rsXpSyntaxError, AResult.strResult));
  }
}

void XpEvErrorResult(TXpEvResult& AResult, const String& AMessage) {
  // The message shares strResult with text values, so the kind alone tells a message from a text.
  // The number fields stay as they were.
  AResult.Kind = resError;
  AResult.strResult = AMessage;
}

void UnifyOperandTypes(TXpEvResult& ALeft, TXpEvResult& ARight) {
  // An integer meeting a float becomes a float; any other mixed pair meets as two texts. So 1 +
  // 'a' gives "1a", and 10 < '9' compares "10" with "9" and is true. Neither side may be an error,
  // because the conversion to text throws for one.
  if (ALeft.Kind == ARight.Kind) return;
  if (ALeft.Kind == resInt && ARight.Kind == resDouble) {
    ALeft.Kind = resDouble;
    ALeft.dblResult = static_cast<double>(ALeft.intResult);
  } else if (ALeft.Kind == resDouble && ARight.Kind == resInt) {
    ARight.Kind = resDouble;
    ARight.dblResult = static_cast<double>(ARight.intResult);
  } else {
    // The text is made while Kind still names the old type. With Kind set first, the conversion
    // would return the old strResult instead of the number.
    ALeft.strResult = XpEvResultToString(ALeft);
    ALeft.Kind = resString;
    ARight.strResult = XpEvResultToString(ARight);
    ARight.Kind = resString;
  }
}

// --- Text helpers ---

Integer SecondDotPosition(const String& AText) {
  // Counts from 1, with 0 for fewer than two dots: "A.B.C" gives 4.
  bool seen = false;
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != u'.') continue;
    if (seen) return static_cast<Integer>(i + 1);
    seen = true;
  }
  return 0;
}

void StripExpressionComments(String& AText) {
  // Works in place: w never runs ahead of r. A brace inside quotes is plain text, and an
  // apostrophe inside a comment does not open a quote. Comments do not nest, so "{a{b}c}" leaves
  // "c}", and one that is not closed swallows the rest of the text.
  bool inComment = false, inQuote = false;
  size_t w = 0;
  for (size_t r = 0; r < AText.size(); ++r) {
    const Char c = AText[r];
    if (inComment) {
      if (c == u'}') inComment = false;
      continue;
    }
    if (c == u'\'') {
      inQuote = !inQuote;
    } else if (c == u'{' && !inQuote) {
      inComment = true;
      continue;
    }
    AText[w++] = c;
  }
  AText.resize(w);
}

String NormalizeExpressionText(String& AText, Char ADelimiter) {
  // Cuts the first statement off AText, leaves the remainder there and returns the statement
  // without blanks outside quotes, and with and, or and not in lower case between single blanks.
  // With ';' as the delimiter, "a  AND b; c" returns "a and b" and leaves " c" in AText.
  String s = AText;
  const size_t n = s.size();
  if (n == 0) return String();

  // The first statement, with the stand-alone words marked.
  bool inQuote = false;
  size_t a = 0;
  for (;;) {
    if (a + 1 < n && s[a] == u'\r' && s[a + 1] == u'\n' && !inQuote) {
      // The same position is looked at again after the replacement. It now holds a blank, which
      // matches neither this test nor the next, so the loop moves on.
      s[a] = s[a + 1] = u' ';
      continue;
    }
    if (s[a] == u'\t' && !inQuote) {
      s[a] = u' ';
      continue;
    }
    if (a + 1 < n && s[a] == u'\'' && s[a + 1] == u'\'') {
      // A doubled apostrophe is stepped over as a pair and leaves the quote state alone. The
      // position is held at the last character, so that the end test below is still met.
      a = std::min(a + 2, n - 1);
      continue;
    }
    if (s[a] == u'\'') inQuote = !inQuote;
    if (!inQuote) {
      const bool startsWord = a == 0 || IsWordBoundary(s[a - 1]);
      if (startsWord && a + 3 <= n && (a + 3 == n || IsWordBoundary(s[a + 3]))) {
        // Each word is overwritten with as many control characters as it has letters, so n and the
        // positions stay right. The marks survive the removal of blanks, which would otherwise
        // turn "a and b" into "aandb".
        if (SameWordAt(s, a, u"and")) s.replace(a, 3, 3, u'\u0002');
        else if (SameWordAt(s, a, u"not")) s.replace(a, 3, 3, u'\u0001');
      }
      if (startsWord && a + 2 <= n && (a + 2 == n || IsWordBoundary(s[a + 2])) && SameWordAt(s, a, u"or"))
        s.replace(a, 2, 2, u'\u0003');
    }
    // A delimiter inside quotes does not end the statement. Without any delimiter the whole text
    // is the statement and AText ends up empty.
    if (a == n - 1 || (!inQuote && s[a] == ADelimiter)) break;
    ++a;
  }
  String stmt = s.substr(0, a + 1);
  AText = s.substr(a + 1);
  if (!stmt.empty() && stmt.back() == ADelimiter) stmt.pop_back();
  // Line ends are trimmed here as well, because only the pair of both characters was turned into
  // blanks above.
  auto isEndBlank = [](Char c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  size_t b = 0, e = stmt.size();
  while (b < e && isEndBlank(stmt[b])) ++b;
  while (e > b && isEndBlank(stmt[e - 1])) --e;
  stmt = stmt.substr(b, e - b);

  // No blanks outside quoted strings.
  String out;
  out.reserve(stmt.size());
  inQuote = false;
  for (size_t i = 0; i < stmt.size();) {
    const Char c = stmt[i];
    if (c == u' ' && !inQuote) {
      ++i;
      continue;
    }
    if (c == u'\'' && i + 1 < stmt.size() && stmt[i + 1] == u'\'') {
      out += u"''";
      i += 2;
      continue;
    }
    if (c == u'\'') inQuote = !inQuote;
    out += c;
    ++i;
  }

  // The marks become words with a blank on each side, the shape that ParseBinaryLevel looks for
  // when it searches for "or" and "and".
  out = StringReplace(out, u"\u0001\u0001\u0001", u" not ", rfReplaceAll);
  out = StringReplace(out, u"\u0002\u0002\u0002", u" and ", rfReplaceAll);
  out = StringReplace(out, u"\u0003\u0003", u" or ", rfReplaceAll);
  return out;
}

// --- The scan ---

Integer FindArgumentSeparator(const String& AText) {
  TXpScanState st;
  // Gives the position of the first comma outside nested text, counted from 1: "a,f(b,c)" gives 2,
  // and "f(b,c)" gives 0. The last character is not tested, so a comma at the very end does not
  // count.
  for (size_t i = 0; i + 1 < AText.size(); ++i) {
    st.Step(AText[i]);
    if (st.TopLevel() && AText[i] == cArgumentSeparator) return static_cast<Integer>(i + 1);
  }
  return 0;
}

String SwapTopLevelSigns(const String& AText, Char AX, Char AY) {
  // Signs inside parentheses stay, since they belong to a sub-expression that is read on its own:
  // exchanging plus and minus in "a+b-(c+d)" gives "a-b+(c+d)".
  String r = AText;
  TXpScanState st;
  for (Char& c : r) {
    st.Step(c);
    if (!st.TopLevel()) continue;
    if (c == AX) c = AY;
    else if (c == AY) c = AX;
  }
  return r;
}

String TXpPiece::ToString() const {
  // A piece is a view of the text plus flags for signs that still have to be exchanged. The
  // exchange is written out here, for the readers that need a real text, so splitting a chain
  // copies nothing.
  String r(Text);
  if (Swapped & SwapSum) r = SwapTopLevelSigns(r, u'+', u'-');
  if (Swapped & SwapProduct) r = SwapTopLevelSigns(r, u'*', u'/');
  return r;
}

namespace {

// The first top-level position among the second to the last but one whose test gives an
// operator length; npos when none.
template <class Test>
size_t ScanOperator(TXpText t, Test test, size_t& opLength) {
  TXpScanState st;
  const size_t n = t.size();
  // The first character steps the state but is not tested, since a sign there belongs to the
  // operand. The last is left out because nothing could follow it, which also lets a test read t[i
  // + 1] without a check of its own.
  for (size_t i = 0; i + 1 < n; ++i) {
    st.Step(t[i]);
    if (i == 0 || !st.TopLevel()) continue;
    opLength = test(i);
    if (opLength) return i;
  }
  return TXpText::npos;
}

}  // namespace

// --- The queue ---

TXpFiFo::~TXpFiFo() {
  // The queue owns its elements, so a pointer taken from it is dead once the queue is freed.
  for (TXpEvElement* e : FiFo) FreeObj(e);
}

void TXpFiFo::Put(TXpEvElement* AElement) {
  // The queue owns the element from the moment of the call: if push_back throws, the guard frees
  // it. Callers can therefore pass a new element directly.
  TScopeExit free([AElement] { FreeObj(AElement); });
  FiFo.push_back(AElement);
  free.Dismiss();
}

TXpEvElement* TXpFiFo::GetAndFree() {
  if (FiFo.empty()) return nullptr;
  TXpEvElement* e = FiFo.front();
  // Despite the name the element is not freed; it passes to the caller. The read position moves
  // back by one, so that it still points at the same next element.
  FiFo.erase(FiFo.begin());
  if (FNextItem > 0) --FNextItem;
  return e;
}

// --- Elements ---

TXpEvResult TXpEvElement::Value(TXpFiFo* AFiFo) {
  // An error without a message, the answer of an element that has no value of its own or lacks its
  // operand.
  TXpEvResult r;
  r.Kind = resError;
  return r;
}

TXpEvResult TXpEvElementString::Value(TXpFiFo* AFiFo) {
  TXpEvResult r;
  r.Kind = resString;
  r.strResult = FValue;
  return r;
}

TXpEvResult TXpEvElementError::Value(TXpFiFo* AFiFo) {
  TXpEvResult r;
  XpEvErrorResult(r, FErrorMessage);
  return r;
}

namespace {

TXpEvResult Operand(TXpFiFo* AFiFo) {
  // The element fetched here takes its own operands from the queue in turn, so one call consumes a
  // whole sub-expression. At the end of the queue the result is an error.
  if (TXpEvElement* e = AFiFo->Get()) return e->Value(AFiFo);
  TXpEvResult r;
  XpEvErrorResult(r, rsXpMissingOperand);
  return r;
}

const Char* OperatorText(TXpEvOperator AOp) {
  using enum TXpEvOperator;
  switch (AOp) {
    case opLess: return u"<";
    case opLessOrEqual: return u"<=";
    case opGreater: return u">";
    case opGreaterOrEqual: return u">=";
    case opOr: return u"OR";
    case opAnd: return u"AND";
    default: return u"";
  }
}

template <class T>
bool Compare(TXpEvOperator AOp, const T& l, const T& r) {
  using enum TXpEvOperator;
  switch (AOp) {
    case opLess: return l < r;
    case opLessOrEqual: return l <= r;
    case opGreater: return l > r;
    case opGreaterOrEqual: return l >= r;
    case opEqual: return l == r;
    // Everything but the listed operators counts as unequal, so callers first make sure that the
    // operator is a relational one. With a NaN on either side this answer is true and all the
    // others are false.
    default: return !(l == r);
  }
}

// Sums, differences and products are computed unsigned and turned back here, because signed
// overflow is undefined in C++. The largest Int64 plus 1 gives the smallest.
Int64 Wrap(UInt64 v) { return static_cast<Int64>(v); }

// Both operands are read before either is looked at: there is no short circuit.
TXpEvResult ApplyOperator(TXpEvOperator AOp, TXpEvResult l, TXpEvResult r) {
  using enum TXpEvOperator;
  // Errors are passed on before the types are unified, as turning an error into text would throw.
  // When both operands are errors, the left one's message is reported.
  if (l.Kind == resError) return l;
  if (r.Kind == resError) return r;
  UnifyOperandTypes(l, r);
  TXpEvResult res;
  res.Kind = l.Kind;
  auto boolean = [&res](bool v) {
    res.Kind = resBool;
    res.booResult = v;
  };
  auto error = [&res](const String& msg) { XpEvErrorResult(res, msg); };
  // Both tests lean on the order of the enumeration: the ordering operators first, then equal and
  // unequal, then the rest. An operator inserted among them would be treated as a relational one.
  const bool relational = AOp <= opUnequal;
  const bool ordering = AOp <= opGreaterOrEqual;

  switch (l.Kind) {
    case resInt: {
      const UInt64 a = static_cast<UInt64>(l.intResult), b = static_cast<UInt64>(r.intResult);
      if (relational) {
        boolean(Compare(AOp, l.intResult, r.intResult));
        break;
      }
      // On integers or and and work bit by bit, so 6 and 3 gives 2. A division always leaves the
      // integers: 7 / 2 gives the float 3.5.
      switch (AOp) {
        case opPlus: res.intResult = Wrap(a + b); break;
        case opMinus: res.intResult = Wrap(a - b); break;
        case opMul: res.intResult = Wrap(a * b); break;
        case opOr: res.intResult = l.intResult | r.intResult; break;
        case opAnd: res.intResult = l.intResult & r.intResult; break;
        case opDiv:
          if (r.intResult == 0) {
            error(rsXpDivByZero);
          } else {
            res.Kind = resDouble;
            res.dblResult = static_cast<double>(l.intResult) / static_cast<double>(r.intResult);
          }
          break;
        default: break;
      }
      break;
    }
    case resDouble: {
      if (relational) {
        boolean(Compare(AOp, l.dblResult, r.dblResult));
        break;
      }
      switch (AOp) {
        case opPlus: res.dblResult = l.dblResult + r.dblResult; break;
        case opMinus: res.dblResult = l.dblResult - r.dblResult; break;
        case opMul: res.dblResult = l.dblResult * r.dblResult; break;
        case opDiv:
          if (r.dblResult == 0.0) error(rsXpDivByZero);
          else res.dblResult = l.dblResult / r.dblResult;
          break;
        case opOr: case opAnd: error(Fmt1(rsXpNumOperator, OperatorText(AOp))); break;
        default: break;
      }
      break;
    }
    case resString: {
      if (relational) {
        boolean(Compare(AOp, l.strResult, r.strResult));
        break;
      }
      // Texts can be compared and joined with plus; the arithmetic and logical operators report an
      // error that says what was tried.
      switch (AOp) {
        case opPlus:
          res.Kind = resString;
          res.strResult = l.strResult + r.strResult;
          break;
        case opMinus: error(rsXpStrSub); break;
        case opMul: error(rsXpStrMul); break;
        case opDiv: error(rsXpStrDiv); break;
        case opOr: case opAnd: error(Fmt1(rsXpStrOperator, OperatorText(AOp))); break;
        default: break;
      }
      break;
    }
    case resBool: {
      // Booleans have no order, so the ordering operators are refused before the switch; equal and
      // unequal are handled within it.
      if (ordering) {
        error(Fmt1(rsXpBoolOperator, OperatorText(AOp)));
        break;
      }
      switch (AOp) {
        case opEqual: boolean(l.booResult == r.booResult); break;
        case opUnequal: boolean(l.booResult != r.booResult); break;
        case opPlus: error(rsXpBoolAdd); break;
        case opMinus: error(rsXpBoolSub); break;
        case opMul: error(rsXpBoolMul); break;
        case opDiv: error(rsXpBoolDiv); break;
        case opOr: res.booResult = l.booResult || r.booResult; break;
        case opAnd: res.booResult = l.booResult && r.booResult; break;
        default: break;
      }
      break;
    }
    default: break;
  }
  return res;
}

// The same rules over results without their texts, into ALeft; false, with ALeft as it was,
// where the result would be a text or an error. Fields are read and written one by one: a
// record written so is never read back whole.
bool ApplyNumberOperator(TXpEvOperator AOp, TXpEvNumber& ALeft, const TXpEvNumber& ARight) {
  using enum TXpEvOperator;
  // These rules have to stay the same as those in ApplyOperator, because an expression may run
  // through either. Everything is read into locals and ALeft is written at the very end, so after
  // a false the caller can start again from the untouched operands.
  TXpEvResultType kind = ALeft.Kind;
  const Int64 li = ALeft.intResult, ri = ARight.intResult;
  double ld = ALeft.dblResult, rd = ARight.dblResult;
  const bool lb = ALeft.booResult, rb = ARight.booResult;
  if (kind != ARight.Kind) {
    if (kind == resInt && ARight.Kind == resDouble) {
      kind = resDouble;
      ld = static_cast<double>(li);
    } else if (kind == resDouble && ARight.Kind == resInt) {
      // The kind is already resDouble here; just the right number has to be promoted.
      rd = static_cast<double>(ri);
    } else {
      return false;  // they meet as texts
    }
  }
  TXpEvResultType ok = kind;
  Int64 oi = 0;
  double od = 0;
  bool ob = false;
  const bool relational = AOp <= opUnequal;
  switch (kind) {
    case resInt:
      if (relational) {
        ok = resBool;
        ob = Compare(AOp, li, ri);
        break;
      }
      switch (AOp) {
        case opPlus: oi = Wrap(static_cast<UInt64>(li) + static_cast<UInt64>(ri)); break;
        case opMinus: oi = Wrap(static_cast<UInt64>(li) - static_cast<UInt64>(ri)); break;
        case opMul: oi = Wrap(static_cast<UInt64>(li) * static_cast<UInt64>(ri)); break;
        case opOr: oi = li | ri; break;
        case opAnd: oi = li & ri; break;
        case opDiv:
          // Division by zero needs a message, which a number record cannot hold, so the case goes
          // back to ApplyOperator.
          if (ri == 0) return false;
          ok = resDouble;
          od = static_cast<double>(li) / static_cast<double>(ri);
          break;
        default: break;
      }
      break;
    case resDouble:
      if (relational) {
        ok = resBool;
        ob = Compare(AOp, ld, rd);
        break;
      }
      switch (AOp) {
        case opPlus: od = ld + rd; break;
        case opMinus: od = ld - rd; break;
        case opMul: od = ld * rd; break;
        case opDiv:
          if (rd == 0.0) return false;
          od = ld / rd;
          break;
        case opOr: case opAnd: return false;
        default: break;
      }
      break;
    case resBool:
      switch (AOp) {
        case opEqual: ob = lb == rb; break;
        case opUnequal: ob = lb != rb; break;
        case opOr: ob = lb || rb; break;
        case opAnd: ob = lb && rb; break;
        case opErr: break;
        default: return false;
      }
      break;
    default: return false;
  }
  ALeft.Kind = ok;
  ALeft.intResult = oi;
  ALeft.dblResult = od;
  ALeft.booResult = ob;
  return true;
}

template <class R>
void Negate(R& r) {
  // Serves both the not operator and whole or short results: a number changes its sign, so not 5
  // gives -5, and a boolean is inverted. The smallest Int64 wraps back to itself.
  switch (r.Kind) {
    case resInt: r.intResult = Wrap(0 - static_cast<UInt64>(r.intResult)); break;
    case resDouble: r.dblResult = -r.dblResult; break;
    case resBool: r.booResult = !r.booResult; break;
    default: r.Kind = resError; break;  // a text becomes the message
  }
}

}  // namespace

TXpEvResult TXpEvElementOperator::Value(TXpFiFo* AFiFo) {
  // Two statements fix the order, left before right. As arguments of one call they could be
  // evaluated in either order, and the operands taken from the queue would change places.
  TXpEvResult l = Operand(AFiFo);
  TXpEvResult r = Operand(AFiFo);
  return ApplyOperator(FOpCode, std::move(l), std::move(r));
}

TXpEvResult TXpEvElementNegate::Value(TXpFiFo* AFiFo) {
  TXpEvElement* e = AFiFo->Get();
  // A missing operand gives an error without a message here, unlike the operators, which report
  // rsXpMissingOperand.
  if (!e) return TXpEvElement::Value(AFiFo);
  TXpEvResult r = e->Value(AFiFo);
  Negate(r);
  return r;
}

// Receives the free notifications of the data set and the field.
class TXpEvElementDataField::TWatch : public TComponent {
 public:
  explicit TWatch(TXpEvElementDataField* AOwner) : fOwner(AOwner) {}

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    TComponent::Notification(AComponent, AOperation);
    if (AOperation == opRemove) fOwner->Gone(AComponent);
  }

 private:
  TXpEvElementDataField* fOwner;
};

TXpEvElementDataField::TXpEvElementDataField(TField* AField) {
  if (!AField) return;
  FDataSet = AField->DataSet();
  // The number of the field is remembered so that FollowDefaultFields can find it again after the
  // data set was opened anew.
  if (FDataSet) FFieldNo = FDataSet->Fields()->IndexOf(AField);
  // The watch has to exist before the calls below, since Watch does nothing without it.
  fWatch = new TWatch(this);
  Watch(FDataSet);
  TakeField(AField);
}

void TXpEvElementDataField::TakeField(TField* AField) {
  // The old field's notification is withdrawn while FField still points at it; afterwards there
  // would be no way to reach it.
  if (FField) fWatch->RemoveFreeNotification(FField);
  FField = AField;
  Watch(FField);
  fNative = nNone;
  if (AField) {
    // The exact class counts, not its ancestors: a derived class may read its value in another
    // way, and the bytes in place would then not be what its own read returns.
    const std::type_info& type = typeid(*AField);
    if (type == typeid(TIntegerField) || type == typeid(TAutoIncField)) fNative = nInt32;
    else if (type == typeid(TFloatField)) fNative = nDouble;
    else if (type == typeid(TBooleanField)) fNative = nBool16;
  }
  // The first rule that covers the class or an ancestor of it.
  if (!AField) fRule = rNone;
  else if (Is<TWideStringField>(AField)) fRule = rText;
  else if (Is<TIntegerField>(AField)) fRule = rInt;
  else if (Is<TFloatField>(AField) || Is<TBCDField>(AField)) fRule = rFloat;
  else if (Is<TBooleanField>(AField)) fRule = rBool;
  else if (Is<TDateTimeField>(AField)) fRule = rDate;
  else if (Is<TBlobField>(AField)) fRule = rText;
  else fRule = rUnknown;
}

TXpEvElementDataField::~TXpEvElementDataField() {
  // No watch means that the element was made without a field, so there is nothing to withdraw. The
  // notifications go before the watch, because the components would otherwise keep a pointer to a
  // freed one.
  if (!fWatch) return;
  if (FDataSet) fWatch->RemoveFreeNotification(FDataSet);
  if (FField) fWatch->RemoveFreeNotification(FField);
  FreeObj(fWatch);
}

void TXpEvElementDataField::Watch(TComponent* AComponent) {
  if (AComponent && fWatch) fWatch->FreeNotification(AComponent);
}

void TXpEvElementDataField::Gone(TComponent* AComponent) {
  if (AComponent == FDataSet) {
    FDataSet = nullptr;
    // Without its data set the field is not read any more, so its watch is withdrawn and the rule
    // cleared. Value then reports the missing operand.
    TakeField(nullptr);
  } else if (AComponent == FField) {
    // The field is on its way out, so it is just forgotten and TakeField, which would still call
    // into the watch for it, is not used. FFieldNo stays for the next opening.
    FField = nullptr;
    fRule = rNone;
  }
}

void TXpEvElementDataField::FollowDefaultFields() {
  // Default fields are made anew whenever the data set opens; the old ones are freed first,
  // which the watch reports, so a field still held is still the data set's.
  if (!FField && FDataSet && FDataSet->DefaultFields()) {
    TFields* fields = FDataSet->Fields();
    // The field is found by its place, not by its name. If the data set now has fewer fields, the
    // element stays without one and evaluates to an error.
    TField* now = FFieldNo >= 0 && FFieldNo < fields->Count() ? (*fields)[FFieldNo] : nullptr;
    if (now != FField) TakeField(now);
  }
}

// What the plain field's own read gives: the in-place bytes (none: null, read as 0), or
// false when the data set offers no place (the field's read then copies the value out).
template <class T>
bool TXpEvElementDataField::ReadNative(T& AValue) const {
  const Byte* data;
  if (FField->InPlaceOffset() >= 0 || !FField->GetDataInPlace(data)) return false;
  AValue = T();
  // memcpy asks nothing of the alignment or the type of the bytes, which a cast pointer would.
  if (data) std::memcpy(&AValue, data, sizeof(T));
  return true;
}

bool TXpEvElementDataField::FollowFloatField() {
  // Has to run before ReadFloat in each evaluation: it takes up a field that was made anew and
  // tells whether that field is still a float.
  FollowDefaultFields();
  return IsFloatField();
}

double TXpEvElementDataField::ReadFloat() const {
  // FField is not checked, so FollowFloatField must have returned true for this evaluation.
  double v;
  if (!(fNative == nDouble && ReadNative(v))) v = FField->AsFloat();
  return v;
}

bool TXpEvElementDataField::NumberValue(TXpEvNumber& AResult) {
  FollowDefaultFields();
  // A false leaves AResult untouched and sends the caller to Value, which handles texts, dates,
  // unknown types and the missing field. On success Kind and the one matching value are written;
  // the caller presets the rest.
  if (!FDataSet || !FField) return false;
  // A field the layer reads in place by its offset takes its inline read (AsFloat and the
  // like); the others are asked for their place once, not through their virtual reads.
  switch (fRule) {
    case rInt: {
      AResult.Kind = resInt;
      int32_t v;
      if (fNative == nInt32 && ReadNative(v)) AResult.intResult = v;
      else AResult.intResult = FField->AsLargeInt();
      return true;
    }
    case rFloat:
      AResult.Kind = resDouble;
      if (!(fNative == nDouble && ReadNative(AResult.dblResult))) AResult.dblResult = FField->AsFloat();
      return true;
    case rBool: {
      AResult.Kind = resBool;
      uint16_t v;
      // Any bit set in the two bytes means true, not just the value 1.
      if (fNative == nBool16 && ReadNative(v)) AResult.booResult = v != 0;
      else AResult.booResult = FField->AsBoolean();
      return true;
    }
    default: return false;
  }
}

TXpEvResult TXpEvElementDataField::Value(TXpFiFo* AFiFo) {
  TXpEvResult r;
  FollowDefaultFields();
  if (!FDataSet || !FField) {
    XpEvErrorResult(r, rsXpMissingOperand);
    return r;
  }
  switch (fRule) {
    case rText:
      r.Kind = resString;
      r.strResult = FField->AsString();
      break;
    case rInt:
      r.intResult = FField->AsLargeInt();
      break;
    case rFloat:
      r.Kind = resDouble;
      r.dblResult = FField->AsFloat();
      break;
    case rBool:
      r.Kind = resBool;
      r.booResult = FField->AsBoolean();
      break;
    case rDate: {
      // A date enters the expression as a formatted text, so plus joins it and the relational
      // operators compare it as text. A date of zero becomes an empty text.
      r.Kind = resString;
      const double v = FField->AsDateTime().Value;
      r.strResult = CFxFloat::IsZero6(v) ? String() : CFxDateTime::FormatDateTime(String(), TDateTime(v));
      break;
    }
    default:
      XpEvErrorResult(r, Fmt1(rsXpUnknownFieldType, FField->FieldName()));
      break;
  }
  return r;
}

TXpEvElementFunction::TXpEvElementFunction() : FArgList(TXpEvArgList::New()) {}

TXpEvElementFunction::~TXpEvElementFunction() { ReleaseArguments(); }

// WithCleanup, not a scope guard: this runs for each call of every evaluation, where the
// guard (its check of the exceptions in flight) cost a quarter of a conditional's time.
TXpEvResult TXpEvElementFunction::Value(TXpFiFo* AFiFo) {
  return WithCleanup(
      [&] {
        // The arguments come first, as both the accumulation and Calculate work from FArgList.
        // Collecting them also moves the queue past the end marker, to where the next operand
        // begins.
        CollectArguments(AFiFo);
        if (AFiFo->Aggreg()) AccumulateAggregate();
        return Calculate();
      },
      [this] { ReleaseArguments(); });
}

void TXpEvElementFunction::CollectArguments(TXpFiFo* AFiFo) {
  for (;;) {
    TXpEvElement* e = AFiFo->Get();
    // A nested call consumes its own end marker while its value is computed, so the marker seen
    // here is the one of this function. The end of the queue ends the arguments too.
    if (!e || Is<TXpEvElementArgumentEnd>(e)) return;
    auto* arg = New<TXpEvResultClass>();
    // The holder goes into the list before its value is computed. If the computation throws,
    // ReleaseArguments still finds it and frees it.
    FArgList->Add(arg);
    arg->EvResult = e->Value(AFiFo);
  }
}

TXpEvResult TXpEvElementFunction::Calculate() { return TXpEvElement::Value(nullptr); }

void TXpEvElementFunction::ReleaseArguments() {
  if (!FArgList || FArgList->GetCount() == 0) return;
  for (Integer i = 0; i < FArgList->GetCount(); ++i) FreeObj(FArgList->GetItem(i));
  // Emptying the list makes a second call harmless, such as the one from the destructor after an
  // evaluation.
  FArgList->Clear();
}

TXpEvConditionalFunction::TXpEvConditionalFunction() : fParameters(New<TStringList>()) {}

TXpEvConditionalFunction::~TXpEvConditionalFunction() {
  FreeTextEvaluators();
  FreeObj(fParameters);
}

TXpEvResult TXpEvConditionalFunction::Value(TXpFiFo* AFiFo) {
  // Nothing is read from the queue here: the arguments are texts in fParameters, and Calculate
  // evaluates just those it needs. That is why the queue may be null.
  if (AFiFo && AFiFo->Aggreg()) AccumulateAggregate();
  return Calculate();
}

void TXpEvConditionalFunction::SetEvaluator(TXpEvaluator* AValue) {
  // The kept clones were made from the former evaluator and hold its data sets and channel, so
  // none of them may serve the new one.
  FreeTextEvaluators();
  // Stands for "no channel seen yet", so that the next SetupUnchanged compares the channel itself
  // instead of trusting the count.
  fSetupChannelSets = UINT64_MAX;
  fEvaluator = AValue;
}

void TXpEvConditionalFunction::FreeTextEvaluators() {
  for (TXpEvaluator*& e : fTextEvaluators) FreeAndNil(e);
  fTextEvaluators.clear();
}

inline bool TXpEvConditionalFunction::SetupUnchanged() {
  // Asked for each argument: the texts are compared only after the channel was set again.
  if (fEvaluator->ChannelSets() != fSetupChannelSets) {
    if (fEvaluator->ReportChannel() != fSetupChannel) return false;
    // The channel was set again, but to the same name. Taking over the new count spares the text
    // comparison next time.
    fSetupChannelSets = fEvaluator->ChannelSets();
  }
  const IPtr<TXpDataSetList>& list = fEvaluator->DataSets();
  const size_t n = list ? static_cast<size_t>(list->GetCount()) : 0;
  // The data sets are compared by pointer and position, because field names are resolved in list
  // order: the same sets in another order can give another field.
  if (n != fSetupDataSets.size()) return false;
  for (size_t i = 0; i < n; ++i)
    if (list->GetItem(static_cast<Integer>(i)) != fSetupDataSets[i]) return false;
  return true;
}

TXpEvResult TXpEvConditionalFunction::EvaluateText(Integer AIndex) {
  // ResolveFunction sets the evaluator when it creates the element; without it there is neither a
  // channel nor data sets to evaluate a text with.
  if (!fEvaluator) throw EAssertionFailed(u"conditional function without its evaluator (xpexpr)");
  if (fRunning > 0) {
    // Evaluated again from within itself: a clone of its own for this run.
    TOwned<TXpEvaluator> c(fEvaluator->Clone());
    return c->Calculate(fParameters->Strings(AIndex));
  }
  if (!SetupUnchanged()) {
    // The prepared clones point at fields of the earlier data sets, so all are dropped and the
    // present setup is noted as the one that the new clones are made for.
    FreeTextEvaluators();
    fSetupChannel = fEvaluator->ReportChannel();
    fSetupChannelSets = fEvaluator->ChannelSets();
    fSetupDataSets.clear();
    if (const IPtr<TXpDataSetList>& list = fEvaluator->DataSets())
      for (Integer i = 0; i < list->GetCount(); ++i) fSetupDataSets.push_back(list->GetItem(i));
  }
  if (fTextEvaluators.size() < static_cast<size_t>(fParameters->Count()))
    fTextEvaluators.resize(static_cast<size_t>(fParameters->Count()), nullptr);
  // Taken after the resize above, since growing the vector would leave the reference dangling. A
  // nested run does not come here, as fRunning sends it to a clone of its own.
  TXpEvaluator*& e = fTextEvaluators[static_cast<size_t>(AIndex)];
  if (!e) {
    TOwned<TXpEvaluator> c(fEvaluator->Clone());
    // The clone is stored once its text is prepared. If Prepare throws, the slot stays empty and
    // the next evaluation tries again.
    c->Prepare(fParameters->Strings(AIndex));
    e = c.release();
  } else {
    // A new clone received the record through Assign; one that is reused has to be given the
    // present record before it evaluates.
    e->AssignRecord(fEvaluator);
  }
  // The clone keeps no record between evaluations.
  TValueRollback running(fRunning, fRunning + 1);
  TScopeExit detach([e] { e->AssignRecord(nullptr); });
  return e->Value();
}

// --- The evaluator ---

// Counts the parser's nesting; beyond the bound the text becomes an error element.
struct TXpNestingGuard {
  // Level is declared before Ok because members are initialised in that order: Ok then tests the
  // count that already includes this level. The count falls back when the guard leaves its scope.
  // Where Ok is false an error element already fills the operand's place, so the parser method has
  // to return at once.
  TValueRollback<Integer> Level;
  bool Ok;
  TXpNestingGuard(TXpEvaluator& AEvaluator, TXpEvResult& AResult, const TXpPiece& AText, TXpText APrefix = {})
      : Level(AEvaluator.fNesting, AEvaluator.fNesting + 1), Ok(AEvaluator.fNesting <= TXpEvaluator::MaxNesting) {
    if (!Ok) AEvaluator.PutError(AResult, Fmt1(rsXpSyntaxError, String(APrefix) + AText.ToString()));
  }
};

TXpEvaluator::~TXpEvaluator() {
  if (FPrepared) UnPrepare();
  FreeAndNil(FiFo);
}

void TXpEvaluator::PutError(TXpEvResult& AResult, const String& AMessage) {
  // The error takes the place of an operand in the queue, so the operator before it still finds
  // one. Prepare itself goes on, and the message appears when the expression is evaluated.
  FiFo->Put(New<TXpEvElementError>(AMessage));
  XpEvErrorResult(AResult, AMessage);
}

void TXpEvaluator::Prepare(const String& AExpression) {
  if (FPrepared) UnPrepare();
  // Freed apart from UnPrepare, because an earlier Prepare that threw leaves a queue behind while
  // FPrepared is still false.
  FreeAndNil(FiFo);
  fConstantQueue = fHasConstantResult = false;
  fSteps.clear();
  fFloatWalk = false;
  BeforePrepare(AExpression);
  FiFo = New<TXpFiFo>();
  fNesting = 0;
  TXpEvResult r;
  // An empty expression is read as a quoted blank, so it evaluates to a text of one blank and not
  // to an error.
  if (AExpression.empty()) ParseComparison(r, TXpPiece{u"' '"});
  else ParseComparison(r, TXpPiece{AExpression});
  // An environment's bodies are never kept as one result: its constants change in place.
  fConstantQueue = !FEnvironment;
  for (Integer i = 0; i < FiFo->Count() && fConstantQueue; ++i) {
    // The exact classes listed here depend on nothing outside the queue, so Value can compute such
    // an expression once and keep the result. One data field or function is enough to switch this
    // off.
    const TClass c = FiFo->Items(i)->ClassType();
    fConstantQueue = c == TXpEvElementConstant::StaticClass() || c == TXpEvElementOperator::StaticClass() ||
                     c == TXpEvElementString::StaticClass() || c == TXpEvElementNegate::StaticClass() ||
                     c == TXpEvElementError::StaticClass();
  }
  BuildSteps();
  // Set last: if anything above throws, the evaluator stays unprepared and Value refuses to run.
  FPrepared = true;
}

void TXpEvaluator::UnPrepare() {
  FreeAndNil(FiFo);
  FPrepared = false;
  fConstantQueue = fHasConstantResult = false;
  // The steps hold plain pointers to the elements of the queue just freed, so they must go with
  // it.
  fSteps.clear();
  fFloatWalk = false;
}

void TXpEvaluator::BuildSteps() {
  fSteps.clear();
  // Without steps Value falls back to the elements' own evaluation, so every early return here is
  // a matter of speed and not of the result.
  if (!fWalkQueue || !FiFo) return;
  std::vector<TXpStep> prefix;
  for (Integer i = 0; i < FiFo->Count(); ++i) {
    TXpEvElement* e = FiFo->Items(i);
    const TClass c = e->ClassType();
    TXpStep s{TXpStepKind::Leaf, TXpEvOperator::opErr, e};
    if (c == TXpEvElementOperator::StaticClass()) {
      s.Kind = TXpStepKind::Operator;
      s.Op = static_cast<TXpEvElementOperator*>(e)->OpCode();
    } else if (c == TXpEvElementConstant::StaticClass()) {
      s.Kind = TXpStepKind::Constant;
    } else if (c == TXpEvElementNegate::StaticClass()) {
      s.Kind = TXpStepKind::Negate;
    } else if (c == TXpEvElementDataField::StaticClass()) {
      s.Kind = TXpStepKind::Field;
    } else if (c != TXpEvElementString::StaticClass() && c != TXpEvElementError::StaticClass() &&
               !e->IsOperandLeaf()) {
      return;  // an element that reads the queue its own way
    }
    prefix.push_back(s);
  }
  // The queue is in prefix order; the walk runs the same tree in postfix order over a
  // stack, which reads the operands in the same order. A queue that lacks an operand is
  // left to the elements.
  size_t pos = 0, depth = 0, maxDepth = 0;
  // For a-b*2 the queue holds - a * b 2, and the steps become a b 2 * -. The stack grows to three
  // numbers just before the multiplication, so maxDepth is 3.
  auto emit = [&](auto& self) -> bool {
    if (pos >= prefix.size()) return false;
    const TXpStep s = prefix[pos++];
    if (s.Kind == TXpStepKind::Operator && !(self(self) && self(self))) return false;
    if (s.Kind == TXpStepKind::Negate && !self(self)) return false;
    // An operator takes two numbers and leaves one, a negation works on the top number in place,
    // and everything else adds one.
    if (s.Kind == TXpStepKind::Operator) --depth;
    else if (s.Kind != TXpStepKind::Negate) maxDepth = std::max(maxDepth, ++depth);
    fSteps.push_back(s);
    return true;
  };
  // Elements behind the first complete tree get no step, which matches the evaluation through the
  // elements: it starts at the first one and reads no further than that one asks for.
  if (!emit(emit)) {
    fSteps.clear();
    return;
  }
  // Sized once for the deepest point, so the walk moves its pointer without checking bounds.
  fStack.assign(maxDepth, TXpEvNumber());
  BuildFloatSteps();
}

void TXpEvaluator::BuildFloatSteps() {
  // Makes a second, faster form for expressions that compute with floats alone: operations over
  // one flat array of doubles. Whatever does not fit returns early with fFloatWalk false, and Walk
  // does the work.
  fFloatWalk = false;
  fFloatOps.clear();
  fFloatFields.clear();
  // An environment's constants change in place.
  if (FEnvironment || fSteps.size() > 4096) return;
  // Place is an index into the value array. At most 4096 steps come this far and each adds no more
  // than one place, so the top bit is free to mark a result whose final place is not known yet.
  struct TSlot {
    bool Int;  // an integer constant, promoted where it meets a float
    uint16_t Place;
  };
  std::vector<TSlot> stack;
  std::vector<double> constants;
  for (const TXpStep& s : fSteps)
    if (s.Kind == TXpStepKind::Field) {
      if (!static_cast<TXpEvElementDataField*>(s.Element)->IsFloatField()) return;
      fFloatFields.push_back(static_cast<TXpEvElementDataField*>(s.Element));
    }
  // The fields take the first places, so their number must be known before the first constant gets
  // its own; hence the pass of its own above.
  const size_t fields = fFloatFields.size();
  size_t nextField = 0, results = 0;
  // Constants and results get their places after the fields'; renumbered at the end.
  auto later = [](size_t AIndex) { return static_cast<uint16_t>(0x8000 | AIndex); };
  for (const TXpStep& s : fSteps) {
    switch (s.Kind) {
      case TXpStepKind::Constant: {
        const TXpEvResult& c = static_cast<TXpEvElementConstant*>(s.Element)->Constant();
        // WalkFloats returns a record whose unused fields are zero, while Walk copies a constant
        // with all its fields. A constant that holds something besides its number is therefore
        // left to Walk.
        if (!c.strResult.empty() || c.booResult || !(c.Kind == resInt || (c.Kind == resDouble && c.intResult == 0)))
          return;
        stack.push_back({c.Kind == resInt, static_cast<uint16_t>(fields + constants.size())});
        constants.push_back(c.Kind == resInt ? static_cast<double>(c.intResult) : c.dblResult);
        break;
      }
      case TXpStepKind::Field: stack.push_back({false, static_cast<uint16_t>(nextField++)}); break;
      case TXpStepKind::Negate:
        // A negated integer constant stays an integer, and this form has doubles only.
        if (stack.back().Int) return;
        fFloatOps.push_back({TXpFloatCode::Negate, stack.back().Place, 0, later(results)});
        stack.back().Place = later(results++);
        break;
      case TXpStepKind::Operator: {
        // The left operand was pushed first, so the right one is on top.
        const TSlot r = stack.back();
        stack.pop_back();
        // For P+2*3 the product 2*3 has to be computed as integers, so the whole expression is
        // given up here, not just that part.
        if (r.Int && stack.back().Int) return;  // the integers' own rules
        TXpFloatOp op{TXpFloatCode::Plus, stack.back().Place, r.Place, later(results)};
        switch (s.Op) {
          case TXpEvOperator::opPlus: break;
          case TXpEvOperator::opMinus: op.Code = TXpFloatCode::Minus; break;
          case TXpEvOperator::opMul: op.Code = TXpFloatCode::Mul; break;
          case TXpEvOperator::opDiv: op.Code = TXpFloatCode::Div; break;
          // Relational and logical operators do not yield a float, or are an error on floats.
          default: return;
        }
        fFloatOps.push_back(op);
        stack.back() = {false, later(results++)};
        break;
      }
      default: return;
    }
  }
  if (stack.size() != 1 || stack[0].Int) return;
  // With a float field P, P*2+1 has P at place 0, the constants 2 and 1 at places 1 and 2, the
  // product at 3 and the sum at 4. The marked results are shifted here by the number of fields and
  // constants, which is 3.
  const size_t first = fields + constants.size();
  auto place = [&](uint16_t& AP) {
    if (AP & 0x8000) AP = static_cast<uint16_t>(first + (AP & 0x7fff));
  };
  for (TXpFloatOp& op : fFloatOps) {
    place(op.Left);
    place(op.Right);
    place(op.Result);
  }
  fFloatResult = stack[0].Place;
  place(fFloatResult);
  fFloatValues.assign(first + results, 0.0);
  // The constants are written once and no operation has them as its result, so they hold for all
  // later walks. The fields' places are filled anew each time.
  std::copy(constants.begin(), constants.end(), fFloatValues.begin() + static_cast<long>(fields));
  fFloatWalk = true;
}

bool TXpEvaluator::WalkFloats(TXpEvNumber*& AResult) {
  // All fields are checked before the first is read. A false therefore means that nothing was
  // read, and Walk can start from the beginning.
  for (TXpEvElementDataField* f : fFloatFields)
    if (!f->FollowFloatField()) return false;
  double* const v = fFloatValues.data();
  double* out = v;
  for (TXpEvElementDataField* f : fFloatFields) *out++ = f->ReadFloat();
  for (const TXpFloatOp& op : fFloatOps) {
    const double l = v[op.Left], r = v[op.Right];
    switch (op.Code) {
      case TXpFloatCode::Plus: v[op.Result] = l + r; break;
      case TXpFloatCode::Minus: v[op.Result] = l - r; break;
      case TXpFloatCode::Mul: v[op.Result] = l * r; break;
      case TXpFloatCode::Div:
        if (r == 0.0) {
          // The error needs a full result, so the expression is run again by Walk. It gets the
          // values already read, which still stand at the front of the array, so no field is read
          // twice.
          AResult = &Walk(v);
          return true;
        }
        v[op.Result] = l / r;
        break;
      case TXpFloatCode::Negate: v[op.Result] = -l; break;
    }
  }
  // The first place exists because steps were built, and an expression has at least one operand.
  TXpEvNumber& n = fStack[0];
  n.Kind = resDouble;
  n.intResult = 0;
  n.dblResult = v[fFloatResult];
  n.booResult = false;
  n.Spill = -1;
  AResult = &n;
  return true;
}

void TXpEvaluator::SpillResult(TXpEvResult&& AResult, TXpEvNumber& AOut) {
  // Texts and errors do not fit into a TXpEvNumber, so they are kept aside and found by index; a
  // pointer would not survive the growth of the store. Kind is not set in AOut, so Spill must be
  // looked at before Kind. Used entries are overwritten by the next evaluation.
  if (fSpillUsed == fSpill.size()) fSpill.emplace_back();
  fSpill[fSpillUsed] = std::move(AResult);
  AOut.Spill = static_cast<Integer>(fSpillUsed++);
}

TXpEvResult TXpEvaluator::TakeResult(TXpEvNumber& ANumber) {
  // The stored result is moved out, so a spilled number can be taken just once.
  if (ANumber.Spill >= 0) return std::move(fSpill[static_cast<size_t>(ANumber.Spill)]);
  TXpEvResult r;
  r.Kind = ANumber.Kind;
  r.intResult = ANumber.intResult;
  r.dblResult = ANumber.dblResult;
  r.booResult = ANumber.booResult;
  return r;
}

// Everything that needs a whole result, out of line so that the walk itself stays small.
void TXpEvaluator::SpillStep(const TXpStep& AStep, TXpEvNumber& AOut) {
  switch (AStep.Kind) {
    case TXpStepKind::Constant:
      // The constant is copied because its element keeps it for the next evaluation.
      SpillResult(TXpEvResult(static_cast<TXpEvElementConstant*>(AStep.Element)->Constant()), AOut);
      break;
    // The elements that get here do not read operands from a queue, so none is passed.
    default: SpillResult(AStep.Element->Value(nullptr), AOut); break;
  }
}

void TXpEvaluator::SpillOperator(TXpEvOperator AOp, TXpEvNumber& ALeft, TXpEvNumber& ARight, TXpEvNumber& AOut) {
  TXpEvResult l = TakeResult(ALeft);
  TXpEvResult r = TakeResult(ARight);
  // Both operands have left the store before the result is written. Walk passes the left number as
  // AOut too, so writing earlier would destroy an operand.
  SpillResult(ApplyOperator(AOp, std::move(l), std::move(r)), AOut);
}

void TXpEvaluator::LeafStep(const TXpStep& AStep, TXpEvNumber& AOut) {
  TXpEvResult r = AStep.Element->Value(nullptr);
  // A number that also carries a text goes aside as a whole, since the short form would lose the
  // text.
  if ((r.Kind == resInt || r.Kind == resDouble || r.Kind == resBool) && r.strResult.empty()) {
    AOut.Kind = r.Kind;
    AOut.intResult = r.intResult;
    AOut.dblResult = r.dblResult;
    AOut.booResult = r.booResult;
    AOut.Spill = -1;
  } else {
    SpillResult(std::move(r), AOut);
  }
}

// Reads the fields in the order the elements' own Value would, each once.
TXpEvNumber& TXpEvaluator::Walk(const double* AFields) {
  TXpEvNumber* top = fStack.data();  // the next free place
  for (const TXpStep& s : fSteps) {
    switch (s.Kind) {
      case TXpStepKind::Constant: {
        const TXpEvResult& c = static_cast<TXpEvElementConstant*>(s.Element)->Constant();
        top->Spill = -1;
        if (c.Kind == resString || c.Kind == resError || !c.strResult.empty()) {
          SpillStep(s, *top);
        } else {
          top->Kind = c.Kind;
          top->intResult = c.intResult;
          top->dblResult = c.dblResult;
          top->booResult = c.booResult;
        }
        ++top;
        break;
      }
      case TXpStepKind::Field:
        // Given when WalkFloats has read the fields already; the values then stand in the order of
        // the field steps.
        if (AFields) {
          *top++ = TXpEvNumber{resDouble, false, 0, *AFields++, -1};
          break;
        }
        if (static_cast<TXpEvElementDataField*>(s.Element)->PlacedFloatValue(*top)) {
          ++top;
          break;
        }
        // NumberValue writes the kind and one value, so the others are set here first; the place
        // may still hold an earlier number.
        top->Kind = resInt;
        top->intResult = 0;
        top->dblResult = 0;
        top->booResult = false;
        top->Spill = -1;
        if (!static_cast<TXpEvElementDataField*>(s.Element)->NumberValue(*top)) SpillStep(s, *top);
        ++top;
        break;
      case TXpStepKind::Negate:
        // For a spilled number Kind in the stack is stale, so the negation works on the stored
        // result.
        if (top[-1].Spill >= 0) Negate(fSpill[static_cast<size_t>(top[-1].Spill)]);
        else Negate(top[-1]);
        break;
      case TXpStepKind::Operator: {
        // After this step back top is the right operand and the number below it is the left one,
        // which also takes the result. If the short rules refuse, they have left that number
        // unchanged, and SpillOperator applies the full ones.
        --top;
        TXpEvNumber& l = top[-1];
        if (!(l.Spill < 0 && top->Spill < 0 && ApplyNumberOperator(s.Op, l, *top))) SpillOperator(s.Op, l, *top, l);
        break;
      }
      default:
        // An element that can give a plain number does so; otherwise its whole Value is computed
        // and sorted by LeafStep.
        if (!s.Element->OperandNumber(*top)) LeafStep(s, *top);
        ++top;
        break;
    }
  }
  return fStack[0];
}

void TXpEvaluator::Reset() {
  if (!FiFo) return;
  for (Integer i = 0; i < FiFo->Count(); ++i) FiFo->Items(i)->Reset();
}

bool TXpEvaluator::IsAggreg() const {
  if (!FiFo) return false;
  for (Integer i = 0; i < FiFo->Count(); ++i)
    if (FiFo->Items(i)->IsAggreg()) return true;
  return false;
}

TXpEvResult TXpEvaluator::Value() {
  if (!FPrepared) throw Exception(rsXpNotPrepared);
  // Runs before the kept constant result is returned as well, so it happens at every evaluation.
  BeforeEvaluate();
  if (fConstantQueue && fHasConstantResult) return fConstantResult;
  if (!fSteps.empty()) {
    // Starts the store from the front again and keeps its entries for reuse. Indexes from the
    // previous evaluation lose their meaning here.
    fSpillUsed = 0;
    TXpEvNumber* walked;
    if (!(fFloatWalk && WalkFloats(walked))) walked = &Walk();
    TXpEvNumber& n = *walked;
    if (!fConstantQueue) return TakeResult(n);
    fConstantResult = TakeResult(n);
    fHasConstantResult = true;
    return fConstantResult;
  }
  // Reached without steps: the first element computes the whole expression by pulling its operands
  // from the queue, which Start has to set back to the beginning.
  TXpEvElement* first = nullptr;
  if (FiFo) {
    FiFo->Start();
    first = FiFo->Get();
  }
  if (!first) return TXpEvElement().Value(FiFo);
  if (!fConstantQueue) return first->Value(FiFo);
  if (!fHasConstantResult) {
    fConstantResult = first->Value(FiFo);
    fHasConstantResult = true;
  }
  return fConstantResult;
}

void TXpEvaluator::DoAggregate() {
  // The expression is evaluated for its side effect: in this mode the functions add the current
  // values to their aggregates, and the result is dropped. A denial is swallowed, any other
  // exception goes on, and the mode is switched off in every case.
  SetAggregate(true);
  TScopeExit reset([this] { SetAggregate(false); });
  try {
    Value();
  } catch (const EDataProtection&) {
  }
}

String TXpEvaluator::AsString() { return XpEvResultToString(Value()); }

Integer TXpEvaluator::AsInteger() {
  const TXpEvResult r = Value();
  // The low 32 bits are kept, without a range error: 4294967297 gives 1.
  if (r.Kind == resInt) return static_cast<Integer>(static_cast<uint32_t>(static_cast<UInt64>(r.intResult)));
  if (r.Kind != resDouble) throw Exception(rsXpNotNumeric);
  const double v = std::nearbyint(r.dblResult);  // ties to even
  // The upper limit is excluded because 2 to the 63rd is a double but not an Int64. A NaN fails
  // the comparisons and ends here too, before the cast that would be undefined for it.
  if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) throw EInvalidOp();
  return static_cast<Integer>(static_cast<uint32_t>(static_cast<UInt64>(static_cast<Int64>(v))));
}

double TXpEvaluator::AsFloat() {
  const TXpEvResult r = Value();
  if (r.Kind == resInt) return static_cast<double>(r.intResult);
  if (r.Kind == resDouble) return r.dblResult;
  throw Exception(rsXpNotNumeric);
}

bool TXpEvaluator::AsBoolean() {
  const TXpEvResult r = Value();
  if (r.Kind == resBool) return r.booResult;
  // Accepts the words true and false in any letter case. Numbers are refused here, whereas
  // EvalCondition takes a number other than 0 for true.
  if (r.Kind == resString) {
    const String u = AnsiUpperCase(r.strResult);
    if (u == u"TRUE") return true;
    if (u == u"FALSE") return false;
  }
  throw Exception(rsXpNotBoolean);
}

Variant TXpEvaluator::AsVariant() {
  const TXpEvResult r = Value();
  switch (r.Kind) {
    case resInt: return Variant(static_cast<long long>(r.intResult));
    case resDouble: return Variant(r.dblResult);
    case resString: return Variant(r.strResult);
    case resBool: return Variant(r.booResult);
    default: throw Exception(Fmt1(rsXpSyntaxError, r.strResult));
  }
}

void TXpEvaluator::FillDataSetsList(const IPtr<TXpDataSetList>& AList) {
  if (!AList) throw EAssertionFailed(u"FillDataSetsList: no list (xpexpr)");
  // The evaluator has a list of its own from here on, even if an empty one, so ResolveField no
  // longer takes its path for "no data sets".
  if (!FDataSets) FDataSets = CFxCollectionsFactory<TDataSet*>::NewList();
  for (Integer i = 0; i < FDataSets->GetCount(); ++i) AList->Add(FDataSets->GetItem(i));
}

void TXpEvaluator::SetDataSetsList(const IPtr<TXpDataSetList>& AList) {
  if (!AList) {
    FDataSets = nullptr;
    return;
  }
  // The data sets are added to those already held. To replace them, pass null first, as
  // PrepareFunction does.
  if (!FDataSets) FDataSets = CFxCollectionsFactory<TDataSet*>::NewList();
  const Integer count = AList->GetCount();  // the same list twice doubles it
  for (Integer i = 0; i < count; ++i) FDataSets->Add(AList->GetItem(i));
}

TXpEvResult TXpEvaluator::Calculate(const String& AExpression) {
  // Whatever expression was prepared before is gone afterwards. If Value throws, this one stays
  // prepared until the next Prepare or the destructor clears it.
  Prepare(AExpression);
  TXpEvResult r = Value();
  UnPrepare();
  return r;
}

TPmEvalConditionResult TXpEvaluator::EvalCondition(const String& ACondition) {
  TPmEvalConditionResult res;
  String text = ACondition;
  StripExpressionComments(text);
  const String stmt = NormalizeExpressionText(text, u';');
  // A missing condition counts as fulfilled. The test follows the cleaning, so a text that holds
  // nothing but a comment is blank too.
  if (uCoreFunc::IsBlankStr(stmt)) {
    res.Data = true;
    return res;
  }
  auto work = [&] {
    const TXpEvResult r = Calculate(stmt);
    switch (r.Kind) {
      case resInt: res.Data = r.intResult != 0; break;
      case resDouble: res.Data = r.dblResult != 0.0; break;
      // A text is true when it is not blank, whatever it says: the text FALSE gives true here,
      // unlike in AsBoolean.
      case resString: res.Data = !uCoreFunc::IsBlankStr(r.strResult); break;
      case resBool: res.Data = r.booResult; break;
      default:
        // An error result does not throw; it is moved into the record, and Data stays false.
        res.ExceptionType = PmEvETException;
        res.ExceptionError = r.strResult;
        break;
    }
  };
  XpCatchIntoRecord(res, work, [](const PmError& e) {
    return e.ErrorCode() == XpConditionPassedCodes[0] || e.ErrorCode() == XpConditionPassedCodes[1];
  });
  return res;
}

TPmEvalDisplayResult TXpEvaluator::EvalDisplay(const String& AExpression, const String& AFloatFormat) {
  TPmEvalDisplayResult res;
  // The raw text is tested here, so a blank expression gives an empty display. A text with nothing
  // but a comment goes on, is empty after the cleaning and shows as one blank.
  if (uCoreFunc::IsBlankStr(AExpression)) return res;
  auto work = [&] {
    String text = AExpression;
    StripExpressionComments(text);
    const TXpEvResult r = Calculate(NormalizeExpressionText(text, u';'));
    switch (r.Kind) {
      case resInt:
        // DataExt carries the number beside its text, and the readers for dates, percents and
        // colours work from it. Texts and booleans leave it at 0.
        res.DataExt = static_cast<double>(r.intResult);
        res.Data = AFloatFormat.empty() ? IntToStr(r.intResult) : ZOZFloat::FormatFloat(AFloatFormat, res.DataExt, String());
        break;
      case resDouble:
        res.DataExt = r.dblResult;
        res.Data = AFloatFormat.empty() ? FloatToStr(r.dblResult) : ZOZFloat::FormatFloat(AFloatFormat, r.dblResult, String());
        break;
      case resString:
        res.Data = r.strResult;
        res.DataIsString = true;
        break;
      case resBool:
        res.DataBool = r.booResult;
        res.Data = BoolToYesNo(r.booResult);
        break;
      default:
        res.ExceptionType = PmEvETException;
        res.ExceptionError = r.strResult;
        break;
    }
  };
  XpCatchIntoRecord(res, work, [&](const PmError& e) {
    // The callback notes the code on its way and then answers false for every error, whereas
    // EvalCondition answers true for two codes.
    res.ExceptionCode = e.ErrorCode();
    return false;
  });
  return res;
}

TXpEvaluator* TXpEvaluator::Clone() {
  // Created through the actual class, so a descendant clones into its own type. The clone is not
  // prepared; the caller prepares it with the text it needs.
  TOwned<TXpEvaluator> c(As<TXpEvaluator>(ClassType()->Create()));
  c->Assign(this);
  return c.release();
}

void TXpEvaluator::Assign(TXpEvaluator* ASource) {
  // Takes over the channel, the data sets and the record, but neither the prepared expression nor
  // the environment. The data sets are added to those the target already has, so Assign is meant
  // for a fresh evaluator.
  SetReportChannel(ASource->fReportChannel);
  IPtr<TXpDataSetList> list = CFxCollectionsFactory<TDataSet*>::NewList();
  ASource->FillDataSetsList(list);
  SetDataSetsList(list);
  AssignRecord(ASource);
}

// --- The parser ---

void TXpEvaluator::ParseComparison(TXpEvResult& AResult, const TXpPiece& AText) {
  using enum TXpEvOperator;
  TXpNestingGuard guard(*this, AResult, AText);
  if (!guard.Ok) return;
  const TXpText t = AText.Text;
  TXpEvOperator op = opErr;
  size_t len = 0;
  const size_t i = ScanOperator(t, [&](size_t k) -> size_t {
    switch (t[k]) {
      case u'<':
        // The signs of two characters are tried before the single one; otherwise "<=" would split
        // after "<" and leave "=" at the start of the right side.
        if (t[k + 1] == u'>') return op = opUnequal, 2;
        if (t[k + 1] == u'=') return op = opLessOrEqual, 2;
        return op = opLess, 1;
      case u'=': return op = opEqual, 1;
      case u'>':
        if (t[k + 1] == u'=') return op = opGreaterOrEqual, 2;
        return op = opGreater, 1;
      default: return 0;
    }
  }, len);
  if (i == TXpText::npos) {
    ParseSum(AResult, AText);
    return;
  }
  // The operator goes in before its operands, which is what the evaluation expects. Both sides are
  // read as sums, a level that knows no relational operators, so a second comparison needs
  // parentheses.
  FiFo->Put(New<TXpEvElementOperator>(op));
  ParseSum(AResult, AText.Sub(0, i));
  ParseSum(AResult, AText.Sub(i + len));
}

void TXpEvaluator::ParseSum(TXpEvResult& AResult, const TXpPiece& AText) {
  using enum TXpEvOperator;
  // As in Pascal, or ranks with plus and minus, below a comparison. Two comparisons therefore have
  // to be written as (a=1) or (b=2).
  ParseBinaryLevel(AResult, AText, {u"or", opOr, opPlus, opMinus, u'+', u'-', TXpPiece::SwapSum,
                                    &TXpEvaluator::ParseProduct, &TXpEvaluator::ParseSum});
}

void TXpEvaluator::ParseProduct(TXpEvResult& AResult, const TXpPiece& AText) {
  using enum TXpEvOperator;
  // Ranks and with the product signs, one level closer than or, while not is read later still, in
  // ParseOperand, and so binds to a single operand.
  ParseBinaryLevel(AResult, AText, {u"and", opAnd, opMul, opDiv, u'*', u'/', TXpPiece::SwapProduct,
                                    &TXpEvaluator::ParseOperand, &TXpEvaluator::ParseProduct});
}

// The first top-level hit of the word (with a blank on each side) or of either sign splits
// the text; the rest after the second sign is read with its signs exchanged, so that chains
// compute from left to right.
void TXpEvaluator::ParseBinaryLevel(TXpEvResult& AResult, const TXpPiece& AText, const TXpBinaryLevel& ALevel) {
  // The rest of a chain is read by a recursive call, so the length of a chain counts against the
  // bound just as parentheses do.
  TXpNestingGuard guard(*this, AResult, AText);
  if (!guard.Ok) return;
  const TXpText t = AText.Text;
  const bool swapped = (AText.Swapped & ALevel.Swap) != 0;
  const size_t w = ALevel.Word.size();
  TXpEvOperator op = TXpEvOperator::opErr;
  size_t len = 0;
  const size_t i = ScanOperator(t, [&](size_t k) -> size_t {
    Char c = t[k];
    // The word must stand between two blanks, the form in which NormalizeExpressionText leaves it.
    // The index test comes first, so the blank behind the word is read inside the text.
    if (c == u' ' && k + w + 1 < t.size() && t[k + w + 1] == u' ') {
      size_t m = 0;
      while (m < w && LowerAscii(t[k + 1 + m]) == ALevel.Word[m]) ++m;
      if (m == w) return op = ALevel.WordOp, w + 1;
    }
    // In a stretch behind a minus the signs count the other way round. For 10-4+3 the rest "4+3"
    // is read as 4-3, and 10-1 gives 9; read as written it would give 3. In the same way 8/2*4
    // becomes 8/(2/4), which is 16.
    if (swapped) c = c == ALevel.FirstSign ? ALevel.SecondSign : c == ALevel.SecondSign ? ALevel.FirstSign : c;
    if (c == ALevel.FirstSign) return op = ALevel.First, 1;
    if (c == ALevel.SecondSign || (ALevel.SecondSign == u'-' && c == cAltMinus)) return op = ALevel.Second, 1;
    return 0;
  }, len);
  if (i == TXpText::npos) {
    (this->*ALevel.Next)(AResult, AText);
    return;
  }
  // The operator is queued before either side is parsed, because the parsers below put their
  // elements straight behind it.
  FiFo->Put(New<TXpEvElementOperator>(op));
  // The word is the letters behind the blank: the blank stays with the left part.
  (this->*ALevel.Next)(AResult, AText.Sub(0, op == ALevel.WordOp ? i + 1 : i));
  TXpPiece rest = AText.Sub(i + len);
  // Toggled, not set: a second exchange cancels the first. In a-b+c-d the plus is read as a minus
  // and switches back, which gives a-(b-(c-d)), the same value as from left to right.
  if (op == ALevel.Second) rest.Swapped ^= ALevel.Swap;
  (this->*ALevel.Self)(AResult, rest);
}

// As the sum "0-" + the operand's text would read: the first minus splits off the zero and
// the rest follows with its signs exchanged.
void TXpEvaluator::ParseNegative(TXpEvResult& AResult, const TXpPiece& AText) {
  static const String kZero = u"0", kZeroMinus = u"0-";
  // A lone minus. In "0-" the last character is not tested as an operator, so the text reaches
  // ParseNumber and becomes the error for a bad number.
  if (AText.Text.empty()) {
    ParseSum(AResult, TXpPiece{kZeroMinus});
    return;
  }
  TXpNestingGuard guard(*this, AResult, AText, kZeroMinus);
  if (!guard.Ok) return;
  // The minus is a subtraction from zero, so an integer stays an integer, and a text behind the
  // sign gives the error for subtracting texts.
  FiFo->Put(New<TXpEvElementOperator>(TXpEvOperator::opMinus));
  ParseProduct(AResult, TXpPiece{kZero});
  TXpPiece rest = AText;
  rest.Swapped ^= TXpPiece::SwapSum;
  ParseSum(AResult, rest);
}

void TXpEvaluator::ParseOperand(TXpEvResult& AResult, const TXpPiece& AText) {
  TXpNestingGuard guard(*this, AResult, AText);
  if (!guard.Ok) return;
  const TXpPiece piece{TrimBlanks(AText.Text), AText.Swapped};
  const TXpText t = piece.Text;
  const size_t n = t.size();
  // "not(a)" and "not a" are negations, while "notes" is a name because a letter follows. A bare
  // "not" of three characters is read as a name as well.
  if (n > 3 && LowerAscii(t[0]) == u'n' && LowerAscii(t[1]) == u'o' && LowerAscii(t[2]) == u't' && t[3] != u'$' &&
      !IsAsciiLetter(t[3])) {
    FiFo->Put(New<TXpEvElementNegate>());
    ParseOperand(AResult, piece.Sub(3));
    return;
  }
  // Nothing is left to read, as between the parentheses of "()". The error fills the operand's
  // place.
  if (n == 0) {
    PutError(AResult, Fmt1(rsXpSyntaxError, String()));
    return;
  }
  // The inside of a quoted, bracketed or parenthesised operand holds no top-level sign (the
  // levels above split there), so it reads as written (empty for a lone opening character
  // that is also its closer).
  auto innerText = [&]() { return n >= 2 ? t.substr(1, n - 2) : TXpText(); };
  auto inner = [&]() { return String(innerText()); };
  // The first character is at top level: a sign there reads exchanged.
  Char c = t[0];
  if ((piece.Swapped & TXpPiece::SwapSum) && (c == u'+' || c == u'-')) c = c == u'+' ? u'-' : u'+';
  if ((piece.Swapped & TXpPiece::SwapProduct) && (c == u'*' || c == u'/')) c = c == u'*' ? u'/' : u'*';
  // A bare word may be a function or a field; ParseCall and ResolveFunction find out. They work on
  // a real text, so a pending exchange of signs is written out here.
  if (IsAsciiLetter(c) || c == u'@' || c == u'!') {
    ParseCall(AResult, piece.ToString());
  } else if (c == u'\'') {
    if (t.back() == u'\'') ParseString(AResult, inner());
    else PutError(AResult, Fmt1(rsXpMissing, u"'"));
  } else if (c == u'(') {
    if (t.back() == u')') ParseComparison(AResult, TXpPiece{innerText()});
    else PutError(AResult, Fmt1(rsXpMissing, u")"));
  } else if (c == u'+') {
    // A leading plus has no effect and is dropped; what follows is read as an operand again, so
    // further signs are accepted.
    ParseOperand(AResult, piece.Sub(1));
  } else if (c == u'-' || c == cAltMinus) {
    ParseNegative(AResult, piece.Sub(1));
  } else if (IsDigit(c)) {
    ParseNumber(AResult, piece.ToString());
  } else if (c == u'[') {
    // Brackets name a field outright, without asking the function library first as a bare word
    // does.
    if (t.back() == u']') ResolveField(AResult, inner());
    else PutError(AResult, Fmt1(rsXpMissing, u"]"));
  } else {
    PutError(AResult, Fmt1(rsXpSyntaxError, piece.ToString()));
  }
}

void TXpEvaluator::ParseNumber(TXpEvResult& AResult, const String& AText) {
  const size_t n = AText.size();
  size_t i = 0;
  while (i < n && IsDigit(AText[i])) ++i;
  TXpEvResult value;
  value.Kind = resInt;
  auto numeric = [](Char c) { return c == u'+' || c == u'-' || c == u'.' || IsDigit(c) || c == u'E' || c == u'e'; };
  // Digits alone make an integer; any further number character turns it into a float, so 1 stays
  // an integer and 1.0 does not. Whether the characters form a proper number is left to the
  // conversion below.
  while (i < n && numeric(AText[i])) {
    ++i;
    value.Kind = resDouble;
  }
  if (i < n) {
    PutError(AResult, Fmt1(rsXpBadNumber, AText));
    return;
  }
  // Digits beyond the range of Int64 are read as a float: 9223372036854775808 is one too large.
  if (value.Kind == resInt && !TryStrToInt64(AText, value.intResult)) value.Kind = resDouble;
  if (value.Kind == resDouble) {
    String text = AText;
    // The expression always uses the dot, while the conversion expects the separator of the
    // current format settings, so the dot is replaced by that first.
    const Char sep = ZOZFormatSettings::New().DecimalSeparator;
    if (sep != u'.')
      for (Char& ch : text)
        if (ch == u'.') ch = sep;
    if (!TryStrToFloat(text, value.dblResult)) {
      PutError(AResult, Fmt1(rsXpBadNumber, text));
      return;
    }
  }
  FiFo->Put(New<TXpEvElementConstant>(value));
}

void TXpEvaluator::ParseString(TXpEvResult& AResult, const String& AText) {
  FiFo->Put(New<TXpEvElementString>(AText));
}

void TXpEvaluator::ParseCall(TXpEvResult& AResult, const String& AText) {
  // The first parenthesis ends the name, and the last character has to close it. If it does not,
  // an empty name is resolved without arguments.
  const size_t p = AText.find(u'(');
  if (p == String::npos) ResolveFunction(AResult, AText, String());
  else if (AText.back() == u')') ResolveFunction(AResult, AText.substr(0, p), AText.substr(p + 1, AText.size() - p - 2));
  else ResolveFunction(AResult, String(), String());
}

void TXpEvaluator::ResolveFunction(TXpEvResult& AResult, const String& AName, const String& AArgs) {
  const String name = AnsiUpperCase(AName);
  IPtr<IPmApplicationContext> context = GetGlobalApplicationContext();
  if (!context) RaiseIntfCastError();
  IPtr<IPmReportChannelService> service = AsIntf<IPmReportChannelService>(context);
  TPmReportChannel* channel = service->FindChannel(fReportChannel);
  // Without its channel the library cannot be found, so the call becomes an error element and the
  // rest of the expression is still parsed.
  if (!channel) {
    PutError(AResult, rsXpMissingOperand);
    return;
  }
  // A channel of our own without an object space takes the process-wide library.
  IPtr<IPmApplicationContext> libContext = channel->ObjectSpace() ? channel->ObjectSpace()->GetAppContext() : context;
  IPtr<IPmReportFunctionLibrary> library;
  libContext->GetExtension(IPmReportFunctionLibrary::IID, library.out());
  TXpEvElement* element = library->CreateElement(name);
  if (!element) element = New<TXpEvElementError>(rsXpMissingOperand);
  auto* conditional = dynamic_cast<TXpEvConditionalFunction*>(element);
  if (conditional) {
    // A conditional function gets its arguments as texts and this evaluator to clone from, because
    // just the chosen branch may be computed. The pointer stays good since the evaluator owns the
    // queue that the element goes into.
    conditional->Parameters()->Clear();
    conditional->SetEvaluator(this);
  }
  element->SetReportChannel(fReportChannel);
  if (Is<TXpEvElementError>(element)) {
    // A name that the library does not know and that has no arguments may still be a field or a
    // name of the environment. With arguments it can be nothing but a function, so the library's
    // error stays in the queue.
    if (!AArgs.empty()) {
      FiFo->Put(element);
      XpEvErrorResult(AResult, static_cast<TXpEvElementError*>(element)->ErrorMessage());
    } else {
      FreeObj(element);
      ResolveField(AResult, AName);
    }
    return;
  }
  // The function goes before its arguments and the end marker after them; CollectArguments relies
  // on this order.
  FiFo->Put(element);
  String rest = AArgs;
  if (!rest.empty()) {
    Integer sep;
    do {
      sep = FindArgumentSeparator(rest);
      const String arg = sep > 0 ? rest.substr(0, static_cast<size_t>(sep - 1)) : rest;
      if (conditional) conditional->Parameters()->Add(arg);
      else if (sep > 0 || !arg.empty()) ParseComparison(AResult, TXpPiece{arg});
      // sep counts from 1, so this removes the argument together with its comma. From "a,f(b,c)"
      // the first round takes "a" and leaves "f(b,c)"; the second finds no separator, removes
      // nothing and ends the loop.
      rest.erase(0, static_cast<size_t>(sep));
    } while (sep > 0);
  }
  // A conditional function has put no arguments into the queue and reads none, so a marker would
  // be left over for the element that surrounds it.
  if (!conditional) FiFo->Put(New<TXpEvElementArgumentEnd>());
}

void TXpEvaluator::ResolveField(TXpEvResult& AResult, const String& AName) {
  const String name = AnsiUpperCase(AName);
  if (!FDataSets) {
    ResolveEnvironmentName(AResult, name);
    return;
  }
  const Integer second = SecondDotPosition(name);
  const Integer p = Pos(u".", name);
  const String dataSetName = p > 0 ? Copy(name, 1, p - 1) : String();
  // "DS.FIELD" gives the data set DS and the field FIELD. "DS.REF.NAME" has its dots at 3 and 7,
  // so the field is REF, and the part behind it is followed later by the multi-point element. A
  // name without a dot is a field name as a whole.
  const String fieldName = second > 0 ? Copy(name, p + 1, second - p - 1) : Copy(name, p + 1);
  TField* field = nullptr;
  for (Integer i = 0; i < FDataSets->GetCount(); ++i) {
    TDataSet* ds = FDataSets->GetItem(i);
    // Just the data sets that are open during Prepare take part; one opened later needs a new
    // preparation before its fields are found.
    if (!ds || !ds->Active()) continue;
    // Without a data set name the first set in the list that has the field wins. With a name the
    // first set of that name decides, even if it lacks the field.
    if (dataSetName.empty()) {
      field = ds->FindField(fieldName);
      if (field) break;
    } else if (AnsiUpperCase(ds->Name()) == dataSetName) {
      field = ds->FindField(fieldName);
      break;
    }
  }
  if (field) {
    if (second == 0) {
      FiFo->Put(New<TXpEvElementDataField>(field));
      return;
    }
    // The element gets the name in its original spelling together with the list, and looks for the
    // data set again at each evaluation.
    TXpEvElement* e = New<TXpEvElementMultiPointField>(AName, dataSetName, fieldName, FDataSets, fReportChannel);
    e->SetReportChannel(fReportChannel);
    FiFo->Put(e);
    return;
  }
  ResolveEnvironmentName(AResult, name);
}

TXpEvElement* TXpEvaluator::EnvironmentElement(const String& AName) { return FEnvironment->Element(AName); }

void TXpEvaluator::ResolveEnvironmentName(TXpEvResult& AResult, const String& AName) {
  // The environment is asked last, so a field hides a function of the environment with the same
  // name.
  TXpEvElement* e = FEnvironment ? EnvironmentElement(AName) : nullptr;
  if (e && !Is<TXpEvElementError>(e)) {
    FiFo->Put(e);
    return;
  }
  FreeObj(e);
  // A name that resolves to nothing holds its place with the missing-operand error, so that
  // no neighbour moves into it.
  PutError(AResult, rsXpMissingOperand);
}

// --- The conditional built-ins ---

PM_CLASS_IMPL(TXpEvIfFunction)
PM_CLASS_IMPL(TXpEvIfCaseFunction)
PM_CLASS_IMPL(TXpEvPmDataProtectionCatchFunction)

const Char* const rsXpBadParameters = u"Špatné parametry pro %s";
const Char* const rsXpRecursion = u"Rekurzivní volání není dovoleno";

IPtr<IPmList<TXpEvResultClass*>> TXpEvArgList::New() { return CFxCollectionsFactory<TXpEvResultClass*>::NewList(); }

namespace {

TXpEvResult ErrorResult(const String& AMessage) {
  TXpEvResult r;
  XpEvErrorResult(r, AMessage);
  return r;
}

bool IfErrorAsFalse() {
  IPtr<IPmApplicationContext> ctx = GetGlobalApplicationContext();
  IPtr<IPmPellamClientACe> client;
  // Asked anew at each failing condition, so a change of the setting takes effect without a new
  // preparation. Without a context or a client the answer is false.
  return ctx && ctx->SupportsExtension(IPmPellamClientACe::IID, client.out()) && client &&
         client->GetQRFuncIfErrorAsFalse();
}

// Nested built-ins and user functions run on evaluators with parsers of their own, so the
// parser's bound does not see that nesting: this one keeps "IF(IF(IF(..." or a long chain
// of user functions from exhausting the stack.
constexpr Integer MaxEvaluationNesting = 100;
thread_local Integer gEvaluationNesting = 0;

struct TEvaluationNesting {
  // Declared before Ok, so that Ok already counts this level. The count is kept per thread and
  // falls back when the structure leaves its scope, also after an exception.
  TValueRollback<Integer> Level{gEvaluationNesting, gEvaluationNesting + 1};
  bool Ok = gEvaluationNesting <= MaxEvaluationNesting;
};

}  // namespace

bool SameCaseValue(const TXpEvResult& A, const TXpEvResult& B) {
  // The kinds must be equal and nothing is converted, so in an IfCase the value 1 does not match
  // the key 1.0 or the text '1'. An error matches nothing.
  if (A.Kind != B.Kind || B.Kind == resError) return false;
  switch (A.Kind) {
    case resInt: return A.intResult == B.intResult;
    case resDouble: return ZOZFloat::Compare6(A.dblResult, B.dblResult) == 0;
    case resString: return A.strResult == B.strResult;
    case resBool: return A.booResult == B.booResult;
    default: return false;
  }
}

TXpEvResult TXpEvIfFunction::Calculate() {
  if (fParameters->Count() != 3) return ErrorResult(Fmt1(rsXpBadParameters, u"IF"));
  TEvaluationNesting nesting;
  if (!nesting.Ok) return ErrorResult(Fmt1(rsXpSyntaxError, fParameters->Strings(0)));
  // The condition is evaluated first and then a single branch, so IF(x=0,0,1/x) does not divide
  // when x is 0.
  const TXpEvResult r = EvaluateText(0);
  if (r.Kind == resError) {
    // Where the client is set so, a failed condition takes the third argument; otherwise its
    // message becomes the result.
    if (IfErrorAsFalse()) return EvaluateText(2);
    return ErrorResult(r.strResult);
  }
  return EvaluateText(r.booResult ? 1 : 2);
}

TXpEvResult TXpEvIfCaseFunction::Calculate() {
  const Integer count = fParameters->Count();
  // The arguments are the value, pairs of key and result, and a default at the end, which makes an
  // even count of at least four. In IfCase(x,1,'a',2,'b','c') the count is 6, the keys are at 1
  // and 3, their results at 2 and 4, and the default at 5.
  if (count < 4 || count % 2 != 0) return ErrorResult(Fmt1(rsXpBadParameters, u"IfCase"));
  TEvaluationNesting nesting;
  if (!nesting.Ok) return ErrorResult(Fmt1(rsXpSyntaxError, fParameters->Strings(0)));
  const TXpEvResult v = EvaluateText(0);
  if (v.Kind == resError) return ErrorResult(v.strResult);
  Integer chosen = count - 1;
  for (Integer i = 1; i <= count - 3; i += 2) {
    // Keys are evaluated in order up to the first match, so an error in a later key goes
    // unnoticed, while one before the match ends the function.
    const TXpEvResult kv = EvaluateText(i);
    if (kv.Kind == resError) return ErrorResult(kv.strResult);
    if (SameCaseValue(v, kv)) {
      chosen = i + 1;
      break;
    }
  }
  return EvaluateText(chosen);
}

TXpEvResult TXpEvPmDataProtectionCatchFunction::Calculate() {
  if (fParameters->Count() != 2) return ErrorResult(Fmt1(rsXpBadParameters, u"PmDataProtectionCatch"));
  TEvaluationNesting nesting;
  if (!nesting.Ok) return ErrorResult(Fmt1(rsXpSyntaxError, fParameters->Strings(0)));
  // Just a denial leads to the second argument; an error result of the first is returned as it is.
  // The second is evaluated outside the try, so a denial there reaches the caller.
  try {
    return EvaluateText(0);
  } catch (const EDataProtection&) {
  }
  return EvaluateText(1);
}

// --- User functions and the environment ---

PM_CLASS_IMPL(TXpEvEmbeddedFunction)
PM_CLASS_IMPL(TXpEvElementWrapper)
PM_CLASS_IMPL(TXpEvEnvironment)

const Char* const XpEvFunctionGroupCaptions[XpEvFunctionGroupCount] = {
    u"Všechny - mimo konstant", u"Data a času", u"Matematické", u"Statistické", u"Práce s proměnnými",
    u"Databázové", u"Logické", u"Informační", u"Firemní", u"Řetězcové", u"Konverzní a formátovací",
    u"Paměťové tabulky", u"Speciální", u"Ostatní", u"Mzdové", u"SCM", u"ISDOC", u"Interní", u"Majetku",
    u"Konstanty"};

// Per thread: an environment unprepares its bodies without unpreparing itself again through
// them, and an Unprepare on another thread is never skipped because of it.
thread_local bool XpEvUnprepareGuard = false;

TXpEvEmbeddedFunction::TXpEvEmbeddedFunction(const String& AExpression)
    : fEvaluator(New<TXpEvaluator>()), FExpression(AExpression) {}

TXpEvEmbeddedFunction::~TXpEvEmbeddedFunction() { FreeObj(fEvaluator); }

TXpEvResult TXpEvEmbeddedFunction::Value(TXpFiFo*) {
  // Set while the body is being evaluated, so a function that reaches itself, directly or through
  // another one, gets an error in place of an endless recursion.
  if (FInEvaluate) return ErrorResult(rsXpRecursion);
  TEvaluationNesting nesting;
  if (!nesting.Ok) return ErrorResult(Fmt1(rsXpSyntaxError, FExpression));
  FInEvaluate = true;
  TScopeExit leave([this] { FInEvaluate = false; });
  return fEvaluator->Value();
}

void TXpEvEmbeddedFunction::Reset() { fEvaluator->Reset(); }

TXpEvElement* TXpEvEmbeddedFunction::Peek(Integer AIndex) const {
  TXpFiFo* q = fEvaluator->GetFifo();
  // The first element can be looked at just while the body is prepared. The pointer belongs to the
  // body's queue and ends with its next Prepare or UnPrepare.
  if (!fEvaluator->Prepared() || !q || AIndex < 0 || AIndex >= q->Count()) return nullptr;
  return q->Items(AIndex);
}

TXpEvEnvironment::TXpEvEnvironment() = default;

void TXpEvEnvironment::BeforeDestruction() {
  // The functions are freed before destruction begins, while the list is still complete.
  Clear();
  TStringList::BeforeDestruction();
}

void TXpEvEnvironment::Clear() {
  for (Integer i = Count() - 1; i >= 0; --i) {
    TObject* f = Objects(i);
    if (f) {
      // The entry leaves the list before its function is freed, so the list never holds a dead
      // pointer. Going backwards keeps the remaining indexes right.
      TStringList::Delete(i);
      FreeObj(f);
    }
  }
  TStringList::Clear();
}

void TXpEvEnvironment::AddFunction(const String& AName, const String& AExpression) {
  const String name = AnsiUpperCase(AName);
  // The first function of a name stays; a second one is ignored without an error. To replace one,
  // delete it first.
  if (IndexOf(name) >= 0) return;
  auto* f = New<TXpEvEmbeddedFunction>(AExpression);
  AddObject(name, f);
  // In a prepared environment the new body is prepared at once. Its name is already in the list by
  // then, but a function added later is not, so a body that uses another one must be added after
  // it.
  if (Prepared()) PrepareFunction(f);
}

void TXpEvEnvironment::DeleteFunction(const String& AName) {
  const Integer i = IndexOf(AName);
  if (i < 0) return;
  // Wrappers in prepared expressions point at the function, so those expressions must not be
  // evaluated after it is gone.
  TObject* f = Objects(i);
  TStringList::Delete(i);
  FreeObj(f);
}

void TXpEvEnvironment::PrepareFunction(TXpEvEmbeddedFunction* AFunction) {
  IPtr<TXpDataSetList> list = CFxCollectionsFactory<TDataSet*>::NewList();
  FillDataSetsList(list);
  TXpEvaluator* e = AFunction->Evaluator();
  e->SetDataSetsList(nullptr);  // each preparation hands the list anew instead of adding to it
  e->SetDataSetsList(list);
  // The environment and the channel have to be set before Prepare, because that is when the names
  // in the body are resolved.
  e->SetEnvironment(this);
  e->SetReportChannel(fReportChannel);
  e->Prepare(AFunction->Expression());
}

void TXpEvEnvironment::Prepare() {
  // Calls are counted: the first one prepares the bodies, and each needs its Unprepare. At this
  // point all the names are in the list, so a body may use functions that stand further down.
  if (PrepareCount++ != 0) return;
  for (Integer i = 0; i < Count(); ++i)
    if (TXpEvEmbeddedFunction* f = Function(i)) PrepareFunction(f);
}

void TXpEvEnvironment::Unprepare() {
  // An Unprepare without its Prepare would leave the count below zero, and the next Prepare
  // would then prepare nothing.
  if (XpEvUnprepareGuard || PrepareCount == 0) return;
  XpEvUnprepareGuard = true;
  TScopeExit leave([] { XpEvUnprepareGuard = false; });
  // With a count of 2 this lowers it to 1 and the bodies stay prepared for the other user; at 1 it
  // goes to 0 and they are released.
  if (PrepareCount-- == 1)
    for (Integer i = 0; i < Count(); ++i)
      if (TXpEvEmbeddedFunction* f = Function(i)) f->Evaluator()->UnPrepare();
}

TXpEvResult TXpEvEnvironment::Value(const String& AName) {
  const Integer i = IndexOf(AnsiUpperCase(AName));
  if (i < 0 || !Function(i)) {
    TXpEvResult r;
    // An unknown name gives an error without a message; Element reports the name instead.
    r.Kind = resError;
    return r;
  }
  return Function(i)->Value(nullptr);
}

TXpEvElement* TXpEvEnvironment::Element(const String& AName) {
  const Integer i = IndexOf(AnsiUpperCase(AName));
  if (i < 0 || !Function(i)) return New<TXpEvElementError>(Fmt1(rsXpUnknownFunction, AName));
  // The caller owns the new wrapper, while the function behind it stays with the environment.
  return New<TXpEvElementWrapper>(Function(i));
}

TXpEvElement* TXpEvEnvironment::GetConstant(const String& AName) {
  TOwned<TXpEvElement> e(Element(AName));
  auto* w = dynamic_cast<TXpEvElementWrapper*>(e.get());
  if (!w) return nullptr;
  // Gives the first element of the prepared body, or null when the name is unknown or the body is
  // not prepared. The temporary wrapper is freed on return, but the element belongs to the body
  // and is valid until it is prepared again.
  return static_cast<TXpEvEmbeddedFunction*>(w->EmbeddedFunction())->Peek(0);
}

void TXpEvEnvironment::UpdateConstant(const String& AName, const TXpEvResult& AValue) {
  SetConstant(GetConstant(AName), AValue);
}

void TXpEvEnvironment::SetConstant(TXpEvElement* AElement, const TXpEvResult& AValue) {
  // The value is changed in place, and the next evaluation sees it because the bodies of an
  // environment keep no result. An element that is not a constant is left alone: the body -5
  // begins with the subtraction from zero, so nothing changes there.
  if (auto* c = dynamic_cast<TXpEvElementConstant*>(AElement)) c->SetConstant(AValue);
  else if (AValue.Kind == resString) SetStringConstant(AElement, AValue.strResult);
}

void TXpEvEnvironment::SetStringConstant(TXpEvElement* AElement, const String& AValue) {
  if (auto* s = dynamic_cast<TXpEvElementString*>(AElement)) s->SetText(AValue);
}

namespace {
template <class F>
void SetConstantKind(TXpEvElement* AElement, F&& ASet) {
  auto* c = dynamic_cast<TXpEvElementConstant*>(AElement);
  if (!c) return;
  // Works on a copy, so the fields that ASet does not touch keep what they held, and the kind
  // tells which one counts.
  TXpEvResult r = c->Constant();
  ASet(r);
  c->SetConstant(r);
}
}  // namespace

void TXpEvEnvironment::SetIntegerConstant(TXpEvElement* AElement, Int64 AValue) {
  SetConstantKind(AElement, [&](TXpEvResult& r) {
    r.Kind = resInt;
    r.intResult = AValue;
  });
}

void TXpEvEnvironment::SetFloatConstant(TXpEvElement* AElement, double AValue) {
  SetConstantKind(AElement, [&](TXpEvResult& r) {
    r.Kind = resDouble;
    r.dblResult = AValue;
  });
}

void TXpEvEnvironment::SetBooleanConstant(TXpEvElement* AElement, bool AValue) {
  SetConstantKind(AElement, [&](TXpEvResult& r) {
    r.Kind = resBool;
    r.booResult = AValue;
  });
}

void TXpEvEnvironment::FillDataSetsList(const IPtr<TXpDataSetList>& AList) {
  if (!AList) throw EAssertionFailed(u"FillDataSetsList: no list (xpexpr)");
  // As in the evaluator, a missing list is created on demand, and the data sets are added to
  // whatever AList already holds.
  if (!FDatasets) {
    FDatasets = CFxCollectionsFactory<TDataSet*>::NewList();
    OwnDataSets = FDatasets;
  }
  for (Integer i = 0; i < FDatasets->GetCount(); ++i) AList->Add(FDatasets->GetItem(i));
}

void TXpEvEnvironment::SetDataSetsList(const IPtr<TXpDataSetList>& AList) {
  if (!AList) {
    FDatasets = nullptr;
    return;
  }
  if (!FDatasets) FDatasets = CFxCollectionsFactory<TDataSet*>::NewList();
  // The count is taken beforehand, because AList may be the very list that is added to, and the
  // loop would then not end.
  const Integer count = AList->GetCount();
  for (Integer i = 0; i < count; ++i) FDatasets->Add(AList->GetItem(i));
}

void TXpEvEnvironment::DefineProperties(TFiler* AFiler) {
  // The names come first and the bodies follow as DATA, matched by position alone, so this order
  // must not change.
  DefineStringsProperty(AFiler, this);
  AFiler->DefineProperty(
      u"DATA",
      [this](TReader* r) {
        r->ReadListBegin();
        Integer i = 0;
        while (!r->EndOfList()) {
          String body = r->ReadString();
          // A body for a name that was not read before it is a wrong stream.
          if (i >= Count() || Objects(i)) throw EReadError(String(u"Invalid property value"));
          // The function is owned by its entry from here on, and Clear frees it even when the rest
          // of the stream fails to read.
          PutObject(i++, New<TXpEvEmbeddedFunction>(body));
        }
        r->ReadListEnd();
      },
      [this](TWriter* w) {
        w->WriteListBegin();
        // An entry without a function writes an empty body, which keeps the later bodies beside
        // their names.
        for (Integer i = 0; i < Count(); ++i) w->WriteString(Function(i) ? Function(i)->Expression() : String());
        w->WriteListEnd();
      },
      true);
}

void TXpEvEnvironment::ReadComponent(TStream* AStream) {
  // If reading fails at any point, the environment ends up empty and not half filled. Dismiss at
  // the end keeps the result of a complete read.
  TScopeExit clear([this] { Clear(); });
  Clear();
  TReader reader(AStream);
  reader.ReadProperties([this](TFiler* f) { DefineProperties(f); });
  // Fewer bodies than names would leave entries without a function, so such a stream is refused as
  // well.
  for (Integer i = 0; i < Count(); ++i)
    if (!Objects(i)) throw EReadError(String(u"Invalid property value"));
  clear.Dismiss();
}

void TXpEvEnvironment::WriteComponent(TStream* AStream) {
  TWriter writer(AStream);
  writer.WriteProperties([this](TFiler* f) { DefineProperties(f); });
}

// --- Multi-point field references ---

const Char* const rsXpMultiPointField = u"Pro vyhodnocení výrazu musí být na tiskové sestavě použit výraz \"%s.%s\".";

namespace {

// The class whose fields are read through the data set's own ID.
constexpr TGUID MultiPointOwnIDClass = "{E2C77501-1802-11D3-A0FC-006008ABDC8E}"_guid;

TPmReportChannel* FindReportChannel(const String& AName) {
  IPtr<IPmApplicationContext> context = GetGlobalApplicationContext();
  if (!context) RaiseIntfCastError();
  return AsIntf<IPmReportChannelService>(context)->FindChannel(AName);
}

// Whether a load's exception leaves the element for the evaluation's entry point to sort.
bool PassesLoadError(const Exception& AError) {
  if (dynamic_cast<const EDataProtection*>(&AError) || dynamic_cast<const ETCPDisconnected*>(&AError)) return true;
  auto* pe = dynamic_cast<const PmError*>(&AError);
  return pe && pe->ErrorCode() == XpPassedBackendCode;
}

}  // namespace

TXpEvElementMultiPointField::TXpEvElementMultiPointField(const String& AExpression, const String& ADataSetName,
                                                         const String& AFieldName,
                                                         const IPtr<IPmList<TDataSet*>>& ADataSets,
                                                         const String& AReportChannel)
    : fDataSets(ADataSets), fDataSetName(ADataSetName), FFieldName(AFieldName), fExpression(AExpression) {
  fReportChannel = AReportChannel;
}

TXpEvResult TXpEvElementMultiPointField::Value(TXpFiFo* AFiFo) {
  TXpEvResult r;
  TDataSet* ds = nullptr;
  if (fDataSets)
    for (Integer i = 0; i < fDataSets->GetCount() && !ds; ++i) {
      // The data set is looked up by name for every value, so one that was opened after Prepare is
      // found as well.
      TDataSet* d = fDataSets->GetItem(i);
      if (d && d->Active() && AnsiUpperCase(d->Name()) == fDataSetName) ds = d;
    }
  TPmReportChannel* channel = FindReportChannel(fReportChannel);
  if (!channel) {
    XpEvErrorResult(r, String());
    return r;
  }
  // The beginning up to the second dot: "DS.REF.NAME" gives "DS.REF", the name under which the
  // channel lists the class of the reference.
  const String prefix = Copy(fExpression, 1, SecondDotPosition(fExpression) - 1);
  const String cls = FindChannelFieldClass(channel, prefix, true);
  if (!cls.empty() && ZOZGuid::IsValidPackedGUID(cls) && ZOZGuid::Compare(ZOZGuid::Unpack(cls), MultiPointOwnIDClass)) {
    // The prefix is the reference's own beginning: its first occurrence.
    fExpression.replace(0, prefix.size(), fDataSetName + u".ID." + FFieldName);
    // Comes after the replacement above, which still needs the old field name. "DS.REF.NAME" has
    // become "DS.ID.REF.NAME" by now, and the field to read is ID. The change stays in the element
    // for later evaluations.
    FFieldName = u"ID";
  }
  TField* field = ds ? ds->FindField(FFieldName) : nullptr;
  if (!field) {
    XpEvErrorResult(r, Format(rsXpMultiPointField, {fDataSetName, FFieldName}));
    return r;
  }
  // The field holds the ID of the object referred to; the rest of the reference is read from that
  // object.
  ResolveMultiPointValue(channel, r, String(), fExpression, field->AsString());
  return r;
}

String TXpEvElementMultiPointField::FindChannelFieldClass(TPmReportChannel* AChannel, const String& AName,
                                                          bool AAllowPrefix) {
  TStrings* lines = AChannel->FieldClasses();
  // An exact name goes before any line that merely starts with it. In the second search the first
  // such line wins: "DS.REF" finds the class in "DS.REF.A=x" if no line is named "DS.REF" itself.
  for (Integer i = 0; i < lines->Count(); ++i)
    if (ZOZString::Same(lines->Names(i), AName)) return lines->ValueFromIndex(i);
  if (!AAllowPrefix) return String();
  const String name = AnsiUpperCase(AName);
  for (Integer i = 0; i < lines->Count(); ++i) {
    const String line = lines->Strings(i);
    if (AnsiUpperCase(line).starts_with(name)) {
      // A line without "=" names no class.
      const size_t eq = line.find(u'=');
      return eq == String::npos ? String() : line.substr(eq + 1);
    }
  }
  return String();
}

void TXpEvElementMultiPointField::ResolveMultiPointValue(TPmReportChannel* AChannel, TXpEvResult& AResult,
                                                         const String& AFormat, const String& AReference,
                                                         const String& AObjectID) {
  AResult = TXpEvResult();
  AResult.Kind = resString;
  // A reference that points nowhere shows as an empty text, not as an error.
  if (uCoreFunc::IsEmptyOID(AObjectID)) return;
  const Integer s = SecondDotPosition(AReference);
  const String name = s > 0 ? Copy(AReference, 1, s - 1) : AReference;
  // "DS.REF.NAME" is split into the name "DS.REF", which gives the class, and the path "NAME",
  // which is read from the loaded object.
  const String path = s > 0 ? Copy(AReference, s + 1) : String();
  const String cls = FindChannelFieldClass(AChannel, name, true);
  if (cls.empty() || !ZOZGuid::IsValidPackedGUID(cls) || ZOZGuid::IsNull(cls)) return;
  IPtr<IPmObjectSpace> space = AChannel->ObjectSpace();
  // Without an object space there is nothing to load from, and the result is an error without a
  // message.
  if (!space) {
    XpEvErrorResult(AResult, String());
    return;
  }
  IPtr<IPmBusinessObject> object;
  try {
    object = space->Load(ZOZGuid::Unpack(cls), AObjectID, false, sbocEnable);
  } catch (const Exception& e) {
    // A failed load is reported, not shown as an empty value.
    if (PassesLoadError(e)) throw;
    XpEvErrorResult(AResult, e.Message());
    return;
  }
  // A missing or invalid object and a reference without a path leave the empty text set at the
  // start.
  if (!object || (object->GetState() & ObjectStateBit(osInvalid)) || path.empty()) return;
  IPtr<IPmBusinessData> data = AsIntf<IPmBusinessData>(object);
  const TPmBusinessFieldDescRecord d = data->GetFieldDescription(path);
  TOwned<TPmParameters> tree(New<TPmParameters>());
  // One parameter is made with the type and path of the field, the object fills it, and its value
  // is read back according to that same type.
  tree->NewFromDataType(d.DataType, path);
  data->GetFieldValues(tree.get(), false);
  TPmParameter* p = tree->GetParam(0);
  switch (d.DataType) {
    case dtString:
    case dtWord:
    case dtBlob:
    case dtMemo:
    case dtGuid: AResult.strResult = p->GetAsString(); break;
    case dtSmallint:
    case dtInteger:
      AResult.Kind = resInt;
      AResult.intResult = p->GetAsInteger();
      break;
    case dtBoolean:
      AResult.Kind = resBool;
      AResult.booResult = p->GetAsBoolean();
      break;
    case dtFloat:
    case dtCurrency:
    case dtBCD:
      AResult.Kind = resDouble;
      AResult.dblResult = p->GetAsFloat();
      break;
    case dtDate:
    case dtTime:
    case dtDateTime: {
      const TDateTime v = p->GetAsDateTime();
      // A date of zero stays an empty text, as for the date fields of a data set.
      if (v != 0) AResult.strResult = CFxDateTime::FormatDateTime(AFormat, v);
      break;
    }
    case dtInt64:
      AResult.Kind = resInt;
      AResult.intResult = p->GetAsInt64();
      break;
    // A type that has no counterpart among the results gives an error without a message.
    default: XpEvErrorResult(AResult, String()); break;
  }
}
