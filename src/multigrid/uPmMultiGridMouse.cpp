// The grid and the mouse and the window around it: clicks, column sizing, the wheel, the
// scroll bar, the focus, leaving the grid, the header hints and the visible-line menu.
#include <algorithm>

#include "controls/iNCLDialogs.h"
#include "multigrid/uPmMultiGrid.h"
#include "multigrid/uPmMultiGridEditor.h"
#include "multigrid/uPmMultiGridImpl.h"
#include "runtime/iZOZStrings.h"
#include "runtime/uCoreFunc.h"
#include "sys/system/Saturate.h"
#include "sys/data/DataSet.h"
#include "sys/system/Format.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Hints.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/NativeClasses.h"
#include "sys/vcl/win/WinApi.h"

using enum TPmMultiGridOption;

namespace {
constexpr UINT kWmImeStartComposition = 0x010D;
}  // namespace

// --- Clicks ---

bool TPmMultiGrid::EnsureFocus() {
  // The grid's own editor holding the focus counts as the grid's.
  if (IsGridFocused() || !TWinControlHelper::CanSetFocus(this)) return true;
  // A focus change runs other controls' handlers, which may keep the focus, so the result is read
  // back instead of assumed.
  SetFocus();
  return IsGridFocused();
}

// Tries the line button, then the header, then the data rows. A header press returns early; the
// others reach the end, where the inherited handling runs if the focus is held. Without an active
// link just that last step is left.
void TPmMultiGrid::WMLButtonDown(TMessage& Message) {
  const TPoint p = PointFromLParam(Message.LParam);
  if (FGridLink->Active()) {
    bool handled = false;
    if (VisibleLineButtonShown() && VisibleLineButtonRect().Contains(p)) {
      // Just noted here; WMLButtonUp switches the line if the release falls on the button too.
      fVisibleLineClick = true;
      handled = true;
    }
    if (!handled && HasOption(goHeaders) && p.Y >= 0 && p.Y <= FRowHeight && p.X >= SatAdd(EdgeLeft(), GapSize())) {
      if (EnsureFocus()) VCL_INHERITED(Message);
      return;
    }
    if (!handled) {
      TPmMultiGridCustomColumn* old = ActualColumn();
      for (Integer i = 0; i < FDataRowCount; ++i) {
        // The row's rectangle is widened by the edges, so a press beside the cells picks the row
        // as well.
        TRect r = RowRect(DisplayRow(i));
        r.Left -= EdgeLeft();
        r.Right += EdgeRight();
        if (!r.Contains(p)) continue;
        FClicking = true;
        // The flag covers the row change and the editor's work, and falls on an exception too.
        TScopeExit clicking([this] { FClicking = false; });
        if (i != FRowIndex) ClickRow(i);
        if (FEditMode) {
          const Integer c = MultiGridColumnAt(*this, FRowIndex, p);
          const IPmColumnList* list = GetLayouts(ActiveLayout());
          // A read-only column does not become FInplaceCol; the selection is cleared and
          // ActualColumn() called at once. Any other column, or a position past the list's end,
          // goes into FInplaceCol.
          if (list && c < static_cast<Integer>(list->size()) && (*list)[static_cast<size_t>(c)]->ReadOnly()) {
            FSelectedColumn = nullptr;
            ActualColumn();
          } else {
            FInplaceCol = c;
            FLastSelectedColumn = nullptr;
            FSelectedColumn = nullptr;
          }
          // Typed text is accepted before UpdateRecord, so that the record is written with it.
          // After that the old cell is left and the editor set up again.
          if (FEditTextModified) AcceptRollText();
          FGridLink->UpdateRecord();
          LeaveCell(false);
          UpdateEditor();
        }
        break;
      }
      TPmMultiGridCustomColumn* now = ActualColumn();
      // Columns are compared, not cells: a press on another row in the same column raises no
      // event.
      if (now != old && OnCellChange) OnCellChange(old, now);
    }
  }
  if (EnsureFocus()) VCL_INHERITED(Message);
}

