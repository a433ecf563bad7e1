/*
 * Resolves colour values to plain RGB, names them, and keeps the font, pen and brush objects a
 * canvas draws with. System colours go through one process-wide table that SetSysColorTable swaps
 * and InitializeGraphics also hands to the GDI layer. Value setters on the drawing objects go
 * through Changed, which drops or marks the cached GDI handle and then fires OnChange; Handle()
 * builds the object again when next asked. The default font and the shared pattern bitmaps sit
 * behind locks of their own.
 */
#include "sys/vcl/gfx/Graphics.h"

#include <atomic>
#include <map>
#include <utility>
#include <mutex>

#include "sys/system/Exceptions.h"
#include "sys/system/Strings.h"
#include "sys/vcl/gfx/PangoMeasurer.h"
#include "sys/vcl/gfx/Pictures.h"
#include "sys/vcl/gfx/TextMeasure.h"

PM_CLASS_IMPL(TFont)
PM_CLASS_IMPL(TPen)
PM_CLASS_IMPL(TBrush)

// --- Colours ---

namespace {
constexpr TSysColorTable kDefaultSysColors = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
    RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
    RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(51, 153, 255),
    RGB(240, 240, 240)};

// Read on every system colour a canvas resolves, so entries are read without the lock;
// writers (a style change) take it so that the exchange hands back one whole table.
std::mutex gSysColorLock;
struct TLiveSysColors {
  std::atomic<COLORREF> Entries[kSysColorCount];
  // Made at compile time: a style may set the table before this unit's dynamic start-up.
  template <size_t... I>
  constexpr explicit TLiveSysColors(std::index_sequence<I...>) : Entries{kDefaultSysColors[I]...} {}
  std::atomic<COLORREF>& operator[](Integer i) { return Entries[i]; }
};
constinit TLiveSysColors gSysColors{std::make_index_sequence<kSysColorCount>{}};

// An index outside 0 to 30 gives 0, which is black. The relaxed load means a reader during a table
// change may see old and new entries side by side, but never a torn one.
COLORREF TableSysColor(Integer index) {
  return index >= 0 && index < kSysColorCount ? gSysColors[index].load(std::memory_order_relaxed) : 0;
}

struct ColorName {
  TColor Value;
  const char16_t* Name;
};
// Both lookups take the first match. clLtGray and clDkGray are not listed; they share their values
// with clSilver and clGray, so 0xC0C0C0 is named clSilver.
constexpr ColorName kColorNames[] = {
    {clBlack, u"clBlack"},
    {clMaroon, u"clMaroon"},
    {clGreen, u"clGreen"},
    {clOlive, u"clOlive"},
    {clNavy, u"clNavy"},
    {clPurple, u"clPurple"},
    {clTeal, u"clTeal"},
    {clGray, u"clGray"},
    {clSilver, u"clSilver"},
    {clRed, u"clRed"},
    {clLime, u"clLime"},
    {clYellow, u"clYellow"},
    {clBlue, u"clBlue"},
    {clFuchsia, u"clFuchsia"},
    {clAqua, u"clAqua"},
    {clWhite, u"clWhite"},
    {clMoneyGreen, u"clMoneyGreen"},
    {clSkyBlue, u"clSkyBlue"},
    {clCream, u"clCream"},
    {clMedGray, u"clMedGray"},
    {clActiveBorder, u"clActiveBorder"},
    {clActiveCaption, u"clActiveCaption"},
    {clAppWorkSpace, u"clAppWorkSpace"},
    {clBackground, u"clBackground"},
    {clBtnFace, u"clBtnFace"},
    {clBtnHighlight, u"clBtnHighlight"},
    {clBtnShadow, u"clBtnShadow"},
    {clBtnText, u"clBtnText"},
    {clCaptionText, u"clCaptionText"},
    {clDefault, u"clDefault"},
    {clGradientActiveCaption, u"clGradientActiveCaption"},
    {clGradientInactiveCaption, u"clGradientInactiveCaption"},
    {clGrayText, u"clGrayText"},
    {clHighlight, u"clHighlight"},
    {clHighlightText, u"clHighlightText"},
    {clHotLight, u"clHotLight"},
    {clInactiveBorder, u"clInactiveBorder"},
    {clInactiveCaption, u"clInactiveCaption"},
    {clInactiveCaptionText, u"clInactiveCaptionText"},
    {clInfoBk, u"clInfoBk"},
    {clInfoText, u"clInfoText"},
    {clMenu, u"clMenu"},
    {clMenuBar, u"clMenuBar"},
    {clMenuHighlight, u"clMenuHighlight"},
    {clMenuText, u"clMenuText"},
    {clNone, u"clNone"},
    {clScrollBar, u"clScrollBar"},
    {cl3DDkShadow, u"cl3DDkShadow"},
    {cl3DLight, u"cl3DLight"},
    {clWindow, u"clWindow"},
    {clWindowFrame, u"clWindowFrame"},
    {clWindowText, u"clWindowText"},
};
}  // namespace

