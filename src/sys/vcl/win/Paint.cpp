// Painting in the window layer: update regions, the paint cycle's DCs over the top-level
// window's surface, the non-client area (borders and our own scroll bars), scrolling and
// the metrics table.
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "sys/system/Saturate.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/gfx/DrawText.h"
#include "sys/vcl/gfx/Graphics.h"
#include "sys/vcl/win/WinState.h"

namespace pm_win {

TWndRec::~TWndRec() {
  if (Update) cairo_region_destroy(Update);
  if (Visible) cairo_region_destroy(Visible);
  if (Surface) cairo_surface_destroy(Surface);
}

namespace {

// A region's box ends within Integer too (pixman refuses one that wraps): a span wider than
// Integer keeps its side from 0 on, where every window's area lies.
std::pair<Integer, Integer> Span(Integer from, Integer to) {
  from = std::max(from, SatSub(to, std::numeric_limits<Integer>::max()));
  return {from, std::max(0, SatSub(to, from))};
}

using PaintRegionPtr = std::unique_ptr<cairo_region_t, decltype(&cairo_region_destroy)>;
cairo_rectangle_int_t CairoRect(const TRect& r) {
  const auto [x, width] = Span(r.Left, r.Right);
  const auto [y, height] = Span(r.Top, r.Bottom);
  return cairo_rectangle_int_t{x, y, width, height};
}
PaintRegionPtr MakeRegion(const TRect& r) {
  const cairo_rectangle_int_t cr = CairoRect(r);
  return PaintRegionPtr(cairo_region_create_rectangle(&cr), cairo_region_destroy);
}
PaintRegionPtr EmptyRegion() { return PaintRegionPtr(cairo_region_create(), cairo_region_destroy); }
TRect Extents(const cairo_region_t* r) {
  if (!r || cairo_region_is_empty(r)) return TRect{};
  cairo_rectangle_int_t e;
  cairo_region_get_extents(r, &e);
  return Bounds(e.x, e.y, e.width, e.height);
}

bool IsTop(const TWndRec* r) { return !(r->Style & WS_CHILD) && r->Parent != HWND_MESSAGE; }

TRect WindowArea(const TWndRec* r) { return Rect(0, 0, r->Rect.Width(), r->Rect.Height()); }

// A window set by code may be as large as Integer, far beyond every screen; its surface holds
// at most 2^26 pixels (256 MiB, twice an 8K screen): the window's top-left part, whole up to
// 8192 pixels a side, and within the same budget a strip of a longer side. Nothing is drawn
// beyond it: the visible regions stop there.
constexpr Int64 kMaxSurfacePixels = Int64{1} << 26;
constexpr Integer kSurfaceSquare = 8192;  // the budget's side

TRect SurfaceArea(const TWndRec* top) {
  Integer w = std::clamp(top->Rect.Width(), 1, kMaxWindowSide);
  Integer h = std::clamp(top->Rect.Height(), 1, kMaxWindowSide);
  if (Int64{w} * h > kMaxSurfacePixels) {
    if (w <= kSurfaceSquare)
      h = static_cast<Integer>(kMaxSurfacePixels / w);
    else if (h <= kSurfaceSquare)
      w = static_cast<Integer>(kMaxSurfacePixels / h);
    else
      w = h = kSurfaceSquare;
  }
  return Rect(0, 0, w, h);
}

// Shown for painting: it and its ancestors are visible with redraw on.
bool Shown(TWndRec* r) {
  for (TWndRec* c = r; c;) {
    if (!(c->Style & WS_VISIBLE) || !c->Redraw) return false;
    if (IsTop(c) || c->Parent == HWND_MESSAGE) return IsTop(c);
    c = Find(c->Parent);
  }
  return false;
}

// The top-level window a window draws on, and where its window origin lies on it.
TWndRec* TopOf(TWndRec* r, TPoint* origin) {
  TPoint o;
  TWndRec* c = r;
  while (c && !IsTop(c)) {
    if (c->Parent == HWND_MESSAGE || !c->Parent) return nullptr;
    TWndRec* p = Find(c->Parent);
    if (!p) return nullptr;
    TRect pc = ClientArea(p);
    o.X = SatAdd(o.X, Int64{c->Rect.Left} + pc.Left);
    o.Y = SatAdd(o.Y, Int64{c->Rect.Top} + pc.Top);
    c = p;
  }
  if (origin) *origin = o;
  return c;
}

// No two visible children overlap (answered once per layout).
bool ChildrenDisjoint(TWndRec* p) {
  auto& s = State();
  if (p->ChildrenStamp == s.Layout) return p->ChildrenDisjoint;
  std::vector<TRect> rects;
  rects.reserve(p->Children.size());
  for (HWND h : p->Children)
    if (TWndRec* c = Find(h); c && (c->Style & WS_VISIBLE) && !c->Rect.IsEmpty()) rects.push_back(c->Rect);
  std::sort(rects.begin(), rects.end(), [](const TRect& a, const TRect& b) { return a.Left < b.Left; });
  bool disjoint = true;
  for (size_t i = 0; i < rects.size() && disjoint; ++i)
    for (size_t j = i + 1; j < rects.size() && rects[j].Left < rects[i].Right; ++j)
      if (!IntersectRect(rects[i], rects[j]).IsEmpty()) {
        disjoint = false;
        break;
      }
  p->ChildrenStamp = s.Layout;
  p->ChildrenDisjoint = disjoint;
  return disjoint;
}

// What of the window (client area or all of it) shows on the top-level surface: inside
// every ancestor's client area, without higher siblings at any level, and without the
// children when it clips them.
PaintRegionPtr VisibleRegion(TWndRec* r, bool client, TPoint* origin) {
  TPoint off;
  TWndRec* top = TopOf(r, &off);
  if (!top || !Shown(r)) return EmptyRegion();
  TRect area = client ? ClientArea(r) : WindowArea(r);
  area.Offset(off.X, off.Y);
  PaintRegionPtr rgn = MakeRegion(area);
  TWndRec* c = r;
  TPoint cOff = off;
  while (!IsTop(c)) {
    TWndRec* p = Find(c->Parent);
    TRect pc = ClientArea(p);
    TPoint pClient{SatSub(cOff.X, c->Rect.Left), SatSub(cOff.Y, c->Rect.Top)};  // the parent's client origin
    TRect clientOnTop = Bounds(pClient.X, pClient.Y, pc.Width(), pc.Height());
    const cairo_rectangle_int_t onTop = CairoRect(clientOnTop);
    cairo_region_intersect_rectangle(rgn.get(), &onTop);
    TRect ext = Extents(rgn.get());
    for (HWND h : p->Children) {
      if (h == c->Handle || ChildrenDisjoint(p)) break;
      TWndRec* s = Find(h);
      if (!s || !(s->Style & WS_VISIBLE)) continue;
      TRect sr = s->Rect;
      sr.Offset(pClient.X, pClient.Y);
      // Most siblings lie elsewhere: only those over the area cost a region operation.
      if (IntersectRect(sr, ext).IsEmpty()) continue;
      const cairo_rectangle_int_t cover = CairoRect(sr);
      cairo_region_subtract_rectangle(rgn.get(), &cover);
    }
    cOff = TPoint{SatSub(pClient.X, pc.Left), SatSub(pClient.Y, pc.Top)};
    c = p;
  }
  const cairo_rectangle_int_t topArea = CairoRect(IntersectRect(WindowArea(top), SurfaceArea(top)));
  cairo_region_intersect_rectangle(rgn.get(), &topArea);
  TRect rc = ClientArea(r);
  if (client && (r->Style & WS_CLIPCHILDREN)) {
    // The children cut holes: one region of all of them, built in one pass (a union per
    // child redoes the whole region each time) and taken out at once.
    std::vector<cairo_rectangle_int_t> boxes;
    boxes.reserve(r->Children.size());
    for (HWND h : r->Children) {
      TWndRec* ch = Find(h);
      if (!ch || !(ch->Style & WS_VISIBLE)) continue;
      TRect cr = ch->Rect;
      cr.Offset(Int64{off.X} + rc.Left, Int64{off.Y} + rc.Top);
      if (cr.Width() > 0 && cr.Height() > 0) boxes.push_back(CairoRect(cr));
    }
    if (!boxes.empty()) {
      PaintRegionPtr holes(cairo_region_create_rectangles(boxes.data(), static_cast<int>(boxes.size())), cairo_region_destroy);
      cairo_region_subtract(rgn.get(), holes.get());
    }
  }
  if (origin) *origin = client ? TPoint{SatAdd(off.X, rc.Left), SatAdd(off.Y, rc.Top)} : off;
  return rgn;
}

// The client area's visible region, kept per window until the layout changes: every paint
// cycle asks for it. Valid until the caller releases the lock; the DC takes its own reference.
const cairo_region_t* ClientVisible(TWndRec* r, TPoint* origin) {
  auto& s = State();
  if (!r->Visible || r->VisibleStamp != s.Layout) {
    PaintRegionPtr vis = VisibleRegion(r, true, &r->VisibleOrigin);
    if (r->Visible) cairo_region_destroy(r->Visible);
    r->Visible = vis.release();
    r->VisibleStamp = s.Layout;
  }
  *origin = r->VisibleOrigin;
  return r->Visible;
}

// Rows a power of two apart fall into the same cache sets, so a control's column of pixels
// (its fill, frame and text) keeps evicting itself; a row padded by one cache line does not.
cairo_surface_t* CreateWindowSurface(Integer w, Integer h) {
  Integer stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
  if (stride % 1024 == 0) stride += 64;
  auto* data = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(stride) * h, 1));
  if (!data) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_t* s = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, w, h, stride);
  static const cairo_user_data_key_t kPixels{};
  if (cairo_surface_set_user_data(s, &kPixels, data, std::free) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    std::free(data);
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  }
  return s;
}

