// The grid base and the string grid called at the ends of Integer: sizes are kept as given (a
// line width below zero is no line) and every sum of them stays on its own side (run under
// UBSan, a wrapped sum stops the program); the in-place editor stays within a window's side of
// the grid; cell and column indexes no grid can have are refused; moves of a string grid with
// one far cell.
#include <climits>
#include <functional>

#include "DBGridFixture.h"
#include "GridsFixture.h"
#include "sys/system/Saturate.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/win/WinApi.h"

namespace {

using GridEdgesTest = GridsFixture;

// Everything a person or a caller does with a grid that walks its sizes: the layout, hit tests,
// a paint, keys, scroll bar codes, a sizing drag on the titles, moves and deletes.
void Exercise(GridsFixture& f, TTestGrid* g) {
  const Integer w = g->ClientWidth(), h = g->ClientHeight();
  EXPECT_LE(g->GridWidth(), w);
  EXPECT_LE(g->GridHeight(), h);
  g->VisibleColCount();
  g->VisibleRowCount();
  for (Integer c = 0; c < g->ColCount(); ++c)
    for (Integer r = 0; r < g->RowCount(); ++r) {
      const TRect cell = g->CellRect(c, r);
      EXPECT_LE(cell.Right, w) << c << "," << r;
      EXPECT_LE(cell.Bottom, h) << c << "," << r;
    }
  for (Integer x = -10; x < w + 10; x += 37)
    for (Integer y = -10; y < h + 10; y += 23) g->MouseCoord(x, y);
  f.Paint(g, {});
  g->SetFocus();
  for (Word key : {VK_END, VK_NEXT, VK_DOWN, VK_RIGHT, VK_PRIOR, VK_HOME}) f.driver->PressKey(key);
  f.driver->PressKey(VK_END, ssCtrl);
  f.driver->PressKey(VK_HOME, ssCtrl);
  for (UINT msg : {WM_HSCROLL, WM_VSCROLL})
    for (WPARAM code : {WPARAM(SB_PAGEDOWN), WPARAM(SB_BOTTOM), WPARAM(SB_LINEUP), WPARAM(SB_PAGEUP),
                        WPARAM(SB_THUMBPOSITION) | (127 << 16), WPARAM(SB_TOP)})
      SendMessage(g->Handle(), msg, code, 0);
  f.Paint(g, {});
  // A sizing drag over the title row and the title column.
  for (const auto& [from, to] : {std::pair<TPoint, TPoint>{{60, 5}, {120, 5}}, {{5, 40}, {5, 90}}}) {
    f.driver->MouseMove(g, from);
    f.driver->MouseDown(g, from);
    f.driver->MouseMove(g, to);
    f.driver->MouseUp(g, to);
  }
  if (g->ColCount() > 2) {
    g->MoveColumn(1, g->ColCount() - 1);
    g->DeleteColumn(1);
  }
  g->MoveRow(g->RowCount() - 1, 1);
  g->DeleteRow(1);
  f.Paint(g, {});
}

TEST_F(GridEdgesTest, SizesAtTheEndsOfIntegerAreKeptAndTheirSumsSaturate) {
  struct Case {
    const char* what;
    std::function<void(TTestGrid*)> set;
    std::function<Integer(TTestGrid*)> read;
    Integer value;
  };
  auto col = [](Integer i) {
    return [i](TTestGrid* g) { return g->ColWidths(i); };
  };
  auto row = [](Integer i) {
    return [i](TTestGrid* g) { return g->RowHeights(i); };
  };
  const Case cases[] = {
      {"scrolled column INT_MAX wide", [](TTestGrid* g) { g->SetColWidths(1, INT_MAX); }, col(1), INT_MAX},
      {"fixed column INT_MAX wide", [](TTestGrid* g) { g->SetColWidths(0, INT_MAX); }, col(0), INT_MAX},
      {"last column INT_MAX wide", [](TTestGrid* g) { g->SetColWidths(5, INT_MAX); }, col(5), INT_MAX},
      {"scrolled column INT_MIN wide", [](TTestGrid* g) { g->SetColWidths(2, INT_MIN); }, col(2), INT_MIN},
      {"fixed column INT_MIN wide", [](TTestGrid* g) { g->SetColWidths(0, INT_MIN); }, col(0), INT_MIN},
      {"column -7 wide", [](TTestGrid* g) { g->SetColWidths(1, -7); }, col(1), -7},
      {"scrolled row INT_MAX high", [](TTestGrid* g) { g->SetRowHeights(1, INT_MAX); }, row(1), INT_MAX},
      {"fixed row INT_MAX high", [](TTestGrid* g) { g->SetRowHeights(0, INT_MAX); }, row(0), INT_MAX},
      {"fixed row INT_MIN high", [](TTestGrid* g) { g->SetRowHeights(0, INT_MIN); }, row(0), INT_MIN},
      {"scrolled row INT_MIN high", [](TTestGrid* g) { g->SetRowHeights(3, INT_MIN); }, row(3), INT_MIN},
      {"every column INT_MAX wide by default", [](TTestGrid* g) { g->SetDefaultColWidth(INT_MAX); }, col(3),
       INT_MAX},
      {"every row INT_MAX high by default", [](TTestGrid* g) { g->SetDefaultRowHeight(INT_MAX); }, row(3),
       INT_MAX},
      {"five fixed columns INT_MAX wide",
       [](TTestGrid* g) {
         g->SetFixedCols(5);
         for (Integer i = 0; i < 5; ++i) g->SetColWidths(i, INT_MAX);
       },
       col(4), INT_MAX},
      {"rows INT_MAX and INT_MIN in turn",
       [](TTestGrid* g) {
         for (Integer i = 0; i < 6; ++i) g->SetRowHeights(i, i % 2 ? INT_MIN : INT_MAX);
       },
       row(1), INT_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTestGrid* g = NewGrid(300, 200);
    g->SetScrollBars(ssBoth);
    g->SetColCount(6);
    g->SetRowCount(6);
    g->SetOptions(g->Options() | GridOpt(goColSizing) | GridOpt(goRowSizing));
    c.set(g);
    driver->PumpUntilIdle();
    EXPECT_EQ(c.read(g), c.value);
    Exercise(*this, g);
    FreeAndNil(g);
  }
}

// The layout's side of the line width (how a pen that wide is stroked is the device's matter:
// the grid stays hidden and paints nothing). A width below zero reads back as written and is
// laid out as no line.
TEST_F(GridEdgesTest, LineWidthsAtTheEndsOfIntegerLayOutWithoutWrapping) {
  for (const Integer width : {INT_MAX, INT_MIN, -3}) {
    const Integer kept = width;
    SCOPED_TRACE(width);
    TTestGrid* g = NewGrid(300, 200);
    g->SetVisible(false);
    g->SetColCount(6);
    g->SetRowCount(6);
    g->SetGridLineWidth(width);
    EXPECT_EQ(g->GridLineWidth(), kept);
    EXPECT_LE(g->GridWidth(), g->ClientWidth());
    for (Integer c = 0; c < 6; ++c) EXPECT_LE(g->CellRect(c, c).Right, g->ClientWidth());
    for (Integer x = 0; x < 300; x += 29) g->MouseCoord(x, x / 2);
    g->MoveColumn(1, 4);
    g->MoveRow(4, 1);
    g->SetCol(3);
    g->SetRow(3);
    for (WPARAM code : {WPARAM(SB_PAGEDOWN), WPARAM(SB_BOTTOM), WPARAM(SB_PAGEUP)})
      SendMessage(g->Handle(), WM_VSCROLL, code, 0);
    FreeAndNil(g);
  }
}

// A size that pulls the current cell to Integer's end: the grid's editor follows it no further
// than a window's side beyond the grid, so the window layer's sums of its position hold.
TEST_F(GridEdgesTest, TheEditorStaysWithinAWindowsSideOfTheGrid) {
  struct Case {
    const char* what;
    std::function<void(TNVclStringGrid*)> set;
    bool onItsCell;  // else hidden: the cell lies far off the grid
  };
  const Case cases[] = {
      {"line width INT_MIN after empty fixed cells",
       [](TNVclStringGrid* g) {
         g->SetColWidths(0, 0);
         g->SetRowHeights(0, 0);
         g->SetGridLineWidth(INT_MIN);
       },
       true},
      {"fixed column INT_MIN wide", [](TNVclStringGrid* g) { g->SetColWidths(0, INT_MIN); }, false},
      {"fixed row INT_MIN high", [](TNVclStringGrid* g) { g->SetRowHeights(0, INT_MIN); }, false},
      {"every column INT_MIN wide but the current one",
       [](TNVclStringGrid* g) {
         g->SetDefaultColWidth(INT_MIN);
         g->SetColWidths(1, 50);
       },
       false},
      {"every row INT_MIN high but the current one",
       [](TNVclStringGrid* g) {
         g->SetDefaultRowHeight(INT_MIN);
         g->SetRowHeights(1, 20);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* g = New<TNVclStringGrid>(form);
    g->SetBounds(0, 0, 330, 130);
    g->SetColCount(6);
    g->SetRowCount(20);
    g->SetOptions(g->Options() | GridOpt(goEditing) | GridOpt(goAlwaysShowEditor));
    g->SetParent(form);
    g->SetFocus();
    g->SetGridLineWidth(0);
    driver->PumpUntilIdle();
    ASSERT_TRUE(g->InplaceEditor() && g->InplaceEditor()->Visible());
    c.set(g);
    // The grid and its editor repainted, the editor's place hit by the mouse, a key typed.
    RedrawWindow(g->Handle(), nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    driver->MouseMove(g, {70, 30});
    const String cell = g->Cells(g->Col(), g->Row());
    driver->TypeText(u"a");
    // The character goes to the editor: a hidden one drops it (it is not passed back and forth
    // with the grid), and the cell keeps its text.
    EXPECT_LT(driver->PumpUntilIdle(), 100);
    TNVclInplaceEdit* e = g->InplaceEditor();
    EXPECT_EQ(g->Cells(g->Col(), g->Row()), c.onItsCell ? u"a" : cell);
    if (c.onItsCell) {
      EXPECT_EQ(g->GridLineWidth(), INT_MIN);  // as written, laid out as no line
      EXPECT_TRUE(e->Visible());
      EXPECT_EQ(e->BoundsRect(), g->CellRect(g->Col(), g->Row()));
    } else {
      EXPECT_FALSE(e->Visible());
      const TRect r = e->BoundsRect();
      for (Integer side : {r.Left, r.Top, r.Right, r.Bottom}) {
        EXPECT_GE(side, -kMaxWindowSide);
        EXPECT_LE(side, 2 * kMaxWindowSide);
      }
    }
    FreeAndNil(g);
  }
}

TEST_F(GridEdgesTest, OneColumnWiderThanAnyWindowScrollsToItsEnd) {
  TTestGrid* g = NewGrid(300, 200);
  g->SetScrollBars(ssBoth);
  g->SetColCount(1);
  g->SetFixedCols(0);
  g->SetColWidths(0, INT_MAX);
  driver->PumpUntilIdle();
  const Integer page = g->ClientWidth();
  SendMessage(g->Handle(), WM_HSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(g->ColOffset(), INT_MAX - page);
  SendMessage(g->Handle(), WM_HSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(g->ColOffset(), INT_MAX - page);
  Paint(g, {});
  SendMessage(g->Handle(), WM_HSCROLL, SB_PAGEUP, 0);
  EXPECT_EQ(g->ColOffset(), INT_MAX - 2 * page);
  SendMessage(g->Handle(), WM_HSCROLL, SB_TOP, 0);
  EXPECT_EQ(g->ColOffset(), 0);
  Exercise(*this, g);
}

TEST_F(GridEdgesTest, ScalingAndTextWidthsStayAtTheEndInsteadOfWrapping) {
  TTestGrid* g = NewGrid(300, 200);
  g->SetColWidths(1, INT_MAX);
  g->SetColWidths(2, 30);
  g->SetRowHeights(1, INT_MIN);
  g->ScaleBy(3, 2);
  EXPECT_EQ(g->ColWidths(1), INT_MAX);
  EXPECT_EQ(g->ColWidths(2), 45);
  EXPECT_EQ(g->RowHeights(1), INT_MIN);
  EXPECT_EQ(g->TextWidthToColWidth(INT_MAX, String(), nullptr), INT_MAX);
}

// --- The data-aware grid's column indexes ---

using DBGridEdgesTest = DBGridFixture;

// Past the indicator column an index at Integer's end stays there, outside every column: the
// selected index is refused as any index outside the data columns is.
TEST_F(DBGridEdgesTest, ColumnIndexesAtTheEndsOfIntegerLieOutsideEveryColumn) {
  MakeData(3);
  MakeGrid(300, 150);
  ASSERT_EQ(grid->IndicatorOffset(), 1);
  grid->SetSelectedIndex(1);
  ASSERT_EQ(grid->SelectedIndex(), 1);
  for (Integer index : {INT_MAX, INT_MAX - 1, INT_MIN, 3, -1}) {
    SCOPED_TRACE(index);
    grid->SetSelectedIndex(index);
    EXPECT_EQ(grid->SelectedIndex(), 1);
    EXPECT_EQ(grid->SelectedField(), ds->FieldByName(u"Name"));
  }
  EXPECT_EQ(grid->DataToRawColumn(INT_MAX), INT_MAX);
  EXPECT_EQ(grid->RawToDataColumn(INT_MIN), INT_MIN);
  EXPECT_FALSE(grid->GetIsColumnFixed(INT_MAX));
  EXPECT_TRUE(grid->GetIsColumnFixed(-1));
}

// --- The string grid's cells ---

TEST_F(GridEdgesTest, CellsWhereNoGridHasOneAreRefusedAndLeaveNothing) {
  auto* g = New<TNVclStringGrid>(form);
  g->SetParent(form);
  struct Case {
    const char* what;
    std::function<void()> call;
    Integer index;
  };
  TObject marker;
  const Case cases[] = {
      {"cell in row INT_MAX", [&] { g->SetCells(1, INT_MAX, u"x"); }, INT_MAX},
      {"cell in column INT_MAX", [&] { g->SetCells(INT_MAX, 1, u"x"); }, INT_MAX},
      {"cell past the largest grid", [&] { g->SetCells(kMaxGridItems, 1, u"x"); }, kMaxGridItems},
      {"cell in a negative row", [&] { g->SetCells(1, -3, u"x"); }, -3},
      {"object in column INT_MAX", [&] { g->SetObjects(INT_MAX, 1, &marker); }, INT_MAX},
      {"object in row INT_MIN", [&] { g->SetObjects(1, INT_MIN, &marker); }, INT_MIN},
      {"row INT_MAX as a list", [&] { g->Rows(INT_MAX); }, INT_MAX},
      {"column INT_MAX as a list", [&] { g->Cols(INT_MAX); }, INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectListIndexError(c.call, c.index);
    EXPECT_EQ(g->StoredRowCount(), 0);
  }
  EXPECT_EQ(g->Cells(INT_MAX, INT_MAX), u"");
}

TEST_F(GridEdgesTest, MovesAndDeletesOfAGridWithAFarCellShiftOnlyWhatLiesBetween) {
  auto* g = New<TNVclStringGrid>(form);
  g->SetParent(form);
  g->SetColCount(8);
  g->SetRowCount(4);
  for (Integer r = 0; r < 4; ++r)
    for (Integer c = 0; c < 8; ++c) g->SetCells(c, r, IntToStr(c) + u"/" + IntToStr(r));
  g->SetCells(4000000, 2, u"far");
  g->MoveColumn(1, 5);
  EXPECT_EQ(g->Rows(2)->CommaText(), u"0/2,2/2,3/2,4/2,5/2,1/2,6/2,7/2");
  g->MoveColumn(6, 2);
  EXPECT_EQ(g->Rows(2)->CommaText(), u"0/2,2/2,6/2,3/2,4/2,5/2,1/2,7/2");
  g->DeleteColumn(0);
  EXPECT_EQ(g->ColCount(), 7);
  EXPECT_EQ(g->Rows(2)->CommaText(), u"2/2,6/2,3/2,4/2,5/2,1/2,7/2");
  EXPECT_EQ(g->Rows(1)->CommaText(), u"2/1,6/1,3/1,4/1,5/1,1/1,7/1");
  // The far cell lies beyond every move: it stays where it was.
  EXPECT_EQ(g->Cells(4000000, 2), u"far");
  g->MoveRow(2, 0);
  EXPECT_EQ(g->Cells(4000000, 0), u"far");
  EXPECT_EQ(g->Cols(0)->CommaText(), u"2/2,2/0,2/1,2/3");
}

}  // namespace
