// A small host for the object data sets: one business class described in the structure
// manager, objects that keep their fields in a parameter tree (Total = Qty * Price is computed
// by the object), a stored copy of each saved object, monikers, moniker collections, an object
// space with the moniker factory, and a recording script engine reached through the space's
// context. Every call of interest goes to the world's log.
#pragma once

#include <functional>
#include <map>
#include <set>

#include "backend/Backend.Svc.h"
#include "backend/iPellam.h"
#include "backend/support/FakeBusinessStubs.h"
#include "businessobjects/iBusinessObjectExtensions.h"
#include "businessobjects/support/FakeSecurityStubs.h"
#include "datasets/uDatasetObject.h"
#include "datasets/uDatasetRows.h"
#include "scripting/iPmScriptingEngine.h"

class TWorldObject;

struct TObjectWorld {
  TObjectWorld();
  ~TObjectWorld();
  TObjectWorld(const TObjectWorld&) = delete;
  TObjectWorld& operator=(const TObjectWorld&) = delete;

  static const TGUID Clsid;
  std::vector<String> Log;
  // Saved objects: OID -> field values as texts.
  std::map<String, std::map<String, String>> Stored;
  Integer NextOID = 1;
  // Field paths (upper case) the current user may not access.
  std::set<String> Protected;
  // Fields (upper case) CanUpdateField refuses.
  std::set<String> ReadOnly;
  // Flags of the class's keys ("Name", "Qty"); none unless given.
  std::map<String, TPmBusinessKeyFlags> KeyFlags;
  // Field codes by name (0 when missing), and the edit-method lines ("name=value") by code.
  std::map<String, Integer> FieldCodes;
  std::map<Integer, std::vector<String>> EditMethods;
  // Texts of linked objects by "code/path".
  std::map<String, String> LinkTexts;
  // Link fields edited through rolls, by name (upper case): their code, roll class and mask,
  // forced flag and a filter member added to the roll's request. The path "Owner.Name" of
  // such a field resolves to the object itself; requests and results go to the log.
  struct TRollField {
    Integer Code = 0;
    TGUID ClassID{};
    Integer Mask = 0;
    bool Forced = false;
    String FilterName, FilterValue;
  };
  std::map<String, TRollField> RollFields;
  // What the next Save does.
  enum TSaveMode { smOk, smValidation, smInvalid, smInvalidWithReport, smOther, smRefuseField } SaveMode = smOk;
  bool RefreshFails = false;
  // Rows whose soft validation warns (by Name).
  std::set<String> SoftWarn;
  bool NeedRefresh = false;
  // The script engine's copy notices: class name of the source.
  std::vector<String> EngineCopies;
  // With a pool, pages of objects load through the backend: monikers start unbound, the space
  // has a connection and its context lends this pool.
  IPtr<IPmBackendServicePool> ServicePool;

  IPtr<IPmObjectSpace> Space();
  // A stored object with these values; its OID.
  String Store(const std::map<String, String>& AValues);
  IPtr<IPmBusinessObject> Load(const String& AOID);
  IPtr<IPmBusinessMoniker> MonikerFor(const IPtr<IPmBusinessObject>& AObject);
  String NewOID();
  void Note(const String& AText) { Log.push_back(AText); }
  String Joined() const;  // the log, one entry a line

 private:
  IPtr<IInterface> fSpace;
};

