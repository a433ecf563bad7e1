// Style hooks: while a custom style is active, a windowed control whose exact class has a
// registered hook gets one hook object per window handle. The control's WndProc offers the hook
// every message first; a handler that sets Handled ends it, CallDefaultProc runs the control's
// own handling. Hook classes have message maps like controls. The hook goes with the handle, on
// CM_STYLECHANGED and when its registration is gone; never while one of its handlers runs.
#pragma once

#include <vector>

#include "sys/vcl/ctl/Controls.h"
#include "sys/vcl/style/Themes.h"

class TStyleHook : public TObject {
  PM_CLASS(TStyleHook, TObject)
 public:
  TStyleHook();
  ~TStyleHook() override;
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

  // The colours the hook answers colour messages (WM_CTLCOLOR*, CN_CTLCOLOR*) with.
  TBrush* Brush() const { return fBrush; }
  TColor FontColor = clWindowText;
  // Sets Brush and FontColor from the style; called on attach (a style change brings a new hook).
  virtual void UpdateColors();
  // The canvas the paint methods draw on (its DC is set only while they run).
  TCanvas* Canvas() const { return fCanvas; }

 protected:
  // Client area; the default draws the control's text over the background.
  virtual void Paint(TCanvas* canvas);
  // Client background in the Brush colour.
  virtual void PaintBackground(TCanvas* canvas);
  // Non-client area on a window DC (client excluded); the default draws the border.
  virtual void PaintNC(TCanvas* canvas);
  // Text through the style services in the FontColor (the disabled colour when disabled).
  void DrawControlText(TCanvas* canvas, const TThemedElementDetails& details, const String& text, TRect& r,
                       TTextFormat flags);
  // The parts the control lets the style paint.
  bool Allows(TStyleElements part) const;
  // Puts `proc` in place of a child window's procedure (a combo's list, say) until
  // RestoreChildProc or the hook goes; answers the replaced one, for `proc` to call on.
  WNDPROC SubclassChild(HWND child, WNDPROC proc);
  void RestoreChildProc(HWND child);

 protected:
  TWinControl* fControl = nullptr;

 private:
  bool PaintMessage(TMessage& msg);
  void DoPaint(HDC dc, bool erase);
  void OnCanvas(HDC dc, void (TStyleHook::*what)(TCanvas*));
  TBrush* fBrush = nullptr;
  TCanvas* fCanvas = nullptr;
  friend class TWinControl;
  struct TSubclassed {
    HWND Child;
    WNDPROC Old, Ours;
  };
  std::vector<TSubclassed> fSubclassed;
  Integer fRunning = 0;      // handlers on the stack
  bool fDropPending = false;  // dropped while running: freed when they return
};

// Live hook of a control (null when none).
TStyleHook* StyleHookOf(TWinControl* control);

// Knows whether the mouse is over the control: MouseEnter and MouseLeave repaint by default.
class TMouseTrackControlStyleHook : public TStyleHook {
  PM_CLASS(TMouseTrackControlStyleHook, TStyleHook)
 public:
  bool MouseInControl() const { return fMouseInControl; }
  bool HandleMessage(TMessage& msg) override;

 protected:
  virtual void MouseEnter();
  virtual void MouseLeave();
  // For hooks that know better than the tracking (a held key, a captured mouse).
  void SetMouseInControl(bool value) { fMouseInControl = value; }

 private:
  bool fMouseInControl = false;
};

// A single-line edit: the style's edit colours and its border by hot, focused and disabled.
class TEditStyleHook : public TMouseTrackControlStyleHook {
  PM_CLASS(TEditStyleHook, TMouseTrackControlStyleHook)
 public:
  TEditStyleHook();
  void UpdateColors() override;
  bool HandleMessage(TMessage& msg) override;
  // The edit colours for a control, shared with the memo.
  static void EditColors(TStyleHook* hook, bool enabled);

 protected:
  void PaintNC(TCanvas* canvas) override;
  void MouseEnter() override { InvalidateNC(); }
  void MouseLeave() override { InvalidateNC(); }
  // The border element for the control's state.
  TThemedElementDetails BorderDetails();
};

// A check box: box and caption drawn by the style, the box's look by the state rule.
class TCheckBoxStyleHook : public TMouseTrackControlStyleHook {
  PM_CLASS(TCheckBoxStyleHook, TMouseTrackControlStyleHook)
 public:
  TCheckBoxStyleHook();
  bool HandleMessage(TMessage& msg) override;
  // Checked, unchecked or mixed (BM_GETCHECK) by disabled, pressed, hot, normal.
  virtual TThemedElementDetails CheckDetails();

 protected:
  void Paint(TCanvas* canvas) override;
  void PaintBackground(TCanvas* canvas) override;
  // 0 normal, 1 hot, 2 pressed, 3 disabled.
  Integer StateIndex();
  bool fPressed = false;
};

// A radio button: the check box's rule without a mixed state.
class TRadioButtonStyleHook : public TCheckBoxStyleHook {
  PM_CLASS(TRadioButtonStyleHook, TCheckBoxStyleHook)
 public:
  TThemedElementDetails CheckDetails() override;
};

// A group box: a frame with its caption set into the top edge.
class TGroupBoxStyleHook : public TStyleHook {
  PM_CLASS(TGroupBoxStyleHook, TStyleHook)
 public:
  TGroupBoxStyleHook();
  // Where the caption goes, in client coordinates, measured with the canvas's font.
  virtual TRect GetCaptionRect(TCanvas* canvas);

 protected:
  void Paint(TCanvas* canvas) override;
  void PaintBackground(TCanvas* canvas) override;
};

