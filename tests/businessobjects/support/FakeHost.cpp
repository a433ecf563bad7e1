/*
 * Stands in for the host application in tests: business objects live in an in-memory map keyed by
 * class GUID and object ID, and calls are written to a shared log that tests can compare. A class
 * is registered with the host first, since creating or loading an object looks up its definition
 * and field structure. The space then hands out objects and monikers, and a save writes back to
 * the map and, for classes with a table, to a real SQLite session. Separate helpers plug a storage
 * provider and a dialog service into the process-wide services for as long as they live.
 */
#include "businessobjects/support/FakeHost.h"

#include "appservices/iAppContextGlobal.h"
#include "appservices/uAppContext.h"
#include "backend/support/FakeStorage.h"
#include "backend/uRepos.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uCoreFunc.h"
#include "runtime/uError.h"
#include "sys/system/Format.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"

namespace {
// Fetches the registered field structure by class GUID. Objects come back here for each descriptor
// lookup instead of keeping the structure, so the class must stay registered for as long as its
// objects are queried.
IPtr<IPmBOFieldsStructure> FieldsOf(const TGUID& AClsid) {
  IPtr<IPmBOFieldsStructure> fields;
  StructureManager::Write([&](const IPtr<IPmStructureManager>& m) {
    m->GetStructure(AClsid, IPmBOFieldsStructure::IID, fields.out());
  });
  return fields;
}

// A field of this type can be held by a parameter of its own type.
TPmDataType HeldType(TPmDataType AType) {
  switch (AType) {
    // These three types get a string parameter instead of one of their own, so their values are
    // kept as text. The other types pass through unchanged.
    case dtBCD:
    case dtAutoInc:
    case dtUnknown:
      return dtString;
    default:
      return AType;
  }
}

// Walks its own list of monikers, so later changes to the collection it came from do not disturb a
// running loop.
class TEnumerator : public TImplements<TInterfacedObject, IPmBusinessMonikerEnumerator> {
  PM_CLASS_INLINE(TEnumerator, u"TEnumerator", TImplements<TInterfacedObject, IPmBusinessMonikerEnumerator>)
 public:
  explicit TEnumerator(std::vector<IPtr<IPmBusinessMoniker>> AItems) : fItems(std::move(AItems)) {}
  // The position starts at -1, so MoveNext has to be called before the first GetCurrent. With two
  // items it returns true at 0 and 1, then false at 2. GetCurrent does no range check and may only
  // be used after a true result.
  bool MoveNext() override { return ++fPos < static_cast<Integer>(fItems.size()); }
  IPtr<IPmBusinessMoniker> GetCurrent() override { return fItems[fPos]; }

 private:
  std::vector<IPtr<IPmBusinessMoniker>> fItems;
  Integer fPos = -1;
};

// A prepared statement on the session's database; "@{TableName}" is put into the text as the
// host does once the caller has checked the name.
class TFakePersistAction : public TImplements<TInterfacedObject, IPmPersistAction> {
  PM_CLASS_INLINE(TFakePersistAction, u"TFakePersistAction", TImplements<TInterfacedObject, IPmPersistAction>)
 public:
  TFakePersistAction(TFakeHost* AHost, String ASQL) : fHost(AHost), fSQL(std::move(ASQL)) {}
  TPmInputRowBuffer* GetInputParams() override { return &fInput; }
  void ReleaseAction() override {}
  bool ReadLine(TPmParameters*) override { NotFaked("ReadLine(params)"); }
  // Execute leaves the command on its first row, so the end is tested first, the current row is
  // copied into a new buffer row, and only then does the command move on. Before Execute and after
  // Close there is no command, and the result is false.
  bool ReadLine() override {
    if (!fCommand || fCommand->GetEOF()) return false;
    fRows.NewRow();
    fCommand->Fetch(&fRows);
    fCommand->Next();
    return true;
  }
  TPmCustomRowBuffer* GetReadBuffer() override { return &fRows; }
  Integer GetRowsAffected() override { return fCommand ? fCommand->RowsAffected() : 0; }
  // Builds a fresh command on each call, so changed input parameters take effect the next time.
  // ACanCache has no influence here.
  void Execute(bool ACanCache) override {
    // The replacement works on a copy, which leaves the placeholder in fSQL for a later Execute
    // with another table name.
    String sql = fSQL;
    Integer table = fInput.Structure()->FindField(u"@{TableName}");
    // A table name cannot be a bound SQL parameter, so it goes into the text itself. With the
    // value T1 the version query becomes "SELECT OBJVERSION FROM T1 WHERE ID = :ID", while :ID is
    // still bound from fInput. Without such a parameter the text stays as it is.
    if (table >= 0) sql = StringReplace(sql, u"@{TableName}", fInput.GetStrData(table), rfReplaceAll);
    fHost->Log.Add(u"action.Execute " + sql);
    fCommand = IPtr<TSQLiteCommand>(::New<TSQLiteCommand>(fHost->Db().Db(), sql, &fHost->Log));
    fCommand->Execute(&fInput, &fRows);
  }
  void ExecuteSQL(const String&, bool) override { NotFaked("ExecuteSQL"); }
  void Prepare(TPmRowBufferStructure*) override { NotFaked("Prepare"); }
  void Close() override { fCommand = nullptr; }

