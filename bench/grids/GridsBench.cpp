// One full repaint of the visible page of a draw grid of 100,000 rows x 8 columns on a
// 1024x768 top-level window (each cell's text taken from a vector, drawn through pango), at
// the top and at row 50,000; beside cairo filling the same cells, stroking the same grid lines
// and drawing the same texts with pango-cairo over the same private DejaVu configuration.
// Then page-down presses through the grid's key path with the repaint each causes, at the top
// and at row 90,000, for the draw grid and a string grid; a thumb drag from top to bottom in
// 100 steps with the resident size before and after; the heap a string grid of 100,000 x
// 8 holds for 1,000 set cells; and column moves and deletes of a string grid with and without
// one cell far beyond its columns.
#include <optional>
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <malloc.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/PangoPeer.h"
#include "common/PeerRatio.h"
#include "grids/GridsUnits.h"
#include "grids/uVclGrids.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/gfx/PangoMeasurer.h"
#include "sys/vcl/win/WinApi.h"
#include "common/BenchTop.h"

namespace {

constexpr int kRows = 100000, kCols = 8, kWidth = 1024, kHeight = 768;
constexpr int kColWidth = 120, kRowHeight = 24;

const std::vector<String>& Texts() {
  static const std::vector<String> texts = [] {
    std::vector<String> t;
    for (int i = 0; i < 997; ++i) t.push_back(u"Položka " + IntToStr(i * 7919 % 100000));
    return t;
  }();
  return texts;
}


struct TCellTexts {
  void DrawCell(TObject* sender, Integer col, Integer row, TRect rect, TGridDrawState) {
    auto* grid = static_cast<TNVclDrawGrid*>(sender);
    const std::vector<String>& t = Texts();
    grid->Canvas()->TextRect(rect, rect.Left + 2, rect.Top + 4, t[(row * kCols + col) % t.size()]);
  }
};

// A grid of the given class alone on its own 1024x768 top-level window.
template <class TGrid>
TGrid* NewBenchGrid() {
  auto* top = New<TBenchTopWindow>();
  top->SetBounds(0, 0, kWidth, kHeight);
  auto* g = New<TGrid>(top);
  g->SetBorderStyle(bsNone);
  g->SetScrollBars(ssNone);
  g->SetColCount(kCols);
  g->SetRowCount(kRows);
  g->SetDefaultColWidth(kColWidth);
  g->SetDefaultRowHeight(kRowHeight);
  g->SetFixedCols(0);
  g->SetBounds(0, 0, kWidth, kHeight);
  g->SetParent(top);
  top->HandleNeeded();
  g->HandleNeeded();
  ShowWindow(top->Handle(), SW_SHOWNA);
  return g;
}

TNVclDrawGrid* BenchGrid() {
  static TNVclDrawGrid* grid = [] {
    InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(), GridsUnits()});
    SetTextMeasurer(&TPangoTextMeasurer::Shared());
    SetGuiBackend(CreateHeadlessBackend());
    static TCellTexts handler;
    auto* g = NewBenchGrid<TNVclDrawGrid>();
    g->OnDrawCell = TDrawCellEvent(&handler, &TCellTexts::DrawCell);
    return g;
  }();
  return grid;
}

void BM_DrawGridRepaint(benchmark::State& state) {
  TNVclDrawGrid* g = BenchGrid();
  g->SetTopRow(static_cast<Integer>(state.range(0)) + 1);
  HWND top = g->Parent()->Handle();
  for (auto _ : state) {
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    benchmark::DoNotOptimize(GetWindowSurface(top));
  }
  state.SetItemsProcessed(state.iterations() * g->VisibleRowCount() * kCols);
}
BENCHMARK(BM_DrawGridRepaint)->Arg(0)->Arg(50000)->Unit(benchmark::kMicrosecond);

