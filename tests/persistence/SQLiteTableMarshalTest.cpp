/*
 * Checks that a SQLite table can be saved into a data tree and loaded from it into a new table.
 * Saving writes a node with FieldDefs, a type number and a name for each column, and Rows, with
 * one child per row and one grandchild per value; loading turns these into a CREATE TABLE and an
 * INSERT with named parameters. TTrace records the SQL that really runs, and Rows flattens a
 * result into one text to compare. One tree is built by hand to try odd names, compressed data,
 * and rows that are too short or too long.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include "common/TestSupport.h"
#include "persistence/SQLite3DB.h"
#include "persistence/libsqlite3Wrapper.h"
#include "persistence/uMarshal.h"

namespace {

TOwned<TSQLite3Database> MarshalMemoryDb() {
  auto db = NewOwned<TSQLite3Database>(nullptr);
  db->SetFileName(u":memory:");
  db->Open();
  return db;
}

// The SQL texts the connection runs, through SQLite's own trace (the library the binding loaded).
struct TTrace {
  std::vector<std::string> Texts;
  // SQLite keeps the address of this object for its callback, so the object must stay in place
  // while statements run on the connection.
  explicit TTrace(TSQLite3Database* db) {
    // RTLD_NOLOAD finds the copy that is already in the process, so the database must be open by
    // now. Closing the handle afterwards gives back just this extra reference.
    void* lib = ::dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
    auto trace = reinterpret_cast<decltype(&::sqlite3_trace_v2)>(::dlsym(lib, "sqlite3_trace_v2"));
    // The event comes when a statement starts to run, and its text keeps the parameter names
    // instead of the bound values.
    trace(db->Handle(), SQLITE_TRACE_STMT, &TTrace::OnStmt, this);
    ::dlclose(lib);
  }
  static int OnStmt(unsigned, void* self, void*, void* text) {
    // The text is copied because SQLite owns it.
    static_cast<TTrace*>(self)->Texts.emplace_back(static_cast<const char*>(text));
    return 0;
  }
};

// Each value ends in a bar and each row in a line break. Blob bytes are decimal, each with a dot:
// 0, 1, 255 gives "0.1.255.|", an empty blob just "|".
std::string Rows(TSQLite3Database* db, const String& sql) {
  TOwned<TSQLite3Statement> st(db->CreateStatement(sql));
  std::string r;
  while (st->Step()) {
    for (Integer i = 0; i < st->ColumnCount(); ++i) {
      if (st->ColumnType(i) == sqdtBlob)
        for (Byte b : st->ColumnAsBlobBytes(i)) r += std::to_string(b) + ".";
      else if (st->ColumnType(i) == sqdtNull)
        r += "NULL";
      else
        r += U8(st->ColumnAsText(i));
      r += "|";
    }
    r += "\n";
  }
  return r;
}

TBytes Zipped(const std::string& s) {
  // compressBound gives the largest size the result can have; compress then puts the real size
  // into n, and the buffer is cut to it.
  uLongf n = compressBound(s.size());
  TBytes out(n);
  compress(out.data(), &n, reinterpret_cast<const Bytef*>(s.data()), s.size());
  out.resize(n);
  return out;
}

TEST(SQLiteTableMarshalTest, PlainTablesRoundTripWithTheExactTexts) {
  auto db = MarshalMemoryDb();
  db->ExecSQL(u"CREATE TABLE src (i INTEGER, b INT64, d DOUBLE, s TEXT, bl BLOB, c CLOB)");
  TOwned<TSQLite3Statement> ins(db->CreateStatement(u"INSERT INTO src VALUES (:i, :b, :d, :s, :bl, :c)"));
  ins->BindInteger(1, -7);
  // Too large for 32 bits, so it tells a 64-bit column from a plain integer.
  ins->BindInt64(2, 5000000000LL);
  ins->BindDouble(3, 1.25);
  ins->BindText(4, u"čaj");
  ins->BindBlobAsBytes(5, TBytes{0, 1, 255});
  ins->BindClob(6, u"dlouhý");
  ins->Step();
  ins->Reset();
  ins->ClearBindings();  // a row of NULLs: saved as the zeros of the declared types
  ins->Step();
  ins->Reset();
  ins->BindBlobAsBytes(5, TBytes());  // an empty blob stays one
  ins->Step();
  ins.reset();

  IPtr<IPmDataTreeNode> tree = NewBinaryDataTree();
  GlobalMarshal->SaveSQLite3Table(tree, u"T", db.get(), u"src");
  IPtr<IPmDataTreeNode> defs = tree->GetChild(u"T")->GetChild(u"FieldDefs");
  std::string types;
  for (auto d = defs->GetFirstChild(); d; d = d->GetNext())
    types += std::to_string(d->ReadInteger(u"DataType", 0)) + U8(d->ReadString(u"Name", String())) + " ";
  // Each entry is the type number followed by the column name: "25b" is type 25 for column b.
  EXPECT_EQ(types, "3i 25b 6d 1s 15bl 16c ");
  auto first = tree->GetChild(u"T")->GetChild(u"Rows")->GetFirstChild();
  EXPECT_EQ(first->GetFirstChild()->GetNext()->GetAsInt64(), 5000000000LL);

  TTrace trace(db.get());
  GlobalMarshal->LoadSQLite3Table(tree, u"T", db.get(), u"dst");
  ASSERT_GE(trace.Texts.size(), 2u);
  // The copy is declared from the saved types, not from the source's SQL: INT64 becomes BIGINT,
  // and the text column gains COLLATE ANSI.
  EXPECT_EQ(trace.Texts[0],
            "CREATE TABLE dst (\r\ni INTEGER,\r\nb BIGINT,\r\nd DOUBLE,\r\ns TEXT COLLATE ANSI,\r\nbl BLOB,\r\nc CLOB\r\n)");
  EXPECT_EQ(trace.Texts[1], "INSERT INTO dst (i, b, d, s, bl, c) VALUES (:i, :b, :d, :s, :bl, :c)\r\n");
  // The second and third rows come out alike, since a saved NULL returns as zero, empty text or an
  // empty blob.
  EXPECT_EQ(Rows(db.get(), u"SELECT * FROM dst ORDER BY ROWID"),
            "-7|5000000000|1.25|čaj|0.1.255.|dlouhý|\n0|0|0.0||||\n0|0|0.0||||\n");
  // The CLOB comes back as text bytes and the empty blobs as empty blobs; the copy saves again.
  IPtr<IPmDataTreeNode> again = NewBinaryDataTree();
  GlobalMarshal->SaveSQLite3Table(again, u"T", db.get(), u"dst");
  EXPECT_EQ(again->GetChild(u"T")->GetChild(u"Rows")->GetFirstChild()->GetFirstChild()->GetNext()->GetAsInt64(),
            5000000000LL);
}

TEST(SQLiteTableMarshalTest, EmptyTablesWriteNothingAndOddNamesAreQuoted) {
  auto db = MarshalMemoryDb();
  db->ExecSQL(u"CREATE TABLE e (a INTEGER)");
  IPtr<IPmDataTreeNode> tree = NewBinaryDataTree();
  GlobalMarshal->SaveSQLite3Table(tree, u"E", db.get(), u"e");
  // A table without rows leaves no node behind, and loading from a missing node creates no table.
  EXPECT_FALSE(tree->GetFirstChild());
  GlobalMarshal->LoadSQLite3Table(tree, u"E", db.get(), u"e2");
  EXPECT_FALSE(db->TableExists(u"e2"));

  IPtr<IPmDataTreeNode> t = tree->AddChild(u"Odd");
  IPtr<IPmDataTreeNode> defs = t->AddChild(u"FieldDefs");
  // The first name holds a quote and a semicolon, the second starts with a digit; both need
  // quoting, with the inner quote doubled. The third can stand bare.
  const char16_t* names[] = {u"x\"); DROP TABLE e; --", u"1st", u"ok"};
  const Integer types[] = {1, 5, 15};
  for (int i = 0; i < 3; ++i) {
    auto d = defs->AddChild(u"FieldDef");
    d->WriteInteger(u"DataType", types[i], 0);
    d->WriteString(u"Name", names[i], String());
  }
  auto rows = t->AddChild(u"Rows");
  auto r1 = rows->AddChild(u"R");
  r1->AddChild(u"F")->SetAsString(u"a'b");
  r1->AddChild(u"F")->SetAsBoolean(true);
  // Compressed data is inflated on loading, so the row holds the bytes of "inflated", 105 to 100.
  // The raw bytes in the third row are no zlib stream and are stored as they are.
  r1->AddChild(u"F")->SetAsData(Zipped("inflated"));
  auto r2 = rows->AddChild(u"R");  // a short row: the rest is NULL, not the previous row's
  r2->AddChild(u"F")->SetAsString(u"z");
  auto r3 = rows->AddChild(u"R");
  r3->AddChild(u"F")->SetAsString(u"q");
  r3->AddChild(u"F")->SetAsBoolean(false);
  r3->AddChild(u"F")->SetAsData(TBytes{'r', 'a', 'w'});

  TTrace trace(db.get());
  GlobalMarshal->LoadSQLite3Table(tree, u"Odd", db.get(), u"my table");
  EXPECT_EQ(trace.Texts[0],
            "CREATE TABLE \"my table\" (\r\n\"x\"\"); DROP TABLE e; --\" TEXT COLLATE ANSI,\r\n\"1st\" INTEGER,\r\nok "
            "BLOB\r\n)");
  EXPECT_TRUE(db->TableExists(u"e"));
  EXPECT_EQ(Rows(db.get(), u"SELECT * FROM \"my table\" ORDER BY ROWID"),
            "a'b|1|105.110.102.108.97.116.101.100.|\nz|NULL|NULL|\nq|0|114.97.119.|\n");
  IPtr<IPmDataTreeNode> back = NewBinaryDataTree();
  GlobalMarshal->SaveSQLite3Table(back, u"Odd", db.get(), u"my table");
  // The quoting belongs to the SQL text alone; the saved name is the plain one again.
  EXPECT_EQ(back->GetChild(u"Odd")->GetChild(u"FieldDefs")->GetFirstChild()->ReadString(u"Name", String()), names[0]);

  // Inflation stops at the connection's length limit.
  r1->GetFirstChild()->GetNext()->GetNext()->SetAsData(Zipped(std::string(1000, 'x')));
  CFxSQLite3Wrapper::sqlite3_limit(db->Handle(), SQLITE_LIMIT_LENGTH, 500);
  try {
    GlobalMarshal->LoadSQLite3Table(tree, u"Odd", db.get(), u"second");
    FAIL() << "no error";
  } catch (const ESQLite3Error& e) {
    EXPECT_EQ(e.Message(), u"string or blob too big");
  }
  // The long value stays in the first row, so the limit has to go up again for the next load to
  // get as far as the third row.
  CFxSQLite3Wrapper::sqlite3_limit(db->Handle(), SQLITE_LIMIT_LENGTH, 1000000000);

  // A surplus value has no column and fails the row.
  r3->AddChild(u"F")->SetAsInteger(1);
  try {
    GlobalMarshal->LoadSQLite3Table(tree, u"Odd", db.get(), u"third");
    FAIL() << "no error";
  } catch (const ESQLite3Error& e) {
    EXPECT_EQ(e.Message(), u"column index out of range");
  }
}

}  // namespace
