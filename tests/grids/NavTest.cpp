// Navigation: the key table, moving the current cell, keeping it in view, the scroll bars and
// their codes, pixel scrolling of a single column, the wheel and the dialog codes.
#include "GridsFixture.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/win/WinApi.h"

#include <cairo.h>

namespace {

using NavTest = GridsFixture;

std::string C(TGridCoord c) { return std::to_string(c.X) + "," + std::to_string(c.Y); }

// 10 x 50 cells of 65 x 25 pixels with lines on a 330 x 130 client: columns 1..4 and rows
// 1..4 show fully.
TTestGrid* NavGrid(GridsFixture& f, TGridOptions add = 0) {
  // Four scrolling columns and rows take 65 + 4 * 65 = 325 and 25 + 4 * 25 = 125 pixels. The 5
  // pixels left over on each axis show only a sliver of the next cell, so that cell does not count
  // as fully visible.
  TTestGrid* g = f.NewGrid(330, 130);
  g->SetColCount(10);
  g->SetRowCount(50);
  // The extra options are added to the grid's own, so a test that passes 0 runs with the defaults.
  g->SetOptions(g->Options() | add);
  g->SetFocus();
  f.driver->PumpUntilIdle();
  return g;
}

// Each case builds its own grid, places the current cell, presses the key and compares the cell,
// the top left cell and the editor state. Placing the cell can scroll too: a start at (9, 49)
// already has (6, 46) at the top left, so the wrap to (1, 1) must also scroll back.
TEST_F(NavTest, KeyTable) {
  constexpr TGridOptions tabs = GridOpt(goTabs), rowSel = GridOpt(goRowSelect), edit = GridOpt(goEditing);
  struct Case {
    const char* what;
    Word key;
    TShiftState shift;
    TGridOptions options;
    TGridCoord start;
    TGridCoord cell, topLeft;
    bool editor;
    int times = 1;
  };
  // The far corner gives (6, 46) at the top left because columns 6 to 9 and rows 46 to 49 are the
  // last four of each. A page is one less than the four cells shown, so PgDn from row 1 goes to
  // row 4 and makes it the top row.
  const Case cases[] = {
      {"Tab wraps to the next row", VK_TAB, 0, tabs, {9, 1}, {1, 2}, {1, 1}, false},
      {"Tab wraps from the last row to the first", VK_TAB, 0, tabs, {9, 49}, {1, 1}, {1, 1}, false},
      {"Shift+Tab wraps back to the last cell", VK_TAB, ssShift, tabs, {1, 1}, {9, 49}, {6, 46}, false},
      {"Down", VK_DOWN, 0, 0, {1, 1}, {1, 2}, {1, 1}, false},
      {"Up stops at the first scrolled row", VK_UP, 0, 0, {1, 1}, {1, 1}, {1, 1}, false},
      {"Down past the page scrolls", VK_DOWN, 0, 0, {1, 4}, {1, 5}, {1, 2}, false},
      {"PgDn moves cell and top row", VK_NEXT, 0, 0, {1, 1}, {1, 4}, {1, 4}, false},
      {"PgUp at the top", VK_PRIOR, 0, 0, {1, 3}, {1, 1}, {1, 1}, false},
      {"Ctrl+PgUp goes to the top row", VK_PRIOR, ssCtrl, 0, {1, 3}, {1, 1}, {1, 1}, false},
      {"Ctrl+PgDn goes to the last full row", VK_NEXT, ssCtrl, 0, {1, 1}, {1, 4}, {1, 1}, false},
      {"Ctrl+Right moves a page of columns", VK_RIGHT, ssCtrl, 0, {1, 1}, {4, 1}, {4, 1}, false},
      {"Ctrl+End", VK_END, ssCtrl, 0, {1, 1}, {9, 49}, {6, 46}, false},
      {"Ctrl+Home", VK_HOME, ssCtrl, 0, {5, 20}, {1, 1}, {1, 1}, false},
      {"Ctrl+Down scrolls only", VK_DOWN, ssCtrl, 0, {1, 3}, {1, 3}, {1, 2}, false},
      {"End goes to the last column", VK_END, 0, 0, {1, 1}, {9, 1}, {6, 1}, false},
      {"Home goes to the first column", VK_HOME, 0, 0, {9, 1}, {1, 1}, {1, 1}, false},
      {"row select: Right moves down", VK_RIGHT, 0, rowSel, {1, 1}, {1, 2}, {1, 1}, false},
      {"row select: Left moves up", VK_LEFT, 0, rowSel, {1, 3}, {1, 2}, {1, 1}, false},
      {"row select: End goes to the last row", VK_END, 0, rowSel, {1, 1}, {1, 49}, {1, 46}, false},
      {"Enter shows the editor", VK_RETURN, 0, edit, {2, 2}, {2, 2}, {1, 1}, true},
      {"Enter again hides it", VK_RETURN, 0, edit, {2, 2}, {2, 2}, {1, 1}, false, 2},
      {"Enter without editing does nothing", VK_RETURN, 0, 0, {2, 2}, {2, 2}, {1, 1}, false},
      {"F2 shows the editor", VK_F2, 0, edit, {2, 2}, {2, 2}, {1, 1}, true},
      {"moving hides the editor", VK_DOWN, 0, edit, {2, 2}, {2, 3}, {1, 1}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTestGrid* g = NavGrid(*this, c.options);
    g->SetCol(c.start.X);
    g->SetRow(c.start.Y);
    // The editor has to be open before the key for this case to prove anything. The text must
    // equal the case's name exactly, since the expected state, no editor, is also the state
    // without this call.
    if (std::string(c.what) == "moving hides the editor") g->SetEditorMode(true);
    for (int i = 0; i < c.times; ++i) driver->PressKey(c.key, c.shift);
    EXPECT_EQ(C({g->Col(), g->Row()}), C(c.cell));
    EXPECT_EQ(C({g->LeftCol(), g->TopRow()}), C(c.topLeft));
    EXPECT_EQ(g->EditorMode(), c.editor);
    // The grid goes before the next case, so neither its options nor its scroll position carry
    // over.
    FreeAndNil(g);
  }
}

TEST_F(NavTest, TabSkipsColumnsWithoutTabStopBothWays) {
  TTestGrid* g = NavGrid(*this, GridOpt(goTabs));
  g->SetTabStops(2, false);
  g->SetTabStops(9, false);
  driver->PressKey(VK_TAB);
  // Tab leaves column 1 and passes over 2. Shift+Tab then passes over it again on the way back
  // from 3 to 1.
  EXPECT_EQ(g->Col(), 3);
  driver->PressKey(VK_TAB, ssShift);
  EXPECT_EQ(g->Col(), 1);
  g->SetCol(8);
  driver->PressKey(VK_TAB);  // 9 skipped: on to the next row
  EXPECT_EQ(C({g->Col(), g->Row()}), "1,2");
}

TEST_F(NavTest, ShiftExtendsTheSelectionAndTheWriterDoesNotScroll) {
  TTestGrid* g = NavGrid(*this);
  driver->PressKey(VK_DOWN, ssShift);
  driver->PressKey(VK_RIGHT, ssShift);
  // The anchor stays at (1, 1) while the two keys move the current cell to (2, 2).
  EXPECT_EQ(GridRectText(g->Selection()), u"(1, 1)(2, 2)");
  g->SetSelection({3, 40, 4, 45});
  EXPECT_EQ(g->TopRow(), 1);
  // The current cell becomes the right bottom corner of the rectangle, although row 45 is far
  // below the rows in view.
  EXPECT_EQ(C({g->Col(), g->Row()}), "4,45");
  // Not checked either: the writer takes the rectangle as it is.
  g->SetSelection({3, 40, 12, 60});
  EXPECT_EQ(C(g->Anchor()), "3,40");
}

TEST_F(NavTest, MoveCurrentOutsideTheGridRaises) {
  TTestGrid* g = NavGrid(*this);
  // Valid indexes are 0 to 9 and 0 to 49, so each pair is just one step outside on one side.
  for (TGridCoord c : {TGridCoord{-1, 1}, TGridCoord{1, -1}, TGridCoord{10, 1}, TGridCoord{1, 50}}) {
    SCOPED_TRACE(C(c));
    try {
      g->MoveColRow(c.X, c.Y, true, true);
      // Reached only if the move returns normally; without it a missing exception would pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const EInvalidGridOperation& e) {
      EXPECT_EQ(e.Message(), u"Grid index out of range");
    }
    EXPECT_EQ(C({g->Col(), g->Row()}), "1,1");
  }
  EXPECT_THROW(g->SetRow(50), EInvalidGridOperation);
}

TEST_F(NavTest, ClampInViewScrollsOnlyPastThePage) {
  TTestGrid* g = NavGrid(*this);
  g->SetScrollBars(ssBoth);
  driver->PumpUntilIdle();
  // Counting starts here, so that changes made while setting up are left out.
  g->TopLeftChanges = 0;
  g->SetRow(3);  // on the page: nothing scrolls
  EXPECT_EQ(g->TopLeftChanges, 0);
  TGridDrawInfo di;
  g->CalcDrawInfo(di);
  // Read from the layout because the scroll bars can take room from the client. The top row is
  // still 1 here, so this index is also the number of full rows on a page.
  const Integer lastFull = di.Vert.LastFullVisibleCell;
  g->SetRow(lastFull + 1);  // one past the page: one row up
  EXPECT_EQ(g->TopRow(), 2);
  EXPECT_EQ(g->TopLeftChanges, 1);
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(g->Handle(), SB_VERT, &si));
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 127);
  const Integer maxTop = 50 - lastFull;  // the top row that shows row 49 last
  // Top rows 1 to maxTop are spread over bar positions 0 to 127. If three rows fit, maxTop is 47,
  // and top row 2 is one step of 46: 127 / 46 rounds to 3.
  EXPECT_EQ(si.nPos, MulDiv(2 - 1, 127, maxTop - 1));
  g->SetRow(49);
  EXPECT_EQ(g->TopRow(), maxTop);
  ASSERT_TRUE(GetScrollInfo(g->Handle(), SB_VERT, &si));
  EXPECT_EQ(si.nPos, 127);
  g->SetRow(1);  // before the top row: it becomes the top row
  EXPECT_EQ(g->TopRow(), 1);
  ASSERT_TRUE(GetScrollInfo(g->Handle(), SB_VERT, &si));
  EXPECT_EQ(si.nPos, 0);
  // One change each for the moves to row lastFull + 1, to row 49 and back to row 1.
  EXPECT_EQ(g->TopLeftChanges, 3);
}

