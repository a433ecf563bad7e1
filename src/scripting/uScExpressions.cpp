/*
 * Builds a script expression into a tree as its operands and operators arrive, then types it and
 * computes its value. Each operator is placed by climbing from the last added node until one of
 * looser priority is met, so the tree has its final shape as soon as the last operator is in.
 * Finalize must follow the last addition: it drops the holder node, works out types from the
 * operands upwards and sets the marks that evaluation depends on. Evaluation takes short cuts for
 * stored operands and plain integers, walks long left-hand chains in a loop, and falls back to
 * general variant operators. Operators on sets and enumerations turn both sides into 32-bit masks.
 */
#include "scripting/uScExpressions.h"

#include <vector>

#include "scripting/uScScript.h"
#include "scripting/uScriptingContext.h"

PM_CLASS_IMPL(TscExpressionNode)
PM_CLASS_IMPL(TscOperandNode)
PM_CLASS_IMPL(TscDesignatorNode)
PM_CLASS_IMPL(TscSetNode)
PM_CLASS_IMPL(TscOperatorNode)
PM_CLASS_IMPL(TNoneNode)
PM_CLASS_IMPL(TGreatNode)
PM_CLASS_IMPL(TLessNode)
PM_CLASS_IMPL(TLessEqNode)
PM_CLASS_IMPL(TGreatEqNode)
PM_CLASS_IMPL(TNonEqNode)
PM_CLASS_IMPL(TEqNode)
PM_CLASS_IMPL(TPlusNode)
PM_CLASS_IMPL(TStrCatNode)
PM_CLASS_IMPL(TMinusNode)
PM_CLASS_IMPL(TOrNode)
PM_CLASS_IMPL(TXorNode)
PM_CLASS_IMPL(TMulNode)
PM_CLASS_IMPL(TDivFloatNode)
PM_CLASS_IMPL(TDivIntNode)
PM_CLASS_IMPL(TModNode)
PM_CLASS_IMPL(TAndNode)
PM_CLASS_IMPL(TShlNode)
PM_CLASS_IMPL(TShrNode)
PM_CLASS_IMPL(TLeftBracketNode)
PM_CLASS_IMPL(TRightBracketNode)
PM_CLASS_IMPL(TNotNode)
PM_CLASS_IMPL(TUnMinusNode)
PM_CLASS_IMPL(TInNode)
PM_CLASS_IMPL(TIsNode)
PM_CLASS_IMPL(TscExpression)

using Op = TscOperatorType;

namespace {

// A smaller priority binds tighter. The brackets and the empty operator have the largest numbers,
// so the climb in AddOperator stops at them.
struct TOperatorInfo {
  const Char* text;
  Op op;
  Integer priority;
  TscOperatorNode* (*make)(TscScript*, Op);
};

// Gives each node class a plain function, so that the table can hold its constructor as a pointer.
template <class N>
TscOperatorNode* Make(TscScript* s, Op op) {
  return New<N>(s, op);
}

// The texts are in upper case because FindOperator raises its input before comparing. "+" and
// "STRCAT" share one operator type, so their priorities must stay equal: Priority looks up by type
// and takes the first match.
const TOperatorInfo kOperators[] = {
    {u" ", Op::opNone, 7, Make<TNoneNode>},          {u">", Op::opGreat, 4, Make<TGreatNode>},
    {u"<", Op::opLess, 4, Make<TLessNode>},          {u"<=", Op::opLessEq, 4, Make<TLessEqNode>},
    {u">=", Op::opGreatEq, 4, Make<TGreatEqNode>},   {u"<>", Op::opNonEq, 4, Make<TNonEqNode>},
    {u"=", Op::opEq, 4, Make<TEqNode>},              {u"+", Op::opPlus, 3, Make<TPlusNode>},
    {u"STRCAT", Op::opPlus, 3, Make<TStrCatNode>},   {u"-", Op::opMinus, 3, Make<TMinusNode>},
    {u"OR", Op::opOr, 3, Make<TOrNode>},             {u"XOR", Op::opXor, 3, Make<TXorNode>},
    {u"*", Op::opMul, 2, Make<TMulNode>},            {u"/", Op::opDivFloat, 2, Make<TDivFloatNode>},
    {u"DIV", Op::opDivInt, 2, Make<TDivIntNode>},    {u"MOD", Op::opMod, 2, Make<TModNode>},
    {u"AND", Op::opAnd, 2, Make<TAndNode>},          {u"SHL", Op::opShl, 2, Make<TShlNode>},
    {u"SHR", Op::opShr, 2, Make<TShrNode>},          {u"(", Op::opLeftBracket, 6, Make<TLeftBracketNode>},
    {u")", Op::opRightBracket, 5, Make<TRightBracketNode>}, {u"NOT", Op::opNot, 1, Make<TNotNode>},
    {u"UNMINUS", Op::opUnMinus, 1, Make<TUnMinusNode>}, {u"IN", Op::opIn, 4, Make<TInNode>},
    {u"IS", Op::opIs, 4, Make<TIsNode>},
};

const TOperatorInfo* FindOperator(const String& text) {
  const String upper = UpperCase(text);
  for (const TOperatorInfo& o : kOperators)
    if (upper == o.text) return &o;
  return nullptr;
}

// Every kind not listed, Null included, counts as svtInt. Finalize therefore sets svtVariant
// itself on the Null constant of an empty expression.
TscVarType KindOfValue(const Variant& v) {
  switch (v.VarType() & varTypeMask) {
    case varBoolean: return svtBool;
    case varSingle:
    case varDouble:
    case varCurrency: return svtFloat;
    case varInt64: return svtInt64;
    case varOleStr:
    case varString:
    case varUString: return svtString;
    default: return svtInt;
  }
}

bool IsText(const Variant& v) {
  const TVarType t = v.VarType();
  return t == varString || t == varUString || t == varOleStr;
}

bool IsComparison(Op op) {
  return op == Op::opGreat || op == Op::opLess || op == Op::opLessEq || op == Op::opGreatEq || op == Op::opNonEq ||
         op == Op::opEq;
}

}  // namespace

