// Per-thread message queues: posted and sent messages, timers and the quit flag.
#include <time.h>

#include <algorithm>
#include <chrono>

#include "sys/os/Clock.h"
#include "sys/system/Threads.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/win/WinState.h"

using namespace pm_win;

namespace {


// One-entry caches of the last window posted to and dispatched to (plain values: the
// records they name are checked through the table's generation).
struct TPostCache {
  HWND Wnd = 0;
  TQueue* Queue = nullptr;
  // Queue objects are reused by other threads, so the pointer alone does not prove the owner is
  // the same; the epoch, raised at each release, does.
  UInt64 Epoch = 0;
  UInt64 Generation = 0;
};
struct TDispatchCache {
  HWND Wnd = 0;
  WNDPROC Proc = nullptr;
  UInt64 Generation = 0;
};
// The thread's data in one plain thread-local record (one address look-up per call).
struct TThreadData {
  TQueue* Queue = nullptr;  // released by ReleaseThreadMessageQueue
  Cardinal ThreadId = 0;
  // A depth, not a flag: a window procedure that serves a sent message may itself send and serve
  // others before it returns.
  Integer Serving = 0;
  TPostCache Post;
  TDispatchCache Dispatch;
  Cardinal Time = 0;
  Cardinal TimeUses = 0;
};
thread_local TThreadData tData;

// The message time: the tick count. Without a virtual clock the coarse clock serves (its
// resolution is a few milliseconds anyway), read again after every 32 posts of a thread: a
// burst of posts shares one reading.
Cardinal MessageTime() {
  // A virtual clock is read at each call, so a step of it shows in the very next message.
  if (VirtualClockActive()) return os::GetTickCount();
  TThreadData& d = tData;
  if ((d.TimeUses++ & 31) == 0) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    // Seconds and nanoseconds become milliseconds: 12 s and 345678901 ns give 12345. The cast
    // keeps the low 32 bits, so the value wraps after about 49.7 days.
    d.Time = static_cast<Cardinal>(static_cast<UInt64>(ts.tv_sec) * 1000u + static_cast<UInt64>(ts.tv_nsec) / 1000000u);
  }
  return d.Time;
}

// The first call of a thread takes the table's lock, so it must not be made with a queue's M held:
// the order is the table first, then the queue.
TQueue* CurrentQueue() {
  if (tData.Queue) return tData.Queue;
  std::lock_guard g(State().Lock);
  return CurrentQueueLocked();
}

// Called with q->M held; the owner is woken only when it waits.
bool TakeWaiting(TQueue* q) {
  bool w = q->Waiting;
  // Clearing the flag here gives one wake for a burst: of three posts to a sleeping thread, the
  // first gets true and the others false.
  q->Waiting = false;
  return w;
}

// The GUI thread may sleep in either of two places, on Cond inside SendMessage or in the backend's
// wait inside WaitMessage, so both are woken.
void Wake(TQueue* q) {
  q->Cond.notify_all();
  if (q->IsMain) GuiBackend().Wake();
}

// Call this last, after Result, Failure or Error is stored: the sender reads them once it sees
// Done under the same mutex. It must run for each request taken from a queue, even an unserved
// one, or the sender waits for ever.
void Complete(const std::shared_ptr<TSendRequest>& req) {
  TQueue* s = req->Sender;
  std::lock_guard g(s->M);
  req->Done = true;
  s->Cond.notify_all();
}

// Answers the requests sent to this thread, one by one in order of arrival. The queue's lock is
// held just to take a request out, since the window procedure may send, post or come back here.
void ServeSendsSlow(TQueue* q) {
  for (;;) {
    std::shared_ptr<TSendRequest> req;
    {
      std::lock_guard g(q->M);
      if (q->Sends.empty()) return;
      req = q->Sends.front();
      q->Sends.pop_front();
      q->SendCount.fetch_sub(1, std::memory_order_acq_rel);
    }
    // The window is looked up again because it may have gone since the message was sent; then proc
    // stays null and the request is completed without a call.
    WNDPROC proc = nullptr;
    {
      std::lock_guard g(State().Lock);
      TWndRec* r = Find(req->Wnd);
      if (r && r->ThreadId == CurrentThread()) proc = r->Proc;
    }
    if (proc) {
      ++tData.Serving;
      try {
        req->Result = proc(req->Wnd, req->Msg, req->WParam, req->LParam);
      } catch (const Exception& e) {
        // The exception ends with this handler, so a clone travels to the sender, which raises it
        // from SendMessage. Other exception types travel as an exception_ptr.
        req->Failure.reset(e.Clone());
      } catch (...) {
        req->Error = std::current_exception();
      }
      --tData.Serving;
    }
    Complete(req);
  }
}

