/*
 * Runs an in-memory business backend so data sets can be tested without a server. Field values are
 * kept as texts in the world's Stored map, become typed parameters when an object loads, and turn
 * back into texts on Save. The space hands out objects and monikers, and the moniker collections
 * hold rows over them. The helper classes keep a plain pointer to the one TObjectWorld, which must
 * outlive them; its settings steer failures, protection and locked fields, and its log shows the
 * order of calls. An object has an OID only after New or Load, so one of them has to come before
 * Save.
 */
#include "datasets/support/ObjectWorld.h"

#include "businessobjects/support/FakeHost.h"
#include "businessobjects/uBOFieldRollParams.h"
#include "businessobjects/uBusinessStructure.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"
#include "sys/system/Format.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"

const TGUID TObjectWorld::Clsid = "{2E9C0F51-7B44-4C1D-9E3A-5B1F6A7C8D90}"_guid;

namespace objectworld {
// One of the classes whose links the protection depends on.
constexpr TGUID kFirmClass = "{C8AE0624-B1B5-11D1-950D-0000E8D78F59}"_guid;

// The list is built once and not changed afterwards, so the addresses that FindFieldDesc and
// GetFieldDescriptions pass on stay valid for the whole run. Every TWorldObject builds its
// parameters from it in the same order.
const std::vector<TPmBusinessFieldDescRecord>& FieldDescs() {
  static const std::vector<TPmBusinessFieldDescRecord> descs = [] {
    std::vector<TPmBusinessFieldDescRecord> r;
    auto add = [&](const char16_t* name, TPmDataType type, Integer size) -> TPmBusinessFieldDescRecord& {
      TPmBusinessFieldDescRecord d;
      d.Name = name;
      // Codes are positions counted from 1: ID is 1, Name is 2, Firm_ID is 7. That leaves 0 free
      // for GetFieldCode's "not described". GetLinkFieldCode has the 7 written in, so a field
      // inserted before Firm_ID would break the match.
      d.Code = static_cast<Integer>(r.size()) + 1;
      d.DataType = type;
      d.Size = size;
      d.Kind = FieldKindBit(fkPersistent);
      d.SetDisplayFormat(String());
      r.push_back(d);
      return r.back();
    };
    add(u"ID", dtString, 10);
    add(u"Name", dtString, 40);
    add(u"Qty", dtFloat, 0);
    add(u"Price", dtFloat, 0);
    add(u"Total", dtFloat, 0);
    add(u"Note", dtString, 40);
    // The reference points into the growing vector, so the link bit and class must be set before
    // the next add, which may move the elements.
    TPmBusinessFieldDescRecord& firm = add(u"Firm_ID", dtString, 10);
    firm.Kind |= FieldKindBit(fkObjectLink);
    firm.CLSID = kFirmClass;
    TPmBusinessFieldDescRecord& other = add(u"FirmRef", dtString, 10);
    other.Kind |= FieldKindBit(fkObjectLink);
    other.CLSID = kFirmClass;
    return r;
  }();
  return descs;
}

// Rebuilt on each call, unlike the field list, because the flags come from the world and a test
// may change them between calls. KeyFlags is searched with the exact spelling "Name" or "Qty".
std::vector<TPmBusinessKeyDescRecord> KeyDescs(const TObjectWorld* AWorld) {
  std::vector<TPmBusinessKeyDescRecord> r;
  for (const char16_t* name : {u"Name", u"Qty"}) {
    TPmBusinessKeyDescRecord k;
    k.SetName(name);
    if (auto it = AWorld->KeyFlags.find(name); it != AWorld->KeyFlags.end()) k.Flags = it->second;
    k.SetSQL(String(u"A.") + name);
    k.SetExpression(name);
    k.DataType = ktString;
    k.Map = 1;
    r.push_back(k);
  }
  return r;
}

// The end of the chain CreateContext, GetCentralCache, GetScriptEngine. Each of those steps makes
// a fresh object, so a notice has to be kept in the world's EngineCopies to outlast the engine
// that received it.
class TEngine : public TImplements<TInterfacedObject, TStub<IPmScriptingEngine>, IPmScriptingEngineDataSets> {
  PM_CLASS_INLINE(TEngine, u"TEngine", TImplements<TInterfacedObject, TStub<IPmScriptingEngine>, IPmScriptingEngineDataSets>)
 public:
  explicit TEngine(TObjectWorld* w) : fWorld(w) {}
  void ScriptingEngineDataSetsReserved1() override {}
  void DataSetAssigned(const String& AClassName, const Variant& ASource, const Variant& ATarget) override {
    fWorld->EngineCopies.push_back(AClassName);
  }

