// The statements of a compiled script, with the least of the expression and designator
// nodes they evaluate. Each statement fires its scope's per-statement hooks before its work
// and reports a run-time error passing through it once; loops and blocks cooperate through
// the scope's break, continue, exit and terminated flags.
#pragma once

#include "scripting/uScDesignators.h"

class TscScript;

// The calling thread's flag that the error being raised was reported to OnError.
bool ErrorReported();
void SetErrorReported(bool value);

// A block: its items are its child statements, run in order.
class TscStatement : public TscItemList {
  PM_CLASS(TscStatement, TscItemList)
 public:
  TscStatement(TscScript* AProgram, const String& UnitName, const String& SourcePos);
  virtual void Execute();
  // Execute of a plain block (this class itself), without the virtual call.
  void RunStatements();
  TscStatement* GetItem(Integer Index) const { return static_cast<TscStatement*>(TscItemList::GetItem(Index)); }
  TscScript* Program() const { return FProgram; }
  const String& SourcePos() const { return FSourcePos; }
  const String& UnitName() const { return FUnitName; }
  // Set on every so many nested statements: the thread's stack is checked when it starts.
  void SetCheckStack(bool v) { FCheckStack = v; }

 protected:
  void PrepareExecute();
  [[gnu::noinline]] void RaisePending();
  void ReportError(const String& AMessage);
  // Runs work; a platform exception is reported and raised again.
  template <class F>
  void Wrapped(F&& work);
  void RunBlock();

  TscScript* FProgram;
  String FSourcePos;
  String FUnitName;
  bool FCheckStack = false;
};

class TscAssignmentStmt : public TscStatement {
  PM_CLASS(TscAssignmentStmt, TscStatement)
 public:
  using TscStatement::TscStatement;
  ~TscAssignmentStmt() override;
  void Execute() override;
  void Optimize();
  TscDesignator* Designator() const { return FDesignator; }
  void SetDesignator(TscDesignator* v) { FDesignator = v; }
  TscCustomExpression* Expression() const { return FExpression; }
  void SetExpression(TscCustomExpression* v) { FExpression = v; }

 protected:
  virtual Variant Combine(const Variant& Left, const Variant& Right) { return Right; }
  virtual bool ReadsLeft() const { return false; }
  virtual TVarOp CombineOp() const { return opCompare; }  // none
  TscDesignator* FDesignator = nullptr;
  TscCustomExpression* FExpression = nullptr;
  TscCustomVariable* FVar = nullptr;
  TscCustomVariable* FExpr = nullptr;
  TVarOp FCombineOp = opCompare;  // the operator of a compound assignment, opCompare for none
  bool FPlainTarget = false;  // FVar is a declared variable of its own class (no conversion hooks)
  uint8_t FExprRead = 0;       // how FExpr's value may be read in place (see DirectSource)
  bool FTextTarget = false;    // FVar is a string variable of its own class

 private:
  // A compound assignment, but for an integer one done in place.
  [[gnu::noinline]] void ExecuteGeneral();
  // The target's stored value when an integer may be stored there as it is.
  Variant* IntegerSlot() const;
  // FExpr's stored value when reading it yields that value unchanged, else nullptr.
  const Variant* DirectSource() const;
};

// +, - or * of a compound assignment: integers inline, the rest by the generic operator.
inline Variant ScCombine(const Variant& ALeft, const Variant& ARight, TVarOp AOp) {
  Variant r;
  if (ScBothInt(ALeft, ARight) && ScIntArith(ALeft, ARight, AOp, r)) return r;
  return VarBinaryOp(ALeft, ARight, AOp);
}

#define PM_COMPOUND_ASSIGNMENT(Cls, expr, op)                                                  \
  class Cls : public TscAssignmentStmt {                                                       \
    PM_CLASS(Cls, TscAssignmentStmt)                                                           \
   public:                                                                                     \
    Cls(TscScript* AProgram, const String& UnitName, const String& SourcePos)                  \
        : TscAssignmentStmt(AProgram, UnitName, SourcePos) {                                   \
      FCombineOp = op;                                                                         \
    }                                                                                          \
                                                                                               \
   protected:                                                                                  \
    Variant Combine(const Variant& Left, const Variant& Right) override { return expr; }       \
    bool ReadsLeft() const override { return true; }                                           \
    TVarOp CombineOp() const override { return op; }                                           \
  };
