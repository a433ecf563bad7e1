// The entity and database component: the entity and action SQL execution on the backend
// side, the entity, action, transaction, object-ID and database commands with their
// replies, and the operations that build them on the client side.
#pragma once

#include <functional>
#include <vector>

#include "appservices/iPmProfiler.h"
#include "backend/Backend.Db.Types.h"
#include "runtime/iGenericsCollections.h"

using TCachedKeys = IPmHashSet<String>;

// --- Entity SQL execution ---

IPtr<IRc<TPmRowBuffer>> ExecuteLoadSQL(const IPtr<IContext>& context, const TGUID& persistClassId, const String& objId);
// Like the other entity routines, it starts no transaction; a caller who needs several writes to
// succeed together must open one. The holder must contain a buffer, as it is used without a test.
void ExecuteInsertSQL(const IPtr<IContext>& context, const TGUID& persistClassId,
                      const IPtr<IRc<TPmInputRowBuffer>>& params);
// Raises error 18 when a plain UPDATE saved nothing. A class whose update text is another kind of
// statement gets no such error.
void ExecuteUpdateSQL(const IPtr<IContext>& context, const TGUID& persistClassId,
                      const IPtr<IRc<TPmInputRowBuffer>>& params);
// Takes the version the caller last saw along with the ID, and reports a plain DELETE that removed
// nothing in the same way as the update.
void ExecuteDeleteSQL(const IPtr<IContext>& context, const TGUID& persistClassId, const String& objId, Integer objVer);
// Returns a number only and builds no row buffers.
Integer ExecuteCountSQL(const IPtr<IContext>& context, const TGUID& persistClassId);

// --- Action SQL execution ---

// The action text with the '@' macro parameters of params put in, in one pass over the
// text: a value is never scanned again. A macro's name is an identifier in braces ("@{SQL}"
// stands for "{SQL}"), put in only as a whole token outside literals and comments; a value that is no plain
// fragment (uSqlText.h) is refused, naming the macro. dependsOnValues tells whether any
// macro parameter was found.
String ExpandActionMacros(const String& text, TPmCustomRowBuffer* params, bool& dependsOnValues);

// The caller owns the open command that comes back and must close it or have the session hold it.
// The item needs a parameter buffer, because the text factory reads the macros from it.
TSQLCommandPair GetCommandForAction(const IPtr<ISession>& session, const TActionItem& item, const String& key);
// Fetches rows up to the data size limit (0 or less: all); the answer of the last Next.
bool FetchRows(const IPtr<IPmSQLCommand>& command, const IPtr<IRc<TPmParamMultiRowsBuffer>>& rows,
               Integer dataSizeLimit);
// Does nothing when check is False or exactly one row was affected. Params may be null; it serves
// only to name the object in the error.
void CheckRowsAffected(bool check, Integer rowsAffected, TPmParamRowBuffer* params);
// When the limit cuts the rows short, the result carries a HoldSQLCommandID and the command stays
// open in the session until the rest is read or it is released.
TActionResult ExecuteActionSQL(const IPtr<IContext>& context, const TActionItem& item);
// Needs at least one batch row besides the parameter buffer, and asserts otherwise. The result
// never refers to a held command.
TActionResult ExecuteBatchActionSQL(const IPtr<IContext>& context, const TActionItem& item);
// Gives the columns the action would return, with no records in the rows. The item is filled in as
// for an execution, parameters included.
TActionResult PrepareActionSQL(const IPtr<IContext>& context, const TActionItem& item);

// Runs a body in a transaction of its own (read committed) unless it only reads or one is
// open on the session's connection; an own transaction is rolled back when the body fails.
class Transaction {
 public:
  // A holder of static functions; no object of it can be made.
  Transaction() = delete;
  template <class T>
  static T Run(const IPtr<IContext>& context, const std::function<T()>& body, bool readOnly) {
    // Carries the value out of the untyped body. It is read only after RunBody has returned
    // normally, by which time the body has filled it; a failure leaves by exception before that.
    TMaybe<T> result;
    RunBody(context, [&] { result = Maybe::Some(body()); }, readOnly);
    return result.fValue;
  }
  // The part that does not depend on the result type, kept out of the template. Use it directly
  // when the body has nothing to return.
  static void RunBody(const IPtr<IContext>& context, const std::function<void()>& body, bool readOnly);
};

