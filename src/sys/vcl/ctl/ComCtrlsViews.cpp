/*
 * Scrolls a column of equally high rows under an optional header, vertically by whole rows and
 * sideways by pixels. Scroll messages, the wheel and callers all end in SetTopRow or SetScrollX,
 * which clamp the value, store it and refresh the bars and the picture. The limits come from
 * RowCount, HeaderHeight and ContentWidth, so RowsChanged has to run when the row count changes.
 * Objects given to ReleaseLater while a TEventScope is alive wait in fGraveyard until the
 * outermost scope ends.
 */
#include "sys/vcl/ctl/ComCtrlsViews.h"

#include <algorithm>

#include "sys/system/MessageMap.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Input.h"

PM_CLASS_IMPL(TCustomRowView)

namespace {
constexpr Integer kWheelDelta = 120;  // one notch
constexpr Integer kScrollStep = 16;  // sideways, per line, arrow key or notch
}

TCustomRowView::TCustomRowView(TComponent* owner) : TCustomControl(owner) {
  fTabStop = true;
  fColor = clWindow;
  fParentColor = false;
  SetBounds(0, 0, 121, 97);
}

TCustomRowView::~TCustomRowView() {
  // Items still waiting when the view goes belong to this list alone, so they are freed with it.
  for (TObject* item : fGraveyard) FreeObj(item);
}

// Counts up here; fLeave counts down when the scope object dies, also when an exception ends the
// event. The view must outlive the scope, since TLeave works on it.
TCustomRowView::TEventScope::TEventScope(TCustomRowView* view) : fLeave(TLeave{view}) { ++view->fEventDepth; }

void TCustomRowView::TEventScope::TLeave::operator()() const {
  if (--View->fEventDepth > 0) return;
  std::vector<TObject*> dead;
  // The list is taken out first: freeing an item may call ReleaseLater again, which must not
  // change the vector being walked.
  dead.swap(View->fGraveyard);
  // Every item goes; the first failure reaches the caller, the others are reported.
  TFirstError failed;
  for (TObject* item : dead) failed.Attempt([item] { FreeObj(item); });
  failed.Rethrow();
}

// Takes over the item: the caller must not free it or hand it in twice.
void TCustomRowView::ReleaseLater(TObject* item) {
  if (fEventDepth > 0)
    fGraveyard.push_back(item);
  else
    FreeObj(item);
}

// A client 97 high with no header and rows of 17 gives 5; the 12 pixels left over show part of a
// sixth row. At least 1, so that paging still moves in a tiny view.
Integer TCustomRowView::PageRows() {
  return std::max(1, (ClientHeight() - HeaderHeight()) / std::max(1, fItemHeight));
}

void TCustomRowView::SetTopRow(Integer value) {
  // With 100 rows and 5 to a page the top ends at 95; when all rows fit it is 0.
  value = std::clamp(value, 0, std::max(0, RowCount() - PageRows()));
  if (value == fTopRow) return;
  fTopRow = value;
  UpdateScrollBar();
  Invalidate();
}

void TCustomRowView::SetScrollX(Integer value) {
  value = std::clamp(value, 0, std::max(0, ContentWidth() - ClientWidth()));
  if (value == fScrollX) return;
  fScrollX = value;
  UpdateScrollBar();
  Invalidate();
}

// The height is a divisor elsewhere, hence at least 1. A new height changes the page size, so the
// top has to be checked again.
void TCustomRowView::SetItemHeight(Integer value) {
  value = std::max(1, value);
  if (value == fItemHeight) return;
  fItemHeight = value;
  RowsChanged();
}

void TCustomRowView::SetHideSelection(bool value) {
  if (value == fHideSelection) return;
  fHideSelection = value;
  Invalidate();
}

TRect TCustomRowView::RowRect(Integer row) {
  // Header 20, top row 3 and height 17 put row 5 at 20 + 2 * 17 = 54.
  const Integer top = HeaderHeight() + (row - fTopRow) * fItemHeight;
  return Rect(0, top, ClientWidth(), top + fItemHeight);
}

Integer TCustomRowView::RowAt(Integer y) {
  // Tested before the division, which rounds toward zero and would give the top row for a point
  // just above it.
  if (y < HeaderHeight()) return -1;
  const Integer row = fTopRow + (y - HeaderHeight()) / std::max(1, fItemHeight);
  return row < RowCount() ? row : -1;
}

// With top 10 and 5 rows to a page, row 15 sets the top to 15 - 5 + 1 = 11 and becomes the last
// whole row.
void TCustomRowView::MakeRowVisible(Integer row) {
  if (row < fTopRow)
    SetTopRow(row);
  else if (row >= fTopRow + PageRows())
    SetTopRow(row - PageRows() + 1);
}

void TCustomRowView::RowsChanged() {
  // A shorter list may leave the top past its last page.
  const Integer top = std::clamp(fTopRow, 0, std::max(0, RowCount() - PageRows()));
  // Set directly, not by SetTopRow, which does nothing for an unchanged top: the bars and the
  // picture need refreshing either way.
  fTopRow = top;
  UpdateScrollBar();
  Invalidate();
}

