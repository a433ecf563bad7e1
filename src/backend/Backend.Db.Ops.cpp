// The client's operations of the entity and database component.
#include "backend/Backend.Db.h"
#include "backend/iObjectSpaces.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"

namespace BackendDb {

namespace {

using TMaybeValues = TMaybe<IPtr<IEntityValues>>;

// With noreturn the callers can go on to use the loaded values after their check without an extra
// return. The packed class ID fills the first %s and the object ID the second.
[[noreturn]] void RaiseNotFound(const TGUID& persistClassId, const String& objId) {
  throw PmError::CreateFmt(1107, u"Objekt nenalezen. PersistCLSID: %s, OID: %s", esInformational,
                           {ZOZGuid::Pack(persistClassId), objId});
}

// For commands that answer through ValueReply. The caller picks AsBoolean, AsInteger or AsString,
// which must suit what the command's Run put in.
Variant ValueOf(const IPtr<IMsg>& reply) { return AsIntf<IValueMsg>(reply)->Value(); }

TMaybeValues FromCache(const IPtr<TEntityCache>& cache, const String& key) {
  IPtr<IEntityValues> values;
  // No cache, or no entry under the key, gives Nothing rather than an error.
  if (cache && cache->TryGetValue(key, values)) return Maybe::Some(values);
  return Maybe::None<IPtr<IEntityValues>>();
}

// The backend sent the row again: it replaces what the cache held.
void ToCache(const IPtr<TEntityCache>& cache, const String& key, const IPtr<IEntityValues>& values) {
  // Without a cache this does nothing, so callers need no check of their own.
  if (cache) cache->AddOrSetValue(key, values);
}

std::function<void(TPmInputRowBuffer*)> FromParams(const String& objId, TPmParameters* params) {
  // objId is captured by value but params as a bare pointer. FilledParams runs the callback before
  // InsertEntity or UpdateEntity returns, so the caller's parameters must live until then; a
  // callback kept for later would be left with a dangling pointer.
  return [objId, params](TPmInputRowBuffer* buffer) {
    buffer->NewFromParams(params);
    buffer->NewStrData(u"OBJID", objId);
  };
}

IPtr<IRc<TPmInputRowBuffer>> FilledParams(const std::function<void(TPmInputRowBuffer*)>& setParams) {
  IPtr<IRc<TPmInputRowBuffer>> params = NewRc(new TPmInputRowBuffer);
  // The callback runs now, while the operation is being built, not when it is executed. An
  // exception in it reaches the code that builds the operation.
  setParams(params->Get());
  return params;
}

}  // namespace

// Nothing is started here: the transaction begins when the command runs. The other operations work
// the same way, as a command together with a function that decodes its reply.
TOp<TVoid> Op::StartTransaction(TPmTransactionType transactionType) {
  return FromCmd(AsCmd(TStartTransactionCmd::New(transactionType)));
}
TOp<TVoid> Op::CommitTransaction() { return FromCmd(AsCmd(TCommitTransactionCmd::New())); }
TOp<TVoid> Op::RollbackTransaction() { return FromCmd(AsCmd(TRollbackTransactionCmd::New())); }

TOp<IPtr<IEntityValues>> Op::LoadEntity(const TGUID& persistClassId, const String& objId, bool cached) {
  return TOp<IPtr<IEntityValues>>::Create(
      AsCmd(TLoadEntityCmd::New(persistClassId, objId, cached)),
      [persistClassId, objId](const IPtr<IMsg>& reply) -> IPtr<IEntityValues> {
        // The backend replies empty both for an empty ID and for a row that was not found, so both
        // end in error 1107.
        if (Supports(reply, IEmptyMsg::IID)) RaiseNotFound(persistClassId, objId);
        IPtr<ILoadEntityMsg> loaded;
        PM_ASSERT(Supports(reply, loaded));
        // A single row without details: the after-load procedure does nothing and the field list
        // is empty.
        return TEntityValues::New(loaded->Row(), [](const IPtr<IEntity>&) {}, TVec<TEntityValuesField>());
      });
}

TOp<IPtr<IEntityValues>> Op::LoadEntity(const IPtr<IPmObjectSpace>& objectSpace, const IPtr<IEntityQuery>& query,
                                        const String& objId, const IPtr<TEntityCache>& cache) {
  TGUID persistClassId = query->GetPersistClassId();
  // MakeLoadEntityOp reports a missing entity as Nothing, which is acceptable for a linked detail.
  // For the top entity this overload turns it into the not-found error.
  return Map(MakeLoadEntityOp(objectSpace, query, objId, Maybe::None<String>(), cache),
             [persistClassId, objId](const TMaybeValues& values) {
               if (values.GetIsNothing()) RaiseNotFound(persistClassId, objId);
               return values.fValue;
             });
}

TOp<TMaybe<IPtr<IEntityValues>>> Op::MakeLoadEntityOp(const IPtr<IPmObjectSpace>& objectSpace,
                                                      const IPtr<IEntityQuery>& query, const String& objId,
                                                      const TMaybe<String>& parentObjId,
                                                      const IPtr<TEntityCache>& cache) {
  // The dummy object lets the class name its extra operations before an instance has been loaded.
  IPtr<IEntity> entity = AsIntf<IEntity>(objectSpace->GetDummyObject(query->GetClassId()));
  // The ID of a linked detail is not known yet, so it is given as a path: parent "A1" and field
  // "Owner" make "A1.Owner", which the backend resolves. The top entity has no parent and keeps
  // its plain ID.
  String objIdText = parentObjId.GetIsJust() ? parentObjId.fValue + u"." + objId : objId;
  TVec<TOp<TEntityProc>> extra = entity->AfterLoadOps(objIdText);
  // Caching is requested exactly when there is a cache to look in, since a cached reply brings a
  // key and no row.
  IPtr<ICmd> cmd = AsCmd(TLoadEntityCmd::New(query->GetPersistClassId(), objIdText, static_cast<bool>(cache)));
  TVec<TEntityQueryField> fields = query->GetFields();

  // With no details and no extra operations one command is enough, and its reply is decoded
  // directly. The kinds of reply are tried in turn: cached, empty, then a loaded row.
  if (fields.GetCount() == 0 && extra.GetCount() == 0)
    return TOp<TMaybeValues>::Create(cmd, [cache](const IPtr<IMsg>& reply) {
      IPtr<ICachedMsg> cached;
      if (Supports(reply, cached)) return FromCache(cache, cached->Key());
      if (Supports(reply, IEmptyMsg::IID)) return Maybe::None<IPtr<IEntityValues>>();
      IPtr<ILoadEntityMsg> loaded = AsIntf<ILoadEntityMsg>(reply);
      IPtr<IEntityValues> values = TEntityValues::New(loaded->Row(), nullptr, TVec<TEntityValuesField>());
      ToCache(cache, loaded->Key(), values);
      return Maybe::Some(values);
    });

  // This decoder expects a loaded row. A cached or missing parent is recognised in the last Map
  // below, through fKey and fParent.
  TOp<TParentResult> parent = TOp<TParentResult>::Create(cmd, [](const IPtr<IMsg>& reply) {
    IPtr<ILoadEntityMsg> loaded = AsIntf<ILoadEntityMsg>(reply);
    return TParentResult{loaded->Row(), loaded->Key()};
  });
  std::vector<TOp<TEntityValuesField>> details;
  for (const TEntityQueryField& field : fields) {
    String name = field.fName;
    // The recursion follows the query tree, with the field name as the objId of the linked entity.
    // Just the direct parent's objId is handed down: field "Owner" of "A1" becomes "A1.Owner", and
    // field "City" below it becomes "Owner.City".
    details.push_back(Map(MakeLoadEntityOp(objectSpace, field.fQuery, name, Maybe::Some(objId), cache),
                          [name](const TMaybeValues& values) { return TEntityValuesField::Create(name, values); }));
  }
  std::vector<TOp<TEntityProc>> extraOps(extra.begin(), extra.end());
  // Zip keeps the two groups apart: fFirst holds the detail fields and fSecond the after-load
  // procedures. The last Map relies on this order.
  auto child = Zip(Join(details), Join(extraOps));
  return Map(Nested(objId, parent, child), [cache](const TNestedResult<TParentResult, TLoadChildResult>& r) {
    // No key, no parent and no child together mean that the entity was not found. This must be
    // tested before fParent and fChild are read.
    if (r.fKey.GetIsNothing() && r.fParent.GetIsNothing() && r.fChild.GetIsNothing())
      return Maybe::None<IPtr<IEntityValues>>();
    if (r.fKey.GetIsJust()) return FromCache(cache, r.fKey.fValue);
    IPtr<IEntityValues> values =
        TEntityValues::New(r.fParent.fValue.Buffer, JoinEntityProcs(r.fChild.fValue.fSecond), r.fChild.fValue.fFirst);
    // Stored with the details and the joined procedure already attached, so taking the values from
    // the cache needs no further commands for them.
    ToCache(cache, r.fParent.fValue.Key, values);
    return Maybe::Some(values);
  });
}

TEntityProc Op::JoinEntityProcs(const TVec<TEntityProc>& procs) {
  // The closure holds its own list, so it can run after the operation is gone. Procedures run in
  // list order and unset ones are skipped; an empty list gives a procedure that does nothing.
  return [procs](const IPtr<IEntity>& entity) {
    for (const TEntityProc& p : procs)
      if (p) p(entity);
  };
}

TOp<bool> Op::EntityExists(const TGUID& persistClassId, const String& objId) {
  // The command answers false for an empty ID as well, so this operation has no not-found error.
  return TOp<bool>::Create(AsCmd(TEntityExistsCmd::New(persistClassId, objId)),
                           [](const IPtr<IMsg>& reply) { return ValueOf(reply).AsBoolean(); });
}

TOp<TVoid> Op::DeleteEntity(const TGUID& persistClassId, const String& objId, Integer objVer) {
  return FromCmd(AsCmd(TDeleteEntityCmd::New(persistClassId, objId, objVer)));
}

TOp<TVoid> Op::InsertEntity(const TGUID& persistClassId, const IPtr<IRc<TPmInputRowBuffer>>& params) {
  return FromCmd(AsCmd(TInsertEntityCmd::New(persistClassId, params)));
}
TOp<TVoid> Op::InsertEntity(const TGUID& persistClassId, const std::function<void(TPmInputRowBuffer*)>& setParams) {
  return InsertEntity(persistClassId, FilledParams(setParams));
}
TOp<TVoid> Op::InsertEntity(const TGUID& persistClassId, const String& objId, TPmParameters* params) {
  // Goes through the other two overloads: FromParams makes the callback, FilledParams runs it on a
  // new buffer, and the buffer is sent with the object ID in it as OBJID. UpdateEntity follows the
  // same chain.
  return InsertEntity(persistClassId, FromParams(objId, params));
}

TOp<TVoid> Op::UpdateEntity(const TGUID& persistClassId, const IPtr<IRc<TPmInputRowBuffer>>& params) {
  return FromCmd(AsCmd(TUpdateEntityCmd::New(persistClassId, params)));
}
TOp<TVoid> Op::UpdateEntity(const TGUID& persistClassId, const std::function<void(TPmInputRowBuffer*)>& setParams) {
  return UpdateEntity(persistClassId, FilledParams(setParams));
}
TOp<TVoid> Op::UpdateEntity(const TGUID& persistClassId, const String& objId, TPmParameters* params) {
  return UpdateEntity(persistClassId, FromParams(objId, params));
}

TOp<Integer> Op::EntityCount(const TGUID& persistClassId) {
  return TOp<Integer>::Create(AsCmd(TEntityCountCmd::New(persistClassId)),
                              [](const IPtr<IMsg>& reply) { return ValueOf(reply).AsInteger(); });
}

TOp<TActionResult> Op::ExecuteAction(const TActionItem& anAction) {
  return TOp<TActionResult>::Create(AsCmd(TExecuteActionCmd::New(anAction)), [](const IPtr<IMsg>& reply) {
    return AsIntf<IExecuteActionMsg>(reply)->Result();
  });
}

TOp<TActionResult> Op::ExecuteActionNextData(const TActionResult& action) {
  // Pass the latest result: its hold ID, size limit and row structure drive the next fetch. A
  // result without a hold ID has nothing left to read.
  return TOp<TActionResult>::Create(TExecuteActionNextDataCmd::New(action), [](const IPtr<IMsg>& reply) {
    return AsIntf<IExecuteActionMsg>(reply)->Result();
  });
}

// Sends the same command as ExecuteAction and drops the result, so returned rows are lost to the
// caller.
TOp<TVoid> Op::ExecuteVoidAction(const TActionItem& anAction) { return Void(ExecuteAction(anAction)); }

TOp<TActionResult> Op::PrepareAction(const TActionItem& anAction) {
  // The result type is the same as for execution, but the reply is a different message, so it
  // needs a decoder of its own.
  return TOp<TActionResult>::Create(AsCmd(TPrepareActionCmd::New(anAction)), [](const IPtr<IMsg>& reply) {
    return AsIntf<IPrepareActionMsg>(reply)->Result();
  });
}

TOp<String> Op::CreateOID(const TGUID& classId) {
  return TOp<String>::Create(AsCmd(TCreateOIDCmd::New(classId)),
                             [](const IPtr<IMsg>& reply) { return ValueOf(reply).AsString(); });
}

TOp<String> Op::GetDBVersion() {
  return TOp<String>::Create(AsCmd(TGetDBVersionCmd::New()),
                             [](const IPtr<IMsg>& reply) { return ValueOf(reply).AsString(); });
}

TOp<TVoid> Op::SetClientIdentifier(const String& value) { return FromCmd(AsCmd(TSetClientIdentifierCmd::New(value))); }
TOp<TVoid> Op::CreateDatabase(const TGUID& connectionId) { return FromCmd(AsCmd(TCreateDatabaseCmd::New(connectionId))); }
TOp<TVoid> Op::DropDatabase(const TGUID& connectionId) { return FromCmd(AsCmd(TDropDatabaseCmd::New(connectionId))); }
TOp<TVoid> Op::SetRunningTests(bool isRunning) { return FromCmd(AsCmd(TSetRunningTestsCmd::New(isRunning))); }

TOp<String> Op::TestConnection(const String& connectionParams) {
  return TOp<String>::Create(AsCmd(TTestConnectionCmd::New(connectionParams)),
                             [](const IPtr<IMsg>& reply) { return ValueOf(reply).AsString(); });
}

}  // namespace BackendDb
