// The host's business layer as this system sees it: business objects, monikers, rows and
// classes, object spaces with their caches and persist actions, moniker collections, keys
// definitions and the business data interface. The host implements them; the system calls
// them. Declared here, below the business objects, so that the backend and the frames
// include them too. Methods keep the host's order; a method known only by its position
// carries a name of ours at that position.
#pragma once

#include <functional>

#include "backend/Backend.Db.Types.h"
#include "backend/Backend.Rc.h"
#include "backend/iBusinessFields.h"
#include "backend/iBusinessStructure.h"
#include "backend/iClassFactory.h"
#include "backend/iPellam.h"
#include "backend/uData.h"
#include "persistence/uParams.h"
#include "persistence/ujwt.h"
#include "runtime/Core.Types.h"
#include "runtime/iAppContext.h"
#include "runtime/iGenericsCollections.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Interfaces.h"
#include "sys/system/Lists.h"
#include "sys/system/Method.h"
#include "sys/system/StringList.h"
#include "sys/system/Types.h"

// These types appear below only behind pointers, references or IPtr, so a declaration is enough
// here. Some of the interfaces refer to each other, such as the business object and its moniker,
// and could not be put in any order without it. Code that calls through a type not defined in this
// header must include its definition.
struct IPmObjectSpace;
struct IPmBusinessMoniker;
struct IPmBusinessMonikerCollection;
struct IPmBusinessClass;
struct IPmKeysDefinition;
struct IPmXMLDOMDocument;
struct IPmInterfaceList;
class TPmCOMObject;
class TPmKeyDescriptions;
class TStream;
template <class K, class V>
struct IPmManagedCache;

// --- Business objects, monikers and rows ---

enum TPmBusinessObjectState : uint8_t { osNew, osUpdated, osInvalid, osDeleted, osMarkForDelete };
// Bit n for ordinal n.
using TPmBusinessObjectStates = uint8_t;
// Turns an ordinal into its mask: osNew gives 1, osUpdated 2, osInvalid 4, osDeleted 8 and
// osMarkForDelete 16. The result is cut to eight bits, so ordinals 0 to 7 fit; a state with
// ordinal 8 would give 256, which the cast turns into 0, and would match nothing.
constexpr TPmBusinessObjectStates ObjectStateBit(TPmBusinessObjectState s) {
  return TPmBusinessObjectStates(1u << s);
}

enum TPmValidate : uint8_t { vkFindExact, vkList, vkLookUp, vkFindPart, vkPrefill, vkCorrectSelected };
// Scoped: pmNone is also the GUI layer's popup mode.
enum class TPmPrefillingMethod : uint8_t { pmNone, pmOnlyIfOne };
enum TPmEditMethod : uint8_t { emDefault, emCombo, emVertical, emHorizontal, emRoll, emDirectory, emCheckListBox };
// The values run from 0 to 8. A one-byte set built the way ObjectStateBit does it would have no
// room for pmssConfirmed, since 1 shifted by 8 needs a ninth bit.
enum TPmPMSystemState : uint8_t {
  pmssNotSet,
  pmssPlanned,
  pmssInPreparation,
  pmssFinished,
  pmssAnnulled,
  pmssSent,
  pmssApproved,
  pmssUnspecified,
  pmssConfirmed
};
enum TPmJWTSettingArea : uint8_t { jtsaAPILogin, jtsaExternalAPILogin };

