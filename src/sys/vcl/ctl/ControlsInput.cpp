// Input: the window-level focus, capture and key states, the router, and the controls'
// mouse, focus and key paths.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "sys/os/Clock.h"
#include "sys/system/Exceptions.h"
#include "sys/system/MessageMap.h"
#include "sys/system/Threads.h"
#include "sys/vcl/ctl/Controls.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/ctl/Hints.h"
#include "sys/vcl/ctl/Popups.h"
#include "sys/vcl/win/NativeLists.h"
#include "sys/vcl/win/NativeClasses.h"

namespace {
struct TInputState {
  HWND Focus = 0, Capture = 0, Active = 0;
  uint8_t Keys[256] = {};
  TPoint Cursor;
  HWND LastDownWnd = 0;
  HWND NcDownWnd = 0;  // the window whose frame the left button went down on
  UINT LastDownMsg = 0;
  UInt64 LastDownTime = 0;
  TPoint LastDownPt;
  TControl* MouseControl = nullptr;    // the control under the mouse (enter/leave)
  TControl* CaptureControl = nullptr;  // a captured graphic control
  TCaretRecord Caret;
  bool AltAlone = false;  // Alt went down with no other key or button since
};
TInputState& In() {
  static TInputState s;
  return s;
}
TAppShortCutHook gAppShortCut = nullptr;
TAppExceptionHook gAppException = nullptr;

bool Usable(HWND wnd) { return wnd && WindowTakesInput(wnd); }
HWND TopLevelOf(HWND wnd) {
  while (wnd && (GetWindowLong(wnd, GWL_STYLE) & WS_CHILD)) wnd = GetParent(wnd);
  return wnd;
}
LPARAM PointParam(const TPoint& p) { return MakeLParam(p.X, p.Y); }
TPoint ParamPoint(LPARAM lp) {
  return TPoint{static_cast<int16_t>(lp & 0xFFFF), static_cast<int16_t>((lp >> 16) & 0xFFFF)};
}
bool IsDown(Integer vk) { return In().Keys[vk & 0xFF] & 0x80; }
}  // namespace

// --- The window-level state ---

HWND GetFocus() { return IsWindow(In().Focus) ? In().Focus : 0; }

HWND SetFocus(HWND wnd) {
  HWND old = GetFocus();
  if (wnd == old) return old;
  if (wnd && !Usable(wnd)) return 0;
  if (wnd) {
    HWND top = TopLevelOf(wnd);
    if (top != GetActiveWindow()) SetActiveWindow(top);
  }
  In().Focus = wnd;
  if (old) SendMessage(old, WM_KILLFOCUS, wnd, 0);
  if (wnd && In().Focus == wnd) SendMessage(wnd, WM_SETFOCUS, old, 0);
  return old;
}

HWND GetCapture() { return IsWindow(In().Capture) ? In().Capture : 0; }

HWND SetCapture(HWND wnd) {
  HWND old = GetCapture();
  In().Capture = wnd;
  // The platform keeps giving the pointer to the capture's native window.
  if (old && TopLevelOf(old) != TopLevelOf(wnd)) GuiBackend().GrabInput(TopLevelOf(old), false);
  if (wnd) GuiBackend().GrabInput(TopLevelOf(wnd), true);
  if (old && old != wnd) SendMessage(old, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(wnd));
  return old;
}

bool ReleaseCapture() {
  HWND old = GetCapture();
  In().Capture = 0;
  In().CaptureControl = nullptr;
  if (old) GuiBackend().GrabInput(TopLevelOf(old), false);
  if (old) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return true;
}

HWND GetActiveWindow() { return IsWindow(In().Active) ? In().Active : 0; }

HWND SetActiveWindow(HWND wnd) {
  HWND old = GetActiveWindow();
  if (wnd == old) return old;
  if (wnd && !IsWindow(wnd)) return 0;
  In().Active = wnd;
  // The captions first: the old one greys, the new one lights.
  if (old) SendMessage(old, WM_NCACTIVATE, 0, 0);
  if (wnd) SendMessage(wnd, WM_NCACTIVATE, 1, 0);
  if (old) SendMessage(old, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(wnd));
  if (wnd) SendMessage(wnd, WM_ACTIVATE, WA_ACTIVE, static_cast<LPARAM>(old));
  if (HWND f = GetFocus(); f && TopLevelOf(f) != wnd) In().Focus = 0;
  return old;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }
bool SetForegroundWindow(HWND wnd) { return SetActiveWindow(wnd) || GetActiveWindow() == wnd; }

HWND GetLastActivePopup(HWND wnd) {
  HWND active = GetActiveWindow();
  for (HWND w = active; w; w = GetWindow(w, GW_OWNER))
    if (GetWindow(w, GW_OWNER) == wnd) return active;
  return wnd;
}

HWND GetDesktopWindow() { return 0; }

int16_t GetKeyState(Integer vk) { return IsDown(vk) ? static_cast<int16_t>(0x8000) : 0; }
int16_t GetAsyncKeyState(Integer vk) { return GetKeyState(vk); }

bool GetCursorPos(TPoint* pt) {
  if (pt) *pt = In().Cursor;
  return pt != nullptr;
}
bool SetCursorPos(Integer x, Integer y) {
  In().Cursor = TPoint{x, y};
  return true;
}