void TPmMultiGrid::WMLButtonUp(TMessage& Message) {
  if (!fVisibleLineClick) {
    // The inherited handling gives up the capture before it calls MouseUp, and that sends
    // WM_CAPTURECHANGED. The flag keeps WMCaptureChanged from ending a column sizing before
    // MouseUp has set its last width.
    TValueRollback releasing(fReleasingButton, true);
    VCL_INHERITED(Message);
    return;
  }
  // The press took the capture; it is given back though the release goes no further.
  if (MouseCapture()) SetMouseCapture(false);
  fVisibleLineClick = false;
  // A press on the button that is dragged off it and released elsewhere changes nothing.
  if (VisibleLineButtonShown() && VisibleLineButtonRect().Contains(PointFromLParam(Message.LParam))) ToggleVisibleLine();
}

void TPmMultiGrid::WMLButtonDblClk(TMessage& Message) {
  // The first press of the pair has already moved the current row, so testing that row's cells is
  // enough.
  if (FRowCount > 0 && FRowIndex >= 0 && RowCellsRect(DisplayRow(FRowIndex)).Contains(PointFromLParam(Message.LParam)))
    DblClick();
  // The inherited handling would raise the event again, beside the rows too.
  fInheritedDblClick = true;
  TScopeExit atEnd([&] { fInheritedDblClick = false; });
  VCL_INHERITED(Message);
}

void TPmMultiGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  const TShiftState buttons = ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle;
  // The mask drops the other state bits and then asks for the right button alone, without a
  // modifier or a second button.
  if ((Shift & buttons) == ssRight && HasSeveralLines() && X <= GapSize() && Y <= FRowHeight) {
    PopupVisibleLineMenu(TPoint{X, Y});
    return;
  }
  // A hit on a column's edge starts the sizing and keeps the press from the inherited handling.
  if (!SizingHitTest(X, Y)) inherited::MouseDown(Button, Shift, X, Y);
}

void TPmMultiGrid::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (fGridState == TPmGridState::gsColSizing) {
    // No button held: the release went to another window, and the sizing ended with it.
    if ((Shift & (ssLeft | ssRight | ssMiddle)) == 0)
      EndColumnSizing();
    else
      SizeColumn(fSizingColumn, SizingWidth(X), (Shift & ssCtrl) != 0);
  }
  inherited::MouseMove(Shift, X, Y);
}

// The last width is set while the sizing column is still known; the state is cleared at the end,
// after the inherited handling.
void TPmMultiGrid::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (fGridState == TPmGridState::gsColSizing) SizeColumn(fSizingColumn, SizingWidth(X), (Shift & ssCtrl) != 0);
  inherited::MouseUp(Button, Shift, X, Y);
  EndColumnSizing();
}

// A cancelled sizing keeps the width reached so far; the original one is not put back.
void TPmMultiGrid::WMCancelMode(TMessage& Message) {
  VCL_INHERITED(Message);
  EndColumnSizing();
}

void TPmMultiGrid::CMCancelMode(TMessage& Message) {
  VCL_INHERITED(Message);
  EndColumnSizing();
}

// Capture that goes to the grid's own window, or is given up by a release in WMLButtonUp, does not
// end the sizing.
void TPmMultiGrid::WMCaptureChanged(TMessage& Message) {
  VCL_INHERITED(Message);
  // The capture taken by another window: the release will not come here.
  if (!fReleasingButton && (!HandleAllocated() || static_cast<HWND>(Message.LParam) != Handle())) EndColumnSizing();
}

// --- Column sizing ---

