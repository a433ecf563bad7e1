// The GUI-services extension: holds the dialog services the module's start-up hands it.
#pragma once

#include "appservices/uAppContext.h"
#include "frames/iGUIServicesACe.h"

class TPmGUIServicesACe : public TACeImplements<TPmApplicationContextExtension, IPmGUIServicesACe> {
  PM_CLASS(TPmGUIServicesACe, TACeImplements<TPmApplicationContextExtension, IPmGUIServicesACe>)
 public:
  IPtr<IPmDialogServices> GetDialogServices() override { return fDialogServices; }
  void SetDialogServices(const IPtr<IPmDialogServices>& AValue) override { fDialogServices = AValue; }
  // Only the exact codes "en" and "de".
  bool AdjustControlsNeeded() override;
  static bool AdjustControlsNeededFor(const String& ALanguage);

 protected:
  IPtr<IPmDialogServices> fDialogServices;
};
