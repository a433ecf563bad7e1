/*
 * Keeps rows in an ordered list that can be sorted, numbered into groups and searched by bookmark,
 * ID or key. A row's fCollection names its owner; rows enter and leave through notifications,
 * AddItem, InsertItem and Delete, which keep that pointer, the positions and the ID index in step.
 * Positions, IDs and numeric keys are cached and rebuilt on demand, so a change must invalidate
 * what it touches. Moniker rows pass reads, writes and checks on to the business object behind
 * them. DoDataChange ends most changes: it regroups first, then tells the handler and the links.
 */
#include "businessobjects/uDataCol.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "backend/Backend.Rc.h"
#include "backend/iBusinessFields.h"
#include "businessobjects/uBusinessStructure.h"
#include "businessobjects/uDynammicSqlClass.h"
#include "controls/iDataSet.h"
#include "persistence/uParams.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "runtime/iGenericsCustomCollectionsFactory.h"
#include "runtime/iZOZSystem.h"
#include "runtime/uError.h"
#include "sys/system/Format.h"

PM_CLASS_IMPL(EBookmark)
PM_CLASS_IMPL(TPmDataItem)
PM_CLASS_IMPL(TPmMonikerData)
PM_CLASS_IMPL(TPmDataItemCollection)
PM_CLASS_IMPL(TPmDataCollection)
PM_CLASS_IMPL(TPmDataCollection::TPmDataItemCustomComparer)
PM_CLASS_IMPL(TPmDataCollection::TPmDataItemStringComparer)
PM_CLASS_IMPL(TPmDataCollection::TPmDataItemASCIIComparer)
PM_CLASS_IMPL(TPmDataCollection::TPmDataItemIntegerComparer)
PM_CLASS_IMPL(TPmDataCollection::TPmDataItemFloatComparer)

const Char* const rsInvalidBookmark = u"Invalid bookmark";
const Char* const rsSortingCollection = u"Řazení kolekce...";
const Char* const rsSortingByKey = u"podle klíče: %s";
const Char* const rsObjectNotReached = u"Objekt %s není dostupný";

// --- Data items ---

TPmDataItem::TPmDataItem() : fBookmarkHandle(CFxBookmark::RegisterObject(this)) {}

// Ends the registration made in the constructor, so a bookmark that outlives the row no longer
// leads to it.
TPmDataItem::~TPmDataItem() { CFxBookmark::UnregisterObject(this); }

// The row leaves its collection before it is destroyed. ItemNotify clears fCollection first, so
// FreeOwnedItem inside Delete does not free the row a second time. When the collection itself
// frees the row, fCollection is already null and nothing is sent.
void TPmDataItem::BeforeDestruction() {
  NotifyCollection(deRemove);
  inherited::BeforeDestruction();
}

void TPmDataItem::NotifyCollection(TPmDataItemEventType Event) {
  if (fCollection) fCollection->ItemNotify(this, Event);
}

// Only TPmDataCollection has an ID index. The cast gives null for another kind of collection and
// for a row without one, and both are passed over.
void TPmDataItem::IDChanged() {
  if (auto* collection = dynamic_cast<TPmDataCollection*>(fCollection)) collection->ReindexID(this);
}

void TPmDataItem::SetCollection(IPmCustomDataCollection* Value) {
  // Without this test a row set to its own collection would be taken out and added again, losing
  // its place in an unsorted list.
  if (Value == fCollection) return;
  // Sent while fCollection still names the old owner; the insert below goes to the new one. With a
  // null Value the row just leaves.
  NotifyCollection(deRemove);
  fCollection = Value;
  NotifyCollection(deInsert);
}

String TPmDataItem::GetGroupKeyName() { return fCollection ? fCollection->GetGroupKeyName() : String(); }

// The flag is not written here, so the caller must set it before the call. An empty result and
// message mean no error.
String TPmDataItem::Validate(String& Msg, bool&) {
  Msg.clear();
  return String();
}

bool TPmDataItem::ValidateDelete(String& Msg, bool&) {
  Msg.clear();
  return true;
}

// The bookmark holds the row's handle, not its position, so it stays good when the list is sorted
// or rows move.
TBookmark TPmDataItem::AsDataBookmark() {
  TBookmark bookmark(sizeof fBookmarkHandle);
  std::memcpy(bookmark.data(), &fBookmarkHandle, sizeof fBookmarkHandle);
  return bookmark;
}

void TPmDataItem::SetProfiler2(const IPtr<IPmProfiler>& AValue, const String&) { fProfiler = AValue; }

// Calls must be paired with ProfilerExit; the moniker rows use a scope guard so that an exception
// does not leave a method open.
void TPmDataItem::ProfilerEnter(const String& AMethod) {
  if (fProfiler) fProfiler->EnterProc(ClassName(), AMethod, nullptr);
}

void TPmDataItem::ProfilerExit(const String& AMethod) {
  if (fProfiler) fProfiler->ExitProc(ClassName(), AMethod, nullptr);
}

TPmDataItem* BookmarkToDataItem(const TBookmark& ABookmark) {
  // The length is tested before the bytes are looked up. Each refusal below ends in EBookmark too,
  // so callers such as Exists have one exception type to catch.
  if (ABookmark.size() != 8) throw EBookmark(rsInvalidBookmark);
  TObject* object;
  try {
    object = CFxBookmark::BookmarkToObject(ABookmark);
  } catch (const EPmDataSetException&) {
    throw EBookmark(rsInvalidBookmark);
  }
  // A handle of a registered row that is not an item is as foreign as an unknown one.
  auto* item = dynamic_cast<TPmDataItem*>(object);
  if (!item) throw EBookmark(rsInvalidBookmark);
  return item;
}

IPtr<IPmDataItemList> CFxDataItemListFactory::New() { return CFxCollectionsFactory<TPmDataItem*>::NewList(); }

// --- Moniker items ---

namespace {
void ClearAll(TPmParameters* AParams) {
  for (Integer i = 0; i < AParams->Count(); ++i) AParams->GetParam(i)->ClearData();
}
}  // namespace

// Does not return null: an object that cannot be reached raises an error with its OID. The other
// methods use the result without testing it for that reason.
IPtr<IPmBusinessObject> TPmMonikerData::BusinessObject() {
  IPtr<IPmBusinessObject> object = GetMoniker()->GetBusinessObject();
  if (!object) throw PmError(Format(rsObjectNotReached, {GetMonikerOID()}));
  return object;
}

