// The GDI calls the system uses, over cairo image surfaces.
//
// Pixel rules: right and bottom edges are excluded, lines stop before their end point and
// nothing is antialiased, so small patterns are pixel-exact. Every pixel write passes the
// DC's clip region and raster operation. Memory DCs only (window DCs come with painting).
#pragma once

#include "sys/vcl/win/WinTypes.h"

using COLORREF = Cardinal;  // $00BBGGRR
constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }
constexpr unsigned GetRValue(COLORREF c) { return c & 0xFF; }
constexpr unsigned GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr unsigned GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

struct TGdiObject;
struct TDeviceContext;
using HGDIOBJ = TGdiObject*;
using HPEN = TGdiObject*;
using HBRUSH = TGdiObject*;
using HFONT = TGdiObject*;
using HBITMAP = TGdiObject*;
using HRGN = TGdiObject*;
using HDC = TDeviceContext*;

struct LOGFONTW {
  Integer lfHeight = 0;
  Integer lfWidth = 0;
  Integer lfEscapement = 0;
  Integer lfOrientation = 0;
  Integer lfWeight = 400;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 1;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  char16_t lfFaceName[32] = {};
};
constexpr Integer FW_NORMAL = 400, FW_BOLD = 700;

// Pen styles.
constexpr Integer PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
                  PS_INSIDEFRAME = 6;
// Brush styles and hatches.
constexpr UINT BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3;
constexpr Integer HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
                  HS_DIAGCROSS = 5;
struct LOGBRUSH {
  UINT lbStyle = BS_SOLID;
  COLORREF lbColor = 0;
  NativeUInt lbHatch = 0;  // the hatch, or the HBITMAP of a pattern brush
};
// Stock objects.
constexpr Integer WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
                  NULL_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, DEFAULT_GUI_FONT = 17;
// Raster operations of pens (ROP2) and of blits.
constexpr Integer R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5,
                  R2_NOT = 6, R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11,
                  R2_MERGENOTPEN = 12, R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;
constexpr Cardinal SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                   NOTSRCCOPY = 0x00330008, DSTINVERT = 0x00550009, PATCOPY = 0x00F00021, PATINVERT = 0x005A0049,
                   BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;
constexpr Integer TRANSPARENT = 1, OPAQUE = 2;
// Region results.
constexpr Integer ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;
constexpr Integer RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;

// Extended pens: a cosmetic pen is one pixel wide; a geometric pen has its own ends and joins.
constexpr Cardinal PS_COSMETIC = 0x00000, PS_GEOMETRIC = 0x10000, PS_TYPE_MASK = 0xF0000, PS_STYLE_MASK = 0xF,
                   PS_ENDCAP_ROUND = 0x000, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_ENDCAP_MASK = 0xF00,
                   PS_JOIN_ROUND = 0x0000, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000, PS_JOIN_MASK = 0xF000;
struct EXTLOGPEN {
  Cardinal elpPenStyle = 0;  // type, style, end cap and join bits
  Cardinal elpWidth = 0;
  UINT elpBrushStyle = BS_SOLID;
  COLORREF elpColor = 0;
};

