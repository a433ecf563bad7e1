// Shortcut texts, the execute and update chains of actions, links and the key path's shortcuts.
#include "FormsFixture.h"
#include "sys/vcl/ctl/ActnList.h"

namespace {

// An action that handles edits as targets and logs what it is asked.
class TTargetAction : public TAction {
  PM_CLASS(TTargetAction, TAction)
 public:
  explicit TTargetAction(TComponent* owner = nullptr) : TAction(owner) {}
  String TargetName;  // the control it handles ("" none)
  // Puts the action into the csLoading state from outside and takes it out again, so that a test
  // can link a control while the action counts as being loaded.
  void Loading(bool on) { SetComponentState(csLoading, on); }
  // A target that is no TControl becomes null in the cast and is turned down here. ExecuteTarget
  // and UpdateTarget rely on that: they use their own cast without a check, so they may run only
  // for a target this method accepted.
  bool HandlesTarget(TObject* target) override {
    auto* c = dynamic_cast<TControl*>(target);
    return c && c->Name() == TargetName;
  }
  void ExecuteTarget(TObject* target) override { gLog.push_back(u"target:" + dynamic_cast<TControl*>(target)->Name()); }
  void UpdateTarget(TObject* target) override { gLog.push_back(u"update:" + dynamic_cast<TControl*>(target)->Name()); }
};
PM_CLASS_IMPL(TTargetAction)

// Handlers that log their step and hand on, or take it when named in `takes`.
struct Steps {
  // Holds the name of one step, such as "list" or "app". Left empty it matches no step, so each
  // handler hands on.
  String takes;
  // Logs before it decides, so a step that hands on leaves its trace too. With takes = "app" the
  // list sets handled to false, the application sets it to true, and the log reads "list app".
  void Take(const String& step, bool& handled) {
    gLog.push_back(step);
    handled = step == takes;
  }
  // Serves as the list's OnExecute and as its OnUpdate, so both chains log the same words and can
  // share one table of expectations.
  void ListExec(TBasicAction*, bool& h) { Take(u"list", h); }
  void AppExec(TBasicAction*, bool& h) { Take(u"app", h); }
  void Own(TObject*) { gLog.push_back(u"own"); }
  // The modifier keys pass the key path too; they are left out of the log.
  static bool Modifier(const TMessage& m) { return m.WParam == VK_SHIFT || m.WParam == VK_CONTROL || m.WParam == VK_MENU; }
  // For a modifier key h stays as it came in, so the key passes on as if no handler were there.
  void FormShortCut(TMessage& m, bool& h) {
    if (!Modifier(m)) Take(u"form", h);
  }
  void AppShortCut(TMessage& m, bool& h) {
    if (!Modifier(m)) Take(u"appkey", h);
  }
  void KeyDown(TObject*, Word& key, TShiftState) {
    if (key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU) gLog.push_back(u"edit");
  }
  void Click(TObject*) { gLog.push_back(u"click"); }
  int updates = 0;
  // Counts without logging, for tests that care how often an update ran and not where in the chain
  // it stood.
  void Count(TObject*) { ++updates; }
  // Answering done = false tells the loop that idle work remains, so HandleMessage on an empty
  // queue comes back to the test and does not wait for the next message.
  void Idle(TObject*, bool& done) { done = false; }
};

class ActnListTest : public FormsFixture {
 protected:
  // The handlers point to a Steps object on the stack of the test body, which is gone by now. They
  // are cleared before the base class tears down, so that nothing there can call into it.
  // HintShortCuts goes back to true because the hint test switches it off.
  void TearDown() override {
    Application()->OnActionExecute = nullptr;
    Application()->OnActionUpdate = nullptr;
    Application()->OnShortCut = nullptr;
    Application()->OnIdle = nullptr;
    Application()->HintShortCuts = true;
    FormsFixture::TearDown();
  }
  // Joins the entries with single spaces and empties the log, so each call covers only what
  // happened since the one before it.
  String Log() {
    String s;
    for (const String& e : gLog) s += (s.empty() ? u"" : u" ") + e;
    gLog.clear();
    return s;
  }
};

// Each row is checked in both directions, so its text has to be the exact form that is written
// out, with the modifiers in the order Shift, Ctrl, Alt.
TEST(ShortCutTest, TextsBothWays) {
  struct Case {
    TShortCut sc;
    const char16_t* text;
  } cases[] = {{ShortCut('S', ssCtrl), u"Ctrl+S"},
               {ShortCut(VK_F5, ssShift | ssCtrl), u"Shift+Ctrl+F5"},
               {ShortCut(VK_F12, 0), u"F12"},
               {ShortCut(VK_DELETE, ssAlt), u"Alt+Del"},
               {ShortCut(VK_RETURN, ssCtrl | ssAlt), u"Ctrl+Alt+Enter"},
               {ShortCut(VK_BACK, ssAlt), u"Alt+BkSp"},
               {ShortCut(VK_ESCAPE, 0), u"Esc"},
               {ShortCut(VK_SPACE, ssCtrl), u"Ctrl+Space"},
               {ShortCut(VK_PRIOR, 0), u"PgUp"},
               {ShortCut(VK_NEXT, 0), u"PgDn"},
               {ShortCut(VK_INSERT, ssShift), u"Shift+Ins"},
               {ShortCut(VK_LEFT, 0), u"Left"},
               {ShortCut(VK_DOWN, 0), u"Down"},
               {ShortCut('7', ssCtrl), u"Ctrl+7"},
               {ShortCut(VK_TAB, ssCtrl), u"Ctrl+Tab"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ShortCutToText(c.sc), c.text);
    EXPECT_EQ(TextToShortCut(c.text), c.sc) << StringToUTF8(c.text);
  }
  // The key sits in the low byte and the modifiers are bits above it: Ctrl adds 0x4000, while
  // Shift and Alt add 0x2000 and 0x8000, together 0xA000. Ctrl+S is therefore 0x4053.
  EXPECT_EQ(ShortCut('S', ssCtrl), 0x4000 + 'S');
  EXPECT_EQ(ShortCut('A', ssShift | ssAlt), 0xA000 + 'A');
  Word key = 0;
  TShiftState shift = 0;
  // The way back: the call fills both variables, which start at 0 so that no expected value can be
  // there beforehand.
  ShortCutToKey(scCtrl | scAlt | VK_F3, key, shift);
  EXPECT_EQ(key, VK_F3);
  EXPECT_EQ(shift, ssCtrl | ssAlt);
  // Readable in any case and modifier order; what it cannot read gives 0.
  EXPECT_EQ(TextToShortCut(u"alt+ctrl+x"), scCtrl | scAlt | 'X');
  // Each text fails in its own way: nothing at all, a modifier without a key, an unknown key, an
  // unknown modifier, modifiers alone, a function key past F12, and a bare separator.
  for (const char16_t* bad : {u"", u"Ctrl+", u"Ctrl+Foo", u"Hyper+A", u"Ctrl+Shift", u"F13", u"+"})
    EXPECT_EQ(TextToShortCut(bad), 0) << StringToUTF8(bad);
  EXPECT_EQ(ShortCutToText(scNone), u"");
  EXPECT_EQ(ShortCutToText(scCtrl | 0xBA), u"");  // a key without a name
}

TEST_F(ActnListTest, ExecuteAndUpdateAskTheChainInOrderDownToTheFormsControls) {
  TLogForm* form = NewForm(u"F");
  // Ed gets the focus below and is thus the active control. Other never has it, so it can be
  // reached only by the search through the form's controls.
  auto* edit = Add<TTestEdit>(form, u"Ed", 0, 0);
  Add<TTestEdit>(form, u"Other", 0, 40);
  form->Show();
  edit->SetFocus();
  auto* list = New<TActionList>(form);
  auto* action = New<TTargetAction>(form);
  action->SetActionList(list);
  Steps steps;
  list->OnExecute = TActionEvent(&steps, &Steps::ListExec);
  list->OnUpdate = TActionEvent(&steps, &Steps::ListExec);
  Application()->OnActionExecute = TActionEvent(&steps, &Steps::AppExec);
  Application()->OnActionUpdate = TActionEvent(&steps, &Steps::AppExec);
  // The rows go down the chain: each lets the action get one step further than the row before, and
  // the last finds nobody. A step that takes the action keeps the later ones out of the log.
  struct Case {
    const char16_t* takes;     // the step that handles it
    bool own;                  // the action has an OnExecute / OnUpdate
    const char16_t* target;    // the control the action handles
    const char16_t* execute;   // the log of Execute (after its own Update)
  } cases[] = {
      {u"list", true, u"", u"list"},
      {u"app", true, u"", u"list app"},
      {u"", true, u"", u"list app own"},
      {u"", false, u"Ed", u"list app target:Ed"},        // the active control first
      {u"", false, u"F", u"list app target:F"},          // then the form
      {u"", false, u"Other", u"list app target:Other"},  // then its visible controls
      {u"", false, u"", u"list app"},
  };
  for (const Case& c : cases) {
    steps.takes = c.takes;
    action->TargetName = c.target;
    action->OnExecute = c.own ? TNotifyEvent(&steps, &Steps::Own) : nullptr;
    action->OnUpdate = c.own ? TNotifyEvent(&steps, &Steps::Own) : nullptr;
    // An earlier row may have left the action disabled by its own Update, so each row starts
    // enabled.
    action->SetEnabled(true);
    gLog.clear();
    bool handled = action->Update();
    String update = Log();
    String expectUpdate = c.execute;
    // Update asks the same steps as Execute and differs only in the word for the target: "list app
    // target:Ed" becomes "list app update:Ed". The 6 is the length of "target".
    if (!String(c.target).empty()) expectUpdate.replace(expectUpdate.find(u"target"), 6, u"update");
    EXPECT_EQ(update, expectUpdate) << StringToUTF8(c.execute);
    // The last row has no taker, no handler and no target, and is the one where Update must return
    // false.
    EXPECT_EQ(handled, !String(c.takes).empty() || c.own || !String(c.target).empty());
    // Nobody updated an action without a handler: it disables itself and does not run.
    EXPECT_EQ(action->Enabled(), handled || c.own) << StringToUTF8(c.execute);
    // The Update above has disabled the action in the last row. It is enabled again and
    // DisableIfNoHandler is switched off, or the Update inside Execute would disable it once more
    // and nothing would run.
    action->SetEnabled(true);
    action->DisableIfNoHandler = false;
    action->Execute();
    String log = Log();
    // Execute logs the steps of its own Update first, so only the tail is compared: for Ed, the
    // last 18 characters of "list app update:Ed list app target:Ed". The min keeps substr within a
    // log shorter than expected, which then fails as a plain mismatch.
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), String(c.execute).size())), c.execute)
        << StringToUTF8(log);
    action->DisableIfNoHandler = true;
  }
  // A hidden form is not asked.
  steps.takes = u"";
  action->TargetName = u"Ed";
  action->OnExecute = nullptr;
  action->OnUpdate = TNotifyEvent(&steps, &Steps::Count);
  form->Hide();
  // The same target was found in the table above while the form was visible, so the false answer
  // comes from hiding the form.
  EXPECT_FALSE(Application()->DispatchAction(CM_ACTIONEXECUTE, action));
}

