// The task thread pool: named worker threads with local work-stealing queues, a global
// queue and one monitor thread per pool; the queues and the recycling of work items.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <chrono>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <vector>

#include "sys/system/Exceptions.h"
#include "sys/system/Interfaces.h"
#include "sys/system/Method.h"
#include "sys/system/SyncObjs.h"
#include "sys/system/Threads.h"

// --- Local queue of a worker: the owner works at the newest end, thieves at the oldest ---

template <class T>
class TWorkStealingQueue : public TObject {
  PM_CLASS_INLINE(TWorkStealingQueue, u"TWorkStealingQueue<T>", TObject)
 public:
  TWorkStealingQueue() : fArray(32) {}

  bool IsEmpty() const { return fHeadIndex.load() >= fTailIndex.load(); }
  Integer Count() const { return fTailIndex.load() - fHeadIndex.load(); }
  // The length of the ring storage.
  Integer Capacity() const {
    std::lock_guard g(fLock);
    return fMask + 1;
  }

  void LocalPush(T item) {
    LockAsOwner();
    std::lock_guard g(fLock, std::adopt_lock);
    Integer t = fTailIndex.load();
    const Integer h = fHeadIndex.load();
    if (t >= h + fMask) {
      // Full but for one slot: double, oldest item first.
      const Integer len = fMask + 1;
      std::vector<T> grown(static_cast<size_t>(len) * 2);
      for (Integer k = 0; k < len; ++k) grown[k] = std::move(fArray[(h + k) & fMask]);
      fArray.swap(grown);
      fHeadIndex.store(0);
      t = t - h;
      fMask = fMask * 2 + 1;
    }
    fArray[t & fMask] = std::move(item);
    fTailIndex.store(t + 1);
  }

  bool LocalPop(T& item) {
    LockAsOwner();
    std::lock_guard g(fLock, std::adopt_lock);
    return PopLocked(item);
  }

  // Takes the oldest item; gives up when the lock is not had within timeoutMs.
  bool TrySteal(T& item, Cardinal timeoutMs = 0) {
    item = T();
    if (!TryLock(timeoutMs)) return false;
    std::lock_guard g(fLock, std::adopt_lock);
    for (;;) {
      const Integer h = fHeadIndex.load();
      if (h >= fTailIndex.load()) return false;
      fHeadIndex.store(h + 1);
      T& slot = fArray[h & fMask];
      if (!slot) continue;  // a hole left by a removal
      item = std::move(slot);
      slot = T();
      return true;
    }
  }

  bool Remove(const T& item) {
    std::lock_guard g(fLock);
    const Integer h = fHeadIndex.load(), t = fTailIndex.load();
    for (Integer i = t - 1; i >= h; --i) {
      T& slot = fArray[i & fMask];
      if (!(slot == item)) continue;
      slot = T();
      if (i == t - 1)
        fTailIndex.store(t - 1);
      else if (i == h)
        fHeadIndex.store(h + 1);
      return true;
    }
    return false;
  }

  bool LocalFindAndRemove(const T& item) {
    std::lock_guard g(fLock);
    const Integer h = fHeadIndex.load(), t = fTailIndex.load();
    if (t <= h) return false;
    if (fArray[(t - 1) & fMask] == item) {
      T popped;
      return PopLocked(popped);
    }
    for (Integer i = t - 2; i >= h; --i) {
      T& slot = fArray[i & fMask];
      if (!(slot == item)) continue;
      slot = T();
      if (i == h) fHeadIndex.store(h + 1);
      return true;
    }
    return false;
  }

 private:
  // A thief holds the lock for a few instructions: the owner tries again a little before it
  // sleeps on the lock, which would cost both of them a system call.
  void LockAsOwner() {
    for (int i = 0; i < 100; ++i) {
      if (fLock.try_lock()) return;
      std::this_thread::yield();
    }
    fLock.lock();
  }

