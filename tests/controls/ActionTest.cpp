// The system's actions: the shortcut given up while disabled, the deferred click, nested
// executions, the button hint with the shortcut, the caption that follows the name.
#include <gtest/gtest.h>

#include <thread>

#include "ControlsFixture.h"
#include "controls/uNCLAction.h"
#include "controls/uPmComponentHelpers.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace {

// Each EnabledChanged call leaves one record in gLog, so the tests can count real changes: a
// SetEnabled that has nothing to do adds no record.
class TLoggedAction : public TNCLAction {
 public:
  using TNCLAction::TNCLAction;
  void EnabledChanged() override { gLog.push_back(u"enabled " + String(Enabled() ? u"on" : u"off")); }
};

// A button whose action link is the system's, as the platform layer's buttons have it.
class TLinkedButton : public TButton {
 public:
  using TButton::TButton;
  TClass GetActionLinkClass() override { return TNCLActionLink::StaticClass(); }
};

// The form owns the action and the other components, so freeing the form ends them all. That
// happens before the base TearDown, while the driver and the screen backend still exist.
struct ActionTest : ControlsFixture {
  void SetUp() override {
    ControlsFixture::SetUp();
    form = New<TForm>(nullptr);
    action = New<TLoggedAction>(form);
    action->OnExecute = TNotifyEvent(static_cast<ActionTest*>(this), &ActionTest::Execute);
  }
  void TearDown() override {
    FreeObj(form);
    ControlsFixture::TearDown();
  }
  // Logs before raising, so a run that fails still shows in the log.
  void Execute(TObject*) {
    gLog.push_back(u"execute");
    if (Raise) throw Exception(u"execution failed");
  }
  // Puts a record on each side of StandardClickEvent: "execute" between them would mean the action
  // ran inside the call, after them that it was deferred.
  void Click(TObject* Sender) {
    gLog.push_back(u"click");
    action->StandardClickEvent(Sender);
    gLog.push_back(u"click done");
  }
  TForm* form = nullptr;
  TLoggedAction* action = nullptr;
  bool Raise = false;
};

TEST_F(ActionTest, ShortCutGivenUpWhileDisabled) {
  const TShortCut f5 = ShortCut(VK_F5, 0), f6 = ShortCut(VK_F6, 0);
  action->SetShortCut(f5);
  action->SetEnabled(false);  // not asked to give it up
  EXPECT_EQ(action->ShortCut(), f5);
  action->SetEnabled(true);

  action->SetClearShortCutWhenDisable(true);
  // Drops the records of the first disabling and enabling, so the comparison below sees only what
  // happens under the rule.
  gLog.clear();
  action->SetEnabled(false);
  EXPECT_EQ(action->ShortCut(), scNone);
  action->SetEnabled(false);  // no change and nothing left to take
  action->SetEnabled(true);
  EXPECT_EQ(action->ShortCut(), f5);
  // Three SetEnabled calls, two records: the repeated disabling is not reported.
  EXPECT_EQ(gLog, (std::vector<String>{u"enabled off", u"enabled on"}));

  // A shortcut set meanwhile wins.
  action->SetEnabled(false);
  // F5 is the saved shortcut at this point. Enabling must not put it back over F6.
  action->SetShortCut(f6);
  action->SetEnabled(true);
  EXPECT_EQ(action->ShortCut(), f6);

  // Already disabled with a shortcut when the rule is switched on: the next disabling takes it.
  action->SetClearShortCutWhenDisable(false);
  // With the rule off the action is disabled but keeps F6, which is the starting state the next
  // steps need.
  action->SetEnabled(false);
  action->SetClearShortCutWhenDisable(true);
  EXPECT_EQ(action->ShortCut(), f6);  // switching on takes nothing by itself
  gLog.clear();
  // Enabled is already false, yet this call is not skipped, because there is still a shortcut to
  // take. It reports one "enabled off".
  action->SetEnabled(false);
  EXPECT_EQ(action->ShortCut(), scNone);
  EXPECT_EQ(gLog, (std::vector<String>{u"enabled off"}));
  // Switching off gives the saved one back.
  action->SetClearShortCutWhenDisable(false);
  // The action is still disabled here, so F6 comes back from the rule being switched off and not
  // from enabling.
  EXPECT_EQ(action->ShortCut(), f6);
}

