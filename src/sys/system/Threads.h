// Threads of the object model: a class with an Execute method that runs on a thread
// of its own. The owner frees the object (which terminates and waits for the thread)
// unless FreeOnTerminate lets the thread free it when Execute ends.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <thread>

#include "sys/system/Object.h"
#include "sys/system/SyncObjs.h"

// The lowest address of the calling thread's stack, asked of the system once per thread; 0
// when the system does not tell.
uintptr_t ThreadStackLow();
// The calling thread's stack left below the caller's frame, in bytes; SIZE_MAX when the
// stack's bounds are not known. Deep work measures against it: a host's thread may be small.
inline size_t StackLeft() {
  const uintptr_t low = ThreadStackLow();
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return low == 0 || here < low ? SIZE_MAX : here - low;
}

// The thread that runs the main message loop (set by the system unit's initialisation).
Cardinal MainThreadID();
void SetMainThreadID(Cardinal id);
// True on the main thread and on a host thread inside a TGuiThreadScope: such a thread owns
// the windows it creates and runs their modal loops itself. Other threads hand their forms to
// the main thread.
bool IsGuiThread();
class TGuiThreadScope {
 public:
  TGuiThreadScope();
  ~TGuiThreadScope();
  TGuiThreadScope(const TGuiThreadScope&) = delete;
  TGuiThreadScope& operator=(const TGuiThreadScope&) = delete;
};
// Runs the calls other threads have queued for the main thread; waits up to timeoutMs for
// one to arrive when none is pending. True when one ran. Raises EThread off the main thread.
bool CheckSynchronize(Cardinal timeoutMs = 0);
// Called whenever a call is queued for the main thread, so that its loop wakes up (the GUI
// layer installs it); returns the previous hook.
using TWakeMainThread = void (*)();
TWakeMainThread SetWakeMainThread(TWakeMainThread hook);
void InitializeClasses();
void FinalizeClasses();

class TThread : public TObject {
  PM_CLASS(TThread, TObject)
 public:
  // A thread not created suspended starts once its construction is complete.
  explicit TThread(bool createSuspended = false);
  ~TThread() override;
  void AfterConstruction() override;
  // Terminates and waits for a running thread (not from the thread itself).
  void BeforeDestruction() override;

  // Raises EThread when the thread cannot be created or was started before.
  void Start();
  void Terminate() {
    fTerminated.store(true);
    TerminatedSet();
  }
  bool Terminated() const { return fTerminated.load(); }
  // Waits for the end of Execute and returns ReturnValue; raises EThread when called
  // from the thread itself.
  Integer WaitFor();
  // Waits at most timeoutMs: wrSignaled when the thread has ended (or never started),
  // wrTimeout otherwise.
  TWaitResult WaitFor(Cardinal timeoutMs);
  bool Started() const;
  bool Finished() const;
  // The operating system's id of the thread; 0 before Start.
  Cardinal ThreadID() const;
  bool FreeOnTerminate() const;
  void SetFreeOnTerminate(bool value);
  // The name shown by debuggers; set before Start.
  const String& Name() const { return fName; }
  void SetName(const String& name) { fName = name; }

  // Runs method on the main thread and waits for it: directly when called there, else
  // queued until the main thread calls CheckSynchronize (its message loop does). An
  // exception of method is raised again in the caller.
  static void Synchronize(TThread* thread, const std::function<void()>& method);
  void Synchronize(const std::function<void()>& method) { Synchronize(this, method); }
  // Queues method for the main thread without waiting (runs at once on the main thread).
  static void Queue(TThread* thread, const std::function<void()>& method);

  static Cardinal CurrentThreadId();
  static void Sleep(Cardinal ms);
  // Names the calling thread for debuggers (the system keeps its first 15 bytes).
  static void SetCurrentThreadName(const String& name);

 protected:
  virtual void Execute() = 0;
  // Called by Terminate, so that an Execute waiting on something of its own can wake.
  virtual void TerminatedSet() {}
  Integer ReturnValue = 0;

 private:
  static void Run(TThread* self) noexcept;
  bool OnOwnThread() const;

  std::thread fThread;
  mutable std::mutex fMutex;
  std::condition_variable fCond;
  std::atomic<bool> fTerminated{false};
  bool fCreateSuspended;
  bool fStarted = false;
  bool fHandleStored = false;
  bool fStartDone = false;
  bool fFinished = false;
  bool fFreeOnTerminate = false;
  Cardinal fThreadID = 0;
  String fName;
};