// --- Nodes ---

TscExpressionNode::~TscExpressionNode() {
  // Without recursion: a chain of operators may be as long as the source.
  std::vector<TscExpressionNode*> pending;
  // Clears the link as it queues the child, so a node freed in the loop below has no children left
  // and its own destructor does not descend.
  auto take = [&pending](TscExpressionNode*& child) {
    if (child) pending.push_back(child);
    child = nullptr;
  };
  take(FLeft);
  take(FRight);
  while (!pending.empty()) {
    TscExpressionNode* n = pending.back();
    pending.pop_back();
    take(n->FLeft);
    take(n->FRight);
    FreeObj(n);
  }
}

// The first child becomes the left operand and the second the right. A unary operator thus has its
// operand on the left, which is where ValueWith expects it.
void TscExpressionNode::Attach(TscExpressionNode* AChild) {
  if (!FLeft) FLeft = AChild;
  else if (!FRight) FRight = AChild;
  else return;
  if (AChild) AChild->FParent = this;
}

// Empties the slot so that the next Attach on this node fills the same side. The child's parent
// link stays as it was until the child is attached elsewhere.
void TscExpressionNode::Detach(TscExpressionNode* AChild) {
  if (FLeft == AChild) FLeft = nullptr;
  else if (FRight == AChild) FRight = nullptr;
}

TscOperandNode::TscOperandNode(TscScript* AScript, const Variant& AValue) : TscExpressionNode(AScript) {
  FValue = AValue;
  FTyp = KindOfValue(AValue);
  FOperand = okConst;
}

TscDesignatorNode::TscDesignatorNode(TscScript* AScript, TscDesignator* ADesignator)
    : TscOperandNode(AScript), FDesignator(ADesignator) {
  // A plain variable is read directly, past its designator; any other designator is itself the
  // item read. The node owns the designator but not the variable behind it.
  auto* plain = dynamic_cast<TscVariableDesignator*>(ADesignator);
  FVar = plain ? plain->RefItem() : ADesignator;
  FOperand = okItem;
  FReadItem = FVar;
  FTyp = ADesignator->Typ();
  FTypeName = ADesignator->TypeName();
}

TscDesignatorNode::~TscDesignatorNode() { FreeObj(FDesignator); }

TscSetNode::TscSetNode(TscScript* AScript, TscSetExpression* ASet) : TscOperandNode(AScript), FSetExpression(ASet) {
  FTyp = svtVariant;
}

TscSetNode::~TscSetNode() { FreeObj(FSetExpression); }

TscOperatorNode::TscOperatorNode(TscScript* AScript, TscOperatorType AOp) : TscExpressionNode(AScript), FOp(AOp) {
  FIsOperator = true;
  // True for the operators that need both values and nothing else. It is also what lets GetValue
  // touch FRight without a check, since the unary operators have none.
  FPlainBinary = AOp != Op::opAnd && AOp != Op::opOr && AOp != Op::opNot && AOp != Op::opUnMinus && AOp != Op::opIn &&
                 AOp != Op::opIs && AOp != Op::opNone && AOp != Op::opLeftBracket && AOp != Op::opRightBracket;
}

