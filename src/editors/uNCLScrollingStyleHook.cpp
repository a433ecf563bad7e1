/*
 * Paints a scrolled control's border, background and bars, and holds back thumb scrolling until
 * the mouse button is let go. HandleMessage swallows or posts the scroll codes and leaves other
 * messages to the base, whose painting steps are overridden here. Border, background and client
 * painting stay the base's work, while both bars go through DrawScroll, which composes a bar in a
 * bitmap and copies it to the window in one go. With an active log the same work runs between a
 * before and an after line, numbered by the shared counter FNumberMessage.
 */
#include "editors/uNCLScrollingStyleHook.h"

#include "appservices/uPmLogKinds.h"
#include "editors/uNCLButtonedEdit.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/win/WinApi.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TNCLScrollingStyleHook)

namespace {

constexpr const char16_t* kPrefix = u"TNCLScrollingStyleHook.";

TPmCustomLog* TraceLog() { return GridPaintMsgLog(); }

// A missing log counts as inactive. TraceEvent and TraceException use the log without a null test,
// so they may be called only after this has returned true.
bool Tracing() {
  TPmCustomLog* log = TraceLog();
  return log && log->GetActive();
}

void TraceEvent(const String& text) { TraceLog()->WriteEvent(FineToLogLevel(llSeriousText), text); }

void TraceException(const String& text, const Exception& e) {
  TraceLog()->WriteException(text, &e, FineToLogLevel(llException));
}

// The scroll code is the low word of wParam and the position the high word, so the position is
// masked off before comparing.
bool IsThumbCode(WPARAM wp) {
  UINT code = static_cast<UINT>(wp & 0xFFFF);
  return code == SB_THUMBPOSITION || code == SB_THUMBTRACK;
}

}  // namespace

// The limits themselves pass: a width of 0 or of exactly 1048576 is accepted, -1 and 1048577 are
// not. Empty rectangles therefore need a test of their own at the caller.
bool TNCLScrollingStyleHook::IsInvalidScrollRect(const TRect& r) {
  return r.Width() < 0 || r.Height() < 0 || r.Width() > kMaxScrollExtent || r.Height() > kMaxScrollExtent;
}

String TNCLScrollingStyleHook::TraceName() const { return fControl ? fControl->Name() : String(); }

// One traced step: the texts are padded or cut to the step name's 14 characters as the
// trace readers expect.
#define PM_TRACED_STEP(stepPadded, stepName, call)                                                       \
  do {                                                                                                   \
    if (!Tracing()) {                                                                                    \
      call;                                                                                              \
      break;                                                                                             \
    }                                                                                                    \
    const String tail = TraceName() + u"_" + IntToStr(FNumberMessage);                                  \
    TraceEvent(String(kPrefix) + stepPadded + u"_Before:" + tail);                                       \
    WithErrorNote([&] { call; },                                                                         \
                  [&](const Exception& e) { TraceException(String(kPrefix) + stepName + u".Exception:" + tail, e); }); \
    TraceEvent(String(kPrefix) + stepPadded + u"_After :" + tail);                                       \
  } while (false)

void TNCLScrollingStyleHook::DrawBorder(HDC dc) {
  PM_TRACED_STEP(u"DrawBorder    ", u"DrawBorder", inherited::DrawBorder(dc));
}

void TNCLScrollingStyleHook::Paint(TCanvas* canvas) {
  PM_TRACED_STEP(u"Paint         ", u"Paint", inherited::Paint(canvas));
}

void TNCLScrollingStyleHook::PaintBackground(TCanvas* canvas) {
  PM_TRACED_STEP(u"PaintBackgroun", u"PaintBackgroun", inherited::PaintBackground(canvas));
}

void TNCLScrollingStyleHook::PaintScroll(HDC dc) {
  PM_TRACED_STEP(u"PaintScroll   ", u"PaintScroll", inherited::PaintScroll(dc));
}

void TNCLScrollingStyleHook::PaintNC(TCanvas* canvas) {
  PM_TRACED_STEP(u"PaintNC       ", u"PaintNC", inherited::PaintNC(canvas));
  // The square between the two bars belongs to neither; the style names its colour.
  TRect v = VertScrollRect(), h = HorzScrollRect();
  // The corner takes its columns from the vertical bar and its rows from the horizontal one: bars
  // at 183,0,200,83 and 0,83,183,100 give 183,83,200,100.
  TRect corner = Rect(v.Left, h.Top, v.Right, h.Bottom);
  // An empty vertical rectangle leaves the corner no width and an empty horizontal one no height,
  // so nothing is filled unless both bars take up room.
  if (corner.Width() <= 0 || corner.Height() <= 0) return;
  TColor colour = HasOstrelStyleManager() ? OstrelColor(u"acl_ScrollBarBetweenColor") : clBtnFace;
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(colour);
  canvas->FillRect(corner);
}

