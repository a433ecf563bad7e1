// The pool with real threads. Waits are bounded by a generous limit and never measured;
// idle ages run on an injected clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "appservices/iAppContextGlobal.h"
#include "appservices/iThreadPoolConfigACe.h"
#include "appservices/uAppContext.h"
#include "appservices/LogRedirect.h"
#include "appservices/uPmLog.h"
#include "common/TestSupport.h"
#include "sys/os/Clock.h"
#include "sys/os/OsServices.h"
#include "sys/os/SystemInfo.h"
#include "threadpool/System.Threading.h"

namespace {

// A gate that work items wait at until the test opens it.
class TGate {
 public:
  void Open() {
    std::lock_guard g(fLock);
    fOpen = true;
    fCond.notify_all();
  }
  void Pass() {
    std::unique_lock l(fLock);
    fCond.wait(l, [this] { return fOpen; });
  }

 private:
  std::mutex fLock;
  std::condition_variable fCond;
  bool fOpen = false;
};

class TCPUCountFixture {
 public:
  explicit TCPUCountFixture(Cardinal n) : fPrevious(os::SetProcessorCountSource([n] { return n; })) {}
  ~TCPUCountFixture() { os::SetProcessorCountSource(fPrevious); }

 private:
  os::TProcessorCountSource fPrevious;
};

// Idle waits end and the monitor samples only where a test asks for it, so that no worker
// leaves or is added behind a test's back; the other waits are short.
constexpr Cardinal kNever = 600000;
TThreadPool::TTimings FastTimings(Cardinal monitorPeriodMs = kNever, Cardinal idleWaitMs = kNever) {
  TThreadPool::TTimings t;
  t.IdleWaitMs = idleWaitMs;
  t.ParkFirstWaitMs = 20;
  t.ParkMaxWaitMs = 80;
  t.MonitorPeriodMs = monitorPeriodMs;
  t.MonitorEndPollMs = 2;
  return t;
}

// The system log writes "|SysLog [level] text" lines to the debugger output while it stands.
class SysLogToDebugOutput : public TLogRedirect {
 public:
  SysLogToDebugOutput() : TLogRedirect(SysLog(), ltDebugString, u"|%3:s [%1:s]", true, logDebug) {}
};

bool Logged(const DebugOutputCapture& capture, const String& text) {
  for (const String& line : capture.Lines())
    if (line.find(text) != String::npos) return true;
  return false;
}

TOwned<TThreadPool> NewPool(Integer minWorkers, Integer maxWorkers, Cardinal monitorPeriodMs = kNever,
                            Cardinal idleWaitMs = kNever) {
  TOwned<TThreadPool> pool(New<TThreadPool>());
  pool->SetTimings(FastTimings(monitorPeriodMs, idleWaitMs));
  pool->SetMinWorkerThreads(minWorkers);
  pool->SetMaxWorkerThreads(maxWorkers);
  return pool;
}

}  // namespace

TEST(ThreadPool, LimitsFollowTheProcessorCount) {
  struct Case {
    Cardinal cpus;
    Integer min, max;
  } cases[] = {{1, 2, 2}, {4, 2, 8}, {16, 4, 32}, {64, 16, 128}};
  for (const Case& c : cases) {
    TCPUCountFixture cpus(c.cpus);
    TOwned<TThreadPool> pool(New<TThreadPool>());
    EXPECT_EQ(pool->MinWorkerThreads(), c.min) << c.cpus;
    EXPECT_EQ(pool->MaxWorkerThreads(), c.max) << c.cpus;
    EXPECT_EQ(pool->WorkerThreadCount(), 0);
  }
}

