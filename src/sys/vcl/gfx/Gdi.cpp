#include "sys/vcl/gfx/Gdi.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "sys/system/Saturate.h"

namespace {
// A counted hold on a cairo object through cairo's own count: copying a DC's state (every
// paint cycle makes a DC) then allocates nothing.
template <class T, T* (*Ref)(T*), void (*Unref)(T*)>
class TCairoRef {
 public:
  TCairoRef() = default;
  explicit TCairoRef(T* adopted) : fP(adopted) {}
  TCairoRef(const TCairoRef& o) : fP(o.fP ? Ref(o.fP) : nullptr) {}
  TCairoRef(TCairoRef&& o) noexcept : fP(std::exchange(o.fP, nullptr)) {}
  TCairoRef& operator=(const TCairoRef& o) {
    if (fP != o.fP) TCairoRef(o).Swap(*this);
    return *this;
  }
  TCairoRef& operator=(TCairoRef&& o) noexcept {
    TCairoRef(std::move(o)).Swap(*this);
    return *this;
  }
  ~TCairoRef() {
    if (fP) Unref(fP);
  }
  T* get() const { return fP; }
  void reset() { TCairoRef().Swap(*this); }
  explicit operator bool() const { return fP != nullptr; }
  bool operator==(const TCairoRef& o) const { return fP == o.fP; }

 private:
  void Swap(TCairoRef& o) noexcept { std::swap(fP, o.fP); }
  T* fP = nullptr;
};
using SurfacePtr = TCairoRef<cairo_surface_t, cairo_surface_reference, cairo_surface_destroy>;
using RegionPtr = TCairoRef<cairo_region_t, cairo_region_reference, cairo_region_destroy>;

SurfacePtr AdoptSurface(cairo_surface_t* s) { return SurfacePtr(s); }
RegionPtr AdoptRegion(cairo_region_t* r) { return RegionPtr(r); }
RegionPtr RectRegion(const TRect& r) {
  cairo_rectangle_int_t cr{r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height())};
  return AdoptRegion(cairo_region_create_rectangle(&cr));
}
RegionPtr CopyRegion(const RegionPtr& r) { return AdoptRegion(cairo_region_copy(r.get())); }
// A region's rectangle as a TRect; the far edge saturates (a region may span all of Integer).
TRect CairoRect(const cairo_rectangle_int_t& e) { return {e.x, e.y, SatAdd(e.x, e.width), SatAdd(e.y, e.height)}; }

enum class Kind { Pen, Brush, Font, Bitmap, Region };

struct PenData {
  Integer Style = PS_SOLID;
  Integer Width = 1;
  COLORREF Color = 0;
  Cardinal Ends = PS_ENDCAP_ROUND, Join = PS_JOIN_ROUND;  // of a pen wider than 1
};
struct BrushData {
  UINT Style = BS_SOLID;
  COLORREF Color = 0xFFFFFF;
  Integer Hatch = 0;
  SurfacePtr Pattern;
};
}  // namespace

namespace {
// An object's values change only with a new number (RemakeBrush), so a number tells a new
// object, or a freed one whose address came back, from the one a DC copied.
std::atomic<uint64_t> gObjectSerial{0};
uint64_t NextObjectSerial() { return gObjectSerial.fetch_add(1, std::memory_order_relaxed) + 1; }
}  // namespace

struct TGdiObject {
  Kind Type;
  bool Stock = false;
  uint64_t Serial = NextObjectSerial();
  PenData Pen;
  BrushData Brush;
  LOGFONTW Font;
  SurfacePtr Surface;
  RegionPtr Region;
  explicit TGdiObject(Kind k) : Type(k) {}
};

