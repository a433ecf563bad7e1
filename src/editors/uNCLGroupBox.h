// The library's group box: its caption follows its name at design time, and under a custom
// style its hook paints the frame and the condensed caption in the named style colours.
#pragma once

#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/style/StyleHooks.h"

class TNCLCustGroupBox : public TCustomGroupBox {
  PM_CLASS(TNCLCustGroupBox, TCustomGroupBox)
 public:
  explicit TNCLCustGroupBox(TComponent* owner = nullptr) : TCustomGroupBox(owner) {}
  void SetName(const String& newName) override;
  // Stored only when it says more than the name, and no action gives it.
  bool IsCaptionStored() const;
};

class TNCLGroupBox : public TNCLCustGroupBox {
  PM_CLASS(TNCLGroupBox, TNCLCustGroupBox)
 public:
  explicit TNCLGroupBox(TComponent* owner = nullptr);
};

class TNCLGroupBoxStyleHook : public TGroupBoxStyleHook {
  PM_CLASS(TNCLGroupBoxStyleHook, TGroupBoxStyleHook)
 public:
  // 10 pixels in from the leading edge (the right one for right-to-left), the caption's size.
  TRect GetCaptionRect(TCanvas* canvas) override;
  // The frame, from half the caption's height down.
  TRect GetBoxRect(TCanvas* canvas);

 protected:
  void Paint(TCanvas* canvas) override;
  void PaintBackground(TCanvas* canvas) override;
};

void InitializeNCLGroupBox();
void FinalizeNCLGroupBox();