Integer TscOperatorNode::Priority() const {
  for (const TOperatorInfo& o : kOperators)
    if (o.op == FOp) return o.priority;
  return 7;
}

Variant TscOperatorNode::GetValue() {
  if (FSlow) [[unlikely]]
    return SlowValue();
  if (FOp == Op::opIs) return Is();
  // Two operands that need no evaluation are read in place: nothing runs between the reads.
  if (FPlainBinary)
    if (const Variant* l = FLeft->Stored())
      if (const Variant* r = FRight->Stored()) return CombineStored(*l, *r);
  // The left value is copied before the right operand runs, so in x + F() a change of x inside F
  // does not alter the left side.
  return ValueWith(FLeft->GetValue());
}

// Decides a comparison of two stored integers without making a variant for the result. False means
// only that the case does not apply: AResult is then unset and Truth evaluates the expression the
// usual way.
inline bool TscOperatorNode::StoredIntTest(bool& AResult) {
  if (FSlow || !IsComparison(FOp)) return false;
  const Variant* l = FLeft->Stored();
  const Variant* r = l ? FRight->Stored() : nullptr;
  // As Combine: two plain integers, not two members of one enumeration.
  if (!r || !ScBothInt(*l, *r) || (FLeft->Typ() == svtEnum && FRight->Typ() == svtEnum)) return false;
  const int64_t x = ScIntOf(*l), y = ScIntOf(*r);
  switch (FOp) {
    case Op::opGreat: AResult = x > y; break;
    case Op::opLess: AResult = x < y; break;
    case Op::opLessEq: AResult = x <= y; break;
    case Op::opGreatEq: AResult = x >= y; break;
    case Op::opEq: AResult = x == y; break;
    default: AResult = x != y; break;
  }
  return true;
}

bool TscExpression::Truth() {
  bool r;
  if (FNode->FIsOperator && static_cast<TscOperatorNode*>(FNode)->StoredIntTest(r)) return r;
  return ScTruth(GetValue());
}

// Apart from GetValue, which recurses: its frame stays as small as without this path.
Variant TscOperatorNode::CombineStored(const Variant& l, const Variant& r) { return Combine(l, r); }

// Applies this operator to a left value that is already computed. ChainValue passes the value so
// far, so nothing here may evaluate FLeft again; only the right operand is evaluated.
[[gnu::always_inline]] inline Variant TscOperatorNode::ValueWith(const Variant& l) {
  switch (FOp) {
    case Op::opAnd:
    case Op::opOr: {
      // Set by OperatorType only when both operands are typed boolean. For other types both sides
      // are evaluated, as the result needs the two values.
      if (FOptimizeBool) {  // the right operand only when the left does not decide
        const bool lv = l.AsBoolean();
        if (FOp == Op::opAnd ? !lv : lv) return l;
        return FRight->GetValue();
      }
      return VarBinaryOp(l, FRight->GetValue(), FOp == Op::opAnd ? opAnd : opOr);
    }
    case Op::opNot: return VarUnaryOp(l, opNot);
    case Op::opUnMinus: return VarUnaryOp(l, opNegate);
    case Op::opIn: return In(l);
    case Op::opIs: return Is();
    default: break;
  }
  // Declared outside the branch because r may point to it until Combine returns.
  Variant rt;
  const Variant* r = FRight->Stored();  // the last read: in place
  if (!r) {
    rt = FRight->GetValue();
    r = &rt;
  }
  return Combine(l, *r);
}

