#include "threadpool/System.Threading.h"

#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

#include "appservices/iAppContextGlobal.h"
#include "appservices/iThreadPoolConfigACe.h"
#include "appservices/uPmLog.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/os/Clock.h"
#include "sys/os/OsServices.h"
#include "sys/os/SystemInfo.h"
#include "sys/system/DebugOutput.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"

// Nested classes carry the dotted names the platform shows (thread names, logs).
#define PM_NESTED_CLASS_IMPL(Cls, Name)                                                                     \
  TClass Cls::StaticClass() {                                                                               \
    static const TClassInfo info{Name, inherited::StaticClass(), ::pm_detail::FactoryFor<Cls>(), sizeof(Cls)}; \
    return &info;                                                                                           \
  }

// --- Worker and monitor threads ---

class TThreadPool::TBaseWorkerThread : public TThread {
  PM_CLASS(TBaseWorkerThread, TThread)
 public:
  explicit TBaseWorkerThread(TThreadPool* pool);
  ~TBaseWorkerThread() override;
  void BeforeDestruction() override;

 protected:
  void Execute() override;
  TThreadPool* fThreadPool;
  TEvent fRunningEvent{true, false};
};

class TThreadPool::TQueueWorkerThread : public TBaseWorkerThread {
  PM_CLASS(TQueueWorkerThread, TBaseWorkerThread)
 public:
  explicit TQueueWorkerThread(TThreadPool* pool);
  ~TQueueWorkerThread() override;

 protected:
  void Execute() override;

 private:
  friend class TThreadPool;
  bool ParkForRetirement();
  bool PauseForCPU();
  void MoveLocalWorkToGlobalQueue();
  bool StealWork(IPtr<IThreadPoolWorkItem>& item);
  bool OtherQueueHasWork();
  // Leaves the pool's books: moves the local work out and uncounts this worker; a worker
  // that leaves outside shut-down frees itself. Called under the pool lock.
  void Leave(bool idle);

  TWorkItemQueue* fWorkQueue;
  bool fDetached = false;
};

class TThreadPool::TThreadPoolMonitor : public TThread {
  PM_CLASS(TThreadPoolMonitor, TThread)
 public:
  explicit TThreadPoolMonitor(TThreadPool* pool);

 protected:
  void Execute() override;

 private:
  TThreadPool* fThreadPool;
};

PM_CLASS_IMPL(TObjectCache)
PM_CLASS_IMPL(TObjectCaches)
PM_CLASS_IMPL(TThreadPool)
PM_NESTED_CLASS_IMPL(TThreadPool::TControlFlag, u"TThreadPool.TControlFlag")
PM_NESTED_CLASS_IMPL(TThreadPool::TAbstractWorkerData, u"TThreadPool.TAbstractWorkerData")
PM_NESTED_CLASS_IMPL(TThreadPool::TWorkerData, u"TThreadPool.TWorkerData")
PM_NESTED_CLASS_IMPL(TThreadPool::TBaseWorkerThread, u"TThreadPool.TBaseWorkerThread")
PM_NESTED_CLASS_IMPL(TThreadPool::TQueueWorkerThread, u"TThreadPool.TQueueWorkerThread")
PM_NESTED_CLASS_IMPL(TThreadPool::TThreadPoolMonitor, u"TThreadPool.TThreadPoolMonitor")

namespace {

constinit std::atomic<TObjectCaches*> gObjectCaches{nullptr};
constinit std::atomic<Integer> gWorkerNumber{0};
thread_local TThreadPool::TQueueWorkerThread* tCurrentWorker = nullptr;

constexpr UInt64 AddressMask = (UInt64(1) << 48) - 1;

UInt64 PackHead(void* p, UInt64 tag) { return (reinterpret_cast<UInt64>(p) & AddressMask) | (tag << 48); }

UInt64 NextTag(UInt64 head) { return ((head >> 48) + 1) & 0xFFFF; }

void* HeadAddress(UInt64 head) {
  // Bit 47 is sign-extended, as canonical addresses are.
  Int64 a = static_cast<Int64>(head << 16) >> 16;
  return reinterpret_cast<void*>(a);
}

// A block's link lives in its header, never in the instance, so readers of a block that
// another thread has just taken race with nothing but atomic words.
std::atomic<UInt64>& LinkOf(void* block) { return *static_cast<std::atomic<UInt64>*>(block); }

String PointerText(const void* p) { return IntToHex(static_cast<UInt64>(reinterpret_cast<uintptr_t>(p)), 16); }

UInt64 Tick() { return os::GetTickCount64(); }

// How many workers at most look out for work before sleeping, and for how long.
constexpr Integer kMaxSpinningWorkers = 2;
constexpr auto kSpinTime = std::chrono::microseconds(100);

}  // namespace

