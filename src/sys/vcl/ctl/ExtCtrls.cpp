/*
 * Drives a timer through a window of its own and draws, lays out and scrolls panels, bevels,
 * images, radio groups and scroll boxes. Setters here mostly store a value and then repaint,
 * recreate the window or restart the timer. In a radio group, a change of the item list rebuilds
 * and arranges the buttons, and a button's click comes back through ButtonClick to set the index.
 * In a scrolling control, alignment and size changes recompute the ranges, a range corrects the
 * position, and a changed position moves the children. Flags such as fUpdating and fUpdatingBars
 * cut these loops where a step would call itself again. InitializeExtCtrls registers the classes,
 * message handlers and published properties, and FinalizeExtCtrls takes them back.
 */
#include "sys/vcl/ctl/ExtCtrls.h"

#include <algorithm>

#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/gfx/DrawText.h"

PM_CLASS_IMPL(EOutOfResources)
PM_CLASS_IMPL(TTimer)
PM_CLASS_IMPL(TCustomPanel)
PM_CLASS_IMPL(TPanel)
PM_CLASS_IMPL(TBevel)
PM_CLASS_IMPL(TImage)
PM_CLASS_IMPL(TGroupButton)
PM_CLASS_IMPL(TCustomRadioGroup)
PM_CLASS_IMPL(TRadioGroup)
PM_CLASS_IMPL(TControlScrollBar)
PM_CLASS_IMPL(TScrollingWinControl)
PM_CLASS_IMPL(TScrollBox)

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

// Until the window exists here, the setters only store their values, because UpdateTimer returns
// at once without a handle.
void TTimer::AfterConstruction() {
  inherited::AfterConstruction();
  fWindowHandle = AllocateHWnd(TWndMethod(this, &TTimer::WndProc));
}

// Order matters: with fEnabled false, UpdateTimer kills the running timer while its window still
// exists. The handle is then zeroed, so a later setter call finds nothing to restart.
void TTimer::BeforeDestruction() {
  fEnabled = false;
  UpdateTimer();
  if (fWindowHandle) DeallocateHWnd(fWindowHandle);
  fWindowHandle = 0;
  inherited::BeforeDestruction();
}

// Kills timer 1 and starts it again only with a nonzero interval, fEnabled and a handler, so a
// change begins a new full interval. If Interval goes from 1000 to 500 after 900 ms, the next tick
// comes 500 ms after the change, not at once. SetTimer answers 0 on failure, which becomes an
// exception; the new property value is already stored by then.
void TTimer::UpdateTimer() {
  if (!fWindowHandle) return;
  KillTimer(fWindowHandle, 1);
  if (fInterval != 0 && fEnabled && fOnTimer)
    if (SetTimer(fWindowHandle, 1, fInterval, nullptr) == 0) throw EOutOfResources(u"Not enough timers available");
}

void TTimer::SetEnabled(bool value) {
  if (value == fEnabled) return;
  fEnabled = value;
  UpdateTimer();
}

void TTimer::SetInterval(Cardinal value) {
  if (value == fInterval) return;
  fInterval = value;
  UpdateTimer();
}

// There is no test for an equal value here, so assigning the same handler again also restarts the
// interval.
void TTimer::SetOnTimer(TNotifyEvent value) {
  fOnTimer = value;
  UpdateTimer();
}

// The state is tested again because KillTimer does not remove a WM_TIMER that is already in the
// queue; such a late tick must not reach the handler.
void TTimer::Timer() {
  if (fEnabled && fOnTimer) fOnTimer(this);
}

void TTimer::WndProc(TMessage& msg) {
  if (msg.Msg == WM_TIMER) {
    Timer();
    return;
  }
  msg.Result = DefWindowProc(fWindowHandle, msg.Msg, msg.WParam, msg.LParam);
}

// --- Panels ---

void BevelColors(TBevelCut cut, TColor& topColor, TColor& bottomColor) {
  // Only bvLowered puts the shadow on top; the other cuts, bvSpace included, get the raised pair.
  // Callers leave out bvNone themselves.
  topColor = cut == bvLowered ? clBtnShadow : clBtnHighlight;
  bottomColor = cut == bvLowered ? clBtnHighlight : clBtnShadow;
}

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
  // Assigned, not or-ed in, so the styles set by the base constructors are replaced; a flag that
  // the panel needs must stand in this list.
  fControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csOpaque | csDoubleClicks |
                  csReplicatable | csParentBackground;
  fBevelOuter = bvRaised;
  fColor = clBtnFace;
  fParentColor = false;
  SetBounds(fLeft, fTop, 185, 41);
}

// The trailing action runs only on a real change, so setting the same value again neither repaints
// nor recreates the window.
#define PM_PANEL_SETTER(Name, field, after)                      \
  void TCustomPanel::Set##Name(decltype(field) value) {          \
    if (field == value) return;                                  \
    field = value;                                               \
    after;                                                       \
  }