namespace {
struct DcState {
  PenData Pen;
  BrushData Brush;
  LOGFONTW Font;
  HGDIOBJ PenHandle = nullptr, BrushHandle = nullptr, FontHandle = nullptr, BitmapHandle = nullptr;
  uint64_t PenSerial = 0, BrushSerial = 0, FontSerial = 0;  // of the objects the data came from
  SurfacePtr Surface;
  TPoint WindowOrg, ViewportOrg, BrushOrg, Pos;
  RegionPtr Clip;  // device coordinates; none: the whole surface
  Integer Rop2 = R2_COPYPEN;
  Integer BkMode = OPAQUE;
  COLORREF BkColor = 0xFFFFFF;
  COLORREF TextColor = 0;
};

std::atomic<TGetSysColorFunc> gSysColorSource{nullptr};

struct Stock {
  TGdiObject* Objects[18] = {};
  TGdiObject* Bitmap1x1;
  Stock() {
    auto brush = [](COLORREF c, UINT style) {
      auto* o = new TGdiObject(Kind::Brush);
      o->Brush.Color = c;
      o->Brush.Style = style;
      return o;
    };
    auto pen = [](COLORREF c, Integer style) {
      auto* o = new TGdiObject(Kind::Pen);
      o->Pen.Color = c;
      o->Pen.Style = style;
      return o;
    };
    Objects[WHITE_BRUSH] = brush(0xFFFFFF, BS_SOLID);
    Objects[LTGRAY_BRUSH] = brush(0xC0C0C0, BS_SOLID);
    Objects[GRAY_BRUSH] = brush(0x808080, BS_SOLID);
    Objects[DKGRAY_BRUSH] = brush(0x404040, BS_SOLID);
    Objects[BLACK_BRUSH] = brush(0, BS_SOLID);
    Objects[NULL_BRUSH] = brush(0, BS_NULL);
    Objects[WHITE_PEN] = pen(0xFFFFFF, PS_SOLID);
    Objects[BLACK_PEN] = pen(0, PS_SOLID);
    Objects[NULL_PEN] = pen(0, PS_NULL);
    auto* font = new TGdiObject(Kind::Font);
    font->Font.lfHeight = -11;
    const char16_t face[] = u"Tahoma";
    std::copy(std::begin(face), std::end(face), font->Font.lfFaceName);
    Objects[DEFAULT_GUI_FONT] = font;
    Bitmap1x1 = new TGdiObject(Kind::Bitmap);
    Bitmap1x1->Surface = AdoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    for (auto*& o : Objects)
      if (o) o->Stock = true;
    Bitmap1x1->Stock = true;
  }
  ~Stock() {
    for (auto* o : Objects) delete o;
    delete Bitmap1x1;
  }
};
Stock& Stocks() {
  static Stock stock;
  return stock;
}

DcState InitialState() {
  DcState s;
  auto& st = Stocks();
  s.PenHandle = st.Objects[BLACK_PEN];
  s.Pen = s.PenHandle->Pen;
  s.PenSerial = s.PenHandle->Serial;
  s.BrushHandle = st.Objects[WHITE_BRUSH];
  s.Brush = s.BrushHandle->Brush;
  s.BrushSerial = s.BrushHandle->Serial;
  s.FontHandle = st.Objects[DEFAULT_GUI_FONT];
  s.Font = s.FontHandle->Font;
  s.FontSerial = s.FontHandle->Serial;
  s.BitmapHandle = st.Bitmap1x1;
  s.Surface = st.Bitmap1x1->Surface;
  return s;
}

// One row of a solid fill. Stores of 16 bytes aligned to 16, four at a time, run two to
// three times faster here than the plain loop's unaligned stores; a row of four pixels or
// more starts and ends with one unaligned store each (overlapping the aligned ones) instead
// of single pixels.
typedef uint32_t Pixels4 __attribute__((vector_size(16), may_alias));
typedef uint32_t Pixels4u __attribute__((vector_size(16), may_alias, aligned(4)));
inline void FillRow(uint32_t* p, Integer w, uint32_t px) {
  if (w < 4) {
    for (; w > 0; --w) *p++ = px;
    return;
  }
  const Pixels4 v = {px, px, px, px};
  uint32_t* const end = p + w;
  *reinterpret_cast<Pixels4u*>(p) = v;
  *reinterpret_cast<Pixels4u*>(end - 4) = v;
  p = reinterpret_cast<uint32_t*>((reinterpret_cast<uintptr_t>(p) + 16) & ~uintptr_t{15});
  for (; end - p >= 16; p += 16) {
    Pixels4* q = reinterpret_cast<Pixels4*>(p);
    q[0] = v, q[1] = v, q[2] = v, q[3] = v;
  }
  for (; end - p >= 4; p += 4) *reinterpret_cast<Pixels4*>(p) = v;
}

// The four one-pixel sides of r: top and bottom whole, left and right between them. The
// insets saturate, so a box at Integer's end (or an empty one there) frames nothing it lacks.
std::array<TRect, 4> FrameSides(const TRect& r) {
  const Integer top1 = SatAdd(r.Top, 1), bottom1 = SatSub(r.Bottom, 1);
  return {TRect{r.Left, r.Top, r.Right, top1}, TRect{r.Left, bottom1, r.Right, r.Bottom},
          TRect{r.Left, top1, SatAdd(r.Left, 1), bottom1}, TRect{SatSub(r.Right, 1), top1, r.Right, bottom1}};
}

inline uint32_t ToPixel(COLORREF c) { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
inline COLORREF FromPixel(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

uint32_t ApplyRop2(Integer rop, uint32_t d, uint32_t p) {
  switch (rop) {
    case R2_BLACK: return 0;
    case R2_NOTMERGEPEN: return ~(d | p);
    case R2_MASKNOTPEN: return d & ~p;
    case R2_NOTCOPYPEN: return ~p;
    case R2_MASKPENNOT: return p & ~d;
    case R2_NOT: return ~d;
    case R2_XORPEN: return d ^ p;
    case R2_NOTMASKPEN: return ~(d & p);
    case R2_MASKPEN: return d & p;
    case R2_NOTXORPEN: return ~(d ^ p);
    case R2_NOP: return d;
    case R2_MERGENOTPEN: return d | ~p;
    case R2_MERGEPENNOT: return p | ~d;
    case R2_MERGEPEN: return d | p;
    case R2_WHITE: return 0xFFFFFF;
    default: return p;
  }
}
}  // namespace

struct TDeviceContext {
  DcState S;
  // SaveDC's stack: a paint cycle saves once, so the first level lives here and deeper
  // ones on the heap.
  struct TSavedStates {
    DcState First;
    std::vector<DcState> More;
    size_t Count = 0;
    size_t size() const { return Count; }
    void push_back(const DcState& s) {
      if (Count++ == 0)
        First = s;
      else
        More.push_back(s);
    }
    DcState& operator[](size_t i) { return i == 0 ? First : More[i - 1]; }
    // Shrinks only, after RestoreDC moved level n + 1 out (so First holds nothing then).
    void resize(size_t n) {
      if (n >= Count) return;
      More.resize(n == 0 ? 0 : n - 1);
      Count = n;
    }
  } Saved;
  cairo_t* Cairo = nullptr;
  RegionPtr SysClip;  // a window DC's visible area: every clip stays inside it

  ~TDeviceContext() {
    if (Cairo) cairo_destroy(Cairo);
  }
  // Saturated at the ends of Integer: a far logical point stays far, on its own side, and
  // a rectangle keeps its order.
  static Integer Shift(Integer v, Integer from, Integer to) { return SatAdd(Int64{v} - from, to); }
  TPoint ToDevice(Integer x, Integer y) const {
    return {Shift(x, S.WindowOrg.X, S.ViewportOrg.X), Shift(y, S.WindowOrg.Y, S.ViewportOrg.Y)};
  }
  TRect ToDevice(const TRect& r) const {
    TPoint a = ToDevice(r.Left, r.Top), b = ToDevice(r.Right, r.Bottom);
    return {a.X, a.Y, b.X, b.Y};
  }
  Integer Width() const { return cairo_image_surface_get_width(S.Surface.get()); }
  Integer Height() const { return cairo_image_surface_get_height(S.Surface.get()); }
  // Drawable device rectangle: the surface, cut by the clip's extents.
  TRect Bounds() const {
    TRect r{0, 0, Width(), Height()};
    if (S.Clip) {
      cairo_rectangle_int_t e;
      cairo_region_get_extents(S.Clip.get(), &e);
      r = IntersectRect(r, CairoRect(e));
    }
    return r;
  }
  // Per-pixel calls read the surface's layout and the clip's shape from here; the cache
  // holds references, so a changed surface or clip is always a different object.
  struct TPixelCache {
    SurfacePtr Surface;
    uint8_t* Data = nullptr;
    ptrdiff_t Stride = 0;  // a row's offset is taken at full width: a tall surface passes 2 GiB
    Integer W = 0, H = 0;
    RegionPtr Clip;
    bool ClipIsBox = false;
    TRect Box;
  };
  mutable TPixelCache Cache;
  const TPixelCache& Pixels() const {
    if (Cache.Surface != S.Surface) {
      Cache.Surface = S.Surface;
      Cache.Data = cairo_image_surface_get_data(S.Surface.get());
      Cache.Stride = cairo_image_surface_get_stride(S.Surface.get());
      Cache.W = cairo_image_surface_get_width(S.Surface.get());
      Cache.H = cairo_image_surface_get_height(S.Surface.get());
    }
    if (Cache.Clip != S.Clip || !Cache.Clip) {
      Cache.Clip = S.Clip;
      Cache.ClipIsBox = S.Clip && cairo_region_num_rectangles(S.Clip.get()) == 1;
      if (Cache.ClipIsBox) {
        cairo_rectangle_int_t e;
        cairo_region_get_extents(S.Clip.get(), &e);
        Cache.Box = CairoRect(e);
      }
    }
    return Cache;
  }
  bool Visible(Integer dx, Integer dy) const {
    const TPixelCache& c = Pixels();
    if (dx < 0 || dy < 0 || dx >= c.W || dy >= c.H) return false;
    if (!S.Clip) return true;
    return c.ClipIsBox ? c.Box.Contains(TPoint{dx, dy}) : cairo_region_contains_point(S.Clip.get(), dx, dy);
  }
  uint32_t* At(Integer dx, Integer dy) const {
    const TPixelCache& c = Pixels();
    return reinterpret_cast<uint32_t*>(c.Data + dy * c.Stride) + dx;
  }
  void Begin() { cairo_surface_flush(S.Surface.get()); }
  void End() { cairo_surface_mark_dirty(S.Surface.get()); }
  // One pixel in device coordinates through the ROP2.
  void Plot(Integer dx, Integer dy, COLORREF c, Integer rop) {
    if (Visible(dx, dy)) Mix(dx, dy, c, rop);
  }
  // The same for a pixel known to be visible.
  void Mix(Integer dx, Integer dy, COLORREF c, Integer rop) {
    uint32_t* px = At(dx, dy);
    uint32_t src = ToPixel(c) & 0xFFFFFF;
    *px = 0xFF000000u | (ApplyRop2(rop, *px & 0xFFFFFF, src) & 0xFFFFFF);
  }
  // The brush's colour at a device pixel; false where a hatch leaves the background.
  bool BrushColorAt(const BrushData& b, Integer dx, Integer dy, COLORREF& c) const {
    if (b.Style == BS_PATTERN && b.Pattern) {
      const Int64 w = cairo_image_surface_get_width(b.Pattern.get()), h = cairo_image_surface_get_height(b.Pattern.get());
      const Int64 px = ((Int64{dx} - S.BrushOrg.X) % w + w) % w, py = ((Int64{dy} - S.BrushOrg.Y) % h + h) % h;
      cairo_surface_flush(b.Pattern.get());
      auto* row = cairo_image_surface_get_data(b.Pattern.get()) +
                  py * ptrdiff_t{cairo_image_surface_get_stride(b.Pattern.get())};
      c = FromPixel(reinterpret_cast<uint32_t*>(row)[px]);
      return true;
    }
    if (b.Style == BS_HATCHED) {
      const Int64 x = ((Int64{dx} - S.BrushOrg.X) % 8 + 8) % 8, y = ((Int64{dy} - S.BrushOrg.Y) % 8 + 8) % 8;
      bool on = false;
      switch (b.Hatch) {
        case HS_HORIZONTAL: on = y == 0; break;
        case HS_VERTICAL: on = x == 0; break;
        case HS_FDIAGONAL: on = x == y; break;
        case HS_BDIAGONAL: on = x == 7 - y; break;
        case HS_CROSS: on = x == 0 || y == 0; break;
        default: on = x == y || x == 7 - y; break;
      }
      c = on ? b.Color : S.BkColor;
      return on || S.BkMode == OPAQUE;
    }
    c = b.Color;
    return true;
  }
  // A solid copying fill: whole spans per rectangle of the clip, the same pixels Plot
  // writes. Made once for the many short spans of an outline.
  struct TSolidFill {
    uint8_t* Data;
    ptrdiff_t Stride;
    uint32_t Px;
    TRect Area;                      // the surface, cut by a clip of one rectangle
    const cairo_region_t* Region;  // a clip of several rectangles, else null
    void Span(Integer l, Integer t, Integer r, Integer b) const {
      if (r <= l || b <= t) return;
      uint8_t* row = Data + t * Stride + l * ptrdiff_t(sizeof(uint32_t));
      const Integer w = r - l;
      const uint32_t px = Px;
      if (w == 1) {  // vertical pen lines: no vector set-up per pixel
        for (Integer y = t; y < b; ++y, row += Stride) *reinterpret_cast<uint32_t*>(row) = px;
        return;
      }
      for (Integer y = t; y < b; ++y, row += Stride) FillRow(reinterpret_cast<uint32_t*>(row), w, px);
    }
    // The one-pixel outline of r (device coordinates).
    void Frame(const TRect& r) const {
      for (const TRect& side : FrameSides(r)) (*this)(side);
    }
    void operator()(const TRect& r) const { Cut(r, [this](Integer l, Integer t, Integer rr, Integer b) { Span(l, t, rr, b); }); }
    // A piece known to lie in the DC's drawable box: only a clip of several rectangles cuts it.
    void Inside(Integer l, Integer t, Integer r, Integer b) const {
      if (Region)
        (*this)(TRect{l, t, r, b});
      else
        Span(l, t, r, b);
    }
    // The pieces of r that the DC shows: r cut to the area and to each rectangle of the clip.
    template <class F>
    void Cut(const TRect& r, F piece) const {
      Integer l = std::max(r.Left, Area.Left), t = std::max(r.Top, Area.Top);
      Integer rr = std::min(r.Right, Area.Right), b = std::min(r.Bottom, Area.Bottom);
      if (!Region) {
        if (l < rr && t < b) piece(l, t, rr, b);
        return;
      }
      for (Integer i = 0, n = cairo_region_num_rectangles(Region); i < n; ++i) {
        cairo_rectangle_int_t c;
        cairo_region_get_rectangle(Region, i, &c);
        const TRect e = CairoRect(c);
        const Integer cl = std::max(l, e.Left), ct = std::max(t, e.Top), cr = std::min(rr, e.Right), cb = std::min(b, e.Bottom);
        if (cl < cr && ct < cb) piece(cl, ct, cr, cb);
      }
    }
  };
  TSolidFill SolidFill(COLORREF color) const {
    const TPixelCache& pc = Pixels();
    TSolidFill f{pc.Data, pc.Stride, 0xFF000000u | (ToPixel(color) & 0xFFFFFF), TRect{0, 0, pc.W, pc.H}, nullptr};
    if (S.Clip && pc.ClipIsBox)
      f.Area = TRect{std::max(0, pc.Box.Left), std::max(0, pc.Box.Top), std::min(pc.W, pc.Box.Right), std::min(pc.H, pc.Box.Bottom)};
    else if (S.Clip)
      f.Region = S.Clip.get();
    return f;
  }
  void FillSolid(const TRect& r, COLORREF color) { SolidFill(color)(r); }
  void FillDevice(const TRect& r, const BrushData& b, Integer rop) {
    if (b.Style == BS_NULL) return;
    if (b.Style == BS_SOLID && rop == R2_COPYPEN) return FillSolid(r, b.Color);
    TRect area = IntersectRect(r, Bounds());
    for (Integer y = area.Top; y < area.Bottom; ++y)
      for (Integer x = area.Left; x < area.Right; ++x) {
        COLORREF c;
        if (BrushColorAt(b, x, y, c)) Plot(x, y, c, rop);
      }
  }
};

namespace {
bool Drawable(HDC dc) { return dc && dc->S.Surface; }

// Styled cosmetic pens: on/off runs, the gaps painted with the background when opaque.
const std::vector<Integer>& DashPattern(Integer style) {
  static const std::vector<Integer> solid{}, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3};
  switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    default: return solid;
  }
}

__extension__ using Int128 = __int128;

// The part of a 64-bit box inside box (empty: nothing of it).
TRect CutTo(const TRect& box, Int64 l, Int64 t, Int64 r, Int64 b) {
  const TRect c{static_cast<Integer>(std::max<Int64>(l, box.Left)), static_cast<Integer>(std::max<Int64>(t, box.Top)),
                static_cast<Integer>(std::min<Int64>(r, box.Right)), static_cast<Integer>(std::min<Int64>(b, box.Bottom))};
  return c.IsEmpty() ? TRect{} : c;
}

// The pixels of a line from a to b, b left out, as the step-by-step walk puts them: step i
// along the longer axis moves along the shorter one by i * shorter / longer, rounded half
// up. Kept as that formula, so any stretch of a line is found without walking up to it.
class TLine {
 public:
  struct TSteps {
    Int64 First = 0, Last = -1;
    bool Empty() const { return First > Last; }
    TSteps Cut(const TSteps& o) const { return {std::max(First, o.First), std::min(Last, o.Last)}; }
  };
  TLine(TPoint a, TPoint b) : fA(a) {
    const Int64 dx = Int64{b.X} - a.X, dy = Int64{b.Y} - a.Y;
    fSX = dx < 0 ? -1 : 1, fSY = dy < 0 ? -1 : 1;
    fXMajor = std::abs(dx) >= std::abs(dy);
    fMajor = std::max(std::abs(dx), std::abs(dy));
    fMinor = std::min(std::abs(dx), std::abs(dy));
  }
  Int64 Count() const { return fMajor; }
  TPoint At(Int64 i) const {
    const Int64 m = MinorAt(i);
    return fXMajor ? TPoint{Coord(fA.X, fSX, i), Coord(fA.Y, fSY, m)} : TPoint{Coord(fA.X, fSX, m), Coord(fA.Y, fSY, i)};
  }
  // The steps whose pixel's x (or y) lies in [lo, hi].
  TSteps WhereX(Int64 lo, Int64 hi) const { return Where(fA.X, fSX, fXMajor, lo, hi); }
  TSteps WhereY(Int64 lo, Int64 hi) const { return Where(fA.Y, fSY, !fXMajor, lo, hi); }
  // The steps whose pixel lies in box.
  TSteps Within(const TRect& box) const {
    return WhereX(box.Left, Int64{box.Right} - 1).Cut(WhereY(box.Top, Int64{box.Bottom} - 1));
  }
  bool XMajor() const { return fXMajor; }
  // f(pixel, step) for the steps s in order: the same pixels as At, from one division at the
  // first step and then a sum a step (the offset's quotient and remainder kept).
  template <class F>
  void ForEach(const TSteps& s, F f) const {
    if (s.Empty()) return;
    const Int64 den = 2 * fMajor, inc = 2 * fMinor;  // below 2^34: the sums stay in 64 bits
    const Int128 first = Int128{inc} * s.First + fMajor;
    Int64 q = static_cast<Int64>(first / den), r = static_cast<Int64>(first % den);
    for (Int64 i = s.First;; ++i) {
      f(fXMajor ? TPoint{Coord(fA.X, fSX, i), Coord(fA.Y, fSY, q)} : TPoint{Coord(fA.X, fSX, q), Coord(fA.Y, fSY, i)}, i);
      if (i == s.Last) break;
      if ((r += inc) >= den) r -= den, ++q;
    }
  }