TEST_F(ActnListTest, LinksCopyTheActionAndFollowItWhileTheControlKeepsItsValues) {
  TLogForm* form = NewForm(u"F");
  Steps steps;
  auto* action = New<TTargetAction>(form);
  action->SetCaption(u"Save");
  action->SetHint(u"Save the file");
  action->OnExecute = TNotifyEvent(&steps, &Steps::Own);
  auto* a = Add<TTestButton>(form, u"A", 0, 0);
  auto* b = Add<TTestButton>(form, u"B", 0, 40);
  // B gets its own caption, hint and handler before it is linked. A has none, which lets the test
  // compare the two ways of linking.
  b->SetCaption(u"Keep");
  b->SetHint(u"Mine");
  b->OnClick = TNotifyEvent(&steps, &Steps::Click);
  // Linked outside loading, A takes over caption, hint and handler from the action.
  a->SetAction(action);
  EXPECT_EQ(a->Caption(), u"Save");
  EXPECT_EQ(a->Hint(), u"Save the file");
  EXPECT_TRUE(a->OnClick == action->OnExecute);
  // Loading: the control keeps what it set itself.
  action->Loading(true);
  b->SetAction(action);
  action->Loading(false);
  EXPECT_EQ(b->Caption(), u"Keep");
  EXPECT_EQ(b->Hint(), u"Mine");
  EXPECT_EQ(b->Action(), action);

  // A's own handler ran through the action, B's own handler instead of it.
  a->Click();
  b->Click();
  EXPECT_EQ(Log(), u"A:Click own B:Click click");

  // Changes reach the properties that still follow the action.
  a->SetHint(u"changed by hand");
  // A property follows only while it still equals the action's value. A's caption is "Save" on
  // both sides and becomes "Store"; its hint was changed by hand and stays.
  action->SetCaption(u"Store");
  action->SetHint(u"Store it");
  action->SetEnabled(false);
  action->SetVisible(false);
  EXPECT_EQ(a->Caption(), u"Store");
  EXPECT_EQ(a->Hint(), u"changed by hand");
  EXPECT_FALSE(a->Enabled());
  EXPECT_FALSE(a->Visible());
  EXPECT_EQ(b->Caption(), u"Keep");
  EXPECT_FALSE(b->Enabled());  // it had the action's value
  // A disabled action does not run.
  a->Click();
  EXPECT_EQ(Log(), u"A:Click");

  // A freed action leaves its clients without one.
  FreeObj(action);
  // The clients must be cleared to null, since they would otherwise keep a pointer to freed
  // memory.
  EXPECT_EQ(a->Action(), nullptr);
  EXPECT_EQ(b->Action(), nullptr);
  // A is still disabled from following the action, and freeing the action does not undo that.
  a->SetEnabled(true);
  a->Click();  // the handler it copied is its own now
  EXPECT_EQ(Log(), u"A:Click own");
}