// Without pending sends this costs one atomic load and no lock.
inline void ServeSends(TQueue* q) {
  if (q->SendCount.load(std::memory_order_acquire) != 0) ServeSendsSlow(q);
}

// Queues a message behind the others of its kind; caller holds q->M.
void PushPosted(TQueue* q, const TPostedMsg& entry) {
  if (!entry.Input) return q->Posted.push_back(entry);
  q->Input.push_back(entry);
  q->InputCount.fetch_add(1, std::memory_order_acq_rel);
}

// Removes a queued message from its queue (Posted or Input); caller holds q->M.
std::deque<TPostedMsg>::iterator ErasePosted(TQueue* q, std::deque<TPostedMsg>& from,
                                             std::deque<TPostedMsg>::iterator it) {
  if (it->Input) q->InputCount.fetch_sub(1, std::memory_order_acq_rel);
  if (it == from.begin()) {
    from.pop_front();
    return from.begin();
  }
  return from.erase(it);
}

// Where keyboard input goes when it is read: the focus, else the active window.
HWND FocusInputWindow() {
  HWND focus = GetFocus();
  return focus ? focus : GetActiveWindow();
}

// Both limits 0 mean no filter. Otherwise both ends count: 0x100 to 0x108 takes 0x100 and 0x108
// but not 0x109.
bool InRange(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

// A filter of 0 takes messages of any window, and -1 takes those without a window, such as the
// ones PostThreadMessage queues.
bool WndMatches(HWND filter, HWND wnd) {
  if (filter == 0) return true;
  if (filter == static_cast<HWND>(-1)) return wnd == 0;
  return filter == wnd;
}

// The earliest due time of the queue's timers (~0 when none); caller holds q->M.
UInt64 NextDue(TQueue* q) {
  UInt64 next = ~0ull;
  for (auto& t : q->Timers) next = std::min(next, t.Due);
  return next;
}

// Tells whether a window of this thread waits for painting. It takes the table's lock, so call it
// before locking a queue.
bool PaintPending(HWND filter) {
  auto& s = State();
  std::lock_guard g(s.Lock);
  for (HWND h : s.Dirty) {
    TWndRec* r = Find(h);
    if (r && r->ThreadId == CurrentThread() && WndMatches(filter, h)) return true;
  }
  return false;
}

}  // namespace

namespace pm_win {

Cardinal CurrentThread() {
  if (!tData.ThreadId) tData.ThreadId = TThread::CurrentThreadId();
  return tData.ThreadId;
}

// Caller holds State().Lock. A thread gets its queue at first need, from the released ones if
// possible; AllQueues keeps ownership, while FreeQueues, Queues and tData hold plain pointers.
TQueue* CurrentQueueLocked() {
  if (!tData.Queue) {
    auto& s = State();
    if (!s.FreeQueues.empty()) {
      tData.Queue = s.FreeQueues.back();
      s.FreeQueues.pop_back();
    } else {
      s.AllQueues.push_back(std::make_unique<TQueue>());
      tData.Queue = s.AllQueues.back().get();
    }
    tData.Queue->ThreadId = CurrentThread();
    tData.Queue->IsMain = IsGuiThread();
    State().Queues[tData.Queue->ThreadId] = tData.Queue;
  }
  return tData.Queue;
}

// Caller holds State().Lock. The timers sit in the queue of the window's own thread, which need
// not be the calling one, hence the queue's lock.
void KillWindowTimersLocked(HWND wnd) {
  TWndRec* r = Find(wnd);
  if (!r || !r->Queue) return;
  std::lock_guard g(r->Queue->M);
  std::erase_if(r->Queue->Timers, [&](const TTimerRec& t) { return t.Wnd == wnd; });
}

}  // namespace pm_win

