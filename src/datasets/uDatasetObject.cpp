// The custom object data set: business objects behind the rows of a data data set.
#include "datasets/uDatasetObject.h"

#include "businessobjects/iBusinessObjectExtensions.h"
#include "businessobjects/uBusObjExt.h"
#include "businessobjects/uKeysDefinition.h"
#include "appservices/iAppContextGlobal.h"
#include "controls/uNCLDlgFunc.h"
#include "runtime/iZOZGuids.h"
#include "runtime/iZUVCrypt.h"
#include "runtime/uError.h"
#include "runtime/uHelperTObject.h"
#include "scripting/iPmScriptingEngine.h"
#include "sys/system/PropInfo.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/StringList.h"
#include "sys/vcl/ctl/Controls.h"

// Ties each row of a data set to a business object. Values travel from the object into the shared
// Row() parameters and from there into the record buffer; with forced updates on, a changed data
// field goes the other way first. A row being inserted has no data item yet, so fNewObject stands
// in for it from DoOnNewRecord until post or cancel, and CurrentObject and ActiveObject choose
// between it and the item's moniker. Saving, deleting and refreshing work on data items, and a
// failure there ends as an abort, as the original error or as a database error, often after the
// object was reloaded.
PM_CLASS_IMPL(TPmCustomObjectDataSet)

const Char* const rsDataProtectionCannotRead =
    u"Nemáte oprávnění k hodnotě chráněné položky \"%0:s\" z třídy \"%1:s\" záznamu \"%2:s\"!";

namespace objectdataset {
const Char* const rsObjectSpaceNotAssigned = u"ObjectSpace is not Assigned.";
const Char* const rsInsertNotSupported = u"DataSet doesn't support inserting data.";
const Char* const rsWarning = u"Upozornění";
const Char* const rsChangeRefused =
    u"Změna hodnoty \"%s\" není povolena nebo není povolena změna jiné hodnoty, která se změní po změně položky "
    u"\"%s\".\r\n%s";
const Char* const rsCannotSave = u"Záznam nelze uložit.";
const Char* const rsRefreshAfterSaveFailed =
    u"Data nebylo možné občerstvit. Záznam byl pravděpodobně smazán jiným uživatelem. Doporučujeme vám ukončete "
    u"editaci a občerstvit agendu.\r\n%s";
const Char* const rsChangesForgotten =
    u"\r\nPřípadné vámi provedené změny nebylo možno uložit. Záznam byl znovu načten (obnoven dle aktuálního stavu "
    u"v databázi), tudíž vámi provedené změny byly zapomenuty. Nyní můžete v editaci pokračovat, požadované změny "
    u"zadat znovu a pokusit se záznam znovu uložit anebo celou editaci zrušit.";
const Char* const rsWithSaveReport = u"%s\r\n\r\nHlášení získané během ukládání:\r\n%s";
const Char* const rsInformation = u"Informační sdělení";
const Char* const rsChangedByOther =
    u"Editovaný záznam byl změněn jiným uživatelem a již není platný.\r\n\r\nZáznam bude před editací občerstven.";
const Char* const rsError = u"Chyba";
const Char* const rsRecordNotFound =
    u"Záznam nenalezen. Je možné, že jej smazal jiný uživatel.\r\nDoporučujeme občerstvit agendu.";
// Means that no row was remembered in RefreshAndRestoreLastSelectedItem, so an item with this very
// ID is not sought again after a refresh.
const Char* const rsNoID = u"0000000000";

// These codes are compared with the result of PmErrorCode. That function gives 0 for an exception
// that is not a PmError, so 0 must not be used as a code here.
constexpr Integer kValidationFailed = 1520;
constexpr Integer kFieldsNotUpdatable = 1531;
constexpr Integer kObjectNotFound = 1107;
constexpr Integer kInvalidPackageEntry = 3301;

// The link classes whose change re-evaluates the object's protection.
constexpr TGUID kProtectionLinkClasses[] = {
    "{C8AE0624-B1B5-11D1-950D-0000E8D78F59}"_guid, "{6817F487-E1E5-40CA-9724-8F7C5944F2F1}"_guid,
    "{5B0190E2-BCCA-11D1-950D-0000E8D78F59}"_guid, "{C78C0122-2625-4298-94C3-E789E6116CFC}"_guid};

// The classes' published properties belong to this unit; dropped again at its end.
const TTypeInfo* FieldsSourceTypeInfo() {
  // Static because its address is handed to the property registration; a local record would be
  // gone after the return.
  static const TTypeInfo info = MakeEnumTypeInfo(u"TPmFieldsSource", {u"fsFixed", u"fsUser", u"fsBoth"});
  return &info;
}

// The save and delete handlers rethrow a known error unchanged and wrap the others in a database
// error. An exception of a foreign type counts as not known.
bool IsKnownPmError(const Exception& E) {
  auto* pm = dynamic_cast<const PmError*>(&E);
  return pm && pm->Known();
}

Integer PmErrorCode(const Exception& E) {
  auto* pm = dynamic_cast<const PmError*>(&E);
  return pm ? pm->ErrorCode() : 0;
}

// Runs AProc with a flag set, the flag put back afterwards also on an exception.
template <class F>
void WithFlag(bool& AFlag, bool AValue, F&& AProc) {
  // The earlier value is kept instead of assuming false, so calls can nest: when the flag is
  // already true, leaving the inner call leaves it true for the outer one.
  const bool saved = AFlag;
  AFlag = AValue;
  TScopeExit restore([&] { AFlag = saved; });
  AProc();
}
}  // namespace objectdataset
using namespace objectdataset;

// --- Construction ---

TPmCustomObjectDataSet::TPmCustomObjectDataSet(TComponent* AOwner) : inherited(AOwner) {
  fMappings = New<TStringList>();
}

void TPmCustomObjectDataSet::BeforeDestruction() {
  // The inherited teardown runs while the mappings still exist; the list is freed after it and the
  // pointer is then null.
  inherited::BeforeDestruction();
  FreeAndNil(fMappings);
}

// Copies the lines into the data set's own list, so the caller keeps its list and may free it.
void TPmCustomObjectDataSet::SetMappings(TStrings* Value) { fMappings->Assign(Value); }

// --- Object space and class ---

IPtr<IPmObjectSpace> TPmCustomObjectDataSet::DoGetObjectSpace() {
  // The span looks at the local pointer and is therefore good for this call alone. A data set
  // without an owner passes an empty span instead of one holding a null component.
  TComponent* owner = Owner();
  return FindObjectSpaceThroughHook(fOnGetObjectSpace, std::span<TComponent* const>(&owner, owner ? 1 : 0));
}

