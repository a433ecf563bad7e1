// The window records, window classes and native procedures.
#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "sys/os/OsServices.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Saturate.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"
#include "sys/system/Threads.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/Popups.h"
#include "sys/vcl/win/NativeClasses.h"
#include "sys/vcl/win/NativeLists.h"
#include "sys/vcl/win/NativeToolBar.h"
#include "sys/vcl/win/NativeUpDown.h"
#include "sys/vcl/win/NativeTabs.h"
#include "sys/vcl/win/WinState.h"

namespace pm_win {

namespace {
// A paint pass looks each window's siblings up, hundreds per pass: a direct-mapped cache in
// front of the table. Handles count up, so neighbours take different slots; guarded by
// State().Lock like the table.
struct TFindSlot {
  HWND Wnd = 0;
  TWndRec* Rec = nullptr;
};
std::array<TFindSlot, 1024> gFindCache;
TFindSlot& FindSlot(HWND wnd) { return gFindCache[wnd % gFindCache.size()]; }
// Stamps count up across all windows, so a recreated window never repeats one.
std::atomic<UInt64> gTextStamp{0};
}  // namespace

TWndRec* Find(HWND wnd) {
  TFindSlot& slot = FindSlot(wnd);
  if (wnd && slot.Wnd == wnd) return slot.Rec;
  auto& s = State();
  auto it = s.Windows.find(wnd);
  if (it == s.Windows.end()) return nullptr;
  slot = {wnd, it->second.get()};
  return slot.Rec;
}

std::vector<HWND>* SiblingList(TWndRec* rec) {
  auto& s = State();
  if (rec->Parent == HWND_MESSAGE) return &s.MessageWindows;
  if (rec->Parent) {
    TWndRec* p = Find(rec->Parent);
    return p ? &p->Children : nullptr;
  }
  return &s.TopLevel;
}

}  // namespace pm_win

using namespace pm_win;

UInt64 NewTextStamp() { return gTextStamp.fetch_add(1, std::memory_order_relaxed) + 1; }

namespace {

void CheckWindowThread() {
  if (!IsGuiThread())
    throw EInvalidOperation(u"Windows can be created and destroyed on the main thread only");
}

// --- Native procedures ---

LRESULT UtilWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TWndMethod method;
  {
    std::lock_guard g(State().Lock);
    TWndRec* r = Find(wnd);
    if (!r) return 0;
    method = r->Method;
  }
  if (!method) return DefWindowProc(wnd, msg, wParam, lParam);
  TMessage m{msg, wParam, lParam, 0};
  method(m);
  return m.Result;
}

void RegisterNativeClasses() {
  RegisterNativeControlClasses();
  RegisterNativeListClasses();
  RegisterNativeUpDownClass();
  RegisterNativeTabClass();
  RegisterNativeToolBarClass();
  RegisterWindowClass(WNDCLASS{0, &UtilWindowProc, u"TPUtilWindow"});
}

TRect ScreenRect(TWndRec* r) { return ScreenWindowRect(r); }
bool IsTopLevel(const TWndRec* r) { return !(r->Style & WS_CHILD) && r->Parent != HWND_MESSAGE; }

}  // namespace

// --- Classes ---

bool RegisterWindowClass(const WNDCLASS& wc) {
  auto& s = State();
  std::lock_guard g(s.Lock);
  String key = UpperCase(wc.lpszClassName);
  if (wc.lpszClassName.empty() || !wc.lpfnWndProc || s.Classes.count(key)) return false;
  s.Classes[key] = wc;
  return true;
}

bool UnregisterWindowClass(const String& name) {
  auto& s = State();
  std::lock_guard g(s.Lock);
  return s.Classes.erase(UpperCase(name)) > 0;
}

bool GetClassInfo(const String& name, WNDCLASS* wc) {
  auto& s = State();
  std::lock_guard g(s.Lock);
  auto it = s.Classes.find(UpperCase(name));
  if (it == s.Classes.end()) return false;
  if (wc) *wc = it->second;
  return true;
}

String GetClassName(HWND wnd) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  return r ? r->ClassName : String();
}

// --- Windows ---

