// The layout of the cell area: edges, fixed boundaries, cells to pixels and back.
#include "GridsFixture.h"

namespace {

using GeometryTest = GridsFixture;

// Writes a rectangle as "left,top,right,bottom", so that a failed comparison shows all four edges
// at once. Right and bottom are exclusive.
std::string R(const TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom);
}

// Edges 5 and 4 on a 300 x 100 client: the cells run from the edge to the client less one edge.
TEST_F(GeometryTest, LayoutWithEdgeStrips) {
  TTestGrid* g = NewGrid(300, 100);
  g->EdgeH = 5;
  g->EdgeV = 4;
  TGridDrawInfo di;
  g->CalcDrawInfo(di);
  struct Axis {
    const char* name;
    const TGridAxisDrawInfo& a;
    Integer begin, fixedBoundary, gridExtent, gridBoundary, lastFull, fullVis;
  };
  // Horizontally the fixed column ends at 5 + 64 + 1 = 70 and the usable area at 300 - 5 = 295.
  // Three columns of 65 reach 70 + 195 = 265; a fourth would need 330. Vertically the same sums
  // give 4 + 24 + 1 = 29, 100 - 4 = 96 and 29 + 2 * 25 = 79.
  for (const Axis& c : {Axis{"horz", di.Horz, 5, 70, 295, 295, 3, 265}, Axis{"vert", di.Vert, 4, 29, 96, 96, 2, 79}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a.GridBegin, c.begin);
    EXPECT_EQ(c.a.EffectiveLineWidth, 1);
    EXPECT_EQ(c.a.FixedBoundary, c.fixedBoundary);
    EXPECT_EQ(c.a.GridExtent, c.gridExtent);
    EXPECT_EQ(c.a.GridBoundary, c.gridBoundary);
    EXPECT_EQ(c.a.LastFullVisibleCell, c.lastFull);
    EXPECT_EQ(c.a.FullVisBoundary, c.fullVis);
    EXPECT_EQ(c.a.FixedCellCount, 1);
    EXPECT_EQ(c.a.FirstGridCell, 1);
    EXPECT_EQ(c.a.GridCellCount, 5);
  }
  // Counts neither the fixed column nor column 4, which is cut off at 295.
  EXPECT_EQ(g->VisibleColCount(), 3);
  EXPECT_EQ(g->VisibleRowCount(), 2);

  struct Case {
    const char* what;
    TRect got;
    std::string want;
  };
  // Cell rectangles leave out the grid line: column 0 covers 5 to 69, the line takes pixel 69 and
  // column 1 starts at 70.
  for (const Case& c : {
           Case{"first fixed cell", g->CellRect(0, 0), "5,4,69,28"},
           Case{"first data cell", g->CellRect(1, 1), "70,29,134,53"},
           Case{"column past the last full one: its visible part", g->CellRect(4, 1), "265,29,295,53"},
           Case{"row past the last full one", g->CellRect(1, 3), "70,79,134,96"},
           Case{"row beyond the view", g->CellRect(1, 4), "0,0,0,0"},
           Case{"block", g->BoxRect(1, 1, 3, 2), "70,29,264,78"},
           // The block ends where the usable area ends, not in the right edge strip.
           Case{"block running past the view", g->BoxRect(1, 1, 4, 1), "70,29,295,53"},
       }) {
    EXPECT_EQ(R(c.got), c.want) << c.what;
  }
  TRect withLine;
  // With true as the last argument the closing line is included, so right and bottom are one more
  // than for the same block above: 265 and 79.
  g->GridRectToScreenRect({1, 1, 3, 2}, withLine, true);
  EXPECT_EQ(R(withLine), "70,29,265,79");

  struct Point {
    Integer x, y, col, row;
  };
  // A point in the edge strip or on a line still belongs to a cell: (2, 2) and (69, 28) both give
  // (0, 0). For (200, 60), (200 - 70) / 65 is 2 whole columns past column 1, hence column 3.
  for (const Point& p : {Point{2, 2, 0, 0}, Point{69, 28, 0, 0}, Point{70, 29, 1, 1}, Point{200, 60, 3, 2},
                         Point{290, 90, 4, 3}}) {
    const TGridCoord c = g->MouseCoord(p.x, p.y);
    EXPECT_EQ(c.X, p.col) << p.x << "," << p.y;
    EXPECT_EQ(c.Y, p.row) << p.x << "," << p.y;
  }
}