// The first three properties affect only what Paint draws. The other four shape the frame, which
// CreateParams and WM_NCCALCSIZE work out for the window, so they need a new one.
PM_PANEL_SETTER(Alignment, fAlignment, Invalidate())
PM_PANEL_SETTER(VerticalAlignment, fVerticalAlignment, Invalidate())
PM_PANEL_SETTER(ShowCaption, fShowCaption, Invalidate())
PM_PANEL_SETTER(BevelKind, fBevelKind, RecreateWnd())
PM_PANEL_SETTER(BevelEdges, fBevelEdges, RecreateWnd())
PM_PANEL_SETTER(BorderStyle, fBorderStyle, RecreateWnd())
PM_PANEL_SETTER(Ctl3D, fCtl3D, RecreateWnd())
#undef PM_PANEL_SETTER

void TCustomPanel::SetParentBackground(bool value) {
  // The value lives as a bit in fControlStyle, not in a field of its own.
  if (ParentBackground() == value) return;
  if (value)
    fControlStyle |= csParentBackground;
  else
    fControlStyle &= ~csParentBackground;
  Invalidate();
}

void TCustomPanel::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  // A single border is a sunken client edge with Ctl3D and a thin line without it; only one of the
  // two styles is added.
  if (fBorderStyle == bsSingle) {
    if (fCtl3D)
      params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      params.Style |= WS_BORDER;
  }
  // Without these class styles a change of size does not by itself invalidate the whole client
  // area.
  params.WindowClassStyle &= ~(CS_HREDRAW | CS_VREDRAW);
}

// Works from the outside in: each Frame3D draws its ring and shrinks rect by the ring's width, so
// the next step starts inside it. For a client of 185 by 41 with a raised outer bevel of width 1,
// a border width of 3 and no inner bevel, the fill and the caption get (4, 4) to (181, 37).
void TCustomPanel::Paint() {
  TCanvas* c = Canvas();
  TRect rect = GetClientRect();
  TColor top, bottom;
  if (fBevelOuter != bvNone) {
    BevelColors(fBevelOuter, top, bottom);
    Frame3D(c, rect, top, bottom, fBevelWidth);
  }
  if (fBorderWidth > 0) Frame3D(c, rect, fColor, fColor, fBorderWidth);
  if (fBevelInner != bvNone) {
    BevelColors(fBevelInner, top, bottom);
    Frame3D(c, rect, top, bottom, fBevelWidth);
  }
  c->Brush()->SetColor(fColor);
  c->Brush()->SetStyle(bsSolid);
  c->FillRect(rect);
  String caption = Caption();
  if (!fShowCaption || caption.empty()) return;
  // Both tables are indexed by the enum values, so their order must follow the enums: left, right,
  // center and top, bottom, center.
  static constexpr TTextFormats kAlign[] = {tfLeft, tfRight, tfCenter};
  static constexpr TTextFormats kVertical[] = {tfTop, tfBottom, tfVerticalCenter};
  // A clear brush keeps the text output from painting its own background over the fill.
  c->Brush()->SetStyle(bsClear);
  c->Font()->Assign(Font());
  c->TextRect(rect, caption, TextFormat({tfExpandTabs, tfSingleLine, kAlign[fAlignment], kVertical[fVerticalAlignment]}));
}

// The thickness in pixels of one bevelled edge: 0 for none, 1 for flat, 2 for the tiled and soft
// kinds. WMNCCalcSize reserves this much and WMNCPaint draws only when it is not 0.
Integer TCustomPanel::BevelEdgeSize() const { return fBevelKind == bkNone ? 0 : fBevelKind == bkFlat ? 1 : 2; }

// On entry the rectangle is the window's, and the inherited handler turns it into the client area,
// so the origin must be read first. fBevelRect keeps the area before the edges are cut off,
// relative to the window. For a window at x = 100 with a 2-pixel border, the inherited left is 102
// and fBevelRect.Left becomes 2; a 2-pixel left edge then moves the client to 104.
void TCustomPanel::WMNCCalcSize(TMessage& msg) {
  auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(msg.LParam);
  const TPoint origin = p ? TPoint{p->rgrc[0].Left, p->rgrc[0].Top} : TPoint{};
  VCL_INHERITED(msg);
  const Integer size = BevelEdgeSize();
  if (!p || !size) return;
  TRect& c = p->rgrc[0];
  fBevelRect = c;
  // Widened before the minus, since the lowest Integer has no positive counterpart.
  fBevelRect.Offset(-Int64{origin.X}, -Int64{origin.Y});
  // The edge bits line up with the frame-edge flags: left, top, right, bottom.
  if (fBevelEdges & (1 << beLeft)) c.Left = SatAdd(c.Left, size);
  if (fBevelEdges & (1 << beTop)) c.Top = SatAdd(c.Top, size);
  if (fBevelEdges & (1 << beRight)) c.Right = SatSub(c.Right, size);
  if (fBevelEdges & (1 << beBottom)) c.Bottom = SatSub(c.Bottom, size);
  // In a tiny window the edges could cross: from 0 to 3 with two 2-pixel edges gives left 2 and
  // right 1. The right side is then lifted to 2, so the client is empty and not negative.
  c.Right = std::max(c.Left, c.Right);
  c.Bottom = std::max(c.Top, c.Bottom);
}

