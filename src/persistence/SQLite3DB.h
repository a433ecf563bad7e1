// The platform's SQLite connection and prepared statements, over the run-time binding.
#pragma once

#include <vector>

#include "persistence/libsqlite3.h"
#include "sys/system/Component.h"
#include "sys/system/Format.h"
#include "sys/system/StringList.h"

// Wraps one SQLite connection, and the statements run on it, as components. A database runs SQL
// text directly or hands out a prepared statement, which then gets its values bound, is stepped
// row by row and is reset for another run. Values are bound and read by index; the overloads that
// take a name look the index up and forward to the index form. The two library handles double as
// state, null meaning closed or not prepared. A statement keeps a plain pointer to its database
// and relies on the component notification to drop it when that database is freed.
class TStream;
class TSQLite3Statement;

// The marshaller throws this too, when an inflated blob would pass the connection's length limit,
// so a handler for it catches more than failed library calls.
PM_DECLARE_EXCEPTION(ESQLite3Error, Exception, u"")

enum TSQLite3TransactionType { sqttDeferred, sqttImmediate, sqttExclusive };
enum TSQLite3TempStore { sqtsDefault, sqtsFile, sqtsMemory };
enum TSQLite3SyncMode { sqsmOff, sqsmNormal, sqsmFull };
enum TSQLite3Encoding { sqeUTF8, sqeUTF16 };
// Wider than SQLite's own five storage classes: sqdtInt64 and sqdtClob split the integers and the
// large values further, so a switch over a value's type must handle them as well.
enum TSQLite3DataType { sqdtInteger, sqdtInt64, sqdtFloat, sqdtText, sqdtBlob, sqdtClob, sqdtNull };

class TSQLite3ColumnMetadata : public TObject {
  PM_CLASS(TSQLite3ColumnMetadata, TObject)
 public:
  bool AutoIncrement() const { return FAutoIncrement; }
  bool NotNull() const { return FNotNull; }
  bool PrimaryKey() const { return FPrimaryKey; }
  const String& DeclDataType() const { return FDeclDataType; }
  const String& Collation() const { return FCollation; }

 private:
  // The database fills the fields directly; everyone else has just the getters, so a result cannot
  // be changed once handed out.
  friend class TSQLite3Database;
  bool FAutoIncrement = false;
  bool FNotNull = false;
  bool FPrimaryKey = false;
  String FDeclDataType;
  String FCollation;
};

class TSQLite3Database : public TComponent {
  PM_CLASS(TSQLite3Database, TComponent)
 public:
  explicit TSQLite3Database(TComponent* owner = nullptr) : TComponent(owner) {}
  // Closes first; a close SQLite refuses raises from here (the object is freed anyway).
  void BeforeDestruction() override;

  void Open();
  void Close();
  // Gives no rows back to the caller; a query whose result matters goes through CreateStatement.
  void ExecSQL(const String& ASQL);
  // For the callers' constant texts only: never outside values in the format arguments.
  void ExecSQL(const String& ASQL, TOpenArray Args) { ExecSQL(::Format(ASQL, Args)); }
  // A new prepared statement that the caller frees.
  TSQLite3Statement* CreateStatement(const String& ASQL);
  // The arguments become part of the SQL text before SQLite parses it, so one that holds a quote
  // can change the statement. Values belong in the Bind calls.
  TSQLite3Statement* CreateStatement(const String& ASQL, TOpenArray Args) {
    return CreateStatement(::Format(ASQL, Args));
  }

  // A deferred transaction takes its locks at the first read or write, an immediate one claims the
  // write lock at once. With the default, a busy database may therefore show up later than this
  // call.
  void BeginTransaction(TSQLite3TransactionType AType = sqttDeferred);
  void CommitTransaction();
  void RollBackTransaction();
  // Answers from the object's own flag and does not ask SQLite.
  bool TransactionIsActive() const { return FInTransaction; }
  Int64 LastInsertRowID();

