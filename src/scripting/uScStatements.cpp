/*
 * Runs the statement tree of a script: assignments, calls, branches, loops and try blocks. A
 * typical Execute first calls PrepareExecute, which serves the host's hooks, stops if the run has
 * been terminated, and does its work inside Wrapped so that an error is reported with a source
 * position. Break, continue and exit are not exceptions but flags on the shared TscScript:
 * RunBlock returns as soon as one is set, and the enclosing loop decides which to clear. A
 * per-thread flag keeps one error from being reported again by the outer statements it passes
 * through.
 */
#include "scripting/uScStatements.h"

#include "scripting/uScExpressions.h"
#include "scripting/uScScript.h"
#include "scripting/uScriptingContext.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TscStatement)
PM_CLASS_IMPL(TscAssignmentStmt)
PM_CLASS_IMPL(TscAssignPlusStmt)
PM_CLASS_IMPL(TscAssignMinusStmt)
PM_CLASS_IMPL(TscAssignMulStmt)
PM_CLASS_IMPL(TscAssignDivStmt)
PM_CLASS_IMPL(TscCallStmt)
PM_CLASS_IMPL(TscConditionStmt)
PM_CLASS_IMPL(TscIfStmt)
PM_CLASS_IMPL(TscCaseSelector)
PM_CLASS_IMPL(TscCaseStmt)
PM_CLASS_IMPL(TscRepeatStmt)
PM_CLASS_IMPL(TscWhileStmt)
PM_CLASS_IMPL(TscForStmt)
PM_CLASS_IMPL(TscVbForStmt)
PM_CLASS_IMPL(TscCppForStmt)
PM_CLASS_IMPL(TscTryStmt)
PM_CLASS_IMPL(TscBreakStmt)
PM_CLASS_IMPL(TscContinueStmt)
PM_CLASS_IMPL(TscExitStmt)
PM_CLASS_IMPL(TscWithStmt)

namespace {
thread_local bool tErrorReported = false;

// True for a value that is already text. A number added to a string variable fails this test and
// takes the general Combine path instead.
bool IsTextValue(const Variant& v) {
  const TVarType t = v.VarType();
  return t == varUString || t == varString || t == varOleStr;
}
}  // namespace

// Reads the flag of the calling thread only; another thread running a script has its own.
bool ErrorReported() { return tErrorReported; }
void SetErrorReported(bool value) { tErrorReported = value; }

// --- TscStatement ---

TscStatement::TscStatement(TscScript* AProgram, const String& UnitName, const String& SourcePos)
    : FProgram(AProgram), FSourcePos(SourcePos), FUnitName(UnitName) {}

// The block's statements; inlined into the loops, which run it on every pass.
[[gnu::always_inline]] inline void TscStatement::RunBlock() {
  // A new block starts with nothing reported, so the first error raised in it reaches the host's
  // handler.
  tErrorReported = false;
  for (size_t i = 0; i < FItems.size(); ++i) {
    // Checked before each statement because termination may come from another thread or from a
    // hook. The three flow flags are checked after the statement and stay set on return, since the
    // enclosing loop or try still has to read them.
    if (FProgram->Terminated()) return;
    static_cast<TscStatement*>(FItems[i])->Execute();
    if (FProgram->BreakCalled() || FProgram->ContinueCalled() || FProgram->ExitCalled()) return;
  }
}

void TscStatement::Execute() { RunBlock(); }

void TscStatement::RunStatements() { RunBlock(); }

// The innermost statement reports first, so the host gets the position closest to the error; the
// enclosing statements find the flag set and stay silent.
void TscStatement::ReportError(const String& AMessage) {
  if (tErrorReported) return;
  tErrorReported = true;
  FProgram->DoError(FUnitName, FSourcePos, AMessage);
}

namespace {
// Kept out of line so that the inlined PrepareExecute stays small when no host follows the run.
// The call stack position is set first, so a line handler that reads the stack sees the current
// line.
[[gnu::noinline]] void PrepareFollowed(TscStatement* AStatement, TscScript* AProgram) {
  AProgram->CallStackSetPos(AStatement->SourcePos());
  AProgram->DoRunLine(AStatement->UnitName(), AStatement->SourcePos());
}
}  // namespace

