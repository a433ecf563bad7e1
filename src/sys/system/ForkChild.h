// A host's fork, as the platform meets it. Nothing is done before the fork, so a fork waits for
// nothing of ours. In the child, where only the forking thread lives, the handlers added here run
// on that thread, once each, in the order they were added; a lock that a thread of the parent held
// is made anew there, and only there (TForkChild).
#pragma once

#include <new>

// True in a child of the process that started the platform (that loaded the module), and in that
// child's own children. There the parent's other threads are gone: what they held or were
// changing stays as it was, and the child leaves it alone (its exit and its unload free nothing
// of the parent's and wait for nothing).
bool IsForkChild() noexcept;

// What only a fork's child may do; handed to the child's handlers, made nowhere else.
class TForkChild {
 public:
  TForkChild(const TForkChild&) = delete;
  TForkChild& operator=(const TForkChild&) = delete;

  // A lock that a thread of the parent held at the fork is made anew, never waited for (the old
  // one cannot be destroyed while held; its bytes are built over). The forking thread's own hold
  // counts as held too: a lock knows its owner by a thread id, which is another in the child, so
  // the hold could not be let go there. True when it was held (what it guards may be half
  // changed).
  template <class TLock>
  bool MakeAnew(TLock& ALock) const {
    if (ALock.try_lock()) {
      ALock.unlock();
      return false;
    }
    new (&ALock) TLock;
    return true;
  }

 private:
  TForkChild() = default;
  friend struct TForkChildRunner;
};

using TForkChildHandler = void (*)(const TForkChild& AChild);

// Adds AHandler for the children of every later fork; adding it again changes nothing. False when
// the handler could not be added (the table is full or the C library refused). The unload of the
// module that added it removes it with the module's other handlers.
bool AddForkChildHandler(TForkChildHandler AHandler) noexcept;
