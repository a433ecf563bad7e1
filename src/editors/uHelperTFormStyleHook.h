// What the library's form hook reads and writes of the layer's form hook.
#pragma once

#include "sys/vcl/style/StyleHooks.h"

class TFormStyleHookHelper {
 public:
  TFormStyleHookHelper() = delete;
  static TObject* MainMenuBarHook(TFormStyleHook* h) { return h->FMainMenuBarHook; }
  static void SetMainMenuBarHook(TFormStyleHook* h, TObject* value) { h->FMainMenuBarHook = value; }
  // The frame's width as the layer keeps it.
  static Integer Width(TFormStyleHook* h) { return h->FWidth; }
  static Integer YOffset(TFormStyleHook* h) { return h->FYOffset; }
  static void SetYOffset(TFormStyleHook* h, Integer value) { h->FYOffset = value; }
  static void SetXOffset(TFormStyleHook* h, Integer value) { h->FXOffset = value; }
  // Where the layer's painting puts the title (the caption bar less icon and buttons).
  static TRect CaptionRect(TFormStyleHook* h) { return h->CaptionTextRect(); }
  static TRect SysMenuButtonRect(TFormStyleHook* h) { return h->FSysMenuButtonRect; }
  // Clears the reference first, then frees the object.
  static void FreeMainMenuBarHook(TFormStyleHook* h) {
    TObject* bar = h->FMainMenuBarHook;
    if (!bar) return;
    h->FMainMenuBarHook = nullptr;
    FreeObj(bar);
  }
};
