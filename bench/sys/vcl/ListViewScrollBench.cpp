// Scrolling a virtual report list of 100,000 rows and eight columns wider than its window, as
// the profiler's lists show a large recording: each step a page down (or sideways) and the
// repaint of the window, the rows asked for on demand.
#include <benchmark/benchmark.h>

#include "BenchMeasurer.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/ComCtrlsListView.h"
#include "sys/vcl/ctl/Forms.h"

namespace {

// Pages a virtual list down, or scrolls it sideways, and forces a full repaint at each step. Both
// benchmarks share one list, built on first use and kept for the life of the process; its rows are
// not stored but filled in by an event handler when asked for.
constexpr Integer kListRows = 100000;

class TListBenchRows : public TObject {
 public:
  void Data(TObject*, TListItem* item) {
    item->SetCaption(u"BO.TOrders.Method" + IntToStr(item->Index()));
    TStrings* sub = item->SubItems();
    sub->Clear();
    // Row 5 gets 35 to 41: seven texts that, with the caption, fill the eight columns.
    for (Integer i = 0; i < 7; ++i) sub->Add(IntToStr(item->Index() * 7 + i));
  }
};

TListView* BenchList() {
  static TListView* list = [] {
    InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysVclUnits()});
    SetGuiBackend(CreateHeadlessBackend());
    auto* form = New<TForm>(nullptr);
    form->SetBounds(0, 0, 700, 740);
    auto* l = New<TListView>(form);
    l->SetParent(form);
    l->SetAlign(alClient);
    l->SetViewStyle(vsReport);
    l->SetRowSelect(true);
    // The widths add up to 760, more than the form's 700, so there is something to scroll
    // sideways.
    for (Integer w : {300, 80, 80, 60, 80, 80, 80, 80}) l->Columns()->Add()->SetWidth(w);
    // Static because the event keeps a pointer to it long after this initialiser ends.
    static TListBenchRows rows;
    l->OnData = TLVOwnerDataEvent(&rows, &TListBenchRows::Data);
    l->SetOwnerData(true);
    l->Items()->SetCount(kListRows);
    form->Show();
    return l;
  }();
  return list;
}

void RepaintList(TListView* l) {
  // RDW_UPDATENOW paints before the call returns, so the paint falls inside the timed step.
  RedrawWindow(l->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  benchmark::DoNotOptimize(GetWindowSurface(l->Handle()));
}

void BM_ListViewPageDownRepaint(benchmark::State& state) {
  const auto measurer = FixedMeasurerWhileBenchmarking();
  TListView* l = BenchList();
  Integer top = 0;
  for (auto _ : state) {
    // Keeps top below kListRows: with 40 rows to a page, 99,960 is the last top and the next step
    // returns to 0.
    top = top + l->PageRows() >= kListRows ? 0 : top + l->PageRows();
    l->SetTopRow(top);
    RepaintList(l);
  }
  state.SetItemsProcessed(state.iterations() * l->PageRows());
}
BENCHMARK(BM_ListViewPageDownRepaint)->Unit(benchmark::kMicrosecond);

void BM_ListViewSidewaysRepaint(benchmark::State& state) {
  const auto measurer = FixedMeasurerWhileBenchmarking();
  TListView* l = BenchList();
  l->SetTopRow(kListRows / 2);
  Integer step = 16;
  for (auto _ : state) {
    if (l->ScrollX() + step < 0 || l->ScrollX() + step > 400) step = -step;
    l->SetScrollX(l->ScrollX() + step);
    RepaintList(l);
  }
  state.SetItemsProcessed(state.iterations() * l->PageRows());
}
BENCHMARK(BM_ListViewSidewaysRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace
