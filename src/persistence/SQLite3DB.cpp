#include "persistence/SQLite3DB.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "persistence/libsqlite3Wrapper.h"
#include "sys/system/FileSystem.h"
#include "sys/system/LocaleText.h"
#include "sys/system/PropInfo.h"
#include "sys/system/Streams.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(ESQLite3Error)
PM_CLASS_IMPL(TSQLite3ColumnMetadata)
PM_CLASS_IMPL(TSQLite3Database)
PM_CLASS_IMPL(TSQLite3Statement)

namespace {
using W = CFxSQLite3Wrapper;

// The size is rounded up to whole characters: 5 bytes make 3 characters, the last with a zero
// second byte.
String Utf16Of(const void* aData, size_t aBytes) {
  // An odd last byte becomes the low byte of a last character; nothing beyond is read.
  String s((aBytes + 1) / 2, u'\0');
  // With no bytes the pointer may be null, which memcpy must not be given even for a length of 0.
  if (aBytes) std::memcpy(s.data(), aData, aBytes);
  return s;
}

// The text belongs to the connection and a later call may overwrite it, so it is copied at once.
String ErrorOf(PSQLite3 aDb) {
  const void* m = W::sqlite3_errmsg16(aDb);
  return m ? String(static_cast<const char16_t*>(m)) : String();
}

// SQLite calls these from C: nothing may leave them as an exception.
template <bool Utf16, bool IgnoreCase>
int CompareCollated(void*, int aLen1, const void* aData1, int aLen2, const void* aData2) noexcept {
  try {
    String a, b;
    // SQLite passes both lengths in bytes, for UTF-16 text too, and the data has no terminating
    // zero to rely on.
    if constexpr (Utf16) {
      a = Utf16Of(aData1, static_cast<size_t>(aLen1));
      b = Utf16Of(aData2, static_cast<size_t>(aLen2));
    } else {
      a = UTF8ToString(std::string_view(static_cast<const char*>(aData1), static_cast<size_t>(aLen1)));
      b = UTF8ToString(std::string_view(static_cast<const char*>(aData2), static_cast<size_t>(aLen2)));
    }
    return IgnoreCase ? AnsiCompareText(a, b) : AnsiCompareStr(a, b);
  } catch (...) {
    // A collation cannot report an error to SQLite, so a comparison that threw counts the two
    // texts as equal.
    return 0;
  }
}

// The result is put after FROM. SQLite lists temporary objects in a table of their own, so they
// are found only when both tables are joined.
const char16_t* TypeSource(bool aWithTemp) {
  return aWithTemp ? u"(SELECT * FROM sqlite_master UNION ALL SELECT * FROM sqlite_temp_master)" : u"sqlite_master";
}

// SQLite's UTF-16 prepare answers a text beyond the length limit with no statement and no
// error, as if it were empty: that must not pass as done.
void CheckPrepared16(PSQLite3 aDb, const String& aSql, PSQLite3Stmt aStmt) {
  // The limit -1 asks for the present value without changing it. A text of comments alone also
  // yields no statement, so the length in UTF-8 bytes is what tells the two cases apart.
  if (!aStmt && StringToUTF8(aSql).size() > static_cast<size_t>(W::sqlite3_limit(aDb, SQLITE_LIMIT_LENGTH, -1)))
    throw ESQLite3Error(String(u"string or blob too big"));
}

// SQLite takes byte counts as int: a longer text or value is refused rather than cut or
// turned negative.
int ByteCount(size_t aBytes) {
  // The largest int is 2147483647: a UTF-16 text of 1073741823 characters (2147483646 bytes) still
  // passes, one character more is refused.
  if (aBytes > static_cast<size_t>(std::numeric_limits<int>::max())) throw ESQLite3Error(String(u"string or blob too big"));
  return static_cast<int>(aBytes);
}

// SQLite prepares the first statement of a text and leaves the rest: what follows it must
// be blanks or comments, or a statement would be dropped without a word.
template <class TChar>
bool TailHoldsStatement(PSQLite3 aDb, const TChar* aTail, const TChar* aEnd) {
  // Blanks and semicolons are skipped by hand, so the usual end of a text costs no second prepare.
  // After "SELECT 1; -- done" the comment is left and prepares to nothing, which gives false;
  // after "SELECT 1; SELECT 2" a statement comes back, which gives true.
  const TChar* p = aTail;
  while (p && p < aEnd && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == ';')) ++p;
  if (!p || p >= aEnd) return false;
  PSQLite3Stmt stmt = nullptr;
  // The cast cannot overflow: the tail is part of a text whose whole length has already passed
  // ByteCount in the caller.
  int bytes = static_cast<int>((aEnd - p) * sizeof(TChar));
  int rc = sizeof(TChar) == 2 ? W::sqlite3_prepare16_v2(aDb, p, bytes, &stmt, nullptr)
                              : W::sqlite3_prepare_v2(aDb, reinterpret_cast<const char*>(p), bytes, &stmt, nullptr);
  // The probe is prepared but not stepped, so nothing of the tail is run.
  if (stmt) W::sqlite3_finalize(stmt);
  // A tail that fails to compile counts as a statement too, so faulty text after the first
  // statement is also refused.
  return rc != SQLITE_OK || stmt != nullptr;
}

