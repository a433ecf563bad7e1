/*
 * Paints a panel whose background follows from its colour kind, the active style and its parents.
 * GetBackgroundColor is the common source: Paint, WM_ERASEBKGND, nested panels and the overlap
 * executor all ask it. WndProc lets the inherited handling run before it reacts to style
 * refreshes, border repaints and size changes. A size change can also lay out a button bar, for
 * which TAdjustInModalDialog builds a tree of the controls, sizes them and then places them from
 * the inside out.
 */
#include "controls/uNCLPanel.h"

#include <algorithm>

#include "controls/iNCLFunc.h"
#include "controls/iOstrelStylesACeManager.h"
#include "controls/iNCLDialogs.h"
#include "controls/uNCLButton.h"
#include "controls/uPmComponentHelpers.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TNCLCustPanel)
PM_CLASS_IMPL(TNCLPanel)

namespace {
// A named colour of the style; false when no style manager serves names.
bool PanelNamedColor(const char16_t* name, TColor& color) {
  IPtr<IPmOstrelStyleManagerACe> manager = PmOstrelStyleManager();
  // On false the colour is left as it was, so callers must test the result before they use it.
  if (!manager) return false;
  color = manager->GetOSTRELColor(name);
  return true;
}

// In these states WM_SIZE leaves the button bar's layout alone.
constexpr TComponentState kNoRelayout =
    csLoading | csReading | csWriting | csDestroying | csDesigning | csDesignInstance;
}  // namespace

TNCLCustPanel::TNCLCustPanel(TComponent* owner) : TImplements(owner) {
  SetBevelInner(bvNone);
  SetBevelOuter(bvNone);
  fDesignFrame = true;
  SetDoubleBuffered(false);
  SetParentBackground(false);
  fBottomInModalDialog = false;
}

void TNCLCustPanel::SetPanelColor(TNCLPanelColor value) {
  const TComponentState state = ComponentState();
  // A form that stored the old default kind with the default colour meant "as the parent".
  if (!(state & csDesigning) && (state & csReading) && value == pcCustom && Color() == clBtnFace) value = pcTransparent;
  // Compared after the translation above, so a stored pcCustom may count as pcTransparent here.
  // That depends on the Color read so far; one set later does not change the kind again.
  if (value == fPanelColor) return;
  // Set before PanelColorChanged, so an override that reads PanelColor sees the new kind.
  fPanelColor = value;
  PanelColorChanged(value);
  Invalidate();
}

void TNCLCustPanel::SetColorStyleDefName(const String& value) {
  if (value == fColorStyleDefName) return;
  fColorStyleDefName = value;
  UpdateStyleDefColor();
  Invalidate();
}

// Keeps the looked-up colour so that painting needs no lookup by name. The copy goes stale when
// the style changes, which is why StyleChanged calls this again. An empty name keeps the last
// colour.
void TNCLCustPanel::UpdateStyleDefColor() {
  if (fColorStyleDefName.empty()) return;
  IPtr<IPmOstrelStyleManagerACe> manager = PmOstrelStyleManager();
  if (!manager) RaiseIntfCastError();
  fStyleDefColor = manager->GetOSTRELColor(fColorStyleDefName);
}

void TNCLCustPanel::SetPaintBorder(bool value) {
  if (fPaintBorder == value) return;
  fPaintBorder = value;
  // The edge is an extended window style chosen in CreateParams, so it takes effect only when the
  // window is made anew.
  RecreateWnd();
}

void TNCLCustPanel::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  if (fPaintBorder && Ctl3D() && BorderStyle() == bsSingle) params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TNCLCustPanel::BottomInModalDialogAdjust() {
  if (fBottomInModalDialog) TAdjustInModalDialog::Adjust(this);
}

Integer TNCLCustPanel::GetOptimalWidth() {
  return fBottomInModalDialog ? TAdjustInModalDialog::GetOptimalWidth(this) : Width();
}

