// The host's backend contracts: the service that runs commands, the context of a run,
// the session behind it, the connection, the prepared SQL command, and the application
// context's class factory (nothing in the system implements them); then the working
// context of the data and visual layers with its caches and sites.
#pragma once

#include "backend/Backend.Env.h"
#include "backend/Backend.Rc.h"
#include "backend/iTCPComm.h"
#include "runtime/Core.Types.h"
#include "runtime/iAppContext.h"
#include "backend/iClassFactory.h"
#include "sys/system/Interfaces.h"
#include "sys/system/Method.h"
#include "persistence/ujwt.h"

struct ICmd;
struct IMsg;
struct ISession;
struct IPmProfiler;
struct IPmServerLockParameters;
class TPmRowBuffer;
class TPmMultiRowsBuffer;
class TPmRowBufferStructure;
class TPmInputRowBuffer;
class TPmPersistSQLClassDescriptor;
class TPmBOExtraFieldsDescriptor;

// The ordinals follow the order of writing, from 0 for taReadCommited to 5 for taBackup. A value
// inserted in the middle would renumber the ones after it, and a host built with the old numbering
// would start the wrong kind of transaction.
enum TPmTransactionType : uint8_t {
  taReadCommited,
  taReadCommitedReadonly,
  taRepeatableRead,
  taRepeatableReadReadOnly,
  taSerializable,
  taBackup
};

// The session and connection on whose behalf a command runs.
struct TSessionConnectionItem {
  // Create fills the record by position, so the order of the fields matters. Swapping Passphrase
  // and ClientIdentifier, both of type String, would still compile and put each value in the wrong
  // field.
  TGUID SessionID{};
  TGUID ID{};
  bool ServiceMode = false;
  // Travels as given (the transport is the host's); never logged or put in an error text.
  String Passphrase;
  String ClientIdentifier;
  bool IsSupporting = false;

  // Fills the fields and makes a new SessionID.
  static TSessionConnectionItem Create(const TGUID& id, bool serviceMode, const String& passphrase,
                                       const String& clientIdentifier, bool isSupporting);
  void Serialize(const IPtr<IPmTCPWriter>& writer) const;
  // Overwrites all six fields, SessionID included, so an ID made by Create is replaced with the
  // one that was sent. If a read throws midway, the fields already read keep their new values.
  void Deserialize(const IPtr<IPmTCPReader>& reader);
  static void SerializeTo(const IPtr<IPmTCPWriter>& writer, const TSessionConnectionItem& item);
  static TSessionConnectionItem DeserializeFrom(const IPtr<IPmTCPReader>& reader);
};

struct IPmSQLCommand : IInterface {
  static constexpr TGUID IID = "{5829E961-D05E-11D1-950D-0000E8D78F59}"_guid;
  virtual bool GetEOF() = 0;
  virtual bool GetOpened() = 0;
  virtual String GetSQL() = 0;
  virtual void SetSQL(const String& sql) = 0;
  virtual void Close() = 0;
  virtual bool Load(const String& objId, TPmRowBuffer* row) = 0;
  // Runs the statement with the parameters; a select opens its cursor for Fetch/Next.
  virtual void Execute(TPmRowBuffer* params, TPmMultiRowsBuffer* rows) = 0;
  virtual void PrepareStructure(TPmRowBufferStructure* structure, TPmRowBuffer* params) = 0;
  virtual bool GetIsSelectSQL() = 0;
  virtual void Fetch(TPmMultiRowsBuffer* rows) = 0;
  virtual bool Next() = 0;
  virtual void BindServerInputParams(TPmInputRowBuffer* params) = 0;
  virtual String GetSQLCommandID() = 0;
  virtual bool Test(const String& objId) = 0;
  virtual bool Delete(const String& objId, Integer version) = 0;
  virtual void Insert(TPmRowBuffer* row) = 0;
  virtual bool Save(TPmRowBuffer* row) = 0;
  virtual Integer GetObjectCount() = 0;
  virtual Integer RowsAffected() = 0;
  virtual void ClearInputParametersIndexCache() = 0;
};

using TSQLCommandPair = TPair<bool, IPtr<IPmSQLCommand>>;
// Gives the SQL text of a command the session prepares; sets dependsOnValues when the
// text holds values of the request (then it is not to be shared by name alone).
using TSQLTextFactory = std::function<String(bool& dependsOnValues)>;

// An open SQL command that a session keeps between commands.
struct THoldSQLCommand {
  TGUID PersistClassId{};
  Integer Code = 0;
  TMaybe<String> ObjId;
  TSQLCommandPair SQLCommand;
  static THoldSQLCommand Create(const TGUID& persistClassId, Integer code, const TMaybe<String>& objId,
                                const TSQLCommandPair& sqlCommand) {
    // The values go in by position, in the order the fields are declared. The pair carries its
    // IPtr along, so the record refers to the same command object as the caller's pair.
    return THoldSQLCommand{persistClassId, code, objId, sqlCommand};
  }
};

