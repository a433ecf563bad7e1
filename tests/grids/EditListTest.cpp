// The editor with a button: the pick list opened by Alt+Down and by the button, chosen by keys,
// by typing and by double clicks; the ellipsis event; what a grid that refuses changes keeps.
#include <functional>

#include "GridsFixture.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/win/WinApi.h"

namespace {

class EditListTest : public GridsFixture {
 protected:
  TPickGrid* NewPickGrid(Integer col, const String& text = String()) {
    auto* g = New<TPickGrid>(form);
    g->SetBounds(0, 0, 420, 200);
    g->SetColCount(5);
    g->SetRowCount(10);
    g->SetOptions(g->Options() | GridOpt(goEditing));
    g->SetParent(form);
    g->SetCells(1, 1, u"Brno");
    g->SetCells(col, 1, text.empty() && col == 1 ? u"Brno" : text);
    g->SetFocus();
    g->SetCol(col);
    driver->PressKey(VK_F2);
    driver->PumpUntilIdle();
    return g;
  }
  bool ListShown(TPickGrid* g) {
    TWinControl* list = g->Editor()->PickList();
    return g->Editor()->ListVisible() && list->HandleAllocated() && IsWindowVisible(list->Handle());
  }
};

TEST_F(EditListTest, AltDownOpensTheListAndEnterOrEscapeCloseIt) {
  TPickGrid* g = NewPickGrid(1);
  TNVclInplaceEditList* e = g->Editor();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->EditStyle(), esPickList);
  driver->PressKey(VK_DOWN, ssAlt);
  ASSERT_TRUE(ListShown(g));
  EXPECT_EQ(e->PickList()->ItemIndex(), 1);  // the editor's text is the chosen item
  // Under the editor, as wide as it, one item row per item.
  TRect editor, list;
  GetWindowRect(e->Handle(), &editor);
  GetWindowRect(e->PickList()->Handle(), &list);
  EXPECT_EQ(list.Top, editor.Bottom);
  EXPECT_EQ(list.Left, editor.Left);
  EXPECT_EQ(list.Height(), 4 * e->PickList()->ItemHeight() + 4);
  EXPECT_TRUE(e->Focused());  // the list never takes the focus
  driver->PressKey(VK_DOWN);  // the keys go to the list while it is open
  EXPECT_EQ(e->PickList()->ItemIndex(), 2);
  EXPECT_EQ(g->Row(), 1);
  driver->PressKey(VK_RETURN);
  EXPECT_FALSE(ListShown(g));
  EXPECT_EQ(e->Text(), u"Ostrava");
  EXPECT_EQ(g->Cells(1, 1), u"Ostrava");
  EXPECT_TRUE(g->EditorMode());  // that Enter only closed the list
  driver->PressKey(VK_DOWN, ssAlt);
  driver->PressKey(VK_DOWN);
  driver->PressKey(VK_ESCAPE);
  EXPECT_FALSE(ListShown(g));
  EXPECT_EQ(g->Cells(1, 1), u"Ostrava");
  // Alt+Up closes too, taking the choice.
  driver->PressKey(VK_DOWN, ssAlt);
  driver->PressKey(VK_UP);
  driver->PressKey(VK_UP, ssAlt);
  EXPECT_FALSE(ListShown(g));
  EXPECT_EQ(g->Cells(1, 1), u"Brno");
}

