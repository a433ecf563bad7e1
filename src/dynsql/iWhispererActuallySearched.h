// The text a roll really searched for, which replaces the typed text when asked.
#pragma once

#include "sys/system/Interfaces.h"

struct IPmWhispererActuallySearched : IInterface {
  static constexpr TGUID IID = "{619FDE8F-8557-40ED-9558-11C814B99E79}"_guid;
  virtual String GetActuallySearched() = 0;
  virtual bool GetUseActuallySearched() = 0;
  virtual void SetActuallySearched(const String& Value) = 0;
  virtual void SetUseActuallySearched(bool Value) = 0;
};
