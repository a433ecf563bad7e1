// The key index beside a sorted std::vector of (std::u16string, intptr_t) under the same
// comparison (the peer): a build of 1,000,000 keys in one bracket, 1,000,000 exact seeks of
// present keys and 100,000 partial seeks; for text keys (Czech words with numbers, the
// user's collation ignoring case, duplicates on) and for integer keys (both sides convert
// the texts by the same rule). Targets: build at most 1.5x the peer's time, seeks at most 2x;
// integer keys at most 2x. For text keys a second peer sorts and seeks ICU sort keys taken
// once per key. Figures: docs/performance-businessobjects.md.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "businessobjects/BusinessObjectsUnits.h"
#include "businessobjects/uIndexes.h"
#include "SortKeyPeer.h"
#include "common/PeerRatio.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Strings.h"

namespace {

// Times building a key index, exact seeks and seeks by a prefix, with the same work done on sorted
// vectors. Each key is stored with its insertion position as the reference, and the peers use that
// reference to order duplicates. The data is generated once per key kind and shared by the
// benchmarks. The seek benchmarks build their index or vector before the loop, as a binary search
// needs finished, sorted data. The sort-key peer is compared with the index before it is timed,
// and skips with an error if they differ.
constexpr Integer kKeys = 1000000, kSeeks = 1000000, kPartialSeeks = 100000;

void InitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits(), PersistenceUnits(),
                             BackendUnits(), BusinessObjectsUnits()});
}

struct TKeys {
  std::vector<String> keys;      // in insertion order; duplicates among them
  std::vector<String> seeks;     // present keys, in another order
  std::vector<String> prefixes;  // beginnings of present keys
};

// Fills the set for one kind on the first call and returns the same set later. Duplicates are
// certain in both kinds: 1,000,000 keys are drawn from 700,000 integers, or from 24 * 40,000 =
// 960,000 texts.
const TKeys& KeysOf(bool integers) {
  static TKeys sets[2];
  TKeys& k = sets[integers];
  if (!k.keys.empty()) return k;
  static const char16_t* const kWords[] = {u"Účetní doklad",   u"Faktura přijatá", u"Čtvrtletní přehled",
                                           u"Skladová karta",  u"Objednávka",      u"Dodací list",
                                           u"Pokladní doklad", u"Řádek zakázky",   u"Šarže",
                                           u"Žádanka",         u"Chladnička",      u"Hrnek",
                                           u"Cihla",           u"Ďábel",           u"Ťuhýk",
                                           u"Ňadro",           u"Ústředí",         u"Zálohová faktura",
                                           u"Výdejka",         u"Příjemka",        u"Inventura",
                                           u"Dobropis",        u"Vrubopis",        u"Kniha jízd"};
  uint64_t seed = 88172645463325252ull;
  auto next = [&] {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    return seed;
  };
  k.keys.reserve(kKeys);
  for (Integer i = 0; i < kKeys; ++i) {
    uint64_t r = next();
    if (integers)
      k.keys.push_back(IntToStr(static_cast<Int64>(r % 700000)));
    else
      k.keys.push_back(String(kWords[r % 24]) + u" " + IntToStr(static_cast<Int64>((r >> 8) % 40000)));
  }
  // The generator runs on from where the keys left off, so the seeks jump about in the list
  // instead of following the insertion order.
  for (Integer i = 0; i < kSeeks; ++i) k.seeks.push_back(k.keys[next() % kKeys]);
  for (Integer i = 0; i < kPartialSeeks; ++i) {
    const String& key = k.keys[next() % kKeys];
    // Keeps two thirds of the key, rounded down: "Hrnek 123" has 9 characters, 9 * 2 / 3 = 6,
    // which leaves "Hrnek " with its space. The lower bound of 1 rules out an empty prefix.
    k.prefixes.push_back(key.substr(0, std::max<size_t>(1, key.size() * 2 / 3)));
  }
  return k;
}

// The peer's comparisons: the same functions the index binds for the key data type.
Integer TextOrder(const String& a, const String& b) { return CompareStringSort(a, b, true, true); }
// Orders by number, so "9" comes before "10". An empty or unreadable text counts as 2147483647 and
// so sorts after the generated keys, which stay below 700,000. The result comes from comparisons,
// as a subtraction could overflow.
Integer IntegerOrder(const String& a, const String& b) {
  Integer x = 0, y = 0;
  if (a.empty() || !TryStrToInt(a, x)) x = 2147483647;
  if (b.empty() || !TryStrToInt(b, y)) y = 2147483647;
  return x < y ? -1 : (x > y ? 1 : 0);
}

using TPeer = std::vector<std::pair<std::u16string, intptr_t>>;

