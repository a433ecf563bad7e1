// The code-completion parser on one unit of many declarations (constants, then classes with a
// method each), parsed whole on each iteration. Reported per declaration: the figures at
// 10,000 and 100,000 show that the time grows about tenfold, not a hundredfold.
#include <benchmark/benchmark.h>

#include <memory>

#include "scripting/uISParser.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"

namespace {
String Declarations(int64_t count, bool classes) {
  String s = u"unit Many;\ninterface\n";
  s += classes ? u"type\n" : u"const\n";
  for (int64_t i = 0; i < count; ++i) {
    const String n = IntToStr(static_cast<Integer>(i));
    s += classes ? u"  TC" + n + u" = class procedure Run" + n + u"; end;\n" : u"  C" + n + u" = " + n + u";\n";
  }
  return s + u"implementation\nend.\n";
}

void Run(benchmark::State& state, bool classes) {
  std::unique_ptr<TStringList> lines(New<TStringList>());
  lines->SetText(Declarations(state.range(0), classes));
  for (auto _ : state) {
    TCcPasPar parser;
    parser.Parse(lines.get(), u"Many", true);
    if (parser.RootEntity()->KindPars().Count() < state.range(0)) state.SkipWithError("declarations lost");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CompletionParseConstants(benchmark::State& state) { Run(state, false); }
void BM_CompletionParseClasses(benchmark::State& state) { Run(state, true); }
}  // namespace

BENCHMARK(BM_CompletionParseConstants)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompletionParseClasses)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
