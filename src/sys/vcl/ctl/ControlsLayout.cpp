// Layout: alignment, anchors, constraints, auto-size and scaling of the control tree.
#include <algorithm>

#include "sys/system/Saturate.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Controls.h"

// Computes the positions and sizes of a control tree. AlignControls hands out the area left to it
// child by child: docked children take strips off it, then free children follow their anchors, and
// last an auto-sized parent fits itself to the result. Anchoring works from a stored base, the
// control's bounds and the parent's client size, so the base must be retaken or scaled whenever a
// new layout becomes the reference. Steps that move many children run between DisableAlign and
// EnableAlign. Sums are done in Int64 or with the Sat helpers, so that extreme coordinates do not
// wrap.
PM_CLASS_IMPL(TPadding)

namespace {

// True when a is docked ahead of b. Top and left go from the smallest near edge up, bottom and
// right from the largest far edge down, so the outermost control gets the outer strip. Other
// alignments answer false, which leaves them in order of arrival.
bool InsertBefore(TControl* a, TControl* b, TAlign align) {
  switch (align) {
    case alTop:
      return a->Top() < b->Top();
    case alBottom:
      return a->BoundsRect().Bottom >= b->BoundsRect().Bottom;
    case alLeft:
      return a->Left() < b->Left();
    case alRight:
      return a->BoundsRect().Right >= b->BoundsRect().Right;
    default:
      return false;
  }
}

bool HasAnchor(TAnchors anchors, TAnchorKind kind) { return anchors & (1 << kind); }

// One axis of the anchor rules: both edges stretch, the far edge moves, none keeps the centre.
void AnchorAxis(bool nearEdge, bool farEdge, Int64 delta, Integer& pos, Integer& size) {
  // With a size of 100 and a delta of 30, both edges give a size of 130, the far edge alone moves
  // pos by 30, and no edge moves it by 15. The near edge alone changes nothing.
  if (nearEdge && farEdge)
    size = std::max(0, SatAdd(size, delta));
  else if (farEdge)
    pos = SatAdd(pos, delta);
  else if (!nearEdge)
    pos = SatAdd(pos, delta / 2);
}

TRect InflatedByMargins(TControl* c) {
  TRect r = c->BoundsRect();
  if (c->AlignWithMargins()) {
    TMargins* m = c->Margins();
    r = Rect(SatSub(r.Left, m->Left()), SatSub(r.Top, m->Top()), SatAdd(r.Right, m->Right()),
             SatAdd(r.Bottom, m->Bottom()));
  }
  return r;
}

}  // namespace

// --- Size checks ---

bool TControl::CanResize(Integer& width, Integer& height) {
  // The handler may alter the size as well as refuse it; without a handler every size is accepted.
  bool result = true;
  if (OnCanResize) OnCanResize(this, width, height, result);
  return result;
}

void TControl::ConstrainedResize(Integer& minWidth, Integer& minHeight, Integer& maxWidth, Integer& maxHeight) {
  if (OnConstrainedResize) OnConstrainedResize(this, minWidth, minHeight, maxWidth, maxHeight);
}

void TControl::CheckNewSize(Integer& width, Integer& height) {
  // Work is done on copies, so a refusal drops whatever the handler wrote and returns the current
  // size.
  Integer w = width, h = height;
  if (!CanResize(w, h)) {
    width = fWidth, height = fHeight;
    return;
  }
  // Auto-size replaces the requested size before the limits apply, so constraints have the last
  // word over content.
  if (fAutoSize) {
    Integer aw = w, ah = h;
    if (CanAutoSize(aw, ah)) w = aw, h = ah;
  }
  Integer minW = fConstraints->MinWidth(), minH = fConstraints->MinHeight();
  Integer maxW = fConstraints->MaxWidth(), maxH = fConstraints->MaxHeight();
  ConstrainedResize(minW, minH, maxW, maxH);
  // A maximum of 0 means no limit. The minimum is applied second and wins a conflict: with a
  // maximum of 30 and a minimum of 50, a width of 40 becomes 30, then 50.
  if (maxW > 0) w = std::min(w, maxW);
  if (maxH > 0) h = std::min(h, maxH);
  w = std::max(w, minW);
  h = std::max(h, minH);
  width = std::max(0, w), height = std::max(0, h);
}

// --- Auto-size ---

void TControl::SetAutoSize(bool value) {
  if (fAutoSize == value) return;
  fAutoSize = value;
  if (value) AdjustSize();
}

void TControl::AdjustSize() {
  if (fAutoSize && !(ComponentState() & (csLoading | csDestroying))) DoAutoSize();
}

void TControl::DoAutoSize() {
  Integer w = fWidth, h = fHeight;
  if (CanAutoSize(w, h)) SetBounds(fLeft, fTop, w, h);
}

