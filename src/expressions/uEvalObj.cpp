/*
 * Supplies the expression evaluator with values for names and with typed results. A name becomes a
 * TPmQREvaluatorVariable, which looks in the parameter tree and then asks the evaluator's
 * calculate-variables until one answers; these read trees, business objects, data sets or field
 * lists through adapters that see the evaluator's current fields. The EvalAs methods run through
 * Eval and a converter, then raise, report or replace an error. The object and field-list
 * evaluators install their data for one call in a TCallFrame, which refuses nested calls and
 * clears the data on every way out.
 */
#include "expressions/uEvalObj.h"

#include <atomic>
#include <cmath>
#include <type_traits>
#include <utility>

#include "appservices/iAppContextGlobal.h"
#include "backend/iTCPComm.h"
#include "controls/uNCLDlgFunc.h"
#include "datasets/uDataset.h"
#include "expressions/iReportChannels.h"
#include "expressions/xpexprImpl.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "runtime/iZOZGuids.h"
#include "runtime/iZOZStrings.h"
#include "runtime/uClasses.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/iZOZFloats.h"
#include "runtime/uCoreFunc.h"
#include "runtime/uError.h"
#include "sys/system/DateUtils.h"
#include "sys/system/FloatText.h"
#include "sys/system/Format.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmQREvaluator)
PM_CLASS_IMPL(TPmQREvaluator::TPmCalculateVariable)
PM_CLASS_IMPL(TPmQREvaluatorVariable)
PM_CLASS_IMPL(TPmParametersEvaluator)
PM_CLASS_IMPL(TPmParametersEvaluator::TPmParametersCalculateVariable)
PM_CLASS_IMPL(TPmObjectEvaluator)
PM_CLASS_IMPL(TPmObjectEvaluator::TPmObjectCalculateVariable)
PM_CLASS_IMPL(TPmFieldListItem)
PM_CLASS_IMPL(TPmFieldList)
PM_CLASS_IMPL(TPmFieldListEvaluator)
PM_CLASS_IMPL(TPmFieldListEvaluator::TPmFieldListCalculateVariable)

const Char* const rsXpUnknownVariable = u"Neznámá proměnná: %s";
const Char* const rsXpUnknownDataType = u"Neznámý datový typ: %s";
// RaiseEvalError fills in the error first and the expression second.
const Char* const rsXpEvalError = u"Při vyhodnocování výrazu došlo k chybě:\r\n%s\r\n\r\nVýraz:\r\n%s";
const Char* const rsXpNotANumber = u"Výsledek výrazu \"%s\" není číslo.";
const Char* const rsXpFieldExprError = u"Chyba ve výrazu položky %s";
const Char* const rsXpFieldDataProtection =
    u"Výraz pro naplnění položky %0:s se nepovedlo vyhodnotit z důvodu ochrany dat \"%1:s\"";
// Raised when a dotted name leads through an integer, or through an object without business data.
const Char* const rsXpObjectAsInteger = u"Try evaluate object as integer on 64b. platform";

namespace {

TXpEvResult ErrorOf(const String& AMessage) {
  TXpEvResult r;
  XpEvErrorResult(r, AMessage);
  return r;
}

String Quoted(const String& AName) { return u"\"" + AName + u"\""; }

}  // namespace

// Reads day, month and year in this order: "5.3.2024" is 5 March 2024. The year is taken as
// written, so "24" is the year 24. ADate is set to 0 at the start, before anything is checked.
bool TryParseDottedDate(const String& AText, TDateTime& ADate) {
  ADate = 0;
  String rest = Trim(AText);
  // An unfilled input mask, blanks around two dots, trims to this text and counts as the empty
  // date 0, not as an error.
  if (rest == u".  .") return true;
  const String d = uCoreFunc::GetToken(rest, u".");
  const String m = uCoreFunc::GetToken(rest, u".");
  const String y = uCoreFunc::GetToken(rest, u".");
  Integer day, month, year;
  if (!TryStrToInt(Trim(d), day) || !TryStrToInt(Trim(m), month) || !TryStrToInt(Trim(y), year)) return false;
  // Checked before the casts to Word, which would wrap a large number into a plausible one: 65540
  // would become 4. Days that a month does not have, such as 31.2., are left to TryEncodeDate.
  if (day < 1 || month < 1 || year < 1 || day > 31 || month > 12 || year > 9999) return false;
  return TryEncodeDate(static_cast<Word>(year), static_cast<Word>(month), static_cast<Word>(day), ADate);
}

// Gives 0 both for the empty mask and for unreadable text; a caller that has to tell them apart
// uses TryParseDottedDate.
TDateTime ParseDottedDate(const String& AText) {
  TDateTime d;
  return TryParseDottedDate(AText, d) ? d : TDateTime(0);
}

// --- TPmQREvaluator ---

// Class checks, not dynamic casts: a conditional hands its record on twice per argument.
void TPmQREvaluator::AssignRecord(TXpEvaluator* ASource) {
  // Without a source the date option stays as it is.
  if (!ASource) return;
  const TClass c = ASource->ClassType();
  // The static cast below is valid only after this check. An equal class passes at once, without
  // the walk through the ancestors.
  if (c != ClassType() && !c->InheritsFrom(TPmQREvaluator::StaticClass())) RaiseInvalidCast();
  fDateAsString = static_cast<TPmQREvaluator*>(ASource)->fDateAsString;
}

void TPmQREvaluator::ResolveField(TXpEvResult& AResult, const String& AName) {
  AResult.Kind = resError;
  if (AName.empty()) {
    PutError(AResult, u"Chyba");
    return;
  }
  // The value is not read here. An element with the name goes into the queue and looks the value
  // up when it is asked for it.
  FiFo->Put(New<TPmQREvaluatorVariable>(this, AName));
}

namespace {
// An integer, float or Boolean parameter's value, each in the field it sets and the others as
// a new result's; false for the other types.
bool ParameterNumber(TPmParameter* AParameter, TPmDataType ADataType, TXpEvNumber& AOut) {
  // Resets every field first, so a Boolean parameter gives Kind resBool with its value and leaves
  // the integer and the float at 0.
  AOut = TXpEvNumber{resInt, false, 0, 0, -1};
  switch (ADataType) {
    case dtSmallint:
    case dtInteger:
    case dtWord: AOut.intResult = AParameter->GetAsInteger(); return true;
    case dtInt64: AOut.intResult = AParameter->GetAsInt64(); return true;
    case dtBoolean:
      AOut.Kind = resBool;
      AOut.booResult = AParameter->GetAsBoolean();
      return true;
    case dtFloat:
    case dtCurrency:
    case dtBCD:
      AOut.Kind = resDouble;
      AOut.dblResult = AParameter->GetAsFloat();
      return true;
    default: return false;
  }
}

// Numbers go through ParameterNumber, so an operand read directly and a full result agree on the
// same parameter. Texts, dates and unknown types are handled here.
TXpEvResult ParameterValue(TPmParameter* AParameter, bool ADateAsString) {
  TXpEvResult r;
  const TPmDataType dt = AParameter->DataType();
  if (TXpEvNumber n; ParameterNumber(AParameter, dt, n)) {
    r.Kind = n.Kind;
    r.intResult = n.intResult;
    r.dblResult = n.dblResult;
    r.booResult = n.booResult;
    return r;
  }
  switch (dt) {
    case dtString:
    case dtVarBytes:
    case dtMemo:
    case dtGuid:
      r.Kind = resString;
      r.strResult = AParameter->GetAsString();
      break;
    case dtDate:
    case dtTime:
    case dtDateTime:
      // With the option a date is text; otherwise it is the day count of a TDateTime, in which 1.5
      // is noon of the day numbered 1.
      if (ADateAsString) {
        r.Kind = resString;
        r.strResult = AParameter->GetAsString();
      } else {
        r.Kind = resDouble;
        r.dblResult = AParameter->GetAsFloat();
      }
      break;
    // An unsupported type gives an error result and does not throw.
    default: XpEvErrorResult(r, Format(rsXpUnknownDataType, {String(DataTypeCaptions[dt])})); break;
  }
  return r;
}
}  // namespace

namespace {
// Shape marks of this layer carry the high bit, each set once: a tree that still shows the
// mark a variable saw has kept its members and their names since. The data layer's marks
// count up from 1.
constexpr uint32_t OwnMarkBit = 0x80000000u;
// The first mark is 0x80000000, the next 0x80000001. The mask keeps the counter out of the high
// bit, and relaxed order is enough because only the uniqueness of the number matters.
uint32_t NewShapeMark() {
  static std::atomic<uint32_t> marks{0};
  return OwnMarkBit | (marks.fetch_add(1, std::memory_order_relaxed) & ~OwnMarkBit);
}
}  // namespace