bool TNCLCustPanel::IsCaptionStored() {
  return TComponentHelper::IsDataCaptionStored(this, nullptr, Caption()) && TControlHelper::IsCaptionStored(this);
}

String TNCLCustPanel::TabbedParentPath() { return TWinControlHelper::TabbedParentPath(this); }

bool TNCLCustPanel::IsOnVisiblePage() { return TWinControlHelper::IsOnVisiblePage(this); }

bool TNCLCustPanel::GetLabelFontColor(TColor& AColor) {
  if (fPanelColor != pcTabSheetGray) return false;
  // Under a custom style the text colour is the style's version of clWindowText; otherwise the
  // plain system colour serves. For other kinds AColor is not written.
  AColor = TStyleManager::Regime() == srCustom ? StyleServices()->GetSystemColor(clWindowText) : clWindowText;
  return true;
}

TPoint TNCLCustPanel::GetScreenPosition() {
  const TPoint at{Left(), Top()};
  // Left and Top count from the parent's client area, so the parent converts them. The panel's own
  // ClientToScreen would give the client origin and miss the border.
  return Parent() ? Parent()->ClientToScreen(at) : at;
}

TRect TNCLCustPanel::GetOverlappingRect(const TRect& ARect, TNCLOverlappingDirection ADirection) {
  return TNCLOverlappedExecutor::OverlappingRect(ARect, ADirection, TSize{Width(), Height()});
}

TRect TNCLCustPanel::GetClientRectInWindow() {
  TRect r = GetClientRect();
  const TPoint origin = ClientOrigin(), window = GetScreenPosition();
  // With the window at (100, 50) and a border of 2, the client origin is (102, 52) and the
  // rectangle moves by (2, 2).
  r.Offset(origin.X - window.X, origin.Y - window.Y);
  return r;
}

// Made by the first overlap call or the first WM_NCPAINT. The executor calls back into this panel
// for its geometry and colour, and the panel holds the only reference kept here.
INCLOverlappedControl* TNCLCustPanel::OverlappedExecutor() {
  if (!fOverlappedExecutor)
    fOverlappedExecutor = IPtr<INCLOverlappedControl>(
        New<TNCLOverlappedExecutor>(static_cast<INCLOverlappedControlInfo*>(this)));
  return fOverlappedExecutor.get();
}

bool TNCLCustPanel::PaintOverlap(HWND AHWND, TRect& AScreenRect, TNCLOverlappingDirection ADirection, TColor AColor) {
  return OverlappedExecutor()->PaintOverlap(AHWND, AScreenRect, ADirection, AColor);
}

void TNCLCustPanel::RemoveOverlap(HWND AHWND, TNCLOverlappingDirection ADirection) {
  OverlappedExecutor()->RemoveOverlap(AHWND, ADirection);
}

void TNCLCustPanel::RequestOverlaps() { OverlappedExecutor()->RequestOverlaps(); }

TColor TNCLCustPanel::ParentBackgroundColor() {
  TWinControl* parent = Parent();
  if (!parent) return 0;
  IPtr<INCLCustPanelBackgroundColor> nested;
  // A transparent parent asks its own parent in turn, so the question climbs until a panel with a
  // colour of its own or a plain control answers.
  if (ObjSupports(parent, nested)) return nested->GetBackgroundColor();
  return parent->Color();
}

void TNCLCustPanel::PaintStyledBorder() {
  // Without a window there is no border to draw, yet the colour can still be asked.
  if (!HandleAllocated()) return;
  // On the window DC directly: a WM_NCPAINT here would also ask the page controls for their
  // strips each time a colour is asked.
  HDC dc = GetWindowDC(Handle());
  if (!dc) return;
  TScopeExit atEnd([&] { ReleaseDC(Handle(), dc); });
  StyleServices()->PaintBorder(this, false, dc);
}

