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
#include "sys/system/ScopeExit.h"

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
  // Looks out for an item a little while; true with the item taken and uncounted.
  bool LookOut(IPtr<IThreadPoolWorkItem>& item);
  // Uncounts this worker as a looker and hands on the wake-up the queuers left to it.
  void StopLooking();
  // Takes the oldest item of the global queue, uncounted, with a share of the rest.
  bool TakeFromGlobalQueue(IPtr<IThreadPoolWorkItem>& item);
  // Leaves the pool's books: moves the local work out and uncounts this worker; a worker
  // that leaves outside shut-down frees itself. Called under the pool lock.
  void Leave(bool idle);

  TWorkItemQueue* fWorkQueue;
  bool fDetached = false;
  // Items taken from the own queue and not yet uncounted.
  Integer fUncounted = 0;
  void Uncount();
  // Blocks freed on this thread for one cache, linked from the newest.
  TObjectCache* fStashCache = nullptr;
  void* fStashFirst = nullptr;
  void* fStashLast = nullptr;
  Integer fStashCount = 0;

 public:
  // Keeps a freed block for the cache; false when it must go elsewhere.
  bool StashBlock(void* block, TObjectCache* cache);
  // Hands the kept blocks to their cache, or frees them when it is full.
  void FlushStash();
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
constinit std::atomic<Integer> gMonitorNumber{0};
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

// Linux keeps 15 characters of a thread's name: a short kind and a running number, cut to
// the digits that fit, tell the pool's threads apart.
String ThreadName(const String& kind, std::atomic<Integer>& counter) {
  Cardinal limit = 1;
  for (size_t room = kind.size() + 1; room < 15; ++room) limit *= 10;
  const Cardinal number = static_cast<Cardinal>(counter.fetch_add(1)) % (limit - 1) + 1;
  return kind + u" " + UIntToStr(number);
}

UInt64 Tick() { return os::GetTickCount64(); }

// How many workers at most look out for work before sleeping, and for how long.
constexpr Integer kMaxSpinningWorkers = 2;
constexpr auto kSpinTime = std::chrono::microseconds(100);
// A hint to the processor inside a spin loop.
inline void CPURelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// The most items a worker takes from its own queue before it uncounts them.
constexpr Integer kUncountedItems = 16;
// The most freed blocks a worker keeps before it hands them to their cache.
constexpr Integer kStashedBlocks = 16;
// The most items a worker moves from the global queue to its own at a time.
constexpr Integer kMaxGlobalShare = 32;

}  // namespace

// --- TObjectCache ---

TObjectCache::TObjectCache(TClass aClass) : fRoot(new THead), fClassType(aClass) {}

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

bool TObjectCache::Fits(void* block) { return HeadAddress(PackHead(block, 0)) == block; }

void* TObjectCache::NextInChain(void* block) {
  return reinterpret_cast<void*>(LinkOf(block).load(std::memory_order_relaxed));
}

void TObjectCache::SetNextInChain(void* block, void* next) {
  LinkOf(block).store(reinterpret_cast<UInt64>(next), std::memory_order_relaxed);
}

bool TObjectCache::Insert(void* block, TClass aClass) {
  if (fCount.load() >= MaxCount || aClass != fClassType) return false;
  // An address beyond 48 bits cannot be kept in the head word.
  if (!Fits(block)) return false;
  Push(block, block);
  fCount.fetch_add(1);
  return true;
}

bool TObjectCache::InsertChain(void* first, void* last, Integer count, TClass aClass) {
  if (count <= 0 || fCount.load() + count > MaxCount || aClass != fClassType) return false;
  Push(first, last);
  fCount.fetch_add(count);
  return true;
}

void* TObjectCache::Remove() {
  void* block = Pop();
  if (block) fCount.fetch_sub(1);
  return block;
}

// Every change of the head word moves its tag on, so a block popped and pushed back
// between another thread's read and swap does not pass for the old top.
void TObjectCache::Push(void* first, void* last) {
  UInt64 head = fRoot->Word.load(std::memory_order_acquire);
  for (;;) {
    LinkOf(last).store(reinterpret_cast<UInt64>(HeadAddress(head)), std::memory_order_relaxed);
    if (fRoot->Word.compare_exchange_weak(head, PackHead(first, NextTag(head)), std::memory_order_release,
                                     std::memory_order_acquire))
      return;
  }
}

