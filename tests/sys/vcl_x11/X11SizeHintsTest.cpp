// The size limits a window manager is given (WM_NORMAL_HINTS) for a sizeable form: those of the
// layer's own sizing drags, so that a person sizing under a manager stops where the layer
// would: at the form's constraints, by default the screen and the sizing frame each side.
#include "X11Fixture.h"

namespace {

class X11SizeHints : public X11BackendTest {
 protected:
  // Xvfb's 1024 x 768 and the 8-pixel sizing frame each side.
  static constexpr int kMaxWidth = 1040, kMaxHeight = 784;
  static TPoint Frame(TForm* f) { return {f->Width() - f->ClientWidth(), f->Height() - f->ClientHeight()}; }
  static TRect PlaceOf(TXPeer& peer, unsigned long xw) {
    TXPeer::TPlace p;
    return peer.Place(xw, p) ? Bounds(p.X, p.Y, p.Width, p.Height) : TRect{};
  }
};

constexpr Integer kFrame = -1;  // the form's own frame: the least size by default

TEST_F(X11SizeHints, ASizeableFormsHintsAreTheLayersTrackSizes) {
  struct Case {
    TFormBorderStyle border;
    Integer minW, minH, maxW, maxH;  // the constraints
    Integer wantMinW, wantMinH, wantMaxW, wantMaxH;
    Integer width = 320, height = 200;  // as the program sizes it
  };
  for (Case c : {Case{bsSizeable, 0, 0, 0, 0, kFrame, kFrame, kMaxWidth, kMaxHeight},
                 Case{bsSizeable, 200, 100, 600, 400, 200, 100, 600, 400},
                 Case{bsSizeable, 250, 0, 0, 0, 250, kFrame, kMaxWidth, kMaxHeight},
                 Case{bsSizeable, 0, 0, 3000, 2000, kFrame, kFrame, kMaxWidth, kMaxHeight},
                 Case{bsSizeToolWin, 0, 0, 500, 0, kFrame, kFrame, 500, kMaxHeight},
                 // Beyond the limits by the program's hand: the manager is not to take it back.
                 Case{bsSizeable, 0, 0, 0, 0, kFrame, kFrame, 1500, 900, 1500, 900},
                 Case{bsSizeable, 0, 0, 0, 0, 12, 10, kMaxWidth, kMaxHeight, 12, 10}}) {
    TForm* f = NewForm(u"Hints");
    f->SetBorderStyle(c.border);
    TSizeConstraints* k = f->Constraints();
    k->SetMinWidth(c.minW), k->SetMinHeight(c.minH), k->SetMaxWidth(c.maxW), k->SetMaxHeight(c.maxH);
    f->Show();
    ASSERT_TRUE(PumpUntil([&] { return peer->Viewable(XWin(f)); }));
    SCOPED_TRACE(testing::Message() << "border " << c.border << ", limits " << c.minW << "x" << c.minH << " to "
                                    << c.maxW << "x" << c.maxH << ", sized " << c.width << "x" << c.height);
    const TPoint frame = Frame(f);
    ASSERT_GT(frame.X, 12);
    ASSERT_GT(frame.Y, frame.X);  // the caption too
    f->SetBounds(100, 80, c.width, c.height);
    ASSERT_TRUE(PumpUntil([&] { return PlaceOf(*peer, XWin(f)) == Bounds(100, 80, c.width, c.height); }));
    const TXPeer::TSizeLimits got = peer->SizeLimits(XWin(f));
    EXPECT_EQ(got.MinWidth, c.wantMinW == kFrame ? frame.X : c.wantMinW);
    EXPECT_EQ(got.MinHeight, c.wantMinH == kFrame ? frame.Y : c.wantMinH);
    EXPECT_EQ(got.MaxWidth, c.wantMaxW);
    EXPECT_EQ(got.MaxHeight, c.wantMaxH);
    FreeObj(f);
  }
}

// The installed manager sizes the form: another program's request and a person's drag on the
// corner stop at the screen's size and frame and at the form's frame, and the form reads what
// the screen shows; a size the program gives it beyond the screen stays.
TEST_F(X11SizeHints, UnderAWindowManagerSizingStopsAtTheScreensSizeAndFrame) {
  PM_UNDER_WINDOW_MANAGER();
  TForm* f = ShowMapped(u"Sized");
  const unsigned long xw = XWin(f);
  const TPoint frame = Frame(f);
  auto shown = [&](Integer width, Integer height) {
    return PumpUntil([&] {
      const TRect p = PlaceOf(*peer, xw);
      return p.Width() == width && p.Height() == height && f->Width() == width && f->Height() == height;
    });
  };
  TXPeer::TSizeLimits hints = peer->SizeLimits(xw);
  EXPECT_EQ(hints.MaxWidth, kMaxWidth);
  EXPECT_EQ(hints.MaxHeight, kMaxHeight);

  peer->MoveResize(xw, 20, 20, 3000, 2500);
  EXPECT_TRUE(shown(kMaxWidth, kMaxHeight)) << f->Width() << "x" << f->Height();
  peer->MoveResize(xw, 20, 20, 4, 4);
  EXPECT_TRUE(shown(frame.X, frame.Y)) << f->Width() << "x" << f->Height();

  // The corner dragged far past the screen's right edge from a form reaching off its left one.
  f->SetBounds(-400, 80, 320, 200);
  ASSERT_TRUE(PumpUntil([&] {  // where the manager put it, a part on the screen
    const TRect p = PlaceOf(*peer, xw);
    return p.Left < 0 && p.Width() == 320 && p.Height() == 200 && p == f->BoundsRect();
  })) << f->Left() << "," << f->Top();
  const TRect was = f->BoundsRect();
  const TPoint at{was.Right - 3, was.Bottom - 3};
  peer->Press(at.X, at.Y);
  // The manager takes the drag once the form has heard the press; until then a small move
  // (to and fro, so that each one moves) sizes nothing.
  int nudge = 0;
  ASSERT_TRUE(PumpUntil([&] {
    peer->MoveTo(at.X + 2 + nudge % 2, at.Y + 2 + nudge % 2);
    ++nudge;
    return PlaceOf(*peer, xw).Width() > was.Width();
  }));
  for (int step = 1; step <= 8; ++step) peer->MoveTo(at.X + (1020 - at.X) * step / 8, at.Y + (700 - at.Y) * step / 8);
  peer->Release();
  EXPECT_TRUE(shown(kMaxWidth, was.Height() + 700 - at.Y))
      << "from " << was.Left << "," << was.Top << ": " << f->Width() << "x" << f->Height();

  // A size the program asks for beyond the screen is the new limit rather than cut.
  f->SetBounds(10, 10, 1500, 900);
  EXPECT_TRUE(shown(1500, 900)) << f->Width() << "x" << f->Height();
  hints = peer->SizeLimits(xw);
  EXPECT_EQ(hints.MaxWidth, 1500);
  EXPECT_EQ(hints.MaxHeight, 900);
  FreeObj(f);
}

// X holds a size as 16 bits and a place as signed 16 bits: a form and bare pop-ups sized or
// placed beyond are bounded at the layer's largest side (32767) and X's places, never wrapped,
// and the layer reads what X has: its window rectangle and the X window agree.
TEST_F(X11SizeHints, SizesBeyondXsRangeAreBoundedAndTheLayerReadsThem) {
  PM_UNDER_WINDOW_MANAGER();
  constexpr Integer kSide = 0x7FFF;
  // The layer's rectangle and the X window's, once they agree on the size wanted.
  auto agree = [&](HWND wnd, Integer width, Integer height) {
    TRect layer, x;
    const bool ok = PumpUntil([&] {
      GetWindowRect(wnd, &layer);
      x = PlaceOf(*peer, X11WindowOf(GuiBackend(), wnd));
      return layer == x && x.Width() == width && x.Height() == height;
    });
    return ok ? testing::AssertionSuccess()
              : testing::AssertionFailure() << "layer " << layer.Left << "," << layer.Top << " " << layer.Width() << "x"
                                            << layer.Height() << ", X " << x.Left << "," << x.Top << " " << x.Width()
                                            << "x" << x.Height();
  };
  TForm* f = ShowMapped(u"Wide");
  f->SetBounds(0, 0, 100000, 40000);
  EXPECT_TRUE(agree(f->Handle(), kSide, kSide));
  EXPECT_EQ(f->Width(), kSide);  // the form reads it too
  f->SetBounds(0, 0, 70000, 500);
  EXPECT_TRUE(agree(f->Handle(), kSide, 500));
  f->SetBounds(0, 0, 400, 300);
  EXPECT_TRUE(agree(f->Handle(), 400, 300));
  FreeObj(f);

  // A bare pop-up (a borderless form to the manager) and a drop-down (override-redirect), made
  // beyond X's range and sized and placed there after.
  RegisterWindowClass(WNDCLASS{CS_SAVEBITS, &DefWindowProc, u"TX11FarDropDown"});
  for (const char16_t* cls : {u"STATIC", u"TX11FarDropDown"}) {
    SCOPED_TRACE(testing::Message() << "class " << StringToUTF8(cls));
    HWND wnd = CreateWindowEx(0, cls, u"", WS_POPUP | WS_VISIBLE, 10, 10, 100000, 70000, 0, 0, nullptr);
    ASSERT_TRUE(wnd);
    EXPECT_TRUE(agree(wnd, kSide, kSide));
    SetWindowPos(wnd, 0, 20, 20, 65536 + 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(agree(wnd, kSide, 200));
    SetWindowPos(wnd, 0, 20, 20, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(agree(wnd, 300, 200));
    DestroyWindow(wnd);
  }
  // Placed beyond signed 16 bits, an override-redirect window stops at X's last place.
  HWND drop = CreateWindowEx(0, u"TX11FarDropDown", u"", WS_POPUP | WS_VISIBLE, 100000, -100000, 50, 40, 0, 0, nullptr);
  ASSERT_TRUE(drop);
  EXPECT_TRUE(agree(drop, 50, 40));
  TRect r;
  GetWindowRect(drop, &r);
  EXPECT_EQ(r, Bounds(0x7FFF, -0x8000, 50, 40));
  DestroyWindow(drop);
}

}  // namespace
