// Designator chains over hand-built steps: property chains, routine calls with var
// parameters and recursion, the call-stack text of errors, type casts, string and array
// elements, and set expressions.
#include <gtest/gtest.h>

#include "scripting/uScClasses.h"
#include "scripting/uScDesignators.h"
#include "scripting/uScExpressions.h"
#include "scripting/uScLiveObjects.h"
#include "scripting/uScScript.h"
#include "scripting/uScStatements.h"

namespace {

class TNode : public TObject {  // a host object with a child and a value
  PM_CLASS(TNode, TObject)
 public:
  // Not owned: the tests link nodes that live on the stack.
  TNode* Child = nullptr;
  Variant Value;
};
PM_CLASS_IMPL(TNode)

class TOtherHostClass : public TObject {
  PM_CLASS(TOtherHostClass, TObject)
};
PM_CLASS_IMPL(TOtherHostClass)

// An argument expression made of one designator, as the tree builder makes it.
TscExpression* Arg(TscScript* s, TscDesignator* d) {
  // The expression takes the designator over, so callers pass a new or released one. Finalize()
  // comes last, when the content is complete.
  auto* x = New<TscExpression>(s);
  x->AddDesignator(d);
  x->Finalize();
  return x;
}

// Entering the object makes its number usable as a parent in a chain; a bare address would be
// refused.
Variant AddressOf(TObject* o) { return ScriptObjects::Enter(o); }

// A constant in the shape of an expression, used for indexes, operands and set entries. The
// receiver takes it over.
class TValue : public TscCustomExpression {
 public:
  explicit TValue(const Variant& v) : fValue(v) {}
  Variant GetValue() override { return fValue; }

