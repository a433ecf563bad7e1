/*
 * Exercises a radio group of three buttons, both bound to a dataset field and standing alone, and
 * checks that item index, value and field text stay in step. The tests build their groups through
 * one helper, then act from one side (a posted field text, a click, a key or a setter) and read
 * the result on the other. Bound tests share the fixture's dataset, so its edit state shows
 * whether the group itself began the edit. The closing tests measure the frame and caption and
 * count painted pixels under a custom style.
 */
#include "EditorsFixture.h"
#include "controls/StyleManagerFake.h"
#include "sys/vcl/ctl/Input.h"
#include "editors/uPmRadioGroup.h"
#include "sys/data/DB.h"

namespace {
class RadioGroupTest : public EditorsFixture {
 public:
  // Items A, B, C with the values a, (empty), c; bound to Name unless field is empty.
  TPmRadioGroup* NewGroup(const String& field, const String& caption = u"Kind") {
    auto* g = New<TPmRadioGroup>(form);
    g->SetParent(form);
    g->SetBounds(10, 10, 200, 100);
    g->SetCaption(caption);
    TOwned<TStringList> lines{New<TStringList>()};
    lines->SetText(u"A\nB\nC\n");
    g->SetItems(lines.get());
    // The blank middle line leaves B without a value of its own, so its caption stands in: the
    // field text "B" selects index 1, while "b" selects nothing.
    lines->SetText(u"a\n\nc\n");
    g->SetValues(lines.get());
    if (!field.empty()) {
      g->SetDataSource(source.get());
      g->SetDataField(field);
    }
    return g;
  }
  // Posting takes the dataset out of edit state, so a later dsEdit proves that the click or key
  // under test started the edit.
  void SetName(const String& text) {
    ds->Edit();
    ds->FieldByName(u"Name")->SetAsString(text);
    ds->Post();
  }
  void Count(TObject*) { ++changes; }
  Integer changes = 0;
};

TEST_F(RadioGroupTest, FieldTextSelectsTheButtonWithThatValue) {
  // Matching is case-sensitive, and a caption counts only where the value is blank. "A" and "C"
  // are captions of buttons that have values, so both give -1.
  struct Case {
    const Char* text;
    Integer index;
  } cases[] = {{u"a", 0}, {u"B", 1}, {u"c", 2}, {u"b", -1}, {u"A", -1}, {u"C", -1}, {u"zzz", -1}, {u"", -1}};
  TPmRadioGroup* g = NewGroup(u"Name");
  for (const Case& c : cases) {
    SetName(c.text);
    EXPECT_EQ(g->ItemIndex(), c.index) << StringToUTF8(c.text);
    // Value returns the field text even when no button matches, so "zzz" is kept although the
    // index is -1.
    EXPECT_EQ(g->Value(), c.text);
  }
  TPmRadioGroup* secret = NewGroup(u"SecretPin");
  EXPECT_EQ(secret->ItemIndex(), -1);
  EXPECT_EQ(secret->Value(), u"*****");
  // Lifting read-only cannot enable the group while its field is protected.
  secret->SetReadOnly(false);
  EXPECT_FALSE(secret->Enabled());
}

TEST_F(RadioGroupTest, ASelectionIsWrittenAtOnce) {
  TPmRadioGroup* g = NewGroup(u"Name");
  // In a TEST_F body "this" is a generated subclass; the cast makes the object and the member
  // pointer agree on the class.
  g->OnChange = {static_cast<RadioGroupTest*>(this), &RadioGroupTest::Count};
  driver->Click(g->Buttons(2));
  EXPECT_EQ(ds->State(), dsEdit);
  EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), u"c");
  driver->Click(g->Buttons(1));
  EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), u"B");
  // One notification per click is the minimum; the test leaves room for more.
  EXPECT_GE(changes, 2);
  // A protected field is never written; a direct write is refused aloud.
  TPmRadioGroup* secret = NewGroup(u"SecretPin");
  secret->SetValue(u"a");
  EXPECT_THROW(ProtectedSetText(ds->FieldByName(u"SecretPin"), u"a"), EDatabaseError);
  EXPECT_EQ(ds->FieldByName(u"SecretPin")->AsString(), u"x");
}