// The same page: cells filled, the line of each column and row stroked, the texts laid out.
void BM_CairoGridPage(benchmark::State& state) {
  BenchGrid();
  const int firstRow = static_cast<int>(state.range(0)) + 1;
  std::vector<std::string> utf8;
  for (const String& s : Texts()) utf8.push_back(StringToUTF8(s));
  FcConfig* config = FcConfigCreate();
  for (const char* f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
    FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>((std::string("/usr/share/fonts/truetype/dejavu/") + f).c_str()));
  PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  std::optional<TPangoPeer> pango(std::in_place, map);
  PangoContext* ctx = pango->Ctx;
  PangoLayout* layout = pango->Layout;
  // The grid's page: its eight columns (the strip right of them stays background) and the
  // rows that cover its height, the last one partly.
  const int rows = (kHeight + kRowHeight) / (kRowHeight + 1), cols = kCols;
  if (cols != BenchGrid()->VisibleColCount() || rows != 1 + BenchGrid()->VisibleRowCount() + 1)
    state.SkipWithError("the peer draws another page than the grid");
  for (auto _ : state) {
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    pango_cairo_update_context(cr, ctx);
    cairo_set_source_rgb(cr, 1, 1, 1);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) cairo_rectangle(cr, c * (kColWidth + 1), r * (kRowHeight + 1), kColWidth, kRowHeight);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
    cairo_set_line_width(cr, 1);
    for (int c = 1; c <= cols; ++c) {
      cairo_move_to(cr, c * (kColWidth + 1) - 0.5, 0);
      cairo_line_to(cr, c * (kColWidth + 1) - 0.5, kHeight);
    }
    for (int r = 1; r <= rows; ++r) {
      cairo_move_to(cr, 0, r * (kRowHeight + 1) - 0.5);
      cairo_line_to(cr, kWidth, r * (kRowHeight + 1) - 0.5);
    }
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        const int row = r == 0 ? 0 : firstRow + r - 1;
        const std::string& t = utf8[(row * kCols + c) % utf8.size()];
        cairo_save(cr);
        cairo_rectangle(cr, c * (kColWidth + 1), r * (kRowHeight + 1), kColWidth, kRowHeight);
        cairo_clip(cr);
        cairo_move_to(cr, c * (kColWidth + 1) + 2, r * (kRowHeight + 1) + 4);
        pango_layout_set_text(layout, t.data(), static_cast<int>(t.size()));
        pango_cairo_show_layout(cr, layout);
        cairo_restore(cr);
      }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
  }
  pango.reset();  // before its font map
  g_object_unref(map);
  FcConfigDestroy(config);
  cairo_surface_destroy(s);
  state.SetItemsProcessed(state.iterations() * (rows - 1) * kCols);
}
BENCHMARK(BM_CairoGridPage)->Arg(0)->Arg(50000)->Arg(90000)->Unit(benchmark::kMicrosecond);
PM_PEER_RATIO(BM_DrawGridRepaint, BM_CairoGridPage);

TNVclStringGrid* BenchStringGrid() {
  static TNVclStringGrid* grid = [] {
    BenchGrid();
    auto* g = NewBenchGrid<TNVclStringGrid>();
    g->SetScrollBars(ssVertical);  // the thumb that the drag moves
    const std::vector<String>& t = Texts();
    // Every cell of the pages the page-down runs reach holds text, as on the peer's pages (a
    // run turns back past 5,000 rows below its start); the rest is sparse.
    const int reach = 5000 + 2 * (kHeight / kRowHeight) + 2;
    for (int row = 0; row < kRows; ++row)
      if (row <= reach || (row >= 90000 && row <= 90001 + reach) || row % 100 == 0)
        for (int col = 0; col < kCols; ++col) g->SetCells(col, row, t[(row * kCols + col) % t.size()]);
    return g;
  }();
  return grid;
}

// One page down through the grid's window (the key path of a press) and the repaint it
// causes; the run starts again at its row before it reaches the end.
void PageDownRun(benchmark::State& state, TNVclCustomGrid* g) {
  const Integer start = static_cast<Integer>(state.range(0)) + 1;
  g->SetRow(start);
  g->SetTopRow(start);
  HWND top = g->Parent()->Handle();
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Integer lowest = start;
  for (auto _ : state) {
    SendMessage(g->Handle(), WM_KEYDOWN, VK_NEXT, 0);
    lowest = std::max(lowest, g->TopRow() + g->VisibleRowCount());
    RedrawWindow(top, nullptr, nullptr, RDW_ALLCHILDREN | RDW_UPDATENOW);
    if (g->Row() > start + 5000) {
      g->SetRow(start);
      g->SetTopRow(start);
    }
  }
  state.SetItemsProcessed(state.iterations() * g->VisibleRowCount() * kCols);
  // A string grid's run drew text in every cell it reached, as the peer does.
  if (auto* strings = dynamic_cast<TNVclStringGrid*>(g))
    for (Integer row = start; row <= lowest; ++row)
      for (Integer col = 0; col < kCols; ++col)
        if (strings->Cells(col, row).empty()) return state.SkipWithError("the run reached an empty cell");
}

void BM_DrawGridPageDown(benchmark::State& state) { PageDownRun(state, BenchGrid()); }
BENCHMARK(BM_DrawGridPageDown)->Arg(0)->Arg(90000)->Iterations(1000)->Unit(benchmark::kMicrosecond);
PM_PEER_RATIO(BM_DrawGridPageDown, BM_CairoGridPage);

