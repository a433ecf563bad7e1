// The platform's action-list controller: the same controls, of the platform's classes.
#pragma once

#include "editors/uNCLActionListController.h"

// Changes just the choice of classes; how the controls are put to use stays with the base class.
class TPmActionListController : public TNCLActionListController {
  PM_CLASS(TPmActionListController, TNCLActionListController)
 public:
  explicit TPmActionListController(TComponent* AOwner = nullptr) : TNCLActionListController(AOwner) {}

  // Each override returns a class reference and creates nothing itself.
  TClass ControlBoxClass() override;
  TClass ButtonClass() override;
  TClass CheckBoxClass() override;
  TClass SeparatorClass() override;
  TClass ComboButtonClass() override;
};

void InitializePmActionListController();
void FinalizePmActionListController();
