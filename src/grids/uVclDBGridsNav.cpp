// The data-aware grid's navigation: rows are records, so keys, clicks, the wheel and the
// vertical bar move the data set through the link; the grid follows the link's events.
#include <algorithm>

#include "grids/uVclDBGrids.h"
#include "sys/os/Clock.h"
#include "sys/system/MessageMap.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/ctl/Dialogs.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/win/Messages.h"
#include "sys/vcl/win/WinApi.h"

namespace {
const Char* const SDeleteRecordQuestion = u"Delete record?";
const Char* const SDeleteMultipleRecordsQuestion = u"Delete all selected records?";
const Char* const SConfirmCaption = u"Confirm";

// Closes a grid update also when the guarded step fails.
using TGridUpdate = TUpdateBracket<TNVclCustomDBGrid>;
}  // namespace

// True means the mouse action may go on. That includes cases where no focus is wanted or possible,
// such as design time; otherwise the focus must really have arrived, in the grid or in its editor.
bool TNVclCustomDBGrid::AcquireFocus() {
  if (!FAcquireFocus || !CanFocus() || (ComponentState() & csDesigning)) return true;
  SetFocus();
  return Focused() || (InplaceEditor() && InplaceEditor()->Focused());
}

// Direction tells where to look on when the target column is hidden: 1 to the right, -1 to the
// left, 0 not at all. If no visible column lies that way, the current one stays.
void TNVclCustomDBGrid::MoveCol(Integer RawCol, Integer Direction) {
  FDataLink->UpdateData();
  // With six columns and an indicator, 9 becomes 5 and 0 becomes 1, so the indicator column is not
  // entered.
  RawCol = std::max(std::min(RawCol, ColCount() - 1), static_cast<Integer>(FIndicatorOffset));
  if (Direction != 0) {
    while (RawCol < ColCount() && RawCol >= FIndicatorOffset && ColWidths(RawCol) <= 0) RawCol += Direction;
    if (RawCol >= ColCount() || RawCol < FIndicatorOffset) return;
  }
  const Integer oldCol = Col();
  if (RawCol == oldCol) return;
  // The flag stops a ColExit handler that moves the column itself from triggering ColExit again.
  // The guard clears it even if the handler raises.
  if (!FInColExit) {
    FInColExit = true;
    {
      TScopeExit atEnd([&] { FInColExit = false; });
      ColExit();
    }
    // The handler moved the grid itself.
    if (Col() != oldCol) return;
  }
  if (!(FOptions & DBGridOpt(dgAlwaysShowEditor))) HideEditor();
  SetCol(RawCol);
  ColEnter();
}

void TNVclCustomDBGrid::ClearSelection() {
  if (!(FOptions & DBGridOpt(dgMultiSelect))) return;
  FBookmarks->Clear();
  FSelecting = false;
}

// Moves by Direction and keeps a Shift selection in step. The first Shift move fixes the anchor
// and selects its row; a move without Shift or with Select false clears the selection. Direction
// has to be 1 or -1 for the anchor test below.
void TNVclCustomDBGrid::DoSelection(bool Select, Integer Direction) {
  TGridUpdate update(this);
  bool addAfter = false;
  const bool multi = (FOptions & DBGridOpt(dgMultiSelect)) && FDataLink->Active();
  if (multi) {
    if (Select && (KeyboardStateToShiftState() & ssShift)) {
      if (!FSelecting) {
        FSelectionAnchor = FBookmarks->CurrentRow();
        FBookmarks->SetCurrentRowSelected(true);
        FSelecting = true;
        addAfter = true;
      } else {
        // Moving back towards the anchor unselects the row being left.
        addAfter = FBookmarks->Compare(FBookmarks->CurrentRow(), FSelectionAnchor) + Direction != 0;
        if (!addAfter) FBookmarks->SetCurrentRowSelected(false);
      }
    } else {
      ClearSelection();
    }
  }
  FDataLink->MoveBy(Direction);
  // Selection works on the data set's current record, so the new row can be added only after the
  // move.
  if (addAfter) FBookmarks->SetCurrentRowSelected(true);
}

// The link's own flag is checked as well, because text typed in the editor may not have reached
// the data set yet.
bool TNVclCustomDBGrid::UntouchedInsert() {
  TDataSet* ds = FDataLink->DataSet();
  return ds && ds->State() == dsInsert && !ds->Modified() && !FDataLink->FModified;
}

