#include "sys/vcl/ctl/StdCtrls.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "sys/system/LocaleText.h"
#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/system/Saturate.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/gfx/DrawText.h"
#include "sys/vcl/gfx/TextMeasure.h"
#include "sys/vcl/gfx/ImgList.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/win/NativeClasses.h"

PM_CLASS_IMPL(TButtonControl)
PM_CLASS_IMPL(TCustomButton)
PM_CLASS_IMPL(TButton)
PM_CLASS_IMPL(TImageMargins)
PM_CLASS_IMPL(TCustomCheckBox)
PM_CLASS_IMPL(TCheckBox)
PM_CLASS_IMPL(TRadioButton)
PM_CLASS_IMPL(TCustomGroupBox)
PM_CLASS_IMPL(TGroupBox)
PM_CLASS_IMPL(TCustomLabel)
PM_CLASS_IMPL(TLabel)
PM_CLASS_IMPL(TCustomEdit)
PM_CLASS_IMPL(TEdit)
PM_CLASS_IMPL(TMemoStrings)
PM_CLASS_IMPL(TCustomMemo)
PM_CLASS_IMPL(TMemo)

namespace {

// The low word of the window's style: the native class's part.
void ApplyNativeStyle(TWinControl* control, Cardinal style) {
  HWND h = control->Handle();
  SetWindowLong(h, GWL_STYLE, (GetWindowLong(h, GWL_STYLE) & 0xFFFF0000) | (style & 0xFFFF));
}

Word NotifyCode(const TMessage& msg) { return msg.WParamHi(); }

// The flat look: a caption drawn through the control's own canvas.
void DrawCaption(TCanvas* canvas, TRect rect, const String& caption, TTextFormat format) {
  String text = caption;
  canvas->Brush()->SetStyle(bsClear);
  canvas->TextRect(rect, text, format);
}

}  // namespace

void PaintOnDc(TWinControl* control, HDC dc, const std::function<void(TCanvas*)>& paint) {
  TControlCanvas canvas;
  canvas.SetControl(control);
  canvas.Font()->Assign(control->Font());
  if (dc) canvas.SetHandle(dc);
  TScopeExit atEnd([&] { canvas.SetHandle(nullptr); });
  paint(&canvas);
}

// --- TButtonControl ---

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {
  fControlStyle = csSetCaption | csDoubleClicks;
  SetTabStop(true);
}

void TButtonControl::SetWordWrap(bool value) {
  if (fWordWrap == value) return;
  fWordWrap = value;
  RecreateWnd();
}

void TButtonControl::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  CreateSubClass(params, u"BUTTON");
  if (fWordWrap) params.Style |= BS_MULTILINE;
}

// A re-created window takes the style its parameters give now, not the one it saved.
void TButtonControl::CreateWnd() {
  inherited::CreateWnd();
  ApplyCreatedStyle();
}

void TButtonControl::ApplyCreatedStyle() {
  TCreateParams p;
  CreateParams(p);
  ApplyNativeStyle(this, p.Style);
}



// --- TCustomButton ---

TCustomButton::TCustomButton(TComponent* owner) : TButtonControl(owner), fImageMargins(New<TImageMargins>()) {
  SetBounds(fLeft, fTop, 75, 25);
}

TCustomButton::~TCustomButton() { FreeObj(fImageMargins); }

void TCustomButton::CNNotify(TMessage& msg) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(msg.LParam);
  if (hdr && hdr->code == BCN_DROPDOWN) {
    DoDropDownClick();
    return;
  }
  VCL_INHERITED(msg);
}

// The event runs first, then a drop-down popup menu opens under the button's left edge.
void TCustomButton::DoDropDownClick() {
  if (OnDropDownClick) OnDropDownClick(this);
  auto* menu = dynamic_cast<TPopupMenu*>(fDropDownMenu);
  if (!menu) return;
  menu->PopupComponent = this;
  const TPoint at = ClientToScreen(TPoint{0, Height()});
  menu->Popup(at.X, at.Y);
}

Cardinal TCustomButton::NativeStyle(bool isDefault) const {
  switch (fStyle) {
    case bsCommandLink:
      return isDefault ? BS_DEFCOMMANDLINK : BS_COMMANDLINK;
    case bsSplitButton:
      return isDefault ? BS_DEFSPLITBUTTON : BS_SPLITBUTTON;
    default:
      return isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  }
}

void TCustomButton::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  params.Style |= NativeStyle(fDefault);
}

void TCustomButton::CreateWnd() {
  inherited::CreateWnd();
  fActive = fDefault;
}

void TCustomButton::Click() {
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(fModalResult);
  inherited::Click();
}

void TCustomButton::SetDefault(bool value) {
  if (fDefault == value) return;
  fDefault = value;
  if (!HandleAllocated()) return;
  // The form tells every button again, so that the one taking Enter shows it.
  if (TCustomForm* form = GetParentForm(this))
    form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
}

void TCustomButton::SetStyle(TButtonStyle value) {
  if (fStyle == value) return;
  fStyle = value;
  RecreateWnd();
}

void TCustomButton::SetButtonStyle(bool isDefault) {
  if (!HandleAllocated()) return;
  const Cardinal style = NativeStyle(isDefault);
  if ((static_cast<Cardinal>(GetWindowLong(Handle(), GWL_STYLE)) & BS_TYPEMASK) != style)
    SendMessage(Handle(), BM_SETSTYLE, style, 1);
}

void TCustomButton::CNCommand(TMessage& msg) {
  if (NotifyCode(msg) == BN_CLICKED) Click();
}

void TCustomButton::CMDialogKey(TMessage& msg) {
  if (((msg.WParam == VK_RETURN && fActive) || (msg.WParam == VK_ESCAPE && fCancel)) &&
      KeyDataToShiftState(msg.LParam) == 0 && CanFocus()) {
    Click();
    msg.Result = 1;
    return;
  }
  VCL_INHERITED(msg);
}

void TCustomButton::CMDialogChar(TMessage& msg) {
  if (IsAccel(static_cast<Word>(msg.WParam), Caption()) && CanFocus()) {
    Click();
    msg.Result = 1;
    return;
  }
  VCL_INHERITED(msg);
}

void TCustomButton::CMFocusChanged(TMessage& msg) {
  auto* sender = reinterpret_cast<TWinControl*>(msg.LParam);
  if (dynamic_cast<TCustomButton*>(sender))
    fActive = sender == this;
  else
    fActive = fDefault;
  SetButtonStyle(fActive);
  VCL_INHERITED(msg);
}

void TCustomButton::BCMGetNoteLength(TMessage& msg) { msg.Result = static_cast<LRESULT>(fCommandLinkHint.size()); }

void TCustomButton::BCMGetNote(TMessage& msg) {
  // wParam: the buffer's size in characters (updated to the need), lParam: the buffer.
  auto* size = reinterpret_cast<Cardinal*>(msg.WParam);
  auto* out = reinterpret_cast<Char*>(msg.LParam);
  if (fStyle != bsCommandLink || !size) return;
  if (!out || *size <= fCommandLinkHint.size()) {
    *size = static_cast<Cardinal>(fCommandLinkHint.size() + 1);
    return;
  }
  std::copy(fCommandLinkHint.begin(), fCommandLinkHint.end(), out);
  out[fCommandLinkHint.size()] = 0;
  msg.Result = 1;
}

void TCustomButton::BCMGetSplitInfo(TMessage& msg) {
  auto* info = reinterpret_cast<BUTTON_SPLITINFO*>(msg.LParam);
  if (fStyle != bsSplitButton || !info) return;
  info->uSplitStyle = fDropDownMenu ? 0 : 1;  // no menu: no split
  info->size = TSize{16, 0};
  msg.Result = 1;
}

void TCustomButton::BCMGetImageList(TMessage& msg) {
  auto* info = reinterpret_cast<BUTTON_IMAGELIST*>(msg.LParam);
  if (!info || !fImages) return;
  info->himl = fImages;
  msg.Result = 1;
}

void TCustomButton::SetImages(TCustomImageList* value) {
  if (fImages == value) return;
  if (fImages) fImages->RemoveFreeNotification(this);
  fImages = value;
  if (fImages) fImages->FreeNotification(this);
  Invalidate();
}

void TCustomButton::SetDropDownMenu(TComponent* value) {
  if (fDropDownMenu == value) return;
  if (fDropDownMenu) fDropDownMenu->RemoveFreeNotification(this);
  fDropDownMenu = value;
  if (fDropDownMenu) fDropDownMenu->FreeNotification(this);
}

void TCustomButton::SetIndex(Integer& field, Integer value) {
  if (field == value) return;
  field = value;
  Invalidate();
}

void TCustomButton::SetHot(TMessage& msg, bool hot) {
  if (msg.LParam == reinterpret_cast<LPARAM>(this) && fHot != hot) {
    fHot = hot;
    if (fHotImageIndex >= 0) Invalidate();
  }
}

void TCustomButton::CMMouseEnter(TMessage& msg) {
  SetHot(msg, true);
  VCL_INHERITED(msg);
}

void TCustomButton::CMMouseLeave(TMessage& msg) {
  SetHot(msg, false);
  VCL_INHERITED(msg);
}

Integer TCustomButton::ShownImageIndex(bool pushed) {
  auto pick = [this](Integer index) { return index >= 0 ? index : fImageIndex; };
  if (!Enabled()) return pick(fDisabledImageIndex);
  if (pushed) return pick(fPressedImageIndex);
  if (fHot) return pick(fHotImageIndex);
  if (Focused()) return pick(fSelectedImageIndex);
  return fImageIndex;
}

void TCustomButton::PaintWindow(HDC dc) {
  PaintOnDc(this, dc, [this](TCanvas* canvas) {
    const bool pushed = HandleAllocated() && (SendMessage(Handle(), BM_GETSTATE, 0, 0) & BST_PUSHED);
    TRect rc = DrawButtonFace(canvas, GetClientRect(), 1, pushed, fActive);
    const TRect face = rc;
    const Integer index = fImages ? ShownImageIndex(pushed) : -1;
    if (index >= 0 && index < fImages->Count()) {
      // The image sits inside its margins on its side; the caption takes what is left.
      const TImageMargins* m = fImageMargins;
      // Margins may be any Integer: the sums saturate.
      const TRect room{SatAdd(rc.Left, m->Left()), SatAdd(rc.Top, m->Top()), SatSub(rc.Right, m->Right()),
                       SatSub(rc.Bottom, m->Bottom())};
      const Integer w = fImages->Width(), h = fImages->Height();
      Integer x = SatInteger((Int64{room.Left} + room.Right - w) / 2);
      Integer y = SatInteger((Int64{room.Top} + room.Bottom - h) / 2);
      switch (fImageAlignment) {
        case iaLeft:
          x = room.Left;
          rc.Left = SatAdd(x, Int64{w} + m->Right());
          break;
        case iaRight:
          x = SatSub(room.Right, w);
          rc.Right = SatSub(x, m->Left());
          break;
        case iaTop:
          y = room.Top;
          rc.Top = SatAdd(y, Int64{h} + m->Bottom());
          break;
        case iaBottom:
          y = SatSub(room.Bottom, h);
          rc.Bottom = SatSub(y, m->Top());
          break;
        case iaCenter:
          break;
      }
      // A disabled button without an image of its own greys the normal one.
      fImages->Draw(canvas, x, y, index, Enabled() || fDisabledImageIndex >= 0);
    }
    TTextFormat f = TextFormat({tfCenter, tfVerticalCenter});
    f |= WordWrap() ? TextFormat({tfWordBreak}) : TextFormat({tfSingleLine});
    DrawCaption(canvas, rc, Caption(), f);
    // The focus: a dotted box inside the face; the thick frame alone marks the button Enter takes.
    if (Focused()) canvas->DrawFocusRect(TRect{face.Left + 2, face.Top + 2, face.Right - 2, face.Bottom - 2});
  });
  inherited::PaintWindow(dc);
}