HWND ChildWindowFromPoint(HWND parent, const TPoint& client) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c)) continue;
    TRect r;
    GetWindowRect(c, &r);
    TPoint s = client;
    ClientToScreen(parent, &s);
    if (r.Contains(s)) return c;
  }
  return parent;
}

HWND WindowFromPoint(const TPoint& screen) {
  HWND active = GetActiveWindow();
  if (!active) return 0;
  for (HWND top = GetWindow(active, GW_HWNDFIRST); top; top = GetWindow(top, GW_HWNDNEXT)) {
    TRect r;
    if (!IsWindowVisible(top) || !GetWindowRect(top, &r) || !r.Contains(screen)) continue;
    // A see-through window that lets the mouse through (a drag's picture) is no target.
    constexpr Cardinal passThrough = WS_EX_TRANSPARENT | WS_EX_LAYERED;
    if ((static_cast<Cardinal>(GetWindowLong(top, GWL_EXSTYLE)) & passThrough) == passThrough) continue;
    HWND w = top;
    for (;;) {
      TPoint c = screen;
      ScreenToClient(w, &c);
      HWND child = ChildWindowFromPoint(w, c);
      if (child == w) return w;
      w = child;
    }
  }
  return 0;
}

bool MessageBeep(UINT) {
  GuiBackend().Beep();
  return true;
}
bool Beep(Cardinal, Cardinal) {
  GuiBackend().Beep();
  return true;
}

// The caret goes with its window, as the focus does.
TCaretRecord& Caret() {
  TCaretRecord& c = In().Caret;
  if (c.Wnd && !IsWindow(c.Wnd)) c = {};
  return c;
}

bool CreateCaret(HWND wnd, void*, Integer width, Integer height) {
  In().Caret = TCaretRecord{wnd, {}, width, height, false};
  return true;
}
bool DestroyCaret() {
  In().Caret = {};
  return true;
}
bool ShowCaret(HWND wnd) {
  if (Caret().Wnd != wnd) return false;
  Caret().Visible = true;
  return true;
}
bool HideCaret(HWND wnd) {
  if (Caret().Wnd != wnd) return false;
  Caret().Visible = false;
  return true;
}
bool SetCaretPos(Integer x, Integer y) {
  Caret().Pos = TPoint{x, y};
  return true;
}
TCaretRecord GetCaretRecord() { return Caret(); }

void ResetInputState() {
  TCaretRecord caret = In().Caret;
  In() = TInputState{};
  In().Caret = caret;
}

bool GetWindowPlacement(HWND wnd, WINDOWPLACEMENT* wp) {
  if (!wp || !IsWindow(wnd)) return false;
  wp->flags = WindowRestoresMaximized(wnd) ? WPF_RESTORETOMAXIMIZED : 0;
  wp->showCmd = IsIconic(wnd) ? SW_SHOWMINIMIZED : IsZoomed(wnd) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  GetNormalWindowRect(wnd, &wp->rcNormalPosition);
  return true;
}

// The normal rectangle first (a maximized window keeps it for its restore), then the state,
// without activating the window; a window left minimized takes the restore-to-maximized flag.
bool SetWindowPlacement(HWND wnd, const WINDOWPLACEMENT* wp) {
  if (!wp || !IsWindow(wnd)) return false;
  SetNormalWindowRect(wnd, wp->rcNormalPosition);
  switch (wp->showCmd) {
    case SW_HIDE: ShowWindow(wnd, SW_HIDE); break;
    case SW_SHOWMAXIMIZED: ShowWindow(wnd, SW_SHOWMAXIMIZED); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: ShowWindow(wnd, SW_SHOWMINNOACTIVE); break;
    default: ShowWindow(wnd, SW_SHOWNOACTIVATE); break;
  }
  SetWindowRestoresMaximized(wnd, (wp->flags & WPF_RESTORETOMAXIMIZED) != 0);
  return true;
}

// --- The router ---

TInputRouter& InputRouter() {
  static TInputRouter r;
  return r;
}

namespace {
// The control under a client point of a window: the window's control or its graphic child.
TControl* ControlUnder(HWND wnd, const TPoint& client) {
  TWinControl* w = FindControl(wnd);
  if (!w) return nullptr;
  if (TControl* c = w->ControlAtPos(client, false); c) return c;
  return w;
}

// A press closes the popups it is not in and activates an inactive window, on its client area
// or its frame, unless the window answers otherwise; false when the press is eaten (or the
// window gone).
bool ActivateOnPress(HWND target, UINT msg, LRESULT hit) {
  PopupMousePress(target);
  if (!IsWindow(target)) return false;
  if (HWND top = TopLevelOf(target); top && top != GetActiveWindow()) {
    LRESULT ma = SendMessage(target, WM_MOUSEACTIVATE, top, MakeLParam(static_cast<Integer>(hit), static_cast<Integer>(msg)));
    if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) SetActiveWindow(top);
    if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT || !IsWindow(target)) return false;
  }
  return true;
}

void UpdateMouseControl(TControl* now) {
  TControl* old = In().MouseControl;
  if (old == now) return;
  In().MouseControl = now;
  if (old) old->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(old));
  if (now && In().MouseControl == now) now->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(now));
  HintMouseControlChanged(now);
}
}  // namespace

