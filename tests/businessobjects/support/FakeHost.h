// The stand-in host business layer for the tests of the data layer: classes described in
// the structure manager, business objects that keep their fields in a parameter tree, monikers,
// a business class, a moniker collection, an object space over the backend's in-memory SQLite
// host, and an application context with the moniker factory and the object-creation service.
// Every fake writes its calls to the host's log ("object.Save OID", "space.Load OID" ...).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "backend/support/CallLog.h"
#include "backend/support/FakeBusinessStubs.h"
#include "backend/support/FakeDb.h"
#include "businessobjects/uBusinessStructure.h"
#include "controls/uPmDialogService.h"

class TFakeHost;
class TFakeHostSpace;

// A class of the fake host: its fields and keys go to the structure manager under Clsid.
struct TFakeClassDef {
  TGUID Clsid{};
  TGUID PersistClsid{};
  String DisplayTypeName;
  String Table;  // the stored rows (ID, OBJVERSION) of saved objects; empty: none
  std::vector<TPmBusinessFieldDescRecord> Fields;
  std::vector<TPmBusinessKeyDescRecord> Keys;
};

class TFakeBusinessObject
    : public TImplements<TInterfacedObject, TStub<IPmBusinessObject>, TStub<IPmBusinessData>, IPmBusinessObjectKeys,
                         IPmBusinessObjectInternals> {
  PM_CLASS_INLINE(TFakeBusinessObject, u"TFakeBusinessObject",
                  TImplements<TInterfacedObject, TStub<IPmBusinessObject>, TStub<IPmBusinessData>,
                              IPmBusinessObjectKeys, IPmBusinessObjectInternals>)
 public:
  TFakeBusinessObject(TFakeHostSpace* ASpace, const TFakeClassDef* AClass);
  bool GetInterface(const TGUID& iid, void** obj) override;

  // IEntity
  void Reserved1() override {}
  TVec<TOp<TEntityProc>> AfterLoadOps(const String&) override { return {}; }
  bool SupportsEntityQuery() override { return false; }

  // IPmBusinessObject
  TPmBusinessObjectStates GetState() override;
  String GetOID() override { return fOID; }
  Integer GetVersion() override { return fVersion; }
  String GetDisplayName() override;
  String GetDisplayTypeName() override { return fClass->DisplayTypeName; }
  bool IsFieldChange(Integer ACode) override;
  bool IsFieldChange(const String& AFieldName) override;
  bool IsFieldChange(const std::vector<Integer>& ACodes) override;
  bool IsFieldChange(const std::vector<String>& AFieldNames) override;
  void ClearValidateErrors() override;
  String GetErrorMsg(String& ErrorFld) override;
  void New() override;
  void NewWithoutIdentity() override;
  void Save() override;
  void Delete() override;
  void MarkForDelete() override;
  void Refresh() override;
  bool Validate() override { return Validate(false); }
  bool Validate(bool AValidateAll) override;
  bool SoftValidate() override;
  bool SoftDelete() override;
  bool CanDelete() override;
  IPtr<IPmBusinessMoniker> CreateMoniker() override;
  // The values of the fields that the keys name (by expression, else by name), in key order.
  void PopulateKeys(TStrings* AKeys, const IPtr<IPmKeysDefinition>& ADefinition) override;
  void Prefill() override;
  bool CanUpdateField(const String& AFieldName) override;
  void Invalidate() override;
  String GetFieldValueAsString(const String& AFieldName) override;
  Integer GetFieldValueAsInteger(const String& AFieldName) override;
  double GetFieldValueAsFloat(const String& AFieldName) override;
  bool GetFieldValueAsBoolean(const String& AFieldName) override;
  void SetFieldValueAsString(const String& AFieldName, const String& AValue) override;
  void SetFieldValueAsInteger(const String& AFieldName, Integer AValue) override;
  void SetFieldValueAsFloat(const String& AFieldName, double AValue) override;
  void SetFieldValueAsBoolean(const String& AFieldName, bool AValue) override;
  bool HasField(const String& AFieldName) override;

  // IPmBusinessData
  Integer GetCount() override;
  void GetFieldNames(TStrings* AList) override;
  void GetFields(TStrings* AList, TPmParameters* AData) override;
  void GetFieldValues(TPmParameters* AParams, bool AIgnoreDataProtection) override;
  void SetFieldValues(TPmParameters* AParams) override;
  Integer GetFieldCode(const String& AName) override;
  PPmBusinessFieldDescRecord GetFieldDesc(Integer ACode) override;
  PPmBusinessFieldDescRecord GetFieldDesc(const String& AFldName) override;
  bool FindFieldDesc(Integer AFldCode, PPmBusinessFieldDescRecord& AFldDesc) override;
  bool FindFieldDesc(const String& AFldName, PPmBusinessFieldDescRecord& AFldDesc) override;
  bool ExcludeDisabledFields(TPmParameters* AParamsAll, IPtr<IRc<TPmParameters>>& AParamsEnabled, bool AWrite,
                             bool AIgnoreDataProtection) override;
  void FillValuesFromEnabledFields(TPmParameters* AParamsAll, TPmParameters* AParamsEnabled,
                                   TPmDataProtectionDisabledFieldsFillMode AMode) override;

  // IPmBusinessObjectKeys: the class's keys that the list names (all for nil or empty).
  IPtr<IPmKeysStructure> GetKeysStructure(TStrings* AKeyNames) override;

  // IPmBusinessObjectInternals
  void InternalsReserved1() override {}
  IPtr<IPmObjectSpace> GetObjectSpace() override;
  TGUID GetPersistCLSID() override { return fClass->PersistClsid; }

  // What a test sets up.
  TPmParameters& Data() { return fData; }
  std::set<String> Protected;  // upper-cased names hidden by data protection
  std::set<String> ReadOnly;   // upper-cased names CanUpdateField refuses
  String RefuseWith;           // a validation refusal's message, with its field in RefuseField
  String RefuseField;
  bool Invalid = false;
  const TFakeClassDef& Class() const { return *fClass; }
  void LoadFrom(const String& AOID, const TPmParameters& AData, Integer AVersion);

 private:
  void Log(const std::string& AText);
  TPmParameter* Field(const String& AName);  // raises for a name the class lacks
  void Changed(const String& AName) { fChanged.insert(UpperCase(AName)); }

  TFakeHostSpace* fSpace;  // the space owns its dummies and outlives every object of a test
  const TFakeClassDef* fClass;
  TPmParameters fData;
  String fOID;
  Integer fVersion = 0;
  TPmBusinessObjectStates fState = 0;
  std::set<String> fChanged;
};

