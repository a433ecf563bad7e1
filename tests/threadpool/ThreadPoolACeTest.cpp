// The thread-pool service with tasks of the test's own, in a context of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "appservices/iThreadPoolConfigACe.h"
#include "appservices/uAppContext.h"
#include "common/TestSupport.h"
#include "sys/os/OsServices.h"
#include "threadpool/uThreadPoolACe.h"

namespace {

// A task that only records what the service asks of it; Start queues it on the service's
// pool when it is given one.
class TBareTask : public TImplements<TInterfacedObject, ITask> {
  PM_CLASS_INLINE(TBareTask, u"TBareTask", TImplements<TInterfacedObject, ITask>)
 public:
  explicit TBareTask(Byte status = tsCreated) : Status(status) {}

  // A cancelled task is the only one to be skipped; a pool item that checks this first leaves Body
  // uncalled.
  bool ShouldSkip() override { return Status.load() == tsCanceled; }
  // The closing assignment is unconditional, so a cancel that arrives while Body runs ends up as
  // tsCompleted. If Body throws, the status stays tsRunning.
  void RunWork() override {
    Status = tsRunning;
    if (Body) Body();
    Status = tsCompleted;
  }
  // Ignores the time limit and never blocks: it only answers whether the task has completed by
  // now.
  bool WaitFor(Cardinal) override { return Status.load() == tsCompleted; }
  bool GetCanceled() override { return Status.load() == tsCanceled; }
  // The count and the status are set before the hook runs, so a hook that throws or calls back
  // into the service leaves the task already cancelled.
  void Cancel() override {
    ++Cancels;
    Status = tsCanceled;
    if (OnCancel) OnCancel();
  }
  Integer GetTaskId() override { return 0; }
  // With a hook, the status is left entirely to it. An empty OnStart therefore keeps the status
  // the test gave, while no hook at all moves the task to tsWaitingToRun.
  IPtr<ITask> Start() override {
    ++Starts;
    if (OnStart)
      OnStart();
    else
      Status = tsWaitingToRun;
    return IPtr<ITask>(this);
  }
  TTaskStatus GetStatus() override { return static_cast<TTaskStatus>(Status.load()); }
  String GetFailureText() override { return String(); }

  // Atomic because a pool's worker writes it while the test's thread polls it.
  std::atomic<Byte> Status;
  std::atomic<int> Starts{0}, Cancels{0};
  std::function<void()> OnStart, OnCancel, Body;
};

// Adds identification but no pool type. With TBareTask below it and TTestTask above it, a test can
// hand the service a task that lacks exactly the interface it is about to ask for.
class TUntypedTask : public TImplements<TBareTask, IPmTaskIdentification> {
  PM_CLASS_INLINE(TUntypedTask, u"TUntypedTask", TImplements<TBareTask, IPmTaskIdentification>)
 public:
  TUntypedTask(const String& context, const String& task, Byte status) : fContext(context), fTask(task) {
    Status = status;
  }
  String GetDescription() override { return fContext + u"/" + fTask; }
  String GetContextIdentification() override { return fContext; }
  String GetTaskIdentification() override { return fTask; }

 private:
  String fContext, fTask;
};

class TTestTask : public TImplements<TUntypedTask, IPmTaskThreadPoolType> {
  PM_CLASS_INLINE(TTestTask, u"TTestTask", TImplements<TUntypedTask, IPmTaskThreadPoolType>)
 public:
  TTestTask(const String& context, const String& task, Byte type, Byte status = tsCreated)
      : TImplements(context, task, status), fType(type) {}
  TPmThreadPoolType GetThreadPoolType() override { return static_cast<TPmThreadPoolType>(fType); }