// Does not return, so a caller must finalise its own statement before the call or the handle
// leaks.
[[noreturn]] void RaiseTail(const String& aSql) {
  throw ESQLite3Error(u"SQL text holds more than one statement\r\n" + aSql);
}

// The empty blob: a non-null pointer with no bytes.
const Byte kNoBytes = 0;
}  // namespace

// --- TSQLite3Database ---

void TSQLite3Database::BeforeDestruction() {
  {
    // The object goes anyway: its statements hear of it and finalise, which lets the
    // connection close after all; the refusal still reaches the caller.
    TScopeExit undo([&] {
      // Runs only if Close throws. The inherited call notifies the statements, and their
      // Notification finalises them, so it has to come before the second attempt to close.
      TComponent::BeforeDestruction();
      if (FDb && W::sqlite3_close(FDb) == SQLITE_OK) FDb = nullptr;
    });
    Close();
    // After a clean close the guard is called off and the inherited call below is made instead, so
    // it happens once on either path.
    undo.Dismiss();
  }
  TComponent::BeforeDestruction();
}

// Methods that need a connection take it from here, so on a closed database they raise this error
// rather than pass a null handle to SQLite.
PSQLite3 TSQLite3Database::Handle() const {
  if (!FDb) throw ESQLite3Error(String(u"Database is not open"));
  return FDb;
}

String TSQLite3Database::ErrorMessage() const { return ErrorOf(FDb); }

// Opening an open database does nothing; a changed encoding or page size has no part in that case.
void TSQLite3Database::Open() {
  if (FDb) return;
  // The system's path text goes through the one path mapping; SQLite's own names stay.
  String name = FFileName;
  if (!name.empty() && name != u":memory:") name = UTF8ToString(ToPosixPath(name));
  PSQLite3 db = nullptr;
  // The call also decides how a newly created file stores its text: UTF-16 through open16, UTF-8
  // through the other. An existing file keeps the encoding it has.
  int rc = FEncoding == sqeUTF16 ? W::sqlite3_open16(name.c_str(), &db)
                                 : W::sqlite3_open(StringToUTF8(name).c_str(), &db);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and must be closed. The
    // message is read first because it goes with the handle; a null handle means there was no
    // memory for one.
    String msg = db ? ErrorOf(db) : String(u"out of memory");
    if (db) W::sqlite3_close(db);
    throw ESQLite3Error(msg);
  }
  // Set before the steps below, since ExecSQL and RegisterCollations reach the connection through
  // Handle, which throws while this is null.
  FDb = db;
  // SQLite takes a new page size only while the database is still empty, so this comes ahead of
  // other statements. A size of 0 leaves SQLite's default.
  if (FPageSize > 0) ExecSQL(u"PRAGMA page_size = " + IntToStr(FPageSize));
  RegisterCollations();
}

// Collations belong to a connection, not to the file, so they are registered at each open. Without
// them SQLite rejects statements that need a column or index declared with "ansi" or "ansi_ic".
void TSQLite3Database::RegisterCollations() {
  // Each name appears once per encoding, so SQLite can compare stored text in either form without
  // converting it first.
  const struct {
    const char16_t* Name;
    int Rep;
    TSQLite3CollationCompare Compare;
  } kCollations[] = {{u"ansi", SQLITE_UTF16, CompareCollated<true, false>},
                     {u"ansi_ic", SQLITE_UTF16, CompareCollated<true, true>},
                     {u"ansi", SQLITE_UTF8, CompareCollated<false, false>},
                     {u"ansi_ic", SQLITE_UTF8, CompareCollated<false, true>}};
  for (const auto& c : kCollations)
    if (W::sqlite3_create_collation16(Handle(), c.Name, c.Rep, nullptr, c.Compare) != SQLITE_OK)
      throw ESQLite3Error(ErrorMessage());
}

// SQLite answers busy while statements on the connection are not finalised. The handle is then
// kept, so the connection stays usable and the caller can finalise them and close again.
void TSQLite3Database::Close() {
  if (!FDb) return;
  if (W::sqlite3_close(FDb) != SQLITE_OK) throw ESQLite3Error(ErrorMessage());
  FDb = nullptr;
}

// Closing comes first: if it is refused, the exception leaves the old name in place. The new name
// takes effect at the next Open, which is not called here.
void TSQLite3Database::SetFileName(const String& AValue) {
  Close();
  FFileName = AValue;
}

void TSQLite3Database::SetActive(bool AValue) {
  if (AValue)
    Open();
  else
    Close();
}

