/*
 * Tests the execution of stored SQL actions and the commands that carry them. The fixture gives
 * each test a session with a small ITEMS table and a shared call log, so a test can check both the
 * returned rows and the order or number of session calls. The first part covers macro expansion,
 * row count checks, partial reads with held commands, transactions and batches. The second part
 * sends commands through a byte writer and reader before running them, to show that their wire
 * form is complete.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "appservices/LogRedirect.h"
#include "appservices/uPmLogKinds.h"
#include "backend/support/FakeDb.h"
#include "common/TestSupport.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"

namespace {

const TGUID kItems = "{0C000000-0000-0000-0000-000000000001}"_guid;

// Tests pick an action by its code: 1 and 5 select, 2 and 6 update, 4 inserts, and 3 is an object
// action that finds its row through :OBJID. Code 7 has no SQL here and is usable only with a
// scripted command.
class ActionDb : public ::testing::Test {
 protected:
  void SetUp() override {
    session = IPtr<TDbSession>(::New<TDbSession>(&log));
    session->Profiler = IPtr<IPmProfiler>(::New<TFakeProfiler>(&log, "prof"));
    session->Exec(u"CREATE TABLE ITEMS (ID INTEGER, NAME VARCHAR(20))");
    session->Exec(u"INSERT INTO ITEMS VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    TPmPersistSQLClassDescriptor& c = session->Class(kItems);
    c.SetCmdClassAction(1, u"SELECT ID, NAME FROM ITEMS WHERE {SQL} ORDER BY ID");
    c.SetCmdClassAction(2, u"UPDATE ITEMS SET NAME = :NAME WHERE ID = :ID");
    c.SetCmdClassAction(4, u"INSERT INTO ITEMS (ID, NAME) VALUES (:ID, :NAME)");
    c.SetCmdClassAction(5, u"SELECT ID, NAME FROM ITEMS ORDER BY ID");
    c.SetCmdClassAction(6, u"UPDATE ITEMS SET NAME = 'z'");
    c.SetCmdObjectAction(3, u"UPDATE ITEMS SET NAME = :NAME WHERE ID = :OBJID");
    // Creating and filling the table has written to the log as well; clearing it lets the tests
    // count only their own calls.
    log.Lines.clear();
  }
  IPtr<IContext> Ctx(const IPtr<IEnv>& env = nullptr) { return NewDbContext(IPtr<ISession>(session.get()), env); }
  TActionItem Item(Integer code) { return TActionItem::Create(kItems, code, false); }
  // Reads column 0 of the rows held in the result, so it shows what one read delivered and not
  // what the table contains.
  std::vector<Integer> Ids(const TActionResult& r) {
    std::vector<Integer> ids;
    r.Rows->Get()->Each([&](TPmCustomRowBuffer* row) { ids.push_back(row->GetIntData(0)); });
    return ids;
  }
  // Reads the table through action 5 and so adds entries to the log. Call counts have to be
  // checked before it is used.
  std::vector<String> Names() {
    TActionResult r = ExecuteActionSQL(Ctx(), Item(5));
    std::vector<String> names;
    r.Rows->Get()->Each([&](TPmCustomRowBuffer* row) { names.push_back(row->GetStrData(1)); });
    return names;
  }
  size_t Count(const std::string& prefix) {
    size_t n = 0;
    // Searching backwards from position 0 can match only at the start of the line, so this counts
    // prefixes: "StartTransaction" also matches "StartTransaction 0".
    for (const auto& l : log.Lines) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  // Declared before session and therefore destroyed after it, because the session and its profiler
  // keep a pointer to the log.
  TCallLog log;
  IPtr<TDbSession> session;
};

// Passes the parameters as strings and expands a fixed text with three placeholders. The flag
// reports whether at least one placeholder was filled.
String Expand(std::initializer_list<std::pair<const char16_t*, const char16_t*>> params, bool& flag) {
  TPmInputRowBuffer b;
  for (const auto& p : params) b.NewStrData(p.first, p.second);
  return ExpandActionMacros(u"SELECT * FROM {TAB} WHERE {COND} AND N = {N}", &b, flag);
}

TEST(ActionMacros, ValuesGoInOnceAndCannotEndTheStatement) {
  // A parameter named @{TAB} fills {TAB}, whatever the letter case, and a trailing @ is ignored.
  // Placeholders without a parameter stay in the text. Inserted text is not expanded again: when
  // COND is "{N}" and N is "42", the result is "WHERE {N} AND N = 42". Semicolons and comment
  // signs are accepted inside a quoted literal.
  struct {
    std::initializer_list<std::pair<const char16_t*, const char16_t*>> params;
    String text;
    bool flag;
  } cases[] = {
      {{{u"@{TAB}", u"ITEMS"}, {u"@{COND}", u"NAME = 'O''Brien'"}, {u"@{N}", u"42"}},
       u"SELECT * FROM ITEMS WHERE NAME = 'O''Brien' AND N = 42", true},
      {{{u"@{COND}", u"NAME = 'a;b--c/*'"}}, u"SELECT * FROM {TAB} WHERE NAME = 'a;b--c/*' AND N = {N}", true},
      {{{u"@{COND}", u""}}, u"SELECT * FROM {TAB} WHERE   AND N = {N}", true},
      {{{u"@", u"X"}}, u"SELECT * FROM {TAB} WHERE {COND} AND N = {N}", false},
      {{{u"@{COND}", u"{N}"}, {u"@{N}", u"42"}}, u"SELECT * FROM {TAB} WHERE {N} AND N = 42", true},
      {{{u"@{cond}@", u"X = 1"}}, u"SELECT * FROM {TAB} WHERE X = 1 AND N = {N}", true},
  };
  for (const auto& c : cases) {
    // Starting from the opposite value proves that the function sets the flag in both directions
    // and does not merely leave it alone.
    bool flag = !c.flag;
    EXPECT_EQ(Expand(c.params, flag), c.text);
    EXPECT_EQ(flag, c.flag);
  }
  // Outside quotes, a semicolon or the start of a comment is refused, and so is a literal that is
  // never closed. The last text shows that checking resumes after the closing quote. The error
  // must name the placeholder concerned.
  for (const char16_t* bad : {u"1; DELETE FROM ITEMS", u"1 -- the rest", u"1 /* c */", u"'open", u"'a' ; x"}) {
    bool flag = false;
    try {
      Expand({{u"@{COND}", bad}}, flag);
      ADD_FAILURE() << Narrow(bad);
    } catch (const PmError& e) {
      EXPECT_NE(e.Message().find(u"{COND}"), String::npos);
    }
  }
  TPmInputRowBuffer typed;
  // Only string parameters may fill a placeholder; an integer one is refused by an assertion even
  // though its value would fit the text.
  typed.NewIntData(u"@{N}", 4);
  bool flag = false;
  EXPECT_THROW(ExpandActionMacros(u"{N}", &typed, flag), EAssertionFailed);
}

