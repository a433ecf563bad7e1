#include "sys/vcl/gfx/PangoMeasurer.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <list>
#include <unordered_map>
#include <utility>

#include "sys/system/Saturate.h"
#include "sys/system/Strings.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {
// The fonts-dejavu-core files: the only fonts the private configuration knows.
const char* const kFontFiles[] = {"DejaVuSans.ttf",     "DejaVuSans-Bold.ttf",  "DejaVuSansMono.ttf",
                                  "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"};
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
constexpr size_t kWidthCacheSize = 4096;
// Pango sums a line in 1/1024 pixels in an int, so a line past about two million pixels
// comes back wrong; no code unit advances more than four ems (a tab, about 2.6).
constexpr Int64 kPangoSafeWidth = 2'000'000, kWidestAdvanceEms = 4;
}  // namespace

String PangoFamilyFor(const String& face) {
  static const char16_t* const mono[] = {u"Courier New", u"Consolas", u"Courier", u"Lucida Console"};
  for (const char16_t* m : mono)
    if (SameText(face, m)) return u"DejaVu Sans Mono";
  if (SameText(face, u"DejaVu Serif")) return u"DejaVu Serif";
  return u"DejaVu Sans";
}

struct TPangoTextMeasurer::Impl {
  FcConfig* Config = nullptr;
  PangoFontMap* FontMap = nullptr;
  PangoContext* Context = nullptr;
  PangoLayout* Layout = nullptr;
  bool Ready = false;
  TFixedTextMeasurer Fallback;

  struct FontEntry {
    PangoFontDescription* Desc = nullptr;
    Int64 Size = 1;  // pixels
    TTextMetricInfo Metrics;
    bool HaveMetrics = false;
  };
  std::unordered_map<std::u16string, FontEntry> Fonts;
  // Recently measured texts per font: (font key + text) -> width.
  std::list<std::pair<std::u16string, Integer>> Lru;
  std::unordered_map<std::u16string, std::list<std::pair<std::u16string, Integer>>::iterator> Widths;
  std::u16string WidthKey;  // kept to spare an allocation per look-up
  // The font asked for last and its key: cells of a row ask for one font over and over.
  FontEntry* LastFont = nullptr;
  std::u16string LastKey;
  LOGFONTW LastLf{};
  // What the layout holds: a text measured and then drawn is laid out once.
  const PangoFontDescription* LayoutDesc = nullptr;
  std::string LayoutText;

