// IndexOf of the hashed string list against the plain list's scan and the sorted
// list's binary search, on the same keys. The hashed list is to be at least 20 times
// faster than the scan at 10,000 entries; 1,000,000 entries are reported without a target.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "runtime/RuntimeUnits.h"
#include "runtime/uZOZHashes.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Strings.h"

namespace {

void InitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits()});
}

String Key(Int64 i) { return S("Položka ") + IntToStr(i * 7919 % 1000003); }

// The lists of one size, filled once and kept for the process.
struct TLists {
  TNRLHashedStringList* hashed;
  TStringList* plain;
  TStringList* sorted;
};

TStringList* MakeList(TStringList* list, Integer n, bool sorted) {
  list->SetCapacity(n);
  list->SetDuplicates(dupAccept);  // the keys are distinct; no check while filling
  for (Integer i = 0; i < n; ++i) list->Add(Key(i));
  if (sorted) list->SetSorted(true);
  return list;
}

const TLists& ListsOf(Integer n, bool withPlain) {
  InitUnitsOnce();
  static std::map<Integer, TLists> lists;
  auto it = lists.find(n);
  if (it == lists.end()) {
    TLists l{};
    l.hashed = static_cast<TNRLHashedStringList*>(MakeList(New<TNRLHashedStringList>(), n, false));
    if (withPlain) {
      l.plain = MakeList(New<TStringList>(), n, false);
      l.sorted = MakeList(New<TStringList>(), n, true);
    }
    it = lists.emplace(n, l).first;
  }
  return it->second;
}

template <class F>
void Lookups(benchmark::State& state, F&& indexOf) {
  const Integer n = static_cast<Integer>(state.range(0));
  Int64 i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(indexOf(Key(i % n)));
    i += 97;
  }
}

void BM_HashedIndexOf(benchmark::State& state) {
  const TLists& l = ListsOf(static_cast<Integer>(state.range(0)), state.range(0) <= 10000);
  Lookups(state, [&](const String& k) { return l.hashed->IndexOf(k); });
  state.counters["buckets"] = l.hashed->CurrentHash()->BucketSize();
}
BENCHMARK(BM_HashedIndexOf)->Arg(1000)->Arg(10000)->Arg(1000000);

void BM_PlainIndexOf(benchmark::State& state) {
  const TLists& l = ListsOf(static_cast<Integer>(state.range(0)), true);
  Lookups(state, [&](const String& k) { return l.plain->IndexOf(k); });
}
BENCHMARK(BM_PlainIndexOf)->Arg(1000)->Arg(10000);

void BM_SortedFind(benchmark::State& state) {
  const TLists& l = ListsOf(static_cast<Integer>(state.range(0)), true);
  Lookups(state, [&](const String& k) {
    Integer index;
    return l.sorted->Find(k, index) ? index : -1;
  });
}
BENCHMARK(BM_SortedFind)->Arg(1000)->Arg(10000);

}  // namespace