HWND CreateWindowEx(Cardinal exStyle, const String& className, const String& windowName, Cardinal style,
                    Integer x, Integer y, Integer width, Integer height, HWND parent, NativeInt menu, void* param) {
  if (parent != HWND_MESSAGE) CheckWindowThread();
  const TRect place = CreationBounds(style, parent, x, y, width, height);
  x = place.Left, y = place.Top, width = place.Width(), height = place.Height();
  auto& s = State();
  HWND wnd;
  Cardinal classStyle = 0;
  {
    std::lock_guard g(s.Lock);
    auto cls = s.Classes.find(UpperCase(className));
    if (cls == s.Classes.end()) return 0;
    if (parent && parent != HWND_MESSAGE) {
      TWndRec* p = Find(parent);
      if (!p || p->ThreadId != TThread::CurrentThreadId()) return 0;
    }
    auto rec = std::make_unique<TWndRec>();
    wnd = ++s.LastHandle;
    rec->Handle = wnd;
    rec->ThreadId = TThread::CurrentThreadId();
    rec->Queue = CurrentQueueLocked();
    rec->ClassName = cls->second.lpszClassName;
    rec->ClassStyle = classStyle = cls->second.style;
    rec->Proc = cls->second.lpfnWndProc;
    rec->Style = style;
    rec->ExStyle = exStyle;
    rec->Text = windowName;
    rec->TextStamp = NewTextStamp();
    rec->Rect = Bounds(x, y, width, height);
    LayoutChangedLocked();
    if (style & WS_CHILD) {
      rec->Parent = parent;
      rec->Id = menu;
    } else if (parent == HWND_MESSAGE) {
      rec->Parent = HWND_MESSAGE;
    } else {
      rec->Owner = parent;
    }
    TWndRec* r = rec.get();
    s.Windows.emplace(wnd, std::move(rec));
    if (std::vector<HWND>* list = SiblingList(r)) list->insert(list->begin(), wnd);
  }
  bool topLevel = !(style & WS_CHILD) && parent != HWND_MESSAGE;
  if (topLevel) {
    // A popup whose class casts a drop shadow is a hint window. A caption-less popup whose
    // class saves the bits under it or that never activates is a list, menu or drop-down;
    // without those marks it is a borderless form, which takes the focus like the others.
    bool captioned = (style & WS_CAPTION) == WS_CAPTION;
    bool dropDown = (classStyle & CS_SAVEBITS) || (exStyle & WS_EX_NOACTIVATE);
    TNativeWindowKind kind = !(style & WS_POPUP)           ? TNativeWindowKind::Form
                             : (classStyle & CS_DROPSHADOW) ? TNativeWindowKind::Hint
                             : captioned || dropDown        ? TNativeWindowKind::Popup
                                                            : TNativeWindowKind::Form;
    GuiBackend().CreateNativeWindow(wnd, kind, Bounds(x, y, width, height), parent, style);
    GuiBackend().SetTitle(wnd, windowName);
    if (exStyle & WS_EX_TOPMOST) GuiBackend().SetTopMost(wnd, true);
  }
  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.x = x, cs.y = y, cs.cx = width, cs.cy = height;
  cs.style = style;
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  // A window refused or failed on the way is destroyed again.
  TScopeExit destroy([&] { DestroyWindow(wnd); });
  if (!SendMessage(wnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) || !RecalcClientArea(wnd) ||
      SendMessage(wnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
    return 0;
  TRect client;
  GetClientRect(wnd, &client);
  SendMessage(wnd, WM_SIZE, 0, MakeLParam(client.Width(), client.Height()));
  SendMessage(wnd, WM_MOVE, 0, MakeLParam(x, y));
  if (style & WS_VISIBLE) InvalidateAfterMove(wnd, TRect{}, false);
  if ((style & WS_VISIBLE) && topLevel) GuiBackend().Show(wnd, true);
  destroy.Dismiss();
  return wnd;
}

namespace {
void CollectTree(HWND wnd, std::vector<HWND>& out) {
  TWndRec* r = Find(wnd);
  if (!r) return;
  out.push_back(wnd);
  for (HWND c : r->Children) CollectTree(c, out);
}
}  // namespace

bool DestroyWindow(HWND wnd) {
  auto& s = State();
  std::vector<HWND> tree;
  bool utility;
  {
    std::lock_guard g(s.Lock);
    TWndRec* r = Find(wnd);
    if (!r || r->Destroying) return false;
    utility = r->Parent == HWND_MESSAGE;
    if (r->ThreadId != TThread::CurrentThreadId() && !utility) return false;
    CollectTree(wnd, tree);
    for (HWND h : tree) Find(h)->Destroying = true;
  }
  if (!utility) CheckWindowThread();
  // WM_DESTROY parent first, WM_NCDESTROY children first.
  for (HWND h : tree) SendMessage(h, WM_DESTROY, 0, 0);
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) SendMessage(*it, WM_NCDESTROY, 0, 0);
  bool hadNative = false;
  {
    std::lock_guard g(s.Lock);
    TWndRec* r = Find(wnd);
    if (r) {
      hadNative = !(r->Style & WS_CHILD) && r->Parent != HWND_MESSAGE;
      if (std::vector<HWND>* list = SiblingList(r)) std::erase(*list, wnd);
    }
    TableChanged();
    LayoutChangedLocked();
    for (HWND h : tree) {
      KillWindowTimersLocked(h);
      s.Dirty.erase(h);
      if (FindSlot(h).Wnd == h) FindSlot(h) = {};
      s.Windows.erase(h);
    }
  }
  if (hadNative) GuiBackend().Destroy(wnd);
  return true;
}

bool IsWindow(HWND wnd) {
  std::lock_guard g(State().Lock);
  return Find(wnd) != nullptr;
}

bool IsWindowVisible(HWND wnd) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  if (!r) return false;
  for (; r; r = (r->Parent && r->Parent != HWND_MESSAGE) ? Find(r->Parent) : nullptr)
    if (!(r->Style & WS_VISIBLE)) return false;
  return true;
}

bool IsWindowEnabled(HWND wnd) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  return r && !(r->Style & WS_DISABLED);
}

namespace {
bool WithinWindow(HWND wnd, HWND root) { return wnd && (wnd == root || IsChild(root, wnd)); }

// A window that stops taking input (disabled or hidden, it or a parent) lets it go: the focus
// goes to its top-level window (or nowhere when that is the window itself or cannot take it),
// the capture is released, and an open drop-down it owns is cancelled as a press elsewhere
// would cancel it.
void LetInputGo(HWND wnd) {
  if (HWND popup = OpenPopupWindow(); popup && WithinWindow(GetWindow(popup, GW_OWNER), wnd)) PopupMousePress(0);
  if (WithinWindow(GetFocus(), wnd)) {
    HWND top = wnd;
    while (GetWindowLong(top, GWL_STYLE) & WS_CHILD) top = GetParent(top);
    if (top != wnd) SetFocus(top);
    // Where the top-level window's handlers moved it on is theirs to keep.
    if (WithinWindow(GetFocus(), wnd)) SetFocus(0);
  }
  if (WithinWindow(GetCapture(), wnd)) ReleaseCapture();
}
}  // namespace