TEST_F(NavTest, ScrollCodesMoveTheTopRow) {
  TTestGrid* g = NavGrid(*this);
  g->SetScrollBars(ssBoth);
  driver->PumpUntilIdle();
  TGridDrawInfo di;
  g->CalcDrawInfo(di);
  // Paging down turns the last full row into the top row, hence one less than the rows shown.
  const Integer page = di.Vert.LastFullVisibleCell - 1;
  const Integer maxTop = g->CalcMaxTopLeft({9, 49}, di).Y;
  // The message carries the scroll code in the low word and the thumb position in the high word.
  auto vscroll = [&](UINT code, UINT pos = 0) { SendMessage(g->Handle(), WM_VSCROLL, code | (pos << 16), 0); };
  struct Case {
    const char* what;
    UINT code, pos;
    Integer from, to;
  };
  // The thumb case reverses the bar's scale: with maxTop 47, position 64 gives 64 * 46 / 127,
  // rounded to 23, so the top row is 24.
  for (const Case& c : {Case{"line down", SB_LINEDOWN, 0, 1, 2}, Case{"line up", SB_LINEUP, 0, 5, 4},
                        Case{"line up at the top", SB_LINEUP, 0, 1, 1}, Case{"page down", SB_PAGEDOWN, 0, 1, 1 + page},
                        Case{"bottom", SB_BOTTOM, 0, 1, maxTop}, Case{"top", SB_TOP, 0, 20, 1},
                        Case{"thumb", SB_THUMBPOSITION, 64, 1, 1 + MulDiv(64, maxTop - 1, 127)},
                        Case{"thumb track without tracking", SB_THUMBTRACK, 64, 1, 1},
                        Case{"line down at the bottom", SB_LINEDOWN, 0, maxTop, maxTop}}) {
    SCOPED_TRACE(c.what);
    // Every case sets its own starting row, so their order does not matter.
    g->SetTopRow(c.from);
    vscroll(c.code, c.pos);
    EXPECT_EQ(g->TopRow(), c.to);
    EXPECT_EQ(g->Row(), 1);  // the bars scroll, the current cell stays
  }
  // Hidden rows are stepped over.
  g->SetRowHeights(2, 0);
  g->SetRowHeights(3, 0);
  g->SetTopRow(1);
  vscroll(SB_LINEDOWN);
  EXPECT_EQ(g->TopRow(), 4);
  // The same code left the top row alone in the table above; with this option the grid follows the
  // thumb while it is dragged.
  g->SetOptions(g->Options() | GridOpt(goThumbTracking));
  vscroll(SB_THUMBTRACK, 127);
  EXPECT_EQ(g->TopRow(), g->CalcMaxTopLeft({9, 49}, di).Y);
}

