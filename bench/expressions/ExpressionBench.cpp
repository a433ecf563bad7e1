// The evaluator beside the muparser library in the same run: (1) a prepared expression of
// constants evaluated again and again, (2) the same shape over three variables (ours: data
// fields of a one-row data set, the test data set answering in-place reads and the shipped
// memory data set read at the fields' offsets; muparser's: bound variables), (3) prepare plus
// the first evaluation of a 200-character expression.
// Targets: at least 0.2x of muparser for (1), 0.3x for (2), at least 0.5x for (3).
// Then IF over one variable of a parameter tree through the evaluator with variables, beside
// muparser's conditional operator (target at least 0.2x), and EvalDisplay of the object
// evaluator over a business object with three fields (reported beside it).
// Last, chains too long for the parser's nesting bound, refused: the time of 100,000 and
// 1,000,000 terms (linear: about 10x apart), string chains of 10,000 and 20,000 terms, and
// the peak memory of a 1,000,000-term chain against its text (target: at most 10x).
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <string>

#include "appservices/AppServicesUnits.h"
#include "appservices/iAppContextGlobal.h"
#include "backend/support/FakeBusinessStubs.h"
#include "backend/BackendUnits.h"
#include "common/PeerRatio.h"
#include "common/Resident.h"
#include "common/TestDataSet.h"
#include "businessobjects/BusinessObjectsUnits.h"
#include "controls/ControlsUnits.h"
#include "datasets/DataSetsUnits.h"
#include "datasets/ZmMemDS.h"
#include "expressions/uEvalObj.h"
#include "expressions/uReportChannelsACe.h"
#include "expressions/xpexpr.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"

namespace {

const char* const kConstants = "(12.5 + 3 * 2) / 3 - 4.25 * 2";
const char* const kVariables = "(a + 3 * b) / 3 - 4.25 * c";

// About 200 characters of numbers, operators and brackets.
std::string LongExpression() {
  std::string s = "(12.5 + 3 * 2) / 3 - 4.25 * 2";
  while (s.size() < 190) s += " + (7.5 - 1.25 * (3 + 4)) / 2.5";
  return s;
}

struct TWorld {
  String Channel;
  TTestDataSet* Data = nullptr;
  TWorld() {
    InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                               AppServicesUnits(), PersistenceUnits(), BackendUnits(), ControlsUnits()});
    auto internals = AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext());
    IPtr<IPmReportChannelService> service(New<TPmReportChannelServiceACe>());
    internals->RegisterExtension(IPmReportChannelService::IID, service.get());
    internals->RegisterExtension(IPmReportFunctionLibrary::IID,
                                 IPtr<IPmReportFunctionLibrary>(New<TPmReportFunctionLibraryACe>()).get());
    Channel = service->CreateChannel(nullptr);
    Data = New<TTestDataSet>();
    for (const char16_t* name : {u"A", u"B", u"C"}) Data->AddColumn(name, ftFloat);
    Data->AddRow({Variant(12.5), Variant(2.0), Variant(2.0)});
    // Values read where they stand in the record, as the shipped data sets answer them.
    Data->InPlaceReads = true;
    Data->Open();
  }
  // The extensions hold the context that holds them: unregistering disposes them.
  ~TWorld() {
    FreeObj(Data);
    if (IPtr<IPmApplicationContext> ctx = GetGlobalApplicationContext()) {
      auto internals = AsIntf<IPmApplicationContextInternals>(ctx);
      internals->UnregisterExtension(IPmReportFunctionLibrary::IID, true);
      internals->UnregisterExtension(IPmReportChannelService::IID, true);
    }
  }
};

TWorld& World() {
  static TWorld w;
  return w;
}

// The same row in the shipped memory data set, whose plain fields the data layer reads in
// place at their offsets.
TZmMemoryData* MemoryRow() {
  static TZmMemoryData* data = [] {
    World();
    InitializeUnitsForProcess({BusinessObjectsUnits(), DataSetsUnits()});
    auto* ds = New<TZmMemoryData>();
    for (const char16_t* name : {u"A", u"B", u"C"}) ds->FieldDefs()->Add(name, ftFloat);
    ds->Open();
    ds->Append();
    ds->FieldByName(u"A")->SetAsFloat(12.5);
    ds->FieldByName(u"B")->SetAsFloat(2.0);
    ds->FieldByName(u"C")->SetAsFloat(2.0);
    ds->Post();
    return ds;
  }();
  return data;
}

