/*
 * Runs a push button that turns its string list into a popup menu and reports the chosen index. A
 * change in the list rebuilds the menu through ItemsChange, which tags each leaf with its index;
 * MenuItemClick reads that tag back and ItemClick chooses between the button's own handler and the
 * linked action. The mouse handlers keep the part under the pointer in fMouseButtonPart, which
 * both Click and CNDrawItem read, so what looks pressed is also what acts. With styles enabled,
 * PaintWindow sends its painting through CNDrawItem as well. InitializeNCLCustComboButton has to
 * run first, because it connects the message handlers and the style hook.
 */
#include "editors/uNCLCustComboButton.h"

#include "controls/uNCLMultiAction.h"
#include "controls/uNCLPopupMenu.h"
#include "runtime/iZOZStrings.h"
#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/NativeClasses.h"
#include "sys/vcl/win/NativeLists.h"

namespace {
constexpr UINT kOdtButton = 4;  // ODT_BUTTON
}  // namespace

PM_CLASS_IMPL(TNCLCustComboButton)
PM_CLASS_IMPL(TNCLComboButton)
PM_CLASS_IMPL(TNCLCustComboButtonStyleHook)

void DrawComboButtonArrow(TCanvas* ACanvas, Integer cx, Integer cy) {
  // LineTo leaves out its end point, hence the + 1: i = 3 fills cx - 3 to cx + 3, seven pixels at
  // cy - 3, and i = 0 leaves the single pixel (cx, cy) as the tip.
  for (Integer i = 3; i >= 0; --i) {
    ACanvas->MoveTo(cx - i, cy - i);
    ACanvas->LineTo(cx + i + 1, cy - i);
  }
}

TNCLCustComboButton::TNCLCustComboButton(TComponent* AOwner)
    : TNCLCustButton(AOwner), fPopup(New<TNCLPopupMenu>(this)), fItems(New<TStringList>()) {
  // SetItems only assigns to the list, so this event is what brings the menu up to date.
  fItems->OnChange = TNotifyEvent(this, &TNCLCustComboButton::ItemsChange);
  fControlStyle |= csOpaque | csReplicatable;
  SetTabStop(true);
}

TNCLCustComboButton::~TNCLCustComboButton() {
  // Detached first, so that the dying list cannot call ItemsChange on a button that is half
  // destroyed. The popup menu is not freed here because it has the button as its owner.
  fItems->OnChange = nullptr;
  FreeObj(fItems);
}

void TNCLCustComboButton::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  // The button type is a number in the low bits, not a set of flags, so the old type is cleared
  // before the new one goes in.
  params.Style = (params.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
}

// A single item leaves nothing to choose, and a click on the main part already reports index 0 for
// it.
bool TNCLCustComboButton::HasPopup() const { return fItems->Count() > 1 || fForcedMenu; }

void TNCLCustComboButton::SetSubItemsDelimiter(const String& Value) {
  if (fSubItemsDelimiter == Value) return;
  fSubItemsDelimiter = Value;
  ItemsChange(nullptr);
}

void TNCLCustComboButton::SetPopupWidth(Integer Value) {
  fPopupWidth = Value;
  Invalidate();
}

void TNCLCustComboButton::SetButtonStyle(bool ADefault) {
  // The inherited method is not called: a default-button style would replace the owner-draw type
  // set in CreateParams. The state is kept in fIsFocused, and CNDrawItem shows it as the defaulted
  // look.
  if (ADefault == fIsFocused) return;
  fIsFocused = ADefault;
  Invalidate();
}

Integer TNCLCustComboButton::GetCaptionRight() {
  // The strip comes off the room for the caption and is added again in GetOptimalWidth; the two
  // must agree or the caption is cut at its optimal width.
  return inherited::GetCaptionRight() - (HasPopup() ? fPopupWidth : 0);
}

Integer TNCLCustComboButton::GetOptimalWidth() { return inherited::GetOptimalWidth() + (HasPopup() ? fPopupWidth : 0); }

// Rebuilds the whole menu from the list. With "|" as the delimiter, "File|Open" and "File|Save"
// give one submenu "File" with the leaves "Open" (tag 0) and "Save" (tag 1). An empty delimiter
// gives a flat menu.
void TNCLCustComboButton::ItemsChange(TObject* Sender) {
  fPopup->Items()->Clear();
  for (Integer i = 0; i < fItems->Count(); ++i) {
    TMenuItem* parent = fPopup->Items();
    String caption = fItems->Strings(i);
    if (!fSubItemsDelimiter.empty()) {
      String rest = caption;
      String token = ZOZToken::GetToken(rest, fSubItemsDelimiter);
      while (!rest.empty()) {
        // An existing submenu of that caption is reused, so that items sharing a prefix meet under
        // one entry.
        TMenuItem* sub = parent->Find(token);
        if (!sub) {
          sub = New<TMenuItem>(fPopup);
          sub->SetCaption(token);
          parent->Add(sub);
        }
        parent = sub;
        token = ZOZToken::GetToken(rest, fSubItemsDelimiter);
      }
      caption = token;
    }
    auto* item = New<TMenuItem>(fPopup);
    item->SetCaption(caption);
    // The tag is the index in the list, not the position in the menu, and must be set before
    // AdjustMenuItem, which looks up the shortcut by it.
    item->SetTag(i);
    AdjustMenuItem(item);
    item->OnClick = TNotifyEvent(this, &TNCLCustComboButton::MenuItemClick);
    parent->Add(item);
  }
}