 private:
  // A plain pointer that does not keep the host alive, so an action must not be executed after its
  // host is gone.
  TFakeHost* fHost;
  String fSQL;
  TPmInputRowBuffer fInput;
  TPmMultiRowsBuffer fRows;
  IPtr<TSQLiteCommand> fCommand;
};

class TFakeDynamicSqlClass : public TImplements<TInterfacedObject, IPmDynamicSqlClass> {
  PM_CLASS_INLINE(TFakeDynamicSqlClass, u"TFakeDynamicSqlClass", TImplements<TInterfacedObject, IPmDynamicSqlClass>)
 public:
  explicit TFakeDynamicSqlClass(TFakeHost* AHost) : fHost(AHost) {}
  IPtr<IPmPersistAction> GetStatement(Integer ANumber, bool AFlag) override {
    fHost->Log.Add("sql.GetStatement " + std::to_string(ANumber) + (AFlag ? " 1" : " 0"));
    // Only statement 13 has a text here. The call is logged before this check, so a refused number
    // still shows up in the log.
    if (ANumber != 13) NotFaked("statement");
    return IPtr<IPmPersistAction>(
        ::New<TFakePersistAction>(fHost, u"SELECT OBJVERSION FROM @{TableName} WHERE ID = :ID"));
  }

 private:
  TFakeHost* fHost;
};

// The application context: the moniker factory and the object-creation service.
class TFakeHostContext
    : public TImplements<TInterfacedObject, IPmApplicationContext, IPmMonikerFactory, IPmClassFactory> {
  PM_CLASS_INLINE(TFakeHostContext, u"TFakeHostContext",
                  TImplements<TInterfacedObject, IPmApplicationContext, IPmMonikerFactory, IPmClassFactory>)
 public:
  explicit TFakeHostContext(TFakeHost* AHost) : fHost(AHost) {}
  void GetExtension(const TGUID& iid, void** obj) override {
    if (!SupportsExtension(iid, obj)) RaiseIntfCastError();
  }
  // The context's own interfaces win, then the host's Extensions are asked in list order and the
  // first that answers is used. GetExtension and QueryExtension both rest on this search and
  // differ only in how they report a miss: the first raises a cast error, the second returns
  // E_NOINTERFACE.
  bool SupportsExtension(const TGUID& iid, void** obj) override {
    if (GetInterface(iid, obj)) return true;
    for (const auto& e : fHost->Extensions)
      if (e->QueryInterface(iid, obj) == S_OK) return true;
    return false;
  }
  HRESULT QueryExtension(const TGUID& iid, void** obj) override { return SupportsExtension(iid, obj) ? S_OK : E_NOINTERFACE; }
  void Lock() override {}
  void Unlock() override {}
  void MonikerFactoryReserved3() override {}
  // Only the class GUID is used. The moniker starts with no object and no ID, so a caller has to
  // bind an object to it before it can deliver one.
  IPtr<IPmBusinessMoniker> NewMoniker(const IPtr<IInterface>&, Integer, const TGUID& AClassID, bool,
                                      const IPtr<IInterface>&) override {
    fHost->Log.Add(u"context.NewMoniker " + ZOZGuid::Pack(AClassID));
    return IPtr<IPmBusinessMoniker>(::New<TFakeMoniker>(fHost, AClassID, String()));
  }
  // A new object of the class registered under the GUID.
  IPtr<IInterface> CreateObject(const TGUID& classId) override {
    fHost->Log.Add(u"context.CreateObject " + ZOZGuid::Pack(classId));
    // Creation goes through the space, so one call leaves two log lines, "context.CreateObject"
    // and then "space.CreateObject". The temporary pointer lives to the end of the full
    // expression, which keeps the object alive until the returned pointer holds it.
    return IPtr<IInterface>(static_cast<IPmBusinessObject*>(fHost->Space()->CreateObject(classId).get()));
  }

 private:
  TFakeHost* fHost;
};
}  // namespace

IPtr<IPmBusinessMonikerEnumerator> NewMonikerEnumerator(std::vector<IPtr<IPmBusinessMoniker>> AItems) {
  return IPtr<IPmBusinessMonikerEnumerator>(::New<TEnumerator>(std::move(AItems)));
}

// --- TFakeBusinessObject ---

TFakeBusinessObject::TFakeBusinessObject(TFakeHostSpace* ASpace, const TFakeClassDef* AClass)
    : fSpace(ASpace), fClass(AClass) {
  // Each registered field gets one parameter under its own name. This list of names is fixed from
  // here on: Field raises for a name outside it, and LoadFrom skips such names.
  IPtr<IPmBOFieldsStructure> fields = FieldsOf(AClass->Clsid);
  for (Integer i = 0; i < fields->GetCount(); ++i) {
    PPmBusinessFieldDescRecord d = fields->GetDesc(i);
    fData.Add(TPmParameter::CreateFromDataType(HeldType(d->DataType), d->Name));
  }
}

bool TFakeBusinessObject::GetInterface(const TGUID& iid, void** obj) {
  return AnswerAncestor<IEntity, IPmBusinessObject>(this, iid, obj) || inherited::GetInterface(iid, obj);
}

void TFakeBusinessObject::Log(const std::string& AText) {
  fSpace->Host().Log.Add("object." + AText + " " + Narrow(fOID));
}

// Raises EArgumentException for an unknown name, so the typed getters and setters built on it
// never return a silent default for a misspelt field. HasField is the way to ask without an
// exception.
TPmParameter* TFakeBusinessObject::Field(const String& AName) {
  TPmParameter* p = fData.ParamByName(AName);
  if (!p) throw EArgumentException(u"No field " + AName);
  return p;
}

// Takes over identity, version and values and leaves the object unmodified, with state 0 and no
// changed fields. Refresh, the space's Load and the host's Store all rely on this reset.
void TFakeBusinessObject::LoadFrom(const String& AOID, const TPmParameters& AData, Integer AVersion) {
  fOID = AOID;
  fVersion = AVersion;
  fState = 0;
  fChanged.clear();
  for (Integer i = 0; i < AData.Count(); ++i) {
    TPmParameter* src = AData.GetParam(i);
    // Values are matched by name and travel as strings, so source and target parameters may differ
    // in type. Fields that AData lacks keep their present value.
    if (TPmParameter* dst = fData.ParamByName(src->Name())) dst->SetAsString(src->GetAsString());
  }
}