// IPmNotPositionedDataRow, IPmDataRow and IPmJWTSetting derive from this interface, so a method
// added, removed or moved here shifts the slots of their own methods too. Field values are reached
// by field name or integer code, not through typed members.
struct IPmBusinessObject : IEntity {
  static constexpr TGUID IID = "{CA2D6CE2-A9E3-11D1-950D-0000E8D78F59}"_guid;
  // The result is a set of bits, not one ordinal, so test it with ObjectStateBit: osDeleted is
  // GetState() & 8. Comparing the result with the bare enumerator osDeleted compares it with 3,
  // which as a set means osNew and osUpdated together.
  virtual TPmBusinessObjectStates GetState() = 0;
  virtual String GetOID() = 0;
  virtual Integer GetVersion() = 0;
  virtual String GetDisplayName() = 0;
  virtual String GetDisplayTypeName() = 0;
  virtual String GetDisplayNameForSort() = 0;
  virtual bool GetValidated() = 0;
  virtual bool GetSoftValidated() = 0;
  virtual bool GetIsCorrected() = 0;
  virtual bool IsFieldChange(Integer ACode) = 0;
  virtual bool IsFieldChange(const String& AFieldName) = 0;
  virtual bool IsFieldChange(const std::vector<Integer>& ACodes) = 0;
  virtual bool IsFieldChange(const std::vector<String>& AFieldNames) = 0;
  virtual void GetValidateErrors(TStrings* AStrings) = 0;
  virtual String GetValidateTextErrors() = 0;
  virtual TVec<TValidationRec> GetValidations() = 0;
  virtual void ClearValidateErrors() = 0;
  virtual String GetErrorMsg(String& ErrorFld) = 0;
  virtual bool GetExplicitTransaction() = 0;
  virtual void SetExplicitTransaction(bool Value) = 0;
  virtual void New() = 0;
  virtual void NewWithoutIdentity() = 0;
  virtual void Save() = 0;
  virtual void Delete() = 0;
  // Deleting and marking for deletion are separate calls with separate state bits, 8 and 16, so
  // code that skips both kinds of object has to test both bits.
  virtual void MarkForDelete() = 0;
  virtual void Refresh() = 0;
  virtual void Load(const String& AOID, TPmParameters* AData) = 0;
  virtual bool Test(const String& AOID) = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate(bool ACallSetUpdateOnFinalEnd) = 0;
  virtual bool Validate() = 0;
  // Not a default argument: Validate() and Validate(bool) are two methods with a slot each, so the
  // interface does not say which AValidateAll the short form stands for.
  virtual bool Validate(bool AValidateAll) = 0;
  virtual bool SoftValidate() = 0;
  virtual void Correct() = 0;
  virtual bool SoftDelete() = 0;
  virtual bool CanDelete() = 0;
  virtual IPtr<IPmBusinessMoniker> CreateMoniker() = 0;
  virtual void PopulateKeys(TStrings* AKeys, const IPtr<IPmKeysDefinition>& ADefinition) = 0;
  virtual void BindToMaster(TPmCOMObject* AObject) = 0;
  virtual void UnbindFromMaster(TPmCOMObject* AObject) = 0;
  virtual void Assign(const IPtr<IPmBusinessObject>& ASource) = 0;
  virtual void FakeAssign(const IPtr<IPmBusinessObject>& ASource) = 0;
  virtual void Prefill() = 0;
  virtual IPtr<IPmBusinessObject> Clone() = 0;
  virtual TGUID GetSecurityID() = 0;
  virtual TGUID GetDefaultDynSourceID() = 0;
  virtual bool CanModifyField(Integer AFieldCode) = 0;
  virtual bool CanModifyField(const String& AFieldName) = 0;
  virtual bool CanUpdateField(Integer AFieldCode) = 0;
  virtual bool CanUpdateField(const String& AFieldName) = 0;
  virtual void BeginModifyFields() = 0;
  virtual void EndModifyFields() = 0;
  virtual void DwarfSave(Integer ADwarfCode) = 0;
  virtual void Invalidate() = 0;
  virtual bool NeedSave() = 0;
  virtual bool NeedValidate() = 0;
  virtual void SetUserFieldByName(const String& AName, TPmParameter* AValue) = 0;
  virtual void GetUserFieldByName(const String& AName, TPmParameter* AValue) = 0;
  virtual bool CanGetUserDefinedFields() = 0;
  virtual String UserDataTableName() = 0;
  virtual String HistoryDataTableName() = 0;
  virtual bool DifferentFromOriginal(Integer AFieldCode) = 0;
  virtual bool DifferentFromOriginal(const String& AFieldName) = 0;
  virtual bool CanAssignRow() = 0;
  // The type of the variable passed as AResult picks the overload. A non-const reference takes no
  // converted value, so a float variable matches none of them and fails to compile. TDateTime must
  // stay a type distinct from double, or two of these declarations would be the same method.
  virtual void GetOriginalValue(const String& AFieldName, String& AResult) = 0;
  virtual void GetOriginalValue(const String& AFieldName, double& AResult) = 0;
  virtual void GetOriginalValue(const String& AFieldName, Integer& AResult) = 0;
  virtual void GetOriginalValue(const String& AFieldName, bool& AResult) = 0;
  virtual void GetOriginalValue(const String& AFieldName, TDateTime& AResult) = 0;
  virtual void GetOriginalValues(TStrings* AFields, TPmParameters* AValues) = 0;
  virtual void CopyFieldValueFrom(const IPtr<IPmBusinessObject>& ASource, const String& AFieldName) = 0;
  virtual void CopyFieldValuesFrom(const IPtr<IPmBusinessObject>& ASource, TStrings* AFieldNames,
                                   bool AOnlyModifiable) = 0;
  virtual void CopyFieldValuesFrom(const IPtr<IPmBusinessObject>& ASource, const std::vector<String>& AFieldNames,
                                   bool AOnlyModifiable) = 0;
  virtual void CopyUserFieldValuesFrom(const IPtr<IPmBusinessObject>& ASource, bool AOnlyReplicateable,
                                       bool AOnlyImportable) = 0;
  virtual bool IsSameUserFieldValues(const IPtr<IPmBusinessObject>& ACompare) = 0;
  virtual String GetFieldValueAsString(const String& AFieldName) = 0;
  virtual Integer GetFieldValueAsInteger(const String& AFieldName) = 0;
  virtual double GetFieldValueAsFloat(const String& AFieldName) = 0;
  virtual TDateTime GetFieldValueAsDateTime(const String& AFieldName) = 0;
  // Of the typed readers here, the one for dates alone has a second overload by field code; the
  // others take the field name.
  virtual TDateTime GetFieldValueAsDateTime(Integer AFieldCode) = 0;
  virtual bool GetFieldValueAsBoolean(const String& AFieldName) = 0;
  virtual TBytes GetFieldValueAsBytes(const String& AFieldName) = 0;
  virtual void SetFieldValueAsString(const String& AFieldName, const String& AValue) = 0;
  virtual void SetFieldValueAsInteger(const String& AFieldName, Integer AValue) = 0;
  virtual void SetFieldValueAsFloat(const String& AFieldName, double AValue) = 0;
  virtual void SetFieldValueAsDateTime(const String& AFieldName, TDateTime AValue) = 0;
  virtual void SetFieldValueAsBoolean(const String& AFieldName, bool AValue) = 0;
  virtual void SetFieldValueAsBytes(const String& AFieldName, const TBytes& AValue) = 0;
  virtual bool HasField(const String& AFieldName) = 0;
  virtual bool UsingField(const String& AFieldName) = 0;
  virtual void MarkAsInvalid(const String& AMsg) = 0;
  virtual bool SupportsHidden() = 0;
};

