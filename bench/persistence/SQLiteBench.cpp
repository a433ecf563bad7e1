// 1,000,000 rows (an integer and a 20-character text) inserted in one transaction and read
// back, through the statement class and through the bare SQLite C API, same schema and pragmas.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "common/PeerRatio.h"

#include "appservices/AppServicesUnits.h"
#include "persistence/PersistenceUnits.h"
#include "persistence/SQLite3DB.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Strings.h"

namespace {
constexpr int kRows = 1000000;
const char kSchema[] = "CREATE TABLE t (i INTEGER, s TEXT)";
const char kPragmas[] = "PRAGMA synchronous = OFF";

// The initialised static makes the call run on the first use only, however many benchmarks and
// repetitions open a database. The comma operator drops the call's result and yields true, which
// gives the static a value to hold.
void InitSQLiteUnitsOnce() {
  static const bool once = (InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(),
                                                       AppServicesUnits(), PersistenceUnits()}),
                            true);
  (void)once;
}

// Each open of ":memory:" gives a new, empty database, so the CREATE TABLE never meets a table
// left by an earlier run.
TOwned<TSQLite3Database> OurDb() {
  InitSQLiteUnitsOnce();
  auto db = NewOwned<TSQLite3Database>(nullptr);
  db->SetFileName(u":memory:");
  db->Open();
  db->ExecSQL(UTF8ToString(kPragmas));
  db->ExecSQL(UTF8ToString(kSchema));
  return db;
}

void OurInsert(TSQLite3Database* db) {
  const String text(20, u'x');
  db->BeginTransaction();
  // SQLite numbers named parameters from 1 in order of appearance, so :i is 1 and :s is 2.
  // Changing the order in the VALUES list means changing the bind indexes below.
  TOwned<TSQLite3Statement> ins(db->CreateStatement(u"INSERT INTO t VALUES (:i, :s)"));
  for (int i = 0; i < kRows; ++i) {
    ins->BindInteger(1, i);
    ins->BindText(2, text);
    ins->Step();
    // A stepped statement must be reset before it takes new bindings, so this closes each round of
    // the loop.
    ins->Reset();
  }
  // The statement goes before the commit, the same order as finalize and COMMIT in BareInsert.
  ins.reset();
  db->CommitTransaction();
}

sqlite3* BareDb() {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, kPragmas, nullptr, nullptr, nullptr);
  sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
  return db;
}

void BareInsert(sqlite3* db) {
  const std::string text(20, 'x');
  // One transaction spans all the rows. Without it SQLite would commit after every INSERT, and the
  // commits would be measured too.
  sqlite3_exec(db, "BEGIN DEFERRED TRANSACTION", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES (:i, :s)", -1, &ins, nullptr);
  for (int i = 0; i < kRows; ++i) {
    sqlite3_bind_int(ins, 1, i);
    // SQLITE_TRANSIENT has SQLite copy the 20 bytes on every bind, although text outlives the
    // loop.
    sqlite3_bind_text(ins, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT TRANSACTION", nullptr, nullptr, nullptr);
}

void BM_SQLiteInsert(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto db = OurDb();
    state.ResumeTiming();
    OurInsert(db.get());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_BareSQLiteInsert(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* db = BareDb();
    state.ResumeTiming();
    BareInsert(db);
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SQLiteRead(benchmark::State& state) {
  auto db = OurDb();
  OurInsert(db.get());
  // Needs 64 bits: the integers 0 to 999,999 add up to 499,999,500,000 and the text lengths add
  // 20,000,000, so one pass gives 500,019,500,000.
  Int64 sum = 0;
  for (auto _ : state) {
    // Preparing the SELECT is inside the timed loop, as in the bare read; filling the table is
    // not.
    TOwned<TSQLite3Statement> sel(db->CreateStatement(u"SELECT i, s FROM t"));
    while (sel->Step()) {
      sum += sel->ColumnAsInteger(0);
      sum += static_cast<Int64>(sel->ColumnAsText(1).size());
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_BareSQLiteRead(benchmark::State& state) {
  sqlite3* db = BareDb();
  BareInsert(db);
  long long sum = 0;
  for (auto _ : state) {
    sqlite3_stmt* sel = nullptr;
    sqlite3_prepare_v2(db, "SELECT i, s FROM t", -1, &sel, nullptr);
    while (sqlite3_step(sel) == SQLITE_ROW) {
      sum += sqlite3_column_int(sel, 0);
      // SQLite's text pointer holds only until the next step or finalize, so the row's text is
      // copied into a string of its own.
      std::string s(reinterpret_cast<const char*>(sqlite3_column_text(sel, 1)), sqlite3_column_bytes(sel, 1));
      sum += static_cast<long long>(s.size());
    }
    // An unfinalized statement would make sqlite3_close below return SQLITE_BUSY and leave the
    // database open.
    sqlite3_finalize(sel);
  }
  benchmark::DoNotOptimize(sum);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}
}  // namespace

// Each repetition calls the function anew and times one pass, so five passes over 1,000,000 rows
// are measured separately.
BENCHMARK(BM_SQLiteInsert)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_BareSQLiteInsert)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_SQLiteRead)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_BareSQLiteRead)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
PM_PEER_RATIO(BM_SQLiteInsert, BM_BareSQLiteInsert);
PM_PEER_RATIO(BM_SQLiteRead, BM_BareSQLiteRead);
