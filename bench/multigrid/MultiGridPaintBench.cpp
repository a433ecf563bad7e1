// The multi-column grid's painting: 100,000 rows, two layouts of three lines on a 1024 x 768
// headless form. A full repaint with every row dirty, one with every row cached, and 1,000
// page steps each with its repaint; beside cairo drawing the same cells' fills, lines and
// texts (pango-cairo) from a vector, and cairo copying the same row images.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/PangoPeer.h"
#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "businessobjects/BusinessObjectsUnits.h"
#include "common/PeerRatio.h"
#include "common/TestDataSet.h"
#include "controls/ControlsUnits.h"
#include "datasets/DataSetsUnits.h"
#include "dbgrids/DBGridsUnits.h"
#include "editors/EditorsUnits.h"
#include "grids/GridsUnits.h"
#include "multigrid/MultiGridUnits.h"
#include "multigrid/uPmMultiGrid.h"
#include "multigrid/uPmMultiGridImpl.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/win/WinApi.h"

namespace multigridpaintbench {

// Measures repaints and page steps of one shared grid, then the same pictures drawn by cairo and
// pango. Big() builds the data set, the window and the grid on its first call, and all benchmarks
// here use that one instance, so each grid benchmark returns the data set to its first row before
// its loop. The peer takes cell places and texts from the live grid through PeerRows, before its
// timed loop, and DrawPeerRows draws them. A change to the columns or the layout rule in Big()
// therefore reaches both sides.
constexpr int kRows = 100000;
constexpr int kWidth = 1024, kHeight = 768;

class TPaintBenchTop : public TCustomControl {
  PM_CLASS(TPaintBenchTop, TCustomControl)
 public:
  explicit TPaintBenchTop(TComponent* owner = nullptr) : TCustomControl(owner) { fControlStyle |= csAcceptsControls; }

