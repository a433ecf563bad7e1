// Windows at the ends of Integer, as a host, a stored placement or a pointer far off may put
// them: moved, sized, placed, maximized and restored, their geometry stays within Integer
// (each sum saturates) and they go on painting.
#include <functional>
#include <limits>
#include <string>

#include "FormsFixture.h"
#include "sys/vcl/ctl/ExtCtrls.h"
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
         // The control reads where the window lies in its parent, not the screen's cut.
         EXPECT_EQ(c->BoundsRect(), Rect(kHigh - 50, kHigh - 50, kHigh, kHigh));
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

// The control layer's sums at Integer's ends: a child of a parent placed far off (its screen
// offset saturates), and forms. Where the window can hold what was set, it reads back.
TEST_F(FarWindowsTest, ControlsPlacedSizedAlignedAndCentredAtIntegersEndsReadBack) {
  struct TFixture {
    TLogForm* form;
    TTestPanel* parent;  // at kLow + 1000 across, kHigh - 1000 down
    TTestPanel* child;
  };
  struct Case {
    const char* name;
    std::function<void(const TFixture&, Integer v)> run;
  };
  // The work area's far corner less a 400 x 300 form.
  const TPoint onWorkArea{work.Right - 400, work.Bottom - 300};
  auto centred = [&](const TFixture& x, Integer v, TPosition position, bool owned) {
    TLogForm* ref = New<TLogForm>();
    ref->SetBounds(v, v, 100, 100);
    auto* g = New<TLogForm>(owned ? ref : nullptr);
    g->SetBounds(0, 0, 400, 300);
    g->SetPosition(position);
    TCustomForm* main = Application()->MainForm();
    Application()->SetMainForm(owned ? x.form : ref);
    g->Show();
    Application()->SetMainForm(main);
    // Over a form far off: kept on the work area of the primary monitor.
    EXPECT_EQ(g->BoundsRect(), Bounds(v < 0 ? 0 : onWorkArea.X, v < 0 ? 0 : onWorkArea.Y, 400, 300));
    FreeObj(g);
    FreeObj(ref);
  };
  const Case cases[] = {
      {"SetBounds of a child and of a form",
       [](const TFixture& x, Integer v) {
         x.child->SetBounds(v, v, 100, 100);
         EXPECT_EQ(x.child->BoundsRect(), Bounds(v, v, 100, 100));
         x.form->SetBounds(v, v, 400, 300);
         EXPECT_EQ(x.form->BoundsRect(), Bounds(v, v, 400, 300));
       }},
      {"SetClientSize of a child and of a form",
       [](const TFixture& x, Integer v) {
         x.child->SetBounds(v, v, 100, 100);
         x.child->SetClientSize(60, 40);
         EXPECT_EQ(x.child->BoundsRect(), Bounds(v, v, 60, 40));
         const Integer frameW = x.form->Width() - x.form->ClientWidth();
         const Integer frameH = x.form->Height() - x.form->ClientHeight();
         x.form->SetBounds(v, v, 400, 300);
         x.form->SetClientSize(200, 100);
         EXPECT_EQ(x.form->BoundsRect(), Bounds(v, v, 200 + frameW, 100 + frameH));
       }},
      {"ClientToScreen and ScreenToClient with and without a window",
       [](const TFixture& x, Integer v) {
         x.child->SetBounds(v, v, 100, 100);
         auto* g = Add<TTestGraphic>(x.child, u"G", 5, 5);
         TPoint screen{6, 6};
         ClientToScreen(x.child->Handle(), &screen);
         EXPECT_EQ(x.child->ClientToScreen(TPoint{6, 6}), screen);
         EXPECT_EQ(g->ClientToScreen(TPoint{1, 1}), screen);
         TPoint back = screen;
         ScreenToClient(x.child->Handle(), &back);
         EXPECT_EQ(x.child->ScreenToClient(screen), back);
         x.form->SetBounds(v, v, 400, 300);
         EXPECT_EQ(x.form->ScreenToClient(x.form->ClientToScreen(TPoint{1, 1})),
                   v == kHigh ? TPoint(0, 0) : TPoint(1, 1));  // at the very end the client lies past it
       }},
      {"centred over the owner", [&](const TFixture& x, Integer v) { centred(x, v, poOwnerFormCenter, true); }},
      {"centred over the main form", [&](const TFixture& x, Integer v) { centred(x, v, poMainFormCenter, false); }},
      {"centred on the screen of the active form far off",
       [&](const TFixture& x, Integer v) {
         x.form->SetBounds(v, v, 400, 300);
         auto* g = New<TLogForm>();
         g->SetBounds(0, 0, 400, 300);
         g->SetPosition(poScreenCenter);
         g->Show();
         EXPECT_EQ(g->BoundsRect(), Bounds((1920 - 400) / 2, (1080 - 300) / 2, 400, 300));  // the primary
         FreeObj(g);
       }},
      {"aligned to the client with padding at the end",
       [](const TFixture& x, Integer v) {
         x.parent->Padding()->SetLeft(v), x.parent->Padding()->SetTop(v);
         x.parent->Padding()->SetRight(v), x.parent->Padding()->SetBottom(v);
         x.child->SetAlign(alClient);
         // Padding at the low end leaves all of Integer; at the high end, nothing.
         const Integer side = v < 0 ? kHigh : 0;
         EXPECT_EQ(x.child->BoundsRect(), Bounds(v, v, side, side));
       }},
      {"aligned right and bottom with margins at the end",
       [](const TFixture& x, Integer v) {
         x.child->SetBounds(0, 0, 30, 30);
         x.child->SetAlignWithMargins(true);
         TMargins* m = x.child->Margins();
         m->SetLeft(v), m->SetTop(v), m->SetRight(v), m->SetBottom(v);
         x.child->SetAlign(alRight);
         EXPECT_EQ(x.child->Top(), v);
         auto* other = Add<TTestPanel>(x.parent, u"Other", 0, 0);
         other->SetBounds(0, 0, 30, 30);
         other->SetAlignWithMargins(true);
         other->Margins()->Assign(m);
         other->SetAlign(alBottom);
         EXPECT_EQ(other->Left(), v);
       }},
      {"anchored to the far edges, or to none, as the parent grows",
       [](const TFixture& x, Integer v) {
         x.child->SetBounds(v, v, 100, 100);
         x.child->SetAnchors(TAnchors(1 << akRight | 1 << akBottom));
         auto* loose = Add<TTestPanel>(x.parent, u"Loose", 0, 0);
         loose->SetBounds(v, v, 100, 100);
         loose->SetAnchors(TAnchors(0));
         x.parent->SetBounds(x.parent->Left(), x.parent->Top(), 400, 300);  // 200 more each way
         EXPECT_EQ(TPoint(x.child->Left(), x.child->Top()), TPoint(SatAdd(v, 200), SatAdd(v, 200)));
         EXPECT_EQ(TPoint(loose->Left(), loose->Top()), TPoint(SatAdd(v, 100), SatAdd(v, 100)));
       }},
      {"a scroll box brings a child far off into view",
       [](const TFixture& x, Integer v) {
         auto* box = Add<TScrollBox>(x.parent, u"Box", 0, 0);
         box->SetBounds(0, 0, 150, 80);
         box->SetAutoScroll(true);
         auto* c = Add<TTestPanel>(box, u"Far", 0, 0);
         c->SetBounds(v, v, 100, 100);
         box->ScrollInView(c);
         SendMessage(box->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
         SendMessage(box->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
         SendMessage(box->Handle(), WM_HSCROLL, SB_PAGEDOWN, 0);
         if (v < 0) {
           EXPECT_EQ(c->BoundsRect(), Bounds(v, v, 100, 100));  // nothing lies above or left of the origin
         } else {
           EXPECT_EQ(c->BoundsRect().Bottom, box->ClientHeight());
           EXPECT_EQ(c->BoundsRect().Right, box->ClientWidth());
         }
       }},
  };
  for (const Case& c : cases)
    for (Integer v : {kLow, kHigh, kHigh - 50}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(v));
      TLogForm* f = New<TLogForm>();
      f->SetName(u"F");
      f->SetBounds(100, 100, 400, 300);
      f->SetPosition(poDesigned);
      auto* parent = Add<TTestPanel>(f, u"P", kLow + 1000, kHigh - 1000);
      auto* child = Add<TTestPanel>(parent, u"C", 10, 10);
      f->Show();
      PumpUntilIdle();
      c.run(TFixture{f, parent, child}, v);
      InvalidateRect(f->Handle(), nullptr, true);
      PumpUntilIdle();
      FreeObj(f);
    }
}

}  // namespace
