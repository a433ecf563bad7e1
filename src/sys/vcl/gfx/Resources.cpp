#include "sys/vcl/gfx/Resources.h"

#include <string>

#include "sys/system/Strings.h"
#include "sys/vcl/gfx/ImageCodecs.h"

PM_CLASS_IMPL(EResNotFound)

namespace {
constexpr TBuiltInStrip kStrips[] = {
    {u"ComponentImages", 1, 16, 16, kComponentImagesCount},
    {u"ButtonImages", 2, 40, 20},
    {u"ButtonImages2020", 4, 64, 16},
    {u"Button18x18Images2020", 4, 72, 18},
    {u"ButtonStoreImages2020", 4, 96, 24},
    {u"SearchImages2020", 4, 96, 24},
    {u"ExclamationTriangle", 1, 24, 24},
    {u"ShellActuality2020", 4, 64, 16},
    {u"RestrictionImages", 1, 14, 14},
    {u"RestrictionImages2020", 1, 16, 16},
    {u"EditorIcons", 2, 48, 24},
    {u"ToolbarImages", 1, 16, 16},
    {u"ToolsToolbarImages", 1, 20, 20},
    {u"ToolsToolbarDisableImages", 1, 20, 20},
    {u"RestrictionSharings", 1, 42, 42},
    {u"RestrictionSharings2020", 4, 340, 58},
    {u"WizardImages", 1, 32, 32},
    {u"MessageBoxTypeImages", 1, 32, 32},
    {u"MessageBoxTypeImagesSmall", 1, 24, 24},
    {u"DataBaseConnectionsImages", 1, 75, 75},
    {u"AccessRightsImages", 1, 16, 16},
    {u"ScriptingButtons", 2, 40, 20},
    {u"ClassExplorerImages", 1, 16, 16},
    {u"ExportEditorImages", 1, 16, 16},
    {u"CallCenterImages", 1, 16, 16},
    {u"EMailsImages", 1, 14, 16},
    {u"RolSiteImages", 2, 32, 16},
    {u"ScriptDebuggerImages", 1, 16, 16},
    {u"DBNavigatorImages", 2, 28, 13},
    {u"DBNavigatorImages2020", 4, 64, 16},
    {u"TreeNodeIcons1", 1, 11, 11},
    {u"TreeNodeIcons2", 1, 16, 16},
    {u"TreeNodeShell", 1, 16, 16},
    {u"DevDocHistoryImages", 1, 16, 16},
    {u"FieldTypesImages", 1, 16, 16},
    {u"DefsCompImages", 1, 16, 16},
    {u"XMLTreeImages", 1, 16, 16},
    {u"CommDocImages", 1, 16, 16},
    {u"CryptCertificateImages", 1, 16, 16},
    {u"POSPrintServerImages", 1, 32, 32},
    {u"ScriptDebuggerBookmarkImages", 1, 11, 14},
    {u"GraphImages", 1, 25, 25},
    {u"DynSqlEditorImages", 1, 16, 16},
    {u"StorageExplorerImages", 1, 16, 16},
    {u"MultigridInplaceEditorStyleImages", 3, 13, 14},
    {u"StateImages", 1, 16, 16},
    {u"SiteTopImages", 4, 120, 30},
    {u"PopupMenuImages", 4, 25, 25},
    {u"ConnectionColors", 1, 20, 18},
    {u"AgendaTileColors", 1, 20, 18},
    {u"AgendaPopupColors", 1, 25, 25},
    {u"AgendaPopupSelColors", 1, 25, 25},
    {u"AgengaTileImages", 1, 18, 18},
    {u"AgendaTileIndicatorImages", 1, 14, 14},
    {u"AgendaTileCloseImages", 1, 16, 16},
    {u"GridsImages2020", 1, 16, 16},
    {u"GridIndicators", 1, 9, 7},
    {u"QueryUncompleteConditions", 1, 16, 16}};

const TBuiltInStrip* FindStrip(const String& name, Integer& variant) {
  variant = 0;
  String base = name;
  size_t us = name.find_last_of(u'_');
  if (us != String::npos && us + 1 < name.size()) {
    Integer v;
    if (TryStrToInt(name.substr(us + 1), v) && v > 0) base = name.substr(0, us), variant = v;
  }
  // One list's resource is spelt with another case; names compare case-insensitively anyway.
  for (const auto& s : kStrips)
    if (SameText(base, s.Name)) {
      if (variant && !(variant == 1 && SameText(base, u"GridIndicators"))) return nullptr;
      return &s;
    }
  return nullptr;
}
[[noreturn]] void NotFound(const String& name) { throw EResNotFound(u"Resource " + name + u" not found"); }

// The edit buttons' glyphs, drawn here: 'X' the line colour of the state, 'o' its light fill.
struct TGlyphArt {
  Integer First;  // the six states from here
  const char* Rows[16];
};
constexpr TGlyphArt kComponentGlyphs[] = {
    {kDropDownGlyphs,
     {"................", "................", "................", "................", "................",
      "................", "....XXXXXXX.....", ".....XXXXX......", "......XXX.......", ".......X........",
      "................", "................", "................", "................", "................",
      "................"}},
    {kCalendarGlyphs,
     {"................", ".....X....X.....", "..XXXXXXXXXXXX..", "..XXXXXXXXXXXX..", "..XooooooooooX..",
      "..XoXXoXXoXXoX..", "..XoXXoXXoXXoX..", "..XooooooooooX..", "..XoXXoXXoXXoX..", "..XoXXoXXoXXoX..",
      "..XooooooooooX..", "..XoXXoXXooooX..", "..XoXXoXXooooX..", "..XooooooooooX..", "..XXXXXXXXXXXX..",
      "................"}},
    {kFolderGlyphs,
     {"................", "................", "................", ".XXXXX..........", ".XoooX..........",
      ".XoooXXXXXXXXXX.", ".XooooooooooooX.", ".XooooooooooooX.", ".XooooooooooooX.", ".XooooooooooooX.",
      ".XooooooooooooX.", ".XooooooooooooX.", ".XXXXXXXXXXXXXX.", "................", "................",
      "................"}},
};
constexpr bool ArtIsSquare() {
  for (const TGlyphArt& art : kComponentGlyphs)
    for (const char* row : art.Rows)
      if (std::char_traits<char>::length(row) != 16) return false;
  return true;
}
static_assert(ArtIsSquare());
// Line colours by state: disabled, disabled and focused, normal, normal and focused, hot, hot
// and focused (the edit's button draws the focused ones while enabled).
constexpr uint32_t kGlyphLines[6] = {0xB4B4B4, 0xA0A0A0, 0x6E6E6E, 0x464646, 0x0078D7, 0x005A9E};

uint32_t LightFill(uint32_t line) {
  uint32_t out = 0;
  for (int shift : {0, 8, 16}) out |= ((((line >> shift) & 0xFF) + 3 * 0xFF) / 4) << shift;
  return out;
}

void DrawComponentImages(TBitmap* bitmap, Integer size) {
  TRawImage raw;
  raw.Width = size * kComponentImagesCount;
  raw.Height = size;
  raw.Pixels.assign(static_cast<size_t>(raw.Width) * raw.Height, 0xFF00FF);
  for (const TGlyphArt& art : kComponentGlyphs)
    for (Integer state = 0; state < 6; ++state) {
      const uint32_t line = kGlyphLines[state], fill = LightFill(line);
      const Integer left = (art.First + state) * size;
      for (Integer y = 0; y < size; ++y)
        for (Integer x = 0; x < size; ++x) {
          const char c = art.Rows[y][x];
          if (c != '.') raw.Pixels[static_cast<size_t>(y) * raw.Width + left + x] = c == 'X' ? line : fill;
        }
    }
  bitmap->SetPixelFormat(pf24bit);
  bitmap->FromRaw(raw, false);
}
}  // namespace

