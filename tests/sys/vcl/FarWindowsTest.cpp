// Windows at the ends of Integer, as a host, a stored placement or a pointer far off may put
// them: moved, sized, placed, maximized and restored, their geometry stays within Integer
// (each sum saturates) and they go on painting.
#include <functional>
#include <limits>

#include "FormsFixture.h"
#include "sys/vcl/ctl/Input.h"

namespace {

constexpr Integer kLow = std::numeric_limits<Integer>::min(), kHigh = std::numeric_limits<Integer>::max();

class FarWindowsTest : public FormsFixture {
 protected:
  const TRect work = Rect(0, 0, 1920, 1040);  // the headless screen's work area
};

TEST_F(FarWindowsTest, WindowsMovedSizedAndPlacedAtIntegersEndsStayWithinIt) {
  auto place = [](TCustomForm* f, UINT showCmd, Cardinal flags, const TRect& normal) {
    WINDOWPLACEMENT wp;
    wp.flags = flags;
    wp.showCmd = showCmd;
    wp.rcNormalPosition = normal;
    ASSERT_TRUE(SetWindowPlacement(f->Handle(), &wp));
  };
  auto normalOf = [](TCustomForm* f) {
    WINDOWPLACEMENT wp;
    GetWindowPlacement(f->Handle(), &wp);
    return wp.rcNormalPosition;
  };
  const TRect nearHigh = Rect(kHigh - 10, kHigh - 10, kHigh, kHigh);
  struct Case {
    const char* name;
    std::function<void(TLogForm*, TWinControl*)> run;
  };
  const Case cases[] = {
      {"a child's SetBounds at the low end",
       [&](TLogForm*, TWinControl* c) {
         c->SetBounds(kLow, kLow, 100, 100);
         EXPECT_EQ(c->BoundsRect(), Bounds(kLow, kLow, 100, 100));
         EXPECT_EQ(c->GetClientRect(), Rect(0, 0, 100, 100));
       }},
      {"a child's SetBounds at the high end: the window's far edges stop at it",
       [&](TLogForm*, TWinControl* c) {
         c->SetBounds(kHigh - 50, kHigh - 50, 100, 100);
         TRect screen;
         GetWindowRect(c->Handle(), &screen);
         EXPECT_EQ(screen, Rect(kHigh, kHigh, kHigh, kHigh));
         // Read back through the screen, which ends there too.
         EXPECT_GT(c->Left(), kHigh - 200);
         EXPECT_EQ(c->BoundsRect().Right, c->Left());
       }},
      {"a form's SetBounds at both ends",
       [&](TLogForm* f, TWinControl*) {
         f->SetBounds(kLow, kLow, 100, 100);
         EXPECT_EQ(f->BoundsRect(), Bounds(kLow, kLow, 100, 100));
         f->SetBounds(kHigh, kHigh, 100, 100);
         EXPECT_EQ(f->BoundsRect(), Rect(kHigh, kHigh, kHigh, kHigh));
       }},
      {"MoveWindow at the low end",
       [&](TLogForm*, TWinControl* c) {
         ASSERT_TRUE(MoveWindow(c->Handle(), kLow, kLow, 5, 5, true));
         TRect client;
         GetClientRect(c->Handle(), &client);
         EXPECT_EQ(client, Rect(0, 0, 5, 5));
         TPoint pt{1, 1};
         ClientToScreen(c->Handle(), &pt);
         ScreenToClient(c->Handle(), &pt);
         EXPECT_EQ(pt, TPoint(1, 1));
       }},
      {"a placement's normal rectangle across all of Integer",
       [&](TLogForm* f, TWinControl*) {
         place(f, SW_SHOWNORMAL, 0, Rect(kLow, 0, kHigh, 10));
         const TRect got = normalOf(f);
         EXPECT_EQ(got, Rect(kLow, 0, kLow + kHigh, 10));  // the widest a rectangle can be
         EXPECT_EQ(f->BoundsRect(), got);
       }},
      {"restored from minimized-from-maximized with the normal rectangle at the high end",
       [&](TLogForm* f, TWinControl*) {
         place(f, SW_SHOWMINIMIZED, WPF_RESTORETOMAXIMIZED, nearHigh);
         ShowWindow(f->Handle(), SW_RESTORE);
         EXPECT_EQ(f->WindowState(), wsMaximized);
         EXPECT_EQ(f->BoundsRect(), work);  // off every monitor: the primary one's
         SendMessage(f->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
         EXPECT_EQ(f->BoundsRect(), nearHigh);
       }},
      {"the manager's restore of a form the layer maximized, then minimized, normal at the high end",
       [&](TLogForm* f, TWinControl*) {
         f->SetWindowState(wsMaximized);
         f->SetWindowState(wsMinimized);
         place(f, SW_SHOWMINIMIZED, WPF_RESTORETOMAXIMIZED, nearHigh);
         InputRouter().StateEvent(f->Handle(), TNativeShowState::Normal);
         EXPECT_EQ(f->WindowState(), wsMaximized);
         EXPECT_EQ(f->BoundsRect(), work);
         EXPECT_EQ(normalOf(f), nearHigh);
       }},
      {"a caption dragged to pointers at both ends",
       [&](TLogForm* f, TWinControl*) {
         driver->MouseAt({300, 120}, WM_LBUTTONDOWN);
         driver->MouseAt({kLow, kLow}, WM_MOUSEMOVE);
         EXPECT_EQ(TPoint(f->Left(), f->Top()), TPoint(kLow, kLow));  // 100 + (kLow - 300)
         driver->MouseAt({kHigh, kHigh}, WM_MOUSEMOVE);
         EXPECT_EQ(TPoint(f->Left(), f->Top()), TPoint(kHigh - 200, kHigh - 20));
         driver->MouseAt({kHigh, kHigh}, WM_LBUTTONUP);
       }},
      {"a corner dragged to pointers at both ends: the size stays within the form's limits",
       [&](TLogForm* f, TWinControl*) {
         f->Constraints()->SetMaxWidth(600);
         f->Constraints()->SetMaxHeight(500);
         driver->MouseAt({497, 397}, WM_LBUTTONDOWN);
         // The far edge keeps its side of the fixed corner, at the largest size either way.
         driver->MouseAt({kLow, kLow}, WM_MOUSEMOVE);
         EXPECT_EQ(f->BoundsRect(), Bounds(100, 100, 600, 500));
         driver->MouseAt({kHigh, kHigh}, WM_MOUSEMOVE);
         driver->MouseAt({kHigh, kHigh}, WM_LBUTTONUP);
         EXPECT_EQ(f->BoundsRect(), Bounds(100, 100, 600, 500));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLogForm* f = New<TLogForm>();
    f->SetName(u"F");
    f->SetBounds(100, 100, 400, 300);
    f->SetPosition(poDesigned);
    auto* child = Add<TTestPanel>(f, u"P", 10, 10);
    f->Show();
    PumpUntilIdle();
    c.run(f, child);
    // What moved paints, and so does everything around it.
    InvalidateRect(f->Handle(), nullptr, true);
    PumpUntilIdle();
    FreeObj(f);
  }
}

}  // namespace