bool TWinControl::CanAutoSize(Integer& width, Integer& height) {
  bool any = false;
  TRect extent;
  for (TControl* c : fControls) {
    if (!c->fVisible) continue;
    TRect r = InflatedByMargins(c);
    extent = any ? UnionRect(extent, r) : r;
    any = true;
  }
  // Without a visible child there is nothing to wrap, and the caller keeps its size.
  if (!any) return false;
  TRect client = GetClientRect(), inner;
  AdjustClientRect(inner);
  // What lies outside the children: non-client frame, padding, border and bevels.
  const Int64 extraW = Int64{fWidth} - client.Width() + (Int64{client.Right} - inner.Right);
  const Int64 extraH = Int64{fHeight} - client.Height() + (Int64{client.Bottom} - inner.Bottom);
  // An axis is fitted only where the control's own alignment leaves it free: a top-aligned control
  // fits its height alone. For example, width 200, client right 190 and inner right 185 give an
  // extra of 10 + 5; children reaching 120 then make it 135. The near inset is already part of the
  // children's coordinates.
  if (fAlign == alNone || fAlign == alLeft || fAlign == alRight) width = SatAdd(std::max(0, extent.Right), extraW);
  if (fAlign == alNone || fAlign == alTop || fAlign == alBottom) height = SatAdd(std::max(0, extent.Bottom), extraH);
  return true;
}

void TWinControl::DoAutoSize() {
  // A nested call returns at once, since the outer one is still moving children and measuring.
  if (fAutoSizing) return;
  DisableAlign();
  TScopeExit enable([&] { EnableAlign(); });
  // Cleared before EnableAlign: the realign it starts may size the control again.
  TValueRollback autoSizing(fAutoSizing, true);
  // Free children move toward the origin, so that the control wraps them tightly.
  bool any = false;
  TRect extent;
  for (TControl* c : fControls) {
    if (!c->fVisible || c->fAlign != alNone) continue;
    TRect r = InflatedByMargins(c);
    extent = any ? UnionRect(extent, r) : r;
    any = true;
  }
  TRect inner;
  AdjustClientRect(inner);
  // Only a positive gap is closed: with children starting at 20 and the inner area at 5, all free
  // ones move left by 15. Children already before the inner edge are not pushed back.
  Int64 dx = Int64{extent.Left} - inner.Left, dy = Int64{extent.Top} - inner.Top;
  if (any && (dx > 0 || dy > 0)) {
    dx = std::max<Int64>(dx, 0), dy = std::max<Int64>(dy, 0);
    for (TControl* c : std::vector<TControl*>(fControls))
      if (c->fVisible && c->fAlign == alNone)
        c->SetBounds(SatSub(c->fLeft, dx), SatSub(c->fTop, dy), c->fWidth, c->fHeight);
  }
  // Measuring comes after the move, so that CanAutoSize sees the children at their new places.
  TControl::DoAutoSize();
}

// --- Anchors ---

void TControl::UpdateAnchorRules() {
  // The base stays fixed while AnchorToParent places the control. Retaking it at each step would
  // lose the halves when centring: two growths of 1 would each move by 0, while one delta of 2
  // moves by 1.
  if (fAnchorMove) return;
  fAnchorBounds = BoundsRect();
  if (fParent) {
    TRect pr = fParent->GetClientRect();
    fAnchorParentSize = TSize{pr.Width(), pr.Height()};
  } else {
    // A zero size marks a missing base, which AnchorToParent tests for.
    fAnchorParentSize = TSize{};
  }
}

void TControl::AnchorToParent(const TSize& parentSize) {
  if (fAnchorParentSize.cx == 0 && fAnchorParentSize.cy == 0) {
    // The parent had no size yet when the rules were taken: they start from here.
    UpdateAnchorRules();
    return;
  }
  // The result starts from the stored base, not from the current bounds, so repeated resizes add
  // up no rounding. With left 10, width 80 and a parent going from 200 to 260, both side anchors
  // give width 140, the right one alone gives left 70.
  TRect r = fAnchorBounds;
  Integer left = r.Left, top = r.Top, width = r.Width(), height = r.Height();
  AnchorAxis(HasAnchor(fAnchors, akLeft), HasAnchor(fAnchors, akRight), Int64{parentSize.cx} - fAnchorParentSize.cx,
             left, width);
  AnchorAxis(HasAnchor(fAnchors, akTop), HasAnchor(fAnchors, akBottom), Int64{parentSize.cy} - fAnchorParentSize.cy,
             top, height);
  fAnchorMove = true;
  TScopeExit atEnd([&] { fAnchorMove = false; });
  SetBounds(left, top, width, height);
}

// --- Alignment ---

