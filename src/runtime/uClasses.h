// Small list classes and list helpers that the data layers share: the sorted list of
// strings with an interface each, the string list that owns its objects, and sorting
// and searching of any indexed list through callbacks.
#pragma once

#include "runtime/iGenericsCollections.h"
#include "runtime/uHelperTObject.h"
#include "runtime/uZOZHashes.h"

enum TPmSeekFlag : uint8_t { sfPartial, sfApprox };
using TPmSeekFlags = uint8_t;  // a set of TPmSeekFlag as bits (1 << flag)

// Negative, zero or positive as item1 sorts before, with or after item2.
using TPmCompareValuesProcObject = TMethodPtr<Integer(const void* item1, const void* item2)>;
// Exchanges the items at i and j of list; must accept i = j.
using TPmListExchangeProc = void (*)(void* list, Integer i, Integer j);
// Compares the items at i and j of list.
using TPmListCompareProc = TMethodPtr<Integer(void* list, Integer i, Integer j)>;
// The item at index of list.
using TPmListGetItemProc = TMethodPtr<void*(void* list, Integer index)>;

// Strings kept sorted, one interface each. The interfaces stay in the order they were
// added; a deleted string's slot becomes nil and is never reused, so object indexes do
// not move until Clear. Strings compare by the locale ignoring case.
class TPmSortedInterfaceList : public TObject {
  PM_CLASS(TPmSortedInterfaceList, TObject)
 public:
  TPmSortedInterfaceList() : TPmSortedInterfaceList(dupError) {}
  explicit TPmSortedInterfaceList(TDuplicates duplicates);
  void BeforeDestruction() override;

  // The object index of the new interface (not the string's position). A refused or
  // ignored string leaves the interface in its slot.
  Integer Add(const String& value, const IPtr<IInterface>& object);
  void Clear();
  void Delete(const String& value);  // nothing when absent
  void Delete(Integer index);
  Integer IndexOf(const String& value) const;
  bool Find(const String& value, Integer& index) const;
  IPtr<IInterface> FindObject(const String& value) const;  // nil when absent
  IPtr<IInterface> FindObjectByKey(Integer index) const;
  Integer Count() const;
  String GetItem(Integer index) const;
  IPtr<IInterface> GetObject(Integer index) const;
  void SetObject(Integer index, const IPtr<IInterface>& value);
  IPtr<IInterface> GetObjectByObjectIndex(Integer index) const;
  // The string must be present.
  Integer GetObjectIndexOf(const String& value) const;

  TObject* ToScriptingInstance() { return ::ToScriptingInstance(this); }
  NativeInt PmToNativeInt() { return ::PmToNativeInt(this); }
  void* ToPointer() { return ::ToPointer(this); }
  Variant ToARCScriptingInstance() { return ::ToARCScriptingInstance(this); }
  Variant ToARCScriptingInstance(const TARCFreeProc& freeProc) { return ::ToARCScriptingInstance(this, freeProc); }

 private:
  IPtr<IPmStrings<Integer>> fValues;  // the data value is the interface's object index
  TInterfaceList* fObjects;
};

// Owns the objects attached to its strings: replacing, deleting and clearing free them;
// moving, exchanging, sorting and replacing a string keep them.
class TPmObjectStringList : public TNRLStringList {
  PM_CLASS(TPmObjectStringList, TNRLStringList)
 public:
  using TNRLStringList::TNRLStringList;
  void BeforeDestruction() override;
  void Clear() override;
  void Delete(Integer index) override;
  // Both positions are checked first, so a move that cannot be done frees nothing.
  void Move(Integer curIndex, Integer newIndex) override;

 protected:
  void PutObject(Integer index, TObject* obj) override;
};

class TPmHashedStringList : public TNRLHashedStringList {
  PM_CLASS(TPmHashedStringList, TNRLHashedStringList)
 public:
  using TNRLHashedStringList::TNRLHashedStringList;
};

namespace uClasses {
// New empty lists; the caller owns them.
TNRLStringList* NewStringList();
TList* NewList();
TObjectList* NewObjectList(bool ownsObjects);

// Sorts the items l..r in place (not stable). What the callbacks raise passes through.
void QuickSortList(Integer l, Integer r, void* list, TPmListExchangeProc exchange, const TPmListCompareProc& compare);
// Binary search of a sorted list: the index of an equal item (the first one the
// bisection meets) with found true, or where key belongs with found false.
Integer BinarySearchList(void* list, const void* key, Integer count, const TPmListGetItemProc& getItem,
                         const TPmCompareValuesProcObject& compare, bool& found);
}  // namespace uClasses
