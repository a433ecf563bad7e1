// The message queue against a mutex-guarded std::deque of the same records, and Perform
// through a five-class chain.
#include <benchmark/benchmark.h>

#include <deque>
#include <mutex>

#include "common/PeerRatio.h"
#include "sys/os/OsUnits.h"
#include "sys/system/MessageMap.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/ctl/Controls.h"
#include "sys/vcl/win/WinApi.h"

namespace {

// Two separate measurements live here. The queue pair posts a full batch and then drains it, so
// both queues grow to a million records, and both deliver to CountProc, which adds to the shared
// gSum. The Perform benchmarks use one lazily built TLevel5 object and three message numbers,
// which differ in where along the class chain a handler is registered.
constexpr int kQueuedMessages = 1000000;
Int64 gSum = 0;

LRESULT CountProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_USER) return DefWindowProc(wnd, msg, wParam, lParam);
  // One batch adds 0 + 1 + ... + 999,999 = 499,999,500,000, which is beyond 32 bits, hence the
  // Int64 sum. It keeps growing across iterations and across both benchmarks.
  gSum += static_cast<Int64>(wParam);
  return 0;
}

void InitUnits() { InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysVclUnits()}); }

HWND BenchWindow() {
  static HWND wnd = [] {
    InitUnits();
    // The class has to be registered before CreateWindowEx looks it up by name. HWND_MESSAGE makes
    // a message-only window, which is never shown.
    RegisterWindowClass(WNDCLASS{0, &CountProc, u"BenchCount"});
    return CreateWindowEx(0, u"BenchCount", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, nullptr);
  }();
  return wnd;
}

void BM_QueuePostDispatch(benchmark::State& state) {
  HWND wnd = BenchWindow();
  // After SkipWithError the loop below runs no iterations, so nothing is posted to a null window.
  if (!wnd) state.SkipWithError("no window");
  for (auto _ : state) {
    for (int i = 0; i < kQueuedMessages; ++i) PostMessage(wnd, WM_USER, static_cast<WPARAM>(i), 0);
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  benchmark::DoNotOptimize(gSum);
  state.SetItemsProcessed(state.iterations() * kQueuedMessages);
}
BENCHMARK(BM_QueuePostDispatch)->Unit(benchmark::kMillisecond);

// The peer: the same records through a locked deque, dispatched through the same procedure.
void BM_DequePostDispatch(benchmark::State& state) {
  HWND wnd = BenchWindow();
  std::mutex lock;
  std::deque<MSG> queue;
  WNDPROC proc = &CountProc;
  // Hides the pointer's value from the compiler, which could otherwise inline CountProc and drop
  // the indirect call that a window procedure costs.
  benchmark::DoNotOptimize(proc);
  for (auto _ : state) {
    for (int i = 0; i < kQueuedMessages; ++i) {
      std::lock_guard g(lock);
      queue.push_back(MSG{wnd, WM_USER, static_cast<WPARAM>(i), 0, 0, {}});
    }
    for (;;) {
      MSG msg;
      {
        std::lock_guard g(lock);
        if (queue.empty()) break;
        msg = queue.front();
        queue.pop_front();
      }
      proc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
  }
  benchmark::DoNotOptimize(gSum);
  state.SetItemsProcessed(state.iterations() * kQueuedMessages);
}
BENCHMARK(BM_DequePostDispatch)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_QueuePostDispatch, BM_DequePostDispatch);

// --- Perform through five classes below TControl ---
class TLevel1 : public TControl {
  PM_CLASS(TLevel1, TControl)
 public:
  static void RegisterMessages() { RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_USER + 1, TLevel1::Handle)}); }
  Integer hits = 0;

 protected:
  void Handle(TMessage& m) {
    ++hits;
    // Returning the running count gives each call a different result.
    m.Result = hits;
  }
};
PM_CLASS_IMPL(TLevel1)
#define PM_LEVEL(N, P)                                                                                  \
  class TLevel##N : public TLevel##P {                                                                 \
    PM_CLASS(TLevel##N, TLevel##P)                                                                     \
   public:                                                                                             \
    static void RegisterMessages() {                                                                   \
      RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_USER + 2, TLevel##N::Handle)});            \
    }                                                                                                  \
                                                                                                       \
   protected:                                                                                          \
    void Handle(TMessage& m) { VCL_INHERITED(m); }                                                     \
  };                                                                                                   \
  PM_CLASS_IMPL(TLevel##N)
PM_LEVEL(2, 1)
PM_LEVEL(3, 2)
PM_LEVEL(4, 3)
PM_LEVEL(5, 4)

TLevel5* Chain() {
  // Each class registers its own handlers before the object is created: TLevel1 for WM_USER + 1,
  // TLevel2 to TLevel5 for WM_USER + 2. Those four share one macro body, which passes the message
  // on through VCL_INHERITED. WM_USER + 3 is left unregistered for the last benchmark.
  static TLevel5* c = [] {
    InitUnits();
    TLevel1::RegisterMessages();
    TLevel2::RegisterMessages();
    TLevel3::RegisterMessages();
    TLevel4::RegisterMessages();
    TLevel5::RegisterMessages();
    return New<TLevel5>();
  }();
  return c;
}

// One handler at the top of the chain: the walk passes four classes without one.
void BM_PerformWalkFiveClasses(benchmark::State& state) {
  TLevel5* c = Chain();
  // An iteration is a single Perform, so the reported time is the cost of one call; the object is
  // fetched before the loop to keep its construction out.
  for (auto _ : state) benchmark::DoNotOptimize(c->Perform(WM_USER + 1, 0, 0));
}
BENCHMARK(BM_PerformWalkFiveClasses);

// A handler in each of the five classes, each calling the inherited one.
void BM_PerformInheritedFiveHandlers(benchmark::State& state) {
  TLevel5* c = Chain();
  for (auto _ : state) benchmark::DoNotOptimize(c->Perform(WM_USER + 2, 0, 0));
}
BENCHMARK(BM_PerformInheritedFiveHandlers);

// A message no class handles: the whole chain up to TObject, then DefaultHandler.
void BM_PerformUnhandled(benchmark::State& state) {
  TLevel5* c = Chain();
  for (auto _ : state) benchmark::DoNotOptimize(c->Perform(WM_USER + 3, 0, 0));
}
BENCHMARK(BM_PerformUnhandled);

}  // namespace
