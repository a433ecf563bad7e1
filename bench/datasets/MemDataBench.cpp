// The in-memory data set with 500,000 rows of (Integer, Float, String[40], DateTime): append
// and post every row, the walk reading all fields, sorts on the text and on the integer,
// and 1,000 locates by the text; beside a vector of structs and SQLite in memory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <string>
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
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Strings.h"
#include "sys/vcl/VclUnits.h"

namespace memdatabench {
// Sizes the source arrays, the tables and the row counts reported as items, so changing it moves
// them all together.
constexpr Integer kRows = 500000;
constexpr Integer kLocates = 1000;

// The start-up sits in the initializer of a function-local static, so the first call runs it and
// later calls do nothing. The comma expression drops the call's own result and stores true.
void Units() {
  static const bool once = (InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(),
                                                       RuntimeUnits(), AppServicesUnits(), PersistenceUnits(),
                                                       BackendUnits(), ControlsUnits(), BusinessObjectsUnits(),
                                                       DataSetsUnits()}),
                            true);
  (void)once;
}

// Values in a shuffled order, so that neither sort starts from sorted rows.
struct TSource {
  // Ids is a permutation of 0 to kRows - 1. Names runs parallel to it: Names[i] is built from
  // Ids[i], and both belong to row i of each filled table.
  std::vector<Integer> Ids;
  std::vector<String> Names;
  TSource() {
    Ids.resize(kRows);
    for (Integer i = 0; i < kRows; ++i) Ids[static_cast<size_t>(i)] = i;
    // The fixed seed gives the same order on each run with the same standard library, so the
    // figures of two runs compare like with like.
    std::shuffle(Ids.begin(), Ids.end(), std::mt19937(7));
    for (Integer id : Ids) Names.push_back(u"Položka číslo " + IntToStr(id * 7919 % kRows));
  }
  // The keys the locates look for: spread over the table.
  std::vector<String> Keys() const {
    // With a stride of 499 the last key is the name of row 999 * 499 = 498501, so the modulo does
    // not wrap yet. From 1,004 keys on it would: 1003 * 499 = 500497 becomes row 497.
    std::vector<String> keys;
    for (Integer i = 0; i < kLocates; ++i) keys.push_back(Names[static_cast<size_t>((i * 499) % kRows)]);
    return keys;
  }
};
// Built on the first call and shared afterwards. The two insert benchmarks call it ahead of their
// loops so that building the strings is not timed.
const TSource& Source() {
  static const TSource source;
  return source;
}

// Returns an open, empty table that the caller must own; the benchmarks hold it in a TOwned. The
// fields are defined before Open.
TZmMemoryData* NewTable() {
  auto* ds = New<TZmMemoryData>();
  ds->FieldDefs()->Add(u"Id", ftInteger);
  ds->FieldDefs()->Add(u"Amount", ftFloat);
  ds->FieldDefs()->Add(u"Name", ftString, 40);
  ds->FieldDefs()->Add(u"Stamp", ftDateTime);
  ds->Open();
  return ds;
}

// Looks the four fields up once, before the loop, so the cost per row holds no search by name.
// Expects an open table with the fields of NewTable.
void Fill(TZmMemoryData* ds) {
  const TSource& src = Source();
  TField* id = ds->FieldByName(u"Id");
  TField* amount = ds->FieldByName(u"Amount");
  TField* name = ds->FieldByName(u"Name");
  TField* stamp = ds->FieldByName(u"Stamp");
  for (Integer i = 0; i < kRows; ++i) {
    ds->Append();
    id->SetAsInteger(src.Ids[static_cast<size_t>(i)]);
    // Follows the row's position, not its id: row 3 gets 0.75. Quarters are exact in binary, so no
    // rounding creeps in.
    amount->SetAsFloat(i * 0.25);
    name->SetAsString(src.Names[static_cast<size_t>(i)]);
    // A step of one minute per row, as a day is 1 and has 1440 minutes: row 1440 gets 45001.0.
    stamp->SetAsDateTime(TDateTime(45000.0 + i / 1440.0));
    ds->Post();
  }
}

