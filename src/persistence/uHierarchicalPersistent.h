// A streamable object that owns an ordered list of members of its own kind, each
// knowing its owner; the members are written and read with it.
#pragma once

#include <functional>

#include "persistence/uPersistent.h"

template <class T>
struct IPmList;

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

  Integer Count() const;
  TPmHierarchicalPersistent* Owner() const { return fOwner; }
  TPmHierarchicalPersistent* Member(Integer index) const;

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
  void ReadMembers(TPmReader* reader);
  void WriteMembers(TPmWriter* writer);

 private:
  using TMemberList = IPmList<TPmHierarchicalPersistent*>;
  TPmHierarchicalPersistent* fOwner = nullptr;
  IPtr<TMemberList> fMembers;  // null until the first member
};
