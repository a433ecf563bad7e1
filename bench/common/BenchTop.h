// A top-level window for a benchmark's controls: a popup of its own, opaque, that takes
// children, so a repaint of it paints only what the benchmark put on it.
#pragma once

#include "sys/vcl/ctl/Controls.h"
#include "sys/vcl/win/WinApi.h"

class TBenchTopWindow : public TCustomControl {
  PM_CLASS_INLINE(TBenchTopWindow, u"TBenchTopWindow", TCustomControl)

 public:
  explicit TBenchTopWindow(TComponent* owner = nullptr) : TCustomControl(owner) {
    fControlStyle |= csAcceptsControls | csOpaque;
  }

 protected:
  void CreateParams(TCreateParams& p) override {
    inherited::CreateParams(p);
    p.Style = (p.Style & ~WS_CHILD) | WS_POPUP;
  }
};