TEST_F(ActionTest, QuickClicksRunTheActionOnceAfterTheClick) {
  TButton* button = New<TButton>(form);
  button->SetParent(form);
  button->SetName(u"btn");
  // Inside a test body this is the class that TEST_F generates. The cast makes the object's type
  // match the class of the method pointer.
  button->OnClick = TNotifyEvent(static_cast<ActionTest*>(this), &ActionTest::Click);
  form->Show();
  driver->Click(button);
  // The action runs only after the button's handler has returned. The driver's click also works
  // off the queue, so no pump is needed before this check.
  EXPECT_EQ(gLog, (std::vector<String>{u"click", u"click done", u"execute"}));

  gLog.clear();
  action->StandardClickEvent(button);  // two clicks inside one message
  action->StandardClickEvent(button);
  // Neither call may execute anything by itself. The pump then runs the action once, since the
  // second click joins the one already pending.
  EXPECT_TRUE(gLog.empty());
  driver->PumpUntilIdle();
  EXPECT_EQ(gLog, (std::vector<String>{u"execute"}));

  // The menu item of the action clicks the same way.
  TMenuItem* item = action->CreateMenuItem();
  // The action owns the item it creates, so the test does not free it.
  EXPECT_EQ(item->Owner(), action);
  EXPECT_EQ(item->Action(), action);
  gLog.clear();
  item->Click();
  EXPECT_TRUE(gLog.empty());
  driver->PumpUntilIdle();
  EXPECT_EQ(gLog, (std::vector<String>{u"execute"}));
}

TEST_F(ActionTest, ExceptionPassesAfterTheCleanUp) {
  Raise = true;
  EXPECT_THROW(action->Execute(), Exception);
  // The depth must go back down even when the handler raises, otherwise a later outermost
  // execution would count as nested.
  EXPECT_EQ(TActionExecuteDeep::Depth(), 0);

  // From a deferred click the message loop reports it, and the next click is deferred anew.
  const size_t before = Application()->ExceptionLog.size();
  action->StandardClickEvent(form);
  driver->PumpUntilIdle();
  // Compared with the earlier size because the log belongs to the application and may already hold
  // entries. The assert also protects the back() call below.
  ASSERT_EQ(Application()->ExceptionLog.size(), before + 1);
  EXPECT_EQ(Application()->ExceptionLog.back(), u"execution failed");
  Raise = false;
  gLog.clear();
  // The failed run must have cleared the pending mark. If it stayed set, this click would be taken
  // as a repeat and nothing would run after the pump.
  action->StandardClickEvent(form);
  EXPECT_TRUE(gLog.empty());
  driver->PumpUntilIdle();
  EXPECT_EQ(gLog, (std::vector<String>{u"execute"}));

  // An action freed with a click pending never runs it.
  gLog.clear();
  action->StandardClickEvent(form);
  // The click is still queued when the action goes, so the pump below has to find nothing left to
  // execute.
  FreeObj(action);
  driver->PumpUntilIdle();
  EXPECT_TRUE(gLog.empty());
}

TEST_F(ActionTest, NestedExecutionIsNotRoot) {
  TNCLAction* inner = New<TNCLAction>(form);
  // Outer runs at the first level and calls Inner, whose handler In runs one level deeper. Both
  // handlers write to the same list, which gives the order of the calls.
  struct TProbe {
    TNCLAction* Inner;
    std::vector<String> Seen;
    void Outer(TObject*) {
      Seen.push_back(TActionExecuteDeep::IsRootExecute() ? u"outer root" : u"outer nested");
      Inner->Execute();
      Integer other = -1;
      // The depth is kept for each thread: this one is inside an execution, the new one reads 0.
      // The start value -1 shows that the thread really wrote its answer, and join makes it
      // readable here.
      std::thread([&] { other = TActionExecuteDeep::Depth(); }).join();
      Seen.push_back(u"other thread " + IntToStr(other));
    }
    void In(TObject*) { Seen.push_back(TActionExecuteDeep::IsRootExecute() ? u"inner root" : u"inner nested"); }
  } probe{inner, {}};
  action->OnExecute = TNotifyEvent(&probe, &TProbe::Outer);
  inner->OnExecute = TNotifyEvent(&probe, &TProbe::In);
  EXPECT_TRUE(action->Execute());
  EXPECT_EQ(probe.Seen, (std::vector<String>{u"outer root", u"inner nested", u"other thread 0"}));
  EXPECT_EQ(TActionExecuteDeep::Depth(), 0);
}

