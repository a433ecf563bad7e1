/*
 * Gathers stateless helpers for rectangles, window placement, theme measurements, colours and
 * two-pass text, together with a mechanism that reruns an event handler from a posted message.
 * Placement works on monitor work areas in screen coordinates, and the text routines take their
 * shade from the colour mixing. Two pieces of state live between calls: the cached tab body
 * colour, valid until it is reset, and the list of delayed-event objects, one per identity. A
 * delayed event starts in DelayEventFor, comes back through the window procedure and ends with
 * StopDelayedEvent. FinalizeNCLFunc frees whatever objects are still listed and invalidates the
 * colour.
 */
#include "controls/iNCLFunc.h"

#include <algorithm>
#include <cmath>

#include "controls/uHelperTCanvas.h"
#include "controls/uVclPageControl.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/gfx/DrawText.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/gfx/CanvasGuard.h"

PM_CLASS_IMPL(TNCLDelayedEvent)

// --- NCLRect ---

TRect NCLRect::Grow(const TRect& R, Integer Delta) {
  // A negative Delta shrinks the rectangle, with no check against turning it inside out:
  // {0,0,10,10} with -6 gives {6,6,4,4}.
  return {R.Left - Delta, R.Top - Delta, R.Right + Delta, R.Bottom + Delta};
}

TRect NCLRect::RelativeMove(const TRect& R, Integer DX, Integer DY) {
  return {R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY};
}

TRect NCLRect::MoveTo(const TRect& R, Integer X, Integer Y) { return Bounds(X, Y, Width(R), Height(R)); }

// All four edges are excluded: in {0,0,10,10} the coordinates 1 to 9 count as inside, 0 and 10 do
// not.
bool NCLRect::Point(const TRect& R, const TPoint& P) {
  return P.X > R.Left && P.X < R.Right && P.Y > R.Top && P.Y < R.Bottom;
}

// The first rectangle is the inner one; shared edges still count as included, so a rectangle
// includes itself.
bool NCLRect::Include(const TRect& R1, const TRect& R2) {
  return R1.Left >= R2.Left && R1.Top >= R2.Top && R1.Right <= R2.Right && R1.Bottom <= R2.Bottom;
}

TRect NCLRect::Intersection(const TRect& R1, const TRect& R2) {
  // Rectangles that lie apart give crossed edges here: {0,0,10,10} and {20,0,30,10} yield Left 20
  // and Right 10, which the validity test turns into the null rectangle.
  TRect r{std::max(R1.Left, R2.Left), std::max(R1.Top, R2.Top), std::min(R1.Right, R2.Right),
          std::min(R1.Bottom, R2.Bottom)};
  return IsValid(r) ? r : Null();
}

bool NCLRect::sAreValid(const std::vector<TRect>& Arr) {
  // An empty list counts as valid.
  return std::all_of(Arr.begin(), Arr.end(), [](const TRect& r) { return IsValid(r); });
}

// A control's bounds are relative to its parent's client area, so the parent does the conversion,
// not the control. Without a parent the bounds are returned unconverted.
TRect NCLRect::AbsoluteBoundsRect(TControl* AControl) {
  TRect r = AControl->BoundsRect();
  TWinControl* parent = AControl->Parent();
  if (!parent) return r;
  TPoint tl = parent->ClientToScreen({r.Left, r.Top});
  TPoint br = parent->ClientToScreen({r.Right, r.Bottom});
  return SetPoint(tl, br);
}

namespace {
// Null when no form is active; callers then fall back on the screen or on the zero point.
TMonitor* ActiveFormMonitor() {
  TCustomForm* form = Screen()->ActiveForm();
  return form ? form->Monitor() : nullptr;
}
}  // namespace

TRect NCLRect::GetScreenBounds() {
  if (TMonitor* m = ActiveFormMonitor()) return m->WorkareaRect();
  return Screen()->WorkAreaRect();
}

