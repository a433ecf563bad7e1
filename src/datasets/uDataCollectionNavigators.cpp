/*
 * Keeps a cursor on a collection as three pieces of state that must agree: an index, a bookmark
 * (item pointer plus its handle) and a status. Moves compute a target index and go through
 * SetCurrent, which also triggers prefetching; bookmark jumps look the index up from the item
 * instead. When the collection reports a change, the navigator compares the bookmark's present
 * index with the stored one, then either follows the item or settles on whatever now stands at the
 * old index. A pending status change forces the next positioning call to do its full work even if
 * the index is unchanged.
 */
#include "datasets/uDataCollectionNavigators.h"

#include <algorithm>
#include <cstring>

#include "runtime/iZOZSystem.h"
#include "runtime/uError.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmNavigator)
PM_CLASS_IMPL(TPmDataCollectionNavigator)

void TPmNavigator::SetStatus(TPmNavigatorStatus S) {
  // The flag is raised only on a real transition. Stepping from nsBOF onto row 0 while fCurrent is
  // already 0 needs it, or SetCurrent would return early without taking the item.
  if (S == fStatus) return;
  fStatus = S;
  fStatusChanged = true;
}

void TPmNavigator::CheckConnected() const {
  if (!fCollection) throw PmError(3403, u"DataCollectionNotConnected", esFatal);
}

TPmDataCollectionNavigator::~TPmDataCollectionNavigator() {
  if (fCollection) fCollection->RegisterLink(Link(), false);
}

void TPmDataCollectionNavigator::Keep(TPmDataItem* AItem) {
  fMoveKept = false;
  fBookmark = AItem;
  fBookmarkHandle = AItem ? AItem->BookmarkHandle() : 0;
}

TBookmark TPmDataCollectionNavigator::HandleBytes() const {
  TBookmark bytes(sizeof fBookmarkHandle);
  std::memcpy(bytes.data(), &fBookmarkHandle, sizeof fBookmarkHandle);
  return bytes;
}

TPmDataItem* TPmDataCollectionNavigator::GetBookmark() {
  if (!fBookmark) return nullptr;
  try {
    // Only the pointer values are compared, so a freed item is never dereferenced here.
    if (BookmarkToDataItem(HandleBytes()) == fBookmark) return fBookmark;
  } catch (const EBookmark&) {
  }
  return nullptr;  // freed meanwhile
}

Integer TPmDataCollectionNavigator::GetCount() {
  CheckConnected();
  return fCollection->GetCount();
}

bool TPmDataCollectionNavigator::IsEmpty() {
  CheckConnected();
  return fCollection->IsEmpty();
}

void TPmDataCollectionNavigator::SetCurrent(Integer Value) {
  CheckConnected();
  if (Value == fCurrent && !fStatusChanged) return;
  const Integer count = fCollection->GetCount();
  if (Value < 0 || Value >= count) throw PmError(3400, u"IndexOutOfBounds", esFatal);
  TPmDataItem* item = fCollection->GetItem(Value);
  fStatusChanged = false;
  fStatus = nsBrowse;
  // Prefetching follows the direction of travel, except on the last row, where nothing lies ahead:
  // with 10 rows, going from 3 to 9 prefetches backwards.
  const TPmPrefetchDirection direction = Value >= fCurrent && Value != count - 1 ? PrefetchNext : PrefetchPrev;
  fCurrent = Value;
  Keep(item);
  if (!fIsClosing) {
    if (fPrefetcher) fPrefetcher->Prefetch(fCurrent, direction);
    else AsIntf<IPmDataCollection>(fCollection)->Prefetch(fCurrent, direction);
  }
  // Set last, because Keep clears it and a prefetch that throws must leave it false.
  fMoveKept = true;
}

void TPmDataCollectionNavigator::SetBookmark(TPmDataItem* Value) {
  CheckConnected();
  // The test for a null Value matters: without it, null would match a missing bookmark and return
  // quietly instead of raising 3401.
  if (Value == GetBookmark() && Value && !fStatusChanged) return;
  const Integer index = Value ? fCollection->IndexOf(Value) : -1;
  if (index == -1) throw PmError(3401, u"BookmarkNotFound", esFatal);
  fStatusChanged = false;
  fStatus = nsBrowse;
  Keep(Value);
  fCurrent = index;
}

