// Arbitrary bytes as a profile file ("*.op"): read as the profiler window reads one. Only the
// profiler's own errors may leave the reader; a file that reads is sorted, regrouped, and
// written again, which must give bytes that read back to the same bytes.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "profiler/iProfilerOutput.h"
#include "profiler/uProfilerOutput.h"
#include "profiler/support/FrequencyHandler.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Streams.h"
#include "sys/vcl/VclUnits.h"

namespace {

TBytes Save(const TPmProfileOutputs& outputs) {
  auto m = NewOwned<TBytesStream>();
  CFxProfilerOutputStatistic::SaveOutputs(m.get(), outputs);
  return m->Bytes();
}

void Exercise(const IPtr<IPmProfilingHandler>& handler, TPmProfileOutputs& outputs) {
  for (const IPtr<IPmProfilerOutput>& output : outputs) {
    IPtr<IPmMethodsList> list = AsIntf<IPmMethodsList>(output);
    for (Integer field = 0; field <= 8; ++field) list->SetSortField(static_cast<TPmSortField>(field));
    for (Integer i = 0; i < list->GetCount() && i < 16; ++i) {
      IPtr<IPmMethodStatistics> s = list->GetItem(i);
      s->GetDisplayMethod();
      s->GetAvgCallText();
      s->GetSpendTimeWithoutChildrenText();
      s->GetCallers();
    }
    for (TPmOutputGroupBy level : {ogbAreaMethod, ogbArea}) {
      TPmProfileOutputs regrouped;
      regrouped[0] = CFxProfilerOutputStatistic::New(handler);
      try {
        AsIntf<IPmExportStatistics>(output)->ExportStatistics(regrouped[0], level);
      } catch (const EProfiler&) {
      }
      CFxProfilerOutputStatistic::DisposeOutputs(regrouped);
    }
  }
}

}  // namespace

PM_FUZZ_TARGET(fuzz_profile_file) {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                             AppServicesUnits()});
  // No context: display names then show the error.
  IPtr<IPmProfilingHandler> handler(New<TFrequencyHandler>(1000));
  auto stream = NewOwned<TBytesStream>(TBytes(data, data + size));
  TPmProfileOutputs outputs;
  try {
    outputs = CFxProfilerOutputStatistic::LoadOutputs(handler, stream.get(), u"fuzz.op");
  } catch (const EProfiler&) {
    return 0;
  }
  TBytes written = Save(outputs);
  auto again = NewOwned<TBytesStream>(written);
  TPmProfileOutputs reread = CFxProfilerOutputStatistic::LoadOutputs(handler, again.get(), u"again.op");
  if (Save(reread) != written) __builtin_trap();
  Exercise(handler, outputs);
  CFxProfilerOutputStatistic::DisposeOutputs(reread);
  CFxProfilerOutputStatistic::DisposeOutputs(outputs);
  return 0;
}
