// The menu tree, item clicks, popup and context menus, and the key path's menu shortcuts.
#include "FormsFixture.h"
#include "sys/vcl/ctl/Menus.h"

namespace {

// Handlers for the events under test, each adding one entry to the shared gLog so that a test can
// compare the order of events as a single string. Click uses the result of its cast without a
// check, so it may be bound only to menu items. The caption is logged as stored, ampersand
// included: "click:&Save".
struct Clicks {
  void Click(TObject* sender) { gLog.push_back(u"click:" + dynamic_cast<TMenuItem*>(sender)->Caption()); }
  void Popped(TObject*) { gLog.push_back(u"popup"); }
  // Ctrl and Shift also arrive as key presses of their own, and skipping them leaves one entry for
  // a chord such as Ctrl+Q. The bool argument is left untouched, so the handler does not claim the
  // key and the search for a shortcut goes on past it.
  void FormKey(TMessage& m, bool&) {
    if (m.WParam != VK_CONTROL && m.WParam != VK_SHIFT) gLog.push_back(u"form");
  }
  void AppKey(TMessage& m, bool&) {
    if (m.WParam != VK_CONTROL && m.WParam != VK_SHIFT) gLog.push_back(u"app");
  }
};

// Builds menus whose items log their clicks and reads the log back as text. The tests share gLog,
// the single active popup and the application's shortcut handler, so each test must start and end
// with these in a neutral state.
class MenusTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    // With no messages watched, the log holds only what the handlers write. A test that wants
    // window messages in the log sets gWatch itself.
    gWatch = {};
  }
  void TearDown() override {
    // An open menu is closed first, while its form and items still exist. The application's
    // handler is bound to the clicks member of this fixture, so it has to be unhooked before the
    // fixture goes.
    CloseActivePopupMenu();
    Application()->OnShortCut = nullptr;
    FormsFixture::TearDown();
  }
  // Every item made here reports its clicks, including those that only open a submenu, which is
  // why opening one shows up in the expected logs. Without a parent the item stays detached, ready
  // for a test to insert it itself.
  TMenuItem* Item(TComponent* owner, const String& caption, TMenuItem* parent = nullptr) {
    auto* item = New<TMenuItem>(owner);
    item->SetCaption(caption);
    item->OnClick = TNotifyEvent(&clicks, &Clicks::Click);
    if (parent) parent->Add(item);
    return item;
  }
  // Joins the captions of the direct children in index order. Hidden items are included, so this
  // shows order and text but not visibility.
  static String Captions(TMenuItem* parent) {
    String s;
    for (Integer i = 0; i < parent->Count(); ++i) s += (i ? u"," : u"") + parent->Items(i)->Caption();
    return s;
  }
  // Reading empties the log, so each call returns only the entries since the previous one, and a
  // second call straight after gives an empty string.
  String Log() {
    String s;
    for (const String& e : gLog) s += (s.empty() ? u"" : u" ") + e;
    gLog.clear();
    return s;
  }
  Clicks clicks;
};

