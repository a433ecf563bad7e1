// The stand-in database host for the entity and action commands: a session whose prepared
// commands run on an in-memory SQLite database (":NAME" parameters bound from row-buffer
// fields, result columns filled into row buffers), SQL class descriptors held in memory,
// and a scripted command for what SQLite cannot show.
#pragma once

#include <map>
#include <memory>

#include "backend/Backend.Db.h"
#include "backend/uDescriptors.h"
#include "backend/support/FakeBusinessStubs.h"
#include "backend/support/Fakes.h"
#include "persistence/SQLite3DB.h"

// A prepared statement of the in-memory database.
class TSQLiteCommand : public TImplements<TInterfacedObject, IPmSQLCommand> {
  PM_CLASS_INLINE(TSQLiteCommand, u"TSQLiteCommand", TImplements<TInterfacedObject, IPmSQLCommand>)
 public:
  TSQLiteCommand() = default;
  TSQLiteCommand(TSQLite3Database* db, const String& sql, TCallLog* log);
  void BeforeDestruction() override;
  bool GetEOF() override { return fEOF; }
  bool GetOpened() override { return fOpened; }
  String GetSQL() override { return fSQL; }
  void SetSQL(const String& sql) override { fSQL = sql; }
  void Close() override;
  bool Load(const String& objId, TPmRowBuffer* row) override;
  void Execute(TPmRowBuffer* params, TPmMultiRowsBuffer* rows) override;
  void PrepareStructure(TPmRowBufferStructure* structure, TPmRowBuffer* params) override;
  bool GetIsSelectSQL() override;
  void Fetch(TPmMultiRowsBuffer* rows) override;
  bool Next() override;
  void BindServerInputParams(TPmInputRowBuffer*) override { Log("BindServerInputParams"); }
  String GetSQLCommandID() override { return u""; }
  bool Test(const String& objId) override;
  bool Delete(const String& objId, Integer version) override;
  void Insert(TPmRowBuffer* row) override;
  bool Save(TPmRowBuffer* row) override;
  Integer GetObjectCount() override;
  Integer RowsAffected() override { return fRowsAffected; }
  void ClearInputParametersIndexCache() override { Log("ClearInputParametersIndexCache"); }

 private:
  void Log(const std::string& s);
  void Bind(TPmCustomRowBuffer* params, const String& objId, TMaybe<Integer> version);
  bool Step();
  void RunChange(TPmCustomRowBuffer* params, const String& objId, TMaybe<Integer> version);
  void ColumnsInto(TPmRowBufferStructure* structure);
  void RowInto(TPmCustomRowBuffer* row);
  TSQLite3Database* fDb = nullptr;
  TSQLite3Statement* fStmt = nullptr;
  String fSQL;
  TCallLog* fLog = nullptr;
  bool fEOF = true, fOpened = false;
  Integer fRowsAffected = 0;
};

// Answers what a test scripts: rows of one integer column "N" to fetch, the results of
// Save and Delete, the affected-row count.
class TScriptedCommand : public TImplements<TInterfacedObject, IPmSQLCommand> {
  PM_CLASS_INLINE(TScriptedCommand, u"TScriptedCommand", TImplements<TInterfacedObject, IPmSQLCommand>)
 public:
  TScriptedCommand() = default;
  TScriptedCommand(TCallLog* log, String sql) : fLog(log), SQL(std::move(sql)) {}
  bool GetEOF() override { return fPos >= static_cast<Integer>(Rows.size()); }
  bool GetOpened() override { return true; }
  String GetSQL() override { return SQL; }
  void SetSQL(const String& sql) override { SQL = sql; }
  void Close() override { Log("Close"); }
  bool Load(const String&, TPmRowBuffer*) override { return false; }
  void Execute(TPmRowBuffer* params, TPmMultiRowsBuffer* rows) override;
  void PrepareStructure(TPmRowBufferStructure*, TPmRowBuffer*) override {}
  bool GetIsSelectSQL() override { return IsSelect; }
  void Fetch(TPmMultiRowsBuffer* rows) override;
  bool Next() override;
  void BindServerInputParams(TPmInputRowBuffer*) override {}
  String GetSQLCommandID() override { return u""; }
  bool Test(const String&) override { return false; }
  bool Delete(const String&, Integer) override { return DeleteResult; }
  void Insert(TPmRowBuffer*) override {}
  bool Save(TPmRowBuffer*) override { return SaveResult; }
  Integer GetObjectCount() override { return 0; }
  Integer RowsAffected() override { return Affected; }
  void ClearInputParametersIndexCache() override {}

