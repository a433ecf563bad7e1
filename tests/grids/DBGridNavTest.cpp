// The data-aware grid's navigation: range selection with Shift, appending and cancelling at
// the end, Tab through the columns, deleting with its question, clicks, the wheel and the
// vertical bar's thumb.
#include "DBGridFixture.h"
#include "sys/os/Clock.h"
#include "sys/vcl/ctl/Dialogs.h"
#include "sys/vcl/win/Messages.h"
#include "sys/vcl/win/WinApi.h"

namespace {

// Routes the grid's message boxes to a recording provider that answers from a queue, and clicks
// cells by grid coordinates, where column 0 is the indicator and row 0 the titles.
class DBGridNavTest : public DBGridFixture {
 public:
  void SetUp() override {
    DBGridFixture::SetUp();
    previous = SetCommonDialogProvider(&boxes);
  }
  void TearDown() override {
    // The provider is a member of this fixture, so the earlier one must be back before the fixture
    // is destroyed, or the global pointer would dangle.
    SetCommonDialogProvider(previous);
    DBGridFixture::TearDown();
  }
  // The centre keeps a click clear of the cell's borders.
  TPoint CellCenter(Integer col, Integer row) {
    const TRect r = grid->CellRect(col, row);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  // Calls the mouse handlers directly instead of posting messages, then pumps so that the grid has
  // caught up before the caller checks it.
  void Click(Integer col, Integer row, TShiftState shift = 0) {
    const TPoint p = CellCenter(col, row);
    grid->MouseDown(mbLeft, shift, p.X, p.Y);
    grid->MouseUp(mbLeft, shift, p.X, p.Y);
    driver->PumpUntilIdle();
  }
  TRecordingDialogProvider boxes;
  ICommonDialogProvider* previous = nullptr;
};

TEST_F(DBGridNavTest, ShiftMovesSelectARangeAndGoBackTowardsTheAnchor) {
  MakeData(20);
  MakeGrid(400, 300, DBGridOpt(dgMultiSelect));
  // From record 1 this reaches id 5, which becomes the anchor of the range.
  ds->MoveBy(4);
  for (int i = 0; i < 3; ++i) driver->PressKey(VK_DOWN, ssShift);
  EXPECT_EQ(SelectedIds(), (std::vector<Integer>{5, 6, 7, 8}));
  driver->PressKey(VK_UP, ssShift);
  EXPECT_EQ(SelectedIds(), (std::vector<Integer>{5, 6, 7}));
  EXPECT_EQ(CurrentId(), 7);
  // Through the anchor and beyond: the rows above it join.
  for (int i = 0; i < 4; ++i) driver->PressKey(VK_UP, ssShift);
  // Four steps up from 7 end at 3: rows 7 and 6 leave the range, the anchor 5 stays, and 4 and 3
  // join.
  EXPECT_EQ(SelectedIds(), (std::vector<Integer>{3, 4, 5}));
  // Without Shift the move drops the selection and goes from 3 to 4.
  driver->PressKey(VK_DOWN);
  EXPECT_TRUE(SelectedIds().empty());
  EXPECT_EQ(CurrentId(), 4);
}

TEST_F(DBGridNavTest, DownAtTheEndAppendsAndUpCancelsTheUntouchedRecord) {
  MakeData(5);
  MakeGrid(400, 300);
  ds->Last();
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(ds->State(), dsInsert);
  // A second Down on the blank record does nothing.
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(ds->State(), dsInsert);
  driver->PressKey(VK_UP);
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RowCount(), 5);
  EXPECT_EQ(CurrentId(), 5);

  // Read-only: no append.
  grid->SetReadOnly(true);
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(ds->State(), dsBrowse);
  grid->SetReadOnly(false);