bool TPmMultiGrid::SizingHitTest(Integer X, Integer Y, bool AApply) {
  if (!HasOption(goHeaders)) return false;
  const TRect header = RowCellsRect(0);
  // Strictly inside the header row's cells.
  if (!(X > header.Left && X < header.Right - 1 && Y > header.Top && Y < header.Bottom - 1)) return false;
  // The header shows the current record's layout, so the edges are looked for there. Without such
  // a row layout 0 serves, if there are layouts.
  const IPmColumnList* list = GetLayouts(FRowIndex >= 0 && FActiveRows->GetExists(FRowIndex)
                                             ? FActiveRows->GetRows(FRowIndex)->Layout()
                                             : (FLayouts.empty() ? -1 : 0));
  if (!list) return false;
  const Integer shift = CellsLeft();
  // The first hit in list order wins where the zones of two edges overlap.
  for (TPmMultiGridCustomColumn* c : *list) {
    if (!c->Visible()) continue;
    // The column's right edge, 3 pixels around, in 64 bits: a column may be as wide as Integer.
    const Int64 right = Int64{shift} + c->Left() + c->Width();
    const Int64 top = Int64{c->Top()} - 3;
    const Int64 bottom = Int64{c->Top()} + c->Height() + (HasOption(goRowLines) ? 0 : -1) + 3;
    const Int64 left = right - 3;
    const Int64 rightEnd = right + 1 + (HasOption(goFixColLines) && HasOption(goColLines) ? 1 : 0) + 3;
    // With the right edge at 200 the hit runs from 198 to 202, and to 203 when both goFixColLines
    // and goColLines are set.
    if (X > left && X < rightEnd - 1 && Y > top && Y < bottom - 1) {
      // The cursor code asks without applying, so merely hovering over an edge does not start a
      // sizing.
      if (AApply) {
        fGridState = TPmGridState::gsColSizing;
        fSizingColumn = c;
        fSizingPos = X;
        fOriginalSize = c->Width();
      }
      return true;
    }
  }
  return false;
}

// Measured from the press and not from the previous move, so a refused step loses nothing: pressed
// at 200 on a column 80 wide, 215 gives 95 whatever came between. The sum stops at Integer's
// range.
Integer TPmMultiGrid::SizingWidth(Integer X) const { return SatAdd(X, Int64{fOriginalSize} - fSizingPos); }

void TPmMultiGrid::EndColumnSizing() {
  fGridState = TPmGridState::gsNormal;
  fSizingColumn = nullptr;
}

// Shares the change out according to the line's elastic column: kind 1 changes C alone, kind 2
// takes the change from the next column instead, kind 3 changes C and takes it from the next one
// too. Kind 0 refuses.
void TPmMultiGrid::SizeColumn(TPmMultiGridCustomColumn* C, Integer AWidth, bool ASameLayoutOnly) {
  if (!C || fSizingColumnRunning || AWidth == C->Width()) return;
  // SetWidth tells the host, whose answer may lead back here; a nested call returns at once.
  TValueRollback running(fSizingColumnRunning, true);
  const Int64 delta = Int64{AWidth} - C->Width();
  TPmMultiGridCustomColumn *e = nullptr, *n = nullptr, *z = nullptr;
  for (TPmMultiGridCustomColumn* x : FColumns) {
    if (!x->Visible() || x->Line() != C->Line() || x->Layout() != C->Layout()) continue;
    if (x->Elastic()) e = x;
    // Neighbours lie one pixel apart: a column at 0 with width 50 has its next one at 51.
    if (x->Left() == Int64{C->Left()} + C->Width() + 1) n = x;
    z = x;
  }
  // Without an elastic column to give way, growth must fit the window. Width 500, scroll bar 17
  // and gap 12 leave 460: a last column ending at 440 may move by 20, not by 21.
  if (!e && delta > 0 && z) {
    Int64 room = Int64{Width()} - GetSystemMetrics(SM_CXVSCROLL) - 11 - GapSize();
    if (fImages && !fImageFieldName.empty()) room -= fImages->Width();
    if (room < Int64{z->Left()} + z->Width() + delta) return;
  }
  Integer kind = 0;
  // Kind 0 is left for the elastic column itself, or one to the right of it, when nothing follows.
  if (!e || C->Left() < e->Left())
    kind = 1;
  else if (e == C && n)
    kind = 2;
  else if (e->Left() < C->Left() && n)
    kind = 3;
  if (kind == 0) return;
  // The limits are tested before any width changes, so a refused step leaves the line as it was.
  // An elastic column of 40 can give 37 pixels, as 3 must remain.
  if (C->Width() + delta < 3 || (e && e != C && e->Width() - delta < 3)) return;
  if (kind == 2 && n->Width() - delta < 3) return;
  if (kind == 3 && delta > 0 && (n->Width() - delta < 3 || e->Width() + delta < 3)) return;
  // Each width change rebuilds the layouts and tells the host, which may take columns off or
  // free them: the sized column is remembered by value, and a column gone since is passed over.
  const Integer cLeft = C->Left(), cWidth = C->Width(), cLine = C->Line(), cLayout = C->Layout();
  const bool hasNext = n != nullptr;
  const Integer nLeft = n ? n->Left() : -1;
  // Walks a copy, as FColumns may change during the loop; each column is looked up in the live
  // list before it is touched.
  for (TPmMultiGridCustomColumn* x : IPmColumnList(FColumns)) {
    if (std::find(FColumns.begin(), FColumns.end(), x) == FColumns.end()) continue;
    // Without ASameLayoutOnly, columns at the same place on the same line of other layouts change
    // too, which keeps the layouts aligned.
    if (!x->Visible() || x->Line() != cLine || (ASameLayoutOnly && x->Layout() != cLayout)) continue;
    if ((kind == 1 || kind == 3) && x->Left() == cLeft && x->Width() == cWidth)
      x->SetWidth(SatAdd(x->Width(), delta));
    else if ((kind == 2 || kind == 3) && hasNext && x->Left() == nLeft)
      x->SetWidth(SatSub(x->Width(), delta));
  }
}