// A line handler called from here may terminate the script, which is why callers test Terminated
// right after this and not before. A pending exception is raised last, once the host has been told
// of the line.
[[gnu::always_inline]] inline void TscStatement::PrepareExecute() {
  if (FCheckStack) [[unlikely]]
    CheckScriptStack();
  if (FProgram->LinesFollowed()) [[unlikely]]
    PrepareFollowed(this, FProgram);
  if (FProgram->ExceptionPending()) [[unlikely]]
    RaisePending();
}

template <class F>
void TscStatement::Wrapped(F&& work) {
  try {
    work();
  } catch (const Exception& e) {
    // A catch, not WithErrorNote: the script's OnError handler may raise an error of its own
    // in place of the statement's.
    ReportError(e.Message());
    // Rethrows the same exception object, so an outer try statement still sees its class and
    // message.
    throw;
  }
}

void TscStatement::RaisePending() {
  Wrapped([this] { FProgram->RaisePendingException(); });
}

// --- Assignments and calls ---

TscAssignmentStmt::~TscAssignmentStmt() {
  FreeObj(FDesignator);
  FreeObj(FExpression);
}

// Works out once what Execute would otherwise find on each run: the variable behind a plain
// designator and the sole operand behind an expression. FVar and FExpr are borrowed and not freed
// by the destructor. The tests compare exact classes, so an item of a derived class, which may
// read or store differently, gets 0 in FExprRead and goes through GetValue.
void TscAssignmentStmt::Optimize() {
  FVar = FDesignator;
  if (auto* plain = dynamic_cast<TscVariableDesignator*>(FDesignator)) FVar = plain->RefItem();
  FExpr = FExpression;
  if (TscCustomVariable* operand = FExpression ? FExpression->SingleOperand() : nullptr) FExpr = operand;
  FPlainTarget = FVar && FVar->ClassType() == TscVariable::StaticClass();
  FExprRead = !FExpr ? 0 : FExpr->ClassType() == TscParamItem::StaticClass() ? 1
                         : FExpr->ClassType() == TscVariable::StaticClass()  ? 2
                         : FExpr->ClassType() == TscOperandNode::StaticClass() ? 3
                                                                             : 0;
  FTextTarget = FVar && FVar->ClassType() == TscStringVariable::StaticClass();
}

const Variant* TscAssignmentStmt::DirectSource() const {
  // A parameter or a constant reads its value as stored; a declared variable does unless a
  // hook is set.
  if (FExprRead == 1 || FExprRead == 3 || (FExprRead == 2 && !FExpr->OnGetVarValue)) return FExpr->PValue();
  return nullptr;
}

Variant* TscAssignmentStmt::IntegerSlot() const {
  // A Variant or Integer variable stores a 32- or 64-bit integer unconverted.
  if (!FPlainTarget || FVar->IsReadOnly() || FVar->OnGetVarValue) return nullptr;
  return FVar->Typ() == svtVariant || FVar->Typ() == svtInt ? FVar->PValue() : nullptr;
}

// FCombineOp equal to opCompare marks a plain assignment; another value is the operator of a
// combined one.
void TscAssignmentStmt::Execute() {
  PrepareExecute();
  if (FProgram->Terminated()) return;
  // x += n on integers in place, outside the error report's frame (it raises nothing).
  if (FCombineOp != opCompare)
    if (Variant* slot = IntegerSlot())
      if (const Variant* right = DirectSource(); right && ScBothInt(*slot, *right)) {
        int64_t r;
        bool wide;
        // With x holding 5, x += 3 computes 8 into r and then stores it. The slot is untouched
        // until the result is known, so x += x is fine, and when ScIntCompute declines,
        // ExecuteGeneral starts from the old value.
        if (ScIntCompute(*slot, *right, FCombineOp, r, wide)) {
          ScSetInt(*slot, r, wide);
          return;
        }
      }
  if (FCombineOp == opCompare) {
    Wrapped([this] {
      if (const Variant* right =
              FVar != FExpr && FVar->IsKind(TscCustomVariable::ikPlainVariable | TscCustomVariable::ikPlainParam)
                  ? DirectSource()
                  : nullptr)
        ScAssign(FVar, *right);  // a plain target runs no code that could change the source first
      else
        ScAssign(FVar, FExpr->GetValue());
    });
    return;
  }
  ExecuteGeneral();
}

