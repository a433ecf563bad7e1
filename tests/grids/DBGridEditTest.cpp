// The data-aware grid's in-place editing: the edit style and editability of each kind of
// column, the editor's text reaching the field, the lookup list, leaving the grid with an
// untouched insert, and the floating grid of a nested data set.
#include "DBGridFixture.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace {

class TEditDBGrid : public TInputDBGrid {
 public:
  using TInputDBGrid::TInputDBGrid;
  using TNVclCustomDBGrid::CanEditModify;
  using TNVclCustomDBGrid::GetEditStyle;
  using TNVclCustomDBGrid::HideEditor;
  using TNVclCustomDBGrid::ShowEditor;
};

template <class F>
F* AddField(TDataSet* ds, const String& name, TFieldKind kind = fkData, Integer size = 0) {
  auto* f = New<F>(ds);
  f->SetFieldName(name);
  if (size) f->SetSize(size);
  f->SetFieldKind(kind);
  f->SetDataSet(ds);
  return f;
}

// Rows: Id, Name, Code (a key into the code list), Note (memo), Wide (wide memo), the lookup
// Label and the nested data set field Items.
class DBGridEditTest : public DBGridFixture {
 public:
  void SetUp() override {
    DBGridFixture::SetUp();
    codes = New<TTestDataSet>(nullptr);
    codes->AddColumn(u"Code", ftInteger);
    codes->AddColumn(u"Text", ftString, 20);
    for (Integer i = 1; i <= 3; ++i) codes->AddRow({Variant(i), Variant(String(i == 1 ? u"one" : i == 2 ? u"two" : u"three"))});
    codes->Open();
    nested = New<TTestDataSet>(nullptr);
    nested->AddColumn(u"Line", ftInteger);
    nested->AddRow({Variant(7)});
    nested->Open();

    ds = New<TTestDataSet>(nullptr);
    ds->AddColumn(u"Id", ftInteger);
    ds->AddColumn(u"Name", ftString, 20);
    ds->AddColumn(u"Code", ftInteger);
    ds->AddColumn(u"Note", ftMemo);
    ds->AddColumn(u"Wide", ftWideMemo);
    AddField<TIntegerField>(ds, u"Id");
    AddField<TStringField>(ds, u"Name", fkData, 20);
    code = AddField<TIntegerField>(ds, u"Code");
    note = AddField<TMemoField>(ds, u"Note");
    AddField<TWideMemoField>(ds, u"Wide");
    auto* label = AddField<TStringField>(ds, u"Label", fkLookup, 20);
    label->SetLookupDataSet(codes);
    label->SetKeyFields(u"Code");
    label->SetLookupKeyFields(u"Code");
    label->SetLookupResultField(u"Text");
    items = AddField<TDataSetField>(ds, u"Items", fkCalculated);
    items->SetNestedDataSet(nested);
    for (Integer i = 1; i <= 5; ++i)
      ds->AddRow({Variant(i), Variant(String(u"name ") + IntToStr(i)), Variant(1 + i % 3), Variant(u"memo"),
                  Variant(u"wide")});
    ds->Open();
    source = New<TDataSource>(nullptr);
    source->SetDataSet(ds);
    edit = New<TEditDBGrid>(form);
    grid = edit;
    grid->SetBounds(0, 0, 600, 300);
    grid->SetParent(form);
    grid->HandleNeeded();
    grid->SetDataSource(source);
    grid->SetFocus();
    driver->PumpUntilIdle();
  }
  void TearDown() override {
    DBGridFixture::TearDown();
    FreeAndNil(nested);
    FreeAndNil(codes);
  }
  // The grid column of a field.
  Integer ColOf(const String& name) {
    for (Integer i = 0; i < grid->Columns()->Count(); ++i)
      if (grid->Columns()->Items(i)->FieldName() == name) return grid->DataToRawColumn(i);
    return -1;
  }
  TColumn* ColumnOf(const String& name) { return grid->Columns()->Items(grid->RawToDataColumn(ColOf(name))); }
  TDBGridInplaceEdit* Editor() { return dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor()); }
  std::vector<TNVclCustomDBGrid*> PopupGrids() {
    std::vector<TNVclCustomDBGrid*> r;
    for (Integer i = 0; i < grid->ComponentCount(); ++i)
      if (auto* g = dynamic_cast<TNVclCustomDBGrid*>(grid->Components(i))) r.push_back(g);
    return r;
  }
  TTestDataSet* codes = nullptr;
  TTestDataSet* nested = nullptr;
  TIntegerField* code = nullptr;
  TMemoField* note = nullptr;
  TDataSetField* items = nullptr;
  TEditDBGrid* edit = nullptr;
};

