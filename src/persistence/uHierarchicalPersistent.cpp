#include "persistence/uHierarchicalPersistent.h"

#include <algorithm>

#include "runtime/iGenericsCollectionsFactory.h"
#include "sys/system/Exceptions.h"

PM_CLASS_IMPL(TPmHierarchicalPersistent)

TPmHierarchicalPersistent::TPmHierarchicalPersistent() = default;

TPmHierarchicalPersistent::~TPmHierarchicalPersistent() {
  // Normally done by BeforeDestruction already; this only guards a plain delete.
  if (fOwner) fOwner->Remove(this);
  if (fMembers) {
    IPtr<TMemberList> list = std::move(fMembers);
    const Integer n = list->GetCount();
    for (Integer i = 0; i < n; ++i) {
      TPmHierarchicalPersistent* m = list->GetItem(i);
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

Integer TPmHierarchicalPersistent::Count() const { return fMembers ? fMembers->GetCount() : 0; }

TPmHierarchicalPersistent* TPmHierarchicalPersistent::Member(Integer index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return fMembers->GetItem(index);
}

Integer TPmHierarchicalPersistent::AddMember(TPmHierarchicalPersistent* member) {
  if (member->fOwner) member->fOwner->Remove(member);
  if (!fMembers) fMembers = CFxCollectionsFactory<TPmHierarchicalPersistent*>::NewList();
  const Integer index = fMembers->Add(member);
  member->fOwner = this;
  return index;
}

void TPmHierarchicalPersistent::Delete(Integer index) {
  if (index < 0 || index >= Count()) return;
  FreeObj(fMembers->GetItem(index));
}

void TPmHierarchicalPersistent::Remove(TPmHierarchicalPersistent* member) {
  if (!fMembers || fMembers->Remove(member) < 0) return;
  member->fOwner = nullptr;
}

void TPmHierarchicalPersistent::MoveMember(Integer curIndex, Integer newIndex) {
  PM_ASSERT(fMembers != nullptr);
  PM_ASSERT(curIndex >= 0 && curIndex < Count());
  PM_ASSERT(newIndex >= 0 && newIndex < Count());
  fMembers->Move(curIndex, newIndex);
}

void TPmHierarchicalPersistent::SortMembers(const TPmHierarchicalComparer& comparer) {
  if (!fMembers) return;
  fMembers->Sort(Generics::TComparer<TPmHierarchicalPersistent*>::Construct(
      [&](TPmHierarchicalPersistent* const& a, TPmHierarchicalPersistent* const& b) { return comparer(a, b); }));
}

void TPmHierarchicalPersistent::ClearMembers() {
  if (!fMembers) return;
  IPtr<TMemberList> list = std::move(fMembers);
  // Each member finds its owner without a list, so its own Remove does nothing.
  const Integer n = list->GetCount();
  for (Integer i = 0; i < n; ++i) FreeObj(list->GetItem(i));
}

void TPmHierarchicalPersistent::Clear() {
  ClearData();
  ClearMembers();
}

void TPmHierarchicalPersistent::ReadMembers(TPmReader* reader) {
  ClearMembers();
  const Integer n = reader->ReadInteger();
  // Room for the members at once; a count beyond what the stream can hold is refused
  // by the reads below, so the room asked for stays within the stream's size.
  if (n > 16) {
    if (!fMembers) fMembers = CFxCollectionsFactory<TPmHierarchicalPersistent*>::NewList();
    fMembers->SetCapacity(static_cast<Integer>(std::min<Int64>(n, reader->BytesLeft())));
  }
  for (Integer i = 0; i < n; ++i) {
    TPmPersistent* obj = reader->ReadObject(nullptr);
    if (!obj->InheritsFrom(TPmHierarchicalPersistent::StaticClass())) {
      FreeObj(obj);
      RaiseInvalidCast();
    }
    AddMember(static_cast<TPmHierarchicalPersistent*>(obj));
  }
}

void TPmHierarchicalPersistent::WriteMembers(TPmWriter* writer) {
  writer->WriteInteger(Count());
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i) writer->WriteObject(fMembers->GetItem(i));
}
