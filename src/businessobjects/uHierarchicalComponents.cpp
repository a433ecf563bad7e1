/*
 * Keeps ordered trees of components, and tracks a single component that may vanish. Insert and
 * Delete change the child list first and then call SetParent, so the list and the parent link move
 * together and the change hooks see the updated list. Moving, reparenting and freeing a node are
 * built on these two steps. The holder relies on free notifications to drop its pointer in time.
 */
#include "businessobjects/uHierarchicalComponents.h"

#include "runtime/uError.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Controls.h"

PM_CLASS_IMPL(TPmHierarchicalComponent)
PM_CLASS_IMPL(TPmComponentHolder)

namespace {
const Char* const rsInvalidItemIndex = u"Chybný index pro určení položky";
const Char* const rsItemAlreadyInserted = u"Položku není možné opakovaně vložit";
const Char* const rsItemNotFound = u"Položka nebyla nalezena";
}  // namespace

// --- TPmHierarchicalComponent ---

void TPmHierarchicalComponent::BeforeDestruction() {
  // Leaving the parent comes first, so the parent's list doesn't keep a pointer to a node being
  // destroyed.
  if (fParent) fParent->Remove(this);
  Clear();
  fItems.reset();
  inherited::BeforeDestruction();
}

void TPmHierarchicalComponent::Clear() {
  // Each child's destruction takes it out of the list.
  while (Count() > 0) {
    TPmHierarchicalComponent* child = fItems->back();
    FreeObj(child);
    // Normally the child has already removed itself through its parent. If it is still last,
    // popping it here keeps the loop from freeing it twice; only the pointer is compared, the
    // freed object is not touched.
    if (Count() > 0 && fItems->back() == child) fItems->pop_back();
  }
}

void TPmHierarchicalComponent::Insert(Integer index, TPmHierarchicalComponent* item) {
  if (item->fParent) throw PmError(1754, rsItemAlreadyInserted, esSerious);
  // An index equal to Count is allowed and appends, which is how Add works.
  if (index < 0 || index > Count()) RaiseListIndexError(index);
  if (!fItems) fItems = std::make_unique<std::vector<TPmHierarchicalComponent*>>();
  fItems->insert(fItems->begin() + index, item);
  item->SetParent(this);
}

void TPmHierarchicalComponent::Delete(Integer index) {
  if (index < 0 || index >= Count()) throw PmError(1753, rsInvalidItemIndex, esSerious);
  TPmHierarchicalComponent* child = (*fItems)[index];
  fItems->erase(fItems->begin() + index);
  // The child is already out of the list: during BeforeParentChange it still names its old parent,
  // but its ItemIndex is -1.
  child->SetParent(nullptr);
}

void TPmHierarchicalComponent::Remove(TPmHierarchicalComponent* item) {
  Integer index = IndexOf(item);
  if (index < 0) throw PmError(1755, rsItemNotFound, esSerious);
  Delete(index);
}

TPmHierarchicalComponent* TPmHierarchicalComponent::GetItem(Integer index) const {
  // Error 1753 is raised only while no list exists. Once a first child has been inserted the list
  // remains, even when emptied, and a bad index gives the list's index error.
  if (!fItems) throw PmError(1753, rsInvalidItemIndex, esSerious);
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return (*fItems)[index];
}

Integer TPmHierarchicalComponent::IndexOf(TPmHierarchicalComponent* item) const {
  if (!fItems) return -1;
  for (size_t i = 0; i < fItems->size(); ++i)
    if ((*fItems)[i] == item) return static_cast<Integer>(i);
  return -1;
}

void TPmHierarchicalComponent::SetItemIndex(Integer value) {
  if (!fParent) return;
  // The value is the final position, after the node has been taken out. With children A, B, C, D,
  // moving A to 2 leaves B, C, D and inserts at 2, giving B, C, A, D; a value of 9 is clamped to
  // 3.
  value = std::max(0, std::min(value, fParent->Count() - 1));
  if (value == ItemIndex()) return;
  // Remove sets fParent to null, so the parent has to be remembered for the Insert. The parent
  // change hooks therefore run twice for one move.
  TPmHierarchicalComponent* parent = fParent;
  parent->Remove(this);
  parent->Insert(value, this);
}

