#include "sys/system/ForkChild.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace {

constexpr int kMaxHandlers = 16;

// Held only to add a handler; the child reads the table without it (a handler is stored before
// the count that shows it).
constinit std::mutex gAddLock;
constinit std::atomic<TForkChildHandler> gHandlers[kMaxHandlers] = {};
constinit std::atomic<int> gCount{0};
constinit bool gRegistered = false;  // under gAddLock
constinit std::atomic<bool> gChild{false};

// The process that started the platform: a child made without the fork's handlers (a clone of
// its own) is known by its process id.
const pid_t gStartedIn = getpid();

}  // namespace

struct TForkChildRunner {
  static void Run() noexcept {
    const int saved = errno;
    gChild.store(true, std::memory_order_relaxed);
    const TForkChild child;
    child.MakeAnew(gAddLock);
    const int count = gCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
      if (const TForkChildHandler handler = gHandlers[i].load(std::memory_order_relaxed)) handler(child);
    errno = saved;
  }

  // Under gAddLock: one registration for the program or the loaded module.
  static bool Register() noexcept {
    if (!gRegistered) gRegistered = pthread_atfork(nullptr, nullptr, &Run) == 0;
    return gRegistered;
  }
};

namespace {
// At the start, so that the answer is kept also where no handler is ever added.
[[maybe_unused]] const bool gWatching = [] {
  std::lock_guard g(gAddLock);
  return TForkChildRunner::Register();
}();
}  // namespace

bool IsForkChild() noexcept {
  return gChild.load(std::memory_order_relaxed) || (gStartedIn != 0 && getpid() != gStartedIn);
}

bool AddForkChildHandler(TForkChildHandler AHandler) noexcept {
  if (!AHandler) return false;
  std::lock_guard g(gAddLock);
  if (!TForkChildRunner::Register()) return false;
  const int count = gCount.load(std::memory_order_relaxed);
  for (int i = 0; i < count; ++i)
    if (gHandlers[i].load(std::memory_order_relaxed) == AHandler) return true;
  if (count == kMaxHandlers) return false;
  gHandlers[count].store(AHandler, std::memory_order_relaxed);
  gCount.store(count + 1, std::memory_order_release);
  return true;
}
