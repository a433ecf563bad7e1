/*
 * Wraps the native tab control window as a component and paints it. The tab methods work in two
 * ways: with a window they send it TCM_ messages, and before there is one they read and write a
 * kept native state. CreateWnd hands those kept tabs to the new window. WndProc turns the window's
 * notifications into OnChanging, OnChange and OnDrawTab, while PaintTabControl draws from the
 * window's own state, so the component keeps no second list once a window exists.
 */
#include "sys/vcl/ctl/ComCtrlsTabs.h"

#include <utility>

#include "sys/system/Exceptions.h"
#include "sys/system/Format.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/gfx/ImgList.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/NativeLists.h"

PM_CLASS_IMPL(TTabStrip)

TTabStrip::TTabStrip(TComponent* owner) : TWinControl(owner) {
  // The strip holds the controls shown under its tabs (the ones it makes among them).
  fControlStyle |= csAcceptsControls;
  SetBounds(fLeft, fTop, 289, 193);
  SetTabStop(true);
}

void TTabStrip::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  CreateSubClass(params, WC_TABCONTROL);
  // PaintTabControl fills the whole client area, so without this style a repaint would go over the
  // controls shown on the page.
  params.Style |= WS_CLIPCHILDREN;
  if (fMultiLine) params.Style |= TCS_MULTILINE;
  if (fOwnerDraw) params.Style |= TCS_OWNERDRAWFIXED;
  // Just the low word, where a window class keeps its own styles, is let through. The bits are
  // added with OR, so fTabStyles can switch a style on but cannot switch off one set above.
  params.Style |= fTabStyles & 0xFFFF;
}

void TTabStrip::CreateWnd() {
  inherited::CreateWnd();
  HWND h = Handle();
  TCreateParams p;
  // CreateParams runs a second time to get the low style word afresh. The high word stays as the
  // window has it: 0x56000000 with a computed low word of 0x0200 gives 0x56000200.
  CreateParams(p);
  SetWindowLong(h, GWL_STYLE, (GetWindowLong(h, GWL_STYLE) & 0xFFFF0000) | (p.Style & 0xFFFF));
  SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), 0);
  SendMessage(h, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(fImages));
  // A window that comes back took the kept tabs with the rest of its state; the tabs given
  // before the first window go in now, as they were (the chosen one, or none).
  TNativeState pending = std::exchange(WindowlessState(), TNativeState());
  TNativeState n;
  // With no kept tabs this step is skipped, so a window that already has tabs of its own is not
  // overwritten with an empty list.
  if (!pending.Items.empty() && GetNativeState(h, &n)) {
    FitNativeTabs(pending);
    n.Items = std::move(pending.Items);
    n.ItemImages = std::move(pending.ItemImages);
    n.ItemStates = std::move(pending.ItemStates);
    n.ItemData = std::move(pending.ItemData);
    n.ItemIndex = pending.ItemIndex;
    SetNativeState(h, n);
  }
  // The tabs laid out again, an overflowing row's scroller with them.
  CallWindowProc(fDefWndProc, h, WM_SIZE, 0, 0);
}

// The state is fitted on each call because callers index ItemImages and ItemStates by tab number
// after checking that number against Items alone.
TNativeState& TTabStrip::Kept() {
  FitNativeTabs(WindowlessState());
  return WindowlessState();
}

Integer TTabStrip::TabCount() {
  if (!HandleAllocated()) return static_cast<Integer>(Kept().Items.size());
  return static_cast<Integer>(SendMessage(Handle(), TCM_GETITEMCOUNT, 0, 0));
}

