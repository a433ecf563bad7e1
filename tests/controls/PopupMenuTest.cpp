/*
 * Drives a popup menu whose windows show copies of its items, and checks what is copied, when
 * sub-menus are filled, how long menus break, what is drawn and how style names are stored. Menu
 * and item handlers write to one TMenuLog, and a test compares Take() with the expected order of
 * events. ClientOf leads from an item the test made to its shown copy. The style context has to be
 * current before the form and menu exist, and TearDown undoes this in the opposite order.
 */
#include <functional>
#include <map>

#include "ImageRegistryFixture.h"
#include "LookFixture.h"
#include "common/ScreenBackend.h"
#include "controls/uNCLPopupMenu.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/gfx/Pictures.h"
#include "sys/vcl/win/WinApi.h"

namespace {
// Logs clicks and whatever a test hangs on an item.
class TMenuLog : public TObject {
 public:
  std::vector<String> Log;
  std::map<TMenuItem*, std::function<void(TMenuItem*)>> Extra;
  void Click(TObject* Sender) {
    auto* item = static_cast<TMenuItem*>(Sender);
    Log.push_back(u"click:" + StripHotkey(item->Caption()));
    // Runs after the click is logged, so an item may rebuild its children here and the log still
    // has its click first.
    if (auto it = Extra.find(item); it != Extra.end()) it->second(item);
  }
  void Popup(TObject*) { Log.push_back(u"popup"); }
  void Exit(TObject*) { Log.push_back(u"exit"); }
  String Take() {
    String s;
    // The separator is left out before the first entry: "popup" and "click:More" give "popup
    // click:More".
    for (const String& e : Log) s += (s.empty() ? u"" : u" ") + e;
    // Emptying the log makes the next Take() report just the events since this one.
    Log.clear();
    return s;
  }
};

class PopupMenuTest : public LookFixture {
 protected:
  void SetUp() override {
    LookFixture::SetUp();
    ctx = IPtr<IPmApplicationContext>(New<TPmApplicationContext>(nullptr));
    AsIntf<IPmApplicationContextInternals>(ctx)->RegisterExtension(
        IPmImageListACe::IID, IPtr<IPmImageListACe>(New<TPmImageListACe>()).get());
    // Kept so that TearDown can put it back; otherwise later tests would run with this test's
    // context.
    previousStyle = GetPmStyle();
    SetPmStyle(AsIntf<IPmStyle>(ctx));
    form = New<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 200);
    form->Show();
    menu = New<TNCLPopupMenu>(form);
    menu->SetName(u"PM");
    menu->OnPopup = TNotifyEvent(&log, &TMenuLog::Popup);
    menu->OnExitMenu = TNotifyEvent(&log, &TMenuLog::Exit);
  }
  void TearDown() override {
    // The popup has to be down before the form goes, because the form owns the menu and its items.
    CloseActivePopupMenu();
    FreeObj(form);
    SetPmStyle(previousStyle);
    // Disposed after the previous style is back, so the current style is not a disposed context.
    AsIntf<IPmDisposable>(ctx)->Dispose();
    ctx = nullptr;
    LookFixture::TearDown();
  }
  TMenuItem* Item(const String& caption, TMenuItem* parent = nullptr) {
    auto* item = New<TMenuItem>(form);
    item->SetCaption(caption);
    item->OnClick = TNotifyEvent(&log, &TMenuLog::Click);
    (parent ? parent : menu->Items())->Add(item);
    return item;
  }
  // The shown client item of a menu item.
  TMenuItem* ClientOf(TMenuItem* source, TMenuItem* clients = nullptr) {
    // A null start means the root of the shown popup, so the menu must have been popped up before.
    if (!clients) clients = menu->PopupMenu()->ActionClient();
    for (Integer i = 0; i < clients->Count(); ++i) {
      TMenuItem* c = clients->Items(i);
      // A copy carries the address of its source in Tag. The search goes depth first, and items of
      // a sub-menu are found only once the sub-menu has been opened and copied.
      if (reinterpret_cast<TMenuItem*>(c->Tag()) == source) return c;
      if (TMenuItem* deeper = ClientOf(source, c)) return deeper;
    }
    return nullptr;
  }
  IPtr<IPmApplicationContext> ctx;
  IPtr<IPmStyle> previousStyle;
  TForm* form = nullptr;
  TNCLPopupMenu* menu = nullptr;
  TMenuLog log;
};

