/*
 * Draws and measures the non-client frame of styled forms and decides when that frame must be
 * repainted. Messages enter through HandleMessage, which settles a few itself and passes the rest
 * to HookWndProc, where some trigger a repaint before the inherited handling. GetBorderSize
 * supplies the frame's measures and also the caption height that PaintNC uses for its bitmap.
 * PaintNC departs from the inherited drawing only for a TNCLForm that suppresses its icon and
 * title.
 */
#include "editors/uNCLFormStyleHook.h"

#include <cmath>

#include "editors/uHelperTFormStyleHook.h"
#include "editors/uNCLForm.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/gfx/Pictures.h"

PM_CLASS_IMPL(TNCLFormStyleHook)

namespace {
// Where the caption's background colour is sampled, at 96 DPI.
constexpr Integer kSampleAt = 7;
// The frame strips painted over in that colour.
constexpr Integer kStrip = 6;

bool StyleAvailable(TCustomStyleServices* s) { return s && s->Available(); }
}  // namespace

TNCLFormStyleHook::~TNCLFormStyleHook() { FreeMainMenuBarHook(); }

void TNCLFormStyleHook::FreeMainMenuBarHook() { TFormStyleHookHelper::FreeMainMenuBarHook(this); }

void TNCLFormStyleHook::HookWndProc(TMessage& msg) {
  auto* form = dynamic_cast<TCustomForm*>(fControl);
  const TWindowState state = form ? form->WindowState() : wsNormal;
  // A normal window repaints its frame as the mouse moves over it, a maximized one on system
  // commands and frame clicks. A control that is not a form counts as normal.
  const bool repaint = (state == wsNormal && (msg.Msg == WM_NCHITTEST || msg.Msg == WM_NCMOUSEMOVE)) ||
                       (state == wsMaximized && (msg.Msg == WM_SYSCOMMAND || msg.Msg == WM_NCLBUTTONDOWN));
  if (repaint) {
    InvalidateNC();
    Handled = false;
  }
  inherited::HandleMessage(msg);
}

// WindowState reports such a window only as minimized; the placement flags tell that it will come
// back maximized, so GetBorderSize can measure it like a maximized one.
bool TNCLFormStyleHook::RestoresToMaximized() {
  auto* form = dynamic_cast<TCustomForm*>(fControl);
  if (!form || form->WindowState() != wsMinimized || !form->HandleAllocated()) return false;
  WINDOWPLACEMENT placement;
  return GetWindowPlacement(form->Handle(), &placement) && (placement.flags & WPF_RESTORETOMAXIMIZED);
}

bool TNCLFormStyleHook::HandleMessage(TMessage& msg) {
  auto* form = dynamic_cast<TCustomForm*>(fControl);
  switch (msg.Msg) {
    case WM_NCACTIVATE:
      // Cleared first because without an available style the hook is skipped and the message must
      // go on to default handling.
      Handled = false;
      if (StyleAvailable(StyleServices())) HookWndProc(msg);
      return Handled;
    // The tested bit is bit 29 of LParam, which Windows sets in character messages while Alt is
    // held.
    case CM_DIALOGCHAR:
      // Only Alt opens the bar's accelerators; a plain key stays the form's.
      if (!(msg.LParam & 0x20000000)) return Handled = false;
      break;
    case WM_NCCALCSIZE: {
      TMainMenu* menu = form ? form->Menu() : nullptr;
      // The menu bar hook goes before the frame is calculated when the form has no menu bar of its
      // own to show: an MDI child, no menu, or an empty one.
      if (!form || form->FormStyle() == fsMDIChild || !menu || menu->Items()->Count() == 0) FreeMainMenuBarHook();
      break;
    }
    case WM_SIZE:
      // A module inside a host has no main form: an iconic window keeps its frame as it is.
      if (form && form->WindowState() == wsMinimized && !Application()->MainForm()) return Handled = false;
      break;
    case WM_SETTEXT:
      // The default procedure stores the new text first, so that the repaint draws it. Reporting
      // the message as handled keeps it from being processed twice.
      CallDefaultProc(msg);
      if (!form || !(form->FormState() & fsShowing)) InvalidateNC();
      return Handled = true;
    default:
      break;
  }
  HookWndProc(msg);
  return Handled;
}

