// The object data sets over a small host: new objects and their prefill, carried values, forced
// field updates, save recovery with its messages, refresh before edit, data protection, fields of
// linked objects, the hashes, copying a configuration, and the moniker data set's filling and
// sorting by business keys.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "backend/support/FakeDb.h"
#include "backend/support/Fakes.h"
#include "businessobjects/support/FakeHost.h"
#include "common/TestSupport.h"
#include "datasets/support/ObjectWorld.h"
#include "datasets/uDatasetHooks.h"
#include "datasets/uDatasetPackage.h"
#include "businessobjects/uKeysDefinition.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"
#include "runtime/uThreadFinalizers.h"
#include "controls/uPmComponentHelpers.h"
#include "sys/system/PropInfo.h"
#include "sys/system/StringList.h"

namespace objectdataset_test {

// Checks both the exception type and its text. The catch takes a const reference, so a class
// derived from the named type passes too; an exception of another type leaves the macro and fails
// the whole test. A statement that does not throw adds a failure and the test goes on. Both texts
// are compared as UTF-8, which keeps the Czech messages readable in a failure report.
#define EXPECT_THROW_MSG(statement, type, text) \
  try {                                          \
    statement;                                   \
    ADD_FAILURE() << "no " #type;                \
  } catch (const type& e_) {                     \
    EXPECT_EQ(U8(e_.Message()), U8(text));       \
  }

// Items whose refresh-before-edit answer the test sets.
class TFlagItem : public TPmMonikerStandaloneData {
  PM_CLASS_INLINE(TFlagItem, u"TFlagItem", TPmMonikerStandaloneData)
 public:
  // The answer is read through the pointer at the moment of the call, so a test can flip the flag
  // after the rows exist and the next edit sees the new value.
  bool NeedRefreshBeforeEdit() override { return *Flag; }
  // Filled in by TFlagCollection::CreateDataItem and dereferenced without a null test, so an item
  // made in another way must get its flag before it is asked.
  bool* Flag = nullptr;
};

// Makes the rows of the data set under test. Items created here share one flag, whose address
// comes from the data set, so a single switch answers for the whole collection.
class TFlagCollection : public TPmMonikerDataCollection {
  PM_CLASS_INLINE(TFlagCollection, u"TFlagCollection", TPmMonikerDataCollection)
 public:
  TFlagCollection(TDataSet* ADataSet, bool* AFlag) : TPmMonikerDataCollection(ADataSet), fFlag(AFlag) {}
  // The flag is handed over before the item is returned, so whoever receives the item may ask
  // NeedRefreshBeforeEdit at once.
  TPmDataItem* CreateDataItem() override {
    auto* item = New<TFlagItem>();
    item->Flag = fFlag;
    return item;
  }

 private:
  // Borrowed from the data set that creates the collection; it must stay valid as long as rows can
  // be asked.
  bool* fFlag;
};

// The data set under test. It differs from its base in the collection it creates, whose rows
// answer the refresh-before-edit question from NeedRefresh, and in making SetChanged public.
class TTestObjects : public TPmObjectDataSet {
  PM_CLASS_INLINE(TTestObjects, u"TTestObjects", TPmObjectDataSet)
 public:
  using TPmObjectDataSet::TPmObjectDataSet;
  // Read by the rows through its address, not copied into them, so setting it takes effect on rows
  // already loaded.
  bool NeedRefresh = false;
  using TPmDataDataSet::SetChanged;

 protected:
  IPtr<IPmCustomDataCollection> CreateCollection() override {
    return IPtr<IPmCustomDataCollection>(New<TFlagCollection>(this, &NeedRefresh)->AsCustom());
  }
};

// Gives each test a closed data set joined to a fake object world with two stored records. Tests
// act on the data set and then check three places: the world's call log, the recorded message
// boxes and the stored values.
class ObjectDataSet : public ::testing::Test {
 protected:
  void SetUp() override {
    // Total is Qty times Price in both records, 2 * 10 = 20 here and 1 * 5 = 5 below. Tests that
    // change Qty count on this to tell a recomputed Total from a stale one.
    first = world.Store({{u"Name", u"Alfa"}, {u"Qty", u"2"}, {u"Price", u"10"}, {u"Total", u"20"}});
    second = world.Store({{u"Name", u"Beta"}, {u"Qty", u"1"}, {u"Price", u"5"}, {u"Total", u"5"}});
    ds = TOwned<TTestObjects>(New<TTestObjects>());
    ds->SetBusinessObjectCLSID(ZOZGuid::Pack(TObjectWorld::Clsid));
    // The data set gets its object space by asking the fixture through this event, so a test can
    // take the space away by clearing the event.
    ds->SetOnGetObjectSpace(TPmOnGetObjectSpaceEvent(this, &ObjectDataSet::SpaceOf));
  }
  // Opens the data set, then adds the rows by hand, since opening alone brings none. Resync makes
  // the data set fetch the rows added behind its back, and First leaves Alfa as the current row,
  // which the tests assume. A later Close and Open loses these rows.
  void OpenWithRows() {
    ds->Open();
    for (const String& oid : {first, second}) ds->AddMoniker(world.MonikerFor(world.Load(oid)));
    ds->Resync(0);
    ds->First();
  }
  IPtr<IPmObjectSpace> SpaceOf(TObject*) { return world.Space(); }
  String Field(const char16_t* AName) { return ds->FieldByName(AName)->AsString(); }
  // Returns the log and leaves it empty in one step. Tests also call it and drop the result, so
  // that entries from the set-up do not mix with those of the step being checked.
  std::vector<String> TakeLog() {
    std::vector<String> log;
    log.swap(world.Log);
    return log;
  }
  // Works like TakeLog for the message boxes: what is returned is gone from the record, so a box
  // is matched against the one step that showed it.
  std::vector<std::string> TakeBoxes() {
    std::vector<std::string> lines;
    lines.swap(boxes.Lines);
    return lines;
  }

