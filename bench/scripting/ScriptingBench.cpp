// The interpreter beside Lua 5.4 in the same run, three small programs on both sides: an
// integer loop (the sum of 1..1,000,000), string building (20,000 appends of one character,
// then the length) and function calls (a two-argument function called 200,000 times, and a
// recursive Fibonacci of 20). Ours are compiled once from source with the test grammar, Lua's
// chunk is loaded once; each iteration runs the program, so compile time counts on neither side.
// Targets: at least 0.4x of Lua for the loop, 0.25x for the calls, 0.2x for Fibonacci and 1x for
// the strings (against Lua's table.concat).
// Memory, printed after the run: heap allocations per pass of the integer loop (target none),
// the string program's peak heap against 4x the final string plus 1 MB, and the heap each
// built program holds (target under 64 KB).
#include <benchmark/benchmark.h>
#include <lua5.4/lua.hpp>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>

#include "appservices/AppServicesUnits.h"
#include "common/PeerRatio.h"
#include "runtime/RuntimeUnits.h"
#include "scripting/ScriptingUnits.h"
#include "scripting/uScILParser.h"
#include "scripting/uScScript.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Strings.h"
#include "sys/vcl/VclUnits.h"

// --- Heap accounting: every operator new of the process, counted while switched on ---

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long long> gAllocations{0}, gLive{0}, gPeak{0};
void Account(void* p) {
  if (!p || !gCounting.load(std::memory_order_relaxed)) return;
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  const long long live = gLive.fetch_add(static_cast<long long>(malloc_usable_size(p))) + malloc_usable_size(p);
  long long peak = gPeak.load();
  while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
  }
}
void Unaccount(void* p) {
  if (p && gCounting.load(std::memory_order_relaxed)) gLive.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}
struct TCounting {
  TCounting() {
    gAllocations = 0;
    gLive = 0;
    gPeak = 0;
    gCounting = true;
  }
  ~TCounting() { gCounting = false; }
};
}  // namespace

// GCC inlines these into the file's deletes and then takes free() for a mismatch with new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  Account(p);
  return p;
}
void operator delete(void* p) noexcept {
  Unaccount(p);
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  Unaccount(p);
  std::free(p);
}
#pragma GCC diagnostic pop

namespace {

// Lua's strings as its users build them: pieces gathered in a table and joined once by
// table.concat (appending with `..` copies the whole string each time, which no one writes).
const char* const kLua = R"(
function loop() local s = 0 for i = 1, 1000000 do s = s + i end return s end
function text() local t = {} for i = 1, 20000 do t[#t + 1] = "x" end return table.concat(t) end
function strings() return #text() end
function add(a, b) return a + b end
function calls() local t = 0 for i = 1, 200000 do t = add(t, i) end return t end
function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
)";

// --- Our programs, compiled from source with the test grammar ---

const Char* const kLoop = u"var sum: Variant; i: Integer;\r\n"
                          u"begin sum := 0; for i := 1 to 1000000 do sum += i end.";
const Char* const kStrings = u"var s: String; i: Integer;\r\n"
                             u"begin s := ''; for i := 1 to 20000 do s += 'x' end.";
const Char* const kCalls = u"function add(a, b): Variant; begin Result := a + b end;\r\n"
                           u"var t: Variant; i: Integer;\r\n"
                           u"begin t := 0; for i := 1 to 200000 do t := add(t, i) end.";
const Char* const kFib = u"function fib(n): Variant;\r\n"
                         u"begin if n < 2 then Result := n else Result := fib(n - 1) + fib(n - 2) end;\r\n"
                         u"var r: Variant;\r\n"
                         u"begin r := fib(20) end.";

struct TPrograms {
  TscScript* Loop = nullptr;
  TscScript* Strings = nullptr;
  TscScript* Calls = nullptr;
  TscScript* Fib = nullptr;
  TscCustomVariable* LoopSum = nullptr;
  TscStringVariable* Text = nullptr;
  TscCustomVariable* CallsTotal = nullptr;
  TscCustomVariable* FibResult = nullptr;
  long long BuiltBytes[4] = {};
  lua_State* L = nullptr;

