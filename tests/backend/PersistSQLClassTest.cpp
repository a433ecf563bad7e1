// Persistent SQL classes, extra fields and the descriptor iterators over the storage fake.
#include <gtest/gtest.h>

#include <functional>

#include "backend/support/FakeStorage.h"
#include "backend/uDescriptorIterators.h"
#include "persistence/uParams.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"

namespace {

using Lines = std::vector<std::string>;
const TGUID kClass = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"_guid;
const TGUID kConnection = "{11111111-2222-3333-4444-555555555555}"_guid;

class BackendPersistSQL : public ::testing::Test {
 protected:
  void SetUp() override {
    fContext = ::New<TFakeStorageContext>(&fContextLog);
    fStorage = ::New<TFakeStorage>(&fLog);
    fContext->Local = fStorage;
    // The local storage and the one from the factory are the same fake, so data written through
    // either can be read back, and which way was taken shows only in fContextLog.
    fContext->Factory = fStorage;
  }
  IPtr<IPmApplicationContext> Ctx() { return IPtr<IPmApplicationContext>(fContext.get()); }
  String ClassKey(const TGUID& id) { return u"\\PERSISTENCE\\CLASSES\\" + ZOZGuid::Pack(id); }

  // A SQL-class stream of the given version as an older writer made it.
  static Variant Stream(Integer version, TPmParameters* classActions) {
    TOwned<TMemoryStream> stream(::New<TMemoryStream>());
    TOwned<TPmParameters> none(::New<TPmParameters>());
    {
      TOwned<TPmWriter> w(::New<TPmWriter>(stream.get(), 64));
      // The class ID comes first and the version second, so a reader knows which fields to expect
      // before it reaches them.
      w->WriteInteger(77);
      w->WriteInteger(version);
      // The commands have no names in the stream; their place tells them apart, so this order is
      // part of the format.
      for (const char16_t* cmd : {u"UPDATE x", u"SELECT x", u"INSERT x", u"DELETE x", u"SELECT id"}) w->WriteString(cmd);
      w->WriteObject(classActions);
      w->WriteObject(none.get());
      // Newer versions add fields at the end: 2 brings the name, 3 the table and its constraint.
      // What comes before stays the same in all three.
      if (version >= 2) w->WriteString(u"Třída");
      if (version >= 3) {
        w->WriteString(u"ORDERS");
        w->WriteString(u"ID > 0");
      }
      // The writer collects its output in a buffer of 64 bytes, so the stream would lack the last
      // part if it were read before this flush.
      w->FlushBuffer();
    }
    const uint8_t* p = static_cast<const uint8_t*>(stream->Memory());
    return Variant::FromBytes(TBytes(p, p + stream->GetSize()));
  }

  // The logs stand before the objects that are given pointers to them, so they are destroyed after
  // those objects.
  TCallLog fLog, fContextLog;
  IPtr<TFakeStorageContext> fContext;
  IPtr<TFakeStorage> fStorage;
};

}  // namespace

TEST_F(BackendPersistSQL, ReadsEveryStreamVersionAndKeepsWhatOldOnesLack) {
  TOwned<TPmParameters> actions(::New<TPmParameters>());
  // Actions are kept as parameters named by their code in decimal, so this is action 5.
  actions->NewFromDataType(dtString, u"5")->SetAsString(u"EXEC five");
  struct Case {
    Integer version;
    const char16_t* name;
    const char16_t* table;
    const char16_t* constraint;
  };
  // The expected values follow from the version: 1 keeps all three values set before the opening,
  // 2 replaces the name, and 3 replaces the table and the constraint as well.
  const Case cases[] = {{1, u"old", u"OLDTABLE", u"old"},
                        {2, u"Třída", u"OLDTABLE", u"old"},
                        {3, u"Třída", u"ORDERS", u"ID > 0"}};
  for (const Case& c : cases) {
    fStorage->Put(ROOT, ClassKey(kClass), u"Data", Stream(c.version, actions.get()));
    TOwned<TPmPersistSQLClassDescriptor> d(::New<TPmPersistSQLClassDescriptor>(Ctx()));
    // These values are set before Open, so whatever the stream doesn't contain must still be there
    // afterwards.
    d->SetName(u"old");
    d->SetTableName(u"OLDTABLE");
    d->SetTableConstraint(u"old");
    ASSERT_TRUE(d->Open(kClass, toReadOnly)) << c.version;
    EXPECT_EQ(d->ReadVersion(), c.version);
    EXPECT_EQ(d->CmdUpdate(), u"UPDATE x");
    EXPECT_EQ(d->CmdAllIDs(), u"SELECT id");
    EXPECT_EQ(d->GetCmdClassAction(5), u"EXEC five");
    EXPECT_EQ(d->Name(), c.name) << c.version;
    EXPECT_EQ(d->TableName(), c.table) << c.version;
    EXPECT_EQ(d->TableConstraint(), c.constraint) << c.version;
    EXPECT_EQ(d->GuidID(), kClass);
  }
}