TEST_F(EditListTest, TheButtonOpensTheListAndAClickInItChooses) {
  TPickGrid* g = NewPickGrid(1);
  TNVclInplaceEditList* e = g->Editor();
  const TRect b = e->ButtonRect();
  EXPECT_EQ(b.Width(), GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(b.Right, e->Width());
  // The text keeps clear of the button.
  TRect format;
  SendMessage(e->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  EXPECT_EQ(format, Rect(2, 2, e->Width() - 2 - b.Width() - 2, e->Height()));
  const TPoint onButton{b.Left + 3, b.Top + 3};
  driver->MouseDown(e, onButton);
  driver->MouseUp(e, onButton);
  ASSERT_TRUE(ListShown(g));
  TCustomListBox* list = e->PickList();
  const TRect item = list->ItemRect(3);
  driver->MouseDown(list, {item.Left + 2, item.Top + 2});
  driver->MouseUp(list, {item.Left + 2, item.Top + 2});
  EXPECT_FALSE(ListShown(g));
  EXPECT_EQ(g->Cells(1, 1), u"Plzeň");
  // A press on the button of an open list closes it without a choice.
  driver->MouseDown(e, onButton);
  driver->MouseUp(e, onButton);
  ASSERT_TRUE(ListShown(g));
  driver->PressKey(VK_HOME);
  driver->AdvanceTime(1000);  // a second press at once would be a double click, which the button ignores
  driver->MouseDown(e, onButton);
  driver->MouseUp(e, onButton);
  EXPECT_FALSE(ListShown(g));
  EXPECT_EQ(g->Cells(1, 1), u"Plzeň");
}

TEST_F(EditListTest, AnEmptyListDoesNotDropDown) {
  TPickGrid* g = NewPickGrid(1);
  g->Items.clear();
  driver->PressKey(VK_DOWN, ssAlt);
  EXPECT_FALSE(ListShown(g));
  driver->DoubleClick(g->Editor());
  EXPECT_EQ(g->Cells(1, 1), u"Brno");
}

TEST_F(EditListTest, TypingSearchesTheListAndAPauseStartsAfresh) {
  TPickGrid* g = NewPickGrid(1);
  g->Items = {u"Aa", u"Abc", u"Abd", u"B", u"Bz"};
  driver->PressKey(VK_DOWN, ssAlt);
  TCustomListBox* list = g->Editor()->PickList();
  driver->TypeText(u"ab");
  EXPECT_EQ(list->ItemIndex(), 1);
  driver->TypeText(u"d");
  EXPECT_EQ(list->ItemIndex(), 2);
  driver->AdvanceTime(2001);
  driver->TypeText(u"b");
  EXPECT_EQ(list->ItemIndex(), 3);
  driver->AdvanceTime(1500);
  driver->TypeText(u"z");  // within the pause: "bz"
  EXPECT_EQ(list->ItemIndex(), 4);
  // The search text stops growing at 32 characters.
  driver->TypeText(String(40, u'x'));
  EXPECT_EQ(static_cast<TPopupListbox*>(list)->SearchText().size(), 32u);
  driver->PressKey(VK_ESCAPE);
  EXPECT_EQ(g->Cells(1, 1), u"Brno");
}

TEST_F(EditListTest, DoubleClicksCycleThroughTheItems) {
  TPickGrid* g = NewPickGrid(1);
  TNVclInplaceEditList* e = g->Editor();
  std::vector<String> seen;
  for (int i = 0; i < 4; ++i) {
    driver->DoubleClick(e);
    seen.push_back(g->Cells(1, 1));
  }
  // No item was chosen yet, so the first double click takes the first.
  EXPECT_EQ(seen, (std::vector<String>{u"Praha", u"Brno", u"Ostrava", u"Plzeň"}));
  driver->DoubleClick(e);
  EXPECT_EQ(g->Cells(1, 1), u"Praha");  // wrapped
  EXPECT_EQ(e->SelLength(), 5);         // all text selected
}

TEST_F(EditListTest, ASecondPressSoonAfterTheGridsIsADoubleClickOnTheEditor) {
  TPickGrid* g = NewPickGrid(0);
  g->SetOptions(g->Options() | GridOpt(goAlwaysShowEditor));
  const TRect cell = g->CellRect(1, 2);
  const TPoint at{cell.Left + 5, cell.Top + 5};
  driver->MouseDown(g, at);
  driver->MouseUp(g, at);
  ASSERT_TRUE(g->Editor()->EditorVisible());
  EXPECT_EQ(g->Row(), 2);
  driver->AdvanceTime(100);
  driver->MouseDown(g->Editor(), {5, 5});  // the editor now covers the cell
  driver->MouseUp(g->Editor(), {5, 5});
  EXPECT_EQ(g->Cells(1, 2), u"Praha");
  driver->AdvanceTime(1000);
  driver->MouseDown(g->Editor(), {5, 5});
  driver->MouseUp(g->Editor(), {5, 5});
  EXPECT_EQ(g->Cells(1, 2), u"Praha");  // a lone press changes nothing
}

TEST_F(EditListTest, NearTheScreensBottomTheListOpensAbove) {
  const TRect screen = Screen()->MonitorFromWindow(form->Handle())->BoundsRect();
  form->SetTop(screen.Bottom - 120);
  TPickGrid* g = NewPickGrid(1);
  driver->PressKey(VK_DOWN, ssAlt);
  ASSERT_TRUE(ListShown(g));
  TRect editor, list;
  GetWindowRect(g->Editor()->Handle(), &editor);
  GetWindowRect(g->Editor()->PickList()->Handle(), &list);
  EXPECT_EQ(list.Bottom, editor.Top);
}

TEST_F(EditListTest, TheEllipsisFiresItsEventWithTheGrid) {
  TPickGrid* g = NewPickGrid(2);
  TNVclInplaceEditList* e = g->Editor();
  EXPECT_EQ(e->EditStyle(), esEllipsis);
  const TRect b = e->ButtonRect();
  driver->Click(e);  // the middle of the text: nothing
  EXPECT_EQ(g->EllipsisClicks, 0);
  driver->MouseDown(e, {b.Left + 2, 4});
  driver->MouseUp(e, {b.Left + 2, 4});
  EXPECT_EQ(g->EllipsisClicks, 1);
  EXPECT_EQ(g->EllipsisSender, g);
  driver->PressKey(VK_RETURN, ssCtrl);
  driver->PressKey(VK_DOWN, ssAlt);
  EXPECT_EQ(g->EllipsisClicks, 3);
  EXPECT_EQ(g->Cells(2, 1), u"");  // no character typed by those keys
  // A press that leaves the button before the release is no click.
  driver->MouseDown(e, {b.Left + 2, 4});
  driver->MouseMove(e, {2, 4});
  driver->MouseUp(e, {2, 4});
  EXPECT_EQ(g->EllipsisClicks, 3);
}

TEST_F(EditListTest, AGridThatRefusesChangesKeepsItsText) {
  TPickGrid* g = NewPickGrid(3, u"keep");
  g->ReadOnlyCells = true;
  TNVclInplaceEdit* e = g->InplaceEditor();
  Clipboard()->SetAsText(u"pasted");
  e->SelectAll();
  for (UINT m : {WM_PASTE, WM_CUT, WM_CLEAR}) SendMessage(e->Handle(), m);
  driver->TypeText(u"x");
  driver->PressKey(VK_BACK);
  driver->PressKey(VK_DELETE);
  EXPECT_EQ(e->Text(), u"keep");
  EXPECT_EQ(g->Cells(3, 1), u"keep");
  g->ReadOnlyCells = false;
  SendMessage(e->Handle(), WM_PASTE);
  EXPECT_EQ(g->Cells(3, 1), u"pasted");
}

TEST_F(EditListTest, DrawGridEditEventsGoThroughTheEditor) {
  struct Handlers {
    std::vector<String> set;
    void GetText(TObject*, Integer c, Integer r, String& v) { v = c == 2 ? u"" : u"t" + IntToStr(c) + IntToStr(r); }
    void GetMask(TObject*, Integer c, Integer, String& v) { v = c == 2 ? u"00;0;_" : u""; }
    void SetText(TObject*, Integer c, Integer r, const String& v) { set.push_back(IntToStr(c) + IntToStr(r) + u"=" + v); }
  } h;
  auto* g = New<TNVclDrawGrid>(form);
  g->SetBounds(0, 0, 400, 200);
  g->SetOptions(g->Options() | GridOpt(goEditing));
  g->OnGetEditText = TGetEditEvent(&h, &Handlers::GetText);
  g->OnGetEditMask = TGetEditEvent(&h, &Handlers::GetMask);
  g->OnSetEditText = TSetEditEvent(&h, &Handlers::SetText);
  g->SetParent(form);
  g->SetFocus();
  driver->PressKey(VK_F2);
  EXPECT_EQ(g->InplaceEditor()->Text(), u"t11");
  driver->PressKey(VK_END);
  driver->TypeText(u"x");
  EXPECT_EQ(h.set.back(), u"11=t11x");
  driver->PressKey(VK_RETURN);
  g->SetCol(2);
  h.set.clear();
  driver->PressKey(VK_F2);
  driver->TypeText(u"a78");  // the mask takes digits only
  EXPECT_EQ(g->InplaceEditor()->EditMask(), u"00;0;_");
  ASSERT_FALSE(h.set.empty());
  EXPECT_EQ(h.set.back(), u"21=78");
}

TEST_F(EditListTest, TheCursorShowsWhereADragWouldSize) {
  TTestGrid* g = NewGrid(300, 200);
  g->SetOptions(g->Options() | GridOpt(goColSizing) | GridOpt(goRowSizing));
  const TRect col1 = g->CellRect(1, 0), row1 = g->CellRect(0, 1);
  auto cursorAt = [&](TPoint p) {
    driver->MouseMove(g, p);
    return HeadlessCounters()->Windows[form->Handle()].Cursor;
  };
  EXPECT_EQ(cursorAt({col1.Right, 5}), crHSplit);
  EXPECT_EQ(cursorAt({5, row1.Bottom}), crVSplit);
  EXPECT_EQ(cursorAt({col1.Right + 20, row1.Bottom + 20}), crDefault);
}

TEST_F(EditListTest, RestoreContentsBringsBackTheTextTheEditStartedFrom) {
  struct Mask {
    void Get(TObject*, Integer c, Integer, String& v) { v = c == 4 ? u"00;0;_" : u""; }
  } mask;
  struct Case {
    const char* what;
    Integer col;
    std::function<void(EditListTest&)> edit;
  };
  for (const Case& c : {Case{"plain text", 3, [](EditListTest& t) { t.driver->TypeText(u"99"); }},
                        Case{"masked text", 4, [](EditListTest& t) { t.driver->TypeText(u"9"); }},
                        Case{"chosen from the list", 1,
                             [](EditListTest& t) {
                               t.driver->PressKey(VK_DOWN, ssAlt);
                               t.driver->PressKey(VK_DOWN);
                               t.driver->PressKey(VK_RETURN);
                             }}}) {
    SCOPED_TRACE(c.what);
    TPickGrid* g = NewPickGrid(c.col, u"12");
    g->SetCells(c.col, 2, u"34");
    g->OnGetEditMask = TGetEditEvent(&mask, &Mask::Get);
    g->InvalidateEditor();
    TNVclInplaceEditList* e = g->Editor();
    ASSERT_TRUE(e && e->EditorVisible());
    // Each cell's edit starts from that cell's text, though the focus never left the grid.
    for (Integer row : {1, 2}) {
      const String before = g->Cells(c.col, row);
      e->SelectAll();
      c.edit(*this);
      EXPECT_NE(g->Cells(c.col, row), before);
      e->RestoreContents();
      EXPECT_EQ(e->Text(), before);
      EXPECT_EQ(g->Cells(c.col, row), before);
      EXPECT_FALSE(e->Modified());
      driver->PressKey(VK_DOWN);
      driver->PressKey(VK_F2);
    }
    FreeAndNil(g);
  }
}

TEST_F(EditListTest, TheButtonIsAsWideAsAScrollBarOnTheGridsMonitor) {
  TPickGrid* g = NewPickGrid(1);
  TNVclInplaceEditList* e = g->Editor();
  EXPECT_EQ(g->CurrentPPI(), 96);
  EXPECT_EQ(e->ButtonWidth(), 17);
  g->ScaleBy(3, 2);  // to a monitor of 144 pixels per inch
  EXPECT_EQ(g->CurrentPPI(), 144);
  EXPECT_EQ(e->ButtonWidth(), 26);
  EXPECT_EQ(e->ButtonRect().Left, e->Width() - 26);
  // Reloading on another cell keeps the grid's density.
  driver->PressKey(VK_DOWN);
  driver->PressKey(VK_F2);
  EXPECT_EQ(e->ButtonWidth(), 26);
}

}  // namespace
