// Stand-ins of the host's business-layer interfaces: every operation raises "not faked"
// until a fake overrides it. A fake lists TStub<I> in place of I in its TImplements.
#pragma once

#include <stdexcept>

#include "backend/iObjectSpaces.h"

// Turns a business-layer call that a test did not prepare for into an exception naming the
// operation, so a fake overrides only what its test needs. The stub bodies below end in this one
// throw, and [[noreturn]] lets those with a result type omit a return. The stubs keep no state and
// need no call order. The text holds the operation only: Save on a business object, a moniker or a
// collection reads "not faked: Save" each time. Because std::logic_error derives from
// std::exception, a catch of that type in the code under test absorbs it. AnswerAncestor helps
// fakes hand out base interfaces.
[[noreturn]] inline void NotFaked(const char* op) { throw std::logic_error(std::string("not faked: ") + op); }

// Answers the ancestor interface A of an interface V that the object implements.
template <class A, class V, class Self>
bool AnswerAncestor(Self* self, const TGUID& iid, void** obj) {
  // On a mismatch *obj stays untouched and no reference is taken, so a fake can chain several of
  // these calls with || and fall through to its next answer.
  if (iid != A::IID) return false;
  // The cast goes through V because the object may inherit A along several paths, where a direct
  // conversion from Self would be ambiguous. A must be an unambiguous base of V. Any pointer
  // adjustment happens here, while the types are still known.
  A* p = static_cast<V*>(self);
  // The reference belongs to whoever receives *obj and has to be released there. Taking it before
  // the pointer is stored means the pointer is never handed out uncounted.
  p->_AddRef();
  *obj = p;
  // True means that iid matched and *obj holds a counted A pointer. Neither self nor obj is
  // checked for null, so both must be valid.
  return true;
}

// Declared without a body on purpose of use: naming TStub<I> as a base for an interface that has
// no specialization below stops the build with an incomplete type. A new interface needs its own
// specialization first.
template <class I>
struct TStub;

// The override keyword ties each line to the interface: a changed signature there fails to compile
// here instead of leaving a stray overload. A pure virtual added to the interface without a line
// here leaves the stub abstract, and fakes built on it cannot be created until they supply it.
template <>
struct TStub<IPmObjectSpace> : IPmObjectSpace {
  // Throws rather than answering false, because an invented answer would send the code under test
  // down a branch that the test never chose.
  bool GetInTransaction() override { NotFaked("GetInTransaction"); }
  // The two CreateObject forms do not forward to each other. A fake that overrides only the TGUID
  // form still raises "not faked: CreateObject" when the code under test passes a packed String.
  IPtr<IPmBusinessObject> CreateObject(const TGUID& ACLSID) override { NotFaked("CreateObject"); }
  IPtr<IPmBusinessObject> CreateObject(const String& APackedClsid) override { NotFaked("CreateObject"); }
  IPtr<IPmBusinessClass> CreateClassObject(const TGUID& clsid) override { NotFaked("CreateClassObject"); }
  IPtr<IConnectionItem> GetConnection() override { NotFaked("GetConnection"); }
  String GetConnectionName() override { NotFaked("GetConnectionName"); }
  IPtr<IPmBusinessClass> GetBusinessClass(const TGUID& ACLSID) override { NotFaked("GetBusinessClass"); }
  void StartTransaction(TPmTransactionType ATransactionType) override { NotFaked("StartTransaction"); }
  void Commit() override { NotFaked("Commit"); }
  // Error paths reach this one. If a fake overrides StartTransaction and Commit only, a failure in
  // between that leads to a rollback raises "not faked: RollBack", which can hide the exception
  // that started it.
  void RollBack() override { NotFaked("RollBack"); }
  void Open(const TGUID& AConnection, const String& APassphrase, bool AIsSupporting) override { NotFaked("Open"); }
  void OpenInServiceMode(const TGUID& AConnection) override { NotFaked("OpenInServiceMode"); }
  // The throw comes before AProc is run, so code wrapped in UseCache is not executed under the
  // bare stub. A fake that wants the wrapped work done must call AProc itself.
  void UseCache(TPmObjecSpaceCachingTypes ACachingTypes, const std::function<void()>& AProc) override { NotFaked("UseCache"); }
  // A std::function<void()> also accepts a callable that returns bool, so passing a bool lambda
  // directly fits both overloads and is ambiguous. Wrapping it in std::function<bool()> at the
  // call selects this form.
  bool UseCache(TPmObjecSpaceCachingTypes ACachingTypes, const std::function<bool()>& AProc) override { NotFaked("UseCache"); }
  IPtr<IPmObjectSpaceCache> GetCache() override { NotFaked("GetCache"); }
  void DeprecatedStartBussinesObjectLoadDataCaching() override { NotFaked("DeprecatedStartBussinesObjectLoadDataCaching"); }
  void DeprecatedStopBussinesObjectLoadDataCaching() override { NotFaked("DeprecatedStopBussinesObjectLoadDataCaching"); }
  void SuspendQueryCaching() override { NotFaked("SuspendQueryCaching"); }
  // A fake that overrides SuspendQueryCaching needs this counterpart too. If the resume is called
  // from a destructor, the throw does not reach the test: destructors are noexcept by default, so
  // the program ends in std::terminate.
  void ResumeQueryCaching() override { NotFaked("ResumeQueryCaching"); }
  bool GetQueryCaching() override { NotFaked("GetQueryCaching"); }
  bool GetQueryCachingSuspended() override { NotFaked("GetQueryCachingSuspended"); }
  IPtr<TPmQueryCache> GetQueryCache() override { NotFaked("GetQueryCache"); }
  bool GetBussinesObjectLoadDataCaching() override { NotFaked("GetBussinesObjectLoadDataCaching"); }
  bool GetBussinesObjectCaching() override { NotFaked("GetBussinesObjectCaching"); }
  bool TableExists(const String& AName) override { NotFaked("TableExists"); }
  bool TableColumnExists(const String& ATableName, const String& ATableColumnName) override { NotFaked("TableColumnExists"); }
  bool ProcedureExists(const String& AName) override { NotFaked("ProcedureExists"); }
  bool TriggerExists(const String& AName) override { NotFaked("TriggerExists"); }
  // Results travel through the caller's list here, and the throw leaves that list as it was. A
  // fake has to write into AList, since there is no return value to carry the names.
  void GetTables(TStrings* AList) override { NotFaked("GetTables"); }
  void GetProcedures(TStrings* AList) override { NotFaked("GetProcedures"); }
  void GetTriggers(TStrings* AList) override { NotFaked("GetTriggers"); }
  String GetPrimaryKey(const String& ATableName) override { NotFaked("GetPrimaryKey"); }
  void ClearDummyBusinessObject(const TGUID& AClsid) override { NotFaked("ClearDummyBusinessObject"); }
  void ClearDummyBusinessObject(const String& APackedClsid) override { NotFaked("ClearDummyBusinessObject"); }
  IPtr<IPmBusinessObject> GetDummyObject(const TGUID& AClsid) override { NotFaked("GetDummyObject"); }
  IPtr<IPmBusinessObject> GetDummyObject(const String& APackedClsid) override { NotFaked("GetDummyObject"); }
  IPtr<IPmBusinessObjectHasScriptCache> GetHasScriptCache(const TGUID& ACLSID) override { NotFaked("GetHasScriptCache"); }
  void ClearHasScriptCache() override { NotFaked("ClearHasScriptCache"); }
  IPtr<IPmApplicationContext> GetAppContext() override { NotFaked("GetAppContext"); }
  // An override does not inherit default arguments from its base. None are declared here, so a
  // call made through the stub or fake type must pass all four arguments, whatever the interface
  // allows.
  IPtr<IPmBusinessObject> Load(const TGUID& ACLSID, const String& AOID, bool ACallTest, TPmSupportsBOCaching ASupportsBOCaching) override { NotFaked("Load"); }
  IPtr<IPmBusinessObject> LoadWhenExists(const TGUID& ACLSID, const String& AOID) override { NotFaked("LoadWhenExists"); }
  // A missing object is not reported as false by the stub. To test that case a fake must override
  // this form and return false. The three LoadWhenExists forms are independent, so the one that
  // returns a pointer does not serve the two with AResult.
  bool LoadWhenExists(const TGUID& ACLSID, const String& AOID, IPtr<IPmBusinessObject>& AResult) override { NotFaked("LoadWhenExists"); }
  bool LoadWhenExists(const TGUID& ACLSID, const String& AOID, IPtr<IPmBusinessObject>& AResult, String& AErrorTxt) override { NotFaked("LoadWhenExists"); }
  IPtr<IPmBusinessMoniker> GetBusinessMoniker(const TGUID& ACLSID, const String& AOID, bool AUseCompanyCache) override { NotFaked("GetBusinessMoniker"); }
};

