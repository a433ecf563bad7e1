// The persistent and component classes: assignment between persistent objects, the
// ownership tree of components (the owner frees what it owns), names unique per owner,
// free notifications and the loading bracket; collections of items.
#pragma once

#include <functional>
#include <vector>

#include "sys/system/Exceptions.h"
#include "sys/system/Interfaces.h"

class TPersistent : public TObject {
  PM_CLASS(TPersistent, TObject)
 public:
  // Copies from source through source->AssignTo(this); raises EConvertError
  // "Cannot assign a %s to a %s" when neither side knows the other.
  virtual void Assign(TPersistent* source);
  virtual String GetNamePath();

 protected:
  virtual void AssignTo(TPersistent* dest);
  virtual TPersistent* GetOwner() { return nullptr; }
  [[noreturn]] void AssignError(TPersistent* source);
};

enum TOperation { opInsert, opRemove };

// ComponentState flags (a bit set).
using TComponentState = uint32_t;
constexpr TComponentState csLoading = 1u << 0;
constexpr TComponentState csReading = 1u << 1;
constexpr TComponentState csWriting = 1u << 2;
constexpr TComponentState csDestroying = 1u << 3;
constexpr TComponentState csDesigning = 1u << 4;
constexpr TComponentState csAncestor = 1u << 5;
constexpr TComponentState csUpdating = 1u << 6;
constexpr TComponentState csFixups = 1u << 7;
constexpr TComponentState csFreeNotification = 1u << 8;
constexpr TComponentState csInline = 1u << 9;
constexpr TComponentState csDesignInstance = 1u << 10;

class TComponent;
using TGetChildProc = std::function<void(TComponent* child)>;

// Components answer interface queries from their interface table without counting: the
// owner (or whoever frees it) decides their lifetime, never a reference.
class TComponent : public TPersistent, public IInterface {
  PM_CLASS(TComponent, TPersistent)
 public:
  // The owner takes the component in AfterConstruction (New<T> runs it), so the owner's
  // Notification sees the finished object.
  explicit TComponent(TComponent* owner = nullptr);
  ~TComponent() override;
  void AfterConstruction() override;
  // Frees owned components, tells the free-notification partners and leaves the owner.
  void BeforeDestruction() override;

  TComponent* Owner() const { return fOwner; }
  Integer ComponentCount() const { return static_cast<Integer>(fComponents.size()); }
  TComponent* Components(Integer index) const;  // EListError out of range
  Integer ComponentIndex() const;               // -1 without owner
  void SetComponentIndex(Integer value);
  // Case-insensitive; null when no owned component has that name.
  TComponent* FindComponent(const String& name) const;

  const String& Name() const { return fName; }
  virtual void SetName(const String& newName);
  NativeInt Tag() const { return fTag; }
  void SetTag(NativeInt value) { fTag = value; }
  TComponentState ComponentState() const { return fComponentState; }

  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  void DestroyComponents();
  void Destroying();

  // After this, `component` being freed calls this->Notification(component, opRemove)
  // (and the other way round).
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  // The loading bracket: csLoading on the component and what it owns, then Loaded.
  void BeginLoading();
  void EndLoading();

  virtual void GetChildren(const TGetChildProc& proc, TComponent* root) {}
  virtual void SetChildOrder(TComponent* child, Integer order) {}
  // The component a streamed child belongs to (its parent control, its tree node); a plain
  // component has none.
  virtual TComponent* GetParentComponent() { return nullptr; }
  virtual bool HasParent() { return false; }
  // The reader hands a child to its parent through this; a plain component ignores it.
  virtual void SetParentComponent(TComponent* value) {}
  String GetNamePath() override;

  // IInterface without counting.
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  Integer _AddRef() override { return -1; }
  Integer _Release() override { return -1; }
  bool GetInterface(const TGUID& iid, void** obj) override;

 protected:
  virtual void Notification(TComponent* component, TOperation operation);
  virtual void Loaded();
  virtual void ValidateRename(TComponent* component, const String& curName, const String& newName);
  virtual void ValidateInsert(TComponent* component) {}
  void SetComponentState(TComponentState set, bool on);
  TPersistent* GetOwner() override { return fOwner; }