TRect NCLRect::GetScreenBounds(Integer AMonitorIndex) { return Screen()->Monitors(AMonitorIndex)->WorkareaRect(); }

// The corner of the whole monitor, while GetScreenBounds gives the work area; the two differ when
// a task bar sits at the left or top.
TPoint NCLRect::GetMonitorLeftTopPoint() {
  if (TMonitor* m = ActiveFormMonitor()) return {m->Left(), m->Top()};
  return {};
}

TPoint NCLRect::GetPrimaryMonitorZeroPoint() {
  for (Integer i = 0, n = Screen()->MonitorCount(); i < n; ++i) {
    TMonitor* m = Screen()->Monitors(i);
    if (m->Primary()) return {m->WorkareaRect().Left, m->WorkareaRect().Top};
  }
  return {};
}

// The rectangle has to fit into the work area of one single monitor; one that straddles two
// monitors fails even if it is fully visible.
bool NCLRect::IsRectInAnyMonitor(const TRect& R) {
  for (Integer i = 0, n = Screen()->MonitorCount(); i < n; ++i)
    if (Include(R, Screen()->Monitors(i)->WorkareaRect())) return true;
  return false;
}

// Finds a place for a window of the given size next to a control, both in screen coordinates. The
// candidates are tried in order and the first that fits a monitor wins; the centre of the work
// area serves when there is no control rectangle or nothing fits.
TPoint NCLRect::GetHappyPosition(const TRect& AControlRect, Integer AWidth, Integer AHeight, bool AShifted) {
  const TRect S = GetScreenBounds();
  const TPoint shift = Shift(GetMonitorLeftTopPoint(), {S.Left, S.Top});
  const Integer SW = Width(S), SH = Height(S), W = AWidth, H = AHeight;
  const TPoint centre{S.Left + (SW - W) / 2, S.Top + (SH - H) / 2};
  if (IsNull(AControlRect)) return centre;
  const Integer L = AControlRect.Left, T = AControlRect.Top, Rt = AControlRect.Right, B = AControlRect.Bottom;
  // The mid places count from the work area's corner, so that they stay on its monitor.
  const Integer midX = S.Left + (SW - W) / 2, midY = S.Top + (SH - H) / 2;
  // Edge-aligned places come first, starting below the control, and centred ones last. With a
  // single work area {0,0,1920,1040}, a control at {100,1000,200,1020} and a 300 x 200 window, the
  // first four places cross the bottom or left edge, and the fifth, above the control at
  // {100,800}, is taken.
  const TPoint candidates[] = {
      {L, B},          {Rt, T},          {Rt - W, B},      {L - W, T},     {L, T - H},  {Rt, B - H},
      {Rt - W, T - H}, {L - W, B - H},   {midX, B},        {midX, T - H},  {Rt, midY},  {L - W, midY},
  };
  for (const TPoint& p : candidates)
    if (IsRectInAnyMonitor(Bounds(p.X, p.Y, W, H))) return AShifted ? TPoint{p.X - shift.X, p.Y - shift.Y} : p;
  return centre;
}

// --- CFxTheme ---

namespace {
// The colour is read from the style once and then reused, so ResetTabSheetColor has to run after a
// style change or the old colour stays in use.
TColor gTabSheetColor = clNone;
bool gTabSheetColorValid = false;

const char16_t kNoBreakSpace = u'\u00A0';
}  // namespace

Integer CFxTheme::TextHeight(HDC AHandle, TThemedElement AElement, const TThemedElementDetails& ADetails) {
  PM_ASSERT(StyleServices()->Enabled());
  // The sample has a capital and a letter with a descender, so the height covers both extremes of
  // a line.
  return TextHeightEx(AHandle, AElement, ADetails, u"Wg", TextFormat({tfSingleLine}));
}