 private:
  static Integer Coord(Integer from, Int64 sign, Int64 offset) { return static_cast<Integer>(from + sign * offset); }
  Int64 MinorAt(Int64 i) const {
    return fMajor == 0 ? 0 : static_cast<Int64>((Int128{2} * fMinor * i + fMajor) / (Int128{2} * fMajor));
  }
  static Int64 CeilDiv(Int128 n, Int128 d) { return static_cast<Int64>((n + d - 1) / d); }
  TSteps Where(Integer from, Int64 sign, bool major, Int64 lo, Int64 hi) const {
    if (lo > hi) return {};
    Int64 o1 = (lo - from) * sign, o2 = (hi - from) * sign;
    if (o1 > o2) std::swap(o1, o2);
    const TSteps s = major ? TSteps{o1, o2} : TSteps{FirstFrom(o1), LastUpTo(o2)};
    return s.Cut({0, fMajor - 1});
  }
  // The first step whose offset on the shorter axis is at least v, and the last at most v.
  Int64 FirstFrom(Int64 v) const {
    if (v <= 0) return 0;
    if (v > fMinor) return fMajor;
    return CeilDiv(Int128{fMajor} * (2 * v - 1), Int128{2} * fMinor);
  }
  Int64 LastUpTo(Int64 v) const {
    if (v < 0) return -1;
    if (v >= fMinor) return fMajor - 1;
    return CeilDiv(Int128{fMajor} * (2 * v + 1), Int128{2} * fMinor) - 1;
  }
  TPoint fA;
  Int64 fSX = 1, fSY = 1, fMajor = 0, fMinor = 0;
  bool fXMajor = true;
};

// A pixel of a thin pen's stroke and its place along the stroke, which a styled pen's
// pattern follows.
struct TPenPixel {
  TPoint P;
  uint64_t At = 0;
};

// Puts a thin pen's pixels, each at its place along the stroke: a styled pen runs its pattern
// by that place, the gaps painted with the background when opaque. The pixels lie in the DC's
// drawable box, so only a clip of several rectangles asks about each one. Places mostly come
// one after another, so the pattern is stepped, and found again only after a jump.
class TPenPlotter {
 public:
  explicit TPenPlotter(HDC dc)
      : fDc(dc), fDashes(DashPattern(dc->S.Pen.Style)), fRop(dc->S.Rop2), fOpaque(dc->S.BkMode == OPAQUE),
        fPen(ToPixel(dc->S.Pen.Color) & 0xFFFFFF), fBk(ToPixel(dc->S.BkColor) & 0xFFFFFF) {
    const auto& pc = dc->Pixels();
    fData = pc.Data, fStride = pc.Stride;
    fTest = dc->S.Clip && !pc.ClipIsBox;
    for (Integer d : fDashes) fPeriod += static_cast<uint64_t>(d);
  }
  void operator()(TPoint p, uint64_t at) {
    if (fTest && !fDc->Visible(p.X, p.Y)) return;
    if (!fPeriod) return Put(p, fPen);
    if (at != fNext) {
      uint64_t into = at % fPeriod;
      for (fRun = 0; into >= static_cast<uint64_t>(fDashes[fRun]); ++fRun) into -= static_cast<uint64_t>(fDashes[fRun]);
      fLeft = static_cast<uint64_t>(fDashes[fRun]) - into;
    }
    const bool on = fRun % 2 == 0;
    fNext = at + 1;
    if (--fLeft == 0) fRun = (fRun + 1) % fDashes.size(), fLeft = static_cast<uint64_t>(fDashes[fRun]);
    if (on)
      Put(p, fPen);
    else if (fOpaque)
      Put(p, fBk);
  }

 private:
  void Put(TPoint p, uint32_t color) {
    uint32_t* px = reinterpret_cast<uint32_t*>(fData + p.Y * fStride) + p.X;
    *px = 0xFF000000u | (ApplyRop2(fRop, *px & 0xFFFFFF, color) & 0xFFFFFF);
  }
  HDC fDc;
  const std::vector<Integer>& fDashes;
  Integer fRop;
  bool fOpaque, fTest = false;
  uint32_t fPen, fBk;
  uint8_t* fData = nullptr;
  ptrdiff_t fStride = 0;
  uint64_t fPeriod = 0, fNext = UINT64_MAX, fLeft = 0;
  size_t fRun = 0;
};

// A thin pen's pixels in order (inside the DC's drawable box).
void PlotPenPixels(HDC dc, const std::vector<TPenPixel>& pixels) {
  if (dc->S.Pen.Style == PS_NULL) return;
  TPenPlotter plot(dc);
  for (const TPenPixel& p : pixels) plot(p.P, p.At);
}

// One side of a convex piece of a stroke: the pixels p with K.(p - O) <= M (< M when
// strict). Long doubles: a far point's products keep their place to well under a pixel
// wherever the side crosses the device.
struct TSide {
  long double Kx, Ky, Ox, Oy, M;
  bool Strict = false;
};

// How far a mitre may reach from its joint, in widths of the pen; a join sharper than that
// is bevelled.
constexpr long double kMitreLimit = 10;

// One stroke of the DC's pen in device coordinates (a line, or the segments of one outline),
// drawn only where it meets the drawable box, at a cost that follows the pixels drawn. A pen
// wider than 1 puts a square of its width on every pixel of the line (an even width reaches
// one pixel further right and down than left and up): a band, filled by rows. A pen with flat
// ends instead covers the pixels within half its width of the line (the same band for lines
// along an axis) from the start up to the end point, b left out as by thin lines, and fills
// each join of a polyline's segments with its mitre (or bevel). Solid copying pens fill at
// once; other mixes and styled pens draw each pixel of one stroke once (XOR outlines stay
// whole), at Finish.
class TStroke {
 public:
  explicit TStroke(HDC dc) : fDc(dc), fBox(dc->Bounds()), fFill(dc->SolidFill(dc->S.Pen.Color)) {
    const PenData& pen = dc->S.Pen;
    fLo = (Int64{pen.Width} - 1) / 2;
    fHi = Int64{pen.Width} - 1 - fLo;
    fFlat = pen.Width > 1 && pen.Ends == PS_ENDCAP_FLAT;
    fBevel = pen.Join == PS_JOIN_BEVEL;
    fHalf = pen.Width / 2.0L;
    fShift = (fHi - fLo) / 2.0L;
    const bool solid = pen.Width > 1 || pen.Style == PS_SOLID || pen.Style == PS_INSIDEFRAME;
    fMode = pen.Style == PS_NULL        ? kNone
            : !solid                    ? kPixels
            : dc->S.Rop2 == R2_COPYPEN  ? kFill
            : pen.Width > 1             ? kSpans
                                        : kPixels;
  }
  void Segment(TPoint a, TPoint b) {
    if (fMode == kNone || a == b) return;
    if (fMode == kPixels) {
      // A segment alone never crosses itself: it is walked straight onto the device at
      // Finish; only a second one makes the stroke gather its pixels.
      if (!fAlone && fPixels.empty() && fWalked == 0) return void(fAlone = std::pair{a, b});
      if (fAlone) Walk(TLine(fAlone->first, fAlone->second)), fAlone.reset();
      return Walk(TLine(a, b));
    }
    if (fFlat) return FlatSegment(a, b);
    if (a.X == b.X || a.Y == b.Y) {
      // One pixel short of b.
      const TPoint last{a.X == b.X ? a.X : b.X + (a.X < b.X ? -1 : 1), a.Y == b.Y ? a.Y : b.Y + (a.Y < b.Y ? -1 : 1)};
      return Put(CutTo(fBox, std::min(a.X, last.X) - fLo, std::min(a.Y, last.Y) - fLo,
                       Int64{std::max(a.X, last.X)} + fHi + 1, Int64{std::max(a.Y, last.Y)} + fHi + 1));
    }
    const TLine line(a, b);
    if (fMode == kFill && fLo == 0 && fHi == 0) return ThinFill(line);
    const TPoint last = line.At(line.Count() - 1);
    const Int64 top = std::min(a.Y, last.Y) - fLo, bottom = Int64{std::max(a.Y, last.Y)} + fHi + 1;
    // A slanted band: row y takes the squares of the line's pixels in rows y - hi to y + lo,
    // which run from the first of those pixels to the last.
    for (Int64 y = std::max<Int64>(top, fBox.Top); y < std::min<Int64>(bottom, fBox.Bottom); ++y) {
      const TLine::TSteps s = line.WhereY(y - fHi, y + fLo);
      if (s.Empty()) continue;
      const Integer x0 = line.At(s.First).X, x1 = line.At(s.Last).X;
      Put(CutTo(fBox, std::min(x0, x1) - fLo, y, Int64{std::max(x0, x1)} + fHi + 1, y + 1));
    }
  }
  // Draws what the stroke gathered; the next segment starts a new stroke. A closed stroke
  // (a polygon's outline) also joins its last segment to its first.
  void Finish(bool closed = false) {
    if (closed && fFlat && fJoined && fEnd == fFirst) Join(fDir, fFirst, fFirstDir);
    fJoined = false;
    if (fMode == kSpans) PlotSpans();
    if (fMode == kPixels && fAlone) {
      const TLine line(fAlone->first, fAlone->second);
      TPenPlotter plot(fDc);
      line.ForEach(line.Within(fBox), [&](TPoint p, Int64 i) { plot(p, static_cast<uint64_t>(i)); });
      fAlone.reset();
    } else if (fMode == kPixels) {
      DropRepeats();
      PlotPenPixels(fDc, fPixels);
    }
    fSpans.clear();
    fPixels.clear();
    fWalked = 0;
  }