void TscAssignmentStmt::ExecuteGeneral() {
  Wrapped([this] {
    // Appends to the variable's own text instead of building the joined string and assigning it.
    if (FTextTarget && FCombineOp == opAdd && !FVar->OnGetVarValue)
      if (const Variant* right = DirectSource(); right && IsTextValue(*right)) {
        static_cast<TscStringVariable*>(FVar)->Append(right->AsString());
        return;
      }
    Variant* slot = IntegerSlot();
    // The left value is copied before the right side runs, since that may call a routine that
    // changes the target. With x at 1 and a function that sets x to 10 and returns 2, x += f()
    // gives 3.
    const Variant left = slot ? *slot : FVar->GetValue();
    Variant result = Combine(left, FExpr->GetValue());
    const TVarType t = result.VarType();
    // Only an integer result may go straight into the slot; one of another type needs the
    // conversion SetValue makes for the variable's type.
    if (slot && (t == varInteger || t == varInt64))
      *slot = std::move(result);
    else
      FVar->SetValue(result);
  });
}

TscCallStmt::~TscCallStmt() { FreeObj(FDesignator); }

void TscCallStmt::Execute() {
  PrepareExecute();
  if (FProgram->Terminated()) return;
  Wrapped([this] {
    if (FModificator.empty()) {
      FDesignator->SetNeedResult(false);
      FDesignator->GetValue();
    } else {
      // Any modifier other than "+" counts down: with i at 4, "+" stores 5 and the other stores 3.
      // The designator is used twice, once to read and once to write.
      const Variant one = 1;
      FDesignator->SetValue(FModificator == u"+" ? FDesignator->GetValue() + one : FDesignator->GetValue() - one);
    }
  });
}

// --- Conditions ---

TscConditionStmt::~TscConditionStmt() { FreeObj(FCondition); }

// The else block always exists, empty when the script has none, so Execute needs no null test.
TscIfStmt::TscIfStmt(TscScript* AProgram, const String& UnitName, const String& SourcePos)
    : TscConditionStmt(AProgram, UnitName, SourcePos), FElseStmt(New<TscStatement>(AProgram, UnitName, SourcePos)) {}

TscIfStmt::~TscIfStmt() { FreeObj(FElseStmt); }

void TscIfStmt::Execute() {
  PrepareExecute();
  if (FProgram->Terminated()) return;
  Wrapped([this] {
    if (Holds())
      RunBlock();
    else
      FElseStmt->RunStatements();  // a plain block, made by the constructor
  });
}

TscCaseSelector::~TscCaseSelector() { FreeObj(FSetExpression); }

TscCaseStmt::TscCaseStmt(TscScript* AProgram, const String& UnitName, const String& SourcePos)
    : TscConditionStmt(AProgram, UnitName, SourcePos), FElseStmt(New<TscStatement>(AProgram, UnitName, SourcePos)) {}

TscCaseStmt::~TscCaseStmt() { FreeObj(FElseStmt); }

void TscCaseStmt::Execute() {
  // Evaluated once and passed to the selectors in source order. The first match runs its branch
  // and ends the search; the else block runs only if none matches.
  const Variant value = FCondition->GetValue();
  PrepareExecute();
  if (FProgram->Terminated()) return;
  Wrapped([&] {
    for (Integer i = 0; i < Count(); ++i)
      if (auto* selector = static_cast<TscCaseSelector*>(GetItem(i)); selector->Check(value)) {
        selector->RunBranch();
        return;
      }
    FElseStmt->Execute();
  });
}

// --- Loops ---

void TscRepeatStmt::Execute() {
  PrepareExecute();
  if (FProgram->Terminated()) return;
  Wrapped([this] {
    for (;;) {
      RunBlock();
      if (FProgram->BreakCalled() || FProgram->ExitCalled()) break;
      // Cleared before the next pass; left set, it would end that pass after its first statement.
      FProgram->SetContinueCalled(false);
      // With FInverseCondition false the loop ends once the condition holds, as in repeat-until;
      // with true it ends once the condition fails, as in do-while.
      if (Holds() != FInverseCondition) break;
    }
  });
  // A break ends this loop only, while an exit stays set and goes on to the enclosing blocks.
  FProgram->SetBreakCalled(false);
}