// With one column wider than the client there is no other column to scroll to, so the bar moves
// ColOffset instead of LeftCol.
TEST_F(NavTest, SingleColumnScrollsInPixels) {
  TTestGrid* g = NavGrid(*this);
  g->SetFixedCols(0);
  g->SetColCount(1);
  g->SetColWidths(0, 1000);
  g->SetScrollBars(ssBoth);
  driver->PumpUntilIdle();
  const Integer page = g->ClientWidth();
  const Integer zero = g->Canvas()->TextWidth(u"0");
  auto hscroll = [&](UINT code, UINT pos = 0) { SendMessage(g->Handle(), WM_HSCROLL, code | (pos << 16), 0); };
  struct Case {
    const char* what;
    UINT code, pos;
    Integer offset;
  };
  // These cases form a chain: each starts at the offset the one before it left, so they cannot be
  // reordered. The offset stops at 1000 - page, where the column's right edge meets the client's.
  for (const Case& c : {Case{"line right", SB_LINEDOWN, 0, zero}, Case{"line right again", SB_LINEDOWN, 0, 2 * zero},
                        Case{"line left", SB_LINEUP, 0, zero}, Case{"page right", SB_PAGEDOWN, 0, zero + page},
                        Case{"right end", SB_BOTTOM, 0, 1000 - page}, Case{"page right at the end", SB_PAGEDOWN, 0, 1000 - page},
                        Case{"left end", SB_TOP, 0, 0}, Case{"thumb", SB_THUMBPOSITION, 300, 300},
                        Case{"line left after the thumb", SB_LINEUP, 0, 300 - zero}}) {
    SCOPED_TRACE(c.what);
    hscroll(c.code, c.pos);
    EXPECT_EQ(g->ColOffset(), c.offset);
    // Here the bar position is the pixel offset itself, not a value on the 0 to 127 scale.
    EXPECT_EQ(GetScrollPos(g->Handle(), SB_HORZ), c.offset);
  }
  EXPECT_EQ(g->LeftCol(), 0);
}