// Runs body between the profiler's enter and exit (the exit also when body fails), when the
// profiler is there and enabled.
void Profiled(const IPtr<IPmProfiler>& profiler, const String& cls, const String& method,
              const std::function<void()>& body);
// Writes a failed statement's error to the "FailedQueries" log.
void LogFailedQuery(const Exception& e);

// The object ID a command names, resolved through the context's environment: a reference
// "variable.field" inside a nested command gives that field of the row above.
String ResolveObjId(const IPtr<IContext>& context, const String& objId);

// --- Entity commands and replies ---

struct ILoadEntityCmd : IInterface {
  static constexpr TGUID IID = "{CDF995DD-4DD3-48CA-A889-C3B5D5A934F4}"_guid;
  virtual TGUID PersistClassId() = 0;
  // May be a reference into the row of an enclosing command rather than a plain ID; ResolveObjId
  // turns it into the real one.
  virtual String ObjId() = 0;
  virtual bool Cached() = 0;
};
struct IEntityExistsCmd : IInterface {
  static constexpr TGUID IID = "{357B4196-93EE-4576-96B3-4919B1109D66}"_guid;
  virtual TGUID PersistClassId() = 0;
  virtual String ObjId() = 0;
};
struct IDeleteEntityCmd : IInterface {
  static constexpr TGUID IID = "{74C6794D-B838-4F56-99F9-0E257EFC99B5}"_guid;
  virtual TGUID PersistClassId() = 0;
  virtual String ObjId() = 0;
  // The version the caller expects the stored object to have.
  virtual Integer ObjVer() = 0;
};
struct IInsertEntityCmd : IInterface {
  static constexpr TGUID IID = "{D9B0DF7A-CDD7-4359-B55A-15CC820045CE}"_guid;
  virtual TGUID PersistClassId() = 0;
  // Returns the command's own holder, not a copy of the buffer, so changes made through it are
  // seen by the command.
  virtual IPtr<IRc<TPmInputRowBuffer>> Params() = 0;
};
struct IUpdateEntityCmd : IInterface {
  static constexpr TGUID IID = "{063D6F56-336C-443A-A5CE-D5DA835CB8FA}"_guid;
  virtual TGUID PersistClassId() = 0;
  virtual IPtr<IRc<TPmInputRowBuffer>> Params() = 0;
};
struct IEntityCountCmd : IInterface {
  static constexpr TGUID IID = "{7349B5FE-C1F8-4F84-AE9F-03FF7FAD7105}"_guid;
  virtual TGUID PersistClassId() = 0;
};
struct ILoadEntityMsg : IInterface {
  static constexpr TGUID IID = "{A17E3E36-9470-47F9-A325-14DCD075BEA6}"_guid;
  // The holder is shared with the reply, which keeps the row alive while someone still reads it.
  virtual IPtr<IRc<TPmRowBuffer>> Row() = 0;
  virtual String Key() = 0;
};

