// A control that can no longer take input gives the focus up: disabled or hidden, itself or
// through its parent, no key or click reaches it, and its open drop-down list closes.
#include "FormsFixture.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace {

using Log = std::vector<String>;

struct TEventCount {
  int Count = 0;
  void Event(TObject*) { ++Count; }
};

// The four ways a focused control stops taking input: it or its panel disabled or hidden.
struct TLossWay {
  const char* Name;
  bool Panel, Hide;
  // Takes the input away (on = false) or gives it back.
  void Set(TWinControl* control, TWinControl* panel, bool on) const {
    TWinControl* target = Panel ? panel : control;
    if (Hide)
      target->SetVisible(on);
    else
      target->SetEnabled(on);
  }
};
const TLossWay kLossWays[] = {{"the control disabled", false, false},
                              {"the control hidden", false, true},
                              {"its panel disabled", true, false},
                              {"its panel hidden", true, true}};

// Form F: panel P holding the edit E (text "abc") and the combo C (drop-down list of a, b, c
// with a chosen); then the edit Next on the form.
class DisabledFocusTest : public ShownFormFixture {
 protected:
  void SetUp() override {
    ShownFormFixture::SetUp();
    panel = Add<TPanel>(form, u"P", 0, 0);
    panel->SetBounds(0, 0, 250, 120);
    edit = Add<TEdit>(panel, u"E", 10, 10);
    edit->SetText(u"abc");
    combo = Add<TComboBox>(panel, u"C", 10, 40);
    combo->SetStyle(csDropDownList);
    for (const char16_t* s : {u"a", u"b", u"c"}) combo->Items()->Add(s);
    combo->SetItemIndex(0);
    next = Add<TEdit>(form, u"Next", 10, 150);
    combo->OnCloseUp = TNotifyEvent(&closeUps, &TEventCount::Event);
    combo->OnSelect = TNotifyEvent(&selects, &TEventCount::Event);
  }
  // What a person's keys do: "typed", then two Backspaces.
  void TypeAndErase() {
    driver->TypeText(u"typed");
    driver->PressKey(VK_BACK);
    driver->PressKey(VK_BACK);
  }
  TPanel* panel = nullptr;
  TEdit* edit = nullptr;
  TComboBox* combo = nullptr;
  TEdit* next = nullptr;
  TEventCount closeUps, selects;
};

TEST_F(DisabledFocusTest, AFocusedEditThatCanNoLongerTakeInputGivesUpTheFocusAndTakesNoKeys) {
  for (const TLossWay& way : kLossWays) {
    SCOPED_TRACE(way.Name);
    edit->SetFocus();
    ASSERT_EQ(GetFocus(), edit->Handle());
    way.Set(edit, panel, false);
    // The form's active control moves off it, and the window focus with it: the form holds it.
    EXPECT_EQ(form->ActiveControl(), nullptr);
    EXPECT_EQ(Screen()->ActiveControl(), form);
    EXPECT_EQ(GetFocus(), form->Handle());
    TypeAndErase();
    EXPECT_EQ(edit->Text(), u"abc");
    EXPECT_EQ(next->Text(), u"");
    // Tab goes on to the first control that can take the focus.
    driver->PressKey(VK_TAB);
    EXPECT_EQ(driver->FocusedControl(), way.Panel ? static_cast<TWinControl*>(next) : combo);
    way.Set(edit, panel, true);
    edit->SetText(u"");
    edit->SetFocus();
    TypeAndErase();
    EXPECT_EQ(edit->Text(), u"typ");
    edit->SetText(u"abc");
  }
}

TEST_F(DisabledFocusTest, KeysQueuedForAControlGoToTheFocusOnceItCanNoLongerTakeThem) {
  for (const TLossWay& way : kLossWays) {
    SCOPED_TRACE(way.Name);
    edit->SetFocus();
    // The keys wait in the queue while the program takes the field away.
    InputRouter().KeyEvent(0, WM_CHAR, 0, 0, u"typed");
    InputRouter().KeyEvent(0, WM_KEYDOWN, VK_BACK, 0, String());
    InputRouter().KeyEvent(0, WM_KEYUP, VK_BACK, 0, String());
    way.Set(edit, panel, false);
    driver->PumpUntilIdle();
    EXPECT_EQ(edit->Text(), u"abc");
    EXPECT_EQ(GetFocus(), form->Handle());
    way.Set(edit, panel, true);
  }
}