  // The declaration order matters. Members are destroyed in reverse, so the data set goes first,
  // while the world it calls still exists, and the dialogs go before the list they were given by
  // reference.
  TObjectWorld world;
  String first, second;
  TCallLog boxes;
  TFakeDialogs dialogs{boxes};
  TOwned<TTestObjects> ds;
};

// Handlers the tests hang on the data set's events.
struct THandlers {
  // An empty function makes OnInsert return null, which stands for a handler that supplies no
  // object.
  std::function<IPtr<IPmBusinessObject>()> Insert;
  // One list for the handlers below, so it also proves the order in which different events fired.
  std::vector<String> Seen;
  IPtr<IPmBusinessObject> OnInsert(TPmCustomObjectDataSet*) { return Insert ? Insert() : nullptr; }
  void BeforePrefill(TPmCustomObjectDataSet*, const IPtr<IPmBusinessObject>& o) { Seen.push_back(u"before " + o->GetOID()); }
  void FinalPrefill(TPmCustomObjectDataSet*, const IPtr<IPmBusinessObject>& o) { Seen.push_back(u"final " + o->GetOID()); }
  void AfterScroll(TDataSet*) { Seen.push_back(u"scroll"); }
};

// Follows a new record from Append to its stored row, then repeats the insert with an object
// supplied from outside, and ends with an insert that has no source at all.
TEST_F(ObjectDataSet, NewRecordCreatesPrefillsAndBecomesARow) {
  OpenWithRows();
  THandlers h;
  ds->OnBeforePrefillObject = TPmObjectDataSetBeforePrefillEvent(&h, &THandlers::BeforePrefill);
  ds->OnFinalPrefillObject = TPmObjectDataSetFinalPrefillObjectEvent(&h, &THandlers::FinalPrefill);
  TakeLog();
  ds->Append();
  const String oid = ds->NewObject()->GetOID();
  // The order is part of the check: the space creates the object, it is made new, and it is
  // prefilled after that, so the prefill is not wiped by the initialisation.
  EXPECT_EQ(TakeLog(), (std::vector<String>{u"space.CreateObject", u"New " + oid, u"Prefill " + oid}));
  EXPECT_EQ(h.Seen, (std::vector<String>{u"before " + oid, u"final " + oid}));
  EXPECT_EQ(Field(u"Note"), u"prefilled");  // the row shows the prefilled object
  EXPECT_EQ(ds->CurrentObject(), ds->NewObject());
  EXPECT_EQ(ds->ActiveObject(), ds->NewObject());
  ds->FieldByName(u"Name")->SetAsString(u"Gama");
  ds->Post();
  // Post hands the object over to the collection, so NewObject is empty again while the same OID
  // is now the current row, the third after the two opened ones.
  EXPECT_EQ(ds->NewObject(), nullptr);
  EXPECT_EQ(ds->RecordCount(), 3);
  EXPECT_EQ(ds->CurrentObjectOID(), oid);
  EXPECT_EQ(world.Stored[oid][u"Name"], u"Gama");

  // An object supplied by OnInsertObject is neither made new nor prefilled; the final step still runs.
  h.Seen.clear();
  // A stored object serves as the supplied one, so its OID is known in advance and a wrongly
  // created object would show up both in the log and by pointer.
  IPtr<IPmBusinessObject> supplied = world.Load(first);
  h.Insert = [&] { return supplied; };
  ds->OnInsertObject = TPmObjectDataSetInsertEvent(&h, &THandlers::OnInsert);
  TakeLog();
  ds->Append();
  EXPECT_EQ(ds->NewObject(), supplied);
  EXPECT_EQ(TakeLog(), std::vector<String>{});
  EXPECT_EQ(h.Seen, std::vector<String>{u"final " + first});
  ds->Cancel();
  EXPECT_EQ(ds->NewObject(), nullptr);

  // Nothing at all to insert.
  h.Insert = nullptr;
  // The insert handler is still attached but now returns null, and with the space event cleared
  // there is nothing left to create an object from, so Append must raise.
  ds->SetOnGetObjectSpace(nullptr);
  EXPECT_THROW_MSG(ds->Append(), Exception, u"ObjectSpace is not Assigned.");
}

TEST_F(ObjectDataSet, AppendWithCarryTakesTheCurrentValues) {
  OpenWithRows();
  TakeLog();
  ds->AppendWithCarry();
  const String oid = ds->NewObject()->GetOID();
  // Assign comes after Prefill, so the carried values win over the prefilled ones. Its text names
  // the source first and the new object second.
  EXPECT_EQ(TakeLog(), (std::vector<String>{u"space.CreateObject", u"New " + oid, u"Prefill " + oid,
                                            u"Assign " + first + u" to " + oid}));
  EXPECT_EQ(Field(u"Name"), u"Alfa");
  EXPECT_EQ(Field(u"Total"), u"20");
  ds->Cancel();
  // Without a current object it is a plain append.
  ds->Close();
  // The rows were added by hand, so reopening leaves the data set empty and there is no current
  // object to carry from.
  ds->Open();
  TakeLog();
  ds->AppendWithCarry();
  // The three entries are the creation, New and Prefill, as in a plain Append; a fourth would be
  // an Assign.
  EXPECT_EQ(TakeLog().size(), 3u);
  EXPECT_EQ(Field(u"Name"), u"");
}

TEST_F(ObjectDataSet, ForcedFieldUpdatesShowWhatTheObjectComputes) {
  OpenWithRows();
  ds->SetForcedFieldUpdates(true);
  ds->Edit();
  TakeLog();
  ds->FieldByName(u"Qty")->SetAsFloat(3);
  // Exactly one entry: the typed field goes to the object, while the Total that comes back is
  // shown in the row without being sent to the object in turn.
  EXPECT_EQ(TakeLog(), std::vector<String>{u"SetFieldValues Qty=3"});
  // 3 * 10 = 30, where 10 is the stored Price. The old value 20 would mean that the row was not
  // reread from the object.
  EXPECT_EQ(Field(u"Total"), u"30");  // recomputed by the object while typing
  ds->Cancel();

  // A field the object refuses: the warning with the object's reason, and the change is aborted.
  world.ReadOnly.insert(u"PRICE");
  ds->Edit();
  // The reason is told in a message box and the write ends in EAbort, the exception that reports
  // nothing further by itself, so the user sees one message and not two.
  EXPECT_THROW(ds->FieldByName(u"Price")->SetAsFloat(1), EAbort);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"box.Message Upozornění | Změna hodnoty \"Price\" není povolena nebo "
                                                  "není povolena změna jiné hodnoty, která se změní po změně položky "
                                                  "\"Price\".\r\nPole Price je zamčeno"});
  ds->Cancel();
  world.ReadOnly.clear();

  // doNoUpdate: nothing reaches the object, neither while typing nor at Post.
  ds->SetOptions(DataSetOptionBit(doNoUpdate));
  ds->Edit();
  TakeLog();
  ds->FieldByName(u"Qty")->SetAsFloat(7);
  // Total keeps 20, the product of the stored 2 * 10, although the row holds a Qty of 7.
  EXPECT_EQ(Field(u"Total"), u"20");
  ds->Post();
  // The object is still saved; what is missing is a SetFieldValues entry before it, which is why
  // the stored Qty below remains 2.
  EXPECT_EQ(TakeLog(), std::vector<String>{u"Save " + first});
  EXPECT_EQ(world.Stored[first][u"Qty"], u"2");
}

