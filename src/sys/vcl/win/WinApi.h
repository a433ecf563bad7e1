// The Win32-style calls the framework and the system use, over our own window records.
//
// A handle is a non-zero counter that is never reused, so a stale handle reaches nothing:
// sends answer 0, posts are dropped. Windows are created and destroyed on the main thread
// only (EInvalidOperation elsewhere), except message-only utility windows (parent
// HWND_MESSAGE, AllocateHWnd), which any thread may own for its timers and messengers.
// Each thread has a message queue, made on first use and freed by the per-thread finalizer
// (ReleaseThreadMessageQueue).
#pragma once

#include <memory>
#include <vector>

#include "sys/system/Method.h"
#include "sys/system/Strings.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/win/Messages.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, NativeUInt idEvent, Cardinal time);

// --- Styles ---
constexpr Cardinal WS_OVERLAPPED = 0, WS_POPUP = 0x80000000u, WS_CHILD = 0x40000000, WS_MINIMIZE = 0x20000000,
                   WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000, WS_CLIPSIBLINGS = 0x04000000,
                   WS_CLIPCHILDREN = 0x02000000, WS_MAXIMIZE = 0x01000000, WS_CAPTION = 0x00C00000,
                   WS_BORDER = 0x00800000, WS_DLGFRAME = 0x00400000, WS_VSCROLL = 0x00200000,
                   WS_HSCROLL = 0x00100000, WS_SYSMENU = 0x00080000, WS_THICKFRAME = 0x00040000,
                   WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000, WS_MINIMIZEBOX = 0x00020000,
                   WS_MAXIMIZEBOX = 0x00010000;
constexpr Cardinal WS_EX_DLGMODALFRAME = 0x1, WS_EX_TOPMOST = 0x8, WS_EX_TRANSPARENT = 0x20,
                   WS_EX_TOOLWINDOW = 0x80, WS_EX_WINDOWEDGE = 0x100, WS_EX_CLIENTEDGE = 0x200,
                   WS_EX_CONTROLPARENT = 0x10000, WS_EX_APPWINDOW = 0x40000, WS_EX_LAYERED = 0x80000,
                   WS_EX_CONTEXTHELP = 0x400, WS_EX_NOACTIVATE = 0x08000000;
constexpr Cardinal CS_VREDRAW = 0x1, CS_HREDRAW = 0x2, CS_DBLCLKS = 0x8, CS_SAVEBITS = 0x800,
                   CS_DROPSHADOW = 0x20000;
constexpr Cardinal ES_MULTILINE = 0x4, ES_PASSWORD = 0x20, ES_AUTOHSCROLL = 0x80, ES_READONLY = 0x800;
constexpr Cardinal BS_PUSHBUTTON = 0, BS_DEFPUSHBUTTON = 1, BS_CHECKBOX = 2, BS_AUTOCHECKBOX = 3,
                   BS_RADIOBUTTON = 4, BS_AUTORADIOBUTTON = 9, BS_TYPEMASK = 0xF;
constexpr Word BN_CLICKED = 0;
constexpr Integer GWL_WNDPROC = -4, GWL_HINSTANCE = -6, GWL_HWNDPARENT = -8, GWL_ID = -12, GWL_STYLE = -16,
                  GWL_EXSTYLE = -20, GWL_USERDATA = -21;
constexpr UINT GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4, GW_CHILD = 5;
constexpr UINT SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4, SWP_NOREDRAW = 0x8, SWP_NOACTIVATE = 0x10,
               SWP_FRAMECHANGED = 0x20, SWP_SHOWWINDOW = 0x40, SWP_HIDEWINDOW = 0x80, SWP_NOOWNERZORDER = 0x200;
constexpr HWND HWND_TOP = 0, HWND_BOTTOM = 1, HWND_TOPMOST = static_cast<HWND>(-1),
               HWND_NOTOPMOST = static_cast<HWND>(-2);