TPmBusinessObjectStates TFakeBusinessObject::GetState() {
  Log("GetState");
  return fState;
}

String TFakeBusinessObject::GetDisplayName() {
  TPmParameter* name = fData.ParamByName(u"Name");
  return name ? name->GetAsString() : fOID;
}

bool TFakeBusinessObject::IsFieldChange(Integer ACode) {
  PPmBusinessFieldDescRecord d;
  return FindFieldDesc(ACode, d) && IsFieldChange(d->Name);
}
// Names are compared in upper case, so "Name" and "NAME" ask about the same field.
bool TFakeBusinessObject::IsFieldChange(const String& AFieldName) { return fChanged.count(UpperCase(AFieldName)) != 0; }
bool TFakeBusinessObject::IsFieldChange(const std::vector<Integer>& ACodes) {
  for (Integer c : ACodes)
    if (IsFieldChange(c)) return true;
  return false;
}
bool TFakeBusinessObject::IsFieldChange(const std::vector<String>& AFieldNames) {
  for (const String& n : AFieldNames)
    if (IsFieldChange(n)) return true;
  return false;
}

void TFakeBusinessObject::ClearValidateErrors() { Log("ClearValidateErrors"); }

// RefuseWith drives both this text and Validate: while it is empty, Validate returns true. Save
// does not look at it, so a refusal only has an effect if the caller validates first.
String TFakeBusinessObject::GetErrorMsg(String& ErrorFld) {
  ErrorFld = RefuseField;
  return RefuseWith;
}

// The ID is drawn before logging, so the log line already carries it. Only identity and state are
// set, and field values given earlier stay.
void TFakeBusinessObject::New() {
  fOID = fSpace->Host().NewOID();
  fState = ObjectStateBit(osNew);
  Log("New");
}

// Leaves the ID empty until the first Save, which draws one. The log line therefore ends without
// an ID.
void TFakeBusinessObject::NewWithoutIdentity() {
  fOID.clear();
  fState = ObjectStateBit(osNew);
  Log("NewWithoutIdentity");
}

// Copies the values into the host's map, raises the stored version and mirrors ID and version into
// the class's table if it has one.
void TFakeBusinessObject::Save() {
  Log("Save");
  // A deleted object must not come back into the map, so the save ends here, after the call has
  // been logged.
  if (fState & ObjectStateBit(osDeleted)) return;
  if (fOID.empty()) fOID = fSpace->Host().NewOID();
  // The map lookup creates an entry when there is none, and an empty Data pointer marks it as new.
  // Its version starts at 0, so the first save gives version 1.
  auto& stored = fSpace->Host().Objects[{fClass->Clsid, fOID}];
  if (!stored.Data) {
    stored.Data = std::make_unique<TPmParameters>();
    stored.Version = 0;
  }
  stored.Data->Assign(&fData);
  // The count goes on from the stored version, not from the one this object loaded. If two copies
  // loaded at version 3 are both saved, the first becomes 4 and the second 5, and the second
  // copy's values remain.
  fVersion = ++stored.Version;
  if (!fClass->Table.empty())
    fSpace->Host().Db().Exec(Format(u"INSERT OR REPLACE INTO %s (ID, OBJVERSION) VALUES ('%s', %d)",
                                    {fClass->Table, fOID, fVersion}));
  fState = 0;
  fChanged.clear();
}

void TFakeBusinessObject::Delete() {
  Log("Delete");
  fSpace->Host().Objects.erase({fClass->Clsid, fOID});
  // The state is replaced as a whole, so earlier bits such as osNew or osMarkForDelete are gone.
  // The deleted bit is what makes a later Save return early.
  fState = ObjectStateBit(osDeleted);
}

void TFakeBusinessObject::MarkForDelete() {
  Log("MarkForDelete");
  fState |= ObjectStateBit(osMarkForDelete);
}

void TFakeBusinessObject::Refresh() {
  Log("Refresh");
  auto it = fSpace->Host().Objects.find({fClass->Clsid, fOID});
  // Stored values replace unsaved changes. If the object is no longer in the map, its values,
  // version and state stay as they were.
  if (it != fSpace->Host().Objects.end()) LoadFrom(fOID, *it->second.Data, it->second.Version);
}

bool TFakeBusinessObject::Validate(bool AValidateAll) {
  Log("Validate");
  return RefuseWith.empty();
}

bool TFakeBusinessObject::SoftValidate() {
  Log("SoftValidate");
  return true;
}

bool TFakeBusinessObject::SoftDelete() {
  Log("SoftDelete");
  return false;
}

bool TFakeBusinessObject::CanDelete() {
  Log("CanDelete");
  return true;
}

// The moniker is bound to this very instance, so asking it for its object gives back this object
// with its unsaved changes and not a copy loaded from the map.
IPtr<IPmBusinessMoniker> TFakeBusinessObject::CreateMoniker() {
  auto* moniker = ::New<TFakeMoniker>(&fSpace->Host(), fClass->Clsid, fOID);
  // The pointer takes hold of the moniker before Bind is called, so it has an owner throughout.
  IPtr<IPmBusinessMoniker> result(moniker);
  moniker->Bind(IPtr<IPmBusinessObject>(this));
  return result;
}