// Drives Post through each kind of save failure and checks three things: the text the user gets,
// whether the edit goes on, and whether the typed values survive.
TEST_F(ObjectDataSet, SaveRecovery) {
  // The tail added to the save's own error whenever the record had to be reloaded. It is kept
  // apart because three cases below expect it after different errors.
  const std::string invalidText =
      "\r\nPřípadné vámi provedené změny nebylo možno uložit. Záznam byl znovu načten (obnoven dle aktuálního stavu "
      "v databázi), tudíž vámi provedené změny byly zapomenuty. Nyní můžete v editaci pokračovat, požadované změny "
      "zadat znovu a pokusit se záznam znovu uložit anebo celou editaci zrušit.";
  OpenWithRows();
  auto editName = [&] {
    ds->Edit();
    ds->FieldByName(u"Name")->SetAsString(u"Changed");
  };
  // A validation failure found while saving: the object's text under the row's name, Abort.
  editName();
  world.SaveMode = TObjectWorld::smValidation;
  // EAbort leaves the data set in edit state, so the next case posts again without calling Edit.
  EXPECT_THROW(ds->Post(), EAbort);
  // The box title is the name as typed, not as stored, so it is taken from the edited values.
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"box.Message Changed | Název musí být vyplněn."});
  EXPECT_EQ(ds->State(), dsEdit);

  // The save left the existing object invalid: reloaded from the database, the edit stays.
  world.SaveMode = TObjectWorld::smInvalid;
  try {
    ds->Post();
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(U8(e.Message()), "Deadlock" + invalidText);
  }
  EXPECT_EQ(ds->State(), dsEdit);
  // The typed "Changed" is gone and the stored name is back, though the data set is still editing:
  // the reload replaced the values without ending the edit.
  EXPECT_EQ(Field(u"Name"), u"Alfa");

  // With the save's own report.
  world.SaveMode = TObjectWorld::smInvalidWithReport;
  try {
    ds->Post();
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    // The order of the parts is fixed: the error, the recovery text, a blank line, then what was
    // reported during the save.
    EXPECT_EQ(U8(e.Message()),
              "Validation failed" + invalidText + "\r\n\r\nHlášení získané během ukládání:\r\nSklad je uzavřen.");
  }
  ds->Cancel();

  // Any other failure.
  editName();
  world.SaveMode = TObjectWorld::smOther;
  // A failure that leaves the object valid gets no recovery text, just a second line saying that
  // the record cannot be saved. With interactive messages off, below, the bare error comes
  // through.
  EXPECT_THROW_MSG(ds->Post(), EDatabaseError, u"Disk full\r\nZáznam nelze uložit.");
  ds->SetInteractiveErrorMessages(false);
  world.SaveMode = TObjectWorld::smOther;
  EXPECT_THROW_MSG(ds->Post(), EDatabaseError, u"Disk full");
  ds->SetInteractiveErrorMessages(true);
  ds->Cancel();

  // A new object: recreated with AutomaticRecover, left alone without it.
  ds->Append();
  String oid = ds->NewObject()->GetOID();
  TakeLog();
  world.SaveMode = TObjectWorld::smInvalid;
  try {
    ds->Post();
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(U8(e.Message()), "Deadlock" + invalidText);
  }
  std::vector<String> log = TakeLog();
  // The log was emptied after Append, so a Prefill entry found now can come from the recreation
  // alone. The OID is asked for again because the object after recovery need not be the one
  // appended.
  EXPECT_NE(std::find(log.begin(), log.end(), u"Prefill " + ds->NewObject()->GetOID()), log.end());
  ds->Cancel();
  ds->SetAutomaticRecover(false);
  ds->Append();
  oid = ds->NewObject()->GetOID();
  TakeLog();
  world.SaveMode = TObjectWorld::smInvalid;
  EXPECT_THROW_MSG(ds->Post(), EDatabaseError, u"Deadlock");
  log = TakeLog();
  // Save is the last thing that happened: without AutomaticRecover no further call reaches the
  // object or the space after the failure.
  EXPECT_EQ(log.back(), u"Save " + oid);
  EXPECT_EQ(std::count(log.begin(), log.end(), u"Prefill " + oid), 0);  // not recreated
  EXPECT_EQ(ds->RecordCount(), 2);  // the failed new row left the collection
  ds->Cancel();
}

// Covers the refresh that precedes Edit and Delete: with a notice, silently, and when the record
// can no longer be read.
TEST_F(ObjectDataSet, RefreshBeforeEditAndDelete) {
  OpenWithRows();
  ds->SetRefreshBeforeEdit(true);
  // Changes the stored record behind the loaded object, as another user would. The row still shows
  // Alfa until something refreshes it.
  world.Stored[first][u"Name"] = u"Alfa2";
  ds->NeedRefresh = true;
  ds->Edit();
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"box.Message Informační sdělení | Editovaný záznam byl změněn jiným "
                                                  "uživatelem a již není platný.\r\n\r\nZáznam bude před editací "
                                                  "občerstven."});
  EXPECT_EQ(Field(u"Name"), u"Alfa2");
  ds->Cancel();
  ds->SetInteractiveMode(false);  // refreshed, without the notice
  ds->Edit();
  // NeedRefresh is still true, so the refresh itself is due again; just the notice is missing.
  EXPECT_TRUE(boxes.Lines.empty());
  ds->Cancel();

  const std::vector<std::string> notFound{
      "box.Message Chyba | Záznam nenalezen. Je možné, že jej smazal jiný uživatel.\r\nDoporučujeme občerstvit "
      "agendu."};
  // Interactive mode is still off here, yet the not-found box is expected: the switch silences the
  // notice of a successful refresh, not the error.
  world.RefreshFails = true;
  EXPECT_THROW(ds->Edit(), EAbort);
  EXPECT_EQ(TakeBoxes(), notFound);
  // Delete refreshes first as well, without this test asking for it, so RefreshBeforeDelete is on
  // by default.
  EXPECT_THROW(ds->Delete(), EAbort);
  EXPECT_EQ(TakeBoxes(), notFound);
  // Both refused operations leave the row in place, so the user can still see what could not be
  // found.
  EXPECT_EQ(ds->RecordCount(), 2);
  world.RefreshFails = false;
  ds->Delete();
  EXPECT_EQ(ds->RecordCount(), 1);
  EXPECT_EQ(world.Stored.count(first), 0u);
}

