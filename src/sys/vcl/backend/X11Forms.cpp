// What the X11 backend asks of the layer above; apart from X11Backend.cpp, whose Xlib
// names (Screen, KeyPress) would clash with the framework's.
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/win/WinApi.h"

bool X11IsModalForm(HWND wnd) {
  auto* form = dynamic_cast<TCustomForm*>(FindControl(wnd));
  return form && (form->FormState() & fsModal);
}

HWND X11TopLevelOf(HWND wnd) {
  while (wnd && (GetWindowLong(wnd, GWL_STYLE) & WS_CHILD))
    if (HWND parent = GetParent(wnd))
      wnd = parent;
    else
      break;
  return wnd;
}

// The modal form running over a window that is disabled (0 for an enabled window, or when no
// modal form runs): the one that comes forward when the person activates that window. Nested
// modal forms disable each other, so the innermost is the only one enabled.
HWND X11ModalFormOver(HWND wnd) {
  if (!wnd || IsWindowEnabled(wnd) || !Screen()) return 0;
  for (TCustomForm* f : Screen()->FormList())
    if ((f->FormState() & fsModal) && f->HandleAllocated() && f->Handle() != wnd && IsWindowVisible(f->Handle()) &&
        IsWindowEnabled(f->Handle()))
      return f->Handle();
  return 0;
}