 private:
  // Kept as a plain byte so that a test can give a value outside the enumeration, such as 9.
  Byte fType;
};

// Returns the concrete class rather than ITask, so that tests can reach the counters, the status
// and the hooks.
IPtr<TTestTask> NewTask(const String& context, const String& task, Byte type, Byte status = tsCreated) {
  return IPtr<TTestTask>(New<TTestTask>(context, task, type, status));
}

class TTestConfig : public TACeImplements<TPmApplicationContextExtension, IPmThreadPoolConfigACe> {
  PM_CLASS_INLINE(TTestConfig, u"TTestConfig", TACeImplements<TPmApplicationContextExtension, IPmThreadPoolConfigACe>)
 public:
  // Long enough that no idle worker reaches the age during a test.
  Cardinal GetThreadMaxAge() override { return 3600; }
  Integer GetThreadExecutingCount() override { return ExecutingCount.load(); }
  Integer GetThreadMainCount() override { return MainCount.load(); }
  // Tests change these after registration; a pool created later gets the new values.
  std::atomic<Integer> MainCount{1}, ExecutingCount{1};
};

class ThreadPoolACe : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pins the default limits to a minimum of 2 and a maximum of 8 workers, whatever machine runs
    // the test.
    fPreviousCPUs = os::SetProcessorCountSource([] { return Cardinal(4); });
    fContext = IPtr<IPmApplicationContext>(New<TPmApplicationContext>(nullptr));
  }
  // The context goes first, so that its pools are gone before the real processor count comes back.
  void TearDown() override {
    Dispose();
    os::SetProcessorCountSource(fPreviousCPUs);
  }
  // Clears fContext, so a test may dispose early and TearDown then finds nothing left to do.
  // fConfig must not be used afterwards.
  void Dispose() {
    if (fContext) AsIntf<IPmDisposable>(fContext)->Dispose();
    fContext = nullptr;
  }
  // withConfig: whether the context answers the thread-pool settings.
  IPtr<IPmThreadPoolACe> Service(bool withConfig = true) {
    auto internals = AsIntf<IPmApplicationContextInternals>(fContext);
    if (withConfig) {
      // Stays null when the settings are left out, so only tests that register them may touch
      // fConfig.
      fConfig = New<TTestConfig>();
      internals->RegisterExtension(IPmThreadPoolConfigACe::IID, IPtr<IPmThreadPoolConfigACe>(fConfig).get());
    }
    internals->RegisterExtension(IPmThreadPoolACe::IID, IPtr<IPmThreadPoolACe>(New<TPmThreadPoolACe>()).get());
    // Asks the context for the service instead of returning the new object, so the registration is
    // exercised too.
    return GetExtension<IPmThreadPoolACe>(fContext.get());
  }

  IPtr<IPmApplicationContext> fContext;
  TTestConfig* fConfig = nullptr;  // held by the context
  os::TProcessorCountSource fPreviousCPUs;
};

// Filters for the service's calls; 0 in their place means no filter by type.
const TPmThreadPoolTypes kMain = ThreadPoolTypes(ptMain);
const TPmThreadPoolTypes kExecuting = ThreadPoolTypes(ptExecuting);

}  // namespace

TEST_F(ThreadPoolACe, OnePoolPerOwnerAndTypeWithTheConfiguredCounts) {
  auto service = Service();
  TThreadPool* main = service->GetThreadPool(u"Owner", ptMain);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(service->GetThreadPool(u"Owner", ptMain), main);
  TThreadPool* executing = service->GetThreadPool(u"Owner", ptExecuting);
  // Owner names are told apart by letter case, so this is a third pool.
  TThreadPool* otherCase = service->GetThreadPool(u"OWNER", ptMain);
  EXPECT_NE(executing, main);
  EXPECT_NE(otherCase, main);
  EXPECT_NE(otherCase, executing);
  for (TThreadPool* pool : {main, executing}) {
    EXPECT_EQ(pool->MinWorkerThreads(), 1);
    EXPECT_EQ(pool->MaxWorkerThreads(), 1);
  }

  // A count the pool refuses leaves that limit at its default (4 processors: 2 and 8).
  fConfig->MainCount = 0;
  fConfig->ExecutingCount = 3;
  TThreadPool* zero = service->GetThreadPool(u"Second", ptMain);
  // The count goes to both limits: 0 is a valid minimum but not a valid maximum, hence 0 and 8.
  EXPECT_EQ(zero->MinWorkerThreads(), 0);
  EXPECT_EQ(zero->MaxWorkerThreads(), 8);
  TThreadPool* three = service->GetThreadPool(u"Second", ptExecuting);
  EXPECT_EQ(three->MinWorkerThreads(), 3);
  EXPECT_EQ(three->MaxWorkerThreads(), 3);

  // With the default counts a pool runs its work on one worker.
  std::atomic<int> ran{0};
  main->QueueWorkItem([&] { ran++; });
  EXPECT_EQ(main->WorkerThreadCount(), 1);
  // Returns only after the queued item has run, so the counter can be read without waiting.
  service->ShutDown();
  EXPECT_EQ(ran.load(), 1);
}

TEST_F(ThreadPoolACe, NewPoolWithoutSettingsIsKeptWithItsDefaults) {
  auto service = Service(false);
  try {
    // The pool is recorded before its settings are looked up. This call throws, yet the next one
    // finds the pool and returns it with the default limits.
    service->GetThreadPool(u"Owner", ptMain);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Aplikační kontext neimplementuje interface IPmThreadPoolConfigACe");
  }
  TThreadPool* pool = service->GetThreadPool(u"Owner", ptMain);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->MinWorkerThreads(), 2);
  EXPECT_EQ(pool->MaxWorkerThreads(), 8);

  // A type of no use fails its assertion; its pool goes with the shut-down all the same.
  try {
    service->GetThreadPool(u"Owner", static_cast<TPmThreadPoolType>(2));
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find(u"ThreadPool type not inicialized"), String::npos);
  }
}

