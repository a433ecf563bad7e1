// The other side of the tests: an Xvfb server of their own and a second client connection
// (a person's input through XTest, another program's clipboard). Kept apart from the
// framework's headers, whose names Xlib's would clash with.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// Starts Xvfb on the first free display number; Running() is false where there is none.
class TXvfb {
 public:
  TXvfb();
  ~TXvfb();
  void Stop();
  bool Running() const { return fPid != 0; }
  const char* Name() const { return fName.c_str(); }

 private:
  pid_t fPid = 0;
  std::string fName;
};

// The installed window manager (openbox) on that display; Running() is false where there is none.
class TWindowManager {
 public:
  explicit TWindowManager(const char* display);
  ~TWindowManager();
  bool Running() const { return fPid != 0; }

 private:
  pid_t fPid = 0;
};

class TXPeer {
 public:
  explicit TXPeer(const char* display);
  ~TXPeer();
  bool Open() const { return fDpy != nullptr; }
  void Close();
  bool Viewable(unsigned long window);
  // Waits up to twenty seconds on this thread.
  bool WaitViewable(unsigned long window);
  // Until the server gives `window` the keyboard focus, as a person waits to see it.
  bool WaitFocused(unsigned long window);
  // Polls `done` on this thread until it holds; false after twenty seconds.
  static bool Until(const std::function<bool()>& done);
  unsigned long Focus();
  struct TPlace {
    int X = 0, Y = 0, Width = 0, Height = 0;  // on the screen
    bool OverrideRedirect = false;
  };
  bool Place(unsigned long window, TPlace& out);
  // WM_NORMAL_HINTS' limits; 0 where the hints give none.
  struct TSizeLimits {
    int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
  };
  TSizeLimits SizeLimits(unsigned long window);
  void Click(int x, int y);
  void RightClick(int x, int y);
  // The left button alone, for drags.
  void Press(int x, int y);
  void MoveTo(int x, int y);
  void Release();
  // One notch of the wheel over that place, towards the user (down) or away, Shift held if asked.
  void Wheel(int x, int y, bool down, bool shift = false);
  // Plays a window manager that offers _NET_WM_MOVERESIZE: takes the root's substructure
  // redirect (windows mapped later wait for it) and hears the clients' requests. Not
  // running, it only leaves such a manager's root properties behind, its check window gone.
  // `alsoSupported` are more atoms its _NET_SUPPORTED lists (_NET_WM_STATE_MAXIMIZED_VERT...).
  void ActAsManager(bool running = true, const std::vector<const char*>& alsoSupported = {});
  // As that manager: the next window a client asked to map (its map waits for Map), a
  // client's next request of that type (_NET_WM_STATE: data[0] 1 adds, 0 removes the atoms
  // in data[1] and data[2]), and its answers: a property of atoms, the window's place.
  bool TakeMapRequest(unsigned long& window);
  struct TRequest {
    unsigned long Window = 0;
    long Data[5] = {};
  };
  bool TakeRequest(const char* type, TRequest& out);
  void Map(unsigned long window);
  void SetAtoms(unsigned long window, const char* property, const std::vector<const char*>& atoms);
  void MoveResize(unsigned long window, int x, int y, int width, int height);
  // The names of a property's atoms (_NET_WM_STATE's states).
  std::vector<std::string> AtomNames(unsigned long window, const char* property);
  // Asks the running manager, as a pager or a key of its own would, to add or remove states
  // of a client's window (a _NET_WM_STATE request to the root).
  void AskState(unsigned long window, bool add, const char* first, const char* second);
  // Asks the running manager to bring a client's window forward (from its icon too), as a task
  // bar does (a _NET_ACTIVE_WINDOW request to the root).
  void Activate(unsigned long window);
  // Asks the running manager to iconify a client's window, as a task bar or xdotool's
  // minimize does (WM_CHANGE_STATE to the root).
  void Iconify(unsigned long window);
  // Asks the running manager to close a client's window, as a pager or a task bar does
  // (_NET_CLOSE_WINDOW to the root).
  void AskClose(unsigned long window);
  // The manager's own close: WM_DELETE_WINDOW sent to the client's window.
  void SendDelete(unsigned long window);
  // True once a manager's check window stands on the root (_NET_SUPPORTING_WM_CHECK) and it
  // has mapped a window of ours: its loop is running (a map asked for during its start may
  // otherwise wait for the next event).
  bool ManagerRunning();
  struct TMoveResize {
    unsigned long Window = 0;
    long X = 0, Y = 0, Direction = -1, Button = 0;
  };
  // The next move-resize request a client sent, if one came.
  bool TakeMoveResize(TMoveResize& out);
  // The next WM_CHANGE_STATE request a client sent (the window and the state it asks for).
  bool TakeChangeState(unsigned long& window, long& state);
  // True when this connection could grab the pointer (nobody else holds it); lets it go again.
  bool CanGrabPointer();
  void Key(const char* keysym, bool shift = false);
  // One key down or up alone, as a person holds a modifier.
  void Hold(const char* keysym, bool down);
  // Gives the window (of any client) the keyboard, as a click into another program does.
  void FocusWindow(unsigned long window);
  // Gives the windows the keyboard one after the other in one instant (the server held
  // meanwhile), so that no client finds it resting on one before the last: a switcher passing
  // windows on its way, whatever the load.
  void FocusThrough(std::initializer_list<unsigned long> windows);
  // Puts the window on top of the others, as a switcher does with the window it brings.
  void Raise(unsigned long window);
  // The keys held down in order and let go in reverse, as a shortcut is pressed.
  void Chord(const std::vector<const char*>& keysyms);
  void Type(const std::string& ascii);
  // Gives the server a keyboard layout (setxkbmap's name: "cz") and an option of it
  // ("compose:menu"), as a person's desktop sets them; false where setxkbmap is missing or fails.
  bool SetLayout(const char* layout, const char* option = nullptr);
  // Types the key that gives `keysym` on the server's layout ("dead_caron", "at", "Oacute"),
  // Shift and AltGr (ISO_Level3_Shift) held as its level needs; false when no key gives it.
  bool TypeSymbol(const char* keysym);
  // The property's bytes (32-bit items as longs) and its type's name.
  std::string Property(unsigned long window, const char* name, std::string* type = nullptr);
  unsigned long TransientFor(unsigned long window);
  // The root window's children, bottom first.
  std::vector<unsigned long> TopLevels();
  // The clients' top-level windows, bottom first: the manager's stacking list where one runs
  // (its frames are the root's children then), else TopLevels().
  std::vector<unsigned long> Clients();
  unsigned long Root();
  unsigned long Atom(const char* name);
  // Replaces the server's resource database (RESOURCE_MANAGER), as xrdb does.
  void SetResources(const std::string& text);
  // The window's pixels as 0xRRGGBB.
  std::vector<unsigned> Pixels(unsigned long window, int width, int height);
  // Those pixels as a PNG picture at `path`, for people to look at.
  bool SavePicture(unsigned long window, int width, int height, const std::string& path);
  static bool SavePixels(const std::vector<unsigned>& pixels, int width, int height, const std::string& path);
  // Pixels of the window that differ from the PNG picture (RGB); -1 when the sizes differ or
  // either cannot be read.
  long DifferingPixels(unsigned long window, const std::string& png);
  // Pastes the CLIPBOARD as UTF-8 while `pump` serves the owner; false when nobody answers.
  bool Paste(std::string& text, const std::function<void()>& pump);
  // The same into texts.size() windows of this client at once, taking the pieces of INCR
  // answers in turns; false when one of them gets no text.
  bool Paste(std::vector<std::string>& texts, const std::function<void()>& pump);
  // Asks for the CLIPBOARD from a window of its own and stops at the owner's INCR answer,
  // taking no piece; the window (0: the answer was no INCR).
  unsigned long StartPieces(const std::function<void()>& pump);
  // Deletes that window's property as a requestor going on would; true when a piece comes
  // while `pump` runs for `ms`.
  bool NextPieceComes(unsigned long window, const std::function<void()>& pump, int ms);
  unsigned long MakeWindow();
  // A plain window of this client mapped over that place of the screen (override-redirect),
  // as another program's window covers ours; DestroyWindow uncovers it again.
  unsigned long Cover(int x, int y, int width, int height);
  // The first viewable top-level window whose _NET_WM_NAME is `title`; 0 when none.
  unsigned long FindTitled(const std::string& title);
  unsigned long SelectionOwner(const char* selection);
  void DestroyWindow(unsigned long window);
  // Sends the CLIPBOARD's owner a SelectionRequest of our own making, as a faulty or
  // hostile program might.
  void SendRequest(unsigned long requestor, const char* selection, const char* target, const char* property);
  // Replaces the screen's monitors (RandR), the first the primary, and publishes the
  // desktop's work area; false where the server cannot.
  struct TArea {
    int X = 0, Y = 0, Width = 0, Height = 0;
  };
  bool SetMonitors(const std::vector<TArea>& monitors, const TArea& workArea);
  // Takes the CLIPBOARD and, on this thread, answers one UTF8_STRING request (up to 5 s).
  void Own(const std::string& text);
  // With `piece` > 0 the text goes in pieces of that size (INCR), as for a large text.
  bool ServeOne(const std::string& text, size_t piece = 0);

 private:
  // A client message about `window` to the root, where the manager hears it.
  void AskManager(unsigned long window, const char* type, std::initializer_list<long> data);

  struct _XDisplay* fDpy = nullptr;
  unsigned long fWindow = 0;
};