TEST_F(NavTest, WheelMovesTheCurrentRowWithinTheGrid) {
  TTestGrid* g = NavGrid(*this);
  driver->Wheel(g, -WHEEL_DELTA);
  EXPECT_EQ(g->Row(), 2);
  driver->Wheel(g, -3 * WHEEL_DELTA);
  EXPECT_EQ(g->Row(), 5);
  // Rows 1 to 4 fit, so reaching row 5 scrolls by one.
  EXPECT_EQ(g->TopRow(), 2);
  driver->Wheel(g, 10 * WHEEL_DELTA);
  EXPECT_EQ(g->Row(), 1);  // not into the fixed row
  g->SetRow(49);
  driver->Wheel(g, -WHEEL_DELTA);
  EXPECT_EQ(g->Row(), 49);
}

TEST_F(NavTest, DialogCodesAndTypedCharacters) {
  TTestGrid* g = NavGrid(*this);
  struct Case {
    TGridOptions add;
    LRESULT code;
  };
  // Row select cancels both the Tab and the character request, as the last case shows with all
  // three options set.
  for (const Case& c : {Case{0, DLGC_WANTARROWS}, Case{GridOpt(goTabs), DLGC_WANTARROWS | DLGC_WANTTAB},
                        Case{GridOpt(goEditing), DLGC_WANTARROWS | DLGC_WANTCHARS},
                        Case{GridOpt(goTabs) | GridOpt(goEditing) | GridOpt(goRowSelect), DLGC_WANTARROWS}}) {
    g->SetOptions(kDefaultGridOptions | c.add);
    EXPECT_EQ(SendMessage(g->Handle(), WM_GETDLGCODE, 0, 0), c.code);
  }
  g->SetOptions(kDefaultGridOptions);
  driver->TypeText(u"a");
  EXPECT_FALSE(g->EditorMode());
  g->SetOptions(kDefaultGridOptions | GridOpt(goEditing));
  driver->TypeText(u"a");
  EXPECT_TRUE(g->EditorMode());
}