void TCustomButton::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == fImages) fImages = nullptr;
  if (component == fDropDownMenu) fDropDownMenu = nullptr;
}

void TCustomButton::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CN_COMMAND, TCustomButton::CNCommand),
                                          PM_MESSAGE(CM_DIALOGKEY, TCustomButton::CMDialogKey),
                                          PM_MESSAGE(CM_DIALOGCHAR, TCustomButton::CMDialogChar),
                                          PM_MESSAGE(CM_FOCUSCHANGED, TCustomButton::CMFocusChanged),
                                          PM_MESSAGE(BCM_GETNOTELENGTH, TCustomButton::BCMGetNoteLength),
                                          PM_MESSAGE(BCM_GETNOTE, TCustomButton::BCMGetNote),
                                          PM_MESSAGE(BCM_GETSPLITINFO, TCustomButton::BCMGetSplitInfo),
                                          PM_MESSAGE(BCM_GETIMAGELIST, TCustomButton::BCMGetImageList),
                                          PM_MESSAGE(CN_NOTIFY, TCustomButton::CNNotify),
                                          PM_MESSAGE(CM_MOUSEENTER, TCustomButton::CMMouseEnter),
                                          PM_MESSAGE(CM_MOUSELEAVE, TCustomButton::CMMouseLeave)});
}

// --- Check boxes and radio buttons ---

namespace {
// The mark and caption of a check box or radio button: the box on the left (or right).
void PaintCheck(TWinControl* control, TCanvas* c, bool radio, Integer check, TAlignment alignment) {
  TCanvas& canvas = *c;
  TRect rc = control->GetClientRect();
  const Integer box = 13, top = (rc.Height() - box) / 2;
  TRect mark = alignment == taLeftJustify ? Bounds(rc.Right - box, top, box, box) : Bounds(rc.Left, top, box, box);
  canvas.Brush()->SetColor(check == cbGrayed ? clBtnFace : clWindow);
  canvas.Pen()->SetColor(clBtnShadow);
  if (radio)
    canvas.Ellipse(mark);
  else
    canvas.Rectangle(mark);
  if (check == cbChecked) {
    canvas.Brush()->SetColor(clWindowText);
    TRect dot = mark;
    dot.Left += 3, dot.Top += 3, dot.Right -= 3, dot.Bottom -= 3;
    if (radio)
      canvas.Ellipse(dot);
    else
      canvas.FillRect(dot);
  }
  TRect text = rc;
  if (alignment == taLeftJustify)
    text.Right = mark.Left - 4;
  else
    text.Left = mark.Right + 4;
  DrawCaption(c, text, control->Caption(), TextFormat({tfVerticalCenter, tfSingleLine}));
  // The focus: a dotted box around the caption.
  if (control->Focused() && !control->Caption().empty()) {
    TRect extent = text;
    String caption = control->Caption();
    canvas.TextRect(extent, caption, TextFormat({tfSingleLine, tfCalcRect}));
    const Integer width = std::min(extent.Width(), text.Width()), height = extent.Height();
    const Integer top = text.Top + (text.Height() - height) / 2;
    TRect box{text.Left - 1, top - 1, text.Left + width + 1, top + height + 1};
    box.Top = std::max(box.Top, rc.Top), box.Bottom = std::min(box.Bottom, rc.Bottom);
    box.Left = std::max(box.Left, rc.Left), box.Right = std::min(box.Right, rc.Right);
    canvas.DrawFocusRect(box);
  }
}
}  // namespace

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner) {
  SetBounds(fLeft, fTop, 97, 17);
  fControlStyle &= ~csDoubleClicks;
}

void TCustomCheckBox::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  params.Style |= BS_3STATE | (fAlignment == taLeftJustify ? BS_LEFTTEXT : 0);
}

void TCustomCheckBox::CreateWnd() {
  inherited::CreateWnd();
  SendMessage(Handle(), BM_SETCHECK, fState, 0);
}

void TCustomCheckBox::SetAlignment(TAlignment value) {
  if (fAlignment == value) return;
  fAlignment = value;
  RecreateWnd();
}

void TCustomCheckBox::SetState(TCheckBoxState value) {
  if (fState == value) return;
  fState = value;
  if (HandleAllocated()) SendMessage(Handle(), BM_SETCHECK, fState, 0);
  if (!ClicksDisabled()) Click();
}

void TCustomCheckBox::Toggle() {
  switch (fState) {
    case cbUnchecked:
      SetState(fAllowGrayed ? cbGrayed : cbChecked);
      break;
    case cbChecked:
      SetState(cbUnchecked);
      break;
    case cbGrayed:
      SetState(cbChecked);
      break;
  }
}

void TCustomCheckBox::CNCommand(TMessage& msg) {
  if (NotifyCode(msg) == BN_CLICKED) Toggle();
}

// A BM_SETCHECK sent to the window from outside moves the state without a click; the state is
// read at full width, as the window reads it (any other value is no state and changes neither).
void TCustomCheckBox::BMSetCheck(TMessage& msg) {
  if (msg.WParam <= static_cast<WPARAM>(cbGrayed)) fState = static_cast<TCheckBoxState>(msg.WParam);
  VCL_INHERITED(msg);
}

void TCustomCheckBox::CMDialogChar(TMessage& msg) {
  if (IsAccel(static_cast<Word>(msg.WParam), Caption()) && CanFocus()) {
    SetFocus();
    if (Focused()) Toggle();
    msg.Result = 1;
    return;
  }
  VCL_INHERITED(msg);
}

void TCustomCheckBox::PaintWindow(HDC dc) {
  PaintOnDc(this, dc, [this](TCanvas* c) { PaintCheck(this, c, false, fState, fAlignment); });
  inherited::PaintWindow(dc);
}

void TCustomCheckBox::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CN_COMMAND, TCustomCheckBox::CNCommand),
                                          PM_MESSAGE(BM_SETCHECK, TCustomCheckBox::BMSetCheck),
                                          PM_MESSAGE(CM_DIALOGCHAR, TCustomCheckBox::CMDialogChar)});
}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
  SetBounds(fLeft, fTop, 113, 17);
  SetTabStop(false);
}

void TRadioButton::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  params.Style |= BS_RADIOBUTTON | (fAlignment == taLeftJustify ? BS_LEFTTEXT : 0);
}

void TRadioButton::CreateWnd() {
  inherited::CreateWnd();
  SendMessage(Handle(), BM_SETCHECK, fChecked, 0);
}

void TRadioButton::SetAlignment(TAlignment value) {
  if (fAlignment == value) return;
  fAlignment = value;
  RecreateWnd();
}

void TRadioButton::SetChecked(bool value) {
  if (fChecked == value) return;
  fChecked = value;
  SetTabStop(value);
  if (HandleAllocated()) SendMessage(Handle(), BM_SETCHECK, value, 0);
  if (!value) return;
  TurnSiblingsOff();
  Perform(CM_CHANGED, 0, reinterpret_cast<LPARAM>(this));
  if (!ClicksDisabled()) Click();
}

void TRadioButton::TurnSiblingsOff() {
  if (!fParent) return;
  for (Integer i = 0; i < fParent->ControlCount(); ++i)
    if (auto* sibling = dynamic_cast<TRadioButton*>(fParent->Controls(i)); sibling && sibling != this)
      sibling->SetChecked(false);
}

void TRadioButton::CNCommand(TMessage& msg) {
  switch (NotifyCode(msg)) {
    case BN_CLICKED:
      SetChecked(true);
      break;
    case BN_DOUBLECLICKED:
      DblClick();
      break;
    default:
      break;
  }
}

void TRadioButton::CMDialogChar(TMessage& msg) {
  if (IsAccel(static_cast<Word>(msg.WParam), Caption()) && CanFocus()) {
    SetFocus();
    if (Focused()) SetChecked(true);
    msg.Result = 1;
    return;
  }
  VCL_INHERITED(msg);
}

void TRadioButton::PaintWindow(HDC dc) {
  PaintOnDc(this, dc, [this](TCanvas* c) { PaintCheck(this, c, true, fChecked ? cbChecked : cbUnchecked, fAlignment); });
  inherited::PaintWindow(dc);
}

void TRadioButton::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CN_COMMAND, TRadioButton::CNCommand),
                                          PM_MESSAGE(CM_DIALOGCHAR, TRadioButton::CMDialogChar)});
}

// --- TCustomGroupBox ---

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) {
  fControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  SetBounds(fLeft, fTop, 185, 105);
}

void TCustomGroupBox::AdjustClientRect(TRect& rect) {
  inherited::AdjustClientRect(rect);
  Canvas()->Font()->Assign(Font());
  rect.Top += Canvas()->TextHeight(u"0");
  rect.Left += 2, rect.Right -= 2, rect.Bottom -= 2;
  if (rect.Right < rect.Left) rect.Right = rect.Left;
  if (rect.Bottom < rect.Top) rect.Bottom = rect.Top;
}

void TCustomGroupBox::Paint() {
  TCanvas* c = Canvas();
  const Integer h = c->TextHeight(u"0");
  TRect frame = GetClientRect();
  frame.Top += h / 2;
  c->Brush()->SetColor(clBtnShadow);
  c->FrameRect(frame);
  if (Caption().empty()) return;
  TRect text = Bounds(8, 0, c->TextWidth(Caption()) + 2, h);
  c->Brush()->SetColor(Color());
  c->FillRect(text);
  DrawCaption(c, text, Caption(), TextFormat({tfSingleLine, tfLeft}));
}

// --- Labels ---

bool IsAccel(Word key, const String& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] == u'&') {
      ++i;
      continue;
    }
    return UpperCase(String(1, text[i + 1])) == UpperCase(String(1, static_cast<Char>(key)));
  }
  return false;
}

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
  fControlStyle |= csOpaque | csReplicatable;
  fControlStyle &= ~csCaptureMouse;
  fColor = clBtnFace;
  fAutoSize = true;
  SetBounds(fLeft, fTop, 65, 17);
}

String TCustomLabel::GetLabelText() { return Caption(); }

