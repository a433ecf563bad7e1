// Frames: a scrolling container designed like a form and placed on forms (or on other
// frames); its owner and parent lead to the form it sits on.
#pragma once

#include "sys/vcl/ctl/ExtCtrls.h"

class TCustomFrame : public TScrollingWinControl {
  PM_CLASS(TCustomFrame, TScrollingWinControl)
 public:
  explicit TCustomFrame(TComponent* owner = nullptr);
};

class TFrame : public TCustomFrame {
  PM_CLASS(TFrame, TCustomFrame)
 public:
  using TCustomFrame::TCustomFrame;
};
