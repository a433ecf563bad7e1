// The expression language: typed results, the element queue that a prepared expression
// is, the elements the parser creates, the parser and the evaluator that callers hold,
// and the text helpers that ready user text for it.
#pragma once

#include <string_view>
#include <vector>

#include "expressions/uEvalObjResultTypes.h"
#include "runtime/iGenericsCollections.h"
#include "sys/data/DataSet.h"
#include "sys/system/Component.h"
#include "sys/system/StringList.h"
#include "sys/system/Variant.h"

class TStringList;
class TXpEvEnvironment;
class TXpEvaluator;

enum TXpEvResultType : uint8_t { resInt, resDouble, resString, resBool, resError };

// Scoped: the variant operators already take opOr and opAnd.
enum class TXpEvOperator : uint8_t {
  opLess, opLessOrEqual, opGreater, opGreaterOrEqual, opEqual, opUnequal, opPlus, opMinus, opOr, opMul, opDiv,
  opAnd, opErr
};

// Only the field of the kind is meaningful; the others keep what the record held.
struct TXpEvResult {
  TXpEvResultType Kind = resInt;
  Int64 intResult = 0;
  double dblResult = 0;
  String strResult;  // also the message of an error result
  bool booResult = false;
};

// A result without its text, as the evaluator's own walk of a queue passes it on. Spill >= 0
// stands for a whole result kept aside by the walk: a text, an error, or a number that carries
// a text.
struct TXpEvNumber {
  TXpEvResultType Kind = resInt;
  bool booResult = false;
  Int64 intResult = 0;
  double dblResult = 0;
  Integer Spill = -1;
};

class TXpEvResultClass : public TObject {
  PM_CLASS(TXpEvResultClass, TObject)
 public:
  TXpEvResult EvResult;
};

// Texts of the language (Czech, as users see them).
extern const Char* const rsXpSyntaxError;        // "Chyba ve výrazu: %s"
extern const Char* const rsXpMissingOperand;     // "Neúplný příkaz. (...)"

// Kind resError with the message; the other fields stay.
void XpEvErrorResult(TXpEvResult& AResult, const String& AMessage);

// --- Text helpers ---

// 1-based position of the second "."; 0 when there are fewer than two.
Integer SecondDotPosition(const String& AText);
// Drops "{...}" comments outside quoted strings; an open "{" runs to the end.
void StripExpressionComments(String& AText);
// The first statement (up to ADelimiter outside quotes), with line ends and TABs folded,
// blanks outside quotes dropped and the stand-alone words and/or/not lower-cased with one
// blank on each side. AText keeps the rest after the first statement.
String NormalizeExpressionText(String& AText, Char ADelimiter);

// --- The scan shared by every level of the parser ---

// The first top-level "," among positions 1 to n-1; 0 when none.
Integer FindArgumentSeparator(const String& AText);
// Exchanges AX and AY at every top-level position.
String SwapTopLevelSigns(const String& AText, Char AX, Char AY);

struct TXpPiece;  // a view of the text the parser reads

// --- The element queue and its elements ---

class TXpEvElement;

// Owns its elements. Get reads from the read position and leaves the element in place.
class TXpFiFo : public TObject {
  PM_CLASS(TXpFiFo, TObject)
 public:
  ~TXpFiFo() override;
  bool Aggreg() const { return FAggreg; }
  void SetAggreg(bool AValue) { FAggreg = AValue; }
  void Start() { FNextItem = 0; }
  void Put(TXpEvElement* AElement);
  TXpEvElement* Get() {
    if (FNextItem >= static_cast<Integer>(FiFo.size())) return nullptr;
    return FiFo[static_cast<size_t>(FNextItem++)];
  }
  // Removes the first element; the caller owns it.
  TXpEvElement* GetAndFree();
  Integer Count() const { return static_cast<Integer>(FiFo.size()); }
  TXpEvElement* Items(Integer AIndex) const { return FiFo[static_cast<size_t>(AIndex)]; }