// The business object's operations, for the stubs of it and of the interfaces that extend it.
template <class I>
struct TBusinessObjectStub : I {
  void Reserved1() override { NotFaked("Reserved1"); }
  TVec<TOp<TEntityProc>> AfterLoadOps(const String& objId) override { NotFaked("AfterLoadOps"); }
  bool SupportsEntityQuery() override { NotFaked("SupportsEntityQuery"); }
  TPmBusinessObjectStates GetState() override { NotFaked("GetState"); }
  String GetOID() override { NotFaked("GetOID"); }
  Integer GetVersion() override { NotFaked("GetVersion"); }
  String GetDisplayName() override { NotFaked("GetDisplayName"); }
  String GetDisplayTypeName() override { NotFaked("GetDisplayTypeName"); }
  String GetDisplayNameForSort() override { NotFaked("GetDisplayNameForSort"); }
  bool GetValidated() override { NotFaked("GetValidated"); }
  bool GetSoftValidated() override { NotFaked("GetSoftValidated"); }
  bool GetIsCorrected() override { NotFaked("GetIsCorrected"); }
  // Fields can be asked for by code, by name, or by a vector of either, and each form is a
  // separate virtual. A fake that answers for a name still throws when the code under test asks by
  // code, with the same text for all four.
  bool IsFieldChange(Integer ACode) override { NotFaked("IsFieldChange"); }
  bool IsFieldChange(const String& AFieldName) override { NotFaked("IsFieldChange"); }
  bool IsFieldChange(const std::vector<Integer>& ACodes) override { NotFaked("IsFieldChange"); }
  bool IsFieldChange(const std::vector<String>& AFieldNames) override { NotFaked("IsFieldChange"); }
  void GetValidateErrors(TStrings* AStrings) override { NotFaked("GetValidateErrors"); }
  String GetValidateTextErrors() override { NotFaked("GetValidateTextErrors"); }
  TVec<TValidationRec> GetValidations() override { NotFaked("GetValidations"); }
  void ClearValidateErrors() override { NotFaked("ClearValidateErrors"); }
  // The method has two outputs, the returned String and ErrorFld. After the throw ErrorFld keeps
  // its old value, so a fake should set both.
  String GetErrorMsg(String& ErrorFld) override { NotFaked("GetErrorMsg"); }
  bool GetExplicitTransaction() override { NotFaked("GetExplicitTransaction"); }
  // Nothing is stored, so a value set here cannot be read back through GetExplicitTransaction. A
  // fake that needs the round trip overrides both and keeps the flag itself.
  void SetExplicitTransaction(bool Value) override { NotFaked("SetExplicitTransaction"); }
  void New() override { NotFaked("New"); }
  void NewWithoutIdentity() override { NotFaked("NewWithoutIdentity"); }
  void Save() override { NotFaked("Save"); }
  void Delete() override { NotFaked("Delete"); }
  void MarkForDelete() override { NotFaked("MarkForDelete"); }
  void Refresh() override { NotFaked("Refresh"); }
  void Load(const String& AOID, TPmParameters* AData) override { NotFaked("Load"); }
  bool Test(const String& AOID) override { NotFaked("Test"); }
  void BeginUpdate() override { NotFaked("BeginUpdate"); }
  // BeginUpdate and EndUpdate are overridden separately, and no nesting count is kept. A fake that
  // tracks nested updates has to hold its own counter and decide what ACallSetUpdateOnFinalEnd
  // means when it returns to zero.
  void EndUpdate(bool ACallSetUpdateOnFinalEnd) override { NotFaked("EndUpdate"); }
  bool Validate() override { NotFaked("Validate"); }
  // Validate() does not call this form with some default, nor the other way round. Overriding one
  // in a fake also hides the other for calls made through the fake's own type, though calls
  // through the interface still find both.
  bool Validate(bool AValidateAll) override { NotFaked("Validate"); }
  bool SoftValidate() override { NotFaked("SoftValidate"); }
  void Correct() override { NotFaked("Correct"); }
  bool SoftDelete() override { NotFaked("SoftDelete"); }
  bool CanDelete() override { NotFaked("CanDelete"); }
  IPtr<IPmBusinessMoniker> CreateMoniker() override { NotFaked("CreateMoniker"); }
  void PopulateKeys(TStrings* AKeys, const IPtr<IPmKeysDefinition>& ADefinition) override { NotFaked("PopulateKeys"); }
  void BindToMaster(TPmCOMObject* AObject) override { NotFaked("BindToMaster"); }
  void UnbindFromMaster(TPmCOMObject* AObject) override { NotFaked("UnbindFromMaster"); }
  void Assign(const IPtr<IPmBusinessObject>& ASource) override { NotFaked("Assign"); }
  void FakeAssign(const IPtr<IPmBusinessObject>& ASource) override { NotFaked("FakeAssign"); }
  void Prefill() override { NotFaked("Prefill"); }
  IPtr<IPmBusinessObject> Clone() override { NotFaked("Clone"); }
  TGUID GetSecurityID() override { NotFaked("GetSecurityID"); }
  TGUID GetDefaultDynSourceID() override { NotFaked("GetDefaultDynSourceID"); }
  bool CanModifyField(Integer AFieldCode) override { NotFaked("CanModifyField"); }
  bool CanModifyField(const String& AFieldName) override { NotFaked("CanModifyField"); }
  bool CanUpdateField(Integer AFieldCode) override { NotFaked("CanUpdateField"); }
  bool CanUpdateField(const String& AFieldName) override { NotFaked("CanUpdateField"); }
  void BeginModifyFields() override { NotFaked("BeginModifyFields"); }
  void EndModifyFields() override { NotFaked("EndModifyFields"); }
  void DwarfSave(Integer ADwarfCode) override { NotFaked("DwarfSave"); }
  void Invalidate() override { NotFaked("Invalidate"); }
  bool NeedSave() override { NotFaked("NeedSave"); }
  bool NeedValidate() override { NotFaked("NeedValidate"); }
  void SetUserFieldByName(const String& AName, TPmParameter* AValue) override { NotFaked("SetUserFieldByName"); }
  void GetUserFieldByName(const String& AName, TPmParameter* AValue) override { NotFaked("GetUserFieldByName"); }
  bool CanGetUserDefinedFields() override { NotFaked("CanGetUserDefinedFields"); }
  String UserDataTableName() override { NotFaked("UserDataTableName"); }
  String HistoryDataTableName() override { NotFaked("HistoryDataTableName"); }
  bool DifferentFromOriginal(Integer AFieldCode) override { NotFaked("DifferentFromOriginal"); }
  bool DifferentFromOriginal(const String& AFieldName) override { NotFaked("DifferentFromOriginal"); }
  bool CanAssignRow() override { NotFaked("CanAssignRow"); }
  // The variable passed as AResult picks the overload. It binds by non-const reference, so its
  // type has to match exactly: a double variable reaches the double form, while a float variable
  // fits none of the five.
  void GetOriginalValue(const String& AFieldName, String& AResult) override { NotFaked("GetOriginalValue"); }
  void GetOriginalValue(const String& AFieldName, double& AResult) override { NotFaked("GetOriginalValue"); }
  void GetOriginalValue(const String& AFieldName, Integer& AResult) override { NotFaked("GetOriginalValue"); }
  void GetOriginalValue(const String& AFieldName, bool& AResult) override { NotFaked("GetOriginalValue"); }
  // TDateTime must be a type of its own. Were it an alias of double, this line and the double
  // overload would declare the same method twice and fail to compile.
  void GetOriginalValue(const String& AFieldName, TDateTime& AResult) override { NotFaked("GetOriginalValue"); }
  void GetOriginalValues(TStrings* AFields, TPmParameters* AValues) override { NotFaked("GetOriginalValues"); }
  void CopyFieldValueFrom(const IPtr<IPmBusinessObject>& ASource, const String& AFieldName) override { NotFaked("CopyFieldValueFrom"); }
  void CopyFieldValuesFrom(const IPtr<IPmBusinessObject>& ASource, TStrings* AFieldNames, bool AOnlyModifiable) override { NotFaked("CopyFieldValuesFrom"); }
  // The same operation as the TStrings form but with the names in a vector. A fake that supports
  // both can have this one copy the names over and call the other; the stub makes no such link.
  void CopyFieldValuesFrom(const IPtr<IPmBusinessObject>& ASource, const std::vector<String>& AFieldNames, bool AOnlyModifiable) override { NotFaked("CopyFieldValuesFrom"); }
  void CopyUserFieldValuesFrom(const IPtr<IPmBusinessObject>& ASource, bool AOnlyReplicateable, bool AOnlyImportable) override { NotFaked("CopyUserFieldValuesFrom"); }
  bool IsSameUserFieldValues(const IPtr<IPmBusinessObject>& ACompare) override { NotFaked("IsSameUserFieldValues"); }
  // The typed accessors are not built on one another. If a fake returns "12" here,
  // GetFieldValueAsInteger for the same field still throws instead of parsing it, so a fake backed
  // by a table of values overrides each type that is read.
  String GetFieldValueAsString(const String& AFieldName) override { NotFaked("GetFieldValueAsString"); }
  Integer GetFieldValueAsInteger(const String& AFieldName) override { NotFaked("GetFieldValueAsInteger"); }
  double GetFieldValueAsFloat(const String& AFieldName) override { NotFaked("GetFieldValueAsFloat"); }
  TDateTime GetFieldValueAsDateTime(const String& AFieldName) override { NotFaked("GetFieldValueAsDateTime"); }
  TDateTime GetFieldValueAsDateTime(Integer AFieldCode) override { NotFaked("GetFieldValueAsDateTime"); }
  bool GetFieldValueAsBoolean(const String& AFieldName) override { NotFaked("GetFieldValueAsBoolean"); }
  TBytes GetFieldValueAsBytes(const String& AFieldName) override { NotFaked("GetFieldValueAsBytes"); }
  // Setters are as separate from the getters as the getters are from each other. A fake that only
  // records writes can override these alone; a later read of the field then throws.
  void SetFieldValueAsString(const String& AFieldName, const String& AValue) override { NotFaked("SetFieldValueAsString"); }
  void SetFieldValueAsInteger(const String& AFieldName, Integer AValue) override { NotFaked("SetFieldValueAsInteger"); }
  void SetFieldValueAsFloat(const String& AFieldName, double AValue) override { NotFaked("SetFieldValueAsFloat"); }
  void SetFieldValueAsDateTime(const String& AFieldName, TDateTime AValue) override { NotFaked("SetFieldValueAsDateTime"); }
  void SetFieldValueAsBoolean(const String& AFieldName, bool AValue) override { NotFaked("SetFieldValueAsBoolean"); }
  void SetFieldValueAsBytes(const String& AFieldName, const TBytes& AValue) override { NotFaked("SetFieldValueAsBytes"); }
  bool HasField(const String& AFieldName) override { NotFaked("HasField"); }
  bool UsingField(const String& AFieldName) override { NotFaked("UsingField"); }
  void MarkAsInvalid(const String& AMsg) override { NotFaked("MarkAsInvalid"); }
  // Yes-or-no questions about what an object supports throw as well, so a fake must state its
  // answer, even when that answer is false.
  bool SupportsHidden() override { NotFaked("SupportsHidden"); }
};

