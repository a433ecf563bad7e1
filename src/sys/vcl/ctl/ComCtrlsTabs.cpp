#include "sys/vcl/ctl/ComCtrlsTabs.h"

#include "sys/system/Exceptions.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/NativeLists.h"

PM_CLASS_IMPL(TTabStrip)

TTabStrip::TTabStrip(TComponent* owner) : TWinControl(owner) {
  SetBounds(fLeft, fTop, 289, 193);
  SetTabStop(true);
}

void TTabStrip::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  CreateSubClass(params, WC_TABCONTROL);
  params.Style |= WS_CLIPCHILDREN;
  if (fMultiLine) params.Style |= TCS_MULTILINE;
  if (fOwnerDraw) params.Style |= TCS_OWNERDRAWFIXED;
}

void TTabStrip::CreateWnd() {
  inherited::CreateWnd();
  HWND h = Handle();
  TCreateParams p;
  CreateParams(p);
  SetWindowLong(h, GWL_STYLE, (GetWindowLong(h, GWL_STYLE) & 0xFFFF0000) | (p.Style & 0xFFFF));
  // A recreated window brings its tabs back itself.
  if (SendMessage(h, TCM_GETITEMCOUNT, 0, 0) == 0) {
    std::vector<String> tabs;
    tabs.swap(fTabs);
    for (const String& t : tabs) AddTab(t);
    if (fTabIndex >= 0) SendMessage(h, TCM_SETCURSEL, static_cast<WPARAM>(fTabIndex), 0);
  }
}

void TTabStrip::DestroyWnd() {
  fTabIndex = TabIndex();
  inherited::DestroyWnd();
}

Integer TTabStrip::TabCount() {
  if (!HandleAllocated()) return static_cast<Integer>(fTabs.size());
  return static_cast<Integer>(SendMessage(Handle(), TCM_GETITEMCOUNT, 0, 0));
}

String TTabStrip::Tab(Integer index) {
  if (!HandleAllocated()) {
    if (index < 0 || index >= TabCount()) throw EListError(Format(u"Failed to retrieve tab at index %d", {index}));
    return fTabs[static_cast<size_t>(index)];
  }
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
  if (!HandleAllocated()) {
    fTabs.push_back(caption);
    if (fTabIndex < 0) fTabIndex = 0;
    return;
  }
  String text = caption;
  TCITEM item;
  item.mask = TCIF_TEXT;
  item.pszText = text.data();
  const Integer index = TabCount();
  if (SendMessage(Handle(), TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) < 0)
    throw EListError(Format(u"Failed to set tab \"%s\" at index %d", {caption, index}));
}

void TTabStrip::DeleteTab(Integer index) {
  if (!HandleAllocated()) {
    if (index < 0 || index >= TabCount()) throw EListError(Format(u"Failed to delete tab at index %d", {index}));
    fTabs.erase(fTabs.begin() + index);
    if (fTabIndex >= TabCount()) fTabIndex = TabCount() - 1;
    return;
  }
  if (!SendMessage(Handle(), TCM_DELETEITEM, static_cast<WPARAM>(index), 0))
    throw EListError(Format(u"Failed to delete tab at index %d", {index}));
}

Integer TTabStrip::TabIndex() {
  if (HandleAllocated()) return static_cast<Integer>(SendMessage(Handle(), TCM_GETCURSEL, 0, 0));
  return fTabIndex;
}

void TTabStrip::SetTabIndex(Integer value) {
  if (value < -1 || value >= TabCount()) return;  // outside the tabs: nothing changes
  fTabIndex = value;
  if (HandleAllocated()) SendMessage(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(value), 0);
}

void TTabStrip::SetMultiLine(bool value) {
  if (fMultiLine == value) return;
  fMultiLine = value;
  RecreateWnd();
}

void TTabStrip::SetOwnerDraw(bool value) {
  if (fOwnerDraw == value) return;
  fOwnerDraw = value;
  RecreateWnd();
}