TEST_F(BackendPersistSQL, WritesTheNewestLayoutByteForByte) {
  TOwned<TPmPersistSQLClassDescriptor> d(::New<TPmPersistSQLClassDescriptor>(Ctx()));
  ASSERT_TRUE(d->Open(kClass, toWriteOnly));
  d->SetCmdUpdate(u"U");
  d->SetCmdSelect(u"S");
  d->SetCmdInsert(u"I");
  d->SetCmdDelete(u"D");
  d->SetCmdAllIDs(u"A");
  d->SetName(u"N");
  d->SetTableName(u"T");
  d->SetTableConstraint(u"C");
  d->Flush();
  // The whole stream is compared, so a changed order, an added field or a new version number shows
  // here. The fields come in the same order as in Stream above.
  const TBytes expected = {
      0x02, 77, 0x02, 3,                                                      // class id, version
      0x06, 1, 'U', 0x06, 1, 'S', 0x06, 1, 'I', 0x06, 1, 'D', 0x06, 1, 'A',  // commands
      0x02, 1, 0x12, 0, 0, 0, 0, 0, 0x02, 0,                                  // class actions: empty tree
      0x02, 1, 0x12, 0, 0, 0, 0, 0, 0x02, 0,                                  // object actions
      0x06, 1, 'N', 0x06, 1, 'T', 0x06, 1, 'C'};
  EXPECT_EQ(fStorage->Get(ROOT, ClassKey(kClass), u"Data")->Data.AsBytes(), expected);

  TOwned<TPmPersistSQLClassDescriptor> r(::New<TPmPersistSQLClassDescriptor>(Ctx()));
  ASSERT_TRUE(r->Open(kClass, toReadOnly));
  // Saving the descriptor that was read gives the same bytes again, so reading lost nothing that
  // the layout holds.
  EXPECT_EQ(r->SaveToBytes(), d->SaveToBytes());
}

