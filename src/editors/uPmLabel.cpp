#include "editors/uPmLabel.h"

PM_CLASS_IMPL(TPmLabel)

void TPmLabel::SetExpression(const String& AValue) {
  if (AValue == fExpression) return;
  fExpression = AValue;
  Evaluate();
}

void TPmLabel::Evaluate() {}

void InitializePmLabel() { RegisterComponentClass<TPmLabel>(); }

void FinalizePmLabel() {
  UnregisterComponentFactory(TPmLabel::StaticClass());
  UnRegisterClass(TPmLabel::StaticClass());
}
