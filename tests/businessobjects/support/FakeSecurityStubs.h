// Stand-ins of the host's working context, its caches, its security services and its scripting
// engine: every operation raises "not faked" until a fake overrides it.
#pragma once

#include "backend/iPellam.h"
#include "backend/support/FakeBusinessStubs.h"
#include "businessobjects/iPmSecurity.h"
#include "scripting/iScripting.h"

// Supplies full specializations of TStub for the context, cache, security and scripting
// interfaces, so a fake can derive from one and override the few calls its test needs. Each body
// passes its own method name to NotFaked and does nothing else, with no state, no default result
// and no forwarding between stubs. The interfaces form a chain: a context hands out the central
// and company caches, and both caches hand out the security managers, so a test that goes down the
// chain needs an override at each step it takes. The non-void bodies have no return statement and
// rely on NotFaked not returning; if it did, running off their end would be undefined behaviour.
template <>
struct TStub<IPmContext> : IPmContext {
  // The override keyword ties the body to the interface: a changed signature there stops
  // compilation here. A pure method added to the interface instead leaves this stub abstract,
  // which shows up where a fake built on it is created.
  IPtr<IPmRunEnvironment> GetRunEnvironment() override { NotFaked("GetRunEnvironment"); }
  TGUID GetConnection() override { NotFaked("GetConnection"); }
  String GetConnectionName() override { NotFaked("GetConnectionName"); }
  // Both cache getters raise rather than hand back an empty pointer, so a forgotten override stops
  // at this call and not later at a null dereference in the code under test.
  IPtr<IPmCentralCache> GetCentralCache() override { NotFaked("GetCentralCache"); }
  IPtr<IPmCompanyCache> GetCompanyCache() override { NotFaked("GetCompanyCache"); }
  IPtr<IPmObjectSpace> GetObjectSpace() override { NotFaked("GetObjectSpace"); }
  bool IsLogged() override { NotFaked("IsLogged"); }
  // ALevel is not looked at, so no level of cloning works by default. A fake that overrides this
  // decides itself whether the clone shares its caches with the source, since the stub holds
  // nothing to copy.
  IPtr<IPmContext> Clone(TPmContextLevel ALevel) override { NotFaked("Clone"); }
  IPtr<IPmContextualObject> CreateContextualObject(const TGUID& AClassId) override { NotFaked("CreateContextualObject"); }
  void ConnectOn(const TGUID& AConnection, const String& APassphrase) override { NotFaked("ConnectOn"); }
  // A call that raises leaves no logged-on state behind, and IsLogged raises too. A fake that
  // accepts a logon has to keep the flag itself and override both, or the first IsLogged after a
  // successful LogOn still fails.
  void LogOn(const String& AUsername, const String& APassword, TPmInteractiveLogin AInteractive) override { NotFaked("LogOn"); }
  TNALVerification LogOnJWT(const String& AJWT) override { NotFaked("LogOnJWT"); }
  TJWTAccessData NewJWTAccess(const IPtr<IPmJWTSetting>& AJWTSetting) override { NotFaked("NewJWTAccess"); }
  bool IsCompatibleWith(const IPtr<IPmContext>& AContext) override { NotFaked("IsCompatibleWith"); }
  Integer SQLExecute(const String& ASQL, TPmParameters* AInputParams) override { NotFaked("SQLExecute"); }
  // Two overloads differ in the type of AResult and pass the same name to NotFaked, so that name
  // does not tell which was reached. Overriding one in a fake hides the other for calls made
  // through the fake's own type, while calls through IPmContext still find both and the one left
  // alone raises.
  void SQLSelect(const String& ASQL, TStrings* AResult, TPmParameters* AInputParams) override { NotFaked("SQLSelect"); }
  void SQLSelect(const String& ASQL, TDataSet* AResult, TPmParameters* AInputParams) override { NotFaked("SQLSelect"); }
  IPtr<IPmApplicationContext> GetAppContext() override { NotFaked("GetAppContext"); }
};

