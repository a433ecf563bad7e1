/*
 * Gives each call its own new TPmParentForm around the given form.
 */
#include "frames/uDialogServices.h"

#include "frames/uParentForms.h"

PM_CLASS_IMPL(TPmDialogServices)

IPtr<IPmParentForm> TPmDialogServices::NewParentForm(TCustomForm* AParentForm) {
  return IPtr<IPmParentForm>(New<TPmParentForm>(AParentForm));
}
