/*
 * Lays out its unaligned child controls in a row or a column and, when fMoreButtonShow is on,
 * moves those that do not fit to a second box on a borderless pop-up form. Changed layout settings
 * call Realign, and AlignControls then does the work: it parks the button, takes the moved
 * controls back, sorts and places the controls, and lets Overflow move out again what does not
 * fit. A click on the button opens the pop-up; Escape, loss of activation or an action belonging
 * to one of its controls closes it.
 */
#include "editors/uNCLControlBox.h"

#include <algorithm>

#include "controls/iNCLDialogs.h"
#include "controls/iNCLFunc.h"
#include "controls/uNCLButton.h"
#include "sys/system/MessageMap.h"
#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/style/Themes.h"

PM_CLASS_IMPL(TNCLCustControlBox)
PM_CLASS_IMPL(TNCLControlBox)
PM_CLASS_IMPL(TPmControlBox)

namespace {
constexpr UINT kStyleRefresh = 0x4424;
const Char* const rsMoreButtons = u"Další tlačítka";

// A separator (a library panel) stays thin in both boxes; everything else takes a button's height.
Integer BoxedHeight(TControl* AControl) {
  return CFxDPIScaling::ScaleByFontHeight(dynamic_cast<TNCLPanel*>(AControl) ? 2 : 25);
}
}  // namespace

TNCLCustControlBox::TNCLCustControlBox(TComponent* owner) : TNCLPanel(owner) {
  SetWidth(80);
  SetHeight(120);
}

// The button goes before the form, which may be its parent at this point. The inner box is owned
// by the form and freed with it, so its pointer is only cleared.
void TNCLCustControlBox::BeforeDestruction() {
  FreeAndNil(fAppEvents);
  FreeAndNil(fMoreBtn);
  FreeAndNil(fMoreFrm);
  fMoreCB = nullptr;
  inherited::BeforeDestruction();
}

void TNCLCustControlBox::Changed() {
  Realign();
  Invalidate();
}

void TNCLCustControlBox::SetLayoutType(TLayoutType value) {
  if (fLayoutType == value) return;
  fLayoutType = value;
  Changed();
}

void TNCLCustControlBox::SetLayoutDirection(TLayoutDirection value) {
  if (fLayoutDirection == value) return;
  fLayoutDirection = value;
  Changed();
}

void TNCLCustControlBox::SetLayoutDistance(Integer value) {
  if (fLayoutDistance == value) return;
  fLayoutDistance = value;
  Changed();
}

void TNCLCustControlBox::SetMoreButtonShow(bool value) {
  fMoreButtonShow = value;
  if (value && !fAppEvents) {
    fAppEvents = New<TApplicationEvents>(this);
    // The application losing activation deactivates the pop-up too, which closes it.
    fAppEvents->OnActionExecute = {this, &TNCLCustControlBox::AppActionExecute};
  }
  Changed();
}

void TNCLCustControlBox::SetMoreButtonSize(Integer value) {
  fMoreButtonSize = value;
  Changed();
}
void TNCLCustControlBox::SetMoreButtonOffset(Integer value) {
  fMoreButtonOffset = value;
  Changed();
}
void TNCLCustControlBox::SetMoreButtonCaption(const String& value) {
  fMoreButtonCaption = value;
  Changed();
}
void TNCLCustControlBox::SetMoreButtonShortCaption(const String& value) {
  fMoreButtonShortCaption = value;
  Changed();
}
void TNCLCustControlBox::SetTopOffsetColor(TColor value) {
  fTopOffsetColor = value;
  Invalidate();
}

// --- Ordering ---

