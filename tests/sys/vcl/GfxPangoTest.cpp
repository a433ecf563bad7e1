// The pango measurer: private DejaVu fonts only, the face table, stable widths, never failing.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

#include "common/TestSupport.h"
#include "sys/system/Strings.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/gfx/PangoMeasurer.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// pango loads fontconfig's state on a helper thread of its own and hands it over through glib's
// futex locks, which the race checker does not see.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
  return "race:libfontconfig.so\nrace:libpango\nrace:libglib\n";
}

namespace {

LOGFONTW Font(const char16_t* face, Integer height = -11, Integer weight = FW_NORMAL) {
  LOGFONTW lf;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  String f = face;
  std::copy(f.begin(), f.end(), lf.lfFaceName);
  return lf;
}

TEST(GfxPango, FaceTableAndNoSystemFont) {
  TPangoTextMeasurer& m = TPangoTextMeasurer::Shared();
  ASSERT_TRUE(m.Ready());
  // DejaVu, and pango's generic names, which can only lead to DejaVu here.
  for (const String& family : m.Families())
    EXPECT_TRUE(StartsText(u"DejaVu ", family) || family == u"Sans" || family == u"Serif" || family == u"Monospace" ||
                family == u"System-ui")
        << U8(family);
  struct Case {
    const char16_t* face;
    const char16_t* family;
  } cases[] = {{u"Tahoma", u"DejaVu Sans"},        {u"MS Shell Dlg 2", u"DejaVu Sans"},
               {u"Segoe UI", u"DejaVu Sans"},      {u"Arial", u"DejaVu Sans"},
               {u"Courier New", u"DejaVu Sans Mono"}, {u"consolas", u"DejaVu Sans Mono"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.face));
    EXPECT_EQ(PangoFamilyFor(c.face), c.family);
    EXPECT_EQ(m.ResolvedFamily(Font(c.face)), c.family);
  }
  // A mono face is mono; a proportional one is not.
  EXPECT_EQ(m.TextWidth(Font(u"Courier New"), u"iii"), m.TextWidth(Font(u"Courier New"), u"WWW"));
  EXPECT_LT(m.TextWidth(Font(u"Tahoma"), u"iii"), m.TextWidth(Font(u"Tahoma"), u"WWW"));
}

TEST(GfxPango, SameWidthsRunAfterRunAndAlwaysAnswers) {
  const char16_t* texts[] = {u"Settings", u"OK", u"Export path:", u"Übersicht der Konten", u"W"};
  std::vector<Integer> first;
  TPangoTextMeasurer& b = TPangoTextMeasurer::Shared();
  b.ClearCache();
  for (const char16_t* t : texts) first.push_back(b.TextWidth(Font(u"Tahoma"), t));
  b.ClearCache();
  for (size_t i = 0; i < std::size(texts); ++i) {
    EXPECT_EQ(b.TextWidth(Font(u"Tahoma"), texts[i]), first[i]) << i;
    EXPECT_EQ(b.TextWidth(Font(u"Tahoma"), texts[i]), first[i]) << i;  // from the cache
    EXPECT_GT(first[i], 0);
  }
  EXPECT_GT(b.TextWidth(Font(u"Tahoma", -11, FW_BOLD), u"Settings"), first[0]);
  EXPECT_EQ(b.TextWidth(Font(u"Tahoma"), u""), 0);
  const char16_t lone[] = {0xD800, 0};
  EXPECT_EQ(b.TextWidth(Font(u"Tahoma"), lone), b.TextWidth(Font(u"Tahoma"), u"\uFFFD"));
  EXPECT_GT(b.TextWidth(Font(u"Tahoma", 1000000), u"x"), 0);
  TTextMetricInfo tm = b.Metrics(Font(u"Tahoma"));
  EXPECT_GE(tm.Height, 11);
  EXPECT_GT(tm.AveCharWidth, 0);
  EXPECT_GE(tm.MaxCharWidth, tm.AveCharWidth);
}

TEST(GfxPango, HeightsAtTheEndsOfIntegerAreFontsOfTheirOwn) {
  TPangoTextMeasurer& b = TPangoTextMeasurer::Shared();
  const Integer normal = b.TextWidth(Font(u"Tahoma"), u"W");
  // 2^16 apart: another font, not the cached one of the lower bits.
  EXPECT_GT(b.TextWidth(Font(u"Tahoma", -11 - 65536), u"W"), normal);
  EXPECT_EQ(b.TextWidth(Font(u"Tahoma"), u"W"), normal);
  // Taller than the tallest glyph: measured as that one.
  const Integer tallest = b.TextWidth(Font(u"Tahoma", -kMaxGlyphHeight), u"W");
  const TTextMetricInfo top = b.Metrics(Font(u"Tahoma", -kMaxGlyphHeight));
  for (Integer h : {std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max(), -kMaxGlyphHeight - 1}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(b.TextWidth(Font(u"Tahoma", h), u"W"), tallest);
    const TTextMetricInfo tm = b.Metrics(Font(u"Tahoma", h));
    EXPECT_EQ(tm.Height, top.Height);
    EXPECT_EQ(tm.InternalLeading, top.InternalLeading);
  }
}