void TNCLCustComboButton::MenuItemClick(TObject* Sender) {
  ItemClick(Sender, static_cast<Integer>(static_cast<TComponent*>(Sender)->Tag()));
}

// A handler of the button's own beats the linked action. A handler that ActionChange copied from
// the multi-action does not count as its own, so outside the designer that case runs through the
// action link. Without an action, OnClick is what remains.
void TNCLCustComboButton::ItemClick(TObject* Sender, Integer Index) {
  auto* multi = dynamic_cast<TNCLCustMultiAction*>(Action());
  const bool actionsOwn = multi && OnClick == multi->OnExecuteItem;
  if (OnClick && Action() && !actionsOwn) OnClick(this, Index);
  else if (!(ComponentState() & csDesigning) && ActionLink()) ActionLink()->Execute(this);
  else if (OnClick) OnClick(this, Index);
}

void TNCLCustComboButton::AdjustMenuItem(TMenuItem* Item) {
  PM_ASSERT(Item, u"uNCLCustComboButton");
  auto* multi = dynamic_cast<TNCLCustMultiAction*>(Action());
  if (!multi) return;
  TNCLShortCutList* extended = multi->ExtendedShortCuts();
  const Integer tag = static_cast<Integer>(Item->Tag());
  // The shortcut list may be shorter than the item list or have empty entries; such items get no
  // shortcut.
  if (tag >= 0 && tag < extended->Count() && !extended->Strings(tag).empty())
    Item->SetShortCut(extended->GetShortCuts(tag));
}

void TNCLCustComboButton::DropDown() {
  if (auto* action = dynamic_cast<TNCLAction*>(Action())) {
    // Updated first, so that the Enabled test sees the action's present state and not that of its
    // last update.
    action->Update();
    if (!action->Enabled()) return;
  }
  if (Enabled()) ShowPopup();
}

void TNCLCustComboButton::ShowPopup() {
  if (!fForcedMenu && fPopup->Items()->Count() > 0) fPopup->Items()->Items(0)->SetDefault(true);
  // Called before fDoNotPopupMenu is read, so a handler can still fill the menu, or set the flag
  // and show something of its own.
  if (OnPopup) OnPopup(this);
  if (fDoNotPopupMenu) return;
  // The menu measures with a copy of the screen's menu font, so the font is never touched and
  // has no notification to switch off.
  TPoint at = ClientToScreen(TPoint{0, Height()});
  fPopup->Popup(at.X, at.Y);
}

// HasPopup is asked again because fMouseButtonPart keeps its last value: it can still say mbpPopup
// after the list has shrunk to one item.
void TNCLCustComboButton::Click() {
  // Neither the modal result nor the action: the main part reports index 0.
  if ((fPopupOnly || fMouseButtonPart == mbpPopup) && HasPopup()) DropDown();
  else if (OnClick) OnClick(this, 0);
}

void TNCLCustComboButton::KeyDown(Word& Key, TShiftState Shift) {
  // The shift state must be Alt alone; Alt+Shift+Down goes on to the inherited handling.
  if (Key == VK_DOWN && Shift == ssAlt) {
    DropDown();
    return;
  }
  inherited::KeyDown(Key, Shift);
}

void TNCLCustComboButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  fMouseInControl = true;
  // Worked out before the inherited call, so that a click without a mouse move before it still
  // finds the right part. With a width of 100 and a strip of 20, X = 80 is the popup part and X =
  // 79 the main part.
  TMouseButtonPart part = X >= Width() - fPopupWidth && HasPopup() ? mbpPopup : mbpMain;
  if (part != fMouseButtonPart) {
    fMouseButtonPart = part;
    Invalidate();
  }
  inherited::MouseDown(Button, Shift, X, Y);
}

void TNCLCustComboButton::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseMove(Shift, X, Y);
  // After CMMouseLeave moves can still arrive, for instance while the mouse is captured; they must
  // not switch the part.
  if (!fMouseInControl) return;
  TMouseButtonPart part = X >= Width() - fPopupWidth && HasPopup() ? mbpPopup : mbpMain;
  if (part == fMouseButtonPart) return;
  fMouseButtonPart = part;
  Invalidate();
}