// --- TObjectCache ---

TObjectCache::TObjectCache(TClass aClass) : fRoot(new std::atomic<UInt64>(0)), fClassType(aClass) {}

TObjectCache::~TObjectCache() {
  while (void* block = Pop()) FreeBlock(block);
  delete fRoot;
}

void* TObjectCache::AllocateBlock(size_t size) {
  void* block = ::operator new(size + HeaderSize);
  new (block) std::atomic<UInt64>(0);
  return block;
}

void TObjectCache::FreeBlock(void* block) { ::operator delete(block); }

bool TObjectCache::Insert(void* block, TClass aClass) {
  if (fCount.load() >= MaxCount || aClass != fClassType) return false;
  // An address beyond 48 bits cannot be kept in the head word.
  if (HeadAddress(PackHead(block, 0)) != block) return false;
  Push(block);
  fCount.fetch_add(1);
  return true;
}

void* TObjectCache::Remove() {
  void* block = Pop();
  if (block) fCount.fetch_sub(1);
  return block;
}

// Every change of the head word moves its tag on, so a block popped and pushed back
// between another thread's read and swap does not pass for the old top.
void TObjectCache::Push(void* block) {
  UInt64 head = fRoot->load(std::memory_order_acquire);
  for (;;) {
    LinkOf(block).store(reinterpret_cast<UInt64>(HeadAddress(head)), std::memory_order_relaxed);
    if (fRoot->compare_exchange_weak(head, PackHead(block, NextTag(head)), std::memory_order_release,
                                     std::memory_order_acquire))
      return;
  }
}

void* TObjectCache::Pop() {
  // Pops take turns: the top that a popper reads can then only be covered by pushes, never
  // taken and freed by another thread before the popper reads its link. A popper that
  // would wait for its turn allocates instead: the cache only saves allocations.
  // An empty cache is seen without a write to the shared lock.
  if (!HeadAddress(fRoot->load(std::memory_order_relaxed))) return nullptr;
  std::unique_lock g(fPopLock, std::try_to_lock);
  if (!g.owns_lock()) return nullptr;
  UInt64 head = fRoot->load(std::memory_order_acquire);
  for (;;) {
    void* top = HeadAddress(head);
    if (!top) return nullptr;
    void* next = reinterpret_cast<void*>(LinkOf(top).load(std::memory_order_relaxed));
    if (fRoot->compare_exchange_weak(head, PackHead(next, NextTag(head)), std::memory_order_acquire,
                                     std::memory_order_acquire))
      return top;
  }
}

// --- TObjectCaches ---

TObjectCaches::~TObjectCaches() {
  for (TObjectCache* c : fCaches) FreeObj(c);
}

void TObjectCaches::AddObjectCache(TClass aClass) {
  if (!Find(aClass)) fCaches.push_back(New<TObjectCache>(aClass));
}

TObjectCache* TObjectCaches::Find(TClass aClass) const {
  for (TObjectCache* c : fCaches)
    if (c->CachedClass() == aClass) return c;
  return nullptr;
}

TObjectCaches* ObjectCaches() { return gObjectCaches.load(std::memory_order_acquire); }

// --- Work items ---

// The instance follows the link header, so it may need no stronger alignment than that.
static_assert(alignof(TThreadPool::TWorkerData) <= TObjectCache::HeaderSize);

void* TThreadPool::TAbstractWorkerData::NewInstance(TClass cls, size_t size) {
  // A descendant that did not declare its own allocation arrives here with its parent's
  // class and a different size: it is not cached.
  if (size == cls->InstanceSize)
    if (TObjectCaches* caches = ObjectCaches())
      if (TObjectCache* cache = caches->Find(cls))
        if (void* block = cache->Remove()) return TObjectCache::InstanceOf(block);
  return TObjectCache::InstanceOf(TObjectCache::AllocateBlock(size));
}

