/*
 * Draws a group box under a custom style and keeps its caption in step with the component name.
 * The name and caption rules sit in the base control, while the derived box only sets defaults for
 * colour, background and tab order. Painting belongs to the style hook: it measures the caption,
 * draws the frame with a gap for it, then writes the text into that gap. The measuring order
 * matters, because the caption step leaves the control's font on the canvas and the frame step
 * relies on it. The Initialize and Finalize functions tie control and hook together and must be
 * called as a pair.
 */
#include "editors/uNCLGroupBox.h"

#include "controls/uPmComponentHelpers.h"
#include "editors/uNCLButtonedEdit.h"
#include "editors/uNCLCheckBox.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TNCLCustGroupBox)
PM_CLASS_IMPL(TNCLGroupBox)
PM_CLASS_IMPL(TNCLGroupBoxStyleHook)

void TNCLCustGroupBox::SetName(const String& newName) {
  inherited::SetName(newName);
  if (TComponentHelper::CaptionFollowsName(this, nullptr, Caption())) SetCaption(newName);
}

bool TNCLCustGroupBox::IsCaptionStored() const {
  // The helpers take a non-const control, hence the cast. Both tests must agree before the caption
  // is written out.
  auto* self = const_cast<TNCLCustGroupBox*>(this);
  return TComponentHelper::IsDataCaptionStored(self, nullptr, self->Caption()) && TControlHelper::IsCaptionStored(self);
}

TNCLGroupBox::TNCLGroupBox(TComponent* owner) : TNCLCustGroupBox(owner) {
  SetColor(clWindow);
  // Lets the parent's background show through the box. The box itself takes no focus by Tab; the
  // controls inside it still do.
  fControlStyle |= csParentBackground;
  SetTabStop(false);
}

TRect TNCLGroupBoxStyleHook::GetCaptionRect(TCanvas* canvas) {
  // The font goes on first, because the extents below are measured with whatever font the canvas
  // holds.
  canvas->Font()->Assign(fControl->Font());
  const String text = fControl->Caption();
  // An empty caption has no width but keeps a line's height, which Paint needs to lower the frame.
  const TSize size = text.empty() ? TSize{0, canvas->TextHeight(u"Wy")} : canvas->TextExtent(text);
  if (fControl->BiDiMode() == bdRightToLeft) {
    const Integer w = fControl->Width();
    // With a box 200 wide and text 50 wide, right-to-left gives 140 to 190, left-to-right 10 to
    // 60.
    return Rect(w - size.cx - 10, 0, w - 10, size.cy);
  }
  return Rect(10, 0, size.cx + 10, size.cy);
}

TRect TNCLGroupBoxStyleHook::GetBoxRect(TCanvas* canvas) {
  // Half the text height plus one: a height of 16 puts the frame's top at 9, level with the middle
  // of the caption.
  return Rect(0, canvas->TextHeight(fControl->Caption()) / 2 + 1, fControl->Width(), fControl->Height());
}

void TNCLGroupBoxStyleHook::PaintBackground(TCanvas* canvas) { inherited::PaintBackground(canvas); }

void TNCLGroupBoxStyleHook::Paint(TCanvas* canvas) {
  TCustomStyleServices* style = StyleServices();
  if (!style || !style->Available()) return;
  PaintBackground(canvas);
  const TRect caption = GetCaptionRect(canvas);
  TRect box = GetBoxRect(canvas);
  const bool enabled = fControl->Enabled();
  const TThemedElementDetails details = style->GetElementDetails(enabled ? tbGroupBoxNormal : tbGroupBoxDisabled);
  // A caption of blanks counts as none, so the frame line stays unbroken.
  const bool hasCaption = !Trim(fControl->Caption()).empty();
  {
    // The excluded area must end with this block; were it still in force below, it would clip away
    // the caption text itself.
    TSavedDeviceContext saved(canvas->Handle());
    // The frame line breaks 5 pixels around the caption.
    if (hasCaption)
      ExcludeClipRect(canvas->Handle(), std::max(caption.Left - 5, 0), caption.Top,
                      std::min(caption.Right + 5, box.Right - 5), caption.Bottom);
    else
      box.Top += caption.Height() / 2;
    style->DrawElement(canvas->Handle(), details, box);
  }
  // Assigning a font brings its colour along, so this comes before the colour is set.
  canvas->Font()->Assign(fControl->Font());
  // Without a style manager the caption keeps the system's text colours.
  TColor colour = HasOstrelStyleManager() ? OstrelColor(enabled ? u"acl_StyleFontColor" : u"acl_GlyphFaceEnabled")
                                          : (enabled ? clWindowText : clGrayText);
  canvas->Font()->SetColor(colour);
  DrawCondensedCaption(canvas, caption, fControl->Caption(), TextFormat({tfCenter, tfSingleLine}));
}

void InitializeNCLGroupBox() {
  RegisterClass(TNCLCustGroupBox::StaticClass());
  RegisterComponentClass<TNCLGroupBox>();
  TCustomStyleEngine::RegisterStyleHook(TNCLGroupBox::StaticClass(), TNCLGroupBoxStyleHook::StaticClass());
}

void FinalizeNCLGroupBox() {
  // The hook is removed before its control class is unregistered, the reverse of the order at
  // start-up.
  TCustomStyleEngine::UnRegisterStyleHook(TNCLGroupBox::StaticClass(), TNCLGroupBoxStyleHook::StaticClass());
  UnregisterComponentFactory(TNCLGroupBox::StaticClass());
  UnRegisterClass(TNCLGroupBox::StaticClass());
  UnRegisterClass(TNCLCustGroupBox::StaticClass());
}
