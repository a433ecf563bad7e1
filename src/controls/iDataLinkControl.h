// The data-aware controls, seen through their data link.
#pragma once

#include "sys/system/Interfaces.h"

struct IPmDataLinkControl : IInterface {
  static constexpr TGUID IID = "{F4306147-77D5-41D2-B10D-37B0CC5C1368}"_guid;
  virtual bool IsDataLinkBound() = 0;
  virtual bool GetDataLinkEnabled() = 0;
  virtual void SetDataLinkEnabled(bool Value) = 0;
};
