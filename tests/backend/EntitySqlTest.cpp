/*
 * Runs the SQL routines that load, insert, update, delete and count entities, then the command
 * objects built on them, against a fake session holding a small FIRM table. The fixture prepares
 * the session, and the tests reach it through a context made for each call. They compare the
 * returned rows and messages, the prepared SQL texts and the lines of one shared call log. Order
 * counts inside a test: rows inserted first are what later steps work on, and the log is cleared
 * just before the step being checked, so that earlier calls don't count.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "backend/support/FakeDb.h"
#include "common/TestSupport.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"

namespace {

const TGUID kSqlFirm = "{0B000000-0000-0000-0000-000000000001}"_guid;
// The packed class ID recurs in the expected values: it starts entity keys (P + u"0000000001"),
// ends command names (u"Update" + P) and names the class in the profiler lines.
const String P = ZOZGuid::Pack(kSqlFirm);

class EntityDb : public ::testing::Test {
 protected:
  void SetUp() override { Reset({}); }
  // A fresh session (its command cache empty) whose class has the given extra fields.
  void Reset(std::vector<String> extra) {
    // The log outlives each session, so without this the lines of one case would be counted in the
    // next wherever a test calls Reset in a loop.
    log.Lines.clear();
    session = IPtr<TDbSession>(::New<TDbSession>(&log));
    session->Profiler = IPtr<IPmProfiler>(::New<TFakeProfiler>(&log, "prof"));
    // VER is not named by the insert below, so a new row has version 0; that is why the tests
    // delete with version 0. A and B exist in the table even when no extra fields are set.
    session->Exec(u"CREATE TABLE FIRM (ID VARCHAR(10) PRIMARY KEY, NAME VARCHAR(40), VER INTEGER DEFAULT 0, "
                  u"A VARCHAR(10), B INTEGER)");
    TPmPersistSQLClassDescriptor& c = session->Class(kSqlFirm);
    // The macros follow the last fixed column with no comma of their own, because the expanded
    // text brings it: with A and B, {FieldNames} becomes ",A,B", and with no extra fields it
    // becomes nothing.
    c.SetCmdSelect(u"SELECT ID, NAME{FieldNames} FROM FIRM WHERE ID = :ID");
    c.SetCmdInsert(u"INSERT INTO FIRM (ID, NAME{FieldNames}) VALUES (:OBJID, :NAME{FieldValues})");
    c.SetCmdUpdate(u"UPDATE FIRM SET NAME = :NAME{FieldsAssignment} WHERE ID = :OBJID");
    // The version is part of the condition, so a delete that passes a VER other than the stored
    // one matches no row.
    c.SetCmdDelete(u"DELETE FROM FIRM WHERE ID = :ID AND VER = :VER");
    c.SetCmdAllIDs(u"SELECT ID FROM FIRM");
    session->SetExtraFields(kSqlFirm, extra);
  }
  // Every call makes a new context over the same session. Cached commands and an open transaction
  // therefore carry over from one Ctx() to the next, while env and keys count only where they are
  // passed.
  IPtr<IContext> Ctx(const IPtr<IEnv>& env = nullptr, const IPtr<IInterface>& keys = nullptr) {
    return NewDbContext(IPtr<ISession>(session.get()), env, keys);
  }
  // The row carries A and B whether or not the statement uses them; Row(id, u"Acme") holds A =
  // "a-Acme" and B = 7.
  IPtr<IRc<TPmInputRowBuffer>> Row(const String& id, const String& name) {
    IPtr<IRc<TPmInputRowBuffer>> r = NewRc(new TPmInputRowBuffer);
    r->Get()->NewStrData(u"OBJID", id);
    r->Get()->NewStrData(u"NAME", name);
    r->Get()->NewStrData(u"A", u"a-" + name);
    r->Get()->NewIntData(u"B", 7);
    return r;
  }
  // Gives the log lines that begin with prefix, in the order they were logged; an empty result
  // means that no such call was made.
  std::vector<std::string> Lines(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : log.Lines)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  // Declared before session so that it is destroyed after it, since the session is given a pointer
  // to this log.
  TCallLog log;
  IPtr<TDbSession> session;
};

TEST_F(EntityDb, ExtraFieldMacrosInTheDescriptorTexts) {
  struct {
    std::vector<String> extra;
    std::vector<String> texts;
  } cases[] = {
      {{},
       {u"INSERT INTO FIRM (ID, NAME) VALUES (:OBJID, :NAME)", u"SELECT ID, NAME FROM FIRM WHERE ID = :ID",
        u"UPDATE FIRM SET NAME = :NAME WHERE ID = :OBJID"}},
      {{u"A", u"B"},
       {u"INSERT INTO FIRM (ID, NAME,A,B) VALUES (:OBJID, :NAME,:A,:B)",
        u"SELECT ID, NAME,A,B FROM FIRM WHERE ID = :ID", u"UPDATE FIRM SET NAME = :NAME,A=:A,B=:B WHERE ID = :OBJID"}},
  };
  for (const auto& c : cases) {
    // PreparedTexts is compared as a whole, so each case needs a session that has prepared nothing
    // yet.
    Reset(c.extra);
    ExecuteInsertSQL(Ctx(), kSqlFirm, Row(u"0000000001", u"Acme"));
    IPtr<IRc<TPmRowBuffer>> row = ExecuteLoadSQL(Ctx(), kSqlFirm, u"0000000001");
    ExecuteUpdateSQL(Ctx(), kSqlFirm, Row(u"0000000001", u"Beta"));
    EXPECT_EQ(session->PreparedTexts, c.texts);
    ASSERT_TRUE(row);
    // ID and NAME come from the fixed part of the select: 2 fields without extras, 4 with A and B.
    EXPECT_EQ(row->Get()->Structure()->FieldCount(), 2 + static_cast<Integer>(c.extra.size()));
    EXPECT_EQ(ExecuteLoadSQL(Ctx(), kSqlFirm, u"0000000001")->Get()->GetStrData(1), u"Beta");
    // Four routine calls have run by now, but there are still three entries, because the second
    // load took the command of the first.
    EXPECT_EQ(session->PreparedFlags, std::vector<bool>(3, false));
  }
}

TEST_F(EntityDb, EachRoutineIsBracketedAndClosesItsCommand) {
  ExecuteInsertSQL(Ctx(), kSqlFirm, Row(u"0000000001", u"Acme"));
  // The cases share the table and depend on their order: row 2 is inserted, renamed and deleted,
  // so the count at the end finds just row 1. The profiler's method name can differ from the
  // command's word, as with Save and Update.
  struct {
    std::function<void()> run;
    std::string method, word;
  } cases[] = {
      {[&] { ExecuteLoadSQL(Ctx(), kSqlFirm, u"0000000001"); }, "Load", "Load"},
      {[&] { ExecuteInsertSQL(Ctx(), kSqlFirm, Row(u"0000000002", u"Two")); }, "Insert", "Insert"},
      {[&] { ExecuteUpdateSQL(Ctx(), kSqlFirm, Row(u"0000000002", u"Deux")); }, "Save", "Update"},
      {[&] { ExecuteDeleteSQL(Ctx(), kSqlFirm, u"0000000002", 0); }, "Delete", "Delete"},
      {[&] { EXPECT_EQ(ExecuteCountSQL(Ctx(), kSqlFirm), 1); }, "ObjectCount", "Count"},
  };
  const std::string p = Narrow(P);
  for (const auto& c : cases) {
    log.Lines.clear();
    c.run();
    std::vector<std::string> seen;
    // Other log lines are passed over; what matters is that the command is closed after its lookup
    // and before the profiler is left.
    for (const auto& l : log.Lines)
      if (l.rfind("prof.", 0) == 0 || l.rfind("GetSQLCommand", 0) == 0 || l == "cmd.Close") seen.push_back(l);
    EXPECT_EQ(seen, (std::vector<std::string>{"prof.Enter " + p + " " + c.method, "GetSQLCommand " + c.word + p,
                                              "cmd.Close", "prof.Exit " + p + " " + c.method}));
  }
}

TEST_F(EntityDb, LoadsShareOneCommandAndAMissingRowIsNil) {
  ExecuteInsertSQL(Ctx(), kSqlFirm, Row(u"0000000001", u"Acme"));
  // This load puts the select into the session's command cache, so the next one has nothing to
  // prepare.
  EXPECT_TRUE(ExecuteLoadSQL(Ctx(), kSqlFirm, u"0000000001"));
  log.Lines.clear();
  EXPECT_FALSE(ExecuteLoadSQL(Ctx(), kSqlFirm, u"0000000009"));
  EXPECT_EQ(session->PreparedTexts.size(), 2u);  // the insert's and the first load's
  EXPECT_EQ(log.Lines.back(), "prof.Exit " + Narrow(P) + " Load");
  EXPECT_EQ(Lines("cmd.Close").size(), 1u);
}

// The scripted command reports that no row was changed, and the first keyword of its SQL decides
// what that means. UPDATE or DELETE raises the error in any letter case; a procedure call passes.
// The keyword must match as a whole word, so UPDATED_FIRMS() does not count, and neither does an
// UPDATE inside a comment.
TEST_F(EntityDb, AnUnchangedRowOfAPlainStatementIsError18) {
  struct {
    bool update;
    String sql;
    bool raises;
  } cases[] = {
      {true, u"UPDATE FIRM SET X = 1", true},
      {true, u"update firm", true},
      // The kind is found after blanks and comments: an unchanged row is never a success.
      {true, u" UPDATE FIRM", true},
      {true, u"/* c */ UPDATE FIRM", true},
      {true, u"\r\n-- note\n\tUpdate FIRM", true},
      {true, u"UPDATED_FIRMS()", false},
      {true, u"EXECUTE PROCEDURE P", false},
      {true, u"/* UPDATE */ EXECUTE PROCEDURE P", false},
      {false, u"DELETE FROM FIRM", true},
      {false, u"  Delete from firm", true},
      {false, u"CALL DELETE_FIRM", false},
  };
  for (const auto& c : cases) {
    Reset({});
    IPtr<TScriptedCommand> cmd(::New<TScriptedCommand>(&log, c.sql));
    cmd->SaveResult = cmd->DeleteResult = false;
    // Scripted commands are found under the same name that the routine asks for, the word followed
    // by the packed class, so this one takes the place of the descriptor's statement.
    session->Scripted[(c.update ? u"Update" : u"Delete") + P] = IPtr<IPmSQLCommand>(cmd.get());
    try {
      if (c.update)
        ExecuteUpdateSQL(Ctx(), kSqlFirm, Row(u"0000000001", u"x"));
      else
        ExecuteDeleteSQL(Ctx(), kSqlFirm, u"0000000001", 3);
      EXPECT_FALSE(c.raises) << Narrow(c.sql);
    } catch (const PmError& e) {
      EXPECT_TRUE(c.raises) << Narrow(c.sql);
      EXPECT_EQ(e.ErrorCode(), 18);
      EXPECT_EQ(e.Severity(), esInformational);
      // The Czech text says that the record was changed by another user.
      EXPECT_EQ(e.Message(), u"Záznam byl změněn jiným uživatelem");
    }
    // Checked after both outcomes: the command is closed and the profiler left even when the error
    // is raised.
    EXPECT_EQ(Lines("cmd.Close").size(), 1u);
    EXPECT_EQ(log.Lines.back().rfind("prof.Exit", 0), 0u);
  }
}