// The central cache stub shares many method names with the company cache stub, but the two are
// separate specializations with no common stub base. An override written for one does nothing for
// the other, so code that asks both caches for GetSecurityManager needs it faked twice.
template <>
struct TStub<IPmCentralCache> : IPmCentralCache {
  IPtr<IPmSecurityDefinitionManager> GetSecurityDefinitionManager() override { NotFaked("GetSecurityDefinitionManager"); }
  IPtr<IPmSecurityManager> GetSecurityManager() override { NotFaked("GetSecurityManager"); }
  // This does not guard the property calls below. A fake that answers true here but leaves
  // SaveProperties alone lets the caller pass its check and then raise on the save; answering
  // false is enough where the caller skips saving on it.
  bool CanSaveProperties() override { NotFaked("CanSaveProperties"); }
  void SaveProperties(const String& ASubKey, TPmParameters* AParams) override { NotFaked("SaveProperties"); }
  void LoadProperties(const String& ASubKey, TPmParameters* AParams) override { NotFaked("LoadProperties"); }
  void DeleteProperties(const String& ASubKey) override { NotFaked("DeleteProperties"); }
  void ClearCachedSites() override { NotFaked("ClearCachedSites"); }
  IPtr<IPmContext> CreateContext() override { NotFaked("CreateContext"); }
  IPtr<IInterface> GetMaster() override { NotFaked("GetMaster"); }
  TGUID GetConnection() override { NotFaked("GetConnection"); }
  // The value is not kept, so GetConnection cannot return it afterwards. A fake needs a field
  // behind the pair, and the same holds for the passphrase getter and setter below.
  void SetConnection(const TGUID& Value) override { NotFaked("SetConnection"); }
  String GetConnectionPassphrase() override { NotFaked("GetConnectionPassphrase"); }
  void SetConnectionPassphrase(const String& AValue) override { NotFaked("SetConnectionPassphrase"); }
  IPtr<IPmObjectSpace> GetCentralObjectSpace() override { NotFaked("GetCentralObjectSpace"); }
  IPtr<IPmObjectSpace> CreateObjectSpace() override { NotFaked("CreateObjectSpace"); }
  // Here the company cache is chosen by LoginID, while the context's method of the same name takes
  // no argument. A fake with several logins can tell them apart only through this one.
  IPtr<IPmCompanyCache> GetCompanyCache(const String& LoginID) override { NotFaked("GetCompanyCache"); }
  String GetUserName(const String& UserID) override { NotFaked("GetUserName"); }
  String GetUserEMail(const String& UserID) override { NotFaked("GetUserEMail"); }
  String GetUserInfo(const String& UserID) override { NotFaked("GetUserInfo"); }
  // The result is a raw pointer, so no reference count keeps the list alive. An override has to
  // return a list that outlives the call, such as a member of the fake; the address of a local
  // would dangle as soon as the method returns.
  TStrings* GetUserNames() override { NotFaked("GetUserNames"); }
  TStrings* GetUserInfos() override { NotFaked("GetUserInfos"); }
  String GetDayInfo(TDateTime ADate) override { NotFaked("GetDayInfo"); }
  String GetConnectionName() override { NotFaked("GetConnectionName"); }
  // The call raises before either list is touched, so both keep what the caller had in them. An
  // override has two outputs to fill besides its bool result.
  bool GetActiveScriptsList(TStrings* AScriptsList, TStrings* AErrorList) override { NotFaked("GetActiveScriptsList"); }
  void GetActivePackagesList(TPmParametersList* APackagesList) override { NotFaked("GetActivePackagesList"); }
  void GetNotActivePackagesList(TPmParametersList* APackagesList) override { NotFaked("GetNotActivePackagesList"); }
  void AddExportedPackagesToZip(const IPtr<IPmZipFile>& AZipFile) override { NotFaked("AddExportedPackagesToZip"); }
  IPtr<IPmScriptingEngine> GetScriptEngine() override { NotFaked("GetScriptEngine"); }
  void SetIsSupporting() override { NotFaked("SetIsSupporting"); }
  bool IsSupporting() override { NotFaked("IsSupporting"); }
};