void TPmMonikerData::GetFieldValues(TPmParameters* AParams) {
  ProfilerEnter(u"GetFieldValues");
  TScopeExit profiled([this] { ProfilerExit(u"GetFieldValues"); });
  IPtr<IPmBusinessObject> object;
  TPmBusinessObjectStates state;
  {
    // If the object or its state cannot be read, the parameters are emptied before the error
    // leaves, so values from an earlier row are not taken for this one's.
    TScopeExit clear([AParams] { ClearAll(AParams); });
    object = BusinessObject();
    state = object->GetState();
    clear.Dismiss();
  }
  // An invalid object gives empty values and no error.
  if (state & ObjectStateBit(osInvalid)) {
    ClearAll(AParams);
    return;
  }
  IPtr<IPmBusinessData> data = AsIntf<IPmBusinessData>(object);
  IPtr<IRc<TPmParameters>> enabled;
  // On true the values are read into the separate list and then carried back to AParams; on false
  // that list is not used and AParams is filled directly.
  if (data->ExcludeDisabledFields(AParams, enabled, false, false)) {
    data->GetFieldValues(enabled->Get(), false);
    data->FillValuesFromEnabledFields(AParams, enabled->Get(), dpfmClear);
  } else {
    data->GetFieldValues(AParams, false);
  }
}

void TPmMonikerData::SetFieldValues(TPmParameters* AParams) {
  ProfilerEnter(u"SetFieldValues");
  TScopeExit profiled([this] { ProfilerExit(u"SetFieldValues"); });
  IPtr<IPmBusinessData> data = AsIntf<IPmBusinessData>(BusinessObject());
  IPtr<IRc<TPmParameters>> enabled;
  if (data->ExcludeDisabledFields(AParams, enabled, true, false)) {
    data->SetFieldValues(enabled->Get());
    data->FillValuesFromEnabledFields(AParams, enabled->Get(), dpfmIgnore);
  } else {
    data->SetFieldValues(AParams);
  }
  // Reached only when the write succeeded, so a failed one announces no change.
  DataChanged();
}

void TPmMonikerData::Refresh() {
  if (!HasMoniker()) return;
  IPtr<IPmBusinessMoniker> moniker = GetMoniker();
  // A new object, or one not loaded yet, is left alone and no change is announced.
  if (!moniker->IsLoaded() || (moniker->GetState() & ObjectStateBit(osNew))) return;
  moniker->GetBusinessObject()->Refresh();
  DataChanged();
}

void TPmMonikerData::Save() {
  BusinessObject()->Save();
  DataChanged();
}

void TPmMonikerData::Delete() { BusinessObject()->Delete(); }

String TPmMonikerData::GetErrorMsg(String& ErrorFld) { return BusinessObject()->GetErrorMsg(ErrorFld); }

// Works inside the caller's transaction if there is one, otherwise in its own. The result names
// the field in error, Msg carries the text, and ACanSave reports the hard check alone.
String TPmMonikerData::Validate(String& Msg, bool& ACanSave) {
  Msg.clear();
  String result;
  IPtr<IPmBusinessObject> object = BusinessObject();
  IPtr<IPmObjectSpace> space = AsIntf<IPmBusinessObjectInternals>(object)->GetObjectSpace();
  const bool started = !space->GetInTransaction();
  // Only a transaction started here is committed or rolled back here; an open one stays with its
  // owner.
  if (started) space->StartTransaction(taReadCommited);
  // On a failure the first error is the one to report, not the rollback's.
  TScopeExit rollBack([&space, started] {
    if (started) space->RollBack();
  });
  object->Invalidate();
  ACanSave = object->Validate();
  // The soft check runs only after the hard one passed. If it alone fails, ACanSave stays true
  // while Msg is filled: a warning that does not forbid saving.
  const bool ok = ACanSave && object->SoftValidate();
  if (!ok) Msg = object->GetErrorMsg(result);
  // A negative answer is no exception, so it commits as well. The guard is dismissed after the
  // commit, so a commit that throws is still followed by a rollback.
  if (started) space->Commit();
  rollBack.Dismiss();
  return result;
}

bool TPmMonikerData::ValidateDelete(String& Msg, bool& ACanDelete) {
  Msg.clear();
  IPtr<IPmBusinessObject> object = BusinessObject();
  // Errors left by an earlier check would otherwise mix into the message read below.
  object->ClearValidateErrors();
  ACanDelete = object->CanDelete();
  // As in Validate, the soft check is asked only when deletion is possible at all, and ACanDelete
  // does not reflect its answer.
  const bool result = ACanDelete && object->SoftDelete();
  if (!result) {
    String field;
    Msg = object->GetErrorMsg(field);
  }
  return result;
}

String TPmMonikerData::GetDisplayName() { return GetMoniker()->GetDisplayName(); }

bool TPmMonikerData::NeedRefreshBeforeEdit() {
  IPtr<IPmBusinessObject> object = BusinessObject();
  IPtr<IPmBusinessObjectInternals> internals = AsIntf<IPmBusinessObjectInternals>(object);
  Integer stored = 0;
  // Without a stored version there is nothing to compare, and the answer is false.
  if (!CFxDynammicSqlClass::GetObjectVersion(internals->GetObjectSpace(), internals->GetPersistCLSID(),
                                             GetMonikerOID(), stored))
    return false;
  // Any difference counts, not just a higher number: version 3 in memory against 4 in the database
  // asks for a refresh.
  return object->GetVersion() != stored;
}

// --- Collections ---

TPmDataItemCollection::TPmDataItemCollection(TDataSet* ADataset)
    : fLinks(CFxSpecializedCollectionsFactory::NewNotifyEventList()), fDataset(ADataset) {}

TPmDataCollection::TPmDataCollection(TDataSet* ADataset) : TImplements(ADataset) {}

TPmDataCollection::~TPmDataCollection() {
  // Keeps DoDataChange silent while the rows go. The list is swapped out as well, so code run by a
  // dying row finds an empty collection. The delete handler is not called on this path.
  fDestroying = true;
  std::vector<TPmDataItem*> items;
  items.swap(fItems);
  for (TPmDataItem* item : items) FreeOwnedItem(item);
}

bool TPmDataCollection::GetInterface(const TGUID& iid, void** obj) {
  if (iid == IPmCustomDataCollection::IID) {
    // Must be the very pointer AsCustom gives, because rows store it in fCollection and ownership
    // is decided by comparing the two. The reference added here is the caller's to release.
    IPmCustomDataCollection* p = AsCustom();
    p->_AddRef();
    *obj = p;
    return true;
  }
  return inherited::GetInterface(iid, obj);
}