UINT TCustomLabel::DrawTextFlags() const {
  static constexpr UINT kAlign[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  static constexpr UINT kEllipsis[] = {0, DT_PATH_ELLIPSIS, DT_END_ELLIPSIS, DT_WORD_ELLIPSIS};
  UINT flags = DT_EXPANDTABS | kAlign[fAlignment] | kEllipsis[fEllipsisPosition];
  if (fWordWrap) flags |= DT_WORDBREAK;
  if (!fShowAccelChar) flags |= DT_NOPREFIX;
  return flags;
}

namespace {
TTextFormat DrawTextToFormat(UINT flags) {
  static constexpr std::pair<UINT, TTextFormats> kMap[] = {
      {DT_CENTER, tfCenter},           {DT_RIGHT, tfRight},           {DT_VCENTER, tfVerticalCenter},
      {DT_BOTTOM, tfBottom},           {DT_WORDBREAK, tfWordBreak},   {DT_SINGLELINE, tfSingleLine},
      {DT_EXPANDTABS, tfExpandTabs},   {DT_NOCLIP, tfNoClip},         {DT_CALCRECT, tfCalcRect},
      {DT_NOPREFIX, tfNoPrefix},       {DT_END_ELLIPSIS, tfEndEllipsis}, {DT_PATH_ELLIPSIS, tfPathEllipsis},
      {DT_WORD_ELLIPSIS, tfWordEllipsis}, {DT_EDITCONTROL, tfEditControl}};
  TTextFormat f = 0;
  for (auto [dt, tf] : kMap)
    if (flags & dt) f |= 1u << tf;
  return f;
}
}  // namespace

void TCustomLabel::DoDrawText(TRect& rect, UINT flags) {
  String text = GetLabelText();
  if ((flags & DT_CALCRECT) && (text.empty() || (fShowAccelChar && text == u"&"))) text += u" ";
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  if (!Enabled()) c->Font()->SetColor(clGrayText);
  c->Brush()->SetStyle(bsClear);
  c->TextRect(rect, text, DrawTextToFormat(flags));
}

void TCustomLabel::Paint() {
  TCanvas* c = Canvas();
  TRect client = GetClientRect();
  if (!Transparent()) {
    c->Brush()->SetColor(Color());
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(client);
  }
  const Integer orientation = Font()->Orientation();
  if (orientation == 900 || orientation == 2700) {
    // Turned text starts at the bottom-left (900) or top-right (2700) corner.
    c->Font()->Assign(Font());
    c->Brush()->SetStyle(bsClear);
    String text = GetLabelText();
    if (orientation == 900)
      c->TextOut(client.Left, client.Bottom, text);
    else
      c->TextOut(client.Right, client.Top, text);
    return;
  }
  TRect rect = client;
  UINT flags = DrawTextFlags();
  if (fLayout != tlTop) {
    TRect calc = rect;
    DoDrawText(calc, flags | DT_CALCRECT);
    const Integer offset = fLayout == tlBottom ? rect.Height() - calc.Height() : (rect.Height() - calc.Height()) / 2;
    rect.Top += offset;
  }
  DoDrawText(rect, flags);
}

void TCustomLabel::AdjustBounds() {
  if ((ComponentState() & csLoading) || !fAutoSize) return;
  TRect rect = GetClientRect();
  UINT flags = DrawTextFlags() & ~(DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
  if (!fWordWrap) rect.Right = rect.Left + 0x3FFF;
  DoDrawText(rect, flags | DT_CALCRECT);
  // A turned font measures turned: 900 and 2700 come back tall.
  const Integer width = rect.Width(), height = rect.Height();
  Integer left = fLeft;
  if (fAlignment == taRightJustify) left += fWidth - width;
  else if (fAlignment == taCenter) left += (fWidth - width) / 2;
  SetBounds(left, fTop, width, height);
}

void TCustomLabel::SetAutoSize(bool value) {
  if (fAutoSize == value) return;
  inherited::SetAutoSize(value);
  AdjustBounds();
}

#define PM_LABEL_SETTER(Name, field)       \
  void TCustomLabel::Set##Name(decltype(field) value) { \
    if (field == value) return;            \
    field = value;                         \
    AdjustBounds();                        \
    Invalidate();                          \
  }
PM_LABEL_SETTER(Alignment, fAlignment)
PM_LABEL_SETTER(Layout, fLayout)
PM_LABEL_SETTER(ShowAccelChar, fShowAccelChar)
PM_LABEL_SETTER(WordWrap, fWordWrap)
PM_LABEL_SETTER(EllipsisPosition, fEllipsisPosition)
#undef PM_LABEL_SETTER

void TCustomLabel::SetTransparent(bool value) {
  if (Transparent() == value) return;
  if (value)
    fControlStyle &= ~csOpaque;
  else
    fControlStyle |= csOpaque;
  Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* value) {
  if (fFocusControl) fFocusControl->RemoveFreeNotification(this);
  fFocusControl = value;
  if (value) value->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component == fFocusControl) fFocusControl = nullptr;
}

void TCustomLabel::Loaded() {
  inherited::Loaded();
  AdjustBounds();
}

void TCustomLabel::CMTextChanged(TMessage&) {
  Invalidate();
  AdjustBounds();
}

void TCustomLabel::CMFontChanged(TMessage& msg) {
  VCL_INHERITED(msg);
  AdjustBounds();
}

void TCustomLabel::CMDialogChar(TMessage& msg) {
  if (fFocusControl && Enabled() && fShowAccelChar && IsAccel(static_cast<Word>(msg.WParam), GetLabelText()) &&
      fFocusControl->CanFocus()) {
    fFocusControl->SetFocus();
    msg.Result = 1;
  }
}

void TCustomLabel::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_TEXTCHANGED, TCustomLabel::CMTextChanged),
                                          PM_MESSAGE(CM_FONTCHANGED, TCustomLabel::CMFontChanged),
                                          PM_MESSAGE(CM_DIALOGCHAR, TCustomLabel::CMDialogChar)});
}

// --- TCustomEdit ---

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
  fControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  SetBounds(fLeft, fTop, 121, 21);
  SetTabStop(true);
  fColor = clWindow;
  fParentColor = false;
}

