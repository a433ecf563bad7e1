// The event-sized writes of the recording (14 bytes: tag, method id, counter, tag) through
// the write-buffered stream into a file, beside C stdio's buffered fwrite (the peer) and the
// file stream written directly; and a replay of recorded calls into statistics.
// Target: the buffered stream at least 0.5x of fwrite.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "appservices/AppServicesUnits.h"
#include "common/PeerRatio.h"
#include "profiler/uMethodCallData.h"
#include "profiler/uProfilerOutput.h"
#include "profiler/uWriteBufferedStream.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Strings.h"
#include "sys/vcl/VclUnits.h"

namespace {

void InitProfilerBenchUnits() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                             AppServicesUnits()});
}

std::string BenchFile() {
  return (std::filesystem::temp_directory_path() / ("profiler-bench-" + std::to_string(getpid()) + ".tmp")).string();
}

struct TEventBytes {
  Byte bytes[14] = {2, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 4};
};

constexpr int kEvents = 100000;

void BM_BufferedStreamEvents(benchmark::State& state) {
  InitProfilerBenchUnits();
  const std::string path = BenchFile();
  TEventBytes e;
  for (auto _ : state) {
    auto stream = NewOwned<TNRLWriteBufferedStream>(NewOwned<TFileStream>(S(path.c_str()), fmCreate).release());
    for (int i = 0; i < kEvents; ++i) stream->Write(e.bytes, 14);
    stream->Flush();
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
  std::filesystem::remove(path);
}
BENCHMARK(BM_BufferedStreamEvents)->Unit(benchmark::kMillisecond);

void BM_StdioEvents(benchmark::State& state) {
  const std::string path = BenchFile();
  TEventBytes e;
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "wb");
    for (int i = 0; i < kEvents; ++i) std::fwrite(e.bytes, 1, 14, f);
    std::fclose(f);
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
  std::filesystem::remove(path);
}
BENCHMARK(BM_StdioEvents)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_BufferedStreamEvents, BM_StdioEvents);

void BM_UnbufferedFileEvents(benchmark::State& state) {
  InitProfilerBenchUnits();
  const std::string path = BenchFile();
  TEventBytes e;
  for (auto _ : state) {
    auto stream = NewOwned<TFileStream>(S(path.c_str()), fmCreate);
    for (int i = 0; i < kEvents / 10; ++i) stream->Write(e.bytes, 14);
  }
  state.SetItemsProcessed(state.iterations() * (kEvents / 10));
  std::filesystem::remove(path);
}
BENCHMARK(BM_UnbufferedFileEvents)->Unit(benchmark::kMillisecond);

// Initialises outputs with a frequency only.
class TBenchHandler : public TImplements<TInterfacedObject, IPmProfilingHandler> {
 public:
  void Start() override {}
  void Stop() override {}
  void AddEnabledThread(Cardinal) override {}
  void InitOutput(const IPtr<IPmProfilerOutput>& AOutput) override { AOutput->Init(1000000); }
  bool GetEnabled() override { return false; }
  void ShowForm() override {}
};

// 100,000 calls of 200 methods on 4 threads, three deep, replayed into statistics and
// regrouped by area and method.
void BM_ReplayIntoStatistics(benchmark::State& state) {
  InitProfilerBenchUnits();
  IPtr<IPmProfilingHandler> handler(New<TBenchHandler>());
  std::vector<IPtr<IPmProfilerMathodCallData>> methods;
  for (int i = 0; i < 200; ++i)
    methods.emplace_back(New<TPmProfilerMathodCallData>(u"BO", u"TClass" + IntToStr(i % 20), u"Method" + IntToStr(i),
                                                        static_cast<Cardinal>(i % 4)));
  for (auto _ : state) {
    TPmProfileOutputs outputs;
    outputs[0] = CFxProfilerOutputStatistic::New(handler);
    outputs[1] = CFxProfilerOutputStatistic::New(handler);
    IPtr<IPmProfilerOutputExport> out = AsIntf<IPmProfilerOutputExport>(outputs[0]);
    Int64 t = 1;
    for (int i = 0; i < 100000 / 3; ++i) {
      const auto& a = methods[static_cast<size_t>(i * 7 % 200)];
      const auto& b = methods[static_cast<size_t>((i * 7 + 4) % 200)];
      const auto& c = methods[static_cast<size_t>((i * 7 + 8) % 200)];
      out->EnterProc(a, t++, nullptr);
      out->EnterProc(b, t++, nullptr);
      out->EnterProc(c, t++, nullptr);
      out->ExitProc(c, t++, nullptr, 0);
      out->ExitProc(b, t++, nullptr, 0);
      out->ExitProc(a, t++, nullptr, 0);
    }
    out->Finish();
    AsIntf<IPmExportStatistics>(outputs[0])->ExportStatistics(outputs[1], ogbAreaMethod);
    CFxProfilerOutputStatistic::DisposeOutputs(outputs);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ReplayIntoStatistics)->Unit(benchmark::kMillisecond);

}  // namespace