// Asking has a side effect: with styles enabled the window border is repainted before the colour
// is returned. Callers that fill part of the border must therefore get the colour first and fill
// afterwards.
TColor TNCLCustPanel::GetBackgroundColor() {
  if (StyleServices()->Enabled()) {
    PaintStyledBorder();
    TColor named = clNone;
    // While styles are enabled, fBottomInModalDialog outranks the colour kind: even a pcCustom
    // panel gets the bar's colour.
    if (fPanelColor == pcDefault || fPanelColor == pcFormTitleBackground || fBottomInModalDialog) {
      if (StyleServices()->IsSystemStyle())
        return CFxTheme::CheckTabSheetParent(this) ? CFxTheme::GetTabSheetColor() : clBtnFace;
      const bool bar = fBottomInModalDialog || fPanelColor == pcFormTitleBackground;
      if (PanelNamedColor(bar ? u"acl_PanelBottomInModalDialog" : u"acl_PanelColorDefault", named)) return named;
    } else {
      switch (fPanelColor) {
        case pcCustom:
        case pcCustomStrict:
          return Color();
        case pcWizardWhite:
          if (PanelNamedColor(u"acl_PanelColorWizardWhite", named)) return named;
          break;
        case pcTabSheetGray:
          if (PanelNamedColor(u"acl_PanelTabSheetGrayColor", named)) return named;
          break;
        case pcStyleDefined:
          return fStyleDefColor;
        // Only pcTransparent arrives here, since pcDefault and pcFormTitleBackground were taken by
        // the branch above.
        default:
          return ParentBackgroundColor();
      }
    }
    // No style manager: the colour of the styles-off branch below, never an error out of painting.
  }
  switch (fPanelColor) {
    case pcWizardWhite:
      return clWhite;
    case pcTabSheetGray:
      return clAppWorkSpace;
    case pcStyleDefined:
      return fStyleDefColor;
    case pcTransparent:
      return ParentBackgroundColor();
    // Without a style colour, pcDefault, pcCustom, pcCustomStrict and pcFormTitleBackground all
    // show the panel's own Color.
    default:
      return Color();
  }
}

void TNCLCustPanel::Paint() {
  TCanvas* c = Canvas();
  TRect r = GetClientRect();
  const bool styled = StyleServices()->Enabled();
  if (styled) {
    // Needed for the transparent case, which never calls GetBackgroundColor and would otherwise
    // leave the border undrawn.
    PaintStyledBorder();
    if (fPanelColor == pcTransparent) {
      StyleServices()->DrawParentBackground(Handle(), c->Handle(), nullptr, false, r);
    } else {
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(GetBackgroundColor());
      c->FillRect(r);
    }
  } else {
    TColor top, bottom;
    if (BevelOuter() != bvNone) {
      BevelColors(BevelOuter(), top, bottom);
      Frame3D(c, r, top, bottom, BevelWidth());
    }
    // Equal colours on both sides make a flat band. Each Frame3D also shrinks r: two bevels of 1
    // and a border of 2 take 4 from every side before the fill and the caption.
    Frame3D(c, r, Color(), Color(), BorderWidth());
    if (BevelInner() != bvNone) {
      BevelColors(BevelInner(), top, bottom);
      Frame3D(c, r, top, bottom, BevelWidth());
    }
    if (fPanelColor != pcTransparent) {
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(GetBackgroundColor());
      c->FillRect(r);
    }
  }
  // The caption, whatever ShowCaption says.
  c->Brush()->SetStyle(bsClear);
  c->Font()->Assign(Font());
  // pcCustom keeps the Font's own colour; the other kinds, pcCustomStrict included, take the
  // style's text colour.
  if (TStyleManager::Regime() == srCustom && fPanelColor != pcCustom)
    c->Font()->SetColor(StyleServices()->GetSystemColor(clWindowText));
  // One line's height, whatever the caption holds. In a rectangle from 0 to 41 with a height of
  // 13, Top becomes 14 and Bottom 27.
  const Integer h = c->TextHeight(u"W");
  r.Top = (r.Top + r.Bottom - h) / 2;
  r.Bottom = r.Top + h;
  // Indexed by Alignment(), so the order must stay that of TAlignment: left, right, centre.
  static constexpr TTextFormats kAlign[] = {tfLeft, tfRight, tfCenter};
  String caption = Caption();
  c->TextRect(r, caption, TextFormat({kAlign[Alignment()], tfExpandTabs, tfVerticalCenter}));
  if ((ComponentState() & csDesigning) && fDesignFrame) {
    c->Pen()->SetStyle(psDot);
    c->Pen()->SetColor(0xC8C8C8);
    c->Brush()->SetStyle(bsClear);
    // Asks for the client area again because r has shrunk to the caption's line.
    c->Rectangle(GetClientRect());
  }
}