void* TObjectCache::Pop() {
  // Pops take turns: the top that a popper reads can then only be covered by pushes, never
  // taken and freed by another thread before the popper reads its link. A popper that
  // would wait for its turn allocates instead: the cache only saves allocations.
  // An empty cache is seen without a write to the shared lock.
  if (!HeadAddress(fRoot->Word.load(std::memory_order_relaxed))) return nullptr;
  std::unique_lock g(fPopLock, std::try_to_lock);
  if (!g.owns_lock()) return nullptr;
  UInt64 head = fRoot->Word.load(std::memory_order_acquire);
  for (;;) {
    void* top = HeadAddress(head);
    if (!top) return nullptr;
    void* next = reinterpret_cast<void*>(LinkOf(top).load(std::memory_order_relaxed));
    if (fRoot->Word.compare_exchange_weak(head, PackHead(next, NextTag(head)), std::memory_order_acquire,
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
  // class: a block of another size is never handed to it.
  if (size == cls->InstanceSize)
    if (TObjectCaches* caches = ObjectCaches())
      if (TObjectCache* cache = caches->Find(cls))
        if (void* block = cache->Remove()) {
          // The link becomes the instance's type record, empty until construction ends.
          LinkOf(block).store(0, std::memory_order_relaxed);
          return TObjectCache::InstanceOf(block);
        }
  return TObjectCache::InstanceOf(TObjectCache::AllocateBlock(size));
}

void TThreadPool::TAbstractWorkerData::AfterConstruction() {
  // The block's link is unused while the instance lives; only here is the exact type known.
  LinkOf(TObjectCache::BlockOf(dynamic_cast<void*>(this)))
      .store(reinterpret_cast<UInt64>(&typeid(*this)), std::memory_order_relaxed);
  inherited::AfterConstruction();
}

void TThreadPool::TAbstractWorkerData::FreeInstance(TClass cls, const std::type_info& type, void* p, size_t size) {
  if (!p) return;
  void* block = TObjectCache::BlockOf(p);
  const auto* made = reinterpret_cast<const std::type_info*>(LinkOf(block).load(std::memory_order_relaxed));
  if (size == cls->InstanceSize && made && *made == type)
    if (TObjectCaches* caches = ObjectCaches())
      if (TObjectCache* cache = caches->Find(cls)) {
        // A worker gathers the blocks it frees and hands them over a few at a time: the
        // cache's head word is then not fought over for every item with the thread that
        // queues them.
        if (TQueueWorkerThread* worker = tCurrentWorker)
          if (worker->StashBlock(block, cache)) return;
        if (cache->Insert(block, cls)) return;
      }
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
    const std::unique_ptr<Exception> e(AcquireCurrentException());
    LogWorkItemException(*e);
  } catch (...) {  // no memory even for the error: nothing is left to log
  }
}
}  // namespace

// --- TThreadPool ---

TThreadPool::TThreadPool() {
  const Integer cpus = static_cast<Integer>(os::ProcessorCount());
  fProcessorCount = std::max<Integer>(static_cast<Integer>(os::UsableProcessorCount()), 1);
  fMinLimitWorkerThreadCount.store(std::max<Integer>(cpus / 4, 2));
  fMaxLimitWorkerThreadCount.store(cpus * 2);
}

TThreadPool::~TThreadPool() {
  // Shut-down ran or skipped every queued item; whatever a failed shut-down left is released.
  for (Integer k = 0; k < fGlobalCount.load(); ++k)
    IPtr<IThreadPoolWorkItem>::Attach(fQueueSlots[(fQueueHead + k) & fQueueMask]);
  delete[] fQueueSlots;
}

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
  std::lock_guard g(fQueueLock);
  return fGlobalCount.load(std::memory_order_relaxed);
}

void TThreadPool::PushGlobal(IPtr<IThreadPoolWorkItem>&& item) {
  const Integer count = fGlobalCount.load(std::memory_order_relaxed);
  if (count == fQueueMask + 1) {
    // Full: double, oldest item first.
    const Integer slots = count == 0 ? 64 : count * 2;
    auto* grown = new IThreadPoolWorkItem*[static_cast<size_t>(slots)];
    for (Integer k = 0; k < count; ++k) grown[k] = fQueueSlots[(fQueueHead + k) & fQueueMask];
    delete[] fQueueSlots;
    fQueueSlots = grown;
    fQueueHead = 0;
    fQueueMask = slots - 1;
  }
  fQueueSlots[(fQueueHead + count) & fQueueMask] = item.Detach();
  fGlobalCount.store(count + 1, std::memory_order_relaxed);
}

