/*
 * Draws and drives the push button under the styles. TNCLCustButton holds the look (caption
 * alignment, link style) and computes the width for AutoSize. TVclButtonStyleHook takes the window
 * messages, keeps the pressed, hot and drop-down state and sends the click itself;
 * TNCLButtonStyleHook adds the default-button state and paints from all of these.
 * InitializeNCLButton must run before any form is created, as it also changes the default font,
 * which FinalizeNCLButton puts back.
 */
#include "controls/uNCLButton.h"

#include "controls/iNCLDialogs.h"
#include "controls/iNCLFunc.h"
#include "controls/iOstrelStylesACeManager.h"
#include "controls/uPmComponentHelpers.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/DrawText.h"
#include "sys/vcl/gfx/ImgList.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TNCLCustButton)
PM_CLASS_IMPL(TNCLButton)
PM_CLASS_IMPL(TVclButtonStyleHook)
PM_CLASS_IMPL(TNCLButtonStyleHook)

namespace {
// Named colours of the look come from the style manager; painting never raises for want of
// one (the styles-off colour stands in).
TColor NamedColor(const char16_t* name, TColor fallback) {
  IPtr<IPmOstrelStyleManagerACe> manager = PmOstrelStyleManager();
  if (!manager) return fallback;
  try {
    return manager->GetOSTRELColor(name);
  } catch (const Exception&) {
    return fallback;
  }
}

TTextFormat AlignFormat(TAlignment a) {
  return a == taLeftJustify ? TextFormat({tfLeft}) : a == taRightJustify ? TextFormat({tfRight}) : TextFormat({tfCenter});
}

void Deflate(TRect& r, Integer by) {
  r.Left += by;
  r.Top += by;
  r.Right -= by;
  r.Bottom -= by;
}

// Style DrawText calls go to the DC: it must hold the canvas's font.
void SelectCanvasFont(TCanvas* canvas) { SelectObject(canvas->Handle(), canvas->Font()->Handle()); }
}  // namespace

// --- TNCLCustButton ---

TNCLCustButton::TNCLCustButton(TComponent* owner) : TCustomButton(owner) {
  SetCaptionAlignment(taCenter);
  fDrawTransparentBorder = true;
}

void TNCLCustButton::SetCaptionAlignment(TAlignment value) {
  fCaptionAlignment = value;
  Invalidate();
}

void TNCLCustButton::SetDrawTransparentBorder(bool value) {
  if (fDrawTransparentBorder == value) return;
  fDrawTransparentBorder = value;
  Invalidate();
}

void TNCLCustButton::SetPaintStyle(TNCLPaintStyle value) {
  fPaintStyle = value;
  if (value == bpsLinkStyle) SetCursor(crHandPoint);
}

Integer TNCLCustButton::GetCaptionLeft() {
  // A left-aligned caption starts at 10 + 2 = 12, any other at 2. With a width of 100 and the
  // right edge at 98, a left-aligned caption has 86 pixels.
  return fCaptionAlignment == taLeftJustify ? LeftJustifyCaptionOffset() + 2 : 2;
}

Integer TNCLCustButton::GetCaptionRight() { return Width() - 2; }

Integer TNCLCustButton::LeftJustifyCaptionOffset() { return 10; }

Integer TNCLCustButton::GetOptimalWidthWithoutStyle() {
  // The canvas's own font (the process default), not the button's Font.
  TControlCanvas canvas;
  canvas.SetControl(this);
  // The 20 pixels are room around the text: a caption 60 pixels wide gives 80, and 90 under a
  // custom style when it is left-aligned.
  return canvas.TextWidth(Caption()) + 20;
}

Integer TNCLCustButton::GetOptimalWidthForCustomStyle() {
  return GetOptimalWidthWithoutStyle() + (fCaptionAlignment == taLeftJustify ? LeftJustifyCaptionOffset() : 0);
}

Integer TNCLCustButton::GetOptimalWidthForSystemStyle() {
  TControlCanvas canvas;
  canvas.SetControl(this);
  TCustomStyleServices* s = StyleServices();
  const TThemedElementDetails details = s->GetElementDetails(tbPushButtonDefaulted);
  TRect extent;
  SelectCanvasFont(&canvas);
  // A failing measurement lays out as without style rather than raising out of layout.
  if (CFxTheme::GetThemeTextExtent(teButton, canvas.Handle(), details.Part, details.State, Caption(), DT_SINGLELINE,
                                   nullptr, extent) != S_OK)
    return GetOptimalWidthWithoutStyle();
  Integer width = extent.Right - extent.Left;
  const TRect bounds = Rect(0, 0, Width(), Height());
  TRect content;
  // The content margin is taken from the left side only and counted four times. A text of 60
  // pixels with content starting 3 pixels in gives 60 + 12 = 72; without a content rectangle it
  // stays 60.
  if (s->GetElementContentRect(canvas.Handle(), details, bounds, content)) width += 4 * (content.Left - bounds.Left);
  return width;
}

