// Call stacks of threads as text.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "common/TestSupport.h"
#include "driver/uPmStackWalk.h"
#include "runtime/iZOZSystem.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/os/OsServices.h"
#include "sys/os/StackCapture.h"
#include "sys/system/SyncObjs.h"

// Exported, so that the frames of the stack name them. The wait comes back often: the
// thread sanitizer hands a signal to a thread only when it returns from such a call.
extern "C" __attribute__((visibility("default"), noinline)) int PmStackTestParkedThread(TEvent* release) {
  TWaitResult r;
  while ((r = release->WaitFor(5)) == wrTimeout) {
  }
  return static_cast<int>(r) + 1;
}

extern "C" __attribute__((visibility("default"), noinline)) int PmStackTestOwnStack(String* text) {
  *text = GetThreadCallStackText(os::GetCurrentThreadId());
  return static_cast<int>(text->size()) + 1;
}

namespace {

// A thread parked in PmStackTestParkedThread until the object goes; optionally with every
// signal blocked.
class TParkedThread {
 public:
  explicit TParkedThread(bool blockSignals = false) {
    fThread = std::thread([this, blockSignals] {
      if (blockSignals) {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
      }
      fId.store(os::GetCurrentThreadId());
      PmStackTestParkedThread(&fRelease);
      CallThreadFinalizeProcs();
    });
    while (!fId.load()) std::this_thread::yield();
  }
  ~TParkedThread() {
    fRelease.SetEvent();
    fThread.join();
  }
  Cardinal Id() const { return fId.load(); }