// Adds nothing to the shared template. The specialization exists so that fakes can name the stub
// by its interface, as they do for the others.
template <>
struct TStub<IPmBusinessObject> : TBusinessObjectStub<IPmBusinessObject> {};

// Shares the business object's bodies through the template, not by deriving from
// TStub<IPmBusinessObject>, so the two stubs do not convert to each other. A row fake that must
// also answer for IPmBusinessObject can call AnswerAncestor with IPmDataRow as V.
template <>
struct TStub<IPmDataRow> : TBusinessObjectStub<IPmDataRow> {
  IPtr<IPmBusinessMoniker> GetHeader() override { NotFaked("GetHeader"); }
  Integer GetPosition() override { NotFaked("GetPosition"); }
  Integer GetPositionInterval() override { NotFaked("GetPositionInterval"); }
  void SetPosition(Integer AValue) override { NotFaked("SetPosition"); }
  Integer GetHighestPosition() override { NotFaked("GetHighestPosition"); }
  // The throw comes when the function object is requested, not when it is called, so a fake must
  // override this even if the returned function would never be used.
  TIgnoreRowPositionFunc DecisionIgnoreRowPositionFunc() override { NotFaked("DecisionIgnoreRowPositionFunc"); }
};

template <>
struct TStub<IPmBOFieldsStructure> : IPmBOFieldsStructure {
  bool GetCloned() override { NotFaked("GetCloned"); }
  String GetClsid() override { NotFaked("GetClsid"); }
  // Both lookups by name report a miss through their bool result, and the stub never gives one. A
  // fake testing an unknown field returns false itself.
  bool FindCode(const String& AName, Integer& ACode) override { NotFaked("FindCode"); }
  bool FindDescByName(const String& AName, PPmBusinessFieldDescRecord& ADesc) override { NotFaked("FindDescByName"); }
  Integer GetCount() override { NotFaked("GetCount"); }
  Integer GetExtraFldCount() override { NotFaked("GetExtraFldCount"); }
  PPmBusinessFieldDescRecord GetDesc(Integer Indx) override { NotFaked("GetDesc"); }
  void FillNames(TStrings* AList, bool AAdditive) override { NotFaked("FillNames"); }
  // The copy comes back as IPmFieldsStructure, not IPmBOFieldsStructure. A caller that needs the
  // narrower interface has to obtain it from the result.
  IPtr<IPmFieldsStructure> Clone(PPmStructureCloneRecord AFilter) override { NotFaked("Clone"); }
  TPmStructureCloneRecord EmptyFilter() override { NotFaked("EmptyFilter"); }
  TPmBusinessFieldDescArray CreateArray() override { NotFaked("CreateArray"); }
  bool GetHasUniqueCodes() override { NotFaked("GetHasUniqueCodes"); }
  bool IsEmpty() override { NotFaked("IsEmpty"); }
  // Takes a field code, while GetDesc takes an index. Both are plain Integer, so the compiler does
  // not notice when a fake or a caller mixes them up.
  bool FindDesc(Integer ACode, PPmBusinessFieldDescRecord& ADesc) override { NotFaked("FindDesc"); }
  bool HasField(Integer ACode) override { NotFaked("HasField"); }
  bool GetHasHistoryField() override { NotFaked("GetHasHistoryField"); }
};

