#include "editors/EditorsUnits.h"

#include "editors/uNCLEdit.h"
#include "editors/uNCLPopupWindow.h"

std::span<const TUnitInfo> EditorsUnits() {
  static const TUnitInfo units[] = {
      {"uDataLinkEventStates", nullptr, nullptr},
      {"uNCLPopupWindow", InitializeNCLPopupWindow, FinalizeNCLPopupWindow},
      {"uNCLEdit", InitializeNCLEdit, FinalizeNCLEdit},
  };
  return units;
}
