/*
 * Exercises a button with a drop-down part, its menu built from text lines, and its link to a
 * multi-item action. Simulated clicks and keys trigger the button's events, which TComboLog
 * collects as text; Take then returns and clears them, so an expectation covers what happened
 * since the previous one. The last tests check drawing, first by the recorded canvas calls and
 * then by comparing pixels.
 */
#include <functional>

#include "EditorsFixture.h"
#include "controls/uNCLMultiAction.h"
#include "controls/uNCLPopupMenu.h"
#include "controls/uPmMultiAction.h"
#include "sys/vcl/ctl/Input.h"
#include "editors/uNCLCustComboButton.h"
#include "editors/uPmComboButton.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/gfx/Pictures.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/NativeLists.h"

namespace {
class TComboLog : public TObject {
 public:
  std::vector<String> Log;
  void Click(TObject* Sender, Integer Index) { Log.push_back(u"click " + IntToStr(Index)); }
  void Popup(TObject* Sender) { Log.push_back(u"popup"); }
  void Item(TObject* Sender, Integer Index) { Log.push_back(u"item " + IntToStr(Index)); }
  // Joins the entries in the order they came and empties the log. With no entries the result is an
  // empty string, which tests use to show that nothing fired.
  String Take() {
    String s;
    for (const String& e : Log) s += (s.empty() ? u"" : u", ") + e;
    Log.clear();
    return s;
  }
};

class ComboButtonTest : public EditorsFixture {
 protected:
  // A test may end with its menu still open, so the menu is closed before the base fixture tears
  // down.
  void TearDown() override {
    CloseActivePopupMenu();
    EditorsFixture::TearDown();
  }
  TNCLComboButton* NewButton(std::initializer_list<String> items, bool forced = false) {
    auto* b = New<TNCLComboButton>(form);
    b->SetParent(form);
    b->SetBounds(10, 10, 75, 25);
    b->SetCaption(u"Export");
    b->SetForcedMenu(forced);
    for (const String& s : items) b->Items()->Add(s);
    b->OnClick = TComboButtonOnClickEvent(&log, &TComboLog::Click);
    b->OnPopup = TComboButtonOnPopupEvent(&log, &TComboLog::Popup);
    return b;
  }
  // The x coordinate picks the part of the button: it is 75 pixels wide with a 20-pixel drop-down
  // part, so 70 falls in that part and 5 in the main one. The y of 12 is about the middle of its
  // 25 pixels.
  void ClickAt(TNCLComboButton* b, Integer x) {
    TPoint p = b->ClientToScreen(TPoint{x, 12});
    InputRouter().MouseEvent(0, WM_MOUSEMOVE, p, 0);
    InputRouter().MouseEvent(0, WM_LBUTTONDOWN, p, MK_LBUTTON);
    InputRouter().MouseEvent(0, WM_LBUTTONUP, p, 0);
    driver->PumpUntilIdle();
  }
  TComboLog log;
};

TEST_F(ComboButtonTest, OneItemClicksAnywhereAndAForcedMenuOpensItself) {
  TNCLComboButton* one = NewButton({u"Only"});
  EXPECT_FALSE(one->HasPopup());
  // Kept for comparison, because forcing the menu must add exactly the 20 pixels of the drop-down
  // part.
  Integer plain = one->GetOptimalWidth();
  ClickAt(one, 70);  // where the drop-down part would be
  EXPECT_EQ(log.Take(), u"click 0");
  EXPECT_EQ(ActivePopupMenu(), nullptr);

  one->SetForcedMenu(true);
  EXPECT_TRUE(one->HasPopup());
  EXPECT_EQ(one->GetOptimalWidth(), plain + 20);
  ClickAt(one, 70);
  EXPECT_EQ(log.Take(), u"popup");
  EXPECT_EQ(ActivePopupMenu(), one->Popup());
  EXPECT_FALSE(one->Popup()->Items()->Items(0)->Default());  // forced: no default item
  EXPECT_TRUE(ChooseActivePopupItem(u"Only"));
  driver->PumpUntilIdle();
  EXPECT_EQ(log.Take(), u"click 0");
  // The main part of a forced button still reports index 0.
  ClickAt(one, 5);
  EXPECT_EQ(log.Take(), u"click 0");
}

// Lines sharing the text before the delimiter go under one parent, so three lines give two root
// items. The Tag of a leaf keeps its line number in Items, not its place in the menu: "Plain" is
// second at the root but carries 2, and choosing XML reports 1.
TEST_F(ComboButtonTest, DelimitedLinesNestAndTheChosenLeafReportsItsIndex) {
  TNCLComboButton* b = NewButton({u"Export|CSV", u"Export|XML", u"Plain"});
  b->SetSubItemsDelimiter(u"|");
  TMenuItem* root = b->Popup()->Items();
  ASSERT_EQ(root->Count(), 2);
  TMenuItem* exp = root->Items(0);
  EXPECT_EQ(exp->Caption(), u"Export");
  ASSERT_EQ(exp->Count(), 2);
  EXPECT_EQ(exp->Items(0)->Caption(), u"CSV");
  EXPECT_EQ(exp->Items(0)->Tag(), 0);
  EXPECT_EQ(exp->Items(1)->Caption(), u"XML");
  EXPECT_EQ(exp->Items(1)->Tag(), 1);
  EXPECT_EQ(root->Items(1)->Caption(), u"Plain");
  EXPECT_EQ(root->Items(1)->Tag(), 2);
  ClickAt(b, 70);
  EXPECT_EQ(log.Take(), u"popup");
  // The menu was not forced here, so its first root item is the default one, unlike in the forced
  // case.
  EXPECT_TRUE(root->Items(0)->Default());
  driver->PressKey(VK_DOWN);
  driver->PressKey(VK_RIGHT);  // the sub-menu is loaded as it opens
  EXPECT_EQ(MenuSessionWindows().size(), 2u);
  EXPECT_TRUE(ChooseActivePopupItem(u"Export|XML"));
  driver->PumpUntilIdle();
  EXPECT_EQ(log.Take(), u"click 1");
  // Without a delimiter every line is a leaf.
  b->SetSubItemsDelimiter(u"");
  EXPECT_EQ(root->Count(), 3);
  EXPECT_EQ(root->Items(1)->Caption(), u"Export|XML");
}

// DoNotPopupMenu suppresses the menu but not the OnPopup event, so two clicks log it twice. From
// the keyboard a plain Down does nothing, while Alt+Down opens the menu.
TEST_F(ComboButtonTest, DropDownRequests) {
  TNCLComboButton* b = NewButton({u"A", u"B"});
  b->SetDoNotPopupMenu(true);
  ClickAt(b, 70);
  ClickAt(b, 70);
  EXPECT_EQ(log.Take(), u"popup, popup");
  EXPECT_EQ(ActivePopupMenu(), nullptr);
  b->SetDoNotPopupMenu(false);
  b->SetFocus();
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(ActivePopupMenu(), nullptr);
  driver->PressKey(VK_DOWN, ssAlt);
  EXPECT_EQ(log.Take(), u"popup");
  EXPECT_EQ(ActivePopupMenu(), b->Popup());
  CloseActivePopupMenu();
  // PopupOnly: the main part opens the menu as well.
  b->SetPopupOnly(true);
  ClickAt(b, 5);
  EXPECT_EQ(log.Take(), u"popup");
  CloseActivePopupMenu();
  // A disabled action keeps the menu shut.
  auto* action = New<TNCLAction>(form);
  action->SetCaption(u"Act");
  b->SetAction(action);
  action->SetEnabled(false);
  // The button itself is enabled again, so it is the action's disabled state that stops DropDown,
  // and it does so before OnPopup is raised.
  b->SetEnabled(true);
  b->DropDown();
  EXPECT_EQ(log.Take(), u"");
  EXPECT_EQ(ActivePopupMenu(), nullptr);
}

TEST_F(ComboButtonTest, AMultiActionFeedsTheButtonAndRunsTheChosenItem) {
  auto* a = New<TPmMultiAction>(form);
  a->SetCaption(u"Send");
  a->SetHint(u"Sends it");
  a->Items()->Add(u"&Mail");
  a->Items()->Add(u"Fax");
  // Shortcuts pair with items by position, so the empty entry keeps Mail without one and gives
  // Ctrl+F to Fax.
  a->ExtendedShortCuts()->Add(u"");
  a->ExtendedShortCuts()->Add(u"Ctrl+F");
  a->OnExecuteItem = TComboButtonOnClickEvent(&log, &TComboLog::Item);
  auto* b = New<TPmComboButton>(form);
  b->SetParent(form);
  b->SetBounds(10, 10, 75, 25);
  b->SetAction(a);
  EXPECT_EQ(b->Caption(), u"Send");
  // The hint is the action's own followed by the first item's caption, with the ampersand removed.
  EXPECT_EQ(b->Hint(), u"Sends it - Mail");
  EXPECT_EQ(b->Items()->Count(), 2);
  EXPECT_EQ(b->Popup()->Items()->Items(1)->ShortCut(), TextToShortCut(u"Ctrl+F"));
  // With no handler of its own, the button takes over the action's OnExecuteItem, so choosing
  // index 1 logs "item 1".
  EXPECT_TRUE(b->OnClick == a->OnExecuteItem);
  b->ItemClick(nullptr, 1);
  EXPECT_EQ(log.Take(), u"item 1");
  // A handler of the button's own comes first.
  b->OnClick = TComboButtonOnClickEvent(&log, &TComboLog::Click);
  b->ItemClick(nullptr, 1);
  EXPECT_EQ(log.Take(), u"click 1");
  // A line added to the action later must reach the button as well, without assigning the action
  // again.
  a->Items()->Add(u"Post");
  EXPECT_EQ(b->Items()->Count(), 3);
}

TEST_F(ComboButtonTest, TheOwnerDrawnArrowIsFourLines) {
  TNCLComboButton* b = NewButton({u"A", u"B"}, true);
  auto bmp = NewOwned<TBitmap>();
  bmp->SetSize(75, 25);
  TCanvasRecorder rec;
  bmp->Canvas()->SetRecorder(&rec);
  DRAWITEMSTRUCT dis;
  dis.hDC = bmp->Canvas();
  UseCustomStyle();
  ASSERT_NE(b->Perform(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis)), 0);
  std::vector<String> lines;
  // Keeps the line calls alone, each cut after its closing bracket. The separator is at 75 - 20 -
  // 1 = 54. LineTo leaves out its end point, so the four arrow rows are 7, 5, 3 and 1 pixels wide,
  // the first running from 61 to 67.
  for (const String& e : rec.Log)
    if (e.rfind(u"MoveTo", 0) == 0 || e.rfind(u"LineTo", 0) == 0) lines.push_back(e.substr(0, e.find(u')') + 1));
  // The separator left of the 20-pixel part, then the triangle around (64, 13).
  EXPECT_EQ(lines, (std::vector<String>{u"MoveTo(54,1)", u"LineTo(54,24)", u"MoveTo(61,10)", u"LineTo(68,10)",
                                        u"MoveTo(62,11)", u"LineTo(67,11)", u"MoveTo(63,12)", u"LineTo(66,12)",
                                        u"MoveTo(64,13)", u"LineTo(65,13)"}));
}

TEST_F(ComboButtonTest, TheStyleHookDrawsTheArrowOnlyForSeveralItems) {
  UseCustomStyle();
  TNCLComboButton* b = NewButton({u"A"}, true);
  // An empty caption leaves less in the picture, so the comparison bears on the arrow. One item
  // looks the same forced or not; the second item is what changes the pixels.
  b->SetCaption(u"");
  driver->PumpUntilIdle();
  std::vector<TColor> forcedOne = CopyPixels(b);
  b->SetForcedMenu(false);
  b->Invalidate();
  driver->PumpUntilIdle();
  EXPECT_EQ(CopyPixels(b), forcedOne);  // the forced part is not the hook's concern: no arrow
  b->Items()->Add(u"B");
  b->Invalidate();
  driver->PumpUntilIdle();
  EXPECT_NE(CopyPixels(b), forcedOne);
}
}  // namespace
