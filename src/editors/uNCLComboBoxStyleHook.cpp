#include "editors/uNCLComboBoxStyleHook.h"

#include "controls/uPmImageListACe.h"
#include "editors/uNCLButtonedEdit.h"
#include "editors/uNCLComboBox.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/gfx/Pictures.h"

PM_CLASS_IMPL(TNCLCustComboBoxStyleHook)

namespace {
constexpr UINT kCtlColorFirst = 0x0132, kCtlColorLast = 0x0138;  // WM_CTLCOLORMSGBOX .. WM_CTLCOLORSTATIC
constexpr Integer kButtonWidth = 15, kButtonWidthRtl = 18;

bool IsColourMessage(UINT m) {
  return (m >= kCtlColorFirst && m <= kCtlColorLast) || (m >= CN_BASE + kCtlColorFirst && m <= CN_BASE + kCtlColorLast);
}

// An explicit colour, not a system one.
bool IsRGB(TColor c) { return c >= 0; }
}  // namespace

TNCLCustComboBoxStyleHook::TNCLCustComboBoxStyleHook() { OverridePaint = true; }

void TNCLCustComboBoxStyleHook::Attach(TWinControl* control) {
  inherited::Attach(control);
  TCustomStyleServices* s = StyleServices();
  if (s && s->Available() && !s->IsSystemStyle()) fButtonImageList = ComponentImages();
}

TComboBoxStyle TNCLCustComboBoxStyleHook::ComboStyle() {
  auto* combo = dynamic_cast<TCustomComboBox*>(fControl);
  return combo ? combo->Style() : csDropDown;
}

bool TNCLCustComboBoxStyleHook::IsReadOnly() {
  auto* combo = dynamic_cast<TNCLCustComboBox*>(fControl);
  return combo && combo->ReadOnly();
}

void TNCLCustComboBoxStyleHook::UpdateColors() {
  TCustomStyleServices* s = StyleServices();
  const bool enabled = fControl && fControl->Enabled();
  Brush()->SetColor(s->GetStyleColor(enabled ? scComboBox : scComboBoxDisabled));
  FontColor = s->GetStyleFontColor(enabled ? sfComboBoxItemNormal : sfComboBoxItemDisabled);
}

TRect TNCLCustComboBoxStyleHook::ButtonRect() {
  TRect r = fControl->GetClientRect();
  r = Rect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2);
  if (fControl->BiDiMode() == bdRightToLeft)
    r.Right = r.Left + kButtonWidthRtl;
  else
    r.Left = r.Right - kButtonWidth;
  return r;
}

Integer TNCLCustComboBoxStyleHook::ArrowImageIndex() {
  if (!fControl->Visible()) return 2;
  Integer index = !fControl->Enabled() ? 0 : MouseInControl() ? 4 : 2;
  if (fControl->Focused()) ++index;
  return index;
}

TColor TNCLCustComboBoxStyleHook::EditBackColor() {
  if (!fControl->Enabled()) return OstrelColor(u"acl_EditBackDisabled");
  auto* combo = dynamic_cast<TNCLCustComboBox*>(fControl);
  if (combo && IsRGB(combo->Color())) return combo->Color();
  return OstrelColor(u"acl_EditBackEnabled");
}

void TNCLCustComboBoxStyleHook::PaintBorder(TCanvas* canvas) {
  TCustomStyleServices* s = StyleServices();
  if (!s || !s->Available()) return;
  const Integer w = fControl->Width(), h = fControl->Height();
  TOwned<TBitmap> bmp{New<TBitmap>()};
  bmp->SetSize(w, h);
  TCanvas* b = bmp->Canvas();
  b->Brush()->SetColor(clWhite);
  b->FrameRect(Rect(0, 0, w, h));
  b->FrameRect(Rect(1, 1, w - 1, h - 1));
  const bool editable = fControl->Enabled() && !IsReadOnly();
  TColor back, frame;
  if (editable && fControl->Focused()) {
    back = OstrelColor(u"acl_EditBackFocused"), frame = OstrelColor(u"acl_ControlBasicColorFull");
  } else if (editable) {
    back = OstrelColor(u"acl_EditBackEnabled"), frame = OstrelColor(u"acl_EditFrameUnfocused");
  } else {
    back = OstrelColor(u"acl_EditBackDisabled"), frame = OstrelColor(u"acl_EditFrameDisabled");
  }
  b->Pen()->SetColor(frame);
  b->Brush()->SetStyle(bsSolid);
  b->Brush()->SetColor(back);
  b->RoundRect(1, 1, w - 1, h - 1, 2, 2);
  if (!s->IsSystemStyle() && ComboStyle() != csSimple && fButtonImageList) {
    const TRect button = ButtonRect();
    fButtonImageList->Draw(b, button.Left, button.Top, ArrowImageIndex(), true);
  }
  // The item and the edit part paint themselves: they are kept out of the copy.
  HDC dc = canvas->Handle();
  auto* combo = dynamic_cast<TCustomComboBox*>(fControl);
  HWND edit = combo ? combo->EditHandle() : 0;
  if (edit) {
    TRect er, wr;
    GetWindowRect(edit, &er);
    GetWindowRect(Handle(), &wr);
    ExcludeClipRect(dc, er.Left - wr.Left, er.Top - wr.Top, er.Right - wr.Left, er.Bottom - wr.Top);
  } else if (combo && combo->ItemIndex() >= 0) {
    const TRect button = ButtonRect();
    ExcludeClipRect(dc, 3, 3, button.Left - 2, h - 3);
  }
  BitBlt(dc, 0, 0, w, h, b->Handle(), 0, 0, SRCCOPY);
}

