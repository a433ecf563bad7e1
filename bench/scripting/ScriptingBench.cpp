// The interpreter beside Lua 5.4 in the same run, three small programs on both sides: an
// integer loop (the sum of 1..1,000,000), string building (20,000 appends of one character,
// then the length) and function calls (a two-argument function called 200,000 times, and a
// recursive Fibonacci of 20). Ours are trees built once by the helper below, Lua's chunk is
// loaded once; each iteration runs the program, so compile time counts on neither side.
// Targets: at least 0.2x of Lua for the loop and the strings, 0.1x for the calls.
// Memory, printed after the run: heap allocations per pass of the integer loop (target none),
// the string program's peak heap against 4x the final string plus 1 MB, and the heap each
// built program holds (target under 64 KB).
#include <benchmark/benchmark.h>
#include <lua5.4/lua.hpp>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "appservices/AppServicesUnits.h"
#include "common/PeerRatio.h"
#include "runtime/RuntimeUnits.h"
#include "scripting/ScriptingUnits.h"
#include "scripting/uScExpressions.h"
#include "scripting/uScScript.h"
#include "scripting/uScStatements.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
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

namespace {

const char* const kLua = R"(
function loop() local s = 0 for i = 1, 1000000 do s = s + i end return s end
function strings() local s = "" for i = 1, 20000 do s = s .. "x" end return #s end
function add(a, b) return a + b end
function calls() local t = 0 for i = 1, 200000 do t = add(t, i) end return t end
function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
)";

// --- Programs built as trees (the tree builder will compile them from source) ---

