// Marking rows: marking while moving, the change brackets, all/none/inverse, marking by IDs and
// the readers; the clipboard text and its permission; the mass and the single delete.
#include <algorithm>
#include <functional>
#include <memory>

#include "MultiGridFixture.h"
#include "appservices/iAppContextGlobal.h"
#include "appservices/uInteractiveACe.h"
#include "backend/support/CallLog.h"
#include "businessobjects/support/FakeHost.h"
#include "datasets/support/ItemsDataSet.h"
#include "editors/fConfirm.h"
#include "editors/uPmLabel.h"
#include "editors/uPmMemo.h"
#include "persistence/uParams.h"
#include "runtime/uError.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/PropInfo.h"
#include "sys/system/StringList.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/ctl/Input.h"

namespace {

using O = TPmMultiGridOption;

// Deleting an item can fail, or take another item away as if someone else deleted it.
class TMgSelItems : public TItemsDataSet {
 public:
  using TItemsDataSet::TItemsDataSet;
  // DoDeleteItem throws for the item with this ID before calling the base class, so the item stays
  // in the collection.
  String FailID;
  // One-shot hook, run right after the first delete that succeeds; a delete that throws does not
  // reach it and leaves it set.
  std::function<void()> AfterItemDelete;

 protected:
  void DoDeleteItem(TPmDataItem* AItem) override {
    if (AItem->GetID() == FailID) throw PmError(u"Nelze smazat");
    TItemsDataSet::DoDeleteItem(AItem);
    if (AfterItemDelete) {
      // The hook is moved out and cleared before it runs. A moved-from std::function has an
      // unspecified value, hence the explicit nullptr, and a delete made from inside the hook
      // cannot start it again.
      auto once = std::move(AfterItemDelete);
      AfterItemDelete = nullptr;
      once();
    }
  }
};

// A column exported under its field and its text field, as a roll column is.
class TMgRollLikeColumn : public TPmMultiGridColumn {
  PM_CLASS(TMgRollLikeColumn, TPmMultiGridColumn)
 public:
  using TPmMultiGridColumn::TPmMultiGridColumn;
  // Read through the published property "TextField", which ClipboardTextByteExact registers for
  // this class and unregisters at its end.
  String TextField;
};

}  // namespace

PM_CLASS_IMPL(TMgRollLikeColumn)