void TNCLCustPanel::Loaded() {
  inherited::Loaded();
  if (fPanelColor != pcDefault || (ComponentState() & csDesigning)) return;
  // A panel still at pcDefault with one of these colours gets the matching kind, so that its
  // background then follows the style.
  if (Color() == clWhite || Color() == clWindow)
    SetPanelColor(pcWizardWhite);
  else if (Color() == clAppWorkSpace)
    SetPanelColor(pcTabSheetGray);
  if (TStyleManager::Regime() == srSystem && CFxTheme::CheckTabSheetParent(this)) SetColor(CFxTheme::GetTabSheetColor());
}

void TNCLCustPanel::StyleChanged() {
  // The other kinds work out their colour each time it is asked and hold nothing to refresh.
  if (fPanelColor != pcStyleDefined) return;
  UpdateStyleDefColor();
  Invalidate();
}

void TNCLCustPanel::ActionChange(TObject* sender, bool checkDefaults) {
  inherited::ActionChange(sender, checkDefaults);
  TControlHelper::PmActionChange(this, sender, checkDefaults);
}

void TNCLCustPanel::WndProc(TMessage& msg) {
  switch (msg.Msg) {
    case WM_NCL_FORMACTIVATE:
      fFormActive = msg.WParam == 1;
      // Only this kind repaints here; the message itself still goes on to the inherited handling.
      if (fPanelColor == pcFormTitleBackground && TStyleManager::Regime() == srCustom) Invalidate();
      inherited::WndProc(msg);
      break;
    case WM_ERASEBKGND: {
      // Erased in the colour the panel paints with (the tab sheet's inside one).
      msg.Result = 1;
      if (HDC dc = reinterpret_cast<HDC>(msg.WParam)) {
        const TColor color = CFxTheme::CheckTabSheetParent(this) ? CFxTheme::GetTabSheetColor() : GetBackgroundColor();
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color)));
        FillRect(dc, GetClientRect(), brush);
        DeleteObject(brush);
      }
      break;
    }
    default:
      inherited::WndProc(msg);
      break;
  }
  // Must follow the inherited handling: strips painted before WM_NCPAINT is handled would be
  // covered by the border, and the layout needs the new size.
  switch (msg.Msg) {
    case WM_NCL_STYLEREFRESH:
      StyleChanged();
      break;
    case WM_NCPAINT:
      // The border was just repainted: the page controls whose tab strips ran through it
      // are asked to paint them again.
      RequestOverlaps();
      break;
    case WM_SIZE:
      // Adjust may resize this very panel, so this case can be entered again before the first call
      // returns.
      if (!(ComponentState() & kNoRelayout)) BottomInModalDialogAdjust();
      break;
    default:
      break;
  }
  // Runs last, with msg.Result already set, and gets the message by reference, so the handler can
  // still change the result.
  if (OnWndProc) OnWndProc(msg);
}

// --- The button bar ---

TNCLCustPanel::TAdjustInModalDialog::TAdjustInModalDialog(TControl* AControl, bool AHasParent)
    : FHasParent(AHasParent),
      FAlign(AControl->Align()),
      FTop(AControl->Top()),
      FLeft(AControl->Left()),
      FWidth(AControl->Width()),
      FHeight(AControl->Height()),
      FControl(AControl) {
  // Builds the whole tree at once, so every node records its position before any control is moved;
  // the sorting relies on these recorded values.
  FillControls();
}

