// The control library's small shared services: rectangle arithmetic and popup placement,
// styled text measuring and the tab-sheet colour, colour arithmetic, text drawn twice for a
// crisper look on styled backgrounds, and handlers deferred to a posted message.
// Main (GUI) thread only.
#pragma once

#include <vector>

#include "controls/iOstrelStylesACeManager.h"
#include "sys/vcl/ctl/Controls.h"
#include "sys/vcl/style/Themes.h"

class TNVclPageControl;

class NCLRect {
 public:
  NCLRect() = delete;
  static Integer Height(const TRect& R) { return R.Bottom - R.Top; }
  static Integer Width(const TRect& R) { return R.Right - R.Left; }
  static TRect Grow(const TRect& R, Integer Delta);
  static TRect RelativeMove(const TRect& R, Integer DX, Integer DY);
  static TRect MoveBy(const TRect& R, Integer DeltaX, Integer DeltaY) { return RelativeMove(R, DeltaX, DeltaY); }
  static TRect MoveBy(const TRect& R, const TPoint& Delta) { return RelativeMove(R, Delta.X, Delta.Y); }
  static TRect MoveByHorz(const TRect& R, Integer DeltaX) { return RelativeMove(R, DeltaX, 0); }
  static TRect MoveByVert(const TRect& R, Integer DeltaY) { return RelativeMove(R, 0, DeltaY); }
  static TPoint MoveBy(const TPoint& P, Integer DeltaX, Integer DeltaY) { return {P.X + DeltaX, P.Y + DeltaY}; }
  static TPoint MoveByHorz(const TPoint& P, Integer DeltaX) { return {P.X + DeltaX, P.Y}; }
  static TPoint MoveByVert(const TPoint& P, Integer DeltaY) { return {P.X, P.Y + DeltaY}; }
  // Left (and top) at the coordinate, size kept.
  static TRect MoveTo(const TRect& R, Integer X, Integer Y);
  static TRect MoveHorz(const TRect& R, Integer X) { return MoveTo(R, X, R.Top); }
  static TRect MoveVert(const TRect& R, Integer Y) { return MoveTo(R, R.Left, Y); }
  static TRect SetRect(Integer Left, Integer Top, Integer Right, Integer Bottom) { return {Left, Top, Right, Bottom}; }
  static TRect SetPoint(const TPoint& TopLeft, const TPoint& BottomRight) {
    return {TopLeft.X, TopLeft.Y, BottomRight.X, BottomRight.Y};
  }
  static TPoint SetPoint(Integer X, Integer Y) { return {X, Y}; }
  static TRect Bounds(Integer aLeft, Integer aTop, Integer aWidth, Integer aHeight) {
    return {aLeft, aTop, aLeft + aWidth, aTop + aHeight};
  }
  static TPoint NullPoint() { return {}; }
  static TPoint NullPoint(TPoint& P) { return P = TPoint{}; }
  static TRect Null() { return {}; }
  // P2 minus P1.
  static TPoint Shift(const TPoint& P1, const TPoint& P2) { return {P2.X - P1.X, P2.Y - P1.Y}; }
  // Strictly inside: a point on an edge does not count.
  static bool Point(const TRect& R, const TPoint& P);
  // R1 within R2, edges included.
  static bool Include(const TRect& R1, const TRect& R2);
  // The null rectangle when the overlap is not valid; rectangles that only touch give one of
  // width or height 0.
  static TRect Intersection(const TRect& R1, const TRect& R2);
  static bool IsIntersection(const TRect& R1, const TRect& R2) { return !IsNull(Intersection(R1, R2)); }
  static bool IsValid(const TRect& R) { return R.Right >= R.Left && R.Bottom >= R.Top; }
  static bool sAreValid(const std::vector<TRect>& Arr);
  static bool IsNull(const TRect& R) { return R == TRect{}; }
  static bool IsNullSize(const TRect& R) { return Width(R) == 0 && Height(R) == 0; }
  static bool IsSquare(const TRect& R) { return Width(R) == Height(R); }
  static bool Compare(const TRect& R1, const TRect& R2) { return R1 == R2; }
  static TPoint CentralPoint(const TRect& R) { return {R.Left + Width(R) / 2, R.Top + Height(R) / 2}; }
  // The bounds in screen coordinates, through the control's parent.
  static TRect AbsoluteBoundsRect(TControl* AControl);
  // The work area of the active form's monitor; without an active form, the primary one's.
  static TRect GetScreenBounds();
  static TRect GetScreenBounds(Integer AMonitorIndex);
  static TPoint GetMonitorLeftTopPoint();
  static TPoint GetPrimaryMonitorZeroPoint();
  static bool IsRectInAnyMonitor(const TRect& R);
  // The top-left corner for a window of AWidth x AHeight beside AControlRect (screen
  // coordinates) that keeps it on one monitor; the centre of the screen bounds when no place
  // fits or the rectangle is null. AShifted: relative to the active form's monitor.
  static TPoint GetHappyPosition(const TRect& AControlRect, Integer AWidth, Integer AHeight, bool AShifted);
};

