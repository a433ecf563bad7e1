// Rectangles at the ends of Integer, as a host's hostile message carries them: the frame
// arithmetic and the update region stay within Integer and keep what the window holds, and
// the drawing calls draw far boxes as they draw near ones.
#include <climits>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "GfxSheet.h"
#include "GuiFixture.h"
#include "sys/vcl/gfx/Gdi.h"

namespace {

constexpr Integer kFarLow = std::numeric_limits<Integer>::min(), kFarHigh = std::numeric_limits<Integer>::max();

class HostileRects : public GuiFixture {};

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