TBookmark TPmDataCollectionNavigator::GetBookmarkBytes() {
  // The handle kept with the item is the item's bookmark while GetBookmark finds it.
  return GetBookmark() ? HandleBytes() : TBookmark();
}

bool TPmDataCollectionNavigator::CopyBookmarkBytes(Byte* AData, Integer ASize) {
  const auto size = static_cast<size_t>(std::max(ASize, 0));
  std::memset(AData, 0, size);
  if (!GetBookmark()) return false;
  std::memcpy(AData, &fBookmarkHandle, std::min(size, sizeof fBookmarkHandle));
  return true;
}

bool TPmDataCollectionNavigator::CopyMovedBookmarkBytes(Byte* AData, Integer ASize) {
  // The shortcut is good for one call. After a Move that stayed put or ran off an end the flag is
  // false, and the checked path is taken.
  if (!fMoveKept || !fBookmark) return CopyBookmarkBytes(AData, ASize);
  fMoveKept = false;
  const auto size = static_cast<size_t>(std::max(ASize, 0));
  std::memset(AData, 0, size);
  std::memcpy(AData, &fBookmarkHandle, std::min(size, sizeof fBookmarkHandle));
  return true;
}

void TPmDataCollectionNavigator::SetBookmarkBytes(const TBookmark& Value) { SetBookmark(BookmarkToDataItem(Value)); }

void TPmDataCollectionNavigator::GotoBookmark(const TBookmark& ABookmark, Integer& fRecNo) {
  SetBookmark(BookmarkToDataItem(ABookmark));
  fRecNo = fCurrent;
}

void TPmDataCollectionNavigator::Move(Integer Rows) {
  fMoveKept = false;
  if (Rows == 0) return;
  if (IsEmpty())
    SetStatus(nsBOF);
  else
    DoMove(Rows);
}

void TPmDataCollectionNavigator::DoMove(Integer Rows) {
  const Integer count = GetCount();
  // 64-bit, so that a large Rows added to the index or count cannot overflow.
  Int64 target;
  switch (fStatus) {
    case nsBOF:
      // Before-first counts as position -1 and after-last as position count. With 5 rows, Move(1)
      // from nsBOF gives 0 and Move(-1) from nsEOF gives 4.
      target = Int64(Rows) - 1;
      break;
    case nsEOF:
      target = Int64(Rows) + count;
      break;
    default:
      target = Int64(Rows) + fCurrent;
  }
  if (target < 0) {
    // Running off an end changes only the status; fCurrent and the bookmark keep their last row.
    SetStatus(nsBOF);
  } else if (target >= count) {
    SetStatus(nsEOF);
  } else {
    SetStatus(nsBrowse);
    SetCurrent(static_cast<Integer>(target));
  }
}

void TPmDataCollectionNavigator::MoveFirst() {
  if (GetCount() > 0) SetCurrent(0);
}

void TPmDataCollectionNavigator::MoveLast() {
  const Integer count = GetCount();
  if (count > 0) SetCurrent(count - 1);
}

void TPmDataCollectionNavigator::MoveToBOF() {
  MoveFirst();
  // MoveFirst lands on row 0, so one more step back gives target -1 and nsBOF. An empty collection
  // already answers true to IsBOF.
  if (!IsBOF()) MovePrev();
}

void TPmDataCollectionNavigator::MoveToEOF() {
  MoveLast();
  if (!IsEOF()) MoveNext();
}

void TPmDataCollectionNavigator::MoveFirstBeforeClose() {
  fIsClosing = true;
  // Resets the flag even if the move throws; while it is set, SetCurrent skips prefetching.
  TScopeExit reset([this] { fIsClosing = false; });
  MoveFirst();
}

void TPmDataCollectionNavigator::MovePrevAndGetResult(TGetResult& Result) {
  MovePrev();
  // Result is written only at the beginning; otherwise the caller's value stands.
  if (IsBOF()) Result = grBOF;
}

void TPmDataCollectionNavigator::FindInSort(const String&) { ZOZSystem::NotImplemented(); }

TPmDataItem* TPmDataCollectionNavigator::GetCurrentItem() {
  CheckConnected();
  // fCurrent still holds an old index in the other states, so it must not be used to fetch an
  // item.
  if (fStatus != nsBrowse || fCollection->IsEmpty()) return nullptr;
  return fCollection->GetItem(fCurrent);
}

