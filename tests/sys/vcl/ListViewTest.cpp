// The report list view: OwnerData rows asked for only when shown, selection and column clicks
// against the event log, plain items with sub-items, items freed from their own event, and the
// switch between the two modes.
#include <functional>
#include <set>

#include "FormsFixture.h"
#include "sys/vcl/ctl/ComCtrlsListView.h"
#include "sys/vcl/ctl/Input.h"

namespace {

// Drives a report-style list view with keys, clicks and scroll messages and compares what its
// events recorded with the expected sequence. The fixture builds a form, a view and this recorder
// anew for each test and connects selection and column clicks at once; tests that need the data or
// drawing events connect those themselves. Selection, column and drawing handlers append to one
// shared log, so order across different events is checked too, while the rows asked for go into a
// separate set. Tests clear the log or the set right before the step they measure.
struct TListLog {
  std::vector<String> log;
  std::set<Integer> asked;
  // -1 matches no row, so nothing is left out until a test names one.
  Integer emptyRow = -1;      // OnData leaves this one alone
  Integer deleteOnSelect = -1;  // deleted when selected
  // The row is recorded before the early return, so a row left empty still counts as asked for.
  // Being a set, it counts repeated requests once and gives the lowest and highest row at its two
  // ends.
  void Data(TObject*, TListItem* item) {
    asked.insert(item->Index());
    if (item->Index() == emptyRow) return;
    item->SetCaption(u"r" + IntToStr(item->Index()));
    item->SubItems()->Add(u"s" + IntToStr(item->Index()));
  }
  // The item is null when the selected one has gone, and is logged as "nil"; testing `selected`
  // first keeps such a call from reading its index. Logging comes before the deletion, which puts
  // "select i3" ahead of the "leave nil" it brings.
  void Select(TObject*, TListItem* item, bool selected) {
    log.push_back(String(selected ? u"select " : u"leave ") + (item ? item->Caption() : String(u"nil")));
    if (selected && item->Index() == deleteOnSelect) item->Delete();
  }
  void ColumnClick(TObject*, TListColumn* column) { log.push_back(u"column " + IntToStr(column->Tag())); }
  void DrawItem(TCustomListView*, TListItem* item, TCustomDrawState state, bool&) {
    log.push_back(u"item " + item->Caption() + (state & cdsSelected ? u" selected" : u""));
  }
  // Default drawing is turned off for sub-item 2 alone, so one paint takes both paths.
  void DrawSubItem(TCustomListView*, TListItem* item, Integer sub, TCustomDrawState, bool& defaultDraw) {
    log.push_back(u"sub " + IntToStr(sub));
    defaultDraw = sub != 2;
  }
};

class ListViewTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    form = NewForm(u"F");
    form->SetClientSize(400, 300);
    view = Add<TListView>(form, u"List", 0, 0);
    view->SetBounds(0, 0, 300, 200);
    view->SetViewStyle(vsReport);
    for (Integer i = 0; i < 3; ++i) {
      TListColumn* c = view->Columns()->Add();
      c->SetCaption(u"C" + IntToStr(i));
      // Three columns of 80 make 240, which fits the 300-pixel view: tests start without a
      // horizontal bar.
      c->SetWidth(80);
      c->SetTag(10 + i);
    }
    view->OnSelectItem = {&events, &TListLog::Select};
    view->OnColumnClick = {&events, &TListLog::ColumnClick};
    form->Show();
    view->SetFocus();
  }
  // The form goes while the base fixture is still up. The recorder is a fixture member and
  // outlives the view, so the handlers bound to its address stay valid.
  void TearDown() override {
    FreeObj(form);
    FormsFixture::TearDown();
  }
  void Paint() {
    view->Repaint();
    PumpUntilIdle();
  }
  // Takes the height from the row's current rectangle, so it follows scrolling. The default x of
  // 20 lies in the first column, the one that selects without row select.
  TPoint RowPoint(Integer row, Integer x = 20) {
    const TRect r = view->Items()->Item(row)->DisplayRect();
    return {x, (r.Top + r.Bottom) / 2};
  }
  void ClickAt(TPoint p) {
    driver->MouseDown(view, p);
    driver->MouseUp(view, p);
  }
  TLogForm* form = nullptr;
  TListView* view = nullptr;
  TListLog events;
};

using Log = std::vector<String>;

