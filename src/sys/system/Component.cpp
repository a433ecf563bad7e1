/*
 * Implements trees of owned components and ordered collections with batched change reports. An
 * owner frees its components when it goes, and insertions and removals are announced down the tree
 * through Notification; components with different owners link mutually through FreeNotification to
 * hear of each other's end. Joining an owner or collection waits for AfterConstruction and leaving
 * happens in BeforeDestruction, while virtual calls still reach the descendant; the destructors
 * only drop links that remain. Collections report through Update, which is held back while the
 * update count is above zero.
 */
#include "sys/system/Component.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPersistent)
PM_CLASS_IMPL(TComponent)
PM_CLASS_IMPL(TCollectionItem)
PM_CLASS_IMPL(TCollection)
PM_CLASS_IMPL(TOwnedCollection)

// --- TPersistent ---

void TPersistent::Assign(TPersistent* source) {
  // The source gets the first say, because it may know how to write itself into this object; its
  // default AssignTo comes back with an error that names both classes.
  if (source)
    source->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* dest) { dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* source) {
  String sourceName = source ? source->ClassName() : String(u"nil");
  throw EConvertError(u"Cannot assign a " + sourceName + u" to a " + ClassName());
}

String TPersistent::GetNamePath() {
  String result = ClassName();
  // An owned persistent's path is its owner's (TCollection and components refine it).
  return result;
}

// --- TComponent ---

namespace {
// Only ASCII counts: "Edit1" passes, "1Edit" and an accented letter do not.
bool IsValidIdent(const String& s) {
  if (s.empty()) return false;
  auto alpha = [](Char c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; };
  if (!alpha(s[0])) return false;
  for (Char c : s)
    if (!alpha(c) && !(c >= u'0' && c <= u'9')) return false;
  return true;
}
}  // namespace

// The owner is only remembered here; until AfterConstruction the component is not in its list and
// ComponentIndex answers -1.
TComponent::TComponent(TComponent* owner) : fOwner(owner) {}

TComponent::~TComponent() {
  // BeforeDestruction has done the work; this covers a plain delete.
  for (TComponent* c : fComponents) c->fOwner = nullptr;
  for (TComponent* c : fFreeNotifies) c->RemoveNotification(this);
  // Remove, not RemoveComponent: no notification may go out for an object whose descendant part is
  // already destroyed.
  if (fOwner) fOwner->Remove(this);
}

void TComponent::AfterConstruction() {
  inherited::AfterConstruction();
  if (TComponent* owner = fOwner) {
    // Cleared first, or InsertComponent would take the component for one already owned and
    // announce a removal before the insertion. If the insertion is refused, the component stays
    // without an owner.
    fOwner = nullptr;
    owner->InsertComponent(this);
  }
}

void TComponent::BeforeDestruction() {
  // The whole subtree is marked before anything is released, so handlers called by the next steps
  // can see csDestroying. Linked components are told next, then the owned ones go, and the owner
  // is left last.
  if (!(fComponentState & csDestroying)) Destroying();
  RemoveFreeNotifications();
  DestroyComponents();
  if (fOwner) fOwner->RemoveComponent(this);
  inherited::BeforeDestruction();
}

TComponent* TComponent::Components(Integer index) const {
  if (index < 0 || index >= ComponentCount()) throw EListError(u"List index out of bounds (" + IntToStr(index) + u")");
  return fComponents[index];
}

Integer TComponent::ComponentIndex() const {
  if (!fOwner) return -1;
  auto& list = fOwner->fComponents;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<Integer>(it - list.begin());
}

void TComponent::SetComponentIndex(Integer value) {
  if (!fOwner) return;
  auto& list = fOwner->fComponents;
  Integer cur = ComponentIndex();
  if (cur < 0) return;
  // The bound is the size before the erase, so the value is the final position: moving A of A, B,
  // C to 5 clamps to 2 and gives B, C, A.
  value = std::clamp<Integer>(value, 0, static_cast<Integer>(list.size()) - 1);
  list.erase(list.begin() + cur);
  list.insert(list.begin() + value, this);
}

// Searches direct components only, without regard to case. Unnamed components can't be found, so
// several may share an owner.
TComponent* TComponent::FindComponent(const String& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : fComponents)
    if (SameText(c->fName, name)) return c;
  return nullptr;
}