TEST_F(PopupMenuTest, ThePopupCopiesTheItemsLoadsSubMenusOnOpeningAndClicksTheChosenItemOnce) {
  TMenuItem* more = Item(u"&More");
  Item(u"dummy", more);
  Integer fills = 0;
  log.Extra[more] = [&](TMenuItem* m) {
    // Lazily filled: the dummy goes, the real items come on the first opening.
    if (fills++ == 0) {
      m->Clear();
      Item(u"&A", m);
      Item(u"&B", m);
    }
  };
  TMenuItem* save = Item(u"&Save ..");
  TMenuItem* print = Item(u"&Print...");
  TMenuItem* radio = Item(u"&Radio");
  radio->SetRadioItem(true);
  radio->SetChecked(true);
  menu->Popup(100, 120);
  EXPECT_TRUE(menu->MenuActive());
  EXPECT_EQ(menu->PopupPoint(), (TPoint{100, 120}));
  EXPECT_EQ(ActivePopupMenu(), menu);
  ASSERT_EQ(MenuSessionWindows().size(), 1u);
  menu->Popup(300, 300);  // shown already: nothing
  EXPECT_EQ(log.Take(), u"popup");

  TMenuItem* cSave = ClientOf(save);
  ASSERT_NE(cSave, nullptr);
  // A trailing " .." is cut from the copy, while the three dots of "&Print..." stay. The cut goes
  // together with group index 255, which the radio item gets as well; Print has 0.
  EXPECT_EQ(cSave->Caption(), u"&Save");
  auto* saveAction = dynamic_cast<TMenuAction*>(cSave->Action());
  ASSERT_NE(saveAction, nullptr);
  EXPECT_EQ(saveAction->MenuItem(), save);
  EXPECT_EQ(saveAction->GroupIndex(), 255);
  // An item without an action of its own gets one made for it, kept in the menu's action manager
  // and pointing back to the source item.
  EXPECT_EQ(saveAction->ActionList(), menu->ActionManager());
  EXPECT_EQ(ClientOf(print)->Caption(), u"&Print...");
  EXPECT_EQ(dynamic_cast<TCustomAction*>(ClientOf(print)->Action())->GroupIndex(), 0);
  auto* radioAction = dynamic_cast<TCustomAction*>(ClientOf(radio)->Action());
  EXPECT_EQ(radioAction->GroupIndex(), 255);
  EXPECT_TRUE(radioAction->Checked());
  EXPECT_EQ(ClientOf(more)->Count(), 1);  // the placeholder
  // A zero Tag means the placeholder stands for no source item, so ClientOf never returns it for
  // one. It just makes the item look like a sub-menu until the real items are copied.
  EXPECT_EQ(ClientOf(more)->Items(0)->Tag(), 0);

  // The keyboard menu request does not reach the platform while the popup is up.
  SendMessage(MenuSessionWindows()[0], WM_SYSCOMMAND, SC_KEYMENU, 0);
  EXPECT_TRUE(menu->MenuActive());

  // "m" is the hotkey of "&More". Opening clicks the source item first, which replaces the dummy,
  // and then copies what it finds.
  driver->TypeText(u"m");
  driver->PumpUntilIdle();
  ASSERT_EQ(MenuSessionWindows().size(), 2u);
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(log.Take(), u"click:More");  // once: the copy itself has no click handler
  TRect where;
  EXPECT_NE(MenuSessionFindItem(u"B", &where), nullptr);
  EXPECT_TRUE(ChooseActivePopupItem(u"More|B"));
  EXPECT_FALSE(menu->MenuActive());
  // The choice closes the popup first; the click itself waits in the message queue until the next
  // pump, so a handler runs with no menu on screen.
  EXPECT_EQ(log.Take(), u"exit");
  driver->PumpUntilIdle();
  EXPECT_EQ(log.Take(), u"click:B");

  // Shown again: the filled item opens with its own items.
  menu->Popup(100, 120);
  driver->TypeText(u"m");
  driver->PumpUntilIdle();
  EXPECT_EQ(fills, 2);
  EXPECT_EQ(log.Take(), u"popup click:More");
  // The first Escape closes the sub-menu, the second the popup itself.
  driver->PressKey(VK_ESCAPE);
  driver->PressKey(VK_ESCAPE);
  driver->PumpUntilIdle();
  EXPECT_FALSE(menu->MenuActive());
  EXPECT_EQ(log.Take(), u"exit");
  // Pumping once more shows that no late click follows a cancelled menu.
  driver->PumpUntilIdle();
  EXPECT_EQ(log.Take(), u"");
}

