// The working context's contracts: the three functions over fake contexts and caches, and
// the records. The fakes implement every operation, so the declarations are checked too.
#include <gtest/gtest.h>

#include "backend/iPellam.h"
#include "backend/support/CallLog.h"
#include "sys/system/Strings.h"

namespace {

// Marked noreturn so that methods with a result can consist of this call alone, without a return
// statement. An unexpected call to such a method raises, whereas most void operations in these
// fakes have empty bodies and pass unnoticed.
[[noreturn]] void NotUsed() { throw EAbstractError(); }

// The name records how an object came about: caches add ".context" and Clone adds ".clone" with
// the level. Tests compare that name instead of pointers to learn which object they were given.
class TFakePmContext : public TImplements<TInterfacedObject, IPmContext, IPmContextSetup> {
  PM_CLASS_INLINE(TFakePmContext, u"TFakePmContext", TImplements<TInterfacedObject, IPmContext, IPmContextSetup>)
 public:
  // This constructor leaves fLog null, so Setup, which writes through it, must not be called on an
  // object built this way.
  TFakePmContext() = default;
  TFakePmContext(TCallLog* log, std::string name, bool hasSetup) : HasSetup(hasSetup), fLog(log), fName(std::move(name)) {}
  bool GetInterface(const TGUID& iid, void** obj) override {
    // The class always implements IPmContextSetup, but with HasSetup off it denies it when
    // queried. One class can thus play both a context that can be set up and one that cannot.
    if (iid == IPmContextSetup::IID && !HasSetup) return false;
    return inherited::GetInterface(iid, obj);
  }
  IPtr<IPmRunEnvironment> GetRunEnvironment() override { NotUsed(); }
  TGUID GetConnection() override { NotUsed(); }
  // This is the one getter here that answers, and it is how the tests read the fake's name through
  // the plain IPmContext interface.
  String GetConnectionName() override { return UTF8ToString(fName); }
  IPtr<IPmCentralCache> GetCentralCache() override { NotUsed(); }
  IPtr<IPmCompanyCache> GetCompanyCache() override { NotUsed(); }
  IPtr<IPmObjectSpace> GetObjectSpace() override { NotUsed(); }
  bool IsLogged() override { NotUsed(); }
  // The clone shares the log and copies HasSetup, so a context without setup yields clones without
  // it. The level is appended as a number: "ctx" cloned at level 1 is named "ctx.clone1".
  IPtr<IPmContext> Clone(TPmContextLevel ALevel) override { return IPtr<IPmContext>(::New<TFakePmContext>(fLog, fName + ".clone" + std::to_string(ALevel), HasSetup)); }
  IPtr<IPmContextualObject> CreateContextualObject(const TGUID& AClassId) override { NotUsed(); }
  void ConnectOn(const TGUID& AConnection, const String& APassphrase) override {}
  void LogOn(const String& AUsername, const String& APassword, TPmInteractiveLogin AInteractive) override {}
  TNALVerification LogOnJWT(const String& AJWT) override { NotUsed(); }
  TJWTAccessData NewJWTAccess(const IPtr<IPmJWTSetting>& AJWTSetting) override { NotUsed(); }
  bool IsCompatibleWith(const IPtr<IPmContext>& AContext) override { NotUsed(); }
  Integer SQLExecute(const String& ASQL, TPmParameters* AInputParams) override { NotUsed(); }
  // The two overloads differ only in the type of the result container. With override on each, the
  // compiler rejects either one if its signature drifts from the interface.
  void SQLSelect(const String& ASQL, TStrings* AResult, TPmParameters* AInputParams) override {}
  void SQLSelect(const String& ASQL, TDataSet* AResult, TPmParameters* AInputParams) override {}
  IPtr<IPmApplicationContext> GetAppContext() override { NotUsed(); }
  void Reserved1() override {}
  // The line holds both the name and the id, so a test can tell whether the clone or its source
  // was set up, and with which id.
  void Setup(const TGUID& AId) override { fLog->Add(fName + ".Setup " + Narrow(GUIDToString(AId))); }
  // Read at each interface query, so changing it takes effect on the next query, not just at
  // construction.
  bool HasSetup = true;

