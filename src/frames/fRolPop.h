// The small roll popup: used while the roll's site is not in detailed mode; it keeps only
// its size, per site class under "RollPopupContainers", and takes only the site's panel.
#pragma once

#include "controls/iControls.h"
#include "editors/iPmModalDialogLook.h"
#include "frames/fRolForm.h"

class TPmRollPopupContainer : public TPmFormSiteContainer {
  PM_CLASS(TPmRollPopupContainer, TPmFormSiteContainer)
 public:
  using TPmFormSiteContainer::TPmFormSiteContainer;
  // Only the site's parts of type 4, into the panel.
  void PinComponent(Integer AType, TComponent* AComponent) override;
  // The site's own default small size.
  void GetDefaultSmallSize(Integer& AWidth, Integer& AHeight);
};

class TRollPopupForm : public TImplements<TRollForm, IPmModalDialogLook, INCLRollPopupForm> {
  PM_CLASS(TRollPopupForm, TImplements<TRollForm, IPmModalDialogLook, INCLRollPopupForm>)
 public:
  explicit TRollPopupForm(TComponent* AOwner = nullptr);

  TPmRollPopupContainer* Container() const { return static_cast<TPmRollPopupContainer*>(fContainer); }
  String GetPropertiesSection() override { return u"RollPopupContainers"; }
  void LoadingProperties(TPmParameters* AParams) override;
  void SavingProperties(TPmParameters* AParams) override;
  IPtr<IPmSiteContainer> NewContainer() override;

 protected:
  void PopupFormCreate(TObject* Sender);
};