void TPmCustomObjectDataSet::CheckObjectSpace() {
  // Methods that use the object space without a test of their own call this first, so a missing
  // space ends in a readable message instead of a null access.
  if (!ObjectSpace()) throw Exception(rsObjectSpaceNotAssigned);
}

String TPmCustomObjectDataSet::BusinessObjectCLSID() {
  // The packed text is computed once and kept. While it is empty or stands for the null GUID it is
  // computed again on the next call, so a class that becomes known later is still picked up.
  if (fPackedBusinessObjectCLSID.empty() || fPackedBusinessObjectCLSID == ZOZGuid::Pack(TGUID{}))
    fPackedBusinessObjectCLSID = ZOZGuid::Pack(GetBusinessObjectCLSID());
  return fPackedBusinessObjectCLSID;
}

void TPmCustomObjectDataSet::SetBusinessObjectCLSID(const String&) {
  // The class comes from GetBusinessObjectCLSID, so there is nothing to store here.
  // PmAssignDataset writes the class only where the data set publishes a BusinessObjectCLSID
  // property with a setter.
  PM_ASSERT(false, u"uDataset: the class of this data set cannot be set");
}

IPtr<IPmKeysDefinition> TPmCustomObjectDataSet::CreateKeysDefinition() {
  return CfxKeysDefinitionFactory::New(GetBusinessObjectCLSID(), static_cast<TStrings*>(nullptr), ObjectSpace());
}

IPtr<IPmBusinessObjectKeys> TPmCustomObjectDataSet::GetDummyObjectKeys() {
  IPtr<IPmObjectSpace> space = ObjectSpace();
  // Callers must expect null: it is returned without an object space and also when the dummy
  // object has no keys interface.
  if (!space) return nullptr;
  IPtr<IPmBusinessObjectKeys> keys;
  Supports(space->GetDummyObject(GetBusinessObjectCLSID()), keys);
  return keys;
}

IPtr<IPmContext> TPmCustomObjectDataSet::GetContext() { return CreateContextFromCache(ObjectSpace()); }

// --- Field descriptions ---

IPtr<IPmFieldsStructure> TPmCustomObjectDataSet::GetFieldDescriptions(TStrings* AFieldNames) {
  IPtr<IPmBusinessData> data;
  TPmFieldsSource source = fFieldsSource;
  // A form designer has no object space, so the object comes from the global creation service and
  // the source is forced to fsFixed. At run time the dummy object of the space is enough, because
  // descriptions are wanted and not the values of a record.
  if (ComponentState() & csDesigning) {
    IPtr<IPmObjectCreationService> service;
    GetGlobalApplicationContext()->GetExtension(IPmObjectCreationService::IID, service.out());
    data = AsIntf<IPmBusinessData>(service->CreateObject(GetBusinessObjectCLSID()));
    source = fsFixed;
  } else {
    CheckObjectSpace();
    data = AsIntf<IPmBusinessData>(ObjectSpace()->GetDummyObject(GetBusinessObjectCLSID()));
  }
  return data->GetFieldDescriptions(AFieldNames, source);
}

void TPmCustomObjectDataSet::FillRowFields(TStrings* AFieldNames, TPmParameters* ARow) {
  CheckObjectSpace();
  AsIntf<IPmBusinessData>(ObjectSpace()->GetDummyObject(GetBusinessObjectCLSID()))->GetFields(AFieldNames, ARow);
}

void TPmCustomObjectDataSet::InternalInitFieldDefs() {
  inherited::InternalInitFieldDefs();
  IPtr<IPmObjectSpace> space = ObjectSpace();
  if (!space) return;
  // A throwaway object answers for the display formats. It is initialised without an identity, as
  // it is never saved, and it goes away with its last reference at the end of the method. A float
  // field the object does not know keeps the format it had.
  IPtr<IPmBusinessObject> object = space->CreateObject(BusinessObjectCLSID());
  IPtr<IPmFieldInfoExtension> extension;
  if (!object || !Supports(object, extension)) return;
  object->NewWithoutIdentity();
  for (TField* field : Fields()->List()) {
    auto* floatField = dynamic_cast<TFloatField*>(field);
    if (!floatField) continue;
    if (IPtr<IPmFieldInfo> info = extension->FindField(field->FieldName()))
      floatField->SetDisplayFormat(info->GetDisplayFormat());
  }
}

void TPmCustomObjectDataSet::ExternalLoadCacheCreated() {
  IPtr<IPmObjectSpaceInjection> injection;
  // A load cache that does not take an injected object space is left as it is.
  if (Supports(GetExternalLoadCache(), injection)) injection->SetObjectSpace(ObjectSpace());
}

void TPmCustomObjectDataSet::DoOpenCollection() {
  if (OnOpen) OnOpen(this);
}

void TPmCustomObjectDataSet::DoCloseCollection() {
  if (OnClose) OnClose(this);
}

// --- Current and active object ---

IPtr<IPmBusinessObject> TPmCustomObjectDataSet::ObjectOfItem(TPmDataItem* AItem) {
  auto* item = dynamic_cast<TPmMonikerData*>(AItem);
  // A null AItem is allowed: the cast then gives null and so does the method. The callers rely on
  // this when they found no item.
  if (!item || !item->HasMoniker()) return nullptr;
  return item->GetMoniker()->GetBusinessObject();
}

IPtr<IPmBusinessObject> TPmCustomObjectDataSet::CurrentObject() {
  // During an insert the navigator has no item for the new row, so the object made by
  // DoOnNewRecord answers. The AfterInsertCalcFields flag covers the calculation of that row, when
  // the state alone does not tell.
  if (State() == dsInsert || AfterInsertCalcFields()) return fNewObject;
  TPmDataItem* item = nullptr;
  try {
    item = CurrentItem();
  } catch (const EDatabaseError&) {
    // Having no current row is an ordinary answer here, so the database error becomes null and
    // does not reach the caller.
    item = nullptr;
  }
  if (!item) return nullptr;
  try {
    return ObjectOfItem(item);
  } catch (const PmError& e) {
    // An entry of a package that is gone has no object; other errors pass.
    if (e.ErrorCode() == kInvalidPackageEntry) return nullptr;
    throw;
  }
}

IPtr<IPmBusinessObject> TPmCustomObjectDataSet::ActiveObject() {
  if (AfterInsertCalcFields()) return fNewObject;
  // While one row is being inserted, other rows can still be read through their own buffers. The
  // new object is therefore returned only if the active buffer is the one DoOnNewRecord
  // remembered; with a different buffer the search goes on to that row's item.
  if (State() == dsInsert) {
    TRecBuf buffer = nullptr;
    if (GetActiveRecordBuffer(buffer) && buffer == fActiveBufferFromInsert) return fNewObject;
  }
  TPmDataItem* item = nullptr;
  try {
    item = ActiveItem();
  } catch (const EBookmark&) {
    item = nullptr;
  }
  return ObjectOfItem(item);
}