TEST_F(ActionTest, ButtonHintCarriesTheShortCut) {
  TLinkedButton* button = New<TLinkedButton>(form);
  button->SetAction(action);
  // Without the system's link class the button would have a plain action link, and the hints below
  // would test the wrong code.
  ASSERT_NE(dynamic_cast<TNCLActionLink*>(button->ActionLink()), nullptr);
  struct {
    const char* name;
    TShortCut shortCut;
    bool isDefault, hintShortCuts;
    const char16_t *hint, *shown;
  } cases[] = {
      {"own shortcut", ShortCut(u'S', ssCtrl), false, true, u"Uložit", u"Uložit (Ctrl+S)"},
      {"default without one", scNone, true, true, u"Potvrdit", u"Potvrdit (Enter)"},
      {"empty hint stays empty", scNone, true, true, u"", u""},
      {"no shortcut", scNone, false, true, u"Potvrdit", u"Potvrdit"},
      {"shortcut hints off", ShortCut(u'S', ssCtrl), true, false, u"Uložit", u"Uložit"},
  };
  for (auto& c : cases) {
    action->SetShortCut(c.shortCut);
    action->SetDefault(c.isDefault);
    Application()->HintShortCuts = c.hintShortCuts;
    String hint = c.hint;
    // The hint goes in as the plain text and is rewritten in place. The action's own shortcut is
    // appended, Enter stands in when a default action has none, and an empty hint gets no suffix.
    EXPECT_TRUE(button->ActionLink()->DoShowHint(hint)) << c.name;
    EXPECT_EQ(U8(hint), U8(c.shown)) << c.name;
  }
  // The switch is application-wide and the last case leaves it off.
  Application()->HintShortCuts = true;
}

TEST_F(ActionTest, CaptionFollowsTheNameAtDesignTime) {
  struct {
    const char* name;
    bool designing;
    const char16_t* caption;
    bool linked;
    const char16_t* after;
  } cases[] = {
      {"design time, empty caption", true, u"", false, u"actSave"},
      {"a caption of its own", true, u"Uložit", false, u"Uložit"},
      {"linked to a client", true, u"", true, u""},
      {"run time", false, u"", false, u""},
  };
  for (auto& c : cases) {
    TNCLAction* a = New<TNCLAction>(form);
    TButton* client = nullptr;
    if (c.linked) {
      client = New<TButton>(form);
      client->SetAction(a);
    }
    a->SetCaption(c.caption);
    TComponentHelper::SetDesigning(a, c.designing);
    // Setting the name is what triggers the caption, so the client, the caption and the designing
    // state must all be in place before it.
    a->SetName(u"actSave");
    EXPECT_EQ(U8(a->Caption()), U8(c.after)) << c.name;
    // Both go in each round, so the form never owns two components named actSave. The client is
    // null in the unlinked cases.
    FreeObj(client);
    FreeObj(a);
  }
  TNCLAction* a = New<TNCLAction>(form);
  a->SetName(u"actOpen");
  // A caption is stored only when it says more than the name. The comparison ignores case, so
  // ACTOPEN counts as the name actOpen.
  for (auto [caption, stored] : {std::pair{u"", false}, {u"ACTOPEN", false}, {u"Otevřít", true}}) {
    a->SetCaption(caption);
    EXPECT_EQ(a->IsCaptionStored(), stored) << U8(caption);
  }
}

TEST_F(ActionTest, PlainActionHasNoMenuItemAndSeparatorDrawsALine) {
  TNCLCustSeparatorAction* sep = New<TNCLCustSeparatorAction>(form);
  EXPECT_TRUE(sep->CreateMenuItem()->IsLine());
  // The qualified name bypasses the separator's override and reaches the base version, which only
  // raises.
  EXPECT_THROW(static_cast<TNCLCustAction*>(sep)->TNCLCustAction::CreateMenuItem(), EAbstractError);

  // The tool control is forgotten when it goes.
  TButton* tool = New<TButton>(form);
  action->SetToolControl(tool);
  FreeObj(tool);
  EXPECT_EQ(action->ToolControl(), nullptr);
  EXPECT_TRUE(action->ShowControl());
  EXPECT_TRUE(action->ShowMenuItem());
  IPtr<IPmAppContext> context;
  EXPECT_TRUE(action->GetInterface(IPmAppContext::IID, context.out()));
}

}  // namespace
