// TextWidth of 100,000 captions drawn from 1,000 distinct strings through the canvas and the
// pango measurer, beside a bare pango layout (same private fonts) measuring each caption.
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <random>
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

const std::vector<String>& Captions() {
  static const std::vector<String> all = [] {
    InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysVclUnits()});
    const char* words[] = {"Export", "path", "Settings", "bank", "account", "OK", "Cancel", "Apply",
                           "Transfer", "file", "Directory", "Name", "Amount", "Status", "Date", "Übersicht"};
    std::mt19937 rng(7);
    std::vector<String> distinct;
    for (int i = 0; i < kDistinct; ++i) {
      std::string s;
      for (int w = 0, n = 1 + static_cast<int>(rng() % 4); w < n; ++w) s += std::string(w ? " " : "") + words[rng() % 16];
      distinct.push_back(UTF8ToString(s + " " + std::to_string(i)));
    }
    std::vector<String> out;
    for (int i = 0; i < kCaptions; ++i) out.push_back(distinct[rng() % kDistinct]);
    return out;
  }();
  return all;
}

void BM_CanvasTextWidth(benchmark::State& state) {
  const auto& captions = Captions();
  ITextMeasurer* previous = SetTextMeasurer(&TPangoTextMeasurer::Shared());
  auto canvas = NewOwned<TCanvas>();
  for (auto _ : state) {
    Int64 sum = 0;
    for (const String& c : captions) sum += canvas->TextWidth(c);
    benchmark::DoNotOptimize(sum);
  }
  SetTextMeasurer(previous);
  state.SetItemsProcessed(state.iterations() * kCaptions);
}
BENCHMARK(BM_CanvasTextWidth)->Unit(benchmark::kMillisecond);

void BM_BarePangoLayout(benchmark::State& state) {
  const auto& captions = Captions();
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
  for (auto _ : state) {
    Int64 sum = 0;
    for (const std::string& s : utf8) {
      pango_layout_set_text(layout, s.data(), static_cast<int>(s.size()));
      int w = 0, h = 0;
      pango_layout_get_pixel_size(layout, &w, &h);
      sum += w;
    }
    benchmark::DoNotOptimize(sum);
  }
  pango_font_description_free(desc);
  g_object_unref(layout);
  g_object_unref(ctx);
  g_object_unref(map);
  FcConfigDestroy(config);
  state.SetItemsProcessed(state.iterations() * kCaptions);
}
BENCHMARK(BM_BarePangoLayout)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_CanvasTextWidth, BM_BarePangoLayout);

}  // namespace
