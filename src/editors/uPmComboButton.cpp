/*
 * Routes a click on an item to one of three places: the button's own OnClick, the multi-action, or
 * the inherited handling.
 */
#include "editors/uPmComboButton.h"

#include "controls/uPmMultiAction.h"
#include "sys/system/PropInfo.h"

PM_CLASS_IMPL(TPmComboButton)

void TPmComboButton::ItemClick(TObject* Sender, Integer Index) {
  auto* action = dynamic_cast<TPmMultiAction*>(Action());
  // An OnClick that is merely the action's OnExecuteItem is passed over, so the click goes through
  // ExecuteItem instead. At design time the action is not run.
  if (OnClick && action && !(OnClick == action->OnExecuteItem)) OnClick(Sender, Index);
  else if (!(ComponentState() & csDesigning) && action) action->ExecuteItem(Index, false);
  else inherited::ItemClick(Sender, Index);
}

void InitializePmComboButton() {
  RegisterPublishedProperties(TPmComboButton::StaticClass(), {});
  TCustomStyleEngine::RegisterStyleHook(TPmComboButton::StaticClass(), TNCLCustComboButtonStyleHook::StaticClass());
}

void FinalizePmComboButton() {
  TCustomStyleEngine::UnRegisterStyleHook(TPmComboButton::StaticClass(), TNCLCustComboButtonStyleHook::StaticClass());
  UnregisterPublishedProperties(TPmComboButton::StaticClass());
}