template <>
struct TStub<IPmKeysStructure> : IPmKeysStructure {
  bool GetCloned() override { NotFaked("GetCloned"); }
  String GetClsid() override { NotFaked("GetClsid"); }
  Integer GetCount() override { NotFaked("GetCount"); }
  void FillNames(TStrings* AList, bool AAdditive) override { NotFaked("FillNames"); }
  // Looks up by name, unlike FindDesc of the fields structure above, which looks up by code. The
  // out pointer ADesc is left unchanged by the throw.
  bool FindDesc(const String& AName, PPmBusinessKeyDescRecord& ADesc) override { NotFaked("FindDesc"); }
  IPtr<IPmKeysStructure> Clone() override { NotFaked("Clone"); }
  bool IndexOfName(const String& AName, Integer& AIndex) override { NotFaked("IndexOfName"); }
  bool IsEmpty() override { NotFaked("IsEmpty"); }
  PPmBusinessKeyDescRecord GetDesc(Integer Indx) override { NotFaked("GetDesc"); }
};

template <>
struct TStub<IPmStructureManager> : IPmStructureManager {
  // The void** carries no type, so a fake must store a pointer already converted to the interface
  // that IID names, as AnswerAncestor does. Storing the address of the whole object can point at
  // the wrong base.
  void GetStructure(const TGUID& AClsid, const TGUID& IID, void** Obj) override { NotFaked("GetStructure"); }
  void GetStructurePacked(const String& AClsid, const TGUID& IID, void** Obj) override { NotFaked("GetStructurePacked"); }
  // Code with a fallback for a missing structure does not reach it under the stub, since the
  // exception comes instead of false. A fake has to return false to exercise that path.
  bool TryGetStructure(const TGUID& AClsid, const TGUID& IID, void** Obj) override { NotFaked("TryGetStructure"); }
  bool TryGetStructurePacked(const String& AClsid, const TGUID& IID, void** Obj) override { NotFaked("TryGetStructurePacked"); }
  void NewStructure(const TGUID& IID, void** Obj) override { NotFaked("NewStructure"); }
  void NullStructure(const TGUID& IID, void** Obj) override { NotFaked("NullStructure"); }
};

