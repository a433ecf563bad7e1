// The headless backend with given monitors and DPI, for the GUI tests of every layer.
#pragma once

#include <memory>
#include <vector>

#include "sys/vcl/backend/GuiBackend.h"

class TScreenBackend final : public IGuiBackend {
 public:
  TScreenBackend(std::vector<TMonitorInfo> monitors, Integer dpi)
      : fInner(CreateHeadlessBackend()), fMonitors(std::move(monitors)), fDpi(dpi) {}
  String Name() const override { return fInner->Name(); }
  std::vector<TMonitorInfo> Monitors() override { return fMonitors; }
  Integer ScreenPixelsPerInch() override { return fDpi; }
  TPoint CursorPos() override { return fInner->CursorPos(); }
  Cardinal DoubleClickTime() override { return fInner->DoubleClickTime(); }
  void CreateNativeWindow(HWND w, TNativeWindowKind k, const TRect& b, HWND o, Cardinal f) override {
    fInner->CreateNativeWindow(w, k, b, o, f);
  }
  void SetBounds(HWND w, const TRect& b) override { fInner->SetBounds(w, b); }
  void Show(HWND w, bool a) override { fInner->Show(w, a); }
  void Hide(HWND w) override { fInner->Hide(w); }
  void SetTitle(HWND w, const String& t) override { fInner->SetTitle(w, t); }
  void Destroy(HWND w) override { fInner->Destroy(w); }
  bool SetShowState(HWND w, TNativeShowState s) override { return fInner->SetShowState(w, s); }
  void SetEventSink(IGuiEventSink* s) override { fInner->SetEventSink(s); }
  void Wait(Cardinal t) override { fInner->Wait(t); }
  void Wake() override { fInner->Wake(); }
  bool DispatchPending() override { return fInner->DispatchPending(); }
  String ClipboardText() override { return fInner->ClipboardText(); }
  void SetClipboardText(const String& t) override { fInner->SetClipboardText(t); }
  void Beep() override {
    ++Beeps;
    fInner->Beep();
  }
  Integer Beeps = 0;
  // The screen's resolution from now on (forms made afterwards scale to it).
  void SetPixelsPerInch(Integer dpi) { fDpi = dpi; }
  // The monitors from now on (the screen reads them again on its next question).
  void SetMonitors(std::vector<TMonitorInfo> monitors) { fMonitors = std::move(monitors); }

 private:
  std::unique_ptr<IGuiBackend> fInner;
  std::vector<TMonitorInfo> fMonitors;
  Integer fDpi;
};