TEST(ThreadPool, LimitSettersRefuseValuesOutOfRange) {
  TCPUCountFixture cpus(4);
  TOwned<TThreadPool> pool(New<TThreadPool>());
  EXPECT_FALSE(pool->SetMaxWorkerThreads(0));
  EXPECT_FALSE(pool->SetMaxWorkerThreads(-3));
  EXPECT_EQ(pool->MaxWorkerThreads(), 8);
  EXPECT_TRUE(pool->SetMaxWorkerThreads(1));
  EXPECT_EQ(pool->MaxWorkerThreads(), 1);
  EXPECT_FALSE(pool->SetMinWorkerThreads(-1));
  EXPECT_EQ(pool->MinWorkerThreads(), 2);
  EXPECT_TRUE(pool->SetMinWorkerThreads(0));
  EXPECT_EQ(pool->MinWorkerThreads(), 0);
}

TEST(ThreadPool, FirstItemStartsTheMinimumOfWorkersAtOnce) {
  struct Case {
    Integer min, max, started;
  } cases[] = {{3, 8, 3}, {2, 8, 2}, {1, 8, 1}, {0, 8, 1}, {5, 2, 5}};
  for (const Case& c : cases) {
    TOwned<TThreadPool> pool = NewPool(c.min, c.max);
    std::atomic<int> ran{0};
    TGate checked;  // keeps a worker from leaving before the count is read
    pool->QueueWorkItem([&] {
      checked.Pass();
      ran++;
    });
    EXPECT_EQ(pool->WorkerThreadCount(), c.started) << c.min << "/" << c.max;
    EXPECT_NE(pool->MonitorThreadStatus() & TThreadPool::msMonitorRunning, 0);
    checked.Open();
    pool.reset();
    EXPECT_EQ(ran.load(), 1);
  }
}

// The names that the system shows (Linux keeps 15 characters) tell the threads apart.
TEST(ThreadPool, WorkersAndTheMonitorCarryDistinctShortNames) {
  TOwned<TThreadPool> pool = NewPool(2, 2);
  TGate gate;
  pool->QueueWorkItem([&] { gate.Pass(); });
  std::set<std::string> workers;
  bool monitor = false;
  EXPECT_TRUE(WaitUntil([&] {
    workers.clear();
    monitor = false;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      std::ifstream comm(task.path() / "comm");
      std::string name;
      std::getline(comm, name);
      if (name.rfind("TPWorker ", 0) == 0) workers.insert(name);
      monitor = monitor || name.rfind("TPMonitor ", 0) == 0;
    }
    return workers.size() >= 2 && monitor;
  })) << workers.size() << " " << monitor;
  gate.Open();
}

TEST(ThreadPool, ItemsSharingAControlFlagRunOnlyOnce) {
  TOwned<TThreadPool> pool = NewPool(2, 4);
  std::atomic<int> ranA{0}, ranB{0}, ranOther{0};
  for (int round = 0; round < 50; ++round) {
    auto flag = TThreadPool::NewControlFlag();
    EXPECT_EQ(flag->GetValue(), -1);
    pool->QueueWorkItem([&] { ranA++; }, flag);
    pool->QueueWorkItem([&] { ranB++; }, flag);
    pool->QueueWorkItem([&] { ranOther++; });
  }
  pool.reset();
  EXPECT_EQ(ranA.load() + ranB.load(), 50);
  EXPECT_EQ(ranOther.load(), 50);
}

TEST(ThreadPool, NotifyEventItemGetsItsSender) {
  struct TTarget : TObject {
    void Handle(TObject* sender) { got.store(sender); }
    std::atomic<TObject*> got{nullptr};
  };
  TTarget target, sender;
  TOwned<TThreadPool> pool = NewPool(1, 1);
  pool->QueueWorkItem(&sender, TNotifyEvent(&target, &TTarget::Handle));
  pool.reset();
  EXPECT_EQ(target.got.load(), &sender);
}