void TComponent::SetName(const String& newName) {
  // An exact comparison, so a change of case alone, "edit1" to "Edit1", is still stored.
  if (fName == newName) return;
  if (!newName.empty() && !IsValidIdent(newName))
    throw EComponentError(u"'" + newName + u"' is not a valid component name");
  if (fOwner)
    fOwner->ValidateRename(this, fName, newName);
  else
    ValidateRename(nullptr, fName, newName);
  fName = newName;
}

void TComponent::ValidateRename(TComponent* component, const String& curName, const String& newName) {
  // Also checked when a named component is inserted, so that no owner holds two of a name.
  TComponent* found = component && !SameText(curName, newName) ? FindComponent(newName) : nullptr;
  if (found && found != component)
    throw EComponentError(u"A component named " + newName + u" already exists");
  // While designing, the name must also be free in the owners further up.
  if ((fComponentState & csDesigning) && fOwner) fOwner->ValidateRename(component, curName, newName);
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component == this) throw EComponentError(u"Invalid component");
  // A cycle of owners would make Notification and BeginLoading recurse without end.
  for (TComponent* o = this; o; o = o->fOwner)
    if (o == component) throw EComponentError(u"A component cannot own one of its owners");
  ValidateInsert(component);
  // The empty current name forces the search for any named component. Both checks come before the
  // old owner is left, so a refused component stays where it was.
  ValidateRename(component, u"", component->fName);
  if (component->fOwner) component->fOwner->RemoveComponent(component);
  Insert(component);
  // A component that joins during loading must carry the flag too, or EndLoading would pass over
  // it.
  if (fComponentState & csLoading) component->fComponentState |= csLoading;
  // Sent after the insertion, so the newcomer hears of it as well.
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (!component || component->fOwner != this) return;
  // Sent while the component is still listed and owned, so it also receives its own removal and
  // handlers can still ask for its owner.
  Notification(component, opRemove);
  Remove(component);
}

void TComponent::Insert(TComponent* component) {
  fComponents.push_back(component);
  component->fOwner = this;
}

void TComponent::Remove(TComponent* component) {
  auto it = std::find(fComponents.begin(), fComponents.end(), component);
  if (it != fComponents.end()) fComponents.erase(it);
  component->fOwner = nullptr;
}

void TComponent::DestroyComponents() {
  while (!fComponents.empty()) {
    TComponent* c = fComponents.back();
    // The owner and the siblings hear of it, so that no reference to it is left.
    RemoveComponent(c);
    if (c->fOwner == this) Remove(c);
    // Already detached, so its BeforeDestruction finds no owner and does not call back into this
    // list.
    FreeObj(c);
  }
}

void TComponent::Destroying() {
  if (fComponentState & csDestroying) return;
  fComponentState |= csDestroying;
  for (TComponent* c : fComponents) c->Destroying();
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component) RemoveFreeNotification(component);
  // Owned components hear of each other through their owner (no free notification
  // between siblings is needed).
  for (size_t i = fComponents.size(); i-- > 0;) {
    // With five components, if the handler at index 4 leaves only two, indexes 3 and 2 are skipped
    // and the walk goes on at 1.
    if (i >= fComponents.size()) continue;  // a handler freed some
    fComponents[i]->Notification(component, operation);
  }
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  // Siblings are not recorded, since their common owner passes the notification on.
  if (!fOwner || component->fOwner != fOwner) {
    if (std::find(fFreeNotifies.begin(), fFreeNotifies.end(), component) == fFreeNotifies.end()) {
      fFreeNotifies.push_back(component);
      // The link is made on both sides. Recording comes before this call, so when the other side
      // calls back, the entry is found and the recursion stops.
      component->FreeNotification(this);
    }
  }
  fComponentState |= csFreeNotification;
}

void TComponent::RemoveNotification(TComponent* component) {
  auto it = std::find(fFreeNotifies.begin(), fFreeNotifies.end(), component);
  if (it != fFreeNotifies.end()) fFreeNotifies.erase(it);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component) return;
  RemoveNotification(component);
  component->RemoveNotification(this);
}

void TComponent::RemoveFreeNotifications() {
  while (!fFreeNotifies.empty()) {
    TComponent* c = fFreeNotifies.back();
    // The entry is taken off both lists before the handler runs, since the handler may change this
    // list itself.
    fFreeNotifies.pop_back();
    c->RemoveNotification(this);
    c->Notification(this, opRemove);
  }
}

void TComponent::SetComponentState(TComponentState set, bool on) {
  if (on)
    fComponentState |= set;
  else
    fComponentState &= ~set;
}

