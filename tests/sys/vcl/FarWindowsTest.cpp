// Windows at the ends of Integer, as a host, a stored placement or a pointer far off may put
// them: moved, sized, placed, maximized and restored, their geometry stays within Integer
// (each sum saturates) and they go on painting.
#include <cairo.h>

#include <functional>
#include <limits>
#include <string>

#include "FormsFixture.h"
#include "Golden.h"
#include "common/ScreenBackend.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/win/Messages.h"

namespace {

constexpr Integer kLow = std::numeric_limits<Integer>::min(), kHigh = std::numeric_limits<Integer>::max();

class FarWindowsTest : public FormsFixture {
 protected:
  const TRect work = Rect(0, 0, 1920, 1040);  // the headless screen's work area
  // One case on a fresh form "F" at 100, 100, 400 x 300 with a panel "P" at 10, 10 (and what
  // `build` puts in it), shown; afterwards all of it paints again (what moved, and everything
  // around it) and the form goes.
  void OnShownForm(const std::function<void(TLogForm*, TTestPanel*)>& run,
                   const std::function<TTestPanel*(TLogForm*)>& build = nullptr) {
    TLogForm* f = New<TLogForm>();
    f->SetName(u"F");
    f->SetBounds(100, 100, 400, 300);
    f->SetPosition(poDesigned);
    TTestPanel* panel = build ? build(f) : Add<TTestPanel>(f, u"P", 10, 10);
    f->Show();
    PumpUntilIdle();
    run(f, panel);
    InvalidateRect(f->Handle(), nullptr, true);
    PumpUntilIdle();
    FreeObj(f);
  }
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
    OnShownForm(c.run);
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
      TTestPanel* child = nullptr;
      OnShownForm([&](TLogForm* f, TTestPanel* parent) { c.run(TFixture{f, parent, child}, v); },
                  [&](TLogForm* f) {
                    auto* parent = Add<TTestPanel>(f, u"P", kLow + 1000, kHigh - 1000);
                    child = Add<TTestPanel>(parent, u"C", 10, 10);
                    return parent;
                  });
    }
}