namespace {

// Global because the permission function is a plain function pointer and cannot reach the fixture.
// SetUp puts it back to true, as the clipboard test leaves it false.
bool gMgAllowCopy = true;
bool MgSwitchedPermission(TPmMultiGrid*, String& APath) {
  // The path is filled in whatever the answer is; on a refusal it becomes the end of the message,
  // "Nemáte oprávnění Seznam->Kopírovat".
  APath = u"Seznam->Kopírovat";
  return gMgAllowCopy;
}

class SelectionTest : public MultiGridFixture {
 public:
  void SetUp() override {
    MultiGridFixture::SetUp();
    interactive = New<TPmInteractiveACe>();
    AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext())
        ->RegisterExtension(IPmInteractiveACe::IID, interactive.get());
    dialogs = std::make_unique<TFakeDialogs>(log);
    // The format settings are global, so they are saved here and put back in TearDown. The
    // clipboard test compares numbers such as "1 234,50" exactly and needs these separators
    // whatever the locale.
    fs = FormatSettings();
    FormatSettings().DecimalSeparator = u',';
    FormatSettings().ThousandSeparator = u' ';
    SetMultiGridCopyPermissionFunc(&MgSwitchedPermission);
    gMgAllowCopy = true;
  }
  void TearDown() override {
    SetMultiGridCopyPermissionFunc(nullptr);
    FormatSettings() = fs;
    // Users go before what they use: the grid shows the source and the source points to the data
    // set. FreeAndNil also copes with the pointers that a test has already freed and nulled.
    FreeAndNil(grid);
    FreeAndNil(source);
    FreeAndNil(items);
    dialogs.reset();
    AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext())
        ->UnregisterExtension(IPmInteractiveACe::IID, true);
    MultiGridFixture::TearDown();
  }
  // Items "01" .. "NN" with a Code field, under a multi-select grid.
  void MakeItems(Integer ARows = 10) {
    items = New<TMgSelItems>();
    items->Describe(u"Code", dtString, 10);
    for (Integer i = 1; i <= ARows; ++i) items->AddRow(Id(i), {{u"Code", Variant(Id(i))}});
    items->Open();
    source = New<TDataSource>(nullptr);
    source->SetDataSet(items);
    MakeGrid();
    grid->SetOptions(grid->Options() | MGOpt(O::goMultiSelect));
  }
  IPtr<IPmContext> NoContext(TObject*) { return nullptr; }
  // Padding to two digits makes text order equal number order up to 99: 3 gives "03", which sorts
  // before "10". Marked relies on this when it sorts strings.
  static String Id(Integer i) { return i < 10 ? u"0" + IntToStr(i) : IntToStr(i); }
  static std::string Narrow(const String& s) { return StringToUTF8(s); }
  // The marks by ID (data data set) or Id field (other data sets), sorted: "03 04".
  std::string Marked() {
    std::vector<std::string> ids;
    TPmMultiGrid::TPmBookmarkList* marks = grid->SelectedRows();
    TDataSet* set = source->DataSet();
    for (Integer i = 0; i < marks->Count(); ++i) {
      // The items pointer chooses the way to read a mark. It is null when the grid stands on the
      // plain data set of MakeData, whose rows are told apart by the Id field.
      if (items) {
        ids.push_back(Narrow(grid->GetSelectedDataItem(i)->GetID()));
      } else {
        // Reading the field means moving to the marked record, so the position is kept and
        // restored for each mark. Otherwise a check of RecNo after Marked would see the last mark
        // instead of the current row.
        const TBookmark keep = set->GetBookmark();
        set->GotoBookmark(marks->GetItem(i));
        ids.push_back(Narrow(Id(set->FieldByName(u"Id")->AsInteger())));
        set->GotoBookmark(keep);
      }
    }
    std::sort(ids.begin(), ids.end());
    std::string out;
    for (const std::string& id : ids) out += (out.empty() ? "" : " ") + id;
    return out;
  }
  // ARecNo counts from 1: GoTo(5) goes to the first record and moves on by 4.
  void GoTo(Integer ARecNo) {
    source->DataSet()->First();
    source->DataSet()->MoveBy(ARecNo - 1);
  }
  // IDs in collection order, not sorted, so the result shows what a delete left and in which
  // order.
  std::string Rows() {
    std::string out;
    for (Integer i = 0; i < items->Collection()->GetCount(); ++i)
      out += (out.empty() ? "" : " ") + Narrow(items->Collection()->GetItem(i)->GetID());
    return out;
  }
  // Picks the logged lines that start with the prefix and keeps what follows the first " | ", so
  // that tests compare only the text of a box and not its title.
  std::vector<std::string> Lines(const char* prefix) {
    std::vector<std::string> out;
    for (const std::string& line : log.Lines)
      if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(line.find(" | ") + 3));
    return out;
  }
  // Turns a key name into the grid call or data set move it stands for; no key event is sent. A
  // name not listed here does nothing, so a misspelt one shows only as a wrong result.
  void Key(const char* AKey) {
    const std::string k = AKey;
    const bool down = k.find("Down") != std::string::npos;
    // A page is the number of records the grid's data link buffers, so it depends on the grid's
    // size and is not a constant of the test.
    const Integer page = grid->DataLink()->BufferCount();
    if (k == "S+Down" || k == "S+Up") grid->MoveAndMark(true, down ? 1 : -1, 2, true, ssShift);
    if (k == "SC+Down" || k == "SC+Up") grid->MoveAndMark(true, down ? 1 : -1, 1, false, ssShift | ssCtrl);
    if (k == "SC+PgDown") grid->MoveAndMark(true, page, 1, true, ssShift | ssCtrl);
    if (k == "Ins") grid->MoveAndMark(true, 1, 1, false, 0);
    // A plain move goes through the data set, and the grid is then told of it, which moves the
    // anchor for the next Shift run.
    if (k == "Down" || k == "Up") {
      source->DataSet()->MoveBy(down ? 1 : -1);
      grid->UpdateSelectionAfterMove();
    }
  }
  void AfterDelete(TObject*) { ++afterDeletes; }
  Integer afterDeletes = 0;
  TMgSelItems* items = nullptr;
  IPtr<IPmInteractiveACe> interactive;
  // Declared before dialogs, which is built on it, so that it is destroyed after it.
  TCallLog log;
  std::unique_ptr<TFakeDialogs> dialogs;
  TFormatSettings fs;
};