void TInputRouter::MouseEvent(HWND topLevel, UINT msg, TPoint pt, Cardinal keys) {
  auto& s = In();
  s.Cursor = pt;
  // A button is up once released, wherever the release lands (a frame, a scroll bar, a window
  // that takes no input): the ways below that end early would leave it held for good.
  if (msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP)
    s.Keys[msg == WM_LBUTTONUP ? VK_LBUTTON : msg == WM_RBUTTONUP ? VK_RBUTTON : VK_MBUTTON] = 0;
  // A scroll bar held down takes the mouse until the button goes up.
  if (ScrollBarTrackInput(0, msg, pt)) return;
  // So does a window moved by its caption; the button's release ends the move, not a click.
  if (MoveTrackInput(msg, pt)) {
    if (msg == WM_LBUTTONUP) s.NcDownWnd = 0;
    return;
  }
  // And a caption button held down, until its release on the frame.
  if (CaptionButtonTrackInput(msg, pt)) return;
  LRESULT hit = HTCLIENT;
  bool press = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
  if (press) s.AltAlone = false;
  HWND target = GetCapture();
  const bool captured = target != 0;
  if (!captured) {
    if (topLevel) {
      target = topLevel;
      for (;;) {
        TPoint c = pt;
        ScreenToClient(target, &c);
        HWND child = ChildWindowFromPoint(target, c);
        if (child == target) break;
        target = child;
      }
    } else {
      target = WindowFromPoint(pt);
    }
  }
  // The left button up after a press on a frame belongs to that frame (a caption button acts
  // on release where it went down), wherever the mouse is now, off every window too.
  if (msg == WM_LBUTTONDOWN) s.NcDownWnd = 0;
  if (msg == WM_LBUTTONUP && s.NcDownWnd) {
    HWND down = std::exchange(s.NcDownWnd, HWND{0});
    if (!GetCapture() && IsWindow(down)) {
      PostInputMessage(down, WM_NCLBUTTONUP, static_cast<WPARAM>(SendMessage(down, WM_NCHITTEST, 0, PointParam(pt))),
                  PointParam(pt));
      UpdateMouseControl(nullptr);
      return;
    }
  }
  if (!captured) {
    // Disabled windows pass the input to nobody (their form is modal-disabled, a parent is or
    // they are).
    if (!target || !Usable(target)) return;
    hit = SendMessage(target, WM_NCHITTEST, 0, PointParam(pt));
  }
  // A press outside an open menu only closes it; the next press makes no double click with
  // one from before the menu.
  if (press && MenuSessionMousePress(target, pt)) {
    s.LastDownWnd = 0;
    return;
  }
  SendMessage(target, WM_SETCURSOR, target, MakeLParam(static_cast<Integer>(hit), static_cast<Integer>(msg)));
  if (hit != HTCLIENT && msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONUP) {
    // The frame (caption, border): the non-client message, in screen points, and no client input.
    if (press && !ActivateOnPress(target, msg, hit)) return;
    if (msg == WM_LBUTTONDOWN && hit != HTMENU) s.NcDownWnd = target;
    if (IsWindow(target)) PostInputMessage(target, msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), PointParam(pt));
    UpdateMouseControl(nullptr);
    return;
  }
  if (!IsWindow(target)) return;
  TPoint client = pt;
  ScreenToClient(target, &client);
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      if (!ActivateOnPress(target, msg, HTCLIENT)) return;
      s.Keys[msg == WM_LBUTTONDOWN ? VK_LBUTTON : msg == WM_RBUTTONDOWN ? VK_RBUTTON : VK_MBUTTON] = 0x80;
      WNDCLASS wc;
      UInt64 now = os::GetTickCount64();
      bool dbl = GetClassInfo(GetClassName(target), &wc) && (wc.style & CS_DBLCLKS) && s.LastDownWnd == target &&
                 s.LastDownMsg == msg && now - s.LastDownTime <= kDoubleClickTime &&
                 std::abs(Int64{pt.X} - s.LastDownPt.X) <= kDoubleClickDistance &&
                 std::abs(Int64{pt.Y} - s.LastDownPt.Y) <= kDoubleClickDistance;
      if (dbl) {
        s.LastDownWnd = 0;
        msg += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
      } else {
        s.LastDownWnd = target, s.LastDownMsg = msg, s.LastDownTime = now, s.LastDownPt = pt;
      }
      break;
    }
    default:
      break;
  }
  if (msg == WM_MOUSEWHEEL || msg == WM_MOUSEHWHEEL) {
    // The wheel turns the focused window (its delta in the high word); positions are screen points.
    HWND focus = GetFocus();
    PostInputMessage(focus ? focus : target, msg, keys, PointParam(pt));
    return;
  }
  TControl* under = s.CaptureControl ? s.CaptureControl : ControlUnder(target, client);
  if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) HintInputCancel();
  UpdateMouseControl(under);
  PostInputMessage(target, msg, keys, PointParam(client));
  // The platform's answer to a right release: the context menu request, in screen points.
  if (msg == WM_RBUTTONUP) PostInputMessage(target, WM_CONTEXTMENU, target, PointParam(pt));
}

