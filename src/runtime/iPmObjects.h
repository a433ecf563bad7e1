// Interfaces of the platform's object bases.
#pragma once

#include "sys/system/Interfaces.h"

// Small interfaces through which code that has only an interface pointer can hold an object, get
// its TObject or read its COM class identifier.
struct IPmHeldObject : IInterface {
  static constexpr TGUID IID = "{A700E7EB-B21A-45BD-8F98-7EE18ECFFE8D}"_guid;
  // Pair each call with ReleaseHold.
  virtual void Hold() = 0;
  virtual void ReleaseHold() = 0;
};

struct IPmInstance : IInterface {
  static constexpr TGUID IID = "{4ADA26F6-ACF9-11D1-950D-0000E8D78F59}"_guid;
  // A plain pointer carries no reference, so keep the interface while using it.
  virtual TObject* GetInstance() = 0;
};

struct IPmCOMObject : IInterface {
  static constexpr TGUID IID = "{4ADA26F5-ACF9-11D1-950D-0000E8D78F59}"_guid;
  virtual TGUID GetCOMCLSID() = 0;
};
