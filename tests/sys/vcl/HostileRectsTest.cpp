// Rectangles at the ends of Integer, as a host's hostile message carries them: the frame
// arithmetic and the update region stay within Integer and keep what the window holds, and
// the drawing calls draw far boxes as they draw near ones.
#include <climits>
#include <functional>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "GfxSheet.h"
#include "GuiFixture.h"
#include "sys/vcl/gfx/Gdi.h"

namespace {

constexpr Integer kFarLow = std::numeric_limits<Integer>::min(), kFarHigh = std::numeric_limits<Integer>::max();

class HostileRects : public GuiFixture {
 protected:
  // The log window class, registered by its first window, for windows made here by hand.
  void SetUp() override {
    GuiFixture::SetUp();
    DestroyWindow(MakeLogWindow(u"first", 0, WS_POPUP));
  }
};

TEST_F(HostileRects, NcCalcSizeOfAFarRectangleStaysInsideIt) {
  HWND top = MakeLogWindow(u"top", 0, WS_POPUP | WS_VISIBLE);
  struct Case {
    Cardinal style;
    TRect window;
  };
  const Case cases[] = {
      {WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL, TRect{kFarLow, kFarLow, kFarLow + 5, kFarLow + 5}},
      {WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL, TRect{kFarHigh - 5, kFarHigh - 5, kFarHigh, kFarHigh}},
      {WS_CHILD | WS_BORDER, TRect{kFarLow, kFarLow, kFarHigh, kFarHigh}},
      {WS_POPUP | WS_CAPTION | WS_THICKFRAME, TRect{kFarHigh - 1, kFarHigh - 1, kFarHigh, kFarHigh}},
      {WS_POPUP | WS_CAPTION | WS_THICKFRAME, TRect{kFarLow, kFarLow, kFarLow + 1, kFarLow + 1}},
  };
  for (const Case& c : cases) {
    HWND wnd = MakeLogWindow(u"w", c.style & WS_CHILD ? top : 0, c.style);
    NCCALCSIZE_PARAMS p;
    p.rgrc[0] = c.window;
    SendMessage(wnd, WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&p));
    const TRect r = p.rgrc[0];
    EXPECT_TRUE(r.Left >= c.window.Left && r.Left <= r.Right && r.Right <= c.window.Right) << c.style << " " << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
    EXPECT_TRUE(r.Top >= c.window.Top && r.Top <= r.Bottom && r.Bottom <= c.window.Bottom) << c.style << " " << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
    DestroyWindow(wnd);
  }
  DestroyWindow(top);
}

TEST_F(HostileRects, AnInvalidatedRectangleAcrossAllOfIntegerCoversTheClient) {
  HWND top = MakeLogWindow(u"top", 0, WS_POPUP | WS_VISIBLE);
  PumpUntilIdle();
  for (const TRect& huge : {TRect{kFarLow, kFarLow, kFarHigh, kFarHigh}, TRect{-10, -10, kFarHigh, kFarHigh}, TRect{kFarLow, 5, 20, kFarHigh}}) {
    ValidateRect(top, nullptr);
    EXPECT_TRUE(InvalidateRect(top, &huge, false));
    TRect update;
    TRect client;
    GetClientRect(top, &client);
    ASSERT_TRUE(GetUpdateRect(top, &update, false));
    EXPECT_EQ(update, IntersectRect(client, huge));
  }
  DestroyWindow(top);
}