void TInputRouter::KeyEvent(HWND wnd, UINT msg, Word vk, Cardinal modifiers, const String& text) {
  auto& s = In();
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) HintInputCancel();
  if (MoveTrackKey(msg, vk)) {
    if (msg == WM_KEYUP) s.Keys[vk & 0xFF] = 0;  // no modifier stays down after the move
    return;
  }
  HWND target = wnd ? wnd : GetFocus();
  // Keys go to the window that has the focus when they are read from the queue (a key handler
  // may move it before the next key is read), unless a window of their own takes them.
  bool toFocus = !wnd;
  // An open popup takes its navigation keys while its owner keeps the focus.
  if (HWND popup = msg == WM_CHAR || msg == WM_SYSCHAR ? 0 : PopupKeyTarget(vk)) target = popup, toFocus = false;
  // An open menu takes every key.
  HWND menu = MenuSessionKeyTarget();
  if (menu) target = menu, toFocus = false;
  if (!target) target = GetActiveWindow();
  if (!target) return;
  auto post = [&](UINT m, WPARAM w, LPARAM l) {
    if (toFocus)
      PostKeyboardInput(m, w, l);
    else
      PostInputMessage(target, m, w, l);
  };
  if (msg == WM_CHAR || msg == WM_SYSCHAR) {
    for (Char ch : text) post(msg, ch, 1);
    return;
  }
  bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
  s.Keys[vk & 0xFF] = down ? 0x80 : 0;
  if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) s.Keys[vk & 0xFF] = down ? 0x80 : 0;
  bool alt = IsDown(VK_MENU);
  UINT m = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt || vk == VK_MENU ? WM_SYSKEYUP : WM_KEYUP);
  // Ctrl with AltGr is Ctrl+Alt, as on the platform, yet no system key: its character types.
  const bool withAlt = alt || (modifiers & kKeyCtrlAltGr);
  LPARAM data = 1 | (withAlt ? (1 << 29) : 0) | (down ? 0 : static_cast<LPARAM>(0xC0000000u));
  // The key's character goes with its key-down, whose translation posts it to the window that
  // took the key; one that is more than a character follows the key to the focus.
  const bool carried = down && (text.size() == 1 || (text.size() == 2 && IsHighHalf(text[0])));
  if (carried) data = KeyDataWithChar(data, text[0], text.size() == 2 ? text[1] : 0);
  post(m, vk, data);
  if (down && !carried)
    for (Char ch : text) post(alt ? WM_SYSCHAR : WM_CHAR, ch, 1);
  // Alt pressed and released alone is the keyboard's way into the menu bar.
  bool altUp = !down && vk == VK_MENU && s.AltAlone;
  s.AltAlone = down && vk == VK_MENU && !menu;
  if (altUp) PostInputMessage(TopLevelOf(target), WM_SYSCOMMAND, SC_KEYMENU, 0);
}