// A form that confirms a field: Enter takes the field away and moves on to a memo. The Enter's
// character, which the key's translation posts to the field, stays the field's, which takes it
// no more: the memo gets only what is typed after.
TEST_F(DisabledFocusTest, AnEnterThatTakesItsFieldAwayLeavesItsCharacterWithTheField) {
  auto* memo = Add<TMemo>(form, u"M", 10, 180);
  struct TConfirm {
    const TLossWay* way = nullptr;
    TEdit* edit;
    TPanel* panel;
    TMemo* memo;
    void KeyDown(TObject*, Word& key, TShiftState) {
      if (key != VK_RETURN) return;
      way->Set(edit, panel, false);
      memo->SetFocus();
    }
  } confirm{nullptr, edit, panel, memo};
  edit->OnKeyDown = TKeyEvent(&confirm, &TConfirm::KeyDown);
  for (const TLossWay& way : kLossWays) {
    SCOPED_TRACE(way.Name);
    confirm.way = &way;
    memo->SetText(u"");
    edit->SetFocus();
    driver->PressKey(VK_RETURN);
    ASSERT_EQ(driver->FocusedControl(), memo);
    driver->TypeText(u"x");
    EXPECT_EQ(memo->Text(), u"x");
    EXPECT_EQ(edit->Text(), u"abc");
    way.Set(edit, panel, true);
  }
  edit->OnKeyDown = nullptr;
}

// Characters posted by code to a control that cannot take input: it does not act on them, and
// they do not go to the focus either.
TEST_F(DisabledFocusTest, CharactersPostedToAControlThatCannotTakeInputReachNobody) {
  for (const TLossWay& way : kLossWays) {
    SCOPED_TRACE(way.Name);
    next->SetFocus();
    way.Set(edit, panel, false);
    PostMessage(edit->Handle(), WM_CHAR, u'p', 0);
    PostMessage(edit->Handle(), WM_KEYDOWN, VK_BACK, 0);
    driver->TypeText(u"t");
    EXPECT_EQ(edit->Text(), u"abc");
    EXPECT_EQ(next->Text(), u"t");
    way.Set(edit, panel, true);
    next->SetText(u"");
  }
  // Taking input again, it acts on what is posted to it, wherever the focus is.
  edit->SetText(u"");
  PostMessage(edit->Handle(), WM_CHAR, u'p', 0);
  driver->PumpUntilIdle();
  EXPECT_EQ(edit->Text(), u"p");
  EXPECT_EQ(next->Text(), u"");
}

TEST_F(DisabledFocusTest, AClickReachesNoControlThatCanNoLongerTakeInput) {
  for (const TLossWay& way : kLossWays) {
    SCOPED_TRACE(way.Name);
    next->SetFocus();
    TPoint pt{5, 5};
    ClientToScreen(edit->Handle(), &pt);
    // One click waits in the queue while the program takes the field away; one comes after.
    InputRouter().MouseEvent(form->Handle(), WM_LBUTTONDOWN, pt, MK_LBUTTON);
    InputRouter().MouseEvent(form->Handle(), WM_LBUTTONUP, pt, 0);
    way.Set(edit, panel, false);
    driver->PumpUntilIdle();
    EXPECT_EQ(driver->FocusedControl(), next);
    driver->MouseAt(pt, WM_LBUTTONDOWN);
    driver->MouseAt(pt, WM_LBUTTONUP);
    EXPECT_EQ(driver->FocusedControl(), next);
    EXPECT_THROW(edit->SetFocus(), EInvalidOperation);
    EXPECT_EQ(SetFocus(edit->Handle()), HWND(0));
    EXPECT_EQ(driver->FocusedControl(), next);
    way.Set(edit, panel, true);
  }
}

