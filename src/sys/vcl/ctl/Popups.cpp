/*
 * Keeps one mutex-guarded record of the open popup, its closer and its key routing. OpenPopup
 * fills it, first sending WM_CANCELMODE to the closer of a different popup still recorded;
 * PopupKeyTarget and PopupMousePress consult it, and ClosePopup empties it. Messages go out with
 * the mutex released, since a handler may call back in here and std::mutex is not recursive.
 */
#include "sys/vcl/ctl/Popups.h"

#include <mutex>

#include "sys/vcl/ctl/Input.h"

namespace {
struct TPopupState {
  std::mutex M;
  HWND Popup = 0, Closer = 0;
  bool RouteKeys = false;
};
TPopupState& PS() {
  static TPopupState s;
  return s;
}

bool Within(HWND wnd, HWND root) {
  // GetParent gives a top-level window's owner, so the climb ends at the first window without
  // WS_CHILD.
  for (HWND w = wnd; w; w = (GetWindowLong(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : 0)
    if (w == root) return true;
  return false;
}
}  // namespace

void OpenPopup(HWND popup, const TRect& r, HWND closer, bool routeKeys) {
  HWND previous;
  {
    std::lock_guard g(PS().M);
    previous = PS().Popup;
  }
  if (previous && previous != popup) SendMessage(PS().Closer, WM_CANCELMODE, 0, 0);
  {
    std::lock_guard g(PS().M);
    PS().Popup = popup, PS().Closer = closer, PS().RouteKeys = routeKeys;
  }
  SetWindowPos(popup, HWND_TOPMOST, r.Left, r.Top, r.Width(), r.Height(), SWP_NOACTIVATE);
  ShowWindow(popup, SW_SHOWNA);
}

void ClosePopup(HWND popup) {
  {
    std::lock_guard g(PS().M);
    // Closing a popup already replaced keeps the newer one's record.
    if (PS().Popup == popup) PS().Popup = 0, PS().Closer = 0;
  }
  if (IsWindow(popup)) ShowWindow(popup, SW_HIDE);
}

HWND OpenPopupWindow() {
  std::lock_guard g(PS().M);
  if (PS().Popup && !IsWindow(PS().Popup)) PS().Popup = 0;
  return PS().Popup;
}

HWND PopupKeyTarget(Word vk) {
  std::lock_guard g(PS().M);
  if (!PS().Popup || !PS().RouteKeys || !IsWindow(PS().Popup)) return 0;
  switch (vk) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_RETURN:
    case VK_ESCAPE:
      return PS().Popup;
    default:
      return 0;
  }
}

void PopupMousePress(HWND target) {
  HWND popup, closer;
  {
    std::lock_guard g(PS().M);
    popup = PS().Popup, closer = PS().Closer;
  }
  if (!popup || !IsWindow(popup) || Within(target, popup) || (closer && Within(target, closer))) return;
  SendMessage(closer ? closer : popup, WM_CANCELMODE, 0, 0);
  ClosePopup(popup);
}

bool AnimateWindow(HWND wnd, Cardinal, Cardinal flags) {
  if (!IsWindow(wnd)) return false;
  // ShowWindow reports earlier visibility, not success, hence the forced true; AW_HIDE wins over
  // AW_ACTIVATE.
  return ShowWindow(wnd, (flags & AW_HIDE) ? SW_HIDE : (flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA) || true;
}