TEST_F(ObjectDataSet, CancelRefreshesAnUpdatedObject) {
  OpenWithRows();
  ds->SetForcedFieldUpdates(true);
  ds->Edit();
  ds->FieldByName(u"Name")->SetAsString(u"Typed");
  TakeLog();
  ds->Cancel();
  // The forced update has already put "Typed" into the object, so dropping the row buffer is not
  // enough; the object must be reread to get Alfa back.
  EXPECT_EQ(TakeLog(), std::vector<String>{u"Refresh " + first});
  EXPECT_EQ(ds->CurrentObject()->GetDisplayName(), u"Alfa");
  // Unchanged: no refresh unless ForcedRefresh.
  ds->Edit();
  ds->Cancel();
  EXPECT_EQ(TakeLog(), std::vector<String>{});
  // With this set, Cancel rereads the object even when nothing was typed.
  ds->SetForcedRefresh(true);
  ds->Edit();
  ds->Cancel();
  EXPECT_EQ(TakeLog(), std::vector<String>{u"Refresh " + first});
}

// Checks protection at each way in: the query by field, the displayed text, the raw read, the
// write, and paths through a link, first on a row and then on an empty data set.
TEST_F(ObjectDataSet, DataProtection) {
  OpenWithRows();
  // Names are given in upper case, while the fields are asked for as Price and Name. The second
  // entry protects a path through the link, not the link field itself.
  world.Protected = {u"PRICE", u"FIRM.NAME"};
  // The rows were fetched before the protection was set, so they are fetched again.
  ds->Resync(0);
  EXPECT_TRUE(ds->AccessibleByField(nullptr));
  EXPECT_TRUE(ds->AccessibleByField(ds->FieldByName(u"Name")));
  EXPECT_FALSE(ds->AccessibleByField(ds->FieldByName(u"Price")));
  // The data layer's protected text, and the raw read that raises with the Czech message.
  EXPECT_EQ(ProtectedDisplayText(ds->FieldByName(u"Price")), u"*****");
  EXPECT_THROW_MSG(ds->FieldByName(u"Price")->AsString(), EDataProtection_CannotRead,
                   u"Nemáte oprávnění k hodnotě chráněné položky \"Price\" z třídy \"Faktura\" záznamu \"" + first +
                       u"\"!");
  ds->Edit();
  // A write to a protected field raises the same exception as a read, even though the data set is
  // in edit state.
  EXPECT_THROW(ds->FieldByName(u"Price")->SetAsFloat(1), EDataProtection_CannotRead);
  ds->Cancel();
  // A link: both the link field and the path through it must be accessible.
  struct {
    const char16_t* Field;
    const char16_t* Link;
    // The second argument is the link. Name alone is free but closed through Firm, because
    // FIRM.NAME is protected; Code through Firm is free; Code through Price fails on the link
    // field itself, whatever Code allows.
    bool Accessible;
  } cases[] = {{u"Name", u"", true}, {u"Price", u"", false}, {u"Name", u"Firm", false},
               {u"Code", u"Firm", true}, {u"Code", u"Price", false}};
  for (const auto& c : cases) EXPECT_EQ(ds->Accessible(c.Field, c.Link), c.Accessible) << U8(c.Field) << U8(c.Link);

  // No row: the class's dummy object answers through the same protection.
  ds->Close();
  ds->Open();
  // The reopened data set has no rows, so these answers depend on the class and not on a record.
  EXPECT_FALSE(ds->AccessibleByField(ds->FieldByName(u"Price")));
  EXPECT_TRUE(ds->AccessibleByField(ds->FieldByName(u"Name")));
}

TEST_F(ObjectDataSet, WritingAProtectionLinkReEvaluatesTheObject) {
  OpenWithRows();
  ds->Edit();
  TakeLog();
  ds->FieldByName(u"Firm_ID")->SetAsString(u"0000000009");
  ds->FieldByName(u"FirmRef")->SetAsString(u"0000000009");  // the same link class, but no "_ID" name
  // A single entry for two writes. It also shows that without forced updates ordinary typing stays
  // in the row and does not reach the object.
  EXPECT_EQ(TakeLog(), std::vector<String>{u"ProtectionLinkChanged " + first});
  ds->Cancel();
}

// Uses fields built by hand, including two dotted names, to show how deep a link is followed, and
// then compares the hash of the row with the hash of the object as an edit moves from one to the
// other.
TEST_F(ObjectDataSet, LinkedObjectFieldsAndHashes) {
  world.LinkTexts[u"7/Name"] = u"Acme s.r.o.";
  // Name and kind are set before the field joins the data set, so it is already complete when the
  // data set first sees it.
  auto addField = [&](TField* f, const char16_t* name, TFieldKind kind) {
    f->SetFieldName(name);
    f->SetFieldKind(kind);
    f->SetDataSet(ds.get());
  };
  addField(New<TWideStringField>(ds.get()), u"Name", fkData);
  addField(New<TFloatField>(ds.get()), u"Qty", fkData);
  auto* link = New<TWideStringField>(ds.get());
  link->SetSize(40);
  addField(link, u"Firm.Name", fkCalculated);
  auto* twoDots = New<TWideStringField>(ds.get());
  twoDots->SetSize(40);
  addField(twoDots, u"Firm.Owner.Name", fkCalculated);
  // The fields must be in place before opening, so the rows are opened this late.
  OpenWithRows();
  EXPECT_EQ(Field(u"Firm.Name"), u"Acme s.r.o.");
  EXPECT_EQ(Field(u"Firm.Owner.Name"), u"");  // left to OnCalcFields

  const Cardinal buffer = ds->GetHashOfActiveBuffer();
  const Cardinal object = ds->GetHashOfCurrentObject();
  // Asking twice without a change must give the same number; otherwise the comparisons below would
  // prove nothing.
  EXPECT_EQ(ds->GetHashOfActiveBuffer(), buffer);
  EXPECT_EQ(ds->GetHashOfCurrentObject(), object);
  ds->Edit();
  ds->FieldByName(u"Qty")->SetAsFloat(9);
  // Typing changes the row's hash at once, while the object's hash waits for Post. Comparing the
  // two kinds is how an unsaved edit can be told from a saved one.
  EXPECT_NE(ds->GetHashOfActiveBuffer(), buffer);
  EXPECT_EQ(ds->GetHashOfCurrentObject(), object);  // not yet in the object
  ds->Post();
  EXPECT_NE(ds->GetHashOfCurrentObject(), object);
  ds->Next();
  // The current object is now Beta, so its hash differs from the one first taken of Alfa.
  EXPECT_NE(ds->GetHashOfCurrentObject(), object);
}

TEST_F(ObjectDataSet, RefreshAndRestoreLastSelectedItem) {
  OpenWithRows();
  ds->Next();
  THandlers h;
  ds->AfterScroll = TDataSetNotifyEvent(&h, &THandlers::AfterScroll);
  // The rows are the data set's own monikers: a refresh (close and open) loses them, so the
  // remembered row is gone.
  EXPECT_FALSE(ds->RefreshAndRestoreLastSelectedItem());
  // The scroll is reported once even though the row was not found.
  EXPECT_EQ(h.Seen, std::vector<String>{u"scroll"});
}

