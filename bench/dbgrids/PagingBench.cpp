// The platform grid over a memory data set of 100,000 rows with three extended columns beside
// a plain one: an expression over two fields, a percent bar and a conditional colour, each
// evaluated by the real evaluator on every paint. A repaint at the top and after
// MoveBy(50000), and 1,000 page steps each with its repaint. The peer computes the same three
// values from a vector and draws the page with cairo and pango-cairo. Then the columns' result
// cache against a bounded std::unordered_map for the lookups and additions of paging, and the
// entries the cache holds after 100,000 distinct objects.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/PangoPeer.h"
#include "BenchUnits.h"
#include "appservices/iAppContextGlobal.h"
#include "appservices/uAppContext.h"
#include "businessobjects/uOID.h"
#include "common/PeerRatio.h"
#include "datasets/uPmMemoryData.h"
#include "dbgrids/uPmDBGrid.h"
#include "dbgrids/uPmDBGridCache.h"
#include "expressions/iReportChannels.h"
#include "expressions/uEvalObj.h"
#include "expressions/uReportChannelsACe.h"
#include "sys/data/DataSource.h"
#include "sys/system/Format.h"
#include "sys/system/FloatText.h"
#include "sys/vcl/win/WinApi.h"

namespace dbgridpagingbench {

constexpr int kRows = 100000, kWidth = 1024, kHeight = 768;

struct TRowValues {
  String Name;
  Integer Qty;
  double Price, Rate;
};

TRowValues RowAt(int i) { return {u"Položka " + IntToStr(i * 7919 % kRows), i * 31 % 1000, i * 1.25, (i % 100) / 80.0}; }

class TPagingBenchTop : public TCustomControl {
  PM_CLASS(TPagingBenchTop, TCustomControl)
 public:
  explicit TPagingBenchTop(TComponent* owner = nullptr) : TCustomControl(owner) {
    fControlStyle |= csAcceptsControls | csOpaque;
  }

 protected:
  void CreateParams(TCreateParams& p) override {
    inherited::CreateParams(p);
    p.Style = (p.Style & ~WS_CHILD) | WS_POPUP;
  }
};
PM_CLASS_IMPL(TPagingBenchTop)

struct TBench {
  TPmMemoryDataset* Data = nullptr;
  TDataSource* Source = nullptr;
  TPmDBGrid* Grid = nullptr;
};

TPmColExtender* AddExtended(TPmDBGrid* AGrid, const String& AExpression, TPmUserDefColDisplayType AType) {
  auto* column = static_cast<TPmColumn*>(AGrid->Columns()->Add());
  column->SetWidth(160);
  TPmColExtender* ext = column->ColExtender();
  ext->SetColumnType(udtExpression);
  ext->SetDisplayType(AType);
  ext->SetExpression(AExpression);
  ext->SetActive(true);
  return ext;
}

TBench& Big() {
  static TBench b = [] {
    StartDBGridBenchUnits();
    auto internals = AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext());
    internals->RegisterExtension(IPmReportChannelService::IID,
                                 IPtr<IPmReportChannelService>(New<TPmReportChannelServiceACe>()).get());
    internals->RegisterExtension(IPmReportFunctionLibrary::IID,
                                 IPtr<IPmReportFunctionLibrary>(New<TPmReportFunctionLibraryACe>()).get());
    TBench r;
    r.Data = New<TPmMemoryDataset>(nullptr);
    r.Data->FieldDefs()->Add(u"Name", ftWideString, 24);
    r.Data->FieldDefs()->Add(u"Qty", ftInteger);
    r.Data->FieldDefs()->Add(u"Price", ftFloat);
    r.Data->FieldDefs()->Add(u"Rate", ftFloat);
    r.Data->Open();
    r.Data->DisableControls();
    for (int i = 0; i < kRows; ++i) {
      const TRowValues v = RowAt(i);
      r.Data->Append();
      r.Data->Fields()->Fields(0)->SetValue(Variant(v.Name));
      r.Data->Fields()->Fields(1)->SetValue(Variant(v.Qty));
      r.Data->Fields()->Fields(2)->SetValue(Variant(v.Price));
      r.Data->Fields()->Fields(3)->SetValue(Variant(v.Rate));
      r.Data->Post();
    }
    r.Data->First();
    r.Data->EnableControls();
    r.Source = New<TDataSource>(nullptr);
    r.Source->SetDataSet(r.Data);
    auto* top = New<TPagingBenchTop>();
    top->SetBounds(0, 0, kWidth, kHeight);
    r.Grid = New<TPmDBGrid>(top);
    r.Grid->SetBorderStyle(bsNone);
    r.Grid->SetBounds(0, 0, kWidth, kHeight);
    r.Grid->SetParent(top);
    top->HandleNeeded();
    r.Grid->HandleNeeded();
    r.Grid->SetDataSource(r.Source);
    auto* name = static_cast<TPmColumn*>(r.Grid->Columns()->Add());
    name->SetFieldName(u"Name");
    AddExtended(r.Grid, u"Qty * Price", uddtDefault)->SetDisplayMask(u"0.00");
    AddExtended(r.Grid, u"Rate", uddtPercent)->SetDisplayPercent(true);
    TPmColExtender* flagged = AddExtended(r.Grid, u"Qty", uddtDefault);
    flagged->SetConditionalFormat(true);
    flagged->SetCondition(u"Qty > 500");
    flagged->SetIsCondBackColor(true);
    flagged->SetCondBackColor(0x80FFFF);
    r.Grid->GetEvaluator()->SetReportChannel(
        GetExtension<IPmReportChannelService>(GetGlobalApplicationContext().get())->CreateChannel(nullptr));
    ShowWindow(top->Handle(), SW_SHOWNA);
    return r;
  }();
  return b;
}

