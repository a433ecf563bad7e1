// The component library's record info panel: a panel with nothing of its own.
#pragma once

#include "controls/uNCLPanel.h"

class TNCLInfoGridPanel : public TNCLPanel {
  PM_CLASS(TNCLInfoGridPanel, TNCLPanel)
 public:
  explicit TNCLInfoGridPanel(TComponent* AOwner = nullptr) : TNCLPanel(AOwner) {}
};
