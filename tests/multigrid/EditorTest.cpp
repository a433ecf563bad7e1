// The in-place editor: styles per column, the pick list, the checks of typed numbers, the
// thousands grouping, date keys, clipboard and undo, the suggestion timer of roll columns,
// and a form edited cell by cell through the input path.
#include <cmath>
#include <string>

#include "MultiGridFixture.h"
#include "common/GoldenPng.h"
#include "editors/uNCLPopupWindow.h"
#include "editors/uPmCustRollComboEdit.h"
#include "frames/SiteStubs.h"
#include "multigrid/uPmMultiGridEditor.h"
#include "persistence/uParams.h"
#include "runtime/iZOZDateTime.h"
#include "sys/data/DataSet.h"
#include "sys/system/DateUtils.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/win/WinApi.h"

namespace {

using O = TPmMultiGridOption;
using MGStyle = TPmEditStyle;

// Drives the in-place editor over one grid with a name and an amount column, mostly through
// simulated keys, text, clipboard and time, and checks the outcome in the editor's text, the
// grid's pending text or the data field. Text goes from the editor to the grid's pending text and
// from there to the field when Enter or a loss of focus writes it. The fake date column, roll and
// popup record the calls they get, so a test can see where a key or a refill went. Build comes
// first in each test, because the column pointers are null until then.
class MGEditorTest : public MultiGridFixture {
 public:
  // Focus is given only once both columns exist, and the queue is pumped again so that the effects
  // of the focus are done before a test sends keys. The width of 90 matters later: the test that
  // drags the header edge by 15 expects 105.
  void Build(Integer rows = 3) {
    MakeData(rows);
    MakeGrid();
    name = AddColumn(u"CName", 0, 0, 0, u"Name");
    name->SetWidth(90);
    amount = AddColumn(u"CAmount", 0, 0, 1, u"Amount");
    amount->SetWidth(120);
    driver->PumpUntilIdle();
    grid->SetFocus();
    driver->PumpUntilIdle();
  }
  TPmMultiGridColumn *name = nullptr, *amount = nullptr;
};

// A date column as the typed columns make it: its calendar is a flag, applied dates are kept.
class TMGFakeDateColumn : public TPmMultiGridColumn, public IPmInplaceDateColumn {
 public:
  using TPmMultiGridColumn::TPmMultiGridColumn;
  // Stands for the calendar being dropped down. While it is true the editor hands the arrow keys
  // to DatePopupKeyDown; DatePopupAccept clears it.
  bool Open = false;
  std::vector<TDateTime> Applied;
  std::vector<Word> CalendarKeys;
  bool DatePopupVisible() override { return Open; }
  void DatePopupKeyDown(Word& Key, TShiftState) override { CalendarKeys.push_back(Key); }
  void DatePopupKeyPress(Char&) override {}
  void DatePopupAccept() override { Open = false; }
  // Writes the field as well as the log, so the next date key steps from the date just applied and
  // not from the one the record began with.
  void ApplyDate(TDateTime ADate) override {
    Applied.push_back(ADate);
    Field()->SetAsDateTime(ADate);
  }
};

// A roll whose suggestions are the texts starting with what is typed.
class TMGFakeRoll : public TImplements<TInterfacedObject, TSiteStub<IPmRoll>> {
 public:
  std::vector<String> Names{u"Alfa", u"Beta", u"Betonka"};
  // Counts the ConfigWhisperer calls; the suggestion test expects exactly one after the first
  // typed letter.
  Integer Configured = 0;
  bool HasWhisperer() override { return true; }
  bool HasOnlyAutoCompleteDataSource() override { return false; }
  void ConfigWhisperer(const String&, TPmParameters*) override { ++Configured; }
  // The names that start with the text; a record's ID is its first letter nine times and its number.
  IPtr<IPmWhispererItems> GetWhispererItems(const String& AValue, bool, const IPtr<IPmBusinessObject>&) override {
    // The match is case-sensitive and an empty text gives an empty list. The number in the ID is
    // the place in Names counted from 1, not the place among the matches: "B" gives BBBBBBBBB2 and
    // BBBBBBBBB3, "Al" gives AAAAAAAAA1. A name shorter than the text cannot match, since substr
    // stops at its end.
    IPtr<IPmWhispererItems> items(New<TPmWhispererItems>());
    for (size_t i = 0; i < Names.size(); ++i)
      if (!AValue.empty() && Names[i].substr(0, AValue.size()) == AValue)
        items->Add(IPtr<IPmWhispererItem>(New<TPmWhispererItemAutoComplete>(
            String(9, Names[i][0]) + IntToStr(static_cast<Integer>(i) + 1), Names[i], u"")));
    return items;
  }
};

// The suggestion list stand-in: it counts refills and shows the matching names.
class TMGFakePopup : public TImplements<TNCLPopupWindow, IPmRollComboEditPopup, IPmWhispererPopupItems,
                                        IPmOnGetRollEventInjection, IPmOnSetTextToEditEventInjection> {
 public:
  explicit TMGFakePopup(TComponent* AOwner) : TImplements(AOwner) {}
  // Not owned. MGCreatePopup sets it right after construction, and UpdateWhisperer reads it for
  // every text that is not empty.
  TMGFakeRoll* Roll = nullptr;
  std::vector<String> Shown;
  // Counts only updates with some text; a blank one returns before the count.
  Integer Refills = 0;
  TPmOnGetRollEvent GetRollEvent;
  // The old names are dropped before the check for a blank text, so a blank update leaves nothing
  // behind from the last one. The result tells whether any name matched: "Be" leaves Beta and
  // Betonka, "Beto" only Betonka.
  bool UpdateWhisperer(const String& AText, const IPtr<IPmBusinessObject>&) override {
    Shown.clear();
    if (AText.empty()) return false;
    ++Refills;
    for (const String& n : Roll->Names)
      if (n.substr(0, AText.size()) == AText) Shown.push_back(n);
    return !Shown.empty();
  }
  void StartUpdateWhisperer() override {}
  void StopUpdateWhisperer() override {}
  Integer WhispererItemCount() override { return static_cast<Integer>(Shown.size()); }
  void SetOnGetRollEvent(const TPmOnGetRollEvent& AValue) override { GetRollEvent = AValue; }
  void SetOnSetTextToEditEvent(const TPmOnSetTextToEditEvent&) override {}
  IPtr<IInterface> GetValue() override { return nullptr; }
  void SetValue(IInterface*) override {}
};

class TMGFakeRollColumn : public TPmMultiGridColumn, public IPmInplaceRollColumn {
 public:
  using TPmMultiGridColumn::TPmMultiGridColumn;
  // A counted reference, so the roll lives at least as long as the column that offers it.
  IPtr<IPmRoll> Roll;
  IPtr<IPmRoll> GetRoll() override { return Roll; }
  void FillWhispererParams(TPmParameters* AParams) override {
    AParams->GetOrCreateParam(dtString, u"_TextField")->SetAsString(u"Name");
  }
};

// The creation hook receives nothing but the owner, so these two carry the rest: the roll goes in
// through gMGRoll and the new popup comes out through gMGPopup. Neither owns its object, and the
// test sets both back to null when it is done.
TMGFakePopup* gMGPopup = nullptr;
TMGFakeRoll* gMGRoll = nullptr;
// Takes the roll as gMGRoll stands at this moment, so the test must set it before the first
// keystroke that creates the popup.
TNCLPopupWindow* MGCreatePopup(TComponent* AOwner) {
  gMGPopup = New<TMGFakePopup>(AOwner);
  gMGPopup->Roll = gMGRoll;
  return gMGPopup;
}

}  // namespace

