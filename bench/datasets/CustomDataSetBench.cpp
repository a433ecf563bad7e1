// The custom data set over parameter rows: the walk from First to Eof reading four fields,
// and the row copy into a record buffer, beside the same over a vector of structs.
#include <benchmark/benchmark.h>

#include <vector>

#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "businessobjects/BusinessObjectsUnits.h"
#include "common/PeerRatio.h"
#include "controls/ControlsUnits.h"
#include "datasets/DataSetsUnits.h"
#include "datasets/support/RowsDataSet.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"

namespace {
// Builds the same 200,000 rows twice, as an open data set and as a vector of structs, and times
// two jobs on each: a full walk that sums what it reads, and a copy of each row into one reused
// target. Building happens before the timed loops, so only reading and copying are measured. Each
// data set benchmark is paired with its vector counterpart for the ratio printed at the end.
constexpr Integer kRows = 200000;

void Units() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                             AppServicesUnits(), PersistenceUnits(), BackendUnits(), ControlsUnits(),
                             BusinessObjectsUnits(), DataSetsUnits()});
}

String NameOf(Integer i) { return u"Položka číslo " + IntToStr(i); }

// The columns and rows are all added before Open, and the parameter indexes 0 to 3 follow the
// order of the AddColumn calls. The caller owns the result; the benchmarks hold it in a TOwned.
TRowsDataSet* NewRows() {
  TRowsDataSet* ds = New<TRowsDataSet>();
  ds->Logging = false;
  ds->AddColumn(u"Id", ftInteger);
  ds->AddColumn(u"Amount", ftFloat);
  // The longest name, for row 199999, has 20 characters, so none reaches the width of 40.
  ds->AddColumn(u"Name", ftWideString, 40);
  ds->AddColumn(u"Stamp", ftDateTime);
  for (Integer i = 0; i < kRows; ++i) {
    TPmParameters* row = ds->AddRow();
    row->GetParam(0)->SetAsInteger(i);
    row->GetParam(1)->SetAsFloat(i * 0.25);
    row->GetParam(2)->SetAsString(NameOf(i));
    // Stamps are in days and step by one minute: row 1440 gets 45001.0.
    row->GetParam(3)->SetAsDateTime(TDateTime(45000.0 + i / 1440.0));
  }
  ds->Open();
  return ds;
}

struct TRow {
  Integer Id;
  double Amount;
  String Name;
  double Stamp;
};

std::vector<TRow> NewVector() {
  std::vector<TRow> rows;
  rows.reserve(kRows);
  // The formulas must stay the same as in NewRows, or the two sides no longer handle equal data.
  for (Integer i = 0; i < kRows; ++i) rows.push_back({i, i * 0.25, NameOf(i), 45000.0 + i / 1440.0});
  return rows;
}

void BM_CustomDataSetFirstToEof(benchmark::State& state) {
  Units();
  TOwned<TRowsDataSet> ds(NewRows());
  // The fields are looked up once, so the loop does not time a search by name for each row.
  TField* id = ds->FieldByName(u"Id");
  TField* amount = ds->FieldByName(u"Amount");
  TField* name = ds->FieldByName(u"Name");
  TField* stamp = ds->FieldByName(u"Stamp");
  for (auto _ : state) {
    Int64 sum = 0;
    double total = 0;
    size_t chars = 0;
    ds->First();
    while (!ds->Eof()) {
      sum += id->AsInteger();
      total += amount->AsFloat() + stamp->AsDateTime().Value;
      chars += name->AsString().size();
      ds->Next();
    }
    // Without these the compiler could drop sums that nothing else reads, and with them the reads
    // being timed.
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CustomDataSetFirstToEof)->Unit(benchmark::kMillisecond);

void BM_VectorFirstToEnd(benchmark::State& state) {
  std::vector<TRow> rows = NewVector();
  for (auto _ : state) {
    Int64 sum = 0;
    double total = 0;
    size_t chars = 0;
    for (const TRow& r : rows) {
      // A copy of the row, as the data set copies each row into its buffer.
      TRow copy = r;
      sum += copy.Id;
      total += copy.Amount + copy.Stamp;
      chars += copy.Name.size();
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_VectorFirstToEnd)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_CustomDataSetFirstToEof, BM_VectorFirstToEnd);

// ParametersToBuffer of every row into one record buffer.
void BM_ParametersToBuffer(benchmark::State& state) {
  Units();
  TOwned<TRowsDataSet> ds(NewRows());
  // One buffer serves all the rows, each conversion writing over the one before.
  TRecBuf buffer = ds->ActiveBuffer();
  for (auto _ : state) {
    for (Integer i = 0; i < kRows; ++i) ds->ParametersToBuffer(ds->Rows(i), buffer, false, false);
    benchmark::DoNotOptimize(buffer[0]);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ParametersToBuffer)->Unit(benchmark::kMillisecond);

void BM_VectorCopyToStruct(benchmark::State& state) {
  std::vector<TRow> rows = NewVector();
  // Declared outside the loops so that each assignment overwrites an existing row, as the record
  // buffer is overwritten on the other side.
  TRow target{};
  for (auto _ : state) {
    for (const TRow& r : rows) {
      target = r;
      // Inside the inner loop, since otherwise the compiler could drop each copy that the next one
      // overwrites.
      benchmark::DoNotOptimize(target);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_VectorCopyToStruct)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_ParametersToBuffer, BM_VectorCopyToStruct);

}  // namespace