String TPmCustomObjectDataSet::CurrentObjectOID() {
  // A closed data set and a row without an object both give an empty string, so the caller need
  // not test for them first.
  if (!Active()) return String();
  IPtr<IPmBusinessObject> object = CurrentObject();
  return object ? object->GetOID() : String();
}

IPtr<IPmBusinessData> TPmCustomObjectDataSet::BlobWriteBackTarget() {
  IPtr<IPmBusinessData> data;
  Supports(CurrentObject(), data);
  return data;
}

// --- New records ---

IPtr<IPmBusinessObject> TPmCustomObjectDataSet::DoInsertObject() {
  return OnInsertObject ? OnInsertObject(this) : nullptr;
}

IPtr<IPmBusinessObject> TPmCustomObjectDataSet::CreateBusinessObject() {
  // An object from the OnInsertObject handler is taken as it is: New, OnBeforePrefillObject and
  // Prefill run just for an object created here. OnFinalPrefillObject runs for both kinds.
  IPtr<IPmBusinessObject> object = DoInsertObject();
  if (!object) {
    CheckObjectSpace();
    object = ObjectSpace()->CreateObject(GetBusinessObjectCLSID());
    if (object) {
      // The order matters: New prepares the object, the handler may then set values for Prefill to
      // meet, and the final handler below has the last word over the prefilled ones.
      object->New();
      if (OnBeforePrefillObject) OnBeforePrefillObject(this, object);
      object->Prefill();
    }
  }
  // Reached with null when neither the handler nor the object space gave an object. Raising here
  // lets DoOnNewRecord use the result without a test.
  if (!object) RaiseDatabaseError(rsInsertNotSupported, this, 0);
  if (OnFinalPrefillObject) OnFinalPrefillObject(this, object);
  return object;
}

void TPmCustomObjectDataSet::ReadObjectIntoRow(const IPtr<IPmBusinessObject>& AObject, TPmParameters* ARow) {
  IPtr<IPmBusinessData> data = AsIntf<IPmBusinessData>(AObject);
  IPtr<IRc<TPmParameters>> enabled;
  // When the object reports disabled fields, values are read just for the reduced set and then
  // carried over into ARow in the dpfmClear mode. If there is no reduced set, ARow is filled
  // directly.
  if (data->ExcludeDisabledFields(ARow, enabled, false, false) && enabled) {
    data->GetFieldValues(enabled->Get(), false);
    data->FillValuesFromEnabledFields(ARow, enabled->Get(), dpfmClear);
  } else {
    data->GetFieldValues(ARow, false);
  }
}

void TPmCustomObjectDataSet::DoOnNewRecord() {
  // The object is stored in the field before anything else, because CurrentObject and ActiveObject
  // return it during an insert and the linked data sets notified below may ask for it.
  fNewObject = CreateBusinessObject();
  // Carried values are laid over the prefilled ones, so in an append with carry the source row
  // wins over the defaults.
  if (fCarriedObject) fNewObject->Assign(fCarriedObject);
  {
    TPmDataSetSectionDroppingExitErrors section(this, u"DataProtectionDoOnNewRecord");
    ReadObjectIntoRow(fNewObject, Row());
  }
  TRecBuf buffer = nullptr;
  GetActiveRecordBuffer(buffer);
  ParametersToBuffer(Row(), buffer, true, false);
  // ActiveObject compares against this pointer to tell the new row from the others, so it has to
  // be the buffer that was just filled.
  fActiveBufferFromInsert = buffer;
  NotifyLinkedDatasets(1);
  // The inherited call comes last, so an OnNewRecord handler finds the buffer filled and may still
  // change it.
  inherited::DoOnNewRecord();
}

void TPmCustomObjectDataSet::AppendWithCarry() {
  // Taken before the inherited call, since once the insert has begun CurrentObject would return
  // the new object instead of the row to be copied. The scope exit drops the reference also when
  // the append fails.
  fCarriedObject = CurrentObject();
  TScopeExit drop([this] { fCarriedObject = nullptr; });
  inherited::AppendWithCarry();
}

void TPmCustomObjectDataSet::DoAfterCancel() {
  // The references are dropped before the inherited call, so an AfterCancel handler no longer
  // meets the abandoned object.
  fNewObject = nullptr;
  fCarriedObject = nullptr;
  fActiveBufferFromInsert = nullptr;
  inherited::DoAfterCancel();
}

void TPmCustomObjectDataSet::DoAfterPost() {
  // Cleared before the inherited call for a second reason too: an AfterPost handler may start
  // another insert, and clearing afterwards would wipe the object that insert had just stored.
  fNewObject = nullptr;
  fCarriedObject = nullptr;
  fActiveBufferFromInsert = nullptr;
  inherited::DoAfterPost();
}

// --- Reading the object into the row ---

void TPmCustomObjectDataSet::UpdateFields(bool AWithoutChilds, bool AWithChangeFields) {
  if (!Active()) return;
  if (IPtr<IPmBusinessObject> object = CurrentObject()) {
    TPmDataSetSectionDroppingExitErrors section(this, u"DataProtectionInternalUpdateFields");
    ReadObjectIntoRow(object, Row());
  }
  TRecBuf buffer = ActiveBuffer();
  ParametersToBuffer(Row(), buffer, true, AWithChangeFields);
  const bool savedInsert = AfterInsertCalcFields();
  // While calculated fields are worked out, State() need not read dsInsert. Raising this flag
  // keeps CurrentObject, ActiveObject and DoOnCalcFields on fNewObject, and the saved value
  // returns even if a calculation throws.
  SetAfterInsertCalcFields(savedInsert || State() == dsInsert);
  {
    TScopeExit restore([&] { SetAfterInsertCalcFields(savedInsert); });
    // FieldDataChanged reads this flag before it notifies linked data sets, so a field set during
    // the calculation stays quiet towards them when AWithoutChilds is true.
    WithFlag(fDoNotNotifyChilds, AWithoutChilds, [&] { GetCalcFields(buffer); });
  }
  // A refresh while browsing must not make the row look edited, so the modified flag is raised in
  // the editing states alone.
  if (State() == dsEdit || State() == dsInsert || State() == dsSetKey) SetModifiedFlag(true);
  DataEvent(deRecordChange, 0);
  if (OnAfterUpdateFields) OnAfterUpdateFields(this);
}

