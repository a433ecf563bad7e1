// The application's constant tables, set up when the module starts.
#pragma once

#include <span>

#include "sys/system/Types.h"

// A table of texts held as constant data: nothing to load or release.
using TConstTexts = std::span<const char16_t* const>;

// What happens to a statement file after it was read: keep, move, delete.
TConstTexts StatementFileAfterProcessCaptions();
// "Reports", "Exports", "UserDefinedForms".
TConstTexts AppFolderNames();
TConstTexts FieldKindCaptions();
// The run-time library's field types, "ftUnknown" to "ftSingle".
TConstTexts FieldTypeNames();
TConstTexts TaxCorrectionCaptions();
TConstTexts TaxCorrectionNoneCaptions();
TConstTexts VatCodesA();
TConstTexts VatCodesB();
TConstTexts ReportingCaptionsA();
TConstTexts ReportingCaptionsB();

void InitializeAppConsts();
void FinalizeAppConsts();