 private:
  bool FAggreg = false;
  std::vector<TXpEvElement*> FiFo;
  Integer FNextItem = 0;
};

class TXpEvElement : public TObject {
  PM_CLASS(TXpEvElement, TObject)
 public:
  const String& ReportChannel() const { return fReportChannel; }
  void SetReportChannel(const String& AValue) { fReportChannel = AValue; }
  bool IsAggreg() const { return FIsAggreg; }
  void SetIsAggreg(bool AValue) { FIsAggreg = AValue; }
  // Reads the element's operands from the queue, whose read position stands behind it.
  // The base gives an error result without text.
  virtual TXpEvResult Value(TXpFiFo* AFiFo);
  virtual void Reset() {}
  // True for an element whose Value reads nothing of the queue (a variable): the evaluator's
  // own walk of a queue takes it as an operand.
  virtual bool IsOperandLeaf() const { return false; }
  // An operand leaf's integer, float or Boolean value as Value would give it; false, before
  // anything is read, leaves it to Value.
  virtual bool OperandNumber(TXpEvNumber& AOut) { return false; }

 protected:
  String fReportChannel;
  bool FIsAggreg = false;
};

class TXpEvElementOperator : public TXpEvElement {
  PM_CLASS(TXpEvElementOperator, TXpEvElement)
 public:
  explicit TXpEvElementOperator(TXpEvOperator AOpCode = TXpEvOperator::opErr) : FOpCode(AOpCode) {}
  TXpEvOperator OpCode() const { return FOpCode; }
  TXpEvResult Value(TXpFiFo* AFiFo) override;

 private:
  TXpEvOperator FOpCode;
};

class TXpEvElementConstant : public TXpEvElement {
  PM_CLASS(TXpEvElementConstant, TXpEvElement)
 public:
  TXpEvElementConstant() = default;
  explicit TXpEvElementConstant(const TXpEvResult& AValue) : FValue(AValue) {}
  const TXpEvResult& Constant() const { return FValue; }
  void SetConstant(const TXpEvResult& AValue) { FValue = AValue; }
  TXpEvResult Value(TXpFiFo* AFiFo) override { return FValue; }

 private:
  TXpEvResult FValue;
};

class TXpEvElementString : public TXpEvElement {
  PM_CLASS(TXpEvElementString, TXpEvElement)
 public:
  TXpEvElementString() = default;
  explicit TXpEvElementString(const String& AValue) : FValue(AValue) {}
  const String& Text() const { return FValue; }
  void SetText(const String& AValue) { FValue = AValue; }
  TXpEvResult Value(TXpFiFo* AFiFo) override;

 private:
  String FValue;
};

class TXpEvElementError : public TXpEvElement {
  PM_CLASS(TXpEvElementError, TXpEvElement)
 public:
  TXpEvElementError() = default;
  explicit TXpEvElementError(const String& AMessage) : FErrorMessage(AMessage) {}
  const String& ErrorMessage() const { return FErrorMessage; }
  TXpEvResult Value(TXpFiFo* AFiFo) override;

 private:
  String FErrorMessage;
};

class TXpEvElementNegate : public TXpEvElement {
  PM_CLASS(TXpEvElementNegate, TXpEvElement)
 public:
  TXpEvResult Value(TXpFiFo* AFiFo) override;
};

// Marks the end of a function's arguments in the queue.
class TXpEvElementArgumentEnd : public TXpEvElement {
  PM_CLASS(TXpEvElementArgumentEnd, TXpEvElement)
};