void TSQLite3Database::ExecSQL(const String& ASQL) {
  PSQLite3 db = Handle();
  PSQLite3Stmt stmt = nullptr;
  const void* tail = nullptr;
  // The length is given in bytes, two for each character: "COMMIT" is passed as 12.
  int rc = W::sqlite3_prepare16_v2(db, ASQL.c_str(), ByteCount(ASQL.size() * 2), &stmt, &tail);
  if (rc == SQLITE_OK) CheckPrepared16(db, ASQL, stmt);
  if (rc == SQLITE_OK && TailHoldsStatement(db, static_cast<const Char*>(tail), ASQL.data() + ASQL.size())) {
    if (stmt) W::sqlite3_finalize(stmt);
    RaiseTail(ASQL);
  }
  // A text of blanks or comments alone has no statement to step and counts as done.
  if (rc == SQLITE_OK) rc = stmt ? W::sqlite3_step(stmt) : SQLITE_DONE;
  if (rc != SQLITE_DONE) {
    // A row is a failure too: the text was meant to change something, not to ask.
    String msg = ErrorMessage() + u"\r\n" + ASQL;
    // Finalised after the message was taken, as a further call on the connection may replace it.
    if (stmt) W::sqlite3_finalize(stmt);
    throw ESQLite3Error(msg);
  }
  if (stmt) W::sqlite3_finalize(stmt);
}

// The caller owns the result. Until release the local owner holds it, so a failing Prepare frees
// the half-made statement. Prepare must come last, because setting the database or the text
// finalises.
TSQLite3Statement* TSQLite3Database::CreateStatement(const String& ASQL) {
  TOwned<TSQLite3Statement> stmt = NewOwned<TSQLite3Statement>(nullptr);
  stmt->SetDatabase(this);
  stmt->SQL()->SetText(ASQL);
  stmt->Prepare();
  return stmt.release();
}

// A deferred transaction takes its locks at the first read or write, an immediate one reserves
// writing at once, and an exclusive one also keeps out other readers in the rollback-journal
// modes.
void TSQLite3Database::BeginTransaction(TSQLite3TransactionType AType) {
  const char16_t* kind = nullptr;
  switch (AType) {
    case sqttDeferred: kind = u"DEFERRED"; break;
    case sqttImmediate: kind = u"IMMEDIATE"; break;
    case sqttExclusive: kind = u"EXCLUSIVE"; break;
  }
  PM_ASSERT(kind, u"Unknown transaction type");
  ExecSQL(String(u"BEGIN ") + kind + u" TRANSACTION");
  // Set only after BEGIN went through, so a refused BEGIN leaves the flag as it was.
  FInTransaction = true;
}

void TSQLite3Database::CommitTransaction() {
  // A COMMIT refused because the database is busy throws here and leaves the flag true, which
  // matches SQLite: the transaction is still open and can be committed again.
  ExecSQL(u"COMMIT TRANSACTION");
  FInTransaction = false;
}

void TSQLite3Database::RollBackTransaction() {
  ExecSQL(u"ROLLBACK TRANSACTION");
  FInTransaction = false;
}

Int64 TSQLite3Database::LastInsertRowID() { return W::sqlite3_last_insert_rowid(Handle()); }

void TSQLite3Database::SetBusyTimeOut(Integer AValue) {
  if (W::sqlite3_busy_timeout(Handle(), AValue) != SQLITE_OK) throw ESQLite3Error(ErrorMessage());
  FBusyTimeOut = AValue;
}

Integer TSQLite3Database::PragmaInteger(const String& APragma, const char16_t* AFailure) {
  TOwned<TSQLite3Statement> stmt(CreateStatement(APragma));
  PM_ASSERT(stmt->Step(), AFailure);
  return stmt->ColumnAsInteger(0);
}

TSQLite3TempStore TSQLite3Database::TempStore() {
  return static_cast<TSQLite3TempStore>(PragmaInteger(u"PRAGMA temp_store", u"PRAGMA execution failed"));
}

void TSQLite3Database::SetTempStore(TSQLite3TempStore AValue) {
  if (!FDb) throw ESQLite3Error(String(u"Cannot set temp store on closed database"));
  static const char16_t* const kWords[] = {u"DEFAULT", u"FILE", u"MEMORY"};
  PM_ASSERT(AValue >= sqtsDefault && AValue <= sqtsMemory, u"unknown temporary store");
  TOwned<TSQLite3Statement> stmt(CreateStatement(String(u"PRAGMA temp_store = ") + kWords[AValue]));
  stmt->Step();
}

Integer TSQLite3Database::CacheSize() { return PragmaInteger(u"PRAGMA cache_size", u"PRAGMA execution failed"); }

// Holds for this connection only, whereas default_cache_size is stored in the database file.
// SQLite takes a positive number as pages and a negative one as kibibytes.
void TSQLite3Database::SetCacheSize(Integer AValue) {
  if (!FDb) throw ESQLite3Error(String(u"Cannot set cache size on closed database"));
  TOwned<TSQLite3Statement>(CreateStatement(u"PRAGMA cache_size = " + IntToStr(AValue)))->Step();
}

Integer TSQLite3Database::DefaultCacheSize() {
  return PragmaInteger(u"PRAGMA default_cache_size", u"PRAGMA execution failed");
}