void TPmDataCollection::FreeOwnedItem(TPmDataItem* Item) {
  // A row that a handler has moved elsewhere, or that is leaving by its own wish, is not owned
  // here any more and must not be freed.
  if (Item->fCollection != AsCustom()) return;
  // Cleared first, so that the row's BeforeDestruction does not notify this collection again.
  Item->fCollection = nullptr;
  FreeObj(Item);
}

TPmDataItem* TPmDataCollection::GetItem(Integer AIndex) {
  if (AIndex < 0 || AIndex >= GetCount()) throw PmError(3400, u"IndexOutOfBounds", esFatal);
  return fItems[AIndex];
}

void TPmDataCollection::ItemNotify(TPmDataItem* Item, TPmDataItemEventType Event) {
  switch (Event) {
    case deRemove:
      // Gives up ownership before Remove, which would otherwise free the row through Delete.
      Item->fCollection = nullptr;
      Remove(Item);
      break;
    case deInsert: {
      // SetCollection has already stored this collection. Left so, AddItem would first try to
      // remove the row from here, and the sorted path would treat it as a member that only moves.
      Item->fCollection = nullptr;
      // The item already left its old collection: if adding it fails, keep it here rather
      // than lose it.
      TScopeExit keep([this, Item] {
        // A set owner shows that the row was already placed and the failure came later; adding it
        // again would list it twice.
        if (Item->fCollection) return;
        fItems.push_back(Item);
        Item->fCollection = AsCustom();
        Appended(Item);
        IndexJoined(Item);
      });
      AddItem(Item);
      keep.Dismiss();
      break;
    }
    case deChangeKey:
      // The ID index and the numeric keys are brought up to date before PlaceSorted searches with
      // them.
      ReindexID(Item);
      KeysChanged();
      // In an unsorted list a new key moves nothing, so no data change is announced.
      if (fSorted) {
        PlaceSorted(Item);
        DoDataChange();
      }
      break;
    case deDeleteData:
      break;
    case deChangeGroupKey:
      Regroup();
      break;
  }
}

void TPmDataCollection::DoDataChange() {
  if (fDestroying) return;
  // Group numbers come first, so the handler and the links read current ones. fStopNotifyLinks
  // holds back the links but not the handler.
  Regroup();
  if (fOnDataChange) fOnDataChange(this);
  if (fStopNotifyLinks == 0) NotifyLinks();
}

void TPmDataCollection::NotifyLinks() {
  // Taken once, so links added during the round cannot make it longer.
  const Integer count = fLinks->GetCount();
  // A link may unregister itself (or another) while it is called: never read past the list.
  for (Integer i = 0; i < count && i < fLinks->GetCount(); ++i) fLinks->GetItem(i)(this);
}

void TPmDataCollection::RegisterLink(const TNotifyEvent& EventProc, bool Register) {
  if (Register)
    fLinks->Add(EventProc);
  else
    fLinks->Remove(EventProc);
}

void TPmDataCollection::EndStopNotifyLinks() {
  if (fStopNotifyLinks == 0) throw EInvalidOperation(u"EndStopNotifyLinks without BeginStopNotifyLinks");
  // Calls nest: after two Begins the first End lowers the count to 1 and stays quiet. The last one
  // notifies even if nothing changed meanwhile.
  if (--fStopNotifyLinks == 0) NotifyLinks();
}

Integer TPmDataCollection::AddItem(TPmDataItem* Item) {
  // The key before the item leaves its old collection: an unreadable key leaves it there.
  String key;
  if (fSorted) key = Item->GetKey();
  // Also takes the row out of this collection if it is already a member, so adding it again moves
  // it instead of listing it twice.
  Item->NotifyCollection(deRemove);
  Integer index;
  if (fSorted) {
    index = PlaceSortedByKey(Item, key);
  } else {
    fItems.push_back(Item);
    index = GetCount() - 1;
    Appended(Item);
  }
  // The owner is set once the row is in the list, and listeners are told last, when list, owner
  // and index agree.
  Item->fCollection = AsCustom();
  IndexJoined(Item);
  DoDataChange();
  return index;
}

void TPmDataCollection::InsertItem(Integer Index, TPmDataItem* Item) {
  // A sorted list chooses the place by key and ignores Index.
  if (fSorted) {
    AddItem(Item);
    return;
  }
  // Checked before the item leaves its old collection, so a refusal loses nothing.
  const Integer countAfter = GetCount() - (Item->fCollection == AsCustom() ? 1 : 0);
  if (Index < 0 || Index > countAfter) throw EArgumentOutOfRangeException();
  Item->NotifyCollection(deRemove);
  // Leaving the old collection can run handlers that shorten this list, so the checked index is
  // limited once more.
  const Integer at = std::min(Index, GetCount());
  fItems.insert(fItems.begin() + at, Item);
  if (at == GetCount() - 1)
    Appended(Item);
  else
    PositionsChanged();
  Item->fCollection = AsCustom();
  IndexJoined(Item);
  DoDataChange();
}

Integer TPmDataCollection::IndexOf(TPmDataItem* Item) {
  if (!Item) return -1;
  if (!fPositionsValid) Renumber();
  const Integer at = Item->fPosition;
  // The position counts only if this very row stands there. A row of another collection carries
  // its position from that list, and the comparison exposes it.
  if (at >= 0 && at < GetCount() && fItems[at] == Item) return at;
  // Not a member, as long as the positions are right; the scan makes sure.
  auto it = std::find(fItems.begin(), fItems.end(), Item);
  return it == fItems.end() ? -1 : static_cast<Integer>(it - fItems.begin());
}

void TPmDataCollection::Renumber() {
  for (size_t i = 0; i < fItems.size(); ++i) fItems[i]->fPosition = static_cast<Integer>(i);
  fPositionsValid = true;
}

void TPmDataCollection::Appended(TPmDataItem* Item) {
  // The row must already be last. The others have not moved, so their positions stay valid and no
  // renumbering is needed.
  Item->fPosition = GetCount() - 1;
  KeysChanged();
}

void TPmDataCollection::KeysChanged() {
  // The kept numbers lie parallel to fItems, so a changed key or a changed order spoils them
  // alike.
  fNumericKeysBuilt = false;
  fSearchesSinceChange = 0;
}