void TInputRouter::FocusEvent(HWND wnd, bool gained) {
  if (gained) SetActiveWindow(wnd);
  else if (GetActiveWindow() == wnd) SetActiveWindow(0);
}
void TInputRouter::KeyStateEvent(Cardinal keys) {
  auto& s = In();
  const std::pair<Integer, Cardinal> modifiers[] = {{VK_SHIFT, MK_SHIFT}, {VK_CONTROL, MK_CONTROL}, {VK_MENU, kKeyStateAlt}};
  for (auto [vk, bit] : modifiers) s.Keys[vk] = (keys & bit) ? 0x80 : 0;
  // Alt let go elsewhere opens no menu here.
  if (!(keys & kKeyStateAlt)) s.AltAlone = false;
}
void TInputRouter::CloseEvent(HWND wnd) { PostMessage(wnd, WM_SYSCOMMAND, SC_CLOSE, 0); }
void TInputRouter::ConfigureEvent(HWND wnd, const TRect& b) {
  SetWindowPos(wnd, 0, b.Left, b.Top, b.Width(), b.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}
void TInputRouter::StateEvent(HWND wnd, TNativeShowState state) {
  PlatformShowState(wnd, state == TNativeShowState::Maximized   ? SW_SHOWMAXIMIZED
                         : state == TNativeShowState::Minimized ? SW_SHOWMINIMIZED
                                                                : SW_SHOWNORMAL);
}
// The top-level surface keeps every painted pixel (a form's client is usually all children
// clipped away, so a repaint of the form alone would show nothing): the exposed part is shown
// from it. What still waits for its paint shows when that paint ends.
void TInputRouter::ExposeEvent(HWND wnd, const TRect& area) {
  if (_cairo_surface* surface = GetWindowSurface(wnd))
    GuiBackend().Present(wnd, surface, area);
  else
    RedrawWindow(wnd, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// --- Shift states and hooks ---

TShiftState KeyboardStateToShiftState() {
  TShiftState s = 0;
  if (IsDown(VK_SHIFT)) s |= ssShift;
  if (IsDown(VK_CONTROL)) s |= ssCtrl;
  if (IsDown(VK_MENU)) s |= ssAlt;
  if (IsDown(VK_LBUTTON)) s |= ssLeft;
  if (IsDown(VK_RBUTTON)) s |= ssRight;
  if (IsDown(VK_MBUTTON)) s |= ssMiddle;
  return s;
}
TShiftState KeysToShiftState(Word keys) {
  TShiftState s = 0;
  if (keys & MK_SHIFT) s |= ssShift;
  if (keys & MK_CONTROL) s |= ssCtrl;
  if (keys & MK_LBUTTON) s |= ssLeft;
  if (keys & MK_RBUTTON) s |= ssRight;
  if (keys & MK_MBUTTON) s |= ssMiddle;
  if (IsDown(VK_MENU)) s |= ssAlt;
  return s;
}
TShiftState KeyDataToShiftState(LPARAM keyData) {
  TShiftState s = 0;
  if (IsDown(VK_SHIFT)) s |= ssShift;
  if (IsDown(VK_CONTROL)) s |= ssCtrl;
  if (keyData & (1 << 29)) s |= ssAlt;
  return s;
}

void SetApplicationHooks(TAppShortCutHook shortCut, TAppExceptionHook exception) {
  gAppShortCut = shortCut;
  gAppException = exception;
}

bool HandleWndProcException(TObject* sender) {
  if (!gAppException) return false;
  gAppException(sender);
  return true;
}

namespace {
TControlGoneHook gControlGone = nullptr;
}
void SetControlGoneHook(TControlGoneHook hook) { gControlGone = hook; }

void ControlDestroying(TControl* control) {
  auto& s = In();
  if (s.MouseControl == control) s.MouseControl = nullptr;
  if (s.CaptureControl == control) s.CaptureControl = nullptr;
  HintControlGone(control);
  if (gControlGone) gControlGone(control);
}

void ControlLeavingParent(TWinControl* control) {
  if (gControlGone) gControlGone(control);
}

TWinControl* TopWinControl(TControl* control) {
  if (!control) return nullptr;
  TControl* c = control;
  while (c->Parent()) c = c->Parent();
  return dynamic_cast<TWinControl*>(c);
}

TWinControl* FindVCLWindow(HWND wnd) {
  for (; wnd; wnd = (GetWindowLong(wnd, GWL_STYLE) & WS_CHILD) ? GetParent(wnd) : 0)
    if (TWinControl* c = FindControl(wnd)) return c;
  return nullptr;
}

// --- TControl: the mouse ---

bool TControl::MouseCapture() {
  if (auto* w = dynamic_cast<TWinControl*>(this)) return w->HandleAllocated() && GetCapture() == w->fHandle;
  return In().CaptureControl == this;
}

void TControl::SetMouseCapture(bool value) {
  if (MouseCapture() == value) return;
  if (!value) {
    ReleaseCapture();
    return;
  }
  if (auto* w = dynamic_cast<TWinControl*>(this)) {
    SetCapture(w->Handle());
  } else if (fParent) {
    SetCapture(fParent->Handle());
    In().CaptureControl = this;
  }
}

void TControl::SendCancelMode(TControl* sender) {
  if (TWinControl* form = TopWinControl(this)) form->CancelModeFrom(sender);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}
void TControl::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}
void TControl::MouseMove(TShiftState shift, Integer x, Integer y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::DoMouseDown(TMessage& msg, TMouseButton button, TShiftState shift) {
  TPoint p = ParamPoint(msg.LParam);
  MouseDown(button, static_cast<TShiftState>(KeysToShiftState(static_cast<Word>(msg.WParam)) | shift), p.X, p.Y);
}
void TControl::DoMouseUp(TMessage& msg, TMouseButton button) {
  TPoint p = ParamPoint(msg.LParam);
  MouseUp(button, KeysToShiftState(static_cast<Word>(msg.WParam)), p.X, p.Y);
}

void TControl::WMLButtonDown(TMessage& msg) {
  SendCancelMode(this);
  VCL_INHERITED(msg);
  if (fControlStyle & csCaptureMouse) SetMouseCapture(true);
  if (fControlStyle & csClickEvents) fControlState |= csClicked;
  TControlGuard guard(this);
  DoMouseDown(msg, mbLeft, 0);
  // An automatic drag waits for the mouse to move; a release before that stays a click.
  if (!guard.Gone() && fDragMode == dmAutomatic) BeginDrag(false);
}

void TControl::WMLButtonDblClk(TMessage& msg) {
  SendCancelMode(this);
  VCL_INHERITED(msg);
  if (fControlStyle & csCaptureMouse) SetMouseCapture(true);
  TControlGuard guard(this);
  if (fControlStyle & csClickEvents) DblClick();
  if (guard.Gone()) return;
  DoMouseDown(msg, mbLeft, ssDouble);
  if (!guard.Gone() && fDragMode == dmAutomatic) BeginDrag(false);
}

void TControl::WMLButtonUp(TMessage& msg) {
  VCL_INHERITED(msg);
  if (fControlStyle & csCaptureMouse) SetMouseCapture(false);
  if (fControlState & csClicked) {
    fControlState &= ~csClicked;
    // A release outside the control is no click; a click handler may free the control.
    TControlGuard guard(this);
    if (GetClientRect().Contains(ParamPoint(msg.LParam))) Click();
    if (guard.Gone()) return;
  }
  DoMouseUp(msg, mbLeft);
}

void TControl::WMRButtonDown(TMessage& msg) {
  SendCancelMode(this);
  VCL_INHERITED(msg);
  DoMouseDown(msg, mbRight, 0);
}
void TControl::WMRButtonUp(TMessage& msg) {
  VCL_INHERITED(msg);
  DoMouseUp(msg, mbRight);
}
void TControl::WMMouseMove(TMessage& msg) {
  VCL_INHERITED(msg);
  TPoint p = ParamPoint(msg.LParam);
  MouseMove(KeysToShiftState(static_cast<Word>(msg.WParam)), p.X, p.Y);
}
bool TControl::DoMouseWheel(TShiftState shift, Integer delta, TPoint pos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, shift, delta, pos, handled);
  return handled;
}

void TControl::CMMouseWheel(TMessage& msg) {
  TPoint pos = ParamPoint(msg.LParam);
  auto delta = static_cast<int16_t>((msg.WParam >> 16) & 0xFFFF);
  if (DoMouseWheel(KeysToShiftState(static_cast<Word>(msg.WParam & 0xFFFF)), delta, pos)) {
    msg.Result = 1;
    return;
  }
  // Unhandled: the parent has its turn.
  if (fParent) msg.Result = fParent->Perform(CM_MOUSEWHEEL, msg.WParam, msg.LParam);
}

void TControl::WMMouseWheel(TMessage& msg) {
  // The focused control's window gets the wheel; a graphic child is not asked.
  if (!Perform(CM_MOUSEWHEEL, msg.WParam, msg.LParam)) VCL_INHERITED(msg);
}

// Screen points of input map through the window records (which hold outer rectangles).
TPoint InputToClient(TControl* c, TPoint pt) {
  if (auto* w = dynamic_cast<TWinControl*>(c); w && w->HandleAllocated()) {
    ::ScreenToClient(w->Handle(), &pt);
  } else if (c->Parent() && c->Parent()->HandleAllocated()) {
    ::ScreenToClient(c->Parent()->Handle(), &pt);
    pt = TPoint{SatSub(pt.X, c->Left()), SatSub(pt.Y, c->Top())};
  }
  return pt;
}

void TControl::WMContextMenu(TMessage& msg) {
  TPoint pt = ParamPoint(msg.LParam);
  bool handled = false;
  if (OnContextPopup) OnContextPopup(this, InputToClient(this, pt), handled);
  if (handled) return;
  if (PopupContextMenu(pt)) return;
  if (fParent) fParent->Perform(WM_CONTEXTMENU, msg.WParam, msg.LParam);
}

void TControl::CMMouseEnter(TMessage& msg) {
  if (fParent) fParent->Perform(CM_MOUSEENTER, 0, msg.LParam);
  if (msg.LParam == reinterpret_cast<LPARAM>(this) && OnMouseEnter) OnMouseEnter(this);
}
void TControl::CMMouseLeave(TMessage& msg) {
  if (fParent) fParent->Perform(CM_MOUSELEAVE, 0, msg.LParam);
  if (msg.LParam == reinterpret_cast<LPARAM>(this) && OnMouseLeave) OnMouseLeave(this);
}

// --- TWinControl: graphic children, focus, tab order ---

TControl* TWinControl::ControlAtPos(const TPoint& pos, bool allowDisabled, bool allowWinControls) {
  for (auto it = fControls.rbegin(); it != fControls.rend(); ++it) {
    TControl* c = *it;
    if (!allowWinControls && dynamic_cast<TWinControl*>(c)) continue;
    if (!c->Visible() || (!allowDisabled && !c->Enabled())) continue;
    if (c->BoundsRect().Contains(pos)) return c;
  }
  return nullptr;
}

bool TWinControl::IsControlMouseMsg(TMessage& msg) {
  TControl* c = In().CaptureControl;
  if (c && c->Parent() != this) c = nullptr;
  TPoint p = ParamPoint(msg.LParam);
  if (!c && !GetCapture()) c = ControlAtPos(p, false);
  if (!c) return false;
  UINT m = msg.Msg;
  // A graphic child without double clicks sees a second press.
  if (m == WM_LBUTTONDBLCLK && !(c->ControlStyle() & csDoubleClicks)) m = WM_LBUTTONDOWN;
  TMessage sub{m, msg.WParam, MakeLParam(SatSub(p.X, c->Left()), SatSub(p.Y, c->Top())), 0};
  c->fWindowProc(sub);
  msg.Result = sub.Result;
  return true;
}

bool TWinControl::DoHandleStyleMessage(TMessage& msg) { return OfferStyleHook(msg); }

void TWinControl::WndProc(TMessage& msg) {
  if (DoHandleStyleMessage(msg)) return;
  switch (msg.Msg) {
    case WM_SETFOCUS:
      // The form moves its focus fields first; a nested change cancels this one.
      if (TWinControl* form = TopWinControl(this); form && !form->SetFocusedControl(this)) return;
      break;
    case WM_KILLFOCUS:
      if (fControlState & csFocusing) return;
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      if (IsControlMouseMsg(msg)) return;
      break;
    default:
      break;
  }
  TControl::WndProc(msg);
}

bool TWinControl::CanFocus() {
  for (TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  TWinControl* top = TopWinControl(this);
  return top && top->Visible();
}

bool TWinControl::Focused() { return fHandle && GetFocus() == fHandle; }

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  ::SetFocus(Handle());
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
  for (TWinControl* c : fTabList) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

namespace {
// Whether any of the control shows: not placed wholly outside a parent's client area, where
// nobody could see what the keys do to it. A parent with scroll bars brings it into view.
bool InSight(TControl* c) {
  for (; c->Parent(); c = c->Parent()) {
    TWinControl* parent = c->Parent();
    if (parent->HandleAllocated() && (GetWindowLong(parent->Handle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL))) continue;
    const TRect bounds = c->BoundsRect(), client = parent->GetClientRect();
    if (bounds.Right <= client.Left || bounds.Left >= client.Right || bounds.Bottom <= client.Top ||
        bounds.Top >= client.Bottom)
      return false;
  }
  return true;
}
}  // namespace

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  // A control made by a control it lies in that holds no controls of the form (a grid's
  // in-place editor) moves on from its maker: Shift+Tab goes before the grid, not back into
  // it. Any other control moves on from itself, tab stop or not.
  if (checkTabStop && current && !current->TabStop())
    for (TWinControl* p = current->Parent(); p && p != this; p = p->Parent())
      if (p == current->Owner() && !(p->ControlStyle() & csAcceptsControls)) {
        current = p;
        break;
      }
  Integer count = static_cast<Integer>(list.size());
  auto it = std::find(list.begin(), list.end(), current);
  Integer start = it == list.end() ? (goForward ? count - 1 : 0) : static_cast<Integer>(it - list.begin());
  Integer i = start;
  do {
    i = goForward ? (i + 1) % count : (i + count - 1) % count;
    TWinControl* c = list[i];
    if (c == current) break;
    if ((!checkTabStop || (c->TabStop() && InSight(c))) && (!checkParent || c->Parent() == this) && c->CanFocus())
      return c;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
  if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop)) next->SetFocus();
}

// --- TWinControl: the key path ---

void TWinControl::KeyDown(Word& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}
void TWinControl::KeyUp(Word& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}
void TWinControl::KeyPress(Char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}
void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

bool TWinControl::DoKeyDown(TMessage& msg) {
  TWinControl* form = TopWinControl(this);
  if (form && form != this && form->WantsKeyPreview() && form->DoKeyDown(msg)) return true;
  Word key = static_cast<Word>(msg.WParam);
  KeyDown(key, KeyDataToShiftState(msg.LParam));
  msg.WParam = key;
  return key == 0;
}

bool TWinControl::DoKeyUp(TMessage& msg) {
  TWinControl* form = TopWinControl(this);
  if (form && form != this && form->WantsKeyPreview() && form->DoKeyUp(msg)) return true;
  Word key = static_cast<Word>(msg.WParam);
  KeyUp(key, KeyDataToShiftState(msg.LParam));
  msg.WParam = key;
  return key == 0;
}

bool TWinControl::DoKeyPress(TMessage& msg) {
  TWinControl* form = TopWinControl(this);
  if (form && form != this && form->WantsKeyPreview() && form->DoKeyPress(msg)) return true;
  Char ch = static_cast<Char>(msg.WParam);
  KeyPress(ch);
  msg.WParam = ch;
  return ch == 0;
}

bool TWinControl::IsMenuKey(TMessage& msg) {
  for (TWinControl* c = this; c; c = c->Parent())
    if (c->PopupMenuShortCut(msg)) return true;
  TWinControl* form = TopWinControl(this);
  if (form && form->IsShortCut(msg)) return true;
  return gAppShortCut && gAppShortCut(msg);
}

void TWinControl::CNKeyDown(TMessage& msg) {
  msg.Result = 1;
  if (IsMenuKey(msg)) return;
  if (Perform(CM_CHILDKEY, msg.WParam, reinterpret_cast<LPARAM>(this))) return;
  LRESULT mask = 0;
  switch (msg.WParam) {
    case VK_TAB:
      mask = DLGC_WANTTAB;
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      mask = DLGC_WANTARROWS;
      break;
    case VK_RETURN:
    case VK_EXECUTE:
    case VK_ESCAPE:
    case VK_CANCEL:
      mask = DLGC_WANTALLKEYS;
      break;
    default:
      break;
  }
  // The key goes along, as a multi-line edit wants every key but Escape.
  MSG key{Handle(), WM_KEYDOWN, msg.WParam, msg.LParam};
  if (mask && !Perform(CM_WANTSPECIALKEY, msg.WParam, 0) &&
      !(Perform(WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&key)) & mask))
    if (TWinControl* form = TopWinControl(this); form && form->Perform(CM_DIALOGKEY, msg.WParam, msg.LParam))
      return;
  msg.Result = 0;
}

