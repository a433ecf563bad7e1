/*
 * Checks actions that offer several items: the menus built from them, which handler runs an item,
 * extended shortcuts, hints, wrapped popup menus and the choice dialog. Handlers write short words
 * to a shared log, and taking the log also empties it, so a check sees just what ran since the
 * last one. The fixture supplies a shown main form with an action list, on which the actions are
 * built. Clicks on item entries need the message queue pumped before they show in the log, whereas
 * direct execution is logged at once.
 */
#include <functional>

#include "ControlsFixture.h"
#include "appservices/iAppContextGlobal.h"
#include "appservices/uAppContext.h"
#include "appservices/uInteractiveACe.h"
#include "common/FakeProfiler.h"
#include "controls/uChoiceDialogForm.h"
#include "controls/uNCLMultiAction.h"
#include "controls/uNCLPopupMenu.h"
#include "controls/uPmMultiAction.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace {
// Collects what the handlers were called for. Its methods have the signatures of the events they
// are bound to, so one object can stand behind all of them.
class TMultiLog : public TObject {
 public:
  std::vector<String> Log;
  // Decide whether List and App claim the action or let it pass on; either way the call is logged
  // first.
  bool ListHandles = false, AppHandles = false;
  void Item(TObject* Sender, Integer Index) { Log.push_back(u"item " + IntToStr(Index)); }
  void Exec(TObject* Sender) { Log.push_back(u"execute"); }
  void List(TBasicAction* Action, bool& Handled) {
    Log.push_back(u"list");
    Handled = ListHandles;
  }
  void App(TBasicAction* Action, bool& Handled) {
    Log.push_back(u"app");
    Handled = AppHandles;
  }
  void Click(TObject* Sender) { Log.push_back(u"click " + static_cast<TMenuItem*>(Sender)->Caption()); }
  // Joins the entries in the order they came, such as "list, app, item 2", and empties the log. An
  // empty string means that nothing ran.
  String Take() {
    String s;
    for (const String& e : Log) s += (s.empty() ? u"" : u", ") + e;
    Log.clear();
    return s;
  }
};

// Offers every action that reaches the form to a log.
class TActionForm : public TForm {
 public:
  using TForm::TForm;
  // Borrowed from the fixture and used unchecked by ExecuteAction, so it has to be set before an
  // action can reach the form.
  TMultiLog* Log = nullptr;
  bool ExecuteAction(TBasicAction* Action) override {
    Log->Log.push_back(u"form");
    // Claims the action, so the search for a handler ends here.
    return true;
  }
};

// The sub-items as "caption[ shortcut][ hidden][{children}]", comma separated.
String Tree(TMenuItem* parent) {
  // Children are added by recursion: an item A holding B and C, followed by D, reads "A{B, C}, D".
  // Hidden items are listed too, so entries that exist just for their shortcut can be checked.
  String s;
  for (Integer i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    s += (i ? u", " : u"") + item->Caption();
    if (item->ShortCut() != scNone) s += u" " + ShortCutToText(item->ShortCut());
    if (!item->Visible()) s += u" hidden";
    if (item->Count() > 0) s += u"{" + Tree(item) + u"}";
  }
  return s;
}

// Owns the form and the log. The action list and the actions made by NewAction belong to the form
// and are freed with it.
class MultiActionTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    form = New<TActionForm>(nullptr);
    form->Log = &log;
    form->SetBounds(0, 0, 300, 200);
    form->Show();
    Application()->SetMainForm(form);
    list = New<TActionList>(form);
  }
  void TearDown() override {
    // The application object outlives the test, so its handler and its main form are cleared
    // before the log and the form go away.
    Application()->OnActionExecute = nullptr;
    Application()->SetMainForm(nullptr);
    FreeObj(form);
    ControlsFixture::TearDown();
  }
  template <class A = TNCLMultiAction>
  A* NewAction(std::initializer_list<String> items) {
    auto* a = New<A>(form);
    // Names must be unique within an owner, so a test that makes several actions this way has to
    // free one before it builds the next.
    a->SetName(u"Multi");
    a->SetCaption(u"Multi");
    a->SetActionList(list);
    for (const String& s : items) a->Items()->Add(s);
    return a;
  }
  TActionForm* form = nullptr;
  TActionList* list = nullptr;
  TMultiLog log;
};