void TFakeBusinessObject::PopulateKeys(TStrings* AKeys, const IPtr<IPmKeysDefinition>& ADefinition) {
  Log("PopulateKeys");
  AKeys->Clear();
  TPmKeyDescriptions* keys = ADefinition->GetKeyDescriptions();
  for (Integer k = 0; k < keys->Count(); ++k) {
    const TPmBusinessKeyDescRecord key = keys->GetItem(k);
    // A key's expression takes precedence over its name, and either one is read as a plain field
    // name. A compound expression is not evaluated and ends in the exception from Field.
    AKeys->Add(GetFieldValueAsString(key.GetExpression().empty() ? key.GetName() : key.GetExpression()));
  }
}

void TFakeBusinessObject::Prefill() { Log("Prefill"); }

// ReadOnly is searched by the upper-case name, so a test has to put names into it in upper case.
// The setters do not consult it.
bool TFakeBusinessObject::CanUpdateField(const String& AFieldName) { return !ReadOnly.count(UpperCase(AFieldName)); }

void TFakeBusinessObject::Invalidate() {
  Log("Invalidate");
  fState |= ObjectStateBit(osInvalid);
}

String TFakeBusinessObject::GetFieldValueAsString(const String& AFieldName) { return Field(AFieldName)->GetAsString(); }
Integer TFakeBusinessObject::GetFieldValueAsInteger(const String& AFieldName) {
  return Field(AFieldName)->GetAsInteger();
}
double TFakeBusinessObject::GetFieldValueAsFloat(const String& AFieldName) { return Field(AFieldName)->GetAsFloat(); }
bool TFakeBusinessObject::GetFieldValueAsBoolean(const String& AFieldName) {
  return Field(AFieldName)->GetAsBoolean();
}

void TFakeBusinessObject::SetFieldValueAsString(const String& AFieldName, const String& AValue) {
  Field(AFieldName)->SetAsString(AValue);
  Changed(AFieldName);
}
void TFakeBusinessObject::SetFieldValueAsInteger(const String& AFieldName, Integer AValue) {
  Field(AFieldName)->SetAsInteger(AValue);
  Changed(AFieldName);
}
void TFakeBusinessObject::SetFieldValueAsFloat(const String& AFieldName, double AValue) {
  Field(AFieldName)->SetAsFloat(AValue);
  Changed(AFieldName);
}
void TFakeBusinessObject::SetFieldValueAsBoolean(const String& AFieldName, bool AValue) {
  Field(AFieldName)->SetAsBoolean(AValue);
  Changed(AFieldName);
}

bool TFakeBusinessObject::HasField(const String& AFieldName) { return fData.ParamByName(AFieldName) != nullptr; }

Integer TFakeBusinessObject::GetCount() { return fData.Count(); }

void TFakeBusinessObject::GetFieldNames(TStrings* AList) {
  for (Integer i = 0; i < fData.Count(); ++i) AList->Add(fData.GetParam(i)->Name());
}

void TFakeBusinessObject::GetFields(TStrings* AList, TPmParameters* AData) {
  for (Integer i = 0; i < AList->Count(); ++i) {
    // AData receives clones, so changing them does not touch the object's own values.
    TPmParameter* value = Field(AList->Strings(i))->Clone();
    AData->Add(value);
  }
}

// Fills the given parameters from the fields of the same name. A protected or unknown name raises
// in the middle of the loop, and parameters before it are already filled by then.
void TFakeBusinessObject::GetFieldValues(TPmParameters* AParams, bool AIgnoreDataProtection) {
  Log("GetFieldValues");
  for (Integer i = 0; i < AParams->Count(); ++i) {
    TPmParameter* p = AParams->GetParam(i);
    // Protected is searched by the upper-case name, so its entries must be in upper case to match.
    if (!AIgnoreDataProtection && Protected.count(UpperCase(p->Name())))
      throw EDataProtection_CannotRead(u"Protected: " + p->Name());
    p->SetAsString(Field(p->Name())->GetAsString());
  }
}

// Values are applied one at a time. An unknown name raises, but fields set before it keep their
// new value and count as changed.
void TFakeBusinessObject::SetFieldValues(TPmParameters* AParams) {
  Log("SetFieldValues");
  for (Integer i = 0; i < AParams->Count(); ++i) {
    TPmParameter* p = AParams->GetParam(i);
    Field(p->Name())->SetAsString(p->GetAsString());
    Changed(p->Name());
  }
}

Integer TFakeBusinessObject::GetFieldCode(const String& AName) {
  PPmBusinessFieldDescRecord d;
  return FindFieldDesc(AName, d) ? d->Code : -1;
}

PPmBusinessFieldDescRecord TFakeBusinessObject::GetFieldDesc(Integer ACode) {
  // Starts as null so that a lookup which finds nothing and leaves the variable alone yields null
  // and not a stray pointer.
  PPmBusinessFieldDescRecord d = nullptr;
  FindFieldDesc(ACode, d);
  return d;
}
PPmBusinessFieldDescRecord TFakeBusinessObject::GetFieldDesc(const String& AFldName) {
  PPmBusinessFieldDescRecord d = nullptr;
  FindFieldDesc(AFldName, d);
  return d;
}
bool TFakeBusinessObject::FindFieldDesc(Integer AFldCode, PPmBusinessFieldDescRecord& AFldDesc) {
  return FieldsOf(fClass->Clsid)->FindDesc(AFldCode, AFldDesc);
}
bool TFakeBusinessObject::FindFieldDesc(const String& AFldName, PPmBusinessFieldDescRecord& AFldDesc) {
  return FieldsOf(fClass->Clsid)->FindDescByName(AFldName, AFldDesc);
}

