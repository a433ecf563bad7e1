// The data data set's editing half: posting, deleting, validation with its questions and
// messages, the options that switch steps off, ValidateNow and cached updates.
#include "controls/uNCLDlgFunc.h"
#include "datasets/uDataset.h"
#include "runtime/uError.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Dialogs.h"
#include "sys/vcl/ctl/Forms.h"

namespace {
const Char* const rsCannotSave = u"Záznam nelze uložit.";
const Char* const rsObjectCannotBeSaved =
    u"Objekt nesplňuje podmínky pro uložení. Konkrétní příčinu není možné v tuto chvíli specifikovat.";
const Char* const rsSaveAnyway = u"Chcete záznam přesto uložit?";
const Char* const rsDeleteAnyway = u"Chcete záznam přesto smazat?";
const Char* const rsCannotDelete = u"Záznam nelze smazat.";
const Char* const rsWarning = u"Upozornění";
const Char* const rsChangeNotAllowed = u"Změna hodnoty některých položek není povolena.";
// The one error code that RecordToItem turns into a warning and an abort; a PmError with another
// code passes through it unchanged.
constexpr Integer kFieldsNotUpdatable = 1531;

// Operations form a bit set, so one bucket can carry several: a row added and then edited holds
// both uoNew and uoUpdate.
bool Has(TPmDataUpdateOperations AState, TPmDataUpdateOperation AOperation) {
  return (AState & UpdateOperationBit(AOperation)) != 0;
}

// Only an explicit Yes counts as consent; every other dialog result is taken as a refusal.
bool Confirmed(TPmDataDataSet* ADataSet, const String& ACaption, const String& AText) {
  return ShowMessageBox(ACaption, AText, ZOZMessageBox::mdConfirm, ZOZMessageBox::mdbYesNo, 0, 0,
                        ADataSet->FindParentForm(), false, 0) == IDYES;
}
}  // namespace

// --- Adding and posting ---

TPmDataItem* TPmDataDataSet::AddNewItem(bool& AAtEnd) {
  TPmDataItem* item = NewDataItem();
  // Read before the item goes in, because SetBookmarkBytes below moves the cursor and DropNewItem
  // needs to know where it stood.
  AAtEnd = fNavigator->IsEOF();
  // Until a collection has taken the item, nothing else would free it. If AddItemToCollection
  // raises after linking it, the item has a collection and the guard leaves it alone.
  TScopeExit freeLoose([item] {
    if (!item->GetCollection()) FreeObj(item);
  });
  AddItemToCollection(item, AAtEnd);
  freeLoose.Dismiss();
  fNavigator->SetBookmarkBytes(ItemToBookmark(item));
  return item;
}

// Undoes AddNewItem after a failed post or a trial run in ValidateNow. AAtEnd must be the flag
// AddNewItem returned: when true the navigator goes back behind the rows, otherwise it is not
// moved here.
void TPmDataDataSet::DropNewItem(TPmDataItem* AItem, bool AAtEnd) {
  ReleaseItem(AItem);
  fCollection->Remove(AItem);
  if (AAtEnd) fNavigator->MoveToNavigatorCountIncOne();
}

// Adds a row straight from a buffer, without the ValidateItem step of InternalPost. If filling or
// saving raises, the guard takes the half-made row out again, so it may be dismissed only after
// ApplyItemUpdate has succeeded.
void TPmDataDataSet::InternalAddRecord(TRecBuf Buffer, bool Append) {
  TPmDataItem* item = NewDataItem();
  AddItemToCollection(item, Append);
  TScopeExit drop([this, item] {
    ReleaseItem(item);
    fCollection->Remove(item);
  });
  // With the flag set by AppendRecordWithoutData or InsertRecordWithoutData, the item keeps the
  // values it was created with.
  if (!fAppendRecordWithoutData) RecordToItem(item, Buffer);
  ApplyItemUpdate(item, uoNew);
  drop.Dismiss();
}

void TPmDataDataSet::RaisePostError(const Exception& E) {
  RaiseDatabaseError(fInteractiveErrorMessages ? E.Message() + u"\r\n" + rsCannotSave : E.Message(), this, 0);
}