bool TNVclCustomDBGrid::CanAppendOrInsert() {
  TDataSet* ds = FDataLink->DataSet();
  return ds && ds->CanModify() && !FReadOnly && (FOptions & DBGridOpt(dgEditing));
}

// Stepping past the last record appends a new one if editing allows. On an untouched new record at
// the end nothing happens, so repeated presses do not pile up blank rows; elsewhere such a record
// is cancelled instead of stepped from.
void TNVclCustomDBGrid::NextRow(bool Select) {
  TDataSet* ds = FDataLink->DataSet();
  if (UntouchedInsert()) {
    if (FDataLink->Eof()) return;
    ds->Cancel();
  } else {
    DoSelection(Select, 1);
  }
  if (FDataLink->Eof() && CanAppendOrInsert()) ds->Append();
}

// Cancelling the blank record at the end already brings back the last record, so a further step
// would skip one.
void TNVclCustomDBGrid::PriorRow(bool Select) {
  if (UntouchedInsert() && FDataLink->Eof())
    FDataLink->DataSet()->Cancel();
  else
    DoSelection(Select, -1);
}

// With four columns including the indicator, Tab in column 3 reaches 4, goes to the next record
// and continues at column 1. The search ends on coming round to the starting column; the record
// may have changed by then.
void TNVclCustomDBGrid::TabMove(bool GoForward) {
  Integer col = Col();
  const Integer original = col;
  TGridUpdate update(this);
  for (;;) {
    col += GoForward ? 1 : -1;
    if (col >= ColCount()) {
      NextRow(false);
      col = FIndicatorOffset;
    } else if (col < FIndicatorOffset) {
      PriorRow(false);
      col = ColCount() - 1;
    }
    if (col == original) return;
    if (TabStops(col)) {
      MoveCol(col, 0);
      return;
    }
  }
}

bool TNVclCustomDBGrid::ConfirmDelete() {
  const String text = FBookmarks->Count() > 1 ? SDeleteMultipleRecordsQuestion : SDeleteRecordQuestion;
  if (!(FOptions & DBGridOpt(dgConfirmDelete))) return true;
  return MessageBoxW(0, text, SConfirmCaption, MB_OKCANCEL | MB_ICONQUESTION) != IDCANCEL;
}

// The handler runs first and may change Key, which is passed by reference. Keys combined with Ctrl
// are dealt with in the first switch and do not reach the second.
void TNVclCustomDBGrid::KeyDown(Word& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
  if (!FDataLink->Active() || !CanGridAcceptKey(Key, Shift)) return;
  TDataSet* ds = FDataLink->DataSet();
  // Left and right are swapped before both switches, so the code below can treat the first column
  // as the one on the left.
  if (BiDiMode() == bdRightToLeft) {
    if (Key == VK_LEFT)
      Key = VK_RIGHT;
    else if (Key == VK_RIGHT)
      Key = VK_LEFT;
  }
  if (Shift & ssCtrl) {
    // Delete is missing from this list because it needs the selection to know which records to
    // remove.
    if (Key == VK_UP || Key == VK_PRIOR || Key == VK_DOWN || Key == VK_NEXT || Key == VK_HOME || Key == VK_END)
      ClearSelection();
    switch (Key) {
      case VK_UP:
      // These go to the first or last row of the link's buffer without scrolling. With active
      // record 3 of a buffer of 10, up moves by -3 and down by 10 - 3 - 1 = 6.
      case VK_PRIOR: FDataLink->MoveBy(-FDataLink->ActiveRecord()); break;
      case VK_DOWN:
      case VK_NEXT: FDataLink->MoveBy(FDataLink->BufferCount() - FDataLink->ActiveRecord() - 1); break;
      // The directions point inwards, so a hidden first or last column leads to the nearest
      // visible one.
      case VK_LEFT: MoveCol(FIndicatorOffset, 1); break;
      case VK_RIGHT: MoveCol(ColCount() - 1, -1); break;
      case VK_HOME: ds->First(); break;
      case VK_END: ds->Last(); break;
      case VK_DELETE:
        if (!FReadOnly && !ds->IsEmpty() && ds->CanModify() && ConfirmDelete()) {
          // Selected records take precedence; the current one is deleted when nothing is selected.
          if (FBookmarks->Count() > 0)
            FBookmarks->Delete();
          else
            ds->Delete();
        }
        break;
      default: break;
    }
    return;
  }
  switch (Key) {
    case VK_TAB:
      if (!(Shift & ssAlt)) TabMove(!(Shift & ssShift));
      break;
    case VK_ESCAPE:
      FDataLink->Reset();
      ClearSelection();
      if (!(FOptions & DBGridOpt(dgAlwaysShowEditor))) HideEditor();
      break;
    case VK_PRIOR:
      ClearSelection();
      FDataLink->MoveBy(-VisibleRowCount());
      break;
    case VK_NEXT:
      ClearSelection();
      FDataLink->MoveBy(VisibleRowCount());
      break;
    case VK_HOME:
    case VK_END:
      // With a single data column or whole-row selection there is no column to move to, so Home
      // and End go to the first and last record.
      if (ColCount() == FIndicatorOffset + 1 || (FOptions & DBGridOpt(dgRowSelect))) {
        ClearSelection();
        if (Key == VK_HOME)
          ds->First();
        else
          ds->Last();
      } else if (Key == VK_HOME) {
        MoveCol(FIndicatorOffset, 1);
      } else {
        MoveCol(ColCount() - 1, -1);
      }
      break;
    case VK_LEFT:
    case VK_RIGHT:
      if (FOptions & DBGridOpt(dgRowSelect)) {
        if (Key == VK_LEFT)
          PriorRow(false);
        else
          NextRow(false);
      } else {
        MoveCol(Col() + (Key == VK_LEFT ? -1 : 1), Key == VK_LEFT ? -1 : 1);
      }
      break;
    // Passing true lets Shift extend the selection; Tab and the row-select arrows pass false and
    // so clear it.
    case VK_UP: PriorRow(true); break;
    case VK_DOWN: NextRow(true); break;
    case VK_INSERT:
      if (CanAppendOrInsert()) {
        ClearSelection();
        ds->Insert();
      }
      break;
    case VK_F2: SetEditorMode(true); break;
    default: break;
  }
}