// Objects. A DC copies what it selects, so deleting a selected object never leaves it dangling.
// A pen wider than 1 made here has square ends: a square of its width on every pixel.
HPEN CreatePen(Integer style, Integer width, COLORREF color);
// Solid brushes only and no user styles (nullptr otherwise); a cosmetic pen must be 1 wide.
// Wider than 1, flat ends stop at the end points and joins are mitred (bevelled where the
// mitre would reach beyond 10 widths, or always with PS_JOIN_BEVEL); round ends and joins
// are drawn as what covers them, square ends and mitres.
HPEN ExtCreatePen(Cardinal style, Cardinal width, const LOGBRUSH& brush, Cardinal styleCount, const Cardinal* styles);
// A pen's values; a pen from CreatePen answers its style, geometric (round ends) above width 1.
Integer GetObjectExtLogPen(HPEN pen, EXTLOGPEN& out);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(Integer hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH& lb);
// The caller's own brush made over with new values (or a new brush for a stock or null
// one): for a holder whose colour changes often; the old values are gone from the handle.
HBRUSH RemakeBrush(HBRUSH brush, const LOGBRUSH& lb);
HFONT CreateFontIndirect(const LOGFONTW& lf);
// A 32-bit top-down bitmap, zero-filled (transparent black).
HBITMAP CreateBitmap32(Integer width, Integer height);
HBITMAP CreateCompatibleBitmap(HDC dc, Integer width, Integer height);
HRGN CreateRectRgn(Integer left, Integer top, Integer right, Integer bottom);
Integer CombineRgn(HRGN dest, HRGN a, HRGN b, Integer mode);
Integer GetRgnBox(HRGN rgn, TRect* box);
BOOL SetRectRgn(HRGN rgn, Integer left, Integer top, Integer right, Integer bottom);
// The region object's cairo region (borrowed; null for anything else), and setting it to a
// copy of one (the window layer's update regions go in and out this way).
struct _cairo_region;
const _cairo_region* GetRegionArea(HRGN rgn);
BOOL SetRegionArea(HRGN rgn, const _cairo_region* area);
BOOL DeleteObject(HGDIOBJ obj);  // stock objects are kept
HGDIOBJ GetStockObject(Integer index);
Integer GetObjectLogFont(HFONT font, LOGFONTW& out);
// The font selected into the DC (its copy, valid even if the object was deleted since).
bool GetDCLogFont(HDC dc, LOGFONTW& out);
// Whether the DC draws with a thin solid pen of this colour now (whatever object it came from).
bool DCHasThinSolidPen(HDC dc, COLORREF color);
// The one-pixel outlines of boxes in one colour, as a thin solid pen draws them; false (and
// nothing drawn) unless the DC copies its pen's colour (R2_COPYPEN).
bool FrameBoxes(HDC dc, const TRect* boxes, Integer count, COLORREF color);
TSize GetBitmapSize(HBITMAP bitmap);
// The bitmap's pixels: rows of premultiplied ARGB32 (cairo's layout), Stride bytes apart.
struct TBitmapBits {
  uint8_t* Data = nullptr;
  Integer Width = 0, Height = 0, Stride = 0;
};
TBitmapBits GetBitmapBits32(HBITMAP bitmap);
// The bitmap's cairo surface (borrowed), for pango and image codecs.
struct _cairo_surface;
_cairo_surface* GetBitmapSurface(HBITMAP bitmap);

