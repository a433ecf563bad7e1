/*
 * Draws a tabbed page control under a custom style and lets its coloured tab band run on through
 * the containers around it. A paint request reaches the style hook, which fills the background,
 * draws the tabs with the current one last, and then has the control offer its band to its parents
 * and ask for the overlaps due to itself. Parents can ask for the band again by message, and it is
 * withdrawn before the window goes. Control and sheet both hand overlap work to an executor made
 * on first use. Nesting, a hidden active tab and a modal-look ancestor decide colours, margins and
 * whether the band is offered.
 */
#include "editors/uNCLPageControl.h"

#include <algorithm>
#include <cmath>

#include "controls/iNCLDialogs.h"
#include "controls/iNCLFunc.h"
#include "controls/iOstrelStylesACeManager.h"
#include "controls/uHelperTCanvas.h"
#include "editors/iPmModalDialogLook.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/system/ScopeExit.h"

// Needed for the StaticClass values that the registration code at the end passes on.
PM_CLASS_IMPL(TNCLCustPageControl)
PM_CLASS_IMPL(TNCLPageControl)
PM_CLASS_IMPL(TNCLTabSheet)
PM_CLASS_IMPL(TNCLPageControlStyleHook)

namespace {
// A named colour of the style; the button face when no style manager serves names.
TColor AclColor(const char16_t* AName) {
  IPtr<IPmOstrelStyleManagerACe> manager = PmOstrelStyleManager();
  return manager ? manager->GetOSTRELColor(AName) : clBtnFace;
}

// Style measures are stored unscaled and pass through here at the point of use. Scaling a value
// before storing it in a StyledTab field would therefore scale it twice.
Integer Scaled(Integer AValue) { return CFxDPIScaling::ScaleByFontHeight(AValue); }

// Both conditions count: a custom style must be active and the style services must be able to
// draw.
bool PageCustomStyle() { return StyleServices()->Available() && TStyleManager::IsCustomStyleActive(); }

// Some control inside AParent, at any depth, is a page control.
bool HoldsPageControl(TWinControl* AParent) {
  // Depth-first search. Children that are not windowed controls are skipped, since they cannot
  // contain others.
  for (Integer i = 0; i < AParent->ControlCount(); ++i) {
    auto* child = dynamic_cast<TWinControl*>(AParent->Controls(i));
    if (!child) continue;
    if (dynamic_cast<TNVclPageControl*>(child) || HoldsPageControl(child)) return true;
  }
  return false;
}

// The caller's own field holds the executor, so the same one serves later calls and is released
// with the control. AInfo is the control itself, handed over as a plain pointer.
INCLOverlappedControl* MakeExecutor(IPtr<INCLOverlappedControl>& AExecutor, INCLOverlappedControlInfo* AInfo) {
  if (!AExecutor) AExecutor = IPtr<INCLOverlappedControl>(New<TNCLOverlappedExecutor>(AInfo));
  return AExecutor.get();
}

// Left and Top are relative to the parent's client area, so the parent converts them. Without a
// parent they are taken as screen coordinates already.
TPoint ScreenPosition(TControl* AControl) {
  const TPoint at{AControl->Left(), AControl->Top()};
  return AControl->Parent() ? AControl->Parent()->ClientToScreen(at) : at;
}

// Moves the client rectangle into coordinates that start at the window's outer corner. With the
// window at (100, 100) and its client origin at (103, 105), a client area of 200 by 80 becomes (3,
// 5, 203, 85).
TRect ClientRectInWindow(TWinControl* AControl) {
  TRect r = AControl->GetClientRect();
  const TPoint origin = AControl->ClientOrigin(), window = ScreenPosition(AControl);
  r.Offset(origin.X - window.X, origin.Y - window.Y);
  return r;
}
}  // namespace

// --- TNCLCustPageControl ---

Integer TNCLCustPageControl::PageIndexOfTab(Integer tabIndex) {
  // A negative index means no tab, for example when nothing is selected.
  if (tabIndex < 0) return -1;
  // Each hidden page met on the way pushes the bound one page further.
  Integer bound = tabIndex;
  // The limit moves while the loop runs, so hidden pages found after the first push count too.
  // With page 0 hidden, tab 1 starts with bound 1, page 0 raises it to 2, pages 1 and 2 are
  // visible, and the result is 2.
  for (Integer i = 0; i <= bound && i < GetPageCount(); ++i)
    if (!GetPage(i)->TabVisible()) ++bound;
  // Too few visible pages push the bound past the last page, which gives -1.
  return bound < GetPageCount() ? bound : -1;
}

// --- TNCLPageControl ---

TNCLPageControl::TNCLPageControl(TComponent* owner) : TImplements(owner) {}

// Answers IPmWinControl here by going through INCLPageControl, which fixes the base the pointer is
// taken from. The reference is added before the pointer is handed out, so the caller has to
// release it. Other ids go to the inherited lookup.
bool TNCLPageControl::GetInterface(const TGUID& iid, void** obj) {
  if (iid == IPmWinControl::IID) {
    auto* p = static_cast<INCLPageControl*>(this);
    p->_AddRef();
    *obj = static_cast<IPmWinControl*>(p);
    return true;
  }
  return inherited::GetInterface(iid, obj);
}

