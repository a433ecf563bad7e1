/*
 * Runs SQL commands on an in-memory SQLite database and writes the calls to a log that a test can
 * compare. TDbSession owns the database and hands out commands by key: from its cache, from the
 * scripted ones, or newly prepared from the SQL text. A prepared command works in one path: bind
 * the parameters, step the statement, copy the current row into a row buffer. TDbConnection works
 * on the same database, so its transactions cover what the commands do. The last part keeps
 * business class dummies and field lists by class ID and makes them on first use.
 */
#include "backend/support/FakeDb.h"

#include "backend/support/FakeStorage.h"

#include "persistence/libsqlite3Wrapper.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"
#include "sys/system/Strings.h"

// --- TSQLiteCommand ---

TSQLiteCommand::TSQLiteCommand(TSQLite3Database* db, const String& sql, TCallLog* log)
    : fDb(db), fSQL(sql), fLog(log) {
  fStmt = db->CreateStatement(sql);
}

// The command owns its statement but only borrows the database and the log. The statement is
// therefore freed here, before the base class's own teardown.
void TSQLiteCommand::BeforeDestruction() {
  FreeAndNil(fStmt);
  TImplements<TInterfacedObject, IPmSQLCommand>::BeforeDestruction();
}

void TSQLiteCommand::Log(const std::string& s) {
  if (fLog) fLog->Add("cmd." + s);
}

void TSQLiteCommand::Close() {
  Log("Close");
  // A reset keeps the statement prepared, so a command kept in the session's cache can be run
  // again after Close.
  fStmt->Reset();
  fEOF = true;
  fOpened = false;
}

namespace {

// p is SQLite's parameter number, counted from 1, while i is the buffer's field index, counted
// from 0. Each getter tells a null field from a zero or empty one, so a null is bound as SQL NULL.
// Dates and times are read through the float getter and stored as doubles.
void BindField(TSQLite3Statement* st, Integer p, TPmCustomRowBuffer* b, Integer i) {
  switch (b->Structure()->Field(i).fDataType) {
    case dtInteger: {
      auto v = b->GetIntDataN(i);
      v.GetIsJust() ? st->BindInteger(p, v.fValue) : st->BindNull(p);
      break;
    }
    case dtInt64: {
      auto v = b->GetInt64DataN(i);
      v.GetIsJust() ? st->BindInt64(p, v.fValue) : st->BindNull(p);
      break;
    }
    case dtFloat:
    case dtDate:
    case dtTime:
    case dtDateTime: {
      auto v = b->GetFloatDataN(i);
      v.GetIsJust() ? st->BindDouble(p, v.fValue) : st->BindNull(p);
      break;
    }
    case dtVarBytes: {
      auto v = b->GetBlobBytesN(i);
      v.GetIsJust() ? st->BindBlobAsBytes(p, v.fValue) : st->BindNull(p);
      break;
    }
    case dtMemo: {
      auto v = b->GetMemoDataN(i);
      v.GetIsJust() ? st->BindText(p, v.fValue) : st->BindNull(p);
      break;
    }
    default: {
      auto v = b->GetDataAsStringN(i);
      v.GetIsJust() ? st->BindText(p, v.fValue) : st->BindNull(p);
      break;
    }
  }
}

// Matches parts of the declared type in a fixed order and ignores case, so BIGINT contains INT and
// becomes dtInteger. What matches nothing is a string. VARCHAR(40) leaves "40)" after the bracket,
// which is read as 40 characters; without a bracket the length stays 100.
TPmDataType TypeOfDecl(const String& decl, TSQLite3DataType value, Integer& chars) {
  String d = UpperCase(decl);
  chars = 100;
  if (d.find(u"INT") != String::npos) return dtInteger;
  if (d.find(u"REAL") != String::npos || d.find(u"FLOA") != String::npos) return dtFloat;
  if (d.find(u"BLOB") != String::npos) return dtVarBytes;
  if (d.find(u"CLOB") != String::npos) return dtMemo;
  // An expression such as COUNT(*) has no declared type, so the type of the value in the current
  // row decides. With no row, or a null or text value, it falls through to a string of 100
  // characters.
  if (d.empty()) {
    if (value == sqdtInteger || value == sqdtInt64) return dtInteger;
    if (value == sqdtFloat) return dtFloat;
  }
  size_t open = d.find(u'(');
  if (open != String::npos) chars = static_cast<Integer>(std::stoi(Narrow(d.substr(open + 1))));
  return dtString;
}

}  // namespace