String TTabStrip::Tab(Integer index) {
  if (!HandleAllocated()) {
    if (index < 0 || index >= TabCount()) throw EListError(Format(u"Failed to retrieve tab at index %d", {index}));
    return Kept().Items[static_cast<size_t>(index)];
  }
  // The buffer's 4096 characters include the terminator, so text read from a window is cut at
  // 4095. Kept text comes back whole.
  std::vector<Char> text(4096);
  TCITEM item;
  item.mask = TCIF_TEXT;
  item.pszText = text.data();
  item.cchTextMax = static_cast<Integer>(text.size());
  if (!SendMessage(Handle(), TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)))
    throw EListError(Format(u"Failed to retrieve tab at index %d", {index}));
  return String(text.data());
}

void TTabStrip::AddTab(const String& caption) {
  // A copy is needed because pszText is a pointer to writable text and caption is const.
  String text = caption;
  TCITEM item;
  item.mask = TCIF_TEXT;
  item.pszText = text.data();
  // The count taken before inserting is the new tab's index, so the tab goes last: with three tabs
  // it becomes number 3.
  const Integer index = TabCount();
  if (!HandleAllocated()) return InsertNativeTab(Kept(), static_cast<size_t>(index), item);
  if (SendMessage(Handle(), TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) < 0)
    throw EListError(Format(u"Failed to set tab \"%s\" at index %d", {caption, index}));
}

void TTabStrip::DeleteTab(Integer index) {
  if (!HandleAllocated()) {
    if (index < 0 || index >= TabCount()) throw EListError(Format(u"Failed to delete tab at index %d", {index}));
    return DeleteNativeTab(Kept(), static_cast<size_t>(index));
  }
  if (!SendMessage(Handle(), TCM_DELETEITEM, static_cast<WPARAM>(index), 0))
    throw EListError(Format(u"Failed to delete tab at index %d", {index}));
}

Integer TTabStrip::TabIndex() {
  if (HandleAllocated()) return static_cast<Integer>(SendMessage(Handle(), TCM_GETCURSEL, 0, 0));
  return Kept().ItemIndex;
}

// With three tabs, -1 to 2 are accepted and anything else is ignored without an exception.
// TCM_SETCURSEL sends no TCN_SELCHANGING or TCN_SELCHANGE, so a change made here does not fire
// OnChanging or OnChange.
void TTabStrip::SetTabIndex(Integer value) {
  if (value < -1 || value >= TabCount()) return;  // as the window refuses it; -1 is no tab
  if (HandleAllocated())
    SendMessage(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(value), 0);
  else
    Kept().ItemIndex = value;
}

void TTabStrip::SetMultiLine(bool value) {
  if (fMultiLine == value) return;
  fMultiLine = value;
  // The flag is read in CreateParams, so it takes effect by making the window again. The early
  // return above spares that work when nothing changes.
  RecreateWnd();
}

void TTabStrip::SetOwnerDraw(bool value) {
  if (fOwnerDraw == value) return;
  fOwnerDraw = value;
  RecreateWnd();
}

void TTabStrip::SetTabStyles(Cardinal value) {
  if (fTabStyles == value) return;
  fTabStyles = value;
  RecreateWnd();
}

void TTabStrip::SetImages(TCustomImageList* value) {
  // The old list is let go before the new one is registered. Given the same list twice, this order
  // still leaves the notification in place.
  if (fImages) fImages->RemoveFreeNotification(this);
  fImages = value;
  if (value) value->FreeNotification(this);
  // The value sent is the TCustomImageList pointer itself, not an image list handle.
  // PaintTabControl casts it back to that type, so both ends must agree.
  if (HandleAllocated()) SendMessage(Handle(), TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(value));
}

void TTabStrip::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // Drops a list that is being destroyed, from the field and from the window, so painting cannot
  // reach it afterwards.
  if (operation == opRemove && component == fImages) SetImages(nullptr);
}

Integer TTabStrip::TabImage(Integer index) {
  if (!HandleAllocated()) {
    if (index < 0 || index >= TabCount()) throw EListError(Format(u"Failed to retrieve tab at index %d", {index}));
    return Kept().ItemImages[static_cast<size_t>(index)];
  }
  TCITEM item;
  item.mask = TCIF_IMAGE;
  if (!SendMessage(Handle(), TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)))
    throw EListError(Format(u"Failed to retrieve tab at index %d", {index}));
  return item.iImage;
}

