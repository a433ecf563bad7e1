// The key of the visual-style service, and the process-wide style reference that the
// GUI's project extension points at the project's application context.
#pragma once

#include "sys/system/Interfaces.h"

struct IPmStyle : IInterface {
  static constexpr TGUID IID = "{7C1A79F7-6B00-4C35-A466-3B10B63C1D90}"_guid;
};

// Empty until set at start-up; cleared by the unit's finalisation.
IPtr<IPmStyle> GetPmStyle();
void SetPmStyle(const IPtr<IPmStyle>& style);

void FinalizeZOZStyle();