void TComponent::Loaded() { fComponentState &= ~csLoading; }

void TComponent::BeginLoading() {
  fComponentState |= csLoading | csReading;
  for (TComponent* c : fComponents) c->BeginLoading();
}

// csReading is cleared in the whole subtree before the first Loaded runs. Collecting first also
// keeps the walk independent of components that a Loaded handler inserts.
void TComponent::EndLoading() {
  // Loaded in creation order: the root first, then what it owns, depth first.
  std::vector<TComponent*> order;
  std::function<void(TComponent*)> collect = [&](TComponent* c) {
    c->fComponentState &= ~csReading;
    if (c->fComponentState & csLoading) order.push_back(c);
    for (TComponent* child : c->fComponents) collect(child);
  };
  collect(this);
  for (TComponent* c : order) c->Loaded();
}

String TComponent::GetNamePath() { return fName; }

HRESULT TComponent::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

bool TComponent::GetInterface(const TGUID& iid, void** obj) {
  if (iid == IInterface::IID) {
    *obj = static_cast<IInterface*>(this);
    return true;
  }
  return inherited::GetInterface(iid, obj);
}

// --- The virtual constructor with owner ---

namespace {
struct FactoryRegistry {
  std::mutex lock;
  std::map<TClass, TComponentFactory> byClass;
};
FactoryRegistry& Factories() {
  static FactoryRegistry r;
  return r;
}
}  // namespace

void RegisterComponentFactory(TClass cls, TComponentFactory factory) {
  auto& r = Factories();
  std::lock_guard g(r.lock);
  r.byClass[cls] = factory;
}

void UnregisterComponentFactory(TClass cls) {
  auto& r = Factories();
  std::lock_guard g(r.lock);
  r.byClass.erase(cls);
}

// A factory applies to exactly the class it was registered for; a descendant without its own is
// made by Create and inserted afterwards.
TComponent* CreateComponent(TClass cls, TComponent* owner) {
  if (!cls || !cls->InheritsFrom(TComponent::StaticClass())) RaiseInvalidCast();
  TComponentFactory f = nullptr;
  {
    // Only the lookup is locked, so a factory may create further components.
    auto& r = Factories();
    std::lock_guard g(r.lock);
    auto it = r.byClass.find(cls);
    if (it != r.byClass.end()) f = it->second;
  }
  if (f) return f(owner);
  TComponent* c = static_cast<TComponent*>(cls->Create());
  if (owner) {
    {
      // InsertComponent can refuse, for instance over a duplicate name; the new component is then
      // freed before the exception leaves.
      TScopeExit undo([&] { FreeObj(c); });
      owner->InsertComponent(c);
      undo.Dismiss();
    }
  }
  return c;
}

// --- TCollectionItem ---

TCollectionItem::TCollectionItem(TCollection* collection) : fPendingCollection(collection) {}

void TCollectionItem::AfterConstruction() {
  inherited::AfterConstruction();
  if (TCollection* c = fPendingCollection) {
    // Kept apart from fCollection, because SetCollection does nothing when the collection is
    // already the current one.
    fPendingCollection = nullptr;
    SetCollection(c);
  }
}

void TCollectionItem::BeforeDestruction() {
  // Takes the item out of its list, so freeing an item is enough to remove it.
  SetCollection(nullptr);
  inherited::BeforeDestruction();
}

void TCollectionItem::SetCollection(TCollection* value) {
  if (fCollection == value) return;
  if (fCollection) fCollection->RemoveItem(this);
  if (value) value->InsertItem(this);
}

Integer TCollectionItem::Index() const {
  if (!fCollection) return -1;
  auto& items = fCollection->fItems;
  auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : static_cast<Integer>(it - items.begin());
}

void TCollectionItem::SetIndex(Integer value) {
  Integer cur = Index();
  if (cur >= 0 && cur != value) {
    fCollection->Move(cur, value);
  }
}

String TCollectionItem::DisplayName() const { return ClassName(); }

void TCollectionItem::SetDisplayName(const String&) { Changed(false); }

String TCollectionItem::GetNamePath() {
  if (!fCollection) return ClassName();
  // The third item of a collection with the path "Grid1.Columns" answers "Grid1.Columns[2]".
  return fCollection->GetNamePath() + u"[" + IntToStr(Index()) + u"]";
}

