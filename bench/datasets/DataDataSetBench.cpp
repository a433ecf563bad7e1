// The data data set over a collection of 200,000 items with five fields: open, the walk from
// First to Eof reading every field, 1,000 locates by ID and a sort by a business key, beside
// SQLite's C API in memory with the same rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <random>
#include <vector>
#include <string>

#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "businessobjects/BusinessObjectsUnits.h"
#include "businessobjects/uBusinessStructure.h"
#include "businessobjects/uKeysDefinition.h"
#include "common/PeerRatio.h"
#include "controls/ControlsUnits.h"
#include "datasets/DataSetsUnits.h"
#include "datasets/support/ItemsDataSet.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"
#include "sys/vcl/VclUnits.h"

namespace datadatasetbench {
// Fills a data set and an in-memory SQLite table from the same row formulas and times matching
// work on both: walking, looking up by ID and ordering by code; opening is timed for the data set
// alone. Before the walks and the data set's sort are timed, the results of the two sides are
// compared, and a difference skips the benchmark with an error, so those times stand for equal
// work. Each benchmark builds its own data before its timed loop, and the SQLite helpers are
// declared early because the data set's checks call them.
constexpr Integer kItems = 200000;
// The look-ups take every 200th item (200000 / 1000), so they spread over the whole collection.
constexpr Integer kLookups = 1000;

// NewItems and SqliteItems both call this first, so either side can be built first, whichever
// benchmarks are chosen to run.
void Units() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                             AppServicesUnits(), PersistenceUnits(), BackendUnits(), ControlsUnits(),
                             BusinessObjectsUnits(), DataSetsUnits()});
}

// Object IDs in a scattered order, so that the walk and the sort do not follow them.
Integer Scatter(Integer i) { return static_cast<Integer>((static_cast<Int64>(i) * 7919) % kItems); }
// Ten digits with leading zeros, so text order is numeric order: IDOf(1) is "0000007919" and
// IDOf(26) is "0000005894" (205894 % 200000). Since 7919 and 200000 share no factor, Scatter gives
// each item a different number, which the table's primary key needs.
String IDOf(Integer i) { return Format(u"%.10d", {Scatter(i)}); }
// The multiplication comes before the remainder: CodeOf(1) is "Položka 23757" (7919 * 3). 3 shares
// no factor with 200000, so the codes are distinct too and a sort by code has no ties. The numbers
// are not padded, so "Položka 10" sorts before "Položka 2".
String CodeOf(Integer i) { return u"Položka " + IntToStr(Scatter(i) * 3 % kItems); }

// Fields, rows and the keys definition are all in place before Open. The caller owns the returned
// data set, which is already open.
TItemsDataSet* NewItems() {
  Units();
  auto* ds = New<TItemsDataSet>();
  ds->Describe(u"ID", dtString, 10);
  ds->Describe(u"Code", dtString, 40);
  // Amounts are multiples of 0.25, so two decimals hold them exactly and the comparison with
  // SQLite loses nothing.
  ds->Describe(u"Amount", dtFloat, 10).Precision = 2;
  ds->Describe(u"Qty", dtInteger);
  ds->Describe(u"Stamp", dtDateTime);
  ds->Rows.reserve(kItems);
  for (Integer i = 0; i < kItems; ++i)
    ds->Rows.push_back({IDOf(i),
                        {{u"Code", Variant(CodeOf(i))},
                         {u"Amount", Variant(i * 0.25)},
                         {u"Qty", Variant(i % 1000)},
                         {u"Stamp", Variant(45000.0 + i / 1440.0)}}});
  // The business key the sort orders by: the code, as text.
  IPtr<IPmKeysDefinition> keys = CfxKeysDefinitionFactory::New();
  TPmBusinessKeyDescRecord key;
  key.SetName(u"Code");
  key.SetSQL(u"A.Code");
  key.DataType = ktString;
  key.Map = 1;
  keys->GetKeyDescriptions()->Add(key);
  ds->SetKeysDefinition(keys);
  ds->Open();
  return ds;
}

