// The run-time library's untyped lists: the pointer list, the object list that may own
// its objects, and the interface list that locks itself for each operation.
#pragma once

#include <vector>

#include "sys/system/Interfaces.h"
#include "sys/system/SyncObjs.h"

enum TListNotification : uint8_t { lnAdded = 0, lnExtracted = 1, lnDeleted = 2 };

using TListSortCompare = Integer (*)(void* item1, void* item2);

// Index errors raise EListError "List index out of bounds (%d)"; a bad capacity or count
// "List capacity out of bounds (%d)" / "List count out of bounds (%d)".
class TList : public TObject {
  PM_CLASS(TList, TObject)
 public:
  // Removes the items with their notifications while descendants are still whole.
  void BeforeDestruction() override;

  Integer Add(void* item);
  void Insert(Integer index, void* item);
  void Delete(Integer index);
  Integer Remove(void* item);  // the former index, or -1
  void* Extract(void* item);   // null when absent
  void Clear();
  void Exchange(Integer index1, Integer index2);
  void Move(Integer curIndex, Integer newIndex);
  Integer IndexOf(void* item) const;
  void* First() const { return Get(0); }
  void* Last() const { return Get(Count() - 1); }
  void Pack();  // drops the null items
  void Sort(TListSortCompare compare);

  void* Get(Integer index) const;
  void Put(Integer index, void* item);
  Integer Count() const { return static_cast<Integer>(fItems.size()); }
  void SetCount(Integer value);
  Integer Capacity() const { return static_cast<Integer>(fItems.capacity()); }
  void SetCapacity(Integer value);

 protected:
  virtual void Notify(void* ptr, TListNotification action) {}

 private:
  void CheckIndex(Integer index) const;
  std::vector<void*> fItems;
};

// Frees a deleted object when it owns its objects; Extract hands it over.
class TObjectList : public TList {
  PM_CLASS(TObjectList, TList)
 public:
  TObjectList() = default;
  explicit TObjectList(bool ownsObjects) : fOwnsObjects(ownsObjects) {}
  Integer Add(TObject* obj) { return TList::Add(obj); }
  void Insert(Integer index, TObject* obj) { TList::Insert(index, obj); }
  Integer Remove(TObject* obj) { return TList::Remove(obj); }
  TObject* Extract(TObject* obj) { return static_cast<TObject*>(TList::Extract(obj)); }
  Integer IndexOf(TObject* obj) const { return TList::IndexOf(obj); }
  TObject* GetItem(Integer index) const { return static_cast<TObject*>(Get(index)); }
  void SetItem(Integer index, TObject* obj) { Put(index, obj); }
  bool OwnsObjects() const { return fOwnsObjects; }
  void SetOwnsObjects(bool value) { fOwnsObjects = value; }

 protected:
  void Notify(void* ptr, TListNotification action) override;

 private:
  bool fOwnsObjects = true;
};

// Holds counted references; every operation runs under the list's own lock.
class TInterfaceList : public TInterfacedObject {
  PM_CLASS(TInterfaceList, TInterfacedObject)
 public:
  void BeforeDestruction() override;
  Integer Add(const IPtr<IInterface>& item);
  void Insert(Integer index, const IPtr<IInterface>& item);
  void Delete(Integer index);
  Integer Remove(const IPtr<IInterface>& item);
  void Clear();
  void Exchange(Integer index1, Integer index2);
  Integer IndexOf(const IPtr<IInterface>& item);
  IPtr<IInterface> First() { return Get(0); }
  IPtr<IInterface> Last();
  IPtr<IInterface> Get(Integer index);
  void Put(Integer index, const IPtr<IInterface>& item);
  Integer Count();
  void SetCount(Integer value);
  // Holds the lock across several operations; pair every Lock with Unlock.
  void Lock() { fLock.Enter(); }
  void Unlock() { fLock.Leave(); }

 private:
  void CheckIndex(Integer index) const;
  TCriticalSection fLock;
  std::vector<IPtr<IInterface>> fItems;
};
