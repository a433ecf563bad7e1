#include "persistence/ObjectPool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define PM_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define PM_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define PM_POOL_POISON(p, n) ((void)(p), (void)(n))
#define PM_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {
constexpr size_t kGrain = 16;
constexpr size_t kClasses = 17;  // blocks up to 248 bytes
// The heap keeps a word before each block and hands out sizes of 16n + 8 without waste: a
// class's blocks are that size, so a 72-byte object takes 80 bytes of heap, not 96.
constexpr size_t kHeapWord = 8;
// What a thread keeps at most: a tree of some ten thousand members.
constexpr size_t kMaxThreadBytes = size_t{2} << 20;

size_t ClassOf(size_t size) { return (size + kHeapWord + kGrain - 1) / kGrain; }
size_t BlockSize(size_t c) { return c * kGrain - kHeapWord; }

// The heap's blocks on a multiple of 16, asked for explicitly: a block 8 past one is an
// arena's (see PoolFree).
void* HeapBlock(size_t size) {
  void* p = nullptr;
  if (posix_memalign(&p, kGrain, size) != 0) throw std::bad_alloc();
  return p;
}

// A freed block holds the next free one of its size in its first word.
// An arena's shared blocks of the largest size, freed, are kept the same way (see
// ReleaseShared), within the same bytes.
constexpr size_t kMaxShared = size_t{64} << 10;
struct TThreadBlocks {
  void* Free[kClasses] = {};
  void* FreeShared = nullptr;
  size_t Bytes = 0;
  static void FreeAll(void*& list, size_t size) {
    while (void* p = list) {
      PM_POOL_UNPOISON(p, size);
      list = *static_cast<void**>(p);
      std::free(p);
    }
  }
  ~TThreadBlocks() {
    for (size_t c = 0; c < kClasses; ++c) FreeAll(Free[c], BlockSize(c));
    FreeAll(FreeShared, kMaxShared);
  }
};

// Non-zero while the pool is initialised; a new value each time, so that a thread's
// blocks of an earlier round are never taken for this one's.
std::atomic<uint64_t> gGeneration{0};
uint64_t gRounds = 0;  // under gLock
std::mutex gLock;
thread_local TThreadBlocks* tBlocks = nullptr;
thread_local uint64_t tGeneration = 0;

std::vector<TThreadBlocks*>& AllThreadBlocks() {  // under gLock
  static std::vector<TThreadBlocks*> all;
  return all;
}

// Host threads end without the platform's finalizers: a thread-exit key frees their
// blocks. The key goes with the pool, so no exit calls into a module that is gone.
pthread_key_t gKey;
bool gKeyMade = false;  // under gLock

bool Unlist(TThreadBlocks* t) {  // under gLock
  auto& all = AllThreadBlocks();
  auto it = std::find(all.begin(), all.end(), t);
  if (it == all.end()) return false;
  all.erase(it);
  return true;
}

void FreeAtThreadExit(void* p) {
  auto* t = static_cast<TThreadBlocks*>(p);
  if (tBlocks == t) tBlocks = nullptr;
  std::lock_guard<std::mutex> guard(gLock);
  if (Unlist(t)) delete t;
}

TThreadBlocks* Mine() {
  const uint64_t g = gGeneration.load(std::memory_order_acquire);
  return g != 0 && tGeneration == g ? tBlocks : nullptr;
}

[[gnu::noinline]] TThreadBlocks* MineOrNew() noexcept {
  if (TThreadBlocks* t = Mine()) return t;
  auto* t = new (std::nothrow) TThreadBlocks;
  if (!t) return nullptr;
  std::lock_guard<std::mutex> guard(gLock);
  const uint64_t g = gGeneration.load(std::memory_order_relaxed);
  if (g == 0 || (!gKeyMade && pthread_key_create(&gKey, FreeAtThreadExit) != 0)) {
    delete t;
    return nullptr;
  }
  gKeyMade = true;
  try {
    AllThreadBlocks().push_back(t);
  } catch (...) {
    delete t;
    return nullptr;
  }
  pthread_setspecific(gKey, t);
  tBlocks = t;
  tGeneration = g;
  return t;
}
}  // namespace

// ---------------------------------------------------------------- arenas

// A shared block: its count of live blocks, then the blocks, each behind the address of
// its shared block. While an arena cuts from it the count holds kOpen besides.
struct TPoolArena::TShared {
  std::atomic<int64_t> Live;
  size_t Bytes;
};

namespace {
static_assert(sizeof(void*) == 8, "a shared block's blocks lie 8 bytes past a multiple of 16");
constexpr int64_t kOpen = int64_t{1} << 62;
constexpr size_t kMinShared = 1024;
constexpr size_t kMaxCut = 248;  // what the pool's classes hold
thread_local TPoolArena* tArena = nullptr;
thread_local TPoolRelease* tRelease = nullptr;

// A large tree read again and again takes the same shared blocks back; given to the heap,
// they would shrink its top and be faulted in anew each time.
void ReleaseShared(TPoolArena::TShared* shared, int64_t count) noexcept {
  if (shared->Live.fetch_sub(count, std::memory_order_acq_rel) != count) return;
  if (shared->Bytes == kMaxShared) {
    TThreadBlocks* t = Mine();
    if (!t) t = MineOrNew();
    if (t && t->Bytes + kMaxShared <= kMaxThreadBytes) {
      *reinterpret_cast<void**>(shared) = t->FreeShared;
      t->FreeShared = shared;
      t->Bytes += kMaxShared;
      PM_POOL_POISON(shared, kMaxShared);
      return;
    }
  }
  PM_POOL_UNPOISON(shared, shared->Bytes);
  std::free(shared);
}

void* SharedBlock(size_t bytes) {
  if (bytes == kMaxShared)
    if (TThreadBlocks* t = Mine())
      if (void* p = t->FreeShared) {
        PM_POOL_UNPOISON(p, kMaxShared);
        t->FreeShared = *static_cast<void**>(p);
        t->Bytes -= kMaxShared;
        return p;
      }
  return HeapBlock(bytes);
}
}  // namespace

