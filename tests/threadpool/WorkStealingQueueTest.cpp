// The local queues, the registry of queues and the object caches.
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <thread>
#include <vector>

#include "threadpool/System.Threading.h"

namespace {

// A payload whose number tells a test which item came back out. Its lifetime follows the IPtr
// references that the queue and the test hold.
struct TItem : TInterfacedObject {
  explicit TItem(int v) : value(v) {}
  int value;
};
using TItemQueue = TWorkStealingQueue<IPtr<IInterface>>;

IPtr<IInterface> Item(int v) { return IPtr<IInterface>(New<TItem>(v)); }
// The cast holds because the objects queued in these tests come from Item(). It reads through the
// pointer without a null test, so callers first check that the pop or steal succeeded.
int ValueOf(const IPtr<IInterface>& p) { return static_cast<TItem*>(p.get())->value; }

}  // namespace

TEST(WorkStealingQueue, GrowsWhenFullAndKeepsTheOrder) {
  TOwned<TItemQueue> q(New<TItemQueue>());
  // With 31 items the ring keeps its 32 slots. The 32nd push doubles it while one slot is still
  // free, so growth comes one item before the ring is full.
  for (int i = 0; i < 31; ++i) q->LocalPush(Item(i));
  EXPECT_EQ(q->Capacity(), 32);
  q->LocalPush(Item(31));
  EXPECT_EQ(q->Capacity(), 64);
  EXPECT_EQ(q->Count(), 32);
  IPtr<IInterface> p;
  for (int i = 0; i < 32; ++i) {
    ASSERT_TRUE(q->TrySteal(p, 0));
    EXPECT_EQ(ValueOf(p), i);
  }
  EXPECT_FALSE(q->TrySteal(p, 0));
  // p still held item 31 from the last successful steal, so this shows that a failed steal clears
  // its output.
  EXPECT_FALSE(p);
  EXPECT_TRUE(q->IsEmpty());
}

TEST(WorkStealingQueue, GrowsAfterTheIndicesWrappedTheRing) {
  TOwned<TItemQueue> q(New<TItemQueue>());
  IPtr<IInterface> p;
  // Moves both ends of the empty ring on by 20 places. Counted from the first push, items 0 to 11
  // then take places 20 to 31 and item 12 wraps to the start of the 32 slots.
  for (int i = 0; i < 20; ++i) q->LocalPush(Item(-1));
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(q->TrySteal(p, 0));
  // Growth comes in the middle of these pushes, with the contents wrapped. The copy has to begin
  // at the oldest item, not at the first slot, or the steals below come out of order. A leftover
  // of the first round would show as -1.
  for (int i = 0; i < 40; ++i) q->LocalPush(Item(i));
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(q->TrySteal(p, 0));
    EXPECT_EQ(ValueOf(p), i);
  }
}

TEST(WorkStealingQueue, OwnerTakesTheNewestThievesTheOldest) {
  TOwned<TItemQueue> q(New<TItemQueue>());
  for (int i = 0; i < 4; ++i) q->LocalPush(Item(i));
  IPtr<IInterface> p;
  // From 0, 1, 2, 3 the pop takes 3 at one end and the steal 0 at the other, which leaves 1 and 2.
  ASSERT_TRUE(q->LocalPop(p));
  EXPECT_EQ(ValueOf(p), 3);
  ASSERT_TRUE(q->TrySteal(p, 0));
  EXPECT_EQ(ValueOf(p), 0);
  EXPECT_EQ(q->Count(), 2);
}