// Checks the item tree by comparing the children's captions after each change, then the command
// numbers by which a posted WM_COMMAND finds its item.
TEST_F(MenusTest, TreeOperationsKeepOrderAndRefuseBadInserts) {
  TLogForm* form = NewForm(u"F");
  auto* menu = New<TPopupMenu>(form);
  TMenuItem* root = menu->Items();
  TMenuItem* a = Item(form, u"&Alpha", root);
  TMenuItem* b = Item(form, u"Beta", root);
  TMenuItem* c = Item(form, u"Gamma", nullptr);
  root->Insert(1, c);
  EXPECT_EQ(Captions(root), u"&Alpha,Gamma,Beta");
  // The search ignores both the ampersand and the case, so "alpha" finds "&Alpha".
  EXPECT_EQ(root->Find(u"alpha"), a);
  EXPECT_EQ(root->Find(u"Delta"), nullptr);
  EXPECT_EQ(c->Parent(), root);
  EXPECT_EQ(c->GetParentMenu(), menu);
  // The moves build on one another. The index is the item's place after the move, so 2 takes Alpha
  // from first to last of three; values out of range are clamped, -4 to the first place and 99 to
  // the last.
  struct Move {
    TMenuItem* item;
    Integer to;
    const char16_t* after;
  } moves[] = {{a, 2, u"Gamma,Beta,&Alpha"}, {a, -4, u"&Alpha,Gamma,Beta"}, {c, 99, u"&Alpha,Beta,Gamma"}};
  for (const Move& m : moves) {
    m.item->SetMenuIndex(m.to);
    EXPECT_EQ(Captions(root), m.after);
  }
  EXPECT_EQ(c->MenuIndex(), 2);
  // Bad inserts raise and change nothing.
  TMenuItem* sub = Item(form, u"Sub", b);
  EXPECT_THROW(root->Add(a), EMenuError);         // has a parent
  EXPECT_THROW(sub->Add(b), EMenuError);          // b has a parent
  // Detached first, so that the next refusal can come only from adding an item to itself and not
  // from its already having a parent.
  b->Remove(sub);
  EXPECT_THROW(sub->Add(sub), EMenuError);        // itself
  b->Add(sub);
  // Taking b out of the root removes the "has a parent" reason, leaving only the cycle: sub is a
  // child of b, so b cannot go below sub. Remove only detaches, and b is added back afterwards.
  root->Remove(b);
  EXPECT_THROW(sub->Insert(0, b), EMenuError);    // below itself
  EXPECT_EQ(Captions(root), u"&Alpha,Gamma");
  EXPECT_EQ(Captions(b), u"Sub");
  root->Add(b);
  // Commands are unique; a freed item's Command is stale and ignored.
  EXPECT_NE(a->Command(), b->Command());
  EXPECT_EQ(FindMenuItemByCommand(b->Command()), b);
  EXPECT_EQ(menu->FindItem(sub->Command()), sub);
  // The number is copied before the deletion because sub must not be read once Delete has freed
  // it.
  UINT stale = sub->Command();
  b->Delete(0);
  EXPECT_EQ(FindMenuItemByCommand(stale), nullptr);
  // Goes the way a chosen item's command travels, through the message queue, to show that a number
  // with no item behind it is dropped when it is delivered.
  PostMessage(PopupListWindow(), WM_COMMAND, stale, 0);
  driver->PumpUntilIdle();
  EXPECT_EQ(Log(), u"");
  root->Clear();
  EXPECT_EQ(root->Count(), 0);
  // The virtual constructor by class.
  TMenu* made = NewMenu(TMainMenu::StaticClass(), form);
  EXPECT_EQ(made->ClassType(), TMainMenu::StaticClass());
  // A menu item class is not a menu class, so the constructor by class refuses it.
  EXPECT_THROW(NewMenu(TMenuItem::StaticClass(), form), EMenuError);
}

// Clicks auto-check items in two groups and compares all four check marks after each click as a
// string of ones and zeros.
TEST_F(MenusTest, RadioAndAutoCheckItems) {
  TLogForm* form = NewForm(u"F");
  auto* menu = New<TPopupMenu>(form);
  TMenuItem* items[4];
  for (int i = 0; i < 4; ++i) {
    items[i] = Item(form, String(1, u'A' + i), menu->Items());
    items[i]->SetAutoCheck(true);
    // A and B are radio items in group 1. C and D share group 2, but only C is a radio item, so D
    // shows how a plain check item behaves beside one.
    items[i]->SetRadioItem(i < 3);
    items[i]->SetGroupIndex(i < 2 ? 1 : 2);
  }
  auto checked = [&] {
    String s;
    for (TMenuItem* m : items) s += m->Checked() ? u'1' : u'0';
    return s;
  };
  // Clicking B clears A, and clicking B again leaves it checked, since a radio item does not
  // toggle off. C leaves group 1 alone, giving 0110. D then toggles on and off without clearing C:
  // 0111, then 0110.
  struct Step {
    int click;
    const char16_t* after;
  } steps[] = {{0, u"1000"}, {1, u"0100"}, {1, u"0100"}, {2, u"0110"}, {3, u"0111"}, {3, u"0110"}};
  for (const Step& s : steps) {
    items[s.click]->Click();
    EXPECT_EQ(checked(), s.after) << s.click;
  }
  items[0]->SetEnabled(false);
  gLog.clear();
  items[0]->Click();
  EXPECT_EQ(Log(), u"");
}