 private:
  struct TRowSpan {
    Integer Y, L, R;
  };
  struct TVec {
    Int64 X = 0, Y = 0;
  };
  // A flat-ended segment: along an axis the band from a to its last pixel; slanted, the
  // pixels within half the width of the line between the perpendiculars at a and b.
  void FlatSegment(TPoint a, TPoint b) {
    const TVec d{Int64{b.X} - a.X, Int64{b.Y} - a.Y};
    if (fJoined && fEnd == a) Join(fDir, a, d);
    if (!fJoined) fFirst = a, fFirstDir = d;
    fJoined = true, fDir = d, fEnd = b;
    if (d.X == 0 || d.Y == 0) {
      const TPoint last{d.X == 0 ? a.X : b.X + (d.X > 0 ? -1 : 1), d.Y == 0 ? a.Y : b.Y + (d.Y > 0 ? -1 : 1)};
      const Int64 acrossX = d.X == 0 ? 1 : 0, acrossY = 1 - acrossX;
      return Put(CutTo(fBox, std::min(a.X, last.X) - fLo * acrossX, std::min(a.Y, last.Y) - fLo * acrossY,
                       Int64{std::max(a.X, last.X)} + fHi * acrossX + 1, Int64{std::max(a.Y, last.Y)} + fHi * acrossY + 1));
    }
    const auto strip = Strip(d, a);
    const std::array<TSide, 4> sides{From(d, a), Before(d, b), strip[0], strip[1]};
    const Int64 reach = static_cast<Int64>(std::ceil(fHalf)) + 1;
    FillSides(sides, Int64{std::min(a.Y, b.Y)} - reach, Int64{std::max(a.Y, b.Y)} + reach + 1);
  }
  // The pixels at or past the perpendicular to d through p, and those short of it.
  static TSide From(const TVec& d, TPoint p) { return {-1.0L * d.X, -1.0L * d.Y, 1.0L * p.X, 1.0L * p.Y, 0}; }
  static TSide Before(const TVec& d, TPoint p) { return {1.0L * d.X, 1.0L * d.Y, 1.0L * p.X, 1.0L * p.Y, 0, true}; }
  // The two sides of the pixels within half the pen's width of the line through p along d
  // (an even width's line a half pixel right and down, as its band lies).
  std::array<TSide, 2> Strip(const TVec& d, TPoint p) const {
    const long double dx = d.X, dy = d.Y, m = fHalf * std::hypot(dx, dy), ox = p.X + fShift, oy = p.Y + fShift;
    return {TSide{-dy, dx, ox, oy, m}, TSide{dy, -dx, ox, oy, m}};
  }
  // What the flat ends of a segment along d1 and the next along d2 leave open at their joint
  // b, on the outside of the turn: beyond the first's end, before the second's start, inside
  // both bands, and short of the bevel when the mitre would reach too far.
  void Join(const TVec& d1, TPoint b, const TVec& d2) {
    const Int128 turn = Int128{d1.X} * d2.Y - Int128{d1.Y} * d2.X;
    if (turn == 0) return;  // straight on, or back along itself: nothing open
    const long double l1 = std::hypot(static_cast<long double>(d1.X), static_cast<long double>(d1.Y)),
                      l2 = std::hypot(static_cast<long double>(d2.X), static_cast<long double>(d2.Y));
    // The outward normals, and the sine of half the angle between the segments.
    const long double out = turn > 0 ? -1 : 1;
    const long double n1x = -out * d1.Y / l1, n1y = out * d1.X / l1, n2x = -out * d2.Y / l2, n2y = out * d2.X / l2;
    const long double cosAngle = -(static_cast<long double>(d1.X) * d2.X + static_cast<long double>(d1.Y) * d2.Y) / (l1 * l2);
    const long double sinHalf = std::sqrt(std::max(0.0L, (1 - cosAngle) / 2));
    const bool bevel = fBevel || sinHalf * kMitreLimit < 1;
    const auto s1 = Strip(d1, b), s2 = Strip(d2, b);
    const long double ox = b.X + fShift, oy = b.Y + fShift;
    const std::array<TSide, 7> sides{
        From(d1, b), Before(d2, b), s1[0], s1[1], s2[0], s2[1],
        bevel ? TSide{n1x + n2x, n1y + n2y, ox, oy, fHalf * (1 + n1x * n2x + n1y * n2y)} : TSide{0, 0, 0, 0, 0}};
    const Int64 reach = static_cast<Int64>(std::ceil(bevel ? fHalf : fHalf / sinHalf)) + 2;
    FillSides(sides, Int64{b.Y} - reach, Int64{b.Y} + reach + 1);
  }
  // The convex piece inside all sides, rows top to bottom (b left out), a span a row.
  template <size_t N>
  void FillSides(const std::array<TSide, N>& sides, Int64 top, Int64 bottom) {
    const long double left = fBox.Left - 2.0L, right = fBox.Right + 2.0L;
    for (Int64 y = std::max<Int64>(top, fBox.Top); y < std::min<Int64>(bottom, fBox.Bottom); ++y) {
      Int64 l = fBox.Left, r = Int64{fBox.Right} - 1;
      for (const TSide& s : sides) {
        const long double room = s.M - s.Ky * (y - s.Oy);
        if (s.Kx == 0) {
          if (room < 0 || (s.Strict && room == 0)) r = l - 1;
          continue;
        }
        const long double v = std::clamp(s.Ox + room / s.Kx, left, right);
        if (s.Kx > 0)
          r = std::min(r, static_cast<Int64>(s.Strict ? std::ceil(v) - 1 : std::floor(v)));
        else
          l = std::max(l, static_cast<Int64>(s.Strict ? std::floor(v) + 1 : std::ceil(v)));
      }
      if (l <= r) Put(TRect{static_cast<Integer>(l), static_cast<Integer>(y), static_cast<Integer>(r + 1), static_cast<Integer>(y + 1)});
    }
  }
  void Put(const TRect& r) {
    if (r.IsEmpty()) return;
    if (fMode == kFill) return fFill(r);
    for (Integer y = r.Top; y < r.Bottom; ++y) fSpans.push_back({y, r.Left, r.Right});
  }
  // A thin pen's pixels inside the box, in the line's order.
  void Walk(const TLine& line) {
    line.ForEach(line.Within(fBox), [&](TPoint p, Int64 i) { fPixels.push_back({p, fWalked + static_cast<uint64_t>(i)}); });
    fWalked += static_cast<uint64_t>(line.Count());
  }
  // A thin solid copying line inside the box: its runs along the longer axis, a fill each.
  void ThinFill(const TLine& line) {
    bool open = false;
    TPoint from, to;
    auto flush = [&] {
      if (open)
        fFill.Inside(std::min(from.X, to.X), std::min(from.Y, to.Y), std::max(from.X, to.X) + 1, std::max(from.Y, to.Y) + 1);
    };
    line.ForEach(line.Within(fBox), [&](TPoint p, Int64) {
      if (open && (line.XMajor() ? p.Y == to.Y : p.X == to.X)) return void(to = p);
      flush();
      open = true, from = to = p;
    });
    flush();
  }
  // A pixel crossed again is drawn once. The pattern keeps its place along the whole stroke,
  // so that what shows inside a clip does not hang on what was cut off.
  void DropRepeats() {
    std::vector<size_t> order(fPixels.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto less = [&](size_t a, size_t b) {
      const TPoint &p = fPixels[a].P, &q = fPixels[b].P;
      return p.Y != q.Y ? p.Y < q.Y : p.X != q.X ? p.X < q.X : a < b;
    };
    std::sort(order.begin(), order.end(), less);
    std::vector<bool> repeat(fPixels.size());
    for (size_t k = 1; k < order.size(); ++k) repeat[order[k]] = fPixels[order[k]].P == fPixels[order[k - 1]].P;
    size_t kept = 0;
    for (size_t i = 0; i < fPixels.size(); ++i)
      if (!repeat[i]) fPixels[kept++] = fPixels[i];
    fPixels.resize(kept);
  }
  // The rows of a wide pen under another mix: overlapping squares merged, each pixel once.
  void PlotSpans() {
    std::sort(fSpans.begin(), fSpans.end(),
              [](const TRowSpan& a, const TRowSpan& b) { return a.Y != b.Y ? a.Y < b.Y : a.L < b.L; });
    const COLORREF color = fDc->S.Pen.Color;
    const Integer rop = fDc->S.Rop2;
    for (size_t i = 0; i < fSpans.size();) {
      TRowSpan row = fSpans[i++];
      for (; i < fSpans.size() && fSpans[i].Y == row.Y && fSpans[i].L <= row.R; ++i) row.R = std::max(row.R, fSpans[i].R);
      fFill.Cut(TRect{row.L, row.Y, row.R, row.Y + 1}, [&](Integer l, Integer y, Integer r, Integer) {
        for (Integer x = l; x < r; ++x) fDc->Mix(x, y, color, rop);
      });
    }
  }
  enum TMode { kNone, kFill, kSpans, kPixels };
  HDC fDc;
  TRect fBox;
  TDeviceContext::TSolidFill fFill;
  TMode fMode = kNone;
  Int64 fLo = 0, fHi = 0;
  bool fFlat = false, fBevel = false;
  long double fHalf = 0, fShift = 0;  // half the width; where an even width's line lies
  // The flat-ended stroke so far: its first point and direction, the last segment's.
  bool fJoined = false;
  TPoint fFirst, fEnd;
  TVec fFirstDir, fDir;
  std::vector<TRowSpan> fSpans;
  std::vector<TPenPixel> fPixels;
  uint64_t fWalked = 0;  // the stroke's pixels so far, inside the box or not
  std::optional<std::pair<TPoint, TPoint>> fAlone;  // a thin pen's first segment, not yet walked
};

// A run of pixels [L, R) of one row; L >= R: none.
struct TRun {
  Integer L, R;
  bool Empty() const { return L >= R; }
};

// The smallest v in [lo, hi] where a test that is false and then true over [lo, hi] holds
// (it holds at hi), looked for from a guess outwards and then halved: a guess a pixel or two
// off costs a few tests.
template <class Test>
Int64 FirstTrue(Int64 lo, Int64 hi, Int64 guess, Test test) {
  guess = std::clamp(guess, lo, hi);
  Int64 yes = guess, no = lo - 1;
  if (test(guess)) {
    for (Int64 step = 1;; step *= 2) {
      if (yes - step < lo) break;
      if (!test(yes - step)) {
        no = yes - step;
        break;
      }
      yes -= step;
    }
  } else {
    no = guess, yes = hi;
    for (Int64 step = 1; no + step < hi; step *= 2) {
      if (test(no + step)) {
        yes = no + step;
        break;
      }
      no += step;
    }
  }
  while (yes - no > 1) {
    const Int64 m = no + (yes - no) / 2;
    (test(m) ? yes : no) = m;
  }
  return yes;
}

// Inside an ellipse filling [l, r) x [t, b), tested at pixel centres.
bool InEllipse(double l, double t, double r, double b, Integer x, Integer y) {
  double a = (r - l) / 2, bb = (b - t) / 2;
  if (a <= 0 || bb <= 0) return false;
  double dx = (x + 0.5 - (l + r) / 2) / a, dy = (y + 0.5 - (t + b) / 2) / bb;
  return dx * dx + dy * dy <= 1.0;
}

// The pixels of row y among [from, to) that InEllipse takes: they lie within some distance of
// the centre, so they are one run, found from the row's equation and settled by the test
// itself at its two ends. A row costs a few tests however wide the ellipse.
TRun EllipseRow(double l, double t, double r, double b, Integer y, Integer from, Integer to) {
  const TRun none{to, from};
  const double a = (r - l) / 2, bb = (b - t) / 2;
  if (from >= to || a <= 0 || bb <= 0) return none;
  auto in = [&](Int64 x) { return InEllipse(l, t, r, b, static_cast<Integer>(x), y); };
  // The pixel nearest the centre: none is inside when it is not.
  const double c = (l + r) / 2;
  const Int64 mid = std::clamp<Int64>(static_cast<Int64>(std::floor(c)), from, Int64{to} - 1);
  if (!in(mid)) return none;
  const double dy = (y + 0.5 - (t + b) / 2) / bb, half = a * std::sqrt(std::max(0.0, 1 - dy * dy));
  const Int64 left = FirstTrue(from, mid, static_cast<Int64>(std::ceil(c - half - 0.5)), in);
  // The last pixel inside, as the first one of the row mirrored.
  const Int64 right = -FirstTrue(1 - Int64{to}, -mid, -static_cast<Int64>(std::floor(c + half - 0.5)),
                                 [&](Int64 x) { return in(-x); });
  return {static_cast<Integer>(left), static_cast<Integer>(right + 1)};
}

// A filled shape given by the run of inside pixels of each row of its box (none outside the
// box): the brush inside, the pen on the pixels that touch the outside within the pen's
// width. The shapes are convex, so a pixel is on the outline when it lies within the pen's
// width of its own run's ends or outside the runs of the rows up to that far above and below.
// Only the rows on the device are looked at, and a run costs what its row's formula costs.
template <typename RowRun>
void DrawShape(HDC dc, const TRect& box, RowRun rowRun) {
  if (box.IsEmpty()) return;
  dc->Begin();
  const Int64 w = dc->S.Pen.Style == PS_NULL ? 0 : std::max(1, dc->S.Pen.Width);
  TRect area = IntersectRect(box, dc->Bounds());
  // A thin styled pen runs its pattern along the outline, so the outline is gathered first
  // and walked clockwise from the top centre (the shapes are convex).
  bool styled = w == 1 && dc->S.Pen.Style != PS_SOLID && dc->S.Pen.Style != PS_INSIDEFRAME;
  std::vector<TPoint> outline;
  if (!area.IsEmpty()) {
    const TRun none{box.Right, box.Left};
    auto scan = [&](Int64 y) {
      if (y < box.Top || y >= box.Bottom) return none;
      const TRun run = rowRun(static_cast<Integer>(y));
      return run.Empty() ? none : run;
    };
    std::vector<TRun> runs(static_cast<size_t>(area.Height()));
    for (Integer y = area.Top; y < area.Bottom; ++y) runs[static_cast<size_t>(y - area.Top)] = scan(y);
    auto runAt = [&](Int64 y) { return y >= area.Top && y < area.Bottom ? runs[static_cast<size_t>(y - area.Top)] : scan(y); };
    const bool brush = dc->S.Brush.Style != BS_NULL;
    const bool solidBrush = dc->S.Brush.Style == BS_SOLID && dc->S.Rop2 == R2_COPYPEN;
    for (Integer y = area.Top; y < area.Bottom; ++y) {
      // A run's ends rise and then fall along a convex shape's rows, so the rows within the
      // pen's width narrow the inside most at the two rows that far away.
      const TRun run = runAt(y), up = runAt(y - w), down = runAt(y + w);
      const Int64 innerL = std::max<Int64>({run.L + w, up.L, down.L}), innerR = std::min<Int64>({run.R - w, up.R, down.R});
      const Integer lo = std::max(run.L, area.Left), hi = std::min(run.R, area.Right);
      const Integer inL = static_cast<Integer>(std::clamp<Int64>(innerL, lo, std::max(lo, hi))),
                    inR = static_cast<Integer>(std::clamp<Int64>(innerR, inL, std::max(inL, hi)));
      auto edges = [&](Integer from, Integer to) {
        if (!styled && dc->S.Rop2 == R2_COPYPEN) return dc->FillSolid(TRect{from, y, to, y + 1}, dc->S.Pen.Color);
        for (Integer x = from; x < to; ++x) {
          if (styled)
            outline.push_back({x, y});
          else
            dc->Plot(x, y, dc->S.Pen.Color, dc->S.Rop2);
        }
      };
      edges(lo, inL);
      if (brush && inL < inR) {
        if (solidBrush) {
          dc->FillSolid(TRect{inL, y, inR, y + 1}, dc->S.Brush.Color);
        } else {
          for (Integer x = inL; x < inR; ++x) {
            COLORREF c;
            if (dc->BrushColorAt(dc->S.Brush, x, y, c)) dc->Plot(x, y, c, dc->S.Rop2);
          }
        }
      }
      edges(inR, hi);
    }
  }
  if (styled) {
    // Twice the centre, so that angles compare in whole numbers of half pixels.
    const Int64 cx = Int64{box.Left} + box.Right - 1, cy = Int64{box.Top} + box.Bottom - 1;
    auto angle = [&](const TPoint& p) { return std::atan2(double(2 * p.X - cx), double(cy - 2 * p.Y)); };
    auto turn = [&](const TPoint& p) {
      double a = angle(p);
      return a < 0 ? a + 2 * M_PI : a;
    };
    std::stable_sort(outline.begin(), outline.end(), [&](const TPoint& a, const TPoint& b) { return turn(a) < turn(b); });
    std::vector<TPenPixel> pixels(outline.size());
    for (size_t i = 0; i < outline.size(); ++i) pixels[i] = {outline[i], i};
    PlotPenPixels(dc, pixels);
  }
  dc->End();
}

// Where logical (0, 0) lies on the device, at full width.
struct TOffset64 {
  Int64 X, Y;
};
TOffset64 DeviceOffset(HDC dc) {
  return {Int64{dc->S.ViewportOrg.X} - dc->S.WindowOrg.X, Int64{dc->S.ViewportOrg.Y} - dc->S.WindowOrg.Y};
}
// The device's drawable box in logical coordinates, at full width: a logical pixel inside it
// maps onto the device without saturating.
struct TBox64 {
  Int64 L, T, R, B;
};
TBox64 LogicalBounds(HDC dc) {
  const TRect b = dc->Bounds();
  const TOffset64 o = DeviceOffset(dc);
  return {b.Left - o.X, b.Top - o.Y, b.Right - o.X, b.Bottom - o.Y};
}

// The pixels InEllipse takes of the ellipse filling c (logical coordinates), in one colour,
// over the rows on the device only.
void FillEllipse(HDC dc, const TRect& c, COLORREF color) {
  const TBox64 v = LogicalBounds(dc);
  const TOffset64 o = DeviceOffset(dc);
  const auto fill = dc->SolidFill(color);
  const TRect bounds = dc->Bounds();
  for (Int64 y = std::max<Int64>(v.T, c.Top), end = std::min<Int64>(v.B, c.Bottom); y < end; ++y) {
    const TRun run = EllipseRow(c.Left, c.Top, c.Right, c.Bottom, static_cast<Integer>(y), c.Left, c.Right);
    if (!run.Empty()) fill(CutTo(bounds, run.L + o.X, y + o.Y, run.R + o.X, y + o.Y + 1));
  }
}

COLORREF GdiSysColor(Integer index) { return GetSysColor(index); }
constexpr Integer kBtnFace = 15, kBtnShadow = 16, kBtnText = 18, kBtnHighlight = 20, k3DDkShadow = 21, k3DLight = 22,
                  kWindow = 5, kWindowFrame = 6, kGrayText = 17;

// Edge lines walk only the pixels on the device: a huge rectangle costs no more than the surface.
// Their ends come as sums of a box's edges and insets, taken whole and saturated here.
void HLine(HDC dc, Int64 x0, Int64 x1, Int64 y, COLORREF c) {
  const TPoint a = dc->ToDevice(SatInteger(x0), SatInteger(y)), b = dc->ToDevice(SatInteger(x1), SatInteger(y));
  const TRect bounds = dc->Bounds();
  for (Integer x = std::max(a.X, bounds.Left); x < std::min(b.X, bounds.Right); ++x) dc->Plot(x, a.Y, c, R2_COPYPEN);
}
void VLine(HDC dc, Int64 x, Int64 y0, Int64 y1, COLORREF c) {
  const TPoint a = dc->ToDevice(SatInteger(x), SatInteger(y0)), b = dc->ToDevice(SatInteger(x), SatInteger(y1));
  const TRect bounds = dc->Bounds();
  for (Integer y = std::max(a.Y, bounds.Top); y < std::min(b.Y, bounds.Bottom); ++y) dc->Plot(a.X, y, c, R2_COPYPEN);
}
// One ring of an edge: top-left colour on the top and left, the other on the bottom and right
// (which take the bottom-left and top-right corners).
void EdgeRing(HDC dc, const TRect& r, COLORREF tl, COLORREF br, UINT flags) {
  if (r.IsEmpty()) return;
  if (flags & BF_TOP) HLine(dc, r.Left, r.Right - 1, r.Top, tl);
  if (flags & BF_LEFT) VLine(dc, r.Left, r.Top, r.Bottom - 1, tl);
  if (flags & BF_BOTTOM) HLine(dc, r.Left, r.Right, r.Bottom - 1, br);
  if (flags & BF_RIGHT) VLine(dc, r.Right - 1, r.Top, r.Bottom, br);
}
void FillLogical(HDC dc, Int64 l, Int64 t, Int64 r, Int64 b, COLORREF c) {
  BrushData brush;
  brush.Color = c;
  dc->FillDevice(dc->ToDevice(TRect{SatInteger(l), SatInteger(t), SatInteger(r), SatInteger(b)}), brush, R2_COPYPEN);
}
}  // namespace

// --- Objects ---

HPEN CreatePen(Integer style, Integer width, COLORREF color) {
  auto* o = new TGdiObject(Kind::Pen);
  o->Pen = {style, std::max(1, width), color & 0xFFFFFF};
  if (o->Pen.Width > 1 && style != PS_NULL && style != PS_INSIDEFRAME) o->Pen.Style = PS_SOLID;
  return o;
}
HPEN ExtCreatePen(Cardinal style, Cardinal width, const LOGBRUSH& brush, Cardinal styleCount, const Cardinal* styles) {
  const Cardinal type = style & PS_TYPE_MASK, ends = style & PS_ENDCAP_MASK, join = style & PS_JOIN_MASK;
  const auto kind = static_cast<Integer>(style & PS_STYLE_MASK);
  const bool known = (type == PS_COSMETIC || type == PS_GEOMETRIC) && kind <= PS_INSIDEFRAME &&
                     ends <= PS_ENDCAP_FLAT && join <= PS_JOIN_MITER &&
                     (style & ~(PS_TYPE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK | PS_STYLE_MASK)) == 0;
  if (!known || brush.lbStyle != BS_SOLID || styleCount != 0 || styles || width > Cardinal{INT_MAX} ||
      (type == PS_COSMETIC && width != 1))
    return nullptr;
  HPEN pen = CreatePen(kind, static_cast<Integer>(width), brush.lbColor);
  if (type == PS_GEOMETRIC) pen->Pen.Ends = ends, pen->Pen.Join = join;
  return pen;
}
Integer GetObjectExtLogPen(HPEN pen, EXTLOGPEN& out) {
  if (!pen || pen->Type != Kind::Pen) return 0;
  const PenData& p = pen->Pen;
  out = EXTLOGPEN{};
  out.elpPenStyle = static_cast<Cardinal>(p.Style) | (p.Width > 1 ? PS_GEOMETRIC | p.Ends | p.Join : PS_COSMETIC);
  out.elpWidth = static_cast<Cardinal>(p.Width);
  out.elpColor = p.Color;
  return sizeof(EXTLOGPEN);
}
HBRUSH CreateSolidBrush(COLORREF color) {
  LOGBRUSH lb;
  lb.lbColor = color;
  return CreateBrushIndirect(lb);
}
HBRUSH CreateHatchBrush(Integer hatch, COLORREF color) {
  LOGBRUSH lb{BS_HATCHED, color, static_cast<NativeUInt>(hatch)};
  return CreateBrushIndirect(lb);
}
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  if (!bitmap || bitmap->Type != Kind::Bitmap) return nullptr;
  LOGBRUSH lb{BS_PATTERN, 0, reinterpret_cast<NativeUInt>(bitmap)};
  return CreateBrushIndirect(lb);
}
namespace {
bool SetBrushData(TGdiObject* o, const LOGBRUSH& lb) {
  o->Brush = BrushData{};
  o->Brush.Style = lb.lbStyle;
  o->Brush.Color = lb.lbColor & 0xFFFFFF;
  if (lb.lbStyle == BS_HATCHED) o->Brush.Hatch = static_cast<Integer>(lb.lbHatch);
  if (lb.lbStyle == BS_PATTERN) {
    auto* bmp = reinterpret_cast<HBITMAP>(lb.lbHatch);
    if (!bmp || bmp->Type != Kind::Bitmap) return false;
    o->Brush.Pattern = bmp->Surface;
  }
  return true;
}
}  // namespace
HBRUSH CreateBrushIndirect(const LOGBRUSH& lb) {
  auto* o = new TGdiObject(Kind::Brush);
  if (SetBrushData(o, lb)) return o;
  delete o;
  return nullptr;
}
HBRUSH RemakeBrush(HBRUSH brush, const LOGBRUSH& lb) {
  if (!brush || brush->Stock || brush->Type != Kind::Brush) {
    DeleteObject(brush);
    return CreateBrushIndirect(lb);
  }
  if (!SetBrushData(brush, lb)) {
    delete brush;
    return nullptr;
  }
  brush->Serial = NextObjectSerial();
  return brush;
}
HFONT CreateFontIndirect(const LOGFONTW& lf) {
  auto* o = new TGdiObject(Kind::Font);
  o->Font = lf;
  o->Font.lfFaceName[31] = 0;
  return o;
}
HBITMAP CreateBitmap32(Integer width, Integer height) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
  auto surface = AdoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  auto* o = new TGdiObject(Kind::Bitmap);
  o->Surface = std::move(surface);
  return o;
}
HBITMAP CreateCompatibleBitmap(HDC, Integer width, Integer height) { return CreateBitmap32(width, height); }
HRGN CreateRectRgn(Integer left, Integer top, Integer right, Integer bottom) {
  auto* o = new TGdiObject(Kind::Region);
  o->Region = RectRegion({left, top, right, bottom});
  return o;
}
Integer GetRgnBox(HRGN rgn, TRect* box) {
  if (!rgn || rgn->Type != Kind::Region || !box) return ERROR;
  cairo_rectangle_int_t e;
  cairo_region_get_extents(rgn->Region.get(), &e);
  *box = CairoRect(e);
  if (cairo_region_is_empty(rgn->Region.get())) return NULLREGION;
  return cairo_region_num_rectangles(rgn->Region.get()) == 1 ? SIMPLEREGION : COMPLEXREGION;
}
BOOL SetRectRgn(HRGN rgn, Integer left, Integer top, Integer right, Integer bottom) {
  if (!rgn || rgn->Type != Kind::Region) return 0;
  rgn->Region = RectRegion({left, top, right, bottom});
  return 1;
}
const _cairo_region* GetRegionArea(HRGN rgn) {
  return rgn && rgn->Type == Kind::Region ? rgn->Region.get() : nullptr;
}
BOOL SetRegionArea(HRGN rgn, const _cairo_region* area) {
  if (!rgn || rgn->Type != Kind::Region || !area) return 0;
  rgn->Region = AdoptRegion(cairo_region_copy(area));
  return 1;
}
Integer CombineRgn(HRGN dest, HRGN a, HRGN b, Integer mode) {
  if (!dest || !a || dest->Type != Kind::Region || a->Type != Kind::Region) return ERROR;
  RegionPtr r = CopyRegion(a->Region);
  if (mode != RGN_COPY) {
    if (!b || b->Type != Kind::Region) return ERROR;
    switch (mode) {
      case RGN_AND: cairo_region_intersect(r.get(), b->Region.get()); break;
      case RGN_OR: cairo_region_union(r.get(), b->Region.get()); break;
      case RGN_XOR: cairo_region_xor(r.get(), b->Region.get()); break;
      case RGN_DIFF: cairo_region_subtract(r.get(), b->Region.get()); break;
      default: return ERROR;
    }
  }
  dest->Region = r;
  Integer n = cairo_region_num_rectangles(r.get());
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}
BOOL DeleteObject(HGDIOBJ obj) {
  if (!obj) return 0;
  if (!obj->Stock) delete obj;
  return 1;
}
HGDIOBJ GetStockObject(Integer index) {
  if (index < 0 || index >= 18) return nullptr;
  return Stocks().Objects[index];
}
Integer GetObjectLogFont(HFONT font, LOGFONTW& out) {
  if (!font || font->Type != Kind::Font) return 0;
  out = font->Font;
  return sizeof(LOGFONTW);
}
bool GetDCLogFont(HDC dc, LOGFONTW& out) {
  if (!dc) return false;
  out = dc->S.Font;
  return true;
}
bool FrameBoxes(HDC dc, const TRect* boxes, Integer count, COLORREF color) {
  if (!dc || dc->S.Rop2 != R2_COPYPEN) return false;
  if (!Drawable(dc) || count <= 0) return true;
  dc->Begin();
  const auto fill = dc->SolidFill(color);
  for (Integer i = 0; i < count; ++i) fill.Frame(dc->ToDevice(boxes[i]));
  dc->End();
  return true;
}
bool DCHasThinSolidPen(HDC dc, COLORREF color) {
  return dc && dc->S.Pen.Style == PS_SOLID && dc->S.Pen.Width <= 1 && ToPixel(dc->S.Pen.Color) == ToPixel(color);
}
TSize GetBitmapSize(HBITMAP bitmap) {
  if (!bitmap || bitmap->Type != Kind::Bitmap) return {};
  return {cairo_image_surface_get_width(bitmap->Surface.get()), cairo_image_surface_get_height(bitmap->Surface.get())};
}
TBitmapBits GetBitmapBits32(HBITMAP bitmap) {
  if (!bitmap || bitmap->Type != Kind::Bitmap) return {};
  cairo_surface_t* s = bitmap->Surface.get();
  cairo_surface_flush(s);
  return {cairo_image_surface_get_data(s), cairo_image_surface_get_width(s), cairo_image_surface_get_height(s),
          cairo_image_surface_get_stride(s)};
}
_cairo_surface* GetBitmapSurface(HBITMAP bitmap) {
  return bitmap && bitmap->Type == Kind::Bitmap ? bitmap->Surface.get() : nullptr;
}

