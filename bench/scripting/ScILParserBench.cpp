// Compiling source to the intermediate document under the tests' Pascal-like grammar: a
// program of 2,000 mixed statements (about 120 KB), compiled whole on each iteration, with
// the grammar selected once. Reported as source bytes per second; no target is set.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

#include "appservices/AppServicesUnits.h"
#include "runtime/RuntimeUnits.h"
#include "scripting/ScriptingUnits.h"
#include "scripting/uScILParser.h"
#include "scripting/uScScript.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Strings.h"
#include "sys/vcl/VclUnits.h"

namespace {
String CompileSource() {
  String s = u"program Bench;\r\nvar a, b, c: Integer; s: String = 'x';\r\nbegin\r\n";
  for (int i = 0; i < 500; ++i) {
    s += u"  a := b * (c - 1) + Items[i].Count div 2;\r\n";
    s += u"  if (a > 2) and not Done then Run(a, 'text'#13#10) else b := 0;\r\n";
    s += u"  for i := 1 to 10 do begin c += i; if c in [1..3, 7] then break end;\r\n";
    s += u"  case a of 1, 2: Log('small'); 3..9: Log('mid') else Log('big') end;\r\n";
  }
  return s + u"end.\r\n";
}

void BM_CompileToIL(benchmark::State& state) {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                             AppServicesUnits(), ScriptingUnits()});
  std::ifstream in(PM_SCRIPT_GRAMMARS "/PascalScript.xml", std::ios::binary);
  const std::string grammar((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (LanguageRegistry()->IndexOfName(u"PascalScript") < 0)
    LanguageRegistry()->Add(u"PascalScript=" + UTF8ToString(grammar));
  const String source = CompileSource();
  TscScript script;
  TscILParser parser(&script);
  parser.SelectLanguage(u"PascalScript");
  for (auto _ : state) {
    if (!parser.MakeILScript(source)) state.SkipWithError(StringToUTF8(script.ErrorMsg()).c_str());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
}  // namespace

BENCHMARK(BM_CompileToIL)->Unit(benchmark::kMillisecond);
