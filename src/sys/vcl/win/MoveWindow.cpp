// DefWindowProc's move of a top-level window by its caption (SC_MOVE from a caption press) and
// its sizing by the thick frame (SC_SIZE from a press on an edge or corner). The platform's
// window manager takes the drag where it offers to; otherwise the window follows the pointer
// until the button goes up. There is no loop of its own: the input router hands the mouse here
// meanwhile, so a driven run moves and sizes a window as a person does.
#include "sys/system/Saturate.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/win/Messages.h"
#include "sys/vcl/win/WinApi.h"
#include "sys/vcl/win/WinState.h"

#include <algorithm>
#include <utility>

namespace {
// The window being moved or sized; input is the main thread's, as with a tracked scroll bar.
struct TMoving {
  HWND Wnd = 0;
  WPARAM Edge = 0;  // WMSZ_* while sized, 0 while moved
  TPoint Start;     // the pointer where the drag began
  TRect Origin;     // the window then
  MINMAXINFO Limits{};
} gMove;


// A window destroyed while moved ends the move without a word.
bool Moving() {
  if (gMove.Wnd && !IsWindow(gMove.Wnd)) gMove = TMoving{};
  return gMove.Wnd != 0;
}

void EndMove() {
  HWND wnd = std::exchange(gMove.Wnd, HWND{0});
  if (wnd && IsWindow(wnd)) SendMessage(wnd, WM_EXITSIZEMOVE, 0, 0);
}

// A screen's size and the sizing frame on both sides, as the platform's default limits count.
TPoint ScreenWithFrame(const TRect& screen) {
  if (screen.IsEmpty()) return TPoint{kMaxWindowSide, kMaxWindowSide};  // no screen known
  const Int64 fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
  return TPoint{std::min(SatAdd(screen.Width(), 2 * fx), kMaxWindowSide),
                std::min(SatAdd(screen.Height(), 2 * fy), kMaxWindowSide)};
}

}  // namespace

