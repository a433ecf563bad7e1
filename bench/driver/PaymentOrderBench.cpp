// The payment order through the module's export, as a host sends it: 20 MB and 200 MB of empty
// elements (the worst shape for the document's tree), and one above the 256 MiB bound. Each
// runs in a child of its own, the module loaded there first; the counters give the growth of
// the peak resident size while the order is sent, in MB and per byte of the order (the target
// is at most 8), the one above the bound its time (answered at once).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/mman.h>

#include <cstdint>
#include <string>

#include "common/Resident.h"

namespace {
using TSendPaymentOrder = int32_t (*)(const void*, int32_t);

std::string EmptyElements(size_t bytes) {
  std::string s = "<r>";
  s.reserve(bytes + 8);
  while (s.size() < bytes) s += "<e/>";
  return s + "</r>";
}

void OrderPeak(benchmark::State& state) {
  const std::string order = EmptyElements(static_cast<size_t>(state.range(0)) * 1000 * 1000);
  double peak = 0;
  for (auto _ : state) {
    TSendPaymentOrder send = nullptr;
    const long long grown = PeakGrowthInChild(
        [&] {
          if (send) benchmark::DoNotOptimize(send(order.data(), static_cast<int32_t>(order.size())));
        },
        [&] {
          if (void* lib = dlopen(PM_MODULE_PATH, RTLD_NOW | RTLD_LOCAL))
            send = reinterpret_cast<TSendPaymentOrder>(dlsym(lib, "SendPaymentOrder"));
        });
    if (grown < 0) state.SkipWithError("no figure from the child");
    peak = static_cast<double>(grown);
  }
  state.counters["order_MB"] = static_cast<double>(order.size()) / 1e6;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_per_order_byte"] = peak / static_cast<double>(order.size());
}
BENCHMARK(OrderPeak)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

void OrderAboveTheBound(benchmark::State& state) {
  void* lib = dlopen(PM_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  auto send = lib ? reinterpret_cast<TSendPaymentOrder>(dlsym(lib, "SendPaymentOrder")) : nullptr;
  const size_t size = (256u << 20) + 1;
  void* order = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (!send || order == MAP_FAILED) {
    state.SkipWithError("no module or no mapping");
  } else {
    for (auto _ : state) benchmark::DoNotOptimize(send(order, static_cast<int32_t>(size)));
  }
  if (order != MAP_FAILED) munmap(order, size);
  if (lib) dlclose(lib);
}
BENCHMARK(OrderAboveTheBound)->Unit(benchmark::kMicrosecond);
}  // namespace