void TPmDataDataSet::InternalPost() {
  if (State() != dsEdit && State() != dsInsert && State() != dsSetKey) return;
  // Only dsEdit works on an existing row; dsInsert and dsSetKey both go through AddNewItem and are
  // applied as uoNew.
  const bool editing = State() == dsEdit;
  TPmDataItem* item = nullptr;
  bool atEnd = false;
  TPmDataUpdateOperation operation = uoUpdate;
  if (editing) {
    item = CurrentItem();
  } else {
    item = AddNewItem(atEnd);
    operation = uoNew;
  }
  try {
    TRecBuf buffer = nullptr;
    GetActiveRecordBuffer(buffer);
    // The order matters: the item must hold the edited values before ValidateItem can judge them,
    // and validation must pass before ApplyItemUpdate saves or records anything.
    RecordToItem(item, buffer);
    ValidateItem(item);
    ApplyItemUpdate(item, operation);
  } catch (const Exception& e) {
    // A new row that failed leaves the collection, and the cursor goes back to the end.
    if (!editing) DropNewItem(item, atEnd);
    // Aborts stay silent and database errors already have the type callers expect. Known PmErrors
    // also keep their type; the rest are turned into database errors by RaisePostError.
    if (dynamic_cast<const EAbort*>(&e) || dynamic_cast<const EDatabaseError*>(&e)) throw;
    if (auto* pm = dynamic_cast<const PmError*>(&e); pm && pm->Known()) throw;
    RaisePostError(e);
  }
  fCollection->PostFinished(item);
}

// Copies the whole buffer into fRow, then hands the item only the writable data fields. With
// doNoUpdate neither the item nor the OnSetFakeFields handler gets any values.
void TPmDataDataSet::RecordToItem(TPmDataItem* AItem, TRecBuf ABuffer) {
  if (HasOption(doNoUpdate)) return;
  BufferToParameters(fRow, ABuffer, true);
  // The list gets clones, so it can be freed on its own while fRow keeps its parameters for the
  // next record.
  TOwned<TPmParameters> values(New<TPmParameters>());
  for (TField* field : Fields()->List()) {
    if (field->FieldKind() != fkData || field->ReadOnly()) continue;
    if (TPmParameter* param = fRow->ParamByName(field->FieldName())) values->Add(param->Clone());
  }
  if (values->Count() > 0) {
    try {
      AItem->SetFieldValues(values.get());
    } catch (const PmError& e) {
      // Fields the object does not take are told to the user and end the post as an abort.
      if (e.ErrorCode() != kFieldsNotUpdatable) throw;
      ShowMessageDialog(rsWarning, rsChangeNotAllowed, ZOZMessageBox::mdWarning, FindParentForm(), false, 0);
      throw EAbort();
    }
  }
  values.reset();
  // Runs after the item has accepted its own fields, so a refused change never reaches the
  // fake-field handler.
  StoreFakeFields(ABuffer, nullptr);
}

// Passes fake-field values to OnSetFakeFields. A null AField means all writable data fields;
// otherwise just that one is sent. If nothing matches, the event is not raised.
void TPmDataDataSet::StoreFakeFields(TRecBuf ABuffer, TField* AField) {
  if (fFakeFields->Count() == 0 || !OnSetFakeFields) return;
  TOwned<TPmParameters> values(New<TPmParameters>());
  for (TField* field : Fields()->List()) {
    if (AField && field != AField) continue;
    if (field->FieldKind() != fkData || field->ReadOnly()) continue;
    if (TPmParameter* param = fFakeFields->ParamByName(field->FieldName())) values->Add(param->Clone());
  }
  if (values->Count() == 0) return;
  // The buffer is known to the data set only while the values are read and the handler runs; the
  // guard clears it even when the handler raises.
  fFakeFieldsBuffer = ABuffer;
  TScopeExit unset([this] { fFakeFieldsBuffer = nullptr; });
  BufferToParameters(values.get(), ABuffer, true);
  OnSetFakeFields(this, values.get());
}

// --- Validation ---

String TPmDataDataSet::GetSoftValidateQuestion() { return rsSaveAnyway; }

String TPmDataDataSet::GetItemDisplayName(TPmDataItem* AItem) {
  String name = AItem->GetDisplayName();
  if (Trim(name).empty()) name = Application()->Title();
  return name;
}

// Does not return: the handler is told first, then the post ends as an abort. An exception from
// the handler itself takes the place of that abort.
void TPmDataDataSet::SoftValidateAbort() {
  if (OnSoftValidateAbort) OnSoftValidateAbort(this);
  throw EAbort();
}

void TPmDataDataSet::SetNoSoftValidate(bool AValue) {
  if (AValue) fOptions |= DataSetOptionBit(doNoSoftValidate);
  else fOptions &= ~DataSetOptionBit(doNoSoftValidate);
}

// Validate has three outcomes. If canSave is false, the user gets a message and the post aborts.
// If it is true and a field name comes back, the user is asked. An empty field name with canSave
// true passes, whatever the message holds.
void TPmDataDataSet::ValidateItem(TPmDataItem* AItem) {
  if (HasOption(doNoValidate)) return;
  String msg;
  bool canSave = true;
  const String fieldName = AItem->Validate(msg, canSave);
  if (!canSave) {
    if (msg.empty()) msg = rsObjectCannotBeSaved;
    ShowMessageDialog(GetItemDisplayName(AItem), msg, ZOZMessageBox::mdWarning, FindParentForm(), false, 0);
    FocusControl(fieldName);
    throw EAbort();
  }
  // doNoSoftValidate drops only this question; the hard refusal above still applies.
  if (!fieldName.empty() && !HasOption(doNoSoftValidate)) {
    // A handler replaces the built-in question, and one that leaves perform untouched accepts the
    // record.
    bool perform = true;
    if (OnValidate) OnValidate(this, msg, perform);
    else perform = Confirmed(this, GetItemDisplayName(AItem), msg + u"\r\n" + GetSoftValidateQuestion());
    if (!perform) {
      FocusControl(fieldName);
      SoftValidateAbort();
    }
  }
}