  void GetTables(TStrings* AList, bool AWithTemp = false);
  void GetViews(TStrings* AList, bool AWithTemp = false);
  bool TableExists(const String& AName, bool AWithTemp = false);
  bool ViewExists(const String& AName, bool AWithTemp = false);
  bool IndexExists(const String& AName, bool AWithTemp = false);
  bool TableColumnMetadataSupported();
  TSQLite3ColumnMetadata* GetTableColumnMetadata(const String& ATableName, const String& AColumnName);

  const String& FileName() const { return FFileName; }
  void SetFileName(const String& AValue);
  // The handle is the open flag, so there is no second field to keep in step with it.
  bool Active() const { return FDb != nullptr; }
  void SetActive(bool AValue);
  Integer BusyTimeOut() const { return FBusyTimeOut; }
  void SetBusyTimeOut(Integer AValue);
  TSQLite3TempStore TempStore();
  void SetTempStore(TSQLite3TempStore AValue);
  Integer CacheSize();
  void SetCacheSize(Integer AValue);
  Integer DefaultCacheSize();
  void SetDefaultCacheSize(Integer AValue);
  Integer PageSize();
  // Just remembers the value: nothing is sent to an open connection from here.
  void SetPageSize(Integer AValue) { FPageSize = AValue; }
  TSQLite3SyncMode Synchronous();
  void SetSynchronous(TSQLite3SyncMode AValue);
  TSQLite3Encoding Encoding() const { return FEncoding; }
  void SetEncoding(TSQLite3Encoding AValue);

  // The open connection; raises "Database is not open" without one.
  PSQLite3 Handle() const;
  // SQLite's message for the connection's last failure.
  String ErrorMessage() const;

 private:
  Integer PragmaInteger(const String& APragma, const char16_t* AFailure);
  void RegisterCollations();
  bool ObjectExists(const char16_t* AType, const String& AName, bool AWithTemp);
  void GetNames(const char16_t* AType, TStrings* AList, bool AWithTemp);

  // Null while closed. Closing has to set it back to null, or Active would report a dead
  // connection as open.
  PSQLite3 FDb = nullptr;
  String FFileName;
  Integer FBusyTimeOut = 0;
  Integer FPageSize = 0;
  // Starts at -1, apart from 0 and 1, so an answer not yet known differs from a no.
  Integer FTableColumnMetadataSupported = -1;
  bool FInTransaction = false;
  TSQLite3Encoding FEncoding = sqeUTF8;
};

// Parameters count from 1 and columns from 0, as in SQLite: the marshaller reads column i with
// ColumnType(i) but binds the same column's value at i + 1.
class TSQLite3Statement : public TComponent {
  PM_CLASS(TSQLite3Statement, TComponent)
 public:
  explicit TSQLite3Statement(TComponent* owner = nullptr);
  ~TSQLite3Statement() override;
  // Finalises the statement: the library's entry point may fail to load, and the caller hears.
  void BeforeDestruction() override;

  // Can turn null during the statement's life, once the database is freed.
  TSQLite3Database* Database() const { return FDatabase; }
  void SetDatabase(TSQLite3Database* AValue);
  TStrings* SQL() const { return FSQL; }
  // Assigns into the list the statement already has, so a pointer taken from SQL() earlier stays
  // valid.
  void SetSQL(const TStrings* AValue) { FSQL->Assign(AValue); }

  void Prepare();
  void Finalize();
  // In SQLite a reset keeps the bound values. A statement that is run again needs ClearBindings as
  // well when some parameters may be left unset.
  void Reset();
  void ClearBindings();
  // True while there is a row to read, false at the end. The first call already moves to the first
  // row, so a loop must read before it steps again.
  bool Step();
  bool Prepared() const { return FStmt != nullptr; }

  Integer ParamCount();
  String ParamName(Integer AIndex);
  Integer ParamIndex(const String& AName);

