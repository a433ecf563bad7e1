// The grid and the mouse: sizing edges and the three sizing cases, the end of a sizing whose
// column leaves or whose press is lost, clicks and double clicks, the wheel, the scroll bar and
// the visible-line button.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "MultiGridFixture.h"
#include "multigrid/uPmMultiGridEditor.h"
#include "sys/data/DataSet.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/win/WinApi.h"

namespace {

using O = TPmMultiGridOption;

class MGMouseTest : public MultiGridFixture {
 public:
  void Build(Integer rows = 5) {
    MakeData(rows);
    MakeGrid();
    grid->SetOptions(grid->Options() | MGOpt(O::goColLines));
    a = AddColumn(u"A", 0, 0, 0, u"Id");
    a->SetWidth(50);
    b = AddColumn(u"B", 0, 0, 1, u"Name");
    b->SetWidth(60);
    c = AddColumn(u"C", 0, 0, 2, u"Amount");
    c->SetWidth(70);
    driver->PumpUntilIdle();
  }
  // The client point of a column's right edge in the header row.
  TPoint EdgeOf(TPmMultiGridCustomColumn* col) {
    const TRect header = grid->RowCellsRect(0);
    return TPoint{header.Left + col->Left() + col->Width(), header.Top + 5};
  }
  std::vector<Integer> Widths() { return {a->Width(), b->Width(), c->Width()}; }
  // A move over the grid as the platform reports it, with the left button held or not; it
  // goes to the window holding the capture, if any.
  void MoveTo(TPoint client, bool held) {
    InputRouter().MouseEvent(form->Handle(), WM_MOUSEMOVE, grid->ClientToScreen(client), held ? MK_LBUTTON : 0);
    driver->PumpUntilIdle();
  }
  // A press on the column's sizing edge; the grid sizes from there.
  TPoint PressEdgeOf(TPmMultiGridCustomColumn* col) {
    const TPoint edge = EdgeOf(col);
    driver->MouseMove(grid, edge);
    driver->MouseDown(grid, edge);
    EXPECT_EQ(grid->GridState(), TPmGridState::gsColSizing);
    return edge;
  }
  TPmMultiGridColumn *a = nullptr, *b = nullptr, *c = nullptr;
};

// The ways a column leaves the grid while a press sizes it.
enum class TLeave { Freed, TakenOff, ColumnsCleared, LineHidden };

class MGSizingLeaveTest : public MGMouseTest, public ::testing::WithParamInterface<TLeave> {};
const char* NameOf(TLeave w) {
  static const char* const names[] = {"Freed", "TakenOff", "ColumnsCleared", "LineHidden"};
  return names[static_cast<int>(w)];
}
void PrintTo(TLeave w, std::ostream* os) { *os << NameOf(w); }
std::string LeaveName(const ::testing::TestParamInfo<TLeave>& info) { return NameOf(info.param); }

// The ways a sizing loses its press: the capture goes, a cancel comes, or a move comes with
// no button held (the release went to another window).
enum class TLoss { CaptureReleased, CaptureToTheEditor, WmCancelMode, CmCancelMode, NoButtonHeld };

class MGSizingLossTest : public MGMouseTest, public ::testing::WithParamInterface<TLoss> {};
const char* NameOf(TLoss w) {
  static const char* const names[] = {"CaptureReleased", "CaptureToTheEditor", "WmCancelMode", "CmCancelMode",
                                      "NoButtonHeld"};
  return names[static_cast<int>(w)];
}
void PrintTo(TLoss w, std::ostream* os) { *os << NameOf(w); }
std::string LossName(const ::testing::TestParamInfo<TLoss>& info) { return NameOf(info.param); }

}  // namespace

