// The GUI services the host reaches through the application context: the dialog services
// and whether controls need adjusting for the user's language.
#pragma once

#include "controls/iPmParentForm.h"
#include "runtime/iAppContext.h"

struct IPmDialogServices : IInterface {
  static constexpr TGUID IID = "{88EFF80D-25D2-4DEF-9095-94832ACBA94E}"_guid;
  // Nil allowed.
  virtual IPtr<IPmParentForm> NewParentForm(TCustomForm* AParentForm) = 0;
};

struct IPmGUIServicesACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{929948D2-6BE0-48D2-B301-73F5E53B06DE}"_guid;
  virtual IPtr<IPmDialogServices> GetDialogServices() = 0;
  virtual void SetDialogServices(const IPtr<IPmDialogServices>& AValue) = 0;
  virtual bool AdjustControlsNeeded() = 0;
};