class TWorldObject : public TImplements<TInterfacedObject, TStub<IPmBusinessObject>, TStub<IPmBusinessData>,
                                        IPmFieldEditability, IPmBOLinkFieldCheck, IPmBusinessObjectKeys,
                                        IPmBusinessObjectInternals, IPmHeaderRows> {
  PM_CLASS_INLINE(TWorldObject, u"TWorldObject",
                  TImplements<TInterfacedObject, TStub<IPmBusinessObject>, TStub<IPmBusinessData>,
                              IPmFieldEditability, IPmBOLinkFieldCheck, IPmBusinessObjectKeys,
                              IPmBusinessObjectInternals, IPmHeaderRows>)
 public:
  explicit TWorldObject(TObjectWorld* AWorld, bool ADummy = false);
  bool GetInterface(const TGUID& iid, void** obj) override;

  void Reserved1() override {}
  TVec<TOp<TEntityProc>> AfterLoadOps(const String&) override { return {}; }
  bool SupportsEntityQuery() override { return false; }

  TPmBusinessObjectStates GetState() override { return fState; }
  String GetOID() override { return fOID; }
  String GetDisplayTypeName() override { return u"Faktura"; }
  String GetDisplayName() override { return Value(u"Name"); }
  Integer GetVersion() override { return 1; }
  void Invalidate() override {}
  void ClearValidateErrors() override {}
  bool CanDelete() override { return true; }
  bool SoftDelete() override { return true; }
  bool Validate() override { return true; }
  bool Validate(bool) override { return true; }
  bool SoftValidate() override;
  void InternalsReserved1() override {}
  IPtr<IPmObjectSpace> GetObjectSpace() override { return fWorld->Space(); }
  TGUID GetPersistCLSID() override { return TObjectWorld::Clsid; }
  String GetErrorMsg(String& ErrorFld) override;
  void New() override;
  void NewWithoutIdentity() override;
  void Save() override;
  void Delete() override;
  void MarkForDelete() override;
  void Refresh() override;
  void Prefill() override;
  void Assign(const IPtr<IPmBusinessObject>& ASource) override;
  bool CanUpdateField(const String& AFieldName) override { return !fWorld->ReadOnly.count(UpperCase(AFieldName)); }
  IPtr<IPmBusinessMoniker> CreateMoniker() override { return fWorld->MonikerFor(IPtr<IPmBusinessObject>(this)); }
  String GetFieldValueAsString(const String& AFieldName) override { return Value(AFieldName); }
  TPmBusinessFieldDescRecord GetFieldDescription(const String& AFldName) override;
  TPmEditMethod GetFieldEditMethod(Integer ACode, TStrings* AEnumeration) override;
  // For the expression evaluator: a protected field is refused.
  TPmParameter* CreateFieldParamRec(const String& AFieldName) override;
  void GetFieldValueRec(TPmParameter* AParam, TPmDataTypes, bool AIgnoreDataProtection) override;
  void SetFieldValueAsString(const String& AFieldName, const String& AValue) override;

  IPtr<IPmFieldsStructure> GetFieldDescriptions(TStrings* AFldNames, TPmFieldsSource AKind) override;
  void GetFields(TStrings* AList, TPmParameters* AData) override;
  void GetFieldValues(TPmParameters* AParams, bool AIgnoreDataProtection) override;
  void SetFieldValues(TPmParameters* AParams) override;
  bool FindFieldDesc(const String& AFldName, PPmBusinessFieldDescRecord& AFldDesc) override;
  bool ExcludeDisabledFields(TPmParameters* AParamsAll, IPtr<IRc<TPmParameters>>& AParamsEnabled, bool AWrite,
                             bool AIgnoreDataProtection) override;
  void FillValuesFromEnabledFields(TPmParameters* AParamsAll, TPmParameters* AParamsEnabled,
                                   TPmDataProtectionDisabledFieldsFillMode AMode) override;

  bool IsFieldAccessible(const String& AFieldPath) override { return !fWorld->Protected.count(UpperCase(AFieldPath)); }
  void FieldEditabilityReserved2() override {}
  void FieldEditabilityReserved3() override {}
  void FieldEditabilityReserved4() override {}
  void ProtectionLinkChanged() override { fWorld->Note(u"ProtectionLinkChanged " + fOID); }

  Integer GetLinkFieldCode(const String& ALinkFieldName) override;
  // The code of a described field, 0 for others.
  Integer GetFieldCode(const String& AName) override;
  bool CanUpdateField(Integer ACode) override;
  IPtr<IPmBusinessObject> ResolveFieldPath(String& AFieldName) override;
  bool GetFieldRollClassID(Integer ACode, TGUID& AClassID, Integer& ASecurityMask) override;
  bool IsFieldForced(Integer ACode) override;
  bool FillFieldRollParams(Integer ACode, TPmBOFieldRollParams& AParams) override;
  void FieldRollRequest(Integer ACode, const TPmBOFieldRollParams& AParams, TPmValidate AType) override;
  void FieldRollValidated(Integer ACode, bool AResult, const TPmBOFieldRollParams& AParams,
                          TPmValidate AType) override;
  void GetLinkedFieldText(String& AText, Integer ACode, const String& APath) override;
  bool CheckLinkField(Integer, bool) override { return true; }

  IPtr<IPmKeysStructure> GetKeysStructure(TStrings* AKeyNames) override;
  void PopulateKeys(TStrings* AKeys, const IPtr<IPmKeysDefinition>& ADefinition) override;

  // The object's rows; a header totals their Total into its own (rows marked for delete left out).
  IPtr<IPmBusinessMonikerCollection> GetRowsCollection() override;

  String Value(const String& AName);
  void Load(const String& AOID);
  TPmParameters& Data() { return fData; }
  void SetState(TPmBusinessObjectStates AState) { fState = AState; }

 private:
  void Recompute();
  TObjectWorld* fWorld;
  bool fDummy;
  TPmParameters fData;
  String fOID;
  TPmBusinessObjectStates fState = 0;
  String fLastError;
  IPtr<IPmBusinessMonikerCollection> fRows;
};

// A moniker collection over monikers the test adds.
class TWorldMonikers : public TImplements<TInterfacedObject, TStub<IPmBusinessMonikerCollection>> {
  PM_CLASS_INLINE(TWorldMonikers, u"TWorldMonikers", TImplements<TInterfacedObject, TStub<IPmBusinessMonikerCollection>>)
 public:
  explicit TWorldMonikers(TObjectWorld* AWorld) : fWorld(AWorld) {}
  IPtr<IPmBusinessMonikerEnumerator> GetEnumerator(const TPmBusinessMonikerFilter& AFilter) override;
  IPtr<IPmObjectSpace> GetObjectSpace() override { return fWorld->Space(); }
  TGUID GetCLSID() override { return TObjectWorld::Clsid; }
  Integer GetCount() override { return static_cast<Integer>(Items.size()); }
  String GetOID(Integer Index) override { return Items.at(Index)->GetOID(); }
  IPtr<IPmBusinessObject> GetBusinessObject(Integer Index) override { return Items.at(Index)->GetBusinessObject(); }
  IPtr<IPmBusinessObject> AddNewObject() override;
  Integer IndexOfObject(const IPtr<IPmBusinessObject>& AObject) override;
  void Remove(Integer Index) override;
  Integer AddObject(const IPtr<IPmBusinessObject>& AObject) override;

  std::vector<IPtr<IPmBusinessMoniker>> Items;

 private:
  TObjectWorld* fWorld;
};