PM_COMPOUND_ASSIGNMENT(TscAssignPlusStmt, ScCombine(Left, Right, opAdd), opAdd)
PM_COMPOUND_ASSIGNMENT(TscAssignMinusStmt, ScCombine(Left, Right, opSubtract), opSubtract)
PM_COMPOUND_ASSIGNMENT(TscAssignMulStmt, ScCombine(Left, Right, opMultiply), opMultiply)
PM_COMPOUND_ASSIGNMENT(TscAssignDivStmt, VarBinaryOp(Left, Right, opDivide), opDivide)
#undef PM_COMPOUND_ASSIGNMENT

class TscCallStmt : public TscStatement {
  PM_CLASS(TscCallStmt, TscStatement)
 public:
  using TscStatement::TscStatement;
  ~TscCallStmt() override;
  void Execute() override;
  TscDesignator* Designator() const { return FDesignator; }
  void SetDesignator(TscDesignator* v) { FDesignator = v; }
  const String& Modificator() const { return FModificator; }
  void SetModificator(const String& v) { FModificator = v; }

 private:
  TscDesignator* FDesignator = nullptr;
  String FModificator;
};

// Statements with a condition own it.
class TscConditionStmt : public TscStatement {
  PM_CLASS(TscConditionStmt, TscStatement)
 public:
  using TscStatement::TscStatement;
  ~TscConditionStmt() override;
  TscCustomExpression* Condition() const { return FCondition; }
  void SetCondition(TscCustomExpression* v) { FCondition = v; }

 protected:
  bool Holds() { return FCondition->Truth(); }
  TscCustomExpression* FCondition = nullptr;
};

class TscIfStmt : public TscConditionStmt {
  PM_CLASS(TscIfStmt, TscConditionStmt)
 public:
  TscIfStmt(TscScript* AProgram, const String& UnitName, const String& SourcePos);
  ~TscIfStmt() override;
  void Execute() override;
  TscStatement* ElseStmt() const { return FElseStmt; }

 private:
  TscStatement* FElseStmt;
};

class TscCaseSelector : public TscStatement {
  PM_CLASS(TscCaseSelector, TscStatement)
 public:
  using TscStatement::TscStatement;
  ~TscCaseSelector() override;
  bool Check(const Variant& Value) { return FSetExpression && FSetExpression->Check(Value); }
  void RunBranch() { RunBlock(); }
  TscSetExpression* SetExpression() const { return FSetExpression; }
  void SetSetExpression(TscSetExpression* v) { FSetExpression = v; }

 private:
  TscSetExpression* FSetExpression = nullptr;
};

class TscCaseStmt : public TscConditionStmt {
  PM_CLASS(TscCaseStmt, TscConditionStmt)
 public:
  TscCaseStmt(TscScript* AProgram, const String& UnitName, const String& SourcePos);
  ~TscCaseStmt() override;
  void Execute() override;
  TscStatement* ElseStmt() const { return FElseStmt; }

 private:
  TscStatement* FElseStmt;
};

class TscRepeatStmt : public TscConditionStmt {
  PM_CLASS(TscRepeatStmt, TscConditionStmt)
 public:
  using TscConditionStmt::TscConditionStmt;
  void Execute() override;
  bool InverseCondition() const { return FInverseCondition; }
  void SetInverseCondition(bool v) { FInverseCondition = v; }

 private:
  bool FInverseCondition = false;
};

class TscWhileStmt : public TscConditionStmt {
  PM_CLASS(TscWhileStmt, TscConditionStmt)
 public:
  using TscConditionStmt::TscConditionStmt;
  void Execute() override;
};