// The value of a data-set field by the field's class. It follows its data set and field
// through their free notifications: once either is gone it gives the missing-operand error.
class TXpEvElementDataField : public TXpEvElement {
  PM_CLASS(TXpEvElementDataField, TXpEvElement)
 public:
  TXpEvElementDataField() = default;
  explicit TXpEvElementDataField(TField* AField);
  ~TXpEvElementDataField() override;
  TXpEvResult Value(TXpFiFo* AFiFo) override;
  // The value of an integer, float or Boolean field; false, before anything is read, for
  // every other field (Value gives it).
  bool NumberValue(TXpEvNumber& AResult);
  bool IsFloatField() const { return FDataSet && FField && fRule == rFloat; }
  // Takes the data set's new default field first; then ReadFloat gives what NumberValue would.
  bool FollowFloatField();
  double ReadFloat() const;
  // The common case of NumberValue inline: a float field the layer reads at its offset.
  [[gnu::always_inline]] bool PlacedFloatValue(TXpEvNumber& AResult) const {
    if (!FField || !FDataSet || fRule != rFloat || FField->InPlaceOffset() < 0) return false;
    AResult.Kind = resDouble;
    AResult.intResult = 0;
    AResult.booResult = false;
    AResult.dblResult = FField->AsFloat();
    AResult.Spill = -1;
    return true;
  }
  TDataSet* DataSet() const { return FDataSet; }
  TField* Field() const { return FField; }

 private:
  class TWatch;
  TDataSet* FDataSet = nullptr;
  Integer FFieldNo = -1;  // the field's index in the data set's field list
  TField* FField = nullptr;
  TWatch* fWatch = nullptr;
  // The rule of FField's class, found once per field object.
  enum TRule : uint8_t { rNone, rText, rInt, rFloat, rBool, rDate, rUnknown };
  TRule fRule = rNone;
  // A plain integer, float or Boolean field (its own class, no descendant's reads): its
  // native value is read where the data set holds it, without the field's virtual reads.
  enum TNative : uint8_t { nNone, nInt32, nDouble, nBool16 };
  TNative fNative = nNone;
  template <class T>
  bool ReadNative(T& AValue) const;
  void TakeField(TField* AField);
  // Takes the field that stands at FFieldNo now when the data set makes its fields anew.
  void FollowDefaultFields();
  void Watch(TComponent* AComponent);
  void Gone(TComponent* AComponent);
};

class TPmReportChannel;

// "dataset.field.path": the field holds the OID of a business object whose class the report
// channel's field-class lines give; path is read from that object.
class TXpEvElementMultiPointField : public TXpEvElement {
  PM_CLASS(TXpEvElementMultiPointField, TXpEvElement)
 public:
  TXpEvElementMultiPointField() = default;
  // The data-set and field names upper-cased; the data-set list is shared.
  TXpEvElementMultiPointField(const String& AExpression, const String& ADataSetName, const String& AFieldName,
                              const IPtr<IPmList<TDataSet*>>& ADataSets, const String& AReportChannel);
  // Looks the channel up at every evaluation: a missing one gives an error result without
  // text. A field whose class line carries the fixed class is read through the data set's
  // own "ID" from then on.
  TXpEvResult Value(TXpFiFo* AFiFo) override;
  const String& Expression() const { return fExpression; }
  const String& DataSetName() const { return fDataSetName; }
  const String& FieldName() const { return FFieldName; }

  // The value part of the first line named AName (letter case ignored); with AAllowPrefix,
  // failing that, what follows "=" on the first line that begins with AName. Empty when none.
  static String FindChannelFieldClass(TPmReportChannel* AChannel, const String& AName, bool AAllowPrefix);
  // The value of the path after the reference's second dot in the object of that OID:
  // empty text for an empty OID, an unknown or null class, an invalid object or no path;
  // the load's message as an error result when loading raises.
  static void ResolveMultiPointValue(TPmReportChannel* AChannel, TXpEvResult& AResult, const String& AFormat,
                                     const String& AReference, const String& AObjectID);

 private:
  IPtr<IPmList<TDataSet*>> fDataSets;
  String fDataSetName;
  String FFieldName;
  String fExpression;
};


// The base of function elements: the arguments that follow in the queue up to their end
// marker are evaluated, left to right, into ArgList before Calculate runs.
class TXpEvElementFunction : public TXpEvElement {
  PM_CLASS(TXpEvElementFunction, TXpEvElement)
 public:
  TXpEvElementFunction();
  ~TXpEvElementFunction() override;
  TXpEvResult Value(TXpFiFo* AFiFo) override;
  const IPtr<IPmList<TXpEvResultClass*>>& ArgList() const { return FArgList; }

