/*
 * Implements three lists over vectors. TList reports items added, removed or replaced to the
 * virtual Notify once the vector is updated, and TObjectList frees its objects from there when the
 * action is lnDeleted. Clear and a shrinking SetCount end in Delete, so they notify too, whereas
 * Exchange, Move and Sort only reorder and stay silent. TInterfaceList has no notifications; it
 * works under its lock, and Delete, Put, Clear and SetCount move outgoing references into locals
 * that outlive their own guard, because a release may run a destructor.
 */
#include "sys/system/Lists.h"

#include <algorithm>

#include "sys/system/Exceptions.h"
#include "sys/system/QuickSort.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TList)
PM_CLASS_IMPL(TObjectList)
PM_CLASS_IMPL(TInterfaceList)

namespace {
[[noreturn]] void RaiseListError(const char16_t* what, Int64 value) {
  throw EListError(String(u"List ") + what + u" out of bounds (" + IntToStr(value) + u")");
}
}  // namespace

void TList::CheckIndex(Integer index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
}

void TList::BeforeDestruction() {
  Clear();
  inherited::BeforeDestruction();
}

Integer TList::Add(void* item) {
  fItems.push_back(item);
  if (item) Notify(item, lnAdded);
  return Count() - 1;
}

void TList::Insert(Integer index, void* item) {
  if (index < 0 || index > Count()) RaiseListIndexError(index);
  fItems.insert(fItems.begin() + index, item);
  if (item) Notify(item, lnAdded);
}

void TList::Delete(Integer index) {
  CheckIndex(index);
  void* item = fItems[index];
  // Erased before the notification, so the handler, which may free the item, sees the list without
  // that slot.
  fItems.erase(fItems.begin() + index);
  if (item) Notify(item, lnDeleted);
}

Integer TList::Remove(void* item) {
  Integer i = IndexOf(item);
  if (i >= 0) Delete(i);
  return i;
}

void* TList::Extract(void* item) {
  Integer i = IndexOf(item);
  if (i < 0) return nullptr;
  void* r = fItems[i];
  fItems.erase(fItems.begin() + i);
  // Reported as extracted, not deleted, so an owning TObjectList leaves the object to the caller.
  Notify(r, lnExtracted);
  return r;
}

void TList::Clear() {
  SetCount(0);
  fItems.shrink_to_fit();
}

void TList::Exchange(Integer index1, Integer index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(fItems[index1], fItems[index2]);
}

// newIndex is the position after the removal: with A B C D, Move(0, 2) first leaves B C D and then
// gives B C A D.
void TList::Move(Integer curIndex, Integer newIndex) {
  if (curIndex == newIndex) return;
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  void* item = fItems[curIndex];
  fItems.erase(fItems.begin() + curIndex);
  fItems.insert(fItems.begin() + newIndex, item);
}

Integer TList::IndexOf(void* item) const {
  auto it = std::find(fItems.begin(), fItems.end(), item);
  return it == fItems.end() ? -1 : static_cast<Integer>(it - fItems.begin());
}

void TList::Pack() {
  // Runs backwards, so an erase shifts only slots already looked at.
  for (Integer i = Count() - 1; i >= 0; --i)
    if (!fItems[i]) fItems.erase(fItems.begin() + i);
}

void TList::Sort(TListSortCompare compare) {
  // The sort works on positions; both lambdas read the vector afresh, so they see the swaps made
  // before.
  auto cmp = [&](Integer i, Integer j) { return compare(fItems[i], fItems[j]); };
  auto exch = [&](Integer i, Integer j) { std::swap(fItems[i], fItems[j]); };
  QuickSortPositions(0, Count() - 1, cmp, exch);
}

void* TList::Get(Integer index) const {
  CheckIndex(index);
  return fItems[index];
}

void TList::Put(Integer index, void* item) {
  CheckIndex(index);
  void* old = fItems[index];
  // Putting the same pointer back must not notify: an owning list would free the object it keeps.
  if (old == item) return;
  fItems[index] = item;
  if (old) Notify(old, lnDeleted);
  if (item) Notify(item, lnAdded);
}