TPoolArena::TPoolArena(size_t expected) : fOuter(tArena) {
  if (fOuter) return;
  // About what a parameter object takes; the first block fits a small tree whole.
  fRoom = std::clamp<size_t>(expected * 96, kMinShared, kMaxShared);
  tArena = this;
}

TPoolArena::~TPoolArena() {
  if (tArena != this) return;
  tArena = nullptr;
  CloseShared();
}

void TPoolArena::CloseShared() noexcept {
  if (!fShared) return;
  ReleaseShared(fShared, kOpen - static_cast<int64_t>(fHanded));
  fShared = nullptr;
  fNext = fEnd = nullptr;
  fHanded = 0;
}

void TPoolArena::NewShared(size_t need) {
  CloseShared();
  const size_t bytes = std::max(fRoom, sizeof(TShared) + need);
  auto* shared = static_cast<TShared*>(SharedBlock(bytes));
  new (shared) TShared{{kOpen}, bytes};
  fShared = shared;
  fNext = reinterpret_cast<char*>(shared + 1);
  fEnd = reinterpret_cast<char*>(shared) + bytes;
  PM_POOL_POISON(fNext, static_cast<size_t>(fEnd - fNext));
  fRoom = std::min(2 * fRoom, kMaxShared);
}

void* TPoolArena::Take(size_t size) {
  // The next block's head again on a multiple of 16.
  const size_t need = (sizeof(void*) + size + kGrain - 1) & ~(kGrain - 1);
  if (static_cast<size_t>(fEnd - fNext) < need) NewShared(need);
  char* head = fNext;
  fNext += need;
  ++fHanded;
  PM_POOL_UNPOISON(head, sizeof(void*) + size);
  *reinterpret_cast<TShared**>(head) = fShared;
  return head + sizeof(void*);
}

TPoolRelease::TPoolRelease() : fOuter(tRelease) {
  if (!fOuter) tRelease = this;
}

TPoolRelease::~TPoolRelease() {
  if (tRelease != this) return;
  tRelease = nullptr;
  Flush();
}

void TPoolRelease::Flush() noexcept {
  if (fShared) ReleaseShared(fShared, fCount);
  fShared = nullptr;
  fCount = 0;
}

bool PoolBlockIsShared(const void* block) { return (reinterpret_cast<uintptr_t>(block) & (kGrain - 1)) != 0; }

// ---------------------------------------------------------------- the pool

void* PoolAlloc(size_t size) {
  if (TPoolArena* arena = tArena; arena && size <= kMaxCut) return arena->Take(size);
  const size_t c = ClassOf(size);
  if (c >= kClasses) return HeapBlock(size);
  if (TThreadBlocks* t = Mine())
    if (void* p = t->Free[c]) {
      PM_POOL_UNPOISON(p, BlockSize(c));
      t->Free[c] = *static_cast<void**>(p);
      t->Bytes -= BlockSize(c);
      return p;
    }
  // The whole class size, so that the block serves any size of its class later.
  return HeapBlock(BlockSize(c));
}

void PoolFree(void* block, size_t size) noexcept {
  if (!block) return;
  if (PoolBlockIsShared(block)) {
    char* head = static_cast<char*>(block) - sizeof(void*);
    TPoolArena::TShared* shared = *reinterpret_cast<TPoolArena::TShared**>(head);
    PM_POOL_POISON(head, sizeof(void*) + size);
    if (TPoolRelease* release = tRelease) {
      if (release->fShared != shared) {
        release->Flush();
        release->fShared = shared;
      }
      ++release->fCount;
      return;
    }
    ReleaseShared(shared, 1);
    return;
  }
  const size_t c = ClassOf(size);
  if (c < kClasses) {
    TThreadBlocks* t = Mine();
    if (!t) t = MineOrNew();
    if (t && t->Bytes + BlockSize(c) <= kMaxThreadBytes) {
      *static_cast<void**>(block) = t->Free[c];
      t->Free[c] = block;
      t->Bytes += BlockSize(c);
      PM_POOL_POISON(block, BlockSize(c));
      return;
    }
  }
  std::free(block);
}

void InitializeObjectPool() {
  std::lock_guard<std::mutex> guard(gLock);
  gGeneration.store(++gRounds, std::memory_order_release);
}

void FinalizeObjectPool() {
  std::lock_guard<std::mutex> guard(gLock);
  gGeneration.store(0, std::memory_order_release);
  if (gKeyMade) {
    pthread_key_delete(gKey);
    gKeyMade = false;
  }
  for (TThreadBlocks* t : AllThreadBlocks()) delete t;
  AllThreadBlocks().clear();
  AllThreadBlocks().shrink_to_fit();
  tBlocks = nullptr;
}

void ReleaseThreadObjectPool() noexcept {
  TThreadBlocks* mine = Mine();
  tBlocks = nullptr;
  if (!mine) return;
  std::lock_guard<std::mutex> guard(gLock);
  if (gKeyMade) pthread_setspecific(gKey, nullptr);
  if (Unlist(mine)) delete mine;
}