bool TPmDataCollection::BuildNumericKeys(bool AIntegers) {
  fNumericKeys.clear();
  fNumericKeys.reserve(fItems.size());
  try {
    for (TPmDataItem* item : fItems) {
      const String key = item->GetKey();
      // Text that is no number becomes 0, the same default IndexOfKey uses when it reads keys
      // directly; with different defaults the two ways of searching would disagree.
      fNumericKeys.push_back(AIntegers ? KeyTextToIntegerDef(key, 0) : KeyTextToFloatDef(key, 0));
    }
  } catch (const Exception&) {
    // A key that cannot be read: the search reads the keys itself, as before, and tries
    // again only after as many searches more.
    fNumericKeys.clear();
    fSearchesSinceChange = 0;
    return false;
  }
  fNumericKeysBuilt = true;
  return true;
}

bool TPmDataCollection::Exists(const TBookmark& Item) {
  TPmDataItem* item;
  try {
    item = BookmarkToDataItem(Item);
  } catch (const EBookmark&) {
    return false;
  }
  // A good bookmark of a row from another collection gives -1 here and so false.
  return IndexOf(item) != -1;
}

void TPmDataCollection::Delete(Integer Index) {
  TPmDataItem* item = GetItem(Index);
  // The handler sees the row while it is still in the list.
  if (fOnDeleteDataItem) fOnDeleteDataItem(item);
  // The handler may have moved things; take out this very item.
  const Integer at = IndexOf(item);
  if (at >= 0) {
    fItems.erase(fItems.begin() + at);
    // After the erase, a position equal to the count means the last row went and no other moved:
    // removing position 4 of five leaves four.
    if (at != GetCount()) PositionsChanged();
    KeysChanged();
    IndexLeft(item);
  }
  // Frees the row only if it still belongs here, so a departure through ItemNotify leaves it
  // alive.
  FreeOwnedItem(item);
  DoDataChange();
}

// Frees a row this collection owns; the pointer must not be used afterwards. To take a row out
// alive, change its collection instead.
Integer TPmDataCollection::Remove(TPmDataItem* Item) {
  const Integer i = IndexOf(Item);
  if (i >= 0) Delete(i);
  return i;
}

void TPmDataCollection::Clear() {
  DropIDIndex();  // rebuilt on the next look-up, not kept in step item by item
  // Each Delete announces a change, and without this the groups would be renumbered for every row
  // removed. The guard ends the update even if a handler throws.
  BeginGroupUpdate();
  TScopeExit endGroupUpdate([this] { EndGroupUpdate(); });
  // Going from the end avoids shifting the remaining rows. The count is tested again because a
  // handler may have removed more than one.
  for (Integer i = GetCount() - 1; i >= 0; --i)
    if (i < GetCount()) Delete(i);
}

void TPmDataCollection::Exchange(Integer Index1, Integer Index2) {
  if (!fSorted) {
    // Called only for their bounds checks, before anything is swapped.
    GetItem(Index1);
    GetItem(Index2);
    std::swap(fItems[Index1], fItems[Index2]);
    std::swap(fItems[Index1]->fPosition, fItems[Index2]->fPosition);
    KeysChanged();
  }
  // Announced even for a sorted list, where the rows were not exchanged.
  DoDataChange();
}

void TPmDataCollection::Move(Integer CurIndex, Integer NewIndex) {
  if (fSorted) return;
  TPmDataItem* item = GetItem(CurIndex);
  if (NewIndex < 0 || NewIndex >= GetCount()) throw EArgumentOutOfRangeException();
  fItems.erase(fItems.begin() + CurIndex);
  // NewIndex is the place after the row was taken out: moving 0 to 2 in A B C D gives B C A D.
  fItems.insert(fItems.begin() + NewIndex, item);
  PositionsChanged();
  DoDataChange();
}

// --- Groups ---

void TPmDataCollection::SetGroupKeyName(const String& AValue) {
  if (AValue == fGroupKeyName) return;
  fGroupKeyName = AValue;
  Regroup();
}

void TPmDataCollection::SetGrouped(bool AValue) {
  if (AValue == fGrouped) return;
  fGrouped = AValue;
  Regroup();
}

void TPmDataCollection::Regroup() {
  // While a group update is open, changes gather and the numbering waits for EndGroupUpdate.
  if (fGrouped && fGroupUpdateCount == 0) RecalcGroupIDs(-1);
}

// Numbers runs of equal neighbouring keys, not distinct keys: a, a, b, a gives 0, 0, 1, 2.
void TPmDataCollection::RecalcGroupIDs(Integer AFromIndex) {
  const Integer count = GetCount();
  if (count == 0 || AFromIndex >= count) return;
  Integer number;
  String reference;
  Integer from;
  if (AFromIndex <= 0) {
    reference = fItems[0]->GetGroupKey();
    fItems[0]->SetGroupID(0);
    number = 0;
    from = 1;
  } else {
    // Continues from the row before, so everything ahead of AFromIndex must already be numbered
    // correctly.
    number = fItems[AFromIndex - 1]->GetGroupID();
    reference = fItems[AFromIndex - 1]->GetGroupKey();
    from = AFromIndex;
  }
  for (Integer i = from; i < count; ++i) {
    String key = fItems[i]->GetGroupKey();
    if (key != reference) {
      reference = std::move(key);
      ++number;
    }
    fItems[i]->SetGroupID(number);
  }
}

void TPmDataCollection::EndGroupUpdate() {
  if (fGroupUpdateCount == 0) throw EInvalidOperation(u"EndGroupUpdate without BeginGroupUpdate");
  // Lowered before Regroup, which does nothing while the count is above zero.
  --fGroupUpdateCount;
  Regroup();
}

// --- Paging and look-ups ---

void TPmDataCollection::Prefetch(Integer AItem, TPmPrefetchDirection ADirection) {
  if (!NeedPrefetch(AItem, ADirection)) return;
  const Integer page = GetOptimalPageItemsCount();
  // AItem itself is included. With a page of 10, going back from item 3 takes 3, 2, 1, 0; going on
  // from item 9 of 12 takes three rows.
  const Integer size = ADirection == PrefetchPrev ? std::min(page, AItem + 1) : std::min(page, GetCount() - AItem);
  std::vector<TPmDataItem*> items;
  // An AItem beyond the end makes the size negative, which as an unsigned capacity would be
  // enormous.
  items.reserve(std::max(size, 0));
  for (Integer k = 0; k < size; ++k) items.push_back(GetItem(ADirection == PrefetchPrev ? AItem - k : AItem + k));
  DoPrefetch(items);
}

bool TPmDataCollection::SeekID(const String& AID, TBookmark& DataBookmark) {
  TPmDataItem* item = GetItemFromMemory(AID);
  if (!item) return false;
  DataBookmark = item->AsDataBookmark();
  return true;
}

