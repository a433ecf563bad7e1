// The grid's keyboard: the current record and cell, showing and placing the in-place editor,
// the editor's hooks, the action codes and the key tables of the grid and of its editor.
#include <algorithm>

#include "controls/iNCLDialogs.h"
#include "controls/uNCLDlgFunc.h"
#include "datasets/uDatasetUtilities.h"
#include "dbgrids/iGridFindDialog.h"
#include "sys/system/Saturate.h"
#include "sys/system/ScopeExit.h"
#include "multigrid/uPmMultiGrid.h"
#include "multigrid/uPmMultiGridEditor.h"
#include "multigrid/uPmMultiGridImpl.h"
#include "runtime/iZOZStrings.h"
#include "runtime/uCoreFunc.h"
#include "sys/data/DataSet.h"
#include "sys/data/DB.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/win/TypedPair.h"
#include "sys/vcl/win/WinApi.h"

using enum TPmMultiGridOption;

namespace {
// The key tests compare the shift state with ==, so other bits it can carry, such as a held mouse
// button, must be masked off first or Shift+Up would not match.
constexpr TShiftState kShiftMask = ssShift | ssAlt | ssCtrl;

// The action of a key by its exact modifiers: Shift, Shift+Ctrl, anything else.
Integer MGShifted(TShiftState s, Integer AShift, Integer AShiftCtrl, Integer AOther) {
  // Ctrl or Alt alone counts as anything else: Ctrl+Up with 18, 22, 6 gives 6, the same as a bare
  // Up.
  return s == ssShift ? AShift : s == (ssShift | ssCtrl) ? AShiftCtrl : AOther;
}

// Ctrl+Space toggles the visible line, Shift+Ctrl+Space opens its menu.
void MGSpaceKey(TPmMultiGrid* AGrid, TShiftState s) {
  if (s == ssCtrl)
    AGrid->ToggleVisibleLine();
  else if (s == (ssShift | ssCtrl))
    AGrid->PopupVisibleLineMenu(TPoint{0, 0});
}

// The visible column of the current row's layout with the order given on the point's line.
TPmMultiGridCustomColumn* ColumnWithOrderAt(TPmMultiGrid& G, TPoint P, Integer AOrder, Integer& AIndex) {
  AIndex = -1;
  const TPmMultiGrid::IPmColumnList* list = G.GetLayouts(G.ActiveLayout());
  if (!list) return nullptr;
  // Column bounds are relative to the row's cells, so the row's origin in the grid is needed to
  // compare them with the point.
  const TRect row = G.RowCellsRect(G.DisplayRow(G.InplaceRow()));
  for (size_t i = 0; i < list->size(); ++i) {
    TPmMultiGridCustomColumn* c = (*list)[i];
    if (!c->Visible() || c->Order() != AOrder) continue;
    // Same line: the point's top lies within the column's lines.
    if (P.Y - row.Top < c->Top() || P.Y - row.Top >= c->Top() + c->Height()) continue;
    AIndex = static_cast<Integer>(i);
    return c;
  }
  return nullptr;
}

}  // namespace

// --- Current column ---

TPmMultiGridCustomColumn* TPmMultiGrid::ActualColumn() {
  // The current column is worked out on demand. A cached FSelectedColumn wins; after that come the
  // place of the last column, a pending wrap from MoveToCell, and finally FInplaceCol. LeaveCell
  // clears the cache, so the next call decides again.
  if (FInplaceRow < 0) FInplaceRow = FRowIndex;
  if (FSelectedColumn) return FSelectedColumn;
  const IPmColumnList* list = GetLayouts(ActiveLayout());
  const Integer count = list ? static_cast<Integer>(list->size()) : 0;
  Integer wrap = 0;
  // The new row may use another layout, so the column is sought at the same place: same order on
  // the same line with the same field name, else whatever visible column lies under the old
  // column's corner.
  if (FLastSelectedColumn) {
    TPmMultiGridCustomColumn* r = FLastSelectedColumn;
    const TRect row = RowCellsRect(DisplayRow(FInplaceRow));
    const TPoint p{row.Left + r->Left(), row.Top + r->Top()};
    Integer index = -1;
    TPmMultiGridCustomColumn* same = ColumnWithOrderAt(*this, p, r->Order(), index);
    FInplaceCol = index;
    if (!same || FInplaceCol < 0 || FInplaceCol >= count || (*list)[static_cast<size_t>(FInplaceCol)]->FieldName() != r->FieldName())
      FInplaceCol = MultiGridColumnAt(*this, FInplaceRow, p);
    if (FInplaceCol > 0 && FInplaceCol < count) {
      // The forward search includes the start column, so an editable one is kept. As the start is
      // above 0, a result of 0 can only mean that nothing was found, and the search turns back.
      const Integer forward = FindEditableColumn(true, FInplaceCol, wrap);
      FInplaceCol = forward > 0 ? forward : FindEditableColumn(false, FInplaceCol, wrap);
    } else {
      FInplaceCol = FindEditableColumn(true, 0, wrap);
    }
  } else if (FWrapFlag != 0) {
    // A forward wrap enters the new row at its first column, a backward one at its last: with 5
    // columns and a flag of -1 the search runs from 4 down to 0. If it finds nothing, the start
    // column stays.
    const Integer from = FWrapFlag > 0 ? 0 : count - 1;
    FInplaceCol = from;
    const Integer found = FindEditableColumn(FWrapFlag > 0, from, wrap);
    if (wrap == 0) FInplaceCol = found;
  } else if (FInplaceCol <= 0 || FInplaceCol >= count) {
    FInplaceCol = FindEditableColumn(true, 0, wrap);
  }
  // The result may be read-only, because the search answers 0 when no column is editable;
  // UpdateEditor tests for that. An index outside the layout gives null.
  FSelectedColumn = list && FInplaceCol >= 0 && FInplaceCol < count ? (*list)[static_cast<size_t>(FInplaceCol)] : nullptr;
  // A column already remembered is kept, so moving through rows with different layouts keeps
  // aiming at the same place.
  if (!FLastSelectedColumn) FLastSelectedColumn = FSelectedColumn;
  return FSelectedColumn;
}

