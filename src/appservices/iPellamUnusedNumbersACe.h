// The settings of the cleaner of unused numbers: section [UnusedNumbers].
#pragma once

#include "runtime/iAppContext.h"

struct IPmPellamUnusedNumbersACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{B16089A6-6C9C-4D85-9481-55FBB461CAFE}"_guid;
  virtual Integer CleanInterval() = 0;
  virtual Integer CleanCorrectedTimeDelta() = 0;
  virtual Integer NewOrdNumberTryInterval() = 0;
  virtual Integer MaxProcessed() = 0;
  virtual bool CleanerDeactivate() = 0;
};