bool EnableWindow(HWND wnd, bool enable) {
  bool wasDisabled;
  {
    std::lock_guard g(State().Lock);
    TWndRec* r = Find(wnd);
    if (!r) return false;
    wasDisabled = r->Style & WS_DISABLED;
    if (wasDisabled == !enable) return wasDisabled;
  }
  // A window being disabled ends what it is in the middle of (a drag, an open list) first.
  if (!enable) SendMessage(wnd, WM_CANCELMODE, 0, 0);
  {
    std::lock_guard g(State().Lock);
    TWndRec* r = Find(wnd);
    if (!r) return wasDisabled;
    if (enable)
      r->Style &= ~WS_DISABLED;
    else
      r->Style |= WS_DISABLED;
  }
  if (!enable) LetInputGo(wnd);
  if (IsWindow(wnd)) SendMessage(wnd, WM_ENABLE, enable ? 1 : 0, 0);
  return wasDisabled;
}

namespace {
TNativeShowState StyleState(Cardinal style) {
  if (style & WS_MINIMIZE) return TNativeShowState::Minimized;
  return (style & WS_MAXIMIZE) ? TNativeShowState::Maximized : TNativeShowState::Normal;
}
Cardinal WithState(Cardinal style, TNativeShowState state) {
  style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
  if (state == TNativeShowState::Maximized) return style | WS_MAXIMIZE;
  return state == TNativeShowState::Minimized ? style | WS_MINIMIZE : style;
}
WPARAM SizeKind(Cardinal style) {
  return (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

// WM_SIZE with the window's state and client size.
void SendSize(HWND wnd) {
  WPARAM kind;
  TRect client;
  {
    std::lock_guard g(State().Lock);
    TWndRec* r = Find(wnd);
    if (!r) return;
    kind = SizeKind(r->Style);
    client = ClientArea(r);
  }
  SendMessage(wnd, WM_SIZE, kind, MakeLParam(client.Width(), client.Height()));
}

// The work area of the monitor the rectangle's centre is on, else the primary monitor's.
TRect WorkAreaAt(const TRect& r) {
  const TPoint centre{SatMid(r.Left, r.Right), SatMid(r.Top, r.Bottom)};
  TRect area;
  for (const TMonitorInfo& m : GuiBackend().Monitors())
    if (m.Bounds.Contains(centre) || (m.Primary && area.IsEmpty())) area = m.WorkArea;
  return area;
}

// A window whose style took its new state: moved to `target` (empty: it stays) and told the
// state by WM_SIZE, which SetWindowPos sends when the size changes.
void SettleState(HWND wnd, const TRect& now, const TRect& target) {
  const bool resized = !target.IsEmpty() && (target.Width() != now.Width() || target.Height() != now.Height());
  if (!target.IsEmpty() && target != now)
    SetWindowPos(wnd, 0, target.Left, target.Top, target.Width(), target.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  if (!resized) SendSize(wnd);
  InvalidateFrame(wnd);  // the caption's buttons turn
}

// The state a show command asks for; none for the commands that keep the window's.
std::optional<TNativeShowState> ShowCommandState(Integer cmdShow) {
  switch (cmdShow) {
    case SW_SHOWMAXIMIZED: return TNativeShowState::Maximized;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: return TNativeShowState::Minimized;
    case SW_SHOWNORMAL:
    case SW_SHOWNOACTIVATE:
    case SW_RESTORE: return TNativeShowState::Normal;
    default: return std::nullopt;
  }
}

// Puts a top-level window in the state: its style records it and the rectangle it had in the
// normal state is kept for the restore. The platform's window manager is asked first; where it
// does not take a maximize, the layer fills the work area itself (the bounds the manager gives
// come later as ConfigureEvent), and a restore gives the kept rectangle back. Nothing here
// minimizes a window the platform will not. WM_SIZE tells the window its state. False when
// nothing changed.
bool ApplyShowState(HWND wnd, TNativeShowState want) {
  Cardinal style;
  TRect now, normal;
  {
    std::lock_guard g(State().Lock);
    TWndRec* r = Find(wnd);
    if (!r || !IsTopLevel(r) || StyleState(r->Style) == want) return false;
    style = r->Style;
    now = r->Rect;
    normal = StyleState(style) == TNativeShowState::Normal || r->Restore.IsEmpty() ? now : r->Restore;
  }
  const bool taken = GuiBackend().SetShowState(wnd, want);
  if (want == TNativeShowState::Minimized && !taken) return false;
  {
    std::lock_guard g(State().Lock);
    TWndRec* r = Find(wnd);
    if (!r) return false;
    r->Restore = want == TNativeShowState::Normal ? TRect{} : normal;
    r->ZoomOnRestore = want == TNativeShowState::Minimized && StyleState(style) == TNativeShowState::Maximized;
    if (want != TNativeShowState::Minimized) r->LayerZoomed = want == TNativeShowState::Maximized && !taken;
  }
  SetWindowLong(wnd, GWL_STYLE, WithState(style, want));
  TRect target = now;
  if (want == TNativeShowState::Normal) target = normal;
  if (want == TNativeShowState::Maximized && !taken) target = WorkAreaAt(normal);
  SettleState(wnd, now, target);
  return true;
}
}  // namespace

bool ShowWindow(HWND wnd, Integer cmdShow) {
  bool wasVisible, topLevel, zoomOnRestore;
  {
    std::lock_guard g(State().Lock);
    TWndRec* r = Find(wnd);
    if (!r) return false;
    wasVisible = r->Style & WS_VISIBLE;
    topLevel = !(r->Style & WS_CHILD) && r->Parent != HWND_MESSAGE;
    zoomOnRestore = (r->Style & WS_MINIMIZE) && r->ZoomOnRestore;
  }
  const bool show = cmdShow != SW_HIDE;
  std::optional<TNativeShowState> want = show && topLevel ? ShowCommandState(cmdShow) : std::nullopt;
  // Restored from the icon, a window minimized from maximized is maximized again.
  if (want && cmdShow == SW_RESTORE && zoomOnRestore) want = TNativeShowState::Maximized;
  // A window not shown yet takes its state first, so that it opens in it.
  const bool changed = want && ApplyShowState(wnd, *want);
  if (show == wasVisible) return wasVisible;
  SendMessage(wnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
  SetWindowPos(wnd, 0, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  if (!show) LetInputGo(wnd);
  if (topLevel) {
    if (show)
      GuiBackend().Show(wnd, cmdShow != SW_SHOWNA && cmdShow != SW_SHOWNOACTIVATE && cmdShow != SW_SHOWMINNOACTIVE);
    else
      GuiBackend().Hide(wnd);
  }
  // The state it opened in, now that it shows.
  if (changed) SendSize(wnd);
  return wasVisible;
}

bool IsZoomed(HWND wnd) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  return r && (r->Style & WS_MAXIMIZE);
}

bool IsIconic(HWND wnd) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  return r && (r->Style & WS_MINIMIZE);
}

bool GetNormalWindowRect(HWND wnd, TRect* rect) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  if (!r || !rect) return false;
  *rect = (r->Style & (WS_MAXIMIZE | WS_MINIMIZE)) && !r->Restore.IsEmpty() ? r->Restore : r->Rect;
  return true;
}

bool SetNormalWindowRect(HWND wnd, const TRect& rect) {
  {
    std::lock_guard g(State().Lock);
    TWndRec* r = Find(wnd);
    if (!r) return false;
    if (r->Style & (WS_MAXIMIZE | WS_MINIMIZE)) {
      r->Restore = rect;
      return true;
    }
  }
  return SetWindowPos(wnd, 0, rect.Left, rect.Top, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

bool WindowRestoresMaximized(HWND wnd) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  return r && (r->Style & WS_MINIMIZE) && r->ZoomOnRestore;
}

bool SetWindowRestoresMaximized(HWND wnd, bool maximized) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  if (!r || !(r->Style & WS_MINIMIZE)) return false;
  r->ZoomOnRestore = maximized;
  return true;
}

void PlatformShowState(HWND wnd, Integer showCmd) {
  std::optional<TNativeShowState> state = ShowCommandState(showCmd);
  Cardinal style;
  TRect now, target;
  bool rezoom = false;
  {
    std::lock_guard g(State().Lock);
    TWndRec* r = Find(wnd);
    if (!state || !r || !IsTopLevel(r) || StyleState(r->Style) == *state) return;
    style = r->Style;
    now = r->Rect;
    const TNativeShowState from = StyleState(style);
    // A window the layer maximized the manager never saw maximized: restored from the icon it
    // is maximized again, else it goes back to the normal rectangle, which only the layer knows.
    if (*state == TNativeShowState::Normal && r->LayerZoomed) {
      rezoom = from == TNativeShowState::Minimized && r->ZoomOnRestore;
      target = r->Restore;
      if (rezoom) *state = TNativeShowState::Maximized;
    }
    // The manager's own maximize or minimize: the rectangle now is the one to come back to.
    if (from == TNativeShowState::Normal) r->Restore = r->Rect;
    if (*state == TNativeShowState::Normal) r->Restore = TRect{};
    r->ZoomOnRestore = *state == TNativeShowState::Minimized && from == TNativeShowState::Maximized;
    if (*state != TNativeShowState::Minimized && !rezoom) r->LayerZoomed = false;
  }
  SetWindowLong(wnd, GWL_STYLE, WithState(style, *state));
  if (rezoom) target = WorkAreaAt(target);
  SettleState(wnd, now, target);
}

HWND GetParent(HWND wnd) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  if (!r) return 0;
  if (r->Style & WS_CHILD) return r->Parent;
  return r->Owner;
}

HWND SetParent(HWND child, HWND newParent) {
  auto& s = State();
  std::lock_guard g(s.Lock);
  TWndRec* r = Find(child);
  if (!r || r->Parent == HWND_MESSAGE) return 0;
  if (newParent) {
    TWndRec* p = Find(newParent);
    if (!p) return 0;
    for (TWndRec* a = p; a; a = a->Parent ? Find(a->Parent) : nullptr)
      if (a == r) return 0;  // a loop
  }
  HWND old = r->Parent;
  if (std::vector<HWND>* list = SiblingList(r)) std::erase(*list, child);
  r->Parent = newParent;
  if (newParent)
    r->Style |= WS_CHILD;
  else
    r->Style &= ~WS_CHILD;
  if (std::vector<HWND>* list = SiblingList(r)) list->insert(list->begin(), child);
  LayoutChangedLocked();
  return old ? old : HWND(0);
}

bool IsChild(HWND parent, HWND wnd) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  while (r && (r->Style & WS_CHILD) && r->Parent) {
    if (r->Parent == parent) return true;
    r = Find(r->Parent);
  }
  return false;
}

