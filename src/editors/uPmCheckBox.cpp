/*
 * Registers the check box with its published properties and style hook, and takes these back at
 * shutdown.
 */
#include "editors/uPmCheckBox.h"

#include "sys/system/PropInfo.h"

PM_CLASS_IMPL(TPmCheckBox)

void InitializePmCheckBox() {
  // The empty list adds no properties of its own.
  RegisterPublishedProperties(TPmCheckBox::StaticClass(), {});
  TCustomStyleEngine::RegisterStyleHook(TPmCheckBox::StaticClass(), TNCLCustCheckBoxStyleHook::StaticClass());
  RegisterComponentClass<TPmCheckBox>();
}

// The hook is removed with the same class pair that registered it.
void FinalizePmCheckBox() {
  TCustomStyleEngine::UnRegisterStyleHook(TPmCheckBox::StaticClass(), TNCLCustCheckBoxStyleHook::StaticClass());
  UnregisterComponentFactory(TPmCheckBox::StaticClass());
  UnregisterPublishedProperties(TPmCheckBox::StaticClass());
  UnRegisterClass(TPmCheckBox::StaticClass());
}