void TWinControl::CNKeyUp(TMessage& msg) { msg.Result = 0; }

void TWinControl::CNChar(TMessage& msg) {
  msg.Result = 1;
  if (!(Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS))
    if (TWinControl* form = TopWinControl(this); form && form->Perform(CM_DIALOGCHAR, msg.WParam, msg.LParam))
      return;
  msg.Result = 0;
}

void TWinControl::WMKeyDown(TMessage& msg) {
  if (DoKeyDown(msg)) return;
  // The menu key and Shift+F10 ask for the context menu, as from the keyboard.
  TShiftState shift = KeyDataToShiftState(msg.LParam);
  if (msg.WParam == VK_APPS || (msg.WParam == VK_F10 && shift == ssShift)) {
    Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Handle()), PointParam(TPoint{-1, -1}));
    return;
  }
  // F10 alone: the keyboard's way into the form's menu bar.
  if (msg.WParam == VK_F10 && shift == 0)
    if (TWinControl* top = TopWinControl(this); top && top->HandleAllocated()) {
      SendMessage(top->Handle(), WM_SYSCOMMAND, SC_KEYMENU, 0);
      return;
    }
  VCL_INHERITED(msg);
}
void TWinControl::WMKeyUp(TMessage& msg) {
  if (!DoKeyUp(msg)) VCL_INHERITED(msg);
}
void TWinControl::WMChar(TMessage& msg) {
  if (!DoKeyPress(msg)) VCL_INHERITED(msg);
}
void TWinControl::CMEnter(TMessage&) { DoEnter(); }
void TWinControl::CMExit(TMessage&) { DoExit(); }
void TWinControl::CMDialogKey(TMessage& msg) { Broadcast(msg); }
void TWinControl::CMDialogChar(TMessage& msg) { Broadcast(msg); }
void TWinControl::CMFocusChanged(TMessage& msg) { Broadcast(msg); }
void TWinControl::WMNotify(TMessage& msg) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(msg.LParam);
  TWinControl* child = hdr ? FindControl(hdr->hwndFrom) : nullptr;
  if (child && child != this) {
    msg.Result = child->Perform(CN_NOTIFY, msg.WParam, msg.LParam);
    return;
  }
  VCL_INHERITED(msg);
}

