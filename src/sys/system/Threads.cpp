/*
 * Runs an object's Execute on a std::thread of its own and carries calls from other threads to the
 * main thread. Start and Run meet in three steps under fMutex and fCond: the handle is stored, the
 * thread publishes its id, then Start lets it go on to Execute. Synchronize and Queue put requests
 * into one process-wide queue that CheckSynchronize empties on the main thread. The main thread's
 * id has to be set before that works, which InitializeClasses does; FinalizeClasses fails the
 * requests still pending.
 */
#include "sys/system/Threads.h"

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <exception>
#include <memory>
#include <system_error>

#include "sys/system/Exceptions.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TThread)

TThread::TThread(bool createSuspended) : fCreateSuspended(createSuspended) {}

TThread::~TThread() {
  // Normally joined in BeforeDestruction; this covers a plain delete.
  try {
    if (fThread.joinable()) {
      // A thread cannot join itself, and a std::thread destroyed while joinable ends the process,
      // so a destructor running on the thread's own stack detaches instead.
      if (OnOwnThread())
        fThread.detach();
      else
        fThread.join();
    }
  } catch (...) {
  }
}

void TThread::AfterConstruction() {
  inherited::AfterConstruction();
  // Starting here rather than in the constructor matters because Run calls the virtual Execute,
  // which needs the derived part of the object to be built.
  if (!fCreateSuspended) Start();
}

void TThread::BeforeDestruction() {
  if (fThread.joinable()) {
    if (OnOwnThread()) {
      fThread.detach();
    } else {
      // Terminate sets the flag and calls TerminatedSet, nothing more. The join below lasts until
      // Execute notices and returns.
      Terminate();
      fThread.join();
    }
  }
  inherited::BeforeDestruction();
}

void TThread::Start() {
  {
    std::lock_guard g(fMutex);
    if (fStarted) throw EThread(u"Cannot call Start on a running or suspended thread");
    // Set under the lock before the thread exists, so of two concurrent Start calls one raises. If
    // creation fails the flag is taken back and Start can be tried again.
    fStarted = true;
  }
  try {
    fThread = std::thread(&TThread::Run, this);
  } catch (const std::system_error& e) {
    std::lock_guard g(fMutex);
    fStarted = false;
    throw EThread(Format(u"Thread creation error: %s", {UTF8ToString(e.code().message())}));
  }
  std::unique_lock lock(fMutex);
  fHandleStored = true;
  fCond.notify_all();
  // Waiting for the id means ThreadID is already nonzero when Start returns.
  fCond.wait(lock, [this] { return fThreadID != 0; });
  // From here on the thread may end and, with FreeOnTerminate, free this object.
  fStartDone = true;
  fCond.notify_all();
}

void TThread::Run(TThread* self) noexcept {
  {
    std::unique_lock lock(self->fMutex);
    // The creator stores the handle before the thread may end and detach it.
    self->fCond.wait(lock, [self] { return self->fHandleStored; });
    self->fThreadID = CurrentThreadId();
    self->fCond.notify_all();
    self->fCond.wait(lock, [self] { return self->fStartDone; });
  }
  if (!self->fName.empty()) SetCurrentThreadName(self->fName);
  try {
    self->Execute();
  } catch (...) {
    // No exception ends a thread.
  }
  bool freeIt;
  {
    std::lock_guard g(self->fMutex);
    self->fFinished = true;
    freeIt = self->fFreeOnTerminate;
    self->fCond.notify_all();
  }
  // The lock's scope has closed by now; otherwise the guard would unlock a mutex that went away
  // with the object. The freeing happens on this very thread, which is the case the detach
  // branches handle.
  if (freeIt) FreeObj(self);
}

// An fThread that holds no thread has the default id, which equals no running thread's id, so the
// answer is false before Start.
bool TThread::OnOwnThread() const { return fThread.get_id() == std::this_thread::get_id(); }

Integer TThread::WaitFor() {
  if (OnOwnThread()) throw EThread(u"Cannot call WaitFor on the current thread");
  // A thread that was never started is not joinable, so this returns the current ReturnValue at
  // once.
  if (fThread.joinable()) fThread.join();
  return ReturnValue;
}

TWaitResult TThread::WaitFor(Cardinal timeoutMs) {
  if (OnOwnThread()) return wrTimeout;
  {
    std::unique_lock lock(fMutex);
    if (!fStarted) return wrSignaled;
    // std::thread has no timed join, so the time limit is put on fFinished, and the join follows
    // once Run has reached its end.
    if (!fCond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return fFinished; })) return wrTimeout;
  }
  if (fThread.joinable()) fThread.join();
  return wrSignaled;
}

bool TThread::Started() const {
  std::lock_guard g(fMutex);
  return fStarted;
}

bool TThread::Finished() const {
  std::lock_guard g(fMutex);
  return fFinished;
}

Cardinal TThread::ThreadID() const {
  std::lock_guard g(fMutex);
  return fThreadID;
}

bool TThread::FreeOnTerminate() const {
  std::lock_guard g(fMutex);
  return fFreeOnTerminate;
}

void TThread::SetFreeOnTerminate(bool value) {
  std::lock_guard g(fMutex);
  fFreeOnTerminate = value;
}

Cardinal TThread::CurrentThreadId() { return static_cast<Cardinal>(gettid()); }

