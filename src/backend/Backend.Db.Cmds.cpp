// The commands and replies of the entity and database component, and their registration.
#include "backend/Backend.Db.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uCoreFunc.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"

using uCoreFunc::IsEmptyOID;

namespace {


// NetLoad runs without asking whether a row follows, so the writing side must send one even when
// it has no parameters. TWriteEntityCmd::Serialize does so with an empty buffer.
IPtr<IRc<TPmInputRowBuffer>> ReadInputRow(const IPtr<IPmTCPReader>& reader) {
  IPtr<IRc<TPmInputRowBuffer>> row = NewRc(new TPmInputRowBuffer);
  row->Get()->NetLoad(reader);
  return row;
}

// The transaction commands below reach the database through the session's connection, so start,
// commit and rollback have to run in the same session.
IPtr<IPmDBConnection> Connection(const IPtr<IContext>& context) { return context->GetSession()->GetConnection(); }

// The object ID and the "{SQL}" text go into the action's own parameters.
TActionItem WithRunParams(const IPtr<IContext>& context, const TActionItem& action) {
  // The copy is shallow: when the action already has parameters, item.Params points to the same
  // buffer, so the values added below also appear in the action passed in. WithParams makes a
  // buffer if there is none.
  TActionItem item = action;
  item.WithParams([&](TPmInputRowBuffer* params) {
    // An absent or empty object ID adds no OBJID parameter. Otherwise the ID is resolved first, as
    // the load and exists commands do.
    if (item.ObjId.GetIsJust() && !item.ObjId.fValue.empty())
      params->NewStrData(u"OBJID", ResolveObjId(context, item.ObjId.fValue));
    if (!item.SQL.empty()) params->NewStrData(u"@{SQL}", item.SQL);
  });
  return item;
}

}  // namespace

// --- Entity commands ---

PM_CLASS_IMPL(TLoadEntityCmd)

IPtr<IMsg> TLoadEntityCmd::Run(const IPtr<IContext>& context) {
  // The ID may be a path built by Op::MakeLoadEntityOp, for example "A1.Owner" for field Owner of
  // object A1. It has to be resolved before the key and the query use it.
  String objId = ResolveObjId(context, fObjId);
  // An ID that resolves to an empty OID ends here, before a key is made or the load query runs.
  if (IsEmptyOID(objId)) return EmptyReply();
  // The key joins the class and the resolved ID, so a path and a plain ID that lead to the same
  // object share one key. The reply carries this text back, and the client files its values under
  // it.
  String key = ZOZGuid::Pack(fPersistClassId) + objId;
  IPtr<TCachedKeys> keys;
  if (fCached) {
    keys = AsIntf<TCachedKeys>(context->GetCachedKeys());
    // The key was recorded by an earlier load, so the reply carries the key without the row. The
    // client then takes the values from its own TEntityCache, which must still hold them.
    if (keys->Contains(key)) return AsMsg(TCachedMsg::New(key));
  }
  IPtr<IRc<TPmRowBuffer>> row = ExecuteLoadSQL(context, fPersistClassId, objId);
  if (!row) return EmptyReply();
  IPtr<IMsg> reply = AsMsg(TLoadEntityMsg::New(row, key));
  // The key is recorded once the row has been found and the reply built. Added earlier, it would
  // stay behind after a missing entity or a failed query, and the next request would be answered
  // as cached although the client has no values.
  if (fCached) keys->Add(key);
  return reply;
}

// The calls pass no field names, so Deserialize must read the same types in the same order. This
// holds for the other Serialize and Deserialize pairs too: change both sides together.
void TLoadEntityCmd::Serialize(const IPtr<IPmTCPWriter>& writer) {
  writer->WriteGuid(fPersistClassId);
  writer->WriteString(fObjId);
  writer->WriteBoolean(fCached);
}

void TLoadEntityCmd::Deserialize(const IPtr<IPmTCPReader>& reader) {
  fPersistClassId = reader->ReadGuid();
  fObjId = reader->ReadString();
  fCached = reader->ReadBoolean();
}

IPtr<ILoadEntityCmd> TLoadEntityCmd::New(const TGUID& persistClassId, const String& objId, bool cached) {
  TLoadEntityCmd* cmd = ::New<TLoadEntityCmd>();
  // The interface pointer takes hold of the new object before its fields are filled, so the object
  // is released if copying a string throws. The other New methods with arguments follow the same
  // order.
  IPtr<ILoadEntityCmd> r(cmd);
  cmd->fPersistClassId = persistClassId;
  cmd->fObjId = objId;
  cmd->fCached = cached;
  return r;
}