IPtr<TThreadPool::IThreadPoolWorkItem> TThreadPool::PopGlobal() {
  IPtr<IThreadPoolWorkItem> item = IPtr<IThreadPoolWorkItem>::Attach(fQueueSlots[fQueueHead]);
  fQueueHead = (fQueueHead + 1) & fQueueMask;
  fGlobalCount.store(fGlobalCount.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
  return item;
}

void TThreadPool::TQueueLock::lock() {
  for (int spins = 0; fHeld.exchange(true, std::memory_order_acquire);) {
    // Held for a few instructions: spin on reads, and give the processor away when the
    // holder seems to have lost its own.
    while (fHeld.load(std::memory_order_relaxed)) {
      if (++spins < 64)
        CPURelax();
      else
        std::this_thread::yield();
    }
  }
}

void TThreadPool::EnqueueWorkItem(IPtr<IThreadPoolWorkItem> item, bool useLocalQueue) {
  {
    TQueueWorkerThread* worker = tCurrentWorker;
    // Counted before another thread can take it, so that the count never falls below what
    // is queued (workers uncount after taking): the global queue counts under its lock.
    // A worker that is looking out for work takes queued items without a wake-up, which
    // costs more than a small item: a sleeping worker is woken only when nobody looks and
    // no wake-up is on its way. A looker stops looking before it checks the queues, so an
    // item it misses sees it stopped; one that takes an item and leaves nobody looking
    // wakes the next worker while more is queued.
    if (useLocalQueue && worker && worker->fThreadPool == this) {
      fQueuedRequestCount.fetch_add(1);
      {
        TScopeExit undo([&] { fQueuedRequestCount.fetch_sub(1); });
        worker->fWorkQueue->LocalPush(std::move(item));
        undo.Dismiss();
      }
    } else {
      std::lock_guard g(fQueueLock);
      PushGlobal(std::move(item));
      fQueuedRequestCount.fetch_add(1);
    }
    // Read after the push: a worker that is not yet counted as waiting looks at the queues
    // once more after it is, and a looker after it stopped looking.
    if (WakeUpWanted() || WorkerWanted()) {
      bool pulse = false;
      {
        std::lock_guard g(fLock);
        if (fIdleWorkerThreadCount.load() < fQueuedRequestCount.load()) RequestWorkerThread();
        // A sleeping worker is woken even when more are asked for: at the limit none is
        // added, and an item in a busy worker's local queue would wait for the idle wait
        // to end.
        pulse = TakeWakeUp();
      }
      // Woken after the lock is free, so that the woken worker does not block on it at
      // once; it is in its wait (counted under the lock), so the wake-up cannot be missed.
      if (pulse) fLock.Pulse();
    }
  }
  if (fMonitorThreadStatus.load() == 0) EnsureMonitorThread();
}

bool TThreadPool::SpareProcessor() const {
  // The workers not asleep, the caller among them, against the processors: one is left for
  // the threads that queue the work.
  const Integer awake =
      fWorkerThreadCount.load() - fWaitingWorkerCount.load() - fRetiredWorkerThreadCount.load();
  return awake < fProcessorCount;
}

bool TThreadPool::WakeUpWanted() const {
  return fWaitingWorkerCount.load() != 0 && fSpinningWorkerCount.load() == 0 && !fWakePending.load();
}

bool TThreadPool::TakeWakeUp() {
  if (!WakeUpWanted()) return false;
  // A sleeper is in its wait or on its way back to the lock: one of them takes this.
  fWakePending.store(true);
  return true;
}

void TThreadPool::ItemTaken() { CountedDown(fQueuedRequestCount.fetch_sub(1), 1); }

void TThreadPool::CountedDown(Integer before, Integer taken) {
  // The count is taken down outside the pool lock, so a worker may have found it above 0
  // with nothing left to take and gone to wait: after shut-down has begun, nothing else
  // would wake it before its idle wait ends.
  if (before == taken && fShutdown.load()) {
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
  {
    // No thread came of a failure: it must not be waited for.
    TScopeExit undo([&] { fWorkerThreadCount.fetch_sub(1); });
    New<TQueueWorkerThread>(this);
    undo.Dismiss();
  }
  fLastThreadCreationTick.store(Tick());
}

void TThreadPool::EnsureMonitorThread() {
  for (;;) {
    Integer status = fMonitorThreadStatus.load();
    if (status == 0) {
      if (fMonitorThreadStatus.compare_exchange_strong(status, msMonitorRunning)) {
        {
          TScopeExit undo([&] { fMonitorThreadStatus.exchange(0); });
          New<TThreadPoolMonitor>(this);
          undo.Dismiss();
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
  SetCurrentThreadName(ThreadName(u"TPWorker", gWorkerNumber));
  fRunningEvent.SetEvent();
}

// --- TQueueWorkerThread ---

TThreadPool::TQueueWorkerThread::TQueueWorkerThread(TThreadPool* pool)
    : TBaseWorkerThread(pool), fWorkQueue(New<TWorkItemQueue>()) {}

TThreadPool::TQueueWorkerThread::~TQueueWorkerThread() { FreeObj(fWorkQueue); }

bool TThreadPool::TQueueWorkerThread::StashBlock(void* block, TObjectCache* cache) {
  if (cache != fStashCache) {
    FlushStash();
    fStashCache = cache;
  }
  if (!TObjectCache::Fits(block)) return false;
  TObjectCache::SetNextInChain(block, fStashFirst);
  fStashFirst = block;
  if (!fStashLast) fStashLast = block;
  if (++fStashCount >= kStashedBlocks) FlushStash();
  return true;
}

void TThreadPool::TQueueWorkerThread::FlushStash() {
  if (fStashCount == 0) return;
  if (!fStashCache->InsertChain(fStashFirst, fStashLast, fStashCount, fStashCache->CachedClass())) {
    for (void* block = fStashFirst; block;) {
      void* next = block == fStashLast ? nullptr : TObjectCache::NextInChain(block);
      TObjectCache::FreeBlock(block);
      block = next;
    }
  }
  fStashFirst = fStashLast = nullptr;
  fStashCount = 0;
}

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

bool TThreadPool::TQueueWorkerThread::TakeFromGlobalQueue(IPtr<IThreadPoolWorkItem>& item) {
  TThreadPool* pool = fThreadPool;
  if (pool->fGlobalCount.load(std::memory_order_relaxed) == 0) return false;
  Integer before;
  {
    std::lock_guard g(pool->fQueueLock);
    const Integer count = pool->fGlobalCount.load(std::memory_order_relaxed);
    if (count == 0) return false;
    item = pool->PopGlobal();
    before = pool->fQueuedRequestCount.fetch_sub(1);
    // Items queued from outside arrive one at a time, and every worker would take the
    // queue's lock for each of them too: a worker takes its share of a long queue at once
    // into its local queue, where the others can still steal it. They stay counted as
    // queued.
    const Integer workers = std::max<Integer>(pool->fWorkerThreadCount.load(), 1);
    const Integer share = std::min<Integer>((count - 1) / workers, kMaxGlobalShare);
    if (share != 0) {
      // The newest of the share first, so that the owner, which takes the newest end of
      // its queue, runs them in the order they were queued.
      const Integer head = pool->fQueueHead, mask = pool->fQueueMask;
      for (Integer k = share; k-- > 0;)
        fWorkQueue->LocalPush(IPtr<IThreadPoolWorkItem>::Attach(pool->fQueueSlots[(head + k) & mask]));
      pool->fQueueHead = (head + share) & mask;
      pool->fGlobalCount.store(count - 1 - share, std::memory_order_relaxed);
    }
  }
  pool->CountedDown(before, 1);
  return true;
}

bool TThreadPool::TQueueWorkerThread::LookOut(IPtr<IThreadPoolWorkItem>& item) {
  // Counted as a looker until it has an item or gives up, also while it reaches for one:
  // a queuer seeing it wakes nobody for that item. Two lookers that stopped looking at the
  // sight of one item would leave one of them to sleep and the next item to a wake-up.
  TThreadPool* pool = fThreadPool;
  // Without a processor to spare, the looker would take one from a busy thread: it looks
  // just once.
  const bool spin = pool->SpareProcessor();
  const auto limit = std::chrono::steady_clock::now() + kSpinTime;
  for (int i = 1;; ++i) {
    if (pool->fQueuedRequestCount.load(std::memory_order_relaxed) > 0) {
      bool found = TakeFromGlobalQueue(item);
      if (!found && StealWork(item)) {
        found = true;
        pool->ItemTaken();
      }
      if (found) {
        StopLooking();
        return true;
      }
    }
    if (!spin) break;
    std::this_thread::yield();
    if (i % 16 == 0 && std::chrono::steady_clock::now() >= limit) break;
  }
  // Stopped looking before the queue is checked under the lock again, so that an item
  // queued after that check gets its wake-up.
  StopLooking();
  return false;
}

void TThreadPool::TQueueWorkerThread::StopLooking() {
  // The last looker to stop wakes the next worker while work is queued, so that a burst
  // spreads over the sleeping workers without a wake-up by the queuer. Also when it gives
  // up: items queued since its last look woke nobody, as it was looking, and it takes at
  // most one of them on its way to sleep.
  TThreadPool* pool = fThreadPool;
  if (pool->fSpinningWorkerCount.fetch_sub(1) != 1 || pool->fQueuedRequestCount.load() <= 0 ||
      !pool->WakeUpWanted())
    return;
  bool pulse;
  {
    std::lock_guard g(pool->fLock);
    pulse = pool->TakeWakeUp();
  }
  if (pulse) pool->fLock.Pulse();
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

void TThreadPool::TQueueWorkerThread::Uncount() {
  if (fUncounted == 0) return;
  const Integer taken = fUncounted;
  fUncounted = 0;
  fThreadPool->CountedDown(fThreadPool->fQueuedRequestCount.fetch_sub(taken), taken);
}

void TThreadPool::TQueueWorkerThread::Leave(bool idle) {
  TThreadPool* pool = fThreadPool;
  Uncount();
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
      if (fWorkQueue->LocalPop(item)) {
        // Items from the own queue are uncounted a few at a time: the count is shared with
        // every thread that queues. Until then it stands above the truth, which it may.
        taken = true;
        if (++fUncounted >= kUncountedItems) Uncount();
      } else {
        Uncount();
        bool searched = false, spun = false;
        for (;;) {
          if (pool->fShutdown.load() && pool->fQueuedRequestCount.load() == 0) {
            retire = true;
            break;
          }
          if (TakeFromGlobalQueue(item)) {
            taken = true;
            break;
          }
          // Nothing in the global queue and nothing counted: no local queue holds an
          // item, so there is nothing to steal.
          if (!searched && pool->fQueuedRequestCount.load() <= 0) searched = true;
          if (!searched) {
            if (StealWork(item)) break;
            searched = true;
            continue;
          }
          if (worked && !spun && pool->fSpinningWorkerCount.load() < kMaxSpinningWorkers && pool->SpareProcessor()) {
            // Fresh from work: look out for more a little while before sleeping, so that a
            // steady stream of items does not cost a wake-up each. A few lookers are
            // enough; the rest of the workers sleep and leave the processors free.
            spun = true;
            pool->fSpinningWorkerCount.fetch_add(1);
            if (LookOut(item)) {
              taken = true;
              break;
            }
            searched = false;
            continue;
          }
          if (worked) {
            lastWorkTick = Tick();
            worked = false;
          }
          lock.Enter();
          if (!idle) {
            pool->fIdleWorkerThreadCount.fetch_add(1);
            idle = true;
          }
          // Counted as waiting before the last look: an item queued after that look finds
          // this worker waiting and wakes it; one queued before it is seen. The look
          // covers the other workers' local queues too, since an item pushed there meanwhile
          // found this worker not yet waiting and woke nobody.
          pool->fWaitingWorkerCount.fetch_add(1);
          if ((pool->fShutdown.load() && pool->fQueuedRequestCount.load() == 0) || pool->GlobalQueueCount() != 0 ||
              OtherQueueHasWork()) {
            pool->fWaitingWorkerCount.fetch_sub(1);
            lock.Exit();
            searched = false;
            continue;
          }
          const bool woken = lock.Wait(pool->fTimings.IdleWaitMs);
          pool->fWaitingWorkerCount.fetch_sub(1);
          searched = false;
          if (pool->fWakePending.load() && !pool->fShutdown.load()) {
            // The first sleeper back takes the wake-up, whichever woke it, and looks out
            // for work: counted as a looker at once, so that nobody wakes another for the
            // same items meanwhile.
            pool->fWakePending.store(false);
            pool->fSpinningWorkerCount.fetch_add(1);
            lock.Exit();
            if (LookOut(item)) {
              taken = true;
              break;
            }
            continue;
          }
          lock.Exit();
          if (woken && !pool->fShutdown.load()) continue;
          if (pool->fShutdown.load()) {
            retire = true;
            break;
          }
          const Cardinal maxAgeMs = GetThreadMaxAge() * 1000u;
          if (Tick() - lastWorkTick < maxAgeMs) continue;
          retire = true;
          break;
        }
      }
      if (item) {
        // Nothing to decide under the pool lock: the counts are atomic.
        if (idle) {
          pool->fIdleWorkerThreadCount.fetch_sub(1);
          idle = false;
        }
        if (!taken) pool->ItemTaken();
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
      Uncount();
      {
        std::lock_guard g(lock);
        if (!idle) {
          pool->fIdleWorkerThreadCount.fetch_add(1);
          idle = true;
        }
      }
      if (!pool->fShutdown.load() && !ParkForRetirement()) {
        // Woken for work: back to work until it is idle for the age again, rather than
        // parking after one item with the rest left waiting.
        retire = false;
        continue;
      }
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
  FlushStash();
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
  SetCurrentThreadName(ThreadName(u"TPMonitor", gMonitorNumber));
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