// One run of keys: start and current are record numbers from 1, premarked lists the rows marked
// beforehand, and marked is the expected result in the format of Marked.
struct MgMoveCase {
  const char* name;
  Integer start;
  std::vector<Integer> premarked;
  std::vector<const char*> keys;
  const char* marked;
  Integer current;
};

// Shift+Down takes in the row it lands on: three presses from 5 mark 5 to 8. Started on a marked
// row it unmarks instead, so 5, 6, 7 end empty. Shift+Ctrl+Down inverts only the rows it leaves:
// with 6 marked, two presses from 5 mark 5, unmark 6 and stop on an untouched 7. In the anchor
// case row 4 is passed by plain moves and stays unmarked. The empty result and 0 of the Page Down
// case are replaced in the test, as they depend on the page.
const std::vector<MgMoveCase> kMgMoveCases = {
    {"three Shift+Down", 5, {}, {"S+Down", "S+Down", "S+Down"}, "05 06 07 08", 8},
    {"and one Shift+Up", 5, {}, {"S+Down", "S+Down", "S+Down", "S+Up"}, "05 06 07", 7},
    {"a run from a marked row unmarks", 5, {5, 6, 7}, {"S+Down", "S+Down"}, "", 7},
    {"Insert", 5, {}, {"Ins", "Ins"}, "05 06", 7},
    {"Shift+Ctrl+Down", 5, {6}, {"SC+Down", "SC+Down"}, "05", 7},
    {"Shift+Ctrl+Page Down", 2, {4}, {"SC+PgDown"}, "", 0},
    {"a plain move keeps the marks and moves the anchor", 2, {},
     {"S+Down", "Down", "Down", "S+Down"}, "02 03 05 06", 6},
    {"clamped at the end", 9, {}, {"S+Down", "S+Down", "S+Down"}, "09 10", 10},
};

}  // namespace

TEST_F(SelectionTest, MoveAndMarkOverTheDataDataSetAndAWalkedDataSet) {
  for (bool walked : {false, true}) {
    for (const MgMoveCase& c : kMgMoveCases) {
      SCOPED_TRACE(std::string(c.name) + (walked ? " (walked)" : ""));
      if (walked) {
        MakeData(10);
        MakeGrid();
        grid->SetOptions(grid->Options() | MGOpt(O::goMultiSelect));
      } else {
        MakeItems(10);
      }
      for (Integer r : c.premarked) {
        GoTo(r);
        grid->SelectedRows()->SetCurrentRowSelected(true);
      }
      GoTo(c.start);
      // Premarking moved the current row about, so the anchor is set again on the start row before
      // the first key.
      grid->UpdateSelectionAfterMove();
      for (const char* k : c.keys) Key(k);
      std::string expected = c.marked;
      Integer current = c.current;
      if (std::string(c.name) == "Shift+Ctrl+Page Down") {
        // Every record from the old current one to the new one inverted.
        const Integer page = grid->DataLink()->BufferCount();
        // With a page of 4, for example, the move ends on min(10, 2 + 4) = 6. Rows 2 to 6 are
        // inverted, and 4, marked beforehand, drops out: "02 03 05 06".
        current = std::min(10, 2 + page);
        expected.clear();
        for (Integer r = 2; r <= current; ++r)
          if (r != 4) expected += (expected.empty() ? "" : " ") + Narrow(Id(r));
      }
      EXPECT_EQ(Marked(), expected);
      EXPECT_EQ(source->DataSet()->RecNo(), current);
      // Freed inside the loop because the next case builds everything anew. The nulled items
      // pointer also matters: Marked would otherwise read the walked data set as a data data set.
      FreeAndNil(grid);
      FreeAndNil(source);
      FreeAndNil(items);
      FreeAndNil(ds);
    }
  }
}

