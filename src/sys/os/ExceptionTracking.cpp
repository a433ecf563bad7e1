#include "sys/os/ExceptionTracking.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <shared_mutex>
#include <vector>

#include "sys/os/StackCapture.h"
#include "sys/system/ForkChild.h"

// Defined by ThrowHook.cpp, which only a link with the hook carries.
extern "C" void __wrap___cxa_throw(void*, std::type_info*, void (*)(void*)) __attribute__((weak, visibility("hidden")));

namespace os {
namespace {

constinit std::atomic<int> gTracking{0};
constinit std::atomic<TRaiseBracket> gRaiseBracket{nullptr};

struct TNotifiers {
  std::shared_mutex Lock;
  std::vector<TExceptNotifyProc> Items;
};

constinit std::atomic<TNotifiers*> gNotifiersMade{nullptr};

TNotifiers& Notifiers() {
  static TNotifiers notifiers;
  if (!gNotifiersMade.load(std::memory_order_relaxed)) gNotifiersMade.store(&notifiers, std::memory_order_release);
  return notifiers;
}

// One thread's record of its last raise. Host threads end without the platform's per-thread
// finalizers, so a record hangs on a thread key whose destructor frees it; all records are
// also listed, so that the release at unload deletes the key (no destructor of the module
// left to a host thread) and frees what is left.
struct TLastStack {
  int Count;
  void* Frames[MaxStackFrames];
  TLastStack* Prev;
  TLastStack* Next;
};

constinit std::mutex gRecordsLock;
constinit TLastStack* gRecords = nullptr;
constinit std::atomic<bool> gKeyMade{false};
constinit pthread_key_t gRecordKey{};
thread_local bool tInHook = false;

void Unlink(TLastStack* r) {
  if (r->Prev) r->Prev->Next = r->Next;
  else gRecords = r->Next;
  if (r->Next) r->Next->Prev = r->Prev;
}

// A thread ends with its record still set. The key may have been deleted meanwhile: only a
// listed record is freed.
void FreeRecordAtThreadExit(void* record) {
  std::lock_guard g(gRecordsLock);
  for (TLastStack* r = gRecords; r; r = r->Next)
    if (r == record) {
      Unlink(r);
      std::free(r);
      return;
    }
}

// A fork's child finds the locks free: a thread it does not have may have held them at the fork
// (ending, raising its first exception, or telling the notifiers of a raise). The list stays
// walkable forward either way; the notifiers are changed only while the project starts and stops.
void AfterForkInChild(const TForkChild& AChild) {
  AChild.MakeAnew(gRecordsLock);
  if (TNotifiers* n = gNotifiersMade.load(std::memory_order_acquire)) AChild.MakeAnew(n->Lock);
}

TLastStack* ThreadRecord() {
  return gKeyMade.load(std::memory_order_acquire) ? static_cast<TLastStack*>(pthread_getspecific(gRecordKey))
                                                   : nullptr;
}

TLastStack* MakeThreadRecord() noexcept {
  auto* r = static_cast<TLastStack*>(std::calloc(1, sizeof(TLastStack)));
  if (!r) return nullptr;
  std::lock_guard g(gRecordsLock);
  if (!gKeyMade.load(std::memory_order_relaxed)) {
    if (pthread_key_create(&gRecordKey, FreeRecordAtThreadExit) != 0) {
      std::free(r);
      return nullptr;
    }
    gKeyMade.store(true, std::memory_order_release);
    AddForkChildHandler(AfterForkInChild);
  }
  if (pthread_setspecific(gRecordKey, r) != 0) {
    std::free(r);
    return nullptr;
  }
  r->Next = gRecords;
  if (gRecords) gRecords->Prev = r;
  gRecords = r;
  return r;
}

// Keeps the stack from the raising function outwards (the frame that throwSite is in).
void RecordStack(void* throwSite) noexcept {
  TLastStack* last = ThreadRecord();
  if (!last) last = MakeThreadRecord();
  if (!last) return;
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
  std::memcpy(last->Frames, frames + first, static_cast<size_t>(n) * sizeof(void*));
  last->Count = n;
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
  const TLastStack* last = ThreadRecord();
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
  std::lock_guard g(gRecordsLock);
  TLastStack* last = ThreadRecord();
  if (!last) return;
  pthread_setspecific(gRecordKey, nullptr);
  Unlink(last);
  std::free(last);
}

void ReleaseAllExceptionStacks() {
  std::lock_guard g(gRecordsLock);
  if (gKeyMade.exchange(false)) pthread_key_delete(gRecordKey);
  while (TLastStack* r = gRecords) {
    gRecords = r->Next;
    std::free(r);
  }
}

int ExceptionStackRecordCount() {
  std::lock_guard g(gRecordsLock);
  int n = 0;
  for (const TLastStack* r = gRecords; r; r = r->Next) ++n;
  return n;
}

void SetRaiseBracket(TRaiseBracket bracket) { gRaiseBracket.store(bracket, std::memory_order_release); }

namespace detail {

struct TRaise {
  void* Thrown;
  const std::type_info* Type;
  void* ThrowSite;
};

void NotifyRaise(void* context) noexcept {
  auto* raise = static_cast<TRaise*>(context);
  RecordStack(raise->ThrowSite);
  TObject* object = AsObject(raise->Thrown, raise->Type);
  try {
    TNotifiers& n = Notifiers();
    std::shared_lock g(n.Lock);
    for (const TExceptNotifyProc& proc : n.Items) {
      try {
        proc(object, raise->ThrowSite, false);
      } catch (...) {
        // A notifier's failure must not replace the exception being raised.
      }
    }
  } catch (...) {
  }
}

void NotifyThrow(void* thrown, const std::type_info* type, void* throwSite) noexcept {
  // A raise inside a notifier (or the bracket) is not reported again.
  if (gTracking.load(std::memory_order_acquire) <= 0 || tInHook) return;
  tInHook = true;
  TRaise raise{thrown, type, throwSite};
  if (TRaiseBracket bracket = gRaiseBracket.load(std::memory_order_acquire))
    bracket(&NotifyRaise, &raise);
  else
    NotifyRaise(&raise);
  tInHook = false;
}

}  // namespace detail
}  // namespace os
