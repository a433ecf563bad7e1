// The data-aware grid over the vector-backed test data set of 100,000 rows x 8 fields (two
// each of strings, integers, floats and dates) on a 1024x768 top-level window: a full repaint
// at the top and after MoveBy(50000), and a page of MoveBy followed by the repaint, 1,000
// times. The peer formats the same visible fields from a plain vector into texts and draws
// them with cairo and pango-cairo into the same cells. Then the link's buffer count and the
// resident size for a data set of 100 and of 100,000 rows. The component-library grid repaints
// the same page with 20,000 of the rows marked, beside the same peer; and the bookmark list
// marks all 100,000 rows' bookmarks and asks for each, beside a standard unordered set.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/PangoPeer.h"
#include "common/Bookmarks.h"
#include "common/PeerRatio.h"
#include "common/Resident.h"
#include "common/TestDataSet.h"
#include "appservices/AppServicesUnits.h"
#include "controls/ControlsUnits.h"
#include "grids/GridsUnits.h"
#include "grids/uNCLDBGrid.h"
#include "grids/uVclDBGrids.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/DateUtils.h"
#include "sys/system/FloatText.h"
#include "sys/system/FormatSettings.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/gfx/PangoMeasurer.h"
#include "sys/vcl/win/WinApi.h"
#include "common/BenchTop.h"

namespace dbgridbench {

// Times a data-aware grid painting into a headless window against hand-written cairo drawing, and
// a bookmark list against a hash set. One formula gives row i its values, and both the data set
// and the peer's vector are filled from it, so the two sides show the same rows. The large grids
// are built on first use and then kept, so the benchmarks that paint them share a cursor and move
// it to their own start row before the loop. Building a grid begins with the process-wide setup,
// because no data set or window may come before it.
constexpr int kRows = 100000, kWidth = 1024, kHeight = 768;

// RowAt fills this by position in a braced list, so the field order here and the order of its
// expressions must change together.
struct TRowValues {
  String Name, Code;
  Integer Id, Qty;
  double Price, Rate;
  TDateTime Created, Due;
};

// The values depend on i alone, so the data set and the peer can build them separately and still
// agree. Row 3 gives the name number 3 * 7919 % 100000 = 23757, code K3, Id 4, Qty 93, Price 3.75,
// Rate 3/7, and the dates 45003 and 46003. The largest product, 99999 * 7919, is about 792 million
// and still fits a 32-bit int.
TRowValues RowAt(int i) {
  return {u"Položka " + IntToStr(i * 7919 % 100000), u"K" + IntToStr(i % 977), i + 1, i * 31 % 1000,
          i * 1.25, (i % 100) / 7.0, TDateTime(45000.0 + i % 3000), TDateTime(46000.0 + i % 500)};
}


// Plain pointers with no destructor: copying a TBench shares the objects, and whoever wants them
// gone must free them, as BM_DBGridBuffers does.
struct TBench {
  TTestDataSet* Data = nullptr;
  TDataSource* Source = nullptr;
  TNVclDBGrid* Grid = nullptr;
};

// The initialiser of the static local runs on the first call and is skipped afterwards, so
// MakeBench can call this for every grid it builds.
void Init() {
  static bool done = [] {
    InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                               AppServicesUnits(), ControlsUnits(), GridsUnits()});
    SetTextMeasurer(&TPangoTextMeasurer::Shared());
    SetGuiBackend(CreateHeadlessBackend());
    return true;
  }();
  (void)done;
}