void TThreadPool::TAbstractWorkerData::FreeInstance(TClass cls, void* p, size_t size) {
  if (!p) return;
  void* block = TObjectCache::BlockOf(p);
  if (size == cls->InstanceSize)
    if (TObjectCaches* caches = ObjectCaches())
      if (TObjectCache* cache = caches->Find(cls))
        if (cache->Insert(block, cls)) return;
  TObjectCache::FreeBlock(block);
}

bool TThreadPool::TWorkerData::ShouldSkip() {
  // Without a caller's flag the item stands for a fresh flag that nothing else sees, whose
  // first step yields 0: the item runs. It needs no object of its own.
  if (!fControlFlag) return false;
  return fControlFlag->IncrementValue() > 0;
}

void TThreadPool::TWorkerData::RunWork() {
  if (fWorkerEvent)
    fWorkerEvent(fSender);
  else if (fProc)
    fProc();
}

// --- Settings and reporting ---

Cardinal GetThreadMaxAge() {
  IPtr<IPmThreadPoolConfigACe> config;
  IPtr<IPmApplicationContext> ctx = GetGlobalApplicationContext();
  if (!ctx || !QueryExtension<IPmThreadPoolConfigACe>(ctx.get(), config))
    throw Exception(u"Aplikační kontext neimplementuje interface IPmThreadPoolConfigACe");
  return config->GetThreadMaxAge();
}

void LogWorkItemException(const Exception& e) noexcept {
  try {
    const String text = Format(u"Thread pool work item failed: %s: %s", {e.ClassName(), e.Message()});
    // Outside the logs' lifetime the debugger output is all there is.
    if (TPmCustomLog* log = SysLog())
      CFxLog::Log(log, llException, text);
    else
      OutputDebugString(text);
  } catch (...) {
  }
}

namespace {
void LogCurrentException() noexcept {
  try {
    throw;
  } catch (const Exception& e) {
    LogWorkItemException(e);
  } catch (const std::exception& e) {
    LogWorkItemException(Exception(UTF8ToString(e.what())));
  } catch (...) {
    LogWorkItemException(Exception(u"Unknown exception"));
  }
}
}  // namespace

// --- TThreadPool ---

TThreadPool::TThreadPool() {
  const Integer cpus = static_cast<Integer>(os::ProcessorCount());
  fMinLimitWorkerThreadCount.store(std::max<Integer>(cpus / 4, 2));
  fMaxLimitWorkerThreadCount.store(cpus * 2);
}

TThreadPool::~TThreadPool() = default;

bool TThreadPool::SetMaxWorkerThreads(Integer value) {
  if (value <= 0) return false;
  fMaxLimitWorkerThreadCount.exchange(value);
  return true;
}

bool TThreadPool::SetMinWorkerThreads(Integer value) {
  if (value < 0) return false;
  fMinLimitWorkerThreadCount.exchange(value);
  return true;
}

IPtr<TThreadPool::IControlFlag> TThreadPool::NewControlFlag() {
  return IPtr<IControlFlag>(New<TControlFlag>());
}

void TThreadPool::QueueWorkerData(TWorkerData* data, IPtr<IControlFlag>&& controlFlag) {
  IPtr<IThreadPoolWorkItem> item(data);
  data->fControlFlag = std::move(controlFlag);
  EnqueueWorkItem(std::move(item), true);
}

void TThreadPool::QueueWorkItem(TObject* sender, TNotifyEvent workerEvent, IPtr<IControlFlag> controlFlag) {
  TWorkerData* data = New<TWorkerData>();
  data->fSender = sender;
  data->fWorkerEvent = workerEvent;
  QueueWorkerData(data, std::move(controlFlag));
}

void TThreadPool::QueueWorkItem(std::function<void()> workerEvent, IPtr<IControlFlag> controlFlag) {
  TWorkerData* data = New<TWorkerData>();
  data->fProc = std::move(workerEvent);
  QueueWorkerData(data, std::move(controlFlag));
}

Integer TThreadPool::GlobalQueueCount() {
  std::lock_guard g(fLock);
  return static_cast<Integer>(fQueue.size());
}

