/*
 * Keeps a position between two range ends and moves it by mouse, arrow keys or message. Clicks and
 * keys go through the step lambda, which moves the position with Step, stores the state and then
 * has Tell inform the buddy window and the parent. UDM_SETPOS32 writes the number to the buddy
 * too, but sends the parent no scroll message.
 */
#include "sys/vcl/win/NativeUpDown.h"

#include <algorithm>

#include "sys/system/Saturate.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/win/NativeClasses.h"

const Char* const UPDOWN_CLASS = u"msctls_updown32";

namespace {

// Steps the position; false when it stays (at an end without UDS_WRAP). Summed in 64 bits: a
// range may end at either end of Integer.
bool Step(TNativeState& n, Integer delta) {
  const Integer lo = std::min(n.RangeMin, n.RangeMax), hi = std::max(n.RangeMin, n.RangeMax);
  if (n.RangeMin > n.RangeMax) delta = -delta;  // a reversed range counts down
  Int64 next = Int64{n.Position} + delta;
  // In a range of 0 to 10, a step up from 10 gives 11, which becomes 0 with UDS_WRAP and 10
  // without; in the latter case nothing moved and nobody is told.
  if (next > hi) next = (n.Style & UDS_WRAP) ? lo : hi;
  if (next < lo) next = (n.Style & UDS_WRAP) ? hi : lo;
  if (next == n.Position) return false;
  n.Position = static_cast<Integer>(next);
  return true;
}

void Tell(HWND wnd, const TNativeState& n) {
  // The buddy may have been destroyed since it was set, hence IsWindow.
  if (n.Buddy && (n.Style & UDS_SETBUDDYINT) && IsWindow(n.Buddy)) {
    String text = IntToStr(n.Position);
    SendMessage(n.Buddy, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  HWND parent = GetParent(wnd);
  if (parent && parent != HWND_MESSAGE)
    SendMessage(parent, (n.Style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, MakeWParam(SB_THUMBPOSITION, n.Position),
                static_cast<LPARAM>(wnd));
}

LRESULT UpDownProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TNativeState n;
  if (!GetNativeState(wnd, &n)) return 0;
  const bool horz = n.Style & UDS_HORZ;
  auto step = [&](Integer delta) {
    if (!Step(n, delta)) return;
    // Stored before Tell, so a parent that asks for the position while handling the message gets
    // the new one.
    SetNativeState(wnd, n);
    InvalidateRect(wnd, nullptr, false);
    Tell(wnd, n);
  };
  switch (msg) {
    case UDM_SETRANGE32:
      n.RangeMin = SatInteger(static_cast<NativeInt>(wParam));
      n.RangeMax = SatInteger(lParam);
      // std::clamp needs ordered bounds, and a reversed range has its minimum above its maximum.
      n.Position = std::clamp(n.Position, std::min(n.RangeMin, n.RangeMax), std::max(n.RangeMin, n.RangeMax));
      SetNativeState(wnd, n);
      return 0;
    case UDM_GETRANGE32:
      if (auto* lo = reinterpret_cast<Integer*>(wParam)) *lo = n.RangeMin;
      if (auto* hi = reinterpret_cast<Integer*>(lParam)) *hi = n.RangeMax;
      return 0;
    case UDM_SETPOS32: {
      const Integer old = n.Position;
      n.Position = std::clamp(SatInteger(lParam), std::min(n.RangeMin, n.RangeMax),
                              std::max(n.RangeMin, n.RangeMax));
      SetNativeState(wnd, n);
      if (n.Buddy && (n.Style & UDS_SETBUDDYINT) && IsWindow(n.Buddy)) {
        String text = IntToStr(n.Position);
        SendMessage(n.Buddy, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
      }
      return old;
    }
    case UDM_GETPOS32:
      if (auto* error = reinterpret_cast<Integer*>(lParam)) *error = 0;
      return n.Position;
    case UDM_SETBUDDY: {
      const HWND old = n.Buddy;
      n.Buddy = static_cast<HWND>(wParam);
      SetNativeState(wnd, n);
      return static_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
      return static_cast<LRESULT>(n.Buddy);
    // The class has CS_DBLCLKS, so the second of two quick presses comes as a double click;
    // handled alike, each press steps.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      TRect rc;
      GetClientRect(wnd, &rc);
      // With a client height of 20, y = 9 counts up and y = 10 down.
      auto x = static_cast<int16_t>(lParam & 0xFFFF), y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
      // The upper (right) arrow counts up.
      step(horz ? (x >= rc.Width() / 2 ? 1 : -1) : (y < rc.Height() / 2 ? 1 : -1));
      return 0;
    }
    case WM_GETDLGCODE:
      return (n.Style & UDS_ARROWKEYS) ? DLGC_WANTARROWS : 0;
    case WM_KEYDOWN:
      // With UDS_ARROWKEYS other keys are swallowed too; without it they all go to DefWindowProc.
      if (!(n.Style & UDS_ARROWKEYS)) break;
      if (wParam == (horz ? VK_RIGHT : VK_UP)) step(1);
      if (wParam == (horz ? VK_LEFT : VK_DOWN)) step(-1);
      return 0;
    default:
      break;
  }
  return DefWindowProc(wnd, msg, wParam, lParam);
}

}  // namespace

void RegisterNativeUpDownClass() { RegisterWindowClass(WNDCLASS{CS_DBLCLKS, &UpDownProc, UPDOWN_CLASS}); }
