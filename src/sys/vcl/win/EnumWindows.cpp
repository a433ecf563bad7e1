// Walking the window tree from a snapshot, so that the callbacks run with no lock held.
#include "sys/vcl/win/WinState.h"

using namespace pm_win;

namespace {

void Descendants(HWND wnd, std::vector<HWND>& out) {
  TWndRec* r = Find(wnd);
  if (!r) return;
  for (HWND c : r->Children) {
    out.push_back(c);
    Descendants(c, out);
  }
}

bool Walk(const std::vector<HWND>& windows, WNDENUMPROC proc, LPARAM param) {
  for (HWND w : windows)
    if (IsWindow(w) && !proc(w, param)) return false;
  return true;
}

}  // namespace

bool EnumWindows(WNDENUMPROC proc, LPARAM param) {
  std::vector<HWND> windows;
  {
    std::lock_guard g(State().Lock);
    windows = State().TopLevel;
  }
  return Walk(windows, proc, param);
}

bool EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  std::vector<HWND> windows;
  {
    std::lock_guard g(State().Lock);
    Descendants(parent, windows);
  }
  return Walk(windows, proc, param);
}
