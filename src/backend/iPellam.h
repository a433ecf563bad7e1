// The host's backend contracts: the service that runs commands, the context of a run,
// the session behind it, the connection, the prepared SQL command, and the application
// context's class factory. Nothing in the system implements them.
#pragma once

#include "backend/Backend.Env.h"
#include "backend/Backend.Rc.h"
#include "backend/iTCPComm.h"
#include "runtime/Core.Types.h"
#include "backend/iClassFactory.h"
#include "sys/system/Interfaces.h"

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
    return THoldSQLCommand{persistClassId, code, objId, sqlCommand};
  }
};

struct IService : IInterface {
  static constexpr TGUID IID = "{7D0172D7-08D0-498E-AE34-31E3896A9F49}"_guid;
  virtual IPtr<IMsg> Execute(const IPtr<ICmd>& cmd, TMaybe<TSessionConnectionItem>& connection) = 0;
};

struct IContext : IInterface {
  static constexpr TGUID IID = "{51E8756C-A655-4700-8A8A-DCC66627ED67}"_guid;
  virtual IPtr<IEnv> GetEnv() = 0;
  virtual IPtr<IContext> WithEnv(const IPtr<IEnv>& env) = 0;
  // The keys of entities the client holds: an IPmHashSet<String> (declared where the
  // platform collections are seen).
  virtual IPtr<IInterface> GetCachedKeys() = 0;
  virtual IPtr<ISession> GetSession() = 0;
  virtual void Reserved5() = 0;
  virtual void ReleaseSession() = 0;
};

// The database connection of a session.
struct IPmDBConnection : IInterface {
  static constexpr TGUID IID = "{0C6A7F1E-5B2D-4E37-9C8A-3E1F2D4B6A01}"_guid;
  virtual void Reserved1() = 0;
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
  virtual TSQLCommandPair GetSQLCommand(const String& key, const TSQLTextFactory& sqlText) = 0;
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
