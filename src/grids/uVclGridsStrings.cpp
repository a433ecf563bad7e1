// The draw grid (cells left to events) and the string grid (a text and an object per cell in
// sparse lists, each row and column offered as a string list).
#include <algorithm>

#include "grids/uVclGrids.h"
#include "sys/system/ScopeExit.h"

// Gives the draw grid its cell content, edit text and selection through event handlers, and the
// string grid a store of its own. That store is a sparse list of rows, each a sparse list of text
// and object entries, made on the first write to the row. Row and column views hold no cell data:
// they turn their index into a cell and go through the grid's accessors. Writes end in Update,
// which repaints the cell or, during an update, leaves one repaint for the end.
PM_CLASS_IMPL(TNVclCustomDrawGrid)
PM_CLASS_IMPL(TNVclDrawGrid)
PM_CLASS_IMPL(TNVclStringGrid)
PM_CLASS_IMPL(TStringGridStrings)

// --- Draw grid ---

void TNVclCustomDrawGrid::MouseToCell(Integer X, Integer Y, Integer& ACol, Integer& ARow) {
  const TGridCoord c = MouseCoord(X, Y);
  ACol = c.X;
  ARow = c.Y;
}

void TNVclCustomDrawGrid::ColumnMoved(Integer FromIndex, Integer ToIndex) {
  if (OnColumnMoved) OnColumnMoved(this, FromIndex, ToIndex);
}

void TNVclCustomDrawGrid::RowMoved(Integer FromIndex, Integer ToIndex) {
  if (OnRowMoved) OnRowMoved(this, FromIndex, ToIndex);
}

String TNVclCustomDrawGrid::GetEditMask(Integer ACol, Integer ARow) {
  String value;
  if (OnGetEditMask) OnGetEditMask(this, ACol, ARow, value);
  return value;
}

String TNVclCustomDrawGrid::GetEditText(Integer ACol, Integer ARow) {
  String value;
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, value);
  return value;
}

void TNVclCustomDrawGrid::SetEditText(Integer ACol, Integer ARow, const String& Value) {
  if (OnSetEditText) OnSetEditText(this, ACol, ARow, Value);
}

bool TNVclCustomDrawGrid::SelectCell(Integer ACol, Integer ARow) {
  bool canSelect = true;
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, canSelect);
  return canSelect;
}