constexpr Integer SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_MAXIMIZE = 3,
                  SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7, SW_SHOWNA = 8,
                  SW_RESTORE = 9, SW_FORCEMINIMIZE = 11;
// WM_SIZE's kinds (wParam).
constexpr WPARAM SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;
constexpr UINT RDW_INVALIDATE = 0x1, RDW_INTERNALPAINT = 0x2, RDW_ERASE = 0x4, RDW_VALIDATE = 0x8,
               RDW_NOINTERNALPAINT = 0x10, RDW_NOERASE = 0x20, RDW_NOCHILDREN = 0x40, RDW_ALLCHILDREN = 0x80,
               RDW_UPDATENOW = 0x100, RDW_ERASENOW = 0x200, RDW_FRAME = 0x400, RDW_NOFRAME = 0x800;
constexpr UINT PM_NOREMOVE = 0, PM_REMOVE = 1, PM_NOYIELD = 2;
constexpr UINT USER_TIMER_MINIMUM = 10;
constexpr LRESULT HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTMENU = 5, HTBORDER = 18, MA_ACTIVATE = 1;
// The sizing frame's parts, edges then corners; WM_SIZING's edge (WMSZ_*) is the part less HTLEFT-1.
constexpr LRESULT HTLEFT = 10, HTRIGHT = 11, HTTOP = 12, HTTOPLEFT = 13, HTTOPRIGHT = 14, HTBOTTOM = 15,
                  HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17;
constexpr WPARAM WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5, WMSZ_BOTTOM = 6,
                 WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8;
inline bool IsSizingHit(LRESULT hit) { return hit >= HTLEFT && hit <= HTBOTTOMRIGHT; }