void TNVclCustomDBGrid::KeyPress(Char& Key) {
  FIsESCKey = false;
  // Enter writes the pending text to the field, unless the editor is permanently shown.
  if (Key == u'\r' && !(FOptions & DBGridOpt(dgAlwaysShowEditor))) FDataLink->UpdateData();
  inherited::KeyPress(Key);
}

// MasterCol can be set even when the result is false, so callers should use it only after true.
bool TNVclCustomDBGrid::PtInExpandButton(Integer X, Integer Y, TColumn*& MasterCol) {
  MasterCol = nullptr;
  const TGridCoord cell = MouseCoord(X, Y);
  TColumn* col = ColumnAt(RawToDataColumn(cell.X));
  if (!col || cell.Y < 0 || cell.Y >= FTitleOffset || !FDataLink->Active()) return false;
  TRect r = CalcTitleRect(col, cell.Y, MasterCol);
  if (!MasterCol || !MasterCol->Expandable()) return false;
  // The button is as wide as a scroll bar arrow and sits at the title's trailing end. For a title
  // from 100 to 200 and a width of 17 it covers 183 to 199, or 100 to 116 when reading right to
  // left.
  const Integer w = GetSystemMetrics(SM_CXHSCROLL);
  if (BiDiMode() == bdRightToLeft)
    r.Right = r.Left + w;
  else
    r.Left = r.Right - w;
  return X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom;
}

