#include "sys/vcl/style/StyleHooks.h"

#include "sys/system/MessageMap.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/win/NativeClasses.h"

PM_CLASS_IMPL(TStyleHook)

TStyleHook::TStyleHook() : fBrush(new TBrush), fCanvas(new TCanvas) {}

TStyleHook::~TStyleHook() {
  delete fCanvas;
  delete fBrush;
}

void TStyleHook::Attach(TWinControl* control) {
  fControl = control;
  UpdateColors();
}

void TStyleHook::UpdateColors() {
  TCustomStyleServices* s = StyleServices();
  fBrush->SetColor(s->GetSystemColor(clBtnFace));
  FontColor = s->GetStyleFontColor(sfWindowTextNormal);
}

bool TStyleHook::Allows(TStyleElements part) const { return fControl && (fControl->StyleElements() & part); }

void TStyleHook::OnCanvas(HDC dc, void (TStyleHook::*what)(TCanvas*)) {
  fCanvas->SetHandle(dc);
  if (fControl) fCanvas->Font()->Assign(fControl->Font());
  try {
    (this->*what)(fCanvas);
  } catch (...) {
    fCanvas->SetHandle(nullptr);
    throw;
  }
  fCanvas->SetHandle(nullptr);
}

void TStyleHook::DoPaint(HDC dc, bool erase) {
  if (!DoubleBuffered) {
    if (erase) OnCanvas(dc, &TStyleHook::PaintBackground);
    return OnCanvas(dc, &TStyleHook::Paint);
  }
  // Off screen first, then one copy: the background never shows alone.
  TRect rc;
  ::GetClientRect(Handle(), &rc);
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap32(rc.Width(), rc.Height());
  SelectObject(mem, bmp);
  try {
    OnCanvas(mem, &TStyleHook::PaintBackground);
    OnCanvas(mem, &TStyleHook::Paint);
    BitBlt(dc, 0, 0, rc.Width(), rc.Height(), mem, 0, 0, SRCCOPY);
  } catch (...) {
    DeleteDC(mem);
    DeleteObject(bmp);
    throw;
  }
  DeleteDC(mem);
  DeleteObject(bmp);
}

// WM_PAINT, WM_ERASEBKGND, WM_NCPAINT and the colour messages, when the switches and the
// control's StyleElements give them to the hook.
bool TStyleHook::PaintMessage(TMessage& msg) {
  HWND h = Handle();
  switch (msg.Msg) {
    case WM_PAINT: {
      if (!OverridePaint || !Allows(seClient) || !h) return false;
      if (msg.WParam) {
        DoPaint(reinterpret_cast<HDC>(msg.WParam), false);
      } else {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        try {
          DoPaint(dc, false);
        } catch (...) {
          EndPaint(h, &ps);
          throw;
        }
        EndPaint(h, &ps);
      }
      msg.Result = 0;
      return true;
    }
    case WM_ERASEBKGND:
      if (!OverrideEraseBkgnd || !Allows(seClient) || !msg.WParam) return false;
      // A double-buffered hook paints its background with the rest.
      if (!(DoubleBuffered && OverridePaint)) OnCanvas(reinterpret_cast<HDC>(msg.WParam), &TStyleHook::PaintBackground);
      msg.Result = 1;
      return true;
    case WM_NCPAINT: {
      if (!OverridePaintNC || !Allows(seBorder) || !h) return false;
      TRect wr, cr;
      GetWindowRect(h, &wr);
      ::GetClientRect(h, &cr);
      TPoint org{0, 0};
      ClientToScreen(h, &org);
      Integer dx = org.X - wr.Left, dy = org.Y - wr.Top;
      HDC dc = GetWindowDC(h);
      ExcludeClipRect(dc, dx, dy, dx + cr.Width(), dy + cr.Height());
      try {
        OnCanvas(dc, &TStyleHook::PaintNC);
      } catch (...) {
        ReleaseDC(h, dc);
        throw;
      }
      ReleaseDC(h, dc);
      msg.Result = 0;
      return true;
    }
    default:
      break;
  }
  UINT m = msg.Msg >= CN_BASE ? msg.Msg - CN_BASE : msg.Msg;
  if (m < WM_CTLCOLOREDIT || m > WM_CTLCOLORSTATIC || !msg.WParam) return false;
  if (!Allows(seClient) && !Allows(seFont)) return false;
  HDC dc = reinterpret_cast<HDC>(msg.WParam);
  if (Allows(seFont)) SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(FontColor)));
  SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(fBrush->Color())));
  msg.Result = reinterpret_cast<LRESULT>(fBrush->Handle());
  return true;
}

