// The menu tree, item clicks, popup and context menus, and the key path's menu shortcuts.
#include "FormsFixture.h"
#include "sys/vcl/ctl/Menus.h"

namespace {

struct Clicks {
  void Click(TObject* sender) { gLog.push_back(u"click:" + dynamic_cast<TMenuItem*>(sender)->Caption()); }
  void Popped(TObject*) { gLog.push_back(u"popup"); }
  void FormKey(TMessage& m, bool&) {
    if (m.WParam != VK_CONTROL && m.WParam != VK_SHIFT) gLog.push_back(u"form");
  }
  void AppKey(TMessage& m, bool&) {
    if (m.WParam != VK_CONTROL && m.WParam != VK_SHIFT) gLog.push_back(u"app");
  }
};

class MenusTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    gWatch = {};
  }
  void TearDown() override {
    CloseActivePopupMenu();
    Application()->OnShortCut = nullptr;
    FormsFixture::TearDown();
  }
  TMenuItem* Item(TComponent* owner, const String& caption, TMenuItem* parent = nullptr) {
    auto* item = New<TMenuItem>(owner);
    item->SetCaption(caption);
    item->OnClick = TNotifyEvent(&clicks, &Clicks::Click);
    if (parent) parent->Add(item);
    return item;
  }
  static String Captions(TMenuItem* parent) {
    String s;
    for (Integer i = 0; i < parent->Count(); ++i) s += (i ? u"," : u"") + parent->Items(i)->Caption();
    return s;
  }
  String Log() {
    String s;
    for (const String& e : gLog) s += (s.empty() ? u"" : u" ") + e;
    gLog.clear();
    return s;
  }
  Clicks clicks;
};

TEST_F(MenusTest, TreeOperationsKeepOrderAndRefuseBadInserts) {
  TLogForm* form = NewForm(u"F");
  auto* menu = New<TPopupMenu>(form);
  TMenuItem* root = menu->Items();
  TMenuItem* a = Item(form, u"&Alpha", root);
  TMenuItem* b = Item(form, u"Beta", root);
  TMenuItem* c = Item(form, u"Gamma", nullptr);
  root->Insert(1, c);
  EXPECT_EQ(Captions(root), u"&Alpha,Gamma,Beta");
  EXPECT_EQ(root->Find(u"alpha"), a);
  EXPECT_EQ(root->Find(u"Delta"), nullptr);
  EXPECT_EQ(c->Parent(), root);
  EXPECT_EQ(c->GetParentMenu(), menu);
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
  b->Remove(sub);
  EXPECT_THROW(sub->Add(sub), EMenuError);        // itself
  b->Add(sub);
  root->Remove(b);
  EXPECT_THROW(sub->Insert(0, b), EMenuError);    // below itself
  EXPECT_EQ(Captions(root), u"&Alpha,Gamma");
  EXPECT_EQ(Captions(b), u"Sub");
  root->Add(b);
  // Commands are unique; a freed item's Command is stale and ignored.
  EXPECT_NE(a->Command(), b->Command());
  EXPECT_EQ(FindMenuItemByCommand(b->Command()), b);
  EXPECT_EQ(menu->FindItem(sub->Command()), sub);
  UINT stale = sub->Command();
  b->Delete(0);
  EXPECT_EQ(FindMenuItemByCommand(stale), nullptr);
  PostMessage(PopupListWindow(), WM_COMMAND, stale, 0);
  driver->PumpUntilIdle();
  EXPECT_EQ(Log(), u"");
  root->Clear();
  EXPECT_EQ(root->Count(), 0);
  // The virtual constructor by class.
  TMenu* made = NewMenu(TMainMenu::StaticClass(), form);
  EXPECT_EQ(made->ClassType(), TMainMenu::StaticClass());
  EXPECT_THROW(NewMenu(TMenuItem::StaticClass(), form), EMenuError);
}

TEST_F(MenusTest, RadioAndAutoCheckItems) {
  TLogForm* form = NewForm(u"F");
  auto* menu = New<TPopupMenu>(form);
  TMenuItem* items[4];
  for (int i = 0; i < 4; ++i) {
    items[i] = Item(form, String(1, u'A' + i), menu->Items());
    items[i]->SetAutoCheck(true);
    items[i]->SetRadioItem(i < 3);
    items[i]->SetGroupIndex(i < 2 ? 1 : 2);
  }
  auto checked = [&] {
    String s;
    for (TMenuItem* m : items) s += m->Checked() ? u'1' : u'0';
    return s;
  };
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
  EXPECT_EQ(menu->PopupPoint(), (TPoint{100, 120}));
  // Paths that name no choosable item leave the menu open.
  for (const char16_t* bad : {u"File", u"File|Off", u"Edit|Save", u"File|Save|More"}) EXPECT_FALSE(ChooseActivePopupItem(bad));
  EXPECT_TRUE(ChooseActivePopupItem(u"file|save"));
  EXPECT_EQ(ActivePopupMenu(), nullptr);
  EXPECT_EQ(Log(), u"");  // the click is posted
  driver->PumpUntilIdle();
  EXPECT_EQ(Log(), u"click:&Save");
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
  EXPECT_EQ(Log(), u"popup popup");
}

TEST_F(MenusTest, ContextMenusOpenByMouseAndKeyboard) {
  TLogForm* form = NewForm(u"F");
  form->SetBounds(0, 0, 400, 300);
  auto* panel = Add<TTestPanel>(form, u"P", 20, 20);
  auto* edit = Add<TTestEdit>(panel, u"Ed", 10, 10);
  auto* plain = Add<TTestEdit>(form, u"Plain", 10, 200);
  auto* menu = New<TPopupMenu>(form);
  menu->OnPopup = TNotifyEvent(&clicks, &Clicks::Popped);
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
    menu->PopupComponent = nullptr;
    gLog.clear();
    String how = c.how;
    TPoint expected;
    if (how == u"mouse") {
      driver->MouseDown(c.target, TPoint{5, 6}, mbRight);
      driver->MouseUp(c.target, TPoint{5, 6}, mbRight);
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
  EXPECT_EQ(panel->PopupMenu(), nullptr);
}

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
  panel->SetPopupMenu(nullptr);
  gLog.clear();
  driver->PressKey('N', ssCtrl);
  EXPECT_EQ(Log(), u"form click:MainNew");
}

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

TEST_F(MenusTest, HotkeysAndLinesAreRethought) {
  TLogForm* form = NewForm(u"F");
  auto* menu = New<TPopupMenu>(form);
  TMenuItem* root = menu->Items();
  for (const char16_t* c : {u"-", u"&Open", u"-", u"-", u"&Options", u"Close", u"-"}) Item(form, c, root);
  EXPECT_TRUE(root->RethinkHotkeys());
  EXPECT_EQ(Captions(root), u"-,&Open,-,-,O&ptions,&Close,-");
  EXPECT_FALSE(root->RethinkHotkeys());
  EXPECT_TRUE(root->RethinkLines());
  String shown;
  for (Integer i = 0; i < root->Count(); ++i) shown += root->Items(i)->Visible() ? u'1' : u'0';
  EXPECT_EQ(shown, u"0110110");  // leading, doubled and trailing lines hidden
  EXPECT_FALSE(root->RethinkLines());
}

}  // namespace
