#include <atomic>
#include <thread>

#include "GuiFixture.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Threads.h"
#include "sys/vcl/ctl/ExtCtrls.h"

namespace {

using Log = std::vector<String>;

class Windows : public GuiFixture {};

TEST_F(Windows, CreationDestructionAndStaleHandles) {
  HWND top = MakeLogWindow(u"top", 0, WS_POPUP);
  HWND a = MakeLogWindow(u"a", top);
  EXPECT_EQ(gMsgLog, (Log{u"top:WM_NCCALCSIZE", u"top:WM_CREATE", u"top:WM_SIZE", u"top:WM_MOVE", u"a:WM_NCCALCSIZE",
                        u"a:WM_CREATE", u"a:WM_SIZE", u"a:WM_MOVE"}));
  EXPECT_EQ(HeadlessCounters()->NativeWindows, std::vector<HWND>{top});  // only top-level windows are native
  gMsgLog.clear();
  ASSERT_TRUE(DestroyWindow(top));
  EXPECT_EQ(gMsgLog, (Log{u"top:WM_DESTROY", u"a:WM_DESTROY", u"a:WM_NCDESTROY", u"top:WM_NCDESTROY"}));
  EXPECT_TRUE(HeadlessCounters()->NativeWindows.empty());
  // Stale handles reach nothing, and are never handed out again.
  EXPECT_FALSE(IsWindow(a));
  EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessage(a, WM_USER, 0, 0));
  EXPECT_FALSE(DestroyWindow(a));
  HWND again = MakeLogWindow(u"again", 0, WS_POPUP);
  EXPECT_GT(again, a);
  // Unknown classes and parents are refused.
  EXPECT_EQ(CreateWindowEx(0, u"NoSuchClass", u"", WS_CHILD, 0, 0, 1, 1, again, 0, nullptr), 0u);
  EXPECT_EQ(CreateWindowEx(0, u"STATIC", u"", WS_CHILD, 0, 0, 1, 1, a, 0, nullptr), 0u);
  DestroyWindow(again);
}

TEST_F(Windows, TreeZOrderStylesAndText) {
  HWND top = MakeLogWindow(u"top", 0, WS_POPUP);
  HWND a = MakeLogWindow(u"a", top), b = MakeLogWindow(u"b", top), c = MakeLogWindow(u"c", top);
  EXPECT_EQ(GetWindow(top, GW_CHILD), c);  // the newest on top
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(a, GW_HWNDPREV), b);
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDLAST), c);
  EXPECT_EQ(GetParent(b), top);
  EXPECT_TRUE(IsChild(top, b));
  // A parent loop is refused.
  EXPECT_EQ(SetParent(top, b), 0u);
  EXPECT_EQ(GetParent(top), 0u);
  // Visibility counts the ancestors.
  EXPECT_TRUE(IsWindowVisible(b) == false);  // top was made hidden
  ShowWindow(top, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(b));
  // Moving sends WM_WINDOWPOSCHANGING/CHANGED, then WM_SIZE and WM_MOVE as needed.
  gMsgLog.clear();
  SetWindowPos(b, 0, 5, 6, 100, 50, SWP_NOZORDER);
  EXPECT_EQ(gMsgLog, (Log{u"b:WM_WINDOWPOSCHANGING", u"b:WM_WINDOWPOSCHANGED", u"b:WM_MOVE"}));
  TRect rc;
  GetWindowRect(b, &rc);
  EXPECT_EQ(rc, Bounds(5, 6, 100, 50));
  EXPECT_EQ(SetWindowLong(b, GWL_USERDATA, 42), 0);
  EXPECT_EQ(GetWindowLong(b, GWL_USERDATA), 42);
  SetWindowText(b, u"renamed");
  EXPECT_EQ(GetWindowText(b), u"renamed");
  // WM_SETREDRAW keeps a flag and answers 0; while off nothing is invalidated.
  ValidateRect(b, nullptr);
  EXPECT_EQ(SendMessage(b, WM_SETREDRAW, 0, 0), 0);
  InvalidateRect(b, nullptr, true);
  EXPECT_FALSE(GetUpdateRect(b, nullptr, false));
  SendMessage(b, WM_SETREDRAW, 1, 0);
  TRect part = Rect(1, 1, 5, 5);
  RedrawWindow(b, &part, nullptr, RDW_INVALIDATE | RDW_ERASE);
  EXPECT_TRUE(GetUpdateRect(b, &rc, false));
  EXPECT_EQ(rc, part);
  auto log = TakeRedrawLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].Flags, RDW_INVALIDATE | RDW_ERASE);
  DestroyWindow(top);
}

