/*
 * Exercises the SQLite database and statement classes against the real engine, mostly on in-memory
 * databases so that a test starts from an empty schema. A database gets its file name, encoding
 * and page size while closed and is then opened; statements are created from it, bound, stepped
 * and read by column. ErrorOf and AssertionOf turn an expected exception into its message, so a
 * wrong message and a missing exception both show up as a plain text mismatch. Statements are
 * declared after their database, so they go first at the end of a scope and leave the connection
 * free to close.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/TestSupport.h"
#include "persistence/SQLite3DB.h"
#include "persistence/libsqlite3Wrapper.h"
#include "sys/system/PropInfo.h"
#include "sys/system/Streams.h"

namespace {

// The encoding is set before Open because SetEncoding raises on an active database. Each call
// gives a separate database whose contents vanish when it closes.
TOwned<TSQLite3Database> MemoryDb(TSQLite3Encoding enc = sqeUTF8) {
  auto db = NewOwned<TSQLite3Database>(nullptr);
  db->SetFileName(u":memory:");
  db->SetEncoding(enc);
  db->Open();
  return db;
}

// Gives back the message of an ESQLite3Error, or a fixed placeholder when f returns normally.
// Other exception types pass through and fail the test by themselves.
template <class F>
String ErrorOf(F&& f) {
  try {
    f();
  } catch (const ESQLite3Error& e) {
    return e.Message();
  }
  return u"<no ESQLite3Error>";
}

// Same scheme for failed assertions, kept apart from ErrorOf so that a misuse caught by the class
// is not mistaken for an error reported by SQLite.
template <class F>
String AssertionOf(F&& f) {
  try {
    f();
  } catch (const EAssertionFailed& e) {
    return e.Message();
  }
  return u"<no assertion>";
}

bool StartsWith(const String& s, const String& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

TEST(SQLite3DatabaseTest, OpensClosesAndKeepsItsSettings) {
  // The process id in the folder name keeps test runs going on at the same time out of each
  // other's files.
  auto dir = std::filesystem::temp_directory_path() / ("pm_sqlite_db_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto db = NewOwned<TSQLite3Database>(nullptr);
  // These setters and ExecSQL need a live connection and raise on a closed database, whereas the
  // file name and page size are accepted before opening.
  EXPECT_EQ(ErrorOf([&] { db->SetBusyTimeOut(10); }), u"Database is not open");
  EXPECT_EQ(ErrorOf([&] { db->ExecSQL(u"SELECT 1"); }), u"Database is not open");
  EXPECT_EQ(ErrorOf([&] { db->SetCacheSize(10); }), u"Cannot set cache size on closed database");
  EXPECT_EQ(ErrorOf([&] { db->SetDefaultCacheSize(10); }), u"Cannot set default cache size on closed database");
  EXPECT_EQ(ErrorOf([&] { db->SetTempStore(sqtsMemory); }), u"Cannot set temp store on closed database");
  // The system's path text: backslashes reach the file system as folders.
  db->SetFileName(UTF8ToString((dir / "a.db").string()));
  // SQLite settles the page size when it first writes the file, so it has to be chosen before the
  // tables below are created.
  db->SetPageSize(8192);
  EXPECT_EQ(db->PageSize(), 8192);
  db->SetActive(true);
  EXPECT_TRUE(db->Active());
  db->Open();  // again: nothing happens
  EXPECT_EQ(db->PageSize(), 8192);
  EXPECT_EQ(ErrorOf([&] { db->SetEncoding(sqeUTF16); }), u"Cannot set encoding for active database");
  db->SetBusyTimeOut(250);
  EXPECT_EQ(db->BusyTimeOut(), 250);
  db->SetCacheSize(123);
  EXPECT_EQ(db->CacheSize(), 123);
  db->SetTempStore(sqtsMemory);
  EXPECT_EQ(db->TempStore(), sqtsMemory);
  db->SetSynchronous(sqsmOff);
  EXPECT_EQ(db->Synchronous(), sqsmOff);
  db->ExecSQL(u"CREATE TABLE MixedCase (Id INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT COLLATE ANSI NOT NULL)");
  // Lookup ignores case: the table was created as MixedCase.
  EXPECT_TRUE(db->TableExists(u"MIXEDCASE"));
  EXPECT_FALSE(db->ViewExists(u"MixedCase"));
  EXPECT_FALSE(db->IndexExists(u"nothing", true));
  db->ExecSQL(u"CREATE VIEW v AS SELECT Name FROM MixedCase");
  db->ExecSQL(u"CREATE TABLE Alpha (x)");
  TOwned<TStringList> names = NewOwned<TStringList>();
  // GetTables appends to the list, so "old" stays in front. The names it adds come sorted, Alpha
  // before MixedCase although it was created later, and include sqlite_sequence, which SQLite
  // makes for AUTOINCREMENT.
  names->Add(u"old");
  db->GetTables(names.get());
  EXPECT_EQ(names->CommaText(), u"old,Alpha,MixedCase,sqlite_sequence");
  names->Clear();
  db->GetViews(names.get(), true);
  EXPECT_EQ(names->CommaText(), u"v");
  EXPECT_TRUE(db->TableColumnMetadataSupported());
  // The metadata object belongs to the caller, hence the owning pointer.
  TOwned<TSQLite3ColumnMetadata> m(db->GetTableColumnMetadata(u"MixedCase", u"Name"));
  EXPECT_EQ(m->DeclDataType(), u"TEXT");
  EXPECT_EQ(m->Collation(), u"ANSI");
  EXPECT_TRUE(m->NotNull());
  EXPECT_FALSE(m->PrimaryKey());
  TOwned<TSQLite3ColumnMetadata> id(db->GetTableColumnMetadata(u"MixedCase", u"Id"));
  EXPECT_TRUE(id->PrimaryKey());
  EXPECT_TRUE(id->AutoIncrement());
  EXPECT_TRUE(StartsWith(ErrorOf([&] { db->GetTableColumnMetadata(u"MixedCase", u"nope"); }), u"no such table column"));
  // A prepared statement keeps the file open.
  TOwned<TSQLite3Statement> st(db->CreateStatement(u"SELECT * FROM Alpha"));
  EXPECT_EQ(ErrorOf([&] { db->Close(); }), u"unable to close due to unfinalized statements or unfinished backups");
  // The refused Close leaves the database active; it can be used further once the statement is
  // gone.
  EXPECT_TRUE(db->Active());
  st.reset();
  // Freeing the database with a statement prepared raises, yet closes and unhooks it.
  auto other = MemoryDb();
  TOwned<TSQLite3Statement> kept(other->CreateStatement(u"SELECT 1"));
  // release() gives up the pointer first, so the database is not freed a second time at the end of
  // the scope. The surviving statement then has no database to refer to.
  EXPECT_EQ(ErrorOf([&] { FreeObj(other.release()); }), u"unable to close due to unfinalized statements or unfinished backups");
  EXPECT_FALSE(kept->Prepared());
  EXPECT_EQ(kept->Database(), nullptr);
  // A new file name closes.
  db->SetFileName(u":memory:");
  EXPECT_FALSE(db->Active());
  db.reset();
  std::filesystem::remove_all(dir);
}

// Setting Active opens the database at once, so code that walks the property list in order must
// meet FileName first. Just the last two entries are pinned; inherited properties may precede
// them.
TEST(SQLite3DatabaseTest, PublishedFileNameComesBeforeActive) {
  auto db = NewOwned<TSQLite3Database>(nullptr);
  std::vector<String> names;
  for (const TPropInfo* p : GetPropList(TSQLite3Database::StaticClass())) names.push_back(p->Name);
  // Guards the index below: size() is unsigned, and size() - 2 would wrap round on a shorter list.
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[names.size() - 2], u"FileName");
  EXPECT_EQ(names.back(), u"Active");
  SetStrProp(db.get(), GetPropInfo(TSQLite3Database::StaticClass(), u"FileName"), u":memory:");
  SetOrdProp(db.get(), GetPropInfo(TSQLite3Database::StaticClass(), u"Active"), 1);
  EXPECT_TRUE(db->Active());
}

TEST(SQLite3DatabaseTest, ExecSQLRunsOneStatementAndRefusesRows) {
  auto db = MemoryDb();
  // A second statement would be dropped unseen: the whole text is refused, nothing runs.
  EXPECT_EQ(ErrorOf([&] { db->ExecSQL(u"CREATE TABLE t (a); INSERT INTO t VALUES (1)"); }),
            u"SQL text holds more than one statement\r\nCREATE TABLE t (a); INSERT INTO t VALUES (1)");
  EXPECT_FALSE(db->TableExists(u"t"));
  // Blanks, comments and stray semicolons after the statement do not count as a second one.
  db->ExecSQL(u"CREATE TABLE t (a);; -- made\r\n /* here */ ;");
  EXPECT_TRUE(db->TableExists(u"t"));
  TOwned<TSQLite3Statement> count(db->CreateStatement(u"SELECT count(*) FROM t"));
  ASSERT_TRUE(count->Step());
  EXPECT_EQ(count->ColumnAsInteger(0), 0);
  // A statement that yields a row is an error for ExecSQL, reported with SQLite's own text for the
  // row result and then the SQL.
  EXPECT_EQ(ErrorOf([&] { db->ExecSQL(u"SELECT 1"); }), u"another row available\r\nSELECT 1");
  EXPECT_EQ(ErrorOf([&] { db->ExecSQL(u"SELEC 1"); }), u"near \"SELEC\": syntax error\r\nSELEC 1");
  // CreateStatement puts a blank line before the SQL and a line break after it, while ExecSQL uses
  // a single line break in between.
  EXPECT_EQ(ErrorOf([&] { db->CreateStatement(u"SELECT * FROM missing"); }),
            u"no such table: missing\r\n\r\nSELECT * FROM missing\r\n");
  // A text beyond the length limit is refused, not run as if empty.
  CFxSQLite3Wrapper::sqlite3_limit(db->Handle(), SQLITE_LIMIT_LENGTH, 20);
  EXPECT_EQ(ErrorOf([&] { db->ExecSQL(u"INSERT INTO t VALUES (123456789)"); }), u"string or blob too big");
  CFxSQLite3Wrapper::sqlite3_limit(db->Handle(), SQLITE_LIMIT_LENGTH, 1000000);
  // The argument fills the %d. The refused INSERT stored nothing, so this row is the first and
  // gets row id 1.
  db->ExecSQL(u"INSERT INTO t VALUES (%d)", {7});
  EXPECT_EQ(db->LastInsertRowID(), 1);
}

