// The platform's label: the styled label showing its caption. The expression mode joins with
// the expression evaluator; until then an expression is kept and shown nowhere.
#pragma once

#include "controls/uNCLLabel.h"

class TPmLabel : public TNCLLabel {
  PM_CLASS(TPmLabel, TNCLLabel)
 public:
  explicit TPmLabel(TComponent* owner = nullptr) : TNCLLabel(owner) {}

  String Expression() const { return fExpression; }
  void SetExpression(const String& AValue);
  bool EvaluateOnRecordChange() const { return fEvaluateOnRecordChange; }
  void SetEvaluateOnRecordChange(bool AValue) { fEvaluateOnRecordChange = AValue; }
  // Leaves the caption as it is while there is nothing to evaluate.
  virtual void Evaluate();

 private:
  String fExpression;
  bool fEvaluateOnRecordChange = false;
};

void InitializePmLabel();
void FinalizePmLabel();