 private:
  void Insert(TComponent* component);
  void Remove(TComponent* component);
  void RemoveNotification(TComponent* component);
  void RemoveFreeNotifications();

  TComponent* fOwner;
  std::vector<TComponent*> fComponents;
  std::vector<TComponent*> fFreeNotifies;
  String fName;
  NativeInt fTag = 0;
  TComponentState fComponentState = 0;
};

// The virtual constructor with an owner: classes registered with RegisterComponentClass<T>
// are made with their own (owner) constructor; other classes with a default factory are
// made with it and then inserted into the owner.
using TComponentFactory = TComponent* (*)(TComponent* owner);
void RegisterComponentFactory(TClass cls, TComponentFactory factory);
void UnregisterComponentFactory(TClass cls);
// Raises EAbstractError for a class without factory, EInvalidCast for a non-component.
TComponent* CreateComponent(TClass cls, TComponent* owner);

template <class T>
TComponent* pm_ComponentFactory(TComponent* owner) {
  return New<T>(owner);
}
// Registers the class by name (RegisterClass) and its owner constructor.
template <class T>
void RegisterComponentClass() {
  RegisterClass(T::StaticClass());
  RegisterComponentFactory(T::StaticClass(), &pm_ComponentFactory<T>);
}

// --- Collections ---
class TCollection;

// In a namespace of its own: the generic collections have a type of the same name.
namespace Classes {
enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };
}

class TCollectionItem : public TPersistent {
  PM_CLASS(TCollectionItem, TPersistent)
 public:
  explicit TCollectionItem(TCollection* collection = nullptr);
  void BeforeDestruction() override;
  void AfterConstruction() override;

  TCollection* Collection() const { return fCollection; }
  void SetCollection(TCollection* value);
  Integer ID() const { return fID; }
  Integer Index() const;
  virtual void SetIndex(Integer value);
  virtual String DisplayName() const;
  virtual void SetDisplayName(const String& value);
  String GetNamePath() override;

 protected:
  void Changed(bool allItems);
  TPersistent* GetOwner() override;

 private:
  friend class TCollection;
  TCollection* fCollection = nullptr;
  TCollection* fPendingCollection = nullptr;
  Integer fID = 0;
};

class TCollection : public TPersistent {
  PM_CLASS(TCollection, TPersistent)
 public:
  // itemClass needs a default factory (TCollectionItem descendants constructible without
  // arguments).
  explicit TCollection(TClass itemClass = TCollectionItem::StaticClass());
  ~TCollection() override;
  void BeforeDestruction() override;

  TClass ItemClass() const { return fItemClass; }
  Integer Count() const { return static_cast<Integer>(fItems.size()); }
  TCollectionItem* Items(Integer index) const;  // EArgumentOutOfRangeException out of range
  TCollectionItem* Add();
  TCollectionItem* Insert(Integer index);
  void Delete(Integer index);
  void Clear();
  TCollectionItem* FindItemID(Integer id) const;
  void Exchange(Integer index1, Integer index2);
  void Move(Integer curIndex, Integer newIndex);
  void BeginUpdate();
  void EndUpdate();
  Integer UpdateCount() const { return fUpdateCount; }
  // Replaces the items by copies of the source's (item Assign), in one update.
  void Assign(TPersistent* source) override;
  String GetNamePath() override;

 protected:
  friend class TCollectionItem;
  void Changed();
  virtual void Update(TCollectionItem* item) {}
  virtual void Notify(TCollectionItem* item, Classes::TCollectionNotification action) {}
  virtual void Added(TCollectionItem* item) {}
  virtual String GetPropName() { return u""; }

 private:
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);

  TClass fItemClass;
  std::vector<TCollectionItem*> fItems;
  Integer fUpdateCount = 0;
  Integer fNextID = 0;
};

// A collection owned by a persistent object (the owner names its path).
class TOwnedCollection : public TCollection {
  PM_CLASS(TOwnedCollection, TCollection)
 public:
  TOwnedCollection(TPersistent* owner = nullptr, TClass itemClass = TCollectionItem::StaticClass())
      : TCollection(itemClass), fOwner(owner) {}

 protected:
  TPersistent* GetOwner() override { return fOwner; }

 private:
  TPersistent* fOwner;
};
