// The multi-column grid called at its edges: scrolls by any distance, a current column that is
// not the grid's, or that was freed, or whose columns were rebuilt, and columns whose sizes,
// places and numbers lie at Integer's ends.
#include <climits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "MultiGridFixture.h"
#include "multigrid/uPmMultiGridEditor.h"
#include "sys/vcl/win/WinApi.h"

namespace {

class MGEdgesTest : public MultiGridFixture {
 public:
  void Build() {
    MakeData(12);
    MakeGrid();
    name = AddColumn(u"CName", 0, 0, 0, u"Name");
    amount = AddColumn(u"CAmount", 0, 0, 1, u"Amount");
    grid->SetFocus();
    driver->PumpUntilIdle();
  }
  // Wheel turns over the editor and the grid, with the repaints they cause.
  void Wheel() {
    if (grid->InplaceEdit()) driver->Wheel(grid->InplaceEdit(), -WHEEL_DELTA);
    driver->Wheel(grid, WHEEL_DELTA);
    driver->PumpUntilIdle();
  }
  TPmMultiGridColumn *name = nullptr, *amount = nullptr;
};

// Columns as wide or as high as Integer, or lying at its end, before a column of a second line.
struct TFarColumns {
  const char* Name;
  Integer NameWidth, AmountWidth, BornHeight;
};

void PrintTo(const TFarColumns& c, std::ostream* os) { *os << c.Name; }

class MGFarColumnsTest : public MGEdgesTest, public ::testing::WithParamInterface<TFarColumns> {
 public:
  void BuildFar() {
    Build();
    born = AddColumn(u"CBorn", 0, 1, 0, u"Born");
    name->SetHint(u"name");
    amount->SetHint(u"amount");
    born->SetHint(u"born");
    name->SetWidth(GetParam().NameWidth);
    amount->SetWidth(GetParam().AmountWidth);
    born->SetHeight(GetParam().BornHeight);
    // The editor on the last column clicked, so that each click lands on the grid.
    EditOn(born);
  }
  // A point inside the column's place in the display row, when the grid shows it.
  bool PlaceOf(TPmMultiGridCustomColumn* c, Integer ADisplayRow, TPoint& p) {
    const TRect row = grid->RowCellsRect(ADisplayRow);
    p = TPoint{SatAdd(row.Left, SatAdd(c->Left(), 2)), SatAdd(row.Top, SatAdd(c->Top(), 2))};
    return p.X < grid->ClientWidth() - 10 && p.Y < grid->ClientHeight();
  }
  TPmMultiGridColumn* born = nullptr;
};

TEST_F(MGEdgesTest, RowsScrollByAnyDistanceAndTurnRoundOnce) {
  Build();
  TPmActiveRows* rows = grid->ActiveRows();
  const Integer count = rows->RowsCount();
  ASSERT_GT(count, 2);
  for (Integer distance : {INT_MIN, INT_MIN + 1, -1000000007, -7, -1, 1, 5, INT_MAX}) {
    SCOPED_TRACE(distance);
    std::vector<TPmActiveRow*> before;
    for (Integer i = 0; i < count; ++i) before.push_back(rows->GetRows(i));
    grid->ScrollRows(distance);
    driver->PumpUntilIdle();
    ASSERT_EQ(rows->RowsCount(), count);
    // The rows turn round by the distance: down for a negative one, up for a positive one
    // (at most all of them).
    const Int64 shift = distance < 0 ? (-Int64{distance}) % count : count - std::min<Int64>(distance, count);
    for (Integer i = 0; i < count; ++i) EXPECT_EQ(rows->GetRows(static_cast<Integer>((i + shift) % count)), before[i]) << i;
  }
}

TEST_F(MGEdgesTest, AColumnTheGridDoesNotHoldIsIgnoredAndFreedWithoutHarm) {
  Build();
  EditOn(amount);
  ASSERT_EQ(grid->SelectedColumn(), amount);
  // One of another grid, one of no grid, one the visible-line filter took out.
  auto* other = New<TPmMultiGrid>(form);
  other->SetParent(form);
  auto* theirs = New<TPmMultiGridColumn>(form);
  other->AddColumn(theirs);
  auto* loose = New<TPmMultiGridColumn>(form);
  auto* lower = AddColumn(u"CLower", 0, 1, 0, u"Id");
  grid->SetVisibleLine(0);
  driver->PumpUntilIdle();
  ASSERT_EQ(grid->ColumnByName(u"CLower"), nullptr);
  EditOn(amount);
  for (TPmMultiGridCustomColumn* foreign : std::initializer_list<TPmMultiGridCustomColumn*>{theirs, loose, lower}) {
    grid->SetSelectedColumn(foreign);
    EXPECT_EQ(grid->SelectedColumn(), amount);
  }
  FreeAndNil(theirs);
  FreeAndNil(loose);
  FreeAndNil(lower);
  FreeAndNil(other);
  Wheel();
  EXPECT_EQ(grid->SelectedColumn(), amount);
}

TEST_F(MGEdgesTest, AFreedOrRebuiltCurrentColumnIsForgotten) {
  Build();
  EditOn(amount);
  ASSERT_EQ(grid->SelectedColumn(), amount);
  const auto* freed = amount;
  FreeAndNil(amount);
  Wheel();
  EXPECT_NE(grid->SelectedColumn(), freed);
  EXPECT_EQ(grid->SelectedColumn(), name);
  // The columns rebuilt: none of the old ones is current any more.
  EditOn(name);
  grid->ClearColums();
  name = nullptr;
  EXPECT_EQ(grid->SelectedColumn(), nullptr);
  Wheel();
  EXPECT_EQ(grid->SelectedColumn(), nullptr);
}

// A gap or a column as wide as Integer: painting, the editor's place and sizing by keys add
// to these edges without wrapping.
TEST_F(MGEdgesTest, FarGapsAndWidthsPaintAndSizeWithoutWrapping) {
  Build();
  for (Integer extreme : {INT_MAX, INT_MIN, INT_MAX - 1}) {
    SCOPED_TRACE(extreme);
    grid->SetGapSize(extreme);
    grid->Repaint();
    driver->PumpUntilIdle();
    grid->SetGapSize(12);
    name->SetWidth(extreme);
    grid->Repaint();
    EditOn(name);
    driver->PressKey(VK_RIGHT, ssShift | ssAlt);
    driver->PressKey(VK_LEFT, ssShift | ssAlt);
    driver->PumpUntilIdle();
    name->SetWidth(80);
  }
  grid->Repaint();
  EXPECT_EQ(name->Width(), 80);
}

// The header's hint and a click on the current row name the column at each place; finding it
// walks the columns before it, whose right and bottom edges lie beyond Integer's end.
TEST_P(MGFarColumnsTest, HintAndClickFindTheColumnAtEachPlace) {
  BuildFar();
  EXPECT_LE(grid->RowHeight(), kMaxWindowSide);
  Integer found = 0, clicked = 0;
  for (TPmMultiGridColumn* c : {name, amount, born}) {
    SCOPED_TRACE(std::string(c->Hint().begin(), c->Hint().end()));
    TPoint p;
    if (!PlaceOf(c, 0, p)) continue;
    ++found;
    SendMessage(grid->Handle(), WM_MOUSEMOVE, 0, MakeLParam(p.X, p.Y));
    EXPECT_EQ(grid->Hint(), c->Hint());
    if (!PlaceOf(c, grid->DisplayRow(grid->RowIndex()), p)) continue;
    driver->AdvanceTime(1000);
    driver->MouseDown(grid, p);
    driver->MouseUp(grid, p);
    EXPECT_EQ(grid->SelectedColumn(), c);
    ++clicked;
  }
  EXPECT_GE(found, 2);
  // The current row is in view unless the second line pushes it out.
  if (GetParam().BornHeight < grid->ClientHeight()) {
    EXPECT_GE(clicked, 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, MGFarColumnsTest,
    ::testing::Values(TFarColumns{"AmountAsWideAsInteger", 100, INT_MAX, 19},
                      TFarColumns{"AmountAtIntegersEnd", INT_MAX - 50, 100, 19},
                      TFarColumns{"BothAsWideAsInteger", INT_MAX, INT_MAX, 19},
                      TFarColumns{"SecondLineAsHighAsInteger", 100, 100, INT_MAX}),
    [](const auto& info) { return std::string(info.param.Name); });

// A column as wide as Integer whose edge a negative gap brings into view: a drag on it sizes
// from that width without the sum wrapping.
TEST_F(MGEdgesTest, DraggingTheEdgeOfAColumnAsWideAsInteger) {
  Build();
  grid->SetGapSize(INT_MIN);
  name->SetWidth(INT_MAX);
  driver->PumpUntilIdle();
  const Integer edge = SatAdd(grid->RowCellsRect(0).Left, INT_MAX);
  ASSERT_GT(edge, 0);
  const TPoint from{edge, 5};
  ASSERT_TRUE(grid->SizingHitTest(from.X, from.Y, false));
  // Past the edge first (the width stays at Integer's end), then back left of it.
  driver->Drag(grid, from, grid, TPoint{from.X - 4, from.Y});
  EXPECT_EQ(name->Width(), INT_MAX - 4);
  EXPECT_EQ(grid->GridState(), TPmGridState::gsNormal);
}

// Layout, line and order numbers at Integer's ends: the rebuild sorts them without wrapping and
// takes room only for the numbers in use (line and layout lists used to span every number up
// to the highest).
TEST_F(MGEdgesTest, LayoutLineAndOrderNumbersAtIntegersEnds) {
  Build();
  auto* born = AddColumn(u"CBorn", 0, 0, 0, u"Born");
  amount->SetLayout(INT_MIN);
  born->SetLayout(INT_MAX);
  EXPECT_EQ(grid->LayoutCount(), INT_MAX);
  ASSERT_NE(grid->GetLayouts(INT_MAX), nullptr);
  EXPECT_EQ(*grid->GetLayouts(INT_MAX), TPmMultiGrid::IPmColumnList{born});
  ASSERT_NE(grid->GetLayouts(1000), nullptr);
  EXPECT_TRUE(grid->GetLayouts(1000)->empty());
  // A negative layout joins layout 0, and sorts first.
  EXPECT_EQ(*grid->GetLayouts(0), (TPmMultiGrid::IPmColumnList{amount, name}));
  born->SetLayout(0);
  born->SetLine(INT_MAX);
  // Empty lines between add no separator to the places, but one each to the row's height.
  EXPECT_EQ(born->Top(), name->Height() + 1);
  EXPECT_EQ(grid->RowHeight(), kMaxWindowSide);
  name->SetOrder(INT_MAX);
  grid->InsertColumn(New<TPmMultiGridColumn>(form));
  EXPECT_EQ(name->Order(), INT_MAX);
  grid->Repaint();
  Wheel();
}

}  // namespace