// Many of these getters return plain settings, where zero, false or an empty string could pass for
// a real company setting. Raising keeps a setting the test forgot apart from one it chose: code
// that reads GetDueTerm without an override stops there instead of computing with a term of 0.
template <>
struct TStub<IPmCompanyCache> : IPmCompanyCache {
  IPtr<IInterface> GetMaster() override { NotFaked("GetMaster"); }
  IPtr<IPmSecurityDefinitionManager> GetSecurityDefinitionManager() override { NotFaked("GetSecurityDefinitionManager"); }
  IPtr<IPmSecurityManager> GetSecurityManager() override { NotFaked("GetSecurityManager"); }
  bool CanSaveProperties() override { NotFaked("CanSaveProperties"); }
  void SaveProperties(const String& ASubKey, TPmParameters* AParams) override { NotFaked("SaveProperties"); }
  void LoadProperties(const String& ASubKey, TPmParameters* AParams) override { NotFaked("LoadProperties"); }
  void DeleteProperties(const String& ASubKey) override { NotFaked("DeleteProperties"); }
  void GetPropertiesNames(const String& ASubKey, TStrings* ANames) override { NotFaked("GetPropertiesNames"); }
  IPtr<IPmContext> CreateContext() override { NotFaked("CreateContext"); }
  // The clearing methods raise too, although they return nothing. If the code under test clears
  // caches after a change, the fake needs overrides for them, even with empty bodies.
  void ClearCaches() override { NotFaked("ClearCaches"); }
  void ClearCachedSites() override { NotFaked("ClearCachedSites"); }
  // The security manager's checks take a LoginID as their first argument, so a fake cache and a
  // fake manager must agree on it. If this returns "L1" and the manager knows rights for "L2", the
  // check is asked about "L1" and finds nothing.
  String GetLoginID() override { NotFaked("GetLoginID"); }
  String GetUserID() override { NotFaked("GetUserID"); }
  String GetUserName() override { NotFaked("GetUserName"); }
  String GetUserEMail() override { NotFaked("GetUserEMail"); }
  bool ReportPrivilegeCheck(const String& PrivilegeProgID, const String& AMessage) override { NotFaked("ReportPrivilegeCheck"); }
  IPtr<IPmObjectSpace> GetCompanyObjectSpace() override { NotFaked("GetCompanyObjectSpace"); }
  IPtr<IPmObjectSpace> CreateObjectSpace() override { NotFaked("CreateObjectSpace"); }
  // This does not call the security manager's AccessCheck, so faking that one leaves this raising.
  // A test that needs both to agree has to give them the same answer or make its override forward
  // to the manager.
  bool ReportAccessCheck(const String& ClassProgID, const String& ObjectID, Integer AccessMask, const String& AMessage) override { NotFaked("ReportAccessCheck"); }
  IPtr<IPmBusinessObject> GetGlobData() override { NotFaked("GetGlobData"); }
  IPtr<IPmBusinessObject> GetActualSiteData() override { NotFaked("GetActualSiteData"); }
  bool GetVATPayor() override { NotFaked("GetVATPayor"); }
  Integer GetDueTerm() override { NotFaked("GetDueTerm"); }
  String GetAddressID() override { NotFaked("GetAddressID"); }
  IPtr<IPmBusinessObject> GetAddress() override { NotFaked("GetAddress"); }
  String GetCountryID() override { NotFaked("GetCountryID"); }
  String GetCurrencyID() override { NotFaked("GetCurrencyID"); }
  String GetCountryCode() override { NotFaked("GetCountryCode"); }
  String GetCurrencyCode() override { NotFaked("GetCurrencyCode"); }
  Integer GetVATRounding() override { NotFaked("GetVATRounding"); }
  Integer GetTotalRounding() override { NotFaked("GetTotalRounding"); }
  Integer GetTotalCashRounding() override { NotFaked("GetTotalCashRounding"); }
  String GetCompanyName() override { NotFaked("GetCompanyName"); }
  String GetOrgIdentNumber() override { NotFaked("GetOrgIdentNumber"); }
  String GetVATIdentNumber() override { NotFaked("GetVATIdentNumber"); }
  String GetEORIIdentNumber() override { NotFaked("GetEORIIdentNumber"); }
  String GetLegalForm() override { NotFaked("GetLegalForm"); }
  Integer GetBusOrdersUsage() override { NotFaked("GetBusOrdersUsage"); }
  Integer GetBusTransactionsUsage() override { NotFaked("GetBusTransactionsUsage"); }
  Integer GetBusProjectsUsage() override { NotFaked("GetBusProjectsUsage"); }
  Integer GetIncomeTypeUsage() override { NotFaked("GetIncomeTypeUsage"); }
  Integer GetExpenseTypeUsage() override { NotFaked("GetExpenseTypeUsage"); }
  // The raw pointer again leaves the lifetime to the fake. SaveAdrKeysDefinitions takes no
  // argument, so changes can reach it only through an object the fake still holds, such as the one
  // returned here.
  TPmParameters* GetAdrKeysDefinitions() override { NotFaked("GetAdrKeysDefinitions"); }
  bool GetIsRegistered() override { NotFaked("GetIsRegistered"); }
  String GetRegisterFileRef() override { NotFaked("GetRegisterFileRef"); }
  String GetRegisterKeptAt() override { NotFaked("GetRegisterKeptAt"); }
  TDateTime GetRegisterDate() override { NotFaked("GetRegisterDate"); }
  Integer GetReservationTerm() override { NotFaked("GetReservationTerm"); }
  String GetWWWAddress() override { NotFaked("GetWWWAddress"); }
  double GetVATAllowance() override { NotFaked("GetVATAllowance"); }
  Integer GetCheckDivisionOnBusOrder() override { NotFaked("GetCheckDivisionOnBusOrder"); }
  Integer GetCheckDivisionOnBusTransaction() override { NotFaked("GetCheckDivisionOnBusTransaction"); }
  Integer GetCheckDivisionOnBusProject() override { NotFaked("GetCheckDivisionOnBusProject"); }
  Integer GetCheckFirmOnBusOrder() override { NotFaked("GetCheckFirmOnBusOrder"); }
  Integer GetCheckFirmOnBusTransaction() override { NotFaked("GetCheckFirmOnBusTransaction"); }
  Integer GetCheckFirmOnBusProject() override { NotFaked("GetCheckFirmOnBusProject"); }
  bool GetProcessManagementOnStoreDocuments() override { NotFaked("GetProcessManagementOnStoreDocuments"); }
  bool GetProcessManagementOnReceivedOrders() override { NotFaked("GetProcessManagementOnReceivedOrders"); }
  bool GetProcessManagementOnIssuedOrders() override { NotFaked("GetProcessManagementOnIssuedOrders"); }
  bool GetProcessManagementOnGeneralReceivedOrders() override { NotFaked("GetProcessManagementOnGeneralReceivedOrders"); }
  bool GetProcessManagementOnGeneralIssuedOrders() override { NotFaked("GetProcessManagementOnGeneralIssuedOrders"); }
  bool GetProcessManagementOnOrdersGeneration() override { NotFaked("GetProcessManagementOnOrdersGeneration"); }
  bool GetCheckNegativeQuantityOnStoreAfterEditingOrDeletingStoreDocuments() override { NotFaked("GetCheckNegativeQuantityOnStoreAfterEditingOrDeletingStoreDocuments"); }
  bool GetCheckFirmInsolvency() override { NotFaked("GetCheckFirmInsolvency"); }
  bool GetCheckPersonInsolvency() override { NotFaked("GetCheckPersonInsolvency"); }
  bool GetCheckVATIdentNumberStatus() override { NotFaked("GetCheckVATIdentNumberStatus"); }
  // Getter and setter share no storage. A test that sets the viewed date and reads it back needs
  // both overridden over one field, and the wage date below is a separate pair that needs a field
  // of its own.
  TDateTime GetViewedDate() override { NotFaked("GetViewedDate"); }
  void SetViewedDate(TDateTime Value) override { NotFaked("SetViewedDate"); }
  TDateTime GetWageCommonViewedDate() override { NotFaked("GetWageCommonViewedDate"); }
  void SetWageCommonViewedDate(TDateTime Value) override { NotFaked("SetWageCommonViewedDate"); }
  IPtr<IInterface> GetSCMDataProvider() override { NotFaked("GetSCMDataProvider"); }
  TObject* GetOSTRELClipboardWraper() override { NotFaked("GetOSTRELClipboardWraper"); }
  bool ExistsLanguageTranslationDefForCLSID(const TGUID& ACLSID) override { NotFaked("ExistsLanguageTranslationDefForCLSID"); }
  void ClearLanguageTranslationDefsCache() override { NotFaked("ClearLanguageTranslationDefsCache"); }
  bool ExistsUserParamGroupForCLSID(const TGUID& ACLSID) override { NotFaked("ExistsUserParamGroupForCLSID"); }
  IPtr<IPmBusinessMonikerCollection> GetUserParamGroupsForCLSID(const TGUID& ACLSID) override { NotFaked("GetUserParamGroupsForCLSID"); }
  void ClearUserParamGroupsCache() override { NotFaked("ClearUserParamGroupsCache"); }
  // The parameter methods are independent of each other. Suppose a fake keeps a map and
  // SetParameterValue stores 3 for an ID: GetParameterValue returns 3 only if it reads that same
  // map, and ExistsSetParameter and GetAllSetParameters still raise until they are overridden to
  // read it too.
  Integer GetParameterValue(const TGUID& AParameterID) override { NotFaked("GetParameterValue"); }
  void SetParameterValue(const TGUID& AParameterID, Integer AValue) override { NotFaked("SetParameterValue"); }
  Integer GetDefaultParameterValue(const TGUID& AParameterID) override { NotFaked("GetDefaultParameterValue"); }
  bool ExistsSetParameter(const TGUID& AParameterID) override { NotFaked("ExistsSetParameter"); }
  IPtr<IPmList<String>> GetAllSetParameters() override { NotFaked("GetAllSetParameters"); }
  void ClearParametersCache() override { NotFaked("ClearParametersCache"); }
  // The variants for a company do not fall back to LoadProperties and its siblings. A fake with a
  // property store for the plain calls still raises here until these are overridden as well.
  void LoadPropertiesForCompany(const String& ASubKey, TPmParameters* AParams) override { NotFaked("LoadPropertiesForCompany"); }
  void SavePropertiesForCompany(const String& ASubKey, TPmParameters* AParams) override { NotFaked("SavePropertiesForCompany"); }
  void DeletePropertiesForCompany(const String& ASubKey) override { NotFaked("DeletePropertiesForCompany"); }
  void GetPropertiesNamesForCompany(const String& ASubKey, TStrings* ANames) override { NotFaked("GetPropertiesNamesForCompany"); }
  void SaveAdrKeysDefinitions() override { NotFaked("SaveAdrKeysDefinitions"); }
  IPtr<IInterface> GetCertSystemStores() override { NotFaked("GetCertSystemStores"); }
  String GetTAXIdentNumber() override { NotFaked("GetTAXIdentNumber"); }
  // The form without an argument and the form with a date both pass the same name to NotFaked, and
  // neither calls the other. Overriding one leaves the other raising, and hides it for calls
  // through the fake's own type.
  String GetCompanyVATIdentNumber() override { NotFaked("GetCompanyVATIdentNumber"); }
  String GetCompanyVATIdentNumber(TDateTime ADate) override { NotFaked("GetCompanyVATIdentNumber"); }
  bool GetIsTestConnection() override { NotFaked("GetIsTestConnection"); }
  // AAccessiblesIDs is an output string beside the bool result. It keeps the caller's value when
  // the stub raises, so an override should set it on each path whose result tells the caller to
  // read it.
  bool GetAccessibleSecurityObjects(const TGUID& AClassProgID, Integer AMask, String& AAccessiblesIDs) override { NotFaked("GetAccessibleSecurityObjects"); }
  void ClearAccessibleSecurityObjects(const TGUID& AClassProgID) override { NotFaked("ClearAccessibleSecurityObjects"); }
};

