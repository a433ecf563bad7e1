// The multi-column grid's marked rows: 100,000 bookmarks of the data data set added in row
// order and each looked up, beside std::lower_bound over a sorted vector of byte vectors doing
// the same in the data set's order; the list over the vector-backed test data set, which it
// asks for every comparison, alone. Then the row cache and the link's window over data sets of 100 and
// of 100,000 rows, with the resident size after paging through all the rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "businessobjects/BusinessObjectsUnits.h"
#include "common/Bookmarks.h"
#include "common/PeerRatio.h"
#include "common/Resident.h"
#include "common/TestDataSet.h"
#include "datasets/support/ItemsDataSet.h"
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
#include "sys/system/Format.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/win/WinApi.h"

namespace multigridbench {

constexpr int kRows = 100000;

Integer IdOf(const TBookmark& b) {
  Integer id = 0;
  std::memcpy(&id, b.data(), sizeof(id));
  return id;
}

// Rows stay in id order here, so bookmarks compare by their ids (the test data set's own
// comparison searches the rows, which would measure the data set instead of the list).
class TBenchDataSet : public TTestDataSet {
 public:
  using TTestDataSet::TTestDataSet;
  Integer CompareBookmarks(const TBookmark& b1, const TBookmark& b2) override {
    const Integer a = IdOf(b1), b = IdOf(b2);
    return a < b ? -1 : (a > b ? 1 : 0);
  }
};

class TBenchTop : public TCustomControl {
  PM_CLASS(TBenchTop, TCustomControl)
 public:
  explicit TBenchTop(TComponent* owner = nullptr) : TCustomControl(owner) { fControlStyle |= csAcceptsControls; }

 protected:
  void CreateParams(TCreateParams& p) override {
    inherited::CreateParams(p);
    p.Style = (p.Style & ~WS_CHILD) | WS_POPUP;
  }
};
PM_CLASS_IMPL(TBenchTop)

struct TBench {
  TBenchDataSet* Data = nullptr;
  TDataSource* Source = nullptr;
  TBenchTop* Top = nullptr;
  TPmMultiGrid* Grid = nullptr;
  void Free() {
    FreeAndNil(Top);
    FreeAndNil(Source);
    FreeAndNil(Data);
  }
};

// A 1024 x 768 grid on a headless top window over the data set.
template <typename TB>
void Mount(TB& b, TDataSet* AData) {
  b.Source = New<TDataSource>(nullptr);
  b.Source->SetDataSet(AData);
  b.Top = New<TBenchTop>();
  b.Top->SetBounds(0, 0, 1024, 768);
  b.Grid = New<TPmMultiGrid>(b.Top);
  b.Grid->SetBounds(0, 0, 1024, 768);
  b.Grid->SetParent(b.Top);
  b.Top->HandleNeeded();
  b.Grid->SetDataSource(b.Source);
}

TBench MakeBench(int rows) {
  static bool done = [] {
    InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                               AppServicesUnits(), PersistenceUnits(), BackendUnits(), ControlsUnits(),
                               BusinessObjectsUnits(), DataSetsUnits(), EditorsUnits(), GridsUnits(), DBGridsUnits(),
                               MultiGridUnits()});
    SetGuiBackend(CreateHeadlessBackend());
    return true;
  }();
  (void)done;
  TBench b;
  b.Data = New<TBenchDataSet>(nullptr);
  b.Data->AddColumn(u"Id", ftInteger);
  b.Data->AddColumn(u"Name", ftString, 24);
  for (int i = 0; i < rows; ++i) b.Data->AddRow({Variant(i + 1), Variant(u"Řádek " + IntToStr(i))});
  b.Data->Open();
  Mount(b, b.Data);
  for (const char16_t* name : {u"Id", u"Name"}) {
    auto* c = New<TPmMultiGridColumn>(b.Top);
    c->SetFieldName(name);
    b.Grid->AddColumn(c);
  }
  return b;
}

TBench& Big() {
  static TBench b = MakeBench(kRows);
  return b;
}

const std::vector<TBookmark>& AllBookmarks() {
  static const std::vector<TBookmark> all = ReadAllBookmarks(Big().Data, kRows);
  return all;
}

