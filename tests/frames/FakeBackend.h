// Stand-ins of the host's context and company cache: every call answers a default; the tests
// override what they watch.
#pragma once

#include <stdexcept>

#include "backend/iPellam.h"
#include "backend/iObjectSpaces.h"
#include "backend/support/FakeBusinessStubs.h"

// Implements the whole of IPmContext, so a derived context compiles with just the overrides it
// needs. Returning {} gives nil for a smart pointer, false for a flag, zero for a number and an
// empty string.
class TFakeContextBase : public TImplements<TInterfacedObject, IPmContext> {
 public:
  // Throws where a default would mislead: a test that gets here by accident ends with "not faked"
  // and not with a nil pointer used somewhere later.
  IPtr<IPmRunEnvironment> GetRunEnvironment() override { throw std::logic_error("not faked"); }
  TGUID GetConnection() override { return {}; }
  String GetConnectionName() override { return {}; }
  IPtr<IPmCentralCache> GetCentralCache() override { return {}; }
  // Nil, so code that goes from the context to the company cache needs an override that supplies
  // one.
  IPtr<IPmCompanyCache> GetCompanyCache() override { return {}; }
  // Nil is a valid answer here, namely a context without an object space. Derived contexts that
  // have one override this.
  IPtr<IPmObjectSpace> GetObjectSpace() override { return {}; }
  // Stays false even after LogOn, which keeps no state.
  bool IsLogged() override { return {}; }
  // Gives nil and not a second fake, so a caller that goes on to use the clone needs an override.
  IPtr<IPmContext> Clone(TPmContextLevel ALevel) override { return {}; }
  IPtr<IPmContextualObject> CreateContextualObject(const TGUID& AClassId) override { return {}; }
  void ConnectOn(const TGUID& AConnection, const String& APassphrase) override { }
  void LogOn(const String& AUsername, const String& APassword, TPmInteractiveLogin AInteractive) override { }
  TNALVerification LogOnJWT(const String& AJWT) override { return {}; }
  TJWTAccessData NewJWTAccess(const IPtr<IPmJWTSetting>& AJWTSetting) override { return {}; }
  // False for every argument, this very context included.
  bool IsCompatibleWith(const IPtr<IPmContext>& AContext) override { return {}; }
  // Reports zero and runs nothing; the SQL text and the parameters are ignored.
  Integer SQLExecute(const String& ASQL, TPmParameters* AInputParams) override { return {}; }
  // AResult is not cleared either, so lines the caller left in it are still there afterwards. A
  // derived class that overrides just one of the two SQLSelect overloads hides the other for calls
  // through its own type.
  void SQLSelect(const String& ASQL, TStrings* AResult, TPmParameters* AInputParams) override { }
  void SQLSelect(const String& ASQL, TDataSet* AResult, TPmParameters* AInputParams) override { }
  IPtr<IPmApplicationContext> GetAppContext() override { return {}; }
};

