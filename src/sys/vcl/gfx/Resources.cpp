#include "sys/vcl/gfx/Resources.h"

#include <cmath>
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
    {u"PopupMenuImages", 4, 25, 25, 12},  // arrows, check and radio marks up to image 10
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

// Single pictures loaded by name that no image list registers: the data-aware grid's row
// indicators, each alone and in double size, and its sort arrows.
const TBuiltInStrip kPictures[] = {
    {u"DBGARROW", 1, 13, 13, 1},
    {u"DBEDIT", 1, 13, 13, 1},
    {u"DBINSERT", 1, 13, 13, 1},
    {u"DBMULTIDOT", 1, 13, 13, 1},
    {u"DBMULTIARROW", 1, 13, 13, 1},
    {u"DBGARROW_20X", 1, 26, 26, 1},
    {u"DBEDIT_20X", 1, 26, 26, 1},
    {u"DBINSERT_20X", 1, 26, 26, 1},
    {u"DBMULTIDOT_20X", 1, 26, 26, 1},
    {u"DBMULTIARROW_20X", 1, 26, 26, 1},
    // The grids' sort arrows: nine 16 x 16 images side by side.
    {u"THEME_SORTARROWS", 1, 16, 16, 9},
    // The string grid's sort signs and row cursor (9 x 17).
    {u"SSGRID_SORT", 1, 9, 17, 1},
    {u"SSGRID_SORT_UP", 1, 9, 17, 1},
    {u"SSGRID_SORT_DOWN", 1, 9, 17, 1},
    {u"SSGRID_CURSOR", 1, 9, 17, 1}};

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
  for (const auto& s : kPictures)
    if (SameText(name, s.Name)) return &s;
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

// The stock signs, drawn in units of a 32-pixel sign: the warning's yellow triangle with "!",
// the error's red disc with a white cross, the information's blue disc with "i" and the
// question's blue disc with "?".
void DrawStockSign(TCanvas* c, Integer id, Integer left, Integer top, Integer size) {
  auto at = [&](double u) { return static_cast<Integer>(std::lround(u * size / 32.0)); };
  auto pt = [&](double x, double y) { return TPoint{left + at(x), top + at(y)}; };
  auto box = [&](double l, double t, double r, double b) {
    c->FillRect(Rect(left + at(l), top + at(t), left + at(r), top + at(b)));
  };
  auto disc = [&](TColor face, TColor rim) {
    c->Brush()->SetColor(face);
    c->Pen()->SetColor(rim);
    c->Ellipse(left + at(1), top + at(1), left + at(31), top + at(31));
    c->Brush()->SetColor(clWhite);
  };
  c->Brush()->SetStyle(bsSolid);
  switch (id) {
    case IDI_EXCLAMATION:
      c->Brush()->SetColor(static_cast<TColor>(0x00C8FF));  // amber
      c->Pen()->SetColor(static_cast<TColor>(0x006A8C));
      c->Polygon({pt(16, 2), pt(30.5, 29), pt(1.5, 29)});
      c->Brush()->SetColor(clBlack);
      box(14.5, 10, 17.5, 21);
      box(14.5, 23, 17.5, 26);
      break;
    case IDI_HAND:
      disc(static_cast<TColor>(0x2828D0), static_cast<TColor>(0x101080));
      c->Pen()->SetColor(clWhite);
      c->Polygon({pt(9, 11), pt(11, 9), pt(23, 21), pt(21, 23)});
      c->Polygon({pt(21, 9), pt(23, 11), pt(11, 23), pt(9, 21)});
      break;
    case IDI_ASTERISK:
      disc(static_cast<TColor>(0xC86400), static_cast<TColor>(0x783C00));
      box(14.5, 7, 17.5, 10);
      box(12.5, 12, 17.5, 14.5);
      box(14.5, 12, 17.5, 25);
      box(12.5, 23, 19.5, 25);
      break;
    case IDI_QUESTION:
      disc(static_cast<TColor>(0xC86400), static_cast<TColor>(0x783C00));
      box(12, 7, 20, 9.5);
      box(10.5, 8.5, 13.5, 12.5);
      box(18.5, 8.5, 21.5, 14.5);
      box(15.5, 13.5, 19.5, 16.5);
      box(14.5, 15.5, 17.5, 20);
      box(14.5, 22, 17.5, 25);
      break;
    default:
      break;
  }
}

// The stock sign of each message kind (error, warning, confirmation, information,
// exclamation, stop), as the message boxes take them by kind.
constexpr Integer kMessageSigns[] = {IDI_HAND, IDI_EXCLAMATION, IDI_QUESTION, IDI_ASTERISK, IDI_EXCLAMATION, IDI_HAND};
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
  const bool signs = SameText(s->Name, u"MessageBoxTypeImages") || SameText(s->Name, u"MessageBoxTypeImagesSmall");
  for (Integer i = 0; i < s->Images; ++i)
    for (Integer g = 0; g < s->Glyphs; ++g) {
      if (signs && i < static_cast<Integer>(std::size(kMessageSigns))) {
        DrawStockSign(c, kMessageSigns[i], i * s->Width, 0, s->Height);
        continue;
      }
      TRect r = Bounds(i * s->Width + g * glyphW, 0, glyphW, s->Height);
      r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
      if (r.IsEmpty()) continue;
      c->Brush()->SetColor(variant ? clGray : colours[i % 8]);
      c->Pen()->SetColor(clBlack);
      c->Rectangle(r);
    }
}

void LoadStockIcon(Integer id, TIcon* icon) {
  if (id != IDI_HAND && id != IDI_QUESTION && id != IDI_EXCLAMATION && id != IDI_ASTERISK)
    throw EResNotFound(u"Resource " + IntToStr(id) + u" not found");
  // The sign on a clear ground.
  auto b = NewOwned<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(32, 32);
  b->Canvas()->Brush()->SetColor(clFuchsia);
  b->Canvas()->FillRect(Rect(0, 0, 32, 32));
  DrawStockSign(b->Canvas(), id, 0, 0, 32);
  b->SetTransparentColor(clFuchsia);
  b->SetTransparent(true);
  icon->Assign(b.get());
}