void TscWhileStmt::Execute() {
  PrepareExecute();
  if (FProgram->Terminated()) return;
  for (;;) {
    // The lambda cannot break out of the loop around it, so it passes the decision out through
    // this variable.
    bool stop = false;
    Wrapped([&] {
      if (!Holds()) {
        stop = true;
        return;
      }
      RunBlock();
      stop = FProgram->BreakCalled();
    });
    if (stop || FProgram->ExitCalled()) break;
    FProgram->SetContinueCalled(false);
  }
  FProgram->SetBreakCalled(false);
}

TscForStmt::~TscForStmt() {
  FreeObj(FBeginValue);
  FreeObj(FEndValue);
}

void TscForStmt::Execute() {
  const Integer first = FBeginValue->GetValue().AsInteger();
  const Integer last = FEndValue->GetValue().AsInteger();
  PrepareExecute();
  if (FProgram->Terminated()) return;
  Wrapped([&] {
    // The count is fixed before the first pass: the body cannot shorten or lengthen it.
    const Int64 passes = FDown ? Int64(first) - last + 1 : Int64(last) - first + 1;
    // A body of one assignment (none of its kinds has an Execute of its own) is called
    // directly; the pass is otherwise RunBlock's.
    TscAssignmentStmt* single = nullptr;
    if (FItems.size() == 1) {
      const TClass c = FItems[0]->ClassType();
      if (c == TscAssignmentStmt::StaticClass() || c == TscAssignPlusStmt::StaticClass() ||
          c == TscAssignMinusStmt::StaticClass() || c == TscAssignMulStmt::StaticClass() ||
          c == TscAssignDivStmt::StaticClass())
        single = static_cast<TscAssignmentStmt*>(FItems[0]);
    }
    // From 3 to 5 gives three passes, and from 5 to 3 upwards gives -1, so none. Counting in 64
    // bits lets a loop end at the largest Integer without overflow.
    for (Int64 n = 0; n < passes; ++n) {
      // Computed from n, so an assignment to the loop variable in the body does not affect the
      // next pass. After a full run from 1 to 3 the variable holds 3, not 4.
      ScSetInt(*FVariable->PValue(), static_cast<Integer>(FDown ? first - n : first + n), false);
      if (single) {
        tErrorReported = false;
        if (!FProgram->Terminated()) single->TscAssignmentStmt::Execute();
      } else {
        RunBlock();
      }
      if (FProgram->BreakCalled() || FProgram->ExitCalled()) break;
      FProgram->SetContinueCalled(false);
    }
  });
  FProgram->SetBreakCalled(false);
}

TscVbForStmt::~TscVbForStmt() {
  FreeObj(FBeginValue);
  FreeObj(FEndValue);
  FreeObj(FStep);
}

void TscVbForStmt::Execute() {
  const Variant first = FBeginValue->GetValue();
  const Variant last = FEndValue->GetValue();
  const Variant step = FStep ? FStep->GetValue() : Variant(1);
  // The sign of the step picks the comparison. A zero step counts as upwards and never moves the
  // counter, so such a loop ends only by a flag or an error once it has started.
  const bool down = step < Variant(0);
  PrepareExecute();
  if (FProgram->Terminated()) return;
  Wrapped([&] {
    // Kept apart from the script's variable, so the body cannot disturb the count. From 1 to 2
    // with step 0.5 the passes see 1, 1.5 and 2.
    Variant counter = first;
    while (down ? counter >= last : counter <= last) {
      *FVariable->PValue() = counter;
      RunBlock();
      if (FProgram->BreakCalled() || FProgram->ExitCalled()) break;
      FProgram->SetContinueCalled(false);
      counter = counter + step;
    }
  });
  FProgram->SetBreakCalled(false);
}