  std::vector<Integer> Rows;
  bool IsSelect = true, SaveResult = true, DeleteResult = true;
  Integer Affected = 0;
  std::vector<String> ExecutedParams;  // the parameter buffer's text of each Execute

 private:
  void Log(const std::string& s) {
    if (fLog) fLog->Add("cmd." + s);
  }
  TCallLog* fLog = nullptr;
  Integer fPos = 0;

 public:
  String SQL;
};

class TDbConnection : public TImplements<TInterfacedObject, IPmDBConnection> {
  PM_CLASS_INLINE(TDbConnection, u"TDbConnection", TImplements<TInterfacedObject, IPmDBConnection>)
 public:
  TDbConnection() = default;
  TDbConnection(TSQLite3Database* db, TCallLog* log) : fDb(db), fLog(log) {}
  void Reserved1() override {}
  void StartTransaction(TPmTransactionType type) override;
  void Commit() override;
  void Rollback() override;
  void Reserved5() override {}
  void Reserved6() override {}
  bool InTransaction() override { return fDb->TransactionIsActive(); }
  void Reserved8() override {}
  void Reserved9() override {}
  void SetClientIdentifier(const String& identifier) override;
  void Reserved11() override {}
  void Reserved12() override {}
  void Reserved13() override {}
  String GetDatabaseVersion() override { return u"sqlite"; }

 private:
  TSQLite3Database* fDb = nullptr;
  TCallLog* fLog = nullptr;
};

class TDbSession : public TImplements<TInterfacedObject, ISession> {
  PM_CLASS_INLINE(TDbSession, u"TDbSession", TImplements<TInterfacedObject, ISession>)
 public:
  explicit TDbSession(TCallLog* log = nullptr);
  ~TDbSession() override;
  void Reserved1() override {}
  IPtr<IInterface> GetServerContext() override { return nullptr; }
  IPtr<IPmConnectionInfo> GetConnectionInfo() override { return nullptr; }
  void Reserved4() override {}
  IPtr<IPmProfiler> GetProfiler() override { return Profiler; }
  void Reserved6() override {}
  IPtr<IInterface> GetRepository() override { return nullptr; }
  IPtr<IPmDBConnection> GetConnection() override { return fConnection; }
  IPtr<IRc<TPmPersistSQLClassDescriptor>> GetSQLClassDescriptor(const TGUID& persistClassId) override;
  IPtr<IRc<TPmBOExtraFieldsDescriptor>> GetExtraFieldsDescriptor(const TGUID& persistClassId) override;
  TSQLCommandPair GetSQLCommand(const String& key, const TSQLTextFactory& sqlText) override;
  String HoldSQLCommand(const String& key, const TGUID& persistClassId, Integer code, const TMaybe<String>& objId,
                        const TSQLCommandPair& command) override;
  THoldSQLCommand GetHeldSQLCommand(const String& holdId) override;
  void ReleaseHeldSQLCommand(const String& holdId) override;
  String CreateOID(const TGUID& classId) override;
  void CreateDatabase(const TGUID& connectionId) override;
  void DropDatabase(const TGUID& connectionId) override;
  void RunningTestsStarted() override { Log("RunningTestsStarted"); }
  void SetRunningTests(bool value) override { Log(std::string("SetRunningTests ") + (value ? "1" : "0")); }
  String TestConnection(const Variant& parameters) override;

  // The class's descriptor, made on first use.
  TPmPersistSQLClassDescriptor& Class(const TGUID& persistClassId);
  void SetExtraFields(const TGUID& persistClassId, const std::vector<String>& names);
  TSQLite3Database* Db() { return fDb; }
  void Exec(const String& sql) { fDb->ExecSQL(sql); }

  TCallLog* CallLog;
  IPtr<IPmProfiler> Profiler;
  // Commands a test puts in the cache by name before they are asked for.
  std::map<String, IPtr<IPmSQLCommand>> Scripted;
  std::vector<String> PreparedTexts;  // every text the session prepared, in order
  std::vector<bool> PreparedFlags;
  std::map<String, THoldSQLCommand> Held;