struct IService : IInterface {
  static constexpr TGUID IID = "{7D0172D7-08D0-498E-AE34-31E3896A9F49}"_guid;
  // The connection is passed by non-const reference and may be empty. The called service can fill,
  // replace or clear it, so a caller must read it again after the call rather than use an earlier
  // copy.
  virtual IPtr<IMsg> Execute(const IPtr<ICmd>& cmd, TMaybe<TSessionConnectionItem>& connection) = 0;
};

struct IContext : IInterface {
  static constexpr TGUID IID = "{51E8756C-A655-4700-8A8A-DCC66627ED67}"_guid;
  virtual IPtr<IEnv> GetEnv() = 0;
  // Gives back a context, so the caller should carry on with the returned one and not assume that
  // this one now has the other environment.
  virtual IPtr<IContext> WithEnv(const IPtr<IEnv>& env) = 0;
  // The keys of entities the client holds: an IPmHashSet<String> (declared where the
  // platform collections are seen).
  virtual IPtr<IInterface> GetCachedKeys() = 0;
  virtual IPtr<ISession> GetSession() = 0;
  // Holds a place in the virtual table, so that ReleaseSession stays the sixth method of the
  // interface. The signature is a placeholder, so it must not be called.
  virtual void Reserved5() = 0;
  virtual void ReleaseSession() = 0;
};

// The database connection of a session.
struct IPmDBConnection : IInterface {
  static constexpr TGUID IID = "{0C6A7F1E-5B2D-4E37-9C8A-3E1F2D4B6A01}"_guid;
  // The number in a reserved name is the method's place in this interface, counted from 1: Commit
  // is third, Rollback fourth, then comes Reserved5. Removing or moving an entry would send later
  // calls to the wrong method of the host.
  virtual void Reserved1() = 0;
  // The type is chosen here once; Commit and Rollback take no argument, so they apply to whatever
  // transaction the connection has open. InTransaction lets a caller find out before starting or
  // ending one.
  virtual void StartTransaction(TPmTransactionType type) = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual void Reserved5() = 0;
  virtual void Reserved6() = 0;
  virtual bool InTransaction() = 0;
  virtual void Reserved8() = 0;
  virtual void Reserved9() = 0;
  virtual void SetClientIdentifier(const String& identifier) = 0;
  virtual void Reserved11() = 0;
  virtual void Reserved12() = 0;
  virtual void Reserved13() = 0;
  virtual String GetDatabaseVersion() = 0;
};

// The client information of a session's connection information.
struct IPmClientInfo : IInterface {
  static constexpr TGUID IID = "{0C6A7F1E-5B2D-4E37-9C8A-3E1F2D4B6A02}"_guid;
  virtual void Reserved1() = 0;
  virtual UInt64 GetClientPID() = 0;
  virtual void Reserved3() = 0;
  virtual String GetUserName() = 0;
  virtual String GetMachineName() = 0;
};

struct IPmConnectionInfo : IInterface {
  static constexpr TGUID IID = "{0C6A7F1E-5B2D-4E37-9C8A-3E1F2D4B6A03}"_guid;
  virtual IPtr<IPmClientInfo> GetClientInfo() = 0;
  virtual void Reserved2() = 0;
  virtual String GetLoginUserName() = 0;
};