void TPmMultiGrid::WMSetCursor(TMessage& Message) {
  // WM_SETCURSOR carries no position, so the point stored by the preceding WM_NCHITTEST is used.
  if (Message.LParamLo() == HTCLIENT &&
      (fGridState == TPmGridState::gsColSizing || SizingHitTest(fHitTest.X, fHitTest.Y, false))) {
    if (TCustomForm* form = GetParentForm(this); form && form->HandleAllocated())
      GuiBackend().SetCursor(form->Handle(), crHSplit);
    // A nonzero result tells Windows that the cursor is set and ends further handling.
    Message.Result = 1;
    return;
  }
  VCL_INHERITED(Message);
}

void TPmMultiGrid::WMNCHitTest(TMessage& Message) {
  // The default handling supplies the hit code in the message; the point is just noted beside it.
  DefaultHandler(&Message);
  fHitTest = ScreenToClient(PointFromLParam(Message.LParam));
}

// --- Wheel and scroll bar ---

bool TPmMultiGrid::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // While the popup of a roll column is open, the wheel is reported as not handled here.
  if (FInplaceEdit && FInplaceEdit->IsRollColumn() && FInplaceEdit->IsPopupVisible()) return false;
  if (TWinControlHelper::IsInActiveWindow(this)) DoGridAction(WheelDelta < 0 ? 7 : 6);
  return true;
}