Integer CFxTheme::TextHeightEx(HDC AHandle, TThemedElement AElement, const TThemedElementDetails& ADetails,
                               const String& AText, TTextFormat ATextFlags, const TRect* ABoundingRect) {
  TThemedElementDetails details = ADetails;
  // AElement overrides whatever element the passed details carry; only their other fields are
  // used.
  details.Element = AElement;
  TRect extent;
  PM_ASSERT(StyleServices()->GetTextExtent(AHandle, details, AText, ATextFlags, ABoundingRect, extent));
  return extent.Height();
}

HRESULT CFxTheme::GetThemeTextExtent(TThemedElement hTheme, HDC hdc, Integer iPartId, Integer iStateId,
                                     const String& AText, UINT dwTextFlags, const TRect* pBoundingRect,
                                     TRect& pExtentRect) {
  PM_ASSERT(StyleServices()->Enabled());
  const TThemedElementDetails details{hTheme, iPartId, iStateId};
  return StyleServices()->GetTextExtent(hdc, details, AText, DrawTextFlagsToTextFormat(dwTextFlags), pBoundingRect,
                                        pExtentRect)
             ? S_OK
             : E_FAIL;
}

// Learns the colour by painting a tab body into an off-screen bitmap and reading one pixel back.
TColor CFxTheme::GetTabSheetColor() {
  if (gTabSheetColorValid) return gTabSheetColor;
  TCustomStyleServices* style = StyleServices();
  HBITMAP bitmap = CreateBitmap32(300, 300);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  style->DrawElement(dc, style->GetElementDetails(ttBody), Rect(0, 0, 300, 300));
  COLORREF pixel = GetPixel(dc, 10, 10);
  // The bitmap has to leave the device context first, as GDI does not delete a bitmap that is
  // still selected into one.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  // The mask keeps the three colour bytes; a failed read, CLR_INVALID, comes out as white.
  gTabSheetColor = static_cast<TColor>(pixel & 0xFFFFFF);
  gTabSheetColorValid = true;
  return gTabSheetColor;
}

void CFxTheme::ResetTabSheetColor() { gTabSheetColorValid = false; }

bool CFxTheme::CheckTabSheetParent(TControl* AControl) {
  PM_ASSERT(AControl != nullptr);
  // The walk starts at the parent, so a tab sheet passed in does not count itself. A sheet with a
  // hidden tab is passed over and the search goes on above it.
  for (TWinControl* p = AControl->Parent(); p; p = p->Parent())
    if (auto* sheet = dynamic_cast<TNvclTabSheet*>(p); sheet && sheet->TabVisible()) return true;
  return false;
}

void CFxTheme::UpdateTabsCaption(IPmOstrelStyleManagerACe* AStylesManager, TNVclPageControl* APageControl) {
  PM_ASSERT(APageControl != nullptr);
  const bool needRoom =
      StyleServices()->Enabled() && AStylesManager && AStylesManager->GetSelectedStyle() == ssSystem;
  for (Integer i = 0; i < APageControl->GetPageCount(); ++i) {
    TNvclTabSheet* page = APageControl->GetPage(i);
    String caption = page->Caption();
    // The trailing no-break space doubles as the mark that room was already added, so repeated
    // calls do not lengthen the caption. A caption must not end in such a space for other reasons,
    // since removal cuts two characters.
    const bool hasRoom = !caption.empty() && caption.back() == kNoBreakSpace;
    if (!hasRoom && needRoom)
      page->SetCaption(caption + String(2, kNoBreakSpace));
    else if (hasRoom && !needRoom)
      page->SetCaption(caption.substr(0, caption.size() >= 2 ? caption.size() - 2 : 0));
  }
}

// --- CFxColor ---

void CFxColor::DecodeColor(TColor AColor, Integer& ARed, Integer& ABlue, Integer& AGreen) {
  // The out parameters run red, blue, green, while the bytes run red, green, blue from the lowest
  // up: 0xFF8040 gives red 0x40, green 0x80, blue 0xFF. Callers have to keep to the parameter
  // order.
  ARed = AColor & 0xFF;
  AGreen = (AColor >> 8) & 0xFF;
  ABlue = (AColor >> 16) & 0xFF;
}

