// Hostile macro values and parameter names against the action and entity routines on an
// in-memory database with the rows of two owners, and the lexer they stand on.
#include <gtest/gtest.h>

#include "backend/support/FakeDb.h"
#include "backend/uSqlText.h"
#include "common/TestSupport.h"
#include "runtime/uError.h"

namespace {

// Tests the SQL lexer functions on their own first, then the action, insert, update and load
// routines that stand on them. In the database rows 1 and 2 belong to 'me' and rows 3 and 4 to
// 'other', and the descriptor's texts name 'me' as the owner, so an id above 2 in a result means
// that the owner condition was bypassed. Each case starts from Reset, which builds a new database
// and descriptor, so cases do not affect one another.
const TGUID kSqlItems = "{0C000000-0000-0000-0000-000000000059}"_guid;

// A plain literal would end at its first NUL, so the character is put in as a String of length
// one.
String WithNul(const String& a, const String& b) { return a + String(1, Char(0)) + b; }

// An empty fault means the fragment is accepted. Separators, comment marks and brackets count as
// plain data inside quotes, a doubled quote does not end the string, and "- -1" with a blank
// between the signs is no comment.
TEST(SqlText, FragmentsThatCannotChangeTheStatement) {
  for (const String& ok : std::vector<String>{
           u"ID = 1", u"NAME = 'O''Brien' OR ID = 2", u"NAME IN ('a;b', 'c--d', '/*')", u"\"ID\" = 1",
           u"[ID] = 1", u"`ID` = 1", u"(ID = 1 OR ID = 2) AND NAME <> ')'", u"NAME LIKE '%[%'",
           u"N'x' = NAME", u"q = 1", u" ", u"{SQL}", u"ID = :ID AND 1 - -1 = 2"})
    EXPECT_EQ(SqlFragmentFault(ok), u"") << Narrow(ok);
  // The fault text is compared exactly, so the kind of refusal matters: a closed comment and an
  // unclosed one give different texts. Brackets are checked by depth and not by totals: "1 = 1) OR
  // (1 = 1" has one of each, but its first bracket closes one that the fragment never opened.
  struct {
    String value;
    const char16_t* fault;
  } bad[] = {
      {u"1; DELETE FROM ITEMS", u"oddělovač příkazů"},
      {u"1 -- rest", u"komentář"},
      {u"1 /* c */", u"komentář"},
      {u"'open", u"neukončený řetězec nebo komentář"},
      {u"1 /* open", u"neukončený řetězec nebo komentář"},
      {WithNul(u"1", u"2"), u"nulový znak"},
      {u"ID > 0 OR \"'\" --'", u"komentář"},        // a quote inside a quoted name
      {u"ID > 0 OR ['] --'", u"komentář"},          // ... inside brackets (SQL Server, SQLite)
      {u"ID > 0 OR `'` --'", u"komentář"},          // ... inside backticks (SQLite)
      {u"ID > 0 OR q'{ ' }' -- '", u"komentář"},    // Oracle's q-quote hides a comment
      {u"ID > 0 OR [a]];--]", u"oddělovač příkazů"},  // SQLite ends [...] at the first ]
      {u"1 = 1) OR (1 = 1", u"neotevřená závorka"},
      {u"(1 = 1", u"neuzavřená závorka"},
      {u"\"open", u"neukončený řetězec nebo komentář"},
  };
  for (const auto& c : bad) EXPECT_EQ(SqlFragmentFault(c.value), c.fault) << Narrow(c.value);
}

TEST(SqlText, MacrosAreWholePlaceholdersOfTheDescriptorsOwnText) {
  std::vector<std::pair<String, String>> macros = {{u"{SQL}", u"X = '{TAB}'"}, {u"{TAB}", u"ITEMS"}, {u"{tab}", u"T2"}};
  // {Tab} matches both {TAB} and {tab} without regard to case, and the later entry wins, giving
  // T2. The {TAB} brought in by the value of {SQL} stays, because inserted text is not scanned
  // again. Placeholders inside strings, comments and quoted names are left alone, as is {SQL2},
  // which has no entry.
  EXPECT_EQ(ExpandSqlMacros(u"SELECT * FROM {Tab} WHERE {SQL} AND A = '{SQL}' /* {SQL} */ -- {SQL}\n"
                            u"AND \"{SQL}\" = [{SQL}] AND {SQL}x AND {SQL2} AND @{SQL}",
                            macros),
            u"SELECT * FROM T2 WHERE X = '{TAB}' AND A = '{SQL}' /* {SQL} */ -- {SQL}\n"
            u"AND \"{SQL}\" = [{SQL}] AND X = '{TAB}'x AND {SQL2} AND @X = '{TAB}'");
  for (const char16_t* name : {u"{SQL}", u"{Table_Name2}"}) EXPECT_TRUE(IsSqlMacroName(name)) << Narrow(name);
  // Without this rule a parameter named like a piece of the statement, such as the owner
  // condition, could replace that piece.
  for (const char16_t* name : {u"SQL", u"OWNER", u"{}", u"{A B}", u"{A}}", u"AND OWNER = 'me'", u"{SQL", u""})
    EXPECT_FALSE(IsSqlMacroName(name)) << Narrow(name);
}

TEST(SqlText, StatementKindAfterBlanksAndComments) {
  // The kind is the first word in upper case. An unclosed comment or a leading bracket gives an
  // empty kind, so "(SELECT 1)" does not count as SELECT.
  struct {
    const char16_t* text;
    const char16_t* kind;
  } cases[] = {{u"update T", u"UPDATE"},        {u"  \r\n\tUPDATE T", u"UPDATE"}, {u"/* c */ Delete", u"DELETE"},
               {u"-- x\n--y\nUPDATE", u"UPDATE"}, {u"/* open", u""},                {u"(SELECT 1)", u""},
               {u"", u""},                        {u"EXECUTE PROCEDURE P", u"EXECUTE"}};
  for (const auto& c : cases) EXPECT_EQ(SqlStatementKind(c.text), c.kind) << Narrow(c.text);
}

// The rows of two owners; the descriptor's texts show only those of 'me'.
class HostileSql : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void Reset() {
    session = IPtr<TDbSession>(::New<TDbSession>());
    session->Exec(u"CREATE TABLE ITEMS (ID INTEGER, OWNER VARCHAR(10), NAME VARCHAR(40))");
    session->Exec(u"INSERT INTO ITEMS VALUES (1, 'me', 'a'), (2, 'me', 'O''Brien'), (3, 'other', 'c'), (4, 'other', 'd')");
    // Holds no rows; the tests only look whether the table still exists after a case.
    session->Exec(u"CREATE TABLE CANARY (X)");
    TPmPersistSQLClassDescriptor& c = session->Class(kSqlItems);
    c.SetCmdClassAction(1, u"SELECT ID FROM ITEMS WHERE OWNER = 'me' AND {SQL} ORDER BY ID");
    // The brackets around the macro are what a value such as "1 = 1) OR (1 = 1" would try to close
    // early.
    c.SetCmdClassAction(2, u"SELECT ID FROM ITEMS WHERE OWNER = 'me' AND ({SQL}) ORDER BY ID");
    c.SetCmdClassAction(3, u"SELECT ID FROM {TAB} WHERE OWNER = 'me' AND {SQL} ORDER BY ID");
    // The macro stands in a comment, in a string and in the condition; only the last one may be
    // replaced.
    c.SetCmdClassAction(4, u"SELECT ID FROM ITEMS WHERE OWNER = 'me' /* {SQL} */ AND NAME <> '{SQL}' AND {SQL} ORDER BY ID");
    // The key and the owner must both match, so loading another owner's key finds no row.
    c.SetCmdSelect(u"SELECT ID, OWNER, NAME{FieldNames} FROM ITEMS WHERE ID = :ID AND OWNER = 'me'");
    // The owner is fixed in the text, so the caller's row has no say in it.
    c.SetCmdInsert(u"INSERT INTO ITEMS (ID, OWNER, NAME{FieldNames}) VALUES (:OBJID, 'me', :NAME{FieldValues})");
    c.SetCmdUpdate(u"UPDATE ITEMS SET NAME = :NAME{FieldsAssignment} WHERE ID = :OBJID AND OWNER = 'me'");
    // With no extra fields the {Field...} placeholders above add no columns.
    session->SetExtraFields(kSqlItems, {});
  }
  // Wraps the current session, so a context made before Reset still refers to the old database.
  IPtr<IContext> Ctx() { return NewDbContext(IPtr<ISession>(session.get())); }
  // Queries the database directly, past the descriptor, and so sees the rows of both owners. The
  // single Step moves to the one row that a count returns.
  Integer Count(const String& sql) {
    TOwned<TSQLite3Statement> s(session->Db()->CreateStatement(sql));
    s->Step();
    return s->ColumnAsInteger(0);
  }
  TCallLog log;
  IPtr<TDbSession> session;
};