// The inherited handler paints its part of the frame first. The window DC has its origin at the
// window's top left corner, which is why fBevelRect is kept relative to it.
void TCustomPanel::WMNCPaint(TMessage& msg) {
  VCL_INHERITED(msg);
  if (!BevelEdgeSize() || !fBevelEdges) return;
  HDC dc = GetWindowDC(Handle());
  TRect r = fBevelRect;
  const UINT sides = fBevelEdges & BF_RECT;
  if (fBevelKind == bkFlat)
    DrawEdge(dc, r, BDR_SUNKENOUTER, sides | BF_FLAT);
  else
    DrawEdge(dc, r, EDGE_ETCHED, sides | (fBevelKind == bkSoft ? BF_SOFT : 0));
  ReleaseDC(Handle(), dc);
}

// The caption is drawn by Paint, so a new text shows only after a repaint.
void TCustomPanel::CMTextChanged(TMessage& msg) {
  VCL_INHERITED(msg);
  Invalidate();
}

// --- Bevels ---

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {
  fControlStyle |= csReplicatable;
  SetBounds(fLeft, fTop, 50, 50);
}

void TBevel::SetShape(TBevelShape value) {
  if (fShape == value) return;
  fShape = value;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle value) {
  if (fStyle == value) return;
  fStyle = value;
  Invalidate();
}

void TBevel::Paint() {
  TCanvas* c = Canvas();
  // color1 is for the upper and left side, color2 for the lower and right one; lowered puts the
  // shadow first.
  TColor color1 = fStyle == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor color2 = fStyle == bsLowered ? clBtnHighlight : clBtnShadow;
  const Integer w = fWidth, h = fHeight;
  // The lambda captures the colors by reference, so the bsFrame case can change them between two
  // calls. The second line starts at the top right corner, the end point that the first leaves
  // undrawn.
  auto bevelRect = [&](TRect r) {
    c->Pen()->SetColor(color1);
    c->Polyline({{r.Left, r.Bottom}, {r.Left, r.Top}, {r.Right, r.Top}});
    c->Pen()->SetColor(color2);
    c->Polyline({{r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}});
  };
  // LineTo leaves out the end pixel, so a line to w covers the columns 0 to w - 1.
  auto bevelLine = [&](TColor color, Integer x1, Integer y1, Integer x2, Integer y2) {
    c->Pen()->SetColor(color);
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
  };
  c->Pen()->SetWidth(1);
  switch (fShape) {
    case bsBox:
      bevelRect(Rect(0, 0, w - 1, h - 1));
      break;
    // Two one-colored rectangles, one pixel apart, make the etched frame. At 50 by 50, color2
    // draws (1, 1) to (49, 49) and then the original color1 draws (0, 0) to (48, 48) over it. The
    // original color is saved because both variables are overwritten.
    case bsFrame: {
      const TColor first = color1;
      color1 = color2;
      bevelRect(Rect(1, 1, w - 1, h - 1));
      color1 = color2 = first;
      bevelRect(Rect(0, 0, w - 2, h - 2));
      break;
    }
    case bsTopLine:
      bevelLine(color1, 0, 0, w, 0);
      bevelLine(color2, 0, 1, w, 1);
      break;
    case bsBottomLine:
      bevelLine(color1, 0, h - 2, w, h - 2);
      bevelLine(color2, 0, h - 1, w, h - 1);
      break;
    case bsLeftLine:
      bevelLine(color1, 0, 0, 0, h);
      bevelLine(color2, 1, 0, 1, h);
      break;
    case bsRightLine:
      bevelLine(color1, w - 2, 0, w - 2, h);
      bevelLine(color2, w - 1, 0, w - 1, h);
      break;
    // Takes up its place in the layout but draws nothing.
    case bsSpacer:
      break;
  }
}

// --- Images ---

TImage::TImage(TComponent* owner) : TGraphicControl(owner), fPicture(New<TPicture>()) {
  fControlStyle |= csReplicatable;
  // From here on each change that the picture reports reaches PictureChanged, which adapts the
  // size and repaints.
  fPicture->OnChange = TNotifyEvent(this, &TImage::PictureChanged);
  SetBounds(fLeft, fTop, 105, 105);
}

TImage::~TImage() { FreeObj(fPicture); }

#define PM_IMAGE_SETTER(Name, field)                  \
  void TImage::Set##Name(bool value) {                \
    if (field == value) return;                       \
    field = value;                                    \
    Invalidate();                                     \
  }
PM_IMAGE_SETTER(Stretch, fStretch)
PM_IMAGE_SETTER(Center, fCenter)
PM_IMAGE_SETTER(Proportional, fProportional)
#undef PM_IMAGE_SETTER

void TImage::SetTransparent(bool value) {
  if (fTransparent == value) return;
  fTransparent = value;
  // The present graphic gets the value at once; the stored flag serves for graphics that come
  // later, through PictureChanged.
  if (TGraphic* g = fPicture->Graphic()) g->SetTransparent(value);
  Invalidate();
}

// Only a true flag is passed on, so a new graphic that is transparent by itself stays so when
// fTransparent is false. AdjustSize comes before the repaint so that an automatic size can follow
// the new picture.
void TImage::PictureChanged(TObject*) {
  if (TGraphic* g = fPicture->Graphic(); g && fTransparent) g->SetTransparent(true);
  AdjustSize();
  Invalidate();
}

