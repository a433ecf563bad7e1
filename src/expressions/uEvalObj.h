// The evaluators of the data layer: every bare name of an expression is a variable that a
// list of calculate-variables answers at evaluation time (parameter trees, business objects,
// data sets), with the typed and protected evaluations that grids, labels and field fills
// call; the object evaluator installs the record of each call.
#pragma once

#include <vector>

#include "backend/iBusinessFields.h"
#include "backend/iObjectSpaces.h"
#include "controls/iDataSet.h"
#include "expressions/xpexpr.h"
#include "persistence/uParams.h"
#include "runtime/uPmObjects.h"

extern const Char* const rsXpUnknownVariable;   // "Neznámá proměnná: %s"
extern const Char* const rsXpUnknownDataType;   // "Neznámý datový typ: %s"
extern const Char* const rsXpEvalError;         // "Při vyhodnocování výrazu došlo k chybě: ..."
extern const Char* const rsXpNotANumber;        // "Výsledek výrazu \"%s\" není číslo."
extern const Char* const rsXpFieldExprError;    // "Chyba ve výrazu položky %s"
extern const Char* const rsXpFieldDataProtection;
extern const Char* const rsXpObjectAsInteger;   // "Try evaluate object as integer on 64b. platform"

// Day.month.year; the trimmed text ".  ." is the empty date 0. False for any other text
// that does not give a date.
bool TryParseDottedDate(const String& AText, TDateTime& ADate);
// The same with the empty date 0 for a failure.
TDateTime ParseDottedDate(const String& AText);

class TPmQREvaluator : public TXpEvaluator {
  PM_CLASS(TPmQREvaluator, TXpEvaluator)
 public:
  // Answers a name: true when the name is its own and AResult holds the value (which may
  // be an error result); false sends the name on to the next one.
  struct IPmCalculateVariable : IInterface {
    static constexpr TGUID IID = "{CD14C44F-6B34-415C-B372-A99C6A0044A7}"_guid;
    virtual bool CalculateVariable(const String& AName, TXpEvResult& AResult) = 0;
  };
  // Connects a calculate-variable to its evaluator and the data of the running call.
  struct IPmAdapter : IInterface {
    static constexpr TGUID IID = "{49C7FDAE-55B8-4E6F-83F5-96A81AFBCA3D}"_guid;
    virtual bool GetDateAsString() = 0;
  };

  class TPmCalculateVariable : public TImplements<TPmInterfacedObject, IPmCalculateVariable> {
    PM_CLASS(TPmCalculateVariable, TImplements<TPmInterfacedObject, IPmCalculateVariable>)
   public:
    explicit TPmCalculateVariable(const IPtr<IPmAdapter>& AAdapter = nullptr) : fAdapter(AAdapter) {}
    bool CalculateVariable(const String& AName, TXpEvResult& AResult) override = 0;

   protected:
    TXpEvResult ParameterToResult(TPmParameter* AParameter);
    TXpEvResult FieldDataToResult(const TFieldToEvaluatorData& AData);
    IPtr<IPmAdapter> fAdapter;
  };

  TPmQREvaluator() = default;
  // The date option (the source must be a TPmQREvaluator).
  void AssignRecord(TXpEvaluator* ASource) override;
  virtual TXpEvResult GetVariableValue(const String& AName);
  // The parameter tree that answers names before anything else (null: none).
  virtual TPmParameters* LeadingVariables() const { return nullptr; }
  // A parameter's value as a result, by the evaluator's date option.
  TXpEvResult ParameterResult(TPmParameter* AParameter) const;
  bool DateAsString() const { return fDateAsString; }
  void SetDateAsString(bool AValue) { fDateAsString = AValue; }

  // PmError 15600 (esSerious) with the error text and the expression.
  [[noreturn]] static void RaiseEvalError(const String& AExpression, const String& AError);