void TPmMultiGrid::WMScroll(TMessage& Message) {
  const bool vertical = Message.Msg == WM_VSCROLL;
  // A vertical scroll message that arrives while another is being handled is dropped. The rollback
  // restores the counter on the early returns too.
  if (vertical && fVScrollCount > 0) return;
  TValueRollback count(fVScrollCount, fVScrollCount + (vertical ? 1 : 0));
  // Outside edit mode the grid needs the focus before it scrolls; if it does not get it, nothing
  // moves.
  if (!FEditMode && !EnsureFocus()) return;
  Integer action = 0;
  switch (Message.WParamLo()) {
    case SB_LINEUP: action = 8; break;
    case SB_LINEDOWN: action = 9; break;
    case SB_PAGEUP: action = 10; break;
    case SB_PAGEDOWN: action = 11; break;
    case SB_TOP: action = 12; break;
    case SB_BOTTOM: action = 13; break;
    case SB_THUMBPOSITION: {
      TDataSet* ds = FGridLink->Active() ? FGridLink->DataSet() : nullptr;
      // A sequenced dataset takes the thumb position as a record number: of 100 records, 40 goes
      // to record 40, while 1 and 100 run the same actions as SB_TOP and SB_BOTTOM.
      if (ds && ds->IsSequenced()) {
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
        GetScrollInfo(Handle(), SB_VERT, &si);
        if (si.nTrackPos <= 1)
          action = 12;
        else if (si.nTrackPos >= ds->RecordCount())
          action = 13;
        else {
          ds->SetRecNo(si.nTrackPos);
          AfterMove();
        }
      } else {
        // Without record numbers the position is read as a step: 0 and 4 act as the two ends, 1
        // and 3 as a page up and down, and 2 moves nothing.
        switch (Message.WParamHi()) {
          case 0: action = 12; break;
          case 1: action = 10; break;
          case 3: action = 11; break;
          case 4: action = 13; break;
          default: break;
        }
      }
      break;
    }
    default: break;
  }
  if (action != 0) DoGridAction(action);
}

// --- Focus ---

void TPmMultiGrid::ApplyImeSettings() {
  // Input methods are not switched on this platform; only the state is kept.
  if (FColumns.empty()) return;
  ActualColumn();
  FNeedRestoreImeName = !FOriginalImeName.empty();
}

void TPmMultiGrid::WMSetFocus(TMessage& Message) {
  VCL_INHERITED(Message);
  const HWND from = reinterpret_cast<HWND>(Message.WParam);
  // Focus that comes back from the grid's own editor did not leave the grid, so the editor is not
  // set up again for it.
  if (!FInplaceEdit || !FInplaceEdit->HandleAllocated() || from != FInplaceEdit->Handle()) {
    ApplyImeSettings();
    InvalidateCurrentRow();
    UpdateEditor();
  }
  // WMKillFocus noted that the grid was in edit mode; the editor is brought up to date once and
  // the note dropped.
  if (FSuspendedEditMode) UpdateEditor();
  FSuspendedEditMode = false;
  if (!FEditMode) InvalidateCurrentRow();
  Invalidate();
}

void TPmMultiGrid::WMKillFocus(TMessage& Message) {
  VCL_INHERITED(Message);
  // Noted before CloseEditor, which may end the edit mode.
  FSuspendedEditMode = FEditMode;
  const HWND to = reinterpret_cast<HWND>(Message.WParam);
  // Focus moving to the inplace editor stays within the grid, and closing the editor then would
  // take it away just as it gets the focus.
  const bool toEditor = FInplaceEdit && FInplaceEdit->HandleAllocated() && to == FInplaceEdit->Handle();
  if (FEditMode) {
    if (FInplaceEdit && !toEditor && !HasOption(goAlwaysShowEditor)) CloseEditor();
  } else {
    InvalidateCurrentRow();
  }
  InvalidateCurrentRow();
  Invalidate();
}

void TPmMultiGrid::CMExit(TMessage& Message) {
  // The cached row bitmaps hold the colours of a focused grid, so the rows must be rendered again,
  // not just copied.
  if (HasOption(goClearHighlightRowOnLostFocus))
    for (Integer i = 0; i < FActiveRows->RowsCount(); ++i) FActiveRows->GetRows(i)->SetDirty(true);
  if (FGridLink->Active()) {
    // A write or cancel that throws puts the focus back into the grid; Dismiss is reached after
    // success.
    TScopeExit onFailure([&] { SetFocus(); });
    TDataSet* ds = FGridLink->DataSet();
    // With goCancelOnExit an inserted record nobody has changed is cancelled; in all other cases
    // the record is updated.
    if (!HasOption(goCancelOnExit) || ds->State() != dsInsert || ds->Modified() || FGridLink->IsModified())
      FGridLink->UpdateRecord();
    else
      ds->Cancel();
    onFailure.Dismiss();
  }
  VCL_INHERITED(Message);
}