// A security point here holds no name, group or operations: the setters drop nothing into a field
// that the getters could read. A fake that is to be edited and then saved needs its own storage
// behind the Set_ and Get_ pairs.
template <>
struct TStub<IPmSecurityPoint> : IPmSecurityPoint {
  String GetID() override { NotFaked("GetID"); }
  void Delete() override { NotFaked("Delete"); }
  void Save() override { NotFaked("Save"); }
  String Get_Name() override { NotFaked("Get_Name"); }
  // The count and the indexed getter have to be faked together. With a count of 2 and no override
  // of Get_Operation, a loop over the operations raises on its first step; a count of 0 lets such
  // a loop end without calling it.
  Integer Get_OperationCount() override { NotFaked("Get_OperationCount"); }
  String Get_Operation(Integer AIndex) override { NotFaked("Get_Operation"); }
  void Set_Name(const String& AValue) override { NotFaked("Set_Name"); }
  void Set_OperationCount(Integer AValue) override { NotFaked("Set_OperationCount"); }
  void Set_Operation(Integer AIndex, const String& AValue) override { NotFaked("Set_Operation"); }
  Integer GetOperationID(const TGUID& AOperation) override { NotFaked("GetOperationID"); }
  String Get_GroupName() override { NotFaked("Get_GroupName"); }
  void Set_GroupName(const String& AValue) override { NotFaked("Set_GroupName"); }
};