// A window of the calling thread has its procedure called directly. For another thread a request
// is queued there and this thread blocks until Complete marks it done. An unknown window, or one
// whose thread has released its queue, gives 0.
LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  std::shared_ptr<TSendRequest> req;
  {
    auto& s = State();
    std::lock_guard g(s.Lock);
    TWndRec* r = Find(wnd);
    if (!r) return 0;
    if (r->ThreadId == CurrentThread()) {
      proc = r->Proc;
    } else {
      TQueue* target = r->Queue;
      if (!target) return 0;
      req = std::make_shared<TSendRequest>();
      req->Wnd = wnd;
      req->Msg = msg;
      req->WParam = wParam;
      req->LParam = lParam;
      // The answer is awaited on the sender's own queue, so one is made here if the thread has
      // none yet.
      req->Sender = CurrentQueueLocked();
      bool wake;
      {
        std::lock_guard qg(target->M);
        target->Sends.push_back(req);
        target->SendCount.fetch_add(1, std::memory_order_acq_rel);
        wake = TakeWaiting(target);
      }
      if (wake) Wake(target);
    }
  }
  // The procedure runs after the table's lock is released, because it may call back into functions
  // that take it.
  if (proc) return proc(wnd, msg, wParam, lParam);
  // Wait for the answer, serving what is sent to us meanwhile (two threads sending to each
  // other do not deadlock).
  TQueue* me = req->Sender;
  for (;;) {
    // Done and Sends are tested under the mutex that Complete and other senders take, so nothing
    // can slip in between the test and the wait.
    std::unique_lock lk(me->M);
    if (req->Done) break;
    if (!me->Sends.empty()) {
      // ServeSends locks this same mutex, so it is released first; afterwards the loop tests Done
      // again.
      lk.unlock();
      ServeSends(me);
      continue;
    }
    me->Waiting = true;
    me->Cond.wait(lk);
    me->Waiting = false;
  }
  std::unique_ptr<Exception> failure;
  std::exception_ptr error;
  {
    std::lock_guard g(me->M);
    failure = std::move(req->Failure);
    error = req->Error;
  }
  // A failure in the other thread's window procedure surfaces here, in the caller, as it would in
  // a direct call.
  if (failure) failure->Raise();
  if (error) std::rethrow_exception(error);
  return req->Result;
}

bool InSendMessage() { return tData.Serving > 0; }

namespace {
// Queues a message for the window's thread. While the cached window and the table's generation
// still match, the table's lock is skipped and just the queue is locked.
bool Post(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, bool input) {
  const TPostedMsg entry{MSG{wnd, msg, wParam, lParam, MessageTime(), {}}, input};
  TPostCache& c = tData.Post;
  if (c.Wnd == wnd && c.Generation == State().Generation.load(std::memory_order_acquire)) {
    TQueue* q = c.Queue;
    std::lock_guard qg(q->M);
    // The owner may release the queue between the generation test and the lock. The epoch is
    // raised under q->M, so this test catches that, and the slow path looks the window up afresh.
    if (q->Epoch == c.Epoch) {  // still the same thread's queue
      PushPosted(q, entry);
      if (TakeWaiting(q)) Wake(q);
      return true;
    }
  }
  TQueue* q;
  bool wake;
  {
    auto& s = State();
    std::lock_guard g(s.Lock);
    TWndRec* r = Find(wnd);
    if (!r || !r->Queue) return false;  // a stale handle: dropped
    q = r->Queue;
    std::lock_guard qg(q->M);
    // Filled while both locks are held, so queue, epoch and generation belong together.
    c = TPostCache{wnd, q, q->Epoch, s.Generation.load(std::memory_order_acquire)};
    PushPosted(q, entry);
    wake = TakeWaiting(q);
    if (wake) Wake(q);
  }
  return true;
}
}  // namespace

bool PostMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Without a window the message goes to the calling thread's own queue, with hwnd 0.
  if (!wnd) return PostThreadMessage(CurrentThread(), msg, wParam, lParam);
  return Post(wnd, msg, wParam, lParam, false);
}

bool PostInputMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return wnd && Post(wnd, msg, wParam, lParam, true);
}

bool PostThreadMessage(Cardinal threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& s = State();
  std::lock_guard g(s.Lock);
  // Just the calling thread has a queue made on demand; for another thread without one the post
  // fails with false.
  TQueue* q = threadId == CurrentThread() ? CurrentQueueLocked() : nullptr;
  if (!q) {
    auto it = s.Queues.find(threadId);
    if (it == s.Queues.end()) return false;
    q = it->second;
  }
  std::lock_guard qg(q->M);
  q->Posted.push_back(TPostedMsg{MSG{0, msg, wParam, lParam, MessageTime(), {}}});
  if (TakeWaiting(q)) Wake(q);
  return true;
}

