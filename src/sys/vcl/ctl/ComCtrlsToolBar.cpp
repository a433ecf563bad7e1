/*
 * Keeps the tool button controls in step with a native toolbar window that does the layout.
 * SetParent joins a button to the bar or takes it off. A property change goes through Changed to
 * the bar, which resends that button's data, reads the item rectangles back and moves the controls
 * onto them. The order of fButtons ties both sides together: position in the list, native item
 * index and command id are one number. While there is no window, values are just stored, and
 * CreateWnd sends them later.
 */
#include "sys/vcl/ctl/ComCtrlsToolBar.h"

#include <algorithm>

#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/gfx/GraphUtil.h"

PM_CLASS_IMPL(TToolButton)
PM_CLASS_IMPL(TToolBar)
PM_CLASS_IMPL(TToolButtonActionLink)

bool TToolButtonActionLink::IsCheckedLinked() {
  // The link holds while the button's Down still equals the action's Checked. A button set apart
  // from its action therefore stops following it until the two agree again.
  auto* b = dynamic_cast<TToolButton*>(fClient);
  return inherited::IsCheckedLinked() && b && b->Down() == CustomAction()->Checked();
}
bool TToolButtonActionLink::IsImageIndexLinked() {
  auto* b = dynamic_cast<TToolButton*>(fClient);
  return inherited::IsImageIndexLinked() && b && b->ImageIndex() == CustomAction()->ImageIndex();
}
void TToolButtonActionLink::SetChecked(bool value) {
  // The link test compares with the action's current Checked, so this has to run while the action
  // still holds its old value. Once the new one is stored, a button still showing the old state
  // counts as unlinked and is left alone.
  if (IsCheckedLinked())
    if (auto* b = dynamic_cast<TToolButton*>(fClient)) b->SetDown(value);
}
void TToolButtonActionLink::SetImageIndex(Integer value) {
  if (IsImageIndexLinked())
    if (auto* b = dynamic_cast<TToolButton*>(fClient)) b->SetImageIndex(value);
}

// --- Tool buttons ---

TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner) {
  fControlStyle |= csCaptureMouse | csClickEvents;
  SetBounds(0, 0, 23, 22);
}

void TToolButton::BeforeDestruction() {
  // The bar holds a plain pointer in fButtons, so the button has to leave the list before it goes.
  if (fToolBar) fToolBar->RemoveButton(this);
  inherited::BeforeDestruction();
}

void TToolButton::SetParent(TWinControl* value) {
  if (value == fParent) return;
  // Leaving comes before the inherited call, joining after it. In between fToolBar is null, so a
  // Changed during the move reaches neither bar, and InsertButton places a button that already has
  // its new parent.
  if (fToolBar) fToolBar->RemoveButton(this);
  inherited::SetParent(value);
  if (auto* bar = dynamic_cast<TToolBar*>(value)) bar->InsertButton(this);
}

Integer TToolButton::Index() const {
  if (!fToolBar) return -1;
  const auto& b = fToolBar->fButtons;
  // A set fToolBar means the button is in that bar's fButtons; InsertButton and RemoveButton keep
  // the two together. Otherwise the search would return the button count instead of a valid
  // position.
  return static_cast<Integer>(std::find(b.begin(), b.end(), this) - b.begin());
}

void TToolButton::Changed() {
  if (fToolBar) fToolBar->UpdateButton(this);
  Invalidate();
}

void TToolButton::SetStyle(TToolButtonStyle value) {
  if (fStyle == value) return;
  fStyle = value;
  // For separators InfoOf sends the control's width to the window, so the 8 pixels must be set
  // before Changed passes them on.
  if (fStyle == tbsSeparator || fStyle == tbsDivider) SetWidth(8);
  Changed();
}

void TToolButton::SetDown(bool value) {
  if (fDown == value) return;
  fDown = value;
  // fDown is already true here. GroupChanged calls SetDown(false) on the neighbours, and a false
  // value never reaches this line's call, so the two don't recurse.
  if (fDown && fGrouped && fToolBar) fToolBar->GroupChanged(this);
  Changed();
}