TEST_F(RadioGroupTest, CanModifyRefusesReadOnlyGroupsAndLinksThatCannotEdit) {
  TPmRadioGroup* g = NewGroup(u"Name");
  SetName(u"a");
  // Set only after SetName, which needs an editable dataset to store the starting value.
  ds->ReadOnly = true;
  driver->Click(g->Buttons(2));
  EXPECT_EQ(g->ItemIndex(), 0);
  EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), u"a");
  TPmRadioGroup* free = NewGroup(String());
  free->SetReadOnly(true);
  EXPECT_FALSE(free->Enabled());
  driver->Click(free->Buttons(1));
  EXPECT_EQ(free->ItemIndex(), -1);
  free->SetReadOnly(false);
  EXPECT_TRUE(free->Enabled());
}

TEST_F(RadioGroupTest, KeysOnAButtonReachTheGroup) {
  TPmRadioGroup* g = NewGroup(u"Name");
  SetName(u"a");
  g->SetItemFocus(0);
  driver->PressKey(VK_BACK);
  EXPECT_EQ(ds->State(), dsEdit);
  ds->FieldByName(u"Name")->SetAsString(u"c");
  EXPECT_EQ(g->ItemIndex(), 2);
  // Escape leaves the pending "c" in the field; the dataset's Cancel then brings back the posted
  // "a".
  driver->PressKey(VK_ESCAPE);
  EXPECT_EQ(g->Value(), u"c");
  ds->Cancel();
  EXPECT_EQ(g->Value(), u"a");
}

TEST_F(RadioGroupTest, UnboundValueReadsThroughTheButtonValues) {
  TPmRadioGroup* g = NewGroup(String());
  TOwned<TStringList> lines{New<TStringList>()};
  // One value for three buttons: those beyond the end of the list answer with their captions, so
  // index 1 gives B and 2 gives C.
  lines->SetText(u"x\n");
  g->SetValues(lines.get());
  struct Case {
    Integer index;
    const Char* value;
  } cases[] = {{-1, u""}, {0, u"x"}, {1, u"B"}, {2, u"C"}};
  for (const Case& c : cases) {
    g->SetItemIndex(c.index);
    EXPECT_EQ(g->Value(), c.value) << c.index;
  }
  g->SetValue(u"x");
  EXPECT_EQ(g->ItemIndex(), 0);
}

TEST_F(RadioGroupTest, DisablingTheSelectedButtonClearsTheSelection) {
  TPmRadioGroup* g = NewGroup(String());
  g->SetItemIndex(1);
  // Disabling a button that is not selected leaves the selection alone.
  g->SetItemEnabled(0, false);
  EXPECT_EQ(g->ItemIndex(), 1);
  EXPECT_FALSE(g->GetItemEnabled(0));
  g->SetItemEnabled(1, false);
  EXPECT_EQ(g->ItemIndex(), -1);
  EXPECT_FALSE(g->Buttons(1)->Checked());
  EXPECT_FALSE(g->GetItemEnabled(1));
  g->SetItemEnabled(1, true);
  EXPECT_TRUE(g->GetItemEnabled(1));
  // The two indexes just outside the valid range 0 to 2.
  for (Integer bad : {-1, 3}) {
    EXPECT_THROW(g->SetItemEnabled(bad, false), EListError);
    EXPECT_THROW((void)g->GetItemEnabled(bad), EListError);
    EXPECT_THROW(g->SetItemFocus(bad), EListError);
  }
}

