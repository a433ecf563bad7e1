/*
 * Flashes a control by setting its published Color property in steps and painting after each.
 * FlashControl looks for a suitable control, going down through custom controls, and blocks the
 * caller for about five steps of 50 ms, a quarter of a second. The three display switches return
 * fixed values.
 */
#include "editors/uVisualEffects.h"

#include "editors/Core.System.h"
#include "editors/uHighlightColors.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/ComCtrlsCalendar.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"
#include "sys/vcl/win/WinApi.h"
#include "sys/system/ScopeExit.h"

namespace {
constexpr Cardinal FlashStepMs = 50;
// Bounds the repaint pump so that a window that keeps invalidating itself cannot hang it.
constexpr int MaxPaintsPerStep = 1000;

// Only repaints run during a flash: a data set focusing a control must not see input, timers
// or posted messages run under it.
void PumpPaints() {
  MSG msg{};
  // Takes paint messages only and stops when none is left or the bound is reached.
  for (int i = 0; i < MaxPaintsPerStep && PeekMessage(&msg, 0, WM_PAINT, WM_PAINT, PM_REMOVE); ++i)
    DispatchMessage(&msg);
}

bool Flashable(TWinControl* AControl) {
  return AControl->InheritsFrom(TCustomEdit::StaticClass()) || AControl->InheritsFrom(TCustomComboBox::StaticClass()) ||
         AControl->InheritsFrom(TMonthCalendar::StaticClass()) ||
         AControl->InheritsFrom(TDateTimePicker::StaticClass());
}
}  // namespace

bool GetFlashFocusedControl() { return false; }
bool GetDrawHorizontalGridLines() { return false; }
Byte GetGridRowHeightMode() { return 0; }

void FlashActiveControl() {
  if (TWinControl* active = Screen()->ActiveControl()) FlashControl(active);
}

bool FlashControl(TWinControl* AControl) {
  if (!AControl) return false;
  if (Flashable(AControl)) {
    const TPropInfo* color = GetPropInfo(AControl->ClassType(), u"Color");
    if (!color) return false;
    // Read and written as a plain number through the property information, since the classes share
    // no typed access here.
    Int64 saved = GetOrdProp(AControl, color);
    {
      // Gives the colour back even when a step throws, and paints once more so that the old colour
      // shows at once.
      TScopeExit atEnd([&] {
        SetOrdProp(AControl, color, saved);
        PumpPaints();
      });
      const TColor steps[] = {CFxHighlightColors::Validation(), CFxHighlightColors::Highlight(),
                              CFxHighlightColors::Validation(), CFxHighlightColors::Highlight(),
                              CFxHighlightColors::Validation()};
      for (TColor c : steps) {
        SetOrdProp(AControl, color, c);
        PumpPaints();
        Utils::Pause(FlashStepMs);
      }
    }
    return true;
  }
  // Searches the children depth first and stops at the first one that flashed; children without a
  // window are passed over.
  if (AControl->InheritsFrom(TCustomControl::StaticClass())) {
    for (Integer i = 0; i < AControl->ControlCount(); ++i) {
      auto* child = dynamic_cast<TWinControl*>(AControl->Controls(i));
      if (child && FlashControl(child)) return true;
    }
  }
  return false;
}
