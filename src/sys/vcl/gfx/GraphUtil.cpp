/*
 * Shades a colour by taking it from RGB to hue, lightness and saturation, moving only the
 * lightness, and converting back. Gradients skip that path: the two end colours become corner
 * vertices for one GradientFill call. Both paths resolve colours with ColorToRGB first, because
 * the channel getters need plain RGB bytes.
 */
#include "sys/vcl/gfx/GraphUtil.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kHlsMax = 240.0;

void RgbToHls(TColor rgb, double& h, double& l, double& s) {
  const double r = GetRValue(rgb) / 255.0, g = GetGValue(rgb) / 255.0, b = GetBValue(rgb) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  l = (mx + mn) / 2;
  // Greys leave here because d would be 0: the hue would divide by it, and black or white would
  // also make the saturation 0/0.
  if (mx == mn) {
    h = s = 0;
    return;
  }
  const double d = mx - mn;
  s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
  // The sixth of the colour wheel follows the largest channel; adding 6 keeps it from going
  // negative, so magenta gives -1 + 6 = 5, then 5/6.
  if (mx == r)
    h = (g - b) / d + (g < b ? 6 : 0);
  else if (mx == g)
    h = (b - r) / d + 2;
  else
    h = (r - g) / d + 4;
  h /= 6;
}

double HueToRgb(double p, double q, double t) {
  // One wrap is enough, as callers pass a hue in 0..1 shifted by at most a third.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

TColor HlsToRgb(double h, double l, double s) {
  double r = l, g = l, b = l;
  if (s != 0) {
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
    r = HueToRgb(p, q, h + 1.0 / 3);
    g = HueToRgb(p, q, h);
    b = HueToRgb(p, q, h - 1.0 / 3);
  }
  auto ch = [](double v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return static_cast<TColor>(RGB(ch(r), ch(g), ch(b)));
}

TRIVERTEX Vertex(Integer x, Integer y, TColor color) {
  const TColor rgb = ColorToRGB(color);
  TRIVERTEX v;
  v.x = x;
  v.y = y;
  v.Red = static_cast<uint16_t>(GetRValue(rgb) << 8);
  v.Green = static_cast<uint16_t>(GetGValue(rgb) << 8);
  v.Blue = static_cast<uint16_t>(GetBValue(rgb) << 8);
  return v;
}

}  // namespace

TColor ColorAdjustLuma(TColor color, Integer luminance) {
  double h, l, s;
  RgbToHls(ColorToRGB(color), h, l, s);
  // White with -50 gives 1 - 50/240 = 0.792, so each channel becomes 202; the clamp stops large
  // steps at black or white.
  l = std::clamp(l + luminance / kHlsMax, 0.0, 1.0);
  return HlsToRgb(h, l, s);
}

TColor GetShadowColor(TColor color, Integer luminance) { return ColorAdjustLuma(color, luminance); }

TColor GetHighLightColor(TColor color, Integer luminance) { return ColorAdjustLuma(color, luminance); }

void GradientFillCanvas(TCanvas* canvas, TColor startColor, TColor endColor, const TRect& rect,
                        TGradientDirection direction) {
  if (rect.IsEmpty()) return;
  const TRIVERTEX v[2] = {Vertex(rect.Left, rect.Top, startColor), Vertex(rect.Right, rect.Bottom, endColor)};
  // Indices into v: upper left, then lower right.
  const GRADIENT_RECT r{0, 1};
  GradientFill(canvas->Handle(), v, 2, &r, 1, direction == gdVertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
}

void DrawStyleFocusRect(HDC dc, const TRect& rect) { DrawFocusRect(dc, rect); }