void TList::SetCount(Integer value) {
  if (value < 0) RaiseListError(u"count", value);
  if (value > Count()) {
    // New slots are null, and they are not notified.
    fItems.resize(value, nullptr);
    return;
  }
  // Removed from the end one by one, each with its notification.
  while (Count() > value) Delete(Count() - 1);
}

void TList::SetCapacity(Integer value) {
  if (value < Count()) RaiseListError(u"capacity", value);
  // Only grows: a value between the count and the present capacity changes nothing.
  if (value > Capacity()) fItems.reserve(value);
}

void TObjectList::Notify(void* ptr, TListNotification action) {
  if (fOwnsObjects && action == lnDeleted) FreeObj(static_cast<TObject*>(ptr));
  inherited::Notify(ptr, action);
}

// --- TInterfaceList ---

void TInterfaceList::CheckIndex(Integer index) const {
  // Takes no lock itself; the callers already hold it.
  if (index < 0 || index >= static_cast<Integer>(fItems.size())) RaiseListIndexError(index);
}

void TInterfaceList::BeforeDestruction() {
  Clear();
  inherited::BeforeDestruction();
}

Integer TInterfaceList::Add(const IPtr<IInterface>& item) {
  TLockGuard g(fLock);
  fItems.push_back(item);
  return static_cast<Integer>(fItems.size()) - 1;
}

void TInterfaceList::Insert(Integer index, const IPtr<IInterface>& item) {
  TLockGuard g(fLock);
  if (index < 0 || index > static_cast<Integer>(fItems.size())) RaiseListIndexError(index);
  fItems.insert(fItems.begin() + index, item);
}

void TInterfaceList::Delete(Integer index) {
  IPtr<IInterface> dropped;  // released after the lock
  TLockGuard g(fLock);
  CheckIndex(index);
  dropped = std::move(fItems[index]);
  fItems.erase(fItems.begin() + index);
}

Integer TInterfaceList::Remove(const IPtr<IInterface>& item) {
  // Held over both calls so the index stays valid between them; IndexOf and Delete enter the lock
  // again, so it has to be re-entrant.
  TLockGuard g(fLock);
  Integer i = IndexOf(item);
  if (i >= 0) Delete(i);
  return i;
}

void TInterfaceList::Clear() {
  std::vector<IPtr<IInterface>> dropped;
  {
    TLockGuard g(fLock);
    dropped.swap(fItems);
  }
}

void TInterfaceList::Exchange(Integer index1, Integer index2) {
  TLockGuard g(fLock);
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(fItems[index1], fItems[index2]);
}

Integer TInterfaceList::IndexOf(const IPtr<IInterface>& item) {
  TLockGuard g(fLock);
  for (size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i] == item) return static_cast<Integer>(i);
  return -1;
}

IPtr<IInterface> TInterfaceList::Last() {
  TLockGuard g(fLock);
  // An empty list gives index -1, which raises the index error.
  return Get(static_cast<Integer>(fItems.size()) - 1);
}

IPtr<IInterface> TInterfaceList::Get(Integer index) {
  TLockGuard g(fLock);
  CheckIndex(index);
  return fItems[index];
}

void TInterfaceList::Put(Integer index, const IPtr<IInterface>& item) {
  IPtr<IInterface> old;
  TLockGuard g(fLock);
  CheckIndex(index);
  old = std::move(fItems[index]);
  fItems[index] = item;
}

Integer TInterfaceList::Count() {
  TLockGuard g(fLock);
  return static_cast<Integer>(fItems.size());
}

void TInterfaceList::SetCount(Integer value) {
  if (value < 0) RaiseListError(u"count", value);
  std::vector<IPtr<IInterface>> dropped;
  TLockGuard g(fLock);
  if (value > static_cast<Integer>(fItems.size())) {
    fItems.resize(value);
    return;
  }
  // With five items and a value of 3, the last two move to dropped, and the resize then removes
  // their emptied slots.
  dropped.assign(std::make_move_iterator(fItems.begin() + value), std::make_move_iterator(fItems.end()));
  fItems.resize(value);
}
