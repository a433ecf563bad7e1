// Hint timing, short and long hints, the hooks that change or refuse a hint, and the shortcut in
// an action's hint.
#include "FormsFixture.h"
#include "sys/vcl/ctl/ActnList.h"

namespace {

// Refuses its hint through CM_HINTSHOW when Refuse is set.
class THintPanel : public TTestPanel {
  PM_CLASS(THintPanel, TTestPanel)
 public:
  explicit THintPanel(TComponent* owner = nullptr) : TTestPanel(owner) {}
  bool Refuse = false;
  void WndProc(TMessage& msg) override {
    if (msg.Msg == CM_HINTSHOW && Refuse) {
      // Returning 1 without the inherited handler refuses the hint. Other messages, and this one
      // while Refuse is off, go on to the base class.
      msg.Result = 1;
      return;
    }
    inherited::WndProc(msg);
  }
};
PM_CLASS_IMPL(THintPanel)

class HintsTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    form = NewForm(u"F");
    form->SetBounds(0, 0, 500, 400);
    a = Add<THintPanel>(form, u"A", 0, 0);
    b = Add<THintPanel>(form, u"B", 0, 150);
    // The part before the bar is the short hint for the pop-up window, the part after it the long
    // one that goes to Application()->Hint.
    a->SetHint(u"Open|Opens a file");
    b->SetHint(u"Bee");
    // The panels are given no setting of their own and take the form's.
    form->SetShowHint(true);
    form->Show();
  }
  void TearDown() override {
    CancelHint();
    // The handler may point at an object on a test's stack, so it must not stay set after the
    // test.
    Application()->OnShowHint = nullptr;
    FormsFixture::TearDown();
  }
  void Hover(TControl* c) { driver->MouseMove(c, TPoint{10, 10}); }
  TLogForm* form = nullptr;
  THintPanel* a = nullptr;
  THintPanel* b = nullptr;
};

TEST_F(HintsTest, HintsShowAfterThePauseAndHideAfterTheHidePause) {
  struct Step {
    const char* what;
    std::function<void()> act;
    const char16_t* shown;
  };
  // The steps build on each other, and the clock is never reset. Over A the hint needs 500 ms (499
  // + 1). Moving to B while A's hint shows needs only 50, and B's hint goes after 2500 (2499 + 1).
  // Once it has timed out, going back to A takes the full pause again: 50 + 450.
  Step steps[] = {
      {"hover A", [&] { Hover(a); }, u""},
      {"499 ms", [&] { driver->AdvanceTime(499); }, u""},
      {"500 ms: the short hint", [&] { driver->AdvanceTime(1); }, u"Open"},
      {"over B: hidden at once", [&] { Hover(b); }, u""},
      {"the short pause", [&] { driver->AdvanceTime(50); }, u"Bee"},
      {"2499 ms", [&] { driver->AdvanceTime(2499); }, u"Bee"},
      {"the hide pause", [&] { driver->AdvanceTime(1); }, u""},
      {"staying on B", [&] { driver->AdvanceTime(5000); }, u""},
      {"back to A: the full pause", [&] { Hover(a); driver->AdvanceTime(50); }, u""},
      {"", [&] { driver->AdvanceTime(450); }, u"Open"},
      {"a button cancels", [&] { driver->MouseDown(a, TPoint{10, 10}); driver->MouseUp(a, TPoint{10, 10}); }, u""},
      {"", [&] { driver->AdvanceTime(600); }, u""},
      {"over the form: no hint of its own", [&] { driver->MouseMove(form, TPoint{300, 350}); driver->AdvanceTime(600); }, u""},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(driver->ShownHint(), s.shown) << s.what;
    THintWindow* w = ShownHintWindow();
    EXPECT_EQ(w != nullptr, !String(s.shown).empty()) << s.what;
    // The hint shows in a native window of the backend's hint kind.
    if (w) {
      EXPECT_EQ(HeadlessCounters()->Windows[w->Handle()].Kind, TNativeWindowKind::Hint) << s.what;
    }
  }
  // The long hint is set by the hover itself; no time passes before the check.
  Hover(a);
  EXPECT_EQ(Application()->Hint, u"Opens a file");
  // Off for the control, or for the application: nothing shows.
  for (int off = 0; off < 2; ++off) {
    CancelHint();
    // The mouse leaves the panel first, so that the hover below enters it anew.
    driver->MouseMove(form, TPoint{300, 350});
    if (off == 0) a->SetShowHint(false);
    else Application()->ShowHint = false;
    Hover(a);
    driver->AdvanceTime(600);
    EXPECT_EQ(ShownHint(), u"") << off;
    // SetShowHint gave the panel its own value; this makes it follow the form again for the next
    // round.
    a->SetParentShowHint(true);
    Application()->ShowHint = true;
  }
}

TEST_F(HintsTest, HooksChangeOrRefuseTheHintAndActionsAddTheirShortCut) {
  struct Changer {
    String replaceWith;
    bool refuse = false;
    TControl* seen = nullptr;
    void Show(String& s, bool& canShow, THintInfo& info) {
      // Records that the event was reached, and for which control.
      seen = info.HintControl;
      if (!replaceWith.empty()) s = replaceWith;
      canShow = !refuse;
    }
  } changer;
  Application()->OnShowHint = TShowHintEvent(&changer, &Changer::Show);
  auto* action = New<TAction>(form);
  action->SetHint(u"Save|Saves the file");
  action->SetShortCut(TextToShortCut(u"Ctrl+S"));
  struct Case {
    const char* what;
    bool refuseMessage, refuseEvent, viaAction;
    const char16_t* replaceWith;
    const char16_t* shown;
  } cases[] = {
      {"plain", false, false, false, u"", u"Open"},
      {"changed by OnShowHint", false, false, false, u"Other", u"Other"},
      {"refused by OnShowHint", false, true, false, u"", u""},
      {"refused by CM_HINTSHOW", true, false, false, u"", u""},
      {"an action's hint", false, false, true, u"", u"Save (Ctrl+S)"},
  };
  for (const Case& c : cases) {
    CancelHint();
    driver->MouseMove(form, TPoint{300, 350});
    a->Refuse = c.refuseMessage;
    changer.refuse = c.refuseEvent;
    changer.replaceWith = c.replaceWith;
    changer.seen = nullptr;
    if (c.viaAction) a->SetAction(action);
    Hover(a);
    // Exactly the full pause, as the hint was cancelled and the mouse was away from the panel
    // before.
    driver->AdvanceTime(500);
    EXPECT_EQ(ShownHint(), c.shown) << c.what;
    // A refusal through CM_HINTSHOW ends the matter before OnShowHint is called, so the handler
    // has seen no control. A refusal by the event itself still records the panel.
    EXPECT_EQ(changer.seen, c.refuseMessage ? nullptr : a) << c.what;
  }
  // The panel is still linked to the action from the last case, so the same hint now comes without
  // its "(Ctrl+S)".
  Application()->HintShortCuts = false;
  CancelHint();
  driver->MouseMove(form, TPoint{300, 350});
  Hover(a);
  driver->AdvanceTime(500);
  EXPECT_EQ(ShownHint(), u"Save");
  // The application object is shared with other tests. The check above is an EXPECT, so this line
  // runs even when it fails.
  Application()->HintShortCuts = true;
}

}  // namespace