TEST_F(PopupMenuTest, ItemsWithActionsKeepThemAndAnotherMenuEndsTheFirst) {
  auto* actions = New<TActionList>(form);
  auto* act = New<TAction>(form);
  act->SetActionList(actions);
  act->SetCaption(u"Go ..");
  act->OnExecute = TNotifyEvent(&log, &TMenuLog::Click);
  TMenuItem* go = Item(u"");
  go->SetAction(act);
  go->OnClick = TNotifyEvent(&log, &TMenuLog::Click);
  menu->Popup(10, 10);
  TMenuItem* cGo = ClientOf(go);
  EXPECT_EQ(cGo->Action(), act);
  // The copy's caption comes from the action, with the " .." cut and a hotkey mark put in: "Go .."
  // becomes "&Go".
  EXPECT_EQ(cGo->Caption(), u"&Go");
  // The linked action is used directly instead of a made one, so the group index is set on the
  // test's own action.
  EXPECT_EQ(act->GroupIndex(), 255);
  auto* other = New<TNCLPopupMenu>(form);
  TMenuItem* x = New<TMenuItem>(form);
  x->SetCaption(u"X");
  other->Items()->Add(x);
  // Only the first menu has logging handlers, so the "popup exit" below is its own pair of events.
  other->Popup(50, 50);
  EXPECT_FALSE(menu->MenuActive());
  EXPECT_TRUE(other->MenuActive());
  EXPECT_EQ(log.Take(), u"popup exit");
}

TEST_F(PopupMenuTest, FreeingTheMenuWhileShownEndsThePopupWithoutTheExitEvent) {
  Item(u"One");
  Item(u"Two");
  menu->Popup(10, 10);
  ASSERT_EQ(MenuSessionWindows().size(), 1u);
  FreeObj(menu);
  // Cleared so that nothing in the fixture refers to the freed menu; the form no longer owns it
  // either.
  menu = nullptr;
  EXPECT_TRUE(MenuSessionWindows().empty());
  EXPECT_EQ(ActivePopupMenu(), nullptr);
  EXPECT_EQ(log.Take(), u"popup");
  // Messages left from the closed popup are handled here, when the menu no longer exists.
  driver->PumpUntilIdle();
}

TEST_F(PopupMenuTest, LongMenusBreakIntoColumnsAtTheMonitorsHeightAndArrowsMoveBetweenThem) {
  auto& backend = dynamic_cast<TScreenBackend&>(GuiBackend());
  // The second rectangle is 20 pixels shorter than the first. The limit checked below is the full
  // 200.
  backend.SetMonitors({{Rect(0, 0, 640, 200), Rect(0, 0, 640, 180), true}});
  std::vector<TMenuItem*> items;
  for (int i = 0; i < 30; ++i) items.push_back(Item(u"Item " + IntToStr(i)));
  menu->Popup(0, 0);
  TRect first, r;
  ASSERT_TRUE(MenuItemScreenRect(ClientOf(items[0]), &first));
  // The column's items stack until the next would pass 200 pixels; the next column starts at
  // the top, one column width to the right.
  Integer perColumn = 0;
  for (TMenuItem* item : items) {
    ASSERT_TRUE(MenuItemScreenRect(ClientOf(item), &r));
    EXPECT_LE(r.Bottom - first.Top, 200);
    // Items with the left edge of the first one belong to its column; the others have moved to a
    // later one.
    if (r.Left == first.Left) ++perColumn;
  }
  ASSERT_GT(perColumn, 1);
  // Also keeps items[perColumn], the first item of the second column, inside the vector.
  ASSERT_LT(perColumn, 30);
  TRect beside;
  ASSERT_TRUE(MenuItemScreenRect(ClientOf(items[perColumn]), &beside));
  EXPECT_EQ(beside.Top, first.Top);
  EXPECT_EQ(beside.Left, first.Right);
  TRect w;
  GetWindowRect(MenuSessionWindows()[0], &w);
  EXPECT_LE(w.Height(), 200);

  driver->PressKey(VK_DOWN);
  EXPECT_EQ(MenuSessionSelected(), ClientOf(items[0]));
  // Right keeps the row: from the top of the first column to the top of the second.
  driver->PressKey(VK_RIGHT);
  EXPECT_EQ(MenuSessionSelected(), ClientOf(items[perColumn]));
  driver->PressKey(VK_LEFT);
  EXPECT_EQ(MenuSessionSelected(), ClientOf(items[0]));
  driver->PressKey(VK_LEFT);  // nothing on the left: the usual handling, the popup stays
  EXPECT_EQ(MenuSessionSelected(), ClientOf(items[0]));
  EXPECT_TRUE(menu->MenuActive());
  // The backend is shared with other tests, so the monitors must be put back.
  backend.SetMonitors(TwoMonitors());
}