void BM_DataDataSetOpen(benchmark::State& state) {
  TOwned<TItemsDataSet> ds(NewItems());
  for (auto _ : state) {
    // NewItems returns the data set open, so each pass closes it first; the time covers both the
    // close and the open.
    ds->Close();
    ds->Open();
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_DataDataSetOpen)->Unit(benchmark::kMillisecond);

// What a walk read, summed alike on both sides: the texts' code points and the numbers.
struct TWalkSum {
  uint64_t CodePoints = 0;
  uint64_t Chars = 0;
  double Numbers = 0;
  // The numbers are compared exactly, without a tolerance, so both walks must add the same terms
  // in the same grouping: amount, quantity and stamp summed per row, then added to the total.
  bool operator==(const TWalkSum& o) const {
    return CodePoints == o.CodePoints && Chars == o.Chars && Numbers == o.Numbers;
  }
  // Counts a surrogate pair as one code point, as the UTF-8 overload does: D83D DE00 gives 0x10000
  // + (0x3D << 10) + 0x200 = 0x1F600. The inner increment steps over the low half. A high half at
  // the end of the text is added as it is.
  void AddText(const String& s) {
    for (size_t i = 0; i < s.size(); ++i, ++Chars) {
      uint32_t c = s[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
      CodePoints += c;
    }
  }
  // The lead byte gives the length n, and 0x7F >> n masks off its length bits. For "ž", bytes C5
  // BE, n is 2 and the mask 0x1F: (5 << 6) | 0x3E = 0x17E, the value the UTF-16 overload adds. The
  // bounds test stops a sequence cut short from reading past the end.
  void AddText(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++Chars) {
      const auto b = static_cast<unsigned char>(s[i]);
      const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      uint32_t c = n == 1 ? b : b & (0x7F >> n);
      for (size_t k = 1; k < n && i + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
      CodePoints += c;
      i += n;
    }
  }
};

TWalkSum WalkSum(TItemsDataSet* ds) {
  TField* fields[] = {ds->FieldByName(u"ID"), ds->FieldByName(u"Code"), ds->FieldByName(u"Amount"),
                      ds->FieldByName(u"Qty"), ds->FieldByName(u"Stamp")};
  TWalkSum sum;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    sum.AddText(fields[0]->AsString());
    sum.AddText(fields[1]->AsString());
    sum.Numbers += fields[2]->AsFloat() + fields[3]->AsInteger() + fields[4]->AsDateTime().Value;
  }
  return sum;
}

sqlite3* SqliteItems();
TWalkSum SqliteWalkSum(sqlite3* db);

// The other side's sum, taken once over fresh rows.
const TWalkSum& OurSum() {
  static const TWalkSum sum = [] {
    TOwned<TItemsDataSet> ds(NewItems());
    return WalkSum(ds.get());
  }();
  return sum;
}

// Kept in a static because Google Benchmark may call a benchmark function several times while it
// settles the iteration count, and each call would otherwise build the whole table again.
const TWalkSum& PeerSum() {
  static const TWalkSum sum = [] {
    sqlite3* db = SqliteItems();
    const TWalkSum result = SqliteWalkSum(db);
    sqlite3_close(db);
    return result;
  }();
  return sum;
}

void BM_DataDataSetFirstToEof(benchmark::State& state) {
  TOwned<TItemsDataSet> ds(NewItems());
  // Checked before the timed loop, so neither the comparison nor the building of SQLite's table
  // counts.
  if (!(WalkSum(ds.get()) == PeerSum())) {
    state.SkipWithError("the data set and SQLite read different values");
    return;
  }
  TField* fields[] = {ds->FieldByName(u"ID"), ds->FieldByName(u"Code"), ds->FieldByName(u"Amount"),
                      ds->FieldByName(u"Qty"), ds->FieldByName(u"Stamp")};
  // The timed walk takes text lengths instead of decoding code points as WalkSum does, so that the
  // field reads dominate.
  for (auto _ : state) {
    size_t chars = 0;
    double total = 0;
    for (ds->First(); !ds->Eof(); ds->Next()) {
      chars += fields[0]->AsString().size() + fields[1]->AsString().size();
      total += fields[2]->AsFloat() + fields[3]->AsInteger() + fields[4]->AsDateTime().Value;
    }
    benchmark::DoNotOptimize(chars);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_DataDataSetFirstToEof)->Unit(benchmark::kMillisecond);

void BM_DataDataSetLocateID(benchmark::State& state) {
  TOwned<TItemsDataSet> ds(NewItems());
  // The collection builds its ID index on the first look-up; SQLite's key index is built
  // with its table, also before the timing. Not IDOf(0): "0000000000" is the empty object ID,
  // which never reaches the index (the current row answers it).
  ds->Locate(u"ID", Variant(IDOf(1)));
  for (auto _ : state) {
    Integer found = 0;
    // Uses the same IDs as BM_SqliteItemsLookup, in the same order: i = 1 looks up item 200, whose
    // ID is "0000183800".
    for (Integer i = 0; i < kLookups; ++i) found += ds->Locate(u"ID", Variant(IDOf(i * (kItems / kLookups))));
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_DataDataSetLocateID)->Unit(benchmark::kMillisecond);

// The items' codes in the collection's order.
std::vector<std::string> CodesInOrder(IPmCustomDataCollection* collection) {
  // Converted to UTF-8 so that the list can be compared directly with the texts SQLite returns.
  std::vector<std::string> codes;
  for (Integer i = 0; i < collection->GetCount(); ++i) codes.push_back(StringToUTF8(collection->GetItem(i)->GetKey()));
  return codes;
}
std::vector<std::string> SqliteCodesInOrder();

// Every sort starts from scattered items, as SQLite's sorter meets its rows each time: the
// items are shuffled (the same way each time) before it.
void Shuffle(IPmCustomDataCollection* collection) {
  // The fixed seed gives the same sequence of exchanges on each call.
  std::mt19937 random(11);
  collection->BeginGroupUpdate();
  // Walks down from the last item and swaps each with a random one at or below it, so a position
  // already passed is not touched again.
  for (Integer i = collection->GetCount() - 1; i > 0; --i)
    collection->Exchange(i, static_cast<Integer>(random() % static_cast<uint32_t>(i + 1)));
  collection->EndGroupUpdate();
}

void BM_DataDataSetSortByKey(benchmark::State& state) {
  TOwned<TItemsDataSet> ds(NewItems());
  IPtr<IPmCustomDataCollection> collection = ds->Collection();
  collection->SetOrder(1);
  collection->SetSorted(true);
  // As the codes are distinct, there is just one right order, and the lists can be compared item
  // by item.
  if (CodesInOrder(collection.get()) != SqliteCodesInOrder())
    return state.SkipWithError("the data set and SQLite sorted differently");
  for (auto _ : state) {
    state.PauseTiming();
    // Sorting is switched off before the shuffle, so that SetSorted(true) below is a real change
    // of state and has scattered items to order. Both steps run with the clock stopped.
    collection->SetSorted(false);
    Shuffle(collection.get());
    state.ResumeTiming();
    collection->SetSorted(true);
    // Bringing the data set in line with the new order is timed together with the sort.
    ds->Resync(0);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_DataDataSetSortByKey)->Unit(benchmark::kMillisecond);

// --- The peer ---

sqlite3* SqliteItems() {
  Units();
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "CREATE TABLE t (id TEXT PRIMARY KEY, code TEXT, amount REAL, qty INTEGER, stamp REAL)", nullptr,
               nullptr, nullptr);
  sqlite3_exec(db, "CREATE INDEX t_code ON t (code)", nullptr, nullptr, nullptr);
  // One transaction around all the inserts spares a commit for each row.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?, ?)", -1, &ins, nullptr);
  for (Integer i = 0; i < kItems; ++i) {
    const std::string id = StringToUTF8(IDOf(i)), code = StringToUTF8(CodeOf(i));
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. A binding outlives
    // sqlite3_reset, while id and code are destroyed at the end of each pass.
    sqlite3_bind_text(ins, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, code.data(), static_cast<int>(code.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(ins, 3, i * 0.25);
    sqlite3_bind_int(ins, 4, i % 1000);
    sqlite3_bind_double(ins, 5, 45000.0 + i / 1440.0);
    sqlite3_step(ins);
    // A statement that has been stepped must be reset before new values can be bound to it.
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  return db;
}

// Visits each row and takes the texts' lengths without copying them, so that the ORDER BY
// benchmark is mostly the cost of producing the rows in order.
void StepAll(sqlite3* db, const char* sql) {
  sqlite3_stmt* sel = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &sel, nullptr);
  size_t chars = 0;
  double total = 0;
  while (sqlite3_step(sel) == SQLITE_ROW) {
    chars += static_cast<size_t>(sqlite3_column_bytes(sel, 0) + sqlite3_column_bytes(sel, 1));
    total += sqlite3_column_double(sel, 2) + sqlite3_column_int(sel, 3) + sqlite3_column_double(sel, 4);
  }
  sqlite3_finalize(sel);
  benchmark::DoNotOptimize(chars);
  benchmark::DoNotOptimize(total);
}

// The readers below address columns by position, 0 to 4, so this order must stay in step with them
// and with kOrderByCode.
const char* const kSelectAll = "SELECT id, code, amount, qty, stamp FROM t";

TWalkSum SqliteWalkSum(sqlite3* db) {
  sqlite3_stmt* sel = nullptr;
  sqlite3_prepare_v2(db, kSelectAll, -1, &sel, nullptr);
  TWalkSum sum;
  while (sqlite3_step(sel) == SQLITE_ROW) {
    for (int c = 0; c < 2; ++c)
      sum.AddText(std::string(reinterpret_cast<const char*>(sqlite3_column_text(sel, c)),
                              static_cast<size_t>(sqlite3_column_bytes(sel, c))));
    // Grouped as in WalkSum; another order of additions could round differently and break the
    // exact comparison.
    sum.Numbers += sqlite3_column_double(sel, 2) + sqlite3_column_int(sel, 3) + sqlite3_column_double(sel, 4);
  }
  sqlite3_finalize(sel);
  return sum;
}

// Read as its users read it: each text column copied into a string of its own, as a
// field read hands out a copy.
void WalkSqlite(sqlite3* db) {
  sqlite3_stmt* sel = nullptr;
  sqlite3_prepare_v2(db, kSelectAll, -1, &sel, nullptr);
  size_t chars = 0;
  double total = 0;
  while (sqlite3_step(sel) == SQLITE_ROW) {
    const auto* id = reinterpret_cast<const char*>(sqlite3_column_text(sel, 0));
    // The pointer from sqlite3_column_text is valid only until the next step, and the length comes
    // from sqlite3_column_bytes, not from a search for the terminator.
    std::string idText(id, static_cast<size_t>(sqlite3_column_bytes(sel, 0)));
    const auto* code = reinterpret_cast<const char*>(sqlite3_column_text(sel, 1));
    std::string codeText(code, static_cast<size_t>(sqlite3_column_bytes(sel, 1)));
    // Handing the text pointers over keeps the compiler from removing the copies, of which only
    // the sizes are used otherwise.
    benchmark::DoNotOptimize(idText.data());
    benchmark::DoNotOptimize(codeText.data());
    chars += idText.size() + codeText.size();
    total += sqlite3_column_double(sel, 2) + sqlite3_column_int(sel, 3) + sqlite3_column_double(sel, 4);
  }
  sqlite3_finalize(sel);
  benchmark::DoNotOptimize(chars);
  benchmark::DoNotOptimize(total);
}

void BM_SqliteItemsSelect(benchmark::State& state) {
  sqlite3* db = SqliteItems();
  if (!(SqliteWalkSum(db) == OurSum())) {
    sqlite3_close(db);
    state.SkipWithError("SQLite and the data set read different values");
    return;
  }
  // WalkSqlite prepares and finalizes its statement itself, so each pass includes that cost once
  // per 200,000 rows.
  for (auto _ : state) WalkSqlite(db);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SqliteItemsSelect)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_DataDataSetFirstToEof, BM_SqliteItemsSelect);

void BM_SqliteItemsLookup(benchmark::State& state) {
  sqlite3* db = SqliteItems();
  sqlite3_stmt* sel = nullptr;
  // Prepared once outside the loop, so the look-ups time binding and stepping but not the parsing
  // of the SQL.
  sqlite3_prepare_v2(db, "SELECT code FROM t WHERE id = ?", -1, &sel, nullptr);
  for (auto _ : state) {
    Integer found = 0;
    for (Integer i = 0; i < kLookups; ++i) {
      // Building the ID text is timed here as in the data set's loop; this side also converts it
      // to UTF-8.
      const std::string id = StringToUTF8(IDOf(i * (kItems / kLookups)));
      sqlite3_bind_text(sel, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
      found += sqlite3_step(sel) == SQLITE_ROW;
      sqlite3_reset(sel);
    }
    benchmark::DoNotOptimize(found);
  }
  // The statement goes before the connection, since sqlite3_close refuses to close a database that
  // still has open statements.
  sqlite3_finalize(sel);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_SqliteItemsLookup)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_DataDataSetLocateID, BM_SqliteItemsLookup);

// SQLite compares text bytewise by default. The codes share one prefix and differ only in their
// digits, so the digits alone decide the order.
const char* const kOrderByCode = "SELECT id, code, amount, qty, stamp FROM t ORDER BY code";

// Builds and closes a database of its own, so the caller has nothing to release.
std::vector<std::string> SqliteCodesInOrder() {
  sqlite3* db = SqliteItems();
  sqlite3_stmt* sel = nullptr;
  sqlite3_prepare_v2(db, kOrderByCode, -1, &sel, nullptr);
  std::vector<std::string> codes;
  while (sqlite3_step(sel) == SQLITE_ROW)
    codes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(sel, 1)),
                       static_cast<size_t>(sqlite3_column_bytes(sel, 1)));
  sqlite3_finalize(sel);
  sqlite3_close(db);
  return codes;
}

void BM_SqliteItemsOrderBy(benchmark::State& state) {
  sqlite3* db = SqliteItems();
  // The table is built once, while each pass prepares the query and reads it to the last row.
  for (auto _ : state) StepAll(db, kOrderByCode);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SqliteItemsOrderBy)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_DataDataSetSortByKey, BM_SqliteItemsOrderBy);

}  // namespace datadatasetbench