void TCustomEdit::CreateParams(TCreateParams& params) {
  static constexpr Cardinal kCase[] = {0, ES_UPPERCASE, ES_LOWERCASE};
  static constexpr Cardinal kAlign[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
  inherited::CreateParams(params);
  CreateSubClass(params, u"EDIT");
  params.Style |= ES_AUTOHSCROLL | kCase[fCharCase] | kAlign[fAlignment];
  if (fReadOnly) params.Style |= ES_READONLY;
  if (fNumbersOnly) params.Style |= ES_NUMBER;
  if (fPasswordChar) params.Style |= ES_PASSWORD;
  params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomEdit::CreateWnd() {
  // A text that went away and came back while there was no window is a text set all the
  // same: the selection and undo start over, as WM_SETTEXT has them.
  const bool sameTextSet = fHasSavedState && fTextSetWithoutWindow && fText == WindowlessState().Text;
  fCreating = true;
  {
    TScopeExit atEnd([&] { fCreating = false; });
    inherited::CreateWnd();
    if (sameTextSet) SendMessage(Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(fText.c_str()));
  }
  TCreateParams p;
  CreateParams(p);
  ApplyNativeStyle(this, p.Style);
  HWND h = Handle();
  SendMessage(h, EM_LIMITTEXT, fMaxLength, 0);
  SendMessage(h, EM_SETPASSWORDCHAR, fPasswordChar, 0);
  SendMessage(h, EM_SETREADONLY, fReadOnly, 0);
  if (!fTextHint.empty()) SendMessage(h, EM_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(fTextHint.c_str()));
  // Both ways: the window's kept state may hold another flag than the one set since.
  SendMessage(h, EM_SETMODIFY, fModified, 0);
  SyncEditScrollBars(h);  // the bars of a new window follow the lines it took back
}

void TCustomEdit::DestroyWnd() {
  fModified = Modified();
  inherited::DestroyWnd();
}

void TCustomEdit::SetMaxLength(Integer value) {
  fMaxLength = std::max(0, value);
  if (HandleAllocated()) SendMessage(Handle(), EM_LIMITTEXT, fMaxLength, 0);
}

void TCustomEdit::SetReadOnly(bool value) {
  fReadOnly = value;
  if (HandleAllocated()) SendMessage(Handle(), EM_SETREADONLY, value, 0);
}

bool TCustomEdit::Modified() { return HandleAllocated() ? SendMessage(Handle(), EM_GETMODIFY, 0, 0) != 0 : fModified; }

void TCustomEdit::SetModified(bool value) {
  fModified = value;
  if (HandleAllocated()) SendMessage(Handle(), EM_SETMODIFY, value, 0);
}

void TCustomEdit::SetCharCase(TEditCharCase value) {
  if (fCharCase == value) return;
  fCharCase = value;
  // The text already there takes the case too.
  if (value == ecUpperCase) SetText(UpperCase(Text()));
  if (value == ecLowerCase) SetText(LowerCase(Text()));
  RecreateWnd();
}

void TCustomEdit::SetPasswordChar(Char value) {
  if (fPasswordChar == value) return;
  fPasswordChar = value;
  if (HandleAllocated()) {
    SendMessage(Handle(), EM_SETPASSWORDCHAR, value, 0);
    Invalidate();
  }
}

void TCustomEdit::SetTextHint(const String& value) {
  fTextHint = value;
  if (HandleAllocated()) SendMessage(Handle(), EM_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(fTextHint.c_str()));
}

void TCustomEdit::SetNumbersOnly(bool value) {
  if (fNumbersOnly == value) return;
  fNumbersOnly = value;
  RecreateWnd();
}

void TCustomEdit::SetAlignment(TAlignment value) {
  if (fAlignment == value) return;
  fAlignment = value;
  RecreateWnd();
}

Integer TCustomEdit::SelStart() {
  Cardinal start = 0, end = 0;
  SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<Integer>(start);
}

Integer TCustomEdit::SelLength() {
  Cardinal start = 0, end = 0;
  SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<Integer>(end - start);
}

void TCustomEdit::SetSelStart(Integer value) { SendMessage(Handle(), EM_SETSEL, value, value); }

Integer SelectionEnd(Integer start, Integer length) {
  const Integer end = SatAdd(start, length);
  return end < 0 ? -1 : end;
}

void TCustomEdit::SetSelLength(Integer value) {
  const Integer start = SelStart();
  SendMessage(Handle(), EM_SETSEL, start, SelectionEnd(start, value));
}

String TCustomEdit::SelText() {
  Integer start = SelStart(), length = SelLength();
  return Text().substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

void TCustomEdit::SetSelText(const String& value) {
  SendMessage(Handle(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(value.c_str()));
}

void TCustomEdit::SelectAll() { SendMessage(Handle(), EM_SETSEL, 0, static_cast<LPARAM>(-1)); }

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCustomEdit::CNCommand(TMessage& msg) {
  if (NotifyCode(msg) == EN_CHANGE && !fCreating) Change();
}

void TCustomEdit::CMEnter(TMessage& msg) {
  if (fAutoSelect && !(fControlState & csLButtonDown) && !(GetWindowLong(Handle(), GWL_STYLE) & ES_MULTILINE))
    SelectAll();
  VCL_INHERITED(msg);
}

void TCustomEdit::CMTextChanged(TMessage& msg) {
  VCL_INHERITED(msg);
  // A text set is unmodified, as the window takes it.
  if (!HandleAllocated()) fModified = false;
  // Without a window, or with a multi-line one, no EN_CHANGE comes: the change is its own.
  if (!HandleAllocated() || (GetWindowLong(Handle(), GWL_STYLE) & ES_MULTILINE)) Change();
}

namespace {
bool gHeadlessCaret = false;
constexpr NativeUInt kCaretTimer = 1;

// The marks a run keeps where it is measured and drawn.
constexpr Integer kMarkRun = 16;
// No mark comes before U+0300, so most text never asks the character tables, nor do the
// combining diacritics (U+0300 to U+036F), which are all marks.
bool IsMark(Char c) { return c >= 0x300 && (c <= 0x36F || IsNonSpacingMark(c)); }
}  // namespace

StringView Shaped(StringView text, String& buffer) {
  Integer run = 0;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    run = IsMark(text[i]) ? run + 1 : 0;
    if (run > kMarkRun) break;
  }
  if (i == text.size()) return text;
  buffer.assign(text.substr(0, i));
  for (; i < text.size(); ++i) {
    run = IsMark(text[i]) ? run + 1 : 0;
    if (run <= kMarkRun) buffer += text[i];
  }
  return buffer;
}

namespace {

// A memo window's fields and its text where the window keeps it (no copy of a long text).
bool ReadMemoState(HWND wnd, TNativeFields& n, const String*& text) {
  text = WindowTextRef(wnd);
  return text && GetNativeFields(wnd, &n);
}

// Measures [from, to) of a shown line.
auto Widths(const LOGFONTW& font, const String& text) {
  return [&font, &text](Integer from, Integer to) {
    String buffer;
    return TextMeasurer()->TextWidth(
        font, Shaped(StringView(text).substr(static_cast<size_t>(from), static_cast<size_t>(to - from)), buffer));
  };
}

// The code point boundary in [from, end] nearest x (measured from `from`'s left): past a
// character's middle counts as after it. `to` is a first guess at the farthest that can lie
// under x; it grows while the text up to it is narrower than x (zero-width characters).
// Found by halving, so a long line costs few measures.
template <typename TWidth>
Integer NearestBoundary(StringView text, Integer from, Integer to, Integer end, Integer x, const TWidth& widthOf) {
  to = std::clamp(to, from, end);
  while (to < end && widthOf(from, to) < x) to = std::min(end, to + std::max<Integer>(to - from, 16));
  if (SplitsPair(text, to)) ++to;
  Integer lo = from, hi = to;
  while (lo < hi) {
    const Integer mid = PointStart(text, lo + (hi - lo) / 2), next = std::min(hi, NextPoint(text, mid));
    if (x > (widthOf(from, mid) + widthOf(from, next)) / 2)
      lo = next;
    else
      hi = mid;
  }
  return lo;
}
}  // namespace

void SetHeadlessCaret(bool on) { gHeadlessCaret = on; }
Cardinal CaretBlinkTime() { return 530; }

// --- One line of edit text ---

TEditLineView::TEditLineView(HWND wnd, const LOGFONTW& font, TAlignment alignment)
    : fWnd(wnd), fFont(font), fAlignment(alignment) {
  fValid = GetNativeState(wnd, &n);
  fShown = n.PasswordChar ? String(n.Text.size(), n.PasswordChar) : n.Text;
  fFormat = EditFormatRect(wnd, n);
}

Integer TEditLineView::Left() const {
  if (fAlignment == taLeftJustify || n.FirstVisible > 0) return fFormat.Left;
  // Wider than the field, the text scrolls as a left-aligned one does.
  if (static_cast<Integer>(fShown.size()) > fFormat.Width()) return fFormat.Left;
  String buffer;
  const Integer width = TextMeasurer()->TextWidth(fFont, Shaped(fShown, buffer));
  if (width >= fFormat.Width()) return fFormat.Left;
  // Narrower than the field here: the place lies within it, the sum is taken in 64 bits.
  return fAlignment == taRightJustify ? fFormat.Right - width
                                      : static_cast<Integer>((Int64{fFormat.Left} + fFormat.Right - width) / 2);
}

TRect TEditLineView::CaretRect() const {
  const Integer height = TextMeasurer()->Metrics(fFont).Height;
  const Integer first = std::clamp(n.FirstVisible, 0, static_cast<Integer>(fShown.size()));
  const Integer caret = std::clamp(EditCaret(n), first, static_cast<Integer>(fShown.size()));
  const Integer x = SatAdd(Left(), Widths(fFont, fShown)(first, caret));
  const Integer top = SatAdd(fFormat.Top, (Int64{fFormat.Height()} - height) / 2);
  return TRect{x, top, SatAdd(x, 1), SatAdd(top, height)};
}

Integer TEditLineView::CharFromPos(Integer x) const {
  const Integer len = static_cast<Integer>(fShown.size());
  const Integer first = std::clamp(n.FirstVisible, 0, len);
  // Only what fits the field can be under the point (a character is a pixel at least).
  const Integer last = std::min<Integer>(len, first + std::max(0, x - fFormat.Left) + 1);
  return NearestBoundary(fShown, first, last, len, x - Left(), Widths(fFont, fShown));
}

bool TEditLineView::ScrollCaret() {
  const auto widthOf = Widths(fFont, fShown);
  Integer first = EditFirstVisible(n, n.Text, fFormat.Width(), widthOf);
  // Scrolled into a run of combining marks (which take no room past their first), the field
  // starts at the run's base whenever that fits, so the marks never show without it.
  if (first > 0 && first < static_cast<Integer>(fShown.size()) && IsMark(fShown[first])) {
    Integer base = first;
    while (base > 0 && IsMark(fShown[base - 1])) --base;
    if (base > 0) base = PreviousPoint(fShown, base);
    const Integer caret = std::clamp(EditCaret(n), first, static_cast<Integer>(fShown.size()));
    if (widthOf(base, caret) <= std::max(1, fFormat.Width() - 1)) first = base;
  }
  if (first == n.FirstVisible) return false;
  n.FirstVisible = first;
  SetNativeFields(fWnd, n);
  return true;
}

void TEditLineView::Paint(TCanvas* canvas, bool focused, bool caret) const {
  const TRect& rc = fFormat;
  const Integer len = static_cast<Integer>(fShown.size());
  const Integer first = std::clamp(n.FirstVisible, 0, len);
  // Nothing past the field's width in characters can show, unless what that counts is
  // narrower than the field (zero-width characters).
  Integer last = std::min<Integer>(len, first + std::max(0, rc.Width()) + 1);
  while (last < len && Widths(fFont, fShown)(first, last) < rc.Width())
    last = std::min(len, last + std::max<Integer>(last - first, 16));
  if (SplitsPair(fShown, last)) ++last;
  const String part = fShown.substr(static_cast<size_t>(first), static_cast<size_t>(last - first));
  // Drawn as measured: a run of combining marks with its first marks only.
  String buffer;
  const String drawn(Shaped(part, buffer));
  const Integer left = Left();
  const TColor textColor = canvas->Font()->Color();
  DrawCaption(canvas, TRect{left, rc.Top, rc.Right, rc.Bottom}, drawn,
              TextFormat({tfLeft, tfNoPrefix, tfSingleLine, tfVerticalCenter}));
  const Integer height = TextMeasurer()->Metrics(fFont).Height, top = rc.Top + (rc.Height() - height) / 2;
  auto widthOf = Widths(fFont, part);
  const Integer from = std::max(n.SelStart - first, 0), to = std::min(n.SelStart + n.SelLength - first, last - first);
  if (from < to && (focused || (n.Style & ES_NOHIDESEL))) {
    TRect band{left + widthOf(0, from), top, left + widthOf(0, to), top + height};
    band.Left = std::max(band.Left, rc.Left);
    band.Right = std::min(band.Right, rc.Right);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clHighlight);
    canvas->Font()->SetColor(clHighlightText);
    canvas->TextRect(band, left, top, drawn);
  }
  if (caret) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(textColor);
    canvas->FillRect(CaretRect());
  }
}

// --- The caret's blink ---

bool TCaretBlink::Drawn(bool focused) const { return fOn && focused && (gHeadlessCaret || !HeadlessCounters()); }

void TCaretBlink::Restart(HWND timer) {
  fOn = true;
  // Headless, no caret is drawn unless a test asks, and a modal loop with nothing to drive it
  // must still see that no timer will ever give it input.
  if (!gHeadlessCaret && HeadlessCounters()) return;
  SetTimer(timer, kCaretTimer, CaretBlinkTime(), nullptr);
}

void TCaretBlink::Stop(HWND timer) {
  if (timer) KillTimer(timer, kCaretTimer);
  fOn = false;
}

bool TCaretBlink::Tick(HWND timer, WPARAM id, bool keep) {
  if (id != kCaretTimer) return false;
  if (keep)
    fOn = !fOn;
  else
    Stop(timer);
  return true;
}

// --- TCustomEdit's caret and text ---

void TCustomEdit::RestartBlink() {
  if (HandleAllocated() && Focused()) fBlink.Restart(Handle());
}

Integer TCustomEdit::FirstVisible() {
  TNativeFields n;
  return HandleAllocated() && GetNativeFields(Handle(), &n) ? n.FirstVisible : 0;
}

TRect TCustomEdit::CaretRect() {
  if (!HandleAllocated()) return {};
  const LOGFONTW font = Font()->LogFont();
  if (auto* memo = dynamic_cast<TCustomMemo*>(this)) {
    TNativeFields n;
    const String* text = nullptr;
    if (!ReadMemoState(Handle(), n, text)) return {};
    const Integer height = TextMeasurer()->Metrics(font).Height;
    const TRect rc = EditFormatRect(Handle(), n);
    const auto& lines = memo->Layout(*text);
    const Integer caret = std::clamp(EditCaret(n), 0, static_cast<Integer>(text->size()));
    const Integer line = TCustomMemo::LineOf(lines, caret);
    const auto& l = lines[static_cast<size_t>(line)];
    Integer x = rc.Left - n.HorzPos + Widths(font, *text)(l.Start, std::min(caret, l.Start + l.Length));
    // Wrapped, blanks ending a hard line hang past the margin: the caret among them stays at it.
    if (memo->Wraps()) x = std::min(x, rc.Right - 1);
    const Integer top = memo->LinesTop() + (line - n.FirstVisible) * height;
    return TRect{x, top, x + 1, top + height};
  }
  return TEditLineView(Handle(), font, fAlignment).CaretRect();
}

void TCustomEdit::EMCharFromPos(TMessage& msg) {
  TEditLineView line(Handle(), Font()->LogFont(), fAlignment);
  if (!line.Valid()) return VCL_INHERITED(msg);
  msg.Result = MakeCharPos(line.CharFromPos(PointFromLParam(msg.LParam).X), 0);
}

void TCustomEdit::EMScrollCaret(TMessage& msg) {
  msg.Result = 1;
  TEditLineView line(Handle(), Font()->LogFont(), fAlignment);
  if (!line.Valid()) return;
  if (line.ScrollCaret()) Invalidate();
  RestartBlink();
}

// Without a window the selection the last one held is cleared from its kept state, as that
// window would: while the text is the one it held (a text set since starts with none), and
// not when read-only; the step can be undone and the edit is modified.
void TCustomEdit::WMClear(TMessage& msg) {
  if (HandleAllocated()) return VCL_INHERITED(msg);
  TNativeState& n = WindowlessState();
  if (!fHasSavedState || fTextSetWithoutWindow || fReadOnly || n.Text != fText || n.SelLength <= 0 ||
      n.SelStart + n.SelLength > static_cast<Integer>(n.Text.size()))
    return;
  n.UndoText = n.Text.substr(static_cast<size_t>(n.SelStart), static_cast<size_t>(n.SelLength));
  n.UndoAt = n.SelStart;
  n.UndoLength = 0;
  n.UndoSelStart = n.SelStart;
  n.UndoSelLength = n.SelLength;
  n.CanUndo = true;
  n.UndoTyping = false;
  n.Text.erase(static_cast<size_t>(n.SelStart), static_cast<size_t>(n.SelLength));
  n.SelStart = CaretOffFormedPair(n.Text, n.SelStart, false);
  n.SelLength = 0;
  n.CaretAtStart = false;
  n.GoalColumn = -1;
  n.Modified = fModified = true;
  fText = n.Text;
  fTextStamp = NewTextStamp();
  Change();
}

// Without a window the undo step the last one kept is taken back (or forth again) as that
// window would, and asked for and emptied there: while the text is the one it held.
void TCustomEdit::WMUndo(TMessage& msg) {
  if (HandleAllocated()) return VCL_INHERITED(msg);
  TNativeState& n = WindowlessState();
  const bool kept = fHasSavedState && !fTextSetWithoutWindow && n.Text == fText && n.CanUndo;
  msg.Result = 0;
  if (msg.Msg == EM_CANUNDO) {
    msg.Result = kept;
    return;
  }
  if (msg.Msg == EM_EMPTYUNDOBUFFER) {
    n.CanUndo = false;
    n.UndoText.clear();
    return;
  }
  if (!kept || fReadOnly || n.UndoAt < 0 || n.UndoLength < 0 ||
      n.UndoAt + n.UndoLength > static_cast<Integer>(n.Text.size()))
    return;
  // The step is a piece: taken back, it holds what it replaced, so a second undo redoes it.
  String now = n.Text.substr(static_cast<size_t>(n.UndoAt), static_cast<size_t>(n.UndoLength));
  n.Text.replace(static_cast<size_t>(n.UndoAt), static_cast<size_t>(n.UndoLength), n.UndoText);
  n.UndoLength = static_cast<Integer>(n.UndoText.size());
  n.UndoText = std::move(now);
  const Integer start = n.UndoSelStart, length = n.UndoSelLength;
  n.UndoSelStart = n.SelStart;
  n.UndoSelLength = n.SelLength;
  const Integer size = static_cast<Integer>(n.Text.size());
  n.SelStart = std::clamp(start, 0, size);
  n.SelLength = std::clamp(length, 0, size - n.SelStart);
  n.CaretAtStart = false;
  n.GoalColumn = -1;
  n.UndoTyping = false;
  n.Modified = fModified = true;
  fText = n.Text;
  fTextStamp = NewTextStamp();
  msg.Result = 1;
  Change();
}

void TCustomEdit::WMSetFocus(TMessage& msg) {
  VCL_INHERITED(msg);
  RestartBlink();
  Invalidate();
}

void TCustomEdit::WMKillFocus(TMessage& msg) {
  VCL_INHERITED(msg);
  fBlink.Stop(HandleAllocated() ? Handle() : HWND{});
  Invalidate();
}

void TCustomEdit::WMTimer(TMessage& msg) {
  // A hidden window or one that lost the focus on the way blinks no more.
  if (!fBlink.Tick(Handle(), msg.WParam, Focused() && IsWindowVisible(Handle()))) return VCL_INHERITED(msg);
  Invalidate();
}

void TCustomEdit::PaintWindow(HDC dc) {
  PaintOnDc(this, dc, [this](TCanvas* canvas) {
    TRect rc = GetClientRect();
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(rc);
    TNativeState n;
    GetNativeState(Handle(), &n);
    if (n.Text.empty() && !fTextHint.empty() && !Focused()) {
      canvas->Font()->SetColor(clGrayText);
      static constexpr TTextFormats kAlign[] = {tfLeft, tfRight, tfCenter};
      DrawCaption(canvas, EditFormatRect(Handle(), n), fTextHint,
                  TextFormat({kAlign[fAlignment], tfNoPrefix, tfSingleLine, tfVerticalCenter}));
      return;
    }
    TEditLineView(Handle(), Font()->LogFont(), fAlignment).Paint(canvas, Focused(), CaretDrawn());
  });
  TWinControl::PaintWindow(dc);
}

void TCustomEdit::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CN_COMMAND, TCustomEdit::CNCommand),
                                          PM_MESSAGE(CM_ENTER, TCustomEdit::CMEnter),
                                          PM_MESSAGE(CM_TEXTCHANGED, TCustomEdit::CMTextChanged),
                                          PM_MESSAGE(EM_CHARFROMPOS, TCustomEdit::EMCharFromPos),
                                          PM_MESSAGE(EM_SCROLLCARET, TCustomEdit::EMScrollCaret),
                                          PM_MESSAGE(WM_CLEAR, TCustomEdit::WMClear),
                                          PM_MESSAGE(WM_UNDO, TCustomEdit::WMUndo),
                                          PM_MESSAGE(EM_UNDO, TCustomEdit::WMUndo),
                                          PM_MESSAGE(EM_CANUNDO, TCustomEdit::WMUndo),
                                          PM_MESSAGE(EM_EMPTYUNDOBUFFER, TCustomEdit::WMUndo),
                                          PM_MESSAGE(WM_CONTEXTMENU, TCustomEdit::WMContextMenu),
                                          PM_MESSAGE(WM_SETFOCUS, TCustomEdit::WMSetFocus),
                                          PM_MESSAGE(WM_KILLFOCUS, TCustomEdit::WMKillFocus),
                                          PM_MESSAGE(WM_TIMER, TCustomEdit::WMTimer)});
}