void TSQLite3Database::SetDefaultCacheSize(Integer AValue) {
  if (!FDb) throw ESQLite3Error(String(u"Cannot set default cache size on closed database"));
  TOwned<TSQLite3Statement>(CreateStatement(u"PRAGMA default_cache_size = " + IntToStr(AValue)))->Step();
}

// Closed, this is the size wished for; open, the one in use. The two can differ: with 8192 wished
// for, an existing file of 4096-byte pages still answers 4096.
Integer TSQLite3Database::PageSize() {
  return FDb ? PragmaInteger(u"PRAGMA page_size", u"Assertion failure") : FPageSize;
}

TSQLite3SyncMode TSQLite3Database::Synchronous() {
  return static_cast<TSQLite3SyncMode>(PragmaInteger(u"PRAGMA synchronous", u"Assertion failure"));
}

void TSQLite3Database::SetSynchronous(TSQLite3SyncMode AValue) {
  TOwned<TSQLite3Statement>(CreateStatement(u"PRAGMA synchronous = " + IntToStr(static_cast<int>(AValue))))->Step();
}

// The encoding selects the open call and how statements are prepared and read, so it must not
// change under a live connection.
void TSQLite3Database::SetEncoding(TSQLite3Encoding AValue) {
  if (FDb) throw ESQLite3Error(String(u"Cannot set encoding for active database"));
  FEncoding = AValue;
}

// The values are bound, so quotes in a name need no escaping. SQLite's built-in UPPER folds ASCII
// letters only: "Users" matches "USERS", but an accented letter must agree in case.
bool TSQLite3Database::ObjectExists(const char16_t* AType, const String& AName, bool AWithTemp) {
  TOwned<TSQLite3Statement> stmt(CreateStatement(
      String(u"SELECT count(*) FROM ") + TypeSource(AWithTemp) +
      u" WHERE UPPER(type) = UPPER(:type) AND UPPER(name) = UPPER(:name)"));
  stmt->BindText(String(u"type"), AType);
  stmt->BindText(String(u"name"), AName);
  // count(*) gives one row even when nothing matches, so a missing row is a failure, not a "no".
  PM_ASSERT(stmt->Step());
  return stmt->ColumnAsInteger(0) != 0;
}

bool TSQLite3Database::TableExists(const String& AName, bool AWithTemp) { return ObjectExists(u"table", AName, AWithTemp); }
bool TSQLite3Database::ViewExists(const String& AName, bool AWithTemp) { return ObjectExists(u"view", AName, AWithTemp); }
bool TSQLite3Database::IndexExists(const String& AName, bool AWithTemp) { return ObjectExists(u"index", AName, AWithTemp); }

// Names are appended; what the list already holds stays. The type is compared exactly, so AType
// must be in lower case, as SQLite stores it.
void TSQLite3Database::GetNames(const char16_t* AType, TStrings* AList, bool AWithTemp) {
  PM_ASSERT(AList, u"AList must be assigned");
  TOwned<TSQLite3Statement> stmt(
      CreateStatement(String(u"SELECT name FROM ") + TypeSource(AWithTemp) + u" WHERE type = :type ORDER BY name"));
  stmt->BindText(String(u"type"), AType);
  while (stmt->Step()) AList->Add(stmt->ColumnAsText(0));
}

void TSQLite3Database::GetTables(TStrings* AList, bool AWithTemp) { GetNames(u"table", AList, AWithTemp); }
void TSQLite3Database::GetViews(TStrings* AList, bool AWithTemp) { GetNames(u"view", AList, AWithTemp); }

bool TSQLite3Database::TableColumnMetadataSupported() {
  if (FTableColumnMetadataSupported < 0) FTableColumnMetadataSupported = 1;
  return FTableColumnMetadataSupported == 1;
}

// The null schema name makes SQLite search all attached databases for the table. The caller owns
// the returned object.
TSQLite3ColumnMetadata* TSQLite3Database::GetTableColumnMetadata(const String& ATableName,
                                                                 const String& AColumnName) {
  const char* decl = nullptr;
  const char* coll = nullptr;
  int notNull = 0, primaryKey = 0, autoInc = 0;
  if (W::sqlite3_table_column_metadata(Handle(), nullptr, StringToUTF8(ATableName).c_str(),
                                       StringToUTF8(AColumnName).c_str(), &decl, &coll, &notNull, &primaryKey,
                                       &autoInc) != SQLITE_OK)
    throw ESQLite3Error(ErrorMessage());
  // Made only after the call succeeded, so the error path has nothing to free. The two texts
  // belong to SQLite and are copied; a column declared without a type gives a null one.
  TSQLite3ColumnMetadata* m = New<TSQLite3ColumnMetadata>();
  m->FDeclDataType = AnsiToString(decl ? decl : "");
  m->FCollation = AnsiToString(coll ? coll : "");
  m->FNotNull = notNull != 0;
  m->FPrimaryKey = primaryKey != 0;
  m->FAutoIncrement = autoInc != 0;
  return m;
}

// --- TSQLite3Statement ---

