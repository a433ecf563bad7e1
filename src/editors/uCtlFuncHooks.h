// The editors' answers for the data sets below them: which controls are page controls (and
// their pages) and how a control is made read-only. Installed while the unit lives.
#pragma once

void InitializeCtlFuncHooks();
void FinalizeCtlFuncHooks();