// The internal services every business object answers.
struct IPmBusinessObjectInternals : IInterface {
  // This IID differs from that of IPmObjectSpaceCommonServices only in the last digit of its first
  // group, E1 against E0. A mix-up still compiles and asks the object for the other interface.
  static constexpr TGUID IID = "{4ADA26E1-ACF9-11D1-950D-0000E8D78F59}"_guid;
  // Holds the slot before GetObjectSpace. Taking it out would move GetObjectSpace and
  // GetPersistCLSID up by one, and calls would land in the wrong method of the host.
  virtual void InternalsReserved1() = 0;
  virtual IPtr<IPmObjectSpace> GetObjectSpace() = 0;
  // The GUID under which the object's class is persisted.
  virtual TGUID GetPersistCLSID() = 0;
};

struct IPmBusinessMoniker : IInterface {
  static constexpr TGUID IID = "{C8AE0621-B1B5-11D1-950D-0000E8D78F59}"_guid;
  virtual bool GetConnected() = 0;
  // The space comes in as a plain IInterface, so the compiler does not check that it is an object
  // space; an implementation has to query it. The method of the same name in
  // IPmBusinessMonikerCollection has the same signature.
  virtual void ConnectToObjectSpace(const IPtr<IInterface>& AObjectSpace) = 0;
  virtual bool GetBinded() = 0;
  virtual String GetOID() = 0;
  virtual IPtr<IPmBusinessObject> GetBusinessObject() = 0;
  virtual TGUID GetCLSID() = 0;
  virtual bool GetIsNull() = 0;
  virtual String GetDisplayName() = 0;
  virtual TPmBusinessObjectStates GetState() = 0;
  virtual String GetName() = 0;
  virtual void SetName(const String& AValue) = 0;
  virtual void Unbind() = 0;
  virtual void Save() = 0;
  virtual IPtr<IEntityValues> GetEntityValues() = 0;
  virtual void SetEntityValues(const IPtr<IEntityValues>& AValues) = 0;
  virtual bool IsLoaded() = 0;
};

// A row is a business object in its own right and adds the way to its header. GetHeader gives a
// moniker, so reaching the header object takes a second step through GetBusinessObject.
struct IPmNotPositionedDataRow : IPmBusinessObject {
  static constexpr TGUID IID = "{EEA9B7A0-4C8F-11D2-9912-00E0ED0111A9}"_guid;
  virtual IPtr<IPmBusinessMoniker> GetHeader() = 0;
};

struct IPmDataRow : IPmNotPositionedDataRow {
  static constexpr TGUID IID = "{36982361-40EE-11D2-9706-00A0245A4537}"_guid;
  using TIgnoreRowPositionFunc = std::function<bool(const IPtr<IPmBusinessMoniker>&)>;
  virtual Integer GetPosition() = 0;
  virtual Integer GetPositionInterval() = 0;
  virtual void SetPosition(Integer AValue) = 0;
  virtual Integer GetHighestPosition() = 0;
  // The returned std::function can be empty, and calling an empty one throws
  // std::bad_function_call, so test it before use. When set, it takes a moniker and answers with a
  // bool.
  virtual TIgnoreRowPositionFunc DecisionIgnoreRowPositionFunc() = 0;
};

struct IPmBusinessClass : IInterface {
  static constexpr TGUID IID = "{CA2D6CE3-A9E3-11D1-950D-0000E8D78F59}"_guid;
  virtual Integer ObjectCount() = 0;
  virtual String GetObjectDisplayName(const String& AOID) = 0;
  virtual TGUID GetSecurityID() = 0;
  virtual void AllOIDs(TStrings* AList) = 0;
  virtual String GetDisplayTypeName() = 0;
};

struct IPmBusinessObjectLoadCache : IInterface {
  static constexpr TGUID IID = "{A17342DB-042D-4207-B7A4-26280F211150}"_guid;
  virtual IPtr<IPmBusinessObject> LoadBusinessObject(const TGUID& ACLSID, const String& AOID, bool ATest) = 0;
  virtual void ClearLoadedBusinessObjects() = 0;
};

// A host contract kept in its shape; nothing here reads, logs or stores the keys.
struct IPmJWTSetting : IPmBusinessObject {
  static constexpr TGUID IID = "{64DFF110-79BE-4A1B-8443-DD69BF575DB3}"_guid;
  // The getters from here to GetAlgoritm are followed by the setters in the same order, from
  // SetArea to SetAlgoritm. A method slipped in among the getters would move the slot of every
  // setter.
  virtual TPmJWTSettingArea GetArea() = 0;
  virtual bool GetAllowAccessToken() = 0;
  virtual String GetPrivateKey() = 0;
  virtual String GetPrivateKeyDecrypted() = 0;
  virtual Integer GetAccessExpiration() = 0;
  virtual String GetIssuer() = 0;
  virtual bool GetAllowRefreshToken() = 0;
  virtual Integer GetRefreshExpiration() = 0;
  virtual String GetPublicKey() = 0;
  virtual String GetAudience() = 0;
  // The spelling is part of the interface: a method spelled otherwise in an implementing class
  // overrides nothing and leaves that class abstract.
  virtual TNALJWTAlgorithmId GetAlgoritm() = 0;
  virtual void SetArea(TPmJWTSettingArea AValue) = 0;
  virtual void SetAllowAccessToken(bool AValue) = 0;
  virtual void SetPrivateKey(const String& AValue) = 0;
  virtual void SetPrivateKeyDecrypted(const String& AValue) = 0;
  virtual void SetAccessExpiration(Integer AValue) = 0;
  virtual void SetIssuer(const String& AValue) = 0;
  virtual void SetAllowRefreshToken(bool AValue) = 0;
  virtual void SetRefreshExpiration(Integer AValue) = 0;
  virtual void SetPublicKey(const String& AValue) = 0;
  virtual void SetAudience(const String& AValue) = 0;
  virtual void SetAlgoritm(TNALJWTAlgorithmId AValue) = 0;
};