 private:
  Variant fValue;
};

struct TNodeHandlers {
  std::vector<String> log;
  Variant Get(TObject* o, TClass, const String& name) {
    log.push_back(u"get " + name);
    auto* n = static_cast<TNode*>(o);
    // Member names reach the handlers in upper case, so the comparison has to be with "CHILD";
    // other names answer the node's Value.
    return name == u"CHILD" ? AddressOf(n->Child) : n->Value;
  }
  void Set(TObject* o, TClass, const String& name, const Variant& v) {
    log.push_back(u"set " + name);
    static_cast<TNode*>(o)->Value = v;
  }
};

class ScDesignators : public ::testing::Test {
 protected:
  void SetUp() override {
    s = New<TscScript>(nullptr);
    s->Add(u"Integer", New<TscVariable>(u"Integer", svtInt, u"Integer"));
    nodeClass = New<TscClassVariable>(TNode::StaticClass(), u"");
    nodeClass->SetProgram(s);
    s->Add(nodeClass->Name(), nodeClass);
    s->RegisterAliasClass(u"TNode", nodeClass);
    // Child has no setter, so a chain can pass through it but not assign to it.
    child = nodeClass->AddProperty(u"Child", u"TNode", TscGetValueEvent(&h, &TNodeHandlers::Get));
    value = nodeClass->AddProperty(u"Value", u"Integer", TscGetValueEvent(&h, &TNodeHandlers::Get),
                                   TscSetValueEvent(&h, &TNodeHandlers::Set));
  }
  void TearDown() override { FreeObj(s); }
  TscVariable* Var(const String& name, TscVarType typ, const Variant& v, const String& typeName = u"") {
    auto* item = New<TscVariable>(name, typ, typeName);
    // The value is set before the item joins the script, which then owns it and frees it in
    // TearDown.
    item->SetValue(v);
    s->Add(name, item);
    return item;
  }
  TscScript* s = nullptr;
  TscClassVariable* nodeClass = nullptr;
  TscPropertyHelper* child = nullptr;
  TscPropertyHelper* value = nullptr;
  TNodeHandlers h;
};

TEST_F(ScDesignators, AnAssignmentThroughAChainWritesOnlyTheLastStep) {
  TNode root, middle;
  root.Child = &middle;
  TscVariable* obj = Var(u"Obj", svtClass, AddressOf(&root), u"TNode");
  auto d = NewOwned<TscDesignator>(s);
  d->AddStep(obj, u"1:1");
  d->AddStep(child, u"1:5");
  d->AddStep(value, u"1:11");
  // Finalize() works out kind and type from the steps, so it follows the last AddStep. The type is
  // that of the last step, here the Integer of Value.
  d->Finalize();
  EXPECT_EQ(d->Kind(), dkOther);
  EXPECT_EQ(d->Typ(), svtInt);
  d->SetValue(42);
  EXPECT_EQ(middle.Value.AsInteger(), 42);
  // Obj gives root, Child is read and gives middle, and 42 is written there. Value itself is not
  // read first. The read below comes after this check because it adds entries of its own.
  EXPECT_EQ(h.log, (std::vector<String>{u"get CHILD", u"set VALUE"}));
  EXPECT_EQ(d->GetValue().AsInteger(), 42);
  EXPECT_TRUE(child->ParentValue().IsNull() || child->ParentValue().AsInt64() != 0);
}

TEST_F(ScDesignators, CallsVarParametersRecursionAndTheCallStackText) {
  // Inc(var x): x := x + 1, called on an array element and on a plain variable.
  auto* inc = New<TscProcVariable>(u"Inc", svtUnknown, u"", s, false);
  s->Add(u"Inc", inc);
  auto* x = New<TscParamItem>(u"x", svtVariant, u"", false, true);
  inc->AddParam(x);
  auto* body = New<TscAssignPlusStmt>(inc->Prog(), u"", u"2:3");
  inc->Prog()->Statement()->Add(body);
  // The parameter is the target of the assignment and its var flag, the last argument above, is
  // what carries the result back: n goes in as 5 and comes out as 6.
  body->SetDesignator(New<TscVariableDesignator>(x));
  body->SetExpression(new TValue(1));
  // Optimize() needs the statement complete, so it follows both the designator and the expression.
  body->Optimize();

  TscVariable* n = Var(u"n", svtInt, 5);
  auto call = NewOwned<TscDesignator>(s);
  call->AddStep(inc, u"1:1")->Add(Arg(s, New<TscVariableDesignator>(n)));
  call->SetNeedResult(false);
  call->Finalize();
  call->GetValue();
  EXPECT_EQ(n->GetValue().AsInteger(), 6);
  EXPECT_FALSE(inc->NeedResult());  // a call for its effect only

  auto* arr = New<TscVariable>(u"arr", svtArray, u"");
  arr->SetRefItem(New<TscArrayHelper>(u"", 2, svtVariant, u""));
  Variant grid = Variant::CreateArray({TVarArrayBound{0, 2}, TVarArrayBound{0, 2}}, varVariant);
  grid.PutElement({1, 1}, 10);
  arr->SetValue(grid);
  s->Add(u"arr", arr);
  auto element = NewOwned<TscArrayDesignator>(s);
  {
    auto tmp = NewOwned<TscDesignator>(s);
    TscDesignatorItem* index = tmp->AddStep(arr, u"3:1");
    (void)index;
    TscDesignatorItem* at = tmp->AddStep(arr->RefItem(), u"3:4");
    at->Add(new TValue(1));
    at->Add(new TValue(1));
    tmp->Finalize();
    EXPECT_EQ(tmp->Kind(), dkArray);
    // The general designator finds out that this is an array access, then the specialised one
    // takes over its steps. tmp ends with this block while element is read after it, so element
    // must not depend on tmp itself.
    element->Borrow(tmp.get());
  }
  EXPECT_EQ(element->GetValue().AsInteger(), 10);
  auto callOnElement = NewOwned<TscDesignator>(s);
  callOnElement->AddStep(inc, u"4:1")->Add(Arg(s, element.release()));
  callOnElement->Finalize();
  callOnElement->GetValue();
  // PValue() points at the array stored in the variable, so this shows that the var parameter
  // wrote 10 + 1 back into the cell and not into a copy.
  EXPECT_EQ(arr->PValue()->GetElement({1, 1}).AsInteger(), 11);
  auto* helper = static_cast<TscArrayHelper*>(arr->RefItem());
  // The element helper is freed by hand, after the last read through it.
  FreeObj(helper);

  // A failure two routine calls deep: the stack text is appended once, innermost first.
  auto* inner = New<TscProcVariable>(u"Inner", svtUnknown, u"", s, false);
  s->Add(u"Inner", inner);
  struct TFail : TscCustomExpression {
    Variant GetValue() override { throw EConvertError(u"broken"); }
  };
  auto* fail = New<TscAssignmentStmt>(inner->Prog(), u"", u"9:1");
  inner->Prog()->Statement()->Add(fail);
  fail->SetDesignator(New<TscVariableDesignator>(Var(u"sink", svtVariant, 0)));
  fail->SetExpression(new TFail);
  fail->Optimize();
  auto* outer = New<TscProcVariable>(u"Outer", svtUnknown, u"", s, false);
  s->Add(u"Outer", outer);
  // Each routine appears in the stack text with the position from which it was called: Inner is
  // called at 8:1 inside Outer, and Outer at 7:1. The failing assignment at 9:1 is not an entry of
  // its own.
  auto* callInner = New<TscCallStmt>(outer->Prog(), u"", u"8:1");
  outer->Prog()->Statement()->Add(callInner);
  auto* innerCall = New<TscDesignator>(outer->Prog());
  innerCall->AddStep(inner, u"8:1");
  innerCall->Finalize();
  callInner->SetDesignator(innerCall);
  auto top = NewOwned<TscDesignator>(s);
  top->AddStep(outer, u"7:1");
  top->Finalize();
  try {
    top->GetValue();
    FAIL();
  } catch (const EConvertError& e) {
    const String m = e.Message();
    EXPECT_TRUE(m.starts_with(u"broken\r\n\r\nscripting callstack:\r\n")) << m.size();
    // Equal first and last positions mean a single heading, though the exception passes through
    // two routine calls on its way out.
    EXPECT_EQ(m.find(u"scripting callstack:"), m.rfind(u"scripting callstack:"));
    const size_t innerAt = m.find(u"Inner (8:1)"), outerAt = m.find(u"Outer (7:1)");
    ASSERT_NE(innerAt, String::npos);
    ASSERT_NE(outerAt, String::npos);
    EXPECT_LT(innerAt, outerAt);
  }
  // The call stack must be empty after the exception, or the next error would list routines that
  // have already ended.
  EXPECT_EQ(GetScriptingContext()->CallstackTop(), -1);
}

TEST_F(ScDesignators, TypeCastsStringsArraysAndSets) {
  TOtherHostClass other;
  TscVariable* foreign = Var(u"foreign", svtClass, AddressOf(&other), u"TOtherHostClass");
  auto cast = NewOwned<TscDesignator>(s);
  // A class item with an argument is a typecast. The check is on the object's class at run time,
  // and TOtherHostClass does not descend from TNode.
  cast->AddStep(nodeClass, u"1:1")->Add(Arg(s, New<TscVariableDesignator>(foreign)));
  cast->Finalize();
  try {
    cast->GetValue();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().starts_with(u"Invalid scripting classes type cast TOtherHostClass to TNode."));
  }
  TNode node;
  TscVariable* mine = Var(u"mine", svtClass, AddressOf(&node), u"TNode");
  auto ok = NewOwned<TscDesignator>(s);
  ok->AddStep(nodeClass, u"1:1")->Add(Arg(s, New<TscVariableDesignator>(mine)));
  ok->Finalize();
  // A valid cast hands on the same reference, so no second handle arises for one object.
  EXPECT_EQ(ok->GetValue().AsInt64(), AddressOf(&node).AsInt64());