void TSQLiteCommand::Bind(TPmCustomRowBuffer* params, const String& objId, TMaybe<Integer> version) {
  // SQLite refuses new bindings while a statement is in the middle of a run, so the reset comes
  // first. A reset alone keeps the old values, which is why they are cleared separately.
  fStmt->Reset();
  fStmt->ClearBindings();
  for (Integer p = 1; p <= fStmt->ParamCount(); ++p) {
    String name = fStmt->ParamName(p);
    // SQLite reports the name with its prefix: ":ID" is looked up as "ID".
    name = name.empty() ? name : name.substr(1);  // "?" has no name: it binds NULL
    // A field of the row buffer wins over the separate arguments. Save thus takes ID from its row,
    // while Load passes no buffer and has ID filled from objId. A name found nowhere, or an empty
    // objId, binds NULL.
    Integer i = params ? params->Structure()->FindField(name) : -1;
    if (i >= 0)
      BindField(fStmt, p, params, i);
    else if ((SameText(name, u"ID") || SameText(name, u"OBJID")) && !objId.empty())
      fStmt->BindText(p, objId);
    else if (SameText(name, u"VER") && version.GetIsJust())
      fStmt->BindInteger(p, version.fValue);
    else
      fStmt->BindNull(p);
  }
}

bool TSQLiteCommand::Step() {
  bool row = fStmt->Step();
  // Each step renews the end-of-data flag. A statement that returns no rows therefore stands at
  // the end right after it has run.
  fEOF = !row;
  return row;
}

void TSQLiteCommand::ColumnsInto(TPmRowBufferStructure* structure) {
  structure->BeginUpdate();
  for (Integer c = 0; c < fStmt->ColumnCount(); ++c) {
    Integer chars = 0;
    // SQLite defines a column's value type only while the statement stands on a row.
    // PrepareStructure can be called before a run, so the null type is used then.
    TSQLite3DataType value = fOpened && !fEOF ? fStmt->ColumnType(c) : sqdtNull;
    TPmDataType type = TypeOfDecl(fStmt->ColumnDeclType(c), value, chars);
    structure->AddNewField()->Init(fStmt->ColumnName(c), type, chars);
  }
  // The record size depends on the complete field list, so it is worked out after the loop and
  // before the update is closed.
  structure->CalculateRecordSize();
  structure->EndUpdate();
}

// Fields are matched to columns by position, not by name, so the structure must have its fields in
// the order of the result columns, as ColumnsInto creates them.
void TSQLiteCommand::RowInto(TPmCustomRowBuffer* row) {
  for (Integer c = 0; c < fStmt->ColumnCount(); ++c) {
    // The null test comes before the value is read: SQLite's readers turn NULL into 0 or empty,
    // and a conversion can make the column type undefined.
    bool null = fStmt->ColumnType(c) == sqdtNull;
    switch (row->Structure()->Field(c).fDataType) {
      case dtInteger:
        row->SetIntDataN(c, TMaybe<Integer>(null, null ? 0 : fStmt->ColumnAsInteger(c)));
        break;
      case dtFloat:
        row->SetFloatDataN(c, TMaybe<double>(null, null ? 0 : fStmt->ColumnAsDouble(c)));
        break;
      case dtVarBytes: {
        // The local copy keeps the bytes alive during the call, as the buffer is given only a
        // pointer and a size.
        TBytes b = null ? TBytes() : fStmt->ColumnAsBlobBytes(c);
        row->SetBlobDataN(c, TMaybe<const void*>(null, b.data()), static_cast<Integer>(b.size()));
        break;
      }
      case dtMemo:
        row->SetMemoDataN(c, TMaybe<String>(null, null ? String() : fStmt->ColumnAsText(c)));
        break;
      default:
        row->SetStrDataN(c, TMaybe<String>(null, null ? String() : fStmt->ColumnAsText(c)));
        break;
    }
  }
}

bool TSQLiteCommand::Load(const String& objId, TPmRowBuffer* row) {
  Log("Load " + Narrow(objId));
  Bind(nullptr, objId, Maybe::None<Integer>());
  fOpened = true;
  bool found = Step();
  if (found) {
    // The structure is built after the step, so that columns without a declared type can take it
    // from the loaded row. When nothing is found, neither the structure nor the row is touched.
    ColumnsInto(row->Structure());
    RowInto(row);
  }
  fStmt->Reset();
  return found;
}

