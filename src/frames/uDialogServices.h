// Makes the parent-form objects of the dialog services.
#pragma once

#include "frames/iGUIServicesACe.h"
#include "runtime/uZOZObjects.h"

class TPmDialogServices : public TImplements<TNRLInterfacedObject, IPmDialogServices> {
  PM_CLASS(TPmDialogServices, TImplements<TNRLInterfacedObject, IPmDialogServices>)
 public:
  IPtr<IPmParentForm> NewParentForm(TCustomForm* AParentForm) override;
};
