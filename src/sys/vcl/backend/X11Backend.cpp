#include "sys/vcl/backend/X11Backend.h"
#include "sys/vcl/backend/X11Compose.h"

// The framework's headers first: Xlib's macros (KeyPress, None) come after them.
#include "sys/os/Clock.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Saturate.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/win/Messages.h"
#include "sys/vcl/win/WinApi.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

bool X11IsModalForm(HWND wnd);
HWND X11TopLevelOf(HWND wnd);
HWND X11ModalFormOver(HWND wnd);

namespace {

// Protocol errors of our connection (a requestor window gone, a race with the window
// manager) are expected and ignored; other connections' errors go to the handler before us.
XErrorHandler gPreviousErrorHandler = nullptr;
std::atomic<Display*> gOwnDisplay{nullptr};
int IgnoreOwnErrors(Display* dpy, XErrorEvent* e) {
  if (dpy == gOwnDisplay.load()) return 0;
  return gPreviousErrorHandler ? gPreviousErrorHandler(dpy, e) : 0;
}

// When the connection breaks Xlib would end the process (the host's): for our connection
// the backend is marked lost instead; other connections keep the handler before us.
XIOErrorHandler gPreviousIoHandler = nullptr;
int KeepProcessOnIoError(Display* dpy) {
  if (dpy == gOwnDisplay.load()) return 0;
  return gPreviousIoHandler ? gPreviousIoHandler(dpy) : 0;
}
void MarkLost(Display*, void* lost) { static_cast<std::atomic<bool>*>(lost)->store(true); }

void InstallHandlers(Display* dpy) {
  gOwnDisplay.store(dpy);
  XErrorHandler prev = XSetErrorHandler(&IgnoreOwnErrors);
  if (prev != &IgnoreOwnErrors) gPreviousErrorHandler = prev;
  XIOErrorHandler prevIo = XSetIOErrorHandler(&KeepProcessOnIoError);
  if (prevIo != &KeepProcessOnIoError) gPreviousIoHandler = prevIo;
}

// Gives the handlers back when they are still ours.
void RemoveHandlers() {
  gOwnDisplay.store(nullptr);
  XErrorHandler mine = XSetErrorHandler(gPreviousErrorHandler);
  if (mine != &IgnoreOwnErrors) XSetErrorHandler(mine);
  XIOErrorHandler mineIo = XSetIOErrorHandler(gPreviousIoHandler);
  if (mineIo != &KeepProcessOnIoError) XSetIOErrorHandler(mineIo);
}

// Xlib writes to the server's socket; once the server is gone a write raises SIGPIPE, which
// would end the host's process. Without touching the process's signal actions: while the
// backend calls Xlib, SIGPIPE is blocked on the calling thread, and one raised meanwhile is
// taken before the thread's mask is given back (the write then fails and the connection is
// marked lost). Nested guards leave it to the outermost.
class TPipeGuard {
 public:
  TPipeGuard() : fRestore(Block()) {}

 private:
  struct TRestore {
    sigset_t Pipe, Before;
    bool Own, Restore;
    void operator()() const {
      if (!Restore) return;
      sigset_t pending;
      if (Own && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
        timespec zero{};
        sigtimedwait(&Pipe, nullptr, &zero);
      }
      pthread_sigmask(SIG_SETMASK, &Before, nullptr);
    }
  };
  static TRestore Block() {
    TRestore r{};
    sigemptyset(&r.Pipe);
    sigaddset(&r.Pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &r.Pipe, &r.Before);
    sigset_t pending;
    sigpending(&pending);
    r.Own = !sigismember(&r.Before, SIGPIPE) && !sigismember(&pending, SIGPIPE);
    r.Restore = !sigismember(&r.Before, SIGPIPE);
    return r;
  }
  TScopeExit<TRestore> fRestore;
};

struct TKeyMap {
  KeySym Sym;
  Word Vk;
};
constexpr TKeyMap kKeys[] = {
    {XK_BackSpace, VK_BACK},    {XK_Tab, VK_TAB},         {XK_ISO_Left_Tab, VK_TAB},   {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},   {XK_Escape, VK_ESCAPE},   {XK_space, VK_SPACE},        {XK_Delete, VK_DELETE},
    {XK_KP_Delete, VK_DELETE},  {XK_Insert, VK_INSERT},   {XK_KP_Insert, VK_INSERT},   {XK_Home, VK_HOME},
    {XK_KP_Home, VK_HOME},      {XK_End, VK_END},         {XK_KP_End, VK_END},         {XK_Prior, VK_PRIOR},
    {XK_KP_Prior, VK_PRIOR},    {XK_Next, VK_NEXT},       {XK_KP_Next, VK_NEXT},       {XK_Left, VK_LEFT},
    {XK_KP_Left, VK_LEFT},      {XK_Right, VK_RIGHT},     {XK_KP_Right, VK_RIGHT},     {XK_Up, VK_UP},
    {XK_KP_Up, VK_UP},          {XK_Down, VK_DOWN},       {XK_KP_Down, VK_DOWN},       {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},     {XK_Control_L, VK_CONTROL}, {XK_Control_R, VK_CONTROL}, {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},        {XK_Meta_L, VK_MENU},     {XK_Meta_R, VK_MENU},
    {XK_Caps_Lock, VK_CAPITAL}, {XK_Num_Lock, VK_NUMLOCK}, {XK_Scroll_Lock, VK_SCROLL}, {XK_Pause, VK_PAUSE},
    {XK_Print, VK_SNAPSHOT},    {XK_Super_L, VK_LWIN},    {XK_Super_R, VK_RWIN},       {XK_Menu, VK_APPS},
    {XK_Help, VK_HELP},         {XK_KP_Multiply, VK_MULTIPLY}, {XK_KP_Add, VK_ADD},    {XK_KP_Separator, VK_SEPARATOR},
    {XK_KP_Subtract, VK_SUBTRACT}, {XK_KP_Decimal, VK_DECIMAL}, {XK_KP_Divide, VK_DIVIDE}, {XK_KP_Begin, VK_CLEAR},
    {XK_semicolon, 0xBA},       {XK_colon, 0xBA},         {XK_equal, 0xBB},            {XK_plus, 0xBB},
    {XK_comma, 0xBC},           {XK_less, 0xBC},          {XK_minus, 0xBD},            {XK_underscore, 0xBD},
    {XK_period, 0xBE},          {XK_greater, 0xBE},       {XK_slash, 0xBF},            {XK_question, 0xBF},
    {XK_grave, 0xC0},           {XK_asciitilde, 0xC0},    {XK_bracketleft, 0xDB},      {XK_braceleft, 0xDB},
    {XK_backslash, 0xDC},       {XK_bar, 0xDC},           {XK_bracketright, 0xDD},     {XK_braceright, 0xDD},
    {XK_apostrophe, 0xDE},      {XK_quotedbl, 0xDE},
};

// What the platform's key translation gives a key pressed with Ctrl (Shift held or not): a
// control character, or nothing (0).
Char CtrlCharacter(Word vk, bool shift) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<Char>(vk - 'A' + 1);
  constexpr Word kOpenBracket = 0xDB, kBackslash = 0xDC, kCloseBracket = 0xDD, kMinus = 0xBD;
  if (!shift) {
    if (vk == kOpenBracket) return 0x1B;
    if (vk == kBackslash) return 0x1C;
    if (vk == kCloseBracket) return 0x1D;
  } else {
    if (vk == '6') return 0x1E;  // Ctrl+^
    if (vk == kMinus) return 0x1F;  // Ctrl+_
  }
  return 0;
}

}  // namespace

// The virtual key of a key symbol (0: none).
Word X11KeySymToVk(unsigned long sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<Word>(sym - XK_a + 'A');
  if (sym >= XK_A && sym <= XK_Z) return static_cast<Word>(sym);
  if (sym >= XK_0 && sym <= XK_9) return static_cast<Word>(sym);
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<Word>(VK_NUMPAD0 + (sym - XK_KP_0));
  if (sym >= XK_F1 && sym <= XK_F24) return static_cast<Word>(VK_F1 + (sym - XK_F1));
  for (const TKeyMap& k : kKeys)
    if (k.Sym == sym) return k.Vk;
  return 0;
}