TEST(ActionRowCounts, ExactlyOneRowWhenAsked) {
  TPmInputRowBuffer params;
  params.NewIntData(u"X", 1);
  params.NewStrData(u"OBJID", u"0000000007");
  // A null text means that no exception is expected. Without the check, 0 rows pass; with it, only
  // exactly 1 does. A count of -1 is treated like 2, as more than one row, and not as unknown.
  struct {
    bool check;
    Integer rows;
    const char16_t* text;
  } cases[] = {
      {false, 0, nullptr},
      {true, 1, nullptr},
      {true, 0, u"Příkaz v dávce se nevykonal, záznam byl změněn jiným uživatelem."},
      {true, 2, u"Příkaz v dávce se vykonal více něž jednou."},
      {true, -1, u"Příkaz v dávce se vykonal více něž jednou."},
  };
  for (const auto& c : cases) {
    try {
      CheckRowsAffected(c.check, c.rows, &params);
      // Reached only when nothing was thrown, so it fails for the rows that expect an error.
      EXPECT_EQ(c.text, nullptr);
    } catch (const PmError& e) {
      ASSERT_NE(c.text, nullptr);
      EXPECT_EQ(e.ErrorCode(), 1110);
      EXPECT_EQ(e.Severity(), esSerious);
      EXPECT_EQ(e.Message(), c.text);
      // The OBJID parameter travels with the error as its extended text, which tells the reader
      // which record was meant.
      EXPECT_EQ(e.ExtendedText(), u"0000000007");
    }
  }
}