// Shows the form that the other commands follow: New builds one from its arguments, Serialize and
// Deserialize carry the fields over the wire, and Run does the work in a context and answers with
// a message.
class TLoadEntityCmd : public TImplements<TCmd, ILoadEntityCmd> {
  // Repeats the class and its base, so it must change together with the declaration above.
  PM_CLASS(TLoadEntityCmd, TImplements<TCmd, ILoadEntityCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  // Writes and reads must name the fields in the same order, since the stream holds bare values. A
  // new field has to be added to both.
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;
  TGUID PersistClassId() override { return fPersistClassId; }
  String ObjId() override { return fObjId; }
  bool Cached() override { return fCached; }
  static IPtr<ILoadEntityCmd> New(const TGUID& persistClassId, const String& objId, bool cached);

 private:
  // The fields have defaults because a command read from the wire is first created empty and then
  // filled by Deserialize.
  TGUID fPersistClassId{};
  String fObjId;
  bool fCached = false;
};

// Carries the same identification as a load but no caching flag, as its answer is not a row.
class TEntityExistsCmd : public TImplements<TCmd, IEntityExistsCmd> {
  PM_CLASS(TEntityExistsCmd, TImplements<TCmd, IEntityExistsCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;
  TGUID PersistClassId() override { return fPersistClassId; }
  String ObjId() override { return fObjId; }
  static IPtr<IEntityExistsCmd> New(const TGUID& persistClassId, const String& objId);

 private:
  TGUID fPersistClassId{};
  String fObjId;
};

// The version travels with the ID, so that the backend can hand both to ExecuteDeleteSQL.
class TDeleteEntityCmd : public TImplements<TCmd, IDeleteEntityCmd> {
  PM_CLASS(TDeleteEntityCmd, TImplements<TCmd, IDeleteEntityCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;
  TGUID PersistClassId() override { return fPersistClassId; }
  String ObjId() override { return fObjId; }
  Integer ObjVer() override { return fObjVer; }
  static IPtr<IDeleteEntityCmd> New(const TGUID& persistClassId, const String& objId, Integer objVer);

 private:
  TGUID fPersistClassId{};
  String fObjId;
  Integer fObjVer = 0;
};

// Insert and update carry the same fields.
class TWriteEntityCmd : public TCmd {
  PM_CLASS(TWriteEntityCmd, TCmd)
 public:
  // One wire form serves both derived commands. A field added for one of them would therefore
  // travel with the other too.
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;

 protected:
  // Protected so that the derived classes can answer their own interfaces from these fields.
  TGUID fPersistClassId{};
  // Null until New or Deserialize has set it, whereas the insert and update routines expect a
  // buffer.
  IPtr<IRc<TPmInputRowBuffer>> fParams;
};

// Adds just the interface and Run to the shared base; on the wire it is told from an update by its
// class, not by its content.
class TInsertEntityCmd : public TImplements<TWriteEntityCmd, IInsertEntityCmd> {
  PM_CLASS(TInsertEntityCmd, TImplements<TWriteEntityCmd, IInsertEntityCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  TGUID PersistClassId() override { return fPersistClassId; }
  IPtr<IRc<TPmInputRowBuffer>> Params() override { return fParams; }
  static IPtr<IInsertEntityCmd> New(const TGUID& persistClassId, const IPtr<IRc<TPmInputRowBuffer>>& params);
};

// Must stay a class of its own although its data equals that of an insert, because the choice of
// the statement lies in Run.
class TUpdateEntityCmd : public TImplements<TWriteEntityCmd, IUpdateEntityCmd> {
  PM_CLASS(TUpdateEntityCmd, TImplements<TWriteEntityCmd, IUpdateEntityCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  TGUID PersistClassId() override { return fPersistClassId; }
  IPtr<IRc<TPmInputRowBuffer>> Params() override { return fParams; }
  static IPtr<IUpdateEntityCmd> New(const TGUID& persistClassId, const IPtr<IRc<TPmInputRowBuffer>>& params);
};

// Counts the entities of a whole class, hence no object ID among its data.
class TEntityCountCmd : public TImplements<TCmd, IEntityCountCmd> {
  PM_CLASS(TEntityCountCmd, TImplements<TCmd, IEntityCountCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;
  TGUID PersistClassId() override { return fPersistClassId; }
  static IPtr<IEntityCountCmd> New(const TGUID& persistClassId);

 private:
  TGUID fPersistClassId{};
};

// The environment of a row: a field's value by name.
template <class Buffer>
class TRowEnv : public TImplements<TInterfacedObject, IEnv> {
  // The name is given as text because the class is a template; its instantiations share that one
  // name.
  PM_CLASS_INLINE(TRowEnv, u"TRowEnv", TImplements<TInterfacedObject, IEnv>)
 public:
  TRowEnv() = default;
  // Keeps a share in the row, so the environment remains usable after the reply that made it is
  // gone.
  explicit TRowEnv(IPtr<IRc<Buffer>> row) : fRow(std::move(row)) {}
  Variant Apply(const String& name) override;