TEST_F(ListViewTest, OwnerDataAsksOnlyForTheRowsShown) {
  view->SetOwnerData(true);
  view->OnData = {&events, &TListLog::Data};
  view->Items()->SetCount(100000);
  Paint();
  const Integer page = view->PageRows();
  ASSERT_FALSE(events.asked.empty());
  EXPECT_EQ(*events.asked.begin(), 0);
  // One row past the full page is allowed, for a row only partly in view.
  EXPECT_LE(*events.asked.rbegin(), page);

  driver->PressKey(VK_END);
  EXPECT_EQ(view->ItemIndex(), 99999);
  // The last page stays full: with a page of 10, the top row would be 99990.
  EXPECT_EQ(view->TopRow(), 100000 - page);
  EXPECT_EQ(view->Selected()->Caption(), u"r99999");
  events.asked.clear();
  Paint();
  EXPECT_GE(*events.asked.begin(), 100000 - page);
  EXPECT_EQ(*events.asked.rbegin(), 99999);

  driver->PressKey(VK_UP);
  ClickAt(RowPoint(view->TopRow() + 1));
  driver->MouseDown(view, {80 + 40, 5});  // the second column's header
  driver->MouseUp(view, {80 + 40, 5});
  // Each move logs the row left before the row chosen; the first has nothing to leave.
  EXPECT_EQ(events.log, (Log{u"select r99999", u"leave r99999", u"select r99998", u"leave r99998",
                             u"select r" + IntToStr(100000 - page + 1), u"column 11"}));
  EXPECT_LE(events.asked.size(), static_cast<size_t>(page + 8));

  // A row OnData leaves alone shows empty, not the row filled before it.
  events.emptyRow = 5;
  // Row 4 is read first so that a filled row comes before the empty one; otherwise leftovers could
  // not show.
  EXPECT_EQ(view->Items()->Item(4)->Caption(), u"r4");
  EXPECT_EQ(view->Items()->Item(5)->Caption(), u"");
  EXPECT_EQ(view->Items()->Item(5)->SubItems()->Count(), 0);
  EXPECT_THROW(view->Items()->Item(100000), EListError);
  EXPECT_THROW(view->Items()->Add(), EInvalidOperation);
  // A shorter list drops a selection past its end.
  view->Items()->SetCount(10);
  EXPECT_EQ(view->ItemIndex(), -1);
  EXPECT_EQ(view->TopRow(), 0);
}

// Columns wider than the window: a horizontal bar, and the bar, Shift with the wheel and the
// arrow keys move the columns sideways within their width; the header follows, and narrow
// columns again put the bar away.
TEST_F(ListViewTest, ColumnsWiderThanTheWindowScrollSideways) {
  view->SetOwnerData(true);
  view->OnData = {&events, &TListLog::Data};
  // Enough rows to scroll vertically, so a sideways step that moved the rows by mistake would
  // change the top row.
  view->Items()->SetCount(3000);
  auto horzShown = [&] { return (GetWindowLong(view->Handle(), GWL_STYLE) & WS_HSCROLL) != 0; };
  EXPECT_FALSE(horzShown());
  view->Columns()->Items(0)->SetWidth(300);  // 460 in a 300-pixel window
  ASSERT_TRUE(horzShown());
  const Integer most = 460 - view->ClientWidth();
  SCROLLINFO info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  ASSERT_TRUE(GetScrollInfo(view->Handle(), SB_HORZ, &info));
  // The range is inclusive, so 460 pixels end at 459; the furthest position is nMax - nPage + 1,
  // the same as `most`.
  EXPECT_EQ(info.nMax, 459);
  EXPECT_EQ(static_cast<Integer>(info.nPage), view->ClientWidth());
  // The steps build on each other, so their order matters. An arrow moves 16 and a wheel notch 48:
  // from most - 16, one notch away gives most - 64. The page step is cut off at `most`.
  const struct {
    const char* what;
    std::function<void()> act;
    Integer scrollX;
  } steps[] = {
      {"line right", [&] { view->Perform(WM_HSCROLL, SB_LINERIGHT, 0); }, 16},
      {"page right", [&] { view->Perform(WM_HSCROLL, SB_PAGERIGHT, 0); }, most},
      {"right arrow at the end", [&] { driver->PressKey(VK_RIGHT); }, most},
      {"left arrow", [&] { driver->PressKey(VK_LEFT); }, most - 16},
      {"Shift+wheel away", [&] { view->Perform(WM_MOUSEWHEEL, MakeWParam(MK_SHIFT, 120), 0); }, most - 64},
      {"to the left end", [&] { view->Perform(WM_HSCROLL, SB_LEFT, 0); }, 0},
      {"Shift+wheel towards", [&] { view->Perform(WM_MOUSEWHEEL, MakeWParam(MK_SHIFT, -120), 0); }, 48},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(view->ScrollX(), step.scrollX);
    EXPECT_EQ(view->TopRow(), 0) << "sideways only";
    ASSERT_TRUE(GetScrollInfo(view->Handle(), SB_HORZ, &info));
    EXPECT_EQ(info.nPos, step.scrollX);
  }
  // The header under the pointer is the scrolled one: 48 + 270 lies in the second column.
  driver->MouseDown(view, {270, 5});
  driver->MouseUp(view, {270, 5});
  EXPECT_EQ(events.log.back(), u"column 11");
  view->Columns()->Items(0)->SetWidth(80);
  EXPECT_FALSE(horzShown());
  EXPECT_EQ(view->ScrollX(), 0);
}