  // The evaluations of the data layer (the object evaluator installs a record around them).
  TXpEvResult Eval(const String& AExpr);
  // As Eval, but a data-protection denial leaves as EDataProtection.
  TXpEvResult EvalExcept(const String& AExpr);
  TPmEvalQRAExecutiveResult EvalQRAExecutive(const String& AExpression, TPmParameter* AOutParams);
  TPmEvalAmountResult EvalAmount(const String& AExpression);
  void FieldsMultiChange(const String& AExpression, const TPmBusinessFieldDescRecord& AFieldDef, TPmParameter* APar,
                         TStringList* AErrList);
  bool TryEvalAsBoolean(const String& AExpr, bool& AResult, String& AError);
  bool TryEvalAsDateTime(const String& AExpr, TDateTime& AResult, String& AError);
  bool TryEvalAsFloat(const String& AExpr, double& AResult, String& AError);
  bool TryEvalAsInteger(const String& AExpr, Int64& AResult, String& AError);
  bool TryEvalAsString(const String& AExpr, String& AResult, String& AError, const String& AFloatMask);
  bool EvalAsBoolean(const String& AExpr);
  TDateTime EvalAsDateTime(const String& AExpr);
  double EvalAsFloat(const String& AExpr);
  Int64 EvalAsInteger(const String& AExpr);
  String EvalAsString(const String& AExpr, const String& AFloatMask);
  bool EvalAsBooleanDef(const String& AExpr, bool ADefault);
  TDateTime EvalAsDateTimeDef(const String& AExpr, TDateTime ADefault);
  double EvalAsFloatDef(const String& AExpr, double ADefault);
  Int64 EvalAsIntegerDef(const String& AExpr, Int64 ADefault);
  String EvalAsStringDef(const String& AExpr, const String& ADefault, const String& AFloatMask);

 protected:
  // Every non-empty bare name becomes a variable element, kept as written.
  void ResolveField(TXpEvResult& AResult, const String& AName) override;
  void AddCalculateVariable(const IPtr<IPmCalculateVariable>& AVariable) { fVariableEvaluators.push_back(AVariable); }

  std::vector<IPtr<IPmCalculateVariable>> fVariableEvaluators;
  bool fDateAsString = false;

 private:
  TXpEvResult DoEval(const String& AExpr, bool APassDataProtection);
  // Strips comments, takes the first statement and calculates it.
  TXpEvResult CalculateStatement(const String& AExpression);
};

// A variable of the expression: looked up by its evaluator at every evaluation. A member of
// the evaluator's parameter tree found by its name is kept while the tree's shape mark says
// that no member was added, removed, moved or renamed since.
class TPmQREvaluatorVariable : public TXpEvElement {
  PM_CLASS(TPmQREvaluatorVariable, TXpEvElement)
 public:
  explicit TPmQREvaluatorVariable(TPmQREvaluator* AEvaluator = nullptr, const String& AName = String())
      : fEvaluator(AEvaluator), fName(AName) {}
  TXpEvResult Value(TXpFiFo* AFiFo) override;
  bool IsOperandLeaf() const override { return true; }
  bool OperandNumber(TXpEvNumber& AOut) override;
  const String& Name() const { return fName; }
  // Tests turn the kept member off to compare with the look-up at every read.
  static inline bool KeepMembers = true;

 private:
  TPmQREvaluator* fEvaluator;
  String fName;
  TPmParameters* fTree = nullptr;
  uint32_t fMark = 0;
  TPmParameter* fMember = nullptr;
  // The member of the evaluator's own tree by the name, found or kept; null leaves the
  // name to the evaluator's look-up. The kept member's check is inline: it runs at every read.
  TPmParameter* TreeMember() {
    TPmParameters* tree = KeepMembers ? fEvaluator->LeadingVariables() : nullptr;
    if (tree && tree == fTree && tree->ShapeMark() == fMark) return fMember;
    return FindTreeMember(tree);
  }
  TPmParameter* FindTreeMember(TPmParameters* ATree);
};

// The evaluator over one parameter tree (Variables, borrowed).
class TPmParametersEvaluator : public TPmQREvaluator {
  PM_CLASS(TPmParametersEvaluator, TPmQREvaluator)
 public:
  struct IPmParametersAdapter : IPmAdapter {
    static constexpr TGUID IID = "{0DF27880-E282-4051-B835-02EAF330D80F}"_guid;
    // The parameter tree of the running evaluation, or null.
    virtual TPmParameters* GetVariables() = 0;
  };