// --- Memos ---

// The lines are the shown ones, word-wrapped or not, and each write changes the text only
// where the line lies. A line's characters are those it shows: not the blanks a soft break
// ends on (they show nowhere), nor the break. A line goes in as a hard line before the one at
// its place, so a soft break there becomes a hard one after its blanks. A line deleted takes
// one break with it: the one after it, or, for a soft-wrapped line ending its hard line, the
// soft break before it, so that no two hard lines are joined. The breaks are CR LF, a lone CR
// and a lone LF, each kept as it is: no edit leaves a lone CR before a LF, which would read
// as one break. An empty last line is one only with a break after it, so writing a line
// empty or adding an empty one at the end puts a CR LF there.
namespace {
using TPlace = TCustomMemo::TShownLine;
const String kBreak = u"\r\n";

bool IsLineBreakUnit(Char c) { return c == u'\r' || c == u'\n'; }
Integer EndOf(const TPlace& l) { return l.Start + l.Length; }
bool StartsHardLine(const String& text, const TPlace& l) {
  return l.Start == 0 || IsLineBreakUnit(text[static_cast<size_t>(l.Start) - 1]);
}
bool EndsHardLine(const String& text, const TPlace& l) {
  return EndOf(l) == static_cast<Integer>(text.size()) || IsLineBreakUnit(text[static_cast<size_t>(EndOf(l))]);
}

// A change of the text: [From, To) becomes With.
struct TPiece {
  Integer From = 0, To = 0;
  String With;
};

void Apply(String& text, const TPiece& p) {
  text.replace(static_cast<size_t>(p.From), static_cast<size_t>(p.To - p.From), p.With);
}

TPiece WriteLine(const String& text, const TPlace& l, const String& s) {
  TPiece p{l.Start, EndOf(l), s};
  if (!s.empty() || !StartsHardLine(text, l) || !EndsHardLine(text, l)) return p;
  if (EndOf(l) == static_cast<Integer>(text.size()))
    p.With = kBreak;  // the last line, which no break ended
  else if (l.Start > 0 && text[static_cast<size_t>(l.Start) - 1] == u'\r' && text[static_cast<size_t>(EndOf(l))] == u'\n')
    p.With = u"\r";  // its LF becomes CR LF
  return p;
}

// Before the shown line starting at `at`.
TPiece InsertLine(const String& text, Integer at, const String& s) {
  const bool soft = at > 0 && !IsLineBreakUnit(text[static_cast<size_t>(at) - 1]);
  return {at, at, (soft ? kBreak : String()) + s + kBreak};
}

TPiece AppendLine(const String& text, const String& s) {
  const auto end = static_cast<Integer>(text.size());
  TPiece p{end, end, s};
  if (!text.empty() && !IsLineBreakUnit(text.back())) p.With.insert(0, kBreak);
  if (s.empty()) p.With += kBreak;
  return p;
}

// Deletes a shown line; To is where the change ends in the text before it.
TPiece DeleteLine(const String& text, TCustomMemo* memo, Integer index) {
  const TPlace l = memo->ShownLinePlace(index);
  const Integer end = EndOf(l);
  Integer from = l.Start, to = end;
  String put;
  if (!EndsHardLine(text, l)) {
    to = memo->ShownLinePlace(index + 1).Start;  // with the blanks of its soft break
  } else if (!StartsHardLine(text, l)) {
    // With the soft break before it. Where the line above held only blanks, which go too, it
    // stays as an empty line written so.
    from = EndOf(memo->ShownLinePlace(index - 1));
    return WriteLine(text, {from, to - from}, String());
  } else if (end < static_cast<Integer>(text.size())) {
    // A whole hard line goes with its break, or, where that would bring the lone CR before it
    // to a LF, with that CR; where that would too, the CR becomes CR LF.
    to = end + (text.compare(static_cast<size_t>(end), 2, kBreak) == 0 ? 2 : 1);
    auto crBefore = [&](Integer pos) { return pos > 0 && text[static_cast<size_t>(pos) - 1] == u'\r'; };
    auto lfAt = [&](Integer pos) { return pos < static_cast<Integer>(text.size()) && text[static_cast<size_t>(pos)] == u'\n'; };
    if (crBefore(from) && lfAt(to)) {
      if (crBefore(from - 1) && lfAt(end)) {
        put = u"\n";
      } else {
        --from;
        to = end;
      }
    }
  }
  return {from, to, put};
}

// A line written, added or deleted changes only its piece of a window's text, as a
// replacement of the selection there would (the caret ends after it), so filling a long
// memo line by line costs each line, not the text; the modified flag stays as it was.
// Without a window the text is written whole.
void ChangeLines(TCustomMemo* memo, const std::function<TPiece(const String&)>& piece) {
  if (!memo->HandleAllocated()) {
    String text = memo->Text();
    Apply(text, piece(text));
    memo->SetText(text);
    return;
  }
  const HWND h = memo->Handle();
  const String* text = WindowTextRef(h);
  if (!text) return;
  const TPiece p = piece(*text);
  const bool modified = SendMessage(h, EM_GETMODIFY, 0, 0) != 0;
  SendMessage(h, EM_SETSEL, static_cast<WPARAM>(p.From), p.To);
  SendMessage(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(p.With.c_str()));
  SendMessage(h, EM_SETMODIFY, modified, 0);
}

}  // namespace

String TMemoStrings::Get(Integer index) const {
  String line;
  if (!fMemo->TryShownLine(index, line)) IndexError(index);
  return line;
}

Integer TMemoStrings::GetCount() const { return fMemo->ShownLineCount(); }

void TMemoStrings::Put(Integer index, const String& s) {
  if (index < 0 || index >= fMemo->ShownLineCount()) IndexError(index);
  const TPlace l = fMemo->ShownLinePlace(index);
  ChangeLines(fMemo, [&](const String& text) { return WriteLine(text, l, s); });
}

void TMemoStrings::Insert(Integer index, const String& s) {
  const Integer count = fMemo->ShownLineCount();
  if (index < 0 || index > count) IndexError(index);
  const Integer at = index < count ? fMemo->ShownLinePlace(index).Start : -1;
  ChangeLines(fMemo, [&](const String& text) { return at >= 0 ? InsertLine(text, at, s) : AppendLine(text, s); });
}

void TMemoStrings::Delete(Integer index) {
  if (index < 0 || index >= fMemo->ShownLineCount()) IndexError(index);
  ChangeLines(fMemo, [&](const String& text) { return DeleteLine(text, fMemo, index); });
}