TEST(ThreadPool, ItemQueuedFromAWorkerGoesToItsLocalQueueAndIsStolen) {
  TOwned<TThreadPool> pool = NewPool(2, 2);
  TThreadPool* p = pool.get();
  TGate childRan;
  std::atomic<Cardinal> parentThread{0}, childThread{0};
  std::atomic<Integer> globalAfterQueue{-1};
  pool->QueueWorkItem([&] {
    parentThread = TThread::CurrentThreadId();
    p->QueueWorkItem([&] {
      childThread = TThread::CurrentThreadId();
      childRan.Open();
    });
    globalAfterQueue = p->GlobalQueueCount();
    // The parent keeps its worker busy: only an idle worker stealing can run the child.
    childRan.Pass();
  });
  // Shutting down before the steal could skip the child and leave the parent waiting.
  if (!WaitUntil([&] { return childThread.load() != 0; })) {
    childRan.Open();
    ADD_FAILURE() << "no idle worker stole the child";
  }
  pool.reset();
  EXPECT_EQ(globalAfterQueue.load(), 0);
  EXPECT_NE(childThread.load(), 0u);
  EXPECT_NE(childThread.load(), parentThread.load());
}

TEST(ThreadPool, ItemQueuedFromAWorkerOfAnotherPoolGoesToTheGlobalQueue) {
  TOwned<TThreadPool> first = NewPool(1, 1);
  TOwned<TThreadPool> second = NewPool(1, 1);
  TThreadPool* target = second.get();
  TGate secondBusy, checked;
  std::atomic<Integer> global{-1};
  // Keep the second pool's only worker busy so that the item stays where it was put.
  second->QueueWorkItem([&] {
    secondBusy.Open();
    checked.Pass();
  });
  secondBusy.Pass();
  first->QueueWorkItem([&] {
    target->QueueWorkItem([] {});
    global = target->GlobalQueueCount();
    checked.Open();
  });
  first.reset();
  second.reset();
  EXPECT_EQ(global.load(), 1);
}

TEST(ThreadPool, ABurstFromOutsideWakesEverySleepingWorker) {
  // Each item waits until all of them run at once: only a pool that wakes all four
  // sleeping workers for them finishes.
  constexpr int kWorkers = 4, kRounds = 3;
  struct TRound {
    std::atomic<int> running{0}, met{0};
  } rounds[kRounds];
  std::atomic<int> warm{0};
  // Items of a failed round wait on: once the test is over they give up before the pool
  // shuts down, and the state they touch outlives the pool.
  std::atomic<bool> over{false};
  TOwned<TThreadPool> pool = NewPool(kWorkers, kWorkers);
  struct TOver {
    std::atomic<bool>& over;
    ~TOver() { over = true; }
  } atEnd{over};
  for (int i = 0; i < kWorkers; ++i) pool->QueueWorkItem([&] { warm++; });
  ASSERT_TRUE(WaitUntil([&] { return warm.load() == kWorkers && pool->IdleWorkerThreadCount() == kWorkers; }));
  for (int round = 0; round < kRounds; ++round) {
    TRound* r = &rounds[round];
    for (int i = 0; i < kWorkers; ++i)
      pool->QueueWorkItem([r, &over] {
        r->running++;
        if (WaitUntil([&] { return r->running.load() == kWorkers || over.load(); }) && !over.load()) r->met++;
      });
    ASSERT_TRUE(WaitUntil([&] { return r->met.load() == kWorkers; })) << "round " << round;
    ASSERT_TRUE(WaitUntil([&] { return pool->IdleWorkerThreadCount() == kWorkers; }));
  }
}