  // Names from the tree: a member by name, dotted paths through nested trees and the
  // members of business objects held by dtObject parameters.
  class TPmParametersCalculateVariable : public TPmQREvaluator::TPmCalculateVariable {
    PM_CLASS(TPmParametersCalculateVariable, TPmQREvaluator::TPmCalculateVariable)
   public:
    using TPmCalculateVariable::TPmCalculateVariable;
    bool CalculateVariable(const String& AName, TXpEvResult& AResult) override;

   protected:
    IPmParametersAdapter* Adapter();
    TPmParameter* FindVariable(TPmParameters* AParameters, const String& AName, bool& AOwned);
    // A new parameter with the value of the object's member, or null when it has none.
    virtual TPmParameter* FindObjectMember(TObject* AObject, const String& AName, bool& AOwned);

   private:
    IPtr<IPmParametersAdapter> fParametersAdapter;  // fAdapter's view, taken at the first lookup
  };

  TPmParametersEvaluator();
  void AssignRecord(TXpEvaluator* ASource) override;
  TPmParameters* LeadingVariables() const override { return fVariables; }
  TPmParameters* Variables() const { return fVariables; }
  void SetVariables(TPmParameters* AValue) { fVariables = AValue; }

 private:
  TPmParameters* fVariables = nullptr;
  template <class>
  friend class TPmVariablesAdapter;
};

class TPmObjectEvaluator : public TPmQREvaluator {
  PM_CLASS(TPmObjectEvaluator, TPmQREvaluator)
 public:
  struct IPmObjectAdapter : IPmAdapter {
    static constexpr TGUID IID = "{A99328C4-3910-4056-A99A-E42C997BE750}"_guid;
    virtual IPtr<IPmBusinessObject> GetBusinessObject() = 0;
    virtual IPtr<IPmDataSetToEvaluator> GetDataSet() = 0;
  };
  class TPmObjectAdapter;
  // The business object's field of the whole name; without an object, the data set's.
  class TPmObjectCalculateVariable : public TPmQREvaluator::TPmCalculateVariable {
    PM_CLASS(TPmObjectCalculateVariable, TPmQREvaluator::TPmCalculateVariable)
   public:
    using TPmCalculateVariable::TPmCalculateVariable;
    bool CalculateVariable(const String& AName, TXpEvResult& AResult) override;

   private:
    IPtr<IPmObjectAdapter> fObjectAdapter;  // fAdapter's view, taken at the first lookup
  };

  TPmObjectEvaluator();
  // Also the record of a call the source is running.
  void AssignRecord(TXpEvaluator* ASource) override;

