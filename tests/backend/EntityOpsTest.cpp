/*
 * Runs entity operations from the client's side against a small database behind a fake service. An
 * operation pairs a command with a handler: the service executes the command, and the handler
 * turns the reply message into the result. The tests check the shape of the commands, the values
 * loaded through them, and the handlers alone with replies made by hand. For a load to be answered
 * from the cache, the service must remember the keys it has sent and the caller must pass the same
 * cache again.
 */
#include <gtest/gtest.h>

#include "backend/support/FakeDb.h"
#include "common/TestSupport.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"

namespace {

using BackendDb::TEntityCache;

// The k constants are the class IDs used with the object space; the P constants below are the
// matching IDs under which the session finds its SQL.
const TGUID kOrder = "{0D000000-0000-0000-0000-000000000001}"_guid;
const TGUID kFirm = "{0D000000-0000-0000-0000-000000000002}"_guid;
const TGUID kBank = "{0D000000-0000-0000-0000-000000000003}"_guid;
// Derived from the constants above, so these must stay below them: within a file, such variables
// are initialized in order.
const TGUID POrder = TFakeObjectSpace::PersistOf(kOrder);
const TGUID PFirm = TFakeObjectSpace::PersistOf(kFirm);
const TGUID PBank = TFakeObjectSpace::PersistOf(kBank);

// Holds three tables linked as a chain from ORDERS over FIRM to BANK, built anew for each test.
class EntityOps : public ::testing::Test {
 protected:
  void SetUp() override {
    session = IPtr<TDbSession>(::New<TDbSession>(&log));
    service = IPtr<TFakeService>(::New<TFakeService>(nullptr, IPtr<ISession>(session.get())));
    // Kept by the service across commands. Without it, a second load could not be answered with
    // just a key.
    service->CachedKeys = NewCachedKeys();
    session->Exec(u"CREATE TABLE ORDERS (ID VARCHAR(10), NAME VARCHAR(20), FIRM_ID VARCHAR(10))");
    session->Exec(u"CREATE TABLE FIRM (ID VARCHAR(10), NAME VARCHAR(20), BANK_ID VARCHAR(10))");
    session->Exec(u"CREATE TABLE BANK (ID VARCHAR(10), NAME VARCHAR(20))");
    // Order 0000000002 points to firm 0000000099, which doesn't exist; it is the case of a missing
    // detail.
    session->Exec(u"INSERT INTO ORDERS VALUES ('0000000001', 'order', '0000000011'), "
                  u"('0000000002', 'lost', '0000000099')");
    session->Exec(u"INSERT INTO FIRM VALUES ('0000000011', 'Acme', '0000000021')");
    session->Exec(u"INSERT INTO BANK VALUES ('0000000021', 'Bank')");
    for (auto [p, table] : {std::pair{POrder, u"ORDERS"}, {PFirm, u"FIRM"}, {PBank, u"BANK"}}) {
      TPmPersistSQLClassDescriptor& c = session->Class(p);
      // Select and delete take the key as :ID, insert and update as :OBJID. Whoever fills the
      // values of an update has to use the latter name.
      c.SetCmdSelect(String(u"SELECT *{FieldNames} FROM ") + table + u" WHERE ID = :ID");
      c.SetCmdInsert(String(u"INSERT INTO ") + table + u" (ID, NAME) VALUES (:OBJID, :NAME)");
      c.SetCmdUpdate(String(u"UPDATE ") + table + u" SET NAME = :NAME WHERE ID = :OBJID");
      c.SetCmdDelete(String(u"DELETE FROM ") + table + u" WHERE ID = :ID");
      c.SetCmdAllIDs(String(u"SELECT ID FROM ") + table);
      // Action 1 lists the IDs in a fixed order; the action items further down refer to it by this
      // number.
      c.SetCmdClassAction(1, String(u"SELECT ID FROM ") + table + u" ORDER BY ID");
    }
    space->Class(kOrder);
    space->Class(kFirm);
    space->Class(kBank);
  }
  // Follows the chain: order to firm by Firm_ID, firm to bank by Bank_ID. The bank has no fields
  // of its own, so the query ends there.
  IPtr<IEntityQuery> TwoLevels() {
    return EntityQuery::New(
        kOrder, POrder,
        {EntityQuery::NewField(u"Firm_ID", EntityQuery::New(kFirm, PFirm,
                                                            {EntityQuery::NewField(u"Bank_ID",
                                                                                   EntityQuery::New(kBank, PBank, {}))}))});
  }
  IPtr<IPmObjectSpace> Space() { return IPtr<IPmObjectSpace>(space.get()); }
  // Sends the command and gives the reply to the operation's own handler. The connection is empty
  // at the start of each call and dropped at its end, so a transaction spanning several calls
  // can't depend on it.
  template <class T>
  T RunOp(const TOp<T>& op) {
    TMaybe<TSessionConnectionItem> connection;
    return op.fHandle(service->Execute(op.fCmd, connection));
  }
  TCallLog log;
  IPtr<TDbSession> session;
  IPtr<TFakeService> service;
  IPtr<TFakeObjectSpace> space{::New<TFakeObjectSpace>()};
};

// Records the command as it is serialized and keeps its strings in order, except those starting
// with a brace, the form of a GUID. What remains shows the nesting, the object IDs and the field
// names.
std::vector<String> Strings(const IPtr<ICmd>& cmd) {
  IPtr<TRecordingWriter> rec(::New<TRecordingWriter>());
  TCmd::SerializeTo(rec, cmd);
  std::vector<String> out;
  for (const TWireEntry& e : rec->Entries())
    if (e.Kind == TWireKind::String && e.Value.AsString().substr(0, 1) != u"{") out.push_back(e.Value.AsString());
  return out;
}

// The whole query travels as one command, so the details need no further round trip. A level with
// fields becomes a TNestedCmd around its load, while the bank, which has none, is a plain
// TLoadEntityCmd inside the firm's.
TEST_F(EntityOps, AQueryLoadIsOneNestedCommand) {
  TOp<IPtr<IEntityValues>> op = BackendDb::Op::LoadEntity(Space(), TwoLevels(), u"0000000001");
  EXPECT_EQ(Strings(op.fCmd),
            (std::vector<String>{u"TNestedCmd", u"0000000001", u"TLoadEntityCmd", u"0000000001", u"TBatchCmd",
                                 u"TBatchCmd", u"TNestedCmd", u"Firm_ID", u"TLoadEntityCmd", u"0000000001.Firm_ID",
                                 u"TBatchCmd", u"TBatchCmd", u"TLoadEntityCmd", u"Firm_ID.Bank_ID", u"TBatchCmd",
                                 u"TBatchCmd"}));
  // A detail's name joins only the nearest parent and the field: the firm is 0000000001.Firm_ID,
  // but the bank is Firm_ID.Bank_ID and not the full path.
  EXPECT_EQ(space->Class(kFirm).ExtraAskedFor, std::vector<String>{u"0000000001.Firm_ID"});
  EXPECT_EQ(space->Class(kBank).ExtraAskedFor, std::vector<String>{u"Firm_ID.Bank_ID"});
  // No cache was passed, so the service must not answer with a key alone.
  EXPECT_FALSE(AsIntf<ILoadEntityCmd>(AsIntf<INestedCmd>(op.fCmd)->Parent())->Cached());

  // No fields and no extra operations: a bare load.
  TOp<IPtr<IEntityValues>> bare = BackendDb::Op::LoadEntity(Space(), EntityQuery::New(kBank, PBank, {}), u"0000000021");
  EXPECT_EQ(Strings(bare.fCmd), (std::vector<String>{u"TLoadEntityCmd", u"0000000021"}));
}

TEST_F(EntityOps, LoadsAnEntityWithItsDetailsAndExtraOperations) {
  std::vector<String> applied;
  // The additional operation travels with the load, and its result is turned into a procedure.
  // That procedure runs only when the caller invokes GetAfterLoad.
  space->Class(kOrder).Extra = [&](const String&) {
    return std::vector<TOp<TEntityProc>>{BackendDb::Op::Map(BackendDb::Op::CreateOID(kOrder), [&applied](const String& oid) {
      return TEntityProc([&applied, oid](const IPtr<IEntity>&) { applied.push_back(oid); });
    })};
  };
  IPtr<TEntityCache> cache = CFxDictionaryFactory<String, IPtr<IEntityValues>>::New();
  IPtr<IEntityValues> order = RunOp(BackendDb::Op::LoadEntity(Space(), TwoLevels(), u"0000000001", cache));
  EXPECT_EQ(order->GetObjId(), u"0000000001");
  ASSERT_EQ(order->GetFields().GetCount(), 1);
  const TEntityValuesField& firm = order->GetFields().GetItem(0);
  EXPECT_EQ(firm.fName, u"Firm_ID");
  ASSERT_TRUE(firm.fValues.GetIsJust());
  EXPECT_EQ(firm.fValues.fValue->GetObjId(), u"0000000011");
  const TEntityValuesField& bank = firm.fValues.fValue->GetFields().GetItem(0);
  ASSERT_TRUE(bank.fValues.GetIsJust());
  // Column 0 is ID and column 1 is NAME, in the order of the table.
  EXPECT_EQ(bank.fValues.fValue->GetBuffer()->Get()->GetStrData(1), u"Bank");
  // The entity may be null here because the procedure above ignores its argument.
  order->GetAfterLoad()(nullptr);
  EXPECT_EQ(applied, std::vector<String>{u"0000000042"});
  // Each level is cached separately: the order, its firm and its bank.
  EXPECT_EQ(cache->GetCount(), 3);

  // The backend keeps the keys it sent: the second load comes back from the cache.
  IPtr<IEntityValues> again = RunOp(BackendDb::Op::LoadEntity(Space(), TwoLevels(), u"0000000001", cache));
  // The same object, not an equal copy, which shows that the values came out of the cache.
  EXPECT_EQ(again.get(), order.get());

  // A missing detail is an empty field; a missing entity is error 1107.
  IPtr<IEntityValues> lost = RunOp(BackendDb::Op::LoadEntity(Space(), TwoLevels(), u"0000000002"));
  EXPECT_TRUE(lost->GetFields().GetItem(0).fValues.GetIsNothing());
  try {
    RunOp(BackendDb::Op::LoadEntity(Space(), TwoLevels(), u"0000000009"));
    ADD_FAILURE();
  } catch (const PmError& e) {
    // Only the entity asked for must exist. Order 0000000009 is in no row and raises, while the
    // missing firm above merely left its field empty.
    EXPECT_EQ(e.ErrorCode(), 1107);
    EXPECT_EQ(e.Message(), u"Objekt nenalezen. PersistCLSID: " + ZOZGuid::Pack(POrder) + u", OID: 0000000009");
  }
}

// Feeds replies straight into the handlers without a service. A known key gives the cached object;
// an unknown key or an empty message gives nothing instead of an error.
TEST_F(EntityOps, RepliesTakenApartWithAndWithoutACache) {
  IPtr<TEntityCache> cache = CFxDictionaryFactory<String, IPtr<IEntityValues>>::New();
  IPtr<IEntityValues> held = TEntityValues::New(NewRc(new TPmRowBuffer), nullptr, TVec<TEntityValuesField>());
  cache->Add(u"k", held);
  auto simple = BackendDb::Op::MakeLoadEntityOp(Space(), EntityQuery::New(kBank, PBank, {}), u"x", Maybe::None<String>(), cache);
  auto nested = BackendDb::Op::MakeLoadEntityOp(Space(), TwoLevels(), u"x", Maybe::None<String>(), cache);
  auto uncached = BackendDb::Op::MakeLoadEntityOp(Space(), TwoLevels(), u"x", Maybe::None<String>(), nullptr);
  for (const auto* op : {&simple, &nested, &uncached}) {
    // Without a cache, even a key that would be known can't be resolved, so the result is empty
    // and its pointer null.
    EXPECT_EQ(op->fHandle(AsMsg(TCachedMsg::New(u"k"))).fValue.get(), op == &uncached ? nullptr : held.get());
    EXPECT_TRUE(op->fHandle(AsMsg(TCachedMsg::New(u"other"))).GetIsNothing());
    EXPECT_TRUE(op->fHandle(AsMsg(TEmptyMsg::New())).GetIsNothing());
  }
  // A row sent again replaces what the cache held.
  IPtr<IRc<TPmRowBuffer>> row = NewRc(new TPmRowBuffer);
  IPtr<IEntityValues> fresh = simple.fHandle(AsMsg(TLoadEntityMsg::New(row, u"k"))).fValue;
  IPtr<IEntityValues> now;
  ASSERT_TRUE(cache->TryGetValue(u"k", now));
  // The cache must hold the very object that was returned, not the one added at the start under
  // the same key.
  EXPECT_EQ(now.get(), fresh.get());

  // The plain load keeps no cache: a cached reply is refused.
  TOp<IPtr<IEntityValues>> plain = BackendDb::Op::LoadEntity(PBank, u"0000000021", true);
  // Unlike the handlers above, this one must deliver an entity, so an empty message raises as
  // well.
  EXPECT_THROW(plain.fHandle(AsMsg(TCachedMsg::New(u"k"))), EAssertionFailed);
  EXPECT_THROW(plain.fHandle(AsMsg(TEmptyMsg::New())), PmError);
}

// The steps share one database and depend on their order: BANK starts with one row, the insert
// makes it two, and the later counts build on that.
TEST_F(EntityOps, EveryOperationRunsThroughTheByteWire) {
  TPmParameters values;
  values.GetOrCreateParam(dtString, u"NAME")->SetAsString(u"New");
  RunOp(BackendDb::Op::InsertEntity(PBank, u"0000000022", &values));
  EXPECT_TRUE(RunOp(BackendDb::Op::EntityExists(PBank, u"0000000022")));
  EXPECT_FALSE(RunOp(BackendDb::Op::EntityExists(PBank, u"0000000023")));
  // The caller fills the row buffer by name. OBJID selects the row in the WHERE clause and NAME is
  // the new value.
  RunOp(BackendDb::Op::UpdateEntity(PBank, [](TPmInputRowBuffer* b) {
    b->NewStrData(u"OBJID", u"0000000022");
    b->NewStrData(u"NAME", u"Renamed");
  }));
  EXPECT_EQ(RunOp(BackendDb::Op::LoadEntity(PBank, u"0000000022", false))->GetBuffer()->Get()->GetStrData(1), u"Renamed");
  EXPECT_EQ(RunOp(BackendDb::Op::EntityCount(PBank)), 2);

  // The delete is undone by the rollback, so the count is still 2. The same delete outside a
  // transaction stays, and the count drops to 1.
  RunOp(BackendDb::Op::StartTransaction(taReadCommited));
  RunOp(BackendDb::Op::DeleteEntity(PBank, u"0000000022", 0));
  RunOp(BackendDb::Op::RollbackTransaction());
  EXPECT_EQ(RunOp(BackendDb::Op::EntityCount(PBank)), 2);
  RunOp(BackendDb::Op::DeleteEntity(PBank, u"0000000022", 0));
  EXPECT_EQ(RunOp(BackendDb::Op::EntityCount(PBank)), 1);

  TActionItem action = TActionItem::Create(POrder, 1, true);
  TActionResult r = RunOp(BackendDb::Op::ExecuteAction(action));
  // The two rows put into ORDERS by SetUp.
  EXPECT_EQ(r.Rows->Get()->RowCount(), 2);
  RunOp(BackendDb::Op::ExecuteVoidAction(action));
  // There is no command of its own for the variant without a result; it travels as
  // TExecuteActionCmd.
  EXPECT_EQ(Narrow(BackendDb::Op::ExecuteVoidAction(action).fCmd->GetClassName()), "TExecuteActionCmd");
  // Preparing already gives the structure: one field, since the action selects only ID.
  EXPECT_EQ(RunOp(BackendDb::Op::PrepareAction(action)).Rows->Get()->Structure()->FieldCount(), 1);
  // The limit makes the first reply stop after one of the two rows. The follow-up continues from
  // that result and brings the one left.
  action.DataSizeLimit = 1;
  TActionResult first = RunOp(BackendDb::Op::ExecuteAction(action));
  first.DataSizeLimit = 0;
  EXPECT_EQ(RunOp(BackendDb::Op::ExecuteActionNextData(first)).Rows->Get()->RowCount(), 1);

  // The fake hands out this fixed ID, the same one the additional operation received in the load
  // test.
  EXPECT_EQ(RunOp(BackendDb::Op::CreateOID(kBank)), u"0000000042");
  EXPECT_EQ(RunOp(BackendDb::Op::GetDBVersion()), u"sqlite");
  EXPECT_EQ(RunOp(BackendDb::Op::TestConnection(u"p")), u"OK p");
  RunOp(BackendDb::Op::SetClientIdentifier(u"me"));
  RunOp(BackendDb::Op::CreateDatabase(kBank));
  RunOp(BackendDb::Op::DropDatabase(kBank));
  RunOp(BackendDb::Op::SetRunningTests(true));
  EXPECT_THROW(RunOp(BackendDb::Op::CommitTransaction()), Exception);  // nothing open: the connection's error passes on
}

}  // namespace
