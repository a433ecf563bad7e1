// The grid base's structure: counts and fixed counts, per-index extents and their arrays,
// moving, deleting and inserting, scaling, the scroll ranges, and the streamed extents.
#include <algorithm>

#include "grids/GridStreamIO.h"
#include "grids/uVclGrids.h"
#include "sys/system/Saturate.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/win/WinApi.h"

namespace {

// The largest extent a stream may bring: sums of visible extents stay far from overflow.
constexpr Integer kMaxStreamedExtent = 1 << 20;

[[noreturn]] void InvalidOp(const Char* text) { throw EInvalidGridOperation(text); }

// An extent array is either empty, meaning that the default applies to each index, or it holds its
// item count in entry 0 and item i in entry i + 1.
Integer ExtentCount(const TGridExtents& e) { return e.empty() ? 0 : e[0]; }

// Grows or shrinks the array by Amount and sets the entries behind Index to Default. UpdateExtents
// passes the old count as Index, so growing from 3 to 5 items fills only entries 4 and 5, and
// shrinking fills nothing because the fill would start past the new end.
void ModifyExtents(TGridExtents& Extents, Integer Index, Integer Amount, Integer Default) {
  if (Amount == 0) return;
  const Integer oldSize = ExtentCount(Extents);
  if (Index < 0 || Index > oldSize) InvalidOp(SGridIndexOutOfRange);
  // Summed in 64 bits, so that a huge Amount reaches the limit checks below instead of wrapping.
  const Int64 newSize = static_cast<Int64>(oldSize) + Amount;
  if (newSize < 0) InvalidOp(STooManyDeleted);
  if (newSize > kMaxGridItems) InvalidOp(SGridTooLarge);
  // No items left means back to the empty state. The swap also gives up the memory, which clear()
  // need not do.
  if (newSize == 0) {
    TGridExtents().swap(Extents);
    return;
  }
  Extents.resize(static_cast<size_t>(newSize) + 1);
  if (static_cast<size_t>(Index) + 1 < Extents.size()) std::fill(Extents.begin() + Index + 1, Extents.end(), Default);
  Extents[0] = static_cast<Integer>(newSize);
}

// Also creates an array: an empty one counts as 0 items, so every item up to NewSize is new and
// gets Default.
void UpdateExtents(TGridExtents& Extents, Integer NewSize, Integer Default) {
  const Integer oldSize = ExtentCount(Extents);
  ModifyExtents(Extents, oldSize, NewSize - oldSize, Default);
}

// FromIndex and ToIndex are entry positions (item + 1).
void MoveExtent(TGridExtents& Extents, Integer FromIndex, Integer ToIndex) {
  // An empty array has nothing to move. Otherwise one rotation carries the item over and shifts
  // those between by one place: A B C D moved from entry 1 to 3 gives B C A D, and from 3 to 1
  // gives C A B D.
  if (Extents.empty()) return;
  auto at = Extents.begin();
  if (FromIndex < ToIndex)
    std::rotate(at + FromIndex, at + FromIndex + 1, at + ToIndex + 1);
  else
    std::rotate(at + ToIndex, at + FromIndex, at + FromIndex + 1);
}

// Lets a stored index follow its row or column through a move. For a move from 1 to 3, index 1
// becomes 3, 2 becomes 1 and 3 becomes 2, while indices outside that span stay.
void UpdateMovedIndex(Integer& Index, Integer FromIndex, Integer ToIndex) {
  if (Index == FromIndex) {
    Index = ToIndex;
    return;
  }
  if (Index >= std::min(FromIndex, ToIndex) && Index <= std::max(FromIndex, ToIndex))
    Index += FromIndex < ToIndex ? -1 : 1;
}

// Tests the window's own style bit, so a hidden parent does not count here. The handle is checked
// first because the style can only be read from an existing window.
bool Showing(TWinControl* c) {
  return c->HandleAllocated() && (GetWindowLong(c->Handle(), GWL_STYLE) & WS_VISIBLE) != 0;
}

bool BarShown(HWND h, Integer bar) {
  if (!(GetWindowLong(h, GWL_STYLE) & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL))) return false;
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  return GetScrollInfo(h, bar, &si) && si.nMax > si.nMin;
}

}  // namespace

// --- Counts ---

void TNVclCustomGrid::SetColCount(Integer Value) {
  if (Value == FColCount) return;
  // Clamped after the equality test, so a grid keeps at least one column. Asking for 0 on a
  // one-column grid still runs through ChangeSize with unchanged counts.
  if (Value < 1) Value = 1;
  if (Value > kMaxGridItems) InvalidOp(SGridTooLarge);
  // The fixed count has to drop first, so that one scrollable column remains: 3 fixed columns and
  // a new count of 3 leave 2 fixed. SetFixedCols also resets the current cell and the scroll
  // position.
  if (FFixedCols >= Value) SetFixedCols(Value - 1);
  ChangeSize(Value, FRowCount);
  // With row selection the anchor stands in the last column, so it has to follow the new column
  // count.
  if (HasOption(goRowSelect)) {
    FAnchor.X = FColCount - 1;
    Invalidate();
  }
}