void TStyleHook::Paint(TCanvas* canvas) {
  if (!fControl) return;
  TRect r;
  ::GetClientRect(Handle(), &r);
  DrawControlText(canvas, StyleServices()->GetElementDetails(tpPanelBackground), fControl->Text(), r,
                  TextFormat({tfLeft, tfVerticalCenter, tfSingleLine}));
}

void TStyleHook::PaintBackground(TCanvas* canvas) {
  TRect r;
  ::GetClientRect(Handle(), &r);
  canvas->Brush()->Assign(fBrush);
  canvas->FillRect(r);
}

void TStyleHook::PaintNC(TCanvas* canvas) { StyleServices()->PaintBorder(fControl, true, canvas->Handle()); }

void TStyleHook::DrawControlText(TCanvas* canvas, const TThemedElementDetails& details, const String& text, TRect& r,
                                 TTextFormat flags) {
  TColor color = fControl && !fControl->Enabled() ? StyleServices()->GetStyleFontColor(sfWindowTextDisabled) : FontColor;
  canvas->Brush()->SetStyle(bsClear);
  StyleServices()->DrawText(canvas->Handle(), details, text, r, flags, color);
}

HWND TStyleHook::Handle() const { return fControl && fControl->HandleAllocated() ? fControl->Handle() : 0; }

bool TStyleHook::HandleMessage(TMessage& msg) {
  Handled = false;
  if (PaintMessage(msg)) return Handled = true;
  WndProc(msg);
  return Handled;
}

void TStyleHook::WndProc(TMessage& msg) { Dispatch(&msg); }

// What no handler of the hook took stays the control's.
void TStyleHook::DefaultHandler(void*) { Handled = false; }

void TStyleHook::CallDefaultProc(TMessage& msg) {
  if (!fControl) return;
  fControl->fStyleHookBypass = true;
  fControl->WindowProc()(msg);
  fControl->fStyleHookBypass = false;
}

void TStyleHook::Invalidate() {
  if (HWND h = Handle()) InvalidateRect(h, nullptr, false);
}

void TStyleHook::InvalidateNC() {
  if (HWND h = Handle()) SendMessage(h, WM_NCPAINT, 1, 0);
}

TStyleHook* StyleHookOf(TWinControl* control) { return control ? control->fStyleHook : nullptr; }

void TWinControl::DropStyleHook() {
  TStyleHook* hook = fStyleHook;
  fStyleHook = nullptr;
  fStyleHookGen = 0;
  if (hook) {
    hook->fControl = nullptr;
    if (hook->fRunning > 0) hook->fDropPending = true;
    else delete hook;
  }
}

bool TWinControl::OfferStyleHook(TMessage& msg) {
  if (fStyleHookBypass) {
    fStyleHookBypass = false;
    return false;
  }
  if (msg.Msg == CM_STYLECHANGED) {
    DropStyleHook();
    return false;
  }
  uint32_t gen = StyleHookGeneration();
  if (fStyleHookGen != gen) {
    // The registry changed (or was never asked): find the hook class again.
    fStyleHookGen = gen;
    std::vector<TStyleHookClass> classes = TCustomStyleEngine::StyleHooks(ClassType());
    TClass want = classes.empty() ? nullptr : classes.front();
    if (fStyleHook && fStyleHook->ClassType() != want) {
      DropStyleHook();
      fStyleHookGen = gen;
    }
  }
  if (!fStyleHook) {
    if (!fHandle || fStyleElements == 0 || !TStyleManager::IsCustomStyleActive()) return false;
    std::vector<TStyleHookClass> classes = TCustomStyleEngine::StyleHooks(ClassType());
    if (classes.empty()) return false;
    auto* hook = dynamic_cast<TStyleHook*>(classes.front()->Create());
    if (!hook) return false;
    hook->Attach(this);
    fStyleHook = hook;
  } else if (fStyleElements == 0 || !TStyleManager::IsCustomStyleActive()) {
    return false;
  }
  TStyleHook* hook = fStyleHook;
  ++hook->fRunning;
  bool handled = false;
  try {
    handled = hook->HandleMessage(msg);
  } catch (...) {
    if (--hook->fRunning == 0 && hook->fDropPending) delete hook;
    throw;
  }
  if (--hook->fRunning == 0 && hook->fDropPending) delete hook;
  return handled;
}

void TControl::SetStyleElements(TStyleElements value) {
  if (value == fStyleElements) return;
  fStyleElements = value;
  Perform(CM_STYLECHANGED, 0, 0);
}