  Impl() {
#if defined(__SANITIZE_ADDRESS__)
    // A new font map loads fontconfig's default configuration once per process on a thread of
    // pango's, and fontconfig keeps it until FcFini, which a guest in a host process must not
    // call. Parts of it are linked by offsets the leak checker cannot follow, so it is loaded
    // here first, outside the checker's view (see docs/layers/sys-vcl-graphics.md).
    {
      __lsan::ScopedDisabler untracked;
      FcInit();
    }
#endif
    Config = FcConfigCreate();
    if (!Config) return;
    int added = 0;
    for (const char* f : kFontFiles) {
      std::string path = std::string(kFontDir) + f;
      if (FcConfigAppFontAddFile(Config, reinterpret_cast<const FcChar8*>(path.c_str()))) ++added;
    }
    if (!added) return;
    FontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!FontMap) return;
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(FontMap), Config);
    Context = pango_font_map_create_context(FontMap);
    // Fixed options: no hinting of metrics or outlines, grey antialiasing, rounded positions.
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_subpixel_order(opts, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    pango_cairo_context_set_font_options(Context, opts);
    cairo_font_options_destroy(opts);
    pango_cairo_context_set_resolution(Context, 96);
    pango_context_set_round_glyph_positions(Context, TRUE);
    PangoLanguage* en = pango_language_from_string("en-us");
    pango_context_set_language(Context, en);
    Layout = pango_layout_new(Context);
    Ready = true;
  }
  ~Impl() {
    for (auto& [key, f] : Fonts) pango_font_description_free(f.Desc);
    if (Layout) g_object_unref(Layout);
    if (Context) g_object_unref(Context);
    if (FontMap) {
      // The font map keeps its reference to our configuration past its own end, which would
      // keep the configuration and every font pattern in it alive; taking the configuration
      // away first hands that reference back (and drops the map's caches of patterns).
      pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(FontMap), nullptr);
      pango_fc_font_map_shutdown(PANGO_FC_FONT_MAP(FontMap));
      g_object_unref(FontMap);
    }
    if (Config) FcConfigDestroy(Config);
  }

  static std::u16string Key(const LOGFONTW& lf) {
    std::u16string k = PangoFamilyFor(lf.lfFaceName);
    k += u'|';
    // The height whole (two units): heights 2^16 apart are different fonts.
    const auto height = static_cast<uint32_t>(lf.lfHeight);
    k += static_cast<char16_t>(height & 0xFFFF);
    k += static_cast<char16_t>(height >> 16);
    k += static_cast<char16_t>(lf.lfWeight >= FW_BOLD ? 1 : 0);
    k += static_cast<char16_t>(lf.lfItalic ? 1 : 0);
    return k;
  }
  // Only the fields the key is made of are compared; the rest of a LOGFONTW may be unset.
  static bool SameKeyFields(const LOGFONTW& a, const LOGFONTW& b) {
    if (a.lfHeight != b.lfHeight || (a.lfWeight >= FW_BOLD) != (b.lfWeight >= FW_BOLD) ||
        (a.lfItalic != 0) != (b.lfItalic != 0))
      return false;
    for (size_t i = 0; i < std::size(a.lfFaceName); ++i) {
      if (a.lfFaceName[i] != b.lfFaceName[i]) return false;
      if (!a.lfFaceName[i]) return true;
    }
    return true;
  }
  // The entry of a font; its key is in LastKey afterwards.
  FontEntry& Font(const LOGFONTW& lf) {
    if (LastFont && SameKeyFields(lf, LastLf)) return *LastFont;
    LastKey = Key(lf);
    LastLf = lf;
    auto it = Fonts.find(LastKey);
    if (it == Fonts.end()) it = Fonts.emplace(LastKey, NewFont(lf)).first;
    LastFont = &it->second;
    return *LastFont;
  }
  static FontEntry NewFont(const LOGFONTW& lf) {
    FontEntry e;
    e.Desc = pango_font_description_new();
    pango_font_description_set_family(e.Desc, StringToUTF8(PangoFamilyFor(lf.lfFaceName)).c_str());
    // A negative height is the character height; a positive one the cell, a fifth more.
    // Any height a font asks, at full width; no glyph is drawn taller than 2000 pixels.
    const Int64 height = lf.lfHeight;
    const Int64 h = height == 0 ? 11 : height < 0 ? -height : std::max<Int64>(1, height * 5 / 6);
    e.Size = std::min<Int64>(h, kMaxGlyphHeight);
    pango_font_description_set_absolute_size(e.Desc, static_cast<double>(e.Size * PANGO_SCALE));
    pango_font_description_set_weight(e.Desc, lf.lfWeight >= FW_BOLD ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(e.Desc, lf.lfItalic ? PANGO_STYLE_OBLIQUE : PANGO_STYLE_NORMAL);
    return e;
  }
  void SetText(PangoFontDescription* desc, StringView text) {
    std::string utf8 = StringToUTF8(text);  // unpaired surrogates arrive as U+FFFD
    if (desc == LayoutDesc && utf8 == LayoutText) return;
    pango_layout_set_font_description(Layout, desc);
    pango_layout_set_text(Layout, utf8.data(), static_cast<int>(utf8.size()));
    LayoutDesc = desc;
    LayoutText = std::move(utf8);
  }
  // A text that could pass pango's range is measured in pieces that cannot, their widths
  // summed: as wide as Integer at most.
  Integer LayoutWidth(const FontEntry& f, StringView text) {
    const auto piece = static_cast<size_t>(kPangoSafeWidth / (kWidestAdvanceEms * f.Size));
    Int64 sum = 0;
    size_t at = 0;
    do {
      size_t end = std::min(text.size(), at + piece);
      // A pair stays whole.
      if (end < text.size() && text[end - 1] >= 0xD800 && text[end - 1] < 0xDC00 && text[end] >= 0xDC00 &&
          text[end] < 0xE000)
        --end;
      SetText(f.Desc, text.substr(at, end - at));
      int w = 0, h = 0;
      pango_layout_get_pixel_size(Layout, &w, &h);
      sum += w;
      at = end;
    } while (at < text.size() && sum < std::numeric_limits<Integer>::max());
    return SatInteger(sum);
  }
  Integer Width(const LOGFONTW& lf, StringView text) {
    FontEntry& f = Font(lf);
    WidthKey = LastKey;
    WidthKey += u'\0';
    WidthKey.append(text);
    auto hit = Widths.find(WidthKey);
    if (hit != Widths.end()) {
      Lru.splice(Lru.begin(), Lru, hit->second);
      return hit->second->second;
    }
    const Integer w = LayoutWidth(f, text);
    Lru.emplace_front(WidthKey, w);
    Widths.emplace(WidthKey, Lru.begin());
    if (Lru.size() > kWidthCacheSize) {
      Widths.erase(Lru.back().first);
      Lru.pop_back();
    }
    return w;
  }
  TTextMetricInfo Metrics(const LOGFONTW& lf) {
    FontEntry& f = Font(lf);
    if (f.HaveMetrics) return f.Metrics;
    PangoFontMetrics* m = pango_context_get_metrics(Context, f.Desc, nullptr);
    TTextMetricInfo& t = f.Metrics;
    t.Ascent = static_cast<Integer>(std::ceil(pango_font_metrics_get_ascent(m) / double(PANGO_SCALE)));
    t.Descent = static_cast<Integer>(std::ceil(pango_font_metrics_get_descent(m) / double(PANGO_SCALE)));
    t.Height = t.Ascent + t.Descent;
    t.InternalLeading = std::max(0, t.Height - static_cast<Integer>(std::min<Int64>(std::abs(Int64{lf.lfHeight}), kMaxGlyphHeight)));
    t.AveCharWidth = static_cast<Integer>(std::lround(pango_font_metrics_get_approximate_char_width(m) / double(PANGO_SCALE)));
    pango_font_metrics_unref(m);
    t.MaxCharWidth = std::max(t.AveCharWidth, Width(lf, u"W"));
    t.Weight = lf.lfWeight >= FW_BOLD ? FW_BOLD : FW_NORMAL;
    f.HaveMetrics = true;
    return t;
  }
};

