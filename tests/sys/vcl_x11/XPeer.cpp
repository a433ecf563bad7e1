#include "XPeer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>

TXvfb::TXvfb() {
  std::string exe;
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
    if (exe.empty() && access((std::string(dir) + "Xvfb").c_str(), X_OK) == 0) exe = std::string(dir) + "Xvfb";
  if (exe.empty()) return;
  // The server picks a free display number itself and writes it to the pipe, so that tests
  // running side by side never share one.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  std::vector<std::string> args = {exe, "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                                   "-noreset"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The server's output goes nowhere (it would hold the test runner's pipe open), and it
  // ends with this process even when the process dies without running destructors.
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    if (fds[1] == 3)
      fcntl(3, F_SETFD, 0);
    else
      dup2(fds[1], 3);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  bool spawned = pid > 0;
  close(fds[1]);
  std::string number;
  if (spawned) {
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  }
  close(fds[0]);
  if (!spawned) return;
  fPid = pid;
  fName = ":" + number;
  if (number.empty()) Stop();
}

TXvfb::~TXvfb() { Stop(); }

void TXvfb::Stop() {
  if (!fPid) return;
  kill(fPid, SIGTERM);
  waitpid(fPid, nullptr, 0);
  fPid = 0;
}

namespace {
// The person's connection asks about windows the framework may have destroyed meanwhile:
// such an error answers "not there" instead of ending the test program.
std::atomic<Display*> gPeerDisplay{nullptr};
XErrorHandler gBeforePeer = nullptr;
int PeerErrors(Display* dpy, XErrorEvent* e) {
  if (dpy == gPeerDisplay.load()) return 0;
  return gBeforePeer ? gBeforePeer(dpy, e) : 0;
}
}  // namespace

TXPeer::TXPeer(const char* display) : fDpy(XOpenDisplay(display)) {
  if (!fDpy) return;
  gPeerDisplay.store(fDpy);
  XErrorHandler before = XSetErrorHandler(&PeerErrors);
  if (before != &PeerErrors) gBeforePeer = before;
  fWindow = XCreateSimpleWindow(fDpy, DefaultRootWindow(fDpy), 0, 0, 1, 1, 0, 0, 0);
}

TXPeer::~TXPeer() { Close(); }

void TXPeer::Close() {
  if (!fDpy) return;
  XDestroyWindow(fDpy, fWindow);
  XCloseDisplay(fDpy);
  gPeerDisplay.store(nullptr);
  fDpy = nullptr;
}

bool TXPeer::Viewable(unsigned long window) {
  XWindowAttributes a;
  return XGetWindowAttributes(fDpy, window, &a) && a.map_state == IsViewable;
}

bool TXPeer::Until(const std::function<bool()>& done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool TXPeer::WaitViewable(unsigned long window) {
  return Until([&] { return Viewable(window); });
}

unsigned long TXPeer::Focus() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(fDpy, &focus, &revert);
  return focus;
}

bool TXPeer::WaitFocused(unsigned long window) {
  return Until([&] { return Focus() == window; });
}

bool TXPeer::Place(unsigned long window, TPlace& out) {
  XWindowAttributes a;
  Window child;
  if (!XGetWindowAttributes(fDpy, window, &a) ||
      !XTranslateCoordinates(fDpy, window, DefaultRootWindow(fDpy), 0, 0, &out.X, &out.Y, &child))
    return false;
  out.Width = a.width, out.Height = a.height;
  out.OverrideRedirect = a.override_redirect;
  return true;
}

void TXPeer::Click(int x, int y) {
  Press(x, y);
  Release();
}

