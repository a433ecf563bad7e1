/*
 * Gathers the start and stop functions of the basic controls' units into one constant table, so
 * that a caller can run them without including their headers. A row holds a unit's name and its
 * two functions, and its position is its place in the initialisation order. Nothing is run here:
 * the function only hands out a view of the table.
 */
#include "controls/ControlsUnits.h"

#include "controls/iNCLDialogs.h"
#include "controls/iNCLFunc.h"
#include "controls/uNCLDlgFunc.h"
#include "controls/uNCLAction.h"
#include "controls/uNCLAntiFlicker.h"
#include "controls/uNCLButton.h"
#include "controls/uNCLImage.h"
#include "controls/uNCLLabel.h"
#include "controls/uNCLPanel.h"
#include "controls/uNCLMultiAction.h"
#include "controls/uNCLPopupMenu.h"
#include "controls/uPmMultiAction.h"
#include "controls/uNCLSpeedButton.h"
#include "controls/uPmWaitWin.h"
#include "controls/uVCLSpeedButton.h"
#include "controls/uVclPageControl.h"

std::span<const TUnitInfo> ControlsUnits() {
  // Static, because the returned span points at these rows without owning them and a local array
  // would leave it dangling. A unit must stand below those its own initialisation relies on.
  static const TUnitInfo units[] = {
      {"uPmWaitWin", InitializePmWaitWin, FinalizePmWaitWin},
      {"iNCLDialogs", InitializeNCLDialogs, FinalizeNCLDialogs},
      {"uNCLAntiFlicker", InitializeNCLAntiFlicker, FinalizeNCLAntiFlicker},
      {"uNCLImage", InitializeNCLImage, FinalizeNCLImage},
      {"iNCLFunc", InitializeNCLFunc, FinalizeNCLFunc},
      {"uNCLDlgFunc", InitializeNCLDlgFunc, FinalizeNCLDlgFunc},
      {"uVclPageControl", InitializeVclPageControl, FinalizeVclPageControl},
      {"uNCLAction", InitializeNCLAction, FinalizeNCLAction},
      {"uNCLButton", InitializeNCLButton, FinalizeNCLButton},
      {"uNCLPanel", InitializeNCLPanel, FinalizeNCLPanel},
      {"uNCLLabel", InitializeNCLLabel, FinalizeNCLLabel},
      {"uVCLSpeedButton", InitializeVCLSpeedButton, FinalizeVCLSpeedButton},
      {"uNCLSpeedButton", InitializeNCLSpeedButton, FinalizeNCLSpeedButton},
      {"uNCLPopupMenu", InitializeNCLPopupMenu, FinalizeNCLPopupMenu},
      {"uNCLMultiAction", InitializeNCLMultiAction, FinalizeNCLMultiAction},
      {"uPmMultiAction", InitializePmMultiAction, FinalizePmMultiAction},
  };
  return units;
}