// The sizes a drag may give the window: at least its frame, at most what it answers. By
// default no more than the screen, all monitors together, and its frame: a person sizing again
// and again after moving the window grows it no further (each pixel is the surface's memory).
MINMAXINFO GetWindowTrackSizes(HWND wnd) {
  TRect bounds, client;
  GetWindowRect(wnd, &bounds);
  GetClientRect(wnd, &client);
  TRect screen, primary;
  for (const TMonitorInfo& m : GuiBackend().Monitors()) {
    screen = UnionRect(screen, m.Bounds);
    if (m.Primary) primary = m.Bounds;
  }
  MINMAXINFO info{};
  info.ptMinTrackSize = TPoint{SatSub(bounds.Width(), client.Width()), SatSub(bounds.Height(), client.Height())};
  info.ptMaxTrackSize = ScreenWithFrame(screen);
  info.ptMaxSize = ScreenWithFrame(primary);  // maximized: the primary monitor
  SendMessage(wnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  return info;
}

// The platform's defaults for an overlapped window: the primary monitor's work area's top left
// and three quarters of its size. Other windows take CW_USEDEFAULT as the place it names, and
// no window has a negative size.
TRect pm_win::CreationBounds(Cardinal style, HWND parent, Integer x, Integer y, Integer width, Integer height) {
  const bool overlapped = !(style & (WS_POPUP | WS_CHILD)) && parent != HWND_MESSAGE;
  if (overlapped && (x == CW_USEDEFAULT || width == CW_USEDEFAULT)) {
    TRect work;
    for (const TMonitorInfo& m : GuiBackend().Monitors())
      if (m.Primary || work.IsEmpty()) work = m.WorkArea.IsEmpty() ? m.Bounds : m.WorkArea;
    if (x == CW_USEDEFAULT) x = work.Left, y = work.Top;
    if (width == CW_USEDEFAULT) width = work.Width() / 4 * 3, height = work.Height() / 4 * 3;
  }
  return Bounds(x, y, std::max(width, 0), std::max(height, 0));
}

namespace {

// One edge follows the pointer within the limits; the opposite one stays.
void DragEdge(Integer& moving, Integer fixed, Int64 delta, Integer minSize, Integer maxSize) {
  const Int64 size = std::clamp<Int64>(std::abs(Int64{moving} + delta - fixed), minSize, std::max(minSize, maxSize));
  moving = moving > fixed ? SatAdd(fixed, size) : SatSub(fixed, size);
}

TRect SizedRect(const TMoving& m, Int64 dx, Int64 dy) {
  TRect r = m.Origin;
  bool left = m.Edge == WMSZ_LEFT || m.Edge == WMSZ_TOPLEFT || m.Edge == WMSZ_BOTTOMLEFT;
  bool right = m.Edge == WMSZ_RIGHT || m.Edge == WMSZ_TOPRIGHT || m.Edge == WMSZ_BOTTOMRIGHT;
  bool top = m.Edge == WMSZ_TOP || m.Edge == WMSZ_TOPLEFT || m.Edge == WMSZ_TOPRIGHT;
  bool bottom = m.Edge == WMSZ_BOTTOM || m.Edge == WMSZ_BOTTOMLEFT || m.Edge == WMSZ_BOTTOMRIGHT;
  const TPoint &lo = m.Limits.ptMinTrackSize, &hi = m.Limits.ptMaxTrackSize;
  if (left) DragEdge(r.Left, r.Right, dx, lo.X, hi.X);
  if (right) DragEdge(r.Right, r.Left, dx, lo.X, hi.X);
  if (top) DragEdge(r.Top, r.Bottom, dy, lo.Y, hi.Y);
  if (bottom) DragEdge(r.Bottom, r.Top, dy, lo.Y, hi.Y);
  return r;
}
}  // namespace

LRESULT pm_win::DefMoveCommand(HWND wnd, WPARAM wParam, LPARAM lParam) {
  // Only the mouse's move or size: the keyboard's would need the window menu, which forms lack here.
  bool size = (wParam & 0xFFF0) == SC_SIZE;
  WPARAM edge = wParam & 0xF;
  if (size ? (edge < WMSZ_LEFT || edge > WMSZ_BOTTOMRIGHT) : edge != static_cast<WPARAM>(HTCAPTION)) return 0;
  if (!IsWindow(wnd) || !IsWindowEnabled(wnd)) return 0;
  Cardinal style = static_cast<Cardinal>(GetWindowLong(wnd, GWL_STYLE));
  if ((style & (WS_CHILD | WS_MAXIMIZE)) || (size && !(style & WS_THICKFRAME))) return 0;
  TPoint at = PointFromLParam(lParam);
  Integer hit = size ? static_cast<Integer>(HTLEFT + edge - WMSZ_LEFT) : static_cast<Integer>(HTCAPTION);
  if (GuiBackend().BeginMoveDrag(wnd, at, 1, hit)) return 0;
  EndMove();
  TRect origin;
  if (!GetWindowRect(wnd, &origin)) return 0;
  gMove = TMoving{wnd, size ? edge : 0, at, origin, size ? GetWindowTrackSizes(wnd) : MINMAXINFO{}};
  SendMessage(wnd, WM_ENTERSIZEMOVE, 0, 0);
  return 0;
}

// The button came up on the frame before the move began (input queued ahead of it).
void pm_win::EndMoveOf(HWND wnd) {
  if (gMove.Wnd == wnd) EndMove();
}

bool MoveTrackInput(UINT msg, const TPoint& screen) {
  if (!Moving()) return false;
  if (msg == WM_LBUTTONUP) {
    EndMove();
    return true;
  }
  if (msg != WM_MOUSEMOVE) return true;  // the other buttons and the wheel wait for the end
  HWND wnd = gMove.Wnd;
  // In 64 bits: the pointer and the window may lie at opposite ends of Integer.
  const Int64 dx = Int64{screen.X} - gMove.Start.X, dy = Int64{screen.Y} - gMove.Start.Y;
  TRect now;
  if (gMove.Edge) {
    TRect r = SizedRect(gMove, dx, dy);
    // The window may adjust the rectangle (keep a ratio, snap to a grid).
    SendMessage(wnd, WM_SIZING, gMove.Edge, reinterpret_cast<LPARAM>(&r));
    if (gMove.Wnd == wnd && GetWindowRect(wnd, &now) && now != r)
      SetWindowPos(wnd, 0, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
  }
  TRect r = gMove.Origin;
  r.Offset(dx, dy);
  // The window may keep itself in bounds (snap to an edge, stay on a monitor).
  SendMessage(wnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
  if (gMove.Wnd == wnd && GetWindowRect(wnd, &now) && (now.Left != r.Left || now.Top != r.Top))
    SetWindowPos(wnd, 0, r.Left, r.Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

bool MoveTrackKey(UINT msg, Word vk) {
  if (!Moving()) return false;
  if (msg == WM_KEYDOWN && vk == VK_ESCAPE) {
    HWND wnd = gMove.Wnd;
    TRect origin = gMove.Origin;
    SetWindowPos(wnd, 0, origin.Left, origin.Top, origin.Width(), origin.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    EndMove();
  }
  return true;
}