// P is in the same coordinates as RowCellsRect. Since 0 is also the index of the first column, the
// result alone does not tell a hit there from a miss.
Integer MultiGridColumnAt(TPmMultiGrid& G, Integer ARow, TPoint P) {
  TPmActiveRows* rows = G.ActiveRows();
  // GetRows creates rows on demand, so the row is checked against Count before it is asked for.
  if (ARow < 0 || !rows || ARow >= rows->Count()) return 0;
  const TPmMultiGrid::IPmColumnList* list = G.GetLayouts(rows->GetRows(ARow)->Layout());
  if (!list) return 0;
  const TRect row = G.RowCellsRect(G.DisplayRow(ARow));
  for (size_t i = 0; i < list->size(); ++i) {
    TPmMultiGridCustomColumn* c = (*list)[i];
    if (!c->Visible()) continue;
    TRect r = c->GetBoundsRect();
    r.Offset(row.Left, row.Top);
    if (r.Contains(P)) return static_cast<Integer>(i);
  }
  return 0;
}

// Searches from AFrom inclusive and reports in AWrap how it ended: 0 for found, 1 for past the
// last column, -1 for past the first. With 4 columns of which 1 and 3 are editable, forward from 2
// gives 3, and forward from 4 gives 0 with AWrap 1. Without a current row or layout both the
// result and AWrap are 0.
Integer TPmMultiGrid::FindEditableColumn(bool AForward, Integer AFrom, Integer& AWrap) {
  AWrap = 0;
  if (FInplaceRow == -1) return 0;
  const IPmColumnList* list = GetLayouts(ActiveLayout());
  if (!list) return 0;
  const Integer count = static_cast<Integer>(list->size());
  auto editable = [&](Integer i) {
    TPmMultiGridCustomColumn* c = (*list)[static_cast<size_t>(i)];
    // A column of zero width counts as not editable, so the keyboard never stops on a cell that
    // cannot be seen.
    return c->Visible() && !c->ReadOnly() && c->Width() > 0;
  };
  if (AForward) {
    // The clamps here and in the backward loop let callers pass the current index plus or minus
    // one without checking the ends.
    for (Integer i = std::max(0, AFrom); i < count; ++i)
      if (editable(i)) return i;
    AWrap = 1;
  } else {
    for (Integer i = std::min(AFrom, count - 1); i >= 0; --i)
      if (editable(i)) return i;
    AWrap = -1;
  }
  return 0;
}

void TPmMultiGrid::SetSelectedColumn(TPmMultiGridCustomColumn* Value) {
  // Only a column the grid holds can be its current one: it hears when that column goes, and
  // of no other. Any other column is ignored.
  if (Value && std::find(FColumns.begin(), FColumns.end(), Value) == FColumns.end()) return;
  TPmMultiGridCustomColumn* current = ActualColumn();
  if (Value == current) return;
  ApplyImeSettings();
  // The handler runs before the change, while the old cell is still current; MoveToCell calls it
  // after the move.
  if (OnCellChange) OnCellChange(current, Value);
  // This must come before the assignment below: it ends editing on the old column and then clears
  // both column fields.
  LeaveCell(true);
  FSelectedColumn = FLastSelectedColumn = Value;
  // Keeps the index in step with the column. A column outside the active layout leaves the index
  // as it was.
  if (const IPmColumnList* list = GetLayouts(ActiveLayout())) {
    auto it = std::find(list->begin(), list->end(), Value);
    if (it != list->end()) FInplaceCol = static_cast<Integer>(it - list->begin());
  }
  UpdateEditor();
}

