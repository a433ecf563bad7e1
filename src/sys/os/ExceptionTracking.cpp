#include "sys/os/ExceptionTracking.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "sys/os/StackCapture.h"

// Defined by ThrowHook.cpp, which only a link with the hook carries.
extern "C" void __wrap___cxa_throw(void*, std::type_info*, void (*)(void*)) __attribute__((weak, visibility("hidden")));

namespace os {
namespace {

constinit std::atomic<int> gTracking{0};

struct TNotifiers {
  std::shared_mutex Lock;
  std::vector<TExceptNotifyProc> Items;
};

TNotifiers& Notifiers() {
  static TNotifiers notifiers;
  return notifiers;
}

struct TLastStack {
  int Count;
  void* Frames[MaxStackFrames];
};

// Plain pointers: see the per-thread finalizers.
thread_local TLastStack* tLastStack = nullptr;
thread_local bool tInHook = false;

// Keeps the stack from the raising function outwards (the frame that throwSite is in).
void RecordStack(void* throwSite) noexcept {
  if (!tLastStack) {
    tLastStack = static_cast<TLastStack*>(std::calloc(1, sizeof(TLastStack)));
    if (!tLastStack) return;
  }
  void* frames[MaxStackFrames + 8];
  const int capacity = static_cast<int>(sizeof frames / sizeof frames[0]);
  int n = CaptureCurrentStack(frames, capacity);
  int first = 0;
  for (int i = 0; i < n; ++i)
    if (frames[i] == throwSite) {
      first = i;
      break;
    }
  n = std::min(n - first, MaxStackFrames);
  std::memcpy(tLastStack->Frames, frames + first, static_cast<size_t>(n) * sizeof(void*));
  tLastStack->Count = n;
}

TObject* AsObject(void* thrown, const std::type_info* type) noexcept {
  if (!thrown || !type) return nullptr;
  void* adjusted = thrown;
  // The runtime's own catch test: moves the pointer to the TObject part when there is one.
  return typeid(TObject).__do_catch(type, &adjusted, 1) ? static_cast<TObject*>(adjusted) : nullptr;
}

}  // namespace

bool IsThrowHookLinked() { return &__wrap___cxa_throw != nullptr; }

bool StartExceptionTracking() {
  if (!IsThrowHookLinked()) return false;
  return gTracking.fetch_add(1) == 0;
}

bool StopExceptionTracking() {
  int count = gTracking.load();
  while (count > 0)
    if (gTracking.compare_exchange_weak(count, count - 1)) return true;
  return false;
}

bool IsExceptionTrackingActive() { return gTracking.load() > 0; }

bool AddExceptNotifier(const TExceptNotifyProc& proc) {
  if (!proc) return false;
  TNotifiers& n = Notifiers();
  std::unique_lock g(n.Lock);
  for (const TExceptNotifyProc& p : n.Items)
    if (p == proc) return false;
  n.Items.push_back(proc);
  return true;
}

bool RemoveExceptNotifier(const TExceptNotifyProc& proc) {
  TNotifiers& n = Notifiers();
  std::unique_lock g(n.Lock);
  for (auto it = n.Items.begin(); it != n.Items.end(); ++it)
    if (*it == proc) {
      n.Items.erase(it);
      return true;
    }
  return false;
}

int GetLastExceptionStack(void** frames, int maxFrames) {
  const TLastStack* last = tLastStack;
  if (!last || !frames || maxFrames <= 0) return 0;
  const int n = std::min(last->Count, maxFrames);
  std::memcpy(frames, last->Frames, static_cast<size_t>(n) * sizeof(void*));
  return n;
}

String LastExceptionStackText() {
  void* frames[MaxStackFrames];
  const int n = GetLastExceptionStack(frames, MaxStackFrames);
  return FormatStackFrames(frames, n, true);
}

void ReleaseThreadExceptionStack() {
  TLastStack* last = tLastStack;
  tLastStack = nullptr;
  std::free(last);
}

namespace detail {

void NotifyThrow(void* thrown, const std::type_info* type, void* throwSite) noexcept {
  // A raise inside a notifier is not reported again.
  if (gTracking.load(std::memory_order_acquire) <= 0 || tInHook) return;
  tInHook = true;
  RecordStack(throwSite);
  TObject* object = AsObject(thrown, type);
  try {
    TNotifiers& n = Notifiers();
    std::shared_lock g(n.Lock);
    for (const TExceptNotifyProc& proc : n.Items) {
      try {
        proc(object, throwSite, false);
      } catch (...) {
        // A notifier's failure must not replace the exception being raised.
      }
    }
  } catch (...) {
  }
  tInHook = false;
}

}  // namespace detail
}  // namespace os