namespace {

// _NET_WM_MOVERESIZE's direction for a caption or frame part; -1 for other parts.
long MoveResizeDirection(Integer hit) {
  switch (hit) {
    case HTTOPLEFT: return 0;
    case HTTOP: return 1;
    case HTTOPRIGHT: return 2;
    case HTRIGHT: return 3;
    case HTBOTTOMRIGHT: return 4;
    case HTBOTTOM: return 5;
    case HTBOTTOMLEFT: return 6;
    case HTLEFT: return 7;
    case HTCAPTION: return 8;
    default: return -1;
  }
}

unsigned int XCursorShapeOf(Integer cursor) {
  switch (cursor) {
    case -3: return XC_crosshair;
    case -4: return XC_xterm;
    case -6: return XC_bottom_left_corner;
    case -7: case -15: return XC_sb_v_double_arrow;
    case -8: return XC_bottom_right_corner;
    case -9: case -14: return XC_sb_h_double_arrow;
    case -10: return XC_sb_up_arrow;
    case -11: case -17: case -19: return XC_watch;
    case -12: case -16: return XC_fleur;
    case -13: case -18: return XC_X_cursor;
    case -20: return XC_question_arrow;
    case -21: return XC_hand2;
    case -22: return XC_fleur;
    default: return XC_left_ptr;
  }
}

struct TXWindow {
  Window Id = 0;
  TNativeWindowKind Kind = TNativeWindowKind::Form;
  bool OverrideRedirect = false;
  TRect Bounds;
  cairo_surface_t* Surface = nullptr;
  bool Mapped = false;
  bool FocusOnMap = false;
  Time FocusAsked = CurrentTime;  // the server's time when the program asked for it
  bool Sizeable = false;  // a border the person may drag; the others keep their size
  UInt64 Shown = 0;  // the order of the last Show; 0 while hidden
  HWND Owner = 0;    // the transient owner when it is a window of ours
  bool OnTop = false;  // asked to stay on top
  TNativeShowState Wanted = TNativeShowState::Normal;  // what the manager was asked for
  TNativeShowState State = TNativeShowState::Normal;   // what the layer knows: asked or answered
};

// A clipboard text sent to another program in pieces (INCR): each piece follows the
// requestor's delete of the one before, an empty piece ends it.
struct TOutgoingTransfer {
  Window Requestor = 0;
  Atom Property = 0;
  Atom Type = 0;
  std::shared_ptr<const std::string> Bytes;  // shared by the transfers of one copy
  size_t At = 0;
  UInt64 Deadline = 0;  // on the layer's clock
  long KeptMask = 0;    // what we watched on the requestor's window before, given back at the end
};

// A requestor that takes no piece for this long is given up.
constexpr UInt64 kTransferTimeoutMs = 5000;
// Pieces stay below this even where the server takes larger requests, so that a
// requestor reads a large text in several replies rather than one.
constexpr size_t kMaxPiece = 256 * 1024;

constexpr long kEventMask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | FocusChangeMask | StructureNotifyMask | PropertyChangeMask |
                            KeymapStateMask;

class TX11Backend final : public IGuiBackend {
 public:
  explicit TX11Backend(Display* dpy) : fDpy(dpy) {
    fScreen = DefaultScreen(dpy);
    fRoot = RootWindow(dpy, fScreen);
    XSetIOErrorExitHandler(dpy, &MarkLost, &fLost);
    InstallHandlers(dpy);
    fWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING", "_NET_WM_STATE",
                           "_NET_WM_STATE_MODAL", "_NET_WM_STATE_ABOVE", "_NET_WM_WINDOW_OPACITY", "CLIPBOARD",
                           "TARGETS", "TEXT", "_PELLAM_SELECTION", "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WORKAREA", "text/plain;charset=utf-8", "INCR",
                           "_PELLAM_TIME"};
    static_assert(sizeof(names) / sizeof(names[0]) == kAtomCount);
    XInternAtoms(dpy, const_cast<char**>(names), kAtomCount, False, fAtoms);
    const char* wm[] = {"_MOTIF_WM_HINTS", "_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK", "_NET_WM_MOVERESIZE",
                        "_NET_ACTIVE_WINDOW", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
                        "_NET_WM_STATE_HIDDEN", "WM_STATE", "_NET_CLIENT_LIST_STACKING"};
    static_assert(sizeof(wm) / sizeof(wm[0]) == kWmAtomCount);
    XInternAtoms(dpy, const_cast<char**>(wm), kWmAtomCount, False, fWm);
    // The clipboard's own window: never shown.
    fUtility = XCreateSimpleWindow(dpy, fRoot, -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(dpy, fUtility, PropertyChangeMask);
    // cairo's per-display state, finished with the connection.
    cairo_surface_t* probe = cairo_xlib_surface_create(dpy, fUtility, DefaultVisual(dpy, fScreen), 1, 1);
    fDevice = cairo_device_reference(cairo_surface_get_device(probe));
    cairo_surface_destroy(probe);
    // The desktop's double-click time where its resources give one, else the usual.
    double click = Resource("pellam.multiClickTime", "Pellam.MultiClickTime");
    if (click >= 100 && click <= 5000) fDoubleClick = static_cast<Cardinal>(std::lround(click));
  }

  ~TX11Backend() override {
    CloseConnection();
    RemoveHandlers();
    close(fWakeFd);
  }

  void ReleaseLost() override {
    if (fLost.load()) CloseConnection();
  }

  String Name() const override { return u"x11"; }
  bool Lost() const override { return fLost.load(); }

  // Xinerama's screens, else RandR's monitors, else the root window; the work area where
  // the desktop publishes one is cut to each monitor.
  std::vector<TMonitorInfo> Monitors() override {
    TPipeGuard guard;
    std::vector<TMonitorInfo> out;
    if (fLost.load()) return {TMonitorInfo{Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1080), true}};
    TRect work;
    bool haveWork = WorkArea(work);
    auto add = [&](TRect b, bool primary) {
      TRect w = haveWork ? IntersectRect(b, work) : b;
      out.push_back({b, w.IsEmpty() ? b : w, primary});
    };
    int n = 0;
    if ((fMonitorSources & kXinerama) && XineramaIsActive(fDpy)) {
      if (XineramaScreenInfo* screens = XineramaQueryScreens(fDpy, &n)) {
        for (int i = 0; i < n; ++i)
          add(Bounds(screens[i].x_org, screens[i].y_org, screens[i].width, screens[i].height), i == 0);
        XFree(screens);
      }
    }
    if (out.empty() && (fMonitorSources & kRandr) && HasRandrMonitors()) {
      if (XRRMonitorInfo* monitors = XRRGetMonitors(fDpy, fRoot, True, &n)) {
        for (int i = 0; i < n; ++i)
          if (monitors[i].width > 0 && monitors[i].height > 0)
            add(Bounds(monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height), monitors[i].primary != 0);
        XRRFreeMonitors(monitors);
        // Without a primary one marked, the first is.
        if (!out.empty() && std::none_of(out.begin(), out.end(), [](const TMonitorInfo& m) { return m.Primary; }))
          out.front().Primary = true;
      }
    }
    if (out.empty()) {
      TRect b = Rect(0, 0, DisplayWidth(fDpy, fScreen), DisplayHeight(fDpy, fScreen));
      out.push_back({b, haveWork ? work : b, true});
    }
    return out;
  }

  Integer ScreenPixelsPerInch() override {
    if (fDpi) return fDpi;  // asked for every metric: the known answer touches no signal mask
    TPipeGuard guard;
    fDpi = 96;
    if (fLost.load()) return fDpi;
    double d = Resource("Xft.dpi", "Xft.Dpi");
    if (d >= 48 && d <= 480) fDpi = static_cast<Integer>(std::lround(d));
    return fDpi;
  }

  TPoint CursorPos() override {
    TPipeGuard guard;
    if (fLost.load()) return {};
    Window r, c;
    int rx = 0, ry = 0, wx, wy;
    unsigned int mask;
    XQueryPointer(fDpy, fRoot, &r, &c, &rx, &ry, &wx, &wy, &mask);
    return {rx, ry};
  }
  Cardinal DoubleClickTime() override { return fDoubleClick; }

