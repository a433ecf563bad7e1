/*
 * Answers which class to create for each kind of control the action-list controller asks for. The
 * base class works through these virtual functions, so a control is exchanged by changing the
 * class returned here.
 */
#include "editors/uPmActionListController.h"

#include "editors/uPmCheckBox.h"
#include "editors/uPmComboButton.h"
#include "editors/uPmPanel.h"

PM_CLASS_IMPL(TPmActionListController)

TClass TPmActionListController::ControlBoxClass() { return TPmControlBox::StaticClass(); }
TClass TPmActionListController::ButtonClass() { return TPmButton::StaticClass(); }
TClass TPmActionListController::CheckBoxClass() { return TPmCheckBox::StaticClass(); }
TClass TPmActionListController::SeparatorClass() { return TPmPanel::StaticClass(); }
TClass TPmActionListController::ComboButtonClass() { return TPmComboButton::StaticClass(); }

void InitializePmActionListController() { RegisterComponentClass<TPmActionListController>(); }

// Withdraws the factory and the class registration.
void FinalizePmActionListController() {
  UnregisterComponentFactory(TPmActionListController::StaticClass());
  UnRegisterClass(TPmActionListController::StaticClass());
}