 protected:
  // The inherited call fills the parameters first, and only then is the style changed. This
  // control has no parent, and in Win32 a WS_CHILD window cannot be created without one, so that
  // bit is exchanged for WS_POPUP.
  void CreateParams(TCreateParams& p) override {
    inherited::CreateParams(p);
    p.Style = (p.Style & ~WS_CHILD) | WS_POPUP;
  }
};
PM_CLASS_IMPL(TPaintBenchTop)

// Layout 1 for even ids.
struct TLayoutByParity {
  // Not owned, and Pick uses it without a null check, so Big() sets it before the handler is
  // attached.
  TDataSet* Data = nullptr;
  // Reads the Id of the data set's current record, so the answer belongs to whichever row is
  // active during the call. The first row has id 1 and gets layout 0, the second has id 2 and gets
  // layout 1.
  void Pick(TObject*, Integer& ALayout) { ALayout = Data->FieldByName(u"Id")->AsInteger() % 2 == 0 ? 1 : 0; }
};

struct TPaintBench {
  TTestDataSet* Data = nullptr;
  TDataSource* Source = nullptr;
  TPaintBenchTop* Top = nullptr;
  TPmMultiGrid* Grid = nullptr;
  TLayoutByParity Parity;
};

// The static's initializer runs once, at the first call. Benchmarks call this ahead of their
// loops, so making 100,000 rows is not timed.
TPaintBench& Big() {
  static TPaintBench b = [] {
    InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                               AppServicesUnits(), PersistenceUnits(), BackendUnits(), ControlsUnits(),
                               BusinessObjectsUnits(), DataSetsUnits(), EditorsUnits(), GridsUnits(), DBGridsUnits(),
                               MultiGridUnits()});
    SetGuiBackend(CreateHeadlessBackend());
    TPaintBench b;
    b.Data = New<TTestDataSet>(nullptr);
    b.Data->AddColumn(u"Id", ftInteger);
    b.Data->AddColumn(u"Name", ftString, 24);
    b.Data->AddColumn(u"Amount", ftFloat);
    b.Data->AddColumn(u"Born", ftDateTime);
    // Row 4, for example, has Id 5, Amount 5.0 and Born 36530. Born repeats after 3,650 rows,
    // while Id stays unique and alternates between odd and even, so the two layouts alternate down
    // the grid.
    for (int i = 0; i < kRows; ++i)
      b.Data->AddRow({Variant(i + 1), Variant(u"Řádek " + IntToStr(i)), Variant(i * 1.25),
                      Variant(TDateTime{36526.0 + i % 3650})});
    b.Data->Open();
    b.Parity.Data = b.Data;
    b.Source = New<TDataSource>(nullptr);
    b.Source->SetDataSet(b.Data);
    b.Top = New<TPaintBenchTop>();
    b.Top->SetBounds(0, 0, kWidth, kHeight);
    b.Grid = New<TPmMultiGrid>(b.Top);
    b.Grid->SetBounds(0, 0, kWidth, kHeight);
    b.Grid->SetParent(b.Top);
    b.Top->HandleNeeded();
    b.Grid->HandleNeeded();
    b.Grid->OnLayoutIndexNeeded = TPmLayoutIndexNeededEvent(&b.Parity, &TLayoutByParity::Pick);
    struct TCol {
      const char16_t* Field;
      Integer Layout, Line, Order, Width;
    };
    const TCol cols[] = {{u"Id", 0, 0, 0, 80},    {u"Name", 0, 0, 1, 300},  {u"Amount", 0, 1, 0, 120},
                         {u"Born", 0, 2, 0, 120}, {u"Name", 1, 0, 0, 300},  {u"Amount", 1, 0, 1, 120},
                         {u"Id", 1, 1, 0, 80},    {u"Born", 1, 2, 0, 120}};
    b.Grid->BeginLayout();
    for (const TCol& c : cols) {
      auto* column = New<TPmMultiGridColumn>(b.Top);
      column->SetFieldName(c.Field);
      column->SetLayout(c.Layout);
      column->SetLine(c.Line);
      column->SetOrder(c.Order);
      column->SetWidth(c.Width);
      b.Grid->AddColumn(column);
    }
    b.Grid->EndLayout();
    b.Grid->SetDataSource(b.Source);
    // Win32 paints only visible windows, so without this the RedrawWindow call in Repaint would
    // have nothing to paint. SW_SHOWNA shows the window without activating it.
    ShowWindow(b.Top->Handle(), SW_SHOWNA);
    return b;
  }();
  return b;
}

// With dirty set, RepaintGrid comes before the redraw, so the rows are drawn anew; without it, the
// redraw can use the row images still held. RDW_UPDATENOW makes the painting happen before
// RedrawWindow returns, which keeps its cost inside the timed step.
void Repaint(TPmMultiGrid* g, bool dirty) {
  if (dirty) g->RepaintGrid();
  HWND top = g->Parent()->Handle();
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  benchmark::DoNotOptimize(GetWindowSurface(top));
}

// Called after the loops, so the walk over the cached rows is not timed. row_bitmaps counts the
// rows that hold an image at that moment.
void Counters(benchmark::State& state, TPmMultiGrid* g) {
  Integer bitmaps = 0;
  for (Integer i = 0; i < g->ActiveRows()->RowsCount(); ++i) bitmaps += g->ActiveRows()->GetRows(i)->HasBitmap() ? 1 : 0;
  state.counters["data_rows"] = g->DataRowCount();
  state.counters["row_bitmaps"] = bitmaps;
}

void BM_MultiGridRepaintDirty(benchmark::State& state) {
  TPaintBench& b = Big();
  b.Data->First();
  // An untimed pass, so that work done only by the first paint stays out of the figures.
  Repaint(b.Grid, true);
  for (auto _ : state) Repaint(b.Grid, true);
  Counters(state, b.Grid);
  state.SetItemsProcessed(state.iterations() * b.Grid->DataRowCount());
}
BENCHMARK(BM_MultiGridRepaintDirty)->Unit(benchmark::kMicrosecond);