  void CreateNativeWindow(HWND wnd, TNativeWindowKind kind, const TRect& asked, HWND owner, Cardinal flags) override {
    TPipeGuard guard;
    CheckAlive();
    TXWindow w;
    w.Kind = kind;
    // A captioned popup is a dialog form, managed like the other forms; the others (lists,
    // menus, hints) are override-redirect and never take the focus.
    bool captioned = (flags & WS_CAPTION) == WS_CAPTION;
    w.OverrideRedirect = kind == TNativeWindowKind::Hint || (kind == TNativeWindowKind::Popup && !captioned);
    w.Bounds = FitX(asked);
    const TRect& b = w.Bounds;
    if (b != asked) fRefit.push_back(wnd);
    XSetWindowAttributes a{};
    a.override_redirect = w.OverrideRedirect;
    a.event_mask = kEventMask;
    a.background_pixel = WhitePixel(fDpy, fScreen);
    a.bit_gravity = NorthWestGravity;
    w.Id = XCreateWindow(fDpy, fRoot, b.Left, b.Top, Dim(b.Width()), Dim(b.Height()), 0, CopyFromParent, InputOutput,
                         CopyFromParent, CWOverrideRedirect | CWEventMask | CWBackPixel | CWBitGravity, &a);
    if (!w.OverrideRedirect) {
      Atom del = fAtoms[aWmDeleteWindow];
      XSetWMProtocols(fDpy, w.Id, &del, 1);
      XWMHints hints{};
      hints.flags = InputHint;
      hints.input = True;
      XSetWMHints(fDpy, w.Id, &hints);
      w.Sizeable = (flags & WS_THICKFRAME) != 0;
      // The form paints its own caption and frame: the manager's would be a second one.
      // Only the decorations go; the manager's functions (move, close) stay.
      long motif[5] = {kMotifDecorationsGiven, 0, 0, 0, 0};
      XChangeProperty(fDpy, w.Id, fWm[wMotifHints], fWm[wMotifHints], 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(motif), 5);
      if ((flags & WS_POPUP) && captioned) {
        Atom dialog = fAtoms[aTypeDialog];
        XChangeProperty(fDpy, w.Id, fAtoms[aWindowType], XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&dialog), 1);
      }
    }
    w.Surface = cairo_xlib_surface_create(fDpy, w.Id, DefaultVisual(fDpy, fScreen), Dim(b.Width()), Dim(b.Height()));
    fByX[w.Id] = wnd;
    fWindows[wnd] = w;
    if (!w.OverrideRedirect) SetSizeHints(wnd, false);
    if (owner) SetTransientFor(wnd, owner);
    XFlush(fDpy);
  }

  void SetBounds(HWND wnd, const TRect& asked) override {
    TPipeGuard guard;
    TXWindow* w = Find(wnd);
    if (!w || asked == w->Bounds) return;
    const TRect b = FitX(asked);
    if (b != asked) fRefit.push_back(wnd);
    if (b == w->Bounds) return;
    w->Bounds = b;
    // A fixed size first, or the window manager would refuse the new one.
    if (!w->OverrideRedirect && (!(w = SetSizeHints(wnd)) || w->Bounds != b)) return;
    XMoveResizeWindow(fDpy, w->Id, b.Left, b.Top, Dim(b.Width()), Dim(b.Height()));
    cairo_xlib_surface_set_size(w->Surface, Dim(b.Width()), Dim(b.Height()));
    XFlush(fDpy);
  }

  void Show(HWND wnd, bool activate) override {
    TPipeGuard guard;
    CheckAlive();
    TXWindow* w = Find(wnd);
    if (!w) return;
    if (!w->OverrideRedirect) {
      if (!(w = SetSizeHints(wnd))) return;  // the constraints may have changed since
      // Modal forms say so before they map, as window managers read the state then.
      if (X11IsModalForm(wnd)) {
        // A modal form whose owner is no window of ours (the application's hidden one)
        // stays above the form the person was working in.
        if (!w->Owner) {
          HWND over = fActive && fActive != wnd ? fActive : LastShownForm(wnd);
          if (TXWindow* o = over ? Find(over) : nullptr) XSetTransientForHint(fDpy, w->Id, o->Id);
        }
      }
      OpeningState(wnd, *w);
    }
    // Asked now: a map heard of after the keyboard went elsewhere (another program, the
    // manager's choice) takes nothing back, as the server refuses a focus older than its last change.
    w->FocusOnMap = activate && !w->OverrideRedirect;
    if (w->FocusOnMap) w->FocusAsked = ServerTime();
    w->Shown = ++fShowSeq;
    XMapRaised(fDpy, w->Id);
    if (w->Mapped && w->FocusOnMap) XSetInputFocus(fDpy, w->Id, RevertToParent, w->FocusAsked);
    XFlush(fDpy);
  }

  void Hide(HWND wnd) override {
    TPipeGuard guard;
    TXWindow* w = Find(wnd);
    if (!w) return;
    XUnmapWindow(fDpy, w->Id);
    w->Mapped = false;
    w->Shown = 0;
    XFlush(fDpy);
  }

  void SetTitle(HWND wnd, const String& title) override {
    TPipeGuard guard;
    TXWindow* w = Find(wnd);
    if (!w) return;
    UTF8String u = StringToUTF8(title);
    XChangeProperty(fDpy, w->Id, fAtoms[aNetWmName], fAtoms[aUtf8String], 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(u.data()), static_cast<int>(u.size()));
    XStoreName(fDpy, w->Id, u.c_str());
    XFlush(fDpy);
  }

  void Destroy(HWND wnd) override {
    TPipeGuard guard;
    auto it = fWindows.find(wnd);
    if (it == fWindows.end()) return;
    if (fGrab == wnd) GrabInput(wnd, false);
    if (fLost.load()) {
      if (it->second.Surface) cairo_surface_destroy(it->second.Surface);
    } else {
      DropWindow(it->second);
      XFlush(fDpy);
    }
    fByX.erase(it->second.Id);
    fWindows.erase(it);
    if (fActive == wnd) fActive = 0;
  }

  void SetTransientFor(HWND wnd, HWND owner) override {
    TPipeGuard guard;
    TXWindow* w = Find(wnd);
    if (!w) return;
    HWND top = owner ? X11TopLevelOf(owner) : 0;
    TXWindow* o = top && top != wnd ? Find(top) : nullptr;
    w->Owner = o ? top : 0;
    if (o)
      XSetTransientForHint(fDpy, w->Id, o->Id);
    else
      XDeleteProperty(fDpy, w->Id, XA_WM_TRANSIENT_FOR);
    XFlush(fDpy);
  }

  void SetAlpha(HWND wnd, Byte alpha) override {
    TPipeGuard guard;
    TXWindow* w = Find(wnd);
    if (!w) return;
    if (alpha == 255) {
      XDeleteProperty(fDpy, w->Id, fAtoms[aOpacity]);
    } else {
      unsigned long v = static_cast<unsigned long>(alpha) * 0x01010101ul;
      XChangeProperty(fDpy, w->Id, fAtoms[aOpacity], XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&v), 1);
    }
    XFlush(fDpy);
  }

  void SetTopMost(HWND wnd, bool topMost) override {
    TPipeGuard guard;
    TXWindow* w = Find(wnd);
    if (!w || w->OverrideRedirect) return;
    w->OnTop = topMost;
    if (!w->Mapped) {
      // Unmapped: the state property is read at the next map.
      if (topMost) {
        Atom above = fAtoms[aStateAbove];
        XChangeProperty(fDpy, w->Id, fAtoms[aWmState], XA_ATOM, 32, PropModeAppend,
                        reinterpret_cast<unsigned char*>(&above), 1);
      }
    } else {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = w->Id;
      e.xclient.message_type = fAtoms[aWmState];
      e.xclient.format = 32;
      e.xclient.data.l[0] = topMost ? 1 : 0;
      e.xclient.data.l[1] = static_cast<long>(fAtoms[aStateAbove]);
      e.xclient.data.l[3] = 1;
      XSendEvent(fDpy, fRoot, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }
    XFlush(fDpy);
  }

  void SetCursor(HWND wnd, Integer cursor) override {
    TPipeGuard guard;
    TXWindow* w = Find(wnd);
    if (!w) return;
    if (cursor == 0) {
      XUndefineCursor(fDpy, w->Id);
    } else {
      unsigned int shape = XCursorShapeOf(cursor);
      Cursor& c = fCursors[shape];
      if (!c) c = XCreateFontCursor(fDpy, shape);
      XDefineCursor(fDpy, w->Id, c);
    }
    XFlush(fDpy);
  }

  void Present(HWND wnd, cairo_surface_t* surface, const TRect& area) override {
    TPipeGuard guard;
    TXWindow* w = Find(wnd);
    if (!w || !surface || !w->Mapped) return;
    cairo_surface_flush(surface);
    if (PutPixels(*w, surface, area)) return;
    cairo_t* cr = cairo_create(w->Surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_rectangle(cr, area.Left, area.Top, area.Width(), area.Height());
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(w->Surface);
    XFlush(fDpy);
  }

  void GrabInput(HWND wnd, bool grab) override {
    TPipeGuard guard;
    TXWindow* w = Find(wnd);
    if (!w) return;
    if (grab) {
      // Only a popup takes the pointer from the others; inside our own forms the layer's
      // capture is enough. A popup just shown is mapped already (no manager stands between).
      // Our own windows keep their events; a press anywhere else comes to the popup.
      if (!w->OverrideRedirect || !(w->Mapped || w->Shown)) return;
      XGrabPointer(fDpy, w->Id, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                   GrabModeAsync, None, None, CurrentTime);
      fGrab = wnd;
    } else if (fGrab == wnd) {
      XUngrabPointer(fDpy, CurrentTime);
      fGrab = 0;
    }
    XFlush(fDpy);
  }

  // Taken up by the next key, on the thread that reads the keys (a menu's may be another).
  void SetKeyComposition(bool on) override {
    fComposeOn.store(on);
    fComposeChanged.store(true);
  }

  bool BeginMoveDrag(HWND wnd, TPoint screen, Integer button, Integer hit) override {
    long direction = MoveResizeDirection(hit);
    TPipeGuard guard;
    TXWindow* w = Find(wnd);
    if (direction < 0 || !w || w->OverrideRedirect || !ManagerSupports(fWm[wMoveResize])) return false;
    // The manager grabs the pointer for the drag, which the press's own grab would refuse.
    XUngrabPointer(fDpy, CurrentTime);
    fGrab = 0;
    // A button already up (a quick click, a tap) asks for no move: the manager would wait for
    // a release that has come and gone, the window following the pointer.
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    const unsigned int held = button == 1 ? Button1Mask : button == 2 ? Button2Mask : Button3Mask;
    if (XQueryPointer(fDpy, fRoot, &root, &child, &rootX, &rootY, &x, &y, &mask) && !(mask & held)) return true;
    SendMoveResize(w->Id, screen, direction, button);
    fMoveDrag = wnd;
    return true;
  }

  // _NET_WM_MOVERESIZE to the manager; kMoveResizeCancel ends a drag it began.
  static constexpr long kMoveResizeCancel = 11;
  void SendMoveResize(Window id, TPoint screen, long direction, Integer button) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = id;
    e.xclient.message_type = fWm[wMoveResize];
    e.xclient.format = 32;
    e.xclient.data.l[0] = screen.X;
    e.xclient.data.l[1] = screen.Y;
    e.xclient.data.l[2] = direction;
    e.xclient.data.l[3] = button;
    e.xclient.data.l[4] = 1;  // asked by an application
    XSendEvent(fDpy, fRoot, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(fDpy);
  }

  void Activate(HWND wnd) override {
    TPipeGuard guard;
    TXWindow* w = Find(wnd);
    if (!w || w->OverrideRedirect || !w->Mapped) return;
    AskActive(*w);
  }

  // A manager restacks and focuses its clients itself when asked (an iconified one comes back
  // then); without one the window is raised and focused here, or as it maps. `at`: the server
  // time of what asked for it, so that a keyboard given elsewhere since stays there.
  void AskActive(TXWindow& w, Time at = CurrentTime) {
    if (ManagerSupports(fWm[wActiveWindow])) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = w.Id;
      e.xclient.message_type = fWm[wActiveWindow];
      e.xclient.format = 32;
      e.xclient.data.l[0] = 1;  // asked by an application
      e.xclient.data.l[1] = static_cast<long>(at);
      fActivation = {w.Id, NextRequest(fDpy)};
      XSendEvent(fDpy, fRoot, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    } else if (w.Mapped) {
      XRaiseWindow(fDpy, w.Id);
      XSetInputFocus(fDpy, w.Id, RevertToParent, at);
    } else {
      w.FocusOnMap = true;
      w.FocusAsked = at != CurrentTime ? at : ServerTime();
    }
    XFlush(fDpy);
  }

  // The server's time now, from the PropertyNotify of an empty append to our own window's
  // property; CurrentTime when none comes within a second.
  Time ServerTime() {
    XChangeProperty(fDpy, fUtility, fAtoms[aTime], XA_STRING, 8, PropModeAppend, nullptr, 0);
    XFlush(fDpy);
    struct TStamp {
      Window Id;
      Atom Property;
    } stamp{fUtility, fAtoms[aTime]};
    const auto isStamp = [](Display*, XEvent* e, XPointer arg) -> Bool {
      const auto* s = reinterpret_cast<const TStamp*>(arg);
      return e->type == PropertyNotify && e->xproperty.window == s->Id && e->xproperty.atom == s->Property;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    XEvent e;
    while (!fLost.load()) {
      if (XCheckIfEvent(fDpy, &e, isStamp, reinterpret_cast<XPointer>(&stamp))) return e.xproperty.time;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pollfd fd{ConnectionNumber(fDpy), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(std::min<long long>(left, 50)));
    }
    return CurrentTime;
  }

  // The modal form over a window the person activated, clicked or asked to close comes
  // forward in its place: back from the icon (or unmapped by the manager) together with the
  // windows it stands over, which a manager iconifies with it, then raised with the keyboard.
  // `at` is the server time of the click, key or close request: the keyboard given to another
  // program after it stays there.
  void BringModalForward(HWND modal, Time at) {
    fForward.Wnd = 0;
    TXWindow* w = Find(modal);
    if (!w || w->OverrideRedirect || !w->Shown) return;
    // Brought forward since the event that asks for it: asked again, a manager would undo a
    // minimize the person does meanwhile.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(fDpy, &focus, &revert);
    // Heard of late: the keyboard moved on after what asks for it (to another program, or
    // within ours, where the news still queued decide). Only the form holding it now goes on.
    if (focus != w->Id && KeyboardMovedSince()) return;
    // The keyboard alone does not show it: a window it disables may stand above it still.
    if (focus == w->Id && w->Mapped && w->State != TNativeShowState::Minimized && AboveDisabled(modal))
      return;
    // The lowest owner first, so that each maps under the window it owns.
    const std::vector<TXWindow*> chain = OwnerChain(*w);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      TXWindow* o = *it;
      if (!o->Shown || o->OverrideRedirect || (o->Mapped && o->State != TNativeShowState::Minimized)) continue;
      o->Wanted = TNativeShowState::Normal;
      XMapWindow(fDpy, o->Id);
    }
    AskActive(*w, at);
  }

  // A click the layer took as activating its form (WM_MOUSEACTIVATE) gives the program the
  // keyboard, as the platform does. A window manager does that itself (with its own rules);
  // without one the form asks the server, at the click's time, so that a keyboard given to
  // another program after the click stays there. The wheel activates nothing.
  void FocusOnClick(HWND wnd, const XButtonEvent& b) {
    if (b.button < Button1 || b.button > Button3 || GetActiveWindow() != wnd) return;
    const TXWindow* w = Find(wnd);
    if (!w || w->OverrideRedirect || !w->Mapped || ManagerRunning()) return;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(fDpy, &focus, &revert);
    if (focus == w->Id) return;
    XSetInputFocus(fDpy, w->Id, RevertToParent, b.time);
    XFlush(fDpy);
  }

  // A window of ours lost the keyboard after the event being handled: a FocusOut still queued
  // (all that came before the last reply is).
  bool KeyboardMovedSince() {
    struct TScan {
      const TX11Backend* Self;
      bool Left;
    } scan{this, false};
    const auto lost = [](Display*, XEvent* e, XPointer arg) -> Bool {
      auto* s = reinterpret_cast<TScan*>(arg);
      if (e->type == FocusOut && !IgnoredFocusChange(e->xfocus) && s->Self->fByX.count(e->xfocus.window)) s->Left = true;
      return False;  // looked at, left queued
    };
    XEvent e;
    XCheckIfEvent(fDpy, &e, lost, reinterpret_cast<XPointer>(&scan));
    return scan.Left;
  }

  // Focus news of no change of the keyboard's window: a grab's, a child's, the pointer's.
  static bool IgnoredFocusChange(const XFocusChangeEvent& f) {
    return f.mode == NotifyGrab || f.mode == NotifyUngrab || f.detail == NotifyInferior || f.detail == NotifyPointer;
  }

  // The keyboard came to a window the modal form disabled (the manager's activation): the form
  // comes forward while the keyboard is still the program's. Once it has gone on to another
  // program, the layer takes it back only for what the person does in the program (a click, a
  // key, a close asked), never by itself later (a look that is due, a focus heard of late).
  void ForwardOnFocus(HWND modal) {
    // The manager has yet to answer the activation asked before (no focus news since): asked
    // again, its late answer would take the keyboard from wherever the person put it meanwhile.
    if (const TXWindow* w = Find(modal); w && fActivation.Id == w->Id) return;
    const Time now = ServerTime();
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(fDpy, &focus, &revert);
    if (IsOurs(focus)) BringModalForward(modal, now);
  }

  // No window the modal form disables stands above it in the manager's stacking, but one
  // kept on top where the form is not. Without the manager's list, as the layer raised it.
  bool AboveDisabled(HWND modal) {
    const TXWindow* m = Find(modal);
    const std::vector<unsigned long> order = Items(fRoot, fWm[wClientStacking], XA_WINDOW);
    const auto at = m ? std::find(order.begin(), order.end(), m->Id) : order.end();
    for (auto it = at; it != order.end(); ++it) {
      const HWND wnd = HwndOf(*it);
      const TXWindow* o = wnd ? Find(wnd) : nullptr;
      if (o && o->Mapped && o->State != TNativeShowState::Minimized && (!o->OnTop || m->OnTop) &&
          X11ModalFormOver(wnd) == modal)
        return false;
    }
    return true;
  }

  // The window and the windows of ours its WM_TRANSIENT_FOR leads to, as X holds them.
  std::vector<TXWindow*> OwnerChain(TXWindow& w) {
    std::vector<TXWindow*> chain{&w};
    for (Window id = w.Id, owner = 0; chain.size() < 16 && XGetTransientForHint(fDpy, id, &owner); id = owner) {
      TXWindow* o = Find(HwndOf(owner));
      if (!o || std::find(chain.begin(), chain.end(), o) != chain.end()) break;
      chain.push_back(o);
    }
    return chain;
  }

  // A modal form brought forward when it is due, unless the manager took it, or a window it
  // stands over, to the icon meanwhile (WM_STATE other than normal, _NET_WM_STATE_HIDDEN).
  void ForwardWhenDue() {
    if (!fForward.Wnd || os::GetTickCount64() < fForward.Due) return;
    const HWND wnd = std::exchange(fForward.Wnd, 0);
    HWND modal = Find(wnd) ? X11ModalFormOver(wnd) : 0;
    TXWindow* w = modal ? Find(modal) : nullptr;
    if (!w) return;
    for (TXWindow* o : OwnerChain(*w)) {
      std::vector<unsigned long> icccm = Items(o->Id, fWm[wIcccmState], fWm[wIcccmState]);
      std::vector<unsigned long> net = Items(o->Id, fAtoms[aWmState], XA_ATOM);
      if ((!icccm.empty() && icccm[0] != NormalState) || std::find(net.begin(), net.end(), fWm[wHidden]) != net.end())
        return;
    }
    ForwardOnFocus(modal);
  }

  // As the manager's own title buttons would: _NET_WM_STATE's maximized pair (the property
  // before the window maps, a request after), WM_CHANGE_STATE to iconify, a map to bring an
  // iconified window back. A fixed-size window, or one without a manager that maximizes, is
  // the layer's to size.
  bool SetShowState(HWND wnd, TNativeShowState state) override {
    TPipeGuard guard;
    TXWindow* w = Find(wnd);
    if (!w || w->OverrideRedirect) return false;
    const bool running = ManagerRunning();
    const bool maximizes =
        running && w->Sizeable && ManagerSupports(fWm[wMaxVert]) && ManagerSupports(fWm[wMaxHorz]);
    const bool taken = state == TNativeShowState::Maximized ? maximizes : running;
    // What the manager should say of the window from now on; where it says otherwise, the
    // layer is told.
    w->Wanted = taken ? state : TNativeShowState::Normal;
    if (!taken) {
      // The layer maximizes an iconified window itself; the manager still brings it back.
      if (running && w->Shown && w->State == TNativeShowState::Minimized) {
        w->State = TNativeShowState::Normal;
        XMapWindow(fDpy, w->Id);
        XFlush(fDpy);
      }
      return false;
    }
    if (!w->Shown) return true;  // Show says it before the map
    w->State = state;
    if (state == TNativeShowState::Minimized) {
      XIconifyWindow(fDpy, w->Id, fScreen);
    } else {
      // An iconified window comes back when it maps, also one whose iconify the manager has
      // not done yet; a mapped one stays as it is.
      XMapWindow(fDpy, w->Id);
      if (maximizes) SendMaximized(w->Id, state == TNativeShowState::Maximized);
    }
    XFlush(fDpy);
    return true;
  }

  void SetEventSink(IGuiEventSink* sink) override { fSink = sink; }

  // No guard around the poll: a SIGPIPE sent to the process meanwhile is the host's.
  void Wait(Cardinal timeoutMs) override {
    if (fLost.load()) return;
    if (DispatchPending()) return;
    pollfd fds[2] = {{ConnectionNumber(fDpy), POLLIN, 0}, {fWakeFd, POLLIN, 0}};
    int timeout = timeoutMs == ~0u ? -1 : static_cast<int>(std::min<Cardinal>(timeoutMs, 0x7FFFFFFF));
    // A running transfer's requestor may stall: wake in time to give it up.
    int deadline = NextTransferDeadline();
    if (deadline >= 0 && (timeout < 0 || deadline < timeout)) timeout = deadline;
    if (fForward.Wnd) {
      const UInt64 now = os::GetTickCount64();
      const int due = fForward.Due <= now ? 0 : static_cast<int>(fForward.Due - now);
      if (timeout < 0 || due < timeout) timeout = due;
    }
    int n = poll(fds, 2, timeout);
    if (n > 0 && (fds[1].revents & POLLIN)) {
      uint64_t v;
      (void)!read(fWakeFd, &v, sizeof v);
    }
    if (n > 0 && fds[0].revents) {
      DispatchPending();
    } else {
      TPipeGuard guard;
      DropStalledTransfers();
      ForwardWhenDue();
    }
  }

  void Wake() override {
    uint64_t one = 1;
    (void)!write(fWakeFd, &one, sizeof one);
  }

  bool DispatchPending() override {
    TPipeGuard guard;
    if (fLost.load()) return false;
    DropStalledTransfers();
    ForwardWhenDue();
    bool any = false;
    // The bounds X holds of a window the layer placed or sized beyond X's range, first: the
    // window manager's answers after them are newer.
    for (HWND wnd : std::exchange(fRefit, {}))
      if (TXWindow* w = Find(wnd); w && fSink) {
        any = true;
        fSink->ConfigureEvent(wnd, w->Bounds);
      }
    // XPending reads the connection; a broken one marks the backend lost on the way.
    while (!fLost.load() && XPending(fDpy) > 0) {
      XEvent e;
      XNextEvent(fDpy, &e);
      any = true;
      // One input event at a time: the layer routes each by the focus the one before left.
      if (Handle(e)) break;
    }
    return any;
  }

  String ClipboardText() override {
    TPipeGuard guard;
    if (fLost.load()) return String();
    if (XGetSelectionOwner(fDpy, fAtoms[aClipboard]) == fUtility) return fClipboard;
    for (Atom target : {fAtoms[aUtf8String], static_cast<Atom>(XA_STRING)}) {
      bool ok = false;
      String text = ConvertClipboard(target, ok);
      if (ok) return text;
    }
    return String();
  }

  void SetClipboardText(const String& text) override {
    TPipeGuard guard;
    if (fLost.load()) return;
    fClipboard = text;
    fClipboardUtf8.reset();
    XSetSelectionOwner(fDpy, fAtoms[aClipboard], fUtility, fLastTime);
    // A round trip: another program pasting right after the copy must find us the owner.
    XSync(fDpy, False);
  }

  void Beep() override {
    TPipeGuard guard;
    if (fLost.load()) return;
    XBell(fDpy, 0);
    XFlush(fDpy);
  }

  size_t ClipboardTransfers() const { return fTransfers.size(); }
  void SetMonitorSources(unsigned sources) { fMonitorSources = sources; }
  enum : unsigned { kXinerama = 1, kRandr = 2 };

  unsigned long XWindow(HWND wnd) {
    auto it = fWindows.find(wnd);
    return it == fWindows.end() ? 0 : it->second.Id;
  }

 private:
  enum {
    aWmProtocols, aWmDeleteWindow, aNetWmName, aUtf8String, aWmState, aStateModal, aStateAbove, aOpacity,
    aClipboard, aTargets, aText, aSelectionProp, aWindowType, aTypeDialog, aWorkArea, aTextPlainUtf8, aIncr, aTime,
    kAtomCount
  };

  // The window manager's atoms, apart from the others.
  enum {
    wMotifHints, wNetSupported, wCheck, wMoveResize, wActiveWindow, wMaxVert, wMaxHorz, wHidden, wIcccmState,
    wClientStacking, kWmAtomCount
  };
  static constexpr long kMotifDecorationsGiven = 2;

  // The 32-bit items of a window's property of the given type; empty when absent.
  std::vector<unsigned long> Items(Window window, Atom property, Atom type) {
    Atom got;
    int format = 0;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(fDpy, window, property, 0, 4096, False, type, &got, &format, &count, &after, &data) ==
            Success &&
        data && format == 32) {
      const unsigned long* items = reinterpret_cast<const unsigned long*>(data);
      out.assign(items, items + count);
    }
    if (data) XFree(data);
    return out;
  }

  // True while a window manager runs. One that went away may leave its root properties
  // behind; a running one's check window names itself.
  bool ManagerRunning() {
    std::vector<unsigned long> check = Items(fRoot, fWm[wCheck], XA_WINDOW);
    return !check.empty() && Items(check[0], fWm[wCheck], XA_WINDOW) == check;
  }

  // True when a running window manager lists `atom` in _NET_SUPPORTED.
  bool ManagerSupports(Atom atom) {
    if (!ManagerRunning()) return false;
    for (unsigned long a : Items(fRoot, fWm[wNetSupported], XA_ATOM))
      if (a == atom) return true;
    return false;
  }

  // What a manager reads as the window maps: _NET_WM_STATE (modal, above, maximized) and
  // WM_HINTS' initial state (iconic for a window asked to open minimized).
  void OpeningState(HWND wnd, TXWindow& w) {
    std::vector<Atom> states;
    if (X11IsModalForm(wnd)) states.push_back(fAtoms[aStateModal]);
    if (w.OnTop) states.push_back(fAtoms[aStateAbove]);
    if (w.Wanted == TNativeShowState::Maximized) states.insert(states.end(), {fWm[wMaxVert], fWm[wMaxHorz]});
    if (states.empty())
      XDeleteProperty(fDpy, w.Id, fAtoms[aWmState]);
    else
      XChangeProperty(fDpy, w.Id, fAtoms[aWmState], XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = w.Wanted == TNativeShowState::Minimized ? IconicState : NormalState;
    XSetWMHints(fDpy, w.Id, &hints);
    w.State = w.Wanted;
  }

  // _NET_WM_STATE's request to add or remove the maximized pair of a mapped window.
  void SendMaximized(Window id, bool on) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = id;
    e.xclient.message_type = fAtoms[aWmState];
    e.xclient.format = 32;
    e.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
    e.xclient.data.l[1] = static_cast<long>(fWm[wMaxVert]);
    e.xclient.data.l[2] = static_cast<long>(fWm[wMaxHorz]);
    e.xclient.data.l[3] = 1;  // asked by an application
    XSendEvent(fDpy, fRoot, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  }

  // The state the manager gives a shown window, from WM_STATE and _NET_WM_STATE; told to the
  // layer when it differs from the one the layer has, and wanted from then on, so that the
  // window maps in it when it is shown again. A hidden window's properties are the manager's
  // leftovers.
  void CheckState(HWND wnd, TXWindow& w) {
    if (w.OverrideRedirect || !w.Shown) return;
    std::vector<unsigned long> icccm = Items(w.Id, fWm[wIcccmState], fWm[wIcccmState]);
    std::vector<unsigned long> net = Items(w.Id, fAtoms[aWmState], XA_ATOM);
    auto has = [&](Atom a) { return std::find(net.begin(), net.end(), a) != net.end(); };
    TNativeShowState state = TNativeShowState::Normal;
    if ((!icccm.empty() && icccm[0] == IconicState) || has(fWm[wHidden]))
      state = TNativeShowState::Minimized;
    else if (has(fWm[wMaxVert]) && has(fWm[wMaxHorz]))
      state = TNativeShowState::Maximized;
    if (state == w.State) return;
    w.State = w.Wanted = state;
    if (fSink) fSink->StateEvent(wnd, state);
  }

  // RandR 1.5 or later, which lists monitors.
  bool HasRandrMonitors() {
    if (fRandr < 0) {
      int event = 0, error = 0, major = 0, minor = 0;
      fRandr = XRRQueryExtension(fDpy, &event, &error) && XRRQueryVersion(fDpy, &major, &minor) &&
                       (major > 1 || (major == 1 && minor >= 5))
                   ? 1
                   : 0;
    }
    return fRandr == 1;
  }

  // A number from the server's resource database (RESOURCE_MANAGER); 0 when absent.
  double Resource(const char* name, const char* className) {
    double out = 0;
    char* res = XResourceManagerString(fDpy);
    if (!res) return out;
    XrmInitialize();
    if (XrmDatabase db = XrmGetStringDatabase(res)) {
      char* type = nullptr;
      XrmValue v{};
      if (XrmGetResource(db, name, className, &type, &v) && v.addr) out = std::atof(v.addr);
      XrmDestroyDatabase(db);
    }
    return out;
  }

  static unsigned int Dim(Integer v) { return static_cast<unsigned int>(std::clamp<Integer>(v, 1, kMaxWindowSide)); }
  // What X can hold of the layer's bounds: a place within INT16, a size within CARD16, here at
  // most kMaxWindowSide as the layer's surfaces and track sizes (0 stays 0: the window has no
  // pixels, X one). Beyond that a window is bounded, never wrapped; the layer is told (`fRefit`).
  static TRect FitX(const TRect& b) {
    const auto place = [](Integer v) { return std::clamp<Integer>(v, -0x8000, 0x7FFF); };
    return Bounds(place(b.Left), place(b.Top), std::clamp(b.Width(), 0, kMaxWindowSide),
                  std::clamp(b.Height(), 0, kMaxWindowSide));
  }

  void CheckAlive() {
    if (fLost.load()) throw EInvalidOperation(u"The connection to the X display is lost");
  }

  // Null for unknown windows and after the display went away.
  TXWindow* Find(HWND wnd) {
    if (fLost.load()) return nullptr;
    auto it = fWindows.find(wnd);
    return it == fWindows.end() ? nullptr : &it->second;
  }

  // The usual screen (24-bit true colour, 32 bits a pixel) takes the surface's pixels as
  // they are; other visuals go through cairo.
  bool PutPixels(TXWindow& w, cairo_surface_t* surface, const TRect& area) {
    Visual* v = DefaultVisual(fDpy, fScreen);
    cairo_format_t format = cairo_image_surface_get_format(surface);
    if (DefaultDepth(fDpy, fScreen) != 24 || v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 ||
        v->blue_mask != 0xFF || (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24))
      return false;
    int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    TRect r = IntersectRect(area, Rect(0, 0, width, height));
    if (r.IsEmpty()) return true;
    XImage* img = XCreateImage(fDpy, v, 24, ZPixmap, 0, reinterpret_cast<char*>(cairo_image_surface_get_data(surface)),
                               static_cast<unsigned>(width), static_cast<unsigned>(height), 32,
                               cairo_image_surface_get_stride(surface));
    if (!img) return false;
    img->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    if (!fGc) fGc = XCreateGC(fDpy, w.Id, 0, nullptr);
    XPutImage(fDpy, w.Id, fGc, img, r.Left, r.Top, r.Left, r.Top, static_cast<unsigned>(r.Width()),
              static_cast<unsigned>(r.Height()));
    img->data = nullptr;  // the surface's
    XDestroyImage(img);
    XFlush(fDpy);
    return true;
  }

  // WM_NORMAL_HINTS: the place and size; a window whose border does not size keeps the size
  // it has. A sizeable one's limits are those of the layer's own sizing drags (WM_GETMINMAXINFO's
  // track sizes: the constraints, by default the screen), as they are, the X window holding
  // the layer's frame too; widened to the size the program gave it, which the manager would
  // take back otherwise. `ask` false while the window is made: a message would find it half made.
  // The window's record afterwards: null when the program's answer let the window go.
  TXWindow* SetSizeHints(HWND wnd, bool ask = true) {
    TXWindow* w = Find(wnd);
    const bool sized = w && w->Sizeable && ask;
    const MINMAXINFO info = sized ? GetWindowTrackSizes(wnd) : MINMAXINFO{};
    if (sized) w = Find(wnd);
    XSizeHints* size = w ? XAllocSizeHints() : nullptr;
    if (!size) return w;
    const TRect& b = w->Bounds;
    size->flags = USPosition | USSize;
    size->x = b.Left, size->y = b.Top, size->width = b.Width(), size->height = b.Height();
    Integer minW = 0, minH = 0, maxW = 0, maxH = 0;
    if (!w->Sizeable) {
      minW = maxW = b.Width(), minH = maxH = b.Height();
    } else if (sized) {
      minW = std::min(info.ptMinTrackSize.X, b.Width()), minH = std::min(info.ptMinTrackSize.Y, b.Height());
      maxW = std::max({info.ptMaxTrackSize.X, minW, b.Width()});
      maxH = std::max({info.ptMaxTrackSize.Y, minH, b.Height()});
    }
    if (minW > 0 || minH > 0) {
      size->flags |= PMinSize;
      size->min_width = static_cast<int>(std::max<Integer>(minW, 1));
      size->min_height = static_cast<int>(std::max<Integer>(minH, 1));
    }
    if (maxW > 0 || maxH > 0) {
      size->flags |= PMaxSize;
      size->max_width = maxW > 0 ? static_cast<int>(maxW) : 0x7FFF;
      size->max_height = maxH > 0 ? static_cast<int>(maxH) : 0x7FFF;
    }
    XSetWMNormalHints(fDpy, w->Id, size);
    XFree(size);
    return w;
  }

  // After a broken connection Xlib sends nothing more; these calls then only free its memory.
  // Once closed, every call finds the connection lost and stays away from it.
  void CloseConnection() {
    if (fClosed) return;
    fClosed = true;
    fLost.store(true);
    TPipeGuard guard;
    for (auto& [wnd, w] : fWindows) DropWindow(w);
    fWindows.clear();
    fByX.clear();
    for (auto& [shape, c] : fCursors) XFreeCursor(fDpy, c);
    fCursors.clear();
    if (fGc) XFreeGC(fDpy, fGc);
    XDestroyWindow(fDpy, fUtility);
    if (fDevice) {
      cairo_device_finish(fDevice);
      cairo_device_destroy(fDevice);
    }
    XCloseDisplay(fDpy);
  }

  void DropWindow(TXWindow& w) {
    if (w.Surface) cairo_surface_destroy(w.Surface);
    w.Surface = nullptr;
    XDestroyWindow(fDpy, w.Id);
  }

  bool WorkArea(TRect& out) {
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    bool ok = false;
    if (XGetWindowProperty(fDpy, fRoot, fAtoms[aWorkArea], 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32 && count >= 4) {
      const long* v = reinterpret_cast<const long*>(data);
      out = Bounds(static_cast<Integer>(v[0]), static_cast<Integer>(v[1]), static_cast<Integer>(v[2]),
                   static_cast<Integer>(v[3]));
      ok = !out.IsEmpty();
    }
    if (data) XFree(data);
    return ok;
  }

  HWND LastShownForm(HWND except) {
    HWND best = 0;
    UInt64 seq = 0;
    for (auto& [h, w] : fWindows)
      if (h != except && !w.OverrideRedirect && w.Shown > seq) best = h, seq = w.Shown;
    return best;
  }

  HWND HwndOf(Window x) {
    auto it = fByX.find(x);
    return it == fByX.end() ? 0 : it->second;
  }

  static Cardinal MouseKeys(unsigned int state) {
    Cardinal k = 0;
    if (state & Button1Mask) k |= MK_LBUTTON;
    if (state & Button3Mask) k |= MK_RBUTTON;
    if (state & Button2Mask) k |= MK_MBUTTON;
    if (state & ShiftMask) k |= MK_SHIFT;
    if (state & ControlMask) k |= MK_CONTROL;
    return k;
  }

  // True for input the layer was given.
  bool Handle(XEvent& e) {
    switch (e.type) {
      case SelectionRequest:
        ServeSelection(e.xselectionrequest);
        return false;
      case SelectionClear:
        if (e.xselectionclear.selection == fAtoms[aClipboard]) {
          fClipboard.clear();
          fClipboardUtf8.reset();  // running transfers keep their own
        }
        return false;
      case MappingNotify:
        // Another keyboard layout: the keys' symbols (and which modifier AltGr is) are read anew.
        XRefreshKeyboardMapping(&e.xmapping);
        fAltGrMask = -1;
        return false;
      case KeymapNotify:
        // Comes after each FocusIn (and EnterNotify) with the keys held then; names no window.
        KeyState(e.xkeymap.key_vector);
        return false;
      case PropertyNotify:
        if (e.xproperty.state == PropertyDelete && SendNextPiece(e.xproperty.window, e.xproperty.atom)) return false;
        break;
      case DestroyNotify:
        if (!fTransfers.empty()) DropTransfers(e.xdestroywindow.window);
        break;
      default:
        break;
    }
    HWND wnd = HwndOf(e.xany.window);
    if (!wnd) return false;
    TXWindow& w = fWindows[wnd];
    switch (e.type) {
      case MapNotify:
        w.Mapped = true;
        if (std::exchange(w.FocusOnMap, false)) XSetInputFocus(fDpy, w.Id, RevertToParent, w.FocusAsked);
        break;
      case UnmapNotify:
        w.Mapped = false;
        break;
      case Expose:
        if (fSink)
          fSink->ExposeEvent(wnd, Bounds(e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height));
        break;
      case PropertyNotify:
        if (e.xproperty.atom == fAtoms[aWmState] || e.xproperty.atom == fWm[wIcccmState]) CheckState(wnd, w);
        break;
      case ConfigureNotify: {
        // The state first: the layer keeps the bounds the window had before a maximize.
        const TRect before = w.Bounds;
        CheckState(wnd, w);
        if (!Find(wnd)) break;  // the layer let it go meanwhile
        // The layer placed the window on the state's news: these bounds are older than that.
        if (w.Bounds != before) break;
        int x = e.xconfigure.x, y = e.xconfigure.y;
        if (!e.xconfigure.send_event && !w.OverrideRedirect) {
          // A reparenting window manager reports the frame-relative place; the form wants the screen's.
          Window child;
          XTranslateCoordinates(fDpy, w.Id, fRoot, 0, 0, &x, &y, &child);
        }
        TRect b = Bounds(x, y, e.xconfigure.width, e.xconfigure.height);
        if (b != w.Bounds) {
          w.Bounds = b;
          cairo_xlib_surface_set_size(w.Surface, Dim(b.Width()), Dim(b.Height()));
          if (fSink) fSink->ConfigureEvent(wnd, b);
        }
        break;
      }
      case ClientMessage:
        if (e.xclient.message_type == fAtoms[aWmProtocols] && e.xclient.format == 32 &&
            static_cast<Atom>(e.xclient.data.l[0]) == fAtoms[aWmDeleteWindow]) {
          // A window a running modal form disabled closes nothing (the manager's close, a
          // pager's or a task bar's), now or when the modal form ends: the form comes forward.
          if (HWND modal = X11ModalFormOver(wnd))
            BringModalForward(modal, static_cast<Time>(e.xclient.data.l[1]));
          else if (fSink)
            fSink->CloseEvent(wnd);
        }
        break;
      case FocusIn:
      case FocusOut:
        if (IgnoredFocusChange(e.xfocus)) break;
        // News from after the manager had the activation asked: it answered (or will not).
        if (fActivation.Id && e.xfocus.serial >= fActivation.Serial) fActivation.Id = 0;
        if (e.type == FocusOut) fFocusLeft = {wnd, os::GetTickCount64()};
        // A window a modal form disabled is not activated (Alt+Tab, a pager, a click in it):
        // the modal form comes forward and takes the keyboard in its place. The keyboard come
        // straight from the modal form may be the manager's choice of a next window as it
        // takes the form to its icon, which it may tell only after: looked at again shortly,
        // so that the person's minimize stands until they turn to the program again.
        if (e.type == FocusIn)
          if (HWND modal = X11ModalFormOver(wnd)) {
            if (fFocusLeft.Wnd == modal && os::GetTickCount64() - fFocusLeft.At < 1000)
              fForward = {wnd, os::GetTickCount64() + kForwardCheckMs};
            else
              ForwardOnFocus(modal);
            break;
          }
        // The keyboard is back in the program's hands; but the modal form given it where it
        // stands (our focus at its map, come late) may be under the window the person activated.
        if (e.type == FocusIn && !(fForward.Wnd && Find(fForward.Wnd) && X11ModalFormOver(fForward.Wnd) == wnd))
          fForward.Wnd = 0;
        if (e.type == FocusIn)
          fActive = wnd;
        else if (fActive == wnd)
          fActive = 0;
        if (fSink) fSink->FocusEvent(wnd, e.type == FocusIn);
        if (e.type == FocusIn) {
          // The modifiers may have gone up or down while another program had the keyboard.
          char keys[32];
          XQueryKeymap(fDpy, keys);
          KeyState(keys);
        }
        return true;
      case MotionNotify:
        fLastTime = e.xmotion.time;
        // Only the latest of a run of moves counts.
        if (XEventsQueued(fDpy, QueuedAlready) > 0) {
          XEvent next;
          XPeekEvent(fDpy, &next);
          if (next.type == MotionNotify && next.xmotion.window == e.xmotion.window) break;
        }
        if (fSink) fSink->MouseEvent(wnd, WM_MOUSEMOVE, {e.xmotion.x_root, e.xmotion.y_root}, MouseKeys(e.xmotion.state));
        return true;
      case ButtonPress:
      case ButtonRelease:
        // A click in a window a modal form disabled brings the form forward, also one whose
        // window holds the keyboard already (the manager gave it on when the form went).
        if (e.type == ButtonPress)
          if (HWND modal = X11ModalFormOver(wnd)) {
            BringModalForward(modal, e.xbutton.time);
            Button(wnd, e.xbutton);
            return true;
          }
        Button(wnd, e.xbutton);
        if (e.type == ButtonPress) FocusOnClick(wnd, e.xbutton);
        return true;
      case KeyPress:
      case KeyRelease:
        Key(wnd, e.xkey);
        return true;
      default:
        break;
    }
    return false;
  }

  void Button(HWND wnd, const XButtonEvent& b) {
    fLastTime = b.time;
    // The release reached us, so the manager has not taken the drag: it is called off before
    // the manager starts it late, with the button already up.
    if (fMoveDrag && b.type == ButtonRelease) {
      TPipeGuard guard;
      if (TXWindow* w = Find(fMoveDrag)) SendMoveResize(w->Id, TPoint{b.x_root, b.y_root}, kMoveResizeCancel, 0);
      fMoveDrag = 0;
    } else if (b.type == ButtonPress) {
      fMoveDrag = 0;
    }
    if (!fSink) return;
    bool down = b.type == ButtonPress;
    TPoint pt{b.x_root, b.y_root};
    Cardinal keys = MouseKeys(b.state);
    switch (b.button) {
      case Button1:
        fSink->MouseEvent(wnd, down ? WM_LBUTTONDOWN : WM_LBUTTONUP, pt, down ? keys | MK_LBUTTON : keys & ~MK_LBUTTON);
        break;
      case Button2:
        fSink->MouseEvent(wnd, down ? WM_MBUTTONDOWN : WM_MBUTTONUP, pt, down ? keys | MK_MBUTTON : keys & ~MK_MBUTTON);
        break;
      case Button3:
        fSink->MouseEvent(wnd, down ? WM_RBUTTONDOWN : WM_RBUTTONUP, pt, down ? keys | MK_RBUTTON : keys & ~MK_RBUTTON);
        break;
      case 4:
      case 5:
      case 6:
      case 7:
        if (down) {
          // One notch is 120; up and right are positive.
          Cardinal delta = (b.button == 4 || b.button == 7) ? 120u : static_cast<Word>(-120);
          fSink->MouseEvent(wnd, b.button <= 5 ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL, pt, (delta << 16) | (keys & 0xFFFF));
        }
        break;
      default:
        break;
    }
  }

  // The modifiers held in a keymap vector (a bit per key code) to the sink.
  void KeyState(const char* keys) {
    if (!fSink) return;
    auto held = [&](std::initializer_list<KeySym> syms) {
      for (KeySym sym : syms) {
        const KeyCode code = XKeysymToKeycode(fDpy, sym);
        if (code && (keys[code / 8] & (1 << (code % 8)))) return true;
      }
      return false;
    };
    Cardinal state = 0;
    if (held({XK_Shift_L, XK_Shift_R})) state |= MK_SHIFT;
    if (held({XK_Control_L, XK_Control_R})) state |= MK_CONTROL;
    if (held({XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R})) state |= kKeyStateAlt;
    fSink->KeyStateEvent(state);
  }

  // The modifier bits the AltGr keys (ISO_Level3_Shift, Mode_switch) set, read from the
  // server's modifier map (Mod5 with the usual layouts).
  unsigned AltGrMask() {
    if (fAltGrMask >= 0) return static_cast<unsigned>(fAltGrMask);
    unsigned mask = 0;
    if (XModifierKeymap* map = XGetModifierMapping(fDpy)) {
      // Shift, Lock and Control are never AltGr, whatever else shares their keys.
      for (int mod = Mod1MapIndex; mod <= Mod5MapIndex; ++mod)
        for (int i = 0; i < map->max_keypermod; ++i) {
          const KeyCode code = map->modifiermap[mod * map->max_keypermod + i];
          if (!code) continue;
          const KeySym sym = XkbKeycodeToKeysym(fDpy, code, 0, 0);
          if (sym == XK_ISO_Level3_Shift || sym == XK_Mode_switch) mask |= 1u << mod;
        }
      XFreeModifiermap(map);
    }
    fAltGrMask = static_cast<int>(mask);
    return mask;
  }

  void Key(HWND wnd, XKeyEvent& k) {
    fLastTime = k.time;
    if (!fSink) return;
    Cardinal mods = 0;
    if (k.state & ShiftMask) mods |= MK_SHIFT;
    if (k.state & ControlMask) mods |= MK_CONTROL;
    // Ctrl held without AltGr makes the key a shortcut: it types no character of its own, only
    // the platform's control characters. AltGr's characters stay, Ctrl or not.
    const bool ctrlChord = (k.state & ControlMask) && !(k.state & AltGrMask());
    // Ctrl with AltGr is the platform's Ctrl+Alt: no shortcut of Ctrl's takes the key.
    if ((k.state & ControlMask) && (k.state & AltGrMask())) mods |= kKeyCtrlAltGr;
    // The symbol's character without Xlib's own control characters (Ctrl+3 is no Escape here).
    XKeyEvent plain = k;
    plain.state &= ~static_cast<unsigned>(ControlMask);
    KeySym sym = 0;
    char buf[64];
    const int len = XLookupString(&plain, buf, sizeof buf - 1, &sym, nullptr);
    String text;
    if (k.type == KeyPress) {
      // ASCII as Xlib gives it, whatever the locale; the rest from the symbol, as the locale's
      // character set may not hold it. Delete types nothing.
      if (len == 1 && static_cast<unsigned char>(buf[0]) < 0x80) {
        if (buf[0] != 0x7F) text.assign(1, static_cast<Char>(buf[0]));
      } else if (String own = TX11Compose::SymbolText(static_cast<std::uint32_t>(sym)); !own.empty() && own[0] >= 0x80) {
        text = std::move(own);
      }
      // A key typed while a window a modal form disables has the X focus (the manager gave it
      // at a click or Alt+Tab, the form not forward yet) is the form's, as the platform would
      // have activated the form at once: it comes forward now and takes the key.
      if (HWND modal = IsModifierKey(sym) ? 0 : X11ModalFormOver(wnd)) {
        BringModalForward(modal, k.time);
        if (GetActiveWindow() != modal) fSink->FocusEvent(modal, true);
      }
      if (fComposeChanged.exchange(false)) fCompose.Suspend(!fComposeOn.load());
      if (!IsModifierKey(sym)) {
        const unsigned accel = ((k.state & ControlMask) ? TX11Compose::kCtrl : 0) | ((k.state & Mod1Mask) ? TX11Compose::kAlt : 0);
        const TComposeResult composed = fCompose.Feed(static_cast<std::uint32_t>(sym), accel);
        // A composed character comes without a key of its own and goes to the focus.
        if (!composed.Text.empty()) fSink->KeyEvent(0, WM_CHAR, 0, 0, composed.Text);
        if (!composed.KeyGoesOn) return;
      }
    }
    Word vk = X11KeySymToVk(sym);
    // A national letter's key is known by another symbol on it (the Czech ě is the key of 2).
    for (int i = 0; !vk && !IsModifierKey(sym) && i < 4; ++i) vk = X11KeySymToVk(XLookupKeysym(&k, i));
    // Enter, Escape, Tab and Backspace get their characters from the application's translation
    // of the key, as on the platform; passing Xlib's too would type them twice.
    const bool translated = vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_TAB || vk == VK_BACK;
    if (translated) {
      text.clear();
    } else if (ctrlChord && k.type == KeyPress) {
      const Char control = CtrlCharacter(vk, k.state & ShiftMask);
      text = control ? String(1, control) : String();
    }
    // Popups never hold the X focus; their keys go where the layer routes them. A key's
    // character goes with its key-down; one that comes without a key (composed) to the focus.
    if (vk)
      fSink->KeyEvent(0, k.type == KeyPress ? WM_KEYDOWN : WM_KEYUP, vk, mods, text);
    else if (!text.empty())
      fSink->KeyEvent(0, WM_CHAR, 0, mods, text);
  }

  void ServeSelection(const XSelectionRequestEvent& r) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    reply.property = None;
    Atom property = r.property == None ? r.target : r.property;  // old clients name no property
    // We never ask ourselves (our own paste answers from memory): a request naming one of
    // our windows is forged and would write over its properties; it gets no answer.
    if (r.requestor == None || IsOurs(r.requestor)) return;
    if (r.selection == fAtoms[aClipboard] && r.owner == fUtility) {
      if (r.target == fAtoms[aTargets]) {
        Atom targets[] = {fAtoms[aTargets], fAtoms[aUtf8String], XA_STRING, fAtoms[aText], fAtoms[aTextPlainUtf8]};
        XChangeProperty(fDpy, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(targets), 5);
        reply.property = property;
      } else if (r.target == fAtoms[aUtf8String] || r.target == fAtoms[aText] || r.target == fAtoms[aTextPlainUtf8] ||
                 r.target == XA_STRING) {
        std::shared_ptr<const std::string> bytes;
        if (r.target == XA_STRING) {
          // Latin-1; what it cannot carry becomes '?'.
          auto latin = std::make_shared<std::string>();
          for (Char c : fClipboard) latin->push_back(c < 256 ? static_cast<char>(c) : '?');
          bytes = std::move(latin);
        } else {
          if (!fClipboardUtf8) {
            UTF8String u = StringToUTF8(fClipboard);
            fClipboardUtf8 = std::make_shared<const std::string>(u.data(), u.size());
          }
          bytes = fClipboardUtf8;
        }
        Atom type = r.target == XA_STRING ? XA_STRING : fAtoms[aUtf8String];
        if (bytes->size() <= PieceLimit()) {
          XChangeProperty(fDpy, r.requestor, property, type, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(bytes->data()), static_cast<int>(bytes->size()));
          reply.property = property;
        } else if (StartTransfer(r.requestor, property, type, std::move(bytes))) {
          reply.property = property;
        }
      }
    }
    XEvent e{};
    e.xselection = reply;
    XSendEvent(fDpy, r.requestor, False, NoEventMask, &e);
    XFlush(fDpy);
  }

  bool IsOurs(Window w) const { return w == fUtility || fByX.count(w) != 0; }

  // The most one property change may carry: the server's request limit (the extended one
  // where it has one) less the request's own header.
  size_t PieceLimit() {
    long units = XExtendedMaxRequestSize(fDpy);
    if (units <= 0) units = XMaxRequestSize(fDpy);
    size_t limit = units > 64 ? static_cast<size_t>(units) * 4 - 256 : 1;
    return std::min(limit, kMaxPiece);
  }

  // Answers INCR and watches the requestor's property; false when the requestor is gone
  // already (nothing is started then).
  bool StartTransfer(Window requestor, Atom property, Atom type, std::shared_ptr<const std::string> bytes) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(fDpy, requestor, &a)) return false;
    // A new request for the same property replaces the one before.
    DropTransfers(requestor, property);
    long kept = a.your_event_mask;
    for (const TOutgoingTransfer& t : fTransfers)
      if (t.Requestor == requestor) kept = t.KeptMask;
    XSelectInput(fDpy, requestor, kept | PropertyChangeMask | StructureNotifyMask);
    long size = static_cast<long>(bytes->size());  // a lower bound, as the requestor reads it
    XChangeProperty(fDpy, requestor, property, fAtoms[aIncr], 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&size), 1);
    fTransfers.push_back(
        {requestor, property, type, std::move(bytes), 0, os::GetTickCount64() + kTransferTimeoutMs, kept});
    return true;
  }

  // The requestor deleted the last piece (or the INCR answer): the next piece, or the empty
  // one that ends the transfer. False when no transfer goes to that property.
  bool SendNextPiece(Window requestor, Atom property) {
    auto it = std::find_if(fTransfers.begin(), fTransfers.end(),
                           [&](const TOutgoingTransfer& t) { return t.Requestor == requestor && t.Property == property; });
    if (it == fTransfers.end()) return false;
    size_t n = std::min(PieceLimit(), it->Bytes->size() - it->At);
    XChangeProperty(fDpy, requestor, property, it->Type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(it->Bytes->data() + it->At), static_cast<int>(n));
    it->At += n;
    it->Deadline = os::GetTickCount64() + kTransferTimeoutMs;
    if (n == 0) EndTransfer(it);
    XFlush(fDpy);
    return true;
  }

  void EndTransfer(std::vector<TOutgoingTransfer>::iterator it) {
    Window requestor = it->Requestor;
    long kept = it->KeptMask;
    fTransfers.erase(it);
    for (const TOutgoingTransfer& t : fTransfers)
      if (t.Requestor == requestor) return;
    XSelectInput(fDpy, requestor, kept);  // an error when the window is gone, ignored
  }

  // Ends the transfers to the requestor's property (any property: None).
  void DropTransfers(Window requestor, Atom property = None) {
    for (size_t i = fTransfers.size(); i-- > 0;)
      if (fTransfers[i].Requestor == requestor && (property == None || fTransfers[i].Property == property))
        EndTransfer(fTransfers.begin() + static_cast<std::ptrdiff_t>(i));
  }

  void DropStalledTransfers() {
    if (fTransfers.empty()) return;
    UInt64 now = os::GetTickCount64();
    size_t before = fTransfers.size();
    for (size_t i = fTransfers.size(); i-- > 0;)
      if (fTransfers[i].Deadline <= now) EndTransfer(fTransfers.begin() + static_cast<std::ptrdiff_t>(i));
    if (fTransfers.size() != before) XFlush(fDpy);
  }

  // Milliseconds until the first transfer's deadline (-1: none runs).
  int NextTransferDeadline() const {
    if (fTransfers.empty()) return -1;
    UInt64 now = os::GetTickCount64(), first = ~0ull;
    for (const TOutgoingTransfer& t : fTransfers) first = std::min(first, t.Deadline);
    return first <= now ? 0 : static_cast<int>(std::min<UInt64>(first - now, 0x7FFFFFFF));
  }

  // Asks the clipboard's owner for its text; serves nothing else meanwhile (the events stay
  // queued). Gives up after a second, as an owner may never answer.
  String ConvertClipboard(Atom target, bool& ok) {
    ok = false;
    Atom prop = fAtoms[aSelectionProp];
    XDeleteProperty(fDpy, fUtility, prop);
    XConvertSelection(fDpy, fAtoms[aClipboard], target, prop, fUtility, fLastTime);
    XFlush(fDpy);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    XEvent e;
    for (;;) {
      if (fLost.load()) return String();
      if (XCheckTypedWindowEvent(fDpy, fUtility, SelectionNotify, &e)) break;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      if (left <= 0) return String();
      pollfd fd{ConnectionNumber(fDpy), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(std::min<long long>(left, 50)));
    }
    if (e.xselection.property == None) return String();
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    String text;
    std::string incr;
    bool got = XGetWindowProperty(fDpy, fUtility, prop, 0, 0x1000000, True, AnyPropertyType, &type, &format, &count,
                                  &after, &data) == Success &&
               data;
    if (got && type == fAtoms[aIncr]) {
      XFree(data);
      data = nullptr;
      got = ReceiveIncr(prop, incr, type);
      format = 8;
    }
    if (got && format == 8) {
      std::string_view bytes = data ? std::string_view(reinterpret_cast<const char*>(data), count) : std::string_view(incr);
      if (type == XA_STRING) {
        for (unsigned char c : bytes) text.push_back(static_cast<Char>(c));
        ok = true;
      } else if (type == fAtoms[aUtf8String] || type == fAtoms[aTextPlainUtf8]) {
        text = UTF8ToString(bytes);
        ok = true;
      }
    }
    if (data) XFree(data);
    return text;
  }

  // A large text comes in pieces: the owner writes each after we deleted the one before,
  // an empty piece ends it. An owner silent for a second ends it without a text.
  bool ReceiveIncr(Atom prop, std::string& out, Atom& type) {
    XFlush(fDpy);  // the delete of the INCR property asks for the first piece
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
      if (fLost.load()) return false;
      XEvent e;
      if (!XCheckTypedWindowEvent(fDpy, fUtility, PropertyNotify, &e)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd fd{ConnectionNumber(fDpy), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(std::min<long long>(left, 50)));
        continue;
      }
      if (e.xproperty.atom != prop || e.xproperty.state != PropertyNewValue) continue;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(fDpy, fUtility, prop, 0, 0x1000000, True, AnyPropertyType, &type, &format, &count, &after,
                             &data) != Success)
        return false;
      if (data && format == 8) out.append(reinterpret_cast<const char*>(data), count);
      if (data) XFree(data);
      XFlush(fDpy);
      if (type == None) continue;  // the notice of a value already read (the INCR one)
      if (format != 8 && count) return false;
      if (count == 0) return true;
      end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    }
  }

  Display* fDpy;
  int fScreen = 0;
  Window fRoot = 0;
  Window fUtility = 0;
  cairo_device_t* fDevice = nullptr;
  GC fGc = nullptr;
  Atom fAtoms[kAtomCount]{};
  Atom fWm[kWmAtomCount]{};
  int fWakeFd = -1;
  std::atomic<bool> fLost{false};
  bool fClosed = false;
  TX11Compose fCompose;  // dead keys and the Compose key
  std::atomic<bool> fComposeOn{true}, fComposeChanged{false};  // SetKeyComposition's last word
  int fAltGrMask = -1;    // AltGrMask()'s answer; -1 until it is read
  Integer fDpi = 0;
  Cardinal fDoubleClick = 500;
  Time fLastTime = CurrentTime;
  IGuiEventSink* fSink = nullptr;
  HWND fMoveDrag = 0;  // the form whose move the manager was asked for, until a release comes
  std::map<HWND, TXWindow> fWindows;
  std::map<Window, HWND> fByX;
  std::map<unsigned int, Cursor> fCursors;
  HWND fGrab = 0;
  std::vector<HWND> fRefit;  // windows whose bounds X holds otherwise than the layer asked
  HWND fActive = 0;  // the form holding the X focus
  struct {
    HWND Wnd = 0;
    UInt64 At = 0;
  } fFocusLeft;  // the last of our windows to lose the X focus, and when
  struct {
    HWND Wnd = 0;  // the disabled window that took the X focus
    UInt64 Due = 0;
  } fForward;  // a modal form to bring forward over it, unless it went to its icon by then
  static constexpr UInt64 kForwardCheckMs = 300;
  struct {
    Window Id = 0;
    unsigned long Serial = 0;  // the request's
  } fActivation;  // asked of the manager, until focus news from after it come
  UInt64 fShowSeq = 0;
  String fClipboard;
  std::shared_ptr<const std::string> fClipboardUtf8;  // made at the first request
  std::vector<TOutgoingTransfer> fTransfers;
  unsigned fMonitorSources = kXinerama | kRandr;
  int fRandr = -1;  // RandR lists monitors: unknown until asked
};

}  // namespace