void TCustomRowView::UpdateScrollBar() {
  if (!HandleAllocated()) return;
  // Each bar narrows the client for the other: the sideways one first, then the rows.
  const Integer width = ContentWidth();
  const bool wide = width > ClientWidth();
  ShowScrollBar(Handle(), SB_HORZ, wide);
  const Integer rows = RowCount(), page = PageRows();
  const bool show = rows > page;
  ShowScrollBar(Handle(), SB_VERT, show);
  SCROLLINFO info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  if (show) {
    // The bar's own limit is nMax - nPage + 1: for 100 rows and a page of 5 that is 99 - 5 + 1 =
    // 95, as in SetTopRow.
    info.nMax = rows - 1;
    info.nPage = static_cast<UINT>(PageRows());  // the bar may have narrowed the client
    info.nPos = fTopRow;
    SetScrollInfo(Handle(), SB_VERT, &info, true);
  }
  // Clamped once both bars are settled, because the vertical one narrows the client. SetScrollX
  // would call back into this method.
  fScrollX = std::clamp(fScrollX, 0, std::max(0, width - ClientWidth()));
  if (wide) {
    info.nMax = width - 1;
    info.nPage = static_cast<UINT>(ClientWidth());
    info.nPos = fScrollX;
    SetScrollInfo(Handle(), SB_HORZ, &info, true);
  }
}

// On false the two colours are left as the caller passed them.
bool TCustomRowView::SelectionColors(TColor& back, TColor& text) {
  if (Focused()) {
    back = clHighlight, text = clHighlightText;
    return true;
  }
  if (fHideSelection) return false;
  back = clBtnFace, text = clWindowText;
  return true;
}

void TCustomRowView::CreateWnd() {
  inherited::CreateWnd();
  UpdateScrollBar();
}

void TCustomRowView::Resize() {
  RowsChanged();
  inherited::Resize();
}

void TCustomRowView::DoEnter() {
  Invalidate();
  inherited::DoEnter();
}

void TCustomRowView::DoExit() {
  Invalidate();
  inherited::DoExit();
}

// Two notches down, a delta of -240, move the top from 10 to 10 + 2 * 3 = 16. The wheel counts as
// handled even at the end of the rows.
bool TCustomRowView::DoMouseWheel(TShiftState shift, Integer delta, TPoint pos) {
  if (inherited::DoMouseWheel(shift, delta, pos)) return true;
  if (shift & ssShift)
    SetScrollX(fScrollX - delta / kWheelDelta * 3 * kScrollStep);
  else
    SetTopRow(fTopRow - delta / kWheelDelta * 3);
  return true;
}

void TCustomRowView::WMHScroll(TMessage& msg) {
  if (msg.LParam) {  // a child's bar
    VCL_INHERITED(msg);
    return;
  }
  Integer x = fScrollX;
  switch (msg.WParamLo()) {
    case SB_LINELEFT: x -= kScrollStep; break;
    case SB_LINERIGHT: x += kScrollStep; break;
    case SB_PAGELEFT: x -= ClientWidth(); break;
    case SB_PAGERIGHT: x += ClientWidth(); break;
    case SB_LEFT: x = 0; break;
    case SB_RIGHT: x = ContentWidth(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      SCROLLINFO info;
      info.fMask = SIF_TRACKPOS;
      x = GetScrollInfo(Handle(), SB_HORZ, &info) ? info.nTrackPos : msg.WParamHi();
      break;
    }
    default: return;
  }
  SetScrollX(x);
}

void TCustomRowView::WMVScroll(TMessage& msg) {
  if (msg.LParam) {  // a child's bar
    VCL_INHERITED(msg);
    return;
  }
  Integer top = fTopRow;
  switch (msg.WParamLo()) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= PageRows(); break;
    case SB_PAGEDOWN: top += PageRows(); break;
    case SB_TOP: top = 0; break;
    // One past the last row; SetTopRow brings it back to the last page.
    case SB_BOTTOM: top = RowCount(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      // The whole track position: 100,000 rows do not fit the message's 16 bits.
      SCROLLINFO info;
      info.fMask = SIF_TRACKPOS;
      top = GetScrollInfo(Handle(), SB_VERT, &info) ? info.nTrackPos : msg.WParamHi();
      break;
    }
    default: return;
  }
  SetTopRow(top);
}

// Keeps a dialog from using the arrow keys to move the focus away.
void TCustomRowView::WMGetDlgCode(TMessage& msg) { msg.Result = DLGC_WANTARROWS; }

void TCustomRowView::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_VSCROLL, TCustomRowView::WMVScroll),
                                          PM_MESSAGE(WM_HSCROLL, TCustomRowView::WMHScroll),
                                          PM_MESSAGE(WM_GETDLGCODE, TCustomRowView::WMGetDlgCode)});
}

void InitializeComCtrlsViews() { TCustomRowView::RegisterMessages(); }

void FinalizeComCtrlsViews() {
  UnregisterMessageHandlers(TCustomRowView::StaticClass());
  UnRegisterClass(TCustomRowView::StaticClass());
}