TEST_F(ActionDb, SelectsFetchUpToTheLimitAndHoldTheRest) {
  TActionResult all = ExecuteActionSQL(Ctx(), Item(5));
  IPtr<IEnv> env = AsMsg(TExecuteActionMsg::New(all))->NewEnv();
  EXPECT_EQ(env->Apply(u"name").AsString(), u"a");  // the current row is the first
  EXPECT_TRUE(env->Apply(u"NOPE").IsEmpty());
  EXPECT_EQ(Ids(all), (std::vector<Integer>{1, 2, 3}));
  EXPECT_EQ(all.HoldSQLCommandID, u"");
  EXPECT_TRUE(all.IsSelect);
  // Reading to the end closes the command at once, and a select opens no transaction.
  EXPECT_EQ(Count("cmd.Close"), 1u);
  EXPECT_EQ(Count("StartTransaction"), 0u);

  log.Lines.clear();
  TActionItem limited = Item(5);
  // With a limit of 1 each read here returns a single row. The command then stays open and is
  // parked in the session under the ID returned with the result.
  limited.DataSizeLimit = 1;
  TActionResult first = ExecuteActionSQL(Ctx(), limited);
  EXPECT_EQ(Ids(first), std::vector<Integer>{1});
  ASSERT_NE(first.HoldSQLCommandID, u"");
  EXPECT_EQ(Count("cmd.Close"), 0u);
  EXPECT_EQ(session->Held.size(), 1u);

  // The next read with the same limit keeps the hold; with none it reads to the end.
  IPtr<IExecuteActionMsg> next =
      AsIntf<IExecuteActionMsg>(TExecuteActionNextDataCmd::New(first)->Run(Ctx()));
  EXPECT_EQ(Ids(next->Result()), std::vector<Integer>{2});
  // Row 3 is still unread, so the second read must answer with the same hold ID for the caller to
  // go on.
  EXPECT_EQ(next->Result().HoldSQLCommandID, first.HoldSQLCommandID);
  TActionResult rest = next->Result();
  // A limit of 0 means no bound: this read takes the remaining row, returns no hold ID and removes
  // the command from the session.
  rest.DataSizeLimit = 0;
  TActionResult last = AsIntf<IExecuteActionMsg>(TExecuteActionNextDataCmd::New(rest)->Run(Ctx()))->Result();
  EXPECT_EQ(Ids(last), std::vector<Integer>{3});
  EXPECT_EQ(last.HoldSQLCommandID, u"");
  EXPECT_TRUE(session->Held.empty());
  // The log was last cleared before the first limited read, so the two entries belong to the two
  // following reads.
  EXPECT_EQ(Count("prof.Enter " + Narrow(ZOZGuid::Pack(kItems)) + " ReadNext?C5"), 2u);
}

TEST_F(ActionDb, NextReadsOfNothingOrOfAnUnknownHold) {
  TActionItem limited = Item(5);
  limited.DataSizeLimit = 1;
  TActionResult first = ExecuteActionSQL(Ctx(), limited);
  // A negative limit asks for no more data: the reply has no rows, and the hold is given up.
  first.DataSizeLimit = -1;
  TActionResult none = AsIntf<IExecuteActionMsg>(TExecuteActionNextDataCmd::New(first)->Run(Ctx()))->Result();
  EXPECT_EQ(none.Rows->Get()->RowCount(), 0);
  EXPECT_EQ(none.HoldSQLCommandID, u"");
  EXPECT_TRUE(session->Held.empty());

  // Collects the lines of the failed-query log in memory, so that the test can look for the
  // message there as well as in the exception.
  TLogRedirect failed(FailedQueriesLog(), ltMemory, u"%3:s", true, logDebug);
  try {
    // The hold was released by the read above, so the same ID now finds nothing.
    TExecuteActionNextDataCmd::New(first)->Run(Ctx());
    ADD_FAILURE();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind(u"Hold command for next read not found.", 0), 0u);
  }
  EXPECT_NE(TLogRedirect::MemoryLines().find(u"Hold command for next read not found."), String::npos);
}