TEST(WorkStealingQueue, RemovalLeavesHolesThatPopAndStealPassOver) {
  TOwned<TItemQueue> q(New<TItemQueue>());
  // Keeps a second reference to each item, so that an item can still be named after the queue has
  // let it go.
  std::vector<IPtr<IInterface>> items;
  for (int i = 0; i < 6; ++i) {
    items.push_back(Item(i));
    q->LocalPush(items.back());
  }
  // This is a new object that was never pushed, so there is nothing to remove.
  EXPECT_FALSE(q->Remove(Item(9)));
  EXPECT_TRUE(q->Remove(items[2]));               // a hole
  EXPECT_TRUE(q->Remove(items[0]));               // the oldest: the head moves
  EXPECT_TRUE(q->LocalFindAndRemove(items[5]));   // the newest: popped
  EXPECT_TRUE(q->LocalFindAndRemove(items[3]));   // another hole
  EXPECT_FALSE(q->LocalFindAndRemove(items[3]));
  IPtr<IInterface> p;
  // The queue now holds 1, two holes and 4. The steal takes 1 and the pop takes 4, after which
  // both ends have only holes to cross and must report an empty queue.
  ASSERT_TRUE(q->TrySteal(p, 0));
  EXPECT_EQ(ValueOf(p), 1);
  ASSERT_TRUE(q->LocalPop(p));
  EXPECT_EQ(ValueOf(p), 4);
  EXPECT_FALSE(q->LocalPop(p));
  EXPECT_FALSE(q->TrySteal(p, 0));
  EXPECT_FALSE(p);
}

TEST(WorkStealingQueue, ConcurrentPopAndStealShareEveryItemExactlyOnce) {
  TOwned<TItemQueue> q(New<TItemQueue>());
  constexpr int kItems = 20000;
  std::atomic<bool> done{false};
  std::atomic<int> stolen{0};
  // Plain chars are enough: an item handed out once has its element written by one thread only,
  // and neighbouring chars are separate memory locations.
  std::vector<char> seen(kItems, 0);
  std::atomic<int> seenTotal{0};
  std::thread thief([&] {
    IPtr<IInterface> p;
    // The flag is set after the last push, so once it reads true an empty queue stays empty. Until
    // then an empty queue or a failed steal only means another try.
    while (!done.load() || !q->IsEmpty()) {
      if (q->TrySteal(p, 1)) {
        seen[ValueOf(p)]++;
        stolen++;
        seenTotal++;
      }
    }
  });
  int popped = 0;
  IPtr<IInterface> p;
  for (int i = 0; i < kItems; ++i) {
    q->LocalPush(Item(i));
    // Popping after every third push lets the queue grow while both ends are in use. At i = 0 it
    // holds at most one item, so owner and thief compete for the same one.
    if (i % 3 == 0 && q->LocalPop(p)) {
      seen[ValueOf(p)]++;
      ++popped;
      seenTotal++;
    }
  }
  while (q->LocalPop(p)) {
    seen[ValueOf(p)]++;
    ++popped;
    seenTotal++;
  }
  // Has to come before the join, since the thief does not leave its loop without it.
  done = true;
  thief.join();
  EXPECT_EQ(popped + stolen.load(), kItems);
  // The sum above could hide one lost item behind one taken twice; the count for each item cannot.
  for (int i = 0; i < kItems; ++i) ASSERT_EQ(seen[i], 1) << i;
}

TEST(SparseArray, FillsSlotsInOrderGrowsAndReusesFreedSlots) {
  // Only the addresses serve as entries. The ints are never read, so they need no values.
  int cells[40];
  TOwned<TSparseArray<int*>> a(New<TSparseArray<int*>>(16));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a->Add(&cells[i]), i);
  // The 17th entry finds the 16 slots taken, so the array doubles to 32 and the entry gets index
  // 16.
  EXPECT_EQ(a->Add(&cells[16]), 16);
  EXPECT_EQ(a->Items().size(), 32u);
  a->Remove(&cells[5]);
  a->Remove(&cells[39]);  // not there: nothing happens
  // The freed slot 5 is the first gap, so it is filled before the unused slot 17.
  EXPECT_EQ(a->Add(&cells[17]), 5);
  EXPECT_EQ(a->Add(&cells[18]), 17);
  // Doubling a length of 0 would give 0 again, so an array that starts without slots needs its own
  // first step to make room.
  TOwned<TSparseArray<int*>> b(New<TSparseArray<int*>>(0));
  EXPECT_EQ(b->Add(&cells[0]), 0);
  EXPECT_EQ(b->Add(&cells[1]), 1);
}