// The per-class cache of script presence; its operations are the host's.
struct IPmBusinessObjectHasScriptCache : IInterface {
  static constexpr TGUID IID = "{2B403BE7-EF25-4ADF-807C-C2B17AC4E538}"_guid;
};

// Gives the moniker list an IID of its own. GetBusinesMonikerList returns the base type IPmList,
// which does not convert to this derived type by itself, so code that wants this interface has to
// query for it.
struct IPmListOfMonikers : IPmList<IPtr<IPmBusinessMoniker>> {
  static constexpr TGUID IID = "{192FE827-0F19-4608-8D9F-DB3D9043F26F}"_guid;
};

// --- Object spaces ---

enum TPmObjecSpaceCachingType : uint8_t {
  oscPersistActionExecute,
  oscBussinesObjectLoadData,
  oscInstanceLoadedBusinessObject
};
using TPmObjecSpaceCachingTypes = uint8_t;
// The masks are 1, 2 and 4, so 7 stands for all three. UseCache takes such a mask, yet a bare
// enumerator converts to it silently: oscPersistActionExecute would pass as 0, the empty set, and
// oscInstanceLoadedBusinessObject as 2, which is the bit of oscBussinesObjectLoadData.
constexpr TPmObjecSpaceCachingTypes CachingTypeBit(TPmObjecSpaceCachingType t) {
  return TPmObjecSpaceCachingTypes(1u << t);
}
// Load and BOLoad take this right after a bool. An enum converts to bool but a bool does not
// convert to an enum, so a call with the two arguments swapped fails to compile.
enum TPmSupportsBOCaching : uint8_t { sbocDisable, sbocEnable };

using TPmOnGetObjectSpaceEvent = TMethodPtr<IPtr<IPmObjectSpace>(TObject* Sender)>;
using TPmObjectSpaceFunc = std::function<IPtr<IInterface>(const IPtr<IPmObjectSpace>&)>;
using TPmQueryCache = IPmManagedCache<String, TActionResult>;

// Base of IPmObjectSpace with an IID of its own, so code that needs only object creation and the
// transaction flag can ask for this smaller interface. Its slots come before those of
// IPmObjectSpace, and a method added here shifts them all.
struct IPmObjectSpaceCommonServices : IInterface {
  static constexpr TGUID IID = "{4ADA26E0-ACF9-11D1-950D-0000E8D78F59}"_guid;
  virtual bool GetInTransaction() = 0;
  virtual IPtr<IPmBusinessObject> CreateObject(const TGUID& ACLSID) = 0;
  virtual IPtr<IPmBusinessObject> CreateObject(const String& APackedClsid) = 0;
  virtual IPtr<IPmBusinessClass> CreateClassObject(const TGUID& clsid) = 0;
};

struct IPmObjectSpaceCache;

struct IPmObjectSpace : IPmObjectSpaceCommonServices {
  static constexpr TGUID IID = "{72FC3660-AC39-11D1-950D-0000E8D78F59}"_guid;
  virtual IPtr<IConnectionItem> GetConnection() = 0;
  virtual String GetConnectionName() = 0;
  virtual IPtr<IPmBusinessClass> GetBusinessClass(const TGUID& ACLSID) = 0;
  // Nothing returned here closes the transaction when a scope ends, so each start has to be
  // followed by Commit or RollBack on every path, also when an exception passes through.
  // GetInTransaction, from the base interface, reports the current state.
  virtual void StartTransaction(TPmTransactionType ATransactionType) = 0;
  virtual void Commit() = 0;
  virtual void RollBack() = 0;
  virtual void Open(const TGUID& AConnection, const String& APassphrase, bool AIsSupporting) = 0;
  virtual void OpenInServiceMode(const TGUID& AConnection) = 0;
  // The work comes in as a callback, so the caller has no separate stop call to forget, unlike
  // with the Deprecated pair below. ACachingTypes is a mask built with CachingTypeBit: 5 asks for
  // oscPersistActionExecute and oscInstanceLoadedBusinessObject.
  virtual void UseCache(TPmObjecSpaceCachingTypes ACachingTypes, const std::function<void()>& AProc) = 0;
  // A lambda that returns bool converts both to std::function<void()> and to
  // std::function<bool()>, so passing it directly is ambiguous; wrap it in std::function<bool()>
  // to select this overload. A lambda that returns nothing fits only the one above.
  virtual bool UseCache(TPmObjecSpaceCachingTypes ACachingTypes, const std::function<bool()>& AProc) = 0;
  virtual IPtr<IPmObjectSpaceCache> GetCache() = 0;
  virtual void DeprecatedStartBussinesObjectLoadDataCaching() = 0;
  virtual void DeprecatedStopBussinesObjectLoadDataCaching() = 0;
  virtual void SuspendQueryCaching() = 0;
  virtual void ResumeQueryCaching() = 0;
  virtual bool GetQueryCaching() = 0;
  // Suspension is reported apart from caching itself, so code that depends on the query cache
  // being in use has to look at this flag as well as at GetQueryCaching.
  virtual bool GetQueryCachingSuspended() = 0;
  virtual IPtr<TPmQueryCache> GetQueryCache() = 0;
  virtual bool GetBussinesObjectLoadDataCaching() = 0;
  virtual bool GetBussinesObjectCaching() = 0;
  virtual bool TableExists(const String& AName) = 0;
  virtual bool TableColumnExists(const String& ATableName, const String& ATableColumnName) = 0;
  virtual bool ProcedureExists(const String& AName) = 0;
  virtual bool TriggerExists(const String& AName) = 0;
  virtual void GetTables(TStrings* AList) = 0;
  virtual void GetProcedures(TStrings* AList) = 0;
  virtual void GetTriggers(TStrings* AList) = 0;
  virtual String GetPrimaryKey(const String& ATableName) = 0;
  virtual void ClearDummyBusinessObject(const TGUID& AClsid) = 0;
  virtual void ClearDummyBusinessObject(const String& APackedClsid) = 0;
  // The free function GetPersistCLSID asks this object for IPmBusinessObjectInternals and reads
  // the persist GUID from it, so the dummy object has to answer that interface.
  virtual IPtr<IPmBusinessObject> GetDummyObject(const TGUID& AClsid) = 0;
  virtual IPtr<IPmBusinessObject> GetDummyObject(const String& APackedClsid) = 0;
  virtual IPtr<IPmBusinessObjectHasScriptCache> GetHasScriptCache(const TGUID& ACLSID) = 0;
  virtual void ClearHasScriptCache() = 0;
  virtual IPtr<IPmApplicationContext> GetAppContext() = 0;
  virtual IPtr<IPmBusinessObject> Load(const TGUID& ACLSID, const String& AOID, bool ACallTest,
                                       TPmSupportsBOCaching ASupportsBOCaching) = 0;
  // Here the returned pointer is the only signal. The two overloads below answer with a bool and
  // hand the object out through AResult, and the last one also hands out a text through AErrorTxt.
  virtual IPtr<IPmBusinessObject> LoadWhenExists(const TGUID& ACLSID, const String& AOID) = 0;
  virtual bool LoadWhenExists(const TGUID& ACLSID, const String& AOID, IPtr<IPmBusinessObject>& AResult) = 0;
  virtual bool LoadWhenExists(const TGUID& ACLSID, const String& AOID, IPtr<IPmBusinessObject>& AResult,
                              String& AErrorTxt) = 0;
  virtual IPtr<IPmBusinessMoniker> GetBusinessMoniker(const TGUID& ACLSID, const String& AOID,
                                                      bool AUseCompanyCache) = 0;
};