void TSQLiteCommand::Execute(TPmRowBuffer* params, TPmMultiRowsBuffer* rows) {
  Log("Execute");
  Bind(params, String(), Maybe::None<Integer>());
  fOpened = true;
  // The first step already stands on the first row, and the statement is not reset. A caller
  // checks GetEOF, fetches, and then calls Next; calling Next first would skip a row.
  Step();
  // A query does not change SQLite's counter, which would still show the rows of an earlier
  // change. A statement with result columns therefore reports 0.
  fRowsAffected = fStmt->ColumnCount() > 0 ? 0 : CFxSQLite3Wrapper::sqlite3_changes(fDb->Handle());
  // A structure that already has fields is kept, so running again with the same buffer does not
  // add the columns twice.
  if (rows && rows->Structure()->FieldCount() == 0 && fStmt->ColumnCount() > 0) ColumnsInto(rows->Structure());
}

void TSQLiteCommand::PrepareStructure(TPmRowBufferStructure* structure, TPmRowBuffer*) {
  Log("PrepareStructure");
  ColumnsInto(structure);
}

bool TSQLiteCommand::GetIsSelectSQL() { return fStmt->ColumnCount() > 0; }

void TSQLiteCommand::Fetch(TPmMultiRowsBuffer* rows) { RowInto(rows); }

bool TSQLiteCommand::Next() { return Step(); }

bool TSQLiteCommand::Test(const String& objId) {
  Bind(nullptr, objId, Maybe::None<Integer>());
  // One row is enough for the answer. The reset then ends the read, so the statement does not stay
  // open on the database.
  bool found = Step();
  fStmt->Reset();
  return found;
}

void TSQLiteCommand::RunChange(TPmCustomRowBuffer* params, const String& objId, TMaybe<Integer> version) {
  Bind(params, objId, version);
  // One step runs a plain INSERT, UPDATE or DELETE to its end. The count is read at once because
  // the next change on this database overwrites it.
  Step();
  fRowsAffected = CFxSQLite3Wrapper::sqlite3_changes(fDb->Handle());
  fStmt->Reset();
}

bool TSQLiteCommand::Delete(const String& objId, Integer version) {
  Log("Delete " + Narrow(objId));
  RunChange(nullptr, objId, Maybe::Some(version));
  // If the SQL compares its version with :VER, an outdated version matches no row and the result
  // is false.
  return fRowsAffected > 0;
}

void TSQLiteCommand::Insert(TPmRowBuffer* row) {
  Log("Insert");
  RunChange(row, String(), Maybe::None<Integer>());
}

bool TSQLiteCommand::Save(TPmRowBuffer* row) {
  Log("Save");
  RunChange(row, String(), Maybe::None<Integer>());
  return fRowsAffected > 0;
}

Integer TSQLiteCommand::GetObjectCount() {
  Bind(nullptr, String(), Maybe::None<Integer>());
  Integer n = 0;
  while (Step()) ++n;
  fStmt->Reset();
  return n;
}

// --- TScriptedCommand ---

void TScriptedCommand::Execute(TPmRowBuffer* params, TPmMultiRowsBuffer* rows) {
  Log("Execute");
  ExecutedParams.push_back(params->Text(false));
  // Each run starts again at the first scripted row. With two rows, the first Next moves to
  // position 1 and returns true, the second moves to 2 and returns false.
  fPos = 0;
  if (rows->Structure()->FieldCount() == 0) {
    auto* s = rows->Structure();
    s->BeginUpdate();
    s->AddNewField()->Init(u"N", dtInteger, -1);
    s->CalculateRecordSize();
    s->EndUpdate();
  }
}

void TScriptedCommand::Fetch(TPmMultiRowsBuffer* rows) {
  Log("Fetch");
  // The position is not checked, so Fetch may be called only while GetEOF is false.
  rows->SetIntData(0, Rows[static_cast<size_t>(fPos)]);
}

bool TScriptedCommand::Next() {
  ++fPos;
  return !GetEOF();
}

// --- TDbConnection ---

void TDbConnection::StartTransaction(TPmTransactionType type) {
  // The type goes only into the log; the database gets the same begin for each type. The entry is
  // written before the call, so it remains even if the call fails.
  if (fLog) fLog->Add("StartTransaction " + std::to_string(static_cast<int>(type)));
  fDb->BeginTransaction();
}

void TDbConnection::Commit() {
  if (fLog) fLog->Add("Commit");
  fDb->CommitTransaction();
}

void TDbConnection::Rollback() {
  if (fLog) fLog->Add("Rollback");
  fDb->RollBackTransaction();
}