// Asking for the page that is already active succeeds without raising either event. Otherwise
// OnChanging may clear the flag, in which case the page stays as it was and OnChange is not raised
// here.
bool TNCLPageControl::PmSetActivePage(TNCLTabSheet* APage) {
  if (APage == ActivePage()) return true;
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  if (allow) {
    // The qualified call reaches the base setter and not the interface overload of the same name.
    TNVclPageControl::SetActivePage(APage);
    if (OnChange) OnChange(this);
  }
  return allow;
}

bool TNCLPageControl::PmSetActivePage(INCLTabSheet* APage) {
  // A null interface, or a control that is not a TNCLTabSheet, becomes a null page, so this is
  // then a request for no active page.
  return PmSetActivePage(APage ? dynamic_cast<TNCLTabSheet*>(APage->GetControl()) : nullptr);
}

// Gives null when there is no active page or when that page does not offer INCLTabSheet.
IPtr<INCLTabSheet> TNCLPageControl::GetActivePage() {
  IPtr<INCLTabSheet> page;
  if (ActivePage()) ObjSupports(ActivePage(), page);
  return page;
}

// Goes straight to the base setter and does not pass through the OnChanging and OnChange calls in
// PmSetActivePage. Use that method where handlers must be able to refuse.
void TNCLPageControl::SetActivePage(INCLTabSheet* AValue) {
  TNVclPageControl::SetActivePage(AValue ? dynamic_cast<TNvclTabSheet*>(AValue->GetControl()) : nullptr);
}

void TNCLPageControl::SetActivePageIndex(Integer AValue) {
  const Integer old = ActivePageIndex();
  TNVclPageControl::SetActivePageIndex(AValue);
  // Compares the index the base really ended up with, not the one requested, so a request that
  // leaves the page unchanged notifies nobody.
  if (ActivePageIndex() != old) NotifyPageChanged();
}

void TNCLPageControl::SetExpandTabsToTop(bool AValue) {
  if (fExpandTabsToTop == AValue) return;
  fExpandTabsToTop = AValue;
  // A repaint is enough, because the flag is read while a tab is drawn and does not alter the tab
  // size.
  Invalidate();
}

bool TNCLPageControl::IsNested() {
  for (TWinControl* p = Parent(); p; p = p->Parent())
    if (dynamic_cast<TNVclPageControl*>(p)) return true;
  return false;
}

// Without an active page there is nothing to search, and the control counts as uppermost.
bool TNCLPageControl::Uppermost() { return !ActivePage() || !HoldsPageControl(ActivePage()); }

bool TNCLPageControl::HiddenActiveTab() { return ActivePage() && !ActivePage()->TabVisible(); }

bool TNCLPageControl::OnModalDialogLook() {
  for (TWinControl* p = Parent(); p; p = p->Parent())
    if (ObjSupports(p, IPmModalDialogLook::IID)) return true;
  return false;
}

TColor TNCLPageControl::BandColor() {
  // Zero is the mark for "not set", so a special colour of 0 selects the style's colour. The same
  // test is made in GetBackgroundColor and PaintBackground.
  return fTabSpecialColor != 0 ? fTabSpecialColor : AclColor(u"acl_UnfocusedControlHighlightLight");
}

TRect TNCLPageControl::TabBandRect() {
  // The row count is asked for once the window exists; until then, or if it comes back as 0, one
  // row is assumed. With the default height of 45, two rows and a scale of 1, the band is 90 deep,
  // so bottom tabs on a control 300 high occupy 210 to 300.
  const Integer band = Scaled(fStyledTabHeight * std::max<Integer>(1, HandleAllocated() ? RowCount() : 1));
  const Integer w = Width(), h = Height();
  switch (TabPosition()) {
    case tpBottom: return {0, h - band, w, h};
    case tpLeft: return {0, 0, band, h};
    case tpRight: return {w - band, 0, w, h};
    default: return {0, 0, w, band};
  }
}

void TNCLPageControl::ApplySheetMargins(TNvclTabSheet* ASheet) {
  // A sheet is shown before it becomes the active page: its own hidden tab counts already.
  if (IsNested() || HiddenActiveTab() || !ASheet->TabVisible() || OnModalDialogLook()) {
    // Margins are switched off and not zeroed, so the sheet fills its area. PaintBackground reads
    // this same flag to decide how far to inset its blank strip.
    ASheet->SetAlignWithMargins(false);
    return;
  }
  ASheet->SetAlignWithMargins(true);
  // The side facing the tabs gets no margin, so the page meets the band there. At a scale of 1 the
  // other three sides get 10 - 4 = 6.
  const Integer m = Scaled(10) - Scaled(4);
  TMargins* margins = ASheet->Margins();
  margins->SetLeft(TabPosition() == tpLeft ? 0 : m);
  margins->SetTop(TabPosition() == tpTop ? 0 : m);
  margins->SetRight(TabPosition() == tpRight ? 0 : m);
  margins->SetBottom(TabPosition() == tpBottom ? 0 : m);
}

// Tabs at the top or bottom extend to the left and right, side tabs to the top and bottom.
// Announcing and releasing both take their directions from here, so that what was offered on a
// side is withdrawn from that side.
void TNCLPageControl::BandDirections(TNCLOverlappingDirection& AFirst, TNCLOverlappingDirection& ASecond) {
  const bool horizontal = TabPosition() == tpTop || TabPosition() == tpBottom;
  AFirst = horizontal ? odLeft : odTop;
  ASecond = horizontal ? odRight : odBottom;
}

