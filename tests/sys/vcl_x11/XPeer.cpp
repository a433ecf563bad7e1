/*
 * Stands in for what lies outside the program under test: it starts a virtual X server and a
 * window manager as child processes, and over a separate X connection plays the person at the
 * mouse and keyboard, a window manager, a pager and another clipboard client. Input goes in
 * through XTest, requests go out as client messages, and results are read back from window
 * attributes, properties and pixels. The server has to be up before a peer connects to its display
 * name, and the peer has to act as manager before it can take map requests. Waits either sleep
 * between checks or call a `pump` function given by the caller, which lets the tested program
 * answer meanwhile. One connection, its event queue and one hidden window are shared by the peer's
 * methods, so an event taken by one is gone for the others.
 */
#include "XPeer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>

#include <algorithm>
#include <functional>
#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>

namespace {
// Starts a program whose output goes nowhere (it would hold the test runner's pipe open) and
// which ends with this process even when the process dies without running destructors;
// `prepare` runs in the child just before the program.
pid_t StartQuiet(std::vector<std::string> args, const std::function<void()>& prepare) {
  // The pointers lead into `args`' own strings, so `args` must stay unchanged until the exec;
  // execv needs the closing null pointer.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Taken before the fork, so that the child can tell whether its parent is still the one that
  // started it.
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    // The death signal covers only a parent that dies after this call; one that died between fork
    // and here shows as a changed getppid, and the child ends itself.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    // Runs after the standard streams are set, so it may replace any other descriptor, even the
    // one /dev/null was opened on.
    prepare();
    execv(argv[0], argv.data());
    // Reached only when the exec fails. _exit skips the exit handlers and buffered output the
    // child copied from the test runner, which would otherwise run or be written twice.
    _exit(127);
  }
  // Only the parent gets here; a failed fork gives -1, which is why callers test for a pid above
  // zero.
  return pid;
}
}  // namespace

// Starts the server and waits for its display number. When no server is found or it can't be
// started, fPid and fName are not set here.
TXvfb::TXvfb() {
  std::string exe;
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
    if (exe.empty() && access((std::string(dir) + "Xvfb").c_str(), X_OK) == 0) exe = std::string(dir) + "Xvfb";
  if (exe.empty()) return;
  // The server picks a free display number itself and writes it to the pipe, so that tests
  // running side by side never share one.
  int fds[2];
  // Close-on-exec keeps both ends out of programs started from here; only the copy made on
  // descriptor 3 below survives into the server.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  // The 3 after -displayfd is the descriptor prepared below; -noreset keeps the server's state
  // when its last client leaves, so that clients may come and go.
  std::vector<std::string> args = {exe, "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                                   "-noreset"};
  // dup2 gives a copy without the close-on-exec flag. When the write end is 3 already, dup2 would
  // change nothing and the flag would stay, so it is cleared by hand.
  pid_t pid = StartQuiet(args, [&] {
    if (fds[1] == 3)
      fcntl(3, F_SETFD, 0);
    else
      dup2(fds[1], 3);
  });
  bool spawned = pid > 0;
  // With the parent's write end closed, a server that dies early gives end of file at once instead
  // of the full wait.
  close(fds[1]);
  std::string number;
  if (spawned) {
    // Each character may take up to ten seconds; a newline, end of file or a timeout ends the
    // reading. A server that writes "99" and a newline gives the name ":99".
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  }
  close(fds[0]);
  if (!spawned) return;
  fPid = pid;
  fName = ":" + number;
  // Without a number there is nothing to connect to, so the child is ended and fPid goes back to
  // zero.
  if (number.empty()) Stop();
}

TXvfb::~TXvfb() { Stop(); }

void TXvfb::Stop() {
  // Zero means no child. The test also makes a second Stop harmless: kill with pid 0 would signal
  // the test's whole process group.
  if (!fPid) return;
  kill(fPid, SIGTERM);
  // Waits until the server has really ended and reaps it, so no zombie is left behind.
  waitpid(fPid, nullptr, 0);
  fPid = 0;
}

// Only starts the manager and doesn't wait until it manages windows; TXPeer::ManagerRunning
// answers that. DISPLAY is set in the child alone, so the test process keeps its own value.
TWindowManager::TWindowManager(const char* display) {
  const char* exe = "/usr/bin/openbox";
  if (access(exe, X_OK) != 0) return;
  pid_t pid = StartQuiet({exe, "--sm-disable"}, [display] { setenv("DISPLAY", display, 1); });
  if (pid > 0) fPid = pid;
}

TWindowManager::~TWindowManager() {
  if (!fPid) return;
  kill(fPid, SIGTERM);
  waitpid(fPid, nullptr, 0);
}

namespace {
// The person's connection asks about windows the framework may have destroyed meanwhile:
// such an error answers "not there" instead of ending the test program.
std::atomic<Display*> gPeerDisplay{nullptr};
// The handler found in place when the first peer connected; errors of other connections go on to
// it.
XErrorHandler gBeforePeer = nullptr;
// Xlib has one error handler for the whole process, so this one sorts by connection: the peer's
// errors are dropped and the failed call reports through its own result.
int PeerErrors(Display* dpy, XErrorEvent* e) {
  if (dpy == gPeerDisplay.load()) return 0;
  return gBeforePeer ? gBeforePeer(dpy, e) : 0;
}
}  // namespace

// When the display can't be opened fDpy is null and nothing else is set up; the methods that talk
// to the server need an open connection.
TXPeer::TXPeer(const char* display) : fDpy(XOpenDisplay(display)) {
  if (!fDpy) return;
  gPeerDisplay.store(fDpy);
  XErrorHandler before = XSetErrorHandler(&PeerErrors);
  // A second peer finds PeerErrors already installed. Storing it as the former handler would make
  // it call itself without end on another connection's error.
  if (before != &PeerErrors) gBeforePeer = before;
  // Never mapped: it serves as the check window in ActAsManager and as the clipboard's owner in
  // Own and ServeOne.
  fWindow = XCreateSimpleWindow(fDpy, DefaultRootWindow(fDpy), 0, 0, 1, 1, 0, 0, 0);
}

TXPeer::~TXPeer() { Close(); }

// May be called more than once, as the destructor does after an explicit Close.
void TXPeer::Close() {
  if (!fDpy) return;
  XDestroyWindow(fDpy, fWindow);
  XCloseDisplay(fDpy);
  // Cleared only after the connection is closed, since closing can still deliver late errors that
  // PeerErrors has to recognize as the peer's.
  gPeerDisplay.store(nullptr);
  fDpy = nullptr;
}

bool TXPeer::Viewable(unsigned long window) {
  XWindowAttributes a;
  // IsViewable asks that the window and its ancestors are all mapped, so a window inside an
  // unmapped frame counts as not shown. A destroyed window gives false.
  return XGetWindowAttributes(fDpy, window, &a) && a.map_state == IsViewable;
}

// Checks every 20 ms for up to 20 seconds. It sleeps and pumps nothing, so the condition must be
// able to come true without this thread handling the program's events.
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

// The result need not be a window: X also reports 0 for no focus and 1 for focus following the
// pointer.
unsigned long TXPeer::Focus() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(fDpy, &focus, &revert);
  return focus;
}