// fMark, once fTree is set, always carries OwnMarkBit: the inline check needs no test of it.
TPmParameter* TPmQREvaluatorVariable::FindTreeMember(TPmParameters* ATree) {
  // Finds the variable's parameter directly in the tree and remembers it, so that repeated
  // evaluations skip the search by name. Null means the name is not a direct member or the tree is
  // of another class; the slower path in Value then takes over.
  TPmParameters* tree = ATree;
  if (!tree) return nullptr;
  uint32_t mark = tree->ShapeMark();
  // The address alone would not do, since a new tree may lie where an old one was freed; the mark
  // tells the two apart.
  if (tree == fTree && mark == fMark && (mark & OwnMarkBit)) return fMember;
  // A descendant tree may find its names its own way.
  if (tree->ClassType() != TPmParameters::StaticClass()) return nullptr;
  TPmParameter* p = tree->ParamByName(fName);
  // A miss is not remembered, so a member added later is found.
  if (!p) return nullptr;
  // A mark set for another variable is kept: replacing it would make that variable's remembered
  // member look outdated.
  if (!(mark & OwnMarkBit)) {
    mark = NewShapeMark();
    tree->SetShapeMark(mark);
  }
  fTree = tree;
  fMark = mark;
  fMember = p;
  return p;
}

// False covers both a name that is not directly in the tree and a parameter that is not a number;
// Value handles both cases.
bool TPmQREvaluatorVariable::OperandNumber(TXpEvNumber& AOut) {
  TPmParameter* p = TreeMember();
  return p && ParameterNumber(p, p->DataType(), AOut);
}

TXpEvResult TPmQREvaluatorVariable::Value(TXpFiFo*) {
  // A direct member of the tree is answered here, before any calculate-variable is asked. Dotted
  // names and names from other sources take the second way.
  if (TPmParameter* p = TreeMember()) return fEvaluator->ParameterResult(p);
  return fEvaluator->GetVariableValue(fName);
}

// The first calculate-variable that knows the name decides, and the later ones are not asked. A
// name that nobody knows becomes an error result, not an exception.
TXpEvResult TPmQREvaluator::GetVariableValue(const String& AName) {
  TXpEvResult r;
  for (const auto& v : fVariableEvaluators)
    if (v->CalculateVariable(AName, r)) return r;
  return ErrorOf(Format(rsXpUnknownVariable, {AName}));
}

// Does not return. Callers rely on this where no value could be given back.
void TPmQREvaluator::RaiseEvalError(const String& AExpression, const String& AError) {
  throw PmError(XpEvalErrorCode, Format(rsXpEvalError, {AError, AExpression}), esSerious);
}

// Lets exceptions out, unlike DoEval; EvalQRAExecutive, EvalAmount and FieldsMultiChange handle
// them in their own ways.
TXpEvResult TPmQREvaluator::CalculateStatement(const String& AExpression) {
  // A copy, because the comments are stripped in place.
  String text = AExpression;
  StripExpressionComments(text);
  return Calculate(NormalizeExpressionText(text, u';'));
}

TXpEvResult TPmQREvaluator::DoEval(const String& AExpr, bool APassDataProtection) {
  String text = AExpr;
  StripExpressionComments(text);
  try {
    return Calculate(NormalizeExpressionText(text, u';'));
  } catch (const Exception& e) {
    // An error becomes the result; a lost connection, a backend error raised again and (when
    // asked) a data-protection denial reach the caller.
    const auto* pe = dynamic_cast<const PmError*>(&e);
    const bool passes = dynamic_cast<const ETCPDisconnected*>(&e) || (pe && pe->ErrorCode() == XpPassedBackendCode) ||
                        (APassDataProtection && dynamic_cast<const EDataProtection*>(&e));
    // Rethrows the original object, so the caller can still catch it by its own type.
    if (passes) throw;
    return ErrorOf(e.Message());
  }
}

// Turns a data-protection denial into an error result, whereas EvalExcept lets it reach the
// caller.
TXpEvResult TPmQREvaluator::Eval(const String& AExpr) { return DoEval(AExpr, false); }

TXpEvResult TPmQREvaluator::EvalExcept(const String& AExpr) { return DoEval(AExpr, true); }

// Stores the result in AOutParams through the setter that fits the result's kind. An error goes
// into the returned record and leaves the parameter alone; a blank expression changes nothing and
// reports nothing.
TPmEvalQRAExecutiveResult TPmQREvaluator::EvalQRAExecutive(const String& AExpression, TPmParameter* AOutParams) {
  TPmEvalQRAExecutiveResult res;
  if (uCoreFunc::IsBlankStr(AExpression)) return res;
  XpCatchIntoRecord(res, [&] {
    const TXpEvResult r = CalculateStatement(AExpression);
    switch (r.Kind) {
      case resInt:
        // A 64-bit parameter takes the whole value, any other only the low 32 bits: 4294967297
        // arrives as 1. The detour through unsigned types makes the cut well defined for negative
        // values too.
        if (AOutParams->DataType() == dtInt64) AOutParams->SetAsInt64(r.intResult);
        else AOutParams->SetAsInteger(static_cast<Integer>(static_cast<uint32_t>(static_cast<UInt64>(r.intResult))));
        break;
      case resDouble: AOutParams->SetAsFloat(r.dblResult); break;
      case resString: AOutParams->SetAsString(r.strResult); break;
      case resBool: AOutParams->SetAsBoolean(r.booResult); break;
      default:
        res.ExceptionType = PmEvETException;
        res.ExceptionError = r.strResult;
        break;
    }
  });
  return res;
}

// Accepts only integers and floats; texts and Booleans are refused with a message that quotes the
// expression. A blank expression gives the record as it is created, without an error.
TPmEvalAmountResult TPmQREvaluator::EvalAmount(const String& AExpression) {
  TPmEvalAmountResult res;
  if (uCoreFunc::IsBlankStr(AExpression)) return res;
  XpCatchIntoRecord(res, [&] {
    const TXpEvResult r = CalculateStatement(AExpression);
    switch (r.Kind) {
      case resInt: res.Data = static_cast<double>(r.intResult); break;
      case resDouble: res.Data = r.dblResult; break;
      // An error result keeps its own text, which says more than "not a number" would.
      case resError:
        res.ExceptionType = PmEvETException;
        res.ExceptionError = r.strResult;
        break;
      default:
        res.ExceptionType = PmEvETException;
        res.ExceptionError = Format(rsXpNotANumber, {AExpression});
        break;
    }
  });
  return res;
}

// Fills one field's parameter from an expression. The kind of the result must suit the field's
// type: nothing is converted except an integer to a float and a dotted text to a date. Otherwise
// the parameter stays as it was and the error list gets one line naming the field.
void TPmQREvaluator::FieldsMultiChange(const String& AExpression, const TPmBusinessFieldDescRecord& AFieldDef,
                                       TPmParameter* APar, TStringList* AErrList) {
  // A blank expression means no change to the field, so it is no error either.
  if (uCoreFunc::IsBlankStr(AExpression)) return;
  try {
    const TXpEvResult r = CalculateStatement(AExpression);
    bool set = false;
    if (r.Kind != resError) {
      switch (AFieldDef.DataType) {
        case dtString:
        case dtMemo:
          if ((set = r.Kind == resString)) APar->SetAsString(r.strResult);
          break;
        case dtInteger:
          // A value beyond 32 bits is refused rather than cut to its low half.
          if ((set = r.Kind == resInt && r.intResult >= INT32_MIN && r.intResult <= INT32_MAX))
            APar->SetAsInteger(static_cast<Integer>(r.intResult));
          break;
        case dtBoolean:
          if ((set = r.Kind == resBool)) APar->SetAsBoolean(r.booResult);
          break;
        case dtFloat:
          // An integer result is widened, so the expression 5 fills a float field with 5.0.
          if (r.Kind == resInt) APar->SetAsFloat(static_cast<double>(r.intResult));
          else if (r.Kind == resDouble) APar->SetAsFloat(r.dblResult);
          set = r.Kind == resInt || r.Kind == resDouble;
          break;
        case dtDateTime: {
          TDateTime d = 0;
          // A number is taken as a TDateTime. A text must be a dotted date, and the empty mask
          // counts as set, with the date 0.
          if (r.Kind == resDouble) set = true, d = r.dblResult;
          else if (r.Kind == resString) set = TryParseDottedDate(r.strResult, d);
          if (set) APar->SetAsDateTime(d);
          break;
        }
        default:
          // A type this fill does not handle is reported, not skipped silently.
          break;
      }
    }
    // Reached for error results, for kinds that do not suit the field and for field types not
    // listed above.
    if (!set) AErrList->Add(Format(rsXpFieldExprError, {Quoted(AFieldDef.Name)}));
  } catch (const EDataProtection& e) {
    // Only the denial is caught here; other exceptions go on to the caller.
    AErrList->Add(Format(rsXpFieldDataProtection, {Quoted(AFieldDef.Name), e.Message()}));
  }
}