TRect TNCLFormStyleHook::GetBorderSize() {
  auto* form = dynamic_cast<TCustomForm*>(fControl);
  TCustomStyleServices* s = StyleServices();
  if (!form || form->BorderStyle() == bsNone || !StyleAvailable(s)) return TRect{};
  // The layer's frame, for any side the style gives no element size for.
  const TRect base = inherited::GetBorderSize();
  const bool tool = form->BorderStyle() == bsToolWindow || form->BorderStyle() == bsSizeToolWin;
  const Integer dpi = form->PixelsPerInch();
  auto size = [&](TThemedWindow part, HDC dc, bool height, Integer fallback) {
    TSize sz{};
    if (!s->GetElementSize(dc, s->GetElementDetails(part), esActual, sz)) return fallback;
    const Integer v = height ? sz.cy : sz.cx;
    // A failed query and a zero size both end in the inherited measure, so a side does not vanish
    // because the style lacks the element.
    return v > 0 ? v : fallback;
  };
  TRect r;
  r.Top = size(tool ? twSmallCaptionActive : twCaptionActive, nullptr, true, base.Top);
  // A style height is scaled from 96 DPI, so 30 becomes 45 at 144 DPI. A height equal to the
  // inherited one is left unscaled.
  if (r.Top != base.Top && dpi != 96) r.Top = MulDiv(r.Top, dpi, 96);
  r.Left = size(tool ? twSmallFrameLeftActive : twFrameLeftActive, nullptr, false, base.Left);
  r.Right = size(tool ? twSmallFrameRightActive : twFrameRightActive, nullptr, false, base.Right);
  r.Bottom = size(tool ? twSmallFrameBottomActive : twFrameBottomActive, nullptr, true, base.Bottom);
  // Cleared before the early return, or a restored window would keep the offsets of its maximized
  // state.
  TFormStyleHookHelper::SetYOffset(this, 0);
  TFormStyleHookHelper::SetXOffset(this, 0);
  const bool minimized = form->WindowState() == wsMinimized;
  if ((form->ComponentState() & csDesigning) || (form->WindowState() != wsMaximized && !RestoresToMaximized()))
    return r;
  const Integer caption = GetSystemMetrics(SM_CYCAPTION);
  const bool sizeable = form->BorderStyle() == bsSizeable || form->BorderStyle() == bsSizeToolWin;
  const Integer fx = GetSystemMetrics(sizeable ? SM_CXFRAME : SM_CXDLGFRAME);
  const Integer fy = GetSystemMetrics(sizeable ? SM_CYFRAME : SM_CYDLGFRAME);
  // A maximized window needs at least the system frame on each side, even if the style's own is
  // thinner.
  r.Left = std::max(r.Left, fx);
  r.Right = std::max(r.Right, fx);
  r.Bottom = std::max(r.Bottom, fy);
  if (form->FormStyle() == fsMDIChild) {
    r.Top = fy + caption;
  } else if (minimized) {
    r.Top += fy - 1;
  } else {
    // With a caption of 30 and a system frame of 4, the top becomes 33 and the vertical offset 3.
    r.Top += fy - 1;
    TFormStyleHookHelper::SetYOffset(this, std::max(fy - 1, 0));
    TFormStyleHookHelper::SetXOffset(this, fx);
  }
  return r;
}

void TNCLFormStyleHook::PaintNC(TCanvas* canvas) {
  TCustomStyleServices* s = StyleServices();
  auto* form = dynamic_cast<TNCLForm*>(fControl);
  if (!StyleAvailable(s) || s->IsSystemStyle() || !form || !form->SuppressIconAndTitle())
    return inherited::PaintNC(canvas);
  TOwned<TBitmap> bmp{New<TBitmap>()};
  TRect wr;
  GetWindowRect(Handle(), &wr);
  // The layer keeps the frame's width, not the window's: the bitmap spans the window.
  bmp->SetSize(wr.Width(), GetBorderSize().Top);
  inherited::PaintNC(bmp->Canvas());
  // The sample point scales with the DPI and rounds to the nearest pixel: 7 at 96 DPI, 9 at 120
  // and 11 at 144.
  const Integer at = static_cast<Integer>(std::lround(kSampleAt * form->PixelsPerInch() / 96.0));
  // Read after the inherited painting and before the fills, which would overwrite the caption's
  // own colour.
  const TColor colour = bmp->Canvas()->Pixel(at, at);
  TCanvas* b = bmp->Canvas();
  b->Pen()->SetColor(colour);
  b->Brush()->SetStyle(bsSolid);
  b->Brush()->SetColor(colour);
  b->FillRect(TFormStyleHookHelper::CaptionRect(this));
  b->FillRect(TFormStyleHookHelper::SysMenuButtonRect(this));
  // The bitmap holds only the caption's height; the sides and the bottom are painted straight onto
  // the window canvas afterwards, over the copied edges.
  BitBlt(canvas->Handle(), 0, 0, bmp->Width(), bmp->Height(), b->Handle(), 0, 0, SRCCOPY);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(colour);
  const Integer w = wr.Width(), h = wr.Height();
  canvas->FillRect(Rect(0, 0, kStrip, h));
  canvas->FillRect(Rect(w - kStrip, 0, w, h));
  canvas->FillRect(Rect(0, h - kStrip, w, h));
}

void InitializeNCLFormStyleHook() { RegisterClass(TNCLFormStyleHook::StaticClass()); }

void FinalizeNCLFormStyleHook() { UnRegisterClass(TNCLFormStyleHook::StaticClass()); }