TEST_F(ActionDb, ChangesRunInTheirOwnTransactionUnlessOneIsOpen) {
  TActionItem item = Item(2);
  item.WithParams([](TPmInputRowBuffer* p) {
    p->NewStrData(u"NAME", u"x");
    p->NewIntData(u"ID", 1);
  });
  item.CheckOneRowAffected = true;
  TActionResult r = ExecuteActionSQL(Ctx(), item);
  EXPECT_EQ(r.RowsAffected, 1);
  EXPECT_FALSE(r.IsSelect);
  // The profiler is entered before anything else, so the transaction's start falls inside the
  // measured span.
  EXPECT_EQ(log.Lines[0], "prof.Enter " + Narrow(ZOZGuid::Pack(kItems)) + " Execute?C2");
  EXPECT_EQ(Count("StartTransaction 0"), 1u);
  EXPECT_EQ(Count("Commit"), 1u);

  log.Lines.clear();
  // With a transaction already open, the action joins it. It must not commit, since that would end
  // a transaction owned by the caller.
  session->GetConnection()->StartTransaction(taRepeatableRead);
  ExecuteActionSQL(Ctx(), item);
  EXPECT_EQ(Count("StartTransaction"), 1u);  // only the test's own
  EXPECT_EQ(Count("Commit"), 0u);
  session->GetConnection()->Commit();
}

TEST_F(ActionDb, AWrongRowCountRollsTheChangeBackAndIsLogged) {
  TLogRedirect failed(FailedQueriesLog(), ltMemory, u"%3:s", true, logDebug);
  // Action 6 has no WHERE clause and changes all three rows, which breaks the rule of exactly one.
  // The error comes after the update has run, so only the rollback brings the old names back.
  TActionItem all = Item(6);
  all.CheckOneRowAffected = true;
  try {
    ExecuteActionSQL(Ctx(), all);
    ADD_FAILURE();
  } catch (const PmError& e) {
    EXPECT_EQ(e.ErrorCode(), 1110);
  }
  EXPECT_EQ(Count("Rollback"), 1u);
  EXPECT_EQ(Count("cmd.Close"), 1u);
  EXPECT_NE(TLogRedirect::MemoryLines().find(u"více něž jednou"), String::npos);
  EXPECT_EQ(Names(), (std::vector<String>{u"a", u"b", u"c"}));

  // An object action through its command: the object ID joins the parameters.
  TActionItem missing = TActionItem::Create(kItems, 3, false);
  // No row has this ID, so the update touches nothing. The ID appears in the error's extended text
  // although the test never adds it as a parameter.
  missing.ObjId = Maybe::Some<String>(u"9");
  missing.WithParams([](TPmInputRowBuffer* p) { p->NewStrData(u"NAME", u"q"); });
  missing.CheckOneRowAffected = true;
  try {
    AsCmd(TExecuteActionCmd::New(missing))->Run(Ctx());
    ADD_FAILURE();
  } catch (const PmError& e) {
    EXPECT_EQ(e.Message(), u"Příkaz v dávce se nevykonal, záznam byl změněn jiným uživatelem.");
    EXPECT_EQ(e.ExtendedText(), u"9");
  }
}

// The command is parked after its first row, and the row count check fails only then. The caller
// gets an exception and no hold ID, so nobody could release the command later; it has to be
// released and closed here.
TEST_F(ActionDb, AFailureAfterTheHoldReleasesIt) {
  IPtr<TScriptedCommand> cmd(::New<TScriptedCommand>(&log, u"SELECT N FROM T"));
  cmd->Rows = {1, 2, 3};
  TActionItem item = Item(7);
  item.DataSizeLimit = 1;
  item.CheckOneRowAffected = true;
  // The session finds commands by name, "Action" followed by the item's key, so the script must be
  // stored under the same name.
  session->Scripted[u"Action" + item.Key(false)] = IPtr<IPmSQLCommand>(cmd.get());
  EXPECT_THROW(ExecuteActionSQL(Ctx(), item), PmError);
  EXPECT_TRUE(session->Held.empty());
  EXPECT_EQ(Count("Hold"), 1u);
  EXPECT_EQ(Count("Release"), 1u);
  EXPECT_EQ(Count("cmd.Close"), 1u);
}