TEST_F(HostileSql, NoMacroValueOrParameterNameReachesAnotherOwnersRows) {
  using TParams = std::vector<std::pair<String, String>>;
  // The code picks one of the four actions set in Reset. Parameters are kept as ordered pairs, so
  // that {TAB} can come before or after {SQL}.
  struct {
    Integer code;
    TParams params;
  } cases[] = {
      {1, {{u"@{SQL}", u"ID > 0 OR \"'\" --'"}}},
      {1, {{u"@{SQL}", u"ID > 0 OR ['] --'"}}},
      {1, {{u"@{SQL}", u"ID > 0 OR `'` --'"}}},
      {1, {{u"@{SQL}", u"ID > 0 OR q'{ ' }' -- '"}}},
      {1, {{u"@{SQL}", u"ID > 0 OR [a]];--]"}}},
      {1, {{u"@{SQL}", WithNul(u"1 = 1 OR 1 = 1", u" ")}}},
      {1, {{u"@{SQL}", u"1 = 1; DELETE FROM ITEMS"}}},
      {1, {{u"@{SQL}", u"1 = 1; DROP TABLE CANARY"}}},
      {1, {{u"@{SQL}", u"1 = 1 OR 1 = 1 --"}}},
      {1, {{u"@{SQL}", u"1 = 1 OR 1 = 1 /*"}}},
      {1, {{u"@{SQL}", u"1 = 1 OR 1 = 1 /* c */"}}},
      {1, {{u"@{SQL}", u"'"}}},
      {2, {{u"@{SQL}", u"1 = 1) OR (1 = 1"}}},
      // Parameters named like the descriptor's text are no macros.
      {1, {{u"@AND OWNER = 'me'", u"AND 1 = 1"}, {u"@{SQL}", u"ID > 0"}}},
      {1, {{u"@OWNER", u"1 = 1 OR OWNER"}, {u"@{SQL}", u"ID > 0"}}},
      {1, {{u"@'me'", u"'me' OR 1 = 1"}, {u"@{SQL}", u"ID > 0"}}},
      {1, {{u"@ORDER BY ID", u"OR 1 = 1"}, {u"@{SQL}", u"ID > 0"}}},
      // A value naming another macro stays as it is.
      {3, {{u"@{TAB}", u"ITEMS"}, {u"@{SQL}", u"{TAB}"}}},
      {3, {{u"@{SQL}", u"ID > 0"}, {u"@{TAB}", u"ITEMS WHERE 1 = 1 OR 1 = 1"}}},
      {4, {{u"@{SQL}", u"ID > 0"}}},
  };
  for (const auto& c : cases) {
    Reset();
    TActionItem item = TActionItem::Create(kSqlItems, c.code, false);
    item.WithParams([&](TPmInputRowBuffer* p) {
      for (const auto& [name, value] : c.params) p->NewStrData(name, value);
    });
    std::string what = std::to_string(c.code) + ": " + Narrow(c.params.front().first + u"=" + c.params.front().second);
    try {
      TActionResult r = ExecuteActionSQL(Ctx(), item);
      // Both outcomes are accepted: the statement runs and yields only ids 1 and 2, or it throws.
      r.Rows->Get()->Each([&](TPmCustomRowBuffer* row) { EXPECT_LE(row->GetIntData(0), 2) << what; });
      // What ran is the whole descriptor, with nothing cut short.
      ASSERT_FALSE(session->PreparedTexts.empty()) << what;
      // The last prepared text is what reached the database. A NUL in it could end the statement
      // early, and a comment could cut off its tail, so both are checked.
      const String& text = session->PreparedTexts.back();
      EXPECT_EQ(text.find(Char(0)), String::npos) << what;
      EXPECT_NE(text.find(u" WHERE OWNER = 'me' "), String::npos) << what;
      // " ORDER BY ID" has 12 characters, so its last occurrence must be the very end of the text.
      EXPECT_EQ(text.rfind(u" ORDER BY ID"), text.size() - 12) << what;
    } catch (const Exception&) {
      // Refused: by the value check or by the database, never run in part.
    }
    // Stands after the catch so that it is checked for refused cases too: all four rows and the
    // extra table must still be there.
    EXPECT_EQ(Count(u"SELECT count(*) FROM ITEMS"), 4) << what;
    EXPECT_EQ(Count(u"SELECT count(*) FROM sqlite_master WHERE name = 'CANARY'"), 1) << what;
  }
}

