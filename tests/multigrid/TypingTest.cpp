// A grid of a date, a look-up and a roll column edited the way a user does it: typed texts,
// the calendar opened and walked by keys, the roll's suggestion list filled after the delay
// and picked from; then the data set read back. Also the picture with the list open and the
// editor's button images per column.
#include <cairo.h>

#include "MultiGridFixture.h"
#include "common/GoldenPng.h"
#include "editors/uPmCustRollComboEdit.h"
#include "editors/uPmRollComboEditPopup.h"
#include "frames/SiteStubs.h"
#include "multigrid/uPmMultiGridEditor.h"
#include "persistence/uParams.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/DateUtils.h"
#include "sys/system/StringList.h"
#include "sys/vcl/testing/GuiDriver.h"

namespace {

const TGUID kTyFirmClass = "{6B1D2C3E-4F50-4A61-8B72-9C83D4E5F607}"_guid;

// A roll of three firms: look-up by ID, exact find by code, suggestions by name prefix.
class TTyRoll : public TImplements<TInterfacedObject, TSiteStub<IPmRoll>> {
 public:
  struct TFirm {
    String ID, Code, Name;
  };
  std::vector<TFirm> Firms = {{u"AAAAAAAAA1", u"AB", u"Alfa Brno"},
                              {u"BBBBBBBBB2", u"BR", u"Beta Praha"},
                              {u"BBBBBBBBB3", u"BT", u"Betonárna Tábor"}};
  const TFirm* Find(const std::function<bool(const TFirm&)>& AMatch) {
    for (const TFirm& f : Firms)
      if (AMatch(f)) return &f;
    return nullptr;
  }
  bool Answer(TPmParameters* P, const TFirm* f) {
    if (!f) return false;
    P->GetOrCreateParam(dtString, u"_ID")->SetAsString(f->ID);
    P->GetOrCreateParam(dtString, u"_Text")->SetAsString(f->Code);
    return true;
  }
  const TFirm* ByCode(TPmParameters* P) {
    const String text = P->ParamAsString(u"_Text", u"");
    return Find([&](const TFirm& f) { return CompareText(f.Code, text) == 0; });
  }
  String GetNullID() override { return u"0000000000"; }
  String GetDefaultTextKey() override { return u"Code"; }
  void InitParams(TPmParameters*) override {}
  bool DeprecatedValidate(TPmValidate AType, TPmParameters* P, TPmPrefillingMethod) override {
    return AType == vkFindExact && Answer(P, ByCode(P));
  }
  bool FindExact(TPmParameters* P) override { return Answer(P, ByCode(P)); }
  bool FindPart(TPmParameters*) override { return false; }
  bool LookUp(TPmParameters* P) override {
    const String id = P->ParamAsString(u"_ID", u"");
    const TFirm* f = Find([&](const TFirm& x) { return x.ID == id; });
    P->GetOrCreateParam(dtString, u"_Text")->SetAsString(f ? f->Code : String());
    return f != nullptr;
  }
  bool HasWhisperer() override { return true; }
  bool HasOnlyAutoCompleteDataSource() override { return false; }
  void ConfigWhisperer(const String&, TPmParameters*) override {}
  IPtr<IPmWhispererItems> GetWhispererItems(const String& AValue, bool, const IPtr<IPmBusinessObject>&) override {
    IPtr<IPmWhispererItems> items(New<TPmWhispererItems>());
    // The group's header above its first item only.
    Integer n = 0;
    for (const TFirm& f : Firms)
      if (!AValue.empty() && CompareText(f.Name.substr(0, AValue.size()), AValue) == 0)
        items->Add(IPtr<IPmWhispererItem>(New<TPmWhispererItemAutoComplete>(f.ID, f.Name, n++ ? u"" : u"Firmy")));
    return items;
  }
};

class TTyContext : public TImplements<TInterfacedObject, TStub<IPmContext>> {
 public:
  IPtr<IPmContextualObject> CreateContextualObject(const TGUID&) override { return nullptr; }
};

struct TTyHooks {
  static inline IPmRoll* Roll = nullptr;
  static IPtr<IPmRoll> GetRoll(const IPtr<IInterface>&, const TGUID& AClassID, Integer) {
    return AClassID == kTyFirmClass ? IPtr<IPmRoll>(Roll) : nullptr;
  }
};

class TypingTest : public MultiGridFixture {
 public:
  void SetUp() override {
    MultiGridFixture::SetUp();
    roll = IPtr<IPmRoll>(New<TTyRoll>());
    context = IPtr<IPmContext>(New<TTyContext>());
    TTyHooks::Roll = roll.get();
    saved = RollComboEditHooks();
    TPmRollComboEditHooks hooks = saved;
    hooks.GetRoll = &TTyHooks::GetRoll;
    SetRollComboEditHooks(hooks);
  }
  void TearDown() override {
    if (grid) grid->SetEditMode(false);
    MultiGridFixture::TearDown();
    SetRollComboEditHooks(saved);
    TTyHooks::Roll = nullptr;
  }
  IPtr<IPmContext> GetContext(TObject*) { return context; }
  // Two invoices: Id, Due date, Kind code ("P" or "V") and the firm's ID.
  void Build() {
    ds = New<TTestDataSet>(nullptr);
    ds->AddColumn(u"Id", ftInteger);
    ds->AddColumn(u"Due", ftDateTime);
    ds->AddColumn(u"Kind", ftWideString, 1);
    ds->AddColumn(u"Firm", ftWideString, 10);
    ds->AddRow({Variant(1), Variant(EncodeDate(2024, 1, 10)), Variant(u"P"), Variant(u"AAAAAAAAA1")});
    ds->AddRow({Variant(2), Variant(EncodeDate(2024, 2, 20)), Variant(u"V"), Variant(u"BBBBBBBBB2")});
    ds->Open();
    source = New<TDataSource>(nullptr);
    source->SetDataSet(ds);
    form->SetBounds(100, 100, 420, 280);
    MakeGrid();
    grid->SetBounds(0, 0, 400, 240);
    grid->BeginLayout();
    due = Add<TPmMultiGridDateColumn>(u"CDue", 0, u"Due", u"Splatnost");
    kind = Add<TPmMultiGridLookupColumn>(u"CKind", 1, u"Kind", u"Druh");
    kind->Values()->SetText(u"přijatá=P\r\nvydaná=V\r\n");
    firm = Add<TPmMultiGridRollColumn>(u"CFirm", 2, u"Firm", u"Firma");
    firm->SetClassID(ZOZGuid::Pack(kTyFirmClass));
    firm->OnGetContext = {this, &TypingTest::GetContext};
    grid->EndLayout();
    due->SetWidth(100);
    kind->SetWidth(90);
    firm->SetWidth(110);
    driver->PumpUntilIdle();
    grid->SetFocus();
    driver->PumpUntilIdle();
  }
  template <class C>
  C* Add(const String& AName, Integer AOrder, const String& AField, const String& ACaption) {
    auto* c = New<C>(form);
    c->SetName(AName);
    c->SetOrder(AOrder);
    c->SetFieldName(AField);
    c->SetCaption(ACaption);
    grid->AddColumn(c);
    return c;
  }
  // The editor on the column of the current row, its text selected.
  TPmInplaceEdit* EditOn(TPmMultiGridCustomColumn* c) {
    grid->SetEditMode(false);
    grid->SetSelectedColumn(c);
    grid->SetEditMode(true);
    driver->PumpUntilIdle();
    TPmInplaceEdit* edit = grid->InplaceEdit();
    if (edit) edit->SelectAll();
    return edit;
  }
  // Types into the firm cell and waits out the suggestion delay; the list it opened.
  TPmRollComboEditPopup* Suggest(const String& AText) {
    TPmInplaceEdit* edit = EditOn(firm);
    EXPECT_NE(edit, nullptr);
    if (!edit) return nullptr;
    driver->TypeText(AText);
    driver->AdvanceTime(700);
    driver->PumpUntilIdle();
    return dynamic_cast<TPmRollComboEditPopup*>(edit->GetPopup());
  }
  String Field(const char16_t* AName) { return ds->FieldByName(AName)->AsString(); }

