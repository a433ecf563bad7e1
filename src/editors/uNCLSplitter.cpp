/*
 * Draws a splitter as a filled background with a centred line, in colours looked up by scheme and
 * kind. The mouse messages set FMouseOn and repaint at once, and Paint takes both the line's
 * colour and its thickness from that flag. Without a style manager, or with scColor, the control's
 * own colour serves for background and line alike, so the line does not stand out.
 */
#include "editors/uNCLSplitter.h"

#include "editors/uNCLButtonedEdit.h"
#include "sys/system/MessageMap.h"

PM_CLASS_IMPL(TNCLCustSplitter)
PM_CLASS_IMPL(TNCLSplitter)

namespace {
// The outline a designer sees of the splitter.
constexpr TColor kSplitterDesignOutline = 0x00FFD8CE;
}  // namespace

TNCLCustSplitter::TNCLCustSplitter(TComponent* owner) : TSplitter(owner) {
  SetAutoSnap(false);
  SetMinSize(30);
  SetParentColor(false);
  SetColor(clBtnFace);
  SetHeight(3);
}

// The base constructor has already set a height of 3, which is replaced here. IsWidthStored and
// IsHeightStored compare with 5, so a new default has to be changed there too.
TNCLSplitter::TNCLSplitter(TComponent* owner) : TNCLCustSplitter(owner) {
  SetHeight(5);
  SetWidth(5);
}

void TNCLCustSplitter::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_MOUSEENTER, TNCLCustSplitter::CMMouseEnter),
                                          PM_MESSAGE(CM_MOUSELEAVE, TNCLCustSplitter::CMMouseLeave)});
}

void TNCLCustSplitter::SetSplitterColor(TNCLSplitterColor value) {
  if (fSplitterColor == value) return;
  fSplitterColor = value;
  Invalidate();
}

TColor TNCLCustSplitter::SchemeColor(Integer kind) {
  if (!HasOstrelStyleManager() || fSplitterColor == scColor) return Color();
  // Rows follow the order of TNCLSplitterColor and columns the kind. The scColor row is empty
  // because that scheme has returned above; it only keeps scInvisible at index 3.
  static const char16_t* const names[][3] = {
      {u"acl_SplitterBackColor", u"acl_SplitterLineColor", u"acl_SplitterLineColorOver"},
      // Paper keeps its line colour on hover.
      {u"acl_SplitterPaperBackColor", u"acl_SplitterPaperLineColorOver", u"acl_SplitterPaperLineColorOver"},
      {nullptr, nullptr, nullptr},
      {u"acl_SplitterPaperBackColor", u"acl_SplitterPaperLineColor", u"acl_SplitterPaperLineColorOver"},
  };
  const Integer scheme = fSplitterColor >= scDivider && fSplitterColor <= scInvisible ? fSplitterColor : scDivider;
  return OstrelColor(names[scheme][kind]);
}

TColor TNCLCustSplitter::BackColor() { return SchemeColor(0); }
TColor TNCLCustSplitter::GetLineColor() { return SchemeColor(1); }
TColor TNCLCustSplitter::GetLineColorOver() { return SchemeColor(2); }

void TNCLCustSplitter::Paint() {
  TCanvas* c = Canvas();
  const TRect r = Rect(0, 0, Width(), Height());
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(BackColor());
  c->FillRect(r);
  const TColor line = FMouseOn ? GetLineColorOver() : GetLineColor();
  c->Pen()->SetColor(line);
  c->Brush()->SetColor(line);
  // The line thickens only where a drag shows something, that is unless ResizeStyle is rsNone. In
  // a height of 5, a thickness of 3 covers rows 1 to 3 and a thickness of 1 covers row 2.
  const Integer t = FMouseOn && ResizeStyle() != rsNone ? 3 : 1;
  TRect l;
  if (Align() == alTop || Align() == alBottom) {
    const Integer top = (r.Top + r.Bottom - t) / 2;
    l = Rect(r.Left, top, r.Right, top + t);
  } else {
    const Integer left = (r.Left + r.Right - t) / 2;
    l = Rect(left, r.Top, left + t, r.Bottom);
  }
  c->FillRect(l);
  if (ComponentState() & csDesigning) {
    c->Pen()->SetStyle(psDot);
    c->Pen()->SetMode(pmXor);
    c->Pen()->SetColor(kSplitterDesignOutline);
    // A clear brush keeps Rectangle from filling over the background and line just drawn.
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(r);
  }
  if (OnPaint) OnPaint(this);
}

void TNCLCustSplitter::CMMouseEnter(TMessage& msg) {
  inherited::CMMouseEnter(msg);
  // A child's enter also reaches its parent, with the child in LParam. Only the splitter's own, or
  // one without a sender, switches the hover look.
  if (msg.LParam && msg.LParam != reinterpret_cast<LPARAM>(this)) return;
  FMouseOn = true;
  Repaint();
}

void TNCLCustSplitter::CMMouseLeave(TMessage& msg) {
  inherited::CMMouseLeave(msg);
  if (msg.LParam && msg.LParam != reinterpret_cast<LPARAM>(this)) return;
  FMouseOn = false;
  Repaint();
}

void InitializeNCLSplitter() {
  TNCLCustSplitter::RegisterMessages();
  RegisterClass(TNCLCustSplitter::StaticClass());
  RegisterComponentClass<TNCLSplitter>();
}

void FinalizeNCLSplitter() {
  UnregisterComponentFactory(TNCLSplitter::StaticClass());
  UnRegisterClass(TNCLSplitter::StaticClass());
  UnRegisterClass(TNCLCustSplitter::StaticClass());
  UnregisterMessageHandlers(TNCLCustSplitter::StaticClass());
}
