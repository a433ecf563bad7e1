/*
 * Carries the selected index over a window re-creation: DestroyWnd saves it, CreateWnd sets it
 * again.
 */
#include "editors/uPmComboBox.h"

#include "editors/uNCLComboBoxStyleHook.h"
#include "sys/system/PropInfo.h"

PM_CLASS_IMPL(TPmComboBox)

void TPmComboBox::DestroyWnd() {
  // Cleared first, so an index saved by an earlier re-creation cannot come back.
  fRestoreItemIndex = -1;
  // The edit styles keep their text through the layer's combo box; the list styles their item.
  if ((ControlState() & csRecreating) && !(ComponentState() & (csLoading | csDesigning)) && Style() != csDropDown &&
      ItemIndex() >= 0)
    fRestoreItemIndex = ItemIndex();
  // The index must be read before this call, while the window and its list still exist.
  inherited::DestroyWnd();
}

void TPmComboBox::CreateWnd() {
  inherited::CreateWnd();
  // Needs the new window; -1 means nothing was saved.
  if (fRestoreItemIndex >= 0) SetItemIndex(fRestoreItemIndex);
}

void InitializePmComboBox() {
  RegisterPublishedProperties(TPmComboBox::StaticClass(), {});
  RegisterComponentClass<TPmComboBox>();
  TCustomStyleEngine::RegisterStyleHook(TPmComboBox::StaticClass(), TNCLCustComboBoxStyleHook::StaticClass());
}

void FinalizePmComboBox() {
  TCustomStyleEngine::UnRegisterStyleHook(TPmComboBox::StaticClass(), TNCLCustComboBoxStyleHook::StaticClass());
  UnregisterComponentFactory(TPmComboBox::StaticClass());
  UnregisterPublishedProperties(TPmComboBox::StaticClass());
  UnRegisterClass(TPmComboBox::StaticClass());
}