void TDbConnection::SetClientIdentifier(const String& identifier) {
  if (fLog) fLog->Add("SetClientIdentifier " + Narrow(identifier));
}

// --- TDbSession ---

TDbSession::TDbSession(TCallLog* log) : CallLog(log) {
  fAppContext = IPtr<IPmApplicationContext>(::New<TFakeStorageContext>());
  fDb = ::New<TSQLite3Database>(nullptr);
  // A SQLite database with this name lives only as long as its connection, so each session starts
  // empty and shares nothing with another.
  fDb->SetFileName(u":memory:");
  fDb->Open();
  fConnection = IPtr<IPmDBConnection>(::New<TDbConnection>(fDb, log));
}

TDbSession::~TDbSession() {
  // Prepared commands hold statements of fDb, so the session drops its references to them before
  // the database is freed.
  fCommands.clear();
  fClasses.clear();
  fExtraFields.clear();
  Held.clear();
  Scripted.clear();
  FreeObj(fDb);
}

TPmPersistSQLClassDescriptor& TDbSession::Class(const TGUID& persistClassId) {
  return *GetSQLClassDescriptor(persistClassId)->Get();
}

void TDbSession::SetExtraFields(const TGUID& persistClassId, const std::vector<String>& names) {
  TPmParameters* fields = GetExtraFieldsDescriptor(persistClassId)->Get()->BOExtraFields();
  fields->Clear();
  for (const String& n : names) fields->GetOrCreateParam(dtString, n);
}

IPtr<IRc<TPmPersistSQLClassDescriptor>> TDbSession::GetSQLClassDescriptor(const TGUID& persistClassId) {
  // The map keeps the first descriptor made for a class and returns that same object later.
  // Changes made through Class are therefore seen by code that asks the session for the
  // descriptor.
  auto& c = fClasses[persistClassId];
  if (!c) c = TRc<TPmPersistSQLClassDescriptor>::New(::New<TPmPersistSQLClassDescriptor>(fAppContext));
  return c;
}

IPtr<IRc<TPmBOExtraFieldsDescriptor>> TDbSession::GetExtraFieldsDescriptor(const TGUID& persistClassId) {
  auto& c = fExtraFields[persistClassId];
  if (!c) c = TRc<TPmBOExtraFieldsDescriptor>::New(::New<TPmBOExtraFieldsDescriptor>(fAppContext));
  return c;
}

TSQLCommandPair TDbSession::GetSQLCommand(const String& key, const TSQLTextFactory& sqlText) {
  Log("GetSQLCommand " + Narrow(key));
  auto it = fCommands.find(key);
  // On a hit the text factory is not called, so PreparedTexts grows only when a text is really
  // prepared.
  if (it != fCommands.end()) return it->second;
  bool flag = false;
  IPtr<IPmSQLCommand> command;
  auto scripted = Scripted.find(key);
  if (scripted != Scripted.end()) {
    // A scripted command needs no text and leaves flag false, so it is cached as well. Replacing
    // the entry in Scripted after the first request for that key has no effect.
    command = scripted->second;
  } else {
    String text = sqlText(flag);
    PreparedTexts.push_back(text);
    PreparedFlags.push_back(flag);
    command = IPtr<IPmSQLCommand>(::New<TSQLiteCommand>(fDb, text, CallLog));
  }
  TSQLCommandPair pair(true, command);
  // A text that holds values of the request is not kept under the name alone.
  if (!flag) fCommands[key] = pair;
  return pair;
}

String TDbSession::HoldSQLCommand(const String& key, const TGUID& persistClassId, Integer code,
                                  const TMaybe<String>& objId, const TSQLCommandPair& command) {
  // The counter makes each ID unique even for the same key: holding "K" twice in a new session
  // gives "K#1" and "K#2".
  String id = key + u"#" + IntToStr(++fNextHold);
  Log("Hold " + Narrow(id));
  Held[id] = THoldSQLCommand::Create(persistClassId, code, objId, command);
  return id;
}

THoldSQLCommand TDbSession::GetHeldSQLCommand(const String& holdId) {
  auto it = Held.find(holdId);
  // An unknown or already released ID gives a default-constructed value, not an exception.
  return it == Held.end() ? THoldSQLCommand{} : it->second;
}

void TDbSession::ReleaseHeldSQLCommand(const String& holdId) {
  Log("Release " + Narrow(holdId));
  Held.erase(holdId);
}

