// DrawText's layout on the fixed-metric measurer: with height -11 a character is 6 pixels
// wide, a line 13 high with the ascent 11; tab stops every 48 pixels.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "common/TestSupport.h"
#include "sys/system/Strings.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/gfx/DrawText.h"

namespace {

// Logs where each run of text went.
class LoggingMeasurer : public TFixedTextMeasurer {
 public:
  std::vector<String> Log;
  void DrawLine(HDC dc, const LOGFONTW& font, Integer x, Integer y, StringView text, COLORREF color) override {
    Log.push_back(IntToStr(x) + u"," + IntToStr(y) + u":" + String(text));
    TFixedTextMeasurer::DrawLine(dc, font, x, y, text, color);
  }
};

class GfxDrawText : public ::testing::Test {
 protected:
  void SetUp() override { fPrevious = SetTextMeasurer(&fMeasurer); }
  void TearDown() override { SetTextMeasurer(fPrevious); }
  std::vector<String> Draw(const String& text, TRect rect, UINT flags, Integer escapement = 0) {
    fMeasurer.Log.clear();
    fCanvas = NewOwned<TMemoryCanvas>(80, 80);
    HDC dc = fCanvas->Handle();
    LOGFONTW lf;
    GetDCLogFont(dc, lf);
    lf.lfEscapement = lf.lfOrientation = escapement;
    HFONT font = CreateFontIndirect(lf);
    SelectObject(dc, font);
    DeleteObject(font);
    DrawText(dc, text, rect, flags);
    return fMeasurer.Log;
  }
  LoggingMeasurer fMeasurer;
  ITextMeasurer* fPrevious = nullptr;
  TOwned<TMemoryCanvas> fCanvas;
};

TEST_F(GfxDrawText, LayoutTable) {
  const TRect box = Rect(0, 0, 60, 40), narrow = Rect(0, 0, 30, 40);
  struct Case {
    const char* what;
    const char16_t* text;
    TRect rect;
    UINT flags;
    std::vector<String> expected;
    Integer escapement = 0;
  } cases[] = {
      {"left top", u"abc", box, DT_SINGLELINE, {u"0,0:abc"}},
      {"centre", u"abc", box, DT_SINGLELINE | DT_CENTER, {u"21,0:abc"}},
      {"right bottom", u"abc", box, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, {u"42,27:abc"}},
      {"vertical centre", u"abc", box, DT_SINGLELINE | DT_VCENTER, {u"0,13:abc"}},
      {"vertical centre needs single line", u"abc", box, DT_VCENTER, {u"0,0:abc"}},
      {"line breaks", u"a\r\nbb\ncc", box, 0, {u"0,0:a", u"0,13:bb", u"0,26:cc"}},
      {"word break at blanks", u"aa bb cc", narrow, DT_WORDBREAK, {u"0,0:aa bb", u"0,13:cc"}},
      {"centred wrapped lines", u"aa bb cc", narrow, DT_WORDBREAK | DT_CENTER, {u"0,0:aa bb", u"9,13:cc"}},
      {"long word stays whole", u"abcdefghij", narrow, DT_WORDBREAK, {u"0,0:abcdefghij"}},
      {"edit control breaks words", u"abcdefghij", narrow, DT_WORDBREAK | DT_EDITCONTROL, {u"0,0:abcde", u"0,13:fghij"}},
      {"end ellipsis", u"abcdefghij", narrow, DT_SINGLELINE | DT_END_ELLIPSIS, {u"0,0:ab..."}},
      {"fits: no ellipsis", u"abcde", narrow, DT_SINGLELINE | DT_END_ELLIPSIS, {u"0,0:abcde"}},
      {"word ellipsis", u"ab cdefgh", Rect(0, 0, 42, 20), DT_SINGLELINE | DT_WORD_ELLIPSIS, {u"0,0:ab..."}},
      {"path ellipsis keeps the file", u"c:\\dir\\sub\\f.txt", Rect(0, 0, 72, 20), DT_SINGLELINE | DT_PATH_ELLIPSIS,
       {u"0,0:c:\\...\\f.txt"}},
      {"prefix taken out", u"&Save", box, DT_SINGLELINE, {u"0,0:Save"}},
      {"double ampersand", u"A&&B", box, DT_SINGLELINE, {u"0,0:A&B"}},
      {"no prefix", u"&Save", box, DT_SINGLELINE | DT_NOPREFIX, {u"0,0:&Save"}},
      {"prefix only draws no text", u"&Save", box, DT_SINGLELINE | DT_PREFIXONLY, {}},
      {"tabs expanded", u"a\tb\tc", Rect(0, 0, 200, 20), DT_SINGLELINE | DT_EXPANDTABS, {u"0,0:a", u"48,0:b", u"96,0:c"}},
      {"tab stop of 2 characters", u"a\tb", Rect(0, 0, 200, 20), DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | (2 << 8),
       {u"0,0:a", u"12,0:b"}},
      {"tabs kept without the flag", u"a\tb", box, DT_SINGLELINE, {u"0,0:a\tb"}},
      {"turned 90: up from the bottom left", u"abc", Rect(0, 0, 20, 60), DT_SINGLELINE, {u"0,60:abc"}, 900},
      {"turned 270: down from the top right", u"abc", Rect(0, 0, 20, 60), DT_SINGLELINE, {u"20,0:abc"}, 2700},
      {"turned 90, centred along", u"abc", Rect(0, 0, 20, 60), DT_SINGLELINE | DT_CENTER, {u"0,39:abc"}, 900},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Draw(c.text, c.rect, c.flags, c.escapement), c.expected);
  }
}