void TThreadPool::EnqueueWorkItem(IPtr<IThreadPoolWorkItem> item, bool useLocalQueue) {
  {
    TQueueWorkerThread* worker = tCurrentWorker;
    // Counted before it is visible, so that the count never falls below what is queued
    // (workers uncount after taking); the lock is not held over the shared counter.
    fQueuedRequestCount.fetch_add(1);
    // A worker that is looking out for work takes one queued item without a wake-up,
    // which costs more than a small item: an idle worker is woken only for the queued
    // items beyond the lookers. A looker stops looking before it checks the queues, so an
    // item it misses sees it stopped.
    if (useLocalQueue && worker && worker->fThreadPool == this) {
      worker->fWorkQueue->LocalPush(std::move(item));
      // Nobody to wake and no worker to add: the pool lock has nothing to decide.
      // A worker going idle meanwhile may miss the item, but its owner runs it next.
      if ((fIdleWorkerThreadCount.load() == 0 || fQueuedRequestCount.load() <= fSpinningWorkerCount.load()) &&
          !WorkerWanted()) {
        if (fMonitorThreadStatus.load() == 0) EnsureMonitorThread();
        return;
      }
      fLock.Enter();
    } else {
      fLock.Enter();
      fQueue.push_back(std::move(item));
    }
    bool pulse = false;
    {
      std::lock_guard g(fLock, std::adopt_lock);
      const Integer idle = fIdleWorkerThreadCount.load();
      if (idle < fQueuedRequestCount.load()) RequestWorkerThread();
      // An idle worker is woken even when more are asked for: at the limit none is added,
      // and an item in a busy worker's local queue would wait for the idle wait to end.
      // Read under the lock, after the push: a looker that stopped before this hold checks
      // the global queue under the lock before it sleeps.
      pulse = idle > 0 && fQueuedRequestCount.load() > fSpinningWorkerCount.load();
    }
    // Woken after the lock is free, so that the woken worker does not block on it at once;
    // it registered its wait under the lock, so the wake-up cannot be missed.
    if (pulse) fLock.Pulse();
  }
  if (fMonitorThreadStatus.load() == 0) EnsureMonitorThread();
}

void TThreadPool::ItemTaken() {
  // The count is taken down outside the pool lock, so a worker may have found it above 0
  // with nothing left to take and gone to wait: after shut-down has begun, nothing else
  // would wake it before its idle wait ends.
  if (fQueuedRequestCount.fetch_sub(1) == 1 && fShutdown.load()) {
    std::lock_guard g(fLock);
    fLock.PulseAll();
  }
}

bool TThreadPool::WorkerWanted() const {
  // The queued count, which every item changes, is read last.
  const Integer workers = fWorkerThreadCount.load();
  return workers < fMinLimitWorkerThreadCount.load() ||
         (workers < fMaxLimitWorkerThreadCount.load() && fIdleWorkerThreadCount.load() < fQueuedRequestCount.load());
}

void TThreadPool::RequestWorkerThread() {
  if (!WorkerWanted()) return;
  std::lock_guard g(fLock);
  if (!WorkerWanted()) return;
  if (fRetiredWorkerThreadCount.load() != 0) {
    WakeRetiredWorker();
    return;
  }
  while (fWorkerThreadCount.load() < fMinLimitWorkerThreadCount.load() - 1) AddWorkerThread();
  AddWorkerThread();
}

void TThreadPool::AddWorkerThread() {
  fWorkerThreadCount.fetch_add(1);
  try {
    New<TQueueWorkerThread>(this);
  } catch (...) {
    // No thread came of it: it must not be waited for.
    fWorkerThreadCount.fetch_sub(1);
    throw;
  }
  fLastThreadCreationTick.store(Tick());
}

void TThreadPool::EnsureMonitorThread() {
  for (;;) {
    Integer status = fMonitorThreadStatus.load();
    if (status == 0) {
      if (fMonitorThreadStatus.compare_exchange_strong(status, msMonitorRunning)) {
        try {
          New<TThreadPoolMonitor>(this);
        } catch (...) {
          fMonitorThreadStatus.exchange(0);
          throw;
        }
        continue;
      }
      // Another thread changed it: look at what it found.
    }
    if (status == 0) continue;
    if ((status & msNoWorkers) == 0) return;
    if (fMonitorThreadStatus.compare_exchange_strong(status, status & ~msNoWorkers)) return;
  }
}

