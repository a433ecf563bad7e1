// The combo boxes' hook under a custom style: a rounded frame and the edit part in the named
// colours, the drop-down arrow from "ComponentImages" and the chosen item of a list-only box.
#pragma once

#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/style/StyleHooks.h"

class TNCLImageList;

class TNCLCustComboBoxStyleHook : public TMouseTrackControlStyleHook {
  PM_CLASS(TNCLCustComboBoxStyleHook, TMouseTrackControlStyleHook)
 public:
  TNCLCustComboBoxStyleHook();
  void Attach(TWinControl* control) override;
  bool HandleMessage(TMessage& msg) override;
  void UpdateColors() override;
  // The drop-down button's area: 15 pixels at the right, 18 at the left for right-to-left.
  TRect ButtonRect();
  // 0 disabled, 2 enabled, 4 under the mouse; one more when focused; 2 while invisible.
  Integer ArrowImageIndex();
  // The colour the edit part and the list are filled with.
  TColor EditBackColor();
  bool MouseOnButton() const { return FMouseOnButton; }

 protected:
  virtual void DrawItem(TCanvas* canvas, Integer index, const TRect& rect, bool selected);
  virtual void PaintBorder(TCanvas* canvas);
  void Paint(TCanvas* canvas) override;
  void MouseLeave() override;

 private:
  TComboBoxStyle ComboStyle();
  bool IsReadOnly();
  bool FMouseOnButton = false;
  TNCLImageList* fButtonImageList = nullptr;  // not owned
};

void InitializeNCLComboBoxStyleHook();
void FinalizeNCLComboBoxStyleHook();