void TToolButton::SetPressed(bool value) {
  if (fPressed == value) return;
  fPressed = value;
  Changed();
}

void TToolButton::SetGrouped(bool value) {
  if (fGrouped == value) return;
  fGrouped = value;
  Changed();
}

void TToolButton::SetImageIndex(Integer value) {
  if (fImageIndex == value) return;
  fImageIndex = value;
  Changed();
}

void TToolButton::SetWrap(bool value) {
  if (fWrap == value) return;
  fWrap = value;
  Changed();
}

void TToolButton::SetDropdownMenu(TPopupMenu* value) {
  if (fDropdownMenu == value) return;
  if (fDropdownMenu) fDropdownMenu->RemoveFreeNotification(this);
  fDropdownMenu = value;
  // The menu isn't owned. The free notification lets Notification clear the pointer when the menu
  // goes first.
  if (fDropdownMenu) fDropdownMenu->FreeNotification(this);
}

void TToolButton::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component == static_cast<TComponent*>(fDropdownMenu)) fDropdownMenu = nullptr;
}

uint8_t TToolButton::NativeState() const {
  uint8_t s = 0;
  if (Enabled()) s |= TBSTATE_ENABLED;
  if (fDown) s |= TBSTATE_CHECKED;
  if (fPressed) s |= TBSTATE_PRESSED;
  // An invisible button stays in the window as a hidden item instead of being left out, so native
  // indexes keep matching fButtons.
  if (!Visible()) s |= TBSTATE_HIDDEN;
  if (fWrap) s |= TBSTATE_WRAP;
  return s;
}

uint8_t TToolButton::NativeStyle() const {
  const bool captions = fToolBar && fToolBar->ShowCaptions();
  switch (fStyle) {
    case tbsSeparator:
    case tbsDivider: return BTNS_SEP;
    case tbsCheck: return BTNS_CHECK | (fGrouped ? BTNS_GROUP : 0) | (captions ? BTNS_SHOWTEXT : 0);
    case tbsDropDown: return BTNS_DROPDOWN | (captions ? BTNS_SHOWTEXT : 0);
    // A text button asks for its caption whatever ShowCaptions says. InfoOf and Paint both go by
    // the BTNS_SHOWTEXT bit, so window layout and painting agree on which captions appear.
    case tbsTextButton: return BTNS_AUTOSIZE | BTNS_SHOWTEXT;
    default: return BTNS_BUTTON | (captions ? BTNS_SHOWTEXT : 0);
  }
}

bool TToolButton::Hot() const {
  // Without the Index() >= 0 test, an index of -1 would match the window's answer of -1 for no hot
  // item.
  return fToolBar && fToolBar->HandleAllocated() && Index() >= 0 &&
         SendMessage(fToolBar->Handle(), TB_GETHOTITEM, 0, 0) == Index();
}

void TToolButton::WndProc(TMessage& msg) {
  // A quick second press is a second click, not a double click.
  if (msg.Msg == WM_LBUTTONDBLCLK) msg.Msg = WM_LBUTTONDOWN;
  if (msg.Msg == WM_LBUTTONUP) {
    // The click comes last, so a handler may free the button.
    const TPoint at{static_cast<int16_t>(msg.LParam & 0xFFFF), static_cast<int16_t>((msg.LParam >> 16) & 0xFFFF)};
    // Decided before the inherited call, while the pressed flag is still set. Clearing the flag
    // first leaves the inherited handling no pending click, so the one below is the only one.
    const bool clicked = (fControlState & csClicked) && GetClientRect().Contains(at);
    fControlState &= ~csClicked;
    inherited::WndProc(msg);
    fHeld = false;
    SetPressed(false);
    if (clicked) Click();
    return;
  }
  // Pressed while the left button, pressed on it, is held over it, as the window shows it.
  if (msg.Msg == WM_LBUTTONDOWN || msg.Msg == WM_MOUSEMOVE) {
    if (msg.Msg == WM_LBUTTONDOWN) fHeld = true;
    // A move without the left button means the release went elsewhere, so the hold ends here too.
    if (!(msg.WParam & MK_LBUTTON)) fHeld = false;
    inherited::WndProc(msg);
    // The casts to int16_t keep the sign: a captured mouse five pixels left of the button sends
    // 0xFFFB, which must read as -5 and not 65531. fHeld outlasts such a move, so sliding off
    // releases the button's look and sliding back presses it again.
    const TPoint at{static_cast<int16_t>(msg.LParam & 0xFFFF), static_cast<int16_t>((msg.LParam >> 16) & 0xFFFF)};
    SetPressed(fHeld && Enabled() && GetClientRect().Contains(at));
    return;
  }
  switch (msg.Msg) {
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
    case CM_VISIBLECHANGED:
      inherited::WndProc(msg);
      // After the inherited handling, since the state and caption sent to the window are read from
      // the properties just changed.
      Changed();
      return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      // The window stores which item is hot; Hot and HotButton ask it, so no flag is kept on the
      // button.
      if (fToolBar && fToolBar->HandleAllocated())
        SendMessage(fToolBar->Handle(), TB_SETHOTITEM, msg.Msg == CM_MOUSEENTER ? static_cast<WPARAM>(Index()) : WPARAM(-1), 0);
      Invalidate();
      break;
    default: break;
  }
  inherited::WndProc(msg);
}