void TPmCustomObjectDataSet::FieldDataChanged(TField* Field, TRecBuf Buffer) {
  inherited::FieldDataChanged(Field, Buffer);
  // With doNoUpdate set or forced updates off, the edit stays in the buffer and the object is not
  // touched at this point.
  if (HasOption(doNoUpdate) || !fForcedFieldUpdates) return;
  IPtr<IPmBusinessObject> object = CurrentObject();
  if (!object) return;
  // Row() is brought up to date from the buffer first, because the changed value is taken from
  // there. Just the edited field is sent to the object, as a clone, so Row() keeps its own
  // parameter; for a read-only or non-data field the list stays empty and nothing is sent.
  BufferToParameters(Row(), Buffer, true);
  TOwned<TPmParameters> values(New<TPmParameters>());
  if (Field->FieldKind() == fkData && !Field->ReadOnly())
    if (TPmParameter* param = Row()->ParamByName(Field->FieldName())) values->Add(param->Clone());
  if (values->Count() > 0) {
    try {
      AsIntf<IPmBusinessData>(object)->SetFieldValues(values.get());
    } catch (const PmError& e) {
      // Fields the object does not take are told to the user and end the change as an abort.
      if (e.ErrorCode() != objectdataset::kFieldsNotUpdatable) throw;
      ShowMessageDialog(objectdataset::rsWarning, Format(rsChangeRefused, {Field->DisplayLabel(), Field->DisplayLabel(), e.Message()}),
                        ZOZMessageBox::mdWarning, FindParentForm(), false, 0);
      throw EAbort();
    }
  }
  values.reset();
  // The object may change further fields in answer to the new value, so the whole row is read
  // back. That rewrites the buffer, which is why the fake fields are stored before the reading and
  // filled in again after it.
  StoreFakeFields(Buffer, Field);
  ReadObjectIntoRow(object, Row());
  ParametersToBuffer(Row(), Buffer, true, false);
  FillFakeFields(Buffer);
  DataEvent(deRecordChange, 0);
  if (!fDoNotNotifyChilds) NotifyLinkedDatasets(2);
}

// --- Saving with recovery ---

void TPmCustomObjectDataSet::SaveItem(TPmDataItem* AItem) {
  try {
    inherited::SaveItem(AItem);
    return;
  } catch (const Exception& e) {
    // A failed save is explained, and the object recovered where it can be; an abort was
    // answered already, and the errors the caller knows pass as they are.
    if (dynamic_cast<const EAbort*>(&e)) throw;
    // A null item or one without a moniker leaves object null and state 0, which counts as not
    // invalid, so no recovery is tried for it.
    auto* item = dynamic_cast<TPmMonikerData*>(AItem);
    IPtr<IPmBusinessObject> object = item && item->HasMoniker() ? item->GetMoniker()->GetBusinessObject() : nullptr;
    const TPmBusinessObjectStates state = object ? object->GetState() : 0;
    const bool invalid = (state & ObjectStateBit(osInvalid)) != 0;
    String explanation;
    // The object is still usable here, so the user can correct the value: the item gives the
    // message and the name of the field, the focus goes to that field and the abort keeps the
    // record in editing.
    if (PmErrorCode(e) == kValidationFailed && !invalid) {
      String field;
      const String text = item ? item->GetErrorMsg(field) : e.Message();
      ShowMessageDialog(GetItemDisplayName(AItem), text, ZOZMessageBox::mdWarning, FindParentForm(), false, 0);
      FocusControl(field);
      throw EAbort();
    }
    // Example: an existing record fails with 1520 and is osInvalid. Its message is kept in report,
    // the item is refreshed, and the final text is the error message, then rsChangesForgotten,
    // then the report. With InteractiveErrorMessages off the error message stands alone.
    if (invalid) {
      String report;
      // The report is fetched before the recovery below, because reloading the object may lose the
      // messages collected during the save.
      if (PmErrorCode(e) == kValidationFailed && item) {
        String field;
        report = item->GetErrorMsg(field);
      }
      bool recovered = false;
      // An existing record can be read again from the database. A new one has nothing to reload,
      // so it is started afresh when fAutomaticRecover is set; otherwise it stays invalid and no
      // explanation is added.
      if (!(state & ObjectStateBit(osNew))) {
        try {
          RefreshItem(AItem);
        } catch (const Exception& e2) {
          // A failed refresh is explained unless the save's error is one the caller knows.
          if (IsKnownPmError(e)) throw;
          RaiseDatabaseError(InteractiveErrorMessages()
                                 ? Format(rsRefreshAfterSaveFailed, {e2.Message()}) + u"\r\n" + objectdataset::rsCannotSave
                                 : e2.Message(),
                             this, 0);
        }
        recovered = true;
      } else if (fAutomaticRecover) {
        object->New();
        object->Prefill();
        recovered = true;
      }
      if (recovered) {
        // The linked data sets are told here, so UpdateFields runs with AWithoutChilds set and its
        // calculation does not notify them again.
        NotifyLinkedDatasets(1);
        UpdateFields(true, false);
        explanation = rsChangesForgotten;
        if (!report.empty()) explanation = Format(rsWithSaveReport, {explanation, report});
      }
    } else {
      explanation = String(u"\r\n") + objectdataset::rsCannotSave;
    }
    // A known error is rethrown without the explanation, but after the recovery, so the row shows
    // the recovered values in this case too.
    if (IsKnownPmError(e)) throw;
    RaiseDatabaseError(InteractiveErrorMessages() ? e.Message() + explanation : e.Message(), this, 0);
  }
}

// --- Deleting ---

void TPmCustomObjectDataSet::DeleteItem(TPmDataItem* AItem) {
  try {
    // A handler replaces the standard deletion altogether; the inherited method is not called
    // after it.
    if (OnDeleteObject) OnDeleteObject(this, ObjectOfItem(AItem));
    else inherited::DeleteItem(AItem);
    return;
  } catch (const Exception& e) {
    // Explained as a database error after a refresh; a record gone or an abort ends quietly.
    String message = e.Message();
    // The item's own message is fetched before the refresh, which may clear it.
    if (PmErrorCode(e) == kValidationFailed)
      if (auto* item = dynamic_cast<TPmMonikerData*>(AItem)) {
        String field;
        message = item->GetErrorMsg(field);
      }
    try {
      // The object goes back to its stored state after the failed deletion. Code 1107 means that
      // the record is gone, so there is nothing left to report; another PmError from the refresh
      // gives way to the deletion's own error.
      RefreshItem(AItem);
    } catch (const PmError& e2) {
      if (e2.ErrorCode() == kObjectNotFound) throw EAbort();
    }
    // Tested after the refresh, so a deletion ended by an abort also leaves a reloaded object.
    if (dynamic_cast<const EAbort*>(&e)) throw EAbort();
    if (IsKnownPmError(e)) throw;
    RaiseDatabaseError(message, this, 0);
  }
}

void TPmCustomObjectDataSet::ValidateItemDelete(TPmDataItem* AItem) {
  // Hide sets fTemporaryDelete for the length of its Delete call. Without an OnValidateHide
  // handler, hiding is checked like an ordinary deletion.
  if (fTemporaryDelete && OnValidateHide) OnValidateHide(this, CurrentObject());
  else inherited::ValidateItemDelete(AItem);
}

