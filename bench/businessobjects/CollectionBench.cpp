// A data collection of 200,000 items beside a std::vector of (key, ID) structs under the same
// comparison (the peer): a sort by the key, then 200,000 IndexOfKey of present keys; for text
// keys (Czech words with numbers, the user's collation ignoring case) and for integer keys.
// The items answer their key and ID from fields through the virtual readers, as moniker items
// answer from their moniker. The peer sorts with std::stable_sort (ID as tie-break) and
// searches with std::lower_bound. Targets: sorting at most 2x the peer's time, key search at
// most 2x. For text keys a second peer sorts ICU sort keys taken once per key.
// Figures: docs/performance-businessobjects.md.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "businessobjects/BusinessObjectsUnits.h"
#include "backend/iBusinessFields.h"
#include "businessobjects/uDataCol.h"
#include "SortKeyPeer.h"
#include "common/PeerRatio.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Strings.h"

// Named: the benchmarks of a folder are compiled together.
namespace collection_bench {

// Times a sort and a series of key searches on a data collection, and the same work on two plain
// vectors. The data comes from one generator with a fixed seed and is kept in static storage, so
// the collection and its peers work on identical keys, IDs and sought keys. The vectors must be
// sorted before they are searched, and the collection is switched to sorted for the same reason.
// The sort-key peer first proves, outside the timing, that it gives the collection's order and
// search results; if it does not, the benchmark is skipped with an error.
constexpr Integer kItems = 200000;

void InitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits(), PersistenceUnits(),
                             BackendUnits(), BusinessObjectsUnits()});
}

// Holds its key and ID as plain strings and hands out copies. Loading, saving and deleting do
// nothing, as the items exist in memory only.
class TBenchItem : public TPmDataItem {
 public:
  TBenchItem(const String& AID, const String& AKey) : fID(AID), fKey(AKey) {}
  String GetKey() override { return fKey; }
  String GetID() override { return fID; }
  void GetFieldValues(TPmParameters*) override {}
  void SetFieldValues(TPmParameters*) override {}
  void Refresh() override {}
  void Save() override {}
  void Delete() override {}

 private:
  String fID, fKey;
};

struct TKeys {
  std::vector<String> keys, ids, seeks;
};

// Builds the set on the first call for its kind and returns the same object afterwards, so the
// reference stays valid for the whole process. Slot 0 holds the text keys and slot 1 the integer
// keys. Filling is not timed because the benchmarks call this before their loops.
const TKeys& KeysOf(bool integers) {
  static TKeys sets[2];
  TKeys& k = sets[integers];
  if (!k.keys.empty()) return k;
  static const char16_t* const kWords[] = {u"Účetní doklad", u"Faktura přijatá", u"Čtvrtletní přehled",
                                           u"Skladová karta", u"Objednávka", u"Dodací list", u"Pokladní doklad",
                                           u"Řádek zakázky", u"Šarže", u"Žádanka", u"Chladnička", u"Hrnek"};
  // A fixed, nonzero start: the same keys come out in every run, and a zero state would stay zero
  // under the shifts and xors below.
  uint64_t seed = 88172645463325252ull;
  auto next = [&] {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    return seed;
  };
  for (Integer i = 0; i < kItems; ++i) {
    // One draw makes one key. With r = 1000 the integer key is "1000"; the text key takes word
    // 1000 % 12 = 4 and number 1000 >> 8 = 3, giving "Objednávka 3". The shift takes the number
    // from other bits than the lowest eight.
    uint64_t r = next();
    // The IDs run from F1000000 to F1199999. They are unique and equally long, so their text order
    // is the insertion order, which makes them a clear tie-break for duplicate keys. Integer keys
    // are bound to repeat: 200,000 items share 150,000 values.
    k.ids.push_back(u"F" + IntToStr(1000000 + i));
    if (integers)
      k.keys.push_back(IntToStr(static_cast<Int64>(r % 150000)));
    else
      k.keys.push_back(String(kWords[r % 12]) + u" " + IntToStr(static_cast<Int64>((r >> 8) % 20000)));
  }
  // Drawn only after the key list is complete, so each sought key is present; the same key may be
  // drawn more than once.
  for (Integer i = 0; i < kItems; ++i) k.seeks.push_back(k.keys[next() % kItems]);
  return k;
}