namespace {

// The value of an evaluation as one type: false with the error text when it is none.
struct TAsBoolean {
  using T = bool;
  // The value of a blank expression: an empty condition holds.
  static T Start() { return true; }
  // Zero is false for integers, and so is a double that IsZero6 takes as zero. A text is true when
  // it is not blank, so "0" and "false" both count as true. TryEvalAs filters out error results
  // beforehand, which leaves the default branch to real Booleans.
  static bool From(const TXpEvResult& r, T& v, String&) {
    switch (r.Kind) {
      case resInt: v = r.intResult != 0; return true;
      case resDouble: v = !CFxFloat::IsZero6(r.dblResult); return true;
      case resString: v = !uCoreFunc::IsBlankStr(r.strResult); return true;
      default: v = r.booResult; return true;
    }
  }
};

// Numbers are taken as day counts, so the integer 2 is the day numbered 2 at midnight. Only a text
// can fail, and only then is the error text set.
struct TAsDateTime {
  using T = TDateTime;
  static T Start() { return 0; }
  static bool From(const TXpEvResult& r, T& v, String& e) {
    switch (r.Kind) {
      case resInt: v = static_cast<double>(r.intResult); return true;
      case resDouble: v = r.dblResult; return true;
      case resBool: v = r.booResult ? 1 : 0; return true;
      default:
        if (CFxDateTime::TryStrToDateTime(r.strResult, v)) return true;
        e = Format(u"'%s' is not a valid date and time", {r.strResult});
        return false;
    }
  }
};

// True counts as 1 and false as 0; a text has to parse as a number.
struct TAsFloat {
  using T = double;
  static T Start() { return 0; }
  static bool From(const TXpEvResult& r, T& v, String& e) {
    switch (r.Kind) {
      case resInt: v = static_cast<double>(r.intResult); return true;
      case resDouble: v = r.dblResult; return true;
      case resBool: v = r.booResult ? 1 : 0; return true;
      default:
        if (TryStrToFloat(r.strResult, v)) return true;
        e = Format(u"'%s' is not a valid floating point value", {r.strResult});
        return false;
    }
  }
};

// Doubles are rounded, not cut: 2.5 gives 2, 3.5 gives 4 and 2.7 gives 3.
struct TAsInteger {
  using T = Int64;
  static T Start() { return 0; }
  static bool From(const TXpEvResult& r, T& v, String& e) {
    switch (r.Kind) {
      case resInt: v = r.intResult; return true;
      case resDouble: {
        const double x = std::nearbyint(r.dblResult);  // halves to the even neighbour
        // Written as a negated test so that NaN, for which every comparison is false, is refused
        // too. The upper bound is excluded because 2 to the power of 63 no longer fits. The
        // refusal is an exception, so it also passes through the Try and Def forms and does not
        // become their error text or default.
        if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) throw EInvalidOp();
        v = static_cast<Int64>(x);
        return true;
      }
      case resBool: v = r.booResult ? 1 : 0; return true;
      default:
        if (TryStrToInt64(r.strResult, v)) return true;
        e = Format(u"'%s' is not a valid integer value", {r.strResult});
        return false;
    }
  }
};

}  // namespace

// The common body of the Try forms: evaluate, sort out an error result, then convert through TAs.
// A blank expression succeeds with the start value, which is true for a Boolean and 0 for the
// other types.
template <class TAs>
static bool TryEvalAs(TPmQREvaluator& AEvaluator, const String& AExpr, typename TAs::T& AResult, String& AError) {
  AError.clear();
  AResult = TAs::Start();
  if (uCoreFunc::IsBlankStr(AExpr)) return true;
  const TXpEvResult r = AEvaluator.Eval(AExpr);
  if (r.Kind == resError) {
    AError = r.strResult;
    return false;
  }
  // Converted into a local first, so that a failed conversion leaves AResult at its start value.
  typename TAs::T v = TAs::Start();
  if (!TAs::From(r, v, AError)) return false;
  AResult = v;
  return true;
}

bool TPmQREvaluator::TryEvalAsBoolean(const String& AExpr, bool& AResult, String& AError) {
  return TryEvalAs<TAsBoolean>(*this, AExpr, AResult, AError);
}
bool TPmQREvaluator::TryEvalAsDateTime(const String& AExpr, TDateTime& AResult, String& AError) {
  return TryEvalAs<TAsDateTime>(*this, AExpr, AResult, AError);
}
bool TPmQREvaluator::TryEvalAsFloat(const String& AExpr, double& AResult, String& AError) {
  return TryEvalAs<TAsFloat>(*this, AExpr, AResult, AError);
}
bool TPmQREvaluator::TryEvalAsInteger(const String& AExpr, Int64& AResult, String& AError) {
  return TryEvalAs<TAsInteger>(*this, AExpr, AResult, AError);
}

// Differs from the other Try forms in that it sets the date option while it evaluates and formats
// numbers by the mask. Texts and Booleans ignore the mask.
bool TPmQREvaluator::TryEvalAsString(const String& AExpr, String& AResult, String& AError, const String& AFloatMask) {
  AError.clear();
  AResult.clear();
  const bool saved = fDateAsString;
  fDateAsString = true;  // dates arrive as text
  // The option belongs to the evaluator, so it is put back even when Eval throws; later
  // evaluations would otherwise see dates as text.
  TScopeExit restore([this, saved] { fDateAsString = saved; });
  if (uCoreFunc::IsBlankStr(AExpr)) return true;
  const TXpEvResult r = Eval(AExpr);
  switch (r.Kind) {
    case resInt:
      // With a mask an integer is formatted as a double, so that integers and floats look alike;
      // without one it is written as plain digits.
      AResult = AFloatMask.empty() ? IntToStr(r.intResult)
                                   : ZOZFloat::FormatFloat(AFloatMask, static_cast<double>(r.intResult), String());
      return true;
    case resDouble:
      AResult = AFloatMask.empty() ? FloatToStr(r.dblResult) : ZOZFloat::FormatFloat(AFloatMask, r.dblResult, String());
      return true;
    case resString: AResult = r.strResult; return true;
    case resBool: AResult = BoolToYesNo(r.booResult); return true;
    default: AError = r.strResult; return false;
  }
}

// Turns a Try form into one that raises. Any false becomes a PmError carrying both the error text
// and the expression.
template <class T, class F>
static T EvalAsOrRaise(const String& AExpr, F&& ATry) {
  T v{};
  String e;
  if (!ATry(v, e)) TPmQREvaluator::RaiseEvalError(AExpr, e);
  return v;
}

// The default replaces only a failed evaluation. A blank expression succeeds, so EvalAsIntegerDef
// with an empty text and the default 7 gives 0, not 7.
template <class T, class F>
static T EvalAsOrDefault(T ADefault, F&& ATry) {
  T v{};
  String e;
  return ATry(v, e) ? v : ADefault;
}

bool TPmQREvaluator::EvalAsBoolean(const String& AExpr) {
  return EvalAsOrRaise<bool>(AExpr, [&](bool& v, String& e) { return TryEvalAsBoolean(AExpr, v, e); });
}
TDateTime TPmQREvaluator::EvalAsDateTime(const String& AExpr) {
  return EvalAsOrRaise<TDateTime>(AExpr, [&](TDateTime& v, String& e) { return TryEvalAsDateTime(AExpr, v, e); });
}
double TPmQREvaluator::EvalAsFloat(const String& AExpr) {
  return EvalAsOrRaise<double>(AExpr, [&](double& v, String& e) { return TryEvalAsFloat(AExpr, v, e); });
}
Int64 TPmQREvaluator::EvalAsInteger(const String& AExpr) {
  return EvalAsOrRaise<Int64>(AExpr, [&](Int64& v, String& e) { return TryEvalAsInteger(AExpr, v, e); });
}
String TPmQREvaluator::EvalAsString(const String& AExpr, const String& AFloatMask) {
  return EvalAsOrRaise<String>(AExpr,
                               [&](String& v, String& e) { return TryEvalAsString(AExpr, v, e, AFloatMask); });
}
bool TPmQREvaluator::EvalAsBooleanDef(const String& AExpr, bool ADefault) {
  return EvalAsOrDefault(ADefault, [&](bool& v, String& e) { return TryEvalAsBoolean(AExpr, v, e); });
}
TDateTime TPmQREvaluator::EvalAsDateTimeDef(const String& AExpr, TDateTime ADefault) {
  return EvalAsOrDefault(ADefault, [&](TDateTime& v, String& e) { return TryEvalAsDateTime(AExpr, v, e); });
}
double TPmQREvaluator::EvalAsFloatDef(const String& AExpr, double ADefault) {
  return EvalAsOrDefault(ADefault, [&](double& v, String& e) { return TryEvalAsFloat(AExpr, v, e); });
}
Int64 TPmQREvaluator::EvalAsIntegerDef(const String& AExpr, Int64 ADefault) {
  return EvalAsOrDefault(ADefault, [&](Int64& v, String& e) { return TryEvalAsInteger(AExpr, v, e); });
}
String TPmQREvaluator::EvalAsStringDef(const String& AExpr, const String& ADefault, const String& AFloatMask) {
  return EvalAsOrDefault(ADefault, [&](String& v, String& e) { return TryEvalAsString(AExpr, v, e, AFloatMask); });
}

