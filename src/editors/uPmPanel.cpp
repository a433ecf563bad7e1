/*
 * Registers the panel and the push button, and gives the button the library's action link class
 * and a style hook.
 */
#include "editors/uPmPanel.h"

#include "controls/uNCLAction.h"
#include "sys/vcl/style/Themes.h"

PM_CLASS_IMPL(TPmPanel)
PM_CLASS_IMPL(TPmButton)

TClass TPmButton::GetActionLinkClass() { return TNCLActionLink::StaticClass(); }

void InitializePmPanel() {
  RegisterComponentClass<TPmPanel>();
  RegisterComponentClass<TPmButton>();
  TCustomStyleEngine::RegisterStyleHook(TPmButton::StaticClass(), TNCLButtonStyleHook::StaticClass());
}

void FinalizePmPanel() {
  // The hook is taken off while the button's class is still registered, the reverse of the order
  // used above.
  TCustomStyleEngine::UnRegisterStyleHook(TPmButton::StaticClass(), TNCLButtonStyleHook::StaticClass());
  for (TClass c : {TPmPanel::StaticClass(), TPmButton::StaticClass()}) {
    UnregisterComponentFactory(c);
    UnRegisterClass(c);
  }
}