// Popup returns with the menu still open, and choosing an item closes it at once but only queues
// the click. The order therefore matters here: choose, see an empty log, pump, then see the click.
TEST_F(MenusTest, AChosenItemIsClickedOnceAfterPopupReturns) {
  TLogForm* form = NewForm(u"F");
  form->Show();
  auto* menu = New<TPopupMenu>(form);
  menu->OnPopup = TNotifyEvent(&clicks, &Clicks::Popped);
  TMenuItem* file = Item(form, u"&File", menu->Items());
  Item(form, u"&Save", file);
  Item(form, u"Off", file)->SetEnabled(false);
  gLog.clear();
  menu->Popup(100, 120);
  EXPECT_EQ(Log(), u"popup");
  EXPECT_EQ(ActivePopupMenu(), menu);
  // The inner parentheses keep the comma in the braces from splitting the macro's arguments.
  EXPECT_EQ(menu->PopupPoint(), (TPoint{100, 120}));
  // Paths that name no choosable item leave the menu open.
  for (const char16_t* bad : {u"File", u"File|Off", u"Edit|Save", u"File|Save|More"}) EXPECT_FALSE(ChooseActivePopupItem(bad));
  EXPECT_TRUE(ChooseActivePopupItem(u"file|save"));
  EXPECT_EQ(ActivePopupMenu(), nullptr);
  EXPECT_EQ(Log(), u"");  // the click is posted
  driver->PumpUntilIdle();
  EXPECT_EQ(Log(), u"click:&Save");
  // A second pump would deliver a duplicate if the click had been queued twice.
  driver->PumpUntilIdle();
  EXPECT_EQ(Log(), u"");
  // Closed without choosing, or destroyed while open: nothing is clicked.
  menu->Popup(0, 0);
  CloseActivePopupMenu();
  EXPECT_FALSE(ChooseActivePopupItem(u"File|Save"));
  menu->Popup(0, 0);
  FreeObj(menu);
  EXPECT_EQ(ActivePopupMenu(), nullptr);
  driver->PumpUntilIdle();
  // The two entries come from the two openings; neither closing nor freeing the menu adds a click.
  EXPECT_EQ(Log(), u"popup popup");
}

// Opens a context menu by right click, Shift+F10 and the Apps key. The edit has no menu of its
// own, so the search climbs to the panel; the plain edit sits directly on the form, which has none
// either.
TEST_F(MenusTest, ContextMenusOpenByMouseAndKeyboard) {
  TLogForm* form = NewForm(u"F");
  form->SetBounds(0, 0, 400, 300);
  auto* panel = Add<TTestPanel>(form, u"P", 20, 20);
  auto* edit = Add<TTestEdit>(panel, u"Ed", 10, 10);
  auto* plain = Add<TTestEdit>(form, u"Plain", 10, 200);
  auto* menu = New<TPopupMenu>(form);
  menu->OnPopup = TNotifyEvent(&clicks, &Clicks::Popped);
  Item(form, u"&Copy", menu->Items());  // an empty menu shows nothing
  panel->SetPopupMenu(menu);
  form->Show();
  struct Case {
    const char16_t* how;
    TControl* target;
    bool opens;
  } cases[] = {{u"mouse", edit, true},  // the parent's menu serves the child
               {u"mouse", plain, false},
               {u"Shift+F10", edit, true},
               {u"Apps", edit, true},
               {u"Apps", plain, false}};
  for (const Case& c : cases) {
    CloseActivePopupMenu();
    // Reset for each case, so that a value left by an earlier opening cannot satisfy the check
    // below.
    menu->PopupComponent = nullptr;
    gLog.clear();
    String how = c.how;
    TPoint expected;
    if (how == u"mouse") {
      driver->MouseDown(c.target, TPoint{5, 6}, mbRight);
      driver->MouseUp(c.target, TPoint{5, 6}, mbRight);
      // A click opens the menu at the pointer, while the keys open it at the client origin of the
      // panel that holds the menu, not at the focused edit.
      expected = c.target->ClientToScreen(TPoint{5, 6});
    } else {
      dynamic_cast<TWinControl*>(c.target)->SetFocus();
      driver->PressKey(how == u"Apps" ? VK_APPS : VK_F10, how == u"Apps" ? 0 : ssShift);
      expected = panel->ClientToScreen(TPoint{0, 0});
    }
    driver->PumpUntilIdle();
    EXPECT_EQ(ActivePopupMenu() == menu, c.opens) << StringToUTF8(how);
    if (!c.opens) continue;
    EXPECT_EQ(Log(), u"popup");
    // The component recorded is the control whose menu was used, even though the click or key went
    // to its child.
    EXPECT_EQ(menu->PopupComponent, panel) << StringToUTF8(how);
    EXPECT_EQ(menu->PopupPoint(), expected) << StringToUTF8(how);
  }
  // AutoPopup off: no menu.
  CloseActivePopupMenu();
  menu->AutoPopup = false;
  driver->MouseDown(edit, TPoint{5, 6}, mbRight);
  driver->MouseUp(edit, TPoint{5, 6}, mbRight);
  driver->PumpUntilIdle();
  EXPECT_EQ(ActivePopupMenu(), nullptr);
  // A freed menu leaves the control without one.
  FreeObj(menu);
  // The panel's reference is cleared when the menu is freed, so no dangling pointer remains.
  EXPECT_EQ(panel->PopupMenu(), nullptr);
}

