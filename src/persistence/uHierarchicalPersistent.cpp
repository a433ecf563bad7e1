#include "persistence/uHierarchicalPersistent.h"

#include <algorithm>

#include "sys/system/Exceptions.h"

PM_CLASS_IMPL(TPmHierarchicalPersistent)

TPmHierarchicalPersistent::~TPmHierarchicalPersistent() {
  // Normally done by BeforeDestruction already; this only guards a plain delete.
  if (fOwner) fOwner->Remove(this);
  if (fMembers) {
    std::unique_ptr<TMemberList> list = std::move(fMembers);
    for (auto* m : *list) {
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

TPmHierarchicalPersistent* TPmHierarchicalPersistent::Member(Integer index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return (*fMembers)[static_cast<size_t>(index)];
}

Integer TPmHierarchicalPersistent::AddMember(TPmHierarchicalPersistent* member) {
  if (member->fOwner) member->fOwner->Remove(member);
  if (!fMembers) fMembers = std::make_unique<TMemberList>();
  fMembers->push_back(member);
  member->fOwner = this;
  return static_cast<Integer>(fMembers->size() - 1);
}

void TPmHierarchicalPersistent::Delete(Integer index) {
  if (index < 0 || index >= Count()) return;
  FreeObj((*fMembers)[static_cast<size_t>(index)]);
}

void TPmHierarchicalPersistent::Remove(TPmHierarchicalPersistent* member) {
  if (!fMembers) return;
  auto it = std::find(fMembers->begin(), fMembers->end(), member);
  if (it == fMembers->end()) return;
  fMembers->erase(it);
  member->fOwner = nullptr;
}

void TPmHierarchicalPersistent::MoveMember(Integer curIndex, Integer newIndex) {
  PM_ASSERT(fMembers != nullptr);
  PM_ASSERT(curIndex >= 0 && curIndex < Count());
  PM_ASSERT(newIndex >= 0 && newIndex < Count());
  auto& list = *fMembers;
  TPmHierarchicalPersistent* m = list[static_cast<size_t>(curIndex)];
  list.erase(list.begin() + curIndex);
  list.insert(list.begin() + newIndex, m);
}

void TPmHierarchicalPersistent::SortMembers(const TPmHierarchicalComparer& comparer) {
  if (!fMembers) return;
  std::sort(fMembers->begin(), fMembers->end(),
            [&](TPmHierarchicalPersistent* a, TPmHierarchicalPersistent* b) { return comparer(a, b) < 0; });
}

void TPmHierarchicalPersistent::ClearMembers() {
  if (!fMembers) return;
  std::unique_ptr<TMemberList> list = std::move(fMembers);
  // Each member finds its owner without a list, so its own Remove does nothing.
  for (auto* m : *list) FreeObj(m);
}

void TPmHierarchicalPersistent::Clear() {
  ClearData();
  ClearMembers();
}

void TPmHierarchicalPersistent::ReadMembers(TPmReader* reader) {
  ClearMembers();
  const Integer n = reader->ReadInteger();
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
  if (!fMembers) return;
  for (auto* m : *fMembers) writer->WriteObject(m);
}