void TNVclCustomGrid::SetRowCount(Integer Value) {
  if (Value == FRowCount) return;
  if (Value < 1) Value = 1;
  if (Value > kMaxGridItems) InvalidOp(SGridTooLarge);
  if (FFixedRows >= Value) SetFixedRows(Value - 1);
  ChangeSize(FColCount, Value);
}

void TNVclCustomGrid::SetFixedCols(Integer Value) {
  if (FFixedCols == Value) return;
  if (Value < 0) InvalidOp(SGridIndexOutOfRange);
  // At least one column must stay outside the fixed ones, so a value equal to the column count is
  // refused too.
  if (Value >= FColCount) InvalidOp(SFixedColTooBig);
  FFixedCols = Value;
  Initialize();
  Invalidate();
}

void TNVclCustomGrid::SetFixedRows(Integer Value) {
  if (FFixedRows == Value) return;
  if (Value < 0) InvalidOp(SGridIndexOutOfRange);
  if (Value >= FRowCount) InvalidOp(SFixedRowTooBig);
  FFixedRows = Value;
  Initialize();
  Invalidate();
}

// Puts the scroll position, the current cell and the anchor on the first cell that is not fixed.
// With row selection the anchor goes to the last column, so that the span from current cell to
// anchor covers the row.
void TNVclCustomGrid::Initialize() {
  FTopLeft = {FFixedCols, FFixedRows};
  FCurrent = FTopLeft;
  FAnchor = FCurrent;
  if (HasOption(goRowSelect)) FAnchor.X = FColCount - 1;
}

// Repaints only the tail of one axis. Cells before the smaller of the two last fully visible
// indices look the same in both layouts, so with 5 before and 3 now the repaint starts at cell 3
// and runs to the right and bottom edges.
void TNVclCustomGrid::MinRedraw(const TGridDrawInfo& OldInfo, const TGridDrawInfo& NewInfo, bool Rows) {
  const TGridAxisDrawInfo& o = Rows ? OldInfo.Vert : OldInfo.Horz;
  const TGridAxisDrawInfo& n = Rows ? NewInfo.Vert : NewInfo.Horz;
  const Integer first = std::min(o.LastFullVisibleCell, n.LastFullVisibleCell);
  TRect r = Rows ? CellRect(0, first) : CellRect(first, 0);
  r.Right = Width();
  r.Bottom = Height();
  InvalidateRect(Handle(), &r, false);
}

// Brings everything that depends on the counts in line with them. The caller has already stored
// the new counts. OldDrawInfo is null when there was no window or when ChangeSize is rolling back,
// and then the whole grid is repainted.
void TNVclCustomGrid::DoChangeSize(Integer NewColCount, Integer NewRowCount, Integer OldColCount,
                                   Integer OldRowCount, const TGridDrawInfo* OldDrawInfo, bool HadHandle) {
  // Only arrays that exist are resized. An empty one already yields the default for any new index.
  if (!FColWidths.empty()) UpdateExtents(FColWidths, NewColCount, FDefaultColWidth);
  if (!FTabStops.empty()) UpdateExtents(FTabStops, NewColCount, 1);
  if (!FColAlignments.empty()) UpdateExtents(FColAlignments, NewColCount, FDefaultColAlignment);
  if (!FRowHeights.empty()) UpdateExtents(FRowHeights, NewRowCount, FDefaultRowHeight);
  // A current cell beyond the new end is pulled back onto the last one: column 7 with a new count
  // of 5 becomes 4. The anchor then joins it if it stands elsewhere.
  const TGridCoord newCur{std::min(FCurrent.X, NewColCount - 1), std::min(FCurrent.Y, NewRowCount - 1)};
  if (!(newCur == FCurrent)) MoveCurrent(newCur.X, newCur.Y, true, true);
  if (!(FAnchor == newCur)) MoveAnchor(newCur);
  // During an update, painting and scroll ranges are left out, but SizeChanged below is still
  // called.
  if (!IsUpdating()) {
    if (HadHandle && HandleAllocated()) {
      TGridDrawInfo newInfo;
      CalcDrawInfo(newInfo);
      // The partial repaint holds only while both layouts start at the same scrolled cell.
      // Otherwise the cells in front of the tail have moved as well.
      if (VirtualView || !OldDrawInfo || newInfo.Horz.FirstGridCell != OldDrawInfo->Horz.FirstGridCell ||
          newInfo.Vert.FirstGridCell != OldDrawInfo->Vert.FirstGridCell) {
        Invalidate();
      } else {
        MinRedraw(*OldDrawInfo, newInfo, false);
        MinRedraw(*OldDrawInfo, newInfo, true);
      }
    } else {
      Invalidate();
    }
    UpdateScrollRange();
  }
  SizeChanged(OldColCount, OldRowCount);
}