TEST_F(ActionDb, BatchesRunOncePerRowInOneTransaction) {
  TActionItem batch = Item(4);
  TPmParameters row;
  row.GetOrCreateParam(dtInteger, u"ID");
  row.GetOrCreateParam(dtString, u"NAME");
  // One parameter object is refilled for each row. AppendBatchRow must take over the values at the
  // time of the call, otherwise all three inserted rows would be n12.
  for (Integer i = 10; i < 13; ++i) {
    row.ParamByName(u"ID")->SetAsInteger(i);
    row.ParamByName(u"NAME")->SetAsString(u"n" + IntToStr(i));
    batch.AppendBatchRow(&row);
  }
  batch.CheckOneRowAffected = true;
  TActionResult r = AsIntf<IExecuteActionMsg>(AsCmd(TExecuteActionCmd::New(batch))->Run(Ctx()))->Result();
  EXPECT_EQ(r.HoldSQLCommandID, u"");
  EXPECT_EQ(Count("cmd.Execute"), 3u);
  // Three rows give three closes, and the one at the end makes four. The statement runs three
  // times, but its command is fetched once.
  EXPECT_EQ(Count("cmd.Close"), 4u);  // after each row and at the end
  EXPECT_EQ(Count("StartTransaction"), 1u);
  EXPECT_EQ(Count("prof.Enter " + Narrow(ZOZGuid::Pack(kItems)) + " BatchExecute?C4"), 1u);
  // Batches use their own name prefix, so their command is kept apart from the one for single runs
  // of the same action.
  EXPECT_EQ(Count("GetSQLCommand BatchAction" + Narrow(batch.Key(false))), 1u);
  EXPECT_EQ(Names(), (std::vector<String>{u"a", u"b", u"c", u"n10", u"n11", u"n12"}));

  // A row that changes nothing fails the batch and takes the earlier rows back.
  TActionItem update = Item(2);
  // Row 1 is updated first, then 99 matches nothing and fails the check. The name of row 1 must be
  // "a" again, because both rows share one transaction.
  for (Integer id : {1, 99}) {
    row.ParamByName(u"ID")->SetAsInteger(id);
    row.ParamByName(u"NAME")->SetAsString(u"changed");
    update.AppendBatchRow(&row);
  }
  update.CheckOneRowAffected = true;
  EXPECT_THROW(ExecuteBatchActionSQL(Ctx(), update), PmError);
  EXPECT_EQ(Names()[0], u"a");
  // An item without batch rows is refused by an assertion; it is not treated as a batch with
  // nothing to do.
  EXPECT_THROW(ExecuteBatchActionSQL(Ctx(), Item(4)), EAssertionFailed);  // no batch rows
}

TEST_F(ActionDb, PreparationAndExecutionShareTheirCommand) {
  TActionItem item = Item(5);
  item.UnstableInputParameters = true;
  TActionResult prepared = AsIntf<IPrepareActionMsg>(AsCmd(TPrepareActionCmd::New(item))->Run(Ctx()))->Result();
  // Preparation describes the result without running the query: no rows, but both fields with
  // their names.
  EXPECT_EQ(prepared.Rows->Get()->RowCount(), 0);
  ASSERT_EQ(prepared.Rows->Get()->Structure()->FieldCount(), 2);
  EXPECT_EQ(prepared.Rows->Get()->Structure()->Field(1).fFieldName, u"NAME");
  // Checked before the execution below, which does enter the profiler; preparation does not.
  EXPECT_EQ(Count("prof."), 0u);
  ExecuteActionSQL(Ctx(), item);
  EXPECT_EQ(Count("GetSQLCommand Action" + Narrow(item.Key(false))), 2u);
  // Preparing and executing ask for the command under the same name, so two lookups need only one
  // prepared text.
  EXPECT_EQ(session->PreparedTexts.size(), 1u);
  // The item declares its input parameters unstable, so the cached parameter positions are dropped
  // on each of the two uses.
  EXPECT_EQ(Count("cmd.ClearInputParametersIndexCache"), 2u);
}

