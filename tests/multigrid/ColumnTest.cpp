// The base column: defaults, sizes, texts per field type, the character filter and completion.
#include "MultiGridFixture.h"
#include "businessobjects/support/FakeHost.h"
#include "multigrid/uPmMultiGridEditor.h"
#include "runtime/iZOZDateTime.h"
#include "sys/system/PropInfo.h"
#include "sys/system/StringList.h"

TEST_F(MultiGridFixture, NewColumnDefaultsAndSizes) {
  TOwned<TPmMultiGridColumn> c(New<TPmMultiGridColumn>(nullptr));
  EXPECT_EQ(c->Width(), 100);
  EXPECT_EQ(c->Height(), 19);
  EXPECT_EQ(c->DropDownRows(), 7u);
  EXPECT_TRUE(c->Visible());
  EXPECT_EQ(c->Kind(), ckText);
  EXPECT_EQ(c->ButtonStyle(), cbsAuto);
  EXPECT_FALSE(c->AutoSize());
  EXPECT_EQ(c->DefaultWidth(nullptr), 64);
  // The properties are reachable by name.
  const TPropInfo* width = GetPropInfo(TPmMultiGridColumn::StaticClass(), u"width");
  ASSERT_NE(width, nullptr);
  SetOrdProp(c.get(), width, 70);
  EXPECT_EQ(c->Width(), 70);

  c->SetWidth(100);
  // Hiding keeps the width aside; a width set while hidden goes there too.
  c->SetWidth(80);
  c->SetVisible(false);
  EXPECT_EQ(c->Width(), 0);
  EXPECT_EQ(c->SaveWidth(), 80);
  c->SetWidth(50);
  EXPECT_EQ(c->SaveWidth(), 50);
  c->SetVisible(true);
  EXPECT_EQ(c->Width(), 50);

  // Elastic switches auto-size off and keeps it off.
  c->SetAutoSize(true);
  EXPECT_TRUE(c->AutoSize());
  c->SetElastic(true);
  EXPECT_FALSE(c->AutoSize());
  c->SetAutoSize(true);
  EXPECT_FALSE(c->AutoSize());

  MakeGrid();
  grid->AddColumn(c.get());
  EXPECT_EQ(c->DefaultWidth(nullptr), 100);
  // With a window the default height follows the grid and is never below the text height.
  EXPECT_EQ(c->Height(), 22);
  c->SetHeight(2);
  EXPECT_EQ(c->Height(), grid->DefaultTextHeight());
  EXPECT_GT(grid->DefaultTextHeight(), 4);
  c->SetHeight(30);
  EXPECT_EQ(c->Height(), 30);
  grid->RemoveColumn(c.get());
}

TEST_F(MultiGridFixture, ColumnTextsPerFieldType) {
  MakeData(2);
  ds->AddRow({Variant(), Variant(), Variant(), Variant(), Variant()});
  MakeGrid();
  static_cast<TFloatField*>(ds->FieldByName(u"Amount"))->SetDisplayFormat(u"0.00");
  struct Case {
    const char16_t* field;
    String first, nulls;
  };
  const Case cases[] = {
      {u"Id", u"1", u""},
      {u"Name", u"row 1", u""},
      {u"Amount", u"1,50", u""},
      {u"Born", u"2. 1. 2000", u""},
      {u"Paid", u"True", u""},
  };
  for (const Case& k : cases) {
    auto* c = AddColumn(String(k.field), 0, 0, 0, k.field);
    ds->First();
    EXPECT_EQ(c->Text(), k.first) << StringToUTF8(k.field);
    ds->Last();
    EXPECT_EQ(c->Text(), k.nulls) << StringToUTF8(k.field);
  }
  // The event has the last word; auto-size keeps the widest text.
  auto* c = static_cast<TPmMultiGridCustomColumn*>(grid->ColumnByName(u"Name"));
  struct THandler : TObject {
    void Upper(TPmMultiGridCustomColumn*, String& t) { t = u"<" + t + u">"; }
  } handler;
  c->OnGetTextEvent = TPmColumnTextEvent(&handler, &THandler::Upper);
  c->SetAutoSize(true);
  ds->First();
  EXPECT_EQ(c->Text(), u"<row 1>");
  EXPECT_EQ(c->MaxTextWidth(), CaptionTextWidth(grid, u"<row 1>"));
  EXPECT_EQ(c->Alignment(), taLeftJustify);
  EXPECT_EQ(grid->ColumnByName(u"Amount")->Alignment(), taRightJustify);
}

