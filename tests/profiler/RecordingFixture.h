// The recording's test helpers: an output that logs what a replay hands over, a store kept in
// memory, and a profiler extension in an application context of its own with such a store.
#pragma once

#include <string>
#include <vector>

#include "appservices/uAppContext.h"
#include "common/TestSupport.h"
#include "profiler/iProfilerOutput.h"
#include "profiler/uProfilerACe.h"
#include "profiler/uProfilerDataStore.h"

namespace proftest {

// Logs what a replay hands over: "E<area><class>.<method>@<thread>:<counter>[data]", "X...", "F".
class TLogOutput : public TImplements<TInterfacedObject, IPmProfilerOutputExport> {
 public:
  void Init(Int64) override {}
  Int64 GetPerformanceFrequency() override { return 1; }
  void EnterProc(const IPtr<IPmProfilerMathodCallData>& c, Int64 t, const IPtr<IPmMethodData>& md) override {
    Log.push_back(Line('E', c, t, md));
    Calls.push_back({'E', c->GetThreadID(), c->GetMethod(), t});
  }
  void ExitProc(const IPtr<IPmProfilerMathodCallData>& c, Int64 t, const IPtr<IPmMethodData>& md, Integer) override {
    Log.push_back(Line('X', c, t, md));
    Calls.push_back({'X', c->GetThreadID(), c->GetMethod(), t});
  }
  void Finish() override { Log.push_back("F"); }
  struct TCall {
    char Kind;
    Cardinal Thread;
    String Method;
    Int64 Counter;
  };
  std::vector<std::string> Log;
  std::vector<TCall> Calls;

 private:
  static std::string Line(char k, const IPtr<IPmProfilerMathodCallData>& c, Int64 t, const IPtr<IPmMethodData>& md) {
    std::string r = std::string(1, k) + U8(c->GetArea() + c->GetClass() + u"." + c->GetMethod()) + "@" +
                    std::to_string(c->GetThreadID()) + ":" + std::to_string(t);
    if (md) r += "[" + U8(md->GetText()) + "]";
    return r;
  }
};

class TMemoryStore : public TPmProfilerDataStore {
 protected:
  TStream* CreateStream() override { return New<TMemoryStream>(); }
};

// A context of its own for repository descriptors that tests fill by hand.
inline IPtr<IPmApplicationContext> RepoContext() {
  static IPtr<IPmApplicationContext> context(New<TPmApplicationContext>(nullptr));
  return context;
}

// A profiler extension registered in a context of its own, initialised, with a store in memory
// (unless told otherwise); disposed with the context.
struct TProfilerHarness {
  explicit TProfilerHarness(bool withStore = true) {
    Context = IPtr<TPmApplicationContext>(New<TPmApplicationContext>(nullptr));
    TPmProfilerACe* ace = New<TPmProfilerACe>();
    Context->RegisterExtension(IPmProfilerACe::IID, AsIntf<IPmProfilerACe>(static_cast<TObject*>(ace)).get());
    Ace = AsIntf<IPmProfilerACe>(static_cast<IPmApplicationContext*>(Context.get()));
    Raw = ace;
    if (withStore) SetStore();
  }
  ~TProfilerHarness() {
    Context->Dispose();
    if (Store) Store->Dispose();
  }
  void SetStore() {
    Store = IPtr<TMemoryStore>(New<TMemoryStore>());
    Store->Init();
    Raw->SetDataStore(IPtr<IPmProfilerDataStore>(Store.get()));
  }
  IPtr<TLogOutput> Export() {
    IPtr<TLogOutput> out(New<TLogOutput>());
    Raw->ExportStatistics(IPtr<IPmProfilerOutput>(out.get()), ogbAreaClassMethod);
    return out;
  }

  IPtr<TPmApplicationContext> Context;
  IPtr<IPmProfilerACe> Ace;
  TPmProfilerACe* Raw = nullptr;
  IPtr<TMemoryStore> Store;
};

}  // namespace proftest
