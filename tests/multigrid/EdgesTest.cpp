// The multi-column grid called at its edges: scrolls by any distance, and a current column
// that is not the grid's, or that was freed, or whose columns were rebuilt.
#include <climits>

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

}  // namespace