[[gnu::always_inline]] inline Variant TscOperatorNode::Combine(const Variant& l, const Variant& r) {
  // Two plain integers (not two members of one enumeration, which combine as sets).
  if (ScBothInt(l, r) && (FLeft->Typ() != svtEnum || FRight->Typ() != svtEnum)) {
    Variant result;
    // Where ScIntArith returns false, the case breaks out and the general operators below compute
    // the result.
    switch (FOp) {
      case Op::opPlus: if (ScIntArith(l, r, opAdd, result)) return result; break;
      case Op::opMinus: if (ScIntArith(l, r, opSubtract, result)) return result; break;
      case Op::opMul: if (ScIntArith(l, r, opMultiply, result)) return result; break;
      case Op::opGreat: return ScBoolResult(ScIntOf(l) > ScIntOf(r));
      case Op::opLess: return ScBoolResult(ScIntOf(l) < ScIntOf(r));
      case Op::opLessEq: return ScBoolResult(ScIntOf(l) <= ScIntOf(r));
      case Op::opGreatEq: return ScBoolResult(ScIntOf(l) >= ScIntOf(r));
      case Op::opEq: return ScBoolResult(ScIntOf(l) == ScIntOf(r));
      case Op::opNonEq: return ScBoolResult(ScIntOf(l) != ScIntOf(r));
      default: break;
    }
  }
  switch (FOp) {
    case Op::opGreat: return VarCompareOp(l, r, opCmpGT);
    case Op::opLess: return VarCompareOp(l, r, opCmpLT);
    case Op::opLessEq: return VarCompareOp(l, r, opCmpLE);
    case Op::opGreatEq: return VarCompareOp(l, r, opCmpGE);
    case Op::opEq:
    case Op::opNonEq: {
      // Sets are equal when their masks are, so order and repetition do not count: [1, 2] equals
      // [2, 1, 1]. The ordering comparisons above have no such set form.
      const bool same = CFxSetOperations::CanProcess(FLeft, FRight) ? CFxSetOperations::Same(l, r).AsBoolean()
                                                                    : VarCompareOp(l, r, opCmpEQ);
      return FOp == Op::opEq ? same : !same;
    }
    case Op::opPlus:
      // A STRCAT node converts its right side to text whatever its type, provided the left is
      // text: 'a' and 5 give 'a5'. With any other left value it adds like "+".
      if (FStrCat) return IsText(l) ? Variant(l.AsString() + VarToStr(r)) : l + r;
      return CFxSetOperations::CanProcess(FLeft, FRight) ? CFxSetOperations::Union(l, r) : l + r;
    case Op::opMinus:
      return CFxSetOperations::CanProcess(FLeft, FRight) ? CFxSetOperations::Difference(l, r) : l - r;
    case Op::opMul:
      return CFxSetOperations::CanProcess(FLeft, FRight) ? CFxSetOperations::Intersection(l, r) : l * r;
    case Op::opDivFloat: return VarBinaryOp(l, r, opDivide);
    case Op::opDivInt: return VarBinaryOp(l, r, opIntDivide);
    case Op::opMod: return VarBinaryOp(l, r, opModulus);
    case Op::opXor: return VarBinaryOp(l, r, opXor);
    case Op::opShl: return VarBinaryOp(l, r, opShiftLeft);
    case Op::opShr: return VarBinaryOp(l, r, opShiftRight);
    default: RaiseVarInvalidOp();
  }
}

// Reached only for operators that Finalize marked. One operator may carry both marks, so the stack
// is checked before the chain is walked.
Variant TscOperatorNode::SlowValue() {
  if (FCheckStack) CheckScriptStack();
  if (FChainHead) return ChainValue();
  if (FOp == Op::opIs) return Is();
  return ValueWith(FLeft->GetValue());
}

Variant TscOperatorNode::ChainValue() {
  // Down the left operands to the first whose value needs no other, then up again, each
  // operator taking the value so far as its left operand: the order of a recursive walk.
  TscOperatorNode* n = this;
  while (n->FLeftChained) n = static_cast<TscOperatorNode*>(n->FLeft);
  // The lowest operator is the only one in the chain whose left operand is evaluated. The way up
  // follows the parent links, so these must be right for every operator in the chain.
  Variant acc = n->FOp == Op::opIs ? n->Is() : n->ValueWith(n->FLeft->GetValue());
  // Texts joined one after another grow in place, not by a copy per operator.
  String text;
  bool inText = false;
  while (n != this) {
    n = static_cast<TscOperatorNode*>(n->FParent);
    if (n->FOp == Op::opPlus && (inText || IsText(acc)) && (n->FStrCat || !CFxSetOperations::CanProcess(n->FLeft, n->FRight))) {
      // The right operand is evaluated here, once. The non-text case below must therefore go on
      // with Combine, since ValueWith would evaluate it a second time and repeat any call in it.
      const Variant r = n->FRight->GetValue();
      if (n->FStrCat || IsText(r)) {
        // While inText is set the running value lives in text and acc is stale. With 'a' + 'b' +
        // 'c', text starts as 'a', grows to 'ab' and then 'abc', and is moved to acc after the
        // loop. Any step that needs acc has to copy text back first.
        if (!inText) {
          text = acc.AsString();
          inText = true;
        }
        text += VarToStr(r);
        continue;
      }
      if (inText) {
        acc = text;
        inText = false;
      }
      acc = n->Combine(acc, r);
      continue;
    }
    if (inText) {
      acc = text;
      inText = false;
    }
    acc = n->ValueWith(acc);
  }
  if (inText) acc = std::move(text);
  return acc;
}

