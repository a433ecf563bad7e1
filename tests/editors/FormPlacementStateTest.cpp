// Forms placed by SetFormPlacement with a maximized state (3), or too large for the work area,
// open maximized, and restoring them gives the placed bounds.
#include "EditorsFixture.h"
#include "editors/uCtlFunc.h"
#include "sys/vcl/ctl/Input.h"

namespace {

class FormPlacementState : public EditorsFixture {
 protected:
  TForm* Placed(const TRect& r, Integer state, bool shownFirst) {
    TForm* f = New<TForm>(form);
    f->SetPosition(poDesigned);
    f->SetBounds(10, 10, 200, 100);
    if (shownFirst) f->Show();
    SetFormPlacement(f, r.Top, r.Left, r.Width(), r.Height(), state);
    return f;
  }
  const TRect work = Rect(0, 0, 1920, 1040);
};

TEST_F(FormPlacementState, AFormPlacedMaximizedOpensSoAndRestoresToThePlacedBounds) {
  const struct {
    const char* name;
    TRect placed;
    Integer state;
    bool shownFirst;
    TRect normal;  // where the restore puts it
  } cases[] = {
      {"hidden, state 3", Rect(40, 30, 340, 230), 3, false, Rect(40, 30, 340, 230)},
      {"shown, state 3", Rect(40, 30, 340, 230), 3, true, Rect(40, 30, 340, 230)},
      // Wider than the work area: maximized, its left edge pulled back onto the area's right.
      {"hidden, too wide", Rect(0, 30, 2020, 230), 1, false, Rect(-100, 30, 1920, 230)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TForm* f = Placed(c.placed, c.state, c.shownFirst);
    EXPECT_EQ(f->WindowState(), wsMaximized);
    f->Show();
    driver->PumpUntilIdle();
    EXPECT_EQ(f->WindowState(), wsMaximized);
    EXPECT_EQ(f->BoundsRect(), work);
    EXPECT_TRUE(IsZoomed(f->Handle()));
    // Its placement reads back the placed bounds and the maximized state.
    Integer top, left, width, height, state;
    GetFormPlacement(f, top, left, width, height, state);
    EXPECT_EQ(Rect(left, top, left + width, top + height), c.normal);
    EXPECT_EQ(state, 3);
    driver->ClickCaptionButton(f, HTMAXBUTTON);
    EXPECT_EQ(f->WindowState(), wsNormal);
    EXPECT_EQ(f->BoundsRect(), c.normal);
    FreeObj(f);
  }
}

TEST_F(FormPlacementState, AShownFormKeepsItsMaximizedStateAndAMinimizedOneIsRestored) {
  TForm* f = Placed(Rect(40, 30, 340, 230), 3, true);
  SetFormPlacement(f, 50, 60, 300, 200, 1);  // maximized it stays, with new normal bounds
  EXPECT_EQ(f->WindowState(), wsMaximized);
  EXPECT_EQ(f->BoundsRect(), work);
  f->SetWindowState(wsMinimized);
  ASSERT_EQ(f->WindowState(), wsMinimized);
  SetFormPlacement(f, 50, 60, 300, 200, 2);  // a minimized command shows it normal
  EXPECT_EQ(f->WindowState(), wsNormal);
  EXPECT_EQ(f->BoundsRect(), Rect(60, 50, 360, 250));
  FreeObj(f);
}

}  // namespace
