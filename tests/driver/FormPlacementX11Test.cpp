// A form placed by SetFormPlacement with the maximized state, on the X11 backend in this
// process: it opens over the screen, without a window manager (the layer fills it) and under
// the installed one (asked for it), and its caption's restore button gives the placed bounds.
#include <gtest/gtest.h>

#ifdef PM_TEST_XVFB
#include <filesystem>

#include "editors/uCtlFunc.h"
#include "sys/vcl/testing/GuiDriver.h"
#include "sys/vcl_x11/X11Fixture.h"

namespace {

class FormPlacementX11 : public X11BackendTest {};

TEST_F(FormPlacementX11, AFormPlacedMaximizedOpensOverTheScreenAndRestoresToThePlacedBounds) {
  for (bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "openbox" : "no manager");
    std::unique_ptr<TWindowManager> manager;
    if (managed) {
      manager = std::make_unique<TWindowManager>(xvfb->Name());
      if (!manager->Running()) continue;  // not installed
      ASSERT_TRUE(PumpUntil([&] { return peer->ManagerRunning(); }));
    }
    TForm* f = NewForm(u"Placed");
    SetFormPlacement(f, 30, 40, 300, 200, 3);
    EXPECT_EQ(f->WindowState(), wsMaximized);
    f->Show();
    const unsigned long xw = XWin(f);
    TXPeer::TPlace p;
    const TRect screen = Rect(0, 0, 1024, 768);
    EXPECT_TRUE(PumpUntil([&] {
      return peer->Viewable(xw) && peer->Place(xw, p) && Bounds(p.X, p.Y, p.Width, p.Height) == screen &&
             f->BoundsRect() == screen;
    })) << p.X << "," << p.Y << " " << p.Width << "x" << p.Height;
    EXPECT_EQ(f->WindowState(), wsMaximized);
    PumpFor(300);
    std::filesystem::create_directories(BinaryPath("test-artifacts"));
    peer->SavePicture(peer->Root(), 1024, 768,
                      BinaryPath(managed ? "test-artifacts/x11-placed-maximized-openbox.png"
                                         : "test-artifacts/x11-placed-maximized.png"));
    const TPoint restore = TGuiDriver::CaptionButtonAt(f, HTMAXBUTTON);
    peer->Click(restore.X, restore.Y);
    const TRect placed = Bounds(40, 30, 300, 200);
    EXPECT_TRUE(PumpUntil([&] {
      return peer->Place(xw, p) && Bounds(p.X, p.Y, p.Width, p.Height) == placed && f->WindowState() == wsNormal;
    })) << p.X << "," << p.Y << " " << p.Width << "x" << p.Height;
    EXPECT_EQ(f->BoundsRect(), placed);
    FreeObj(f);
  }
}

}  // namespace
#endif