void TPmDataDataSet::ValidateItemDelete(TPmDataItem* AItem) {
  if (HasOption(doNoValidateDelete)) return;
  String msg;
  bool canDelete = true;
  if (AItem->ValidateDelete(msg, canDelete)) return;
  // Tested before canDelete, so this option lets the delete go on both where a question would be
  // asked and where a refusal would be shown.
  if (HasOption(doNoSoftDelete)) return;
  if (canDelete) {
    bool perform = true;
    if (OnValidateDelete) OnValidateDelete(this, msg, perform);
    else perform = Confirmed(this, GetItemDisplayName(AItem), msg + u"\r\n" + rsDeleteAnyway);
    if (!perform) throw EAbort();
    return;
  }
  if (OnValidateDelete) {
    // The handler has the last word; its answer is not read (it raises to stop the delete).
    bool perform = true;
    OnValidateDelete(this, msg, perform);
    return;
  }
  String text = msg + u"\r\n" + rsCannotDelete;
  // The handler may change the text or hide the dialog, but the delete is aborted either way.
  bool show = true;
  if (OnItemValidateCannotDeleteMessage) OnItemValidateCannotDeleteMessage(this, text, show);
  if (show) ShowMessageDialog(GetItemDisplayName(AItem), text, ZOZMessageBox::mdWarning, FindParentForm(), false, 0);
  throw EAbort();
}

// Tries out the current record without saving it. False means an abort, so the user has usually
// been told already; database errors are raised again through RaisePostError. An edited item does
// receive the buffer's values.
bool TPmDataDataSet::ValidateNow() {
  PM_ASSERT(State() == dsEdit || State() == dsInsert || State() == dsSetKey);
  TRecBuf buffer = nullptr;
  GetActiveRecordBuffer(buffer);
  try {
    if (State() == dsEdit) {
      TPmDataItem* item = CurrentItem();
      RecordToItem(item, buffer);
      ValidateItem(item);
    } else {
      bool atEnd = false;
      TPmDataItem* item = AddNewItem(atEnd);
      // The trial row leaves the collection on success as well as on failure; a later post adds
      // its own.
      TScopeExit drop([&] { DropNewItem(item, atEnd); });
      RecordToItem(item, buffer);
      ValidateItem(item);
    }
  } catch (const EAbort&) {
    return false;
  } catch (const EDatabaseError& e) {
    RaisePostError(e);
  }
  return true;
}

// --- Saving and deleting items ---

void TPmDataDataSet::RefreshItem(TPmDataItem* AItem) {
  if (AItem && !HasOption(doNoRefresh)) AItem->Refresh();
}

void TPmDataDataSet::SaveItem(TPmDataItem* AItem) {
  if (!HasOption(doNoSave)) AItem->Save();
}

void TPmDataDataSet::DoDeleteItem(TPmDataItem* AItem) {
  if (!HasOption(doNoDelete)) AItem->Delete();
}

// The single point where posts and deletes either take effect or are put off. With cached updates
// the operation is only noted in a bucket, and saving or deleting waits for ApplyUpdates.
void TPmDataDataSet::ApplyItemUpdate(TPmDataItem* AItem, TPmDataUpdateOperation AOperation) {
  if (HasOption(doAutoSelectOnPost)) AItem->SetSelected(true);
  if (fCachedUpdates) {
    RecordUpdate(AItem, AOperation);
    return;
  }
  if (AOperation == uoDelete) {
    // The object is deleted first, so if that raises, the row is still in the collection.
    DeleteItem(AItem);
    fCollection->Remove(AItem);
  } else {
    SaveItem(AItem);
  }
}

void TPmDataDataSet::InternalDelete() {
  ProfilerEnter(u"InternalDelete");
  TScopeExit leave([this] { ProfilerExit(u"InternalDelete"); });
  TPmDataItem* item = CurrentItem();
  ValidateItemDelete(item);
  ApplyItemUpdate(item, uoDelete);
  // Keeps the position inside the remaining rows. With fRecNo 2 and two rows left, 2 >= 2 makes it
  // 1; when the only row goes, 0 becomes -1.
  if (fRecNo >= RecordCount()) --fRecNo;
}

