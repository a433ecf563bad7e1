// The interpreter's run time over trees built by hand (as the tree builder will build them):
// loops and flags, error reports, calls and recursion, typed writes, and the scope.
#include <gtest/gtest.h>

#include <thread>

#include "appservices/LogRedirect.h"
#include "appservices/uPmLogKinds.h"
#include "common/TestSupport.h"
#include "scripting/uARCData.h"
#include "scripting/uScScript.h"
#include "scripting/uScStatements.h"
#include "scripting/uScriptingContext.h"
#include "sys/system/PropInfo.h"

namespace {

using Log = std::vector<String>;

// --- A small tree builder ---

class TConst : public TscCustomExpression {
 public:
  // The value is fixed when the tree is built, so every evaluation gives the same result.
  explicit TConst(const Variant& v) : fValue(v) {}
  Variant GetValue() override { return fValue; }

 private:
  Variant fValue;
};

// Unlike the other expressions here it also hands out its item through SingleOperand, so that code
// holding only the expression can reach the item itself.
class TRef : public TscCustomExpression {  // reads an item
 public:
  explicit TRef(TscCustomVariable* v) : fItem(v) {}
  Variant GetValue() override { return fItem->GetValue(); }
  TscCustomVariable* SingleOperand() const override { return fItem; }

 private:
  TscCustomVariable* fItem;
};

// The item is read afresh at each evaluation, so a loop condition built from it follows the
// changes made in the loop's body. The limit itself is excluded: with limit 3, 2 passes and 3 does
// not.
class TLess : public TscCustomExpression {  // item < limit
 public:
  TLess(TscCustomVariable* v, Integer limit) : fItem(v), fLimit(limit) {}
  Variant GetValue() override { return fItem->GetValue().AsInteger() < fLimit; }

 private:
  TscCustomVariable* fItem;
  Integer fLimit;
};

// Building the node is harmless. The exception comes only when a statement evaluates it, so the
// error belongs to that statement's position.
class TRaise : public TscCustomExpression {
 public:
  Variant GetValue() override { throw EConvertError(u"bad value"); }
};

// A designator, so that a call statement can take it. Evaluating it runs the routine through the
// routine's own GetValue, with no parameters passed.
class TCall : public TscDesignator {  // calls a routine
 public:
  explicit TCall(TscProcVariable* p) : fProc(p) {}
  Variant GetValue() override { return fProc->GetValue(); }

 private:
  TscProcVariable* fProc;
};

// The assignments that use it write to a sink variable nobody checks; the log entry is the point.
// The node keeps only a pointer to the log, so the log must live until the script has run.
class TRecordValue : public TscCustomExpression {  // appends an item's value to a log
 public:
  TRecordValue(TscCustomVariable* v, Log* log) : fItem(v), fLog(log) {}
  Variant GetValue() override {
    fLog->push_back(VarToStr(fItem->GetValue()));
    return 0;
  }

 private:
  TscCustomVariable* fItem;
  Log* fLog;
};

class TSet : public TscSetExpression {
 public:
  explicit TSet(std::vector<Integer> values) : fValues(std::move(values)) {}
  bool Check(const Variant& v) override {
    return std::find(fValues.begin(), fValues.end(), v.AsInteger()) != fValues.end();
  }