// Applies new counts as one transaction: either everything below succeeds and the guards are
// dismissed, or their destructors put the former state back.
void TNVclCustomGrid::ChangeSize(Integer NewColCount, Integer NewRowCount) {
  if (NewColCount > kMaxGridItems || NewRowCount > kMaxGridItems) InvalidOp(SGridTooLarge);
  const bool hadHandle = HandleAllocated();
  TGridDrawInfo oldInfo;
  // The old layout must be computed before the counts change, since MinRedraw compares it with the
  // new one.
  if (hadHandle) CalcDrawInfo(oldInfo);
  const Integer oldColCount = FColCount, oldRowCount = FRowCount;
  const Integer oldFixedCols = FFixedCols, oldFixedRows = FFixedRows;
  // The arrays as they were, so that a failure puts back what a shrink cut away.
  const TGridExtents oldColWidths = FColWidths, oldRowHeights = FRowHeights, oldTabStops = FTabStops,
                     oldAlignments = FColAlignments;
  // A failure puts all of it back, sizes the grid for it again (an error of that is dropped:
  // the first failure is the one the caller hears of) and repaints.
  TScopeExit repaint([&] { Invalidate(); });
  // Guards run in reverse order of declaration: first restore puts the fields back, then this one
  // sizes the grid from them, and the repaint comes last. Reordering the declarations would size
  // the grid from the failed values.
  TScopeExit sizeBack([&] { DoChangeSize(oldColCount, oldRowCount, oldColCount, oldRowCount, nullptr, hadHandle); });
  TScopeExit restore([&] {
    FColCount = oldColCount;
    FRowCount = oldRowCount;
    FFixedCols = oldFixedCols;
    FFixedRows = oldFixedRows;
    FColWidths = oldColWidths;
    FRowHeights = oldRowHeights;
    FTabStops = oldTabStops;
    FColAlignments = oldAlignments;
  });
  FColCount = NewColCount;
  FRowCount = NewRowCount;
  if (NewColCount < FFixedCols) FFixedCols = NewColCount - 1;
  if (NewRowCount < FFixedRows) FFixedRows = NewRowCount - 1;
  DoChangeSize(NewColCount, NewRowCount, oldColCount, oldRowCount, hadHandle ? &oldInfo : nullptr, hadHandle);
  // Reached only when DoChangeSize did not throw. A guard that is not dismissed would undo the
  // change on leaving.
  restore.Dismiss();
  sizeBack.Dismiss();
  repaint.Dismiss();
}

// --- Per-index extents ---

Integer TNVclCustomGrid::ColWidths(Integer Index) const {
  // Reading is lenient where SetColWidths throws: an index outside the grid simply yields the
  // default width.
  if (FColWidths.empty() || Index < 0 || Index >= FColCount) return FDefaultColWidth;
  return FColWidths[Index + 1];
}

Integer TNVclCustomGrid::RowHeights(Integer Index) const {
  if (FRowHeights.empty() || Index < 0 || Index >= FRowCount) return FDefaultRowHeight;
  return FRowHeights[Index + 1];
}

bool TNVclCustomGrid::TabStops(Integer Index) const {
  // The bound is the array's own item count, and an index past it counts as a tab stop, like a
  // column that was never set.
  if (FTabStops.empty() || Index < 0 || Index >= ExtentCount(FTabStops)) return true;
  return FTabStops[Index + 1] != 0;
}

TAlignment TNVclCustomGrid::ColAlignments(Integer Index) const {
  if (FColAlignments.empty() || Index < 0 || Index >= ExtentCount(FColAlignments)) return FDefaultColAlignment;
  return static_cast<TAlignment>(FColAlignments[Index + 1]);
}

TAlignment TNVclCustomGrid::CellAlignments(Integer ACol, Integer ARow) const {
  // A cell in a fixed column or row takes the default alignment if the matching option is on, even
  // when its column has an alignment of its own.
  if ((ACol < FFixedCols && HasOption(goFixedColDefAlign)) || (ARow < FFixedRows && HasOption(goFixedRowDefAlign)))
    return FDefaultColAlignment;
  return ColAlignments(ACol);
}