// --- DCs ---

HDC CreateSurfaceDC(_cairo_surface* surface, TPoint origin, const _cairo_region* clip) {
  static const DcState initial = InitialState();  // made once: a paint cycle makes a DC
  auto* dc = new TDeviceContext;
  dc->S = initial;
  dc->S.BitmapHandle = nullptr;
  dc->S.Surface = SurfacePtr(cairo_surface_reference(surface));
  dc->S.ViewportOrg = origin;
  if (clip) {
    // Shared with the caller, who changes it no more: a clip is replaced, never changed in place.
    dc->SysClip = AdoptRegion(cairo_region_reference(const_cast<cairo_region_t*>(clip)));
    dc->S.Clip = dc->SysClip;
  }
  return dc;
}

HDC CreateCompatibleDC(HDC) {
  auto* dc = new TDeviceContext;
  dc->S = InitialState();
  return dc;
}
BOOL DeleteDC(HDC dc) {
  delete dc;
  return dc ? 1 : 0;
}
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
  if (!dc || !obj) return nullptr;
  HGDIOBJ old = nullptr;
  switch (obj->Type) {
    // Selecting the object the DC holds already copies nothing (a canvas selects its
    // objects before every call).
    case Kind::Pen:
      old = dc->S.PenHandle, dc->S.PenHandle = obj;
      if (std::exchange(dc->S.PenSerial, obj->Serial) != obj->Serial) dc->S.Pen = obj->Pen;
      break;
    case Kind::Brush:
      old = dc->S.BrushHandle, dc->S.BrushHandle = obj;
      if (std::exchange(dc->S.BrushSerial, obj->Serial) != obj->Serial) dc->S.Brush = obj->Brush;
      break;
    case Kind::Font:
      old = dc->S.FontHandle, dc->S.FontHandle = obj;
      if (std::exchange(dc->S.FontSerial, obj->Serial) != obj->Serial) dc->S.Font = obj->Font;
      break;
    case Kind::Bitmap:
      old = dc->S.BitmapHandle, dc->S.BitmapHandle = obj, dc->S.Surface = obj->Surface;
      dc->S.Clip.reset();
      break;
    case Kind::Region:
      return reinterpret_cast<HGDIOBJ>(static_cast<NativeUInt>(SelectClipRgn(dc, obj)));
  }
  return old;
}
HGDIOBJ GetCurrentObject(HDC dc, UINT kind) {
  if (!dc) return nullptr;
  switch (kind) {
    case OBJ_PEN: return dc->S.PenHandle;
    case OBJ_BRUSH: return dc->S.BrushHandle;
    case OBJ_FONT: return dc->S.FontHandle;
    case OBJ_BITMAP: return dc->S.BitmapHandle;
    default: return nullptr;
  }
}
Integer SaveDC(HDC dc) {
  if (!dc) return 0;
  dc->Saved.push_back(dc->S);
  return static_cast<Integer>(dc->Saved.size());
}
BOOL RestoreDC(HDC dc, Integer saved) {
  if (!dc) return 0;
  Integer n = static_cast<Integer>(dc->Saved.size());
  Integer level = saved < 0 ? n + 1 + saved : saved;
  if (level < 1 || level > n) return 0;
  dc->S = std::move(dc->Saved[level - 1]);  // the levels from it up are dropped
  dc->Saved.resize(level - 1);
  return 1;
}
Integer SetBkMode(HDC dc, Integer mode) {
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(dc->S.BkMode, mode);
}
Integer GetBkMode(HDC dc) { return dc ? dc->S.BkMode : 0; }
COLORREF SetBkColor(HDC dc, COLORREF color) { return dc ? std::exchange(dc->S.BkColor, color & 0xFFFFFF) : CLR_INVALID; }
COLORREF GetBkColor(HDC dc) { return dc ? dc->S.BkColor : CLR_INVALID; }
COLORREF SetTextColor(HDC dc, COLORREF color) {
  return dc ? std::exchange(dc->S.TextColor, color & 0xFFFFFF) : CLR_INVALID;
}
COLORREF GetTextColor(HDC dc) { return dc ? dc->S.TextColor : CLR_INVALID; }
Integer SetROP2(HDC dc, Integer rop) {
  if (!dc || rop < R2_BLACK || rop > R2_WHITE) return 0;
  return std::exchange(dc->S.Rop2, rop);
}
Integer GetROP2(HDC dc) { return dc ? dc->S.Rop2 : 0; }
BOOL SetWindowOrgEx(HDC dc, Integer x, Integer y, TPoint* old) {
  if (!dc) return 0;
  if (old) *old = dc->S.WindowOrg;
  dc->S.WindowOrg = {x, y};
  return 1;
}
BOOL GetWindowOrgEx(HDC dc, TPoint* org) {
  if (!dc || !org) return 0;
  *org = dc->S.WindowOrg;
  return 1;
}
BOOL SetViewportOrgEx(HDC dc, Integer x, Integer y, TPoint* old) {
  if (!dc) return 0;
  if (old) *old = dc->S.ViewportOrg;
  dc->S.ViewportOrg = {x, y};
  return 1;
}
BOOL GetViewportOrgEx(HDC dc, TPoint* org) {
  if (!dc || !org) return 0;
  *org = dc->S.ViewportOrg;
  return 1;
}
BOOL SetBrushOrgEx(HDC dc, Integer x, Integer y, TPoint* old) {
  if (!dc) return 0;
  if (old) *old = dc->S.BrushOrg;
  dc->S.BrushOrg = {x, y};
  return 1;
}