TEST_F(SelectionTest, BracketsAllNoneInverseAndThePanelCounts) {
  MakeItems(5);
  // The brackets nest, so two Begins take two Ends. A third End has no Begin to match and must
  // assert.
  grid->BeginSelectedRowsChange();
  grid->BeginSelectedRowsChange();
  grid->EndSelectedRowsChange();
  grid->EndSelectedRowsChange();
  EXPECT_THROW(grid->EndSelectedRowsChange(), EAssertionFailed);

  EXPECT_EQ(grid->SelectRows(u"01;03;05"), 3);
  grid->InvertSelectedRows();
  EXPECT_EQ(Marked(), "02 04");
  grid->SelectAll();
  EXPECT_EQ(Marked(), "01 02 03 04 05");
  grid->UnselectAll();
  EXPECT_EQ(Marked(), "");
  // Without multi-select the user operations do nothing.
  grid->SetOptions(grid->Options() & ~MGOpt(O::goMultiSelect));
  // The marks were cleared just before, so an empty result here shows that SelectAll added none.
  grid->SelectAll();
  EXPECT_EQ(Marked(), "");
}

TEST_F(SelectionTest, SelectRowsByTextsAndParameters) {
  // Empty and blank parts between semicolons are skipped, and so are IDs that no row has: of
  // "99;04;x" only "04" is marked.
  struct Case {
    const char* text;
    const char* marked;
  } cases[] = {
      {"01;;02", "01 02"},
      {"01; ;02", "01 02"},
      {";;03;", "03"},
      {"99;04;x", "04"},
      {"", ""},
      {";", ""},
  };
  MakeItems(6);
  for (const Case& c : cases) {
    grid->UnselectAll();
    grid->SelectRows(UTF8ToString(c.text));
    EXPECT_EQ(Marked(), c.marked) << c.text;
  }
  grid->UnselectAll();
  TOwned<TPmParameters> p(New<TPmParameters>());
  for (const Char* id : {u"05", u"02", u"77"}) p->NewFromDataType(dtString, String())->SetAsString(id);
  // Three IDs are given, but "77" has no row, so the count is of rows found, not of parameters.
  EXPECT_EQ(grid->SelectRows(p.get()), 2);
  EXPECT_EQ(Marked(), "02 05");
  TOwned<TPmParameters> one(New<TPmParameters>());
  one->NewFromDataType(dtString, String())->SetAsString(u"05");
  EXPECT_EQ(grid->UnSelectRows(one.get()), 1);
  EXPECT_EQ(Marked(), "02");
  TOwned<TPmParameters> none(New<TPmParameters>());
  // An empty parameter list marks nothing here, while SelectRowsInCommonDataSet below takes the
  // same list as no condition and marks all 6 rows.
  EXPECT_EQ(grid->SelectRows(none.get()), 0);
  // Walking: the IDs must match exactly; an empty tree marks all.
  grid->UnselectAll();
  EXPECT_EQ(grid->SelectRowsInCommonDataSet(TPmMultiGrid::hsAll, p.get()), 2);
  EXPECT_EQ(Marked(), "02 05");
  // Six rows with two marked: the inversion leaves the other four marked, and that is the number
  // returned.
  EXPECT_EQ(grid->SelectRowsInCommonDataSet(TPmMultiGrid::hsInverse, nullptr), 4);
  EXPECT_EQ(Marked(), "01 03 04 06");
  EXPECT_EQ(grid->SelectRowsInCommonDataSet(TPmMultiGrid::hsAll, none.get()), 6);
}

