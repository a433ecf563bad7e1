/*
 * Times short Czech text converted to and from AnsiString, a text comparison, and filling a sorted
 * string list; inputs other than the list's are built before the loop.
 */
#include <benchmark/benchmark.h>

#include "sys/system/Encoding.h"
#include "sys/system/LocaleText.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"

static void BM_StringToAnsiShort(benchmark::State& state) {
  const String s = S("Příliš žluťoučký kůň");
  for (auto _ : state) benchmark::DoNotOptimize(StringToAnsi(s));
}
BENCHMARK(BM_StringToAnsiShort);

static void BM_AnsiToStringShort(benchmark::State& state) {
  const AnsiString a = StringToAnsi(S("Příliš žluťoučký kůň"));
  for (auto _ : state) benchmark::DoNotOptimize(AnsiToString(a));
}
BENCHMARK(BM_AnsiToStringShort);

static void BM_AnsiCompareText(benchmark::State& state) {
  // The first letters differ only in case; the texts part at the ninth character.
  const String a = S("chata u lesa"), b = S("Chata u řeky");
  for (auto _ : state) benchmark::DoNotOptimize(AnsiCompareText(a, b));
}
BENCHMARK(BM_AnsiCompareText);

static void BM_SortedStringListAdd(benchmark::State& state) {
  for (auto _ : state) {
    TOwned<TStringList> l(New<TStringList>());
    l->SetSorted(true);
    // Scatters the insertions without repeats: 0, 7919, 15838, and at i = 13 102947 wraps to 2944.
    for (int i = 0; i < state.range(0); ++i) l->Add(IntToStr(static_cast<Int64>((i * 7919) % 100003)));
    benchmark::DoNotOptimize(l->Count());
  }
}
BENCHMARK(BM_SortedStringListAdd)->Arg(1000);