// Both lines are written into the text at once, at their places before either changes: a
// wrapped memo's first write would wrap the text anew and move the second line.
void TMemoStrings::Exchange(Integer index1, Integer index2) {
  const Integer count = fMemo->ShownLineCount();
  if (index1 < 0 || index1 >= count) IndexError(index1);
  if (index2 < 0 || index2 >= count) IndexError(index2);
  if (index1 == index2) return;
  const TPlace first = fMemo->ShownLinePlace(std::min(index1, index2)),
               second = fMemo->ShownLinePlace(std::max(index1, index2));
  String text = fMemo->Text();
  const String firstText = text.substr(static_cast<size_t>(first.Start), static_cast<size_t>(first.Length)),
               secondText = text.substr(static_cast<size_t>(second.Start), static_cast<size_t>(second.Length));
  Apply(text, WriteLine(text, second, firstText));
  Apply(text, WriteLine(text, first, secondText));
  fMemo->SetText(text);
}

// The line goes where it would in a list of the lines as they are now: both indexes are
// checked and both places taken before the text changes.
void TMemoStrings::Move(Integer curIndex, Integer newIndex) {
  const Integer count = fMemo->ShownLineCount();
  if (curIndex < 0 || curIndex >= count) IndexError(curIndex);
  if (newIndex < 0 || newIndex >= count) IndexError(newIndex);
  if (curIndex == newIndex) return;
  String text = fMemo->Text();
  const auto oldSize = static_cast<Integer>(text.size());
  const String s = fMemo->ShownLine(curIndex);
  const Integer before = newIndex < curIndex ? newIndex : newIndex + 1;
  const Integer at = before < count ? fMemo->ShownLinePlace(before).Start : -1;
  const TPiece deleted = DeleteLine(text, fMemo, curIndex);
  Apply(text, deleted);
  if (at < 0)
    Apply(text, AppendLine(text, s));
  else
    Apply(text, InsertLine(text, at >= deleted.To ? at + static_cast<Integer>(text.size()) - oldSize : at, s));
  fMemo->SetText(text);
}

void TMemoStrings::Clear() { fMemo->SetText(String()); }

String TMemoStrings::GetTextStr() const {
  String text = fMemo->Text();
  // The list's text ends every line with a break, the window's does not.
  if (!text.empty() && !IsLineBreakUnit(text.back())) text += kBreak;
  return text;
}

// The final CR LF the list's text ends on is not the window's, unless an empty last line
// needs it.
void TMemoStrings::SetTextStr(const String& text) {
  String t = text;
  if (t.size() > 2 && t.ends_with(kBreak) && !IsLineBreakUnit(t[t.size() - 3])) t.resize(t.size() - 2);
  fMemo->SetText(t);
}

TCustomMemo::TCustomMemo(TComponent* owner) : TCustomEdit(owner), fLines(New<TMemoStrings>(this)) {
  SetBounds(fLeft, fTop, 185, 89);
  SetAutoSelect(false);
}

TCustomMemo::~TCustomMemo() { FreeObj(fLines); }

void TCustomMemo::AfterConstruction() {
  // Styles read while a descendant was still being made are its base's.
  fWindowlessFrame.Known = false;
  inherited::AfterConstruction();
}

void TCustomMemo::CreateParams(TCreateParams& params) {
  static constexpr Cardinal kBars[] = {0, WS_HSCROLL, WS_VSCROLL, WS_HSCROLL | WS_VSCROLL};
  inherited::CreateParams(params);
  params.Style = (params.Style & ~ES_AUTOHSCROLL) | ES_MULTILINE | ES_AUTOVSCROLL | kBars[fScrollBars];
  if (!fWordWrap) params.Style |= ES_AUTOHSCROLL;
  if (fWantReturns) params.Style |= ES_WANTRETURN;
}

void TCustomMemo::SetScrollBars(TScrollStyle value) {
  if (fScrollBars == value) return;
  fScrollBars = value;
  RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool value) {
  if (fWordWrap == value) return;
  fWordWrap = value;
  RecreateWnd();
}

Integer TCustomMemo::LayoutHardLines(const String& text, Integer from, Integer until, bool wrap, Integer width,
                                     std::vector<TShownLine>& out, const std::function<bool(Integer)>& converged) {
  const LOGFONTW font = Font()->LogFont();
  const auto size = static_cast<Integer>(text.size());
  auto widthOf = Widths(font, text);
  auto fits = [&](Integer start, Integer end) { return widthOf(start, end) <= width; };
  // The end of the longest head of [start, end) that fits, one code point at least: probed at
  // doubling lengths, then halved between the last that fit and the first that did not, so a
  // piece costs about its own length whatever its characters' widths. The halving goes on
  // while a code point boundary lies between the two, so the end found is the last that fits
  // however far the probes went (a layout after an edit probes other ends than a fresh one).
  auto fitEnd = [&](Integer start, Integer end) {
    Integer good = std::min(end, NextPoint(text, start)), bad = end + 1;
    for (Integer length = 2; good < end; length *= 2) {
      Integer probe = std::min(end, start + length);
      if (SplitsPair(text, probe)) ++probe;
      if (probe <= good) continue;
      if (!fits(start, probe)) {
        bad = probe;
        break;
      }
      good = probe;
    }
    while (bad <= end) {
      Integer mid = PointStart(text, good + (bad - good) / 2);
      // The middle fell inside the pair starting at good: try the pair whole.
      if (mid <= good) mid = NextPoint(text, good);
      if (mid >= bad) break;
      if (fits(start, mid))
        good = mid;
      else
        bad = mid;
    }
    return good;
  };
  for (Integer lineStart = from;;) {
    Integer lineEnd = lineStart;
    while (lineEnd < size && text[lineEnd] != u'\r' && text[lineEnd] != u'\n') ++lineEnd;
    Integer start = lineStart;
    while (wrap && start < lineEnd) {
      if (start != from && converged && converged(start)) return start;
      const Integer fit = fitEnd(start, lineEnd) - start;
      if (start + fit >= lineEnd) break;
      // Cut after the last blank that fits when there is one. The blanks there hang past the
      // margin, however many: none starts the next line, and those ending a hard line stay
      // on its last line, so a line ending in blanks shows the same whatever the width.
      Integer cut = fit;
      for (Integer i = std::min(start + fit, lineEnd - 1); i > start; --i)
        if (text[i] == u' ') {
          cut = i - start + 1;
          break;
        }
      while (start + cut < lineEnd && text[start + cut] == u' ') ++cut;
      if (start + cut >= lineEnd) break;
      Integer length = cut;
      while (length > 0 && text[start + length - 1] == u' ') --length;
      out.push_back({start, length});
      start += cut;
    }
    out.push_back({start, lineEnd - start});
    if (lineEnd >= size) return -1;
    lineStart = lineEnd + (text[lineEnd] == u'\r' && lineEnd + 1 < size && text[lineEnd + 1] == u'\n' ? 2 : 1);
    if (lineStart > until || (converged && converged(lineStart))) return lineStart;
  }
}

// A horizontal bar turns wrapping off, as the native memo does.
bool TCustomMemo::Wraps() const { return fWordWrap && fScrollBars != ssHorizontal && fScrollBars != ssBoth; }

std::vector<TCustomMemo::TShownLine> TCustomMemo::LayoutLines(const String& text) { return Layout(text); }

const std::vector<TCustomMemo::TShownLine>& TCustomMemo::Layout(const String& text) {
  TWindowTextView window;
  return LayoutOf(text, HandleAllocated() && GetWindowTextView(Handle(), &window) ? &window : nullptr);
}

const std::vector<TCustomMemo::TShownLine>& TCustomMemo::LayoutOf(const String& text, const TWindowTextView* window) {
  const bool wrap = Wraps();
  // Unwrapped, the width shown breaks no line: a resize keeps the layout and its widths.
  const Integer width = wrap ? std::max(1, (window ? window->ClientWidth : ClientWidth()) - 4) : 0;
  const LOGFONTW font = Font()->LogFont();
  TLayoutCache& c = fLayout;
  const bool same = !c.Lines.empty() && c.Wrap == wrap && c.Width == width && c.Measurer == TextMeasurer() &&
                    std::memcmp(&c.Font, &font, sizeof font) == 0;
  auto fresh = [&] {
    c.Lines.clear();
    c.Widths.clear();
    c.WidthCounts.clear();
    c.Wrap = wrap;
    c.Width = width;
    c.Font = font;
    c.Measurer = TextMeasurer();
    LayoutHardLines(text, 0, static_cast<Integer>(text.size()), wrap, width, c.Lines);
  };
  // The window's own text is never copied: its stamp says whether the layout is still its
  // own, and the change the window remembers which lines to lay out again.
  if (window && window->Text == &text) {
    const UInt64 stamp = window->Stamp;
    if (same && c.OfWindow && c.Stamp == stamp) return c.Lines;
    TTextChange change;
    if (same && c.OfWindow && WindowTextChange(Handle(), c.Stamp, &change))
      Relayout(text, change.Start, static_cast<Integer>(text.size()) - change.Start - change.Inserted,
               change.Inserted - change.Removed);
    else
      fresh();
    c.OfWindow = true;
    c.Stamp = stamp;
    String().swap(c.Text);
    return c.Lines;
  }
  // Equal units: memcmp, where the text type's own comparison goes unit by unit.
  const bool kept = same && !c.OfWindow;
  if (kept && (&text == &c.Text || (c.Text.size() == text.size() &&
                                    std::memcmp(c.Text.data(), text.data(), text.size() * sizeof(Char)) == 0)))
    return c.Lines;
  if (!kept) {
    fresh();
  } else {
    const String& old = c.Text;
    const auto oldSize = static_cast<Integer>(old.size()), size = static_cast<Integer>(text.size());
    Integer prefix = 0;
    while (prefix < std::min(oldSize, size) && old[prefix] == text[prefix]) ++prefix;
    Integer suffix = 0;
    while (suffix < std::min(oldSize, size) - prefix && old[oldSize - 1 - suffix] == text[size - 1 - suffix]) ++suffix;
    Relayout(text, prefix, suffix, size - oldSize);
  }
  if (&text != &c.Text) c.Text = text;
  c.OfWindow = false;
  c.Stamp = 0;
  return c.Lines;
}

TRect TCustomMemo::GetClientRect() {
  if (HandleAllocated()) return inherited::GetClientRect();
  const Integer dpi = GuiBackend().ScreenPixelsPerInch();
  const TWindowlessFrame& f = fWindowlessFrame;
  if (f.Known && f.ParamsChanges == fParamsChanges && f.Dpi == dpi && f.Width == fWidth && f.Height == fHeight)
    return f.Client;
  return WorkOutWindowlessFrame(dpi);
}

TRect TCustomMemo::WorkOutWindowlessFrame(Integer dpi) {
  TWindowlessFrame& f = fWindowlessFrame;
  if (!f.Known || f.ParamsChanges != fParamsChanges) {
    TCreateParams p;
    CreateParams(p);
    f.ParamsChanges = fParamsChanges, f.Style = p.Style, f.ExStyle = p.ExStyle;
  }
  const TRect c = ClientRectForStyles(f.Style, f.ExStyle, Rect(0, 0, fWidth, fHeight), dpi);
  f.Known = true, f.Dpi = dpi, f.Width = fWidth, f.Height = fHeight;
  f.Client = Rect(0, 0, c.Width(), c.Height());
  return f.Client;
}