  using TXpEvaluator::EvalCondition;
  using TXpEvaluator::EvalDisplay;
  TPmEvalConditionResult EvalCondition(TPmParameters* AParams, const String& ACondition);
  TPmEvalConditionResult EvalCondition(const IPtr<IPmBusinessObject>& AObject, TPmParameters* AParams,
                                       const String& ACondition);
  TPmEvalConditionResult EvalCondition(const IPtr<IPmDataSetToEvaluator>& ADataSet, TPmParameters* AParams,
                                       const String& ACondition);
  TPmEvalDisplayResult EvalDisplay(const IPtr<IPmBusinessObject>& AObject, TPmParameters* AParams,
                                   const String& AExpression, const String& AFloatMask);
  TPmEvalDisplayResult EvalDisplay(const IPtr<IPmDataSetToEvaluator>& ADataSet, TPmParameters* AParams,
                                   const String& AExpression, const String& AFloatMask);
  TPmEvalDisplayResult EvalDisplayWithDateTimeOption(const IPtr<IPmBusinessObject>& AObject, TPmParameters* AParams,
                                                     const String& AExpression, const String& AFloatMask);
  TPmEvalDisplayResult EvalDisplayWithDateTimeOption(const IPtr<IPmDataSetToEvaluator>& ADataSet,
                                                     TPmParameters* AParams, const String& AExpression,
                                                     const String& AFloatMask);
  using TPmQREvaluator::EvalQRAExecutive;
  using TPmQREvaluator::EvalAmount;
  using TPmQREvaluator::FieldsMultiChange;
  TPmEvalQRAExecutiveResult EvalQRAExecutive(const IPtr<IPmBusinessObject>& AObject, TPmParameters* AParams,
                                             const String& AExpression, TPmParameter* AOutParams);
  TPmEvalAmountResult EvalAmount(const IPtr<IPmBusinessObject>& AObject, TPmParameters* AParams,
                                 const String& AExpression);
  void FieldsMultiChange(const IPtr<IPmBusinessObject>& AObject, TPmParameters* AParams, const String& AExpression,
                         PPmBusinessFieldDescRecord AFieldDef, TPmParameter* APar, TStringList* AErrList);
  TXpEvResult EvalObject(const IPtr<IPmBusinessObject>& AObject, const String& AExpr);
  TXpEvResult EvalObjectExcept(const IPtr<IPmBusinessObject>& AObject, const String& AExpr);
  String EvalObjectAsString(const IPtr<IPmBusinessObject>& AObject, const String& AExpr, const String& AFloatMask);
  String EvalObjectAsString(TPmParameters* AParams, const IPtr<IPmBusinessObject>& AObject, const String& AExpr,
                            const String& AFloatMask);
  String EvalObjectAsStringDef(const IPtr<IPmBusinessObject>& AObject, const String& AExpr, const String& ADefault,
                               const String& AFloatMask);
  Int64 EvalObjectAsInteger(const IPtr<IPmBusinessObject>& AObject, const String& AExpr);
  Int64 EvalObjectAsIntegerDef(const IPtr<IPmBusinessObject>& AObject, const String& AExpr, Int64 ADefault);
  double EvalObjectAsFloat(const IPtr<IPmBusinessObject>& AObject, const String& AExpr);
  double EvalObjectAsFloatDef(const IPtr<IPmBusinessObject>& AObject, const String& AExpr, double ADefault);
  bool EvalObjectAsBoolean(const IPtr<IPmBusinessObject>& AObject, const String& AExpr);
  bool EvalObjectAsBoolean(TPmParameters* AParams, const IPtr<IPmBusinessObject>& AObject, const String& AExpr);
  bool EvalObjectAsBooleanDef(const IPtr<IPmBusinessObject>& AObject, const String& AExpr, bool ADefault);
  TDateTime EvalObjectAsDateTime(const IPtr<IPmBusinessObject>& AObject, const String& AExpr);
  TDateTime EvalObjectAsDateTimeDef(const IPtr<IPmBusinessObject>& AObject, const String& AExpr,
                                    TDateTime ADefault);
  bool TryEvalObjectAsBoolean(const IPtr<IPmBusinessObject>& AObject, const String& AExpr, bool& AResult,
                              String& AError);
  bool TryEvalObjectAsBoolean(TPmParameters* AParams, const IPtr<IPmBusinessObject>& AObject, const String& AExpr,
                              bool& AResult, String& AError);
  bool TryEvalObjectAsDateTime(const IPtr<IPmBusinessObject>& AObject, const String& AExpr, TDateTime& AResult,
                               String& AError);
  bool TryEvalObjectAsFloat(const IPtr<IPmBusinessObject>& AObject, const String& AExpr, double& AResult,
                            String& AError);
  bool TryEvalObjectAsFloat(TPmParameters* AParams, const IPtr<IPmBusinessObject>& AObject, const String& AExpr,
                            double& AResult, String& AError);
  bool TryEvalObjectAsInteger(const IPtr<IPmBusinessObject>& AObject, const String& AExpr, Int64& AResult,
                              String& AError);
  bool TryEvalObjectAsString(const IPtr<IPmBusinessObject>& AObject, const String& AExpr, String& AResult,
                             String& AError, const String& AFloatMask);
  bool TryEvalObjectAsString(TPmParameters* AParams, const IPtr<IPmBusinessObject>& AObject, const String& AExpr,
                             String& AResult, String& AError, const String& AFloatMask);

  TPmParameters* LeadingVariables() const override { return fVariables; }
  const IPtr<IPmBusinessObject>& BusinessObject() const { return fBusinessObject; }
  const IPtr<IPmDataSetToEvaluator>& DataSet() const { return fDataSet; }
  TPmParameters* Variables() const { return fVariables; }