void Repaint(TPmDBGrid* g) {
  HWND top = g->Parent()->Handle();
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  benchmark::DoNotOptimize(GetWindowSurface(top));
}

// An evaluation that failed would paint its error text: no figure then.
bool ColumnsEvaluate(TPmDBGrid* g, benchmark::State& state) {
  for (Integer c = 0; c < g->Columns()->Count(); ++c) {
    TPmColExtender* ext = g->PmColumns()->GetColumn(c)->ColExtender();
    if (!ext->GetActive()) continue;
    const String text = ext->GetDisplayValueAsString(nullptr);
    if (text.empty() || text.rfind(u"Chyba", 0) == 0) {
      state.SkipWithError(("column " + StringToUTF8(ext->GetExpression()) + ": " + StringToUTF8(text)).c_str());
      return false;
    }
  }
  return true;
}

void BM_PmDBGridExtendedRepaint(benchmark::State& state) {
  TBench& b = Big();
  b.Data->First();
  b.Data->MoveBy(static_cast<Integer>(state.range(0)));
  if (!ColumnsEvaluate(b.Grid, state)) return;
  for (auto _ : state) Repaint(b.Grid);
  state.SetItemsProcessed(state.iterations() * b.Grid->VisibleRowCount() * 3);
}
BENCHMARK(BM_PmDBGridExtendedRepaint)->Arg(0)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_PmDBGridExtendedPageStep(benchmark::State& state) {
  TBench& b = Big();
  b.Data->First();
  Repaint(b.Grid);
  const Integer page = b.Grid->VisibleRowCount();
  for (auto _ : state) {
    if (b.Data->MoveBy(page) == 0) b.Data->First();
    Repaint(b.Grid);
  }
  state.SetItemsProcessed(state.iterations() * page * 3);
}
BENCHMARK(BM_PmDBGridExtendedPageStep)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The same page by hand: the product, the percent text with its bar and the conditional
// background computed from the vector, the plain name beside them.
void BM_CairoExtendedPage(benchmark::State& state) {
  TBench& b = Big();
  TPmDBGrid* g = b.Grid;
  const int firstRow = static_cast<int>(state.range(0));
  const int rowH = g->DefaultRowHeight(), titleH = g->RowHeights(0), rows = g->VisibleRowCount();
  std::vector<int> colX{0}, colW;
  for (Integer c = 0; c < g->ColCount(); ++c) {
    colW.push_back(g->ColWidths(c));
    colX.push_back(colX.back() + g->ColWidths(c) + 1);
  }
  std::vector<TRowValues> values;
  values.reserve(kRows);
  for (int i = 0; i < kRows; ++i) values.push_back(RowAt(i));
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  TPangoPeer pango;
  PangoContext* ctx = pango.Ctx;
  PangoLayout* layout = pango.Layout;
  for (auto _ : state) {
    cairo_t* cr = cairo_create(s);
    pango_cairo_update_context(cr, ctx);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
    cairo_set_line_width(cr, 1);
    for (int x : colX) {
      cairo_move_to(cr, x - 0.5, 0);
      cairo_line_to(cr, x - 0.5, kHeight);
    }
    for (int r = 0; r <= rows; ++r) {
      cairo_move_to(cr, 0, titleH + r * (rowH + 1) - 0.5);
      cairo_line_to(cr, kWidth, titleH + r * (rowH + 1) - 0.5);
    }
    cairo_stroke(cr);
    for (int r = 0; r < rows; ++r) {
      const TRowValues& v = values[static_cast<size_t>(firstRow + r) % values.size()];
      const String texts[4] = {v.Name, FormatFloat(u"0.00", v.Qty * v.Price),
                               Trim(Format(u"%10.0f%%", {v.Rate * 100})), IntToStr(v.Qty)};
      const int y = titleH + r * (rowH + 1);
      for (int c = 0; c < 4 && c + 1 < static_cast<int>(colW.size()); ++c) {
        const int x = colX[static_cast<size_t>(c) + 1], w = colW[static_cast<size_t>(c) + 1];
        cairo_save(cr);
        cairo_rectangle(cr, x, y, w, rowH);
        cairo_clip(cr);
        if (c == 2) {
          cairo_set_source_rgb(cr, 0.2, 0.6, 0.2);
          cairo_rectangle(cr, x + 1, y + 1, (w - 2) * std::min(v.Rate, 1.0), rowH - 2);
          cairo_fill(cr);
        } else if (c == 3 && v.Qty > 500) {
          cairo_set_source_rgb(cr, 1, 1, 0.5);
          cairo_paint(cr);
        }
        const std::string t = StringToUTF8(texts[c]);
        cairo_set_source_rgb(cr, 0, 0, 0);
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
  state.SetItemsProcessed(state.iterations() * rows * 3);
}
BENCHMARK(BM_CairoExtendedPage)->Arg(0)->Arg(50000)->Unit(benchmark::kMicrosecond);
PM_PEER_RATIO(BM_PmDBGridExtendedRepaint, BM_CairoExtendedPage);

// Paging over 100,000 objects with IDs of the counter scheme: each page of 32 rows asks three values per row twice (a
// paint and a repaint), adding what is missing.
constexpr int kPage = 32, kPages = 1000;

const std::vector<String>& OIDs() {
  static const std::vector<String> oids = [] {
    std::vector<String> r;
    r.reserve(kRows);
    for (int i = 0; i < kRows; ++i) r.push_back(CFxOID::ToOID(i + 1, u"01"));
    return r;
  }();
  return oids;
}

void BM_ResultCachePaging(benchmark::State& state) {
  const std::vector<String>& oids = OIDs();
  TPmEvalDisplayResult value;
  value.Data = u"12,50";
  Integer held = 0;
  for (auto _ : state) {
    TOwned<TPmQREvResultCache> cache(New<TPmQREvResultCache>(150));
    Integer hits = 0;
    for (int p = 0; p < kPages; ++p)
      for (int pass = 0; pass < 2; ++pass)
        for (int r = 0; r < kPage; ++r)
          for (Integer sub = 0; sub < 3; ++sub) {
            const String& oid = oids[static_cast<size_t>(p * kPage + r) % oids.size()];
            TXpEvResultCacheFoundState found = cfsNotFound;
            TPmEvalDisplayResult got;
            cache->ValueResultOf(oid, 1, sub, found, got);
            if (found == cfsValid)
              ++hits;
            else
              cache->AddResult(oid, 1, sub, value);
          }
    benchmark::DoNotOptimize(hits);
    held = cache->Size();
  }
  state.counters["entries_held"] = held;
  state.SetItemsProcessed(state.iterations() * kPages * 2 * kPage * 3);
}
BENCHMARK(BM_ResultCachePaging)->Unit(benchmark::kMillisecond);

// The same keys in a standard map bounded to the same 150 entries, the oldest dropped first.
void BM_UnorderedMapPaging(benchmark::State& state) {
  const std::vector<String>& oids = OIDs();
  TPmEvalDisplayResult value;
  value.Data = u"12,50";
  size_t held = 0;
  for (auto _ : state) {
    std::unordered_map<String, TPmEvalDisplayResult> map;
    std::deque<String> order;
    Integer hits = 0;
    for (int p = 0; p < kPages; ++p)
      for (int pass = 0; pass < 2; ++pass)
        for (int r = 0; r < kPage; ++r)
          for (Integer sub = 0; sub < 3; ++sub) {
            String key = oids[static_cast<size_t>(p * kPage + r) % oids.size()];
            key += static_cast<Char>(u'0' + sub);
            key += u'1';
            if (map.find(key) != map.end()) {
              ++hits;
              continue;
            }
            if (order.size() == 150) {
              map.erase(order.front());
              order.pop_front();
            }
            map.emplace(key, value);
            order.push_back(std::move(key));
          }
    benchmark::DoNotOptimize(hits);
    held = map.size();
  }
  state.counters["entries_held"] = static_cast<double>(held);
  state.SetItemsProcessed(state.iterations() * kPages * 2 * kPage * 3);
}
BENCHMARK(BM_UnorderedMapPaging)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_ResultCachePaging, BM_UnorderedMapPaging);

}  // namespace dbgridpagingbench