TEST_F(ListViewTest, PlainItemsSelectByRowOrFirstColumn) {
  for (Integer i = 0; i < 4; ++i) {
    TListItem* item = view->Items()->Add();
    item->SetCaption(u"i" + IntToStr(i));
    item->SubItems()->Add(u"a");
    item->SubItems()->Add(u"b");
  }
  struct Case {
    const char* name;
    bool rowSelect;
    Integer row, x;
    Integer index;
  };
  // The selection carries over between cases: a click that hits no selectable place keeps the
  // earlier index, hence 1 in the second case and 2 in the last. Row -1 stands for a click below
  // the rows.
  const Case cases[] = {
      {"first column", false, 1, 20, 1},
      {"beyond it, no row select", false, 2, 120, 1},
      {"beyond it, row select", true, 2, 120, 2},
      {"below the rows", true, -1, 20, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->SetRowSelect(c.rowSelect);
    ClickAt(c.row >= 0 ? RowPoint(c.row, c.x) : TPoint{c.x, 190});
    EXPECT_EQ(view->ItemIndex(), c.index);
  }
  // Four clicks but two changes: the misses log nothing.
  EXPECT_EQ(events.log, (Log{u"select i1", u"leave i1", u"select i2"}));
  EXPECT_THROW(view->Items()->Item(4), EListError);
  EXPECT_THROW(view->Columns()->Items(3), EListError);

  // The selected item deleted from its own event: the selection is gone, nothing freed early.
  events.deleteOnSelect = 3;
  events.log.clear();
  driver->PressKey(VK_END);
  EXPECT_EQ(events.log, (Log{u"leave i2", u"select i3", u"leave nil"}));
  EXPECT_EQ(view->Items()->Count(), 3);
  EXPECT_EQ(view->ItemIndex(), -1);
  // Deleting above the selection keeps it on its item.
  view->SetItemIndex(2);
  // i0, i1 and i2 remain here; without i0, i2 moves from row 2 to row 1.
  view->Items()->Delete(0);
  EXPECT_EQ(view->ItemIndex(), 1);
  EXPECT_EQ(view->Selected()->Caption(), u"i2");
}

TEST_F(ListViewTest, SwitchingOwnerDataKeepsTheColumnsAndDropsTheItems) {
  view->Items()->Add()->SetCaption(u"plain");
  view->Columns()->Items(1)->SetWidth(120);
  view->SetItemIndex(0);
  // Drops whatever the setup logged, leaving only the switch's own event.
  events.log.clear();
  view->SetOwnerData(true);
  EXPECT_EQ(events.log, (Log{u"leave nil"}));
  EXPECT_EQ(view->Items()->Count(), 0);
  EXPECT_EQ(view->Columns()->Count(), 3);
  EXPECT_EQ(view->Columns()->Items(1)->Width(), 120);
  view->SetOwnerData(false);
  EXPECT_EQ(view->Items()->Count(), 0);
  EXPECT_THROW(view->Items()->SetCount(5), EInvalidOperation);
}

TEST_F(ListViewTest, CustomDrawReachesEachItemAndSubItem) {
  view->SetOwnerData(true);
  view->OnData = {&events, &TListLog::Data};
  view->Items()->SetCount(2);
  view->SetItemIndex(1);
  view->OnCustomDrawItem = {&events, &TListLog::DrawItem};
  view->OnCustomDrawSubItem = {&events, &TListLog::DrawSubItem};
  events.log.clear();
  Paint();
  // Sub-item calls follow the three columns, not the data: each row holds one sub-item, yet 2 is
  // still announced. Column 0 is covered by the item call.
  EXPECT_EQ(events.log, (Log{u"item r0", u"sub 1", u"sub 2", u"item r1 selected", u"sub 1", u"sub 2"}));
  EXPECT_EQ(view->HeaderHeight(), view->ItemHeight() + 4);
  view->SetShowColumnHeaders(false);
  EXPECT_EQ(view->HeaderHeight(), 0);
}
}  // namespace
