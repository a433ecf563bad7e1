// Outside expression text (any UTF-16 code units, the input's bytes taken in pairs) through
// the text helpers, Prepare and Value, raw and normalised, against a channel with one
// function and a one-row data set, and through the two protected entry points: a result or
// an error result every time, never an exception.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "appservices/iAppContextGlobal.h"
#include "backend/BackendUnits.h"
#include "common/TestDataSet.h"
#include "controls/ControlsUnits.h"
#include "ReportChannels.h"
#include "expressions/uReportChannelsACe.h"
#include "expressions/xpexpr.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"

namespace {

void ExpressionCheck(bool ok) {
  if (!ok) __builtin_trap();
}

// F(...): the first error argument, else the sum of the integer arguments.
class TSumFunction : public TXpEvElementFunction {
  PM_CLASS_INLINE(TSumFunction, u"TSumFunction", TXpEvElementFunction)
 protected:
  TXpEvResult Calculate() override {
    TXpEvResult r;
    for (Integer i = 0; i < FArgList->GetCount(); ++i) {
      const TXpEvResult& a = FArgList->GetItem(i)->EvResult;
      if (a.Kind == resError) return a;
      r.intResult += a.intResult;
    }
    return r;
  }
};

class TTextsFunction : public TXpEvConditionalFunction {
  PM_CLASS_INLINE(TTextsFunction, u"TTextsFunction", TXpEvConditionalFunction)
};

struct TExpressionWorld : TFuzzReportChannels {
  String Channel;
  TTestDataSet* Data = nullptr;
  TExpressionWorld() {
    Channel = Service->CreateChannel(nullptr);
    auto registry = AsIntf<IPmReportFunctionRegistry>(Library);
    registry->RegisterFunction(u"F", [] { return static_cast<TXpEvElement*>(New<TSumFunction>()); });
    registry->RegisterFunction(u"IF", [] { return static_cast<TXpEvElement*>(New<TTextsFunction>()); });
    Data = New<TTestDataSet>();
    Data->SetName(u"DS");
    Data->AddColumn(u"A", ftInteger);
    Data->AddColumn(u"S", ftWideString, 10);
    Data->AddColumn(u"D", ftFloat);
    Data->AddColumn(u"B", ftBoolean);
    Data->AddColumn(u"N", ftString, 10);
    Data->AddRow({Variant(3), Variant(String(u"x")), Variant(0.5), Variant(true), Variant(String(u"n"))});
    Data->Open();
  }
  ~TExpressionWorld() { FreeObj(Data); }
};

void Evaluate(TXpEvaluator& e, const String& text) {
  try {
    e.Prepare(text);
    const TXpEvResult r = e.Value();
    ExpressionCheck(r.Kind <= resError);
    e.UnPrepare();
  } catch (...) {
    ExpressionCheck(false);
  }
}

}  // namespace

// Long enough for chains of operators well past the parser's nesting bound.
PM_FUZZ_TARGET_MAX_LEN(fuzz_expression, 65536) {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                             AppServicesUnits(), PersistenceUnits(), BackendUnits(), ControlsUnits()});
  static TExpressionWorld world;
  String text(size / 2, u'\0');
  std::memcpy(text.data(), data, text.size() * 2);

  String stripped = text;
  StripExpressionComments(stripped);
  ExpressionCheck(stripped.size() <= text.size());
  String rest = stripped;
  const String statement = NormalizeExpressionText(rest, u';');
  ExpressionCheck(rest.size() <= stripped.size());

  TOwned<TXpEvaluator> e = NewOwned<TXpEvaluator>();
  e->SetReportChannel(world.Channel);
  IPtr<TXpDataSetList> list = CFxCollectionsFactory<TDataSet*>::NewList();
  list->Add(world.Data);
  e->SetDataSetsList(list);
  Evaluate(*e, text);
  Evaluate(*e, statement);
  try {
    const TPmEvalConditionResult c = e->EvalCondition(text);
    ExpressionCheck(c.ExceptionType != PmEvETDataProtection);
    const TPmEvalDisplayResult d = e->EvalDisplay(text, size % 2 ? u"0.00" : u"");
    ExpressionCheck(d.ExceptionType != PmEvETDataProtection);
  } catch (...) {
    ExpressionCheck(false);
  }
  TOwned<TXpEvaluator> clone(e->Clone());
  Evaluate(*clone, statement);
  return 0;
}