void TNCLPageControl::AnnounceTabBand(TNCLOverlappingDirection ADirection, TColor AColor) {
  // The overlapper needs a window handle, and without a window there is no band to show.
  if (!HandleAllocated()) return;
  TRect band = TabBandRect();
  const TPoint at = GetScreenPosition();
  // TabBandRect starts at the control's own corner, so adding that corner's screen position turns
  // the band into screen coordinates.
  band.Offset(at.X, at.Y);
  IPtr<INCLOverlapper> overlapper(New<TNCLOverlapper>(Handle(), band));
  overlapper->Overlap(this, ADirection, AColor);
}

void TNCLPageControl::AnnounceTabBand() {
  TNCLOverlappingDirection first, second;
  BandDirections(first, second);
  const TColor color = BandColor();
  AnnounceTabBand(first, color);
  AnnounceTabBand(second, color);
}

TPoint TNCLPageControl::GetScreenPosition() { return ScreenPosition(this); }

// The size passed on is the whole control's, not its client area's, to match coordinates that
// start at the outer corner. With top tabs 45 high, a band from 20 to 80 is cut to 45 to 80.
TRect TNCLPageControl::GetOverlappingRect(const TRect& ARect, TNCLOverlappingDirection ADirection) {
  TRect r = TNCLOverlappedExecutor::OverlappingRect(ARect, ADirection, TSize{Width(), Height()});
  // The band never runs into the control's own tab rows.
  const Integer tabs = TabHeight();
  switch (TabPosition()) {
    case tpTop: r.Top = std::max(r.Top, tabs); break;
    case tpBottom: r.Bottom = std::min(r.Bottom, Height() - tabs); break;
    case tpLeft: r.Left = std::max(r.Left, tabs); break;
    case tpRight: r.Right = std::min(r.Right, Width() - tabs); break;
  }
  return r;
}

TRect TNCLPageControl::GetClientRectInWindow() {
  // The page's frame matters for a nested control that has an active page. In the other cases the
  // control's own client area is the answer.
  if (!IsNested() || !ActivePage()) return ClientRectInWindow(this);
  // A nested control's inner area is its page less the frame it draws around it.
  TRect r = ActivePage()->GetClientRect();
  const TPoint origin = ActivePage()->ClientOrigin(), window = GetScreenPosition();
  // From here on the page's rectangle is relative to the control's outer corner, the same origin
  // ClientRectInWindow uses.
  r.Offset(origin.X - window.X, origin.Y - window.Y);
  const Integer edge = Scaled(4), tabs = Scaled(fStyledTabHeight);
  r.Left += TabPosition() == tpLeft ? tabs : edge;
  r.Top += TabPosition() == tpTop ? tabs : edge;
  r.Right -= TabPosition() == tpRight ? tabs : edge;
  r.Bottom -= TabPosition() == tpBottom ? tabs : edge;
  return r;
}

// Makes the same choice as the fill colour in PaintBackground under a custom style. Change both
// together, or overlaps drawn from this value will no longer match the painted surface.
TColor TNCLPageControl::GetBackgroundColor() {
  if (fTabSpecialColor != 0) return fTabSpecialColor;
  if (HiddenActiveTab() || IsNested()) return AclColor(u"acl_BlankColor");
  return AclColor(u"acl_UnfocusedControlHighlightLight");
}

INCLOverlappedControl* TNCLPageControl::OverlappedExecutor() {
  return MakeExecutor(fOverlappedExecutor, static_cast<INCLOverlappedControlInfo*>(this));
}

bool TNCLPageControl::PaintOverlap(HWND AHWND, TRect& AScreenRect, TNCLOverlappingDirection ADirection,
                                   TColor AColor) {
  return OverlappedExecutor()->PaintOverlap(AHWND, AScreenRect, ADirection, AColor);
}

void TNCLPageControl::RemoveOverlap(HWND AHWND, TNCLOverlappingDirection ADirection) {
  OverlappedExecutor()->RemoveOverlap(AHWND, ADirection);
}

void TNCLPageControl::RequestOverlaps() { OverlappedExecutor()->RequestOverlaps(); }

String TNCLPageControl::TabbedParentPath() { return TWinControlHelper::TabbedParentPath(this); }

bool TNCLPageControl::IsOnVisiblePage() { return TWinControlHelper::IsOnVisiblePage(this); }

TNVclTabSheetClass TNCLPageControl::GetTabSheetClass() { return TNCLTabSheet::StaticClass(); }

void TNCLPageControl::SetStyledTabHeight(Integer AValue) {
  if (fStyledTabHeight == AValue) return;
  fStyledTabHeight = AValue;
  // Without a window the new height is just stored, and DetermineTabHeight reads it when the size
  // is next worked out.
  if (HandleAllocated()) UpdateTabSize();
}

void TNCLPageControl::SetStyledTabPadding(Integer AValue) {
  if (fStyledTabPadding == AValue) return;
  fStyledTabPadding = AValue;
  UpdateTabPadding();
  TabsChanged();
}

// The styled height applies under a custom style; otherwise the base class decides, so changing
// StyledTabHeight does not alter the tab height this method reports then.
Integer TNCLPageControl::DetermineTabHeight() {
  return TStyleManager::IsCustomStyleActive() ? Scaled(fStyledTabHeight) : inherited::DetermineTabHeight();
}