TPmDataItem* TPmDataCollection::GetItemFromMemory(const String& AID) {
  if (!fIDIndexBuilt && !BuildIDIndex()) return ScanForID(AID);
  auto it = fIDIndex.find(AID);
  // An ID not in the index is answered without a scan, so a row whose ID changes must report it
  // through IDChanged to be found under the new one.
  if (it == fIDIndex.end()) return nullptr;
  TPmDataItem* item = it->second;
  // Null marks an ID shared by several rows; the scan then answers the first in the current order,
  // which the index does not know.
  if (!item) return ScanForID(AID);
  if (item->GetID() == AID) return item;
  // The ID changed unnoticed: the index is no longer to be trusted.
  DropIDIndex();
  return ScanForID(AID);
}

TPmDataItem* TPmDataCollection::ScanForID(const String& AID) {
  for (TPmDataItem* item : fItems)
    if (item->GetID() == AID) return item;
  return nullptr;
}

bool TPmDataCollection::BuildIDIndex() {
  fIDIndex.clear();
  fIDIndex.reserve(fItems.size());
  try {
    for (TPmDataItem* item : fItems) {
      // The ID is remembered as indexed, so the entry can be found again after the row's ID has
      // changed.
      item->fIndexedID = item->GetID();
      auto [it, added] = fIDIndex.emplace(item->fIndexedID, item);
      if (!added) it->second = nullptr;
    }
  } catch (const Exception&) {
    // An ID that cannot be read: the scan reaches it (and its error) as before.
    fIDIndex.clear();
    return false;
  }
  fIDIndexBuilt = true;
  return true;
}

void TPmDataCollection::DropIDIndex() {
  fIDIndex.clear();
  fIDIndexBuilt = false;
}

void TPmDataCollection::IndexJoined(TPmDataItem* Item) {
  if (!fIDIndexBuilt) return;
  try {
    Item->fIndexedID = Item->GetID();
  } catch (const Exception&) {
    // An unreadable ID does not stop the row from joining; the index is dropped instead and built
    // again on a later look-up.
    DropIDIndex();
    return;
  }
  auto [it, added] = fIDIndex.emplace(Item->fIndexedID, Item);
  // A row met under its own ID is no duplicate: on the sorted path AddItem reaches this a second
  // time, after PlaceSortedByKey.
  if (!added && it->second != Item) it->second = nullptr;
}

void TPmDataCollection::IndexLeft(TPmDataItem* Item) {
  if (!fIDIndexBuilt) return;
  // Looks under the remembered ID, since the current one may differ or fail to read.
  auto it = fIDIndex.find(Item->fIndexedID);
  // A shared ID stays marked: the scan still answers it right.
  if (it != fIDIndex.end() && it->second == Item) fIDIndex.erase(it);
}

void TPmDataCollection::ReindexID(TPmDataItem* Item) {
  // A row on its way in or out is not handled here; IndexJoined and IndexLeft see to it.
  if (!fIDIndexBuilt || Item->fCollection != AsCustom()) return;
  String id;
  try {
    id = Item->GetID();
  } catch (const Exception&) {
    DropIDIndex();
    return;
  }
  if (id == Item->fIndexedID) return;
  // Must come before IndexJoined, which overwrites the remembered ID this step needs.
  IndexLeft(Item);
  IndexJoined(Item);
}

Integer TPmDataCollection::GetDataItemIndexByOID(const String& AOID) {
  TBookmark bookmark;
  if (!SeekID(AOID, bookmark)) return -1;
  return IndexOf(BookmarkToDataItem(bookmark));
}

void TPmDataCollection::GetDataItemByBookmark(const TBookmark& ABookmark, TPmDataItem*& DataItem) {
  // Answers any registered row, also one from another collection; Exists is the call that tests
  // membership.
  DataItem = BookmarkToDataItem(ABookmark);
}

void TPmDataCollection::FillAllIDToParam(TPmParameter* AParam) {
  TPmParameters* list = AParam->AsList();
  for (TPmDataItem* item : fItems) list->NewFromDataType(dtString, String())->SetAsString(item->GetID());
}

IPtr<IPmDataItemList> TPmDataCollection::GetAllItems() {
  // The list holds the same row pointers and ownership stays here, so they are good only while the
  // rows live.
  IPtr<IPmDataItemList> list = CFxDataItemListFactory::New();
  list->AddRange(fItems);
  return list;
}

TPmDataItem* TPmDataCollection::CurrentItem() { ZOZSystem::NotImplemented(); }
bool TPmDataCollection::GotoID(const String&) { ZOZSystem::NotImplemented(); }
bool TPmDataCollection::ExistsID(const String&) { ZOZSystem::NotImplemented(); }
void TPmDataCollection::MoveFirst() { ZOZSystem::NotImplemented(); }
void TPmDataCollection::MoveLast() { ZOZSystem::NotImplemented(); }
bool TPmDataCollection::MovePrev() { ZOZSystem::NotImplemented(); }
bool TPmDataCollection::MoveNext() { ZOZSystem::NotImplemented(); }
void TPmDataCollection::FindInSort(const String&) { ZOZSystem::NotImplemented(); }
void TPmDataCollection::SetMaxCapacity(Integer) { ZOZSystem::NotImplemented(); }

// --- Ordering ---

