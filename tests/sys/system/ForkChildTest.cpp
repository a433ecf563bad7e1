// A fork's child, as the platform meets it: the one answer, and the handlers it runs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>

#include "common/TestSupport.h"
#include "sys/system/ForkChild.h"

namespace {

std::string gRan;  // what the child's handlers did, in order
std::mutex gHeldByAThread;
bool gHeldAtFork = false;

void First(const TForkChild& AChild) {
  gRan += "1";
  gHeldAtFork = AChild.MakeAnew(gHeldByAThread);
}
void Second(const TForkChild&) { gRan += IsForkChild() ? "2" : "?"; }

// Runs AChild in a fork's child; its exit status, or -1 when it did not end within ten seconds.
template <class F>
int InAChild(F AChild) {
  const pid_t pid = fork();
  if (pid == 0) _exit(AChild());
  const int status = WaitForChildWithin(pid, std::chrono::seconds(10));
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Added twice, each runs once, in the order added; the lock another thread held at the fork is
// made anew there (the child takes it) and stays held in the parent. The answer holds for the
// child's own children too, and never in the parent.
TEST(ForkChild, HandlersRunOnceInOrderAndTheChildTakesALockAVanishedThreadHeld) {
  ASSERT_TRUE(AddForkChildHandler(First));
  ASSERT_TRUE(AddForkChildHandler(Second));
  ASSERT_TRUE(AddForkChildHandler(First));
  EXPECT_FALSE(IsForkChild());
  std::mutex holding;
  std::unique_lock hold(holding);
  std::thread holder([&] {
    std::lock_guard g(gHeldByAThread);
    std::lock_guard wait(holding);  // until the parent lets go, after the fork
  });
  while (gHeldByAThread.try_lock()) {  // until the thread holds it
    gHeldByAThread.unlock();
    std::this_thread::yield();
  }
  const int status = InAChild([] {
    if (gRan != "12" || !gHeldAtFork || !IsForkChild()) return 1;
    if (!gHeldByAThread.try_lock()) return 2;
    gHeldByAThread.unlock();
    return InAChild([] { return gRan == "1212" && IsForkChild() ? 0 : 3; }) == 0 ? 0 : 4;
  });
  EXPECT_EQ(status, 0) << "1 the handlers or the answer, 2 the lock was not made anew, 4 the grandchild";
  EXPECT_EQ(gRan, "");
  EXPECT_FALSE(IsForkChild());
  hold.unlock();
  holder.join();
}

}  // namespace