// System colours carry 0xFF in the top byte and are therefore negative: clBtnFace is 0xFF00000F,
// so the low byte picks entry 15. clNone comes out as 0xFFFFFF and clDefault as 0.
TColor ColorToRGB(TColor color) {
  if (color < 0) return static_cast<TColor>(TableSysColor(color & 0xFF));
  return color & 0xFFFFFF;
}
TSysColorTable SetSysColorTable(const TSysColorTable& table) {
  std::lock_guard lock(gSysColorLock);
  TSysColorTable old;
  for (Integer i = 0; i < kSysColorCount; ++i) old[i] = gSysColors[i].exchange(table[i], std::memory_order_relaxed);
  return old;
}
const TSysColorTable& DefaultSysColorTable() { return kDefaultSysColors; }

bool IdentToColor(const String& ident, Integer& color) {
  for (const auto& c : kColorNames)
    if (SameText(ident, c.Name)) return color = c.Value, true;
  return false;
}
bool ColorToIdent(Integer color, String& ident) {
  for (const auto& c : kColorNames)
    if (c.Value == color) return ident = c.Name, true;
  return false;
}
TColor StringToColor(const String& s) {
  Integer c;
  if (IdentToColor(s, c)) return c;
  return StrToInt(s);
}
String ColorToString(TColor color) {
  String ident;
  if (ColorToIdent(color, ident)) return ident;
  return u"$" + IntToHex(color, 8);
}

Integer MulDiv(Integer a, Integer b, Integer c) {
  if (c == 0) return -1;
  // The product of two 32-bit values fits in 64 bits. Moving the sign of the divisor to the
  // numerator lets half the divisor be added for rounding: MulDiv(-11, 72, 96) is -((792 + 48) /
  // 96), that is -8.
  int64_t num = static_cast<int64_t>(a) * b, den = c;
  if (den < 0) num = -num, den = -den;
  // Halves round away from zero.
  return static_cast<Integer>(num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den));
}

namespace {
std::mutex gDefaultFontLock;
// Built on first use, so a font made during static start-up still finds it. Callers hold
// gDefaultFontLock while they use the reference.
TDefaultFontData& DefaultFont() {
  static TDefaultFontData data;
  return data;
}
}  // namespace

TDefaultFontData DefaultFontData() {
  std::lock_guard g(gDefaultFontLock);
  return DefaultFont();
}

void SetDefaultFontData(const TDefaultFontData& value) {
  std::lock_guard g(gDefaultFontLock);
  DefaultFont() = value;
}

// --- TFont ---