// Builds a shown grid over the given number of rows. With ncl set, the object behind Grid is a
// TNCLDBGrid, which BigMarked relies on when it casts the pointer back.
TBench MakeBench(int rows, bool ncl = false) {
  Init();
  TBench b;
  b.Data = New<TTestDataSet>(nullptr);
  b.Data->AddColumn(u"Name", ftString, 24);
  b.Data->AddColumn(u"Code", ftString, 8);
  b.Data->AddColumn(u"Id", ftInteger);
  b.Data->AddColumn(u"Qty", ftInteger);
  b.Data->AddColumn(u"Price", ftFloat);
  b.Data->AddColumn(u"Rate", ftFloat);
  b.Data->AddColumn(u"Created", ftDate);
  b.Data->AddColumn(u"Due", ftDate);
  for (int i = 0; i < rows; ++i) {
    const TRowValues v = RowAt(i);
    // The values go in by position, so their order must be that of the AddColumn calls above.
    b.Data->AddRow({Variant(v.Name), Variant(v.Code), Variant(v.Id), Variant(v.Qty), Variant(v.Price), Variant(v.Rate),
                    Variant(v.Created), Variant(v.Due)});
  }
  b.Data->Open();
  b.Data->ClearLog();
  b.Source = New<TDataSource>(nullptr);
  b.Source->SetDataSet(b.Data);
  auto* top = New<TBenchTopWindow>();
  top->SetBounds(0, 0, kWidth, kHeight);
  // The top-level window is the grid's owner as well as its parent, while the window, the data
  // source and the data set have no owner.
  b.Grid = ncl ? New<TNCLDBGrid>(top) : New<TNVclDBGrid>(top);
  b.Grid->SetBorderStyle(bsNone);
  b.Grid->SetBounds(0, 0, kWidth, kHeight);
  b.Grid->SetParent(top);
  top->HandleNeeded();
  b.Grid->HandleNeeded();
  b.Grid->SetDataSource(b.Source);
  // SW_SHOWNA shows the window without activating it.
  ShowWindow(top->Handle(), SW_SHOWNA);
  return b;
}

TBench& Big() {
  static TBench b = MakeBench(kRows);
  return b;
}

// Invalidates the window with its children and, through RDW_UPDATENOW, has them painted before the
// call returns. The whole paint therefore falls inside the timed iteration instead of waiting for
// a message loop.
void Repaint(TNVclDBGrid* g) {
  HWND top = g->Parent()->Handle();
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  benchmark::DoNotOptimize(GetWindowSurface(top));
}

void BM_DBGridRepaint(benchmark::State& state) {
  TBench& b = Big();
  b.Data->First();
  // The shared cursor may stand anywhere after an earlier benchmark, so First comes before the
  // relative move; the argument is then the row index, 0 or 50000.
  b.Data->MoveBy(static_cast<Integer>(state.range(0)));
  for (auto _ : state) {
    Repaint(b.Grid);
    b.Data->ClearLog();
  }
  state.SetItemsProcessed(state.iterations() * b.Grid->VisibleRowCount() * 8);
}
BENCHMARK(BM_DBGridRepaint)->Arg(0)->Arg(50000)->Unit(benchmark::kMicrosecond);