 private:
  std::vector<Integer> fValues;
};

// Builds items and statements into the script s. Every statement takes the next line number as its
// position, so a test that checks error positions sets line just before it builds the statement in
// question.
struct TBuilder {
  TscScript* s;
  Integer line = 1;
  // The number is used first and raised afterwards: with line at 7 the next statement is at "7:1"
  // and the one after it at "8:1".
  String Pos() { return IntToStr(line++) + u":1"; }
  // Without a scope the item goes into the main script. A routine's local needs the routine's
  // Prog() as its scope.
  TscVariable* Var(const String& name, TscVarType typ = svtVariant, TscScript* scope = nullptr) {
    auto* v = New<TscVariable>(name, typ, u"");
    (scope ? scope : s)->Add(name, v);
    return v;
  }
  // The block says where the statement runs, the scope which script it belongs to. They are
  // separate, so a statement in a routine's body needs both p->Prog()->Statement() and p->Prog();
  // leaving out the second ties it to the main script.
  template <class T>
  T* Stmt(TscStatement* block, TscScript* scope = nullptr) {
    auto* st = New<T>(scope ? scope : s, u"", Pos());
    block->Add(st);
    return st;
  }
  TscAssignmentStmt* Assign(TscStatement* block, TscCustomVariable* v, TscCustomExpression* e,
                            TscScript* scope = nullptr) {
    return AssignAs<TscAssignmentStmt>(block, v, e, scope);
  }
  template <class T>
  T* AssignAs(TscStatement* block, TscCustomVariable* v, TscCustomExpression* e, TscScript* scope = nullptr) {
    auto* a = Stmt<T>(block, scope);
    a->SetDesignator(New<TscVariableDesignator>(v));
    a->SetExpression(e);
    // Comes last, when the target and the expression are both in place.
    a->Optimize();
    return a;
  }
  // Calls a routine for its side effects.
  void Call(TscStatement* block, TscProcVariable* p, TscScript* scope = nullptr) {
    Stmt<TscCallStmt>(block, scope)->SetDesignator(new TCall(p));
  }
  // A function is typed svtVariant, a plain procedure svtUnknown. The position is always 1:1 and
  // does not use up a builder line, so it can equal the position of the first statement built.
  TscProcVariable* Proc(const String& name, bool func = false) {
    auto* p = New<TscProcVariable>(name, func ? svtVariant : svtUnknown, u"", s, func);
    p->SetSourcePos(u"1:1");
    s->Add(name, p);
    return p;
  }
};

class ScRun : public ::testing::Test {
 protected:
  void SetUp() override {
    s = New<TscScript>(nullptr);
    b.s = s;
    s->OnError = TscErrorEvent(this, &ScRun::Error);
  }
  void TearDown() override { FreeObj(s); }
  // Keeps the position and the message and drops the unit, so the tests compare entries such as
  // "7:1 bad value".
  void Error(TscScript*, const String& unit, const String& pos, const String& message) {
    errors.push_back(pos + u" " + message);
  }
  TscScript* s = nullptr;
  TBuilder b{nullptr};
  Log errors;
};

// --- Loops and flags ---

TEST_F(ScRun, ForLoops) {
  // One run of the loop: its bounds and direction, the values the body should see, and what the
  // variable should hold afterwards.
  struct Case {
    const char* name;
    Integer from, to;
    bool down;
    bool assignTen;  // the body assigns 10 to the variable
    Log visited;
    Variant after;
  };
  // The variable ends on the last value visited, 3 and not 4 for 1 to 3. A loop with no pass never
  // assigns it, so it stays Null. An assignment in the body does not steer the loop: after 10 is
  // written in the first pass, the second still sees 2, and the 10 written in the last pass is
  // what remains.
  const Case cases[] = {
      {"up", 1, 3, false, false, {u"1", u"2", u"3"}, 3},
      {"up, begin beyond end", 5, 1, false, false, {}, Variant::Null()},
      {"down", 3, 1, true, false, {u"3", u"2", u"1"}, 1},
      {"assigning in the body", 1, 3, false, true, {u"1", u"2", u"3"}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the items and the statements of the case before, so the variable and the loop have to
    // be built again for each case.
    s->Clear();
    Log visited;
    TscVariable* i = b.Var(u"i");
    auto* loop = b.Stmt<TscForStmt>(s->Statement());
    loop->SetVariable(i);
    loop->SetBeginValue(new TConst(c.from));
    loop->SetEndValue(new TConst(c.to));
    loop->SetDown(c.down);
    // Recorded before the body assigns 10; in the other order the log would show 10 in each pass.
    b.Assign(loop, b.Var(u"sink"), new TRecordValue(i, &visited));
    if (c.assignTen) b.Assign(loop, i, new TConst(10));
    s->Execute();
    EXPECT_EQ(visited, c.visited);
    EXPECT_TRUE(VarSameValue(i->GetValue(), c.after));
  }
}

TEST_F(ScRun, VbForRepeatBreakAndContinue) {
  Log visited;
  // VB for 10 to 1 step -2.
  TscVariable* i = b.Var(u"i");
  auto* vb = b.Stmt<TscVbForStmt>(s->Statement());
  vb->SetVariable(i);
  vb->SetBeginValue(new TConst(10));
  vb->SetEndValue(new TConst(1));
  // 10, 8, 6, 4 and 2 are visited; the next value, 0, lies beyond the end value 1. The end need
  // not be hit exactly.
  vb->SetStep(new TConst(-2));
  b.Assign(vb, b.Var(u"sink"), new TRecordValue(i, &visited));
  s->Execute();
  EXPECT_EQ(visited, (Log{u"10", u"8", u"6", u"4", u"2"}));

  // repeat ... until True runs once; a do-while with a false condition runs once too.
  for (const bool inverse : {false, true}) {
    s->Clear();
    TscVariable* n = b.Var(u"n");
    n->SetValue(0);
    auto* loop = b.Stmt<TscRepeatStmt>(s->Statement());
    // The inverse flag turns "until the condition holds" into "while it holds". The condition is
    // therefore True for the first form and False for the second, and both stop after one pass,
    // with n going from 0 to 1.
    loop->SetInverseCondition(inverse);
    loop->SetCondition(new TConst(!inverse));
    b.AssignAs<TscAssignPlusStmt>(loop, n, new TConst(1));
    s->Execute();
    EXPECT_EQ(n->GetValue().AsInteger(), 1) << inverse;
  }

  // Nested loops: the inner break leaves the inner loop only; continue skips the rest of a
  // while body and the condition is asked again.
  s->Clear();
  visited.clear();
  TscVariable* outer = b.Var(u"outer");
  TscVariable* inner = b.Var(u"inner");
  auto* outerLoop = b.Stmt<TscForStmt>(s->Statement());
  outerLoop->SetVariable(outer);
  outerLoop->SetBeginValue(new TConst(1));
  outerLoop->SetEndValue(new TConst(2));
  inner->SetValue(0);
  // Puts inner back to 0 in each outer pass, so both passes take the same path through the while
  // loop.
  b.Assign(outerLoop, inner, new TConst(0));
  auto* whileLoop = b.Stmt<TscWhileStmt>(outerLoop);
  // On its own this would let inner climb to 5; the break ends the loop at 2.
  whileLoop->SetCondition(new TLess(inner, 5));
  b.AssignAs<TscAssignPlusStmt>(whileLoop, inner, new TConst(1));
  auto* skipOdd = b.Stmt<TscIfStmt>(whileLoop);
  skipOdd->SetCondition(new TLess(inner, 2));  // 1 only
  b.Stmt<TscContinueStmt>(skipOdd);
  auto* stop = b.Stmt<TscIfStmt>(whileLoop);
  // Never true, so the break sits in the else branch and runs whenever this statement is reached,
  // which is first when inner is 2.
  stop->SetCondition(new TConst(false));
  b.Stmt<TscBreakStmt>(stop->ElseStmt());
  // Reached only if the break failed to end the pass. It would then add values of inner to the
  // log, which should hold values of outer alone.
  auto* unreached = b.Stmt<TscIfStmt>(whileLoop);
  unreached->SetCondition(new TConst(true));
  b.Assign(unreached, b.Var(u"sink2"), new TRecordValue(inner, &visited));
  b.Assign(outerLoop, b.Var(u"sink3"), new TRecordValue(outer, &visited));
  s->Execute();
  // Each pass of the outer loop: inner 1 is skipped by continue, inner 2 breaks; the outer
  // loop goes on after the inner break.
  EXPECT_EQ(visited, (Log{u"1", u"2"}));
  // Break and continue work through flags on the script. Both must be down again once their loops
  // have dealt with them, or later statements would be skipped.
  EXPECT_FALSE(s->BreakCalled());
  EXPECT_FALSE(s->ContinueCalled());
}

TEST_F(ScRun, CaseAndIncrements) {
  struct Case {
    Integer value;
    const Char* branch;
  };
  // 1 and 2 share a selector, 3 has its own, and 9 is in no set and so falls to the else part.
  const Case cases[] = {{1, u"one or two"}, {2, u"one or two"}, {3, u"three"}, {9, u"else"}};
  for (const Case& c : cases) {
    s->Clear();
    TscVariable* taken = b.Var(u"taken");
    auto* stmt = b.Stmt<TscCaseStmt>(s->Statement());
    stmt->SetCondition(new TConst(c.value));
    auto* low = b.Stmt<TscCaseSelector>(stmt);
    low->SetSetExpression(new TSet({1, 2}));
    b.Assign(low, taken, new TConst(u"one or two"));
    auto* three = b.Stmt<TscCaseSelector>(stmt);
    three->SetSetExpression(new TSet({3}));
    b.Assign(three, taken, new TConst(u"three"));
    b.Assign(stmt->ElseStmt(), taken, new TConst(u"else"));
    s->Execute();
    EXPECT_EQ(taken->GetValue().AsString(), c.branch) << c.value;
  }
  // The call statement's "+" and "-" step through the designator.
  s->Clear();
  TscVariable* n = b.Var(u"n", svtInt);
  n->SetValue(5);
  // 5 goes to 6, 7 and back to 6, each step by its own call statement.
  for (const Char* m : {u"+", u"+", u"-"}) {
    auto* call = b.Stmt<TscCallStmt>(s->Statement());
    call->SetDesignator(New<TscVariableDesignator>(n));
    call->SetModificator(m);
  }
  s->Execute();
  EXPECT_EQ(n->GetValue().AsInteger(), 6);
}

TEST_F(ScRun, ExitRunsTheFinallyPartAndEndsTheBlock) {
  TscVariable* v = b.Var(u"v");
  v->SetValue(0);
  TscProcVariable* p = b.Proc(u"P");
  b.Var(u"dummy", svtVariant, p->Prog());
  auto* tryStmt = b.Stmt<TscTryStmt>(p->Prog()->Statement(), p->Prog());
  // Stands inside the try, so the exit has to pass through the finally part before it leaves the
  // routine.
  b.Stmt<TscExitStmt>(tryStmt, p->Prog());
  b.Assign(tryStmt, v, new TConst(99), p->Prog());       // skipped by exit
  // ExceptStmt() holds the second part of either kind of try. As SetIsExcept is not called here,
  // it runs as a finally part.
  b.AssignAs<TscAssignPlusStmt>(tryStmt->ExceptStmt(), v, new TConst(1), p->Prog());  // the finally part
  b.Assign(p->Prog()->Statement(), v, new TConst(50), p->Prog());  // after the try: exit ends the block
  b.Call(s->Statement(), p);
  b.AssignAs<TscAssignPlusStmt>(s->Statement(), v, new TConst(10));  // the caller goes on
  s->Execute();
  // 0 + 1 from the finally part + 10 from the caller. 10 would mean that the finally part was
  // skipped, 60 that the routine went on after the try.
  EXPECT_EQ(v->GetValue().AsInteger(), 11);
  // The flag must not outlast the call, as the same Prog() serves the next one.
  EXPECT_FALSE(p->Prog()->ExitCalled());
}

TEST_F(ScRun, AStepZeroLoopEndsByTerminateFromAnotherThread) {
  TscVariable* i = b.Var(u"i");
  TscVariable* passes = b.Var(u"passes");
  passes->SetValue(0);
  auto* vb = b.Stmt<TscVbForStmt>(s->Statement());
  vb->SetVariable(i);
  vb->SetBeginValue(new TConst(1));
  vb->SetEndValue(new TConst(2));
  // With step 0 the variable stays at 1 and never passes the end value 2.
  vb->SetStep(new TConst(0));
  b.AssignAs<TscAssignPlusStmt>(vb, passes, new TConst(1));
  // Written by the script's thread and read by the stopper, hence atomic. The event gets its
  // address as data because the handler is a lambda without captures.
  std::atomic<bool> started{false};
  s->OnRunLine = TscRunLineEvent(&started, [](void* data, TscScript*, const String&, const String&) {
    static_cast<std::atomic<bool>*>(data)->store(true);
  });
  std::thread stopper([&] {
    while (!started.load()) std::this_thread::yield();
    // Sent only after the script has reported a line, so the stop arrives while Execute is under
    // way and not before it.
    s->Terminate();
  });
  s->Execute();
  // Must come before the thread object and the flag go out of scope: destroying a thread that is
  // still joinable ends the process.
  stopper.join();
  // The loop ended (it cannot by itself); how many passes ran before the stop is the
  // scheduler's business, possibly none.
  EXPECT_FALSE(s->Terminated());  // Execute clears the flags at its end
  EXPECT_FALSE(s->IsRunning());
}

// --- Errors ---

TEST_F(ScRun, ErrorsAreReportedOncePerLevel) {
  TscProcVariable* p = b.Proc(u"P");
  TscVariable* local = b.Var(u"x", svtVariant, p->Prog());
  // The failing assignment gets 7:1 and the call below 3:1, so a report shows which level made it.
  b.line = 7;
  b.Assign(p->Prog()->Statement(), local, new TRaise, p->Prog());  // at 7:1
  b.line = 3;
  b.Call(s->Statement(), p);  // at 3:1
  EXPECT_THROW(s->Execute(), EConvertError);
  // The exception passes through the call at 3:1 on its way out, but that level adds no second
  // entry.
  EXPECT_EQ(errors, (Log{u"7:1 bad value"}));

  // Inside a try-finally the finally part clears the flag: the try reports again.
  s->Statement()->Clear();
  errors.clear();
  b.line = 20;
  // The try itself is at 20:1 and the call inside it at 21:1. Only the try reports again.
  auto* tryStmt = b.Stmt<TscTryStmt>(s->Statement());  // at 20:1
  b.Call(tryStmt, p);
  TscVariable* done = b.Var(u"done");
  b.Assign(tryStmt->ExceptStmt(), done, new TConst(true));
  // The finally part runs, as done shows, but does not swallow the exception.
  EXPECT_THROW(s->Execute(), EConvertError);
  EXPECT_EQ(errors, (Log{u"7:1 bad value", u"20:1 bad value"}));
  EXPECT_TRUE(done->GetValue().AsBoolean());

  // try-except: the handler sees the class and message, the script goes on, and a later
  // error is reported again.
  s->Statement()->Clear();
  errors.clear();
  auto* guarded = b.Stmt<TscTryStmt>(s->Statement());
  // Turns the second part into a handler. It is left empty here, which is enough to stop the
  // exception.
  guarded->SetIsExcept(true);
  b.Call(guarded, p);
  TscVariable* after = b.Var(u"after");
  b.Assign(s->Statement(), after, new TConst(1));
  b.line = 40;
  b.Assign(s->Statement(), b.Var(u"y"), new TRaise);
  // Thrown by the unguarded assignment at 40:1. The first error was handled, which is why after
  // could still be set.
  EXPECT_THROW(s->Execute(), EConvertError);
  EXPECT_EQ(s->Variables(u"ExceptionClassName").AsString(), u"EConvertError");
  EXPECT_EQ(s->Variables(u"ExceptionMessage").AsString(), u"bad value");
  EXPECT_EQ(after->GetValue().AsInteger(), 1);
  EXPECT_EQ(errors, (Log{u"7:1 bad value", u"40:1 bad value"}));
}

TEST_F(ScRun, APendingExceptionIsRaisedByTheNextStatementOfItsScope) {
  TscProcVariable* p = b.Proc(u"P");
  TscVariable* v = b.Var(u"v");
  b.Assign(p->Prog()->Statement(), v, new TConst(1), p->Prog());
  b.line = 5;
  b.Call(s->Statement(), p);
  b.Assign(s->Statement(), v, new TConst(2));
  // Set on the procedure's scope: the main block's call runs, the procedure's first statement raises.
  p->Prog()->SetCreateExceptionBeforeNextStatementExecute(u"stop now");
  EXPECT_THROW(s->Execute(), Exception);
  // Still unset: neither the routine's assignment of 1 nor the main block's assignment of 2 was
  // reached.
  EXPECT_TRUE(v->GetValue().IsNull());
  // The position is that of the routine's first statement, 1:1, and not that of the call at 5:1.
  EXPECT_EQ(errors, (Log{u"1:1 stop now"}));
  // Once only.
  errors.clear();
  s->Execute();
  // Raising used up the pending message, so the second run goes right through: the routine writes
  // 1, then the main block writes 2.
  EXPECT_EQ(v->GetValue().AsInteger(), 2);
  EXPECT_TRUE(errors.empty());
}

// --- Calls ---

TEST_F(ScRun, CallFunctionFindsRoutinesAndWritesParametersBack) {
  TscProcVariable* f = b.Proc(u"Twice", true);
  auto* a = New<TscParamItem>(u"a", svtInt, u"Integer", false, false);
  auto* out = New<TscParamItem>(u"out", svtVariant, u"", false, false);
  f->AddParam(a);
  f->AddParam(out);
  auto* sum = b.AssignAs<TscAssignPlusStmt>(f->Prog()->Statement(), a, new TRef(a), f->Prog());  // a := a + a
  (void)sum;
  b.Assign(f->Prog()->Statement(), out, new TConst(u"changed"), f->Prog());
  // A function's result is written through its RefItem. Being last, this reads a after the
  // doubling.
  b.Assign(f->Prog()->Statement(), f->RefItem(), new TRef(a), f->Prog());
  EXPECT_EQ(s->CallFunction(u"Twice", Variant::ArrayOf({21, u""}), false).AsInteger(), 42);
  Variant params = Variant::ArrayOf({5, u""});
  // 5 is doubled to 10. The array is passed as a variable here, so that the values the routine
  // left in its parameters can be read from it afterwards.
  EXPECT_EQ(s->CallFunction1(u"Twice", params, true).AsInteger(), 10);
  EXPECT_EQ(params.GetElement({0}).AsInteger(), 10);  // value parameters come back too
  EXPECT_EQ(params.GetElement({1}).AsString(), u"changed");
  // An unknown name gives Null and no exception.
  EXPECT_TRUE(s->CallFunction(u"Missing", Variant::Null(), true).IsNull());
  EXPECT_TRUE(s->CallFunction(u"a", Variant::Null(), true).IsNull());  // not a routine

  // A nested scope finds the parent's routine only when asked globally.
  auto* child = New<TscScript>(nullptr);
  child->SetParent(s);
  // With false only the child's own items are searched, so the parent's Twice is not found.
  EXPECT_TRUE(child->CallFunction(u"Twice", Variant::ArrayOf({1, u""}), false).IsNull());
  EXPECT_EQ(child->CallFunction(u"Twice", Variant::ArrayOf({1, u""}), true).AsInteger(), 2);
  FreeObj(child);
  // A position the routine lacks fails before anything runs.
  EXPECT_THROW(s->CallFunction(u"Twice", Variant::ArrayOf({1, 2, 3}), false), EListError);
}

TEST_F(ScRun, RecursionKeepsTheOuterLocalsAndTheStacksStayBalanced) {
  // Down(n): local := n; if n < 3 then Down(n + 1) through CallFunction; log local.
  TscProcVariable* down = b.Proc(u"Down");
  auto* n = New<TscParamItem>(u"n", svtInt, u"Integer", false, false);
  down->AddParam(n);
  TscVariable* local = b.Var(u"local", svtInt, down->Prog());
  Log seen;
  b.Assign(down->Prog()->Statement(), local, new TRef(n), down->Prog());
  auto* deeper = b.Stmt<TscIfStmt>(down->Prog()->Statement(), down->Prog());
  deeper->SetCondition(new TLess(n, 3));
  // Recurses through CallFunction, as host code would, and not through a call statement. It reads
  // n before the inner call starts.
  struct TRecurse : TscCustomExpression {
    TscScript* s;
    TscCustomVariable* n;
    TRecurse(TscScript* s, TscCustomVariable* n) : s(s), n(n) {}
    Variant GetValue() override { return s->CallFunction(u"Down", Variant::ArrayOf({n->GetValue().AsInteger() + 1}), false); }
  };
  b.Assign(deeper, b.Var(u"sink"), new TRecurse(s, n), down->Prog());
  // Runs after the inner call has returned, so it logs what that call left in local.
  b.Assign(down->Prog()->Statement(), b.Var(u"sink2", svtVariant, down->Prog()), new TRecordValue(local, &seen),
           down->Prog());
  TScriptingContext* context = GetScriptingContext();
  // Compared with the top after the calls. A difference would mean that a call left its frame
  // behind or took off one too many.
  const Integer frames = context->FrameStackTop();
  s->CallFunction(u"Down", Variant::ArrayOf({1}), false);
  // Down(3) makes no further call and logs first, then Down(2) and Down(1) log their own values.
  // All levels share one variable object, so had the outer value not been put back, the log would
  // read 3, 3, 3.
  EXPECT_EQ(seen, (Log{u"3", u"2", u"1"}));
  EXPECT_EQ(context->FrameStackTop(), frames);
  EXPECT_FALSE(down->Executing());

  // A raising routine leaves every stack as it was.
  Log callStack;
  s->OnCallStackChange = TscCallStackEvent(&callStack, [](void* d, TscScript*, const String& text) {
    static_cast<Log*>(d)->push_back(text);
  });
  TscProcVariable* bad = b.Proc(u"Bad");
  b.Assign(bad->Prog()->Statement(), b.Var(u"x", svtVariant, bad->Prog()), new TRaise, bad->Prog());
  EXPECT_THROW(s->CallFunction(u"Bad", Variant::Null(), false), EConvertError);
  EXPECT_EQ(context->FrameStackTop(), frames);
  EXPECT_EQ(s->CallStack()->Count(), 0);
  EXPECT_EQ(s->ProgRunning(), nullptr);
  EXPECT_FALSE(bad->Executing());
  EXPECT_FALSE(bad->Prog()->IsRunning());
  ASSERT_EQ(callStack.size(), 3u);  // added, moved to the statement, removed
  // An entry is the routine's text, a tab, the position and a line end. The position is at first
  // the routine's own, the 1:1 set by the builder.
  EXPECT_EQ(callStack[0], u"Bad \t1:1\r\n");
  // The handler gets the text of the whole stack, so an empty text means that the last entry has
  // gone.
  EXPECT_EQ(callStack[2], u"");
}

// A call-stack handler that fails as the routine's entry goes: the failure reaches the caller,
// or is reported while the routine's own error passes; the frames, the running program and
// the routine's flags come back either way.
TEST_F(ScRun, AFailingCallStackHandlerSkipsNoOtherCleanup) {
  // Looks at the flag when evaluated, so one tree serves both the run that succeeds and the run
  // that fails.
  struct TAbortWhen : TscCustomExpression {
    bool* fail;
    explicit TAbortWhen(bool* f) : fail(f) {}
    Variant GetValue() override {
      if (*fail) throw EAbort();
      return Variant(1);
    }
  };
  bool fail = false;
  int handler = 0;
  s->OnCallStackChange = TscCallStackEvent(&handler, [](void*, TscScript*, const String& text) {
    // The text is empty only when the last entry goes, so the handler lets the entry and the
    // change of position pass and fails in the clean-up alone.
    if (text.empty()) throw EConvertError(u"clean-up");
  });
  TscProcVariable* p = b.Proc(u"P");
  b.Assign(p->Prog()->Statement(), b.Var(u"x", svtVariant, p->Prog()), new TAbortWhen(&fail), p->Prog());
  TScriptingContext* context = GetScriptingContext();
  const Integer frames = context->FrameStackTop();
  ExpectCleanupRule([&](bool AWorkFails) {
    // Set before the call, so the routine's own work fails or succeeds as the caller asks, while
    // the handler fails both times.
    fail = AWorkFails;
    s->CallFunction(u"P", Variant::Null(), false);
  });
  EXPECT_EQ(context->FrameStackTop(), frames);
  EXPECT_EQ(s->CallStack()->Count(), 0);
  EXPECT_EQ(s->ProgRunning(), nullptr);
  EXPECT_FALSE(p->Executing());
  EXPECT_FALSE(p->Prog()->IsRunning());
  // The event holds the address of a local of this test, which is gone when TearDown frees the
  // script.
  s->OnCallStackChange = nullptr;
}

TEST_F(ScRun, FollowingTheCallStackFromInsideARoutineTakesOffOnlyWhatWasAdded) {
  // P, entered unfollowed, attaches the handler and calls Q: Q's entry comes and goes, and P's
  // return takes nothing off (nor fires).
  Log events;
  // Attaches the handler in the middle of a routine, after the moment at which that routine's
  // entry would have been added.
  struct TAttach : TscCustomExpression {
    TscScript* s;
    Log* log;
    TAttach(TscScript* s, Log* log) : s(s), log(log) {}
    Variant GetValue() override {
      s->OnCallStackChange = TscCallStackEvent(log, [](void* d, TscScript*, const String& text) {
        static_cast<Log*>(d)->push_back(text);
      });
      return Variant::Null();
    }
  };
  TscProcVariable* q = b.Proc(u"Q");
  TscProcVariable* p = b.Proc(u"P");
  b.Assign(p->Prog()->Statement(), b.Var(u"x", svtVariant, p->Prog()), new TAttach(s, &events), p->Prog());
  b.Call(p->Prog()->Statement(), q, p->Prog());
  b.Call(s->Statement(), p);
  s->Execute();
  // One event for adding Q and one for removing it. Q has no statements, so there is no change of
  // position in between.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].substr(0, 2), u"Q ");
  // Empty once Q has gone, since P was never put on the stack.
  EXPECT_EQ(events[1], u"");
  EXPECT_EQ(s->CallStack()->Count(), 0);
}

TEST_F(ScRun, DeepRecursionOverflowsAndTheScriptRunsAgain) {
  TscProcVariable* r = b.Proc(u"R");
  // The routine calls itself with no condition, so only the interpreter's limit ends it.
  b.Call(r->Prog()->Statement(), r, r->Prog());
  b.Call(s->Statement(), r);
  EXPECT_THROW(s->Execute(), EScriptingStackOverflow);
  // All frames of the recursion have been taken off again; -1 is the top of an empty stack.
  EXPECT_EQ(GetScriptingContext()->FrameStackTop(), -1);
  // Now a bounded one runs.
  r->Prog()->Statement()->Clear();
  s->Execute();
  EXPECT_FALSE(s->IsRunning());
}

// --- Items ---

TEST(ScItems, TypedWrites) {
  auto arc = TARCData::New(New<TObject>());
  struct Case {
    const char* name;
    TscVarType typ;
    Variant in;
    TVarType stored;
  };
  // The last column is the type the variable holds after the write. Integer variables convert a
  // float but keep a counted variant as it is, and also an Int64: 1 << 40 does not fit in 32 bits.
  // A Variant variable converts nothing.
  const Case cases[] = {
      {"integer", svtInt, 7, varInteger},
      {"float into integer", svtInt, 3.7, varInteger},
      {"int64 kept", svtInt, static_cast<long long>(1) << 40, varInt64},
      {"counted variant kept", svtInt, arc, TARCData::VarType()},
      {"into int64", svtInt64, 5, varInt64},
      {"counted variant into int64", svtInt64, arc, TARCData::VarType()},
      {"bool", svtBool, 1, varBoolean},
      {"float", svtFloat, 2, varDouble},
      {"string", svtString, 12, varUString},
      {"variant unconverted", svtVariant, 12, varInteger},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOwned<TscVariable> v = NewOwned<TscVariable>(u"v", c.typ, u"");
    v->SetValue(c.in);
    EXPECT_EQ(v->PValue()->VarType(), c.stored);
  }
  TOwned<TscVariable> i = NewOwned<TscVariable>(u"i", svtInt, u"");
  i->SetValue(3.7);
  // 3.7 is rounded to 4, not cut to 3.
  EXPECT_EQ(i->GetValue().AsInteger(), 4);
  EXPECT_THROW(i->SetValue(u"abc"), EVariantTypeCastError);
  EXPECT_EQ(i->GetValue().AsInteger(), 4);  // a failed conversion keeps the old value
  i->SetIsReadOnly(true);
  // A write to a read-only item is ignored without an exception.
  i->SetValue(9);
  EXPECT_EQ(i->GetValue().AsInteger(), 4);
}

TEST(ScItems, TypeNamesParametersAndReadHooks) {
  const struct {
    TscVarType typ;
    const Char* name;
  } names[] = {{svtInt, u"Integer"}, {svtBool, u"Boolean"}, {svtFloat, u"Extended"}, {svtChar, u"Char"},
               {svtString, u"String"}, {svtClass, u"TMyClass"}, {svtEnum, u"TMyClass"}, {svtArray, u"Array"},
               {svtInt64, u"Int64"}, {svtVariant, u"Variant"}, {svtConstructor, u"Variant"},
               {svtUnknown, u"Variant"}};
  // The same type name is given each time, but only the class and enum types show it. The others
  // have fixed names, and types without one fall back to Variant.
  for (const auto& n : names) EXPECT_EQ(NewOwned<TscVariable>(u"x", n.typ, u"TMyClass")->GetFullTypeName(), n.name);

  TOwned<TscProcVariable> p = NewOwned<TscProcVariable>(u"P", svtUnknown, u"", nullptr, false);
  p->AddParam(New<TscParamItem>(u"a", svtInt, u"", true, false));
  p->AddParam(New<TscParamItem>(u"b", svtInt, u"", false, false));
  p->AddParam(New<TscParamItem>(u"c", svtInt, u"", true, false));
  // The first of the two flags makes a parameter optional. It is set for a and c, which leaves b.
  EXPECT_EQ(p->GetNumberOfRequiredParams(), 1);
  // The three parameters have the indexes 0 to 2, so 3 is the first one out of range.
  EXPECT_THROW(p->GetParam(3), EListError);
  EXPECT_THROW(p->GetAttribute(0), EArgumentOutOfRangeException);
  EXPECT_EQ(p->GetCallstackInfo(u"4:2"), u"P (4:2)");
  EXPECT_EQ(p->GetValuePointer().AsString(), u"P");

  TOwned<TscVariable> v = NewOwned<TscVariable>(u"v", svtVariant, u"");
  EXPECT_TRUE(v->GetValue().IsNull());
  EXPECT_TRUE(v->NeedResult());
  v->SetValue(5);
  struct THook {
    Variant answer;
    Variant Get(const String&, TscVarType, const Variant&) { return answer; }
  } hook{Variant::Null()};
  v->OnGetVarValue = TscGetVariableValueEvent(&hook, &THook::Get);
  EXPECT_EQ(v->GetValue().AsInteger(), 5);  // Null falls back to the stored value
  hook.answer = 8;
  // An answer other than Null wins over the stored 5.
  EXPECT_EQ(v->GetValue().AsInteger(), 8);

  // A function with an array result starts each call with a one-element array.
  TOwned<TscProcVariable> f = NewOwned<TscProcVariable>(u"F", svtArray, u"TArr", nullptr, true);
  // A leftover from before the call, which must not show in the result.
  f->RefItem()->SetValue(5);
  const Variant r = f->GetValue();
  ASSERT_TRUE(r.IsArray());
  // The upper bound is 0 because the single element has index 0.
  EXPECT_EQ(r.ArrayHighBound(1), 0);
}

TEST(ScItems, ValuePointersAreHandlesNotAddresses) {
  TOwned<TscScript> s = NewOwned<TscScript>(nullptr);
  auto* str = New<TscStringVariable>(u"Text", svtString, u"String");
  s->Add(u"Text", str);
  auto* ptr = New<TscPointerVariable>(u"P", svtVariant, u"");
  s->Add(u"P", ptr);
  // Tells the pointer variable in which scope to look up the names it is given.
  ptr->SetProg(s.get());
  EXPECT_EQ(str->GetValuePointer().AsInt64(), 0);  // the empty text
  str->SetValue(u"abc");
  // The value written is the name of an item. Reading the variable gives that item's handle, or
  // Null if the scope has no such item.
  ptr->SetValue(u"Text");
  const Int64 handle = ptr->GetValue().AsInt64();
  EXPECT_NE(handle, 0);
  EXPECT_EQ(ResolveValuePointer(handle), str);
  ptr->SetValue(u"Nope");
  EXPECT_TRUE(ptr->GetValue().IsNull());
  // Remove only takes the item out of the scope; freeing it is left to the caller.
  s->Remove(str);
  FreeObj(str);
  EXPECT_THROW(ResolveValuePointer(handle), Exception);  // gone with its item
  EXPECT_THROW(ResolveValuePointer(12345), Exception);
}

TEST_F(ScRun, ACountedLocalIsReleasedOnceAfterTheCall) {
  // Static because a member function of a local class cannot use the automatic variables of the
  // function around it.
  static int freed = 0;
  struct TTracked : TObject {
    ~TTracked() override { ++freed; }
  };
  // Set up before the call, so that the lines written while the routine's locals are cleared are
  // caught in memory.
  TLogRedirect log(ARCScriptingLog(), ltMemory, u"%s", true, logDebug);
  TscProcVariable* p = b.Proc(u"P");
  TscVariable* obj = b.Var(u"obj", svtClass, p->Prog());
  obj->SetTypeName(u"TTracked");
  struct TMake : TscCustomExpression {
    Variant GetValue() override { return TARCData::New(New<TTracked>()); }
  };
  b.Assign(p->Prog()->Statement(), obj, new TMake, p->Prog());
  s->CallFunction(u"P", Variant::Null(), false);
  // 0 would mean that the object leaked; a higher count would mean a release too many.
  EXPECT_EQ(freed, 1);
  EXPECT_TRUE(obj->PValue()->IsEmpty());
  const String lines = TLogRedirect::MemoryLines();
  EXPECT_NE(lines.find(u"clear procedure .P (1:1, called from 1:1)"), String::npos);
  // The count is 1, so the local is the last holder when it is cleared, and clearing it frees the
  // object.
  EXPECT_NE(lines.find(u"  var obj: TTracked, rc 1"), String::npos);
}

// The interpreter's scope guard: a clean-up that fails reaches the caller as an exception
// instead of ending the host's process, and one that fails while another error passes is
// dropped for that error.
TEST(ScItems, AFailingScopeCleanupReachesTheCaller) {
  auto run = [](bool alsoFailing) {
    // The guard throws while run is being left. With no other error under way the exception must
    // get out; during unwinding a second one would end the process, so it has to be dropped.
    TScopeExit restore{[] { throw EConvertError(u"clean-up"); }};
    if (alsoFailing) throw EAbort();
  };
  EXPECT_THROW(run(false), EConvertError);
  EXPECT_THROW(run(true), EAbort);
}

// --- The scope ---

TEST(ScScope, DefaultsDuplicatesClearAndVariables) {
  TOwned<TscScript> s = NewOwned<TscScript>(nullptr);
  EXPECT_EQ(s->SyntaxType(), u"PascalScript");
  EXPECT_EQ(s->Count(), 0);
  EXPECT_EQ(s->IncludePath()->Count(), 1);
  EXPECT_EQ(s->IncludePath()->Strings(0), u"");
  EXPECT_FALSE(s->IsRunning());

  // Items added while this is set survive Clear and go only with ClearRTTI. The value is just a
  // marker that is not null; no object stands behind it.
  s->SetAddedBy(reinterpret_cast<TObject*>(1));
  auto* permanent = New<TscVariable>(u"Kept", svtInt, u"");
  s->Add(u"Kept", permanent);
  // Back to null, so that the items below are ordinary ones that Clear removes.
  s->SetAddedBy(nullptr);
  auto* first = New<TscVariable>(u"dup", svtInt, u"");
  auto* second = New<TscVariable>(u"DUP", svtInt, u"");
  s->Add(u"dup", first);
  s->Add(u"DUP", second);
  EXPECT_EQ(s->Find(u"Dup"), second);  // the latest of equal names
  s->Remove(second);
  EXPECT_EQ(s->Find(u"dup"), first);
  FreeObj(second);

  s->SetVariables(u"Fresh", 42);  // unknown: a global Variant variable
  ASSERT_NE(s->FindLocal(u"fresh"), nullptr);
  EXPECT_EQ(s->FindLocal(u"fresh")->TypeName(), u"Variant");
  EXPECT_EQ(s->Variables(u"FRESH").AsInteger(), 42);
  EXPECT_TRUE(s->Variables(u"none").IsNull());

  s->Clear();
  EXPECT_EQ(s->Find(u"Kept"), permanent);
  EXPECT_EQ(s->Find(u"dup"), nullptr);
  // Only the marked item is left; dup and the Fresh variable made by SetVariables are gone.
  EXPECT_EQ(s->Count(), 1);
  s->ClearRTTI();
  EXPECT_EQ(s->Count(), 0);

  // The published properties reach the script by name.
  SetStrProp(s.get(), GetPropInfo(TscScript::StaticClass(), u"syntaxtype"), u"BasicScript");
  EXPECT_EQ(s->SyntaxType(), u"BasicScript");
  auto lines = NewOwned<TStringList>();
  lines->Add(u"begin end.");
  // An object property is set through its pointer as a number. The script copies the lines, so the
  // list still belongs to this test.
  SetOrdProp(s.get(), GetPropInfo(TscScript::StaticClass(), u"Lines"), reinterpret_cast<NativeInt>(lines.get()));
  EXPECT_EQ(s->Lines()->Text(), lines->Text());  // copied
  EXPECT_NE(s->Lines(), lines.get());

  // Enumeration in list order (sorted by name).
  s->Add(u"b", New<TscVariable>(u"b", svtInt, u""));
  // Added after b but listed before it, which shows that the order is not that of adding.
  s->Add(u"a", New<TscVariable>(u"a", svtInt, u""));
  Log names;
  for (auto e = s->GetEnumerator(); e.MoveNext();) names.push_back(static_cast<TscCustomVariable*>(e.Current())->Name());
  EXPECT_EQ(names, (Log{u"a", u"b"}));
}

TEST(ScScope, CodeLinesAndTheCallStackList) {
  TOwned<TscScript> s = NewOwned<TscScript>(nullptr);
  EXPECT_FALSE(s->IsExecutableLine(12, u"Never"));
  s->AddCodeLine(u"", u"12:5");
  // A second statement on the same line. Lines are asked for by number alone, without the column.
  s->AddCodeLine(u"", u"12:9");
  EXPECT_TRUE(s->IsExecutableLine(12, u""));
  EXPECT_FALSE(s->IsExecutableLine(13, u""));

  Log texts;
  s->OnCallStackChange = TscCallStackEvent(&texts, [](void* d, TscScript*, const String& text) {
    static_cast<Log*>(d)->push_back(text);
  });
  auto* child = New<TscScript>(nullptr);
  // The child has no handler of its own, so its calls below act on the parent's stack and fire the
  // parent's event.
  child->SetParent(s.get());
  child->CallStackAdd(u"Proc Unit", u"3:1");  // kept by the first script up the chain with a handler
  // Replaces the position in the newest entry and leaves its text alone; no entry is added.
  child->CallStackSetPos(u"4:7");
  EXPECT_EQ(s->CallStack()->Strings(0), u"Proc Unit\t4:7");
  child->CallStackDelete();
  EXPECT_EQ(texts, (Log{u"Proc Unit\t3:1\r\n", u"Proc Unit\t4:7\r\n", u""}));
  child->CallStackSetPos(u"9:9");  // no line: nothing fires
  EXPECT_EQ(texts.size(), 3u);
  FreeObj(child);
}

}  // namespace