Integer TNCLPageControl::DetermineTabPadding() {
  return TStyleManager::IsCustomStyleActive() ? Scaled(fStyledTabPadding) : inherited::DetermineTabPadding();
}

// This has to come before the inherited call, because the band's row count, its screen position
// and the overlapper all depend on the live window. The same rectangle and directions are built as
// when the band was announced.
void TNCLPageControl::DestroyWnd() {
  // The parents forget the band while the window still exists.
  if (HandleAllocated()) {
    TNCLOverlappingDirection first, second;
    BandDirections(first, second);
    TRect band = TabBandRect();
    const TPoint at = GetScreenPosition();
    band.Offset(at.X, at.Y);
    IPtr<INCLOverlapper> overlapper(New<TNCLOverlapper>(Handle(), band));
    overlapper->ReleaseOverlap(this, first);
    overlapper->ReleaseOverlap(this, second);
  }
  inherited::DestroyWnd();
}

void TNCLPageControl::MouseWheel(TMessage& msg) {
  // The wheel message carries screen coordinates, and the tests below need them relative to the
  // control.
  TPoint p = ScreenToClient(
      PointFromLParam(msg.LParam));
  // The depth that reacts to the wheel is a fixed scaled 45 and does not follow StyledTabHeight.
  const Integer reach = Scaled(45);
  bool overTabs = false;
  switch (TabPosition()) {
    case tpTop: overTabs = p.Y >= 0 && p.Y < reach && p.X >= 0 && p.X < Width(); break;
    case tpBottom: overTabs = p.Y > Height() - reach && p.Y <= Height() && p.X >= 0 && p.X < Width(); break;
    case tpLeft: overTabs = p.X >= 0 && p.X < reach && p.Y >= 0 && p.Y < Height(); break;
    case tpRight: overTabs = p.X > Width() - reach && p.X <= Width() && p.Y >= 0 && p.Y < Height(); break;
  }
  // Several rows show their tabs without scrolling, so the wheel has nothing to do there.
  if (!overTabs || MultiLine() || !HandleAllocated()) return;
  Integer sum = 0;
  for (Integer i = 0, n = Tabs()->Count(); i < n; ++i) {
    const TRect r = TabRect(i);
    sum += r.Right - r.Left;
  }
  // Tabs that fit within the width are not scrolled.
  if (sum <= Width()) return;
  // The high word is a signed distance. The cast to 16 bits keeps the sign: 0xFF88 becomes -120,
  // which scrolls by 1, while 120 scrolls by -1.
  const auto delta = static_cast<int16_t>((msg.WParam >> 16) & 0xFFFF);
  ScrollTabs(delta < 0 ? 1 : -1);
  Invalidate();
}

void TNCLPageControl::WndProc(TMessage& msg) {
  switch (msg.Msg) {
    case 0x4424:
      // Unlike the two cases below, this one goes on to the inherited handler after the tab size
      // is updated.
      UpdateTabSize();
      break;
    case WM_NCLREQUESTOVERLAP:
      // A container asks for the band on one side, and LParam carries that side. The current
      // colour is sent with the answer, so a changed TabSpecialColor is picked up.
      AnnounceTabBand(static_cast<TNCLOverlappingDirection>(msg.LParam), BandColor());
      return;
    case CM_MOUSEWHEEL:
      MouseWheel(msg);
      return;
  }
  inherited::WndProc(msg);
}

// --- TNCLTabSheet ---

bool TNCLTabSheet::GetInterface(const TGUID& iid, void** obj) {
  // Follows the same pattern as the page control's lookup, with INCLTabSheet as the route to
  // IPmWinControl and a reference added for the caller.
  if (iid == IPmWinControl::IID) {
    auto* p = static_cast<INCLTabSheet*>(this);
    p->_AddRef();
    *obj = static_cast<IPmWinControl*>(p);
    return true;
  }
  return inherited::GetInterface(iid, obj);
}

void TNCLTabSheet::DeactivatePage() {
  // While the sheet is being destroyed, overrides of DoDeactivatePage could reach children that
  // are already gone.
  if (!(ComponentState() & csDestroying)) DoDeactivatePage();
}

void TNCLTabSheet::ActivatePage() {
  if (!(ComponentState() & csDestroying)) DoActivatePage();
}

// During destruction the answer is true without asking DoCanChange, so an override cannot hold up
// the teardown.
bool TNCLTabSheet::CanChange() { return (ComponentState() & csDestroying) || DoCanChange(); }

// Null when the sheet belongs to no page control or to one without INCLPageControl.
IPtr<INCLPageControl> TNCLTabSheet::GetPageControl() {
  IPtr<INCLPageControl> pages;
  if (PageControl()) ObjSupports(PageControl(), pages);
  return pages;
}

String TNCLTabSheet::TabbedParentPath() { return TWinControlHelper::TabbedParentPath(this); }

bool TNCLTabSheet::IsOnVisiblePage() { return TWinControlHelper::IsOnVisiblePage(this); }

TPoint TNCLTabSheet::GetScreenPosition() { return ScreenPosition(this); }

TRect TNCLTabSheet::GetOverlappingRect(const TRect& ARect, TNCLOverlappingDirection ADirection) {
  // A sheet has no tab rows of its own, so the rectangle needs none of the trimming the page
  // control does.
  return TNCLOverlappedExecutor::OverlappingRect(ARect, ADirection, TSize{Width(), Height()});
}

