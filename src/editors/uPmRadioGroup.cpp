/*
 * Paints the group's frame and caption, through the style services when styles are enabled and
 * with plain canvas calls otherwise. FrameRect places the frame for both ways, and the style hook
 * reads the same DrawFrameFromTop flag from the control.
 */
#include "editors/uPmRadioGroup.h"

#include "sys/system/PropInfo.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmRadioGroup)
PM_CLASS_IMPL(TPmRadioGrouptStyleHook)

void TPmRadioGroup::SetDrawFrameFromTop(bool value) {
  // An unchanged value causes no repaint.
  if (fDrawFrameFromTop == value) return;
  fDrawFrameFromTop = value;
  Invalidate();
}

TRect TPmRadioGroup::FrameRect(bool themed) {
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(Font());
  const bool noCaption = Caption().empty();
  // The frame's top line runs through the middle of the caption: with text 16 high the themed
  // frame starts at 8. Without a caption a sample text supplies the height, unless the flag is
  // set, which gives 0 and puts the themed frame at the top edge.
  const Integer h = noCaption && fDrawFrameFromTop ? 0 : canvas->TextHeight(noCaption ? String(u"Wy") : Caption());
  if (themed) return Rect(0, h / 2, ClientWidth(), ClientHeight());
  return Rect(0, h / 2 - 1, Width(), Height());
}

void TPmRadioGroup::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(Font());
  const bool themed = TStyleManager::Enabled();
  const TRect frame = FrameRect(themed);
  const String text = Caption();
  const TSize extent = text.empty() ? TSize{0, 0} : canvas->TextExtent(text);
  const TRect caption = Rect(8, 0, 8 + extent.cx, extent.cy);
  if (themed) {
    TCustomStyleServices* style = StyleServices();
    const TThemedElementDetails details = style->GetElementDetails(Enabled() ? tbGroupBoxNormal : tbGroupBoxDisabled);
    {
      // The caption's area is cut out of the clip region so the frame leaves a gap there. The
      // saved state must be restored before the caption is drawn, or the text would be clipped
      // away too.
      TSavedDeviceContext saved(canvas->Handle());
      if (!text.empty()) ExcludeClipRect(canvas->Handle(), caption.Left, caption.Top, caption.Right, caption.Bottom);
      style->DrawElement(canvas->Handle(), details, frame);
    }
    TRect r = caption;
    if (!text.empty()) style->DrawText(canvas->Handle(), details, text, r, TextFormat({tfLeft, tfSingleLine}));
    return;
  }
  // The clear brush keeps the second rectangle from filling over the first; the two, one pixel
  // apart, give the etched line.
  canvas->Brush()->SetStyle(bsClear);
  canvas->Pen()->SetColor(clBtnHighlight);
  canvas->Rectangle(frame.Left + 1, frame.Top + 1, frame.Right, frame.Bottom);
  canvas->Pen()->SetColor(clBtnShadow);
  canvas->Rectangle(frame.Left, frame.Top, frame.Right - 1, frame.Bottom - 1);
  if (!text.empty()) {
    // The solid brush in the control's own colour covers the frame line behind the caption.
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    TRect r = caption;
    String t = text;
    canvas->TextRect(r, t, TextFormat({tfLeft, tfSingleLine}));
  }
}

bool TPmRadioGrouptStyleHook::IsFrameFromTop() {
  auto* group = dynamic_cast<TPmRadioGroup*>(fControl);
  // A control of another class, or none, answers false.
  return group && group->DrawFrameFromTop();
}

void InitializePmRadioGroup() {
  using G = TPmRadioGroup;
  RegisterPublishedProperties(
      G::StaticClass(), {PublishedProperty<G>(u"DrawFrameFromTop", &G::DrawFrameFromTop, &G::SetDrawFrameFromTop)});
  TCustomStyleEngine::RegisterStyleHook(G::StaticClass(), TPmRadioGrouptStyleHook::StaticClass());
  RegisterComponentClass<TPmRadioGroup>();
}

void FinalizePmRadioGroup() {
  TCustomStyleEngine::UnRegisterStyleHook(TPmRadioGroup::StaticClass(), TPmRadioGrouptStyleHook::StaticClass());
  UnregisterComponentFactory(TPmRadioGroup::StaticClass());
  UnregisterPublishedProperties(TPmRadioGroup::StaticClass());
  UnRegisterClass(TPmRadioGroup::StaticClass());
}
