// The platform's combo box.
#pragma once

#include "editors/uNCLComboBox.h"

// Keeps the selected item of a list-only control across a re-creation of its window.
class TPmComboBox : public TNCLComboBox {
  PM_CLASS(TPmComboBox, TNCLComboBox)
 public:
  explicit TPmComboBox(TComponent* owner = nullptr) : TNCLComboBox(owner) {}

 protected:
  void CreateWnd() override;
  void DestroyWnd() override;

 private:
  Integer fRestoreItemIndex = -1;
};

void InitializePmComboBox();
void FinalizePmComboBox();