 private:
  void Log(const std::string& s) {
    if (CallLog) CallLog->Add(s);
  }
  TSQLite3Database* fDb = nullptr;
  IPtr<IPmDBConnection> fConnection;
  IPtr<IPmApplicationContext> fAppContext;  // the descriptors' (never asked for storage here)
  std::map<TGUID, IPtr<IRc<TPmPersistSQLClassDescriptor>>> fClasses;
  std::map<TGUID, IPtr<IRc<TPmBOExtraFieldsDescriptor>>> fExtraFields;
  std::map<String, TSQLCommandPair> fCommands;
  Integer fNextHold = 0;
};

// A context over the session with the given environment and cached keys.
IPtr<IContext> NewDbContext(const IPtr<ISession>& session, const IPtr<IEnv>& env = nullptr,
                            const IPtr<IInterface>& cachedKeys = nullptr);
IPtr<IInterface> NewCachedKeys();

// --- Stand-ins of the business objects ---

// A business class as its dummy object shows it.
class TFakeDummy : public TImplements<TInterfacedObject, TStub<IPmBusinessObject>, IPmBusinessObjectInternals> {
  PM_CLASS_INLINE(TFakeDummy, u"TFakeDummy",
                  TImplements<TInterfacedObject, TStub<IPmBusinessObject>, IPmBusinessObjectInternals>)
 public:
  TGUID PersistClassId{};
  bool TakesQueries = true;
  // The extra operations of a load, made for the object ID text asked.
  std::function<std::vector<TOp<TEntityProc>>(const String&)> Extra;
  std::vector<String> ExtraAskedFor;
  bool GetInterface(const TGUID& iid, void** obj) override {
    return AnswerAncestor<IEntity, IPmBusinessObject>(this, iid, obj) || inherited::GetInterface(iid, obj);
  }
  void InternalsReserved1() override {}
  IPtr<IPmObjectSpace> GetObjectSpace() override { return nullptr; }
  TGUID GetPersistCLSID() override { return PersistClassId; }
  void Reserved1() override {}
  TVec<TOp<TEntityProc>> AfterLoadOps(const String& objId) override;
  bool SupportsEntityQuery() override { return TakesQueries; }
};

class TFakeFields : public TImplements<TInterfacedObject, TStub<IPmBOFieldsStructure>> {
  PM_CLASS_INLINE(TFakeFields, u"TFakeFields", TImplements<TInterfacedObject, TStub<IPmBOFieldsStructure>>)
 public:
  std::vector<TPmBusinessFieldDescRecord> Fields;
  std::vector<String> Asked;
  bool FindDescByName(const String& name, PPmBusinessFieldDescRecord& desc) override;
};

// The object space, its dummies (a class without one answers a business object that
// is no entity and has no internals) and the structure manager of the classes' fields.
class TFakeObjectSpace
    : public TImplements<TInterfacedObject, TStub<IPmObjectSpace>, TStub<IPmStructureManager>> {
  PM_CLASS_INLINE(TFakeObjectSpace, u"TFakeObjectSpace",
                  TImplements<TInterfacedObject, TStub<IPmObjectSpace>, TStub<IPmStructureManager>>)
 public:
  IPtr<IPmApplicationContext> GetAppContext() override { return nullptr; }
  IPtr<IConnectionItem> GetConnection() override { return nullptr; }
  using TStub<IPmObjectSpace>::GetDummyObject;
  IPtr<IPmBusinessObject> GetDummyObject(const TGUID& classId) override;
  void GetStructure(const TGUID& classId, const TGUID& iid, void** obj) override;

  // A class with its persistent class (the class ID with the last byte flipped).
  TFakeDummy& Class(const TGUID& classId);
  TFakeFields& FieldsOf(const TGUID& classId);
  void Link(const TGUID& classId, const String& name, const TGUID& target);
  void Plain(const TGUID& classId, const String& name);
  static TGUID PersistOf(const TGUID& classId);

 private:
  std::map<TGUID, IPtr<TFakeDummy>> fDummies;
  std::map<TGUID, IPtr<TFakeFields>> fFields;
};

// Registers the object space as the structure manager for the life of a test.
struct TStructureManagerScope {
  explicit TStructureManagerScope(const IPtr<TFakeObjectSpace>& space) {
    StructureManager::Register(IPtr<IPmStructureManager>(static_cast<IPmStructureManager*>(space.get())));
  }
  ~TStructureManagerScope() { StructureManager::Register(nullptr); }
};