TEST_F(MultiGridFixture, ColumnWritesTextsPerFieldType) {
  MakeData(2);
  MakeGrid();
  TCallLog log;
  TFakeDialogs dialogs(log);
  auto* id = AddColumn(u"Id", 0, 0, 0, u"Id");
  auto* amount = AddColumn(u"Amount", 0, 0, 1, u"Amount");
  auto* born = AddColumn(u"Born", 0, 0, 2, u"Born");
  auto* name = AddColumn(u"Name", 0, 0, 3, u"Name");
  const String thousands(1, id->FormatSettings().ThousandSeparator);
  ds->Edit();

  id->SetText(u"1" + thousands + u"234");
  EXPECT_EQ(ds->FieldByName(u"Id")->AsInteger(), 1234);
  EXPECT_THROW(id->SetText(u"12a"), EAbort);
  EXPECT_EQ(ds->FieldByName(u"Id")->AsInteger(), 1234);
  ASSERT_EQ(log.Lines.size(), 1u);
  EXPECT_EQ(log.Lines[0], "box.Message Id | Tato hodnota není povolena: 12a");

  // Blanks between the thousands and a point before the decimals.
  amount->SetText(u" 1" + thousands + u"234.5 ");
  EXPECT_DOUBLE_EQ(ds->FieldByName(u"Amount")->AsFloat(), 1234.5);
  amount->SetText(u"-");
  EXPECT_DOUBLE_EQ(ds->FieldByName(u"Amount")->AsFloat(), 0.0);
  EXPECT_FALSE(ds->FieldByName(u"Amount")->IsNull());
  EXPECT_THROW(amount->SetText(u"x1"), EAbort);

  // An empty text: an integer refuses it, a float takes "0" (blanks too); neither is cleared.
  const struct {
    TPmMultiGridCustomColumn* column;
    const char16_t* text;
    const char* message;  // the box shown, "" for none
    double value;
  } empties[] = {
      {id, u"", "box.Message Id | Tato hodnota není povolena: ", 1234},
      {amount, u"", "", 0},
      {amount, u"  ", "", 0},
  };
  for (const auto& e : empties) {
    SCOPED_TRACE(StringToUTF8(e.column->FieldName() + u" '" + e.text + u"'"));
    TField* field = ds->FieldByName(e.column->FieldName());
    field->SetAsInteger(1234);
    log.Lines.clear();
    if (*e.message) {
      EXPECT_THROW(e.column->SetText(e.text), EAbort);
      EXPECT_EQ(log.Lines, std::vector<std::string>{e.message});
    } else {
      e.column->SetText(e.text);
      EXPECT_TRUE(log.Lines.empty());
    }
    EXPECT_FALSE(field->IsNull());
    EXPECT_DOUBLE_EQ(field->AsFloat(), e.value);
  }

  born->SetText(u"24.12.2020");
  EXPECT_EQ(ds->FieldByName(u"Born")->AsDateTime().Value, CFxDateTime::StrToDateFmt(u"DD.MM.YYYY", u"24.12.2020").Value);
  // A text that is no date is refused and the date stays.
  EXPECT_THROW(born->SetText(u"not a date"), EAbort);
  EXPECT_EQ(log.Lines.back(), "box.Message Born | Hodnota \"not a date\" není platné datum");
  EXPECT_FALSE(ds->FieldByName(u"Born")->IsNull());
  EXPECT_NE(ds->FieldByName(u"Born")->AsDateTime().Value, 0.0);

  struct THandler : TObject {
    void Trim(TPmMultiGridCustomColumn*, String& t) { t = t.substr(0, 3); }
  } handler;
  name->OnSetTextEvent = TPmColumnTextEvent(&handler, &THandler::Trim);
  name->SetText(u"abcdef");
  EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), u"abc");
  ds->Cancel();
}