TRect TNCLTabSheet::GetClientRectInWindow() { return ClientRectInWindow(this); }

TColor TNCLTabSheet::GetBackgroundColor() { return AclColor(u"acl_BlankColor"); }

INCLOverlappedControl* TNCLTabSheet::OverlappedExecutor() {
  return MakeExecutor(fOverlappedExecutor, static_cast<INCLOverlappedControlInfo*>(this));
}

bool TNCLTabSheet::PaintOverlap(HWND AHWND, TRect& AScreenRect, TNCLOverlappingDirection ADirection, TColor AColor) {
  return OverlappedExecutor()->PaintOverlap(AHWND, AScreenRect, ADirection, AColor);
}

void TNCLTabSheet::RemoveOverlap(HWND AHWND, TNCLOverlappingDirection ADirection) {
  OverlappedExecutor()->RemoveOverlap(AHWND, ADirection);
}

void TNCLTabSheet::RequestOverlaps() { OverlappedExecutor()->RequestOverlaps(); }

void TNCLTabSheet::DoShow() {
  // Margins are set before the inherited call, so they are in place when the sheet is shown. At
  // design time the sheet keeps the margins it has.
  if (!(ComponentState() & csDesigning))
    if (auto* pages = dynamic_cast<TNCLPageControl*>(PageControl())) pages->ApplySheetMargins(this);
  inherited::DoShow();
}

void TNCLTabSheet::WndProc(TMessage& msg) {
  inherited::WndProc(msg);
  // The inherited handler paints the frame first. Asking for overlaps earlier would let that
  // painting cover them.
  if (msg.Msg == WM_NCPAINT) RequestOverlaps();
}

// --- TNCLPageControlStyleHook ---

TThemedTab TNCLPageControlStyleHook::TabElement(TTabPosition APosition, bool ACurrent, bool AFocused, bool AHot) {
  // Columns: current and focused, current, hot, other.
  static const TThemedTab table[4][4] = {
      {ttTabItemHot, ttTabItemSelected, ttTabItemHot, ttTabItemFocused},
      {ttTabItemBothEdgeHot, ttTabItemBothEdgeSelected, ttTabItemBothEdgeHot, ttTabItemBothEdgeFocused},
      {ttTabItemLeftEdgeHot, ttTabItemLeftEdgeSelected, ttTabItemLeftEdgeHot, ttTabItemLeftEdgeFocused},
      {ttTabItemRightEdgeHot, ttTabItemRightEdgeSelected, ttTabItemRightEdgeHot, ttTabItemRightEdgeFocused}};
  // Being current outranks being hot, and focus counts for the current tab alone. A current tab
  // without focus on the left side takes row 2, column 1, which is ttTabItemLeftEdgeSelected. The
  // rows follow the order of TTabPosition, so the two must stay in step.
  const Integer column = ACurrent ? (AFocused ? 0 : 1) : AHot ? 2 : 3;
  return table[APosition][column];
}

bool TNCLPageControlStyleHook::HandleMessage(TMessage& msg) {
  if (msg.Msg == WM_ERASEBKGND) {
    if (StyleServices()->Available()) {
      TCanvas canvas;
      // For WM_ERASEBKGND, WParam is a device context that belongs to the sender. The canvas
      // borrows it and lets go afterwards.
      canvas.SetHandle(reinterpret_cast<HDC>(msg.WParam));
      PaintBackground(&canvas);
      canvas.SetHandle(nullptr);
    }
    // A non-zero result tells Windows that the background is done, so it does not erase again and
    // cause flicker.
    msg.Result = 1;
    Handled = true;
    return true;
  }
  return inherited::HandleMessage(msg);
}

void TNCLPageControlStyleHook::Paint(TCanvas* canvas) {
  auto* pages = dynamic_cast<TNCLPageControl*>(fControl);
  HDC dc = canvas->Handle();
  {
    // The block confines the clipping to the background: the page area is left out so that filling
    // does not paint over the page, and the tabs are drawn after the block ends.
    TSavedDeviceContext saved(dc);
    if (pages) {
      const TRect display = pages->DisplayRect();
      ExcludeClipRect(dc, display.Left, display.Top, display.Right, display.Bottom);
    }
    PaintBackground(canvas);
  }
  // The message returns -1 when no tab is selected; the loop then draws all tabs and the extra
  // call is skipped. The current tab comes last because DrawTab widens its rectangles, and
  // neighbours drawn later would cover its edge.
  const Integer current = static_cast<Integer>(SendMessage(Handle(), TCM_GETCURSEL, 0, 0));
  for (Integer i = 0, n = TabCount(); i < n; ++i)
    if (i != current) DrawTab(canvas, i);
  if (current >= 0) DrawTab(canvas, current);
  if (!pages) return;
  // The band is offered after painting, and not when the active tab is hidden or an ancestor has
  // the modal look. Overlaps for this control itself are requested in both cases.
  if (!pages->HiddenActiveTab() && !pages->OnModalDialogLook()) pages->AnnounceTabBand();
  pages->RequestOverlaps();
}