// --- Calculate-variables ---

TXpEvResult TPmQREvaluator::TPmCalculateVariable::ParameterToResult(TPmParameter* AParameter) {
  // The option is asked for at each conversion, since TryEvalAsString switches it for the length
  // of one evaluation.
  return ParameterValue(AParameter, fAdapter->GetDateAsString());
}

// The same conversion without an adapter, for members that a variable found directly in the tree.
TXpEvResult TPmQREvaluator::ParameterResult(TPmParameter* AParameter) const {
  return ParameterValue(AParameter, fDateAsString);
}

// Picks the member of the record that belongs to the field's type. Types outside these groups give
// an error result that names the type.
TXpEvResult TPmQREvaluator::TPmCalculateVariable::FieldDataToResult(const TFieldToEvaluatorData& AData) {
  TXpEvResult r;
  switch (AData.DataType) {
    case ftString:
    case ftVarBytes:
    case ftMemo:
    case ftWideString:
    case ftGuid:
      r.Kind = resString;
      r.strResult = AData.DataString;
      break;
    case ftSmallint:
    case ftInteger:
    case ftWord:
      r.Kind = resInt;
      r.intResult = AData.DataInt;
      break;
    case ftBoolean:
      r.Kind = resBool;
      r.booResult = AData.DataBoolean;
      break;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      r.Kind = resDouble;
      r.dblResult = AData.DataDouble;
      break;
    case ftDate:
    case ftTime:
    case ftDateTime:
      // For dates the record has to carry both the text and the number, because the choice is made
      // only here.
      if (fAdapter->GetDateAsString()) {
        r.Kind = resString;
        r.strResult = AData.DataString;
      } else {
        r.Kind = resDouble;
        r.dblResult = AData.DataDouble;
      }
      break;
    default:
      // The captions are indexed by data type, so the field type is translated first.
      XpEvErrorResult(r, Format(rsXpUnknownDataType, {String(DataTypeCaptions[FieldTypeToDataType(AData.DataType)])}));
      break;
  }
  return r;
}

// Answers its evaluator's date option and parameter tree as they are at the moment it is
// asked; points back without counting (the evaluator owns it through its calculate-variable).
template <class E>
class TPmVariablesAdapter : public TImplements<TPmInterfacedObject, TPmParametersEvaluator::IPmParametersAdapter> {
 public:
  explicit TPmVariablesAdapter(E* AEvaluator) : fEvaluator(AEvaluator) {}
  bool GetDateAsString() override { return fEvaluator->fDateAsString; }
  TPmParameters* GetVariables() override { return fEvaluator->fVariables; }

 private:
  E* fEvaluator;
};

// False, for a missing tree or an unknown name, passes the question on to the next
// calculate-variable.
bool TPmParametersEvaluator::TPmParametersCalculateVariable::CalculateVariable(const String& AName,
                                                                             TXpEvResult& AResult) {
  TPmParameters* params = Adapter()->GetVariables();
  if (!params) return false;
  bool owned = false;
  TPmParameter* p = FindVariable(params, AName, owned);
  if (!p) return false;
  // Frees only a parameter that was made for this lookup. A member of the tree is borrowed and
  // must outlive the call, so the holder stays empty for it.
  TOwned<TPmParameter> holder(owned ? p : nullptr);
  AResult = ParameterToResult(p);
  return true;
}

TPmParametersEvaluator::IPmParametersAdapter* TPmParametersEvaluator::TPmParametersCalculateVariable::Adapter() {
  // The cast is made once and kept, since the adapter does not change.
  if (!fParametersAdapter) fParametersAdapter = AsIntf<IPmParametersAdapter>(fAdapter);
  return fParametersAdapter.get();
}

TPmParameter* TPmParametersEvaluator::TPmParametersCalculateVariable::FindVariable(TPmParameters* AParameters,
                                                                                   const String& AName,
                                                                                   bool& AOwned) {
  // Set here so that every way out without a new parameter reports a borrowed one.
  AOwned = false;
  // The whole name is tried first, so a member whose own name contains a dot wins over a path.
  if (TPmParameter* p = AParameters->ParamByName(AName)) return p;
  const Integer d = Pos(u".", AName);
  // Pos counts from 1: 0 means no dot and 1 means nothing before it, and neither makes a path.
  if (d <= 1) return nullptr;
  // Splits at the first dot: "Order.Firm.Name" gives the head "Order" and the rest "Firm.Name",
  // which the object or the nested list then resolves.
  const String head = Copy(AName, 1, d - 1);
  const String rest = Copy(AName, d + 1);
  TPmParameter* q = AParameters->ParamByName(head);
  if (!q) return nullptr;
  switch (q->DataType()) {
    case dtObject:
      // Only a business object with its business data has members.
      if (!Supports(q->GetAsObject(), IPmBusinessData::IID)) RaiseEvalError(AName, rsXpObjectAsInteger);
      return FindObjectMember(q->GetAsObject(), rest, AOwned);
    // An integer is never taken as an object's address.
    case dtInteger: RaiseEvalError(AName, rsXpObjectAsInteger);
    default: {
      // A nested list is searched in the same way with the rest of the name. A plain value has no
      // members, so the name is not found.
      auto* list = dynamic_cast<TPmParameters*>(q);
      return list ? FindVariable(list, rest, AOwned) : nullptr;
    }
  }
}

// Reads one field of a business object into a new parameter, which the caller must free because
// AOwned is true. Null means that the object made no parameter for the name.
TPmParameter* TPmParametersEvaluator::TPmParametersCalculateVariable::FindObjectMember(TObject* AObject,
                                                                                       const String& AName,
                                                                                       bool& AOwned) {
  IPtr<IPmBusinessData> data;
  if (!Supports(AObject, data)) RaiseEvalError(AName, rsXpObjectAsInteger);
  TPmParameter* p = data->CreateFieldParamRec(AName);
  if (!p) return nullptr;
  // Holds the parameter while its value is read, so that an exception does not leak it.
  TOwned<TPmParameter> holder(p);
  data->GetFieldValueRec(p, TPmDataTypes(), false);
  AOwned = true;
  return holder.release();
}

// The adapter gets a plain pointer to this evaluator and reads its fields when asked, so a tree
// set later is seen without registering anything again.
TPmParametersEvaluator::TPmParametersEvaluator() {
  AddCalculateVariable(IPtr<IPmCalculateVariable>(New<TPmParametersCalculateVariable>(
      IPtr<IPmAdapter>(New<TPmVariablesAdapter<TPmParametersEvaluator>>(this)))));
}

void TPmParametersEvaluator::AssignRecord(TXpEvaluator* ASource) {
  // Without a source the tree is let go, but the date option stays.
  if (!ASource) {
    fVariables = nullptr;
    return;
  }
  // The same test as this one's class or a descendant, without asking this one's class: a
  // conditional hands its record on twice per argument.
  const TClass c = ASource->ClassType();
  if (c == StaticClass() || c->InheritsFrom(StaticClass())) {
    auto* source = static_cast<TPmParametersEvaluator*>(ASource);
    fDateAsString = source->fDateAsString;
    // Only the pointer is copied: both evaluators then read the same tree, which must outlive them
    // or be replaced first.
    fVariables = source->fVariables;
    return;
  }
  // An evaluator of another kind passes on its date option only, and the tree here stays.
  TPmQREvaluator::AssignRecord(ASource);
}

// --- The object evaluator ---

class TPmObjectEvaluator::TPmObjectAdapter : public TImplements<TPmInterfacedObject, IPmObjectAdapter> {
 public:
  explicit TPmObjectAdapter(TPmObjectEvaluator* AEvaluator) : fEvaluator(AEvaluator) {}
  bool GetDateAsString() override { return fEvaluator->fDateAsString; }
  IPtr<IPmBusinessObject> GetBusinessObject() override { return fEvaluator->fBusinessObject; }
  IPtr<IPmDataSetToEvaluator> GetDataSet() override { return fEvaluator->fDataSet; }

 private:
  // Not counted: the evaluator owns the adapter through its calculate-variable, and a counted
  // pointer back would keep both alive.
  TPmObjectEvaluator* fEvaluator;
};

