// DefWindowProc's move of a top-level window by its caption (SC_MOVE from a caption press).
// The platform's window manager takes the drag where it offers to; otherwise the window
// follows the pointer until the button goes up. There is no loop of its own: the input
// router hands the mouse here meanwhile, so a driven run moves a window as a person does.
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/win/Messages.h"
#include "sys/vcl/win/WinApi.h"
#include "sys/vcl/win/WinState.h"

#include <utility>

namespace {
// The window being moved; input is the main thread's, as with a tracked scroll bar.
struct TMoving {
  HWND Wnd = 0;
  TPoint Start;  // the pointer where the drag began
  TRect Origin;  // the window then
} gMove;

TPoint PointOf(LPARAM lParam) {
  return TPoint{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
}

// A window destroyed while moved ends the move without a word.
bool Moving() {
  if (gMove.Wnd && !IsWindow(gMove.Wnd)) gMove = TMoving{};
  return gMove.Wnd != 0;
}

void EndMove() {
  HWND wnd = std::exchange(gMove.Wnd, HWND{0});
  if (wnd && IsWindow(wnd)) SendMessage(wnd, WM_EXITSIZEMOVE, 0, 0);
}
}  // namespace

LRESULT pm_win::DefMoveCommand(HWND wnd, WPARAM wParam, LPARAM lParam) {
  // Only the mouse's move: the keyboard's would need the window menu, which forms lack here.
  if ((wParam & 0xF) != static_cast<WPARAM>(HTCAPTION) || !IsWindow(wnd) || !IsWindowEnabled(wnd)) return 0;
  if (GetWindowLong(wnd, GWL_STYLE) & (WS_CHILD | WS_MAXIMIZE)) return 0;
  TPoint at = PointOf(lParam);
  if (GuiBackend().BeginMoveDrag(wnd, at, 1)) return 0;
  EndMove();
  TRect origin;
  if (!GetWindowRect(wnd, &origin)) return 0;
  gMove = TMoving{wnd, at, origin};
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
  Integer dx = screen.X - gMove.Start.X, dy = screen.Y - gMove.Start.Y;
  TRect r = Rect(gMove.Origin.Left + dx, gMove.Origin.Top + dy, gMove.Origin.Right + dx, gMove.Origin.Bottom + dy);
  // The window may keep itself in bounds (snap to an edge, stay on a monitor).
  SendMessage(wnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
  TRect now;
  if (gMove.Wnd == wnd && GetWindowRect(wnd, &now) && (now.Left != r.Left || now.Top != r.Top))
    SetWindowPos(wnd, 0, r.Left, r.Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

bool MoveTrackKey(UINT msg, Word vk) {
  if (!Moving()) return false;
  if (msg == WM_KEYDOWN && vk == VK_ESCAPE) {
    HWND wnd = gMove.Wnd;
    TRect origin = gMove.Origin;
    SetWindowPos(wnd, 0, origin.Left, origin.Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EndMove();
  }
  return true;
}