TEST(SQLite3StatementTest, TextAfterTheFirstStatementIsRefusedInBothEncodings) {
  for (TSQLite3Encoding enc : {sqeUTF8, sqeUTF16}) {
    auto db = MemoryDb(enc);
    db->ExecSQL(u"CREATE TABLE t (a)");
    // What follows the first semicolon need not be valid SQL to be refused: "garbage" gives the
    // same message as a real DELETE or DROP.
    for (const char16_t* more : {u"SELECT a FROM t; DELETE FROM t", u"SELECT a FROM t;\r\nDROP TABLE t;",
                                 u"SELECT a FROM t; garbage"})
      EXPECT_TRUE(StartsWith(ErrorOf([&] { TOwned<TSQLite3Statement>(db->CreateStatement(more)); }),
                             u"SQL text holds more than one statement\r\n"))
          << StringToUTF8(more);
    for (const char16_t* one : {u"SELECT a FROM t;", u"SELECT a FROM t -- x", u"SELECT a FROM t; /* x */ ;;"})
      EXPECT_NO_THROW(TOwned<TSQLite3Statement>(db->CreateStatement(one))) << StringToUTF8(one);
    // The DROP TABLE in the refused texts never ran.
    EXPECT_TRUE(db->TableExists(u"t"));
  }
}

