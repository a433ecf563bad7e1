// A configuration file near the 4 MiB bound read into memory, in three layouts: a section on
// every line, one section of short keys, and the shortest entries there are ("a=b"). Reported
// with the peak of the heap during the read as a multiple of the file ("x_file", the counted
// allocations of this program): it should stay about 10 or below.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "sys/system/IniFiles.h"
#include "sys/system/Strings.h"

namespace {
std::atomic<size_t> gHeap{0}, gPeak{0};

// GCC inlines this into the deletes of other files and then takes free() for a mismatch with new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void Release(void* p) {
  if (p) gHeap -= malloc_usable_size(p);
  std::free(p);
}
#pragma GCC diagnostic pop

void Count(void* p) {
  const size_t now = gHeap += malloc_usable_size(p);
  size_t peak = gPeak.load();
  while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
  }
}
}  // namespace

void* operator new(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  Count(p);
  return p;
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }

namespace {
TBytes Layout(int kind) {
  std::string t;
  if (kind != 0) t = "[S]\n";
  for (int i = 0; t.size() < (4u << 20) - 32; ++i) {
    const std::string n = std::to_string(i);
    t += kind == 0 ? "[S" + n + "]\n" : kind == 1 ? "K" + n + "=1\n" : "a=b\n";
  }
  return TBytes(t.begin(), t.end());
}

void BM_ReadConfiguration(benchmark::State& state) {
  const TBytes bytes = Layout(static_cast<int>(state.range(0)));
  double factor = 0;
  for (auto _ : state) {
    const size_t before = gHeap.load();
    gPeak = before;
    {
      TOwned<TMemIniFile> ini(New<TMemIniFile>(String()));
      ini->LoadFromBytes(bytes);
      benchmark::DoNotOptimize(ini.get());
    }
    factor = static_cast<double>(gPeak.load() - before) / static_cast<double>(bytes.size());
  }
  state.counters["x_file"] = factor;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
}  // namespace

// 0: a section on every line; 1: one section of keys; 2: "a=b" lines.
BENCHMARK(BM_ReadConfiguration)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