 private:
  TObjectWorld* fWorld;
};

class TCentral : public TImplements<TInterfacedObject, TStub<IPmCentralCache>> {
  PM_CLASS_INLINE(TCentral, u"TCentral", TImplements<TInterfacedObject, TStub<IPmCentralCache>>)
 public:
  explicit TCentral(TObjectWorld* w) : fWorld(w) {}
  IPtr<IPmScriptingEngine> GetScriptEngine() override { return IPtr<IPmScriptingEngine>(::New<TEngine>(fWorld)); }

 private:
  TObjectWorld* fWorld;
};

class TContext : public TImplements<TInterfacedObject, TStub<IPmContext>> {
  PM_CLASS_INLINE(TContext, u"TContext", TImplements<TInterfacedObject, TStub<IPmContext>>)
 public:
  explicit TContext(TObjectWorld* w) : fWorld(w) {}
  IPtr<IPmCentralCache> GetCentralCache() override { return IPtr<IPmCentralCache>(::New<TCentral>(fWorld)); }

 private:
  TObjectWorld* fWorld;
};

// Starts either bound to nothing or with just an OID, and gets its object by loading it on first
// use, by BindObject or by TakeOver. Once there is an object, its OID takes precedence over the
// one given at construction.
class TMoniker : public TImplements<TInterfacedObject, TStub<IPmBusinessMoniker>, IPmBusinessMonikerKeys,
                                    IPmMonikerIdentity> {
  PM_CLASS_INLINE(TMoniker, u"TMoniker",
                  TImplements<TInterfacedObject, TStub<IPmBusinessMoniker>, IPmBusinessMonikerKeys, IPmMonikerIdentity>)
 public:
  explicit TMoniker(TObjectWorld* w, const String& AOID = String()) : fWorld(w), fOID(AOID) {}
  String GetOID() override { return fObject ? fObject->GetOID() : fOID; }
  IPtr<IPmBusinessObject> GetBusinessObject() override {
    // The loaded object is kept, so later calls return the same instance with its unsaved edits.
    // With neither object nor OID the result is null; an OID that is not in Stored raises from
    // Load.
    if (!fObject && !fOID.empty()) fObject = fWorld->Load(fOID);
    return fObject;
  }
  // Without a service pool objects load one by one, never in pages.
  bool GetBinded() override { return !fWorld->ServicePool || fObject; }
  IPtr<IEntityValues> GetEntityValues() override { return fValues; }
  void SetEntityValues(const IPtr<IEntityValues>& AValues) override { fValues = AValues; }
  bool GetConnected() override { return true; }
  void ConnectToObjectSpace(const IPtr<IInterface>&) override {}
  TGUID GetCLSID() override { return TObjectWorld::Clsid; }
  // Looks only at the object already held, so a moniker that knows its OID but has not loaded yet
  // counts as null. GetState and GetDisplayName likewise answer 0 and an empty text without
  // loading.
  bool GetIsNull() override { return !fObject; }
  TPmBusinessObjectStates GetState() override { return fObject ? fObject->GetState() : 0; }
  String GetDisplayName() override { return fObject ? fObject->GetDisplayName() : String(); }
  // Asking this loads the object when an OID is known, so the call can change what GetBinded and
  // GetIsNull answer next.
  bool IsLoaded() override { return GetBusinessObject() != nullptr; }
  IPtr<IPmKeysDefinition> GetKeysDefinition() override { return fKeys; }
  void SetKeysDefinition(const IPtr<IPmKeysDefinition>& AValue) override { fKeys = AValue; }
  String GetKey(Integer AIndex) override {
    // No key definition, no object held yet or an index outside the list gives an empty text; the
    // object is not loaded for the sake of a key.
    if (!fKeys || !fObject || AIndex < 0 || AIndex >= fKeys->GetKeyDescriptions()->Count()) return String();
    return fObject->GetFieldValueAsString(fKeys->GetKeyDescriptions()->GetItem(AIndex).GetName());
  }
  void SetKeys(TStrings*) override {}
  void BindObject(const IPtr<IPmBusinessObject>& AObject, Integer) override { fObject = AObject; }
  void SetOID(const String&) override {}
  // The source moniker may load its object here. Afterwards both monikers share one instance, so
  // an edit made through one is seen through the other.
  void TakeOver(const IPtr<IPmBusinessMoniker>& AMoniker) override { fObject = AMoniker->GetBusinessObject(); }

 private:
  TObjectWorld* fWorld;
  String fOID;
  IPtr<IPmBusinessObject> fObject;
  IPtr<IPmKeysDefinition> fKeys;
  IPtr<IEntityValues> fValues;
};

// One object answers as application context, moniker factory and lender of the service pool, so
// callers move between these roles by asking for the interface.
class TAppContext
    : public TImplements<TInterfacedObject, IPmApplicationContext, IPmMonikerFactory, IPmBackendServicePoolACe> {
  PM_CLASS_INLINE(TAppContext, u"TAppContext",
                  TImplements<TInterfacedObject, IPmApplicationContext, IPmMonikerFactory, IPmBackendServicePoolACe>)
 public:
  explicit TAppContext(TObjectWorld* w) : fWorld(w) {}
  bool GetInterface(const TGUID& iid, void** obj) override {
    // The pool interface is denied while the world has no pool, which lets callers that probe for
    // it take the path without a backend. The check runs on each request, so a test may set
    // ServicePool after the space exists.
    if (iid == IPmBackendServicePoolACe::IID && !fWorld->ServicePool) return false;
    return inherited::GetInterface(iid, obj);
  }
  IPtr<IPmBackendServicePool> GetServicePool() override { return fWorld->ServicePool; }
  // The three lookups differ only in how they report a missing interface: this one raises,
  // SupportsExtension returns false and QueryExtension returns E_NOINTERFACE.
  void GetExtension(const TGUID& iid, void** obj) override {
    if (!GetInterface(iid, obj)) RaiseIntfCastError();
  }
  bool SupportsExtension(const TGUID& iid, void** obj) override { return GetInterface(iid, obj); }
  HRESULT QueryExtension(const TGUID& iid, void** obj) override { return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE; }
  void Lock() override {}
  void Unlock() override {}
  void MonikerFactoryReserved3() override {}
  IPtr<IPmBusinessMoniker> NewMoniker(const IPtr<IInterface>&, Integer, const TGUID&, bool,
                                      const IPtr<IInterface>&) override {
    // The arguments are ignored and the moniker comes out empty. As SetOID does nothing here, it
    // gets an object only through BindObject or TakeOver.
    return IPtr<IPmBusinessMoniker>(::New<TMoniker>(fWorld));
  }

 private:
  TObjectWorld* fWorld;
};

class TSpace
    : public TImplements<TInterfacedObject, TStub<IPmObjectSpace>, TStub<IPmCompanyCache>, IConnectionItem> {
  PM_CLASS_INLINE(TSpace, u"TSpace",
                  TImplements<TInterfacedObject, TStub<IPmObjectSpace>, TStub<IPmCompanyCache>, IConnectionItem>)
 public:
  explicit TSpace(TObjectWorld* w) : fWorld(w), fContext(::New<TAppContext>(w)) {}
  IPtr<IConnectionItem> GetConnection() override {
    // The space acts as its own connection, and only while a pool is set; otherwise callers get
    // null.
    return fWorld->ServicePool ? IPtr<IConnectionItem>(static_cast<IConnectionItem*>(this)) : nullptr;
  }
  void Reserved1() override {}
  void Reserved2() override {}
  void Reserved3() override {}
  void Reserved4() override {}
  void Reserved5() override {}
  void Reserved6() override {}
  void Reserved7() override {}
  TSessionConnectionItem GetSessionConnectionItem() override {
    TSessionConnectionItem item;
    item.ClientIdentifier = u"world";
    return item;
  }
  IPtr<IPmBusinessObject> CreateObject(const TGUID&) override {
    fWorld->Note(u"space.CreateObject");
    // Whatever class is asked for, a TWorldObject comes back. It has no OID and state 0 until the
    // caller runs New or Load on it.
    return IPtr<IPmBusinessObject>(::New<TWorldObject>(fWorld));
  }
  IPtr<IPmBusinessObject> CreateObject(const String& APacked) override { return CreateObject(ZOZGuid::Unpack(APacked)); }
  IPtr<IPmBusinessObject> GetDummyObject(const TGUID&) override {
    // One dummy is made on first request and shared by later ones. It is not logged, so asking for
    // it leaves the expected log of a test alone.
    if (!fDummy) fDummy = IPtr<IPmBusinessObject>(::New<TWorldObject>(fWorld, true));
    return fDummy;
  }
  // An empty class id is enough, because the other overload does not look at it.
  IPtr<IPmBusinessObject> GetDummyObject(const String&) override { return GetDummyObject(TGUID{}); }
  IPtr<IPmApplicationContext> GetAppContext() override {
    return IPtr<IPmApplicationContext>(static_cast<IPmApplicationContext*>(fContext.get()));
  }
  IPtr<IPmContext> CreateContext() override { return IPtr<IPmContext>(::New<TContext>(fWorld)); }
  IPtr<IPmBusinessMoniker> GetBusinessMoniker(const TGUID&, const String& AOID, bool) override {
    return IPtr<IPmBusinessMoniker>(::New<TMoniker>(fWorld, AOID));
  }
  bool GetInTransaction() override { return false; }
  void StartTransaction(TPmTransactionType) override {}
  void Commit() override {}
  void RollBack() override {}
  void BeforeDestruction() override {
    fDummy = nullptr;
    inherited::BeforeDestruction();
  }

 private:
  TObjectWorld* fWorld;
  IPtr<TAppContext> fContext;
  IPtr<IPmBusinessObject> fDummy;
};
}  // namespace objectworld
using namespace objectworld;

