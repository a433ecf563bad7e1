// Script expressions: a tree of operand and operator nodes built from the elements in source
// order by operator priority, type-checked once by Finalize and evaluated on every read.
#pragma once

#include "scripting/uScStatements.h"
#include "scripting/uScTypes.h"

class TscExpressionNode : public TscCustomVariable {
  PM_CLASS(TscExpressionNode, TscCustomVariable)
 public:
  explicit TscExpressionNode(TscScript* AScript) : TscCustomVariable(u"", svtVariant, u""), FScript(AScript) {}
  ~TscExpressionNode() override;
  virtual Integer Priority() const = 0;
  TscExpressionNode* Left() const { return FLeft; }
  TscExpressionNode* Right() const { return FRight; }
  TscExpressionNode* Parent() const { return FParent; }
  // Fills the left slot, else the right one; a third child is not attached.
  void Attach(TscExpressionNode* AChild);
  void Detach(TscExpressionNode* AChild);
  // The value GetValue would copy, when it is a constant's or a plain item's (see
  // ScStoredValue), else nullptr: read in place.
  [[gnu::always_inline]] Variant* Stored() {
    if (FOperand == okConst) return &FValue;
    if (FOperand == okItem) return ScStoredValue(FReadItem);
    return nullptr;
  }

 protected:
  friend class TscExpression;
  enum : uint8_t { okNone, okConst, okItem } FOperand = okNone;
  bool FIsOperator = false;  // a TscOperatorNode
  TscCustomVariable* FReadItem = nullptr;  // okItem: the item GetValue reads
  TscExpressionNode* FLeft = nullptr;
  TscExpressionNode* FRight = nullptr;
  TscExpressionNode* FParent = nullptr;
  TscScript* FScript;
};

class TscOperandNode : public TscExpressionNode {
  PM_CLASS(TscOperandNode, TscExpressionNode)
 public:
  TscOperandNode(TscScript* AScript, const Variant& AValue);
  Integer Priority() const override { return 0; }
  Variant GetValue() override { return FValue; }

 protected:
  TscOperandNode(TscScript* AScript) : TscExpressionNode(AScript) {}
};

class TscDesignatorNode : public TscOperandNode {
  PM_CLASS(TscDesignatorNode, TscOperandNode)
 public:
  TscDesignatorNode(TscScript* AScript, TscDesignator* ADesignator);
  ~TscDesignatorNode() override;
  Variant GetValue() override { return FVar->GetValue(); }
  TscDesignator* Designator() const { return FDesignator; }
  TscCustomVariable* Var() const { return FVar; }

 private:
  TscDesignator* FDesignator;
  TscCustomVariable* FVar;
};

class TscSetNode : public TscOperandNode {
  PM_CLASS(TscSetNode, TscOperandNode)
 public:
  TscSetNode(TscScript* AScript, TscSetExpression* ASet);
  ~TscSetNode() override;
  Variant GetValue() override { return FSetExpression->GetValue(); }
  TscSetExpression* SetExpression() const { return FSetExpression; }

 private:
  TscSetExpression* FSetExpression;
};

class TscOperatorNode : public TscExpressionNode {
  PM_CLASS(TscOperatorNode, TscExpressionNode)
 public:
  TscOperatorNode(TscScript* AScript, TscOperatorType AOp);
  Integer Priority() const override;
  Variant GetValue() override;
  TscOperatorType Op() const { return FOp; }
  bool OptimizeBool() const { return FOptimizeBool; }
  // A comparison of two integers read in place, as GetValue's Boolean; false when GetValue decides.
  [[gnu::always_inline]] bool StoredIntTest(bool& AResult);

 private:
  friend class TscExpression;
  // The value, the left operand's value given (the right one is read here when needed).
  Variant ValueWith(const Variant& L);
  Variant Combine(const Variant& L, const Variant& R);
  [[gnu::noinline]] Variant CombineStored(const Variant& L, const Variant& R);
  // A node that checks the stack or heads a long chain of left operands.
  Variant SlowValue();
  Variant ChainValue();
  Variant In(const Variant& L);
  Variant Is();
  TscOperatorType FOp;
  bool FOptimizeBool = false;
  bool FStrCat = false;  // "STRCAT": "+" that joins texts
  bool FSlow = false;        // FCheckStack or FChainHead
  bool FCheckStack = false;  // deep in its tree: the stack is checked before going deeper
  bool FChainHead = false;   // many operators down its left operands: walked, not recursed
  bool FLeftChained = false;  // the left operand is an operator whose value needs this one's
  bool FPlainBinary = false;  // an operator of Combine: both operands are read, left then right
};