class TscForStmt : public TscStatement {
  PM_CLASS(TscForStmt, TscStatement)
 public:
  using TscStatement::TscStatement;
  ~TscForStmt() override;
  void Execute() override;
  TscCustomExpression* BeginValue() const { return FBeginValue; }
  void SetBeginValue(TscCustomExpression* v) { FBeginValue = v; }
  bool Down() const { return FDown; }
  void SetDown(bool v) { FDown = v; }
  TscCustomExpression* EndValue() const { return FEndValue; }
  void SetEndValue(TscCustomExpression* v) { FEndValue = v; }
  TscCustomVariable* Variable() const { return FVariable; }
  void SetVariable(TscCustomVariable* v) { FVariable = v; }

 private:
  TscCustomExpression* FBeginValue = nullptr;
  bool FDown = false;
  TscCustomExpression* FEndValue = nullptr;
  TscCustomVariable* FVariable = nullptr;
};

class TscVbForStmt : public TscStatement {
  PM_CLASS(TscVbForStmt, TscStatement)
 public:
  using TscStatement::TscStatement;
  ~TscVbForStmt() override;
  void Execute() override;
  TscCustomExpression* BeginValue() const { return FBeginValue; }
  void SetBeginValue(TscCustomExpression* v) { FBeginValue = v; }
  TscCustomExpression* EndValue() const { return FEndValue; }
  void SetEndValue(TscCustomExpression* v) { FEndValue = v; }
  TscCustomExpression* Step() const { return FStep; }
  void SetStep(TscCustomExpression* v) { FStep = v; }
  TscCustomVariable* Variable() const { return FVariable; }
  void SetVariable(TscCustomVariable* v) { FVariable = v; }

 private:
  TscCustomExpression* FBeginValue = nullptr;
  TscCustomExpression* FEndValue = nullptr;
  TscCustomExpression* FStep = nullptr;
  TscCustomVariable* FVariable = nullptr;
};

class TscCppForStmt : public TscStatement {
  PM_CLASS(TscCppForStmt, TscStatement)
 public:
  TscCppForStmt(TscScript* AProgram, const String& UnitName, const String& SourcePos);
  ~TscCppForStmt() override;
  void Execute() override;
  TscStatement* FirstStmt() const { return FFirstStmt; }
  TscCustomExpression* Expression() const { return FExpression; }
  void SetExpression(TscCustomExpression* v) { FExpression = v; }
  TscStatement* SecondStmt() const { return FSecondStmt; }

 private:
  TscStatement* FFirstStmt;
  TscCustomExpression* FExpression = nullptr;
  TscStatement* FSecondStmt;
};

class TscTryStmt : public TscStatement {
  PM_CLASS(TscTryStmt, TscStatement)
 public:
  TscTryStmt(TscScript* AProgram, const String& UnitName, const String& SourcePos);
  ~TscTryStmt() override;
  void Execute() override;
  bool IsExcept() const { return FIsExcept; }
  void SetIsExcept(bool v) { FIsExcept = v; }
  TscStatement* ExceptStmt() const { return FExceptStmt; }

 private:
  bool FIsExcept = false;
  TscStatement* FExceptStmt;
};

class TscBreakStmt : public TscStatement {
  PM_CLASS(TscBreakStmt, TscStatement)
 public:
  using TscStatement::TscStatement;
  void Execute() override;
};

class TscContinueStmt : public TscStatement {
  PM_CLASS(TscContinueStmt, TscStatement)
 public:
  using TscStatement::TscStatement;
  void Execute() override;
};

class TscExitStmt : public TscStatement {
  PM_CLASS(TscExitStmt, TscStatement)
 public:
  using TscStatement::TscStatement;
  void Execute() override;
};

class TscWithStmt : public TscStatement {
  PM_CLASS(TscWithStmt, TscStatement)
 public:
  using TscStatement::TscStatement;
  ~TscWithStmt() override;
  void Execute() override;
  TscDesignator* Designator() const { return FDesignator; }
  void SetDesignator(TscDesignator* v) { FDesignator = v; }
  TscCustomVariable* Variable() const { return FVariable; }
  void SetVariable(TscCustomVariable* v) { FVariable = v; }

 private:
  TscDesignator* FDesignator = nullptr;
  TscCustomVariable* FVariable = nullptr;
};