TEST_F(ActionDb, TheSqlTextAndTheObjectIdJoinTheParameters) {
  TLogRedirect profiling(ProfilingSQLLog(), ltMemory, u"%3:s", true, logDebug);
  TPmProfilingLog* plog = ProfilingSQLLog();
  // The profiling log is shared by the whole process, so its settings are saved here and put back
  // once the text has been checked.
  Integer threshold = plog->Threshold(), length = plog->SQLOutputLength();
  plog->SetThreshold(0);
  plog->SetSQLOutputLength(0);
  TActionItem item = Item(1);
  item.SQL = u"ID > 1";
  TActionResult r = AsIntf<IExecuteActionMsg>(AsCmd(TExecuteActionCmd::New(item))->Run(Ctx()))->Result();
  EXPECT_EQ(Ids(r), (std::vector<Integer>{2, 3}));
  EXPECT_EQ(session->PreparedTexts.back(), u"SELECT ID, NAME FROM ITEMS WHERE ID > 1 ORDER BY ID");
  // The flag handed over with the text is true here, where item.SQL has replaced the {SQL}
  // placeholder.
  EXPECT_TRUE(session->PreparedFlags.back());
  EXPECT_NE(TLogRedirect::MemoryLines().find(u"WHERE ID > 1"), String::npos);
  plog->SetThreshold(threshold);
  plog->SetSQLOutputLength(length);

  // The object ID is resolved through the environment of the enclosing command.
  IPtr<TScriptedCommand> cmd(::New<TScriptedCommand>(&log, u"UPDATE"));
  cmd->IsSelect = false;
  // This single entry serves all the object IDs used below, so the key does not depend on the ID's
  // value.
  session->Scripted[u"Action" + TActionItem{kItems, 3, nullptr, Maybe::Some<String>(u"")}.Key(false)] =
      IPtr<IPmSQLCommand>(cmd.get());
  // An object ID may be a name known to the environment. V.ITEM is replaced by 0000000002 before
  // the command runs, while 0000000005 is not a known name and goes through as written.
  IPtr<IEnv> env = BackendEnv::New::Value(u"V.ITEM", Variant(u"0000000002"));
  for (const char16_t* id : {u"V.ITEM", u"0000000005", u""}) {
    TActionItem obj = TActionItem::Create(kItems, 3, false);
    obj.ObjId = Maybe::Some<String>(id);
    AsCmd(TExecuteActionCmd::New(obj))->Run(Ctx(env));
  }
  EXPECT_NE(cmd->ExecutedParams[0].find(u"0000000002"), String::npos);
  EXPECT_NE(cmd->ExecutedParams[1].find(u"0000000005"), String::npos);
  EXPECT_EQ(cmd->ExecutedParams[2].find(u"OBJID"), String::npos);
}

// --- Commands on the wire and on the session ---

TEST(EntityCommands, RegisteredUnderTheirNamesInOrder) {
  // The position in this list matters: each registered class is compared with the name at the same
  // index, so a new class has to be added at the same place in both.
  const char* names[] = {"TStartTransactionCmd", "TCommitTransactionCmd", "TRollbackTransactionCmd",
                         "TLoadEntityCmd",       "TEntityExistsCmd",      "TDeleteEntityCmd",
                         "TInsertEntityCmd",     "TUpdateEntityCmd",      "TEntityCountCmd",
                         "TExecuteActionCmd",    "TExecuteActionNextDataCmd", "TCreateOIDCmd",
                         "TGetDBVersionCmd",     "TSetClientIdentifierCmd", "TCreateDatabaseCmd",
                         "TDropDatabaseCmd",     "TPrepareActionCmd",     "TSetRunningTestsCmd",
                         "TTestConnectionCmd",   "TLoadEntityMsg",        "TExecuteActionMsg",
                         "TPrepareActionMsg"};
  std::vector<TClass> classes = BackendDbWireClasses();
  ASSERT_EQ(classes.size(), std::size(names));
  for (size_t i = 0; i < classes.size(); ++i) {
    EXPECT_EQ(Narrow(classes[i]->ClassName()), names[i]);
    IPtr<TByteWriter> w(::New<TByteWriter>());
    // Serialize on the object writes only its content, while the reader expects the class name
    // first, so the name is written by hand.
    w->WriteString(classes[i]->ClassName());
    bool isCmd = classes[i]->InheritsFrom(TCmd::StaticClass());
    // Creates the object through its class reference with nothing filled in, so an untouched
    // command or message must also survive the round trip.
    TObject* blank = classes[i]->Create();
    if (isCmd)
      AsIntf<ICmd>(blank)->Serialize(w);
    else
      AsIntf<IMsg>(blank)->Serialize(w);
    IPtr<TByteReader> r(::New<TByteReader>(w->Bytes()));
    if (isCmd) {
      EXPECT_EQ(TCmd::DeserializeFrom(r)->GetClassName(), classes[i]->ClassName());
    } else
      EXPECT_TRUE(TMsg::DeserializeFrom(r));
    // Bytes left over would mean that writing and reading disagree about the fields.
    EXPECT_TRUE(r->AtEnd());
  }
}