void TNCLPageControlStyleHook::PaintBackground(TCanvas* canvas) {
  auto* pages = dynamic_cast<TNCLPageControl*>(fControl);
  if (!pages || !PageCustomStyle()) {
    inherited::PaintBackground(canvas);
    return;
  }
  // Two colours are chosen here: fill covers the whole control, while band serves the tab rows and
  // the forced borders. They differ when the control is nested or its active tab is hidden and no
  // special colour is set.
  const bool nested = pages->IsNested(), hidden = pages->HiddenActiveTab();
  TColor fill, band;
  if (pages->TabSpecialColor() != 0) {
    fill = band = pages->TabSpecialColor();
  } else if (hidden || nested) {
    fill = AclColor(u"acl_BlankColor");
    band = AclColor(u"acl_UnfocusedControlHighlightLight");
  } else {
    fill = band = AclColor(u"acl_UnfocusedControlHighlightLight");
  }
  const Integer w = pages->Width(), h = pages->Height();
  canvas->Brush()->SetColor(fill);
  canvas->FillRect({0, 0, w, h});
  const TRect tabs = pages->TabBandRect();
  const TTabPosition position = pages->TabPosition();
  // A nested control with visible tabs paints its tab rows as a band of their own. Otherwise the
  // rows already have the fill colour, or are not to be shown, and the blank strip is drawn.
  if (nested && !hidden) {
    canvas->Brush()->SetColor(band);
    canvas->FillRect(tabs);
  } else {
    // A blank strip along the client side of the band, short of the page's margins.
    const Integer strip = Scaled(6), inset = Scaled(4);
    TNvclTabSheet* page = pages->ActivePage();
    const bool margins = page && page->AlignWithMargins();
    const Integer m1 = !margins ? 0
                       : (position == tpTop || position == tpBottom) ? page->Margins()->Left()
                                                                    : page->Margins()->Top();
    const Integer m2 = !margins ? 0
                       : (position == tpTop || position == tpBottom) ? page->Margins()->Right()
                                                                    : page->Margins()->Bottom();
    // With top tabs 45 deep, a width of 400, margins of 6 and a scale of 1, the strip is (10, 45,
    // 390, 51). Without margins it runs from 4 to 396.
    TRect r;
    switch (position) {
      case tpTop: r = {inset + m1, tabs.Bottom, w - inset - m2, tabs.Bottom + strip}; break;
      case tpBottom: r = {inset + m1, tabs.Top - strip, w - inset - m2, tabs.Top}; break;
      case tpLeft: r = {tabs.Right, inset + m1, tabs.Right + strip, h - inset - m2}; break;
      case tpRight: r = {tabs.Left - strip, inset + m1, tabs.Left, h - inset - m2}; break;
    }
    canvas->Brush()->SetColor(AclColor(u"acl_BlankColor"));
    canvas->FillRect(r);
  }
  // Forced borders run along the control less twice the band on the tab side.
  TRect area{0, 0, w, h};
  // With the default height and a scale of 1 the cut is 90, so a left border under top tabs on a
  // control 300 high is (0, 90, 4, 300). The borders are painted last and lie over the fill and
  // the strip.
  const Integer cut = 2 * Scaled(pages->StyledTabHeight()), edge = Scaled(4);
  switch (position) {
    case tpTop: area.Top += cut; break;
    case tpBottom: area.Bottom -= cut; break;
    case tpLeft: area.Left += cut; break;
    case tpRight: area.Right -= cut; break;
  }
  canvas->Brush()->SetColor(band);
  if (pages->ForcedBorderLeft()) canvas->FillRect({area.Left, area.Top, area.Left + edge, area.Bottom});
  if (pages->ForcedBorderRight()) canvas->FillRect({area.Right - edge, area.Top, area.Right, area.Bottom});
  if (pages->ForcedBorderTop()) canvas->FillRect({area.Left, area.Top, area.Right, area.Top + edge});
  if (pages->ForcedBorderBottom()) canvas->FillRect({area.Left, area.Bottom - edge, area.Right, area.Bottom});
}