TEST_F(GeometryTest, CellsAndPointsWithoutEdges) {
  TTestGrid* g = NewGrid(300, 100);
  // Three columns end at 3 * 65 = 195, which leaves free space in the 300 pixel client for the
  // point at 250.
  g->SetColCount(3);
  EXPECT_EQ(R(g->CellRect(0, 0)), "0,0,64,24");
  EXPECT_EQ(R(g->BoxRect(1, 1, 2, 1)), "65,25,194,49");
  TRect withLine;
  g->GridRectToScreenRect({1, 1, 2, 1}, withLine, true);
  EXPECT_EQ(R(withLine), "65,25,195,50");
  // Right of the last column there is no cell: both coordinates are -1.
  const TGridCoord beyond = g->MouseCoord(250, 30);
  EXPECT_EQ(beyond.X, -1);
  EXPECT_EQ(beyond.Y, -1);
  // Three rows end at 75, so y = 99 lies below the last one.
  g->SetRowCount(3);
  const TGridCoord below = g->MouseCoord(30, 99);
  EXPECT_EQ(below.X, -1);
  EXPECT_EQ(below.Y, -1);
  // A reversed rectangle has no pixels.
  TRect none;
  g->GridRectToScreenRect({2, 1, 1, 1}, none, false);
  EXPECT_EQ(R(none), "0,0,0,0");
}

TEST_F(GeometryTest, HiddenColumnsTakeNoSpace) {
  TTestGrid* g = NewGrid(300, 100);
  // A width of -1 cancels the line of 1 pixel as well, so column 2 moves to 65, where column 1
  // would start.
  g->SetColWidths(1, -1);
  EXPECT_EQ(R(g->CellRect(2, 1)), "65,25,129,49");
  EXPECT_EQ(g->MouseCoord(70, 30).X, 2);
  g->SetColWidths(0, -1);
  TGridDrawInfo di;
  g->CalcDrawInfo(di);
  EXPECT_EQ(di.Horz.FixedBoundary, 0);
  EXPECT_EQ(g->CellRect(2, 1).Left, 0);
}

TEST_F(GeometryTest, ScrolledOutColumnHasNoRectangle) {
  TTestGrid* g = NewGrid(200, 100);
  g->SetColCount(8);
  g->SetLeftCol(3);
  EXPECT_EQ(g->LeftCol(), 3);
  EXPECT_TRUE(g->CellRect(1, 1).IsEmpty());
  EXPECT_EQ(g->CellRect(3, 1).Left, 65);
  // A block from a scrolled-out column starts at the first scrolled one.
  EXPECT_EQ(g->BoxRect(1, 1, 3, 1).Left, 65);
}

TEST_F(GeometryTest, WithoutVerticalLinesColumnsSitEdgeToEdge) {
  TTestGrid* g = NewGrid(300, 100);
  // Vertical lines separate columns, so only the horizontal axis loses its line width and column 1
  // starts at 64 instead of 65.
  g->VertLines = false;
  TGridDrawInfo di;
  g->CalcDrawInfo(di);
  EXPECT_EQ(di.Horz.EffectiveLineWidth, 0);
  EXPECT_EQ(di.Vert.EffectiveLineWidth, 1);
  EXPECT_EQ(g->CellRect(1, 1).Left, 64);
}

TEST_F(GeometryTest, MaxTopLeftFillsTheView) {
  TTestGrid* g = NewGrid(200, 100);
  g->SetColCount(10);
  g->SetRowCount(100000);
  TGridDrawInfo di;
  g->CalcDrawInfo(di);
  // 100 pixels hold the fixed row (25) and three rows of 25.
  const TGridCoord m = g->CalcMaxTopLeft({9, 99999}, di);
  EXPECT_EQ(m.Y, 99997);
  // Beside the fixed column 200 - 65 = 135 pixels remain, enough for two columns of 65: 8 and 9.
  EXPECT_EQ(m.X, 8);
  g->SetTopRow(50000);
  EXPECT_EQ(g->TopRow(), 50000);
  EXPECT_EQ(g->CellRect(1, 50000).Top, 25);
  EXPECT_EQ(g->MouseCoord(70, 30).Y, 50000);
}

TEST_F(GeometryTest, TextWidthToColWidthBeforeTheWindow) {
  auto g = NewOwned<TNVclDrawGrid>();
  // Fixed-metric measurer: 6 pixels a character at height -11.
  EXPECT_EQ(g->TextWidthToColWidth(10, u"", nullptr), 10 * 6 + 4);
  // The wider of the character count and the caption decides: seven letters beat a count of 1.
  EXPECT_EQ(g->TextWidthToColWidth(1, u"Caption", nullptr), 7 * 6 + 4);
  EXPECT_EQ(GridRectText({1, 2, 3, 4}), u"(1, 2)(3, 4)");
}

}  // namespace