PM_CLASS_IMPL(TEntityExistsCmd)

IPtr<IMsg> TEntityExistsCmd::Run(const IPtr<IContext>& context) {
  String objId = ResolveObjId(context, fObjId);
  // An empty OID answers false without running the load query.
  if (IsEmptyOID(objId)) return ValueReply(false);
  // Existence is tested with the entity's ordinary load query: a non-null row means true, and its
  // content is dropped.
  return ValueReply(static_cast<bool>(ExecuteLoadSQL(context, fPersistClassId, objId)));
}

void TEntityExistsCmd::Serialize(const IPtr<IPmTCPWriter>& writer) {
  writer->WriteGuid(fPersistClassId);
  writer->WriteString(fObjId);
}

void TEntityExistsCmd::Deserialize(const IPtr<IPmTCPReader>& reader) {
  fPersistClassId = reader->ReadGuid();
  fObjId = reader->ReadString();
}

IPtr<IEntityExistsCmd> TEntityExistsCmd::New(const TGUID& persistClassId, const String& objId) {
  TEntityExistsCmd* cmd = ::New<TEntityExistsCmd>();
  IPtr<IEntityExistsCmd> r(cmd);
  cmd->fPersistClassId = persistClassId;
  cmd->fObjId = objId;
  return r;
}

PM_CLASS_IMPL(TDeleteEntityCmd)

IPtr<IMsg> TDeleteEntityCmd::Run(const IPtr<IContext>& context) {
  // The statement runs as a callback of Transaction::Run, within the scope that Run manages for
  // this context. EmptyReply is built after the SQL call returns, so a delete that throws gives no
  // success reply. Insert, update and count are built the same way.
  return Transaction::Run<IPtr<IMsg>>(
      context,
      [&] {
        ExecuteDeleteSQL(context, fPersistClassId, fObjId, fObjVer);
        return EmptyReply();
      },
      false);
}

void TDeleteEntityCmd::Serialize(const IPtr<IPmTCPWriter>& writer) {
  writer->WriteGuid(fPersistClassId);
  writer->WriteString(fObjId);
  writer->WriteInteger(fObjVer);
}

void TDeleteEntityCmd::Deserialize(const IPtr<IPmTCPReader>& reader) {
  fPersistClassId = reader->ReadGuid();
  fObjId = reader->ReadString();
  fObjVer = reader->ReadInteger();
}

IPtr<IDeleteEntityCmd> TDeleteEntityCmd::New(const TGUID& persistClassId, const String& objId, Integer objVer) {
  TDeleteEntityCmd* cmd = ::New<TDeleteEntityCmd>();
  IPtr<IDeleteEntityCmd> r(cmd);
  cmd->fPersistClassId = persistClassId;
  cmd->fObjId = objId;
  cmd->fObjVer = objVer;
  return r;
}

PM_CLASS_IMPL(TWriteEntityCmd)

void TWriteEntityCmd::Serialize(const IPtr<IPmTCPWriter>& writer) {
  // TInsertEntityCmd and TUpdateEntityCmd define no such pair of their own here; they share this
  // format and differ in the SQL their Run executes.
  writer->WriteGuid(fPersistClassId);
  if (fParams) {
    fParams->Get()->NetSaveS(writer);
  } else {
    // No flag marks absent parameters, so null is sent as an empty row. After the round trip the
    // receiver has a buffer with nothing in it instead of a null pointer.
    TPmInputRowBuffer none;
    none.NetSaveS(writer);
  }
}

void TWriteEntityCmd::Deserialize(const IPtr<IPmTCPReader>& reader) {
  fPersistClassId = reader->ReadGuid();
  fParams = ReadInputRow(reader);
}

PM_CLASS_IMPL(TInsertEntityCmd)

IPtr<IMsg> TInsertEntityCmd::Run(const IPtr<IContext>& context) {
  return Transaction::Run<IPtr<IMsg>>(
      context,
      [&] {
        // Unlike in a delete, the object ID is not a separate field: it has to be among the
        // parameters. FromParams adds it as OBJID when the client builds the operation from
        // TPmParameters.
        ExecuteInsertSQL(context, fPersistClassId, fParams);
        return EmptyReply();
      },
      false);
}

IPtr<IInsertEntityCmd> TInsertEntityCmd::New(const TGUID& persistClassId, const IPtr<IRc<TPmInputRowBuffer>>& params) {
  TInsertEntityCmd* cmd = ::New<TInsertEntityCmd>();
  IPtr<IInsertEntityCmd> r(cmd);
  cmd->fPersistClassId = persistClassId;
  cmd->fParams = params;
  return r;
}