void TNCLCustComboBoxStyleHook::DrawItem(TCanvas* canvas, Integer index, const TRect& rect, bool) {
  // The closed box shows its item without selection colours.
  DRAWITEMSTRUCT dis;
  dis.CtlType = ODT_COMBOBOX;
  dis.itemID = index;
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = 0;
  dis.hwndItem = Handle();
  dis.hDC = canvas;
  dis.rcItem = rect;
  // The control's own item drawing (its OnDrawItem or the plain text).
  fControl->Perform(CN_DRAWITEM, reinterpret_cast<WPARAM>(Handle()), reinterpret_cast<LPARAM>(&dis));
}

void TNCLCustComboBoxStyleHook::Paint(TCanvas* canvas) {
  const Integer saved = SaveDC(canvas->Handle());
  try {
    PaintBorder(canvas);
  } catch (...) {
    RestoreDC(canvas->Handle(), saved);
    throw;
  }
  RestoreDC(canvas->Handle(), saved);
  auto* combo = dynamic_cast<TCustomComboBox*>(fControl);
  if (!combo || ComboStyle() == csSimple || combo->EditHandle() || combo->ItemIndex() < 0) return;
  const TRect client = fControl->GetClientRect(), button = ButtonRect();
  TRect item = Rect(client.Left + 3, client.Top + 3, client.Right - 3, client.Bottom - 3);
  if (fControl->BiDiMode() == bdRightToLeft)
    item.Left = button.Right;
  else
    item.Right = button.Left;
  const Integer again = SaveDC(canvas->Handle());
  IntersectClipRect(canvas->Handle(), item.Left, item.Top, item.Right, item.Bottom);
  canvas->Font()->Assign(fControl->Font());
  try {
    DrawItem(canvas, combo->ItemIndex(), item, fControl->Focused());
  } catch (...) {
    RestoreDC(canvas->Handle(), again);
    throw;
  }
  RestoreDC(canvas->Handle(), again);
}

bool TNCLCustComboBoxStyleHook::HandleMessage(TMessage& msg) {
  if (IsColourMessage(msg.Msg)) {
    HDC dc = reinterpret_cast<HDC>(msg.WParam);
    const TColor back = EditBackColor();
    Brush()->SetColor(back);
    if (dc) {
      SetTextColor(dc, ColorToRGB(FontColor));
      SetBkColor(dc, ColorToRGB(back));
    }
    msg.Result = reinterpret_cast<LRESULT>(Brush()->Handle());
    return Handled = true;
  }
  switch (msg.Msg) {
    case CB_SETCURSEL:
      return Handled = false;
    case CM_ENABLEDCHANGED:
      UpdateColors();
      return Handled = false;
    case WM_DRAWITEM:
    case CN_DRAWITEM:
      CallDefaultProc(msg);
      return Handled = true;
    case WM_COMMAND:
    case CN_COMMAND: {
      const Word code = static_cast<Word>(msg.WParam >> 16);
      if (code == CBN_SELCHANGE || code == CBN_DROPDOWN || code == CBN_CLOSEUP || code == CBN_SELENDOK ||
          code == CBN_SELENDCANCEL) {
        FMouseOnButton = false;
        Invalidate();
      }
      break;
    }
    case WM_MOUSEMOVE: {
      CallDefaultProc(msg);
      inherited::HandleMessage(msg);
      const TPoint p{static_cast<int16_t>(msg.LParam & 0xFFFF), static_cast<int16_t>((msg.LParam >> 16) & 0xFFFF)};
      const TRect button = ButtonRect();
      const bool on = p.X >= button.Left && p.X < button.Right && p.Y >= button.Top && p.Y < button.Bottom;
      if (on != FMouseOnButton) {
        FMouseOnButton = on;
        InvalidateRect(Handle(), &button, false);
      }
      return Handled = true;
    }
    default:
      break;
  }
  return inherited::HandleMessage(msg);
}

void TNCLCustComboBoxStyleHook::MouseLeave() {
  inherited::MouseLeave();
  auto* combo = dynamic_cast<TCustomComboBox*>(fControl);
  if ((!combo || !combo->DroppedDown()) && FMouseOnButton) {
    FMouseOnButton = false;
    const TRect button = ButtonRect();
    InvalidateRect(Handle(), &button, false);
  }
}

void InitializeNCLComboBoxStyleHook() { RegisterClass(TNCLCustComboBoxStyleHook::StaticClass()); }

void FinalizeNCLComboBoxStyleHook() { UnRegisterClass(TNCLCustComboBoxStyleHook::StaticClass()); }