TEST_F(SelectionTest, ReadersInCollectionAndMarkOrder) {
  MakeItems(6);
  GoTo(3);
  TOwned<TStringList> ids(New<TStringList>());
  grid->FillSortedStringsFromSelectedRows(ids.get());
  EXPECT_EQ(ids->CommaText(), u"03");  // nothing marked: the current item
  // With false there is no falling back to the current item. The empty list also shows that the
  // "03" from the call before was cleared.
  grid->FillListFromSelectedRows(ids.get(), false);
  EXPECT_EQ(ids->Count(), 0);
  // Marked out of order on purpose: the sorted readers must give collection order, 01, 04, 05. For
  // the unsorted reader only the count is checked.
  grid->SelectRows(u"05;01;04");
  grid->FillSortedStringsFromSelectedRows(ids.get());
  EXPECT_EQ(ids->CommaText(), u"01,04,05");
  grid->FillStringsFromSelectedRows(ids.get());
  EXPECT_EQ(ids->Count(), 3);
  IPtr<IPmDataItemList> list = CFxDataItemListFactory::New();
  grid->FillSortedListFromSelectedRows(list);
  ASSERT_EQ(list->GetCount(), 3);
  EXPECT_EQ(list->GetItem(2)->GetID(), u"05");
  // Indexes count from 0, so 3 is one past the last of the three marks and gives null instead of
  // failing.
  EXPECT_EQ(grid->GetSelectedDataItem(3), nullptr);
  // The cast picks the TStrings overload, as a bare nullptr would not say which one is meant.
  EXPECT_THROW(grid->FillListFromSelectedRows(static_cast<TStrings*>(nullptr), true), EAssertionFailed);
}

TEST_F(SelectionTest, ClipboardTextByteExact) {
  RegisterPublishedProperties(TMgRollLikeColumn::StaticClass(),
                              {PublishedProperty<TMgRollLikeColumn>(
                                  u"TextField", [](const TMgRollLikeColumn* c) { return c->TextField; },
                                  [](TMgRollLikeColumn* c, const String& v) { c->TextField = v; })});
  items = New<TMgSelItems>();
  items->Describe(u"Kod", dtString, 10);
  items->Describe(u"Cena", dtFloat);
  items->Describe(u"Datum", dtDateTime);
  // Covers the edge cases of the text: the quote inside A"B is doubled within the quoted value,
  // 12.5 follows the display format as 12,50, and a date of 0.0 comes out as an empty cell without
  // quotes.
  items->AddRow(u"R000000001", {{u"Kod", Variant(String(u"A\"B"))}, {u"Cena", Variant(12.5)}, {u"Datum", Variant(TDateTime(0.0))}});
  // Day 45322 is 31 January 2024, and 1234.5 is large enough to need the thousand separator.
  items->AddRow(u"R000000002", {{u"Kod", Variant(String(u"Bara"))}, {u"Cena", Variant(1234.5)}, {u"Datum", Variant(TDateTime(45322.0))}});
  items->AddRow(u"R000000003", {{u"Kod", Variant(String(u"C"))}, {u"Cena", Variant(7.0)}, {u"Datum", Variant(TDateTime(0.0))}});
  items->Open();
  static_cast<TNumericField*>(items->FieldByName(u"Cena"))->SetDisplayFormat(u"#,##0.00");
  static_cast<TDateTimeField*>(items->FieldByName(u"Datum"))->SetDisplayFormat(u"d.m.yyyy");
  source = New<TDataSource>(nullptr);
  source->SetDataSet(items);
  MakeGrid();
  grid->SetOptions(grid->Options() | MGOpt(O::goMultiSelect));
  AddColumn(u"A", 0, 0, 0, u"Kod")->SetCaption(u"Kód");
  AddColumn(u"B", 0, 0, 1, u"Cena")->SetCaption(u"Cena");
  AddColumn(u"C", 0, 0, 2, u"Kod")->SetCaption(u"Kód znovu");  // same key: left out
  AddColumn(u"D", 0, 1, 0, u"Datum")->SetCaption(u"Datum");
  // Shows the same field as column A, yet it is exported, because its text field makes its key a
  // different one.
  auto* roll = New<TMgRollLikeColumn>(form);
  roll->SetName(u"E");
  roll->SetLine(1);
  roll->SetOrder(1);
  roll->SetFieldName(u"Kod");
  roll->TextField = u"Name";
  roll->SetCaption(u"Kód.Název");
  grid->AddColumn(roll);
  AddColumn(u"F", 0, 1, 2)->SetCaption(u"Bez pole");  // no field: left out
  driver->PumpUntilIdle();

  // Nothing marked: the header and the current record.
  grid->SaveSelectedRowsToClipboard();
  EXPECT_EQ(StringToUTF8(Clipboard()->AsText()),
            "Kód\tCena\tDatum\tKód.Název\r\n\"A\"\"B\"\t12,50\t\t\"A\"\"B\"\r\n");
  // Marked as 3, then 2, but the text must list them in data set order, "Bara" before "C". The
  // current record, moved to the last one, must stay there after the copying.
  grid->SelectRows(u"R000000003;R000000002");
  items->Last();
  grid->SaveSelectedRowsToClipboard();
  EXPECT_EQ(StringToUTF8(Clipboard()->AsText()),
            "Kód\tCena\tDatum\tKód.Název\r\n\"Bara\"\t1 234,50\t\"31.1.2024\"\t\"Bara\"\r\n\"C\"\t7,00\t\t\"C\"\r\n");
  EXPECT_EQ(items->RecNo(), 3);
  // Refused: a message and nothing copied.
  Clipboard()->SetAsText(u"before");
  gMgAllowCopy = false;
  grid->SaveSelectedRowsToClipboard();
  EXPECT_EQ(Clipboard()->AsText(), u"before");
  EXPECT_EQ(Lines("box.Message"), std::vector<std::string>{"Nemáte oprávnění Seznam->Kopírovat"});
  // The registration belongs to the class, not to the grid, so it would outlast this test.
  UnregisterPublishedProperties(TMgRollLikeColumn::StaticClass());
}

