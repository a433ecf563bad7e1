// A mutex that a host's fork never waits for. Nothing is taken before the fork; in the child,
// where only the forking thread lives, a mutex that a thread of the parent held is made anew,
// and its owner is told so: the data it guards may be half-changed and is given up there, never
// read, written or freed. The forking thread's own hold counts as held too (TForkChild::MakeAnew;
// that thread's later unlock of the new mutex is refused and changes nothing).
#pragma once

#include <cstddef>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

#include "sys/system/ForkChild.h"

class TForkSafeMutex {
 public:
  // Called in the child, on the forking thread, for every mutex; AHeldAtFork when a thread of
  // the parent held it.
  using TChildHandler = void (*)(void* AOwner, bool AHeldAtFork);

  explicit TForkSafeMutex(TChildHandler AHandler = nullptr, void* AOwner = nullptr);
  ~TForkSafeMutex();
  TForkSafeMutex(const TForkSafeMutex&) = delete;
  TForkSafeMutex& operator=(const TForkSafeMutex&) = delete;

  void lock() { fMutex.lock(); }
  bool try_lock() { return fMutex.try_lock(); }
  void unlock() { fMutex.unlock(); }

  // The child's side of the fork: takes no lock, waits for nothing.
  static void AfterForkInChild(const TForkChild& AChild);

 private:
  std::recursive_mutex fMutex;
  const TChildHandler fHandler;
  void* const fOwner;
  TForkSafeMutex* fPrev = nullptr;
  TForkSafeMutex* fNext = nullptr;
};

namespace fork_detail {
// A list that nothing reads or frees: what its nodes point to stays reachable, so the child's leak
// check finds nothing lost. Only the child's forking thread adds, in its fork handlers.
struct TKept {
  TKept* Next = nullptr;
};
void Keep(TKept* AKept);
template <class T>
struct TKeptObject : TKept {
  explicit TKeptObject(T&& AObject) : Object(std::move(AObject)) {}
  T Object;
};
}  // namespace fork_detail

// Keeps a value that a vanished thread may have left half-changed out of every hand: a copy goes
// to the kept list (a pointer, a handle: only what copies byte for byte). Only in a fork's child.
template <class T>
void KeepAwayInChild(const T* AObject) {
  static_assert(std::is_trivially_copyable_v<T>, "an object that owns more is given up (GiveUpInChild)");
  auto* kept = new (std::nothrow) fork_detail::TKeptObject<T>(T(*AObject));
  if (kept) fork_detail::Keep(kept);  // else it is lost, as it would be anyway
}

// Gives up an object that a vanished thread may have left half-changed and starts it anew, empty.
// A container or string goes to the kept list by its own move, which takes over what it holds
// without visiting it (its elements are never read, changed or freed). Only in a fork's child.
template <class T>
void GiveUpInChild(T& AObject) {
  if constexpr (std::is_trivially_copyable_v<T>) {
    KeepAwayInChild(&AObject);
    AObject = T();
  } else {
    static_assert(std::is_nothrow_move_constructible_v<T>, "given up by its own move, which must not raise");
    if (auto* kept = new (std::nothrow) fork_detail::TKeptObject<T>(std::move(AObject))) fork_detail::Keep(kept);
    AObject.~T();
    new (&AObject) T();
  }
}