void TNVclCustomGrid::SetColWidths(Integer Index, Integer Value) {
  // Checked before the array is made, so that a bad index leaves the grid as it was.
  if (Index < 0 || Index >= FColCount) InvalidOp(SGridIndexOutOfRange);
  // The first individual width creates the array for all columns, filled with the default, so the
  // other columns keep their width.
  if (FColWidths.empty()) UpdateExtents(FColWidths, FColCount, FDefaultColWidth);
  // An equal value causes no notifications. For a real change ColWidthChanging runs while the old
  // width is still stored, and ColWidthsChanged runs after the new one is.
  if (Value != FColWidths[Index + 1]) {
    ColWidthChanging();
    FColWidths[Index + 1] = Value;
    ColWidthsChanged();
  }
}

void TNVclCustomGrid::SetRowHeights(Integer Index, Integer Value) {
  if (Index < 0 || Index >= FRowCount) InvalidOp(SGridIndexOutOfRange);
  if (FRowHeights.empty()) UpdateExtents(FRowHeights, FRowCount, FDefaultRowHeight);
  if (Value != FRowHeights[Index + 1]) {
    RowHeightChanging();
    FRowHeights[Index + 1] = Value;
    RowHeightsChanged();
  }
}

void TNVclCustomGrid::SetTabStops(Integer Index, bool Value) {
  if (Index < 0 || Index >= FColCount) InvalidOp(SGridIndexOutOfRange);
  if (FTabStops.empty()) UpdateExtents(FTabStops, FColCount, 1);
  FTabStops[Index + 1] = Value ? 1 : 0;
}

void TNVclCustomGrid::SetColAlignments(Integer Index, TAlignment Value) {
  if (Index < 0 || Index >= FColCount) InvalidOp(SGridIndexOutOfRange);
  if (FColAlignments.empty()) UpdateExtents(FColAlignments, FColCount, FDefaultColAlignment);
  FColAlignments[Index + 1] = Value;
  InvalidateCol(Index);
}

// While alignment is disabled the scroll range is left alone, and whoever disabled it must update
// the range afterwards, as ChangeScale does. The editor is updated either way.
void TNVclCustomGrid::ColWidthsChanged() {
  if (!AlignDisabled()) UpdateScrollRange();
  UpdateEdit();
}

void TNVclCustomGrid::RowHeightsChanged() {
  if (!AlignDisabled()) UpdateScrollRange();
  UpdateEdit();
}

// Drops all individual widths, even if Value equals the current default. SetDefaultRowHeight
// differs: an equal value returns early there and keeps the individual heights.
void TNVclCustomGrid::SetDefaultColWidth(Integer Value) {
  TGridExtents().swap(FColWidths);
  FDefaultColWidth = Value;
  ColWidthsChanged();
  Invalidate();
}

void TNVclCustomGrid::SetDefaultRowHeight(Integer Value) {
  if (FDefaultRowHeight == Value) return;
  TGridExtents().swap(FRowHeights);
  FDefaultRowHeight = Value;
  RowHeightsChanged();
  Invalidate();
}

void TNVclCustomGrid::SetDefaultColAlignment(TAlignment Value) {
  TGridExtents().swap(FColAlignments);
  FDefaultColAlignment = Value;
  Invalidate();
}

void TNVclCustomGrid::SetGridLineWidth(Integer Value) {
  if (FGridLineWidth == Value) return;
  FGridLineWidth = Value;
  if (!AlignDisabled()) UpdateScrollRange();
  UpdateEdit();
  Invalidate();
}

// --- Moving, deleting, inserting ---

void TNVclCustomGrid::MoveColumn(Integer FromIndex, Integer ToIndex) {
  if (FromIndex == ToIndex) return;
  if (FromIndex < 0 || ToIndex < 0 || FromIndex >= FColCount || ToIndex >= FColCount)
    InvalidOp(SGridIndexOutOfRange);
  // Each array follows its column, also when no widths were set.
  MoveExtent(FColWidths, FromIndex + 1, ToIndex + 1);
  MoveExtent(FTabStops, FromIndex + 1, ToIndex + 1);
  MoveExtent(FColAlignments, FromIndex + 1, ToIndex + 1);
  UpdateMovedIndex(FCurrent.X, FromIndex, ToIndex);
  UpdateMovedIndex(FAnchor.X, FromIndex, ToIndex);
  // A negative column is left as it is, as it names no column that could move.
  if (FInplaceCol >= 0) UpdateMovedIndex(FInplaceCol, FromIndex, ToIndex);
  InvalidateGridRect({std::min(FromIndex, ToIndex), 0, std::max(FromIndex, ToIndex), VisibleRowCount()});
  ColumnMoved(FromIndex, ToIndex);
  if (!FColWidths.empty()) ColWidthsChanged();
  UpdateEdit();
}

