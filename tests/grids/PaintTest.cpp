// Painting on the recorder: lines, cell states and focus rectangles in the three styles, the
// edge strips and the string grid's text placement.
#include <climits>

#include "GridsFixture.h"
#include "sys/vcl/win/WinApi.h"

namespace {

using PaintTest = GridsFixture;

std::string Args(const std::string& call) { return call.substr(0, call.find(')') + 1); }

// A 3 x 3 grid with one fixed row and column, focused on cell (1, 1).
TTestGrid* SmallGrid(GridsFixture& f) {
  TTestGrid* g = f.NewGrid(200, 80);
  g->SetColCount(3);
  g->SetRowCount(3);
  g->SetFocus();
  f.driver->PumpUntilIdle();
  return g;
}

TEST_F(PaintTest, LinesStatesAndFocusInEachStyle) {
  // The blocks: fixed corner, fixed row, data cells, fixed column; vertical lines first.
  const std::vector<std::string> lines = {
      "PolyPolyline([64,0 64,25],2)",          "PolyPolyline([0,24 65,24],2)",
      "PolyPolyline([129,0 129,25 194,0 194,25],2,2)", "PolyPolyline([65,24 195,24],2)",
      "PolyPolyline([129,25 129,75 194,25 194,75],2,2)", "PolyPolyline([65,49 195,49 65,74 195,74],2,2)",
      "PolyPolyline([64,25 64,75],2)",         "PolyPolyline([0,49 65,49 0,74 65,74],2,2)"};
  const std::vector<std::string> cells = {"0,0:4", "1,0:4", "2,0:4", "0,1:4", "0,2:4",
                                          "1,1:3", "2,1:0", "1,2:0", "2,2:0"};
  struct Style {
    const char* name;
    TGridDrawingStyle style;
    bool themes;
    std::string focus;
  };
  for (const Style& s : {Style{"classic", gdsClassic, false, "DrawFocusRect(65,25,129,49)"},
                         Style{"themed", gdsThemed, true, "DrawFocusRect(66,26,128,48)"},
                         Style{"gradient", gdsGradient, true, "DrawFocusRect(65,25,129,49)"}}) {
    SCOPED_TRACE(s.name);
    TStyleManager::SetSystemStyleEnabled(s.themes);
    TTestGrid* g = SmallGrid(*this);
    g->SetDrawingStyle(s.style);
    driver->PumpUntilIdle();
    g->Cells.clear();
    const auto calls = Paint(g, {"PolyPolyline", "DrawFocusRect"});
    std::vector<std::string> got;
    for (const auto& c : calls) got.push_back(Args(c));
    std::vector<std::string> want = lines;
    want.push_back(s.focus);
    EXPECT_EQ(got, want);
    EXPECT_EQ(g->Cells, cells);
    if (s.style == gdsClassic) {
      EXPECT_NE(calls[0].find("pen=clBlack/1/psSolid"), std::string::npos) << calls[0];
      EXPECT_NE(calls[4].find("pen=clSilver/1/psSolid"), std::string::npos) << calls[4];
    }
    FreeAndNil(g);
  }
}

TEST_F(PaintTest, ThemedFixedRowsAndSilverCells) {
  TStyleManager::SetSystemStyleEnabled(true);
  TTestGrid* g = NewGrid(300, 100);
  g->SetFixedCols(2);
  const auto fills = Paint(g, {"FillRect"});
  // Below the title row the fixed columns of a row are one flat block, one pixel taller each way.
  EXPECT_NE(std::find(fills.begin(), fills.end(), "FillRect(0,24,128,50)"), fills.end());
  // The title row's fixed cells are header items, not flat fills.
  for (const auto& f : fills) EXPECT_NE(Args(f), "FillRect(0,-1,65,25)");
  FreeAndNil(g);

  TStyleManager::SetSystemStyleEnabled(false);
  g = NewGrid(300, 100);
  g->SetColor(clSilver);
  const auto lines = Paint(g, {"PolyPolyline"});
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_NE(lines[4].find("pen=clGray/"), std::string::npos) << lines[4];  // the data block's lines
  EXPECT_NE(lines[0].find("pen=clBlack/"), std::string::npos) << lines[0];
}

// Lines 5 pixels wide stop at the edge of their block: the title row's line and a data row's
// line are black over the fixed column and silver over the data columns, changing colour
// exactly where the blocks meet (half a width beyond, the later block's pen would cover the
// earlier one's line).
TEST_F(PaintTest, WideLinesEndFlushWithTheirBlocks) {
  TTestGrid* g = NewGrid(300, 150);
  g->SetColCount(3);
  g->SetRowCount(3);
  g->SetGridLineWidth(5);
  driver->PumpUntilIdle();
  g->Invalidate();
  UpdateWindow(g->Handle());
  TGridDrawInfo di;
  g->CalcDrawInfo(di);
  ASSERT_EQ(di.Horz.FixedBoundary, 69);
  ASSERT_EQ(di.Horz.GridBoundary, 207);
  HDC dc = GetDC(g->Handle());
  auto row = [&](Integer y) {
    std::string out;
    for (Integer x = 0; x < 220; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      out += c == 0 ? '#' : c == COLORREF{clSilver} ? 's' : c == 0xFFFFFF ? '.' : '?';
    }
    return out;
  };
  const std::string want = std::string(69, '#') + std::string(207 - 69, 's') + std::string(220 - 207, '.');
  for (Integer y : {24, 26, 28, 53, 57}) EXPECT_EQ(row(y), want) << "row " << y;
  ReleaseDC(g->Handle(), dc);
}

// A line width below zero is kept as written and paints and lays out as no line.
TEST_F(PaintTest, ANegativeLineWidthIsNoLine) {
  auto cells = [](TTestGrid* g) {
    std::string out;
    for (Integer i = 0; i < 3; ++i) {
      const TRect r = g->CellRect(i, i);
      out += std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
             std::to_string(r.Bottom) + " ";
    }
    return out;
  };
  TTestGrid* none = SmallGrid(*this);
  none->SetGridLineWidth(0);
  const std::string flush = cells(none);
  EXPECT_TRUE(Paint(none, {"PolyPolyline"}).empty());
  FreeAndNil(none);
  for (const Integer width : {-3, INT_MIN}) {
    SCOPED_TRACE(width);
    TTestGrid* g = SmallGrid(*this);
    g->SetGridLineWidth(width);
    EXPECT_EQ(g->GridLineWidth(), width);
    EXPECT_EQ(Paint(g, {"PolyPolyline"}), std::vector<std::string>{});
    EXPECT_EQ(cells(g), flush);
    FreeAndNil(g);
  }
}

TEST_F(PaintTest, FocusRectangleRules) {
  struct Case {
    const char* what;
    TGridOptions add;
    int focusRects;
    std::string focusedCell;  // empty: the editor covers it and the cell is not drawn
  };
  for (const Case& c : {Case{"plain", 0, 1, "1,1:3"},
                        Case{"row select: one row rectangle, no cell one", GridOpt(goRowSelect), 1, "1,1:3"},
                        Case{"editing with the editor always shown", GridOpt(goEditing) | GridOpt(goAlwaysShowEditor),
                             0, ""}}) {
    SCOPED_TRACE(c.what);
    TTestGrid* g = SmallGrid(*this);
    g->SetOptions(g->Options() | c.add);
    g->Cells.clear();
    const auto calls = Paint(g, {"DrawFocusRect"});
    EXPECT_EQ(static_cast<int>(calls.size()), c.focusRects);
    if (c.focusedCell.empty()) {
      EXPECT_TRUE(g->EditorMode());
    } else
      EXPECT_NE(std::find(g->Cells.begin(), g->Cells.end(), c.focusedCell), g->Cells.end());
    FreeAndNil(g);
  }
}

TEST_F(PaintTest, SelectedFocusedCellHighlightOnlyWhenAsked) {
  auto* g = New<TNVclStringGrid>(form);
  g->SetBorderStyle(bsNone);
  g->SetScrollBars(ssNone);
  g->SetBounds(0, 0, 200, 80);
  g->SetParent(form);
  g->SetCells(1, 1, u"x");
  g->SetCells(2, 1, u"y");
  g->SetFocus();
  g->SetSelection({1, 1, 2, 1});  // anchor (1, 1), current (2, 1)
  auto fontOf = [&](const std::string& text) {
    for (const auto& t : Paint(g, {"TextRect"}))
      if (t.find("'" + text + "'") != std::string::npos) return t.substr(t.find("font="));
    return std::string("none");
  };
  // The selected cell that is not focused is highlighted; the focused one is not...
  EXPECT_NE(fontOf("x").find("clHighlightText"), std::string::npos);
  EXPECT_EQ(fontOf("y").find("clHighlightText"), std::string::npos);
  // ...unless goDrawFocusSelected asks for it.
  g->SetOptions(g->Options() | GridOpt(goDrawFocusSelected));
  EXPECT_NE(fontOf("y").find("clHighlightText"), std::string::npos);
}

TEST_F(PaintTest, SelectionMovesInvalidateTheDifference) {
  TTestGrid* g = NewGrid(300, 100);
  driver->PumpUntilIdle();
  g->SetSelection({1, 1, 2, 1});
  TRect r;
  ASSERT_TRUE(GetUpdateRect(g->Handle(), &r, false));
  // Only the cell added to the selection, with its lines.
  EXPECT_EQ(Args("x(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
                 std::to_string(r.Bottom) + ")"),
            "x(130,25,195,50)");
}

TEST_F(PaintTest, EdgeStripsAndPressedCells) {
  TTestGrid* g = NewGrid(300, 100);
  g->EdgeH = 5;
  g->EdgeV = 4;
  const auto fills = Paint(g, {"FillRect"});
  // The strips beside the fixed row, the top strip and the bottom strip come first.
  ASSERT_GE(fills.size(), 4u);
  EXPECT_EQ(Args(fills[0]), "FillRect(0,0,5,29)");
  EXPECT_EQ(Args(fills[1]), "FillRect(295,0,300,29)");
  EXPECT_EQ(Args(fills[2]), "FillRect(0,0,300,4)");
  EXPECT_EQ(Args(fills[3]), "FillRect(0,96,300,100)");
  // Two strips for each data row shown (rows 1 to 3, the last in part).
  EXPECT_EQ(g->RowEdges, (std::vector<std::string>{"1L0-5", "1R295-300", "2L0-5", "2R295-300", "3L0-5",
                                                   "3R295-300"}));

  // A pressed fixed cell draws its content one pixel right and down.
  g->SetHotTrackCell({true, mbLeft, {2, 0, 2, 0}});
  g->SetOptions(g->Options() | GridOpt(goFixedHotTrack));
  g->Cells.clear();
  Paint(g, {});
  EXPECT_NE(std::find(g->Cells.begin(), g->Cells.end(), "2,0:" + std::to_string(GridDS(gdFixed) | GridDS(gdHotTrack) |
                                                                                 GridDS(gdPressed))),
            g->Cells.end());
}

TEST_F(PaintTest, StringGridPlacesTexts) {
  auto* g = New<TNVclStringGrid>(form);
  g->SetBorderStyle(bsNone);
  g->SetScrollBars(ssNone);
  g->SetBounds(0, 0, 200, 80);
  g->SetParent(form);
  g->SetCells(1, 1, u"abc");
  g->SetCells(2, 1, u"abc");
  g->SetCells(1, 2, u"abc");
  g->SetColAlignments(2, taRightJustify);
  g->SetColAlignments(1, taCenter);
  g->SetCells(1, 2, u"ab");
  std::vector<std::string> texts;
  for (const auto& t : Paint(g, {"TextRect"}))
    if (t.find("''") == std::string::npos) texts.push_back(t);  // empty cells draw an empty text
  auto has = [&](const std::string& prefix) {
    for (const auto& t : texts)
      if (t.rfind(prefix, 0) == 0) return true;
    return false;
  };
  // The shrunk cell (66,26,128,48); 6 pixels a character.
  EXPECT_TRUE(has("TextRect(131,26,193,48,170,"));  // right: 193 - 18 - 5
  EXPECT_TRUE(has("TextRect(66,26,128,48,88,"));    // centre: 66 + (62 - 18) / 2
  EXPECT_TRUE(has("TextRect(66,51,128,73,91,"));
  EXPECT_EQ(texts.size(), 3u);
  // With OnDrawCell assigned the event draws and the grid draws no text.
  struct Handler {
    std::vector<std::string> rects;
    void Draw(TObject*, Integer c, Integer r, TRect rect, TGridDrawState) {
      rects.push_back(std::to_string(c) + "," + std::to_string(r) + "@" + std::to_string(rect.Left));
    }
  } h;
  g->OnDrawCell = TDrawCellEvent(&h, &Handler::Draw);
  EXPECT_TRUE(Paint(g, {"TextRect"}).empty());
  EXPECT_NE(std::find(h.rects.begin(), h.rects.end(), "1,1@66"), h.rects.end());
}

}  // namespace