// A stream that says it holds more than SQLite can take, without the bytes.
class THugeStream : public TStream {
 public:
  Int64 Read(void*, Int64) override { return 0; }
  Int64 Write(const void*, Int64) override { return 0; }
  Int64 Seek(Int64, TSeekOrigin) override { return 0; }
  // 2147483648, one above the largest 32-bit signed int. The cast comes before the shift so that
  // the shift is done in 64 bits. Read supplies no bytes, so the refusal must come from the
  // reported size.
  Int64 GetSize() override { return Int64(1) << 31; }
};

TEST(SQLite3StatementTest, LengthsBeyondTheIntRangeAreRefused) {
  auto db = MemoryDb();
  db->ExecSQL(u"CREATE TABLE t (b BLOB)");
  TOwned<TSQLite3Statement> ins(db->CreateStatement(u"INSERT INTO t VALUES (:b)"));
  THugeStream huge;
  EXPECT_EQ(ErrorOf([&] { ins->BindBlob(1, &huge); }), u"string or blob too big");
}

TEST(SQLite3DatabaseTest, TransactionsTrackTheirOwnStatements) {
  auto db = MemoryDb();
  db->ExecSQL(u"CREATE TABLE t (a)");
  // The rollback leaves no transaction open, which lets the next pass begin one of another type.
  for (auto type : {sqttDeferred, sqttImmediate, sqttExclusive}) {
    db->BeginTransaction(type);
    EXPECT_TRUE(db->TransactionIsActive());
    db->ExecSQL(u"INSERT INTO t VALUES (1)");
    db->RollBackTransaction();
    EXPECT_FALSE(db->TransactionIsActive());
  }
  db->BeginTransaction();
  db->ExecSQL(u"INSERT INTO t VALUES (2)");
  db->CommitTransaction();
  EXPECT_EQ(ErrorOf([&] { db->CommitTransaction(); }),
            u"cannot commit - no transaction is active\r\nCOMMIT TRANSACTION");
  TOwned<TSQLite3Statement> st(db->CreateStatement(u"SELECT sum(a) FROM t"));
  ASSERT_TRUE(st->Step());
  // Three inserts of 1 were rolled back and one of 2 was committed. A single leaked insert would
  // make the sum 3.
  EXPECT_EQ(st->ColumnAsInteger(0), 2);
  // A value outside the enum fails an assertion in the class instead of reaching SQLite as SQL.
  EXPECT_TRUE(StartsWith(AssertionOf([&] { db->BeginTransaction(static_cast<TSQLite3TransactionType>(7)); }),
                         u"Unknown transaction type"));
}