Variant TscOperatorNode::In(const Variant& L) {
  // A set written in place tests the value itself; any other right operand has to yield an array.
  // An empty array gives false, as its high bound lies below 0.
  if (auto* set = dynamic_cast<TscSetNode*>(FRight)) return set->SetExpression()->Check(L);
  const Variant a = FRight->GetValue();
  if (!a.IsArray()) throw EVariantError(u"Variant is not an array");
  const Integer h = a.ArrayHighBound(1);
  for (Integer i = 0; i <= h; ++i) {
    if (VarCompareOp(L, a.GetElement({i}), opCmpEQ)) return true;
    // a[i], Null, a[i+2] is a range
    if (i + 2 <= h && a.GetElement({i + 1}).IsNull()) {
      // For [1, Null, 5, 9] and the value 3, the test at i = 0 finds the Null at 1 and accepts 3
      // as lying within 1..5. For 9 the range fails, the index skips to the entry after 5, and 9
      // matches there.
      if (VarCompareOp(L, a.GetElement({i}), opCmpGE) && VarCompareOp(L, a.GetElement({i + 2}), opCmpLE))
        return true;
      i += 2;
    }
  }
  return false;
}

// Works on the operand nodes and their types; the left value is not evaluated, so Null is handed
// over in its place. A left side that is not of a class type raises an error with the name of its
// designator's first step, where it has one.
Variant TscOperatorNode::Is() {
  if (FLeft->Typ() != svtClass) {
    String name;
    if (auto* d = dynamic_cast<TscDesignatorNode*>(FLeft)) {
      TscDesignator* des = d->Designator();
      name = des->Count() > 0 ? des->GetItem(0)->Ref()->Name() : des->Name();
    }
    throw Exception(u"Cannot use the \"is\" operator for variable named \"" + name + u"\", which is not a class-type.");
  }
  return IsOfType(Variant::Null(), FLeft, FRight, FScript);
}

// --- The expression ---

TscExpression::TscExpression(TscScript* AScript) : FScript(AScript) {
  // A holder with the loosest priority, 7, sits above the tree while it is built. Every climb ends
  // at it or at an open bracket, and its left child is the real root.
  FNode = FCurNode = New<TNoneNode>(AScript, Op::opNone);
}

TscExpression::~TscExpression() { FreeObj(FNode); }

// Hangs the node under the current one and makes it current. It serves operands and prefix
// operators, neither of which take over anything already in the tree.
void TscExpression::AddNode(TscExpressionNode* ANode) {
  ANode->SetSourcePos(FSourcePos);
  FCurNode->Attach(ANode);
  FCurNode = ANode;
}

void TscExpression::AddConst(const Variant& AValue) { AddNode(New<TscOperandNode>(FScript, AValue)); }
void TscExpression::AddDesignator(TscDesignator* ADesignator) {
  AddNode(New<TscDesignatorNode>(FScript, ADesignator));
}
void TscExpression::AddSet(TscSetExpression* ASet) { AddNode(New<TscSetNode>(FScript, ASet)); }