 private:
  IPtr<IRc<Buffer>> fRow;
};
// Takes the common base of the buffers, so the lookup is written once for single rows and for
// result sets.
Variant RowEnvApply(TPmCustomRowBuffer* row, const String& name);
template <class Buffer>
Variant TRowEnv<Buffer>::Apply(const String& name) {
  // An environment without a row knows no names and answers empty, so a reference into it stays
  // unresolved.
  return fRow ? RowEnvApply(fRow->Get(), name) : Variant();
}

class TLoadEntityMsg : public TImplements<TMsg, ILoadEntityMsg> {
  PM_CLASS(TLoadEntityMsg, TImplements<TMsg, ILoadEntityMsg>)
 public:
  using TEnv = TRowEnv<TPmRowBuffer>;
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;
  // Makes the fields of the loaded row available by name, which is what lets a nested command
  // refer to the row above it.
  IPtr<IEnv> NewEnv() override;
  IPtr<IRc<TPmRowBuffer>> Row() override { return fRow; }
  String Key() override { return fKey; }
  static IPtr<ILoadEntityMsg> New(const IPtr<IRc<TPmRowBuffer>>& row, const String& key);

 private:
  // Null in a reply that was created empty; TRowEnv copes with that by giving empty values.
  IPtr<IRc<TPmRowBuffer>> fRow;
  String fKey;
};

// --- Action, transaction, object-ID and database commands ---

struct IExecuteActionCmd : IInterface {
  static constexpr TGUID IID = "{D2A8E83D-A85A-402E-86D5-A71240B70A93}"_guid;
  // Returns a copy of the item. Plain fields changed in the copy do not reach the command, but the
  // parameter and batch buffers are shared through their holders.
  virtual TActionItem Action() = 0;
};
struct IPrepareActionCmd : IInterface {
  static constexpr TGUID IID = "{948368FB-5373-4655-B954-3C93F1AC582E}"_guid;
  virtual TActionItem Action() = 0;
};
// Offers no methods: the interface only identifies the kind of command, and the data stays inside
// the class.
struct IExecuteActionNextDataCmd : IInterface {
  static constexpr TGUID IID = "{C511D1CE-9A37-4FCA-8472-BAB49685ECC6}"_guid;
};
struct IStartTransactionCmd : IInterface {
  static constexpr TGUID IID = "{39F7939C-83AE-404B-B3E5-65D1D4A4C864}"_guid;
  virtual TPmTransactionType TransactionType() = 0;
};
struct ICommitTransactionCmd : IInterface {
  static constexpr TGUID IID = "{74E33827-3C65-4629-8985-F0446676610C}"_guid;
};
struct IRollbackTransactionCmd : IInterface {
  static constexpr TGUID IID = "{C38331C7-3A2A-446D-A6C6-25EFA34112A9}"_guid;
};
// The class the ID is meant for is not offered here; it is found only in the implementing command.
struct ICreateOIDCmd : IInterface {
  static constexpr TGUID IID = "{1D723F67-3851-429C-B5E3-0870D196E044}"_guid;
};
struct IGetDBVersionCmd : IInterface {
  static constexpr TGUID IID = "{72BE138E-BD5E-45AA-8C83-D6FA71A8ACD0}"_guid;
};
struct ISetClientIdentifierCmd : IInterface {
  static constexpr TGUID IID = "{795A2679-9DA7-481C-A51F-C873A43C50C8}"_guid;
  virtual String Value() = 0;
};
struct ICreateDatabaseCmd : IInterface {
  static constexpr TGUID IID = "{06EEECC2-AC67-4F1E-BE69-21D29235C515}"_guid;
  virtual TGUID ConnectionId() = 0;
};
struct IDropDatabaseCmd : IInterface {
  static constexpr TGUID IID = "{3633BCC2-491A-4944-8C9B-F508C429C6D1}"_guid;
  virtual TGUID ConnectionId() = 0;
};
struct ISetRunningTestsCmd : IInterface {
  static constexpr TGUID IID = "{6977E55E-14F8-42DB-9F3A-E471A2FD007B}"_guid;
  virtual bool IsRunning() = 0;
};
struct ITestConnectionCmd : IInterface {
  static constexpr TGUID IID = "{F2F18DF0-9209-4C5D-B306-1A93C8CB3B3F}"_guid;
};
struct IExecuteActionMsg : IInterface {
  static constexpr TGUID IID = "{DA4E610A-BC00-400E-9FEF-87C1D3E6AA2D}"_guid;
  // A copy whose rows are still shared with the reply: moving the current row through one holder
  // moves it for the other as well.
  virtual TActionResult Result() = 0;
};
struct IPrepareActionMsg : IInterface {
  static constexpr TGUID IID = "{C6920668-086F-4BC7-AFB8-43BB089D029D}"_guid;
  virtual TActionResult Result() = 0;
};

// The two commands that carry an action item.
class TActionItemCmd : public TCmd {
  PM_CLASS(TActionItemCmd, TCmd)
 public:
  // The item writes and reads itself, so a change to its wire form belongs in TActionItem and
  // reaches both derived commands.
  void Serialize(const IPtr<IPmTCPWriter>& writer) override { fAction.Serialize(writer); }
  void Deserialize(const IPtr<IPmTCPReader>& reader) override { fAction.Deserialize(reader); }