// The marked rows as the grid keeps them over the data data set (the kind its marking works
// on): its bookmarks are its items, ordered as one unsigned 64-bit word each.
struct TItemsBench {
  TItemsDataSet* Data = nullptr;
  TDataSource* Source = nullptr;
  TBenchTop* Top = nullptr;
  TPmMultiGrid* Grid = nullptr;
  std::vector<TBookmark> Marks;
};

TItemsBench& Items() {
  static TItemsBench b = [] {
    Big();  // the units and the back end
    TItemsBench b;
    b.Data = New<TItemsDataSet>();
    b.Data->Describe(u"Code", dtString, 10);
    b.Data->Rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) b.Data->AddRow(Format(u"%.10d", {i}), {{u"Code", Variant(IntToStr(i))}});
    b.Data->Open();
    Mount(b, b.Data);
    b.Marks = ReadAllBookmarks(b.Data, kRows);
    return b;
  }();
  return b;
}

uint64_t WordOf(const TBookmark& b) {
  uint64_t w = 0;
  std::memcpy(&w, b.data(), sizeof(w));
  return w;
}

void AddAndFind(benchmark::State& state, TPmMultiGrid* grid, const std::vector<TBookmark>& all) {
  for (auto _ : state) {
    TOwned<TPmMultiGrid::TPmBookmarkList> list{New<TPmMultiGrid::TPmBookmarkList>(grid)};
    for (const TBookmark& m : all) list->AddItem(m);
    Integer found = 0;
    for (const TBookmark& m : all) found += list->IndexOf(m) >= 0 ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(all.size()) * 2);
}

void BM_MultiGridBookmarkListAddAndFind(benchmark::State& state) {
  TItemsBench& b = Items();
  AddAndFind(state, b.Grid, b.Marks);
}
BENCHMARK(BM_MultiGridBookmarkListAddAndFind)->Unit(benchmark::kMillisecond);

// The same over a data set of another kind: the list asks the data set for every probe.
void BM_MultiGridBookmarkListAddAndFindAsking(benchmark::State& state) { AddAndFind(state, Big().Grid, AllBookmarks()); }
BENCHMARK(BM_MultiGridBookmarkListAddAndFindAsking)->Unit(benchmark::kMillisecond);

// The data data set's bookmarks in a sorted vector, in its order.
void BM_SortedVectorAddAndFind(benchmark::State& state) {
  const std::vector<TBookmark>& all = Items().Marks;
  auto less = [](const TBookmark& a, const TBookmark& b) { return WordOf(a) < WordOf(b); };
  for (auto _ : state) {
    std::vector<TBookmark> list;
    for (const TBookmark& m : all) {
      auto at = std::lower_bound(list.begin(), list.end(), m, less);
      if (at == list.end() || less(m, *at)) list.insert(at, m);
    }
    Integer found = 0;
    for (const TBookmark& m : all) {
      auto at = std::lower_bound(list.begin(), list.end(), m, less);
      found += at != list.end() && !less(m, *at) ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kRows * 2);
}
BENCHMARK(BM_SortedVectorAddAndFind)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_MultiGridBookmarkListAddAndFind, BM_SortedVectorAddAndFind);

// The row cache and the link's window hold the visible rows whatever the data set's size;
// every page is touched as painting would (bitmap, layout).
void BM_MultiGridPagingCache(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const double before = ResidentKiBNow();
    TBench b = MakeBench(rows);
    TPmActiveRows* cache = b.Grid->ActiveRows();
    Integer largest = 0;
    for (b.Data->First(); !b.Data->Eof(); b.Data->MoveBy(b.Grid->RowCount())) {
      for (Integer i = 0; i < b.Grid->DataRowCount(); ++i) {
        TPmActiveRow* row = cache->GetRows(i);
        row->Bitmap();
        row->Layout();
      }
      largest = std::max(largest, cache->RowsCount());
    }
    state.counters["visible_rows"] = b.Grid->RowCount();
    state.counters["cache_count"] = cache->Count();
    state.counters["cache_rows_max"] = largest;
    state.counters["buffer_count"] = b.Grid->DataLink()->BufferCount();
    state.counters["rss_kib"] = ResidentKiBNow();
    state.counters["rss_kib_grown"] = ResidentKiBNow() - before;
    b.Free();
  }
}
BENCHMARK(BM_MultiGridPagingCache)->Arg(100)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace multigridbench