void TNCLCustControlBox::SortControls(std::vector<TControl*>& AList) {
  const bool vertical = Vertical();
  std::stable_sort(AList.begin(), AList.end(), [vertical](TControl* a, TControl* b) {
    return vertical ? a->Top() < b->Top() : a->Left() < b->Left();
  });
  std::stable_partition(AList.begin(), AList.end(), [](TControl* c) { return c->Align() == alNone; });
  std::vector<TWinControl*> tabs;
  GetTabOrderList(tabs);
  auto inTabs = [&](TControl* c) { return std::find(tabs.begin(), tabs.end(), c) != tabs.end(); };
  std::vector<TControl*> sorted = AList, result;
  std::vector<bool> taken(sorted.size(), false);
  // The head of non-windowed controls before the first windowed one.
  for (std::size_t i = 0; i < sorted.size() && !inTabs(sorted[i]); ++i) {
    result.push_back(sorted[i]);
    taken[i] = true;
  }
  for (TWinControl* t : tabs) {
    auto it = std::find(sorted.begin(), sorted.end(), t);
    if (it == sorted.end()) continue;
    std::size_t i = static_cast<std::size_t>(it - sorted.begin());
    if (taken[i]) continue;
    result.push_back(t);
    taken[i] = true;
    for (std::size_t j = i + 1; j < sorted.size() && !inTabs(sorted[j]) && !taken[j]; ++j) {
      result.push_back(sorted[j]);
      taken[j] = true;
    }
  }
  for (std::size_t i = 0; i < sorted.size(); ++i)
    if (!taken[i]) result.push_back(sorted[i]);
  AList = result;
}

// --- The overflow machinery ---

void TNCLCustControlBox::PrepareOverflow() {
  if (!fMoreFrm) {
    fMoreFrm = New<TForm>(this);
    fMoreFrm->SetBorderStyle(bsNone);
    fMoreFrm->SetKeyPreview(true);
    fMoreFrm->SetAutoSize(false);
    fMoreFrm->SetBounds(0, 0, 0, 0);
    fMoreFrm->OnKeyDown = {this, &TNCLCustControlBox::MoreFormKeyDown};
    fMoreFrm->OnDeactivate = {this, &TNCLCustControlBox::MoreFormDeactivate};
    fMoreCB = New<TNCLCustControlBox>(fMoreFrm);
    fMoreCB->SetParent(fMoreFrm);
    fMoreCB->SetBevelWidth(1);
    fMoreCB->fLayoutDirection = fLayoutDirection;
    fMoreCB->fLayoutDistance = fLayoutDistance;
    fMoreCB->fLayoutType = fLayoutType;
    fMoreCB->SetAutoSize(false);
    fMoreCB->SetAlign(alNone);
    fMoreCB->SetBounds(0, 0, 0, 0);
    fMoreCB->OnResize = {this, &TNCLCustControlBox::MoreBoxResize};
  }
  if (!fMoreBtn) {
    fMoreBtn = New<TNCLButton>(this);
    fMoreBtn->OnClick = {this, &TNCLCustControlBox::MoreClick};
  }
  fMoreBtn->SetParent(fMoreFrm);
  fMoreBtn->SetTabOrder(-1);
  // fMoreButtonSize is the height in a column and the width in a row: 20 gives the long caption in
  // a column and the short one in a row.
  const bool longCaption = Vertical() ? fMoreButtonSize >= 15 : fMoreButtonSize >= 30;
  fMoreBtn->SetCaption(longCaption ? fMoreButtonCaption : fMoreButtonShortCaption);
  fMoreBtn->SetShowHint(true);
  fMoreBtn->SetHint(rsMoreButtons);
  if (Vertical())
    fMoreBtn->SetHeight(fMoreButtonSize);
  else
    fMoreBtn->SetWidth(fMoreButtonSize);
  fMoreBtn->SetVisible(false);
  // -1 marks the button as not placed yet; Overflow tests for it.
  fMoreBtn->SetLeft(-1);
  fMoreBtn->SetTop(-1);
}

