#include "persistence/uHierarchicalPersistent.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>

#include "persistence/ObjectPool.h"
#include "sys/system/Exceptions.h"
#include "sys/system/QuickSort.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmHierarchicalPersistent)

TPmHierarchicalPersistent::TPmHierarchicalPersistent() = default;

TPmHierarchicalPersistent::TMemberList& TPmHierarchicalPersistent::TMemberList::operator=(TMemberList&& other) noexcept {
  if (this != &other) {
    reset();
    fBlock = other.fBlock;
    other.fBlock = nullptr;
  }
  return *this;
}

void TPmHierarchicalPersistent::TMemberList::reset() {
  std::free(fBlock);
  fBlock = nullptr;
}

void TPmHierarchicalPersistent::TMemberList::Resize(size_t room) {
  if (room > UINT32_MAX) throw std::bad_alloc();
  const size_t size = this->size();
  auto* block = static_cast<TBlock*>(std::realloc(fBlock, sizeof(TBlock) + room * sizeof(void*)));
  if (!block) throw std::bad_alloc();
  block->Size = static_cast<uint32_t>(size);
  block->Capacity = static_cast<uint32_t>(room);
  fBlock = block;
}

void TPmHierarchicalPersistent::TMemberList::push_back(TPmHierarchicalPersistent* member) {
  const size_t size = this->size();
  // Rows of a few members take their room at once.
  if (size == capacity()) Resize(size < 4 ? 4 : size * 2);
  fBlock->Items()[size] = member;
  fBlock->Size = static_cast<uint32_t>(size + 1);
}

void TPmHierarchicalPersistent::TMemberList::erase(size_t index) {
  TPmHierarchicalPersistent** items = fBlock->Items();
  std::copy(items + index + 1, items + fBlock->Size, items + index);
  --fBlock->Size;
}

void TPmHierarchicalPersistent::TMemberList::insert(size_t index, TPmHierarchicalPersistent* member) {
  push_back(member);
  TPmHierarchicalPersistent** items = fBlock->Items();
  std::copy_backward(items + index, items + fBlock->Size - 1, items + fBlock->Size);
  items[index] = member;
}

void TPmHierarchicalPersistent::TMemberList::reserve(size_t room) {
  if (room > capacity()) Resize(room);
}

void TPmHierarchicalPersistent::TMemberList::shrink_to_fit() {
  if (!fBlock) return;
  if (fBlock->Size == 0) {
    reset();
    return;
  }
  if (fBlock->Size < fBlock->Capacity) Resize(fBlock->Size);
}

TPmHierarchicalPersistent::~TPmHierarchicalPersistent() {
  // Normally done by BeforeDestruction already; this only guards a plain delete.
  if (fOwner) fOwner->Remove(this);
  if (fMembers) {
    TMemberList list = std::move(fMembers);
    for (TPmHierarchicalPersistent* m : list) {
      m->fOwner = nullptr;
      FreeObj(m);
    }
  }
}

void TPmHierarchicalPersistent::BeforeDestruction() {
  if (fOwner) fOwner->Remove(this);
  Clear();
  inherited::BeforeDestruction();
}

void TPmHierarchicalPersistent::RaiseMemberIndexError(Integer index) { RaiseListIndexError(index); }

Integer TPmHierarchicalPersistent::AddMember(TPmHierarchicalPersistent* member) {
  SetShapeMark(0);
  if (member->fOwner) member->fOwner->Remove(member);
  fMembers.push_back(member);
  member->fOwner = this;
  return static_cast<Integer>(fMembers.size()) - 1;
}

void TPmHierarchicalPersistent::Delete(Integer index) {
  if (index < 0 || index >= Count()) return;
  FreeObj(fMembers[static_cast<size_t>(index)]);
}

void TPmHierarchicalPersistent::Remove(TPmHierarchicalPersistent* member) {
  SetShapeMark(0);
  if (!fMembers) return;
  const auto it = std::find(fMembers.begin(), fMembers.end(), member);
  if (it == fMembers.end()) return;
  fMembers.erase(static_cast<size_t>(it - fMembers.begin()));
  member->fOwner = nullptr;
}

void TPmHierarchicalPersistent::MoveMember(Integer curIndex, Integer newIndex) {
  SetShapeMark(0);
  PM_ASSERT(static_cast<bool>(fMembers));
  PM_ASSERT(curIndex >= 0 && curIndex < Count());
  PM_ASSERT(newIndex >= 0 && newIndex < Count());
  if (curIndex == newIndex) return;
  TMemberList& list = fMembers;
  TPmHierarchicalPersistent* m = list[static_cast<size_t>(curIndex)];
  list.erase(static_cast<size_t>(curIndex));
  list.insert(static_cast<size_t>(newIndex), m);
}

void TPmHierarchicalPersistent::SortMembers(const TPmHierarchicalComparer& comparer) {
  SetShapeMark(0);
  if (!fMembers) return;
  TMemberList& list = fMembers;
  auto cmp = [&](Integer i, Integer j) { return comparer(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]); };
  auto exch = [&](Integer i, Integer j) { std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]); };
  QuickSortPositions(0, Count() - 1, cmp, exch);
}