// Commands reach the database through this object, which also keeps SQL commands between calls.
// The server context and the repository are typed as plain IInterface, so the caller has to query
// them for the interface it needs and handle a failed query.
struct ISession : IInterface {
  static constexpr TGUID IID = "{7A13934A-0CC2-4559-A29A-9469CD2F9CEA}"_guid;
  virtual void Reserved1() = 0;
  // Supports IPmServerContext (backend/uServerLock.h).
  virtual IPtr<IInterface> GetServerContext() = 0;
  virtual IPtr<IPmConnectionInfo> GetConnectionInfo() = 0;
  virtual void Reserved4() = 0;
  virtual IPtr<IPmProfiler> GetProfiler() = 0;
  virtual void Reserved6() = 0;
  virtual IPtr<IInterface> GetRepository() = 0;
  virtual IPtr<IPmDBConnection> GetConnection() = 0;
  // Descriptors, prepared and held commands, object IDs and databases: reached by the
  // entity, action and database commands.
  virtual IPtr<IRc<TPmPersistSQLClassDescriptor>> GetSQLClassDescriptor(const TGUID& persistClassId) = 0;
  virtual IPtr<IRc<TPmBOExtraFieldsDescriptor>> GetExtraFieldsDescriptor(const TGUID& persistClassId) = 0;
  // The text comes from a callback, which lets the session ask for it when it has a command to
  // prepare. Example: if the factory wrote the value 5 into the text and the command were shared
  // by key alone, a later request for 7 would run with 5; dependsOnValues is how the factory warns
  // of this.
  virtual TSQLCommandPair GetSQLCommand(const String& key, const TSQLTextFactory& sqlText) = 0;
  // The arguments after the key are the fields of THoldSQLCommand. The returned string is the
  // handle: pass it to GetHeldSQLCommand to get the record back, and to ReleaseHeldSQLCommand when
  // finished, or the session goes on holding the open command.
  virtual String HoldSQLCommand(const String& key, const TGUID& persistClassId, Integer code,
                                const TMaybe<String>& objId, const TSQLCommandPair& command) = 0;
  virtual THoldSQLCommand GetHeldSQLCommand(const String& holdId) = 0;
  virtual void ReleaseHeldSQLCommand(const String& holdId) = 0;
  virtual String CreateOID(const TGUID& classId) = 0;
  virtual void CreateDatabase(const TGUID& connectionId) = 0;
  virtual void DropDatabase(const TGUID& connectionId) = 0;
  virtual void RunningTestsStarted() = 0;
  virtual void SetRunningTests(bool value) = 0;
  virtual String TestConnection(const Variant& parameters) = 0;
};

struct IConnectionItem : IInterface {
  static constexpr TGUID IID = "{D94CB55B-96C5-433F-965F-8C56788EC094}"_guid;
  virtual void Reserved1() = 0;
  virtual void Reserved2() = 0;
  virtual void Reserved3() = 0;
  virtual void Reserved4() = 0;
  virtual void Reserved5() = 0;
  virtual void Reserved6() = 0;
  virtual void Reserved7() = 0;
  virtual TSessionConnectionItem GetSessionConnectionItem() = 0;
};

// --- Contexts, caches and sites ---
//
// The host implements the context, both caches, the sites and the roll sites; the system
// implements the contextual objects, the site container and the site requests. Types of
// other layers in the signatures are declared where they are built.

class TComponent;
class TMenuItem;
class TWinControl;
class TDataSet;
class TStrings;
class TPmParametersList;
struct IPmRunEnvironment;
struct IPmObjectSpace;
struct IPmBusinessObject;
struct IPmJWTSetting;
struct IPmSecurityDefinitionManager;
struct IPmSecurityManager;
struct IPmScriptingEngine;
struct IPmBusinessMonikerCollection;
template <class T>
struct IPmList;
struct IPmContext;
struct IPmCentralCache;
struct IPmCompanyCache;
struct IPmContextualObject;
struct IPmSite;
struct IPmSiteContainer;
struct IPmSiteRequest;
enum TPmInteractiveLogin : uint8_t;

enum TPmContextLevel : uint8_t { clCentral, clCompany };
enum TPmAspAction : uint8_t { asInsert, asUpdate, asDelete, asUserAction };
enum TPmRollCacheType : uint8_t { ctPermanent, ctTemporary };
// srsWaiting comes first and so has the value 0, which means a zero-initialised status reads as
// waiting.
enum TPmSiteRequestStatus : uint8_t { srsWaiting, srsAnswered, srsCanceled };
// The order fixes the bit of each state in TPmSiteContainerStatus: 1, 2, 4, 8 and 16. The set type
// has eight bits, so three more states would fit; the bit of a ninth would be lost when the mask
// is cast to uint8_t.
enum TPmSiteContainerState : uint8_t { scActive, scVisible, scFocused, scPushed, scOverlaped };
// A set of TPmSiteContainerState: bit n for the state of ordinal n.
using TPmSiteContainerStatus = uint8_t;
// Builds the mask by setting one bit for each listed state. For {scActive, scFocused}, ordinals 0
// and 2, it gives 1 | 4 = 5. An empty list gives 0, and a state listed twice changes nothing.
constexpr TPmSiteContainerStatus SiteContainerStatusOf(std::initializer_list<TPmSiteContainerState> states) {
  TPmSiteContainerStatus s = 0;
  for (TPmSiteContainerState st : states) s = static_cast<TPmSiteContainerStatus>(s | (1u << st));
  return s;
}

enum TPmBitmapKind : uint8_t { bkLarge = 0, bkSmall = 1 };
using TPmBitmapIds = TGUID[2];
using TConstraintSize = Integer;

struct TJWTExpirationData {
  String fToken;
  Integer fExpiration = 0;
  static TJWTExpirationData Create(const String& AToken, Integer AExpiration) { return {AToken, AExpiration}; }
};