// The statement's SQL lines: any change finalises the prepared statement.
class TSQLite3Statement::TSQLList : public TStringList {
 public:
  explicit TSQLList(TSQLite3Statement* aOwner) : fOwner(aOwner) {}

 protected:
  // The old statement goes before the base class handles the change, so it cannot be stepped with
  // a text it no longer matches. Prepare must be called again afterwards.
  void Changed() override {
    fOwner->Finalize();
    TStringList::Changed();
  }

 private:
  // Not owned. The statement frees this list in its destructor, so the pointer stays valid as long
  // as the list.
  TSQLite3Statement* fOwner;
};

TSQLite3Statement::TSQLite3Statement(TComponent* owner) : TComponent(owner), FSQL(New<TSQLList>(this)) {}

// BeforeDestruction finalised; a statement deleted without it finalises here, where no error
// may pass.
TSQLite3Statement::~TSQLite3Statement() {
  try {
    Finalize();
  } catch (...) {  // dropped on purpose: see above
    pm_detail::ReportDroppedCleanupError(u"Error finalising a statement in its destructor, dropped");
  }
  FreeObj(FSQL);
}

void TSQLite3Statement::BeforeDestruction() {
  // The guard makes the inherited call on leaving, after Finalize and even if that throws, so the
  // component is taken apart in either case.
  TScopeExit componentGoes([this] { inherited::BeforeDestruction(); });
  Finalize();
}

// A prepared statement belongs to the connection it was made on, so it goes before the switch. The
// notification is moved from the old database to the new; null just detaches.
void TSQLite3Statement::SetDatabase(TSQLite3Database* AValue) {
  Finalize();
  if (FDatabase) FDatabase->RemoveFreeNotification(this);
  FDatabase = AValue;
  if (FDatabase) FDatabase->FreeNotification(this);
}

// Reached when the database is about to go. Finalising here, while the connection still exists, is
// what lets the database's second attempt to close succeed.
void TSQLite3Statement::Notification(TComponent* AComponent, TOperation AOperation) {
  TComponent::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FDatabase) {
    Finalize();
    FDatabase = nullptr;
  }
}

PSQLite3Stmt TSQLite3Statement::Stmt() const {
  PM_ASSERT(FStmt, u"Statement is not prepared");
  return FStmt;
}

// For calls that succeed with SQLITE_OK; Step judges its own codes. FDatabase can be used here
// because Prepare requires one and the code finalises before it changes or clears the pointer.
void TSQLite3Statement::Check(int AResult) {
  if (AResult != SQLITE_OK) throw ESQLite3Error(FDatabase->ErrorMessage());
}

void TSQLite3Statement::Prepare() {
  Finalize();
  PM_ASSERT(FDatabase, u"Database must be assigned");
  PSQLite3 db = FDatabase->Handle();
  String text;
  // The line break after each line ends a "--" comment there, so it does not swallow the next
  // line.
  for (Integer i = 0; i < FSQL->Count(); ++i) text += FSQL->Strings(i) + u"\r\n";
  PSQLite3Stmt stmt = nullptr;
  int rc;
  bool more = false;
  if (FDatabase->Encoding() == sqeUTF16) {
    const void* tail = nullptr;
    rc = W::sqlite3_prepare16_v2(db, text.c_str(), ByteCount(text.size() * 2), &stmt, &tail);
    if (rc == SQLITE_OK) CheckPrepared16(db, text, stmt);
    more = rc == SQLITE_OK && TailHoldsStatement(db, static_cast<const Char*>(tail), text.data() + text.size());
  } else {
    UTF8String u = StringToUTF8(text);
    const char* tail = nullptr;
    // No length check is needed as in the UTF-16 branch: this call reports a text over the limit
    // as an error itself.
    rc = W::sqlite3_prepare_v2(db, u.c_str(), ByteCount(u.size()), &stmt, &tail);
    more = rc == SQLITE_OK && TailHoldsStatement(db, tail, u.data() + u.size());
  }
  if (rc != SQLITE_OK) {
    // Read before the finalise below, which could replace the connection's message.
    String msg = FDatabase->ErrorMessage();
    if (stmt) W::sqlite3_finalize(stmt);
    throw ESQLite3Error(msg + u"\r\n\r\n" + text);
  }
  if (more) {
    if (stmt) W::sqlite3_finalize(stmt);
    RaiseTail(text);
  }
  // Stored last, so a failure above leaves the object unprepared. A text of comments alone also
  // leaves null here, and the next use stops in Stmt.
  FStmt = stmt;
}

// The result of sqlite3_finalize is ignored, since it only repeats the error of the last step,
// which Step has already thrown. The cached column answers go too, as they describe this
// statement's columns.
void TSQLite3Statement::Finalize() {
  FDeclaredClob.clear();
  // Let go first: a statement whose finalise cannot even be loaded is not tried again.
  if (PSQLite3Stmt stmt = std::exchange(FStmt, nullptr)) W::sqlite3_finalize(stmt);
}

