// The memory of the XML documents and trees: blocks carved from growing chunks, freed
// small blocks kept by size for reuse, large ones from the heap. The owner frees the
// chunks at once instead of its nodes one by one.
#pragma once

#include <cstddef>
#include <vector>

class TXmlStore {
 public:
  static constexpr size_t kGrain = 8, kSmall = 512, kMaxChunk = 1 << 20;
  static constexpr size_t kPrefetchAhead = 512;

  TXmlStore() = default;
  TXmlStore(const TXmlStore&) = delete;
  TXmlStore& operator=(const TXmlStore&) = delete;
  ~TXmlStore() { Reset(); }

  static size_t Round(size_t n) { return (n + kGrain - 1) & ~(kGrain - 1); }
  [[gnu::always_inline]] void* Alloc(size_t n) {
    n = Round(n);
    if (n > kSmall) return AllocBig(n);
    void*& head = fFree[n / kGrain];
    if (head) {
      void* p = head;
      head = *static_cast<void**>(p);
      return p;
    }
    if (static_cast<size_t>(End - Pos) < n) NewChunk();
    void* p = Pos;
    Pos += n;
    __builtin_prefetch(Pos + kPrefetchAhead, 1);
    return p;
  }
  void Release(void* p, size_t n) {
    n = Round(n);
    if (n > kSmall) return ReleaseBig(p);
    void*& head = fFree[n / kGrain];
    *static_cast<void**>(p) = head;
    head = p;
  }
  // Every block at once; the store starts again small.
  void Reset();
  // Bytes of the chunks taken.
  size_t Bytes() const { return fBytes; }

  // The room left in the current chunk: a text may grow there in place while nothing
  // else is taken from the store, and is then taken by moving Pos past it.
  char* Pos = nullptr;
  char* End = nullptr;

 private:
  struct TBig {
    TBig* Prev;
    TBig* Next;
  };
  void NewChunk();
  void* AllocBig(size_t n);
  void ReleaseBig(void* p);

  std::vector<void*> fChunks;  // smaller than kMaxChunk, from the heap
  std::vector<void*> fFull;    // of kMaxChunk, mapped
  size_t fChunkSize = 4096;
  size_t fBytes = 0;
  void* fFree[kSmall / kGrain + 1] = {};
  TBig fBig{&fBig, &fBig};
};

// Bytes of the chunks that live documents and trees hold outside the heap (for measuring).
size_t DomMappedBytes();
// Unmaps the full chunks kept for the next documents (the unit's finalisation).
void ReleaseXmlStoreReserve();