// The message is stored without a window and marked for the focus, so a focus change made before
// it is read still decides who gets the key.
void PostKeyboardInput(UINT msg, WPARAM wParam, LPARAM lParam) {
  TQueue* q = CurrentQueue();
  std::lock_guard g(q->M);
  PushPosted(q, TPostedMsg{MSG{0, msg, wParam, lParam, MessageTime(), {}}, true, true});
  if (TakeWaiting(q)) Wake(q);
}

// Quit is a flag, not a queued message: PeekMessage reports it after the posted messages and input
// that pass its filter. A second call before that replaces the exit code. No wake is needed, as
// the owner itself is running here.
void PostQuitMessage(Integer exitCode) {
  TQueue* q = CurrentQueue();
  std::lock_guard g(q->M);
  q->Quit = true;
  q->QuitCode = exitCode;
}

// Looks in a fixed order: sent messages are served first, then come posted messages, input, quit,
// paint and timers. The first match is returned, so a steady stream of posted messages holds back
// paint and timers.
bool PeekMessage(MSG* out, HWND wnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  TQueue* q = CurrentQueue();
  ServeSends(q);
  bool remove = removeMsg & PM_REMOVE;
  // Posted messages are read before input; keyboard input goes to the focus of this moment,
  // read before the queue's lock (the table's lock comes first).
  const bool withInput = q->InputCount.load(std::memory_order_acquire) != 0;
  const HWND focus = withInput ? FocusInputWindow() : 0;
  {
    std::lock_guard g(q->M);
    for (const bool input : {false, true}) {
      // Focus was not looked up in this case, so keys that arrived since would be taken for keys
      // without a target and dropped.
      if (input && !withInput) break;  // input queued meanwhile: the next look takes it
      auto& from = input ? q->Input : q->Posted;
      for (auto it = from.begin(); it != from.end();) {
        // This comes before the filter and the remove flag, so such keys are discarded even by a
        // look that removes nothing.
        if (it->ToFocus && !focus) {  // no window takes keys now
          it = ErasePosted(q, from, it);
          continue;
        }
        const HWND to = it->ToFocus ? focus : it->Msg.hwnd;
        if (WndMatches(wnd, to) && InRange(it->Msg.message, filterMin, filterMax)) {
          if (out) {
            *out = it->Msg;
            out->hwnd = to;
          }
          if (remove) ErasePosted(q, from, it);
          return true;
        }
        ++it;
      }
    }
    if (q->Quit && (wnd == 0 || wnd == static_cast<HWND>(-1)) && InRange(WM_QUIT, filterMin, filterMax)) {
      if (out) *out = MSG{0, WM_QUIT, static_cast<WPARAM>(q->QuitCode), 0, os::GetTickCount(), {}};
      // The flag is reported once: after a removing read the loop can run again until the next
      // PostQuitMessage.
      if (remove) q->Quit = false;
      return true;
    }
  }
  // Nothing posted passes the filter: paint, then timers.
  if (InRange(WM_PAINT, filterMin, filterMax)) {
    auto& s = State();
    std::lock_guard g(s.Lock);
    // The window stays in Dirty even with PM_REMOVE, so WM_PAINT is reported again at each look
    // until the window leaves that list.
    for (HWND h : s.Dirty) {
      TWndRec* r = Find(h);
      if (r && r->ThreadId == CurrentThread() && WndMatches(wnd, h)) {
        if (out) *out = MSG{h, WM_PAINT, 0, 0, os::GetTickCount(), {}};
        return true;
      }
    }
  }
  if (InRange(WM_TIMER, filterMin, filterMax)) {
    UInt64 now = os::GetTickCount64();
    std::lock_guard g(q->M);
    // The earliest due timer wins, and on a tie the one with the lower Seq. A timer that fired
    // gets a new, higher Seq, so timers with equal due times take turns.
    TTimerRec* best = nullptr;
    for (auto& t : q->Timers)
      if (t.Due <= now && (wnd == 0 || WndMatches(wnd, t.Wnd)) &&
          (!best || t.Due < best->Due || (t.Due == best->Due && t.Seq < best->Seq)))
        best = &t;
    if (best) {
      if (out)
        *out = MSG{best->Wnd, WM_TIMER, best->Id, reinterpret_cast<LPARAM>(best->Proc), static_cast<Cardinal>(now), {}};
      if (remove) {
        // The next tick counts from now, so missed ticks are not made up: due at 1000 with an
        // interval of 50 and read at 1180, it gives one message and is next due at 1230.
        best->Due = now + best->Elapse;
        best->Seq = ++q->TimerSeq;
      }
      return true;
    }
  }
  return false;
}