struct IPmObjectSpaceCache : IInterface {
  static constexpr TGUID IID = "{BF5BE72B-D1BD-457F-A598-DF4A2945EFA5}"_guid;
  // AFunc is given the object space, so it need not capture one. It returns a plain IInterface, as
  // this method does, so the caller has to query the result for the interface it wants.
  virtual IPtr<IInterface> GetInterface(const TGUID& AID, const TPmObjectSpaceFunc& AFunc) = 0;
  virtual IPtr<IInterface> GetInterface(const TGUID& AID, const IPtr<IRc<TPmParameters>>& AParams,
                                        const TPmObjectSpaceFunc& AFunc) = 0;
  // Takes the same pair of AID and AParams as the second GetInterface, so removing an entry that
  // was asked for with parameters takes those parameters again, not just the identifier.
  virtual void RemoveCache(const TGUID& AID, const IPtr<IRc<TPmParameters>>& AParams) = 0;
  virtual IPtr<IPmBusinessObject> BOLoad(const TGUID& ACLSID, const String& AOID, bool ACallTest,
                                         TPmSupportsBOCaching ASupportsBOCaching) = 0;
  virtual void NotifyBOChange(const IPtr<IPmBusinessObject>& ABusinessObject) = 0;
  // Names only a class, so this notice cannot say which object changed; the overload above carries
  // the object itself.
  virtual void NotifyBOChange(const TGUID& AClassID) = 0;
  virtual void Clear() = 0;
};

struct IPmObjectSpaceKeeper : IInterface {
  static constexpr TGUID IID = "{87DD040E-E48B-4617-99FB-17D64826A04C}"_guid;
  virtual IPtr<IPmObjectSpace> GetObjectSpace() = 0;
};

struct IPmObjectSpaceInjection : IInterface {
  static constexpr TGUID IID = "{76DA7494-D83E-4AFA-B058-995BA1626C75}"_guid;
  virtual void SetObjectSpace(const IPtr<IPmObjectSpace>& AValue) = 0;
};

// Has the same single method as IPmObjectSpaceKeeper but another IID, so an object that answers
// one query need not answer the other. A class that derives from both implements both with one
// GetObjectSpace.
struct IPmObtainObjectSpace : IInterface {
  static constexpr TGUID IID = "{1D5369F3-63B6-4FCA-A904-583464D2595F}"_guid;
  virtual IPtr<IPmObjectSpace> GetObjectSpace() = 0;
};

// The object-creation service of the application context is its class factory.
using IPmObjectCreationService = IPmClassFactory;

// --- Persist actions ---

struct IPmCustomPersistAction : IInterface {
  static constexpr TGUID IID = "{6A5A1D6C-514D-41D0-9D19-89BB11D115AF}"_guid;
  virtual TPmInputRowBuffer* GetInputParams() = 0;
  virtual void ReleaseAction() = 0;
};

struct IPmPersistAction : IPmCustomPersistAction {
  static constexpr TGUID IID = "{2F913B67-1B7B-409B-9EF4-3FC2812D4827}"_guid;
  virtual bool ReadLine(TPmParameters* AParams) = 0;
  virtual bool ReadLine() = 0;
  virtual TPmCustomRowBuffer* GetReadBuffer() = 0;
  virtual Integer GetRowsAffected() = 0;
  virtual void Execute(bool ACanCache) = 0;
  // SQL text belongs here. Execute takes only a bool, and a string literal converts to bool, so a
  // literal passed to Execute compiles, arrives as ACanCache true and the text is lost.
  virtual void ExecuteSQL(const String& ASQL, bool ACanCache) = 0;
  virtual void Prepare(TPmRowBufferStructure* AStructure) = 0;
  virtual void Close() = 0;
};