void TToolButton::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (button == mbLeft && fStyle == tbsDropDown && fToolBar && Enabled() && x >= fWidth - kToolDropDownWidth) {
    // The drop-down part is the window's: it answers with TBN_DROPDOWN, no click follows.
    fControlState &= ~csClicked;
    // x and y are relative to the button, the window expects bar coordinates. With the button at
    // left 46, a press at x 30 is sent as 76.
    fToolBar->PressDropDown(this, TPoint{fLeft + x, fTop + y});
    return;
  }
  inherited::MouseDown(button, shift, x, y);
}

void TToolButton::Click() {
  // The state flips before the inherited call, so the handler already sees the new Down.
  if (fStyle == tbsCheck) {
    // A grouped button that is down stays down unless the group may be all up.
    if (!(fDown && fGrouped && !fAllowAllUp)) SetDown(!fDown);
  }
  // Last: the handler may free the button.
  inherited::Click();
}

void TToolButton::ActionChange(TObject* sender, bool checkDefaults) {
  inherited::ActionChange(sender, checkDefaults);
  auto* a = dynamic_cast<TCustomAction*>(sender);
  if (!a) return;
  // With checkDefaults set, values are taken over just where the button still has its default (not
  // down, image -1), which keeps settings made on the button itself. Without it the action's
  // values win.
  if (!checkDefaults || !fDown) SetDown(a->Checked());
  if (!checkDefaults || fImageIndex == -1) SetImageIndex(a->ImageIndex());
}

TClass TToolButton::GetActionLinkClass() { return TToolButtonActionLink::StaticClass(); }