// Returns when there may be something to read, not when there surely is; callers look again, as
// GetMessage does.
bool WaitMessage() {
  TQueue* q = CurrentQueue();
  if (PaintPending(0)) return true;
  UInt64 timeout;
  {
    std::unique_lock lk(q->M);
    if (!q->Posted.empty() || !q->Input.empty() || !q->Sends.empty() || q->Quit) return true;
    UInt64 next = NextDue(q), now = os::GetTickCount64();
    if (next <= now) return true;
    // ~0 stands for no timer and so no limit; otherwise this is the time to the next tick, for
    // example 30 when due at 1030 and now is 1000.
    timeout = next == ~0ull ? ~0ull : next - now;
    // Set under q->M after the queues were found empty, so a later post sees it and wakes this
    // thread. The GUI thread gives up the lock before it enters the backend's wait, so the backend
    // must not lose a wake that comes in between.
    q->Waiting = true;
    q->IsMain = IsGuiThread();
    if (!q->IsMain) {
      // A worker sleeps on its queue; with a virtual clock it looks again now and then.
      auto limit = std::chrono::milliseconds(VirtualClockActive() ? std::min<UInt64>(timeout, 20) : std::min<UInt64>(timeout, 1u << 30));
      q->Cond.wait_for(lk, limit, [&] { return !q->Posted.empty() || !q->Input.empty() || !q->Sends.empty() || q->Quit; });
      q->Waiting = false;
      return true;
    }
  }
  GuiBackend().Wait(timeout == ~0ull ? ~0u : static_cast<Cardinal>(std::min<UInt64>(timeout, 0x7FFFFFFF)));
  std::lock_guard g(q->M);
  q->Waiting = false;
  return true;
}

bool GetMessage(MSG* msg, HWND wnd, UINT filterMin, UINT filterMax) {
  while (!PeekMessage(msg, wnd, filterMin, filterMax, PM_REMOVE)) WaitMessage();
  // WM_QUIT is copied to msg before false is returned, so the caller finds the exit code in
  // wParam.
  return msg->message != WM_QUIT;
}

// Turns a key press into character messages. They go to the posted messages, which PeekMessage
// reads before input, so the character arrives ahead of the next key already waiting.
bool TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return false;
  const bool sys = msg->message == WM_SYSKEYDOWN;
  const UINT charMsg = sys ? WM_SYSCHAR : WM_CHAR;
  const LPARAM data = KeyDataWithChar(msg->lParam, 0);
  // Characters that came with the key data take precedence, up to two of them; the rules below
  // serve just for keys without any.
  if (const Char first = KeyDataChar(msg->lParam, 0)) {
    PostMessage(msg->hwnd, charMsg, first, data);
    if (const Char second = KeyDataChar(msg->lParam, 1)) PostMessage(msg->hwnd, charMsg, second, data);
    return true;
  }
  const WPARAM vk = msg->wParam;
  Char ch = 0;
  if (!sys) {
    // Ctrl gives these keys no character, but Ctrl+Enter gives a line feed.
    const bool ctrl = GetKeyState(VK_CONTROL) & 0x8000;
    ch = vk == VK_RETURN ? (ctrl ? 10 : 13) : ctrl ? 0 : vk == VK_ESCAPE ? 27 : vk == VK_TAB ? 9 : vk == VK_BACK ? 8 : 0;
  } else if (vk >= 'A' && vk <= 'Z') {
    // Letter key codes equal the capitals, and adding 32 gives the small letter: 65 with Alt gives
    // 97, and with Shift as well it stays 65.
    ch = static_cast<Char>((GetKeyState(VK_SHIFT) & 0x8000) ? vk : vk + 32);
  } else if ((vk >= '0' && vk <= '9') || vk == VK_SPACE || vk == VK_BACK || vk == VK_RETURN) {
    ch = static_cast<Char>(vk);
  }
  if (!ch) return false;
  PostMessage(msg->hwnd, charMsg, ch, data);
  return true;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  // A timer's callback travels in lParam. This comes before the window test because a timer with a
  // callback may have no window.
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, os::GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  WNDPROC proc;
  TDispatchCache& c = tData.Dispatch;
  // Any change of the table's generation voids the cached procedure, so the record is looked up
  // again under the lock.
  UInt64 gen = State().Generation.load(std::memory_order_acquire);
  if (c.Wnd == msg->hwnd && c.Generation == gen) {
    proc = c.Proc;
  } else {
    std::lock_guard g(State().Lock);
    TWndRec* r = Find(msg->hwnd);
    if (!r || r->ThreadId != CurrentThread()) return 0;  // gone meanwhile: dropped
    proc = r->Proc;
    c = TDispatchCache{msg->hwnd, proc, State().Generation.load(std::memory_order_acquire)};
  }
  // Nothing of the window is touched after its procedure returns: it may have freed itself.
  return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Starts a timer of the calling thread, or restarts the one with the same window and id with the