// Freeing a column posts the cell being edited in another one; when that cell's field refuses
// the text, the error goes on and the freed column has still left its data source and owner.
TEST_F(MultiGridFixture, AColumnFreedWhileAnEditIsRefusedLeavesNothingBehind) {
  MakeData(2);
  MakeGrid();
  TCallLog log;
  TFakeDialogs dialogs(log);
  auto* id = AddColumn(u"Id", 0, 0, 0, u"Id");
  auto* amount = AddColumn(u"Amount", 0, 0, 1, u"Amount");
  grid->SetFocus();
  TPmInplaceEdit* edit = EditOn(id);
  ASSERT_NE(edit, nullptr);
  edit->SelectAll();
  driver->PressKey(VK_DELETE);  // an empty text, which the integer refuses
  ASSERT_TRUE(grid->EditTextModified());
  EXPECT_THROW(FreeAndNil(amount), EAbort);
  EXPECT_EQ(form->FindComponent(u"Amount"), nullptr);
  // Neither the grid's painting nor the data source's notices reach the freed column (ASan: a
  // use after free in each before).
  RedrawWindow(grid->Handle(), nullptr, 0, RDW_INVALIDATE | RDW_UPDATENOW);
  source->SetDataSet(nullptr);
  source->SetDataSet(ds);
  EXPECT_EQ(grid->ColumnCount(), 1);
}

TEST_F(MultiGridFixture, CharacterFilterAndCompletion) {
  MakeData(1);
  MakeGrid();
  auto* c = AddColumn(u"Id", 0, 0, 0, u"Id");
  EXPECT_TRUE(c->IsValidChar(u'5'));
  EXPECT_FALSE(c->IsValidChar(u'x'));
  struct THandler : TObject {
    bool NoFives(TPmMultiGridCustomColumn*, Char ch) { return ch != u'5'; }
    void Star(TPmMultiGridCustomColumn*, String& t) { t += u"*"; }
  } handler;
  c->IsValidCharEvent = TPmIsValidCharEvent(&handler, &THandler::NoFives);
  EXPECT_FALSE(c->IsValidChar(u'5'));
  EXPECT_TRUE(c->IsValidChar(u'4'));

  auto* lookup = AddColumn(u"L", 0, 0, 1);
  lookup->SetKind(ckLookup);
  lookup->PickList()->Add(u"Ano");
  lookup->PickList()->Add(u"Ne");
  String text = u"n";
  EXPECT_TRUE(lookup->CompleteText(text));
  EXPECT_EQ(text, u"Ne");
  EXPECT_FALSE(lookup->CompleteText(text));
  lookup->SetKind(ckText);
  text = u"n";
  EXPECT_FALSE(lookup->CompleteText(text));
  lookup->OnCompletionEvent = TPmOnCompletionEvent(&handler, &THandler::Star);
  EXPECT_TRUE(lookup->CompleteText(text));
  EXPECT_EQ(text, u"n*");
  lookup->SetPickList(nullptr);
  EXPECT_FALSE(lookup->HasPickList());
}

TEST_F(MultiGridFixture, ColumnReadOnlyRules) {
  MakeData(1);
  MakeGrid();
  auto* c = AddColumn(u"Name", 0, 0, 0, u"Name");
  EXPECT_FALSE(c->ReadOnly());
  ds->FieldByName(u"Name")->SetReadOnly(true);
  EXPECT_TRUE(c->ReadOnly());
  ds->FieldByName(u"Name")->SetReadOnly(false);
  // The grid's handler decides the designed state on every data change.
  struct THandler : TObject {
    bool value = true;
    void Ask(TPmMultiGridCustomColumn*, bool& ro) { ro = value; }
  } handler;
  grid->OnGetColumnReadOnly = TPmGetColumnReadOnlyEvent(&handler, &THandler::Ask);
  ds->Edit();
  ds->FieldByName(u"Name")->SetAsString(u"x");
  EXPECT_TRUE(c->ReadOnly());
  handler.value = false;
  ds->FieldByName(u"Name")->SetAsString(u"y");
  EXPECT_FALSE(c->ReadOnly());
  // A writable column puts the grid into edit mode.
  EXPECT_TRUE(grid->EditMode());
  ds->Cancel();
}