void TThreadPool::WaitForMonitorEnd() {
  // The monitor announces its end; the bounded wait keeps polling as a fall-back.
  std::unique_lock lock(fMonitorEndLock);
  while (fMonitorThreadStatus.load() & msMonitorRunning)
    fMonitorEnded.wait_for(lock, std::chrono::milliseconds(fTimings.MonitorEndPollMs));
}

void TThreadPool::AddWorkerIfStarved() {
  const Integer queued = fQueuedRequestCount.load();
  if (queued <= 0 || fWorkerThreadCount.load() >= fMaxLimitWorkerThreadCount.load()) return;
  const Integer last = fLastQueuedRequestCount.exchange(queued);
  if (queued < last) return;  // the queue is shrinking
  if (Tick() - fLastThreadCreationTick.load() <= 1) return;
  bool wake = false;
  {
    std::lock_guard g(fLock);
    // Nothing grows once shut-down has begun: the pool is collecting its workers.
    if (!fShutdown.load() && fQueuedRequestCount.load() >= last &&
        fWorkerThreadCount.load() < fMaxLimitWorkerThreadCount.load() &&
        fIdleWorkerThreadCount.load() == fRetiredWorkerThreadCount.load()) {
      if (fRetiredWorkerThreadCount.load() > 0)
        wake = true;
      else
        AddWorkerThread();
    }
  }
  if (wake) WakeRetiredWorker();
}

void TThreadPool::AddThread(TBaseWorkerThread* thread) {
  std::lock_guard g(fThreadsLock);
  for (TBaseWorkerThread* t : fThreads)
    if (t == thread) return;
  fThreads.push_back(thread);
}

void TThreadPool::RemoveThread(TBaseWorkerThread* thread) {
  std::lock_guard g(fThreadsLock);
  for (auto it = fThreads.begin(); it != fThreads.end(); ++it)
    if (*it == thread) {
      fThreads.erase(it);
      return;
    }
}

void TThreadPool::BeforeDestruction() {
  if (!fShutDownDone) {
    fShutDownDone = true;
    {
      std::lock_guard g(fLock);
      fShutdown.store(true);
      fLock.PulseAll();
    }
    fShutdownEvent.SetEvent();
    // Parked workers leave now rather than when their wait ends.
    fRetiredThreadWakeEvent.SetEvent();
    for (;;) {
      std::vector<TBaseWorkerThread*> threads;
      {
        std::lock_guard g(fThreadsLock);
        threads = fThreads;
      }
      if (threads.empty()) break;
      for (TBaseWorkerThread* t : threads) FreeObj(t);
    }
    {
      std::unique_lock lock(fDetachLock);
      fDetachDone.wait(lock, [this] { return fDetachingWorkers == 0; });
    }
    PM_ASSERT(fWorkerThreadCount.load() == 0);
    WaitForMonitorEnd();
  }
  inherited::BeforeDestruction();
}

// --- TBaseWorkerThread ---

TThreadPool::TBaseWorkerThread::TBaseWorkerThread(TThreadPool* pool) : TThread(false), fThreadPool(pool) {
  pool->AddThread(this);
}

TThreadPool::TBaseWorkerThread::~TBaseWorkerThread() {
  if (fThreadPool) fThreadPool->RemoveThread(this);
}

void TThreadPool::TBaseWorkerThread::BeforeDestruction() {
  // Started threads only: one whose start failed has no body to wait for.
  if (Started()) fRunningEvent.WaitFor();
  inherited::BeforeDestruction();
}

void TThreadPool::TBaseWorkerThread::Execute() {
  const String name = Format(u"Worker Thread - %s #%d ThreadPool - %s",
                             {ClassName(), gWorkerNumber.fetch_add(1) + 1, PointerText(fThreadPool)});
  SetCurrentThreadName(name);
  fRunningEvent.SetEvent();
}

// --- TQueueWorkerThread ---

TThreadPool::TQueueWorkerThread::TQueueWorkerThread(TThreadPool* pool)
    : TBaseWorkerThread(pool), fWorkQueue(New<TWorkItemQueue>()) {}

TThreadPool::TQueueWorkerThread::~TQueueWorkerThread() { FreeObj(fWorkQueue); }

