#include "editors/EditorsUnits.h"

#include "editors/uNCLButtonedEdit.h"
#include "editors/uNCLComboEdit.h"
#include "editors/uNCLCheckBox.h"
#include "editors/uNCLComboBox.h"
#include "editors/uPmComboBox.h"
#include "editors/uNCLRadioGroup.h"
#include "editors/uPmCheckBox.h"
#include "editors/uPmRadioGroup.h"
#include "editors/uNCLEdit.h"
#include "editors/uNCLFileDialogs.h"
#include "editors/uNCLFileNameEdit.h"
#include "editors/uPmDirectoryEdit.h"
#include "editors/uNCLPageControl.h"
#include "editors/uPmEdit.h"
#include "editors/uPmPageControl.h"
#include "editors/uPmLabel.h"
#include "editors/uPmPanel.h"
#include "editors/uNCLPopupWindow.h"
#include "editors/uNCLScrollingStyleHook.h"

std::span<const TUnitInfo> EditorsUnits() {
  static const TUnitInfo units[] = {
      {"uDataLinkEventStates", nullptr, nullptr},
      {"uNCLPopupWindow", InitializeNCLPopupWindow, FinalizeNCLPopupWindow},
      {"uNCLEdit", InitializeNCLEdit, FinalizeNCLEdit},
      {"uNCLButtonedEdit", InitializeNCLButtonedEdit, FinalizeNCLButtonedEdit},
      {"uPmEdit", InitializePmEdit, FinalizePmEdit},
      {"uNCLComboEdit", InitializeNCLComboEdit, FinalizeNCLComboEdit},
      {"iNCLFileDialogs", nullptr, nullptr},
      {"uNCLFileDialogs", InitializeNCLFileDialogs, FinalizeNCLFileDialogs},
      {"uNCLFileNameEdit", InitializeNCLFileNameEdit, FinalizeNCLFileNameEdit},
      {"uPmDirectoryEdit", InitializePmDirectoryEdit, FinalizePmDirectoryEdit},
      {"uNCLComboBox", InitializeNCLComboBox, FinalizeNCLComboBox},
      {"uPmComboBox", InitializePmComboBox, FinalizePmComboBox},
      {"uNCLCheckBox", InitializeNCLCheckBox, FinalizeNCLCheckBox},
      {"uPmCheckBox", InitializePmCheckBox, FinalizePmCheckBox},
      {"uNCLRadioGroup", InitializeNCLRadioGroup, FinalizeNCLRadioGroup},
      {"uPmRadioGroup", InitializePmRadioGroup, FinalizePmRadioGroup},
      {"uNCLPageControl", InitializeNCLPageControl, FinalizeNCLPageControl},
      {"uPmPageControl", InitializePmPageControl, FinalizePmPageControl},
      {"uPmPanel", InitializePmPanel, FinalizePmPanel},
      {"uPmLabel", InitializePmLabel, FinalizePmLabel},
      {"uNCLScrollingStyleHook", InitializeNCLScrollingStyleHook, FinalizeNCLScrollingStyleHook},
  };
  return units;
}
