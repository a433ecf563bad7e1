// Designators: everything that names a value in a script (a variable, a property chain, a
// call of a script routine or host method, a string or array element, a constructor call)
// as a chain of steps evaluated left to right, each handing the value reached so far to the
// next. Also the set expressions of case labels and set constructors.
#pragma once

#include "scripting/uScItems.h"

class TscScript;
class TscClassVariable;
class TscXMLItem;
class TScriptingContext;

// A value node of an expression tree.
class TscCustomExpression : public TscCustomVariable {
  PM_CLASS(TscCustomExpression, TscCustomVariable)
 public:
  explicit TscCustomExpression(const String& AName = u"") : TscCustomVariable(AName, svtVariant, u"") {}
  // The item of an expression made of one operand, read directly by an optimized assignment.
  virtual TscCustomVariable* SingleOperand() const { return nullptr; }
  // The value GetValue would yield, held by an operand that needs no evaluation, else nullptr.
  virtual const Variant* StoredOperand() { return nullptr; }
  // The value's truth, as a condition reads it.
  virtual bool Truth() { return ScTruth(GetValue()); }
  // The expression as written (what a macro parameter receives).
  virtual String SourceText() const { return u""; }
};

// One step of a chain: its items are the argument expressions in parameter order.
class TscDesignatorItem : public TscItemList {
  PM_CLASS(TscDesignatorItem, TscItemList)
 public:
  TscDesignatorItem(TscCustomVariable* ARef, const String& ASourcePos) : FRef(ARef), FSourcePos(ASourcePos) {}
  TscCustomExpression* GetItem(Integer Index) const {
    return static_cast<TscCustomExpression*>(TscItemList::GetItem(Index));
  }
  ~TscDesignatorItem() override;
  TscCustomVariable* Ref() const { return FRef; }
  void SetRef(TscCustomVariable* v) { FRef = v; }
  // The step owns its referred item (a component found by name under an object).
  void SetOwnsRef(bool v) { FOwnsRef = v; }
  const String& SourcePos() const { return FSourcePos; }
  bool Flag() const { return FFlag; }
  void SetFlag(bool v) { FFlag = v; }

 private:
  bool FFlag = false;
  bool FOwnsRef = false;
  TscCustomVariable* FRef;
  String FSourcePos;
};

enum TscDesignatorKind : uint8_t { dkOther, dkVariable, dkStringArray, dkArray };

class TscDesignator : public TscCustomVariable {
  PM_CLASS(TscDesignator, TscCustomVariable)
 public:
  explicit TscDesignator(TscScript* AProgram = nullptr);
  ~TscDesignator() override;
  // Type, read-only flag and kind from the built steps.
  void Finalize();
  // Exchanges the steps with another designator and takes over its shape.
  void Borrow(TscDesignator* ADesignator);
  TscDesignatorItem* GetItem(Integer Index) const {
    return static_cast<TscDesignatorItem*>(TscItemList::GetItem(Index));
  }
  // Appends a step (the tree builder's way; the designator owns it).
  TscDesignatorItem* AddStep(TscCustomVariable* ARef, const String& ASourcePos);
  TscDesignatorItem* InsertStep(Integer Index, TscCustomVariable* ARef, const String& ASourcePos);
  // Takes the IL over: the designator is compiled from it at its first read or write.
  void SetLateBindingXmlSource(TscXMLItem* AItem);
  TscXMLItem* LateBindingXmlSource() const { return FLate ? FLate->Xml : nullptr; }
  void SetDoNewInstance(TscClassVariable* Item);
  Variant GetValue() override;
  void SetValue(const Variant& Value) override;
  TscDesignatorKind Kind() const { return FKind; }
  TscScript* Program() const { return FProgram; }
  TscScript* MainProg() const { return FMainProg; }
  TscCustomVariable* Ref1() const { return FRef1; }
  TscDesignatorItem* Ref2() const { return FRef2; }

 protected:
  friend class TscDesignatorCalc;
  Variant DoCalc(const Variant& AValue, bool AAssign);
  void ResolveLateBinding();
  struct TLate {
    TscXMLItem* Xml = nullptr;
    String Error;  // a failed resolution raises this at every use
  };
  TLate* FLate = nullptr;
  TscDesignatorKind FKind = dkOther;
  TscScript* FMainProg = nullptr;
  TscScript* FProgram = nullptr;
  TscCustomVariable* FRef1 = nullptr;
  TscDesignatorItem* FRef2 = nullptr;
};

// A plain variable: reads and writes go straight to it.
class TscVariableDesignator : public TscDesignator {
  PM_CLASS(TscVariableDesignator, TscDesignator)
 public:
  explicit TscVariableDesignator(TscScript* AProgram = nullptr) : TscDesignator(AProgram) {}
  explicit TscVariableDesignator(TscCustomVariable* AVariable);
  Variant GetValue() override { return FRefItem->GetValue(); }
  void SetValue(const Variant& Value) override { FRefItem->SetValue(Value); }
};

