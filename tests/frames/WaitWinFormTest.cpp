/*
 * Tests the board that shows a wait item's caption, text and progress in a single form. Show fills
 * the fixture's one item and hands it to the board, as a caller reporting progress would. Whether
 * the board painted is read from the message queue: a paint message still pending after a call
 * means that the call did not pump it. The fixture replaces the screen and the text measurer, so
 * sizes and positions do not depend on the machine.
 */
#include <gtest/gtest.h>

#include "common/ScreenBackend.h"
#include "frames/fWaitWin.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/gfx/TextMeasure.h"
#include "sys/vcl/testing/GuiDriver.h"
#include "sys/vcl/win/Messages.h"
#include "sys/vcl/win/WinApi.h"

namespace {
struct WaitWinFormTest : ::testing::Test {
  void SetUp() override {
    previous = SetGuiBackend(std::make_unique<TScreenBackend>(
        std::vector<TMonitorInfo>{{Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1040), true}}, 96));
    previousMeasurer = SetTextMeasurer(&measurer);
    driver = std::make_unique<TGuiDriver>();
    auto* b = New<TPmFormWaitWinBoard>();
    // Both members point to one object. board owns it, while formBoard gives access to Form(), so
    // formBoard is not to be used once the board is disposed.
    board = b;
    formBoard = b;
    item = NewOwned<TPmWaitWinItem>();
  }
  // The board goes first, and the pump then handles what its closing left in the queue. The driver
  // has to finish before the backend and the measurer it ran with are put back.
  void TearDown() override {
    DisposeWaitWinBoard(board);
    driver->PumpUntilIdle();
    driver->Finish();
    EXPECT_TRUE(driver->Failures().empty());
    driver.reset();
    SetTextMeasurer(previousMeasurer);
    SetGuiBackend(std::move(previous));
  }
  // The default maximum of -1 stands for an item without progress, which hides the bar.
  void Show(const String& caption, const String& text, Integer max = -1, Integer position = 0) {
    item->Caption = caption;
    item->Text = text;
    item->Max = max;
    item->Position = position;
    board->ShowItem(item.get());
  }
  // Looks without removing, so asking does not change the queue. It needs a living form for its
  // handle.
  bool Pending(UINT message) {
    MSG msg;
    return PeekMessage(&msg, formBoard->Form()->Handle(), message, message, PM_NOREMOVE);
  }
  std::unique_ptr<IGuiBackend> previous;
  TFixedTextMeasurer measurer;
  ITextMeasurer* previousMeasurer = nullptr;
  std::unique_ptr<TGuiDriver> driver;
  IPtr<IPmWaitWinBoard> board;
  TPmFormWaitWinBoard* formBoard = nullptr;
  TOwned<TPmWaitWinItem> item;
};

TPmFormWaitWinBoard* gHideBoard = nullptr;
// A plain function without an object of its own, hence the global pointer to the board.
void HideWhileShowing(void*, TObject*) { gHideBoard->HideItem(); }
}  // namespace

TEST_F(WaitWinFormTest, FormIsBuiltCentredAndAnUnchangedItemRepaintsNothing) {
  Show(u"C", u"T");
  TWaitWinForm* form = formBoard->Form();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Caption(), u"C");
  EXPECT_EQ(form->lblText->Caption(), u"T");
  EXPECT_EQ(form->ClientWidth(), 337);
  EXPECT_EQ(form->Left(), (1920 - form->Width()) / 2);
  EXPECT_EQ(form->barProgress->Height(), 16);
  EXPECT_TRUE(form->Visible());
  EXPECT_FALSE(Pending(WM_PAINT));  // painted at once

  // Makes a paint message pending by hand. Showing the same item must leave it there, and the
  // changed text afterwards must use it up.
  form->Invalidate();
  Show(u"C", u"T");  // nothing changed: no repaint, no pumping
  EXPECT_TRUE(Pending(WM_PAINT));
  Show(u"C", u"T2");
  EXPECT_FALSE(Pending(WM_PAINT));
}

TEST_F(WaitWinFormTest, TheBarTogglesTheHeightByTwentyFour) {
  Show(u"C", u"T");
  TWaitWinForm* form = formBoard->Form();
  const Integer without = form->Height();
  EXPECT_FALSE(form->barProgress->Visible());
  // A maximum of 10 shows the bar and adds 24 to the height. The later call without a maximum must
  // take exactly that off again, so repeated toggling cannot make the form grow.
  Show(u"C", u"T", 10, 3);
  EXPECT_TRUE(form->barProgress->Visible());
  EXPECT_EQ(form->Height(), without + 24);
  EXPECT_EQ(form->barProgress->Max(), 10);
  EXPECT_EQ(form->barProgress->Position(), 3);
  Show(u"C", u"T");
  EXPECT_EQ(form->Height(), without);
}

TEST_F(WaitWinFormTest, OnlyPaintMessagesArePumpedAndOthersStayQueued) {
  Show(u"C", u"T");
  HWND h = formBoard->Form()->Handle();
  // An unrelated message queued ahead of the paint. Handling it inside ShowItem would run other
  // code in the middle of the caller's work, so it has to wait for the normal loop.
  PostMessage(h, WM_USER + 5);
  formBoard->Form()->Invalidate();
  Show(u"C", u"T3");
  EXPECT_FALSE(Pending(WM_PAINT));
  EXPECT_TRUE(Pending(WM_USER + 5));
}

TEST_F(WaitWinFormTest, UserCloseFreesTheFormAndTheNextItemMakesANewOne) {
  Show(u"C", u"T");
  // The message is posted, so the form is still there until the driver pumps. HideItem at the end
  // frees the form without any pumping.
  PostMessage(formBoard->Form()->Handle(), WM_USER + 1);
  driver->PumpUntilIdle();
  EXPECT_EQ(formBoard->Form(), nullptr);
  Show(u"C", u"T");
  ASSERT_NE(formBoard->Form(), nullptr);
  EXPECT_TRUE(formBoard->Form()->Visible());
  board->HideItem();
  EXPECT_EQ(formBoard->Form(), nullptr);
}

TEST_F(WaitWinFormTest, AHideWhileTheFormIsBeingShownLeavesIt) {
  Show(u"C", u"T");
  board->HideItem();
  ASSERT_EQ(formBoard->Form(), nullptr);
  // The next form is made hidden: hide it from its own show handler.
  gHideBoard = formBoard;
  Show(u"C", u"T");
  TWaitWinForm* form = formBoard->Form();
  form->SetVisible(false);
  // The handler calls HideItem while Show is still running on this form. Freeing the form there
  // would pull it away beneath its own call, so the board must keep it, still visible.
  form->OnShow = TNotifyEvent(nullptr, &HideWhileShowing);
  form->Show();
  EXPECT_EQ(formBoard->Form(), form);
  EXPECT_TRUE(form->Visible());
}