// The waiting update region moves with a scroll as far as it stays in the client area: what
// leaves it is gone, and nothing wraps however far the window and the scroll reach.
TEST_F(HostileRects, ScrollWindowExKeepsTheUpdateRegionInsideTheClient) {
  struct Case {
    Integer width, height;
    std::vector<TRect> invalid;
    Integer dx, dy;  // scrolled by this twice
    UINT flags;
    TRect want;  // the update rectangle then (empty: nothing left to paint)
  };
  const TRect none{};
  const Case cases[] = {
      {500, 400, {Rect(0, 0, 500, 400)}, -1, 1, 0, Rect(0, 2, 498, 400)},
      {500, 400, {Rect(0, 0, 500, 400)}, -1, 1, SW_INVALIDATE, Rect(0, 0, 500, 400)},
      {500, 400, {Rect(10, 10, 60, 60)}, -1, 1, 0, Rect(8, 12, 58, 62)},
      {500, 400, {Rect(490, 0, 500, 10)}, 8, -8, 0, none},
      {500, 400, {Rect(490, 0, 500, 10)}, 8, -8, SW_INVALIDATE, Rect(0, 0, 500, 400)},
      // Integer's size: one rectangle stays inside, the other would wrap past Integer's end.
      {kFarHigh, kFarHigh, {Rect(70000, 0, 80000, 10), Rect(kFarHigh - 100, kFarHigh - 100, kFarHigh, kFarHigh)},
       -32767, 32767, 0, Rect(70000 - 65534, 65534, 80000 - 65534, 65544)},
      {kFarHigh, kFarHigh, {Rect(70000, 0, 80000, 10), Rect(kFarHigh - 100, kFarHigh - 100, kFarHigh, kFarHigh)},
       -32767, 32767, SW_INVALIDATE, Rect(0, 0, kFarHigh, kFarHigh)},
      {kFarHigh, kFarHigh, {Rect(0, 0, kFarHigh, kFarHigh)}, kFarHigh, kFarLow, 0, none},
      {kFarHigh, kFarHigh, {Rect(0, 0, 10, 10)}, kFarHigh, kFarHigh, SW_INVALIDATE, Rect(0, 0, kFarHigh, kFarHigh)},
  };
  // One window of each size (a surface as large as a window may have is slow to make).
  std::map<std::pair<Integer, Integer>, HWND> windows;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " by " << c.dx << "," << c.dy << " flags " << c.flags);
    HWND& wnd = windows[{c.width, c.height}];
    if (!wnd) {
      wnd = MakeLogWindow(u"scrolled", 0, WS_POPUP | WS_VISIBLE);
      SetWindowPos(wnd, 0, 0, 0, c.width, c.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ValidateRect(wnd, nullptr);
    for (const TRect& r : c.invalid) InvalidateRect(wnd, &r, false);
    for (int i = 0; i < 2; ++i) ScrollWindowEx(wnd, c.dx, c.dy, nullptr, nullptr, nullptr, nullptr, c.flags);
    TRect update, client;
    GetClientRect(wnd, &client);
    EXPECT_EQ(GetUpdateRect(wnd, &update, false), !c.want.IsEmpty());
    EXPECT_EQ(update, c.want);
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(wnd, rgn, false) == NULLREGION, c.want.IsEmpty());
    TRect box;
    GetRgnBox(rgn, &box);
    EXPECT_EQ(box, c.want);
    EXPECT_EQ(IntersectRect(box, client), box);
    DeleteObject(rgn);
  }
  for (auto& [size, wnd] : windows) DestroyWindow(wnd);
}

// A negative width or height is 0 wherever a window is placed; the frame paints at every size.
// (No window text: the caption's text starts the font library's thread, not this test's concern.)
TEST_F(HostileRects, ANegativeSizeIsNoneAndTheFramePaintsAtEverySize) {
  const Cardinal styles[] = {WS_POPUP | WS_VISIBLE, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                             WS_OVERLAPPED | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                             WS_POPUP | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL};
  struct Size {
    Integer width, height, wantWidth, wantHeight;
  };
  // INT_MIN is CW_USEDEFAULT to an overlapped window made so: the default size.
  const Size sizes[] = {{-100, -100, 0, 0}, {-1, 50, 0, 50}, {70, kFarLow + 1, 70, 0}, {kFarLow, kFarLow, 0, 0}, {0, 0, 0, 0}};
  TRect work;
  for (const TMonitorInfo& m : GuiBackend().Monitors())
    if (m.Primary) work = m.WorkArea;
  enum How { kCreated, kMoved, kPositioned };
  for (Cardinal style : styles)
    for (const Size& z : sizes)
      for (How how : {kCreated, kMoved, kPositioned}) {
        SCOPED_TRACE(testing::Message() << "style " << std::hex << style << std::dec << ", " << z.width << "x" << z.height
                                        << ", way " << how);
        const bool created = how == kCreated;
        HWND wnd = CreateWindowEx(0, u"LogWnd", u"", style, 10, 10, created ? z.width : 30, created ? z.height : 30,
                                  0, 0, nullptr);
        ASSERT_NE(wnd, 0u);
        if (how == kMoved) MoveWindow(wnd, 10, 10, z.width, z.height, true);
        if (how == kPositioned) SetWindowPos(wnd, 0, 10, 10, z.width, z.height, SWP_NOZORDER | SWP_NOACTIVATE);
        TRect r, client;
        GetWindowRect(wnd, &r);
        const bool defaultSize = created && z.width == CW_USEDEFAULT && !(style & WS_POPUP);
        EXPECT_EQ(r, defaultSize ? Bounds(10, 10, work.Width() / 4 * 3, work.Height() / 4 * 3)
                                 : Bounds(10, 10, z.wantWidth, z.wantHeight));
        GetClientRect(wnd, &client);
        EXPECT_GE(client.Width(), 0);
        EXPECT_GE(client.Height(), 0);
        RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
        SendMessage(wnd, WM_NCPAINT, 1, 0);
        PumpUntilIdle();
        DestroyWindow(wnd);
      }
}