// The class object of a dynamic SQL class, reached through the object space's internals.
inline constexpr TGUID kObjectVersionSqlClassID = "{C5819FA0-EE61-11D1-950D-0000E8D78F59}"_guid;
// Declares no IID of its own, so it cannot be asked for by a query the way the other interfaces
// are. The way to it is the typed result of GetDynamicSqlClass, and from there GetStatement leads
// to an IPmPersistAction.
struct IPmDynamicSqlClass : IInterface {
  // The prepared statement of that number.
  virtual IPtr<IPmPersistAction> GetStatement(Integer ANumber, bool AFlag) = 0;
};
// Not derived from IPmObjectSpace, so a pointer to the space has to be queried for it. The two
// IIDs differ only in the last digit of the first group, 3661 against 3660.
struct IPmObjectSpaceInternals : IInterface {
  static constexpr TGUID IID = "{72FC3661-AC39-11D1-950D-0000E8D78F59}"_guid;
  // The class object of a dynamic SQL class.
  virtual IPtr<IPmDynamicSqlClass> GetDynamicSqlClass(const TGUID& AClassID) = 0;
};

// --- Keys definitions ---

struct IPmKeysDefinition : IInterface {
  // Because GetKeyDescriptions hands out the live list, an edit to that list is seen by everyone
  // who holds the same definition, including monikers and collections that return it from
  // GetKeysDefinition.
  static constexpr TGUID IID = "{00898F00-BA9A-11D1-950D-0000E8D78F59}"_guid;
  // The definition's own list, not a copy.
  virtual TPmKeyDescriptions* GetKeyDescriptions() = 0;
  virtual void FillKeyNames(TStrings* ANames) = 0;
  virtual void Assign(const IPtr<IPmKeysDefinition>& AKeyDef) = 0;
};

struct IPmBusinessObjectKeys : IInterface {
  static constexpr TGUID IID = "{A5F0BD80-262C-11D2-950D-0000E8D78F59}"_guid;
  virtual IPtr<IPmKeysStructure> GetKeysStructure(TStrings* AKeyNames) = 0;
};

// The key values a moniker carries beside its object ID, in the order of its definition.
struct IPmBusinessMonikerKeys : IInterface {
  static constexpr TGUID IID = "{26B60680-CD56-11D1-950D-0000E8D78F59}"_guid;
  virtual IPtr<IPmKeysDefinition> GetKeysDefinition() = 0;
  virtual void SetKeysDefinition(const IPtr<IPmKeysDefinition>& AValue) = 0;
  virtual String GetKey(Integer AIndex) = 0;
  // The values come without key names, so position alone ties each one to its key. Reordering the
  // definition, or setting another, changes which key a value belongs to.
  virtual void SetKeys(TStrings* AValues) = 0;
};

// The application context's maker of monikers.
struct IPmMonikerFactory : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{6E6056A9-E6FB-41FE-AE95-0E92A895FB3C}"_guid;
  // Holds the slot before NewMoniker; without it, calls to NewMoniker would go to the wrong host
  // method.
  virtual void MonikerFactoryReserved3() = 0;
  // A new moniker of AClassID; the callers pass (nil, 1, class, False, nil).
  virtual IPtr<IPmBusinessMoniker> NewMoniker(const IPtr<IInterface>& AOwner, Integer AKind, const TGUID& AClassID,
                                              bool AFlag, const IPtr<IInterface>& AData) = 0;
};

// --- Moniker collections ---

struct IPmBusinessMonikerEnumerator : IInterface {
  // There is no begin or end, so a range-based for does not accept this type. Loop while MoveNext
  // answers true and read GetCurrent inside the loop.
  static constexpr TGUID IID = "{ACA79AB1-DC02-4EC8-8506-2D189FABC0B6}"_guid;
  virtual bool MoveNext() = 0;
  virtual IPtr<IPmBusinessMoniker> GetCurrent() = 0;
};
using TPmBusinessMonikerFilter = std::function<bool(const IPtr<IPmBusinessMoniker>&)>;