void TNCLCustComboButton::CMMouseEnter(TMessage& Message) {
  TCustomButton::CMMouseEnter(Message);
  // Repaints only on a real change of state, and hovering in the designer gives no hot look.
  if (fMouseInControl || (ComponentState() & csDesigning)) return;
  fMouseInControl = true;
  Invalidate();
}

void TNCLCustComboButton::CMMouseLeave(TMessage& Message) {
  if (!fMouseInControl) return;
  fMouseInControl = false;
  Invalidate();
}

void TNCLCustComboButton::ActionChange(TObject* Sender, bool CheckDefaults) {
  if (auto* action = dynamic_cast<TCustomAction*>(Sender)) {
    // With CheckDefaults, only values still at their default are taken from the action. A caption
    // equal to the component's name counts as untouched.
    if (!CheckDefaults || Caption().empty() || Caption() == Name()) SetCaption(action->Caption());
    if (!CheckDefaults || Enabled()) SetEnabled(action->Enabled());
    if (!CheckDefaults || Hint().empty()) SetHint(action->Hint());
    if (!CheckDefaults || Visible()) SetVisible(action->Visible());
  }
  if (auto* multi = dynamic_cast<TNCLCustMultiAction*>(Sender)) {
    SetItems(multi->Items());
    SetSubItemsDelimiter(multi->SubItemsDelimiter());
    // ItemClick later compares OnClick with this same event to tell a copied handler from one set
    // on the button.
    if (!CheckDefaults || !OnClick) OnClick = multi->OnExecuteItem;
    OnPopup = multi->OnPopup;
    SetHint(multi->GetControlHint());
  }
}

void TNCLCustComboButton::PaintWindow(HDC dc) {
  TCustomStyleServices* s = StyleServices();
  if (!s || !s->Enabled()) return inherited::PaintWindow(dc);
  // No WM_DRAWITEM arrives on this path, so the item state is put together by hand from the
  // window, the focus and the enabled flag.
  const bool pushed = HandleAllocated() && (SendMessage(Handle(), BM_GETSTATE, 0, 0) & BST_PUSHED);
  DRAWITEMSTRUCT dis;
  dis.CtlType = kOdtButton;
  dis.itemState = (pushed ? ODS_SELECTED : 0) | (Focused() ? ODS_FOCUS : 0) | (Enabled() ? 0 : ODS_DISABLED);
  dis.hwndItem = HandleAllocated() ? Handle() : 0;
  dis.rcItem = GetClientRect();
  TOwned<TCanvas> canvas{New<TCanvas>()};
  canvas->SetHandle(dc);
  canvas->Font()->Assign(Font());
  // The hDC field carries a canvas pointer here, and CNDrawItem casts it back to TCanvas; a raw
  // device context in this field would break it.
  dis.hDC = canvas.get();
  // Zero means that nothing was drawn, and the inherited painting takes over. The canvas gives up
  // the handle on both paths, because dc belongs to the caller.
  if (!Perform(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis))) {
    canvas->SetHandle(nullptr);
    return inherited::PaintWindow(dc);
  }
  canvas->SetHandle(nullptr);
}