// The order of the tests matters: sizing borders, places outside the cells, the docking corner,
// expand buttons and titles are each tried before the press is taken as a click on a record.
void TNVclCustomDBGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (!AcquireFocus()) return;
  // The second press of a double click belongs to DblClick, which the control's messages run.
  if (Button == mbLeft && (Shift & ssDouble)) return;
  if (Sizing(X, Y)) {
    FDataLink->UpdateData();
    inherited::MouseDown(Button, Shift, X, Y);
    return;
  }
  const TGridCoord cell = MouseCoord(X, Y);
  if (cell.X < 0 || cell.Y < 0) {
    if (InplaceEditor() && InplaceEditor()->Visible()) FDataLink->UpdateData();
    inherited::MouseDown(Button, Shift, X, Y);
    return;
  }
  const bool designing = ComponentState() & csDesigning;
  // In a dockable grid, such as the floating ones for nested data sets, the corner above the
  // indicator serves as the handle for dragging.
  if (DragKind() == dkDock && cell.X < FIndicatorOffset && cell.Y < FTitleOffset && !designing) {
    BeginDrag(false);
    return;
  }
  TColumn* master = nullptr;
  if (PtInExpandButton(X, Y, master)) {
    master->SetExpanded(!master->Expanded());
    SetMouseCapture(false);
    return;
  }
  if (cell.Y < FTitleOffset &&
      (designing || (FOptions & (DBGridOpt(dgColumnResize) | DBGridOpt(dgTitleClick))))) {
    FDataLink->UpdateData();
    inherited::MouseDown(Button, Shift, X, Y);
    return;
  }
  if (!FDataLink->Active()) return;
  // The cell is remembered before anything moves, since the test at the end opens the editor only
  // for a press on the cell that was already current, or when the editor is permanently shown.
  const Integer oldCol = Col(), oldRow = Row();
  {
    // The inner block ends the update before the editor is shown or repainted below.
    TGridUpdate update(this);
    FDataLink->UpdateData();
    HideEditor();
    if (cell.Y >= FTitleOffset && cell.Y != oldRow) {
      Integer delta = cell.Y - oldRow;
      // The blank row of an untouched insert goes away with the move.
      if (UntouchedInsert()) {
        // From a blank row 5 to row 8 the distance 3 becomes 2, because the rows below move up. At
        // the end of the data, cancelling falls back to the record above, so -3 becomes -2.
        if (delta > 0)
          --delta;
        else if (FDataLink->Eof())
          ++delta;
      }
      FDataLink->MoveBy(delta);
    }
    if (cell.X >= FIndicatorOffset && !(FOptions & DBGridOpt(dgRowSelect))) MoveCol(cell.X, 0);
    if (Button == mbLeft && (FOptions & DBGridOpt(dgMultiSelect)) && !FDataLink->DataSet()->IsEmpty()) {
      // Ending the Shift run makes the next Shift move take a new anchor. Ctrl toggles the clicked
      // row and keeps the others; a plain click leaves just this row selected.
      FSelecting = false;
      if (Shift & ssCtrl) {
        FBookmarks->SetCurrentRowSelected(!FBookmarks->CurrentRowSelected());
      } else {
        FBookmarks->Clear();
        FBookmarks->SetCurrentRowSelected(true);
      }
    }
  }
  if (Button == mbLeft && ((cell.X == oldCol && cell.Y == oldRow) || (FOptions & DBGridOpt(dgAlwaysShowEditor))))
    ShowEditor();
  else
    InvalidateEditor();
}

void TNVclCustomDBGrid::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // The state is read first because the inherited call ends the sizing; a finished resize must not
  // count as a title click.
  const TGridState state = GridState();
  inherited::MouseUp(Button, Shift, X, Y);
  if (state == gsRowSizing || state == gsColSizing) return;
  if (TNVclInplaceEdit* ed = InplaceEditor(); ed && ed->Visible()) {
    const TRect r = ed->BoundsRect();
    if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) return;
  }
  const TGridCoord cell = MouseCoord(X, Y);
  if (Button != mbLeft || cell.Y < 0 || cell.X < FIndicatorOffset) return;
  TColumn* col = ColumnAt(RawToDataColumn(cell.X));
  if (!col) return;
  if (cell.Y < FTitleOffset)
    TitleClick(col);
  else
    CellClick(col);
}

// One wheel step moves one record, whatever the system's line setting. Returning true marks the
// wheel as handled; without data the inherited scrolling applies.
bool TNVclCustomDBGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  if (!FDataLink->Active()) return inherited::DoMouseWheelDown(Shift, MousePos);
  FDataLink->MoveBy(1);
  return true;
}

bool TNVclCustomDBGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (!FDataLink->Active()) return inherited::DoMouseWheelUp(Shift, MousePos);
  FDataLink->MoveBy(-1);
  return true;
}

// Bits 4 and 8 are the vertical directions and move records just beyond the buffer. With active
// record 3 of 10, they move by -4 and by 7. They are then cleared, so 9 reaches the inherited
// scrolling as 1.
void TNVclCustomDBGrid::TimedScroll(unsigned Direction) {
  if (FDataLink->Active()) {
    if (Direction & 4) FDataLink->MoveBy(-FDataLink->ActiveRecord() - 1);
    if (Direction & 8) FDataLink->MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord());
    Direction &= ~12u;
  }
  if (Direction) inherited::TimedScroll(Direction);
}