// --- Mouse tracking ---

PM_CLASS_IMPL(TMouseTrackControlStyleHook)

bool TMouseTrackControlStyleHook::HandleMessage(TMessage& msg) {
  // The layer's enter/leave notices also reach the parents (LParam: the control it is about).
  bool mine = !msg.LParam || msg.LParam == reinterpret_cast<LPARAM>(fControl);
  bool enter = (msg.Msg == CM_MOUSEENTER && mine) || msg.Msg == WM_MOUSEMOVE;
  bool leave = (msg.Msg == CM_MOUSELEAVE && mine) || msg.Msg == WM_MOUSELEAVE;
  if (enter && !fMouseInControl) {
    fMouseInControl = true;
    MouseEnter();
  } else if (leave && fMouseInControl) {
    fMouseInControl = false;
    MouseLeave();
  }
  return TStyleHook::HandleMessage(msg);
}

void TMouseTrackControlStyleHook::MouseEnter() { Invalidate(); }

void TMouseTrackControlStyleHook::MouseLeave() { Invalidate(); }

// --- Edits ---

PM_CLASS_IMPL(TEditStyleHook)

TEditStyleHook::TEditStyleHook() { OverridePaintNC = true; }

void TEditStyleHook::UpdateColors() {
  TCustomStyleServices* s = StyleServices();
  bool enabled = !fControl || fControl->Enabled();
  Brush()->SetColor(s->GetStyleColor(enabled ? scEdit : scEditDisabled));
  FontColor = s->GetStyleFontColor(enabled ? sfEditBoxTextNormal : sfEditBoxTextDisabled);
}

bool TEditStyleHook::HandleMessage(TMessage& msg) {
  switch (msg.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateNC();
      break;
    case CM_ENABLEDCHANGED:
      UpdateColors();
      InvalidateNC();
      break;
    default:
      break;
  }
  return TMouseTrackControlStyleHook::HandleMessage(msg);
}

TThemedElementDetails TEditStyleHook::BorderDetails() {
  TCustomStyleServices* s = StyleServices();
  if (!fControl || !fControl->Enabled()) return s->GetElementDetails(teEditBorderNoScrollDisabled);
  if (Handle() && GetFocus() == Handle()) return s->GetElementDetails(teEditBorderNoScrollFocused);
  return s->GetElementDetails(MouseInControl() ? teEditBorderNoScrollHot : teEditBorderNoScrollNormal);
}

void TEditStyleHook::PaintNC(TCanvas* canvas) {
  TRect wr;
  GetWindowRect(Handle(), &wr);
  // The client area is clipped away: only the frame shows.
  StyleServices()->DrawElement(canvas->Handle(), BorderDetails(), Rect(0, 0, wr.Width(), wr.Height()));
}

PM_CLASS_IMPL(TMemoStyleHook)

void TMemoStyleHook::PaintNC(TCanvas* canvas) {
  TEditStyleHook::PaintNC(canvas);
  Cardinal style = static_cast<Cardinal>(GetWindowLong(Handle(), GWL_STYLE));
  if ((style & WS_HSCROLL) && (style & WS_VSCROLL)) StyleServices()->PaintBorder(fControl, true, canvas->Handle());
}

// --- Check boxes and radio buttons ---

PM_CLASS_IMPL(TCheckBoxStyleHook)

TCheckBoxStyleHook::TCheckBoxStyleHook() { OverridePaint = OverrideEraseBkgnd = true; }

bool TCheckBoxStyleHook::HandleMessage(TMessage& msg) {
  bool was = fPressed;
  if (msg.Msg == WM_LBUTTONDOWN || msg.Msg == WM_LBUTTONDBLCLK) fPressed = true;
  else if (msg.Msg == WM_LBUTTONUP || msg.Msg == WM_CAPTURECHANGED || msg.Msg == WM_KILLFOCUS) fPressed = false;
  if (was != fPressed) Invalidate();
  if (msg.Msg == BM_SETCHECK || msg.Msg == CM_ENABLEDCHANGED) Invalidate();
  return TMouseTrackControlStyleHook::HandleMessage(msg);
}

Integer TCheckBoxStyleHook::StateIndex() {
  if (!fControl || !fControl->Enabled()) return 3;
  if (fPressed) return 2;
  return MouseInControl() ? 1 : 0;
}

namespace {
Integer CheckState(HWND h) { return h ? static_cast<Integer>(SendMessage(h, BM_GETCHECK, 0, 0)) : BST_UNCHECKED; }
}  // namespace