// std::sort does not keep equal elements in order, so the reference decides between equal keys. A
// key inserted at positions 5 and 9 therefore stands as 5, then 9.
TPeer PeerBuild(const TKeys& k, Integer (*order)(const String&, const String&)) {
  TPeer v;
  v.reserve(k.keys.size());
  for (size_t i = 0; i < k.keys.size(); ++i) v.emplace_back(k.keys[i], static_cast<intptr_t>(i));
  std::sort(v.begin(), v.end(), [order](const auto& x, const auto& y) {
    Integer c = order(x.first, y.first);
    return c != 0 ? c < 0 : x.second < y.second;
  });
  return v;
}

// The key type is set before any key is added, since it decides how keys compare. All keys go in
// between BeginBuild and EndBuild, and the index is returned only after the bracket is closed,
// ready for seeks.
std::unique_ptr<TPmIndex> IndexBuild(const TKeys& k, TPmKeyDataType type) {
  auto index = std::make_unique<TPmIndex>(false);
  index->SetKeyDataType(type);
  // Room for a tenth more than the number of keys: 1,000,000 + 100,000 = 1,100,000.
  index->SetCapacity(static_cast<Integer>(k.keys.size() + k.keys.size() / 10));
  index->BeginBuild();
  for (size_t i = 0; i < k.keys.size(); ++i) index->AddKey(k.keys[i], static_cast<NativeInt>(i));
  index->EndBuild();
  return index;
}

TPmKeyDataType TypeOf(const benchmark::State& state) { return state.range(0) ? ktInteger : ktString; }
// Must choose by the same argument as TypeOf, or the peer would order its keys by another rule
// than the index. Both functions have the same signature, so the result is a plain function
// pointer.
auto OrderOf(const benchmark::State& state) { return state.range(0) ? &IntegerOrder : &TextOrder; }

void BM_IndexBuild(benchmark::State& state) {
  InitUnitsOnce();
  const TKeys& k = KeysOf(state.range(0));
  for (auto _ : state) {
    auto index = IndexBuild(k, TypeOf(state));
    benchmark::DoNotOptimize(index->Count());
    state.PauseTiming();
    // The index is destroyed while the timer is paused, so only the build counts.
    index.reset();
    state.ResumeTiming();
  }
}

void BM_PeerBuild(benchmark::State& state) {
  InitUnitsOnce();
  const TKeys& k = KeysOf(state.range(0));
  for (auto _ : state) {
    TPeer v = PeerBuild(k, OrderOf(state));
    benchmark::DoNotOptimize(v.data());
    state.PauseTiming();
    TPeer().swap(v);
    state.ResumeTiming();
  }
}

