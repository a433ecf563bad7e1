// Keys and clicks of the platform grid that move through the rows and mark ranges from an
// anchor: one gesture gives one result, with or without a filter handler.
#include <gtest/gtest.h>

#include "SelectionFixture.h"

namespace {

class NavigationTest : public SelectionFixture, public ::testing::WithParamInterface<bool> {
 public:
  void SetUp() override {
    SelectionFixture::SetUp();
    MakeItems(GetParam());
  }
};

INSTANTIATE_TEST_SUITE_P(PlainAndFiltered, NavigationTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Filtered" : "Plain"; });

TEST_P(NavigationTest, ShiftArrowsMarkAndUnmarkFromTheAnchor) {
  GoTo(5);
  Key(VK_DOWN, ssShift, 3);
  EXPECT_EQ(Marked(), "05 06 07 08");
  EXPECT_EQ(Current(), "08");
  Key(VK_UP, ssShift);
  EXPECT_EQ(Marked(), "05 06 07");
  EXPECT_EQ(Current(), "07");
  // Back past the anchor: the rows above it take the anchor's mark, those below are cleared.
  Key(VK_UP, ssShift, 4);
  EXPECT_EQ(Marked(), "03 04 05");
  // A plain move ends the gesture; the next one starts on a marked row and clears.
  GoTo(4);
  Key(VK_DOWN, 0);
  Key(VK_UP, 0);
  Key(VK_DOWN, ssShift, 2);
  EXPECT_EQ(Marked(), "03");
  EXPECT_EQ(Current(), "06");
}

TEST_P(NavigationTest, JumpsStopAtTheEnds) {
  GoTo(3);
  Key(VK_HOME, ssShift);
  EXPECT_EQ(Marked(), "01 02 03");
  EXPECT_EQ(Current(), "01");
  sel->UnselectAll();
  GoTo(8);
  Key(VK_NEXT, ssShift);
  EXPECT_EQ(Marked(), "08 09 10");
  EXPECT_EQ(Current(), "10");
  Key(VK_HOME, 0);
  EXPECT_EQ(Current(), "01");
  Key(VK_END, 0);
  EXPECT_EQ(Current(), "10");
  Key(VK_PRIOR, 0);
  EXPECT_EQ(Current(), "01");
}

TEST_P(NavigationTest, ToggleGestures) {
  GoTo(3);
  Key(VK_DOWN, ssShift | ssCtrl);
  EXPECT_EQ(Marked(), "03");
  EXPECT_EQ(Current(), "04");
  Key(VK_DOWN, ssShift | ssCtrl);
  EXPECT_EQ(Marked(), "03 04");
  Key(VK_UP, ssShift | ssCtrl);
  EXPECT_EQ(Marked(), "03 04 05");
  EXPECT_EQ(Current(), "04");
  // Insert toggles and steps on; on the last row it toggles and stays.
  Key(VK_INSERT);
  EXPECT_EQ(Marked(), "03 05");
  EXPECT_EQ(Current(), "05");
  GoTo(10);
  Key(VK_INSERT);
  EXPECT_EQ(Marked(), "03 05 10");
  EXPECT_EQ(Current(), "10");
  // A Ctrl+Shift page toggles every row from the start to the end.
  GoTo(7);
  Key(VK_END, ssShift | ssCtrl);
  EXPECT_EQ(Marked(), "03 05 07 08 09");
}

TEST_P(NavigationTest, AllAndNoneAndBetweenMarks) {
  Key('A', ssCtrl);
  EXPECT_EQ(sel->SelectedRows()->Count(), 10);
  Key(VK_DELETE, ssCtrl);
  EXPECT_EQ(Marked(), "");
  Key(VK_INSERT, ssCtrl);
  EXPECT_EQ(sel->SelectedRows()->Count(), 10);
  Key('A', ssCtrl | ssShift);
  EXPECT_EQ(Marked(), "");
  sel->SelectRows(u"02;09");
  GoTo(5);
  Key(VK_DOWN, ssAlt);
  EXPECT_EQ(Current(), "09");
  Key(VK_UP, ssAlt);
  EXPECT_EQ(Current(), "02");
  // Without multi-select the keys mark nothing.
  sel->SetMultiSelect(false);
  Key('A', ssCtrl);
  Key(VK_INSERT);
  EXPECT_EQ(sel->SelectedRows()->Count(), 0);
}

TEST_P(NavigationTest, OnKeyDownIsCalledOnce) {
  struct TCounter {
    Integer Calls = 0;
    void Handler(TObject*, Word&, TShiftState) { ++Calls; }
  } counter;
  sel->OnKeyDown = TKeyEvent(&counter, &TCounter::Handler);
  Key(VK_DOWN);
  Key('X');  // not handled here: the base grid's turn, without the handler
  EXPECT_EQ(counter.Calls, 2);
  sel->OnKeyDown = nullptr;
}

TEST_P(NavigationTest, ShiftClickMarksTheRangeAsShiftArrowsDo) {
  driver->PumpUntilIdle();
  GoTo(2);
  const TRect target = sel->CellRect(1, sel->Row() + 3);
  sel->MouseDown(mbLeft, ssShift | ssLeft, target.Left + 2, target.Top + 2);
  EXPECT_EQ(Marked(), "02 03 04 05");
  EXPECT_EQ(Current(), "05");
}

TEST_P(NavigationTest, DownAppendsAtTheEndAndUpCancelsIt) {
  sel->SetDBOptions((sel->DBOptions() & ~DBGridOpt(dgRowSelect)) | DBGridOpt(dgEditing));
  ASSERT_TRUE(sel->DBOptions() & DBGridOpt(dgEditing));
  GoTo(10);
  Key(VK_DOWN);
  EXPECT_EQ(items->State(), dsInsert);
  Key(VK_UP);
  EXPECT_EQ(items->State(), dsBrowse);
  EXPECT_EQ(items->RecordCount(), 10);
}

}  // namespace