void TPmHierarchicalComponent::SetParent(TPmHierarchicalComponent* value) {
  if (value == fParent) return;
  BeforeParentChange(value);
  fParent = value;
  AfterParentChange();
}

void TPmHierarchicalComponent::Assign(TPersistent* source) {
  auto* src = dynamic_cast<TPmHierarchicalComponent*>(source);
  if (!src) {
    inherited::Assign(source);
    return;
  }
  if (src == this) return;
  // The copies are made before the children go, so a source inside this subtree is read
  // whole before it is freed.
  std::vector<TPmHierarchicalComponent*> copies;
  TScopeExit freeCopies([&copies] {
    for (TPmHierarchicalComponent* c : copies) FreeObj(c);
  });
  for (Integer i = 0; i < src->Count(); ++i) {
    TPmHierarchicalComponent* child = src->GetItem(i);
    TComponent* made = CreateComponent(child->ClassType(), nullptr);
    auto* copy = dynamic_cast<TPmHierarchicalComponent*>(made);
    if (!copy) {
      FreeObj(made);
      throw EInvalidCast();
    }
    // Listed before its own Assign, so the guard also frees this copy if copying its subtree
    // fails.
    copies.push_back(copy);
    copy->Assign(child);
  }
  // Up to this point a failure leaves the node's existing children untouched.
  freeCopies.Dismiss();
  Clear();
  for (TPmHierarchicalComponent* c : copies) Add(c);
}

void TPmHierarchicalComponent::GetChildren(const TGetChildProc& proc, TComponent* root) {
  for (Integer i = 0; i < Count(); ++i) proc((*fItems)[i]);
}

void TPmHierarchicalComponent::SetChildOrder(TComponent* child, Integer order) {
  if (auto* node = dynamic_cast<TPmHierarchicalComponent*>(child)) node->SetItemIndex(order);
}

void TPmHierarchicalComponent::SetParentComponent(TComponent* value) {
  // Insert refuses an item that has a parent, so the old link goes first. A value that is not a
  // node of this kind leaves the component without a parent.
  if (fParent) fParent->Remove(this);
  if (auto* parent = dynamic_cast<TPmHierarchicalComponent*>(value)) parent->Add(this);
}

// --- TPmComponentHolder ---

void TPmComponentHolder::BeforeDestruction() {
  // Withdraws the free notification, so the watched component doesn't notify a destroyed holder.
  SetComponent(nullptr);
  inherited::BeforeDestruction();
}

void TPmComponentHolder::SetComponent(TComponent* value) {
  if (value == fComponent) return;
  if (fComponent) fComponent->RemoveFreeNotification(this);
  fComponentName.clear();
  fComponent = value;
  fComponentClass = nullptr;
  if (!value) return;
  value->FreeNotification(this);
  fComponentName = value->Name();
  fComponentClass = value->ClassType();
  auto* control = dynamic_cast<TControl*>(value);
  if (!control || !control->Name().empty()) return;
  // For an unnamed control the name and class come from the nearest named parent, while fComponent
  // stays the control itself. An unnamed button on an unnamed panel in a form named Main gives
  // "Main" and the form's class; with no named parent the name stays empty and the class null.
  fComponentClass = nullptr;
  for (TControl* p = control->Parent(); p; p = p->Parent())
    if (!p->Name().empty()) {
      fComponentName = p->Name();
      fComponentClass = p->ClassType();
      return;
    }
}

void TPmComponentHolder::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component && component == fComponent) {
    // The handler runs before the pointer is cleared, so it can still read Component(). The
    // remembered name and class are kept.
    if (OnFreeNotify) OnFreeNotify(this, component);
    fComponent = nullptr;
  }
  inherited::Notification(component, operation);
}