TEST_F(BackendPersistSQL, ActionsAndTheirNames) {
  TOwned<TPmPersistSQLClassDescriptor> d(::New<TPmPersistSQLClassDescriptor>(Ctx()));
  // The actions are worked on in memory: the descriptor gets an ID, which the error texts need,
  // but is never opened.
  d->SetID(ZOZGuid::Pack(kClass));
  d->SetCmdClassAction(7, u"");
  EXPECT_EQ(d->ClassActions()->Count(), 0) << "an empty command for a missing action changes nothing";
  d->SetCmdClassActionName(7, u"X");
  EXPECT_EQ(d->GetCmdClassAction(7), u"") << "naming makes the action with an empty command";
  EXPECT_EQ(d->GetCmdClassActionName(7), u"X");
  d->SetCmdClassAction(7, u"EXEC seven");
  d->SetCmdObjectAction(-3, u"EXEC minus");
  // A negative code keeps its sign in the parameter's name, so action -3 is stored as "-3".
  EXPECT_EQ(d->ObjectActions()->ParamByName(u"-3")->GetAsString(), u"EXEC minus");
  EXPECT_EQ(d->GetCmdObjectActionName(-3), u"") << "an action without a name";
  EXPECT_EQ(d->GetCmdObjectActionName(4), u"") << "a missing action";
  // An empty name takes away the name alone, unlike an empty command, which removes the whole
  // action.
  d->SetCmdClassActionName(7, u"");
  EXPECT_EQ(d->GetCmdClassActionName(7), u"");
  EXPECT_EQ(d->GetCmdClassAction(7), u"EXEC seven");
  d->SetCmdClassAction(7, u"");
  EXPECT_EQ(d->ClassActions()->Count(), 0) << "an empty command removes the action with its name";

  struct Case {
    std::function<String()> call;
    Integer code;
    String text;
  };
  const String packed = ZOZGuid::Pack(kClass);
  // Asking for the command of a missing action raises an error, while asking for its name gave an
  // empty string above. Class actions answer with 2801 and object actions with 2802, and the text
  // ends with the code in brackets.
  for (const Case& c : {Case{[&] { return d->GetCmdClassAction(12); }, 2801, u"Neexistující akce třídy " + packed + u" (12)"},
                        Case{[&] { return d->GetCmdObjectAction(4); }, 2802, u"Neexistující akce objektu " + packed + u" (4)"}}) {
    try {
      c.call();
      ADD_FAILURE();
    } catch (const PmError& e) {
      EXPECT_EQ(e.ErrorCode(), c.code);
      EXPECT_EQ(e.Message(), c.text);
      EXPECT_EQ(e.Severity(), esFatal);
    }
  }
}

TEST_F(BackendPersistSQL, ExtraFieldsKeyMacroTextsAndStorage) {
  EXPECT_EQ(TPmBOExtraFieldsDescriptor::ExtraFieldsKey(kConnection, u"orders"),
            u"\\PERSISTENCE\\CONNECTIONS\\" + ZOZGuid::Pack(kConnection) + u"\\EXTRAFIELDS\\ORDERS");
  // Only the plain Latin letters are raised to upper case; ř and í stay as they are, so Příkaz
  // becomes PříKAZ. Changing this would lead to other keys for tables already stored.
  EXPECT_EQ(TPmBOExtraFieldsDescriptor::ExtraFieldsKey(kConnection, u"Příkaz"),
            u"\\PERSISTENCE\\CONNECTIONS\\" + ZOZGuid::Pack(kConnection) + u"\\EXTRAFIELDS\\PříKAZ");

  TOwned<TPmBOExtraFieldsDescriptor> w(::New<TPmBOExtraFieldsDescriptor>(Ctx()));
  EXPECT_EQ(w->FieldsAssociatedBy(u","), u"") << "no fields, not the delimiter";
  ASSERT_TRUE(w->Open(kConnection, u"orders", toWriteOnly));
  EXPECT_EQ(w->TableName(), u"ORDERS");
  w->BOExtraFields()->NewFromDataType(dtString, u"A");
  w->BOExtraFields()->NewFromDataType(dtInteger, u"B_2");
  // No Flush is called: closing the pair of update calls is what stores the fields that the second
  // descriptor reads below.
  w->BeginUpdate();
  w->EndUpdate();
  EXPECT_EQ(fContextLog.Lines.front(), "Factory.CreateObject " + Narrow(GUIDToString(CLSID_PmComStorage)))
      << "the extra fields never use the local storage";

  TOwned<TPmBOExtraFieldsDescriptor> r(::New<TPmBOExtraFieldsDescriptor>(Ctx()));
  ASSERT_TRUE(r->Open(kConnection, u"Orders", toReadOnly));
  // The delimiter stands before each name, the first one included, so the text can be put straight
  // after a fixed column list. With ",:" the same fields become parameters.
  EXPECT_EQ(r->FieldsAssociatedBy(u","), u",A,B_2");
  EXPECT_EQ(r->FieldsAssociatedBy(u",:"), u",:A,:B_2");
  EXPECT_EQ(r->FieldsForUpdate(), u",A=:A,B_2=:B_2");

  // Without a connection or a table nothing is read.
  TOwned<TPmBOExtraFieldsDescriptor> none(::New<TPmBOExtraFieldsDescriptor>(Ctx()));
  // Opening without a connection still answers true and leaves the field list empty, so the result
  // alone doesn't show that fields were read.
  EXPECT_TRUE(none->Open(ZOZGuid::NullGuid, u"ORDERS", toReadOnly));
  EXPECT_EQ(none->BOExtraFields()->Count(), 0);

  // Field names go into SQL texts: anything but a plain identifier is refused.
  r->BOExtraFields()->ClearMembers();
  r->BOExtraFields()->NewFromDataType(dtString, u"Číslo_Dokladu");
  EXPECT_EQ(r->FieldsForUpdate(), u",Číslo_Dokladu=:Číslo_Dokladu") << "Czech letters are letters";
  // The list covers a separator, a leading digit, an empty name, a space, quotes and the
  // multiplication sign U+00D7, which lies among the accented Latin letters by its code but isn't
  // a letter.
  for (const char16_t* bad : {u"A;DROP TABLE X", u"1A", u"", u"A B", u"A\u00D7B", u"A'B", u"\"A\""}) {
    // The list is cleared first so that the bad name is the only one in it and must itself cause
    // the exception.
    r->BOExtraFields()->ClearMembers();
    r->BOExtraFields()->NewFromDataType(dtString, bad);
    EXPECT_THROW(r->FieldsAssociatedBy(u","), EDescriptor) << Narrow(bad);
    EXPECT_THROW(r->FieldsForUpdate(), EDescriptor) << Narrow(bad);
  }

  EXPECT_TRUE(r->Delete(kConnection, u"orders"));
  // The delete was asked for "orders", yet the key checked here is built from "ORDERS"; both lead
  // to the same upper case key.
  EXPECT_FALSE(fStorage->Exists(ROOT, TPmBOExtraFieldsDescriptor::ExtraFieldsKey(kConnection, u"ORDERS")));
  EXPECT_EQ(r->TableName(), u"ORDERS") << "deleting leaves the descriptor as it was";
}