void TWinControl::WMCommand(TMessage& msg) {
  TWinControl* child = msg.LParam ? FindControl(static_cast<HWND>(msg.LParam)) : nullptr;
  if (child && child != this) {
    msg.Result = child->Perform(CN_COMMAND, msg.WParam, msg.LParam);
    return;
  }
  VCL_INHERITED(msg);
}
void TWinControl::WMItemMessage(TMessage& msg) {
  // Owner-draw messages name their sender: they go back to it as CN_ messages.
  // So do scroll messages from a child (an up-down, a scroll bar control), which name it in lParam.
  HWND from = 0;
  if ((msg.Msg == WM_HSCROLL || msg.Msg == WM_VSCROLL) && msg.LParam) from = static_cast<HWND>(msg.LParam);
  if (msg.Msg == WM_DRAWITEM && msg.LParam) from = reinterpret_cast<const DRAWITEMSTRUCT*>(msg.LParam)->hwndItem;
  if (msg.Msg == WM_MEASUREITEM && msg.LParam) from = reinterpret_cast<const MEASUREITEMSTRUCT*>(msg.LParam)->hwndItem;
  TWinControl* child = from ? FindControl(from) : nullptr;
  if (child && child != this) {
    msg.Result = child->Perform(CN_BASE + msg.Msg, msg.WParam, msg.LParam);
    return;
  }
  VCL_INHERITED(msg);
}
void TWinControl::CMChildKey(TMessage& msg) {
  if (fParent) msg.Result = fParent->Perform(CM_CHILDKEY, msg.WParam, msg.LParam);
}