HWND GetWindow(HWND wnd, UINT cmd) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  if (!r) return 0;
  if (cmd == GW_CHILD) return r->Children.empty() ? 0 : r->Children.front();
  if (cmd == GW_OWNER) return (r->Style & WS_CHILD) ? 0 : r->Owner;
  std::vector<HWND>* list = SiblingList(r);
  if (!list || list->empty()) return 0;
  auto it = std::find(list->begin(), list->end(), wnd);
  switch (cmd) {
    case GW_HWNDFIRST:
      return list->front();
    case GW_HWNDLAST:
      return list->back();
    case GW_HWNDNEXT:
      return (it == list->end() || it + 1 == list->end()) ? 0 : *(it + 1);
    case GW_HWNDPREV:
      return (it == list->begin() || it == list->end()) ? 0 : *(it - 1);
    default:
      return 0;
  }
}

NativeInt GetWindowLong(HWND wnd, Integer index) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  if (!r) return 0;
  switch (index) {
    case GWL_STYLE:
      return static_cast<NativeInt>(static_cast<Cardinal>(r->Style));
    case GWL_EXSTYLE:
      return r->ExStyle;
    case GWL_ID:
      return r->Id;
    case GWL_USERDATA:
      return r->UserData;
    case GWL_WNDPROC:
      return reinterpret_cast<NativeInt>(r->Proc);
    case GWL_HWNDPARENT:
      return static_cast<NativeInt>((r->Style & WS_CHILD) ? r->Parent : r->Owner);
    default:
      return 0;
  }
}