void TscExpression::AddOperator(const String& OpText) {
  const TOperatorInfo* info = FindOperator(OpText);
  if (!info) throw Exception(u"Unknown operator: " + OpText);
  // A prefix operator has no operand yet, so it goes in like an operand and the next node added
  // becomes its left child. The test is on the exact lower-case text passed in.
  if (OpText == u"(" || OpText == u"unminus" || OpText == u"not") {
    TscOperatorNode* node = info->make(FScript, info->op);
    AddNode(node);
    return;
  }
  // Climbs past everything of priority 5 or less to the nearest open bracket, at 6. Reaching the
  // holder instead, which has no parent, means that no bracket was open. The bracket node is then
  // removed and its contents take its place.
  if (info->op == Op::opRightBracket) {
    TscExpressionNode* open = FCurNode;
    while (open && open->Priority() <= 5) open = open->FParent;
    if (!open || !open->FParent) throw Exception(u"Unbalanced brackets");
    TscExpressionNode* parent = open->FParent;
    TscExpressionNode* inner = open->FLeft;
    // Without this, freeing the bracket would free the contents too.
    open->FLeft = nullptr;
    if (parent->FLeft == open) parent->FLeft = inner;
    else parent->FRight = inner;
    if (inner) inner->FParent = parent;
    FreeObj(open);
    // The next operator climbs from this node's parent, so it takes the bracketed part as one
    // operand. In (a + b) * c, "+" becomes current and "*" takes it as its left side, despite the
    // looser priority of "+".
    FCurNode = inner ? inner : parent;
    return;
  }
  TscOperatorNode* node = info->make(FScript, info->op);
  // The only thing that tells STRCAT from "+" later on, as both have the type opPlus.
  node->FStrCat = info->text == String(u"STRCAT");
  node->SetSourcePos(FSourcePos);
  if (FCurNode == FNode) {
    FNode->Attach(node);
    FCurNode = node;
    return;
  }
  TscExpressionNode* c = FCurNode;
  TscExpressionNode* q = FCurNode->FParent;
  if (auto* op = dynamic_cast<TscOperatorNode*>(FCurNode); op && op->Op() == Op::opLeftBracket) {
    c = nullptr;
    q = FCurNode;
  }
  // Equal priority keeps climbing, which groups to the left: for a - b - c the second minus climbs
  // past the first and takes a - b as its left side. In a + b * c the climb stops at once, as 3 is
  // above 2, so "*" takes only b and fills the right side of "+".
  while (q->Priority() <= node->Priority()) {
    c = q;
    q = q->FParent;
  }
  if (c) q->Detach(c);
  q->Attach(node);
  if (c) node->Attach(c);
  FCurNode = node;
}

// The operands come first, the left before the right.
TscType TscExpression::OperatorType(TscExpressionNode* n, const TscType& l, const TscType& r, bool& AInvalid,
                                    String& AFirstInvalid) {
  // Types one operator from its finished operands and notes whether the combination is allowed. An
  // invalid one still gets a type, so the operators above it can be typed as well.
  auto* op = static_cast<TscOperatorNode*>(n);
  const Op o = op->Op();
  if (l.Kind == svtBool && r.Kind == svtBool) op->FOptimizeBool = true;
  bool valid;
  // Two class operands of "is" are accepted without asking TypeAccepts.
  if (o == Op::opIs && l.Kind == svtClass && r.Kind == svtClass) {
    valid = true;
  } else if (!TypeAccepts(l, r, FScript, o)) {
    valid = false;
  } else {
    switch (l.Kind) {
      case svtBool:
        valid = o == Op::opNonEq || o == Op::opEq || o == Op::opOr || o == Op::opXor || o == Op::opAnd ||
                o == Op::opNot;
        break;
      case svtChar:
      case svtString: valid = IsComparison(o) || o == Op::opPlus || o == Op::opIn; break;
      case svtClass:
      case svtArray: valid = o == Op::opNonEq || o == Op::opEq; break;
      default: valid = true;
    }
  }
  // The result has the left operand's type unless a rule below changes it. An integer with a float
  // gives a float in either order, "/" on two integers does too, and comparisons, "in" and "is"
  // give a boolean.
  TscType t = l;
  auto pair = [&](TscVarType a, TscVarType b) { return (l.Kind == a && r.Kind == b) || (l.Kind == b && r.Kind == a); };
  if (pair(svtInt, svtFloat) || pair(svtFloat, svtInt64)) t.Kind = svtFloat;
  if (o == Op::opDivFloat && (l.Kind == svtInt || l.Kind == svtInt64) && (r.Kind == svtInt || r.Kind == svtInt64))
    t.Kind = svtFloat;
  if (IsComparison(o) || o == Op::opIn || o == Op::opIs) t.Kind = svtBool;
  n->SetTyp(t.Kind);
  n->SetTypeName(t.TypeName);
  if (!valid && !AInvalid) {
    AInvalid = true;
    AFirstInvalid = n->SourcePos();
  }
  return t;
}

