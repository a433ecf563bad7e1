/*
 * Tests a check box that turns a field's value into a checked, unchecked or grayed state and
 * writes the user's changes back to that field. Each test starts from a fresh one-row data set,
 * reached through a data source, and creates its own boxes, either bound to a field or standing
 * alone. Values then travel both ways: tests change the field and read the box, or toggle the box
 * and read the field and the data set's state. The later tests turn to width, layout, pixels, keys
 * and focus.
 */
#include "EditorsFixture.h"
#include "controls/StyleManagerFake.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/gfx/Pictures.h"
#include "sys/vcl/style/Themes.h"
#include "editors/uPmCheckBox.h"
#include "sys/data/DB.h"

namespace {
// A one-row data set with the kinds of field a check box reads.
class CheckBoxTest : public EditorsFixture {
 public:
  void SetUp() override {
    EditorsFixture::SetUp();
    data.reset(New<TProtectedDataSet>());
    data->AddColumn(u"Flag", ftBoolean);
    data->AddColumn(u"Num", ftInteger);
    data->AddColumn(u"Code", ftString, 10);
    data->AddColumn(u"SecretFlag", ftBoolean);
    // The values are matched to the columns by position, so this row must keep the order of the
    // AddColumn calls above.
    data->AddRow({Variant(true), Variant(5), Variant(String(u"ano")), Variant(true)});
    link.reset(New<TDataSource>());
    link->SetDataSet(data.get());
    data->Open();
  }
  // Goes from user to used: the form with its bound boxes first, then the data source they point
  // to, then the data set that source points to.
  void TearDown() override {
    FreeAndNil(form);
    link.reset();
    data.reset();
    EditorsFixture::TearDown();
  }
  // An empty field name gives an unbound box. The form owns the box, so a test need not free it.
  TPmCheckBox* NewBox(const String& field) {
    auto* b = New<TPmCheckBox>(form);
    b->SetParent(form);
    b->SetBounds(10, 10, 150, 17);
    if (!field.empty()) {
      b->SetDataSource(link.get());
      b->SetDataField(field);
    }
    return b;
  }
  // A null value goes through Clear. Post ends the edit, so the data set is back in browse state
  // when a test goes on.
  void SetValue(const String& field, const Variant& v) {
    data->Edit();
    if (v.IsNull()) data->FieldByName(field)->Clear();
    else data->FieldByName(field)->SetAsVariant(v);
    data->Post();
  }
  void Count(TObject*) { ++clicks; }
  Integer clicks = 0;
  TOwned<TProtectedDataSet> data;
  TOwned<TDataSource> link;
};

TEST_F(CheckBoxTest, FieldStateFollowsTypeAndValueLists) {
  // With the default "True" and "False", a number counts as checked when it is not zero. Any other
  // lists are compared with the field's text, so 5 matches neither "1;Y" nor "0;N" and grays the
  // box; even "true" in lower case turns the number rule off. List entries match without regard to
  // case or surrounding blanks: "ne" is found in "x ;  NE".
  struct Case {
    const Char* field;
    Variant value;
    const Char* checked;
    const Char* unchecked;
    TCheckBoxState expected;
  } cases[] = {
      {u"Flag", Variant(true), u"True", u"False", cbChecked},
      {u"Flag", Variant(false), u"True", u"False", cbUnchecked},
      {u"Flag", Variant(), u"True", u"False", cbGrayed},
      {u"Num", Variant(5), u"True", u"False", cbChecked},
      {u"Num", Variant(0), u"True", u"False", cbUnchecked},
      {u"Num", Variant(5), u"1;Y", u"0;N", cbGrayed},
      {u"Num", Variant(1), u"1;Y", u"0;N", cbChecked},
      {u"Num", Variant(5), u"true", u"False", cbGrayed},
      {u"Code", Variant(String(u"ano")), u"Ano; ANO", u"Ne", cbChecked},
      {u"Code", Variant(String(u"ne")), u"Ano", u"x ;  NE", cbUnchecked},
      {u"Code", Variant(String(u"maybe")), u"Ano", u"Ne", cbGrayed},
      {u"Code", Variant(), u"Ano", u"Ne", cbGrayed},
      {u"SecretFlag", Variant(true), u"True", u"False", cbGrayed},
  };
  for (const Case& c : cases) {
    SetValue(c.field, c.value);
    TPmCheckBox* b = NewBox(c.field);
    b->SetValueChecked(c.checked);
    b->SetValueUnchecked(c.unchecked);
    EXPECT_EQ(b->State(), c.expected) << StringToUTF8(c.field) << " " << StringToUTF8(c.checked);
    // A field can gray the box even though the user may not toggle it to grayed.
    EXPECT_FALSE(b->AllowGrayed());
    FreeObj(b);
  }
}

TEST_F(CheckBoxTest, AClickWritesAtOnceButShowingTheFieldNeverWrites) {
  TPmCheckBox* b = NewBox(u"Code");
  b->SetValueChecked(u"A;Y");
  b->SetValueUnchecked(u"N");
  // Attached after the binding and the lists, so only later state changes are counted.
  b->OnClick = {static_cast<CheckBoxTest*>(this), &CheckBoxTest::Count};
  // The row holds "ano", which is in neither list.
  EXPECT_EQ(b->State(), cbGrayed);
  b->Toggle();
  EXPECT_EQ(b->State(), cbChecked);
  EXPECT_EQ(data->State(), dsEdit);
  // Of "A;Y" the first entry is what gets written.
  EXPECT_EQ(data->FieldByName(u"Code")->AsString(), u"A");
  b->Toggle();
  EXPECT_EQ(data->FieldByName(u"Code")->AsString(), u"N");
  EXPECT_EQ(clicks, 2);
  // A value shown from the data fires OnClick but is not written back as the list's first text.
  data->FieldByName(u"Code")->SetAsString(u"Y");
  EXPECT_EQ(b->State(), cbChecked);
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(data->FieldByName(u"Code")->AsString(), u"Y");
  // Grayed clears the field.
  b->SetState(cbGrayed);
  EXPECT_TRUE(data->FieldByName(u"Code")->IsNull());
}

TEST_F(CheckBoxTest, ToggleIsRefusedWhenTheLinkCannotEdit) {
  SetValue(u"Flag", Variant(false));
  TPmCheckBox* b = NewBox(u"Flag");
  // Set only after SetValue, which itself has to edit the data set.
  data->ReadOnly = true;
  b->Toggle();
  EXPECT_EQ(b->State(), cbUnchecked);
  EXPECT_EQ(data->State(), dsBrowse);
  // Unbound boxes toggle through grayed only when allowed.
  TPmCheckBox* free = NewBox(String());
  free->SetAllowGrayed(true);
  std::vector<TCheckBoxState> seen;
  for (int i = 0; i < 3; ++i) {
    free->Toggle();
    seen.push_back(free->State());
  }
  EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));
}

