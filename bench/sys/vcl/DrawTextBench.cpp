// Word-wrapped DrawText of one unbroken word of 32,000 characters, cut inside the word as the
// message box cuts a word wider than the screen, beside ordinary text of the same length
// (words of 1 to 12 letters, a tab now and then), in the message font over the pango
// measurer, 375 pixels wide. Argument 0 measures (DT_CALCRECT); 1 draws onto a canvas as
// high as the lines. The measurer's cache is emptied before each run: a repaint after
// other texts meets none of these widths there. "measured" counts the characters measured
// a run for each one wrapped, which pango's speed (far higher on one word) leaves out.
//
// Word-wrapped labels that fit their box: 256 distinct captions of 40 characters, each
// sized (DT_CALCRECT) and drawn as a label does, 400 pixels wide. Argument 0 empties the
// measurer's cache before each run (captions not measured before), 1 keeps it. "measures"
// counts the measurer's calls a label.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "common/PeerRatio.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Strings.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/gfx/DrawText.h"
#include "sys/vcl/gfx/PangoMeasurer.h"

namespace {

constexpr int kLength = 32000;
constexpr Integer kWidth = 375;
constexpr UINT kFlags = DT_WORDBREAK | DT_EXPANDTABS | DT_EDITCONTROL | DT_NOPREFIX;

String OneWord() {
  String s;
  for (int i = 0; i < kLength; ++i) s += static_cast<Char>(u'a' + i % 26);
  return s;
}

String Words() {
  std::mt19937 rng(11);
  String s;
  while (static_cast<int>(s.size()) < kLength) {
    if (!s.empty()) s += rng() % 16 ? u' ' : u'\t';
    for (int n = 1 + static_cast<int>(rng() % 12); n > 0; --n) s += static_cast<Char>(u'a' + rng() % 26);
  }
  s.resize(kLength);
  return s;
}

// Pango, counting the characters it is asked to measure.
class TCountingMeasurer : public ITextMeasurer {
 public:
  explicit TCountingMeasurer(ITextMeasurer& inner) : fInner(inner) {}
  Int64 Measured = 0, Calls = 0;
  Integer TextWidth(const LOGFONTW& font, StringView text) override {
    Measured += static_cast<Int64>(text.size());
    ++Calls;
    return fInner.TextWidth(font, text);
  }
  TTextMetricInfo Metrics(const LOGFONTW& font) override { return fInner.Metrics(font); }
  void DrawLine(HDC dc, const LOGFONTW& font, Integer x, Integer y, StringView text, COLORREF color) override {
    fInner.DrawLine(dc, font, x, y, text, color);
  }

 private:
  ITextMeasurer& fInner;
};

void Wrap(benchmark::State& state, const String& text) {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysVclUnits()});
  TPangoTextMeasurer& pango = TPangoTextMeasurer::Shared();
  TCountingMeasurer counting(pango);
  ITextMeasurer* previous = SetTextMeasurer(&counting);
  LOGFONTW font;
  font.lfHeight = -12;
  const bool draw = state.range(0);
  TRect calc = Rect(0, 0, kWidth, 0);
  String copy = text;
  DrawTextMeasured(nullptr, font, 0, copy, calc, kFlags | DT_CALCRECT);
  TOwned<TMemoryCanvas> canvas;
  if (draw) {
    canvas = NewOwned<TMemoryCanvas>(kWidth, calc.Height());
    canvas->Font()->SetHeight(-12);
  }
  counting.Measured = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pango.ClearCache();
    state.ResumeTiming();
    TRect r = Rect(0, 0, kWidth, draw ? calc.Height() : 0);
    if (draw) canvas->TextRect(r, copy, DrawTextFlagsToTextFormat(kFlags));
    else DrawTextMeasured(nullptr, font, 0, copy, r, kFlags | DT_CALCRECT);
    benchmark::DoNotOptimize(r);
  }
  state.counters["lines"] = static_cast<double>(calc.Height() / std::max(1, pango.Metrics(font).Height));
  state.counters["measured"] = static_cast<double>(counting.Measured) / static_cast<double>(state.iterations() * kLength);
  SetTextMeasurer(previous);
  state.SetItemsProcessed(state.iterations() * kLength);
}

void BM_WrapOneWord(benchmark::State& state) {
  static const String text = OneWord();
  Wrap(state, text);
}
void BM_WrapWords(benchmark::State& state) {
  static const String text = Words();
  Wrap(state, text);
}
// Captions of ordinary words, 40 characters each, all different.
std::vector<String> Captions() {
  std::mt19937 rng(17);
  std::vector<String> out;
  while (out.size() < 256) {
    String s;
    while (s.size() < 40) {
      if (!s.empty()) s += u' ';
      for (int n = 2 + static_cast<int>(rng() % 8); n > 0; --n) s += static_cast<Char>(u'a' + rng() % 26);
    }
    s.resize(40);
    if (s.back() == u' ') s.back() = u'x';
    out.push_back(s);
  }
  return out;
}

void BM_LabelsThatFit(benchmark::State& state) {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysVclUnits()});
  static const std::vector<String> captions = Captions();
  constexpr Integer kLabelWidth = 400;
  constexpr UINT kLabelFlags = DT_WORDBREAK | DT_EXPANDTABS;
  TPangoTextMeasurer& pango = TPangoTextMeasurer::Shared();
  TCountingMeasurer counting(pango);
  ITextMeasurer* previous = SetTextMeasurer(&counting);
  const bool cold = state.range(0) == 0;
  auto canvas = NewOwned<TMemoryCanvas>(kLabelWidth, 40);
  canvas->Font()->SetHeight(-12);
  const TTextFormat calcFormat = DrawTextFlagsToTextFormat(kLabelFlags | DT_CALCRECT);
  const TTextFormat drawFormat = DrawTextFlagsToTextFormat(kLabelFlags);
  const Integer lineHeight = pango.Metrics(canvas->Font()->LogFont()).Height;
  Integer tooHigh = 0;
  counting.Calls = 0;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      pango.ClearCache();
      state.ResumeTiming();
    }
    for (const String& caption : captions) {
      String text = caption;
      TRect r = Rect(0, 0, kLabelWidth, 0);
      canvas->TextRect(r, text, calcFormat);
      if (r.Height() > lineHeight) ++tooHigh;
      r = Rect(0, 0, kLabelWidth, 40);
      canvas->TextRect(r, text, drawFormat);
    }
  }
  if (tooHigh) state.SkipWithError("a caption did not fit on one line");
  state.counters["measures"] =
      static_cast<double>(counting.Calls) / static_cast<double>(state.iterations() * captions.size());
  SetTextMeasurer(previous);
  state.SetItemsProcessed(state.iterations() * static_cast<Int64>(captions.size()));
}

BENCHMARK(BM_WrapOneWord)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapWords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The word against ordinary text: about as fast (1.0x) when a line costs what it holds.
PM_PEER_RATIO(BM_WrapOneWord, BM_WrapWords);
BENCHMARK(BM_LabelsThatFit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