TEST_F(MGEditorTest, StyleFollowsTheColumnsButtonStyleAndKind) {
  Build();
  struct Case {
    TPmColumnButtonStyle button;
    TPmGridColumtKind kind;
    MGStyle style;
    bool buttonShown;
  };
  // With cbsAuto the kind decides: text is plain, user gets the ellipsis, lookup and combo get the
  // list. Any other button style here overrides the kind, as the last two rows show: an ellipsis
  // on a text column and no button on a lookup column.
  const Case cases[] = {{cbsAuto, ckText, MGStyle::esSimple, false},     {cbsAuto, ckUser, MGStyle::esEllipsis, true},
                        {cbsAuto, ckLookup, MGStyle::esPickList, true},  {cbsAuto, ckCombo, MGStyle::esPickList, true},
                        {cbsEllipsis, ckText, MGStyle::esEllipsis, true}, {cbsNone, ckLookup, MGStyle::esSimple, false}};
  for (const Case& c : cases) {
    // Edit mode is switched off first so that EditOn opens the editor anew with the button style
    // and kind of this case, not with those of the case before.
    grid->SetEditMode(false);
    name->SetButtonStyle(c.button);
    name->SetKind(c.kind);
    TPmInplaceEdit* edit = EditOn(name);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->EditStyle(), c.style) << c.button << "/" << c.kind;
    EXPECT_EQ(edit->Button()->Visible(), c.buttonShown) << c.button << "/" << c.kind;
    EXPECT_EQ(edit->Text(), u"row 1");
  }
  // The editor lies over the cell.
  TPmInplaceEdit* edit = grid->InplaceEdit();
  // RowCellsRect counts display rows, header included, so data row 0 has to go through DisplayRow
  // first. The column's Left is relative to the cells, hence the sum below.
  const TRect cells = grid->RowCellsRect(grid->DisplayRow(0));
  EXPECT_EQ(edit->Left(), cells.Left + name->Left());
  EXPECT_EQ(edit->Width(), name->Width());
  // Without a column the editor is empty.
  grid->SetEditMode(false);
  // With both columns hidden there is none left to edit. The editor object outlives the edit mode,
  // so UpdateContents can still be called on it.
  name->SetVisible(false);
  amount->SetVisible(false);
  edit->UpdateContents();
  EXPECT_EQ(edit->Text(), u"");
  EXPECT_EQ(edit->MaxLength(), 0);
}