void TToolButton::Paint() {
  TCanvas* c = Canvas();
  HDC dc = c->Handle();
  TRect r = Rect(0, 0, fWidth, fHeight);
  if (fStyle == tbsSeparator || fStyle == tbsDivider) {
    // The etched line is two pixels wide around the middle: a separator 8 wide gets it from x 3 to
    // 5.
    TRect line = Rect(fWidth / 2 - 1, 2, fWidth / 2 + 1, fHeight - 2);
    DrawEdge(dc, line, EDGE_ETCHED, BF_LEFT);
    return;
  }
  const bool pressed = fPressed && !fDown;
  const bool hot = Hot() && Enabled();
  TRect face = r;
  // The drop-down part is cut off the face, so image and caption are centred in what remains.
  if (fStyle == tbsDropDown) face.Right -= kToolDropDownWidth;
  if (fDown || pressed)
    DrawEdge(dc, face, BDR_SUNKENOUTER, BF_RECT);
  else if (hot || (fToolBar && !fToolBar->Flat()))
    DrawEdge(dc, face, BDR_RAISEDINNER, BF_RECT);
  const bool list = fToolBar && fToolBar->List();
  const bool showText = (NativeStyle() & BTNS_SHOWTEXT) && !Caption().empty();
  TCustomImageList* images = fToolBar ? fToolBar->Images() : nullptr;
  if (fToolBar && !Enabled() && fToolBar->DisabledImages()) images = fToolBar->DisabledImages();
  // A hot button is also enabled (see above), so the hot and disabled lists never compete.
  if (fToolBar && hot && fToolBar->HotImages()) images = fToolBar->HotImages();
  const bool image = images && fImageIndex >= 0 && fImageIndex < images->Count();
  // A sunken button draws its content one pixel right and down.
  const Integer shift = fDown || pressed ? 1 : 0;
  c->Font()->Assign(Font());
  c->Font()->SetColor(Enabled() ? clBtnText : clGrayText);
  c->Brush()->SetStyle(bsClear);
  const Integer textWidth = showText ? c->TextWidth(Caption()) : 0;
  const Integer textHeight = showText ? c->TextHeight(Caption()) : 0;
  // Content in one row: list mode, or no image to put above the caption. In list mode a 16 pixel
  // image starts at 4 and the caption at 4 + 16 + 3 = 23; without an image and outside list mode
  // the caption is centred.
  if (list || !image) {
    Integer x = face.Left + 4;
    if (!list && !showText && image) x = (face.Width() - images->Width()) / 2;
    if (image) {
      images->Draw(c, x + shift, (face.Height() - images->Height()) / 2 + shift, fImageIndex, Enabled());
      x += images->Width() + 3;
    }
    if (!image && !list) x = (face.Width() - textWidth) / 2;
    if (showText) c->TextOut(x + shift, (face.Height() - textHeight) / 2 + shift, Caption());
  } else {
    // Image above caption: a 16 pixel image starts at 3 and the caption at 3 + 16 + 1 = 20. An
    // image alone is centred vertically.
    const Integer top = showText ? 3 : (face.Height() - images->Height()) / 2;
    images->Draw(c, (face.Width() - images->Width()) / 2 + shift, top + shift, fImageIndex, Enabled());
    if (showText) c->TextOut((face.Width() - textWidth) / 2 + shift, top + images->Height() + 1 + shift, Caption());
  }
  // The clear brush served the text; the arrow below needs a solid one to be filled.
  c->Brush()->SetStyle(bsSolid);
  if (fStyle == tbsDropDown) {
    TRect arrow = Rect(face.Right, 0, fWidth, fHeight);
    if (hot || fDown) DrawEdge(dc, arrow, BDR_RAISEDINNER, BF_RECT);
    const Integer cx = SatMid(arrow.Left, arrow.Right), cy = fHeight / 2;
    c->Brush()->SetColor(Enabled() ? clBtnText : clGrayText);
    c->Pen()->SetColor(Enabled() ? clBtnText : clGrayText);
    c->Polygon({{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}});
  }
}

// --- The tool bar ---

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner) {
  fControlStyle |= csAcceptsControls;
  fAlign = alTop;
  fColor = clBtnFace;
  SetBounds(0, 0, 150, 29);
}

void TToolBar::BeforeDestruction() {
  // The buttons may outlive this call. Cutting their back pointers keeps them from calling
  // RemoveButton on a bar that is going away.
  for (TToolButton* b : fButtons) b->fToolBar = nullptr;
  fButtons.clear();
  inherited::BeforeDestruction();
}

TToolButton* TToolBar::Buttons(Integer index) const {
  if (index < 0 || index >= ButtonCount()) throw EListError(u"List index out of bounds (" + IntToStr(index) + u")");
  return fButtons[static_cast<size_t>(index)];
}

void TToolBar::SetFlag(bool& flag, bool value) {
  if (flag == value) return;
  flag = value;
  // These flags are read when the window is created or its buttons are filled in, so a new window
  // applies them all; CreateWnd hands the buttons over again.
  if (HandleAllocated()) RecreateWnd();
}

void TToolBar::SetDrawingStyle(TTBDrawingStyle value) {
  if (fDrawingStyle == value) return;
  fDrawingStyle = value;
  Invalidate();
}