TEST_F(ThreadPoolACe, AddAndStartRecordsAndStartsAndRemoveForgets) {
  auto service = Service();
  auto first = NewTask(u"A", u"T", ptMain);
  // Same identifications as the first task: tasks are told apart by object, so both are counted
  // and each is removed on its own.
  auto second = NewTask(u"A", u"T", ptMain);
  service->AddAndStart(first);
  service->AddAndStart(second);
  EXPECT_EQ(first->Starts.load(), 1);
  EXPECT_EQ(service->GetNotCanceledTasksCount(u"A", u"T", 0), 2);

  // A task without identification is refused before anything is recorded or started.
  IPtr<TBareTask> bare(New<TBareTask>());
  EXPECT_THROW(service->AddAndStart(bare), EIntfCastError);
  EXPECT_THROW(service->Remove(bare), EIntfCastError);
  EXPECT_EQ(bare->Starts.load(), 0);
  EXPECT_THROW(service->AddAndStart(nullptr), EAssertionFailed);

  service->Remove(first);
  service->Remove(first);  // no longer there: nothing
  EXPECT_EQ(service->GetNotCanceledTasksCount(u"A", u"T", 0), 1);
  // Removing a task of an owner the service has never seen is no error.
  service->Remove(NewTask(u"Unknown", u"T", ptMain));
  EXPECT_EQ(service->GetNotCanceledTasksCount(u"Unknown", u"T", 0), 0);
}

TEST_F(ThreadPoolACe, CountSkipsCancelledAndFailedTasksAndMatchesExactly) {
  auto service = Service();
  // Started tasks keep the status they were given.
  auto add = [&](const String& task, Byte type, Byte status) {
    auto t = NewTask(u"A", task, type, status);
    t->OnStart = [] {};
    service->AddAndStart(t);
  };
  // Nine tasks, of which the two with statuses 5 and 6 never count, leaving 7 for ptMain.
  for (Byte status : {0, 1, 2, 3, 4, 5, 6, 7, 9}) add(u"T", ptMain, status);
  add(u"T", ptExecuting, tsRunning);
  add(u"t", ptMain, tsRunning);
  add(u"", ptMain, tsRunning);
  add(u"T", 9, tsRunning);  // a type value in no set

  // For "T" without a filter the sum is 7 main, 1 executing and 1 of type 9, so 9. Any filter,
  // even 0xFF, drops the last one and gives at most 8.
  struct Case {
    const char16_t* task;
    TPmThreadPoolTypes types;
    Integer count;
  } cases[] = {
      {u"T", 0, 9},                      // statuses 5 and 6 are not counted
      {u"T", kMain, 7},                  //
      {u"T", kExecuting, 1},             //
      {u"T", kMain | kExecuting, 8},     //
      {u"T", 0xFF, 8},                   // 9 is no member of any set
      {u"t", 0, 1},                      // exact letter case
      {u"", 0, 1},                       // an empty identification matches only empty ones
      {u"X", 0, 0},                      //
  };
  for (const Case& c : cases)
    EXPECT_EQ(service->GetNotCanceledTasksCount(u"A", c.task, c.types), c.count) << U8(c.task) << " " << int(c.types);
  // The owner is matched by exact letter case as well.
  EXPECT_EQ(service->GetNotCanceledTasksCount(u"a", u"T", 0), 0);

  // A type filter meets a task that does not tell its type.
  service->AddAndStart(IPtr<TUntypedTask>(New<TUntypedTask>(u"A", u"T", tsRunning)));
  // The 9 from before and the untyped one: without a filter the type is never asked for.
  EXPECT_EQ(service->GetNotCanceledTasksCount(u"A", u"T", 0), 10);
  // The missing interface is an error for the whole count; the task is not just passed over.
  EXPECT_THROW(service->GetNotCanceledTasksCount(u"A", u"T", kMain), EIntfCastError);
}