// They come back behind the controls still on the box, in the order they left, so that a
// resize never reorders the buttons; their tab order is left as it was for the same reason.
void TNCLCustControlBox::TakeBackFromMoreBox() {
  constexpr Integer kFarEnd = 30000;
  std::vector<TControl*> moved;
  for (Integer i = 0; i < fMoreCB->ControlCount(); ++i)
    if (fMoreCB->Controls(i) != fMoreBtn) moved.push_back(fMoreCB->Controls(i));
  fMoreCB->DisableAlign();
  for (std::size_t i = 0; i < moved.size(); ++i) {
    TControl* c = moved[i];
    c->SetParent(this);
    c->SetHeight(BoxedHeight(c));
    // In a column filled from the top, two returning controls get Top 30000 and 30001 and so sort
    // behind the rest by position. Filled from the bottom they get -30000 and -30001 and sort
    // first, but AlignControls walks that list backwards, so they still come last.
    const Integer farEnd = kFarEnd + static_cast<Integer>(i);
    switch (fLayoutDirection) {
      case ldVertical: c->SetTop(farEnd); break;
      case ldHorizontal: c->SetLeft(farEnd); break;
      case ldVerticalBottom: c->SetTop(-farEnd); break;
      case ldHorizontalRight: c->SetLeft(-farEnd); break;
    }
  }
  fMoreCB->EnableAlign();
}

// The inner box grows by the control before it takes it: with distance 4, a control 80 wide and 25
// high makes a column at least 88 wide and 29 higher.
void TNCLCustControlBox::MoveToMoreBox(TControl* AControl) {
  const Integer d = fLayoutDistance;
  if (Vertical()) {
    fMoreCB->SetWidth(std::max(fMoreCB->Width(), AControl->Width() + 2 * d));
    fMoreCB->SetHeight(fMoreCB->Height() + AControl->Height() + d);
  } else {
    fMoreCB->SetHeight(std::max(fMoreCB->Height(), AControl->Height() + 2 * d));
    fMoreCB->SetWidth(fMoreCB->Width() + AControl->Width() + d);
  }
  AControl->SetParent(fMoreCB);
  AControl->SetHeight(BoxedHeight(AControl));
  // Position -1 and tab order 0 put the newcomer in front of those already in the box, since
  // SortControls goes by both.
  if (fLayoutDirection == ldVertical) AControl->SetTop(-1);
  if (fLayoutDirection == ldHorizontal) AControl->SetLeft(-1);
  if (fLayoutDirection == ldVertical || fLayoutDirection == ldHorizontal)
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) w->SetTabOrder(0);
  // The form follows only across the layout direction here; along it MoreBoxResize copies the
  // inner box's size.
  if (Vertical())
    fMoreFrm->SetWidth(std::max(fMoreFrm->Width(), AControl->Width() + 2 * d));
  else
    fMoreFrm->SetHeight(std::max(fMoreFrm->Height(), AControl->Height() + 2 * d));
}