void TNCLCustPanel::TAdjustInModalDialog::FillControls() {
  FControls.clear();
  if (auto* w = dynamic_cast<TWinControl*>(FControl))
    for (Integer i = 0; i < w->ControlCount(); ++i)
      FControls.push_back(std::make_unique<TAdjustInModalDialog>(w->Controls(i), true));
  auto rank = [](TAlign a) { return a == alLeft ? 0 : a == alRight ? 2 : 1; };
  // The recorded Left decides the order of the bar, so moving a button in the designer reorders
  // it. Among controls at the same Left, left-aligned ones come first and right-aligned ones last,
  // then the narrower before the wider; full ties keep their order in the parent.
  std::stable_sort(FControls.begin(), FControls.end(), [&](const auto& a, const auto& b) {
    if (a->FLeft != b->FLeft) return a->FLeft < b->FLeft;
    if (rank(a->FAlign) != rank(b->FAlign)) return rank(a->FAlign) < rank(b->FAlign);
    return a->FWidth < b->FWidth;
  });
}

void TNCLCustPanel::TAdjustInModalDialog::Adjust(TControl* AControl) {
  TAdjustInModalDialog root(AControl, false);
  // Sizes come before places, because AlignControls adds up the current widths.
  root.AdjustProperties();
  root.AlignControls();
}

Integer TNCLCustPanel::TAdjustInModalDialog::GetOptimalWidth(TControl* AControl) {
  // Measures only: nothing is resized, so the result rests on the widths the controls have now.
  TAdjustInModalDialog root(AControl, false);
  return root.OptimalWidth();
}

void TNCLCustPanel::TAdjustInModalDialog::AdjustProperties() {
  for (auto& child : FControls) child->AdjustProperties();
  if (auto* panel = dynamic_cast<TNCLPanel*>(FControl)) {
    panel->SetPanelColor(pcFormTitleBackground);
    // Only the bar itself gets the fixed height; panels nested in it keep theirs.
    if (!FHasParent) panel->SetHeight(CFxDPIScaling::ScaleValue(33));
    panel->SetBevelInner(bvNone);
    panel->SetBevelKind(bkNone);
    panel->SetBevelOuter(bvNone);
    panel->SetBorderWidth(0);
  } else if (auto* button = dynamic_cast<TNCLCustButton*>(FControl)) {
    // Before scaling, a button that needs 60 gets 75 and one that needs 110 keeps 110.
    button->SetWidth(std::max(button->GetOptimalWidth(), CFxDPIScaling::ScaleValue(75)));
    button->SetHeight(CFxDPIScaling::ScaleValue(25));
  }
}

namespace {
// Controls aligned to the top, bottom or client area share the width with others and add nothing
// to it.
bool TakesRoom(TControl* c) { return c->Visible() && (c->Align() == alNone || c->Align() == alLeft || c->Align() == alRight); }
}  // namespace

Integer TNCLCustPanel::TAdjustInModalDialog::OptimalWidth() {
  Integer width = FHasParent ? 0 : 42;
  for (auto& child : FControls) {
    TControl* c = child->FControl;
    if (!TakesRoom(c)) continue;
    // A button brings a gap of 6, a nested panel none, as its own buttons already counted theirs.
    // A bar with two buttons of 75 needs 42 + 81 + 81 = 204.
    width += c->Width() + (dynamic_cast<TNCLCustPanel*>(c) ? 0 : 6);
  }
  return width;
}

void TNCLCustPanel::TAdjustInModalDialog::AlignControls() {
  auto* panel = dynamic_cast<TNCLCustPanel*>(FControl);
  if (!panel) return;
  // Inner panels first: their new widths enter this panel's OptimalWidth and the positions below.
  for (auto& child : FControls) child->AlignControls();
  const TAlign align = panel->Align();
  // With other alignments the parent dictates the width, and the buttons are placed within what it
  // gives.
  if (align == alNone || align == alLeft || align == alRight) panel->SetWidth(OptimalWidth());
  if (FHasParent && align == alLeft)
    PlaceFromLeft(panel);
  else
    PlaceFromRight(panel);
}

