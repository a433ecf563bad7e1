// The settings of asynchronous task processing, as the thread pool asks for them.
#pragma once

#include "runtime/iAppContext.h"

struct IPmThreadPoolConfigACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{5DDB8771-0C7D-4830-BB74-7B37A6CA3919}"_guid;
  // Seconds of idleness after which a worker leaves.
  virtual Cardinal GetThreadMaxAge() = 0;
  virtual Integer GetThreadExecutingCount() = 0;
  virtual Integer GetThreadMainCount() = 0;
};