 protected:
  TActionItem fAction;
};

class TExecuteActionCmd : public TImplements<TActionItemCmd, IExecuteActionCmd> {
  PM_CLASS(TExecuteActionCmd, TImplements<TActionItemCmd, IExecuteActionCmd>)
 public:
  // Runs in the receiving context, where the action's SQL is executed, and answers with a message
  // instead of returning the result directly.
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  // The flag does not travel: a command read from the wire answers False.
  bool GetTriggeredByUser() override { return fAction.TriggeredByUser; }
  TActionItem Action() override { return fAction; }
  static IPtr<IExecuteActionCmd> New(const TActionItem& anAction);
};

// Has the same data as an execution; the separate class is what asks for the structure alone. It
// does not override the question about the user, so the inherited answer applies.
class TPrepareActionCmd : public TImplements<TActionItemCmd, IPrepareActionCmd> {
  PM_CLASS(TPrepareActionCmd, TImplements<TActionItemCmd, IPrepareActionCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  TActionItem Action() override { return fAction; }
  static IPtr<IPrepareActionCmd> New(const TActionItem& anAction);
};

// Continues a result that was cut by its data limit. It carries the earlier result instead of an
// action item, because the open command is named by that result's HoldSQLCommandID.
class TExecuteActionNextDataCmd : public TImplements<TCmd, IExecuteActionNextDataCmd> {
  PM_CLASS(TExecuteActionNextDataCmd, TImplements<TCmd, IExecuteActionNextDataCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  // The result is sent in its full wire form, through the same code that a reply uses.
  void Serialize(const IPtr<IPmTCPWriter>& writer) override { fAction.Serialize(writer); }
  void Deserialize(const IPtr<IPmTCPReader>& reader) override { fAction.Deserialize(reader); }
  // Returns the general command interface, unlike its neighbours, since the specific one has no
  // methods to offer.
  static IPtr<ICmd> New(const TActionResult& action);

 private:
  TActionResult fAction;
};

class TStartTransactionCmd : public TImplements<TCmd, IStartTransactionCmd> {
  PM_CLASS(TStartTransactionCmd, TImplements<TCmd, IStartTransactionCmd>)
 public:
  // While a transaction is open on the session's connection, Transaction::RunBody starts none of
  // its own, so the actions run in between are settled together by a later commit or rollback.
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;
  TPmTransactionType TransactionType() override { return fTransactionType; }
  static IPtr<IStartTransactionCmd> New(TPmTransactionType transactionType);