// A control with window scroll bars: the hook paints them in the frame and drives them
// (arrows, page areas and the slider), telling the control with WM_VSCROLL/WM_HSCROLL.
// Rectangles are in window coordinates.
class TScrollingStyleHook : public TMouseTrackControlStyleHook {
  PM_CLASS(TScrollingStyleHook, TMouseTrackControlStyleHook)
 public:
  TScrollingStyleHook();
  bool HandleMessage(TMessage& msg) override;
  TRect VertScrollRect() { return BarRect(true, 0); }
  TRect VertUpButtonRect() { return BarRect(true, 1); }
  TRect VertDownButtonRect() { return BarRect(true, 2); }
  TRect VertSliderRect() { return BarRect(true, 3); }
  TRect HorzScrollRect() { return BarRect(false, 0); }
  TRect HorzUpButtonRect() { return BarRect(false, 1); }
  TRect HorzDownButtonRect() { return BarRect(false, 2); }
  TRect HorzSliderRect() { return BarRect(false, 3); }

  TThemedScrollBar FHorzSliderState = tsThumbBtnHorzNormal, FVertSliderState = tsThumbBtnVertNormal;
  TThemedScrollBar FHorzUpState = tsArrowBtnLeftNormal, FHorzDownState = tsArrowBtnRightNormal;
  TThemedScrollBar FVertUpState = tsArrowBtnUpNormal, FVertDownState = tsArrowBtnDownNormal;
  // The slider's position while it is dragged.
  Integer FScrollPos = 0;

 protected:
  void PaintNC(TCanvas* canvas) override;
  virtual void PaintScroll(HDC dc);
  virtual void DrawHorzScroll(HDC dc);
  virtual void DrawVertScroll(HDC dc);
  virtual void DrawBorder(HDC dc);
  void MouseLeave() override;

 private:
  // The part under a window point drawn hot, the others normal; held parts stay pushed.
  void UpdateHot(TPoint windowPt);
  // 0 the bar, 1 the up/left arrow, 2 the down/right arrow, 3 the slider; empty when hidden.
  TRect BarRect(bool vert, Integer which);
  bool MouseDown(TPoint windowPt);
  void DrawBar(HDC dc, bool vert);
  // A held arrow repeats its line scroll on a timer until released or left.
  void StartRepeat(bool vert, UINT code);
  void StopRepeat();
  UINT fRepeatCode = SB_ENDSCROLL;
  bool fRepeatVert = false;
  bool fDragging = false;
  bool fDragVert = false;
  Integer fDragOffset = 0;
};

// List boxes and tree views scroll through the scrolling hook.
class TListBoxStyleHook : public TScrollingStyleHook {
  PM_CLASS(TListBoxStyleHook, TScrollingStyleHook)
};
class TTreeViewStyleHook : public TScrollingStyleHook {
  PM_CLASS(TTreeViewStyleHook, TScrollingStyleHook)
};

// A memo: a scrolling hook in the edit's colours.
class TMemoStyleHook : public TScrollingStyleHook {
  PM_CLASS(TMemoStyleHook, TScrollingStyleHook)
 public:
  void UpdateColors() override;
};

// A form: caption bar, borders and caption buttons drawn by the style; the frame's size comes
// from the style (WM_NCCALCSIZE). A button pressed and released on it gives WM_SYSCOMMAND
// (SC_CLOSE, SC_MAXIMIZE/SC_RESTORE, SC_MINIMIZE, SC_CONTEXTHELP). Rectangles in window coordinates.
class TFormStyleHook : public TMouseTrackControlStyleHook {
  PM_CLASS(TFormStyleHook, TMouseTrackControlStyleHook)
 public:
  TFormStyleHook();
  bool HandleMessage(TMessage& msg) override;
  // The frame: Left/Right/Bottom the border width, Top the border and the caption.
  virtual TRect GetBorderSize();
  TRect CloseButtonRect();
  TRect MaxButtonRect();
  TRect MinButtonRect();
  // Shown for biHelp on a form without minimize and maximize buttons.
  TRect HelpButtonRect();
  // Where the title goes: the caption bar between the icon and the buttons.
  TRect CaptionTextRect();
  // The caption button under the mouse and the one held down: SC_ codes, 0 for none.
  UINT HotButton() const { return fHotButton; }
  UINT PressedButton() const { return fPressedButton; }

  // The hook of the form's main-menu bar (none yet).
  TObject* FMainMenuBarHook = nullptr;
  // Border width; the client's offset in the window; caption bar and system-menu button.
  Integer FWidth = 0, FYOffset = 0, FXOffset = 0;
  TRect FCaptionRect{}, FSysMenuButtonRect{};
  bool FFormActive = true;

 protected:
  void PaintNC(TCanvas* canvas) override;
  void MouseLeave() override;
  // Recomputes the fields above from the window's style and size.
  void UpdateLayout();

 private:
  // The SC_ code of the caption button at a window point (0 for none).
  UINT ButtonAt(TPoint windowPt);
  void SetButtons(UINT hot, UINT pressed);
  UINT fHotButton = 0, fPressedButton = 0;
};

// A tab control (native tab window): tabs drawn by the style, the one under the mouse hot.
class TTabControlStyleHook : public TMouseTrackControlStyleHook {
  PM_CLASS(TTabControlStyleHook, TMouseTrackControlStyleHook)
 public:
  TTabControlStyleHook();
  bool HandleMessage(TMessage& msg) override;
  // -1 when the mouse is over no tab.
  Integer HotTabIndex() const { return fHotTabIndex; }
  Integer TabCount();
  TRect TabRect(Integer index);
  String TabText(Integer index);

 protected:
  void Paint(TCanvas* canvas) override;
  void PaintBackground(TCanvas* canvas) override;
  virtual void DrawTab(TCanvas* canvas, Integer index);
  void MouseLeave() override;

 private:
  Integer fHotTabIndex = -1;
};
