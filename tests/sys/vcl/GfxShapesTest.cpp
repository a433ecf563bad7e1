// Ellipses, rounded and plain rectangles against a model told from the pixel test alone: the
// same pixels for any box, corner, pen, mix, clip and origin, and shapes far wider than the
// device cost the rows of the device, not their box.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "GfxSheet.h"
#include "sys/system/Saturate.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/gfx/Graphics.h"

namespace gfx_shapes_test {

using gfx_sheet::kWhite;
using gfx_sheet::TSheet;

constexpr COLORREF kPen = 0x2040A0, kBrush = 0x60C030;

// Inside an ellipse filling [l, r) x [t, b), tested at pixel centres.
bool InEllipse(double l, double t, double r, double b, Int64 x, Int64 y) {
  const double a = (r - l) / 2, bb = (b - t) / 2;
  if (a <= 0 || bb <= 0) return false;
  const double dx = (double(x) + 0.5 - (l + r) / 2) / a, dy = (double(y) + 0.5 - (t + b) / 2) / bb;
  return dx * dx + dy * dy <= 1.0;
}

enum TKind { kEllipse, kRoundRect, kRectangle };
// A shape in device coordinates; a round rectangle's corner ellipse is w x h, cut to the box.
struct TShape {
  TKind Kind;
  Int64 L, T, R, B;
  Int64 W = 0, H = 0;
  bool Inside(Int64 x, Int64 y) const {
    if (Kind == kEllipse) return InEllipse(double(L), double(T), double(R), double(B), x, y);
    if (Kind == kRectangle) return true;
    const Int64 w = std::min(SatInteger(std::abs(W)), SatInteger(R - L)),
                h = std::min(SatInteger(std::abs(H)), SatInteger(B - T));
    const bool left = x < L + w / 2, right = x >= R - w / 2, top = y < T + h / 2, bottom = y >= B - h / 2;
    if (!(left || right) || !(top || bottom) || w < 2 || h < 2) return true;
    const double el = double(left ? L : R - w), et = double(top ? T : B - h);
    return InEllipse(el, et, el + double(w), et + double(h), x, y);
  }
};

enum TPart { kOut, kOnPen, kOnBrush };
// What each device pixel of a w x h device is: each row of the box holds one run of inside
// pixels, a pixel of a run is the pen's within the pen's width of the run's ends or outside the
// runs of the rows the pen's width above and below, the brush's otherwise. The runs are
// scanned from the pixel test over the columns near the device only (a run reaching past them
// acts on the device as one ending there).
std::vector<TPart> Parts(const TShape& s, Int64 pen, Integer w, Integer h) {
  struct TRun {
    Int64 L, R;
  };
  const Int64 x0 = std::max(s.L, -pen - 1), x1 = std::min(s.R, Int64{w} + pen + 1);
  auto run = [&](Int64 y) {
    TRun none{s.R, s.L};
    if (y < s.T || y >= s.B) return none;
    Int64 l = x0, r = x1;
    while (l < r && !s.Inside(l, y)) ++l;
    while (r > l && !s.Inside(r - 1, y)) --r;
    return l < r ? TRun{l, r} : none;
  };
  std::vector<TPart> parts(static_cast<size_t>(w) * h, kOut);
  if (s.L >= s.R || s.T >= s.B) return parts;
  for (Integer y = 0; y < h; ++y) {
    const TRun in = run(y), up = run(y - pen), down = run(y + pen);
    for (Integer x = 0; x < w; ++x) {
      if (x < in.L || x >= in.R) continue;
      const bool edge = x < in.L + pen || x >= in.R - pen || x < up.L || x >= up.R || x < down.L || x >= down.R;
      parts[static_cast<size_t>(y) * w + x] = edge ? kOnPen : kOnBrush;
    }
  }
  return parts;
}

// One drawing of a shape and what the model expects of it on a w x h sheet.
struct TDrawing {
  TShape Shape;     // logical coordinates
  TPoint Origin;    // the window origin: device = logical - origin
  Integer PenWidth; // 0: no pen
  bool Brush;
  Integer Rop;
  Integer Clip;     // 0 none, 1 a rectangle, 2 a rectangle with a hole
};
bool Shows(Integer clip, Integer x, Integer y) {
  if (clip == 0) return true;
  const bool inRect = x >= 3 && y >= 2 && x < 33 && y < 25;
  return clip == 1 ? inRect : inRect && !(x >= 12 && y >= 8 && x < 22 && y < 16);
}

void Draw(TSheet& sheet, const TDrawing& d) {
  HDC dc = sheet.Dc();
  if (d.Clip) IntersectClipRect(dc, 3, 2, 33, 25);
  if (d.Clip == 2) ExcludeClipRect(dc, 12, 8, 22, 16);
  SetWindowOrgEx(dc, d.Origin.X, d.Origin.Y, nullptr);
  if (d.PenWidth)
    sheet.Pen(PS_SOLID, d.PenWidth, kPen);
  else
    sheet.Pen(PS_NULL, 1);
  HBRUSH brush = d.Brush ? CreateSolidBrush(kBrush) : nullptr;
  SelectObject(dc, brush ? brush : GetStockObject(NULL_BRUSH));
  SetROP2(dc, d.Rop);
  const auto c = [](Int64 v) { return static_cast<Integer>(v); };
  const TShape& s = d.Shape;
  if (s.Kind == kEllipse) Ellipse(dc, c(s.L), c(s.T), c(s.R), c(s.B));
  if (s.Kind == kRoundRect) RoundRect(dc, c(s.L), c(s.T), c(s.R), c(s.B), c(s.W), c(s.H));
  if (s.Kind == kRectangle) Rectangle(dc, c(s.L), c(s.T), c(s.R), c(s.B));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  if (brush) DeleteObject(brush);
}

std::vector<COLORREF> Expected(const TDrawing& d, Integer w, Integer h) {
  // Device coordinates saturate at Integer's ends; a rectangle without a pen stops a pixel
  // short on the right and at the bottom.
  TShape device = d.Shape;
  device.L = SatInteger(device.L - d.Origin.X), device.R = SatInteger(device.R - d.Origin.X);
  device.T = SatInteger(device.T - d.Origin.Y), device.B = SatInteger(device.B - d.Origin.Y);
  if (device.Kind == kRectangle && d.PenWidth == 0) device.R = SatInteger(device.R - 1), device.B = SatInteger(device.B - 1);
  const std::vector<TPart> parts = Parts(device, d.PenWidth, w, h);
  std::vector<COLORREF> out(parts.size(), kWhite);
  for (Integer y = 0; y < h; ++y)
    for (Integer x = 0; x < w; ++x) {
      const TPart p = parts[static_cast<size_t>(y) * w + x];
      if (p == kOut || !Shows(d.Clip, x, y) || (p == kOnBrush && !d.Brush)) continue;
      const COLORREF c = p == kOnPen ? kPen : kBrush;
      out[static_cast<size_t>(y) * w + x] = d.Rop == R2_XORPEN ? (kWhite ^ c) : c;
    }
  return out;
}

TEST(GfxShapes, EveryPixelIsTheModelsOnRandomBoxesCornersPensAndClips) {
  constexpr Integer kW = 40, kH = 30;
  std::mt19937 random(1217);
  auto pick = [&](Int64 lo, Int64 hi) { return std::uniform_int_distribution<Int64>(lo, hi)(random); };
  for (int i = 0; i < 900; ++i) {
    TDrawing d{};
    const auto kind = static_cast<TKind>(pick(0, 2));
    const Int64 l = pick(-12, 38), t = pick(-12, 28);
    d.Shape = {kind, l, t, l + pick(0, 44), t + pick(0, 36)};
    if (kind == kRoundRect) {
      const Int64 corners[] = {pick(-40, 50), 0, 1, 2, 3, INT_MIN, INT_MAX};
      d.Shape.W = corners[pick(0, 6)], d.Shape.H = i % 3 ? pick(-40, 50) : corners[pick(0, 6)];
    }
    d.Origin = {static_cast<Integer>(pick(-6, 6)), static_cast<Integer>(pick(-6, 6))};
    d.PenWidth = static_cast<Integer>(pick(0, 5));
    d.Brush = pick(0, 3) != 0;
    d.Rop = pick(0, 2) ? R2_COPYPEN : R2_XORPEN;
    d.Clip = static_cast<Integer>(pick(0, 2));
    SCOPED_TRACE(testing::Message() << "case " << i << ": kind " << kind << " box " << d.Shape.L << "," << d.Shape.T
                                    << "," << d.Shape.R << "," << d.Shape.B << " corner " << d.Shape.W << "x"
                                    << d.Shape.H << " pen " << d.PenWidth << " rop " << d.Rop << " clip " << d.Clip);
    TSheet sheet(kW, kH);
    Draw(sheet, d);
    ASSERT_EQ(sheet.Colors(), Expected(d, kW, kH));
  }
}

// Shapes some 2e9 pixels wide on a 48 x 48 device: their tips, corners and middles draw the
// model's pixels, each in the time of the device's rows (a scan from the box's edge took
// minutes).
TEST(GfxShapes, FarShapesDrawTheModelsPixelsOnTheDevice) {
  constexpr Integer kSide = 48;
  constexpr Int64 kFar = 1'000'000'000;
  const TDrawing cases[] = {
      {{kEllipse, -kFar, 8, kFar, 40}, {-24, 0}, 1, true, R2_COPYPEN, 0},
      {{kEllipse, 10, -kFar, 2 * kFar + 10, kFar}, {0, -24}, 3, true, R2_COPYPEN, 2},
      {{kEllipse, -2 * kFar, -kFar, 40, kFar}, {0, -24}, 2, false, R2_XORPEN, 0},
      {{kEllipse, INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX - 30, 0}, 1, true, R2_COPYPEN, 0},
      {{kRoundRect, -kFar, 4, kFar, 44, 2 * kFar, 30}, {-kFar - 5, 0}, 1, true, R2_COPYPEN, 0},
      {{kRoundRect, -kFar, 4, kFar, 44, 2 * kFar, 30}, {-24, 0}, 2, true, R2_COPYPEN, 1},
      {{kRoundRect, -kFar, -kFar, kFar, kFar, kFar, kFar}, {kFar / 2, -kFar + 10}, 1, true, R2_XORPEN, 0},
      {{kRoundRect, INT_MIN, 0, INT_MAX, 40, INT_MIN, 20}, {INT_MIN, 0}, 3, true, R2_COPYPEN, 0},
  };
  for (const TDrawing& d : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << d.Shape.Kind << " box " << d.Shape.L << "," << d.Shape.T << ","
                                    << d.Shape.R << "," << d.Shape.B << " origin " << d.Origin.X << "," << d.Origin.Y);
    TSheet sheet(kSide, kSide);
    Draw(sheet, d);
    const std::vector<COLORREF> want = Expected(d, kSide, kSide);
    ASSERT_EQ(sheet.Colors(), want);
    EXPECT_NE(std::count(want.begin(), want.end(), kWhite), kSide * kSide) << "shows nothing";
  }
}