TEST_F(NavTest, RowSelectKeepsTheLeftColumnCurrent) {
  TTestGrid* g = NavGrid(*this, GridOpt(goRowSelect) | GridOpt(goAlwaysShowEditor));
  EXPECT_FALSE(g->Options() & GridOpt(goAlwaysShowEditor));  // row select drops it
  // Moving the left column takes the current column along under row select, so the selection then
  // runs from column 3 to the last one.
  g->SetLeftCol(3);
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(C({g->Col(), g->Row()}), "3,2");
  EXPECT_EQ(GridRectText(g->Selection()), u"(3, 2)(9, 2)");
}

}  // namespace

namespace {

// The grid's pixels as they are on the form's surface now, without a repaint.
std::string ShownPixels(TWinControl* g) {
  // Climbs to the first window that is not a child; its surface holds the pixels of the grid
  // inside it.
  HWND top = g->Handle();
  while (GetWindowLong(top, GWL_STYLE) & WS_CHILD) top = GetParent(top);
  cairo_surface_t* s = GetWindowSurface(top);
  // Cairo needs the flush before the image memory is read directly, or pending drawing could be
  // absent from it.
  cairo_surface_flush(s);
  TRect wr, tr;
  GetWindowRect(g->Handle(), &wr);
  GetWindowRect(top, &tr);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  std::string out;
  // Both window rectangles are in screen coordinates, so their difference is the grid's place on
  // the surface. Rows are stepped by the stride, which may include padding, and only the grid's
  // own 4 bytes per pixel are copied.
  for (Integer y = wr.Top - tr.Top; y < wr.Bottom - tr.Top; ++y)
    out.append(reinterpret_cast<const char*>(data + y * stride + (wr.Left - tr.Left) * 4), wr.Width() * 4);
  return out;
}

// The pixels moved by a scroll plus the uncovered parts repainted look like a full repaint.
TEST_F(NavTest, PixelScrollMatchesAFullRepaint) {
  auto* g = New<TNVclStringGrid>(form);
  g->SetBounds(0, 0, 330, 130);
  g->SetColCount(10);
  g->SetRowCount(50);
  g->SetParent(form);
  for (Integer r = 0; r < 50; ++r)
    for (Integer c = 0; c < 10; ++c) g->SetCells(c, r, IntToStr(c * 100 + r));
  g->SetFocus();
  driver->PumpUntilIdle();
  struct Case {
    const char* what;
    Word key;
    TShiftState shift;
  };
  // The cases share one grid and run in order: the first two scroll down and right, which gives
  // Ctrl+Home both directions to undo at once.
  for (const Case& c : {Case{"down past the page", VK_DOWN, 0}, Case{"right past the page", VK_END, 0},
                        Case{"both at once", VK_HOME, ssCtrl}, Case{"a page", VK_NEXT, 0}}) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 4; ++i) driver->PressKey(c.key, c.shift);
    // This copy must be taken before Invalidate, while the surface still shows what the scrolling
    // left.
    const std::string scrolled = ShownPixels(g);
    g->Invalidate();
    driver->PumpUntilIdle();
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both pixel strings on a failure.
    EXPECT_TRUE(scrolled == ShownPixels(g));
  }
}

}  // namespace
