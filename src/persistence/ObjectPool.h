// Blocks for small objects that are made and freed by the ten thousand (parameter trees
// read from a stream): each thread keeps the blocks it freed, by size, for its next ones.
#pragma once

#include <cstddef>
#include <cstdint>

// A block of at least size bytes; any thread may give it back.
void* PoolAlloc(size_t size);
// Gives back a block of PoolAlloc with the size it was asked for.
void PoolFree(void* block, size_t size) noexcept;

// While one is open on a thread, the blocks that thread takes (up to 248 bytes) are cut in
// turn from large shared blocks, each given back to the heap when the last block cut from it
// is freed, on whatever thread: the members of a large tree read from a stream are made and
// freed without a call to the heap each. A block cut from one lies 8 bytes past a multiple
// of 16 (the heap's blocks lie on one), so objects kept here need no more than 8. An arena
// opened while another is open on the thread leaves the outer one in charge.
class TPoolArena {
 public:
  // expected: about how many blocks follow, for the size of the first shared block.
  explicit TPoolArena(size_t expected);
  ~TPoolArena();
  TPoolArena(const TPoolArena&) = delete;
  TPoolArena& operator=(const TPoolArena&) = delete;
  struct TShared;

 private:
  friend void* PoolAlloc(size_t size);
  void* Take(size_t size);
  void NewShared(size_t need);
  void CloseShared() noexcept;
  TPoolArena* fOuter;
  TShared* fShared = nullptr;
  char* fNext = nullptr;
  char* fEnd = nullptr;
  size_t fHanded = 0;  // blocks cut from fShared
  size_t fRoom = 0;    // the size of the next shared block
};
// While one is open on a thread, the blocks that thread gives back to the same shared
// block one after another are counted there and told to it in one step (freeing a large
// tree read from a stream). An inner one leaves the outer one in charge.
class TPoolRelease {
 public:
  TPoolRelease();
  ~TPoolRelease();
  TPoolRelease(const TPoolRelease&) = delete;
  TPoolRelease& operator=(const TPoolRelease&) = delete;

 private:
  friend void PoolFree(void* block, size_t size) noexcept;
  void Flush() noexcept;
  TPoolRelease* fOuter;
  TPoolArena::TShared* fShared = nullptr;
  int64_t fCount = 0;  // blocks of fShared given back and not yet told
};

// True for a block cut from an arena's shared block.
bool PoolBlockIsShared(const void* block);

// The pool keeps blocks only between these two; before and after, blocks come from and go
// to the heap. Finalising frees every thread's blocks.
void InitializeObjectPool();
void FinalizeObjectPool();
// The calling thread's blocks go back to the heap.
void ReleaseThreadObjectPool() noexcept;

// For a class whose objects come from the pool: the operators are inherited.
#define PM_POOLED_OBJECTS                                                        \
  static void* operator new(size_t size) { return PoolAlloc(size); }              \
  static void operator delete(void* block, size_t size) noexcept { PoolFree(block, size); }