// Returns true if at least one parameter is protected and puts clones of the others into
// AParamsEnabled. For Name and Salary with SALARY in Protected, the new list holds only Name and
// the result is true.
bool TFakeBusinessObject::ExcludeDisabledFields(TPmParameters* AParamsAll, IPtr<IRc<TPmParameters>>& AParamsEnabled,
                                                bool AWrite, bool AIgnoreDataProtection) {
  Log(AWrite ? "ExcludeDisabledFields write" : "ExcludeDisabledFields read");
  // On this path AParamsEnabled is not assigned, so the caller must go on with its full list. On
  // the other path it is set even when nothing was hidden.
  if (AIgnoreDataProtection) return false;
  bool hidden = false;
  auto* enabled = new TPmParameters();
  for (Integer i = 0; i < AParamsAll->Count(); ++i) {
    TPmParameter* p = AParamsAll->GetParam(i);
    if (Protected.count(UpperCase(p->Name())))
      hidden = true;
    else
      enabled->Add(p->Clone());
  }
  AParamsEnabled = TRc<TPmParameters>::New(enabled);
  return hidden;
}

// The way back from ExcludeDisabledFields: values found in the enabled list are copied into the
// full one, and the mode decides about the rest. dpfmClear empties them, dpfmAnonymize writes
// "***", and with another mode they keep what they held.
void TFakeBusinessObject::FillValuesFromEnabledFields(TPmParameters* AParamsAll, TPmParameters* AParamsEnabled,
                                                      TPmDataProtectionDisabledFieldsFillMode AMode) {
  for (Integer i = 0; i < AParamsAll->Count(); ++i) {
    TPmParameter* p = AParamsAll->GetParam(i);
    if (TPmParameter* e = AParamsEnabled->ParamByName(p->Name()))
      p->Assign(e);
    else if (AMode == dpfmClear)
      p->ClearData();
    else if (AMode == dpfmAnonymize)
      p->SetAsString(u"***");
  }
}

IPtr<IPmKeysStructure> TFakeBusinessObject::GetKeysStructure(TStrings* AKeyNames) {
  fSpace->Host().Log.Add(u"object.GetKeysStructure " + (AKeyNames ? AKeyNames->CommaText() : String(u"nil")));
  IPtr<IPmKeysStructure> all;
  StructureManager::Write([&](const IPtr<IPmStructureManager>& m) {
    m->GetStructure(fClass->Clsid, IPmKeysStructure::IID, all.out());
  });
  // No names means the complete structure of the class. Otherwise a new structure is put together
  // from the named keys, added in the order of AKeyNames.
  if (!AKeyNames || AKeyNames->Count() == 0) return all;
  IPtr<IPmKeysStructureCloneServices> picked;
  StructureManager::Write([&](const IPtr<IPmStructureManager>& m) {
    m->NewStructure(IPmKeysStructureCloneServices::IID, picked.out());
  });
  for (Integer i = 0; i < AKeyNames->Count(); ++i) picked->AddKey(all, AKeyNames->Strings(i));
  return AsIntf<IPmKeysStructure>(picked);
}

IPtr<IPmObjectSpace> TFakeBusinessObject::GetObjectSpace() { return IPtr<IPmObjectSpace>(fSpace); }

// --- TFakeMoniker ---

void TFakeMoniker::Log(const std::string& AText) { fHost->Log.Add("moniker." + AText + " " + Narrow(GetOID())); }

void TFakeMoniker::ConnectToObjectSpace(const IPtr<IInterface>& AObjectSpace) {
  fSpace = AsIntf<IPmObjectSpace>(AObjectSpace);
}

void TFakeMoniker::Bind(const IPtr<IPmBusinessObject>& AObject) {
  fObject = AObject;
  // Binding null drops the object but keeps the ID, so the moniker can still load the object again
  // later.
  if (AObject) fOID = AObject->GetOID();
}

// Loads on first use and keeps the result, so later calls return the same instance until Unbind. A
// moniker not connected to a space falls back to the host's own.
IPtr<IPmBusinessObject> TFakeMoniker::GetBusinessObject() {
  Log("GetBusinessObject");
  if (!fObject && !GetIsNull()) {
    IPtr<IPmObjectSpace> space = fSpace ? fSpace : fHost->Space();
    // Passing true for ACallTest turns a missing object into null instead of an exception. Since
    // fObject is then still empty, the next call tries again.
    fObject = space->Load(fClsid, fOID, true, sbocEnable);
  }
  return fObject;
}

bool TFakeMoniker::GetIsNull() { return !fObject && uCoreFunc::IsEmptyOID(fOID); }

String TFakeMoniker::GetDisplayName() { return GetIsNull() ? String() : GetBusinessObject()->GetDisplayName(); }

// Does not load anything: without a bound object the state is 0. With one, the object's own
// GetState adds its line to the log.
TPmBusinessObjectStates TFakeMoniker::GetState() { return fObject ? fObject->GetState() : 0; }

void TFakeMoniker::Unbind() {
  Log("Unbind");
  fObject = nullptr;
}

void TFakeMoniker::Save() {
  Log("Save");
  if (fObject) fObject->Save();
}

void TFakeMoniker::SetKeysDefinition(const IPtr<IPmKeysDefinition>& AValue) {
  Log("SetKeysDefinition");
  fKeysDefinition = AValue;
}

String TFakeMoniker::GetKey(Integer AIndex) {
  // An index out of range gives an empty string, so callers may ask for keys that were not set.
  return AIndex >= 0 && AIndex < static_cast<Integer>(fKeys.size()) ? fKeys[AIndex] : String();
}

void TFakeMoniker::SetKeys(TStrings* AValues) {
  Log("SetKeys");
  fKeys.clear();
  for (Integer i = 0; i < AValues->Count(); ++i) fKeys.push_back(AValues->Strings(i));
}

// --- TFakeBusinessClass ---

Integer TFakeBusinessClass::ObjectCount() {
  Integer n = 0;
  // The comparison counts as 1 for an object of this class and 0 for another, as the map holds the
  // objects of all classes together.
  for (auto& [key, stored] : fHost->Objects) n += key.first == fClass->Clsid;
  return n;
}

