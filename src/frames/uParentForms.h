// A remembered parent form over which dialogs are shown modally.
#pragma once

#include "frames/iGUIServicesACe.h"
#include "runtime/uZOZObjects.h"

class TPmParentForm : public TImplements<TNRLInterfacedObject, IPmParentForm> {
  PM_CLASS(TPmParentForm, TImplements<TNRLInterfacedObject, IPmParentForm>)
 public:
  // The form is not owned; its life is the caller's.
  explicit TPmParentForm(TCustomForm* AParentForm) : fParentForm(AParentForm) {}
  Integer ShowModalOnMe(TCustomForm* ADialog) override;
  TCustomForm* GetParentForm() override { return fParentForm; }

 protected:
  TCustomForm* fParentForm;
};