TEST_F(ActnListTest, CheckedActionsOfAGroupExcludeEachOtherAndAutoCheckToggles) {
  TLogForm* form = NewForm(u"F");
  auto* list = New<TActionList>(form);
  Steps steps;
  TAction* acts[4];
  for (int i = 0; i < 4; ++i) {
    acts[i] = New<TAction>(form);
    acts[i]->SetActionList(list);
    acts[i]->OnExecute = TNotifyEvent(&steps, &Steps::Own);
    acts[i]->SetAutoCheck(true);
    // Actions 0 to 2 share group 1. Action 3 has group 0, which means no group, so it neither
    // clears the others nor is cleared by them.
    acts[i]->SetGroupIndex(i < 3 ? 1 : 0);
  }
  // Gives one digit for each action in index order, so "0100" means that only acts[1] is checked.
  auto checked = [&] {
    String s;
    for (TAction* a : acts) s += a->Checked() ? u'1' : u'0';
    return s;
  };
  acts[0]->SetChecked(true);
  EXPECT_EQ(checked(), u"1000");
  acts[1]->Execute();
  EXPECT_EQ(checked(), u"0100");
  acts[1]->Execute();  // a checked group member stays checked
  EXPECT_EQ(checked(), u"0100");
  acts[3]->Execute();  // outside a group: toggles
  // Checking acts[2] clears acts[1] in the same group but leaves acts[3] alone: "0101" turns into
  // "0011".
  acts[2]->SetChecked(true);
  EXPECT_EQ(checked(), u"0011");
  acts[3]->Execute();
  EXPECT_EQ(checked(), u"0010");
  // Index moves within the list, clamped.
  acts[3]->SetIndex(-5);
  EXPECT_EQ(list->Actions(0), acts[3]);
  // Four actions have the indexes 0 to 3, so 99 ends at 3, as -5 ended at 0 above.
  acts[3]->SetIndex(99);
  EXPECT_EQ(acts[3]->Index(), 3);
  // The list frees the actions still in it.
  FreeObj(list);
  // The form owns the list and the four actions alike, so a count of 0 shows that the actions went
  // with the list.
  EXPECT_EQ(form->ComponentCount(), 0);
}

