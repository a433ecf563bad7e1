// The platform's combo button: a chosen item runs through its platform multi-action.
#pragma once

#include "editors/uNCLCustComboButton.h"

class TPmComboButton : public TNCLComboButton {
  PM_CLASS(TPmComboButton, TNCLComboButton)
 public:
  explicit TPmComboButton(TComponent* AOwner = nullptr) : TNCLComboButton(AOwner) {}
  void ItemClick(TObject* Sender, Integer Index) override;
};

void InitializePmComboButton();
void FinalizePmComboButton();
