#include "editors/EditorsUnits.h"

#include "editors/uNCLButtonedEdit.h"
#include "editors/uNCLComboEdit.h"
#include "editors/uNCLEdit.h"
#include "editors/uNCLPageControl.h"
#include "editors/uPmEdit.h"
#include "editors/uNCLPopupWindow.h"

std::span<const TUnitInfo> EditorsUnits() {
  static const TUnitInfo units[] = {
      {"uDataLinkEventStates", nullptr, nullptr},
      {"uNCLPopupWindow", InitializeNCLPopupWindow, FinalizeNCLPopupWindow},
      {"uNCLEdit", InitializeNCLEdit, FinalizeNCLEdit},
      {"uNCLButtonedEdit", InitializeNCLButtonedEdit, FinalizeNCLButtonedEdit},
      {"uPmEdit", InitializePmEdit, FinalizePmEdit},
      {"uNCLComboEdit", InitializeNCLComboEdit, FinalizeNCLComboEdit},
      {"uNCLPageControl", InitializeNCLPageControl, FinalizeNCLPageControl},
  };
  return units;
}
