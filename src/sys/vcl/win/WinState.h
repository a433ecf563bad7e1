// The window layer's shared state (internal to src/sys/vcl/win).
//
// One lock guards the handle table, the classes and the queue registry; each queue has a
// lock of its own for its messages and timers. Lock order: the table's lock, then a queue's.
// Window procedures and handlers always run with no lock held.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "sys/system/Exceptions.h"
#include "sys/vcl/win/WinApi.h"

struct _cairo_region;
struct _cairo_surface;

namespace pm_win {

struct TQueue;

// A window's own scroll bar (SB_HORZ, SB_VERT).
struct TScrollBarRec {
  Integer Min = 0, Max = 100, Page = 0, Pos = 0, TrackPos = 0;
  bool Tracking = false;
};

struct TWndRec {
  TWndRec() = default;
  TWndRec(const TWndRec&) = delete;
  TWndRec& operator=(const TWndRec&) = delete;
  ~TWndRec();  // frees the update region and the surface
  HWND Handle = 0;
  Cardinal ThreadId = 0;
  TQueue* Queue = nullptr;  // null once the thread's queue is gone
  HWND Parent = 0;          // child windows; HWND_MESSAGE for utility windows
  HWND Owner = 0;           // top-level windows
  String ClassName;
  Cardinal ClassStyle = 0;
  WNDPROC Proc = nullptr;
  Cardinal Style = 0;
  Cardinal ExStyle = 0;
  String Text;
  UInt64 TextStamp = 0;  // changes with Text (NewTextStamp)
  // The last change ReplaceWindowText made: from the text of stamp ChangeFrom to that of
  // ChangeTo (valid while ChangeTo is TextStamp).
  UInt64 ChangeFrom = 0, ChangeTo = 0;
  TTextChange Change;
  TRect Rect;  // in the parent's client coordinates (the screen's for top-level windows)
  TRect Frame;  // the non-client insets: the client area is Rect less these on each side
  TRect Restore;  // a maximized or minimized window's normal rect, for SC_RESTORE
  bool ZoomOnRestore = false;  // minimized from maximized: a restore maximizes it again
  bool LayerZoomed = false;    // maximized by the layer filling the work area, not by the platform
  Byte Alpha = 255;
  NativeInt Id = 0;
  NativeInt UserData = 0;
  std::vector<HWND> Children;  // z-order, top first
  bool Redraw = true;
  bool NeedsPaint = false;
  bool EraseBackground = false;
  bool NcPaint = false;  // the frame (borders, scroll bars) waits for WM_NCPAINT
  bool NcActive = false;  // the caption in the active colours (WM_NCACTIVATE)
  bool Destroying = false;
  _cairo_region* Update = nullptr;  // client coordinates; null when nothing is invalid
  TRect Client;                      // the client area in window coordinates (WM_NCCALCSIZE)
  bool ClientKnown = false;
  _cairo_surface* Surface = nullptr;  // top-level windows: what they and their children draw on
  TScrollBarRec Scroll[2];
  void* Object = nullptr;
  TWndMethod Method;
  TNativeFields Native;  // the text is Text
  // Whether no two visible children overlap, as of layout stamp ChildrenStamp: then no higher
  // sibling covers a child and building its visible region skips the sibling walk.
  UInt64 ChildrenStamp = 0;
  bool ChildrenDisjoint = false;
  // The client area's visible region on the top-level surface as of layout stamp VisibleStamp
  // (shared with the DCs painting it, so replaced, never changed), and its client origin there.
  _cairo_region* Visible = nullptr;
  UInt64 VisibleStamp = 0;
  TPoint VisibleOrigin;
};

struct TSendRequest {
  HWND Wnd = 0;
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
  bool Done = false;
  std::unique_ptr<Exception> Failure;  // raised as a copy of the sender's own
  std::exception_ptr Error;            // foreign exceptions
  TQueue* Sender = nullptr;
};

struct TTimerRec {
  HWND Wnd = 0;
  NativeUInt Id = 0;
  UINT Elapse = 0;
  TIMERPROC Proc = nullptr;
  UInt64 Due = 0;
  UInt64 Seq = 0;
};

// A queued message. Input (the input driver's keys and clicks) is read after every posted
// message; keyboard input for the focus (ToFocus) takes the focus window when it is read.
// Input waits in a queue of its own, so a pump reaches the first of a long run of keys
// without looking through the run for a posted message.
struct TPostedMsg {
  MSG Msg;
  bool Input = false;
  bool ToFocus = false;
};

struct TQueue {
  Cardinal ThreadId = 0;
  UInt64 Epoch = 0;  // changes when the queue is released (it is kept for reuse)
  std::atomic<Integer> SendCount{0};  // lets a pump skip the lock when nothing was sent
  // The owner waits in the backend (the main thread, or a host thread owning its windows).
  std::atomic<bool> IsMain{false};
  std::mutex M;
  std::condition_variable Cond;
  bool Waiting = false;  // the owner sleeps (or is about to) and wants a wake-up
  std::deque<TPostedMsg> Posted;  // posted messages, in order
  std::deque<TPostedMsg> Input;   // input, in order
  std::atomic<Integer> InputCount{0};  // the size of Input
  std::deque<std::shared_ptr<TSendRequest>> Sends;
  std::vector<TTimerRec> Timers;
  UInt64 TimerSeq = 0;
  bool Quit = false;
  Integer QuitCode = 0;
};

// Handles in ascending order in one array: a full repaint adds and removes every window
// once, which a tree paid for with a node allocation each. A removed handle stays as a
// dead entry (so removing the first is not a move of all the rest) until half are dead;
// handles count up, so a window made later is appended.
class THandleSet {
  struct TEntry {
    HWND Handle;
    bool Alive;
  };

