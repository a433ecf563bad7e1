// DrawText's layout on the fixed-metric measurer: with height -11 a character is 6 pixels
// wide, a line 13 high with the ascent 11; tab stops every 48 pixels.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>

#include "FormsFixture.h"
#include "common/TestSupport.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/gfx/DrawText.h"

namespace {

// Logs where each run of text went and counts the widths asked.
class LoggingMeasurer : public TFixedTextMeasurer {
 public:
  std::vector<String> Log;
  Integer Measured = 0;
  Integer TextWidth(const LOGFONTW& font, StringView text) override {
    ++Measured;
    return TFixedTextMeasurer::TextWidth(font, text);
  }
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

// Word breaks end on any text and lose none of it: a tab parts words as a blank does and
// starts no line; runs of blanks, line breaks, pairs, lone halves, marks, a box of no width.
TEST_F(GfxDrawText, WordBreakEndsOnAnyText) {
  const UINT wb = DT_WORDBREAK, edit = DT_WORDBREAK | DT_EDITCONTROL, tabs = DT_WORDBREAK | DT_EXPANDTABS;
  const char16_t lone[] = {0xD800, u'a', 0xDC00, u'b', 0};
  struct Case {
    const char* what;
    String text;
    Integer width;
    UINT flags;
    std::vector<String> expected;
  } cases[] = {
      {"leading tab", u"\tWWWWWWWWWW", 20, wb, {u"0,0:\tWWWWWWWWWW"}},
      {"leading tab, expanded", u"\tWWWWWWWWWW", 20, tabs, {u"0,0:", u"48,0:WWWWWWWWWW"}},
      {"tab after a word", u"ab\tWWWWWWWWWW", 20, wb, {u"0,0:ab", u"0,13:WWWWWWWWWW"}},
      {"tab after a word, expanded", u"ab\tWWWWWWWWWW", 20, tabs, {u"0,0:ab", u"0,13:WWWWWWWWWW"}},
      {"tab after two words", u"ab cd\tWWWWWWWWWW", 30, wb, {u"0,0:ab cd", u"0,13:WWWWWWWWWW"}},
      {"tabs part words that fit", u"a\tb\tc", 200, tabs, {u"0,0:a", u"48,0:b", u"96,0:c"}},
      {"run of blanks and tabs", u"aa \t \tbb", 20, wb, {u"0,0:aa", u"0,13:bb"}},
      {"blanks ending the text", u"aa    ", 20, wb, {u"0,0:aa"}},
      {"blanks only", u"      ", 20, wb, {u"0,0:      "}},
      {"line breaks, a lone CR", u"ab\rcd\r\n\tef\n", 200, wb, {u"0,0:ab", u"0,13:cd", u"0,26:\tef", u"0,39:"}},
      {"empty", u"", 20, wb, {u"0,0:"}},
      {"no width: a word a line", u"ab cd", 0, wb, {u"0,0:ab", u"0,13:cd"}},
      {"negative width", u"ab\tcd", -10, wb, {u"0,0:ab", u"0,13:cd"}},
      {"no width, words cut: a character a line", u"abc", 0, edit, {u"0,0:a", u"0,13:b", u"0,26:c"}},
      {"a character wider than the box", u"WW W", 3, edit, {u"0,0:W", u"0,13:W", u"0,26:W"}},
      {"a cut keeps pairs whole", u"\U0001F600\U0001F600", 6, edit, {u"0,0:\U0001F600", u"0,13:\U0001F600"}},
      {"lone halves are characters", lone, 6, edit, {String(u"0,0:") + lone[0], u"0,13:a", String(u"0,26:") + lone[2], u"0,39:b"}},
      {"marks stay in their word", u"e\u0301e\u0301 x", 12, wb, {u"0,0:e\u0301e\u0301", u"0,13:x"}},
      {"an over-long word cut where it stops fitting", u"ab abcdefghij", 30, edit, {u"0,0:ab", u"0,13:abcde", u"0,26:fghij"}},
      {"a line narrowed by tabs after a longer one", u"aaaaaaaaa b\tc\td", 60, tabs,
       {u"0,0:aaaaaaaaa", u"0,13:b", u"48,13:c", u"0,26:d"}},
      // Blanks or a tab that start a paragraph make a line of their own when the word after
      // them then fits; the word is cut only when it fits no line.
      {"leading blanks, the word fits alone", u"  abcdef", 36, wb, {u"0,0:  ", u"0,13:abcdef"}},
      {"leading blanks, words cut", u"  abcdef", 36, edit, {u"0,0:  ", u"0,13:abcdef"}},
      {"leading blanks after a line break, a word after", u"ab\r\n  abcdef gh", 36, wb,
       {u"0,0:ab", u"0,13:  ", u"0,26:abcdef", u"0,39:gh"}},
      {"leading tab", u"\tabcdef", 36, wb, {u"0,0:\t", u"0,13:abcdef"}},
      {"leading tab, expanded past the box", u"\tabcdef", 36, tabs, {u"0,0:", u"48,0:", u"0,13:abcdef"}},
      {"leading blanks, the word fits no line", u"  abcdefghij", 36, wb, {u"0,0:  abcdefghij"}},
      {"leading blanks, the word fits no line, cut", u"  abcdefghij", 36, edit, {u"0,0:  abcd", u"0,13:efghij"}},
      {"leading blanks, an end ellipsis", u"  abcdef", 36, wb | DT_END_ELLIPSIS, {u"0,0:  ", u"0,13:abcdef"}},
      {"leading blanks, a word end fits", u"  ab cdefgh", 36, wb, {u"0,0:  ab", u"0,13:cdefgh"}},
      // Blanks with no word after them are cut as any text when words are cut.
      {"a paragraph of blanks wider than the box, cut", u"\r\n   ", 15, edit | DT_END_ELLIPSIS, {u"0,0:", u"0,13:  "}},
      {"a paragraph of blanks wider than the box, whole", u"\r\n   ", 15, wb, {u"0,0:", u"0,13:   "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Draw(c.text, Rect(0, 0, c.width, 80), c.flags), c.expected);
  }
  // The canvas's call with word breaks, measuring: the lines and the widest of them.
  auto canvas = NewOwned<TCanvas>();
  canvas->Font()->SetHeight(-11);
  struct Sized {
    const char16_t* text;
    Integer width;
    TRect expected;
  } sized[] = {{u"\tWWWWWWWWWW", 20, Rect(0, 0, 66, 13)},
               {u"  abcdef", 36, Rect(0, 0, 36, 26)},
               {u"ab\tWWWWWWWWWW", 20, Rect(0, 0, 60, 26)},
               {u"ab cd\tWWWWWWWWWW", 30, Rect(0, 0, 60, 26)}};
  for (const auto& c : sized) {
    SCOPED_TRACE(U8(c.text));
    TRect r = Rect(0, 0, c.width, 0);
    String text = c.text;
    canvas->TextRect(r, text, TextFormat({tfCalcRect, tfWordBreak}));
    EXPECT_EQ(r, c.expected);
  }
}

// Characters of unequal widths (2 to 8 pixels by their code), as a proportional font has.
class UnequalMeasurer : public LoggingMeasurer {
 public:
  Integer TextWidth(const LOGFONTW&, StringView text) override {
    Integer w = 0;
    for (size_t i = 0; i < text.size(); ++i)
      if (!(i > 0 && text[i] >= 0xDC00 && text[i] < 0xE000 && text[i - 1] >= 0xD800 && text[i - 1] < 0xDC00))
        w += 2 + text[i] % 7;
    return w;
  }
};

// The lines of a plain greedy wrap that measures head after head until one does not fit:
// the longest that ends a word (or the text); else the blanks that start the line when a
// word after them fits alone; else the first word whole, or cut at the last code point that
// fits, one at least.
std::vector<String> GreedyLines(ITextMeasurer& m, const String& text, Integer width, bool cut) {
  LOGFONTW lf;
  auto gap = [&](size_t i) { return text[i] == u' ' || text[i] == u'\t'; };
  auto inPair = [&](size_t i) { return i < text.size() && text[i] >= 0xDC00 && text[i] < 0xE000 && text[i - 1] >= 0xD800; };
  auto fits = [&](size_t from, size_t to) { return m.TextWidth(lf, StringView(text).substr(from, to - from)) <= width; };
  std::vector<String> lines;
  for (size_t start = 0;;) {
    size_t end = text.size();
    if (!fits(start, end)) {
      end = start;
      for (size_t e = start + 1; e < text.size() && fits(start, e); ++e)
        if (!gap(e - 1) && gap(e)) end = e;
      if (end == start) {
        size_t word = start;
        while (word < text.size() && gap(word)) ++word;
        size_t wordEnd = word;
        while (wordEnd < text.size() && !gap(wordEnd)) ++wordEnd;
        if (word > start && word < text.size() && fits(word, wordEnd)) {
          end = word;
        } else if (cut) {
          end = inPair(start + 1) ? start + 2 : start + 1;
          for (size_t e = end + 1; e <= text.size() && (inPair(e) || fits(start, e)); ++e)
            if (!inPair(e)) end = e;
        } else {
          end = wordEnd;
        }
      }
    }
    lines.push_back(text.substr(start, end - start));
    for (start = end; start < text.size() && gap(start);) ++start;
    if (start >= text.size()) return lines;
  }
}

// Found by probing and halving, the lines are those of the plain wrap, on random texts of
// words, runs of blanks and tabs, pairs and marks, at widths from none to all of it.
TEST_F(GfxDrawText, WordBreakMatchesAPlainGreedyWrap) {
  UnequalMeasurer unequal;
  SetTextMeasurer(&unequal);
  const String pieces[] = {u"a", u"Wm", u"il", u"xyz", u" ", u"  ", u"\t", u" \t ", u"\U0001F600", u"e\u0301",
                           u"longwordwithoutanyblank"};
  std::mt19937 rng(5);
  for (int round = 0; round < 40; ++round) {
    String text;
    for (int n = static_cast<int>(rng() % 24); n > 0; --n) text += pieces[rng() % std::size(pieces)];
    for (Integer width : {0, 5, 17, 40, 93, 250, 2000})
      for (bool cut : {false, true}) {
        SCOPED_TRACE(U8(text) + " width " + std::to_string(width) + (cut ? " cut" : ""));
        std::vector<String> expected;
        Integer y = 0;
        for (const String& line : GreedyLines(unequal, text, width, cut)) {
          expected.push_back(u"0," + IntToStr(y) + u":" + line);
          y += 13;
        }
        unequal.Log.clear();
        Draw(text, Rect(0, 0, width, 80), DT_WORDBREAK | DT_NOPREFIX | (cut ? DT_EDITCONTROL : 0));
        EXPECT_EQ(unequal.Log, expected);
      }
  }
  SetTextMeasurer(&fMeasurer);
}

// A shown form's word-wrapped label, drawn through the logging measurer.
class WrappedLabelTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    fPrevious = SetTextMeasurer(&measurer);
    form = NewForm(u"F");
    label = New<TLabel>(form);
    label->SetParent(form);
    label->SetWordWrap(true);
  }
  void TearDown() override {
    SetTextMeasurer(fPrevious);
    FormsFixture::TearDown();
  }
  LoggingMeasurer measurer;
  TLogForm* form = nullptr;
  TLabel* label = nullptr;