void TWinControl::RegisterInputMessages() {
  RegisterMessageHandlers(TControl::StaticClass(),
                          {PM_MESSAGE(WM_LBUTTONDOWN, TControl::WMLButtonDown),
                           PM_MESSAGE(WM_LBUTTONDBLCLK, TControl::WMLButtonDblClk),
                           PM_MESSAGE(WM_LBUTTONUP, TControl::WMLButtonUp),
                           PM_MESSAGE(WM_RBUTTONDOWN, TControl::WMRButtonDown),
                           PM_MESSAGE(WM_RBUTTONUP, TControl::WMRButtonUp),
                           PM_MESSAGE(WM_MOUSEMOVE, TControl::WMMouseMove),
                           PM_MESSAGE(CM_MOUSEENTER, TControl::CMMouseEnter),
                           PM_MESSAGE(CM_MOUSEWHEEL, TControl::CMMouseWheel),
                           PM_MESSAGE(WM_MOUSEWHEEL, TControl::WMMouseWheel),
                           PM_MESSAGE(WM_CONTEXTMENU, TControl::WMContextMenu),
                           PM_MESSAGE(CM_MOUSELEAVE, TControl::CMMouseLeave)});
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CN_KEYDOWN, TWinControl::CNKeyDown),
                                          PM_MESSAGE(CN_SYSKEYDOWN, TWinControl::CNKeyDown),
                                          PM_MESSAGE(CN_KEYUP, TWinControl::CNKeyUp),
                                          PM_MESSAGE(CN_CHAR, TWinControl::CNChar),
                                          PM_MESSAGE(WM_KEYDOWN, TWinControl::WMKeyDown),
                                          PM_MESSAGE(WM_SYSKEYDOWN, TWinControl::WMKeyDown),
                                          PM_MESSAGE(WM_KEYUP, TWinControl::WMKeyUp),
                                          PM_MESSAGE(WM_SYSKEYUP, TWinControl::WMKeyUp),
                                          PM_MESSAGE(WM_CHAR, TWinControl::WMChar),
                                          PM_MESSAGE(CM_ENTER, TWinControl::CMEnter),
                                          PM_MESSAGE(CM_EXIT, TWinControl::CMExit),
                                          PM_MESSAGE(CM_DIALOGKEY, TWinControl::CMDialogKey),
                                          PM_MESSAGE(CM_DIALOGCHAR, TWinControl::CMDialogChar),
                                          PM_MESSAGE(CM_FOCUSCHANGED, TWinControl::CMFocusChanged),
                                          PM_MESSAGE(WM_COMMAND, TWinControl::WMCommand),
                                          PM_MESSAGE(WM_DRAWITEM, TWinControl::WMItemMessage),
                                          PM_MESSAGE(WM_MEASUREITEM, TWinControl::WMItemMessage),
                                          PM_MESSAGE(WM_HSCROLL, TWinControl::WMItemMessage),
                                          PM_MESSAGE(WM_VSCROLL, TWinControl::WMItemMessage),
                                          PM_MESSAGE(WM_NOTIFY, TWinControl::WMNotify),
                                          PM_MESSAGE(CM_CHILDKEY, TWinControl::CMChildKey)});
}