namespace {
// The name and type of the ordering key, or PmError 3408 when the definition is too short.
bool OrderKeyOf(const IPtr<IPmKeysDefinition>& ADefinition, Integer AOrder, TPmBusinessKeyDescRecord& ARecord) {
  if (!ADefinition || AOrder <= 0) return false;
  TPmKeyDescriptions* keys = ADefinition->GetKeyDescriptions();
  if (!keys || keys->Count() < AOrder) throw PmError(3408, u"DataCollectionInvalidOrder", esFatal);
  // Orders count from 1 and 0 means none, so order 2 reads item 1.
  ARecord = keys->GetItem(AOrder - 1);
  return true;
}

// An item in the sort: the first bytes of its sort key (after the bytes all keys share) in
// an integer, so most comparisons stay in the entry; the rest in the sort's key buffer.
struct TKeyEntry {
  uint64_t Head;
  size_t Rest;      // offset of the bytes after the head
  uint32_t Length;  // of the key after the shared bytes
  TPmDataItem* Item;
};

constexpr uint32_t kHeadBytes = 8;

// Packs the first byte highest, so comparing two integers gives the order of the bytes. Short keys
// are filled with zeros: "AB" becomes 0x4142000000000000.
uint64_t HeadOf(const char* ABytes, uint32_t ALength) {
  uint64_t head = 0;
  for (uint32_t i = 0; i < kHeadBytes; ++i)
    head = (head << 8) | (i < ALength ? static_cast<unsigned char>(ABytes[i]) : 0u);
  return head;
}

// The order of the sort keys: <0, 0, >0.
int CompareEntries(const TKeyEntry& A, const TKeyEntry& B, const char* ABuffer) {
  if (A.Head != B.Head) return A.Head < B.Head ? -1 : 1;
  const uint32_t shorter = std::min(A.Length, B.Length);
  // With equal heads the buffer is read only if both keys go on past the head.
  if (shorter > kHeadBytes) {
    if (int c = std::memcmp(ABuffer + A.Rest, ABuffer + B.Rest, shorter - kHeadBytes)) return c;
  }
  // Where one key is the start of the other, the shorter comes first. The length also separates a
  // key that ended from one with real zero bytes, as both give the same head.
  return A.Length == B.Length ? 0 : (A.Length < B.Length ? -1 : 1);
}

// Items whose keys compare equal (or could not be read) ordered by their IDs.
void SortByID(TPmDataItem** AFirst, size_t ACount, bool ADescending) {
  // IDs are read once into pairs, and the array is written only after the sort, so an ID that
  // fails to read leaves it unchanged.
  std::vector<std::pair<String, TPmDataItem*>> byID;
  byID.reserve(ACount);
  for (size_t i = 0; i < ACount; ++i) byID.emplace_back(AFirst[i]->GetID(), AFirst[i]);
  std::sort(byID.begin(), byID.end(), [ADescending](const auto& a, const auto& b) {
    const Integer c = CompareText(a.first, b.first);
    return ADescending ? c > 0 : c < 0;
  });
  for (size_t i = 0; i < ACount; ++i) AFirst[i] = byID[i].second;
}

Integer CompareRead(const TPmDataCollection::TPmDataItemCustomComparer& AComparer, bool ALeftFailed,
                    const String& ALeft, bool ARightFailed, const String& ARight) {
  // An unreadable key comes after a readable one, and two unreadable ones count as equal, which
  // leaves the decision to the IDs.
  if (ALeftFailed || ARightFailed) return ALeftFailed == ARightFailed ? 0 : (ALeftFailed ? 1 : -1);
  return AComparer.CompareKeys(ALeft, ARight);
}

bool ReadKey(TPmDataItem* AItem, String& AKey) {
  try {
    AKey = AItem->GetKey();
    return true;
  } catch (const Exception&) {
    return false;
  }
}
}  // namespace

Integer TPmDataCollection::TPmDataItemCustomComparer::Compare(TPmDataItem* const& Left, TPmDataItem* const& Right) {
  String left, right;
  const bool leftRead = ReadKey(Left, left);
  const bool rightRead = ReadKey(Right, right);
  Integer result = CompareRead(*this, !leftRead, left, !rightRead, right);
  if (result == 0) result = CompareText(Left->GetID(), Right->GetID());
  // Reverses the whole order, so in descending order unreadable keys come first. SortItems places
  // them the same way.
  return fDescOrder ? -result : result;
}

Integer TPmDataCollection::TPmDataItemStringComparer::CompareKeys(const String& ALeft, const String& ARight) const {
  return CfxBusinessKey::Compare(ktString, ALeft, ARight);
}
Integer TPmDataCollection::TPmDataItemASCIIComparer::CompareKeys(const String& ALeft, const String& ARight) const {
  return CfxBusinessKey::Compare(ktASCIIString, ALeft, ARight);
}
Integer TPmDataCollection::TPmDataItemIntegerComparer::CompareKeys(const String& ALeft, const String& ARight) const {
  return CfxBusinessKey::Compare(ktInteger, ALeft, ARight);
}
Integer TPmDataCollection::TPmDataItemFloatComparer::CompareKeys(const String& ALeft, const String& ARight) const {
  return CfxBusinessKey::Compare(ktFloat, ALeft, ARight);
}

namespace {
template <class TComparer>
TPmDataCollection::TPmDataItemCustomComparer* CachedComparer(
    IPtr<TPmDataCollection::TPmDataItemCustomComparer>& ASlot, bool ADescending) {
  // Made at first use and then kept. An existing comparer is returned as it is, so the slot must
  // match both the type and the direction asked for.
  if (!ASlot) ASlot = IPtr<TPmDataCollection::TPmDataItemCustomComparer>(::New<TComparer>(ADescending));
  return ASlot.get();
}
}  // namespace

TPmDataCollection::TPmDataItemCustomComparer* TPmDataCollection::GetComparer(TPmKeyDataType AKeyDataType,
                                                                             bool ADescending) {
  TPmComparerCache& c = fComparers;
  switch (AKeyDataType) {
    case ktString:
      return CachedComparer<TPmDataItemStringComparer>(ADescending ? c.fStringComparerDesc : c.fStringComparer,
                                                       ADescending);
    case ktASCIIString:
      return CachedComparer<TPmDataItemASCIIComparer>(ADescending ? c.fASCIIComparerDesc : c.fASCIIComparer,
                                                      ADescending);
    case ktInteger:
      return CachedComparer<TPmDataItemIntegerComparer>(ADescending ? c.fIntegerComparerDesc : c.fIntegerComparer,
                                                        ADescending);
    case ktFloat:
    // Dates are compared as floating point numbers and share that comparer; SortItems maps the
    // type likewise.
    case ktDateTime:
      return CachedComparer<TPmDataItemFloatComparer>(ADescending ? c.fFloatComparerDesc : c.fFloatComparer,
                                                      ADescending);
    default:
      // Null means the type cannot be sorted by. SetKeyDataType tests for it to refuse such a
      // type.
      return nullptr;
  }
}

void TPmDataCollection::CheckNotSortedForChange() {
  // Applies only with fCheckBeforeSort set; otherwise the setters accept the change and sort
  // again.
  PM_ASSERT(!(fCheckBeforeSort && fSorted), u"The ordering of a sorted collection cannot change");
}

void TPmDataCollection::UpdateOrderKey() {
  KeysChanged();
  TPmBusinessKeyDescRecord key;
  if (OrderKeyOf(fKeysDefinition, fOrder, key)) {
    fKeyDataType = key.DataType;
    fOrderKeyName = key.GetName();
  } else {
    // Without an ordering key only the name is cleared; the data type stays, as it may have been
    // set directly.
    fOrderKeyName.clear();
  }
}