Integer TNCLCustButton::GetOptimalWidth() {
  switch (TStyleManager::Regime()) {
    case srOff:
      return GetOptimalWidthWithoutStyle();
    case srSystem:
      return GetOptimalWidthForSystemStyle();
    default:
      return GetOptimalWidthForCustomStyle();
  }
}

void TNCLCustButton::SetName(const String& newName) {
  inherited::SetName(newName);
  if (TComponentHelper::CaptionFollowsName(this, nullptr, Caption())) SetCaption(newName);
}

bool TNCLCustButton::IsCaptionStored() {
  return TComponentHelper::IsDataCaptionStored(this, nullptr, Caption()) && TControlHelper::IsCaptionStored(this);
}

void TNCLCustButton::ActionChange(TObject* sender, bool checkDefaults) {
  inherited::ActionChange(sender, checkDefaults);
  TControlHelper::PmActionChange(this, sender, checkDefaults);
}

void TNCLCustButton::AdjustSize() {
  inherited::AdjustSize();
  // Only the width follows the caption; the height is left to the inherited method.
  if (AutoSize()) SetWidth(GetOptimalWidth());
}

// --- TVclButtonStyleHook ---

TVclButtonStyleHook::TVclButtonStyleHook() { OverridePaint = OverrideEraseBkgnd = DoubleBuffered = true; }

void TVclButtonStyleHook::UpdateColors() {
  TStyleHook::UpdateColors();
  FontColor = StyleServices()->GetStyleFontColor(sfButtonTextNormal);
}

bool TVclButtonStyleHook::Focused() { return Handle() && GetFocus() == Handle(); }

bool TVclButtonStyleHook::IsCommandLink() {
  // The whole bit pattern is compared, because the button types are numbers and not separate
  // flags. The default variant differs by one more low bit and passes too.
  return Handle() && (static_cast<Cardinal>(GetWindowLong(Handle(), GWL_STYLE)) & BS_COMMANDLINK) == BS_COMMANDLINK;
}

bool TVclButtonStyleHook::IsSplitButton() {
  // The bits of BS_SPLITBUTTON are contained in BS_COMMANDLINK, so this is true for a command link
  // as well. Paint therefore has to deal with the command link first.
  return Handle() && (static_cast<Cardinal>(GetWindowLong(Handle(), GWL_STYLE)) & BS_SPLITBUTTON) == BS_SPLITBUTTON;
}

bool TVclButtonStyleHook::DragAutomatic() {
  auto* button = dynamic_cast<TNCLCustButton*>(fControl);
  return button && button->DragMode() == dmAutomatic;
}

void TVclButtonStyleHook::SetRedraw(bool on) {
  if (HWND h = Handle()) SendMessage(h, WM_SETREDRAW, on ? 1 : 0, 0);
}