String TFakeBusinessClass::GetObjectDisplayName(const String& AOID) {
  auto it = fHost->Objects.find({fClass->Clsid, AOID});
  return it == fHost->Objects.end() ? String() : it->second.Data->ParamAsString(u"Name", AOID);
}

void TFakeBusinessClass::AllOIDs(TStrings* AList) {
  for (auto& [key, stored] : fHost->Objects)
    if (key.first == fClass->Clsid) AList->Add(key.second);
}

// --- TFakeMonikerCollection ---

IPtr<IPmBusinessMonikerEnumerator> TFakeMonikerCollection::GetEnumerator(const TPmBusinessMonikerFilter& AFilter) {
  std::vector<IPtr<IPmBusinessMoniker>> chosen;
  for (auto& m : fItems)
    if (!AFilter || AFilter(m)) chosen.push_back(m);
  return IPtr<IPmBusinessMonikerEnumerator>(::New<TEnumerator>(std::move(chosen)));
}

void TFakeMonikerCollection::ConnectToObjectSpace(const IPtr<IInterface>& AObjectSpace) {
  // The space is remembered as well as passed on, because AddMoniker connects monikers that join
  // later to it.
  fSpace = AsIntf<IPmObjectSpace>(AObjectSpace);
  for (auto& m : fItems) m->ConnectToObjectSpace(AObjectSpace);
}

Integer TFakeMonikerCollection::AddOID(const String& AOID) {
  return AddMoniker(IPtr<IPmBusinessMoniker>(::New<TFakeMoniker>(fHost, fClsid, AOID)));
}

Integer TFakeMonikerCollection::AddObject(const IPtr<IPmBusinessObject>& AObject) {
  return AddMoniker(AObject->CreateMoniker());
}

Integer TFakeMonikerCollection::AddMoniker(const IPtr<IPmBusinessMoniker>& AMoniker) {
  // A moniker that was connected elsewhere moves to the collection's space. While the collection
  // has none, the moniker keeps its own.
  if (fSpace) AMoniker->ConnectToObjectSpace(IPtr<IInterface>(static_cast<IInterface*>(fSpace.get())));
  fItems.push_back(AMoniker);
  return GetCount() - 1;
}

Integer TFakeMonikerCollection::IndexOfOID(const String& AOID) {
  for (Integer i = 0; i < GetCount(); ++i)
    if (fItems[i]->GetOID() == AOID) return i;
  return -1;
}

void TFakeMonikerCollection::Remove(Integer Index) {
  // Called only for its range check, which must come first because erasing at an invalid position
  // is undefined behaviour.
  At(Index);
  fItems.erase(fItems.begin() + Index);
}

IPtr<IPmBusinessMoniker> TFakeMonikerCollection::At(Integer AIndex) {
  if (AIndex < 0 || AIndex >= GetCount()) RaiseListIndexError(AIndex);
  return fItems[AIndex];
}

// --- TFakeHostSpace ---

void TFakeHostSpace::BeforeDestruction() {
  // The dummies are released before the inherited teardown, while the space they were created with
  // is still whole.
  fDummies.clear();
  inherited::BeforeDestruction();
}

bool TFakeHostSpace::GetInTransaction() { return fHost->Db().Db()->TransactionIsActive(); }

IPtr<IPmBusinessObject> TFakeHostSpace::CreateObject(const TGUID& ACLSID) {
  fHost->Log.Add(u"space.CreateObject " + ZOZGuid::Pack(ACLSID));
  // The object is neither stored nor given an ID here. It enters the host's map only with Save,
  // and an unregistered class raises in Class.
  return IPtr<IPmBusinessObject>(::New<TFakeBusinessObject>(this, &fHost->Class(ACLSID)));
}

IPtr<IPmBusinessObject> TFakeHostSpace::CreateObject(const String& APackedClsid) {
  return CreateObject(ZOZGuid::Unpack(APackedClsid));
}

IPtr<IPmBusinessClass> TFakeHostSpace::GetBusinessClass(const TGUID& ACLSID) {
  return IPtr<IPmBusinessClass>(::New<TFakeBusinessClass>(fHost, &fHost->Class(ACLSID)));
}

void TFakeHostSpace::StartTransaction(TPmTransactionType ATransactionType) {
  fHost->Log.Add("space.StartTransaction " + std::to_string(ATransactionType));
  fHost->Db().GetConnection()->StartTransaction(ATransactionType);
}

void TFakeHostSpace::Commit() {
  fHost->Log.Add("space.Commit");
  fHost->Db().GetConnection()->Commit();
}

// Undoes work in the SQLite session only. The host's Objects map takes no part in transactions, so
// values and versions saved there stay.
void TFakeHostSpace::RollBack() {
  fHost->Log.Add("space.RollBack");
  fHost->Db().GetConnection()->Rollback();
}

bool TFakeHostSpace::TableExists(const String& AName) {
  // The name is bound as a parameter and compared exactly, so upper and lower case matter. No call
  // log is passed to this command, unlike the one in the persist action.
  IPtr<TSQLiteCommand> cmd(::New<TSQLiteCommand>(fHost->Db().Db(),
                                                 u"SELECT name FROM sqlite_master WHERE type = 'table' AND name = :N",
                                                 nullptr));
  TPmInputRowBuffer params;
  params.NewStrData(u"N", AName);
  cmd->Execute(&params, nullptr);
  return !cmd->GetEOF();
}

void TFakeHostSpace::ClearDummyBusinessObject(const TGUID& AClsid) { fDummies.erase(AClsid); }
void TFakeHostSpace::ClearDummyBusinessObject(const String& APackedClsid) {
  ClearDummyBusinessObject(ZOZGuid::Unpack(APackedClsid));
}