// A data set that fills itself when it opens keeps the remembered row through a refresh, and
// the scroll is not reported twice.
TEST_F(ObjectDataSet, RefreshFindsTheRememberedRowAgain) {
  // Adds the two rows each time the data set opens, including the reopening inside the refresh,
  // which OpenWithRows cannot do.
  struct TFiller {
    std::function<void()> fill;
    void Fill(TPmCustomDataSet*) { fill(); }
  } filler{[this] {
    for (const String& oid : {first, second}) ds->AddMoniker(world.MonikerFor(world.Load(oid)));
  }};
  ds->OnOpen = TPmCustomDataSetEvent(&filler, &TFiller::Fill);
  ds->Open();
  ds->Resync(0);
  // Moves off the first row, so that finding Beta afterwards proves the row was restored and not
  // merely the default position after opening.
  ds->Last();
  THandlers h;
  ds->AfterScroll = TDataSetNotifyEvent(&h, &THandlers::AfterScroll);
  EXPECT_TRUE(ds->RefreshAndRestoreLastSelectedItem());
  EXPECT_EQ(Field(u"Name"), u"Beta");
  EXPECT_EQ(h.Seen.size(), 1u);
}

TEST_F(ObjectDataSet, ItemsByIDAndMonikers) {
  OpenWithRows();
  EXPECT_EQ(ds->GetMonikerById(second)->GetOID(), second);
  EXPECT_THROW_MSG(ds->GetMonikerById(u"0000000099"), EBookmark, u"Invalid bookmark");
  // Holds just the second OID, so the first row doubles as the check that rows outside the set
  // stay unselected.
  IPtr<IPmHashSet<String>> ids(New<TPmHashSet<String>>());
  ids->Add(second);
  ds->SetSelected(ids, false);
  EXPECT_FALSE(ds->Collection()->GetItem(0)->GetSelected());
  EXPECT_TRUE(ds->Collection()->GetItem(1)->GetSelected());
  // Selecting rows does not move the cursor: the bookmark still belongs to the first row.
  EXPECT_EQ(ds->BookmarkToID(ds->GetBookmark()), first);
}

TEST_F(ObjectDataSet, AssertionsAndTheBaseClassID) {
  EXPECT_THROW(ds->AddMoniker(nullptr), EAssertionFailed);
  EXPECT_THROW(ds->FillFromCollectionMoniker(nullptr), EAssertionFailed);
  EXPECT_THROW(ds->PmAssignDataset(nullptr), EAssertionFailed);
  // The cast picks the overload for one control; a plain nullptr would not say which is meant, as
  // another overload takes a list of controls.
  EXPECT_THROW(ds->UpdateReadOnlyControlsState(static_cast<TControl*>(nullptr)), EAssertionFailed);
  OpenWithRows();
  // The class cannot be changed while the data set is open, and the refused call leaves the old ID
  // in force.
  EXPECT_THROW(ds->SetBusinessObjectCLSID(u"whatever"), EDatabaseError);  // open: nothing changes
  EXPECT_EQ(ds->GetBusinessObjectCLSID(), TObjectWorld::Clsid);
}

// Sets each option away from what a fresh data set is expected to have, marks every event
// property, and then compares the copy with the source one by one.
TEST_F(ObjectDataSet, PmAssignDatasetCopiesConfigurationAndEvents) {
  ds->SetForcedFieldUpdates(true);
  ds->SetRefreshBeforeEdit(true);
  ds->SetRefreshBeforeDelete(false);
  ds->SetForcedRefresh(true);
  ds->SetFiltered(true);
  ds->SetReadOnly(true);
  ds->SetOptions(DataSetOptionBit(doNoDelete));
  ds->Mappings()->Add(u"Label=Name");
  // Every copied event, and OnOpen, which stays behind.
  THandlers h;
  std::vector<const TPropInfo*> events;
  // Events are recognised by having a method getter, so an event published later joins this check
  // without being listed here.
  for (const TPropInfo* prop : GetPropList(ds->ClassType()))
    if (prop->GetMethod) events.push_back(prop);
  // The address of the event's own property record serves as its code pointer. It differs from
  // event to event, so a handler copied to the wrong event is noticed. It is not executable, so
  // the data set must stay closed for the rest of the test.
  for (const TPropInfo* prop : events)  // marks that are never called; the object space's event stays real
    if (!SameText(prop->Name, u"OnGetObjectSpace")) SetMethodProp(ds.get(), prop, TMethod{&h, const_cast<TPropInfo*>(prop)});
  auto* field = New<TWideStringField>(ds.get());
  field->SetFieldName(u"Name");
  field->SetDataSet(ds.get());

  TOwned<TTestObjects> copy(New<TTestObjects>());
  copy->PmAssignDataset(ds.get());
  EXPECT_EQ(world.EngineCopies, std::vector<String>{u"TTestObjects"});
  EXPECT_EQ(copy->GetBusinessObjectCLSID(), TObjectWorld::Clsid);
  // Fields are moved, not copied: the source ends with none and the copy owns the one.
  EXPECT_EQ(ds->FieldCount(), 0);
  EXPECT_EQ(copy->FieldCount(), 1);
  EXPECT_TRUE(copy->ForcedFieldUpdates());
  EXPECT_TRUE(copy->RefreshBeforeEdit());
  EXPECT_FALSE(copy->RefreshBeforeDelete());
  EXPECT_TRUE(copy->ForcedRefresh());
  EXPECT_TRUE(copy->Filtered());
  EXPECT_TRUE(copy->ReadOnly());
  EXPECT_EQ(copy->Options(), DataSetOptionBit(doNoDelete));
  EXPECT_EQ(copy->Mappings()->Text(), ds->Mappings()->Text());
  Integer copied = 0;
  for (const TPropInfo* prop : events) {
    const TMethod m = GetMethodProp(copy.get(), prop);
    if (SameText(prop->Name, u"OnOpen")) {
      // The source does carry a mark for OnOpen, so an empty value here means that the copy left
      // it out on purpose of the rule, not for lack of a handler.
      EXPECT_EQ(m.Code, nullptr);
      continue;
    }
    EXPECT_EQ(m.Code, GetMethodProp(ds.get(), prop).Code) << U8(prop->Name);
    EXPECT_NE(m.Code, nullptr) << U8(prop->Name);
    ++copied;
  }
  // Guards against an event dropping out of the published list, which the loop alone would not
  // notice. The number includes OnGetObjectSpace and must be changed along with the published
  // events.
  EXPECT_EQ(copied, 41);  // the three of the package data sets are not published here
}

// --- The moniker data set ---

