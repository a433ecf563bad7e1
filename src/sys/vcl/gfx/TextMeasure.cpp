#include "sys/vcl/gfx/TextMeasure.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "sys/system/Saturate.h"
#include "sys/vcl/gfx/PangoMeasurer.h"

Integer CodePointCount(StringView text) {
  Integer n = 0;
  for (size_t i = 0; i < text.size(); ++i, ++n)
    if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      ++i;
  return n;
}

namespace {
Integer Em(const LOGFONTW& font) {
  const Int64 height = font.lfHeight == 0 ? 11 : font.lfHeight;
  return static_cast<Integer>(std::clamp<Int64>(std::abs(height), 1, kMaxGlyphHeight));
}
}  // namespace

Integer TFixedTextMeasurer::CharWidth(const LOGFONTW& font) {
  return (Em(font) + 1) / 2 + (font.lfWeight >= FW_BOLD ? 1 : 0);
}
Integer TFixedTextMeasurer::TextWidth(const LOGFONTW& font, StringView text) {
  return SatInteger(Int64{CodePointCount(text)} * CharWidth(font));
}
TTextMetricInfo TFixedTextMeasurer::Metrics(const LOGFONTW& font) {
  TTextMetricInfo m;
  m.Ascent = Em(font);
  m.Descent = Em(font) / 4;
  m.Height = m.Ascent + m.Descent;
  m.InternalLeading = m.Descent;
  m.AveCharWidth = m.MaxCharWidth = CharWidth(font);
  m.Weight = font.lfWeight;
  return m;
}
void TFixedTextMeasurer::DrawLine(HDC dc, const LOGFONTW& font, Integer x, Integer y, StringView text, COLORREF color) {
  // A box per visible character, turned with the line around (x, y): enough for tests to
  // see where text went.
  Integer w = CharWidth(font), em = Em(font);
  Integer turn = ((font.lfEscapement % 3600) + 3600) % 3600;
  double cosA, sinA;
  switch (turn) {
    case 0: cosA = 1, sinA = 0; break;
    case 900: cosA = 0, sinA = 1; break;
    case 1800: cosA = -1, sinA = 0; break;
    case 2700: cosA = 0, sinA = -1; break;
    default: cosA = std::cos(turn * M_PI / 1800.0), sinA = std::sin(turn * M_PI / 1800.0);
  }
  // A pixel of the unturned line to the pixel whose centre its centre turns to.
  auto turned = [&](Integer px, Integer py) {
    if (turn == 0) return TPoint{px, py};  // what the formula gives unturned, without the floating point
    double cx = static_cast<double>(px) - x + 0.5, cy = static_cast<double>(py) - y + 0.5;
    return TPoint{SatAdd(x, static_cast<Int64>(std::floor(cx * cosA + cy * sinA))),
                  SatAdd(y, static_cast<Int64>(std::floor(cy * cosA - cx * sinA)))};
  };
  // A caption's boxes fit on the stack; longer lines take the heap.
  constexpr size_t kShort = 32;
  TRect shortRects[kShort];
  std::vector<TRect> longRects;
  TRect* rects = shortRects;
  if (text.size() > kShort) {
    longRects.resize(text.size());
    rects = longRects.data();
  }
  Integer nBoxes = 0;
  Int64 left = x;
  // The boxes up to Integer's end: past it none can show.
  for (size_t k = 0; k < text.size() && left + w <= std::numeric_limits<Integer>::max(); ++k, left += w) {
    bool pair = text[k] >= 0xD800 && text[k] < 0xDC00 && k + 1 < text.size() && text[k + 1] >= 0xDC00 && text[k + 1] < 0xE000;
    if (text[k] != u' ' && w > 2)
      rects[nBoxes++] = TRect{static_cast<Integer>(left + 1), SatAdd(y, em / 4), static_cast<Integer>(left + w - 1), SatAdd(y, em)};
    if (pair) ++k;
  }
  // Unturned boxes are plain outlines: drawn as spans without a polyline.
  if (turn == 0 && FrameBoxes(dc, rects, nBoxes, color)) return;
  TPoint shortBoxes[kShort * 5];
  Cardinal shortCounts[kShort];
  std::vector<TPoint> longBoxes;
  std::vector<Cardinal> longCounts;
  TPoint* boxes = shortBoxes;
  Cardinal* counts = shortCounts;
  if (text.size() > kShort) {
    longBoxes.resize(text.size() * 5);
    longCounts.resize(text.size());
    boxes = longBoxes.data(), counts = longCounts.data();
  }
  for (Integer n = 0; n < nBoxes; ++n) {
    // The outline runs through the box's corner pixels.
    const Integer l = rects[n].Left, t = rects[n].Top, r = rects[n].Right - 1, b = rects[n].Bottom - 1;
    TPoint* box = boxes + 5 * n;
    box[0] = turned(l, t), box[1] = turned(r, t), box[2] = turned(r, b), box[3] = turned(l, b), box[4] = box[0];
    counts[n] = 5;
  }
  // The pen the DC holds often is that one already (a canvas's default pen, black text).
  if (DCHasThinSolidPen(dc, color)) {
    PolyPolyline(dc, boxes, counts, nBoxes);
    return;
  }
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  PolyPolyline(dc, boxes, counts, nBoxes);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

namespace {
std::atomic<ITextMeasurer*> gMeasurer{nullptr};
ITextMeasurer* DefaultMeasurer();
}  // namespace

ITextMeasurer* TextMeasurer() {
  ITextMeasurer* m = gMeasurer.load();
  return m ? m : DefaultMeasurer();
}
ITextMeasurer* SetTextMeasurer(ITextMeasurer* measurer) { return gMeasurer.exchange(measurer); }

namespace {
ITextMeasurer* DefaultMeasurer() { return &TPangoTextMeasurer::Shared(); }
}  // namespace