void TNVclCustomGrid::MoveRow(Integer FromIndex, Integer ToIndex) {
  if (FromIndex < 0 || ToIndex < 0 || FromIndex >= FRowCount || ToIndex >= FRowCount)
    InvalidOp(SGridIndexOutOfRange);
  // Equal indices are not sorted out beforehand as in MoveColumn. The rotation then changes
  // nothing, but RowMoved is still called.
  MoveExtent(FRowHeights, FromIndex + 1, ToIndex + 1);
  UpdateMovedIndex(FCurrent.Y, FromIndex, ToIndex);
  UpdateMovedIndex(FAnchor.Y, FromIndex, ToIndex);
  if (FInplaceRow >= 0) UpdateMovedIndex(FInplaceRow, FromIndex, ToIndex);
  RowMoved(FromIndex, ToIndex);
  if (!FRowHeights.empty()) RowHeightsChanged();
  UpdateEdit();
}

// Moves the column to the end and then cuts the end off, so the other columns keep their widths,
// tab stops and alignments. Deleting column 1 of 4 moves it to 3 and sets the count to 3. A sole
// column survives, because SetColCount does not go below 1.
void TNVclCustomGrid::DeleteColumn(Integer ACol) {
  MoveColumn(ACol, FColCount - 1);
  SetColCount(FColCount - 1);
}

void TNVclCustomGrid::DeleteRow(Integer ARow) {
  MoveRow(ARow, FRowCount - 1);
  SetRowCount(FRowCount - 1);
}

// Inserts Amount rows or columns at Index, or deletes -Amount of them from Index on if Amount is
// negative. It changes the count directly instead of going through ChangeSize.
void TNVclCustomGrid::AdjustSize(Integer Index, Integer Amount, bool Rows) {
  if (Amount == 0) return;
  const TGridCoord oldCurrent = FCurrent;
  const Integer oldColCount = FColCount, oldRowCount = FRowCount;
  TGridCoord newCur = FCurrent;
  auto adjust = [&](Integer& count, TGridExtents& extents, Integer def, Integer& current) {
    const Int64 newCount = static_cast<Int64>(count) + Amount;
    // Deleting may reach at most to the end: with 5 items and Index 3, an Amount of -2 passes and
    // -3 is refused.
    if (newCount < Index || Index < 0) InvalidOp(STooManyDeleted);
    if (newCount > kMaxGridItems) InvalidOp(SGridTooLarge);
    if (!extents.empty()) {
      // The items after Index move with their rows (a plain resize would give them the default).
      const Integer n = ExtentCount(extents);
      if (Index > n) InvalidOp(SGridIndexOutOfRange);
      // Entry positions are one higher than item indices. Deleting with Index 1 and Amount -2 from
      // 5 items erases entries 2 and 3, which are items 1 and 2.
      if (Amount > 0)
        extents.insert(extents.begin() + Index + 1, static_cast<size_t>(Amount), def);
      else
        extents.erase(extents.begin() + Index + 1, extents.begin() + std::min<Int64>(n, Int64(Index) - Amount) + 1);
      extents[0] = static_cast<Integer>(extents.size() - 1);
      if (extents[0] == 0) TGridExtents().swap(extents);
    }
    count = static_cast<Integer>(newCount);
    // The current cell follows its item, or falls to Index if its item was deleted. With Index 2
    // and Amount -3, items 2 to 4 go: a current index of 3 becomes 2, and 6 becomes 3.
    if (current >= Index) current = (Amount < 0 && current < Index - Amount) ? Index : current + Amount;
  };
  if (Rows)
    adjust(FRowCount, FRowHeights, FDefaultRowHeight, newCur.Y);
  else
    adjust(FColCount, FColWidths, FDefaultColWidth, newCur.X);
  // The moved block is simply repainted.
  Invalidate();
  if (HandleAllocated()) Update();
  SizeChanged(oldColCount, oldRowCount);
  // After the tail was deleted, Index itself lies past the end: removing items 3 and 4 of 5 leaves
  // a current index of 3, which is clamped to 2.
  newCur.X = std::clamp(newCur.X, 0, FColCount - 1);
  newCur.Y = std::clamp(newCur.Y, 0, FRowCount - 1);
  if (!(newCur == oldCurrent)) MoveCurrent(newCur.X, newCur.Y, true, true);
}

// --- Scaling ---

