// The platform grid over an object data set of 100,000 business objects with four extended
// columns beside a plain one: an expression over two fields, a percent bar, a counted
// enumeration read from the row's object and a conditional colour, each evaluated by the real
// evaluator on every paint. A repaint at the top and after MoveBy(50000), and 1,000 page steps
// each with its repaint. The peer computes the same four values from a vector and draws the
// page with cairo and pango-cairo; both sides' texts of a page are compared first. Then the columns' result
// cache against a bounded std::unordered_map for the lookups and additions of paging, and the
// entries the cache holds after 100,000 distinct objects.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <array>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/PangoPeer.h"
#include "BenchUnits.h"
#include "appservices/iAppContextGlobal.h"
#include "appservices/uAppContext.h"
#include "businessobjects/uOID.h"
#include "common/PeerRatio.h"
#include "businessobjects/support/FakeHost.h"
#include "datasets/support/ObjectWorld.h"
#include "datasets/uDatasetObject.h"
#include "dbgrids/uPmDBGrid.h"
#include "dbgrids/uPmDBGridCache.h"
#include "expressions/iReportChannels.h"
#include "expressions/uEvalObj.h"
#include "expressions/uReportChannelsACe.h"
#include "runtime/iZOZGuids.h"
#include "sys/data/DataSource.h"
#include "sys/system/Format.h"
#include "sys/system/FloatText.h"
#include "sys/vcl/win/WinApi.h"
#include "common/BenchTop.h"

// The small host's collections enumerate through the stand-in host, which the bench leaves out.
IPtr<IPmBusinessMonikerEnumerator> NewMonikerEnumerator(std::vector<IPtr<IPmBusinessMoniker>> AItems) {
  class TItems : public TImplements<TInterfacedObject, IPmBusinessMonikerEnumerator> {
   public:
    explicit TItems(std::vector<IPtr<IPmBusinessMoniker>> AItems) : fItems(std::move(AItems)) {}
    bool MoveNext() override { return ++fPos < static_cast<Integer>(fItems.size()); }
    IPtr<IPmBusinessMoniker> GetCurrent() override { return fItems[static_cast<size_t>(fPos)]; }

   private:
    std::vector<IPtr<IPmBusinessMoniker>> fItems;
    Integer fPos = -1;
  };
  return IPtr<IPmBusinessMonikerEnumerator>(New<TItems>(std::move(AItems)));
}

namespace dbgridpagingbench {

constexpr int kRows = 100000, kWidth = 1024, kHeight = 768;

// The counted column's enumeration: 0 is none, 1 to 4 the captions.
const Char* const kStates = u"nový\r\nrozpracovaný\r\nhotový\r\nzrušený";
const String kStateCaptions[] = {String(), u"nový", u"rozpracovaný", u"hotový", u"zrušený"};

struct TRowValues {
  String Name;
  Integer Qty;
  double Price;
  Integer State;
  double Rate() const { return Qty / 800.0; }
};

TRowValues RowAt(int i) { return {u"Položka " + IntToStr(i * 7919 % kRows), i * 31 % 1000, i * 1.25, i % 5}; }

// The texts of a row's five columns, as the peer draws them.
std::array<String, 5> RowTexts(const TRowValues& v) {
  return {v.Name, FormatFloat(u"0.00", v.Qty * v.Price), Trim(Format(u"%10.0f%%", {v.Rate() * 100})),
          kStateCaptions[v.State], IntToStr(v.Qty)};
}


struct TBench {
  TObjectWorld* World = nullptr;
  TPmObjectDataSet* Data = nullptr;
  TDataSource* Source = nullptr;
  TPmDBGrid* Grid = nullptr;
  IPtr<IPmObjectSpace> Space(TObject*) { return World->Space(); }
};

TPmColExtender* AddExtended(TPmDBGrid* AGrid, const String& AExpression, TPmUserDefColDisplayType AType,
                            TPmUserDefColType AColumnType = udtExpression) {
  auto* column = static_cast<TPmColumn*>(AGrid->Columns()->Add());
  column->SetWidth(160);
  TPmColExtender* ext = column->ColExtender();
  ext->SetColumnType(AColumnType);
  ext->SetDisplayType(AType);
  ext->SetExpression(AExpression);
  ext->SetActive(true);
  return ext;
}

TBench& Big() {
  static TBench b;
  static const bool made = [](TBench& r) {
    StartDBGridBenchUnits();
    auto internals = AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext());
    internals->RegisterExtension(IPmReportChannelService::IID,
                                 IPtr<IPmReportChannelService>(New<TPmReportChannelServiceACe>()).get());
    internals->RegisterExtension(IPmReportFunctionLibrary::IID,
                                 IPtr<IPmReportFunctionLibrary>(New<TPmReportFunctionLibraryACe>()).get());
    // The rows are the host's objects: the counted column reads the row's object.
    r.World = new TObjectWorld;
    r.Data = New<TPmObjectDataSet>();
    r.Data->SetBusinessObjectCLSID(ZOZGuid::Pack(TObjectWorld::Clsid));
    r.Data->SetOnGetObjectSpace(TPmOnGetObjectSpaceEvent(&r, &TBench::Space));
    r.Data->Open();
    r.Data->DisableControls();
    for (int i = 0; i < kRows; ++i) {
      const TRowValues v = RowAt(i);
      const String oid = r.World->Store({{u"Name", v.Name},
                                         {u"Qty", IntToStr(v.Qty)},
                                         {u"Price", FloatToStr(v.Price)},
                                         {u"Note", IntToStr(v.State)}});
      r.Data->AddMoniker(r.World->MonikerFor(r.World->Load(oid)));
    }
    r.Data->Resync(0);
    r.Data->First();
    r.Data->EnableControls();
    r.Source = New<TDataSource>(nullptr);
    r.Source->SetDataSet(r.Data);
    auto* top = New<TBenchTopWindow>();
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
    AddExtended(r.Grid, u"Qty / 800", uddtPercent)->SetDisplayPercent(true);
    AddExtended(r.Grid, u"Note", uddtDefault, udtCounted)->SetHiddenCaptions(kStates, 1);
    TPmColExtender* flagged = AddExtended(r.Grid, u"Qty", uddtDefault);
    flagged->SetConditionalFormat(true);
    flagged->SetCondition(u"Qty > 500");
    flagged->SetIsCondBackColor(true);
    flagged->SetCondBackColor(0x80FFFF);
    r.Grid->GetEvaluator()->SetReportChannel(
        GetExtension<IPmReportChannelService>(GetGlobalApplicationContext().get())->CreateChannel(nullptr));
    ShowWindow(top->Handle(), SW_SHOWNA);
    return true;
  }(b);
  (void)made;
  return b;
}

