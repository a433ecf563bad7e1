// Recording from many threads at once.
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ProfilerFixture.h"
#include "RecordingFixture.h"
#include "common/TestSupport.h"
#include "sys/system/FileSystem.h"

// Off in the children of the fork tests: what the parent's other threads held on their stacks
// is not there to be found (the test program's own end still checks).
bool gNoLeakCheckHere = false;
extern "C" __attribute__((visibility("default"))) int __lsan_is_turned_off() { return gNoLeakCheckHere; }

namespace {

using proftest::TLogOutput;
using proftest::TProfilerHarness;

constexpr int kThreads = 8;

// One outer call with two inner ones, as profiled code makes them.
void NestedCall(const IPtr<IPmProfiler>& p) {
  p->EnterProc(u"TWork", u"Outer", nullptr);
  for (int k = 0; k < 2; ++k) {
    p->EnterProc(u"TWork", u"Inner", nullptr);
    p->ExitProc(u"TWork", u"Inner", nullptr);
  }
  p->ExitProc(u"TWork", u"Outer", nullptr);
}

// The lowest free thread key: a key made later takes it.
pthread_key_t LowestFreeKey() {
  pthread_key_t key{};
  EXPECT_EQ(pthread_key_create(&key, nullptr), 0);
  pthread_key_delete(key);
  return key;
}

// The unit's finalisation (the module's unload) while profiling runs and threads record: no
// thread's slots are freed while it is in a record, and no record after it makes a thread key,
// whose destructor would be the unloaded module's code as a thread ends.
TEST(ProfilerThreads, TheUnloadBesideRecordingThreads) {
  {
    TProfilerHarness h;
    IPtr<IPmProfiler> bo = h.Ace->GetBOProfiler();
    h.Raw->Start();
    // A few times over, the unit initialised again between (a module loaded anew): a thread
    // caught inside its record is a matter of timing.
    for (int round = 0; round < 10; ++round) {
      std::atomic<int> recorded{0};
      std::atomic<bool> done{false};
      std::vector<std::thread> threads;
      for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
          NestedCall(bo);
          recorded.fetch_add(1);
          while (!done.load()) NestedCall(bo);
        });
      while (recorded.load() < kThreads) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      FinalizeProfilerACe();
      done.store(true);
      for (auto& t : threads) t.join();
      InitializeProfilerACe();
    }

    std::thread([&] { NestedCall(bo); }).join();
    FinalizeProfilerACe();
    const pthread_key_t free = LowestFreeKey();
    std::thread([&] { NestedCall(bo); }).join();
    EXPECT_EQ(LowestFreeKey(), free) << "a record after the finalisation made a thread key";
    InitializeProfilerACe();
    h.Raw->Stop();
  }

  // Initialised again, recording works as before (a store of its own: the one above holds all
  // that the threads recorded, too much to replay quickly).
  TProfilerHarness h;
  IPtr<IPmProfiler> bo = h.Ace->GetBOProfiler();
  h.Raw->Start();
  std::thread([&] { NestedCall(bo); }).join();
  h.Raw->Stop();
  EXPECT_EQ(h.Export()->Calls.size(), 6u);
}

// Waits for a forked child a limited time, far above a normal run: "" when it exited with 0,
// else what happened.
std::string WaitForChild(pid_t pid) {
  if (pid < 0) return "fork failed";
  const int status = WaitForChildWithin(pid, std::chrono::seconds(60));
  if (status == -1) return "hung";
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? "" : "exit " + std::to_string(WEXITSTATUS(status));
  return "signal " + std::to_string(WTERMSIG(status));
}

// Forks, runs AChild in the child (which then ends through exit(), as a child whose exec
// failed does) and waits for it.
std::string InAChildOfAFork(const std::function<int()>& AChild) {
  const pid_t pid = fork();
  if (pid == 0) {
    gNoLeakCheckHere = true;
    try {
      std::exit(AChild());
    } catch (const Exception& e) {
      std::fprintf(stderr, "child: %s\n", U8(e.Message()).c_str());
      std::exit(2);
    }
  }
  return WaitForChild(pid);
}

// Runs AHost in a host process of its own (the test program started anew, so that the host's
// threads and forks begin in a fresh process), which ends with AHost's answer; a host that
// hangs is ended by its alarm, far above a normal run.
void InAHostProcess(const std::function<int()>& AHost) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(120);
        std::exit(AHost());
      },
      testing::ExitedWithCode(0), "");
}