TEST_F(ActnListTest, ShortCutsGoToTheFormThenItsActionListsThenTheApplication) {
  TLogForm* form = NewForm(u"F");
  auto* edit = Add<TTestEdit>(form, u"Ed", 0, 0);
  form->Show();
  edit->SetFocus();
  auto* list = New<TActionList>(form);
  auto* action = New<TAction>(form);
  action->SetActionList(list);
  action->SetShortCut(TextToShortCut(u"Ctrl+S"));
  Steps steps;
  action->OnExecute = TNotifyEvent(&steps, &Steps::Own);
  form->OnShortCut = TShortCutEvent(&steps, &Steps::FormShortCut);
  Application()->OnShortCut = TShortCutEvent(&steps, &Steps::AppShortCut);
  gWatch = {};
  edit->OnKeyDown = TKeyEvent(&steps, &Steps::KeyDown);
  // Ctrl+S is the action's shortcut and ends there, so neither the application nor the edit sees
  // it. Shift+S matches no action, goes on to the application and reaches the edit only when
  // nobody took it.
  struct Case {
    const char16_t* takes;
    Word key;
    TShiftState shift;
    const char16_t* log;
  } cases[] = {
      {u"form", 'S', ssCtrl, u"form"},
      {u"", 'S', ssCtrl, u"form own"},
      {u"appkey", 'S', ssShift, u"form appkey"},
      {u"", 'S', ssShift, u"form appkey edit"},
  };
  for (const Case& c : cases) {
    steps.takes = c.takes;
    gLog.clear();
    driver->PressKey(c.key, c.shift);
    EXPECT_EQ(Log(), c.log);
  }
}