TEST_F(GfxDrawText, CalcRectSizes) {
  struct Case {
    const char* what;
    const char16_t* text;
    TRect rect;
    UINT flags;
    TRect expected;
    Integer escapement = 0;
  } cases[] = {
      {"one line", u"abc", Rect(5, 5, 100, 100), DT_SINGLELINE, Rect(5, 5, 23, 18)},
      {"widest line, all lines", u"abc\r\nde\r\n", Rect(0, 0, 100, 0), 0, Rect(0, 0, 18, 39)},
      {"wrapped to the width", u"aa bb cc", Rect(0, 0, 30, 0), DT_WORDBREAK, Rect(0, 0, 30, 26)},
      {"empty text: one line high", u"", Rect(0, 0, 50, 50), 0, Rect(0, 0, 0, 13)},
      {"prefix not counted", u"&OK", Rect(0, 0, 50, 50), DT_SINGLELINE, Rect(0, 0, 12, 13)},
      {"height of W", u"W", Rect(0, 0, 0, 0), DT_SINGLELINE, Rect(0, 0, 6, 13)},
      {"turned: sizes swap", u"abc", Rect(0, 0, 50, 50), DT_SINGLELINE, Rect(0, 0, 13, 18), 900},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TRect r = c.rect;
    LOGFONTW lf;
    lf.lfHeight = -11;
    lf.lfEscapement = c.escapement;
    String text = c.text;
    DrawTextMeasured(nullptr, lf, 0, text, r, c.flags | DT_CALCRECT);
    EXPECT_EQ(r, c.expected);
  }
  // DT_MODIFYSTRING hands back what was shown.
  LOGFONTW lf;
  lf.lfHeight = -11;
  String text = u"abcdefghij";
  TRect r = Rect(0, 0, 30, 20);
  DrawTextMeasured(nullptr, lf, 0, text, r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
  EXPECT_EQ(text, u"ab...");
}

TEST_F(GfxDrawText, PrefixUnderlineAndSurrogates) {
  // The underline sits one pixel below the ascent, under the prefixed character only.
  Draw(u"a&bc", Rect(0, 0, 60, 20), DT_SINGLELINE);
  for (Integer x = 0; x < 18; ++x) EXPECT_EQ(fCanvas->Pixel(x, 12), x >= 6 && x < 12 ? clBlack : clWhite) << x;
  Draw(u"a&bc", Rect(0, 0, 60, 20), DT_SINGLELINE | DT_HIDEPREFIX);
  for (Integer x = 0; x < 18; ++x) EXPECT_EQ(fCanvas->Pixel(x, 12), clWhite) << x;
  Draw(u"a&bc", Rect(0, 0, 60, 20), DT_SINGLELINE | DT_PREFIXONLY);
  EXPECT_EQ(fCanvas->Pixel(7, 12), clBlack);
  EXPECT_EQ(fCanvas->Pixel(7, 5), clWhite);

  // A pair is one character, an unpaired surrogate too (shown as U+FFFD).
  LOGFONTW lf;
  lf.lfHeight = -11;
  EXPECT_EQ(CodePointCount(u"a\U0001F600b"), 3);
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(CodePointCount(lone), 3);
  EXPECT_EQ(fMeasurer.TextWidth(lf, lone), 18);
}

TEST(GfxFixedMeasurer, HeightsAtTheEndsOfIntegerMeasureAsTheTallestGlyph) {
  TFixedTextMeasurer m;
  for (Integer h : {std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max(), -kMaxGlyphHeight - 1,
                    kMaxGlyphHeight}) {
    SCOPED_TRACE(h);
    LOGFONTW lf;
    lf.lfHeight = h;
    const TTextMetricInfo tm = m.Metrics(lf);
    EXPECT_EQ(tm.Ascent, kMaxGlyphHeight);
    EXPECT_EQ(tm.Height, kMaxGlyphHeight + kMaxGlyphHeight / 4);
    EXPECT_EQ(m.TextWidth(lf, u"ab"), 2 * ((kMaxGlyphHeight + 1) / 2));
    // Wider than Integer holds: the widest width, not a wrapped one.
    EXPECT_EQ(m.TextWidth(lf, String(size_t{1} << 22, u'W')), std::numeric_limits<Integer>::max());
  }
}

TEST_F(GfxDrawText, FixedGlyphsTurnAroundTheirOrigin) {
  // Each pixel of the unturned line lands where its centre turns to around (20, 20).
  auto draw = [](Integer escapement) {
    auto c = NewOwned<TMemoryCanvas>(40, 40);
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 40, 40));
    LOGFONTW lf;
    lf.lfHeight = -8;
    lf.lfEscapement = escapement;
    TFixedTextMeasurer().DrawLine(c->Handle(), lf, 20, 20, u"a b", RGB(0, 0, 0));
    return c;
  };
  auto flat = draw(0);
  struct Case {
    Integer escapement;
    std::function<TPoint(Integer, Integer)> to;  // offsets from the origin
  } cases[] = {
      {900, [](Integer dx, Integer dy) { return TPoint{dy, -dx - 1}; }},
      {1800, [](Integer dx, Integer dy) { return TPoint{-dx - 1, -dy - 1}; }},
      {2700, [](Integer dx, Integer dy) { return TPoint{-dy - 1, dx}; }},
      {-900, [](Integer dx, Integer dy) { return TPoint{-dy - 1, dx}; }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.escapement);
    auto turned = draw(k.escapement);
    Integer inked = 0, matched = 0;
    for (Integer y = 0; y < 40; ++y)
      for (Integer x = 0; x < 40; ++x) {
        if (turned->Pixel(x, y) != clWhite) ++inked;
        if (flat->Pixel(x, y) == clWhite) continue;
        TPoint t = k.to(x - 20, y - 20);
        EXPECT_EQ(turned->Pixel(20 + t.X, 20 + t.Y), clBlack) << x << "," << y;
        ++matched;
      }
    EXPECT_EQ(inked, matched);
    EXPECT_GT(matched, 10);
  }
  // Any other angle still draws both boxes near the origin.
  auto slanted = draw(450);
  Integer inked = 0;
  for (Integer y = 0; y < 40; ++y)
    for (Integer x = 0; x < 40; ++x)
      if (slanted->Pixel(x, y) != clWhite) {
        ++inked;
        EXPECT_LT(std::abs(x - 20) + std::abs(y - 20), 24);
      }
  EXPECT_GT(inked, 10);
}

}  // namespace