 private:
  // The default is the same level that Transaction::RunBody uses for its own transactions.
  TPmTransactionType fTransactionType = taReadCommited;
};

// Has no data and therefore leaves the wire methods to the base class; the class alone is the
// message.
class TCommitTransactionCmd : public TImplements<TCmd, ICommitTransactionCmd> {
  PM_CLASS(TCommitTransactionCmd, TImplements<TCmd, ICommitTransactionCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  static IPtr<ICommitTransactionCmd> New();
};

// Undoes the work of the open transaction, including that of actions which joined it and reported
// success.
class TRollbackTransactionCmd : public TImplements<TCmd, IRollbackTransactionCmd> {
  PM_CLASS(TRollbackTransactionCmd, TImplements<TCmd, IRollbackTransactionCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  static IPtr<IRollbackTransactionCmd> New();
};

class TCreateOIDCmd : public TImplements<TCmd, ICreateOIDCmd> {
  PM_CLASS(TCreateOIDCmd, TImplements<TCmd, ICreateOIDCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  // The class ID is the whole content, so writing and reading it in place is enough.
  void Serialize(const IPtr<IPmTCPWriter>& writer) override { writer->WriteGuid(fClassId); }
  void Deserialize(const IPtr<IPmTCPReader>& reader) override { fClassId = reader->ReadGuid(); }
  static IPtr<ICreateOIDCmd> New(const TGUID& classId);

 private:
  TGUID fClassId{};
};

// Another command without data: the answer depends only on the context in which it runs.
class TGetDBVersionCmd : public TImplements<TCmd, IGetDBVersionCmd> {
  PM_CLASS(TGetDBVersionCmd, TImplements<TCmd, IGetDBVersionCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  static IPtr<IGetDBVersionCmd> New();
};

class TSetClientIdentifierCmd : public TImplements<TCmd, ISetClientIdentifierCmd> {
  PM_CLASS(TSetClientIdentifierCmd, TImplements<TCmd, ISetClientIdentifierCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  // The text is sent as it is, an empty one included.
  void Serialize(const IPtr<IPmTCPWriter>& writer) override { writer->WriteString(fValue); }
  void Deserialize(const IPtr<IPmTCPReader>& reader) override { fValue = reader->ReadString(); }
  String Value() override { return fValue; }
  static IPtr<ISetClientIdentifierCmd> New(const String& value);

 private:
  String fValue;
};

// The two commands that carry a connection ID.
class TConnectionIdCmd : public TCmd {
  PM_CLASS(TConnectionIdCmd, TCmd)
 public:
  void Serialize(const IPtr<IPmTCPWriter>& writer) override { writer->WriteGuid(fConnectionId); }
  void Deserialize(const IPtr<IPmTCPReader>& reader) override { fConnectionId = reader->ReadGuid(); }