  auto* text = New<TscStringVariable>(u"text", svtString, u"String");
  text->SetValue(u"abc");
  s->Add(u"text", text);
  auto chars = NewOwned<TscStringDesignator>(s);
  {
    auto tmp = NewOwned<TscDesignator>(s);
    tmp->AddStep(text, u"1:1");
    // The string item appears twice: the first step is the variable, the second carries the index.
    // That pair is what makes the kind dkStringArray.
    tmp->AddStep(text, u"1:5")->Add(new TValue(2));
    tmp->Finalize();
    EXPECT_EQ(tmp->Kind(), dkStringArray);
    chars->Borrow(tmp.get());
  }
  EXPECT_EQ(chars->GetValue().AsString(), u"b");
  chars->SetValue(u"Xyz");
  // An element takes one character, so just the "X" of "Xyz" is stored, at position 2: "abc"
  // becomes "aXc".
  EXPECT_EQ(text->Str(), u"aXc");

  auto* four = New<TscVariable>(u"four", svtArray, u"");
  four->SetValue(Variant::CreateArray({{0, 1}, {0, 1}, {0, 1}, {0, 1}}, varVariant));
  s->Add(u"four", four);
  auto helper = NewOwned<TscArrayHelper>(u"", 4, svtVariant, u"");
  helper->SetParentRef(four);
  EXPECT_TRUE(helper->GetValue().IsNull());  // more than three dimensions
  // With -1 for the number of dimensions, at least one index is still required.
  EXPECT_EQ(NewOwned<TscArrayHelper>(u"", -1, svtVariant, u"")->GetNumberOfRequiredParams(), 1);