String TscExpression::Finalize() {
  // The holder's child becomes the root.
  TscExpressionNode* root = FNode->FLeft;
  // Unlinked first, because freeing the holder would otherwise free the whole tree.
  FNode->FLeft = nullptr;
  FreeObj(FNode);
  FNode = root;
  if (!FNode) {
    FNode = FCurNode = New<TscOperandNode>(FScript, Variant::Null());
    FNode->SetTyp(svtVariant);
  }
  FNode->FParent = nullptr;
  FCurNode = FNode;
  String firstInvalid;
  bool invalid = false;
  // Without recursion: a chain of operators may be as long as the source. Each operator
  // also learns how deep it lies (the stack is checked every so many levels) and how many
  // operators lie down its left operands (a long chain is walked, not recursed).
  struct TVisit {
    TscExpressionNode* Node;
    TscOperatorNode* Op;  // nil for an operand
    Integer Depth;
    bool Expanded;
  };
  struct TDone {
    TscType Type;
    Integer LeftChain;  // operators down the left operands, this one included
  };
  constexpr Integer kCheckEvery = 16, kLongChain = 16;
  std::vector<TVisit> pending{{FNode, dynamic_cast<TscOperatorNode*>(FNode), 0, false}};
  std::vector<TDone> done;  // the finished operands, in the order an operator takes them
  while (!pending.empty()) {
    TVisit& v = pending.back();
    if (!v.Op) {
      // The missing right side of a unary operator gets an entry as well, so each operator can
      // take exactly two from the finished list.
      done.push_back({v.Node ? TscType::Of(v.Node) : TscType{svtVariant, u""}, 0});
      pending.pop_back();
      continue;
    }
    if (!v.Expanded) {
      v.Expanded = true;
      const TVisit visit = v;  // the pushes below move the vector
      // The right child is pushed first, so the left is popped and finished first. Its result then
      // lies below the right one, which is why the right is taken off first further down.
      for (TscExpressionNode* child : {visit.Node->FRight, visit.Node->FLeft})
        pending.push_back({child, dynamic_cast<TscOperatorNode*>(child), visit.Depth + 1, false});
      continue;
    }
    TscOperatorNode* op = v.Op;
    const Integer depth = v.Depth;
    pending.pop_back();
    const TDone right = done.back();
    done.pop_back();
    const TDone left = done.back();
    done.pop_back();
    // "is" reads no left value, so a chain cannot run through it (its LeftChain is 0).
    op->FLeftChained = left.LeftChain > 0 && op->FOp != Op::opIs;
    // In a chain of 20 operators the lowest counts 1 and the top one 20, so the upper five, from
    // 16 on, are marked as heads. Evaluation enters at the top and walks the rest in ChainValue,
    // where the marks of the lower ones play no part.
    const Integer chain = op->FOp == Op::opIs ? 0 : op->FLeftChained ? left.LeftChain + 1 : 1;
    op->FChainHead = chain >= kLongChain;
    // With the root at depth 0, this marks depths 15, 31, 47 and so on.
    op->FCheckStack = depth % kCheckEvery == kCheckEvery - 1;
    op->FSlow = op->FChainHead || op->FCheckStack;
    done.push_back({OperatorType(op, left.Type, right.Type, invalid, firstInvalid), chain});
  }
  const TscType t = done.back().Type;
  FTyp = t.Kind;
  FTypeName = t.TypeName;
  auto* d = dynamic_cast<TscDesignatorNode*>(FNode);
  // Writable only when the whole expression is a single designator that is itself writable.
  FIsReadOnly = !(d && !d->Designator()->IsReadOnly());
  return firstInvalid;
}

void TscExpression::SetValue(const Variant& Value) {
  // A write to a read-only expression is dropped without an error. This test also guards the cast
  // below, since only a designator node at the root leaves the flag off.
  if (FIsReadOnly) return;
  static_cast<TscDesignatorNode*>(FNode)->Designator()->SetValue(Value);
}

// Reduces x := x - 2 * y to the operand 2 * y and returns "-", the operation left to apply to x. A
// single space means that nothing changed. Only the root operator is looked at: x + a + b groups
// as (x + a) + b, whose left side is not x itself, so it stays whole.
String TscExpression::Optimize(TscDesignator* Designator) {
  auto* target = dynamic_cast<TscVariableDesignator*>(Designator);
  auto* root = dynamic_cast<TscOperatorNode*>(FNode);
  if (!target || !root) return u" ";
  const Op o = root->Op();
  if (o != Op::opPlus && o != Op::opMinus && o != Op::opMul && o != Op::opDivFloat) return u" ";
  auto sameVariable = [&](TscExpressionNode* n) {
    auto* d = dynamic_cast<TscDesignatorNode*>(n);
    auto* v = d ? dynamic_cast<TscVariableDesignator*>(d->Designator()) : nullptr;
    return v && v->RefItem() == target->RefItem();
  };
  const Char* symbol = o == Op::opPlus ? u"+" : o == Op::opMinus ? u"-" : o == Op::opMul ? u"*" : u"/";
  auto keep = [&](TscExpressionNode*& side) {
    TscExpressionNode* rest = side;
    // Taken out of the root before the root is freed, so only the operator and the other operand
    // go.
    side = nullptr;
    rest->FParent = nullptr;
    FreeObj(FNode);
    FNode = FCurNode = rest;
  };
  if (sameVariable(root->FLeft)) {
    keep(root->FRight);
    return symbol;
  }
  const TscVarType kind = target->RefItem()->Typ();
  // With the target on the right, only "+" and "*" qualify, since 5 - x is not x - 5. Strings are
  // left out because joining depends on order, and variants because they may hold text.
  if (sameVariable(root->FRight) && (o == Op::opPlus || o == Op::opMul) && kind != svtString && kind != svtVariant) {
    keep(root->FLeft);
    return symbol;
  }
  return u" ";
}