// The default is the first editable column. A handler may replace it, but its choice counts only
// if that column is in the active layout, visible and not read-only.
void TPmMultiGrid::SetFirstColumn() {
  Integer wrap = 0;
  Integer c = FindEditableColumn(true, 0, wrap);
  if (OnSelectFirstColumn) {
    if (FInplaceRow < 0) {
      c = 0;
    } else {
      TPmMultiGridCustomColumn* column = nullptr;
      OnSelectFirstColumn(this, column);
      if (const IPmColumnList* list = GetLayouts(ActiveLayout()); list && column) {
        auto it = std::find(list->begin(), list->end(), column);
        if (it != list->end() && column->Visible() && !column->ReadOnly()) c = static_cast<Integer>(it - list->begin());
      }
    }
  }
  FInplaceCol = c;
  // Forgetting both columns makes the next ActualColumn call go by the index just set instead of
  // returning to the old place.
  LeaveCell(true);
  UpdateEditor();
}

bool TPmMultiGrid::CanEditGrid() {
  if (!FGridLink->Active() || FReadOnly || IsDesigning()) return false;
  TDataSet* ds = FGridLink->DataSet();
  if (!ds || !ds->CanModify()) return false;
  // One column that is not read-only is enough for the grid to be editable.
  Integer readOnly = 0;
  for (TPmMultiGridCustomColumn* c : FColumns)
    if (c->ReadOnly()) ++readOnly;
  return readOnly < ColumnCount();
}

bool TPmMultiGrid::CanEdit() { return !FLayouts.empty() && HasOption(goAllowEdit) && CanEditGrid(); }

// --- Edit mode and the editor ---

void TPmMultiGrid::SetEditMode(bool Value) {
  // FEditMode itself is changed by ShowEditor and HideEditor. A request to turn editing on is
  // silently ignored when CanEdit refuses it.
  if (Value == FEditMode) return;
  if (!Value)
    HideEditor();
  else if (CanEdit())
    ShowEditor();
}

String TPmMultiGrid::InplaceEditText() const { return FInplaceEdit ? FInplaceEdit->Text() : String(); }

bool TPmMultiGrid::IsGridFocused() {
  // The editor is a child window with its own focus, so focus in either window counts as the
  // grid's.
  if (HandleAllocated() && Focused()) return true;
  return FInplaceEdit && FInplaceEdit->HandleAllocated() && FInplaceEdit->Focused();
}

// Brings the single in-place editor over the current cell, creating it on first use. Outside edit
// mode it does nothing, so callers need not check. fInPlaceEditUpdating is set for the duration
// and restored on each way out.
void TPmMultiGrid::UpdateEditor() {
  if (!FEditMode) return;
  TValueRollback updating(fInPlaceEditUpdating, true);
  // ResetCell leaves -1 here, which means the row is to be taken again from the active record.
  if (FInplaceRow == -1) FInplaceRow = FRowIndex;
  const TRect r = RowCellsRect(DisplayRow(FInplaceRow));
  TPmMultiGridCustomColumn* c = ActualColumn();
  FSelectedColumn = c;
  if (!c) return;
  // Only the editor is hidden; edit mode stays on, so the editor comes back at the next writable
  // cell.
  if (c->ReadOnly()) {
    if (FInplaceEdit) FInplaceEdit->Hide();
    return;
  }
  if (!FInplaceEdit) {
    FInplaceEdit = New<TPmInplaceEdit>(this);
    FInplaceEdit->SetGrid(this);
    FInplaceEdit->SetParent(this);
  }
  // One editor serves all the columns, so the button left by the previous column is hidden before
  // the new column's hook sets the editor up.
  FInplaceEdit->Button()->SetVisible(false);
  c->AfterSetInplaceEdit();
  FInplaceEdit->Move(TRect{SatAdd(r.Left, c->Left()), SatAdd(r.Top, c->Top()),
                           SatInteger(Int64{r.Left} + c->Left() + c->Width()),
                           SatInteger(Int64{r.Top} + c->Top() + c->Height())});
  // A MaxLength of -1 marks a cell whose text may be shown but not changed.
  FCanEditModify = FInplaceEdit->MaxLength() != -1;
  if (IsGridFocused()) FInplaceEdit->SelectAll();
}

void TPmMultiGrid::ShowEditor() {
  InvalidateCurrentRow();
  // Must be set before UpdateEditor, which returns at once outside edit mode.
  FEditMode = true;
  UpdateEditor();
}

void TPmMultiGrid::HideEditor() {
  // Cleared first, so an UpdateEditor call made while the cell is being left does not bring the
  // editor back. CloseEditor has to precede LeaveCell, because it takes the text for
  // FSelectedColumn, which LeaveCell clears.
  FEditMode = false;
  CloseEditor();
  LeaveCell(true);
}