TPangoTextMeasurer::TPangoTextMeasurer() : fImpl(std::make_unique<Impl>()) {}
namespace {
// Made on first use and kept until the graphics unit finalises: a font map that is made and
// dropped leaves some of pango's and cairo's caches behind, so one instance serves the process.
std::mutex gSharedLock;
TPangoTextMeasurer* gShared = nullptr;
}  // namespace

TPangoTextMeasurer& TPangoTextMeasurer::Shared() {
  std::lock_guard g(gSharedLock);
  if (!gShared) gShared = new TPangoTextMeasurer;
  return *gShared;
}
void TPangoTextMeasurer::ReleaseShared() {
  std::lock_guard g(gSharedLock);
  if (!gShared) return;
  // Installed by name as the process measurer, it is taken out first.
  if (ITextMeasurer* installed = SetTextMeasurer(nullptr); installed != gShared) SetTextMeasurer(installed);
  delete std::exchange(gShared, nullptr);
}
void TPangoTextMeasurer::ClearCache() {
  std::lock_guard lock(fLock);
  fImpl->Lru.clear();
  fImpl->Widths.clear();
}
TPangoTextMeasurer::~TPangoTextMeasurer() = default;
bool TPangoTextMeasurer::Ready() const { return fImpl->Ready; }

Integer TPangoTextMeasurer::TextWidth(const LOGFONTW& font, StringView text) {
  std::lock_guard lock(fLock);
  if (!fImpl->Ready) return fImpl->Fallback.TextWidth(font, text);
  return fImpl->Width(font, text);
}
TTextMetricInfo TPangoTextMeasurer::Metrics(const LOGFONTW& font) {
  std::lock_guard lock(fLock);
  if (!fImpl->Ready) return fImpl->Fallback.Metrics(font);
  return fImpl->Metrics(font);
}
void TPangoTextMeasurer::DrawLine(HDC dc, const LOGFONTW& font, Integer x, Integer y, StringView text, COLORREF color) {
  std::lock_guard lock(fLock);
  if (!fImpl->Ready) return fImpl->Fallback.DrawLine(dc, font, x, y, text, color);
  cairo_t* cr = reinterpret_cast<cairo_t*>(GetDCCairo(dc));
  if (!cr) return;
  auto& f = fImpl->Font(font);
  fImpl->SetText(f.Desc, text);
  cairo_save(cr);
  cairo_translate(cr, x, y);
  if (font.lfEscapement % 3600) cairo_rotate(cr, -font.lfEscapement * M_PI / 1800.0);
  cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
  cairo_move_to(cr, 0, 0);
  pango_cairo_show_layout(cr, fImpl->Layout);
  cairo_restore(cr);
  cairo_surface_flush(cairo_get_target(cr));
}

std::vector<String> TPangoTextMeasurer::Families() {
  std::lock_guard lock(fLock);
  std::vector<String> out;
  if (!fImpl->Ready) return out;
  PangoFontFamily** families = nullptr;
  int n = 0;
  pango_font_map_list_families(fImpl->FontMap, &families, &n);
  for (int i = 0; i < n; ++i) out.push_back(UTF8ToString(pango_font_family_get_name(families[i])));
  g_free(families);
  return out;
}
String TPangoTextMeasurer::ResolvedFamily(const LOGFONTW& font) {
  std::lock_guard lock(fLock);
  if (!fImpl->Ready) return {};
  auto& f = fImpl->Font(font);
  PangoFont* pf = pango_font_map_load_font(fImpl->FontMap, fImpl->Context, f.Desc);
  if (!pf) return {};
  PangoFontDescription* d = pango_font_describe(pf);
  String family = UTF8ToString(pango_font_description_get_family(d));
  pango_font_description_free(d);
  g_object_unref(pf);
  return family;
}