void TNCLPageControlStyleHook::DrawMarker(TCanvas* canvas, TNCLPageControl* APages, const TRect& R,
                                          const String& ACaption) {
  const TTabPosition position = APages->TabPosition();
  const bool across = position == tpLeft || position == tpRight;
  const Integer T = Scaled(APages->StyledTabUnderlineThickness()), O = Scaled(APages->StyledTabUnderlineToClientOffset()),
                H = Scaled(APages->StyledTabHighlightTopOffset()), B = Scaled(APages->StyledTabHeight());
  // Measured with the font the canvas holds now, so DrawTab has to set the styled font size before
  // calling this.
  const Integer w = canvas->TextWidth(ACaption);
  const Integer L = across ? R.Bottom - R.Top : R.Right - R.Left;
  // The marker is wider than the caption by the overlap percentage, but no longer than the tab. A
  // caption of 50 with 20 percent gives 60; on a tab 100 long starting at 0 it runs from 20 to 80.
  const Integer length =
      std::min<Integer>(static_cast<Integer>(std::floor(w * (APages->StyledTabUnderlineOverLapPct() + 100) / 100.0)), L);
  const Integer start = (across ? R.Top : R.Left) + static_cast<Integer>(std::floor(L / 2.0 - length / 2.0));
  const Integer end = start + length;
  // The focus: the box behind the caption, with a dotted edge above the marker.
  TRect box;
  switch (position) {
    case tpTop: box = Rect(start, R.Bottom - (B - H), end, R.Bottom - O); break;
    case tpBottom: box = Rect(start, R.Bottom - (B - H), end, R.Bottom - H); break;
    case tpLeft: box = Rect(R.Right - (B - H), start, R.Right - O, end); break;
    case tpRight: box = Rect(R.Right - (B - H), start, R.Right - H, end); break;
  }
  if (APages->Focused()) {
    const TColor color = APages->TabSpecialColor() == AclColor(u"acl_BlankColor") ? AclColor(u"acl_PageControlFocusLight")
                                                                                   : AclColor(u"acl_PageControlFocusDark");
    canvas->Brush()->SetColor(color);
    canvas->Pen()->SetColor(color);
    canvas->RoundRect(box.Left, box.Top, box.Right, box.Bottom, 2, 2);
  }
  canvas->Pen()->SetColor(AclColor(u"acl_PageControlMarker"));
  // The marker is built from T lines of width 1, starting O away from the client side. With the
  // defaults and top tabs, these are the rows 10, 11 and 12 above the bottom edge. The pen width
  // is put back after each line.
  for (Integer k = O; k < O + T; ++k) {
    const Integer width = canvas->Pen()->Width();
    canvas->Pen()->SetWidth(1);
    switch (position) {
      case tpTop: canvas->MoveTo(start, R.Bottom - k), canvas->LineTo(end, R.Bottom - k); break;
      case tpBottom: canvas->MoveTo(start, R.Top + k), canvas->LineTo(end, R.Top + k); break;
      case tpLeft: canvas->MoveTo(R.Right - k, start), canvas->LineTo(R.Right - k, end); break;
      case tpRight: canvas->MoveTo(R.Left + k, start), canvas->LineTo(R.Left + k, end); break;
    }
    canvas->Pen()->SetWidth(width);
  }
  if (!APages->Focused()) return;
  // Ends the dotted frame just above the marker: with the defaults the bottom is 12 above the
  // tab's edge, and that row itself is not part of the rectangle. The maximum keeps the box from
  // turning inside out with large offsets.
  if (position == tpTop) box.Bottom = std::max(box.Top, R.Bottom - (O + T - 1));
  canvas->DrawFocusRect(box);
}