  bool TryLock(Cardinal timeoutMs) {
    if (fLock.try_lock()) return true;
    if (timeoutMs == 0) return false;
    // Polled: timed locks of the C library escape the thread checker's bookkeeping.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < limit) {
      std::this_thread::yield();
      if (fLock.try_lock()) return true;
    }
    return false;
  }

  bool PopLocked(T& item) {
    item = T();
    for (;;) {
      const Integer t = fTailIndex.load();
      if (fHeadIndex.load() >= t) return false;
      fTailIndex.store(t - 1);
      T& slot = fArray[(t - 1) & fMask];
      if (!slot) continue;  // a hole left by a removal
      item = std::move(slot);
      slot = T();
      return true;
    }
  }

  mutable std::mutex fLock;
  std::vector<T> fArray;
  Integer fMask = 31;
  std::atomic<Integer> fHeadIndex{0};
  std::atomic<Integer> fTailIndex{0};
};

// --- Registry of the live local queues: an array whose empty slots are reused ---

template <class T>
class TSparseArray : public TObject {
  PM_CLASS_INLINE(TSparseArray, u"TSparseArray<T>", TObject)
 public:
  explicit TSparseArray(Integer initialSize) : fArray(initialSize <= 0 ? 1 : initialSize) {}

  // The slot used.
  Integer Add(const T& item) {
    std::lock_guard g(fLock);
    for (size_t i = 0; i < fArray.size(); ++i)
      if (!fArray[i]) {
        fArray[i] = item;
        return static_cast<Integer>(i);
      }
    const size_t len = fArray.size();
    fArray.resize(len * 2);
    fArray[len] = item;
    return static_cast<Integer>(len);
  }
  void Remove(const T& item) {
    std::lock_guard g(fLock);
    for (auto& slot : fArray)
      if (slot == item) {
        slot = T();
        return;
      }
  }
  // Walkers of Items() hold the lock.
  void Lock() { fLock.lock(); }
  void Unlock() { fLock.unlock(); }
  const std::vector<T>& Items() const { return fArray; }

 private:
  std::mutex fLock;
  std::vector<T> fArray;
};

// --- Object caches: recycled memory of work-item objects, per class ---

class TObjectCache : public TObject {
  PM_CLASS(TObjectCache, TObject)
 public:
  // Blocks handed to and taken from a cache have this many bytes of link before the
  // instance; the link is never part of the instance's memory.
  static constexpr size_t HeaderSize = 8;
  static constexpr Integer MaxCount = 51;

  explicit TObjectCache(TClass aClass);
  ~TObjectCache() override;

  // Keeps the block (allocated by AllocateBlock) of a destroyed instance of aClass; false
  // when the cache is full, the class is not exactly the cache's or the address does not
  // fit the tagged head word.
  bool Insert(void* block, TClass aClass);
  // Keeps count blocks linked from first to last through their links at once; false, with
  // none kept, when they would overfill the cache or the class is not the cache's.
  bool InsertChain(void* first, void* last, Integer count, TClass aClass);
  // True when the block's address fits the tagged head word.
  static bool Fits(void* block);
  // The link of a block outside any cache, for chains handed to InsertChain.
  static void* NextInChain(void* block);
  static void SetNextInChain(void* block, void* next);
  // A cached block, or null.
  void* Remove();
  Integer Count() const { return fCount.load(); }
  TClass CachedClass() const { return fClassType; }

  // A block with room for the link and size bytes of instance; null never.
  static void* AllocateBlock(size_t size);
  static void FreeBlock(void* block);
  // The instance memory of a block and back.
  static void* InstanceOf(void* block) { return static_cast<char*>(block) + HeaderSize; }
  static void* BlockOf(void* instance) { return static_cast<char*>(instance) - HeaderSize; }

 private:
  void Push(void* first, void* last);
  void* Pop();

  // The head word, the poppers' lock and the count each on a line of their own: they are
  // written by different threads (the frees and the allocations of work items).
  struct alignas(64) THead {
    std::atomic<UInt64> Word{0};
  };
  THead* fRoot;
  TClass fClassType;
  alignas(64) std::mutex fPopLock;
  alignas(64) std::atomic<Integer> fCount{0};
};

