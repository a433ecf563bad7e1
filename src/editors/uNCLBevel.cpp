/*
 * Draws a bevel in a single colour instead of the usual light and dark pair. Paint asks LineColor
 * on each painting, so a change of style needs no stored state, only a repaint.
 */
#include "editors/uNCLBevel.h"

#include "editors/uNCLButtonedEdit.h"
#include "sys/vcl/style/Themes.h"

PM_CLASS_IMPL(TNCLBevel)

namespace {
// The outline a designer sees of an otherwise invisible control.
constexpr TColor kDesignOutline = 0x00FFD8CE;
}  // namespace

// With bvsVisibleInAllStyles but no style manager both tests fail, and the system colours are used
// even under a custom style.
TColor TNCLBevel::LineColor() const {
  const bool lowered = Style() == bsLowered;
  // Without a style manager the named colours give way to the system's.
  if (FVisualStyle == bvsVisibleInAllStyles && HasOstrelStyleManager())
    return OstrelColor(lowered ? u"acl_BevelPosColorLowered" : u"acl_BevelPosColorRaised");
  if (FVisualStyle == bvsDefault && TStyleManager::IsCustomStyleActive()) {
    TCustomStyleServices* s = TStyleManager::ActiveStyle();
    return lowered ? s->GetStyleColor(scButtonNormal) : s->GetSystemColor(clBtnShadow);
  }
  return lowered ? clBtnHighlight : clBtnShadow;
}

void TNCLBevel::Paint() {
  TCanvas* c = Canvas();
  if (ComponentState() & csDesigning) {
    // A spacer shows its dotted outline in the designer; at run time its case below draws nothing.
    if (Shape() == bsSpacer) {
      c->Pen()->SetStyle(psDot);
      c->Pen()->SetMode(pmXor);
      c->Pen()->SetColor(kDesignOutline);
      c->Brush()->SetStyle(bsClear);
      c->Rectangle(Rect(0, 0, Width(), Height()));
      return;
    }
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetMode(pmCopy);
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetStyle(bsSolid);
  }
  c->Pen()->SetWidth(1);
  c->Pen()->SetColor(LineColor());
  const Integer w = Width(), h = Height();
  // LineTo leaves out the end pixel, so lines run to w or h: in a control 100 wide the top line
  // covers pixels 0 to 99. The outlines return to their start and name the corner pixels
  // themselves, hence w - 1 and h - 1.
  auto line = [&](Integer x1, Integer y1, Integer x2, Integer y2) {
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
  };
  auto outline = [&](Integer l, Integer t, Integer r, Integer b) {
    c->Polyline({{l, b}, {l, t}, {r, t}, {r, b}, {l, b}});
  };
  switch (Shape()) {
    case bsBox:
      outline(0, 0, w - 1, h - 1);
      break;
    case bsFrame:
      outline(1, 1, w - 1, h - 1);
      outline(0, 0, w - 2, h - 2);
      break;
    case bsTopLine:
      line(0, 0, w, 0);
      line(0, 1, w, 1);
      break;
    case bsBottomLine:
      line(0, h - 2, w, h - 2);
      line(0, h - 1, w, h - 1);
      break;
    case bsLeftLine:
      line(0, 0, 0, h);
      line(1, 0, 1, h);
      break;
    case bsRightLine:
      line(w - 2, 0, w - 2, h);
      line(w - 1, 0, w - 1, h);
      break;
    case bsSpacer:
      break;
  }
}

void InitializeNCLBevel() { RegisterComponentClass<TNCLBevel>(); }

void FinalizeNCLBevel() {
  UnregisterComponentFactory(TNCLBevel::StaticClass());
  UnRegisterClass(TNCLBevel::StaticClass());
}