namespace {
Integer RegionKind(const RegionPtr& r) {
  Integer n = cairo_region_num_rectangles(r.get());
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}
RegionPtr CurrentClip(HDC dc) { return dc->S.Clip ? CopyRegion(dc->S.Clip) : RectRegion({0, 0, dc->Width(), dc->Height()}); }
}  // namespace

Integer IntersectClipRect(HDC dc, Integer left, Integer top, Integer right, Integer bottom) {
  if (!Drawable(dc)) return ERROR;
  RegionPtr r = CurrentClip(dc);
  cairo_region_intersect(r.get(), RectRegion(dc->ToDevice(TRect{left, top, right, bottom})).get());
  dc->S.Clip = r;
  return RegionKind(r);
}
Integer ExcludeClipRect(HDC dc, Integer left, Integer top, Integer right, Integer bottom) {
  if (!Drawable(dc)) return ERROR;
  RegionPtr r = CurrentClip(dc);
  cairo_region_subtract(r.get(), RectRegion(dc->ToDevice(TRect{left, top, right, bottom})).get());
  dc->S.Clip = r;
  return RegionKind(r);
}
Integer SelectClipRgn(HDC dc, HRGN rgn) {
  if (!dc) return ERROR;
  if (!rgn) {
    dc->S.Clip = dc->SysClip ? CopyRegion(dc->SysClip) : RegionPtr();
    return SIMPLEREGION;
  }
  if (rgn->Type != Kind::Region) return ERROR;
  dc->S.Clip = CopyRegion(rgn->Region);
  if (dc->SysClip) cairo_region_intersect(dc->S.Clip.get(), dc->SysClip.get());
  return RegionKind(dc->S.Clip);
}
Integer GetClipBox(HDC dc, TRect* rect) {
  if (!Drawable(dc) || !rect) return ERROR;
  TRect b = dc->Bounds();
  b.Offset(Int64{dc->S.WindowOrg.X} - dc->S.ViewportOrg.X, Int64{dc->S.WindowOrg.Y} - dc->S.ViewportOrg.Y);
  *rect = b;
  if (b.IsEmpty()) return NULLREGION;
  return dc->S.Clip ? RegionKind(dc->S.Clip) : SIMPLEREGION;
}
BOOL PtVisible(HDC dc, Integer x, Integer y) {
  if (!Drawable(dc)) return 0;
  TPoint p = dc->ToDevice(x, y);
  return dc->Visible(p.X, p.Y) ? 1 : 0;
}

// --- Drawing ---