TColor CFxColor::EncodeColor(Integer ARed, Integer ABlue, Integer AGreen) {
  // Channels out of range are clamped, so that an overflow cannot spill into the neighbouring
  // channel.
  auto clamp = [](Integer c) { return std::clamp<Integer>(c, 0, 255); };
  return clamp(ARed) + clamp(AGreen) * 256 + clamp(ABlue) * 65536;
}

// APercent is the share of AColor1: 100 returns the first colour, 0 the second. System colours are
// resolved to RGB before their channels are split.
TColor CFxColor::BlendColors(TColor AColor1, TColor AColor2, Integer APercent) {
  Integer r1, b1, g1, r2, b2, g2;
  DecodeColor(ColorToRGB(AColor1), r1, b1, g1);
  DecodeColor(ColorToRGB(AColor2), r2, b2, g2);
  auto mix = [APercent](Integer c1, Integer c2) -> Integer {
    // A shortcut with the same result as the general path: 0 and 255 give 127 either way.
    if (APercent == 50) return (c1 + c2) / 2;
    // floor((c1 - c2) / 100 * APercent) in exact integers: the floor of a negative share
    // rounds away from zero.
    Int64 product = static_cast<Int64>(c1 - c2) * APercent;
    Int64 share = product / 100;
    // Integer division truncates towards zero, so a negative share with a remainder needs one more
    // step down. For c1 = 0, c2 = 255 and 35 per cent, the product -8925 gives -89, then -90, and
    // the channel becomes 165.
    if (product % 100 != 0 && product < 0) --share;
    return static_cast<Integer>(std::clamp<Int64>(c2 + share, 0, 255));
  };
  return EncodeColor(mix(r1, r2), mix(b1, b2), mix(g1, g2));
}

// Takes channels of 0 to 255 and returns all three results as fractions of 1, the hue as a part of
// the full circle: pure blue has hue 240 / 360.
void CFxColor::ConvertRGB2HSL(Integer ARed, Integer AGreen, Integer ABlue, double& AHue, double& ASaturation,
                              double& ALuminance) {
  const double r = ARed / 255.0, g = AGreen / 255.0, b = ABlue / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), delta = mx - mn;
  ALuminance = (mx + mn) / 2;
  // Greys leave early because the hue divides by delta, and for white the saturation's divisor
  // would be zero too.
  if (delta == 0) {
    AHue = 0;
    ASaturation = 0;
    return;
  }
  ASaturation = ALuminance <= 0.5 ? delta / (mx + mn) : delta / (2 - mx - mn);
  double hue;
  if (mx == r) {
    hue = 60 * (g - b) / delta;
    // With red the largest and blue above green the angle is negative: magenta (255, 0, 255) gives
    // -60, stored as 300 degrees.
    if (hue < 0) hue += 360;
  } else if (mx == g) {
    hue = 60 * (b - r) / delta + 120;
  } else {
    hue = 60 * (r - g) / delta + 240;
  }
  AHue = hue / 360;
}