// Starts the units before it creates the table, so callers need no Units() of their own. The
// caller owns the result.
TZmMemoryData* FilledTable() {
  Units();
  TZmMemoryData* ds = NewTable();
  Fill(ds);
  return ds;
}

struct TRow {
  Integer Id;
  double Amount;
  String Name;
  double Stamp;
};

// Row i holds the same four values that Fill and SqliteFill write for row i, so a change to one
// formula has to be made in all three. The benchmarks call it outside their timed loops.
std::vector<TRow> FilledVector() {
  const TSource& src = Source();
  std::vector<TRow> rows;
  for (Integer i = 0; i < kRows; ++i)
    rows.push_back({src.Ids[static_cast<size_t>(i)], i * 0.25, src.Names[static_cast<size_t>(i)], 45000.0 + i / 1440.0});
  return rows;
}

// Each call opens a separate in-memory database that lives until its sqlite3_close, which is the
// caller's duty. The id is a plain column, not a primary key, and there is no index, so ordering
// has to sort and a search by name has to scan.
sqlite3* SqliteTable() {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "CREATE TABLE t (id INTEGER, amount REAL, name TEXT, stamp REAL)", nullptr, nullptr, nullptr);
  return db;
}

void SqliteFill(sqlite3* db) {
  const TSource& src = Source();
  // One transaction spans all the inserts; without it SQLite would commit after each row.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?)", -1, &ins, nullptr);
  for (Integer i = 0; i < kRows; ++i) {
    const std::string name = StringToUTF8(src.Names[static_cast<size_t>(i)]);
    sqlite3_bind_int(ins, 1, src.Ids[static_cast<size_t>(i)]);
    sqlite3_bind_double(ins, 2, i * 0.25);
    // The length is in UTF-8 bytes. SQLITE_TRANSIENT makes SQLite take its own copy, needed
    // because the binding outlives the reset while name ends with this turn of the loop.
    sqlite3_bind_text(ins, 3, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(ins, 4, 45000.0 + i / 1440.0);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}


// --- Append and post every row ---

void BM_MemDataAppend(benchmark::State& state) {
  Units();
  Source();
  for (auto _ : state) {
    TOwned<TZmMemoryData> ds(NewTable());
    Fill(ds.get());
    benchmark::DoNotOptimize(ds->RecordCount());
    // Freeing the filled table is kept out of the time. The reset leaves the holder empty, so
    // nothing is left to free once timing resumes.
    state.PauseTiming();
    ds.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_MemDataAppend)->Unit(benchmark::kMillisecond);

// Times creating the table, converting each name to UTF-8 and inserting it; only closing the
// database is left out.
void BM_SqliteInsert(benchmark::State& state) {
  Source();
  for (auto _ : state) {
    sqlite3* db = SqliteTable();
    SqliteFill(db);
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SqliteInsert)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_MemDataAppend, BM_SqliteInsert);

// --- First to Eof reading all fields ---

void BM_MemDataFirstToEof(benchmark::State& state) {
  TOwned<TZmMemoryData> ds(FilledTable());
  TField* id = ds->FieldByName(u"Id");
  TField* amount = ds->FieldByName(u"Amount");
  TField* name = ds->FieldByName(u"Name");
  TField* stamp = ds->FieldByName(u"Stamp");
  for (auto _ : state) {
    Int64 sum = 0;
    double total = 0;
    size_t chars = 0;
    // The previous iteration left the data set at Eof, so without this the second walk would read
    // nothing.
    ds->First();
    while (!ds->Eof()) {
      sum += id->AsInteger();
      total += amount->AsFloat() + stamp->AsDateTime().Value;
      chars += name->AsString().size();
      ds->Next();
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_MemDataFirstToEof)->Unit(benchmark::kMillisecond);

void BM_MemDataVectorWalk(benchmark::State& state) {
  std::vector<TRow> rows = FilledVector();
  for (auto _ : state) {
    Int64 sum = 0;
    double total = 0;
    size_t chars = 0;
    for (const TRow& r : rows) {
      // The row is copied, text included, before it is read, so the figure covers handing out a
      // row and not just a pass over memory.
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
BENCHMARK(BM_MemDataVectorWalk)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_MemDataFirstToEof, BM_MemDataVectorWalk);

void BM_SqliteSelect(benchmark::State& state) {
  sqlite3* db = SqliteTable();
  SqliteFill(db);
  for (auto _ : state) {
    sqlite3_stmt* sel = nullptr;
    // Preparing and finalizing the statement fall inside the timed loop, so they count towards
    // each walk.
    sqlite3_prepare_v2(db, "SELECT id, amount, name, stamp FROM t", -1, &sel, nullptr);
    Int64 sum = 0;
    double total = 0;
    size_t chars = 0;
    while (sqlite3_step(sel) == SQLITE_ROW) {
      sum += sqlite3_column_int(sel, 0);
      total += sqlite3_column_double(sel, 1) + sqlite3_column_double(sel, 3);
      // Counts UTF-8 bytes, where the other walks count UTF-16 units: "Položka číslo 7" adds 18
      // here and 15 there. The totals are therefore not comparable between the sides.
      chars += static_cast<size_t>(sqlite3_column_bytes(sel, 2));
    }
    sqlite3_finalize(sel);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(chars);
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SqliteSelect)->Unit(benchmark::kMillisecond);

// --- Sorts: each run starts from the shuffled order ---

// The ids in the order a sorted walk meets them, to check both sides sorted alike.
std::vector<Integer> SortedIds(TZmMemoryData* ds) {
  std::vector<Integer> ids;
  TField* id = ds->FieldByName(u"Id");
  for (ds->First(); !ds->Eof(); ds->Next()) ids.push_back(id->AsInteger());
  return ids;
}
// Reads the id from column 0, so the query must select it first, as both of OrderBy's do.
std::vector<Integer> SortedIds(sqlite3* db, const char* sql) {
  std::vector<Integer> ids;
  sqlite3_stmt* sel = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &sel, nullptr);
  while (sqlite3_step(sel) == SQLITE_ROW) ids.push_back(sqlite3_column_int(sel, 0));
  sqlite3_finalize(sel);
  return ids;
}

// Building a String makes this compare the text and not the pointers. Any field other than Name
// falls through to the order by id.
const char* OrderBy(const Char* field) {
  return field == String(u"Name") ? "SELECT id, amount, name, stamp FROM t ORDER BY name"
                                  : "SELECT id, amount, name, stamp FROM t ORDER BY id";
}

void SortBench(benchmark::State& state, const Char* field) {
  TOwned<TZmMemoryData> ds(FilledTable());
  ds->SortOnFields(field, false, false);
  sqlite3* db = SqliteTable();
  SqliteFill(db);
  // Compares the whole sequence of ids, not just the names, so rows in a different order count as
  // a difference. A mismatch ends the run before anything is timed.
  const bool same = SortedIds(ds.get()) == SortedIds(db, OrderBy(field));
  sqlite3_close(db);
  if (!same) return state.SkipWithError("the data set and SQLite sorted differently");
  for (auto _ : state) {
    // Needed from the first iteration on, because the check above has already sorted the rows.
    // Without it the timed sort would be given sorted input.
    state.PauseTiming();
    ds->SortOnFields(u"", false, false);  // back to the order of creation
    state.ResumeTiming();
    ds->SortOnFields(field, false, false);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
void BM_MemDataSortString(benchmark::State& state) { SortBench(state, u"Name"); }
void BM_MemDataSortInteger(benchmark::State& state) { SortBench(state, u"Id"); }
BENCHMARK(BM_MemDataSortString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemDataSortInteger)->Unit(benchmark::kMillisecond);

void BM_VectorStableSortString(benchmark::State& state) {
  Units();
  const std::vector<TRow> rows = FilledVector();
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration sorts a fresh copy, made while the clock is stopped; rows itself stays in
    // shuffled order.
    std::vector<TRow> copy = rows;
    state.ResumeTiming();
    std::stable_sort(copy.begin(), copy.end(),
                     [](const TRow& a, const TRow& b) { return CompareStringSort(a.Name, b.Name, false, true) < 0; });
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_VectorStableSortString)->Unit(benchmark::kMillisecond);

// The sort as SQLite's users ask for it: the ordered select, stepped to its first row (the
// sorter has then ordered every row; the data set's sort likewise ends on its first row).
// No copy of the table is written.
void SqliteOrderBy(benchmark::State& state, const Char* field) {
  Units();
  sqlite3* db = SqliteTable();
  SqliteFill(db);
  sqlite3_stmt* sel = nullptr;
  // Prepared once, so the loop times the sort without compiling the statement.
  sqlite3_prepare_v2(db, OrderBy(field), -1, &sel, nullptr);
  for (auto _ : state) {
    if (sqlite3_step(sel) != SQLITE_ROW) state.SkipWithError("no row");
    benchmark::DoNotOptimize(sqlite3_column_int(sel, 0));
    // Drops the sorted result, so the next step sorts again; without it that step would merely
    // move on to the second row.
    sqlite3_reset(sel);
  }
  sqlite3_finalize(sel);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}
void BM_SqliteOrderByString(benchmark::State& state) { SqliteOrderBy(state, u"Name"); }
void BM_SqliteOrderByInteger(benchmark::State& state) { SqliteOrderBy(state, u"Id"); }
BENCHMARK(BM_SqliteOrderByString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteOrderByInteger)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_MemDataSortString, BM_SqliteOrderByString);
PM_PEER_RATIO(BM_MemDataSortInteger, BM_SqliteOrderByInteger);

// --- 1,000 locates by the text ---

void BM_MemDataLocate(benchmark::State& state) {
  TOwned<TZmMemoryData> ds(FilledTable());
  const std::vector<String> keys = Source().Keys();
  for (auto _ : state) {
    Integer found = 0;
    for (const String& key : keys) found += ds->Locate(u"Name", Variant(key)) ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  // Items are locates here, not rows, so the rate reads as look-ups per second.
  state.SetItemsProcessed(state.iterations() * kLocates);
}
// Fixed at one iteration, so the figure is a single pass over the 1,000 keys.
BENCHMARK(BM_MemDataLocate)->Unit(benchmark::kMillisecond)->Iterations(1);

// A linear search from the first row for each key. Key i is found at row i * 499 or sooner, so one
// pass makes at most 249,251,500 comparisons.
void BM_VectorFind(benchmark::State& state) {
  Units();
  const std::vector<TRow> rows = FilledVector();
  const std::vector<String> keys = Source().Keys();
  for (auto _ : state) {
    Integer found = 0;
    for (const String& key : keys)
      found += std::find_if(rows.begin(), rows.end(), [&](const TRow& r) { return r.Name == key; }) != rows.end();
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kLocates);
}
BENCHMARK(BM_VectorFind)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SqliteScan(benchmark::State& state) {
  sqlite3* db = SqliteTable();
  SqliteFill(db);
  const std::vector<String> keys = Source().Keys();
  for (auto _ : state) {
    sqlite3_stmt* sel = nullptr;
    // LIMIT 1 ends the scan at the first match, as find_if does in the vector search.
    sqlite3_prepare_v2(db, "SELECT id FROM t WHERE name = ? LIMIT 1", -1, &sel, nullptr);
    Integer found = 0;
    for (const String& key : keys) {
      const std::string text = StringToUTF8(key);
      sqlite3_bind_text(sel, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(sel) == SQLITE_ROW) ++found;
      // A statement that has been stepped must be reset before it takes a new binding; otherwise
      // the next key's bind would fail.
      sqlite3_reset(sel);
    }
    sqlite3_finalize(sel);
    benchmark::DoNotOptimize(found);
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kLocates);
}
BENCHMARK(BM_SqliteScan)->Unit(benchmark::kMillisecond)->Iterations(1);
PM_PEER_RATIO(BM_MemDataLocate, BM_SqliteScan);

}  // namespace memdatabench