// Reads the name from the current call's business object or, when there is none, from its data
// set.
bool TPmObjectEvaluator::TPmObjectCalculateVariable::CalculateVariable(const String& AName, TXpEvResult& AResult) {
  if (!fObjectAdapter) fObjectAdapter = AsIntf<IPmObjectAdapter>(fAdapter);
  IPmObjectAdapter* adapter = fObjectAdapter.get();
  if (IPtr<IPmBusinessObject> object = adapter->GetBusinessObject()) {
    IPtr<IPmBusinessData> data = AsIntf<IPmBusinessData>(object);
    TOwned<TPmParameter> p(data->CreateFieldParamRec(AName));
    // With an object present the data set is not asked, even for a name the object does not know.
    if (!p) return false;
    data->GetFieldValueRec(p.get(), TPmDataTypes(), false);
    AResult = ParameterToResult(p.get());
    return true;
  }
  if (IPtr<IPmDataSetToEvaluator> ds = adapter->GetDataSet()) {
    const TFieldToEvaluatorData d = ds->GetFieldData(AName);
    // The unknown type is the data set's answer for a field it does not have.
    if (d.DataType == ftUnknown) return false;
    AResult = FieldDataToResult(d);
    return true;
  }
  return false;
}

// Registers two sources: one for the parameter tree with its dotted names, one for the object or
// data set. Both adapters read this evaluator's fields at the moment they are asked, so what a
// TCallFrame installs takes effect at once.
TPmObjectEvaluator::TPmObjectEvaluator() {
  AddCalculateVariable(IPtr<IPmCalculateVariable>(New<TPmParametersEvaluator::TPmParametersCalculateVariable>(
      IPtr<IPmAdapter>(New<TPmVariablesAdapter<TPmObjectEvaluator>>(this)))));
  AddCalculateVariable(
      IPtr<IPmCalculateVariable>(New<TPmObjectCalculateVariable>(IPtr<IPmAdapter>(New<TPmObjectAdapter>(this)))));
}

void TPmObjectEvaluator::AssignRecord(TXpEvaluator* ASource) {
  // The inherited call comes first because it raises for a source of an unsuitable class, before
  // anything is changed here.
  TPmQREvaluator::AssignRecord(ASource);
  if (!ASource) {
    fBusinessObject = nullptr;
    fDataSet = nullptr;
    fVariables = nullptr;
  } else if (auto* source = dynamic_cast<TPmObjectEvaluator*>(ASource)) {
    fBusinessObject = source->fBusinessObject;
    fDataSet = source->fDataSet;
    fVariables = source->fVariables;
  }
}

// Installs the record of one call and removes it again on every way out. Calls do not nest
// on one evaluator: removal clears the fields instead of restoring them.
struct TPmObjectEvaluator::TCallFrame {
  TCallFrame(TPmObjectEvaluator& AEvaluator, const IPtr<IPmBusinessObject>* AObject,
             const IPtr<IPmDataSetToEvaluator>* ADataSet, TPmParameters* const* AParams, bool ADateOption = false)
      : fLeave(Enter(AEvaluator, TLeave{&AEvaluator, AObject != nullptr, ADataSet != nullptr, AParams != nullptr,
                                        ADateOption, AEvaluator.fDateAsString})) {
    // By now Enter has accepted the call and fLeave is built, so a throw from here on still cleans
    // up. A refused call throws while fLeave is being made, so no cleanup runs that could clear
    // the running call's data.
    TPmObjectEvaluator& E = AEvaluator;
    // The arguments are addresses so that "not given" differs from "given as null": a null address
    // leaves the field as it stands, while the address of a null object installs null.
    if (AObject) E.fBusinessObject = *AObject;
    if (ADataSet) E.fDataSet = *ADataSet;
    if (AParams) E.fVariables = *AParams;
    if (ADateOption) E.fDateAsString = true;
  }

 private:
  struct TLeave {
    TPmObjectEvaluator* E;
    bool Object, DataSet, Params, DateOption;
    bool SavedDate;
    // Clears only what this call installed. The date option is the exception: it gets its former
    // value back, because it may have been set before the call.
    void operator()() const {
      if (Params) E->fVariables = nullptr;
      if (DateOption) E->fDateAsString = SavedDate;
      if (Object) E->fBusinessObject = nullptr;
      if (DataSet) E->fDataSet = nullptr;
      E->fInCall = false;
    }
  };
  // Refused before anything is taken over: the running call's state stays as it is.
  static TLeave Enter(TPmObjectEvaluator& E, TLeave ALeave) {
    if (E.fInCall) throw EAssertionFailed(u"a call on an object evaluator while another one runs (uEvalObj)");
    // Set only once the call is accepted, and reset by TLeave as its last step.
    E.fInCall = true;
    return ALeave;
  }
  TScopeExit<TLeave> fLeave;
};

using TBO = IPtr<IPmBusinessObject>;
using TDS = IPtr<IPmDataSetToEvaluator>;

// Only the tree is installed; an object or data set assigned earlier stays visible to the
// condition.
TPmEvalConditionResult TPmObjectEvaluator::EvalCondition(TPmParameters* AParams, const String& ACondition) {
  TCallFrame f(*this, nullptr, nullptr, &AParams);
  return TXpEvaluator::EvalCondition(ACondition);
}
// The frame lives until the base method has returned its result by value, so clearing the fields
// afterwards does not affect the result.
TPmEvalConditionResult TPmObjectEvaluator::EvalCondition(const TBO& AObject, TPmParameters* AParams,
                                                         const String& ACondition) {
  TCallFrame f(*this, &AObject, nullptr, &AParams);
  return TXpEvaluator::EvalCondition(ACondition);
}
TPmEvalConditionResult TPmObjectEvaluator::EvalCondition(const TDS& ADataSet, TPmParameters* AParams,
                                                         const String& ACondition) {
  TCallFrame f(*this, nullptr, &ADataSet, &AParams);
  return TXpEvaluator::EvalCondition(ACondition);
}
TPmEvalDisplayResult TPmObjectEvaluator::EvalDisplay(const TBO& AObject, TPmParameters* AParams,
                                                     const String& AExpression, const String& AFloatMask) {
  TCallFrame f(*this, &AObject, nullptr, &AParams);
  return TXpEvaluator::EvalDisplay(AExpression, AFloatMask);
}
TPmEvalDisplayResult TPmObjectEvaluator::EvalDisplay(const TDS& ADataSet, TPmParameters* AParams,
                                                     const String& AExpression, const String& AFloatMask) {
  TCallFrame f(*this, nullptr, &ADataSet, &AParams);
  return TXpEvaluator::EvalDisplay(AExpression, AFloatMask);
}
// Like EvalDisplay, but dates reach the expression as text. The option is part of the frame and is
// back at its former value after the call.
TPmEvalDisplayResult TPmObjectEvaluator::EvalDisplayWithDateTimeOption(const TBO& AObject, TPmParameters* AParams,
                                                                       const String& AExpression,
                                                                       const String& AFloatMask) {
  TCallFrame f(*this, &AObject, nullptr, &AParams, true);
  return TXpEvaluator::EvalDisplay(AExpression, AFloatMask);
}
TPmEvalDisplayResult TPmObjectEvaluator::EvalDisplayWithDateTimeOption(const TDS& ADataSet, TPmParameters* AParams,
                                                                       const String& AExpression,
                                                                       const String& AFloatMask) {
  TCallFrame f(*this, nullptr, &ADataSet, &AParams, true);
  return TXpEvaluator::EvalDisplay(AExpression, AFloatMask);
}
// Installs the record and leaves the work to the inherited method, whose result record also
// carries the error.
TPmEvalQRAExecutiveResult TPmObjectEvaluator::EvalQRAExecutive(const TBO& AObject, TPmParameters* AParams,
                                                               const String& AExpression, TPmParameter* AOutParams) {
  TCallFrame f(*this, &AObject, nullptr, &AParams);
  return TPmQREvaluator::EvalQRAExecutive(AExpression, AOutParams);
}
TPmEvalAmountResult TPmObjectEvaluator::EvalAmount(const TBO& AObject, TPmParameters* AParams,
                                                   const String& AExpression) {
  TCallFrame f(*this, &AObject, nullptr, &AParams);
  return TPmQREvaluator::EvalAmount(AExpression);
}
// The field description is dereferenced here and must not be null. Messages go to AErrList; the
// frame clears the record even when an exception leaves the inherited method.
void TPmObjectEvaluator::FieldsMultiChange(const TBO& AObject, TPmParameters* AParams, const String& AExpression,
                                           PPmBusinessFieldDescRecord AFieldDef, TPmParameter* APar,
                                           TStringList* AErrList) {
  TCallFrame f(*this, &AObject, nullptr, &AParams);
  TPmQREvaluator::FieldsMultiChange(AExpression, *AFieldDef, APar, AErrList);
}
namespace {
// The Try forms clear their error text, and a text result, before a call can be refused.
template <class TResult, class... TRest>
void ClearTryOutputs(const String&, TResult& AResult, String& AError, TRest&&...) {
  // The parameters match the Try forms by position: expression, result, error, then anything else.
  // Results other than text are left alone here, so they keep their old value when the call is
  // refused.
  AError.clear();
  if constexpr (std::is_same_v<TResult, String>) AResult.clear();
}

}  // namespace

