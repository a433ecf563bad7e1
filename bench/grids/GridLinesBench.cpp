// One full repaint of a draw grid of 400 x 400 cells of the default size (64 x 24) on a
// top-level window of 2000 x 2000 (and 3800 x 3800) pixels, with 5-pixel grid lines beside
// the same grid with 1-pixel lines: a wide pen's lines cost about what their pixels cost,
// not their length times the width squared. The cells draw only their background.
#include <benchmark/benchmark.h>

#include <memory>

#include "common/BenchTop.h"
#include "common/PeerRatio.h"
#include "grids/GridsUnits.h"
#include "grids/uVclGrids.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/win/WinApi.h"

namespace grid_lines_bench {

constexpr int kCells = 400;

// A draw grid alone on its own square top-level window of the given side.
struct TLinesGrid {
  TOwned<TBenchTopWindow> Top;
  TNVclDrawGrid* Grid = nullptr;
};
TLinesGrid LinesGrid(Integer side) {
  static const bool ready = [] {
    InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(), GridsUnits()});
    // The previous backend stays alive: another benchmark's windows may live on it.
    static std::unique_ptr<IGuiBackend> previous = SetGuiBackend(CreateHeadlessBackend());
    return true;
  }();
  (void)ready;
  TLinesGrid r{NewOwned<TBenchTopWindow>()};
  TBenchTopWindow* top = r.Top.get();
  top->SetBounds(0, 0, side, side);
  auto* g = r.Grid = New<TNVclDrawGrid>(top);
  g->SetBorderStyle(bsNone);
  g->SetScrollBars(ssNone);
  g->SetColCount(kCells);
  g->SetRowCount(kCells);
  g->SetBounds(0, 0, side, side);
  g->SetParent(top);
  top->HandleNeeded();
  g->HandleNeeded();
  ShowWindow(top->Handle(), SW_SHOWNA);
  return r;
}

void Repaint(benchmark::State& state, Integer lineWidth) {
  const Integer side = static_cast<Integer>(state.range(0));
  const TLinesGrid grid = LinesGrid(side);
  TNVclDrawGrid* g = grid.Grid;
  g->SetGridLineWidth(lineWidth);
  HWND top = grid.Top->Handle();
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  for (auto _ : state) {
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    benchmark::DoNotOptimize(GetWindowSurface(top));
  }
  // The lines' pixels, counted from the grid's layout: a column and a row line per visible cell.
  TGridDrawInfo di;
  g->CalcDrawInfo(di);
  const double lines = di.Horz.LastFullVisibleCell + 2 + di.Vert.LastFullVisibleCell + 2;
  state.counters["line_px"] = lines * side * lineWidth;
}

void BM_GridRepaintThinLines(benchmark::State& state) { Repaint(state, 1); }
void BM_GridRepaintWideLines(benchmark::State& state) { Repaint(state, 5); }
BENCHMARK(BM_GridRepaintThinLines)->Arg(2000)->Arg(3800)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridRepaintWideLines)->Arg(2000)->Arg(3800)->Unit(benchmark::kMicrosecond);
PM_PEER_RATIO(BM_GridRepaintWideLines, BM_GridRepaintThinLines);

}  // namespace grid_lines_bench