#undef PM_TRACED_STEP

void TNCLScrollingStyleHook::DrawHorzScroll(HDC dc) { DrawScroll(dc, false); }

void TNCLScrollingStyleHook::DrawVertScroll(HDC dc) { DrawScroll(dc, true); }

// Draws one bar for both directions. The rectangle is asked for again at each stage and checked
// again each time, and a bad reading ends the drawing before anything reaches the window.
void TNCLScrollingStyleHook::DrawScroll(HDC dc, bool vert) {
  const bool trace = Tracing();
  const String prefix = trace ? String(vert ? u"TNCLScrollingStyleHook.DrawVertScroll"
                                            : u"TNCLScrollingStyleHook.DrawHorzScroll")
                              : String();
  const String tail = trace ? TraceName() + u"_" + IntToStr(FNumberMessage) : String();
  auto size = [](const TRect& r) { return u"_Width:" + IntToStr(r.Width()) + u"_Height:" + IntToStr(r.Height()); };
  auto bar = [&] { return vert ? VertScrollRect() : HorzScrollRect(); };
  // Kept outside the lambda so that the exception note below can still report the size last read.
  TRect r{};
  if (trace) TraceEvent(prefix + u"_Before:" + tail);
  // The memory DC and its bitmap go on every way out, the DC first.
  HDC mem = nullptr;
  HBITMAP bmp = nullptr;
  // Scope exits run in reverse order of declaration. The bitmap stays selected into the memory DC
  // until that DC is deleted, and DeleteObject fails on a selected bitmap, so this one has to be
  // declared first.
  TScopeExit deleteBitmap([&] {
    if (bmp) DeleteObject(bmp);
  });
  TScopeExit deleteDC([&] {
    if (mem) DeleteDC(mem);
  });
  // False where a step gives up (traced there), so that no "after" line follows.
  auto draw = [&]() -> bool {
    // No window, no DC or a bar without height is no failure: nothing is drawn, the result is true
    // and the after line is still written.
    if (Handle() && dc) {
      r = bar();
      if (r.Height() > 0) {
        if (IsInvalidScrollRect(r)) {
          if (trace) TraceEvent(prefix + u"_ExceptionA :" + tail + size(r));
          return false;
        }
        mem = CreateCompatibleDC(nullptr);
        bmp = CreateBitmap32(r.Width(), r.Height());
        if (!mem || !bmp) {
          if (trace) TraceEvent(prefix + u"_ExceptionH:" + TraceName() + u"_B.Canvas.Handle = 0");
          return false;
        }
        SelectObject(mem, bmp);
        // Lets the drawing below use window coordinates: with a bar at Left 183, x 183 lands in
        // column 0 of a bitmap that is only as large as the bar.
        SetWindowOrgEx(mem, r.Left, r.Top, nullptr);
        if (TCustomStyleServices* s = StyleServices(); s && s->Available()) {
          r = bar();
          if (IsInvalidScrollRect(r)) {
            if (trace) TraceEvent(prefix + u"_ExceptionB :" + tail + size(r));
            return false;
          }
          TRect up = vert ? VertUpButtonRect() : HorzUpButtonRect();
          TRect down = vert ? VertDownButtonRect() : HorzDownButtonRect();
          TRect slider = vert ? VertSliderRect() : HorzSliderRect();
          // The track is what lies between the two buttons: with up.Bottom 17 and down.Top 183 it
          // runs from 17 to 183. In a bar too short for both buttons it has no extent and is left
          // out.
          TRect track = vert ? Rect(r.Left, up.Bottom, r.Right, down.Top) : Rect(up.Right, r.Top, down.Left, r.Bottom);
          if (track.Height() > 0 && track.Width() > 0)
            s->DrawElement(mem, s->GetElementDetails(vert ? tsUpperTrackVertNormal : tsUpperTrackHorzNormal), track);
          if (slider.Height() > 0)
            s->DrawElement(mem, s->GetElementDetails(vert ? FVertSliderState : FHorzSliderState), slider);
          // A slider without height is not drawn, and both arrows then take their disabled look
          // whatever state the hook holds for them.
          const bool noSlider = slider.Height() <= 0;
          s->DrawElement(mem,
                         s->GetElementDetails(noSlider ? (vert ? tsArrowBtnUpDisabled : tsArrowBtnLeftDisabled)
                                                       : (vert ? FVertUpState : FHorzUpState)),
                         up);
          s->DrawElement(mem,
                         s->GetElementDetails(noSlider ? (vert ? tsArrowBtnDownDisabled : tsArrowBtnRightDisabled)
                                                       : (vert ? FVertDownState : FHorzDownState)),
                         down);
        }
        r = bar();
        if (IsInvalidScrollRect(r)) {
          if (trace) TraceEvent(prefix + u"_ExceptionV :" + tail + size(r));
          return false;
        }
        // BitBlt reads its source in logical coordinates. The origin goes back to 0,0 so that the
        // copy starts at the bitmap's first pixel and not at an offset of the bar's position.
        SetWindowOrgEx(mem, 0, 0, nullptr);
        r = bar();
        if (IsInvalidScrollRect(r)) {
          if (trace)
            TraceEvent((vert ? String(u"TNCLScrollingStyleHook.DrawVertScroll_ExceptionC :")
                             : String(u"TNCLScrollingStyleHook.DrawhorzScroll_ExceptionC :")) +
                       tail + size(r));
          return false;
        }
        BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), mem, 0, 0, SRCCOPY);
      }
    }
    return true;
  };
  const bool drawn = WithErrorNote(draw, [&](const Exception& e) {
    if (!trace) return;
    TraceException(prefix + u".Exception:" + tail, e);
    TraceEvent(prefix + u"_ExceptionX :" + tail + size(r));
  });
  if (trace && drawn) TraceEvent(prefix + u"_After :" + tail);
}

