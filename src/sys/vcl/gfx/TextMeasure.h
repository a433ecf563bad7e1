// Text measuring and glyph drawing behind one interface: pango over DejaVu by default, a
// fixed-metric measurer for tests that work widths out by hand.
#pragma once

#include "sys/system/Strings.h"
#include "sys/vcl/gfx/Gdi.h"

struct TTextMetricInfo {
  Integer Height = 0, Ascent = 0, Descent = 0, InternalLeading = 0, ExternalLeading = 0;
  Integer AveCharWidth = 0, MaxCharWidth = 0, Overhang = 0, Weight = FW_NORMAL;
};

// The tallest glyph drawn: a font may ask any height, the measurers answer as for this one.
constexpr Integer kMaxGlyphHeight = 2000;

// Never fails: a paint path asserts on a failed extent, so every answer is a number.
// Unpaired surrogates count and draw as U+FFFD.
class ITextMeasurer {
 public:
  virtual ~ITextMeasurer() = default;
  virtual Integer TextWidth(const LOGFONTW& font, StringView text) = 0;
  virtual TTextMetricInfo Metrics(const LOGFONTW& font) = 0;
  // One line with its cell's top-left at (x, y) in the DC's logical coordinates, turned by
  // the font's escapement (tenths of a degree, counter-clockwise) around that point.
  virtual void DrawLine(HDC dc, const LOGFONTW& font, Integer x, Integer y, StringView text, COLORREF color) = 0;
};

// Every character (code point) is (|height| + 1) / 2 pixels wide, one more when bold; the
// cell is |height| + |height| / 4 high with the ascent |height| (|height| at most
// kMaxGlyphHeight). Glyphs draw as boxes.
class TFixedTextMeasurer : public ITextMeasurer {
 public:
  Integer TextWidth(const LOGFONTW& font, StringView text) override;
  TTextMetricInfo Metrics(const LOGFONTW& font) override;
  void DrawLine(HDC dc, const LOGFONTW& font, Integer x, Integer y, StringView text, COLORREF color) override;
  static Integer CharWidth(const LOGFONTW& font);
};

// The process measurer; SetTextMeasurer returns the previous one (nullptr restores the default).
ITextMeasurer* TextMeasurer();
ITextMeasurer* SetTextMeasurer(ITextMeasurer* measurer);
// Code points of a UTF-16 text, unpaired surrogates as U+FFFD.
Integer CodePointCount(StringView text);