#define PM_OPERATOR_NODE(Cls)                    \
  class Cls : public TscOperatorNode {           \
    PM_CLASS(Cls, TscOperatorNode)               \
   public:                                       \
    using TscOperatorNode::TscOperatorNode;      \
  };
PM_OPERATOR_NODE(TNoneNode)
PM_OPERATOR_NODE(TGreatNode)
PM_OPERATOR_NODE(TLessNode)
PM_OPERATOR_NODE(TLessEqNode)
PM_OPERATOR_NODE(TGreatEqNode)
PM_OPERATOR_NODE(TNonEqNode)
PM_OPERATOR_NODE(TEqNode)
PM_OPERATOR_NODE(TPlusNode)
PM_OPERATOR_NODE(TStrCatNode)
PM_OPERATOR_NODE(TMinusNode)
PM_OPERATOR_NODE(TOrNode)
PM_OPERATOR_NODE(TXorNode)
PM_OPERATOR_NODE(TMulNode)
PM_OPERATOR_NODE(TDivFloatNode)
PM_OPERATOR_NODE(TDivIntNode)
PM_OPERATOR_NODE(TModNode)
PM_OPERATOR_NODE(TAndNode)
PM_OPERATOR_NODE(TShlNode)
PM_OPERATOR_NODE(TShrNode)
PM_OPERATOR_NODE(TLeftBracketNode)
PM_OPERATOR_NODE(TRightBracketNode)
PM_OPERATOR_NODE(TNotNode)
PM_OPERATOR_NODE(TUnMinusNode)
PM_OPERATOR_NODE(TInNode)
PM_OPERATOR_NODE(TIsNode)
#undef PM_OPERATOR_NODE

class TscExpression : public TscCustomExpression {
  PM_CLASS(TscExpression, TscCustomExpression)
 public:
  explicit TscExpression(TscScript* AScript);
  ~TscExpression() override;
  void AddConst(const Variant& AValue);
  void AddDesignator(TscDesignator* ADesignator);
  void AddSet(TscSetExpression* ASet);
  // An operator text of the table; EScriptError-like Exception for another.
  void AddOperator(const String& Op);
  // '' or the source position of the first node whose operand types do not go together.
  String Finalize();
  // Turns x := x + e into x += e: the operator character, or " " when nothing changed.
  String Optimize(TscDesignator* Designator);
  TscCustomVariable* SingleItem() const;
  TscCustomVariable* SingleOperand() const override { return SingleItem(); }
  const Variant* StoredOperand() override { return FNode->Stored(); }
  bool Truth() override;
  Variant GetValue() override { return FNode->GetValue(); }
  void SetValue(const Variant& Value) override;
  const String& Source() const { return FSource; }
  String SourceText() const override { return FSource; }
  void SetSource(const String& v) { FSource = v; }
  TscExpressionNode* Root() const { return FNode; }

 private:
  void AddNode(TscExpressionNode* ANode);
  // The type of operator node n from its operands' (kinds and type names); the first node
  // whose operands do not go together sets AInvalid and leaves its source position.
  TscType OperatorType(TscExpressionNode* n, const TscType& l, const TscType& r, bool& AInvalid,
                       String& AFirstInvalid);
  TscExpressionNode* FNode;
  TscExpressionNode* FCurNode;
  TscScript* FScript;
  String FSource;
};

// Sets as variant arrays of element numbers or as bit masks (bit e for element e, 0..31).
class CFxSetOperations {
 public:
  CFxSetOperations() = delete;
  static bool CanProcess(TscExpressionNode* ALeft, TscExpressionNode* ARight);
  static Variant Union(const Variant& ALeft, const Variant& ARight);
  static Variant Intersection(const Variant& ALeft, const Variant& ARight);
  static Variant Difference(const Variant& ALeft, const Variant& ARight);
  static Variant Same(const Variant& ALeft, const Variant& ARight);
  // Raises the range error for an element outside 0..31.
  static uint32_t Mask(const Variant& ASet);
  static Variant ToSet(uint32_t AMask);
};