TEST_F(ThreadPoolACe, ClearTasksCancelsWaitingAndRunningTasksThatMatch) {
  auto service = Service();
  // Keeps the tasks in the order they were added, which is the order of the numbers in the
  // expected vectors below.
  std::vector<IPtr<TTestTask>> tasks;
  auto add = [&](const String& context, const String& task, Byte type, Byte status) {
    auto t = NewTask(context, task, type, status);
    t->OnStart = [] {};
    service->AddAndStart(t);
    tasks.push_back(t);
    return t;
  };
  auto waiting = add(u"A", u"T", ptMain, tsWaitingToRun);
  auto running = add(u"A", u"T", ptMain, tsRunning);
  auto completed = add(u"A", u"T", ptMain, tsCompleted);
  auto created = add(u"A", u"T", ptMain, tsCreated);
  auto otherId = add(u"A", u"U", ptMain, tsRunning);
  auto executing = add(u"A", u"T", ptExecuting, tsRunning);
  auto otherOwner = add(u"B", u"T", ptMain, tsRunning);

  // Only the first two match in owner, identification, type and status. Completed and merely
  // created tasks are left alone.
  service->ClearTasks(u"A", u"T", kMain);
  auto cancelled = [&] {
    std::vector<int> r;
    for (auto& t : tasks) r.push_back(t->Cancels.load());
    return r;
  };
  EXPECT_EQ(cancelled(), (std::vector<int>{1, 1, 0, 0, 0, 0, 0}));
  // Cancelled tasks stay listed but no longer count; the completed and the created one do.
  EXPECT_EQ(service->GetNotCanceledTasksCount(u"A", u"T", kMain), 2);

  // An empty task identification matches every task of the owner.
  service->ClearTasks(u"A", u"", 0);
  // The first two are already cancelled and are not cancelled again; only the other identification
  // and the executing task are new.
  EXPECT_EQ(cancelled(), (std::vector<int>{1, 1, 0, 0, 1, 1, 0}));

  // A blank owner: every owner, whatever task identification is given.
  running->Status = tsRunning;
  // Makes two cancelled tasks eligible again. The next call raises both to 2 and reaches owner B
  // for the first time, while the executing task is kept out by the filter and the first one by
  // its cancelled status.
  otherId->Status = tsWaitingToRun;
  service->ClearTasks(u"  ", u"nothing like it", kMain);
  EXPECT_EQ(cancelled(), (std::vector<int>{1, 2, 0, 0, 2, 1, 1}));
}

TEST_F(ThreadPoolACe, ACancelThatRemovesTasksDoesNotEndTheWalkPastTheList) {
  auto service = Service();
  std::vector<IPtr<TTestTask>> tasks;
  for (int i = 0; i < 4; ++i) {
    tasks.push_back(NewTask(u"A", u"T", ptMain));
    service->AddAndStart(tasks.back());
  }
  // The first cancel forgets every task: the same thread comes back into the service.
  tasks[0]->OnCancel = [&] {
    // Removes the very task whose Cancel is running; the vector's references keep it and the
    // others alive meanwhile.
    for (auto& t : tasks) service->Remove(t);
  };
  service->ClearTasks(u"A", u"T", 0);
  EXPECT_EQ(tasks[0]->Cancels.load(), 1);
  // The walk starts with the task added first, and the second had left the list before its turn
  // came.
  EXPECT_EQ(tasks[1]->Cancels.load(), 0);
  EXPECT_EQ(service->GetNotCanceledTasksCount(u"A", u"T", 0), 0);
}

