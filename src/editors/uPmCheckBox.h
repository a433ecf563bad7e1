// The platform's check box: the library's with its own style-hook registration.
#pragma once

#include "editors/uNCLCheckBox.h"

class TPmCheckBox : public TNCLCheckBox {
  PM_CLASS(TPmCheckBox, TNCLCheckBox)
 public:
  explicit TPmCheckBox(TComponent* owner = nullptr) : TNCLCheckBox(owner) {}
};

void InitializePmCheckBox();
void FinalizePmCheckBox();