  void BindInteger(Integer AIndex, Integer AValue);
  // The name comes without its colon: BindInteger(u"id", 7) sets the parameter written :id in the
  // SQL.
  void BindInteger(const String& AName, Integer AValue) { BindInteger(NamedParam(AName), AValue); }
  void BindInt64(Integer AIndex, Int64 AValue);
  void BindInt64(const String& AName, Int64 AValue) { BindInt64(NamedParam(AName), AValue); }
  void BindDouble(Integer AIndex, double AValue);
  void BindDouble(const String& AName, double AValue) { BindDouble(NamedParam(AName), AValue); }
  void BindText(Integer AIndex, const String& AValue);
  void BindText(const String& AName, const String& AValue) { BindText(NamedParam(AName), AValue); }
  void BindNull(Integer AIndex);
  void BindNull(const String& AName) { BindNull(NamedParam(AName)); }
  void BindBlob(Integer AIndex, TStream* AStream);
  void BindBlob(const String& AName, TStream* AStream) { BindBlob(NamedParam(AName), AStream); }
  void BindBlob(Integer AIndex, const String& AValue);
  void BindBlob(const String& AName, const String& AValue) { BindBlob(NamedParam(AName), AValue); }
  void BindBlobAsWideString(Integer AIndex, const String& AValue);
  void BindBlobAsWideString(const String& AName, const String& AValue) {
    BindBlobAsWideString(NamedParam(AName), AValue);
  }
  void BindBlobAsAnsiString(Integer AIndex, const AnsiString& AValue);
  void BindBlobAsAnsiString(const String& AName, const AnsiString& AValue) {
    BindBlobAsAnsiString(NamedParam(AName), AValue);
  }
  void BindBlobAsBytes(Integer AIndex, const TBytes& AValue);
  void BindBlobAsBytes(const String& AName, const TBytes& AValue) { BindBlobAsBytes(NamedParam(AName), AValue); }
  // A CLOB travels as a wide-string blob: this and ColumnAsClob forward to the matching pair of
  // blob methods. Change both sides together, or stored text would be read in another form than it
  // was written.
  void BindClob(Integer AIndex, const String& AValue) { BindBlobAsWideString(AIndex, AValue); }
  void BindClob(const String& AName, const String& AValue) { BindBlobAsWideString(AName, AValue); }
  void BindClobAsWideString(Integer AIndex, const String& AValue) { BindBlobAsWideString(AIndex, AValue); }
  void BindClobAsWideString(const String& AName, const String& AValue) { BindBlobAsWideString(AName, AValue); }
  void BindClobAsAnsiString(Integer AIndex, const AnsiString& AValue) { BindBlobAsAnsiString(AIndex, AValue); }
  void BindClobAsAnsiString(const String& AName, const AnsiString& AValue) { BindBlobAsAnsiString(AName, AValue); }
  void BindClobAsBytes(Integer AIndex, const TBytes& AValue) { BindBlobAsBytes(AIndex, AValue); }
  void BindClobAsBytes(const String& AName, const TBytes& AValue) { BindBlobAsBytes(AName, AValue); }
  void BindSelectStatement(TSQLite3Statement* AStmt);