template <>
struct TStub<IPmBusinessMoniker> : IPmBusinessMoniker {
  bool GetConnected() override { NotFaked("GetConnected"); }
  // The parameter is a plain IInterface, so a fake that wants to work with the object space must
  // first get IPmObjectSpace from it.
  void ConnectToObjectSpace(const IPtr<IInterface>& AObjectSpace) override { NotFaked("ConnectToObjectSpace"); }
  bool GetBinded() override { NotFaked("GetBinded"); }
  // GetOID, GetDisplayName, GetState and Save have the same signatures in the business object
  // stub. A fake class that derives from both stubs covers both with one override of each.
  String GetOID() override { NotFaked("GetOID"); }
  IPtr<IPmBusinessObject> GetBusinessObject() override { NotFaked("GetBusinessObject"); }
  TGUID GetCLSID() override { NotFaked("GetCLSID"); }
  bool GetIsNull() override { NotFaked("GetIsNull"); }
  String GetDisplayName() override { NotFaked("GetDisplayName"); }
  TPmBusinessObjectStates GetState() override { NotFaked("GetState"); }
  String GetName() override { NotFaked("GetName"); }
  void SetName(const String& AValue) override { NotFaked("SetName"); }
  void Unbind() override { NotFaked("Unbind"); }
  void Save() override { NotFaked("Save"); }
  IPtr<IEntityValues> GetEntityValues() override { NotFaked("GetEntityValues"); }
  void SetEntityValues(const IPtr<IEntityValues>& AValues) override { NotFaked("SetEntityValues"); }
  bool IsLoaded() override { NotFaked("IsLoaded"); }
};