  // A click below the current row while a blank record is inserted lands on that record.
  ds->First();
  ds->Insert();
  driver->PumpUntilIdle();
  // The blank record takes row 1, so ids 1, 2 and 3 sit in rows 2, 3 and 4. Cancelling it shifts
  // the rows up, but the record seen under the mouse, id 3, must still be the one chosen.
  Click(1, 4);
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(CurrentId(), 3);
}

TEST_F(DBGridNavTest, TabWalksTheColumnsAndWrapsToTheNeighbouringRecords) {
  MakeData(5);
  MakeGrid(400, 300);
  ds->MoveBy(1);
  EXPECT_EQ(grid->Col(), 1);
  driver->PressKey(VK_TAB);
  driver->PressKey(VK_TAB);
  EXPECT_EQ(grid->Col(), 3);
  // Columns 1 to 3 hold data, so Tab on 3 wraps to column 1 of the next record, and Shift+Tab
  // undoes exactly that.
  driver->PressKey(VK_TAB);
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(CurrentId(), 3);
  driver->PressKey(VK_TAB, ssShift);
  EXPECT_EQ(grid->Col(), 3);
  EXPECT_EQ(CurrentId(), 2);

  // Home and End move between the first and last columns; Ctrl+End goes to the last record.
  driver->PressKey(VK_HOME);
  EXPECT_EQ(grid->Col(), 1);
  driver->PressKey(VK_END, ssCtrl);
  EXPECT_EQ(CurrentId(), 5);
}

TEST_F(DBGridNavTest, CtrlDeleteAsksAndDeletesTheSelectedRows) {
  MakeData(10);
  MakeGrid(400, 300, DBGridOpt(dgMultiSelect));
  struct Case {
    std::vector<Integer> marked;
    Integer answer;
    const char16_t* question;
    Integer rowsAfter;
  };
  // The cases share one data set, so the row counts carry over: 10 less 3 is 7, the cancelled
  // question keeps 7, and the last one leaves 6.
  for (const Case& c : {Case{{2, 4, 6}, IDOK, u"Delete all selected records?", 7},
                        Case{{}, IDCANCEL, u"Delete record?", 7}, Case{{}, IDOK, u"Delete record?", 6}}) {
    for (Integer id : c.marked) grid->SelectedRows()->SetSelected(Mark(id), true);
    // The answer has to be queued before the key, because the question is asked while the key is
    // handled.
    boxes.Answers.push_back(c.answer);
    const size_t asked = boxes.Requests.size();
    driver->PressKey(VK_DELETE, ssCtrl);
    // Must stop the test on failure, since back() on an empty list is undefined.
    ASSERT_EQ(boxes.Requests.size(), asked + 1);
    EXPECT_EQ(boxes.Requests.back().Text, c.question);
    EXPECT_EQ(boxes.Requests.back().Flags & MB_OKCANCEL, MB_OKCANCEL);
    EXPECT_EQ(ds->RowCount(), c.rowsAfter);
  }
  EXPECT_EQ(grid->SelectedRows()->Count(), 0);
  // Without the option nothing is asked.
  grid->SetDBOptions(grid->DBOptions() & ~DBGridOpt(dgConfirmDelete));
  driver->PressKey(VK_DELETE, ssCtrl);
  EXPECT_EQ(ds->RowCount(), 5);
  // Still the three questions from the loop.
  EXPECT_EQ(boxes.Requests.size(), 3u);
}

TEST_F(DBGridNavTest, ClicksMarkRowsAndTheWheelMovesTheRecord) {
  MakeData(10);
  MakeGrid(400, 300, DBGridOpt(dgMultiSelect));
  Click(1, 2);
  EXPECT_EQ(SelectedIds(), std::vector<Integer>{2});
  Click(1, 4, ssCtrl);
  Click(1, 5, ssCtrl);
  EXPECT_EQ(SelectedIds(), (std::vector<Integer>{2, 4, 5}));
  // Ctrl+click toggles: row 4 leaves the selection but still becomes the current record.
  Click(1, 4, ssCtrl);
  EXPECT_EQ(SelectedIds(), (std::vector<Integer>{2, 5}));
  EXPECT_EQ(CurrentId(), 4);
  // A plain click replaces the whole selection and also sets the column.
  Click(2, 3);
  EXPECT_EQ(SelectedIds(), std::vector<Integer>{3});
  EXPECT_EQ(grid->Col(), 2);

  EXPECT_TRUE(grid->DoMouseWheelDown(0, {}));
  EXPECT_EQ(CurrentId(), 4);
  EXPECT_TRUE(grid->DoMouseWheelUp(0, {}));
  EXPECT_TRUE(grid->DoMouseWheelUp(0, {}));
  EXPECT_EQ(CurrentId(), 2);
}

TEST_F(DBGridNavTest, EmptyOrClosedDataSetIgnoresKeysAndClicks) {
  MakeData(0);
  MakeGrid(400, 300, DBGridOpt(dgMultiSelect));
  for (Word key : {VK_DOWN, VK_UP, VK_TAB, VK_END, VK_NEXT}) driver->PressKey(key, ssShift);
  driver->PressKey(VK_DELETE, ssCtrl);
  Click(1, 1, ssCtrl);
  EXPECT_EQ(grid->SelectedRows()->Count(), 0);
  // Ctrl+Delete on an empty set must not even ask. No answer is queued here.
  EXPECT_TRUE(boxes.Requests.empty());
  ds->Close();
  for (Word key : {VK_DOWN, VK_INSERT, VK_HOME}) driver->PressKey(key);
  Click(1, 1);
  EXPECT_EQ(ds->State(), dsInactive);
}

TEST_F(DBGridNavTest, ThumbOfAnUnsequencedSetMovesOncePerGesture) {
  MakeData(100, New<TUnsequencedDataSet>(nullptr));
  MakeGrid(400, 200);
  const Integer page = grid->VisibleRowCount();
  // Puts the position into both the scroll info and the message's high word, so the two agree
  // whichever one the handler reads.
  auto thumb = [&](Integer pos) {
    SCROLLINFO si{};
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(grid->Handle(), SB_VERT, &si, false);
    SendMessage(grid->Handle(), WM_VSCROLL, static_cast<WPARAM>(SB_THUMBPOSITION | (pos << 16)), 0);
    driver->PumpUntilIdle();
  };
  // Moves the clock well on, so that the first thumb message counts as a new gesture.
  driver->AdvanceTime(5000);
  thumb(3);
  // Position 3 means one page forward here, not a place in the set, so a repeated message would
  // page again. The second call shows that it is ignored until the clock has moved on.
  EXPECT_EQ(CurrentId(), 1 + page);
  thumb(3);
  EXPECT_EQ(CurrentId(), 1 + page);
  driver->AdvanceTime(1001);
  thumb(3);
  EXPECT_EQ(CurrentId(), 1 + 2 * page);
  driver->AdvanceTime(1001);
  // Position 4 is the last of the five steps and goes straight to the last record.
  thumb(4);
  EXPECT_EQ(CurrentId(), 100);
  // Line steps leave the window.
  SendMessage(grid->Handle(), WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(CurrentId(), 1);
}

}  // namespace