// Runs one inherited evaluation method with the object, and optionally a tree, installed. ATry
// marks the methods that have output arguments to clear. Arguments are forwarded unchanged, so
// their order must be that of the inherited method.
template <auto AMethod, bool ATry, class... TArgs>
auto TPmObjectEvaluator::WithObject(const TBO& AObject, TPmParameters* const* AParams, TArgs&&... AArgs) {
  // Has to come before the frame, whose constructor throws when another call is running.
  if constexpr (ATry) ClearTryOutputs(AArgs...);
  TCallFrame f(*this, &AObject, nullptr, AParams);
  return (this->*AMethod)(std::forward<TArgs>(AArgs)...);
}

// The forms without AParams pass a null address, so names may still come from a tree the evaluator
// already holds. The forms with AParams pass its address, so even a null tree takes the held one's
// place and is cleared after the call.
TXpEvResult TPmObjectEvaluator::EvalObject(const TBO& AObject, const String& AExpr) {
  return WithObject<&TPmQREvaluator::Eval>(AObject, nullptr, AExpr);
}
TXpEvResult TPmObjectEvaluator::EvalObjectExcept(const TBO& AObject, const String& AExpr) {
  return WithObject<&TPmQREvaluator::EvalExcept>(AObject, nullptr, AExpr);
}
// Raises on a failed evaluation. The frame is removed while the exception passes, so the evaluator
// can be used again.
String TPmObjectEvaluator::EvalObjectAsString(const TBO& AObject, const String& AExpr, const String& AFloatMask) {
  return WithObject<&TPmQREvaluator::EvalAsString>(AObject, nullptr, AExpr, AFloatMask);
}
String TPmObjectEvaluator::EvalObjectAsString(TPmParameters* AParams, const TBO& AObject, const String& AExpr,
                                              const String& AFloatMask) {
  return WithObject<&TPmQREvaluator::EvalAsString>(AObject, &AParams, AExpr, AFloatMask);
}
// The default stands in for a failed evaluation only; a refused nested call still throws.
String TPmObjectEvaluator::EvalObjectAsStringDef(const TBO& AObject, const String& AExpr, const String& ADefault,
                                                 const String& AFloatMask) {
  return WithObject<&TPmQREvaluator::EvalAsStringDef>(AObject, nullptr, AExpr, ADefault, AFloatMask);
}
Int64 TPmObjectEvaluator::EvalObjectAsInteger(const TBO& AObject, const String& AExpr) {
  return WithObject<&TPmQREvaluator::EvalAsInteger>(AObject, nullptr, AExpr);
}
Int64 TPmObjectEvaluator::EvalObjectAsIntegerDef(const TBO& AObject, const String& AExpr, Int64 ADefault) {
  return WithObject<&TPmQREvaluator::EvalAsIntegerDef>(AObject, nullptr, AExpr, ADefault);
}
double TPmObjectEvaluator::EvalObjectAsFloat(const TBO& AObject, const String& AExpr) {
  return WithObject<&TPmQREvaluator::EvalAsFloat>(AObject, nullptr, AExpr);
}
double TPmObjectEvaluator::EvalObjectAsFloatDef(const TBO& AObject, const String& AExpr, double ADefault) {
  return WithObject<&TPmQREvaluator::EvalAsFloatDef>(AObject, nullptr, AExpr, ADefault);
}
bool TPmObjectEvaluator::EvalObjectAsBoolean(const TBO& AObject, const String& AExpr) {
  return WithObject<&TPmQREvaluator::EvalAsBoolean>(AObject, nullptr, AExpr);
}
bool TPmObjectEvaluator::EvalObjectAsBoolean(TPmParameters* AParams, const TBO& AObject, const String& AExpr) {
  return WithObject<&TPmQREvaluator::EvalAsBoolean>(AObject, &AParams, AExpr);
}
bool TPmObjectEvaluator::EvalObjectAsBooleanDef(const TBO& AObject, const String& AExpr, bool ADefault) {
  return WithObject<&TPmQREvaluator::EvalAsBooleanDef>(AObject, nullptr, AExpr, ADefault);
}
TDateTime TPmObjectEvaluator::EvalObjectAsDateTime(const TBO& AObject, const String& AExpr) {
  return WithObject<&TPmQREvaluator::EvalAsDateTime>(AObject, nullptr, AExpr);
}
TDateTime TPmObjectEvaluator::EvalObjectAsDateTimeDef(const TBO& AObject, const String& AExpr, TDateTime ADefault) {
  return WithObject<&TPmQREvaluator::EvalAsDateTimeDef>(AObject, nullptr, AExpr, ADefault);
}
// A failed evaluation gives false with the error text, while a refused nested call throws after
// the error text has been cleared.
bool TPmObjectEvaluator::TryEvalObjectAsBoolean(const TBO& AObject, const String& AExpr, bool& AResult,
                                                String& AError) {
  return WithObject<&TPmQREvaluator::TryEvalAsBoolean, true>(AObject, nullptr, AExpr, AResult, AError);
}
bool TPmObjectEvaluator::TryEvalObjectAsBoolean(TPmParameters* AParams, const TBO& AObject, const String& AExpr,
                                                bool& AResult, String& AError) {
  return WithObject<&TPmQREvaluator::TryEvalAsBoolean, true>(AObject, &AParams, AExpr, AResult, AError);
}
bool TPmObjectEvaluator::TryEvalObjectAsDateTime(const TBO& AObject, const String& AExpr, TDateTime& AResult,
                                                 String& AError) {
  return WithObject<&TPmQREvaluator::TryEvalAsDateTime, true>(AObject, nullptr, AExpr, AResult, AError);
}
bool TPmObjectEvaluator::TryEvalObjectAsFloat(const TBO& AObject, const String& AExpr, double& AResult,
                                              String& AError) {
  return WithObject<&TPmQREvaluator::TryEvalAsFloat, true>(AObject, nullptr, AExpr, AResult, AError);
}
bool TPmObjectEvaluator::TryEvalObjectAsFloat(TPmParameters* AParams, const TBO& AObject, const String& AExpr,
                                              double& AResult, String& AError) {
  return WithObject<&TPmQREvaluator::TryEvalAsFloat, true>(AObject, &AParams, AExpr, AResult, AError);
}
bool TPmObjectEvaluator::TryEvalObjectAsInteger(const TBO& AObject, const String& AExpr, Int64& AResult,
                                                String& AError) {
  return WithObject<&TPmQREvaluator::TryEvalAsInteger, true>(AObject, nullptr, AExpr, AResult, AError);
}
// Both the result and the error text are emptied before the call can be refused, so no old text is
// left in them.
bool TPmObjectEvaluator::TryEvalObjectAsString(const TBO& AObject, const String& AExpr, String& AResult,
                                               String& AError, const String& AFloatMask) {
  return WithObject<&TPmQREvaluator::TryEvalAsString, true>(AObject, nullptr, AExpr, AResult, AError, AFloatMask);
}
bool TPmObjectEvaluator::TryEvalObjectAsString(TPmParameters* AParams, const TBO& AObject, const String& AExpr,
                                               String& AResult, String& AError, const String& AFloatMask) {
  return WithObject<&TPmQREvaluator::TryEvalAsString, true>(AObject, &AParams, AExpr, AResult, AError,
                                                            AFloatMask);
}


// --- Field lists ---

TPmFieldListItem::TPmFieldListItem(const String& AName, const String& ADescription, TPmDataType ADataType,
                                   bool AObjectLink, const TGUID& AClassID)
    : fDataType(ADataType), fObjectLink(AObjectLink), fClassID(AClassID), fDescription(ADescription), fName(AName),
      fValue(TPmParameter::CreateFromDataType(ADataType, AName)) {
  fValue->SetName(AName);
}

// The item owns the parameter made in its constructor; pointers given out by Value end with it.
TPmFieldListItem::~TPmFieldListItem() { FreeObj(fValue); }

TPmFieldList::TPmFieldList() : fItems(CFxCollectionsFactory<TPmFieldListItem*>::NewStrings()) {
  // Sorted by name for the lookup. A second field of the same name is refused with an exception,
  // so a name stands for one field only.
  fItems->SetSorted(true);
  fItems->SetDuplicates(dupError);
}

TPmFieldList::~TPmFieldList() { Clear(); }