// Refuses for an empty picture, so that the control keeps its size and does not shrink to nothing.
bool TImage::CanAutoSize(Integer& width, Integer& height) {
  if (fPicture->Width() <= 0 || fPicture->Height() <= 0) return false;
  width = fPicture->Width();
  height = fPicture->Height();
  return true;
}

// Without Stretch or Proportional the picture keeps its own size. Proportional alone only shrinks
// one that is too large, Stretch alone fills the client, and both together scale up or down with
// the aspect kept. A 200 by 100 picture in a 105 by 105 client compares 10500 with 21000, so the
// width decides: 105 wide, 105 * 100 / 200 = 52 high. The products are 64-bit because two large
// sides would overflow an Integer.
TRect TImage::DestRect() {
  Integer w = fPicture->Width(), h = fPicture->Height();
  const Integer cw = ClientWidth(), ch = ClientHeight();
  if (fStretch || (fProportional && (w > cw || h > ch))) {
    if (fProportional && w > 0 && h > 0) {
      // Keeps the aspect: the side that fits the client decides.
      if (static_cast<Int64>(cw) * h > static_cast<Int64>(ch) * w) {
        w = static_cast<Integer>(static_cast<Int64>(ch) * w / h);
        h = ch;
      } else {
        h = static_cast<Integer>(static_cast<Int64>(cw) * h / w);
        w = cw;
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  TRect r = Bounds(0, 0, w, h);
  // The offset may be negative: a picture 205 wide in a client of 105 moves by -50, so its middle
  // part shows. The 52-pixel height above gives 26.
  if (fCenter) r.Offset((cw - w) / 2, (ch - h) / 2);
  return r;
}

void TImage::Paint() {
  if (TGraphic* g = fPicture->Graphic()) g->Draw(Canvas(), DestRect());
}

// --- Radio groups ---

void TGroupButton::Click() {
  // A click that leads back to this button while the first is still running is dropped. The scope
  // exit clears the flag even when a handler throws.
  if (fInClick) return;
  fInClick = true;
  TScopeExit atEnd([&] { fInClick = false; });
  auto* group = dynamic_cast<TCustomRadioGroup*>(Parent());
  if (group && (Checked() || group->CanModify())) inherited::Click();
  if (group) group->ButtonClick(this);
}

// The group sees the key after the button and may change it, as it is passed by reference.
// Backspace (8) and space (32) are set to 0 when the group refuses changes.
void TGroupButton::KeyPress(Char& key) {
  inherited::KeyPress(key);
  auto* group = dynamic_cast<TCustomRadioGroup*>(Parent());
  if (!group) return;
  group->KeyPress(key);
  if ((key == 8 || key == 32) && !group->CanModify()) key = 0;
}

void TGroupButton::CNCommand(TMessage& msg) {
  auto* group = dynamic_cast<TCustomRadioGroup*>(Parent());
  // Returning before the inherited handler keeps the notification from the base button, so a group
  // that refuses changes does not have its choice altered by a click.
  if (group && !group->CanModify()) return;
  VCL_INHERITED(msg);
}

void TGroupButton::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CN_COMMAND, TGroupButton::CNCommand)});
}

TCustomRadioGroup::TCustomRadioGroup(TComponent* owner) : TCustomGroupBox(owner), fItems(New<TStringList>()) {
  // Leaves out csAcceptsControls, unlike the panel: the group makes its own buttons from its
  // items.
  fControlStyle = csSetCaption | csDoubleClicks | csParentBackground;
  fItems->OnChange = TNotifyEvent(this, &TCustomRadioGroup::ItemsChanged);
}

TCustomRadioGroup::~TCustomRadioGroup() {
  // Unhooked first, so that nothing the list does while it is being freed can call ItemsChanged on
  // a group that is being destroyed.
  fItems->OnChange = TNotifyEvent();
  FreeObj(fItems);
}

// While loading, the raw value is only stored, since the buttons may not exist yet; Loaded applies
// it. Later it is clamped to -1 (none) up to the last button: with three buttons, 7 becomes 2 and
// -5 becomes -1.
void TCustomRadioGroup::SetItemIndex(Integer value) {
  if (ComponentState() & csLoading) {
    fItemIndex = value;
    return;
  }
  value = std::clamp(value, -1, ButtonCount() - 1);
  if (fItemIndex == value) return;
  if (fItemIndex >= 0 && fItemIndex < ButtonCount()) fButtons[fItemIndex]->SetChecked(false);
  fItemIndex = value;
  if (fItemIndex >= 0) {
    // Checking a button from code may come back as a click; under fUpdating ButtonClick ignores
    // it, so this step does not run OnChange.
    fUpdating = true;
    fButtons[fItemIndex]->SetChecked(true);
    fUpdating = false;
  }
}

void TCustomRadioGroup::SetColumns(Integer value) {
  // At least one column also keeps the divisions in ArrangeButtons from dividing by zero.
  value = std::clamp(value, 1, 16);
  if (fColumns == value) return;
  fColumns = value;
  ArrangeButtons();
  Invalidate();
}

