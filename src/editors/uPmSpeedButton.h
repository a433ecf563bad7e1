// The platform's speed button.
#pragma once

#include "controls/uNCLSpeedButton.h"

// Adds no behaviour to its base and only gives it a class of its own.
class TPmSpeedButton : public TNCLSpeedButton {
  PM_CLASS(TPmSpeedButton, TNCLSpeedButton)
 public:
  explicit TPmSpeedButton(TComponent* owner = nullptr) : TNCLSpeedButton(owner) {}
};

void InitializePmSpeedButton();
void FinalizePmSpeedButton();
