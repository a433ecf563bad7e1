// The library's form hook: fewer and better-timed frame repaints, a menu-bar painter dropped
// when there is no menu to paint, no resizing of an iconic window of a module without a main
// form, and a caption bar without icon and title for a form that asks for it.
#pragma once

#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/style/StyleHooks.h"

class TNCLFormStyleHook : public TFormStyleHook {
  PM_CLASS(TNCLFormStyleHook, TFormStyleHook)
 public:
  ~TNCLFormStyleHook() override;
  bool HandleMessage(TMessage& msg) override;
  TRect GetBorderSize() override;
  void FreeMainMenuBarHook();
  // The placement's restore-to-maximized flag: minimized from the maximized state.
  bool RestoresToMaximized();

 protected:
  void PaintNC(TCanvas* canvas) override;
  // The frame repaints these need before the base handles them.
  void HookWndProc(TMessage& msg);

 private:
};

void InitializeNCLFormStyleHook();
void FinalizeNCLFormStyleHook();
