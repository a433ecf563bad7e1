// The channel service and function library of our own registered in the process-wide
// context, one channel without an object space, and a few test functions.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

#include "appservices/iAppContextGlobal.h"
#include "appservices/uPellamClientACe.h"
#include "backend/iObjectSpaces.h"
#include "common/TestDataSet.h"
#include "common/TestSupport.h"
#include "expressions/uReportChannelsACe.h"
#include "expressions/xpexpr.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/uError.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/Format.h"
#include "sys/system/StringList.h"

// F(...): the first error argument, else the sum of the integer arguments.
class TTestSumFunction : public TXpEvElementFunction {
  PM_CLASS_INLINE(TTestSumFunction, u"TTestSumFunction", TXpEvElementFunction)
 protected:
  TXpEvResult Calculate() override {
    // The result keeps its default kind, which Show prints as an integer, so F(2,3) comes out as
    // "int:5".
    TXpEvResult r;
    for (Integer i = 0; i < FArgList->GetCount(); ++i) {
      const TXpEvResult& a = FArgList->GetItem(i)->EvResult;
      // The first error goes back unchanged, with its own text, and later arguments are not looked
      // at.
      if (a.Kind == resError) return a;
      // Only intResult is read, whatever the argument's kind, so tests pass integers here.
      r.intResult += a.intResult;
    }
    return r;
  }
};

// RAISE(code): raises a PmError with that code.
class TTestRaiseFunction : public TXpEvElementFunction {
  PM_CLASS_INLINE(TTestRaiseFunction, u"TTestRaiseFunction", TXpEvElementFunction)
 protected:
  TXpEvResult Calculate() override {
    // RAISE() without an argument uses code 0 instead of reading an item that is not there.
    const Integer code = FArgList->GetCount() ? static_cast<Integer>(FArgList->GetItem(0)->EvResult.intResult) : 0;
    // The error is thrown, not returned with the kind resError, so it leaves the evaluation as a
    // C++ exception and Show never sees it.
    throw PmError(code, u"raised " + IntToStr(code), esInformational);
  }
};

// IF: keeps its argument texts.
class TTestTextsFunction : public TXpEvConditionalFunction {
  PM_CLASS_INLINE(TTestTextsFunction, u"TTestTextsFunction", TXpEvConditionalFunction)
};

// The context is shared by the whole process, so what SetUp registers has to be taken out again in
// TearDown, or it would reach the next test.
struct ExprFixture : ::testing::Test {
  IPtr<IPmApplicationContext> ctx;
  String channel;

  void SetUp() override {
    ctx = GetGlobalApplicationContext();
    auto internals = AsIntf<IPmApplicationContextInternals>(ctx);
    internals->RegisterExtension(IPmReportChannelService::IID,
                                 IPtr<IPmReportChannelService>(New<TPmReportChannelServiceACe>()).get());
    internals->RegisterExtension(IPmReportFunctionLibrary::IID,
                                 IPtr<IPmReportFunctionLibrary>(New<TPmReportFunctionLibraryACe>()).get());
    // The service is fetched back through the context, so the channel belongs to the instance that
    // evaluators will find there.
    IPtr<IPmReportChannelService> service;
    ctx->GetExtension(IPmReportChannelService::IID, service.out());
    channel = service->CreateChannel(nullptr);
    IPtr<IPmReportFunctionLibrary> library;
    ctx->GetExtension(IPmReportFunctionLibrary::IID, library.out());
    auto registry = AsIntf<IPmReportFunctionRegistry>(library);
    // Each factory call makes a new element; the cast gives the lambda the base pointer as its
    // return type.
    registry->RegisterFunction(u"F", [] { return static_cast<TXpEvElement*>(New<TTestSumFunction>()); });
    registry->RegisterFunction(u"RAISE", [] { return static_cast<TXpEvElement*>(New<TTestRaiseFunction>()); });
    registry->RegisterFunction(u"IF", [] { return static_cast<TXpEvElement*>(New<TTestTextsFunction>()); });
  }
  void TearDown() override {
    auto internals = AsIntf<IPmApplicationContextInternals>(ctx);
    // Extensions leave in the reverse order of their registration: the library first, then the
    // channel service.
    internals->UnregisterExtension(IPmReportFunctionLibrary::IID, true);
    internals->UnregisterExtension(IPmReportChannelService::IID, true);
  }