  IPtr<IPmRoll> roll;
  IPtr<IPmContext> context;
  TPmRollComboEditHooks saved;
  TPmMultiGridDateColumn* due = nullptr;
  TPmMultiGridLookupColumn* kind = nullptr;
  TPmMultiGridRollColumn* firm = nullptr;
};

// The picture of the form with the open list laid over it where it stands on the screen.
void TyComposeSnapshot(const std::string& AForm, const std::string& APopup, const TPoint& AOffset,
                       const std::string& AOut) {
  cairo_surface_t* base = cairo_image_surface_create_from_png(AForm.c_str());
  cairo_surface_t* list = cairo_image_surface_create_from_png(APopup.c_str());
  cairo_t* cr = cairo_create(base);
  cairo_set_source_surface(cr, list, AOffset.X, AOffset.Y);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(base, AOut.c_str());
  cairo_surface_destroy(list);
  cairo_surface_destroy(base);
}

}  // namespace

TEST_F(TypingTest, DateLookUpAndRollCellsTypedPickedAndReadBack) {
  Build();
  // The date typed, with a two-digit year put into the century window.
  EditOn(due);
  driver->TypeText(u"5.12.24");
  driver->PressKey(VK_RETURN);
  EXPECT_EQ(ds->FieldByName(u"Due")->AsDateTime().Value, EncodeDate(2024, 12, 5).Value);

  // The calendar opened by Alt+Down, a week on by Down, a day back by Left, Enter takes it.
  EditOn(due);
  driver->PressKey(VK_DOWN, ssAlt);
  ASSERT_TRUE(due->PopupVisible());
  EXPECT_TRUE(grid->InplaceEdit()->DatePopupVisible());
  driver->PressKey(VK_DOWN);
  driver->PressKey(VK_LEFT);
  driver->PressKey(VK_RETURN);
  EXPECT_FALSE(due->PopupVisible());
  EXPECT_EQ(ds->FieldByName(u"Due")->AsDateTime().Value, EncodeDate(2024, 12, 11).Value);
  // Escape closes it and writes nothing.
  EditOn(due);
  driver->PressKey(VK_DOWN, ssAlt);
  ASSERT_TRUE(due->PopupVisible());
  driver->PressKey(VK_RIGHT);
  driver->PressKey(VK_ESCAPE);
  EXPECT_FALSE(due->PopupVisible());
  EXPECT_EQ(ds->FieldByName(u"Due")->AsDateTime().Value, EncodeDate(2024, 12, 11).Value);

  // A caption typed into the look-up cell stores its value, though longer than the field.
  EditOn(kind);
  driver->TypeText(u"vydaná");
  driver->PressKey(VK_RETURN);
  EXPECT_EQ(Field(u"Kind"), u"V");

  // A firm's code typed and validated against the roll.
  EditOn(firm);
  driver->TypeText(u"bt");
  driver->PressKey(VK_RETURN);
  EXPECT_EQ(Field(u"Firm"), u"BBBBBBBBB3");
  EXPECT_EQ(firm->DisplayText(), u"BT");

  // The suggestion list: "be" leaves two firms; Down walks to the second, Enter takes it.
  TPmRollComboEditPopup* list = Suggest(u"Be");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->Visible());
  EXPECT_EQ(list->ItemCount(), 2);
  driver->PressKey(VK_DOWN);
  driver->PressKey(VK_DOWN);
  driver->PressKey(VK_RETURN);
  EXPECT_FALSE(list->Visible());
  EXPECT_EQ(Field(u"Firm"), u"BBBBBBBBB3");
  // "al" leaves one: a click on it takes it.
  list = Suggest(u"al");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->Visible());
  ASSERT_EQ(list->ItemCount(), 1);
  TPmPopupRollListBox* box = list->ListBox();
  const TRect first = box->ItemRect(0);
  driver->MouseDown(box, TPoint{first.Left + 5, first.Top + 5});
  driver->MouseUp(box, TPoint{first.Left + 5, first.Top + 5});
  driver->PumpUntilIdle();
  EXPECT_EQ(Field(u"Firm"), u"AAAAAAAAA1");

  // The second row, then the data set read back from the start.
  grid->SetEditMode(false);
  if (ds->State() != dsBrowse) ds->Post();
  ds->First();
  EXPECT_EQ(ds->FieldByName(u"Id")->AsInteger(), 1);
  EXPECT_EQ(ds->FieldByName(u"Due")->AsDateTime().Value, EncodeDate(2024, 12, 11).Value);
  EXPECT_EQ(Field(u"Kind"), u"V");
  EXPECT_EQ(Field(u"Firm"), u"AAAAAAAAA1");
  ds->Next();
  EXPECT_EQ(ds->FieldByName(u"Due")->AsDateTime().Value, EncodeDate(2024, 2, 20).Value);
  EXPECT_EQ(Field(u"Kind"), u"V");
  EXPECT_EQ(Field(u"Firm"), u"BBBBBBBBB2");
}

