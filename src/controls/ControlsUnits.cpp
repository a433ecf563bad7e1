#include "controls/ControlsUnits.h"

#include "controls/uNCLAntiFlicker.h"
#include "controls/uPmWaitWin.h"

std::span<const TUnitInfo> ControlsUnits() {
  static const TUnitInfo units[] = {
      {"uPmWaitWin", InitializePmWaitWin, FinalizePmWaitWin},
      {"uNCLAntiFlicker", InitializeNCLAntiFlicker, FinalizeNCLAntiFlicker},
  };
  return units;
}