NativeInt SetWindowLong(HWND wnd, Integer index, NativeInt value) {
  Cardinal oldStyle = 0, newStyle = 0;
  NativeInt old = 0;
  bool ownerChanged = false;
  {
    std::lock_guard g(State().Lock);
    TWndRec* r = Find(wnd);
    if (!r) return 0;
    switch (index) {
      case GWL_STYLE:
        old = oldStyle = r->Style;
        r->Style = newStyle = static_cast<Cardinal>(value);
        LayoutChangedLocked();
        break;
      case GWL_EXSTYLE:
        old = r->ExStyle;
        r->ExStyle = static_cast<Cardinal>(value);
        break;
      case GWL_ID:
        old = r->Id;
        r->Id = value;
        break;
      case GWL_USERDATA:
        old = r->UserData;
        r->UserData = value;
        break;
      case GWL_WNDPROC:
        old = reinterpret_cast<NativeInt>(r->Proc);
        if (value) r->Proc = reinterpret_cast<WNDPROC>(value);
        TableChanged();
        break;
      case GWL_HWNDPARENT:
        old = static_cast<NativeInt>(r->Owner);
        if (!(r->Style & WS_CHILD)) r->Owner = static_cast<HWND>(value);
        ownerChanged = IsTopLevel(r) && static_cast<HWND>(old) != r->Owner;
        break;
      default:
        return 0;
    }
  }
  if (ownerChanged) GuiBackend().SetTransientFor(wnd, static_cast<HWND>(value));
  if (index == GWL_STYLE && oldStyle != newStyle) SendMessage(wnd, WM_STYLECHANGED, static_cast<WPARAM>(GWL_STYLE), 0);
  return old;
}