TEST_F(MGMouseTest, SizingEdgesLieAroundTheRightEdgeOfEachHeaderColumn) {
  Build();
  const TPoint edge = EdgeOf(a);
  struct Case {
    Integer dx, dy;
    bool hit;
  };
  const Case cases[] = {{0, 0, true}, {-2, 0, true}, {3, 0, true}, {-4, 0, false}, {10, 0, false}, {0, 30, false}};
  for (const Case& k : cases)
    EXPECT_EQ(grid->SizingHitTest(edge.X + k.dx, edge.Y + k.dy, false), k.hit) << k.dx << "," << k.dy;
  EXPECT_EQ(grid->GridState(), TPmGridState::gsNormal);
  // Without headers there are no edges.
  grid->SetOptions(grid->Options() & ~MGOpt(O::goHeaders));
  EXPECT_FALSE(grid->SizingHitTest(edge.X, edge.Y, false));
}

TEST_F(MGMouseTest, SizeColumnCasesKeepEveryColumnAtLeastThreePixels) {
  Build();
  // Case 1 without an elastic column: only the column changes.
  grid->SizeColumn(a, 60, false);
  EXPECT_EQ(Widths(), (std::vector<Integer>{60, 60, 70}));
  grid->SizeColumn(a, 2, false);
  EXPECT_EQ(a->Width(), 60);
  // Case 1 with the elastic column to the right: it absorbs the difference.
  c->SetElastic(true);
  const Integer elastic = c->Width();
  grid->SizeColumn(a, 70, false);
  EXPECT_EQ(a->Width(), 70);
  EXPECT_EQ(c->Width(), elastic - 10);
  // Case 2: the elastic column itself with a neighbour on the right gives to it.
  c->SetElastic(false);
  b->SetElastic(true);
  const Integer bw = b->Width(), cw = c->Width();
  grid->SizeColumn(b, bw - 5, false);
  EXPECT_EQ(b->Width(), bw - 5);
  EXPECT_EQ(c->Width(), cw + 5);
  // A neighbour may not fall below 3.
  grid->SizeColumn(b, bw - 5 + cw + 3, false);
  EXPECT_EQ(c->Width(), cw + 5);
}

TEST_F(MGMouseTest, DraggingAHeaderEdgeSizesAlignedColumnsOfOtherLayouts) {
  Build();
  auto* other = AddColumn(u"A2", 1, 0, 0, u"Id");
  other->SetWidth(50);
  driver->PumpUntilIdle();
  const TPoint from = EdgeOf(a);
  driver->Drag(grid, from, grid, TPoint{from.X + 20, from.Y});
  EXPECT_EQ(a->Width(), 70);
  EXPECT_EQ(other->Width(), 70);
  EXPECT_EQ(grid->GridState(), TPmGridState::gsNormal);
  // With Ctrl only the column's own layout.
  grid->SizeColumn(a, 80, true);
  EXPECT_EQ(a->Width(), 80);
  EXPECT_EQ(other->Width(), 70);
  // Shift+Alt+Right widens the current column by 2.
  grid->SetFocus();
  grid->SetSelectedColumn(b);
  driver->PressKey(VK_RIGHT, ssShift | ssAlt);
  EXPECT_EQ(b->Width(), 62);
}

TEST_F(MGMouseTest, ClicksDoubleClicksWheelAndScrollBar) {
  Build();
  // No editor over the cells.
  grid->SetReadOnly(true);
  Integer dbl = 0;
  struct TSink : TObject {
    Integer* Count;
    void Dbl(TObject*) { ++*Count; }
  } sink;
  sink.Count = &dbl;
  grid->SetOnDblClick(TNotifyEvent(&sink, &TSink::Dbl));
  // A click on the third data row makes it current.
  const TRect row3 = grid->RowCellsRect(grid->DisplayRow(2));
  driver->MouseDown(grid, TPoint{row3.Left + 5, row3.Top + 5});
  driver->MouseUp(grid, TPoint{row3.Left + 5, row3.Top + 5});
  EXPECT_EQ(ds->RecNo(), 3);
  EXPECT_TRUE(grid->IsGridFocused());
  // A double click on the current record raises OnDblClick, one beside the rows does not.
  driver->DoubleClick(grid);
  const Integer onRows = dbl;
  const TRect cur = grid->RowCellsRect(grid->DisplayRow(grid->RowIndex()));
  SendMessage(grid->Handle(), WM_LBUTTONDBLCLK, 0, MakeLParam(cur.Left + 2, cur.Top + 2));
  EXPECT_EQ(dbl, onRows + 1);
  SendMessage(grid->Handle(), WM_LBUTTONDBLCLK, 0, MakeLParam(2, cur.Top + 2));
  EXPECT_EQ(dbl, onRows + 1);
  // The wheel moves one record per notch.
  const Integer base = ds->RecNo();
  driver->Wheel(grid, -WHEEL_DELTA);
  EXPECT_EQ(ds->RecNo(), base + 1);
  driver->Wheel(grid, WHEEL_DELTA);
  EXPECT_EQ(ds->RecNo(), base);
  // Scroll codes.
  struct Case {
    WPARAM code;
    Integer recNo;
  };
  const Case cases[] = {{SB_TOP, 1}, {SB_LINEDOWN, 2}, {SB_BOTTOM, 5}, {SB_LINEUP, 4}, {SB_THUMBTRACK, 4}};
  for (const Case& k : cases) {
    SendMessage(grid->Handle(), WM_VSCROLL, k.code, 0);
    EXPECT_EQ(ds->RecNo(), k.recNo) << k.code;
  }
}

