// The platform grid marks 10,000 rows named by a text of IDs on a data data set of 100,000
// rows (the sequenced form: one sorted list of the items' IDs and a binary search per ID).
// The peer does the same from the same collection: the items' IDs and bookmarks into a
// vector sorted with std::sort, std::lower_bound per ID and the bookmarks into an
// std::unordered_set of byte vectors.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "BenchUnits.h"
#include "common/PeerRatio.h"
#include "datasets/support/ItemsDataSet.h"
#include "dbgrids/uPmDBGrid.h"
#include "sys/data/DataSource.h"
#include "sys/system/Format.h"

namespace dbgridselectionbench {

constexpr Integer kItems = 100000, kMarked = 10000;

// IDs in a scattered order, so that the collection is not already sorted by them.
String IDOf(Integer i) { return Format(u"%.10d", {static_cast<Integer>(static_cast<Int64>(i) * 7919 % kItems)}); }

struct TBench {
  TItemsDataSet* Data = nullptr;
  TDataSource* Source = nullptr;
  TPmDBGrid* Grid = nullptr;
  String Text;  // every tenth row's ID, joined by ";"
};

TBench& Bench() {
  static TBench b = [] {
    StartDBGridBenchUnits();
    TBench r;
    r.Data = New<TItemsDataSet>();
    r.Data->Describe(u"ID", dtString, 10);
    r.Data->Rows.reserve(kItems);
    for (Integer i = 0; i < kItems; ++i) r.Data->Rows.push_back({IDOf(i), {}});
    r.Data->Open();
    r.Source = New<TDataSource>(nullptr);
    r.Source->SetDataSet(r.Data);
    r.Grid = New<TPmDBGrid>();
    r.Grid->SetMultiSelect(true);
    r.Grid->SetDataSource(r.Source);
    for (Integer i = 0; i < kMarked; ++i) r.Text += (i ? u";" : u"") + IDOf(i * (kItems / kMarked) + 3);
    return r;
  }();
  return b;
}

void BM_GridSelectRowsByIDText(benchmark::State& state) {
  TBench& b = Bench();
  Integer marked = 0;
  for (auto _ : state) {
    b.Grid->UnselectAll();
    marked = b.Grid->SelectRows(b.Text);
  }
  state.counters["marked"] = marked;
  state.counters["sorted_cache_held"] = b.Grid->HasSortedSelectedRowsCache() ? 1 : 0;
  state.SetItemsProcessed(state.iterations() * kMarked);
}
BENCHMARK(BM_GridSelectRowsByIDText)->Unit(benchmark::kMillisecond);

struct TBytesHash {
  size_t operator()(const std::vector<uint8_t>& v) const {
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
  }
};

void BM_SortedVectorAndHashSet(benchmark::State& state) {
  TBench& b = Bench();
  std::vector<std::u16string> wanted;
  for (Integer i = 0; i < kMarked; ++i) wanted.push_back(IDOf(i * (kItems / kMarked) + 3));
  const IPtr<IPmCustomDataCollection>& items = b.Data->Collection();
  size_t marked = 0;
  for (auto _ : state) {
    std::vector<std::pair<std::u16string, std::vector<uint8_t>>> sorted;
    sorted.reserve(kItems);
    for (Integer i = 0; i < items->GetCount(); ++i) {
      TPmDataItem* item = items->GetItem(i);
      sorted.emplace_back(item->GetID(), item->AsDataBookmark());
    }
    std::sort(sorted.begin(), sorted.end());
    std::unordered_set<std::vector<uint8_t>, TBytesHash> marks;
    for (const std::u16string& id : wanted) {
      auto at = std::lower_bound(sorted.begin(), sorted.end(), id,
                                 [](const auto& e, const std::u16string& key) { return e.first < key; });
      if (at != sorted.end() && at->first == id) marks.insert(at->second);
    }
    marked = marks.size();
    benchmark::DoNotOptimize(marked);
  }
  state.counters["marked"] = static_cast<double>(marked);
  state.SetItemsProcessed(state.iterations() * kMarked);
}
BENCHMARK(BM_SortedVectorAndHashSet)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_GridSelectRowsByIDText, BM_SortedVectorAndHashSet);

}  // namespace dbgridselectionbench