// A host's own state, guarded for its forks the usual way: a handler registered at its start,
// before the profiler's (the units start in main), takes the host's lock before every fork and
// gives it back after it.
std::mutex gHostLock;
const bool gHostForkHandler =
    pthread_atfork([] { gHostLock.lock(); }, [] { gHostLock.unlock(); }, [] { gHostLock.unlock(); }) == 0;

// Counts what a replay hands over.
struct TCountingOutput : TLogOutput {
  void EnterProc(const IPtr<IPmProfilerMathodCallData>&, Int64, const IPtr<IPmMethodData>&) override { ++Events; }
  void ExitProc(const IPtr<IPmProfilerMathodCallData>&, Int64, const IPtr<IPmMethodData>&, Integer) override {
    ++Events;
  }
  void Finish() override { Finished = true; }
  size_t Events = 0;
  bool Finished = false;
};

// What a child does once forked: records a call of its own, stops, replays and finalises the
// unit, waiting for no thread and no lock of the parent's. 0 when its own call came back.
int RecordReplayAndFinalise(TProfilerHarness& h, const IPtr<IPmProfiler>& bo) {
  if (!h.Raw->GetEnabled()) h.Raw->Start();
  NestedCall(bo);
  h.Raw->Stop();
  IPtr<TCountingOutput> out(New<TCountingOutput>());
  h.Raw->ExportStatistics(IPtr<IPmProfilerOutput>(out.get()), ogbAreaClassMethod);
  FinalizeProfilerACe();
  h.Store->Dispose();
  return out->Finished && out->Events >= 6 ? 0 : 3;
}

// A host forks while four of its threads record; each child records, replays and finalises.
TEST(ProfilerThreads, AChildForkedWhileThreadsRecordFinalisesAndExits) {
  TProfilerHarness h;
  h.Store->SetMemoryLimit(Int64(1) << 20);  // the replays in the children stay short
  IPtr<IPmProfiler> bo = h.Ace->GetBOProfiler();
  h.Raw->Start();
  std::atomic<int> recorded{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      NestedCall(bo);
      recorded.fetch_add(1);
      while (!done.load()) NestedCall(bo);
    });
  while (recorded.load() < 4) std::this_thread::yield();
  std::string failure;
  for (int n = 0; n < 6 && failure.empty(); ++n) {
    failure = InAChildOfAFork([&] { return RecordReplayAndFinalise(h, bo); });
    if (!failure.empty()) failure = "child " + std::to_string(n) + ": " + failure;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  done.store(true);
  for (auto& t : threads) t.join();
  EXPECT_EQ(failure, "");
  // The parent records on.
  h.Raw->Stop();
  h.Export();
  std::thread([&] {
    h.Raw->Start();
    NestedCall(bo);
    h.Raw->Stop();
  }).join();
  EXPECT_EQ(h.Export()->Calls.size(), 6u);
}

// A host whose thread holds the host's fork lock around profiled calls forks again and again.
TEST(ProfilerThreads, AHostsForkLockHeldAroundProfiledCallsLetsEveryForkThrough) {
  ASSERT_TRUE(gHostForkHandler);
  InAHostProcess([] {
    TProfilerHarness h;
    IPtr<IPmProfiler> bo = h.Ace->GetBOProfiler();
    h.Raw->Start();
    std::atomic<bool> done{false};
    std::atomic<int> calls{0};
    std::thread caller([&] {
      while (!done.load()) {
        std::lock_guard g(gHostLock);
        NestedCall(bo);
        calls.fetch_add(1);
      }
    });
    int failed = 0;
    for (int n = 0; n < 100; ++n) {
      while (calls.load() <= n) std::this_thread::yield();  // a call between any two forks
      const pid_t pid = fork();
      if (pid == 0) _exit(0);
      int status = -1;
      if (pid < 0 || waitpid(pid, &status, 0) != pid || status != 0) ++failed;
    }
    done.store(true);
    caller.join();
    h.Raw->Stop();
    return failed ? 4 : 0;
  });
}