// Hiding runs through the normal Delete, including its events and checks; the flag alone tells the
// two apart, and it is put back even when the deletion is aborted.
void TPmCustomObjectDataSet::Hide() { WithFlag(fTemporaryDelete, true, [&] { Delete(); }); }

// --- Refreshing ---

void TPmCustomObjectDataSet::InternalCancel() {
  try {
    IPtr<IPmBusinessObject> object = CurrentObject();
    if (!object) return;
    const TPmBusinessObjectStates state = object->GetState();
    // A new object has no stored state to return to, so it is left alone. Others are reloaded when
    // they were changed, or each time if fForcedRefresh is set.
    if (state & ObjectStateBit(osNew)) return;
    if (fForcedRefresh || (state & ObjectStateBit(osUpdated))) RefreshItem(CurrentItem());
  } catch (...) {
  }
}

void TPmCustomObjectDataSet::RefreshFailed() {
  ShowMessageDialog(rsError, rsRecordNotFound, ZOZMessageBox::mdError, FindParentForm(), false, 0);
  // This method does not return: the abort keeps DoBeforeEdit and DoBeforeDelete from reaching
  // their inherited calls, so the edit or deletion does not begin.
  throw EAbort();
}

void TPmCustomObjectDataSet::DoBeforeEdit() {
  if (fRefreshBeforeEdit) {
    try {
      // The item is asked whether it is out of date before the refresh, as the answer may be lost
      // by it. The message depends on that answer and on fInteractiveMode, but the refresh takes
      // place either way.
      TPmDataItem* item = CurrentItem();
      if (item && item->NeedRefreshBeforeEdit() && fInteractiveMode)
        ShowMessageDialog(rsInformation, rsChangedByOther, ZOZMessageBox::mdInformation, FindParentForm(), false, 0);
      RefreshCurrentItem();
    } catch (...) {
      RefreshFailed();
    }
  }
  inherited::DoBeforeEdit();
}

void TPmCustomObjectDataSet::DoBeforeDelete() {
  if (fRefreshBeforeDelete) {
    try {
      // The record is reloaded first, so that the handlers and checks of the deletion see its
      // present values.
      RefreshCurrentItem();
    } catch (...) {
      RefreshFailed();
    }
  }
  inherited::DoBeforeDelete();
}

void TPmCustomObjectDataSet::RefreshCurrentItem() {
  // The steps build on each other: the item reloads its object, UpdateFields copies the object
  // into the row, and the linked data sets are told last, when the row already holds the new
  // values.
  WithFlag(fRefreshCurrentItemMode, true, [&] {
    RefreshItem(CurrentItem());
    UpdateFields(true, false);
    NotifyLinkedDatasets(1);
  });
}

bool TPmCustomObjectDataSet::RefreshAndRestoreLastSelectedItem() {
  TPmDataSetSectionDroppingExitErrors section(this, u"RefreshAndRestoreLastSelectedItem");
  String id = rsNoID;
  try {
    // A row that the filter no longer lets through is not remembered, since the search after the
    // refresh could not land on it. An exception leaves the rsNoID mark in place.
    if (TPmDataItem* item = ActiveItem(); item && FilterCurrentRecord()) id = item->GetID();
  } catch (...) {
  }
  const TDataSetNotifyEvent afterScroll = AfterScroll;
  {
    // The handler is taken off so that it does not run for the positions passed during the
    // refresh. It is back before the search below, and where no row is found DoAfterScroll is
    // called by hand, so it still runs once the final position is known.
    AfterScroll = nullptr;
    TScopeExit restore([&] { AfterScroll = afterScroll; });
    Refresh();
  }
  bool result = false;
  if (id != rsNoID) {
    result = SeekID(id);
    if (!result) {
      DoLastSelectedItemNotFound();
      DoAfterScroll();
    }
  } else {
    DoAfterScroll();
  }
  return result;
}

void TPmCustomObjectDataSet::SoftValidateAbort() {
  // The object's values are put back over the row, with linked data sets notified, before the
  // inherited handling runs.
  UpdateFields(false, false);
  inherited::SoftValidateAbort();
}

// --- Calculated fields of linked objects ---

void TPmCustomObjectDataSet::DoOnCalcFields() {
  TPmDataSetSectionDroppingExitErrors section(this, u"DoOnCalcFields");
  try {
    IPtr<IPmBusinessObject> object;
    if (State() == dsInsert || AfterInsertCalcFields()) object = fNewObject;
    else object = ObjectOfItem(Navigator()->GetCurrentItem());
    IPtr<IPmBOLinkFieldCheck> links;
    if (object && Supports(object, links)) {
      for (TField* field : Fields()->List()) {
        // Just visible calculated fields with exactly one dot in the name are filled. For
        // "Firm_ID.Name" the dot is at index 7, so the link is "Firm_ID" and the linked field is
        // "Name"; a name such as "A.B.C" is passed over.
        if (field->FieldKind() != fkCalculated || !field->Visible()) continue;
        const String& name = field->FieldName();
        if (std::count(name.begin(), name.end(), u'.') != 1) continue;
        const size_t dot = name.find(u'.');
        try {
          // Each field has its own try block, so a link that cannot be resolved leaves that one
          // field alone and the loop goes on.
          const Integer code = links->GetLinkFieldCode(name.substr(0, dot));
          String text;
          links->GetLinkedFieldText(text, code, name.substr(dot + 1));
          field->SetAsString(text);
        } catch (...) {
        }
      }
    }
  } catch (...) {
  }
  try {
    // The inherited part follows the link texts, so an OnCalcFields handler may replace them. Its
    // exceptions stop here and do not disturb the loading of the row.
    inherited::DoOnCalcFields();
  } catch (...) {
  }
}

// --- Data protection ---

bool TPmCustomObjectDataSet::FieldPathAccessible(const String& APath) {
  IPtr<IPmFieldEditability> protection;
  // The two branches have opposite defaults. An object without the protection interface counts as
  // unprotected, whereas without a row the dummy must exist, have the interface and agree;
  // whatever is lacking or fails gives false.
  if (IPtr<IPmBusinessObject> object = ActiveObject()) return !Supports(object, protection) || protection->IsFieldAccessible(APath);
  // No row: the class's dummy object answers; a protected field never shows for lack of an object.
  try {
    IPtr<IPmObjectSpace> space = ObjectSpace();
    IPtr<IPmBusinessObject> dummy = space ? space->GetDummyObject(GetBusinessObjectCLSID()) : nullptr;
    return dummy && Supports(dummy, protection) && protection->IsFieldAccessible(APath);
  } catch (const Exception&) {
    return false;
  }
}