void TNVclCustomGrid::ChangeScale(Integer M, Integer D) {
  if (M == D || D == 0) {
    inherited::ChangeScale(M, D);
    return;
  }
  auto scale = [&](Integer v) {
    // -1 is carried over unscaled. Doubling the density would otherwise turn it into -2, which
    // LoadExtentsFromStream refuses.
    if (v == -1) return -1;
    // A width beyond what the scale can hold stays at the end of Integer instead of wrapping.
    const Int64 exact = Int64{v} * M / D;
    constexpr Int64 hi = std::numeric_limits<Integer>::max(), lo = std::numeric_limits<Integer>::min();
    // The 64-bit quotient only decides whether the result fits. MulDiv supplies the value because
    // it rounds: 26 * 120 / 96 gives 33, where the plain division gives 32.
    return exact >= hi || exact <= lo ? SatInteger(exact) : MulDiv(v, M, D);
  };
  // Before the children scale: the editor sizes its button for the new density.
  FCurrentPPI = MulDiv(CurrentPPI(), M, D);
  // Keeps the loops below from recomputing the scroll range for each changed width or height. It
  // is done once after the guard has lowered the counter again.
  ++FAlignDisabled;
  {
    TScopeExit atEnd([&] { --FAlignDisabled; });
    // Assigned directly, because SetDefaultColWidth would discard the individual widths that are
    // scaled next.
    FDefaultColWidth = scale(FDefaultColWidth);
    if (!FColWidths.empty())
      for (Integer i = 0; i < FColCount; ++i) SetColWidths(i, scale(ColWidths(i)));
    FDefaultRowHeight = scale(FDefaultRowHeight);
    if (!FRowHeights.empty())
      for (Integer i = 0; i < FRowCount; ++i) SetRowHeights(i, scale(RowHeights(i)));
    inherited::ChangeScale(M, D);
    if (FEditorMode) UpdateEdit();
  }
  UpdateScrollRange();
  Invalidate();
}

Integer TNVclCustomGrid::CurrentPPI() {
  // Zero means that no density was recorded yet. The monitor of the parent form then decides, or
  // the screen if there is none.
  if (FCurrentPPI) return FCurrentPPI;
  TCustomForm* form = GetParentForm(this);
  TMonitor* monitor = form ? form->Monitor() : nullptr;
  return monitor ? monitor->PixelsPerInch() : Screen()->PixelsPerInch();
}

// --- Scroll ranges ---

void TNVclCustomGrid::SetAxisScrollRange(Integer Bar, Integer MaxValue) {
  const HWND h = Handle();
  SetScrollRange(h, Bar, 0, MaxValue, true);
  ShowScrollBar(h, Bar, MaxValue > 0);
}

// Runs UpdateGrid at most once per scroll range update. The flag belongs to the caller and is
// shared by its horizontal and vertical passes.
void TPmUpdateScrollRange::DoUpdate(bool& Updated) {
  if (Updated) return;
  UpdateGrid();
  Updated = true;
}

// Finds the furthest useful scroll position by walking back from Start until the cells no longer
// fit behind the fixed ones. With GridExtent 100, line width 1, FixedBoundary 21, extents of 19
// and Start 9, line runs 101, 81, 61, 41, 21. Cell 6 still fits, cell 5 would not, so the result
// is 6.
Integer TPmUpdateScrollRange::CalcMaxCell(const TGridAxisDrawInfo& a, Integer Start) {
  Integer result = Start;
  if (Start < a.FixedCellCount) return result;
  // One line width is added up front because the last cell needs no line behind it.
  Int64 line = Int64{a.GridExtent} + a.EffectiveLineWidth;
  for (Integer i = Start; i >= a.FixedCellCount; --i) {
    const Integer e = a.GetExtent(i);
    // Cells without a positive extent take no room, not even for a line, and do not become the
    // result here.
    if (e <= 0) continue;
    line -= Int64{e} + a.EffectiveLineWidth;
    if (line < a.FixedBoundary) {
      // Nothing visible has fitted yet and Start itself is hidden, so the first visible cell is
      // taken although it is too large.
      if (result == Start && a.GetExtent(Start) <= 0) result = i;
      break;
    }
    result = i;
  }
  return result;
}

// Like CalcMaxCell, except when everything fits and the first scrollable column is hidden. With 1
// fixed column and column 1 hidden, the walk ends at 2, which SetAxisRange would take as something
// to scroll. Returning 1 prevents that.
Integer TPmUpdateScrollRange::CalcMaxCellX(const TGridAxisDrawInfo& a, Integer Start) {
  if (Start < a.FixedCellCount) return a.FixedCellCount;
  Integer result = Start;
  Int64 line = Int64{a.GridExtent} + a.EffectiveLineWidth;
  Integer i = Start;
  for (; i >= a.FixedCellCount; --i) {
    const Integer e = a.GetExtent(i);
    if (e <= 0) continue;
    line -= Int64{e} + a.EffectiveLineWidth;
    if (line < a.FixedBoundary) {
      if (result == Start && a.GetExtent(Start) <= 0) result = i;
      return result;
    }
    result = i;
  }
  // The walk ran to its end: everything fits from the first scrolled column.
  if (a.GetExtent(a.FixedCellCount) <= 0) return a.FixedCellCount;
  return result;
}