// A fork while a replay is held half-way: made by another thread, and by the replaying thread
// itself (platform code that starts a program from inside an output). The fork returns while
// the replay still waits; the child records, replays and finalises on its own (or, forked
// from inside the replay, exits as a failed exec does).
TEST(ProfilerThreads, AForkDuringAReplayReturnsAtOnceAndItsChildEnds) {
  // Waits inside the replay until let go; forked from there in the second case.
  struct THeldOutput : TLogOutput {
    void EnterProc(const IPtr<IPmProfilerMathodCallData>& c, Int64 t, const IPtr<IPmMethodData>& md) override {
      if (ForkHere && Child.empty() && Calls.empty()) Child = InAChildOfAFork([] { return 0; });
      Inside.store(true);
      while (!LetGo.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      TLogOutput::EnterProc(c, t, md);
    }
    bool ForkHere = false;
    std::string Child = "";
    std::atomic<bool> Inside{false}, LetGo{false};
  };
  for (const bool fromTheReplay : {false, true}) {
    SCOPED_TRACE(fromTheReplay ? "forked by the replaying thread" : "forked beside the replay");
    InAHostProcess([fromTheReplay] {
      TProfilerHarness h;
      IPtr<IPmProfiler> bo = h.Ace->GetBOProfiler();
      h.Raw->Start();
      std::thread([&] { NestedCall(bo); }).join();
      h.Raw->Stop();
      IPtr<THeldOutput> out(New<THeldOutput>());
      out->ForkHere = fromTheReplay;
      if (fromTheReplay) out->LetGo.store(true);
      std::thread replay([&] { h.Raw->ExportStatistics(IPtr<IPmProfilerOutput>(out.get()), ogbAreaClassMethod); });
      std::string child;
      if (!fromTheReplay) {
        while (!out->Inside.load()) std::this_thread::yield();
        child = InAChildOfAFork([&] { return RecordReplayAndFinalise(h, bo); });
        out->LetGo.store(true);
      }
      replay.join();
      if (fromTheReplay) child = out->Child;
      if (!child.empty()) return 5;
      return out->Calls.size() == 6 ? 0 : 6;
    });
  }
}

// A child forked while another thread makes the profiler window (holding the extension's lock)
// stops profiling, disposes the context and finalises the unit without waiting for that thread.
TEST(ProfilerThreads, AChildForkedWhileTheWindowIsMadeStopsAndDisposes) {
  TProfilerHarness h;
  std::atomic<bool> inside{false}, letGo{false};
  SetProfilingFormFactory([&](const IPtr<IPmApplicationContext>&) -> TForm* {
    inside.store(true);
    while (!letGo.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return nullptr;
  });
  h.Raw->Start();
  std::thread gui([&] { h.Raw->ShowForm(); });
  while (!inside.load()) std::this_thread::yield();
  const std::string failure = InAChildOfAFork([&] {
    h.Raw->Stop();
    h.Context->Dispose();
    FinalizeProfilerACe();
    return 0;
  });
  letGo.store(true);
  gui.join();
  SetProfilingFormFactory(nullptr);
  h.Raw->Stop();
  EXPECT_EQ(failure, "");
}

// The child's end (profiling stopped, the store freed) leaves the parent's recording file as it
// was: the child shares its handle, and the handle's position, with the parent.
TEST(ProfilerThreads, AChildOfAForkLeavesTheParentsRecordingFile) {
  TProfilerHarness h(false);
  IPtr<TPmProfilerDataStore> store(New<TPmProfilerDataStore>());
  store->Init();
  h.Raw->SetDataStore(IPtr<IPmProfilerDataStore>(store.get()));
  IPtr<IPmProfiler> bo = h.Ace->GetBOProfiler();
  h.Raw->Start();
  const String file = store->GetTempFileName();
  ASSERT_FALSE(file.empty());
  for (int i = 0; i < 100; ++i) NestedCall(bo);
  h.Raw->Stop();  // in the stream's buffer
  h.Raw->Start();
  for (int i = 0; i < 100; ++i) NestedCall(bo);  // in the thread's block
  EXPECT_EQ(InAChildOfAFork([&] {
              h.Raw->Stop();
              store->Dispose();
              return 0;
            }),
            "");
  EXPECT_TRUE(FileExists(file));
  h.Raw->Stop();
  EXPECT_EQ(h.Export()->Calls.size(), 1200u);
  store->Dispose();
  EXPECT_FALSE(FileExists(file));
}

// The bytes of AFile, read through a descriptor of its own ("" when it cannot be read).
std::string FileBytes(const String& AFile) {
  std::ifstream in(ToPosixPath(AFile), std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

// The position of this process's descriptor of AFile, -1 when it has none open.
off_t PositionOfOpenFile(const String& AFile) {
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec))
    if (std::filesystem::equivalent(fd.path(), ToPosixPath(AFile), ec))
      return lseek(std::stoi(fd.path().filename().string()), 0, SEEK_CUR);
  return -1;
}

// Forks at its AtEvent-th event, as platform code that starts a program from inside a replay
// does; the child goes on in the replay. The parent waits for the child to end before it goes
// on, and finds its recording file as it was, at the position it was.
struct TForkingOutput : TCountingOutput {
  void EnterProc(const IPtr<IPmProfilerMathodCallData>& c, Int64 t, const IPtr<IPmMethodData>& md) override {
    TCountingOutput::EnterProc(c, t, md);
    if (Events == AtEvent) Fork();
  }
  void Finish() override {
    TCountingOutput::Finish();
    if (AtEvent == 0) Fork();
  }
  void Fork() {
    const std::string bytes = FileBytes(File);
    const off_t at = PositionOfOpenFile(File);
    const pid_t pid = fork();
    if (pid == 0) {
      gNoLeakCheckHere = true;
      InChild = true;
      return;
    }
    Child = WaitForChild(pid);
    if (FileBytes(File) != bytes) Child += " changed the parent's file;";
    if (PositionOfOpenFile(File) != at) Child += " moved the parent's position;";
  }
  size_t AtEvent = 100;  // 0: in Finish
  String File;
  bool InChild = false;
  std::string Child = "not forked";
};

// An output's child never reads, moves, truncates, writes or removes the parent's recording
// file, whose descriptor it shares: its replay ends with the profiler's error there (over
// memory, its own copy, or forked at the end, it goes through), and it records and replays
// calls of its own with the areas registered before. The parent's replay hands over every
// event and its recording goes on.
TEST(ProfilerThreads, AChildForkedByAnOutputLeavesTheParentsReplay) {
  const struct {
    const char* Name;
    bool InMemory;
    size_t AtEvent;
  } cases[] = {{"a file, forked at an event", false, 100},
               {"in memory, forked at an event", true, 100},
               {"a file, forked in Finish", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool inMemory = c.InMemory;
    const bool childReplaysAll = inMemory || c.AtEvent == 0;
    TProfilerHarness h(false);
    IPtr<TPmProfilerDataStore> store(inMemory ? New<proftest::TMemoryStore>() : New<TPmProfilerDataStore>());
    store->Init();
    h.Raw->SetDataStore(IPtr<IPmProfilerDataStore>(store.get()));
    h.Raw->RegisterArea(IPtr<IPmProfilerArea>(New<proftest::TFakeArea>(u"BO", u"Business objects")));
    IPtr<IPmProfiler> bo = h.Ace->GetBOProfiler();
    h.Raw->Start();
    for (int i = 0; i < 2000; ++i) NestedCall(bo);
    h.Raw->Stop();
    const String file = store->GetTempFileName();
    ASSERT_EQ(file.empty(), inMemory);
    IPtr<TForkingOutput> out(New<TForkingOutput>());
    out->File = file;
    out->AtEvent = c.AtEvent;
    std::string failure;
    try {
      h.Raw->ExportStatistics(IPtr<IPmProfilerOutput>(out.get()), ogbAreaClassMethod);
      if (out->InChild && !childReplaysAll) failure = "the child's replay read on";
    } catch (const EProfiler& e) {
      if (!out->InChild || childReplaysAll) failure = U8(e.ClassName() + u": " + e.Message());
    } catch (const Exception& e) {
      failure = U8(e.ClassName() + u": " + e.Message());
    }
    if (out->InChild) {
      if (failure.empty() && childReplaysAll && (!out->Finished || out->Events != 12000))
        failure = "the replay stopped";
      if (!failure.empty()) std::fprintf(stderr, "child: %s\n", failure.c_str());
      IPtr<TLogOutput> own;
      try {
        h.Raw->Start();
        NestedCall(bo);
        h.Raw->Stop();
        own = h.Export();
        if (h.Raw->FindArea(u"BO")->GetFullAreaName() != u"Business objects") {
          std::fprintf(stderr, "child: the areas are lost\n");
          own = nullptr;
        }
        store->Dispose();
      } catch (const Exception& e) {
        std::fprintf(stderr, "child: %s\n", U8(e.Message()).c_str());
      }
      std::exit(failure.empty() && own && own->Calls.size() == 6 ? 0 : 2);
    }
    EXPECT_EQ(failure, "");
    EXPECT_EQ(out->Child, "");
    EXPECT_EQ(out->Events, 12000u);
    EXPECT_TRUE(out->Finished);
    h.Raw->Start();
    NestedCall(bo);
    h.Raw->Stop();
    EXPECT_EQ(h.Export()->Calls.size(), 6u);
    store->Dispose();
  }
}

TEST(ProfilerThreads, EightThreadsGiveExactCallCounts) {
  TProfilerHarness h;
  IPtr<IPmProfiler> bo = h.Ace->GetBOProfiler();
  std::array<Cardinal, kThreads> ids{};
  h.Raw->Start();
  {
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&, i] {
        ids[static_cast<size_t>(i)] = TPmProfilerACe::CurrentThreadID();
        // Enough calls that every thread hands full blocks over while the others record.
        for (int n = 0; n < 300 + 100 * i; ++n) NestedCall(bo);
      });
    for (auto& t : threads) t.join();
  }
  h.Raw->Stop();

  proftest::TOutputs outputs;
  outputs.Levels[0] = CFxProfilerOutputStatistic::New(IPtr<IPmProfilingHandler>(h.Raw));
  h.Raw->ExportStatistics(outputs.Levels[0], ogbAreaClassMethod);
  std::map<std::pair<Cardinal, std::string>, Integer> calls;
  IPtr<IPmMethodsList> list = outputs.List(0);
  for (Integer i = 0; i < list->GetCount(); ++i) {
    IPtr<IPmProfilerMathodCallData> c = list->GetItem(i)->GetMethodCallData();
    calls[{c->GetThreadID(), U8(c->GetMethod())}] += list->GetItem(i)->GetNumberOfCalls();
  }
  EXPECT_EQ(calls.size(), size_t(2 * kThreads));
  for (int i = 0; i < kThreads; ++i) {
    Cardinal t = ids[static_cast<size_t>(i)];
    EXPECT_EQ(calls[std::make_pair(t, std::string("Outer"))], 300 + 100 * i) << i;
    EXPECT_EQ(calls[std::make_pair(t, std::string("Inner"))], 2 * (300 + 100 * i)) << i;
  }
}

TEST(ProfilerThreads, StartAndStopBesideRecordingThreads) {
  TProfilerHarness h;
  IPtr<IPmProfiler> bo = h.Ace->GetBOProfiler();
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      IPtr<IPmMethodData> md = bo->NewMethodData({u"thread"}, {i});
      while (!done.load()) {
        NestedCall(bo);
        bo->EnterProc(u"TWork", u"WithData", md);
        bo->ExitProc(u"TWork", u"WithData", md);
      }
    });
  size_t recorded = 0;
  for (int round = 0; round < 40; ++round) {
    h.Raw->Start();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    // Every other round the replay runs while recording goes on (it pauses it).
    if (round % 2) {
      IPtr<TLogOutput> out;
      ASSERT_NO_THROW(out = h.Export()) << round;
    }
    h.Raw->Stop();
    IPtr<TLogOutput> out;
    ASSERT_NO_THROW(out = h.Export()) << round;
    ASSERT_EQ(out->Log.back(), "F");
    // Each thread's events come in its own order.
    std::map<Cardinal, Int64> last;
    for (const auto& c : out->Calls) {
      auto [it, fresh] = last.emplace(c.Thread, c.Counter);
      EXPECT_LE(it->second, c.Counter);
      it->second = c.Counter;
    }
    recorded += out->Calls.size();
  }
  done = true;
  for (auto& t : threads) t.join();
  EXPECT_GT(recorded, 0u);
  // Threads that ended handed their records over: nothing is left behind.
  h.Raw->Start();
  h.Raw->Stop();
  EXPECT_EQ(h.Export()->Log.size(), 1u);
}

}  // namespace
