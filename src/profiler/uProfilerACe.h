// The profiler extension: hands out the profiler of each area, decides which events are
// recorded and writes them into the event store, starts and stops profiling, keeps the areas
// and replays the recording into outputs.
//
// Recording takes no lock once a thread has seen a method: each thread keeps its own method
// ids and a block of whole records, handed to the store when it fills, when profiling stops,
// before a replay and when the thread ends. A writer marks itself in flight while it records;
// stopping sets the start counter to 0 and waits for the writers in flight before it collects
// the blocks, so a replay never runs beside writers.
// A host's fork waits for nothing here: its child, where only the forking thread lives, drops
// the other threads' buffers unread, makes anew the locks they held and gives up what those
// locks guarded (uForkSafeMutex.h).
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "appservices/iPmProfiler.h"
#include "appservices/uAppContext.h"
#include "profiler/uForkSafeMutex.h"

class TForm;
class TPmProfilerDataStore;

namespace profiler_detail {
struct TRecording;
}

// The profiler window's maker, installed by the window's unit; without one ShowForm does
// nothing.
using TPmProfilingFormFactory = std::function<TForm*(const IPtr<IPmApplicationContext>& AAppContext)>;
void SetProfilingFormFactory(TPmProfilingFormFactory AFactory);

// Every raised exception is timed in the exception area while profiling runs (the class
// text "Exception", the method "HookedRaiseException"); the hook goes at the finalisation.
void InitializeProfilerACe();
void FinalizeProfilerACe();

