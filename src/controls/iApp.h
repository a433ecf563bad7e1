// The window events a hosted form takes from the window that shows it. Implemented by the
// host's sites.
#pragma once

#include "sys/system/Interfaces.h"
#include "sys/vcl/ctl/Controls.h"

struct IPmWindowEvents : IInterface {
  static constexpr TGUID IID = "{071B2D20-CB41-11D2-A712-006008A9D450}"_guid;
  virtual void CloseQuery(bool& CanClose) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  virtual void KeyPress(Char& Key) = 0;
  virtual void KeyDown(Word& Key, TShiftState Shift) = 0;
  virtual void KeyUp(Word& Key, TShiftState Shift) = 0;
  // The key message of a short cut; true when the site handled it.
  virtual bool IsShortCut(TMessage& Msg) = 0;
};