String TDbSession::CreateOID(const TGUID& classId) {
  Log("CreateOID " + Narrow(ZOZGuid::Pack(classId)));
  // The ID is the same for each class and call, so tests can compare it exactly. The class asked
  // for shows only in the log.
  return u"0000000042";
}

void TDbSession::CreateDatabase(const TGUID& id) { Log("CreateDatabase " + Narrow(ZOZGuid::Pack(id))); }
void TDbSession::DropDatabase(const TGUID& id) { Log("DropDatabase " + Narrow(ZOZGuid::Pack(id))); }

String TDbSession::TestConnection(const Variant& parameters) {
  Log("TestConnection " + Narrow(VarToStr(parameters)));
  return u"OK " + VarToStr(parameters);
}

IPtr<IContext> NewDbContext(const IPtr<ISession>& session, const IPtr<IEnv>& env, const IPtr<IInterface>& cachedKeys) {
  return IPtr<IContext>(::New<TFakeContext>(nullptr, session, env ? env : BackendEnv::New::Empty(), cachedKeys));
}

IPtr<IInterface> NewCachedKeys() { return IPtr<IInterface>(CFxHashSetFactory<String>::New()); }

// --- Stand-ins of the business objects ---

TVec<TOp<TEntityProc>> TFakeDummy::AfterLoadOps(const String& objId) {
  ExtraAskedFor.push_back(objId);
  return TVec<TOp<TEntityProc>>::FromArray(Extra ? Extra(objId) : std::vector<TOp<TEntityProc>>());
}

bool TFakeFields::FindDescByName(const String& name, PPmBusinessFieldDescRecord& desc) {
  Asked.push_back(name);
  for (auto& f : Fields)
    if (UpperCase(f.Name) == UpperCase(name)) {
      // The result points into the Fields vector. Adding a field later can move the elements and
      // leave the pointer invalid, so fields should be set up before lookups.
      desc = &f;
      return true;
    }
  return false;
}

namespace {
TPmBusinessFieldDescRecord FakeField(const String& name, TPmBusinessFieldKinds kind, const TGUID& target) {
  TPmBusinessFieldDescRecord f;
  f.Name = name;
  f.Kind = kind;
  f.CLSID = target;
  return f;
}
}  // namespace

TGUID TFakeObjectSpace::PersistOf(const TGUID& classId) {
  TGUID g = classId;
  // Flipping all bits of the last byte gives a different ID that can be predicted: 0x01 becomes
  // 0xFE. Applying it twice returns the original.
  g.D4[7] ^= 0xFF;
  return g;
}

TFakeDummy& TFakeObjectSpace::Class(const TGUID& classId) {
  IPtr<TFakeDummy>& d = fDummies[classId];
  if (!d) {
    d = IPtr<TFakeDummy>(::New<TFakeDummy>());
    d->PersistClassId = PersistOf(classId);
  }
  return *d;
}

TFakeFields& TFakeObjectSpace::FieldsOf(const TGUID& classId) {
  IPtr<TFakeFields>& f = fFields[classId];
  if (!f) f = IPtr<TFakeFields>(::New<TFakeFields>());
  return *f;
}

void TFakeObjectSpace::Link(const TGUID& classId, const String& name, const TGUID& target) {
  FieldsOf(classId).Fields.push_back(FakeField(name, FieldKindBit(fkPersistent) | FieldKindBit(fkObjectLink), target));
}

void TFakeObjectSpace::Plain(const TGUID& classId, const String& name) {
  FieldsOf(classId).Fields.push_back(FakeField(name, FieldKindBit(fkPersistent), TGUID{}));
}

namespace {
class TBareObject : public TImplements<TInterfacedObject, TStub<IPmBusinessObject>> {
  PM_CLASS_INLINE(TBareObject, u"TBareObject", TImplements<TInterfacedObject, TStub<IPmBusinessObject>>)
};
}  // namespace

IPtr<IPmBusinessObject> TFakeObjectSpace::GetDummyObject(const TGUID& classId) {
  // The lookup uses find, not Class, because asking for an object must not create a dummy for an
  // unknown class.
  auto it = fDummies.find(classId);
  if (it == fDummies.end()) return IPtr<IPmBusinessObject>(::New<TBareObject>());
  return IPtr<IPmBusinessObject>(it->second.get());
}

void TFakeObjectSpace::GetStructure(const TGUID& classId, const TGUID& iid, void** obj) {
  // FieldsOf creates an empty list for an unknown class, so the error is raised only when the
  // field structure does not support the requested interface.
  if (!FieldsOf(classId).GetInterface(iid, obj)) RaiseIntfCastError();
}