bool SetWindowPos(HWND wnd, HWND insertAfter, Integer x, Integer y, Integer cx, Integer cy, UINT flags) {
  WINDOWPOS pos{wnd, insertAfter, x, y, cx, cy, flags};
  {
    std::lock_guard g(State().Lock);
    if (!Find(wnd)) return false;
  }
  SendMessage(wnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  bool topLevel = false, topMost = false, topMostChanged = false;
  TRect bounds, oldRect;
  bool wasVisible = false, visible = false;
  {
    auto& s = State();
    std::lock_guard g(s.Lock);
    TWndRec* r = Find(wnd);
    if (!r) return false;
    TRect old = r->Rect;
    oldRect = old;
    wasVisible = r->Style & WS_VISIBLE;
    LayoutChangedLocked();
    if (!(pos.flags & SWP_NOMOVE)) r->Rect = Bounds(pos.x, pos.y, old.Width(), old.Height());
    if (!(pos.flags & SWP_NOSIZE)) r->Rect = Bounds(r->Rect.Left, r->Rect.Top, std::max(pos.cx, 0), std::max(pos.cy, 0));
    if (r->Rect.Left == old.Left && r->Rect.Top == old.Top) pos.flags |= SWP_NOMOVE;
    if (r->Rect.Width() == old.Width() && r->Rect.Height() == old.Height()) pos.flags |= SWP_NOSIZE;
    if (pos.flags & SWP_SHOWWINDOW) r->Style |= WS_VISIBLE;
    if (pos.flags & SWP_HIDEWINDOW) r->Style &= ~WS_VISIBLE;
    if (!(pos.flags & SWP_NOZORDER) && IsTopLevel(r) &&
        (pos.hwndInsertAfter == HWND_TOPMOST || pos.hwndInsertAfter == HWND_NOTOPMOST)) {
      bool on = pos.hwndInsertAfter == HWND_TOPMOST;
      topMostChanged = on != ((r->ExStyle & WS_EX_TOPMOST) != 0);
      r->ExStyle = on ? (r->ExStyle | WS_EX_TOPMOST) : (r->ExStyle & ~WS_EX_TOPMOST);
      topMost = on;
    }
    if (!(pos.flags & SWP_NOZORDER)) {
      if (std::vector<HWND>* list = SiblingList(r)) {
        std::erase(*list, wnd);
        auto after = std::find(list->begin(), list->end(), pos.hwndInsertAfter);
        if (pos.hwndInsertAfter == HWND_BOTTOM)
          list->push_back(wnd);
        else if (after != list->end())
          list->insert(after + 1, wnd);
        else
          list->insert(list->begin(), wnd);
      }
    }
    topLevel = !(r->Style & WS_CHILD) && r->Parent != HWND_MESSAGE;
    bounds = r->Rect;
    // WM_WINDOWPOSCHANGED tells where the window is now (a child's relative to its parent),
    // as it came to lie: at Integer's ends that is not always what was asked.
    pos.x = bounds.Left, pos.y = bounds.Top, pos.cx = bounds.Width(), pos.cy = bounds.Height();
    visible = r->Style & WS_VISIBLE;
  }
  bool clientSized = false;
  if (!(pos.flags & SWP_NOSIZE) || (pos.flags & SWP_FRAMECHANGED)) clientSized = RecalcClientArea(wnd);
  if (topLevel && (pos.flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) GuiBackend().SetBounds(wnd, bounds);
  bool changed = (pos.flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE) || wasVisible != visible ||
                 (pos.flags & SWP_FRAMECHANGED);
  if (changed && !(pos.flags & SWP_NOREDRAW)) InvalidateAfterMove(wnd, oldRect, wasVisible);
  if (topMostChanged) GuiBackend().SetTopMost(wnd, topMost);
  SendMessage(wnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  // A new frame alone (scroll bars shown or hidden) changes the client size too.
  if (clientSized && (pos.flags & SWP_NOSIZE)) SendSize(wnd);
  return true;
}

bool MoveWindow(HWND wnd, Integer x, Integer y, Integer width, Integer height, bool repaint) {
  return SetWindowPos(wnd, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

bool GetWindowRect(HWND wnd, TRect* rect) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  if (!r || !rect) return false;
  *rect = ScreenRect(r);
  return true;
}

bool GetClientRect(HWND wnd, TRect* rect) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  if (!r || !rect) return false;
  TRect c = ClientArea(r);
  *rect = Rect(0, 0, c.Width(), c.Height());
  return true;
}

namespace {
// The client area's origin on the screen.
bool ClientOriginOnScreen(HWND wnd, TPoint* origin) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  if (!r) return false;
  TRect w = ScreenRect(r), c = ClientArea(r);
  *origin = TPoint{SatAdd(w.Left, c.Left), SatAdd(w.Top, c.Top)};
  return true;
}
}  // namespace

bool ClientToScreen(HWND wnd, TPoint* pt) {
  TPoint o;
  if (!pt || !ClientOriginOnScreen(wnd, &o)) return false;
  *pt = TPoint{SatAdd(pt->X, o.X), SatAdd(pt->Y, o.Y)};
  return true;
}

bool ScreenToClient(HWND wnd, TPoint* pt) {
  TPoint o;
  if (!pt || !ClientOriginOnScreen(wnd, &o)) return false;
  *pt = TPoint{SatSub(pt->X, o.X), SatSub(pt->Y, o.Y)};
  return true;
}

bool SetWindowFrame(HWND wnd, const TRect& insets) {
  {
    std::lock_guard g(State().Lock);
    TWndRec* r = Find(wnd);
    if (!r) return false;
    TRect f{std::max(0, insets.Left), std::max(0, insets.Top), std::max(0, insets.Right), std::max(0, insets.Bottom)};
    if (f == r->Frame) return true;
    r->Frame = f;
  }
  // The frame decides the client area (WM_NCCALCSIZE) and paints anew.
  SetWindowPos(wnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return true;
}

TRect GetWindowFrame(HWND wnd) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  return r ? r->Frame : TRect{};
}

bool EnumThreadWindows(Cardinal threadId, WNDENUMPROC proc, LPARAM data) {
  if (!proc) return false;
  std::vector<HWND> windows;
  {
    auto& s = State();
    std::lock_guard g(s.Lock);
    for (HWND w : s.TopLevel)
      if (TWndRec* r = Find(w); r && r->ThreadId == threadId) windows.push_back(w);
  }
  // The callback runs unlocked and may destroy windows: each is looked at once, if still there.
  for (HWND w : windows)
    if (IsWindow(w) && !proc(w, data)) return false;
  return true;
}

bool SetLayeredWindowAttributes(HWND wnd, Cardinal, Byte alpha, Cardinal flags) {
  bool topLevel;
  {
    std::lock_guard g(State().Lock);
    TWndRec* r = Find(wnd);
    if (!r || !(r->ExStyle & WS_EX_LAYERED)) return false;
    if (!(flags & LWA_ALPHA)) return true;
    r->Alpha = alpha;
    topLevel = IsTopLevel(r);
  }
  if (topLevel) GuiBackend().SetAlpha(wnd, alpha);
  return true;
}

bool GetLayeredWindowAttributes(HWND wnd, Cardinal* colorKey, Byte* alpha, Cardinal* flags) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  if (!r || !(r->ExStyle & WS_EX_LAYERED)) return false;
  if (colorKey) *colorKey = 0;
  if (alpha) *alpha = r->Alpha;
  if (flags) *flags = LWA_ALPHA;
  return true;
}

bool SetWindowText(HWND wnd, const String& text) {
  return SendMessage(wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) != 0;
}

String GetWindowText(HWND wnd) {
  LRESULT len = SendMessage(wnd, WM_GETTEXTLENGTH, 0, 0);
  if (len <= 0) return String();
  String buf(static_cast<size_t>(len) + 1, u'\0');
  LRESULT got = SendMessage(wnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
  buf.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, len)));
  return buf;
}

Cardinal GetWindowThreadProcessId(HWND wnd, Cardinal* processId) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  if (!r) return 0;
  if (processId) *processId = os::GetCurrentProcessId();
  return r->ThreadId;
}

void SetWindowObject(HWND wnd, void* object) {
  std::lock_guard g(State().Lock);
  if (TWndRec* r = Find(wnd)) r->Object = object;
}

void* GetWindowObject(HWND wnd) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  return r ? r->Object : nullptr;
}

LRESULT CallWindowProc(WNDPROC proc, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(wnd, msg, wParam, lParam) : 0;
}