struct TJWTAccessData {
  TJWTExpirationData fAccess;
  // Empty when the record was made by the shorter Create, so test it before reading the token
  // inside.
  TMaybe<TJWTExpirationData> fRefresh;
  static TJWTAccessData Create(const String& AAccess, Integer AAccessExp);
  static TJWTAccessData Create(const String& AAccess, Integer AAccessExp, const String& ARefresh, Integer ARefreshExp);
};

struct TPmSiteInfoRec {
  TPmBitmapIds Bitmaps{};
  String Caption, Description, Hint;
  bool Visible = false;
  String Privileges;
  Integer HelpContext = 0;
  Integer DefaultPosition = 0;
  String DefaultPage, DefaultPath;
};

// The window message that carries a site request to a control; the controls that handle it
// set Result to 0.
inline constexpr Cardinal PM_SITEREQUEST = 1690;
// The fields follow the usual message record of number, first parameter, second parameter and
// result, so their order and sizes must stay. Request travels in the place of the first parameter.
struct TPmSiteRequestMessage {
  Cardinal Msg = PM_SITEREQUEST;
  // A raw pointer holds no reference. The sender must keep the request alive until the message has
  // been handled.
  IPmSiteRequest* Request = nullptr;
  NativeInt Unused = 0;
  // The default is also 0, so a sender that wants to know whether a control handled the message
  // must put another value here before sending it.
  NativeInt Result = 0;
};

using TPmEnumComponentsProc = TMethodPtr<void(Integer AType, TComponent* AComponent)>;
using TPmOnGetContextEvent = TMethodPtr<IPtr<IPmContext>(TObject* Sender)>;

// One context ties together a connection, the login and the two caches. A caller holding only a
// cache gets a context through that cache's CreateContext.
struct IPmContext : IInterface {
  static constexpr TGUID IID = "{E192C0A0-BAAF-11D2-A712-006008A9D450}"_guid;
  virtual IPtr<IPmRunEnvironment> GetRunEnvironment() = 0;
  virtual TGUID GetConnection() = 0;
  virtual String GetConnectionName() = 0;
  virtual IPtr<IPmCentralCache> GetCentralCache() = 0;
  virtual IPtr<IPmCompanyCache> GetCompanyCache() = 0;
  virtual IPtr<IPmObjectSpace> GetObjectSpace() = 0;
  virtual bool IsLogged() = 0;
  // CloneCompanyContext does not hand out a fresh company clone at once but first runs
  // IPmContextSetup::Setup on it, so calling Clone directly with clCompany skips that step.
  virtual IPtr<IPmContext> Clone(TPmContextLevel ALevel) = 0;
  virtual IPtr<IPmContextualObject> CreateContextualObject(const TGUID& AClassId) = 0;
  virtual void ConnectOn(const TGUID& AConnection, const String& APassphrase) = 0;
  virtual void LogOn(const String& AUsername, const String& APassword, TPmInteractiveLogin AInteractive) = 0;
  virtual TNALVerification LogOnJWT(const String& AJWT) = 0;
  virtual TJWTAccessData NewJWTAccess(const IPtr<IPmJWTSetting>& AJWTSetting) = 0;
  virtual bool IsCompatibleWith(const IPtr<IPmContext>& AContext) = 0;
  virtual Integer SQLExecute(const String& ASQL, TPmParameters* AInputParams) = 0;
  // The two overloads differ only in the type of AResult, so a bare nullptr for it would be
  // ambiguous and not compile.
  virtual void SQLSelect(const String& ASQL, TStrings* AResult, TPmParameters* AInputParams) = 0;
  virtual void SQLSelect(const String& ASQL, TDataSet* AResult, TPmParameters* AInputParams) = 0;
  virtual IPtr<IPmApplicationContext> GetAppContext() = 0;
};

// The zip archive handed to AddExportedPackagesToZip; nothing in the system calls it.
struct IPmZipFile : IInterface {
  static constexpr TGUID IID = "{92413AAB-9C85-48DC-ADBD-B94D357A5FD0}"_guid;
  virtual void Reserved1() = 0;
  virtual void Reserved2() = 0;
  virtual void Reserved3() = 0;
  virtual void Reserved4() = 0;
  virtual void Reserved5() = 0;
  virtual void Reserved6() = 0;
  virtual void Reserved7() = 0;
  virtual void Reserved8() = 0;
  virtual void Reserved9() = 0;
  virtual void Reserved10() = 0;
  virtual void Reserved11() = 0;
  virtual void Reserved12() = 0;
  virtual void Reserved13() = 0;
  virtual void Reserved14() = 0;
  virtual void Reserved15() = 0;
  virtual void Reserved16() = 0;
};