 private:
  // Borrowed, not owned: the log is a local of the test and has to outlive each context that
  // writes to it.
  TCallLog* fLog = nullptr;
  std::string fName;
};

#define PM_FAKE_CACHE(Cls, ...)                                                        \
  class Cls : public TImplements<TInterfacedObject, __VA_ARGS__> {                    \
    PM_CLASS_INLINE(Cls, u## #Cls, TImplements<TInterfacedObject, __VA_ARGS__>)        \
   public:                                                                            \
    Cls() = default;                                                                  \
    Cls(TCallLog* log, std::string name) : fLog(log), fName(std::move(name)) {}       \
    PM_FAKE_CACHE_BODY                                                                \
   private:                                                                           \
    TCallLog* fLog = nullptr;                                                         \
    std::string fName;                                                                \
  };

// It offers the central interface and not the company one, which makes it the case where callers
// must fall back. Of the operations with a result only CreateContext answers; the others raise.
class TFakeCentralCache : public TImplements<TInterfacedObject, IPmCentralCache> {
  PM_CLASS_INLINE(TFakeCentralCache, u"TFakeCentralCache", TImplements<TInterfacedObject, IPmCentralCache>)
 public:
  TFakeCentralCache() = default;
  TFakeCentralCache(TCallLog* log, std::string name) : fLog(log), fName(std::move(name)) {}
  IPtr<IPmSecurityDefinitionManager> GetSecurityDefinitionManager() override { NotUsed(); }
  IPtr<IPmSecurityManager> GetSecurityManager() override { NotUsed(); }
  bool CanSaveProperties() override { NotUsed(); }
  void SaveProperties(const String& ASubKey, TPmParameters* AParams) override {}
  void LoadProperties(const String& ASubKey, TPmParameters* AParams) override {}
  void DeleteProperties(const String& ASubKey) override {}
  void ClearCachedSites() override {}
  // The context carries the cache's name, so "central" yields "central.context" and the test can
  // see which cache was asked. It shares this cache's log and supports setup.
  IPtr<IPmContext> CreateContext() override { return IPtr<IPmContext>(::New<TFakePmContext>(fLog, fName + ".context", true)); }
  IPtr<IInterface> GetMaster() override { NotUsed(); }
  TGUID GetConnection() override { NotUsed(); }
  void SetConnection(const TGUID& Value) override {}
  String GetConnectionPassphrase() override { NotUsed(); }
  void SetConnectionPassphrase(const String& AValue) override {}
  IPtr<IPmObjectSpace> GetCentralObjectSpace() override { NotUsed(); }
  IPtr<IPmObjectSpace> CreateObjectSpace() override { NotUsed(); }
  // Since this raises, code under test that holds only a central cache cannot quietly get at a
  // company cache through it.
  IPtr<IPmCompanyCache> GetCompanyCache(const String& LoginID) override { NotUsed(); }
  String GetUserName(const String& UserID) override { NotUsed(); }
  String GetUserEMail(const String& UserID) override { NotUsed(); }
  String GetUserInfo(const String& UserID) override { NotUsed(); }
  TStrings* GetUserNames() override { NotUsed(); }
  TStrings* GetUserInfos() override { NotUsed(); }
  String GetDayInfo(TDateTime ADate) override { NotUsed(); }
  String GetConnectionName() override { NotUsed(); }
  bool GetActiveScriptsList(TStrings* AScriptsList, TStrings* AErrorList) override { NotUsed(); }
  void GetActivePackagesList(TPmParametersList* APackagesList) override {}
  void GetNotActivePackagesList(TPmParametersList* APackagesList) override {}
  void AddExportedPackagesToZip(const IPtr<IPmZipFile>& AZipFile) override {}
  IPtr<IPmScriptingEngine> GetScriptEngine() override { NotUsed(); }
  void SetIsSupporting() override {}
  bool IsSupporting() override { NotUsed(); }

