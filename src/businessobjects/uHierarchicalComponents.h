// Components that form ordered trees of their own kind (edited in the component tree view),
// and a holder of a component that may be freed at any time.
#pragma once

#include <vector>

#include "sys/system/Component.h"
#include "sys/system/Method.h"

class TPmHierarchicalComponent;
using TPmHierarchicalComponentClass = TClass;
using TPmHierarchicalComponentClassArray = std::vector<TPmHierarchicalComponentClass>;

// The children are not owned through the owner mechanism: a node frees its children itself
// when it is cleared or freed, and a freed child leaves its parent.
class TPmHierarchicalComponent : public TComponent {
  PM_CLASS(TPmHierarchicalComponent, TComponent)
 public:
  explicit TPmHierarchicalComponent(TComponent* owner = nullptr) : TComponent(owner) {}
  void BeforeDestruction() override;

  // A node copies the whole subtree of another node: new children of the same classes,
  // made through their virtual constructors without owner, each assigned from its source.
  void Assign(TPersistent* source) override;

  void Add(TPmHierarchicalComponent* item) { Insert(Count(), item); }
  // 1754 when the item already has a parent; the list's index error outside 0..Count.
  void Insert(Integer index, TPmHierarchicalComponent* item);
  // Takes the child out without freeing it; 1753 for an index outside the children.
  void Delete(Integer index);
  // 1755 when the item is not a child.
  void Remove(TPmHierarchicalComponent* item);
  TPmHierarchicalComponent* GetItem(Integer index) const;
  Integer IndexOf(TPmHierarchicalComponent* item) const;

  Integer Count() const { return fItems ? static_cast<Integer>(fItems->size()) : 0; }
  // The position within the parent, -1 without one; setting it clamps to the parent's children.
  Integer ItemIndex() const { return fParent ? fParent->IndexOf(const_cast<TPmHierarchicalComponent*>(this)) : -1; }
  void SetItemIndex(Integer value);
  TPmHierarchicalComponent* Parent() const { return fParent; }

  virtual void BeforeParentChange(TPmHierarchicalComponent* newParent) {}
  virtual void AfterParentChange() {}
  // Frees the children, the last first.
  virtual void Clear();
  virtual String GetDisplayName() = 0;
  virtual bool CanAcceptParent(TPmHierarchicalComponent* parent) { return true; }
  virtual Integer GetImageIndex() { return -1; }
  // The classes of children that can be added under this node.
  virtual void AppendChildComponents(TPmHierarchicalComponentClassArray& classes) { classes.clear(); }
  virtual bool CanChangePosition() { return true; }
  virtual bool CanMove(TPmHierarchicalComponent* newParent) { return true; }
  virtual bool CanDelete() { return true; }
  virtual Integer GetStateIndex() { return -1; }

  TComponent* GetParentComponent() override { return fParent; }
  bool HasParent() override { return fParent != nullptr; }
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void SetChildOrder(TComponent* child, Integer order) override;
  void SetParentComponent(TComponent* value) override;

 private:
  void SetParent(TPmHierarchicalComponent* value);

  std::unique_ptr<std::vector<TPmHierarchicalComponent*>> fItems;  // none until the first child
  TPmHierarchicalComponent* fParent = nullptr;
};

using TPmFreeNotifyEvent = TMethodPtr<void(TObject* ASender, TComponent* AComponent)>;

// Holds a component that may be freed at any time and remembers its name (for an unnamed
// control: that of its first named parent) and class, which outlive the component.
class TPmComponentHolder : public TComponent {
  PM_CLASS(TPmComponentHolder, TComponent)
 public:
  explicit TPmComponentHolder(TComponent* owner = nullptr) : TComponent(owner) {}
  void BeforeDestruction() override;

  TComponent* Component() const { return fComponent; }
  void SetComponent(TComponent* value);
  const String& ComponentName() const { return fComponentName; }
  TClass ComponentClass() const { return fComponentClass; }
  TPmFreeNotifyEvent OnFreeNotify;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TComponent* fComponent = nullptr;
  String fComponentName;
  TClass fComponentClass = nullptr;
};
