/*
 * Carries a multi-selection over the re-creation of the window. The selected indices are collected
 * while the old window still exists and set again once the new one does; the list field is the one
 * thing handed from DestroyWnd to CreateWnd.
 */
#include "editors/uPmListBox.h"

#include "runtime/iGenericsCollectionsFactory.h"
#include "sys/vcl/style/StyleHooks.h"

PM_CLASS_IMPL(TPmListBox)

void TPmListBox::DestroyWnd() {
  fRestoreSelectedList = nullptr;
  // While loading or designing nothing is kept, and a plain destroy leaves the list null, so
  // CreateWnd then restores nothing.
  const bool recreating = (ControlState() & csRecreating) && !(ComponentState() & (csLoading | csDesigning));
  if (recreating && MultiSelect() && SelCount() > 0) {
    fRestoreSelectedList = CFxCollectionsFactory<Integer>::NewList();
    for (Integer i = 0, n = Items()->Count(); i < n; ++i)
      if (Selected(i)) fRestoreSelectedList->Add(i);
  }
  inherited::DestroyWnd();
}

void TPmListBox::CreateWnd() {
  inherited::CreateWnd();
  if (!fRestoreSelectedList) return;
  // Taking the list out of the field makes the restore a one-time step.
  IPtr<IPmList<Integer>> list = std::move(fRestoreSelectedList);
  fRestoreSelectedList = nullptr;
  for (Integer i = 0, n = list->GetCount(); i < n; ++i) SetSelected(list->GetItem(i), true);
}

void InitializePmListBox() {
  RegisterComponentClass<TPmListBox>();
  TCustomStyleEngine::RegisterStyleHook(TPmListBox::StaticClass(), TListBoxStyleHook::StaticClass());
}

void FinalizePmListBox() {
  TCustomStyleEngine::UnRegisterStyleHook(TPmListBox::StaticClass(), TListBoxStyleHook::StaticClass());
  UnregisterComponentFactory(TPmListBox::StaticClass());
  UnRegisterClass(TPmListBox::StaticClass());
}