// Takes ownership of the item and returns its value parameter for the caller to fill. That
// parameter belongs to the item and is valid until the list is cleared or destroyed.
TPmParameter* TPmFieldList::AddItem(TPmFieldListItem* AItem) {
  // Frees the item when AddData raises, as it does for a duplicate name. It is let go only after
  // the list has it.
  TOwned<TPmFieldListItem> item(AItem);
  const Integer i = fItems->AddData(AItem->Name(), AItem);
  item.release();
  return fItems->GetDataValue(i)->Value();
}

TPmParameter* TPmFieldList::Add(const String& AName, const String& ADescription, TPmDataType ADataType) {
  return AddItem(New<TPmFieldListItem>(AName, ADescription, ADataType, false, TGUID()));
}

TPmParameter* TPmFieldList::AddObjectLink(const String& AName, const String& ADescription, const TGUID& AClassID) {
  // A link is a text field that holds the linked object's ID; the class ID says what kind of
  // object to create for it.
  return AddItem(New<TPmFieldListItem>(AName, ADescription, dtString, true, AClassID));
}

// Makes copies of the items and their values, so neither list depends on the other's life
// afterwards.
void TPmFieldList::Assign(TPmFieldList* AList) {
  Clear();
  if (!AList || AList == this) return;
  for (Integer i = 0; i < AList->Count(); ++i) {
    TPmFieldListItem* source = AList->GetItems(i);
    AddItem(New<TPmFieldListItem>(source->Name(), source->Description(), source->DataType(), source->ObjectLink(),
                                  source->ClassID()));
    // The source is read in its sorted order, so item i is also added at place i here.
    GetItems(i)->Value()->Assign(source->Value());
  }
}

void TPmFieldList::Clear() {
  // The list holds plain pointers, so the items are freed one by one before the entries go.
  for (Integer i = 0; i < fItems->GetCount(); ++i) FreeObj(fItems->GetDataValue(i));
  fItems->Clear();
}

// A negative index means that there is no such field; CalculateVariable tests for this.
Integer TPmFieldList::IndexOfName(const String& AName) { return fItems->IndexOf(AName); }

TPmFieldListItem* TPmFieldList::GetItems(Integer AIndex) { return fItems->GetDataValue(AIndex); }

Integer TPmFieldList::Count() { return fItems->GetCount(); }

// --- The field-list evaluator ---

class TPmFieldListEvaluator::TPmFieldListAdapter : public TImplements<TPmInterfacedObject, IPmFieldListAdapter> {
 public:
  explicit TPmFieldListAdapter(TPmFieldListEvaluator* AEvaluator) : fEvaluator(AEvaluator) {}
  bool GetDateAsString() override { return fEvaluator->fDateAsString; }
  TPmFieldList* GetVariables() override { return fEvaluator->fVariables; }
  TPmSortedInterfaceList* GetObjects() override { return fEvaluator->fObjects; }
  IPtr<IPmObjectSpace> ObjectSpace() override { return fEvaluator->GetObjectSpace(); }
  bool LoadCaching() override { return fEvaluator->fLoadCaching; }

 private:
  TPmFieldListEvaluator* fEvaluator;  // not counted: the evaluator owns the adapter
};

TPmFieldListEvaluator::IPmFieldListAdapter* TPmFieldListEvaluator::TPmFieldListCalculateVariable::Adapter() {
  // Cast on first use and kept for the later lookups.
  if (!fListAdapter) fListAdapter = AsIntf<IPmFieldListAdapter>(fAdapter);
  return fListAdapter.get();
}

// Resolves a plain name as a field and a dotted one through a linked object. For "Firm.Name" the
// value of the field "Firm" is the object's ID, and "Name" is read from the object loaded by it.
bool TPmFieldListEvaluator::TPmFieldListCalculateVariable::CalculateVariable(const String& AName,
                                                                           TXpEvResult& AResult) {
  TPmFieldList* fields = Adapter()->GetVariables();
  if (!fields) return false;
  const Integer p = Pos(u".", AName);
  // No dot, or a dot in first place, leaves no link name, so the text is looked up as it stands.
  if (p <= 1) {
    const Integer i = fields->IndexOfName(AName);
    if (i < 0) return false;
    AResult = ParameterToResult(fields->GetItems(i)->Value());
    return true;
  }
  // Split at the first dot only; the whole name is never tried as a field of its own.
  const Integer i = fields->IndexOfName(Copy(AName, 1, p - 1));
  if (i < 0) return false;
  const String rest = Copy(AName, p + 1);
  // A name that ends at the dot, such as "Firm.", names no member.
  if (ZOZString::IsBlank(rest)) return false;
  // Any field serves as a link, whatever its ObjectLink flag says.
  TPmFieldListItem* item = fields->GetItems(i);
  IPtr<IPmBusinessData> data = GetLinkedObject(item->ClassID(), item->Value()->GetAsString());
  // The parameter is made for this lookup alone and freed after its value has been taken over.
  TOwned<TPmParameter> param(data->CreateFieldParamRec(rest));
  if (!param) return false;
  data->GetFieldValueRec(param.get(), TPmDataTypes(), false);
  AResult = ParameterToResult(param.get());
  return true;
}

// Keeps one object per class, not one per ID. Two links to the same class share it: reading the
// link with ID 1, then the one with ID 2, then the first again loads three times. The result is
// therefore good only until the next lookup of that class and must be read at once.
IPtr<IPmBusinessData> TPmFieldListEvaluator::TPmFieldListCalculateVariable::GetLinkedObject(const TGUID& AClassID,
                                                                                          const String& AOID) {
  IPmFieldListAdapter* adapter = Adapter();
  TPmSortedInterfaceList* cache = adapter->GetObjects();
  const String key = ZOZGuid::Pack(AClassID);
  IPtr<IPmBusinessData> data;
  if (IPtr<IInterface> cached = cache->FindObject(key)) {
    data = AsIntf<IPmBusinessData>(cached);
  } else {
    // The object space is needed only here, so a missing report channel shows up at the first link
    // of a class and not earlier.
    data = AsIntf<IPmBusinessData>(adapter->ObjectSpace()->CreateObject(AClassID));
    cache->Add(key, IPtr<IInterface>(data));
  }
  // A failed load leaves the object cached; its next use loads again.
  IPtr<IPmBusinessObject> object = AsIntf<IPmBusinessObject>(data);
  // With load caching an object that already holds the wanted ID is used as it is; without it each
  // lookup loads afresh and sees changes made meanwhile.
  if (!adapter->LoadCaching() || object->GetOID() != AOID) object->Load(AOID, nullptr);
  return data;
}

TPmFieldListEvaluator::TPmFieldListEvaluator() : fObjects(New<TPmSortedInterfaceList>(dupError)) {
  AddCalculateVariable(IPtr<IPmCalculateVariable>(
      New<TPmFieldListCalculateVariable>(IPtr<IPmAdapter>(New<TPmFieldListAdapter>(this)))));
}

// The field list is freed only when it is this evaluator's own; a borrowed one belongs to the
// caller.
TPmFieldListEvaluator::~TPmFieldListEvaluator() {
  FreeObj(fObjects);
  if (fOwnsVariables) FreeObj(fVariables);
  fVariables = nullptr;
}

// fOwnsVariables still speaks of the old list here, so callers set it for the new list only after
// this call. Setting the same list again changes nothing and, above all, does not free it.
void TPmFieldListEvaluator::SetVariables(TPmFieldList* AValue) {
  if (AValue == fVariables) return;
  if (fOwnsVariables) FreeObj(fVariables);
  fVariables = AValue;
}

void TPmFieldListEvaluator::AssignRecord(TXpEvaluator* ASource) {
  TPmQREvaluator::AssignRecord(ASource);
  if (!ASource) {
    // Must come before the flag is reset, or an owned list would not be freed.
    SetVariables(nullptr);
    fOwnsVariables = false;
    fObjects->Clear();
    return;
  }
  auto* source = dynamic_cast<TPmFieldListEvaluator*>(ASource);
  // A source of another kind gives only the date option; the list and the cached objects here
  // stay.
  if (!source) return;
  fLoadCaching = source->fLoadCaching;
  // An owned list is copied, because two evaluators owning the same one would both free it. A
  // borrowed list is shared by pointer.
  if (source->fOwnsVariables && source->fVariables) {
    // Held by the guard while it is filled, so a failed copy is freed and the current list is
    // still in place.
    TOwned<TPmFieldList> copy(New<TPmFieldList>());
    copy->Assign(source->fVariables);
    SetVariables(copy.release());
    fOwnsVariables = true;
  } else {
    SetVariables(source->fVariables);
    fOwnsVariables = false;
  }
  TPmSortedInterfaceList* from = source->fObjects;
  // The cached objects themselves are shared, not copied: a load through one evaluator changes the
  // object the other one holds.
  for (Integer i = 0; i < from->Count(); ++i) fObjects->Add(from->GetItem(i), from->GetObject(i));
}