bool TThreadPool::TQueueWorkerThread::StealWork(IPtr<IThreadPoolWorkItem>& item) {
  TThreadPool* pool = fThreadPool;
  pool->fQueues.Lock();
  bool found = false;
  for (TWorkItemQueue* q : pool->fQueues.Items()) {
    if (!q || q == fWorkQueue) continue;
    if (q->TrySteal(item, 0)) {
      found = true;
      break;
    }
  }
  pool->fQueues.Unlock();
  return found;
}

bool TThreadPool::TQueueWorkerThread::OtherQueueHasWork() {
  TThreadPool* pool = fThreadPool;
  pool->fQueues.Lock();
  bool found = false;
  for (TWorkItemQueue* q : pool->fQueues.Items())
    if (q && q != fWorkQueue && !q->IsEmpty()) {
      found = true;
      break;
    }
  pool->fQueues.Unlock();
  return found;
}

bool TThreadPool::TQueueWorkerThread::ParkForRetirement() {
  TThreadPool* pool = fThreadPool;
  pool->fRetiredWorkerThreadCount.fetch_add(1);
  Cardinal wait = pool->fTimings.ParkFirstWaitMs;
  const Cardinal maxWait = pool->fTimings.ParkMaxWaitMs;
  bool result;
  for (;;) {
    if (pool->fRetiredThreadWakeEvent.WaitFor(wait) == wrSignaled) {
      // The woken worker takes the wake-up, so that later idle workers may still retire;
      // shut-down's wake-up stays for every parked worker.
      if (!pool->fShutdown.load()) {
        pool->fRetiredThreadWakeEvent.ResetEvent();
        // Shut-down may have set it between the test and the reset.
        if (pool->fShutdown.load()) pool->fRetiredThreadWakeEvent.SetEvent();
      }
      result = false;
      break;
    }
    if (wait >= maxWait) {
      result = false;
      break;
    }
    if (fWorkQueue->IsEmpty()) {
      result = true;
      break;
    }
    wait = wait > maxWait / 2 ? maxWait : wait * 2;
  }
  pool->fRetiredWorkerThreadCount.fetch_sub(1);
  return result;
}

bool TThreadPool::TQueueWorkerThread::PauseForCPU() {
  TThreadPool* pool = fThreadPool;
  const Integer noted = pool->fCurrentCPUUsage.load();
  TThread::Sleep(pool->fTimings.CPUPauseMs);
  return !(pool->fCurrentCPUUsage.load() < noted - 4);
}

void TThreadPool::TQueueWorkerThread::MoveLocalWorkToGlobalQueue() {
  IPtr<IThreadPoolWorkItem> item;
  while (fWorkQueue->LocalPop(item)) {
    // It was counted when it was queued locally; it is counted anew on the way.
    fThreadPool->EnqueueWorkItem(std::move(item), false);
    fThreadPool->fQueuedRequestCount.fetch_sub(1);
  }
}

void TThreadPool::TQueueWorkerThread::Leave(bool idle) {
  TThreadPool* pool = fThreadPool;
  try {
    MoveLocalWorkToGlobalQueue();
  } catch (...) {
    LogCurrentException();
  }
  pool->fWorkerThreadCount.fetch_sub(1);
  if (idle) pool->fIdleWorkerThreadCount.fetch_sub(1);
  if (!pool->fShutdown.load()) {
    // Leaving on its own: the pool no longer destroys this object, the thread frees it.
    pool->RemoveThread(this);
    {
      std::lock_guard g(pool->fDetachLock);
      ++pool->fDetachingWorkers;
    }
    fDetached = true;
    SetFreeOnTerminate(true);
  }
}