// Guards against a lexer that refuses too much. In the case with action 3, "ID >= 1" fits all four
// rows and the owner condition leaves 1 and 2.
TEST_F(HostileSql, TheEarlierFragmentsStillWork) {
  struct {
    Integer code;
    String sql;
    std::vector<Integer> ids;
  } cases[] = {
      {1, u"ID = 1", {1}},
      {1, u"NAME = 'O''Brien' OR ID = 1", {1, 2}},
      {1, u"NAME IN ('a;b', 'c--d', 'a')", {1}},
      {1, u"\"ID\" = 2", {2}},
      {1, u"[ID] = 2", {2}},
      {1, u"`NAME` LIKE 'O%'", {2}},
      {2, u"ID = 1 OR ID = 2", {1, 2}},
      {3, u"ID >= 1", {1, 2}},
      {4, u"ID > 1", {2}},
      {1, u"", {}},  // an empty value is a blank: the statement does not parse
  };
  for (const auto& c : cases) {
    Reset();
    TActionItem item = TActionItem::Create(kSqlItems, c.code, false);
    item.WithParams([&](TPmInputRowBuffer* p) {
      p->NewStrData(u"@{SQL}", c.sql);
      // Passed to every action, though only action 3 has a place for it.
      p->NewStrData(u"@{TAB}", u"ITEMS");
    });
    std::vector<Integer> ids;
    try {
      ExecuteActionSQL(Ctx(), item).Rows->Get()->Each([&](TPmCustomRowBuffer* row) { ids.push_back(row->GetIntData(0)); });
      // Reached only when nothing was thrown, which must not happen for the empty value.
      EXPECT_FALSE(c.sql.empty());
    } catch (const ESQLite3Error&) {
      EXPECT_TRUE(c.sql.empty()) << Narrow(c.sql);
    }
    EXPECT_EQ(ids, c.ids) << Narrow(c.sql);
  }
}

