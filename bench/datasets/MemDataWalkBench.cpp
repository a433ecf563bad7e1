// First to Eof over 1,000,000 rows of (Integer, Float, String[20]) through the shipped
// in-memory data set, alone and seen by a data source with two links; beside the same
// reads over a vector of structs. The values are those of the layer's navigation bench.
#include <benchmark/benchmark.h>

#include <vector>

#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "businessobjects/BusinessObjectsUnits.h"
#include "common/PeerRatio.h"
#include "controls/ControlsUnits.h"
#include "datasets/DataSetsUnits.h"
#include "datasets/ZmMemDS.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataSource.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"

namespace memdatawalkbench {
constexpr Integer kRows = 1000000;

void Units() {
  static const bool once = (InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(),
                                                       RuntimeUnits(), AppServicesUnits(), PersistenceUnits(),
                                                       BackendUnits(), ControlsUnits(), BusinessObjectsUnits(),
                                                       DataSetsUnits()}),
                            true);
  (void)once;
}

String NameOf(Integer i) { return u"Položka " + IntToStr(i); }

// Filled once and kept: the benchmarks only read.
TZmMemoryData* Table() {
  static TZmMemoryData* table = [] {
    Units();
    auto* ds = New<TZmMemoryData>();
    ds->FieldDefs()->Add(u"Id", ftInteger);
    ds->FieldDefs()->Add(u"Amount", ftFloat);
    ds->FieldDefs()->Add(u"Name", ftString, 20);
    ds->Open();
    TField* id = ds->FieldByName(u"Id");
    TField* amount = ds->FieldByName(u"Amount");
    TField* name = ds->FieldByName(u"Name");
    ds->DisableControls();
    for (Integer i = 0; i < kRows; ++i) {
      ds->Append();
      id->SetAsInteger(i);
      amount->SetAsFloat(i * 0.25);
      name->SetAsString(NameOf(i));
      ds->Post();
    }
    ds->EnableControls();
    return ds;
  }();
  return table;
}

struct TRow {
  Integer Id;
  double Amount;
  String Name;
};

struct TTotals {
  Int64 Sum = 0;
  double Total = 0;
  size_t Chars = 0;
  bool operator==(const TTotals& o) const { return Sum == o.Sum && Total == o.Total && Chars == o.Chars; }
};

TTotals WalkDataSet(TDataSet* ds) {
  TField* id = ds->FieldByName(u"Id");
  TField* amount = ds->FieldByName(u"Amount");
  TField* name = ds->FieldByName(u"Name");
  TTotals t;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    t.Sum += id->AsInteger();
    t.Total += amount->AsFloat();
    t.Chars += name->AsString().size();
  }
  return t;
}

const std::vector<TRow>& Vector() {
  static const std::vector<TRow> rows = [] {
    std::vector<TRow> v;
    v.reserve(kRows);
    for (Integer i = 0; i < kRows; ++i) v.push_back(TRow{i, i * 0.25, NameOf(i)});
    return v;
  }();
  return rows;
}

TTotals WalkVector(const std::vector<TRow>& rows) {
  TTotals t;
  for (const TRow& r : rows) {
    t.Sum += r.Id;
    t.Total += r.Amount;
    // The same copy of the text a field read hands out.
    String copy = r.Name;
    benchmark::DoNotOptimize(copy.data());
    t.Chars += copy.size();
  }
  return t;
}

// Both sides read the same values.
void CheckEqual(benchmark::State& state, const TTotals& ours) {
  if (!(ours == WalkVector(Vector()))) state.SkipWithError("the data set and the vector read different values");
}

void BM_MemDataWalk1M(benchmark::State& state) {
  TZmMemoryData* ds = Table();
  TTotals t;
  for (auto _ : state) {
    t = WalkDataSet(ds);
    benchmark::DoNotOptimize(t);
  }
  CheckEqual(state, t);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_MemDataWalk1M)->Unit(benchmark::kMillisecond);

// The same walk seen by a data source and two links, windows of 1 and 20 records.
void BM_MemDataWalk1MWithLinks(benchmark::State& state) {
  TZmMemoryData* ds = Table();
  TOwned<TDataSource> source(New<TDataSource>());
  TOwned<TDataLink> single(New<TDataLink>()), grid(New<TDataLink>());
  source->SetDataSet(ds);
  single->SetDataSource(source.get());
  grid->SetBufferCount(20);
  grid->SetVisualControl(true);
  grid->SetDataSource(source.get());
  TTotals t;
  for (auto _ : state) {
    t = WalkDataSet(ds);
    benchmark::DoNotOptimize(t);
  }
  CheckEqual(state, t);
  // The links go before the source; the table stays for the other runs.
  grid.reset();
  single.reset();
  source.reset();
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_MemDataWalk1MWithLinks)->Unit(benchmark::kMillisecond);

void BM_VectorWalk1M(benchmark::State& state) {
  const std::vector<TRow>& rows = Vector();
  for (auto _ : state) {
    TTotals t = WalkVector(rows);
    benchmark::DoNotOptimize(t);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_VectorWalk1M)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_MemDataWalk1M, BM_VectorWalk1M);
PM_PEER_RATIO(BM_MemDataWalk1MWithLinks, BM_VectorWalk1M);
}  // namespace memdatawalkbench