// Classes, points and privileges are looked up here by string ID, while the access checks sit in
// IPmSecurityManager. Faking a definition therefore grants no right, and faking a right defines no
// class.
template <>
struct TStub<IPmSecurityDefinitionManager> : IPmSecurityDefinitionManager {
  // EnumFunc is not called before the raise. An override that returns without calling it stands
  // for an empty set; otherwise it has to pass EnumData on, as that is the caller's way to get its
  // own data into the callback.
  void EnumClasses(TPmSecurityEnumFuncClass EnumFunc, const IPtr<IInterface>& EnumData) override { NotFaked("EnumClasses"); }
  void EnumPoints(TPmSecurityEnumFuncClass EnumFunc, const IPtr<IInterface>& EnumData) override { NotFaked("EnumPoints"); }
  void EnumPrivileges(TPmSecurityEnumFuncClass EnumFunc, const IPtr<IInterface>& EnumData) override { NotFaked("EnumPrivileges"); }
  IPtr<IPmSecurityClass> CreateClass(const String& ClassID) override { NotFaked("CreateClass"); }
  IPtr<IPmSecurityClass> GetClass(const String& ClassID) override { NotFaked("GetClass"); }
  void GetMaskedOperations(const String& ClassID, Integer Mask, TStrings* Operations) override { NotFaked("GetMaskedOperations"); }
  IPtr<IPmSecurityPoint> CreatePoint(const String& PointID) override { NotFaked("CreatePoint"); }
  IPtr<IPmSecurityPoint> GetPoint(const String& PointID) override { NotFaked("GetPoint"); }
  void GetPointMaskedOperations(const String& PointID, Integer Mask, TStrings* Operations) override { NotFaked("GetPointMaskedOperations"); }
  IPtr<IPmSecurityPrivilege> CreatePrivilege(const String& PrivilegeID) override { NotFaked("CreatePrivilege"); }
  IPtr<IPmSecurityPrivilege> GetPrivilege(const String& PrivilegeID) override { NotFaked("GetPrivilege"); }
};