// One MoveBy of a page and the repaint it causes; 1,000 of them, from the top on.
void BM_DBGridPageStep(benchmark::State& state) {
  TBench& b = Big();
  b.Data->First();
  // Paints the jump back to the top before timing starts, so that the first iteration pays just
  // for its own page step.
  Repaint(b.Grid);
  const Integer page = b.Grid->VisibleRowCount();
  for (auto _ : state) {
    // A result of 0 means the cursor could not move on, so the run starts over from the first row.
    // A short last step still returns a nonzero count and is painted as it is.
    if (b.Data->MoveBy(page) == 0) b.Data->First();
    Repaint(b.Grid);
    b.Data->ClearLog();
  }
  state.SetItemsProcessed(state.iterations() * page * 8);
}
BENCHMARK(BM_DBGridPageStep)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The same page drawn by hand: the visible fields formatted from the vector, the cells
// filled, the lines stroked and the texts laid out with pango-cairo.
void BM_CairoDBGridPage(benchmark::State& state) {
  TBench& b = Big();
  TNVclDBGrid* g = b.Grid;
  const int firstRow = static_cast<int>(state.range(0));
  // Sizes and row count are read from the live grid, so the peer's cells follow any change in the
  // grid's fonts or column widths.
  const int rowH = g->DefaultRowHeight(), titleH = g->RowHeights(0), rows = g->VisibleRowCount();
  std::vector<int> colX{0}, colW;
  for (Integer c = 0; c < g->ColCount(); ++c) {
    colW.push_back(g->ColWidths(c));
    // Each column starts one pixel after the previous one ends, leaving room for the line. Widths
    // of 11 and 100 give the starts 0, 12 and 113.
    colX.push_back(colX.back() + g->ColWidths(c) + 1);
  }
  std::vector<TRowValues> values;
  values.reserve(kRows);
  // The values are computed before the loop, but turning them into text stays inside it, since the
  // grid also formats its fields during a repaint.
  for (int i = 0; i < kRows; ++i) values.push_back(RowAt(i));
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  TPangoPeer pango;
  PangoContext* ctx = pango.Ctx;
  PangoLayout* layout = pango.Layout;
  const TFormatSettings& fs = FormatSettings();
  for (auto _ : state) {
    cairo_t* cr = cairo_create(s);
    pango_cairo_update_context(cr, ctx);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
    cairo_set_line_width(cr, 1);
    for (int x : colX) {
      // The half pixel puts a line of width 1 exactly on one pixel column: for x = 12 it runs
      // along 11.5 and covers pixel 11, the gap between the cells. Without it the line would smear
      // over two columns.
      cairo_move_to(cr, x - 0.5, 0);
      cairo_line_to(cr, x - 0.5, kHeight);
    }
    for (int r = 0; r <= rows; ++r) {
      cairo_move_to(cr, 0, titleH + r * (rowH + 1) - 0.5);
      cairo_line_to(cr, kWidth, titleH + r * (rowH + 1) - 0.5);
    }
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int r = 0; r < rows; ++r) {
      // The modulo wraps to the first rows should a page run past the end of the vector.
      const TRowValues& v = values[static_cast<size_t>(firstRow + r) % values.size()];
      const String texts[8] = {v.Name, v.Code, IntToStr(v.Id), IntToStr(v.Qty), FloatToStr(v.Price),
                               FloatToStr(v.Rate), DateToStr(v.Created, fs), DateToStr(v.Due, fs)};
      // Field c goes into grid column c + 1, so the leading column stays without text; the second
      // condition stops the loop if the grid has fewer columns than that.
      for (int c = 0; c < 8 && c + 1 < static_cast<int>(colW.size()); ++c) {
        const std::string t = StringToUTF8(texts[c]);
        const int x = colX[static_cast<size_t>(c) + 1], y = titleH + r * (rowH + 1);
        // The clip to one cell cuts off long texts. A cairo clip can only shrink, so the save and
        // restore around each cell are what let the next one draw.
        cairo_save(cr);
        cairo_rectangle(cr, x, y, colW[static_cast<size_t>(c) + 1], rowH);
        cairo_clip(cr);
        cairo_move_to(cr, x + 5, y + 2);
        pango_layout_set_text(layout, t.data(), static_cast<int>(t.size()));
        pango_cairo_show_layout(cr, layout);
        cairo_restore(cr);
      }
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
  }
  cairo_surface_destroy(s);
  state.SetItemsProcessed(state.iterations() * rows * 8);
}
BENCHMARK(BM_CairoDBGridPage)->Arg(0)->Arg(50000)->Unit(benchmark::kMicrosecond);
PM_PEER_RATIO(BM_DBGridRepaint, BM_CairoDBGridPage);