// The same shortcuts are placed at several levels, so the log shows which level answers first. The
// order is the focused control's popup menu, its parents' popup menus, the form's handler, the
// main menu and last the application's handler.
TEST_F(MenusTest, ShortCutsTryPopupMenusUpTheChainThenTheFormsMenuThenTheApplication) {
  TLogForm* form = NewForm(u"F");
  auto* panel = Add<TTestPanel>(form, u"P", 0, 0);
  auto* edit = Add<TTestEdit>(panel, u"Ed", 0, 0);
  auto* editMenu = New<TPopupMenu>(form);
  auto* panelMenu = New<TPopupMenu>(form);
  auto* main = New<TMainMenu>(form);
  edit->SetPopupMenu(editMenu);
  panel->SetPopupMenu(panelMenu);
  form->SetMenu(main);
  Item(form, u"EdCopy", editMenu->Items())->SetShortCut(TextToShortCut(u"Ctrl+C"));
  Item(form, u"PanelCopy", panelMenu->Items())->SetShortCut(TextToShortCut(u"Ctrl+C"));
  Item(form, u"PanelNew", panelMenu->Items())->SetShortCut(TextToShortCut(u"Ctrl+N"));
  TMenuItem* file = Item(form, u"File", main->Items());
  Item(form, u"MainNew", file)->SetShortCut(TextToShortCut(u"Ctrl+N"));
  Item(form, u"Open", file)->SetShortCut(TextToShortCut(u"Ctrl+O"));
  TMenuItem* hidden = Item(form, u"Hidden", main->Items());
  Item(form, u"Print", hidden)->SetShortCut(TextToShortCut(u"Ctrl+P"));
  hidden->SetVisible(false);
  form->OnShortCut = TShortCutEvent(&clicks, &Clicks::FormKey);
  Application()->OnShortCut = TShortCutEvent(&clicks, &Clicks::AppKey);
  form->Show();
  edit->SetFocus();
  // Ctrl+C is on both popup menus and the nearer one wins. Ctrl+N is also on the main menu, but
  // the panel's item takes it before the form's handler is asked. Ctrl+O passes the form's handler
  // first, hence two entries.
  struct Case {
    const char16_t* key;
    const char16_t* log;
  } cases[] = {{u"Ctrl+C", u"click:EdCopy"},
               {u"Ctrl+N", u"click:PanelNew"},
               {u"Ctrl+O", u"form click:Open"},
               {u"Ctrl+P", u"form app"},  // below a hidden item
               {u"Ctrl+Q", u"form app"}};
  for (const Case& c : cases) {
    gLog.clear();
    Word key;
    TShiftState shift;
    ShortCutToKey(TextToShortCut(c.key), key, shift);
    driver->PressKey(key, shift);
    EXPECT_EQ(Log(), c.log) << StringToUTF8(c.key);
  }
  // With the panel's menu gone, the same Ctrl+N gets as far as the form's handler and then the
  // main menu.
  panel->SetPopupMenu(nullptr);
  gLog.clear();
  driver->PressKey('N', ssCtrl);
  EXPECT_EQ(Log(), u"form click:MainNew");
}

// Ties an item to an action and checks that state flows both ways: a click on the item runs the
// action, and changes to the action appear on the item.
TEST_F(MenusTest, ItemsFollowTheirActions) {
  TLogForm* form = NewForm(u"F");
  auto* list = New<TActionList>(form);
  auto* action = New<TAction>(form);
  action->SetActionList(list);
  action->SetCaption(u"&Bold");
  action->SetShortCut(TextToShortCut(u"Ctrl+B"));
  action->SetAutoCheck(true);
  struct Run {
    void Exec(TObject*) { gLog.push_back(u"exec"); }
  } run;
  action->OnExecute = TNotifyEvent(&run, &Run::Exec);
  auto* menu = New<TPopupMenu>(form);
  // Made without the Item helper, so it has no click handler of its own and the logged "exec" can
  // come only from the action.
  auto* item = New<TMenuItem>(form);
  menu->Items()->Add(item);
  item->SetAction(action);
  EXPECT_EQ(item->Caption(), u"&Bold");
  EXPECT_EQ(item->ShortCut(), TextToShortCut(u"Ctrl+B"));
  item->Click();
  EXPECT_EQ(Log(), u"exec");
  EXPECT_TRUE(action->Checked());
  EXPECT_TRUE(item->Checked());  // through the link, toggled once
  action->SetEnabled(false);
  action->SetCaption(u"&Heavy");
  EXPECT_FALSE(item->Enabled());
  EXPECT_EQ(item->Caption(), u"&Heavy");
  FreeObj(action);
  EXPECT_EQ(item->Action(), nullptr);
}

