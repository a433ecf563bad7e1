// A full repaint of a 1024x768 top-level window holding 300 child controls that fill, frame
// and caption their rectangles (fixed-metric measurer), beside cairo filling the same 300
// rectangles on an image surface of the same size.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <vector>

#include "BenchMeasurer.h"
#include "common/PeerRatio.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Controls.h"
#include "common/BenchTop.h"

namespace {

// The toolkit side builds a window with a grid of cells once, then forces a synchronous repaint in
// each iteration; the cairo side fills rectangles from the same Cells() list. Sharing that list
// keeps the geometry equal, while the cells also draw a frame and a caption that the peer does
// not.
constexpr int kColumns = 20, kRows = 15;  // 300 controls
// Integer division: 1024 / 20 and 768 / 15 both give 51, so the grid covers 1020 x 765 and leaves
// 4 pixels free at the right and 3 at the bottom. Less the one-pixel margins, a cell is 49 x 49.
constexpr int kCellW = 1024 / kColumns, kCellH = 768 / kRows;

std::vector<TRect> Cells() {
  std::vector<TRect> cells;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) cells.push_back(Bounds(c * kCellW + 1, r * kCellH + 1, kCellW - 2, kCellH - 2));
  return cells;
}


class TBenchCell : public TCustomControl {
  PM_CLASS(TBenchCell, TCustomControl)
 public:
  // csOpaque states that the control covers its whole area itself, which holds because Paint fills
  // the full rectangle first.
  explicit TBenchCell(TComponent* owner = nullptr) : TCustomControl(owner) { fControlStyle |= csOpaque; }

 protected:
  void Paint() override {
    TCanvas* c = Canvas();
    TRect r = Rect(0, 0, Width(), Height());
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(r);
    c->Brush()->SetColor(clBlack);
    c->FrameRect(r);
    // A clear brush keeps the text from painting a background box over the fill; the style goes
    // back to solid afterwards because the brush outlives this call.
    c->Brush()->SetStyle(bsClear);
    c->TextOut(4, 4, Caption());
    c->Brush()->SetStyle(bsSolid);
  }
};
PM_CLASS_IMPL(TBenchCell)

TBenchTopWindow* PaintBenchForm() {
  static TBenchTopWindow* top = [] {
    InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysVclUnits()});
    SetGuiBackend(CreateHeadlessBackend());
    auto* t = New<TBenchTopWindow>();
    t->SetBounds(0, 0, 1024, 768);
    int i = 0;
    for (const TRect& r : Cells()) {
      auto* cell = New<TBenchCell>(t);
      cell->SetBoundsRect(r);
      cell->SetCaption(u"Cell " + IntToStr(i++));
      cell->SetParent(t);
    }
    t->HandleNeeded();
    // The cast holds because the children inserted above are all TBenchCell. Creating their
    // handles now keeps that cost out of the first timed repaint.
    for (int k = 0; k < t->ControlCount(); ++k) static_cast<TWinControl*>(t->Controls(k))->HandleNeeded();
    ShowWindow(t->Handle(), SW_SHOWNA);
    return t;
  }();
  return top;
}

void BM_ControlsFullRepaint(benchmark::State& state) {
  const auto measurer = FixedMeasurerWhileBenchmarking();
  HWND top = PaintBenchForm()->Handle();
  for (auto _ : state) {
    // RDW_UPDATENOW paints before the call returns, so the work lands inside the iteration instead
    // of waiting for a message loop; RDW_ALLCHILDREN brings the cells in.
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    benchmark::DoNotOptimize(GetWindowSurface(top));
  }
  state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}
BENCHMARK(BM_ControlsFullRepaint)->Unit(benchmark::kMicrosecond);

void BM_CairoFillRects(benchmark::State& state) {
  std::vector<TRect> cells = Cells();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1024, 768);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
    for (const TRect& r : cells) {
      cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
      // cairo_fill also clears the current path, so each rectangle is filled on its own and not
      // added to the previous ones.
      cairo_fill(cr);
    }
    cairo_destroy(cr);
    // Cairo requires a flush before the surface's pixels are read directly.
    cairo_surface_flush(s);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
  }
  cairo_surface_destroy(s);
  state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}
BENCHMARK(BM_CairoFillRects)->Unit(benchmark::kMicrosecond);
PM_PEER_RATIO(BM_ControlsFullRepaint, BM_CairoFillRects);

}  // namespace