TEST_F(MGEditorTest, PickListHeightFollowsItemsAndDropDownRows) {
  Build();
  name->SetKind(ckLookup);
  for (const char16_t* s : {u"Praha", u"Brno", u"Ostrava"}) name->PickList()->Add(s);
  TPmInplaceEdit* edit = EditOn(name);
  edit->DropDown(false);
  ASSERT_TRUE(edit->ListVisible());
  // The height follows the items while they are few: three of them give 3 * 11 + 4 = 37.
  EXPECT_EQ(edit->PickList()->Height(), 3 * 11 + 4);
  edit->CloseList(false);
  EXPECT_FALSE(edit->ListVisible());
  // Added while the list is closed; the next DropDown takes them in. There are 20 items now, but
  // the height stops at seven rows, 7 * 11 + 4 = 81.
  for (Integer i = 0; i < 17; ++i) name->PickList()->Add(u"x" + IntToStr(i));
  edit->DropDown(false);
  EXPECT_EQ(edit->PickList()->Height(), 7 * 11 + 4);
  // Alt+Down closes it accepting the selected item.
  edit->PickList()->SetItemIndex(1);
  driver->PressKey(VK_DOWN, ssAlt);
  EXPECT_FALSE(edit->ListVisible());
  EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), u"Brno");
}

TEST_F(MGEditorTest, PickListSearchesWhatIsTypedWithinTwoSeconds) {
  Build();
  name->SetKind(ckLookup);
  for (const char16_t* s : {u"Praha", u"Brno", u"Bratislava", u"Plzeň"}) name->PickList()->Add(s);
  TPmInplaceEdit* edit = EditOn(name);
  edit->DropDown(false);
  TPmPopupListbox* list = edit->PickList();
  // The list must set the key to zero, which marks it as handled, for each character typed through
  // here.
  auto type = [&](Char ch) {
    Char k = ch;
    list->KeyPress(k);
    EXPECT_EQ(k, 0);
  };
  type(u'B');
  type(u'r');
  type(u'a');
  // The three letters are searched as one text: "Br" would stop at Brno, index 1, while "Bra" goes
  // on to Bratislava, index 2.
  EXPECT_EQ(list->ItemIndex(), 2);
  // Just over the two seconds, so the next letter starts a new search. Had the old text been kept,
  // "BraP" would match no item and Praha would not be selected.
  driver->AdvanceTime(2100);
  type(u'P');
  EXPECT_EQ(list->SearchText(), u"P");
  EXPECT_EQ(list->ItemIndex(), 0);
  // No time passes between these, so they all extend the same search: "P" and 40 more letters
  // would make 41, but the text is held at 32.
  for (Integer i = 0; i < 40; ++i) type(u'x');
  EXPECT_EQ(list->SearchText().size(), 32u);
  // Escape empties the search text at once, without waiting for the time to run out.
  Char esc = 27;
  list->KeyPress(esc);
  EXPECT_EQ(list->SearchText(), u"");
}