// --- The world ---

TObjectWorld::TObjectWorld() : fSpace(static_cast<IPmObjectSpace*>(::New<TSpace>(this))) {}
// fSpace is the last member declared, so it is destroyed first, while the log, the stored values
// and the settings still exist for anything the space releases.
TObjectWorld::~TObjectWorld() = default;

IPtr<IPmObjectSpace> TObjectWorld::Space() { return AsIntf<IPmObjectSpace>(fSpace); }

// Pads the running number with zeros to ten characters, the size of the ID field: 1 becomes
// "0000000001" and 42 becomes "0000000042". Equal length also makes the text order of the Stored
// map follow the order of creation.
String TObjectWorld::NewOID() {
  String digits = IntToStr(NextOID++);
  return String(10 - digits.size(), u'0') + digits;
}

// Writes straight to the map, with no object and no log entry. Total is not computed either, so a
// loaded object shows one only if it was among the values given.
String TObjectWorld::Store(const std::map<String, String>& AValues) {
  const String oid = NewOID();
  Stored[oid] = AValues;
  // Set after the values are copied, so an ID passed in by the caller is replaced by the new one.
  Stored[oid][u"ID"] = oid;
  return oid;
}

// Each call makes a separate object, so two loads of one OID do not see each other's edits until a
// Save and a fresh load.
IPtr<IPmBusinessObject> TObjectWorld::Load(const String& AOID) {
  auto* object = ::New<TWorldObject>(this);
  // The reference is taken before loading, so the object is released if Load raises for an unknown
  // OID.
  IPtr<IPmBusinessObject> result(object);
  object->Load(AOID);
  return result;
}