 public:
  class const_iterator {
   public:
    const_iterator(const TEntry* p, const TEntry* end) : fP(p), fEnd(end) { Skip(); }
    HWND operator*() const { return fP->Handle; }
    const_iterator& operator++() {
      ++fP;
      Skip();
      return *this;
    }
    bool operator!=(const const_iterator& o) const { return fP != o.fP; }

   private:
    void Skip() {
      while (fP != fEnd && !fP->Alive) ++fP;
    }
    const TEntry *fP, *fEnd;
  };

  void insert(HWND h) {
    if (fItems.empty() || fItems.back().Handle < h) return fItems.push_back({h, true});
    auto it = Find(h);
    if (it != fItems.end() && it->Handle == h) {
      if (!it->Alive) it->Alive = true, --fDead;
      return;
    }
    fItems.insert(it, {h, true});
  }
  void erase(HWND h) {
    auto it = Find(h);
    if (it == fItems.end() || it->Handle != h || !it->Alive) return;
    it->Alive = false;
    if (++fDead > 16 && fDead * 2 > fItems.size()) {
      std::erase_if(fItems, [](const TEntry& e) { return !e.Alive; });
      fDead = 0;
    }
  }
  void clear() { fItems.clear(), fDead = 0; }
  const_iterator begin() const { return {fItems.data(), fItems.data() + fItems.size()}; }
  const_iterator end() const { return {fItems.data() + fItems.size(), fItems.data() + fItems.size()}; }

 private:
  // A paint pass takes the windows in handle order: the entry after the last one found is
  // tried before the search.
  std::vector<TEntry>::iterator Find(HWND h) {
    if (fHint < fItems.size() && fItems[fHint].Handle == h) return fItems.begin() + static_cast<ptrdiff_t>(fHint++);
    auto it = std::lower_bound(fItems.begin(), fItems.end(), h, [](const TEntry& e, HWND v) { return e.Handle < v; });
    fHint = static_cast<size_t>(it - fItems.begin()) + 1;
    return it;
  }
  std::vector<TEntry> fItems;
  size_t fDead = 0;
  size_t fHint = 0;
};

struct TState {
  std::mutex Lock;
  std::unordered_map<HWND, std::unique_ptr<TWndRec>> Windows;
  std::map<String, WNDCLASS> Classes;  // key: upper-cased name
  std::vector<HWND> TopLevel;
  std::vector<HWND> MessageWindows;
  THandleSet Dirty;  // windows with an update region
  std::vector<TRedrawRecord> RedrawLog;
  bool LogRedraws = false;  // only tests look: a running program would grow the log for ever
  HWND LastHandle = 0;
  NativeUInt LastTimerId = 0;
  std::unordered_map<Cardinal, TQueue*> Queues;
  std::vector<std::unique_ptr<TQueue>> AllQueues;  // released queues are reused, freed at the end
  std::vector<TQueue*> FreeQueues;
  // Changes whenever a window goes, changes its procedure or loses its queue, so that the
  // per-thread caches of the post and dispatch paths know to look again.
  std::atomic<UInt64> Generation{1};
  // Changes (under Lock) whenever a window is made, goes, moves, resizes, changes z-order,
  // parent or style: the children's overlap answers are stale then.
  UInt64 Layout = 1;
};

inline TState& State() {
  static TState s;
  return s;
}
TWndRec* Find(HWND wnd);                 // caller holds State().Lock
TQueue* CurrentQueueLocked();            // caller holds State().Lock; made on first use
void KillWindowTimersLocked(HWND wnd);   // caller holds State().Lock
Cardinal CurrentThread();                // the calling thread's id (cached)
// Painting (Paint.cpp); callers hold State().Lock unless said otherwise.
TRect ClientArea(const TWndRec* r);   // window coordinates
TRect ScreenWindowRect(TWndRec* r);   // the window's rect on the screen
bool RecalcClientArea(HWND wnd);      // no lock held: sends WM_NCCALCSIZE; true when the size changed
void InvalidateAfterMove(HWND wnd, const TRect& oldRect, bool wasVisible);  // no lock held
LRESULT DefNonClientProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);  // no lock held
void InvalidateFrame(HWND wnd);                                             // no lock held
// The caption drag (MoveWindow.cpp); no lock held.
LRESULT DefMoveCommand(HWND wnd, WPARAM wParam, LPARAM lParam);
void EndMoveOf(HWND wnd);
// Where a new window lies (MoveWindow.cpp; no lock held): CW_USEDEFAULT and negative sizes resolved.
TRect CreationBounds(Cardinal style, HWND parent, Integer x, Integer y, Integer width, Integer height);
inline void TableChanged() { State().Generation.fetch_add(1, std::memory_order_acq_rel); }
inline void LayoutChangedLocked() { ++State().Layout; }

}  // namespace pm_win
