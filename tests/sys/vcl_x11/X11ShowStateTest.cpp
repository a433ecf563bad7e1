// Forms that open maximized or minimized on the X11 backend: without a window manager the
// layer fills the screen itself; a manager is asked as its own title buttons would ask it
// (_NET_WM_STATE, WM_CHANGE_STATE), and the form follows what the manager answers.
#include <filesystem>

#include "X11Fixture.h"
#include "sys/vcl/testing/GuiDriver.h"

namespace {

class X11ShowState : public X11BackendTest {
 protected:
  static TRect Place(unsigned long window, TXPeer& peer) {
    TXPeer::TPlace p;
    if (!peer.Place(window, p)) return TRect{};
    return Bounds(p.X, p.Y, p.Width, p.Height);
  }
  // The whole screen as a picture beside the test's other artifacts.
  void Picture(const char* name) {
    std::filesystem::create_directories(BinaryPath("test-artifacts"));
    peer->SavePicture(peer->Root(), 1024, 768, BinaryPath(std::string("test-artifacts/") + name + ".png"));
  }
  const TRect screen = Rect(0, 0, 1024, 768);  // the server's one screen, all work area
  const TRect design = Bounds(100, 80, 320, 200);  // NewForm's
};

// No manager: the layer fills the screen and gives the design bounds back, and the X window
// follows.
TEST_F(X11ShowState, WithoutAManagerAMaximizedFormFillsTheScreenAndRestoresByItsButton) {
  TForm* f = NewForm(u"Maximized");
  f->SetWindowState(wsMaximized);
  f->Show();
  const unsigned long xw = XWin(f);
  ASSERT_TRUE(PumpUntil([&] { return peer->Viewable(xw) && Place(xw, *peer) == screen; }));
  EXPECT_EQ(f->BoundsRect(), screen);
  EXPECT_EQ(f->WindowState(), wsMaximized);
  PumpFor(200);
  Picture("x11-maximized-no-manager");
  const TPoint restore = TGuiDriver::CaptionButtonAt(f, HTMAXBUTTON);
  peer->Click(restore.X, restore.Y);
  EXPECT_TRUE(PumpUntil([&] { return Place(xw, *peer) == design; }));
  EXPECT_EQ(f->BoundsRect(), design);
  EXPECT_EQ(f->WindowState(), wsNormal);
  PumpFor(200);
  Picture("x11-restored-no-manager");
  FreeObj(f);
}

// No manager to minimize a window: it stays as it is, and the form says what it is.
TEST_F(X11ShowState, WithoutAManagerARefusedMinimizeLeavesTheFormAsItsWindowIs) {
  struct TMinimizeOnClose {
    void Close(TObject*, TCloseAction& action) { action = caMinimize; }
  } onClose;
  const struct {
    const char* name;
    TWindowState from;
    bool byClose;
  } cases[] = {
      {"WindowState, normal", wsNormal, false},
      {"WindowState, maximized", wsMaximized, false},
      {"Close, normal", wsNormal, true},
      {"Close, maximized", wsMaximized, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TForm* f = NewForm(u"Refused");
    f->SetWindowState(c.from);
    f->Show();
    const unsigned long xw = XWin(f);
    ASSERT_TRUE(PumpUntil([&] { return peer->Viewable(xw); }));
    f->OnClose = TCloseEvent(&onClose, &TMinimizeOnClose::Close);
    if (c.byClose)
      f->Close();
    else
      f->SetWindowState(wsMinimized);
    PumpFor(100);
    EXPECT_EQ(f->WindowState(), c.from);
    EXPECT_FALSE(IsIconic(f->Handle()));
    EXPECT_EQ(IsZoomed(f->Handle()), c.from == wsMaximized);
    EXPECT_TRUE(peer->Viewable(xw));
    FreeObj(f);
  }
}

// A manager that lists no maximized states: the layer fills the screen itself, so the manager
// brings the window back from its icon unmaximized, and the layer maximizes it again, keeping
// the normal bounds for the restore.
TEST_F(X11ShowState, AManagersRestoreFromTheIconAfterTheLayersOwnMaximizeMaximizesAgain) {
  TForm* f = ShowMapped(u"Layer maximized");
  const unsigned long xw = XWin(f);
  f->SetWindowState(wsMaximized);
  ASSERT_TRUE(PumpUntil([&] { return Place(xw, *peer) == screen; }));
  peer->ActAsManager(true, {"_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"});
  const TPoint minimize = TGuiDriver::CaptionButtonAt(f, HTMINBUTTON);
  peer->Click(minimize.X, minimize.Y);
  unsigned long window = 0;
  long state = 0;
  ASSERT_TRUE(PumpUntil([&] { return peer->TakeChangeState(window, state); }));
  EXPECT_EQ(window, xw);
  EXPECT_EQ(state, 3);  // IconicState
  EXPECT_EQ(f->WindowState(), wsMinimized);
  WINDOWPLACEMENT wp;
  ASSERT_TRUE(GetWindowPlacement(f->Handle(), &wp));
  EXPECT_EQ(wp.flags, WPF_RESTORETOMAXIMIZED);
  // The manager iconifies it, and later brings it back (its task bar).
  peer->SetAtoms(xw, "_NET_WM_STATE", {"_NET_WM_STATE_HIDDEN"});
  PumpFor(200);
  EXPECT_EQ(f->WindowState(), wsMinimized);
  peer->SetAtoms(xw, "_NET_WM_STATE", {});
  ASSERT_TRUE(PumpUntil([&] { return f->WindowState() == wsMaximized; }));
  EXPECT_EQ(f->BoundsRect(), screen);
  ASSERT_TRUE(GetWindowPlacement(f->Handle(), &wp));
  EXPECT_EQ(wp.showCmd, SW_SHOWMAXIMIZED);
  EXPECT_EQ(wp.rcNormalPosition, design);
  const TPoint restore = TGuiDriver::CaptionButtonAt(f, HTMAXBUTTON);
  peer->Click(restore.X, restore.Y);
  EXPECT_TRUE(PumpUntil([&] { return f->WindowState() == wsNormal && f->BoundsRect() == design; }));
  FreeObj(f);
}

// What the manager did on its own holds when the form is hidden and shown again: it maps in
// the state the form reads.
TEST_F(X11ShowState, AFormHiddenAndShownAgainMapsInTheStateTheManagerGaveIt) {
  peer->ActAsManager(true, {"_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
  for (bool maximizedByManager : {true, false}) {
    SCOPED_TRACE(maximizedByManager);
    TForm* f = NewForm(u"Managed");
    if (!maximizedByManager) f->SetWindowState(wsMaximized);
    f->Show();
    const unsigned long xw = XWin(f);
    unsigned long asked = 0;
    ASSERT_TRUE(PumpUntil([&] { return peer->TakeMapRequest(asked); }));
    peer->Map(xw);
    ASSERT_TRUE(PumpUntil([&] { return peer->Viewable(xw); }));
    // The manager's own maximize or restore (a key of its own, a pager).
    if (maximizedByManager) {
      peer->SetAtoms(xw, "_NET_WM_STATE", {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
      peer->MoveResize(xw, 0, 0, 1024, 768);
    } else {
      peer->SetAtoms(xw, "_NET_WM_STATE", {});
      peer->MoveResize(xw, 100, 80, 320, 200);
    }
    const TWindowState given = maximizedByManager ? wsMaximized : wsNormal;
    ASSERT_TRUE(PumpUntil([&] { return f->WindowState() == given; }));
    f->Hide();
    f->Show();
    ASSERT_TRUE(PumpUntil([&] { return peer->TakeMapRequest(asked); }));
    EXPECT_EQ(asked, xw);
    const std::vector<std::string> opening = peer->AtomNames(xw, "_NET_WM_STATE");
    EXPECT_EQ(std::find(opening.begin(), opening.end(), "_NET_WM_STATE_MAXIMIZED_VERT") != opening.end(),
              maximizedByManager);
    EXPECT_EQ(std::find(opening.begin(), opening.end(), "_NET_WM_STATE_MAXIMIZED_HORZ") != opening.end(),
              maximizedByManager);
    EXPECT_EQ(f->WindowState(), given);
    FreeObj(f);
  }
}

// A manager that maximizes: told before the map by the state property, after it by a request;
// what it does on its own (its keys, a pager) the form follows, keeping its normal bounds.
TEST_F(X11ShowState, AManagerIsAskedAndTheFormFollowsItsAnswers) {
  peer->ActAsManager(true, {"_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
  TForm* f = NewForm(u"Managed");
  f->SetWindowState(wsMaximized);
  f->Show();
  const unsigned long xw = XWin(f);
  unsigned long asked = 0;
  ASSERT_TRUE(PumpUntil([&] { return peer->TakeMapRequest(asked); }));
  EXPECT_EQ(asked, xw);
  const std::vector<std::string> opening = peer->AtomNames(xw, "_NET_WM_STATE");
  EXPECT_NE(std::find(opening.begin(), opening.end(), "_NET_WM_STATE_MAXIMIZED_VERT"), opening.end());
  EXPECT_NE(std::find(opening.begin(), opening.end(), "_NET_WM_STATE_MAXIMIZED_HORZ"), opening.end());
  EXPECT_EQ(f->BoundsRect(), design);  // the manager places it, not the layer
  // The manager's answer: maximized, over the screen.
  peer->SetAtoms(xw, "_NET_WM_STATE", {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
  peer->MoveResize(xw, 0, 0, 1024, 768);
  peer->Map(xw);
  ASSERT_TRUE(PumpUntil([&] { return f->BoundsRect() == screen; }));
  EXPECT_EQ(f->WindowState(), wsMaximized);

  // Restored by the layer: the manager is asked to take the state off.
  ShowWindow(f->Handle(), SW_RESTORE);
  TXPeer::TRequest request;
  ASSERT_TRUE(PumpUntil([&] { return peer->TakeRequest("_NET_WM_STATE", request); }));
  EXPECT_EQ(request.Window, xw);
  EXPECT_EQ(request.Data[0], 0);  // remove
  EXPECT_EQ(static_cast<unsigned long>(request.Data[1]), peer->Atom("_NET_WM_STATE_MAXIMIZED_VERT"));
  EXPECT_EQ(static_cast<unsigned long>(request.Data[2]), peer->Atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
  EXPECT_EQ(f->WindowState(), wsNormal);
  EXPECT_EQ(f->BoundsRect(), design);
  // The manager restores it and later maximizes it on its own; the form keeps in step, and its
  // normal bounds stay the design ones.
  peer->SetAtoms(xw, "_NET_WM_STATE", {});
  peer->MoveResize(xw, 100, 80, 320, 200);
  PumpFor(200);
  peer->SetAtoms(xw, "_NET_WM_STATE", {"_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT"});
  peer->MoveResize(xw, 0, 0, 1024, 768);
  ASSERT_TRUE(PumpUntil([&] { return f->WindowState() == wsMaximized && f->BoundsRect() == screen; }));
  WINDOWPLACEMENT wp;
  ASSERT_TRUE(GetWindowPlacement(f->Handle(), &wp));
  EXPECT_EQ(wp.rcNormalPosition, design);
  peer->SetAtoms(xw, "_NET_WM_STATE", {});
  peer->MoveResize(xw, 100, 80, 320, 200);
  EXPECT_TRUE(PumpUntil([&] { return f->WindowState() == wsNormal && f->BoundsRect() == design; }));
  FreeObj(f);
}

// The installed manager (openbox): the form opens maximized over the screen, its caption's
// buttons restore, maximize and minimize it through the manager, and the manager's own
// maximize (asked as a pager would) reaches the form.
TEST_F(X11ShowState, UnderTheInstalledManagerAFormOpensMaximizedAndItsButtonsWork) {
  PM_UNDER_WINDOW_MANAGER();
  TForm* f = NewForm(u"Maximized");
  f->SetWindowState(wsMaximized);
  f->Show();
  const unsigned long xw = XWin(f);
  ASSERT_TRUE(PumpUntil([&] { return peer->Viewable(xw) && Place(xw, *peer) == screen && f->BoundsRect() == screen; }))
      << "at " << f->Left() << "," << f->Top() << " " << f->Width() << "x" << f->Height();
  EXPECT_EQ(f->WindowState(), wsMaximized);
  const std::vector<std::string> state = peer->AtomNames(xw, "_NET_WM_STATE");
  EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_MAXIMIZED_VERT"), state.end());
  PumpFor(300);
  Picture("x11-maximized-openbox");

  TPoint button = TGuiDriver::CaptionButtonAt(f, HTMAXBUTTON);
  peer->Click(button.X, button.Y);
  ASSERT_TRUE(PumpUntil([&] { return Place(xw, *peer) == design && f->WindowState() == wsNormal; }))
      << "at " << f->Left() << "," << f->Top() << " " << f->Width() << "x" << f->Height();
  EXPECT_EQ(f->BoundsRect(), design);
  PumpFor(300);
  Picture("x11-restored-openbox");

  button = TGuiDriver::CaptionButtonAt(f, HTMAXBUTTON);
  peer->Click(button.X, button.Y);
  EXPECT_TRUE(PumpUntil([&] { return Place(xw, *peer) == screen && f->BoundsRect() == screen; }));
  EXPECT_EQ(f->WindowState(), wsMaximized);

  button = TGuiDriver::CaptionButtonAt(f, HTMINBUTTON);
  peer->Click(button.X, button.Y);
  // Iconified, as the manager says (WM_STATE IconicState), then shown again.
  EXPECT_TRUE(PumpUntil([&] {
    const std::string icccm = peer->Property(xw, "WM_STATE");
    return !peer->Viewable(xw) && f->WindowState() == wsMinimized && icccm.size() >= sizeof(long) && icccm[0] == 3;
  }));
  PumpFor(300);
  Picture("x11-minimized-openbox");
  f->SetWindowState(wsNormal);
  EXPECT_TRUE(PumpUntil(
      [&] { return peer->Viewable(xw) && Place(xw, *peer) == design && f->WindowState() == wsNormal; }));
  EXPECT_EQ(f->BoundsRect(), design);

  peer->AskState(xw, true, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
  EXPECT_TRUE(PumpUntil([&] { return f->WindowState() == wsMaximized && f->BoundsRect() == screen; }));

  // Minimized from there and restored: maximized again, through the manager.
  button = TGuiDriver::CaptionButtonAt(f, HTMINBUTTON);
  peer->Click(button.X, button.Y);
  EXPECT_TRUE(PumpUntil([&] { return !peer->Viewable(xw) && f->WindowState() == wsMinimized; }));
  ShowWindow(f->Handle(), SW_RESTORE);
  EXPECT_TRUE(PumpUntil([&] {
    return peer->Viewable(xw) && Place(xw, *peer) == screen && f->WindowState() == wsMaximized &&
           f->BoundsRect() == screen;
  }));
  WINDOWPLACEMENT wp;
  ASSERT_TRUE(GetWindowPlacement(f->Handle(), &wp));
  EXPECT_EQ(wp.rcNormalPosition, design);
  FreeObj(f);
}

// Under the installed manager a form that does not size is maximized by the layer: minimized by
// its button and brought back by the manager (as a task bar asks), it is maximized again and
// restores to its design bounds.
TEST_F(X11ShowState, UnderTheInstalledManagerAFixedFormMinimizedFromMaximizedComesBackMaximized) {
  PM_UNDER_WINDOW_MANAGER();
  TForm* f = NewForm(u"Fixed");
  f->SetBorderStyle(bsSingle);
  f->SetWindowState(wsMaximized);
  f->Show();
  const unsigned long xw = XWin(f);
  ASSERT_TRUE(PumpUntil([&] { return peer->Viewable(xw) && f->BoundsRect() == screen; }))
      << "at " << f->Left() << "," << f->Top() << " " << f->Width() << "x" << f->Height();
  const TPoint minimize = TGuiDriver::CaptionButtonAt(f, HTMINBUTTON);
  peer->Click(minimize.X, minimize.Y);
  ASSERT_TRUE(PumpUntil([&] { return !peer->Viewable(xw) && f->WindowState() == wsMinimized; }));
  peer->Activate(xw);
  ASSERT_TRUE(PumpUntil([&] { return peer->Viewable(xw) && f->WindowState() == wsMaximized; }));
  EXPECT_EQ(f->BoundsRect(), screen);
  WINDOWPLACEMENT wp;
  ASSERT_TRUE(GetWindowPlacement(f->Handle(), &wp));
  EXPECT_EQ(wp.rcNormalPosition, design);
  PumpFor(300);
  Picture("x11-fixed-maximized-again-openbox");
  const TPoint restore = TGuiDriver::CaptionButtonAt(f, HTMAXBUTTON);
  peer->Click(restore.X, restore.Y);
  EXPECT_TRUE(PumpUntil([&] { return f->WindowState() == wsNormal && Place(xw, *peer) == design; }))
      << "at " << f->Left() << "," << f->Top() << " " << f->Width() << "x" << f->Height();
  EXPECT_EQ(f->BoundsRect(), design);
  FreeObj(f);
}

}  // namespace