 protected:
  virtual void CollectArguments(TXpFiFo* AFiFo);
  virtual void AccumulateAggregate() {}
  // The base gives an error result without text.
  virtual TXpEvResult Calculate();
  void ReleaseArguments();

  IPtr<IPmList<TXpEvResultClass*>> FArgList;
};

// The functions that keep their argument texts, untrimmed, and evaluate them themselves
// (the conditional built-ins): nothing of their arguments enters the queue.
class TXpEvConditionalFunction : public TXpEvElementFunction {
  PM_CLASS(TXpEvConditionalFunction, TXpEvElementFunction)
 public:
  TXpEvConditionalFunction();
  ~TXpEvConditionalFunction() override;
  TStringList* Parameters() const { return fParameters; }
  TXpEvaluator* Evaluator() const { return fEvaluator; }
  // Also forgets the evaluators of the texts (the parser sets it with new texts).
  void SetEvaluator(TXpEvaluator* AValue);
  // No argument list to fill or empty: straight to Calculate.
  TXpEvResult Value(TXpFiFo* AFiFo) override;

 protected:
  void CollectArguments(TXpFiFo* AFiFo) final {}
  // The value of the argument text at AIndex, evaluated by a clone of fEvaluator that holds
  // its running record. Each text keeps its clone prepared while fEvaluator's channel and
  // data sets stay as they were, so that a text is parsed once, not at every evaluation.
  TXpEvResult EvaluateText(Integer AIndex);

  TStringList* fParameters;
  TXpEvaluator* fEvaluator = nullptr;  // not owned

 private:
  [[gnu::always_inline]] bool SetupUnchanged();
  void FreeTextEvaluators();
  std::vector<TXpEvaluator*> fTextEvaluators;  // owned, by text index; null until needed
  String fSetupChannel;
  // fEvaluator's count when fSetupChannel was last found its channel (none: never).
  uint64_t fSetupChannelSets = UINT64_MAX;
  std::vector<TDataSet*> fSetupDataSets;
  Integer fRunning = 0;
};


// IF(condition, then, else): a condition that is an error gives its error, or the else
// value when the client setting "XpFuncIfErrorAsFalse" is on; otherwise only the Boolean
// of the condition's value chooses, so a number or a text selects the else branch.
class TXpEvIfFunction : public TXpEvConditionalFunction {
  PM_CLASS(TXpEvIfFunction, TXpEvConditionalFunction)
 protected:
  TXpEvResult Calculate() override;
};

// IfCase(value, key 1, result 1, ..., default): the result after the first key of the same
// kind and value; keys after a match and the other results are never evaluated.
class TXpEvIfCaseFunction : public TXpEvConditionalFunction {
  PM_CLASS(TXpEvIfCaseFunction, TXpEvConditionalFunction)
 protected:
  TXpEvResult Calculate() override;
};

// PmDataProtectionCatch(expression, fallback): the fallback only when reading the
// expression is denied by data protection.
class TXpEvPmDataProtectionCatchFunction : public TXpEvConditionalFunction {
  PM_CLASS(TXpEvPmDataProtectionCatchFunction, TXpEvConditionalFunction)
 protected:
  TXpEvResult Calculate() override;
};



// --- The evaluator ---

using TXpDataSetList = IPmList<TDataSet*>;

class TXpEvaluator : public TObject {
  PM_CLASS(TXpEvaluator, TObject)
 public:
  TXpEvaluator() = default;
  ~TXpEvaluator() override;

