// A memo's lines read one by one without its window, as in bench/sys/vcl/EditTypingBench.cpp,
// with the X backend on an Xvfb server of the program's own: without a window the memo works
// its frame out from metrics scaled to the screen's pixels per inch, which the X backend
// answers, so a read must not ask the server or touch the signal mask each time.
#include <benchmark/benchmark.h>

#include <memory>

#include "common/PeerRatio.h"
#include "sys/vcl/BenchForm.h"
#include "sys/vcl/backend/X11Backend.h"
#include "sys/vcl_x11/XPeer.h"

namespace {

// The X backend for one benchmark, on one server for the whole program; the backend before
// it comes back afterwards. Not active where Xvfb is missing or does not start.
class TX11Scope {
 public:
  TX11Scope() {
    HeadlessBenchForm();
    static TXvfb xvfb;
    if (!xvfb.Running()) return;
    if (std::unique_ptr<IGuiBackend> x11 = CreateX11Backend(xvfb.Name())) fPrevious = SetGuiBackend(std::move(x11));
  }
  ~TX11Scope() {
    if (fPrevious) SetGuiBackend(std::move(fPrevious));
  }
  TX11Scope(const TX11Scope&) = delete;
  TX11Scope& operator=(const TX11Scope&) = delete;
  bool Active() const { return fPrevious != nullptr; }

 private:
  std::unique_ptr<IGuiBackend> fPrevious;
};

template <void (*Read)(benchmark::State&, TMemo*)>
void WindowlessMemoOnX11(benchmark::State& state) {
  TX11Scope x11;
  if (!x11.Active()) {
    state.SkipWithError("Xvfb is missing or does not start");
    return;
  }
  TMemo* memo = LinesMemo(state.range(0), false);
  Read(state, memo);
  FreeObj(memo);
}

void BM_MemoLinesOneByOneX11(benchmark::State& state) { WindowlessMemoOnX11<ReadLinesOneByOne>(state); }
void BM_MemoTextOnceX11(benchmark::State& state) { WindowlessMemoOnX11<ReadTextOnce>(state); }

}  // namespace

BENCHMARK(BM_MemoLinesOneByOneX11)->Arg(1000)->Arg(8000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoTextOnceX11)->Arg(1000)->Arg(8000)->Arg(100000)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_MemoLinesOneByOneX11, BM_MemoTextOnceX11);
