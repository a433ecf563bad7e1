// Style hooks: while a custom style is active, a windowed control whose exact class has a
// registered hook gets one hook object per window handle. The control's WndProc offers the hook
// every message first; a handler that sets Handled ends it, CallDefaultProc runs the control's
// own handling. Hook classes have message maps like controls. The hook goes with the handle, on
// CM_STYLECHANGED and when its registration is gone; never while one of its handlers runs.
#pragma once

#include "sys/vcl/ctl/Controls.h"
#include "sys/vcl/style/Themes.h"

class TStyleHook : public TObject {
  PM_CLASS(TStyleHook, TObject)
 public:
  TStyleHook() = default;
  // Called once after construction with the control it serves.
  virtual void Attach(TWinControl* control);
  TWinControl* Control() const { return fControl; }
  HWND Handle() const;
  // True when the last offered message was handled by the hook.
  bool Handled = false;
  // Who paints: the hook (true) or the control, for the parts its StyleElements allow.
  bool OverridePaint = false;
  bool OverridePaintNC = false;
  bool OverrideEraseBkgnd = false;
  bool DoubleBuffered = false;
  TCustomStyleServices* StyleServices() const { return TStyleManager::ActiveStyle(); }
  // Offers a message; true when the hook handled it.
  virtual bool HandleMessage(TMessage& msg);
  // The message maps of the hook's class, then DefaultHandler (not handled).
  virtual void WndProc(TMessage& msg);
  void DefaultHandler(void* message) override;
  // The control's own handling of the message (the hook skipped once).
  void CallDefaultProc(TMessage& msg);
  void Invalidate();
  void InvalidateNC();

 protected:
  TWinControl* fControl = nullptr;

 private:
  friend class TWinControl;
  Integer fRunning = 0;      // handlers on the stack
  bool fDropPending = false;  // dropped while running: freed when they return
};

// Live hook of a control (null when none).
TStyleHook* StyleHookOf(TWinControl* control);