TEST_F(RadioGroupTest, FrameStartsAtTheTopOnlyWithoutCaptionAndWhenAsked) {
  TPmRadioGroup* g = NewGroup(String(), String());
  const Integer h = g->Canvas()->TextHeight(u"Wy");
  ASSERT_GT(h, 0);
  // The frame starts at the top edge only with no caption and fromTop set. Otherwise it runs
  // through the middle of the text line, one pixel higher when unthemed: a height of 13 gives 6
  // themed and 5 unthemed.
  struct Case {
    bool caption, fromTop, themed;
    Integer top;
  } cases[] = {
      {false, true, false, -1}, {false, true, true, 0},       {false, false, false, h / 2 - 1},
      {false, false, true, h / 2}, {true, true, false, h / 2 - 1}, {true, true, true, h / 2},
  };
  for (const Case& c : cases) {
    g->SetCaption(c.caption ? u"Wy" : u"");
    g->SetDrawFrameFromTop(c.fromTop);
    EXPECT_EQ(g->FrameRect(c.themed).Top, c.top) << c.caption << c.fromTop << c.themed;
  }
}

TEST_F(RadioGroupTest, HookCaptionBandAndFrame) {
  TPmRadioGroup* g = NewGroup(String(), String());
  TOwned<TControlCanvas> canvas{New<TControlCanvas>()};
  canvas->SetControl(g);
  const Integer h = canvas->TextHeight(u"Wy");
  TOwned<TPmRadioGrouptStyleHook> hook{New<TPmRadioGrouptStyleHook>()};
  hook->Attach(g);
  TRect caption = hook->GetCaptionRect(canvas.get());
  // An empty caption still reserves a full line of height, but no width.
  EXPECT_EQ(caption, Rect(10, 0, 10, h));
  EXPECT_EQ(hook->FrameRect(canvas.get(), caption).Top, canvas->TextHeight(u"") / 2 + 1 + h / 2);
  g->SetDrawFrameFromTop(true);
  caption = hook->GetCaptionRect(canvas.get());
  EXPECT_EQ(caption.Width(), 0);
  EXPECT_EQ(hook->FrameRect(canvas.get(), caption).Top, canvas->TextHeight(u"") / 2 + 1);
  g->SetCaption(u"Kind");
  caption = hook->GetCaptionRect(canvas.get());
  EXPECT_EQ(caption, Rect(10, 0, 10 + canvas->TextWidth(u"Kind"), canvas->TextHeight(u"Kind")));
}

TEST_F(RadioGroupTest, UnderACustomStyleTheCheckedButtonAndTheCaptionTakeTheStyleColour) {
  // The style manager registers the button hook; the test stands in for it.
  TCustomStyleEngine::RegisterStyleHook(TGroupButton::StaticClass(), TNCLCustRadioButtonStyleHook::StaticClass());
  TStyleManagerScope manager;
  manager->Colors = {{u"acl_stylefontcolor", 0x0000C0}, {u"acl_glyphfaceenabled", 0x00C000}};
  UseCustomStyle();
  TPmRadioGroup* g = NewGroup(String());
  g->HandleNeeded();
  g->Perform(WM_NULL, 0, 0);
  // Each button gets its window handle and one message before its style hook is looked up.
  for (Integer i = 0; i < g->ButtonCount(); ++i) {
    g->Buttons(i)->HandleNeeded();
    g->Buttons(i)->Perform(WM_NULL, 0, 0);
  }
  ASSERT_NE(dynamic_cast<TPmRadioGrouptStyleHook*>(StyleHookOf(g)), nullptr);
  ASSERT_NE(dynamic_cast<TNCLCustRadioButtonStyleHook*>(StyleHookOf(g->Buttons(0))), nullptr);
  g->SetItemIndex(1);
  EXPECT_EQ(PaintedPixels(g->Buttons(0), 0x0000C0), 0);
  EXPECT_GT(PaintedPixels(g->Buttons(1), 0x0000C0), 0);
  // The group's caption is drawn condensed in the style colour, green while disabled.
  EXPECT_GT(PaintedPixels(g, 0x0000C0), 0);
  g->SetEnabled(false);
  EXPECT_GT(PaintedPixels(g, 0x00C000), 0);
  // The registration is held by the engine class and would outlast this test.
  TCustomStyleEngine::UnRegisterStyleHook(TGroupButton::StaticClass(), TNCLCustRadioButtonStyleHook::StaticClass());
}
}  // namespace
