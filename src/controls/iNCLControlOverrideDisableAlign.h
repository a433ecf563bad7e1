// A container that takes part in freezing its aligning (the anti-flicker calls it around
// its own freeze).
#pragma once

#include "sys/system/Interfaces.h"

struct INCLControlOverrideAlign : IInterface {
  static constexpr TGUID IID = "{4A83DAC1-9F8A-464B-80DA-C5445B742494}"_guid;
  virtual void DisableAlign() = 0;
  virtual void EnableAlign() = 0;
};