void BM_StringGridPageDown(benchmark::State& state) { PageDownRun(state, BenchStringGrid()); }
BENCHMARK(BM_StringGridPageDown)->Arg(0)->Arg(90000)->Iterations(1000)->Unit(benchmark::kMicrosecond);
PM_PEER_RATIO(BM_StringGridPageDown, BM_CairoGridPage);

double ResidentKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * 4;
}

// The thumb dragged from the top to the bottom in 100 steps, each repainted; the resident
// size is taken before and after the drags.
void BM_StringGridThumbDrag(benchmark::State& state) {
  TNVclStringGrid* g = BenchStringGrid();
  HWND top = g->Parent()->Handle();
  const double before = ResidentKiB();
  Integer reached = 0;
  for (auto _ : state) {
    for (int step = 0; step <= 100; ++step) {
      SendMessage(g->Handle(), WM_VSCROLL, MakeWParam(SB_THUMBTRACK, static_cast<Word>(step * 127 / 100)), 0);
      RedrawWindow(top, nullptr, nullptr, RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    SendMessage(g->Handle(), WM_VSCROLL, MakeWParam(SB_THUMBPOSITION, 127), 0);
    reached = g->TopRow();
    SendMessage(g->Handle(), WM_VSCROLL, MakeWParam(SB_TOP, 0), 0);
  }
  state.counters["rss_kib_before"] = before;
  state.counters["rss_kib_after"] = ResidentKiB();
  state.counters["top_row_reached"] = reached;
}
BENCHMARK(BM_StringGridThumbDrag)->Iterations(5)->Unit(benchmark::kMillisecond);

// The heap the string grid takes: empty, then with 1,000 cells set (one in every 100 rows, and
// in 125 adjacent rows).
void BM_StringGridSparseMemory(benchmark::State& state) {
  BenchGrid();
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks;
    auto grid = NewOwned<TNVclStringGrid>();
    grid->SetColCount(kCols);
    grid->SetRowCount(kRows);
    const size_t empty = mallinfo2().uordblks;
    for (int i = 0; i < 1000; ++i) grid->SetCells(i % kCols, i * 100, u"Položka " + IntToStr(i));
    const size_t filled = mallinfo2().uordblks;
    state.counters["grid_bytes_empty"] = static_cast<double>(empty - before);
    state.counters["bytes_1000_cells"] = static_cast<double>(filled - empty);
    state.counters["bytes_a_cell"] = static_cast<double>(filled - empty) / 1000;
    state.counters["rows_stored"] = grid->StoredRowCount();
    // The same number of cells in 125 adjacent rows: the sections are shared.
    auto dense = NewOwned<TNVclStringGrid>();
    dense->SetColCount(kCols);
    dense->SetRowCount(kRows);
    const size_t denseEmpty = mallinfo2().uordblks;
    for (int i = 0; i < 1000; ++i) dense->SetCells(i % kCols, 1 + i / kCols, u"Položka " + IntToStr(i));
    state.counters["bytes_1000_adjacent"] = static_cast<double>(mallinfo2().uordblks - denseEmpty);
  }
}
BENCHMARK(BM_StringGridSparseMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Column moves and deletes of a string grid of 8 columns by 1,000 filled rows, as it is
// (far:0) and with one more cell stored at column 4,000,000 of row 500 (far:1): the far cell
// lies beyond every move, so both cost the same.
TNVclStringGrid* MoveGrid(bool far) {
  BenchGrid();
  auto* grid = New<TNVclStringGrid>();
  grid->SetColCount(kCols);
  grid->SetRowCount(1000);
  for (int r = 0; r < 1000; ++r)
    for (int c = 0; c < kCols; ++c) grid->SetCells(c, r, u"Položka " + IntToStr(r * kCols + c));
  if (far) grid->SetCells(4000000, 500, u"far");
  return grid;
}

void BM_StringGridMoveColumn(benchmark::State& state) {
  TOwned<TNVclStringGrid> grid(MoveGrid(state.range(0) != 0));
  for (auto _ : state) {
    grid->MoveColumn(1, kCols - 2);
    grid->MoveColumn(kCols - 2, 1);
  }
  if (grid->Cells(1, 7) != u"Položka 57") state.SkipWithError("the moves lost a cell");
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_StringGridMoveColumn)->ArgName("far")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_StringGridDeleteColumn(benchmark::State& state) {
  TOwned<TNVclStringGrid> grid(MoveGrid(state.range(0) != 0));
  for (auto _ : state) {
    grid->DeleteColumn(1);
    grid->SetColCount(kCols);
  }
  if (state.range(0) && grid->Cells(4000000, 500) != u"far") state.SkipWithError("the far cell moved");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StringGridDeleteColumn)->ArgName("far")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