// Pango sums a line in 1/1024 pixels in an int: lines wider than about two million pixels
// measure as wide as they are, up to the largest Integer.
TEST(GfxPango, LinesPastPangosRangeMeasureWhole) {
  TPangoTextMeasurer& pango = TPangoTextMeasurer::Shared();
  const LOGFONTW lf = Font(u"Tahoma", -kMaxGlyphHeight);
  const Int64 one = pango.TextWidth(lf, u"W");
  ASSERT_GT(one, 1000);
  for (size_t n : {1000, 1500, 3001}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(pango.TextWidth(lf, String(n, u'W')), static_cast<Int64>(n) * one);
  }
  String pairs;
  for (int i = 0; i < 1500; ++i) pairs += u"\U0001F600";
  EXPECT_EQ(pango.TextWidth(lf, pairs), 1500 * pango.TextWidth(lf, u"\U0001F600"));
  EXPECT_EQ(pango.TextWidth(lf, String(1'100'000, u'W')), std::numeric_limits<Integer>::max());
}

TEST(GfxPango, DrawsInkWhereAsked) {
  ITextMeasurer* previous = SetTextMeasurer(&TPangoTextMeasurer::Shared());
  auto c = NewOwned<TMemoryCanvas>(60, 40);
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 60, 40));
  c->TextOut(2, 2, u"Hello");
  Integer inked = 0;
  for (Integer y = 0; y < 40; ++y)
    for (Integer x = 0; x < 60; ++x)
      if (c->Pixel(x, y) != clWhite) {
        ++inked;
        EXPECT_LT(x, 2 + c->TextWidth(u"Hello") + 1);
        EXPECT_LT(y, 2 + c->TextHeight(u"Hello"));
      }
  EXPECT_GT(inked, 20);
  SetTextMeasurer(previous);
}

TEST(GfxPango, ReleasedAtFinalisationAndMadeAgain) {
  // The graphics unit's finalisation frees the shared measurer with its font configuration;
  // a later use gets a fresh one that measures alike.
  Integer before = TPangoTextMeasurer::Shared().TextWidth(Font(u"Tahoma"), u"Settings");
  String family = TPangoTextMeasurer::Shared().ResolvedFamily(Font(u"Courier New"));
  ITextMeasurer* previous = SetTextMeasurer(&TPangoTextMeasurer::Shared());  // installed by name
  FinalizeGraphics();
  EXPECT_EQ(SetTextMeasurer(previous), nullptr);
  InitializeGraphics();
  TPangoTextMeasurer& again = TPangoTextMeasurer::Shared();
  ASSERT_TRUE(again.Ready());
  EXPECT_EQ(again.TextWidth(Font(u"Tahoma"), u"Settings"), before);
  EXPECT_EQ(again.ResolvedFamily(Font(u"Courier New")), family);
  auto c = NewOwned<TMemoryCanvas>(20, 20);
  EXPECT_GT(c->TextWidth(u"W"), 0);  // the default measurer follows
}

}  // namespace

TEST(GfxPango, ReleasedWithEveryFontPatternItLoaded) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "needs the leak checker";
#else
  // The leak check sees the whole process: the child runs afresh, so that what other tests
  // left in fontconfig (or their threads still hold) is not counted here.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Normal, bold, italic and mono faces measured, drawn and resolved, so the font map
        // has matched and sorted patterns of the private configuration; all of it goes at
        // release.
        ITextMeasurer* previous = SetTextMeasurer(&TPangoTextMeasurer::Shared());
        {
          auto c = NewOwned<TMemoryCanvas>(120, 40);
          for (Integer weight : {FW_NORMAL, FW_BOLD}) {
            c->Font()->SetStyle(weight == FW_BOLD ? TFontStyles((1 << fsBold) | (1 << fsItalic)) : TFontStyles(0));
            c->TextOut(2, 2, u"Jméno Částka");
            if (TPangoTextMeasurer::Shared().TextWidth(Font(u"Courier New", -13, weight), u"Číslo") <= 0) _exit(2);
          }
          if (TPangoTextMeasurer::Shared().Families().empty()) _exit(3);
          if (TPangoTextMeasurer::Shared().ResolvedFamily(Font(u"Tahoma", -11, FW_BOLD)).empty()) _exit(4);
        }
        FinalizeGraphics();
        SetTextMeasurer(previous);
        InitializeGraphics();
        // Pango sorts font patterns on a worker thread of its own, and fontconfig links a
        // pattern's parts by offsets the checker cannot follow: while that thread still holds
        // a pattern, its parts look leaked. A leak of ours stays; theirs go once it is done.
        for (int i = 0; i < 20; ++i) {
          if (__lsan_do_recoverable_leak_check() == 0) _exit(0);
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        _exit(5);
      },
      testing::ExitedWithCode(0), "");
#endif
}