void TPmDataCollection::SetOrder(Integer AValue) {
  if (AValue == fOrder) return;
  CheckNotSortedForChange();
  TPmBusinessKeyDescRecord key;
  OrderKeyOf(fKeysDefinition, AValue, key);  // 3408 before anything changes
  fOrder = AValue;
  UpdateOrderKey();
  if (fSorted) Sort();
}

void TPmDataCollection::SetKeysDefinition(const IPtr<IPmKeysDefinition>& AValue) {
  if (AValue == fKeysDefinition) return;
  PM_ASSERT(!(fKeysDefinition && fSorted), u"The keys definition of a sorted collection cannot change");
  TPmBusinessKeyDescRecord key;
  OrderKeyOf(AValue, fOrder, key);
  fKeysDefinition = AValue;
  UpdateOrderKey();
}

void TPmDataCollection::SetKeyDataType(TPmKeyDataType AValue) {
  if (AValue == fKeyDataType) return;
  CheckNotSortedForChange();
  // With a definition present the type comes from the ordering key, and a separate setting could
  // contradict it.
  if (fKeysDefinition) throw PmError(3406, u"KeyDataTypeCannotBeChanged", esFatal);
  if (!GetComparer(AValue, false)) throw PmError(3407, u"KeyDataTypeInvalid", esFatal);
  fKeyDataType = AValue;
  KeysChanged();
  if (fSorted) Sort();
}

void TPmDataCollection::SetDescendingOrder(bool AValue) {
  if (AValue == fDescendingOrder) return;
  CheckNotSortedForChange();
  fDescendingOrder = AValue;
  if (fSorted) Sort();
}

void TPmDataCollection::SetSorted(bool AValue) {
  if (AValue == fSorted) return;
  if (AValue)
    Sort();
  else
    fSorted = false;
}

void TPmDataCollection::SortedSoftly() {
  CheckNotSortedForChange();
  KeysChanged();
  // Nothing is sorted here. The caller must have the rows in key order already, because binary
  // search and insertion rely on it from now on.
  fSorted = true;
}

void TPmDataCollection::Sort() {
  if (fKeysDefinition && fOrder > 0) {
    TPmBusinessKeyDescRecord key;
    OrderKeyOf(fKeysDefinition, fOrder, key);
    // The key at this order must still bear the name noted by UpdateOrderKey; if the definition
    // changed in between, the noted data type may not fit.
    if (key.GetName() != fOrderKeyName) throw PmError(3408, u"DataCollectionInvalidOrderName", esFatal);
  }
  SortItems();
  DoDataChange();
  // Set last, so a sort that throws leaves the flag as it was.
  fSorted = true;
}

void TPmDataCollection::SortItems() {
  String text = rsSortingCollection;
  if (!fKeyTitle.empty()) text += Format(rsSortingByKey, {fKeyTitle});
  TProgressScope progress(*this, text);
  // The order of the comparer's Compare, with every key converted or collated once: keys
  // first (unreadable ones after all others), then the IDs of equal keys.
  TPmDataItemCustomComparer* comparer = GetComparer(fKeyDataType, fDescendingOrder);
  PM_ASSERT(comparer != nullptr, u"No comparer for the key data type");
  const TPmKeyDataType kind = fKeyDataType == ktDateTime ? ktFloat : fKeyDataType;
  const bool descending = comparer->Descending();
  std::string keys;
  // Pages never written cost nothing: room for the usual key lengths without regrowing.
  keys.reserve(fItems.size() * 32);
  std::vector<TKeyEntry> entries;
  std::vector<TPmDataItem*> failed;
  entries.reserve(fItems.size());
  String key;
  for (size_t i = 0; i < fItems.size(); ++i) {
    // Items lie scattered in memory: the next ones are fetched while this one is read.
    if (i + 8 < fItems.size()) __builtin_prefetch(fItems[i + 8]);
    TPmDataItem* item = fItems[i];
    if (!ReadKey(item, key)) {
      failed.push_back(item);
      continue;
    }
    const size_t start = keys.size();
    CfxBusinessKey::AppendSortKey(kind, key, keys);
    if (keys.size() - start > UINT32_MAX) throw EOutOfMemory(u"A sort key is too long");
    // Stores an offset and not a pointer, because the buffer may move while keys are still being
    // appended. The head is filled in below.
    entries.push_back({0, start, static_cast<uint32_t>(keys.size() - start), item});
  }
  // The bytes every key starts with decide nothing.
  size_t shared = entries.empty() ? 0 : entries[0].Length;
  // Shortens the common start key by key: for ITEM01, ITEM02 and ITEM10 it goes from 6 to 5 to 4,
  // so the heads hold 01, 02 and 10 and differ at once.
  for (size_t i = 1; i < entries.size() && shared > 0; ++i) {
    const char* first = keys.data() + entries[0].Rest;
    const char* other = keys.data() + entries[i].Rest;
    size_t n = std::min<size_t>(shared, entries[i].Length), j = 0;
    while (j < n && first[j] == other[j]) ++j;
    shared = j;
  }
  for (TKeyEntry& e : entries) {
    e.Length -= static_cast<uint32_t>(shared);
    e.Rest += shared;
    e.Head = HeadOf(keys.data() + e.Rest, e.Length);
    // For a key shorter than the head this points past its end, which does no harm as
    // CompareEntries reads there only for longer keys.
    e.Rest += kHeadBytes;
  }
  // Taken after the last append, when the buffer no longer moves.
  const char* buffer = keys.data();
  std::sort(entries.begin(), entries.end(), [buffer, descending](const TKeyEntry& a, const TKeyEntry& b) {
    const int c = CompareEntries(a, b, buffer);
    return descending ? c > 0 : c < 0;
  });

  // Runs of equal keys by their IDs, before anything in the collection moves.
  std::vector<TPmDataItem*> run;
  for (size_t i = 0; i < entries.size();) {
    size_t j = i + 1;
    while (j < entries.size() && CompareEntries(entries[i], entries[j], buffer) == 0) ++j;
    if (j - i > 1) {
      run.clear();
      for (size_t k = i; k < j; ++k) run.push_back(entries[k].Item);
      // Equal keys follow the direction too, as in the comparer's Compare.
      SortByID(run.data(), run.size(), descending);
      for (size_t k = i; k < j; ++k) entries[k].Item = run[k - i];
    }
    i = j;
  }
  if (failed.size() > 1) SortByID(failed.data(), failed.size(), descending);

  // From here on rows are placed. Entries and unreadable rows together number as many as fItems,
  // so each slot is overwritten exactly once.
  size_t at = 0;
  auto place = [&](TPmDataItem* AItem) {
    fItems[at] = AItem;
    AItem->fPosition = static_cast<Integer>(at++);
  };
  if (descending)
    for (TPmDataItem* item : failed) place(item);
  for (const TKeyEntry& e : entries) place(e.Item);
  if (!descending)
    for (TPmDataItem* item : failed) place(item);
  // Every row received its position while being placed, so no renumbering is due.
  fPositionsValid = true;
  KeysChanged();
}