struct IPmCentralCache : IInterface {
  static constexpr TGUID IID = "{CBCF21A7-E77E-11D1-9911-00E0ED0111A9}"_guid;
  virtual IPtr<IPmSecurityDefinitionManager> GetSecurityDefinitionManager() = 0;
  virtual IPtr<IPmSecurityManager> GetSecurityManager() = 0;
  virtual bool CanSaveProperties() = 0;
  virtual void SaveProperties(const String& ASubKey, TPmParameters* AParams) = 0;
  virtual void LoadProperties(const String& ASubKey, TPmParameters* AParams) = 0;
  virtual void DeleteProperties(const String& ASubKey) = 0;
  virtual void ClearCachedSites() = 0;
  virtual IPtr<IPmContext> CreateContext() = 0;
  virtual IPtr<IInterface> GetMaster() = 0;
  virtual TGUID GetConnection() = 0;
  virtual void SetConnection(const TGUID& Value) = 0;
  virtual String GetConnectionPassphrase() = 0;
  virtual void SetConnectionPassphrase(const String& AValue) = 0;
  virtual IPtr<IPmObjectSpace> GetCentralObjectSpace() = 0;
  virtual IPtr<IPmObjectSpace> CreateObjectSpace() = 0;
  virtual IPtr<IPmCompanyCache> GetCompanyCache(const String& LoginID) = 0;
  virtual String GetUserName(const String& UserID) = 0;
  virtual String GetUserEMail(const String& UserID) = 0;
  virtual String GetUserInfo(const String& UserID) = 0;
  virtual TStrings* GetUserNames() = 0;
  virtual TStrings* GetUserInfos() = 0;
  virtual String GetDayInfo(TDateTime ADate) = 0;
  virtual String GetConnectionName() = 0;
  virtual bool GetActiveScriptsList(TStrings* AScriptsList, TStrings* AErrorList) = 0;
  virtual void GetActivePackagesList(TPmParametersList* APackagesList) = 0;
  virtual void GetNotActivePackagesList(TPmParametersList* APackagesList) = 0;
  virtual void AddExportedPackagesToZip(const IPtr<IPmZipFile>& AZipFile) = 0;
  virtual IPtr<IPmScriptingEngine> GetScriptEngine() = 0;
  // Takes no argument and has no counterpart in this interface, so the flag that IsSupporting
  // reports can be switched on here but not off.
  virtual void SetIsSupporting() = 0;
  virtual bool IsSupporting() = 0;
};