void CFxColor::ConvertHSL2RGB(double AHue, double ASaturation, double ALuminance, Integer& ARed, Integer& AGreen,
                              Integer& ABlue) {
  // The platform's Round: halves to even.
  auto channel = [](double fraction) {
    return static_cast<Integer>(std::clamp(std::nearbyint(fraction * 255), 0.0, 255.0));
  };
  // Without saturation the hue has no influence, and all channels equal the luminance.
  if (ASaturation == 0) {
    ARed = AGreen = ABlue = channel(ALuminance);
    return;
  }
  // q is the highest and p the lowest channel level; hueToRgb moves between them along the circle.
  // Pure red (0, 1, 0.5) has q = 1 and p = 0, so red, read at 1/3, gets q.
  const double q = ALuminance < 0.5 ? ALuminance * (1 + ASaturation) : ALuminance + ASaturation - ALuminance * ASaturation;
  const double p = 2 * ALuminance - q;
  auto hueToRgb = [p, q](double t) {
    // Red and blue are read a third of a turn away from the hue, so t can leave 0 to 1 by less
    // than a turn. One correction is enough as long as AHue itself lies within 0 to 1.
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 1.0 / 2) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  ARed = channel(hueToRgb(AHue + 1.0 / 3));
  AGreen = channel(hueToRgb(AHue));
  ABlue = channel(hueToRgb(AHue - 1.0 / 3));
}

TColor CFxColor::FontColorForBackColor(TColor AColor) {
  Integer r, b, g;
  DecodeColor(AColor, r, b, g);
  // Green weighs one and a half times as much as the others. Pure red or blue gives 85 and so
  // white text, pure green 127.5 and black text. The colour is not resolved first, so it has to be
  // an RGB value, not a system colour.
  return (r + b + 1.5 * g) / 3 < 86 ? clWhite : clBlack;
}

TColor CFxColor::GetVisibleContrastColor(TColor ABackGroundColor) {
  if (ABackGroundColor == clDefault) return clBlack;
  Integer r, b, g;
  DecodeColor(ColorToRGB(ABackGroundColor), r, b, g);
  // Weighted brightness against half of 255: grey 127 gets white, grey 128 black.
  return 0.3 * r + 0.59 * g + 0.11 * b > 127.5 ? clBlack : clWhite;
}

TStyleColor CFxColor::StringToStyleColor(const String& AColorStr) {
  TStyleColor color;
  // An unknown name falls back to scEdit instead of failing.
  return StyleColorFromName(AColorStr, color) ? color : scEdit;
}

// --- CFxCanvas ---

namespace {
// What the two passes change on the canvas, put back at the end (also when drawing fails).
class TCondensedState {
 public:
  explicit TCondensedState(TCanvas* ACanvas)
      : fCanvas(ACanvas),
        fFontStyle(ACanvas->Font()->Style()),
        fFontColor(ACanvas->Font()->Color()),
        fBrushKept(ACanvas, cpBrushStyle),
        fStyleKept(ACanvas, cpFontStyle),
        fColorKept(ACanvas, cpFontColor) {}
  bool Bold() const { return fFontStyle & (1 << fsBold); }
  // The colour the font had at construction, still available after the shaded pass has changed the
  // canvas font.
  TColor FontColor() const { return fFontColor; }
  // 35 per cent of the way from the background pixel towards the font colour.
  TColor Shade(Integer AX, Integer AY) const { return CFxColor::BlendColors(fFontColor, fCanvas->Pixel(AX, AY), 35); }

 private:
  TCanvas* fCanvas;
  TFontStyles fFontStyle;
  TColor fFontColor;
  // One guard a part, so that a failing restore skips no other; the colour goes back first.
  TCanvasGuard fBrushKept, fStyleKept, fColorKept;
};
}  // namespace

void CFxCanvas::TextOutCondens(TCanvas* ACanvas, Integer AX, Integer AY, const String& AText) {
  TCondensedState state(ACanvas);
  // Sampled before any drawing, since afterwards the pixel could already belong to the text. Black
  // text on white gives a shade of 165 in each channel.
  const TColor shade = state.Shade(AX, AY);
  // A clear brush is the canvas' transparent background mode.
  ACanvas->Brush()->SetStyle(bsClear);
  if (!state.Bold()) {
    ACanvas->Font()->SetColor(shade);
    // The shaded copy goes first, one pixel to the right, so that the real text covers it and only
    // a soft edge remains. Bold text skips this pass.
    ACanvas->TextOut(AX + 1, AY, AText);
  }
  ACanvas->Font()->SetColor(state.FontColor());
  ACanvas->TextOut(AX, AY, AText);
}