TPmKeyDataType TypeOf(const benchmark::State& state) { return state.range(0) ? ktInteger : ktString; }

// Sets the key type before the first item goes in and leaves the sorting to the caller, because
// one benchmark times the sort itself and the others need it done beforehand.
IPtr<TPmDataCollection> Collection(const TKeys& k, TPmKeyDataType type) {
  IPtr<TPmDataCollection> c(New<TPmDataCollection>());
  c->SetKeyDataType(type);
  for (Integer i = 0; i < kItems; ++i) c->AddItem(new TBenchItem(k.ids[i], k.keys[i]));
  return c;
}

struct TPeerRow {
  String Key, ID;
};

std::vector<TPeerRow> PeerRows(const TKeys& k) {
  std::vector<TPeerRow> v;
  v.reserve(kItems);
  for (Integer i = 0; i < kItems; ++i) v.push_back({k.keys[i], k.ids[i]});
  return v;
}

// Equal keys fall back to the ID. As the IDs are unique, no two rows compare equal and there is
// just one correct order, which makes the results comparable.
void PeerSort(std::vector<TPeerRow>& v, TPmKeyDataType type) {
  std::stable_sort(v.begin(), v.end(), [type](const TPeerRow& a, const TPeerRow& b) {
    Integer c = CfxBusinessKey::Compare(type, a.Key, b.Key);
    if (c == 0) c = CompareText(a.ID, b.ID);
    return c < 0;
  });
}

// A sorted collection would be no fair input for a second sort, so each iteration builds a new
// one. Both the building and the release of the 200,000 items happen while the timer is paused.
void BM_CollectionSort(benchmark::State& state) {
  InitUnitsOnce();
  const TKeys& k = KeysOf(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    IPtr<TPmDataCollection> c = Collection(k, TypeOf(state));
    state.ResumeTiming();
    c->SortItems();
    benchmark::DoNotOptimize(c->GetItem(0));
    state.PauseTiming();
    c = nullptr;
    state.ResumeTiming();
  }
}

void BM_PeerSort(benchmark::State& state) {
  InitUnitsOnce();
  const TKeys& k = KeysOf(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<TPeerRow> v = PeerRows(k);
    state.ResumeTiming();
    PeerSort(v, TypeOf(state));
    benchmark::DoNotOptimize(v.data());
  }
}