IPtr<IPmBusinessMoniker> TObjectWorld::MonikerFor(const IPtr<IPmBusinessObject>& AObject) {
  auto* moniker = ::New<TMoniker>(this);
  IPtr<IPmBusinessMoniker> result(moniker);
  moniker->BindObject(AObject, 0);
  return result;
}

String TObjectWorld::Joined() const {
  String r;
  for (const String& s : Log) r += s + u"\n";
  return r;
}

// --- The objects ---

TWorldObject::TWorldObject(TObjectWorld* AWorld, bool ADummy) : fWorld(AWorld), fDummy(ADummy) {
  // Parameters are added in the order of the descriptions, which gives all objects the same index
  // for the same field. Assign relies on this when it copies by index.
  for (const TPmBusinessFieldDescRecord& d : FieldDescs()) fData.NewFromDataType(d.DataType, d.Name);
}

bool TWorldObject::GetInterface(const TGUID& iid, void** obj) {
  // IEntity is not in the class's own interface list, so it is answered through IPmBusinessObject
  // before the inherited lookup is tried.
  return AnswerAncestor<IEntity, IPmBusinessObject>(this, iid, obj) || inherited::GetInterface(iid, obj);
}

String TWorldObject::Value(const String& AName) {
  TPmParameter* p = fData.ParamByName(AName);
  if (!p) throw EArgumentException(u"No field " + AName);
  return p->GetAsString();
}

// The code comes from the world's FieldCodes, not from the position in FieldDescs, so it can
// differ from what GetFieldCode returns for the same name. The search is case-sensitive, and only
// Name and Code are filled in.
TPmBusinessFieldDescRecord TWorldObject::GetFieldDescription(const String& AFldName) {
  TPmBusinessFieldDescRecord r;
  r.Name = AFldName;
  const auto it = fWorld->FieldCodes.find(AFldName);
  r.Code = it == fWorld->FieldCodes.end() ? 0 : it->second;
  return r;
}

// The result is carried by the lines added to AEnumeration; the returned method is the default
// value. A code without lines adds nothing.
TPmEditMethod TWorldObject::GetFieldEditMethod(Integer ACode, TStrings* AEnumeration) {
  if (const auto it = fWorld->EditMethods.find(ACode); it != fWorld->EditMethods.end())
    for (const String& line : it->second) AEnumeration->Add(line);
  return {};
}

TPmParameter* TWorldObject::CreateFieldParamRec(const String& AFieldName) {
  TPmParameter* p = fData.ParamByName(AFieldName);
  // Gives a parameter of the field's type without its value, which GetFieldValueRec fills in as a
  // second step. An unknown field gives null.
  return p ? TPmParameter::CreateFromDataType(p->DataType(), AFieldName) : nullptr;
}