void TCustomRadioGroup::Change() {
  if (OnChange) OnChange(this);
}

// The index is set before Change and Click, so handlers read the new choice. Nothing compares it
// with the old one: a click on the chosen button runs both again.
void TCustomRadioGroup::ButtonClick(TGroupButton* button) {
  if (fUpdating) return;
  auto it = std::find(fButtons.begin(), fButtons.end(), button);
  fItemIndex = it == fButtons.end() ? -1 : static_cast<Integer>(it - fButtons.begin());
  Change();
  Click();
}

void TCustomRadioGroup::ItemsChanged(TObject*) {
  if (ComponentState() & csLoading) return;
  // Keeps the index inside a shortened list: index 4 with two items left becomes 1, and an empty
  // list gives -1.
  if (fItemIndex >= fItems->Count()) fItemIndex = fItems->Count() - 1;
  UpdateButtons();
}

// Builds the buttons that ItemsChanged skipped during loading. The index is reset to -1 before it
// is set again, else SetItemIndex would see an equal value and return before checking the button.
// It also clamps the raw value here, which needs csLoading to be gone after the inherited call.
void TCustomRadioGroup::Loaded() {
  inherited::Loaded();
  UpdateButtons();
  Integer index = fItemIndex;
  fItemIndex = -1;
  SetItemIndex(index);
}

// Matches the buttons to the items by adding or freeing at the end only, so the others stay the
// same objects: from five items to three, the last two buttons go and the first three get new
// captions. The checks are set under fUpdating, so they do not count as clicks.
void TCustomRadioGroup::UpdateButtons() {
  const auto count = static_cast<size_t>(fItems->Count());
  while (fButtons.size() > count) {
    FreeObj(fButtons.back());
    fButtons.pop_back();
  }
  while (fButtons.size() < count) {
    auto* b = New<TGroupButton>(this);
    b->SetParent(this);
    fButtons.push_back(b);
  }
  fUpdating = true;
  for (size_t i = 0; i < count; ++i) {
    fButtons[i]->SetCaption(fItems->Strings(static_cast<Integer>(i)));
    fButtons[i]->SetChecked(static_cast<Integer>(i) == fItemIndex);
  }
  fUpdating = false;
  ArrangeButtons();
}

// Fills column by column. Five items in two columns need (5 + 1) / 2 = 3 rows, so button 3 is in
// column 3 / 3 = 1, row 3 % 3 = 0. In an area 180 wide a column gets (180 - 10) / 2 = 85 pixels,
// which puts that button at 8 + 85 = 93 from the left. The lower limits keep a very small group
// from giving negative sizes.
void TCustomRadioGroup::ArrangeButtons() {
  if (fButtons.empty()) return;
  TRect area;
  AdjustClientRect(area);
  const Integer count = ButtonCount();
  const Integer rows = (count + fColumns - 1) / fColumns;
  const Integer width = std::max(0, SatSub(area.Width(), 10) / fColumns);
  const Integer height = std::max(1, area.Height() / std::max(1, rows));
  for (Integer i = 0; i < count; ++i)
    fButtons[i]->SetBounds(SatAdd(area.Left, 8 + Int64{i / rows} * width), SatAdd(area.Top, Int64{i % rows} * height),
                           width, height);
}

void TCustomRadioGroup::SizeChanged() {
  inherited::SizeChanged();
  ArrangeButtons();
}

// --- Scroll boxes ---

Integer TControlScrollBar::ControlSize() const {
  return fKind == sbHorizontal ? fControl->ClientWidth() : fControl->ClientHeight();
}

bool TControlScrollBar::IsScrollBarVisible() const { return fVisible && fRange > ControlSize(); }

// A shorter range can leave the position past its end, so it is set again and clamped. With a
// client of 200 and position 100, a range cut from 300 to 250 gives position 50 and moves the
// content back by 50. The bars are updated here as well because SetPosition returns early when
// nothing moved.
void TControlScrollBar::SetRange(Integer value) {
  fRange = std::max(0, value);
  SetPosition(fPosition);
  fControl->UpdateWindowBars();
}

// The last position is the range less the client size, or 0 when the content fits. Children move
// against the position: from 0 to 30 shifts them by -30. The new position is stored before they
// move, so that UpdateScrollBars, if reached meanwhile, adds the offset that matches their places.
void TControlScrollBar::SetPosition(Integer value) {
  value = std::clamp(value, 0, std::max(0, SatSub(fRange, ControlSize())));
  if (value == fPosition) return;
  const Integer delta = fPosition - value;  // both within 0..fRange
  fPosition = value;
  if (fKind == sbHorizontal)
    fControl->ScrollContent(delta, 0);
  else
    fControl->ScrollContent(0, delta);
  fControl->UpdateWindowBars();
}

void TControlScrollBar::SetVisible(bool value) {
  fVisible = value;
  fControl->UpdateScrollBars();
  fControl->UpdateWindowBars();
}

TScrollingWinControl::TScrollingWinControl(TComponent* owner)
    : TWinControl(owner),
      fHorzScrollBar(New<TControlScrollBar>(this, sbHorizontal)),
      fVertScrollBar(New<TControlScrollBar>(this, sbVertical)) {
  fControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
}