namespace {
// The cursor over a frame part (the framework's numbers): sizing arrows along the drag.
Integer SizingCursor(LRESULT hit) {
  constexpr Integer crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9;
  switch (hit) {
    case HTLEFT:
    case HTRIGHT:
      return crSizeWE;
    case HTTOP:
    case HTBOTTOM:
      return crSizeNS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      return crSizeNWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      return crSizeNESW;
    default:
      return 0;
  }
}

HWND TopWindowOf(HWND wnd) {
  std::lock_guard g(State().Lock);
  HWND top = wnd;
  for (TWndRec* r = Find(top); r && (r->Style & WS_CHILD); r = Find(top)) top = r->Parent;
  return top;
}
}  // namespace

namespace {
// SC_MAXIMIZE and SC_RESTORE, as the caption's button gives them; a window without the
// maximize box is not maximized by it.
LRESULT DefZoomCommand(HWND wnd, bool zoom) {
  const Cardinal style = static_cast<Cardinal>(GetWindowLong(wnd, GWL_STYLE));
  if ((style & WS_CHILD) || (zoom && !(style & WS_MAXIMIZEBOX))) return 0;
  ShowWindow(wnd, zoom ? SW_MAXIMIZE : SW_RESTORE);
  return 0;
}
}  // namespace

LRESULT DefWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& s = State();
  switch (msg) {
    case WM_NCCREATE:
    case WM_ERASEBKGND:
      return 1;
    case WM_NCLBUTTONDOWN:
      // A press on the caption moves the window, as its system menu's Move would.
      if (wParam == static_cast<WPARAM>(HTCAPTION)) return SendMessage(wnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
      // One on the sizing frame sizes it by that edge or corner, as its Size would.
      if (IsSizingHit(static_cast<LRESULT>(wParam)))
        return SendMessage(wnd, WM_SYSCOMMAND, SC_SIZE | (wParam - HTLEFT + WMSZ_LEFT), lParam);
      return DefNonClientProc(wnd, msg, wParam, lParam);
    case WM_NCLBUTTONUP:
      EndMoveOf(wnd);
      return DefNonClientProc(wnd, msg, wParam, lParam);
    case WM_NCACTIVATE:
    case WM_NCCALCSIZE:
    case WM_NCHITTEST:
    case WM_NCPAINT:
      return DefNonClientProc(wnd, msg, wParam, lParam);
    case WM_SETCURSOR: {
      // A child asks its parent first, so that a form can answer for all its controls.
      HWND parent = 0;
      {
        std::lock_guard g(s.Lock);
        if (TWndRec* r = Find(wnd); r && (r->Style & WS_CHILD)) parent = r->Parent;
      }
      if (parent) return SendMessage(parent, WM_SETCURSOR, wParam, lParam) ? 1 : 0;
      // A top-level window's own frame: the sizing arrows on its edges, the arrow elsewhere.
      LRESULT hit = static_cast<int16_t>(lParam & 0xFFFF);
      if (hit == HTCLIENT || static_cast<HWND>(wParam) != wnd) return 0;
      GuiBackend().SetCursor(wnd, SizingCursor(hit));
      return 1;
    }
    case WM_SYSKEYDOWN: {
      // Alt+F4 asks the top-level window to close, as its system menu would.
      if (wParam != VK_F4) return 0;
      HWND top = TopWindowOf(wnd);
      PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    }
    case WM_SYSCHAR: {
      // Alt with a key nobody took goes to the top-level window's menu bar.
      HWND top = TopWindowOf(wnd);
      SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
      return 0;
    }
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_MOVE || (wParam & 0xFFF0) == SC_SIZE) return DefMoveCommand(wnd, wParam, lParam);
      if ((wParam & 0xFFF0) == SC_CLOSE) return SendMessage(wnd, WM_CLOSE, 0, 0);
      if ((wParam & 0xFFF0) == SC_MAXIMIZE || (wParam & 0xFFF0) == SC_RESTORE)
        return DefZoomCommand(wnd, (wParam & 0xFFF0) == SC_MAXIMIZE);
      if ((wParam & 0xFFF0) == SC_MINIMIZE) {
        ShowWindow(TopWindowOf(wnd), SW_MINIMIZE);
        return 0;
      }
      // A menu key no bar took: the platform's complaint (Alt+Space would open the window menu).
      if ((wParam & 0xFFF0) == SC_KEYMENU && lParam != 0 && lParam != u' ') GuiBackend().Beep();
      return 0;
    case WM_MOUSEACTIVATE: {
      // A child asks its parent first, so that a popup's answer holds for its children too.
      HWND parent = 0;
      {
        std::lock_guard g(s.Lock);
        if (TWndRec* r = Find(wnd); r && (r->Style & WS_CHILD)) parent = r->Parent;
      }
      if (parent)
        if (LRESULT answer = SendMessage(parent, WM_MOUSEACTIVATE, wParam, lParam)) return answer;
      return MA_ACTIVATE;
    }
    case WM_SETTEXT: {
      bool topLevel = false;
      String text = lParam ? String(reinterpret_cast<const Char*>(lParam)) : String();
      {
        std::lock_guard g(s.Lock);
        TWndRec* r = Find(wnd);
        if (!r) return 0;
        r->Text = text;
        r->TextStamp = NewTextStamp();
        topLevel = !(r->Style & WS_CHILD) && r->Parent != HWND_MESSAGE;
      }
      if (topLevel) {
        GuiBackend().SetTitle(wnd, text);
        InvalidateFrame(wnd);  // the caption shows it
      }
      return 1;
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard g(s.Lock);
      TWndRec* r = Find(wnd);
      return r ? static_cast<LRESULT>(r->Text.size()) : 0;
    }
    case WM_GETTEXT: {
      std::lock_guard g(s.Lock);
      TWndRec* r = Find(wnd);
      Char* out = reinterpret_cast<Char*>(lParam);
      if (!r || !out || wParam == 0) return 0;
      size_t n = std::min<size_t>(r->Text.size(), wParam - 1);
      std::copy_n(r->Text.begin(), n, out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_SETREDRAW: {
      std::lock_guard g(s.Lock);
      if (TWndRec* r = Find(wnd)) r->Redraw = wParam != 0;
      return 0;
    }
    case WM_PAINT: {
      // With a DC (printing) there is nothing to validate.
      if (wParam) return 0;
      PAINTSTRUCT ps;
      BeginPaint(wnd, &ps);
      EndPaint(wnd, &ps);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(wnd);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      const WINDOWPOS* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!pos) return 0;
      TRect rc, client;
      WPARAM kind;
      {
        std::lock_guard g(s.Lock);
        TWndRec* r = Find(wnd);
        if (!r) return 0;
        rc = r->Rect, client = ClientArea(r), kind = SizeKind(r->Style);
      }
      if (!(pos->flags & SWP_NOSIZE)) SendMessage(wnd, WM_SIZE, kind, MakeLParam(client.Width(), client.Height()));
      if (!(pos->flags & SWP_NOMOVE)) SendMessage(wnd, WM_MOVE, 0, MakeLParam(rc.Left, rc.Top));
      return 0;
    }
    default:
      return 0;
  }
}