TEST(ThreadPool, OneWorkerRunsItemsFromOutsideInTheirOrder) {
  // The worker takes a share of a long global queue into its local queue; the order holds
  // across that, across the ring's growth and while items keep coming.
  TOwned<TThreadPool> pool = NewPool(1, 1);
  TGate gate;
  std::mutex lock;
  std::vector<int> order;
  pool->QueueWorkItem([&] { gate.Pass(); });
  constexpr int kItems = 700;
  auto queue = [&](int from, int to) {
    for (int i = from; i < to; ++i)
      pool->QueueWorkItem([&, i] {
        std::lock_guard g(lock);
        order.push_back(i);
      });
  };
  queue(0, 300);
  gate.Open();
  queue(300, kItems);
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard g(lock);
    return order.size() == kItems;
  }));
  for (int i = 0; i < kItems; ++i) ASSERT_EQ(order[i], i);
  EXPECT_EQ(pool->GlobalQueueCount(), 0);
  // The worker uncounts the items from its own queue when it runs out of them.
  EXPECT_TRUE(WaitUntil([&] { return pool->QueuedRequestCount() == 0; }));
}

TEST(ThreadPool, FailingItemIsLoggedAndItsWorkerGoesOn) {
  DebugOutputCapture capture;
  SysLogToDebugOutput sysLog;
  TOwned<TThreadPool> pool = NewPool(1, 1);
  std::atomic<Cardinal> first{0}, second{0};
  pool->QueueWorkItem([&] {
    first = TThread::CurrentThreadId();
    throw EConvertError(u"bad value");
  });
  pool->QueueWorkItem([&] { second = TThread::CurrentThreadId(); });
  pool.reset();
  EXPECT_NE(first.load(), 0u);
  EXPECT_EQ(second.load(), first.load());
  EXPECT_TRUE(Logged(capture, u"|SysLog [2] Thread pool work item failed: EConvertError: bad value"));
}

TEST(ThreadPool, DestructionRunsOrSkipsEveryQueuedItem) {
  TOwned<TThreadPool> pool = NewPool(1, 1);
  TGate gate;
  std::atomic<int> plain{0}, flagged{0};
  pool->QueueWorkItem([&] { gate.Pass(); });
  auto flag = TThreadPool::NewControlFlag();
  for (int i = 0; i < 20; ++i) {
    pool->QueueWorkItem([&] { plain++; });
    pool->QueueWorkItem([&] { flagged++; }, flag);
  }
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.Open();
  });
  pool.reset();
  opener.join();
  EXPECT_EQ(plain.load(), 20);
  EXPECT_EQ(flagged.load(), 1);
  EXPECT_EQ(flag->GetValue(), 19);
}

// --- Idle retirement, with the settings in the process-wide context ---

namespace {

class TTestThreadPoolConfig : public TACeImplements<TPmApplicationContextExtension, IPmThreadPoolConfigACe> {
  PM_CLASS_INLINE(TTestThreadPoolConfig, u"TTestThreadPoolConfig",
                  TACeImplements<TPmApplicationContextExtension, IPmThreadPoolConfigACe>)
 public:
  Cardinal GetThreadMaxAge() override { return fMaxAge.load(); }
  Integer GetThreadExecutingCount() override { return 1; }
  Integer GetThreadMainCount() override { return 1; }
  std::atomic<Cardinal> fMaxAge{3600};
};

// Registers the settings (an idle age of one second) and runs the pool's clock by hand:
// idle workers compare the injected tick with the tick of their last work at every wait
// time-out, so the age is reached exactly when the test moves the clock.
class WithPoolSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    fConfig = New<TTestThreadPoolConfig>();
    fConfig->fMaxAge = 1;
    IPtr<IPmThreadPoolConfigACe> config(fConfig);
    AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext())
        ->RegisterExtension(IPmThreadPoolConfigACe::IID, config.get());
    fRegistered = true;
    fPreviousTicks = os::SetTickSource([this] {
      {
        std::lock_guard g(fReadersLock);
        for (Cardinal id : fReaders)
          if (id == TThread::CurrentThreadId()) fReads++;
      }
      return fTick.load();
    });
  }
  void TearDown() override {
    os::SetTickSource(fPreviousTicks);
    if (fRegistered)
      AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext())
          ->UnregisterExtension(IPmThreadPoolConfigACe::IID, true);
  }
  // Reads of the clock by these threads are counted.
  void WatchThread(Cardinal id) {
    std::lock_guard g(fReadersLock);
    fReaders.push_back(id);
  }
  // Lets each watched thread look at the clock again (at a wait time-out) at least twice.
  bool LetWatchedThreadsLook() {
    const int target = fReads.load() + 2 * static_cast<int>(fReaders.size());
    return WaitUntil([&] { return fReads.load() >= target; });
  }

  TTestThreadPoolConfig* fConfig = nullptr;  // held by the context
  bool fRegistered = false;
  std::atomic<UInt64> fTick{50000000};
  std::atomic<int> fReads{0};
  std::mutex fReadersLock;
  std::vector<Cardinal> fReaders;
  os::TTickSource fPreviousTicks;
};

}  // namespace