  TPrograms() {
    InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                               AppServicesUnits(), ScriptingUnits()});
    std::ifstream in(PM_SCRIPT_GRAMMARS "/PascalScript.xml", std::ios::binary);
    const std::string grammar((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (LanguageRegistry()->IndexOfName(u"PascalScript") < 0)
      LanguageRegistry()->Add(u"PascalScript=" + UTF8ToString(grammar));
    Loop = Compiled(0, kLoop);
    Strings = Compiled(1, kStrings);
    Calls = Compiled(2, kCalls);
    Fib = Compiled(3, kFib);
    LoopSum = Loop->FindLocal(u"sum");
    Text = dynamic_cast<TscStringVariable*>(Strings->FindLocal(u"s"));
    CallsTotal = Calls->FindLocal(u"t");
    FibResult = Fib->FindLocal(u"r");
    L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, kLua);
  }
  ~TPrograms() {
    lua_close(L);
    for (TscScript* s : {Loop, Strings, Calls, Fib}) FreeObj(s);
  }
  // The host's type names, then the program; what the compiled program holds is counted.
  TscScript* Compiled(int slot, const Char* source) {
    auto* s = New<TscScript>(nullptr);
    s->AddType(u"Integer", svtInt);
    s->AddType(u"Variant", svtVariant);
    s->AddType(u"String", svtString);
    s->Lines()->SetText(source);
    TCounting count;
    if (!s->Compile()) {
      std::fprintf(stderr, "does not compile: %s at %s\n", StringToUTF8(s->ErrorMsg()).c_str(),
                   StringToUTF8(s->ErrorPos()).c_str());
      std::abort();
    }
    BuiltBytes[slot] = gLive.load();
    return s;
  }
};

TPrograms& P() {
  static TPrograms* p = new TPrograms;  // lives to the end of the process
  return *p;
}

long long RunLua(const char* function, lua_Integer arg = -1) {
  lua_State* L = P().L;
  lua_getglobal(L, function);
  const int args = arg >= 0 ? 1 : 0;
  if (args) lua_pushinteger(L, arg);
  lua_call(L, args, 1);
  const long long r = lua_tointeger(L, -1);
  lua_pop(L, 1);
  return r;
}

// The string Lua built, to check it is ours character for character.
String LuaText() {
  lua_State* L = P().L;
  lua_getglobal(L, "text");
  lua_call(L, 0, 1);
  size_t n = 0;
  const char* s = lua_tolstring(L, -1, &n);
  String r = UTF8ToString(std::string_view(s, n));
  lua_pop(L, 1);
  return r;
}

void BM_IntegerLoop_Ours(benchmark::State& state) {
  for (auto _ : state) {
    P().Loop->Execute();
    benchmark::DoNotOptimize(P().LoopSum->GetValue());
  }
}
void BM_IntegerLoop_Lua(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RunLua("loop"));
}
void BM_Strings_Ours(benchmark::State& state) {
  for (auto _ : state) {
    P().Strings->Execute();
    benchmark::DoNotOptimize(P().Text->Str().size());
  }
}
void BM_Strings_Lua(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RunLua("strings"));
}
void BM_Calls_Ours(benchmark::State& state) {
  for (auto _ : state) {
    P().Calls->Execute();
    benchmark::DoNotOptimize(P().CallsTotal->GetValue());
  }
}
void BM_Calls_Lua(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RunLua("calls"));
}
void BM_Fibonacci_Ours(benchmark::State& state) {
  for (auto _ : state) {
    P().Fib->Execute();
    benchmark::DoNotOptimize(P().FibResult->GetValue());
  }
}
void BM_Fibonacci_Lua(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RunLua("fib", 20));
}

BENCHMARK(BM_IntegerLoop_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegerLoop_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strings_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strings_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Calls_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Calls_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fibonacci_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fibonacci_Lua)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_IntegerLoop_Ours, BM_IntegerLoop_Lua);
PM_PEER_RATIO(BM_Strings_Ours, BM_Strings_Lua);
PM_PEER_RATIO(BM_Calls_Ours, BM_Calls_Lua);
PM_PEER_RATIO(BM_Fibonacci_Ours, BM_Fibonacci_Lua);

// The memory figures, and whether both sides computed the same results.
void BM_Memory_Report(benchmark::State& state) {
  TPrograms& p = P();
  long long perPass = 0, peak = 0;
  for (auto _ : state) {
    {
      TCounting count;
      p.Loop->Execute();
      perPass = gAllocations.load();
    }
    {
      TCounting count;
      p.Strings->Execute();
      peak = gPeak.load();
    }
  }
  p.Calls->Execute();
  p.Fib->Execute();
  const long long text = static_cast<long long>(p.Text->Str().size() * sizeof(Char));
  state.counters["loop_allocs_per_pass"] = static_cast<double>(perPass) / 1000000.0;
  state.counters["strings_peak_KB"] = static_cast<double>(peak) / 1024.0;
  state.counters["strings_bound_KB"] = static_cast<double>(4 * text + 1024 * 1024) / 1024.0;
  state.counters["built_max_KB"] =
      static_cast<double>(std::max({p.BuiltBytes[0], p.BuiltBytes[1], p.BuiltBytes[2], p.BuiltBytes[3]})) / 1024.0;
  state.counters["same_results"] = p.LoopSum->GetValue().AsInt64() == RunLua("loop") &&
                                           p.Text->Str() == LuaText() &&
                                           p.CallsTotal->GetValue().AsInt64() == RunLua("calls") &&
                                           p.FibResult->GetValue().AsInt64() == RunLua("fib", 20)
                                       ? 1
                                       : 0;
}
BENCHMARK(BM_Memory_Report)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