TEST_F(DBGridEditTest, EditStyleAndEditabilityByColumn) {
  struct Case {
    const char16_t* field;
    std::function<void(TColumn*)> setup;
    TEditStyle style;
    bool lookupList;
    bool editable;
  };
  auto none = [](TColumn*) {};
  const std::vector<Case> cases = {
      {u"Name", none, esSimple, false, true},
      {u"Name", [](TColumn* c) { c->PickList()->Add(u"x"); }, esPickList, false, true},
      {u"Name", [](TColumn* c) { c->SetButtonStyle(cbsEllipsis); }, esEllipsis, false, true},
      {u"Name", [](TColumn* c) { c->PickList()->Add(u"x"); c->SetButtonStyle(cbsNone); }, esSimple, false, true},
      // The lookup value itself is not typed: the list writes its key field.
      {u"Label", none, esPickList, true, false},
      // A lookup whose key field cannot change edits as plain text.
      {u"Label", [this](TColumn*) { code->SetReadOnly(true); }, esSimple, false, false},
      {u"Note", none, esSimple, false, false},
      {u"Note", [this](TColumn*) { note->OnSetText = TFieldSetTextEvent(nullptr, +[](void*, TField*, const String&) {}); },
       esSimple, false, true},
      {u"Wide", none, esSimple, false, true},
      {u"Items", none, esEllipsis, false, false},
      {u"Name", [](TColumn* c) { c->SetReadOnly(true); }, esSimple, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(StringToUTF8(c.field)));
    grid->Columns()->RebuildColumns();
    code->SetReadOnly(false);
    note->OnSetText = TFieldSetTextEvent();
    ds->Cancel();
    c.setup(ColumnOf(c.field));
    grid->SetCol(ColOf(c.field));
    edit->ShowEditor();
    EXPECT_EQ(edit->GetEditStyle(grid->Col(), grid->Row()), c.style);
    EXPECT_EQ(Editor()->UseDataList(), c.lookupList);
    EXPECT_EQ(edit->CanEditModify(), c.editable);
    EXPECT_EQ(ds->State(), c.editable ? dsEdit : dsBrowse);
    edit->HideEditor();
  }
  // A read-only grid edits nothing.
  ds->Cancel();
  grid->Columns()->RebuildColumns();
  grid->SetReadOnly(true);
  grid->SetCol(ColOf(u"Name"));
  EXPECT_FALSE(edit->CanEditModify());
}

TEST_F(DBGridEditTest, EditorTextReachesTheFieldAndTheLookupListSetsTheKey) {
  ds->MoveBy(1);
  grid->SetCol(ColOf(u"Name"));
  driver->PressKey(VK_F2);
  ASSERT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->EditText(), u"name 2");
  EXPECT_EQ(grid->InplaceEditor()->Text(), u"name 2");
  driver->PressKey(VK_END);
  driver->TypeText(u"x");
  EXPECT_EQ(grid->EditText(), u"name 2x");
  driver->PressKey(VK_DOWN);
  ds->MoveBy(-1);
  EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), u"name 2x");

  // Row 2 has code 3 ("three"); the list shows the codes and chooses "one".
  grid->SetCol(ColOf(u"Label"));
  driver->PressKey(VK_F2);
  TDBGridInplaceEdit* ed = Editor();
  ASSERT_TRUE(ed->UseDataList());
  ed->DropDown();
  ASSERT_TRUE(ed->ListVisible());
  TDBLookupListBox* list = ed->DataList();
  EXPECT_EQ(list->Items()->Count(), 3);
  EXPECT_EQ(list->ItemIndex(), 2);
  list->SetItemIndex(0);
  ed->CloseUp(true);
  EXPECT_FALSE(ed->ListVisible());
  EXPECT_EQ(code->AsInteger(), 1);
  EXPECT_EQ(ds->State(), dsEdit);
  // Cancelled: the key stays.
  ed->DropDown();
  list->SetItemIndex(1);
  ed->CloseUp(false);
  EXPECT_EQ(code->AsInteger(), 1);
  ds->Post();
  EXPECT_EQ(ds->FieldByName(u"Label")->AsString(), u"one");
  EXPECT_EQ(codes->RecNo(), 1);
}