  auto set = NewOwned<TscSetExpression>();
  set->AddEntry(new TValue(1));
  // A null entry joins its neighbours into a range, so the set is 1..5 and 9: 3 is inside and 7
  // falls in the gap. In the array form the mark stays as a Null at index 1, which puts 9 at index
  // 3.
  set->AddEntry(nullptr);
  set->AddEntry(new TValue(5));
  set->AddEntry(new TValue(9));
  EXPECT_TRUE(set->Check(3));
  EXPECT_TRUE(set->Check(9));
  EXPECT_FALSE(set->Check(7));
  const Variant values = set->GetValue();
  EXPECT_TRUE(values.GetElement({1}).IsNull());
  EXPECT_EQ(values.GetElement({3}).AsInteger(), 9);
}

}  // namespace

namespace {

int gConstructed = 0, gDestroyed = 0;
class TBuiltByScript : public TObject {
  PM_CLASS(TBuiltByScript, TObject)
 public:
  TBuiltByScript() { ++gConstructed; }
  ~TBuiltByScript() override { ++gDestroyed; }
};
PM_CLASS_IMPL(TBuiltByScript)

// An element stores its value as it is given; only an integer given to an element of a float
// type becomes a Double, whatever the float's name.
TEST(ScArrayElements, KeepTheirValueAndTakeIntegersAsDouble) {
  // This value does not fit in 32 bits, which forces varInt64. As a power of two it is also exact
  // as a Double, so the equality checks below need no tolerance.
  const Int64 big = Int64(1) << 62;
  // None of these is an integer, so they must keep their own type even in a float element: the
  // text "x" stays text.
  const Variant others[] = {Variant(3.75), Variant(String(u"x")), Variant(String()), Variant(true),
                            Variant(Currency::FromScaled(12345)), Variant::Null()};
  const struct {
    TscVarType Kind;
    const Char* TypeName;
    TVarType Small, Big;  // what 5 and 2^62 are stored as
  } kinds[] = {
      {svtInt, u"Integer", varInteger, varInt64},      {svtInt64, u"Int64", varInteger, varInt64},
      {svtString, u"String", varInteger, varInt64},    {svtBool, u"Boolean", varInteger, varInt64},
      {svtVariant, u"Variant", varInteger, varInt64},  {svtFloat, u"Double", varDouble, varDouble},
      {svtFloat, u"Extended", varDouble, varDouble},   {svtFloat, u"Single", varDouble, varDouble},
      {svtFloat, u"Currency", varDouble, varDouble},
  };
  auto arr = NewOwned<TscVariable>(u"arr", svtArray, u"");
  arr->SetValue(Variant::CreateArray({TVarArrayBound{0, 2}}, varVariant));
  for (const auto& k : kinds) {
    SCOPED_TRACE(StringToUTF8(k.TypeName));
    auto element = NewOwned<TscArrayHelper>(u"", 1, k.Kind, k.TypeName);
    element->SetParentRef(arr.get());
    element->GetParam(0)->SetValue(1);
    auto stored = [&](const Variant& v) {
      element->SetValue(v);
      // The element is read straight from the array, so a conversion made on reading through the
      // helper could not hide how the value was stored.
      return arr->PValue()->GetElement({1});
    };
    for (const Variant& v : others) {
      const Variant got = stored(v);
      EXPECT_EQ(got.VarType(), v.VarType());
      // For Null the comparison of types above is the whole check; it has no text to compare.
      if (!v.IsNull()) {
        EXPECT_EQ(got.AsString(), v.AsString());
      }
    }
    const Variant small = stored(5);
    EXPECT_EQ(small.VarType(), k.Small);
    EXPECT_EQ(small.AsDouble(), 5.0);
    const Variant large = stored(big);
    EXPECT_EQ(large.VarType(), k.Big);
    EXPECT_EQ(large.AsDouble(), static_cast<double>(big));
  }
}

TEST(ScDesignatorDepth, NestedCallsUpToTheLimitAndAFailedConstructor) {
  auto s = NewOwned<TscScript>(nullptr);
  // Rec(n): if n > 0 then Rec(n - 1)
  auto* rec = New<TscProcVariable>(u"Rec", svtUnknown, u"", s.get(), false);
  s->Add(u"Rec", rec);
  // Passed by value, so each nested call works on its own n and the caller's stays as it was.
  auto* n = New<TscParamItem>(u"n", svtInt, u"", false, false);
  rec->AddParam(n);
  TscScript* in = rec->Prog();
  auto* test = New<TscIfStmt>(in, u"", u"2:1");
  in->Statement()->Add(test);
  auto* cond = New<TscExpression>(in);
  cond->AddDesignator(New<TscVariableDesignator>(n));
  cond->AddOperator(u">");
  cond->AddConst(0);
  cond->Finalize();
  test->SetCondition(cond);
  auto* call = New<TscCallStmt>(in, u"", u"3:1");
  test->Add(call);
  auto* d = New<TscDesignator>(in);
  auto* arg = New<TscExpression>(in);
  arg->AddDesignator(New<TscVariableDesignator>(n));
  arg->AddOperator(u"-");
  arg->AddConst(1);
  arg->Finalize();
  // The routine is a step inside its own body, which is why it had to be created and given its
  // parameter before the body is built.
  d->AddStep(rec, u"3:1")->Add(arg);
  d->Finalize();
  call->SetDesignator(d);
  // 1001 nested calls fit (the default limit keeps frames 0 to 1000); the 1002nd overflows.
  EXPECT_NO_THROW(s->CallFunction(u"Rec", Variant::ArrayOf({1000}), false));
  EXPECT_THROW(s->CallFunction(u"Rec", Variant::ArrayOf({1001}), false), EScriptingStackOverflow);
  // The overflow has to unwind all its frames; the shallow call that follows would fail if they
  // still counted against the limit.
  EXPECT_EQ(GetScriptingContext()->FrameStackTop(), -1);
  EXPECT_NO_THROW(s->CallFunction(u"Rec", Variant::ArrayOf({10}), false));

  // A constructor that raises: the instance made for it is freed.
  auto* cls = New<TscClassVariable>(TBuiltByScript::StaticClass(), u"");
  cls->SetProgram(s.get());
  s->Add(cls->Name(), cls);
  // The type has to be known before AddConstructor below, which gives the method that result type.
  s->Add(u"Constructor", New<TscVariable>(u"Constructor", svtConstructor, u""));
  struct TFailing {
    Variant Create(TObject*, TClass, const String&, Variant&) { throw Exception(u"no"); }
  } failing;
  TscMethodHelper* ctor = cls->AddConstructor(u"constructor Create", TscCallMethodEvent(&failing, &TFailing::Create));
  auto make = NewOwned<TscDesignator>(s.get());
  // A class step followed by a constructor step creates the instance and then calls the handler on
  // it. The type of the whole chain is the class, not the constructor.
  make->AddStep(cls, u"5:1");
  make->AddStep(ctor, u"5:5");
  make->Finalize();
  EXPECT_EQ(make->Typ(), svtClass);
  // The counters are global, so they are reset right before the call. One construction and one
  // destruction then show that the instance was made before the handler threw, and was freed once.
  gConstructed = gDestroyed = 0;
  EXPECT_THROW(make->GetValue(), Exception);
  EXPECT_EQ(gConstructed, 1);
  EXPECT_EQ(gDestroyed, 1);
}

}  // namespace
