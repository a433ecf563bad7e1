/*
 * Pairs strings with interfaces or owned objects, and sorts and searches indexed lists through
 * callbacks. The sorted list keeps each string with a number that names its interface's slot in a
 * second list, so strings can change position while slots stay put. In the owning list, deleting
 * and clearing go through PutObject, which frees the object it displaces. The sort and search
 * helpers reach the items only through the callbacks they are given.
 */
#include "runtime/uClasses.h"

#include "runtime/iGenericsCollectionsFactory.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmSortedInterfaceList)
PM_CLASS_IMPL(TPmObjectStringList)
PM_CLASS_IMPL(TPmHashedStringList)

// --- TPmSortedInterfaceList ---

TPmSortedInterfaceList::TPmSortedInterfaceList(TDuplicates duplicates)
    : fValues(CFxCollectionsFactory<Integer>::NewStrings()), fObjects(New<TInterfaceList>()) {
  fValues->SetSorted(true);
  fValues->SetDuplicates(duplicates);
}

void TPmSortedInterfaceList::BeforeDestruction() {
  FreeAndNil(fObjects);
  fValues = nullptr;
  inherited::BeforeDestruction();
}

Integer TPmSortedInterfaceList::Add(const String& value, const IPtr<IInterface>& object) {
  Integer objectIndex = fObjects->Add(object);
  // The interface goes in first because its slot number is stored with the string. Adding "b" and
  // then "a" gives slots 0 and 1, while the strings stand at positions 1 and 0.
  fValues->AddData(value, objectIndex);
  return objectIndex;
}

void TPmSortedInterfaceList::Clear() {
  // Both lists must be emptied together, since a remaining string would hold the number of a slot
  // that is gone.
  fValues->Clear();
  fObjects->Clear();
}

void TPmSortedInterfaceList::Delete(const String& value) {
  Integer i = IndexOf(value);
  if (i >= 0) Delete(i);
}

void TPmSortedInterfaceList::Delete(Integer index) {
  // The slot number is lost with the string, so the interface is released first. Putting nil
  // rather than removing the slot keeps the other numbers valid.
  fObjects->Put(fValues->GetDataValue(index), nullptr);
  fValues->Delete(index);
}

Integer TPmSortedInterfaceList::IndexOf(const String& value) const { return fValues->IndexOf(value); }

bool TPmSortedInterfaceList::Find(const String& value, Integer& index) const {
  // For an absent string index becomes -1, not the place where it could be inserted.
  index = IndexOf(value);
  return index != -1;
}

IPtr<IInterface> TPmSortedInterfaceList::FindObject(const String& value) const {
  Integer i = IndexOf(value);
  return i < 0 ? nullptr : GetObject(i);
}

// The lookup goes by text, so among equal strings it gives the interface of the one IndexOf finds,
// not necessarily the one at index.
IPtr<IInterface> TPmSortedInterfaceList::FindObjectByKey(Integer index) const { return FindObject(GetItem(index)); }

Integer TPmSortedInterfaceList::Count() const { return fValues->GetCount(); }

String TPmSortedInterfaceList::GetItem(Integer index) const { return fValues->GetString(index); }

IPtr<IInterface> TPmSortedInterfaceList::GetObject(Integer index) const {
  return fObjects->Get(fValues->GetDataValue(index));
}

void TPmSortedInterfaceList::SetObject(Integer index, const IPtr<IInterface>& value) {
  fObjects->Put(fValues->GetDataValue(index), value);
}

// Takes a slot number as returned by Add, not a string's position.
IPtr<IInterface> TPmSortedInterfaceList::GetObjectByObjectIndex(Integer index) const { return fObjects->Get(index); }

Integer TPmSortedInterfaceList::GetObjectIndexOf(const String& value) const {
  return fValues->GetDataValue(IndexOf(value));
}

// --- TPmObjectStringList ---

void TPmObjectStringList::PutObject(Integer index, TObject* obj) {
  TObject* old = GetObject(index);
  // Storing the same object again must stop here, or the object still in the list would be freed.
  if (old == obj) return;
  inherited::PutObject(index, obj);
  // Freed only after the slot holds its new value, so the list does not point at a dead object
  // while the destructor runs.
  FreeObj(old);
}

void TPmObjectStringList::Delete(Integer index) {
  // The object must go first: once the string is removed, its index no longer leads to it.
  PutObject(index, nullptr);
  inherited::Delete(index);
}