 protected:
  // Defaults to the zero ID until New or Deserialize fills it.
  TGUID fConnectionId{};
};

// Its content is the same as that of the drop command, so the class name on the wire is the only
// thing that tells the two apart.
class TCreateDatabaseCmd : public TImplements<TConnectionIdCmd, ICreateDatabaseCmd> {
  PM_CLASS(TCreateDatabaseCmd, TImplements<TConnectionIdCmd, ICreateDatabaseCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  TGUID ConnectionId() override { return fConnectionId; }
  static IPtr<ICreateDatabaseCmd> New(const TGUID& connectionId);
};

// Kept as a sibling of the create command, not derived from it, so a test for the create interface
// does not match a drop.
class TDropDatabaseCmd : public TImplements<TConnectionIdCmd, IDropDatabaseCmd> {
  PM_CLASS(TDropDatabaseCmd, TImplements<TConnectionIdCmd, IDropDatabaseCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  TGUID ConnectionId() override { return fConnectionId; }
  static IPtr<IDropDatabaseCmd> New(const TGUID& connectionId);
};

class TSetRunningTestsCmd : public TImplements<TCmd, ISetRunningTestsCmd> {
  PM_CLASS(TSetRunningTestsCmd, TImplements<TCmd, ISetRunningTestsCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  // A single flag is sent, so one command serves both switching on and switching off.
  void Serialize(const IPtr<IPmTCPWriter>& writer) override { writer->WriteBoolean(fIsRunning); }
  void Deserialize(const IPtr<IPmTCPReader>& reader) override { fIsRunning = reader->ReadBoolean(); }
  bool IsRunning() override { return fIsRunning; }
  static IPtr<ISetRunningTestsCmd> New(bool isRunning);

 private:
  bool fIsRunning = false;
};

class TTestConnectionCmd : public TImplements<TCmd, ITestConnectionCmd> {
  PM_CLASS(TTestConnectionCmd, TImplements<TCmd, ITestConnectionCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  // The parameters travel as one string and are not offered through the interface; code that holds
  // just the interface cannot read them.
  void Serialize(const IPtr<IPmTCPWriter>& writer) override { writer->WriteString(fConnectionParams); }
  void Deserialize(const IPtr<IPmTCPReader>& reader) override { fConnectionParams = reader->ReadString(); }
  static IPtr<ITestConnectionCmd> New(const String& connectionParams);

 private:
  String fConnectionParams;
};

// The two replies that carry an action result; their environment names the fields of the
// result's current row.
class TActionResultMsg : public TMsg {
  PM_CLASS(TActionResultMsg, TMsg)
 public:
  using TEnv = TRowEnv<TPmParamMultiRowsBuffer>;
  // Both replies share the wire form of TActionResult, which also carries the ID of a held command
  // back to the caller.
  void Serialize(const IPtr<IPmTCPWriter>& writer) override { fResult.Serialize(writer); }
  void Deserialize(const IPtr<IPmTCPReader>& reader) override { fResult.Deserialize(reader); }
  // Names are looked up in the current row, which ExecuteActionSQL leaves at the first one. A
  // result without records answers empty.
  IPtr<IEnv> NewEnv() override;