void CFxCanvas::TextRectCondens(TCanvas* ACanvas, const TRect& ARect, const String& AText, TTextFormat ATextFormat) {
  TCondensedState state(ACanvas);
  const TColor shade = state.Shade(ARect.Left, ARect.Top);
  ACanvas->Brush()->SetStyle(bsClear);
  String text = AText;
  if (!state.Bold()) {
    ACanvas->Font()->SetColor(shade);
    TRect moved = NCLRect::MoveByHorz(ARect, 1);
    ACanvas->TextRect(moved, text, ATextFormat);
    // TextRect takes its text by reference and may alter it, as with tfModifyString, so the second
    // pass starts from the original again.
    text = AText;
  }
  ACanvas->Font()->SetColor(state.FontColor());
  TRect r = ARect;
  ACanvas->TextRect(r, text, ATextFormat);
}

void CFxCanvas::AngleTextOutCondens(TCanvas* ACanvas, Integer AAngle, Integer AX, Integer AY, const String& AText) {
  TCondensedState state(ACanvas);
  const TColor shade = state.Shade(AX, AY);
  Integer dx = 0, dy = 0;
  // The shaded copy shifts by one pixel in a direction that follows the angle: 0 gives (1, 0), 450
  // gives (1, 1), 900 gives (0, 1) and -450 gives (1, -1). Beyond these ranges the offset stays
  // zero and both passes fall on the same spot.
  if (AAngle > -225 && AAngle <= 225)
    dx = 1, dy = 0;
  else if (AAngle > 225 && AAngle <= 675)
    dx = 1, dy = 1;
  else if (AAngle > 675 && AAngle <= 1125)
    dx = 0, dy = 1;
  else if (AAngle > -675 && AAngle <= -225)
    dx = 1, dy = -1;
  else if (AAngle > -1125 && AAngle <= -675)
    dx = 0, dy = -1;
  // Bold is taken off for both passes, so here the shade is drawn for bold fonts too; the state
  // object puts the style back.
  ACanvas->Font()->SetStyle(ACanvas->Font()->Style() & ~(1 << fsBold));
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->Font()->SetColor(shade);
  TCanvasHelper::AngleTextOut(ACanvas, AAngle, AX + dx, AY + dy, AText);
  ACanvas->Font()->SetColor(state.FontColor());
  TCanvasHelper::AngleTextOut(ACanvas, AAngle, AX, AY, AText);
}

// --- Delayed events ---

namespace {
// The delayed-event objects, one per identity; made on first use.
std::vector<TNCLDelayedEvent*>* gDelayedEvents = nullptr;

TNCLDelayedEvent* FindDelayedEvent(void* AIdent) {
  if (!gDelayedEvents) return nullptr;
  for (TNCLDelayedEvent* e : *gDelayedEvents)
    if (e->Ident() == AIdent) return e;
  return nullptr;
}

void ForgetDelayedEvent(TNCLDelayedEvent* AEvent) {
  // Forgetting an object that is no longer listed does nothing, so stopping and destruction may
  // both call this.
  if (gDelayedEvents) std::erase(*gDelayedEvents, AEvent);
}
}  // namespace

TNCLDelayedEvent::TNCLDelayedEvent(void* AIdent) : TWinControl(nullptr), fIdent(AIdent) { SetVisible(false); }

TNCLDelayedEvent::~TNCLDelayedEvent() = default;

void TNCLDelayedEvent::BeforeDestruction() {
  // Whichever way the object is freed, it leaves the list first; otherwise later lookups would
  // reach a dead object, and the loop in FinalizeNCLFunc would not end.
  ForgetDelayedEvent(this);
  fIdent = nullptr;
  fEvent = {};
  inherited::BeforeDestruction();
}