void TPmMultiGrid::WMCommand(TMessage& Message) {
  // Notifications from any window other than the inplace editor are ignored.
  if (!FInplaceEdit || !FInplaceEdit->HandleAllocated() ||
      static_cast<HWND>(Message.LParam) != FInplaceEdit->Handle())
    return;
  switch (Message.WParamHi()) {
    case EN_SETFOCUS: Invalidate(); break;
    case EN_CHANGE:
      FInplaceEdit->TextChanged();
      UpdateText();
      break;
    default: break;
  }
}

// --- Hints ---

void TPmMultiGrid::SwitchHintsOff() {
  SetShowHint(false);
  Application()->CancelHint();
  fHintColumn = nullptr;
}

void TPmMultiGrid::ShowHintText(const String& AText, TMessage&) {
  if (AText == Hint()) return;
  SetHint(AText);
  Application()->CancelHint();
  SetShowHint(true);
}

void TPmMultiGrid::WMMouseMoveHint(TMessage& Message) {
  const TPoint p = PointFromLParam(Message.LParam);
  // Hints belong to the header: below it, without it or at design time an active hint is switched
  // off.
  if (!HasOption(goHeaders) || IsDesigning() || p.Y > FRowHeight) {
    if (ShowHint() || fHintColumn) SwitchHintsOff();
  } else if (p.X < SatAdd(EdgeLeft(), GapSize()) && HasSeveralLines()) {
    fHintColumn = nullptr;
    ShowHintText(Format(u"Přepne zobrazení řádku (%s)", {ShortCutToText(ShortCut(VK_SPACE, ssCtrl))}) + u"\r\n" +
                     Format(u"Otevře nabídku (%s)", {ShortCutToText(ShortCut(VK_SPACE, ssShift | ssCtrl))}),
                 Message);
  } else if (RowCellsRect(0).Contains(p)) {
    TPmMultiGridCustomColumn* column = nullptr;
    const Integer layout = FRowIndex >= 0 && FActiveRows->GetExists(FRowIndex) ? FActiveRows->GetRows(FRowIndex)->Layout() : 0;
    if (const IPmColumnList* list = GetLayouts(layout)) {
      const TRect row = RowCellsRect(0);
      for (TPmMultiGridCustomColumn* c : *list) {
        TRect r = c->GetBoundsRect();
        // Column bounds count from the row's first cell, so they are moved to window coordinates
        // before the test.
        r.Offset(row.Left, row.Top);
        if (r.Contains(p)) {
          column = c;
          break;
        }
      }
    }
    if (!column) {
      SwitchHintsOff();
    } else if (column != fHintColumn) {
      fHintColumn = column;
      // A column without a hint of its own shows its caption, which helps where the header cuts
      // the text.
      ShowHintText(ZOZString::IsBlank(column->Hint()) ? column->Caption() : column->Hint(), Message);
    }
  }
  // Reached on every path; the inherited handling is what leads to MouseMove and so to the column
  // sizing.
  VCL_INHERITED(Message);
}

// --- Visible-line button and menu ---

bool TPmMultiGrid::VisibleLineButtonShown() { return HasOption(goHeaders) && HasSeveralLines() && !IsDesigning(); }

TRect TPmMultiGrid::VisibleLineButtonRect() {
  if (TStyleManager::Enabled() && TStyleManager::IsCustomStyleActive()) {
    // Centred in the strip left of the cells, which a gap at Integer's end makes as wide.
    const Integer left = SatInteger((Int64{CellsLeft()} - 16) / 2);
    return TRect{left, 0, SatAdd(left, 16), FRowHeight};
  }
  return TRect{0, 0, GapSize(), FRowHeight};
}