TscCppForStmt::TscCppForStmt(TscScript* AProgram, const String& UnitName, const String& SourcePos)
    : TscStatement(AProgram, UnitName, SourcePos), FFirstStmt(New<TscStatement>(AProgram, UnitName, SourcePos)),
      FSecondStmt(New<TscStatement>(AProgram, UnitName, SourcePos)) {}

TscCppForStmt::~TscCppForStmt() {
  FreeObj(FFirstStmt);
  FreeObj(FExpression);
  FreeObj(FSecondStmt);
}

void TscCppForStmt::Execute() {
  PrepareExecute();
  if (FProgram->Terminated()) return;
  // Set when the run is terminated during the first part; the break flag is then left as it is.
  bool ended = false;
  Wrapped([&] {
    FFirstStmt->Execute();
    if (FProgram->Terminated()) {
      ended = true;
      return;
    }
    for (;;) {
      if (!FExpression->GetValue().AsBoolean()) break;
      RunBlock();
      if (FProgram->BreakCalled() || FProgram->ExitCalled()) break;
      // Has to come before the second part: a continue still runs that part, and with the flag set
      // its block would stop after one statement.
      FProgram->SetContinueCalled(false);
      FSecondStmt->Execute();
    }
  });
  if (!ended) FProgram->SetBreakCalled(false);
}

// --- Try ---

TscTryStmt::TscTryStmt(TscScript* AProgram, const String& UnitName, const String& SourcePos)
    : TscStatement(AProgram, UnitName, SourcePos), FExceptStmt(New<TscStatement>(AProgram, UnitName, SourcePos)) {}

TscTryStmt::~TscTryStmt() { FreeObj(FExceptStmt); }

void TscTryStmt::Execute() {
  PrepareExecute();
  if (FProgram->Terminated()) return;
  Wrapped([this] {
    if (FIsExcept) {
      try {
        RunBlock();
      } catch (const Exception& e) {
        // The error was already reported where it was raised, even though it is handled here.
        // Clearing the flag lets a new error in the except part be reported too.
        tErrorReported = false;
        FProgram->SetVariables(u"ExceptionClassName", e.ClassName());
        FProgram->SetVariables(u"ExceptionMessage", e.Message());
        FExceptStmt->Execute();
      }
      return;
    }
    // The finally part runs whole: a pending break, continue or exit waits until it has run,
    // and one it sets itself takes effect after it as well. An error raised in it replaces
    // what was pending; an error passing through goes on whatever the part set.
    TscScript* p = FProgram;
    // The flags are cleared for the part because RunBlock would otherwise leave it after one
    // statement. After a break in the try block, pending[0] is true, the part runs to its end and
    // the break is then set again for the loop.
    auto finallyPart = [p, this](bool raising) {
      const bool pending[3] = {p->BreakCalled(), p->ContinueCalled(), p->ExitCalled()};
      p->SetBreakCalled(false);
      p->SetContinueCalled(false);
      p->SetExitCalled(false);
      FExceptStmt->Execute();
      if (raising) {
        p->SetBreakCalled(pending[0]);
        p->SetContinueCalled(pending[1]);
        p->SetExitCalled(pending[2]);
        return;
      }
      if (pending[0]) p->SetBreakCalled(true);
      if (pending[1]) p->SetContinueCalled(true);
      if (pending[2]) p->SetExitCalled(true);
    };
    {
      // Runs the finally part when an exception leaves the block. On a normal end the guard is
      // dismissed, so the part runs once, by the call below.
      TScopeExit undo([&] { finallyPart(true); });
      RunBlock();
      undo.Dismiss();
    }
    finallyPart(false);
  });
}

// --- Flow ---

void TscBreakStmt::Execute() { FProgram->SetBreakCalled(true); }
// Only sets the flag; neither this nor a break calls PrepareExecute, so a line handler is not told
// of them.
void TscContinueStmt::Execute() { FProgram->SetContinueCalled(true); }

void TscExitStmt::Execute() {
  Wrapped([this] {
    PrepareExecute();
    // No loop here clears this flag, so it ends all the loops and blocks around the statement.
    FProgram->SetExitCalled(true);
  });
}

TscWithStmt::~TscWithStmt() { FreeObj(FDesignator); }

void TscWithStmt::Execute() {
  RunBlock();
  FVariable->SetValue(FDesignator->GetValue());
}
