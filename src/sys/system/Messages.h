// The window-message record as message handlers and logs see it.
#pragma once

#include "sys/system/Types.h"

struct TMessage {
  Cardinal Msg = 0;
  NativeUInt WParam = 0;
  NativeInt LParam = 0;
  NativeInt Result = 0;
};