 private:
  TEvent fRelease;
  std::atomic<Cardinal> fId{0};
  std::thread fThread;
};

bool Contains(const String& text, const String& part) { return text.find(part) != String::npos; }

// The thread sanitizer holds a signal back until the receiving thread passes one of its
// wrapped calls, which may take longer than any answer is waited for: another thread's
// answer is checked in the other builds.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer) && !defined(__SANITIZE_THREAD__)
#define __SANITIZE_THREAD__ 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define SKIP_WITHOUT_PROMPT_SIGNALS() GTEST_SKIP() << "signals to other threads are delayed under the thread sanitizer"
#else
#define SKIP_WITHOUT_PROMPT_SIGNALS() (void)0
#endif

TEST(ThreadCallStacks, AnotherThreadsStackNamesTheFunctionItIsIn) {
  SKIP_WITHOUT_PROMPT_SIGNALS();
  TParkedThread parked;
  // The thread may not have reached its wait yet; it is in the function all the same.
  const String text = ZOZSystem::GetCallstack(parked.Id());
  EXPECT_TRUE(Contains(text, u"PmStackTestParkedThread")) << U8(text);
  EXPECT_TRUE(EndsStr(u"\r\n", text));
  EXPECT_TRUE(StartsStr(u"[", text)) << U8(text);
}

TEST(ThreadCallStacks, TheCallingThreadReadsItsOwnStack) {
  String text;
  PmStackTestOwnStack(&text);
  EXPECT_TRUE(Contains(text, u"PmStackTestOwnStack")) << U8(text);
}

TEST(ThreadCallStacks, AThreadThatCannotAnswerGivesNoCallstack) {
  Cardinal gone = 0;
  std::thread t([&] { gone = os::GetCurrentThreadId(); });
  t.join();
  EXPECT_EQ(GetThreadCallStackText(gone), u"no callstack returned\r\n");
  EXPECT_EQ(GetThreadCallStackText(0), u"no callstack returned\r\n");

  SKIP_WITHOUT_PROMPT_SIGNALS();
  // A thread that blocks the signal never answers: the request gives up.
  const Cardinal previous = os::SetThreadStackCaptureTimeout(50);
  {
    TParkedThread deaf(true);
    EXPECT_EQ(GetThreadCallStackText(deaf.Id()), u"no callstack returned\r\n");
    // A later request to a thread that answers is not confused by the unanswered one.
    TParkedThread parked;
    EXPECT_TRUE(Contains(GetThreadCallStackText(parked.Id()), u"PmStackTestParkedThread"));
  }
  os::SetThreadStackCaptureTimeout(previous);
}

TEST(ThreadCallStacks, ConcurrentRequestsAreServedOneAtATime) {
  SKIP_WITHOUT_PROMPT_SIGNALS();
  TParkedThread a, b;
  std::atomic<int> named{0};
  std::vector<std::thread> askers;
  for (int i = 0; i < 4; ++i)
    askers.emplace_back([&, i] {
      for (int k = 0; k < 10; ++k)
        if (Contains(GetThreadCallStackText(i % 2 ? a.Id() : b.Id()), u"PmStackTestParkedThread")) ++named;
    });
  for (auto& t : askers) t.join();
  EXPECT_EQ(named.load(), 40);
}

TEST(ThreadCallStacks, StackWalkStoresReturnAddressesUpToTheLimit) {
  SKIP_WITHOUT_PROMPT_SIGNALS();
  TParkedThread parked;
  void* frames[128] = {};
  EXPECT_EQ(StackWalk(parked.Id(), 5, 5, frames, nullptr), 0);
  EXPECT_EQ(StackWalk(parked.Id(), 5, 0, frames, nullptr), 0);
  EXPECT_EQ(frames[0], nullptr);
  const Word all = StackWalk(parked.Id(), 1, 128, frames, nullptr);
  EXPECT_GT(all, 2);
  EXPECT_LE(all, 127);
  EXPECT_EQ(StackWalk(parked.Id(), 126, 128, frames, nullptr), 2);
  EXPECT_EQ(StackWalk(0, 0, 128, frames, nullptr), 0);
}

TEST(ThreadCallStacks, WithoutTheUnitThereIsNoReader) {
  TParkedThread parked;
  FinalizePmStackWalk();
  EXPECT_EQ(ZOZSystem::GetCallstack(parked.Id()), u"");
  // The capture is gone too: another thread's stack is refused with the reason.
  EXPECT_TRUE(StartsStr(u"Exception when try to get callstack EPmStackWalkException: ",
                        GetThreadCallStackText(parked.Id())));
  InitializePmStackWalk();
  EXPECT_TRUE(Contains(ZOZSystem::GetCallstack(parked.Id()), u"PmStackTestParkedThread"));
}

// The current action of a signal: the module's handler or not.
bool HandledByTheCapture(int sig) {
  struct sigaction current {};
  sigaction(sig, nullptr, &current);
  return (current.sa_flags & SA_SIGINFO) && current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
}

void HostHandler(int) {}

// A host keeps its signals until another thread's stack is asked for; at the end the
// previous action comes back, unless the host has put a handler of its own there since.
TEST(ThreadCallStacks, TheSignalIsTakenAtTheFirstRequestAndLeftToAHostThatTookItSince) {
  const Cardinal previous = os::SetThreadStackCaptureTimeout(50);
  for (bool hostTakesIt : {false, true}) {
    FinalizePmStackWalk();
    InitializePmStackWalk();
    EXPECT_EQ(os::ThreadStackCaptureSignal(), 0);
    String own;
    PmStackTestOwnStack(&own);
    EXPECT_EQ(os::ThreadStackCaptureSignal(), 0);
    {
      TParkedThread parked;
      GetThreadCallStackText(parked.Id());  // the answer itself is checked above
    }
    const int sig = os::ThreadStackCaptureSignal();
    ASSERT_GE(sig, SIGRTMIN);
    EXPECT_TRUE(HandledByTheCapture(sig));
    if (hostTakesIt) signal(sig, HostHandler);
    FinalizePmStackWalk();
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    EXPECT_EQ(now.sa_handler, hostTakesIt ? HostHandler : SIG_DFL) << hostTakesIt;
    signal(sig, SIG_DFL);
    InitializePmStackWalk();
  }
  os::SetThreadStackCaptureTimeout(previous);
}

TEST(ThreadCallStacks, FramesShowModuleOffsetAndSymbol) {
  void* address = reinterpret_cast<void*>(&PmStackTestParkedThread);
  const String line = os::FormatStackFrame(address, false);
  EXPECT_TRUE(StartsStr(u"[" + IntToHex(static_cast<UInt64>(reinterpret_cast<uintptr_t>(address)), 16) + u"] ", line))
      << U8(line);
  EXPECT_TRUE(Contains(line, u"test_driver_hooks + 0x")) << U8(line);
  EXPECT_TRUE(EndsStr(u" PmStackTestParkedThread + 0x0", line)) << U8(line);
  EXPECT_EQ(os::FormatStackFrame(nullptr, true), u"[0000000000000000]");
}

}  // namespace