// new interval and callback. Very short intervals, 0 included, are raised to USER_TIMER_MINIMUM.
NativeUInt SetTimer(HWND wnd, NativeUInt idEvent, UINT elapse, TIMERPROC proc) {
  elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, 0x7FFFFFFF);
  auto& s = State();
  std::lock_guard g(s.Lock);
  if (wnd) {
    TWndRec* r = Find(wnd);
    // A window's timers must live in its own thread's queue, so a window of another thread is
    // refused with 0.
    if (!r || r->ThreadId != CurrentThread()) return 0;
  }
  TQueue* q = CurrentQueueLocked();
  std::lock_guard qg(q->M);
  auto it = std::find_if(q->Timers.begin(), q->Timers.end(),
                         [&](const TTimerRec& t) { return t.Wnd == wnd && t.Id == idEvent && (wnd || idEvent); });
  if (it == q->Timers.end()) {
    // A new timer without a window gets a fresh id and the one passed in is ignored; the caller
    // needs the returned id for KillTimer.
    if (!wnd) idEvent = ++s.LastTimerId;
    q->Timers.push_back(TTimerRec{wnd, idEvent, 0, nullptr, 0, 0});
    it = q->Timers.end() - 1;
  }
  it->Elapse = elapse;
  it->Proc = proc;
  it->Due = os::GetTickCount64() + elapse;
  it->Seq = ++q->TimerSeq;
  // As 0 means failure, a window timer with id 0 returns 1, though it is stored under 0.
  return wnd ? (idEvent ? idEvent : 1) : idEvent;
}

bool KillTimer(HWND wnd, NativeUInt idEvent) {
  auto& s = State();
  std::lock_guard g(s.Lock);
  TQueue* q;
  if (wnd) {
    TWndRec* r = Find(wnd);
    if (!r || !r->Queue) return false;
    q = r->Queue;
  } else {
    q = CurrentQueueLocked();
  }
  std::lock_guard qg(q->M);
  // PeekMessage makes WM_TIMER from these records, so once the record is gone it reports no
  // further tick.
  return std::erase_if(q->Timers, [&](const TTimerRec& t) { return t.Wnd == wnd && t.Id == idEvent; }) > 0;
}

// Gives the thread's queue back for reuse. Its windows lose their queue, so later posts to them
// fail and sends from other threads return 0; a later call that needs a queue gets a new one.
void ReleaseThreadMessageQueue() {
  TQueue* q = tData.Queue;
  if (!q) return;
  tData.Queue = nullptr;
  std::deque<std::shared_ptr<TSendRequest>> pending;
  {
    auto& s = State();
    std::lock_guard g(s.Lock);
    s.Queues.erase(q->ThreadId);
    for (auto& [h, r] : s.Windows)
      if (r->Queue == q) r->Queue = nullptr;
    TableChanged();
    std::lock_guard qg(q->M);
    // The requests are taken out here but completed after the locks are released, since Complete
    // locks the sender's queue.
    pending.swap(q->Sends);
    q->SendCount.store(0);
    // Posters that cached this queue may be waiting for its lock right now; the new epoch turns
    // them away before another thread owns it.
    ++q->Epoch;
    q->Posted.clear();
    q->Input.clear();
    q->InputCount.store(0);
    q->Timers.clear();
    q->Quit = false;
    q->Waiting = false;
    s.FreeQueues.push_back(q);
  }
  tData.Post = TPostCache{};
  tData.Dispatch = TDispatchCache{};
  for (auto& req : pending) Complete(req);  // answered 0
}