void TSQLite3Statement::Reset() {
  // A changed schema prepares the statement again at the next step.
  FDeclaredClob.clear();
  // If the last step failed, SQLite returns that error again here although the reset is done, so
  // it is thrown a second time. Bound values survive a reset; ClearBindings sets them to NULL.
  if (FStmt) Check(W::sqlite3_reset(FStmt));
}

void TSQLite3Statement::ClearBindings() { Check(W::sqlite3_clear_bindings(Stmt())); }

// True means a row is ready for the column methods, false that the statement has run to its end.
bool TSQLite3Statement::Step() {
  int rc = W::sqlite3_step(Stmt());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw ESQLite3Error(FDatabase->ErrorMessage());
}

Integer TSQLite3Statement::ParamCount() { return W::sqlite3_bind_parameter_count(Stmt()); }

// Parameters count from 1. The name keeps its prefix, as in ":id"; a plain "?" gives an empty
// text.
String TSQLite3Statement::ParamName(Integer AIndex) {
  const char* n = W::sqlite3_bind_parameter_name(Stmt(), AIndex);
  return AnsiToString(n ? n : "");
}

// The name goes to SQLite as given, so it must include the prefix. Index 0 is SQLite's answer for
// an unknown name.
Integer TSQLite3Statement::ParamIndex(const String& AName) {
  Integer i = W::sqlite3_bind_parameter_index(Stmt(), StringToUTF8(AName).c_str());
  if (i == 0) throw ESQLite3Error(::Format(u"Unknown parameter name: %s", {AName}));
  return i;
}

// Binding is possible before the first step or after a Reset; in between SQLite refuses it and
// Check throws. Parameter indexes start at 1, column indexes at 0.
void TSQLite3Statement::BindInteger(Integer AIndex, Integer AValue) { Check(W::sqlite3_bind_int(Stmt(), AIndex, AValue)); }
void TSQLite3Statement::BindInt64(Integer AIndex, Int64 AValue) { Check(W::sqlite3_bind_int64(Stmt(), AIndex, AValue)); }
void TSQLite3Statement::BindDouble(Integer AIndex, double AValue) { Check(W::sqlite3_bind_double(Stmt(), AIndex, AValue)); }
void TSQLite3Statement::BindNull(Integer AIndex) { Check(W::sqlite3_bind_null(Stmt(), AIndex)); }

// SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's string need not
// outlive it.
void TSQLite3Statement::BindText(Integer AIndex, const String& AValue) {
  Check(W::sqlite3_bind_text16(Stmt(), AIndex, AValue.c_str(), ByteCount(AValue.size() * 2), SQLITE_TRANSIENT));
}

void TSQLite3Statement::BindBytes(Integer AIndex, const void* AData, size_t ACount) {
  // No bytes still make an empty blob, not NULL: what was saved as a blob reads back as one.
  Check(W::sqlite3_bind_blob(Stmt(), AIndex, ACount ? AData : &kNoBytes, ByteCount(ACount), SQLITE_TRANSIENT));
}

// Binds the whole stream from its start, wherever it stands, and puts the position back
// afterwards, also when reading or binding throws. A negative size is treated as empty.
void TSQLite3Statement::BindBlob(Integer AIndex, TStream* AStream) {
  PM_ASSERT(AStream, u"AStream must be assigned");
  Int64 pos = AStream->GetPosition();
  TScopeExit atEnd([&] { AStream->SetPosition(pos); });
  // Refused before a copy of that size is made.
  TBytes buf(static_cast<size_t>(ByteCount(static_cast<size_t>(std::max<Int64>(0, AStream->GetSize())))));
  AStream->SetPosition(0);
  if (!buf.empty()) AStream->ReadBuffer(buf.data(), static_cast<Int64>(buf.size()));
  BindBytes(AIndex, buf.data(), buf.size());
}

void TSQLite3Statement::BindBlob(Integer AIndex, const String& AValue) { BindBlobAsAnsiString(AIndex, StringToAnsi(AValue)); }

void TSQLite3Statement::BindBlobAsWideString(Integer AIndex, const String& AValue) {
  BindBytes(AIndex, AValue.data(), AValue.size() * 2);
}

void TSQLite3Statement::BindBlobAsAnsiString(Integer AIndex, const AnsiString& AValue) {
  BindBytes(AIndex, AValue.data(), AValue.size());
}

void TSQLite3Statement::BindBlobAsBytes(Integer AIndex, const TBytes& AValue) {
  BindBytes(AIndex, AValue.data(), AValue.size());
}