// Posts and does not send: the message waits in the queue while the button-up is still being
// handled, when HandleMessage would swallow it as a thumb code.
void TNCLScrollingStyleHook::FinishThumbDrag() {
  HWND h = Handle();
  if (!h) return;
  if (FVertSliderState == tsThumbBtnVertPressed) PostMessage(h, WM_VSCROLL, MakeWParam(SB_THUMBPOSITION, FScrollPos), 0);
  if (FHorzSliderState == tsThumbBtnHorzPressed) PostMessage(h, WM_HSCROLL, MakeWParam(SB_THUMBPOSITION, FScrollPos), 0);
}

bool TNCLScrollingStyleHook::HandleMessage(TMessage& msg) {
  auto own = [&]() -> bool {
    switch (msg.Msg) {
      case WM_HSCROLL:
      case WM_VSCROLL: {
        // Only the slider of the message's own direction counts as held. Line, page and end codes
        // are not thumb codes and go on to the base even during a drag.
        bool held = msg.Msg == WM_VSCROLL ? FVertSliderState == tsThumbBtnVertPressed
                                          : FHorzSliderState == tsThumbBtnHorzPressed;
        // The grid scrolls once, to where the thumb is let go (the posted position).
        if ((held || fReleasing) && IsThumbCode(msg.WParam)) {
          msg.Result = 0;
          return Handled = true;
        }
        break;
      }
      case WM_LBUTTONUP:
      case WM_NCLBUTTONUP: {
        // Has to come before the base handles the button-up, because it recognises the drag by the
        // slider states still being pressed.
        FinishThumbDrag();
        // Covers thumb codes that arrive when the slider state no longer reads as pressed. The
        // scope exit clears the flag even when the base throws, else later thumb codes would be
        // swallowed for good.
        fReleasing = true;
        {
          TScopeExit atEnd([&] { fReleasing = false; });
          inherited::HandleMessage(msg);
        }
        return Handled;
      }
      case CM_CHILDKEY: {
        // The control handles the key first, so the bars are then painted with the position it has
        // left. The DC is the whole window's, since a client DC would not reach bars outside the
        // client area.
        CallDefaultProc(msg);
        if (HWND h = Handle()) {
          HDC dc = GetWindowDC(h);
          TScopeExit atEnd([&] { ReleaseDC(h, dc); });
          PaintScroll(dc);
        }
        return Handled = true;
      }
      default:
        break;
    }
    return inherited::HandleMessage(msg);
  };
  if (!Tracing()) return own();
  // The number is taken before it is raised, and the fixed tail gives both lines of a message the
  // same one even when other messages are handled in between. If a message is traced as 7, a paint
  // step run directly inside it is traced as 8.
  const String tail = TraceName() + u"_" + IntToStr(FNumberMessage++);
  TPmCustomLog* log = TraceLog();
  const TPmLogLevel level = FineToLogLevel(llSeriousText);
  log->WriteWndMessage(u"TNCLScrollingStyleHook.WndProc_Before:" + tail, msg, level);
  const bool handled = WithErrorNote(own, [&](const Exception& e) {
    log->WriteWndMessage(u"TNCLScrollingStyleHook.WndProc.ExceptMessage:", msg, level);
    TraceException(u"TNCLScrollingStyleHook.WndProc.Exception:", e);
  });
  log->WriteWndMessage(u"TNCLScrollingStyleHook.WndProc_After :" + tail, msg, level);
  return handled;
}

void InitializeNCLScrollingStyleHook() { RegisterClass(TNCLScrollingStyleHook::StaticClass()); }

void FinalizeNCLScrollingStyleHook() { UnRegisterClass(TNCLScrollingStyleHook::StaticClass()); }