TGridCoord TPmUpdateScrollRange::CalcMaxTopLeft(const TGridCoord& Coord, const TGridDrawInfo& DrawInfo) {
  return {CalcMaxCellX(DrawInfo.Horz, Coord.X), CalcMaxCell(DrawInfo.Vert, Coord.Y)};
}

void TPmUpdateScrollRange::CalcMaxRange(TGridDrawInfo& DrawInfo, TGridCoord& MaxTopLeft) {
  // The two GridExtent fields are input here: the caller sets them to the usable size before the
  // layout is computed from them.
  CalcDrawInfoXY(DrawInfo, DrawInfo.Horz.GridExtent, DrawInfo.Vert.GridExtent);
  MaxTopLeft = {GetColCount() - 1, GetRowCount() - 1};
  MaxTopLeft = CalcMaxTopLeft(MaxTopLeft, DrawInfo);
}

void TPmUpdateScrollRange::SetAxisRange(Integer& Max, Integer Old, Integer& Current, Integer Code, Integer Fixed,
                                        TGridDrawInfo& DrawInfo, TGridCoord& MaxTopLeft, bool& Updated) {
  // Max has to be a reference into MaxTopLeft, as UpdateScrollRange passes it. This call therefore
  // refreshes Max before it is compared below.
  CalcMaxRange(DrawInfo, MaxTopLeft);
  fGrid->SetAxisScrollRange(Code, Max > Fixed ? 127 : 0);
  // The grid was scrolled further than the content now needs, so the position is drawn back after
  // the update for the old one.
  if (Max < Old) {
    DoUpdate(Updated);
    Current = Max;
  }
}

void TNVclCustomGrid::UpdateScrollRange() {
  // ssNone serves twice: it means that the grid has no bars, and it is set further down to turn
  // away nested calls.
  if (FScrollBars == ssNone || !Showing(this) || IsUpdating()) return;
  const HWND h = Handle();
  const Integer edgeH = GetEdgeHorizontal(), edgeV = GetEdgeVertical();
  const TScrollStyle scrollBars = FScrollBars;
  const bool horzAllowed = scrollBars == ssHorizontal || scrollBars == ssBoth;
  const bool vertAllowed = scrollBars == ssVertical || scrollBars == ssBoth;
  // The usable extents as if no bar were shown (the edge counted on both sides, as the
  // layout of the client area counts it).
  Integer useWidth = 0, useHeight = ClientHeight() - 2 * edgeV;
  // ClientHeight already lacks the space of a visible bar, so that space is added back.
  if (horzAllowed && BarShown(h, SB_HORZ)) useHeight += GetSystemMetrics(SM_CYHSCROLL);
  auto prepareWidth = [&] {
    useWidth = ClientWidth() - 2 * edgeH;
    if (vertAllowed && BarShown(h, SB_VERT)) useWidth += GetSystemMetrics(SM_CXVSCROLL);
  };
  prepareWidth();
  const TGridCoord oldTopLeft = FTopLeft;
  bool updated = false;
  // No nested update while the bars come and go (their WM_SIZE comes back here).
  FScrollBars = ssNone;
  {
    // The real setting returns at the end of this block, also after an exception, and so before
    // UpdateScrollPos and TopLeftMoved run.
    TScopeExit atEnd([&] { FScrollBars = scrollBars; });
    TGridCoord maxTopLeft;
    auto horizontal = [&] {
      if (!horzAllowed) return;
      // A single column scrolls within itself, so the range is the part that sticks out: width 500
      // in a client width of 300 gives 200. The subtraction saturates, so extreme widths do not
      // wrap.
      if (FColCount == 1) {
        SetAxisScrollRange(SB_HORZ, std::max(0, SatSub(ColWidths(0), ClientWidth())));
        return;
      }
      TGridDrawInfo drawInfo;
      drawInfo.Horz.GridExtent = useWidth;
      drawInfo.Vert.GridExtent = useHeight;
      TOwned<TPmUpdateScrollRange> range(New<TPmUpdateScrollRange>(this));
      range->SetAxisRange(maxTopLeft.X, oldTopLeft.X, FTopLeft.X, SB_HORZ, FFixedCols, drawInfo, maxTopLeft, updated);
    };
    const Integer clientWidth = ClientWidth();
    horizontal();
    if (vertAllowed) {
      TGridDrawInfo drawInfo;
      // The client height is read anew because the horizontal pass may have shown or hidden its
      // bar.
      CalcDrawInfoXY(drawInfo, useWidth, ClientHeight() - 2 * edgeV);
      maxTopLeft = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, drawInfo);
      SetAxisScrollRange(SB_VERT, maxTopLeft.Y > FFixedRows ? 127 : 0);
      if (maxTopLeft.Y < oldTopLeft.Y) {
        if (!updated) {
          Update();
          updated = true;
        }
        FTopLeft.Y = maxTopLeft.Y;
      }
    }
    // The vertical bar came or went and changed the client width, so the horizontal range is
    // computed a second time.
    if (ClientWidth() != clientWidth) {
      prepareWidth();
      horizontal();
    }
  }
  UpdateScrollPos();
  if (!(FTopLeft == oldTopLeft)) TopLeftMoved(oldTopLeft);
}