inline LPARAM MakeLParam(Integer lo, Integer hi) {
  return static_cast<LPARAM>(static_cast<Cardinal>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
inline WPARAM MakeWParam(Integer lo, Integer hi) { return static_cast<WPARAM>(MakeLParam(lo, hi)); }
// EM_CHARFROMPOS's answer: the character in the low 32 bits, the line in the high ones, so a
// position past 65,535 travels whole (16-bit halves would cut it).
static_assert(sizeof(LRESULT) >= 8, "a character position and its line take 32 bits each");
inline LRESULT MakeCharPos(Integer index, Integer line) {
  return static_cast<LRESULT>((static_cast<UInt64>(static_cast<Cardinal>(line)) << 32) | static_cast<Cardinal>(index));
}
inline Integer CharPosIndex(LRESULT r) { return static_cast<Integer>(static_cast<Cardinal>(static_cast<UInt64>(r))); }
inline Integer CharPosLine(LRESULT r) { return static_cast<Integer>(static_cast<Cardinal>(static_cast<UInt64>(r) >> 32)); }
// UTF-16: a position between the two halves of a pair is no place for a caret or a cut.
inline bool IsHighHalf(Char c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowHalf(Char c) { return c >= 0xDC00 && c <= 0xDFFF; }
inline bool SplitsPair(StringView text, Integer pos) {
  return pos > 0 && pos < static_cast<Integer>(text.size()) && IsHighHalf(text[static_cast<size_t>(pos) - 1]) &&
         IsLowHalf(text[static_cast<size_t>(pos)]);
}
// Between the CR and the LF of a line break.
inline bool SplitsBreak(StringView text, Integer pos) {
  return pos > 0 && pos < static_cast<Integer>(text.size()) && text[static_cast<size_t>(pos) - 1] == u'\r' &&
         text[static_cast<size_t>(pos)] == u'\n';
}
// The caret after a change that ends at `pos`: a pair the change formed with its neighbour (a
// CR before a LF, a high half before a low one) is one character, so the caret goes past it
// after text put in, before it after a deletion.
inline Integer CaretOffFormedPair(StringView text, Integer pos, bool inserted) {
  return SplitsPair(text, pos) || SplitsBreak(text, pos) ? pos + (inserted ? 1 : -1) : pos;
}
// The code point boundary at or before pos, and the next one after pos.
inline Integer PointStart(StringView text, Integer pos) { return SplitsPair(text, pos) ? pos - 1 : pos; }
inline Integer NextPoint(StringView text, Integer pos) { return pos + (SplitsPair(text, pos + 1) ? 2 : 1); }
inline Integer PreviousPoint(StringView text, Integer pos) { return pos - (SplitsPair(text, pos - 1) ? 2 : 1); }
// The point a mouse message carries: two signed 16-bit halves.
inline TPoint PointFromLParam(LPARAM l) {
  return TPoint{static_cast<int16_t>(l & 0xFFFF), static_cast<int16_t>((l >> 16) & 0xFFFF)};
}

struct WNDCLASS {
  Cardinal style = 0;
  WNDPROC lpfnWndProc = nullptr;
  String lpszClassName;
};

struct CREATESTRUCT {
  void* lpCreateParams = nullptr;
  NativeInt hMenu = 0;
  HWND hwndParent = 0;
  Integer cy = 0, cx = 0, y = 0, x = 0;
  Cardinal style = 0;
  String lpszName;
  String lpszClass;
  Cardinal dwExStyle = 0;
};

struct WINDOWPOS {
  HWND hwnd = 0;
  HWND hwndInsertAfter = 0;
  Integer x = 0, y = 0, cx = 0, cy = 0;
  UINT flags = 0;
};

// WM_GETMINMAXINFO's answer: the sizes a user's drag may give the window.
struct MINMAXINFO {
  TPoint ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
};
// A top-level window's answer to WM_GETMINMAXINFO over the layer's defaults (its frame the
// least track size; the screen, all monitors, and the sizing frame the largest).
MINMAXINFO GetWindowTrackSizes(HWND wnd);

// --- Window classes; the native ones (EDIT, BUTTON, COMBOBOX, LISTBOX, STATIC) are built in ---
bool RegisterWindowClass(const WNDCLASS& wc);  // false when the name is taken
bool UnregisterWindowClass(const String& name);
bool GetClassInfo(const String& name, WNDCLASS* wc);
String GetClassName(HWND wnd);

// --- Windows ---
// Raises EInvalidOperation off the main thread (unless parent is HWND_MESSAGE); answers 0
// for an unknown class or parent, or when WM_NCCREATE/WM_CREATE refuse.
// An overlapped window (neither WS_POPUP nor WS_CHILD) given CW_USEDEFAULT as x takes a
// default place (y is not read), as width a default size (height is not read); a negative
// width or height, here and in SetWindowPos and MoveWindow, is 0.
constexpr Integer CW_USEDEFAULT = static_cast<Integer>(0x80000000u);
HWND CreateWindowEx(Cardinal exStyle, const String& className, const String& windowName, Cardinal style,
                    Integer x, Integer y, Integer width, Integer height, HWND parent, NativeInt menu, void* param);
bool DestroyWindow(HWND wnd);
bool IsWindow(HWND wnd);
bool IsWindowVisible(HWND wnd);
bool IsWindowEnabled(HWND wnd);
bool EnableWindow(HWND wnd, bool enable);
// A top-level window also takes the state the command names (SW_SHOWMAXIMIZED, the
// minimizing ones, SW_RESTORE, SW_SHOWNORMAL and SW_SHOWNOACTIVATE restore), before it shows
// when it is hidden, so that it opens in it; WM_SIZE (SIZE_MAXIMIZED...) tells it the state.
bool ShowWindow(HWND wnd, Integer cmdShow);
bool IsZoomed(HWND wnd);
bool IsIconic(HWND wnd);
// The rectangle a maximized or minimized window is restored to; the window's own otherwise.
// Setting it moves a window in the normal state.
bool GetNormalWindowRect(HWND wnd, TRect* rect);
bool SetNormalWindowRect(HWND wnd, const TRect& rect);
// Whether a minimized window is restored maximized (it was maximized before the minimize, or
// its placement says so); setting it is for minimized windows only (false otherwise).
bool WindowRestoresMaximized(HWND wnd);
bool SetWindowRestoresMaximized(HWND wnd, bool maximized);
// The state the platform's window manager gave a top-level window (SW_SHOWMAXIMIZED,
// SW_SHOWMINIMIZED or SW_SHOWNORMAL): its style and WM_SIZE follow.
void PlatformShowState(HWND wnd, Integer showCmd);
HWND GetParent(HWND wnd);
HWND SetParent(HWND child, HWND newParent);  // 0 for a loop or an unknown window
bool IsChild(HWND parent, HWND wnd);
HWND GetWindow(HWND wnd, UINT cmd);
NativeInt GetWindowLong(HWND wnd, Integer index);
NativeInt SetWindowLong(HWND wnd, Integer index, NativeInt value);
inline NativeInt GetWindowLongPtr(HWND wnd, Integer index) { return GetWindowLong(wnd, index); }
inline NativeInt SetWindowLongPtr(HWND wnd, Integer index, NativeInt value) { return SetWindowLong(wnd, index, value); }
bool SetWindowPos(HWND wnd, HWND insertAfter, Integer x, Integer y, Integer cx, Integer cy, UINT flags);
bool MoveWindow(HWND wnd, Integer x, Integer y, Integer width, Integer height, bool repaint);
bool GetWindowRect(HWND wnd, TRect* rect);  // screen coordinates
bool GetClientRect(HWND wnd, TRect* rect);
// The non-client frame (caption, borders): each side's inset from the window rectangle to the
// client area. Client coordinates, hit tests and WM_SIZE follow it; a change sends WM_SIZE.
bool SetWindowFrame(HWND wnd, const TRect& insets);
TRect GetWindowFrame(HWND wnd);
bool ClientToScreen(HWND wnd, TPoint* pt);
bool ScreenToClient(HWND wnd, TPoint* pt);
bool SetWindowText(HWND wnd, const String& text);
String GetWindowText(HWND wnd);
// The thread's top-level windows (not message-only ones), topmost first; stops when the
// callback answers false.
using WNDENUMPROC = bool (*)(HWND wnd, LPARAM data);
bool EnumThreadWindows(Cardinal threadId, WNDENUMPROC proc, LPARAM data);
// Window-wide alpha (LWA_ALPHA) of a layered window; the colour key is not modelled.
constexpr Cardinal LWA_COLORKEY = 0x1, LWA_ALPHA = 0x2;
bool SetLayeredWindowAttributes(HWND wnd, Cardinal colorKey, Byte alpha, Cardinal flags);
bool GetLayeredWindowAttributes(HWND wnd, Cardinal* colorKey, Byte* alpha, Cardinal* flags);
Cardinal GetWindowThreadProcessId(HWND wnd, Cardinal* processId = nullptr);
// The object a framework window belongs to (the control), kept in the record.
void SetWindowObject(HWND wnd, void* object);
void* GetWindowObject(HWND wnd);
// The top-level windows (front first), and every descendant of a window (parents before
// their children); a callback that answers false stops. Windows made or destroyed by a
// callback do not change the walk.
using WNDENUMPROC = bool (*)(HWND wnd, LPARAM param);
bool EnumWindows(WNDENUMPROC proc, LPARAM param);
bool EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param);

// --- Messages ---
LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
bool PostMessage(HWND wnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
bool PostThreadMessage(Cardinal threadId, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Input as the input driver queues it: read after every posted message, in the order it came.
// Keyboard input for the focus goes to the window that has the focus (else the active window)
// when it is taken from the queue, not when it was typed; with neither it is dropped. A
// posted message (and input for a window of its own: a click, a popup's key) keeps its window.
bool PostInputMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostKeyboardInput(UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(Integer exitCode);
// hwnd 0: any window of the thread and thread messages; (HWND)-1: thread messages only.
// Sent messages are served first; WM_PAINT and WM_TIMER are made only when no posted
// message passes the filter.
bool PeekMessage(MSG* msg, HWND wnd, UINT filterMin, UINT filterMax, UINT removeMsg);
// Waits for a message; false for WM_QUIT.
bool GetMessage(MSG* msg, HWND wnd, UINT filterMin, UINT filterMax);
// Waits until something is queued, a sent message arrives or a timer falls due.
bool WaitMessage();
LRESULT DispatchMessage(const MSG* msg);
// A key-down's character: WM_CHAR (WM_SYSCHAR for WM_SYSKEYDOWN) posted to the key-down's
// window, whichever window has the focus by then. The character the backend read with the key
// rides in the key data (KeyDataWithChar); without one, Enter, Escape, Tab and Backspace (and,
// with Alt, letters, digits and the space bar) give theirs. True when a character was posted.
bool TranslateMessage(const MSG* msg);
// The key data (its low 32 bits, as the platform has them) with the key's character above:
// one UTF-16 unit, or a surrogate pair. KeyDataChar(data, 0) is 0 when the key carries none.
inline LPARAM KeyDataWithChar(LPARAM data, Char first, Char second = 0) {
  return static_cast<LPARAM>((static_cast<UInt64>(data) & 0xFFFFFFFFu) | (static_cast<UInt64>(first) << 32) |
                             (static_cast<UInt64>(second) << 48));
}
inline Char KeyDataChar(LPARAM data, int index) {
  return static_cast<Char>(static_cast<UInt64>(data) >> (32 + 16 * index));
}
static_assert(sizeof(LPARAM) == 8, "the key data carries its character above the low 32 bits");
bool InSendMessage();
LRESULT CallWindowProc(WNDPROC proc, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

// --- Timers (of the calling thread; they fire only while it pumps) ---
NativeUInt SetTimer(HWND wnd, NativeUInt idEvent, UINT elapse, TIMERPROC proc);
bool KillTimer(HWND wnd, NativeUInt idEvent);

// --- Invalidation and painting ---
// The update region is kept per window in client coordinates; while WM_SETREDRAW is off
// nothing is added. A window without WS_CLIPCHILDREN passes invalidation to its children.
bool InvalidateRect(HWND wnd, const TRect* rect, bool erase);
bool InvalidateRgn(HWND wnd, HRGN rgn, bool erase);
bool ValidateRect(HWND wnd, const TRect* rect);
// The update region's bounding box; erase sends WM_ERASEBKGND now when one is pending.
bool GetUpdateRect(HWND wnd, TRect* rect, bool erase);
Integer GetUpdateRgn(HWND wnd, HRGN rgn, bool erase);
bool UpdateWindow(HWND wnd);
bool RedrawWindow(HWND wnd, const TRect* rect, HRGN region, UINT flags);
// The flags the system's repaint after WM_SETREDRAW uses.
constexpr UINT RDW_REPAINTALL = RDW_INVALIDATE | RDW_ERASE | RDW_NOINTERNALPAINT | RDW_ALLCHILDREN | RDW_FRAME;

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  bool fErase = false;
  TRect rcPaint;  // client coordinates
  // Where the painted area lies on the top-level surface (for presenting it).
  HWND Top = 0;
  TRect Device;
};
// Takes the update region (the frame is painted first when it waits), clips the DC to it
// and to the visible region, and sends WM_ERASEBKGND when the invalidation asked for it.
HDC BeginPaint(HWND wnd, PAINTSTRUCT* ps);
bool EndPaint(HWND wnd, const PAINTSTRUCT* ps);
// A DC for the client area (GetDC) or the whole window (GetWindowDC), clipped to what shows.
HDC GetDC(HWND wnd);
HDC GetWindowDC(HWND wnd);
Integer ReleaseDC(HWND wnd, HDC dc);
// The top-level window's surface (null for other windows); made or resized on demand.
_cairo_surface* GetWindowSurface(HWND wnd);
constexpr UINT SW_SCROLLCHILDREN = 0x1, SW_INVALIDATE = 0x2, SW_ERASE = 0x4;
Integer ScrollWindowEx(HWND wnd, Integer dx, Integer dy, const TRect* scroll, const TRect* clip, HRGN update,
                       TRect* updateRect, UINT flags);
constexpr UINT PRF_CHECKVISIBLE = 0x1, PRF_NONCLIENT = 0x2, PRF_CLIENT = 0x4, PRF_ERASEBKGND = 0x8,
               PRF_CHILDREN = 0x10;

// --- Scroll bars of a window (SB_HORZ, SB_VERT), drawn and hit-tested in its frame ---
constexpr UINT SIF_RANGE = 0x1, SIF_PAGE = 0x2, SIF_POS = 0x4, SIF_DISABLENOSCROLL = 0x8, SIF_TRACKPOS = 0x10,
               SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
struct SCROLLINFO {
  UINT cbSize = sizeof(SCROLLINFO);
  UINT fMask = 0;
  Integer nMin = 0, nMax = 0;
  UINT nPage = 0;
  Integer nPos = 0, nTrackPos = 0;
};
Integer SetScrollInfo(HWND wnd, Integer bar, const SCROLLINFO* info, bool redraw);
bool GetScrollInfo(HWND wnd, Integer bar, SCROLLINFO* info);
Integer SetScrollPos(HWND wnd, Integer bar, Integer pos, bool redraw);
Integer GetScrollPos(HWND wnd, Integer bar);
bool SetScrollRange(HWND wnd, Integer bar, Integer minPos, Integer maxPos, bool redraw);
bool ShowScrollBar(HWND wnd, Integer bar, bool show);
constexpr Integer OBJID_HSCROLL = -6, OBJID_VSCROLL = -5;
constexpr Cardinal STATE_SYSTEM_UNAVAILABLE = 0x1, STATE_SYSTEM_PRESSED = 0x8, STATE_SYSTEM_INVISIBLE = 0x8000,
                   STATE_SYSTEM_OFFSCREEN = 0x10000;
struct SCROLLBARINFO {
  Cardinal cbSize = sizeof(SCROLLBARINFO);
  TRect rcScrollBar;  // screen coordinates
  Integer dxyLineButton = 0;
  Integer xyThumbTop = 0, xyThumbBottom = 0;  // from the bar's start
  Integer reserved = 0;
  Cardinal rgstate[6] = {};
};
bool GetScrollBarInfo(HWND wnd, Integer object, SCROLLBARINFO* info);
// While a scroll bar is tracked (button down on it), the mouse goes to it; true when taken.
bool ScrollBarTrackInput(HWND wnd, UINT msg, const TPoint& screen);
// While a window is moved by its caption or sized by its frame the mouse goes to that; true when taken.
bool MoveTrackInput(UINT msg, const TPoint& screen);
// The keys meanwhile are the move's too: Esc puts the window back where and as it was.
bool MoveTrackKey(UINT msg, Word vk);
// While a caption button is held its moves go to it (pushed over it, raised off it); true when
// taken. The release is left to the router, which gives it to the frame pressed.
bool CaptionButtonTrackInput(UINT msg, const TPoint& screen);

// --- Metrics, from one table scaled to the screen's pixels per inch ---
constexpr Integer SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4,
                  SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXDLGFRAME = 7, SM_CYDLGFRAME = 8, SM_CYVTHUMB = 9,
                  SM_CXHTHUMB = 10, SM_CXICON = 11, SM_CYICON = 12, SM_CYMENU = 15, SM_CYVSCROLL = 20,
                  SM_CXHSCROLL = 21, SM_CXFRAME = 32, SM_CYFRAME = 33, SM_CXEDGE = 45, SM_CYEDGE = 46,
                  SM_CXSMICON = 49, SM_CYSMICON = 50, SM_CYSMCAPTION = 51;
Integer GetSystemMetrics(Integer index);
// The same metric at the given pixels per inch (a monitor of its own density).
Integer GetSystemMetricsForDpi(Integer index, Integer dpi);
// The client area a window of these styles has inside its rectangle `window` (frame, edges and
// scroll bars off), as WM_NCCALCSIZE's default computes it: what a control without a window
// lays its contents out at shows as its window will. At the screen's pixels per inch, or at `dpi`.
TRect ClientRectForStyles(Cardinal style, Cardinal exStyle, const TRect& window);
TRect ClientRectForStyles(Cardinal style, Cardinal exStyle, const TRect& window, Integer dpi);
constexpr LRESULT HTERROR = -2, HTHSCROLL = 6, HTVSCROLL = 7, HTMINBUTTON = 8, HTMAXBUTTON = 9, HTCLOSE = 20,
                  HTHELP = 21;
// The n-th caption button from the right of a caption band (0 close, 1 maximize or help,
// 2 minimize), square and inset by 2; empty when the band is too low for one.
TRect CaptionButtonRect(const TRect& caption, Integer n);

struct NCCALCSIZE_PARAMS {
  TRect rgrc[3];
  WINDOWPOS* lppos = nullptr;
};
struct TRedrawRecord {
  HWND Wnd = 0;
  bool HasRect = false;
  TRect Rect;
  UINT Flags = 0;
};
std::vector<TRedrawRecord> TakeRedrawLog();
// RedrawWindow calls are logged only while this is on (off by default).
void SetRedrawLogging(bool on);

// --- Native state: what a native control holds; saved by DestroyWnd, restored by CreateWnd ---
// Everything but the text, which the window keeps apart (see TNativeState).
struct TNativeFields {
  Cardinal Style = 0;
  std::vector<String> Items;
  std::vector<NativeInt> ItemData;
  Integer ItemIndex = -1;
  Integer Check = 0;
  Integer TextLimit = 0;
  Integer SelStart = 0;
  Integer SelLength = 0;
  bool Modified = false;
  // Edits: the caret's end of the selection, the undo step, margins, the password character
  // and the cue banner; buttons: the pushed state; progress bars: the range and step.
  bool CaretAtStart = false;
  bool CanUndo = false;
  bool UndoTyping = false;  // typing continues the last undo step
  // The undo step: the piece [UndoAt, UndoAt + UndoLength) of the text held UndoText, and the
  // selection was UndoSelStart and UndoSelLength.
  String UndoText;
  Integer UndoAt = 0, UndoLength = 0;
  Integer UndoSelStart = 0, UndoSelLength = 0;
  Integer LeftMargin = 0, RightMargin = 0;
  // The text's rectangle set by EM_SETRECT; empty: the client inset by 2 and the margins.
  TRect FormatRect{};
  Char PasswordChar = 0;
  String CueBanner;
  // Edits: the first character shown on a single line, the first line shown in a multi-line
  // edit; kept so that the caret stays in view.
  Integer FirstVisible = 0;
  Integer GoalColumn = -1;  // multi-line edits: the column Up and Down keep over shorter lines
  Char PendingHalf = 0;     // edits and list boxes: a typed high surrogate waiting for its low half
  bool Pushed = false;
  Integer RangeMin = 0, RangeMax = 100, Position = 0, Step = 10;
  // List boxes and combo boxes: the multi-selection, the first item shown, the caret item,
  // the item heights (0: the default) and the drop-down state.
  std::vector<bool> Selected;
  std::vector<Integer> ItemHeights;
  Integer TopIndex = 0, CaretIndex = -1, AnchorIndex = -1, ItemHeight = 0, DroppedWidth = 0, MinVisible = 8;
  Integer DropIndex = -1;  // the combo box's item when its list opened
  // List boxes: the width the items may take (a bar scrolls them while it outruns the client)
  // and how far they are scrolled to the left, in pixels (memos without word wrap too).
  Integer HorzExtent = 0, HorzPos = 0;
  bool Dropped = false;
  bool Closing = false;  // the window is going: no child windows again
  HWND Buddy = 0;        // up-downs: the window showing the position
  HWND PartOf = 0;       // a combo box's edit part: the box, which keeps the focus and paints it
  // Tab controls: per item the image and state; the tab size, padding, image list and the
  // first tab shown of an overflowing single row.
  std::vector<Integer> ItemImages;
  std::vector<Cardinal> ItemStates;
  TPoint TabSize, Padding{6, 3};
  void* ImageList = nullptr;
  Integer HotIndex = -1;  // tab controls: the tab under the mouse (TCS_HOTTRACK); tool bars: the hot button
  // Tool bars: per button the command, style and fixed width (0: measured); the button size,
  // the extended style and the hot and disabled image lists.
  std::vector<Integer> ItemCommands, ItemWidths;
  std::vector<uint8_t> ItemStyles;
  TPoint ButtonSize{23, 22};
  Cardinal ToolExStyle = 0;
  void* HotImageList = nullptr;
  void* DisabledImageList = nullptr;
  // The font WM_SETFONT gave (a copy: the caller keeps its object); lists and tabs measure
  // and draw with it.
  LOGFONTW Font;
  bool HasFont = false;
};
struct TNativeState : TNativeFields {
  String Text;
};
bool GetNativeState(HWND wnd, TNativeState* state);
bool SetNativeState(HWND wnd, const TNativeState& state);
// The same without the text: a control reading or writing a field does not copy a long text.
bool GetNativeFields(HWND wnd, TNativeFields* state);
bool SetNativeFields(HWND wnd, const TNativeFields& state);
// The window's text where the window keeps it, for the window's own thread, which alone
// changes it: no copy. Valid until the text changes or the window goes; null for no window.
const String* WindowTextRef(HWND wnd);
// Replaces `length` units of the window's text from `start` (both within it) with `with`,
// remembering the change for WindowTextChange.
bool ReplaceWindowText(HWND wnd, Integer start, Integer length, StringView with);
// The one change ReplaceWindowText made from the text of stamp `since` to the text now, so
// that a reader keeping what it derived from the text updates only that piece; false when
// the text is another change or more away (or no change at all).
struct TTextChange {
  Integer Start = 0, Removed = 0, Inserted = 0;
};
bool WindowTextChange(HWND wnd, UInt64 since, TTextChange* change);
// A number that changes whenever the window's text may have changed (0: no such window), so
// a reader can keep what it derived from the text without copying it to compare.
UInt64 WindowTextStamp(HWND wnd);
// The window's text (as WindowTextRef gives it), its stamp and its client area's width in one
// look-up: a reader keeping what it derived from them (a memo's layout of each line) checks
// them all for the price of one. False for no window.
struct TWindowTextView {
  const String* Text = nullptr;
  UInt64 Stamp = 0;
  Integer ClientWidth = 0;
};
bool GetWindowTextView(HWND wnd, TWindowTextView* view);
// A stamp no window nor text has had before (they count up together), for a text kept apart
// from a window.
UInt64 NewTextStamp();

// --- Utility windows: message-only windows whose messages go to a method ---
using TWndMethod = TMethodPtr<void(TMessage&)>;
HWND AllocateHWnd(const TWndMethod& method);
void DeallocateHWnd(HWND wnd);

// Frees the calling thread's queue (its timers go, its pending senders get 0).
void ReleaseThreadMessageQueue();
// The number of live windows (for tests and leak checks).
size_t WindowCount();
void InitializeWindows();
void FinalizeWindows();