// The registry of object caches, one per process.
class TObjectCaches : public TObject {
  PM_CLASS(TObjectCaches, TObject)
 public:
  ~TObjectCaches() override;
  void AddObjectCache(TClass aClass);
  // The cache of exactly aClass, or null.
  TObjectCache* Find(TClass aClass) const;

 private:
  std::vector<TObjectCache*> fCaches;  // owned; written at start-up only
};

// The process-wide registry; null outside the unit's lifetime.
TObjectCaches* ObjectCaches();

// --- The pool ---

class TThreadPool : public TObject {
  PM_CLASS(TThreadPool, TObject)
 public:
  struct IThreadPoolWorkItem : IInterface {
    static constexpr TGUID IID = "{6E0B8C1B-3B2F-4E55-9A43-0F4E3D5C7A21}"_guid;
    // True when the item must not run.
    virtual bool ShouldSkip() = 0;
    virtual void RunWork() = 0;
  };
  struct IControlFlag : IInterface {
    static constexpr TGUID IID = "{0A8D1F52-6C0B-4D7E-8E6B-2B9F7C3D4E15}"_guid;
    // Adds 1 atomically and returns the new value.
    virtual Integer IncrementValue() = 0;
    virtual Integer GetValue() = 0;
  };

  class TControlFlag : public TImplements<TInterfacedObject, IControlFlag> {
    PM_CLASS(TControlFlag, TImplements<TInterfacedObject, IControlFlag>)
   public:
    Integer IncrementValue() override { return fControlFlag.fetch_add(1) + 1; }
    Integer GetValue() override { return fControlFlag.load(); }

   private:
    std::atomic<Integer> fControlFlag{-1};
  };

  // Work items recycle their memory through the cache of their exact class. A class
  // derived from a cached one inherits its allocation; its instances, whatever their
  // size, are told apart by the exact type recorded once they are fully constructed.
  class TAbstractWorkerData : public TInterfacedObject {
    PM_CLASS(TAbstractWorkerData, TInterfacedObject)
   public:
    static void* operator new(size_t size) { return NewInstance(StaticClass(), size); }
    static void operator delete(void* p, size_t size) {
      FreeInstance(StaticClass(), typeid(TAbstractWorkerData), p, size);
    }
    void AfterConstruction() override;

   protected:
    static void* NewInstance(TClass cls, size_t size);
    // Offers the memory to the cache of cls when the instance was exactly of `type`.
    static void FreeInstance(TClass cls, const std::type_info& type, void* p, size_t size);
    IPtr<IControlFlag> fControlFlag;
    friend class TThreadPool;
  };

  class TWorkerData : public TImplements<TAbstractWorkerData, IThreadPoolWorkItem> {
    PM_CLASS(TWorkerData, TImplements<TAbstractWorkerData, IThreadPoolWorkItem>)
   public:
    static void* operator new(size_t size) { return NewInstance(StaticClass(), size); }
    static void operator delete(void* p, size_t size) { FreeInstance(StaticClass(), typeid(TWorkerData), p, size); }
    bool ShouldSkip() override;
    void RunWork() override;

   private:
    TObject* fSender = nullptr;
    TNotifyEvent fWorkerEvent;
    std::function<void()> fProc;
    friend class TThreadPool;
  };

  using TWorkItemQueue = TWorkStealingQueue<IPtr<IThreadPoolWorkItem>>;
  class TBaseWorkerThread;
  class TQueueWorkerThread;
  class TThreadPoolMonitor;

  // Waits and pauses of the workers and the monitor; tests shorten them.
  struct TTimings {
    Cardinal IdleWaitMs = 40000;
    Cardinal ParkFirstWaitMs = 5000;
    Cardinal ParkMaxWaitMs = 300000;
    Cardinal MonitorPeriodMs = 500;
    Cardinal CPUPauseMs = 600;
    Cardinal CPUPauseSpacingMs = 5500;
    Cardinal MonitorEndPollMs = 250;
  };