TEST_F(MGEditorTest, TypedNumbersRespectDecimalsAndBounds) {
  Build();
  struct TSink : TObject {
    double Low = 0, High = 100;
    bool Bounds = false;
    void Decimals(TObject*, TPmMultiGridCustomColumn*&, Integer& d) { d = 2; }
    void Boundary(TObject*, TPmMultiGridCustomColumn*&, double& lo, double& hi) {
      lo = Low;
      hi = High;
    }
  } sink;
  grid->OnGetCellDecimalPlaces = TPmGetCellDecimalPlacesEvent(&sink, &TSink::Decimals);
  TPmInplaceEdit* edit = EditOn(amount);
  ASSERT_EQ(edit->DecimalPlaces(), 2);
  // Read from the format settings, so the test holds with whatever decimal separator is in force.
  const Char sep = ZOZFormatSettings::New().DecimalSeparator;
  edit->SelectAll();
  // A refused character shows as one beep and an unchanged text, so the beeps are counted from
  // here. With two decimals allowed, the digits up to 1.25 pass in silence, the 6 would be a third
  // decimal and beeps, and so does the letter.
  const Integer beeps = driver->Beeps();
  driver->TypeText(u"1");
  driver->TypeText(String(1, sep));
  driver->TypeText(u"25");
  EXPECT_EQ(driver->Beeps(), beeps);
  driver->TypeText(u"6");
  EXPECT_EQ(driver->Beeps(), beeps + 1);
  EXPECT_EQ(edit->Text(), u"1" + String(1, sep) + u"25");
  driver->TypeText(u"x");
  EXPECT_EQ(driver->Beeps(), beeps + 2);
  // Bounds 0 to 100: the last digit of 150 is refused.
  grid->OnGetBoundaryValues = TPmGetBoundaryValuesEvent(&sink, &TSink::Boundary);
  // The selection makes the first digit replace the old text. 1 and 15 lie within the bounds; 150
  // is above 100, so the 0 is dropped and 15 stays.
  edit->SelectAll();
  driver->TypeText(u"15");
  EXPECT_EQ(driver->Beeps(), beeps + 2);
  driver->TypeText(u"0");
  EXPECT_EQ(driver->Beeps(), beeps + 3);
  EXPECT_EQ(edit->Text(), u"15");
}

TEST_F(MGEditorTest, FloatTextIsGroupedByThousandsAndTheCaretStaysBehindTheLastDigit) {
  Build();
  TPmInplaceEdit* edit = EditOn(amount);
  edit->SelectAll();
  driver->TypeText(u"1234567");
  const Char thousands = ZOZFormatSettings::New().ThousandSeparator;
  const String expected = u"1" + String(1, thousands) + u"234" + String(1, thousands) + u"567";
  EXPECT_EQ(edit->Text(), expected);
  // Seven digits and two separators make nine characters, so the caret stands at 9, moved on by
  // the separators that were put in.
  EXPECT_EQ(edit->SelStart(), static_cast<Integer>(expected.size()));
  // Typing in the middle keeps the caret behind the typed digit.
  edit->SetSelStart(1);
  // Nothing is selected and the caret stands behind the leading 1, so the 9 is inserted there. The
  // first group grows to 19, no separator is added before the caret, and it moves from 1 to 2.
  edit->SetSelLength(0);
  driver->TypeText(u"9");
  EXPECT_EQ(edit->Text(), u"19" + String(1, thousands) + u"234" + String(1, thousands) + u"567");
  EXPECT_EQ(edit->SelStart(), 2);
}

