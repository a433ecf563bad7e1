#include "controls/ControlsUnits.h"

#include "controls/uNCLAntiFlicker.h"

std::span<const TUnitInfo> ControlsUnits() {
  static const TUnitInfo units[] = {
      {"uNCLAntiFlicker", InitializeNCLAntiFlicker, FinalizeNCLAntiFlicker},
  };
  return units;
}