void TPmMultiGrid::VisibleLineItemClick(TObject* Sender) {
  // Tags are one above the line number, so tag 0 of the whole-row item gives -1, which shows all
  // lines.
  if (auto* item = dynamic_cast<TMenuItem*>(Sender)) SetVisibleLine(static_cast<Integer>(item->Tag()) - 1);
}

void TPmMultiGrid::PopupVisibleLineMenu(TPoint AClient) {
  // The menu is made at the first call and reused; its items are built anew each time to follow
  // the lines and the check mark.
  if (!fVisibleLinePopupMenu) fVisibleLinePopupMenu = New<TPopupMenu>(this);
  TMenuItem* items = fVisibleLinePopupMenu->Items();
  items->Clear();
  auto add = [&](const String& caption, Integer tag, bool checked) {
    auto* item = New<TMenuItem>(fVisibleLinePopupMenu);
    item->SetCaption(caption);
    item->SetTag(tag);
    item->SetRadioItem(true);
    item->SetGroupIndex(1);
    item->OnClick = TNotifyEvent(this, &TPmMultiGrid::VisibleLineItemClick);
    items->Add(item);
    // Checked after Add: a radio item clears the others of its group through the parent menu,
    // which it has from then on.
    item->SetChecked(checked);
  };
  // MaxLine counts from 0: a row of two lines gives 1, and the menu gets two line items with tags
  // 1 and 2 before the whole-row item.
  const Integer maxLine = MaxLine();
  if (maxLine > 0)
    for (Integer i = 0; i <= maxLine; ++i) add(Format(u"%d. část řádku", {i + 1}), i + 1, i == fVisibleLine);
  add(u"Celý řádek", 0, fVisibleLine == -1);
  const TPoint p = ClientToScreen(AClient);
  fVisibleLinePopupMenu->Popup(p.X, p.Y);
}

// --- Messages ---

void TPmMultiGrid::RegisterInputMessages() {
  // Both scroll messages share WMScroll, which tells them apart by Msg. WM_MOUSEMOVE goes to the
  // hint handler, which must pass it on.
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_LBUTTONDOWN, TPmMultiGrid::WMLButtonDown),
                                          PM_MESSAGE(WM_LBUTTONUP, TPmMultiGrid::WMLButtonUp),
                                          PM_MESSAGE(WM_LBUTTONDBLCLK, TPmMultiGrid::WMLButtonDblClk),
                                          PM_MESSAGE(WM_VSCROLL, TPmMultiGrid::WMScroll),
                                          PM_MESSAGE(WM_HSCROLL, TPmMultiGrid::WMScroll),
                                          PM_MESSAGE(WM_SETFOCUS, TPmMultiGrid::WMSetFocus),
                                          PM_MESSAGE(WM_KILLFOCUS, TPmMultiGrid::WMKillFocus),
                                          PM_MESSAGE(WM_GETDLGCODE, TPmMultiGrid::WMGetDlgCode),
                                          PM_MESSAGE(CM_CHILDKEY, TPmMultiGrid::CMChildKey),
                                          PM_MESSAGE(kWmImeStartComposition, TPmMultiGrid::WMImeStartComposition),
                                          PM_MESSAGE(WM_SETCURSOR, TPmMultiGrid::WMSetCursor),
                                          PM_MESSAGE(WM_NCHITTEST, TPmMultiGrid::WMNCHitTest),
                                          PM_MESSAGE(WM_CHAR, TPmMultiGrid::WMChar),
                                          PM_MESSAGE(WM_COMMAND, TPmMultiGrid::WMCommand),
                                          PM_MESSAGE(CM_EXIT, TPmMultiGrid::CMExit),
                                          PM_MESSAGE(WM_MOUSEMOVE, TPmMultiGrid::WMMouseMoveHint),
                                          PM_MESSAGE(WM_CANCELMODE, TPmMultiGrid::WMCancelMode),
                                          PM_MESSAGE(WM_CAPTURECHANGED, TPmMultiGrid::WMCaptureChanged),
                                          PM_MESSAGE(CM_CANCELMODE, TPmMultiGrid::CMCancelMode)});
}