TEST_F(ThreadPoolACe, TasksRunOnTheirOwnersPoolAndShutDownCancelsAndDestroys) {
  auto service = Service();
  // A plain pointer for the hooks: the service holds the tasks, so a counted reference in a hook
  // would form a cycle.
  IPmThreadPoolACe* svc = service.get();
  std::atomic<bool> release{false};
  // Starts as a non-null marker that is never dereferenced, so the null checked at the end can
  // only come from the task's body.
  std::atomic<TThreadPool*> seenAfterShutDown{reinterpret_cast<TThreadPool*>(1)};
  // The first task runs until the service is shut down, asking for its pool meanwhile.
  auto busy = NewTask(u"A", u"busy", ptMain);
  auto waiting = NewTask(u"A", u"next", ptMain);
  std::atomic<int> ranNext{0};
  for (TTestTask* t : {busy.get(), waiting.get()}) {
    t->OnStart = [svc, t] {
      // Must precede the queueing: a worker may start the item at once, and a later write would
      // overwrite its tsRunning.
      t->Status = tsWaitingToRun;
      // Back into the service from inside Start: the lock is re-entrant.
      svc->GetThreadPool(u"A", ptMain)->QueueWorkItem([t] {
        if (!t->ShouldSkip()) t->RunWork();
      });
    };
  }
  busy->Body = [&] {
    TThreadPool* pool;
    while ((pool = svc->GetThreadPool(u"A", ptMain)) != nullptr) std::this_thread::yield();
    seenAfterShutDown = pool;
  };
  waiting->Body = [&] { ranNext++; };
  service->AddAndStart(busy);
  // The main pool has a single worker. Once it is busy here, the next task is sure to be still
  // queued at the shut-down.
  ASSERT_TRUE(WaitUntil([&] { return busy->Status.load() == tsRunning; }));
  service->AddAndStart(waiting);
  EXPECT_EQ(service->GetNotCanceledTasksCount(u"A", u"busy", kMain), 1);

  // GetThreadPool has to answer null before this call waits for the worker, or the busy task would
  // loop for ever.
  service->ShutDown();
  // The running task was asked to cancel, the waiting one was skipped by the pool.
  EXPECT_EQ(busy->Cancels.load(), 1);
  EXPECT_EQ(waiting->Cancels.load(), 1);
  // Its item did reach the worker, but the cancel had come first, so ShouldSkip kept RunWork from
  // being called.
  EXPECT_EQ(ranNext.load(), 0);
  EXPECT_EQ(seenAfterShutDown.load(), nullptr);

  // Shut down: nothing is recorded or started, and a second ShutDown does nothing.
  auto late = NewTask(u"A", u"late", ptMain);
  // Accepted without an error although the service is closed; the task is simply not started.
  service->AddAndStart(late);
  service->Remove(late);
  service->ClearTasks(u"", u"", 0);
  EXPECT_EQ(late->Starts.load(), 0);
  EXPECT_EQ(service->GetThreadPool(u"A", ptMain), nullptr);
  EXPECT_EQ(service->GetNotCanceledTasksCount(u"A", u"busy", 0), 0);
  service->ShutDown();
}

TEST_F(ThreadPoolACe, ACancelThatFailsDoesNotKeepThePoolsAlive) {
  auto service = Service();
  auto task = NewTask(u"A", u"T", ptMain);
  task->OnCancel = [] { throw EConvertError(u"cannot stop"); };
  service->AddAndStart(task);
  std::atomic<int> ran{0};
  // Independent of the failing task, this item shows that the pool is still drained.
  service->GetThreadPool(u"A", ptMain)->QueueWorkItem([&] { ran++; });
  // The cancel's error reaches the caller, but only after the pools are gone: the item has run by
  // then and no pool is handed out.
  EXPECT_THROW(service->ShutDown(), EConvertError);
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(service->GetThreadPool(u"A", ptMain), nullptr);
  // The failed shut-down counts as done, so the error does not come a second time.
  service->ShutDown();
}

TEST_F(ThreadPoolACe, DisposingTheContextShutsTheServiceDown) {
  auto service = Service();
  std::atomic<int> ran{0};
  TThreadPool* pool = service->GetThreadPool(u"A", ptExecuting);
  for (int i = 0; i < 10; ++i) pool->QueueWorkItem([&] { ran++; });
  // The test's own reference keeps the service object alive past this, so it can still be asked
  // for a pool below.
  Dispose();
  // The queued items ran before the pool went.
  EXPECT_EQ(ran.load(), 10);
  EXPECT_EQ(service->GetThreadPool(u"A", ptExecuting), nullptr);
}

TEST_F(ThreadPoolACe, OwnersOnSeveralThreadsAtOnce) {
  auto service = Service();
  std::vector<std::thread> threads;
  std::atomic<int> ran{0};
  for (int n = 0; n < 4; ++n)
    threads.emplace_back([&, n] {
      // Two threads share each owner, so they compete for the same pools and task lists.
      const String owner = n % 2 ? u"odd" : u"even";
      for (int i = 0; i < 25; ++i) {
        auto t = NewTask(owner, u"T", i % 2 ? ptMain : ptExecuting);
        service->AddAndStart(t);
        service->GetThreadPool(owner, i % 2 ? ptMain : ptExecuting)->QueueWorkItem([&] { ran++; });
        // Hits i = 0, 5, 10, 15 and 20: each thread removes 5 of its 25 tasks and leaves 20, which
        // makes 80 for the four.
        if (i % 5 == 0) service->Remove(t);
        // The result varies with the timing and is ignored; the call only reads the lists while
        // other threads change them.
        service->GetNotCanceledTasksCount(owner, u"T", kMain);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(service->GetNotCanceledTasksCount(u"odd", u"T", 0) + service->GetNotCanceledTasksCount(u"even", u"T", 0),
            80);
  // Drains the pools. Removing a task does not withdraw the separately queued item, so all 4 × 25
  // = 100 have run.
  service->ShutDown();
  EXPECT_EQ(ran.load(), 100);
}
