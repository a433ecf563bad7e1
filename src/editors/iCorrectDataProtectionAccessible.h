// A data-aware control told to recompute its read-only state from the data-protection answer
// for its field (after the data set's protection changed). Offered to the host and to other
// modules; the controls answer it without counting references.
#pragma once

#include "sys/system/Interfaces.h"

struct IPmCorrectDataProtectionAccessible : IInterface {
  static constexpr TGUID IID = "{72D66ED3-EFF3-4E83-A8B2-2F203E70AC36}"_guid;
  // Sets ReadOnly again to the value last assigned to it.
  virtual void CorrectAccessible() = 0;
};
