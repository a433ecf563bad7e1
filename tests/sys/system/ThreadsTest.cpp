/*
 * Runs a worker thread through start, timed wait, release, termination and self-deletion. The
 * worker blocks on a condition variable until the test releases it or the thread is terminated, so
 * the test decides when Execute ends. A global counter raised in the destructor shows that a
 * worker was freed, even when no pointer to it may be used any more.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "common/TestSupport.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Threads.h"

namespace {

std::atomic<int> gWorkersFreed{0};

// Runs until released (or terminated), then reports the id it ran on.
class TWorker : public TThread {
  PM_CLASS(TWorker, TThread)
 public:
  explicit TWorker(bool suspended) : TThread(suspended) {}
  ~TWorker() override { ++gWorkersFreed; }
  void Release() {
    std::lock_guard g(fLock);
    fReleased = true;
    fCond.notify_all();
  }
  // Wakes Execute so that it rechecks Terminated(); without this, freeing an unreleased worker
  // would wait forever.
  void TerminatedSet() override {
    std::lock_guard g(fLock);
    fCond.notify_all();
  }
  std::atomic<Cardinal> ranOn{0};
  bool raise = false;

 protected:
  void Execute() override {
    ranOn = CurrentThreadId();
    std::unique_lock l(fLock);
    fCond.wait(l, [this] { return fReleased || Terminated(); });
    // This is the value that WaitFor() without a timeout returns.
    ReturnValue = 7;
    if (raise) throw EInvalidOperation(u"ends the thread quietly");
  }

 private:
  std::mutex fLock;
  std::condition_variable fCond;
  bool fReleased = false;
};
PM_CLASS_IMPL(TWorker)

TEST(Thread, StartWaitAndTerminate) {
  TOwned<TWorker> t(New<TWorker>(true));
  EXPECT_EQ(t->ThreadID(), 0u);
  EXPECT_EQ(t->WaitFor(1), wrSignaled) << "nothing to wait for before Start";
  t->Start();
  EXPECT_THROW(t->Start(), EThread);
  EXPECT_NE(t->ThreadID(), 0u);
  EXPECT_NE(t->ThreadID(), TThread::CurrentThreadId());
  EXPECT_EQ(t->WaitFor(1), wrTimeout);
  t->Release();
  EXPECT_EQ(t->WaitFor(), 7);
  EXPECT_TRUE(t->Finished());
  EXPECT_EQ(t->ranOn.load(), t->ThreadID());

  // Freeing a running thread terminates it and waits; an exception in Execute ends it quietly.
  int before = gWorkersFreed;
  FreeObj(New<TWorker>(false));
  EXPECT_EQ(gWorkersFreed, before + 1);
}

TEST(Thread, FreeOnTerminate) {
  int before = gWorkersFreed;
  TWorker* t = New<TWorker>(true);
  t->raise = true;
  t->SetFreeOnTerminate(true);
  t->Start();
  // From here the thread may free itself at any moment, so the loop below reads the global counter
  // and not t.
  t->Release();
  while (gWorkersFreed == before) std::this_thread::yield();
}

}  // namespace