bool TPmCustomObjectDataSet::AccessibleByField(TField* AField) {
  // A null field, such as FindField returns for an unknown name, counts as accessible.
  return !AField || FieldPathAccessible(AField->FieldName());
}

bool TPmCustomObjectDataSet::Accessible(const String& AFieldName, const String& AObjectLinkField) {
  if (Trim(AObjectLinkField).empty()) return AccessibleByField(FindField(AFieldName));
  // The value shown through the link needs both the link and the linked path.
  return AccessibleByField(FindField(AObjectLinkField)) && FieldPathAccessible(AObjectLinkField + u"." + AFieldName);
}

void TPmCustomObjectDataSet::RaiseProtected(TField* Field, const IPtr<IPmBusinessObject>& AObject) {
  throw EDataProtection_CannotRead(
      Format(rsDataProtectionCannotRead, {Field->FieldName(), AObject->GetDisplayTypeName(), AObject->GetOID()}));
}

void TPmCustomObjectDataSet::CheckFieldAccess(TField* Field) {
  IPtr<IPmBusinessObject> object = ActiveObject();
  // The error text takes the type name and the OID from the object, so the exception is raised
  // just where there is one.
  if (object && !AccessibleByField(Field)) RaiseProtected(Field, object);
}

bool TPmCustomObjectDataSet::GetFieldData(TField* Field, void* Buffer) {
  // The check stands before the inherited read, so for a refused field nothing is copied into
  // Buffer.
  if (Field && Field->FieldKind() == fkData) CheckFieldAccess(Field);
  return inherited::GetFieldData(Field, Buffer);
}

bool TPmCustomObjectDataSet::GetFieldDataInPlace(TField* Field, const Byte*& Data) {
  if (Field && Field->FieldKind() == fkData) CheckFieldAccess(Field);
  return inherited::GetFieldDataInPlace(Field, Data);
}

void TPmCustomObjectDataSet::SetFieldData(TField* Field, const void* Buffer) {
  // The check comes first, so a refused value does not reach the record. LinkFieldWritten follows
  // the write, because the protection is to be worked out from the new link.
  if (Field && Field->FieldKind() == fkData) CheckFieldAccess(Field);
  inherited::SetFieldData(Field, Buffer);
  LinkFieldWritten(Field);
}

void TPmCustomObjectDataSet::LinkFieldWritten(TField* Field) {
  if (!Field) return;
  IPtr<IPmBusinessObject> object = ActiveObject();
  // The cheap test of the name comes first; the description is looked up just for names that look
  // like an ID.
  if (!object || !IsIDFieldName(Field->FieldName())) return;
  IPtr<IPmBusinessData> data;
  PPmBusinessFieldDescRecord desc = nullptr;
  if (!Supports(object, data) || !data->FindFieldDesc(Field->FieldName(), desc) || !desc) return;
  // What counts is a link to an independent object: plain values and owned objects are left out,
  // and after them links to classes outside kProtectionLinkClasses.
  if (!desc->Has(fkObjectLink) || desc->Has(fkOwned)) return;
  if (std::find(std::begin(kProtectionLinkClasses), std::end(kProtectionLinkClasses), desc->CLSID) ==
      std::end(kProtectionLinkClasses))
    return;
  IPtr<IPmFieldEditability> protection;
  if (Supports(object, protection)) protection->ProtectionLinkChanged();
}

// --- Hashes ---

Cardinal TPmCustomObjectDataSet::GetHashOfActiveBuffer() {
  TRecBuf buffer = nullptr;
  GetActiveRecordBuffer(buffer);
  return NALCRC32::Calc(buffer, RecordSize());
}

Cardinal TPmCustomObjectDataSet::GetHashOfCurrentObject() {
  // This hash covers the text form of the field values, while GetHashOfActiveBuffer covers the raw
  // bytes of the record. Compare a hash just with another one from the same method.
  IPtr<IPmBusinessData> data = AsIntf<IPmBusinessData>(CurrentObject());
  TOwned<TPmParameters> tree(New<TPmParameters>());
  data->GetFields(nullptr, tree.get());
  data->GetFieldValues(tree.get(), false);
  return NALCRC32::Calc(tree->Text());
}

// --- Items by ID ---

String TPmCustomObjectDataSet::DoBookmarkToID(const TBookmark& ABookmark) {
  return BookmarkToDataItem(ABookmark)->GetID();
}

void TPmCustomObjectDataSet::SetSelected(TPmDataItem* ADataItem, bool ARefresh) {
  ADataItem->SetSelected(true);
  if (ARefresh) ADataItem->Refresh();
}

void TPmCustomObjectDataSet::SetSelected(const String& AID, bool ARefresh) {
  TBookmark bookmark;
  // An ID that is not in the collection is ignored without an error.
  if (!Collection()->SeekID(AID, bookmark)) return;
  SetSelected(BookmarkToDataItem(bookmark), ARefresh);
}

void TPmCustomObjectDataSet::SetSelected(const IPtr<IPmHashSet<String>>& AIDs, bool ARefresh) {
  // The items are walked once and each ID is looked up in the set, so an ID without an item has no
  // effect and the cost follows the number of items.
  IPtr<IPmDataItemList> items = Collection()->GetAllItems();
  for (Integer i = 0; i < items->GetCount(); ++i)
    if (AIDs->Contains(items->GetItem(i)->GetID())) SetSelected(items->GetItem(i), ARefresh);
}

void TPmCustomObjectDataSet::DataChanged(const String& AID) {
  TBookmark bookmark;
  if (!Collection()->SeekID(AID, bookmark)) return;
  // Just items that can hold a moniker are told; for another kind of item the call does nothing.
  if (auto* item = dynamic_cast<TPmMonikerData*>(BookmarkToDataItem(bookmark))) item->DataChanged();
}

void TPmCustomObjectDataSet::RefreshDataItem(const String& AID) {
  TBookmark bookmark;
  if (Collection()->SeekID(AID, bookmark)) BookmarkToDataItem(bookmark)->Refresh();
}

IPtr<IPmBusinessMoniker> TPmCustomObjectDataSet::GetMonikerById(const String& AID) {
  TBookmark bookmark;
  Collection()->SeekID(AID, bookmark);
  auto* item = dynamic_cast<TPmMonikerData*>(BookmarkToDataItem(bookmark));
  PM_ASSERT(item && item->HasMoniker(), u"uDataset: the item has no moniker");
  return item->GetMoniker();
}

// --- Read-only state of bound controls ---

