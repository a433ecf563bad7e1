// Hints: the pop-up text of the control under the mouse, after HintPause (HintShortPause while
// another hint is up), hidden after HintHidePause, on any button or key, or when the mouse
// leaves for a control without one. A hint text "short|long" shows the short part; the
// application's Hint takes the long one.
#pragma once

#include "sys/vcl/ctl/Controls.h"

struct THintInfo {
  TControl* HintControl = nullptr;
  TPoint HintPos;        // screen point of the window's top-left
  Integer HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  TPoint CursorPos;      // in the control's client coordinates
  Integer ReshowTimeout = 0;
  Integer HideTimeout = 0;
  String HintStr;
};
using TShowHintEvent = TMethodPtr<void(String& hintStr, bool& canShow, THintInfo& hintInfo)>;

String GetShortHint(const String& hint);
String GetLongHint(const String& hint);

class THintWindow : public TCustomControl {
  PM_CLASS(THintWindow, TCustomControl)
 public:
  explicit THintWindow(TComponent* owner = nullptr);
  // Shows the text at the screen rectangle without taking the focus.
  virtual void ActivateHint(const TRect& rect, const String& text);
  virtual TRect CalcHintRect(Integer maxWidth, const String& text);
  void ReleaseHint();

 protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
};

// The input router's calls.
void HintMouseControlChanged(TControl* now);
void HintInputCancel();
void HintControlGone(TControl* control);
// Hides the hint and forgets the control under the mouse until it changes.
void CancelHint();
// The hint shown now ("" when none) and its window (null when none).
String ShownHint();
THintWindow* ShownHintWindow();

void InitializeHints();
void FinalizeHints();