void TThread::Sleep(Cardinal ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void TThread::SetCurrentThreadName(const String& name) {
  // Linux allows 16 bytes with the closing null and rejects a longer name outright, hence the cut.
  // It counts UTF-8 bytes, not characters.
  std::string utf8 = StringToUTF8(name).substr(0, 15);
  pthread_setname_np(pthread_self(), utf8.c_str());
}

// --- Synchronize ---

namespace {
// One call on its way to the main thread, shared by the queue and a waiting caller. Done, guarded
// by the queue's lock, says that Failure and Error may be read.
struct SyncRequest {
  std::function<void()> Method;
  bool Wait = false;
  bool Done = false;
  // The caller raises a copy of its own: the exception object is never shared between the
  // threads (only foreign exceptions travel as an exception_ptr).
  std::unique_ptr<Exception> Failure;
  std::exception_ptr Error;
};

struct SyncQueue {
  std::mutex lock;
  std::condition_variable arrived;  // the main thread waiting in CheckSynchronize
  std::condition_variable done;     // callers waiting for their requests
  std::deque<std::shared_ptr<SyncRequest>> pending;
};
SyncQueue& Sync() {
  static SyncQueue q;
  return q;
}
std::atomic<Cardinal> gMainThreadID{0};
std::atomic<TWakeMainThread> gWakeMainThread{nullptr};

void Enqueue(const std::shared_ptr<SyncRequest>& r) {
  auto& q = Sync();
  {
    std::lock_guard g(q.lock);
    q.pending.push_back(r);
    q.arrived.notify_all();
  }
  // The hook runs after the lock is released, so a hook that reaches the queue does not block on
  // its own thread's lock.
  if (TWakeMainThread wake = gWakeMainThread.load()) wake();
}
}  // namespace

uintptr_t ThreadStackLow() {
  thread_local uintptr_t low = 1;  // 1: not asked yet
  if (low == 1) [[unlikely]] {
    // Stored before asking, so a failed query is remembered as 0 and not repeated.
    low = 0;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void* base = nullptr;
      size_t size = 0;
      if (pthread_attr_getstack(&attr, &base, &size) == 0 && base) low = reinterpret_cast<uintptr_t>(base);
      pthread_attr_destroy(&attr);
    }
  }
  return low;
}

Cardinal MainThreadID() { return gMainThreadID.load(); }
void SetMainThreadID(Cardinal id) { gMainThreadID.store(id); }

namespace {
thread_local int tGuiScopes = 0;
}
bool IsGuiThread() { return tGuiScopes > 0 || TThread::CurrentThreadId() == MainThreadID(); }
TGuiThreadScope::TGuiThreadScope() { ++tGuiScopes; }
TGuiThreadScope::~TGuiThreadScope() { --tGuiScopes; }

TWakeMainThread SetWakeMainThread(TWakeMainThread hook) { return gWakeMainThread.exchange(hook); }

void InitializeClasses() { SetMainThreadID(TThread::CurrentThreadId()); }

void FinalizeClasses() {
  // Whoever still waits is released with an error rather than left hanging.
  auto& q = Sync();
  std::lock_guard g(q.lock);
  for (auto& r : q.pending) {
    // The method is not run. A Synchronize caller wakes and raises this error on its own thread,
    // while a request from Queue is simply dropped.
    r->Failure.reset(new EThread(u"The main thread has ended"));
    r->Done = true;
  }
  q.pending.clear();
  q.done.notify_all();
}

void TThread::Synchronize(TThread*, const std::function<void()>& method) {
  // Queuing from the main thread would deadlock, since the thread that empties the queue would be
  // waiting for it.
  if (CurrentThreadId() == MainThreadID()) {
    method();
    return;
  }
  auto r = std::make_shared<SyncRequest>();
  r->Method = method;
  r->Wait = true;
  Enqueue(r);
  auto& q = Sync();
  std::unique_lock lock(q.lock);
  q.done.wait(lock, [&] { return r->Done; });
  std::unique_ptr<Exception> failure = std::move(r->Failure);
  std::exception_ptr error = r->Error;
  lock.unlock();
  if (failure) failure->Raise();
  if (error) std::rethrow_exception(error);
}

void TThread::Queue(TThread*, const std::function<void()>& method) {
  if (CurrentThreadId() == MainThreadID()) {
    method();
    return;
  }
  auto r = std::make_shared<SyncRequest>();
  r->Method = method;
  Enqueue(r);
}

bool CheckSynchronize(Cardinal timeoutMs) {
  if (TThread::CurrentThreadId() != MainThreadID())
    throw EThread(u"CheckSynchronize called from a thread that is not the main thread");
  auto& q = Sync();
  std::deque<std::shared_ptr<SyncRequest>> batch;
  {
    std::unique_lock lock(q.lock);
    if (q.pending.empty() && timeoutMs > 0)
      q.arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !q.pending.empty(); });
    // Taking the whole batch lets the methods run without the lock, so they may queue further
    // calls; those wait for the next CheckSynchronize.
    batch.swap(q.pending);
  }
  for (auto& r : batch) {
    // A queued call has nobody to take its error; a waiting caller gets it.
    try {
      r->Method();
    } catch (const Exception& e) {
      if (r->Wait) r->Failure.reset(e.Clone());
    } catch (...) {
      if (r->Wait) r->Error = std::current_exception();
    }
    std::lock_guard g(q.lock);
    // Set under the lock after Failure or Error is filled in, so the woken caller finds the
    // outcome complete.
    r->Done = true;
    q.done.notify_all();
  }
  return !batch.empty();
}