class CFxTheme {
 public:
  CFxTheme() = delete;
  // The height of "Wg" in one line under the element; style services must be enabled.
  static Integer TextHeight(HDC AHandle, TThemedElement AElement, const TThemedElementDetails& ADetails);
  static Integer TextHeightEx(HDC AHandle, TThemedElement AElement, const TThemedElementDetails& ADetails,
                              const String& AText, TTextFormat ATextFlags, const TRect* ABoundingRect = nullptr);
  // The style's text extent on hdc with the DC's font; the theme is the element of a class
  // (teButton for buttons) and dwTextFlags are DT_ flags. S_OK or E_FAIL.
  static HRESULT GetThemeTextExtent(TThemedElement hTheme, HDC hdc, Integer iPartId, Integer iStateId,
                                    const String& AText, UINT dwTextFlags, const TRect* pBoundingRect,
                                    TRect& pExtentRect);
  // The colour of the style's tab body, cached until ResetTabSheetColor.
  static TColor GetTabSheetColor();
  static void ResetTabSheetColor();
  // Some ancestor is a tab sheet whose tab is visible.
  static bool CheckTabSheetParent(TControl* AControl);
  // Under the system style the tab captions get two trailing no-break spaces of room;
  // otherwise those are taken away again.
  static void UpdateTabsCaption(IPmOstrelStyleManagerACe* AStylesManager, TNVclPageControl* APageControl);
};

class CFxColor {
 public:
  CFxColor() = delete;
  // Note the order: red, blue, green. No system-colour translation.
  static void DecodeColor(TColor AColor, Integer& ARed, Integer& ABlue, Integer& AGreen);
  // Each channel clamped to 0..255.
  static TColor EncodeColor(Integer ARed, Integer ABlue, Integer AGreen);
  // APercent is AColor1's share.
  static TColor BlendColors(TColor AColor1, TColor AColor2, Integer APercent);
  // Hue as a fraction of a full turn; all three 0..1.
  static void ConvertRGB2HSL(Integer ARed, Integer AGreen, Integer ABlue, double& AHue, double& ASaturation,
                             double& ALuminance);
  static void ConvertHSL2RGB(double AHue, double ASaturation, double ALuminance, Integer& ARed, Integer& AGreen,
                             Integer& ABlue);
  static TColor FontColorForBackColor(TColor AColor);
  static TColor GetVisibleContrastColor(TColor ABackGroundColor);
  // The element colour of the name (any case); scEdit for any other text.
  static TStyleColor StringToStyleColor(const String& AColorStr);
};

// Text drawn a second time, a lighter shade one pixel aside, before the text itself.
class CFxCanvas {
 public:
  CFxCanvas() = delete;
  static void TextOutCondens(TCanvas* ACanvas, Integer AX, Integer AY, const String& AText);
  static void TextRectCondens(TCanvas* ACanvas, const TRect& ARect, const String& AText, TTextFormat ATextFormat);
  static void AngleTextOutCondens(TCanvas* ACanvas, Integer AAngle, Integer AX, Integer AY, const String& AText);
};

// The message that brings a deferred handler back.
constexpr UINT WM_NCLDELAYEDEVENT = 1935;

// Defers a notify event to a message posted to its own window, so that a click handler runs
// after the message that caused it, and only once at a time.
class TNCLDelayedEvent : public TWinControl {
  PM_CLASS(TNCLDelayedEvent, TWinControl)
 public:
  explicit TNCLDelayedEvent(void* AIdent = nullptr);
  ~TNCLDelayedEvent() override;
  void BeforeDestruction() override;
  // False when ASender is this object (the deferred call has come back; ASender becomes the
  // stored sender); else True: posted, or swallowed while a call is pending.
  bool DelayEvent(const TNotifyEvent& AEvent, TObject*& ASender);
  // Forgets the pending call; a message already posted is dropped when it arrives.
  void StopEvent();
  void* Ident() const { return fIdent; }
  bool Started() const { return fStarted; }
  void WndProc(TMessage& msg) override;

 private:
  friend void StopDelayedEvent(void* AIdent);
  void HandleDelayed();
  TNotifyEvent fEvent;
  TObject* fSender = nullptr;
  bool fStarted = false;
  void* fIdent = nullptr;
  // Nesting of the 1935 handler, and a free asked for while it runs.
  Integer fHandling = 0;
  bool fFreeWhenDone = false;
};

// The delayed-event object of AIdent (made on first use) defers AEvent; see DelayEvent.
bool DelayEventFor(const TNotifyEvent& AEvent, TObject*& ASender, void* AIdent);
// Stops and frees AIdent's object (after its running handler returns); pumps no messages.
void StopDelayedEvent(void* AIdent);

void InitializeNCLFunc();
void FinalizeNCLFunc();