// --- Entity commands ---

TEST_F(EntityDb, LoadAnswersARowACachedKeyOrNothing) {
  ExecuteInsertSQL(Ctx(), kSqlFirm, Row(u"0000000001", u"Acme"));
  IPtr<IInterface> keys = NewCachedKeys();
  // The last argument lets the command answer from the cached keys. Nothing is cached yet, so the
  // row is read and its key is added to keys.
  IPtr<IMsg> first = AsCmd(TLoadEntityCmd::New(kSqlFirm, u"0000000001", true))->Run(Ctx(nullptr, keys));
  IPtr<ILoadEntityMsg> loaded;
  ASSERT_TRUE(Supports(first, loaded));
  EXPECT_EQ(loaded->Key(), P + u"0000000001");
  EXPECT_TRUE(AsIntf<TCachedKeys>(keys)->Contains(P + u"0000000001"));

  log.Lines.clear();
  IPtr<ICachedMsg> cached;
  // With the key now in keys, the answer is the key alone, without a row and without touching a
  // command; the same load with false, further down, reads the row again.
  ASSERT_TRUE(Supports(AsCmd(TLoadEntityCmd::New(kSqlFirm, u"0000000001", true))->Run(Ctx(nullptr, keys)), cached));
  EXPECT_EQ(cached->Key(), P + u"0000000001");
  EXPECT_TRUE(Lines("cmd.").empty());
  EXPECT_TRUE(Supports(AsCmd(TLoadEntityCmd::New(kSqlFirm, u"0000000001", false))->Run(Ctx(nullptr, keys)), loaded));

  log.Lines.clear();
  for (const char16_t* id : {u"0000000000", u"short", u"", u"0000000009"})
    EXPECT_TRUE(Supports(AsCmd(TLoadEntityCmd::New(kSqlFirm, id, true))->Run(Ctx(nullptr, keys)), IEmptyMsg::IID));
  EXPECT_EQ(Lines("cmd.Load").size(), 1u);  // only the well-formed missing ID reached SQL
  // IDs that gave an empty answer leave no key behind.
  EXPECT_EQ(AsIntf<TCachedKeys>(keys)->GetCount(), 1);
}