TEST_F(Windows, PeekMessageFilters) {
  HWND top = MakeLogWindow(u"top", 0, WS_POPUP);
  HWND a = MakeLogWindow(u"a", top), b = MakeLogWindow(u"b", top);
  struct Case {
    HWND wnd;
    UINT lo, hi;
    std::vector<std::pair<HWND, UINT>> expected;  // the order they come out in
  };
  const HWND thread = static_cast<HWND>(-1);
  const Case cases[] = {
      {0, 0, 0, {{a, WM_USER + 1}, {b, WM_USER + 2}, {0, WM_USER + 3}, {a, WM_APP}}},
      {a, 0, 0, {{a, WM_USER + 1}, {a, WM_APP}}},
      {thread, 0, 0, {{0, WM_USER + 3}}},
      {0, WM_USER + 2, WM_USER + 3, {{b, WM_USER + 2}, {0, WM_USER + 3}}},
      {b, WM_APP, WM_APP, {}},
  };
  for (const Case& c : cases) {
    PostMessage(a, WM_USER + 1);
    PostMessage(b, WM_USER + 2);
    PostThreadMessage(TThread::CurrentThreadId(), WM_USER + 3);
    PostMessage(a, WM_APP);
    std::vector<std::pair<HWND, UINT>> got;
    MSG msg;
    EXPECT_TRUE(PeekMessage(&msg, c.wnd, c.lo, c.hi, PM_NOREMOVE) == !c.expected.empty());
    while (PeekMessage(&msg, c.wnd, c.lo, c.hi, PM_REMOVE)) got.emplace_back(msg.hwnd, msg.message);
    EXPECT_EQ(got, c.expected) << c.wnd << " " << c.lo;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    }
  }
  DestroyWindow(top);
}

TEST_F(Windows, PaintAndTimerMessagesOnlyWhenIdle) {
  HWND top = MakeLogWindow(u"top", 0, WS_POPUP | WS_VISIBLE);
  SetTimer(top, 7, 100, nullptr);
  clock->Advance(100);
  InvalidateRect(top, nullptr, false);
  PostMessage(top, WM_USER);
  PostMessage(top, WM_USER + 1);
  gMsgLog.clear();
  // A paint-only pump asks for WM_PAINT by range.
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, 0, WM_PAINT, WM_PAINT, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_PAINT);
  PumpUntilIdle();
  EXPECT_EQ(gMsgLog, (Log{u"top:WM_USER+0", u"top:WM_USER+1", u"top:WM_PAINT", u"top:WM_ERASEBKGND", u"top:WM_TIMER"}));
  KillTimer(top, 7);
  DestroyWindow(top);
}

TEST_F(Windows, TimersFireInDueOrderOnlyWhileTheirThreadPumps) {
  HWND top = MakeLogWindow(u"top", 0, WS_POPUP);
  static std::vector<NativeUInt> fired;
  fired.clear();
  TIMERPROC proc = [](HWND, UINT, NativeUInt id, Cardinal) { fired.push_back(id); };
  SetTimer(top, 1, 30, proc);
  SetTimer(top, 2, 10, proc);
  NativeUInt thread = SetTimer(0, 0, 20, proc);
  ASSERT_NE(thread, 0u);
  // Nothing fires while nobody pumps, however late it is.
  clock->Advance(35);
  EXPECT_TRUE(fired.empty());
  PumpUntilIdle();
  EXPECT_EQ(fired, (std::vector<NativeUInt>{2, thread, 1}));
  // Re-armed from the time they fired; a killed timer is gone.
  KillTimer(top, 1);
  fired.clear();
  clock->Advance(10);
  PumpUntilIdle();
  EXPECT_EQ(fired, std::vector<NativeUInt>{2});
  // GetMessage waits by moving the virtual clock to the next timer.
  MSG msg;
  ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
  EXPECT_EQ(msg.message, WM_TIMER);
  KillTimer(top, 2);
  KillTimer(0, thread);
  DestroyWindow(top);
}

TEST_F(Windows, WindowsAreMadeOnTheMainThreadOnlyButAnyThreadOwnsUtilityWindows) {
  String refused;
  bool utilityMade = false;
  std::thread worker([&] {
    try {
      CreateWindowEx(0, u"STATIC", u"", WS_POPUP, 0, 0, 1, 1, 0, 0, nullptr);
    } catch (const EInvalidOperation& e) {
      refused = e.Message();
    }
    HWND util = AllocateHWnd(TWndMethod());
    utilityMade = util != 0;
    DeallocateHWnd(util);
    ReleaseThreadMessageQueue();
  });
  worker.join();
  EXPECT_EQ(refused, u"Windows can be created and destroyed on the main thread only");
  EXPECT_TRUE(utilityMade);
}