TThemedElementDetails TCheckBoxStyleHook::CheckDetails() {
  static const TThemedButton table[3][4] = {
      {tbCheckBoxUncheckedNormal, tbCheckBoxUncheckedHot, tbCheckBoxUncheckedPressed, tbCheckBoxUncheckedDisabled},
      {tbCheckBoxCheckedNormal, tbCheckBoxCheckedHot, tbCheckBoxCheckedPressed, tbCheckBoxCheckedDisabled},
      {tbCheckBoxMixedNormal, tbCheckBoxMixedHot, tbCheckBoxMixedPressed, tbCheckBoxMixedDisabled}};
  Integer check = CheckState(Handle());
  if (check < BST_UNCHECKED || check > BST_INDETERMINATE) check = BST_UNCHECKED;
  return StyleServices()->GetElementDetails(table[check][StateIndex()]);
}

void TCheckBoxStyleHook::PaintBackground(TCanvas* canvas) {
  if (!StyleServices()->DrawParentBackground(Handle(), canvas->Handle(), nullptr, false)) TStyleHook::PaintBackground(canvas);
}

void TCheckBoxStyleHook::Paint(TCanvas* canvas) {
  TRect r;
  ::GetClientRect(Handle(), &r);
  TThemedElementDetails d = CheckDetails();
  TSize box{13, 13};
  StyleServices()->GetElementSize(canvas->Handle(), d, esActual, box);
  Integer top = r.Top + (r.Height() - box.cy) / 2;
  StyleServices()->DrawElement(canvas->Handle(), d, Rect(r.Left, top, r.Left + box.cx, top + box.cy));
  TRect text = Rect(r.Left + box.cx + 4, r.Top, r.Right, r.Bottom);
  DrawControlText(canvas, d, fControl ? fControl->Text() : String(), text,
                  TextFormat({tfLeft, tfVerticalCenter, tfSingleLine}));
}

PM_CLASS_IMPL(TRadioButtonStyleHook)

TThemedElementDetails TRadioButtonStyleHook::CheckDetails() {
  static const TThemedButton table[2][4] = {{tbRadioButtonUncheckedNormal, tbRadioButtonUncheckedHot,
                                             tbRadioButtonUncheckedPressed, tbRadioButtonUncheckedDisabled},
                                            {tbRadioButtonCheckedNormal, tbRadioButtonCheckedHot,
                                             tbRadioButtonCheckedPressed, tbRadioButtonCheckedDisabled}};
  return StyleServices()->GetElementDetails(table[CheckState(Handle()) == BST_CHECKED ? 1 : 0][StateIndex()]);
}

// --- Group boxes ---

PM_CLASS_IMPL(TGroupBoxStyleHook)

TGroupBoxStyleHook::TGroupBoxStyleHook() { OverridePaint = OverrideEraseBkgnd = true; }

TRect TGroupBoxStyleHook::GetCaptionRect(TCanvas* canvas) {
  String text = fControl ? fControl->Text() : String();
  if (text.empty()) return Rect(0, 0, 0, 0);
  TSize size = canvas->TextExtent(text);
  TRect r;
  ::GetClientRect(Handle(), &r);
  return Rect(8, 0, std::min<Integer>(8 + size.cx + 4, r.Right), size.cy);
}

void TGroupBoxStyleHook::PaintBackground(TCanvas* canvas) {
  if (!StyleServices()->DrawParentBackground(Handle(), canvas->Handle(), nullptr, false)) TStyleHook::PaintBackground(canvas);
}

void TGroupBoxStyleHook::Paint(TCanvas* canvas) {
  TRect r;
  ::GetClientRect(Handle(), &r);
  TRect caption = GetCaptionRect(canvas);
  TCustomStyleServices* s = StyleServices();
  TThemedElementDetails d =
      s->GetElementDetails(fControl && fControl->Enabled() ? tbGroupBoxNormal : tbGroupBoxDisabled);
  // The frame runs through the caption's middle; the caption cuts it.
  Integer saved = SaveDC(canvas->Handle());
  if (caption.Width() > 0) ExcludeClipRect(canvas->Handle(), caption.Left, caption.Top, caption.Right, caption.Bottom);
  s->DrawElement(canvas->Handle(), d, Rect(r.Left, r.Top + caption.Height() / 2, r.Right, r.Bottom));
  RestoreDC(canvas->Handle(), saved);
  if (caption.Width() > 0) {
    TRect t = Rect(caption.Left + 2, caption.Top, caption.Right, caption.Bottom);
    DrawControlText(canvas, d, fControl->Text(), t, TextFormat({tfLeft, tfSingleLine}));
  }
}