class TFakeMoniker
    : public TImplements<TInterfacedObject, TStub<IPmBusinessMoniker>, IPmBusinessMonikerKeys> {
  PM_CLASS_INLINE(TFakeMoniker, u"TFakeMoniker",
                  TImplements<TInterfacedObject, TStub<IPmBusinessMoniker>, IPmBusinessMonikerKeys>)
 public:
  TFakeMoniker(TFakeHost* AHost, const TGUID& AClsid, const String& AOID) : fHost(AHost), fClsid(AClsid), fOID(AOID) {}
  bool GetConnected() override { return fSpace != nullptr; }
  void ConnectToObjectSpace(const IPtr<IInterface>& AObjectSpace) override;
  bool GetBinded() override { return fObject != nullptr; }
  String GetOID() override { return fObject ? fObject->GetOID() : fOID; }
  IPtr<IPmBusinessObject> GetBusinessObject() override;
  TGUID GetCLSID() override { return fClsid; }
  bool GetIsNull() override;
  String GetDisplayName() override;
  TPmBusinessObjectStates GetState() override;
  String GetName() override { return fName; }
  void SetName(const String& AValue) override { fName = AValue; }
  void Unbind() override;
  void Save() override;
  bool IsLoaded() override { return fObject != nullptr; }
  IPtr<IEntityValues> GetEntityValues() override { return fValues; }
  void SetEntityValues(const IPtr<IEntityValues>& AValues) override { fValues = AValues; }

  IPtr<IPmKeysDefinition> GetKeysDefinition() override { return fKeysDefinition; }
  void SetKeysDefinition(const IPtr<IPmKeysDefinition>& AValue) override;
  String GetKey(Integer AIndex) override;
  void SetKeys(TStrings* AValues) override;

  // Binds the moniker to an object it stands for.
  void Bind(const IPtr<IPmBusinessObject>& AObject);

 private:
  void Log(const std::string& AText);
  TFakeHost* fHost;
  TGUID fClsid;
  String fOID;
  String fName;
  IPtr<IPmObjectSpace> fSpace;
  IPtr<IPmBusinessObject> fObject;
  IPtr<IPmKeysDefinition> fKeysDefinition;
  std::vector<String> fKeys;
  IPtr<IEntityValues> fValues;
};

// Walks a fixed list of monikers, as a collection's enumerator does.
IPtr<IPmBusinessMonikerEnumerator> NewMonikerEnumerator(std::vector<IPtr<IPmBusinessMoniker>> AItems);