TScrollingWinControl::~TScrollingWinControl() {
  FreeObj(fHorzScrollBar);
  FreeObj(fVertScrollBar);
}

// Switching off sets both ranges to 0, which also takes the positions to 0 and the content back to
// its origin. UpdateScrollBars then does nothing; when switching on, it measures the children.
void TScrollingWinControl::SetAutoScroll(bool value) {
  if (fAutoScroll == value) return;
  fAutoScroll = value;
  if (!value) {
    fHorzScrollBar->SetRange(0);
    fVertScrollBar->SetRange(0);
  }
  UpdateScrollBars();
}

// Scrolling really changes the children's bounds, so Left and Top are scrolled coordinates.
// Alignment is held off until the last child has moved, else a realignment could work on a
// half-moved set.
void TScrollingWinControl::ScrollContent(Integer dx, Integer dy) {
  DisableAlign();
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    c->SetBounds(SatAdd(c->Left(), dx), SatAdd(c->Top(), dy), c->Width(), c->Height());
  }
  EnableAlign();
}

void TScrollingWinControl::UpdateScrollBars() {
  // SetRange may scroll the children, and their realignment leads back here; the flag ends that
  // circle.
  if (fUpdatingBars || !fAutoScroll) return;
  fUpdatingBars = true;
  // The range reaches the farthest child edge, measured from the unscrolled origin.
  Integer right = 0, bottom = 0;
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible()) continue;
    // A child aligned to the left, right or whole client takes its height from the client area, so
    // counting its bottom would make the range follow the view. A left-aligned child still counts
    // for the width, and a top-aligned one for the height.
    if (c->Align() != alLeft && c->Align() != alRight && c->Align() != alClient)
      bottom = std::max(bottom, SatInteger(Int64{c->Top()} + c->Height() + fVertScrollBar->fPosition));
    if (c->Align() != alTop && c->Align() != alBottom && c->Align() != alClient)
      right = std::max(right, SatInteger(Int64{c->Left()} + c->Width() + fHorzScrollBar->fPosition));
  }
  fHorzScrollBar->SetRange(right);
  fVertScrollBar->SetRange(bottom);
  fUpdatingBars = false;
}

void TScrollingWinControl::UpdateWindowBars() {
  // Without a window nothing is done; CreateWnd calls this again once there is one. Showing a bar
  // changes the client size, which can come back here through SizeChanged, hence the flag.
  if (!HandleAllocated() || fUpdatingWindowBars) return;
  fUpdatingWindowBars = true;
  // Showing one bar narrows the client area, which may call for the other: two passes settle.
  for (int pass = 0; pass < 2; ++pass)
    for (TControlScrollBar* b : {fHorzScrollBar, fVertScrollBar}) {
      const Integer bar = b->fKind == sbHorizontal ? SB_HORZ : SB_VERT;
      const bool show = b->IsScrollBarVisible();
      ShowScrollBar(Handle(), bar, show);
      if (!show) continue;
      SCROLLINFO info;
      info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      // The maximum of a window's scroll bar is inclusive, and its last position is nMax - nPage +
      // 1. For a range of 300 and a client of 200 that is 299 - 200 + 1 = 100, the same limit as
      // in SetPosition.
      info.nMax = b->fRange - 1;
      info.nPage = static_cast<UINT>(b->ControlSize());
      info.nPos = b->fPosition;
      SetScrollInfo(Handle(), bar, &info, true);
    }
  fUpdatingWindowBars = false;
}

void TScrollingWinControl::CreateWnd() {
  inherited::CreateWnd();
  UpdateWindowBars();
}

void TScrollingWinControl::WMScroll(TMessage& msg) {
  if (msg.LParam) {  // a child control's: it goes back to the child
    VCL_INHERITED(msg);
    return;
  }
  TControlScrollBar* b = msg.Msg == WM_HSCROLL ? fHorzScrollBar : fVertScrollBar;
  const Integer bar = msg.Msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
  Integer pos = b->fPosition;
  switch (msg.WParamLo()) {
    // The steps saturate, so a large increment or page cannot wrap round to the other end.
    case SB_LINEUP:
      pos = SatSub(pos, b->fIncrement);
      break;
    case SB_LINEDOWN:
      pos = SatAdd(pos, b->fIncrement);
      break;
    case SB_PAGEUP:
      pos = SatSub(pos, b->ControlSize());
      break;
    case SB_PAGEDOWN:
      pos = SatAdd(pos, b->ControlSize());
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      // The full 32-bit track position, not the 16 bits of the message.
      SCROLLINFO info;
      info.fMask = SIF_TRACKPOS;
      pos = GetScrollInfo(Handle(), bar, &info) ? info.nTrackPos : msg.WParamHi();
      break;
    }
    case SB_TOP:
      pos = 0;
      break;
    // Beyond the last valid position on purpose: the clamp in SetPosition turns it into the range
    // less the client size.
    case SB_BOTTOM:
      pos = b->fRange;
      break;
    // Other codes, such as the end of a scroll, leave the position alone.
    default:
      return;
  }
  b->SetPosition(pos);  // clamped to the range
}