void TPmMultiGrid::CloseEditor() {
  if (!FInplaceEdit) return;
  UpdateText();
  FInplaceEdit->Hide();
}

// Ends work on the current cell: changed text goes to the record, then the column gets its exit
// call and an open popup is closed. With AForget false the last column stays remembered, so
// ActualColumn can find the same place in another row.
void TPmMultiGrid::LeaveCell(bool AForget) {
  if (FEditTextModified && !IsDestroying() && FGridLink) FGridLink->UpdateRecord();
  if (FLastSelectedColumn) {
    try {
      FLastSelectedColumn->EditorExit();
      if (FInplaceEdit && FInplaceEdit->IsPopupVisible()) FInplaceEdit->CloseUp(true);
    } catch (...) {
      // Leaving a cell never stops on the column: it is forgotten.
      FLastSelectedColumn = nullptr;
    }
  }
  if (AForget) FLastSelectedColumn = nullptr;
  FSelectedColumn = nullptr;
  InvalidateCurrentRow();
}

void TPmMultiGrid::ResetCell() {
  // A click inside the grid in edit mode sets the cell itself, so a reset arriving meanwhile is
  // ignored.
  if (FClicking && FEditMode) return;
  LeaveCell(false);
  FInplaceCol = FInplaceRow = -1;
  UpdateEditor();
}

void TPmMultiGrid::ResetCurrentCell() { ResetCell(); }

void TPmMultiGrid::StartEditWithChar(Char Ch) {
  // The editor has to exist and be placed before the character that started the edit can be posted
  // to it.
  ShowEditor();
  // The character stays the editor's: an editor the cell keeps hidden drops it, as a hidden
  // window takes no keys.
  if (FInplaceEdit && FInplaceEdit->HandleAllocated()) PostMessage(FInplaceEdit->Handle(), WM_CHAR, Ch, 0);
}

void TPmMultiGrid::AcceptRollText() {
  if (FInplaceEdit && FInplaceEdit->EditStyle() == TPmEditStyle::esEllipsis && FInplaceEdit->IsRollColumn())
    FInplaceEdit->CloseUp(true);
}

// --- Editor hooks ---

bool TPmMultiGrid::CanEditModify() {
  // More than a query: when the checks pass it puts the dataset into edit state and marks the link
  // modified, so call it only when a change is about to follow.
  if (FReadOnly || !FGridLink->Active() || FGridLink->ReadOnly()) return false;
  TPmMultiGridCustomColumn* c = ActualColumn();
  if (!c || c->ReadOnly()) return false;
  TField* field = c->Field();
  if (!field || !field->CanModify()) return false;
  // Blob fields are refused unless they hold wide memo text or have an OnSetText handler to turn
  // the text into a value.
  if (field->IsBlob() && field->DataType() != ftWideMemo && !field->OnSetText) return false;
  FGridLink->Edit();
  // Asking for edit state can fail without an exception, so the state is checked before the link
  // is marked modified.
  if (!FGridLink->Editing()) return false;
  FGridLink->Modified();
  return true;
}

bool TPmMultiGrid::CanEditAcceptKey(Char Key) {
  TPmMultiGridCustomColumn* c = ActualColumn();
  if (!c) return false;
  // A pair is judged whole at its high half, with its low half waiting behind it in the editor.
  String typedChar(1, Key);
  if (FInplaceEdit && FInplaceEdit->HandleAllocated())
    if (const Char low = PendingLowHalf(FInplaceEdit->Handle(), Key)) typedChar += low;
  bool accept = std::all_of(typedChar.begin(), typedChar.end(), [c](Char ch) { return c->IsValidChar(ch); });
  if (accept && c->Kind() == ckLookup && FInplaceEdit) {
    const String text = FInplaceEdit->Text();
    const Integer start = FInplaceEdit->SelStart();
    const Integer end = start + FInplaceEdit->SelLength();
    // When the whole text is selected, or there is none, the key starts a new text and is not
    // matched against the list.
    if (start != 0 || end != static_cast<Integer>(text.size())) {
      // The text before the selection plus the key must begin some list item. With "Be" and the
      // caret at its end, typing "r" tests "Ber" against the first three characters of each item.
      // Without a pick list the key is refused.
      const String typed = (start != 0 || end != 0 ? text.substr(0, static_cast<size_t>(start)) : text) + typedChar;
      accept = false;
      if (c->HasPickList())
        for (Integer i = 0; i < c->PickList()->Count() && !accept; ++i)
          accept = CFxString::AnsiSame(c->PickList()->Strings(i).substr(0, typed.size()), typed);
    }
  }
  return accept;
}

void TPmMultiGrid::SetEditText(TPmMultiGridCustomColumn*, const String& AText) {
  // Unchanged text does not raise the modified flag, so merely visiting a cell does not make
  // LeaveCell write the record.
  if (AText == FEditText) return;
  FEditText = AText;
  FEditTextModified = true;
}