// DCs.
HDC CreateCompatibleDC(HDC dc);
// A DC on a window's surface (shared, not owned): the device origin at origin, every clip
// kept inside clip (device coordinates; null: the whole surface), which the DC shares, so
// the caller does not change it afterwards.
HDC CreateSurfaceDC(_cairo_surface* surface, TPoint origin, const _cairo_region* clip);
BOOL DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
HGDIOBJ GetCurrentObject(HDC dc, UINT kind);
constexpr UINT OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_FONT = 6, OBJ_BITMAP = 7;
Integer SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, Integer saved);  // negative: relative to the newest
Integer SetBkMode(HDC dc, Integer mode);
Integer GetBkMode(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
Integer SetROP2(HDC dc, Integer rop);
Integer GetROP2(HDC dc);
BOOL SetWindowOrgEx(HDC dc, Integer x, Integer y, TPoint* old);
BOOL GetWindowOrgEx(HDC dc, TPoint* org);
BOOL SetViewportOrgEx(HDC dc, Integer x, Integer y, TPoint* old);
BOOL GetViewportOrgEx(HDC dc, TPoint* org);
BOOL SetBrushOrgEx(HDC dc, Integer x, Integer y, TPoint* old);
// Clipping (logical coordinates in, as the DC's origin stands at the call).
Integer IntersectClipRect(HDC dc, Integer left, Integer top, Integer right, Integer bottom);
Integer ExcludeClipRect(HDC dc, Integer left, Integer top, Integer right, Integer bottom);
Integer SelectClipRgn(HDC dc, HRGN rgn);  // device coordinates; nullptr removes the clip
Integer GetClipBox(HDC dc, TRect* rect);
BOOL PtVisible(HDC dc, Integer x, Integer y);

// Drawing.
COLORREF SetPixel(HDC dc, Integer x, Integer y, COLORREF color);
COLORREF GetPixel(HDC dc, Integer x, Integer y);
BOOL MoveToEx(HDC dc, Integer x, Integer y, TPoint* old);
BOOL LineTo(HDC dc, Integer x, Integer y);
BOOL Rectangle(HDC dc, Integer left, Integer top, Integer right, Integer bottom);
BOOL RoundRect(HDC dc, Integer left, Integer top, Integer right, Integer bottom, Integer w, Integer h);
BOOL Ellipse(HDC dc, Integer left, Integer top, Integer right, Integer bottom);
BOOL Polygon(HDC dc, const TPoint* points, Integer count);
BOOL Polyline(HDC dc, const TPoint* points, Integer count);
BOOL PolyPolyline(HDC dc, const TPoint* points, const Cardinal* counts, Integer polylines);
Integer FillRect(HDC dc, const TRect& rect, HBRUSH brush);
Integer FrameRect(HDC dc, const TRect& rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const TRect& rect);
BOOL PatBlt(HDC dc, Integer x, Integer y, Integer w, Integer h, Cardinal rop);
BOOL BitBlt(HDC dst, Integer x, Integer y, Integer w, Integer h, HDC src, Integer sx, Integer sy, Cardinal rop);
BOOL StretchBlt(HDC dst, Integer x, Integer y, Integer w, Integer h, HDC src, Integer sx, Integer sy, Integer sw,
                Integer sh, Cardinal rop);
BOOL DrawFocusRect(HDC dc, const TRect& rect);

// Edges.
constexpr UINT BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4, BDR_SUNKENINNER = 0x8,
               EDGE_RAISED = 0x5, EDGE_SUNKEN = 0xA, EDGE_ETCHED = 0x6, EDGE_BUMP = 0x9;
constexpr UINT BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_RECT = 0xF, BF_MIDDLE = 0x800,
               BF_SOFT = 0x1000, BF_ADJUST = 0x2000, BF_FLAT = 0x4000, BF_MONO = 0x8000;
BOOL DrawEdge(HDC dc, TRect& rect, UINT edge, UINT flags);
constexpr UINT DFC_CAPTION = 1, DFC_MENU = 2, DFC_SCROLL = 3, DFC_BUTTON = 4;
constexpr UINT DFCS_BUTTONCHECK = 0x0, DFCS_BUTTONRADIO = 0x4, DFCS_BUTTONPUSH = 0x10, DFCS_SCROLLUP = 0x0,
               DFCS_SCROLLDOWN = 0x1, DFCS_SCROLLLEFT = 0x2, DFCS_SCROLLRIGHT = 0x3, DFCS_SCROLLCOMBOBOX = 0x5,
               DFCS_CAPTIONCLOSE = 0x0, DFCS_CAPTIONMIN = 0x1, DFCS_CAPTIONMAX = 0x2, DFCS_CAPTIONRESTORE = 0x3,
               DFCS_CAPTIONHELP = 0x4, DFCS_INACTIVE = 0x100, DFCS_PUSHED = 0x200, DFCS_CHECKED = 0x400,
               DFCS_HOT = 0x1000, DFCS_FLAT = 0x4000, DFCS_MONO = 0x8000;
BOOL DrawFrameControl(HDC dc, TRect& rect, UINT type, UINT state);

struct TRIVERTEX {
  Integer x = 0, y = 0;
  uint16_t Red = 0, Green = 0, Blue = 0, Alpha = 0;  // 16-bit channels, as the GDI takes them
};
struct GRADIENT_RECT {
  Cardinal UpperLeft = 0, LowerRight = 0;
};
constexpr Cardinal GRADIENT_FILL_RECT_H = 0, GRADIENT_FILL_RECT_V = 1;
BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, Cardinal nVertices, const GRADIENT_RECT* rects, Cardinal nRects,
                  Cardinal mode);

// The system colours for the edge drawing calls (set by the graphics unit from its table).
using TGetSysColorFunc = COLORREF (*)(Integer index);
void SetGdiSysColorSource(TGetSysColorFunc source);
COLORREF GetSysColor(Integer index);

// The DC's cairo context at its origin and clip, for text and images; nullptr without a bitmap.
struct _cairo;
_cairo* GetDCCairo(HDC dc);