void TNVclCustomDrawGrid::TopLeftChanged() {
  inherited::TopLeftChanged();
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

void TNVclCustomDrawGrid::DrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) {
  // Right-to-left mirroring is not built: the handler always draws in plain coordinates.
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

// --- String grid ---

TNVclStringGrid::TNVclStringGrid(TComponent* owner) : TNVclDrawGrid(owner) { InitializeLists(); }

void TNVclStringGrid::InitializeLists() {
  // The section size follows the grid's dimensions at this moment: 512 columns still give small
  // sections of 16 slots, 513 give large ones of 256. Either kind can hold the same indexes.
  FCols = New<TSparseList>(FColCount > 512 ? SPALarge : SPASmall);
  FRows = New<TSparseList>(FRowCount > 256 ? SPALarge : SPASmall);
  FData = New<TSparseList>(FRowCount > 256 ? SPALarge : SPASmall);
}

void TNVclStringGrid::BeforeDestruction() { inherited::BeforeDestruction(); }

TNVclStringGrid::~TNVclStringGrid() {
  // The sparse lists do not own what they point to, so the items are freed before the list.
  // Freeing a data row frees its entries but not the objects set in the cells.
  auto freeAll = [](TSparseList*& list) {
    if (!list) return;
    list->ForAll([](Integer, void* p) {
      FreeObj(static_cast<TObject*>(p));
      return 0;
    });
    FreeAndNil(list);
  };
  freeAll(FRows);
  freeAll(FCols);
  freeAll(FData);
}

TStringSparseList* TNVclStringGrid::DataRow(Integer ARow) const {
  return static_cast<TStringSparseList*>(FData->Get(ARow));
}

TStringSparseList* TNVclStringGrid::EnsureDataRow(Integer ARow) {
  TStringSparseList* row = DataRow(ARow);
  if (!row) {
    row = New<TStringSparseList>(FColCount > 512 ? SPALarge : SPASmall);
    TScopeExit onFailure([&] { FreeObj(row); });
    FData->Put(ARow, row);
    onFailure.Dismiss();
  }
  return row;
}

namespace {

// A cell's column or row lies where a grid can have one; others raise the list's index error.
void CheckCellIndex(Integer Index) {
  if (Index < 0 || Index >= kMaxGridItems) RaiseListIndexError(Index);
}

}  // namespace

TStringGridStrings* TNVclStringGrid::EnsureColRow(Integer Index, bool IsCol) {
  CheckCellIndex(Index);
  TSparseList* list = IsCol ? FCols : FRows;
  auto* view = static_cast<TStringGridStrings*>(list->Get(Index));
  if (!view) {
    // The sign carries the direction, and the shift by one keeps zero free: column 0 becomes -1,
    // column 3 becomes -4, row 0 becomes 1. CalcXY undoes this.
    view = New<TStringGridStrings>(this, IsCol ? -(Index + 1) : Index + 1);
    TScopeExit onFailure([&] { FreeObj(view); });
    list->Put(Index, view);
    onFailure.Dismiss();
  }
  return view;
}

// Reading makes nothing: a row without data gives an empty text, while a negative row raises the
// index error.
String TNVclStringGrid::Cells(Integer ACol, Integer ARow) const {
  const TStringSparseList* row = DataRow(ARow);
  return row ? row->Strings(ACol) : String();
}

TObject* TNVclStringGrid::Objects(Integer ACol, Integer ARow) const {
  const TStringSparseList* row = DataRow(ARow);
  return row ? row->Objects(ACol) : nullptr;
}

void TNVclStringGrid::SetCells(Integer ACol, Integer ARow, const String& Value) {
  // Both indexes are checked before anything is stored, so a bad column leaves no empty data row
  // behind.
  CheckCellIndex(ACol);
  CheckCellIndex(ARow);
  EnsureDataRow(ARow)->SetStrings(ACol, Value);
  EnsureColRow(ACol, true);
  EnsureColRow(ARow, false);
  Update(ACol, ARow);
}

void TNVclStringGrid::SetObjects(Integer ACol, Integer ARow, TObject* Value) {
  CheckCellIndex(ACol);
  CheckCellIndex(ARow);
  EnsureDataRow(ARow)->SetObjects(ACol, Value);
  EnsureColRow(ACol, true);
  EnsureColRow(ARow, false);
  Update(ACol, ARow);
}

TStrings* TNVclStringGrid::Rows(Integer Index) { return EnsureColRow(Index, false); }

TStrings* TNVclStringGrid::Cols(Integer Index) { return EnsureColRow(Index, true); }

Integer TNVclStringGrid::StoredRowCount() const {
  Integer n = 0;
  FData->ForAll([&](Integer, void*) {
    ++n;
    return 0;
  });
  return n;
}

void TNVclStringGrid::Update(Integer ACol, Integer ARow) {
  if (FUpdating || IsUpdating()) {
    FNeedsUpdating = true;
  } else {
    InvalidateCell(ACol, ARow);
  }
  // The current cell's editor is refreshed even during an update; only the painting waits.
  // FEditUpdate above zero means SetEditText is storing the text, and the editor is then left
  // alone.
  if (ACol == Col() && ARow == Row() && FEditUpdate == 0) InvalidateEditor();
}

void TNVclStringGrid::SetUpdateState(bool Updating) {
  FUpdating = Updating;
  // Many cell changes end in one repaint of the grid. While IsUpdating still holds, the mark stays
  // set and nothing is painted.
  if (!Updating && !IsUpdating() && FNeedsUpdating) {
    Invalidate();
    FNeedsUpdating = false;
  }
}

String TNVclStringGrid::GetEditText(Integer ACol, Integer ARow) {
  String value = Cells(ACol, ARow);
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, value);
  return value;
}

void TNVclStringGrid::SetEditText(Integer ACol, Integer ARow, const String& Value) {
  ++FEditUpdate;
  {
    // Lowered even when SetCells throws, or the editor would no longer follow later changes to its
    // cell.
    TScopeExit atEnd([&] { --FEditUpdate; });
    if (Value != Cells(ACol, ARow)) SetCells(ACol, ARow, Value);
  }
  inherited::SetEditText(ACol, ARow, Value);
}

void TNVclStringGrid::ColumnMoved(Integer FromIndex, Integer ToIndex) {
  // Cells move inside each row's list: from 1 to 3, columns 2 and 3 go down to 1 and 2 and the old
  // column 1 lands at 3. FCols stays as it is, because a view stands for a position.
  FData->ForAll([&](Integer, void* p) {
    static_cast<TStringSparseList*>(p)->List()->Move(FromIndex, ToIndex);
    return 0;
  });
  Invalidate();
  inherited::ColumnMoved(FromIndex, ToIndex);
}

void TNVclStringGrid::RowMoved(Integer FromIndex, Integer ToIndex) {
  FData->Move(FromIndex, ToIndex);
  Invalidate();
  inherited::RowMoved(FromIndex, ToIndex);
}