TEST_F(PopupMenuTest, MarksAndArrowsComeFromThePopupImagesUnderACustomStyle) {
  SetRegime(srCustom);
  TMenuItem* check = Item(u"Check");
  check->SetChecked(true);
  TMenuItem* radio = Item(u"Radio");
  radio->SetRadioItem(true);
  radio->SetChecked(true);
  TMenuItem* sub = Item(u"Sub");
  Item(u"Leaf", sub);
  TMenuItem* bold = Item(u"Bold");
  bold->SetDefault(true);
  // Drawing the default item needs a bold font; the checks below show that the shared menu font
  // ends up with its own style again.
  TFontStyles before = Screen()->MenuFont()->Style();
  menu->Popup(10, 10);
  TNCLCustActionPopupMenuEx* popup = menu->PopupMenu();
  auto bmp = NewOwned<TBitmap>();
  bmp->SetSize(200, 30);
  TCanvasRecorder rec;
  bmp->Canvas()->SetRecorder(&rec);
  auto images = [&](TMenuItem* item, bool selected) {
    rec.Clear();
    EXPECT_TRUE(popup->DrawItem(bmp->Canvas(), ClientOf(item), Rect(0, 0, 150, 25), selected));
    String s;
    for (const String& e : rec.Log)
      if (e.rfind(u"DrawImage", 0) == 0) s += e.substr(9);
    return s;
  };
  // 25 by 25 images in a 25 pixel item: marks at x = 2, arrows 2 pixels from the right.
  EXPECT_EQ(images(check, false), u"(4,2,0)");
  EXPECT_EQ(images(check, true), u"(6,2,0)");
  EXPECT_EQ(images(radio, false), u"(8,2,0)");
  EXPECT_EQ(images(radio, true), u"(10,2,0)");
  EXPECT_EQ(images(sub, false), u"(0,123,0)");
  EXPECT_EQ(images(sub, true), u"(2,123,0)");
  EXPECT_EQ(images(bold, false), u"");
  // Measured 25 pixels wider than the session's own items.
  EXPECT_EQ(popup->MeasureItem(ClientOf(check), TSize{100, 20}).cx, 125);
  EXPECT_EQ(Screen()->MenuFont()->Style(), before);
  CloseActivePopupMenu();

  // Under the system style the session draws everything itself.
  SetRegime(srSystem);
  menu->Popup(10, 10);
  // False tells the session that nothing was drawn and that it has to draw the item.
  EXPECT_FALSE(menu->PopupMenu()->DrawItem(bmp->Canvas(), ClientOf(check), Rect(0, 0, 150, 25), false));
  EXPECT_EQ(Screen()->MenuFont()->Style(), before);
}

TEST_F(PopupMenuTest, StoredStyleNamesAreLookedUpAndUnknownOnesRaise) {
  String name;
  ASSERT_NE(menu->Style(), nullptr);
  EXPECT_NE(menu->Style(), DefaultActionBarStyle());
  // A name is stored only for a style other than the default one; once the default is set, the
  // same call returns false.
  EXPECT_TRUE(menu->StyleNameToStore(name));
  EXPECT_EQ(name, u"Platform Default");
  // The lookup ignores case.
  menu->ReadStyleName(u"platform default");
  EXPECT_EQ(menu->Style(), DefaultActionBarStyle());
  EXPECT_FALSE(menu->StyleNameToStore(name));
  try {
    menu->ReadStyleName(u"Neon");
    ADD_FAILURE();
  } catch (const EActionBarStyleError& e) {
    EXPECT_EQ(e.Message(), u"A style named Neon has not been registered");
  }
  // A failed lookup leaves the style that was set before.
  EXPECT_EQ(menu->Style(), DefaultActionBarStyle());
}
}  // namespace