// --- Streamed extents ---
//
// Layout: one byte with the number of properties (0..3), then per property its name (one
// length byte and the ASCII letters: "ColWidths", "RowHeights", "ColAligments"), a 32-bit item
// count and the items as 32-bit values, all little-endian.

namespace {

// The spelling is part of the stream format: LoadExtentsFromStream rejects any other name, so
// correcting a letter would make existing streams unreadable. The order matches the arrays that
// saving and loading index with k.
const char* const kExtentNames[3] = {"ColWidths", "RowHeights", "ColAligments"};

[[noreturn]] void BadStream() { throw EReadError(); }

}  // namespace

void TNVclCustomGrid::SaveExtentsToStream(TStream* Stream) {
  // Nothing at all is written here, not even the count byte, whereas LoadExtentsFromStream expects
  // that byte in any case.
  if (!FSaveCellExtents) return;
  const TGridExtents* arrays[3] = {&FColWidths, &FRowHeights, &FColAlignments};
  uint8_t present = 0;
  for (const TGridExtents* a : arrays) present += a->empty() ? 0 : 1;
  Stream->WriteBuffer(&present, 1);
  for (int k = 0; k < 3; ++k) {
    if (arrays[k]->empty()) continue;
    const uint8_t len = static_cast<uint8_t>(std::char_traits<char>::length(kExtentNames[k]));
    Stream->WriteBuffer(&len, 1);
    Stream->WriteBuffer(kExtentNames[k], len);
    // The count comes from the grid and the values from the getters, which supply the default for
    // an index outside their array.
    const Integer count = k == 1 ? FRowCount : FColCount;
    WriteLE32(Stream, count);
    for (Integer i = 0; i < count; ++i)
      WriteLE32(Stream, k == 0 ? ColWidths(i) : k == 1 ? RowHeights(i) : Integer(ColAlignments(i)));
  }
}

// Reads into local arrays and touches the grid only at the end, so a short or malformed stream
// throws and leaves the extents as they were.
void TNVclCustomGrid::LoadExtentsFromStream(TStream* Stream) {
  uint8_t present;
  Stream->ReadBuffer(&present, 1);
  if (present > 3) BadStream();
  TGridExtents read[3];
  bool seen[3] = {false, false, false};
  for (int p = 0; p < present; ++p) {
    uint8_t len;
    Stream->ReadBuffer(&len, 1);
    // One length byte allows at most 255 letters, so they fit. The name has no terminator and is
    // therefore compared by its length.
    char name[256];
    Stream->ReadBuffer(name, len);
    int k = 0;
    while (k < 3 && std::string_view(name, len) != kExtentNames[k]) ++k;
    // An unknown name or a property that comes twice rejects the stream.
    if (k == 3 || seen[k]) BadStream();
    seen[k] = true;
    const Integer count = ReadLE32(Stream);
    const Integer limit = k == 1 ? FRowCount : FColCount;
    // Each item takes four bytes: a count the stream cannot hold is refused before anything grows.
    if (count < 0 || count > limit || Int64(count) * 4 > BytesLeft(Stream)) BadStream();
    TGridExtents& items = read[k];
    // Sized for the grid and not for the stream: 3 stored widths in a grid of 5 columns leave the
    // last two at the default.
    items.assign(static_cast<size_t>(limit) + 1, k == 0 ? FDefaultColWidth : k == 1 ? FDefaultRowHeight
                                                                                    : Integer(FDefaultColAlignment));
    items[0] = limit;
    for (Integer i = 0; i < count; ++i) {
      const Integer v = ReadLE32(Stream);
      if (k == 2 ? (v < taLeftJustify || v > taCenter) : (v < -1 || v > kMaxStreamedExtent)) BadStream();
      items[i + 1] = v;
    }
  }
  // Everything was read and checked: now the grid takes it.
  if (seen[0]) FColWidths.swap(read[0]);
  if (seen[1]) FRowHeights.swap(read[1]);
  if (seen[2]) FColAlignments.swap(read[2]);
  // The notifications wait until all arrays are in place, so the scroll range is not computed from
  // a mix of old and new extents.
  if (seen[0]) ColWidthsChanged();
  if (seen[1]) RowHeightsChanged();
  Invalidate();
}