// Works on the positions AlignControls has just set. R is what the layout left free, S the area
// before aligned controls took their share. Say a column is 100 high, with controls of 25,
// distance 4, button size 15 and offset 2: the fourth control runs from 87 to 112 and moves out,
// R.Top goes back to 87 - 4 = 83, and the button lands at min(83 + 4, 83) = 83.
void TNCLCustControlBox::Overflow(const std::vector<TControl*>& AList, const TRect& S, TRect& R) {
  const Integer offset = fMoreButtonOffset, size = fMoreButtonSize, d = fLayoutDistance;
  Integer place = 0;
  // The farthest point the button may take. In the column above it is max(2, 100 - 15 - 2) = 83;
  // in a box too small for the button the max holds it at the near edge plus the offset.
  switch (fLayoutDirection) {
    case ldVertical: place = std::max(S.Top + offset, S.Bottom - size - offset); break;
    case ldHorizontal: place = std::max(S.Left + offset, R.Right - size - offset); break;
    case ldVerticalBottom: place = R.Top + offset; break;
    case ldHorizontalRight: place = R.Left + offset; break;
  }
  const bool reverse = fLayoutDirection == ldVerticalBottom || fLayoutDirection == ldHorizontalRight;
  std::vector<TControl*> order = AList;
  if (reverse) std::reverse(order.begin(), order.end());
  for (TControl* c : order) {
    if (c->Align() != alNone || !c->Visible()) continue;
    const TRect b = fMoreBtn->BoundsRect();
    const bool buttonOnBox = fMoreBtn->Parent() == this;
    bool stays;
    // Once the button stands on the box but not wholly inside the free area, each further control
    // moves out without a look at its own position.
    if (buttonOnBox && !(b.Left >= R.Left && b.Top >= R.Top && b.Right <= R.Right && b.Bottom <= R.Bottom)) {
      stays = false;
    } else {
      switch (fLayoutDirection) {
        case ldVertical:
          stays = c->Top() + c->Height() < R.Bottom && (c->Top() + c->Height() < b.Top - offset || b.Top == -1);
          break;
        case ldHorizontal:
          stays = c->Left() + c->Width() < R.Right && (c->Left() + c->Width() < b.Left - offset || b.Left == -1);
          break;
        case ldVerticalBottom: stays = R.Top < c->Top() && (b.Bottom + offset < c->Top() || b.Top == -1); break;
        default: stays = R.Left < c->Left() && (b.Right + offset < c->Left() || b.Left == -1); break;
      }
    }
    if (stays) continue;
    const TRect moved = c->BoundsRect();
    MoveToMoreBox(c);
    switch (fLayoutDirection) {
      case ldVertical: R.Top = moved.Top - d; break;
      case ldHorizontal: R.Left = moved.Left - d; break;
      case ldVerticalBottom: R.Bottom = moved.Bottom + d; break;
      case ldHorizontalRight: R.Right = moved.Right + d; break;
    }
    // The button goes behind the last control that still shows.
    Integer m = 0;
    for (Integer i = 0; i < ControlCount(); ++i) {
      TControl* o = Controls(i);
      if (o == c || o == fMoreBtn || !o->Visible()) continue;
      if (fLayoutDirection == ldVertical && o->Top() + o->Height() <= moved.Top) m = std::max(m, o->Top() + o->Height());
      if (fLayoutDirection == ldHorizontal && o->Left() + o->Width() <= moved.Left) m = std::max(m, o->Left() + o->Width());
    }
    fMoreBtn->SetParent(this);
    fMoreBtn->SetVisible(true);
    const TRect client = GetClientRect();
    switch (fLayoutDirection) {
      case ldVertical: fMoreBtn->SetTop(std::min(m + 2 * offset, place)); break;
      case ldHorizontal: fMoreBtn->SetLeft(std::min(m + 2 * offset, place)); break;
      case ldVerticalBottom: fMoreBtn->SetTop(place); break;
      case ldHorizontalRight: fMoreBtn->SetLeft(place); break;
    }
    if (Vertical()) {
      // The button takes about half the box and stands at the far side: with a width of 108, no
      // border and distance 4, it is 50 wide and starts at 108 - 50 - 4 = 54. It is then cut at
      // R.Right, so that it does not cover a control aligned there.
      fMoreBtn->SetWidth((Width() - BorderWidth() - 8) / 2);
      fMoreBtn->SetLeft(client.Right - fMoreBtn->Width() - BorderWidth() - d);
      if (fMoreBtn->Left() + fMoreBtn->Width() > R.Right) fMoreBtn->SetWidth(std::max(0, R.Right - fMoreBtn->Left()));
    } else {
      fMoreBtn->SetHeight((Height() - BorderWidth() - 8) / 2);
      fMoreBtn->SetTop(client.Bottom - fMoreBtn->Height() - BorderWidth() - d);
      if (fMoreBtn->Top() + fMoreBtn->Height() > R.Bottom) fMoreBtn->SetHeight(std::max(0, R.Bottom - fMoreBtn->Top()));
    }
    // Its tab order: the first windowed control at or below it, kept while they do not go down.
    Integer tab = 999, lastTop = 0;
    bool any = false;
    for (TControl* o : AList) {
      auto* w = dynamic_cast<TWinControl*>(o);
      if (!w || w->Parent() != this || w->Top() < fMoreBtn->Top()) continue;
      if (!any || w->Top() <= lastTop) tab = w->TabOrder();
      any = true;
      lastTop = w->Top();
    }
    fMoreBtn->SetTabOrder(tab);
  }
}