// Writes a command to bytes and reads it back as a new object, so only what is on the wire reaches
// the returned command.
template <class I>
IPtr<ICmd> OverTheWire(const IPtr<I>& cmd) {
  IPtr<TByteWriter> w(::New<TByteWriter>());
  TCmd::SerializeTo(w, AsCmd(cmd));
  IPtr<TByteReader> r(::New<TByteReader>(w->Bytes()));
  return TCmd::DeserializeFrom(r);
}

TEST(EntityCommands, WireFormsOfTheSmallCommands) {
  IPtr<TRecordingWriter> rec(::New<TRecordingWriter>());
  TCmd::SerializeTo(rec, AsCmd(TStartTransactionCmd::New(taSerializable)));
  EXPECT_EQ(rec->Trace(), u"String TStartTransactionCmd\nInteger 4\n");
  IPtr<TByteWriter> w(::New<TByteWriter>());
  w->WriteString(u"TStartTransactionCmd");
  // A transaction kind is sent as an integer, for example 4 for taSerializable. The value 6 lies
  // outside the accepted range and must be refused while reading.
  w->WriteInteger(6);
  IPtr<TByteReader> r(::New<TByteReader>(w->Bytes()));
  EXPECT_THROW(TCmd::DeserializeFrom(r), ERangeError);

  TActionItem item = TActionItem::Create(kItems, 1, true);
  EXPECT_TRUE(AsCmd(TExecuteActionCmd::New(item))->GetTriggeredByUser());
  // The user flag of an action is not carried over: true before sending, false after reading. The
  // command for creating an object ID does report true after the trip.
  EXPECT_FALSE(OverTheWire(TExecuteActionCmd::New(item))->GetTriggeredByUser());
  EXPECT_TRUE(OverTheWire(TCreateOIDCmd::New(kItems))->GetTriggeredByUser());
  EXPECT_EQ(AsIntf<ISetRunningTestsCmd>(OverTheWire(TSetRunningTestsCmd::New(true)))->IsRunning(), true);
  EXPECT_EQ(AsIntf<ICreateDatabaseCmd>(OverTheWire(TCreateDatabaseCmd::New(kItems)))->ConnectionId(), kItems);
}

TEST(EntityCommands, SessionCommandsGoStraightToTheSession) {
  TCallLog log;
  IPtr<TDbSession> session(::New<TDbSession>(&log));
  IPtr<IContext> ctx = NewDbContext(IPtr<ISession>(session.get()));
  const std::string p = Narrow(ZOZGuid::Pack(kItems));
  // Each row gives the command, the session calls it must cause, in order, and the value of its
  // reply. Switching test mode on causes two calls and switching it off only one, while the
  // version query answers without a logged call.
  struct {
    IPtr<ICmd> cmd;
    std::vector<std::string> calls;
    String value;
  } cases[] = {
      {AsCmd(TCreateOIDCmd::New(kItems)), {"CreateOID " + p}, u"0000000042"},
      {AsCmd(TGetDBVersionCmd::New()), {}, u"sqlite"},
      {AsCmd(TSetClientIdentifierCmd::New(u"me")), {"SetClientIdentifier me"}, u""},
      {AsCmd(TCreateDatabaseCmd::New(kItems)), {"CreateDatabase " + p}, u""},
      {AsCmd(TDropDatabaseCmd::New(kItems)), {"DropDatabase " + p}, u""},
      {AsCmd(TSetRunningTestsCmd::New(false)), {"SetRunningTests 0"}, u""},
      {AsCmd(TSetRunningTestsCmd::New(true)), {"SetRunningTests 1", "RunningTestsStarted"}, u""},
      {AsCmd(TTestConnectionCmd::New(u"host=x")), {"TestConnection host=x"}, u"OK host=x"},
  };
  for (const auto& c : cases) {
    log.Lines.clear();
    // The command runs from its wire copy, so an argument lost in transit would show up in the
    // logged calls.
    IPtr<IMsg> reply = OverTheWire(c.cmd)->Run(ctx);
    EXPECT_EQ(log.Lines, c.calls);
    IPtr<IValueMsg> value;
    // A reply either carries a value or is an empty message; in the second case the row must not
    // expect a value.
    if (Supports(reply, value)) {
      EXPECT_EQ(value->Value().AsString(), c.value);
    } else
      EXPECT_TRUE(Supports(reply, IEmptyMsg::IID) && c.value.empty());
  }
}

