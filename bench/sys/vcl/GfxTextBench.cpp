// TextWidth of 100,000 captions through the canvas and the pango measurer, beside a bare
// pango layout (same private fonts). Captions drawn from 1,000 distinct strings meet the
// canvas's width cache, so the peer keeps a cache of its own there; all-distinct captions
// compare the measuring itself.
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <random>
#include <unordered_map>
#include <string>
#include <vector>

#include "common/PeerRatio.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Strings.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/gfx/PangoMeasurer.h"

namespace {

constexpr int kCaptions = 100000;
constexpr int kDistinct = 1000;

// kCaptions captions drawn from `distinctCount` distinct strings.
std::vector<String> MakeCaptions(int distinctCount) {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysVclUnits()});
  const char* words[] = {"Export", "path", "Settings", "bank", "account", "OK", "Cancel", "Apply",
                         "Transfer", "file", "Directory", "Name", "Amount", "Status", "Date", "Übersicht"};
  std::mt19937 rng(7);
  std::vector<String> distinct;
  for (int i = 0; i < distinctCount; ++i) {
    std::string s;
    for (int w = 0, n = 1 + static_cast<int>(rng() % 4); w < n; ++w) s += std::string(w ? " " : "") + words[rng() % 16];
    distinct.push_back(UTF8ToString(s + " " + std::to_string(i)));
  }
  if (distinctCount == kCaptions) return distinct;
  std::vector<String> out;
  for (int i = 0; i < kCaptions; ++i) out.push_back(distinct[rng() % static_cast<unsigned>(distinctCount)]);
  return out;
}

// Argument 0: repeated captions; 1: all distinct.
const std::vector<String>& Captions(const benchmark::State& state) {
  static const std::vector<String> repeated = MakeCaptions(kDistinct);
  static const std::vector<String> distinct = MakeCaptions(kCaptions);
  return state.range(0) ? distinct : repeated;
}

// The sum of the widths, checked equal on both sides.
Int64& WidthSum(int arg, bool peer) {
  static Int64 sums[2][2] = {};
  return sums[arg][peer];
}
void CheckSum(benchmark::State& state, Int64 sum, bool peer) {
  int arg = static_cast<int>(state.range(0));
  WidthSum(arg, peer) = sum;
  if (WidthSum(arg, !peer) && WidthSum(arg, !peer) != sum) state.SkipWithError("the widths differ from the peer's");
}

void BM_CanvasTextWidth(benchmark::State& state) {
  const auto& captions = Captions(state);
  ITextMeasurer* previous = SetTextMeasurer(&TPangoTextMeasurer::Shared());
  auto canvas = NewOwned<TCanvas>();
  Int64 sum = 0;
  for (auto _ : state) {
    sum = 0;
    for (const String& c : captions) sum += canvas->TextWidth(c);
    benchmark::DoNotOptimize(sum);
  }
  SetTextMeasurer(previous);
  CheckSum(state, sum, false);
  state.SetItemsProcessed(state.iterations() * kCaptions);
}
BENCHMARK(BM_CanvasTextWidth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A pango layout as its users measure captions; with aCache, widths kept by text in a hash
// map, as a caller that measures the same captions again would keep them.
void BarePango(benchmark::State& state, bool aCache) {
  const auto& captions = Captions(state);
  std::vector<std::string> utf8;
  for (const String& c : captions) utf8.push_back(StringToUTF8(c));
  FcConfig* config = FcConfigCreate();
  for (const char* f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
    FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>((std::string("/usr/share/fonts/truetype/dejavu/") + f).c_str()));
  PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
  PangoContext* ctx = pango_font_map_create_context(map);
  PangoLayout* layout = pango_layout_new(ctx);
  PangoFontDescription* desc = pango_font_description_from_string("DejaVu Sans");
  pango_font_description_set_absolute_size(desc, 11 * PANGO_SCALE);
  pango_layout_set_font_description(layout, desc);
  auto measure = [&](const std::string& s) {
    pango_layout_set_text(layout, s.data(), static_cast<int>(s.size()));
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    return w;
  };
  std::unordered_map<std::string, int> cache;
  Int64 sum = 0;
  for (auto _ : state) {
    sum = 0;
    for (const std::string& s : utf8) {
      if (!aCache) {
        sum += measure(s);
        continue;
      }
      auto [it, added] = cache.try_emplace(s, 0);
      if (added) it->second = measure(s);
      sum += it->second;
    }
    benchmark::DoNotOptimize(sum);
  }
  CheckSum(state, sum, true);
  pango_font_description_free(desc);
  g_object_unref(layout);
  g_object_unref(ctx);
  g_object_unref(map);
  FcConfigDestroy(config);
  state.SetItemsProcessed(state.iterations() * kCaptions);
}
void BM_BarePangoLayout(benchmark::State& state) { BarePango(state, false); }
void BM_BarePangoLayoutCached(benchmark::State& state) { BarePango(state, true); }
BENCHMARK(BM_BarePangoLayout)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePangoLayoutCached)->Arg(0)->Unit(benchmark::kMillisecond);
// Repeated captions: cache against cache; distinct ones: measuring against measuring.
PM_PEER_RATIO(BM_CanvasTextWidth, BM_BarePangoLayoutCached);
PM_PEER_RATIO(BM_CanvasTextWidth, BM_BarePangoLayout);

}  // namespace
