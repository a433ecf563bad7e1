// The pool behind parameter objects: blocks come back whole, once, on any thread; those cut
// from an arena's shared blocks live until freed.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "persistence/ObjectPool.h"
#include "persistence/uParams.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Strings.h"

namespace {

struct TBlock {
  void* P;
  size_t Size;
};

// Each block filled with its own byte, so that two blocks sharing memory show.
std::vector<TBlock> TakeBlocks(const std::vector<size_t>& sizes) {
  std::vector<TBlock> blocks;
  for (size_t i = 0; i < sizes.size(); ++i) {
    void* p = PoolAlloc(sizes[i]);
    std::memset(p, static_cast<int>(i & 0xFF), sizes[i]);
    blocks.push_back({p, sizes[i]});
  }
  return blocks;
}

void ExpectIntact(const std::vector<TBlock>& blocks) {
  std::set<void*> seen;
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_TRUE(seen.insert(blocks[i].P).second) << "block " << i << " handed out twice";
    const auto* b = static_cast<const unsigned char*>(blocks[i].P);
    for (size_t k = 0; k < blocks[i].Size; ++k)
      if (b[k] != (i & 0xFF)) {
        ADD_FAILURE() << "block " << i << " overwritten at " << k;
        break;
      }
  }
}

void GiveBack(const std::vector<TBlock>& blocks) {
  for (const TBlock& b : blocks) PoolFree(b.P, b.Size);
}

// Sizes of each class, the edges of the classes (16n + 8 and one above), and beyond what the
// pool keeps.
const std::vector<size_t> kSizes = {1,  8,   9,   15,  16,  17,  24,  25,   40,    72,    73,
                                    88, 96,  112, 248, 249, 255, 256, 257, 1000, 100000};

TEST(ObjectPool, BlocksComeBackWholeAndOnce) {
  std::vector<size_t> sizes;
  for (int round = 0; round < 50; ++round) sizes.insert(sizes.end(), kSizes.begin(), kSizes.end());
  GiveBack(TakeBlocks(sizes));
  // Taken again in another order of sizes: a block serves any size of its class.
  std::vector<size_t> reversed(sizes.rbegin(), sizes.rend());
  std::vector<TBlock> again = TakeBlocks(reversed);
  ExpectIntact(again);
  GiveBack(again);
}

TEST(ObjectPool, BlocksMoveBetweenThreadsAndGoWithThem) {
  // Taken here, given back on a thread that ends (its blocks go with it), and the other way.
  std::vector<TBlock> mine = TakeBlocks(kSizes);
  std::thread([&] { GiveBack(mine); }).join();
  std::vector<TBlock> theirs;
  std::thread([&] {
    theirs = TakeBlocks(kSizes);
    GiveBack(TakeBlocks(kSizes));  // the thread keeps these until it ends
  }).join();
  ExpectIntact(theirs);
  GiveBack(theirs);
}

TEST(ObjectPool, AFinalisedPoolKeepsNothingAndStartsAgain) {
  std::vector<TBlock> before = TakeBlocks(kSizes);
  GiveBack(TakeBlocks(kSizes));  // kept by this thread, then freed by the finalisation
  FinalizeObjectPool();
  // Between rounds the heap serves; blocks of the earlier round are given back to it.
  GiveBack(before);
  std::vector<TBlock> between = TakeBlocks(kSizes);
  InitializeObjectPool();
  GiveBack(between);
  std::vector<TBlock> after = TakeBlocks(kSizes);
  ExpectIntact(after);
  GiveBack(after);
}

TEST(ObjectPool, AnArenaCutsSmallBlocksThatOutliveIt) {
  std::vector<size_t> sizes;
  for (int round = 0; round < 200; ++round) sizes.insert(sizes.end(), kSizes.begin(), kSizes.end());
  std::vector<std::vector<TBlock>> lists;
  {
    TPoolArena arena(10);
    // Freed while the arena is open, down to none of its shared block: the block stays.
    GiveBack(TakeBlocks(kSizes));
    lists.push_back(TakeBlocks(sizes));
    {
      TPoolArena inner(1);  // the outer one stays in charge
      lists.push_back(TakeBlocks(kSizes));
    }
    lists.push_back(TakeBlocks(kSizes));
  }
  lists.push_back(TakeBlocks(kSizes));  // after the arena: the heap's
  for (size_t l = 0; l < lists.size(); ++l) {
    for (const TBlock& b : lists[l]) EXPECT_EQ(PoolBlockIsShared(b.P), l < 3 && b.Size <= 248) << b.Size;
    ExpectIntact(lists[l]);
  }
  // Every other block goes on a thread of its own; each shared block dies on either.
  std::thread([&] {
    for (const auto& list : lists)
      for (size_t i = 1; i < list.size(); i += 2) PoolFree(list[i].P, list[i].Size);
  }).join();
  for (const auto& list : lists)
    for (size_t i = 0; i < list.size(); i += 2) {
      EXPECT_EQ(*static_cast<const unsigned char*>(list[i].P), i & 0xFF);
      PoolFree(list[i].P, list[i].Size);
    }
}

TOwned<TPmParameters> MixedTree(int members) {
  TOwned<TPmParameters> source(New<TPmParameters>());
  for (int i = 0; i < members; ++i) {
    const String name = u"Key" + IntToStr(i);
    if (i % 2)
      source->NewFromDataType(dtInteger, name)->SetAsInteger(i);
    else
      source->NewFromDataType(dtString, name)->SetAsString(name + u"-value-longer-than-the-room-inline");
  }
  return source;
}

// Members of a large tree read from a stream are cut from shared blocks; they may leave the
// tree and outlive it, on any thread. A small tree's members are the heap's, as before.
TEST(ObjectPool, ReadTreesCutManyMembersFromSharedBlocks) {
  for (int members : {16, 17, 3000}) {
    SCOPED_TRACE(members);
    const TBytes image = MixedTree(members)->SaveToBytes();
    TOwned<TPmParameters> tree(New<TPmParameters>());
    tree->LoadFromBytes(image);
    ASSERT_EQ(tree->Count(), members);
    for (Integer i = 0; i < members; ++i) EXPECT_EQ(PoolBlockIsShared(tree->GetParam(i)), members > 16);
    TOwned<TPmParameter> first(tree->GetParam(0)), last(tree->GetParam(members - 1));
    tree->Remove(first.get());
    tree->Remove(last.get());
    tree.reset();
    EXPECT_EQ(first->GetAsString(), u"Key0-value-longer-than-the-room-inline");
    std::thread([&] {
      EXPECT_EQ(last->Name(), u"Key" + IntToStr(members - 1));
      last.reset();
    }).join();
  }
  // A stream cut anywhere fails as it did, and frees what it read.
  const TBytes image = MixedTree(20)->SaveToBytes();
  for (size_t cut = 2; cut < image.size(); ++cut) {
    TOwned<TPmParameters> tree(New<TPmParameters>());
    EXPECT_THROW(tree->LoadFromBytes(TBytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut))),
                 EReadError)
        << cut;
  }
}

TEST(ObjectPool, TreesReadAgainAndAgainKeepTheirValues) {
  const TBytes image = MixedTree(2000)->SaveToBytes();
  for (int round = 0; round < 3; ++round) {
    TOwned<TPmParameters> tree(New<TPmParameters>());
    std::thread([&] { tree->LoadFromBytes(image); }).join();  // read on one thread, freed on another
    ASSERT_EQ(tree->SaveToBytes(), image);
  }
}

}  // namespace