  Integer ColumnCount();
  String ColumnName(Integer AIndex);
  Integer ColumnIndex(const String& AName);
  TSQLite3DataType ColumnType(Integer AIndex);
  // Looks the name up on each call; a loop over many rows does better to fetch ColumnIndex once
  // and use the index.
  TSQLite3DataType ColumnType(const String& AName) { return ColumnType(ColumnIndex(AName)); }
  String ColumnDeclType(Integer AIndex);
  String ColumnDeclType(const String& AName) { return ColumnDeclType(ColumnIndex(AName)); }
  // Goes by the column's declaration, where ColumnType goes by the current row's value. For a NULL
  // just the declaration still tells what the column holds.
  TSQLite3DataType ColumnTypeFromDeclType(Integer AIndex);
  TSQLite3DataType ColumnTypeFromDeclType(const String& AName) { return ColumnTypeFromDeclType(ColumnIndex(AName)); }
  Integer ColumnAsInteger(Integer AIndex);
  Integer ColumnAsInteger(const String& AName) { return ColumnAsInteger(ColumnIndex(AName)); }
  Int64 ColumnAsInt64(Integer AIndex);
  Int64 ColumnAsInt64(const String& AName) { return ColumnAsInt64(ColumnIndex(AName)); }
  double ColumnAsDouble(Integer AIndex);
  double ColumnAsDouble(const String& AName) { return ColumnAsDouble(ColumnIndex(AName)); }
  String ColumnAsText(Integer AIndex);
  String ColumnAsText(const String& AName) { return ColumnAsText(ColumnIndex(AName)); }
  void ColumnAsBlob(Integer AIndex, TStream* AStream);
  void ColumnAsBlob(const String& AName, TStream* AStream) { ColumnAsBlob(ColumnIndex(AName), AStream); }
  String ColumnAsBlob(Integer AIndex);
  String ColumnAsBlob(const String& AName) { return ColumnAsBlob(ColumnIndex(AName)); }
  String ColumnAsBlobWideString(Integer AIndex);
  String ColumnAsBlobWideString(const String& AName) { return ColumnAsBlobWideString(ColumnIndex(AName)); }
  AnsiString ColumnAsBlobAnsiString(Integer AIndex);
  AnsiString ColumnAsBlobAnsiString(const String& AName) { return ColumnAsBlobAnsiString(ColumnIndex(AName)); }
  TBytes ColumnAsBlobBytes(Integer AIndex);
  TBytes ColumnAsBlobBytes(const String& AName) { return ColumnAsBlobBytes(ColumnIndex(AName)); }
  String ColumnAsClob(Integer AIndex) { return ColumnAsBlobWideString(AIndex); }
  String ColumnAsClob(const String& AName) { return ColumnAsBlobWideString(AName); }
  String ColumnAsClobWideString(Integer AIndex) { return ColumnAsBlobWideString(AIndex); }
  String ColumnAsClobWideString(const String& AName) { return ColumnAsBlobWideString(AName); }
  AnsiString ColumnAsClobAnsiString(Integer AIndex) { return ColumnAsBlobAnsiString(AIndex); }
  AnsiString ColumnAsClobAnsiString(const String& AName) { return ColumnAsBlobAnsiString(AName); }
  TBytes ColumnAsClobBytes(Integer AIndex) { return ColumnAsBlobBytes(AIndex); }
  TBytes ColumnAsClobBytes(const String& AName) { return ColumnAsBlobBytes(AName); }

  // Null when not prepared, without an exception, unlike the database's Handle.
  PSQLite3Stmt Handle() const { return FStmt; }

 protected:
  // A freed database leaves its statements unprepared and without database.
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  class TSQLList;
  PSQLite3Stmt Stmt() const;
  void Check(int AResult);
  void BindBytes(Integer AIndex, const void* AData, size_t ACount);
  // The blob's bytes; a NULL value raises the connection's message.
  std::pair<const void*, size_t> BlobOf(Integer AIndex);
  // Adds the colon, so the name overloads reach :name parameters alone. For ?5, @name or $name,
  // call ParamIndex with the full spelling or bind by index.
  Integer NamedParam(const String& AName) { return ParamIndex(u":" + AName); }
  // Whether the column is declared CLOB, kept per column until the next Reset or Prepare,
  // so text reads of other columns skip the value's type.
  bool DeclaredClob(Integer AIndex);
  std::vector<int8_t> FDeclaredClob;  // -1 not yet asked

  PSQLite3Stmt FStmt = nullptr;
  // Not owned. Notification clears it, so it must not be copied to places that outlive the
  // database.
  TSQLite3Database* FDatabase = nullptr;
  TStrings* FSQL = nullptr;
};


void InitializeSQLite3DB();
void FinalizeSQLite3DB();