  // Parses the text into a new queue; raises only when the application context has no
  // report-channel service. Callers with user text normalise it first.
  void Prepare(const String& AExpression);
  void UnPrepare();
  void Reset();
  TXpEvResult Value();
  void DoAggregate();
  String AsString();
  Integer AsInteger();
  double AsFloat();
  bool AsBoolean();
  Variant AsVariant();
  void FillDataSetsList(const IPtr<TXpDataSetList>& AList);
  void SetDataSetsList(const IPtr<TXpDataSetList>& AList);
  TXpEvResult Calculate(const String& AExpression);
  TPmEvalConditionResult EvalCondition(const String& ACondition);
  TPmEvalDisplayResult EvalDisplay(const String& AExpression, const String& AFloatFormat);
  // A new unprepared evaluator of this one's class with its channel and data sets.
  virtual TXpEvaluator* Clone();
  // The channel and the data sets, then AssignRecord.
  virtual void Assign(TXpEvaluator* ASource);
  // What a descendant holds for the call it runs (its options and record); null clears the
  // record. The base holds nothing.
  virtual void AssignRecord(TXpEvaluator* ASource) {}

  const String& ReportChannel() const { return fReportChannel; }
  void SetReportChannel(const String& AValue) {
    fReportChannel = AValue;
    ++fChannelSets;
  }
  // Counts SetReportChannel: a channel not set again since is the same channel.
  uint64_t ChannelSets() const { return fChannelSets; }
  bool Aggregate() const { return FiFo && FiFo->Aggreg(); }
  void SetAggregate(bool AValue) {
    if (FiFo) FiFo->SetAggreg(AValue);
  }
  bool IsAggreg() const;
  TXpEvEnvironment* Environment() const { return FEnvironment; }
  void SetEnvironment(TXpEvEnvironment* AValue) { FEnvironment = AValue; }
  bool Prepared() const { return FPrepared; }
  void SetPrepared(bool AValue) { FPrepared = AValue; }
  TXpFiFo* GetFifo() const { return FiFo; }
  const IPtr<TXpDataSetList>& DataSets() const { return FDataSets; }

  // Deeper nesting than this in one expression gives "Chyba ve výrazu: %s".
  static constexpr Integer MaxNesting = 400;

 protected:
  virtual void ResolveFunction(TXpEvResult& AResult, const String& AName, const String& AArgs);
  virtual void ResolveField(TXpEvResult& AResult, const String& AName);
  virtual void BeforeEvaluate() {}
  virtual void BeforePrepare(const String& AExpression) {}
  // The environment's element for a name (an error element for a name it does not hold).
  virtual TXpEvElement* EnvironmentElement(const String& AName);
  // The parser works on views of the one text: memory and time stay linear in its length.
  void ParseComparison(TXpEvResult& AResult, const TXpPiece& AText);
  void ParseSum(TXpEvResult& AResult, const TXpPiece& AText);
  void ParseProduct(TXpEvResult& AResult, const TXpPiece& AText);
  void ParseOperand(TXpEvResult& AResult, const TXpPiece& AText);
  // "-X" read as the sum "0-X".
  void ParseNegative(TXpEvResult& AResult, const TXpPiece& AText);
  // The sum and the product level: a word operator and two signs.
  struct TXpBinaryLevel {
    std::u16string_view Word;
    TXpEvOperator WordOp, First, Second;
    Char FirstSign, SecondSign;
    uint8_t Swap;  // the piece's flag for these two signs
    void (TXpEvaluator::*Next)(TXpEvResult&, const TXpPiece&);
    void (TXpEvaluator::*Self)(TXpEvResult&, const TXpPiece&);
  };
  void ParseBinaryLevel(TXpEvResult& AResult, const TXpPiece& AText, const TXpBinaryLevel& ALevel);
  void ParseNumber(TXpEvResult& AResult, const String& AText);
  void ParseString(TXpEvResult& AResult, const String& AText);
  void ParseCall(TXpEvResult& AResult, const String& AText);
  void ResolveEnvironmentName(TXpEvResult& AResult, const String& AName);
  // Queues an error element and marks the result.
  void PutError(TXpEvResult& AResult, const String& AMessage);