void TNVclStringGrid::DrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) {
  if (!FDefaultDrawing) {
    inherited::DrawCell(ACol, ARow, ARect, AState);
    return;
  }
  const TRect r = Rect(ARect.Left + 1, ARect.Top + 1, ARect.Right - 1, ARect.Bottom - 1);
  if (r.IsEmpty()) return;
  if (OnDrawCell) {
    OnDrawCell(this, ACol, ARow, r, AState);
    return;
  }
  const String text = Cells(ACol, ARow);
  TCanvas* c = Canvas();
  const TSize size = c->TextExtent(text);
  // The margin is five on the aligned side. With r from 1 to 99 and a text 30 wide, left gives 6,
  // right 99 - 30 - 5 = 64 and centre 1 + (98 - 30) / 2 = 35.
  Integer x = r.Left + 5;
  switch (CellAlignments(ACol, ARow)) {
    case taRightJustify:
      x = r.Right - size.cx - 5;
      break;
    case taCenter:
      x = r.Left + (r.Width() - size.cx) / 2;
      break;
    default:
      break;
  }
  c->TextRect(r, x, r.Top + (r.Height() - size.cy) / 2, text);
}

// --- Row and column views ---

TGridCoord TStringGridStrings::CalcXY(Integer Index) const {
  // An FIndex of 3 is row 2 and gives {Index, 2}; -3 is column 2 and gives {2, Index}. Zero
  // belongs to no line: reads come back empty, writes raise the index error.
  if (FIndex == 0) return {-1, -1};
  if (FIndex > 0) return {Index, FIndex - 1};
  return {-FIndex - 1, Index};
}

Integer TStringGridStrings::GetCount() const {
  if (FIndex == 0) return 0;
  return FIndex > 0 ? FGrid->ColCount() : FGrid->RowCount();
}

String TStringGridStrings::Get(Integer Index) const {
  const TGridCoord c = CalcXY(Index);
  return c.X < 0 ? String() : FGrid->Cells(c.X, c.Y);
}

TObject* TStringGridStrings::GetObject(Integer Index) const {
  const TGridCoord c = CalcXY(Index);
  return c.X < 0 ? nullptr : FGrid->Objects(c.X, c.Y);
}

void TStringGridStrings::Put(Integer Index, const String& S) {
  const TGridCoord c = CalcXY(Index);
  FGrid->SetCells(c.X, c.Y, S);
}

void TStringGridStrings::PutObject(Integer Index, TObject* AObject) {
  const TGridCoord c = CalcXY(Index);
  FGrid->SetObjects(c.X, c.Y, AObject);
}

// Fills the first cell without text instead of growing, and returns -1 when there is none. An
// empty string is stored as a space, so the next Add goes on to another cell.
Integer TStringGridStrings::Add(const String& S) {
  for (Integer i = 0, n = Count(); i < n; ++i)
    if (Strings(i).empty()) {
      Put(i, S.empty() ? String(u" ") : S);
      return i;
    }
  return -1;
}

void TStringGridStrings::Clear() {
  // Indexes are gathered first because the writes below remove entries from the lists being
  // walked.
  std::vector<Integer> indexes;
  if (FIndex > 0) {
    if (TStringSparseList* row = FGrid->DataRow(FIndex - 1))
      row->List()->ForAll([&](Integer i, void*) {
        indexes.push_back(i);
        return 0;
      });
  } else if (FIndex < 0) {
    // Only the rows that hold the column's cell: no data row is made for an empty one.
    const Integer col = -FIndex - 1;
    FGrid->FData->ForAll([&](Integer r, void* p) {
      auto* row = static_cast<TStringSparseList*>(p);
      if (r < Count() && (!row->Strings(col).empty() || row->Objects(col))) indexes.push_back(r);
      return 0;
    });
    std::reverse(indexes.begin(), indexes.end());
  }
  for (Integer i : indexes) {
    // The object goes first: the row's Put drops an entry only when text and object are both
    // empty, so the other order would leave an empty entry stored.
    PutObject(i, nullptr);
    Put(i, String());
  }
}

void TStringGridStrings::Delete(Integer) { throw EInvalidGridOperation(SInsertDeleteRowsGrid); }

void TStringGridStrings::Insert(Integer, const String&) { throw EInvalidGridOperation(SInsertDeleteRowsGrid); }

void TStringGridStrings::Assign(const TStrings* Source) {
  if (!Source) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  TScopeExit atEnd([&] { EndUpdate(); });
  // Copies as far as both sides reach: three strings put into a row of five cells leave the last
  // two as they were.
  for (Integer i = 0, n = std::min(Source->Count(), Count()); i < n; ++i) {
    PutObject(i, Source->Objects(i));
    Put(i, Source->Strings(i));
  }
}

void TStringGridStrings::SetUpdateState(bool Updating) { FGrid->SetUpdateState(Updating); }
