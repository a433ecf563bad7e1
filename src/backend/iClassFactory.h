// The application context as class factory: creates host objects by class identifier.
#pragma once

#include "runtime/iAppContext.h"

struct IPmClassFactory : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{87AC64E0-87FF-4CA5-B81C-AD494942703D}"_guid;
  virtual IPtr<IInterface> CreateObject(const TGUID& classId) = 0;
};