COLORREF SetPixel(HDC dc, Integer x, Integer y, COLORREF color) {
  if (!Drawable(dc)) return CLR_INVALID;
  TPoint p = dc->ToDevice(x, y);
  if (!dc->Visible(p.X, p.Y)) return CLR_INVALID;
  dc->Begin();
  dc->Plot(p.X, p.Y, color, R2_COPYPEN);
  dc->End();
  return color & 0xFFFFFF;
}
COLORREF GetPixel(HDC dc, Integer x, Integer y) {
  if (!Drawable(dc)) return CLR_INVALID;
  TPoint p = dc->ToDevice(x, y);
  if (!dc->Visible(p.X, p.Y)) return CLR_INVALID;
  dc->Begin();
  return FromPixel(*dc->At(p.X, p.Y));
}
BOOL MoveToEx(HDC dc, Integer x, Integer y, TPoint* old) {
  if (!dc) return 0;
  if (old) *old = dc->S.Pos;
  dc->S.Pos = {x, y};
  return 1;
}
BOOL LineTo(HDC dc, Integer x, Integer y) {
  if (!dc) return 0;
  TPoint from = dc->S.Pos;
  dc->S.Pos = {x, y};
  if (!Drawable(dc)) return 0;
  TPoint a = dc->ToDevice(from.X, from.Y), b = dc->ToDevice(x, y);
  dc->Begin();
  TStroke stroke(dc);
  stroke.Segment(a, b);
  stroke.Finish();
  dc->End();
  return 1;
}
BOOL Rectangle(HDC dc, Integer left, Integer top, Integer right, Integer bottom) {
  if (!Drawable(dc)) return 0;
  TRect box = dc->ToDevice(TRect{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
  if (dc->S.Pen.Style == PS_NULL) {
    // Without a pen the fill stops one pixel short on the right and at the bottom.
    dc->Begin();
    dc->FillDevice({box.Left, box.Top, SatSub(box.Right, 1), SatSub(box.Bottom, 1)}, dc->S.Brush, dc->S.Rop2);
    dc->End();
    return 1;
  }
  if (dc->S.Pen.Width <= 1 && dc->S.Pen.Style != PS_SOLID && dc->S.Pen.Style != PS_INSIDEFRAME &&
      Int64{box.Right} - box.Left > 1 && Int64{box.Bottom} - box.Top > 1) {
    // A styled pen runs its pattern round the frame; the brush fills inside it.
    dc->Begin();
    dc->FillDevice({box.Left + 1, box.Top + 1, box.Right - 1, box.Bottom - 1}, dc->S.Brush, dc->S.Rop2);
    TPoint corners[] = {{box.Left, box.Top}, {box.Right - 1, box.Top}, {box.Right - 1, box.Bottom - 1},
                        {box.Left, box.Bottom - 1}, {box.Left, box.Top}};
    TStroke stroke(dc);
    for (int i = 0; i < 4; ++i) stroke.Segment(corners[i], corners[i + 1]);
    stroke.Finish();
    dc->End();
    return 1;
  }
  DrawShape(dc, box, [&](Integer) { return TRun{box.Left, box.Right}; });
  return 1;
}
BOOL RoundRect(HDC dc, Integer left, Integer top, Integer right, Integer bottom, Integer w, Integer h) {
  if (!Drawable(dc)) return 0;
  TRect box = dc->ToDevice(TRect{left, top, right, bottom});
  w = std::min(SatInteger(std::abs(Int64{w})), box.Width());
  h = std::min(SatInteger(std::abs(Int64{h})), box.Height());
  // A row within h / 2 of the top or bottom has a corner's ellipse on its first w / 2 pixels
  // and on its last w / 2, and is inside between them.
  DrawShape(dc, box, [&](Integer y) {
    const bool topSide = y < box.Top + h / 2, bottomSide = y >= box.Bottom - h / 2;
    if (!(topSide || bottomSide) || w < 2 || h < 2) return TRun{box.Left, box.Right};
    const double l = box.Left, t = box.Top, r = box.Right, b = box.Bottom, et = topSide ? t : b - h;
    const Integer midL = box.Left + w / 2, midR = box.Right - w / 2;
    const TRun left = EllipseRow(l, et, l + w, et + h, y, box.Left, midL),
               right = EllipseRow(r - w, et, r, et + h, y, midR, box.Right);
    const TRun middle{midL, midR};
    const TRun& first = !left.Empty() ? left : !middle.Empty() ? middle : right;
    const TRun& last = !right.Empty() ? right : !middle.Empty() ? middle : left;
    return TRun{first.L, last.R};
  });
  return 1;
}
BOOL Ellipse(HDC dc, Integer left, Integer top, Integer right, Integer bottom) {
  if (!Drawable(dc)) return 0;
  TRect box = dc->ToDevice(TRect{left, top, right, bottom});
  DrawShape(dc, box, [&](Integer y) { return EllipseRow(box.Left, box.Top, box.Right, box.Bottom, y, box.Left, box.Right); });
  return 1;
}
namespace {
// The polylines' segments in device coordinates, each polyline one stroke (closed: a
// polygon's outline, its last point back on its first).
void StrokePolylines(HDC dc, const TPoint* points, const Cardinal* counts, Integer polylines, bool closed = false) {
  dc->Begin();
  TStroke stroke(dc);
  for (Integer i = 0; i < polylines; ++i) {
    const Integer n = static_cast<Integer>(counts[i]);
    for (Integer k = 1; k < n; ++k)
      stroke.Segment(dc->ToDevice(points[k - 1].X, points[k - 1].Y), dc->ToDevice(points[k].X, points[k].Y));
    stroke.Finish(closed);
    points += counts[i];
  }
  dc->End();
}
}  // namespace

BOOL Polyline(HDC dc, const TPoint* points, Integer count) {
  if (!Drawable(dc) || !points || count < 2) return 0;
  const Cardinal counts[] = {static_cast<Cardinal>(count)};
  StrokePolylines(dc, points, counts, 1);
  return 1;
}
BOOL PolyPolyline(HDC dc, const TPoint* points, const Cardinal* counts, Integer polylines) {
  if (!dc || !points || !counts) return 0;
  if (Drawable(dc)) StrokePolylines(dc, points, counts, polylines);
  return 1;
}
BOOL Polygon(HDC dc, const TPoint* points, Integer count) {
  if (!Drawable(dc) || !points || count < 2) return 0;
  std::vector<TPoint> dev;
  for (Integer i = 0; i < count; ++i) dev.push_back(dc->ToDevice(points[i].X, points[i].Y));
  TRect box{dev[0].X, dev[0].Y, dev[0].X, dev[0].Y};
  for (const TPoint& p : dev)
    box = {std::min(box.Left, p.X), std::min(box.Top, p.Y), std::max(box.Right, SatAdd(p.X, 1)), std::max(box.Bottom, SatAdd(p.Y, 1))};
  // Alternate fill at pixel centres, then the closed outline.
  if (dc->S.Brush.Style != BS_NULL) {
    dc->Begin();
    TRect area = IntersectRect(box, dc->Bounds());
    for (Integer y = area.Top; y < area.Bottom; ++y)
      for (Integer x = area.Left; x < area.Right; ++x) {
        double px = x + 0.5, py = y + 0.5;
        bool inside = false;
        for (size_t i = 0, j = dev.size() - 1; i < dev.size(); j = i++) {
          const TPoint &a = dev[i], &b = dev[j];
          if ((a.Y > py) != (b.Y > py) && px < (double(b.X) - a.X) * (py - a.Y) / (double(b.Y) - a.Y) + a.X)
            inside = !inside;
        }
        COLORREF c;
        if (inside && dc->BrushColorAt(dc->S.Brush, x, y, c)) dc->Plot(x, y, c, dc->S.Rop2);
      }
    dc->End();
  }
  std::vector<TPoint> closed(points, points + count);
  closed.push_back(points[0]);
  const Cardinal counts[] = {static_cast<Cardinal>(closed.size())};
  StrokePolylines(dc, closed.data(), counts, 1, true);
  return 1;
}
Integer FillRect(HDC dc, const TRect& rect, HBRUSH brush) {
  if (!Drawable(dc) || !brush || brush->Type != Kind::Brush) return 0;
  dc->Begin();
  dc->FillDevice(dc->ToDevice(rect), brush->Brush, R2_COPYPEN);
  dc->End();
  return 1;
}
Integer FrameRect(HDC dc, const TRect& rect, HBRUSH brush) {
  if (!Drawable(dc) || !brush || brush->Type != Kind::Brush || rect.IsEmpty()) return 0;
  TRect r = dc->ToDevice(rect);
  dc->Begin();
  if (brush->Brush.Style == BS_SOLID) {
    dc->SolidFill(brush->Brush.Color).Frame(r);
    dc->End();
    return 1;
  }
  for (const TRect& side : FrameSides(r)) dc->FillDevice(side, brush->Brush, R2_COPYPEN);
  dc->End();
  return 1;
}
BOOL InvertRect(HDC dc, const TRect& rect) {
  if (!Drawable(dc)) return 0;
  BrushData b;
  dc->Begin();
  dc->FillDevice(dc->ToDevice(rect), b, R2_NOT);
  dc->End();
  return 1;
}

namespace {
uint32_t ApplyRop3(Cardinal rop, uint32_t d, uint32_t s, uint32_t p) {
  switch (rop) {
    case SRCCOPY: return s;
    case SRCPAINT: return d | s;
    case SRCAND: return d & s;
    case SRCINVERT: return d ^ s;
    case NOTSRCCOPY: return ~s;
    case DSTINVERT: return ~d;
    case PATCOPY: return p;
    case PATINVERT: return p ^ d;
    case BLACKNESS: return 0;
    case WHITENESS: return 0xFFFFFF;
    default: return d;
  }
}
bool UsesSource(Cardinal rop) {
  return rop == SRCCOPY || rop == SRCPAINT || rop == SRCAND || rop == SRCINVERT || rop == NOTSRCCOPY;
}
}  // namespace

BOOL PatBlt(HDC dc, Integer x, Integer y, Integer w, Integer h, Cardinal rop) {
  if (UsesSource(rop)) return 0;
  return StretchBlt(dc, x, y, w, h, nullptr, 0, 0, w, h, rop);
}
BOOL BitBlt(HDC dst, Integer x, Integer y, Integer w, Integer h, HDC src, Integer sx, Integer sy, Cardinal rop) {
  return StretchBlt(dst, x, y, w, h, src, sx, sy, w, h, rop);
}
namespace {
// A plain copy at the same size, row spans at a time: the common case of buffered painting.
// Only the part of the block on the destination is read and written; every place in it is
// taken at full width, so a far block or source wraps nowhere.
void CopyUnscaled(HDC dst, Integer x, Integer y, Integer w, Integer h, HDC src, Integer sx, Integer sy) {
  constexpr uint32_t kOutside = 0xFF000000u;
  const TPoint s0 = src->ToDevice(sx, sy), d0 = dst->ToDevice(x, y);
  const TRect target = CutTo(TRect{0, 0, dst->Width(), dst->Height()}, d0.X, d0.Y, Int64{d0.X} + w, Int64{d0.Y} + h);
  if (target.IsEmpty()) return;
  src->Begin();
  const Int64 srcW = src->Width(), srcH = src->Height();
  // Pixels [a, b) of the block's row j: the source's, opaque black outside it.
  auto fetch = [&](uint32_t* out, Int64 j, Int64 a, Int64 b) {
    const Int64 py = s0.Y + j;
    if (py < 0 || py >= srcH) {
      std::fill(out, out + (b - a), kOutside);
      return;
    }
    const Int64 i0 = std::clamp(-Int64{s0.X}, a, b), i1 = std::clamp(srcW - s0.X, i0, b);
    std::fill(out, out + (i0 - a), kOutside);
    if (i1 > i0)
      std::memcpy(out + (i0 - a), src->At(static_cast<Integer>(s0.X + i0), static_cast<Integer>(py)),
                  static_cast<size_t>(i1 - i0) * sizeof(uint32_t));
    std::fill(out + (i1 - a), out + (b - a), kOutside);
  };
  // Within one surface the source is read whole first, so the blit sees the old pixels;
  // between two surfaces the rows go straight across.
  const bool oneSurface = src->S.Surface.get() == dst->S.Surface.get();
  const size_t tw = static_cast<size_t>(target.Width());
  std::unique_ptr<uint32_t[]> pixels;
  if (oneSurface) {
    pixels.reset(new uint32_t[tw * static_cast<size_t>(target.Height())]);
    for (Integer dy = target.Top; dy < target.Bottom; ++dy)
      fetch(pixels.get() + static_cast<size_t>(dy - target.Top) * tw, Int64{dy} - d0.Y, Int64{target.Left} - d0.X,
            Int64{target.Right} - d0.X);
  }
  dst->Begin();
  auto copy = [&](const TRect& area) {
    const TRect r = IntersectRect(area, target);
    if (r.IsEmpty()) return;
    for (Integer dy = r.Top; dy < r.Bottom; ++dy) {
      if (oneSurface)
        std::memcpy(dst->At(r.Left, dy), pixels.get() + static_cast<size_t>(dy - target.Top) * tw + (r.Left - target.Left),
                    static_cast<size_t>(r.Width()) * sizeof(uint32_t));
      else
        fetch(dst->At(r.Left, dy), Int64{dy} - d0.Y, Int64{r.Left} - d0.X, Int64{r.Right} - d0.X);
    }
  };
  if (!dst->S.Clip) {
    copy(target);
  } else {
    const int n = cairo_region_num_rectangles(dst->S.Clip.get());
    for (int k = 0; k < n; ++k) {
      cairo_rectangle_int_t e;
      cairo_region_get_rectangle(dst->S.Clip.get(), k, &e);
      copy(CairoRect(e));
    }
  }
  dst->End();
}
}  // namespace

BOOL StretchBlt(HDC dst, Integer x, Integer y, Integer w, Integer h, HDC src, Integer sx, Integer sy, Integer sw,
                Integer sh, Cardinal rop) {
  if (!Drawable(dst) || w <= 0 || h <= 0) return 0;
  bool useSrc = UsesSource(rop);
  if (useSrc && (!Drawable(src) || sw <= 0 || sh <= 0)) return 0;
  if (rop == SRCCOPY && sw == w && sh == h) {
    CopyUnscaled(dst, x, y, w, h, src, sx, sy);
    return 1;
  }
  // Only the block's pixels on the destination's drawable box are read and written.
  const TPoint d0 = dst->ToDevice(x, y);
  const TRect target = CutTo(dst->Bounds(), d0.X, d0.Y, Int64{d0.X} + w, Int64{d0.Y} + h);
  if (target.IsEmpty()) return 1;
  const size_t tw = static_cast<size_t>(target.Width());
  // The source is read first, so a blit within one surface sees the old pixels.
  std::vector<uint32_t> srcPixels;
  if (useSrc) {
    src->Begin();
    const TPoint s0 = src->ToDevice(sx, sy);
    const Int64 srcW = src->Width(), srcH = src->Height();
    srcPixels.resize(tw * static_cast<size_t>(target.Height()));
    for (Integer dy = target.Top; dy < target.Bottom; ++dy)
      for (Integer dx = target.Left; dx < target.Right; ++dx) {
        const Int64 px = s0.X + (Int64{dx} - d0.X) * sw / w, py = s0.Y + (Int64{dy} - d0.Y) * sh / h;
        const bool in = px >= 0 && py >= 0 && px < srcW && py < srcH;
        srcPixels[static_cast<size_t>(dy - target.Top) * tw + static_cast<size_t>(dx - target.Left)] =
            in ? *src->At(static_cast<Integer>(px), static_cast<Integer>(py)) : 0xFF000000u;
      }
  }
  dst->Begin();
  for (Integer dy = target.Top; dy < target.Bottom; ++dy)
    for (Integer dx = target.Left; dx < target.Right; ++dx) {
      if (!dst->Visible(dx, dy)) continue;
      uint32_t* px = dst->At(dx, dy);
      uint32_t s = useSrc ? srcPixels[static_cast<size_t>(dy - target.Top) * tw + static_cast<size_t>(dx - target.Left)] : 0;
      if (rop == SRCCOPY) {
        *px = s;  // keeps the source's alpha
        continue;
      }
      COLORREF pc = 0;
      if (rop == PATCOPY || rop == PATINVERT) dst->BrushColorAt(dst->S.Brush, dx, dy, pc);
      *px = 0xFF000000u | (ApplyRop3(rop, *px & 0xFFFFFF, s & 0xFFFFFF, ToPixel(pc) & 0xFFFFFF) & 0xFFFFFF);
    }
  dst->End();
  return 1;
}
BOOL DrawFocusRect(HDC dc, const TRect& rect) {
  if (!Drawable(dc) || rect.IsEmpty()) return 0;
  // Every other pixel of the frame inverted; drawn twice it vanishes.
  // Only the dots on the device, counted from the rectangle's own corner.
  TRect r = dc->ToDevice(rect);
  const TRect bounds = dc->Bounds();
  auto first = [](Integer from, Integer low) { return from >= low ? from : low + static_cast<Integer>((Int64{low} - from) % 2); };
  std::vector<TPoint> pts;
  const Integer right1 = SatSub(r.Right, 1), bottom1 = SatSub(r.Bottom, 1);
  for (Integer x = first(r.Left, bounds.Left); x < std::min(r.Right, bounds.Right); x += 2)
    pts.push_back({x, r.Top}), pts.push_back({x, bottom1});
  for (Integer y = first(r.Top, bounds.Top); y < std::min(r.Bottom, bounds.Bottom); y += 2)
    pts.push_back({r.Left, y}), pts.push_back({right1, y});
  auto less = [](const TPoint& a, const TPoint& b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; };
  std::sort(pts.begin(), pts.end(), less);
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  dc->Begin();
  for (const TPoint& p : pts) dc->Plot(p.X, p.Y, 0xFFFFFF, R2_XORPEN);
  dc->End();
  return 1;
}

BOOL DrawEdge(HDC dc, TRect& rect, UINT edge, UINT flags) {
  if (!Drawable(dc)) return 0;
  UINT outer = edge & 0x3, inner = edge & 0xC;
  COLORREF otl, obr, itl, ibr;
  if (flags & BF_MONO) {
    otl = obr = GdiSysColor(kWindowFrame);
    itl = ibr = GdiSysColor(kWindow);
  } else if (flags & BF_FLAT) {
    otl = obr = GdiSysColor(kBtnShadow);
    itl = ibr = GdiSysColor(kBtnFace);
  } else {
    bool soft = flags & BF_SOFT;
    otl = outer == BDR_RAISEDOUTER ? GdiSysColor(soft ? kBtnHighlight : k3DLight) : GdiSysColor(kBtnShadow);
    obr = outer == BDR_RAISEDOUTER ? GdiSysColor(k3DDkShadow) : GdiSysColor(kBtnHighlight);
    itl = inner == BDR_RAISEDINNER ? GdiSysColor(soft ? k3DLight : kBtnHighlight) : GdiSysColor(k3DDkShadow);
    ibr = inner == BDR_RAISEDINNER ? GdiSysColor(kBtnShadow) : GdiSysColor(k3DLight);
  }
  TRect r = rect;
  dc->Begin();
  auto shrink = [&] {
    if (flags & BF_LEFT) r.Left = SatAdd(r.Left, 1);
    if (flags & BF_TOP) r.Top = SatAdd(r.Top, 1);
    if (flags & BF_RIGHT) r.Right = SatSub(r.Right, 1);
    if (flags & BF_BOTTOM) r.Bottom = SatSub(r.Bottom, 1);
  };
  if (outer) EdgeRing(dc, r, otl, obr, flags), shrink();
  if (inner) EdgeRing(dc, r, itl, ibr, flags), shrink();
  if (flags & BF_MIDDLE) FillLogical(dc, r.Left, r.Top, r.Right, r.Bottom, GdiSysColor((flags & BF_MONO) ? kWindow : kBtnFace));
  dc->End();
  if (flags & BF_ADJUST) rect = r;
  return 1;
}

BOOL DrawFrameControl(HDC dc, TRect& rect, UINT type, UINT state) {
  if (!Drawable(dc) || rect.IsEmpty()) return 0;
  bool pushed = state & DFCS_PUSHED, inactive = state & DFCS_INACTIVE;
  COLORREF mark = GdiSysColor(inactive ? kGrayText : kBtnText);
  TRect r = rect;
  dc->Begin();
  if (type == DFC_BUTTON && (state & 0x1F) == DFCS_BUTTONPUSH) {
    DrawEdge(dc, r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | (state & DFCS_FLAT ? BF_FLAT : 0));
  } else if (type == DFC_BUTTON && (state & 0x1F) == DFCS_BUTTONRADIO) {
    // A sunken round box: shadow ring, window face, a dot when checked.
    FillEllipse(dc, r, GdiSysColor(kBtnShadow));
    FillEllipse(dc, TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1},
                GdiSysColor((pushed || inactive) ? kBtnFace : kWindow));
    if (state & DFCS_CHECKED) {
      const Int64 cx = SatMid(r.Left, r.Right), cy = SatMid(r.Top, r.Bottom);
      FillLogical(dc, cx - 2, cy - 1, cx + 2, cy + 1, mark);
      FillLogical(dc, cx - 1, cy - 2, cx + 1, cy + 2, mark);
    }
  } else if (type == DFC_BUTTON) {
    DrawEdge(dc, r, EDGE_SUNKEN, BF_RECT | BF_ADJUST | (state & DFCS_FLAT ? BF_FLAT : 0));
    FillLogical(dc, r.Left, r.Top, r.Right, r.Bottom, GdiSysColor((pushed || inactive) ? kBtnFace : kWindow));
    if (state & DFCS_CHECKED) {
      // A tick: down three, up five, three pixels thick; cut to the box when it is small.
      SaveDC(dc);
      IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
      const Int64 x = Int64{r.Left} + (Int64{r.Width()} - 7) / 2, y = Int64{r.Top} + (Int64{r.Height()} - 7) / 2 + 2;
      for (Int64 i = 0; i < 7; ++i) {
        const Int64 top = i < 3 ? y + i : y + 4 - i;
        VLine(dc, x + i, top, top + 3, mark);
      }
      RestoreDC(dc, -1);
    }
  } else if (type == DFC_SCROLL || type == DFC_CAPTION) {
    DrawEdge(dc, r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST | (state & DFCS_FLAT ? BF_FLAT : 0));
    if (state & DFCS_HOT) FillLogical(dc, r.Left, r.Top, r.Right, r.Bottom, GdiSysColor(kBtnHighlight));  // lit under the mouse
    // The glyph's centre and size, and every offset from them, in 64 bits: a button at
    // Integer's end draws what falls on the device and wraps nowhere.
    const Int64 cx = Int64{SatMid(r.Left, r.Right)} + (pushed ? 1 : 0), cy = Int64{SatMid(r.Top, r.Bottom)} + (pushed ? 1 : 0);
    const Int64 n = std::max<Int64>(1, std::min(r.Width(), r.Height()) / 4);
    UINT kind = state & 0xF;
    if (type == DFC_CAPTION) {
      // A window's outline: the top line two pixels thick, as a caption's.
      auto box = [&](Int64 l, Int64 t, Int64 r, Int64 b) {
        FillLogical(dc, l, t, r, t + 2, mark);
        VLine(dc, l, t, b, mark);
        VLine(dc, r - 1, t, b, mark);
        HLine(dc, l, r, b - 1, mark);
      };
      switch (kind) {
        case DFCS_CAPTIONMIN: FillLogical(dc, cx - n, cy + n - 1, cx + n, cy + n + 1, mark); break;
        case DFCS_CAPTIONMAX: box(cx - n - 1, cy - n - 1, cx + n + 1, cy + n + 1); break;
        case DFCS_CAPTIONRESTORE: {
          // The window behind shows above and right of the one in front.
          const Int64 d = std::max<Int64>(1, n / 2) + 1;
          FillLogical(dc, cx - n - 1 + d, cy - n - 1, cx + n + 1, cy - n + 1, mark);
          VLine(dc, cx + n, cy - n - 1, cy + n + 1 - d, mark);
          box(cx - n - 1, cy - n - 1 + d, cx + n + 1 - d, cy + n + 1);
          break;
        }
        case DFCS_CAPTIONHELP:
          // A question mark: the hook, the stem, the dot.
          HLine(dc, cx - n + 1, cx + n - 1, cy - n - 1, mark);
          VLine(dc, cx - n, cy - n, cy - n + 2, mark);
          FillLogical(dc, cx + n - 1, cy - n, cx + n + 1, cy - 1, mark);
          FillLogical(dc, cx - 1, cy - 1, cx + n - 1, cy + 1, mark);
          FillLogical(dc, cx - 1, cy + 1, cx + 1, cy + n - 1, mark);
          FillLogical(dc, cx - 1, cy + n, cx + 1, cy + n + 2, mark);
          break;
        default: {
          // The two strokes of the cross, each over the rows of it on the device.
          const TBox64 v = LogicalBounds(dc);
          for (Int64 i = std::max(-n, v.T - cy), end = std::min(n, v.B - cy); i < end; ++i)
            FillLogical(dc, cx + i, cy + i, cx + i + 2, cy + i + 1, mark);
          for (Int64 i = std::max(-n, cy - v.B), end = std::min(n, cy - v.T); i < end; ++i)
            FillLogical(dc, cx + i, cy - i - 1, cx + i + 2, cy - i, mark);
          break;
        }
      }
    } else {
      // A triangle of n rows pointing the arrow's way.
      // Only the rows (or columns) of it on the device.
      const TBox64 v = LogicalBounds(dc);
      auto rows = [&](Int64 lo, Int64 hi) { return std::pair{std::max<Int64>(0, lo), std::min(n, hi)}; };
      switch (kind) {
        case DFCS_SCROLLUP:
          for (auto [i, end] = rows(v.T - (cy - n / 2), v.B - (cy - n / 2)); i < end; ++i)
            HLine(dc, cx - i, cx + i + 1, cy - n / 2 + i, mark);
          break;
        case DFCS_SCROLLLEFT:
          for (auto [i, end] = rows(v.L - (cx - n / 2), v.R - (cx - n / 2)); i < end; ++i)
            VLine(dc, cx - n / 2 + i, cy - i, cy + i + 1, mark);
          break;
        case DFCS_SCROLLRIGHT:
          for (auto [i, end] = rows(cx + n / 2 - v.R + 1, cx + n / 2 - v.L + 1); i < end; ++i)
            VLine(dc, cx + n / 2 - i, cy - i, cy + i + 1, mark);
          break;
        default:
          for (auto [i, end] = rows(cy + n / 2 - v.B + 1, cy + n / 2 - v.T + 1); i < end; ++i)
            HLine(dc, cx - i, cx + i + 1, cy + n / 2 - i, mark);
          break;
      }
    }
  } else {
    dc->End();
    return 0;
  }
  dc->End();
  return 1;
}

BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, Cardinal nVertices, const GRADIENT_RECT* rects, Cardinal nRects,
                  Cardinal mode) {
  if (!Drawable(dc) || !vertices || !rects || mode > GRADIENT_FILL_RECT_V) return 0;
  dc->Begin();
  for (Cardinal k = 0; k < nRects; ++k) {
    if (rects[k].UpperLeft >= nVertices || rects[k].LowerRight >= nVertices) continue;
    const TRIVERTEX &a = vertices[rects[k].UpperLeft], &b = vertices[rects[k].LowerRight];
    TRect r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    bool vertical = mode == GRADIENT_FILL_RECT_V;
    const Int64 steps = vertical ? Int64{r.Bottom} - r.Top : Int64{r.Right} - r.Left;
    // Only the rows (or columns) on the device.
    const TBox64 v = LogicalBounds(dc);
    const Int64 first = std::max<Int64>(0, vertical ? v.T - r.Top : v.L - r.Left),
                end = std::min(steps, vertical ? v.B - r.Top : v.R - r.Left);
    for (Int64 i = first; i < end; ++i) {
      auto mix = [&](uint16_t c1, uint16_t c2) { return static_cast<unsigned>((c1 + (Int64{c2} - c1) * i / steps) >> 8); };
      COLORREF c = RGB(mix(a.Red, b.Red), mix(a.Green, b.Green), mix(a.Blue, b.Blue));
      if (vertical)
        HLine(dc, r.Left, r.Right, r.Top + i, c);
      else
        VLine(dc, r.Left + i, r.Top, r.Bottom, c);
    }
  }
  dc->End();
  return 1;
}

void SetGdiSysColorSource(TGetSysColorFunc source) { gSysColorSource.store(source); }
COLORREF GetSysColor(Integer index) {
  TGetSysColorFunc f = gSysColorSource.load();
  return f ? f(index) : 0;
}

_cairo* GetDCCairo(HDC dc) {
  if (!Drawable(dc)) return nullptr;
  if (dc->Cairo) cairo_destroy(dc->Cairo);
  cairo_t* cr = cairo_create(dc->S.Surface.get());
  if (dc->S.Clip) {
    for (Integer i = 0, n = cairo_region_num_rectangles(dc->S.Clip.get()); i < n; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(dc->S.Clip.get(), i, &r);
      cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_clip(cr);
  }
  const TOffset64 o = DeviceOffset(dc);
  cairo_translate(cr, static_cast<double>(o.X), static_cast<double>(o.Y));
  dc->Cairo = cr;
  return cr;
}