// Fills the parameters from the current row of AStmt, which must have been stepped to one. Names
// match without regard to case: ":Name" takes the column "name".
void TSQLite3Statement::BindSelectStatement(TSQLite3Statement* AStmt) {
  PM_ASSERT(AStmt);
  for (Integer i = 1, n = ParamCount(); i <= n; ++i) {
    // A "?" has no name to find a column by.
    String name = ParamName(i);
    if (name.size() < 2) throw ESQLite3Error(::Format(u"Parameter %d has no name", {i}));
    Integer col = AStmt->ColumnIndex(name.substr(1));
    // This is the type of the value in the current row, not of the declaration: SQLite can hold
    // text in an INTEGER column, and it is then passed on as text.
    switch (AStmt->ColumnType(col)) {
      // Integers go through the 64-bit calls, so no value loses its high half.
      case sqdtInteger:
      case sqdtInt64: BindInt64(i, AStmt->ColumnAsInt64(col)); break;
      case sqdtFloat: BindDouble(i, AStmt->ColumnAsDouble(col)); break;
      case sqdtText: BindText(i, AStmt->ColumnAsText(col)); break;
      case sqdtBlob: BindBlob(i, AStmt->ColumnAsBlob(col)); break;
      case sqdtClob: BindClob(i, AStmt->ColumnAsClob(col)); break;
      case sqdtNull: BindNull(i); break;
    }
  }
}

Integer TSQLite3Statement::ColumnCount() { return W::sqlite3_column_count(Stmt()); }

String TSQLite3Statement::ColumnName(Integer AIndex) {
  const void* n = W::sqlite3_column_name16(Stmt(), AIndex);
  return n ? String(static_cast<const char16_t*>(n)) : String();
}

// The first match wins if two columns share a name. Names are fetched anew at each call, so a loop
// over many rows does better to keep the index.
Integer TSQLite3Statement::ColumnIndex(const String& AName) {
  for (Integer i = 0, n = ColumnCount(); i < n; ++i)
    if (SameText(ColumnName(i), AName)) return i;
  return -1;
}

// Empty for a column that is an expression, such as count(*), since only table columns have a
// declared type.
String TSQLite3Statement::ColumnDeclType(Integer AIndex) {
  const void* t = W::sqlite3_column_decltype16(Stmt(), AIndex);
  return t ? String(static_cast<const char16_t*>(t)) : String();
}

TSQLite3DataType TSQLite3Statement::ColumnType(Integer AIndex) {
  switch (W::sqlite3_column_type(Stmt(), AIndex)) {
    case SQLITE_INTEGER: return sqdtInteger;
    case SQLITE_FLOAT: return sqdtFloat;
    case SQLITE_TEXT: return sqdtText;
    // SQLite has no storage class for CLOB; a blob is one if its column was declared so.
    case SQLITE_BLOB: return SameText(ColumnDeclType(AIndex), u"CLOB") ? sqdtClob : sqdtBlob;
    case SQLITE_NULL: return sqdtNull;
  }
  PM_ASSERT(false, u"Unknown column type");
  return sqdtNull;
}

// Needs no row, unlike ColumnType, because it goes by the declaration alone. The comparison is
// with the whole text: DECIMAL(10,2) is not listed and ends in the assertion.
TSQLite3DataType TSQLite3Statement::ColumnTypeFromDeclType(Integer AIndex) {
  String t = UpperCase(ColumnDeclType(AIndex));
  if (t == u"INTEGER" || t == u"INT") return sqdtInteger;
  // BIGINT is what the marshaller creates for 64-bit columns: a table it made saves again.
  if (t == u"INT64" || t == u"BIGINT") return sqdtInt64;
  if (t == u"DOUBLE PRECISION" || t == u"DOUBLE" || t == u"FLOAT") return sqdtFloat;
  // Searching for CHAR covers the sized forms, such as VARCHAR(20) and NCHAR(5).
  if (t == u"TEXT" || t.find(u"CHAR") != String::npos) return sqdtText;
  if (t == u"BLOB") return sqdtBlob;
  if (t == u"CLOB") return sqdtClob;
  if (t.empty() || t == u"NULL") return sqdtNull;
  PM_ASSERT(false, ::Format(u"Unknown declared type: %s", {t}));
  return sqdtNull;
}

// SQLite keeps the low 32 bits of a larger value: 4294967301 reads as 5. NULL reads as 0.
Integer TSQLite3Statement::ColumnAsInteger(Integer AIndex) { return W::sqlite3_column_int(Stmt(), AIndex); }
Int64 TSQLite3Statement::ColumnAsInt64(Integer AIndex) { return W::sqlite3_column_int64(Stmt(), AIndex); }
double TSQLite3Statement::ColumnAsDouble(Integer AIndex) { return W::sqlite3_column_double(Stmt(), AIndex); }

// Remembers per column whether it was declared CLOB, -1 for not yet asked, 0 for no, 1 for yes, so
// reading many rows fetches and compares each declared type once until a Reset or Finalize.
bool TSQLite3Statement::DeclaredClob(Integer AIndex) {
  if (FDeclaredClob.empty()) FDeclaredClob.assign(static_cast<size_t>(std::max(ColumnCount(), 0)), -1);
  // Outside the columns: the full test decides.
  if (AIndex < 0 || static_cast<size_t>(AIndex) >= FDeclaredClob.size()) return true;
  int8_t& c = FDeclaredClob[static_cast<size_t>(AIndex)];
  if (c < 0) c = SameText(ColumnDeclType(AIndex), u"CLOB") ? 1 : 0;
  return c != 0;
}