// Each rethink returns whether it changed anything, so a second run over a settled menu must
// return false.
TEST_F(MenusTest, HotkeysAndLinesAreRethought) {
  TLogForm* form = NewForm(u"F");
  auto* menu = New<TPopupMenu>(form);
  TMenuItem* root = menu->Items();
  for (const char16_t* c : {u"-", u"&Open", u"-", u"-", u"&Options", u"Close", u"-"}) Item(form, c, root);
  // Options loses its O because Open already has it and takes the next letter, p. Close had no
  // accelerator and gets C.
  EXPECT_TRUE(root->RethinkHotkeys());
  EXPECT_EQ(Captions(root), u"-,&Open,-,-,O&ptions,&Close,-");
  EXPECT_FALSE(root->RethinkHotkeys());
  EXPECT_TRUE(root->RethinkLines());
  String shown;
  for (Integer i = 0; i < root->Count(); ++i) shown += root->Items(i)->Visible() ? u'1' : u'0';
  EXPECT_EQ(shown, u"0110110");  // leading, doubled and trailing lines hidden
  EXPECT_FALSE(root->RethinkLines());
}

// Checks where the popup window lands and how its items are laid out, with the expected edges
// computed for a usable area of 1920 by 1040 pixels.
TEST_F(MenusTest, PopupWindowsLayOutColumnsAndStayOnTheMonitor) {
  TLogForm* form = NewForm(u"F");
  form->Show();
  auto* menu = New<TPopupMenu>(form);
  TMenuItem* items[5];
  const char16_t* captions[] = {u"&New", u"&Open", u"-", u"&Save", u"E&xit"};
  for (int i = 0; i < 5; ++i) items[i] = Item(form, captions[i], menu->Items());
  // The break puts Save and Exit in a second column, to the right of New, Open and the line.
  items[3]->SetBreak(mbBarBreak);
  items[3]->SetShortCut(TextToShortCut(u"Ctrl+S"));
  // Uses EXPECT_TRUE because the fatal ASSERT form returns without a value and would not compile
  // in a lambda that returns a rectangle.
  auto rectOf = [](TMenuItem* item) {
    TRect r;
    EXPECT_TRUE(MenuItemScreenRect(item, &r));
    return r;
  };
  struct Case {
    TPoint at;
    TPopupAlignment align;
    bool right, up;  // edge is the window's right edge / the point its bottom edge
    Integer edge;
  } cases[] = {{{100, 120}, paLeft, false, false, 100},
               {{500, 120}, paRight, true, false, 500},
               {{300, 1035}, paLeft, false, true, 300},   // no room below: opens upwards
               {{1915, 200}, paLeft, true, false, 1920}};  // no room on the right: kept on the monitor
  for (const Case& c : cases) {
    menu->Alignment = c.align;
    menu->Popup(c.at.X, c.at.Y);
    std::vector<HWND> windows = MenuSessionWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(GetClassName(windows[0]), u"#32768");
    EXPECT_EQ(HeadlessCounters()->Windows[windows[0]].Kind, TNativeWindowKind::Popup);
    EXPECT_TRUE(IsWindowVisible(windows[0]));
    TRect w;
    GetWindowRect(windows[0], &w);
    EXPECT_EQ(c.right ? w.Right : w.Left, c.edge) << c.at.X;
    EXPECT_EQ(c.up ? w.Bottom : w.Top, c.at.Y) << c.at.Y;
    EXPECT_TRUE(w.Left >= 0 && w.Right <= 1920 && w.Top >= 0 && w.Bottom <= 1040);
    // Save starts a second column at the top; the line and the items share one width.
    TRect n = rectOf(items[0]), o = rectOf(items[1]), save = rectOf(items[3]), x = rectOf(items[4]);
    EXPECT_EQ(save.Top, n.Top);
    // Strictly greater, since the bar needs room between the columns.
    EXPECT_GT(save.Left, n.Right);
    EXPECT_EQ(x.Left, save.Left);
    EXPECT_EQ(x.Top, save.Bottom);
    EXPECT_EQ(o.Top, n.Bottom);
    EXPECT_EQ(o.Width(), n.Width());
    CloseActivePopupMenu();
    EXPECT_TRUE(MenuSessionWindows().empty());
  }
  // A menu with nothing to show opens no window; Esc closes it.
  for (TMenuItem* i : items) i->SetVisible(false);
  menu->Popup(10, 10);
  // The menu still counts as active though it has no window, so it has to be closed like any
  // other.
  EXPECT_EQ(ActivePopupMenu(), menu);
  EXPECT_TRUE(MenuSessionWindows().empty());
  driver->PressKey(VK_ESCAPE);
  EXPECT_EQ(ActivePopupMenu(), nullptr);
}