TEST_F(MGMouseTest, VisibleLineButtonTogglesTheLine) {
  Build();
  AddColumn(u"D", 0, 1, 0, u"Born");
  driver->PumpUntilIdle();
  ASSERT_TRUE(grid->VisibleLineButtonShown());
  const TRect button = grid->VisibleLineButtonRect();
  const TPoint p{button.Left + 1, button.Top + 2};
  driver->MouseDown(grid, p);
  driver->MouseUp(grid, p);
  EXPECT_EQ(grid->VisibleLine(), 0);
  driver->AdvanceTime(1000);
  driver->MouseDown(grid, p);
  driver->MouseUp(grid, p);
  EXPECT_EQ(grid->VisibleLine(), -1);
}

TEST_F(MGMouseTest, SizingRightOfTheElasticColumnTakesFromTheNeighbour) {
  Build();
  // Case 3: the elastic column lies left of the sized one, which has a neighbour.
  a->SetElastic(true);
  const Integer aw = a->Width(), bw = b->Width(), cw = c->Width();
  grid->SizeColumn(b, bw + 10, false);
  EXPECT_EQ(b->Width(), bw + 10);
  EXPECT_EQ(c->Width(), cw - 10);
  EXPECT_EQ(a->Width(), aw);
  // A neighbour that would fall below 3 refuses the request.
  grid->SizeColumn(b, b->Width() + c->Width() - 2, false);
  EXPECT_EQ(b->Width(), bw + 10);
}

TEST_F(MGMouseTest, HeaderHintsShowTheColumnHintOrCaption) {
  Build();
  AddColumn(u"D", 0, 1, 0, u"Born");
  b->SetHint(u"Jméno odběratele");
  driver->PumpUntilIdle();
  const TRect header = grid->RowCellsRect(0);
  auto moveTo = [&](Integer x, Integer y) { SendMessage(grid->Handle(), WM_MOUSEMOVE, 0, MakeLParam(x, y)); };
  moveTo(header.Left + b->Left() + 5, header.Top + 3);
  EXPECT_TRUE(grid->ShowHint());
  EXPECT_EQ(grid->Hint(), u"Jméno odběratele");
  moveTo(header.Left + a->Left() + 5, header.Top + 3);
  EXPECT_EQ(grid->Hint(), a->Caption());
  // Left of the gap: the two lines of the visible-line button.
  moveTo(2, header.Top + 3);
  EXPECT_EQ(grid->Hint().find(u"Přepne zobrazení řádku ("), 0u);
  EXPECT_NE(grid->Hint().find(u"\r\nOtevře nabídku ("), String::npos);
  // Below the header hints go off.
  moveTo(header.Left + 5, grid->RowHeight() + 5);
  EXPECT_FALSE(grid->ShowHint());
  // A hint column that leaves the grid is forgotten: back with a new hint, it shows that.
  moveTo(header.Left + b->Left() + 5, header.Top + 3);
  b->SetParentComponent(nullptr);
  b->SetHint(u"Odběratel");
  b->SetParentComponent(grid);
  driver->PumpUntilIdle();
  moveTo(header.Left + b->Left() + 5, header.Top + 3);
  EXPECT_EQ(grid->Hint(), u"Odběratel");
}

