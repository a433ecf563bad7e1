#include "persistence/XmlStore.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {
// Full chunks that freed documents and trees leave for the next ones, so that loading a
// large document again finds its pages already there: on this kind of virtual machine a
// fresh page, and also a page given back with MADV_FREE and written again, costs more
// than the parse of the bytes it holds. So at most kReserveChunks (48 MiB) stay resident
// between loads; the unit's finalisation unmaps them.
constexpr size_t kReserveChunks = 48;
std::mutex& ReserveLock() {
  static std::mutex m;
  return m;
}
constinit void* gReserve[kReserveChunks] = {};
constinit size_t gReserved = 0;
constinit std::atomic<size_t> gMappedBytes{0};

void* TakeFullChunk() {
  {
    std::lock_guard g(ReserveLock());
    if (gReserved) {
      gMappedBytes += TXmlStore::kMaxChunk;
      return gReserve[--gReserved];
    }
  }
  void* c = mmap(nullptr, TXmlStore::kMaxChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (c == MAP_FAILED) return nullptr;
  gMappedBytes += TXmlStore::kMaxChunk;
  return c;
}

void PutFullChunk(void* c) {
  gMappedBytes -= TXmlStore::kMaxChunk;
  {
    std::lock_guard g(ReserveLock());
    if (gReserved < kReserveChunks) {
      gReserve[gReserved++] = c;
      return;
    }
  }
  munmap(c, TXmlStore::kMaxChunk);
}
}  // namespace

size_t DomMappedBytes() { return gMappedBytes; }

void ReleaseXmlStoreReserve() {
  std::lock_guard g(ReserveLock());
  while (gReserved) munmap(gReserve[--gReserved], TXmlStore::kMaxChunk);
}

// Chunks double up to a megabyte: small documents take little, large ones few chunks.
void TXmlStore::NewChunk() {
  bool full = fChunkSize >= kMaxChunk;
  std::vector<void*>& list = full ? fFull : fChunks;
  if (list.size() == list.capacity()) list.reserve(list.size() * 2 + 8);
  void* c = full ? TakeFullChunk() : std::malloc(fChunkSize);
  if (!c) throw std::bad_alloc();
  list.push_back(c);
  fBytes += fChunkSize;
  Pos = static_cast<char*>(c);
  End = Pos + fChunkSize;
  if (!full) fChunkSize *= 2;
}

// A header of two words keeps the block aligned as malloc's.
void* TXmlStore::AllocBig(size_t n) {
  auto* b = static_cast<TBig*>(std::malloc(sizeof(TBig) + n));
  if (!b) throw std::bad_alloc();
  b->Next = fBig.Next;
  b->Prev = &fBig;
  fBig.Next->Prev = b;
  fBig.Next = b;
  return b + 1;
}

void TXmlStore::ReleaseBig(void* p) {
  TBig* b = static_cast<TBig*>(p) - 1;
  b->Prev->Next = b->Next;
  b->Next->Prev = b->Prev;
  std::free(b);
}

void TXmlStore::Reset() {
  for (void* c : fChunks) std::free(c);
  for (void* c : fFull) PutFullChunk(c);
  for (TBig* b = fBig.Next; b != &fBig;) {
    TBig* next = b->Next;
    std::free(b);
    b = next;
  }
  fChunks.clear();
  fFull.clear();
  fBig.Prev = fBig.Next = &fBig;
  for (void*& f : fFree) f = nullptr;
  Pos = End = nullptr;
  fChunkSize = 4096;
  fBytes = 0;
}