  // The caller owns the evaluator, while the list holds just a raw pointer to the data set, so the
  // data set has to outlive its use. Without a data set no list is set at all.
  TOwned<TXpEvaluator> NewEvaluator(TDataSet* ADataSet = nullptr) {
    TOwned<TXpEvaluator> e = NewOwned<TXpEvaluator>();
    e->SetReportChannel(channel);
    if (ADataSet) {
      IPtr<TXpDataSetList> list = CFxCollectionsFactory<TDataSet*>::NewList();
      list->Add(ADataSet);
      e->SetDataSetsList(list);
    }
    return e;
  }
};

// The expectation with "{.}" replaced by the process-wide decimal separator and "{t}" by the
// calling thread's (the texts of numbers follow the settings).
inline std::string Dec(std::string s) {
  // Both marks are three characters long, which is the length passed to replace. With a decimal
  // comma process-wide, "1{.}5" becomes "1,5". The search starts over after each replacement until
  // the mark is gone.
  for (auto [mark, sep] : {std::pair{std::string("{.}"), FormatSettings().DecimalSeparator},
                           std::pair{std::string("{t}"), ZOZFormatSettings::New().DecimalSeparator}})
    for (size_t p; (p = s.find(mark)) != std::string::npos;) s.replace(p, 3, U8(String(1, sep)));
  return s;
}

// "int:7", "dbl:3.5", "str:ab", "bool:1", "err:message".
inline std::string Show(const TXpEvResult& r) {
  switch (r.Kind) {
    case resInt: return "int:" + U8(IntToStr(r.intResult));
    case resDouble: {
      char buf[40];
      // The format drops trailing zeros, so 3.0 shows as "dbl:3". The decimal mark follows the C
      // locale and not the format settings, so expectations for doubles need no Dec.
      std::snprintf(buf, sizeof buf, "%.15g", r.dblResult);
      return std::string("dbl:") + buf;
    }
    case resString: return "str:" + U8(r.strResult);
    case resBool: return r.booResult ? "bool:1" : "bool:0";
    // Errors land here together with kinds that have no case above; an error without a text shows
    // as a bare "err:".
    default: return "err:" + U8(r.strResult);
  }
}

// DENY(): reading it is refused by data protection.
class TTestDenyFunction : public TXpEvElementFunction {
  PM_CLASS_INLINE(TTestDenyFunction, u"TTestDenyFunction", TXpEvElementFunction)
 protected:
  TXpEvResult Calculate() override { throw EDataProtection(u"denied"); }
};

// The client setting "XpFuncIfErrorAsFalse" as the test sets it.
inline bool gIfErrorAsFalse = false;
class TTestSwitchClient : public TPmPellamClientACE {
 public:
  // The global is read at each call, so a test can flip the switch without registering another
  // client.
  bool GetQRFuncIfErrorAsFalse() override { return gIfErrorAsFalse; }
};

// The library's own IF in place of the fixture's, DENY, and the client settings.
struct BuiltInFixture : ExprFixture {
  void SetUp() override {
    // This has to come first: it sets ctx and registers the library that Register looks up. The IF
    // below then takes the place of the one registered there.
    ExprFixture::SetUp();
    Register(u"IF", [] { return static_cast<TXpEvElement*>(New<TXpEvIfFunction>()); });
    Register(u"DENY", [] { return static_cast<TXpEvElement*>(New<TTestDenyFunction>()); });
    AsIntf<IPmApplicationContextInternals>(ctx)->RegisterExtension(
        IPmPellamClientACe::IID, IPtr<IPmPellamClientACe>(New<TTestSwitchClient>()).get());
    // The global outlives a test, so a value left by an earlier one is cleared here.
    gIfErrorAsFalse = false;
  }
  void TearDown() override {
    AsIntf<IPmApplicationContextInternals>(ctx)->UnregisterExtension(IPmPellamClientACe::IID, true);
    ExprFixture::TearDown();
  }
  void Register(const String& AName, TXpEvElementFactory AFactory) {
    IPtr<IPmReportFunctionLibrary> library;
    ctx->GetExtension(IPmReportFunctionLibrary::IID, library.out());
    AsIntf<IPmReportFunctionRegistry>(library)->RegisterFunction(AName, AFactory);
  }
};