TFont::TFont() {
  // A snapshot: fonts that exist already do not follow a later SetDefaultFontData.
  TDefaultFontData d = DefaultFontData();
  fName = d.Name;
  fHeight = d.Height;
}
TFont::~TFont() { DeleteObject(fHandle); }
void TFont::Changed() {
  // The field is nulled before OnChange runs, so a listener that asks for Handle() gets a font
  // made from the new values.
  DeleteObject(std::exchange(fHandle, nullptr));
  if (OnChange) OnChange(this);
}
void TFont::SetName(const String& value) {
  if (value != fName && !value.empty()) fName = value, Changed();
}
void TFont::SetHeight(Integer value) {
  if (value != fHeight) fHeight = value, Changed();
}
// Height is negative for character height, so the sign is turned: -11 at 96 pixels per inch gives
// 8 points. SetSize goes the other way, 8 * 96 / 72 rounding to 11 and stored as -11.
Integer TFont::Size() const { return -MulDiv(fHeight, 72, fPixelsPerInch); }
void TFont::SetSize(Integer value) { SetHeight(-MulDiv(value, fPixelsPerInch, 72)); }
void TFont::SetColor(TColor value) {
  if (value != fColor) fColor = value, Changed();
}
void TFont::SetStyle(TFontStyles value) {
  if (value != fStyle) fStyle = value, Changed();
}
void TFont::SetOrientation(Integer value) {
  if (value != fOrientation) fOrientation = value, Changed();
}
void TFont::SetPitch(TFontPitch value) {
  if (value != fPitch) fPitch = value, Changed();
}
void TFont::SetPixelsPerInch(Integer value) {
  if (value <= 0 || value == fPixelsPerInch) return;
  // Size() depends on fPixelsPerInch, so it is read before that changes. A height of -11 at 96 is
  // 8 points and becomes -16 at 144. The height is written directly so that OnChange fires once
  // for both fields.
  Integer size = Size();
  fPixelsPerInch = value;
  fHeight = -MulDiv(size, value, 72);
  Changed();
}
LOGFONTW TFont::LogFont() const {
  LOGFONTW lf;
  lf.lfHeight = fHeight;
  lf.lfEscapement = lf.lfOrientation = fOrientation;
  lf.lfWeight = (fStyle & (1 << fsBold)) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (fStyle & (1 << fsItalic)) ? 1 : 0;
  lf.lfUnderline = (fStyle & (1 << fsUnderline)) ? 1 : 0;
  lf.lfStrikeOut = (fStyle & (1 << fsStrikeOut)) ? 1 : 0;
  lf.lfPitchAndFamily = fPitch == fpFixed ? 1 : fPitch == fpVariable ? 2 : 0;
  // lfFaceName has 32 places; a longer name is cut to 31 to leave room for the closing zero.
  size_t n = std::min<size_t>(fName.size(), 31);
  std::copy_n(fName.begin(), n, lf.lfFaceName);
  lf.lfFaceName[n] = 0;
  return lf;
}
// The font keeps ownership: the next change or the destructor deletes this handle, so fetch it
// anew instead of storing it.
HFONT TFont::Handle() {
  if (!fHandle) fHandle = CreateFontIndirect(LogFont());
  return fHandle;
}
bool TFont::Equals(const TFont& o) const {
  return fName == o.fName && fHeight == o.fHeight && fColor == o.fColor && fStyle == o.fStyle &&
         fOrientation == o.fOrientation && fPitch == o.fPitch && fPixelsPerInch == o.fPixelsPerInch;
}
void TFont::Assign(TPersistent* source) {
  auto* f = dynamic_cast<TFont*>(source);
  if (!f) return inherited::Assign(source);
  // Equal fonts stop here, so the handle survives and OnChange stays quiet. Otherwise this font
  // keeps its own fPixelsPerInch: a source of -16 at 144 is 8 points and arrives as -11 at 96.
  if (Equals(*f)) return;
  fName = f->fName;
  // A font from another resolution keeps its point size here.
  fHeight = f->fPixelsPerInch == fPixelsPerInch ? f->fHeight : -MulDiv(f->Size(), fPixelsPerInch, 72);
  fColor = f->fColor;
  fStyle = f->fStyle;
  fOrientation = f->fOrientation;
  fPitch = f->fPitch;
  Changed();
}

// --- TPen ---

TPen::~TPen() { DeleteObject(fHandle); }
void TPen::Changed() {
  DeleteObject(std::exchange(fHandle, nullptr));
  if (OnChange) OnChange(this);
}
void TPen::SetColor(TColor value) {
  if (value != fColor) fColor = value, Changed();
}
void TPen::SetWidth(Integer value) {
  if (value >= 0 && value != fWidth) fWidth = value, Changed();
}
void TPen::SetStyle(TPenStyle value) {
  if (value != fStyle) fStyle = value, Changed();
}
void TPen::SetMode(TPenMode value) {
  if (value != fMode) fMode = value, Changed();
}
HPEN TPen::Handle() {
  if (!fHandle) {
    // Indexed by TPenStyle, so its order must follow the enum: psClear is 5 and finds PS_NULL. The
    // colour is resolved when the pen is made; a system colour is looked up again only after the
    // next change.
    static constexpr Integer styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    fHandle = CreatePen(styles[fStyle], fWidth, static_cast<COLORREF>(ColorToRGB(fColor)));
  }
  return fHandle;
}
void TPen::SetHandle(HPEN value) {
  if (value == fHandle) return;
  EXTLOGPEN lp;
  // When the pen cannot be read, the old values stay but the handle is still taken over.
  if (GetObjectExtLogPen(value, lp)) {
    fWidth = static_cast<Integer>(lp.elpWidth);
    // A system colour that already resolves to the pen's RGB stays symbolic instead of turning
    // into a fixed value.
    if (static_cast<COLORREF>(ColorToRGB(fColor)) != lp.elpColor) fColor = static_cast<TColor>(lp.elpColor);
    // The mask drops the type, end and join bits; the cast relies on TPenStyle running in the
    // order of PS_SOLID to PS_INSIDEFRAME.
    fStyle = static_cast<TPenStyle>(lp.elpPenStyle & PS_STYLE_MASK);
  }
  // Changed() would delete the pen just taken, so the swap and the event are done here.
  DeleteObject(std::exchange(fHandle, value));
  if (OnChange) OnChange(this);
}
void TPen::Assign(TPersistent* source) {
  auto* p = dynamic_cast<TPen*>(source);
  if (!p) return inherited::Assign(source);
  // Values only: each pen owns its handle, and sharing one would delete it twice. OnChange fires
  // even when nothing differs.
  fColor = p->fColor;
  fWidth = p->fWidth;
  fStyle = p->fStyle;
  fMode = p->fMode;
  Changed();
}

