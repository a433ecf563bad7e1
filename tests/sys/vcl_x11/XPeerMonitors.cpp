// The peer's monitors through RandR, apart from XPeer.cpp, which other test programs share
// without linking RandR.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "XPeer.h"

namespace {
// Outside the class, whose Atom() hides Xlib's type.
bool Set(Display* dpy, const std::vector<TXPeer::TArea>& monitors, const TXPeer::TArea& workArea) {
  Window root = DefaultRootWindow(dpy);
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(dpy, &event, &error) || !XRRQueryVersion(dpy, &major, &minor) ||
      (major == 1 && minor < 5))
    return false;
  // The first monitor takes the screen's output, which replaces the monitor the server made
  // for it; the others have none.
  XRRScreenResources* res = XRRGetScreenResources(dpy, root);
  if (!res || res->noutput < 1) {
    if (res) XRRFreeScreenResources(res);
    return false;
  }
  RROutput output = res->outputs[0];
  XRRFreeScreenResources(res);
  // Old monitors of ours go first.
  int n = 0;
  if (XRRMonitorInfo* old = XRRGetMonitors(dpy, root, False, &n)) {
    for (int i = 0; i < n; ++i) XRRDeleteMonitor(dpy, root, old[i].name);
    XRRFreeMonitors(old);
  }
  for (size_t i = 0; i < monitors.size(); ++i) {
    XRRMonitorInfo* m = XRRAllocateMonitor(dpy, i == 0 ? 1 : 0);
    std::string name = "PEER-" + std::to_string(i);
    m->name = XInternAtom(dpy, name.c_str(), False);
    m->primary = i == 0;
    m->automatic = False;
    m->x = monitors[i].X, m->y = monitors[i].Y, m->width = monitors[i].Width, m->height = monitors[i].Height;
    m->mwidth = m->width / 4, m->mheight = m->height / 4;
    if (i == 0) m->outputs[0] = output;
    XRRSetMonitor(dpy, root, m);
    XRRFreeMonitors(m);
  }
  long area[4] = {workArea.X, workArea.Y, workArea.Width, workArea.Height};
  XChangeProperty(dpy, root, XInternAtom(dpy, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(area), 4);
  XSync(dpy, False);
  return true;
}
}  // namespace

bool TXPeer::SetMonitors(const std::vector<TArea>& monitors, const TArea& workArea) {
  return Set(fDpy, monitors, workArea);
}