// --- Layout ---

void TNCLCustControlBox::AlignControls(TControl* AControl, TRect& ARect) {
  ARect.Top += fTopOffset;
  const TRect saved = ARect;
  if (fMoreButtonShow) PrepareOverflow();
  const TRect before = ARect;
  inherited::AlignControls(AControl, ARect);
  // A side taken by aligned controls keeps the layout distance from them.
  if (ARect.Left > before.Left) ARect.Left += fLayoutDistance;
  if (ARect.Top > before.Top) ARect.Top += fLayoutDistance;
  if (ARect.Right < before.Right) ARect.Right -= fLayoutDistance;
  if (ARect.Bottom < before.Bottom) ARect.Bottom -= fLayoutDistance;
  if (fMoreButtonShow) TakeBackFromMoreBox();

  std::vector<TControl*> list;
  for (Integer i = 0; i < ControlCount(); ++i)
    if (Controls(i) != fMoreBtn) list.push_back(Controls(i));
  SortControls(list);
  const bool reverse = fLayoutDirection == ldVerticalBottom || fLayoutDirection == ldHorizontalRight;
  std::vector<TControl*> order = list;
  if (reverse) std::reverse(order.begin(), order.end());
  const Integer d = fLayoutDistance;
  for (TControl* c : order) {
    // A control with its own alignment or non-default anchors keeps the place it has and takes no
    // space in this loop. Hidden ones are skipped too, except in the designer.
    if (c->Align() != alNone || c->Anchors() != kDefaultAnchors ||
        !(c->Visible() || (ComponentState() & csDesigning)))
      continue;
    TRect r = ARect;
    if (Vertical()) r.Left += d, r.Right -= d;
    switch (fLayoutDirection) {
      case ldVertical:
        r.Bottom = r.Top + c->Height();
        ARect.Top = r.Bottom + d;
        break;
      case ldHorizontal:
        r.Right = r.Left + c->Width();
        ARect.Left = r.Right + d;
        break;
      case ldVerticalBottom:
        r.Top = r.Bottom - c->Height();
        ARect.Bottom = r.Top - d;
        break;
      case ldHorizontalRight:
        r.Left = r.Right - c->Width();
        ARect.Right = r.Left - d;
        break;
    }
    if (fLayoutType != ltAutosize) {
      if (Vertical())
        r.Right = r.Left + c->Width();
      else
        r.Bottom = r.Top + c->Height();
      // In a column 100 wide with distance 4, a control 60 wide first stands from 4 to 64, so the
      // gap is 36: ltCenter moves it by 18 to start at 22, ltOpposite by 36 to start at 40.
      // ltAutosize skips this and keeps the full width between the distances.
      const Integer gap = Vertical() ? ARect.Right - r.Right : ARect.Bottom - r.Bottom;
      const Integer shift = fLayoutType == ltCenter ? gap / 2 : fLayoutType == ltOpposite ? gap : 0;
      if (Vertical())
        r.Left += shift, r.Right += shift;
      else
        r.Top += shift, r.Bottom += shift;
    }
    c->SetBoundsRect(r);
  }
  if (fMoreButtonShow) Overflow(list, saved, ARect);
}

// The first layout uses the client rectangle like every later one, so that a border never
// covers the first controls.
void TNCLCustControlBox::Loaded() {
  inherited::Loaded();
  Realign();
}