TEST(SQLite3DatabaseTest, CollationsSortCzechInBothEncodings) {
  for (auto enc : {sqeUTF8, sqeUTF16}) {
    SCOPED_TRACE(enc);
    auto db = MemoryDb(enc);
    db->ExecSQL(u"CREATE TABLE t (s TEXT COLLATE ANSI, i TEXT COLLATE ANSI_IC)");
    for (const char16_t* v : {u"ilex", u"chata", u"Hrad", u"čaj", u"cukr", u"hrad"}) {
      // SQLite gives both uses of :s one parameter index, so a single bind fills the two columns.
      TOwned<TSQLite3Statement> ins(db->CreateStatement(u"INSERT INTO t VALUES (:s, :s)"));
      ins->BindText(String(u"s"), v);
      EXPECT_FALSE(ins->Step());
    }
    // Joins the first column of the result, with a blank after each value, so an empty result
    // gives an empty string.
    auto order = [&](const String& sql) {
      TOwned<TSQLite3Statement> st(db->CreateStatement(sql));
      String r;
      while (st->Step()) r += st->ColumnAsText(0) + u" ";
      return r;
    };
    // In Czech č sorts as a letter after c, and ch as a letter after h, so chata comes behind hrad
    // and before ilex. Words that differ only in case put the lower-case one first.
    EXPECT_EQ(order(u"SELECT s FROM t ORDER BY s"), u"cukr čaj hrad Hrad chata ilex ");
    // The comparison takes the collation of the column: under ANSI_IC 'HRAD' matches both
    // spellings, under ANSI it matches neither.
    EXPECT_EQ(order(u"SELECT s FROM t WHERE i = 'HRAD' ORDER BY s"), u"hrad Hrad ");
    EXPECT_EQ(order(u"SELECT s FROM t WHERE s = 'HRAD'"), u"");
  }
}

