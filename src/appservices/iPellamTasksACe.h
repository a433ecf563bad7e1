// The tasks settings: section [Tasks].
#pragma once

#include "runtime/iAppContext.h"

struct IPmPellamTasksACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{F37799AB-4D7E-490E-8370-02BF875FAF1F}"_guid;
  virtual String GetURL() = 0;
};