void TVclButtonStyleHook::RedrawNow() {
  if (HWND h = Handle()) RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

TThemedElementDetails TVclButtonStyleHook::FaceDetails(bool withFocus) {
  // Disabled is what remains when nothing else applies. Pressed comes before hot, hot before
  // focused, and focused before plain enabled.
  TThemedButton state = tbPushButtonDisabled;
  if (FPressed)
    state = tbPushButtonPressed;
  else if (MouseInControl())
    state = tbPushButtonHot;
  else if (withFocus && Focused())
    state = tbPushButtonDefaulted;
  else if (fControl && fControl->Enabled())
    state = tbPushButtonNormal;
  return StyleServices()->GetElementDetails(state);
}

void TVclButtonStyleHook::PaintBackground(TCanvas* canvas) {
  TCustomStyleServices* s = StyleServices();
  // A style with transparent parts needs the parent's background behind the button. The base class
  // fills in when the style has none or the parent cannot be drawn.
  if (s->Available() && s->HasTransparentParts(s->GetElementDetails(tbPushButtonNormal)) &&
      s->DrawParentBackground(Handle(), canvas->Handle(), nullptr, false))
    return;
  TStyleHook::PaintBackground(canvas);
}

void TVclButtonStyleHook::LButtonDown(TMessage& msg) {
  auto* button = dynamic_cast<TCustomButton*>(fControl);
  // A split button with a menu has two zones, and only the face counts as a press. Every other
  // button is pressed wherever it is hit.
  bool press = !IsSplitButton() || !button || !button->DropDownMenu();
  if (!press) {
    BUTTON_SPLITINFO info;
    info.mask = 0x4;  // the size
    // When the button does not tell the size of its arrow part, 0 makes the whole width the face.
    Integer split = SendMessage(Handle(), BCM_GETSPLITINFO, 0, reinterpret_cast<LPARAM>(&info)) ? info.size.cx : 0;
    TRect rc;
    ::GetClientRect(Handle(), &rc);
    // The low word of LParam is the x position, signed. With a width of 100 and an arrow part of
    // 15, x = 84 presses the button and x = 85 does not.
    press = static_cast<int16_t>(msg.LParam & 0xFFFF) < rc.Width() - split;
  }
  if (press) {
    SetFocus(Handle());
    // The capture brings the moves and the release here even when the mouse has left the button.
    // FMouseDown remembers the held button while FPressed follows the position.
    SetCapture(Handle());
    FPressed = true;
    FMouseDown = true;
  }
  Invalidate();
}

bool TVclButtonStyleHook::HandleMessage(TMessage& msg) {
  Handled = false;
  switch (msg.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TMouseTrackControlStyleHook::HandleMessage(msg);
      // The native button paints itself at once on a focus change. With drawing off its look never
      // shows, and the Invalidate afterwards brings the styled one.
      SetRedraw(false);
      CallDefaultProc(msg);
      SetRedraw(true);
      Invalidate();
      return Handled = true;
    case WM_KEYDOWN:
      if (msg.WParam == VK_SPACE) {
        FPressed = true;
        SetMouseInControl(true);
        Invalidate();
      }
      break;
    case WM_KEYUP:
      if (msg.WParam == VK_SPACE) {
        // Only the pressed look ends here; the message travels on, and no click is sent from this
        // place.
        FPressed = false;
        TPoint pt;
        // The key press claimed the mouse was over the button, so the real position is looked up
        // again.
        SetMouseInControl(GetCursorPos(&pt) && WindowFromPoint(pt) == Handle());
        Invalidate();
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // With automatic dragging the native procedure has to see the press to start the drag, so no
      // pressed state or capture is set here.
      if (DragAutomatic()) {
        SetRedraw(false);
        CallDefaultProc(msg);
        SetRedraw(true);
        return Handled = true;
      }
      LButtonDown(msg);
      // The second press of a double click also presses the button, but its message ends here,
      // while a plain press goes on to the base class.
      if (msg.Msg == WM_LBUTTONDOWN) break;
      return Handled = true;
    case WM_LBUTTONUP: {
      // Handled here: the native button would click a second time.
      if (!DragAutomatic() && GetCapture() == Handle()) ReleaseCapture();
      FMouseDown = false;
      // Takes back the pushed state that the native button may still hold.
      SendMessage(Handle(), BM_SETSTATE, 0, 0);
      // FPressed is false when the mouse was let go outside, so such a release clicks nothing.
      if (FPressed) {
        // Cleared before the command is sent: the click handler runs inside SendMessage and may
        // take long or open a dialog, and the button must not look pressed meanwhile.
        FPressed = false;
        Invalidate();
        SendMessage(GetParent(Handle()), WM_COMMAND, MakeWParam(GetWindowLong(Handle(), GWL_ID), BN_CLICKED),
                    static_cast<LPARAM>(Handle()));
      }
      return Handled = true;
    }
    case WM_MOUSEMOVE: {
      TMouseTrackControlStyleHook::HandleMessage(msg);
      CallDefaultProc(msg);
      // While the mouse button is held, the pressed look follows the pointer: it goes when the
      // pointer leaves and returns when it comes back. Moves without a press leave FPressed alone.
      if (FMouseDown && Handle()) {
        TPoint pt = PointFromLParam(msg.LParam);
        ::ClientToScreen(Handle(), &pt);
        const bool inside = WindowFromPoint(pt) == Handle();
        SetMouseInControl(inside);
        if (FPressed != inside) {
          FPressed = inside;
          Invalidate();
        }
      }
      return Handled = true;
    }
    case CN_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(msg.LParam);
      if (!hdr || static_cast<Integer>(hdr->code) != BCN_DROPDOWN) break;
      // Set before RedrawNow, so that the arrow part is painted as pressed before the menu opens.
      // Drawing then goes off to keep the native look away while the menu is up.
      FDropDown = true;
      SetRedraw(true);
      RedrawNow();
      SetRedraw(false);
      // The menu runs inside; the redraw switch comes back whatever it does.
      {
        TScopeExit atEnd([&] {
          SetRedraw(true);
          FDropDown = false;
          Invalidate();
        });
        CallDefaultProc(msg);
      }
      return Handled = true;
    }
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      // A sender other than this control means the message is about somebody else, so the base
      // class gets it. No sender at all counts as this control.
      if (msg.LParam && msg.LParam != reinterpret_cast<LPARAM>(fControl)) break;
      TMouseTrackControlStyleHook::HandleMessage(msg);
      Invalidate();
      return Handled = true;
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
      CallDefaultProc(msg);
      // Painted at once, so that whatever the native procedure has drawn is covered immediately.
      if (Handle() && fControl->Visible()) RedrawNow();
      return Handled = true;
    default:
      break;
  }
  return TMouseTrackControlStyleHook::HandleMessage(msg);
}

// --- TNCLButtonStyleHook ---

bool TNCLButtonStyleHook::HandleMessage(TMessage& msg) {
  // Windows sends this message as the default button moves between the buttons of a dialog, so the
  // style tells more than the Default property.
  if (msg.Msg != BM_SETSTYLE) return TVclButtonStyleHook::HandleMessage(msg);
  Handled = false;
  CallDefaultProc(msg);
  if (StyleServices()->Available()) {
    // -1 stands for a style that says nothing about it, 0 for an ordinary button and 1 for the
    // default one.
    Integer shown = -1;
    switch (msg.WParam) {
      case BS_PUSHBUTTON:
      case BS_SPLITBUTTON:
      case BS_COMMANDLINK:
        shown = 0;
        break;
      case BS_DEFPUSHBUTTON:
      case BS_DEFSPLITBUTTON:
      case BS_DEFCOMMANDLINK:
        shown = 1;
        break;
      default:
        break;
    }
    // Repaints only when the answer changes, as the same style may be set repeatedly.
    if (shown != fDefaultByStyle) Invalidate();
    fDefaultByStyle = shown;
  }
  return Handled = true;
}

bool TNCLButtonStyleHook::ShownAsDefault() {
  auto* button = dynamic_cast<TCustomButton*>(fControl);
  // The property decides as long as no telling style has arrived.
  if (button && fDefaultByStyle == -1) return button->Default();
  return fDefaultByStyle == 1;
}

// Draws the face and the image first, then takes one of three ways: command link, split button, or
// the ordinary and link captions with their frames. The rectangle r shrinks on the way and is what
// remains for the text.
void TNCLButtonStyleHook::Paint(TCanvas* canvas) {
  TCustomStyleServices* s = StyleServices();
  auto* ncl = dynamic_cast<TNCLCustButton*>(fControl);
  // True only when ncl is set, which is why the link part at the end uses ncl without testing it.
  const bool link = ncl && ncl->PaintStyle() == bpsLinkStyle;
  if (!s->Available() || !fControl) return;
  const bool isDefault = ShownAsDefault();
  const bool enabled = fControl->Enabled();
  const bool focused = Focused();
  const TTextFormat align = AlignFormat(ncl ? ncl->CaptionAlignment() : taCenter);
  const String text = fControl->Text();
  TRect r;
  ::GetClientRect(Handle(), &r);
  const Integer width = r.Width(), height = r.Height();
  HDC dc = canvas->Handle();

  // Face.
  TThemedElementDetails details = FaceDetails(true);
  if (link) {
    canvas->FillRect(r);
  } else {
    // Leaves one pixel free all round for the transparent border; a system style gets the full
    // area.
    if (ncl && ncl->DrawTransparentBorder() && !s->IsSystemStyle()) Deflate(r, 1);
    s->DrawElement(dc, details, r);
  }

  // Image.
  const bool commandLink = IsCommandLink();
  BUTTON_IMAGELIST il;
  const bool hasImages = SendMessage(Handle(), BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&il)) && il.himl;
  // The himl field carries a TCustomImageList object here and not a native handle, hence the cast.
  auto* images = hasImages ? static_cast<TCustomImageList*>(il.himl) : nullptr;
  if (images && images->Width() > 0 && images->Height() > 0) {
    // An ordinary button centres the image: a height of 25 and an image of 16 give an offset of 4.
    // A command link puts it level with its caption.
    const Integer y = commandLink ? r.Top + 15 : r.Top + (r.Height() - images->Height()) / 2;
    images->Draw(canvas, r.Left + 3, y, 0, enabled);
    r.Left += images->Width() + 3;
  }

  if (commandLink) {
    // Keeps clear of the glyph drawn below, which ends at x = 35; with the 5 added next, the text
    // of an undeflated button starts at 40.
    if (!images) r.Left += 35;
    r.Top += 15;
    r.Left += 5;
    canvas->Font()->Assign(fControl->Font());
    if (isDefault) canvas->Font()->SetStyle(canvas->Font()->Style() | (1 << fsBold));
    canvas->Font()->SetSize(12);
    TColor color;
    if (s->GetElementColor(details, ecTextColor, color)) canvas->Font()->SetColor(color);
    canvas->Brush()->SetStyle(bsClear);
    String caption = text;
    canvas->TextRect(r, caption, align);
    // The length comes without the closing zero, so one more character is reserved. BCM_GETNOTE is
    // given the address of this size as the room available.
    Cardinal size = static_cast<Cardinal>(SendMessage(Handle(), BCM_GETNOTELENGTH, 0, 0)) + 1;
    std::u16string note(size, u'\0');
    if (SendMessage(Handle(), BCM_GETNOTE, reinterpret_cast<WPARAM>(&size), reinterpret_cast<LPARAM>(note.data()))) {
      // Cuts the buffer at the first zero, or the padding would be drawn as part of the note.
      note.resize(std::char_traits<char16_t>::length(note.c_str()));
      // Measured while the caption's font size is still set: the note begins 2 pixels below one
      // caption line.
      r.Top += canvas->TextHeight(u"Wq") + 2;
      canvas->Font()->SetSize(8);
      String noteText(note);
      canvas->TextRect(r, noteText, align | TextFormat({tfWordBreak}));
    }
    if (!images) {
      // Pressed gives 3, hot 2, enabled 1 and everything else 4, tested in that order.
      Integer state = FPressed ? 3 : MouseInControl() ? 2 : enabled ? 1 : 4;
      s->DrawElement(dc, TThemedElementDetails{teButton, 7, state}, Rect(3, 10, 35, 42));
    }
    return;
  }

  if (IsSplitButton()) {
    // Keeps the caption out of the 15 pixels of the arrow part.
    r.Right -= 15;
    r.Left += 10;
    SelectCanvasFont(canvas);
    DrawControlText(canvas, details, text, r, align | TextFormat({tfVerticalCenter, tfSingleLine}));
    if (FDropDown) {
      // The pressed face is drawn twice as wide as the arrow part and cut to its right half, so
      // its left edge does not show. At a width of 100 it covers 70 to 100, of which 85 to 100 is
      // visible.
      const TRect clip = Rect(width - 15, 0, width, height);
      s->DrawElement(dc, s->GetElementDetails(tbPushButtonPressed), Rect(width - 30, 0, width, height), &clip);
    }
    return;
  }

  // Frames.
  const TColor full = NamedColor(u"acl_ControlSecondaryColorFull", clHighlight);
  if (!link) {
    // The focus gives any button this frame; being the default gives it only to an enabled
    // TNCLCustButton.
    if ((ncl && enabled && isDefault) || focused) {
      canvas->Pen()->SetStyle(psSolid);
      canvas->Pen()->SetColor(full);
      canvas->Brush()->SetStyle(bsClear);
      canvas->RoundRect(r.Left, r.Top, r.Right, r.Bottom, 2, 2);
    }
  } else if ((enabled && isDefault) || focused || MouseInControl()) {
    const TColor blank = NamedColor(u"acl_BlankColor", clWindow);
    // The box is drawn one pixel further in, and the same call with -1 restores r for the caption.
    Deflate(r, 1);
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetColor(focused || isDefault ? full : blank);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(blank);
    canvas->RoundRect(r.Left, r.Top, r.Right, r.Bottom, 2, 2);
    Deflate(r, -1);
  }

  // Caption.
  if (link) {
    canvas->Font()->SetColor(enabled ? full : NamedColor(u"acl_ControlSecondaryColorLight", clGrayText));
    canvas->Brush()->SetStyle(bsClear);
  }
  if (ncl) {
    // Only the sides are replaced; top and bottom stay those of the face.
    r.Left = ncl->CaptionLeft();
    r.Right = ncl->CaptionRight();
  }
  auto* button = dynamic_cast<TCustomButton*>(fControl);
  const bool wrap = button && button->WordWrap();
  if (!link) {
    SelectCanvasFont(canvas);
    if (wrap)
      DrawControlText(canvas, details, text, r, TextFormat({tfWordBreak, tfVerticalCenter}));
    else
      DrawControlText(canvas, details, text, r, align | TextFormat({tfVerticalCenter, tfSingleLine}));
    // The focus: a dotted box inside the frame, which alone marks the button Enter clicks.
    if (focused) canvas->DrawFocusRect(Rect(3, 3, width - 3, height - 3));
    return;
  }
  canvas->Font()->SetStyle(canvas->Font()->Style() | (1 << fsUnderline));
  const Integer th = canvas->TextHeight(text);
  TRect t = r;
  // Centres one text height in the area: a height of 25 and a text of 13 leave 6 above it.
  t.Top = r.Top + (r.Height() - th) / 2;
  t.Bottom = t.Top + th;
  const Integer offset = ncl->LeftJustifyCaptionOffset();
  switch (ncl->CaptionAlignment()) {
    case taLeftJustify:
      t.Left = offset;
      break;
    case taRightJustify:
      t.Right -= offset;
      break;
    default:
      t.Left += 2;
      break;
  }
  const TTextFormat more = wrap ? TextFormat({tfWordBreak}) : 0;
  String caption = text;
  // The caption is drawn in two passes. This one hides the accelerator mark, and the second draws
  // nothing but that mark.
  canvas->TextRect(t, caption, align | more | TextFormat({tfEndEllipsis, tfVerticalCenter, tfHidePrefix}));
  // The accelerator's underline sits 2 pixels above the link's.
  t.Offset(0, -2);
  // Starts again from the full text, in case the first pass shortened its copy to fit the
  // ellipsis.
  caption = text;
  canvas->TextRect(t, caption, align | more | TextFormat({tfPrefixOnly}));
}

