// IndexOf of the hashed string list beside std::unordered_map<std::u16string, int> (the
// peer), the plain list's scan and the sorted list's binary search, on the same keys.
// Targets: at least 0.5x of the map at 10,000 entries; within 5 µs at 1,000,000.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/PeerRatio.h"
#include "runtime/RuntimeUnits.h"
#include "runtime/uZOZHashes.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Strings.h"

namespace {

void InitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits()});
}

String Key(Int64 i) { return S("Položka ") + IntToStr(i * 7919 % 1000003); }

// The lists of one size, filled once and kept for the process, and the keys looked up
// (made beforehand, so that the lookups alone are timed).
struct TLists {
  TOwned<TNRLHashedStringList> hashed;
  TOwned<TStringList> plain;
  TOwned<TStringList> sorted;
  std::unique_ptr<std::unordered_map<std::u16string, int>> map;
  std::vector<String> keys;
};

template <class T>
TOwned<T> MakeList(Integer n, bool sorted) {
  TOwned<T> list(New<T>());
  list->SetCapacity(n);
  list->SetDuplicates(dupAccept);  // the keys are distinct; no check while filling
  for (Integer i = 0; i < n; ++i) list->Add(Key(i));
  if (sorted) list->SetSorted(true);
  return list;
}

const TLists& ListsOf(Integer n, bool withPlain) {
  InitUnitsOnce();
  static std::map<Integer, TLists> lists;
  TLists& l = lists[n];
  if (!l.hashed) {
    l.hashed = MakeList<TNRLHashedStringList>(n, false);
    l.map = std::make_unique<std::unordered_map<std::u16string, int>>();
    for (Integer i = 0; i < n; ++i) l.map->emplace(Key(i), i);
    // 4096 keys spread over the list, one in eight absent.
    for (Int64 i = 0; i < 4096; ++i) l.keys.push_back(i % 8 == 7 ? Key(n + i) : Key(i * 9973 % n));
  }
  if (withPlain && !l.plain) {
    l.plain = MakeList<TStringList>(n, false);
    l.sorted = MakeList<TStringList>(n, true);
  }
  return l;
}

template <class F>
void Lookups(benchmark::State& state, const TLists& l, F&& indexOf) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(indexOf(l.keys[i]));
    i = (i + 1) & 4095;
  }
}

void BM_HashedIndexOf(benchmark::State& state) {
  const TLists& l = ListsOf(static_cast<Integer>(state.range(0)), false);
  Lookups(state, l, [&](const String& k) { return l.hashed->IndexOf(k); });
  state.counters["buckets"] = l.hashed->CurrentHash()->BucketSize();
}
BENCHMARK(BM_HashedIndexOf)->Arg(1000)->Arg(10000)->Arg(1000000);

// The peer: case-sensitive, as std::unordered_map is; the hashed list ignores case.
void BM_UnorderedMapFind(benchmark::State& state) {
  const TLists& l = ListsOf(static_cast<Integer>(state.range(0)), false);
  Lookups(state, l, [&](const String& k) {
    auto it = l.map->find(k);
    return it == l.map->end() ? -1 : it->second;
  });
}
BENCHMARK(BM_UnorderedMapFind)->Arg(1000)->Arg(10000)->Arg(1000000);
PM_PEER_RATIO(BM_HashedIndexOf, BM_UnorderedMapFind);

// The case-sensitive hashed list, which folds nothing.
void BM_HashedIndexOfCaseSensitive(benchmark::State& state) {
  const TLists& l = ListsOf(static_cast<Integer>(state.range(0)), false);
  l.hashed->SetCaseSensitive(true);
  l.hashed->IndexOf(String());  // the rebuild is not timed
  Lookups(state, l, [&](const String& k) { return l.hashed->IndexOf(k); });
  l.hashed->SetCaseSensitive(false);
  l.hashed->IndexOf(String());  // back to the folded hash before the next benchmark
}
BENCHMARK(BM_HashedIndexOfCaseSensitive)->Arg(10000)->Arg(1000000);
PM_PEER_RATIO(BM_HashedIndexOfCaseSensitive, BM_UnorderedMapFind);

void BM_PlainIndexOf(benchmark::State& state) {
  const TLists& l = ListsOf(static_cast<Integer>(state.range(0)), true);
  Lookups(state, l, [&](const String& k) { return l.plain->IndexOf(k); });
}
BENCHMARK(BM_PlainIndexOf)->Arg(1000)->Arg(10000);

void BM_SortedFind(benchmark::State& state) {
  const TLists& l = ListsOf(static_cast<Integer>(state.range(0)), true);
  Lookups(state, l, [&](const String& k) {
    Integer index;
    return l.sorted->Find(k, index) ? index : -1;
  });
}
BENCHMARK(BM_SortedFind)->Arg(1000)->Arg(10000);

}  // namespace