TEST_F(BackendPersistSQL, TableLookupsByClass) {
  TOwned<TPmPersistSQLClassDescriptor> w(::New<TPmPersistSQLClassDescriptor>(Ctx()));
  ASSERT_TRUE(w->Open(kClass, toWriteOnly));
  w->SetTableName(u"ORDERS");
  w->SetTableConstraint(u"KIND = 1");
  w->Flush();

  String table, constraint;
  EXPECT_TRUE(TPmPersistSQLClassIterator::GetPersistTableAndConstraint(Ctx(), kClass, table, constraint));
  EXPECT_EQ(table, u"ORDERS");
  EXPECT_EQ(constraint, u"KIND = 1");
  EXPECT_TRUE(TPmPersistSQLClassIterator::GetPersistTable(Ctx(), ZOZGuid::Pack(kClass), table));
  EXPECT_EQ(table, u"ORDERS");
  // The class has just been made up, so nothing is stored for it. Both strings still hold values
  // from the calls above, which shows that a failed lookup empties them.
  EXPECT_FALSE(TPmPersistSQLClassIterator::GetPersistTableAndConstraint(Ctx(), ZOZGuid::CreateNew(), table, constraint));
  EXPECT_EQ(table, u"");
  EXPECT_EQ(constraint, u"");
  EXPECT_EQ(TPmPersistSQLClassIterator::GetTableNameForPersistCLSID(Ctx(), kClass), u"ORDERS");
  EXPECT_EQ(TPmPersistSQLClassIterator::GetTableNameForPersistCLSID(Ctx(), ZOZGuid::NullGuid), u"");
  // Text that isn't a packed GUID is treated as the null GUID, so the lookup succeeds with an
  // empty table name; callers can't tell a bad ID by the result alone.
  EXPECT_TRUE(TPmPersistSQLClassIterator::GetPersistTable(Ctx(), u"not packed", table)) << "the null GUID opens";
  EXPECT_EQ(table, u"");
}