 private:
  TCallLog* fLog = nullptr;
  std::string fName;
};

// Of the operations with a result, CreateContext and GetUserID answer, and these are the two that
// the cache tests rely on. A test that needs another one must give it a body first, because the
// rest raise.
class TFakeCompanyCache : public TImplements<TInterfacedObject, IPmCompanyCache> {
  PM_CLASS_INLINE(TFakeCompanyCache, u"TFakeCompanyCache", TImplements<TInterfacedObject, IPmCompanyCache>)
 public:
  TFakeCompanyCache() = default;
  TFakeCompanyCache(TCallLog* log, std::string name) : fLog(log), fName(std::move(name)) {}
  // Answers the central cache's interface with this one too.
  bool GetInterface(const TGUID& iid, void** obj) override {
    // Without AlsoCentral the query goes on to the base class. With it, the pointer handed out
    // belongs to a second object, so the two interfaces lead to caches with different names and a
    // test can tell which one was used.
    if (iid == IPmCentralCache::IID && AlsoCentral) return AlsoCentral->GetInterface(iid, obj);
    return inherited::GetInterface(iid, obj);
  }
  // Null unless a test sets it after construction. This cache then shares ownership, which keeps
  // the central one alive for as long as the company cache lives.
  IPtr<TFakeCentralCache> AlsoCentral;
  IPtr<IInterface> GetMaster() override { NotUsed(); }
  IPtr<IPmSecurityDefinitionManager> GetSecurityDefinitionManager() override { NotUsed(); }
  IPtr<IPmSecurityManager> GetSecurityManager() override { NotUsed(); }
  bool CanSaveProperties() override { NotUsed(); }
  void SaveProperties(const String& ASubKey, TPmParameters* AParams) override {}
  void LoadProperties(const String& ASubKey, TPmParameters* AParams) override {}
  void DeleteProperties(const String& ASubKey) override {}
  void GetPropertiesNames(const String& ASubKey, TStrings* ANames) override {}
  // Named in the same way as the central cache's contexts, so the prefix alone tells the two
  // sources apart.
  IPtr<IPmContext> CreateContext() override { return IPtr<IPmContext>(::New<TFakePmContext>(fLog, fName + ".context", true)); }
  void ClearCaches() override {}
  void ClearCachedSites() override {}
  String GetLoginID() override { NotUsed(); }
  // Differs from the supervisor's id, so a comparison shows which branch of GetCurrentUserID was
  // taken.
  String GetUserID() override { return u"USER01"; }
  String GetUserName() override { NotUsed(); }
  String GetUserEMail() override { NotUsed(); }
  bool ReportPrivilegeCheck(const String& PrivilegeProgID, const String& AMessage) override { NotUsed(); }
  IPtr<IPmObjectSpace> GetCompanyObjectSpace() override { NotUsed(); }
  IPtr<IPmObjectSpace> CreateObjectSpace() override { NotUsed(); }
  bool ReportAccessCheck(const String& ClassProgID, const String& ObjectID, Integer AccessMask, const String& AMessage) override { NotUsed(); }
  IPtr<IPmBusinessObject> GetGlobData() override { NotUsed(); }
  IPtr<IPmBusinessObject> GetActualSiteData() override { NotUsed(); }
  bool GetVATPayor() override { NotUsed(); }
  Integer GetDueTerm() override { NotUsed(); }
  String GetAddressID() override { NotUsed(); }
  IPtr<IPmBusinessObject> GetAddress() override { NotUsed(); }
  String GetCountryID() override { NotUsed(); }
  String GetCurrencyID() override { NotUsed(); }
  String GetCountryCode() override { NotUsed(); }
  String GetCurrencyCode() override { NotUsed(); }
  Integer GetVATRounding() override { NotUsed(); }
  Integer GetTotalRounding() override { NotUsed(); }
  Integer GetTotalCashRounding() override { NotUsed(); }
  String GetCompanyName() override { NotUsed(); }
  String GetOrgIdentNumber() override { NotUsed(); }
  String GetVATIdentNumber() override { NotUsed(); }
  String GetEORIIdentNumber() override { NotUsed(); }
  String GetLegalForm() override { NotUsed(); }
  Integer GetBusOrdersUsage() override { NotUsed(); }
  Integer GetBusTransactionsUsage() override { NotUsed(); }
  Integer GetBusProjectsUsage() override { NotUsed(); }
  Integer GetIncomeTypeUsage() override { NotUsed(); }
  Integer GetExpenseTypeUsage() override { NotUsed(); }
  TPmParameters* GetAdrKeysDefinitions() override { NotUsed(); }
  bool GetIsRegistered() override { NotUsed(); }
  String GetRegisterFileRef() override { NotUsed(); }
  String GetRegisterKeptAt() override { NotUsed(); }
  TDateTime GetRegisterDate() override { NotUsed(); }
  Integer GetReservationTerm() override { NotUsed(); }
  String GetWWWAddress() override { NotUsed(); }
  double GetVATAllowance() override { NotUsed(); }
  Integer GetCheckDivisionOnBusOrder() override { NotUsed(); }
  Integer GetCheckDivisionOnBusTransaction() override { NotUsed(); }
  Integer GetCheckDivisionOnBusProject() override { NotUsed(); }
  Integer GetCheckFirmOnBusOrder() override { NotUsed(); }
  Integer GetCheckFirmOnBusTransaction() override { NotUsed(); }
  Integer GetCheckFirmOnBusProject() override { NotUsed(); }
  bool GetProcessManagementOnStoreDocuments() override { NotUsed(); }
  bool GetProcessManagementOnReceivedOrders() override { NotUsed(); }
  bool GetProcessManagementOnIssuedOrders() override { NotUsed(); }
  bool GetProcessManagementOnGeneralReceivedOrders() override { NotUsed(); }
  bool GetProcessManagementOnGeneralIssuedOrders() override { NotUsed(); }
  bool GetProcessManagementOnOrdersGeneration() override { NotUsed(); }
  bool GetCheckNegativeQuantityOnStoreAfterEditingOrDeletingStoreDocuments() override { NotUsed(); }
  bool GetCheckFirmInsolvency() override { NotUsed(); }
  bool GetCheckPersonInsolvency() override { NotUsed(); }
  bool GetCheckVATIdentNumberStatus() override { NotUsed(); }
  TDateTime GetViewedDate() override { NotUsed(); }
  // The value is dropped and the matching getter raises, so a test that wants to read back a date
  // has to add storage first. The same holds for the wage date and the parameter values below.
  void SetViewedDate(TDateTime Value) override {}
  TDateTime GetWageCommonViewedDate() override { NotUsed(); }
  void SetWageCommonViewedDate(TDateTime Value) override {}
  IPtr<IInterface> GetSCMDataProvider() override { NotUsed(); }
  TObject* GetOSTRELClipboardWraper() override { NotUsed(); }
  bool ExistsLanguageTranslationDefForCLSID(const TGUID& ACLSID) override { NotUsed(); }
  void ClearLanguageTranslationDefsCache() override {}
  bool ExistsUserParamGroupForCLSID(const TGUID& ACLSID) override { NotUsed(); }
  IPtr<IPmBusinessMonikerCollection> GetUserParamGroupsForCLSID(const TGUID& ACLSID) override { NotUsed(); }
  void ClearUserParamGroupsCache() override {}
  Integer GetParameterValue(const TGUID& AParameterID) override { NotUsed(); }
  void SetParameterValue(const TGUID& AParameterID, Integer AValue) override {}
  Integer GetDefaultParameterValue(const TGUID& AParameterID) override { NotUsed(); }
  bool ExistsSetParameter(const TGUID& AParameterID) override { NotUsed(); }
  IPtr<IPmList<String>> GetAllSetParameters() override { NotUsed(); }
  void ClearParametersCache() override {}
  void LoadPropertiesForCompany(const String& ASubKey, TPmParameters* AParams) override {}
  void SavePropertiesForCompany(const String& ASubKey, TPmParameters* AParams) override {}
  void DeletePropertiesForCompany(const String& ASubKey) override {}
  void GetPropertiesNamesForCompany(const String& ASubKey, TStrings* ANames) override {}
  void SaveAdrKeysDefinitions() override {}
  IPtr<IInterface> GetCertSystemStores() override { NotUsed(); }
  String GetTAXIdentNumber() override { NotUsed(); }
  // Both overloads, with and without a date, are declared here because declaring just one would
  // hide the other from calls made through this class.
  String GetCompanyVATIdentNumber() override { NotUsed(); }
  String GetCompanyVATIdentNumber(TDateTime ADate) override { NotUsed(); }
  bool GetIsTestConnection() override { NotUsed(); }
  bool GetAccessibleSecurityObjects(const TGUID& AClassProgID, Integer AMask, String& AAccessiblesIDs) override { NotUsed(); }
  void ClearAccessibleSecurityObjects(const TGUID& AClassProgID) override {}