TEST_F(ObjectDataSet, FillFromACollectionSkipsDeletedRowsAndKeepsTheSort) {
  TWorldMonikers* source = New<TWorldMonikers>(&world);
  // Holds the collection for the whole test, while the raw pointer beside it gives access to the
  // members of the concrete class.
  IPtr<IPmBusinessMonikerCollection> keep(source);
  const String third = world.Store({{u"Name", u"Ceta"}});
  const String fourth = world.Store({{u"Name", u"Delta"}});
  // The resulting indexes are 0 Beta, 1 Alfa, 2 Ceta and 3 Delta; the states below are set by
  // these numbers.
  for (const String& oid : {second, first, third, fourth}) source->AddObject(world.Load(oid));
  dynamic_cast<TWorldObject*>(source->GetBusinessObject(2).get())->SetState(ObjectStateBit(osDeleted));
  dynamic_cast<TWorldObject*>(source->GetBusinessObject(3).get())->SetState(ObjectStateBit(osMarkForDelete));
  ds->Open();
  // The sort is chosen before any row exists, so the filling has to respect it.
  ASSERT_TRUE(ds->SortByField(u"Name", dssDescending));
  ds->FillFromCollectionMoniker(keep);
  ds->Resync(0);
  ds->First();
  std::vector<String> names;
  for (; !ds->Eof(); ds->Next()) names.push_back(Field(u"Name"));
  // In descending order Delta and Ceta would stand ahead of both names, so their absence shows
  // that deleted and marked rows are skipped.
  EXPECT_EQ(names, (std::vector<String>{u"Beta", u"Alfa"}));
  EXPECT_EQ(source->GetCount(), 4);  // the source is not changed
  // The rows stand for the same objects.
  ds->First();
  // Compared by pointer: the row shares the object of the source's first item instead of loading
  // its own.
  EXPECT_EQ(ds->CurrentObject(), source->GetBusinessObject(0));

  // A filter refuses a row.
  struct TFilter {
    void Accept(const IPtr<IPmBusinessMoniker>& m, bool& accept) { accept = m->GetDisplayName() != u"Beta"; }
  } filter;
  ds->OnFilterRowEvent = TPmFilterRowEvent(&filter, &TFilter::Accept);
  ds->FillFromCollectionMoniker(keep);
  ds->Resync(0);
  // The second filling replaces the rows of the first. Of four items two are skipped as deleted
  // and Beta is refused by the filter, which leaves Alfa.
  EXPECT_EQ(ds->RecordCount(), 1);
}

TEST_F(ObjectDataSet, TheSorterIsMadeOnceThroughTheRegistry) {
  Integer made = 0;
  // Replaces the factory registered under the sorter's name with one that counts. It must happen
  // before the first question about sorting, since the sorter made then is kept.
  ds->IOC->Exchange(TPmObjectDataSet::SorterTypeName, [&] {
    ++made;
    return IPtr<IInterface>(static_cast<INRLSorter*>(New<TPmObjectDataSet::TPmSorter>(ds.get())));
  });
  OpenWithRows();
  EXPECT_TRUE(ds->CanSortField(u"Name"));
  EXPECT_FALSE(ds->CanSortField(u"Note"));
  ds->SortByField(u"Name", dssDescending);
  ds->SortByField(u"Name", dssAscending);
  EXPECT_EQ(made, 1);
  // Sorting again by the same field changes the direction of the existing item and does not add a
  // second one.
  EXPECT_EQ(ds->GetSortingItemsCount(), 1);
}

TEST_F(ObjectDataSet, ClassIDWrittenWhileClosedDropsTheKeys) {
  IPtr<IPmKeysDefinition> keys = ds->GetKeysDefinition();
  ASSERT_TRUE(keys);
  EXPECT_EQ(ds->GetKeysDefinition(), keys);
  ds->SetBusinessObjectCLSID(ZOZGuid::Pack(TObjectWorld::Clsid));
  // Even writing the same class ID drops the cached keys. The old definition is still held by the
  // local variable, so the new one cannot reuse its address and the comparison of pointers is
  // sound.
  EXPECT_NE(ds->GetKeysDefinition(), keys);
  ds->SetBusinessObjectCLSID(u"nonsense");  // the packer's rules: a null class, which still gets its keys
  EXPECT_EQ(ds->GetBusinessObjectCLSID(), TGUID{});
  EXPECT_TRUE(ds->GetKeysDefinition());
}


// A bound control as the editors publish it: only its DataField matters here.
class TBoundControl : public TWinControl {
  PM_CLASS_INLINE(TBoundControl, u"TBoundControl", TWinControl)
 public:
  using TWinControl::TWinControl;
  String DataField;
};

// Collects what the read-only hook was told, by control. A control missing from the map was not
// touched, which differs from one set to false. The map outlives a test, so it is cleared before
// use.
std::map<TControl*, bool>& ReadOnlyStates() {
  static std::map<TControl*, bool> states;
  return states;
}

// Bound controls follow what the current object lets them change, nested ones too; a control
// without DataField or with an empty one is left alone, and without an object all are locked.
TEST_F(ObjectDataSet, BoundControlsFollowTheCurrentObjectsUpdateRights) {
  // The data set finds the bound field through the published property, so the test class has to
  // register DataField. The registration is global and is undone at the end, as are the hooks.
  RegisterPublishedProperties(
      TBoundControl::StaticClass(),
      {PublishedProperty<TBoundControl>(
          u"DataField", [](const TBoundControl* c) { return c->DataField; },
          [](TBoundControl* c, const String& v) { c->DataField = v; })});
  const TPmControlsReadOnlyHooks saved = ControlsReadOnlyHooks();
  TPmControlsReadOnlyHooks hooks;
  hooks.SetReadOnly = [](TControl* AControl, bool AReadOnly) { ReadOnlyStates()[AControl] = AReadOnly; };
  SetControlsReadOnlyHooks(hooks);
  ReadOnlyStates().clear();
  world.ReadOnly = {u"QTY"};

  TOwned<TBoundControl> panel(New<TBoundControl>(nullptr));
  auto* name = New<TBoundControl>(panel.get());
  auto* qty = New<TBoundControl>(panel.get());
  auto* unbound = New<TBoundControl>(panel.get());
  auto* plain = New<TWinControl>(panel.get());
  for (TControl* c : std::initializer_list<TControl*>{name, qty, unbound, plain}) c->SetParent(panel.get());
  name->DataField = u"Name";
  // The spaces are deliberate: the name has to be trimmed before it matches the read-only QTY.
  qty->DataField = u" Qty ";

  OpenWithRows();
  ds->UpdateReadOnlyControlsStateRecursive(panel.get());
  // The map holds two controls alone: the panel and the unbound one have an empty DataField, and
  // the plain one has no such property.
  EXPECT_EQ(ReadOnlyStates(), (std::map<TControl*, bool>{{name, false}, {qty, true}}));
  ds->Close();
  ReadOnlyStates().clear();
  ds->UpdateReadOnlyControlsState(std::vector<TControl*>{name, unbound, plain});
  // Without a current object the empty DataField no longer exempts a control, so the unbound one
  // is locked too. The plain control has no DataField property and is still left alone.
  EXPECT_EQ(ReadOnlyStates(), (std::map<TControl*, bool>{{name, true}, {unbound, true}}));

  SetControlsReadOnlyHooks(saved);
  UnregisterPublishedProperties(TBoundControl::StaticClass());
}

}  // namespace objectdataset_test