// Runs one continuous script of keys against a popup with a submenu. Each step starts from the
// state the previous one left, so inserting or reordering steps changes the results of those after
// it.
TEST_F(MenusTest, TheKeyboardWalksTheSession) {
  TLogForm* form = NewForm(u"F");
  auto* edit = Add<TTestEdit>(form, u"Ed", 10, 10);
  form->Show();
  edit->SetFocus();
  auto* menu = New<TPopupMenu>(form);
  Item(form, u"&New", menu->Items());
  Item(form, u"-", menu->Items());
  TMenuItem* open = Item(form, u"&Open", menu->Items());
  Item(form, u"&File", open);
  Item(form, u"&URL", open);
  Item(form, u"Sa&ve", menu->Items())->SetEnabled(false);
  Item(form, u"E&xit", menu->Items());
  // The level count is the number of menu windows open, 0 once the session has ended. A null
  // selection means that nothing is highlighted, as just after opening. Save is disabled yet can
  // still be highlighted, and Enter on it leaves the menu open.
  struct Step {
    const char16_t* input;  // a key name, or "type:<text>"
    size_t levels;
    const char16_t* selected;
    const char16_t* log;
  } steps[] = {{u"Down", 1, u"&New", u""},
               {u"Down", 1, u"&Open", u""},  // the line is skipped
               {u"Right", 2, u"&File", u"click:&Open"},  // the parent hears OnClick as it opens
               {u"Down", 2, u"&URL", u""},
               {u"Left", 1, u"&Open", u""},
               {u"Up", 1, u"&New", u""},
               {u"Up", 1, u"E&xit", u""},  // wraps
               {u"Up", 1, u"Sa&ve", u""},
               {u"Enter", 1, u"Sa&ve", u""},  // disabled: nothing
               {u"Down", 1, u"E&xit", u""},
               {u"Enter", 0, nullptr, u"click:E&xit"},
               {u"open", 1, nullptr, u""},
               {u"type:o", 2, u"&File", u"click:&Open"},
               {u"type:U", 0, nullptr, u"click:&URL"},
               {u"open", 1, nullptr, u""},
               {u"Right", 1, nullptr, u""},  // nothing highlighted: nothing opens
               {u"type:q", 1, nullptr, u""},  // no such accelerator: a beep
               {u"type:o", 2, u"&File", u"click:&Open"},
               {u"Esc", 1, u"&Open", u""},
               {u"Esc", 0, nullptr, u""}};
  Integer beeps = driver->Beeps();
  menu->Popup(50, 50);
  for (const Step& st : steps) {
    String in = st.input;
    if (in == u"open") menu->Popup(50, 50);
    else if (in.rfind(u"type:", 0) == 0) driver->TypeText(in.substr(5));
    else {
      // A name not listed here falls through to Escape, so a misspelt step would close a level
      // instead of failing clearly.
      Word vk = in == u"Down" ? VK_DOWN : in == u"Up" ? VK_UP : in == u"Left" ? VK_LEFT : in == u"Right" ? VK_RIGHT
                : in == u"Enter" ? VK_RETURN : VK_ESCAPE;
      driver->PressKey(vk);
    }
    driver->PumpUntilIdle();
    SCOPED_TRACE(StringToUTF8(in));
    EXPECT_EQ(MenuSessionWindows().size(), st.levels);
    TMenuItem* sel = MenuSessionSelected();
    EXPECT_EQ(sel ? sel->Caption() : String(), st.selected ? String(st.selected) : String());
    EXPECT_EQ(Log(), st.log);
  }
  // One beep for the whole script: the unknown letter q causes it, and Enter on the disabled item
  // stays silent.
  EXPECT_EQ(driver->Beeps(), beeps + 1);
  // The focus never left the edit, and it saw none of the keys.
  EXPECT_EQ(driver->FocusedControl(), edit);
  EXPECT_EQ(edit->Typed, u"");
}