void TWinControl::AdjustClientRect(TRect& rect) {
  // The incoming value is overwritten, so callers may pass an empty rectangle.
  rect = GetClientRect();
  // Each bevel that is not bvNone adds the bevel width once. Border 2, two bevels of width 1 and a
  // left padding of 4 move the left edge in by 8.
  const Int64 inset =
      Int64{fBorderWidth} + (fBevelOuter != bvNone ? fBevelWidth : 0) + (fBevelInner != bvNone ? fBevelWidth : 0);
  rect = Rect(SatAdd(rect.Left, inset + fPadding->Left()), SatAdd(rect.Top, inset + fPadding->Top()),
              SatSub(rect.Right, inset + fPadding->Right()), SatSub(rect.Bottom, inset + fPadding->Bottom()));
}

void TWinControl::AlignControls(TControl* control, TRect& rect) {
  ++fAlignCount;
  std::vector<TControl*> list;
  for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient, alCustom}) {
    // The control that asked comes first among equals; the rest keep their z-order.
    list.clear();
    // The asking control joins only the pass of its own alignment, and the loop below skips it so
    // that it is not listed twice.
    if (control && control->fAlign == align && control->fVisible && control->fParent == this) list.push_back(control);
    for (TControl* c : fControls) {
      if (c == control || c->fAlign != align || !c->fVisible) continue;
      size_t j = 0;
      while (j < list.size() && !InsertBefore(c, list[j], align)) ++j;
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(j), c);
    }
    for (TControl* c : list) {
      Integer ml = 0, mt = 0, mr = 0, mb = 0;
      if (c->AlignWithMargins()) ml = c->fMargins->Left(), mt = c->fMargins->Top(), mr = c->fMargins->Right(),
                                 mb = c->fMargins->Bottom();
      // Taken anew for each child, because the strips before it have shrunk rect. A rect narrower
      // than the margins gives 0, not a negative size.
      const Integer w = std::max(0, SatSub(rect.Width(), Int64{ml} + mr));
      const Integer h = std::max(0, SatSub(rect.Height(), Int64{mt} + mb));
      const Integer left = SatAdd(rect.Left, ml), top = SatAdd(rect.Top, mt);
      // The far edge less the margin and the control's side.
      auto before = [](Integer edge, Integer margin, Integer side) { return SatSub(edge, Int64{margin} + side); };
      switch (align) {
        case alTop:
          c->SetBounds(left, top, w, c->fHeight);
          // Read back after SetBounds, since the control may not have accepted the height asked
          // for. A height of 30 with margins of 2 and 2 takes 34.
          rect.Top = SatAdd(rect.Top, Int64{c->fHeight} + mt + mb);
          break;
        case alBottom:
          // Two calls, because the position depends on the final height. With the bottom at 100
          // and no margins, a control of height 20 is put at 80; if its limits make it 30, the
          // second call puts it at 70.
          c->SetBounds(left, before(rect.Bottom, mb, c->fHeight), w, c->fHeight);
          // The height that constraints left is the one that counts.
          c->SetBounds(left, before(rect.Bottom, mb, c->fHeight), c->fWidth, c->fHeight);
          rect.Bottom = SatSub(rect.Bottom, Int64{c->fHeight} + mt + mb);
          break;
        case alLeft:
          c->SetBounds(left, top, c->fWidth, h);
          rect.Left = SatAdd(rect.Left, Int64{c->fWidth} + ml + mr);
          break;
        case alRight:
          c->SetBounds(before(rect.Right, mr, c->fWidth), top, c->fWidth, h);
          c->SetBounds(before(rect.Right, mr, c->fWidth), top, c->fWidth, c->fHeight);
          rect.Right = SatSub(rect.Right, Int64{c->fWidth} + ml + mr);
          break;
        case alClient:
          // rect is not reduced here, so several client-aligned children share the same area.
          c->SetBounds(left, top, w, h);
          break;
        default: {
          Integer l = c->fLeft, t = c->fTop, cw = c->fWidth, ch = c->fHeight;
          CustomAlignPosition(c, l, t, cw, ch, rect);
          c->SetBounds(l, t, cw, ch);
          break;
        }
      }
      // Strips that take more than there is leave an empty area, never an inverted one, for the
      // children that follow.
      if (rect.Right < rect.Left) rect.Right = rect.Left;
      if (rect.Bottom < rect.Top) rect.Bottom = rect.Top;
    }
  }
  // Free children keep their distances to the anchored edges.
  TRect client = GetClientRect();
  // Anchors measure against the whole client area, not the rest left by docking. The loop runs
  // over a copy, so a change to fControls during a move does not break the iteration.
  for (TControl* c : std::vector<TControl*>(fControls))
    if (c->fAlign == alNone && c->fAnchors != kDefaultAnchors) c->AnchorToParent(TSize{client.Width(), client.Height()});
  if (fAutoSize && !(ComponentState() & csLoading)) DoAutoSize();
}