template <>
struct TStub<IPmBusinessClass> : IPmBusinessClass {
  Integer ObjectCount() override { NotFaked("ObjectCount"); }
  String GetObjectDisplayName(const String& AOID) override { NotFaked("GetObjectDisplayName"); }
  TGUID GetSecurityID() override { NotFaked("GetSecurityID"); }
  // The list belongs to the caller and is filled in place. This result and ObjectCount are
  // unrelated in the stub, so a fake that overrides both must keep them in step: three identifiers
  // added, three returned as the count.
  void AllOIDs(TStrings* AList) override { NotFaked("AllOIDs"); }
  String GetDisplayTypeName() override { NotFaked("GetDisplayTypeName"); }
};

// Not related by inheritance to the business object stub. A fake whose fields are read both ways
// lists the two stubs and overrides both GetFieldValueAsString and its kin there and
// GetFieldValueRec or GetFieldValues here.
template <>
struct TStub<IPmBusinessData> : IPmBusinessData {
  Integer GetCount() override { NotFaked("GetCount"); }
  Integer GetUserFieldCount() override { NotFaked("GetUserFieldCount"); }
  void GetFieldNames(TStrings* AList) override { NotFaked("GetFieldNames"); }
  void GetUserFieldNames(TStrings* AList, bool AAditive) override { NotFaked("GetUserFieldNames"); }
  TPmBusinessFieldDescRecord GetFieldDescription(const String& AFldName) override { NotFaked("GetFieldDescription"); }
  IPtr<IPmFieldsStructure> GetFieldDescriptions(TStrings* AFldNames, TPmFieldsSource AKind) override { NotFaked("GetFieldDescriptions"); }
  // A raw pointer says nothing about who frees it. A fake should allocate the parameter in the way
  // its caller expects to dispose of it.
  TPmParameter* CreateFieldParamRec(const String& AFieldName) override { NotFaked("CreateFieldParamRec"); }
  void GetFieldValueRec(TPmParameter* AParam, TPmDataTypes ForbiddenTypes, bool AIgnoreDataProtection) override { NotFaked("GetFieldValueRec"); }
  void SetFieldValueRec(TPmParameter* AParam, TPmDataTypes ForbiddenTypes) override { NotFaked("SetFieldValueRec"); }
  void GetFields(TStrings* AList, TPmParameters* AData) override { NotFaked("GetFields"); }
  void GetFieldValues(TPmParameters* AParams, bool AIgnoreDataProtection) override { NotFaked("GetFieldValues"); }
  void GetFieldEnumerationValues(Integer ACode, TStrings* ANames, TStrings* AValues) override { NotFaked("GetFieldEnumerationValues"); }
  void SetFieldValues(TPmParameters* AParams) override { NotFaked("SetFieldValues"); }
  void SetHistoryFieldValuesToDate(TDateTime ADate, TPmParameters* AParams) override { NotFaked("SetHistoryFieldValuesToDate"); }
  TGUID GetFieldClassID(const String& AFieldName) override { NotFaked("GetFieldClassID"); }
  IPtr<IPmBusinessMoniker> ResolveReference(Integer ACode) override { NotFaked("ResolveReference"); }
  IPtr<IPmBusinessMonikerCollection> ResolveCollectionReference(Integer ACode) override { NotFaked("ResolveCollectionReference"); }
  IPtr<IPmBusinessMonikerCollection> ResolveLoadedCollectionReference(Integer ACode) override { NotFaked("ResolveLoadedCollectionReference"); }
  // Turns a name into the kind of Integer that GetFieldDesc, ResolveReference and other methods
  // here take as ACode. A fake overriding several of them should use one numbering: if a name
  // yields 7 here, 7 must lead to the same field there.
  Integer GetFieldCode(const String& AName) override { NotFaked("GetFieldCode"); }
  void SaveChangesToParameters(TPmParameters* AParams, Integer AOperation) override { NotFaked("SaveChangesToParameters"); }
  // Document, stream and file are three independent routes. A fake that overrides the stream form
  // does not thereby support saving to a file.
  void SaveToXMLDocument(const IPtr<IPmXMLDOMDocument>& ADocument) override { NotFaked("SaveToXMLDocument"); }
  void LoadFromXMLDocument(const IPtr<IPmXMLDOMDocument>& ADocument) override { NotFaked("LoadFromXMLDocument"); }
  void SaveToXMLStream(TStream* AStream) override { NotFaked("SaveToXMLStream"); }
  void LoadFromXMLStream(TStream* AStream) override { NotFaked("LoadFromXMLStream"); }
  void SaveToXMLFile(const String& AFileName) override { NotFaked("SaveToXMLFile"); }
  void LoadFromXMLFile(const String& AFileName) override { NotFaked("LoadFromXMLFile"); }
  bool IsCollectionLoaded(Integer ACode) override { NotFaked("IsCollectionLoaded"); }
  bool IsCollectionUpdated(Integer ACode) override { NotFaked("IsCollectionUpdated"); }
  // Descriptions can be fetched by pointer here, by value from GetFieldDescription, as a set from
  // GetFieldDescriptions, or through the FindFieldDesc pair. Each route throws until it is
  // overridden.
  PPmBusinessFieldDescRecord GetFieldDesc(Integer ACode) override { NotFaked("GetFieldDesc"); }
  PPmBusinessFieldDescRecord GetFieldDesc(const String& AFldName) override { NotFaked("GetFieldDesc"); }
  bool FindFieldDesc(Integer AFldCode, PPmBusinessFieldDescRecord& AFldDesc) override { NotFaked("FindFieldDesc"); }
  bool FindFieldDesc(const String& AFldName, PPmBusinessFieldDescRecord& AFldDesc) override { NotFaked("FindFieldDesc"); }
  String GetFieldAsString(TPmParameter* AParam, Integer ACode) override { NotFaked("GetFieldAsString"); }
  void SetFieldsFromTemplate(TPmParameters* AParams) override { NotFaked("SetFieldsFromTemplate"); }
  TGUID GetExtraFieldsCLSID() override { NotFaked("GetExtraFieldsCLSID"); }
  TGUID GetGeneratorCLSID() override { NotFaked("GetGeneratorCLSID"); }
  bool IsDifferentExtraFieldsCLSID() override { NotFaked("IsDifferentExtraFieldsCLSID"); }
  void GetMultiChangeableFields(const IPtr<IPmFieldsStructure>& AFields, bool ANormalFields, bool AUserFields) override { NotFaked("GetMultiChangeableFields"); }
  TPmEditMethod GetFieldEditMethod(Integer ACode, TStrings* AEnumeration) override { NotFaked("GetFieldEditMethod"); }
  void CorrectFields(TStrings* AList) override { NotFaked("CorrectFields"); }
  IPtr<IPmBusinessMonikerCollection> GetLoadedCollectionMonikerForFieldCode(Integer ACode) override { NotFaked("GetLoadedCollectionMonikerForFieldCode"); }
  // AParamsEnabled is a reference to a counted pointer, so a fake can put a new parameter set in
  // the caller's variable. FillValuesFromEnabledFields takes the enabled set as a plain pointer
  // instead.
  bool ExcludeDisabledFields(TPmParameters* AParamsAll, IPtr<IRc<TPmParameters>>& AParamsEnabled, bool AWrite, bool AIgnoreDataProtection) override { NotFaked("ExcludeDisabledFields"); }
  void FillValuesFromEnabledFields(TPmParameters* AParamsAll, TPmParameters* AParamsEnabled, TPmDataProtectionDisabledFieldsFillMode ADisabledFieldsFillMode) override { NotFaked("FillValuesFromEnabledFields"); }
  // A field without dependencies is expressed by returning an empty vector, which a fake has to do
  // explicitly.
  TVec<Integer> FieldDependsOn(Integer AFldCode) override { NotFaked("FieldDependsOn"); }
};