void TPmDataDataSet::AppendRecordWithoutData() {
  // InternalAddRecord reads this flag; the guard resets it even on an exception, or later records
  // would lose their data.
  fAppendRecordWithoutData = true;
  TScopeExit reset([this] { fAppendRecordWithoutData = false; });
  AppendRecord({});
}

void TPmDataDataSet::InsertRecordWithoutData() {
  fAppendRecordWithoutData = true;
  TScopeExit reset([this] { fAppendRecordWithoutData = false; });
  if (RecordCount() == 0) AppendRecord({});
  else InsertRecord({});
}

// --- Cached updates ---

void TPmDataDataSet::RecordUpdate(TPmDataItem* AItem, TPmDataUpdateOperation AOperation) {
  // An item has at most one bucket, so repeated edits add to the same state instead of queueing
  // further saves.
  TPmDataUpdateBucket* bucket = nullptr;
  for (Integer i = 0; i < fUpdates->Count() && !bucket; ++i) {
    auto* candidate = static_cast<TPmDataUpdateBucket*>(fUpdates->Bucket(i));
    if (candidate->DataItem() == AItem) bucket = candidate;
  }
  const TPmDataUpdateOperations previous = bucket ? bucket->State() : 0;
  if (AOperation == uoDelete) {
    if (bucket) fUpdates->Remove(bucket);
    if (Has(previous, uoNew)) {
      // Never existed outside the data set.
      ReleaseItem(AItem);
      fCollection->Remove(AItem);
      return;
    }
    // The item is parked in fDeleted, out of sight but alive, so that Apply can still delete it
    // and Cancel can put it back.
    AItem->SetCollection(fDeleted.get());
    auto* deleted = New<TPmDataUpdateBucket>(AItem);
    deleted->Include(uoDelete);
    for (TPmDataUpdateOperation o : {uoNew, uoUpdate})
      if (Has(previous, o)) deleted->Include(o);
    fUpdates->Add(deleted);
    return;
  }
  if (!bucket) {
    bucket = New<TPmDataUpdateBucket>(AItem);
    fUpdates->Add(bucket);
  }
  bucket->Include(AOperation);
}

// Each Apply removes its own bucket, which is why the loop takes index 0 until none is left. If
// one raises, it and those behind it stay pending.
void TPmDataDataSet::ApplyUpdates() {
  while (fUpdates->Count() > 0) static_cast<TPmDataUpdateBucket*>(fUpdates->Bucket(0))->Apply();
  if (IsCursorOpen() && Active()) {
    UpdateCursorPos();
    Resync(0);
  }
}

void TPmDataDataSet::CancelUpdates() {
  while (fUpdates->Count() > 0) static_cast<TPmDataUpdateBucket*>(fUpdates->Bucket(0))->Cancel();
  if (IsCursorOpen() && Active()) {
    UpdateCursorPos();
    Resync(0);
  }
}

TPmDataDataSet* TPmDataUpdateBucket::DataSet() const {
  auto* updates = dynamic_cast<TPmDataUpdateCollection*>(Owner());
  return updates ? updates->DataSet() : nullptr;
}

void TPmDataUpdateBucket::Apply() {
  TPmDataDataSet* dataSet = DataSet();
  TPmDataItem* item = DataItem();
  if (Has(fState, uoDelete)) {
    auto* moniker = dynamic_cast<TPmMonikerData*>(item);
    bool isNew = false;
    if (moniker && moniker->HasMoniker()) {
      IPtr<IPmBusinessObject> object = moniker->GetMoniker()->GetBusinessObject();
      isNew = object && (object->GetState() & ObjectStateBit(osNew)) != 0;
    }
    // An object still in the new state was never stored, so there is nothing to delete and the
    // item is just dropped from fDeleted.
    if (!isNew) dataSet->DeleteItem(item);
    dataSet->fDeleted->Remove(item);
  } else {
    dataSet->SaveItem(item);
  }
  // Keep this last: the bucket may not outlive its removal, so nothing after it may touch its
  // members.
  dataSet->fUpdates->Remove(this);
}

void TPmDataUpdateBucket::Cancel() {
  TPmDataDataSet* dataSet = DataSet();
  TPmDataItem* item = DataItem();
  if (dataSet->HasOption(doAutoSelectOnPost)) item->SetSelected(false);
  // Tested first because a row added and then edited carries both bits; it has to be dropped, not
  // refreshed. A deleted row returns to the collection, and an edited one is reloaded unless
  // doNoRefresh is set.
  if (Has(fState, uoNew)) {
    dataSet->ReleaseItem(item);
    dataSet->fCollection->Remove(item);
  } else if (Has(fState, uoDelete)) {
    item->SetCollection(dataSet->fCollection.get());
  } else {
    dataSet->RefreshItem(item);
  }
  dataSet->fUpdates->Remove(this);
}
