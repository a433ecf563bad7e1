// The mouse: the sizing grab zone, sizing and moving drags with their xor markers, the scroll
// timer while selecting, hot tracking with fixed-cell clicks, cancel mode and stray input.
#include "GridsFixture.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/win/WinApi.h"

namespace {

using MouseTest = GridsFixture;

LPARAM XY(Integer x, Integer y) { return static_cast<LPARAM>((static_cast<uint32_t>(y) & 0xFFFF) << 16 | (x & 0xFFFF)); }

// 10 x 50 cells of 65 x 25 pixels (line 1) on a 330 x 130 client.
TTestGrid* MouseGrid(GridsFixture& f, TGridOptions add) {
  TTestGrid* g = f.NewGrid(330, 130);
  g->SetColCount(10);
  g->SetRowCount(50);
  g->SetOptions(g->Options() | add);
  return g;
}

TEST_F(MouseTest, GrabZoneAroundTheLine) {
  TTestGrid* g = MouseGrid(*this, GridOpt(goColSizing) | GridOpt(goRowSizing));
  struct Case {
    const char* what;
    Integer lineWidth, x, y;
    TGridState state;
    Integer index;
  };
  // Width 1: column 1 ends at 65 + 64 = 129; the zone is 126..132. Width 8: it ends at
  // 72 + 64 = 136 and the zone is 136..143.
  for (const Case& c : {Case{"w1 before the zone", 1, 125, 5, gsNormal, -1}, Case{"w1 first", 1, 126, 5, gsColSizing, 1},
                        Case{"w1 last", 1, 132, 5, gsColSizing, 1}, Case{"w1 after", 1, 133, 5, gsNormal, -1},
                        Case{"w1 next column", 1, 194, 5, gsColSizing, 2},
                        Case{"w1 not in the data rows", 1, 129, 40, gsNormal, -1},
                        Case{"w1 fixed column not sizable", 1, 64, 5, gsNormal, -1},
                        Case{"w1 row border", 1, 10, 49, gsRowSizing, 1}, Case{"w1 row in data columns", 1, 100, 49, gsNormal, -1},
                        Case{"w8 before the line", 8, 135, 5, gsNormal, -1}, Case{"w8 first", 8, 136, 5, gsColSizing, 1},
                        Case{"w8 last", 8, 143, 5, gsColSizing, 1}, Case{"w8 after", 8, 144, 5, gsNormal, -1}}) {
    SCOPED_TRACE(c.what);
    g->SetGridLineWidth(c.lineWidth);
    TGridDrawInfo di;
    g->CalcDrawInfo(di);
    TGridState state;
    Integer index = -1, pos = 0, ofs = 0;
    g->CalcSizingState(c.x, c.y, state, index, pos, ofs, di);
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(index, c.index);
    if (state != gsNormal) {
      EXPECT_EQ(pos - ofs, state == gsColSizing ? c.x : c.y);
    }
  }
  g->SetOptions(kDefaultGridOptions);  // without the sizing options there is no zone
  TGridDrawInfo di;
  g->CalcDrawInfo(di);
  TGridState state;
  Integer index, pos, ofs;
  g->CalcSizingState(129, 5, state, index, pos, ofs, di);
  EXPECT_EQ(state, gsNormal);
}

// The xor strokes the markers drew, as "x1,y1-x2,y2/width".
std::vector<std::string> Strokes(const TCanvasRecorder& rec) {
  std::vector<std::string> out;
  std::string from;
  for (const String& l : rec.Log) {
    const std::string s = StringToUTF8(l);
    if (s.rfind("MoveTo(", 0) == 0) from = s.substr(7, s.find(')') - 7);
    if (s.rfind("LineTo(", 0) == 0 && s.find("pmXor") != std::string::npos) {
      const auto pen = s.find("pen=");
      const auto w1 = s.find('/', pen), w2 = s.find('/', w1 + 1);
      out.push_back(from + "-" + s.substr(7, s.find(')') - 7) + "/" + s.substr(w1 + 1, w2 - w1 - 1));
    }
  }
  return out;
}

TEST_F(MouseTest, ColumnSizingDrawsAndErasesTheXorLine) {
  TTestGrid* g = MouseGrid(*this, GridOpt(goColSizing));
  TCanvasRecorder rec;
  g->Canvas()->SetRecorder(&rec);
  driver->MouseDown(g, {130, 5});  // one pixel right of the line at 129
  EXPECT_EQ(g->GridState(), gsColSizing);
  driver->MouseMove(g, {171, 5});
  driver->MouseUp(g, {171, 5});
  g->Canvas()->SetRecorder(nullptr);
  EXPECT_EQ(Strokes(rec), (std::vector<std::string>{"129,0-129,130/1", "129,0-129,130/1", "170,0-170,130/1",
                                                     "170,0-170,130/1"}));
  EXPECT_EQ(g->ColWidths(1), 170 - 65);
  EXPECT_EQ(g->GridState(), gsNormal);
  // A drag down to a size of 1 changes nothing.
  driver->MouseDown(g, {170, 5});
  driver->MouseMove(g, {66, 5});
  driver->MouseUp(g, {66, 5});
  EXPECT_EQ(g->ColWidths(1), 105);
  // Rows size the same way in the fixed column.
  g->SetOptions(g->Options() | GridOpt(goRowSizing));
  driver->MouseDown(g, {10, 49});
  driver->MouseMove(g, {10, 70});
  driver->MouseUp(g, {10, 70});
  EXPECT_EQ(g->RowHeights(1), 70 - 25);
}

TEST_F(MouseTest, ColumnMoveRemapsCellsAndWidths) {
  auto* g = New<TNVclStringGrid>(form);
  g->SetBorderStyle(bsNone);
  g->SetScrollBars(ssNone);
  g->SetBounds(0, 0, 400, 130);
  g->SetParent(form);
  g->SetColCount(5);
  g->SetOptions(g->Options() | GridOpt(goColMoving));
  for (Integer c = 0; c < 5; ++c) g->SetCells(c, 0, String(1, static_cast<Char>(u'a' + c)));
  g->SetColWidths(1, 80);
  driver->PumpUntilIdle();
  TCanvasRecorder rec;
  g->Canvas()->SetRecorder(&rec);
  driver->MouseDown(g, {100, 5});  // the title of column 1
  EXPECT_EQ(g->GridState(), gsColMoving);
  driver->MouseMove(g, {250, 40});  // over column 3 in the data rows
  driver->MouseUp(g, {250, 40});
  g->Canvas()->SetRecorder(nullptr);
  // Marker at the left of column 1, erased, then at the right of column 3 (moving right).
  const auto strokes = Strokes(rec);
  ASSERT_EQ(strokes.size(), 4u);
  EXPECT_EQ(strokes[0], "65,0-65,130/5");
  EXPECT_EQ(strokes[2], "275,0-275,130/5");
  EXPECT_EQ(g->Rows(0)->CommaText(), u"a,c,d,b,e");
  EXPECT_EQ(g->ColWidths(3), 80);
  EXPECT_EQ(g->ColWidths(1), 64);
  // A move dropped on its own column moves nothing.
  driver->MouseDown(g, {100, 5});
  driver->MouseUp(g, {100, 5});
  EXPECT_EQ(g->Rows(0)->CommaText(), u"a,c,d,b,e");
}

TEST_F(MouseTest, TimerScrollsWhileDraggingBelowAndStopsOnRelease) {
  TTestGrid* g = MouseGrid(*this, 0);
  driver->MouseDown(g, {100, 40});  // cell (1, 1)
  EXPECT_EQ(g->GridState(), gsSelecting);
  driver->MouseMove(g, {100, 200});  // below the grid
  for (int i = 0; i < 5; ++i) driver->AdvanceTime(60);  // a row each tick
  const Integer anchorRow = g->Anchor().Y;
  EXPECT_EQ(anchorRow, 6);
  EXPECT_GT(g->TopRow(), 1);
  driver->AdvanceTime(60);
  EXPECT_EQ(g->Anchor().Y, anchorRow + 1);
  driver->MouseUp(g, {100, 200});
  EXPECT_EQ(g->GridState(), gsNormal);
  const Integer after = g->Anchor().Y;
  for (int i = 0; i < 5; ++i) driver->AdvanceTime(60);
  EXPECT_EQ(g->Anchor().Y, after);
  EXPECT_EQ(g->Row(), 1);  // the selection grew from the pressed cell
  // Cancel mode ends a drag the same way.
  driver->MouseDown(g, {100, 40});
  driver->MouseMove(g, {100, 200});
  SendMessage(g->Handle(), WM_CANCELMODE, 0, 0);
  EXPECT_EQ(g->GridState(), gsNormal);
  const Integer cancelled = g->Anchor().Y;
  for (int i = 0; i < 5; ++i) driver->AdvanceTime(60);
  EXPECT_EQ(g->Anchor().Y, cancelled);
  driver->MouseUp(g, {100, 200});
}

TEST_F(MouseTest, HotTrackingAndFixedCellClicks) {
  TTestGrid* g = MouseGrid(*this, GridOpt(goFixedHotTrack));
  driver->MouseMove(g, {100, 5});
  EXPECT_EQ(GridRectText(g->HotTrackCell().Rect), u"(-1, -1)(-1, -1)");  // hot tracking needs a click option
  driver->Click(g);
  EXPECT_TRUE(g->FixedClicks.empty());
  g->SetOptions(g->Options() | GridOpt(goFixedRowClick));
  driver->MouseMove(g, {100, 5});
  EXPECT_EQ(GridRectText(g->HotTrackCell().Rect), u"(1, 0)(1, 0)");
  driver->MouseDown(g, {100, 5});
  EXPECT_TRUE(g->HotTrackCell().Pressed);
  EXPECT_TRUE(g->FixedClicks.empty());  // on release only
  driver->MouseUp(g, {100, 5});
  EXPECT_EQ(g->FixedClicks, std::vector<std::string>{"1,0"});
  EXPECT_FALSE(g->HotTrackCell().Pressed);
  driver->MouseMove(g, {100, 60});  // a data cell clears the block
  EXPECT_EQ(GridRectText(g->HotTrackCell().Rect), u"(-1, -1)(-1, -1)");
}

TEST_F(MouseTest, PressOnAFixedCellKeepsOrRestoresTheEditor) {
  TTestGrid* g = MouseGrid(*this, GridOpt(goEditing));
  g->SetEditorMode(true);
  driver->MouseDown(g, {100, 5});
  EXPECT_TRUE(g->EditorMode());  // no move started: back at once
  driver->MouseUp(g, {100, 5});
  g->SetOptions(g->Options() | GridOpt(goColMoving));
  driver->MouseDown(g, {100, 5});
  EXPECT_FALSE(g->EditorMode());
  driver->MouseMove(g, {100, 500});
  driver->MouseUp(g, {100, 500});  // dropped outside the grid
  EXPECT_TRUE(g->EditorMode());
}

TEST_F(MouseTest, StrayMouseMessagesNeverRaise) {
  TTestGrid* g = MouseGrid(*this, GridOpt(goColSizing) | GridOpt(goRowSizing) | GridOpt(goColMoving) |
                                      GridOpt(goRowMoving) | GridOpt(goFixedRowClick) | GridOpt(goFixedColClick));
  const TPoint points[] = {{-5, -5}, {-30000, 20}, {20, 32000}, {32000, 32000}, {129, 5}, {5, 49}, {100, 5}, {5, 60}};
  for (TPoint down : points)
    for (TPoint up : points) {
      SendMessage(g->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, XY(down.X, down.Y));
      SendMessage(g->Handle(), WM_MOUSEMOVE, MK_LBUTTON, XY(up.X, up.Y));
      SendMessage(g->Handle(), WM_TIMER, 1, 0);
      SendMessage(g->Handle(), WM_LBUTTONUP, 0, XY(up.X, up.Y));
      EXPECT_EQ(g->GridState(), gsNormal);
    }
  EXPECT_EQ(g->ColCount(), 10);
}

}  // namespace