template <>
struct TStub<IPmBusinessMonikerCollection> : IPmBusinessMonikerCollection {
  // Items can be reached through this enumerator, by index, or through the list methods further
  // down. A fake backed by one container overrides each route that the code under test takes.
  IPtr<IPmBusinessMonikerEnumerator> GetEnumerator(const TPmBusinessMonikerFilter& AFilter) override { NotFaked("GetEnumerator"); }
  bool GetConnected() override { NotFaked("GetConnected"); }
  IPtr<IPmObjectSpace> GetObjectSpace() override { NotFaked("GetObjectSpace"); }
  void ConnectToObjectSpace(const IPtr<IInterface>& AObjectSpace) override { NotFaked("ConnectToObjectSpace"); }
  TGUID GetCLSID() override { NotFaked("GetCLSID"); }
  void Unbind(Integer Index) override { NotFaked("Unbind"); }
  void UnbindAll() override { NotFaked("UnbindAll"); }
  void Save(Integer Index) override { NotFaked("Save"); }
  void SaveAll() override { NotFaked("SaveAll"); }
  void DeleteAll() override { NotFaked("DeleteAll"); }
  void MarkForDeleteAll() override { NotFaked("MarkForDeleteAll"); }
  // Overriding the count alone is not enough for a loop. With GetCount returning 2, the first pass
  // asks for index 0 and stops with "not faked: GetBusinessObject" or the name of whichever
  // accessor it uses.
  Integer GetCount() override { NotFaked("GetCount"); }
  Integer GetCountOfNotDeleted() override { NotFaked("GetCountOfNotDeleted"); }
  // Not derived from GetCountOfNotDeleted, nor is GetHasAnyNotDeletedRow. A fake that returns 2
  // from the count still throws on either question.
  bool GetExistsNotDeleted() override { NotFaked("GetExistsNotDeleted"); }
  Integer AddOID(const String& AOID) override { NotFaked("AddOID"); }
  Integer AddObject(const IPtr<IPmBusinessObject>& AObject) override { NotFaked("AddObject"); }
  Integer AddMoniker(const IPtr<IPmBusinessMoniker>& AMoniker) override { NotFaked("AddMoniker"); }
  // Returns the object, whereas AddOID, AddObject and the other adding methods return an Integer.
  // A fake must create something here, and the counts do not change unless the fake updates them.
  IPtr<IPmBusinessObject> AddNewObject() override { NotFaked("AddNewObject"); }
  IPtr<IPmBusinessObject> AddNewObjectWithoutIdentity() override { NotFaked("AddNewObjectWithoutIdentity"); }
  Integer AddRecord(TPmCustomRowBuffer* ABuffer) override { NotFaked("AddRecord"); }
  Integer AddEntityValues(const IPtr<IEntityValues>& AValues) override { NotFaked("AddEntityValues"); }
  Integer AddParams(TPmParameters* AParams) override { NotFaked("AddParams"); }
  Integer AddInstance(TPmCOMObject* AInstance) override { NotFaked("AddInstance"); }
  Integer IndexOfOID(const String& AOID) override { NotFaked("IndexOfOID"); }
  Integer IndexOfObject(const IPtr<IPmBusinessObject>& AObject) override { NotFaked("IndexOfObject"); }
  Integer IndexOfMoniker(const IPtr<IPmBusinessMoniker>& AMoniker) override { NotFaked("IndexOfMoniker"); }
  void Remove(Integer Index) override { NotFaked("Remove"); }
  void RemoveAll() override { NotFaked("RemoveAll"); }
  Integer GetLastSender() override { NotFaked("GetLastSender"); }
  IPtr<IPmBusinessObject> GetBusinessObjectByOID(const String& AOID) override { NotFaked("GetBusinessObjectByOID"); }
  IPtr<IPmBusinessMoniker> GetFirstBusinessMoniker() override { NotFaked("GetFirstBusinessMoniker"); }
  IPtr<IPmBusinessMoniker> GetLastBusinessMoniker() override { NotFaked("GetLastBusinessMoniker"); }
  IPtr<IPmBusinessObject> GetFirstBusinessObject() override { NotFaked("GetFirstBusinessObject"); }
  IPtr<IPmBusinessObject> GetLastBusinessObject() override { NotFaked("GetLastBusinessObject"); }
  // Results come back through four channels: the bool, AErrors, AErrorIndex and AValidations. The
  // throw touches none of them; a fake that reports a failure should set those its caller reads.
  bool ValidateAll(bool AValidateAll, TStrings* AErrors, Integer& AErrorIndex, TVec<TValidationRec>& AValidations) override { NotFaked("ValidateAll"); }
  void Clear() override { NotFaked("Clear"); }
  void SetKeysDefinition(const IPtr<IPmKeysDefinition>& AKeysDefinition) override { NotFaked("SetKeysDefinition"); }
  IPtr<IPmKeysDefinition> GetKeysDefinition() override { NotFaked("GetKeysDefinition"); }
  bool GetHasAnyNotDeletedRow() override { NotFaked("GetHasAnyNotDeletedRow"); }
  void DisableUnique() override { NotFaked("DisableUnique"); }
  void FillBusinesObjectList(const IPtr<IPmInterfaceList>& AList) override { NotFaked("FillBusinesObjectList"); }
  void FillBusinesObjectListByPosition(TInterfaceList* AList, bool AWithDeleted) override { NotFaked("FillBusinesObjectListByPosition"); }
  // This and FillBusinesObjectListByPosition fill a plain TInterfaceList, while
  // FillBusinesObjectList takes a counted IPmInterfaceList, so one list object cannot be passed to
  // all three as it is.
  void FillBusinesMonikerListByKey(const String& AKey, TInterfaceList* AList, bool AWithDeleted) override { NotFaked("FillBusinesMonikerListByKey"); }
  IPtr<IPmList<IPtr<IPmBusinessMoniker>>> GetBusinesMonikerList(bool AWithDeleted) override { NotFaked("GetBusinesMonikerList"); }
  IPtr<IPmList<IPtr<IPmBusinessObject>>> GetBusinesObjectList(bool AWithDeleted) override { NotFaked("GetBusinesObjectList"); }
  // Pass both arguments when selecting by key. A lone string literal converts to bool and picks
  // the one-argument form, where the key is lost and deleted items are requested.
  IPtr<IPmList<IPtr<IPmBusinessObject>>> GetBusinesObjectList(const String& AKey, bool AWithDeleted) override { NotFaked("GetBusinesObjectList"); }
  IPtr<IPmList<IPtr<IPmDataRow>>> GetBusinesObjectListByPosition(bool AWithDeleted) override { NotFaked("GetBusinesObjectListByPosition"); }
  IPtr<IPmList<IPtr<IPmBusinessMoniker>>> GetBusinessMonikerListByPosition(bool AWithDeleted) override { NotFaked("GetBusinessMonikerListByPosition"); }
  IPtr<IPmDataRow> GetFirstPositionedRow(bool AWithDeleted) override { NotFaked("GetFirstPositionedRow"); }
  String GetOID(Integer Index) override { NotFaked("GetOID"); }
  bool GetBinded(Integer Index) override { NotFaked("GetBinded"); }
  // The accessors by index are separate from those without one, such as GetFirstBusinessObject and
  // GetLastBusinessObject. A fake can build the latter on this method with indexes 0 and
  // GetCount() - 1, taking care of an empty collection.
  IPtr<IPmBusinessObject> GetBusinessObject(Integer Index) override { NotFaked("GetBusinessObject"); }
  bool GetIsNull(Integer index) override { NotFaked("GetIsNull"); }
  String GetDisplayName(Integer Index) override { NotFaked("GetDisplayName"); }
  IPtr<IPmBusinessMoniker> GetBusinessMoniker(Integer AIndex) override { NotFaked("GetBusinessMoniker"); }
  TMaybe<IPtr<IEntityQuery>> GetEntityQuery() override { NotFaked("GetEntityQuery"); }
  // Accepts the same type that GetEntityQuery returns, so one member of that type in a fake can
  // back both.
  void SetEntityQuery(const TMaybe<IPtr<IEntityQuery>>& AValue) override { NotFaked("SetEntityQuery"); }
  bool IsChange() override { NotFaked("IsChange"); }
  // Answers for the collection as a whole and does not consult GetBinded(Index). A fake with
  // per-item flags has to combine them here itself.
  bool IsAnyBinded() override { NotFaked("IsAnyBinded"); }
};

