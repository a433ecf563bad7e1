/*
 * A speed button that can open a popup menu, paint an arrow for it and take its glyph from a named
 * image list. A left press opens the menu through DoDropDown and then ends the press itself. The
 * arrow and the room kept for it depend on both the mark flag and an assigned menu, so
 * GetContentRect and Paint must test the same condition. The glyph is loaded once both list name
 * and index are usable, in whichever order they are set.
 */
#include "controls/uNCLSpeedButton.h"

#include "controls/iPmImageListACe.h"
#include "controls/uPmImageListACe.h"
#include "runtime/iZOZStyle.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/gfx/Canvas.h"

PM_CLASS_IMPL(TNCLCustSpeedButton)
PM_CLASS_IMPL(TNCLSpeedButton)

namespace {
// The arrow mark's room at the right edge.
constexpr Integer kMarkWidth = 11;
}  // namespace

TNCLCustSpeedButton::TNCLCustSpeedButton(TComponent* owner) : TVCLSpeedButton(owner) {
  fControlStyle |= csReplicatable;
}

void TNCLCustSpeedButton::SetDropDownMenu(TPopupMenu* Value) {
  if (fDropDownMenu == Value) return;
  // The old menu's notice is withdrawn and the new one's requested, so Notification can clear the
  // pointer if the menu is destroyed first.
  if (fDropDownMenu) fDropDownMenu->RemoveFreeNotification(this);
  fDropDownMenu = Value;
  if (Value) Value->FreeNotification(this);
  if (fMarkDropDown) Invalidate();
}

void TNCLCustSpeedButton::SetMarkDropDown(bool Value) {
  if (fMarkDropDown == Value) return;
  fMarkDropDown = Value;
  Invalidate();
}

void TNCLCustSpeedButton::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component == fDropDownMenu) fDropDownMenu = nullptr;
}

// A point in button coordinates at the bottom edge. For a button of 80 by 24 it is (81, 24) for
// paRight, (40, 24) for paCenter and (-1, 24) otherwise.
TPoint TNCLCustSpeedButton::DropDownPoint() const {
  if (!fDropDownMenu) return {};
  switch (fDropDownMenu->Alignment) {
    case paRight: return {Width() + 1, Height()};
    case paCenter: return {Width() / 2, Height()};
    default: return {-1, Height()};
  }
}

// True when the menu was popped up, which tells MouseDown to end the press. AForce overrides a
// menu with AutoPopup off, but not design mode or a missing menu.
bool TNCLCustSpeedButton::DoDropDown(bool AForce) {
  if ((ComponentState() & csDesigning) || !fDropDownMenu) return false;
  if (!fDropDownMenu->AutoPopup && !AForce) return false;
  SendCancelMode(this);
  // Set before Popup, so the menu's handlers can tell which button opened it.
  fDropDownMenu->PopupComponent = this;
  const TPoint p = ClientToScreen(DropDownPoint());
  fDropDownMenu->Popup(p.X, p.Y);
  return true;
}

// The press ends at once: the click follows when the menu has closed.
void TNCLCustSpeedButton::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  inherited::MouseDown(button, shift, x, y);
  if (button == mbLeft && Enabled() && DoDropDown(false)) MouseUp(button, shift, x, y);
}

TRect TNCLCustSpeedButton::GetContentRect(const TRect& ARect) {
  TRect r = ARect;
  if (fMarkDropDown && fDropDownMenu) r.Right -= kMarkWidth;
  return r;
}

void TNCLCustSpeedButton::Paint() {
  inherited::Paint();
  if (!fMarkDropDown || !fDropDownMenu) return;
  TCanvas* c = Canvas();
  const Integer x = ClientWidth() - kMarkWidth, y = ClientHeight() / 2;
  // Paints rows of 7, 5, 3 and 1 pixels, pointing down. With a client area of 60 by 22, x is 49
  // and y is 11, so the top row covers 49 to 55 at height 10 and the tip is at (52, 13).
  auto arrow = [c, x, y](Integer dx, Integer dy, TColor color) {
    static constexpr struct {
      Integer from, to, row;
    } kRows[] = {{0, 6, -1}, {1, 5, 0}, {2, 4, 1}, {3, 3, 2}};
    for (const auto& r : kRows)
      for (Integer i = r.from; i <= r.to; ++i) c->SetPixel(x + i + dx, y + r.row + dy, color);
  };
  if (FState == bsDisabled) {
    // The highlight, shifted by one pixel, goes first so the shadow arrow covers it and leaves an
    // embossed edge.
    arrow(1, 1, clBtnHighlight);
    arrow(0, 0, clBtnShadow);
  } else {
    arrow(0, 0, clBtnText);
  }
}

void TNCLCustSpeedButton::SetImageListName(const String& Value) {
  if (Value == fImageListName) return;
  fImageListName = Value;
  // An empty name keeps the current glyph.
  if (!Value.empty() && fImageIndex >= 0) LoadNamedGlyph();
}

void TNCLCustSpeedButton::SetImageIndex(Integer Value) {
  // Negative values are ignored, so an index once set cannot be cleared this way.
  if (Value == fImageIndex || Value < 0) return;
  fImageIndex = Value;
  if (!fImageListName.empty()) LoadNamedGlyph();
}

void TNCLCustSpeedButton::LoadNamedGlyph() {
  IPtr<IPmStyle> style = GetPmStyle();
  IPtr<IPmImageListACe> registry;
  if (!style || style->QueryInterface(IPmImageListACe::IID, registry.out()) != S_OK || !registry) RaiseIntfCastError();
  TOwned<TBitmap> glyph{New<TBitmap>()};
  TBitmapHelper::AssignFromNamedImageList(glyph.get(), fImageListName, fImageIndex);
  SetGlyph(glyph.get());
  // Set after SetGlyph, since assigning a glyph in the VCL can derive a count from the bitmap's
  // proportions; the registry's count must win.
  SetNumGlyphs(registry->GetGlyphCount(fImageListName));
}

namespace {
void RegisterNCLSpeedButtonProperties() {
  using T = TNCLCustSpeedButton;
  RegisterPublishedProperties(
      T::StaticClass(), {PublishedProperty<T>(u"DropDownMenu", &T::DropDownMenu, &T::SetDropDownMenu),
                         PublishedProperty<T>(u"MarkDropDown", &T::MarkDropDown, &T::SetMarkDropDown),
                         PublishedProperty<T>(u"ImageListName", &T::ImageListName, &T::SetImageListName),
                         PublishedProperty<T>(u"ImageIndex", &T::ImageIndex, &T::SetImageIndex)});
  RegisterPublishedProperties(TNCLSpeedButton::StaticClass(), {});
}
}  // namespace

void InitializeNCLSpeedButton() {
  RegisterNCLSpeedButtonProperties();
  RegisterClass(TNCLCustSpeedButton::StaticClass());
  RegisterClass(TNCLSpeedButton::StaticClass());
  RegisterComponentClass<TNCLSpeedButton>();
}

void FinalizeNCLSpeedButton() {
  // The derived class is removed before its base, the reverse of registration.
  for (TClass cls : {TNCLSpeedButton::StaticClass(), TNCLCustSpeedButton::StaticClass()}) {
    UnregisterPublishedProperties(cls);
    UnregisterComponentFactory(cls);
    UnRegisterClass(cls);
  }
}