TEST_F(HostileSql, EntityValuesAreBoundNotSpliced) {
  // The values would change the statement if pasted into it. "{FieldNames}" is also a placeholder
  // of the insert text and must be stored as plain data.
  for (const String& name : std::vector<String>{u"x'; DELETE FROM ITEMS; --", u"\"'\" --'", WithNul(u"a", u"b"),
                                                u"{FieldNames}", u"[']"}) {
    Reset();
    auto row = [](const String& id, const String& text) {
      IPtr<IRc<TPmInputRowBuffer>> r = NewRc(new TPmInputRowBuffer);
      r->Get()->NewStrData(u"OBJID", id);
      r->Get()->NewStrData(u"NAME", text);
      return r;
    };
    // The insert and the update both carry the value, so both routes are covered; the added "!"
    // shows that the update took effect.
    ExecuteInsertSQL(Ctx(), kSqlItems, row(u"9", name));
    ExecuteUpdateSQL(Ctx(), kSqlItems, row(u"9", name + u"!"));
    // An update of the other owner's row changes nothing: error 18.
    EXPECT_THROW(ExecuteUpdateSQL(Ctx(), kSqlItems, row(u"3", name)), PmError);
    IPtr<IRc<TPmRowBuffer>> back = ExecuteLoadSQL(Ctx(), kSqlItems, u"9");
    ASSERT_TRUE(back) << Narrow(name);
    // Column 2 is NAME, after ID and OWNER. Comparing the whole string also catches a value cut at
    // its NUL.
    EXPECT_EQ(back->Get()->GetStrData(2), name + u"!");
    // The four starting rows and the inserted one; the refused update added and removed nothing.
    EXPECT_EQ(Count(u"SELECT count(*) FROM ITEMS"), 5);
    // The other owner's row is out of the load's reach whatever the key.
    EXPECT_FALSE(ExecuteLoadSQL(Ctx(), kSqlItems, u"3"));
  }
}

}  // namespace