bool TXPeer::WaitFocused(unsigned long window) {
  return Until([&] { return Focus() == window; });
}

// Gives the place on the screen. The attributes' own x and y count from the parent, which under a
// manager may be its frame, so the window's origin is translated to the root instead. Use `out`
// only when the result is true.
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

void TXPeer::RightClick(int x, int y) {
  // The screen number -1 means the one the pointer is on. The last argument of the XTest calls is
  // a delay in milliseconds, and CurrentTime is 0, so the input happens at once.
  XTestFakeMotionEvent(fDpy, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(fDpy, 3, True, CurrentTime);
  XTestFakeButtonEvent(fDpy, 3, False, CurrentTime);
  XSync(fDpy, False);
}

// Leaves button 1 down: Press, some MoveTo calls and Release make a drag.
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

// Asks for two proofs: the check property names a window that exists, and a newly mapped probe
// really gets shown. The second matters because a manager that has claimed the root but doesn't
// handle requests yet would hold the map back.
bool TXPeer::ManagerRunning() {
  std::string check = Property(DefaultRootWindow(fDpy), "_NET_SUPPORTING_WM_CHECK");
  if (check.size() < sizeof(long)) return false;
  long window = 0;
  // Property gives raw bytes, so the window id is copied into a long rather than read through a
  // cast pointer.
  std::copy(check.data(), check.data() + sizeof(long), reinterpret_cast<char*>(&window));
  XWindowAttributes a;
  // A property left by a manager that has ended names a window that no longer exists, and the
  // attributes call then fails.
  if (!window || XGetWindowAttributes(fDpy, static_cast<Window>(window), &a) == 0) return false;
  Window probe = XCreateSimpleWindow(fDpy, DefaultRootWindow(fDpy), 0, 0, 10, 10, 0, 0, 0);
  XMapWindow(fDpy, probe);
  XSync(fDpy, False);
  bool managed = false;
  // Twenty tries of 50 ms, so about a second at most; a caller that wants to wait longer asks
  // again.
  for (int i = 0; i < 20 && !(managed = Viewable(probe)); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  XDestroyWindow(fDpy, probe);
  XSync(fDpy, False);
  return managed;
}

// X reports the wheel as buttons, 4 for up and 5 for down, and one press with its release is one
// notch. Shift goes down before and up after, so that the notch carries it.
void TXPeer::Wheel(int x, int y, bool down, bool shift) {
  KeyCode sh = XKeysymToKeycode(fDpy, XK_Shift_L);
  XTestFakeMotionEvent(fDpy, -1, x, y, CurrentTime);
  if (shift) XTestFakeKeyEvent(fDpy, sh, True, CurrentTime);
  XTestFakeButtonEvent(fDpy, down ? 5 : 4, True, CurrentTime);
  XTestFakeButtonEvent(fDpy, down ? 5 : 4, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(fDpy, sh, False, CurrentTime);
  XSync(fDpy, False);
}

// Makes the root window look as a manager leaves it. With `running`, this connection also receives
// other clients' map requests, which works only while no other client holds that role. Without it,
// the check property ends up naming a destroyed window, like the trace of a manager that is gone.
void TXPeer::ActAsManager(bool running, const std::vector<const char*>& alsoSupported) {
  Window root = DefaultRootWindow(fDpy);
  // XA_ATOM's and XA_WINDOW's casts would name our own Atom() here.
  ::Atom atomType = XInternAtom(fDpy, "ATOM", False), windowType = XInternAtom(fDpy, "WINDOW", False);
  ::Atom checkName = XInternAtom(fDpy, "_NET_SUPPORTING_WM_CHECK", False);
  // _NET_WM_MOVERESIZE is listed in either case; what else the pretended manager supports comes
  // from the caller.
  std::vector<::Atom> supported = {XInternAtom(fDpy, "_NET_WM_MOVERESIZE", False)};
  for (const char* name : alsoSupported) supported.push_back(XInternAtom(fDpy, name, False));
  XChangeProperty(fDpy, root, XInternAtom(fDpy, "_NET_SUPPORTED", False), atomType, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(supported.data()), static_cast<int>(supported.size()));
  Window check = running ? fWindow : XCreateSimpleWindow(fDpy, root, 0, 0, 1, 1, 0, 0, 0);
  XChangeProperty(fDpy, root, checkName, windowType, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&check), 1);
  // The check window carries the same property naming itself, which is how a client tells a live
  // manager from a stale property on the root.
  XChangeProperty(fDpy, check, checkName, windowType, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&check),
                  1);
  if (running)
    XSelectInput(fDpy, root, SubstructureRedirectMask | SubstructureNotifyMask);
  else
    XDestroyWindow(fDpy, check);
  XSync(fDpy, False);
}

// Doesn't wait: it looks through what has arrived and returns the first match. Client messages of
// other types met on the way are removed and lost, so a test that expects several kinds must take
// them in the order they come.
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

// Drops other client messages as TakeMoveResize does. `state` is the first data item, 3 for a
// request to iconify.
bool TXPeer::TakeChangeState(unsigned long& window, long& state) {
  ::Atom type = XInternAtom(fDpy, "WM_CHANGE_STATE", False);
  XEvent e;
  while (XCheckTypedEvent(fDpy, ClientMessage, &e)) {
    if (e.xclient.message_type != type || e.xclient.format != 32) continue;
    window = e.xclient.window, state = e.xclient.data.l[0];
    return true;
  }
  return false;
}

// The window stays unmapped after this: the server has only passed the request on, and the peer
// shows the window by calling Map.
bool TXPeer::TakeMapRequest(unsigned long& window) {
  XEvent e;
  if (!XCheckTypedEvent(fDpy, MapRequest, &e)) return false;
  window = e.xmaprequest.window;
  return true;
}

bool TXPeer::TakeRequest(const char* type, TRequest& out) {
  const ::Atom wanted = XInternAtom(fDpy, type, False);
  XEvent e;
  while (XCheckTypedEvent(fDpy, ClientMessage, &e)) {
    if (e.xclient.message_type != wanted || e.xclient.format != 32) continue;
    out.Window = e.xclient.window;
    // All five longs are handed over, so the caller picks out those its message type uses. For
    // _NET_WM_STATE they begin with the action and two state atoms.
    std::copy(e.xclient.data.l, e.xclient.data.l + 5, out.Data);
    return true;
  }
  return false;
}

// A map by the client that holds the redirect is carried out rather than redirected, so this is
// how the acting manager grants a map request.
void TXPeer::Map(unsigned long window) {
  XMapWindow(fDpy, window);
  XSync(fDpy, False);
}

// Replaces the whole list; an empty `atoms` leaves the property in place with no items, which
// reads as no state set.
void TXPeer::SetAtoms(unsigned long window, const char* property, const std::vector<const char*>& atoms) {
  std::vector<::Atom> values;
  for (const char* name : atoms) values.push_back(XInternAtom(fDpy, name, False));
  XChangeProperty(fDpy, window, XInternAtom(fDpy, property, False), XInternAtom(fDpy, "ATOM", False), 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(values.data()), static_cast<int>(values.size()));
  XSync(fDpy, False);
}

// Done directly when the peer acts as manager. Under another manager it becomes a request, which
// that manager may adjust, for example to the window's size hints.
void TXPeer::MoveResize(unsigned long window, int x, int y, int width, int height) {
  XMoveResizeWindow(fDpy, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(fDpy, False);
}

// Keeps the property's order, and an atom without a name gives an empty string, so positions still
// match. With 8-byte longs, 16 bytes give two names.
std::vector<std::string> TXPeer::AtomNames(unsigned long window, const char* property) {
  const std::string bytes = Property(window, property);
  std::vector<std::string> out;
  for (size_t at = 0; at + sizeof(long) <= bytes.size(); at += sizeof(long)) {
    long atom = 0;
    std::copy(bytes.data() + at, bytes.data() + at + sizeof(long), reinterpret_cast<char*>(&atom));
    char* name = atom ? XGetAtomName(fDpy, static_cast<::Atom>(atom)) : nullptr;
    out.push_back(name ? name : "");
    if (name) XFree(name);
  }
  return out;
}

// Both atoms travel in one message, so the two directions of a maximize change together; the first
// item is 1 to add and 0 to remove.
void TXPeer::AskState(unsigned long window, bool add, const char* first, const char* second) {
  AskManager(window, "_NET_WM_STATE",
             {add ? 1 : 0, static_cast<long>(XInternAtom(fDpy, first, False)),
              static_cast<long>(XInternAtom(fDpy, second, False)), 2 /* a pager's request */});
}

void TXPeer::Activate(unsigned long window) {
  AskManager(window, "_NET_ACTIVE_WINDOW", {2 /* a pager's request */, CurrentTime});
}

void TXPeer::Iconify(unsigned long window) { AskManager(window, "WM_CHANGE_STATE", {IconicState}); }

void TXPeer::AskClose(unsigned long window) {
  // Here the time comes first and the source second, the reverse of _NET_ACTIVE_WINDOW in
  // Activate.
  AskManager(window, "_NET_CLOSE_WINDOW", {CurrentTime, 2 /* a pager's request */});
}

// Does what a manager does when its close button is clicked: the message goes to the window
// itself, and the program decides whether to close.
void TXPeer::SendDelete(unsigned long window) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(fDpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(fDpy, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask, X delivers the event to the client that created the window, whatever
  // that client has selected.
  XSendEvent(fDpy, window, False, NoEventMask, &e);
  XSync(fDpy, False);
}

// Sends to the root, with `window` naming the one concerned; the two masks make it reach the
// client that manages the root's children. `data` may hold five items at most, and those not given
// stay zero.
void TXPeer::AskManager(unsigned long window, const char* type, std::initializer_list<long> data) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(fDpy, type, False);
  e.xclient.format = 32;
  int i = 0;
  for (long d : data) e.xclient.data.l[i++] = d;
  XSendEvent(fDpy, DefaultRootWindow(fDpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(fDpy, False);
}

// X refuses the grab while another client holds the pointer, so false shows that a grab is still
// in force. The peer's own grab is given back at once.
bool TXPeer::CanGrabPointer() {
  bool ok = XGrabPointer(fDpy, DefaultRootWindow(fDpy), False, ButtonReleaseMask, GrabModeAsync, GrabModeAsync, None,
                         None, CurrentTime) == GrabSuccess;
  if (ok) XUngrabPointer(fDpy, CurrentTime);
  XSync(fDpy, False);
  return ok;
}

// The key is looked up by symbol, but the shift state isn't worked out from it: Key("a", true)
// types a capital A. TypeSymbol finds the modifiers itself.
void TXPeer::Key(const char* keysym, bool shift) {
  KeyCode code = XKeysymToKeycode(fDpy, XStringToKeysym(keysym)), sh = XKeysymToKeycode(fDpy, XK_Shift_L);
  if (shift) XTestFakeKeyEvent(fDpy, sh, True, CurrentTime);
  XTestFakeKeyEvent(fDpy, code, True, CurrentTime);
  XTestFakeKeyEvent(fDpy, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(fDpy, sh, False, CurrentTime);
  XSync(fDpy, False);
}

// The key stays down until a second call with `down` false.
void TXPeer::Hold(const char* keysym, bool down) {
  XTestFakeKeyEvent(fDpy, XKeysymToKeycode(fDpy, XStringToKeysym(keysym)), down ? True : False, CurrentTime);
  XSync(fDpy, False);
}

void TXPeer::FocusWindow(unsigned long window) {
  XSetInputFocus(fDpy, window, RevertToPointerRoot, CurrentTime);
  XSync(fDpy, False);
}

// While the server is grabbed no other client's requests are carried out, so the focus passes
// through the whole list before anyone can react to a step in between.
void TXPeer::FocusThrough(std::initializer_list<unsigned long> windows) {
  XGrabServer(fDpy);
  for (unsigned long w : windows) XSetInputFocus(fDpy, w, RevertToPointerRoot, CurrentTime);
  XUngrabServer(fDpy);
  XSync(fDpy, False);
}

void TXPeer::Raise(unsigned long window) {
  XRaiseWindow(fDpy, window);
  XSync(fDpy, False);
}

void TXPeer::Chord(const std::vector<const char*>& keysyms) {
  // A person's pace: a window manager's key binding (Alt+Tab) that finds its modifier already
  // up when it takes the keyboard ends without acting.
  auto key = [&](const char* k, bool down) {
    XTestFakeKeyEvent(fDpy, XKeysymToKeycode(fDpy, XStringToKeysym(k)), down, CurrentTime);
    XSync(fDpy, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  };
  // Pressed in the order given and released in reverse: Control_L and End become Control down, End
  // down, End up, Control up.
  for (const char* k : keysyms) key(k, true);
  for (auto k = keysyms.rbegin(); k != keysyms.rend(); ++k) key(*k, false);
}

// The peer's display is named outright, so the child's inherited DISPLAY doesn't matter. Waiting
// for the program to end means the layout is set when this returns true.
bool TXPeer::SetLayout(const char* layout, const char* option) {
  const char* exe = "/usr/bin/setxkbmap";
  if (access(exe, X_OK) != 0) return false;
  std::vector<std::string> args = {exe, "-display", DisplayString(fDpy), layout};
  if (option) args.insert(args.end(), {"-option", option});
  pid_t pid = StartQuiet(args, [] {});
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Types a symbol by its place in the current layout, with the modifiers that place needs. Returns
// false, with nothing typed, when the first layout group doesn't have it in its first four levels.
bool TXPeer::TypeSymbol(const char* keysym) {
  // The server's map as it is now (this connection's copy may predate a new layout).
  XkbDescPtr xkb = XkbGetMap(fDpy, XkbAllClientInfoMask, XkbUseCoreKbd);
  if (!xkb) return false;
  auto find = [&](KeySym sym, KeyCode& code, int& level) {
    // The plainest way a person types it: the lowest level that gives it.
    for (int l = 0; l < 4; ++l)
      for (int kc = xkb->min_key_code; kc <= xkb->max_key_code; ++kc)
        // A key without symbols has no entries of its own to read.
        if (XkbKeyNumGroups(xkb, kc) > 0 && l < XkbKeyGroupWidth(xkb, kc, 0) && XkbKeySymEntry(xkb, kc, l, 0) == sym) {
          code = static_cast<KeyCode>(kc);
          level = l;
          return true;
        }
    return false;
  };
  KeyCode code = 0, altGr = 0;
  int level = 0, ignored = 0;
  // Levels 2 and 3 need the AltGr key, so it is searched for too; a layout that offers the symbol
  // only there but has no such key counts as not found.
  const bool found = find(XStringToKeysym(keysym), code, level) && (level < 2 || find(XK_ISO_Level3_Shift, altGr, ignored));
  XkbFreeKeyboard(xkb, 0, True);
  if (!found) return false;
  const KeyCode shift = XKeysymToKeycode(fDpy, XK_Shift_L);
  auto key = [&](KeyCode k, bool down) { XTestFakeKeyEvent(fDpy, k, down, CurrentTime); };
  // The level's low bit stands for Shift and the next for AltGr: level 0 is the bare key, 1 Shift,
  // 2 AltGr, and 3 both.
  if (level & 1) key(shift, true);
  if (level & 2) key(altGr, true);
  key(code, true);
  key(code, false);
  if (level & 2) key(altGr, false);
  if (level & 1) key(shift, false);
  XSync(fDpy, False);
  return true;
}

// Letters and digits are their own keysym names, which is what makes this work; a space or
// punctuation mark has a name such as "space" and goes through Key instead.
void TXPeer::Type(const std::string& ascii) {
  for (char c : ascii) {
    char name[2] = {static_cast<char>(std::tolower(static_cast<unsigned char>(c))), 0};
    Key(name, std::isupper(static_cast<unsigned char>(c)) != 0);
  }
}

// Returns the raw value, empty when the window or property doesn't exist. The property is left in
// place, which StartPieces relies on.
std::string TXPeer::Property(unsigned long window, const char* name, std::string* typeName) {
  ::Atom type = None;
  int format = 0;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(fDpy, window, XInternAtom(fDpy, name, False), 0, 1 << 20, False, AnyPropertyType, &type,
                         &format, &n, &after, &data) == Success &&
      data) {
    // Xlib hands out 32-bit items as longs whatever a long's size, so two atoms take 16 bytes
    // where a long has 8. Readers of such properties step by sizeof(long).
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

// A limit that the window's hints don't set keeps the default of TSizeLimits.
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

// The root's direct children from the bottom of the stack to the top. Under a manager that puts
// windows into frames these are the frames, which is why Clients asks the manager's list first.
std::vector<unsigned long> TXPeer::TopLevels() {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  std::vector<unsigned long> out;
  if (XQueryTree(fDpy, DefaultRootWindow(fDpy), &root, &parent, &children, &n)) {
    out.assign(children, children + n);
    if (children) XFree(children);
  }
  return out;
}

unsigned long TXPeer::Root() { return DefaultRootWindow(fDpy); }

// Bottom to top, like TopLevels, which stands in when no manager has published a list.
std::vector<unsigned long> TXPeer::Clients() {
  const std::string list = Property(DefaultRootWindow(fDpy), "_NET_CLIENT_LIST_STACKING");
  if (list.empty()) return TopLevels();
  std::vector<unsigned long> out(list.size() / sizeof(long));
  std::copy(list.begin(), list.end(), reinterpret_cast<char*>(out.data()));
  return out;
}

unsigned long TXPeer::Atom(const char* name) { return XInternAtom(fDpy, name, False); }

// Replaces the whole resource string. Xlib reads it when a display is opened, so connections
// already open keep the copy they have.
void TXPeer::SetResources(const std::string& text) {
  XChangeProperty(fDpy, DefaultRootWindow(fDpy), Atom("RESOURCE_MANAGER"), Atom("STRING"), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  XSync(fDpy, False);
}

// Row by row from the top left, with the top byte masked off. Empty when the server refuses the
// image, as it does for a window that isn't viewable or an area reaching outside the screen.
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

bool TXPeer::SavePicture(unsigned long window, int width, int height, const std::string& path) {
  return SavePixels(Pixels(window, width, height), width, height, path);
}

bool TXPeer::SavePixels(const std::vector<unsigned>& px, int width, int height, const std::string& path) {
  // Also turns the empty result of a failed Pixels into false, unless the picture asked for is
  // empty too.
  if (px.size() != static_cast<size_t>(width) * height) return false;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  unsigned char* data = cairo_image_surface_get_data(s);
  // Cairo's rows may be longer than width times 4 bytes, so each row is found by the stride.
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) reinterpret_cast<uint32_t*>(data + y * stride)[x] = px[y * width + x];
  // Cairo has to be told that the memory was written directly before it uses the surface again.
  cairo_surface_mark_dirty(s);
  const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

// Returns -1 when there is nothing to compare: the picture can't be read, the sizes differ or the
// window's pixels can't be had. 0 means identical, and a positive result counts the pixels that
// differ.
long TXPeer::DifferingPixels(unsigned long window, const std::string& png) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  long differ = -1;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    TPlace place;
    std::vector<unsigned> shown;
    if (Place(window, place) && place.Width == w && place.Height == h) shown = Pixels(window, w, h);
    if (shown.size() == static_cast<size_t>(w) * h) {
      const unsigned char* data = cairo_image_surface_get_data(s);
      const int stride = cairo_image_surface_get_stride(s);
      differ = 0;
      // Only the low 24 bits are compared, since the top byte is either unused or alpha, depending
      // on the format the picture was loaded in.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if ((reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF) != shown[y * w + x]) ++differ;
    }
  }
  cairo_surface_destroy(s);
  return differ;
}

namespace {
// Reads and deletes the property; its type through `type`.
std::string Take(Display* dpy, Window w, ::Atom prop, ::Atom& type) {
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out;
  type = None;
  // The True asks the server to delete the property once it has been read to its end. To the
  // sender of a transfer in pieces that deletion is the signal to go on.
  if (XGetWindowProperty(dpy, w, prop, 0, 1 << 24, True, AnyPropertyType, &type, &format, &n, &after, &data) ==
          Success &&
      data) {
    // An INCR answer holds a 32-bit number rather than text, so it gives an empty string, and the
    // caller goes by `type`.
    if (format == 8) out.assign(reinterpret_cast<char*>(data), n);
    XFree(data);
  }
  return out;
}
}  // namespace

bool TXPeer::Paste(std::string& text, const std::function<void()>& pump) {
  std::vector<std::string> texts(1);
  bool ok = Paste(texts, pump);
  text = texts[0];
  return ok;
}

// Asks for the clipboard once for each element of `texts`, all at the same time, so the owner has
// to keep several transfers apart. True only if all of them complete within 20 seconds; a text
// that failed may hold the pieces that did arrive.
bool TXPeer::Paste(std::vector<std::string>& texts, const std::function<void()>& pump) {
  ::Atom prop = Atom("PASTE"), utf8 = Atom("UTF8_STRING"), incr = Atom("INCR");
  // The order counts: a request is still open while its state is below Done.
  enum TState { Asked, InPieces, Done, Failed };
  struct TRequest {
    Window W;
    TState State;
  };
  std::vector<TRequest> requests;
  for (std::string& t : texts) {
    t.clear();
    // Each request has its own window, because all of them receive their answer in a property of
    // the same name.
    Window w = XCreateSimpleWindow(fDpy, DefaultRootWindow(fDpy), 0, 0, 1, 1, 0, 0, 0);
    // Selected before the request goes out, so that no notice of a piece can be missed.
    XSelectInput(fDpy, w, PropertyChangeMask);
    XConvertSelection(fDpy, Atom("CLIPBOARD"), utf8, prop, w, CurrentTime);
    requests.push_back({w, Asked});
  }
  XFlush(fDpy);
  auto open = [&] {
    return std::any_of(requests.begin(), requests.end(), [](const TRequest& r) { return r.State < Done; });
  };
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (open() && std::chrono::steady_clock::now() < end) {
    for (size_t i = 0; i < requests.size(); ++i) {
      TRequest& r = requests[i];
      XEvent e;
      ::Atom type = None;
      if (r.State == Asked && XCheckTypedWindowEvent(fDpy, r.W, SelectionNotify, &e)) {
        // An answer without a property is the owner's refusal.
        if (e.xselection.property == None) {
          r.State = Failed;
          continue;
        }
        texts[i] = Take(fDpy, r.W, prop, type);  // deleting an INCR answer asks for the first piece
        // INCR announces pieces, UTF8_STRING is the whole text at once, and another type fails the
        // request.
        r.State = type == incr ? InPieces : type == utf8 ? Done : Failed;
      }
      while (r.State == InPieces && XCheckTypedWindowEvent(fDpy, r.W, PropertyNotify, &e)) {
        // The peer's own deletions raise notices too; only a newly written value is a piece.
        if (e.xproperty.atom != prop || e.xproperty.state != PropertyNewValue) continue;
        std::string piece = Take(fDpy, r.W, prop, type);
        if (type == None) continue;  // the notice of the INCR answer, read already
        // An empty piece ends the transfer: "abcd", "ef" and then an empty one give "abcdef".
        if (type != utf8)
          r.State = Failed;
        else if (piece.empty())
          r.State = Done;
        else
          texts[i] += piece;
      }
    }
    // Sends the deletions made above before the program is pumped; left in the buffer, they would
    // keep the owner waiting for the go-ahead.
    XFlush(fDpy);
    pump();
  }
  bool ok = !open() && std::all_of(requests.begin(), requests.end(), [](const TRequest& r) { return r.State == Done; });
  for (const TRequest& r : requests) XDestroyWindow(fDpy, r.W);
  XSync(fDpy, False);
  return ok;
}

// Begins a transfer in pieces and leaves it hanging: the INCR answer is read but not deleted, so
// the owner may not send yet. NextPieceComes moves it on, and the caller destroys the returned
// window; 0 means that no such transfer began.
unsigned long TXPeer::StartPieces(const std::function<void()>& pump) {
  Window w = XCreateSimpleWindow(fDpy, DefaultRootWindow(fDpy), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(fDpy, w, PropertyChangeMask);
  XConvertSelection(fDpy, Atom("CLIPBOARD"), Atom("UTF8_STRING"), Atom("PASTE"), w, CurrentTime);
  XFlush(fDpy);
  XEvent e;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!XCheckTypedWindowEvent(fDpy, w, SelectionNotify, &e)) {
    if (std::chrono::steady_clock::now() > end) break;
    pump();
  }
  std::string type;
  // The comma expression first fills `type` from the property and then compares it, so the
  // property is read only when the owner's answer names one.
  if (e.type != SelectionNotify || e.xselection.property == None || (Property(w, "PASTE", &type), type != "INCR")) {
    XDestroyWindow(fDpy, w);
    XSync(fDpy, False);
    return 0;
  }
  return w;
}

// Asks for one piece by deleting the property and waits up to `ms` for it. The piece is left
// unread, and the next call deletes it and so asks for the one after.
bool TXPeer::NextPieceComes(unsigned long window, const std::function<void()>& pump, int ms) {
  ::Atom prop = Atom("PASTE");
  XEvent e;
  // Brings in the notices already raised, so that the loop below can drop them and only a value
  // written after the deletion counts.
  XSync(fDpy, False);
  while (XCheckTypedWindowEvent(fDpy, window, PropertyNotify, &e)) {
  }  // the notice of the INCR answer
  XDeleteProperty(fDpy, window, prop);
  XFlush(fDpy);
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    while (XCheckTypedWindowEvent(fDpy, window, PropertyNotify, &e))
      if (e.xproperty.atom == prop && e.xproperty.state == PropertyNewValue) return true;
    pump();
  }
  return false;
}

unsigned long TXPeer::MakeWindow() {
  Window w = XCreateSimpleWindow(fDpy, DefaultRootWindow(fDpy), 0, 0, 1, 1, 0, 0, 0);
  XSync(fDpy, False);
  return w;
}

// Override-redirect keeps a window manager from placing or framing it, so it covers exactly this
// rectangle. It stays until the caller passes it to DestroyWindow.
unsigned long TXPeer::Cover(int x, int y, int width, int height) {
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = BlackPixel(fDpy, DefaultScreen(fDpy));
  Window w = XCreateWindow(fDpy, DefaultRootWindow(fDpy), x, y, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWBackPixel, &a);
  XMapRaised(fDpy, w);
  XSync(fDpy, False);
  return w;
}

// Looks from the bottom of the stack up and returns the first exact match. Windows that aren't
// viewable, such as iconified ones, are passed over.
unsigned long TXPeer::FindTitled(const std::string& title) {
  for (unsigned long w : Clients())
    if (Viewable(w) && Property(w, "_NET_WM_NAME") == title) return w;
  return 0;
}

unsigned long TXPeer::SelectionOwner(const char* selection) { return XGetSelectionOwner(fDpy, Atom(selection)); }

// Writes the selection request by hand instead of having the server make it, so a test can name
// any requestor, target and property. It goes to the owner of CLIPBOARD whatever `selection` says.
void TXPeer::SendRequest(unsigned long requestor, const char* selection, const char* target, const char* property) {
  XEvent e{};
  XSelectionRequestEvent& r = e.xselectionrequest;
  r.type = SelectionRequest;
  r.owner = SelectionOwner("CLIPBOARD");
  r.requestor = requestor;
  r.selection = Atom(selection);
  r.target = Atom(target);
  r.property = Atom(property);
  r.time = CurrentTime;
  XSendEvent(fDpy, r.owner, False, NoEventMask, &e);
  XFlush(fDpy);
}

void TXPeer::DestroyWindow(unsigned long window) {
  XDestroyWindow(fDpy, window);
  XSync(fDpy, False);
}

// Takes only the ownership; the text is handed out when ServeOne answers a request.
void TXPeer::Own(const std::string&) {
  XSetSelectionOwner(fDpy, Atom("CLIPBOARD"), fWindow, CurrentTime);
  XSync(fDpy, False);
}

namespace {
// Waits for the reader to delete the property, its sign that the piece was taken. This connection
// must have selected property changes on `w` beforehand.
bool WaitDeleted(Display* dpy, Window w, ::Atom prop) {
  XEvent e;
  return TXPeer::Until([&] {
    while (XCheckTypedWindowEvent(dpy, w, PropertyNotify, &e))
      if (e.xproperty.atom == prop && e.xproperty.state == PropertyDelete) return true;
    return false;
  });
}
}  // namespace

// Answers clipboard requests until one for UTF8_STRING has been served, in one go when `piece` is
// 0 and otherwise in pieces of that many bytes. It sleeps and pumps nothing, so the requesting
// program must run on another thread or in another process.
bool TXPeer::ServeOne(const std::string& text, size_t piece) {
  ::Atom utf8 = Atom("UTF8_STRING");
  XEvent r;
  // 2000 tries with 10 ms of sleep when nothing has come, so about 20 seconds of idle waiting.
  for (int i = 0; i < 2000; ++i) {
    if (!XCheckTypedWindowEvent(fDpy, fWindow, SelectionRequest, &r)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    const XSelectionRequestEvent& q = r.xselectionrequest;
    XEvent reply{};
    // The reply starts without a property, which means refused; the property is filled in only
    // when the text is served. After a refusal, as for a query of the available targets, the loop
    // waits for the next request.
    reply.xselection = {SelectionNotify, 0, True, fDpy, q.requestor, q.selection, q.target, None, q.time};
    bool served = q.target == utf8;
    if (served && piece) {
      // Selected before INCR is written, or the reader's first deletion could pass unnoticed.
      XSelectInput(fDpy, q.requestor, PropertyChangeMask);
      long size = static_cast<long>(text.size());
      XChangeProperty(fDpy, q.requestor, q.property, Atom("INCR"), 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&size), 1);
      reply.xselection.property = q.property;
      XSendEvent(fDpy, q.requestor, False, 0, &reply);
      XFlush(fDpy);
      // Ten bytes in pieces of 4 go out as 4, 4, 2 and then 0 bytes, and the empty one tells the
      // reader that the text is complete. Each write waits until the one before it has been
      // deleted.
      for (size_t at = 0;; at += piece) {
        if (!WaitDeleted(fDpy, q.requestor, q.property)) return false;
        size_t n = at < text.size() ? std::min(piece, text.size() - at) : 0;
        XChangeProperty(fDpy, q.requestor, q.property, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data() + std::min(at, text.size())),
                        static_cast<int>(n));
        XFlush(fDpy);
        if (n == 0) break;
      }
      // The window belongs to the requestor, so the peer stops listening to it when the transfer
      // is over.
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
