// The backend interface: screen facts, native top-level windows, the event pump and a few
// services. Chosen at start by PELLAM_GUI_BACKEND ("headless" or "x11"); without it, x11
// when $DISPLAY is set and the X11 backend is linked in, headless otherwise (and whenever
// the display cannot be opened). Headless is the tests' platform.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "sys/vcl/win/WinTypes.h"

typedef struct _cairo_surface cairo_surface_t;

struct TMonitorInfo {
  TRect Bounds;
  TRect WorkArea;
  bool Primary = false;
};

enum class TNativeWindowKind { Form, Popup, Hint };

// How a top-level window stands: in its own bounds, minimized or maximized.
enum class TNativeShowState { Normal, Minimized, Maximized };

// Alt among the keys of IGuiEventSink::KeyStateEvent (beside MK_SHIFT and MK_CONTROL).
constexpr Cardinal kKeyStateAlt = 0x10000;
// Among a key's modifiers in IGuiEventSink::KeyEvent: Ctrl and AltGr held together, which the
// platform gives as Ctrl+Alt: the key is no shortcut of Ctrl's, and types AltGr's character.
constexpr Cardinal kKeyCtrlAltGr = 0x20000;

// Events from the platform (input, focus, close, configure, expose).
class IGuiEventSink {
 public:
  virtual void MouseEvent(HWND wnd, UINT msg, TPoint pt, Cardinal keys) = 0;
  virtual void KeyEvent(HWND wnd, UINT msg, Word vk, Cardinal modifiers, const String& text) = 0;
  virtual void FocusEvent(HWND wnd, bool gained) = 0;
  // The modifiers held now, as the keyboard itself tells (MK_SHIFT, MK_CONTROL, kKeyStateAlt):
  // one let go while another program had the keyboard is up here too.
  virtual void KeyStateEvent(Cardinal keys) = 0;
  virtual void CloseEvent(HWND wnd) = 0;
  virtual void ConfigureEvent(HWND wnd, const TRect& bounds) = 0;
  // The window manager put the window in that state (it comes before the bounds it gave it).
  virtual void StateEvent(HWND, TNativeShowState) {}
  virtual void ExposeEvent(HWND wnd, const TRect& area) = 0;

 protected:
  ~IGuiEventSink() = default;
};

class IGuiBackend {
 public:
  virtual ~IGuiBackend() = default;
  virtual String Name() const = 0;
  // True once the platform went away (the display closed): modal loops end with mrCancel.
  virtual bool Lost() const { return false; }
  // Frees what is left of a lost connection, on the thread that saw it go (the platform's
  // library may keep that thread's hold on it); nothing more reaches the platform after.
  virtual void ReleaseLost() {}

  // Screen
  virtual std::vector<TMonitorInfo> Monitors() = 0;
  virtual Integer ScreenPixelsPerInch() = 0;
  virtual TPoint CursorPos() = 0;
  virtual Cardinal DoubleClickTime() = 0;

  // Native windows (top-level forms, popups and hints only)
  virtual void CreateNativeWindow(HWND wnd, TNativeWindowKind kind, const TRect& bounds, HWND owner,
                                  Cardinal flags) = 0;
  virtual void SetBounds(HWND wnd, const TRect& bounds) = 0;
  virtual void Show(HWND wnd, bool activate) = 0;
  virtual void Hide(HWND wnd) = 0;
  virtual void SetTitle(HWND wnd, const String& title) = 0;
  virtual void Destroy(HWND wnd) = 0;
  // The window stays above its owner (0: none) and goes with it; modal forms are transient.
  virtual void SetTransientFor(HWND, HWND /*owner*/) {}
  // Raises the shown window above the others and gives it the keyboard, as the window a
  // modal child came from gets both back when the child is gone.
  virtual void Activate(HWND) {}
  // 255 opaque.
  virtual void SetAlpha(HWND, Byte /*alpha*/) {}
  virtual void SetTopMost(HWND, bool) {}
  // The cursor shape shown over the window (the framework's cursor numbers, crDefault 0).
  virtual void SetCursor(HWND, Integer /*cursor*/) {}
  // Shows the area of the window's surface (in window coordinates) on the screen.
  virtual void Present(HWND, cairo_surface_t*, const TRect& /*area*/) {}
  // While on, the platform's pointer and keys go to this window (a capture or a popup); a
  // press outside the program's windows comes to it too.
  virtual void GrabInput(HWND, bool /*grab*/) {}
  // Off while a menu runs, whose letters are plain: a dead key or Compose sequence under way is
  // dropped, and a dead key or the Compose key pressed meanwhile is dropped at once, composing
  // nothing. On again starts afresh.
  virtual void SetKeyComposition(bool /*on*/) {}
  // A press on the caption or the sizing frame (at `screen`, with `button` held) asks the
  // platform's window manager to move the form (`hit` HTCAPTION) or size it by that frame
  // part (HTLEFT..HTBOTTOMRIGHT); true when it took the drag (the changes then come as
  // ConfigureEvent), false when the layer moves or sizes the window itself.
  virtual bool BeginMoveDrag(HWND, TPoint /*screen*/, Integer /*button*/, Integer /*hit*/) { return false; }
  // Asks the platform's window manager to show the top-level window in that state, as its
  // title's buttons do; a window not shown yet opens so. True when the manager takes it: the
  // bounds it gives then come as ConfigureEvent, its answer as StateEvent. False where the
  // layer places the window itself (a window that cannot be minimized stays as it is).
  virtual bool SetShowState(HWND, TNativeShowState) { return false; }

