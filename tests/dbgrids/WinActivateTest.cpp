// The spreadsheet program's window brought forward after an export: found by its title,
// restored from its icon as the window itself would be.
#include "DBGridsFixture.h"
#include "dbgrids/uPmDBGridExport.h"
#include "sys/vcl/win/WinApi.h"

namespace {

class WinActivateTest : public DBGridsFixture {};

TEST_F(WinActivateTest, AnIconicWindowComesBackInTheStateItWasMinimizedFrom) {
  form->SetCaption(u"Sešit3 - Excel");
  const HWND h = form->Handle();
  for (bool maximized : {true, false}) {
    SCOPED_TRACE(maximized);
    ShowWindow(h, maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    ShowWindow(h, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(h));
    EXPECT_TRUE(WinActivate(u"Sešit3 - Excel"));  // it was shown
    EXPECT_FALSE(IsIconic(h));
    EXPECT_EQ(IsZoomed(h), maximized);
    EXPECT_EQ(form->WindowState(), maximized ? wsMaximized : wsNormal);
  }
  ShowWindow(h, SW_SHOWNORMAL);
}

}  // namespace