void BM_IndexSeek(benchmark::State& state) {
  InitUnitsOnce();
  const TKeys& k = KeysOf(state.range(0));
  auto index = IndexBuild(k, TypeOf(state));
  for (auto _ : state) {
    NativeInt ref = 0, sum = 0;
    for (const String& s : k.seeks) {
      if (!index->SeekKey(s, ref)) state.SkipWithError("key not found");
      // Summing the references makes the loop depend on each seek's result.
      sum += ref;
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_PeerSeek(benchmark::State& state) {
  InitUnitsOnce();
  const TKeys& k = KeysOf(state.range(0));
  const TPeer v = PeerBuild(k, OrderOf(state));
  auto order = OrderOf(state);
  for (auto _ : state) {
    intptr_t sum = 0;
    for (const String& s : k.seeks) {
      auto it = std::lower_bound(v.begin(), v.end(), s,
                                 [order](const auto& e, const String& x) { return order(e.first, x) < 0; });
      // The end test comes first because the end iterator must not be dereferenced. lower_bound
      // only finds the first entry not below the key, so equality is tested separately; among
      // duplicates this is the entry with the lowest reference.
      if (it == v.end() || order(it->first, s) != 0) state.SkipWithError("key not found");
      sum += it->second;
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_IndexPartialSeek(benchmark::State& state) {
  InitUnitsOnce();
  const TKeys& k = KeysOf(false);
  auto index = IndexBuild(k, ktString);
  for (auto _ : state) {
    NativeInt ref = 0, sum = 0;
    String found;
    for (const String& s : k.prefixes) {
      // The options are passed as a bit mask, here with only the sfPartial bit set. The key that
      // was matched comes back in found, its reference in ref.
      if (!index->SeekKeyEx(s, found, ref, 1u << sfPartial)) state.SkipWithError("prefix not found");
      sum += ref;
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_PeerPartialSeek(benchmark::State& state) {
  InitUnitsOnce();
  const TKeys& k = KeysOf(false);
  const TPeer v = PeerBuild(k, &TextOrder);
  for (auto _ : state) {
    intptr_t sum = 0;
    for (const String& s : k.prefixes) {
      auto it = std::lower_bound(v.begin(), v.end(), s, [](const auto& e, const String& x) {
        // Cuts a longer entry to the length of the prefix before comparing. For the prefix "Hrnek
        // " the entry "Hrnek 123" is cut to "Hrnek ", compares equal and is not below it, so the
        // search settles on the first such entry. Shorter entries are compared whole.
        return TextOrder(e.first.size() > x.size() ? e.first.substr(0, x.size()) : e.first, x) < 0;
      });
      if (it == v.end()) state.SkipWithError("prefix not found");
      sum += it->second;
    }
    benchmark::DoNotOptimize(sum);
  }
}

// The second peer for text keys: each key's ICU sort key taken once, then the same sort and
// seeks over bytes (a sought key's sort key taken per seek).
using TKeyPeer = std::vector<std::pair<std::string, intptr_t>>;

TKeyPeer SortKeyPeerBuild(const TKeys& k) {
  TKeyPeer v;
  v.reserve(k.keys.size());
  for (size_t i = 0; i < k.keys.size(); ++i) v.emplace_back(sort_key_peer::SortKey(k.keys[i]), static_cast<intptr_t>(i));
  // The default order of pairs compares the key bytes first and then the reference, the same
  // tie-break as in PeerBuild.
  std::sort(v.begin(), v.end());
  return v;
}

// The references in the index's order, to check the sort-key peer against it.
std::vector<intptr_t> IndexOrder(TPmIndex& index) {
  std::vector<intptr_t> refs;
  String key;
  NativeInt ref = 0;
  // The walk stops as soon as either call answers false, so an index without a first key gives an
  // empty list.
  for (bool more = index.FirstKey(key, ref); more; more = index.NextKey(key, ref)) refs.push_back(ref);
  return refs;
}

void BM_SortKeyPeerBuild(benchmark::State& state) {
  InitUnitsOnce();
  const TKeys& k = KeysOf(false);
  {
    std::vector<intptr_t> refs;
    for (const auto& e : SortKeyPeerBuild(k)) refs.push_back(e.second);
    // The temporary index lives until the end of the whole condition, so the reference passed to
    // IndexOrder stays valid. The lists match only if duplicates stand in the same order too.
    if (refs != IndexOrder(*IndexBuild(k, ktString))) return state.SkipWithError("the sort keys order otherwise");
  }
  for (auto _ : state) {
    TKeyPeer v = SortKeyPeerBuild(k);
    benchmark::DoNotOptimize(v.data());
    state.PauseTiming();
    TKeyPeer().swap(v);
    state.ResumeTiming();
  }
}

// Converts each sought text to its sort key inside the loop, so that cost belongs to the seek.
// Equal bytes take the place of a comparison result of zero.
intptr_t SortKeyPeerSeeks(benchmark::State& state, const TKeyPeer& v, const TKeys& k) {
  intptr_t sum = 0;
  for (const String& s : k.seeks) {
    const std::string key = sort_key_peer::SortKey(s);
    auto it = std::lower_bound(v.begin(), v.end(), key, [](const auto& e, const std::string& x) { return e.first < x; });
    if (it == v.end() || it->first != key) state.SkipWithError("key not found");
    sum += it->second;
  }
  return sum;
}

void BM_SortKeyPeerSeek(benchmark::State& state) {
  InitUnitsOnce();
  const TKeys& k = KeysOf(false);
  const TKeyPeer v = SortKeyPeerBuild(k);
  {
    auto index = IndexBuild(k, ktString);
    NativeInt ref = 0, sum = 0;
    // A missed key adds -1 instead of whatever an earlier seek left in ref. Equal sums mean that
    // both sides chose matching entries among the duplicates as well.
    for (const String& s : k.seeks) sum += index->SeekKey(s, ref) ? ref : -1;
    if (sum != SortKeyPeerSeeks(state, v, k)) return state.SkipWithError("the sort keys found other entries");
  }
  for (auto _ : state) benchmark::DoNotOptimize(SortKeyPeerSeeks(state, v, k));
}

}  // namespace

// Argument 0: text keys; 1: integer keys.
BENCHMARK(BM_IndexBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_PeerBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_IndexSeek)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_PeerSeek)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
// The partial seeks take no argument, as they run on text keys only.
BENCHMARK(BM_IndexPartialSeek)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_PeerPartialSeek)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
// Builds run two iterations per repetition and seeks one, since a single seek iteration already
// makes 1,000,000 seeks.
BENCHMARK(BM_SortKeyPeerBuild)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_SortKeyPeerSeek)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
PM_PEER_RATIO(BM_IndexBuild, BM_PeerBuild);
PM_PEER_RATIO(BM_IndexBuild, BM_SortKeyPeerBuild);
PM_PEER_RATIO(BM_IndexSeek, BM_SortKeyPeerSeek);
PM_PEER_RATIO(BM_IndexSeek, BM_PeerSeek);
PM_PEER_RATIO(BM_IndexPartialSeek, BM_PeerPartialSeek);