// Two threads that send to each other while each waits for the other's answer.
struct TEcho {
  HWND wnd = 0;
  HWND peer = 0;
  std::vector<String> log;
  void WndProc(TMessage& m) {
    if (m.Msg == WM_USER) {
      log.push_back(u"asked " + IntToStr(m.WParam));
      m.Result = m.WParam ? SendMessage(peer, WM_USER, m.WParam - 1, 0) + 1 : 100;
    } else if (m.Msg == WM_QUIT + WM_USER) {
      PostQuitMessage(0);
    } else {
      m.Result = DefWindowProc(wnd, m.Msg, m.WParam, m.LParam);
    }
  }
};

TEST_F(Windows, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  TEcho mainSide, workerSide;
  mainSide.wnd = AllocateHWnd(TWndMethod(&mainSide, &TEcho::WndProc));
  std::atomic<HWND> workerWnd{0};
  std::atomic<LRESULT> workerGot{0};
  std::thread worker([&] {
    workerSide.wnd = AllocateHWnd(TWndMethod(&workerSide, &TEcho::WndProc));
    workerSide.peer = mainSide.wnd;
    workerWnd = workerSide.wnd;
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
    DeallocateHWnd(workerSide.wnd);
    ReleaseThreadMessageQueue();
  });
  ASSERT_TRUE(WaitUntil([&] { return workerWnd.load() != 0; }));
  mainSide.peer = workerWnd;
  // main asks the worker, which asks main, and so on four times.
  EXPECT_EQ(SendMessage(workerWnd, WM_USER, 4, 0), 104);
  EXPECT_EQ(workerSide.log, (Log{u"asked 4", u"asked 2", u"asked 0"}));
  EXPECT_EQ(mainSide.log, (Log{u"asked 3", u"asked 1"}));
  // The main thread sends to the worker's thread-level quit request.
  PostMessage(workerWnd, WM_QUIT + WM_USER);
  worker.join();
  // The worker's window is gone with its queue: sends answer 0.
  EXPECT_EQ(SendMessage(workerWnd, WM_USER, 0, 0), 0);
  DeallocateHWnd(mainSide.wnd);
}

class TTicker : public TObject {
 public:
  int ticks = 0;
  void Tick(TObject*) { ++ticks; }
};

TEST_F(Windows, TTimerFiresOnlyWhileItsThreadPumps) {
  TTicker ticker;
  TOwned<TTimer> timer(New<TTimer>());
  timer->SetInterval(50);
  timer->SetOnTimer(TNotifyEvent(&ticker, &TTicker::Tick));
  clock->Advance(49);
  PumpUntilIdle();
  EXPECT_EQ(ticker.ticks, 0);
  clock->Advance(1);
  PumpUntilIdle();
  EXPECT_EQ(ticker.ticks, 1);
  timer->SetEnabled(false);
  clock->Advance(500);
  PumpUntilIdle();
  EXPECT_EQ(ticker.ticks, 1);

  // A worker's timer never fires while the worker does not pump.
  TTicker workerTicks;
  std::thread worker([&] {
    TOwned<TTimer> t(New<TTimer>());
    t->SetInterval(10);
    t->SetOnTimer(TNotifyEvent(&workerTicks, &TTicker::Tick));
    clock->Advance(100);
    t.reset();
    ReleaseThreadMessageQueue();
  });
  worker.join();
  PumpUntilIdle();
  EXPECT_EQ(workerTicks.ticks, 0);
}

}  // namespace

namespace {

// The main thread's pump sleeps in the backend; a worker's Synchronize wakes it through the
// hook the layer installs, and the call runs only when the main thread looks.
TEST_F(Windows, SynchronizeWakesTheMainThreadsPump) {
  EXPECT_EQ(GuiBackend().Name(), u"headless");
  std::atomic<bool> done{false};
  bool onMain = false;
  String error;
  std::thread worker([&] {
    TThread::Synchronize(nullptr, [&] { onMain = TThread::CurrentThreadId() == MainThreadID(); });
    try {
      TThread::Synchronize(nullptr, [] { throw EAbort(); });
    } catch (const EAbort& e) {
      error = e.Message();
    }
    done = true;
  });
  int ran = 0, rounds = 0;
  while (ran < 2 && rounds < 1000) {
    WaitMessage();  // no timer: sleeps until woken
    if (CheckSynchronize()) ++ran;
    ++rounds;
  }
  worker.join();
  EXPECT_TRUE(done.load());
  EXPECT_TRUE(onMain);
  EXPECT_EQ(error, u"Operation aborted");
  EXPECT_GE(HeadlessCounters()->Wakes, 1);
}

}  // namespace