cairo_surface_t* EnsureSurface(TWndRec* top) {
  const TRect area = SurfaceArea(top);
  const Integer w = area.Right, h = area.Bottom;
  if (top->Surface && cairo_image_surface_get_width(top->Surface) == w &&
      cairo_image_surface_get_height(top->Surface) == h)
    return top->Surface;
  cairo_surface_t* s = CreateWindowSurface(w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  if (top->Surface) {
    cairo_set_source_surface(cr, top->Surface, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(top->Surface);
  }
  cairo_destroy(cr);
  top->Surface = s;
  return s;
}

void MarkDirty(TWndRec* r) {
  r->NeedsPaint = true;
  State().Dirty.insert(r->Handle);
}

// Nothing waits for WM_PAINT any more (the frame may still).
void ClearUpdate(TWndRec* r) {
  if (r->Update) cairo_region_destroy(r->Update);
  r->Update = nullptr;
  r->NeedsPaint = false;
  r->EraseBackground = false;
  if (!r->NcPaint) State().Dirty.erase(r->Handle);
}

// The waiting update region kept within the client area (`client`, in client coordinates):
// a window whose whole update region lay outside has nothing left to paint.
void CutUpdate(TWndRec* r, const TRect& client) {
  if (!r->Update || cairo_region_is_empty(r->Update)) return;
  const cairo_rectangle_int_t c = CairoRect(client);
  cairo_region_intersect_rectangle(r->Update, &c);
  if (cairo_region_is_empty(r->Update)) ClearUpdate(r);
}

void InvalidateLocked(TWndRec* r, const cairo_region_t* area, bool erase, bool children) {
  // Hidden windows (or under a hidden parent, or with redraw off) collect nothing: showing
  // them paints them whole.
  if (!Shown(r)) return;
  TRect client = Rect(0, 0, ClientArea(r).Width(), ClientArea(r).Height());
  PaintRegionPtr add = MakeRegion(client);
  if (area) cairo_region_intersect(add.get(), area);
  if (cairo_region_is_empty(add.get()) && !client.IsEmpty()) return;
  if (!r->Update)
    r->Update = add.release();
  else
    cairo_region_union(r->Update, add.get());
  r->EraseBackground = r->EraseBackground || erase;
  MarkDirty(r);
  if (!children || (r->Style & WS_CLIPCHILDREN)) return;
  // Children under the area are painted over by the parent: they paint again.
  if (!add) {  // taken over as the update region
    add = MakeRegion(client);
    if (area) cairo_region_intersect(add.get(), area);
  }
  for (HWND h : r->Children) {
    TWndRec* c = Find(h);
    if (!c || !(c->Style & WS_VISIBLE)) continue;
    // Cut to the child's client area first: what is left lies within Integer on both sides,
    // however far the child is (a grid's editor moved to Integer's end).
    // (A child without a client area takes the paint wherever it is, as any area cut to it.)
    const TRect cc = ClientArea(c);
    const TRect childClient =
        Bounds(SatAdd(c->Rect.Left, cc.Left), SatAdd(c->Rect.Top, cc.Top), cc.Width(), cc.Height());
    PaintRegionPtr sub = PaintRegionPtr(cairo_region_copy(add.get()), cairo_region_destroy);
    if (!cc.IsEmpty()) {
      const cairo_rectangle_int_t cut = CairoRect(childClient);
      cairo_region_intersect_rectangle(sub.get(), &cut);
      cairo_region_translate(sub.get(), SatSub(0, childClient.Left), SatSub(0, childClient.Top));
    }
    if (!cairo_region_is_empty(sub.get())) InvalidateLocked(c, sub.get(), erase, true);
  }
}

bool HasFrame(const TWndRec* r) { return !(ClientArea(r) == WindowArea(r)); }

void InvalidateFrameLocked(TWndRec* r) {
  if (!Shown(r) || !HasFrame(r)) return;
  r->NcPaint = true;
  MarkDirty(r);
}

TScrollBarRec* Bar(TWndRec* r, Integer bar) { return bar == SB_HORZ || bar == SB_VERT ? &r->Scroll[bar] : nullptr; }

void Present(HWND top, cairo_surface_t* surface, const TRect& area) {
  if (surface && !area.IsEmpty()) GuiBackend().Present(top, surface, area);
}

// --- Scroll bar geometry ---

struct TBarLayout {
  TRect Rect;  // window coordinates
  bool Vertical = true;
  Integer Length = 0, Arrow = 0, ThumbStart = 0, ThumbEnd = 0;  // along the bar, from its start
  bool HasThumb = false;
  Int64 Span = 0;      // positions the thumb covers (a range may span all of Integer)
  Integer Travel = 0;  // pixels it moves over
};

// A bar's positions, counted in 64 bits: Min and Max may lie at Integer's two ends.
Int64 RangeOf(const TScrollBarRec& sb) { return Int64{sb.Max} - sb.Min + 1; }
// a * b / c for a, b >= 0 and c > 0, halves rounded up as MulDiv does, without overflow.
Int64 Scaled(Int64 a, Int64 b, Int64 c) {
  return static_cast<Int64>((static_cast<__int128>(a) * b + c / 2) / c);
}

TBarLayout LayoutBar(TWndRec* r, Integer bar) {
  TBarLayout l;
  TRect c = ClientArea(r);
  l.Vertical = bar == SB_VERT;
  if (l.Vertical)
    l.Rect = Rect(c.Right, c.Top, SatAdd(c.Right, GetSystemMetrics(SM_CXVSCROLL)), c.Bottom);
  else
    l.Rect = Rect(c.Left, c.Bottom, c.Right, SatAdd(c.Bottom, GetSystemMetrics(SM_CYHSCROLL)));
  const TScrollBarRec& sb = r->Scroll[bar];
  l.Length = l.Vertical ? l.Rect.Height() : l.Rect.Width();
  Integer thick = l.Vertical ? l.Rect.Width() : l.Rect.Height();
  l.Arrow = std::min(thick, l.Length / 2);
  Integer track = l.Length - 2 * l.Arrow;
  const Int64 range = RangeOf(sb);
  Integer thumb = sb.Page > 0 ? std::max(static_cast<Integer>(Scaled(track, sb.Page, std::max<Int64>(range, 1))),
                                         GetSystemMetrics(SM_CYVTHUMB) / 2)
                              : GetSystemMetrics(SM_CYVTHUMB);
  l.Span = range - 1 - std::max(sb.Page - 1, 0);
  l.HasThumb = range > 1 && l.Span > 0 && thumb < track;
  l.ThumbStart = l.ThumbEnd = l.Arrow;
  if (l.HasThumb) {
    l.Travel = track - thumb;
    const Int64 pos = Int64{sb.Tracking ? sb.TrackPos : sb.Pos} - sb.Min;
    l.ThumbStart = l.Arrow + static_cast<Integer>(Scaled(l.Travel, std::clamp<Int64>(pos, 0, l.Span), l.Span));
    l.ThumbEnd = l.ThumbStart + thumb;
  }
  return l;
}

bool BarShown(const TWndRec* r, Integer bar) { return r->Style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL); }

// The part of a bar under a point along it: an SB_ code, or SB_THUMBTRACK for the thumb.
UINT BarPart(const TBarLayout& l, Integer at) {
  if (at < l.Arrow) return SB_LINEUP;
  if (at >= l.Length - l.Arrow) return SB_LINEDOWN;
  if (!l.HasThumb) return SB_ENDSCROLL;
  if (at < l.ThumbStart) return SB_PAGEUP;
  if (at < l.ThumbEnd) return SB_THUMBTRACK;
  return SB_PAGEDOWN;
}

// The bar being tracked while the button is down on it.
struct TTracking {
  HWND Wnd = 0;
  Integer Bar = 0;
  UINT Part = SB_ENDSCROLL;
  Integer Grab = 0;  // the point's distance from the thumb's start
} gTrack;

// The caption button held down, and whether the pointer is over it still (then it looks pushed).
struct TCaptionPress {
  HWND Wnd = 0;
  LRESULT Hit = HTNOWHERE;
  bool Over = false;
} gPress;

// A top-level window's caption band and its buttons by the window's styles, window coordinates.
struct TCaption {
  struct TButton {
    TRect Rect;
    LRESULT Hit;
    bool Enabled;  // one of a minimize/maximize pair the style lacks shows but does nothing
  };
  TRect Bar;
  TButton Buttons[3];
  Integer Count = 0;
};

Integer FrameWidthOf(Cardinal style) {
  return (style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : GetSystemMetrics(SM_CXDLGFRAME);
}

// Metrics ask the backend: no lock held.
TCaption CaptionOf(Cardinal style, Cardinal ex, const TRect& window, const TRect& client) {
  TCaption c;
  if ((style & WS_CAPTION) != WS_CAPTION) return c;
  bool tool = ex & WS_EX_TOOLWINDOW;
  Integer f = FrameWidthOf(style), h = GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION);
  c.Bar = Rect(f, f, SatSub(window.Right, f), std::max(f, std::min(f + h, client.Top)));
  if (!(style & WS_SYSMENU)) return c;
  auto add = [&](Integer n, LRESULT hit, bool enabled) {
    TRect r = CaptionButtonRect(c.Bar, n);
    if (r.Width() > 0 && r.Left >= c.Bar.Left) c.Buttons[c.Count++] = TCaption::TButton{r, hit, enabled};
  };
  add(0, HTCLOSE, true);
  if (tool) return c;
  if (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
    add(1, HTMAXBUTTON, style & WS_MAXIMIZEBOX);
    add(2, HTMINBUTTON, style & WS_MINIMIZEBOX);
  } else if (ex & WS_EX_CONTEXTHELP) {
    add(1, HTHELP, true);
  }
  return c;
}

UINT SysCommandOf(LRESULT hit, Cardinal style) {
  switch (hit) {
    case HTCLOSE: return SC_CLOSE;
    case HTMAXBUTTON: return (style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE;
    case HTMINBUTTON: return SC_MINIMIZE;
    case HTHELP: return SC_CONTEXTHELP;
    default: return 0;
  }
}

// The caption text's font: the screen's message font, 9 points at the screen's resolution.
HFONT CreateCaptionFont() {
  LOGFONTW lf;
  lf.lfHeight = -MulDiv(9, GuiBackend().ScreenPixelsPerInch(), 72);
  const char16_t face[] = u"Segoe UI";
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  return CreateFontIndirect(lf);
}

// One readable pair for active and inactive windows; the buttons' boxes show which it is.
void DrawCaption(HDC dc, const TCaption& cap, const String& text, Cardinal style, bool active) {
  HBRUSH fill = CreateSolidBrush(GetSysColor(2));  // COLOR_ACTIVECAPTION
  FillRect(dc, cap.Bar, fill);
  DeleteObject(fill);
  TRect area = Rect(cap.Bar.Left + 4, cap.Bar.Top, cap.Bar.Right - 4, cap.Bar.Bottom);
  for (Integer i = 0; i < cap.Count; ++i) area.Right = std::min(area.Right, cap.Buttons[i].Rect.Left - 4);
  if (!text.empty() && area.Right > area.Left) {
    HFONT font = CreateCaptionFont();
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(9));  // COLOR_CAPTIONTEXT
    DrawText(dc, text, area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
  }
  for (Integer i = 0; i < cap.Count; ++i) {
    const TCaption::TButton& b = cap.Buttons[i];
    UINT kind = b.Hit == HTCLOSE       ? DFCS_CAPTIONCLOSE
                : b.Hit == HTMINBUTTON ? DFCS_CAPTIONMIN
                : b.Hit == HTHELP      ? DFCS_CAPTIONHELP
                : (style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE
                                        : DFCS_CAPTIONMAX;
    bool pushed = gPress.Over && b.Hit == gPress.Hit;
    TRect r = b.Rect;
    DrawFrameControl(dc, r, DFC_CAPTION,
                     kind | (pushed ? DFCS_PUSHED : 0) | (b.Enabled ? 0 : DFCS_INACTIVE) | (active ? 0 : DFCS_FLAT));
  }
}

// A pointer and a window may lie at opposite ends of Integer: the point saturates, off the
// window on the side where it lies.
TPoint ToWindow(TWndRec* r, const TPoint& screen) {
  TRect wr = ScreenWindowRect(r);
  return TPoint{SatSub(screen.X, wr.Left), SatSub(screen.Y, wr.Top)};
}

void DrawScrollBar(HDC dc, const TBarLayout& l, bool enabled) {
  TRect a1 = l.Vertical ? Bounds(l.Rect.Left, l.Rect.Top, l.Rect.Width(), l.Arrow)
                        : Bounds(l.Rect.Left, l.Rect.Top, l.Arrow, l.Rect.Height());
  TRect a2 = l.Vertical ? Rect(l.Rect.Left, l.Rect.Bottom - l.Arrow, l.Rect.Right, l.Rect.Bottom)
                        : Rect(l.Rect.Right - l.Arrow, l.Rect.Top, l.Rect.Right, l.Rect.Bottom);
  TRect track = l.Vertical ? Rect(l.Rect.Left, a1.Bottom, l.Rect.Right, a2.Top) : Rect(a1.Right, l.Rect.Top, a2.Left, l.Rect.Bottom);
  HBRUSH trackBrush = CreateSolidBrush(GetSysColor(0));  // COLOR_SCROLLBAR
  FillRect(dc, track, trackBrush);
  DeleteObject(trackBrush);
  UINT state = enabled && l.HasThumb ? 0 : DFCS_INACTIVE;
  DrawFrameControl(dc, a1, DFC_SCROLL, (l.Vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | state);
  DrawFrameControl(dc, a2, DFC_SCROLL, (l.Vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | state);
  if (enabled && l.HasThumb) {
    TRect thumb = l.Vertical ? Rect(l.Rect.Left, l.Rect.Top + l.ThumbStart, l.Rect.Right, l.Rect.Top + l.ThumbEnd)
                             : Rect(l.Rect.Left + l.ThumbStart, l.Rect.Top, l.Rect.Left + l.ThumbEnd, l.Rect.Bottom);
    HBRUSH face = CreateSolidBrush(GetSysColor(15));  // COLOR_BTNFACE
    FillRect(dc, thumb, face);
    DeleteObject(face);
    DrawEdge(dc, thumb, EDGE_RAISED, BF_RECT);
  }
}

}  // namespace

TRect ClientArea(const TWndRec* r) { return r->ClientKnown ? r->Client : WindowArea(r); }

TRect ScreenWindowRect(TWndRec* r) {
  TRect rc = r->Rect;
  for (HWND p = r->Parent; p && p != HWND_MESSAGE && (r->Style & WS_CHILD);) {
    TWndRec* pr = Find(p);
    if (!pr) break;
    TRect pc = ClientArea(pr);
    rc.Offset(Int64{pr->Rect.Left} + pc.Left, Int64{pr->Rect.Top} + pc.Top);
    if (!(pr->Style & WS_CHILD)) break;
    p = pr->Parent;
  }
  return rc;
}

bool RecalcClientArea(HWND wnd) {
  NCCALCSIZE_PARAMS p;
  {
    std::lock_guard g(State().Lock);
    TWndRec* r = Find(wnd);
    if (!r) return false;
    p.rgrc[0] = p.rgrc[1] = r->Rect;
  }
  SendMessage(wnd, WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&p));
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  if (!r) return false;
  TRect c = p.rgrc[0];
  c.Offset(-Int64{r->Rect.Left}, -Int64{r->Rect.Top});
  c = IntersectRect(c, WindowArea(r));
  bool changed = !r->ClientKnown || c.Width() != r->Client.Width() || c.Height() != r->Client.Height();
  if (!r->ClientKnown || !(c == r->Client)) LayoutChangedLocked();
  r->Client = c;
  r->ClientKnown = true;
  if (changed) CutUpdate(r, Rect(0, 0, c.Width(), c.Height()));
  return changed;
}

void InvalidateAfterMove(HWND wnd, const TRect& oldRect, bool wasVisible) {
  auto& s = State();
  std::lock_guard g(s.Lock);
  TWndRec* r = Find(wnd);
  if (!r) return;
  bool visible = r->Style & WS_VISIBLE;
  if (visible) {
    // It lies elsewhere on the surface now (or shows again): all of it paints again.
    std::vector<TWndRec*> stack{r};
    while (!stack.empty()) {
      TWndRec* c = stack.back();
      stack.pop_back();
      InvalidateLocked(c, nullptr, true, false);
      InvalidateFrameLocked(c);
      for (HWND h : c->Children)
        if (TWndRec* ch = Find(h)) stack.push_back(ch);
    }
  }
  if (IsTop(r) || r->Parent == HWND_MESSAGE) return;
  // What the window covered and now covers in the parent paints again.
  if (TWndRec* p = Find(r->Parent)) {
    PaintRegionPtr area = EmptyRegion();
    if (wasVisible) cairo_region_union(area.get(), MakeRegion(oldRect).get());
    if (visible) cairo_region_union(area.get(), MakeRegion(r->Rect).get());
    if (!cairo_region_is_empty(area.get())) {
      // Siblings below are painted over too.
      bool saved = r->Redraw;
      r->Redraw = false;  // itself is already done
      InvalidateLocked(p, area.get(), true, true);
      r->Redraw = saved;
    }
  }
}

}  // namespace pm_win

using namespace pm_win;

TRect ClientRectForStyles(Cardinal style, Cardinal exStyle, const TRect& window) {
  return ClientRectForStyles(style, exStyle, window, GuiBackend().ScreenPixelsPerInch());
}

TRect ClientRectForStyles(Cardinal style, Cardinal exStyle, const TRect& window, Integer dpi) {
  auto metric = [dpi](Integer index) { return GetSystemMetricsForDpi(index, dpi); };
  TRect c = window;
  // At full width: a rectangle near the ends of Integer stays put there.
  auto inset = [&](Integer x, Integer y) {
    c = Rect(SatAdd(c.Left, x), SatAdd(c.Top, y), SatSub(c.Right, x), SatSub(c.Bottom, y));
  };
  if (!(style & WS_CHILD)) {
    if (style & WS_THICKFRAME)
      inset(metric(SM_CXFRAME), metric(SM_CYFRAME));
    else if (style & WS_DLGFRAME)  // a caption brings it
      inset(metric(SM_CXDLGFRAME), metric(SM_CYDLGFRAME));
    else if (style & WS_BORDER)
      inset(metric(SM_CXBORDER), metric(SM_CYBORDER));
    if ((style & WS_CAPTION) == WS_CAPTION)
      c.Top = SatAdd(c.Top, metric((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION));
  } else {
    if (style & WS_BORDER) inset(metric(SM_CXBORDER), metric(SM_CYBORDER));
    if (exStyle & WS_EX_CLIENTEDGE) inset(metric(SM_CXEDGE), metric(SM_CYEDGE));
  }
  if (style & WS_VSCROLL) c.Right = SatSub(c.Right, metric(SM_CXVSCROLL));
  if (style & WS_HSCROLL) c.Bottom = SatSub(c.Bottom, metric(SM_CYHSCROLL));
  // A frame wider than the window leaves an empty client inside it.
  c.Left = std::clamp(c.Left, window.Left, std::max(window.Left, window.Right));
  c.Top = std::clamp(c.Top, window.Top, std::max(window.Top, window.Bottom));
  c.Right = std::clamp(c.Right, c.Left, std::max(c.Left, window.Right));
  c.Bottom = std::clamp(c.Bottom, c.Top, std::max(c.Top, window.Bottom));
  return c;
}

namespace {

// Sends WM_ERASEBKGND now with a DC clipped to the window's update region.
void EraseUpdate(HWND wnd) {
  cairo_surface_t* surface = nullptr;
  TPoint origin;
  PaintRegionPtr clip = EmptyRegion();
  {
    std::lock_guard g(State().Lock);
    TWndRec* r = Find(wnd);
    if (!r || !r->EraseBackground) return;
    r->EraseBackground = false;
    if (TWndRec* top = TopOf(r, nullptr)) {
      PaintRegionPtr vis = VisibleRegion(r, true, &origin);
      if (r->Update) {
        clip.reset(cairo_region_copy(r->Update));
        cairo_region_translate(clip.get(), origin.X, origin.Y);
        cairo_region_intersect(clip.get(), vis.get());
      }
      surface = EnsureSurface(top);
    }
  }
  HDC dc = surface ? CreateSurfaceDC(surface, origin, clip.get()) : CreateCompatibleDC(nullptr);
  SendMessage(wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  ReleaseDC(wnd, dc);
}

// RDW_ERASENOW: the frame and the background now, WM_PAINT later as usual.
void EraseNow(HWND wnd) {
  bool nc;
  {
    std::lock_guard g(State().Lock);
    TWndRec* r = Find(wnd);
    if (!r) return;
    nc = r->NcPaint;
    r->NcPaint = false;
    if (!r->NeedsPaint) State().Dirty.erase(wnd);
  }
  if (nc) SendMessage(wnd, WM_NCPAINT, 1, 0);
  EraseUpdate(wnd);
}

}  // namespace

// --- Invalidation ---

bool InvalidateRect(HWND wnd, const TRect* rect, bool erase) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  if (!r) return false;
  if (rect) {
    PaintRegionPtr area = MakeRegion(*rect);
    InvalidateLocked(r, area.get(), erase, true);
  } else {
    InvalidateLocked(r, nullptr, erase, true);
  }
  return true;
}

bool InvalidateRgn(HWND wnd, HRGN rgn, bool erase) {
  if (!rgn) return InvalidateRect(wnd, nullptr, erase);
  const cairo_region_t* area = GetRegionArea(rgn);
  if (!area) return false;
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  if (!r) return false;
  if (!cairo_region_is_empty(area)) InvalidateLocked(r, area, erase, true);
  return true;
}

bool ValidateRect(HWND wnd, const TRect* rect) {
  auto& s = State();
  std::lock_guard g(s.Lock);
  TWndRec* r = Find(wnd);
  if (!r) return false;
  if (rect && r->Update) {
    cairo_region_subtract(r->Update, MakeRegion(*rect).get());
    if (!cairo_region_is_empty(r->Update)) return true;
  }
  ClearUpdate(r);
  return true;
}

bool GetUpdateRect(HWND wnd, TRect* rect, bool erase) {
  bool needs, doErase;
  {
    std::lock_guard g(State().Lock);
    TWndRec* r = Find(wnd);
    if (!r) return false;
    if (rect) *rect = Extents(r->Update);
    needs = r->NeedsPaint;
    doErase = erase && needs && r->EraseBackground;
  }
  if (doErase) EraseUpdate(wnd);
  return needs;
}

Integer GetUpdateRgn(HWND wnd, HRGN rgn, bool erase) {
  if (!GetUpdateRect(wnd, nullptr, erase)) {
    if (rgn) SetRectRgn(rgn, 0, 0, 0, 0);
    return NULLREGION;
  }
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  if (!r || !r->Update || cairo_region_is_empty(r->Update)) {
    if (rgn) SetRectRgn(rgn, 0, 0, 0, 0);
    return NULLREGION;
  }
  if (rgn) SetRegionArea(rgn, r->Update);
  return cairo_region_num_rectangles(r->Update) == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool UpdateWindow(HWND wnd) {
  bool needs;
  {
    std::lock_guard g(State().Lock);
    TWndRec* r = Find(wnd);
    if (!r) return false;
    needs = r->NeedsPaint || r->NcPaint;
  }
  if (needs) SendMessage(wnd, WM_PAINT, 0, 0);
  return true;
}

bool RedrawWindow(HWND wnd, const TRect* rect, HRGN region, UINT flags) {
  // A region stands for itself; its box goes to the log and to validation.
  const cairo_region_t* regionArea = !rect ? GetRegionArea(region) : nullptr;
  TRect regionBox;
  if (regionArea) {
    regionBox = Extents(regionArea);
    rect = &regionBox;
  }
  std::vector<HWND> targets;
  {
    auto& s = State();
    std::lock_guard g(s.Lock);
    TWndRec* r = Find(wnd);
    if (!r) return false;
    if (s.LogRedraws) s.RedrawLog.push_back(TRedrawRecord{wnd, rect != nullptr, rect ? *rect : TRect{}, flags});
    bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(r->Style & WS_CLIPCHILDREN));
    std::vector<TWndRec*> stack{r};
    while (!stack.empty()) {
      TWndRec* c = stack.back();
      stack.pop_back();
      targets.push_back(c->Handle);
      if (children || c == r)
        for (auto it = c->Children.rbegin(); it != c->Children.rend(); ++it)
          if (TWndRec* ch = Find(*it); ch && (children || flags & RDW_ALLCHILDREN)) stack.push_back(ch);
      if (!children) break;
    }
    for (HWND h : targets) {
      TWndRec* c = Find(h);
      // No area: the whole client area.
      PaintRegionPtr area = h == wnd && regionArea ? PaintRegionPtr(cairo_region_copy(regionArea), cairo_region_destroy)
                       : h == wnd && rect     ? MakeRegion(*rect)
                                              : PaintRegionPtr(nullptr, cairo_region_destroy);
      if (flags & RDW_INVALIDATE) {
        InvalidateLocked(c, area.get(), (flags & RDW_ERASE) != 0, false);
        if (flags & RDW_FRAME) InvalidateFrameLocked(c);
      }
      if (flags & RDW_INTERNALPAINT) MarkDirty(c);
      if (flags & RDW_NOERASE) c->EraseBackground = false;
    }
  }
  if (flags & RDW_VALIDATE)
    for (HWND h : targets) {
      bool left = false;  // part of the update stays
      if (h == wnd && regionArea) {
        std::lock_guard g(State().Lock);
        if (TWndRec* c = Find(h); c && c->Update) {
          cairo_region_subtract(c->Update, regionArea);
          left = !cairo_region_is_empty(c->Update);
        }
      }
      if (!left) ValidateRect(h, h == wnd && !regionArea ? rect : nullptr);
      std::lock_guard g(State().Lock);
      if (TWndRec* c = Find(h); c && (flags & RDW_NOFRAME)) c->NcPaint = false;
    }
  if (flags & RDW_UPDATENOW)
    for (HWND h : targets) UpdateWindow(h);
  else if (flags & RDW_ERASENOW)
    for (HWND h : targets) EraseNow(h);
  return true;
}

// --- The paint cycle ---

HDC BeginPaint(HWND wnd, PAINTSTRUCT* ps) {
  if (!ps) return nullptr;
  *ps = PAINTSTRUCT{};
  bool nc = false;
  {
    std::lock_guard g(State().Lock);
    TWndRec* r = Find(wnd);
    if (!r) return nullptr;
    nc = r->NcPaint;
    r->NcPaint = false;
  }
  if (nc) SendMessage(wnd, WM_NCPAINT, 1, 0);
  bool erase = false;
  cairo_surface_t* surface = nullptr;
  TPoint origin;
  PaintRegionPtr clip(nullptr, cairo_region_destroy);  // set with the surface
  {
    auto& s = State();
    std::lock_guard g(s.Lock);
    TWndRec* r = Find(wnd);
    if (!r) return nullptr;
    PaintRegionPtr update = r->Update ? PaintRegionPtr(r->Update, cairo_region_destroy) : EmptyRegion();
    r->Update = nullptr;
    erase = r->EraseBackground;
    r->EraseBackground = false;
    r->NeedsPaint = false;
    if (!r->NcPaint) s.Dirty.erase(wnd);
    ps->rcPaint = Extents(update.get());
    TWndRec* top = TopOf(r, nullptr);
    if (top && !Shown(r)) {
      clip = EmptyRegion();
      surface = EnsureSurface(top);
      ps->Top = top->Handle;
    } else if (top) {
      const cairo_region_t* vis = ClientVisible(r, &origin);
      // The usual case, the whole client area invalid, paints what shows of it.
      const cairo_rectangle_int_t whole = CairoRect(Rect(0, 0, ClientArea(r).Width(), ClientArea(r).Height()));
      if (cairo_region_contains_rectangle(update.get(), &whole) == CAIRO_REGION_OVERLAP_IN) {
        clip.reset(cairo_region_reference(const_cast<cairo_region_t*>(vis)));
      } else {
        cairo_region_translate(update.get(), origin.X, origin.Y);
        cairo_region_intersect(update.get(), vis);
        clip = std::move(update);
      }
      surface = EnsureSurface(top);
      ps->Top = top->Handle;
      ps->Device = Extents(clip.get());
    }
  }
  ps->hdc = surface ? CreateSurfaceDC(surface, origin, clip.get()) : CreateCompatibleDC(nullptr);
  if (erase) ps->fErase = SendMessage(wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) == 0;
  return ps->hdc;
}

bool EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (!ps || !ps->hdc) return false;
  DeleteDC(ps->hdc);
  cairo_surface_t* surface = nullptr;
  {
    std::lock_guard g(State().Lock);
    if (TWndRec* top = Find(ps->Top)) surface = top->Surface;
  }
  Present(ps->Top, surface, ps->Device);
  return true;
}

namespace {
HDC WindowDC(HWND wnd, bool client) {
  cairo_surface_t* surface = nullptr;
  TPoint origin;
  PaintRegionPtr clip = EmptyRegion();
  {
    std::lock_guard g(State().Lock);
    TWndRec* r = Find(wnd);
    if (!r) return nullptr;
    if (TWndRec* top = TopOf(r, nullptr)) {
      clip = VisibleRegion(r, client, &origin);
      surface = EnsureSurface(top);
    }
  }
  return surface ? CreateSurfaceDC(surface, origin, clip.get()) : CreateCompatibleDC(nullptr);
}
}  // namespace

HDC GetDC(HWND wnd) { return wnd ? WindowDC(wnd, true) : CreateCompatibleDC(nullptr); }
HDC GetWindowDC(HWND wnd) { return wnd ? WindowDC(wnd, false) : CreateCompatibleDC(nullptr); }

Integer ReleaseDC(HWND wnd, HDC dc) {
  if (!dc) return 0;
  DeleteDC(dc);
  HWND topWnd = 0;
  cairo_surface_t* surface = nullptr;
  TRect area;
  {
    std::lock_guard g(State().Lock);
    TWndRec* r = Find(wnd);
    if (!r) return 1;
    if (TWndRec* top = TopOf(r, nullptr)) {
      topWnd = top->Handle, surface = top->Surface;
      area = Extents(VisibleRegion(r, false, nullptr).get());
    }
  }
  Present(topWnd, surface, area);
  return 1;
}

_cairo_surface* GetWindowSurface(HWND wnd) {
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  return r && IsTop(r) ? EnsureSurface(r) : nullptr;
}

Integer ScrollWindowEx(HWND wnd, Integer dx, Integer dy, const TRect* scroll, const TRect* clip, HRGN update,
                       TRect* updateRect, UINT flags) {
  TRect exposed;
  std::vector<std::pair<HWND, TRect>> moves;
  {
    std::lock_guard g(State().Lock);
    TWndRec* r = Find(wnd);
    if (!r) return ERROR;
    TRect client = Rect(0, 0, ClientArea(r).Width(), ClientArea(r).Height());
    TRect src = scroll ? IntersectRect(*scroll, client) : client;
    TRect bound = clip ? IntersectRect(*clip, client) : client;
    TRect dst = src;
    dst.Offset(dx, dy);
    dst = IntersectRect(dst, bound);
    TPoint origin;
    TWndRec* top = TopOf(r, nullptr);
    PaintRegionPtr vis = VisibleRegion(r, true, &origin);
    cairo_surface_t* s = top && !dst.IsEmpty() ? EnsureSurface(top) : nullptr;
    TRect d = dst;
    d.Offset(origin.X, origin.Y);
    PaintRegionPtr area = MakeRegion(d);
    cairo_region_intersect(area.get(), vis.get());
    // Pixels move inside what shows of the window: only those that land there are copied first
    // (not the whole surface, which a large window's is).
    TRect from = Extents(area.get());
    from.Offset(-Int64{dx}, -Int64{dy});
    if (s) from = IntersectRect(from, Rect(0, 0, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)));
    if (s && !cairo_region_is_empty(area.get()) && !from.IsEmpty()) {
      cairo_surface_t* copy = cairo_surface_create_similar_image(s, CAIRO_FORMAT_ARGB32, from.Width(), from.Height());
      cairo_t* cc = cairo_create(copy);
      cairo_set_source_surface(cc, s, -from.Left, -from.Top);
      cairo_paint(cc);
      cairo_destroy(cc);
      cairo_t* cr = cairo_create(s);
      for (Integer i = 0, n = cairo_region_num_rectangles(area.get()); i < n; ++i) {
        cairo_rectangle_int_t rr;
        cairo_region_get_rectangle(area.get(), i, &rr);
        cairo_rectangle(cr, rr.x, rr.y, rr.width, rr.height);
      }
      cairo_clip(cr);
      cairo_set_source_surface(cr, copy, static_cast<double>(from.Left) + dx, static_cast<double>(from.Top) + dy);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_paint(cr);
      cairo_destroy(cr);
      cairo_surface_destroy(copy);
    }
    // What the move uncovered inside the bound.
    PaintRegionPtr uncovered = MakeRegion(IntersectRect(src, bound));
    cairo_region_subtract(uncovered.get(), MakeRegion(dst).get());
    exposed = Extents(uncovered.get());
    // What waited for paint moves along, as far as it stays in the client area: only the part
    // that lands inside is kept, so the move can neither leave the client nor wrap.
    if (r->Update && !scroll) {
      CutUpdate(r, Rect(SatSub(client.Left, dx), SatSub(client.Top, dy), SatSub(client.Right, dx), SatSub(client.Bottom, dy)));
      if (r->Update) cairo_region_translate(r->Update, dx, dy);
    }
    if (flags & SW_INVALIDATE) InvalidateLocked(r, uncovered.get(), (flags & SW_ERASE) != 0, true);
    if (flags & SW_SCROLLCHILDREN)
      for (HWND h : r->Children)
        if (TWndRec* c = Find(h)) {
          TRect nr = c->Rect;
          nr.Offset(dx, dy);
          moves.emplace_back(h, nr);
        }
  }
  for (auto& [h, nr] : moves) SetWindowPos(h, 0, nr.Left, nr.Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (updateRect) *updateRect = exposed;
  if (update) SetRectRgn(update, exposed.Left, exposed.Top, exposed.Right, exposed.Bottom);
  return exposed.IsEmpty() ? NULLREGION : SIMPLEREGION;
}

// --- Scroll bars ---

Integer SetScrollInfo(HWND wnd, Integer bar, const SCROLLINFO* info, bool redraw) {
  if (!info) return 0;
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  TScrollBarRec* sb = r ? Bar(r, bar) : nullptr;
  if (!sb) return 0;
  if (info->fMask & SIF_RANGE) sb->Min = info->nMin, sb->Max = std::max(info->nMin, info->nMax);
  // The page fits the range (in 64 bits: a range may span all of Integer, a page any UINT), the
  // position the page's last place.
  const Int64 page = (info->fMask & SIF_PAGE) ? Int64{info->nPage} : Int64{sb->Page};
  sb->Page = SatInteger(std::clamp<Int64>(page, 0, RangeOf(*sb)));
  if (info->fMask & SIF_POS) sb->Pos = info->nPos;
  sb->Pos = std::clamp(sb->Pos, sb->Min, std::max(sb->Min, sb->Max - std::max(sb->Page - 1, 0)));
  if (!sb->Tracking) sb->TrackPos = sb->Pos;
  if (redraw) InvalidateFrameLocked(r);
  return sb->Pos;
}

bool GetScrollInfo(HWND wnd, Integer bar, SCROLLINFO* info) {
  if (!info) return false;
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  TScrollBarRec* sb = r ? Bar(r, bar) : nullptr;
  if (!sb) return false;
  if (info->fMask & SIF_RANGE) info->nMin = sb->Min, info->nMax = sb->Max;
  if (info->fMask & SIF_PAGE) info->nPage = static_cast<UINT>(sb->Page);
  if (info->fMask & SIF_POS) info->nPos = sb->Pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = sb->Tracking ? sb->TrackPos : sb->Pos;
  return true;
}

Integer SetScrollPos(HWND wnd, Integer bar, Integer pos, bool redraw) {
  Integer old = GetScrollPos(wnd, bar);
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(wnd, bar, &si, redraw);
  return old;
}

Integer GetScrollPos(HWND wnd, Integer bar) {
  SCROLLINFO si;
  si.fMask = SIF_POS;
  return GetScrollInfo(wnd, bar, &si) ? si.nPos : 0;
}

bool SetScrollRange(HWND wnd, Integer bar, Integer minPos, Integer maxPos, bool redraw) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  si.nMin = minPos, si.nMax = maxPos;
  SetScrollInfo(wnd, bar, &si, redraw);
  return IsWindow(wnd);
}

bool ShowScrollBar(HWND wnd, Integer bar, bool show) {
  Cardinal bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : bar == SB_BOTH ? WS_HSCROLL | WS_VSCROLL : 0;
  if (!bits || !IsWindow(wnd)) return false;
  Cardinal style = static_cast<Cardinal>(GetWindowLong(wnd, GWL_STYLE));
  Cardinal next = show ? (style | bits) : (style & ~bits);
  if (next == style) return true;
  SetWindowLong(wnd, GWL_STYLE, static_cast<NativeInt>(next));
  SetWindowPos(wnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return true;
}

bool GetScrollBarInfo(HWND wnd, Integer object, SCROLLBARINFO* info) {
  Integer bar = object == OBJID_VSCROLL ? SB_VERT : object == OBJID_HSCROLL ? SB_HORZ : -1;
  if (!info || bar < 0) return false;
  std::lock_guard g(State().Lock);
  TWndRec* r = Find(wnd);
  if (!r) return false;
  TBarLayout l = LayoutBar(r, bar);
  TRect wr = ScreenWindowRect(r);
  *info = SCROLLBARINFO{};
  info->rcScrollBar = l.Rect;
  info->rcScrollBar.Offset(wr.Left, wr.Top);
  info->dxyLineButton = l.Arrow;
  info->xyThumbTop = l.ThumbStart;
  info->xyThumbBottom = l.ThumbEnd;
  if (!BarShown(r, bar)) info->rgstate[0] |= STATE_SYSTEM_INVISIBLE;
  if (!l.HasThumb || (r->Style & WS_DISABLED)) info->rgstate[0] |= STATE_SYSTEM_UNAVAILABLE;
  return true;
}

namespace {
void SendScroll(HWND wnd, Integer bar, UINT code, Integer pos) {
  SendMessage(wnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MakeWParam(static_cast<Integer>(code), pos), 0);
}
}  // namespace

bool ScrollBarTrackInput(HWND wnd, UINT msg, const TPoint& screen) {
  if (!gTrack.Wnd || (wnd && wnd != gTrack.Wnd)) return false;
  // A window gone while its bar was held takes no more input: the rest goes where it points.
  if (!IsWindow(gTrack.Wnd)) {
    gTrack = TTracking{};
    return false;
  }
  HWND target = gTrack.Wnd;
  Integer bar = gTrack.Bar;
  if (msg == WM_MOUSEMOVE && gTrack.Part == SB_THUMBTRACK) {
    Integer pos;
    {
      std::lock_guard g(State().Lock);
      TWndRec* r = Find(target);
      if (!r) return true;
      TBarLayout l = LayoutBar(r, bar);
      TPoint p = ToWindow(r, screen);
      // In 64 bits: the pointer may be anywhere, the thumb's place is cut to its track.
      const Int64 at = (l.Vertical ? Int64{p.Y} - l.Rect.Top : Int64{p.X} - l.Rect.Left) - gTrack.Grab - l.Arrow;
      TScrollBarRec& sb = r->Scroll[bar];
      pos = static_cast<Integer>(sb.Min + (l.Travel > 0 ? Scaled(std::clamp<Int64>(at, 0, l.Travel), l.Span, l.Travel) : 0));
      if (pos == sb.TrackPos) return true;
      sb.TrackPos = pos;
      InvalidateFrameLocked(r);
    }
    SendScroll(target, bar, SB_THUMBTRACK, pos);
  } else if (msg == WM_LBUTTONUP) {
    UINT part = gTrack.Part;
    gTrack = TTracking{};
    Integer pos = 0;
    {
      std::lock_guard g(State().Lock);
      if (TWndRec* r = Find(target)) {
        pos = r->Scroll[bar].TrackPos;
        r->Scroll[bar].Tracking = false;
        InvalidateFrameLocked(r);
      }
    }
    if (part == SB_THUMBTRACK) SendScroll(target, bar, SB_THUMBPOSITION, pos);
    SendScroll(target, bar, SB_ENDSCROLL, 0);
  }
  return true;
}

TRect CaptionButtonRect(const TRect& caption, Integer n) {
  if (caption.Height() <= 4) return TRect{};
  const Integer b = caption.Height() - 4, right = SatSub(caption.Right, 2 + Int64{n} * (Int64{b} + 2));
  return Rect(SatSub(right, b), SatAdd(caption.Top, 2), right, SatAdd(caption.Top, Int64{b} + 2));
}

bool CaptionButtonTrackInput(UINT msg, const TPoint& screen) {
  if (!gPress.Wnd) return false;
  HWND wnd = gPress.Wnd;
  if (!IsWindow(wnd) || (msg != WM_MOUSEMOVE && msg != WM_LBUTTONUP)) {
    // Its release was lost (another press came first): the button lets go without acting.
    gPress = TCaptionPress{};
    if (IsWindow(wnd)) InvalidateFrame(wnd);
    return false;
  }
  if (msg != WM_MOUSEMOVE) return false;  // the release goes to the frame as WM_NCLBUTTONUP
  bool over = SendMessage(wnd, WM_NCHITTEST, 0, MakeLParam(screen.X, screen.Y)) == gPress.Hit;
  if (over != gPress.Over && gPress.Wnd == wnd) {
    gPress.Over = over;
    InvalidateFrame(wnd);
  }
  return true;
}

void pm_win::InvalidateFrame(HWND wnd) {
  std::lock_guard g(State().Lock);
  if (TWndRec* r = Find(wnd)) InvalidateFrameLocked(r);
}

// --- Metrics ---

Integer GetSystemMetrics(Integer index) { return GetSystemMetricsForDpi(index, GuiBackend().ScreenPixelsPerInch()); }

Integer GetSystemMetricsForDpi(Integer index, Integer dpi) {
  struct Entry {
    Integer Index, Value;
    bool Scaled;
  };
  static const Entry table[] = {
      {SM_CXVSCROLL, 17, true},  {SM_CYHSCROLL, 17, true},  {SM_CYCAPTION, 23, true}, {SM_CXBORDER, 1, false},
      {SM_CYBORDER, 1, false},   {SM_CXDLGFRAME, 3, true},  {SM_CYDLGFRAME, 3, true}, {SM_CYVTHUMB, 17, true},
      {SM_CXHTHUMB, 17, true},   {SM_CXICON, 32, true},     {SM_CYICON, 32, true},    {SM_CYMENU, 20, true},
      {SM_CYVSCROLL, 17, true},  {SM_CXHSCROLL, 17, true},  {SM_CXFRAME, 8, true},    {SM_CYFRAME, 8, true},
      {SM_CXEDGE, 2, true},      {SM_CYEDGE, 2, true},      {SM_CXSMICON, 16, true},  {SM_CYSMICON, 16, true},
      {SM_CYSMCAPTION, 17, true},
  };
  if (index == SM_CXSCREEN || index == SM_CYSCREEN) {
    for (const TMonitorInfo& m : GuiBackend().Monitors())
      if (m.Primary) return index == SM_CXSCREEN ? m.Bounds.Width() : m.Bounds.Height();
    return 0;
  }
  for (const Entry& e : table)
    if (e.Index == index) return e.Scaled ? MulDiv(e.Value, dpi, 96) : e.Value;
  return 0;
}

// --- DefWindowProc's share: the frame ---

namespace {
// A top-level thick frame sizes the window by the edge under the point (window coordinates,
// outside the client area); a corner reaches `corner` along both its edges.
LRESULT SizingFrameHit(const TWndRec* r, const TPoint& p, Integer corner) {
  if (!IsTop(r) || !(r->Style & WS_THICKFRAME) || (r->Style & (WS_MAXIMIZE | WS_MINIMIZE))) return HTBORDER;
  TRect w = WindowArea(r);
  Integer b = std::max<Integer>(ClientArea(r).Left, 1);
  bool left = p.X < b, right = p.X >= w.Right - b, top = p.Y < b, bottom = p.Y >= w.Bottom - b;
  if (!left && !right && !top && !bottom) return HTBORDER;  // between the edges and the client area
  bool nearLeft = p.X < corner, nearRight = p.X >= w.Right - corner;
  bool nearTop = p.Y < corner, nearBottom = p.Y >= w.Bottom - corner;
  if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
  if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
  if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
  if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
  return left ? HTLEFT : right ? HTRIGHT : top ? HTTOP : HTBOTTOM;
}
}  // namespace

LRESULT pm_win::DefNonClientProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCALCSIZE: {
      auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
      if (!p) return 0;
      Cardinal style, ex;
      TRect frame;
      {
        std::lock_guard g(State().Lock);
        TWndRec* r = Find(wnd);
        if (!r) return 0;
        style = r->Style, ex = r->ExStyle, frame = r->Frame;
      }
      if (frame == TRect{}) {
        p->rgrc[0] = ClientRectForStyles(style, ex, p->rgrc[0]);
      } else {
        // A frame set by its owner (a form's caption and borders) stands for the styles'.
        TRect w = p->rgrc[0];
        TRect c = Rect(SatAdd(w.Left, frame.Left), SatAdd(w.Top, frame.Top), SatSub(w.Right, frame.Right),
                       SatSub(w.Bottom, frame.Bottom));
        c = ClientRectForStyles((style & (WS_VSCROLL | WS_HSCROLL)) | WS_CHILD, 0, c);
        p->rgrc[0] = Rect(c.Left, c.Top, std::max(c.Left, c.Right), std::max(c.Top, c.Bottom));
      }
      return 0;
    }
    case WM_NCHITTEST: {
      Integer corner = GetSystemMetrics(SM_CYCAPTION);
      TPoint p;
      TRect c, window;
      Cardinal style, ex;
      {
        std::lock_guard g(State().Lock);
        TWndRec* r = Find(wnd);
        if (!r) return HTNOWHERE;
        p = ToWindow(r, PointFromLParam(lParam));
        window = WindowArea(r);
        if (!window.Contains(p)) return HTNOWHERE;
        c = ClientArea(r);
        if (c.Contains(p)) return HTCLIENT;
        if (BarShown(r, SB_VERT) && LayoutBar(r, SB_VERT).Rect.Contains(p)) return HTVSCROLL;
        if (BarShown(r, SB_HORZ) && LayoutBar(r, SB_HORZ).Rect.Contains(p)) return HTHSCROLL;
        // The caption band: above the client area, inside the side borders.
        if (!IsTop(r) || p.Y >= c.Top || p.Y < c.Left || p.X < c.Left || p.X >= c.Right)
          return SizingFrameHit(r, p, corner);
        style = r->Style, ex = r->ExStyle;
      }
      TCaption cap = CaptionOf(style, ex, window, c);
      for (Integer i = 0; i < cap.Count; ++i)
        if (cap.Buttons[i].Rect.Contains(p)) return cap.Buttons[i].Hit;
      return HTCAPTION;
    }
    case WM_NCACTIVATE: {
      std::lock_guard g(State().Lock);
      TWndRec* r = Find(wnd);
      if (!r) return 1;
      if (r->NcActive != (wParam != 0)) {
        r->NcActive = wParam != 0;
        InvalidateFrameLocked(r);
      }
      return 1;
    }
    case WM_NCLBUTTONUP: {
      // A caption button acts on its release over the same button.
      if (gPress.Wnd != wnd) return 0;
      LRESULT pressed = std::exchange(gPress, TCaptionPress{}).Hit;
      InvalidateFrame(wnd);
      if (static_cast<LRESULT>(wParam) != pressed) return 0;
      SendMessage(wnd, WM_SYSCOMMAND, SysCommandOf(pressed, static_cast<Cardinal>(GetWindowLong(wnd, GWL_STYLE))), lParam);
      return 0;
    }
    case WM_NCLBUTTONDOWN: {
      if (SysCommandOf(static_cast<LRESULT>(wParam), 0)) {
        // A caption button: pushed now, acting on release (the input router keeps the mouse here).
        Cardinal style, ex;
        TRect window, client;
        {
          std::lock_guard g(State().Lock);
          TWndRec* r = Find(wnd);
          if (!r || !IsTop(r)) return 0;
          style = r->Style, ex = r->ExStyle, window = WindowArea(r), client = ClientArea(r);
        }
        TCaption cap = CaptionOf(style, ex, window, client);
        for (Integer i = 0; i < cap.Count; ++i)
          if (cap.Buttons[i].Hit == static_cast<LRESULT>(wParam) && cap.Buttons[i].Enabled) {
            if (gPress.Wnd && gPress.Wnd != wnd) InvalidateFrame(gPress.Wnd);
            gPress = TCaptionPress{wnd, cap.Buttons[i].Hit, true};
            InvalidateFrame(wnd);
          }
        return 0;
      }
      if (wParam != static_cast<WPARAM>(HTVSCROLL) && wParam != static_cast<WPARAM>(HTHSCROLL)) return 0;
      Integer bar = wParam == static_cast<WPARAM>(HTVSCROLL) ? SB_VERT : SB_HORZ;
      UINT part;
      Integer pos = 0;
      {
        std::lock_guard g(State().Lock);
        TWndRec* r = Find(wnd);
        if (!r || (r->Style & WS_DISABLED)) return 0;
        TBarLayout l = LayoutBar(r, bar);
        TPoint p = ToWindow(r, PointFromLParam(lParam));
        Integer at = l.Vertical ? SatSub(p.Y, l.Rect.Top) : SatSub(p.X, l.Rect.Left);
        part = BarPart(l, at);
        if (part == SB_ENDSCROLL) return 0;
        gTrack = TTracking{wnd, bar, part, SatSub(at, l.ThumbStart)};
        TScrollBarRec& sb = r->Scroll[bar];
        if (part == SB_THUMBTRACK) {
          sb.Tracking = true;
          sb.TrackPos = sb.Pos;
          pos = sb.Pos;
        }
        InvalidateFrameLocked(r);
      }
      // The thumb speaks once it moves.
      if (part != SB_THUMBTRACK) SendScroll(wnd, bar, part, pos);
      return 0;
    }
    case WM_NCPAINT: {
      TBarLayout bars[2];
      bool shown[2] = {false, false};
      TRect client, window;
      Cardinal style, ex;
      bool top, enabled, active;
      String text;
      {
        std::lock_guard g(State().Lock);
        TWndRec* r = Find(wnd);
        if (!r) return 0;
        client = ClientArea(r), window = WindowArea(r);
        style = r->Style, ex = r->ExStyle, top = IsTop(r), enabled = !(r->Style & WS_DISABLED);
        active = r->NcActive, text = r->Text;
        for (Integer b : {SB_HORZ, SB_VERT})
          if ((shown[b] = BarShown(r, b))) bars[b] = LayoutBar(r, b);
      }
      if (client == window) return 0;
      HDC dc = GetWindowDC(wnd);
      ExcludeClipRect(dc, client.Left, client.Top, client.Right, client.Bottom);
      HBRUSH face = CreateSolidBrush(GetSysColor(15));  // COLOR_BTNFACE
      TRect edge = window;
      if (top) {
        FillRect(dc, window, face);
        if ((style & WS_CAPTION) == WS_CAPTION) {
          // The band down to the client area (a menu bar there paints over its share).
          HBRUSH band = CreateSolidBrush(GetSysColor(2));
          Integer f = FrameWidthOf(style);
          FillRect(dc, Rect(f, f, SatSub(window.Right, f), client.Top), band);
          DeleteObject(band);
          DrawCaption(dc, CaptionOf(style, ex, window, client), text, style, active);
        }
      } else {
        if (style & WS_BORDER) {
          HBRUSH frame = CreateSolidBrush(GetSysColor(6));  // COLOR_WINDOWFRAME
          FrameRect(dc, edge, frame);
          DeleteObject(frame);
          edge = Rect(edge.Left + 1, edge.Top + 1, edge.Right - 1, edge.Bottom - 1);
        }
        if (ex & WS_EX_CLIENTEDGE) DrawEdge(dc, edge, EDGE_SUNKEN, BF_RECT);
      }
      for (Integer b : {SB_HORZ, SB_VERT})
        if (shown[b]) DrawScrollBar(dc, bars[b], enabled);
      if (shown[SB_HORZ] && shown[SB_VERT])
        FillRect(dc, Rect(bars[SB_VERT].Rect.Left, bars[SB_HORZ].Rect.Top, bars[SB_VERT].Rect.Right, bars[SB_HORZ].Rect.Bottom),
                 face);
      DeleteObject(face);
      ReleaseDC(wnd, dc);
      return 0;
    }
    default:
      return 0;
  }
}