std::span<const TBuiltInStrip> BuiltInStrips() { return kStrips; }

bool BuiltInBitmapExists(const String& name) {
  Integer variant;
  return FindStrip(name, variant) != nullptr;
}

void LoadBuiltInBitmap(const String& name, TBitmap* bitmap) {
  Integer variant;
  const TBuiltInStrip* s = FindStrip(name, variant);
  if (!s) NotFound(name);
  if (s == &kStrips[0]) return DrawComponentImages(bitmap, s->Width);
  // Fuchsia ground; each glyph a framed square in a colour of its image (another set of
  // colours for a variant), so tests and people can tell the images apart.
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(s->Width * s->Images, s->Height);
  TCanvas* c = bitmap->Canvas();
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(Rect(0, 0, bitmap->Width(), bitmap->Height()));
  static const TColor colours[] = {clNavy, clGreen, clMaroon, clTeal, clPurple, clOlive, clBlue, clRed};
  Integer glyphW = s->Width / s->Glyphs;
  for (Integer i = 0; i < s->Images; ++i)
    for (Integer g = 0; g < s->Glyphs; ++g) {
      TRect r = Bounds(i * s->Width + g * glyphW, 0, glyphW, s->Height);
      r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
      if (r.IsEmpty()) continue;
      c->Brush()->SetColor(variant ? clGray : colours[i % 8]);
      c->Pen()->SetColor(clBlack);
      c->Rectangle(r);
    }
}

void LoadStockIcon(Integer id, TIcon* icon) {
  TColor face;
  switch (id) {
    case IDI_HAND: face = clRed; break;
    case IDI_QUESTION: face = clBlue; break;
    case IDI_EXCLAMATION: face = clYellow; break;
    case IDI_ASTERISK: face = clNavy; break;
    default: throw EResNotFound(u"Resource " + IntToStr(id) + u" not found");
  }
  // A round sign on a clear ground.
  auto b = NewOwned<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(32, 32);
  b->Canvas()->Brush()->SetColor(clFuchsia);
  b->Canvas()->FillRect(Rect(0, 0, 32, 32));
  b->Canvas()->Brush()->SetColor(face);
  b->Canvas()->Ellipse(1, 1, 31, 31);
  b->Canvas()->Brush()->SetColor(clWhite);
  b->Canvas()->FillRect(Rect(14, 8, 18, 20));
  b->Canvas()->FillRect(Rect(14, 22, 18, 26));
  b->SetTransparentColor(clFuchsia);
  b->SetTransparent(true);
  icon->Assign(b.get());
}
