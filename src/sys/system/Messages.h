// The window-message record as message handlers and logs see it. Every message record
// starts with the message number, so Dispatch can read it from any of them.
#pragma once

#include "sys/system/Types.h"

struct TMessage {
  Cardinal Msg = 0;
  NativeUInt WParam = 0;
  NativeInt LParam = 0;
  NativeInt Result = 0;

  Word WParamLo() const { return static_cast<Word>(WParam & 0xFFFF); }
  Word WParamHi() const { return static_cast<Word>((WParam >> 16) & 0xFFFF); }
  Word LParamLo() const { return static_cast<Word>(static_cast<NativeUInt>(LParam) & 0xFFFF); }
  Word LParamHi() const { return static_cast<Word>((static_cast<NativeUInt>(LParam) >> 16) & 0xFFFF); }
};

inline TMessage MakeMessage(Cardinal msg, NativeUInt wParam = 0, NativeInt lParam = 0) {
  return TMessage{msg, wParam, lParam, 0};
}