// An insert command whose row names a memo field larger than the record it sends: the
// reference the buffer keeps for the memo must not go back out on the wire.
TEST(EntityCommands, AForgedFieldSizeSendsNoAddressBack) {
  const TBytes input = {
    0x02, 0x10, 0x00, 0x00, 0x00, 0x54, 0x00, 0x49, 0x00, 0x6e, 0x00, 0x73, 0x00, 0x65, 0x00, 0x72,
    0x00, 0x74, 0x00, 0x45, 0x00, 0x6e, 0x00, 0x74, 0x00, 0x69, 0x00, 0x74, 0x00, 0x79, 0x00, 0x43,
    0x00, 0x6d, 0x00, 0x64, 0x00, 0x07, 0x00, 0x00, 0x00, 0x0d, 0x1c, 0x3f, 0x76, 0xae, 0xff, 0x7f,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x05, 0x01, 0x01, 0x02, 0x00,
    0x00, 0x00, 0x02, 0x05, 0x00, 0x00, 0x00, 0x4f, 0x00, 0x42, 0x00, 0x4a, 0x00, 0x49, 0x00, 0x44,
    0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x19, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x04, 0x00, 0x00, 0x00, 0x4e, 0x00, 0x4f, 0x00, 0x54, 0x00,
    0x45, 0x00, 0x01, 0x10, 0x00, 0x00, 0x00, 0x01, 0x87, 0x00, 0x00, 0x00, 0x01, 0x19, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x26, 0x00, 0x00, 0x00, 0x02, 0x1a, 0x00, 0x00, 0x00,
    0x58, 0x00, 0x4b, 0x00, 0x30, 0x00, 0x4c, 0x00, 0x43, 0x00, 0x41, 0x00, 0x30, 0x00, 0x43, 0x00,
    0x35, 0x00, 0x35, 0x00, 0x46, 0x00, 0x34, 0x00, 0x4c, 0x00, 0x48, 0x00, 0x30, 0x00, 0x44, 0x00,
    0x57, 0x00, 0x4f, 0x00, 0x50, 0x00, 0x31, 0x00, 0x4b, 0x00, 0x4e, 0x00, 0x5a, 0x00, 0x4d, 0x00,
    0x48, 0x00, 0x53, 0x00, 0x01, 0x26, 0x00, 0x00, 0x00, 0x04, 0x26, 0x00, 0x00, 0x00, 0x14, 0x00,
    0x00, 0x00, 0x30, 0x00, 0x30, 0x00, 0x30, 0x00, 0x30, 0x00, 0x30, 0x00, 0x30, 0x00, 0x30, 0x00,
    0x30, 0x00, 0x30, 0x00, 0x31, 0x00, 0x4e, 0x00, 0x00, 0x00, 0x00, 0x87, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x4e, 0x05, 0x01, 0x01, 0x08, 0x00, 0x00, 0x00, 0x04, 0x08, 0x00, 0x00, 0x00,
    0x6d, 0x00, 0x65, 0x00, 0x6d, 0x00, 0x6f, 0x00,
  };
  IPtr<TByteReader> r(::New<TByteReader>(input));
  IPtr<ICmd> cmd = TCmd::DeserializeFrom(r);
  TPmInputRowBuffer* row = AsIntf<IInsertEntityCmd>(cmd)->Params()->Get();
  Integer size = 0;
  // For this memo field the row buffer returns a pointer to a separate block. The test needs the
  // pointer itself, since that is the number which must not appear in the output.
  const void* block = row->GetBlobData(1, size);
  ASSERT_NE(block, nullptr);
  uint8_t address[sizeof(void*)];
  // Copies the pointer's own bytes, not the memo behind it, in the byte order in which the process
  // stores them.
  std::memcpy(address, &block, sizeof address);
  IPtr<TByteWriter> w(::New<TByteWriter>());
  TCmd::SerializeTo(w, cmd);
  const TBytes& out = w->Bytes();
  // Searches the whole serialized command, not just the memo field, so the address would be found
  // at whatever offset it was written.
  EXPECT_EQ(std::search(out.begin(), out.end(), address, address + sizeof address), out.end());
}

}  // namespace
