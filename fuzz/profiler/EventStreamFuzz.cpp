// Arbitrary bytes as the event stream of a store that knows two methods: a replay either
// feeds the output and empties the store, or raises a stream or profiler error and keeps
// every recorded byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "profiler/iProfilerOutput.h"
#include "profiler/uProfilerDataStore.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"

namespace {

// Registers two methods in a store backed by a memory stream, appends the raw input as event
// records and replays them through ExportStatistics into an output that only touches what it is
// handed. Init and PrepareStream run before the methods and records go in, and Dispose runs last.
// The verdict rests on the size of the readable stream after the replay.
class TMemoryStore : public TPmProfilerDataStore {
 protected:
  TStream* CreateStream() override { return New<TMemoryStream>(); }
};

class TCountingOutput : public TImplements<TInterfacedObject, IPmProfilerOutputExport> {
 public:
  void Init(Int64) override {}
  Int64 GetPerformanceFrequency() override { return 1; }
  void EnterProc(const IPtr<IPmProfilerMathodCallData>& c, Int64, const IPtr<IPmMethodData>& md) override {
    Touch(c, md);
  }
  void ExitProc(const IPtr<IPmProfilerMathodCallData>& c, Int64, const IPtr<IPmMethodData>& md, Integer) override {
    Touch(c, md);
  }
  void Finish() override {}

 private:
  static void Touch(const IPtr<IPmProfilerMathodCallData>& c, const IPtr<IPmMethodData>& md) {
    // Call data is required for each event, while the method data may be null and is read only
    // when present.
    if (!c) std::abort();
    if (md) (void)md->GetText();
  }
};

}  // namespace

PM_FUZZ_TARGET(fuzz_event_stream) {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                             AppServicesUnits()});
  IPtr<TMemoryStore> store(New<TMemoryStore>());
  store->Init();
  store->PrepareStream();
  store->GetMethodID(u"BO", u"TFoo", u"Load", 1);
  store->GetMethodID(u"SCR", u"TBar", u"Save", 2);
  store->AppendRecords(data, size);
  IPtr<TCountingOutput> out(New<TCountingOutput>());
  try {
    store->ExportStatistics(IPtr<IPmProfilerOutput>(out.get()), ogbAreaClassMethod);
    // An abort is no exception, so the handlers below cannot swallow it.
    if (store->ReadableStream()->GetSize() != 0) std::abort();
  } catch (const EProfiler&) {
  } catch (const EReadError&) {
  }
  // Also reached after a caught error: for 7 input bytes, 0 or 7 left passes and 3 aborts.
  if (store->ReadableStream()->GetSize() != 0 && store->ReadableStream()->GetSize() != Int64(size)) std::abort();
  store->Dispose();
  return 0;
}