// The user methods here take no user ID, while those of the central cache do, because this cache
// stands for one login. CreateContextFromCache tries this interface first, so an object that
// offers both caches is treated as a company cache.
struct IPmCompanyCache : IInterface {
  static constexpr TGUID IID = "{CBCF21A4-E77E-11D1-9911-00E0ED0111A9}"_guid;
  virtual IPtr<IInterface> GetMaster() = 0;
  virtual IPtr<IPmSecurityDefinitionManager> GetSecurityDefinitionManager() = 0;
  virtual IPtr<IPmSecurityManager> GetSecurityManager() = 0;
  virtual bool CanSaveProperties() = 0;
  virtual void SaveProperties(const String& ASubKey, TPmParameters* AParams) = 0;
  virtual void LoadProperties(const String& ASubKey, TPmParameters* AParams) = 0;
  virtual void DeleteProperties(const String& ASubKey) = 0;
  virtual void GetPropertiesNames(const String& ASubKey, TStrings* ANames) = 0;
  virtual IPtr<IPmContext> CreateContext() = 0;
  virtual void ClearCaches() = 0;
  virtual void ClearCachedSites() = 0;
  virtual String GetLoginID() = 0;
  virtual String GetUserID() = 0;
  virtual String GetUserName() = 0;
  virtual String GetUserEMail() = 0;
  virtual bool ReportPrivilegeCheck(const String& PrivilegeProgID, const String& AMessage) = 0;
  virtual IPtr<IPmObjectSpace> GetCompanyObjectSpace() = 0;
  virtual IPtr<IPmObjectSpace> CreateObjectSpace() = 0;
  virtual bool ReportAccessCheck(const String& ClassProgID, const String& ObjectID, Integer AccessMask, const String& AMessage) = 0;
  virtual IPtr<IPmBusinessObject> GetGlobData() = 0;
  virtual IPtr<IPmBusinessObject> GetActualSiteData() = 0;
  virtual bool GetVATPayor() = 0;
  virtual Integer GetDueTerm() = 0;
  virtual String GetAddressID() = 0;
  virtual IPtr<IPmBusinessObject> GetAddress() = 0;
  virtual String GetCountryID() = 0;
  virtual String GetCurrencyID() = 0;
  virtual String GetCountryCode() = 0;
  virtual String GetCurrencyCode() = 0;
  virtual Integer GetVATRounding() = 0;
  virtual Integer GetTotalRounding() = 0;
  virtual Integer GetTotalCashRounding() = 0;
  virtual String GetCompanyName() = 0;
  virtual String GetOrgIdentNumber() = 0;
  virtual String GetVATIdentNumber() = 0;
  virtual String GetEORIIdentNumber() = 0;
  virtual String GetLegalForm() = 0;
  virtual Integer GetBusOrdersUsage() = 0;
  virtual Integer GetBusTransactionsUsage() = 0;
  virtual Integer GetBusProjectsUsage() = 0;
  virtual Integer GetIncomeTypeUsage() = 0;
  virtual Integer GetExpenseTypeUsage() = 0;
  virtual TPmParameters* GetAdrKeysDefinitions() = 0;
  virtual bool GetIsRegistered() = 0;
  virtual String GetRegisterFileRef() = 0;
  virtual String GetRegisterKeptAt() = 0;
  virtual TDateTime GetRegisterDate() = 0;
  virtual Integer GetReservationTerm() = 0;
  virtual String GetWWWAddress() = 0;
  virtual double GetVATAllowance() = 0;
  virtual Integer GetCheckDivisionOnBusOrder() = 0;
  virtual Integer GetCheckDivisionOnBusTransaction() = 0;
  virtual Integer GetCheckDivisionOnBusProject() = 0;
  virtual Integer GetCheckFirmOnBusOrder() = 0;
  virtual Integer GetCheckFirmOnBusTransaction() = 0;
  virtual Integer GetCheckFirmOnBusProject() = 0;
  virtual bool GetProcessManagementOnStoreDocuments() = 0;
  virtual bool GetProcessManagementOnReceivedOrders() = 0;
  virtual bool GetProcessManagementOnIssuedOrders() = 0;
  virtual bool GetProcessManagementOnGeneralReceivedOrders() = 0;
  virtual bool GetProcessManagementOnGeneralIssuedOrders() = 0;
  virtual bool GetProcessManagementOnOrdersGeneration() = 0;
  virtual bool GetCheckNegativeQuantityOnStoreAfterEditingOrDeletingStoreDocuments() = 0;
  virtual bool GetCheckFirmInsolvency() = 0;
  virtual bool GetCheckPersonInsolvency() = 0;
  virtual bool GetCheckVATIdentNumberStatus() = 0;
  virtual TDateTime GetViewedDate() = 0;
  virtual void SetViewedDate(TDateTime Value) = 0;
  virtual TDateTime GetWageCommonViewedDate() = 0;
  virtual void SetWageCommonViewedDate(TDateTime Value) = 0;
  virtual IPtr<IInterface> GetSCMDataProvider() = 0;
  virtual TObject* GetOSTRELClipboardWraper() = 0;
  virtual bool ExistsLanguageTranslationDefForCLSID(const TGUID& ACLSID) = 0;
  virtual void ClearLanguageTranslationDefsCache() = 0;
  virtual bool ExistsUserParamGroupForCLSID(const TGUID& ACLSID) = 0;
  virtual IPtr<IPmBusinessMonikerCollection> GetUserParamGroupsForCLSID(const TGUID& ACLSID) = 0;
  virtual void ClearUserParamGroupsCache() = 0;
  // An Integer has no room to say that nothing was set. If the default is 0 and this returns 0,
  // the number alone does not tell whether someone stored it; ExistsSetParameter does.
  virtual Integer GetParameterValue(const TGUID& AParameterID) = 0;
  virtual void SetParameterValue(const TGUID& AParameterID, Integer AValue) = 0;
  virtual Integer GetDefaultParameterValue(const TGUID& AParameterID) = 0;
  virtual bool ExistsSetParameter(const TGUID& AParameterID) = 0;
  virtual IPtr<IPmList<String>> GetAllSetParameters() = 0;
  virtual void ClearParametersCache() = 0;
  // Has the same parameters as LoadProperties, so taking one for the other compiles without
  // complaint. Use the ForCompany methods together: what one of them saved should be loaded,
  // listed and deleted through the same group.
  virtual void LoadPropertiesForCompany(const String& ASubKey, TPmParameters* AParams) = 0;
  virtual void SavePropertiesForCompany(const String& ASubKey, TPmParameters* AParams) = 0;
  virtual void DeletePropertiesForCompany(const String& ASubKey) = 0;
  virtual void GetPropertiesNamesForCompany(const String& ASubKey, TStrings* ANames) = 0;
  // Takes no argument, so it can save only what the cache itself holds. Edits made to a copy of
  // the tree returned by GetAdrKeysDefinitions would not be stored.
  virtual void SaveAdrKeysDefinitions() = 0;
  virtual IPtr<IInterface> GetCertSystemStores() = 0;
  virtual String GetTAXIdentNumber() = 0;
  virtual String GetCompanyVATIdentNumber() = 0;
  virtual String GetCompanyVATIdentNumber(TDateTime ADate) = 0;
  virtual bool GetIsTestConnection() = 0;
  // There are two results: the bool and the IDs written to AAccessiblesIDs. The reference is
  // non-const, so a variable passed in may be overwritten.
  virtual bool GetAccessibleSecurityObjects(const TGUID& AClassProgID, Integer AMask, String& AAccessiblesIDs) = 0;
  // Takes the class but no mask, so it cannot be limited to the answers for one mask.
  virtual void ClearAccessibleSecurityObjects(const TGUID& AClassProgID) = 0;
};