void TPmCustomObjectDataSet::UpdateReadOnlyControlsState(TControl* AControl) {
  PM_ASSERT(AControl, u"uDataset: the control is not assigned");
  // A control is recognised as bound by its published DataField property with a string getter. One
  // without it, such as a plain panel or label, is left untouched.
  const TPropInfo* dataField = GetPropInfo(AControl->ClassType(), u"DataField");
  if (!dataField || !dataField->GetStr) return;
  auto setReadOnly = ControlsReadOnlyHooks().SetReadOnly;
  IPtr<IPmBusinessObject> object = CurrentObject();
  if (object) {
    const String field = Trim(GetStrProp(AControl, dataField));
    // The object decides for each field. A bound control whose DataField is blank keeps its
    // present state, as there is no field to ask about.
    if (!field.empty() && setReadOnly) setReadOnly(AControl, !object->CanUpdateField(field));
  } else if (setReadOnly) {
    // Without a current object there is nothing to edit, so the bound control is locked whatever
    // its field is.
    setReadOnly(AControl, true);
  }
}

void TPmCustomObjectDataSet::UpdateReadOnlyControlsState(const std::vector<TControl*>& AControls) {
  for (TControl* control : AControls) UpdateReadOnlyControlsState(control);
}

void TPmCustomObjectDataSet::UpdateReadOnlyControlsStateRecursive(TControl* AControl) {
  PM_ASSERT(AControl, u"uDataset: the control is not assigned");
  std::vector<TControl*> pages;
  // The pages come from a hook, which keeps this unit independent of the page control's class.
  // After the pages the method returns, so the page control itself is not handled.
  if (auto pagesOf = ControlsReadOnlyHooks().PageControlPages; pagesOf && pagesOf(AControl, pages)) {
    for (TControl* page : pages) UpdateReadOnlyControlsStateRecursive(page);
    return;
  }
  // Children are handled before the control that holds them. Both the controls and their
  // containers pass through UpdateReadOnlyControlsState, which skips the unbound ones.
  if (auto* parent = dynamic_cast<TWinControl*>(AControl))
    for (Integer i = 0; i < parent->ControlCount(); ++i) UpdateReadOnlyControlsStateRecursive(parent->Controls(i));
  UpdateReadOnlyControlsState(AControl);
}

// --- Copying a configuration ---

void TPmCustomObjectDataSet::AssignSortFrom(TPmDataDataSet* ASource) {
  // Sorting is switched off while the direction and the key change, and the source's setting is
  // applied last, so that the collection is sorted with both already in place.
  Collection()->SetSorted(false);
  Collection()->SetDescendingOrder(ASource->Collection()->GetDescendingOrder());
  SetKeyTitle(ASource->KeyTitle());
  Collection()->SetSorted(ASource->Collection()->GetSorted());
}

void TPmCustomObjectDataSet::AssignGroupingFrom(TPmDataDataSet* ASource) {
  SetGrouped(ASource->Grouped());
  SetGroupFieldName(ASource->GroupFieldName());
  SetGroupKeyName(ASource->GroupKeyName());
}

namespace objectdataset {
// PmAssignDataset looks these names up in both classes and skips a name that either of them does
// not publish. A misspelt name therefore causes no error; the event is just not copied.
const char16_t* const kCopiedEvents[] = {
    u"OnClose", u"OnInsertObject", u"OnBeforePrefillObject", u"OnFinalPrefillObject", u"OnDeleteObject",
    u"OnChangeOrder", u"OnGetObjectSpace", u"AfterCancel", u"AfterClose", u"AfterDelete", u"AfterEdit",
    u"AfterInsert", u"AfterPost", u"AfterScroll", u"AfterOpen", u"BeforeCancel", u"BeforeClose", u"BeforeDelete",
    u"BeforeEdit", u"BeforeInsert", u"BeforeOpen", u"BeforePost", u"BeforeScroll", u"OnCalcFields",
    u"OnDeleteError", u"OnEditError", u"OnFilterRecord", u"OnNewRecord", u"OnPostError", u"OnValidate",
    u"OnValidateDelete", u"OnGetFakeFields", u"OnSetFakeFields", u"OnFocusControl", u"OnBeforeFocusControl",
    u"OnValidateHide", u"OnAfterUpdateFields", u"OnCorrectField", u"OnSoftValidateAbort",
    u"OnItemValidateCannotDeleteMessage", u"OnCanAddIndex", u"OnAddIndex", u"OnAfterSort", u"OnParentForm"};
// Guards against an accidental loss or addition: a change to the list must change this number as
// well.
static_assert(std::size(kCopiedEvents) == 44);

// The engine learns of the copy; the data sets reach it as script values.
void TellScriptingEngine(TPmCustomObjectDataSet* ASource, TPmCustomObjectDataSet* ATarget) {
  // The engine is reached through the context and its central cache. If one of them is missing
  // there is nobody to tell, and the copying goes on without it.
  IPtr<IPmContext> context = CreateContextFromCache(ASource->ObjectSpace());
  if (!context) return;
  IPtr<IPmCentralCache> central = context->GetCentralCache();
  IPtr<IPmScriptingEngine> engine = central ? central->GetScriptEngine() : nullptr;
  if (!engine) return;
  AsIntf<IPmScriptingEngineDataSets>(engine)->DataSetAssigned(ASource->ClassName(), ToARCScriptingInstance(ASource),
                                                             ToARCScriptingInstance(ATarget));
}
}  // namespace objectdataset
using namespace objectdataset;

void TPmCustomObjectDataSet::PmAssignDataset(TPmCustomObjectDataSet* ASource) {
  PM_ASSERT(ASource, u"uDataset: the source data set is not assigned");
  // The engine is told before anything is moved, while the source still has its fields.
  if (ASource->ObjectSpace()) TellScriptingEngine(ASource, this);
  // Applied just where the class publishes a writable BusinessObjectCLSID, because the setter of
  // this base class asserts. It precedes the fields, which belong to that class.
  if (const TPropInfo* clsid = GetPropInfo(ClassType(), u"BusinessObjectCLSID"); clsid && clsid->SetStr)
    SetStrProp(this, clsid, ASource->BusinessObjectCLSID());
  while (ASource->FieldCount() > 0) ASource->Fields()->Fields(0)->SetDataSet(this);
  // The loop above moves the fields instead of copying them. Each SetDataSet takes field 0 away
  // from the source, so its count falls, say 3, 2, 1, 0, and the source is left without fields.
  SetAutoCalcFields(ASource->AutoCalcFields());
  SetCachedUpdates(ASource->CachedUpdates());
  SetFiltered(ASource->Filtered());
  fForcedFieldUpdates = ASource->fForcedFieldUpdates;
  fRefreshBeforeEdit = ASource->fRefreshBeforeEdit;
  fRefreshBeforeDelete = ASource->fRefreshBeforeDelete;
  fForcedRefresh = ASource->fForcedRefresh;
  SetMasterSource(ASource->MasterSource());
  SetMasterFields(ASource->MasterFields());
  SetOptions(ASource->Options());
  SetSelectFieldName(ASource->SelectFieldName());
  AssignSortFrom(ASource);
  SetReadOnly(ASource->ReadOnly());
  AssignGroupingFrom(ASource);
  SetLoadCache(ASource->GetLoadCache());
  for (const char16_t* name : {u"KeyNames", u"Mappings"}) {
    const TPropInfo* target = GetPropInfo(ClassType(), name);
    const TPropInfo* source = GetPropInfo(ASource->ClassType(), name);
    // These properties hold objects, so what is passed as an ordinal is the source's pointer. It
    // is handed to the target's setter, and a property without one is skipped.
    if (target && source && target->SetOrd) SetOrdProp(this, target, GetOrdProp(ASource, source));
  }
  for (const char16_t* name : kCopiedEvents) {
    const TPropInfo* target = GetPropInfo(ClassType(), name);
    const TPropInfo* source = GetPropInfo(ASource->ClassType(), name);
    if (target && source && target->SetMethod) SetMethodProp(this, target, GetMethodProp(ASource, source));
  }
}