  // Flags of MonitorThreadStatus.
  static constexpr Integer msMonitorRunning = 1;
  static constexpr Integer msNoWorkers = 2;

  TThreadPool();
  ~TThreadPool() override;
  // Shuts down: runs or skips what is queued, ends every worker and the monitor.
  void BeforeDestruction() override;

  bool SetMaxWorkerThreads(Integer value);
  bool SetMinWorkerThreads(Integer value);
  Integer MaxWorkerThreads() const { return fMaxLimitWorkerThreadCount.load(); }
  Integer MinWorkerThreads() const { return fMinLimitWorkerThreadCount.load(); }

  static IPtr<IControlFlag> NewControlFlag();
  // A nil flag gets a fresh one.
  void QueueWorkItem(TObject* sender, TNotifyEvent workerEvent, IPtr<IControlFlag> controlFlag = nullptr);
  void QueueWorkItem(std::function<void()> workerEvent, IPtr<IControlFlag> controlFlag = nullptr);

  // Set before the first item is queued.
  void SetTimings(const TTimings& timings) { fTimings = timings; }

  // The pool's counters as they stand.
  Integer WorkerThreadCount() const { return fWorkerThreadCount.load(); }
  Integer IdleWorkerThreadCount() const { return fIdleWorkerThreadCount.load(); }
  Integer QueuedRequestCount() const { return fQueuedRequestCount.load(); }
  Integer RetiredWorkerThreadCount() const { return fRetiredWorkerThreadCount.load(); }
  Integer MonitorThreadStatus() const { return fMonitorThreadStatus.load(); }
  Integer AverageCPUUsage() const { return fAverageCPUUsage.load(); }
  Integer CurrentCPUUsage() const { return fCurrentCPUUsage.load(); }
  // Items in the global queue.
  Integer GlobalQueueCount();

 private:
  void EnqueueWorkItem(IPtr<IThreadPoolWorkItem> item, bool useLocalQueue);
  void RequestWorkerThread();
  bool WorkerWanted() const;
  // Uncounts an item a worker has taken.
  void ItemTaken();
  // Under the pool lock: true when a sleeping worker is to be woken, which then counts as
  // on its way.
  bool TakeWakeUp();
  // Somebody sleeps, nobody looks out for work and no wake-up is on its way.
  bool WakeUpWanted() const;
  // A processor left beside the workers that are awake: looking out for work costs nobody.
  bool SpareProcessor() const;
  void AddWorkerThread();
  void WakeRetiredWorker() { fRetiredThreadWakeEvent.SetEvent(); }
  void EnsureMonitorThread();
  void WaitForMonitorEnd();
  void AddWorkerIfStarved();
  void AddThread(TBaseWorkerThread* thread);
  void RemoveThread(TBaseWorkerThread* thread);
  void QueueWorkerData(TWorkerData* data, IPtr<IControlFlag>&& controlFlag);
  // The global queue, under its lock.
  void PushGlobal(IPtr<IThreadPoolWorkItem>&& item);
  IPtr<IThreadPoolWorkItem> PopGlobal();
  // After the queued count fell from before by taken: wakes the waiting workers when the last item
  // was taken after shut-down has begun. Not under the queue lock.
  void CountedDown(Integer before, Integer taken);

  // The lock and the counters that every item changes sit on lines of their own, apart
  // from the fields that are only read.
  // Guards the global queue alone, for a few instructions at a time.
  class TQueueLock {
   public:
    void lock();
    void unlock() { fHeld.store(false, std::memory_order_release); }

   private:
    std::atomic<bool> fHeld{false};
  };