// --- The package and compact data sets ---

namespace objectdataset_test {

// Sets up a package of three loaded objects with one key, Name, and a closed data set over it. A
// row refers to a package item by its cookie, so tests can tell removing a row from removing the
// item.
class PackageDataSet : public ::testing::Test {
 protected:
  void SetUp() override {
    // The names are in neither ascending nor descending order, so cookie order and both sort
    // directions give different results.
    for (const char16_t* name : {u"Delta", u"Alfa", u"Ceta"}) oids.push_back(world.Store({{u"Name", name}}));
    package = TOwned<TPmMonikerPackage>(New<TPmMonikerPackage>());
    package->BusinessObjectCLSID = TObjectWorld::Clsid;
    package->ObjectSpace = world.Space();
    TStringList keyNames;
    keyNames.Add(u"Name");
    CfxKeysDefinitionFunc::SetKeys(package->KeysDefinition(), TObjectWorld::Clsid, &keyNames, world.Space());
    // Keeps cookies parallel to the OIDs: the cookie at an index belongs to the OID at the same
    // index.
    for (const String& oid : oids) cookies.push_back(package->Add(world.MonikerFor(world.Load(oid))));
    package->RebuildIndexes();
    ds = TOwned<TPmPackageDataSet>(New<TPmPackageDataSet>());
    ds->SetPackage(package.get());
  }
  // Walks all rows and leaves the cursor at the end, so a test that cares about the current row
  // has to position it afterwards.
  std::vector<String> Names() {
    std::vector<String> names;
    for (ds->First(); !ds->Eof(); ds->Next()) names.push_back(ds->FieldByName(u"Name")->AsString());
    return names;
  }

  TObjectWorld world;
  std::vector<String> oids;
  std::vector<Integer> cookies;
  // Declared before the data set, which uses it by plain pointer and is therefore destroyed first.
  TOwned<TPmMonikerPackage> package;
  TOwned<TPmPackageDataSet> ds;
};

TEST_F(PackageDataSet, RowsFollowTheCookies) {
  ds->Open();
  EXPECT_EQ(ds->RecordCount(), 0);  // without AutoFill the caller fills
  ds->Close();
  ds->SetAutoFill(true);
  ds->Open();
  EXPECT_EQ(Names(), (std::vector<String>{u"Delta", u"Alfa", u"Ceta"}));

  // SeekID goes through the package's object-ID index.
  ASSERT_TRUE(package->Indexed());
  EXPECT_TRUE(ds->SeekID(oids[2]));
  EXPECT_EQ(ds->CurrentObjectOID(), oids[2]);
  // Takes away the row but not the package item, which is why the same cookie can be added back
  // below.
  ds->DeleteCookie(cookies[1]);
  ds->Resync(0);
  EXPECT_EQ(Names(), (std::vector<String>{u"Delta", u"Ceta"}));
  ds->First();
  EXPECT_FALSE(ds->SeekID(oids[1]));  // in the index, but no row has its cookie
  // A failed seek leaves the cursor where it was, on Delta.
  EXPECT_EQ(ds->CurrentObjectOID(), oids[0]);
  // The row comes back at the end, at index 2 behind Delta and Ceta, and not at its former place.
  EXPECT_EQ(ds->AddCookie(cookies[1]), 2);
  ds->Resync(0);
  EXPECT_EQ(Names(), (std::vector<String>{u"Delta", u"Ceta", u"Alfa"}));
  ds->DeleteCookie(99);  // no such row: nothing

  // A posted insert adds its cookie to the package; a deleted row takes its cookie along.
  ds->Append();
  ds->FieldByName(u"Name")->SetAsString(u"Beta");
  ds->Post();
  const String added = ds->CurrentObjectOID();
  // Three items from the set-up plus the posted one. Removing and re-adding a row above did not
  // change this count.
  EXPECT_EQ(package->UsedItemCount(), 4);
  EXPECT_TRUE(ds->SeekID(added));
  ds->SetRefreshBeforeDelete(false);
  ds->Delete();
  EXPECT_EQ(package->UsedItemCount(), 3);
  EXPECT_EQ(world.Stored.count(added), 0u);
}

TEST_F(PackageDataSet, SortingAddsAMissingKeyToThePackage) {
  ds->SetAutoFill(true);
  std::vector<String> added;
  struct THooks {
    std::vector<String>* Added;
    bool Allow = true;
    bool Can() { return Allow; }
    void Add(TObject*) { Added->push_back(u"added"); }
  } hooks{&added};
  ds->OnCanAddIndex = TPmCanAddIndexEvent(&hooks, &THooks::Can);
  ds->OnAddIndex = TNotifyEvent(&hooks, &THooks::Add);
  ds->Open();
  EXPECT_TRUE(ds->SortByField(u"Name", dssDescending));  // a key the package has
  EXPECT_EQ(Names(), (std::vector<String>{u"Delta", u"Ceta", u"Alfa"}));
  EXPECT_TRUE(added.empty());
  hooks.Allow = false;
  // The veto refuses the sort as a whole: the package keeps its one key and no event is raised.
  EXPECT_FALSE(ds->SortByField(u"Qty", dssAscending));
  EXPECT_EQ(package->KeysDefinition()->GetKeyDescriptions()->Count(), 1);
  hooks.Allow = true;
  EXPECT_TRUE(ds->SortByField(u"Qty", dssAscending));
  EXPECT_EQ(added, std::vector<String>{u"added"});
  EXPECT_EQ(package->KeysDefinition()->GetKeyDescriptions()->Count(), 2);
  // Orders are counted from 1, so 2 is the key just added behind Name.
  EXPECT_EQ(ds->Collection()->GetOrder(), 2);
  EXPECT_FALSE(ds->SortByField(u"Note", dssAscending));  // no key for the field at all
}

TEST_F(PackageDataSet, WithoutAPackageOrAClass) {
  TOwned<TPmPackageDataSet> empty(New<TPmPackageDataSet>());
  EXPECT_THROW_MSG(empty->Package(), EDatabaseError, u"Package doesn't set.");
  package->BusinessObjectCLSID = TGUID{};
  // The class is cleared in the package, not in the data set, and the data set still notices: it
  // takes its class from there.
  EXPECT_FALSE(ds->CanSortField(u"Name"));  // the sorter is not asked
  // The event of a data set without a package is only stored.
  struct THooks {
    IPtr<IPmObjectSpace> Space;
    IPtr<IPmObjectSpace> Get(TObject*) { return Space; }
  } hooks{world.Space()};
  empty->SetOnGetObjectSpace(TPmOnGetObjectSpaceEvent(&hooks, &THooks::Get));
  EXPECT_EQ(empty->ObjectSpace(), world.Space());
  ds->Open();
  EXPECT_THROW(ds->SetPackage(nullptr), EDatabaseError);
}

TEST_F(PackageDataSet, CompactDataSetTakesItsKeysFromKeyNames) {
  TOwned<TPmCompactDataSet> compact(New<TPmCompactDataSet>());
  struct THooks {
    IPtr<IPmObjectSpace> Space;
    IPtr<IPmObjectSpace> Get(TObject*) { return Space; }
  } hooks{nullptr};
  compact->SetBusinessObjectCLSID(ZOZGuid::Pack(TObjectWorld::Clsid));
  // No event is attached yet, so there is no space. The failed Open must leave the data set
  // closed, because the key names are filled in and Open is called again below.
  EXPECT_THROW_MSG(compact->Open(), Exception, u"ObjectSpace is not Assigned.");
  hooks.Space = world.Space();
  compact->SetOnGetObjectSpace(TPmOnGetObjectSpaceEvent(&hooks, &THooks::Get));
  // Qty goes first on purpose: the keys must follow the order of this list.
  compact->KeyNames()->Add(u"Qty");
  compact->KeyNames()->Add(u"Name");
  compact->Open();
  IPtr<IPmKeysDefinition> keys = compact->GetKeysDefinition();
  ASSERT_EQ(keys->GetKeyDescriptions()->Count(), 2);
  EXPECT_EQ(keys->GetKeyDescriptions()->GetItem(0).GetName(), u"Qty");
  EXPECT_EQ(keys->GetKeyDescriptions()->GetItem(1).GetName(), u"Name");
  EXPECT_EQ(compact->Package()->ObjectSpace, world.Space());  // the package took the data set's space
  TStringList other;
  EXPECT_THROW(compact->SetKeyNames(&other), EDatabaseError);
  // Adding takes two steps: the package turns the OID into a cookie, and the data set makes a row
  // for that cookie.
  for (const String& oid : oids) compact->AddCookie(compact->Package()->Add(oid));
  compact->Resync(0);
  EXPECT_EQ(compact->RecordCount(), 3);
}

}  // namespace objectdataset_test