 private:
  TCallLog* fLog = nullptr;
  std::string fName;
};

// A company cache that answers as a central cache too.
IPtr<IInterface> Both(TCallLog* log) {
  // The local pointer holds a reference while the second cache is attached. The returned pointer
  // takes its own before the local one is released, so the object survives the return.
  IPtr<TFakeCompanyCache> cache(::New<TFakeCompanyCache>(log, "both"));
  cache->AlsoCentral = ::New<TFakeCentralCache>(log, "central");
  // The cast chooses which of the object's interfaces is handed out as IInterface; the receiver
  // has to query for the central one, which goes through the override of GetInterface.
  return IPtr<IInterface>(static_cast<IPmCompanyCache*>(cache.get()));
}

// A null context becomes "<nil>" instead of being dereferenced, so cases that expect no context
// fit the same table as the others.
std::string NameOf(const IPtr<IPmContext>& c) { return c ? Narrow(c->GetConnectionName()) : "<nil>"; }

}  // namespace

TEST(PmContexts, ContextFromCacheAsksTheCompanyCacheFirst) {
  // Declared before the cases because they hold objects with its address, and locals are destroyed
  // in reverse order.
  TCallLog log;
  // Pairs a cache with the name of the context expected from it, "<nil>" meaning that none is
  // created.
  struct Case {
    IPtr<IInterface> cache;
    std::string context;
  };
  // The third row decides the order: that object answers to both interfaces, and asking the
  // central one first would give "central.context". The last two rows show that an object which is
  // no cache, and a null, give a null context instead of raising.
  const Case cases[] = {
      {IPtr<IInterface>(static_cast<IPmCompanyCache*>(::New<TFakeCompanyCache>(&log, "company"))), "company.context"},
      {IPtr<IInterface>(static_cast<IPmCentralCache*>(::New<TFakeCentralCache>(&log, "central"))), "central.context"},
      {Both(&log), "both.context"},
      {IPtr<IInterface>(static_cast<IPmContext*>(::New<TFakePmContext>(&log, "ctx", true))), "<nil>"},
      {nullptr, "<nil>"},
  };
  for (const Case& c : cases) EXPECT_EQ(NameOf(CreateContextFromCache(c.cache)), c.context);
}

TEST(PmContexts, CurrentUserIsTheCompanyCachesOrTheSupervisor) {
  TCallLog log;
  EXPECT_EQ(GetCurrentUserID(IPtr<IInterface>(static_cast<IPmCompanyCache*>(::New<TFakeCompanyCache>(&log, "c")))),
            u"USER01");
  // The company cache's user wins even though the central interface is available too.
  EXPECT_EQ(GetCurrentUserID(Both(&log)), u"USER01");
  // With no company cache to name a user, the answer is a fixed supervisor id. It cannot have come
  // from the fake, whose user operations all raise.
  EXPECT_EQ(GetCurrentUserID(IPtr<IInterface>(static_cast<IPmCentralCache*>(::New<TFakeCentralCache>(&log, "c")))),
            u"SUPER00000");
  // Null is refused here, unlike in CreateContextFromCache, which answers it with null.
  EXPECT_THROW(GetCurrentUserID(nullptr), EAssertionFailed);
}

TEST(PmContexts, CompanyCloneIsSetUpByTheHost) {
  TCallLog log;
  IPtr<IPmContext> context(::New<TFakePmContext>(&log, "ctx", true));
  // Two steps happen inside: the source is cloned at level 1, then Setup is called on the clone
  // through IPmContextSetup.
  IPtr<IPmContext> clone = CloneCompanyContext(context);
  EXPECT_EQ(NameOf(clone), "ctx.clone1");
  // The log must hold exactly this one line. A second line, or one starting with "ctx.Setup",
  // would mean that the clone was set up twice or that the source was touched.
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"ctx.clone1.Setup {C01BD842-03C4-11D3-A0FC-006008ABDC8E}"}));
  EXPECT_THROW(CloneCompanyContext(nullptr), EAssertionFailed);
  IPtr<IPmContext> bare(::New<TFakePmContext>(&log, "bare", false));
  // Clone copies the switched-off HasSetup, so neither the source nor its clone answers to
  // IPmContextSetup. The failed cast raises, and the caller never receives a clone that was not
  // set up.
  EXPECT_THROW(CloneCompanyContext(bare), EIntfCastError);
}