 private:
  struct TCallFrame;
  // One of the base's evaluations with the object and the tree installed for the call.
  template <auto AMethod, bool ATry = false, class... TArgs>
  auto WithObject(const IPtr<IPmBusinessObject>& AObject, TPmParameters* const* AParams, TArgs&&... AArgs);
  IPtr<IPmBusinessObject> fBusinessObject;
  IPtr<IPmDataSetToEvaluator> fDataSet;
  TPmParameters* fVariables = nullptr;  // borrowed
  bool fInCall = false;
  template <class>
  friend class TPmVariablesAdapter;
};

// --- Field lists ---

class TPmSortedInterfaceList;

// One column of a row copied for evaluation: a typed value, or an object link whose value
// is the linked object's OID as text.
class TPmFieldListItem : public TObject {
  PM_CLASS(TPmFieldListItem, TObject)
 public:
  TPmFieldListItem(const String& AName = String(), const String& ADescription = String(),
                   TPmDataType ADataType = dtString, bool AObjectLink = false, const TGUID& AClassID = TGUID());
  ~TPmFieldListItem() override;
  const String& Name() const { return fName; }
  const String& Description() const { return fDescription; }
  TPmDataType DataType() const { return fDataType; }
  bool ObjectLink() const { return fObjectLink; }
  const TGUID& ClassID() const { return fClassID; }
  TPmParameter* Value() const { return fValue; }

 private:
  TPmDataType fDataType;
  bool fObjectLink;
  TGUID fClassID;
  String fDescription;
  String fName;
  TPmParameter* fValue;  // owned
};

// The fields of one row by name, sorted, letter case ignored; a name once only. Owns its items.
class TPmFieldList : public TObject {
  PM_CLASS(TPmFieldList, TObject)
 public:
  TPmFieldList();
  ~TPmFieldList() override;
  // The new field's value parameter (owned by the list), for the caller to fill. A name
  // already there raises the sorted list's duplicate error.
  TPmParameter* Add(const String& AName, const String& ADescription, TPmDataType ADataType);
  TPmParameter* AddObjectLink(const String& AName, const String& ADescription, const TGUID& AClassID);
  // A deep copy of AList; null empties the list.
  void Assign(TPmFieldList* AList);
  void Clear();
  Integer IndexOfName(const String& AName);
  TPmFieldListItem* GetItems(Integer AIndex);
  Integer Count();

 private:
  TPmParameter* AddItem(TPmFieldListItem* AItem);
  IPtr<IPmStrings<TPmFieldListItem*>> fItems;
};

// Evaluates over a field list: a plain name reads its field; "link.rest" loads the object
// whose class and OID the link field holds (through the report channel's object space) and
// reads rest of it. One object per class is kept for the evaluator's life.
class TPmFieldListEvaluator : public TPmQREvaluator {
  PM_CLASS(TPmFieldListEvaluator, TPmQREvaluator)
 public:
  struct IPmFieldListAdapter : IPmAdapter {
    static constexpr TGUID IID = "{1C157821-3AEE-4D3F-94E4-1EB030B47F29}"_guid;
    virtual TPmFieldList* GetVariables() = 0;
    virtual TPmSortedInterfaceList* GetObjects() = 0;
    virtual IPtr<IPmObjectSpace> ObjectSpace() = 0;
    virtual bool LoadCaching() = 0;
  };
  class TPmFieldListAdapter;
  class TPmFieldListCalculateVariable : public TPmQREvaluator::TPmCalculateVariable {
    PM_CLASS(TPmFieldListCalculateVariable, TPmQREvaluator::TPmCalculateVariable)
   public:
    using TPmCalculateVariable::TPmCalculateVariable;
    bool CalculateVariable(const String& AName, TXpEvResult& AResult) override;

   private:
    IPtr<IPmBusinessData> GetLinkedObject(const TGUID& AClassID, const String& AOID);
    IPmFieldListAdapter* Adapter();
    IPtr<IPmFieldListAdapter> fListAdapter;  // fAdapter's view, taken at the first lookup
  };

