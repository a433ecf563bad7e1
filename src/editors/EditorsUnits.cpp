/*
 * Gives the caller one table of the editor units, each row holding a unit's name and its
 * initialize and finalize functions. Nothing is run here: the caller gets a read-only view of the
 * rows and decides when to call what they point to. The headers above supply the functions named
 * in the table. A new unit with such functions therefore needs both its header and a row; with the
 * header alone, its functions are not reachable through this table.
 */
#include "editors/EditorsUnits.h"

#include "editors/uNCLButtonedEdit.h"
#include "editors/uNCLComboEdit.h"
#include "editors/uPmCustRollComboEdit.h"
#include "editors/uPmRollComboEditPopup.h"
#include "editors/uNCLCheckBox.h"
#include "editors/uNCLCustComboButton.h"
#include "editors/uNCLComboBox.h"
#include "editors/uNCLComboBoxStyleHook.h"
#include "editors/uPmComboBox.h"
#include "editors/uNCLRadioGroup.h"
#include "editors/uPmCheckBox.h"
#include "editors/uPmComboButton.h"
#include "editors/uPmRadioGroup.h"
#include "editors/uNCLEdit.h"
#include "editors/uNCLFileDialogs.h"
#include "editors/uNCLFileNameEdit.h"
#include "editors/uPmDirectoryEdit.h"
#include "editors/uNCLPageControl.h"
#include "editors/uPmEdit.h"
#include "editors/uPmPageControl.h"
#include "editors/uCtlFuncHooks.h"
#include "editors/uPmLabel.h"
#include "editors/uPmPanel.h"
#include "editors/uNCLPopupWindow.h"
#include "editors/uNCLScrollingStyleHook.h"
#include "editors/uNCLGroupBox.h"
#include "editors/uNCLBevel.h"
#include "editors/uPmBevel.h"
#include "editors/uNCLSplitter.h"
#include "editors/uNCLListBox.h"
#include "editors/uPmListBox.h"
#include "editors/uPmImageList.h"
#include "editors/uNCLForm.h"
#include "editors/uNCLFormStyleHook.h"
#include "editors/uPmSpeedButton.h"
#include "editors/uNCLMainMenu.h"
#include "editors/uNCLToolBar.h"
#include "editors/uPmToolBar.h"
#include "editors/uNCLMemo.h"
#include "editors/uPmMemo.h"
#include "editors/uNCLControlBox.h"
#include "editors/uNCLTreeView.h"
#include "editors/uNALVirtualStringTree.h"
#include "editors/uPmComponentTreeView.h"
#include "editors/uNCLActionListController.h"
#include "editors/uPmActionListController.h"