String TPmMultiGrid::GetEditText() {
  // While editing is suspended the typed text is not yet in the field, so it takes precedence over
  // the column's text.
  if (FEditTextModified && FSuspendedEditMode) return FEditText;
  if (!FGridLink->Active()) return String();
  TPmMultiGridCustomColumn* c = ActualColumn();
  if (!c) return String();
  c->RefreshText();
  return c->GetText();
}

void TPmMultiGrid::UpdateText() {
  if (FSelectedColumn && FInplaceEdit) SetEditText(FSelectedColumn, FInplaceEdit->Text());
}

void TPmMultiGrid::EditButtonClick() {
  TProfiledScopeDroppingExitErrors<TPmMultiGrid> profiled(*this, u"EditButtonClick");
  RunShowingErrors(GetParentForm(this), [&] {
    bool allow = CanEditModify();
    TPmMultiGridCustomColumn* c = ActualColumn();
    // The flag is passed by reference, so the handler can refuse an allowed action or permit a
    // refused one.
    if (c && c->OnAllowUserAction) c->OnAllowUserAction(c, allow);
    if (!allow || !c) return;
    // The typed text is stored before the action, so the action works on the current value;
    // UpdateEditor afterwards shows what it left.
    UpdateText();
    UpdateData();
    c->UserAction();
    UpdateEditor();
  });
}

void TPmMultiGrid::FindValueInGrid() {
  if (TDataSet* ds = FGridLink->DataSet()) PostDataSetIfInEditModes(ds, GetParentForm(this), false, false);
  CFxGridFindDialog::ExecuteMultiGridFindDialog(this);
}

// --- Actions ---

void TPmMultiGrid::AfterMove() { UpdateSelectionAfterMove(); }

// In the pairs from 18 to 25 the even code goes up and the odd one down. 18 to 21 are the Shift
// forms and 22 to 25 the Shift+Ctrl forms, by a row or by a page of buffered rows.
void TPmMultiGrid::SelectionAction(Integer ACode) {
  const Integer page = FGridLink->BufferCount();
  switch (ACode) {
    case 16: DoDelete(); break;
    case 18:
    case 19: MoveAndMark(true, ACode == 18 ? -1 : 1, 2, true, ssShift); break;
    case 20:
    case 21:
      MoveAndMark(true, ACode == 20 ? -page : page, 2, true, ssShift);
      Invalidate();
      break;
    case 22:
    case 23: MoveAndMark(true, ACode == 22 ? -1 : 1, 1, false, ssShift | ssCtrl); break;
    case 24:
    case 25:
      MoveAndMark(true, ACode == 24 ? -page : page, 1, true, ssShift | ssCtrl);
      Invalidate();
      break;
    case 26: MoveAndMark(true, 1, 1, false, 0); break;
    case 27: SelectAll(); break;
    case 28: UnselectAll(); break;
    case 29: SaveSelectedRowsToClipboard(); break;
    default: break;
  }
}

// KeyDown and CMChildKey both translate keys into these codes, so a key means the same whether the
// grid or its editor has the focus. A code without a case here goes on to SelectionAction, which
// ignores those it does not know.
void TPmMultiGrid::DoGridAction(Integer ACode) {
  if (!FGridLink->Active()) return;
  TDataSet* ds = FGridLink->DataSet();
  const Integer page = FGridLink->BufferCount();
  switch (ACode) {
    case 1: SetEditMode(!FEditMode); break;
    case 2: MoveToCell(false); break;
    case 3: MoveToCell(true); break;
    case 4:
    case 6: MoveRows(-1); AfterMove(); break;
    case 5:
    case 7: MoveRows(1); AfterMove(); break;
    case 8: MoveRows(-1, true); AfterMove(); break;
    case 9: MoveRows(1, true); AfterMove(); break;
    case 10: MoveRows(-page); AfterMove(); break;
    case 11: MoveRows(page); AfterMove(); break;
    case 12: ds->First(); AfterMove(); break;
    case 13: ds->Last(); AfterMove(); break;
    case 14:
      if (HasOption(goAllowInsert) && CanEdit() && !FReadOnly) {
        // The new record must exist before the editor opens, since the editor and SetFirstColumn
        // work on the current row.
        ds->Insert();
        SetEditMode(true);
        SetFirstColumn();
      }
      break;
    case 15:
      if (HasOption(goAllowAppend) && CanEdit() && !FReadOnly) {
        CFxDataset::Append(ds);
        SetEditMode(true);
        SetFirstColumn();
      }
      break;
    case 17:
      FGridLink->Reset();
      ds->Cancel();
      // With goAlwaysShowEditor the editor stays open after the cancel.
      if (!HasOption(goAlwaysShowEditor)) SetEditMode(false);
      break;
    default:
      // 16 and 18 to 29 mark and delete rows.
      SelectionAction(ACode);
      break;
  }
}