struct IPmContextualObject : IInterface {
  static constexpr TGUID IID = "{8F799520-C804-11D2-A712-006008A9D450}"_guid;
  virtual IPtr<IPmContext> GetContext() = 0;
};

// The creator of an object hands it its context right after creating it.
struct IPmContextualObject2 : IInterface {
  static constexpr TGUID IID = "{57E9DA7B-029E-46ED-AC28-CC64A73AC17E}"_guid;
  // Must come before any method that needs the context, since the object has been constructed
  // without one.
  virtual void InitContext(const IPtr<IPmContext>& AContext) = 0;
};

struct IPmSiteContainerProvider : IInterface {
  static constexpr TGUID IID = "{C1498FA0-E835-11D2-A0FB-006008ABDC8E}"_guid;
  virtual void PushSite(const IPtr<IPmSite>& ASite) = 0;
  virtual void PinSite(const IPtr<IPmSite>& ASite) = 0;
};

struct IPmSiteContainer : IInterface {
  static constexpr TGUID IID = "{28B1CC20-C19E-11D2-A712-006008A9D450}"_guid;
  virtual TMenuItem* MenuItemByName(const String& AName) = 0;
  virtual TWinControl* GetActiveControl() = 0;
  virtual void SetActiveControl(TWinControl* Value) = 0;
  // The result is a set of bits, so test it with & and not with ==. A container that is visible
  // and focused reports 2 + 4 = 6, which equals neither the mask of scVisible nor that of
  // scFocused.
  virtual TPmSiteContainerStatus GetStatus() = 0;
  virtual IPtr<IPmSiteContainerProvider> CreateProvider() = 0;
  virtual IPtr<IPmSite> GetSite() = 0;
  virtual void PostCloseSiteMessage() = 0;
  virtual void PostNotify(Integer ACode) = 0;
  virtual void MakeVisible() = 0;
  // Site and container each have a setter for the other, so this link must be kept in step with
  // IPmSite::SetContainer. If both ends hold counted references, the pair stays alive until one
  // link is set to null.
  virtual void SetSite(const IPtr<IPmSite>& Value) = 0;
  virtual void UpdateContainer() = 0;
  virtual bool GetFrozen() = 0;
  // AUserEvent is bound to an object but does not keep it alive. That object must live until
  // UnFreeze, or the event may call into a destroyed one.
  virtual void Freeze(const String& AUserCaption, TNotifyEvent AUserEvent) = 0;
  virtual void UnFreeze() = 0;
};

struct IPmSite : IInterface {
  static constexpr TGUID IID = "{380BE4E1-BC43-11D2-A712-006008A9D450}"_guid;
  virtual TGUID GetBitmap(TPmBitmapKind AKind) = 0;
  virtual String GetCaption() = 0;
  virtual String GetDescription() = 0;
  virtual String GetHint() = 0;
  // The limits come back through references, the minimum width and height before the maximum pair.
  // All four have the same type, so the compiler will not catch arguments in the wrong order.
  virtual void GetConstraints(TConstraintSize& AMinWidth, TConstraintSize& AMinHeight, TConstraintSize& AMaxWidth, TConstraintSize& AMaxHeight) = 0;
  virtual IPtr<IPmSiteContainer> GetContainer() = 0;
  virtual TGUID GetSiteID() = 0;
  virtual TGUID GetSiteCLSID() = 0;
  virtual TPmSiteInfoRec GetSiteFormInfo() = 0;
  virtual Integer GetHelpContext() = 0;
  virtual String GetPropertiesKey() = 0;
  virtual void SetCaption(const String& AValue) = 0;
  virtual void SetHint(const String& AValue) = 0;
  virtual void SetDescription(const String& AValue) = 0;
  virtual void EnumComponents(Integer AType, TPmEnumComponentsProc AProc) = 0;
  virtual void SetContainer(const IPtr<IPmSiteContainer>& Value) = 0;
  // For work that needs the link to the container to stand already. BeforeContainerUnlink is its
  // counterpart, for work that still needs the container, so calling that one after the link is
  // cut would be too late.
  virtual void AfterContainerLink() = 0;
  virtual void BeforeContainerUnlink() = 0;
  virtual void Close() = 0;
  virtual void InitRequest(const IPtr<IPmSiteRequest>& ARequest) = 0;
  virtual void GetDefaultSize(Integer& AWidth, Integer& AHeight) = 0;
  virtual void SetHelpContext(Integer AHelpContext) = 0;
  virtual TGUID GetReportProgramPoint() = 0;
  virtual void DestroyForm(bool AOnlyDestroy) = 0;
  virtual void RunAction(TPmAspAction AAction, const IPtr<IInterface>& AObject) = 0;
  virtual void ApplySiteCommand(const String& ASiteCommand) = 0;
  virtual void VerifyFormExists() = 0;
  virtual void OpenDone() = 0;
};

