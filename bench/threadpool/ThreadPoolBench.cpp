// Throughput of the task thread pool beside a plain pool (threads around one
// mutex-guarded queue) and oneTBB's task_group, each with one thread per usable processor,
// in the same run: items queued from outside, and the same items queued from inside work
// items.
#include <benchmark/benchmark.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "appservices/AppServicesUnits.h"
#include "common/PeerRatio.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/os/OsServices.h"
#include "threadpool/System.Threading.h"
#include "threadpool/ThreadPoolUnits.h"

namespace {

// Compares three ways of running many small tasks: the task thread pool, a simple pool around one
// locked queue, and oneTBB. Each iteration creates its pool or arena, queues a fixed number of
// items through a small adapter lambda and waits for them all, so start-up counts in the time.
// QueueAll feeds items from the benchmark thread, while QueueNested queues one root per processor
// and lets the roots feed the items from inside. Items either only report to TDone or do a short
// calculation first.
void InitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits(), ThreadPoolUnits()});
}

// The processors this process may run on (all of them unless restricted by affinity).
int UsableCPUs() {
  cpu_set_t set;
  // Never below 1, as the result sizes the pools and divides the items into shares. If the
  // affinity call fails, the system's processor count is used instead.
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(os::ProcessorCount());
}

constexpr int kItems = 1000000;
// Fewer than the empty items, since each of these also runs the 300 steps of Crunch.
constexpr int kCPUItems = 200000;

class TPlainPool {
 public:
  explicit TPlainPool(int threads) {
    // Threads start in the constructor's body, when all members are initialised, even fStop, which
    // is declared after fThreads.
    for (int i = 0; i < threads; ++i) fThreads.emplace_back([this] { Run(); });
  }
  ~TPlainPool() {
    {
      // The flag changes under the lock so that a worker cannot test it, miss the change and then
      // sleep through the notification.
      std::lock_guard g(fLock);
      fStop = true;
    }
    fCond.notify_all();
    // Workers leave only once the queue is empty, so items still queued are run before the join
    // returns.
    for (auto& t : fThreads) t.join();
  }
  void Queue(std::function<void()> f) {
    {
      std::lock_guard g(fLock);
      fQueue.push_back(std::move(f));
    }
    // Called after the lock is released, so the woken worker does not at once block on it.
    fCond.notify_one();
  }

 private:
  void Run() {
    for (;;) {
      std::function<void()> f;
      {
        std::unique_lock l(fLock);
        // Testing the condition covers spurious wake-ups and also items queued before this worker
        // began to wait.
        fCond.wait(l, [this] { return fStop || !fQueue.empty(); });
        // Past the wait, an empty queue can only mean that fStop is set.
        if (fQueue.empty()) return;
        f = std::move(fQueue.front());
        fQueue.pop_front();
      }
      // Runs outside the lock: other workers can take items meanwhile, and an item may call Queue
      // itself, which would deadlock on this non-recursive mutex.
      f();
    }
  }
  std::mutex fLock;
  std::condition_variable fCond;
  std::deque<std::function<void()>> fQueue;
  std::vector<std::thread> fThreads;
  bool fStop = false;
};

// About a microsecond of arithmetic.
uint64_t Crunch(uint64_t seed) {
  uint64_t x = seed | 1;
  // Each step needs the result of the one before, so the loop cannot be split up or run in
  // parallel.
  for (int i = 0; i < 300; ++i) x = x * 6364136223846793005ull + 1442695040888963407ull;
  return x;
}

// Collects the results so that the compiler cannot drop the calculation as unused.
std::atomic<uint64_t> gSink{0};

// Counts finished items and wakes the waiting benchmark thread after the last one, so
// that it takes no processor time from the workers meanwhile (a wait on the counter
// itself would return at each change and spin).
struct TDone {
  explicit TDone(int total) : fTotal(total) {}
  void Add() {
    // fetch_add returns the count before the addition, so exactly one caller, the one finishing
    // the last item, sees the total. The total must match the items queued; with a total of 0
    // nothing would ever end the wait.
    if (fCount.fetch_add(1, std::memory_order_acq_rel) + 1 == fTotal) {
      fFinished.store(true);
      fFinished.notify_all();
    }
  }
  // Returns at once if the last item finished before the call.
  void Wait() { fFinished.wait(false); }
  std::atomic<int> fCount{0};
  std::atomic<bool> fFinished{false};
  int fTotal;
};