class TFakeBusinessClass : public TImplements<TInterfacedObject, TStub<IPmBusinessClass>> {
  PM_CLASS_INLINE(TFakeBusinessClass, u"TFakeBusinessClass", TImplements<TInterfacedObject, TStub<IPmBusinessClass>>)
 public:
  TFakeBusinessClass(TFakeHost* AHost, const TFakeClassDef* AClass) : fHost(AHost), fClass(AClass) {}
  Integer ObjectCount() override;
  String GetObjectDisplayName(const String& AOID) override;
  TGUID GetSecurityID() override { return fClass->Clsid; }
  void AllOIDs(TStrings* AList) override;
  String GetDisplayTypeName() override { return fClass->DisplayTypeName; }

 private:
  TFakeHost* fHost;
  const TFakeClassDef* fClass;
};

class TFakeMonikerCollection : public TImplements<TInterfacedObject, TStub<IPmBusinessMonikerCollection>> {
  PM_CLASS_INLINE(TFakeMonikerCollection, u"TFakeMonikerCollection",
                  TImplements<TInterfacedObject, TStub<IPmBusinessMonikerCollection>>)
 public:
  TFakeMonikerCollection(TFakeHost* AHost, const TGUID& AClsid) : fHost(AHost), fClsid(AClsid) {}
  IPtr<IPmBusinessMonikerEnumerator> GetEnumerator(const TPmBusinessMonikerFilter& AFilter) override;
  bool GetConnected() override { return fSpace != nullptr; }
  IPtr<IPmObjectSpace> GetObjectSpace() override { return fSpace; }
  void ConnectToObjectSpace(const IPtr<IInterface>& AObjectSpace) override;
  TGUID GetCLSID() override { return fClsid; }
  Integer GetCount() override { return static_cast<Integer>(fItems.size()); }
  Integer AddOID(const String& AOID) override;
  Integer AddObject(const IPtr<IPmBusinessObject>& AObject) override;
  Integer AddMoniker(const IPtr<IPmBusinessMoniker>& AMoniker) override;
  Integer IndexOfOID(const String& AOID) override;
  void Remove(Integer Index) override;
  void Clear() override { fItems.clear(); }
  void SetKeysDefinition(const IPtr<IPmKeysDefinition>& AKeysDefinition) override { fKeys = AKeysDefinition; }
  IPtr<IPmKeysDefinition> GetKeysDefinition() override { return fKeys; }
  String GetOID(Integer Index) override { return At(Index)->GetOID(); }
  bool GetBinded(Integer Index) override { return At(Index)->GetBinded(); }
  IPtr<IPmBusinessObject> GetBusinessObject(Integer Index) override { return At(Index)->GetBusinessObject(); }
  bool GetIsNull(Integer Index) override { return At(Index)->GetIsNull(); }
  String GetDisplayName(Integer Index) override { return At(Index)->GetDisplayName(); }
  IPtr<IPmBusinessMoniker> GetBusinessMoniker(Integer AIndex) override { return At(AIndex); }

 private:
  IPtr<IPmBusinessMoniker> At(Integer AIndex);
  TFakeHost* fHost;
  TGUID fClsid;
  IPtr<IPmObjectSpace> fSpace;
  IPtr<IPmKeysDefinition> fKeys;
  std::vector<IPtr<IPmBusinessMoniker>> fItems;
};

// The object space: objects live in the host's store; transactions and the object-version
// statement run on the session's SQLite database.
class TFakeHostSpace
    : public TImplements<TInterfacedObject, TStub<IPmObjectSpace>, IPmObjectSpaceInternals> {
  PM_CLASS_INLINE(TFakeHostSpace, u"TFakeHostSpace",
                  TImplements<TInterfacedObject, TStub<IPmObjectSpace>, IPmObjectSpaceInternals>)
 public:
  explicit TFakeHostSpace(TFakeHost* AHost) : fHost(AHost) {}
  void BeforeDestruction() override;

  bool GetInTransaction() override;
  IPtr<IPmBusinessObject> CreateObject(const TGUID& ACLSID) override;
  IPtr<IPmBusinessObject> CreateObject(const String& APackedClsid) override;
  IPtr<IPmBusinessClass> CreateClassObject(const TGUID& clsid) override { return GetBusinessClass(clsid); }
  String GetConnectionName() override { return u"FakeHost"; }
  IPtr<IPmBusinessClass> GetBusinessClass(const TGUID& ACLSID) override;
  void StartTransaction(TPmTransactionType ATransactionType) override;
  void Commit() override;
  void RollBack() override;
  bool TableExists(const String& AName) override;
  void ClearDummyBusinessObject(const TGUID& AClsid) override;
  void ClearDummyBusinessObject(const String& APackedClsid) override;
  IPtr<IPmBusinessObject> GetDummyObject(const TGUID& AClsid) override;
  IPtr<IPmBusinessObject> GetDummyObject(const String& APackedClsid) override;
  IPtr<IPmApplicationContext> GetAppContext() override;
  IPtr<IPmBusinessObject> Load(const TGUID& ACLSID, const String& AOID, bool ACallTest,
                               TPmSupportsBOCaching ASupportsBOCaching) override;
  IPtr<IPmBusinessObject> LoadWhenExists(const TGUID& ACLSID, const String& AOID) override;
  bool LoadWhenExists(const TGUID& ACLSID, const String& AOID, IPtr<IPmBusinessObject>& AResult) override;
  bool LoadWhenExists(const TGUID& ACLSID, const String& AOID, IPtr<IPmBusinessObject>& AResult,
                      String& AErrorTxt) override;
  IPtr<IPmBusinessMoniker> GetBusinessMoniker(const TGUID& ACLSID, const String& AOID, bool AUseCompanyCache) override;

  IPtr<IPmDynamicSqlClass> GetDynamicSqlClass(const TGUID& AClassID) override;

  TFakeHost& Host() { return *fHost; }

 private:
  TFakeHost* fHost;
  std::map<TGUID, IPtr<IPmBusinessObject>> fDummies;
};

