/*
 * Times Format filling a text, an integer and a two-decimal number into one pattern, and the copy
 * and destruction of a Variant holding a string.
 */
#include <benchmark/benchmark.h>

#include "sys/system/Format.h"
#include "sys/system/Variant.h"

static void BM_FormatMixed(benchmark::State& state) {
  const String name = u"Quarnel";
  for (auto _ : state) benchmark::DoNotOptimize(Format(u"%s: %d items, %.2f total", {name, 42, 1234.5}));
}
BENCHMARK(BM_FormatMixed);

static void BM_VariantStringCopy(benchmark::State& state) {
  Variant v(String(u"a string that is shared, not copied"));
  for (auto _ : state) {
    Variant c = v;
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_VariantStringCopy);