class TPmProfilerACe
    : public TACeImplements<TPmApplicationContextExtension, IPmProfilerOwner, IPmExportStatistics,
                            IPmProfilingHandler, IPmProfilerACeController, IPmProfilerACe> {
  PM_CLASS(TPmProfilerACe, TACeImplements<TPmApplicationContextExtension, IPmProfilerOwner, IPmExportStatistics,
                                          IPmProfilingHandler, IPmProfilerACeController, IPmProfilerACe>)
 public:
  static constexpr Int64 kFrequency = 1000000000;
  // A thread's block goes to the store when it holds this many bytes. Large writes cost
  // the file store's page cache less for each record (about 8 ns a pair against 16 KiB);
  // the price is this much memory for each recording thread.
  static constexpr size_t kBlockSize = 262144;

  TPmProfilerACe();
  ~TPmProfilerACe() override;

  // IPmProfilerACe: the profiler of each area, made on the first call.
  IPtr<IPmProfiler> GetBOProfiler() override { return Get(0); }
  IPtr<IPmProfiler> GetPSAProfiler() override { return Get(1); }
  IPtr<IPmProfiler> GetSCRProfiler() override { return Get(2); }
  IPtr<IPmProfiler> GetTCPProfiler() override { return Get(3); }
  IPtr<IPmProfiler> GetRollProfiler() override { return Get(4); }
  IPtr<IPmProfiler> GetPCHProfiler() override { return Get(5); }
  IPtr<IPmProfiler> GetSRVProfiler() override { return Get(6); }
  IPtr<IPmProfiler> GetALAProfiler() override { return Get(7); }
  IPtr<IPmProfiler> GetSITEProfiler() override { return Get(8); }
  IPtr<IPmProfiler> GetSGProfiler() override { return Get(9); }
  IPtr<IPmProfiler> GetEProfiler() override { return Get(10); }
  IPtr<IPmProfiler> GetUFProfiler() override { return Get(11); }
  IPtr<IPmProfiler> GetStoreClosingProfiler() override { return Get(12); }
  IPtr<IPmProfiler> GetRestoreConnectionProfiler() override { return Get(13); }
  IPtr<IPmProfiler> GetUpdateConnectionProfiler() override { return Get(14); }
  IPtr<IPmProfiler> GetFrameProfiler() override { return Get(15); }
  IPtr<IPmProfiler> GetShellProfiler() override { return Get(16); }
  IPtr<IPmProfiler> GetCRPProfiler() override { return Get(17); }
  IPtr<IPmProfiler> GetSCMProfiler() override { return Get(18); }
  IPtr<IPmProfiler> GetUserInteractionProfiler() override { return Get(19); }
  IPtr<IPmProfiler> GetAutoServerTaskProfiler() override { return Get(20); }
  IPtr<IPmProfiler> GetServiceManagerProfiler() override { return Get(21); }
  IPtr<IPmProfiler> GetCPNTProfiler() override { return Get(22); }
  IPtr<IPmProfiler> GetDataSetProfiler() override { return Get(23); }
  IPtr<IPmProfiler> GetDataProtectionProfiler() override { return Get(24); }
  IPtr<IPmProfiler> GetDynamicSQLProfiler() override { return Get(25); }
  IPtr<IPmProfiler> GetCacheProfiler() override { return Get(26); }
  IPtr<IPmProfiler> GetWebAPIProfiler() override { return Get(27); }
  IPtr<IPmProfiler> GetBackendProfiler() override { return Get(28); }
  static constexpr size_t kAreaCount = 29;
  // The area codes in getter order.
  static const std::array<const char16_t*, kAreaCount>& AreaCodes();

  // The extension's own lock, which a fork's child finds free (the base's is not fork-safe).
  void Lock() override { fLock.lock(); }
  void Unlock() override { fLock.unlock(); }

  // IPmProfilerACeController
  IPtr<IPmProfilerDataStore> GetDataStore() override;
  // Only while stopped; publishes the exception area's profiler as GlobalEProfiler.
  void SetDataStore(const IPtr<IPmProfilerDataStore>& ADataStore) override;
  bool GetEnabled() override;
  void RegisterArea(const IPtr<IPmProfilerArea>& AInstance) override;
  // The first area registered under exactly that code; a plain one is registered for a code
  // without one. Initialised before it is returned.
  IPtr<IPmProfilerArea> FindArea(const String& AArea) override;
  Int64 GetFrequency() override { return fFrequency.load(std::memory_order_relaxed); }
  void SetFrequency(Int64 AValue) override { fFrequency.store(AValue, std::memory_order_relaxed); }
  // Nanoseconds of the steady clock.
  Int64 GetPerformanceCounter() override;
  void EnterProc(const String& AArea, const String& AClass, const String& AMethod, const IPtr<IPmMethodData>& AMD,
                 Int64 APerfCntr) override;
  void ExitProc(const String& AArea, const String& AClass, const String& AMethod, const IPtr<IPmMethodData>& AMD,
                Int64 APerfCntr) override;

  // IPmProfilingHandler: starts nest; only the Stop that ends profiling collects the threads'
  // records and empties the thread list, which may change only while stopped.
  void Start() override;
  void Stop() override;
  void AddEnabledThread(Cardinal AThreadID) override;
  void InitOutput(const IPtr<IPmProfilerOutput>& AOutput) override;
  void ShowForm() override;

  // IPmExportStatistics: replays the recording into ADestination; running profiling pauses
  // meanwhile.
  void ExportStatistics(const IPtr<IPmProfilerOutput>& ADestination, TPmOutputGroupBy AGroupBy) override;

  // The calling thread's id as events record it.
  static Cardinal CurrentThreadID();

 protected:
  void DoInitialize() override;
  void DoDispose() override;

 private:
  IPtr<IPmProfiler> Get(size_t AIndex);
  void Record(Byte ATag, const String& AArea, const String& AClass, const String& AMethod,
              const IPtr<IPmMethodData>& AMD, Int64 APerfCntr);
  // Sets the counter to 0, waits for the writers in flight and hands every thread's records
  // to the store; returns the counter it had. Under the lock.
  Integer Pause();
  static void AfterForkInChild(void* AExtension, bool AHeldAtFork);

  std::shared_ptr<profiler_detail::TRecording> fRecording;
  std::atomic<Int64> fFrequency{kFrequency};
  IPtr<IPmProfilerDataStore> fDataStore;
  std::array<IPtr<IPmProfiler>, kAreaCount> fProfilers;
  std::vector<IPtr<IPmProfilerArea>> fAreaHelpers;
  TForm* fControlForm = nullptr;
  // Last, so that a fork's child never finds it listed beside members already destroyed.
  TForkSafeMutex fLock{&TPmProfilerACe::AfterForkInChild, this};
};