IPtr<IPmBusinessObject> TFakeHostSpace::GetDummyObject(const TGUID& AClsid) {
  fHost->Log.Add(u"space.GetDummyObject " + ZOZGuid::Pack(AClsid));
  // The reference points into the map, so the assignment below stores the new dummy there. Callers
  // share one instance per class, including changes they make to it, until
  // ClearDummyBusinessObject removes it.
  IPtr<IPmBusinessObject>& dummy = fDummies[AClsid];
  if (!dummy) dummy = CreateObject(AClsid);
  return dummy;
}

IPtr<IPmBusinessObject> TFakeHostSpace::GetDummyObject(const String& APackedClsid) {
  return GetDummyObject(ZOZGuid::Unpack(APackedClsid));
}

IPtr<IPmApplicationContext> TFakeHostSpace::GetAppContext() { return fHost->AppContext(); }

// Each call builds a new object from the stored values, so two loads of one ID are independent
// copies. One sees the other's changes only after a Save and a Refresh. The caching argument is
// not used.
IPtr<IPmBusinessObject> TFakeHostSpace::Load(const TGUID& ACLSID, const String& AOID, bool ACallTest,
                                             TPmSupportsBOCaching ASupportsBOCaching) {
  fHost->Log.Add(u"space.Load " + AOID);
  auto it = fHost->Objects.find({ACLSID, AOID});
  if (it == fHost->Objects.end()) {
    // ACallTest decides how a missing object is reported: true gives null, as LoadWhenExists
    // needs, and false raises PmError.
    if (ACallTest) return nullptr;
    throw PmError(Format(u"Objekt %s neexistuje", {AOID}));
  }
  auto* object = ::New<TFakeBusinessObject>(this, &fHost->Class(ACLSID));
  IPtr<IPmBusinessObject> result(object);
  object->LoadFrom(AOID, *it->second.Data, it->second.Version);
  return result;
}

IPtr<IPmBusinessObject> TFakeHostSpace::LoadWhenExists(const TGUID& ACLSID, const String& AOID) {
  return Load(ACLSID, AOID, true, sbocEnable);
}

bool TFakeHostSpace::LoadWhenExists(const TGUID& ACLSID, const String& AOID, IPtr<IPmBusinessObject>& AResult) {
  AResult = LoadWhenExists(ACLSID, AOID);
  return AResult != nullptr;
}

// Sets the error text in both cases, so a text left from an earlier call is cleared when the
// object is found.
bool TFakeHostSpace::LoadWhenExists(const TGUID& ACLSID, const String& AOID, IPtr<IPmBusinessObject>& AResult,
                                    String& AErrorTxt) {
  bool found = LoadWhenExists(ACLSID, AOID, AResult);
  AErrorTxt = found ? String() : Format(u"Objekt %s neexistuje", {AOID});
  return found;
}

IPtr<IPmBusinessMoniker> TFakeHostSpace::GetBusinessMoniker(const TGUID& ACLSID, const String& AOID, bool) {
  auto* moniker = ::New<TFakeMoniker>(fHost, ACLSID, AOID);
  IPtr<IPmBusinessMoniker> result(moniker);
  // The inner cast names the interface through which IInterface is reached, so the conversion
  // stays clear when a class has more than one such base.
  moniker->ConnectToObjectSpace(IPtr<IInterface>(static_cast<IInterface*>(static_cast<IPmObjectSpace*>(this))));
  return result;
}

IPtr<IPmDynamicSqlClass> TFakeHostSpace::GetDynamicSqlClass(const TGUID& AClassID) {
  if (AClassID != kObjectVersionSqlClassID) NotFaked("GetDynamicSqlClass");
  return IPtr<IPmDynamicSqlClass>(::New<TFakeDynamicSqlClass>(fHost));
}

// --- TFakeHost ---

TFakeHost::TFakeHost()
    : fSession(::New<TDbSession>(&Log)),
      fSpace(::New<TFakeHostSpace>(this)),
      fAppContext(IPtr<IPmApplicationContext>(static_cast<IPmApplicationContext*>(::New<TFakeHostContext>(this)))) {}

// The space goes first and takes its dummies along, then the stored data. The structures come
// last, because objects look up their field descriptors there.
TFakeHost::~TFakeHost() {
  fSpace = nullptr;
  Objects.clear();
  for (auto& c : fClasses)
    StructureManager::Write([&](const IPtr<IPmStructureManager>& m) {
      // The structure manager is reached through static calls and outlives the host, so its
      // entries are removed one by one. This lets a later host register the same GUID afresh.
      if (m) AsIntf<IPmStructureManagerService>(m)->RemoveStructure(c->Clsid);
    });
}

TFakeClassDef& TFakeHost::AddClass(const TFakeClassDef& AClass) {
  // The definition is copied to its own heap block, so its address stays the same when the vector
  // grows. Objects keep a pointer to it, and the field and key pointers registered below lead into
  // this copy, not into the caller's argument.
  fClasses.push_back(std::make_unique<TFakeClassDef>(AClass));
  TFakeClassDef& c = *fClasses.back();
  IPtr<IPmStructureDefinition> def;
  StructureManager::Write([&](const IPtr<IPmStructureManager>& m) {
    m->GetStructure(c.Clsid, IPmStructureDefinition::IID, def.out());
  });
  for (const auto& f : c.Fields) def->RegisterField(&f);
  for (const auto& k : c.Keys) def->RegisterKey(&k);
  if (!c.Table.empty()) Db().Exec(Format(u"CREATE TABLE %s (ID TEXT PRIMARY KEY, OBJVERSION INTEGER)", {c.Table}));
  return c;
}