  // The evaluator walks a queue of operators, constants, negations, data fields, texts and
  // errors itself, without the elements' virtual calls and text members; tests turn it off
  // to compare with the elements' own values.
  bool fWalkQueue = true;
  bool QueueWalked() const { return !fSteps.empty(); }
  bool FloatWalked() const { return fFloatWalk; }

  String fReportChannel;
  uint64_t fChannelSets = 0;
  IPtr<TXpDataSetList> FDataSets;
  TXpFiFo* FiFo = nullptr;
  bool FPrepared = false;
  TXpEvEnvironment* FEnvironment = nullptr;  // not owned

 private:
  Integer fNesting = 0;
  // A queue of constants and operators only gives one result: kept after its first evaluation.
  bool fConstantQueue = false;
  bool fHasConstantResult = false;
  TXpEvResult fConstantResult;
  friend struct TXpNestingGuard;

  enum class TXpStepKind : uint8_t { Operator, Constant, Negate, Field, Leaf };
  struct TXpStep {
    TXpStepKind Kind;
    TXpEvOperator Op;
    TXpEvElement* Element;
  };
  // The queue as steps in postfix order, when every element is one the walk knows and no
  // operand is missing; empty otherwise.
  std::vector<TXpStep> fSteps;
  std::vector<TXpEvNumber> fStack;
  // Whole results the walk keeps aside, reused from one evaluation to the next.
  std::vector<TXpEvResult> fSpill;
  size_t fSpillUsed = 0;
  void BuildSteps();
  // AFields: the float fields' values already read, in the steps' order (null: read them).
  TXpEvNumber& Walk(const double* AFields = nullptr);

  // The same steps over doubles alone, when every operand is a float (a float field, a float
  // constant, an integer constant that meets a float) and every operator +, -, * or /: the
  // fields are read first, in the steps' order, then the operators run over their places.
  // A field that is no longer a float field leaves it all to the walk above; a division by
  // zero gives the walk above the values read.
  enum class TXpFloatCode : uint8_t { Plus, Minus, Mul, Div, Negate };
  struct TXpFloatOp {
    TXpFloatCode Code;
    uint16_t Left, Right, Result;  // places in fFloatValues
  };
  std::vector<TXpFloatOp> fFloatOps;
  std::vector<TXpEvElementDataField*> fFloatFields;  // their values at places 0, 1, ...
  std::vector<double> fFloatValues;                   // fields, constants, then results
  uint16_t fFloatResult = 0;
  bool fFloatWalk = false;
  void BuildFloatSteps();
  bool WalkFloats(TXpEvNumber*& AResult);
  [[gnu::noinline]] void SpillStep(const TXpStep& AStep, TXpEvNumber& AOut);
  // An operand leaf's value: a number stays on the stack, anything else is kept aside.
  [[gnu::noinline]] void LeafStep(const TXpStep& AStep, TXpEvNumber& AOut);
  [[gnu::noinline]] void SpillOperator(TXpEvOperator AOp, TXpEvNumber& ALeft, TXpEvNumber& ARight,
                                       TXpEvNumber& AOut);
  void SpillResult(TXpEvResult&& AResult, TXpEvNumber& AOut);
  TXpEvResult TakeResult(TXpEvNumber& ANumber);
};

// --- User functions ---

// A user function of an environment: its body, evaluated by an evaluator of its own.
class TXpEvEmbeddedFunction : public TXpEvElement {
  PM_CLASS(TXpEvEmbeddedFunction, TXpEvElement)
 public:
  explicit TXpEvEmbeddedFunction(const String& AExpression = String());
  ~TXpEvEmbeddedFunction() override;
  // A call of the function within its own body gives "Rekurzivní volání není dovoleno".
  TXpEvResult Value(TXpFiFo* AFiFo) override;
  void Reset() override;
  const String& Expression() const { return FExpression; }
  TXpEvaluator* Evaluator() const { return fEvaluator; }
  // The element at that position of the body's queue; null when unprepared or beyond it.
  TXpEvElement* Peek(Integer AIndex) const;