void BM_MultiGridRepaintCached(benchmark::State& state) {
  TPaintBench& b = Big();
  b.Data->First();
  // Draws every visible row once before the timing, so that the passes below find the images
  // already made.
  Repaint(b.Grid, true);
  for (auto _ : state) Repaint(b.Grid, false);
  Counters(state, b.Grid);
  state.SetItemsProcessed(state.iterations() * b.Grid->DataRowCount());
}
BENCHMARK(BM_MultiGridRepaintCached)->Unit(benchmark::kMicrosecond);

// One MoveBy of a page and the repaint it causes; 1,000 of them, from the top on.
void BM_MultiGridPageStep(benchmark::State& state) {
  TPaintBench& b = Big();
  b.Data->First();
  Repaint(b.Grid, false);
  // At least 1, because a step of 0 rows would make MoveBy return 0 and send every pass back to
  // the top.
  const Integer page = std::max(1, b.Grid->DataRowCount());
  for (auto _ : state) {
    // MoveBy returns the number of rows moved, so 0 means the end was reached and the walk starts
    // over. With pages of 100 rows or fewer, 1,000 steps over 100,000 rows never get that far.
    if (b.Data->MoveBy(page) == 0) b.Data->First();
    Repaint(b.Grid, false);
  }
  Counters(state, b.Grid);
  state.SetItemsProcessed(state.iterations() * page);
}
BENCHMARK(BM_MultiGridPageStep)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// --- The peer ---

struct TPeerCell {
  // Pixels in the grid's coordinates, not relative to the row.
  int X, Y, W, H;
  std::string Text;
};

// The cells of the rows from AFirst, as the grid places them: the same geometry and texts.
std::vector<std::vector<TPeerCell>> PeerRows(int AFirst, int ACount) {
  TPaintBench& b = Big();
  TPmMultiGrid* g = b.Grid;
  std::vector<std::vector<TPeerCell>> rows;
  // First makes the following MoveBy count from the top, wherever the shared data set stood.
  b.Data->First();
  b.Data->MoveBy(AFirst);
  // Near the end fewer than ACount rows come back: from row 99,990 a request for 20 yields 10.
  for (int r = 0; r < ACount && !b.Data->Eof(); ++r, b.Data->Next()) {
    // The same rule as TLayoutByParity::Pick; the two must change together, or the peer would draw
    // other cells than the grid.
    const Integer layout = b.Data->FieldByName(u"Id")->AsInteger() % 2 == 0 ? 1 : 0;
    // Uses r and not AFirst + r: whatever page is asked for, its rows lie at the window positions
    // of the first screen.
    const TRect cells = g->RowCellsRect(g->DisplayRow(r));
    std::vector<TPeerCell> row;
    for (TPmMultiGridCustomColumn* c : *g->GetLayouts(layout))
      row.push_back({cells.Left + c->Left(), cells.Top + c->Top(), c->Width(), c->Height(),
                     StringToUTF8(b.Data->FieldByName(c->FieldName())->DisplayText())});
    rows.push_back(std::move(row));
  }
  b.Data->First();
  return rows;
}


void DrawPeerRows(cairo_t* cr, TPangoPeer& p, const std::vector<std::vector<TPeerCell>>& rows, int rowH) {
  // Each pass brings a new cairo context, and the pango context has to be matched to it before
  // text is laid out.
  pango_cairo_update_context(cr, p.Ctx);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (const TPeerCell& c : rows[r]) {
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_rectangle(cr, c.X, c.Y, c.W + 1, c.H);
      cairo_fill(cr);
      // A cairo clip can only shrink, so without the save and restore the next cell would be
      // clipped to its overlap with this one and its text would be lost.
      cairo_save(cr);
      cairo_rectangle(cr, c.X, c.Y, c.W, c.H);
      cairo_clip(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_move_to(cr, c.X + 3, c.Y + 2);
      pango_layout_set_text(p.Layout, c.Text.data(), static_cast<int>(c.Text.size()));
      pango_cairo_show_layout(cr, p.Layout);
      cairo_restore(cr);
    }
    // Comes to the first cell's top plus rowH: with Y = 1 and rowH = 60 the line is at 61. The
    // added 0.5 below centres the one-pixel line on a pixel row instead of smearing it over two.
    const int y = rows[r].empty() ? 0 : rows[r].front().Y - 1 + rowH + 1;
    cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, 10, y + 0.5);
    cairo_line_to(cr, kWidth - 10, y + 0.5);
    cairo_stroke(cr);
  }
}

