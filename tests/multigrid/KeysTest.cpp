// The grid's keyboard and current cell: the key tables, Tab with its wrap and append, leaving
// the grid, the editor switched by keys and the look-up prefix rule.
#include <string>

#include "MultiGridFixture.h"
#include "multigrid/uPmMultiGridEditor.h"
#include "sys/data/DataSet.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/win/WinApi.h"

namespace {

using O = TPmMultiGridOption;

class MGKeysTest : public MultiGridFixture {
 public:
  // Id, Name and Amount on line 0 of layout 0; the grid focused on the first record.
  void Build(Integer rows = 3) {
    MakeData(rows);
    MakeGrid();
    id = AddColumn(u"CId", 0, 0, 0, u"Id");
    id->SetWidth(40);
    name = AddColumn(u"CName", 0, 0, 1, u"Name");
    name->SetWidth(80);
    amount = AddColumn(u"CAmount", 0, 0, 2, u"Amount");
    amount->SetWidth(80);
    driver->PumpUntilIdle();
    grid->SetFocus();
    driver->PumpUntilIdle();
  }
  String Current() {
    TPmMultiGridCustomColumn* c = grid->ActualColumn();
    return c ? c->Name() : String(u"-");
  }
  TPmMultiGridColumn *id = nullptr, *name = nullptr, *amount = nullptr;
};

}  // namespace

TEST_F(MGKeysTest, GridKeyTableMovesTheRecord) {
  Build(5);
  // An editable column puts the grid into edit mode and the focus into the editor.
  EXPECT_TRUE(grid->EditMode());
  ASSERT_NE(grid->InplaceEdit(), nullptr);
  EXPECT_EQ(driver->FocusedControl(), grid->InplaceEdit());
  struct Case {
    Word key;
    TShiftState shift;
    Integer recNo;
  };
  // From record 1, the grid's own table, in sequence.
  const Case cases[] = {{VK_DOWN, 0, 2},     {VK_DOWN, ssCtrl, 3}, {VK_UP, ssAlt, 2}, {VK_RIGHT, 0, 3},
                        {VK_LEFT, ssAlt, 2}, {VK_END, 0, 5},       {VK_HOME, ssShift, 1}, {VK_NEXT, 0, 5},
                        {VK_PRIOR, 0, 1},    {VK_INSERT, ssShift, 1}, {'C', ssAlt, 1}};
  for (const Case& c : cases) {
    Word key = c.key;
    grid->KeyDown(key, c.shift);
    EXPECT_EQ(ds->RecNo(), c.recNo) << "key " << c.key << " shift " << c.shift;
  }
  // F2 switches the editor off and on; Esc cancels and closes it.
  Word f2 = VK_F2;
  grid->KeyDown(f2, 0);
  EXPECT_FALSE(grid->EditMode());
  EXPECT_FALSE(grid->InplaceEdit()->IsVisible());
  f2 = VK_F2;
  grid->KeyDown(f2, ssCtrl);
  EXPECT_TRUE(grid->EditMode());
  EXPECT_TRUE(grid->InplaceEdit()->IsVisible());
  Word esc = VK_ESCAPE;
  grid->KeyDown(esc, 0);
  EXPECT_FALSE(grid->EditMode());
  // Enter opens it again.
  grid->SetFocus();
  driver->PressKey(VK_RETURN);
  EXPECT_TRUE(grid->EditMode());
}