template <class Queue>
void QueueAll(int items, bool cpuBound, TDone& done, Queue&& queue) {
  // The items hold a reference to done, so it has to outlive them; i is copied because the loop
  // moves on before the item runs.
  for (int i = 0; i < items; ++i) {
    if (cpuBound)
      queue([&done, i] {
        gSink.fetch_add(Crunch(i), std::memory_order_relaxed);
        done.Add();
      });
    else
      queue([&done] { done.Add(); });
  }
}

// One root item per processor queues its share from inside the pool, as nested work does.
template <class Queue>
void QueueNested(int items, int cpus, bool cpuBound, TDone& done, Queue queue) {
  for (int r = 0; r < cpus; ++r) {
    // The first items % cpus roots take one extra: 200,000 items on 12 processors make 8 shares of
    // 16,667 and 4 of 16,666. The roots do not report to done, so its total stays the number of
    // items.
    const int share = items / cpus + (r < items % cpus ? 1 : 0);
    // The adapter is copied into each root, which may run after this function has returned.
    // Callers therefore pass one that holds a plain pool pointer by value, not a reference to a
    // local.
    queue([queue, share, cpuBound, &done] { QueueAll(share, cpuBound, done, queue); });
  }
}

void TaskPool(benchmark::State& state, bool cpuBound) {
  InitUnitsOnce();
  const int items = cpuBound ? kCPUItems : kItems;
  const int cpus = UsableCPUs();
  for (auto _ : state) {
    TOwned<TThreadPool> pool(New<TThreadPool>());
    // Maximum and minimum are the same, to match the fixed thread count of the plain pool.
    pool->SetMaxWorkerThreads(cpus);
    pool->SetMinWorkerThreads(cpus);
    TDone done(items);
    // Every adapter takes a std::function, so all three contenders pay the same wrapping cost per
    // item.
    QueueAll(items, cpuBound, done, [&](std::function<void()> f) { pool->QueueWorkItem(std::move(f)); });
    done.Wait();
  }
  state.SetItemsProcessed(state.iterations() * items);
}

void PlainPool(benchmark::State& state, bool cpuBound) {
  const int items = cpuBound ? kCPUItems : kItems;
  for (auto _ : state) {
    // Threads are created and joined inside the timed iteration, as the task pool is also built
    // and released there.
    TPlainPool pool(UsableCPUs());
    TDone done(items);
    QueueAll(items, cpuBound, done, [&](std::function<void()> f) { pool.Queue(std::move(f)); });
    done.Wait();
  }
  state.SetItemsProcessed(state.iterations() * items);
}

// The same items queued from inside work items: one root item per processor queues its
// share, as nested work does.
void TaskPoolNested(benchmark::State& state, bool cpuBound) {
  InitUnitsOnce();
  const int items = cpuBound ? kCPUItems : kItems;
  const int cpus = UsableCPUs();
  for (auto _ : state) {
    TOwned<TThreadPool> pool(New<TThreadPool>());
    pool->SetMaxWorkerThreads(cpus);
    pool->SetMinWorkerThreads(cpus);
    TThreadPool* p = pool.get();
    TDone done(items);
    QueueNested(items, cpus, cpuBound, done, [p](std::function<void()> f) { p->QueueWorkItem(std::move(f)); });
    done.Wait();
  }
  state.SetItemsProcessed(state.iterations() * items);
}

void PlainPoolNested(benchmark::State& state, bool cpuBound) {
  const int items = cpuBound ? kCPUItems : kItems;
  const int cpus = UsableCPUs();
  for (auto _ : state) {
    TPlainPool pool(cpus);
    TPlainPool* p = &pool;
    TDone done(items);
    QueueNested(items, cpus, cpuBound, done, [p](std::function<void()> f) { p->Queue(std::move(f)); });
    done.Wait();
  }
  state.SetItemsProcessed(state.iterations() * items);
}