TEST_F(EntityDb, ReferencesResolveAgainstTheRowAbove) {
  ExecuteInsertSQL(Ctx(), kSqlFirm, Row(u"0000000001", u"Acme"));
  IPtr<IRc<TPmRowBuffer>> parent = NewRc(new TPmRowBuffer);
  {
    TPmInputRowBuffer src;
    src.NewStrData(u"ID", u"0000000100");
    src.NewStrData(u"FIRM_ID", u"0000000001");
    parent->Get()->AssignFrom(&src);
  }
  // Nesting under V makes the parent's fields reachable as V.<field>, so V.FIRM_ID stands for
  // 0000000001 and the loaded key is built from that value, not from the reference.
  IPtr<IEnv> env = BackendEnv::New::Nested(u"V", AsMsg(TLoadEntityMsg::New(parent, u"k"))->NewEnv());
  IPtr<ILoadEntityMsg> loaded;
  ASSERT_TRUE(Supports(AsCmd(TLoadEntityCmd::New(kSqlFirm, u"V.FIRM_ID", false))->Run(Ctx(env)), loaded));
  EXPECT_EQ(loaded->Row()->Get()->GetStrData(1), u"Acme");
  EXPECT_EQ(loaded->Key(), P + u"0000000001");
  log.Lines.clear();
  EXPECT_TRUE(Supports(AsCmd(TLoadEntityCmd::New(kSqlFirm, u"V.MISSING", false))->Run(Ctx(env)), IEmptyMsg::IID));
  // A reference that resolves to nothing ends before the SQL routine, so not even a profiler line
  // appears.
  EXPECT_TRUE(log.Lines.empty());
  EXPECT_TRUE(AsIntf<IValueMsg>(AsCmd(TEntityExistsCmd::New(kSqlFirm, u"V.FIRM_ID"))->Run(Ctx(env)))->Value().AsBoolean());
  EXPECT_FALSE(AsIntf<IValueMsg>(AsCmd(TEntityExistsCmd::New(kSqlFirm, u"0000000000"))->Run(Ctx(env)))->Value().AsBoolean());

  // Without the nesting the fields are found by their bare names, whatever the letter case; an
  // unknown name gives an empty variant instead of an error.
  IPtr<IEnv> rowEnv = AsMsg(TLoadEntityMsg::New(parent, u"k"))->NewEnv();
  EXPECT_TRUE(rowEnv->Apply(u"NOPE").IsEmpty());
  EXPECT_EQ(rowEnv->Apply(u"firm_id").AsString(), u"0000000001");
}

