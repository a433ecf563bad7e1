// The rows data set and its header link.
//
// Header and rows call into each other while either is posting. The order, for a header Post
// while a row is being edited (each step runs inside the one above it):
//   1. header.Post: BeforePost notifies its handlers (neBeforePost)
//   2.   rows.HeaderBeforePost: rows.Post with doNoSoftValidate added for this post only
//   3.     rows InternalPost: the row's values go into the row object, validation, save
//   4.     rows DoAfterPost: UpdateHeaderFields
//   5.       header.UpdateFields: the header re-reads its own object (totals of the rows) into
//            its record, which stays in edit and is marked modified
//   6. header InternalPost: the header's values go into the header object, which is saved
// A row edit started by the user first puts the header into edit (PutHeaderIntoEdit), so that
// step 1 has something to post. A header cancel runs rows.Cancel the same way (neBeforeCancel).
// A header field written with forced updates notifies the rows (code 2): rows.UpdateFields; a
// header that reloads its record notifies code 1: the rows cancel and reload, keeping their row.
#include "datasets/uDatasetRows.h"

#include "appservices/uSimpleIOC.h"
#include "runtime/uError.h"
#include "runtime/uPmObjects.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmHeaderDataLink)
PM_CLASS_IMPL(TPmNotPositionedRowsObjectDataSet)
PM_CLASS_IMPL(TPmNotPositionedRowsObjectDataSet::TPmSorter)

const Char* const TPmNotPositionedRowsObjectDataSet::HeaderLinkTypeName = u"{EC6FE47A-FDD1-48F8-B1E2-45D79F01D390}";

namespace rowsdataset {
const Char* const rsContinue = u"Pokračovat?";
const Char* const rsNoRowsToInsertInto = u"DataSet doesn't support inserting data.";
constexpr Integer kNotAssignedHeaderDataSet = 7400;

// The class-wide registry of the header link's factory, alive while the unit is.
IPtr<IPmSimpleIOC> gRegistry;

// Key entry (dsSetKey) counts as editing here, so a header in that state is not asked to Edit
// again. The checks before Post and Cancel of a row are narrower and accept only dsEdit and
// dsInsert.
bool Editing(TDataSet* ADataSet) {
  const TDataSetState state = ADataSet->State();
  return state == dsEdit || state == dsInsert || state == dsSetKey;
}
}  // namespace rowsdataset
using namespace rowsdataset;

// --- The header link ---

HRESULT TPmHeaderDataLink::QueryInterface(const TGUID& iid, void** obj) {
  return TPmRefCountImplementation::QueryInterface(this, iid, obj);
}
Integer TPmHeaderDataLink::_AddRef() { return TPmRefCountImplementation::AddRef(fRefCount); }
Integer TPmHeaderDataLink::_Release() { return TPmRefCountImplementation::Release(this, fRefCount); }

bool TPmHeaderDataLink::GetInterface(const TGUID& iid, void** obj) {
  // Only these two interfaces are answered here, through the same pointer, with one reference
  // counted for the caller; any other request goes to the base class.
  if (iid != IPmHeaderDataLink::IID && iid != IInterface::IID) return inherited::GetInterface(iid, obj);
  *obj = static_cast<IPmHeaderDataLink*>(this);
  _AddRef();
  return true;
}

void TPmHeaderDataLink::ActiveChanged() {
  // The pointer is cleared before the source is detached in BeforeDestruction, so a rows data set
  // that is going away is not called back from here.
  if (fRowsDataSet) fRowsDataSet->HeaderChanged();
  inherited::ActiveChanged();
}

// --- The sorter ---

void TPmNotPositionedRowsObjectDataSet::TPmSorter::DoAfterSort() {
  if (TNotifyEvent event = fDataSet->GetOnAfterSort()) event(fDataSet);
}

// --- Construction ---