void TNCLCustControlBox::Paint() {
  inherited::Paint();
  if (fTopOffset <= 0) return;
  const bool plain = !TStyleManager::Enabled() || TStyleManager::Regime() == srSystem;
  Canvas()->Brush()->SetColor(plain ? clWindow : fTopOffsetColor);
  Canvas()->Brush()->SetStyle(bsSolid);
  // FillRect leaves out the bottom edge, so an offset of 5 fills rows 0 to 3 and keeps row 4 free
  // above the controls.
  Canvas()->FillRect(Rect(0, 0, Width(), fTopOffset - 1));
}

void TNCLCustControlBox::WMStyleRefresh(TMessage& msg) {
  CFxTheme::ResetTabSheetColor();
  VCL_INHERITED(msg);
}

// --- The pop-up ---

void TNCLCustControlBox::ShowMore() {
  if (!fMoreFrm || !fMoreCB || fMoreCB->ControlCount() == 0) return;
  fMoreCB->SetAutoSize(true);
  fMoreCB->Realign();
  fMoreCB->Invalidate();
  fMoreCB->SetAlign(Vertical() ? alTop : alLeft);
  Integer height = 0;
  // Each control counts its height plus 8: three of 25 give 99.
  for (Integer i = 0; i < fMoreCB->ControlCount(); ++i) height += fMoreCB->Controls(i)->Height() + 8;
  fMoreCB->SetHeight(height);
  fMoreFrm->SetHeight(fMoreCB->Height());
  fMoreFrm->SetWidth(fMoreCB->Width());
  const TRect button = NCLRect::AbsoluteBoundsRect(fMoreBtn);
  const TPoint at = NCLRect::GetHappyPosition(button, fMoreFrm->Width(), fMoreFrm->Height(), false);
  fMoreFrm->SetLeft(at.X);
  fMoreFrm->SetTop(at.Y);
  fMoreFrm->Show();
}

void TNCLCustControlBox::CloseMore() {
  if (fMoreFrm && fMoreFrm->Visible()) fMoreFrm->Close();
}

void TNCLCustControlBox::MoreClick(TObject*) { ShowMore(); }

// Escape arrives here whichever control of the form has the focus, because PrepareOverflow turns
// KeyPreview on.
void TNCLCustControlBox::MoreFormKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_ESCAPE) CloseMore();
}

void TNCLCustControlBox::MoreFormDeactivate(TObject*) {
  if (fMoreButtonShow) CloseMore();
}

// The test is on the action, not on the control, so starting the same action from a menu or by a
// shortcut closes the pop-up too. The second parameter stays as it came, so this handler does not
// stop the action.
void TNCLCustControlBox::AppActionExecute(TBasicAction* action, bool&) {
  if (!fMoreCB) return;
  for (Integer i = 0; i < fMoreCB->ControlCount(); ++i)
    if (fMoreCB->Controls(i)->Action() == action) return CloseMore();
}

void TNCLCustControlBox::MoreBoxResize(TObject*) {
  if (!fMoreFrm || !fMoreCB) return;
  if (Vertical())
    fMoreFrm->SetHeight(fMoreCB->Height());
  else
    fMoreFrm->SetWidth(fMoreCB->Width());
}

// --- Unit ---

void TNCLCustControlBox::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(kStyleRefresh, TNCLCustControlBox::WMStyleRefresh)});
}

void InitializeNCLControlBox() {
  TNCLCustControlBox::RegisterMessages();
  for (TClass c : {TNCLCustControlBox::StaticClass(), TNCLControlBox::StaticClass(), TPmControlBox::StaticClass()})
    RegisterClass(c);
}

void FinalizeNCLControlBox() {
  for (TClass c : {TNCLCustControlBox::StaticClass(), TNCLControlBox::StaticClass(), TPmControlBox::StaticClass()})
    UnRegisterClass(c);
  // Only the base class has handlers registered here; they go last, the reverse of the start
  // order.
  UnregisterMessageHandlers(TNCLCustControlBox::StaticClass());
}