namespace {
class TCachedA : public TObject {
  PM_CLASS_INLINE(TCachedA, u"TCachedA", TObject)
};
// Neither class declares a field, so the class passed to Insert has to tell their blocks apart,
// not the size.
class TCachedB : public TCachedA {
  PM_CLASS_INLINE(TCachedB, u"TCachedB", TCachedA)
};
}  // namespace

TEST(ObjectCache, KeepsAtMost51BlocksOfExactlyItsClass) {
  TOwned<TObjectCache> cache(New<TObjectCache>(TCachedA::StaticClass()));
  void* derived = TObjectCache::AllocateBlock(sizeof(TCachedB));
  EXPECT_FALSE(cache->Insert(derived, TCachedB::StaticClass()));
  // A refused block stays with the caller, who has to free it.
  TObjectCache::FreeBlock(derived);
  std::vector<void*> blocks;
  for (int i = 0; i < 52; ++i) blocks.push_back(TObjectCache::AllocateBlock(sizeof(TCachedA)));
  for (int i = 0; i < 51; ++i) ASSERT_TRUE(cache->Insert(blocks[i], TCachedA::StaticClass()));
  EXPECT_FALSE(cache->Insert(blocks[51], TCachedA::StaticClass()));
  TObjectCache::FreeBlock(blocks[51]);
  EXPECT_EQ(cache->Count(), 51);
  EXPECT_EQ(cache->Remove(), blocks[50]);  // a stack: the newest first
  EXPECT_EQ(cache->Count(), 50);
  TObjectCache::FreeBlock(blocks[50]);
  // The rest are freed with the cache.
}

TEST(ObjectCache, ChainsAreKeptWholeOrNotAtAll) {
  TOwned<TObjectCache> cache(New<TObjectCache>(TCachedA::StaticClass()));
  // Links each block to the one before it. The last gets no successor here, because InsertChain is
  // given the tail and the length separately.
  auto chain = [](int n, std::vector<void*>& blocks) {
    for (int i = 0; i < n; ++i) {
      blocks.push_back(TObjectCache::AllocateBlock(sizeof(TCachedA)));
      if (i > 0) TObjectCache::SetNextInChain(blocks[i - 1], blocks[i]);
    }
  };
  std::vector<void*> three;
  chain(3, three);
  ASSERT_TRUE(cache->InsertChain(three.front(), three.back(), 3, TCachedA::StaticClass()));
  EXPECT_EQ(cache->Count(), 3);
  std::vector<void*> many;
  // With 3 blocks already kept, MaxCount - 2 more would make MaxCount + 1, one too many, so the
  // whole chain is refused and its blocks remain the test's to free.
  chain(TObjectCache::MaxCount - 2, many);
  EXPECT_FALSE(cache->InsertChain(many.front(), many.back(), TObjectCache::MaxCount - 2, TCachedA::StaticClass()));
  EXPECT_FALSE(cache->InsertChain(many.front(), many.back(), TObjectCache::MaxCount - 2, TCachedB::StaticClass()));
  EXPECT_EQ(cache->Count(), 3);
  for (void* b : many) TObjectCache::FreeBlock(b);
  // The chain's first block is the newest.
  for (void* b : three) EXPECT_EQ(cache->Remove(), b);
  EXPECT_EQ(cache->Remove(), nullptr);
  for (void* b : three) TObjectCache::FreeBlock(b);
}