void TToolBar::SetEdgeBorders(TEdgeBorders value) {
  if (fEdgeBorders == value) return;
  fEdgeBorders = value;
  // The borders take space from the client area, which WMNCCalcSize works out anew for the new
  // window.
  if (HandleAllocated()) RecreateWnd();
}

void TToolBar::SetButtonSize(Integer width, Integer height) {
  fButtonWidth = width;
  fButtonHeight = height;
  if (!HandleAllocated()) return;
  SendMessage(Handle(), TB_SETBUTTONSIZE, 0, MakeLParam(width, height));
  RepositionButtons();
}

void TToolBar::SetImageList(size_t which, TCustomImageList* value) {
  // which indexes both fImages and kSet below: 0 normal, 1 disabled, 2 hot. The two orders must
  // match.
  TCustomImageList*& slot = fImages[which];
  if (slot == value) return;
  if (slot) slot->RemoveFreeNotification(this);
  slot = value;
  if (slot) slot->FreeNotification(this);
  if (HandleAllocated()) {
    static constexpr UINT kSet[] = {TB_SETIMAGELIST, TB_SETDISABLEDIMAGELIST, TB_SETHOTIMAGELIST};
    SendMessage(Handle(), kSet[which], 0, reinterpret_cast<LPARAM>(value));
    RepositionButtons();
  }
  Invalidate();
}

void TToolBar::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove) return;
  // One list may fill several slots, so all three are checked. Going through SetImageList also
  // takes it from the window.
  for (size_t i = 0; i < 3; ++i)
    if (component == static_cast<TComponent*>(fImages[i])) SetImageList(i, nullptr);
}

TToolButton* TToolBar::HotButton() {
  if (!HandleAllocated()) return nullptr;
  const auto hot = static_cast<Integer>(SendMessage(Handle(), TB_GETHOTITEM, 0, 0));
  return hot >= 0 && hot < ButtonCount() ? fButtons[static_cast<size_t>(hot)] : nullptr;
}

void TToolBar::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  CreateSubClass(params, TOOLBARCLASSNAME);
  if (fFlat) params.Style |= TBSTYLE_FLAT | TBSTYLE_TRANSPARENT;
  if (fList) params.Style |= TBSTYLE_LIST;
  if (fWrapable) params.Style |= TBSTYLE_WRAPABLE;
}

void TToolBar::CreateWnd() {
  inherited::CreateWnd();
  HWND h = Handle();
  SendMessage(h, TB_SETEXTENDEDSTYLE, 0,
              TBSTYLE_EX_DRAWDDARROWS | (fAllowTextButtons ? TBSTYLE_EX_MIXEDBUTTONS : 0));
  // Size and image lists go in before the buttons, so the rectangles RebuildButtons reads back
  // already reflect them.
  SendMessage(h, TB_SETBUTTONSIZE, 0, MakeLParam(fButtonWidth, fButtonHeight));
  SendMessage(h, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(fImages[0]));
  SendMessage(h, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(fImages[1]));
  SendMessage(h, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(fImages[2]));
  RebuildButtons();
}

void TToolBar::InsertButton(TToolButton* button) {
  // Set before the rebuild, because InfoOf asks the button for its Index and native style, and
  // both depend on fToolBar.
  button->fToolBar = this;
  fButtons.push_back(button);
  RebuildButtons();
}

void TToolBar::RemoveButton(TToolButton* button) {
  button->fToolBar = nullptr;
  fButtons.erase(std::remove(fButtons.begin(), fButtons.end(), button), fButtons.end());
  // Buttons after the removed one move down a position, so all of them are sent again with new
  // command ids.
  RebuildButtons();
}

namespace {
// The result points into text, which the caller owns: it must stay alive and unchanged until the
// message using the info has been sent.
TBBUTTONINFOW InfoOf(TToolButton* b, String& text) {
  TBBUTTONINFOW info;
  info.dwMask = TBIF_BYINDEX | TBIF_IMAGE | TBIF_STATE | TBIF_STYLE | TBIF_TEXT | TBIF_COMMAND;
  info.idCommand = b->Index();
  const bool separator = b->Style() == tbsSeparator || b->Style() == tbsDivider;
  // For a separator the native image field carries its width in pixels, not an image index.
  info.iImage = separator ? b->Width() : b->ImageIndex();
  info.fsState = b->NativeState();
  info.fsStyle = b->NativeStyle();
  // The window shows whatever text it has: only shown captions go there.
  text = (info.fsStyle & BTNS_SHOWTEXT) ? b->Caption() : String();
  info.pszText = text.data();
  return info;
}
}  // namespace

