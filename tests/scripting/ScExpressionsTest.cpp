// Expressions built element by element as the tree builder adds them, the type rules, literal
// tokens and declaration texts.
#include <gtest/gtest.h>

#include "scripting/uScExpressions.h"
#include "scripting/uScScript.h"
#include "sys/system/FormatSettings.h"

namespace {

// One element of an expression: an operator text, a constant, or a variable of the script.
struct E {
  enum Kind { Opr, Const, Var } kind;
  String text;
  Variant value;
  // The constructors are implicit so that one braced list can mix u"+", 2 and true. A bare text
  // therefore means an operator, and a string operand has to come in through a variable.
  E(const Char* op) : kind(Opr), text(op) {}
  E(int v) : kind(Const), value(v) {}
  E(double v) : kind(Const), value(v) {}
  // Without this overload true would be promoted to int and become an integer constant.
  E(bool v) : kind(Const), value(v) {}
  static E V(const Char* name) {
    E e(0);
    e.kind = Var;
    e.text = name;
    return e;
  }
};

class TRangeSet : public TscSetExpression {  // [1, 3..5]
 public:
  // The set's two answers must stay in step: Check tests the range 3..5 by its ends, while
  // GetValue writes its members out.
  bool Check(const Variant& v) override {
    const Integer i = v.AsInteger();
    return i == 1 || (i >= 3 && i <= 5);
  }
  Variant GetValue() override { return Variant::ArrayOf({1, 3, 4, 5}); }
};

class ScExpressions : public ::testing::Test {
 protected:
  void SetUp() override { s = New<TscScript>(nullptr); }
  void TearDown() override { FreeObj(s); }
  // Registers the variable under its name, which has to happen before Build looks that name up.
  // TearDown frees only the script, never the items.
  TscVariable* Var(const String& name, TscVarType typ, const Variant& v) {
    auto* item = New<TscVariable>(name, typ, typ == svtString ? u"String" : u"");
    item->SetValue(v);
    s->Add(name, item);
    return item;
  }
  // Adds the elements in order at positions 1:1, 1:2 and so on, so a reported column is the number
  // of the element, operators and brackets included. The expression comes back unfinished: the
  // caller runs Finalize before reading its type or value.
  TOwned<TscExpression> Build(std::initializer_list<E> elements) {
    TOwned<TscExpression> x = NewOwned<TscExpression>(s);
    Integer col = 1;
    for (const E& e : elements) {
      x->SetSourcePos(u"1:" + IntToStr(col++));
      switch (e.kind) {
        case E::Opr:
          // SET is a word of this helper only. It stands for a whole [1, 3..5] operand, with a new
          // set object for each use.
          if (e.text == u"SET") x->AddSet(New<TRangeSet>());
          else x->AddOperator(e.text);
          break;
        case E::Const: x->AddConst(e.value); break;
        case E::Var: x->AddDesignator(New<TscVariableDesignator>(s->Find(e.text))); break;
      }
    }
    return x;
  }
  TscScript* s = nullptr;
};

TEST_F(ScExpressions, PrioritiesKindsAndValues) {
  Var(u"x", svtInt, 4);
  Var(u"y", svtInt, 2);
  Var(u"b", svtBool, false);
  Var(u"c", svtBool, true);
  Var(u"t", svtString, u"ab");
  struct Case {
    const char* name;
    // The list doesn't own its elements. They live as long as the cases array because the list is
    // initialised inside it; a copy kept longer would dangle.
    std::initializer_list<E> elements;
    Variant value;
    TscVarType kind;
  };
  // Several values depend on the grouping: 10 - 4 - 3 is 3 from the left and would be 9 from the
  // right, and x shl 2 mod 5 is 16 mod 5 = 1, where 4 shl (2 mod 5) would give 16.
  const Case cases[] = {
      {"1 + 2 * 3", {1, u"+", 2, u"*", 3}, 7, svtInt},
      {"(1 + 2) * 3", {u"(", 1, u"+", 2, u")", u"*", 3}, 9, svtInt},
      {"10 - 4 - 3", {10, u"-", 4, u"-", 3}, 3, svtInt},
      {"7 / 2", {7, u"/", 2}, 3.5, svtFloat},
      {"7 div 2", {7, u"div", 2}, 3, svtInt},
      {"1 + 0.5", {1, u"+", 0.5}, 1.5, svtFloat},
      {"not true = false", {u"not", true, u"=", false}, true, svtBool},
      {"-x * y", {u"unminus", E::V(u"x"), u"*", E::V(u"y")}, -8, svtInt},
      {"b = b and c", {E::V(u"b"), u"=", E::V(u"b"), u"and", E::V(u"c")}, true, svtBool},  // b = (b and c)
      {"x in [1, 3..5]", {E::V(u"x"), u"in", u"SET"}, true, svtBool},
      {"y in [1, 3..5]", {E::V(u"y"), u"in", u"SET"}, false, svtBool},
      {"t + t", {E::V(u"t"), u"+", E::V(u"t")}, u"abab", svtString},
      {"x shl 2 mod 5", {E::V(u"x"), u"shl", 2, u"mod", 5}, 1, svtInt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto x = Build(c.elements);
    // An empty text means success; otherwise Finalize returns the position of the error.
    EXPECT_EQ(x->Finalize(), u"");
    EXPECT_EQ(x->Typ(), c.kind);
    EXPECT_TRUE(VarSameValue(x->GetValue(), c.value));
  }
}

TEST_F(ScExpressions, ShortCircuitRangesAndErrors) {
  Var(u"f", svtBool, false);
  // Has no variable behind it, so it sets its own type for the check of "and", and it counts how
  // often its value is read.
  struct TCounting : TscDesignator {
    int reads = 0;
    TCounting() { FTyp = svtBool; }
    Variant GetValue() override {
      ++reads;
      return true;
    }
  };
  auto* right = New<TCounting>();
  auto x = NewOwned<TscExpression>(s);
  x->AddDesignator(New<TscVariableDesignator>(s->Find(u"f")));
  x->AddOperator(u"and");
  x->AddDesignator(right);
  EXPECT_EQ(x->Finalize(), u"");
  EXPECT_FALSE(x->GetValue().AsBoolean());
  EXPECT_EQ(right->reads, 0);  // the left operand decided

  // "in" over a variant array with a Null range mark.
  Var(u"arr", svtVariant, Variant::ArrayOf({1, Variant::Null(), 3, 9}));
  // The array 1, Null, 3, 9 means 1..3 and 9. The value 2 is no element itself, so it is found
  // only when the Null is read as a range.
  for (const auto& [value, in] : std::initializer_list<std::pair<int, bool>>{{2, true}, {9, true}, {4, false}}) {
    auto e = Build({value, u"in", E::V(u"arr")});
    e->Finalize();
    EXPECT_EQ(e->GetValue().AsBoolean(), in) << value;
  }

  // Incompatible operands: the position of the first bad operator; a Variant passes.
  Var(u"t", svtString, u"a");
  Var(u"v", svtVariant, 1);
  // The text t is element 1 and the operator element 2, hence 1:2.
  EXPECT_EQ(Build({E::V(u"t"), u"=", 1})->Finalize(), u"1:2");
  EXPECT_EQ(Build({E::V(u"v"), u"=", 1})->Finalize(), u"");
  // Division by zero waits for the evaluation.
  auto div = Build({5, u"div", 0});
  EXPECT_EQ(div->Finalize(), u"");
  EXPECT_THROW(div->GetValue(), EDivByZero);
  // "is" on a value that is not a class.
  auto is = Build({E::V(u"v"), u"is", E::V(u"v")});
  is->Finalize();
  try {
    is->GetValue();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Cannot use the \"is\" operator for variable named \"v\", which is not a class-type.");
  }
}

TEST_F(ScExpressions, CompoundRewriteAndSets) {
  TscVariable* x = Var(u"x", svtInt, 1);
  TscVariable* t = Var(u"t", svtString, u"s");
  // The designator is a temporary that is gone once the statement ends, so its pointer serves the
  // Optimize call only.
  auto target = [&](TscVariable* v) { return NewOwned<TscVariableDesignator>(v); };
  auto plus = Build({E::V(u"x"), u"+", 1});
  plus->Finalize();
  // For x := x + 1 the answer is the operator of the short form x += 1, and the expression itself
  // is cut down to the 1.
  EXPECT_EQ(plus->Optimize(target(x).get()), u"+");
  EXPECT_EQ(plus->GetValue().AsInteger(), 1);  // only the added part is left
  auto swapped = Build({2, u"*", E::V(u"x")});
  swapped->Finalize();
  EXPECT_EQ(swapped->Optimize(target(x).get()), u"*");
  auto text = Build({u"unminus", 1, u"+", E::V(u"t")});
  text->Finalize();
  EXPECT_EQ(text->Optimize(target(t).get()), u" ");  // 1 + s into a string is not rewritten

  const Variant a = Variant::ArrayOf({1, 2, 2, 5}), b = Variant::ArrayOf({2, 7});
  auto elems = [](const Variant& v) {
    std::vector<Integer> r;
    // An empty set has the high bound -1, so the loop doesn't run and the result is an empty
    // vector.
    for (Integer i = 0; i <= v.ArrayHighBound(1); ++i) r.push_back(v.GetElement({i}).AsInteger());
    return r;
  };
  EXPECT_EQ(elems(CFxSetOperations::Union(a, b)), (std::vector<Integer>{1, 2, 5, 7}));
  EXPECT_EQ(elems(CFxSetOperations::Intersection(a, b)), (std::vector<Integer>{2}));
  EXPECT_EQ(elems(CFxSetOperations::Difference(a, b)), (std::vector<Integer>{1, 5}));
  EXPECT_TRUE(CFxSetOperations::Same(a, Variant::ArrayOf({5, 1, 2})).AsBoolean());
  EXPECT_EQ(CFxSetOperations::Difference(b, b).ArrayHighBound(1), -1);
  EXPECT_THROW(CFxSetOperations::Mask(Variant::ArrayOf({32})), ERangeError);
}

TEST(ScTypes, AcceptanceAssignmentAndParameters) {
  auto T = [](TscVarType k) { return TscType{k, u""}; };
  EXPECT_FALSE(TypeAccepts(T(svtBool), T(svtInt), nullptr));
  EXPECT_TRUE(TypeAccepts(T(svtFloat), T(svtInt64), nullptr));
  EXPECT_TRUE(TypeAccepts(T(svtVariant), T(svtClass), nullptr));
  EXPECT_FALSE(TypeAccepts(T(svtConstructor), T(svtVariant), nullptr));
  // Enumerations match by type name, in any letter case; the same kind alone isn't enough.
  EXPECT_TRUE(TypeAccepts({svtEnum, u"TColor"}, {svtEnum, u"tcolor"}, nullptr));
  EXPECT_FALSE(TypeAccepts({svtEnum, u"TColor"}, {svtEnum, u"TSize"}, nullptr));

  auto intVar = NewOwned<TscVariable>(u"i", svtInt, u"Integer");
  auto floatVar = NewOwned<TscVariable>(u"f", svtFloat, u"Double");
  auto variant = NewOwned<TscVariable>(u"v", svtVariant, u"Variant");
  EXPECT_FALSE(CanAssign(intVar.get(), floatVar.get(), nullptr));  // Integer never takes a float
  EXPECT_TRUE(CanAssign(floatVar.get(), intVar.get(), nullptr));
  EXPECT_TRUE(CanAssign(variant.get(), floatVar.get(), nullptr));

  auto classParam = NewOwned<TscParamItem>(u"o", svtClass, u"TObject", false, false);
  auto zero = NewOwned<TscVariable>(u"z", svtInt, u"");
  zero->SetValue(0);
  auto one = NewOwned<TscVariable>(u"n", svtInt, u"");
  one->SetValue(1);
  // The value decides as well as the kind: 0 passes as nil, 1 doesn't, and with the last argument
  // false even 0 is refused.
  EXPECT_TRUE(CanPassAsParameter(classParam.get(), zero.get(), nullptr, true));  // nil as 0
  EXPECT_FALSE(CanPassAsParameter(classParam.get(), one.get(), nullptr, true));
  EXPECT_FALSE(CanPassAsParameter(classParam.get(), zero.get(), nullptr, false));
}

TEST(ScTypes, LiteralsPositionsAndDeclarations) {
  EXPECT_EQ(LiteralToVariant(u"2147483647").VarType(), varInteger);
  EXPECT_EQ(LiteralToVariant(u"2147483648").VarType(), varInt64);
  EXPECT_EQ(LiteralToVariant(u"$FF").AsInteger(), 255);
  EXPECT_EQ(LiteralToVariant(u"'ab'").AsString(), u"ab");
  EXPECT_TRUE(LiteralToVariant(u"").IsNull());
  // Script literals use a point whatever separator the settings hold. The setting is shared, so it
  // is put back; an EXPECT that fails still goes on to that line, which an ASSERT would not.
  const Char saved = FormatSettings().DecimalSeparator;
  FormatSettings().DecimalSeparator = u',';
  EXPECT_DOUBLE_EQ(LiteralToVariant(u"1.5").AsDouble(), 1.5);
  FormatSettings().DecimalSeparator = saved;
  EXPECT_THROW(LiteralToVariant(u"1.5.x"), Exception);
  // The text is line:column, while the point holds the column as x and the line as y.
  EXPECT_EQ(PositionTextToPoint(u"12:5"), (TPoint{5, 12}));
  EXPECT_EQ(PositionTextToPoint(u""), (TPoint{0, 0}));

  auto script = NewOwned<TscScript>(nullptr);
  auto* answer = New<TscVariable>(u"Answer", svtInt, u"");
  answer->SetValue(42);
  // Must be registered before the parse, which takes the default of k from this variable's value.
  script->Add(u"Answer", answer);
  TOwned<TscCustomVariable> f(ParseDeclarationSyntax(
      u"macrofunction Calc(var a, b: Integer = 3; const s: String = 'x'; n: Integer = -2; k: Integer = Answer; "
      u"c): String",
      script.get()));
  EXPECT_EQ(f->Name(), u"Calc");
  EXPECT_TRUE(f->IsMacro());
  EXPECT_EQ(f->TypeName(), u"String");
  ASSERT_EQ(f->Count(), 5);  // "c" has no type and is dropped
  // The type and the var cover the whole group a, b, but = 3 belongs to b alone, so a stays
  // required with a Null default. The semicolon ends the var, so s is passed by value.
  const struct {
    const Char* name;
    bool optional, byRef;
    Variant def;
  } params[] = {{u"a", false, true, Variant::Null()},
                {u"b", true, true, 3},
                {u"s", true, false, u"x"},
                {u"n", true, false, -2},
                {u"k", true, false, 42}};
  for (Integer i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    TscParamItem* p = f->GetParam(i);
    EXPECT_EQ(p->Name(), params[i].name);
    EXPECT_EQ(p->IsOptional(), params[i].optional);
    EXPECT_EQ(p->IsVarParam(), params[i].byRef);
    EXPECT_TRUE(VarSameValue(p->DefValue(), params[i].def));
  }
  TOwned<TscCustomVariable> proc(ParseDeclarationSyntax(u"procedure Run", script.get()));
  EXPECT_EQ(proc->Name(), u"Run");
  EXPECT_EQ(proc->Count(), 0);
  TOwned<TscCustomVariable> open(ParseDeclarationSyntax(u"procedure Open(a: Integer", script.get()));
  EXPECT_EQ(open->Count(), 1);  // reading ends with the text
}

}  // namespace