// The grid's own check: a grid with no session, or whose session gives no context to ask in,
// copies without asking and without a message.
TEST_F(SelectionTest, WithoutAContextTheListIsCopied) {
  items = New<TMgSelItems>();
  items->Describe(u"Kod", dtString, 10);
  items->AddRow(u"R000000001", {{u"Kod", Variant(String(u"A"))}});
  items->Open();
  source = New<TDataSource>(nullptr);
  source->SetDataSet(items);
  MakeGrid();
  AddColumn(u"A", 0, 0, 0, u"Kod")->SetCaption(u"Kód");
  driver->PumpUntilIdle();
  // Removes the function set in SetUp, so that the grid's own check decides.
  SetMultiGridCopyPermissionFunc(nullptr);
  for (bool session : {false, true}) {
    SCOPED_TRACE(session ? "session without context" : "no session");
    // TEST_F derives a class of its own from SelectionTest; the cast gives the event the type that
    // NoContext belongs to.
    grid->OnGetContext = session ? TPmOnGetContextEvent{static_cast<SelectionTest*>(this), &SelectionTest::NoContext}
                                 : TPmOnGetContextEvent{};
    // Reset in both passes; otherwise the text copied in the first would hide a second pass that
    // copied nothing.
    Clipboard()->SetAsText(u"before");
    grid->SaveSelectedRowsToClipboard();
    EXPECT_EQ(StringToUTF8(Clipboard()->AsText()), "Kód\r\n\"A\"\r\n");
    EXPECT_TRUE(Lines("box.Message").empty());
  }
}