void TPmNotPositionedRowsObjectDataSet::InitializeRegistry() {
  // This has to run before the first rows data set is constructed, because the constructor asserts
  // the registry and takes its header link from it.
  gRegistry = IPtr<IPmSimpleIOC>(New<TPmSimpleIOC>());
  gRegistry->RegisterType(HeaderLinkTypeName, [] {
    return IPtr<IInterface>(static_cast<IPmHeaderDataLink*>(New<TPmHeaderDataLink>()));
  });

  using R = TPmNotPositionedRowsObjectDataSet;
  RegisterPublishedProperties(
      R::StaticClass(),
      {PublishedProperty<R>(
           u"HeaderSource", [](const R* o) { return const_cast<R*>(o)->HeaderSource(); },
           [](R* o, TDataSource* v) { o->SetHeaderSource(v); }),
       PublishedProperty<R>(
           u"OnGetRowsCollection", [](const R* o) { return o->OnGetRowsCollection; },
           [](R* o, const TPmGetRowsCollectionEvent& v) { o->OnGetRowsCollection = v; }),
       PublishedProperty<R>(
           u"OnFilterRowEvent", [](const R* o) { return o->OnFilterRowEvent; },
           [](R* o, const TPmFilterRowEvent& v) { o->OnFilterRowEvent = v; }),
       PublishedProperty<R>(
           u"HeaderDatasetBeforeSet", [](const R* o) { return o->HeaderDatasetBeforeSet; },
           [](R* o, const TDataSetNotifyEvent& v) { o->HeaderDatasetBeforeSet = v; }),
       PublishedProperty<R>(
           u"HeaderDatasetAfterSet", [](const R* o) { return o->HeaderDatasetAfterSet; },
           [](R* o, const TDataSetNotifyEvent& v) { o->HeaderDatasetAfterSet = v; }),
       PublishedProperty<R>(
           u"OnLinkedDatasetNotificationEvent", [](const R* o) { return o->OnLinkedDatasetNotificationEvent; },
           [](R* o, const TPmLinkedDatasetNotificationEvent& v) { o->OnLinkedDatasetNotificationEvent = v; }),
       PublishedProperty<R>(
           u"HideDeletedDependentRows", [](const R* o) { return o->HideDeletedDependentRows(); },
           [](R* o, bool v) { o->SetHideDeletedDependentRows(v); }),
       PublishedProperty<R>(
           u"OnAfterSort", [](const R* o) { return const_cast<R*>(o)->GetOnAfterSort(); },
           [](R* o, const TNotifyEvent& v) { o->SetOnAfterSort(v); })});
}

void TPmNotPositionedRowsObjectDataSet::FinalizeRegistry() {
  UnregisterPublishedProperties(TPmNotPositionedRowsObjectDataSet::StaticClass());
  gRegistry = nullptr;
}

// Builds the link and the two handlers but binds no header. That happens in SetHeaderDataSet, once
// the link is active.
TPmNotPositionedRowsObjectDataSet::TPmNotPositionedRowsObjectDataSet(TComponent* AOwner) : inherited(AOwner) {
  PM_ASSERT(gRegistry, u"uDataset: the unit is not initialized");
  fHeaderLink = AsIntf<IPmHeaderDataLink>(gRegistry->New(HeaderLinkTypeName));
  fHeaderLink->SetRowsDataSet(this);
  // Both handlers are created active and live as long as the data set. A change of header moves
  // the same two objects from one header's event list to the other's.
  fHandlerOnBeforePost = IPtr<IPmDataSetNotifyEventHandler>(New<TPmDataSetNotifyEventHandler>(
      neBeforePost, true, TDataSetNotifyEvent(this, &TPmNotPositionedRowsObjectDataSet::HeaderBeforePost)));
  fHandlerOnBeforeCancel = IPtr<IPmDataSetNotifyEventHandler>(New<TPmDataSetNotifyEventHandler>(
      neBeforeCancel, true, TDataSetNotifyEvent(this, &TPmNotPositionedRowsObjectDataSet::HeaderBeforeCancel)));
}

void TPmNotPositionedRowsObjectDataSet::AfterConstruction() {
  inherited::AfterConstruction();
  // Created here because a virtual call in the constructor would not reach a descendant's override
  // of CreateSorter.
  fOwnSorter = CreateSorter();
  // The moniker data set asks its registry for the sorter: it gets this one.
  IOC->Exchange(SorterTypeName, [this] { return IPtr<IInterface>(fOwnSorter.get()); });
}

IPtr<INRLSorter> TPmNotPositionedRowsObjectDataSet::CreateSorter() {
  return IPtr<INRLSorter>(static_cast<INRLSorter*>(New<TPmSorter>(this)));
}

void TPmNotPositionedRowsObjectDataSet::BeforeDestruction() {
  // The header goes first, while the handlers still exist, since RemoveEvent needs their pointers.
  SetHeaderDataSet(nullptr);
  for (IPtr<IPmDataSetNotifyEventHandler>* handler : {&fHandlerOnBeforePost, &fHandlerOnBeforeCancel}) {
    // Dispose makes a handler inactive, so one still held by a list that is firing is no longer
    // called.
    if (*handler) AsIntf<IPmDisposable>(*handler)->Dispose();
    *handler = nullptr;
  }
  if (fHeaderLink) {
    // The back pointer is cleared before the source. In the other order, detaching could run
    // ActiveChanged and bind a header again during destruction.
    fHeaderLink->SetRowsDataSet(nullptr);
    fHeaderLink->SetDataSource(nullptr);
  }
  fHeaderLink = nullptr;
  fOwnSorter = nullptr;
  inherited::BeforeDestruction();
}

