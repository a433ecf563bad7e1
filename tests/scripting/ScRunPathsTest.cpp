// The run time's short paths (operands and arguments read in place, plain writes, integer
// conditions, the cached list of a scope's values, calls without scope guards) against what
// the general paths give: read hooks, typed writes, the order of evaluation, errors.
#include "ScBuildFixture.h"

namespace {

struct TReadHook {
  Variant Value;
  Variant Read(const String&, TscVarType, const Variant&) { return Value; }
};

// A variable with a read hook is read through the hook wherever it stands.
TEST_F(ScBuild, AHookedVariableIsReadThroughItsHookEverywhere) {
  s->Lines()->SetText(
      u"var h, r: Variant;\r\n"
      u"function Id(a): Variant; begin Result := a end;\r\n"
      u"function Down(n: Integer): Variant; begin if n > 0 then Down(n - 1); Result := h end;\r\n"
      u"begin h := 1; r := h + 2; Print(r); r := 2 + h; Print(r); r := h; Print(r); Print(Id(h));"
      u" if h > 10 then Print('hooked'); Print(Down(2)) end.");
  ASSERT_TRUE(s->Compile()) << U8(s->ErrorMsg());
  TReadHook hook{40};
  s->FindLocal(u"h")->OnGetVarValue = TscGetVariableValueEvent(&hook, &TReadHook::Read);
  s->Execute();
  EXPECT_EQ(Printed(), u"42,42,40,40,hooked,40");
}

// The left operand is read before the right one runs, even where both could be read in place.
TEST_F(ScBuild, TheLeftOperandIsReadBeforeTheRightOneRuns) {
  EXPECT_EQ(Run(u"var x, r: Variant;\r\n"
                u"function Bump: Variant; begin x := 100; Result := 1 end;\r\n"
                u"begin x := 1; r := x + Bump(); Print(r); x := 1; r := Bump() + x; Print(r);"
                u" x := 1; if x < Bump() then Print('less') else Print('not less') end."),
            u"2,101,not less");
}

// Writes convert to the target's kind as the general write does.
TEST_F(ScBuild, PlainWritesKeepTheTargetsConversions) {
  EXPECT_EQ(Run(u"function Whole(a: Integer): Variant; begin Result := a end;\r\n"
                u"function Same(a): Variant; begin Result := a end;\r\n"
                u"function Count(n: Integer): Integer; var k: Integer; begin k := n; if n > 0 then Count(n - 1);"
                u" Result := k end;\r\n"
                u"var v: Variant; i: Integer; s: String;\r\n"
                u"begin v := 2.5; Print(Whole(v)); Print(Same(v) * 2); i := v; Print(i); v := 7; s := v; Print(s + 'x');"
                u" Print(Count(3)) end."),
            u"2,5,2,7x,3");
}

// Integer conditions take a short path; mixed 32- and 64-bit operands compare by value.
TEST_F(ScBuild, IntegerConditionsKeepTheComparisonsResults) {
  EXPECT_EQ(Run(u"var v, w: Variant;\r\n"
                u"begin v := 65536; v := v * v; w := 5;\r\n"
                u" if v > w then Print('gt'); if w < v then Print('lt'); if v = w then Print('eq');"
                u" if w <> v then Print('ne'); if w >= 5 then Print('ge'); if w <= 4 then Print('le');"
                u" w := 'a'; if w = 'a' then Print('text') end."),
            u"gt,lt,ne,ge,text");
}

// The list of a scope's values follows the items that come and go.
TEST_F(ScBuild, AScopesValueListFollowsItsItems) {
  ASSERT_EQ(Run(u"function F(a): Variant; var k: Integer; begin Result := a end; begin end."), u"");
  auto* f = dynamic_cast<TscProcVariable*>(s->FindLocal(u"F"));
  ASSERT_NE(f, nullptr);
  TscScript* scope = f->Prog();
  auto names = [&] {
    String text;
    for (TscCustomVariable* v : scope->ValueItems()) text += v->Name() + u" ";
    return text;
  };
  EXPECT_EQ(names(), u"a k Result ");
  auto* extra = New<TscVariable>(u"Extra", svtVariant, u"");
  scope->Add(u"Extra", extra);
  EXPECT_EQ(names(), u"a Extra k Result ");
  scope->Remove(extra);
  FreeObj(extra);
  EXPECT_EQ(names(), u"a k Result ");
}

// An error deep in the calls leaves the routines, the frames and the call-stack entries as
// they were, and the routine is not taken as running when called again.
TEST_F(ScBuild, AnErrorInACallLeavesTheStacksBalanced) {
  const String printed =
      Run(u"function F(n: Integer): Integer; var k: Integer; begin k := n * 10; if n = 0 then Fail('deep');"
          u" Result := F(n - 1) + k end;\r\n"
          u"function G(n: Integer): Integer; var k: Integer; begin k := n; if n > 0 then Result := G(n - 1) + k"
          u" else Result := 0 end;\r\n"
          u"begin try Print(F(3)) except Print('caught') end; Print(G(3)) end.");
  EXPECT_EQ(printed, u"caught,6");
  TScriptingContext* context = GetScriptingContext();
  EXPECT_EQ(context->FrameStackTop(), -1);
  EXPECT_EQ(context->CallstackTop(), -1);
  auto* f = dynamic_cast<TscProcVariable*>(s->FindLocal(u"F"));
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->Executing());
  EXPECT_EQ(s->ProgRunning(), nullptr);
}

}  // namespace

namespace {

// A routine whose values are all plain skips the clearing after the call; an array local
// is still set back to its first value after every call.
TEST_F(ScBuild, AnArrayLocalStartsAfreshInEveryCall) {
  EXPECT_EQ(Run(u"function F(n: Integer): Integer; var a: array[1..3] of Integer; k: Integer;\r\n"
                u"begin Result := a[1] + 0; a[1] := n; k := n end;\r\n"
                u"function G(n: Integer): Integer; var k: Integer; begin Result := k + 0; k := n end;\r\n"
                u"begin Print(F(5)); Print(F(6)); Print(G(5)); Print(G(6)) end."),
            u"0,0,0,5");
}

}  // namespace

namespace {

// A loop whose body is one assignment calls it directly; the statement still fires its line
// hook on every pass and reports its error once.
TEST_F(ScBuild, AOneAssignmentLoopBodyKeepsItsHooksAndErrors) {
  s->Lines()->SetText(u"var i, r: Integer;\r\nbegin for i := 1 to 5 do\r\n  r := 10 div (3 - i)\r\nend.");
  ASSERT_TRUE(s->Compile()) << U8(s->ErrorMsg());
  struct TSeen {
    Integer BodyLines = 0;
    Log Errors;
  } seen;
  s->OnRunLine = TscRunLineEvent(&seen, [](void* data, TscScript*, const String&, const String& pos) {
    if (pos.starts_with(u"3:")) ++static_cast<TSeen*>(data)->BodyLines;
  });
  s->OnError = TscErrorEvent(&seen, [](void* data, TscScript*, const String&, const String& pos, const String&) {
    static_cast<TSeen*>(data)->Errors.push_back(pos);
  });
  EXPECT_ANY_THROW(s->Execute());
  EXPECT_EQ(seen.BodyLines, 3);
  ASSERT_EQ(seen.Errors.size(), 1u);
  EXPECT_TRUE(seen.Errors[0].starts_with(u"3:")) << U8(seen.Errors[0]);
  EXPECT_EQ(s->FindLocal(u"r")->GetValue().AsInteger(), 10);
}

}  // namespace