TEST_F(MGEditorTest, DateKeysStepTheDateAndTEntersToday) {
  Build();
  auto* born = New<TMGFakeDateColumn>(form);
  born->SetName(u"CBorn");
  born->SetLayout(0);
  // Order 2 puts the column behind name and amount, which have 0 and 1 on the same line.
  born->SetOrder(2);
  born->SetFieldName(u"Born");
  grid->AddColumn(born);
  driver->PumpUntilIdle();
  TPmInplaceEdit* edit = EditOn(born);
  ASSERT_NE(edit, nullptr);
  const TDateTime start = ds->FieldByName(u"Born")->AsDateTime();
  struct Case {
    TShiftState shift;
    Word key;
    TDateTime expected;
  };
  // The rows build on each other, since each key steps the date the one before has applied: a day
  // forward, the same day back, a month forward with Shift, then twelve months back with Shift and
  // Ctrl. The row order must stay, and the last date is counted from the third row's result, not
  // from start.
  const Case cases[] = {{0, 0x6B, start + 1},
                        {0, 0x6D, start},
                        {ssShift, 0x6B, IncMonth(start, 1)},
                        {ssShift | ssCtrl, 0x6D, IncMonth(IncMonth(start, 1), -12)}};
  for (const Case& c : cases) {
    driver->PressKey(c.key, c.shift);
    ASSERT_FALSE(born->Applied.empty());
    EXPECT_EQ(born->Applied.back().Value, c.expected.Value) << c.key << "/" << c.shift;
  }
  driver->TypeText(u"t");
  // The fraction of a TDateTime is the time of day, so cutting it off leaves today's date alone.
  EXPECT_EQ(born->Applied.back().Value, std::trunc(Now().Value));
  // "," becomes the date separator.
  edit->SetSelStart(static_cast<Integer>(edit->Text().size()));
  driver->TypeText(u",");
  EXPECT_EQ(edit->Text().back(), ZOZFormatSettings::New().DateSeparator);
  // With the calendar open the arrows go to it.
  born->Open = true;
  driver->PressKey(VK_LEFT);
  // Comparing the whole list also shows that none of the earlier keys reached the calendar while
  // it was closed.
  EXPECT_EQ(born->CalendarKeys, (std::vector<Word>{VK_LEFT}));
}

TEST_F(MGEditorTest, ClipboardAndUndoGoThroughTheGridChecks) {
  Build();
  TPmInplaceEdit* edit = EditOn(amount);
  // A pasted text that is not a number is refused whole.
  Clipboard()->SetAsText(u"12a");
  edit->SelectAll();
  const String before = edit->Text();
  edit->PasteFromClipboard();
  EXPECT_EQ(edit->Text(), before);
  Clipboard()->SetAsText(u"42");
  edit->SelectAll();
  edit->PasteFromClipboard();
  EXPECT_EQ(edit->Text(), u"42");
  // An accepted paste counts as typing: the text waits in the grid as modified and pending.
  EXPECT_TRUE(grid->EditTextModified());
  EXPECT_EQ(grid->PendingEditText(), u"42");
  // Nothing is pasted into a cell that cannot change.
  grid->SetEditMode(false);
  // Set while no editor is open. EditOn still gives an editor on the read-only data, so the paste
  // really reaches it and is refused there.
  grid->DataLink()->SetReadOnly(true);
  edit = EditOn(name);
  Clipboard()->SetAsText(u"zz");
  const String nameText = edit->Text();
  edit->PasteFromClipboard();
  EXPECT_EQ(edit->Text(), nameText);
}