// The frame controls and gradients over a box as large as Integer draw what falls on the
// device, in the time its rows take: the radio button's round box, the scroll arrow's
// triangle, the caption's cross, a gradient across all of Integer.
TEST(GfxShapes, FrameControlsAndGradientsAsLargeAsIntegerDrawWhatShows) {
  const COLORREF mark = static_cast<COLORREF>(ColorToRGB(clBtnText)), window = static_cast<COLORREF>(ColorToRGB(clWindow)),
                 face = static_cast<COLORREF>(ColorToRGB(clBtnFace));
  TRect all{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  {
    SCOPED_TRACE("radio");
    TSheet s(12, 8);
    DrawFrameControl(s.Dc(), all, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED);
    const std::vector<COLORREF> c = s.Colors();
    EXPECT_EQ(c[0], mark);           // the dot, about the centre at 0, 0
    EXPECT_EQ(c[1 * 12 + 0], mark);
    EXPECT_EQ(c[5 * 12 + 7], window);
  }
  {
    SCOPED_TRACE("scroll arrow");
    TSheet s(12, 8);
    DrawFrameControl(s.Dc(), all, DFC_SCROLL, DFCS_SCROLLDOWN);
    const std::vector<COLORREF> c = s.Colors();
    EXPECT_EQ(std::count(c.begin(), c.end(), mark), 12 * 8);
  }
  {
    SCOPED_TRACE("caption cross");
    TSheet s(12, 8);
    DrawFrameControl(s.Dc(), all, DFC_CAPTION, DFCS_CAPTIONCLOSE);
    const std::vector<COLORREF> c = s.Colors();
    for (Integer y = 0; y < 8; ++y)
      for (Integer x = 0; x < 12; ++x)
        EXPECT_EQ(c[static_cast<size_t>(y * 12 + x)], x == y || x == y + 1 ? mark : face) << x << "," << y;
  }
  {
    SCOPED_TRACE("gradient");
    TSheet s(12, 8);
    const TRIVERTEX v[] = {{INT_MIN, 0, 0, 0, 0, 0}, {INT_MAX, 8, 0xFF00, 0xFF00, 0xFF00, 0}};
    const GRADIENT_RECT r{0, 1};
    GradientFill(s.Dc(), v, 2, &r, 1, GRADIENT_FILL_RECT_H);
    EXPECT_EQ(s.Colors()[0], 0x7F7F7Fu);  // half way along all of Integer
  }
}

}  // namespace gfx_shapes_test