// A default of false from the checks below would look like a denied right, and true like a granted
// one, so a missing override could make a test pass for the wrong reason. Raising rules out both.
template <>
struct TStub<IPmSecurityManager> : IPmSecurityManager {
  void ChangePassword(const String& ALoginName, const String& AOldPassword, const String& ANewPassword) override { NotFaked("ChangePassword"); }
  // LoginID and LoggedUserName are outputs, and both stay as the caller passed them when this
  // raises. An override that returns true should fill them, because the bool alone does not say
  // who logged on.
  bool LogOn(const String& LoginName, const String& Password, TPmInteractiveLogin AInteractive, String& LoginID, String& LoggedUserName) override { NotFaked("LogOn"); }
  void LogOut(const String& LoginID) override { NotFaked("LogOut"); }
  // GetAccessMask is a separate call that this one does not consult. A fake serving both should
  // answer them from one stored mask, or a caller that reads the mask and then checks it may get
  // answers that contradict each other.
  bool AccessCheck(const String& LoginID, const String& ClassProgID, const String& ObjectProgID, Integer AccessMask) override { NotFaked("AccessCheck"); }
  bool PointAccessCheck(const String& LoginID, const String& PointProgID, Integer AccessMask) override { NotFaked("PointAccessCheck"); }
  bool PrivilegeCheck(const String& LoginID, const String& PrivilegeProgID) override { NotFaked("PrivilegeCheck"); }
  Integer GetAccessMask(const String& LoginID, const String& ClassProgID, const String& ObjectProgID) override { NotFaked("GetAccessMask"); }
  Integer GetPointAccessMask(const String& LoginID, const String& PointProgID) override { NotFaked("GetPointAccessMask"); }
  bool GetTableAcces(const String& LoginID, const String& TableName, bool IsExecute) override { NotFaked("GetTableAcces"); }
  void FreeMasksFromMemory(const String& LoginID, const String& ClassProgID) override { NotFaked("FreeMasksFromMemory"); }
  String GetUserID(const String& LoginID) override { NotFaked("GetUserID"); }
  String GetUserName(const String& UserID) override { NotFaked("GetUserName"); }
  String GetUserLoginName(const String& UserID) override { NotFaked("GetUserLoginName"); }
  String GetUserEMail(const String& UserID) override { NotFaked("GetUserEMail"); }
  String GetGroupName(const String& GroupID) override { NotFaked("GetGroupName"); }
  String GetObjectName(const String& AClassProgID, const String& AObjectProgID) override { NotFaked("GetObjectName"); }
  String GetWhyNotAccess(const String& LoginID, const String& ClassProgID, const String& ObjectProgID, Integer AccessMask) override { NotFaked("GetWhyNotAccess"); }
  String GetPointWhyNotAccess(const String& LoginID, const String& PointProgID, Integer AccessMask) override { NotFaked("GetPointWhyNotAccess"); }
  String GetAccessibleObjects(const String& LoginID, const String& ClassProgID, Integer Mask) override { NotFaked("GetAccessibleObjects"); }
  void GetUsers(TStrings* AStrings) override { NotFaked("GetUsers"); }
  void GetGroups(TStrings* AStrings) override { NotFaked("GetGroups"); }
  void GetUsersLoginNames(TStrings* AStrings) override { NotFaked("GetUsersLoginNames"); }
  String GetUserPhoneNumber(const String& UserID, Integer TelNumber) override { NotFaked("GetUserPhoneNumber"); }
  // Unlike LogOn, the result is a string and the user name is the single output, so an override of
  // LogOn cannot stand in for this one. LoggedUserName is unchanged when the stub raises.
  String VerifyUser(const String& LoginName, const String& APassword, TPmInteractiveLogin AInteractive, String& LoggedUserName) override { NotFaked("VerifyUser"); }
  void GetUsersNames(TStrings* AStrings) override { NotFaked("GetUsersNames"); }
};