void Repaint(TPmDBGrid* g) {
  HWND top = g->Parent()->Handle();
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  benchmark::DoNotOptimize(GetWindowSurface(top));
}

// The grid's texts of a page from ARow on against the peer's: a failed evaluation or a wrong
// caption would paint other texts, and then there is no figure.
bool PageTextsMatch(TBench& b, Integer ARow, benchmark::State& state) {
  TPmDBGrid* g = b.Grid;
  b.Data->First();
  b.Data->MoveBy(ARow);
  bool same = true;
  for (Integer r = 0; same && r < g->VisibleRowCount() && !b.Data->Eof(); ++r, b.Data->Next()) {
    const std::array<String, 5> want = RowTexts(RowAt(static_cast<int>(ARow + r)));
    for (Integer c = 0; same && c < g->Columns()->Count(); ++c) {
      TPmColumn* column = g->PmColumns()->GetColumn(c);
      TPmColExtender* ext = column->ColExtender();
      const String got = ext->GetActive() ? ext->GetDisplayValueAsString(nullptr)
                                          : b.Data->FieldByName(column->FieldName())->DisplayText();
      if (static_cast<size_t>(c) < want.size() && got == want[static_cast<size_t>(c)]) continue;
      state.SkipWithError(("row " + std::to_string(ARow + r) + " column " + std::to_string(c) + ": " +
                           StringToUTF8(got))
                              .c_str());
      same = false;
    }
  }
  b.Data->First();
  b.Data->MoveBy(ARow);
  return same;
}

