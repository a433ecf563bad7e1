// A form with the platform grid and its record info panel: rows marked by the user with
// Shift+Down and a Ctrl+click, read back, and the picture with the marks and their count.
#include <gtest/gtest.h>

#include "SelectionFixture.h"
#include "common/GoldenPng.h"
#include "dbgrids/uPmInfoGridPanel.h"
#include "editors/uPmLabel.h"
#include "sys/vcl/ctl/Input.h"

namespace {

class SelectionFormTest : public SelectionFixture {
 public:
  SelectionFormTest() { realGlyphs = true; }
};

TEST_F(SelectionFormTest, MarkedByKeysAndCtrlClickWithTheirCount) {
  TStyleManager::SetSystemStyleEnabled(true);
  form->SetBounds(100, 100, 300, 360);
  MakeItems(false, 8);
  sel->SetBounds(0, 0, 300, 270);
  auto* code = static_cast<TPmColumn*>(sel->Columns()->Add());
  code->SetFieldName(u"Code");
  code->SetWidth(120);
  TPmInfoGridPanel* panel = New<TPmInfoGridPanel>(form);
  panel->SetParent(form);
  panel->SetTop(280);
  sel->SetInfoGridPanel(panel);
  sel->SetFocus();
  driver->PumpUntilIdle();
  driver->PressKey(VK_DOWN, ssShift);
  driver->PressKey(VK_DOWN, ssShift);
  EXPECT_EQ(Marked(), "01 02 03");
  // Ctrl held while the sixth row is clicked.
  const TRect cell = sel->CellRect(1, sel->TitleOffset() + 5);
  ASSERT_EQ(sel->MouseCoord(cell.Left + 5, cell.Top + 3).Y, sel->TitleOffset() + 5);
  const TPoint at = sel->ClientToScreen(TPoint{cell.Left + 5, cell.Top + 3});
  InputRouter().KeyEvent(0, WM_KEYDOWN, VK_CONTROL, 0, String());
  InputRouter().MouseEvent(form->Handle(), WM_LBUTTONDOWN, at, MK_LBUTTON | MK_CONTROL);
  InputRouter().MouseEvent(form->Handle(), WM_LBUTTONUP, at, MK_CONTROL);
  InputRouter().KeyEvent(0, WM_KEYUP, VK_CONTROL, 0, String());
  driver->PumpUntilIdle();
  EXPECT_EQ(Current(), "06");
  TOwned<TStringList> ids(New<TStringList>());
  sel->FillSortedStringsFromSelectedRows(ids.get());
  EXPECT_EQ(ids->CommaText(), u"01,02,03,06");
  EXPECT_EQ(panel->SelectedLabel()->Caption(), u"4 ");
  driver->Snapshot(form, u"dbgrids-marked");
  CheckGoldenPng(BinaryPath("test-artifacts/dbgrids-marked.png"), TestsSourcePath("dbgrids/golden/marked.png"));
}

}  // namespace