// --- Unit ---

namespace {
// Function-local: the module's start-up may run before this file's globals are constructed.
TDefaultFontData& PreviousFont() {
  static TDefaultFontData data;
  return data;
}
bool gHookRegistered = false;

const TTypeInfo* PaintStyleTypeInfo() {
  // The names are listed in the order of the enum's values; a new style has to be added at the
  // matching place.
  static const TTypeInfo t = MakeEnumTypeInfo(u"TNCLPaintStyle", {u"bpsButtonStyle", u"bpsLinkStyle"});
  return &t;
}
}  // namespace

void InitializeNCLButton() {
  // Before any form exists: every font made later starts from it.
  PreviousFont() = DefaultFontData();
  SetDefaultFontData({u"Tahoma", CFxDPIScaling::ScaleByFontHeight(-11)});
  RegisterClass(TNCLCustButton::StaticClass());
  RegisterClass(TNCLButton::StaticClass());
  RegisterPublishedProperties(TNCLCustButton::StaticClass(), {});
  using B = TNCLButton;
  RegisterPublishedProperties(
      B::StaticClass(),
      {PublishedProperty<B>(u"CaptionAlignment", AlignmentTypeInfo(), &B::CaptionAlignment, &B::SetCaptionAlignment),
       PublishedProperty<B>(u"PaintStyle", PaintStyleTypeInfo(), &B::PaintStyle, &B::SetPaintStyle),
       PublishedProperty<B>(u"AutoSize", &B::AutoSize, &B::SetAutoSize)});
  RegisterComponentClass<TNCLButton>();
  TCustomStyleEngine::RegisterStyleHook(TNCLButton::StaticClass(), TNCLButtonStyleHook::StaticClass());
  // Lets FinalizeNCLButton run without a completed start-up: the hook is removed only if it was
  // registered.
  gHookRegistered = true;
}

void FinalizeNCLButton() {
  if (gHookRegistered)
    TCustomStyleEngine::UnRegisterStyleHook(TNCLButton::StaticClass(), TNCLButtonStyleHook::StaticClass());
  gHookRegistered = false;
  for (TClass c : {TNCLCustButton::StaticClass(), TNCLButton::StaticClass()}) {
    UnregisterPublishedProperties(c);
    UnregisterComponentFactory(c);
    UnRegisterClass(c);
  }
  // Restores the font saved at the start, which is why InitializeNCLButton reads the old one
  // before setting its own.
  SetDefaultFontData(PreviousFont());
}
