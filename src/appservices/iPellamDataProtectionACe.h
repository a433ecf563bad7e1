// The data-protection settings: section [DataProtection].
#pragma once

#include "runtime/iAppContext.h"

// Callers can read the life span but not set it through this interface.
struct IPmPellamDataProtectionACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{24CB4F1B-E53D-49F9-A218-30EFC150350A}"_guid;
  virtual Integer GetCacheLifeSpan() = 0;
};