  alignas(64) TMonitorLock fLock;  // the pool lock: sleeping, waking and adding workers
  // The global queue (a ring), its lock and the queued count share one cache line: an item
  // queued from outside moves it to the worker that takes the item and back, and nothing
  // else. The length is written under the lock; workers looking for work read it without
  // taking the lock from the threads that queue.
  alignas(64) TQueueLock fQueueLock;
  std::atomic<Integer> fQueuedRequestCount{0};
  std::atomic<Integer> fGlobalCount{0};
  Integer fQueueHead = 0;  // the oldest item's slot
  Integer fQueueMask = -1;  // slots - 1
  // Each queued slot holds one reference; a taker adopts it and leaves the slot as it is,
  // so that the queuer's next write to the same line does not wait for it.
  IThreadPoolWorkItem** fQueueSlots = nullptr;
  alignas(64) std::atomic<Integer> fIdleWorkerThreadCount{0};
  // Workers looking out for work before they sleep: each takes one new item without a
  // wake-up.
  std::atomic<Integer> fSpinningWorkerCount{0};
  // Workers in the pool lock's wait, and a wake-up sent that none of them has taken yet.
  std::atomic<Integer> fWaitingWorkerCount{0};
  std::atomic<bool> fWakePending{false};
  alignas(64) std::atomic<Integer> fWorkerThreadCount{0};
  // Its lock is taken by every search for work to steal.
  alignas(64) TSparseArray<TWorkItemQueue*> fQueues{16};
  alignas(64) std::mutex fThreadsLock;
  std::vector<TBaseWorkerThread*> fThreads;
  std::atomic<Integer> fMinLimitWorkerThreadCount{0};
  std::atomic<Integer> fMaxLimitWorkerThreadCount{0};
  std::atomic<Integer> fRetiredWorkerThreadCount{0};
  std::atomic<Integer> fMonitorThreadStatus{0};
  std::atomic<Integer> fAverageCPUUsage{0};
  std::atomic<Integer> fCurrentCPUUsage{0};
  std::atomic<Integer> fThreadSuspended{0};
  std::atomic<UInt64> fLastSuspendTick{0};
  TEvent fRetiredThreadWakeEvent{true, false};
  std::atomic<UInt64> fLastThreadCreationTick{0};
  std::atomic<Integer> fLastQueuedRequestCount{0};
  std::atomic<bool> fShutdown{false};
  // Lets the monitor's sleeps end at once when the pool shuts down.
  TEvent fShutdownEvent{true, false};
  std::mutex fMonitorEndLock;
  std::condition_variable fMonitorEnded;
  // Workers that left on their own and still touch the pool; destruction waits for them.
  std::mutex fDetachLock;
  std::condition_variable fDetachDone;
  Integer fDetachingWorkers = 0;
  TTimings fTimings;
  Integer fProcessorCount = 1;  // usable by this process
  bool fShutDownDone = false;
};

// --- Tasks: objects of the pool's users, handed to the thread-pool service ---

// A task's state, one byte.
enum TTaskStatus : Byte {
  tsCreated,
  tsWaitingToRun,
  tsRunning,
  tsCompleted,
  tsWaitingForChildren,
  tsCanceled,
  tsException
};

struct ITask : TThreadPool::IThreadPoolWorkItem {
  static constexpr TGUID IID = "{3F1C6A0E-7B52-4B8D-9E24-6C0D5A81F3B7}"_guid;
  // True when the task ended within timeoutMs.
  virtual bool WaitFor(Cardinal timeoutMs) = 0;
  virtual bool GetCanceled() = 0;
  // Asks the task to stop; a task that has not run yet does not run.
  virtual void Cancel() = 0;
  virtual Integer GetTaskId() = 0;
  // Starts the task and hands it back.
  virtual IPtr<ITask> Start() = 0;
  virtual TTaskStatus GetStatus() = 0;
  // The message of the exception that ended the task; empty otherwise.
  virtual String GetFailureText() = 0;
};

// The seconds of idleness after which a worker leaves, from the process-wide context's
// thread-pool settings; raises when the context has none.
Cardinal GetThreadMaxAge();

// Writes an exception of a work item to the system log (the debugger output outside the
// logs' lifetime).
void LogWorkItemException(const Exception& e) noexcept;

void InitializeSystemThreading();
void FinalizeSystemThreading();