// Drives the popup by mouse: submenu placement on both sides, choosing, closing by a press
// outside, and freeing parts of an open menu.
TEST_F(MenusTest, TheMouseOpensSubMenusChoosesAndClosesFromOutside) {
  TLogForm* form = NewForm(u"F");
  form->SetBounds(0, 0, 400, 300);
  auto* panel = Add<TTestPanel>(form, u"P", 20, 20);
  form->Show();
  auto* menu = New<TPopupMenu>(form);
  TMenuItem* open = Item(form, u"&Open", menu->Items());
  Item(form, u"&File", open);
  Item(form, u"&URL", open);
  Item(form, u"Off", open)->SetEnabled(false);
  Item(form, u"E&xit", menu->Items());
  struct Case {
    TPoint at;
    bool subOnTheRight;
  } cases[] = {{{100, 100}, true}, {{1800, 100}, false}};
  for (const Case& c : cases) {
    menu->Popup(c.at.X, c.at.Y);
    driver->ChooseMenu(u"Open");  // pointing, then a click on a parent: it stays open
    std::vector<HWND> windows = MenuSessionWindows();
    ASSERT_EQ(windows.size(), 2u);
    TRect top, sub;
    GetWindowRect(windows[0], &top);
    GetWindowRect(windows[1], &sub);
    // On the right, the submenu need only start beyond the middle of its parent, which allows for
    // a small overlap. At x = 1800 there is no room on that side, so it must lie wholly to the
    // left.
    EXPECT_EQ(c.subOnTheRight ? sub.Left > top.Left + top.Width() / 2 : sub.Right <= top.Left, true) << c.at.X;
    EXPECT_THROW(driver->ChooseMenu(u"Off"), EGuiDriverError);
    // Drops the entry that &Open logged as its submenu opened.
    gLog.clear();
    driver->ChooseMenu(u"URL");
    EXPECT_TRUE(MenuSessionWindows().empty());
    EXPECT_EQ(Log(), u"click:&URL");
  }
  // A press outside closes the menu and goes no further.
  gWatch = {WM_LBUTTONDOWN};
  menu->Popup(300, 200);
  gLog.clear();
  driver->MouseDown(panel, TPoint{5, 5});
  driver->MouseUp(panel, TPoint{5, 5});
  EXPECT_EQ(ActivePopupMenu(), nullptr);
  EXPECT_EQ(Log(), u"");
  driver->MouseDown(panel, TPoint{5, 5});
  EXPECT_EQ(Log(), u"P:WM_LBUTTONDOWN");
  driver->MouseUp(panel, TPoint{5, 5});
  // The press that closes a menu is a press for the double-click rule: the next one, at the
  // spot pressed before the menu opened, is a plain press; a double click still takes two.
  gWatch = {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK};
  auto click = [&](TPoint at) {
    driver->MouseDown(panel, at);
    driver->MouseUp(panel, at);
  };
  for (TPoint closing : {TPoint{60, 60}, TPoint{5, 5}}) {
    // A full second separates the rounds, so the last click of one cannot pair with the first of
    // the next.
    driver->AdvanceTime(1000);
    click({5, 5});
    menu->Popup(300, 200);
    EXPECT_FALSE(HeadlessCounters()->KeyComposition);  // the menu's letters are plain
    gLog.clear();
    // If this press were not counted, the next click at 5,5 would pair with the one made before
    // the menu opened and be logged as a double click. Closing at 60,60 and at 5,5 must both give
    // a plain press, then a double click.
    click(closing);
    EXPECT_EQ(ActivePopupMenu(), nullptr);
    EXPECT_TRUE(HeadlessCounters()->KeyComposition);
    click({5, 5});
    click({5, 5});
    EXPECT_EQ(Log(), u"P:WM_LBUTTONDOWN P:" + MessageName(WM_LBUTTONDBLCLK)) << closing.X;
  }
  // Freeing the open menu's item, or the menu, ends the session.
  menu->Popup(300, 200);
  driver->ChooseMenu(u"Open");
  // Freeing the item whose submenu is showing closes the parent's window as well, and the menu can
  // still be opened again without that item.
  FreeObj(open);
  EXPECT_TRUE(MenuSessionWindows().empty());
  menu->Popup(300, 200);
  FreeObj(menu);
  EXPECT_TRUE(MenuSessionWindows().empty());
  EXPECT_EQ(ActivePopupMenu(), nullptr);
}