TEST_F(CheckBoxTest, AProtectedFieldKeepsTheBoxGrayedAndDisabled) {
  TPmCheckBox* b = NewBox(u"SecretFlag");
  EXPECT_EQ(b->State(), cbGrayed);
  // Neither clearing read-only nor enabling the box gets past the field's protection.
  b->SetReadOnly(false);
  EXPECT_FALSE(b->Enabled());
  EXPECT_TRUE(b->ReadOnly());
  b->SetEnabled(true);
  EXPECT_FALSE(b->Enabled());
  // Even a forced write leaves the stored value alone.
  data->Edit();
  b->SetState(cbUnchecked);
  data->Post();
  EXPECT_TRUE(data->FieldByName(u"SecretFlag")->AsBoolean());
  TPmCheckBox* plain = NewBox(String());
  plain->SetReadOnly(true);
  EXPECT_FALSE(plain->Enabled());
  plain->SetReadOnly(false);
  EXPECT_TRUE(plain->Enabled());
}

TEST_F(CheckBoxTest, OptimalWidthIsTheCaptionOnTheDefaultFontPlusTheBox) {
  TPmCheckBox* b = NewBox(String());
  b->SetCaption(String());
  // With no caption only the fixed 18 pixels remain; the lines below subtract them to get the
  // width of one character.
  EXPECT_EQ(b->GetOptimalWidth(), 18);
  b->SetCaption(u"A");
  const Integer one = b->GetOptimalWidth() - 18;
  EXPECT_GT(one, 0);
  b->SetCaption(u"Abcd");
  // Holds only while the default font gives these four letters the same width as "A".
  EXPECT_EQ(b->GetOptimalWidth(), 4 * one + 18);
  b->Font()->SetSize(30);
  EXPECT_EQ(b->GetOptimalWidth(), 4 * one + 18);
}

TEST_F(CheckBoxTest, HookPlacesBoxAndCaptionByAlignment) {
  TPmCheckBox* b = NewBox(String());
  b->SetCaption(u"Wide");
  b->SetBounds(10, 10, 150, 20);
  TOwned<TNCLCustCheckBoxStyleHook> hook{New<TNCLCustCheckBoxStyleHook>()};
  hook->Attach(b);
  TOwned<TControlCanvas> canvas{New<TControlCanvas>()};
  canvas->SetControl(b);
  const Integer textW = canvas->TextWidth(u"Wide");
  TRect box, caption;
  hook->Layout(canvas.get(), box, caption);
  // The 14-pixel box is centred in the height of 20: (20 - 14) / 2 = 3, so it spans 3 to 17. The
  // caption follows after a gap of 3, at 17.
  EXPECT_EQ(box, Rect(0, 3, 14, 17));
  EXPECT_EQ(caption.Left, 17);
  EXPECT_EQ(caption.Right, 17 + textW);
  b->SetAlignment(taLeftJustify);
  hook->Layout(canvas.get(), box, caption);
  EXPECT_EQ(box, Rect(135, 0, 150, 20));
  EXPECT_EQ(caption.Left, 3);
  EXPECT_EQ(caption.Right, 150 - 17);
}