// CW_USEDEFAULT gives an overlapped window the default place (y unread) and size (height
// unread): the primary work area's top left and three quarters of it. Other windows take it
// as the place it is.
TEST_F(HostileRects, CwUseDefaultPlacesOverlappedWindowsOnly) {
  TRect work;
  for (const TMonitorInfo& m : GuiBackend().Monitors())
    if (m.Primary) work = m.WorkArea;
  ASSERT_FALSE(work.IsEmpty());
  const TRect def = Bounds(work.Left, work.Top, work.Width() / 4 * 3, work.Height() / 4 * 3);
  struct Case {
    Cardinal style;
    Integer x, y, width, height;
    TRect want;
  };
  const Case cases[] = {
      {WS_OVERLAPPED | WS_CAPTION, CW_USEDEFAULT, 77, CW_USEDEFAULT, -5, def},
      {WS_OVERLAPPED, CW_USEDEFAULT, 77, 200, 100, Bounds(def.Left, def.Top, 200, 100)},
      {WS_OVERLAPPED | WS_CAPTION, 40, 50, CW_USEDEFAULT, 9, Bounds(40, 50, def.Width(), def.Height())},
      {WS_POPUP | WS_CAPTION, CW_USEDEFAULT, 50, CW_USEDEFAULT, 9, Bounds(CW_USEDEFAULT, 50, 0, 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << std::hex << c.style << std::dec << " at " << c.x << "," << c.y);
    HWND wnd = CreateWindowEx(0, u"LogWnd", u"", c.style | WS_VISIBLE, c.x, c.y, c.width, c.height, 0, 0, nullptr);
    ASSERT_NE(wnd, 0u);
    TRect r;
    GetWindowRect(wnd, &r);
    EXPECT_EQ(r, c.want);
    RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    DestroyWindow(wnd);
  }
}

}  // namespace