// The link's window is the visible rows whatever the data set's size.
void BM_DBGridBuffers(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Read before MakeBench, so the growth covers the data set, the grid and the painting. If no
    // benchmark has run Init yet, it includes that setup too.
    const double before = ResidentKiBNow();
    TBench b = MakeBench(rows);
    b.Data->MoveBy(rows / 2);
    Repaint(b.Grid);
    state.counters["buffer_count"] = b.Grid->DataLink()->BufferCount();
    state.counters["visible_rows"] = b.Grid->VisibleRowCount();
    state.counters["data_set_buffers"] = b.Data->BufferedRecordCount();
    state.counters["rss_kib"] = ResidentKiBNow();
    state.counters["rss_kib_grown"] = ResidentKiBNow() - before;
    TControl* top = b.Grid->Parent();
    // Freeing the window takes the grid it owns along, so the grid is gone before the source and
    // the data set it reads from.
    FreeObj(top);
    FreeObj(b.Source);
    FreeObj(b.Data);
  }
}
BENCHMARK(BM_DBGridBuffers)->Arg(100)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The component-library grid over the same rows, every fifth row marked.
TBench& BigMarked() {
  static TBench b = [] {
    TBench m = MakeBench(kRows, true);
    auto* g = static_cast<TNCLDBGrid*>(m.Grid);
    g->SetDBOptions(g->DBOptions() | DBGridOpt(dgMultiSelect));
    TBookmarkList* list = g->SelectedRows();
    // The update bracket on the list and the disabled controls on the data set surround the whole
    // walk, and each needs its closing call. Without them the list and the grid could react to
    // each of the 20,000 steps.
    list->BeginUpdate();
    m.Data->DisableControls();
    // Marks rows 0, 5, 10 up to 99995. The next step of 5 would pass the last row, 99999, which
    // sets Eof and ends the loop.
    for (m.Data->First(); !m.Data->Eof(); m.Data->MoveBy(5)) list->SelectBookmark(m.Data->GetBookmark());
    m.Data->EnableControls();
    list->EndUpdate();
    return m;
  }();
  return b;
}

void BM_NCLDBGridRepaintMarked(benchmark::State& state) {
  TBench& b = BigMarked();
  b.Data->First();
  b.Data->MoveBy(static_cast<Integer>(state.range(0)));
  for (auto _ : state) {
    Repaint(b.Grid);
    b.Data->ClearLog();
  }
  state.counters["marked"] = b.Grid->SelectedRows()->Count();
  state.SetItemsProcessed(state.iterations() * b.Grid->VisibleRowCount() * 8);
}
BENCHMARK(BM_NCLDBGridRepaintMarked)->Arg(0)->Arg(50000)->Unit(benchmark::kMicrosecond);
PM_PEER_RATIO(BM_NCLDBGridRepaintMarked, BM_CairoDBGridPage);

// Every row's bookmark, read once outside the timing.
const std::vector<TBookmark>& AllBookmarks() {
  // Both bookmark benchmarks call this ahead of their loops, so neither building the big data set
  // nor reading the bookmarks is timed.
  static const std::vector<TBookmark> all = ReadAllBookmarks(Big().Data, kRows);
  return all;
}

void BM_BookmarkListMarkAndAsk(benchmark::State& state) {
  const std::vector<TBookmark>& all = AllBookmarks();
  for (auto _ : state) {
    // A new list for each iteration keeps earlier marks out; its creation and destruction are
    // timed, as they are for the peer's set.
    TOwned<TBookmarkList> list{New<TBookmarkList>(nullptr)};
    list->BeginUpdate();
    for (const TBookmark& m : all) list->SetSelected(m, true);
    list->EndUpdate();
    Integer found = 0;
    for (const TBookmark& m : all) found += list->Contains(m) ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  // Each row counts twice, once for marking and once for asking: 200,000 items an iteration.
  state.SetItemsProcessed(state.iterations() * kRows * 2);
}
BENCHMARK(BM_BookmarkListMarkAndAsk)->Unit(benchmark::kMillisecond);

// The standard library has no hash for a byte vector, so the bytes are viewed as a string without
// copying them. Equal vectors give equal hashes, as the set requires.
struct TBytesHash {
  size_t operator()(const std::vector<uint8_t>& v) const {
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
  }
};

void BM_UnorderedSetMarkAndAsk(benchmark::State& state) {
  const std::vector<TBookmark>& all = AllBookmarks();
  for (auto _ : state) {
    std::unordered_set<std::vector<uint8_t>, TBytesHash> set;
    for (const TBookmark& m : all) set.insert(m);
    Integer found = 0;
    for (const TBookmark& m : all) found += set.count(m) ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kRows * 2);
}
BENCHMARK(BM_UnorderedSetMarkAndAsk)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_BookmarkListMarkAndAsk, BM_UnorderedSetMarkAndAsk);

}  // namespace dbgridbench