TEST_F(MGEditorTest, SuggestionsWaitForTheDelayAndASingleMatchIsTakenByDown) {
  Build();
  // The hooks are shared by the whole program, so the old ones are kept and put back at the end;
  // only the popup's creation is replaced.
  TPmRollComboEditHooks saved = RollComboEditHooks();
  TPmRollComboEditHooks hooks = saved;
  hooks.CreateRollPopup = &MGCreatePopup;
  SetRollComboEditHooks(hooks);
  // The counted reference keeps the roll alive for the whole test, which is what lets gMGRoll be a
  // plain pointer.
  IPtr<IPmRoll> roll(New<TMGFakeRoll>());
  gMGRoll = static_cast<TMGFakeRoll*>(roll.get());
  auto* firm = New<TMGFakeRollColumn>(form);
  firm->Roll = roll;
  firm->SetName(u"CFirm");
  firm->SetOrder(2);
  firm->SetFieldName(u"Name");
  firm->SetButtonStyle(cbsEllipsis);
  firm->SetComplete(true);
  grid->AddColumn(firm);
  driver->PumpUntilIdle();
  TPmInplaceEdit* edit = EditOn(firm);
  ASSERT_EQ(edit->EditStyle(), MGStyle::esEllipsis);
  edit->SelectAll();
  // The first letter creates the popup, configures the roll once and starts the timer, but does
  // not fill the list yet.
  driver->TypeText(u"B");
  ASSERT_NE(gMGPopup, nullptr);
  EXPECT_EQ(gMGRoll->Configured, 1);
  ASSERT_NE(edit->ChangeTimer(), nullptr);
  EXPECT_EQ(edit->ChangeTimer()->Interval(), 600u);
  // Each keystroke restarts the delay: no refill before 600 ms without typing.
  driver->AdvanceTime(400);
  driver->TypeText(u"e");
  // 800 ms after the "B" but only 400 after the "e". A timer not restarted by the second letter
  // would have fired at 600 and made a refill. The next 300 ms pass the new due time, 1000, and
  // bring just one.
  driver->AdvanceTime(400);
  EXPECT_EQ(gMGPopup->Refills, 0);
  driver->AdvanceTime(300);
  EXPECT_EQ(gMGPopup->Refills, 1);
  EXPECT_EQ(gMGPopup->Shown.size(), 2u);
  EXPECT_EQ(edit->ChangeTimer(), nullptr);
  // One more letter leaves one match: Down while the refill is pending takes it.
  driver->TypeText(u"to");
  ASSERT_NE(edit->ChangeTimer(), nullptr);
  // The text is "Beto" now. Down does not wait for the delay: it refills at once, the second
  // refill, and ends the timer.
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(gMGPopup->Refills, 2);
  EXPECT_EQ(edit->ChangeTimer(), nullptr);
  // Enter with a refill pending takes the first match into the field.
  grid->SetSelectedColumn(firm);
  edit->SelectAll();
  driver->TypeText(u"Al");
  ASSERT_NE(edit->ChangeTimer(), nullptr);
  driver->PressKey(VK_RETURN);
  // The field receives the item's ID, not its name. "Al" matches Alfa, the first of Names, whose
  // ID is AAAAAAAAA1.
  EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), u"AAAAAAAAA1");
  // A blank text stops the timer.
  edit->SelectAll();
  driver->PressKey(VK_BACK);
  EXPECT_EQ(edit->ChangeTimer(), nullptr);
  grid->SetEditMode(false);
  // Puts the shared hooks back and clears the globals, so that a later test neither creates this
  // popup nor reaches objects of this one.
  SetRollComboEditHooks(saved);
  gMGPopup = nullptr;
  gMGRoll = nullptr;
}

TEST_F(MGEditorTest, FormEditedCellByCellThroughTheInputPath) {
  Build(2);
  name->SetKind(ckLookup);
  for (const char16_t* s : {u"Praha", u"Brno", u"Ostrava"}) name->PickList()->Add(s);
  grid->SetOptions(grid->Options() | MGOpt(O::goColLines));
  driver->PumpUntilIdle();
  // A pick-list choice: open the list with Alt+Down, walk it, Enter takes it.
  // The editor is open on the first cell; F2 closes it and opens it again as a pick list.
  driver->PressKey(VK_F2);
  EXPECT_FALSE(grid->EditMode());
  driver->PressKey(VK_F2);
  ASSERT_EQ(grid->InplaceEdit()->EditStyle(), MGStyle::esPickList);
  driver->PressKey(VK_DOWN, ssAlt);
  ASSERT_TRUE(grid->InplaceEdit()->ListVisible());
  // The cell's text, "row 1", is not in the list; two steps down end on its second item, Brno,
  // which the data set is asked for at the end.
  driver->PressKey(VK_DOWN);
  driver->PressKey(VK_DOWN);
  driver->PressKey(VK_RETURN);
  // A number typed with grouping in the next cell.
  driver->PressKey(VK_TAB);
  EXPECT_EQ(grid->ActualColumn(), amount);
  grid->InplaceEdit()->SelectAll();
  driver->TypeText(u"1234567");
  driver->PressKey(VK_RETURN);
  driver->PressKey(VK_F2);
  // A column made wider by dragging its header edge.
  const TRect header = grid->RowCellsRect(0);
  // The right edge of the name column, five pixels below the top of display row 0, the header.
  // Dragging it 15 to the right makes the width 90 + 15 = 105.
  const TPoint edge{header.Left + name->Left() + name->Width(), header.Top + 5};
  driver->Drag(grid, edge, grid, TPoint{edge.X + 15, edge.Y});
  EXPECT_EQ(name->Width(), 105);
  // The values are read from the data set and not from the editor, to show that both Enter keys
  // wrote them and that the grouped text was read back as the plain number.
  ds->First();
  EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), u"Brno");
  EXPECT_DOUBLE_EQ(ds->FieldByName(u"Amount")->AsFloat(), 1234567.0);
}