Integer TPmDataCollection::Compare(TPmDataItem* AItem, const String& AKey, bool APartial) {
  String key = AItem->GetKey();
  // Cuts the row's key to the length asked for, so NOVAK matches NOV; a shorter key stays as it is
  // and does not match.
  if (APartial && key.size() > AKey.size()) key.resize(AKey.size());
  return CfxBusinessKey::Compare(fKeyDataType, key, AKey);
}

Integer TPmDataCollection::IndexOfKey(const String& AKey, bool Partial, bool Approx) {
  const Integer count = GetCount();
  if (count == 0) return -1;
  // A number asked for is converted once, not at every step.
  const bool integers = !Partial && fKeyDataType == ktInteger;
  const bool floats = !Partial && (fKeyDataType == ktFloat || fKeyDataType == ktDateTime);
  const Integer integerKey = integers ? KeyTextToIntegerDef(AKey, 0) : 0;
  const double floatKey = floats ? KeyTextToFloatDef(AKey, 0) : 0;
  auto compare = [&](TPmDataItem* AItem) {
    if (integers) return ThreeWay(KeyTextToIntegerDef(AItem->GetKey(), 0), integerKey);
    if (floats) return ThreeWay(KeyTextToFloatDef(AItem->GetKey(), 0), floatKey);
    return Compare(AItem, AKey, Partial);
  };
  // An unsorted list is scanned and Approx has no effect, since there is no order that would give
  // a nearest place.
  if (!fSorted) {
    for (Integer i = 0; i < count; ++i)
      if (compare(fItems[i]) == 0) return i;
    return -1;
  }
  // Reading the keys anew costs more than their numbers kept in a row once the collection is
  // searched again and again.
  if ((integers || floats) && !fNumericKeysBuilt) {
    // Counts the steps of one binary search: 10 for 1000 rows. The numbers are then built at the
    // 100th search since the last change, when the searches have read about as many keys as
    // building will.
    Integer steps = 1;
    while ((1 << steps) < count && steps < 30) ++steps;
    if (++fSearchesSinceChange >= count / steps) BuildNumericKeys(integers);
  }
  const bool kept = (integers || floats) && fNumericKeysBuilt;
  const double numberKey = integers ? static_cast<double>(integerKey) : floatKey;
  Integer low = 0, high = count - 1, mid = 0, c = 0, result = -1;
  while (low <= high) {
    mid = (low + high) / 2;
    c = kept ? ThreeWay(fNumericKeys[static_cast<size_t>(mid)], numberKey) : compare(fItems[mid]);
    // Turned round so that the loop below works as if the order were ascending.
    if (fDescendingOrder) c = -c;
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      // An equal row is noted and the search goes on to the left, so the first of several is
      // found: 20 in 10, 20, 20, 30 gives position 1.
      if (c == 0) result = mid;
    }
  }
  // The last row compared shows where the key would go: 25 in 10, 20, 20, 30 ends at 30 and gives
  // 3.
  if (Approx && result == -1) result = c < 0 ? mid + 1 : mid;
  // A place behind the last row is no row: 40 in the same list gives 4, which equals the count, so
  // -1. PlaceSortedByKey takes that as a sign to append.
  return result == count ? -1 : result;
}

bool TPmDataCollection::Seek(const String& AKey, TPmSeekFlags AFlags, TBookmark& DataBookmark) {
  const bool numeric = fKeyDataType == ktInteger || fKeyDataType == ktFloat || fKeyDataType == ktCurrency ||
                       fKeyDataType == ktDateTime;
  // The beginning of a number's text says nothing about its value, so numeric keys are compared
  // whole.
  const bool partial = (AFlags & (1u << sfPartial)) && !numeric;
  const bool approx = AFlags & (1u << sfApprox);
  Integer i = IndexOfKey(AKey, partial, approx);
  while (i >= 0) {
    try {
      DataBookmark = GetItem(i)->AsDataBookmark();
      break;
    } catch (const Exception&) {
      // An item that cannot be reached is skipped for the next one that fits.
      ++i;
      // With approx any later row will do; otherwise the next one must still match the key, or the
      // search ends without a result.
      if (!(i < GetCount() && (approx || Compare(fItems[i], AKey, partial) == 0))) i = -1;
    }
  }
  return i >= 0;
}

Integer TPmDataCollection::PlaceSorted(TPmDataItem* Item) {
  // The key first: a key that cannot be read leaves the item where it was.
  const String key = Item->GetKey();
  return PlaceSortedByKey(Item, key);
}

Integer TPmDataCollection::PlaceSortedByKey(TPmDataItem* Item, const String& key) {
  const bool joins = Item->fCollection != AsCustom();
  if (!joins) {
    const Integer at = IndexOf(Item);
    if (at >= 0) {
      // The row comes out before the search, which would otherwise meet it at a place that no
      // longer fits its key.
      fItems.erase(fItems.begin() + at);
      if (at != GetCount()) PositionsChanged();
    }
  } else {
    Item->NotifyCollection(deRemove);
    // Set before the search, so a failure finds the row already owned here and the guard only has
    // to list it.
    Item->fCollection = AsCustom();
  }
  // Owned here now: if the search fails, the item is kept, never lost.
  TScopeExit keep([this, Item, joins] {
    fItems.push_back(Item);
    Appended(Item);
    if (joins) IndexJoined(Item);
  });
  // Exact but approximate in place: the row goes before those with an equal key, so a new 20
  // enters 10, 20, 20, 30 at position 1.
  Integer i = IndexOfKey(key, false, true);
  keep.Dismiss();
  if (i == -1) {
    fItems.push_back(Item);
    Appended(Item);
    i = GetCount() - 1;
  } else {
    fItems.insert(fItems.begin() + i, Item);
    PositionsChanged();
  }
  // A row that only moved keeps its index entry; one that joined needs a new one.
  if (joins) IndexJoined(Item);
  return i;
}
