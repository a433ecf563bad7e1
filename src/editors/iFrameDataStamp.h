// The data stamp a frame's creator gives it; the frames only carry it.
#pragma once

#include "sys/system/Interfaces.h"

struct IPmFrameDataStamp : IInterface {
  static constexpr TGUID IID = "{0F56375E-D5F6-46CB-9365-A68BE0A1EF73}"_guid;
  virtual Cardinal Hash() = 0;
};