TEST_F(DBGridEditTest, LeavingTheGridCancelsAnUntouchedInsertOnlyUnderCancelOnExit) {
  auto* other = New<TEdit>(form);
  other->SetParent(form);
  other->SetBounds(0, 320, 100, 24);
  auto leave = [&] {
    other->SetFocus();
    driver->PumpUntilIdle();
    grid->SetFocus();
    driver->PumpUntilIdle();
  };
  driver->PressKey(VK_INSERT);
  ASSERT_EQ(ds->State(), dsInsert);
  leave();
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RowCount(), 5);

  // A typed value goes into the record instead.
  driver->PressKey(VK_INSERT);
  grid->SetCol(ColOf(u"Name"));
  driver->PressKey(VK_F2);
  driver->TypeText(u"new");
  leave();
  EXPECT_EQ(ds->State(), dsInsert);
  EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), u"new");
  ds->Cancel();

  grid->SetDBOptions(grid->DBOptions() & ~DBGridOpt(dgCancelOnExit));
  driver->PressKey(VK_INSERT);
  leave();
  EXPECT_EQ(ds->State(), dsInsert);
  ds->Cancel();
  FreeObj(other);
}

TEST_F(DBGridEditTest, NestedDataSetFloatsInItsOwnGrid) {
  grid->SetCol(ColOf(u"Items"));
  driver->PressKey(VK_F2);
  // An ellipsis click without a handler opens the nested grid; a second focuses it.
  grid->EditButtonClick();
  grid->EditButtonClick();
  driver->PumpUntilIdle();
  std::vector<TNVclCustomDBGrid*> popups = PopupGrids();
  ASSERT_EQ(popups.size(), 1u);
  TNVclCustomDBGrid* popup = popups[0];
  EXPECT_EQ(popup->ClassType(), grid->ClassType());
  EXPECT_EQ(popup->DataSource()->DataSet(), nested);
  EXPECT_EQ(popup->DragKind(), dkDock);
  EXPECT_NE(dynamic_cast<TCustomDockForm*>(popup->Parent()), nullptr);
  EXPECT_TRUE(popup->Focused());
  EXPECT_EQ(popup->DBOptions(), grid->DBOptions());

  // The nested data set going takes the grid with it; closing the data set does too.
  FreeAndNil(nested);
  items->SetNestedDataSet(nullptr);
  EXPECT_TRUE(PopupGrids().empty());
  nested = New<TTestDataSet>(nullptr);
  nested->AddColumn(u"Line", ftInteger);
  nested->Open();
  items->SetNestedDataSet(nested);
  grid->ShowPopupEditor(ColumnOf(u"Items"), 10, 20);
  ASSERT_EQ(PopupGrids().size(), 1u);
  EXPECT_EQ(PopupGrids()[0]->Parent()->Left(), 10);
  ds->Close();
  EXPECT_TRUE(PopupGrids().empty());
  ds->Open();

  // A handler takes the click instead; the grid then floats nothing.
  Integer clicks = 0;
  grid->OnEditButtonClick = TNotifyEvent(&clicks, +[](void* n, TObject*) { ++*static_cast<Integer*>(n); });
  grid->EditButtonClick();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(PopupGrids().empty());
  // Freed with the owner grid (the fixture frees it; the sanitizer sees leaks).
  grid->OnEditButtonClick = TNotifyEvent();
  grid->ShowPopupEditor(ColumnOf(u"Items"));
  EXPECT_EQ(PopupGrids().size(), 1u);
}

}  // namespace