TEST_F(SelectionTest, MassDeleteWithAFailingAndAVanishedRecord) {
  MakeItems(6);
  items->FailID = u"02";
  // Deleting "01" takes "05" away, as if someone else deleted it meanwhile.
  items->AfterItemDelete = [this] { items->Collection()->Remove(items->Collection()->GetItemFromMemory(u"05")); };
  // The run goes: "01" is deleted and takes "05" with it, "02" throws, "05" is found gone, "06" is
  // deleted. That makes two deleted and two warnings, though the question still speaks of four.
  grid->SelectRows(u"01;02;05;06");
  grid->OnAfterDelete = TNotifyEvent(static_cast<SelectionTest*>(this), &SelectionTest::AfterDelete);
  // Set up before DoDelete, which opens the result form modally, so the handler has to be waiting
  // to check and close it.
  driver->ExpectModal(u"TPmConfirmationResultMessageForm", [](TGuiDriver&, TCustomForm* f) {
    auto* form = dynamic_cast<TPmConfirmationResultMessageForm*>(f);
    ASSERT_TRUE(form);
    EXPECT_EQ(f->Caption(), u"Upozornění");
    EXPECT_EQ(form->ResultLabel()->Caption(), u"Počet smazaných záznamů: 2");
    EXPECT_EQ(form->WarningsMemo()->Text(), u"- Nelze smazat\r\n- Záznam mezitím smazaný jinde: 1\r\n");
    f->SetModalResult(1);
  });
  grid->DoDelete();
  driver->Finish();
  EXPECT_TRUE(driver->Failures().empty());
  EXPECT_EQ(Rows(), "02 03 04");
  EXPECT_EQ(Marked(), "02");  // the failed one stays marked, the vanished one is not
  EXPECT_EQ(Lines("box.Question"), std::vector<std::string>{"Opravdu chcete vymazat 4 označené záznamy?"});
  EXPECT_EQ(Lines("box.Message"), std::vector<std::string>{"Byly vymazány 2 záznamy."});
  // The event comes once for the whole run, not once per deleted record.
  EXPECT_EQ(afterDeletes, 1);
  // The run must leave no validation handler behind on the data set.
  EXPECT_FALSE(items->OnValidateDelete);
}

TEST_F(SelectionTest, CancelStopsTheRunAndTheSingleDelete) {
  MakeItems(5);
  // Item counts from 0, so 1 and 2 are the records "02" and "03"; these two ask for a confirmation
  // of their own.
  for (Integer i : {1, 2}) {
    items->Item(i)->DeleteAllowed = false;
    items->Item(i)->DeleteMsg = u"Záznam má vazby.";
  }
  grid->SelectRows(u"01;02;03;04");
  // "02": Yes, "03": Cancel; "04" is not tried and stays marked.
  for (Integer answer : {6, 2})
    driver->ExpectModal(u"TPmConfirmationMessageForm", [answer](TGuiDriver&, TCustomForm* f) {
      // The answer is captured by value, since the handler runs during DoDelete, after the loop
      // has ended.
      f->SetModalResult(answer);
    });
  // The result form is expected even though the run is cancelled, because "01" and "02" are
  // already deleted by then.
  driver->ExpectModal(u"TPmConfirmationResultMessageForm", [](TGuiDriver&, TCustomForm* f) { f->SetModalResult(1); });
  grid->DoDelete();
  driver->Finish();
  EXPECT_TRUE(driver->Failures().empty());
  EXPECT_EQ(Rows(), "03 04 05");
  EXPECT_EQ(Marked(), "03 04");

  // Single: No keeps the record, Yes deletes it; a read-only grid asks nothing.
  grid->UnselectAll();
  // The third of the remaining records is "05", the one missing after the Yes.
  GoTo(3);
  log.Lines.clear();
  // Only one answer is queued, 7 for No, so it serves the first DoDelete alone; the second one
  // deletes the record.
  dialogs->Answers = {7};
  grid->DoDelete();
  EXPECT_EQ(Rows(), "03 04 05");
  grid->DoDelete();
  EXPECT_EQ(Rows(), "03 04");
  EXPECT_EQ(Lines("box.Question"), std::vector<std::string>(2, "Opravdu chcete vymazat aktuální záznam?"));
  grid->SetReadOnly(true);
  grid->DoDelete();
  // Still the two questions from before, so the read-only grid added none.
  EXPECT_EQ(Lines("box.Question").size(), 2u);
}
