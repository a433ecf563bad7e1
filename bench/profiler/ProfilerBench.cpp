// The event-sized writes of the recording (14 bytes: tag, method id, counter, tag) through
// the write-buffered stream into a file, beside C stdio's buffered fwrite (the peer) and the
// file stream written directly; and a replay of recorded calls into statistics.
// Target: the buffered stream at least 0.5x of fwrite.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "appservices/AppServicesUnits.h"
#include "common/PeerRatio.h"
#include "profiler/uMethodCallData.h"
#include "profiler/uProfilerACe.h"
#include "profiler/uProfilerDataStore.h"
#include "profiler/uProfilerOutput.h"
#include "profiler/uWriteBufferedStream.h"
#include "profiler/support/FrequencyHandler.h"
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

// 100,000 calls of 200 methods on 4 threads, three deep, replayed into statistics and
// regrouped by area and method.
void BM_ReplayIntoStatistics(benchmark::State& state) {
  InitProfilerBenchUnits();
  IPtr<IPmProfilingHandler> handler(New<TFrequencyHandler>(1000000));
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

// A profile file of about 50 MB (a recording of 280,000 distinct methods, saved at the three
// levels) read into the window's three outputs.
void BM_OpenFiftyMegabyteProfile(benchmark::State& state) {
  InitProfilerBenchUnits();
  IPtr<IPmProfilingHandler> handler(New<TFrequencyHandler>(1000000));
  // Made once for every run and repetition; removed at the exit.
  static const std::string path = [&] {
    TPmProfileOutputs outputs;
    for (auto& o : outputs) o = CFxProfilerOutputStatistic::New(handler);
    IPtr<IPmProfilerOutputExport> out = AsIntf<IPmProfilerOutputExport>(outputs[0]);
    Int64 t = 1;
    for (int i = 0; i < 280000; ++i) {
      IPtr<IPmProfilerMathodCallData> m(
          New<TPmProfilerMathodCallData>(u"BO", u"TOrders" + IntToStr(i % 50), u"Method" + IntToStr(i), static_cast<Cardinal>(i % 4)));
      out->EnterProc(m, t++, nullptr);
      out->ExitProc(m, t++, nullptr, 0);
    }
    out->Finish();
    AsIntf<IPmExportStatistics>(outputs[0])->ExportStatistics(outputs[1], ogbAreaMethod);
    AsIntf<IPmExportStatistics>(outputs[0])->ExportStatistics(outputs[2], ogbArea);
    const std::string file = (std::filesystem::temp_directory_path() / ("bench-profile-" + std::to_string(getpid()) + ".op")).string();
    TOwned<TFileStream> stream = NewOwned<TFileStream>(UTF8ToString(file), fmCreate, 0600);
    CFxProfilerOutputStatistic::SaveOutputs(stream.get(), outputs);
    CFxProfilerOutputStatistic::DisposeOutputs(outputs);
    return file;
  }();
  for (auto _ : state) {
    TPmProfileOutputs outputs = CFxProfilerOutputStatistic::LoadFromFile(handler, UTF8ToString(path));
    benchmark::DoNotOptimize(outputs[0].get());
    CFxProfilerOutputStatistic::DisposeOutputs(outputs);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
  static struct TRemoveProfile {
    ~TRemoveProfile() { std::filesystem::remove(path); }
  } removeProfile;
}
BENCHMARK(BM_OpenFiftyMegabyteProfile)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

// The cost of an enter/exit pair as profiled code pays it, beside an empty loop and a pair of
// clock reads (what a pair must read anyway). Targets: a running pair at most 50 ns above the
// clock pair; at 8 threads within 1.5x of one thread; a stopped pair at most 5 ns.
namespace {

class TBenchMemoryStore : public TPmProfilerDataStore {
 protected:
  TStream* CreateStream() override { return New<TMemoryStream>(); }
};

// The pairs a running benchmark records on each thread: a fixed count, so that the store in
// memory holds all of them below its limit.
constexpr Int64 kRecordedPairs = 2000000;
constexpr Int64 kPairsMemory = 8 * (kRecordedPairs + 1) * 2 * TPmProfilerDataStore::kHeaderSize + (Int64(1) << 20);

// One extension with its store: in memory, keeping every record (its limit is never
// reached: each run records at most 8 threads' pairs and is cleared after), or the temporary
// file behind the write buffer as the module records.
struct TBenchProfiler {
  explicit TBenchProfiler(bool AFile) {
    InitProfilerBenchUnits();
    Ace = IPtr<TPmProfilerACe>(New<TPmProfilerACe>());
    AsIntf<IPmApplicationContextExtensionInternals>(static_cast<TObject*>(Ace.get()))->Init(nullptr);
    Store = AFile ? IPtr<TPmProfilerDataStore>(New<TPmProfilerDataStore>())
                  : IPtr<TPmProfilerDataStore>(New<TBenchMemoryStore>());
    Store->Init();
    Store->SetMemoryLimit(kPairsMemory);
    Ace->SetDataStore(IPtr<IPmProfilerDataStore>(Store.get()));
    Profiler = Ace->GetBOProfiler();
  }
  IPtr<TPmProfilerACe> Ace;
  IPtr<TPmProfilerDataStore> Store;
  IPtr<IPmProfiler> Profiler;
};

TBenchProfiler& BenchProfiler(bool AFile = false) {
  // Kept for the process: threads may still hold buffers.
  static TBenchProfiler* memory = new TBenchProfiler(false);
  static TBenchProfiler* file = new TBenchProfiler(true);
  // The temporary file and its folder go at the exit.
  static struct TRemoveFile {
    ~TRemoveFile() { file->Store->Dispose(); }
  } removeFile;
  return AFile ? *file : *memory;
}

const String kBenchClass = u"TBenchClass";
const String kBenchMethod = u"Method";

void BM_EmptyLoop(benchmark::State& state) {
  for (auto _ : state) benchmark::ClobberMemory();
}
BENCHMARK(BM_EmptyLoop)->Threads(1)->Threads(8);

void BM_ClockReadPair(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::chrono::steady_clock::now());
    benchmark::DoNotOptimize(std::chrono::steady_clock::now());
  }
}
BENCHMARK(BM_ClockReadPair)->Threads(1)->Threads(8);

void BM_StoppedPair(benchmark::State& state) {
  IPtr<IPmProfiler> p = BenchProfiler().Profiler;
  for (auto _ : state) {
    p->EnterProc(kBenchClass, kBenchMethod, nullptr);
    p->ExitProc(kBenchClass, kBenchMethod, nullptr);
  }
}
BENCHMARK(BM_StoppedPair)->Threads(1)->Threads(8);

void RunningPair(benchmark::State& state, bool AFile) {
  TBenchProfiler& b = BenchProfiler(AFile);
  if (state.thread_index() == 0) b.Ace->Start();
  IPtr<IPmProfiler> p = b.Profiler;
  p->EnterProc(kBenchClass, kBenchMethod, nullptr);  // seen before the timed calls
  p->ExitProc(kBenchClass, kBenchMethod, nullptr);
  for (auto _ : state) {
    p->EnterProc(kBenchClass, kBenchMethod, nullptr);
    p->ExitProc(kBenchClass, kBenchMethod, nullptr);
  }
  if (state.thread_index() == 0) {
    b.Ace->Stop();
    // The store in memory kept every record of one thread: two a pair, with the untimed first.
    const Int64 kept = b.Store->ReadableStream()->GetSize();
    state.counters["kept_bytes"] = static_cast<double>(kept);
    if (!AFile && state.threads() == 1 &&
        kept != (static_cast<Int64>(state.iterations()) + 1) * 2 * TPmProfilerDataStore::kHeaderSize)
      state.SkipWithError("the store lost records");
    b.Store->Clear();
  }
}

void BM_RunningPair(benchmark::State& state) { RunningPair(state, false); }
BENCHMARK(BM_RunningPair)->Threads(1)->Threads(8)->Iterations(kRecordedPairs);

// The same into the temporary file: the recording and the file's writes together.
void BM_RunningPairToFile(benchmark::State& state) { RunningPair(state, true); }
BENCHMARK(BM_RunningPairToFile)->Threads(1)->Iterations(kRecordedPairs);

// A host's fork while the profiler replays a recording of 300,000 records on another thread,
// beside a fork alone: only the fork's own call in the parent is timed (the child ends at once).
// Run on two cores, so that the replaying thread does not take the forking thread's core.
// Target: the fork during the replay near the fork alone (a ratio near 1.0x, not the replay's
// length).
double TimedFork() {
  // The profiler's own fork handling, as the module has it (registered once).
  static const bool handled = (InitializeProfilerACe(), true);
  benchmark::DoNotOptimize(handled);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (pid > 0) waitpid(pid, nullptr, 0);
  return seconds;
}

void BM_ForkAlone(benchmark::State& state) {
  InitProfilerBenchUnits();
  for (auto _ : state) state.SetIterationTime(TimedFork());
}
BENCHMARK(BM_ForkAlone)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Tells when the replay has begun; counts what it hands over.
class TStartedOutput : public TImplements<TInterfacedObject, IPmProfilerOutputExport> {
 public:
  void Init(Int64) override {}
  Int64 GetPerformanceFrequency() override { return 1; }
  void EnterProc(const IPtr<IPmProfilerMathodCallData>&, Int64, const IPtr<IPmMethodData>&) override { Seen(); }
  void ExitProc(const IPtr<IPmProfilerMathodCallData>&, Int64, const IPtr<IPmMethodData>&, Integer) override {
    Seen();
  }
  void Finish() override { Done.store(true); }
  std::atomic<bool> Started{false}, Done{false};
  Int64 Events = 0;

 private:
  void Seen() {
    if (++Events == 1) Started.store(true);
  }
};

void BM_ForkDuringReplay(benchmark::State& state) {
  TBenchProfiler& b = BenchProfiler();
  Int64 unfinished = 0;
  for (auto _ : state) {
    b.Ace->Start();
    for (int i = 0; i < 150000; ++i) {
      b.Profiler->EnterProc(kBenchClass, kBenchMethod, nullptr);
      b.Profiler->ExitProc(kBenchClass, kBenchMethod, nullptr);
    }
    b.Ace->Stop();
    IPtr<TStartedOutput> out(New<TStartedOutput>());
    std::thread replay([&] { b.Ace->ExportStatistics(IPtr<IPmProfilerOutput>(out.get()), ogbAreaClassMethod); });
    while (!out->Started.load()) std::this_thread::yield();
    state.SetIterationTime(TimedFork());
    if (out->Done.load()) ++unfinished;  // the replay ended before the fork returned
    replay.join();
  }
  state.counters["forks_after_the_replay"] = static_cast<double>(unfinished);
}
// Each iteration records and replays anew: a fixed count keeps the run short.
BENCHMARK(BM_ForkDuringReplay)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);
PM_PEER_RATIO(BM_ForkDuringReplay, BM_ForkAlone);

// The same fork while four other threads record without a pause.
void BM_ForkWhileFourThreadsRecord(benchmark::State& state) {
  TBenchProfiler& b = BenchProfiler();
  b.Store->SetMemoryLimit(Int64(16) << 20);  // the process the fork copies stays small
  b.Ace->Start();
  std::atomic<bool> done{false};
  std::atomic<int> started{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      started.fetch_add(1);
      while (!done.load(std::memory_order_relaxed)) {
        b.Profiler->EnterProc(kBenchClass, kBenchMethod, nullptr);
        b.Profiler->ExitProc(kBenchClass, kBenchMethod, nullptr);
      }
    });
  while (started.load() < 4) std::this_thread::yield();
  for (auto _ : state) state.SetIterationTime(TimedFork());
  done.store(true);
  for (auto& t : threads) t.join();
  b.Ace->Stop();
  b.Store->Clear();
  b.Store->SetMemoryLimit(kPairsMemory);
}
BENCHMARK(BM_ForkWhileFourThreadsRecord)->UseManualTime()->Unit(benchmark::kMicrosecond);
PM_PEER_RATIO(BM_ForkWhileFourThreadsRecord, BM_ForkAlone);

}  // namespace