void TWinControl::SetBorderWidth(Integer value) {
  if (fBorderWidth == value) return;
  // A negative width is stored as 0.
  fBorderWidth = std::max(0, value);
  Realign();
  Invalidate();
}

void TWinControl::SetBevelInner(TBevelCut value) {
  if (fBevelInner == value) return;
  fBevelInner = value;
  Realign();
  Invalidate();
}

void TWinControl::SetBevelOuter(TBevelCut value) {
  if (fBevelOuter == value) return;
  fBevelOuter = value;
  Realign();
  Invalidate();
}

void TWinControl::SetBevelWidth(Integer value) {
  if (fBevelWidth == value) return;
  // The width stays at least 1; a bevel is removed through bvNone instead.
  fBevelWidth = std::max(1, value);
  Realign();
  Invalidate();
}

// --- Scaling ---

void TControl::ChangeScale(Integer M, Integer D) {
  if (M == D || D == 0) return;
  Integer x = MulDiv(fLeft, M, D), y = MulDiv(fTop, M, D);
  // The far edge is scaled and the size taken from the difference, so controls that touch still
  // touch. At 4/3, left 5 and width 5 become left 7 and right 13, hence width 6; scaling the width
  // by itself would give 7 and overlap a neighbour at 13.
  Integer w = (fControlStyle & csFixedWidth) ? fWidth : SatSub(MulDiv(SatAdd(fLeft, fWidth), M, D), x);
  Integer h = (fControlStyle & csFixedHeight) ? fHeight : SatSub(MulDiv(SatAdd(fTop, fHeight), M, D), y);
  {
    // The limits change together, without a resize for each of them.
    TNotifyEvent saved = fConstraints->OnChange;
    fConstraints->OnChange = TNotifyEvent();
    auto scale = [&](Integer v) { return MulDiv(v, M, D); };
    Integer minW = scale(fConstraints->MinWidth()), minH = scale(fConstraints->MinHeight());
    Integer maxW = scale(fConstraints->MaxWidth()), maxH = scale(fConstraints->MaxHeight());
    // The minimums are cleared first, so that a scaled-down maximum is never set against an old,
    // larger minimum. All four values were read and scaled before this.
    fConstraints->SetMinWidth(0), fConstraints->SetMinHeight(0);
    fConstraints->SetMaxWidth(maxW), fConstraints->SetMaxHeight(maxH);
    fConstraints->SetMinWidth(minW), fConstraints->SetMinHeight(minH);
    fConstraints->OnChange = saved;
    TNotifyEvent savedMargins = fMargins->OnChange;
    fMargins->OnChange = TNotifyEvent();
    fMargins->SetLeft(scale(fMargins->Left())), fMargins->SetTop(scale(fMargins->Top()));
    fMargins->SetRight(scale(fMargins->Right())), fMargins->SetBottom(scale(fMargins->Bottom()));
    fMargins->OnChange = savedMargins;
  }
  if (!fParentFont) fFont->SetHeight(MulDiv(fFont->Height(), M, D));
  // Comes last, so that the scaled size meets the scaled limits and not the old ones.
  SetBounds(x, y, w, h);
}

void TControl::ScaleBy(Integer M, Integer D) {
  // Anchors are at their default for the length of the scaling and restored on leaving, even by an
  // exception.
  TValueRollback anchors(fAnchors, kDefaultAnchors);
  ChangeScale(M, D);
}

void TWinControl::ChangeScale(Integer M, Integer D) {
  if (M == D || D == 0) return;
  DisableAlign();
  TScopeExit enable([&] { EnableAlign(); });
  for (TControl* c : std::vector<TControl*>(fControls)) {
    // The parent scales too: the child's anchors keep to its scaled size.
    TSize parentSize = c->fAnchorParentSize;
    c->ChangeScale(M, D);
    // The base is rewritten after the child has scaled. A parent size of 200 at 3/2 is stored as
    // 300, so once the parent reaches 300 the delta is 0 and the child stays put.
    c->fAnchorBounds = c->BoundsRect();
    c->fAnchorParentSize = TSize{MulDiv(parentSize.cx, M, D), MulDiv(parentSize.cy, M, D)};
  }
  {
    TValueRollback quiet(fPadding->OnChange, TNotifyEvent());
    fPadding->SetLeft(MulDiv(fPadding->Left(), M, D)), fPadding->SetTop(MulDiv(fPadding->Top(), M, D));
    fPadding->SetRight(MulDiv(fPadding->Right(), M, D)), fPadding->SetBottom(MulDiv(fPadding->Bottom(), M, D));
  }
  TControl::ChangeScale(M, D);
  // Only a scale that went through asks for the realign.
  fControlState |= csAlignmentNeeded;
}