PM_CLASS_IMPL(TUpdateEntityCmd)

IPtr<IMsg> TUpdateEntityCmd::Run(const IPtr<IContext>& context) {
  return Transaction::Run<IPtr<IMsg>>(
      context,
      [&] {
        ExecuteUpdateSQL(context, fPersistClassId, fParams);
        return EmptyReply();
      },
      false);
}

IPtr<IUpdateEntityCmd> TUpdateEntityCmd::New(const TGUID& persistClassId, const IPtr<IRc<TPmInputRowBuffer>>& params) {
  TUpdateEntityCmd* cmd = ::New<TUpdateEntityCmd>();
  IPtr<IUpdateEntityCmd> r(cmd);
  cmd->fPersistClassId = persistClassId;
  cmd->fParams = params;
  return r;
}

PM_CLASS_IMPL(TEntityCountCmd)

IPtr<IMsg> TEntityCountCmd::Run(const IPtr<IContext>& context) {
  // The count is narrowed to int for the reply, and Op::EntityCount reads it back with AsInteger.
  return Transaction::Run<IPtr<IMsg>>(
      context, [&] { return ValueReply(static_cast<int>(ExecuteCountSQL(context, fPersistClassId))); }, false);
}

void TEntityCountCmd::Serialize(const IPtr<IPmTCPWriter>& writer) { writer->WriteGuid(fPersistClassId); }
void TEntityCountCmd::Deserialize(const IPtr<IPmTCPReader>& reader) { fPersistClassId = reader->ReadGuid(); }

IPtr<IEntityCountCmd> TEntityCountCmd::New(const TGUID& persistClassId) {
  TEntityCountCmd* cmd = ::New<TEntityCountCmd>();
  IPtr<IEntityCountCmd> r(cmd);
  cmd->fPersistClassId = persistClassId;
  return r;
}

PM_CLASS_IMPL(TLoadEntityMsg)

void TLoadEntityMsg::Serialize(const IPtr<IPmTCPWriter>& writer) {
  // Deserialize loads a row without checking a flag, so a null row goes out as an empty buffer. A
  // reply that came over the wire therefore has a non-null row.
  if (fRow) {
    fRow->Get()->NetSaveS(writer);
  } else {
    TPmRowBuffer none;
    none.NetSaveS(writer);
  }
  writer->WriteString(fKey);
}

void TLoadEntityMsg::Deserialize(const IPtr<IPmTCPReader>& reader) {
  IPtr<IRc<TPmRowBuffer>> row = NewRc(new TPmRowBuffer);
  row->Get()->NetLoad(reader);
  // fRow is replaced after NetLoad has succeeded, so a stream error leaves the earlier row in
  // place.
  fRow = row;
  fKey = reader->ReadString();
}

IPtr<IEnv> TLoadEntityMsg::NewEnv() { return IPtr<IEnv>(::New<TEnv>(fRow)); }

IPtr<ILoadEntityMsg> TLoadEntityMsg::New(const IPtr<IRc<TPmRowBuffer>>& row, const String& key) {
  TLoadEntityMsg* msg = ::New<TLoadEntityMsg>();
  IPtr<ILoadEntityMsg> r(msg);
  msg->fRow = row;
  msg->fKey = key;
  return r;
}

// --- Action commands ---

PM_CLASS_IMPL(TActionItemCmd)
PM_CLASS_IMPL(TExecuteActionCmd)

IPtr<IMsg> TExecuteActionCmd::Run(const IPtr<IContext>& context) {
  TActionItem item = WithRunParams(context, fAction);
  // The presence of the batch buffer decides, not its row count: an action with an empty BatchRows
  // still goes to ExecuteBatchActionSQL.
  TActionResult result = item.BatchRows ? ExecuteBatchActionSQL(context, item) : ExecuteActionSQL(context, item);
  return AsMsg(TExecuteActionMsg::New(result));
}

IPtr<IExecuteActionCmd> TExecuteActionCmd::New(const TActionItem& anAction) {
  TExecuteActionCmd* cmd = ::New<TExecuteActionCmd>();
  IPtr<IExecuteActionCmd> r(cmd);
  cmd->fAction = anAction;
  return r;
}

PM_CLASS_IMPL(TPrepareActionCmd)