// Points a long way from their window, and windows a long way from their parent: each
// difference between them saturates (a far pointer, a far form, a far child, the driver's own
// sums) and the window layer answers as for any point off the window.
TEST_F(FarWindowsTest, PointsAndChildrenFarFromTheirWindowMapWithoutWrapping) {
  struct TFixture {
    TLogForm* form;
    TTestPanel* panel;  // at 10, 10 in the form
    TGuiDriver* driver;
  };
  struct Case {
    const char* name;
    std::function<void(const TFixture&, Integer v)> run;
  };
  const Case cases[] = {
      {"the frame's hit test of a form far off, at points on either side of it",
       [](const TFixture& x, Integer v) {
         x.form->SetBounds(v, v, 400, 300);
         for (TPoint p : {TPoint{-10, -10}, TPoint{10, 10}})
           EXPECT_EQ(SendMessage(x.form->Handle(), WM_NCHITTEST, 0, MakeLParam(p.X, p.Y)), HTNOWHERE);
       }},
      {"a scroll bar's thumb held while its form goes far off and the pointer to either end",
       [](const TFixture& x, Integer v) {
         const HWND bar = x.panel->Handle();
         ShowScrollBar(bar, SB_VERT, true);
         SCROLLINFO si;
         si.fMask = SIF_RANGE | SIF_PAGE;
         si.nMin = 0, si.nMax = 100, si.nPage = 10;
         SetScrollInfo(bar, SB_VERT, &si, true);
         SCROLLBARINFO info;
         ASSERT_TRUE(GetScrollBarInfo(bar, OBJID_VSCROLL, &info));
         const TPoint thumb{(info.rcScrollBar.Left + info.rcScrollBar.Right) / 2,
                            info.rcScrollBar.Top + (info.xyThumbTop + info.xyThumbBottom) / 2};
         x.driver->MouseAt(thumb, WM_LBUTTONDOWN);
         x.form->SetBounds(v, v, 400, 300);
         auto trackPos = [&] {
           si.fMask = SIF_TRACKPOS;
           GetScrollInfo(bar, SB_VERT, &si);
           return si.nTrackPos;
         };
         x.driver->MouseAt({kLow, kLow}, WM_MOUSEMOVE);
         EXPECT_EQ(trackPos(), 0);
         x.driver->MouseAt({kHigh, kHigh}, WM_MOUSEMOVE);
         // The last page's first position; at the high end the bar lies at Integer's end
         // itself, where no pointer gets below its top.
         EXPECT_EQ(trackPos(), v == kLow ? 91 : 0);
         x.driver->MouseAt({kHigh, kHigh}, WM_LBUTTONUP);
       }},
      {"a child moved far off in a parent that paints under its children (as a grid under its editor)",
       [](const TFixture& x, Integer v) {
         auto* under = Add<TTestEdit>(x.panel, u"Under", 0, 0);
         auto* editor = Add<TTestEdit>(under, u"Editor", 0, 0);
         ASSERT_FALSE(GetWindowLong(under->Handle(), GWL_STYLE) & WS_CLIPCHILDREN);
         for (TPoint at : {TPoint{v, 0}, TPoint{0, v}, TPoint{v, v}}) {
           editor->SetBounds(at.X, at.Y, 60, 18);
           InvalidateRect(under->Handle(), nullptr, true);
           UpdateWindow(under->Handle());
           EXPECT_EQ(editor->Left(), at.X);
         }
       }},
      {"the driver clicks and drags a windowless control far off",
       [](const TFixture& x, Integer v) {
         auto* g = Add<TTestGraphic>(x.panel, u"G", 0, 0);
         g->SetBounds(v, v, 40, 40);
         gLog.clear();
         x.driver->Click(g);
         x.driver->Drag(g, TPoint{kHigh, kHigh}, g, TPoint{kLow, kLow});
         EXPECT_EQ(gLog, std::vector<String>{});  // no pointer reaches a place so far off
         const TRect shown = x.driver->ScreenBounds(g);
         EXPECT_EQ(shown.Width(), v == kLow ? 40 : 0);  // the far end cuts it
       }},
      {"the driver looks for a caption button of a form far off",
       [](const TFixture& x, Integer v) {
         x.form->SetBounds(v, v, 400, 300);
         // A mouse message carries 16 bits a coordinate: no click reaches a form so far.
         EXPECT_THROW(x.driver->ClickCaptionButton(x.form, HTCLOSE), EGuiDriverError);
       }},
  };
  for (const Case& c : cases)
    for (Integer v : {kLow, kHigh, kHigh - 50}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(v));
      OnShownForm([&](TLogForm* f, TTestPanel* panel) { c.run(TFixture{f, panel, driver.get()}, v); });
    }
}

// A person sizing a window again and again, moving it aside in between, grows it no further
// than the screen (all the monitors together) and its sizing frame, the platform's default.
TEST_F(FarWindowsTest, SizingDragsStopAtTheLargestSizeTheScreensAllow) {
  struct Layout {
    const char* name;
    std::vector<TMonitorInfo> monitors;
    TPoint largest;  // the screens' union and an 8-pixel frame each side
  };
  const Layout layouts[] = {
      {"one monitor", {{Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1040), true}}, {1936, 1096}},
      {"two side by side",
       {{Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1040), true}, {Rect(1920, 0, 3200, 1024), Rect(1920, 0, 3200, 1000), false}},
       {3216, 1096}},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    auto previous = SetGuiBackend(std::make_unique<TScreenBackend>(l.monitors, 96));
    const TPoint screenEnd{l.monitors.back().Bounds.Right - 1, 1079};
    TLogForm* f = NewForm(u"F");
    f->SetBounds(100, 100, 400, 300);
    f->SetPosition(poDesigned);
    f->Show();
    PumpUntilIdle();
    auto drag = [&](TPoint from, TPoint to) {
      driver->MouseAt(from, WM_LBUTTONDOWN);
      driver->MouseAt(to, WM_MOUSEMOVE);
      driver->MouseAt(to, WM_LBUTTONUP);
    };
    for (int round = 0; round < 4; ++round) {
      // The caption taken by its right part to the screen's left edge, then the lower right
      // corner, now near that edge, to the screen's far corner.
      drag({f->Left() + f->Width() - 100, f->Top() + 10}, {10, f->Top() + 10});
      ASSERT_EQ(f->Left() + f->Width(), 110);
      drag({f->Left() + f->Width() - 3, f->Top() + f->Height() - 3}, screenEnd);
    }
    EXPECT_EQ(f->Width(), l.largest.X);
    EXPECT_EQ(f->Height(), 1082 - 100);  // the pointer stays on the screen: the bottom edge follows it
    // A pointer past the screens (the headless driver's may go anywhere) sizes no further.
    drag({f->Left() + f->Width() - 3, f->Top() + f->Height() - 3}, {kHigh, kHigh});
    EXPECT_EQ(TPoint(f->Width(), f->Height()), l.largest);
    // Larger by code, as a program may set it: a drag of its top left corner brings it to the
    // limit, the lower right corner staying.
    f->SetBounds(0, 0, 5000, 3000);
    drag({2, 2}, {3, 3});
    EXPECT_EQ(f->BoundsRect(), Rect(5000 - l.largest.X, 3000 - l.largest.Y, 5000, 3000));
    FreeObj(f);
    SetGuiBackend(std::move(previous));
  }
}