TEST_F(TypingTest, ButtonImagesFollowTheColumnKind) {
  Build();
  const struct {
    const char* name;
    TPmMultiGridCustomColumn* column;
    Integer normal, disabled, hot, pressed;
  } cases[] = {
      {"date: the calendar images", due, 26, 24, 28, 28},
      {"roll: the ellipsis images again", firm, 2, 0, 4, 4},
      {"look-up: the drop-down images", kind, 2, 0, 4, 4},
      {"date after a roll", due, 26, 24, 28, 28},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPmInplaceEdit* edit = EditOn(c.column);
    ASSERT_NE(edit, nullptr);
    TNCLEditButton* b = edit->Button();
    EXPECT_EQ(b->ImageIndex(), c.normal);
    EXPECT_EQ(b->DisabledImageIndex(), c.disabled);
    EXPECT_EQ(b->HotImageIndex(), c.hot);
    EXPECT_EQ(b->PressedImageIndex(), c.pressed);
  }
}

TEST_F(TypingTest, GoldenPictureWithTheSuggestionListOpen) {
  UseRealGlyphs();
  Build();
  TPmRollComboEditPopup* list = Suggest(u"Be");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->Visible());
  driver->PumpUntilIdle();
  const std::string formPng = StringToUTF8(Snapshot(form, u"multigrid-typing-form"));
  const std::string listPng = StringToUTF8(Snapshot(list, u"multigrid-typing-list"));
  TRect formRect, listRect;
  GetWindowRect(form->Handle(), &formRect);
  GetWindowRect(list->Handle(), &listRect);
  const std::string out = BinaryPath("test-artifacts/multigrid-suggestion-list.png");
  TyComposeSnapshot(formPng, listPng, TPoint{listRect.Left - formRect.Left, listRect.Top - formRect.Top}, out);
  CheckGoldenPng(out, TestsSourcePath("multigrid/golden/suggestion-list.png"));
}