// --- Invalidation: Paint.cpp ---

std::vector<TRedrawRecord> TakeRedrawLog() {
  auto& s = State();
  std::lock_guard g(s.Lock);
  std::vector<TRedrawRecord> log;
  log.swap(s.RedrawLog);
  return log;
}

void SetRedrawLogging(bool on) {
  auto& s = State();
  std::lock_guard g(s.Lock);
  s.LogRedraws = on;
  if (!on) s.RedrawLog.clear();
}

// --- Native state ---

UInt64 WindowTextStamp(HWND wnd) {
  std::lock_guard g(State().Lock);
  const TWndRec* r = Find(wnd);
  return r ? r->TextStamp : 0;
}

bool GetWindowTextView(HWND wnd, TWindowTextView* view) {
  std::lock_guard g(State().Lock);
  const TWndRec* r = Find(wnd);
  if (!r || !view) return false;
  *view = {&r->Text, r->TextStamp, ClientArea(r).Width()};
  return true;
}

bool GetNativeFields(HWND wnd, TNativeFields* state) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  if (!r || !state) return false;
  *state = r->Native;
  state->Style = r->Style;
  return true;
}

bool GetNativeState(HWND wnd, TNativeState* state) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  if (!r || !state) return false;
  static_cast<TNativeFields&>(*state) = r->Native;
  state->Text = r->Text;
  state->Style = r->Style;
  return true;
}

namespace {
void StoreNativeFields(TWndRec* r, const TNativeFields& state) {
  r->Native = state;
  // The native part of the style (the low word) comes back; the framework's part stays.
  r->Style = (r->Style & 0xFFFF0000u) | (state.Style & 0xFFFFu);
}
}  // namespace

bool SetNativeFields(HWND wnd, const TNativeFields& state) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  if (!r) return false;
  StoreNativeFields(r, state);
  return true;
}

bool SetNativeState(HWND wnd, const TNativeState& state) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  if (!r) return false;
  StoreNativeFields(r, state);
  // Comparing would cost what copying does: a write counts as a change.
  r->Text = state.Text;
  r->TextStamp = NewTextStamp();
  return true;
}

const String* WindowTextRef(HWND wnd) {
  std::lock_guard g(State().Lock);
  const TWndRec* r = Find(wnd);
  return r ? &r->Text : nullptr;
}

bool ReplaceWindowText(HWND wnd, Integer start, Integer length, StringView with) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  if (!r || start < 0 || length < 0 || static_cast<size_t>(start) + static_cast<size_t>(length) > r->Text.size())
    return false;
  r->Text.replace(static_cast<size_t>(start), static_cast<size_t>(length), with);
  r->ChangeFrom = r->TextStamp;
  r->TextStamp = r->ChangeTo = NewTextStamp();
  r->Change = TTextChange{start, length, static_cast<Integer>(with.size())};
  return true;
}

bool WindowTextChange(HWND wnd, UInt64 since, TTextChange* change) {
  std::lock_guard g(State().Lock);
  const TWndRec* r = Find(wnd);
  if (!r || !since || r->ChangeFrom != since || r->ChangeTo != r->TextStamp) return false;
  if (change) *change = r->Change;
  return true;
}

// --- Utility windows ---

HWND AllocateHWnd(const TWndMethod& method) {
  HWND wnd = CreateWindowEx(WS_EX_TOOLWINDOW, u"TPUtilWindow", u"", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, 0, nullptr);
  if (!wnd) return 0;
  std::lock_guard g(State().Lock);
  if (TWndRec* r = Find(wnd)) r->Method = method;
  return wnd;
}

void DeallocateHWnd(HWND wnd) {
  {
    std::lock_guard g(State().Lock);
    if (TWndRec* r = Find(wnd)) r->Method = nullptr;
  }
  DestroyWindow(wnd);
}

size_t WindowCount() {
  std::lock_guard g(State().Lock);
  return State().Windows.size();
}

void InitializeWindows() { RegisterNativeClasses(); }

void FinalizeWindows() {
  // Windows still alive at the end are dropped without messages: nobody pumps any more.
  ReleaseThreadMessageQueue();
  auto& s = State();
  std::lock_guard g(s.Lock);
  TableChanged();
  s.Windows.clear();
  s.TopLevel.clear();
  s.MessageWindows.clear();
  s.Dirty.clear();
  s.Classes.clear();
  s.RedrawLog.clear();
  // Queues of threads that never released theirs go too: nothing pumps after this.
  s.Queues.clear();
  s.FreeQueues.clear();
  s.AllQueues.clear();
}
