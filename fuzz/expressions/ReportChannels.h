// Our report-channel service and function library registered in the process-wide context
// for a fuzz target's life. The extensions hold the context that holds them: unregistering
// disposes them, before the units finalise at exit.
#pragma once

#include "appservices/iAppContextGlobal.h"
#include "expressions/uReportChannelsACe.h"

struct TFuzzReportChannels {
  IPtr<IPmReportChannelService> Service{New<TPmReportChannelServiceACe>()};
  IPtr<IPmReportFunctionLibrary> Library{New<TPmReportFunctionLibraryACe>()};
  TFuzzReportChannels() {
    auto internals = AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext());
    internals->RegisterExtension(IPmReportChannelService::IID, Service.get());
    internals->RegisterExtension(IPmReportFunctionLibrary::IID, Library.get());
  }
  ~TFuzzReportChannels() {
    Service = nullptr;
    Library = nullptr;
    if (IPtr<IPmApplicationContext> ctx = GetGlobalApplicationContext()) {
      auto internals = AsIntf<IPmApplicationContextInternals>(ctx);
      internals->UnregisterExtension(IPmReportFunctionLibrary::IID, true);
      internals->UnregisterExtension(IPmReportChannelService::IID, true);
    }
  }
};