TEST_F(EntityDb, WritesRunInTheOpenTransactionOrInTheirOwn) {
  IPtr<ICmd> insert = AsCmd(TInsertEntityCmd::New(kSqlFirm, Row(u"0000000001", u"Acme")));
  // No transaction is open, so the insert starts one and commits it itself.
  insert->Run(Ctx());
  EXPECT_EQ(Lines("StartTransaction"), std::vector<std::string>{"StartTransaction 0"});
  EXPECT_EQ(Lines("Commit").size(), 1u);

  log.Lines.clear();
  AsCmd(TStartTransactionCmd::New(taSerializable))->Run(Ctx());
  AsCmd(TUpdateEntityCmd::New(kSqlFirm, Row(u"0000000001", u"Beta")))->Run(Ctx());
  // The update leaves VER alone, so version 0 still matches here. Both writes join the open
  // transaction, which is why one start and no commit are logged.
  AsCmd(TDeleteEntityCmd::New(kSqlFirm, u"0000000001", 0))->Run(Ctx());
  EXPECT_EQ(Lines("StartTransaction"), std::vector<std::string>{"StartTransaction 4"});
  EXPECT_TRUE(Lines("Commit").empty());
  AsCmd(TRollbackTransactionCmd::New())->Run(Ctx());
  // The rollback undid the delete, so the row inserted at the start is there again.
  EXPECT_EQ(AsIntf<IValueMsg>(AsCmd(TEntityCountCmd::New(kSqlFirm))->Run(Ctx()))->Value().AsInteger(), 1);

  // A failing write rolls its own transaction back and passes the error on.
  log.Lines.clear();
  // The row is back after the rollback, so the same ID now breaks the primary key and the insert
  // fails.
  EXPECT_THROW(insert->Run(Ctx()), Exception);
  EXPECT_EQ(Lines("Rollback").size(), 1u);
  EXPECT_TRUE(Lines("Commit").empty());
}

}  // namespace