// --- Pages of unloaded rows through the backend ---

namespace objectdataset_test {

// Builds a small backend with a real table behind the fake service, opens a data set whose rows
// are bare IDs, and counts in the log how many service calls the first page costs.
TEST_F(PackageDataSet, APageOfUnloadedRowsLoadsInOneBackendBatch) {
  TCallLog log;
  IPtr<TDbSession> db(::New<TDbSession>(&log));
  db->Exec(u"CREATE TABLE WORLD (ID VARCHAR(10), NAME VARCHAR(20))");
  for (const String& oid : oids)
    db->Exec(u"INSERT INTO WORLD VALUES ('" + oid + u"', '" + world.Stored[oid][u"Name"] + u"')");
  db->Class(TObjectWorld::Clsid).SetCmdSelect(u"SELECT *{FieldNames} FROM WORLD WHERE ID = :ID");
  IPtr<TFakeService> service(::New<TFakeService>(&log, IPtr<ISession>(db.get())));
  service->CachedKeys = NewCachedKeys();
  IPtr<TFakeServicePool> pool(::New<TFakeServicePool>(&log, "pool"));
  pool->Free.push_back(IPtr<IService>(service.get()));
  // The pool has to be in place before the data set opens, since opening already loads the first
  // page.
  world.ServicePool = IPtr<IPmBackendServicePool>(pool.get());

  // Rows known by their IDs only: opening reads the first page, all three rows in one batch.
  TOwned<TPmMonikerPackage> ids(New<TPmMonikerPackage>());
  ids->BusinessObjectCLSID = TObjectWorld::Clsid;
  ids->ObjectSpace = world.Space();
  std::vector<Integer> idCookies;
  for (const String& oid : oids) idCookies.push_back(ids->Add(oid));
  TOwned<TPmPackageDataSet> rows(New<TPmPackageDataSet>());
  rows->SetPackage(ids.get());
  rows->SetAutoFill(true);
  rows->Open();

  std::vector<std::string> executes, loads;
  for (const std::string& line : log.Lines) {
    // A search from the back limited to position 0 tests whether the line starts with the prefix.
    if (line.rfind("service.Execute", 0) == 0) executes.push_back(line);
    if (line.rfind("cmd.Load", 0) == 0) loads.push_back(line);
  }
  // One call for three rows; loading row by row would give three entries here. The loads inside
  // the batch follow the order of the cookies.
  EXPECT_EQ(executes, std::vector<std::string>{"service.Execute TBatchCmd"});
  EXPECT_EQ(loads, (std::vector<std::string>{"cmd.Load " + Narrow(oids[0]), "cmd.Load " + Narrow(oids[1]),
                                             "cmd.Load " + Narrow(oids[2])}));
  for (size_t i = 0; i < idCookies.size(); ++i) {
    const IPtr<IPmBusinessMoniker>& m = ids->Item(idCookies[i])->Moniker();
    // Stops the test at the first row without values, naming its index, and keeps a null moniker
    // from being dereferenced.
    ASSERT_TRUE(m && m->GetEntityValues()) << i;
  }
  // A page already loaded is not asked for again.
  log.Lines.clear();
  IPtr<IPmDataCollection> collection = AsIntf<IPmDataCollection>(rows->Collection());
  // Asks for the same page again from its first row; the empty log below shows that loaded rows
  // cause no backend call.
  collection->Prefetch(0, PrefetchNext);
  EXPECT_EQ(rows->RecordCount(), 3);
  EXPECT_TRUE(log.Lines.empty());

  // Gives up the extra reference before closing, so the test does not keep the rows' collection
  // alive.
  collection = nullptr;
  rows->Close();
  CallThreadFinalizeProcs();
  // The world outlives this function, but the service in the pool writes to the local log by
  // pointer. Dropping the pool here, after the thread's finalizers have run, keeps it from
  // outliving that log.
  world.ServicePool = nullptr;
}

}  // namespace objectdataset_test