void TToolBar::RebuildButtons() {
  if (!HandleAllocated() || (ComponentState() & csDestroying)) return;
  HWND h = Handle();
  while (SendMessage(h, TB_BUTTONCOUNT, 0, 0) > 0) SendMessage(h, TB_DELETEBUTTON, 0, 0);
  for (size_t i = 0; i < fButtons.size(); ++i) {
    // A button carrying just its command id is added first; InfoOf then supplies the rest, the
    // same way UpdateButton does later. The id equals the list position, which CNNotify relies on
    // to find the button.
    TBBUTTON b;
    b.idCommand = static_cast<Integer>(i);
    SendMessage(h, TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&b));
    String text;
    const TBBUTTONINFOW info = InfoOf(fButtons[i], text);
    SendMessage(h, TB_SETBUTTONINFO, i, reinterpret_cast<LPARAM>(&info));
  }
  RepositionButtons();
}

void TToolBar::UpdateButton(TToolButton* button) {
  if (!HandleAllocated() || fRepositioning) return;
  String text;
  const TBBUTTONINFOW info = InfoOf(button, text);
  SendMessage(Handle(), TB_SETBUTTONINFO, static_cast<WPARAM>(button->Index()), reinterpret_cast<LPARAM>(&info));
  RepositionButtons();
}

void TToolBar::RepositionButtons() {
  // Moving a control can lead back here. The flag makes nested calls return, in UpdateButton as
  // well, until the loop is done.
  if (!HandleAllocated() || fRepositioning) return;
  fRepositioning = true;
  for (size_t i = 0; i < fButtons.size(); ++i) {
    TRect r;
    // A button for which the window gives no rectangle keeps its old bounds.
    if (SendMessage(Handle(), TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r))) fButtons[i]->SetBoundsRect(r);
  }
  fRepositioning = false;
}

void TToolBar::Resize() {
  // A new width can change how the buttons wrap into rows, so their rectangles are read again.
  RepositionButtons();
  inherited::Resize();
}

void TToolBar::GroupChanged(TToolButton* down) {
  // The grouped check buttons next to it on either side form its group.
  const Integer at = down->Index();
  auto inGroup = [&](Integer i) {
    TToolButton* b = fButtons[static_cast<size_t>(i)];
    return b->Style() == tbsCheck && b->Grouped();
  };
  // Walks outwards and stops at the first button that isn't a grouped check button. If 1 to 3 are
  // grouped and 2 went down, 1 and 3 come up, and the walk ends at 0 and 4.
  for (Integer step : {-1, 1})
    for (Integer i = at + step; i >= 0 && i < ButtonCount() && inGroup(i); i += step) fButtons[i]->SetDown(false);
}

void TToolBar::PressDropDown(TToolButton*, TPoint client) {
  TMessage m{WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(client.X, client.Y), 0};
  DefaultHandler(&m);
}

void TToolBar::CNNotify(TMessage& msg) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(msg.LParam);
  if (!hdr || hdr->code != TBN_DROPDOWN) return;
  const auto* nm = reinterpret_cast<const NMTOOLBARW*>(msg.LParam);
  msg.Result = TBDDRET_DEFAULT;
  // iItem is the command id, hence the position in fButtons. An id outside the list opens nothing.
  if (nm->iItem < 0 || nm->iItem >= ButtonCount()) return;
  TToolButton* b = fButtons[static_cast<size_t>(nm->iItem)];
  if (TPopupMenu* menu = b->DropdownMenu()) {
    // rcButton is in the bar's client coordinates; the menu opens at the button's lower left
    // corner on the screen.
    const TPoint at = ClientToScreen(TPoint{nm->rcButton.Left, nm->rcButton.Bottom});
    menu->PopupComponent = b;
    menu->Popup(at.X, at.Y);
  }
}

