/*
 * Checks a timer that calls its handler on a thread of its own: pause lengths, start and stop
 * rules, disposal, and destruction at awkward moments. The tests avoid timing guesses by using
 * TGate, which lets one thread wait until another has reached a known point. THandler counts calls
 * and runs a body set by the test, while TTestTimer replaces the sleeping and joining steps.
 * Thread finalizers signal the end of the timer's thread where nobody is left to join it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "appservices/uPmTimer.h"
#include "common/TestSupport.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/system/Exceptions.h"

namespace {

// A one-shot signal between threads.
class TGate {
 public:
  // The flag stays set, so a Wait that starts later returns at once. Notifying under the lock
  // keeps a waiter from leaving Wait, and perhaps ending the gate's life, before notify_all has
  // returned.
  void Set() {
    std::lock_guard g(fLock);
    fSet = true;
    fCond.notify_all();
  }
  void Wait() {
    std::unique_lock l(fLock);
    // The predicate covers spurious wakeups as well as a Set that came before the wait began.
    fCond.wait(l, [this] { return fSet; });
  }

 private:
  std::mutex fLock;
  std::condition_variable fCond;
  bool fSet = false;
};

// The count is raised before the body runs, so the body sees 1 during the first call. It is atomic
// because the test thread reads it as well. The body must be set before the timer starts, and the
// handler must outlive the last call.
struct THandler {
  std::function<void(TPmTimerAllPlatforms*)> body;
  std::atomic<int> calls{0};
  void OnTimer(TPmTimerAllPlatforms* t) {
    ++calls;
    body(t);
  }
  TPmTimerEvent Event() { return TPmTimerEvent(this, &THandler::OnTimer); }
};

// Records the pauses instead of sleeping; releases a blocked handler when a bounded
// wait times out, if asked to.
class TTestTimer : public TPmTimer {
  PM_CLASS(TTestTimer, TPmTimer)
 public:
  using TPmTimer::TPmTimer;
  bool recordSleeps = false;
  std::vector<Cardinal> slices;  // written by the timer's thread, read after it is joined
  TGate* releaseOnTimeout = nullptr;

 protected:
  // Recording returns immediately, so even an interval of 10000 is tested without real waiting.
  void Sleep(Cardinal ms) override {
    if (recordSleeps)
      slices.push_back(ms);
    else
      inherited::Sleep(ms);
  }
  // Opens the gate only after the inherited wait has failed, then rethrows, so the caller still
  // sees the timeout.
  void WaitForThread() override {
    try {
      inherited::WaitForThread();
    } catch (...) {
      if (releaseOnTimeout) releaseOnTimeout->Set();
      throw;
    }
  }
};
PM_CLASS_IMPL(TTestTimer)

TEST(PmTimer, PausesInSlicesAndTakesNewIntervals) {
  // A pause is cut into slices of at most 500: 1200 gives 500, 500 and 200, once before each of
  // the two calls. In the second row the first call changes 300 to 10000, and the next pause is
  // twenty slices of 500. An interval of 0 never sleeps.
  const struct {
    Cardinal interval, changedTo;
    std::vector<Cardinal> slices;
  } cases[] = {
      {1200, 1200, {500, 500, 200, 500, 500, 200}},
      {300, 10000, {300, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500,
                    500, 500, 500, 500, 500, 500, 500, 500, 500, 500}},
      {0, 0, {}},
      {499, 500, {499, 500}},
  };
  for (const auto& c : cases) {
    TOwned<TTestTimer> timer(New<TTestTimer>(u"slices"));
    timer->recordSleeps = true;
    timer->SetInterval(c.interval);
    TGate stopped;
    THandler h;
    h.body = [&](TPmTimerAllPlatforms* t) {
      if (h.calls == 1) t->SetInterval(c.changedTo);
      if (h.calls == 2) {
        // A stop from inside the handler only asks the thread to end, as it cannot join itself.
        // Started therefore remains true until the StopTimer(false) below.
        t->StopTimer(true);
        stopped.Set();
      }
    };
    timer->StartTimer(h.Event());
    stopped.Wait();
    EXPECT_TRUE(timer->Started()) << "a stop from the handler leaves the joining to the owner";
    EXPECT_TRUE(timer->Terminated());
    // This call joins the timer's thread, so slices can be read afterwards without a lock.
    timer->StopTimer(false);
    EXPECT_FALSE(timer->Started());
    EXPECT_EQ(h.calls.load(), 2);
    EXPECT_EQ(timer->slices, c.slices) << c.interval;
  }
}

std::atomic<Cardinal> gFinalizedOn{0};
// Finalizers run on the thread that is ending, so the stored ID tells which thread ran them.
void RecordFinalizer() { gFinalizedOn = TThread::CurrentThreadId(); }

TEST(PmTimer, StartStopRulesAndRestart) {
  TOwned<TPmTimer> timer(New<TPmTimer>(u"rules"));
  EXPECT_EQ(timer->Interval(), 1000u);
  EXPECT_EQ(timer->WaitTimeout(), 2500u);
  timer->StopTimer(false);  // never started: nothing
  EXPECT_THROW(timer->StartTimer(nullptr), EAssertionFailed);
  EXPECT_FALSE(timer->Started());

  AddThreadFinalizeProc(RecordFinalizer);
  timer->SetInterval(0);
  // The second round starts the same timer again after a complete stop. In each round the first
  // call throws and the second stops the timer, so a total of two proves that the exception did
  // not end the calls.
  for (int round = 0; round < 2; ++round) {
    TGate stopped;
    THandler h;
    h.body = [&](TPmTimerAllPlatforms* t) {
      if (h.calls == 1) throw EInvalidOperation(u"handler errors do not stop the timer");
      t->StopTimer(true);
      stopped.Set();
    };
    timer->StartTimer(h.Event());
    EXPECT_THROW(timer->StartTimer(h.Event()), EAssertionFailed);
    stopped.Wait();
    // Joining here also protects stopped and h, which are local to the round and used by the
    // timer's thread.
    timer->StopTimer(false);
    EXPECT_EQ(h.calls.load(), 2);
    EXPECT_NE(timer->ThreadID(), 0u);
    EXPECT_EQ(gFinalizedOn.load(), timer->ThreadID()) << "the timer's thread runs the thread finalizers";
  }
  RemoveThreadFinalizeProc(RecordFinalizer);
}

TEST(PmTimer, DisposeEndsTheCalls) {
  TOwned<TPmTimer> timer(New<TPmTimer>(u"dispose"));
  timer->SetInterval(0);
  TGate called;
  THandler h;
  h.body = [&](TPmTimerAllPlatforms*) {
    if (h.calls == 1) called.Set();
  };
  timer->StartTimer(h.Event());
  called.Wait();
  timer->Dispose();
  // With an interval of 0 the handler would be called again almost at once, so an unchanged count
  // shows that Dispose has ended the calls.
  int afterDispose = h.calls;
  timer->StopTimer(false);
  EXPECT_EQ(h.calls.load(), afterDispose);
}

TEST(PmTimer, DestroyedAfterATimedOutStop) {
  TTestTimer* timer = New<TTestTimer>(u"slow");
  timer->SetInterval(0);
  // A short limit makes StopTimer give up quickly while the handler is held at the release gate.
  timer->SetWaitTimeout(20);
  TGate entered, release;
  THandler h;
  h.body = [&](TPmTimerAllPlatforms*) {
    entered.Set();
    release.Wait();
  };
  timer->StartTimer(h.Event());
  entered.Wait();
  try {
    timer->StopTimer(false);
    ADD_FAILURE() << "the stop must time out while the handler runs";
  } catch (const EAssertionFailed& e) {
    EXPECT_TRUE(StartsStr(u"Timer (slow): TIMEOUT", e.Message())) << U8(e.Message());
  }
  EXPECT_TRUE(timer->Started());
  // Freeing times out again; only then is the handler let go, so the thread is still
  // inside the timer's state while the timer is being destroyed.
  timer->releaseOnTimeout = &release;
  FreeObj(timer);
  EXPECT_EQ(h.calls.load(), 1);
}

// Null means that no test is waiting; the finalizer then does nothing for a thread that happens to
// end.
std::atomic<TGate*> gThreadEnding{nullptr};
void SignalThreadEnding() {
  if (TGate* g = gThreadEnding.load()) g->Set();
}

TEST(PmTimer, FreedFromItsOwnHandler) {
  TGate ending;
  gThreadEnding = &ending;
  AddThreadFinalizeProc(SignalThreadEnding);
  TPmTimer* timer = New<TPmTimer>(u"self");
  timer->SetInterval(0);
  THandler h;
  // The timer is deleted by its own thread in the middle of a call, so the handler must not touch
  // t afterwards, and the test has no timer left to join. It waits for the thread's finalizer
  // instead.
  h.body = [&](TPmTimerAllPlatforms* t) { FreeObj(t); };
  timer->StartTimer(h.Event());
  ending.Wait();
  // The pointer is cleared before the local gate goes out of scope, so that a later thread end
  // cannot reach a destroyed gate.
  gThreadEnding = nullptr;
  RemoveThreadFinalizeProc(SignalThreadEnding);
  EXPECT_EQ(h.calls.load(), 1);
}

}  // namespace
