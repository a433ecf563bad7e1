// Forms shown maximized, minimized and restored: through WindowState, ShowWindow's commands,
// the caption's buttons and the window placement, on the headless platform (no window
// manager: the layer fills the work area itself).
#include <functional>

#include "FormsFixture.h"
#include "common/ScreenBackend.h"
#include "sys/vcl/ctl/Input.h"

namespace {

class ShowStateTest : public FormsFixture {
 protected:
  static TRect Bounds(TCustomForm* f) { return f->BoundsRect(); }
  static THeadlessWindow& Platform(TCustomForm* f) { return HeadlessCounters()->Windows[f->Handle()]; }
  const TRect design = Rect(100, 100, 500, 400);  // NewForm's bounds
  const TRect work = Rect(0, 0, 1920, 1040);      // the headless screen's
};

TEST_F(ShowStateTest, AFormMaximizedBeforeItShowsOpensOverTheWorkAreaAndRestoresToItsDesignBounds) {
  TLogForm* f = NewForm(u"F");
  f->SetWindowState(wsMaximized);
  EXPECT_EQ(Bounds(f), design);  // hidden: only remembered
  f->Show();
  PumpUntilIdle();
  EXPECT_EQ(Bounds(f), work);
  EXPECT_EQ(Platform(f).Bounds, work);  // what the platform shows
  EXPECT_TRUE(IsZoomed(f->Handle()));
  EXPECT_EQ(f->WindowState(), wsMaximized);
  // Its placement keeps the design bounds as the normal ones.
  WINDOWPLACEMENT wp;
  ASSERT_TRUE(GetWindowPlacement(f->Handle(), &wp));
  EXPECT_EQ(wp.showCmd, SW_SHOWMAXIMIZED);
  EXPECT_EQ(wp.rcNormalPosition, design);
  // The caption's restore button: back to the design bounds, and the state follows.
  SendMessage(f->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_EQ(Bounds(f), design);
  EXPECT_EQ(Platform(f).Bounds, design);
  EXPECT_FALSE(IsZoomed(f->Handle()));
  EXPECT_EQ(f->WindowState(), wsNormal);
  // Hidden and shown again maximized, then restored by WindowState.
  f->Hide();
  f->SetWindowState(wsMaximized);
  f->Show();
  EXPECT_EQ(Bounds(f), work);
  f->SetWindowState(wsNormal);
  EXPECT_EQ(Bounds(f), design);
  EXPECT_FALSE(IsZoomed(f->Handle()));
  FreeObj(f);
}

TEST_F(ShowStateTest, ShowWindowCommandsPutTheFormInTheirStateAndTheFormFollows) {
  struct Step {
    Integer cmd;
    TWindowState state;
    TRect bounds;
  };
  const struct {
    const char* name;
    TRect start;
    std::vector<Step> steps;
  } cases[] = {
      {"maximize, restore", design, {{SW_SHOWMAXIMIZED, wsMaximized, work}, {SW_RESTORE, wsNormal, design}}},
      {"SW_MAXIMIZE twice, SW_SHOWNORMAL",
       design,
       {{SW_MAXIMIZE, wsMaximized, work}, {SW_MAXIMIZE, wsMaximized, work}, {SW_SHOWNORMAL, wsNormal, design}}},
      // Minimized, a form keeps its place; restored from there it has its normal bounds.
      {"minimize, restore", design, {{SW_MINIMIZE, wsMinimized, design}, {SW_RESTORE, wsNormal, design}}},
      // Restored from the icon, a form minimized from maximized is maximized again.
      {"maximize, minimize, restore",
       design,
       {{SW_SHOWMAXIMIZED, wsMaximized, work},
        {SW_SHOWMINIMIZED, wsMinimized, work},
        {SW_RESTORE, wsMaximized, work},
        {SW_RESTORE, wsNormal, design}}},
      {"maximize, minimize, show normal",
       design,
       {{SW_SHOWMAXIMIZED, wsMaximized, work}, {SW_SHOWMINIMIZED, wsMinimized, work}, {SW_SHOWNORMAL, wsNormal, design}}},
      // Commands that keep the state, and one that restores without activating.
      {"SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE",
       design,
       {{SW_SHOWMAXIMIZED, wsMaximized, work},
        {SW_SHOW, wsMaximized, work},
        {SW_SHOWNA, wsMaximized, work},
        {SW_SHOWNOACTIVATE, wsNormal, design}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLogForm* f = NewForm(u"F");
    f->SetBoundsRect(c.start);
    f->Show();
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.cmd);
      EXPECT_TRUE(ShowWindow(f->Handle(), s.cmd));  // it was visible
      EXPECT_EQ(f->WindowState(), s.state);
      EXPECT_EQ(Bounds(f), s.bounds);
      EXPECT_EQ(IsZoomed(f->Handle()), s.state == wsMaximized);
      EXPECT_EQ(IsIconic(f->Handle()), s.state == wsMinimized);
      EXPECT_TRUE(f->Visible());
    }
    FreeObj(f);
  }
}

TEST_F(ShowStateTest, AHiddenFormShownThroughAStateCommandOpensInItAndTheFormTakesIt) {
  for (Integer cmd : {SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED}) {
    SCOPED_TRACE(cmd);
    TLogForm* f = NewForm(u"F");
    f->HandleNeeded();
    EXPECT_FALSE(ShowWindow(f->Handle(), cmd));
    EXPECT_TRUE(IsWindowVisible(f->Handle()));
    EXPECT_TRUE(Platform(f).Visible);
    const bool max = cmd == SW_SHOWMAXIMIZED;
    EXPECT_EQ(f->WindowState(), max ? wsMaximized : wsMinimized);
    EXPECT_EQ(Bounds(f), max ? work : design);
    EXPECT_EQ(Platform(f).State, max ? TNativeShowState::Maximized : TNativeShowState::Minimized);
    EXPECT_EQ(Platform(f).Iconifies, max ? 0 : 1);
    FreeObj(f);
  }
}

// Minimized from maximized, the placement says the form comes back maximized; the caption's
// restore and SW_RESTORE bring it back so, WindowState wsNormal to its normal bounds.
TEST_F(ShowStateTest, AFormMinimizedFromMaximizedIsRestoredMaximizedUnlessAskedForNormal) {
  const struct {
    const char* name;
    std::function<void(TCustomForm*)> restore;
    TWindowState state;
  } cases[] = {
      {"SC_RESTORE", [](TCustomForm* f) { SendMessage(f->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0); }, wsMaximized},
      {"SW_RESTORE", [](TCustomForm* f) { ShowWindow(f->Handle(), SW_RESTORE); }, wsMaximized},
      {"wsNormal", [](TCustomForm* f) { f->SetWindowState(wsNormal); }, wsNormal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLogForm* f = NewForm(u"F");
    f->Show();
    f->SetWindowState(wsMaximized);
    SendMessage(f->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(f->WindowState(), wsMinimized);
    WINDOWPLACEMENT wp;
    ASSERT_TRUE(GetWindowPlacement(f->Handle(), &wp));
    EXPECT_EQ(wp.showCmd, SW_SHOWMINIMIZED);
    EXPECT_EQ(wp.flags, WPF_RESTORETOMAXIMIZED);
    EXPECT_EQ(wp.rcNormalPosition, design);
    c.restore(f);
    EXPECT_EQ(f->WindowState(), c.state);
    EXPECT_EQ(IsZoomed(f->Handle()), c.state == wsMaximized);
    EXPECT_EQ(Bounds(f), c.state == wsMaximized ? work : design);
    ASSERT_TRUE(GetWindowPlacement(f->Handle(), &wp));
    EXPECT_EQ(wp.flags, 0u);
    EXPECT_EQ(wp.rcNormalPosition, design);
    // From there the caption's restore gives the normal bounds.
    SendMessage(f->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(f->WindowState(), wsNormal);
    EXPECT_EQ(Bounds(f), design);
    FreeObj(f);
  }
}

// A hidden form's placement tells the state it was in, and the restore its icon leads to.
TEST_F(ShowStateTest, AHiddenFormsPlacementTellsItsState) {
  const struct {
    std::vector<TWindowState> states;
    Integer showCmd;
    Cardinal flags;
  } cases[] = {
      {{}, SW_SHOWNORMAL, 0},
      {{wsMaximized}, SW_SHOWMAXIMIZED, 0},
      {{wsMinimized}, SW_SHOWMINIMIZED, 0},
      {{wsMaximized, wsMinimized}, SW_SHOWMINIMIZED, WPF_RESTORETOMAXIMIZED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.showCmd + static_cast<Integer>(c.flags) * 10);
    TLogForm* f = NewForm(u"F");
    f->HandleNeeded();
    WINDOWPLACEMENT wp;
    ASSERT_TRUE(GetWindowPlacement(f->Handle(), &wp));
    EXPECT_EQ(wp.showCmd, SW_SHOWNORMAL) << "never shown";
    f->Show();
    for (TWindowState s : c.states) f->SetWindowState(s);
    f->Hide();
    ASSERT_TRUE(GetWindowPlacement(f->Handle(), &wp));
    EXPECT_EQ(wp.showCmd, c.showCmd);
    EXPECT_EQ(wp.flags, c.flags);
    EXPECT_EQ(wp.rcNormalPosition, design);
    FreeObj(f);
  }
}

// A placement written minimized with the flag restores maximized; without it, to normal.
TEST_F(ShowStateTest, APlacementsRestoreToMaximizedFlagDecidesTheRestore) {
  for (Cardinal flags : {WPF_RESTORETOMAXIMIZED, 0u}) {
    SCOPED_TRACE(flags);
    TLogForm* f = NewForm(u"F");
    f->Show();
    WINDOWPLACEMENT wp;
    wp.flags = flags;
    wp.showCmd = SW_SHOWMINIMIZED;
    wp.rcNormalPosition = Rect(50, 60, 350, 260);
    ASSERT_TRUE(SetWindowPlacement(f->Handle(), &wp));
    EXPECT_EQ(f->WindowState(), wsMinimized);
    WINDOWPLACEMENT read;
    ASSERT_TRUE(GetWindowPlacement(f->Handle(), &read));
    EXPECT_EQ(read.flags, flags);
    ShowWindow(f->Handle(), SW_RESTORE);
    EXPECT_EQ(f->WindowState(), flags ? wsMaximized : wsNormal);
    EXPECT_EQ(Bounds(f), flags ? work : Rect(50, 60, 350, 260));
    FreeObj(f);
  }
}

// The layer filled the work area itself, so the manager knows no normal bounds: when it
// restores the window (from its icon, or outright) the layer puts the window back.
TEST_F(ShowStateTest, TheManagersRestoreAfterTheLayersOwnMaximizeKeepsTheNormalBounds) {
  const TRect normal = Rect(40, 30, 340, 230);
  for (bool minimizedFirst : {true, false}) {
    SCOPED_TRACE(minimizedFirst);
    TLogForm* f = NewForm(u"F");
    f->SetBoundsRect(normal);
    f->Show();
    f->SetWindowState(wsMaximized);
    if (minimizedFirst) f->SetWindowState(wsMinimized);
    InputRouter().StateEvent(f->Handle(), TNativeShowState::Normal);
    const TWindowState now = minimizedFirst ? wsMaximized : wsNormal;
    EXPECT_EQ(f->WindowState(), now);
    EXPECT_EQ(IsZoomed(f->Handle()), now == wsMaximized);
    EXPECT_EQ(Bounds(f), now == wsMaximized ? work : normal);
    WINDOWPLACEMENT wp;
    ASSERT_TRUE(GetWindowPlacement(f->Handle(), &wp));
    EXPECT_EQ(wp.rcNormalPosition, normal);
    SendMessage(f->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(f->WindowState(), wsNormal);
    EXPECT_EQ(Bounds(f), normal);
    FreeObj(f);
  }
}

// The work area of the monitor the form stands on.
TEST_F(ShowStateTest, AFormMaximizesOnItsOwnMonitor) {
  auto previous = SetGuiBackend(std::make_unique<TScreenBackend>(
      std::vector<TMonitorInfo>{{Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1040), true},
                                {Rect(1920, 0, 3200, 1024), Rect(1920, 0, 3200, 1000), false}},
      96));
  TLogForm* f = NewForm(u"F");
  f->SetBounds(2000, 100, 400, 300);
  f->SetWindowState(wsMaximized);
  f->Show();
  EXPECT_EQ(Bounds(f), Rect(1920, 0, 3200, 1000));
  f->SetWindowState(wsNormal);
  EXPECT_EQ(Bounds(f), Rect(2000, 100, 2400, 400));
  FreeObj(f);
  SetGuiBackend(std::move(previous));
}

// The placement's normal rectangle of a maximized form is where it restores to; a placement
// shown maximized maximizes the form, one shown normal restores it.
TEST_F(ShowStateTest, TheWindowPlacementKeepsTheNormalBoundsOfAMaximizedForm) {
  TLogForm* f = NewForm(u"F");
  f->Show();
  WINDOWPLACEMENT wp;
  wp.rcNormalPosition = Rect(50, 60, 350, 260);
  wp.showCmd = SW_SHOWMAXIMIZED;
  ASSERT_TRUE(SetWindowPlacement(f->Handle(), &wp));
  EXPECT_EQ(f->WindowState(), wsMaximized);
  EXPECT_EQ(Bounds(f), work);
  // A new normal rectangle while maximized stays put until the restore.
  wp.rcNormalPosition = Rect(70, 80, 370, 280);
  ASSERT_TRUE(SetWindowPlacement(f->Handle(), &wp));
  EXPECT_EQ(Bounds(f), work);
  WINDOWPLACEMENT read;
  ASSERT_TRUE(GetWindowPlacement(f->Handle(), &read));
  EXPECT_EQ(read.rcNormalPosition, Rect(70, 80, 370, 280));
  EXPECT_EQ(read.showCmd, SW_SHOWMAXIMIZED);
  wp.showCmd = SW_SHOWNORMAL;
  ASSERT_TRUE(SetWindowPlacement(f->Handle(), &wp));
  EXPECT_EQ(f->WindowState(), wsNormal);
  EXPECT_EQ(Bounds(f), Rect(70, 80, 370, 280));
  FreeObj(f);
}

}  // namespace