// --- Published properties ---

namespace objectdataset {
template <class C, class E>
TPropInfo Event(const String& AName, E C::*AField) {
  // The member pointer is captured by value, so the getter and setter stay usable after this
  // function has returned.
  return PublishedProperty<C>(
      AName, [AField](const C* o) { return o->*AField; }, [AField](C* o, const E& v) { o->*AField = v; });
}
}  // namespace objectdataset
using namespace objectdataset;

void TPmCustomObjectDataSet::RegisterProperties() {
  using D = TDataSet;
  using P = TPmDataDataSet;
  // The events inherited from TDataSet are registered under TPmDataDataSet together with its own.
  // The names must match those in kCopiedEvents, or PmAssignDataset will no longer copy the event.
  RegisterPublishedProperties(
      TPmDataDataSet::StaticClass(),
      {Event<D>(u"AfterCancel", &D::AfterCancel), Event<D>(u"AfterClose", &D::AfterClose),
       Event<D>(u"AfterDelete", &D::AfterDelete), Event<D>(u"AfterEdit", &D::AfterEdit),
       Event<D>(u"AfterInsert", &D::AfterInsert), Event<D>(u"AfterPost", &D::AfterPost),
       Event<D>(u"AfterScroll", &D::AfterScroll), Event<D>(u"AfterOpen", &D::AfterOpen),
       Event<D>(u"BeforeCancel", &D::BeforeCancel), Event<D>(u"BeforeClose", &D::BeforeClose),
       Event<D>(u"BeforeDelete", &D::BeforeDelete), Event<D>(u"BeforeEdit", &D::BeforeEdit),
       Event<D>(u"BeforeInsert", &D::BeforeInsert), Event<D>(u"BeforeOpen", &D::BeforeOpen),
       Event<D>(u"BeforePost", &D::BeforePost), Event<D>(u"BeforeScroll", &D::BeforeScroll),
       Event<D>(u"OnCalcFields", &D::OnCalcFields), Event<D>(u"OnDeleteError", &D::OnDeleteError),
       Event<D>(u"OnEditError", &D::OnEditError), Event<D>(u"OnFilterRecord", &D::OnFilterRecord),
       Event<D>(u"OnNewRecord", &D::OnNewRecord), Event<D>(u"OnPostError", &D::OnPostError),
       Event<P>(u"OnChangeOrder", &P::OnChangeOrder), Event<P>(u"OnValidate", &P::OnValidate),
       Event<P>(u"OnValidateDelete", &P::OnValidateDelete), Event<P>(u"OnGetFakeFields", &P::OnGetFakeFields),
       Event<P>(u"OnSetFakeFields", &P::OnSetFakeFields), Event<P>(u"OnFocusControl", &P::OnFocusControl),
       Event<P>(u"OnBeforeFocusControl", &P::OnBeforeFocusControl), Event<P>(u"OnCorrectField", &P::OnCorrectField),
       Event<P>(u"OnSoftValidateAbort", &P::OnSoftValidateAbort),
       Event<P>(u"OnItemValidateCannotDeleteMessage", &P::OnItemValidateCannotDeleteMessage),
       Event<P>(u"OnParentForm", &P::OnParentForm)});
  using O = TPmCustomObjectDataSet;
  // FieldsSource needs its own type record because it is an enumeration. OnGetObjectSpace goes
  // through its accessors, as the handler sits in a field behind a getter and a setter, not in an
  // open event member.
  RegisterPublishedProperties(
      TPmCustomObjectDataSet::StaticClass(),
      {PublishedProperty<O>(u"ForcedFieldUpdates", &O::ForcedFieldUpdates, &O::SetForcedFieldUpdates),
       PublishedProperty<O>(u"ForcedRefresh", &O::ForcedRefresh, &O::SetForcedRefresh),
       PublishedProperty<O>(u"RefreshBeforeEdit", &O::RefreshBeforeEdit, &O::SetRefreshBeforeEdit),
       PublishedProperty<O>(u"RefreshBeforeDelete", &O::RefreshBeforeDelete, &O::SetRefreshBeforeDelete),
       Event<O>(u"OnOpen", &O::OnOpen), Event<O>(u"OnClose", &O::OnClose),
       Event<O>(u"OnInsertObject", &O::OnInsertObject), Event<O>(u"OnBeforePrefillObject", &O::OnBeforePrefillObject),
       Event<O>(u"OnFinalPrefillObject", &O::OnFinalPrefillObject), Event<O>(u"OnDeleteObject", &O::OnDeleteObject),
       PublishedProperty<O>(u"FieldsSource", FieldsSourceTypeInfo(), &O::FieldsSource, &O::SetFieldsSource),
       PublishedProperty<O>(u"AutomaticRecover", &O::AutomaticRecover, &O::SetAutomaticRecover),
       Event<O>(u"OnValidateHide", &O::OnValidateHide), Event<O>(u"OnAfterUpdateFields", &O::OnAfterUpdateFields),
       PublishedProperty<O>(u"InteractiveMode", &O::InteractiveMode, &O::SetInteractiveMode),
       PublishedProperty<O>(
           u"OnGetObjectSpace", [](const O* o) { return o->OnGetObjectSpace(); },
           [](O* o, const TPmOnGetObjectSpaceEvent& v) { o->SetOnGetObjectSpace(v); })});
}

void TPmCustomObjectDataSet::UnregisterProperties() {
  // Both classes were filled by RegisterProperties, so both are emptied here, the derived one
  // first.
  UnregisterPublishedProperties(TPmCustomObjectDataSet::StaticClass());
  UnregisterPublishedProperties(TPmDataDataSet::StaticClass());
}