 private:
  TXpEvaluator* fEvaluator;
  String FExpression;
  bool FInEvaluate = false;
};

// Stands in a queue for a user function that the environment owns.
class TXpEvElementWrapper : public TXpEvElement {
  PM_CLASS(TXpEvElementWrapper, TXpEvElement)
 public:
  explicit TXpEvElementWrapper(TXpEvElement* AEmbeddedFunction = nullptr) : FEmbeddedFunction(AEmbeddedFunction) {}
  TXpEvResult Value(TXpFiFo* AFiFo) override { return FEmbeddedFunction->Value(AFiFo); }
  TXpEvElement* EmbeddedFunction() const { return FEmbeddedFunction; }

 private:
  TXpEvElement* FEmbeddedFunction;
};

class TFiler;

// Named user functions and constants (a constant is a function whose body is one constant).
// Lines are upper-case names, each with its TXpEvEmbeddedFunction, owned. Prepare and
// Unprepare nest: only the outermost pair prepares and unprepares the bodies.
class TXpEvEnvironment : public TStringList {
  PM_CLASS(TXpEvEnvironment, TStringList)
 public:
  TXpEvEnvironment();
  // Frees the user functions (the list itself forgets its lines before its destructor).
  void BeforeDestruction() override;
  void Clear() override;
  // A name already there keeps its first body.
  void AddFunction(const String& AName, const String& AExpression);
  void DeleteFunction(const String& AName);
  void Update() {}
  void Prepare();
  void Unprepare();
  bool Prepared() const { return PrepareCount > 0; }
  Integer GetPrepareCount() const { return PrepareCount; }
  // An unknown name gives an error result without text.
  TXpEvResult Value(const String& AName);
  // A new element the caller owns: a wrapper of the function, or an error element
  // "Neznámá funkce: %s" for an unknown name.
  TXpEvElement* Element(const String& AName);
  // The first element of the function's body (owned by the body); null for an unknown name.
  TXpEvElement* GetConstant(const String& AName);
  void UpdateConstant(const String& AName, const TXpEvResult& AValue);
  // A constant element takes the whole value, a text element only a text; others stay.
  static void SetConstant(TXpEvElement* AElement, const TXpEvResult& AValue);
  static void SetStringConstant(TXpEvElement* AElement, const String& AValue);
  static void SetIntegerConstant(TXpEvElement* AElement, Int64 AValue);
  static void SetFloatConstant(TXpEvElement* AElement, double AValue);
  static void SetBooleanConstant(TXpEvElement* AElement, bool AValue);
  void FillDataSetsList(const IPtr<TXpDataSetList>& AList);
  void SetDataSetsList(const IPtr<TXpDataSetList>& AList);
  // The channel that the bodies' evaluators resolve function and user-function names through.
  const String& ReportChannel() const { return fReportChannel; }
  void SetReportChannel(const String& AValue) { fReportChannel = AValue; }

  // The names as the list's "Strings" and the bodies as "DATA", in line order.
  void DefineProperties(TFiler* AFiler);
  // The property list of a component stream. A stream that is cut short, holds a wrong
  // tag or a different number of bodies than names raises EReadError and leaves the
  // environment empty.
  void ReadComponent(TStream* AStream);
  void WriteComponent(TStream* AStream);

 private:
  TXpEvEmbeddedFunction* Function(Integer AIndex) const {
    return static_cast<TXpEvEmbeddedFunction*>(Objects(AIndex));
  }
  void PrepareFunction(TXpEvEmbeddedFunction* AFunction);
  Integer PrepareCount = 0;
  IPtr<TXpDataSetList> OwnDataSets;
  IPtr<TXpDataSetList> FDatasets;
  String fReportChannel;
};

// The captions of the function groups, in their order.
constexpr Integer XpEvFunctionGroupCount = 20;
extern const Char* const XpEvFunctionGroupCaptions[XpEvFunctionGroupCount];
// True while an environment of this thread unprepares its bodies.
extern thread_local bool XpEvUnprepareGuard;