void TXPeer::Press(int x, int y) {
  XTestFakeMotionEvent(fDpy, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(fDpy, 1, True, CurrentTime);
  XSync(fDpy, False);
}

void TXPeer::MoveTo(int x, int y) {
  XTestFakeMotionEvent(fDpy, -1, x, y, CurrentTime);
  XSync(fDpy, False);
}

void TXPeer::Release() {
  XTestFakeButtonEvent(fDpy, 1, False, CurrentTime);
  XSync(fDpy, False);
}

void TXPeer::ActAsManager() {
  Window root = DefaultRootWindow(fDpy);
  ::Atom supported = XInternAtom(fDpy, "_NET_WM_MOVERESIZE", False);
  // XA_ATOM's cast would name our own Atom() here.
  XChangeProperty(fDpy, root, XInternAtom(fDpy, "_NET_SUPPORTED", False), XInternAtom(fDpy, "ATOM", False), 32,
                  PropModeReplace,
                  reinterpret_cast<unsigned char*>(&supported), 1);
  XSelectInput(fDpy, root, SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(fDpy, False);
}

bool TXPeer::TakeMoveResize(TMoveResize& out) {
  ::Atom type = XInternAtom(fDpy, "_NET_WM_MOVERESIZE", False);
  XEvent e;
  while (XCheckTypedEvent(fDpy, ClientMessage, &e)) {
    if (e.xclient.message_type != type || e.xclient.format != 32) continue;
    out = {e.xclient.window, e.xclient.data.l[0], e.xclient.data.l[1], e.xclient.data.l[2], e.xclient.data.l[3]};
    return true;
  }
  return false;
}

bool TXPeer::CanGrabPointer() {
  bool ok = XGrabPointer(fDpy, DefaultRootWindow(fDpy), False, ButtonReleaseMask, GrabModeAsync, GrabModeAsync, None,
                         None, CurrentTime) == GrabSuccess;
  if (ok) XUngrabPointer(fDpy, CurrentTime);
  XSync(fDpy, False);
  return ok;
}

void TXPeer::Key(const char* keysym, bool shift) {
  KeyCode code = XKeysymToKeycode(fDpy, XStringToKeysym(keysym)), sh = XKeysymToKeycode(fDpy, XK_Shift_L);
  if (shift) XTestFakeKeyEvent(fDpy, sh, True, CurrentTime);
  XTestFakeKeyEvent(fDpy, code, True, CurrentTime);
  XTestFakeKeyEvent(fDpy, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(fDpy, sh, False, CurrentTime);
  XSync(fDpy, False);
}

void TXPeer::Type(const std::string& ascii) {
  for (char c : ascii) {
    char name[2] = {static_cast<char>(std::tolower(static_cast<unsigned char>(c))), 0};
    Key(name, std::isupper(static_cast<unsigned char>(c)) != 0);
  }
}

std::string TXPeer::Property(unsigned long window, const char* name, std::string* typeName) {
  ::Atom type = None;
  int format = 0;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(fDpy, window, XInternAtom(fDpy, name, False), 0, 1 << 20, False, AnyPropertyType, &type,
                         &format, &n, &after, &data) == Success &&
      data) {
    out.assign(reinterpret_cast<char*>(data), n * (format == 32 ? sizeof(long) : format / 8));
    XFree(data);
  }
  if (typeName) {
    char* t = type ? XGetAtomName(fDpy, type) : nullptr;
    *typeName = t ? t : "";
    if (t) XFree(t);
  }
  return out;
}

TXPeer::TSizeLimits TXPeer::SizeLimits(unsigned long window) {
  TSizeLimits out;
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(fDpy, window, &hints, &supplied)) return out;
  if (hints.flags & PMinSize) out.MinWidth = hints.min_width, out.MinHeight = hints.min_height;
  if (hints.flags & PMaxSize) out.MaxWidth = hints.max_width, out.MaxHeight = hints.max_height;
  return out;
}

unsigned long TXPeer::TransientFor(unsigned long window) {
  Window owner = 0;
  return XGetTransientForHint(fDpy, window, &owner) ? owner : 0;
}

unsigned long TXPeer::Atom(const char* name) { return XInternAtom(fDpy, name, False); }

void TXPeer::SetResources(const std::string& text) {
  XChangeProperty(fDpy, DefaultRootWindow(fDpy), Atom("RESOURCE_MANAGER"), Atom("STRING"), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  XSync(fDpy, False);
}

std::vector<unsigned> TXPeer::Pixels(unsigned long window, int width, int height) {
  std::vector<unsigned> out;
  XImage* img = XGetImage(fDpy, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                          ZPixmap);
  if (!img) return out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.push_back(static_cast<unsigned>(XGetPixel(img, x, y) & 0xFFFFFF));
  XDestroyImage(img);
  return out;
}

bool TXPeer::Paste(std::string& text, const std::function<void()>& pump) {
  ::Atom prop = Atom("PASTE");
  XConvertSelection(fDpy, Atom("CLIPBOARD"), Atom("UTF8_STRING"), prop, fWindow, CurrentTime);
  XFlush(fDpy);
  XEvent e;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!XCheckTypedWindowEvent(fDpy, fWindow, SelectionNotify, &e)) {
    if (std::chrono::steady_clock::now() > end) return false;
    pump();
  }
  if (e.xselection.property == None) return false;
  std::string type;
  text = Property(fWindow, "PASTE", &type);
  return type == "UTF8_STRING";
}

void TXPeer::Own(const std::string&) {
  XSetSelectionOwner(fDpy, Atom("CLIPBOARD"), fWindow, CurrentTime);
  XSync(fDpy, False);
}

namespace {
bool WaitDeleted(Display* dpy, Window w, ::Atom prop) {
  XEvent e;
  return TXPeer::Until([&] {
    while (XCheckTypedWindowEvent(dpy, w, PropertyNotify, &e))
      if (e.xproperty.atom == prop && e.xproperty.state == PropertyDelete) return true;
    return false;
  });
}
}  // namespace

bool TXPeer::ServeOne(const std::string& text, size_t piece) {
  ::Atom utf8 = Atom("UTF8_STRING");
  XEvent r;
  for (int i = 0; i < 2000; ++i) {
    if (!XCheckTypedWindowEvent(fDpy, fWindow, SelectionRequest, &r)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    const XSelectionRequestEvent& q = r.xselectionrequest;
    XEvent reply{};
    reply.xselection = {SelectionNotify, 0, True, fDpy, q.requestor, q.selection, q.target, None, q.time};
    bool served = q.target == utf8;
    if (served && piece) {
      XSelectInput(fDpy, q.requestor, PropertyChangeMask);
      long size = static_cast<long>(text.size());
      XChangeProperty(fDpy, q.requestor, q.property, Atom("INCR"), 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&size), 1);
      reply.xselection.property = q.property;
      XSendEvent(fDpy, q.requestor, False, 0, &reply);
      XFlush(fDpy);
      for (size_t at = 0;; at += piece) {
        if (!WaitDeleted(fDpy, q.requestor, q.property)) return false;
        size_t n = at < text.size() ? std::min(piece, text.size() - at) : 0;
        XChangeProperty(fDpy, q.requestor, q.property, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data() + std::min(at, text.size())),
                        static_cast<int>(n));
        XFlush(fDpy);
        if (n == 0) break;
      }
      XSelectInput(fDpy, q.requestor, NoEventMask);
      XFlush(fDpy);
      return true;
    }
    if (served) {
      XChangeProperty(fDpy, q.requestor, q.property, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
      reply.xselection.property = q.property;
    }
    XSendEvent(fDpy, q.requestor, False, 0, &reply);
    XFlush(fDpy);
    if (served) return true;
  }
  return false;
}