void TCollectionItem::Changed(bool allItems) {
  // During an update the single item is not remembered; EndUpdate later reports the collection as
  // a whole with a null item.
  if (fCollection && fCollection->fUpdateCount == 0) fCollection->Update(allItems ? nullptr : this);
}

TPersistent* TCollectionItem::GetOwner() { return fCollection; }

// --- TCollection ---

TCollection::TCollection(TClass itemClass) : fItemClass(itemClass) {}

TCollection::~TCollection() {
  for (TCollectionItem* item : fItems) item->fCollection = nullptr;
}

void TCollection::BeforeDestruction() {
  // Starting from 1, the balanced begin and end of an update inside Clear never bring the count
  // back to zero.
  fUpdateCount = 1;  // no Update calls while the items go
  Clear();
  inherited::BeforeDestruction();
}

TCollectionItem* TCollection::Items(Integer index) const {
  if (index < 0 || index >= Count()) throw EArgumentOutOfRangeException();
  return fItems[index];
}

TCollectionItem* TCollection::Add() {
  TObject* obj = fItemClass->Create();
  auto* item = dynamic_cast<TCollectionItem*>(obj);
  if (!item) {
    FreeObj(obj);
    RaiseInvalidCast();
  }
  // Create takes no collection, so the item is attached here; cnAdded and any Update have gone out
  // by the time Added runs.
  item->SetCollection(this);
  Added(item);
  return item;
}

TCollectionItem* TCollection::Insert(Integer index) {
  TCollectionItem* item = Add();
  // The item is appended first and then moved, so cnAdded sees it at the end. An index out of
  // range is clamped, not refused.
  item->SetIndex(index);
  return item;
}

void TCollection::Delete(Integer index) {
  TCollectionItem* item = Items(index);
  // Sent while the item is intact and listed; FreeObj then leads through RemoveItem to
  // cnExtracting. Clear frees directly and sends only the latter.
  Notify(item, Classes::cnDeleting);
  FreeObj(item);
}

void TCollection::Clear() {
  if (fItems.empty()) return;
  TUpdateBracket updating(*this);
  while (!fItems.empty()) FreeObj(fItems.back());
}

TCollectionItem* TCollection::FindItemID(Integer id) const {
  for (TCollectionItem* item : fItems)
    if (item->fID == id) return item;
  return nullptr;
}

void TCollection::Exchange(Integer index1, Integer index2) {
  // Called for the range checks alone, before anything is swapped.
  Items(index1);
  Items(index2);
  std::swap(fItems[index1], fItems[index2]);
  Changed();
}

void TCollection::Move(Integer curIndex, Integer newIndex) {
  TCollectionItem* item = Items(curIndex);
  newIndex = std::clamp<Integer>(newIndex, 0, Count() - 1);
  fItems.erase(fItems.begin() + curIndex);
  fItems.insert(fItems.begin() + newIndex, item);
  Changed();
}

void TCollection::BeginUpdate() { ++fUpdateCount; }

void TCollection::EndUpdate() {
  // An EndUpdate without a matching begin is ignored, and only the outermost one reports.
  if (fUpdateCount > 0 && --fUpdateCount == 0) Changed();
}

void TCollection::Changed() {
  if (fUpdateCount == 0) Update(nullptr);
}

void TCollection::Assign(TPersistent* source) {
  auto* src = dynamic_cast<TCollection*>(source);
  if (!src) {
    inherited::Assign(source);
    return;
  }
  TUpdateBracket updating(*this);
  Clear();
  // The new items are of this collection's item class and get fresh ids; each copies its contents
  // through its own Assign.
  for (TCollectionItem* item : src->fItems) Add()->Assign(item);
}

String TCollection::GetNamePath() {
  TPersistent* owner = GetOwner();
  if (!owner) return ClassName();
  String name = owner->GetNamePath();
  if (name.empty()) return ClassName();
  String prop = GetPropName();
  return prop.empty() ? name : name + u"." + prop;
}

void TCollection::InsertItem(TCollectionItem* item) {
  fItems.push_back(item);
  item->fCollection = this;
  // Removal and Clear leave the counter alone, so an id is not given out again and, unlike the
  // index, survives moves.
  item->fID = fNextID++;
  Notify(item, Classes::cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
  // The item is still listed here, so a handler can read its index.
  Notify(item, Classes::cnExtracting);
  auto it = std::find(fItems.begin(), fItems.end(), item);
  if (it != fItems.end()) fItems.erase(it);
  item->fCollection = nullptr;
  Changed();
}