IPtr<IMsg> TPrepareActionCmd::Run(const IPtr<IContext>& context) {
  // Preparing adds the same run parameters as executing, so OBJID and the SQL text are in place
  // when PrepareActionSQL gets the action.
  return AsMsg(TPrepareActionMsg::New(PrepareActionSQL(context, WithRunParams(context, fAction))));
}

IPtr<IPrepareActionCmd> TPrepareActionCmd::New(const TActionItem& anAction) {
  TPrepareActionCmd* cmd = ::New<TPrepareActionCmd>();
  IPtr<IPrepareActionCmd> r(cmd);
  cmd->fAction = anAction;
  return r;
}

PM_CLASS_IMPL(TExecuteActionNextDataCmd)

IPtr<IMsg> TExecuteActionNextDataCmd::Run(const IPtr<IContext>& context) {
  // Continues a query whose command was left open in the session. The client sends back its last
  // TActionResult: the hold ID in it finds the command, DataSizeLimit bounds this portion and Rows
  // supplies the structure. The reply is a new TActionResult, which can be sent again while it
  // carries a hold ID.
  String holdId = fAction.HoldSQLCommandID;
  IPtr<ISession> session = context->GetSession();
  THoldSQLCommand held = session->GetHeldSQLCommand(holdId);
  // This reference keeps the command alive after ReleaseHeldSQLCommand below, so RowsAffected and
  // GetIsSelectSQL can still be asked.
  IPtr<IPmSQLCommand> command = held.SQLCommand.fSecond;
  TActionResult result;
  // The name used for profiling tells actions with an object ID (O) from those without (C). Code
  // 12 gives "ReadNext?O12" or "ReadNext?C12".
  String method = u"ReadNext?" + String(held.ObjId.GetIsJust() ? u"O" : u"C") + IntToStr(held.Code);
  WithErrorNote(
      [&] {
        Profiled(session->GetProfiler(), ZOZGuid::Pack(held.PersistClassId), method, [&] {
          // The check sits inside the profiled call with the error note, so an unknown hold ID is
          // handled like a failing fetch. It must come before the command is used, which already
          // happens in the last argument of Transaction::Run.
          PM_ASSERT(command, u"Hold command for next read not found.");
          IPtr<IRc<TPmParamMultiRowsBuffer>> rows = NewRc(new TPmParamMultiRowsBuffer);
          // The new buffer starts with the structure of the previous portion, so the rows that
          // follow keep its layout.
          if (fAction.Rows) rows->Get()->Structure()->AssignFrom(fAction.Rows->Get()->Structure());
          result = Transaction::Run<TActionResult>(
              context,
              [&] {
                bool more = false;
                // FetchRows returns true when there is more to read after this portion. A negative
                // limit skips the fetch, so more stays false: the command is released and the
                // reply brings no new rows and no hold ID.
                if (fAction.DataSizeLimit >= 0) more = FetchRows(command, rows, fAction.DataSizeLimit);
                String id = holdId;
                if (!more) {
                  // Reading is finished. The command leaves the session and the ID is cleared
                  // together, so the client is not given an ID that no longer leads to a command.
                  session->ReleaseHeldSQLCommand(holdId);
                  id.clear();
                }
                return TActionResult::Create(rows, command->RowsAffected(), command->GetIsSelectSQL(),
                                             fAction.DataSizeLimit, id);
              },
              command->GetIsSelectSQL());
        });
      },
      LogFailedQuery);
  return AsMsg(TExecuteActionMsg::New(result));
}

IPtr<ICmd> TExecuteActionNextDataCmd::New(const TActionResult& action) {
  TExecuteActionNextDataCmd* cmd = ::New<TExecuteActionNextDataCmd>();
  // Returned as a plain ICmd, so Op::ExecuteActionNextData passes it on without AsCmd.
  IPtr<ICmd> r(static_cast<ICmd*>(cmd));
  cmd->fAction = action;
  return r;
}

PM_CLASS_IMPL(TActionResultMsg)
PM_CLASS_IMPL(TExecuteActionMsg)

IPtr<IEnv> TActionResultMsg::NewEnv() { return IPtr<IEnv>(::New<TEnv>(fResult.Rows)); }

// TExecuteActionCmd and TExecuteActionNextDataCmd both reply with this message, so the client
// decodes the first portion and the later ones in the same way.
IPtr<IExecuteActionMsg> TExecuteActionMsg::New(const TActionResult& result) {
  TExecuteActionMsg* msg = ::New<TExecuteActionMsg>();
  IPtr<IExecuteActionMsg> r(msg);
  msg->fResult = result;
  return r;
}