void TNVclCustomDBGrid::WMVScrollDB(TMessage& Message) {
  if (!AcquireFocus() || !FDataLink->Active()) return;
  TDataSet* ds = FDataLink->DataSet();
  const UINT code = static_cast<UINT>(Message.WParam & 0xFFFF);
  switch (code) {
    // Moving one record beyond the buffer's edge makes the view scroll by a line, rather than just
    // moving the current row inside it.
    case SB_LINEUP: FDataLink->MoveBy(-FDataLink->ActiveRecord() - 1); break;
    case SB_LINEDOWN: FDataLink->MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord()); break;
    case SB_PAGEUP: FDataLink->MoveBy(-VisibleRowCount()); break;
    case SB_PAGEDOWN: FDataLink->MoveBy(VisibleRowCount()); break;
    case SB_TOP: ds->First(); break;
    case SB_BOTTOM: ds->Last(); break;
    case SB_THUMBPOSITION: {
      // A thumb dropped again within twice the double-click time is the same gesture.
      if (os::GetTickCount() < FLastScrollTime + 2 * kDoubleClickTime) break;
      SCROLLINFO si{};
      si.fMask = SIF_ALL;
      // The message carries only 16 bits of the position, so the full track position is asked for
      // and the message's value is the fallback.
      const Integer pos =
          GetScrollInfo(Handle(), SB_VERT, &si) ? si.nTrackPos : static_cast<Integer>((Message.WParam >> 16) & 0xFFFF);
      // Here the position is a record number; 1 and below mean the first record, the record count
      // and above the last.
      if (ds->IsSequenced()) {
        if (pos <= 1)
          ds->First();
        else if (pos < ds->RecordCount())
          ds->SetRecNo(pos);
        else
          ds->Last();
        break;
      }
      // Without record numbers the thumb has five places: 0 and 4 are the ends, 1 and 3 a page up
      // and down, and 2 the middle. At an end the move goes away from it: dragging from the top to
      // 1 gives a page down.
      const Integer page = VisibleRowCount();
      // The time is taken on leaving, after the move, so a slow data set does not use up the
      // interval.
      TScopeExit atEnd([&] { FLastScrollTime = os::GetTickCount(); });
      switch (pos) {
        case 0: ds->First(); break;
        case 1: FDataLink->MoveBy(ds->Bof() ? page : -page); break;
        case 2:
          if (ds->Bof())
            FDataLink->MoveBy(page);
          else if (ds->Eof())
            FDataLink->MoveBy(-page);
          break;
        case 3: FDataLink->MoveBy(ds->Eof() ? -page : page); break;
        case 4: ds->Last(); break;
        default: break;
      }
      break;
    }
    default: break;
  }
}

// --- Structured columns: sizing, dragging and the designer ---

bool TNVclCustomDBGrid::ObjectView() const {
  TDataSet* ds = FDataLink->DataSet();
  return ds && ds->ObjectView();
}

void TNVclCustomDBGrid::CalcSizingState(Integer X, Integer Y, TGridState& State, Integer& Index, Integer& SizingPos,
                                        Integer& SizingOfs, TGridDrawInfo& FixedInfo) {
  inherited::CalcSizingState(X, Y, State, Index, SizingPos, SizingOfs, FixedInfo);
  if (State != gsColSizing || !FDataLink->Active() || !ObjectView()) return;
  // The captions of a structured column's elements are no sizing borders above their level.
  const TGridCoord cell = MouseCoord(X, Y);
  TColumn* col = ColumnAt(RawToDataColumn(cell.X));
  // For a column at depth 2, borders in title rows 0 and 1 are ignored and those from row 2 on can
  // be dragged.
  if (col && cell.Y >= 0 && cell.Y < FTitleOffset && cell.Y < col->Depth()) State = gsNormal;
}

bool TNVclCustomDBGrid::BeginColumnDrag(Integer& Origin, Integer& Destination, const TPoint& MousePt) {
  const bool result = inherited::BeginColumnDrag(Origin, Destination, MousePt);
  if (!result || !ObjectView()) return result;
  // The caption pressed may be a structured column's: that one moves, with its elements.
  FDragCol = ColumnAtDepth(ColumnAt(RawToDataColumn(Origin)), MouseCoord(MousePt.X, MousePt.Y).Y);
  if (!FDragCol) return result;
  // Both ends start at the structured column's own position instead of the element under the
  // mouse.
  Origin = Destination = DataToRawColumn(FDragCol->Index());
  return result;
}