TOwned<TXpEvaluator> NewEvaluator(TDataSet* AData = nullptr) {
  TOwned<TXpEvaluator> e = NewOwned<TXpEvaluator>();
  e->SetReportChannel(World().Channel);
  IPtr<TXpDataSetList> list = CFxCollectionsFactory<TDataSet*>::NewList();
  list->Add(AData ? AData : World().Data);
  e->SetDataSetsList(list);
  return e;
}

void BM_XpConstants(benchmark::State& state) {
  auto e = NewEvaluator();
  e->Prepare(UTF8ToString(kConstants));
  for (auto _ : state) benchmark::DoNotOptimize(e->Value().dblResult);
}
BENCHMARK(BM_XpConstants);

void BM_MuConstants(benchmark::State& state) {
  mu::Parser p;
  p.SetExpr(kConstants);
  for (auto _ : state) benchmark::DoNotOptimize(p.Eval());
}
BENCHMARK(BM_MuConstants);
PM_PEER_RATIO(BM_XpConstants, BM_MuConstants);

void BM_XpVariables(benchmark::State& state) {
  auto e = NewEvaluator();
  e->Prepare(UTF8ToString(kVariables));
  if (e->Value().Kind != resDouble) state.SkipWithError("the fields did not resolve");
  for (auto _ : state) benchmark::DoNotOptimize(e->Value().dblResult);
}
BENCHMARK(BM_XpVariables);

void BM_XpVariablesMemoryData(benchmark::State& state) {
  auto e = NewEvaluator(MemoryRow());
  e->Prepare(UTF8ToString(kVariables));
  // The same value as muparser's over the same numbers.
  if (e->Value().Kind != resDouble || e->Value().dblResult != (12.5 + 3 * 2.0) / 3 - 4.25 * 2.0)
    state.SkipWithError("the fields did not resolve");
  for (auto _ : state) benchmark::DoNotOptimize(e->Value().dblResult);
}
BENCHMARK(BM_XpVariablesMemoryData);

void BM_MuVariables(benchmark::State& state) {
  double a = 12.5, b = 2, c = 2;
  mu::Parser p;
  p.DefineVar("a", &a);
  p.DefineVar("b", &b);
  p.DefineVar("c", &c);
  p.SetExpr(kVariables);
  for (auto _ : state) benchmark::DoNotOptimize(p.Eval());
}
BENCHMARK(BM_MuVariables);
PM_PEER_RATIO(BM_XpVariables, BM_MuVariables);
PM_PEER_RATIO(BM_XpVariablesMemoryData, BM_MuVariables);

void BM_XpPrepareAndFirstValue(benchmark::State& state) {
  auto e = NewEvaluator();
  const String text = UTF8ToString(LongExpression());
  for (auto _ : state) {
    e->Prepare(text);
    benchmark::DoNotOptimize(e->Value().dblResult);
  }
}
BENCHMARK(BM_XpPrepareAndFirstValue);

void BM_MuPrepareAndFirstValue(benchmark::State& state) {
  const std::string text = LongExpression();
  mu::Parser p;
  for (auto _ : state) {
    p.SetExpr(text);
    benchmark::DoNotOptimize(p.Eval());
  }
}
BENCHMARK(BM_MuPrepareAndFirstValue);
PM_PEER_RATIO(BM_XpPrepareAndFirstValue, BM_MuPrepareAndFirstValue);

void BM_XpIfOverParameter(benchmark::State& state) {
  TOwned<TPmParameters> params = NewOwned<TPmParameters>();
  TPmParameter* a = TPmParameter::CreateFromDataType(dtFloat, u"a");
  params->Add(a);
  a->SetAsFloat(12.5);
  TOwned<TPmParametersEvaluator> e = NewOwned<TPmParametersEvaluator>();
  e->SetReportChannel(World().Channel);
  e->SetVariables(params.get());
  e->Prepare(u"IF(a > 1, a * 2, 0)");
  if (e->Value().dblResult != 25) state.SkipWithError("IF did not give 25");
  for (auto _ : state) benchmark::DoNotOptimize(e->Value().dblResult);
}
BENCHMARK(BM_XpIfOverParameter);