PM_CLASS_IMPL(TPrepareActionMsg)

IPtr<IPrepareActionMsg> TPrepareActionMsg::New(const TActionResult& result) {
  TPrepareActionMsg* msg = ::New<TPrepareActionMsg>();
  IPtr<IPrepareActionMsg> r(msg);
  msg->fResult = result;
  return r;
}

// --- Transaction, object-ID and database commands ---

PM_CLASS_IMPL(TStartTransactionCmd)

IPtr<IMsg> TStartTransactionCmd::Run(const IPtr<IContext>& context) {
  // The transaction stays open when this command ends, until a commit or rollback command runs on
  // the same connection. The entity write commands wrap their own statement in Transaction::Run
  // instead.
  Connection(context)->StartTransaction(fTransactionType);
  return EmptyReply();
}

void TStartTransactionCmd::Serialize(const IPtr<IPmTCPWriter>& writer) {
  writer->WriteInteger(static_cast<Integer>(fTransactionType));
}

void TStartTransactionCmd::Deserialize(const IPtr<IPmTCPReader>& reader) {
  Integer type = reader->ReadInteger();
  // The stream gives a plain integer, so it is checked before the cast. Both bounds are accepted;
  // a value outside them raises ERangeError before fTransactionType changes. A type added beyond
  // taBackup needs the upper bound moved, or it will be refused here.
  if (type < taReadCommited || type > taBackup) throw ERangeError();
  fTransactionType = static_cast<TPmTransactionType>(type);
}

IPtr<IStartTransactionCmd> TStartTransactionCmd::New(TPmTransactionType transactionType) {
  TStartTransactionCmd* cmd = ::New<TStartTransactionCmd>();
  IPtr<IStartTransactionCmd> r(cmd);
  cmd->fTransactionType = transactionType;
  return r;
}

PM_CLASS_IMPL(TCommitTransactionCmd)
IPtr<IMsg> TCommitTransactionCmd::Run(const IPtr<IContext>& context) {
  Connection(context)->Commit();
  return EmptyReply();
}
IPtr<ICommitTransactionCmd> TCommitTransactionCmd::New() { return IPtr<ICommitTransactionCmd>(::New<TCommitTransactionCmd>()); }

PM_CLASS_IMPL(TRollbackTransactionCmd)
IPtr<IMsg> TRollbackTransactionCmd::Run(const IPtr<IContext>& context) {
  Connection(context)->Rollback();
  return EmptyReply();
}
IPtr<IRollbackTransactionCmd> TRollbackTransactionCmd::New() {
  return IPtr<IRollbackTransactionCmd>(::New<TRollbackTransactionCmd>());
}

PM_CLASS_IMPL(TCreateOIDCmd)
IPtr<IMsg> TCreateOIDCmd::Run(const IPtr<IContext>& context) {
  // The session creates the ID for the given class; Op::CreateOID reads it from the reply as text.
  return ValueReply(context->GetSession()->CreateOID(fClassId));
}
IPtr<ICreateOIDCmd> TCreateOIDCmd::New(const TGUID& classId) {
  TCreateOIDCmd* cmd = ::New<TCreateOIDCmd>();
  IPtr<ICreateOIDCmd> r(cmd);
  cmd->fClassId = classId;
  return r;
}

PM_CLASS_IMPL(TGetDBVersionCmd)
IPtr<IMsg> TGetDBVersionCmd::Run(const IPtr<IContext>& context) { return ValueReply(Connection(context)->GetDatabaseVersion()); }
IPtr<IGetDBVersionCmd> TGetDBVersionCmd::New() { return IPtr<IGetDBVersionCmd>(::New<TGetDBVersionCmd>()); }

PM_CLASS_IMPL(TSetClientIdentifierCmd)
IPtr<IMsg> TSetClientIdentifierCmd::Run(const IPtr<IContext>& context) {
  Connection(context)->SetClientIdentifier(fValue);
  return EmptyReply();
}
IPtr<ISetClientIdentifierCmd> TSetClientIdentifierCmd::New(const String& value) {
  TSetClientIdentifierCmd* cmd = ::New<TSetClientIdentifierCmd>();
  IPtr<ISetClientIdentifierCmd> r(cmd);
  cmd->fValue = value;
  return r;
}

