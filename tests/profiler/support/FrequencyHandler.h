#pragma once
// A profiling handler that only gives outputs their counter frequency: enough to record, save
// and read profiles without a running profiler. Shared by tests, benchmarks and fuzz targets.
#include "appservices/iPmProfiler.h"
#include "sys/system/Interfaces.h"

class TFrequencyHandler : public TImplements<TInterfacedObject, IPmProfilingHandler> {
 public:
  explicit TFrequencyHandler(Int64 AFrequency) : FFrequency(AFrequency) {}
  void Start() override {}
  void Stop() override {}
  void AddEnabledThread(Cardinal) override {}
  void InitOutput(const IPtr<IPmProfilerOutput>& AOutput) override { AOutput->Init(FFrequency); }
  bool GetEnabled() override { return false; }
  void ShowForm() override {}

 private:
  Int64 FFrequency;
};