// oneTBB: an arena of one slot per processor, the queuing thread taking one of them (it
// works while it waits, as TBB's callers do).
void TbbTaskGroup(benchmark::State& state, bool cpuBound) {
  const int items = cpuBound ? kCPUItems : kItems;
  for (auto _ : state) {
    tbb::task_arena arena(UsableCPUs());
    arena.execute([&] {
      tbb::task_group group;
      TDone done(items);
      QueueAll(items, cpuBound, done, [&](std::function<void()> f) { group.run(std::move(f)); });
      // Takes the place of done.Wait(): it returns when all tasks of the group have finished, and
      // the calling thread runs tasks meanwhile. The items still count in done, to do the same
      // work as in the other pools.
      group.wait();
    });
  }
  state.SetItemsProcessed(state.iterations() * items);
}

void TbbTaskGroupNested(benchmark::State& state, bool cpuBound) {
  const int items = cpuBound ? kCPUItems : kItems;
  const int cpus = UsableCPUs();
  for (auto _ : state) {
    tbb::task_arena arena(cpus);
    arena.execute([&] {
      tbb::task_group group;
      tbb::task_group* g = &group;
      TDone done(items);
      QueueNested(items, cpus, cpuBound, done, [g](std::function<void()> f) { g->run(std::move(f)); });
      // Also covers the items the roots add, since a root adds its share before it finishes
      // itself.
      group.wait();
    });
  }
  state.SetItemsProcessed(state.iterations() * items);
}

void BM_TaskPoolEmptyItems(benchmark::State& s) { TaskPool(s, false); }
void BM_PlainPoolEmptyItems(benchmark::State& s) { PlainPool(s, false); }
void BM_TaskPoolCPUItems(benchmark::State& s) { TaskPool(s, true); }
void BM_PlainPoolCPUItems(benchmark::State& s) { PlainPool(s, true); }

void BM_TaskPoolNestedEmptyItems(benchmark::State& s) { TaskPoolNested(s, false); }
void BM_PlainPoolNestedEmptyItems(benchmark::State& s) { PlainPoolNested(s, false); }
void BM_TaskPoolNestedCPUItems(benchmark::State& s) { TaskPoolNested(s, true); }
void BM_PlainPoolNestedCPUItems(benchmark::State& s) { PlainPoolNested(s, true); }

void BM_TbbEmptyItems(benchmark::State& s) { TbbTaskGroup(s, false); }
void BM_TbbCPUItems(benchmark::State& s) { TbbTaskGroup(s, true); }
void BM_TbbNestedEmptyItems(benchmark::State& s) { TbbTaskGroupNested(s, false); }
void BM_TbbNestedCPUItems(benchmark::State& s) { TbbTaskGroupNested(s, true); }

}  // namespace

// Wall-clock time is needed here: the work happens on other threads while the benchmark thread
// mostly sleeps, so its own processor time would say little.
BENCHMARK(BM_TaskPoolEmptyItems)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainPoolEmptyItems)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TaskPoolCPUItems)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainPoolCPUItems)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TaskPoolNestedEmptyItems)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainPoolNestedEmptyItems)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TaskPoolNestedCPUItems)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainPoolNestedCPUItems)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TbbEmptyItems)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TbbCPUItems)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TbbNestedEmptyItems)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TbbNestedCPUItems)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each of the four task pool cases is set against oneTBB first, then against the plain pool, with
// the same kind of items on both sides.
PM_PEER_RATIO(BM_TaskPoolEmptyItems, BM_TbbEmptyItems);
PM_PEER_RATIO(BM_TaskPoolCPUItems, BM_TbbCPUItems);
PM_PEER_RATIO(BM_TaskPoolNestedEmptyItems, BM_TbbNestedEmptyItems);
PM_PEER_RATIO(BM_TaskPoolNestedCPUItems, BM_TbbNestedCPUItems);
PM_PEER_RATIO(BM_TaskPoolEmptyItems, BM_PlainPoolEmptyItems);
PM_PEER_RATIO(BM_TaskPoolCPUItems, BM_PlainPoolCPUItems);
PM_PEER_RATIO(BM_TaskPoolNestedEmptyItems, BM_PlainPoolNestedEmptyItems);
PM_PEER_RATIO(BM_TaskPoolNestedCPUItems, BM_PlainPoolNestedCPUItems);