// Each row gives the items, a shortcut and a setup step, then the expected submenu and the
// shortcut left on the menu item itself. That shortcut is empty as soon as there is a submenu,
// since the entries carry it.
TEST_F(MultiActionTest, TheMenuItemFollowsTheItems) {
  struct Case {
    const char* name;
    std::vector<String> items;
    const char16_t* shortCut;
    std::function<void(TNCLMultiAction*)> setup;
    const char16_t* tree;
    const char16_t* own;  // the menu item's own shortcut
  } cases[] = {
      {"one item: the menu item runs it", {u"Only"}, u"Ctrl+P", nullptr, u"", u"Ctrl+P"},
      {"numbered items with a hidden twin",
       {u"A", u"B", u"C"},
       u"F5",
       [](TNCLMultiAction* a) { a->SetShortCutCtrlNumber(true); },
       u"A Ctrl+1, B Ctrl+2, C Ctrl+3, -, Multi... Shift+F5, A F5 hidden",
       u""},
      {"numbers only with a shortcut",
       {u"A", u"B"},
       u"",
       [](TNCLMultiAction* a) { a->SetShortCutCtrlNumber(true); },
       u"A, B, A hidden",
       u""},
      {"the first item takes the shortcut", {u"A", u"B"}, u"F6", nullptr, u"A F6, B, -, Multi... Shift+F6", u""},
      {"a delimiter nests", {u"A|B", u"A|C", u"D"}, u"",
       [](TNCLMultiAction* a) { a->SetSubItemsDelimiter(u"|"); }, u"A{B, C}, D", u""},
      {"extended shortcuts win",
       {u"X", u"Y", u"Z"},
       u"F7",
       [](TNCLMultiAction* a) {
         a->ExtendedShortCuts()->Add(u"Alt+X");
         // The empty entry holds a place: shortcuts belong to items by position, so Y gets none
         // and Ctrl+Z goes to the third item.
         a->ExtendedShortCuts()->Add(u"");
         a->ExtendedShortCuts()->Add(u"Ctrl+Z");
       },
       u"X Alt+X, Y, Z Ctrl+Z, -, Multi... Shift+F7", u""},
      {"a default action gets Shift+Enter", {u"A", u"B"}, u"", [](TNCLMultiAction* a) { a->SetDefault(true); },
       u"A, B, -, Multi... Shift+Enter", u""},
      {"a shortcut with Shift gives the choice none", {u"A", u"B"}, u"Shift+F8", nullptr,
       u"A Shift+F8, B, -, Multi...", u""},
      {"no choice entry without EnableShiftModify", {u"A", u"B"}, u"F9",
       [](TNCLMultiAction* a) { a->SetEnableShiftModify(false); }, u"A F9, B", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* a = New<TNCLMultiAction>(form);
    a->SetCaption(u"Multi");
    if (*c.shortCut) a->SetShortCut(TextToShortCut(c.shortCut));
    if (c.setup) c.setup(a);
    // Items come last, after the shortcut and the setup, and the menu is built from the finished
    // action.
    for (const String& s : c.items) a->Items()->Add(s);
    TMenuItem* mi = a->CreateMenuItem();
    EXPECT_EQ(mi->Caption(), u"Multi");
    // With A, B, C, the shortcut F5 and Ctrl numbering, the items show Ctrl+1 to Ctrl+3. F5 moves
    // to a hidden second entry for A, and the choice entry gets Shift+F5. A single item gives no
    // submenu, so the tree is empty.
    EXPECT_EQ(Tree(mi), c.tree);
    EXPECT_EQ(ShortCutToText(mi->ShortCut()), c.own);
    EXPECT_EQ(a->Control()->MenuItem(), mi);
    // The control belongs to the menu item it serves, not to the action.
    EXPECT_EQ(a->Control()->Owner(), mi);
    FreeObj(a);
  }
}

// A menu item made once follows later changes of its action: enabling, hint and items all reach it
// without a new CreateMenuItem.
TEST_F(MultiActionTest, ClicksRunTheirItemAndChangesReachTheMenuItem) {
  auto* a = NewAction({u"A", u"B"});
  a->OnExecuteItem = TComboButtonOnClickEvent(&log, &TMultiLog::Item);
  TMenuItem* mi = a->CreateMenuItem();
  mi->Items(1)->Click();
  EXPECT_EQ(log.Take(), u"");  // runs after the click's message
  driver->PumpUntilIdle();
  EXPECT_EQ(log.Take(), u"item 1");
  // The index of the item that ran can still be read after its handler has returned.
  EXPECT_EQ(a->ExecuteItem_Index(), 1);
  // A disabled action greys its menu item; a new item list rebuilds it.
  a->SetEnabled(false);
  EXPECT_FALSE(mi->Enabled());
  a->SetEnabled(true);
  a->SetHint(u"Runs it");
  EXPECT_EQ(mi->Hint(), u"Runs it");
  a->Items()->Add(u"C");
  EXPECT_EQ(Tree(mi), u"A, B, C");
  // Going from three items to one removes the submenu, so a click on the menu item itself now runs
  // item 0.
  a->Items()->Clear();
  a->Items()->Add(u"Only");
  EXPECT_EQ(Tree(mi), u"");
  mi->Click();
  driver->PumpUntilIdle();
  EXPECT_EQ(log.Take(), u"item 0");
  // The choice entry of the base control raises; the controller forgets the control.
  a->Items()->Add(u"Two");
  // A choice entry needs a shortcut to appear. It is set on the action and on the control, and the
  // control is then told to rebuild.
  a->SetShortCut(TextToShortCut(u"F4"));
  a->Control()->SetShortCut(TextToShortCut(u"F4"));
  a->Control()->ItemsChanged();
  TMenuItem* choice = mi->Items(mi->Count() - 1);
  // The choice entry is the last one and carries -1, which no item index can be.
  EXPECT_EQ(choice->Tag(), -1);
  try {
    choice->Click();
    // Reached only if the click did not raise. The exception comes straight out of Click, so the
    // choice entry is not deferred the way an item is.
    ADD_FAILURE();
  } catch (const ENCLMultiActionError& e) {
    EXPECT_EQ(e.Message(), u"Choice is not a supported method in class TNCLMultiMenuControl.");
  }
  a->Clean();
  // The menu item is still alive here; only the action's link to the control is gone.
  EXPECT_EQ(a->Control(), nullptr);
  FreeObj(mi);
}

// Handlers are asked from the outside in: the action list, the application, the action's own
// handlers, then the forms. The first to claim the action ends the search.
TEST_F(MultiActionTest, ExecuteItemAsksTheListTheApplicationTheHandlersThenTheForms) {
  auto* a = NewAction({u"A", u"B", u"C"});
  list->OnExecute = TActionEvent(&log, &TMultiLog::List);
  Application()->OnActionExecute = TActionEvent(&log, &TMultiLog::App);
  // The steps build on each other, as each setup changes just what differs from the step before.
  // Reordering them would change the expected logs.
  struct Step {
    const char* name;
    std::function<void()> setup;
    bool without;
    const char16_t* log;
  } steps[] = {
      {"the list takes it", [&] { log.ListHandles = true; }, false, u"list"},
      {"the application takes it", [&] { log.ListHandles = false, log.AppHandles = true; }, false, u"list, app"},
      {"the item handler", [&] {
         log.AppHandles = false;
         a->OnExecuteItem = TComboButtonOnClickEvent(&log, &TMultiLog::Item);
         a->OnExecute = TNotifyEvent(&log, &TMultiLog::Exec);
       }, false, u"list, app, item 2"},
      {"OnExecute without an item handler", [&] { a->OnExecuteItem = nullptr; }, false, u"list, app, execute"},
      {"down to the forms", [&] { a->OnExecute = nullptr; }, false, u"list, app, form"},
      {"without the list check: only the handlers", [&] {
         a->OnExecute = TNotifyEvent(&log, &TMultiLog::Exec);
       }, true, u"execute"},
  };
  for (const Step& s : steps) {
    s.setup();
    // Passing true for the second argument skips the list and the application, so the last step
    // logs "execute" alone.
    a->ExecuteItem(2, s.without);
    EXPECT_EQ(log.Take(), s.log) << s.name;
  }
  // Execute: nobody handles the plain execution, so item 0 runs through its handler.
  a->OnExecute = nullptr;
  a->OnExecuteItem = TComboButtonOnClickEvent(&log, &TMultiLog::Item);
  list->OnExecute = nullptr;
  Application()->OnActionExecute = nullptr;
  // With the form hidden, TActionForm does not claim the plain execution, and Execute goes on to
  // item 0.
  form->Hide();
  EXPECT_TRUE(a->Execute());
  EXPECT_EQ(log.Take(), u"item 0");
  a->SetEnabled(false);
  // A disabled action reports false and calls no handler.
  EXPECT_FALSE(a->Execute());
  EXPECT_EQ(log.Take(), u"");
}

// Extended shortcuts pair with items by position. Ctrl+K is the third entry, so it runs item 2
// although the two before it are unusable.
TEST_F(MultiActionTest, ExtendedShortCutsRunTheirItemWhileEnabled) {
  auto* a = NewAction({u"A", u"B", u"C"});
  a->OnExecuteItem = TComboButtonOnClickEvent(&log, &TMultiLog::Item);
  a->ExtendedShortCuts()->Add(u"");
  a->ExtendedShortCuts()->Add(u"Nonsense+Key");
  a->ExtendedShortCuts()->Add(u"Ctrl+K");
  // Text that is no shortcut stays in the list as scNone, so the entries after it keep their item.
  EXPECT_EQ(a->ExtendedShortCuts()->GetShortCuts(1), scNone);
  EXPECT_TRUE(a->HandleExtendedShortCuts(TextToShortCut(u"Ctrl+K"), 0));
  EXPECT_EQ(log.Take(), u"item 2");
  EXPECT_FALSE(a->HandleExtendedShortCuts(TextToShortCut(u"Ctrl+J"), 0));
  a->SetEnabled(false);
  EXPECT_FALSE(a->HandleExtendedShortCuts(TextToShortCut(u"Ctrl+K"), 0));
  EXPECT_EQ(log.Take(), u"");
}

// The hint is the first non-empty line of the action's hint, then " (Enter)" for a default action
// without a shortcut, then the text of the first item. A forced menu leaves the item out, and
// without a hint the result is empty.
TEST_F(MultiActionTest, ControlHints) {
  struct Case {
    const char* name;
    const char16_t* hint;
    bool isDefault, forced;
    const char16_t* shortCut;
    const char16_t* expected;
  } cases[] = {
      {"hint and first item", u"Export\nmore lines", false, false, u"", u"Export - &&Save as"},
      {"a default action shows Enter", u"Export", true, false, u"", u"Export (Enter) - &&Save as"},
      {"not with a shortcut", u"Export", true, false, u"F2", u"Export - &&Save as"},
      {"forced menu: no item", u"\r\nExport", false, true, u"", u"Export"},
      {"no hint: nothing", u"", true, false, u"", u""},
  };
  for (const Case& c : cases) {
    auto* a = NewAction({u"&&Save &as", u"Other"});
    a->SetHint(c.hint);
    a->SetDefault(c.isDefault);
    a->SetForcedMenu(c.forced);
    if (*c.shortCut) a->SetShortCut(TextToShortCut(c.shortCut));
    String expected = c.expected;
    // Every "&" goes from the item's text.
    std::erase(expected, u'&');
    // For the first row this compares with "Export - Save as": the second hint line is dropped and
    // "&&Save &as" has lost all three marks.
    EXPECT_EQ(a->GetControlHint(), expected) << c.name;
    FreeObj(a);
  }
}

// Wrapping turns the leaves of a menu into items. A submenu is not an item itself but becomes part
// of the path, so Left under More reads "More\Left" and the three leaves make three items.
TEST_F(MultiActionTest, APopupMenuWrappedIntoAMultiAction) {
  auto* menu = New<TNCLPopupMenu>(form);
  auto add = [&](const String& caption, TMenuItem* parent) {
    auto* item = New<TMenuItem>(form);
    item->SetCaption(caption);
    item->SetHint(caption + u" hint");
    item->OnClick = TNotifyEvent(&log, &TMultiLog::Click);
    parent->Add(item);
    return item;
  };
  add(u"Copy", menu->Items());
  TMenuItem* more = add(u"More", menu->Items());
  add(u"Left", more);
  TMenuItem* right = add(u"Right", more);
  TNCLCustMultiAction* a = TNCLCustMultiAction::CreatePopupMenuAction(form, u"Wrapped", menu);
  EXPECT_EQ(a->Caption(), u"Wrapped");
  // Neither caption nor items supply the hint; it is that of the first menu item.
  EXPECT_EQ(a->Hint(), u"Copy hint");
  EXPECT_EQ(a->Items()->Text(), u"Copy\r\nMore\\Left\r\nMore\\Right\r\n");
  EXPECT_EQ(a->SubItemsDelimiter(), u"\\");
  // Index 2 is "More\Right". The menu item's own OnClick runs, and at once, without pumping
  // messages.
  a->ExecuteItem(2, true);
  EXPECT_EQ(log.Take(), u"click Right");
  right->SetEnabled(false);
  // The state of the menu item is checked when the item runs, so disabling it later is enough to
  // stop the click.
  a->ExecuteItem(2, true);
  EXPECT_EQ(log.Take(), u"");
  // A menu item freed after the items were filled is not clicked; preparing refills.
  FreeObj(right);
  a->ExecuteItem(2, true);
  EXPECT_EQ(log.Take(), u"");
  bool active = false;
  // Preparing reads the menu again, so the freed entry drops out and two items remain. It also
  // reports through active whether the action can be offered.
  a->OnPrepare(nullptr, a, active);
  EXPECT_TRUE(active);
  EXPECT_EQ(a->Items()->Count(), 2);
  // A freed menu is forgotten: the action is no longer offered.
  FreeObj(menu);
  a->OnPrepare(nullptr, a, active);
  EXPECT_FALSE(active);
  a->ExecuteItem(0, true);
  EXPECT_EQ(log.Take(), u"");
}

// Hands out the same logging profiler on each call, so the test can read afterwards what the
// action reported to it.
class TProfilerACe : public TTestProfilerACeGetters<TACeImplements<TPmApplicationContextExtension, IPmProfilerACe>> {
 public:
  IPtr<IPmProfiler> GetALAProfiler() override { return Profiler; }
  IPtr<TTestLogProfiler> Profiler{New<TTestLogProfiler>()};
};

TEST_F(MultiActionTest, ThePlatformActionProfilesAndOffersTheChoiceDialog) {
  IPtr<IPmApplicationContext> ctx = GetGlobalApplicationContext();
  auto internals = AsIntf<IPmApplicationContextInternals>(ctx);
  IPtr<TProfilerACe> profiler{New<TProfilerACe>()};
  internals->RegisterExtension(IPmProfilerACe::IID, IPtr<IPmProfilerACe>(profiler.get()).get());
  auto* a = NewAction<TPmMultiAction>({u"First", u"Second", u"Third"});
  a->SetHint(u"Pick one");
  // An item index: the dialog must open with the third choice selected.
  a->SetChoiceDefault(2);
  a->OnExecuteItem = TComboButtonOnClickEvent(&log, &TMultiLog::Item);
  a->ExecuteItem(1, true);
  a->OnExecuteItem = nullptr;
  a->OnExecute = TNotifyEvent(&log, &TMultiLog::Exec);
  a->Execute();
  EXPECT_EQ(log.Take(), u"item 1, execute");
  // Each run is wrapped in one enter and exit pair, named after the action and the method. Execute
  // is handled by OnExecute here, so no ExecuteItem pair appears inside it.
  EXPECT_EQ(profiler->Profiler->Log,
            (std::vector<String>{u"enter Multi.ExecuteItem", u"exit Multi.ExecuteItem", u"enter Multi.Execute",
                                 u"exit Multi.Execute"}));
  internals->UnregisterExtension(IPmProfilerACe::IID, true);

  // The choice entry: the dialog offers every item with the default preselected.
  internals->RegisterExtension(IPmInteractiveACe::IID, IPtr<IPmInteractiveACe>(New<TPmInteractiveACe>()).get());
  a->OnExecute = nullptr;
  a->OnExecuteItem = TComboButtonOnClickEvent(&log, &TMultiLog::Item);
  // Without a shortcut there would be no choice entry to click.
  a->SetShortCut(TextToShortCut(u"F3"));
  TMenuItem* mi = a->CreateMenuItem();
  // The control of this action class can show the choice dialog, where that of TNCLMultiAction
  // raises.
  ASSERT_NE(dynamic_cast<TPmMultiMenuControl*>(a->Control()), nullptr);
  Integer preselected = -1;
  driver->ExpectModal(u"ChoiceDialogForm", [&](TGuiDriver& d, TCustomForm* f) {
    auto* dlg = static_cast<TChoiceDialogForm*>(f);
    preselected = dlg->rgChoices->ItemIndex();
    // Picks another item than the preselected one, so "item 0" in the log proves that the user's
    // choice is run and not the default.
    d.Click(dlg->rgChoices->Buttons(0));
    d.Click(dlg->btnOK);
  });
  // The dialog opens and closes within this click, so preselected is already set on the next line.
  // The chosen item itself runs only when messages are pumped.
  mi->Items(mi->Count() - 1)->Click();
  EXPECT_EQ(preselected, 2);
  driver->PumpUntilIdle();
  EXPECT_EQ(log.Take(), u"item 0");
  internals->UnregisterExtension(IPmInteractiveACe::IID, true);
  FreeObj(mi);
}
}  // namespace