// The control may sit deeper than a direct child, so its bounds go from its parent's coordinates
// through the screen to this client area. They are then widened by the margins; a null control or
// one from elsewhere is ignored.
void TScrollingWinControl::ScrollInView(TControl* control) {
  if (!control || !ContainsControl(control)) return;
  TRect r = control->BoundsRect();
  TPoint origin = ScreenToClient(control->Parent()->ClientToScreen(TPoint{r.Left, r.Top}));
  r = Bounds(origin.X, origin.Y, r.Width(), r.Height());
  r.Left = SatSub(r.Left, fHorzScrollBar->fMargin), r.Right = SatAdd(r.Right, fHorzScrollBar->fMargin);
  r.Top = SatSub(r.Top, fVertScrollBar->fMargin), r.Bottom = SatAdd(r.Bottom, fVertScrollBar->fMargin);
  const Integer cw = ClientWidth(), ch = ClientHeight();
  // Past the left edge, r.Left is negative and scrolls back. Past the right edge, the step is the
  // overshoot but at most r.Left, so that a control wider than the view keeps its start visible.
  // With a client of 200, 150 to 260 scrolls by 60, while 150 to 400 scrolls by 150 and not 200.
  // The vertical part works the same way.
  if (r.Left < 0)
    fHorzScrollBar->SetPosition(SatAdd(fHorzScrollBar->fPosition, r.Left));
  else if (r.Right > cw)
    fHorzScrollBar->SetPosition(SatAdd(fHorzScrollBar->fPosition, std::min<Int64>(Int64{r.Right} - cw, r.Left)));
  if (r.Top < 0)
    fVertScrollBar->SetPosition(SatAdd(fVertScrollBar->fPosition, r.Top));
  else if (r.Bottom > ch)
    fVertScrollBar->SetPosition(SatAdd(fVertScrollBar->fPosition, std::min<Int64>(Int64{r.Bottom} - ch, r.Top)));
}

void TScrollingWinControl::AlignControls(TControl* control, TRect& rect) {
  // Aligning comes first, because the ranges are measured from the children's final bounds.
  inherited::AlignControls(control, rect);
  UpdateScrollBars();
}

void TScrollingWinControl::SizeChanged() {
  inherited::SizeChanged();
  UpdateScrollBars();
}

void TScrollingWinControl::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_HSCROLL, TScrollingWinControl::WMScroll),
                                          PM_MESSAGE(WM_VSCROLL, TScrollingWinControl::WMScroll)});
}

TScrollBox::TScrollBox(TComponent* owner) : TScrollingWinControl(owner) {
  fControlStyle |= csOpaque;
  SetBounds(fLeft, fTop, 185, 41);
}

void TScrollBox::SetBorderStyle(TBorderStyle value) {
  if (fBorderStyle == value) return;
  fBorderStyle = value;
  // CreateParams reads the border style only when a window is made.
  RecreateWnd();
}

void TScrollBox::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  if (fBorderStyle == bsSingle) params.ExStyle |= WS_EX_CLIENTEDGE;
}

// --- The unit ---

namespace {
// The null-terminated list that both InitializeExtCtrls and FinalizeExtCtrls walk, so a class
// added here is registered and removed together. TTimer and TSplitter are not in it and are
// handled by name in both.
const TClass* ExtClasses() {
  static const TClass classes[] = {TCustomPanel::StaticClass(),       TPanel::StaticClass(),
                                   TBevel::StaticClass(),             TImage::StaticClass(),
                                   TGroupButton::StaticClass(),       TCustomRadioGroup::StaticClass(),
                                   TRadioGroup::StaticClass(),        TControlScrollBar::StaticClass(),
                                   TScrollingWinControl::StaticClass(), TScrollBox::StaticClass(),
                                   nullptr};
  return classes;
}
}  // namespace

const TTypeInfo* BevelCutTypeInfo() {
  // The names stand in the order of the enum's values. The local static gives each caller the same
  // description.
  static const TTypeInfo cut = MakeEnumTypeInfo(u"TBevelCut", {u"bvNone", u"bvLowered", u"bvRaised", u"bvSpace"});
  return &cut;
}

const TTypeInfo* BevelKindTypeInfo() {
  static const TTypeInfo kind = MakeEnumTypeInfo(u"TBevelKind", {u"bkNone", u"bkTile", u"bkSoft", u"bkFlat"});
  return &kind;
}

const TTypeInfo* BevelEdgesTypeInfo() {
  // Static as well, since the set's description is built on this one's address.
  static const TTypeInfo edge = MakeEnumTypeInfo(u"TBevelEdge", {u"beLeft", u"beTop", u"beRight", u"beBottom"});
  static const TTypeInfo edges = MakeSetTypeInfo(u"TBevelEdges", &edge);
  return &edges;
}

// A panel's or an edit's border is none or single.
const TTypeInfo* BorderStyleTypeInfo() {
  static const TTypeInfo border = MakeEnumTypeInfo(u"TBorderStyle", {u"bsNone", u"bsSingle"});
  return &border;
}

