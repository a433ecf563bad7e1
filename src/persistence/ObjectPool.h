// Blocks for small objects that are made and freed by the ten thousand (parameter trees
// read from a stream): each thread keeps the blocks it freed, by size, for its next ones.
#pragma once

#include <cstddef>

// A block of at least size bytes; any thread may give it back.
void* PoolAlloc(size_t size);
// Gives back a block of PoolAlloc with the size it was asked for.
void PoolFree(void* block, size_t size) noexcept;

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