void TThreadPool::TQueueWorkerThread::Execute() {
  TThreadPool* pool = fThreadPool;
  tCurrentWorker = this;
  inherited::Execute();
  pool->fQueues.Add(fWorkQueue);
  bool retire = false, idle = false, counted = true;
  pool->fLastSuspendTick.store(Tick());
  UInt64 lastWorkTick = 0;
  // The tick of the last work is read when the worker runs out of work (before it counts
  // itself idle), not after every item: the same moment but for the search, without a
  // clock read per item.
  bool worked = false;
  IPtr<IThreadPoolWorkItem> item;
  TMonitorLock& lock = pool->fLock;
  try {
    for (;;) {
      item = nullptr;
      bool taken = false;  // the books of the item in hand are kept already
      if (!fWorkQueue->LocalPop(item)) {
        bool searched = false, spun = false;
        lock.Enter();
        for (;;) {
          if (pool->fShutdown.load() && pool->fQueuedRequestCount.load() == 0) {
            lock.Exit();
            retire = true;
            break;
          }
          if (!pool->fQueue.empty()) {
            item = std::move(pool->fQueue.front());
            pool->fQueue.pop_front();
            // Taken under the lock already held: the idle count is kept in the same hold;
            // the queued count, which only has to stay at or above the truth, after it.
            if (idle) {
              pool->fIdleWorkerThreadCount.fetch_sub(1);
              idle = false;
            }
            taken = true;
            lock.Exit();
            pool->ItemTaken();
            break;
          }
          // Every queued item still in the global queue (none there): no local queue
          // holds one, so there is nothing to steal.
          if (!searched && pool->fQueuedRequestCount.load() <= static_cast<Integer>(pool->fQueue.size()))
            searched = true;
          if (!searched) {
            lock.Exit();
            if (StealWork(item)) break;
            searched = true;
            lock.Enter();
            continue;
          }
          if (worked && !spun && pool->fSpinningWorkerCount.load() < kMaxSpinningWorkers) {
            // Fresh from work: look out for more a little while before sleeping, so that a
            // steady stream of items does not cost a wake-up each. A few lookers are
            // enough; the rest of the workers sleep and leave the processors free.
            spun = true;
            pool->fSpinningWorkerCount.fetch_add(1);
            lock.Exit();
            const auto limit = std::chrono::steady_clock::now() + kSpinTime;
            for (int i = 1; pool->fQueuedRequestCount.load(std::memory_order_relaxed) <= 0; ++i) {
              std::this_thread::yield();
              if (i % 16 == 0 && std::chrono::steady_clock::now() >= limit) break;
            }
            // Stopped looking before the queue is checked under the lock, so that an item
            // queued after that check gets its wake-up.
            pool->fSpinningWorkerCount.fetch_sub(1);
            lock.Enter();
            searched = false;
            continue;
          }
          if (worked) {
            lastWorkTick = Tick();
            worked = false;
          }
          if (!idle) {
            pool->fIdleWorkerThreadCount.fetch_add(1);
            idle = true;
          }
          // The search ran outside the pool lock: an item pushed to a local queue meanwhile
          // found this worker not yet idle, or pulsed before it waited. Counted idle and
          // holding the lock, it looks once more, so that such an item is not left for
          // its owner alone.
          if (OtherQueueHasWork()) {
            searched = false;
            continue;
          }
          const bool woken = lock.Wait(pool->fTimings.IdleWaitMs);
          searched = false;
          if (woken && !pool->fShutdown.load()) continue;
          lock.Exit();
          if (pool->fShutdown.load()) {
            retire = true;
            break;
          }
          const Cardinal maxAgeMs = GetThreadMaxAge() * 1000u;
          if (Tick() - lastWorkTick < maxAgeMs) {
            lock.Enter();
            continue;
          }
          retire = true;
          break;
        }
      }
      if (item) {
        if (!taken && !idle) {
          // Nothing to decide: the count is atomic.
          pool->ItemTaken();
        } else if (!taken) {
          std::lock_guard g(lock);
          if (idle) {
            pool->fIdleWorkerThreadCount.fetch_sub(1);
            idle = false;
          }
          pool->ItemTaken();
        }
        if (item->ShouldSkip()) continue;
        try {
          item->RunWork();
        } catch (...) {
          LogCurrentException();
        }
        try {
          item = nullptr;
        } catch (...) {
          LogCurrentException();
        }
        // Processor pressure: one worker of the pool at a time pauses, and leaves unless
        // the load eased meanwhile.
        // The rarely changing load first, so that the common case reads nothing busy.
        if (pool->fAverageCPUUsage.load(std::memory_order_relaxed) >= 95 && pool->fThreadSuspended.load() == 0 &&
            pool->fWorkerThreadCount.load() - pool->fIdleWorkerThreadCount.load() >
                2 * pool->fMinLimitWorkerThreadCount.load() &&
            Tick() > pool->fLastSuspendTick.load() + pool->fTimings.CPUPauseSpacingMs) {
          Integer expected = 0;
          if (pool->fThreadSuspended.compare_exchange_strong(expected, 1)) {
            PM_ASSERT(pool->fThreadSuspended.load() == 1);
            retire = PauseForCPU();
            pool->fLastSuspendTick.store(Tick());
            pool->fThreadSuspended.store(0);
          }
        }
      }
      if (!retire) {
        worked = true;
        continue;
      }
      {
        std::lock_guard g(lock);
        if (!idle) {
          pool->fIdleWorkerThreadCount.fetch_add(1);
          idle = true;
        }
      }
      if (!pool->fShutdown.load() && !ParkForRetirement()) continue;
      {
        std::lock_guard g(lock);
        if (pool->fWorkerThreadCount.load() == 1) {
          // The last worker does not leave while work is queued.
          if (pool->fQueuedRequestCount.load() != 0) continue;
          Integer status = pool->fMonitorThreadStatus.load();
          while (status != 0 && !pool->fMonitorThreadStatus.compare_exchange_weak(status, status | msNoWorkers)) {
          }
        }
        counted = false;
        Leave(idle);
        idle = false;
      }
      break;
    }
  } catch (...) {
    LogCurrentException();
    // A worker whose body failed is not left counted.
    if (counted) {
      std::lock_guard g(lock);
      Leave(idle);
    }
  }
  pool->fQueues.Remove(fWorkQueue);
  tCurrentWorker = nullptr;
  CallThreadFinalizeProcs();
  try {
    item = nullptr;
  } catch (...) {
  }
  if (fDetached) {
    // The last touch of the pool: after it the pool may be gone.
    fThreadPool = nullptr;
    std::lock_guard g(pool->fDetachLock);
    if (--pool->fDetachingWorkers == 0) pool->fDetachDone.notify_all();
  }
}