// The company cache, which is also the object space the components see.
class TFakeCompanyCacheBase : public TImplements<TInterfacedObject, IPmCompanyCache, TStub<IPmObjectSpace>> {
 public:
  // The class is a company cache and, through TStub, an object space too, so a test can pass one
  // object for both roles.
  IPtr<IInterface> GetMaster() override { return {}; }
  IPtr<IPmSecurityDefinitionManager> GetSecurityDefinitionManager() override { throw std::logic_error("not faked"); }
  IPtr<IPmSecurityManager> GetSecurityManager() override { throw std::logic_error("not faked"); }
  // False by default, while SaveProperties below accepts any call and drops the data: the fake
  // does not tie the two together.
  bool CanSaveProperties() override { return {}; }
  void SaveProperties(const String& ASubKey, TPmParameters* AParams) override { }
  // AParams stays as passed, which to the caller looks like a store with nothing in it.
  void LoadProperties(const String& ASubKey, TPmParameters* AParams) override { }
  void DeleteProperties(const String& ASubKey) override { }
  // ANames is neither filled nor cleared.
  void GetPropertiesNames(const String& ASubKey, TStrings* ANames) override { }
  IPtr<IPmContext> CreateContext() override { return {}; }
  void ClearCaches() override { }
  void ClearCachedSites() override { }
  String GetLoginID() override { return {}; }
  // Empty unless overridden. A test that checks keys built from the user's ID has to supply one,
  // or it cannot tell whether the ID was used.
  String GetUserID() override { return {}; }
  String GetUserName() override { return {}; }
  String GetUserEMail() override { return {}; }
  // Answers false and shows AMessage nowhere, so a path that depends on true needs an override.
  // ReportAccessCheck behaves the same way.
  bool ReportPrivilegeCheck(const String& PrivilegeProgID, const String& AMessage) override { return {}; }
  // Nil, although this object is an object space itself; to use it as one, convert the cache
  // pointer.
  IPtr<IPmObjectSpace> GetCompanyObjectSpace() override { return {}; }
  IPtr<IPmObjectSpace> CreateObjectSpace() override { return {}; }
  bool ReportAccessCheck(const String& ClassProgID, const String& ObjectID, Integer AccessMask, const String& AMessage) override { return {}; }
  // The getters of business objects throw, since their callers would go straight on to use the
  // object returned.
  IPtr<IPmBusinessObject> GetGlobData() override { throw std::logic_error("not faked"); }
  IPtr<IPmBusinessObject> GetActualSiteData() override { throw std::logic_error("not faked"); }
  bool GetVATPayor() override { return {}; }
  // Zero, as for the other integer settings below; a test whose arithmetic depends on one of them
  // should override it with a distinct value.
  Integer GetDueTerm() override { return {}; }
  String GetAddressID() override { return {}; }
  IPtr<IPmBusinessObject> GetAddress() override { throw std::logic_error("not faked"); }
  String GetCountryID() override { return {}; }
  String GetCurrencyID() override { return {}; }
  String GetCountryCode() override { return {}; }
  String GetCurrencyCode() override { return {}; }
  Integer GetVATRounding() override { return {}; }
  Integer GetTotalRounding() override { return {}; }
  Integer GetTotalCashRounding() override { return {}; }
  String GetCompanyName() override { return {}; }
  String GetOrgIdentNumber() override { return {}; }
  String GetVATIdentNumber() override { return {}; }
  String GetEORIIdentNumber() override { return {}; }
  String GetLegalForm() override { return {}; }
  Integer GetBusOrdersUsage() override { return {}; }
  Integer GetBusTransactionsUsage() override { return {}; }
  Integer GetBusProjectsUsage() override { return {}; }
  Integer GetIncomeTypeUsage() override { return {}; }
  Integer GetExpenseTypeUsage() override { return {}; }
  // A plain nil pointer: nothing is allocated, so there is nothing to free.
  TPmParameters* GetAdrKeysDefinitions() override { return {}; }
  bool GetIsRegistered() override { return {}; }
  String GetRegisterFileRef() override { return {}; }
  String GetRegisterKeptAt() override { return {}; }
  // A value-initialized date, not today's, so results do not depend on the day the test runs.
  TDateTime GetRegisterDate() override { return {}; }
  Integer GetReservationTerm() override { return {}; }
  String GetWWWAddress() override { return {}; }
  double GetVATAllowance() override { return {}; }
  Integer GetCheckDivisionOnBusOrder() override { return {}; }
  Integer GetCheckDivisionOnBusTransaction() override { return {}; }
  Integer GetCheckDivisionOnBusProject() override { return {}; }
  Integer GetCheckFirmOnBusOrder() override { return {}; }
  Integer GetCheckFirmOnBusTransaction() override { return {}; }
  Integer GetCheckFirmOnBusProject() override { return {}; }
  bool GetProcessManagementOnStoreDocuments() override { return {}; }
  bool GetProcessManagementOnReceivedOrders() override { return {}; }
  bool GetProcessManagementOnIssuedOrders() override { return {}; }
  bool GetProcessManagementOnGeneralReceivedOrders() override { return {}; }
  bool GetProcessManagementOnGeneralIssuedOrders() override { return {}; }
  bool GetProcessManagementOnOrdersGeneration() override { return {}; }
  bool GetCheckNegativeQuantityOnStoreAfterEditingOrDeletingStoreDocuments() override { return {}; }
  bool GetCheckFirmInsolvency() override { return {}; }
  bool GetCheckPersonInsolvency() override { return {}; }
  bool GetCheckVATIdentNumberStatus() override { return {}; }
  TDateTime GetViewedDate() override { return {}; }
  // The value is dropped, so GetViewedDate still answers its default after a set. The wage date
  // below works the same way.
  void SetViewedDate(TDateTime Value) override { }
  TDateTime GetWageCommonViewedDate() override { return {}; }
  void SetWageCommonViewedDate(TDateTime Value) override { }
  IPtr<IInterface> GetSCMDataProvider() override { return {}; }
  TObject* GetOSTRELClipboardWraper() override { return {}; }
  bool ExistsLanguageTranslationDefForCLSID(const TGUID& ACLSID) override { return {}; }
  void ClearLanguageTranslationDefsCache() override { }
  bool ExistsUserParamGroupForCLSID(const TGUID& ACLSID) override { return {}; }
  // Throws, but ExistsUserParamGroupForCLSID answers false, so code that asks first does not get
  // here.
  IPtr<IPmBusinessMonikerCollection> GetUserParamGroupsForCLSID(const TGUID& ACLSID) override { throw std::logic_error("not faked"); }
  void ClearUserParamGroupsCache() override { }
  Integer GetParameterValue(const TGUID& AParameterID) override { return {}; }
  // Keeps nothing: GetParameterValue still gives zero and ExistsSetParameter still false after the
  // call.
  void SetParameterValue(const TGUID& AParameterID, Integer AValue) override { }
  Integer GetDefaultParameterValue(const TGUID& AParameterID) override { return {}; }
  bool ExistsSetParameter(const TGUID& AParameterID) override { return {}; }
  // Throws instead of giving an empty list, so a test that enumerates the parameters has to supply
  // its own.
  IPtr<IPmList<String>> GetAllSetParameters() override { throw std::logic_error("not faked"); }
  void ClearParametersCache() override { }
  // Leaves AParams alone and the save below discards its input, so a round trip needs both
  // overridden, as a recording cache does.
  void LoadPropertiesForCompany(const String& ASubKey, TPmParameters* AParams) override { }
  void SavePropertiesForCompany(const String& ASubKey, TPmParameters* AParams) override { }
  void DeletePropertiesForCompany(const String& ASubKey) override { }
  void GetPropertiesNamesForCompany(const String& ASubKey, TStrings* ANames) override { }
  void SaveAdrKeysDefinitions() override { }
  IPtr<IInterface> GetCertSystemStores() override { return {}; }
  String GetTAXIdentNumber() override { return {}; }
  String GetCompanyVATIdentNumber() override { return {}; }
  // An overload of the getter above; overriding only one of them in a derived class hides the
  // other there.
  String GetCompanyVATIdentNumber(TDateTime ADate) override { return {}; }
  bool GetIsTestConnection() override { return {}; }
  // The output string keeps whatever the caller put in, so only the false result is meaningful.
  bool GetAccessibleSecurityObjects(const TGUID& AClassProgID, Integer AMask, String& AAccessiblesIDs) override { return {}; }
  void ClearAccessibleSecurityObjects(const TGUID& AClassProgID) override { }
  IPtr<IPmApplicationContext> GetAppContext() override { return {}; }
};