TEST(SQLite3StatementTest, BindsByNameAndPositionAndReadsEveryForm) {
  auto db = MemoryDb();
  db->ExecSQL(u"CREATE TABLE t (i INTEGER, b BIGINT, d DOUBLE, s VARCHAR(20), bl BLOB, c CLOB, n NCHAR(3), x INT64)");
  // Indexes start at 1 and follow the order of appearance; ?2 names its own index, which here is
  // also its position, so the count is 8.
  TOwned<TSQLite3Statement> ins(db->CreateStatement(u"INSERT INTO t VALUES (:i, ?2, :d, :s, :bl, :c, @n, :x)"));
  EXPECT_EQ(ins->ParamCount(), 8);
  EXPECT_EQ(ins->ParamName(7), u"@n");
  EXPECT_EQ(ins->ParamIndex(u":s"), 4);
  // Binding by name puts a colon in front, so @n cannot be reached as "n" and is bound by its
  // index 7 below.
  EXPECT_EQ(ErrorOf([&] { ins->BindText(String(u"n"), u"x"); }), u"Unknown parameter name: :n");
  ins->BindInteger(String(u"i"), -5);
  // 2 to the power of 40 does not fit 32 bits, so a narrowing anywhere on the way would show.
  ins->BindInt64(2, 1LL << 40);
  ins->BindDouble(String(u"d"), 2.5);
  ins->BindText(String(u"s"), u"žluťoučký");
  TOwned<TMemoryStream> ms = NewOwned<TMemoryStream>();
  // The length is passed because the data holds a zero byte in the middle.
  ms->WriteBuffer("\x01\x00\x02", 3);
  ins->BindBlob(String(u"bl"), ms.get());
  // The stream stood at its end when it was bound, yet the three bytes are read back below:
  // BindBlob takes the stream from its start.
  EXPECT_EQ(ms->GetPosition(), 3);
  ins->BindClob(String(u"c"), u"dlouhý text");
  ins->BindNull(7);
  EXPECT_FALSE(ins->Step());
  ins->Reset();
  // Bindings survive Reset; an empty byte array is an empty blob, not NULL.
  ins->BindBlobAsBytes(String(u"bl"), TBytes());
  EXPECT_FALSE(ins->Step());
  ins->Reset();
  // Clearing sets the parameters to NULL, so the table now gets its third row: first the full
  // values, then the same with an empty blob, then only NULLs.
  ins->ClearBindings();
  EXPECT_FALSE(ins->Step());

  TOwned<TSQLite3Statement> sel(db->CreateStatement(u"SELECT * FROM t ORDER BY ROWID"));
  ASSERT_TRUE(sel->Step());
  EXPECT_EQ(sel->ColumnAsInteger(u"I"), -5);
  EXPECT_EQ(sel->ColumnAsInt64(1), 1LL << 40);
  // ColumnType tells how the value is stored, so a BIGINT column reads as a plain integer; the
  // declared type is checked separately below.
  EXPECT_EQ(sel->ColumnType(1), sqdtInteger);
  EXPECT_EQ(sel->ColumnAsDouble(u"d"), 2.5);
  EXPECT_EQ(sel->ColumnAsText(u"s"), u"žluťoučký");
  EXPECT_EQ(sel->ColumnAsBlobBytes(u"bl"), (TBytes{1, 0, 2}));
  TOwned<TMemoryStream> out = NewOwned<TMemoryStream>();
  sel->ColumnAsBlob(4, out.get());
  EXPECT_EQ(out->GetSize(), 3);
  // SQLite has no storage class for clobs, so this type is added by the wrapper.
  EXPECT_EQ(sel->ColumnType(u"c"), sqdtClob);
  EXPECT_EQ(sel->ColumnAsText(u"c"), u"dlouhý text");
  EXPECT_EQ(sel->ColumnAsClob(u"c"), u"dlouhý text");
  EXPECT_EQ(sel->ColumnType(6), sqdtNull);
  // An unknown column name is no error: the index is -1 and a read through it gives 0.
  EXPECT_EQ(sel->ColumnIndex(u"nope"), -1);
  EXPECT_EQ(sel->ColumnAsInteger(u"nope"), 0);
  // These types come from the CREATE TABLE text, not from the row: n holds NULL here and still
  // counts as text. A length such as (20) makes no difference.
  const struct {
    const char16_t* Column;
    TSQLite3DataType Type;
  } kDeclared[] = {{u"i", sqdtInteger}, {u"b", sqdtInt64}, {u"d", sqdtFloat}, {u"s", sqdtText},
                   {u"bl", sqdtBlob},   {u"c", sqdtClob},  {u"n", sqdtText},  {u"x", sqdtInt64}};
  for (const auto& k : kDeclared) EXPECT_EQ(sel->ColumnTypeFromDeclType(String(k.Column)), k.Type) << U8(k.Column);
  ASSERT_TRUE(sel->Step());
  EXPECT_EQ(sel->ColumnType(u"bl"), sqdtBlob);
  EXPECT_EQ(sel->ColumnAsBlobBytes(u"bl"), TBytes());
  ASSERT_TRUE(sel->Step());
  EXPECT_EQ(sel->ColumnType(u"bl"), sqdtNull);
  // An empty blob reads as no bytes, but asking for the bytes of a NULL raises, so the two cannot
  // be confused.
  EXPECT_NE(ErrorOf([&] { sel->ColumnAsBlobBytes(u"bl"); }), u"<no ESQLite3Error>");
  EXPECT_FALSE(sel->Step());

  TOwned<TSQLite3Statement> expr(db->CreateStatement(u"SELECT 1 + 1 AS e"));
  // An expression has no declared type, which is reported as sqdtNull.
  EXPECT_EQ(expr->ColumnTypeFromDeclType(0), sqdtNull);
}