  // Events go to the sink the window layer installs.
  virtual void SetEventSink(IGuiEventSink* sink) = 0;

  // Pump (main thread): Wait blocks until Wake or timeoutMs (~0u: no limit); on virtual
  // time it may move the clock to the end of the timeout instead. Wake is safe from any
  // thread. DispatchPending delivers the platform's queued events; true when it did.
  virtual void Wait(Cardinal timeoutMs) = 0;
  virtual void Wake() = 0;
  virtual bool DispatchPending() = 0;

  // Services
  virtual String ClipboardText() = 0;
  virtual void SetClipboardText(const String& text) = 0;
  virtual void Beep() = 0;
};

// The process's backend (made on first use from PELLAM_GUI_BACKEND).
IGuiBackend& GuiBackend();
// ReleaseLost on the process's backend, if one was made and its connection is lost.
void ReleaseLostGuiBackend();
// Installs a backend (tests); returns the previous one.
std::unique_ptr<IGuiBackend> SetGuiBackend(std::unique_ptr<IGuiBackend> backend);
std::unique_ptr<IGuiBackend> CreateHeadlessBackend();
// The X11 backend's maker, installed by its target (null: not linked in).
using TGuiBackendFactory = std::unique_ptr<IGuiBackend> (*)();
void SetX11BackendFactory(TGuiBackendFactory factory);

// A virtual clock for tests: installed through os::SetTickSource; time moves only by
// Advance, or when the headless backend's Wait jumps to the end of its timeout.
class TVirtualClock {
 public:
  explicit TVirtualClock(UInt64 start = 1000000);
  ~TVirtualClock();  // restores the real clock
  TVirtualClock(const TVirtualClock&) = delete;
  TVirtualClock& operator=(const TVirtualClock&) = delete;
  void Advance(UInt64 ms);
  UInt64 Now() const;
};
// True while a virtual clock is installed.
bool VirtualClockActive();
void AdvanceVirtualClock(UInt64 ms);

// What the headless backend knows of a native window.
struct THeadlessWindow {
  TNativeWindowKind Kind = TNativeWindowKind::Form;
  TRect Bounds;
  HWND Owner = 0;
  String Title;
  bool Visible = false;
  bool Activated = false;  // the last Show asked for activation
  Byte Alpha = 255;
  bool TopMost = false;
  Integer Cursor = 0;
  Integer Presents = 0;
  TRect LastPresent;
  Integer MoveDrags = 0;  // caption drags asked of the platform
  TPoint MoveDragAt;
  Integer MoveDragHit = 0;  // the last one's frame part (HTCAPTION: a move)
  Integer Iconifies = 0;  // minimizes asked of the platform
  TNativeShowState State = TNativeShowState::Normal;  // the last state asked for
};
struct THeadlessCounters {
  Integer Beeps = 0;
  Integer Waits = 0;
  Integer Wakes = 0;
  std::vector<HWND> NativeWindows;
  std::map<HWND, THeadlessWindow> Windows;
  HWND Grab = 0;  // the window holding the input grab
  bool KeyComposition = true;  // SetKeyComposition's last word
  // The shown windows, bottom first (a shown or activated one goes on top), and the one that
  // was last given the keyboard (0 once it is hidden).
  std::vector<HWND> Stack;
  HWND Active = 0;
  bool WindowManagerMoves = false;  // answer caption and frame drags as a window manager that takes them
};
// The headless backend's records; null when another backend is installed.
THeadlessCounters* HeadlessCounters();

void InitializeGuiBackend();
void FinalizeGuiBackend();
