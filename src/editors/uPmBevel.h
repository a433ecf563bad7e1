// The platform's bevel.
#pragma once

#include "editors/uNCLBevel.h"

// Adds no behaviour; it gives the bevel a class name of its own.
class TPmBevel : public TNCLBevel {
  PM_CLASS(TPmBevel, TNCLBevel)
 public:
  explicit TPmBevel(TComponent* owner = nullptr) : TNCLBevel(owner) {}
};

void InitializePmBevel();
void FinalizePmBevel();