TEST(ObjectCache, ConcurrentInsertAndRemoveLoseNoBlock) {
  TOwned<TObjectCache> cache(New<TObjectCache>(TCachedA::StaticClass()));
  // Each round takes eight blocks, new ones where the cache is empty, and offers all of them back.
  // Emptying the list afterwards keeps a block from being inserted twice.
  auto churn = [&] {
    std::vector<void*> mine;
    for (int round = 0; round < 2000; ++round) {
      for (int i = 0; i < 8; ++i) {
        void* b = cache->Remove();
        mine.push_back(b ? b : TObjectCache::AllocateBlock(sizeof(TCachedA)));
      }
      for (void* b : mine)
        if (!cache->Insert(b, TCachedA::StaticClass())) TObjectCache::FreeBlock(b);
      mine.clear();
    }
  };
  std::thread t1(churn), t2(churn), t3(churn);
  churn();
  t1.join();
  t2.join();
  t3.join();
  int n = 0;
  while (void* b = cache->Remove()) {
    TObjectCache::FreeBlock(b);
    ++n;
  }
  EXPECT_LE(n, TObjectCache::MaxCount);
  EXPECT_EQ(cache->Count(), 0);
}

namespace {
// Work items derived from the cached class without a field of their own: one declared
// in the object model, one a plain subclass.
class TDeclaredItem : public TThreadPool::TWorkerData {
  PM_CLASS_INLINE(TDeclaredItem, u"TDeclaredItem", TThreadPool::TWorkerData)
};
class TPlainItem : public TThreadPool::TWorkerData {};
// Equal sizes matter to the test below: if a derived item were larger, its size alone could keep
// it out of the cache.
static_assert(sizeof(TDeclaredItem) == sizeof(TThreadPool::TWorkerData));
static_assert(sizeof(TPlainItem) == sizeof(TThreadPool::TWorkerData));
}  // namespace

TEST(ObjectCache, DerivedWorkItemsOfTheSameSizeAreNotCached) {
  TObjectCache* cache = ObjectCaches()->Find(TThreadPool::TWorkerData::StaticClass());
  ASSERT_NE(cache, nullptr);
  TThreadPool::TWorkerData* (*const makers[])() = {[]() -> TThreadPool::TWorkerData* { return New<TDeclaredItem>(); },
                                                    []() -> TThreadPool::TWorkerData* { return New<TPlainItem>(); },
                                                    []() { return New<TThreadPool::TWorkerData>(); }};
  for (size_t k = 0; k < std::size(makers); ++k) {
    TThreadPool::TWorkerData* item = makers[k]();
    // The block's address must be asked for while the item still lives; afterwards it serves only
    // for comparison.
    void* block = TObjectCache::BlockOf(item);
    IPtr<TThreadPool::IThreadPoolWorkItem> keep(item);
    // Drops the last reference, which destroys the item and sends its memory to the cache or back
    // to the heap.
    keep = nullptr;
    std::vector<void*> cached;
    while (void* b = cache->Remove()) cached.push_back(b);
    const bool kept = std::find(cached.begin(), cached.end(), block) != cached.end();
    EXPECT_EQ(kept, k == 2) << k;  // only the cache's own class
    // This cache is shared with the rest of the program, so the drained blocks go back into it,
    // and those it refuses are freed.
    for (void* b : cached)
      if (!cache->Insert(b, TThreadPool::TWorkerData::StaticClass())) TObjectCache::FreeBlock(b);
  }
}

TEST(ObjectCache, WorkItemMemoryIsRecycled) {
  TThreadPool::TWorkerData* first = New<TThreadPool::TWorkerData>();
  IPtr<TThreadPool::IThreadPoolWorkItem> keep(first);
  void* address = first;
  keep = nullptr;
  // The cache hands out its newest block first, so the item made next gets the memory just
  // released.
  TThreadPool::TWorkerData* second = New<TThreadPool::TWorkerData>();
  EXPECT_EQ(static_cast<void*>(second), address);
  IPtr<TThreadPool::IThreadPoolWorkItem> release(second);
}