void TTabStrip::SetTabImage(Integer index, Integer image) {
  if (!HandleAllocated()) {
    if (index < 0 || index >= TabCount()) throw EListError(Format(u"Failed to set tab at index %d", {index}));
    // The image number is not checked against the list. PaintTabControl shows no image for a
    // number at or past the list's Count.
    Kept().ItemImages[static_cast<size_t>(index)] = image;
    return;
  }
  TCITEM item;
  item.mask = TCIF_IMAGE;
  item.iImage = image;
  if (!SendMessage(Handle(), TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)))
    throw EListError(Format(u"Failed to set tab at index %d", {index}));
}

void TTabStrip::SetTabHighlighted(Integer index, bool value) {
  if (!HandleAllocated()) {
    if (index < 0 || index >= TabCount()) throw EListError(Format(u"Failed to set tab at index %d", {index}));
    Cardinal& state = Kept().ItemStates[static_cast<size_t>(index)];
    // Only the highlight bit changes. A pressed and highlighted tab, 3, becomes 1 when the
    // highlight is cleared and stays pressed.
    state = value ? state | TCIS_HIGHLIGHTED : state & ~TCIS_HIGHLIGHTED;
    return;
  }
  if (!SendMessage(Handle(), TCM_HIGHLIGHTITEM, static_cast<WPARAM>(index), value))
    throw EListError(Format(u"Failed to set tab at index %d", {index}));
}

void TTabStrip::WndProc(TMessage& msg) {
  if (msg.Msg == CM_FONTCHANGED && HandleAllocated())
    SendMessage(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), 1);
  // LParam names the control the mouse left. Comparing it with this control ignores messages about
  // its children; the window gets the native message in its place.
  if (msg.Msg == CM_MOUSELEAVE && reinterpret_cast<TControl*>(msg.LParam) == this && HandleAllocated())
    SendMessage(Handle(), WM_MOUSELEAVE, 0, 0);
  if (msg.Msg == CN_DRAWITEM && msg.LParam) {
    const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(msg.LParam);
    TCanvas* outer = fDrawCanvas;
    // PaintTabControl puts its TCanvas pointer in hDC, which is why this cast works. A CN_DRAWITEM
    // from another sender would have to do the same.
    fDrawCanvas = static_cast<TCanvas*>(dis->hDC);
    {
      // Puts the previous canvas back even when OnDrawTab throws, and keeps a nested draw from
      // losing the outer one.
      TScopeExit atEnd([&] { fDrawCanvas = outer; });
      if (OnDrawTab) {
        OnDrawTab(this, dis->itemID, dis->rcItem, (dis->itemState & ODS_SELECTED) != 0);
      } else {
        fDrawCanvas->Brush()->SetColor(clBtnFace);
        fDrawCanvas->FillRect(dis->rcItem);
      }
    }
    msg.Result = 1;
    return;
  }
  if (msg.Msg == CN_NOTIFY && msg.LParam) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(msg.LParam);
    if (hdr->code == TCN_SELCHANGING) {
      bool allow = true;
      if (OnChanging) OnChanging(this, allow);
      // A nonzero result makes the tab control refuse the change. With no handler allow stays true
      // and the change goes on.
      msg.Result = allow ? 0 : 1;
      return;
    }
    if (hdr->code == TCN_SELCHANGE) {
      // The selection has already moved by now, so TabIndex gives the new tab inside OnChange,
      // whereas in OnChanging it still gives the old one.
      Invalidate();
      if (OnChange) OnChange(this);
      return;
    }
  }
  inherited::WndProc(msg);
}

void TTabStrip::PaintWindow(HDC dc) { PaintTabControl(this, dc); }