// --- TBrush ---

TBrush::~TBrush() { DeleteObject(fHandle); }
// The old handle stays in place so that Handle() can pass it to RemakeBrush; the destructor
// deletes it, stale or not.
void TBrush::Changed() {
  fHandleStale = true;  // remade on the next Handle(): a canvas changes colour several times a paint
  if (OnChange) OnChange(this);
}
void TBrush::SetColor(TColor value) {
  if (value == fColor && fStyle != bsClear) return;
  fColor = value;
  if (fStyle == bsClear) fStyle = bsSolid;  // a colour makes a clear brush solid again
  Changed();
}
void TBrush::SetStyle(TBrushStyle value) {
  if (value != fStyle) fStyle = value, Changed();
}
void TBrush::SetPatternBitmap(HBITMAP value) {
  if (value != fPattern) fPattern = value, Changed();
}
HBRUSH TBrush::Handle() {
  if (!fHandle || fHandleStale) {
    COLORREF c = static_cast<COLORREF>(ColorToRGB(fColor));
    // The first match wins: pattern, clear, hatched, then plain solid. Hatches rely on both lists
    // running in the same order, so bsCross, four after bsHorizontal, becomes HS_CROSS.
    LOGBRUSH lb{BS_SOLID, c, 0};
    if (fPattern)
      lb = LOGBRUSH{BS_PATTERN, 0, reinterpret_cast<NativeUInt>(fPattern)};
    else if (fStyle == bsClear)
      lb = LOGBRUSH{BS_NULL, 0, 0};
    else if (fStyle != bsSolid)
      lb = LOGBRUSH{BS_HATCHED, c, static_cast<NativeUInt>(fStyle - bsHorizontal + HS_HORIZONTAL)};
    fHandle = fHandle ? RemakeBrush(fHandle, lb) : CreateBrushIndirect(lb);
    fHandleStale = false;
  }
  return fHandle;
}
void TBrush::Assign(TPersistent* source) {
  auto* b = dynamic_cast<TBrush*>(source);
  if (!b) return inherited::Assign(source);
  fColor = b->fColor;
  fStyle = b->fStyle;
  fPattern = b->fPattern;
  Changed();
}

// --- Pattern bitmaps ---

namespace {
std::mutex gPatternLock;
std::map<std::pair<TColor, TColor>, HBITMAP>* gPatterns = nullptr;
}  // namespace

HBITMAP AllocPatternBitmap(TColor bkColor, TColor fgColor) {
  std::lock_guard lock(gPatternLock);
  if (!gPatterns) gPatterns = new std::map<std::pair<TColor, TColor>, HBITMAP>;
  // operator[] adds a null entry for a new pair, and the reference lets the bitmap be stored in
  // place. The key holds the colours as passed, so a system colour and its equal RGB get separate
  // bitmaps.
  HBITMAP& bmp = (*gPatterns)[{bkColor, fgColor}];
  if (!bmp) {
    bmp = CreateBitmap32(8, 8);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bmp);
    COLORREF bk = static_cast<COLORREF>(ColorToRGB(bkColor)), fg = static_cast<COLORREF>(ColorToRGB(fgColor));
    for (Integer y = 0; y < 8; ++y)
      for (Integer x = 0; x < 8; ++x) SetPixel(dc, x, y, (x + y) % 2 ? fg : bk);
    DeleteDC(dc);
  }
  return bmp;
}

void InitializeGraphics() {
  SetGdiSysColorSource(TableSysColor);
  InitializePictures();
}
void FinalizeGraphics() {
  FinalizePictures();
  TPangoTextMeasurer::ReleaseShared();
  std::lock_guard lock(gPatternLock);
  // Bitmaps given out by AllocPatternBitmap belong to this map and are dead after this; a later
  // request starts a new one.
  if (gPatterns) {
    for (auto& [key, bmp] : *gPatterns) DeleteObject(bmp);
    delete gPatterns;
    gPatterns = nullptr;
  }
}