// The column under a sizing press leaves the grid: the sizing ends with it, and the moves and
// the release that follow size nothing (a freed column was sized after its end before).
TEST_P(MGSizingLeaveTest, AColumnLeavingDuringASizingPressEndsIt) {
  Build();
  AddColumn(u"D", 0, 1, 0, u"Born");
  driver->PumpUntilIdle();
  const TPoint edge = PressEdgeOf(b);
  switch (GetParam()) {
    case TLeave::Freed: FreeAndNil(b); break;
    case TLeave::TakenOff: b->SetParentComponent(nullptr); break;
    case TLeave::ColumnsCleared:
      grid->ClearColums();
      a = b = c = nullptr;
      break;
    case TLeave::LineHidden: grid->SetVisibleLine(1); break;
  }
  EXPECT_EQ(grid->GridState(), TPmGridState::gsNormal);
  MoveTo(TPoint{edge.X + 30, edge.Y}, true);
  driver->MouseUp(grid, TPoint{edge.X + 40, edge.Y});
  EXPECT_EQ(grid->GridState(), TPmGridState::gsNormal);
  if (b) {
    EXPECT_EQ(b->Width(), 60);
  }
  if (!a) return;
  EXPECT_EQ(a->Width(), 50);
  // The next press sizes as ever.
  if (GetParam() == TLeave::LineHidden) grid->SetVisibleLine(-1);
  driver->AdvanceTime(1000);
  const TPoint from = PressEdgeOf(a);
  MoveTo(TPoint{from.X + 10, from.Y}, true);
  driver->MouseUp(grid, TPoint{from.X + 10, from.Y});
  EXPECT_EQ(a->Width(), 60);
}

INSTANTIATE_TEST_SUITE_P(Ways, MGSizingLeaveTest,
                         ::testing::Values(TLeave::Freed, TLeave::TakenOff, TLeave::ColumnsCleared, TLeave::LineHidden),
                         LeaveName);

// A sizing lasts only while its press does: once the capture went elsewhere or a cancel came,
// a move sizes nothing, held button or not (a plain move sized 60 to 110 before).
TEST_P(MGSizingLossTest, ASizingEndsWithItsPress) {
  Build();
  TPmInplaceEdit* editor = EditOn(a);
  ASSERT_NE(editor, nullptr);
  const TPoint edge = PressEdgeOf(b);
  MoveTo(TPoint{edge.X + 5, edge.Y}, true);
  ASSERT_EQ(b->Width(), 65);
  bool held = true;
  switch (GetParam()) {
    case TLoss::CaptureReleased: ReleaseCapture(); break;
    case TLoss::CaptureToTheEditor:
      // A press and its release on the editor, which takes the capture meanwhile.
      SendMessage(editor->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(2, 2));
      SendMessage(editor->Handle(), WM_LBUTTONUP, 0, MakeLParam(2, 2));
      break;
    case TLoss::WmCancelMode: SendMessage(grid->Handle(), WM_CANCELMODE, 0, 0); break;
    case TLoss::CmCancelMode: grid->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(editor)); break;
    case TLoss::NoButtonHeld: held = false; break;
  }
  MoveTo(TPoint{edge.X + 50, edge.Y}, held);
  EXPECT_EQ(grid->GridState(), TPmGridState::gsNormal);
  MoveTo(TPoint{edge.X + 60, edge.Y}, true);
  EXPECT_EQ(b->Width(), 65);
  driver->MouseUp(grid, TPoint{edge.X + 70, edge.Y});
  EXPECT_EQ(b->Width(), 65);
  EXPECT_EQ(Widths(), (std::vector<Integer>{50, 65, 70}));
}

INSTANTIATE_TEST_SUITE_P(Ways, MGSizingLossTest,
                         ::testing::Values(TLoss::CaptureReleased, TLoss::CaptureToTheEditor, TLoss::WmCancelMode,
                                           TLoss::CmCancelMode, TLoss::NoButtonHeld),
                         LossName);