TEST_F(DisabledFocusTest, ADisabledDropDownListTakesNoArrowKeys) {
  combo->SetFocus();
  driver->PressKey(VK_DOWN);
  ASSERT_EQ(combo->ItemIndex(), 1);
  combo->SetEnabled(false);
  driver->PressKey(VK_DOWN);
  driver->PressKey(VK_END);
  driver->TypeText(u"c");
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Text(), u"b");
  EXPECT_EQ(selects.Count, 1);
}

TEST_F(DisabledFocusTest, AnOpenListClosesWithItsComboAndAClickAfterwardsChoosesNothing) {
  // The list's ending notifications, as the combo hears them back from its parent.
  struct TNotices {
    TWndMethod old;
    std::vector<Word> codes;
    void Proc(TMessage& m) {
      const auto code = static_cast<Word>(m.WParam >> 16);
      if (m.Msg == CN_COMMAND && (code == CBN_SELENDOK || code == CBN_SELENDCANCEL || code == CBN_CLOSEUP))
        codes.push_back(code);
      old(m);
    }
  } notices;
  notices.old = combo->WindowProc();
  combo->SetWindowProc(TWndMethod(&notices, &TNotices::Proc));
  for (const TLossWay& way : kLossWays) {
    SCOPED_TRACE(way.Name);
    for (bool focused : {true, false}) {
      SCOPED_TRACE(focused ? "focused" : "opened by code");
      driver->AdvanceTime(kDoubleClickTime + 1);  // each click a single one
      if (focused) {
        combo->SetFocus();
        driver->Click(combo);
      } else {
        next->SetFocus();
        combo->SetDroppedDown(true);
      }
      ASSERT_TRUE(combo->DroppedDown());
      const HWND list = combo->ListHandle();
      TRect rows;
      GetWindowRect(list, &rows);
      closeUps.Count = selects.Count = 0;
      notices.codes.clear();
      way.Set(combo, panel, false);
      EXPECT_FALSE(combo->DroppedDown());
      EXPECT_FALSE(IsWindowVisible(list));
      EXPECT_EQ(notices.codes, (std::vector<Word>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
      EXPECT_EQ(closeUps.Count, 1);
      // A click where the last row was chooses nothing.
      const TPoint pt{rows.Left + 5, rows.Bottom - 4};
      InputRouter().MouseEvent(0, WM_LBUTTONDOWN, pt, MK_LBUTTON);
      InputRouter().MouseEvent(0, WM_LBUTTONUP, pt, 0);
      driver->PumpUntilIdle();
      EXPECT_EQ(combo->ItemIndex(), 0);
      EXPECT_EQ(selects.Count, 0);
      EXPECT_EQ(closeUps.Count, 1);
      way.Set(combo, panel, true);
    }
  }
  combo->SetWindowProc(notices.old);
}

TEST_F(DisabledFocusTest, DisablingAWindowCancelsItsModeBeforeItIsToldAndTakesTheFocusAway) {
  auto* log = Add<TTestEdit>(form, u"L", 10, 200);
  gWatch = {WM_CANCELMODE, WM_ENABLE, WM_KILLFOCUS};
  log->SetFocus();
  gLog.clear();
  EnableWindow(log->Handle(), false);
  EXPECT_EQ(gLog, (Log{u"L:" + MessageName(WM_CANCELMODE), u"L:WM_KILLFOCUS", u"L:WM_ENABLE"}));
  EXPECT_EQ(GetFocus(), form->Handle());
  // Disabled, it takes the focus no more; enabled again, it gets no cancel.
  EXPECT_EQ(SetFocus(log->Handle()), HWND(0));
  gLog.clear();
  EnableWindow(log->Handle(), true);
  EXPECT_EQ(gLog, (Log{u"L:WM_ENABLE"}));
  // Hiding the focus window, or a parent of it, hands the focus to its top-level window.
  edit->SetFocus();
  ShowWindow(panel->Handle(), SW_HIDE);
  EXPECT_EQ(GetFocus(), form->Handle());
  ShowWindow(panel->Handle(), SW_SHOWNA);
  edit->SetFocus();
  EnableWindow(panel->Handle(), false);
  EXPECT_EQ(GetFocus(), form->Handle());
  EXPECT_EQ(SetFocus(edit->Handle()), HWND(0));
  EnableWindow(panel->Handle(), true);
}

}  // namespace