// Finds the object space through the channel named by ReportChannel. Each missing step raises, so
// the caller gets a usable object space and needs no null check.
IPtr<IPmObjectSpace> TPmFieldListEvaluator::GetObjectSpace() {
  IPtr<IPmReportChannelService> service = AsIntf<IPmReportChannelService>(GetGlobalApplicationContext());
  if (!service) RaiseIntfCastError();
  TPmReportChannel* channel = service->FindChannel(ReportChannel());
  if (!channel) throw EAssertionFailed(u"no report channel for a linked object (uEvalObj)");
  IPtr<IPmObjectSpace> space = channel->ObjectSpace();
  if (!space) throw EAssertionFailed(u"a report channel without an object space (uEvalObj)");
  return space;
}

// Installs the field list of one call and removes it on every way out. The list is borrowed:
// the evaluator never owns it, even when it owned the list it had before.
struct TPmFieldListEvaluator::TCallFrame {
  TCallFrame(TPmFieldListEvaluator& AEvaluator, TPmFieldList* AFields, bool ADateOption = false)
      : fLeave(Enter(AEvaluator, TLeave{&AEvaluator, ADateOption, AEvaluator.fDateAsString})) {
    // Frees a list the evaluator owned before; only then is the flag cleared for the borrowed one.
    // The earlier list does not come back after the call.
    AEvaluator.SetVariables(AFields);
    AEvaluator.fOwnsVariables = false;
    if (ADateOption) AEvaluator.fDateAsString = true;
  }

 private:
  struct TLeave {
    TPmFieldListEvaluator* E;
    bool DateOption;
    bool SavedDate;
    void operator()() const {
      // The flag is false here, so this only forgets the caller's list. The cached linked objects
      // stay for the next call.
      E->SetVariables(nullptr);
      if (DateOption) E->fDateAsString = SavedDate;
      E->fInCall = false;
    }
  };
  // Refused before anything is taken over: the running call's state stays as it is.
  static TLeave Enter(TPmFieldListEvaluator& E, TLeave ALeave) {
    if (E.fInCall) throw EAssertionFailed(u"a call on a field-list evaluator while another one runs (uEvalObj)");
    // Set after the refusal above, so a refused call does not mark or unmark the running one.
    E.fInCall = true;
    return ALeave;
  }
  TScopeExit<TLeave> fLeave;
};

using TFL = TPmFieldList*;

// The counterpart of TPmObjectEvaluator::WithObject for field lists: outputs cleared first, then
// the frame, then the inherited method with the arguments in its own order.
template <auto AMethod, bool ATry, class... TArgs>
auto TPmFieldListEvaluator::WithFields(TPmFieldList* AFields, TArgs&&... AArgs) {
  if constexpr (ATry) ClearTryOutputs(AArgs...);
  TCallFrame f(*this, AFields);
  return (this->*AMethod)(std::forward<TArgs>(AArgs)...);
}

// Takes a list for this one condition; the list must stay alive until the call returns, and is not
// freed here.
TPmEvalConditionResult TPmFieldListEvaluator::EvalCondition(TFL AFields, const String& ACondition) {
  TCallFrame f(*this, AFields);
  return TXpEvaluator::EvalCondition(ACondition);
}
TPmEvalDisplayResult TPmFieldListEvaluator::EvalDisplay(TFL AFields, const String& AExpression,
                                                        const String& AFloatMask) {
  TCallFrame f(*this, AFields);
  return TXpEvaluator::EvalDisplay(AExpression, AFloatMask);
}
// Sets the date option in the frame, so date fields arrive as text and the former setting returns
// afterwards.
TPmEvalDisplayResult TPmFieldListEvaluator::EvalDisplayWithDateTimeOption(TFL AFields, const String& AExpression,
                                                                          const String& AFloatMask) {
  TCallFrame f(*this, AFields, true);
  return TXpEvaluator::EvalDisplay(AExpression, AFloatMask);
}
// Gives errors, a data-protection denial included, as a result of kind resError; EvalFieldsExcept
// lets the denial through as an exception.
TXpEvResult TPmFieldListEvaluator::EvalFields(TFL AFields, const String& AExpr) {
  return WithFields<&TPmQREvaluator::Eval>(AFields, AExpr);
}
TXpEvResult TPmFieldListEvaluator::EvalFieldsExcept(TFL AFields, const String& AExpr) {
  return WithFields<&TPmQREvaluator::EvalExcept>(AFields, AExpr);
}
// Evaluates with dates as text, as TryEvalAsString sets the option itself; the frame need not do
// it.
String TPmFieldListEvaluator::EvalFieldsAsString(TFL AFields, const String& AExpr, const String& AFloatMask) {
  return WithFields<&TPmQREvaluator::EvalAsString>(AFields, AExpr, AFloatMask);
}
String TPmFieldListEvaluator::EvalFieldsAsStringDef(TFL AFields, const String& AExpr, const String& ADefault,
                                                    const String& AFloatMask) {
  return WithFields<&TPmQREvaluator::EvalAsStringDef>(AFields, AExpr, ADefault, AFloatMask);
}
Int64 TPmFieldListEvaluator::EvalFieldsAsInteger(TFL AFields, const String& AExpr) {
  return WithFields<&TPmQREvaluator::EvalAsInteger>(AFields, AExpr);
}
// A blank expression gives 0 and not ADefault, because it counts as a successful evaluation.
Int64 TPmFieldListEvaluator::EvalFieldsAsIntegerDef(TFL AFields, const String& AExpr, Int64 ADefault) {
  return WithFields<&TPmQREvaluator::EvalAsIntegerDef>(AFields, AExpr, ADefault);
}
double TPmFieldListEvaluator::EvalFieldsAsFloat(TFL AFields, const String& AExpr) {
  return WithFields<&TPmQREvaluator::EvalAsFloat>(AFields, AExpr);
}
double TPmFieldListEvaluator::EvalFieldsAsFloatDef(TFL AFields, const String& AExpr, double ADefault) {
  return WithFields<&TPmQREvaluator::EvalAsFloatDef>(AFields, AExpr, ADefault);
}
// A blank expression is true here, so an unset condition on a field list holds.
bool TPmFieldListEvaluator::EvalFieldsAsBoolean(TFL AFields, const String& AExpr) {
  return WithFields<&TPmQREvaluator::EvalAsBoolean>(AFields, AExpr);
}
bool TPmFieldListEvaluator::EvalFieldsAsBooleanDef(TFL AFields, const String& AExpr, bool ADefault) {
  return WithFields<&TPmQREvaluator::EvalAsBooleanDef>(AFields, AExpr, ADefault);
}
TDateTime TPmFieldListEvaluator::EvalFieldsAsDateTime(TFL AFields, const String& AExpr) {
  return WithFields<&TPmQREvaluator::EvalAsDateTime>(AFields, AExpr);
}
TDateTime TPmFieldListEvaluator::EvalFieldsAsDateTimeDef(TFL AFields, const String& AExpr, TDateTime ADefault) {
  return WithFields<&TPmQREvaluator::EvalAsDateTimeDef>(AFields, AExpr, ADefault);
}
// AResult is set once the evaluation starts; if the frame refuses the call, only the error text
// has been cleared.
bool TPmFieldListEvaluator::TryEvalFieldsAsBoolean(TFL AFields, const String& AExpr, bool& AResult, String& AError) {
  return WithFields<&TPmQREvaluator::TryEvalAsBoolean, true>(AFields, AExpr, AResult, AError);
}
bool TPmFieldListEvaluator::TryEvalFieldsAsDateTime(TFL AFields, const String& AExpr, TDateTime& AResult,
                                                    String& AError) {
  return WithFields<&TPmQREvaluator::TryEvalAsDateTime, true>(AFields, AExpr, AResult, AError);
}
bool TPmFieldListEvaluator::TryEvalFieldsAsFloat(TFL AFields, const String& AExpr, double& AResult,
                                                 String& AError) {
  return WithFields<&TPmQREvaluator::TryEvalAsFloat, true>(AFields, AExpr, AResult, AError);
}
bool TPmFieldListEvaluator::TryEvalFieldsAsInteger(TFL AFields, const String& AExpr, Int64& AResult,
                                                   String& AError) {
  return WithFields<&TPmQREvaluator::TryEvalAsInteger, true>(AFields, AExpr, AResult, AError);
}
// The mask goes behind the outputs, in the order TryEvalAsString expects; ClearTryOutputs passes
// over it.
bool TPmFieldListEvaluator::TryEvalFieldsAsString(TFL AFields, const String& AExpr, String& AResult,
                                                  String& AError, const String& AFloatMask) {
  return WithFields<&TPmQREvaluator::TryEvalAsString, true>(AFields, AExpr, AResult, AError, AFloatMask);
}