// Typing changes a line or two of a long text, or a piece of a long wrapped line: the shown
// lines before the change keep their layout, and so do those from where a new line starts
// where an old one did in the unchanged end (moved by the change in length). The lines laid
// out again take the place of the old ones they cover, in place.
void TCustomMemo::Relayout(const String& text, Integer prefix, Integer suffix, Integer shift) {
  TLayoutCache& c = fLayout;
  const auto size = static_cast<Integer>(text.size());
  // A change can pull the first word of its line up onto the lines before: from three back.
  const Integer keep = std::max(0, LineOf(c.Lines, prefix) - 3);
  const Integer from = c.Lines[static_cast<size_t>(keep)].Start;
  // To a line feed inside the unchanged end, or sooner where the old layout is met again.
  Integer feed = size - suffix;
  while (feed < size && text[feed] != u'\n') ++feed;
  const Integer tail = size - suffix;
  auto oldLineAt = [&](Integer p) {
    return std::lower_bound(c.Lines.begin(), c.Lines.end(), p - shift,
                            [](const TShownLine& l, Integer q) { return l.Start < q; });
  };
  std::vector<TShownLine> lines;
  const Integer next = LayoutHardLines(text, from, feed, c.Wrap, c.Width, lines, [&](Integer p) {
    if (p < tail) return false;
    auto it = oldLineAt(p);
    return it != c.Lines.end() && it->Start == p - shift;
  });
  const auto at = static_cast<size_t>(keep);
  const size_t end = next < 0 ? c.Lines.size() : static_cast<size_t>(oldLineAt(next) - c.Lines.begin());
  if (shift)
    for (size_t i = end; i < c.Lines.size(); ++i) c.Lines[i].Start += shift;
  const size_t removed = end - at;
  if (lines.size() <= removed) {
    std::copy(lines.begin(), lines.end(), c.Lines.begin() + static_cast<std::ptrdiff_t>(at));
    c.Lines.erase(c.Lines.begin() + static_cast<std::ptrdiff_t>(at + lines.size()),
                  c.Lines.begin() + static_cast<std::ptrdiff_t>(end));
  } else {
    std::copy(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(removed),
              c.Lines.begin() + static_cast<std::ptrdiff_t>(at));
    c.Lines.insert(c.Lines.begin() + static_cast<std::ptrdiff_t>(end), lines.begin() + static_cast<std::ptrdiff_t>(removed),
                   lines.end());
  }
  if (!c.Widths.empty()) SpliceWidths(text, at, removed, lines.size());
}

std::vector<String> TCustomMemo::ShownLines(const String& text) {
  auto layout = LayoutLines(text);
  // The list has no line after a final break, nor one for no text.
  if (layout.back().Length == 0 && layout.back().Start == static_cast<Integer>(text.size())) layout.pop_back();
  std::vector<String> shown;
  for (const TShownLine& l : layout) shown.push_back(text.substr(static_cast<size_t>(l.Start), static_cast<size_t>(l.Length)));
  return shown;
}

TCustomMemo::TCurrentLayout TCustomMemo::CurrentLayout() {
  const std::vector<TShownLine>* lines = nullptr;
  const String* text = &fLayout.Text;
  // One look-up of the window tells its text, the text's stamp and the width to lay out to.
  TWindowTextView window;
  if (HandleAllocated() && GetWindowTextView(Handle(), &window)) {
    text = window.Text;
    lines = &LayoutOf(*text, &window);
  } else {
    // Without a window, the control's text stamp says whether the kept layout is still the
    // text's; the layout's terms are checked by LayoutOf itself.
    const UInt64 stamp = TextStamp();
    if (stamp && !fLayout.OfWindow && fLayout.Stamp == stamp)
      lines = &LayoutOf(fLayout.Text, nullptr);
    else
      lines = &LayoutOf(Text(), nullptr);
    fLayout.Stamp = stamp;
  }
  auto count = static_cast<Integer>(lines->size());
  // The list has no line after a final break, nor one for no text.
  if (lines->back().Length == 0 && lines->back().Start == static_cast<Integer>(text->size())) --count;
  return {*lines, count, *text};
}

Integer TCustomMemo::ShownLineCount() { return CurrentLayout().Count; }

bool TCustomMemo::TryShownLine(Integer index, String& line) {
  const TCurrentLayout l = CurrentLayout();
  if (index < 0 || index >= l.Count) return false;
  const TShownLine& shown = l.Lines[static_cast<size_t>(index)];
  line = l.Text.substr(static_cast<size_t>(shown.Start), static_cast<size_t>(shown.Length));
  return true;
}

String TCustomMemo::ShownLine(Integer index) {
  String line;
  TryShownLine(index, line);
  return line;
}

TCustomMemo::TShownLine TCustomMemo::ShownLinePlace(Integer index) {
  const TCurrentLayout l = CurrentLayout();
  if (index >= 0 && index < l.Count) return l.Lines[static_cast<size_t>(index)];
  return {static_cast<Integer>(l.Text.size()), 0};
}

Integer TCustomMemo::LineOf(const std::vector<TShownLine>& lines, Integer pos) {
  auto it = std::upper_bound(lines.begin(), lines.end(), pos, [](Integer p, const TShownLine& l) { return p < l.Start; });
  return std::max<Integer>(0, static_cast<Integer>(it - lines.begin()) - 1);
}

Integer TCustomMemo::LinesTop() { return 2; }

Integer TCustomMemo::HorzOffset() {
  TNativeFields n;
  return HandleAllocated() && GetNativeFields(Handle(), &n) ? n.HorzPos : 0;
}

Integer TCustomMemo::LinesShown() {
  const Integer height = std::max(1, TextMeasurer()->Metrics(Font()->LogFont()).Height);
  return std::max(1, (ClientHeight() - 2 * LinesTop()) / height);
}

void TCustomMemo::EMCharFromPos(TMessage& msg) {
  TNativeFields n;
  const String* text = nullptr;
  if (!ReadMemoState(Handle(), n, text)) return VCL_INHERITED(msg);
  const auto [x, y] = PointFromLParam(msg.LParam);
  const LOGFONTW font = Font()->LogFont();
  const Integer height = std::max(1, TextMeasurer()->Metrics(font).Height);
  const auto& lines = Layout(*text);
  const Integer line = std::clamp(n.FirstVisible + (y - LinesTop()) / height - (y < LinesTop() ? 1 : 0), 0,
                                  static_cast<Integer>(lines.size()) - 1);
  const TShownLine& l = lines[static_cast<size_t>(line)];
  const TRect rc = EditFormatRect(Handle(), n);
  const Integer dx = x - rc.Left + n.HorzPos;  // from the line's start, the scrolled part too
  const Integer last = std::min(l.Start + l.Length, l.Start + std::max(0, dx) + 1);
  msg.Result = MakeCharPos(NearestBoundary(*text, l.Start, last, l.Start + l.Length, dx, Widths(font, *text)), line);
}

void TCustomMemo::EMScrollCaret(TMessage& msg) {
  msg.Result = 1;
  TNativeFields n;
  const String* text = nullptr;
  if (!ReadMemoState(Handle(), n, text)) return;
  const auto& lines = Layout(*text);
  const auto count = static_cast<Integer>(lines.size());
  const Integer line = LineOf(lines, std::clamp(EditCaret(n), 0, static_cast<Integer>(text->size())));
  const Integer shown = LinesShown();
  Integer first = std::clamp(n.FirstVisible, 0, count - 1);
  if (line < first) first = line;
  if (line >= first + shown) first = line - shown + 1;
  // Lines taken away at the end bring the scrolled-out ones back.
  first = std::max(0, std::min(first, count - shown));
  // Unwrapped, the text scrolls sideways just as far as keeps the caret's column in view.
  Integer left = 0;
  if (!Wraps()) {
    const TShownLine& l = lines[static_cast<size_t>(line)];
    const Integer x = Widths(Font()->LogFont(), *text)(l.Start, std::clamp(EditCaret(n), l.Start, l.Start + l.Length));
    const Integer room = std::max(1, EditFormatRect(Handle(), n).Width() - 1);  // the caret's pixel
    // Gone out at the left, it comes back with half the width of what was before it.
    left = x < n.HorzPos ? std::max(0, x - room / 2) : std::max(n.HorzPos, x - room);
  }
  if (first != n.FirstVisible || left != n.HorzPos) {
    n.FirstVisible = first;
    n.HorzPos = left;
    SetNativeFields(Handle(), n);
    Invalidate();
  }
  SyncEditScrollBars(Handle());
  RestartBlink();
}

// Word-wrapped, the line messages count the lines shown, as the platform's memo does: a
// line's start and length are those Lines reads; the empty line after a final break counts.
// Unwrapped, the edit counts its hard lines itself.
void TCustomMemo::EMLineMessage(TMessage& msg) {
  TNativeFields n;
  const String* text = nullptr;
  // Unwrapped, the shown lines are the hard lines the edit counts: read from the layout kept,
  // not counted through the text. A line's length there stays the edit's (a selection
  // inside a CR LF counts as the edit counts it).
  if ((!Wraps() && msg.Msg == EM_LINELENGTH) || !ReadMemoState(Handle(), n, text)) return VCL_INHERITED(msg);
  constexpr WPARAM kCurrent = static_cast<WPARAM>(-1);
  const auto& lines = Layout(*text);
  const auto count = static_cast<Integer>(lines.size());
  const auto size = static_cast<Integer>(text->size());
  // A position past the text (a negative one but -1 too) stands for its end.
  auto lineAt = [&](WPARAM pos) {
    return LineOf(lines, static_cast<Integer>(std::min<WPARAM>(pos, static_cast<WPARAM>(size))));
  };
  auto endOf = [&](Integer line) {
    return lines[static_cast<size_t>(line)].Start + lines[static_cast<size_t>(line)].Length;
  };
  switch (msg.Msg) {
    case EM_GETLINECOUNT:
      msg.Result = count;
      break;
    case EM_LINEINDEX:
      // -1 is the caret's line; a line past the last answers -1.
      if (msg.WParam == kCurrent)
        msg.Result = lines[static_cast<size_t>(lineAt(static_cast<WPARAM>(EditCaret(n))))].Start;
      else
        msg.Result = msg.WParam < static_cast<WPARAM>(count) ? lines[msg.WParam].Start : -1;
      break;
    case EM_LINEFROMCHAR:
      // -1 is the selection's start.
      msg.Result = lineAt(msg.WParam == kCurrent ? static_cast<WPARAM>(n.SelStart) : msg.WParam);
      break;
    case EM_LINELENGTH: {
      if (msg.WParam != kCurrent) {
        msg.Result = lines[static_cast<size_t>(lineAt(msg.WParam))].Length;
        break;
      }
      // The characters left unselected on the lines the selection touches (the blanks a soft
      // break ends on are no line's).
      const Integer selEnd = n.SelStart + n.SelLength, first = lineAt(static_cast<WPARAM>(n.SelStart)),
                    last = lineAt(static_cast<WPARAM>(selEnd));
      const Integer start = lines[static_cast<size_t>(first)].Start;
      msg.Result = std::max(0, std::min(n.SelStart, endOf(first)) - start) +
                   std::max(0, endOf(last) - std::max(selEnd, lines[static_cast<size_t>(last)].Start));
      break;
    }
    default:
      VCL_INHERITED(msg);
  }
}