TEST_F(WithPoolSettings, IdleWorkersLeaveAfterTheAgeAndComeBackForNewWork) {
  std::atomic<int> ran{0};
  TGate both;
  // A worker that never worked compares against tick 0: with the clock within the age of
  // it, the second worker stays until it has found its item, however late it looks.
  fTick = 500;
  TOwned<TThreadPool> pool = NewPool(2, 2, kNever, 20);
  // A failed step still lets the items end before the pool goes.
  struct TOpenAtEnd {
    TGate& Gate;
    ~TOpenAtEnd() { Gate.Open(); }
  } openAtEnd{both};
  // One item for each worker, so that both have worked.
  for (int i = 0; i < 2; ++i)
    pool->QueueWorkItem([&] {
      WatchThread(TThread::CurrentThreadId());
      if (++ran == 2) both.Open();
      both.Pass();
    });
  const UInt64 lastWork = fTick.load();
  ASSERT_TRUE(WaitUntil([&] { return ran.load() == 2 && pool->IdleWorkerThreadCount() == 2; }));
  // Idle for one tick less than the age: both stay, however often they look.
  fTick = lastWork + 999;
  ASSERT_TRUE(LetWatchedThreadsLook());
  EXPECT_EQ(pool->WorkerThreadCount(), 2);
  EXPECT_EQ(pool->RetiredWorkerThreadCount(), 0);
  fTick = lastWork + 1000;
  ASSERT_TRUE(WaitUntil([&] { return pool->WorkerThreadCount() == 0; }));
  EXPECT_EQ(pool->IdleWorkerThreadCount(), 0);
  // The last one to leave tells the monitor that nothing is left.
  EXPECT_NE(pool->MonitorThreadStatus() & TThreadPool::msNoWorkers, 0);
  // A clock still within the age of tick 0 keeps the new worker that gets no work, too.
  fTick = 500;
  pool->QueueWorkItem([&] { ran++; });
  EXPECT_EQ(pool->WorkerThreadCount(), 2);
  ASSERT_TRUE(WaitUntil([&] { return ran.load() == 3 && pool->IdleWorkerThreadCount() == 2; }));
  EXPECT_EQ(pool->WorkerThreadCount(), 2);
  pool.reset();
}

TEST_F(WithPoolSettings, AWokenParkedWorkerCanStillRetireLater) {
  TOwned<TThreadPool> pool(New<TThreadPool>());
  TThreadPool::TTimings t = FastTimings(kNever, 20);
  t.ParkFirstWaitMs = 1000;
  t.ParkMaxWaitMs = 8000;
  pool->SetTimings(t);
  pool->SetMinWorkerThreads(1);
  pool->SetMaxWorkerThreads(2);
  std::atomic<int> ran{0};
  pool->QueueWorkItem([&] { ran++; });
  ASSERT_TRUE(WaitUntil([&] { return ran.load() == 1 && pool->IdleWorkerThreadCount() == 1; }));
  fTick += 1000;
  ASSERT_TRUE(WaitUntil([&] { return pool->RetiredWorkerThreadCount() == 1; }));
  // Two items for one idle (parked) worker: the pool wakes it rather than adding one.
  pool->QueueWorkItem([&] { ran++; });
  pool->QueueWorkItem([&] { ran++; });
  EXPECT_EQ(pool->WorkerThreadCount(), 1);
  ASSERT_TRUE(WaitUntil([&] { return ran.load() == 3 && pool->IdleWorkerThreadCount() == 1; }));
  // Woken, it works on until idle: it does not park again after one item.
  EXPECT_EQ(pool->RetiredWorkerThreadCount(), 0);
  // The wake-up was taken, so once idle for the age again the worker parks and leaves.
  fTick += 1000;
  ASSERT_TRUE(WaitUntil([&] { return pool->WorkerThreadCount() == 0; }));
}