// Elements are addressed by index: GetBusinessMoniker gives the reference and GetBusinessObject
// the object behind it. GetCount beside GetCountOfNotDeleted, and the AWithDeleted flags, show
// that deleted elements can still be members, so a loop over all indexes has to expect them.
struct IPmBusinessMonikerCollection : IInterface {
  static constexpr TGUID IID = "{A4CB9D40-2883-11D2-950D-0000E8D78F59}"_guid;
  virtual IPtr<IPmBusinessMonikerEnumerator> GetEnumerator(const TPmBusinessMonikerFilter& AFilter) = 0;
  virtual bool GetConnected() = 0;
  virtual IPtr<IPmObjectSpace> GetObjectSpace() = 0;
  virtual void ConnectToObjectSpace(const IPtr<IInterface>& AObjectSpace) = 0;
  virtual TGUID GetCLSID() = 0;
  virtual void Unbind(Integer Index) = 0;
  virtual void UnbindAll() = 0;
  virtual void Save(Integer Index) = 0;
  virtual void SaveAll() = 0;
  virtual void DeleteAll() = 0;
  virtual void MarkForDeleteAll() = 0;
  virtual Integer GetCount() = 0;
  virtual Integer GetCountOfNotDeleted() = 0;
  virtual bool GetExistsNotDeleted() = 0;
  virtual Integer AddOID(const String& AOID) = 0;
  virtual Integer AddObject(const IPtr<IPmBusinessObject>& AObject) = 0;
  virtual Integer AddMoniker(const IPtr<IPmBusinessMoniker>& AMoniker) = 0;
  virtual IPtr<IPmBusinessObject> AddNewObject() = 0;
  virtual IPtr<IPmBusinessObject> AddNewObjectWithoutIdentity() = 0;
  virtual Integer AddRecord(TPmCustomRowBuffer* ABuffer) = 0;
  virtual Integer AddEntityValues(const IPtr<IEntityValues>& AValues) = 0;
  virtual Integer AddParams(TPmParameters* AParams) = 0;
  virtual Integer AddInstance(TPmCOMObject* AInstance) = 0;
  virtual Integer IndexOfOID(const String& AOID) = 0;
  virtual Integer IndexOfObject(const IPtr<IPmBusinessObject>& AObject) = 0;
  virtual Integer IndexOfMoniker(const IPtr<IPmBusinessMoniker>& AMoniker) = 0;
  virtual void Remove(Integer Index) = 0;
  virtual void RemoveAll() = 0;
  virtual Integer GetLastSender() = 0;
  virtual IPtr<IPmBusinessObject> GetBusinessObjectByOID(const String& AOID) = 0;
  virtual IPtr<IPmBusinessMoniker> GetFirstBusinessMoniker() = 0;
  virtual IPtr<IPmBusinessMoniker> GetLastBusinessMoniker() = 0;
  virtual IPtr<IPmBusinessObject> GetFirstBusinessObject() = 0;
  virtual IPtr<IPmBusinessObject> GetLastBusinessObject() = 0;
  // Besides the bool there are three outputs: AErrors is a list the caller supplies, while
  // AErrorIndex and AValidations are non-const references and need variables of exactly those
  // types.
  virtual bool ValidateAll(bool AValidateAll, TStrings* AErrors, Integer& AErrorIndex,
                           TVec<TValidationRec>& AValidations) = 0;
  virtual void Clear() = 0;
  virtual void SetKeysDefinition(const IPtr<IPmKeysDefinition>& AKeysDefinition) = 0;
  virtual IPtr<IPmKeysDefinition> GetKeysDefinition() = 0;
  virtual bool GetHasAnyNotDeletedRow() = 0;
  virtual void DisableUnique() = 0;
  virtual void FillBusinesObjectList(const IPtr<IPmInterfaceList>& AList) = 0;
  // Fills a list that the caller supplies and keeps, whereas the list getters below hand back a
  // list through IPtr.
  virtual void FillBusinesObjectListByPosition(TInterfaceList* AList, bool AWithDeleted) = 0;
  virtual void FillBusinesMonikerListByKey(const String& AKey, TInterfaceList* AList, bool AWithDeleted) = 0;
  virtual IPtr<IPmList<IPtr<IPmBusinessMoniker>>> GetBusinesMonikerList(bool AWithDeleted) = 0;
  virtual IPtr<IPmList<IPtr<IPmBusinessObject>>> GetBusinesObjectList(bool AWithDeleted) = 0;
  // Do not leave out AWithDeleted here. A string literal passed alone converts to bool, so the
  // call compiles against the overload above, with AWithDeleted true and no filtering by key.
  virtual IPtr<IPmList<IPtr<IPmBusinessObject>>> GetBusinesObjectList(const String& AKey, bool AWithDeleted) = 0;
  virtual IPtr<IPmList<IPtr<IPmDataRow>>> GetBusinesObjectListByPosition(bool AWithDeleted) = 0;
  virtual IPtr<IPmList<IPtr<IPmBusinessMoniker>>> GetBusinessMonikerListByPosition(bool AWithDeleted) = 0;
  virtual IPtr<IPmDataRow> GetFirstPositionedRow(bool AWithDeleted) = 0;
  virtual String GetOID(Integer Index) = 0;
  virtual bool GetBinded(Integer Index) = 0;
  virtual IPtr<IPmBusinessObject> GetBusinessObject(Integer Index) = 0;
  virtual bool GetIsNull(Integer index) = 0;
  virtual String GetDisplayName(Integer Index) = 0;
  virtual IPtr<IPmBusinessMoniker> GetBusinessMoniker(Integer AIndex) = 0;
  // There are two kinds of absence: the TMaybe can hold no value, or it can hold an IPtr that is
  // nil. Check both before using the query.
  virtual TMaybe<IPtr<IEntityQuery>> GetEntityQuery() = 0;
  virtual void SetEntityQuery(const TMaybe<IPtr<IEntityQuery>>& AValue) = 0;
  virtual bool IsChange() = 0;
  virtual bool IsAnyBinded() = 0;
};

// --- Business data ---

enum TPmDataProtectionDisabledFieldsFillMode : uint8_t { dpfmIgnore, dpfmClear, dpfmAnonymize };
// Bit n for the data type of ordinal n (DataTypeBit).
using TPmDataTypes = TPmDataTypeSet;