namespace {

// One tab's image and text inside r, turned for tabs on the left (reading upwards) and the
// right (reading downwards).
void DrawTabContent(TCanvas* canvas, TCustomImageList* images, Integer image, const String& text, TRect r,
                    Cardinal style, bool enabled) {
  // TCS_RIGHT has the same value as TCS_BOTTOM, so it means right only together with TCS_VERTICAL.
  const bool vertical = style & TCS_VERTICAL, right = vertical && (style & TCS_RIGHT);
  const Integer gap = 4;
  // The gap counts only when there is an image: a 16 pixel image takes 20, no image takes 0.
  const Integer iw = images && image >= 0 ? images->Width() + gap : 0;
  // "&" underlines the next letter, as on buttons and labels; turned text shows it plain.
  const TTextFormat format = TextFormat({tfSingleLine, tfNoClip});
  String shown = text;
  TRect measured;
  canvas->TextRect(measured, shown, format | TextFormat({tfCalcRect}));
  const Integer tw = measured.Width(), th = canvas->TextHeight(text);
  const Integer length = iw + tw;
  if (!vertical) {
    // Image and text are centred as one block. In a tab at 10, 100 wide, with a 16 pixel image and
    // 40 pixels of text, length is 60, the image starts at 30 and the text at 50.
    Integer x = r.Left + (r.Width() - length) / 2;
    if (iw) images->Draw(canvas, x, r.Top + (r.Height() - images->Height()) / 2, image, enabled);
    TRect place = Bounds(x + iw, r.Top + (r.Height() - th) / 2, tw, th);
    shown = text;
    canvas->TextRect(place, shown, format);
    return;
  }
  const String plain = StripHotkey(text);
  if (right) {
    Integer y = r.Top + (r.Height() - length) / 2;
    if (iw) images->Draw(canvas, r.Left + (r.Width() - images->Width()) / 2, y, image, enabled);
    canvas->Font()->SetOrientation(2700);
    // Orientation is in tenths of a degree. Text turned by 270 degrees has its top towards the
    // right, so its origin is measured from the right edge: a tab 24 wide with text 14 high puts
    // it 5 pixels in.
    canvas->TextOut(r.Right - (r.Width() - th) / 2, y + iw, plain);
  } else {
    // Here the block runs from the bottom up. For a tab from 0 to 100 and a length of 60, y is 80;
    // a 16 pixel image covers 64 to 80 and the text starts at 60, going upwards.
    Integer y = r.Bottom - (r.Height() - length) / 2;
    if (iw) images->Draw(canvas, r.Left + (r.Width() - images->Width()) / 2, y - images->Height(), image, enabled);
    canvas->Font()->SetOrientation(900);
    canvas->TextOut(r.Left + (r.Width() - th) / 2, y - iw, plain);
  }
  // The same canvas draws the tabs that follow, which would otherwise measure and draw with a
  // turned font.
  canvas->Font()->SetOrientation(0);
}

}  // namespace

