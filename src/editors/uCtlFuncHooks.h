// The editors' answers for the data sets below them: which controls are page controls (and
// their pages), how a control is made read-only, and the flash of the control a data set has
// focused. Installed while the unit lives.
#pragma once

void InitializeCtlFuncHooks();
void FinalizeCtlFuncHooks();
