// The platform's panel and push button: the classes the platform's forms name; the behaviour is
// the component library's.
#pragma once

#include "controls/uNCLButton.h"
#include "controls/uNCLPanel.h"

class TPmPanel : public TNCLPanel {
  PM_CLASS(TPmPanel, TNCLPanel)
 public:
  explicit TPmPanel(TComponent* owner = nullptr) : TNCLPanel(owner) {}
};

// An action drives the button through the library's action link.
class TPmButton : public TNCLButton {
  PM_CLASS(TPmButton, TNCLButton)
 public:
  explicit TPmButton(TComponent* owner = nullptr) : TNCLButton(owner) {}

 protected:
  TClass GetActionLinkClass() override;
};

void InitializePmPanel();
void FinalizePmPanel();