// Attaches a main menu to a form already shown, checks the room its bar takes from the client
// area, then works the bar by mouse and by keys.
TEST_F(MenusTest, TheMainMenuBarSitsInTheFrameAndOpensByMouseAndKeys) {
  TLogForm* form = NewForm(u"F");
  form->SetBounds(100, 100, 400, 300);
  auto* edit = Add<TTestEdit>(form, u"Ed", 10, 10);
  form->Show();
  edit->SetFocus();
  // Measured before the menu is attached, as the base for the bar's height here and for the full
  // height coming back at the end.
  TRect before = form->GetClientRect();
  TPoint originBefore = form->ClientOrigin();
  auto* main = New<TMainMenu>(form);
  TMenuItem* file = Item(form, u"&File", main->Items());
  Item(form, u"&New", file);
  Item(form, u"&Save", file);
  TMenuItem* edit2 = Item(form, u"&Edit", main->Items());
  Item(form, u"&Copy", edit2);
  Item(form, u"&Help", main->Items());  // no drop-down: chosen from the bar
  form->SetMenu(main);
  Integer bar = GetSystemMetrics(SM_CYMENU);
  EXPECT_EQ(form->GetClientRect().Height(), before.Height() - bar);
  EXPECT_EQ(form->ClientOrigin().Y, originBefore.Y + bar);
  TRect fileRect = MenuBarItemRect(form, 0), editRect = MenuBarItemRect(form, 1);
  EXPECT_EQ(fileRect.Bottom, form->ClientOrigin().Y);
  EXPECT_EQ(editRect.Left, fileRect.Right);
  // The mouse: a press drops the item's menu under it, a second press closes it.
  driver->OpenMainMenu(form, u"File");
  ASSERT_EQ(MenuSessionWindows().size(), 1u);
  TRect drop;
  GetWindowRect(MenuSessionWindows()[0], &drop);
  EXPECT_EQ(drop.Left, fileRect.Left);
  EXPECT_EQ(drop.Top, fileRect.Bottom);
  driver->OpenMainMenu(form, u"File");
  EXPECT_TRUE(MenuSessionWindows().empty());
  gLog.clear();
  driver->ChooseMainMenu(form, u"File|Save");
  EXPECT_EQ(Log(), u"click:&File click:&Save");
  driver->ChooseMainMenu(form, u"Help");
  EXPECT_EQ(Log(), u"click:&Help");
  // The keys: Alt alone and F10 highlight the bar; arrows move along it and drop menus;
  // Alt with an accelerator drops that item's menu.
  struct Step {
    Word vk;
    TShiftState shift;
    Integer barIndex;
    size_t levels;
    const char16_t* selected;
  } steps[] = {{VK_MENU, 0, 0, 0, nullptr},     {VK_RIGHT, 0, 1, 0, nullptr}, {VK_DOWN, 0, 1, 1, u"&Copy"},
               {VK_LEFT, 0, 0, 1, u"&New"},     {VK_ESCAPE, 0, 0, 0, nullptr}, {VK_ESCAPE, 0, -1, 0, nullptr},
               {VK_F10, 0, 0, 0, nullptr},      {VK_F10, 0, -1, 0, nullptr},  {'E', ssAlt, 1, 1, u"&Copy"},
               {VK_ESCAPE, 0, 1, 0, nullptr},   {VK_MENU, 0, -1, 0, nullptr}};
  gLog.clear();
  for (const Step& st : steps) {
    driver->PressKey(st.vk, st.shift);
    SCOPED_TRACE(st.vk);
    EXPECT_EQ(MenuSessionBarIndex(), st.barIndex);
    EXPECT_EQ(MenuSessionWindows().size(), st.levels);
    TMenuItem* sel = MenuSessionSelected();
    EXPECT_EQ(sel ? sel->Caption() : String(), st.selected ? String(st.selected) : String());
  }
  // One entry for each menu dropped: Down on Edit, Left to File, then Alt+E. Moving the highlight
  // with nothing dropped logs nothing.
  EXPECT_EQ(Log(), u"click:&Edit click:&File click:&Edit");
  // Alt with a key no item has still beeps; the focus stayed on the edit throughout.
  Integer beeps = driver->Beeps();
  driver->PressKey('Q', ssAlt);
  EXPECT_EQ(driver->Beeps(), beeps + 1);
  EXPECT_EQ(MenuSessionMenu(), nullptr);
  EXPECT_EQ(driver->FocusedControl(), edit);
  // Without the menu the band goes.
  form->SetMenu(nullptr);
  EXPECT_EQ(form->GetClientRect().Height(), before.Height());
}

}  // namespace