namespace hostile_gdi_rects {

using gfx_sheet::TSheet;

// A box 24 x 18 at (4, 3) on the device, drawn by each call three ways: as it is, and moved
// to Integer's right and bottom ends and to its left and top ends with the window origin
// moved as far, so that the device shows the same. Sums, midpoints and insets of the far
// boxes must not wrap: each picture is the plain one.
TEST(HostileGdiRects, CallsAtIntegersEndsDrawWhatTheSameCallsDrawNearTheOrigin) {
  const TRect home{4, 3, 28, 21};
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, 0x804020);
  HBITMAP tile = CreateBitmap32(3, 3);
  {
    TSheet paint(1, 1);
    HGDIOBJ old = SelectObject(paint.Dc(), tile);
    SetPixel(paint.Dc(), 1, 0, 0x0000FF);
    SetPixel(paint.Dc(), 2, 2, 0xFF0000);
    SelectObject(paint.Dc(), old);
  }
  HBRUSH pattern = CreatePatternBrush(tile);
  struct Case {
    const char* what;
    std::function<void(HDC, TRect, TPoint)> draw;  // the box, and how far it was moved
  } cases[] = {
      {"FrameBoxes", [](HDC dc, TRect r, TPoint) { FrameBoxes(dc, &r, 1, 0x102030); }},
      {"FrameBoxes of an empty box", [](HDC dc, TRect r, TPoint) {
         const TRect boxes[] = {{r.Right, r.Top, r.Right, r.Bottom}, {r.Left, r.Bottom, r.Right, r.Bottom}};
         FrameBoxes(dc, boxes, 2, 0x102030);
       }},
      {"FrameRect, solid", [](HDC dc, TRect r, TPoint) {
         HBRUSH b = CreateSolidBrush(0x3060C0);
         FrameRect(dc, r, b);
         DeleteObject(b);
       }},
      {"FrameRect, hatched", [&](HDC dc, TRect r, TPoint) { FrameRect(dc, r, hatch); }},
      {"DrawEdge, adjusted", [](HDC dc, TRect r, TPoint d) {
         DrawEdge(dc, r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_ADJUST);
         DrawEdge(dc, r, EDGE_RAISED, BF_RECT | BF_ADJUST);
         FrameBoxes(dc, &r, 1, 0x00FF00);
         EXPECT_EQ(Int64{r.Left} - d.X, 8);
       }},
      {"DrawEdge of an empty box", [](HDC dc, TRect r, TPoint) {
         TRect empty{r.Right, r.Bottom, r.Right, r.Bottom};
         DrawEdge(dc, empty, EDGE_BUMP, BF_RECT | BF_MIDDLE | BF_ADJUST);
       }},
      {"DrawFocusRect", [](HDC dc, TRect r, TPoint) { DrawFocusRect(dc, r); }},
      {"RoundRect, corners as large as Integer", [](HDC dc, TRect r, TPoint) {
         RoundRect(dc, r.Left, r.Top, r.Right, r.Bottom, INT_MIN, INT_MIN);
       }},
      {"a dotted ellipse", [](HDC dc, TRect r, TPoint) {
         HPEN dot = CreatePen(PS_DOT, 1, 0);
         HGDIOBJ old = SelectObject(dc, dot);
         Ellipse(dc, r.Left, r.Top, r.Right, r.Bottom);
         SelectObject(dc, old);
         DeleteObject(dot);
       }},
      {"a hatched fill, its origin at Integer's end", [&](HDC dc, TRect r, TPoint d) {
         SetBrushOrgEx(dc, d.X == 0 ? 0 : INT_MIN, d.Y == 0 ? 0 : INT_MIN, nullptr);
         FillRect(dc, r, hatch);
       }},
      {"a pattern fill, its origin at Integer's end", [&](HDC dc, TRect r, TPoint d) {
         SetBrushOrgEx(dc, d.X == 0 ? 0 : INT_MIN + 2, d.Y == 0 ? 0 : INT_MIN + 2, nullptr);  // a multiple of 3
         FillRect(dc, r, pattern);
       }},
      {"a gradient", [](HDC dc, TRect r, TPoint) {
         const TRIVERTEX v[] = {{r.Left, r.Top, 0x1000, 0x8000, 0xF000, 0}, {r.Right, r.Bottom, 0xF000, 0x2000, 0x0000, 0}};
         const GRADIENT_RECT g{0, 1};
         GradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_V);
       }},
      {"BitBlt from a source as far", [](HDC dc, TRect r, TPoint d) {
         TSheet source(30, 24);
         SetWindowOrgEx(source.Dc(), d.X, d.Y, nullptr);
         Ellipse(source.Dc(), r.Left, r.Top, r.Right, r.Bottom);
         BitBlt(dc, r.Left - 2, r.Top - 2, r.Width() + 4, r.Height() + 4, source.Dc(), r.Left - 2, r.Top - 2, SRCCOPY);
       }},
      {"StretchBlt from a source as far", [](HDC dc, TRect r, TPoint d) {
         TSheet source(30, 24);
         SetWindowOrgEx(source.Dc(), d.X, d.Y, nullptr);
         Ellipse(source.Dc(), r.Left, r.Top, r.Right, r.Bottom);
         StretchBlt(dc, r.Left, r.Top, r.Width(), r.Height(), source.Dc(), r.Left, r.Top, r.Width() / 2, r.Height() / 2,
                    NOTSRCCOPY);
       }},
  };
  // The frame controls' glyphs about the box's midpoint, each kind plain and pushed.
  std::vector<Case> controls;
  const std::pair<UINT, UINT> kinds[] = {
      {DFC_CAPTION, DFCS_CAPTIONCLOSE}, {DFC_CAPTION, DFCS_CAPTIONMIN},   {DFC_CAPTION, DFCS_CAPTIONMAX},
      {DFC_CAPTION, DFCS_CAPTIONRESTORE}, {DFC_CAPTION, DFCS_CAPTIONHELP}, {DFC_SCROLL, DFCS_SCROLLUP},
      {DFC_SCROLL, DFCS_SCROLLDOWN},    {DFC_SCROLL, DFCS_SCROLLLEFT},   {DFC_SCROLL, DFCS_SCROLLRIGHT},
      {DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED}, {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED},
      {DFC_BUTTON, DFCS_BUTTONPUSH}};
  for (const auto& [type, state] : kinds)
    for (const UINT pushed : {0u, UINT{DFCS_PUSHED}})
      controls.push_back({"a frame control", [type = type, state = state | pushed](HDC dc, TRect r, TPoint) {
                            DrawFrameControl(dc, r, type, state);
                          }});
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), controls.begin(), controls.end());
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(testing::Message() << all[i].what << " (" << i << ")");
    TSheet plain(32, 24);
    all[i].draw(plain.Dc(), home, TPoint{0, 0});
    for (const TPoint d : {TPoint{INT_MAX - home.Right, INT_MAX - home.Bottom}, TPoint{INT_MIN, INT_MIN},
                           TPoint{INT_MAX - home.Right, INT_MIN}}) {
      SCOPED_TRACE(testing::Message() << "moved by " << d.X << "," << d.Y);
      TSheet far(32, 24);
      SetWindowOrgEx(far.Dc(), d.X, d.Y, nullptr);
      all[i].draw(far.Dc(), TRect{home.Left + d.X, home.Top + d.Y, home.Right + d.X, home.Bottom + d.Y}, d);
      EXPECT_EQ(far.Colors(), plain.Colors());
    }
  }
  DeleteObject(pattern);
  DeleteObject(tile);
  DeleteObject(hatch);
}