TEST(PmContexts, AccessDataHasARefreshPartOnlyWhenGiven) {
  TJWTAccessData two = TJWTAccessData::Create(u"a", 10);
  EXPECT_EQ(two.fAccess.fToken, u"a");
  EXPECT_EQ(two.fAccess.fExpiration, 10);
  // The form with two arguments leaves the refresh part absent rather than present with an empty
  // token, so callers must test for it before reading.
  EXPECT_FALSE(two.fRefresh.GetIsJust());
  TJWTAccessData four = TJWTAccessData::Create(u"a", 10, u"r", 20);
  // ASSERT stops the test here if the part is missing, because the lines below read fValue, which
  // means something only when it is present.
  ASSERT_TRUE(four.fRefresh.GetIsJust());
  EXPECT_EQ(four.fRefresh.fValue.fToken, u"r");
  EXPECT_EQ(four.fRefresh.fValue.fExpiration, 20);
  // The set is packed into an integer with one bit per member: two members give bits 0 and 3, that
  // is 1 + 8 = 9. The members' bit positions are thus part of the contract, and reordering them
  // would change the number.
  EXPECT_EQ(SiteContainerStatusOf({scActive, scPushed}), 0b1001);
  // The empty braces supply no value, so the number has to come from the record's own default.
  EXPECT_EQ(TPmSiteRequestMessage{}.Msg, 1690u);
}