TEST(SQLite3StatementTest, TextChangesFinaliseAndBlobFormsRoundTrip) {
  auto db = MemoryDb(sqeUTF16);
  db->ExecSQL(u"CREATE TABLE t (a BLOB, w BLOB, s BLOB, m MONEY)");
  TOwned<TSQLite3Statement> st(db->CreateStatement(u"INSERT INTO t (a, w, s) VALUES (:a, :w, :s)"));
  // Three bytes, 9A 00 7A, that are not valid UTF-8 and hold a zero; they must come back unchanged
  // even on a UTF-16 connection.
  st->BindBlobAsAnsiString(String(u"a"), AnsiString("\x9a\x00z", 3));
  st->BindBlobAsWideString(String(u"w"), u"ř");
  // The String form of BindBlob stores ANSI bytes, as the read through ColumnAsBlobAnsiString
  // below shows, unlike the wide form used for :w.
  st->BindBlob(String(u"s"), u"šř");
  EXPECT_FALSE(st->Step());
  // Editing the SQL drops the prepared handle, so Prepare has to be called again before the next
  // Step.
  st->SQL()->SetStrings(0, u"SELECT a, w, s, m FROM t");
  EXPECT_FALSE(st->Prepared());
  EXPECT_TRUE(StartsWith(AssertionOf([&] { st->Step(); }), u"Statement is not prepared"));
  st->Prepare();
  ASSERT_TRUE(st->Step());
  EXPECT_EQ(st->ColumnAsBlobAnsiString(0), AnsiString("\x9a\x00z", 3));
  EXPECT_EQ(st->ColumnAsBlobWideString(1), u"ř");
  EXPECT_EQ(st->ColumnAsBlob(2), u"šř");
  EXPECT_EQ(st->ColumnAsBlobAnsiString(2), StringToAnsi(u"šř"));
  // MONEY has no matching type; the assertion names it.
  EXPECT_TRUE(StartsWith(AssertionOf([&] { st->ColumnTypeFromDeclType(3); }), u"Unknown declared type: MONEY"));
  // A source row binds another statement's parameters by their names.
  TOwned<TSQLite3Statement> copy(db->CreateStatement(u"SELECT :w AS x, :s AS y, :m AS z"));
  // st must still stand on its row. Its columns w, s and m fill the parameters of the same names,
  // the NULL in m included, while column a has no parameter to go to.
  copy->BindSelectStatement(st.get());
  ASSERT_TRUE(copy->Step());
  EXPECT_EQ(copy->ColumnAsBlobWideString(0), u"ř");
  EXPECT_EQ(copy->ColumnAsBlob(1), u"šř");
  EXPECT_EQ(copy->ColumnType(2), sqdtNull);
  // A nameless "?" is refused with the statement's own error.
  TOwned<TSQLite3Statement> nameless(db->CreateStatement(u"SELECT :w, ?"));
  // Parameters are counted from 1, so the "?" after :w is number 2.
  EXPECT_EQ(ErrorOf([&] { nameless->BindSelectStatement(st.get()); }), u"Parameter 2 has no name");
  // Empty text prepares without a handle.
  TOwned<TSQLite3Statement> empty(db->CreateStatement(u""));
  EXPECT_TRUE(StartsWith(AssertionOf([&] { empty->Step(); }), u"Statement is not prepared"));
}

}  // namespace