// A separate interface from IPmBusinessObject, with no inheritance between them, so it has to be
// queried for. It moves many field values at once through TPmParameters, where the business object
// reads and writes them one at a time by type.
struct IPmBusinessData : IInterface {
  static constexpr TGUID IID = "{4ADA26F7-ACF9-11D1-950D-0000E8D78F59}"_guid;
  virtual Integer GetCount() = 0;
  virtual Integer GetUserFieldCount() = 0;
  virtual void GetFieldNames(TStrings* AList) = 0;
  virtual void GetUserFieldNames(TStrings* AList, bool AAditive) = 0;
  // Returns the record by value, so the caller gets its own copy; GetFieldDesc and FindFieldDesc
  // hand out a pointer to a record instead.
  virtual TPmBusinessFieldDescRecord GetFieldDescription(const String& AFldName) = 0;
  virtual IPtr<IPmFieldsStructure> GetFieldDescriptions(TStrings* AFldNames, TPmFieldsSource AKind) = 0;
  virtual TPmParameter* CreateFieldParamRec(const String& AFieldName) = 0;
  // ForbiddenTypes is a set with one bit per data type ordinal, so 0 forbids none, and a single
  // type has to be turned into its bit with DataTypeBit first. The matching setter takes the same
  // set but no AIgnoreDataProtection flag.
  virtual void GetFieldValueRec(TPmParameter* AParam, TPmDataTypes ForbiddenTypes, bool AIgnoreDataProtection) = 0;
  virtual void SetFieldValueRec(TPmParameter* AParam, TPmDataTypes ForbiddenTypes) = 0;
  virtual void GetFields(TStrings* AList, TPmParameters* AData) = 0;
  virtual void GetFieldValues(TPmParameters* AParams, bool AIgnoreDataProtection) = 0;
  virtual void GetFieldEnumerationValues(Integer ACode, TStrings* ANames, TStrings* AValues) = 0;
  virtual void SetFieldValues(TPmParameters* AParams) = 0;
  virtual void SetHistoryFieldValuesToDate(TDateTime ADate, TPmParameters* AParams) = 0;
  virtual TGUID GetFieldClassID(const String& AFieldName) = 0;
  virtual IPtr<IPmBusinessMoniker> ResolveReference(Integer ACode) = 0;
  virtual IPtr<IPmBusinessMonikerCollection> ResolveCollectionReference(Integer ACode) = 0;
  virtual IPtr<IPmBusinessMonikerCollection> ResolveLoadedCollectionReference(Integer ACode) = 0;
  virtual Integer GetFieldCode(const String& AName) = 0;
  virtual void SaveChangesToParameters(TPmParameters* AParams, Integer AOperation) = 0;
  virtual void SaveToXMLDocument(const IPtr<IPmXMLDOMDocument>& ADocument) = 0;
  virtual void LoadFromXMLDocument(const IPtr<IPmXMLDOMDocument>& ADocument) = 0;
  virtual void SaveToXMLStream(TStream* AStream) = 0;
  virtual void LoadFromXMLStream(TStream* AStream) = 0;
  virtual void SaveToXMLFile(const String& AFileName) = 0;
  virtual void LoadFromXMLFile(const String& AFileName) = 0;
  virtual bool IsCollectionLoaded(Integer ACode) = 0;
  virtual bool IsCollectionUpdated(Integer ACode) = 0;
  virtual PPmBusinessFieldDescRecord GetFieldDesc(Integer ACode) = 0;
  virtual PPmBusinessFieldDescRecord GetFieldDesc(const String& AFldName) = 0;
  // Answers whether the field was found apart from the record itself, which suits codes or names
  // that may be unknown. GetFieldDesc and GetFieldCode have no such separate answer.
  virtual bool FindFieldDesc(Integer AFldCode, PPmBusinessFieldDescRecord& AFldDesc) = 0;
  virtual bool FindFieldDesc(const String& AFldName, PPmBusinessFieldDescRecord& AFldDesc) = 0;
  virtual String GetFieldAsString(TPmParameter* AParam, Integer ACode) = 0;
  virtual void SetFieldsFromTemplate(TPmParameters* AParams) = 0;
  virtual TGUID GetExtraFieldsCLSID() = 0;
  virtual TGUID GetGeneratorCLSID() = 0;
  virtual bool IsDifferentExtraFieldsCLSID() = 0;
  // The method returns nothing, so AFields carries the result. IPmFieldsStructure itself has only
  // reading methods; fields are added through IPmFieldsStructureCloneServices or
  // IPmStructureDefinition, which an implementation has to query from it.
  virtual void GetMultiChangeableFields(const IPtr<IPmFieldsStructure>& AFields, bool ANormalFields,
                                        bool AUserFields) = 0;
  virtual TPmEditMethod GetFieldEditMethod(Integer ACode, TStrings* AEnumeration) = 0;
  virtual void CorrectFields(TStrings* AList) = 0;
  virtual IPtr<IPmBusinessMonikerCollection> GetLoadedCollectionMonikerForFieldCode(Integer ACode) = 0;
  // AParamsEnabled is a reference to the caller's IPtr, so the method can put another parameter
  // set into that variable. AParamsAll is a raw pointer passed by value, so the caller's pointer
  // stays as it is.
  virtual bool ExcludeDisabledFields(TPmParameters* AParamsAll, IPtr<IRc<TPmParameters>>& AParamsEnabled,
                                     bool AWrite, bool AIgnoreDataProtection) = 0;
  // Takes the same two sets as ExcludeDisabledFields, here both as raw pointers, so the caller has
  // to keep its IPtr to the enabled set alive for the length of the call.
  virtual void FillValuesFromEnabledFields(TPmParameters* AParamsAll, TPmParameters* AParamsEnabled,
                                           TPmDataProtectionDisabledFieldsFillMode ADisabledFieldsFillMode) = 0;
  // The result holds field codes, not names; GetFieldDesc leads from a code to its record.
  virtual TVec<Integer> FieldDependsOn(Integer AFldCode) = 0;
};

// Data protection refuses to show a value; callers treat the value as protected.
PM_DECLARE_EXCEPTION(EDataProtection, Exception, u"")
PM_DECLARE_EXCEPTION(EDataProtection_CannotRead, EDataProtection, u"")

// --- Functions ---

// The GUID under which objects of ACLSID are persisted, asked of the class's dummy object.
TGUID GetPersistCLSID(const IPtr<IPmObjectSpace>& AObjectSpace, const TGUID& ACLSID);
