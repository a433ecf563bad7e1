// A component that only holds other components (non-visual containers of a program).
#pragma once

#include "sys/system/Component.h"

class TDataModule : public TComponent {
  PM_CLASS(TDataModule, TComponent)
 public:
  using TComponent::TComponent;
};