 private:
  ITextMeasurer* fPrevious = nullptr;
};

// A caption that holds a tab sizes the label and paints every word.
TEST_F(WrappedLabelTest, ATabInTheCaptionWrapsAndPaintsEveryWord) {
  label->SetBounds(0, 0, 40, 20);
  label->SetCaption(u"Error:\tsomething long went wrong");
  // Measured 40 wide: five lines, as wide as the widest word.
  EXPECT_EQ(label->BoundsRect(), Rect(0, 0, 54, 65));
  form->Show();
  PumpUntilIdle();
  measurer.Log.clear();
  label->Invalidate();
  PumpUntilIdle();
  EXPECT_EQ(measurer.Log, (std::vector<String>{u"0,0:Error:", u"0,13:something", u"0,26:long went", u"0,39:wrong"}));
}

// A caption that fits is measured once to size the label and once a paint.
TEST_F(WrappedLabelTest, AFittingCaptionIsMeasuredOnceADrawing) {
  label->SetBounds(0, 0, 300, 20);
  form->Show();
  PumpUntilIdle();
  measurer.Measured = 0;
  label->SetCaption(u"The changes were saved to the new folder");
  EXPECT_EQ(label->BoundsRect(), Rect(0, 0, 240, 13));
  EXPECT_EQ(measurer.Measured, 1);
  measurer.Measured = 0;
  PumpUntilIdle();
  EXPECT_EQ(measurer.Measured, 1);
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
      {"blanks wider than the box, words cut", u"  \n", Rect(0, 0, 7, 0), DT_WORDBREAK | DT_EDITCONTROL,
       Rect(0, 0, 6, 26)},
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

// Tab stops, line heights and positions summed past Integer's ends: a text as wide or as
// tall as Integer measures as the largest Integer, and a run that would start past it is
// not drawn. The fixed measurer at height 2,000: a character 1,000 wide, a line 2,500 high,
// tab stops every 8,000.
TEST_F(GfxDrawText, SumsPastIntegersEndsSaturate) {
  constexpr Integer kMax = std::numeric_limits<Integer>::max(), kMin = std::numeric_limits<Integer>::min();
  const String tabs(268'500, u'\t');
  const UINT one = DT_SINGLELINE | DT_EXPANDTABS;
  struct Case {
    const char* what;
    String text;
    Integer height;
    UINT flags;
    TRect rect;
    TRect calc;   // after DT_CALCRECT
    String last;  // the last run drawn
    Integer escapement = 0;
  } cases[] = {
      {"tab stops", tabs + u"x", -2000, one, Rect(0, 0, 100, 100), Rect(0, 0, kMax, 2500), u"2147480000,0:"},
      // Its bits carry the tab stop, DT_CALCRECT's among them: measured, the box stays.
      {"a 255-character tab stop", String(8'500, u'\t') + u"x", -2000, one | DT_TABSTOP | (255 << 8),
       Rect(0, 0, 100, 100), Rect(0, 0, 100, 100), u"2147355000,0:"},
      {"a prefix past the tabs", tabs + u"&x", -2000, one, Rect(0, 0, 100, 100), Rect(0, 0, kMax, 2500),
       u"2147480000,0:"},
      {"an end ellipsis after the tabs", tabs + u"abc", -2000, one | DT_END_ELLIPSIS, Rect(0, 0, 100, 100),
       Rect(0, 0, 3000, 2500), u"0,0:..."},
      {"tabs in a word-wrapped line", tabs + u"x", -2000, DT_WORDBREAK | DT_EXPANDTABS, Rect(0, 0, 100, 100),
       Rect(0, 0, kMax, 2500), u"2147480000,0:"},
      {"millions of lines", String(860'000, u'\n'), -2000, 0, Rect(0, 0, 100, 100), Rect(0, 0, 0, kMax),
       u"0,2147482500:"},
      {"a box at Integer's end", u"abcdef\tx", -11, one, Rect(kMax - 20, 0, kMax, 20), Rect(kMax - 20, 0, kMax, 13),
       u"2147483627,0:abcdef"},
      {"centred in a box turned inside out", u"abc", -11, DT_SINGLELINE | DT_CENTER, Rect(kMax, 0, kMin, 20),
       Rect(kMax, 0, kMax, 13), u"1073741814,0:abc"},
      {"right in a box turned inside out", u"abc", -11, DT_SINGLELINE | DT_RIGHT, Rect(kMax, 0, kMin, 20),
       Rect(kMax, 0, kMax, 13), u"-19,0:abc"},
      {"vertical centre of a box upside down", u"abc", -11, DT_SINGLELINE | DT_VCENTER, Rect(0, kMax, 100, kMin),
       Rect(0, kMax, 18, kMax), u"0,1073741817:abc"},
      {"bottom of a box upside down", u"abc", -11, DT_SINGLELINE | DT_BOTTOM, Rect(0, kMax, 100, kMin),
       Rect(0, kMax, 18, kMax), u"0,-14:abc"},
      {"turned 90 in a box at Integer's start", u"a\tb", -11, one, Rect(0, kMin, 20, kMin + 10),
       Rect(0, kMin, 13, kMin + 54), u"0,-2147483638:a", 900},
  };
  // Keeps only the last run drawn: the texts draw hundreds of thousands.
  class TLastRunMeasurer : public TFixedTextMeasurer {
   public:
    Integer X = 0, Y = 0;
    String Text = u"(none)";
    String Last() const { return IntToStr(X) + u"," + IntToStr(Y) + u":" + Text; }
    void DrawLine(HDC dc, const LOGFONTW& font, Integer x, Integer y, StringView text, COLORREF color) override {
      X = x, Y = y, Text = text;
      TFixedTextMeasurer::DrawLine(dc, font, x, y, text, color);
    }
  } measurer;
  SetTextMeasurer(&measurer);
  TScopeExit restore([&] { SetTextMeasurer(&fMeasurer); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LOGFONTW lf;
    lf.lfHeight = c.height;
    lf.lfEscapement = lf.lfOrientation = c.escapement;
    String text = c.text;
    TRect r = c.rect;
    DrawTextMeasured(nullptr, lf, 0, text, r, c.flags | DT_CALCRECT);
    EXPECT_EQ(r, c.calc);
    measurer.Text = u"(none)";
    auto canvas = NewOwned<TMemoryCanvas>(80, 80);
    r = c.rect;
    DrawTextMeasured(canvas->Handle(), lf, 0, text, r, c.flags);
    EXPECT_EQ(measurer.Last(), c.last);
  }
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