// The site of a roll (browse list).
struct IPmRollSite : IInterface {
  // Derived from IInterface and not from IPmSite, so a site must be queried for it; a failed query
  // means that the site does not offer the roll operations.
  static constexpr TGUID IID = "{EA0A0820-D705-11D2-9915-00E0ED0111A9}"_guid;
  virtual bool GetDetailed() = 0;
  virtual void SetDetailed(bool AValue) = 0;
  virtual bool GetRolled() = 0;
  virtual void SetRolled(bool AValue) = 0;
  virtual void StartAsyncMode() = 0;
  virtual void DisableCommand() = 0;
  virtual bool GetAsyncMode() = 0;
  virtual void StopDetailed() = 0;
  virtual void GetDefaultSmallSize(Integer& AWidth, Integer& AHeight) = 0;
  virtual void DetailedChanged() = 0;
  virtual TGUID RollCLSID() = 0;
};

// A request one site passes to another and then waits on: a new one is waiting; Answer
// moves only a waiting one to answered; Cancel always cancels.
struct IPmSiteRequest : IInterface {
  static constexpr TGUID IID = "{6845BE60-FE47-11D2-A0FC-006008ABDC8E}"_guid;
  virtual TPmSiteRequestStatus GetStatus() = 0;
  virtual void Answer() = 0;
  // Cancel wins over an answer: waiting, Answer, Cancel ends as srsCanceled, and so does waiting,
  // Cancel, Answer, because the later Answer finds nothing waiting. Read the status after the wait
  // instead of assuming an answer.
  virtual void Cancel() = 0;
};

// Its parameters are its own tree (SetParams copies into it); the result tells whether it
// was answered with a choice.
struct IPmValidateRequest : IPmSiteRequest {
  static constexpr TGUID IID = "{03B9FFC0-FE91-11D2-B36B-CEBBA0936994}"_guid;
  // Points to the request's own tree, so the pointer must not be used after the request is gone.
  virtual TPmParameters* GetParams() = 0;
  // Because the tree is copied, the caller keeps its own parameters, and changes it makes to them
  // afterwards do not reach the request.
  virtual void SetParams(TPmParameters* AParams) = 0;
  // Read it together with GetStatus: being answered does not by itself mean that a choice was
  // made.
  virtual bool GetResult() = 0;
  virtual void SetResult(bool AValue) = 0;
};

// The host's interface a company clone is prepared through (its second operation).
struct IPmContextSetup : IInterface {
  static constexpr TGUID IID = "{AEB23C36-82DF-4504-AF0A-1653F6472276}"_guid;
  virtual void Reserved1() = 0;
  // Must stay the second method, after Reserved1. CloneCompanyContext calls it once on each new
  // clone, before its caller sees the clone.
  virtual void Setup(const TGUID& AId) = 0;
};
// CloneCompanyContext passes this value to Setup. As an inline constant it can stand in the header
// without duplicate definitions at link time.
inline constexpr TGUID PmCompanyCloneSetupId = "{C01BD842-03C4-11D3-A0FC-006008ABDC8E}"_guid;

// A company-level clone of the context (assertion failure for nil).
IPtr<IPmContext> CloneCompanyContext(const IPtr<IPmContext>& AContext);
// The company cache's new context, else the central cache's, else nil.
IPtr<IPmContext> CreateContextFromCache(const IPtr<IInterface>& ACache);
// The company cache's user, else "SUPER00000" (assertion failure for nil).
String GetCurrentUserID(const IPtr<IInterface>& ACache);