void TToolBar::WMNCCalcSize(TMessage& msg) {
  auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(msg.LParam);
  // The inherited call turns rgrc[0] from the window rectangle into the client rectangle, so the
  // window's origin has to be saved first.
  const TPoint origin = p ? TPoint{p->rgrc[0].Left, p->rgrc[0].Top} : TPoint{};
  VCL_INHERITED(msg);
  if (!p || !fEdgeBorders) return;
  TRect& c = p->rgrc[0];
  fEdgeRect = c;
  // Made relative to the window's corner, as WMNCPaint draws in a window DC. A 150 by 29 bar at
  // (10, 40) with no other frame gives (0, 0, 150, 29), and a top edge then moves the client top
  // from 40 to 42. Int64 keeps negating the smallest Integer from overflowing.
  fEdgeRect.Offset(-Int64{origin.X}, -Int64{origin.Y});
  // An etched edge is two pixels on each side asked for.
  if (fEdgeBorders & (1 << ebLeft)) c.Left = SatAdd(c.Left, 2);
  if (fEdgeBorders & (1 << ebTop)) c.Top = SatAdd(c.Top, 2);
  if (fEdgeBorders & (1 << ebRight)) c.Right = SatSub(c.Right, 2);
  if (fEdgeBorders & (1 << ebBottom)) c.Bottom = SatSub(c.Bottom, 2);
  // A bar narrower than its edges would turn inside out: 3 wide with left and right edges gives
  // left 2 and right 1, so right is raised to 2.
  c.Right = std::max(c.Left, c.Right);
  c.Bottom = std::max(c.Top, c.Bottom);
}

void TToolBar::WMNCPaint(TMessage& msg) {
  VCL_INHERITED(msg);
  if (!fEdgeBorders) return;
  HDC dc = GetWindowDC(Handle());
  TRect r = fEdgeRect;
  // The set's bits, 1 << ebLeft to 1 << ebBottom, have the values of BF_LEFT, BF_TOP, BF_RIGHT and
  // BF_BOTTOM, so it serves directly as edge flags. Reordering TEdgeBorder would break this.
  DrawEdge(dc, r, EDGE_ETCHED, fEdgeBorders & BF_RECT);
  ReleaseDC(Handle(), dc);
}

void TToolBar::PaintWindow(HDC dc) {
  // The background goes down before the inherited painting, which would otherwise be covered.
  PaintOnDc(this, dc, [this](TCanvas* canvas) {
    const TRect r = GetClientRect();
    if (fDrawingStyle == dsGradient) {
      GradientFillCanvas(canvas, clBtnHighlight, fColor, r, gdVertical);
    } else {
      canvas->Brush()->SetColor(fColor);
      canvas->FillRect(r);
    }
  });
  inherited::PaintWindow(dc);
}

void TToolBar::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CN_NOTIFY, TToolBar::CNNotify),
                                          PM_MESSAGE(WM_NCCALCSIZE, TToolBar::WMNCCalcSize),
                                          PM_MESSAGE(WM_NCPAINT, TToolBar::WMNCPaint)});
}

void InitializeComCtrlsToolBar() {
  TToolBar::RegisterMessages();
  using B = TToolButton;
  // Makes Down and ImageIndex reachable by name; writes go through the setters, so the window and
  // the group follow.
  RegisterPublishedProperties(B::StaticClass(), {PublishedProperty<B>(u"Down", &B::Down, &B::SetDown),
                                                 PublishedProperty<B>(u"ImageIndex", &B::ImageIndex, &B::SetImageIndex)});
  RegisterComponentClass<TToolBar>();
  RegisterComponentClass<TToolButton>();
}

void FinalizeComCtrlsToolBar() {
  // Takes back the registrations made at initialization, with the same calls for both classes.
  for (TClass c : {TToolBar::StaticClass(), TToolButton::StaticClass()}) {
    UnregisterMessageHandlers(c);
    UnregisterPublishedProperties(c);
    UnregisterComponentFactory(c);
    UnRegisterClass(c);
  }
}