bool TNVclCustomDBGrid::CheckColumnDrag(Integer& Origin, Integer& Destination, const TPoint& MousePt) {
  const bool result = inherited::CheckColumnDrag(Origin, Destination, MousePt);
  if (!result || !ObjectView() || !FDragCol) return result;
  // The target is taken at the dragged column's level, so an element deeper in another structure
  // stands for its enclosing column.
  TColumn* target = ColumnAtDepth(ColumnAt(RawToDataColumn(Destination)), FDragCol->Depth());
  if (!target) return result;
  // A column stays among its siblings.
  TColumn* parent = FDragCol->ParentColumn();
  Integer i = target->Index();
  if (target->ParentColumn() != parent) {
    // Dragged left out of its parent, a column stops at the first place inside: with the parent at
    // 2 that is 3. Dragged right, the search walks back to the nearest sibling, from 7 to 5 if the
    // parent's elements are 3 to 5. A top-level column walks back to a top-level one.
    if (Destination < Origin && parent) {
      i = parent->Index() + 1;
    } else {
      while (i > 0 && ColumnAt(i)->ParentColumn() != parent) --i;
    }
  }
  if (Destination > Origin) {
    // Past the target's elements, so that the dragged block lands after all of them.
    TColumn* t = ColumnAt(i);
    // A target at 4 with elements at 5 and 6 gives 6. Walking up the parents of the next column
    // also catches elements nested more than one level down.
    while (i + 1 < FColumns->Count()) {
      bool below = false;
      for (TColumn* p = ColumnAt(i + 1)->ParentColumn(); p && !below; p = p->ParentColumn()) below = p == t;
      if (!below) break;
      ++i;
    }
  }
  Destination = DataToRawColumn(i);
  return result;
}

bool TNVclCustomDBGrid::EndColumnDrag(Integer& Origin, Integer& Destination, const TPoint& MousePt) {
  const bool result = inherited::EndColumnDrag(Origin, Destination, MousePt);
  // The drag is over, so the column must not influence a later one.
  FDragCol = nullptr;
  return result;
}

// True when the columns are not customized and come from the data set's default fields, or when
// there is no active data; the designer then handles the mouse itself.
bool TNVclCustomDBGrid::DesignLeavesMouse() const {
  return FColumns->State() == csDefault && (FDataLink->DefaultFields() || !FDataLink->Active());
}

// At design time a true result hands the mouse to the grid: on sizing borders and, with customized
// columns, on expand buttons.
bool TNVclCustomDBGrid::DesignHitTest(Integer X, Integer Y) {
  if (Sizing(X, Y)) return !DesignLeavesMouse();
  TColumn* master = nullptr;
  return FDataLink->Active() && FColumns->State() == csCustomized && PtInExpandButton(X, Y, master);
}

void TNVclCustomDBGrid::WMSetCursorDB(TMessage& Message) {
  if ((ComponentState() & csDesigning) && DesignLeavesMouse()) {
    if (TCustomForm* form = GetParentForm(this); form && form->HandleAllocated())
      GuiBackend().SetCursor(form->Handle(), crArrow);
    // A nonzero result tells Windows that the cursor is set, so the grid's own cursor does not
    // replace the arrow.
    Message.Result = 1;
    return;
  }
  VCL_INHERITED(Message);
}

// --- A column's own popup menu ---

void TNVclCustomDBGrid::DefaultHandler(void* Message) {
  inherited::DefaultHandler(Message);
  auto& m = *static_cast<TMessage*>(Message);
  if (m.Msg != WM_RBUTTONUP) return;
  // The coordinates are signed 16-bit values: 0xFFFF means -1, not 65535, as happens when the
  // button is released outside the window.
  const TPoint p{static_cast<int16_t>(m.LParam & 0xFFFF), static_cast<int16_t>((m.LParam >> 16) & 0xFFFF)};
  const TGridCoord cell = MouseCoord(p.X, p.Y);
  if (cell.X < FIndicatorOffset || cell.Y < 0) return;
  TColumn* col = ColumnAt(RawToDataColumn(cell.X));
  TPopupMenu* menu = col ? col->PopupMenu() : nullptr;
  if (!menu || !menu->AutoPopup) return;
  // A drag or capture still in progress is cancelled before the menu takes over the mouse.
  SendCancelMode(nullptr);
  // Set before Popup, so that the menu's handlers can tell which grid it was opened for.
  menu->PopupComponent = this;
  const TPoint s = ClientToScreen(p);
  menu->Popup(s.X, s.Y);
  m.Result = 1;
}