void TPmMultiGrid::MoveToCell(bool AForward) {
  // Called first for its side effect too: it brings FInplaceCol up to date before the index is
  // read.
  TPmMultiGridCustomColumn* old = ActualColumn();
  const Integer c = FInplaceCol;
  LeaveCell(true);
  // The wrap result goes into the member on purpose. In a row of 3 editable columns, Tab at index
  // 2 searches from 3, finds nothing and sets 1; the editor update during MoveRows then lets
  // ActualColumn enter the next row at its first column. LeaveCell(true) is needed before it, as a
  // remembered column would win over the flag.
  FInplaceCol = FindEditableColumn(AForward, AForward ? c + 1 : c - 1, FWrapFlag);
  if (FWrapFlag != 0) {
    MoveRows(FWrapFlag);
    AfterMove();
  }
  // Cleared once the row has changed, or a later ActualColumn call would jump to the row's edge
  // again.
  FWrapFlag = 0;
  UpdateEditor();
  TPmMultiGridCustomColumn* now = ActualColumn();
  if (now != old && OnCellChange) OnCellChange(old, now);
}

// True when Tab or Shift+Tab has no further cell to go to, so the focus should move to another
// control. It needs both the outermost record and no editable column left in that direction.
bool TPmMultiGrid::TabLeavesGrid(TShiftState AShift) {
  TDataSet* ds = FGridLink->DataSet();
  if (!DataSource() || !ds || !ds->Active()) return false;
  const TShiftState s = AShift & kShiftMask;
  // Bof and Eof may still be false while standing on the first or last record, so sequenced
  // datasets are also asked for the record number.
  const bool atFirst = ds->Bof() || (ds->IsSequenced() && ds->RecNo() == 1);
  const bool atLast = ds->Eof() || (ds->IsSequenced() && ds->RecNo() == ds->RecordCount());
  const bool modified = ds->Modified() || FGridLink->IsModified();
  // On the last record Tab stays in the grid when appending is allowed, because MoveRows then adds
  // a record. An inserted record with nothing entered is the exception: there Tab leaves instead
  // of adding another empty one.
  const bool leaves = (atFirst && s == ssShift) ||
                      (atLast && s == 0 && !(HasOption(goAllowAppend) && (ds->State() != dsInsert || modified)));
  if (!leaves) return false;
  Integer wrap = 0;
  if (s == ssShift) {
    FindEditableColumn(false, FInplaceCol - 1, wrap);
    return wrap != 0;
  }
  FindEditableColumn(true, FInplaceCol + 1, wrap);
  return wrap != 0;
}

void TPmMultiGrid::MoveRows(Integer ADelta, bool AScrolling) {
  if (!FGridLink->Active() || ADelta == 0) return;
  TDataSet* ds = FGridLink->DataSet();
  if (ds->State() == dsInsert) {
    // Pending editor text must reach the record first, otherwise the modified test below would
    // miss it.
    ds->UpdateRecord();
    if (ds->Modified() || FGridLink->IsModified()) {
      ds->Post();
    } else {
      // An untouched new record is cancelled, not posted, and the cancel takes the place of the
      // move. Moving down at the end keeps the record, as there is nothing below.
      if (ADelta > 0 && ds->Eof()) return;
      ds->Cancel();
      LeaveCell(true);
      ResetCell();
      return;
    }
  }
  ds->CheckBrowseMode();
  InvalidateCurrentRow();
  const Integer old = FRowIndex;
  // Scrolling moves the window but keeps the current row at its height: go just past the window's
  // edge, then come back. With 10 buffered rows, row 3 and a delta of 1, it moves 7, then 1 - 7 =
  // -6, a net step of 1. Using the distance d really covered keeps the sum right near either end.
  if (AScrolling) {
    Integer d = 0;
    if (ADelta <= 0)
      d = ds->MoveBy(ADelta - FRowIndex);
    else
      d = ds->MoveBy(ADelta + FGridLink->BufferCount() - FRowIndex - 1);
    ds->MoveBy(ADelta - d);
  } else {
    ds->MoveBy(ADelta);
  }
  // Eof after a single step down means there was no next record, so the step becomes an append.
  if (ADelta == 1 && !AScrolling && ds->Eof() && HasOption(goAllowAppend) && CanEdit() && !FReadOnly) {
    CFxDataset::Append(ds);
    SetEditMode(true);
    SetFirstColumn();
  } else if (FEditMode && !FSelectedColumn) {
    UpdateEditor();
  }
  if (!AScrolling) {
    // Without scrolling the old index plus the delta is the target's row in the window; it is
    // repainted only if it lies inside.
    if (old + ADelta >= 0 && old + ADelta < FDataRowCount) InvalidateRow(DisplayRow(old + ADelta));
  } else {
    InvalidateRow(DisplayRow(old));
  }
}