void TPmObjectStringList::Clear() {
  for (Integer i = 0; i < Count(); ++i) PutObject(i, nullptr);
  inherited::Clear();
}

void TPmObjectStringList::Move(Integer curIndex, Integer newIndex) {
  if (curIndex == newIndex) return;
  if (Sorted()) Error(u"Operation not allowed on sorted list", 0);
  for (Integer i : {curIndex, newIndex})
    if (i < 0 || i >= Count()) IndexError(i);
  TUpdateBracket updating(*this);
  String s = Strings(curIndex);
  TObject* obj = GetObject(curIndex);
  // The slot is emptied without freeing: the object travels with its string.
  inherited::PutObject(curIndex, nullptr);
  inherited::Delete(curIndex);
  // newIndex is the final position, counted after the removal. Moving 0 to 2 in A, B, C leaves B,
  // C and then inserts at the end, giving B, C, A.
  InsertObject(newIndex, s, obj);
}

void TPmObjectStringList::BeforeDestruction() {
  // The handlers are detached first so that clearing does not call out from a list that is being
  // destroyed.
  OnChange = nullptr;
  OnChanging = nullptr;
  Clear();
  inherited::BeforeDestruction();
}

// --- List helpers ---

namespace uClasses {

TNRLStringList* NewStringList() { return New<TNRLStringList>(); }
TList* NewList() { return New<TList>(); }
TObjectList* NewObjectList(bool ownsObjects) { return New<TObjectList>(ownsObjects); }

namespace {
// The scans stay inside l..r whatever the comparison answers; the smaller part is
// sorted by recursion, so the depth stays logarithmic.
void QuickSortRange(Integer l, Integer r, void* list, TPmListExchangeProc exchange,
                    const TPmListCompareProc& compare) {
  while (l < r) {
    // Adding as unsigned avoids signed overflow for large indexes. The pivot is kept as an index
    // because the comparison takes positions, not values.
    Integer i = l, j = r, p = static_cast<Integer>((static_cast<uint32_t>(l) + static_cast<uint32_t>(r)) >> 1);
    do {
      while (i < r && compare(list, i, p) < 0) ++i;
      while (j > l && compare(list, j, p) > 0) --j;
      if (i <= j) {
        // For 3, 1, 2 the pivot is index 1; the scans stop at 0 and 1, the exchange gives 1, 3, 2
        // and the pivot index becomes 0. When i = j the item is exchanged with itself, and the
        // steps below still move both indexes so the loop can end.
        exchange(list, i, j);
        // The pivot index follows the exchanged item.
        if (p == i)
          p = j;
        else if (p == j)
          p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - l < r - i) {
      if (l < j) QuickSortRange(l, j, list, exchange, compare);
      l = i;
    } else {
      if (i < r) QuickSortRange(i, r, list, exchange, compare);
      r = j;
    }
  }
}
}  // namespace

void QuickSortList(Integer l, Integer r, void* list, TPmListExchangeProc exchange, const TPmListCompareProc& compare) {
  // Both callbacks are checked before any item moves, even when the range is empty.
  if (!exchange) throw EArgumentNilException(u"AExchange");
  if (!compare) throw EArgumentNilException(u"ACompare");
  QuickSortRange(l, r, list, exchange, compare);
}

Integer BinarySearchList(void* list, const void* key, Integer count, const TPmListGetItemProc& getItem,
                         const TPmCompareValuesProcObject& compare, bool& found) {
  if (!getItem) throw EArgumentNilException(u"AGetItem");
  if (!compare) throw EArgumentNilException(u"ACompare");
  found = false;
  // A count of 0 makes hi -1, so the loop is skipped and the result is position 0, not found.
  Integer lo = 0, hi = count - 1;
  while (lo <= hi) {
    Integer mid = static_cast<Integer>((static_cast<uint32_t>(lo) + static_cast<uint32_t>(hi)) >> 1);
    // The item is the first argument and the key the second, and the list must already be sorted
    // by this same comparison.
    Integer c = compare(getItem(list, mid), key);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // With hi already at mid - 1, this ends the loop and returns the match. In 10, 20, 30, 40
        // the key 30 gives index 2 as found; 25 also gives 2, but as the place to insert.
        lo = mid;
      }
    }
  }
  return lo;
}

}  // namespace uClasses
