// A mutex that a host's fork never waits for. Nothing is taken before the fork; in the child,
// where only the forking thread lives, a mutex that a thread of the parent held is made anew,
// and its owner is told so: the data it guards may be half-changed and is given up there, never
// read, written or freed. The forking thread's own hold counts as held too (MakeAnewInForkChild;
// that thread's later unlock of the new mutex is refused and changes nothing).
#pragma once

#include <cstddef>
#include <mutex>
#include <new>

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
  static void AfterForkInChild();

 private:
  std::recursive_mutex fMutex;
  const TChildHandler fHandler;
  void* const fOwner;
  TForkSafeMutex* fPrev = nullptr;
  TForkSafeMutex* fNext = nullptr;
};

// Keeps what a vanished thread may have left half-changed out of every hand: its bytes go to a
// list that nothing reads or frees (what they point to stays reachable, so the child's leak
// check finds nothing lost), and the object starts anew, empty. Only in a fork's child.
void KeepAwayInChild(const void* AObject, size_t ASize);
template <class T>
void GiveUpInChild(T& AObject) {
  KeepAwayInChild(&AObject, sizeof(T));
  new (&AObject) T();
}