struct TBuild {
  TscScript* s;
  TscVariable* Var(TscScript* scope, const String& name, TscVarType typ) {
    auto* v = New<TscVariable>(name, typ, u"");
    scope->Add(name, v);
    return v;
  }
  TscDesignator* Ref(TscScript* scope, TscCustomVariable* v) {
    auto* d = New<TscVariableDesignator>(v);
    (void)scope;
    return d;
  }
  // An expression of elements: designators, constants and operator texts.
  struct E {
    TscDesignator* d = nullptr;
    Variant c;
    const Char* op = nullptr;
  };
  TscExpression* Expr(TscScript* scope, std::initializer_list<E> elements) {
    auto* x = New<TscExpression>(scope);
    for (const E& e : elements) {
      if (e.d) x->AddDesignator(e.d);
      else if (e.op) x->AddOperator(e.op);
      else x->AddConst(e.c);
    }
    x->Finalize();
    return x;
  }
  TscDesignator* Call(TscScript* scope, TscProcVariable* f, std::initializer_list<TscExpression*> args) {
    auto* d = New<TscDesignator>(scope);
    TscDesignatorItem* step = d->AddStep(f, u"1:1");
    for (TscExpression* a : args) step->Add(a);
    d->Finalize();
    return d;
  }
  void Assign(TscStatement* block, TscScript* scope, TscCustomVariable* v, TscExpression* e) {
    auto* a = New<TscAssignmentStmt>(scope, u"", u"1:1");
    block->Add(a);
    a->SetDesignator(Ref(scope, v));
    a->SetExpression(e);
    a->Optimize();
  }
  template <class T>
  void Compound(TscStatement* block, TscScript* scope, TscCustomVariable* v, TscExpression* e) {
    auto* a = New<T>(scope, u"", u"1:1");
    block->Add(a);
    a->SetDesignator(Ref(scope, v));
    a->SetExpression(e);
    a->Optimize();
  }
  TscForStmt* For(TscStatement* block, TscScript* scope, TscCustomVariable* v, Integer from, Integer to) {
    auto* f = New<TscForStmt>(scope, u"", u"1:1");
    block->Add(f);
    f->SetVariable(v);
    f->SetBeginValue(Expr(scope, {{nullptr, from}}));
    f->SetEndValue(Expr(scope, {{nullptr, to}}));
    return f;
  }
  TscProcVariable* Func(const String& name, std::initializer_list<const Char*> params) {
    auto* f = New<TscProcVariable>(name, svtVariant, u"", s, true);
    for (const Char* p : params) f->AddParam(New<TscParamItem>(p, svtVariant, u"", false, false));
    s->Add(name, f);
    return f;
  }
};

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
    BuildLoop();
    BuildStrings();
    BuildCalls();
    BuildFib();
    L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, kLua);
  }
  ~TPrograms() {
    lua_close(L);
    for (TscScript* s : {Loop, Strings, Calls, Fib}) FreeObj(s);
  }
  template <class F>
  TscScript* Built(int slot, F&& build) {
    TCounting count;
    auto* s = New<TscScript>(nullptr);
    build(s);
    BuiltBytes[slot] = gLive.load();
    return s;
  }
  void BuildLoop() {
    Loop = Built(0, [this](TscScript* s) {
      TBuild b{s};
      LoopSum = b.Var(s, u"sum", svtVariant);
      TscVariable* i = b.Var(s, u"i", svtInt);
      b.Assign(s->Statement(), s, LoopSum, b.Expr(s, {{nullptr, 0}}));
      TscForStmt* f = b.For(s->Statement(), s, i, 1, 1000000);
      b.Compound<TscAssignPlusStmt>(f, s, LoopSum, b.Expr(s, {{b.Ref(s, i)}}));
    });
  }
  void BuildStrings() {
    Strings = Built(1, [this](TscScript* s) {
      TBuild b{s};
      Text = New<TscStringVariable>(u"s", svtString, u"String");
      s->Add(u"s", Text);
      TscVariable* i = b.Var(s, u"i", svtInt);
      b.Assign(s->Statement(), s, Text, b.Expr(s, {{nullptr, String()}}));
      TscForStmt* f = b.For(s->Statement(), s, i, 1, 20000);
      b.Compound<TscAssignPlusStmt>(f, s, Text, b.Expr(s, {{nullptr, String(u"x")}}));
    });
  }
  void BuildCalls() {
    Calls = Built(2, [this](TscScript* s) {
      TBuild b{s};
      TscProcVariable* add = b.Func(u"add", {u"a", u"b"});
      TscScript* in = add->Prog();
      b.Assign(in->Statement(), in, add->RefItem(),
               b.Expr(in, {{b.Ref(in, in->FindLocal(u"a"))}, {nullptr, Variant(), u"+"}, {b.Ref(in, in->FindLocal(u"b"))}}));
      CallsTotal = b.Var(s, u"t", svtVariant);
      TscVariable* i = b.Var(s, u"i", svtInt);
      b.Assign(s->Statement(), s, CallsTotal, b.Expr(s, {{nullptr, 0}}));
      TscForStmt* f = b.For(s->Statement(), s, i, 1, 200000);
      b.Assign(f, s, CallsTotal,
               b.Expr(s, {{b.Call(s, add, {b.Expr(s, {{b.Ref(s, CallsTotal)}}), b.Expr(s, {{b.Ref(s, i)}})})}}));
    });
  }
  void BuildFib() {
    Fib = Built(3, [this](TscScript* s) {
      TBuild b{s};
      TscProcVariable* fib = b.Func(u"fib", {u"n"});
      TscScript* in = fib->Prog();
      TscCustomVariable* n = in->FindLocal(u"n");
      auto* test = New<TscIfStmt>(in, u"", u"1:1");
      in->Statement()->Add(test);
      test->SetCondition(b.Expr(in, {{b.Ref(in, n)}, {nullptr, Variant(), u"<"}, {nullptr, 2}}));
      b.Assign(test, in, fib->RefItem(), b.Expr(in, {{b.Ref(in, n)}}));
      auto minus = [&](Integer k) { return b.Expr(in, {{b.Ref(in, n)}, {nullptr, Variant(), u"-"}, {nullptr, k}}); };
      b.Assign(test->ElseStmt(), in, fib->RefItem(),
               b.Expr(in, {{b.Call(in, fib, {minus(1)})}, {nullptr, Variant(), u"+"}, {b.Call(in, fib, {minus(2)})}}));
      FibResult = b.Var(s, u"r", svtVariant);
      b.Assign(s->Statement(), s, FibResult, b.Expr(s, {{b.Call(s, fib, {b.Expr(s, {{nullptr, 20}})})}}));
    });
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
                                           static_cast<long long>(p.Text->Str().size()) == RunLua("strings") &&
                                           p.CallsTotal->GetValue().AsInt64() == RunLua("calls") &&
                                           p.FibResult->GetValue().AsInt64() == RunLua("fib", 20)
                                       ? 1
                                       : 0;
}
BENCHMARK(BM_Memory_Report)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