void TWorldObject::GetFieldValueRec(TPmParameter* AParam, TPmDataTypes, bool AIgnoreDataProtection) {
  if (!AIgnoreDataProtection && !IsFieldAccessible(AParam->Name()))
    throw EDataProtection(u"denied " + AParam->Name());
  AParam->Assign(fData.ParamByName(AParam->Name()));
}

// A direct write: it skips the ReadOnly check, the log, the new Total and the state change that
// SetFieldValues brings.
void TWorldObject::SetFieldValueAsString(const String& AFieldName, const String& AValue) {
  fData.ParamByName(AFieldName)->SetAsString(AValue);
}

void TWorldObject::Load(const String& AOID) {
  auto it = fWorld->Stored.find(AOID);
  // Checked before anything is touched, so an unknown OID leaves the object's identity, values and
  // state as they were.
  if (it == fWorld->Stored.end()) throw PmError(1107, u"Objekt " + AOID + u" neexistuje", esSerious);
  fOID = AOID;
  // Clearing comes first because the stored map may hold only some of the fields; without it the
  // others would keep values from before the load.
  for (Integer i = 0; i < fData.Count(); ++i) fData.GetParam(i)->ClearData();
  for (const auto& [name, value] : it->second) fData.ParamByName(name)->SetAsString(value);
  fState = 0;
}

// Overwrites Total, even one just passed in: Qty 3 and Price 2.5 give 7.5. Once GetRowsCollection
// has created the collection, even an empty one, Total is left to GetFieldValues.
void TWorldObject::Recompute() {
  if (fRows) return;  // a header's Total is the sum of its rows
  TPmParameter* qty = fData.ParamByName(u"Qty");
  TPmParameter* price = fData.ParamByName(u"Price");
  fData.ParamByName(u"Total")->SetAsFloat(qty->GetAsFloat() * price->GetAsFloat());
}

// The field named is Name in every case. The text is the one left by the latest Save or
// SoftValidate that set a message, and it stays until another replaces it.
String TWorldObject::GetErrorMsg(String& ErrorFld) {
  ErrorFld = u"Name";
  return fLastError;
}

void TWorldObject::New() {
  // The OID goes to fOID only; the ID parameter is not filled here. A number is used up even if
  // the object is never saved, which shifts the OIDs that follow.
  fOID = fWorld->NewOID();
  fState = ObjectStateBit(osNew);
  fWorld->Note(u"New " + fOID);
}

void TWorldObject::NewWithoutIdentity() {
  fOID.clear();
  fState = ObjectStateBit(osNew);
}

void TWorldObject::Prefill() {
  fWorld->Note(u"Prefill " + fOID);
  fData.ParamByName(u"Note")->SetAsString(u"prefilled");
}

void TWorldObject::Assign(const IPtr<IPmBusinessObject>& ASource) {
  fWorld->Note(u"Assign " + ASource->GetOID() + u" to " + fOID);
  // The source must be another TWorldObject, since its parameters are read directly.
  auto* source = dynamic_cast<TWorldObject*>(ASource.get());
  for (Integer i = 0; i < fData.Count(); ++i)
    if (!SameText(fData.GetParam(i)->Name(), u"ID")) fData.GetParam(i)->Assign(source->fData.GetParam(i));
}

void TWorldObject::Save() {
  // Noted before any failure, so the log counts attempts, not successes.
  fWorld->Note(u"Save " + fOID);
  const auto mode = fWorld->SaveMode;
  // Reset before the switch, because the failing branches leave by exception. One setting
  // therefore fails one Save, and a retry goes through.
  fWorld->SaveMode = TObjectWorld::smOk;
  switch (mode) {
    // The failures differ in what they leave behind. This one gives a message and keeps the state,
    // smInvalid sets osInvalid without a message, smInvalidWithReport does both and smOther does
    // neither. In all four Stored stays untouched.
    case TObjectWorld::smValidation:
      fLastError = u"Název musí být vyplněn.";
      throw PmError(1520, u"Validation failed", esSerious);
    case TObjectWorld::smInvalid:
      fState |= ObjectStateBit(osInvalid);
      throw Exception(u"Deadlock");
    case TObjectWorld::smInvalidWithReport:
      fState |= ObjectStateBit(osInvalid);
      fLastError = u"Sklad je uzavřen.";
      throw PmError(1520, u"Validation failed", esSerious);
    case TObjectWorld::smOther:
      throw Exception(u"Disk full");
    default:
      break;
  }
  auto& stored = fWorld->Stored[fOID];
  for (Integer i = 0; i < fData.Count(); ++i) stored[fData.GetParam(i)->Name()] = fData.GetParam(i)->GetAsString();
  // The loop has just written the ID parameter's text, which New does not fill, so the real OID
  // has to be put over it.
  stored[u"ID"] = fOID;
  fState = 0;
}