TEST_F(MGEditorTest, GoldenSnapshotWithTheEditorOnAPickListColumn) {
  UseRealGlyphs();
  Build(4);
  grid->SetOptions(grid->Options() | MGOpt(O::goColLines));
  name->SetKind(ckLookup);
  for (const char16_t* s : {u"Praha", u"Brno", u"Ostrava"}) name->PickList()->Add(s);
  AddColumn(u"CBorn", 0, 1, 0, u"Born")->SetWidth(90);
  ds->MoveBy(1);
  TPmInplaceEdit* edit = EditOn(name);
  ASSERT_EQ(edit->EditStyle(), MGStyle::esPickList);
  ASSERT_TRUE(edit->IsVisible());
  driver->PumpUntilIdle();
  driver->Snapshot(form, u"multigrid-editor-pick-list");
  CheckGoldenPng(BinaryPath("test-artifacts/multigrid-editor-pick-list.png"),
                 TestsSourcePath("multigrid/golden/editor-pick-list.png"));
}

TEST_F(MGEditorTest, LeavingTheGridWritesThePendingTextOrCancelsAnUntouchedInsert) {
  Build();
  auto* other = New<TEdit>(form);
  other->SetParent(form);
  other->SetBounds(0, 250, 80, 20);
  TPmInplaceEdit* edit = EditOn(name);
  edit->SelectAll();
  driver->TypeText(u"nové");
  // No Enter is pressed: the change of focus alone has to write the pending text.
  other->SetFocus();
  driver->PumpUntilIdle();
  ds->First();
  EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), u"nové");
  // With goCancelOnExit an untouched inserted record goes when the focus leaves.
  grid->SetOptions(grid->Options() | MGOpt(O::goCancelOnExit));
  grid->SetFocus();
  driver->PumpUntilIdle();
  ds->Insert();
  driver->PumpUntilIdle();
  other->SetFocus();
  driver->PumpUntilIdle();
  // Back in browse state with the three records of Build, so the insert was cancelled and not
  // posted.
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RecordCount(), 3);
}

TEST_F(MGEditorTest, ClosingTheEditorIsNoExitOfTheGrid) {
  Build();
  struct Counts {
    int enter = 0, exit = 0;
    void Enter(TObject*) { ++enter; }
    void Exit(TObject*) { ++exit; }
  } n;
  // Attached after Build has focused the grid, so that first entry is not counted and both
  // counters start from zero.
  grid->OnEnter = TNotifyEvent(&n, &Counts::Enter);
  grid->OnExit = TNotifyEvent(&n, &Counts::Exit);
  // An untouched insert stays: the grid never lost the focus, so nothing cancels it.
  grid->SetOptions(grid->Options() | MGOpt(O::goCancelOnExit));
  ds->Insert();
  driver->PumpUntilIdle();
  TPmInplaceEdit* edit = EditOn(name);
  // The focus is on the editor's own window here. Closing it hands the focus back to the grid's
  // window, a move within the grid that must raise neither OnExit nor OnEnter.
  ASSERT_EQ(GetFocus(), edit->Handle());
  grid->SetEditMode(false);
  driver->PumpUntilIdle();
  EXPECT_EQ(GetFocus(), grid->Handle());
  EXPECT_EQ(ds->State(), dsInsert);
  EXPECT_EQ(n.enter, 0);
  EXPECT_EQ(n.exit, 0);
}

TEST_F(MGEditorTest, UndoGivesTheTypedTextBackToTheGrid) {
  Build();
  TPmInplaceEdit* edit = EditOn(name);
  edit->SelectAll();
  driver->TypeText(u"x");
  ASSERT_EQ(edit->Text(), u"x");
  edit->Undo();
  EXPECT_EQ(edit->Text(), u"row 1");
  // The pending text has to go back along with the editor's; otherwise leaving the cell would
  // still write the "x".
  EXPECT_EQ(grid->PendingEditText(), u"row 1");
}