// Up and Down when word-wrapped: to the code point boundary nearest the x kept on the shown
// line above or below. A piece cut without a blank does not take the caret after its last
// character, which is the next piece's start.
void TCustomMemo::EMMoveByLines(TMessage& msg) {
  auto* move = reinterpret_cast<TEditLineMove*>(msg.LParam);
  TNativeFields n;
  const String* text = nullptr;
  if (!move || !Wraps() || !ReadMemoState(Handle(), n, text)) return VCL_INHERITED(msg);
  msg.Result = 1;
  const LOGFONTW font = Font()->LogFont();
  const auto widthOf = Widths(font, *text);
  const auto& lines = Layout(*text);
  const auto count = static_cast<Integer>(lines.size());
  const Integer caret = std::clamp(move->Caret, 0, static_cast<Integer>(text->size()));
  const Integer line = LineOf(lines, caret);
  const Integer to = line + move->Lines;
  move->Result = -1;
  if (to < 0 || to >= count || to == line) return;
  const TShownLine& here = lines[static_cast<size_t>(line)];
  const Integer x = move->GoalX >= 0 ? move->GoalX : widthOf(here.Start, std::min(caret, here.Start + here.Length));
  const TShownLine& l = lines[static_cast<size_t>(to)];
  Integer end = l.Start + l.Length;
  if (to + 1 < count && lines[static_cast<size_t>(to) + 1].Start == end && end > l.Start)
    end = PreviousPoint(*text, end);
  move->Result = NearestBoundary(*text, l.Start, std::min(end, l.Start + std::max(0, x) + 1), end, x, widthOf);
  move->GoalX = x;
}

namespace {
// The colours an edit paints in: its own, unless the colour message reflected to it is answered
// (a style's hook answers it), as the platform's edit asks its parent before each paint. A
// read-only or disabled edit asks as a static text does. Answers the back colour.
TColor AskPaintColors(TCustomEdit* edit, HDC dc, TColor& text) {
  const bool passive = !edit->Enabled() || (GetWindowLong(edit->Handle(), GWL_STYLE) & ES_READONLY) != 0;
  SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(edit->Color())));
  SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(text)));
  if (!edit->Perform(passive ? CN_CTLCOLORSTATIC : CN_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                     static_cast<LPARAM>(edit->Handle())))
    return edit->Color();
  text = static_cast<TColor>(GetTextColor(dc));
  return static_cast<TColor>(GetBkColor(dc));
}
}  // namespace

void TCustomMemo::PaintWindow(HDC dc) {
  PaintOnDc(this, dc, [this](TCanvas* canvas) {
    TColor textColor = Font()->Color();
    canvas->Brush()->SetColor(AskPaintColors(this, canvas->Handle(), textColor));
    canvas->FillRect(GetClientRect());
    TNativeFields n;
    const String* shown = nullptr;
    if (!ReadMemoState(Handle(), n, shown)) return;
    const String& all = *shown;
    const TRect rc = EditFormatRect(Handle(), n);
    const LOGFONTW font = Font()->LogFont();
    const Integer height = std::max(1, TextMeasurer()->Metrics(font).Height);
    const auto& lines = Layout(all);
    const Integer selEnd = n.SelStart + n.SelLength;
    const bool showSel = n.SelLength > 0 && (Focused() || (n.Style & ES_NOHIDESEL));
    auto widthOf = Widths(font, all);
    for (Integer i = std::max(0, n.FirstVisible), y = LinesTop(); i < static_cast<Integer>(lines.size()) && y < rc.Bottom;
         ++i, y += height) {
      const TShownLine& l = lines[static_cast<size_t>(i)];
      String buffer;
      const String text(Shaped(StringView(all).substr(static_cast<size_t>(l.Start), static_cast<size_t>(l.Length)), buffer));
      const TRect band{rc.Left, y, rc.Right, y + height};
      const Integer left = rc.Left - n.HorzPos;
      canvas->Brush()->SetStyle(bsClear);
      canvas->Font()->SetColor(textColor);
      canvas->TextRect(band, left, y, text);
      const Integer from = std::max(n.SelStart, l.Start), to = std::min(selEnd, l.Start + l.Length);
      if (showSel && from <= to && (from < to || (selEnd > l.Start + l.Length && from == l.Start + l.Length && to == from))) {
        // A selected line break shows as a space's width after the line.
        TRect sel{left + widthOf(l.Start, from), y, left + widthOf(l.Start, to), y + height};
        if (selEnd > l.Start + l.Length && n.SelStart <= l.Start + l.Length) sel.Right += canvas->TextWidth(u" ");
        sel.Left = std::max(sel.Left, rc.Left);
        sel.Right = std::min(sel.Right, rc.Right);
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(clHighlight);
        canvas->Font()->SetColor(clHighlightText);
        if (sel.Left < sel.Right) canvas->TextRect(sel, left, y, text);
      }
    }
    if (CaretDrawn()) {
      canvas->Brush()->SetStyle(bsSolid);
      canvas->Brush()->SetColor(textColor);
      canvas->FillRect(CaretRect());
    }
  });
  TWinControl::PaintWindow(dc);
}

void TCustomMemo::KeyPress(Char& key) {
  inherited::KeyPress(key);
  if ((key == u'\r' && !fWantReturns) || (key == u'\t' && !fWantTabs)) key = 0;
}

void TCustomMemo::WMGetDlgCode(TMessage& msg) {
  VCL_INHERITED(msg);
  if (!fWantTabs) msg.Result &= ~DLGC_WANTTAB;
  if (!fWantReturns) msg.Result &= ~DLGC_WANTALLKEYS;
}

void TCustomMemo::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_GETDLGCODE, TCustomMemo::WMGetDlgCode),
                                          PM_MESSAGE(EM_CHARFROMPOS, TCustomMemo::EMCharFromPos),
                                          PM_MESSAGE(EM_SCROLLCARET, TCustomMemo::EMScrollCaret),
                                          PM_MESSAGE(EM_GETLINECOUNT, TCustomMemo::EMLineMessage),
                                          PM_MESSAGE(EM_LINEINDEX, TCustomMemo::EMLineMessage),
                                          PM_MESSAGE(EM_LINEFROMCHAR, TCustomMemo::EMLineMessage),
                                          PM_MESSAGE(EM_LINELENGTH, TCustomMemo::EMLineMessage),
                                          PM_MESSAGE(EM_MOVEBYLINES, TCustomMemo::EMMoveByLines),
                                          PM_MESSAGE(EM_SCROLLMETRICS, TCustomMemo::EMScrollMetrics),
                                          PM_MESSAGE(CM_FONTCHANGED, TCustomMemo::CMFontChanged)});
}

// --- The unit ---

const TTypeInfo* AlignmentTypeInfo() {
  static const TTypeInfo t = MakeEnumTypeInfo(u"TAlignment", {u"taLeftJustify", u"taRightJustify", u"taCenter"});
  return &t;
}

namespace {
const TTypeInfo* CheckBoxStateTypeInfo() {
  static const TTypeInfo t = MakeEnumTypeInfo(u"TCheckBoxState", {u"cbUnchecked", u"cbChecked", u"cbGrayed"});
  return &t;
}

const TClass* StdClasses() {
  static const TClass classes[] = {TButtonControl::StaticClass(), TCustomButton::StaticClass(),
                                   TButton::StaticClass(),        TCustomCheckBox::StaticClass(),
                                   TCheckBox::StaticClass(),      TRadioButton::StaticClass(),
                                   TCustomGroupBox::StaticClass(), TGroupBox::StaticClass(),
                                   TCustomLabel::StaticClass(),   TLabel::StaticClass(),
                                   TCustomEdit::StaticClass(),    TEdit::StaticClass(),
                                   TCustomMemo::StaticClass(),    TMemo::StaticClass(),
                                   nullptr};
  return classes;
}
}  // namespace

void InitializeStdCtrls() {
  TCustomButton::RegisterMessages();
  TCustomCheckBox::RegisterMessages();
  TRadioButton::RegisterMessages();
  TCustomLabel::RegisterMessages();
  TCustomEdit::RegisterMessages();
  TCustomMemo::RegisterMessages();
  for (const TClass* c = StdClasses(); *c; ++c) {
    RegisterPublishedProperties(*c, {});
    RegisterClass(*c);
  }
  using B = TCustomButton;
  RegisterPublishedProperties(B::StaticClass(), {PublishedProperty<B>(u"Default", &B::Default, &B::SetDefault),
                                                 PublishedProperty<B>(u"Cancel", &B::Cancel, &B::SetCancel),
                                                 PublishedProperty<B>(u"ModalResult", &B::ModalResult,
                                                                      &B::SetModalResult)});
  using C = TCustomCheckBox;
  RegisterPublishedProperties(
      C::StaticClass(), {PublishedProperty<C>(u"Checked", &C::Checked, &C::SetChecked),
                         PublishedProperty<C>(u"AllowGrayed", &C::AllowGrayed, &C::SetAllowGrayed),
                         PublishedProperty<C>(u"State", CheckBoxStateTypeInfo(), &C::State, &C::SetState)});
  using R = TRadioButton;
  RegisterPublishedProperties(R::StaticClass(), {PublishedProperty<R>(u"Checked", &R::Checked, &R::SetChecked)});
  using L = TCustomLabel;
  static const TTypeInfo layout = MakeEnumTypeInfo(u"TTextLayout", {u"tlTop", u"tlCenter", u"tlBottom"});
  static const TTypeInfo ellipsis =
      MakeEnumTypeInfo(u"TEllipsisPosition", {u"epNone", u"epPathEllipsis", u"epEndEllipsis", u"epWordEllipsis"});
  RegisterPublishedProperties(
      L::StaticClass(),
      {PublishedProperty<L>(u"AutoSize", &L::AutoSize, &L::SetAutoSize),
       PublishedProperty<L>(u"Alignment", AlignmentTypeInfo(), &L::Alignment, &L::SetAlignment),
       PublishedProperty<L>(u"Layout", &layout, &L::Layout, &L::SetLayout),
       PublishedProperty<L>(u"ShowAccelChar", &L::ShowAccelChar, &L::SetShowAccelChar),
       PublishedProperty<L>(u"WordWrap", &L::WordWrap, &L::SetWordWrap),
       PublishedProperty<L>(u"Transparent", &L::Transparent, &L::SetTransparent),
       PublishedProperty<L>(u"EllipsisPosition", &ellipsis, &L::EllipsisPosition, &L::SetEllipsisPosition),
       PublishedProperty<L>(u"FocusControl", &L::FocusControl, &L::SetFocusControl)});
  using E = TCustomEdit;
  RegisterPublishedProperties(E::StaticClass(), {PublishedProperty<E>(u"MaxLength", &E::MaxLength, &E::SetMaxLength),
                                                 PublishedProperty<E>(u"ReadOnly", &E::ReadOnly, &E::SetReadOnly)});
  RegisterComponentClass<TButton>();
  RegisterComponentClass<TCheckBox>();
  RegisterComponentClass<TRadioButton>();
  RegisterComponentClass<TGroupBox>();
  RegisterComponentClass<TLabel>();
  RegisterComponentClass<TEdit>();
  RegisterComponentClass<TMemo>();
}

void FinalizeStdCtrls() {
  for (const TClass* c = StdClasses(); *c; ++c) {
    UnregisterMessageHandlers(*c);
    UnregisterPublishedProperties(*c);
    UnregisterComponentFactory(*c);
    UnRegisterClass(*c);
  }
}