void BM_PmDBGridExtendedRepaint(benchmark::State& state) {
  TBench& b = Big();
  if (!PageTextsMatch(b, static_cast<Integer>(state.range(0)), state)) return;
  for (auto _ : state) Repaint(b.Grid);
  state.SetItemsProcessed(state.iterations() * b.Grid->VisibleRowCount() * 4);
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
  state.SetItemsProcessed(state.iterations() * page * 4);
}
BENCHMARK(BM_PmDBGridExtendedPageStep)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The same page by hand: the product, the percent text with its bar, the enumeration's caption
// and the conditional background computed from the vector, the plain name beside them.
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
      const std::array<String, 5> texts = RowTexts(v);
      const int y = titleH + r * (rowH + 1);
      for (int c = 0; c < 5 && c + 1 < static_cast<int>(colW.size()); ++c) {
        const int x = colX[static_cast<size_t>(c) + 1], w = colW[static_cast<size_t>(c) + 1];
        cairo_save(cr);
        cairo_rectangle(cr, x, y, w, rowH);
        cairo_clip(cr);
        if (c == 2) {
          cairo_set_source_rgb(cr, 0.2, 0.6, 0.2);
          cairo_rectangle(cr, x + 1, y + 1, (w - 2) * std::min(v.Rate(), 1.0), rowH - 2);
          cairo_fill(cr);
        } else if (c == 4 && v.Qty > 500) {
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

struct TPagingCount {
  Integer Hits = 0;
  size_t Held = 0;
  bool operator==(const TPagingCount&) const = default;
};

TPagingCount CachePaging(const std::vector<String>& oids, const TPmEvalDisplayResult& value) {
  TOwned<TPmQREvResultCache> cache(New<TPmQREvResultCache>(150));
  TPagingCount count;
  for (int p = 0; p < kPages; ++p)
    for (int pass = 0; pass < 2; ++pass)
      for (int r = 0; r < kPage; ++r)
        for (Integer sub = 0; sub < 3; ++sub) {
          const String& oid = oids[static_cast<size_t>(p * kPage + r) % oids.size()];
          TXpEvResultCacheFoundState found = cfsNotFound;
          TPmEvalDisplayResult got;
          cache->ValueResultOf(oid, 1, sub, found, got);
          if (found == cfsValid)
            ++count.Hits;
          else
            cache->AddResult(oid, 1, sub, value);
        }
  count.Held = static_cast<size_t>(cache->Size());
  return count;
}

void BM_ResultCachePaging(benchmark::State& state) {
  const std::vector<String>& oids = OIDs();
  TPmEvalDisplayResult value;
  value.Data = u"12,50";
  TPagingCount count;
  for (auto _ : state) {
    count = CachePaging(oids, value);
    benchmark::DoNotOptimize(count.Hits);
  }
  state.counters["entries_held"] = static_cast<double>(count.Held);
  state.SetItemsProcessed(state.iterations() * kPages * 2 * kPage * 3);
}
BENCHMARK(BM_ResultCachePaging)->Unit(benchmark::kMillisecond);

// The peer's key as a C++ user writes it: the object ID, the column and the value's number in
// a struct with a hash of its own, looked up through a view of the ID (no allocation per
// look-up; the ID is copied only into an entry that is added).
struct TMapKey {
  String OID;
  Integer Column, Sub;
};
struct TMapKeyView {
  std::u16string_view OID;
  Integer Column, Sub;
};
struct TMapKeyHash {
  using is_transparent = void;
  size_t operator()(const TMapKeyView& k) const {
    return std::hash<std::u16string_view>()(k.OID) ^ (static_cast<size_t>(k.Column) * 31 + static_cast<size_t>(k.Sub)) * 0x9E3779B97F4A7C15ull;
  }
  size_t operator()(const TMapKey& k) const { return (*this)(TMapKeyView{k.OID, k.Column, k.Sub}); }
};
struct TMapKeyEqual {
  using is_transparent = void;
  static TMapKeyView View(const TMapKey& k) { return {k.OID, k.Column, k.Sub}; }
  static TMapKeyView View(const TMapKeyView& k) { return k; }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    const TMapKeyView x = View(a), y = View(b);
    return x.Column == y.Column && x.Sub == y.Sub && x.OID == y.OID;
  }
};

// The same keys in a standard map bounded to the same 150 entries, the oldest dropped first.
TPagingCount MapPaging(const std::vector<String>& oids, const TPmEvalDisplayResult& value) {
  std::unordered_map<TMapKey, TPmEvalDisplayResult, TMapKeyHash, TMapKeyEqual> map;
  std::deque<TMapKeyView> order;
  TPagingCount count;
  for (int p = 0; p < kPages; ++p)
    for (int pass = 0; pass < 2; ++pass)
      for (int r = 0; r < kPage; ++r)
        for (Integer sub = 0; sub < 3; ++sub) {
          const TMapKeyView key{oids[static_cast<size_t>(p * kPage + r) % oids.size()], 1, sub};
          if (map.find(key) != map.end()) {
            ++count.Hits;
            continue;
          }
          if (order.size() == 150) {
            map.erase(map.find(order.front()));
            order.pop_front();
          }
          map.emplace(TMapKey{String(key.OID), key.Column, key.Sub}, value);
          order.push_back(key);
        }
  count.Held = map.size();
  return count;
}

void BM_UnorderedMapPaging(benchmark::State& state) {
  const std::vector<String>& oids = OIDs();
  TPmEvalDisplayResult value;
  value.Data = u"12,50";
  if (!(MapPaging(oids, value) == CachePaging(oids, value)))
    return state.SkipWithError("the map and the cache found different entries");
  TPagingCount count;
  for (auto _ : state) {
    count = MapPaging(oids, value);
    benchmark::DoNotOptimize(count.Hits);
  }
  state.counters["entries_held"] = static_cast<double>(count.Held);
  state.SetItemsProcessed(state.iterations() * kPages * 2 * kPage * 3);
}
BENCHMARK(BM_UnorderedMapPaging)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_ResultCachePaging, BM_UnorderedMapPaging);

}  // namespace dbgridpagingbench