void TNCLPageControlStyleHook::DrawTab(TCanvas* canvas, Integer index) {
  auto* pages = dynamic_cast<TNCLPageControl*>(fControl);
  if (!pages) {
    inherited::DrawTab(canvas, index);
    return;
  }
  TCustomStyleServices* services = StyleServices();
  const bool available = services->Available(), custom = PageCustomStyle();
  const TTabPosition position = pages->TabPosition();
  const Integer B = Scaled(pages->StyledTabHeight()), X = Scaled(pages->StyledTabTextTopOffset());
  // 1. The image of the page that carries the tab.
  const Integer pageIndex = pages->PageOfTab(index);
  // Tab and page indexes differ once a page is hidden, so the image has to come from the mapped
  // page. A tab without a page gets no image.
  TNvclTabSheet* page = pageIndex >= 0 ? pages->GetPage(pageIndex) : nullptr;
  const Integer image = page ? page->ImageIndex() : -1;
  TCustomImageList* images = pages->Images();
  const bool useImage = images && image >= 0 && image < images->Count();
  // 2.-3. The tab rectangle.
  TRect R = TabRect(index);
  if (custom && position == tpTop && pages->ExpandTabsToTop() && R.Top < pages->TabHeight()) R.Top -= 2;
  // A tab that begins left of the control, as after scrolling, is not drawn at all.
  if (R.Left < 0) return;
  // These small enlargements close the gaps between tabs. The marker, image and caption below are
  // placed from the enlarged rectangle.
  switch (position) {
    case tpTop: R.Right += 2; break;
    case tpBottom: R.Bottom += 3, R.Top += 1; break;
    case tpLeft: R.Left = std::max<Integer>(0, R.Left - 2), R.Top += 2, R.Bottom += 2; break;
    case tpRight: R.Right += 2, R.Left -= 2, R.Top += 2, R.Bottom += 2; break;
  }
  // 4.-6. Emphasis and element.
  const Integer current = static_cast<Integer>(SendMessage(Handle(), TCM_GETCURSEL, 0, 0));
  const bool isCurrent = index == current, hot = index == HotTabIndex() && MouseInControl();
  const bool emphasised = isCurrent || hot;
  if (custom) canvas->Font()->SetSize(pages->StyledTabFontSize());
  const TThemedTab element = TabElement(position, isCurrent, pages->Focused(), hot);
  const TThemedElementDetails details = services->GetElementDetails(element);
  bool haveNormalColor = false;
  TColor normalColor = clNone;
  // Plain tabs take a named colour of the style. Current and hot tabs take the text colour of
  // their themed element further down.
  if (!isCurrent && !hot) {
    normalColor = AclColor(u"acl_TabControlFontColorNormal");
    haveNormalColor = true;
  }
  const String caption = TabText(index);
  // 7. The marker under the current caption.
  if (custom && isCurrent) DrawMarker(canvas, pages, R, caption);
  // Without the marker a focused control's current tab shows the focus inside its edge.
  const bool focusMark = !custom && isCurrent && pages->Focused();
  // 8. The image.
  TRect textArea = R;
  if (useImage) {
    TRect ir = R;
    const Integer iw = images->Width(), ih = images->Height();
    // The image sits 3 from the left and is centred in height: 16 high in a tab of 45 starts at 14
    // and ends at 30. On the current tab it moves by 1, up for top tabs and down for bottom ones.
    if (position == tpTop || position == tpBottom) {
      ir.Left = R.Left + 3;
      ir.Right = ir.Left + iw;
      ir.Top = R.Top + (R.Bottom - R.Top - ih) / 2;
      ir.Bottom = ir.Top + ih;
      if (isCurrent) ir.Offset(0, position == tpTop ? -1 : 1);
      textArea.Left = ir.Right;
    } else {
      ir.Left = R.Left + (R.Right - R.Left - iw) / 2;
      ir.Right = ir.Left + iw;
      // Left captions read upwards, so their image sits at the bottom; right captions read
      // downwards, so it sits at the top. Either way the image comes before the text, and textArea
      // shrinks by the space it takes.
      if (position == tpLeft) {
        ir.Bottom = R.Bottom - 3;
        ir.Top = ir.Bottom - ih;
        textArea.Bottom = ir.Top;
      } else {
        ir.Top = R.Top + 3;
        ir.Bottom = ir.Top + ih;
        textArea.Top = ir.Bottom;
      }
    }
    if (available) services->DrawIcon(canvas->Handle(), details, ir, images, image);
  }
  // 9. The caption.
  if (!available) return;
  if (position == tpLeft || position == tpRight) {
    TColor color;
    if (haveNormalColor) canvas->Font()->SetColor(normalColor);
    else if (services->GetElementColor(details, ecTextColor, color)) canvas->Font()->SetColor(color);
    const TSize extent = canvas->TextExtent(caption);
    const Integer tw = textArea.Right - textArea.Left, th = textArea.Bottom - textArea.Top;
    Integer x, y, angle;
    if (position == tpLeft) {
      // Angles are in tenths of a degree, and the point is where the text starts. In an area 45 by
      // 100 from (0, 0), a caption 60 long and 16 high starts at (14, 80) and runs up to 20. On
      // the right it starts at (30, 20) and runs down to 80.
      angle = 900;
      x = textArea.Left + tw / 2 - extent.cy / 2;
      y = textArea.Top + th / 2 + extent.cx / 2;
    } else {
      angle = -900;
      x = textArea.Left + tw / 2 + extent.cy / 2;
      y = textArea.Top + th / 2 - extent.cx / 2;
    }
    if (emphasised) CFxCanvas::AngleTextOutCondens(canvas, angle, x, y, caption);
    else TCanvasHelper::AngleTextOut(canvas, angle, x, y, caption);
    if (focusMark) canvas->DrawFocusRect(Rect(R.Left + 3, R.Top + 3, R.Right - 3, R.Bottom - 3));
    return;
  }
  // Top and bottom captions take the same colours as the side tabs.
  TColor color;
  if (haveNormalColor) canvas->Font()->SetColor(normalColor);
  else if (services->GetElementColor(details, ecTextColor, color)) canvas->Font()->SetColor(color);
  // A clear brush keeps the text output from filling a box over the marker and the focus fill.
  canvas->Brush()->SetStyle(bsClear);
  TRect captionRect = R;
  // The caption is centred in the lower part of the tab. With the defaults and a scale of 1 it
  // begins 45 - 12 = 33 above the bottom edge.
  captionRect.Top = R.Bottom - (B - X);
  if (emphasised) {
    CFxCanvas::TextRectCondens(canvas, captionRect, caption, TextFormat({tfCenter, tfVerticalCenter, tfHidePrefix}));
  } else {
    // Copies are passed because TextRect takes both arguments by reference, and captionRect is
    // needed again below.
    TRect r = captionRect;
    String text = caption;
    canvas->TextRect(r, text, TextFormat({tfCenter, tfVerticalCenter, tfHidePrefix}));
  }
  TRect r = captionRect;
  String text = caption;
  // The pass above hides the accelerator underline; this one draws nothing but that underline.
  // Both must use the same rectangle and alignment, or the line misses its letter.
  canvas->TextRect(r, text, TextFormat({tfCenter, tfVerticalCenter, tfPrefixOnly}));
  if (focusMark) canvas->DrawFocusRect(Rect(R.Left + 3, R.Top + 3, R.Right - 3, R.Bottom - 3));
}

void InitializeNCLPageControl() {
  RegisterClass(TNCLCustPageControl::StaticClass());
  RegisterComponentClass<TNCLPageControl>();
  RegisterComponentClass<TNCLTabSheet>();
  // The hook is tied to TNCLPageControl, the class whose members its painting relies on.
  TCustomStyleEngine::RegisterStyleHook(TNCLPageControl::StaticClass(), TNCLPageControlStyleHook::StaticClass());
}

void FinalizeNCLPageControl() {
  // The style hook is removed first, while the class it is keyed by is still registered.
  TCustomStyleEngine::UnRegisterStyleHook(TNCLPageControl::StaticClass(), TNCLPageControlStyleHook::StaticClass());
  for (TClass c : {TNCLCustPageControl::StaticClass(), TNCLPageControl::StaticClass(), TNCLTabSheet::StaticClass()}) {
    UnregisterComponentFactory(c);
    UnRegisterClass(c);
  }
}