TEST_F(MGKeysTest, TabWrapsToTheNextRecordAndAppendsAtTheEnd) {
  Build(2);
  grid->SetOptions(grid->Options() | MGOpt(O::goAllowAppend));
  // Read-only as designed: it stays so through the data changes.
  name->SetReadOnlyBackup();
  name->SetReadOnly(true);
  ASSERT_TRUE(grid->EditMode());
  EXPECT_EQ(Current(), u"CId");
  // The read-only Name is skipped; after Amount comes Id of the next record.
  driver->PressKey(VK_TAB);
  EXPECT_EQ(Current(), u"CAmount");
  driver->PressKey(VK_TAB);
  EXPECT_EQ(ds->RecNo(), 2);
  EXPECT_EQ(Current(), u"CId");
  // Shift+Tab goes back to the last editable cell of the previous record.
  driver->PressKey(VK_TAB, ssShift);
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_EQ(Current(), u"CAmount");
  // Shift+Tab on the first cell of the first record leaves the grid.
  driver->PressKey(VK_TAB, ssShift);
  EXPECT_EQ(Current(), u"CId");
  EXPECT_TRUE(grid->TabLeavesGrid(ssShift));
  EXPECT_FALSE(grid->TabLeavesGrid(0));
  driver->PressKey(VK_TAB, ssShift);
  EXPECT_EQ(ds->RecNo(), 1);
  // On the last record Tab past the end appends a record and edits its first cell.
  ds->Last();
  driver->PumpUntilIdle();
  grid->SetSelectedColumn(amount);
  EXPECT_FALSE(grid->TabLeavesGrid(0));
  grid->MoveToCell(true);
  EXPECT_EQ(ds->State(), dsInsert);
  EXPECT_TRUE(grid->EditMode());
  EXPECT_EQ(Current(), u"CId");
  // An untouched inserted record on its last cell lets Tab go to the form.
  grid->SetSelectedColumn(amount);
  EXPECT_TRUE(grid->TabLeavesGrid(0));
}

TEST_F(MGKeysTest, DownOnTheLastRecordAppendsAndAnUntouchedInsertIsCancelled) {
  Build(2);
  grid->SetOptions(grid->Options() | MGOpt(O::goAllowAppend));
  ds->Last();
  driver->PumpUntilIdle();
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(ds->State(), dsInsert);
  EXPECT_TRUE(grid->EditMode());
  EXPECT_EQ(Current(), u"CId");
  // At the end an untouched insert stays on Down; Up cancels it.
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(ds->State(), dsInsert);
  driver->PressKey(VK_UP);
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RecordCount(), 2);
}

TEST_F(MGKeysTest, TypingOpensTheEditorWithTheCharacterUnlessReadOnly) {
  Build();
  std::u16string pressed;
  struct TSink : TObject {
    std::u16string* Out;
    void Press(TObject*, Char& Key) { Out->push_back(Key); }
  } sink;
  sink.Out = &pressed;
  grid->OnKeyPress = TKeyPressEvent(&sink, &TSink::Press);
  grid->SetSelectedColumn(name);
  driver->TypeText(u"a");
  EXPECT_TRUE(grid->EditMode());
  ASSERT_NE(grid->InplaceEdit(), nullptr);
  EXPECT_EQ(grid->InplaceEdit()->Text(), u"a");
  driver->PressKey(VK_ESCAPE);
  driver->PressKey(VK_ESCAPE);
  EXPECT_FALSE(grid->EditMode());
  pressed.clear();
  grid->SetReadOnly(true);
  driver->TypeText(u"b");
  EXPECT_FALSE(grid->EditMode());
  EXPECT_EQ(pressed, u"b");
}

TEST_F(MGKeysTest, LookupColumnAcceptsOnlyPrefixesOfItsPickList) {
  Build();
  name->SetKind(ckLookup);
  name->PickList()->Add(u"Praha");
  name->PickList()->Add(u"Brno");
  grid->SetSelectedColumn(name);
  grid->SetEditMode(true);
  TPmInplaceEdit* edit = grid->InplaceEdit();
  ASSERT_NE(edit, nullptr);
  struct Case {
    const char16_t* text;
    Integer selStart, selLength;
    Char key;
    bool accepted;
  };
  const Case cases[] = {
      {u"P", 1, 0, u'r', true},  {u"P", 1, 0, u'x', false}, {u"P", 1, 0, u'R', true},
      {u"Pr", 0, 2, u'x', true},  // the whole text selected: the column's own rule only
      {u"Bx", 1, 1, u'r', true},  // the part before the selection counts
      {u"Br", 2, 0, u'q', false},
  };
  for (const Case& c : cases) {
    edit->InitValue(c.text);
    edit->SetSelStart(c.selStart);
    edit->SetSelLength(c.selLength);
    EXPECT_EQ(grid->CanEditAcceptKey(c.key), c.accepted) << StringToUTF8(c.text) << " + " << char(c.key);
  }
}