void TPmDataCollectionNavigator::Refresh() {
  CheckConnected();
  if (fStatus == nsBOF || fStatus == nsEOF) return;
  if (fCollection->IsEmpty())
    SetStatus(nsBOF);
  else
    DoRefresh();
}

void TPmDataCollectionNavigator::DoRefresh() {
  const Integer count = fCollection->GetCount();
  // Keeps the position, not the item: index 4 in a collection shrunk to 3 rows becomes 2. The
  // collection must not be empty, since the upper bound would fall below 0; Refresh checks that.
  fCurrent = std::clamp(fCurrent, 0, count - 1);
  fStatusChanged = false;
  fStatus = nsBrowse;
  Keep(fCollection->GetItem(fCurrent));
}

void TPmDataCollectionNavigator::Resync() {
  CheckConnected();
  if (fStatus == nsBOF || fStatus == nsEOF) return;
  if (fCollection->IsEmpty())
    SetStatus(nsBOF);
  else
    DoResync();
}

void TPmDataCollectionNavigator::DoResync() {
  // Keeps the item, not the position: if the bookmarked item moved from 4 to 7, fCurrent becomes
  // 7.
  TPmDataItem* item = GetBookmark();
  const Integer index = item ? fCollection->IndexOf(item) : -1;
  if (index == -1) throw PmError(3401, u"BookmarkNotFound", esFatal);
  fStatusChanged = false;
  fStatus = nsBrowse;
  fCurrent = index;
}

Integer TPmDataCollectionNavigator::IndexOfID(const String& AID) {
  CheckConnected();
  const Integer count = fCollection->GetCount();
  for (Integer i = 0; i < count; ++i)
    if (fCollection->GetItem(i)->GetID() == AID) return i;
  return -1;
}

bool TPmDataCollectionNavigator::InternalFirstGotoID(Integer& fRecno, const String& fIDForOpen) {
  const Integer index = IndexOfID(fIDForOpen);
  if (index == -1) return false;
  // Stops one row before the match, so that the next step forward lands on it: a match at 5 gives
  // 4. A match at 0 leaves fRecno at -1 and answers false without moving.
  fRecno = index - 1;
  if (fRecno < 0) return false;
  SetCurrent(fRecno);
  return true;
}

void TPmDataCollectionNavigator::SetPositionToID(Integer& fRecno, const String& AID) {
  const Integer index = IndexOfID(AID);
  if (index == -1) return;
  fRecno = index;
  SetCurrent(index);
}

void TPmDataCollectionNavigator::SetChanged(const String& AId) {
  // By object ID, not by the sort key: the changed row is found whatever the collection's order.
  CheckConnected();
  const Integer index = fCollection->GetDataItemIndexByOID(AId);
  if (index >= 0) fCollection->GetItem(index)->SetSelected(true);
}

void TPmDataCollectionNavigator::SetCollection(const IPtr<IPmCustomDataCollection>& Value) {
  if (Value == fCollection) return;
  if (fCollection) fCollection->RegisterLink(Link(), false);
  fCollection = Value;
  fPrefetcher = nullptr;
  if (fCollection) Supports(fCollection, fPrefetcher);
  Keep(nullptr);
  if (fCollection) {
    fCollection->RegisterLink(Link(), true);
    // Refresh does nothing at nsBOF or nsEOF, so a status left from the previous collection must
    // be reset first.
    SetStatus(nsBrowse);
    fCurrent = 0;
    Refresh();
  }
}

void TPmDataCollectionNavigator::CollectionChanged(TObject* Sender) {
  CheckConnected();
  if (fStatus == nsBrowse) Synchronize(Sender);
}

void TPmDataCollectionNavigator::Synchronize(TObject*) {
  TPmDataItem* item = GetBookmark();
  const Integer index = item ? fCollection->IndexOf(item) : -1;
  if (index == fCurrent) return;
  if (index == -1) {
    // The item is gone, so the bookmark is dropped before the handler or Refresh runs.
    Keep(nullptr);
    SetStatus(nsDeleted);
  }
  // A handler replaces the default repositioning entirely; fCurrent is still the old index when it
  // is called.
  if (fOnSynchronize) {
    fOnSynchronize(this);
    return;
  }
  if (fStatus == nsDeleted)
    Refresh();
  else
    Resync();
}
