/*
 * Passes the remembered form to the dialog layer as the modal parent.
 */
#include "frames/uParentForms.h"

#include "controls/iNCLDialogs.h"

PM_CLASS_IMPL(TPmParentForm)

Integer TPmParentForm::ShowModalOnMe(TCustomForm* ADialog) { return NCLDialog::ShowModal(ADialog, fParentForm); }
