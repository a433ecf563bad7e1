// The library's tool bar: its caption follows its name at design time and is stored only when
// it says more than the name. Its style hook picks the style's element for each button.
#pragma once

#include "sys/vcl/ctl/ComCtrlsToolBar.h"
#include "sys/vcl/style/StyleHooks.h"

class TNCLCustToolBar : public TToolBar {
  PM_CLASS(TNCLCustToolBar, TToolBar)
 public:
  explicit TNCLCustToolBar(TComponent* owner = nullptr) : TToolBar(owner) {}
  void SetName(const String& newName) override;
  // Stored only when it says more than the name, and no action gives it.
  bool IsCaptionStored() const;
};

class TNCLToolBar : public TNCLCustToolBar {
  PM_CLASS(TNCLToolBar, TNCLCustToolBar)
 public:
  explicit TNCLToolBar(TComponent* owner = nullptr) : TNCLCustToolBar(owner) {}
};

// Paints the tool buttons in the style's elements under a custom style: hot tracking, the
// split button's arrow held pressed while its drop-down shows, edges, gradient, captions and
// images from the tool bar's lists.
class TNCLToolBarStyleHook : public TMouseTrackControlStyleHook {
  PM_CLASS(TNCLToolBarStyleHook, TMouseTrackControlStyleHook)
 public:
  TNCLToolBarStyleHook();
  bool HandleMessage(TMessage& msg) override;
  // -1 when none.
  Integer HotButtonIndex() const { return FHotButtonIndex; }
  Integer ArrowDownButtonIndex() const { return FArrowDownButtonIndex; }

 protected:
  void Paint(TCanvas* canvas) override;
  void PaintNC(TCanvas* canvas) override;
  void MouseLeave() override;

 private:
  // bar: null for a tool-bar window of another control.
  void PaintButton(TCanvas* canvas, Integer index, TToolBar* bar);
  // The button's text as the window keeps it.
  String ButtonText(Integer index, Integer command);
  void PaintChildren(TCanvas* canvas);
  Integer FArrowDownButtonIndex = -1;
  Integer FHotButtonIndex = -1;
  bool FRuntimeThemesEnabled = false;
};

// The element a tool button is drawn with, by its native style and state; hot also when its
// drop-down arrow is the pressed one, which keeps the button itself from showing pressed.
TThemedToolBar ToolButtonElement(uint8_t style, uint8_t state, bool hot, bool arrowPressed);
// The drop-down arrow of a split button.
TThemedToolBar ToolButtonArrowElement(uint8_t state, bool hot, bool arrowPressed);

void InitializeNCLToolBar();
void FinalizeNCLToolBar();