// A window as large as a window may be: its surface takes no more memory than a budget (the
// window's top left part), and whatever paints at or past its end writes only inside it.
TEST_F(FarWindowsTest, AWindowAsLargeAsItMayBeGetsABoundedSurfaceAndPaintsOnlyInsideIt) {
  TLogForm* f = New<TLogForm>();
  f->SetName(u"F");
  f->SetPosition(poDesigned);
  f->SetBounds(0, 0, kMaxWindowSide, kMaxWindowSide);
  auto* corner = Add<TTestPanel>(f, u"Corner", 0, 0);
  f->Show();
  PumpUntilIdle();
  cairo_surface_t* s = GetWindowSurface(f->Handle());
  ASSERT_NE(s, nullptr);
  const Integer w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  EXPECT_LE(Int64{w} * h, Int64{1} << 26);  // 256 MiB
  EXPECT_GE(std::min(w, h), 4096);  // still more than any one screen shows
  // Controls across the surface's end, at the window's end and past Integer's: each paints
  // what lies on the surface and nothing beyond (the sanitizer watches the pixels' memory).
  TRect client;
  GetClientRect(f->Handle(), &client);
  TPoint origin{0, 0};
  ClientToScreen(f->Handle(), &origin);
  const TPoint surfaceEnd{w - origin.X, h - origin.Y};  // the surface's end in client coordinates
  corner->SetColor(clRed);
  for (const TRect& r : {Bounds(surfaceEnd.X - 20, surfaceEnd.Y - 20, 100, 100),
                         Bounds(client.Right - 20, client.Bottom - 20, 100, 100),
                         Bounds(kHigh - 20, kHigh - 20, 100, 100)}) {
    SCOPED_TRACE(testing::Message() << r.Left << "," << r.Top);
    corner->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    PumpUntilIdle();
  }
  corner->SetBounds(surfaceEnd.X - 20, surfaceEnd.Y - 20, 100, 100);
  PumpUntilIdle();
  EXPECT_EQ(PixelOf(s, w - 1, h - 1), RGB(255, 0, 0));  // its visible part
  EXPECT_EQ(PixelOf(s, w - 20, h - 20), RGB(255, 0, 0));
  EXPECT_NE(PixelOf(s, w - 21, h - 21), RGB(255, 0, 0));
  // A rectangle asked by code far past the surface on every side.
  HDC dc = GetDC(f->Handle());
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(dc, Rect(kLow, kLow, kHigh, kHigh), blue);
  FillRect(dc, Rect(w - 10, h - 10, kHigh, kHigh), blue);
  DeleteObject(blue);
  ReleaseDC(f->Handle(), dc);
  EXPECT_EQ(PixelOf(s, w - 1, h - 21), RGB(0, 0, 255));
  EXPECT_EQ(PixelOf(s, origin.X, origin.Y), RGB(0, 0, 255));
  EXPECT_EQ(PixelOf(s, w - 1, h - 1), RGB(255, 0, 0));  // the child, clipped out of its parent's DC
  FreeObj(f);
}

}  // namespace
