/*
 * Implements the drag of a splitter bar as a small state machine kept in fControl, which is null
 * outside a drag. A left press picks the neighbouring control, works out the largest size it may
 * take and, for the line styles, gets a DC on the parent. Moves turn the mouse offset into a
 * candidate size, which either goes to the control at once or shifts an inverted line. Release,
 * removal of the control and destruction of the splitter all end in the same cleanup.
 */
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/gfx/Gdi.h"

PM_CLASS_IMPL(TSplitter)

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner) {
  // Capture keeps mouse moves coming once the pointer leaves a bar only 3 pixels wide.
  fControlStyle |= csCaptureMouse;
  fAlign = alLeft;
  fColor = clBtnFace;
  SetCursor(crHSplit);
  SetBounds(fLeft, fTop, 3, 100);
}

void TSplitter::BeforeDestruction() {
  StopSizing();
  inherited::BeforeDestruction();
}

void TSplitter::SetBeveled(bool value) {
  if (fBeveled == value) return;
  fBeveled = value;
  Invalidate();
}

// Probes the pixel just outside the bar on the side its Align points to: an alLeft bar at Left 100
// tests x = 99, which lies in a neighbour spanning 0 to 100. Invisible and disabled controls are
// passed over.
TControl* TSplitter::FindResizeControl() const {
  if (!fParent) return nullptr;
  TPoint p{fLeft, fTop};
  switch (fAlign) {
    case alLeft: p.X = SatSub(p.X, 1); break;
    case alRight: p.X = SatAdd(p.X, fWidth); break;
    case alTop: p.Y = SatSub(p.Y, 1); break;
    case alBottom: p.Y = SatAdd(p.Y, fHeight); break;
    default: return nullptr;
  }
  for (Integer i = 0; i < fParent->ControlCount(); ++i) {
    TControl* c = fParent->Controls(i);
    if (c == this || !c->Visible() || !c->Enabled()) continue;
    TRect r = c->BoundsRect();
    // A control shrunk to nothing is still found, so it can be pulled open again.
    const bool before = fAlign == alLeft || fAlign == alTop;
    if (r.Width() == 0) before ? r.Left = SatSub(r.Left, 1) : r.Right = SatAdd(r.Right, 1);
    if (r.Height() == 0) before ? r.Top = SatSub(r.Top, 1) : r.Bottom = SatAdd(r.Bottom, 1);
    if (r.Contains(p)) return c;
  }
  return nullptr;
}

bool TSplitter::CanResize(Integer& newSize) {
  bool accept = true;
  if (OnCanResize) OnCanResize(this, newSize, accept);
  return accept;
}

// Sizes count from the press: with fOldSize 100, a move of 20 gives 120 for alLeft and 80 for
// alRight. The handler sees the size before MinSize applies, so a small answer from it also snaps
// to 0 or stops at MinSize. An unchanged size returns false, which spares a redraw.
bool TSplitter::CalcNewSize(Integer x, Integer y, Integer& newSize) {
  const Int64 s = Vertical() ? Int64{x} - fDownPos.X : Int64{y} - fDownPos.Y;
  newSize = fAlign == alLeft || fAlign == alTop ? SatAdd(fOldSize, s) : SatSub(fOldSize, s);
  if (newSize > fMaxSize) newSize = fMaxSize;
  if (newSize < 0) newSize = 0;
  if (!CanResize(newSize)) return false;
  if (newSize < fMinSize) newSize = fAutoSnap ? 0 : fMinSize;
  return newSize != fNewSize;
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  inherited::MouseDown(button, shift, x, y);
  if (button != mbLeft || fControl) return;
  fControl = FindResizeControl();
  if (!fControl) return;
  // Lets Notification end the drag if the control is freed before the button is released.
  fControl->FreeNotification(this);
  fDownPos = {x, y};
  // The room the parent leaves: its client size less every control aligned on this axis
  // and MinSize for the rest.
  Int64 room = Int64{Vertical() ? fParent->ClientWidth() : fParent->ClientHeight()} - fMinSize;
  for (Integer i = 0; i < fParent->ControlCount(); ++i) {
    TControl* c = fParent->Controls(i);
    if (!c->Visible()) continue;
    const bool sameAxis = Vertical() ? c->Align() == alLeft || c->Align() == alRight
                                     : c->Align() == alTop || c->Align() == alBottom;
    if (sameAxis) room -= SizeOf(c);
  }
  // The loop also subtracted an aligned control's own size, so it is added back. Client width 400,
  // MinSize 30, control 100 and bar 3 leave 267, hence a maximum of 367.
  fMaxSize = std::max(0, SatAdd(room, SizeOf(fControl)));
  fOldSize = fNewSize = SizeOf(fControl);
  if (fResizeStyle == rsLine || fResizeStyle == rsPattern) {
    fLineDC = GetDC(fParent->Handle());
    if (fResizeStyle == rsPattern) {
      fBrush = CreatePatternBrush(AllocPatternBitmap(clBlack, clWhite));
      SelectObject(fLineDC, fBrush);
    }
    fLinePos = Vertical() ? fLeft : fTop;
    DrawLine();
  }
}