void TPmHierarchicalPersistent::ClearMembers() {
  SetShapeMark(0);
  if (!fMembers) return;
  TMemberList list = std::move(fMembers);
  // Each member finds its owner without a list, so its own Remove does nothing. Members
  // read together lie together in shared blocks: each is told once how many went.
  std::optional<TPoolRelease> release;
  if (list.size() > 16) release.emplace();
  for (TPmHierarchicalPersistent* m : list) FreeObj(m);
  // A read that follows takes the room back (see ReadMembers).
  if (fKeepRoom && !fMembers) {
    list.clear();
    fMembers = std::move(list);
  }
}

void TPmHierarchicalPersistent::Clear() {
  ClearData();
  ClearMembers();
}

void TPmHierarchicalPersistent::FreeMembersFrom(size_t index) {
  SetShapeMark(0);
  TMemberList& list = fMembers;
  while (list.size() > index) {
    TPmHierarchicalPersistent* m = list.back();
    list.pop_back();
    m->fOwner = nullptr;
    FreeObj(m);
  }
}

void TPmHierarchicalPersistent::ReadMembersInPlace(TPmReader* reader) {
  SetShapeMark(0);
  // The members stay where they are; the one at i is read again when it has the class
  // read there, else it gives way to a new one. Nobody sees the list meanwhile: every
  // member read in place is a class of the same kind, a new one has no owner yet.
  TMemberList& list = fMembers;
  size_t i = 0;
  bool inPlace = false;
  {
    // What was read stays, as with new members, and so does a member half read in place:
    // the reader has it among the objects read. The rest of the old ones go.
    TScopeExit freeRest([&] { FreeMembersFrom(inPlace ? i + 1 : i); });
    const Integer n = reader->ReadInteger();
    for (; i < static_cast<size_t>(std::max(n, 0)); ++i) {
      TPmHierarchicalPersistent* old = i < list.size() ? list[i] : nullptr;
      if (old && old->ReadsInPlace() && reader->NextClass() == old->ClassType()) {
        inPlace = true;
        old->ClearData();
        reader->ReadObject(old);
        inPlace = false;
        continue;
      }
      TPmPersistent* obj = reader->ReadObject(nullptr);
      if (!obj->InheritsFrom(TPmHierarchicalPersistent::StaticClass())) {
        FreeObj(obj);
        RaiseInvalidCast();
      }
      auto* member = static_cast<TPmHierarchicalPersistent*>(obj);
      member->fOwner = this;
      if (old) {
        list[i] = member;
        old->fOwner = nullptr;
        FreeObj(old);
      } else {
        list.push_back(member);
      }
    }
  }
  if (list.capacity() / 4 > std::max<size_t>(list.size(), 16)) list.shrink_to_fit();
}

void TPmHierarchicalPersistent::ReadMembers(TPmReader* reader) {
  SetShapeMark(0);
  if (!fMembers.empty() && ReadsInPlace()) {
    ReadMembersInPlace(reader);
    return;
  }
  if (fMembers) {
    // Reloading a big tree keeps the room of its member list: freeing and taking a large
    // block right after the members were freed makes the heap merge all their blocks.
    fKeepRoom = true;
    TScopeExit atEnd([&] { fKeepRoom = false; });
    ClearMembers();
  }
  const Integer n = reader->ReadInteger();
  if (n <= 0 && !fMembers) return;  // most members of a tree have none
  if (fMembers && fMembers.empty() && fMembers.capacity() / 4 > static_cast<size_t>(std::max(n, 16)))
    fMembers.reset();  // far more room than this read needs
  // Room for the members at once; a count beyond what the stream can hold is refused
  // by the reads below, so the room asked for stays within the stream's size.
  // Many members are cut from shared blocks, not taken from the heap one by one.
  std::optional<TPoolArena> arena;
  if (n > 16) {
    fMembers.reserve(static_cast<size_t>(std::min<Int64>(n, reader->BytesLeft())));
    arena.emplace(static_cast<size_t>(n));
  }
  // Classes seen to be hierarchical: members take turns among a few. Looked at all four
  // (class records lie a few words apart, so their addresses share a slot if hashed).
  TClass checked[4] = {};
  size_t nextSlot = 0;
  for (Integer i = 0; i < n; ++i) {
    TPmPersistent* obj = reader->ReadObject(nullptr);
    const TClass cls = obj->ClassType();
    if (cls != checked[0] && cls != checked[1] && cls != checked[2] && cls != checked[3]) {
      if (!cls->InheritsFrom(TPmHierarchicalPersistent::StaticClass())) {
        FreeObj(obj);
        RaiseInvalidCast();
      }
      checked[nextSlot++ % std::size(checked)] = cls;
    }
    AddMember(static_cast<TPmHierarchicalPersistent*>(obj));
  }
}

void TPmHierarchicalPersistent::WriteMembers(TPmWriter* writer) {
  const Integer n = Count();
  writer->WriteInteger(n);
  for (Integer i = 0; i < n; ++i) writer->WriteObject(Member(i));
}
