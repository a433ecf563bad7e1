// The flag that says the project has been asked to terminate.
#pragma once

#include "runtime/iAppContext.h"

struct IPmProjectShutdownACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{992E6C58-0617-4E95-8C96-CA09D0DE66A1}"_guid;
  virtual void Terminate() = 0;
  virtual bool Terminated() = 0;
};