TEST_F(BackendPersistSQL, IteratorListsCachesOneItemAndEdits) {
  const String a = ZOZGuid::Pack(kClass), b = ZOZGuid::Pack(kConnection);
  TOwned<TPmPersistSQLClassIterator> empty(::New<TPmPersistSQLClassIterator>(Ctx()));
  EXPECT_EQ(empty->Count(), 0);
  EXPECT_TRUE(fStorage->Exists(ROOT, u"\\PERSISTENCE\\CLASSES")) << "the iterator's key is made";
  // The iterator already has its repository, made when its key was created, and a second one is
  // refused instead of replacing it.
  EXPECT_THROW(
      {
        TPmRepository* repo = empty->Repository();
        empty->CreateRepository(repo);
      },
      ERepositoryAlreadyAssigned);

  // An empty value is enough here, since the iterator lists keys and the value's content doesn't
  // matter for the count.
  fStorage->Put(ROOT, ClassKey(kClass), u"Data", Variant());
  fStorage->Put(ROOT, ClassKey(kConnection), u"Data", Variant());
  TOwned<TPmPersistSQLClassIterator> it(::New<TPmPersistSQLClassIterator>(Ctx()));
  ASSERT_EQ(it->Count(), 2);
  EXPECT_EQ(it->Names()->Strings(0), a);
  // The iterator owns this object and keeps one at a time, so the pointer is good only until an
  // item with another name is asked for; first is not used after that point.
  TPmCustomDescriptor* first = it->Items(0);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->InheritsFrom(TPmPersistSQLClassDescriptor::StaticClass()));
  EXPECT_EQ(it->ItemByName(a), first) << "the same name gives the same object";
  fLog.Lines.clear();
  it->ItemByName(a);
  EXPECT_EQ(fLog.Lines, Lines{}) << "a cache hit asks the repository nothing";
  EXPECT_NE(it->ItemByName(b), nullptr) << "a second name replaces (and frees) the first";
  EXPECT_EQ(it->ItemByName(u"missing"), nullptr);
  fLog.Lines.clear();
  EXPECT_NE(it->ItemByName(LowerCase(b)), nullptr) << "the storage finds keys without regard to case";
  EXPECT_EQ(fLog.Lines.back(), "KeyExists " + Narrow(LowerCase(b))) << "letter case counts for the cache";

  // Unlike ItemByName, this makes a separate object that belongs to the caller, hence the owning
  // pointer.
  TOwned<TPmCustomDescriptor> own(it->CreateItemByName(a));
  EXPECT_NE(own.get(), nullptr);
  EXPECT_EQ(it->CreateItemByName(u"missing"), nullptr);

  // Makes the key and adds its name to the list, taking the count from 2 to 3; the result stays
  // with the iterator and isn't freed here.
  TPmCustomDescriptor* added = it->NewItem(u"NEW");
  EXPECT_NE(added, nullptr);
  EXPECT_EQ(it->Count(), 3);
  it->NewItem(u"NEW");
  EXPECT_EQ(it->Count(), 3) << "an existing key is not listed twice";

  TPmCustomDescriptor* cached = it->ItemByName(b);
  EXPECT_TRUE(it->DeleteItem(LowerCase(b))) << "names are found without regard to case";
  EXPECT_FALSE(fStorage->Exists(ROOT, ClassKey(kConnection)));
  EXPECT_FALSE(it->DeleteItem(u"never"));
  // One of the three names is gone; the failed delete of "never" left the list as it was.
  EXPECT_EQ(it->Count(), 2);

  fStorage->Put(ROOT, u"\\PERSISTENCE\\CLASSES\\LATER", u"Data", Variant());
  // LATER was put into the storage directly, past the iterator, so the list has to be read again
  // to take it in.
  it->Refresh();
  EXPECT_EQ(it->Count(), 3);
  EXPECT_EQ(it->Names()->Strings(2), u"LATER");
  (void)cached;

  // Removes the iterator's own key as well as the items below it, so the key made by the first
  // iterator is gone too.
  EXPECT_TRUE(it->DeleteAllKey());
  EXPECT_EQ(it->Count(), 0);
  EXPECT_FALSE(fStorage->Exists(ROOT, u"\\PERSISTENCE\\CLASSES"));
}