const TFakeClassDef& TFakeHost::Class(const TGUID& AClsid) const {
  for (const auto& c : fClasses)
    if (c->Clsid == AClsid) return *c;
  throw EArgumentException(u"No fake class " + ZOZGuid::Pack(AClsid));
}

// Pads the counter to ten characters with a leading F: 7 gives nine zeros, the first turned into
// F, plus "7", which is F000000007. The length holds for counters of up to nine digits.
String TFakeHost::NewOID() {
  String digits = IntToStr(NextOID++);
  return String(10 - digits.size(), u'0').replace(0, 1, u"F") + digits;
}

// Puts an object into the map the way a test's setup needs it. It goes through CreateObject and
// Save, so their log lines appear too, and a table row is written if the class has one.
String TFakeHost::Store(const TGUID& AClsid, const std::vector<std::pair<String, String>>& AValues,
                        const String& AOID) {
  IPtr<IPmBusinessObject> object = fSpace->CreateObject(AClsid);
  for (const auto& [name, value] : AValues) object->SetFieldValueAsString(name, value);
  // Loading the object from its own data leaves the values alone but sets the ID and clears the
  // changed fields. The 0 is only provisional: Save assigns 1 for a new ID, or 2 if that ID was
  // stored once before.
  static_cast<TFakeBusinessObject*>(object.get())->LoadFrom(AOID.empty() ? NewOID() : AOID,
                                                           static_cast<TFakeBusinessObject*>(object.get())->Data(), 0);
  object->Save();
  return object->GetOID();
}

IPtr<IPmObjectSpace> TFakeHost::Space() { return IPtr<IPmObjectSpace>(static_cast<IPmObjectSpace*>(fSpace.get())); }

IPtr<IPmApplicationContext> TFakeHost::AppContext() { return fAppContext; }

// --- TGlobalRepository ---

namespace {
// Lends out one storage that lives as long as the lender, so what one borrower writes is there for
// the next, and giving it back does nothing.
class TLocalStorageLender
    : public TACeImplements<TPmApplicationContextExtension, IPmLocalStorageACe, IPmLocalStorageProvider> {
  PM_CLASS_INLINE(TLocalStorageLender, u"TLocalStorageLender",
                  TACeImplements<TPmApplicationContextExtension, IPmLocalStorageACe, IPmLocalStorageProvider>)
 public:
  explicit TLocalStorageLender(TCallLog* ALog) : fStorage(::New<TFakeStorage>(ALog)) {}
  IPtr<IPmLocalStorageProvider> GetProvider() override { return IPtr<IPmLocalStorageProvider>(this); }
  IPtr<IPmComStorage> GetStorage() override { return fStorage; }
  void ReleaseStorage(const IPtr<IPmComStorage>&) override {}

 private:
  IPtr<IPmComStorage> fStorage;
};
}  // namespace

// Registers the lender with the process-wide application context, where code under test finds it
// by interface. The lender's storage gets a pointer to Log, so Log must outlive its use.
TGlobalRepository::TGlobalRepository() {
  IPtr<IPmLocalStorageACe> lender(::New<TLocalStorageLender>(&Log));
  AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext())
      ->RegisterExtension(IPmLocalStorageACe::IID, lender.get());
  fExtension = lender;
}

TGlobalRepository::~TGlobalRepository() {
  // Removal goes by interface ID and not by instance, so it applies to whatever is registered
  // under that ID at this moment.
  AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext())
      ->UnregisterExtension(IPmLocalStorageACe::IID, false);
}

// --- TFakeDialogs ---

TFakeDialogs::TFakeDialogs(TCallLog& ALog) : fLog(ALog), fPrevious(SetDialogService(this)) {}

TFakeDialogs::~TFakeDialogs() { SetDialogService(fPrevious); }

// Answers are used up from the front, one per question. With {1, 2} the first two calls return 1
// and 2, and later ones DefaultAnswer. Caption and text are logged as "box.Question caption |
// text".
Integer TFakeDialogs::ShowMessageBox(const String& ACaption, const String& AText, ZOZMessageBox::TMsgDlgType,
                                     ZOZMessageBox::TMsgDlgButtons, Integer, ZOZMessageBox::TMsgDlgParams,
                                     TCustomForm*, bool, Integer) {
  // The lock covers the log entry and the answer together, so questions from several threads each
  // take their own answer, in the order in which they were logged.
  std::lock_guard<std::mutex> guard(fLock);
  fLog.Add(StringToUTF8(u"box.Question " + ACaption + u" | " + AText));
  if (Answers.empty()) return DefaultAnswer;
  Integer answer = Answers.front();
  Answers.erase(Answers.begin());
  return answer;
}

void TFakeDialogs::ShowMessageDialog(const String& ACaption, const String& AText, ZOZMessageBox::TMsgDlgType,
                                     TCustomForm*, bool, Integer) {
  std::lock_guard<std::mutex> guard(fLock);
  fLog.Add(StringToUTF8(u"box.Message " + ACaption + u" | " + AText));
}

void TFakeDialogs::StartWaitWin(const String& ACaption, const String& AText, Integer, Integer) {
  std::lock_guard<std::mutex> guard(fLock);
  ++OpenWaitWins;
  fLog.Add(StringToUTF8(u"wait.Start " + ACaption + u" | " + AText));
}

void TFakeDialogs::StopWaitWin(Integer) {
  std::lock_guard<std::mutex> guard(fLock);
  // Pairs with the increment in StartWaitWin: the counter is back at its earlier value once each
  // started window has been stopped, and a stop without a start takes it from 0 to -1.
  --OpenWaitWins;
  fLog.Add("wait.Stop");
}

void TFakeDialogs::SetWaitWinText(const String& AText) {
  std::lock_guard<std::mutex> guard(fLock);
  fLog.Add(StringToUTF8(u"wait.Text " + AText));
}