// The test for a script and the run of it are separate calls. A fake whose HasScript answers false
// can leave Run raising, which then proves that the code under test does not run a script it was
// told is absent.
template <>
struct TStub<IPmScriptingEngine> : IPmScriptingEngine {
  bool IsAvailableScript(TPmScriptKind AScriptKind, const String& AScriptID) override { NotFaked("IsAvailableScript"); }
  Variant Run(TPmScriptKind AScriptKind, const String& AScriptID, const String& AHookName, const Variant& AParams) override { NotFaked("Run"); }
  // AParams is a non-const reference here, while Run takes it const. An override can thus hand
  // changed arguments back to the caller, and a fake of Run alone does not cover code that depends
  // on this.
  Variant Run1(TPmScriptKind AScriptKind, const String& AScriptID, const String& AHookName, Variant& AParams) override { NotFaked("Run1"); }
  bool HasScript(TPmScriptKind AScriptKind, const String& AScriptID, const String& AHookName) override { NotFaked("HasScript"); }
  Variant CreateScriptingArgs(TOpenArray AArgs) override { NotFaked("CreateScriptingArgs"); }
  void ClearCache(TPmScriptKind AScriptKind) override { NotFaked("ClearCache"); }
  String ScriptSignature(TPmScriptKind AScriptKind, const String& AScriptID, const String& AHookName) override { NotFaked("ScriptSignature"); }
  // AFilter is not called by the stub. An override that ignores it returns functions the caller
  // meant to leave out, so it should either apply the filter or hold a list that already fits.
  IPtr<IPmList<TScriptFunction>> GetScriptFuncs(TPmScriptKinds AKinds, const std::function<bool(const TScriptFunction&)>& AFilter) override { NotFaked("GetScriptFuncs"); }
};