// The database and test-mode commands check no rights: authorising them is the session's.
PM_CLASS_IMPL(TConnectionIdCmd)
PM_CLASS_IMPL(TCreateDatabaseCmd)
IPtr<IMsg> TCreateDatabaseCmd::Run(const IPtr<IContext>& context) {
  context->GetSession()->CreateDatabase(fConnectionId);
  return EmptyReply();
}
IPtr<ICreateDatabaseCmd> TCreateDatabaseCmd::New(const TGUID& connectionId) {
  TCreateDatabaseCmd* cmd = ::New<TCreateDatabaseCmd>();
  IPtr<ICreateDatabaseCmd> r(cmd);
  cmd->fConnectionId = connectionId;
  return r;
}

PM_CLASS_IMPL(TDropDatabaseCmd)
IPtr<IMsg> TDropDatabaseCmd::Run(const IPtr<IContext>& context) {
  context->GetSession()->DropDatabase(fConnectionId);
  return EmptyReply();
}
IPtr<IDropDatabaseCmd> TDropDatabaseCmd::New(const TGUID& connectionId) {
  TDropDatabaseCmd* cmd = ::New<TDropDatabaseCmd>();
  IPtr<IDropDatabaseCmd> r(cmd);
  cmd->fConnectionId = connectionId;
  return r;
}

PM_CLASS_IMPL(TSetRunningTestsCmd)
IPtr<IMsg> TSetRunningTestsCmd::Run(const IPtr<IContext>& context) {
  IPtr<ISession> session = context->GetSession();
  // The flag is set first, so the session is already in test mode when RunningTestsStarted is
  // called. Switching the mode off has no matching call.
  session->SetRunningTests(fIsRunning);
  if (fIsRunning) session->RunningTestsStarted();
  return EmptyReply();
}
IPtr<ISetRunningTestsCmd> TSetRunningTestsCmd::New(bool isRunning) {
  TSetRunningTestsCmd* cmd = ::New<TSetRunningTestsCmd>();
  IPtr<ISetRunningTestsCmd> r(cmd);
  cmd->fIsRunning = isRunning;
  return r;
}

PM_CLASS_IMPL(TTestConnectionCmd)
IPtr<IMsg> TTestConnectionCmd::Run(const IPtr<IContext>& context) {
  // The parameters travel as a string and are wrapped in a Variant for the session. Its answer
  // goes back as the reply value, which Op::TestConnection reads as text.
  return ValueReply(context->GetSession()->TestConnection(Variant(fConnectionParams)));
}
IPtr<ITestConnectionCmd> TTestConnectionCmd::New(const String& connectionParams) {
  TTestConnectionCmd* cmd = ::New<TTestConnectionCmd>();
  IPtr<ITestConnectionCmd> r(cmd);
  cmd->fConnectionParams = connectionParams;
  return r;
}

// --- Registration ---

std::vector<TClass> BackendDbWireClasses() {
  // A new command or message has to be added to this list, or InitializeBackendDb does not
  // register it. The shared classes TWriteEntityCmd, TActionItemCmd, TConnectionIdCmd and
  // TActionResultMsg are left out; the concrete classes are what gets sent.
  return {TStartTransactionCmd::StaticClass(),    TCommitTransactionCmd::StaticClass(),
          TRollbackTransactionCmd::StaticClass(), TLoadEntityCmd::StaticClass(),
          TEntityExistsCmd::StaticClass(),        TDeleteEntityCmd::StaticClass(),
          TInsertEntityCmd::StaticClass(),        TUpdateEntityCmd::StaticClass(),
          TEntityCountCmd::StaticClass(),         TExecuteActionCmd::StaticClass(),
          TExecuteActionNextDataCmd::StaticClass(), TCreateOIDCmd::StaticClass(),
          TGetDBVersionCmd::StaticClass(),        TSetClientIdentifierCmd::StaticClass(),
          TCreateDatabaseCmd::StaticClass(),      TDropDatabaseCmd::StaticClass(),
          TPrepareActionCmd::StaticClass(),       TSetRunningTestsCmd::StaticClass(),
          TTestConnectionCmd::StaticClass(),      TLoadEntityMsg::StaticClass(),
          TExecuteActionMsg::StaticClass(),       TPrepareActionMsg::StaticClass()};
}

void InitializeBackendDb() {
  for (TClass cls : BackendDbWireClasses()) {
    // One list serves both registries: classes derived from TCmd register as commands and the
    // rest, such as TLoadEntityMsg, as messages. A listed class that is neither would end up among
    // the messages.
    if (cls->InheritsFrom(TCmd::StaticClass()))
      TCmd::Register({cls});
    else
      TMsg::Register({cls});
  }
}

void FinalizeBackendDb() {}
