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