// Returns true when the caller should leave now because the call was postponed, false when it
// should do its work. The handler is thus entered twice: first with the real sender, then with
// this object as sender, which is swapped back for the stored one.
bool TNCLDelayedEvent::DelayEvent(const TNotifyEvent& AEvent, TObject*& ASender) {
  if (ASender == this) {
    ASender = fSender;
    return false;
  }
  // Further calls are swallowed and the first event and sender are kept. This lasts until
  // StopEvent, as delivering the message does not clear the flag.
  if (fStarted) return true;
  fEvent = AEvent;
  fSender = ASender;
  fStarted = true;
  PostMessage(Handle(), WM_NCLDELAYEDEVENT, 0, 0);
  return true;
}

// No messages are pumped here: the caller may be inside the handler that the pending message
// brought, and a pump there would run other clicks under it.
void TNCLDelayedEvent::StopEvent() { fStarted = false; }

void TNCLDelayedEvent::WndProc(TMessage& msg) {
  if (msg.Msg == WM_NCLDELAYEDEVENT) {
    // May free this object: nothing of it is touched afterwards.
    HandleDelayed();
    return;
  }
  inherited::WndProc(msg);
}

void TNCLDelayedEvent::HandleDelayed() {
  // A stopped call is dropped.
  if (!fStarted || !fEvent) return;
  // A copy, because destroying the object clears fEvent, which must not happen to the callable
  // while it runs.
  const TNotifyEvent event = fEvent;
  ++fHandling;
  // Carries out a release that StopDelayedEvent put off while the handler was running, also when
  // the handler throws.
  TScopeExit atEnd([&] {
    if (--fHandling == 0 && fFreeWhenDone) FreeObj(this);
  });
  // Passing this object as the sender is how DelayEvent recognises the second entry.
  event(this);
}

// Meant for the start of a handler, which returns at once on true. AIdent ties the two entries
// together, so the handler has to pass the same value both times and hand it to StopDelayedEvent
// when finished.
bool DelayEventFor(const TNotifyEvent& AEvent, TObject*& ASender, void* AIdent) {
  TNCLDelayedEvent* obj = FindDelayedEvent(AIdent);
  if (!obj) {
    // The application's window hosts it: nothing else frees it under a running handler, as a
    // closing main form would free its children.
    TOwned<TNCLDelayedEvent> made = NewOwned<TNCLDelayedEvent>(AIdent);
    // The control needs a parent window before its handle can be created, and DelayEvent posts to
    // that handle.
    made->SetParentWindow(Application()->Handle());
    if (!gDelayedEvents) gDelayedEvents = new std::vector<TNCLDelayedEvent*>;
    gDelayedEvents->push_back(made.get());
    // Ownership is given up only once the object is listed; an exception before that frees it.
    // From here StopDelayedEvent or FinalizeNCLFunc has to free it.
    obj = made.release();
  }
  return obj->DelayEvent(AEvent, ASender);
}

void StopDelayedEvent(void* AIdent) {
  TNCLDelayedEvent* obj = FindDelayedEvent(AIdent);
  if (!obj) return;
  // Clearing the flag makes a message still in the queue harmless. Leaving the list at once lets
  // the next DelayEventFor with this identity make a new object, even while the old one is
  // finishing its handler.
  obj->StopEvent();
  ForgetDelayedEvent(obj);
  // Usually called from inside the handler, where freeing at once would destroy the object under
  // its own running method; HandleDelayed then frees it on the way out.
  if (obj->fHandling > 0)
    obj->fFreeWhenDone = true;
  else
    FreeObj(obj);
}

void InitializeNCLFunc() {}

void FinalizeNCLFunc() {
  if (gDelayedEvents) {
    while (!gDelayedEvents->empty()) FreeObj(gDelayedEvents->back());
    delete gDelayedEvents;
    gDelayedEvents = nullptr;
  }
  gTabSheetColorValid = false;
}
