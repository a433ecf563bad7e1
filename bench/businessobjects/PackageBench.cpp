// A data package of 1,000,000 entries beside SQLite in memory (the peer). Ours: add every
// entry with two key values, build the ID index and the index of the first key (the wait
// window runs, without a dialog service it draws nothing), then 1,000,000 ID look-ups and
// 100,000 key seeks. The peer: the same rows inserted in one transaction through a prepared
// statement, an index created on the first key, and the same look-ups through prepared
// statements. Targets: filling and indexing at most 1x SQLite's time, look-ups at least 2x
// faster. Figures: docs/performance-businessobjects.md.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "businessobjects/BusinessObjectsUnits.h"
#include "businessobjects/uDataPkg.h"
#include "common/PeerRatio.h"
#include "controls/ControlsUnits.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Strings.h"

namespace package_bench {

constexpr Integer kEntries = 1000000;
constexpr Integer kKeySeeks = 100000;

void InitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits(), PersistenceUnits(),
                             BackendUnits(), ControlsUnits(), BusinessObjectsUnits()});
}

struct TRows {
  std::vector<std::vector<String>> values;  // ID, code, name
  std::vector<std::string> ids8, codes8, names8;
};

const TRows& Rows() {
  static TRows r;
  if (!r.values.empty()) return r;
  for (Integer i = 0; i < kEntries; ++i) {
    // IDs in a scattered order, as stored object IDs are.
    const Integer n = static_cast<Integer>((static_cast<int64_t>(i) * 7919) % kEntries);
    String id = u"ID" + IntToStr(1000000000 + n);
    String code = u"K" + IntToStr(n % 250000);
    String name = u"Položka " + IntToStr(n % 40000);
    r.ids8.push_back(StringToUTF8(id));
    r.codes8.push_back(StringToUTF8(code));
    r.names8.push_back(StringToUTF8(name));
    r.values.push_back({std::move(id), std::move(code), std::move(name)});
  }
  return r;
}

TPmMonikerPackage* Fill(const TRows& r) {
  auto* p = New<TPmMonikerPackage>();
  TPmBusinessKeyDescRecord code, name;
  code.SetName(u"Code");
  code.DataType = ktString;
  name.SetName(u"Name");
  name.DataType = ktString;
  p->KeysDefinition()->GetKeyDescriptions()->Add(code);
  p->KeysDefinition()->GetKeyDescriptions()->Add(name);
  for (const auto& v : r.values) p->Add(v, 0);
  p->RebuildIndexes();
  p->IndexByName(u"Code");
  return p;
}

void BM_PackageFill(benchmark::State& state) {
  InitUnitsOnce();
  const TRows& r = Rows();
  for (auto _ : state) {
    TOwned<TPmMonikerPackage> p(Fill(r));
    benchmark::DoNotOptimize(p.get());
  }
}

void BM_PackageLookUp(benchmark::State& state) {
  InitUnitsOnce();
  const TRows& r = Rows();
  TOwned<TPmMonikerPackage> p(Fill(r));
  TPmPackageIndex* ids = p->GetIndex(0);
  TPmPackageIndex* codes = p->IndexByName(u"Code");
  for (auto _ : state) {
    NativeInt ref = 0, sum = 0;
    for (const auto& v : r.values) {
      if (!ids->SeekKey(v[0], ref)) state.SkipWithError("ID not found");
      sum += ref;
    }
    for (Integer i = 0; i < kKeySeeks; ++i) {
      if (!codes->SeekKey(r.values[static_cast<size_t>(i) * 10][1], ref)) state.SkipWithError("key not found");
      sum += ref;
    }
    benchmark::DoNotOptimize(sum);
  }
}

sqlite3* PeerFill(const TRows& r) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "CREATE TABLE p(id TEXT PRIMARY KEY, code TEXT, name TEXT)", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO p VALUES (?, ?, ?)", -1, &ins, nullptr);
  for (size_t i = 0; i < r.ids8.size(); ++i) {
    sqlite3_bind_text(ins, 1, r.ids8[i].c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(ins, 2, r.codes8[i].c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(ins, 3, r.names8[i].c_str(), -1, SQLITE_STATIC);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  // The index of the first key only, as the package builds (the ID is the primary key).
  sqlite3_exec(db, "CREATE INDEX pc ON p(code)", nullptr, nullptr, nullptr);
  return db;
}

void BM_PeerFill(benchmark::State& state) {
  const TRows& r = Rows();
  for (auto _ : state) {
    sqlite3* db = PeerFill(r);
    benchmark::DoNotOptimize(db);
    sqlite3_close(db);
  }
}

void BM_PeerLookUp(benchmark::State& state) {
  const TRows& r = Rows();
  sqlite3* db = PeerFill(r);
  sqlite3_stmt *byId = nullptr, *byCode = nullptr;
  sqlite3_prepare_v2(db, "SELECT rowid FROM p WHERE id = ?", -1, &byId, nullptr);
  sqlite3_prepare_v2(db, "SELECT rowid FROM p WHERE code = ? LIMIT 1", -1, &byCode, nullptr);
  auto seek = [&](sqlite3_stmt* s, const std::string& key) {
    sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_STATIC);
    if (sqlite3_step(s) != SQLITE_ROW) state.SkipWithError("row not found");
    const int64_t v = sqlite3_column_int64(s, 0);
    sqlite3_reset(s);
    return v;
  };
  for (auto _ : state) {
    int64_t sum = 0;
    for (const auto& id : r.ids8) sum += seek(byId, id);
    for (Integer i = 0; i < kKeySeeks; ++i) sum += seek(byCode, r.codes8[static_cast<size_t>(i) * 10]);
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(byId);
  sqlite3_finalize(byCode);
  sqlite3_close(db);
}

}  // namespace package_bench

BENCHMARK(package_bench::BM_PackageFill)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(package_bench::BM_PeerFill)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(package_bench::BM_PackageLookUp)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(package_bench::BM_PeerLookUp)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
PM_PEER_RATIO(package_bench::BM_PackageFill, package_bench::BM_PeerFill);
PM_PEER_RATIO(package_bench::BM_PackageLookUp, package_bench::BM_PeerLookUp);