void TWorldObject::Delete() {
  fWorld->Note(u"Delete " + fOID);
  // Removes the stored copy at once; an object that was never saved has none, and erasing it does
  // nothing. The field values stay readable in the object.
  fWorld->Stored.erase(fOID);
  fState = ObjectStateBit(osDeleted);
}

void TWorldObject::MarkForDelete() {
  fWorld->Note(u"MarkForDelete " + fOID);
  // Only adds a bit to the state. The stored copy stays until Delete, but a header stops counting
  // the row in its Total.
  fState |= ObjectStateBit(osMarkForDelete);
}

void TWorldObject::Refresh() {
  fWorld->Note(u"Refresh " + fOID);
  // Unlike SaveMode this flag is not reset, so each Refresh fails until the test clears it. The
  // object keeps its values then; a successful Refresh drops unsaved edits.
  if (fWorld->RefreshFails) throw Exception(u"Connection lost");
  Load(fOID);
}

IPtr<IPmFieldsStructure> TWorldObject::GetFieldDescriptions(TStrings* AFldNames, TPmFieldsSource) {
  auto structure = IPtr<IPmStructureDefinition>(static_cast<IPmStructureDefinition*>(::New<TPmNewStructure>()));
  for (const TPmBusinessFieldDescRecord& d : FieldDescs())
    if (!AFldNames || AFldNames->Count() == 0 || AFldNames->IndexOf(d.Name) >= 0) structure->RegisterField(&d);
  return AsIntf<IPmFieldsStructure>(structure);
}

void TWorldObject::GetFields(TStrings* AList, TPmParameters* AData) {
  AData->ClearMembers();
  for (Integer i = 0; i < fData.Count(); ++i) {
    TPmParameter* p = fData.GetParam(i);
    // Copies are handed out, so changing them does not touch the object. Here only a null list
    // means all fields; an empty one selects none.
    if (!AList || AList->IndexOf(p->Name()) >= 0) AData->Add(p->Clone());
  }
}

IPtr<IPmBusinessMonikerCollection> TWorldObject::GetRowsCollection() {
  // The first request turns the object into a header: from then on Recompute leaves Total alone
  // and GetFieldValues sums the rows.
  if (!fRows) fRows = IPtr<IPmBusinessMonikerCollection>(::New<TWorldMonikers>(fWorld));
  return fRows;
}

bool TWorldObject::SoftValidate() {
  // The Name must match a SoftWarn entry exactly, including case. False stands for a warning,
  // whose text is then read through GetErrorMsg.
  if (!fWorld->SoftWarn.count(Value(u"Name"))) return true;
  fLastError = u"Množství je neobvyklé.";
  return false;
}

void TWorldObject::GetFieldValues(TPmParameters* AParams, bool AIgnoreDataProtection) {
  // The sum is refreshed before values are copied out, so the caller gets the current Total. Rows
  // of 10, 20 and 5 with the 20 marked for delete give 15, and an empty collection gives 0.
  if (fRows) {
    double total = 0;
    for (Integer i = 0; i < fRows->GetCount(); ++i) {
      IPtr<IPmBusinessObject> row = fRows->GetBusinessObject(i);
      if (!(row->GetState() & ObjectStateBit(osMarkForDelete)))
        total += dynamic_cast<TWorldObject*>(row.get())->fData.ParamByName(u"Total")->GetAsFloat();
    }
    fData.ParamByName(u"Total")->SetAsFloat(total);
  }
  for (Integer i = 0; i < AParams->Count(); ++i) {
    TPmParameter* p = AParams->GetParam(i);
    // Checked field by field, so parameters before the refused one are already filled when this
    // raises.
    if (!AIgnoreDataProtection && fWorld->Protected.count(UpperCase(p->Name())))
      throw EDataProtection_CannotRead(u"Protected: " + p->Name());
    // A name the object does not have leaves the caller's parameter unchanged.
    if (TPmParameter* own = fData.ParamByName(p->Name())) p->Assign(own);
  }
}

void TWorldObject::SetFieldValues(TPmParameters* AParams) {
  for (Integer i = 0; i < AParams->Count(); ++i) {
    TPmParameter* p = AParams->GetParam(i);
    // A locked field stops the loop: fields before it are already written, while the new Total and
    // the state change below are not reached.
    if (fWorld->ReadOnly.count(UpperCase(p->Name()))) throw PmError(1531, u"Pole " + p->Name() + u" je zamčeno", esSerious);
    fWorld->Note(u"SetFieldValues " + p->Name() + u"=" + p->GetAsString());
    fData.ParamByName(p->Name())->Assign(p);
  }
  // Runs after the loop, so Qty and Price arriving together are multiplied once with both new
  // values.
  Recompute();
  // A new object stays just new; osUpdated marks edits to one that came from Stored.
  if (!(fState & ObjectStateBit(osNew))) fState |= ObjectStateBit(osUpdated);
}