TEST_F(CheckBoxTest, ACopyShowsTheFieldsState) {
  SetValue(u"Flag", Variant(true));
  TPmCheckBox* bound = NewBox(u"Flag");
  TPmCheckBox* checked = NewBox(String());
  checked->SetChecked(true);
  TPmCheckBox* unchecked = NewBox(String());
  // The record under a grid's row is not the one the box shows.
  bound->SetState(cbUnchecked);
  // The box says unchecked while the field still holds true, so the pixels tell which of the two
  // the copy was drawn from.
  EXPECT_EQ(CopyPixels(bound), CopyPixels(checked));
  EXPECT_NE(CopyPixels(bound), CopyPixels(unchecked));
  EXPECT_EQ(bound->State(), cbUnchecked);
}

TEST_F(CheckBoxTest, BackspaceStartsEditingAndEscapeShowsTheRecordAgain) {
  SetValue(u"Flag", Variant(true));
  TPmCheckBox* b = NewBox(u"Flag");
  b->SetFocus();
  // Changes only the box, as the data set is not being edited; Escape then has something to
  // restore.
  b->SetState(cbUnchecked);
  driver->PressKey(VK_ESCAPE);
  EXPECT_EQ(b->State(), cbChecked);
  EXPECT_EQ(data->State(), dsBrowse);
  driver->PressKey(VK_BACK);
  EXPECT_EQ(data->State(), dsEdit);
  EXPECT_TRUE(data->FieldByName(u"Flag")->AsBoolean());
}

// Refuses every value, so it may be attached only while a failure is wanted.
struct TValidate {
  bool Abort = false;
  void Validate(TField*) {
    if (Abort) throw EAbort();
    throw EDatabaseError(u"refused");
  }
};

TEST_F(CheckBoxTest, LeavingWritesAgainAndAFailureKeepsTheFocus) {
  TPmCheckBox* b = NewBox(u"Code");
  b->SetValueChecked(u"A;Y");
  TValidate validate;
  for (bool abort : {true, false}) {
    b->SetFocus();
    // Starting from grayed makes the toggle land on checked in both rounds.
    b->SetState(cbGrayed);
    b->Toggle();  // written at once, and the link stays modified until the exit
    ASSERT_EQ(data->FieldByName(u"Code")->AsString(), u"A");
    validate.Abort = abort;
    // Attached after the first write has succeeded, so that only the write on leaving fails.
    data->FieldByName(u"Code")->OnValidate = {&validate, &TValidate::Validate};
    // The failure goes to the application's handler of the focus change.
    Other()->SetFocus();
    data->FieldByName(u"Code")->OnValidate = {};
    // A silent abort lets the focus go; another failure brings it back.
    EXPECT_EQ(b->Focused(), !abort) << abort;
    // Drops the pending "A", so the second round starts from the stored record again.
    data->Cancel();
  }
}

TEST_F(CheckBoxTest, UnderACustomStyleACheckedCaptionIsDrawnInTheStyleColour) {
  TStyleManagerScope manager;
  manager->Colors = {{u"acl_stylefontcolor", 0x0000C0}, {u"acl_glyphfaceenabled", 0x00C000}};
  UseCustomStyle();
  TPmCheckBox* b = NewBox(String());
  b->SetCaption(u"Trim zeros");
  b->HandleNeeded();
  ASSERT_NE(dynamic_cast<TNCLCustCheckBoxStyleHook*>(StyleHookOf(b)), nullptr);
  // Red is the style's font colour and green its glyph face colour: an unchecked caption shows
  // neither, a checked one red, and a checked but disabled box green.
  struct Case {
    bool checked, enabled;
    bool red, green;
  } cases[] = {{false, true, false, false}, {true, true, true, false}, {true, false, false, true}};
  for (const Case& c : cases) {
    b->SetChecked(c.checked);
    b->SetEnabled(c.enabled);
    EXPECT_EQ(PaintedPixels(b, 0x0000C0) > 0, c.red) << c.checked << c.enabled;
    EXPECT_EQ(PaintedPixels(b, 0x00C000) > 0, c.green) << c.checked << c.enabled;
  }
}
}  // namespace