// --- Header binding ---

void TPmNotPositionedRowsObjectDataSet::SetHeaderSource(TDataSource* AValue) {
  fHeaderLink->SetDataSource(AValue);
  // Called directly as well, so the binding does not depend on the link reporting a change. A
  // second call for the same header ends early in SetHeaderDataSet.
  HeaderChanged();
}

// An inactive link leaves the present binding alone, so a header that closes and reopens keeps its
// handlers and its link to the rows.
void TPmNotPositionedRowsObjectDataSet::HeaderChanged() {
  if (fHeaderLink && fHeaderLink->IsActive()) SetHeaderDataSet(fHeaderLink->GetDataSet());
}

// Moves all registrations from the old header to the new one. Each add below has its matching
// remove above, and the pair must stay complete, or a former header would go on posting and
// cancelling these rows.
void TPmNotPositionedRowsObjectDataSet::SetHeaderDataSet(TDataSet* ADataSet) {
  // A data set of another class gives null here and is treated as no header: the old one is
  // released, and GetRowsCollection then raises its error.
  auto* header = dynamic_cast<TPmCustomObjectDataSet*>(ADataSet);
  if (header == fHeaderDataSet) return;
  if (TPmCustomObjectDataSet* old = fHeaderDataSet) {
    old->RemoveLinkedDataset(this);
    old->RemoveEvent(fHandlerOnBeforePost.get());
    old->RemoveEvent(fHandlerOnBeforeCancel.get());
    old->RemoveFreeNotification(this);
    // Cleared before the event, so a handler gets the old header as its argument while
    // HeaderDataSet() already returns null.
    fHeaderDataSet = nullptr;
    if (HeaderDatasetBeforeSet) HeaderDatasetBeforeSet(old);
  }
  fHeaderDataSet = header;
  if (header) {
    // The header is held by a plain pointer. This request makes its destruction reach
    // Notification, which clears the pointer.
    header->FreeNotification(this);
    header->AddLinkedDataset(this);
    header->AddEvent(fHandlerOnBeforePost.get());
    header->AddEvent(fHandlerOnBeforeCancel.get());
    if (HeaderDatasetAfterSet) HeaderDatasetAfterSet(header);
  }
}

void TPmNotPositionedRowsObjectDataSet::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // The dying header is only forgotten, with no RemoveEvent or RemoveLinkedDataset called on it.
  if (Operation == opRemove && AComponent == fHeaderDataSet) fHeaderDataSet = nullptr;
}

void TPmNotPositionedRowsObjectDataSet::HeaderBeforePost(TDataSet*) {
  if (State() != dsEdit && State() != dsInsert) return;
  // When the option is already set, it belongs to the caller and must survive this post, so the
  // path that clears it afterwards is not taken.
  if (HasOption(doNoSoftValidate)) {
    Post();
    return;
  }
  SetOptions(Options() | DataSetOptionBit(doNoSoftValidate));
  // Runs on an exception too, so a failed row post does not leave soft validation switched off.
  TScopeExit reset([this] { SetOptions(Options() & ~DataSetOptionBit(doNoSoftValidate)); });
  Post();
}

void TPmNotPositionedRowsObjectDataSet::HeaderBeforeCancel(TDataSet*) {
  if (State() == dsEdit || State() == dsInsert) Cancel();
}

void TPmNotPositionedRowsObjectDataSet::LinkedDatasetNotification(TPmDataDataSet* ASender, Integer ACode) {
  // The event sees every code, and before the rows change. Codes other than 1 and 2 have no
  // further effect here.
  if (OnLinkedDatasetNotificationEvent) OnLinkedDatasetNotificationEvent(ASender, ACode);
  if (ACode == 1) {
    // The edit is dropped before the refresh, which replaces the row it was made on.
    if (Editing(this)) Cancel();
    if (Active()) {
      RefreshAndRestoreLastSelectedItem();
      // Passes the reload on, so data sets linked under these rows reload in turn.
      NotifyLinkedDatasets(1);
    }
  } else if (ACode == 2) {
    UpdateFields(false, false);
  }
}

// --- Rows ---