void BM_CairoRepaintDirty(benchmark::State& state) {
  TPaintBench& b = Big();
  const auto rows = PeerRows(0, b.Grid->DataRowCount());
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  TPangoPeer p;
  for (auto _ : state) {
    cairo_t* cr = cairo_create(s);
    DrawPeerRows(cr, p, rows, b.Grid->RowHeight());
    cairo_destroy(cr);
    cairo_surface_flush(s);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
  }
  cairo_surface_destroy(s);
  state.SetItemsProcessed(state.iterations() * b.Grid->DataRowCount());
}
BENCHMARK(BM_CairoRepaintDirty)->Unit(benchmark::kMicrosecond);
PM_PEER_RATIO(BM_MultiGridRepaintDirty, BM_CairoRepaintDirty);

// Row images made once, then copied onto the window surface at every pass.
void BM_CairoRepaintCached(benchmark::State& state) {
  TPaintBench& b = Big();
  const Integer n = b.Grid->DataRowCount(), rowH = b.Grid->RowHeight();
  const auto rows = PeerRows(0, n);
  TPangoPeer p;
  std::vector<cairo_surface_t*> images;
  for (Integer r = 0; r < n; ++r) {
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, rowH);
    cairo_t* cr = cairo_create(img);
    const TRect at = b.Grid->RowRect(b.Grid->DisplayRow(r));
    // The cells carry window coordinates, so the row's top is subtracted: a row at 120 is drawn
    // from 0 in its own image.
    cairo_translate(cr, 0, -at.Top);
    DrawPeerRows(cr, p, {rows[static_cast<size_t>(r)]}, rowH);
    cairo_destroy(cr);
    images.push_back(img);
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(s);
    for (Integer r = 0; r < n; ++r) {
      const TRect at = b.Grid->RowRect(b.Grid->DisplayRow(r));
      // The offset puts the image's origin back at the row's place in the window, and the
      // rectangle limits the copy to that row.
      cairo_set_source_surface(cr, images[static_cast<size_t>(r)], 0, at.Top);
      cairo_rectangle(cr, 0, at.Top, kWidth, rowH);
      cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
  }
  for (cairo_surface_t* img : images) cairo_surface_destroy(img);
  cairo_surface_destroy(s);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CairoRepaintCached)->Unit(benchmark::kMicrosecond);
PM_PEER_RATIO(BM_MultiGridRepaintCached, BM_CairoRepaintCached);

// A page step of the peer: the next page's cells, taken from vectors made beforehand, drawn.
void BM_CairoPageStep(benchmark::State& state) {
  TPaintBench& b = Big();
  const Integer page = std::max(1, b.Grid->DataRowCount());
  std::vector<std::vector<std::vector<TPeerCell>>> pages;
  // The first step draws the second page, since the start is (i + 1) * page: with 12 rows a page,
  // i = 0 starts at row 12 and i = 999 at row 12,000. The remainder keeps the start inside the
  // data set.
  for (int i = 0; i < 1000; ++i) pages.push_back(PeerRows(static_cast<int>(((i + 1) * page) % kRows), page));
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  TPangoPeer p;
  size_t next = 0;
  for (auto _ : state) {
    cairo_t* cr = cairo_create(s);
    DrawPeerRows(cr, p, pages[next++ % pages.size()], b.Grid->RowHeight());
    cairo_destroy(cr);
    cairo_surface_flush(s);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
  }
  cairo_surface_destroy(s);
  state.SetItemsProcessed(state.iterations() * page);
}
// The same fixed count as the grid's page steps, and one pass for each prepared page.
BENCHMARK(BM_CairoPageStep)->Iterations(1000)->Unit(benchmark::kMicrosecond);
PM_PEER_RATIO(BM_MultiGridPageStep, BM_CairoPageStep);

}  // namespace multigridpaintbench
