// A streamable object that owns an ordered list of members of its own kind, each
// knowing its owner; the members are written and read with it.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "persistence/uPersistent.h"

class TPmHierarchicalPersistent;

// Orders two members: negative, zero or positive.
using TPmHierarchicalComparer = std::function<Integer(TPmHierarchicalPersistent*, TPmHierarchicalPersistent*)>;

class TPmHierarchicalPersistent : public TPmPersistent {
  PM_CLASS(TPmHierarchicalPersistent, TPmPersistent)
 public:
  TPmHierarchicalPersistent();
  ~TPmHierarchicalPersistent() override;
  // Leaves the owner's list, then clears (frees the members).
  void BeforeDestruction() override;

  // Inline: row copies ask them for every value.
  Integer Count() const { return static_cast<Integer>(fMembers.size()); }
  TPmHierarchicalPersistent* Owner() const { return fOwner; }
  TPmHierarchicalPersistent* Member(Integer index) const {
    if (index < 0 || index >= Count()) RaiseMemberIndexError(index);
    return fMembers[static_cast<size_t>(index)];
  }
  // The Count members in order, for loops that have checked their indexes (nil when empty).
  TPmHierarchicalPersistent* const* Members() const { return fMembers.begin(); }
  // A reader's mark that it found the members' order, classes and names as it expects (0:
  // none). Any change of the member list or of a member's name clears it, so a reader that
  // finds its own mark may skip those checks. Relaxed atomics: readers on other threads may
  // mark a tree at the same time.
  uint32_t ShapeMark() const { return std::atomic_ref<uint32_t>(fShapeMark).load(std::memory_order_relaxed); }
  void SetShapeMark(uint32_t mark) const {
    std::atomic_ref<uint32_t>(fShapeMark).store(mark, std::memory_order_relaxed);
  }

  // Frees the member at index; an index out of range does nothing.
  void Delete(Integer index);
  // Takes member out of the list without freeing it; the caller then owns it.
  void Remove(TPmHierarchicalPersistent* member);
  // Asserts that both indexes are valid.
  void MoveMember(Integer curIndex, Integer newIndex);
  // Not stable; stays inside the list whatever the comparer answers.
  void SortMembers(const TPmHierarchicalComparer& comparer);

  virtual void ClearData() {}
  virtual void ClearMembers();
  void Clear() override;

 protected:
  // Appends member (taking it from its previous owner, this one included); returns its index.
  Integer AddMember(TPmHierarchicalPersistent* member);
  // Reading again reuses each member whose class is the one read, when both this object
  // and the member answer ReadsInPlace; the others are freed and made anew.
  void ReadMembers(TPmReader* reader);
  void WriteMembers(TPmWriter* writer);
  // True only for a class whose ClearData followed by ReadData leaves the object as a new
  // one read from the stream, and whose ClearMembers is this class's.
  virtual bool ReadsInPlace() const { return false; }

 private:
  [[noreturn]] static void RaiseMemberIndexError(Integer index);
  void ReadMembersInPlace(TPmReader* reader);
  // Frees the members from index on, taking them out of the list.
  void FreeMembersFrom(size_t index);

  // The members in one block, their count and room at its head: a tree reaches a member in
  // one load, and a leaf pays only for the pointer. A tree of 100,000 members is read member
  // by member.
  class TMemberList {
   public:
    TMemberList() = default;
    TMemberList(TMemberList&& other) noexcept : fBlock(other.fBlock) { other.fBlock = nullptr; }
    TMemberList& operator=(TMemberList&& other) noexcept;
    ~TMemberList() { reset(); }
    // True once the list has a block (it may be empty).
    explicit operator bool() const { return fBlock != nullptr; }
    size_t size() const { return fBlock ? fBlock->Size : 0; }
    size_t capacity() const { return fBlock ? fBlock->Capacity : 0; }
    bool empty() const { return size() == 0; }
    TPmHierarchicalPersistent** begin() const { return fBlock ? fBlock->Items() : nullptr; }
    TPmHierarchicalPersistent** end() const { return begin() + size(); }
    TPmHierarchicalPersistent*& operator[](size_t index) const { return fBlock->Items()[index]; }
    TPmHierarchicalPersistent* back() const { return fBlock->Items()[fBlock->Size - 1]; }
    void push_back(TPmHierarchicalPersistent* member);
    void pop_back() { --fBlock->Size; }
    void erase(size_t index);
    void insert(size_t index, TPmHierarchicalPersistent* member);
    void clear() {
      if (fBlock) fBlock->Size = 0;
    }
    void reserve(size_t room);
    void shrink_to_fit();
    // Frees the block.
    void reset();

   private:
    struct TBlock {
      uint32_t Size;
      uint32_t Capacity;
      TPmHierarchicalPersistent** Items() { return reinterpret_cast<TPmHierarchicalPersistent**>(this + 1); }
    };
    void Resize(size_t room);
    TBlock* fBlock = nullptr;
  };
  bool fKeepRoom = false;  // ClearMembers keeps the emptied list; first, to fill the base's padding

 protected:
  // Bytes of this object's padding for small fields of the descendants, so that their own
  // fields follow without a gap (a parameter's kind, an integer's full-width flag).
  uint8_t fSmall[2] = {};
  // A member's name changed: its owner's mark no longer holds.
  void MemberNameChanged() const {
    if (fOwner) fOwner->SetShapeMark(0);
  }

 private:
  // In the padding before fOwner: a tree's size stays as it was.
  alignas(4) mutable uint32_t fShapeMark = 0;
  TPmHierarchicalPersistent* fOwner = nullptr;
  TMemberList fMembers;  // no block until the first member
};