void TPmMultiGrid::ClickRow(Integer I) {
  InvalidateCurrentRow();
  if (FGridLink->Active() && I < FDataRowCount) {
    TDataSet* ds = FGridLink->DataSet();
    // An unchanged edit on the last row counts from the row above, as an untouched appended record
    // disappears when it is left. With 6 rows, row 5 current and a click on row 2, the move is 2 -
    // 4 = -2 instead of -3.
    const Integer b = FGridLink->Editing() && !ds->Modified() && !FGridLink->IsModified() && FDataRowCount == FRowIndex + 1
                          ? FRowIndex - 1
                          : FRowIndex;
    ds->MoveBy(I - b);
    AfterMove();
  }
  InvalidateRow(DisplayRow(I));
}

// --- Keys ---

void TPmMultiGrid::KeyDown(Word& Key, TShiftState Shift) {
  // Runs first because Key is passed by reference: a handler that sets it to 0 stops the grid's
  // own action below.
  inherited::KeyDown(Key, Shift);
  const TShiftState s = Shift & kShiftMask;
  if (s == (ssShift | ssAlt) && (Key == VK_LEFT || Key == VK_RIGHT)) {
    if (TPmMultiGridCustomColumn* c = ActualColumn()) SizeColumn(c, SatAdd(c->Width(), Key == VK_LEFT ? -2 : 2), false);
    // Clearing the key keeps the switch below from also moving a row with the same arrow.
    Key = 0;
  }
  Integer action = 0;
  switch (Key) {
    case VK_ESCAPE: action = 17; break;
    case VK_F2: action = 1; break;
    // With the focus on the grid itself, Left and Right move by whole rows; the cell steps 2 and 3
    // come from Tab in CMChildKey.
    case VK_LEFT: action = 4; break;
    case VK_RIGHT: action = 5; break;
    case VK_UP: action = MGShifted(s, 18, 22, 6); break;
    case VK_DOWN: action = MGShifted(s, 19, 23, 7); break;
    case VK_PRIOR: action = MGShifted(s, 20, 24, 10); break;
    case VK_NEXT: action = MGShifted(s, 21, 25, 11); break;
    case VK_HOME: action = 12; break;
    case VK_END: action = 13; break;
    // The modifiers must match exactly: none marks the row and steps down, Ctrl selects all, Alt
    // inserts, Ctrl+Alt appends, and other combinations do nothing.
    case VK_INSERT: action = s == 0 ? 26 : s == ssCtrl ? 27 : s == ssAlt ? 14 : s == (ssCtrl | ssAlt) ? 15 : 0; break;
    case VK_DELETE: action = s == ssCtrl ? 28 : s == ssAlt ? 16 : 0; break;
    case 'A': action = s == ssCtrl ? 27 : s == (ssShift | ssCtrl) ? 28 : 0; break;
    case 'C': action = s == ssCtrl ? 29 : 0; break;
    case VK_SPACE: MGSpaceKey(this, s); break;
    case 'F':
      if (s == ssCtrl && FGridLink->DataSet() && !FGridLink->DataSet()->IsEmpty()) FindValueInGrid();
      break;
    default: break;
  }
  if (action != 0) DoGridAction(action);
}

void TPmMultiGrid::KeyPress(Char& Key) {
  // Decided before the inherited call, which may change Key.
  const bool enter = !HasOption(goAlwaysShowEditor) && Key == 13;
  if (enter) FGridLink->UpdateRecord();
  inherited::KeyPress(Key);
  if (!enter) return;
  if (!FEditMode) {
    LeaveCell(true);
    ShowEditor();
  }
  // Enter is used up here even when the editor was already open.
  Key = 0;
}

void TPmMultiGrid::WMChar(TMessage& Message) {
  const Char ch = static_cast<Char>(Message.WParam);
  // Backspace (8) and characters from the space (32) up start editing; other control characters
  // such as Enter (13) take the inherited path and reach KeyPress.
  if (CanEdit() && !FReadOnly && (ch == 8 || ch >= 32)) {
    StartEditWithChar(ch);
    return;
  }
  VCL_INHERITED(Message);
}

// Tab is not asked for, so with the focus on the grid itself the form's own navigation handles it.
void TPmMultiGrid::WMGetDlgCode(TMessage& Message) { Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }

void TPmMultiGrid::WMImeStartComposition(TMessage& Message) {
  VCL_INHERITED(Message);
  ShowEditor();
}

void TPmMultiGrid::ToggleVisibleLine() { SetVisibleLine(fVisibleLine == -1 ? 0 : -1); }