void TNCLCustComboButton::CNDrawItem(TMessage& Message) {
  auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
  TCustomStyleServices* s = StyleServices();
  if (!dis || !dis->hDC || !s || !s->Enabled()) return;
  auto* canvas = static_cast<TCanvas*>(dis->hDC);
  const bool pressed = dis->itemState & ODS_SELECTED;
  const bool focused = dis->itemState & ODS_FOCUS;
  const bool popup = HasPopup();
  HDC dc = canvas->Handle();
  const TRect client = GetClientRect();
  // The first match wins: disabled, pressed, hot, defaulted, normal. Pressed and hot count only
  // while the pointer is on the main part, so pressing the arrow leaves this part up.
  TThemedButton state = !Enabled()                                    ? tbPushButtonDisabled
                        : pressed && fMouseButtonPart == mbpMain       ? tbPushButtonPressed
                        : fMouseInControl && fMouseButtonPart == mbpMain ? tbPushButtonHot
                        : fIsFocused || focused                        ? tbPushButtonDefaulted
                                                                       : tbPushButtonNormal;
  TThemedElementDetails details = s->GetElementDetails(state);
  s->DrawElement(dc, details, client);
  TRect content;
  if (!s->GetElementContentRect(dc, details, client, content)) content = client;
  const Integer margin = content.Left;
  TRect focusRect = content;
  if (popup) {
    // Ends the main part where the strip begins. With a width of 100, a content rectangle from 3
    // to 97 and a strip of 20, the right edge becomes 97 - (20 - 3) = 80.
    content.Right -= fPopupWidth - margin;
    if (!fForcedMenu) focusRect = content;
  }
  TRect captionRect = Rect(content.Left + margin, content.Top, content.Right - margin, content.Bottom);
  s->DrawText(dc, details, Caption(), captionRect,
              TextFormat({tfCenter, tfVerticalCenter, tfSingleLine, tfEndEllipsis}), Font()->Color());
  TRect partFocus;
  if (popup) {
    TRect part = Rect(Width() - fPopupWidth, client.Top, client.Right, client.Bottom);
    // The strip is a second button drawn over the first, with its own pressed and hot state. When
    // disabled or with ForcedMenu only the arrow is added, and the button looks like one piece.
    if (Enabled() && !fForcedMenu) {
      TThemedButton partState = pressed && fMouseButtonPart == mbpPopup            ? tbPushButtonPressed
                                : fMouseInControl && fMouseButtonPart == mbpPopup ? tbPushButtonHot
                                : fIsFocused || focused                          ? tbPushButtonDefaulted
                                                                                 : tbPushButtonNormal;
      TThemedElementDetails partDetails = s->GetElementDetails(partState);
      s->DrawElement(dc, partDetails, part);
      TRect partContent;
      if (s->GetElementContentRect(dc, partDetails, part, partContent)) part = partContent;
      partFocus = part;
      part.Left += 1;
      part.Right += 1;
    }
    canvas->Pen()->SetColor(Font()->Color());
    if (!s->IsSystemStyle()) {
      canvas->MoveTo(part.Left - 1, 1);
      canvas->LineTo(part.Left - 1, part.Bottom - 1);
    }
    // With a strip from 80 to 100 and a border of 3, part is 84 to 98 after the shift, so the
    // arrow is centred at (84 + 98) / 2 - 1 = 90.
    DrawComboButtonArrow(canvas, (part.Left + part.Right) / 2 - 1, (part.Top + part.Bottom) / 2 + 1);
  }
  if (focused) {
    canvas->DrawFocusRect(focusRect);
    if (popup && !fForcedMenu) canvas->DrawFocusRect(partFocus);
  }
  // Tells PaintWindow that the button has been drawn.
  Message.Result = 1;
}

void TNCLCustComboButton::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_MOUSEENTER, TNCLCustComboButton::CMMouseEnter),
                                          PM_MESSAGE(CM_MOUSELEAVE, TNCLCustComboButton::CMMouseLeave),
                                          PM_MESSAGE(CN_DRAWITEM, TNCLCustComboButton::CNDrawItem)});
}

void TNCLCustComboButtonStyleHook::Paint(TCanvas* canvas) {
  inherited::Paint(canvas);
  TCustomStyleServices* s = StyleServices();
  auto* combo = dynamic_cast<TNCLCustComboButton*>(fControl);
  if (!s || !s->Available() || !combo || combo->Items()->Count() <= 1 || IsCommandLink()) return;
  canvas->Pen()->SetColor(canvas->Font()->Color());
  // Meets the centre used in CNDrawItem: with a width of 100 and a strip of 20 this is 100 - 9 - 1
  // = 90.
  DrawComboButtonArrow(canvas, combo->Width() - (combo->PopupWidth() - 1) / 2 - 1, combo->Height() / 2 + 1);
}

void InitializeNCLCustComboButton() {
  TNCLCustComboButton::RegisterMessages();
  using C = TNCLCustComboButton;
  RegisterPublishedProperties(
      C::StaticClass(), {PublishedProperty<C>(u"ForcedMenu", &C::ForcedMenu, &C::SetForcedMenu),
                         PublishedProperty<C>(u"PopupOnly", &C::PopupOnly, &C::SetPopupOnly),
                         PublishedProperty<C>(u"SubItemsDelimiter", &C::SubItemsDelimiter, &C::SetSubItemsDelimiter),
                         PublishedProperty<C>(u"DoNotPopupMenu", &C::DoNotPopupMenu, &C::SetDoNotPopupMenu),
                         PublishedProperty<C>(u"ParentFont", &C::ParentFont, &C::SetParentFont)});
  RegisterPublishedProperties(TNCLComboButton::StaticClass(), {});
  TCustomStyleEngine::RegisterStyleHook(TNCLComboButton::StaticClass(), TNCLCustComboButtonStyleHook::StaticClass());
}

void FinalizeNCLCustComboButton() {
  TCustomStyleEngine::UnRegisterStyleHook(TNCLComboButton::StaticClass(), TNCLCustComboButtonStyleHook::StaticClass());
  // The derived class goes first, the reverse of the order of registration.
  for (TClass c : {TNCLComboButton::StaticClass(), TNCLCustComboButton::StaticClass()}) UnregisterPublishedProperties(c);
}