// Boxes on Integer's ends as the device sees them, empty ones too (a tab strip's last tab
// pushed to the end, a rectangle whose device corners both saturate): their one-pixel insets
// and midpoints saturate, and nothing of them shows.
TEST(HostileGdiRects, BoxesOnIntegersEndsDrawNothingAndWrapNowhere) {
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, 0);
  HBRUSH solid = CreateSolidBrush(0);
  const TRect boxes[] = {{INT_MAX, 2, INT_MAX, 20},       {2, INT_MAX, 20, INT_MAX},   {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
                         {INT_MIN, INT_MIN, INT_MIN, INT_MIN}, {INT_MAX - 1, 2, INT_MAX, 20}, {INT_MIN, 2, INT_MIN + 1, 20}};
  const TPoint origins[] = {{0, 0}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}};
  for (const TRect& box : boxes)
    for (const TPoint& origin : origins) {
      SCOPED_TRACE(testing::Message() << box.Left << "," << box.Top << "," << box.Right << "," << box.Bottom << " origin "
                                      << origin.X << "," << origin.Y);
      TSheet s(24, 24);
      const std::vector<COLORREF> blank = s.Colors();
      HDC dc = s.Dc();
      SetWindowOrgEx(dc, origin.X, origin.Y, nullptr);
      FrameBoxes(dc, &box, 1, 0);
      FrameRect(dc, box, solid);
      FrameRect(dc, box, hatch);
      DrawFocusRect(dc, box);
      TRect edge = box;
      DrawEdge(dc, edge, EDGE_BUMP, BF_RECT | BF_ADJUST | BF_MIDDLE);
      TRect control = box;
      DrawFrameControl(dc, control, DFC_CAPTION, DFCS_CAPTIONCLOSE | DFCS_PUSHED);
      DrawFrameControl(dc, control, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
      RoundRect(dc, box.Left, box.Top, box.Right, box.Bottom, INT_MIN, INT_MAX);
      EXPECT_NE(GetDCCairo(dc), nullptr);  // text and images draw from the far origin too
      if (origin == TPoint{0, 0}) {  // blocks from the box's corner reach past Integer's end
        TSheet source(8, 8);
        BitBlt(dc, box.Left, box.Top, 8, 8, source.Dc(), 0, 0, SRCCOPY);
        StretchBlt(dc, box.Left, box.Top, 16, 16, source.Dc(), 0, 0, 8, 8, NOTSRCCOPY);
      }
      EXPECT_EQ(s.Colors(), blank);
    }
  DeleteObject(solid);
  DeleteObject(hatch);

  // A source block at Integer's ends lies outside the source: it reads as opaque black.
  for (const TPoint& from : {TPoint{INT_MIN, INT_MIN}, TPoint{INT_MAX, 0}, TPoint{0, INT_MAX - 1}}) {
    SCOPED_TRACE(testing::Message() << "from " << from.X << "," << from.Y);
    TSheet s(8, 8), source(8, 8);
    BitBlt(s.Dc(), 0, 0, 8, 4, source.Dc(), from.X, from.Y, SRCCOPY);
    StretchBlt(s.Dc(), 0, 4, 8, 4, source.Dc(), from.X, from.Y, 4, 2, SRCCOPY);
    EXPECT_EQ(s.Colors(), std::vector<COLORREF>(64, 0));
  }
}

}  // namespace hostile_gdi_rects