void BM_CollectionIndexOfKey(benchmark::State& state) {
  InitUnitsOnce();
  const TKeys& k = KeysOf(state.range(0));
  IPtr<TPmDataCollection> c = Collection(k, TypeOf(state));
  // Done before the timed loop, so that the loop measures searches and not the sort.
  c->SetSorted(true);
  for (auto _ : state) {
    Int64 sum = 0;
    for (const String& s : k.seeks) {
      Integer i = c->IndexOfKey(s, false, false);
      if (i < 0) state.SkipWithError("key not found");
      // The positions are summed and the sum handed to DoNotOptimize, so the compiler cannot drop
      // the searches.
      sum += i;
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_PeerLowerBound(benchmark::State& state) {
  InitUnitsOnce();
  const TKeys& k = KeysOf(state.range(0));
  const TPmKeyDataType type = TypeOf(state);
  std::vector<TPeerRow> v = PeerRows(k);
  PeerSort(v, type);
  for (auto _ : state) {
    Int64 sum = 0;
    for (const String& s : k.seeks) {
      // Compares by key alone, so among duplicates the search stops at the first row, which after
      // PeerSort is the one with the lowest ID.
      auto it = std::lower_bound(v.begin(), v.end(), s, [type](const TPeerRow& e, const String& x) {
        return CfxBusinessKey::Compare(type, e.Key, x) < 0;
      });
      if (it == v.end()) state.SkipWithError("key not found");
      sum += it - v.begin();
    }
    benchmark::DoNotOptimize(sum);
  }
}

// The second peer for text keys: each key's ICU sort key taken once, then the same stable
// sort over bytes (ID as tie-break) and searches by the sought key's sort key.
struct TKeyPeerRow {
  // Raw bytes, not text. std::string compares them as unsigned values, which is what the order of
  // ICU sort keys relies on.
  std::string SortKey;
  String ID;
};

// Taking the sort keys is part of this function and so part of the measured sort time.
std::vector<TKeyPeerRow> SortKeyPeerSort(const TKeys& k) {
  std::vector<TKeyPeerRow> v;
  v.reserve(kItems);
  for (Integer i = 0; i < kItems; ++i) v.push_back({sort_key_peer::SortKey(k.keys[i]), k.ids[i]});
  std::stable_sort(v.begin(), v.end(), [](const TKeyPeerRow& a, const TKeyPeerRow& b) {
    const int c = a.SortKey.compare(b.SortKey);
    return c != 0 ? c < 0 : CompareText(a.ID, b.ID) < 0;
  });
  return v;
}

// Returns the sum of the positions found, which serves both as the result kept from the optimiser
// and as the figure checked against the collection.
Int64 SortKeyPeerSearches(benchmark::State& state, const std::vector<TKeyPeerRow>& v, const TKeys& k) {
  Int64 sum = 0;
  for (const String& s : k.seeks) {
    const std::string key = sort_key_peer::SortKey(s);
    auto it = std::lower_bound(v.begin(), v.end(), key, [](const TKeyPeerRow& e, const std::string& x) { return e.SortKey < x; });
    if (it == v.end()) state.SkipWithError("key not found");
    sum += it - v.begin();
  }
  return sum;
}

void BM_SortKeyPeerSort(benchmark::State& state) {
  InitUnitsOnce();
  const TKeys& k = KeysOf(false);
  {
    IPtr<TPmDataCollection> c = Collection(k, ktString);
    c->SortItems();
    const std::vector<TKeyPeerRow> v = SortKeyPeerSort(k);
    // Compares the two orders position by position through the IDs; being unique, they also reveal
    // duplicates that were placed differently.
    for (Integer i = 0; i < kItems; ++i)
      if (c->GetItem(i)->GetID() != v[static_cast<size_t>(i)].ID) return state.SkipWithError("the sort keys order otherwise");
  }
  for (auto _ : state) {
    std::vector<TKeyPeerRow> v = SortKeyPeerSort(k);
    benchmark::DoNotOptimize(v.data());
    state.PauseTiming();
    // Swapping with an empty vector frees the rows while the timer is paused.
    std::vector<TKeyPeerRow>().swap(v);
    state.ResumeTiming();
  }
}

void BM_SortKeyPeerLowerBound(benchmark::State& state) {
  InitUnitsOnce();
  const TKeys& k = KeysOf(false);
  const std::vector<TKeyPeerRow> v = SortKeyPeerSort(k);
  {
    IPtr<TPmDataCollection> c = Collection(k, ktString);
    c->SetSorted(true);
    Int64 sum = 0;
    for (const String& s : k.seeks) sum += c->IndexOfKey(s, false, false);
    // The sums agree when both sides choose the same position among duplicate keys, not merely an
    // equal key.
    if (sum != SortKeyPeerSearches(state, v, k)) return state.SkipWithError("the sort keys found other items");
  }
  for (auto _ : state) benchmark::DoNotOptimize(SortKeyPeerSearches(state, v, k));
}

}  // namespace collection_bench

using namespace collection_bench;

// Argument 0: text keys; 1: integer keys.
BENCHMARK(BM_CollectionSort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_PeerSort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_CollectionIndexOfKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_PeerLowerBound)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
// The two sort-key benchmarks use the text keys whatever the argument; 0 gives them the same
// argument as the text runs of the others.
BENCHMARK(BM_SortKeyPeerSort)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_SortKeyPeerLowerBound)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
PM_PEER_RATIO(BM_CollectionSort, BM_PeerSort);
PM_PEER_RATIO(BM_CollectionSort, BM_SortKeyPeerSort);
PM_PEER_RATIO(BM_CollectionIndexOfKey, BM_SortKeyPeerLowerBound);
PM_PEER_RATIO(BM_CollectionIndexOfKey, BM_PeerLowerBound);