IPtr<IPmBusinessMonikerCollection> TPmNotPositionedRowsObjectDataSet::GetRowsCollection() {
  if (!fHeaderDataSet) throw PmError(kNotAssignedHeaderDataSet, u"NotAssignedHeaderDataSet", esFatal);
  IPtr<IPmBusinessObject> header = fHeaderDataSet->CurrentObject();
  // A header without a current object is not an error. Filling then adds nothing, while inserting
  // raises a database error.
  if (!header) return nullptr;
  IPtr<IPmBusinessMonikerCollection> rows;
  // The event has priority. If it is not assigned or returns null, the header object itself is
  // asked for its rows.
  if (OnGetRowsCollection) rows = OnGetRowsCollection(header);
  if (!rows) rows = AsIntf<IPmHeaderRows>(header)->GetRowsCollection();
  return rows;
}

void TPmNotPositionedRowsObjectDataSet::DoOpenCollection() {
  inherited::DoOpenCollection();
  FillFromRows();
}

void TPmNotPositionedRowsObjectDataSet::FillFromRows() {
  if (IPtr<IPmBusinessMonikerCollection> rows = GetRowsCollection()) FillFromRowsCollection(rows);
}

void TPmNotPositionedRowsObjectDataSet::FillFromRowsCollection(const IPtr<IPmBusinessMonikerCollection>& ACollection) {
  PM_ASSERT(ACollection, u"uDataset: the rows collection is not assigned");
  const bool sorted = Collection()->GetSorted();
  // Sorting is off while the collection is cleared and filled. The scope exit restores the earlier
  // setting even if the filter event throws.
  Collection()->SetSorted(false);
  TScopeExit resort([&] { Collection()->SetSorted(sorted); });
  Collection()->Clear();
  IPtr<IPmBusinessMonikerEnumerator> rows = ACollection->GetEnumerator(nullptr);
  while (rows->MoveNext()) {
    IPtr<IPmBusinessMoniker> row = rows->GetCurrent();
    // Either bit is enough to leave the row out, so a row marked by DoDeleteItem stays hidden at
    // the next fill although it is still in the header's collection.
    if (row->GetState() & (ObjectStateBit(osDeleted) | ObjectStateBit(osMarkForDelete))) continue;
    if (OnFilterRowEvent) {
      // Starts as true, so a handler that does not touch the argument keeps the row.
      bool accept = true;
      OnFilterRowEvent(row, accept);
      if (!accept) continue;
    }
    MonikerCollection()->AddMoniker(row);
  }
}

IPtr<IPmBusinessObject> TPmNotPositionedRowsObjectDataSet::DoInsertObject() {
  // An object supplied by the base class is used as it is, with no Prefill and no entry made here
  // in the header's rows.
  if (IPtr<IPmBusinessObject> object = inherited::DoInsertObject()) return object;
  // A row belongs to its header's rows: without them there is nothing to insert into.
  IPtr<IPmBusinessMonikerCollection> rows = GetRowsCollection();
  if (!rows) RaiseDatabaseError(rsNoRowsToInsertInto, this, 0);
  // The new object joins the header's collection at once, before the row is posted. DoBeforeCancel
  // has to take it out again if the insert is abandoned.
  IPtr<IPmBusinessObject> object = rows->AddNewObject();
  object->Prefill();
  return object;
}

void TPmNotPositionedRowsObjectDataSet::DoDeleteItem(TPmDataItem* AItem) {
  // The object is only marked and not removed from the header's rows. InternalDelete and the next
  // fill recognise it by that mark.
  if (IPtr<IPmBusinessObject> object = ObjectOfItem(AItem)) object->MarkForDelete();
}

void TPmNotPositionedRowsObjectDataSet::InternalDelete() {
  inherited::InternalDelete();
  // Deleting one row may leave other objects of the collection marked too. With the option on,
  // their items are removed as well: if A's deletion also marks B, both disappear from view
  // without a reload.
  if (!fHideDeletedDependentRows) return;
  IPtr<IPmBusinessMonikerCollection> rows = GetRowsCollection();
  if (!rows) return;
  for (Integer i = 0; i < rows->GetCount(); ++i) {
    IPtr<IPmBusinessObject> object = rows->GetBusinessObject(i);
    if (!(object->GetState() & ObjectStateBit(osMarkForDelete))) continue;
    const String oid = object->GetOID();
    for (Integer k = 0; k < Collection()->GetCount(); ++k)
      if (Collection()->GetItem(k)->GetID() == oid) {
        // The loop ends right after the deletion, because the items behind k move down by one. At
        // most one item is removed for each marked object.
        Collection()->Delete(k);
        break;
      }
  }
}