// The answer is a view, a pointer with a length, and owns nothing. Each call gives the same rows,
// so callers may keep the span and need not free anything. The rows are const and cannot be
// changed through it.
std::span<const TUnitInfo> EditorsUnits() {
  // Row order is what a caller sees when it walks the span, and the include order has no bearing
  // on it: uNCLPopupWindow is the second row although its header comes much later. Where a uNCL
  // unit and a uPm unit share the rest of their name, the uNCL one stands first, as uNCLEdit
  // before uPmEdit; keep this when adding a pair. Units with nothing to run, such as
  // uHighlightColors, carry two null pointers, so a pointer must be tested before it is called.
  static const TUnitInfo units[] = {
      {"uDataLinkEventStates", nullptr, nullptr},
      {"uNCLPopupWindow", InitializeNCLPopupWindow, FinalizeNCLPopupWindow},
      {"uNCLEdit", InitializeNCLEdit, FinalizeNCLEdit},
      {"uNCLButtonedEdit", InitializeNCLButtonedEdit, FinalizeNCLButtonedEdit},
      {"uPmEdit", InitializePmEdit, FinalizePmEdit},
      {"uNCLMemo", InitializeNCLMemo, FinalizeNCLMemo},
      {"uPmMemo", InitializePmMemo, FinalizePmMemo},
      {"uNCLComboEdit", InitializeNCLComboEdit, FinalizeNCLComboEdit},
      {"uPmCustRollComboEdit", InitializePmCustRollComboEdit, FinalizePmCustRollComboEdit},
      {"uPmRollComboEditPopup", InitializeRollComboEditPopup, FinalizeRollComboEditPopup},
      {"iNCLFileDialogs", nullptr, nullptr},
      {"uNCLFileDialogs", InitializeNCLFileDialogs, FinalizeNCLFileDialogs},
      {"uNCLFileNameEdit", InitializeNCLFileNameEdit, FinalizeNCLFileNameEdit},
      {"uPmDirectoryEdit", InitializePmDirectoryEdit, FinalizePmDirectoryEdit},
      {"uNCLComboBoxStyleHook", InitializeNCLComboBoxStyleHook, FinalizeNCLComboBoxStyleHook},
      {"uNCLComboBox", InitializeNCLComboBox, FinalizeNCLComboBox},
      {"uPmComboBox", InitializePmComboBox, FinalizePmComboBox},
      {"uNCLCheckBox", InitializeNCLCheckBox, FinalizeNCLCheckBox},
      {"uPmCheckBox", InitializePmCheckBox, FinalizePmCheckBox},
      {"uNCLCustComboButton", InitializeNCLCustComboButton, FinalizeNCLCustComboButton},
      {"uPmComboButton", InitializePmComboButton, FinalizePmComboButton},
      {"uNCLRadioGroup", InitializeNCLRadioGroup, FinalizeNCLRadioGroup},
      {"uPmRadioGroup", InitializePmRadioGroup, FinalizePmRadioGroup},
      {"uNCLPageControl", InitializeNCLPageControl, FinalizeNCLPageControl},
      {"uPmPageControl", InitializePmPageControl, FinalizePmPageControl},
      {"uCtlFuncHooks", InitializeCtlFuncHooks, FinalizeCtlFuncHooks},
      {"uPmPanel", InitializePmPanel, FinalizePmPanel},
      {"uNCLControlBox", InitializeNCLControlBox, FinalizeNCLControlBox},
      {"uNCLActionListController", InitializeNCLActionListController, FinalizeNCLActionListController},
      {"uPmActionListController", InitializePmActionListController, FinalizePmActionListController},
      {"uPmLabel", InitializePmLabel, FinalizePmLabel},
      {"uNCLScrollingStyleHook", InitializeNCLScrollingStyleHook, FinalizeNCLScrollingStyleHook},
      {"uNCLGroupBox", InitializeNCLGroupBox, FinalizeNCLGroupBox},
      {"uNCLBevel", InitializeNCLBevel, FinalizeNCLBevel},
      {"uPmBevel", InitializePmBevel, FinalizePmBevel},
      {"uNCLSplitter", InitializeNCLSplitter, FinalizeNCLSplitter},
      {"uNCLListBox", InitializeNCLListBox, FinalizeNCLListBox},
      {"uPmListBox", InitializePmListBox, FinalizePmListBox},
      {"uNCLToolBar", InitializeNCLToolBar, FinalizeNCLToolBar},
      {"uPmToolBar", InitializePmToolBar, FinalizePmToolBar},
      {"uPmImageList", InitializePmImageList, FinalizePmImageList},
      {"uHelperTFormStyleHook", nullptr, nullptr},
      {"uNCLForm", InitializeNCLForm, FinalizeNCLForm},
      {"uNCLFormStyleHook", InitializeNCLFormStyleHook, FinalizeNCLFormStyleHook},
      {"uPmSpeedButton", InitializePmSpeedButton, FinalizePmSpeedButton},
      {"uNCLMainMenu", InitializeNCLMainMenu, FinalizeNCLMainMenu},
      {"uHighlightColors", nullptr, nullptr},
      {"uNCLTreeView", InitializeNCLTreeView, FinalizeNCLTreeView},
      {"uNALVirtualStringTree", InitializeNALVirtualStringTree, FinalizeNALVirtualStringTree},
      {"uPmComponentTreeView", InitializePmComponentTreeView, FinalizePmComponentTreeView},
  };
  // The span takes its length from the array, 50 rows now, so a new row needs no count changed. It
  // stays valid after the return only because the array is static; an ordinary local array would
  // leave it dangling.
  return units;
}
