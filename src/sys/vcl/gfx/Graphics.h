// Colours, fonts, pens and brushes: the drawing objects a canvas selects into its DC.
#pragma once

#include <array>

#include "sys/system/Component.h"
#include "sys/system/Method.h"
#include "sys/vcl/gfx/Gdi.h"

// $00BBGGRR; $FF0000xx names system colour xx; clNone and clDefault are markers, never pixels.
using TColor = Integer;
constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;
constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clLtGray = 0xC0C0C0, clDkGray = 0x808080, clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6,
                 clCream = 0xF0FBFF, clMedGray = 0xA4A0A0;
constexpr TColor SysColor(int index) { return static_cast<TColor>(0xFF000000u | static_cast<unsigned>(index)); }
constexpr TColor clScrollBar = SysColor(0), clBackground = SysColor(1), clActiveCaption = SysColor(2),
                 clInactiveCaption = SysColor(3), clMenu = SysColor(4), clWindow = SysColor(5),
                 clWindowFrame = SysColor(6), clMenuText = SysColor(7), clWindowText = SysColor(8),
                 clCaptionText = SysColor(9), clActiveBorder = SysColor(10), clInactiveBorder = SysColor(11),
                 clAppWorkSpace = SysColor(12), clHighlight = SysColor(13), clHighlightText = SysColor(14),
                 clBtnFace = SysColor(15), clBtnShadow = SysColor(16), clGrayText = SysColor(17),
                 clBtnText = SysColor(18), clInactiveCaptionText = SysColor(19), clBtnHighlight = SysColor(20),
                 cl3DDkShadow = SysColor(21), cl3DLight = SysColor(22), clInfoText = SysColor(23),
                 clInfoBk = SysColor(24), clHotLight = SysColor(26), clGradientActiveCaption = SysColor(27),
                 clGradientInactiveCaption = SysColor(28), clMenuHighlight = SysColor(29), clMenuBar = SysColor(30);
constexpr int kSysColorCount = 31;
using TSysColorTable = std::array<COLORREF, kSysColorCount>;

// The plain RGB of a colour: system colours from the active table, clNone and clDefault as
// their own bits without the marker byte (callers test for them before).
TColor ColorToRGB(TColor color);
// The table ColorToRGB reads; the look regime installs its own. Returns the previous one.
TSysColorTable SetSysColorTable(const TSysColorTable& table);
const TSysColorTable& DefaultSysColorTable();
// "clBtnFace" (any case) or a number ("$FF0000", "255"); EConvertError otherwise.
TColor StringToColor(const String& s);
// The identifier when the colour has one, else "$" and eight hex digits.
String ColorToString(TColor color);
bool IdentToColor(const String& ident, Integer& color);
bool ColorToIdent(Integer color, String& ident);

// MulDiv with rounding, as the GDI computes font heights.
Integer MulDiv(Integer a, Integer b, Integer c);

using TFontStyles = uint8_t;
enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
enum TFontPitch { fpDefault, fpVariable, fpFixed };

// The process default font: "Tahoma", height -11 at 96 DPI.
struct TDefaultFontData {
  String Name = u"Tahoma";
  Integer Height = -11;
};
TDefaultFontData DefaultFontData();
// Fonts made afterwards start from it (set at start-up, before any form exists).
void SetDefaultFontData(const TDefaultFontData& value);

class TFont : public TPersistent {
  PM_CLASS(TFont, TPersistent)
 public:
  TFont();
  ~TFont() override;
  const String& Name() const { return fName; }
  void SetName(const String& value);
  // Height in pixels at PixelsPerInch (negative: character height); Size in points follows it.
  Integer Height() const { return fHeight; }
  void SetHeight(Integer value);
  Integer Size() const;
  void SetSize(Integer value);
  TColor Color() const { return fColor; }
  void SetColor(TColor value);
  TFontStyles Style() const { return fStyle; }
  void SetStyle(TFontStyles value);
  // Tenths of a degree, counter-clockwise.
  Integer Orientation() const { return fOrientation; }
  void SetOrientation(Integer value);
  TFontPitch Pitch() const { return fPitch; }
  void SetPitch(TFontPitch value);
  // Changing it keeps Size, as a font scaled to another screen does.
  Integer PixelsPerInch() const { return fPixelsPerInch; }
  void SetPixelsPerInch(Integer value);
  LOGFONTW LogFont() const;
  // A font object for the DC, made on demand and kept until the font changes.
  HFONT Handle();
  void Assign(TPersistent* source) override;
  bool Equals(const TFont& other) const;
  TNotifyEvent OnChange;

 private:
  void Changed();
  String fName;
  Integer fHeight;
  TColor fColor = clWindowText;
  TFontStyles fStyle = 0;
  Integer fOrientation = 0;
  TFontPitch fPitch = fpDefault;
  Integer fPixelsPerInch = 96;
  HFONT fHandle = nullptr;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode { pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,
                pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor };

class TPen : public TPersistent {
  PM_CLASS(TPen, TPersistent)
 public:
  ~TPen() override;
  TColor Color() const { return fColor; }
  void SetColor(TColor value);
  Integer Width() const { return fWidth; }
  void SetWidth(Integer value);
  TPenStyle Style() const { return fStyle; }
  void SetStyle(TPenStyle value);
  TPenMode Mode() const { return fMode; }
  void SetMode(TPenMode value);
  HPEN Handle();
  // Takes a pen object of the caller's (one from ExtCreatePen: a geometric pen's ends and
  // joins), which it then owns; width, colour and style follow it. The next change of a value
  // makes a pen of its own again, as does an assignment to another pen.
  void SetHandle(HPEN value);
  void Assign(TPersistent* source) override;
  TNotifyEvent OnChange;

 private:
  void Changed();
  TColor fColor = clBlack;
  Integer fWidth = 1;
  TPenStyle fStyle = psSolid;
  TPenMode fMode = pmCopy;
  HPEN fHandle = nullptr;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBrush : public TPersistent {
  PM_CLASS(TBrush, TPersistent)
 public:
  ~TBrush() override;
  TColor Color() const { return fColor; }
  void SetColor(TColor value);
  TBrushStyle Style() const { return fStyle; }
  void SetStyle(TBrushStyle value);
  // A pattern bitmap replaces colour and style while set; the brush does not own it.
  HBITMAP PatternBitmap() const { return fPattern; }
  void SetPatternBitmap(HBITMAP value);
  HBRUSH Handle();
  void Assign(TPersistent* source) override;
  TNotifyEvent OnChange;

 private:
  void Changed();
  TColor fColor = clWhite;
  TBrushStyle fStyle = bsSolid;
  HBITMAP fPattern = nullptr;
  HBRUSH fHandle = nullptr;
  bool fHandleStale = false;
};

// The 8x8 checkered pattern of two colours (scroll bar tracks, pressed buttons), shared per pair.
HBITMAP AllocPatternBitmap(TColor bkColor, TColor fgColor);

void InitializeGraphics();
void FinalizeGraphics();