 protected:
  // Starts as an empty result with null rows, which the environment accepts.
  TActionResult fResult;
};

class TExecuteActionMsg : public TImplements<TActionResultMsg, IExecuteActionMsg> {
  PM_CLASS(TExecuteActionMsg, TImplements<TActionResultMsg, IExecuteActionMsg>)
 public:
  TActionResult Result() override { return fResult; }
  static IPtr<IExecuteActionMsg> New(const TActionResult& result);
};

// Its rows describe columns and hold no records, so a lookup through its environment gives no
// values.
class TPrepareActionMsg : public TImplements<TActionResultMsg, IPrepareActionMsg> {
  PM_CLASS(TPrepareActionMsg, TImplements<TActionResultMsg, IPrepareActionMsg>)
 public:
  TActionResult Result() override { return fResult; }
  static IPtr<IPrepareActionMsg> New(const TActionResult& result);
};

// --- Operations ---

// The operations of this component beside the general ones: BackendDb::Op offers both.
namespace BackendDb {

using TEntityCache = IPmDictionary<String, IPtr<IEntityValues>>;
// Keeps a loaded row together with its key while the nested loads are being put together; the two
// have the types that ILoadEntityMsg gives.
struct TParentResult {
  IPtr<IRc<TPmRowBuffer>> Buffer;
  String Key;
};
using TLoadChildResult = TPair<TVec<TEntityValuesField>, TVec<TEntityProc>>;

// The base is written with a leading "::" because inside this namespace the bare name means this
// very class. Through the inheritance callers reach the general operations under the same name.
class Op : public ::Op {
 public:
  static TOp<TVoid> StartTransaction(TPmTransactionType transactionType);
  static TOp<TVoid> CommitTransaction();
  static TOp<TVoid> RollbackTransaction();
  // Loads one row of a persistent class, without linked objects. The result type has no form for a
  // missing entity; MakeLoadEntityOp has one.
  static TOp<IPtr<IEntityValues>> LoadEntity(const TGUID& persistClassId, const String& objId, bool cached);
  // Follows the query into linked entities as well. The cache may be left out; pass the same one
  // to several loads to let them share it.
  static TOp<IPtr<IEntityValues>> LoadEntity(const IPtr<IPmObjectSpace>& objectSpace, const IPtr<IEntityQuery>& query,
                                             const String& objId, const IPtr<TEntityCache>& cache = nullptr);
  // Absence is an ordinary answer here, so ask this when a missing entity is expected.
  static TOp<bool> EntityExists(const TGUID& persistClassId, const String& objId);
  static TOp<TVoid> DeleteEntity(const TGUID& persistClassId, const String& objId, Integer objVer);
  // For callers that already have a filled buffer, which is passed on through its shared holder.
  static TOp<TVoid> InsertEntity(const TGUID& persistClassId, const IPtr<IRc<TPmInputRowBuffer>>& params);
  // Lets the caller fill the parameters in a callback instead of creating a buffer and its holder.
  static TOp<TVoid> InsertEntity(const TGUID& persistClassId, const std::function<void(TPmInputRowBuffer*)>& setParams);
  // Takes the ID apart from the other parameters, for callers that keep their values in a
  // TPmParameters.
  static TOp<TVoid> InsertEntity(const TGUID& persistClassId, const String& objId, TPmParameters* params);
  // The overloads mirror those of the insert. The outcome differs: an update that changed no row
  // may fail with the error about another user's change.
  static TOp<TVoid> UpdateEntity(const TGUID& persistClassId, const IPtr<IRc<TPmInputRowBuffer>>& params);
  static TOp<TVoid> UpdateEntity(const TGUID& persistClassId, const std::function<void(TPmInputRowBuffer*)>& setParams);
  static TOp<TVoid> UpdateEntity(const TGUID& persistClassId, const String& objId, TPmParameters* params);
  static TOp<Integer> EntityCount(const TGUID& persistClassId);
  static TOp<TActionResult> ExecuteAction(const TActionItem& anAction);
  // Takes the result received last. While the answer has a HoldSQLCommandID, more rows are waiting
  // and the call can be repeated with that answer.
  static TOp<TActionResult> ExecuteActionNextData(const TActionResult& action);
  // Drops the rows and the count. A wanted check of one affected row still takes effect, since it
  // is made where the action executes.
  static TOp<TVoid> ExecuteVoidAction(const TActionItem& anAction);
  // Useful for learning the columns before running the action; the result has a structure but no
  // records.
  static TOp<TActionResult> PrepareAction(const TActionItem& anAction);
  static TOp<String> CreateOID(const TGUID& classId);
  static TOp<String> GetDBVersion();
  static TOp<TVoid> SetClientIdentifier(const String& value);
  static TOp<TVoid> CreateDatabase(const TGUID& connectionId);
  static TOp<TVoid> DropDatabase(const TGUID& connectionId);
  static TOp<TVoid> SetRunningTests(bool isRunning);
  static TOp<String> TestConnection(const String& connectionParams);

  // The load of a query: a bare load command, or a nested one with the detail loads and
  // the class's extra operations; no value when the entity does not exist.
  static TOp<TMaybe<IPtr<IEntityValues>>> MakeLoadEntityOp(const IPtr<IPmObjectSpace>& objectSpace,
                                                           const IPtr<IEntityQuery>& query, const String& objId,
                                                           const TMaybe<String>& parentObjId,
                                                           const IPtr<TEntityCache>& cache);
  // Makes one procedure of several, as the entity values have room for a single one to run after
  // the load.
  static TEntityProc JoinEntityProcs(const TVec<TEntityProc>& procs);
};

}  // namespace BackendDb

// The command and reply classes in the order of their registration.
std::vector<TClass> BackendDbWireClasses();
void InitializeBackendDb();
void FinalizeBackendDb();
