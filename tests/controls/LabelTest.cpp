/*
 * Tests a label that shows either its own caption or the text of a data field, with its link look,
 * vertical text, actions and reaction to its parent. A data source and a field name together bind
 * it, and from then on the caption follows the field. Painted as a copy, it skips the caption and
 * reads the field directly, so many checks compare both ways. Several tests also fix what is not
 * undone when a setting is taken back.
 */
#include "ControlsFixture.h"
#include "ProtectedDataSet.h"
#include "StyleManagerFake.h"
#include "controls/uNCLLabel.h"
#include "controls/uNCLPanel.h"
#include "controls/uPmComponentHelpers.h"
#include "sys/data/DBConsts.h"
#include "sys/system/DateUtils.h"
#include "sys/vcl/ctl/ActnList.h"

namespace {
// Opens the protected parts for the tests.
class TTestLabel : public TNCLLabel {
 public:
  using TNCLLabel::TNCLLabel;
  using TNCLCustLabel::GetLabelText;
  using TNCLCustLabel::SetDataLink;
  // What the label paints as a copy (the replicated rows of a grid).
  String PaintedCopy() {
    // The flag is set just for this one reading. Left on, it would make later calls of
    // GetLabelText read the field and not the caption.
    SetControlState(ControlState() | csPaintCopy);
    String s = GetLabelText();
    SetControlState(ControlState() & ~csPaintCopy);
    return s;
  }
};

// Takes the label as its target when asked to.
class TTargetAction : public TAction {
 public:
  using TAction::TAction;
  // Stands for the action's own answer, which the label combines with that of its data link.
  bool HandlesTarget(TObject*) override { return Handles; }
  void ExecuteTarget(TObject*) override { ++Executed; }
  bool Handles = false;
  int Executed = 0;
};

// A descendant's link that accepts every action.
class TAcceptingLink : public TDataLink {
 public:
  bool ExecuteAction(TComponent*) override { return true; }
  bool UpdateAction(TComponent*) override { return true; }
};

// One row of every kind the field text treats apart, behind a source.
class LabelTest : public ControlsFixture {
 public:
  void SetUp() override {
    ControlsFixture::SetUp();
    ds->AddColumn(u"Name", ftString, 20);
    ds->AddColumn(u"SecretPin", ftString, 20);
    ds->AddColumn(u"Born", ftDate);
    ds->AddColumn(u"Stamp", ftDateTime);
    ds->AddColumn(u"At", ftTime);
    ds->AddColumn(u"Day", ftDate);
    // The first three date and time columns hold zero and the last a real date, so zero can be
    // compared across the field types.
    ds->AddRow({Variant(String(u"Ann")), Variant(String(u"1234")), Variant(TDateTime(0)), Variant(TDateTime(0)),
                Variant(TDateTime(0)), Variant(EncodeDate(2024, 2, 29))});
    source->SetDataSet(ds.get());
    label->SetName(u"Label1");
  }
  void TearDown() override {
    // Members outlive TearDown, so the label is freed here, while the base's environment still
    // stands.
    label.reset();
    ControlsFixture::TearDown();
  }
  // Members are destroyed in reverse order, so the source goes before the data set it points to.
  TOwned<TProtectedDataSet> ds{New<TProtectedDataSet>()};
  TOwned<TDataSource> source{New<TDataSource>()};
  TOwned<TTestLabel> label{New<TTestLabel>()};
};

TEST_F(LabelTest, FieldTextFollowsProtectionAndZeroDates) {
  ds->Open();
  label->SetDataSource(source.get());
  struct Case {
    const Char* field;
    const Char* text;  // null: the field's display text, which must not be empty
  };
  // A zero date or date-time shows as empty, but a zero time is midnight, a real value, and keeps
  // its display text. The protected field shows five stars for its four characters, so the length
  // isn't given away.
  for (const Case& k : std::vector<Case>{{u"Name", u"Ann"},
                                         {u"SecretPin", u"*****"},
                                         {u"Born", u""},
                                         {u"Stamp", u""},
                                         {u"At", nullptr},
                                         {u"Day", nullptr}}) {
    // The name is narrowed character by character, which suits the plain ASCII names used here.
    SCOPED_TRACE(std::string(k.field, k.field + std::char_traits<Char>::length(k.field)));
    label->SetDataField(k.field);
    const String expected = k.text ? String(k.text) : ds->FieldByName(k.field)->DisplayText();
    if (!k.text) {
      EXPECT_FALSE(expected.empty());
    }
    EXPECT_EQ(label->Caption(), expected);
    EXPECT_EQ(label->PaintedCopy(), expected);
    EXPECT_EQ(label->Field(), ds->FieldByName(k.field));
  }
  // A new record reaches the caption; painted as a copy the label reads the field afresh.
  label->SetDataField(u"Name");
  ds->Edit();
  // The record is still being edited and nothing was posted, yet the caption follows.
  ds->FieldByName(u"Name")->SetAsString(u"Bob");
  EXPECT_EQ(label->Caption(), u"Bob");
  // Makes the caption differ from the field, so that the two ways of reading can be told apart.
  label->SetCaption(u"stale");
  EXPECT_EQ(label->GetLabelText(), u"stale");
  EXPECT_EQ(label->PaintedCopy(), u"Bob");
  ds->Cancel();
}

TEST_F(LabelTest, MissingFieldShowsTheNameOnlyInTheDesigner) {
  // Closed data set: the link is bound but has no field.
  label->SetDataSource(source.get());
  label->SetDataField(u"Nope");
  EXPECT_TRUE(label->IsDataLinkBound());
  EXPECT_EQ(label->Field(), nullptr);
  EXPECT_EQ(label->PaintedCopy(), u"");
  TComponentHelper::SetDesigning(label.get(), true);
  // The designing flag alone doesn't refresh the caption; the end of loading does, as after
  // reading a form.
  label->BeginLoading();
  label->EndLoading();
  EXPECT_EQ(label->Caption(), u"Label1");
  EXPECT_EQ(label->PaintedCopy(), u"Label1");
}

TEST_F(LabelTest, BindingSwitchesAcceleratorsOffForGood) {
  EXPECT_TRUE(label->ShowAccelChar());
  EXPECT_TRUE(label->AutoSize());
  EXPECT_EQ(label->StyleElements() & seFont, 0);
  // An empty field name is no binding, so accelerators stay on. Once a real name has switched them
  // off, clearing it doesn't bring them back.
  label->SetDataField(u"");
  EXPECT_TRUE(label->ShowAccelChar());
  label->SetDataField(u"Name");
  EXPECT_FALSE(label->ShowAccelChar());
  label->SetDataField(u"");
  EXPECT_FALSE(label->ShowAccelChar());

  TOwned<TTestLabel> other{New<TTestLabel>()};
  other->SetDataSource(nullptr);
  EXPECT_TRUE(other->ShowAccelChar());
  // A source alone is enough to switch accelerators off, even with no field named.
  other->SetDataSource(source.get());
  EXPECT_FALSE(other->ShowAccelChar());
  // A freed source leaves the link in place without it.
  source.reset();
  EXPECT_EQ(other->DataSource(), nullptr);
  EXPECT_NE(other->DataLink(), nullptr);
}

TEST_F(LabelTest, CaptionStorageDataLinkMessageAndRename) {
  label->SetCaption(u"Hello");
  EXPECT_TRUE(label->IsCaptionStored());
  // An unbound label answers 0 in place of a link.
  EXPECT_EQ(label->Perform(CM_GETDATALINK), 0);
  label->SetDataSource(source.get());
  label->SetDataField(u"Name");
  // A bound caption comes from the data, so it isn't stored, although "Hello" was set by hand
  // before.
  EXPECT_FALSE(label->IsCaptionStored());
  EXPECT_EQ(label->Perform(CM_GETDATALINK), reinterpret_cast<LRESULT>(label->DataLink()));

  // Renaming fills an empty caption only at design time.
  TOwned<TTestLabel> plain{New<TTestLabel>()};
  plain->SetCaption(u"");
  plain->SetName(u"Run1");
  EXPECT_EQ(plain->Caption(), u"");
  TComponentHelper::SetDesigning(plain.get(), true);
  plain->SetName(u"Design1");
  EXPECT_EQ(plain->Caption(), u"Design1");
  // The caption is no longer empty here, but it equals the old name, so it follows the rename.
  plain->SetName(u"Design2");
  EXPECT_EQ(plain->Caption(), u"Design2");
}

TEST_F(LabelTest, LinkLookAndItsRefresh) {
  TStyleManagerScope styles;
  styles->Colors[u"acl_labellink"] = clRed;
  label->SetStyle(TNCLCustLabel::lsLink);
  EXPECT_EQ(label->Cursor(), crHandPoint);
  // Style is a set of bits, so the underline is tested through its own bit.
  EXPECT_TRUE(label->Font()->Style() & (1u << fsUnderline));
  EXPECT_EQ(label->Font()->Color(), clRed);
  styles->Colors[u"acl_labellink"] = clBlue;
  // The label looks its colour up again when it gets this message; the second one below finds it
  // in the default style and changes nothing.
  label->Perform(0x4424);
  EXPECT_EQ(label->Font()->Color(), clBlue);
  // Back to default keeps the look and no longer follows the refresh.
  label->SetStyle(TNCLCustLabel::lsDefault);
  styles->Colors[u"acl_labellink"] = clGreen;
  label->Perform(0x4424);
  EXPECT_EQ(label->Font()->Color(), clBlue);
  EXPECT_EQ(label->Cursor(), crHandPoint);
  EXPECT_TRUE(label->Font()->Style() & (1u << fsUnderline));

  // At design time the look waits; with no style manager the lookup fails.
  TOwned<TTestLabel> designed{New<TTestLabel>()};
  TComponentHelper::SetDesigning(designed.get(), true);
  designed->SetStyle(TNCLCustLabel::lsLink);
  EXPECT_EQ(designed->Cursor(), crDefault);
  TOwned<TTestLabel> lonely{New<TTestLabel>()};
  SetPmStyle(nullptr);
  // The look isn't skipped without a style context: the failed cast reaches the caller.
  EXPECT_THROW(lonely->SetStyle(TNCLCustLabel::lsLink), EIntfCastError);
}

TEST_F(LabelTest, VerticalTextTurnsTheFontAndSwapsTheExtent) {
  label->SetCaption(u"Abcd");
  // The horizontal size is the measure for the rest: turning the text must swap these two numbers,
  // and turning it back must restore them.
  const Integer along = label->Width(), across = label->Height();
  ASSERT_GT(along, across);
  label->SetVerticalUp(true);
  // Orientation counts tenths of a degree, so 900 is a quarter turn and 2700 three quarters.
  EXPECT_EQ(label->Font()->Orientation(), 900);
  // The two directions exclude each other, so setting one clears the other without a call for it.
  label->SetVerticalDown(true);
  EXPECT_FALSE(label->VerticalUp());
  EXPECT_TRUE(label->VerticalDown());
  EXPECT_EQ(label->Font()->Orientation(), 2700);
  EXPECT_EQ(label->Width(), across);
  EXPECT_EQ(label->Height(), along);
  label->SetVerticalDown(false);
  EXPECT_EQ(label->Font()->Orientation(), 0);
  EXPECT_EQ(label->Width(), along);
  EXPECT_EQ(label->Height(), across);
}

TEST_F(LabelTest, AutoSizeRefusedOnAFixedSource) {
  label->SetDataSource(source.get());
  label->SetDataField(u"Name");
  // Must come before the source is fixed, so that turning it on again is a real change for the
  // label to refuse.
  label->SetAutoSize(false);
  label->DataLink()->SetDataSourceFixed(true);
  try {
    label->SetAutoSize(true);
    ADD_FAILURE() << "no exception";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), String(DBConsts::SDataSourceFixed));
  }
  // The refusal comes before the property changes, so the label keeps its former state.
  EXPECT_FALSE(label->AutoSize());
}