// The host: classes, stored objects, the database session, the space and the context.
// A fake storage lent as the global context's local storage, for the descriptors that read
// the repository through the global context; taken back at destruction.
class TGlobalRepository {
 public:
  TGlobalRepository();
  ~TGlobalRepository();
  TGlobalRepository(const TGlobalRepository&) = delete;
  TGlobalRepository& operator=(const TGlobalRepository&) = delete;
  TCallLog Log;

 private:
  IPtr<IInterface> fExtension;
};

class TFakeHost {
 public:
  TFakeHost();
  ~TFakeHost();
  TFakeHost(const TFakeHost&) = delete;
  TFakeHost& operator=(const TFakeHost&) = delete;

  // Describes a class (fields and keys into its structure) and makes its table when named.
  TFakeClassDef& AddClass(const TFakeClassDef& AClass);
  const TFakeClassDef& Class(const TGUID& AClsid) const;
  // A stored object of the class with these field values (name = value, all strings).
  String Store(const TGUID& AClsid, const std::vector<std::pair<String, String>>& AValues,
               const String& AOID = String());
  IPtr<IPmObjectSpace> Space();
  IPtr<IPmApplicationContext> AppContext();
  TDbSession& Db() { return *fSession; }

  TCallLog Log;
  // Stored objects: class, object ID to field values and version.
  struct TStored {
    std::unique_ptr<TPmParameters> Data;
    Integer Version = 1;
  };
  std::map<std::pair<TGUID, String>, TStored> Objects;
  // Further extensions the application context answers, asked in order.
  std::vector<IPtr<IInterface>> Extensions;
  Integer NextOID = 1;
  String NewOID();

 private:
  std::vector<std::unique_ptr<TFakeClassDef>> fClasses;
  IPtr<TDbSession> fSession;
  IPtr<TFakeHostSpace> fSpace;
  IPtr<IPmApplicationContext> fAppContext;
};

// Records the question and message boxes and the wait windows of the data code in a log
// ("box.Question Caption | Text", "box.Message ...", "wait.Start Caption | Text", "wait.Text T",
// "wait.Stop", in UTF-8), answering questions from Answers, then with DefaultAnswer. Installed for its
// lifetime; the previous service comes back after it.
class TFakeDialogs : public TPmDialogService {
 public:
  explicit TFakeDialogs(TCallLog& ALog);
  ~TFakeDialogs() override;
  TFakeDialogs(const TFakeDialogs&) = delete;
  TFakeDialogs& operator=(const TFakeDialogs&) = delete;

  Integer ShowMessageBox(const String& ACaption, const String& AText, ZOZMessageBox::TMsgDlgType AType,
                         ZOZMessageBox::TMsgDlgButtons AButtons, Integer ADefault, ZOZMessageBox::TMsgDlgParams AParams,
                         TCustomForm* AParentForm, bool AWithBeep, Integer AHelpContext) override;
  void ShowMessageDialog(const String& ACaption, const String& AText, ZOZMessageBox::TMsgDlgType AType,
                         TCustomForm* AParentForm, bool AWithBeep, Integer AHelpContext) override;
  void StartWaitWin(const String& ACaption, const String& AText, Integer AMax, Integer ATimeOut) override;
  void StopWaitWin(Integer ATimeOut) override;
  void SetWaitWinText(const String& AText) override;

  std::vector<Integer> Answers;  // taken from the front
  Integer DefaultAnswer = 6;     // Yes
  Integer OpenWaitWins = 0;      // started and not yet stopped

 private:
  TCallLog& fLog;
  TPmDialogService* fPrevious;
  std::mutex fLock;  // the data code may ask from any thread
};