// One character of a string variable, by a 1-based index.
class TscStringDesignator : public TscDesignator {
  PM_CLASS(TscStringDesignator, TscDesignator)
 public:
  using TscDesignator::TscDesignator;
  Variant GetValue() override;
  void SetValue(const Variant& Value) override;

 private:
  size_t Index(const String& text);
};

// One element of an array variable.
class TscArrayDesignator : public TscDesignator {
  PM_CLASS(TscArrayDesignator, TscDesignator)
 public:
  using TscDesignator::TscDesignator;
  Variant GetValue() override;
  void SetValue(const Variant& Value) override;

 private:
  TscArrayHelper* Prepare();
};

// The entries of a set: expressions, where an empty entry between two marks a range a..b.
class TscSetExpression : public TscCustomVariable {
  PM_CLASS(TscSetExpression, TscCustomVariable)
 public:
  TscSetExpression() : TscCustomVariable(u"", svtVariant, u"") {}
  // nullptr adds a range mark.
  void AddEntry(TscCustomExpression* AExpression) { Add(AExpression); }
  TscCustomExpression* GetItem(Integer Index) const {
    return static_cast<TscCustomExpression*>(TscItemList::GetItem(Index));
  }
  virtual bool Check(const Variant& Value);
  Variant GetValue() override;
};

// The values of a routine's variables and parameters, kept across a call of the routine
// from inside itself and put back after it.
class TscLocalValues {
 public:
  TscLocalValues() = default;
  TscLocalValues(const TscLocalValues&) = delete;
  TscLocalValues& operator=(const TscLocalValues&) = delete;
  ~TscLocalValues() {
    for (size_t i = 0; i < fCount; ++i) Value(i)->~Variant();
  }
  void Save(TscProcVariable* AProc);
  void Restore();

 private:
  static constexpr size_t kInline = 4;  // most routines have a few locals: no heap for them
  // Only the slots in use are made (a recursive call saves on every call).
  Variant* Value(size_t i) { return reinterpret_cast<Variant*>(fRaw) + i; }
  size_t fCount = 0;
  TscCustomVariable* fItems[kInline];  // the first fCount are set
  alignas(Variant) unsigned char fRaw[kInline * sizeof(Variant)];
  std::vector<std::pair<TscCustomVariable*, Variant>> fMore;
};

// The steps of a designator's evaluation.
class TscDesignatorCalc {
 public:
  TscDesignatorCalc() = delete;
  static void SaveLocalVariables(TscCustomVariable* AItem, TscDesignator* ADesignator, TPmTempVariables* AList);
  static void CalculateItemParams(TscCustomVariable* AItem, TscDesignatorItem* AStep, TscDesignator* ADesignator);
  // Fills AValues (one per parameter, Null on entry) with the arguments' values.
  static void CalculateParams(TscCustomVariable* AItem, TscDesignatorItem* AStep, Variant* AValues);
  static void CopyCalculated(TscCustomVariable* AItem, TscDesignatorItem* AStep, const Variant* AValues,
                             Integer ACount, TscDesignator* ADesignator);
  static void CopyValueAndVarRefence(TscCustomVariable* AItem, const Variant& AVal, TscCustomVariable* ARef,
                                     TscDesignator* ADesignator);
  // A script routine's step that is not assigned to: AssignValueToLastDesignatorNode's read,
  // on the context at hand.
  static Variant CallRoutine(TscProcVariable* ARoutine, TscDesignator* ADesignator, Integer AStep,
                             TScriptingContext* AContext);
  static void AssignValueToLastDesignatorNode(TscCustomVariable* AItem, TscDesignator* ADesignator, Integer AStep,
                                              const Variant& AValue, bool AAssign, Variant& AVal);
  // Writes every var parameter's value (or, given ATaken, the value taken for it) to its argument.
  static void CopyBackVarParams(TscCustomVariable* AItem, TscDesignatorItem* AStep, const Variant* ATaken = nullptr);
  // The var parameters' values by parameter index (empty when the item has none).
  static void TakeVarParams(TscCustomVariable* AItem, std::vector<Variant>& AValues);
  static void CleanDispatchVariables(TscCustomVariable* AItem);
  static void CleanDispatchParams(TscCustomVariable* AItem);
  // An automation reference becomes Null, a counted variant is cleared; errors are swallowed.
  static void CleanValue(Variant& AValue) {
    if (!ScIsPlainScalar(AValue.VarType())) CleanCountedValue(AValue);
  }
  static void CleanCountedValue(Variant& AValue);
};