TEST_F(ActnListTest, TheIdleLoopUpdatesTheActionsOfVisibleForms) {
  TLogForm* form = NewForm(u"F");
  auto* button = Add<TTestButton>(form, u"B", 0, 0);
  auto* list = New<TActionList>(form);
  Steps steps;
  auto* linked = New<TAction>(form);
  // Has no control linked to it. The expected count of 2 shows that an action is updated through
  // its list, with or without a client.
  auto* free = New<TAction>(form);
  for (TAction* a : {linked, free}) {
    a->SetActionList(list);
    a->OnUpdate = TNotifyEvent(&steps, &Steps::Count);
  }
  button->SetAction(linked);
  Application()->OnIdle = TIdleEvent(&steps, &Steps::Idle);
  Application()->HandleMessage();
  EXPECT_EQ(steps.updates, 0);  // hidden
  form->Show();
  // Works off what Show has queued, so that the next HandleMessage finds no message and gets to
  // its idle part.
  driver->PumpUntilIdle();
  Application()->HandleMessage();
  EXPECT_EQ(steps.updates, 2);  // each action once
}

TEST_F(ActnListTest, HintsOfLinkedControlsAddTheShortCut) {
  TLogForm* form = NewForm(u"F");
  auto* action = New<TAction>(form);
  auto* button = Add<TTestButton>(form, u"B", 0, 0);
  button->SetAction(action);
  // Plays the action's OnHint handler, which can veto a hint: "secret" is refused, other texts are
  // let through.
  struct Refuser {
    void Hint(String& s, bool& show) { show = s != u"secret"; }
  } refuser;
  action->OnHint = THintEvent(&refuser, &Refuser::Hint);
  struct Case {
    const char16_t* hint;
    TShortCut sc;
    bool shortCuts;
    bool shows;
    const char16_t* shown;
  } cases[] = {{u"Save", TextToShortCut(u"Ctrl+S"), true, true, u"Save (Ctrl+S)"},
               {u"Save", TextToShortCut(u"Ctrl+S"), false, true, u"Save"},
               {u"Save", scNone, true, true, u"Save"},
               {u"", TextToShortCut(u"Ctrl+S"), true, true, u""},
               {u"secret", TextToShortCut(u"F2"), true, false, u"secret"}};
  for (const Case& c : cases) {
    action->SetShortCut(c.sc);
    Application()->HintShortCuts = c.shortCuts;
    // DoShowHint changes the string it is given, so each row works on a copy. An empty hint gets
    // no shortcut added, and a refused one comes back unchanged even though it has F2.
    String hint = c.hint;
    EXPECT_EQ(button->ActionLink()->DoShowHint(hint), c.shows);
    EXPECT_EQ(hint, c.shown);
  }
}

}  // namespace