  TPmFieldListEvaluator();
  ~TPmFieldListEvaluator() override;
  // Load caching and the field list (a deep copy when the source owns its list, else the
  // same list), and the source's cached objects, shared. The cache refuses a class it
  // already holds. A null source clears the record and the cache: the conditional
  // functions keep their clones between evaluations, each run starting as a new clone.
  void AssignRecord(TXpEvaluator* ASource) override;

  TPmFieldList* Variables() const { return fVariables; }
  // Frees the current list when owned (the flag stays).
  void SetVariables(TPmFieldList* AValue);
  bool OwnsVariables() const { return fOwnsVariables; }
  void SetOwnsVariables(bool AValue) { fOwnsVariables = AValue; }
  bool LoadCaching() const { return fLoadCaching; }
  void SetLoadCaching(bool AValue) { fLoadCaching = AValue; }
  TPmSortedInterfaceList* Objects() const { return fObjects; }

  // Each installs AFields for the call and removes it on every way out; AFields stays the
  // caller's.
  using TXpEvaluator::EvalCondition;
  using TXpEvaluator::EvalDisplay;
  TPmEvalConditionResult EvalCondition(TPmFieldList* AFields, const String& ACondition);
  TPmEvalDisplayResult EvalDisplay(TPmFieldList* AFields, const String& AExpression, const String& AFloatMask);
  TPmEvalDisplayResult EvalDisplayWithDateTimeOption(TPmFieldList* AFields, const String& AExpression,
                                                     const String& AFloatMask);
  TXpEvResult EvalFields(TPmFieldList* AFields, const String& AExpr);
  TXpEvResult EvalFieldsExcept(TPmFieldList* AFields, const String& AExpr);
  String EvalFieldsAsString(TPmFieldList* AFields, const String& AExpr, const String& AFloatMask);
  String EvalFieldsAsStringDef(TPmFieldList* AFields, const String& AExpr, const String& ADefault,
                               const String& AFloatMask);
  Int64 EvalFieldsAsInteger(TPmFieldList* AFields, const String& AExpr);
  Int64 EvalFieldsAsIntegerDef(TPmFieldList* AFields, const String& AExpr, Int64 ADefault);
  double EvalFieldsAsFloat(TPmFieldList* AFields, const String& AExpr);
  double EvalFieldsAsFloatDef(TPmFieldList* AFields, const String& AExpr, double ADefault);
  bool EvalFieldsAsBoolean(TPmFieldList* AFields, const String& AExpr);
  bool EvalFieldsAsBooleanDef(TPmFieldList* AFields, const String& AExpr, bool ADefault);
  TDateTime EvalFieldsAsDateTime(TPmFieldList* AFields, const String& AExpr);
  TDateTime EvalFieldsAsDateTimeDef(TPmFieldList* AFields, const String& AExpr, TDateTime ADefault);
  bool TryEvalFieldsAsBoolean(TPmFieldList* AFields, const String& AExpr, bool& AResult, String& AError);
  bool TryEvalFieldsAsDateTime(TPmFieldList* AFields, const String& AExpr, TDateTime& AResult, String& AError);
  bool TryEvalFieldsAsFloat(TPmFieldList* AFields, const String& AExpr, double& AResult, String& AError);
  bool TryEvalFieldsAsInteger(TPmFieldList* AFields, const String& AExpr, Int64& AResult, String& AError);
  bool TryEvalFieldsAsString(TPmFieldList* AFields, const String& AExpr, String& AResult, String& AError,
                             const String& AFloatMask);

 private:
  struct TCallFrame;
  // One of the base's evaluations with the field list installed for the call.
  template <auto AMethod, bool ATry = false, class... TArgs>
  auto WithFields(TPmFieldList* AFields, TArgs&&... AArgs);
  // The object space of the report channel; EAssertionFailed without a channel or space.
  IPtr<IPmObjectSpace> GetObjectSpace();

  TPmFieldList* fVariables = nullptr;
  bool fOwnsVariables = false;
  TPmSortedInterfaceList* fObjects;  // owned
  bool fLoadCaching = false;
  bool fInCall = false;
};