TscCustomVariable* TscExpression::SingleItem() const {
  // Tested before the general operand, from which designator nodes derive; otherwise the node
  // would be returned instead of the variable behind it. An operator at the root has no single
  // item and gives nullptr.
  if (auto* d = dynamic_cast<TscDesignatorNode*>(FNode)) {
    auto* plain = dynamic_cast<TscVariableDesignator*>(d->Designator());
    return plain ? plain->RefItem() : d->Designator();
  }
  if (dynamic_cast<TscOperandNode*>(FNode)) return FNode;
  return nullptr;
}

// --- Sets ---

bool CFxSetOperations::CanProcess(TscExpressionNode* ALeft, TscExpressionNode* ARight) {
  // True for two sets, for a set and an enumeration value, and for two values of enumerations with
  // the same type name.
  if (!ALeft || !ARight) return false;
  const bool ls = dynamic_cast<TscSetNode*>(ALeft), rs = dynamic_cast<TscSetNode*>(ARight);
  if (ls && rs) return true;
  if ((ls && ARight->Typ() == svtEnum) || (rs && ALeft->Typ() == svtEnum)) return true;
  return ALeft->Typ() == svtEnum && ARight->Typ() == svtEnum && ALeft->TypeName() == ARight->TypeName();
}

// Element e becomes bit e, so [1, 3, 3] gives 10. Elements outside 0..31 raise a range error, as
// they have no bit.
uint32_t CFxSetOperations::Mask(const Variant& ASet) {
  if (ASet.IsArray()) {
    uint32_t mask = 0;
    for (Integer i = ASet.ArrayLowBound(1); i <= ASet.ArrayHighBound(1); ++i) {
      const Integer e = ASet.GetElement({i}).AsInteger();
      if (e < 0 || e > 31) throw ERangeError();
      mask |= 1u << e;  // an element named twice counts once
    }
    return mask;
  }
  const TVarType t = ASet.VarType();
  // Empty, Null and text count as the empty set. Any other scalar is read as the mask itself, of
  // which the low 32 bits are kept: 5 stands for the elements 0 and 2.
  if (t == varEmpty || t == varNull || (t & varTypeMask) == varUString || t == varString || t == varOleStr) return 0;
  return static_cast<uint32_t>(ASet.AsInt64());
}

// Counts the bits first to size the array, then writes the elements in ascending order: 10 becomes
// [1, 3].
Variant CFxSetOperations::ToSet(uint32_t AMask) {
  Integer n = 0;
  for (Integer e = 0; e < 32; ++e) n += (AMask >> e) & 1;
  Variant a = Variant::CreateArray({TVarArrayBound{0, n}}, varInteger);
  Integer i = 0;
  for (Integer e = 0; e < 32; ++e)
    if ((AMask >> e) & 1) a.PutElement({i++}, e);
  return a;
}

// Results come back sorted and without repeats: [3, 1] and [1, 2] have the masks 10 and 6, whose
// union 14 is [1, 2, 3]. Their intersection is [1] and their difference [3].
Variant CFxSetOperations::Union(const Variant& L, const Variant& R) { return ToSet(Mask(L) | Mask(R)); }
Variant CFxSetOperations::Intersection(const Variant& L, const Variant& R) { return ToSet(Mask(L) & Mask(R)); }
Variant CFxSetOperations::Difference(const Variant& L, const Variant& R) { return ToSet(Mask(L) & ~Mask(R)); }
Variant CFxSetOperations::Same(const Variant& L, const Variant& R) { return Mask(L) == Mask(R); }