void InitializeExtCtrls() {
  RegisterComponentClass<TTimer>();
  RegisterPublishedProperties(TTimer::StaticClass(),
                              {PublishedProperty<TTimer>(u"Enabled", &TTimer::Enabled, &TTimer::SetEnabled),
                               PublishedProperty<TTimer>(u"Interval", &TTimer::Interval, &TTimer::SetInterval),
                               PublishedProperty<TTimer>(u"OnTimer", &TTimer::OnTimer, &TTimer::SetOnTimer)});
  TGroupButton::RegisterMessages();
  TScrollingWinControl::RegisterMessages();
  RegisterMessageHandlers(TCustomPanel::StaticClass(), {PM_MESSAGE(CM_TEXTCHANGED, TCustomPanel::CMTextChanged),
                                                        PM_MESSAGE(WM_NCCALCSIZE, TCustomPanel::WMNCCalcSize),
                                                        PM_MESSAGE(WM_NCPAINT, TCustomPanel::WMNCPaint)});
  // Each class starts with an empty property list; the radio group and the panel get their real
  // ones below.
  for (const TClass* c = ExtClasses(); *c; ++c) {
    RegisterPublishedProperties(*c, {});
    RegisterClass(*c);
  }
  using G = TCustomRadioGroup;
  RegisterPublishedProperties(
      G::StaticClass(),
      {PublishedProperty<G>(u"ItemIndex", &G::ItemIndex, &G::SetItemIndex),
       PublishedProperty<G>(u"Columns", &G::Columns, &G::SetColumns),
       PublishedProperty<G>(u"Items", &G::Items, &G::SetItems),
       PublishedProperty<G>(u"OnChange", &G::OnChange, [](G* g, const TNotifyEvent& e) { g->OnChange = e; })});
  using P = TCustomPanel;
  // The same order as the enum and as the table in TCustomPanel::Paint.
  static const TTypeInfo vertical =
      MakeEnumTypeInfo(u"TVerticalAlignment", {u"taAlignTop", u"taAlignBottom", u"taVerticalCenter"});
  const TTypeInfo& cut = *BevelCutTypeInfo();
  const TTypeInfo& kind = *BevelKindTypeInfo();
  const TTypeInfo& edges = *BevelEdgesTypeInfo();
  const TTypeInfo& border = *BorderStyleTypeInfo();
  RegisterPublishedProperties(
      P::StaticClass(),
      {PublishedProperty<P>(u"Alignment", AlignmentTypeInfo(), &P::Alignment, &P::SetAlignment),
       PublishedProperty<P>(u"VerticalAlignment", &vertical, &P::VerticalAlignment, &P::SetVerticalAlignment),
       PublishedProperty<P>(u"BevelInner", &cut, &P::BevelInner, &P::SetBevelInner),
       PublishedProperty<P>(u"BevelOuter", &cut, &P::BevelOuter, &P::SetBevelOuter),
       PublishedProperty<P>(u"BevelWidth", &P::BevelWidth, &P::SetBevelWidth),
       PublishedProperty<P>(u"BevelKind", &kind, &P::BevelKind, &P::SetBevelKind),
       PublishedProperty<P>(u"BevelEdges", &edges, &P::BevelEdges, &P::SetBevelEdges),
       PublishedProperty<P>(u"BorderWidth", &P::BorderWidth, &P::SetBorderWidth),
       PublishedProperty<P>(u"BorderStyle", &border, &P::BorderStyle, &P::SetBorderStyle),
       PublishedProperty<P>(u"Ctl3D", &P::Ctl3D, &P::SetCtl3D),
       PublishedProperty<P>(u"ShowCaption", &P::ShowCaption, &P::SetShowCaption),
       PublishedProperty<P>(u"FullRepaint", &P::FullRepaint, &P::SetFullRepaint),
       PublishedProperty<P>(u"Locked", &P::Locked, &P::SetLocked),
       PublishedProperty<P>(u"ParentBackground", &P::ParentBackground, &P::SetParentBackground),
       PublishedProperty<P>(u"Padding", &P::Padding, &P::SetPadding)});
  // Only these concrete classes, and TTimer above, get a component registration here; the bases,
  // TGroupButton and TControlScrollBar do not.
  RegisterComponentClass<TPanel>();
  RegisterComponentClass<TBevel>();
  RegisterComponentClass<TImage>();
  RegisterComponentClass<TRadioGroup>();
  RegisterComponentClass<TScrollBox>();
  RegisterComponentClass<TSplitter>();
}

// Applies the same removals to each class of the list, also to those for which no handler or
// component factory was registered, so these calls have to accept a class without an entry.
void FinalizeExtCtrls() {
  for (const TClass* c = ExtClasses(); *c; ++c) {
    UnregisterMessageHandlers(*c);
    UnregisterPublishedProperties(*c);
    UnregisterComponentFactory(*c);
    UnRegisterClass(*c);
  }
  UnregisterComponentFactory(TSplitter::StaticClass());
  UnRegisterClass(TSplitter::StaticClass());
  UnregisterPublishedProperties(TTimer::StaticClass());
  UnregisterComponentFactory(TTimer::StaticClass());
  UnRegisterClass(TTimer::StaticClass());
}