void PaintTabControl(TWinControl* control, HDC dc) {
  HWND h = control->Handle();
  TNativeState n;
  if (!GetNativeState(h, &n)) return;
  const Cardinal style = n.Style;
  const bool buttons = style & TCS_BUTTONS, flat = buttons && (style & TCS_FLATBUTTONS);
  const bool ownerDraw = style & TCS_OWNERDRAWFIXED, enabled = control->Enabled();
  const Integer count = static_cast<Integer>(n.Items.size()), chosen = n.ItemIndex;
  // Without hot tracking -1 matches no tab, so the tests against hot below need no further check.
  const Integer hot = (style & TCS_HOTTRACK) ? n.HotIndex : -1;
  const bool focused = control->Focused();
  auto* images = static_cast<TCustomImageList*>(n.ImageList);
  TCustomStyleServices* services = StyleServices();
  const TRect client = control->GetClientRect();
  TRect page = client;
  // TCM_ADJUSTRECT with a zero WPARAM turns the client rectangle into the page area left beside
  // the tabs.
  SendMessage(h, TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&page));
  PaintOnDc(control, dc, [&](TCanvas* canvas) {
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(client);
    // The page's frame, on whichever sides the tabs are; buttons have none.
    const TRect frame{page.Left - 2, page.Top - 2, page.Right + 2, page.Bottom + 2};
    // A plain rectangle stands in when there are no style services or they decline to draw the
    // pane.
    if (!buttons && !(services && services->DrawElement(dc, services->GetElementDetails(ttPane), frame)))
      canvas->Rectangle(frame);
    for (Integer i = 0; i < count; ++i) {
      TRect r;
      SendMessage(h, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
      const size_t k = static_cast<size_t>(i);
      const Cardinal state = k < n.ItemStates.size() ? n.ItemStates[k] : 0;
      if (ownerDraw) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_TAB;
        dis.itemID = i;
        dis.itemState = (i == chosen ? ODS_SELECTED : 0) | (enabled ? 0 : ODS_DISABLED) |
                        (i == chosen && focused ? ODS_FOCUS : 0);
        dis.hwndItem = h;
        dis.hDC = canvas;
        dis.rcItem = r;
        dis.itemData = k < n.ItemData.size() ? n.ItemData[k] : 0;
        // The tab is offered to the parent, as a native control does, and WndProc deals with it
        // once it comes back as CN_DRAWITEM. Nothing else is drawn for this tab here.
        SendMessage(GetParent(h), WM_DRAWITEM, static_cast<WPARAM>(h), reinterpret_cast<LPARAM>(&dis));
        continue;
      }
      const bool highlighted = state & TCIS_HIGHLIGHTED;
      const bool down = i == chosen || (buttons && (state & TCIS_BUTTONPRESSED));
      // The previous pass left the brush clear for its text, so it must be solid again before this
      // tab is filled.
      canvas->Brush()->SetStyle(bsSolid);
      if (buttons) {
        canvas->Brush()->SetColor(highlighted ? clHighlight : clBtnFace);
        canvas->FillRect(r);
        // Flat buttons show an edge only when down or under the mouse.
        const UINT edge = down ? EDGE_SUNKEN : flat ? (i == hot ? BDR_RAISEDINNER : 0) : EDGE_RAISED;
        // The edge is drawn on a copy because r is still needed for the content and the focus
        // rectangle.
        TRect e = r;
        if (edge) DrawEdge(canvas->Handle(), e, edge, BF_RECT);
      } else {
        const TThemedTab part = i == chosen ? ttTabItemSelected : i == hot ? ttTabItemHot : ttTabItemNormal;
        // A highlighted tab skips the style's drawing so that its highlight colour shows.
        if (highlighted || !(services && services->DrawElement(dc, services->GetElementDetails(part), r))) {
          canvas->Brush()->SetColor(highlighted ? clHighlight : i == chosen ? clWindow : clBtnFace);
          canvas->Rectangle(r);
        }
      }
      canvas->Brush()->SetStyle(bsClear);
      // The first match wins: disabled goes before highlighted, and highlighted before hot.
      canvas->Font()->SetColor(!enabled ? clGrayText : highlighted ? clHighlightText : i == hot ? clHotLight : clBtnText);
      const Integer image = k < n.ItemImages.size() ? n.ItemImages[k] : -1;
      DrawTabContent(canvas, images, images && image < images->Count() ? image : -1, n.Items[k], r, style, enabled);
      if (i == chosen && focused) canvas->DrawFocusRect(TRect{r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 3});
    }
  });
}

void InitializeComCtrlsTabs() {
  RegisterClass(TTabStrip::StaticClass());
  RegisterComponentClass<TTabStrip>();
}

void FinalizeComCtrlsTabs() {
  // Undoes InitializeComCtrlsTabs in reverse, the factory before the class.
  UnregisterComponentFactory(TTabStrip::StaticClass());
  UnRegisterClass(TTabStrip::StaticClass());
}