// --- TThreadPoolMonitor ---

TThreadPool::TThreadPoolMonitor::TThreadPoolMonitor(TThreadPool* pool) : TThread(false), fThreadPool(pool) {
  SetFreeOnTerminate(true);
}

void TThreadPool::TThreadPoolMonitor::Execute() {
  TThreadPool* pool = fThreadPool;
  SetCurrentThreadName(
      Format(u"Thread Pool Monitor Thread - %s ThreadPool - %s", {ClassName(), PointerText(pool)}));
  const Cardinal period = pool->fTimings.MonitorPeriodMs;
  pool->fShutdownEvent.WaitFor(period);
  os::TCPUTimes previous = os::GetCPUTimes();
  Integer ring[10] = {};
  Integer index = 0, countdown = 60;
  while (!Terminated()) {
    Integer status = 0;
    if (pool->fShutdown.load()) {
      countdown = -1;
    } else {
      pool->fShutdownEvent.WaitFor(period);
      const os::TCPUTimes current = os::GetCPUTimes();
      const Integer load = os::CPULoadPercent(previous, current);
      previous = current;
      pool->fCurrentCPUUsage.store(load);
      ring[index] = load;
      index = (index + 1) % 10;
      Integer sum = 0;
      for (Integer v : ring) sum += v;
      pool->fAverageCPUUsage.store(sum / 10);
      if (load < 80) pool->AddWorkerIfStarved();
      status = pool->fMonitorThreadStatus.load();
      if (pool->fShutdown.load())
        countdown = -1;
      else if (status & msNoWorkers)
        countdown = 60;
      else
        --countdown;
    }
    if (countdown > 0) continue;
    // The end is announced under the pool's lock for it: the last touch of the pool.
    std::lock_guard g(pool->fMonitorEndLock);
    if (countdown < 0) {
      pool->fMonitorThreadStatus.exchange(0);
      pool->fMonitorEnded.notify_all();
      break;
    }
    if (pool->fMonitorThreadStatus.compare_exchange_strong(status, 0)) {
      pool->fMonitorEnded.notify_all();
      break;
    }
    countdown = 60;
  }
}

// --- Unit ---

void InitializeSystemThreading() {
  auto* caches = New<TObjectCaches>();
  caches->AddObjectCache(TThreadPool::TWorkerData::StaticClass());
  TObjectCaches* expected = nullptr;
  if (!gObjectCaches.compare_exchange_strong(expected, caches)) FreeObj(caches);
}

void FinalizeSystemThreading() {
  TObjectCaches* caches = gObjectCaches.exchange(nullptr);
  FreeObj(caches);
}