namespace {

// Escape closes the editor's open list, calendar or roll first; true when one was open.
bool MGCloseEditorPopup(TPmMultiGrid& G, TPmInplaceEdit* AEdit, bool AListShown, bool ADatePopup, bool ARollPopup) {
  // One Escape closes one popup, in this order; a calendar is closed through the column's exit
  // call, not by the editor.
  if (AListShown) {
    AEdit->CloseList(false);
    return true;
  }
  if (ADatePopup) {
    if (TPmMultiGridCustomColumn* c = G.ActualColumn()) c->EditorExit();
    return true;
  }
  if (ARollPopup) {
    AEdit->CloseUp(false);
    return true;
  }
  return false;
}

}  // namespace

// Handles keys pressed in a child window, above all the in-place editor, before the child does. A
// key that gives an action is answered with 1 and goes no further; the rest pass to the inherited
// handler. At design time and for the grid's own keys it stays out of the way.
void TPmMultiGrid::CMChildKey(TMessage& Message) {
  auto* child = reinterpret_cast<TWinControl*>(Message.LParam);
  if (!child || child == this || IsDesigning()) {
    VCL_INHERITED(Message);
    return;
  }
  Word key = static_cast<Word>(Message.WParam);
  const TShiftState shift = GetShiftState();
  const TShiftState s = shift & kShiftMask;
  // The handler gets the local copy by reference, so a key it changes or clears is what the switch
  // below sees.
  if (OnKeyDown) OnKeyDown(child, key, shift);
  // The child is asked which keys it needs: one that wants all keys keeps the arrows, paging, Home
  // and End for itself.
  const LRESULT code = child->HandleAllocated() ? SendMessage(child->Handle(), WM_GETDLGCODE, 0, 0) : 0;
  const bool wantsAll = (code & DLGC_WANTALLKEYS) != 0;
  TPmInplaceEdit* edit = FInplaceEdit;
  const bool rollPopup = edit && edit->IsRollColumn() && edit->EditStyle() == TPmEditStyle::esEllipsis && edit->IsPopupVisible();
  const bool listShown = edit && edit->ListVisible();
  const bool datePopup = edit && edit->DatePopupVisible();
  const bool anyPopup = listShown || datePopup || rollPopup;
  Integer action = 0;
  switch (key) {
    case VK_TAB:
      if ((s & ssCtrl) || (code & DLGC_WANTTAB)) break;
      // An open roll's choice is taken over before the cell is left, whichever way Tab then goes.
      AcceptRollText();
      if (TabLeavesGrid(shift)) {
        KeyDown(key, shift);
        VCL_INHERITED(Message);
        return;
      }
      action = s == ssShift ? 2 : 3;
      break;
    case VK_RETURN:
      if (rollPopup) {
        edit->CloseUp(true);
        Message.Result = 1;
        return;
      }
      if (s == 0) {
        UpdateText();
        // A blank text is not written here; it stays as pending editor text.
        if (!ZOZString::IsBlank(FEditText)) UpdateData();
      }
      break;
    case VK_ESCAPE:
      if (MGCloseEditorPopup(*this, edit, listShown, datePopup, rollPopup)) {
        Message.Result = 1;
        return;
      }
      break;
    case VK_SPACE: MGSpaceKey(this, s); break;
    case VK_PRIOR:
    case VK_NEXT:
      if (wantsAll) break;
      action = key == VK_PRIOR ? MGShifted(s, 20, 24, 10) : MGShifted(s, 21, 25, 11);
      break;
    case VK_HOME:
      // Home and End without Ctrl belong to the child, where they move the caret.
      if (!wantsAll && (s & ssCtrl)) action = 12;
      break;
    case VK_END:
      if (!wantsAll && !rollPopup && (s & ssCtrl)) action = 13;
      break;
    case VK_UP:
    case VK_DOWN: {
      if (wantsAll) break;
      const bool up = key == VK_UP;
      // While a popup is open the arrows belong to it, and Alt+Down closes it with its choice. A
      // roll with a single item has nothing to move to, so the choice is accepted and the row
      // changes.
      if (anyPopup) {
        if (!up && (s & ssAlt)) {
          edit->CloseUp(true);
          Message.Result = 1;
          return;
        }
        if (rollPopup && edit->GetWhispererItemCount() == 1) {
          edit->CloseUp(true);
          action = up ? 6 : 7;
        }
        break;
      }
      // Alt+Down with no popup open is left to the editor.
      if (!up && (s & ssAlt)) break;
      action = up ? MGShifted(s, 18, 22, 6) : MGShifted(s, 19, 23, 7);
      break;
    }
    case VK_DELETE:
      // A bare Delete stays with the editor to erase text. Unlike in KeyDown the modifiers need
      // not match exactly, and Ctrl wins over Alt.
      action = (s & ssCtrl) ? 28 : (s & ssAlt) ? 16 : 0;
      break;
    case VK_F2: action = 1; break;
    default: break;
  }
  if (action != 0) {
    DoGridAction(action);
    Message.Result = 1;
    return;
  }
  VCL_INHERITED(Message);
}