bool TWorldObject::FindFieldDesc(const String& AFldName, PPmBusinessFieldDescRecord& AFldDesc) {
  for (const TPmBusinessFieldDescRecord& d : FieldDescs())
    if (SameText(d.Name, AFldName)) {
      // The pointer leads into the list shared by all objects, so callers must only read through
      // it. When nothing matches, AFldDesc is left as it was.
      AFldDesc = const_cast<PPmBusinessFieldDescRecord>(&d);
      return true;
    }
  return false;
}

// Splits off copies of the fields the user may access and returns true if at least one was held
// back. AParamsAll itself is not changed.
bool TWorldObject::ExcludeDisabledFields(TPmParameters* AParamsAll, IPtr<IRc<TPmParameters>>& AParamsEnabled, bool,
                                         bool) {
  bool hidden = false;
  auto* enabled = new TPmParameters();
  for (Integer i = 0; i < AParamsAll->Count(); ++i) {
    TPmParameter* p = AParamsAll->GetParam(i);
    if (fWorld->Protected.count(UpperCase(p->Name()))) hidden = true;
    else enabled->Add(p->Clone());
  }
  AParamsEnabled = TRc<TPmParameters>::New(enabled);
  return hidden;
}

// The way back from ExcludeDisabledFields: values return by name, and a field missing from the
// enabled set is emptied under dpfmClear or keeps its value under other modes.
void TWorldObject::FillValuesFromEnabledFields(TPmParameters* AParamsAll, TPmParameters* AParamsEnabled,
                                               TPmDataProtectionDisabledFieldsFillMode AMode) {
  for (Integer i = 0; i < AParamsAll->Count(); ++i) {
    TPmParameter* p = AParamsAll->GetParam(i);
    if (TPmParameter* e = AParamsEnabled->ParamByName(p->Name())) p->Assign(e);
    else if (AMode == dpfmClear) p->ClearData();
  }
}

void TWorldObject::GetLinkedFieldText(String& AText, Integer ACode, const String& APath) {
  // Code 7 with the path "Name" looks up "7/Name"; the path must match in case.
  auto it = fWorld->LinkTexts.find(IntToStr(ACode) + u"/" + APath);
  if (it == fWorld->LinkTexts.end()) throw Exception(u"No linked field " + APath);
  AText = it->second;
}

// --- Roll-edited link fields ---

Integer TWorldObject::GetLinkFieldCode(const String& ALinkFieldName) {
  // Fields set up by the test win over the built-in Firm. An unknown name gives -1 here, while
  // GetFieldCode gives 0.
  auto it = fWorld->RollFields.find(UpperCase(ALinkFieldName));
  if (it != fWorld->RollFields.end()) return it->second.Code;
  return SameText(ALinkFieldName, u"Firm") ? 7 : -1;
}

Integer TWorldObject::GetFieldCode(const String& AName) {
  for (const TPmBusinessFieldDescRecord& d : FieldDescs())
    if (SameText(d.Name, AName)) return d.Code;
  return 0;
}

bool TWorldObject::CanUpdateField(Integer ACode) {
  for (const TPmBusinessFieldDescRecord& d : FieldDescs())
    if (d.Code == ACode) return CanUpdateField(d.Name);
  return true;
}

IPtr<IPmBusinessObject> TWorldObject::ResolveFieldPath(String& AFieldName) {
  // Splits at the last dot and cuts the caller's name down to the field: "Owner.Name" becomes
  // "Name" and resolves to this object. "Firm.Name" or "Owner.Firm.Name" gives null and leaves the
  // name as it was.
  const auto dot = AFieldName.rfind(u'.');
  if (dot != String::npos) {
    if (!SameText(AFieldName.substr(0, dot), u"Owner")) return nullptr;
    AFieldName = AFieldName.substr(dot + 1);
  }
  return IPtr<IPmBusinessObject>(this);
}

namespace {
// The map is keyed by name, so a code needs a scan; if two entries share a code, the first by name
// wins. The pointer is good only as long as the entry stays in RollFields.
const TObjectWorld::TRollField* WorldRollField(TObjectWorld* AWorld, Integer ACode) {
  for (const auto& [name, field] : AWorld->RollFields)
    if (field.Code == ACode) return &field;
  return nullptr;
}
}  // namespace

bool TWorldObject::GetFieldRollClassID(Integer ACode, TGUID& AClassID, Integer& ASecurityMask) {
  const TObjectWorld::TRollField* f = WorldRollField(fWorld, ACode);
  // For a code without a roll the two output arguments are left untouched, so the caller must
  // check the result first.
  if (!f) return false;
  AClassID = f->ClassID;
  ASecurityMask = f->Mask;
  return true;
}