void TSplitter::MouseMove(TShiftState shift, Integer x, Integer y) {
  inherited::MouseMove(shift, x, y);
  if (fCursor == crHSplit || fCursor == crVSplit) SetCursor(Vertical() ? crHSplit : crVSplit);
  Integer newSize;
  if (!fControl || !CalcNewSize(x, y, newSize)) return;
  const Integer step = newSize - fNewSize;
  fNewSize = newSize;
  if (fResizeStyle == rsUpdate) {
    UpdateControlSize();
  } else if (fLineDC) {
    // Erase at the old position, move, then draw again; changing fLinePos while the line shows
    // would leave it on screen. For alRight and alBottom a growing control moves the line
    // backwards, hence the negated step.
    DrawLine();
    fLinePos = SatAdd(fLinePos, fAlign == alLeft || fAlign == alTop ? step : -step);
    DrawLine();
  }
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  inherited::MouseUp(button, shift, x, y);
  if (!fControl) return;
  // The line goes before the resize, because inverting pixels that were repainted meanwhile would
  // leave a trace.
  if (fLineVisible) DrawLine();
  UpdateControlSize();
  StopSizing();
}

void TSplitter::DrawLine() {
  if (!fLineDC) return;
  fLineVisible = !fLineVisible;
  // Inverting twice restores the pixels, so the line needs no saved background.
  const Cardinal rop = fResizeStyle == rsPattern ? PATINVERT : DSTINVERT;
  if (Vertical())
    PatBlt(fLineDC, fLinePos, fTop, fWidth, fHeight, rop);
  else
    PatBlt(fLineDC, fLeft, fLinePos, fWidth, fHeight, rop);
}

void TSplitter::UpdateControlSize() {
  if (!fControl || fNewSize == fOldSize) return;
  TControl* c = fControl;
  switch (fAlign) {
    case alLeft: c->SetWidth(fNewSize); break;
    case alTop: c->SetHeight(fNewSize); break;
    // The far edge stays put: Left 300 and width 100 become Left 280 at width 120.
    case alRight:
      fParent->DisableAlign();
      c->SetBounds(SatAdd(c->Left(), Int64{c->Width()} - fNewSize), c->Top(), fNewSize, c->Height());
      fParent->EnableAlign();
      break;
    case alBottom:
      fParent->DisableAlign();
      c->SetBounds(c->Left(), SatAdd(c->Top(), Int64{c->Height()} - fNewSize), c->Width(), fNewSize);
      fParent->EnableAlign();
      break;
    default: break;
  }
  // Under rsUpdate the bar travels with the control and mouse positions are relative to the bar,
  // so the base size must advance too. It also keeps the release from firing OnMoved again for the
  // same size.
  fOldSize = fNewSize;
  if (OnMoved) OnMoved(this);
}

// Can be called with no drag running. The line must be erased while fLineDC is still held, since
// DrawLine does nothing without it.
void TSplitter::StopSizing() {
  if (fLineVisible) DrawLine();
  if (fLineDC) {
    ReleaseDC(fParent ? fParent->Handle() : 0, fLineDC);
    fLineDC = 0;
  }
  if (fBrush) {
    DeleteObject(fBrush);
    fBrush = 0;
  }
  if (fControl) fControl->RemoveFreeNotification(this);
  fControl = nullptr;
}

void TSplitter::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component == fControl) StopSizing();
}

void TSplitter::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetColor(fColor);
  c->FillRect(Rect(0, 0, fWidth, fHeight));
  if (fBeveled) {
    auto line = [&](TColor color, Integer x1, Integer y1, Integer x2, Integer y2) {
      c->Pen()->SetColor(color);
      c->MoveTo(x1, y1);
      c->LineTo(x2, y2);
    };
    if (Vertical()) {
      line(clBtnHighlight, 0, 0, 0, fHeight);
      // LineTo leaves out its end point, so ending at fHeight still paints the last row.
      line(clBtnShadow, fWidth - 1, 0, fWidth - 1, fHeight);
    } else {
      line(clBtnHighlight, 0, 0, fWidth, 0);
      line(clBtnShadow, 0, fHeight - 1, fWidth, fHeight - 1);
    }
  }
  if (OnPaint) OnPaint(this);
}