// Works before the cancel itself, while CurrentObject is still the inserted row. For a cancelled
// edit of an existing row only the header's fields are refreshed.
void TPmNotPositionedRowsObjectDataSet::DoBeforeCancel() {
  inherited::DoBeforeCancel();
  if (State() == dsInsert) {
    if (IPtr<IPmBusinessObject> object = CurrentObject()) {
      // An assigned event replaces the marking entirely, so its handler decides what happens to
      // the object.
      if (OnDeleteObject) OnDeleteObject(this, object);
      else object->MarkForDelete();
      IPtr<IPmBusinessMonikerCollection> rows = GetRowsCollection();
      if (rows) {
        // The index is looked up after the event, whose handler may already have removed the
        // object; -1 then skips the removal.
        const Integer at = rows->IndexOfObject(object);
        if (at != -1) rows->Remove(at);
      }
    }
  }
  UpdateHeaderFields();
}

void TPmNotPositionedRowsObjectDataSet::DoBeforeEdit() {
  inherited::DoBeforeEdit();
  // Happens before the row enters its own edit state, so an exception from the header's Edit stops
  // the row edit from starting.
  PutHeaderIntoEdit();
}

void TPmNotPositionedRowsObjectDataSet::DoBeforeInsert() {
  inherited::DoBeforeInsert();
  PutHeaderIntoEdit();
}

void TPmNotPositionedRowsObjectDataSet::PutHeaderIntoEdit() {
  // Goes through the source and not fHeaderDataSet, so a header that is not an object data set is
  // put into edit too.
  TDataSource* source = HeaderSource();
  TDataSet* header = source ? source->DataSet() : nullptr;
  if (!header || Editing(header)) return;
  header->Edit();
  // Edit alone changes no field, so the flag is set by hand to make the header count as changed.
  if (auto* common = dynamic_cast<TPmCommonDataSet*>(header)) common->SetModifiedFlag(true);
}

void TPmNotPositionedRowsObjectDataSet::DoAfterPost() {
  inherited::DoAfterPost();
  // Comes after the post, when the row object already holds the new values that the header's
  // totals are read from.
  UpdateHeaderFields();
}

void TPmNotPositionedRowsObjectDataSet::DoAfterDelete() {
  inherited::DoAfterDelete();
  UpdateHeaderFields();
}

void TPmNotPositionedRowsObjectDataSet::UpdateHeaderFields() {
  TDataSource* source = HeaderSource();
  auto* header = source ? dynamic_cast<TPmCustomObjectDataSet*>(source->DataSet()) : nullptr;
  // With the flag off, row changes leave the header's record alone. SetUpdateHeaderDatasetFields
  // makes up for them with one re-read when it is switched on again.
  if (header && fUpdateHeaderDatasetFields) header->UpdateFields(false, false);
}

void TPmNotPositionedRowsObjectDataSet::SetUpdateHeaderDatasetFields(bool AValue) {
  // Worked out before the assignment, so setting true twice refreshes once. The flag must be
  // stored before the call below, which tests it.
  const bool switchedOn = AValue && !fUpdateHeaderDatasetFields;
  fUpdateHeaderDatasetFields = AValue;
  if (switchedOn) UpdateHeaderFields();
}

void TPmNotPositionedRowsObjectDataSet::DoAfterOpen() {
  inherited::DoAfterOpen();
  fOwnSorter->ActualizeSortingInfo();
}

String TPmNotPositionedRowsObjectDataSet::GetSoftValidateQuestion() { return rsContinue; }

void TPmNotPositionedRowsObjectDataSet::RowsFocusControl(Integer ACollectionIndex, const String& AFieldName) {
  IPtr<IPmBusinessMonikerCollection> rows = GetRowsCollection();
  if (!rows) return;
  // The index counts the header's collection, including deleted and filtered rows, so it is not a
  // position in this data set. With A deleted and B, C shown, index 2 is C, found here as item 1.
  const String oid = rows->GetOID(ACollectionIndex);
  for (Integer k = 0; k < Collection()->GetCount(); ++k) {
    auto* item = dynamic_cast<TPmMonikerData*>(Collection()->GetItem(k));
    if (!item || item->GetMonikerOID() != oid) continue;
    First();
    // Takes the item's index as its distance from the first record: item 1 is one step after
    // First. If no item matches, the cursor and focus stay where they are.
    MoveBy(k);
    FocusControl(AFieldName);
    return;
  }
}