String TSQLite3Statement::ColumnAsText(Integer AIndex) {
  // Called for its assertion only: the reads below use FStmt directly.
  Stmt();
  // The cached test spares most columns the full one. The type is asked before the value is read,
  // since a read may convert the value and leave its type undefined.
  if (DeclaredClob(AIndex) && ColumnType(AIndex) == sqdtClob) return ColumnAsClob(AIndex);
  if (FDatabase->Encoding() == sqeUTF8) {
    // The stored UTF-8 read as it is: SQLite's UTF-16 copy would cost a conversion and a
    // buffer more per value. Plain ASCII widens byte by byte.
    const unsigned char* t = W::sqlite3_column_text(FStmt, AIndex);
    if (!t) return String();
    // Asked after sqlite3_column_text, which may convert the value; the count then fits the text
    // returned.
    size_t n = static_cast<size_t>(W::sqlite3_column_bytes(FStmt, AIndex));
    String r(n, u'\0');
    for (size_t i = 0; i < n; ++i) {
      // The first byte beyond ASCII sends the whole text to the full decoder. "café" has 5 bytes,
      // is left at the fourth and comes back as 4 characters.
      if (t[i] >= 0x80) return UTF8ToString(std::string_view(reinterpret_cast<const char*>(t), n));
      r[i] = t[i];
    }
    return r;
  }
  const void* t = W::sqlite3_column_text16(FStmt, AIndex);
  if (!t) return String();
  // The count is in bytes, so 6 bytes make 3 characters.
  return String(static_cast<const char16_t*>(t), static_cast<size_t>(W::sqlite3_column_bytes16(FStmt, AIndex)) / 2);
}

// The pointer belongs to SQLite and lasts until the next step, reset, finalise or converting read
// of the column, so callers copy the bytes before anything else.
std::pair<const void*, size_t> TSQLite3Statement::BlobOf(Integer AIndex) {
  const void* p = W::sqlite3_column_blob(Stmt(), AIndex);
  // SQLite returns null for a blob of no bytes as well as for NULL, so the type has to tell them
  // apart.
  if (!p) {
    // An empty blob reads as no bytes; only a NULL (or a failed read) raises.
    if (W::sqlite3_column_type(FStmt, AIndex) == SQLITE_BLOB && W::sqlite3_column_bytes(FStmt, AIndex) == 0)
      return {&kNoBytes, 0};
    throw ESQLite3Error(FDatabase->ErrorMessage());
  }
  return {p, static_cast<size_t>(W::sqlite3_column_bytes(FStmt, AIndex))};
}

// Writes at the stream's present position and does not rewind, unlike BindBlob, which reads from
// the start.
void TSQLite3Statement::ColumnAsBlob(Integer AIndex, TStream* AStream) {
  auto [p, n] = BlobOf(AIndex);
  PM_ASSERT(AStream, u"AStream must be assigned");
  if (n) AStream->WriteBuffer(p, static_cast<Int64>(n));
}

// Decodes the bytes as ANSI text, the counterpart of the BindBlob that takes a String. The length
// is explicit, so zero bytes inside do not end the text.
String TSQLite3Statement::ColumnAsBlob(Integer AIndex) {
  auto [p, n] = BlobOf(AIndex);
  return AnsiToString(std::string_view(static_cast<const char*>(p), n));
}

String TSQLite3Statement::ColumnAsBlobWideString(Integer AIndex) {
  auto [p, n] = BlobOf(AIndex);
  return Utf16Of(p, n);
}

AnsiString TSQLite3Statement::ColumnAsBlobAnsiString(Integer AIndex) {
  auto [p, n] = BlobOf(AIndex);
  return AnsiString(static_cast<const char*>(p), n);
}

TBytes TSQLite3Statement::ColumnAsBlobBytes(Integer AIndex) {
  auto [p, n] = BlobOf(AIndex);
  const Byte* b = static_cast<const Byte*>(p);
  return TBytes(b, b + n);
}

void InitializeSQLite3DB() {
  // FileName before Active: a stored Active of true opens the file named just before.
  RegisterPublishedProperties(TSQLite3Database::StaticClass(),
                              {PublishedProperty<TSQLite3Database>(u"FileName", &TSQLite3Database::FileName,
                                                                   &TSQLite3Database::SetFileName),
                               PublishedProperty<TSQLite3Database>(u"Active", &TSQLite3Database::Active,
                                                                   &TSQLite3Database::SetActive)});
  // SQL has no setter because the list belongs to the statement for its whole life; a reader fills
  // its lines instead.
  RegisterPublishedProperties(TSQLite3Statement::StaticClass(),
                              {PublishedProperty<TSQLite3Statement>(u"Database", &TSQLite3Statement::Database,
                                                                    &TSQLite3Statement::SetDatabase),
                               PublishedProperty<TSQLite3Statement>(u"SQL", &TSQLite3Statement::SQL, nullptr)});
}

void FinalizeSQLite3DB() {
  UnregisterPublishedProperties(TSQLite3Statement::StaticClass());
  UnregisterPublishedProperties(TSQLite3Database::StaticClass());
}