TEST_F(LabelTest, ExecuteActionNeedsBothAnswersWhenBound) {
  TOwned<TTargetAction> action{New<TTargetAction>()};
  struct Case {
    const char* name;
    int link;  // 0 none, 1 the label's own field link (declines), 2 an accepting link
    bool handles;
    bool result;
  };
  // Unbound, the action's answer decides alone. Bound, both must agree: the field link declines,
  // so a willing action still gives false, and an accepting link doesn't help an unwilling action.
  for (const Case& k : std::vector<Case>{{"unbound, handled", 0, true, true},
                                         {"unbound, declined", 0, false, false},
                                         {"field link declines", 1, true, false},
                                         {"accepting link, handled", 2, true, true},
                                         {"accepting link, declined", 2, false, false}}) {
    SCOPED_TRACE(k.name);
    TOwned<TTestLabel> l{New<TTestLabel>()};
    TOwned<TAcceptingLink> accepting{New<TAcceptingLink>()};
    if (k.link == 1) {
      l->SetDataSource(source.get());
      l->SetDataField(u"Name");
    } else if (k.link == 2) {
      accepting->SetDataSource(source.get());
      l->SetDataLink(accepting.get());
    }
    action->Handles = k.handles;
    EXPECT_EQ(l->ExecuteAction(action.get()), k.result);
    EXPECT_EQ(l->UpdateAction(action.get()), k.result);
    if (k.link == 2) {
      // Setting a field name casts the link to the label's own field link class, so a foreign link
      // fails here.
      EXPECT_THROW(l->SetDataField(u"Name"), EInvalidCast);
      // The link is declared after the label and so is destroyed first. Taking it off keeps the
      // label from holding a pointer to a freed link.
      l->SetDataLink(nullptr);
    }
  }
}
}  // namespace

namespace {
TEST_F(LabelTest, FontColourFromAGrayTabSheetPanel) {
  TOwned<TForm> form{New<TForm>()};
  auto* gray = New<TNCLPanel>(form.get());
  gray->SetParent(form.get());
  gray->SetPanelColor(TNCLPanel::pcTabSheetGray);
  auto* plain = New<TNCLPanel>(form.get());
  plain->SetParent(form.get());
  label->Font()->SetColor(clRed);
  label->SetParent(plain);
  EXPECT_EQ(label->Font()->Color(), clRed);
  label->SetParent(gray);
  // Entering the gray panel overwrites the red font colour. The former colour isn't remembered, so
  // moving back to the plain panel leaves the window text colour.
  EXPECT_EQ(label->Font()->Color(), clWindowText);
  label->SetParent(plain);
  EXPECT_EQ(label->Font()->Color(), clWindowText);
  // The form frees the controls parented in it, but this label belongs to the fixture, so it has
  // to leave before the form goes.
  label->SetParent(nullptr);
}
}  // namespace