std::unique_ptr<IGuiBackend> CreateX11Backend(const char* display) {
  TPipeGuard guard;
  Display* dpy = XOpenDisplay(display);
  if (!dpy) return nullptr;
  return std::make_unique<TX11Backend>(dpy);
}

unsigned long X11WindowOf(IGuiBackend& backend, HWND wnd) {
  auto* x = dynamic_cast<TX11Backend*>(&backend);
  return x ? x->XWindow(wnd) : 0;
}

size_t X11ClipboardTransfers(IGuiBackend& backend) {
  auto* x = dynamic_cast<TX11Backend*>(&backend);
  return x ? x->ClipboardTransfers() : 0;
}

void X11UseMonitorSources(IGuiBackend& backend, bool xinerama, bool randr) {
  if (auto* x = dynamic_cast<TX11Backend*>(&backend))
    x->SetMonitorSources((xinerama ? TX11Backend::kXinerama : 0u) | (randr ? TX11Backend::kRandr : 0u));
}

void RegisterX11Backend() {
  SetX11BackendFactory([] { return CreateX11Backend(nullptr); });
}

// Linking the target makes the backend choosable (the linker keeps this through the
// anchor the target asks for).
extern "C" {
extern const int pm_sys_vcl_x11_anchor;
const int pm_sys_vcl_x11_anchor = [] {
  RegisterX11Backend();
  return 1;
}();
}