void TTabStrip::WndProc(TMessage& msg) {
  if (msg.Msg == CN_DRAWITEM && msg.LParam) {
    const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(msg.LParam);
    TCanvas* outer = fDrawCanvas;
    fDrawCanvas = static_cast<TCanvas*>(dis->hDC);
    try {
      if (OnDrawTab) {
        OnDrawTab(this, dis->itemID, dis->rcItem, (dis->itemState & ODS_SELECTED) != 0);
      } else {
        fDrawCanvas->Brush()->SetColor(clBtnFace);
        fDrawCanvas->FillRect(dis->rcItem);
      }
    } catch (...) {
      fDrawCanvas = outer;
      throw;
    }
    fDrawCanvas = outer;
    msg.Result = 1;
    return;
  }
  if (msg.Msg == CN_NOTIFY && msg.LParam) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(msg.LParam);
    if (hdr->code == TCN_SELCHANGING) {
      bool allow = true;
      if (OnChanging) OnChanging(this, allow);
      msg.Result = allow ? 0 : 1;
      return;
    }
    if (hdr->code == TCN_SELCHANGE) {
      fTabIndex = TabIndex();
      Invalidate();
      if (OnChange) OnChange(this);
      return;
    }
  }
  inherited::WndProc(msg);
}

void TTabStrip::PaintWindow(HDC dc) { PaintTabWindow(this, dc, fOwnerDraw); }

void PaintTabWindow(TWinControl* control, HDC dc, bool ownerDraw) {
  TCustomStyleServices* style = StyleServices();
  HWND wnd = control->Handle();
  const auto count = static_cast<Integer>(SendMessage(wnd, TCM_GETITEMCOUNT, 0, 0));
  const auto chosen = static_cast<Integer>(SendMessage(wnd, TCM_GETCURSEL, 0, 0));
  TRect page = control->GetClientRect();
  SendMessage(wnd, TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&page));
  const bool styled = style && style->DrawElement(dc, style->GetElementDetails(ttPane), control->GetClientRect());
  PaintOnDc(control, dc, [&](TCanvas* canvas) {
    if (!styled) {
      canvas->Brush()->SetColor(clBtnFace);
      canvas->FillRect(control->GetClientRect());
      canvas->Rectangle(page.Left - 2, page.Top - 2, page.Right + 2, page.Bottom + 2);
    }
    std::vector<Char> text(4096);
    for (Integer i = 0; i < count; ++i) {
      TRect r;
      SendMessage(wnd, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
      TCITEM item;
      item.mask = TCIF_TEXT | TCIF_PARAM;
      item.pszText = text.data();
      item.cchTextMax = static_cast<Integer>(text.size());
      text[0] = 0;
      SendMessage(wnd, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      if (ownerDraw) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_TAB;
        dis.itemID = i;
        dis.itemState = (i == chosen ? ODS_SELECTED : 0) | (control->Enabled() ? 0 : ODS_DISABLED);
        dis.hwndItem = wnd;
        dis.hDC = canvas;
        dis.rcItem = r;
        dis.itemData = item.lParam;
        SendMessage(GetParent(wnd), WM_DRAWITEM, static_cast<WPARAM>(wnd), reinterpret_cast<LPARAM>(&dis));
        continue;
      }
      const TThemedTab part = i == chosen ? ttTabItemSelected : ttTabItemNormal;
      if (!(style && style->DrawElement(dc, style->GetElementDetails(part), r))) {
        canvas->Brush()->SetColor(i == chosen ? clWindow : clBtnFace);
        canvas->Rectangle(r);
      }
      TRect tr = r;
      canvas->Brush()->SetStyle(bsClear);
      String caption(text.data());
      canvas->TextRect(tr, caption, TextFormat({tfCenter, tfVerticalCenter, tfSingleLine}));
    }
  });
}

void InitializeComCtrlsTabs() {
  RegisterClass(TTabStrip::StaticClass());
  RegisterComponentClass<TTabStrip>();
}

void FinalizeComCtrlsTabs() {
  UnregisterComponentFactory(TTabStrip::StaticClass());
  UnRegisterClass(TTabStrip::StaticClass());
}