TEST_F(MGKeysTest, CtrlSpaceTogglesTheVisibleLineAndShiftCtrlSpaceOpensItsMenu) {
  Build();
  AddColumn(u"CBorn", 0, 1, 0, u"Born");
  driver->PumpUntilIdle();
  driver->PressKey(VK_SPACE, ssCtrl);
  EXPECT_EQ(grid->VisibleLine(), 0);
  driver->PressKey(VK_SPACE, ssCtrl);
  EXPECT_EQ(grid->VisibleLine(), -1);
  driver->PressKey(VK_SPACE, ssShift | ssCtrl);
  TPopupMenu* menu = grid->VisibleLinePopupMenu();
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> items;
  for (Integer i = 0; i < menu->Items()->Count(); ++i) {
    TMenuItem* item = menu->Items()->Items(i);
    items.push_back(StringToUTF8(item->Caption()) + (item->Checked() ? "*" : ""));
  }
  EXPECT_EQ(items, (std::vector<std::string>{"1. část řádku", "2. část řádku", "Celý řádek*"}));
  driver->ChooseMenu(u"2. část řádku");
  EXPECT_EQ(grid->VisibleLine(), 1);
}

TEST_F(MGKeysTest, EditorKeysReachTheGrid) {
  Build(4);
  grid->SetSelectedColumn(name);
  TPmInplaceEdit* edit = grid->InplaceEdit();
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(edit->Focused());
  // Down and Up move the record from the editor; Ctrl+End and Ctrl+Home go to the ends.
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(ds->RecNo(), 2);
  driver->PressKey(VK_END, ssCtrl);
  EXPECT_EQ(ds->RecNo(), 4);
  driver->PressKey(VK_HOME, ssCtrl);
  EXPECT_EQ(ds->RecNo(), 1);
  // Typed text reaches the field with Enter.
  driver->PressKey(VK_END);
  driver->TypeText(u"z");
  driver->PressKey(VK_RETURN);
  EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), u"row 1z");
  // F2 in the editor closes it.
  driver->PressKey(VK_F2);
  EXPECT_FALSE(grid->EditMode());
}

TEST_F(MGKeysTest, KeypadThreeTypesItsDigit) {
  Build();
  grid->SetSelectedColumn(amount);
  driver->PressKey(VK_F2);
  TPmInplaceEdit* edit = grid->InplaceEdit();
  ASSERT_NE(edit, nullptr);
  edit->SelectAll();
  // Key 99 with Ctrl is not the copy key: the grid does not take it.
  Word key = 99;
  grid->KeyDown(key, ssCtrl);
  EXPECT_EQ(key, 99);
  driver->TypeText(u"3");
  EXPECT_EQ(edit->Text(), u"3");
}

TEST_F(MGKeysTest, MarkingKeysMarkRowsFromTheGridAndTheEditor) {
  Build(5);
  grid->SetOptions(grid->Options() | MGOpt(O::goMultiSelect));
  struct Case {
    Word key;
    TShiftState shift;
    Integer marked;
  };
  // Through the grid's table: Shift+Down marks while moving, Ctrl+A all, Ctrl+Delete none.
  const Case cases[] = {{VK_DOWN, ssShift, 2}, {'A', ssCtrl, 5}, {VK_DELETE, ssCtrl, 0}, {VK_INSERT, 0, 1}};
  for (const Case& c : cases) {
    Word key = c.key;
    grid->KeyDown(key, c.shift);
    EXPECT_EQ(grid->SelectedRows()->Count(), c.marked) << c.key;
  }
  // From the editor: Ctrl+Delete clears the marks.
  ASSERT_TRUE(grid->InplaceEdit()->Focused());
  driver->PressKey(VK_DELETE, ssCtrl);
  EXPECT_EQ(grid->SelectedRows()->Count(), 0);
}

TEST_F(MGKeysTest, TheCurrentCellStaysOnItsColumnWhenTheRecordMoves) {
  Build(3);
  grid->SetSelectedColumn(amount);
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(ds->RecNo(), 2);
  EXPECT_EQ(Current(), u"CAmount");
  Word key = VK_DOWN;
  grid->KeyDown(key, 0);
  EXPECT_EQ(Current(), u"CAmount");
}