bool TWorldObject::IsFieldForced(Integer ACode) {
  const TObjectWorld::TRollField* f = WorldRollField(fWorld, ACode);
  return f && f->Forced;
}

bool TWorldObject::FillFieldRollParams(Integer ACode, TPmBOFieldRollParams& AParams) {
  const TObjectWorld::TRollField* f = WorldRollField(fWorld, ACode);
  // False means no filter was added, either because the code is unknown or because the test named
  // none.
  if (!f || f->FilterName.empty()) return false;
  AParams.Add(f->FilterName, f->FilterValue, pkRelated);
  return true;
}

void TWorldObject::FieldRollRequest(Integer ACode, const TPmBOFieldRollParams& AParams, TPmValidate AType) {
  // The entry reads code, validate type as a number, then the _Text parameter, which is empty when
  // missing. Tests compare the log as text, so the order and the spaces matter.
  fWorld->Note(u"RollRequest " + IntToStr(ACode) + u" " + IntToStr(static_cast<Integer>(AType)) + u" " +
               AParams.Params()->ParamAsString(u"_Text", u""));
}

void TWorldObject::FieldRollValidated(Integer ACode, bool AResult, const TPmBOFieldRollParams& AParams,
                                      TPmValidate AType) {
  fWorld->Note(u"RollValidated " + IntToStr(ACode) + (AResult ? u" True " : u" False ") +
               IntToStr(static_cast<Integer>(AType)) + u" " + AParams.Params()->ParamAsString(u"_ID", u""));
}

// Gives one value per key in the order of the definition, so positions in both lists correspond. A
// key that is not a field of the object raises from Value.
void TWorldObject::PopulateKeys(TStrings* AKeys, const IPtr<IPmKeysDefinition>& ADefinition) {
  AKeys->Clear();
  TPmKeyDescriptions* keys = ADefinition->GetKeyDescriptions();
  for (Integer k = 0; k < keys->Count(); ++k) AKeys->Add(Value(keys->GetItem(k).GetName()));
}

IPtr<IPmKeysStructure> TWorldObject::GetKeysStructure(TStrings* AKeyNames) {
  auto structure = IPtr<IPmStructureDefinition>(static_cast<IPmStructureDefinition*>(::New<TPmNewStructure>()));
  const std::vector<TPmBusinessKeyDescRecord> keys = KeyDescs(fWorld);
  if (!AKeyNames || AKeyNames->Count() == 0) {
    for (const TPmBusinessKeyDescRecord& k : keys) structure->RegisterKey(&k);
  } else {
    // The requested names drive the outer loop because key order matters to the caller. Names that
    // match no key are passed over.
    for (Integer i = 0; i < AKeyNames->Count(); ++i)  // in the order asked
      for (const TPmBusinessKeyDescRecord& k : keys)
        if (SameText(k.GetName(), AKeyNames->Strings(i))) structure->RegisterKey(&k);
  }
  return AsIntf<IPmKeysStructure>(structure);
}

// --- Moniker collections ---

IPtr<IPmBusinessMonikerEnumerator> TWorldMonikers::GetEnumerator(const TPmBusinessMonikerFilter&) {
  // The filter is ignored, so the enumerator is given all items.
  return NewMonikerEnumerator(Items);
}

IPtr<IPmBusinessObject> TWorldMonikers::AddNewObject() {
  IPtr<IPmBusinessObject> object = fWorld->Space()->CreateObject(TObjectWorld::Clsid);
  // New must run before the moniker and the log entry, as it supplies the OID. The log then shows
  // space.CreateObject, New and rows.AddNewObject in this order.
  object->New();
  Items.push_back(fWorld->MonikerFor(object));
  fWorld->Note(u"rows.AddNewObject " + object->GetOID());
  return object;
}

Integer TWorldMonikers::AddObject(const IPtr<IPmBusinessObject>& AObject) {
  // No log entry is made and duplicates are not checked, so the same object can appear twice;
  // IndexOfObject then finds the first.
  Items.push_back(fWorld->MonikerFor(AObject));
  return static_cast<Integer>(Items.size()) - 1;
}

Integer TWorldMonikers::IndexOfObject(const IPtr<IPmBusinessObject>& AObject) {
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i]->GetBusinessObject().get() == AObject.get()) return static_cast<Integer>(i);
  return -1;
}

void TWorldMonikers::Remove(Integer Index) {
  // Must precede the erase, as the OID is read from the item. An index out of range raises in at()
  // before the log or the list changes. The object's stored copy is not deleted.
  fWorld->Note(u"rows.Remove " + Items.at(Index)->GetOID());
  Items.erase(Items.begin() + Index);
}