void BM_MuIfOverVariable(benchmark::State& state) {
  double a = 12.5;
  mu::Parser p;
  p.DefineVar("a", &a);
  p.SetExpr("a > 1 ? a * 2 : 0");
  for (auto _ : state) benchmark::DoNotOptimize(p.Eval());
}
BENCHMARK(BM_MuIfOverVariable);
PM_PEER_RATIO(BM_XpIfOverParameter, BM_MuIfOverVariable);

// Three fields kept in a parameter tree.
class TBenchObject : public TImplements<TInterfacedObject, TStub<IPmBusinessObject>, TStub<IPmBusinessData>> {
 public:
  TOwned<TPmParameters> Fields = NewOwned<TPmParameters>();
  TPmParameter* CreateFieldParamRec(const String& AName) override {
    TPmParameter* f = Fields->ParamByName(AName);
    return f ? TPmParameter::CreateFromDataType(f->DataType(), AName) : nullptr;
  }
  void GetFieldValueRec(TPmParameter* AParam, TPmDataTypes, bool) override {
    AParam->Assign(Fields->ParamByName(AParam->Name()));
  }
};

void BM_XpObjectEvalDisplay(benchmark::State& state) {
  auto* record = New<TBenchObject>();
  IPtr<IPmBusinessObject> object(record);
  for (auto [name, v] : {std::pair{u"A", 12.5}, std::pair{u"B", 2.0}, std::pair{u"C", 2.0}}) {
    TPmParameter* p = TPmParameter::CreateFromDataType(dtFloat, name);
    record->Fields->Add(p);
    p->SetAsFloat(v);
  }
  TOwned<TPmObjectEvaluator> e = NewOwned<TPmObjectEvaluator>();
  e->SetReportChannel(World().Channel);
  const String text = UTF8ToString(kVariables);
  if (e->EvalDisplay(object, nullptr, text, String()).IsError()) state.SkipWithError("the fields did not resolve");
  for (auto _ : state) benchmark::DoNotOptimize(e->EvalDisplay(object, nullptr, text, String()).DataExt);
}
BENCHMARK(BM_XpObjectEvalDisplay);

String Chain(const char16_t* AFirst, const char16_t* AEach, int ATerms) {
  String s = AFirst;
  for (int i = 1; i < ATerms; ++i) s += AEach;
  return s;
}

void BM_XpChainRefused(benchmark::State& state, const String& AText) {
  auto e = NewEvaluator();
  for (auto _ : state) {
    e->Prepare(AText);
    if (e->Value().Kind != resError) state.SkipWithError("the chain was not refused");
  }
  state.counters["chars"] = static_cast<double>(AText.size());
}
BENCHMARK_CAPTURE(BM_XpChainRefused, Sum100k, Chain(u"1", u"+1", 100000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_XpChainRefused, Sum1M, Chain(u"1", u"+1", 1000000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_XpChainRefused, Strings10k, Chain(u"'ab'", u"+'ab'", 10000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_XpChainRefused, Strings20k, Chain(u"'ab'", u"+'ab'", 20000))->Unit(benchmark::kMillisecond);

// The peak of preparing and evaluating a 1,000,000-term chain, beside the text's own bytes.
void BM_XpChainPeakMemory(benchmark::State& state) {
  const String text = Chain(u"1", u"-1", 1000000);
  const double textBytes = static_cast<double>(text.size() * sizeof(Char));
  auto e = NewEvaluator();
  long long peak = 0;
  for (auto _ : state)
    peak = PeakGrowthInChild([&] {
      e->Prepare(text);
      benchmark::DoNotOptimize(e->Value().Kind);
      e->UnPrepare();
    });
  if (peak < 0) state.SkipWithError("no figure from the child");
  state.counters["text_MB"] = textBytes / 1e6;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["peak_per_text_byte"] = static_cast<double>(peak) / textBytes;
}
BENCHMARK(BM_XpChainPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