TEST(ThreadPool, WorkerWithoutSettingsLeavesUncountedAndShutDownSucceeds) {
  DebugOutputCapture capture;
  SysLogToDebugOutput sysLog;
  TOwned<TThreadPool> pool = NewPool(1, 1, kNever, 20);
  std::atomic<int> ran{0};
  pool->QueueWorkItem([&] { ran++; });
  // The first wait time-out asks for the idle age, which the context does not answer.
  ASSERT_TRUE(WaitUntil([&] { return pool->WorkerThreadCount() == 0; }));
  EXPECT_EQ(pool->IdleWorkerThreadCount(), 0);
  pool.reset();
  EXPECT_EQ(ran.load(), 1);
  EXPECT_TRUE(Logged(capture, u"|SysLog [2] Thread pool work item failed: Exception: Aplikační kontext "
                              u"neimplementuje interface IPmThreadPoolConfigACe"));
}

TEST(ThreadPool, MonitorSamplesTheProcessorLoad) {
  std::atomic<UInt64> idle{0}, total{0};
  auto previous = os::SetCPUTimesSource([&] {
    // Each reading adds 100 ticks of which 30 idle: a load of 70 percent.
    total += 100;
    idle += 30;
    return os::TCPUTimes{idle.load(), total.load()};
  });
  {
    TOwned<TThreadPool> pool = NewPool(1, 1, 20);
    TGate gate;
    pool->QueueWorkItem([&] { gate.Pass(); });
    EXPECT_TRUE(WaitUntil([&] { return pool->CurrentCPUUsage() == 70 && pool->AverageCPUUsage() == 70; }));
    gate.Open();
  }
  os::SetCPUTimesSource(previous);
  EXPECT_EQ(os::CPULoadPercent({10, 100}, {40, 200}), 70);
  EXPECT_EQ(os::CPULoadPercent({10, 100}, {10, 100}), 0);
}

TEST_F(WithPoolSettings, BusyWorkerUnderProcessorPressurePausesAndLeaves) {
  // Every reading: all of the time busy.
  std::atomic<UInt64> total{0};
  auto previous = os::SetCPUTimesSource([&] { return os::TCPUTimes{0, total += 100}; });
  {
    TOwned<TThreadPool> pool(New<TThreadPool>());
    TThreadPool::TTimings t = FastTimings(20);
    t.CPUPauseMs = 1;
    t.CPUPauseSpacingMs = 0;
    pool->SetTimings(t);
    pool->SetMinWorkerThreads(0);
    pool->SetMaxWorkerThreads(1);
    TThreadPool* p = pool.get();
    std::atomic<bool> sawLoad{false};
    pool->QueueWorkItem([&] {
      sawLoad = WaitUntil([&] { return p->AverageCPUUsage() >= 95; });
      fTick += 1;  // past the spacing of pauses
    });
    // The load did not ease during the pause: the worker leaves, though no idle age is
    // reached.
    EXPECT_TRUE(WaitUntil([&] { return pool->WorkerThreadCount() == 0; }));
    EXPECT_TRUE(sawLoad.load());
  }
  os::SetCPUTimesSource(previous);
}
