// The input state of the GUI thread (focus, capture, activation, key states, the caret) and
// the router that turns platform input into queued window messages: mouse input goes to the
// capture or the deepest enabled visible window under the point, after WM_NCHITTEST and
// WM_SETCURSOR; keys go to the focus. Input exists for our own windows only.
#pragma once

#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/win/WinApi.h"

constexpr LRESULT DLGC_WANTARROWS = 0x1, DLGC_WANTTAB = 0x2, DLGC_WANTALLKEYS = 0x4, DLGC_WANTMESSAGE = 0x4,
                  DLGC_HASSETSEL = 0x8, DLGC_DEFPUSHBUTTON = 0x10, DLGC_UNDEFPUSHBUTTON = 0x20,
                  DLGC_RADIOBUTTON = 0x40, DLGC_WANTCHARS = 0x80, DLGC_STATIC = 0x100, DLGC_BUTTON = 0x2000;
constexpr WPARAM MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10;
constexpr WPARAM WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2;
constexpr LRESULT MA_ACTIVATEANDEAT = 2, MA_NOACTIVATE = 3, MA_NOACTIVATEANDEAT = 4;
constexpr Integer WHEEL_DELTA = 120;
constexpr UINT MB_OK = 0, MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
               MB_ICONASTERISK = 0x40;
// The platform's double-click limits.
constexpr Cardinal kDoubleClickTime = 500;
constexpr Integer kDoubleClickDistance = 4;

HWND GetFocus();
// WM_KILLFOCUS to the old window, WM_SETFOCUS to the new one (its top-level window is
// activated first); 0 for a disabled, hidden or stale window.
HWND SetFocus(HWND wnd);
HWND GetCapture();
HWND SetCapture(HWND wnd);
bool ReleaseCapture();
HWND GetActiveWindow();
// WM_ACTIVATE (WA_INACTIVE) to the old active window, then WM_ACTIVATE to the new one.
HWND SetActiveWindow(HWND wnd);
HWND GetForegroundWindow();
bool SetForegroundWindow(HWND wnd);
// Top-level windows of this thread, topmost first (GetWindow's order).
HWND GetLastActivePopup(HWND wnd);
HWND GetDesktopWindow();
// Bit 15 set while the key is down.
int16_t GetKeyState(Integer vk);
int16_t GetAsyncKeyState(Integer vk);
bool GetCursorPos(TPoint* pt);
bool SetCursorPos(Integer x, Integer y);
HWND WindowFromPoint(const TPoint& screen);
HWND ChildWindowFromPoint(HWND parent, const TPoint& client);
// WINDOWPLACEMENT's flags: a minimized window comes back maximized.
constexpr Cardinal WPF_RESTORETOMAXIMIZED = 2;
struct WINDOWPLACEMENT {
  Cardinal length = sizeof(WINDOWPLACEMENT);
  Cardinal flags = 0;
  Integer showCmd = 0;
  TPoint ptMinPosition{-1, -1};
  TPoint ptMaxPosition{-1, -1};
  TRect rcNormalPosition;
};
// The normal rectangle is the window's (screen coordinates for top-level windows); the show
// command is the window's state, shown or hidden.
bool GetWindowPlacement(HWND wnd, WINDOWPLACEMENT* placement);
bool SetWindowPlacement(HWND wnd, const WINDOWPLACEMENT* placement);
bool MessageBeep(UINT type);
bool Beep(Cardinal frequency, Cardinal duration);

// The caret, recorded for tests.
struct TCaretRecord {
  HWND Wnd = 0;
  TPoint Pos;
  Integer Width = 0, Height = 0;
  bool Visible = false;
};
bool CreateCaret(HWND wnd, void* bitmap, Integer width, Integer height);
bool DestroyCaret();
bool ShowCaret(HWND wnd);
bool HideCaret(HWND wnd);
bool SetCaretPos(Integer x, Integer y);
TCaretRecord GetCaretRecord();

// The router: the platform's events become queued messages, as the system's own input
// would arrive. Mouse points are in screen coordinates; `topLevel` is the native window
// the platform saw the event in (0: the top-level window under the point).
class TInputRouter final : public IGuiEventSink {
 public:
  void MouseEvent(HWND topLevel, UINT msg, TPoint pt, Cardinal keys) override;
  // WM_KEYDOWN/WM_KEYUP (WM_SYS* while Alt is down) with the key; WM_CHAR with the text,
  // one message per UTF-16 unit.
  void KeyEvent(HWND wnd, UINT msg, Word vk, Cardinal modifiers, const String& text) override;
  void FocusEvent(HWND wnd, bool gained) override;
  void KeyStateEvent(Cardinal keys) override;
  void CloseEvent(HWND wnd) override;
  void ConfigureEvent(HWND wnd, const TRect& bounds) override;
  void StateEvent(HWND wnd, TNativeShowState state) override;
  void ExposeEvent(HWND wnd, const TRect& area) override;
};
TInputRouter& InputRouter();
// Forgets the focus, capture, key states, clicks and the mouse-over control (tests).
void ResetInputState();