void TNCLCustPanel::TAdjustInModalDialog::PlaceFromLeft(TNCLCustPanel* APanel) {
  Integer x = 0;
  // Left-aligned children already occupy the left edge, so free controls start after them. With 40
  // taken, buttons of 75 and 80 land at 46 and 127.
  for (auto& child : FControls)
    if (child->FControl->Visible() && child->FControl->Align() == alLeft) x += child->FControl->Width();
  for (auto& child : FControls) {
    TControl* c = child->FControl;
    if (!c->Visible() || c->Align() != alNone) continue;
    if (!dynamic_cast<TNCLCustPanel*>(c)) x += 6;
    c->SetBounds(x, (APanel->Height() - c->Height()) / 2, c->Width(), c->Height());
    x += c->Width();
  }
}

void TNCLCustPanel::TAdjustInModalDialog::PlaceFromRight(TNCLCustPanel* APanel) {
  Integer x = APanel->Width();
  for (auto& child : FControls)
    if (child->FControl->Visible() && child->FControl->Align() == alRight) x -= child->FControl->Width();
  // Walks backwards so that the sorted order still reads from left to right. In a bar 204 wide,
  // two buttons of 75 land at 123 and then 42, which leaves the starting 42 free on the left.
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = (*it)->FControl;
    if (!c->Visible() || c->Align() != alNone) continue;
    x -= c->Width();
    if (!dynamic_cast<TNCLCustPanel*>(c)) x -= 6;
    // Centred vertically: a button of 25 in a bar of 33 sits at 4.
    c->SetBounds(x, (APanel->Height() - c->Height()) / 2, c->Width(), c->Height());
  }
}

// --- Unit ---

namespace {
const TTypeInfo* PanelColorTypeInfo() {
  // The names stand in the order of TNCLPanelColor, so a new kind must take the same place in
  // both. Being static, the object outlives the call and its address can be handed out.
  static const TTypeInfo t =
      MakeEnumTypeInfo(u"TNCLPanelColor", {u"pcDefault", u"pcCustom", u"pcWizardWhite", u"pcTabSheetGray",
                                           u"pcStyleDefined", u"pcTransparent", u"pcFormTitleBackground",
                                           u"pcCustomStrict"});
  return &t;
}
}  // namespace

void InitializeNCLPanel() {
  RegisterClass(TNCLCustPanel::StaticClass());
  RegisterClass(TNCLPanel::StaticClass());
  // The base class publishes nothing; the properties below belong to TNCLPanel, the one registered
  // as a component.
  RegisterPublishedProperties(TNCLCustPanel::StaticClass(), {});
  using P = TNCLPanel;
  RegisterPublishedProperties(
      P::StaticClass(),
      {PublishedProperty<P>(u"PanelColor", PanelColorTypeInfo(), &P::PanelColor, &P::SetPanelColor),
       PublishedProperty<P>(u"ColorStyleDefName", &P::ColorStyleDefName, &P::SetColorStyleDefName),
       PublishedProperty<P>(u"PaintBorder", &P::PaintBorder, &P::SetPaintBorder),
       PublishedProperty<P>(u"BottomInModalDialog", &P::BottomInModalDialog, &P::SetBottomInModalDialog)});
  RegisterComponentClass<TNCLPanel>();
}

void FinalizeNCLPanel() {
  // Undoes InitializeNCLPanel for both classes, taking the class registration back last.
  for (TClass c : {TNCLCustPanel::StaticClass(), TNCLPanel::StaticClass()}) {
    UnregisterPublishedProperties(c);
    UnregisterComponentFactory(c);
    UnRegisterClass(c);
  }
}
