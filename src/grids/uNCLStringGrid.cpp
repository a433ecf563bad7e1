/*
 * Draws a styled string grid and sorts its rows by one or more columns. Per-column options hold
 * the caption, sort type, direction, key order and resize rules, and an entry is created the first
 * time its column is asked for. A click on a title makes that column the sole key, SortByOptions
 * settles types still automatic, and Sort reads the keys, orders the rows and writes them back
 * with their objects. Painting goes through DrawCell, which sends titles and data cells to
 * separate methods. Most colours come from the style manager, with a fallback when there is none.
 */
#include "grids/uNCLStringGrid.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "controls/iNCLFunc.h"
#include "editors/uNCLScrollingStyleHook.h"
#include "grids/uPmDBGridPainter.h"
#include "runtime/iZOZDateTime.h"
#include "sys/system/DateUtils.h"
#include "sys/system/FloatText.h"
#include "sys/system/Saturate.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/gfx/CanvasGuard.h"
#include "sys/vcl/gfx/Resources.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/WinApi.h"

PM_CLASS_IMPL(TNCLColumnOptions)
PM_CLASS_IMPL(TNCLListColumnOptions)
PM_CLASS_IMPL(TNCLSortedList)
PM_CLASS_IMPL(TNCLCustStringGrid)
PM_CLASS_IMPL(TNCLStringGrid)

namespace {

// False while the plain system style is active, even with themes enabled; the highlight, the row
// cursor and the row repaint then take their unstyled branches.
bool StyledGrid() { return StyleServices()->Enabled() && TStyleManager::IsCustomStyleActive(); }

// Only a to z are folded: the comparison stays ordinal for every other character.
String FoldAsciiLetters(const String& s) {
  String out = s;
  for (Char& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - u'a' + u'A');
  return out;
}

// Thousand separators are removed wherever they stand before the conversion: with ',' as separator
// and '.' as decimal sign, "1,234.5" is read as 1234.5. An empty result means the text is no
// number, which DetectSortType and CompareKeys both rely on.
std::optional<double> ReadNumber(const String& s, const TFormatSettings& fs) {
  String cleaned = s;
  if (fs.ThousandSeparator != 0) cleaned = StringReplace(s, String(1, fs.ThousandSeparator), u"", rfReplaceAll);
  double v;
  if (TryStrToFloat(cleaned, v, fs)) return v;
  return std::nullopt;
}

std::optional<double> ReadDate(const String& s, const TFormatSettings& fs) {
  TDateTime v;
  if (TryStrToDateTime(s, v, fs)) return static_cast<double>(v);
  return std::nullopt;
}

template <class T>
Integer Sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// One sort key of a row, read once before the sort.
struct TKey {
  String Text;                 // folded text
  // Left empty for text keys and for cells that do not convert; CompareKeys then falls back on
  // Text, which is therefore filled for every sort type.
  std::optional<double> Value;  // numbers and dates
};

// Converted values first, in value order; texts that do not convert after them, in text
// order: a total order however the cells are written.
Integer CompareKeys(const TKey& a, const TKey& b, TNCLStringGridSortType type) {
  // With a numeric key, "9" comes before "10" because 9 < 10, and "abc" comes after both because
  // it has no value. With a text key, "10" comes before "9", since the characters are compared by
  // code.
  if (type == gsNumeric || type == gsDateTime) {
    if (a.Value && b.Value) return Sign(*a.Value, *b.Value);
    if (a.Value) return -1;
    if (b.Value) return 1;
  }
  return Sign(std::u16string_view(a.Text), std::u16string_view(b.Text));
}

}  // namespace

// --- TNCLColumnOptions ---

void TNCLColumnOptions::SetCaption(const String& Value) {
  fCaption = Value;
  // Without a column or an owning grid the caption is just stored. It is stored before the cell is
  // written, so a write that throws still leaves it in place for UpdateOptions.
  if (fColumn < 0 || !fOwner || !fOwner->Owner()) return;
  try {
    fOwner->Owner()->SetCells(fColumn, 0, Value);
  } catch (const Exception&) {
  }
}

// --- TNCLListColumnOptions ---

TNCLListColumnOptions::~TNCLListColumnOptions() {
  // The list owns its entries, so pointers handed out by GetColumnOptions are valid no longer than
  // the list.
  for (TNCLColumnOptions* o : fItems) delete o;
}

// Never returns null: an unknown column gets a new entry, so even a query can make Count grow.
// Loops that run up to Count rely on this.
TNCLColumnOptions* TNCLListColumnOptions::GetColumnOptions(Integer ACol) {
  const Integer i = IndexOfColumn(ACol);
  if (i >= 0) return fItems[static_cast<size_t>(i)];
  auto* o = New<TNCLColumnOptions>(this);
  fItems.push_back(o);
  o->SetColumn(ACol);
  return o;
}

// Finds the column that holds place AOrder among the sort keys, 0 being the first key. Null tells
// Sort that the keys have ended.
TNCLColumnOptions* TNCLListColumnOptions::GetColumnOptionsSort(Integer AOrder) const {
  for (TNCLColumnOptions* o : fItems)
    if (o->OrderSorted() == AOrder) return o;
  return nullptr;
}

// Order -1 marks a column that is not a sort key. Direction and type are kept, so a column clicked
// again later starts from the direction it had.
void TNCLListColumnOptions::ClearOrderSort() {
  for (TNCLColumnOptions* o : fItems) o->SetOrderSorted(-1);
}

// Pointers to the deleted entry dangle afterwards. A later GetColumnOptions for the same column
// builds a fresh entry.
void TNCLListColumnOptions::DeleteColumnOptions(Integer ACol) {
  const Integer i = IndexOfColumn(ACol);
  if (i < 0) return;
  delete fItems[static_cast<size_t>(i)];
  fItems.erase(fItems.begin() + i);
}

// Looks up by column number, not by list position: entries stand in the order in which they were
// first asked for.
Integer TNCLListColumnOptions::IndexOfColumn(Integer ACol) const {
  for (size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i]->Column() == ACol) return static_cast<Integer>(i);
  return -1;
}

// --- TNCLCustStringGrid: life cycle ---

TNCLCustStringGrid::TNCLCustStringGrid(TComponent* owner) : TNVclStringGrid(owner) {
  fPainter = New<TPmDBGridPainter>();
  SetBorderStyle(bsNone);
  // Loaded compares with this same 25 to tell an unchanged height, so the two values must be
  // changed together.
  SetDefaultRowHeight(25);
  fSortedList = New<TNCLSortedList>();
  fColumnsOptions = New<TNCLListColumnOptions>(this);
  for (auto [bitmap, name] : {std::pair{&fBtmSort, u"SSGRID_SORT"}, std::pair{&fBtmSortUp, u"SSGRID_SORT_UP"},
                              std::pair{&fBtmSortDown, u"SSGRID_SORT_DOWN"}, std::pair{&fBtmCursor, u"SSGRID_CURSOR"}}) {
    *bitmap = New<TBitmap>();
    try {
      (*bitmap)->LoadFromResourceName(0, name);
    } catch (const Exception&) {
      // A missing picture leaves an empty bitmap.
    }
    (*bitmap)->SetTransparent(true);
  }
}

TNCLCustStringGrid::~TNCLCustStringGrid() {
  fSortedList->Reset();
  FreeAndNil(fSortedList);
  FreeAndNil(fColumnsOptions);
  FreeAndNil(fBtmSort);
  FreeAndNil(fBtmSortUp);
  FreeAndNil(fBtmSortDown);
  FreeAndNil(fBtmCursor);
  FreeAndNil(fPainter);
}

void TNCLCustStringGrid::Loaded() {
  inherited::Loaded();
  UpdateOptions();
  // A height still at its initial value is replaced by the computed default. A stored height of
  // exactly 25 cannot be told apart from an unchanged one and is replaced too. The header height
  // works the same way with 30.
  if (DefaultRowHeight() == 25) SetDefaultRowHeight(GetDefaultRowHeight());
  if (fDefaultHeaderHeight == 30) fDefaultHeaderHeight = GetDefaultHeaderHeight();
}

void TNCLCustStringGrid::UpdateOptions() {
  if (FixedRows() <= 0) return;
  try {
    // The index is used as a column number, and gaps are filled on the way. With entries for
    // columns 0 and 5, Count starts at 2; asking for columns 1 to 4 adds four entries, so the loop
    // still reaches column 5 and stops at 6.
    for (Integer i = 0; i < fColumnsOptions->Count(); ++i) {
      TNCLColumnOptions* o = fColumnsOptions->GetColumnOptions(i);
      SetCells(o->Column(), 0, o->Caption());
    }
  } catch (const Exception&) {
  }
}

// DetectSortType and Sort both read cells with these settings, so a column detected as numeric
// converts the same way when its keys are read.
TFormatSettings TNCLCustStringGrid::SortFormatSettings() { return ZOZFormatSettings::New(); }

// --- Rows ---

void TNCLCustStringGrid::InsertRow(Integer Index, TStrings* AStrings) {
  SetRowCount(RowCount() + 1);
  // The count has already grown here, so an Index equal to the old count is the new last row. A
  // negative or larger Index also appends.
  if (Index < 0 || Index >= RowCount()) Index = RowCount() - 1;
  // Runs from the bottom up so that each row is copied before it is overwritten. Inserting at 2
  // into five rows copies 4 to 5, 3 to 4 and 2 to 3, which frees row 2.
  for (Integer r = RowCount() - 1; r > Index; --r) Rows(r)->Assign(Rows(r - 1));
  // The new row starts empty: fewer strings than columns leave the other cells blank.
  Rows(Index)->Clear();
  if (AStrings) Rows(Index)->Assign(AStrings);
}

void TNCLCustStringGrid::DeleteRow(Integer Index) {
  if (Index < 0) throw EInvalidGridOperation(SGridIndexOutOfRange);
  // An index past the end is ignored, while a negative one raises an exception.
  if (Index >= RowCount()) return;
  // Runs from the top down, the opposite of InsertRow: deleting row 2 of five copies 3 to 2 and 4
  // to 3, and the last row, now a duplicate, is cut off.
  for (Integer r = Index; r <= RowCount() - 2; ++r) Rows(r)->Assign(Rows(r + 1));
  SetRowCount(RowCount() - 1);
}

// --- Sorting ---

TNCLStringGridSortType TNCLCustStringGrid::DetectSortType(Integer ACol, const TFormatSettings& fs) {
  // Both types stay possible until a cell fails to convert, and the scan stops once both are ruled
  // out. One text cell makes the whole column gsString; a column that fits both types counts as
  // numeric.
  bool numeric = true, date = true;
  for (Integer r = FixedRows(); r < RowCount() && (numeric || date); ++r) {
    const String s = Cells(ACol, r);
    if (numeric && !ReadNumber(s, fs)) numeric = false;
    if (date && !ReadDate(s, fs)) date = false;
  }
  return numeric ? gsNumeric : date ? gsDateTime : gsString;
}

void TNCLCustStringGrid::SortByOptions() {
  // Rows are not moved under an open cell editor, and with fewer than two data rows there is
  // nothing to order.
  if (EditorMode() || RowCount() <= FixedRows() + 1) return;
  const TFormatSettings fs = SortFormatSettings();
  bool found = false;
  for (Integer i = 0; i < fColumnsOptions->Count(); ++i) {
    TNCLColumnOptions* o = fColumnsOptions->GetColumnOptions(i);
    if (o->OrderSorted() < 0) continue;
    found = true;
    // The detected type replaces gsAutomatic in the options, so later sorts use it without looking
    // at the cells again. It has to be settled before Sort, which would compare a key still
    // automatic as text.
    if (o->SortType() == gsAutomatic) o->SetSortType(DetectSortType(o->Column(), fs));
  }
  if (found) Sort();
}

void TNCLCustStringGrid::Sort() {
  fSortedList->Reset();
  const Integer fixedRows = FixedRows(), cols = ColCount();
  for (Integer r = fixedRows; r < RowCount(); ++r) {
    TNCLSortedListEntry e;
    e.RowNum = r;
    e.Cells.reserve(static_cast<size_t>(cols));
    for (Integer c = 0; c < cols; ++c) e.Cells.push_back(Cells(c, r));
    fSortedList->Add(std::move(e));
  }
  // The keys in order, each with its type and direction.
  struct TSortKey {
    Integer Column;
    TNCLStringGridSortType Type;
    bool Descending;
  };
  std::vector<TSortKey> keys;
  for (Integer order = 0; order < fColumnsOptions->Count(); ++order) {
    TNCLColumnOptions* o = fColumnsOptions->GetColumnOptionsSort(order);
    // Key places must run from 0 without a gap: with places 0, 1 and 3 set, the keys end after 1
    // and the column at 3 is ignored.
    if (!o) break;
    keys.push_back({o->Column(), o->SortType(), o->SortDirection() == sdDescending});
  }
  const TFormatSettings fs = SortFormatSettings();
  auto& entries = fSortedList->Items();
  // Each key read once per row; a column beyond the row's cells reads as empty.
  std::vector<std::vector<TKey>> rowKeys(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    for (const TSortKey& k : keys) {
      const String cell = k.Column >= 0 && k.Column < cols ? entries[i].Cells[static_cast<size_t>(k.Column)] : String();
      TKey key{FoldAsciiLetters(cell), std::nullopt};
      if (k.Type == gsNumeric) key.Value = ReadNumber(cell, fs);
      if (k.Type == gsDateTime) key.Value = ReadDate(cell, fs);
      rowKeys[i].push_back(std::move(key));
    }
  // Row positions are sorted instead of the rows themselves, so rowKeys, entries and saved can all
  // be reached by the same index.
  std::vector<size_t> order(entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    for (size_t k = 0; k < keys.size(); ++k) {
      Integer r = CompareKeys(rowKeys[a][k], rowKeys[b][k], keys[k].Type);
      // The whole result is turned round, so in a descending numeric column the texts that do not
      // convert come first.
      if (keys[k].Descending) r = -r;
      if (r) return r < 0;
    }
    // Rows equal in every key compare as equal, and the stable sort leaves them in their previous
    // order.
    return false;
  });
  // The rows with their objects as they stood, written back in the sorted order.
  std::vector<TOwned<TStringList>> saved;
  saved.reserve(entries.size());
  for (const TNCLSortedListEntry& e : entries) {
    // Every row must be copied before the first one is written back, because the write-back
    // overwrites rows whose contents are still needed further down.
    saved.push_back(NewOwned<TStringList>());
    saved.back()->Assign(Rows(e.RowNum));
  }
  const Integer current = Row();
  Integer newCurrent = -1;
  for (size_t p = 0; p < order.size(); ++p) {
    // With one fixed row and order {2, 0, 1}, row 1 receives the former row 3, row 2 the former
    // row 1 and row 3 the former row 2. If row 3 was current, newCurrent becomes 1, so the
    // selection follows its content.
    Rows(fixedRows + static_cast<Integer>(p))->Assign(saved[order[p]].get());
    if (entries[order[p]].RowNum == current) newCurrent = fixedRows + static_cast<Integer>(p);
  }
  // The list is put in the new order as well, but RowNum keeps the row number from before the
  // sort.
  std::vector<TNCLSortedListEntry> sorted;
  sorted.reserve(order.size());
  for (size_t i : order) sorted.push_back(std::move(entries[i]));
  entries = std::move(sorted);
  // A current row among the fixed rows was not sorted, so newCurrent is still -1 and the selection
  // stays where it is.
  if (newCurrent >= 0) MoveTo(Col(), newCurrent);
}

void TNCLCustStringGrid::MoveTo(Integer ACol, Integer ARow) {
  ACol = std::max(ACol, FixedCols());
  ARow = std::max(ARow, FixedRows());
  // SelectCell may refuse the cell; the position is then left unchanged.
  if (!SelectCell(ACol, ARow)) return;
  SetCol(ACol);
  SetRow(ARow);
  MoveColRow(ACol, ARow, true, true);
}

void TNCLCustStringGrid::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Either button sorts; a held key or another button does not.
  constexpr TShiftState kHeld = ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle;
  if (fClickSort && Focused() && GridState() == gsNormal && FixedRows() > 0 && (Shift & kHeld) == 0) {
    const TGridCoord cell = MouseCoord(X, Y);
    if (cell.X >= 0) {
      TNCLColumnOptions* o = fColumnsOptions->GetColumnOptions(cell.X);
      if (o->EnableSort() && cell.Y >= 0 && cell.Y < FixedRows()) {
        // A second click on the first key reverses it, while a column that was not the first key
        // sorts in its stored direction. This test must come before ClearOrderSort, which wipes
        // the order it reads.
        if (o->OrderSorted() == 0) o->SetSortDirection(o->SortDirection() == sdAscending ? sdDescending : sdAscending);
        fColumnsOptions->ClearOrderSort();
        o->SetOrderSorted(0);
        // The handler runs after the new key is set and before the rows are sorted, so changes it
        // makes to the options, such as a second key at place 1, count in this sort.
        if (OnClickSort) OnClickSort(this, cell.X, cell.Y);
        const TCursor previous = Screen()->Cursor();
        Screen()->SetCursor(crHourGlass);
        {
          // The cursor is put back even when the sort throws.
          TScopeExit atEnd([&] { Screen()->SetCursor(previous); });
          SortByOptions();
        }
        InvalidateGridRow(0, false);
      }
    }
  }
  inherited::MouseUp(Button, Shift, X, Y);
}

// --- Column fitting ---

void TNCLCustStringGrid::Resize() {
  inherited::Resize();
  if (!fResizeCol) return;
  // One pixel per column is set aside, then the widths of the columns that must not be resized are
  // taken off. Client width 604 with four columns leaves 600, and a fixed width of 100 leaves 500.
  // If the other three are 50, 100 and 100 wide and fResizeSpace is 0, the factor is 2 and they
  // become 100, 200 and 200.
  Integer room = ClientWidth() - ColCount();
  Integer sum = 0;
  for (Integer c = 0; c < ColCount(); ++c) {
    if (fColumnsOptions->GetColumnOptions(c)->EnableResize())
      sum += ColWidths(c);
    else
      room -= ColWidths(c);
  }
  // Guards the division below when no resizable column has a width.
  if (sum == 0) return;
  const double factor = static_cast<double>(room - fResizeSpace) / sum;
  for (Integer c = 0; c < ColCount(); ++c) {
    TNCLColumnOptions* o = fColumnsOptions->GetColumnOptions(c);
    if (!o->EnableResize()) continue;
    // Halves go to the even neighbour.
    Integer w = static_cast<Integer>(std::nearbyint(factor * ColWidths(c)));
    // The minimum wins over the fit, so the columns together can become wider than the room.
    if (w < o->MinResize()) w = o->MinResize();
    SetColWidths(c, w);
  }
  TopLeftChanged();
}

void TNCLCustStringGrid::WMSizeNCL(TMessage& Message) {
  VCL_INHERITED(Message);
  Resize();
}

// --- Painting ---

void TNCLCustStringGrid::SetClickSort(bool Value) {
  fClickSort = Value;
  // The title row is repainted because DrawCell chooses between sort titles and plain titles by
  // this flag.
  if (FixedRows() > 0) InvalidateGridRow(0, false);
}

void TNCLCustStringGrid::SetVisibleCursor(bool Value) {
  fVisibleCursor = Value;
  if (Visible()) InvalidateGridRow(Row(), false);
}

TColor TNCLCustStringGrid::GetRecordColor(bool AActive) {
  const bool focused = Focused();
  if (AActive)
    return GridStyleColor(focused ? u"acl_ActiveRecordHavingFocusBack" : u"acl_ActiveRecordWithoutFocusBack", clHighlight);
  return GridStyleColor(focused ? u"acl_InactiveRecordHavingFocusBack" : u"acl_InactiveRecordWithoutFocusBack", Color());
}

TColor TNCLCustStringGrid::GetFrameAroundRecordColor() {
  return GridStyleColor(Focused() ? u"acl_ActiveFrameAroundRecordHavingFocus" : u"acl_InactiveFrameAroundRecordHavingFocus",
                    inherited::GetFrameAroundRecordColor());
}
TColor TNCLCustStringGrid::GetHighlightColor() { return GetRecordColor(true); }
TColor TNCLCustStringGrid::GetLineColor() { return GridStyleColor(u"acl_GridLineColor", inherited::GetLineColor()); }
TColor TNCLCustStringGrid::GetCellColor() { return GridStyleColor(u"acl_GridBackgroundColor", inherited::GetCellColor()); }
TColor TNCLCustStringGrid::GetFixedLineColor() {
  return GridStyleColor(u"acl_GridFixedBorderColor", inherited::GetFixedLineColor());
}
TColor TNCLCustStringGrid::GetFixedCellColor() {
  return GridStyleColor(u"acl_GridFixedColor", inherited::GetFixedCellColor());
}
bool TNCLCustStringGrid::RowSelectFocusRectVisible() { return !StyledGrid(); }

void TNCLCustStringGrid::DrawRowEdge(const TRect& ARect, Integer ARow, bool, Integer ALineWidth) {
  TCanvas* c = Canvas();
  c->Brush()->SetColor(GetRecordColor(ARow == Row()));
  // The strip is stretched over the lines above and below: with a line width of 1, a row from 100
  // to 120 is filled from 99 to 121. The saturating arithmetic keeps extreme coordinates from
  // wrapping round.
  c->FillRect(Rect(ARect.Left, SatSub(ARect.Top, ALineWidth), ARect.Right, SatAdd(ARect.Bottom, ALineWidth)));
}

bool TNCLCustStringGrid::SelectCell(Integer ACol, Integer ARow) {
  const bool result = inherited::SelectCell(ACol, ARow);
  // The row being entered is not current yet, so its full-width repaint has to be forced. Row() is
  // still the row being left, which must lose its highlight.
  InvalidateGridRow(ARow, true);
  InvalidateGridRow(Row(), false);
  return result;
}

void TNCLCustStringGrid::InvalidateGridRow(Integer ARow, bool AForce) {
  if (StyledGrid() && ARow >= FixedRows() && (AForce || ARow == Row())) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    InvalidateRowFullWidth(TGridRect{0, ARow, ColCount() - 1, ARow}, info);
  } else {
    InvalidateRow(ARow);
  }
}

void TNCLCustStringGrid::InvalidateTitleMarkArea(const TGridCoord& ACell) {
  // Only titles have a mark area: leaving the titles for the data repaints no data cell.
  if (!HandleAllocated() || ACell.X < 0 || ACell.Y < 0 || ACell.Y >= FixedRows()) return;
  TRect r = BoxRect(ACell.X, ACell.Y, ACell.X, ACell.Y);
  if (r.IsEmpty()) return;
  // These are the 10 pixels that DrawFixedCell keeps free of title text.
  r.Left = r.Right - 10;
  InvalidateRect(Handle(), &r, false);
}

void TNCLCustStringGrid::DrawStandartText(const TRect& ARect, const String& AText,
                                          TNVclAlignHoriz AHorizontalAlignment) {
  TCanvas* c = Canvas();
  const Integer w = c->TextWidth(AText);
  Integer dx = 2;
  // For a cell 100 wide and a text of 40, dx is 58 on the right, 30 in the middle and 2 on the
  // left. A text too wide for the cell gets a negative dx on the right, so its end stays visible.
  if (AHorizontalAlignment == ahRight) dx = ARect.Width() - w - 2;
  if (AHorizontalAlignment == ahMiddle) dx = (ARect.Width() - w) / 2;
  // The height of a fixed sample is used, so the text line sits at the same level whatever letters
  // a cell holds.
  const Integer dy = (ARect.Height() - c->TextHeight(u"Wy")) / 2;
  c->TextRect(ARect, ARect.Left + dx, ARect.Top + dy, AText);
}

void TNCLCustStringGrid::DrawStandartHeaderText(const TRect& ARect, Integer AAlignment, const String& AText) {
  TCanvas* c = Canvas();
  c->FillRect(ARect);
  TRect r = ARect;
  TTextFormat f = TextFormat({tfEndEllipsis, tfSingleLine, tfVerticalCenter});
  // Codes are 0 left, 1 right and 2 centre, as DrawSortTitleCell passes them. The left shift comes
  // after the fill, so the margin has the background colour.
  switch (AAlignment) {
    case 0:
      r.Left += 4;
      f |= TextFormat({tfLeft});
      break;
    case 1: f |= TextFormat({tfRight}); break;
    case 2: f |= TextFormat({tfCenter}); break;
    default: break;
  }
  CFxCanvas::TextRectCondens(c, r, AText, f);
}

void TNCLCustStringGrid::DrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) {
  if (!DefaultDrawing()) {
    inherited::DrawCell(ACol, ARow, ARect, AState);
    return;
  }
  // The row alone decides between title and data: a cell of a fixed column below the title rows is
  // drawn as a data cell. The sort marker belongs to row 0, so further title rows are drawn plain.
  if (ARow == 0 && FixedRows() > 0 && fClickSort && fColumnsOptions->GetColumnOptions(ACol)->EnableSort())
    DrawSortTitleCell(ACol, ARow, ARect, AState);
  else if (ARow < FixedRows())
    DrawFixedCell(ACol, ARow, ARect, AState, 0, smNone);
  else
    DrawDataCell(ACol, ARow, ARect, AState);
  // Drawn last, because the cell's own fill would cover it.
  if (fVisibleCursor && ARow == Row() && ACol == 0) DrawRowCursor(ARect);
}

void TNCLCustStringGrid::DrawFixedCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState,
                                       Integer AAlignment, TSortMarker AMarker) {
  TRect r = ARect;
  r.Right -= 10;
  const bool sorted = AMarker == smDown || AMarker == smUp;
  TColor font = GridStyleColor(sorted ? u"acl_SortingColumnTitleFont" : u"acl_StyleFontColor", clWindowText);
  const TColor back = GridStyleColor(sorted ? u"acl_SortingColumnTitleBack" : u"acl_BlankColor", FixedColor());
  // Plain colours only: a value past white is no colour; system colours (negative) pass.
  if (font > 0xFFFFFF) font = clBlack;
  TCanvas* c = Canvas();
  // The colours are set before OnDrawCell, so a handler starts with the title colours and with the
  // rectangle already narrowed.
  c->Font()->SetColor(font);
  c->Brush()->SetColor(back);
  if (OnDrawCell)
    OnDrawCell(this, ACol, ARow, r, AState);
  else
    DrawStandartHeaderText(r, AAlignment, Cells(ACol, ARow));
}

void TNCLCustStringGrid::DrawSortTitleCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) {
  TNVclAlignHoriz align = OnAlignHoriz ? OnAlignHoriz(this, ACol, ARow) : ahLeft;
  if (align != ahRight && align != ahMiddle) align = ahLeft;
  TNCLColumnOptions* o = fColumnsOptions->GetColumnOptions(ACol);
  // Every column with a key place shows a marker, not just the first key.
  const TSortMarker marker = o->OrderSorted() < 0 ? smNone : o->SortDirection() == sdDescending ? smDown : smUp;
  const Integer alignment = align == ahRight ? 1 : align == ahMiddle ? 2 : 0;
  DrawFixedCell(ACol, ARow, ARect, AState, alignment, marker);
  const TAlignment textAlign = align == ahRight ? taRightJustify : align == ahMiddle ? taCenter : taLeftJustify;
  const TRect text = TNVclCustomDBGrid::GetTitleTextRect(Canvas(), ARect, AState, Cells(ACol, 0), textAlign);
  // The marker goes in an 8 pixel wide box to the right of the text area: with text.Right at 80 it
  // runs from 84 to 92. It is drawn after DrawFixedCell so that the title's fill cannot cover it.
  const TRect mark = Rect(text.Right + 3 + 1, ARect.Top + 1, text.Right + 13 - 1, ARect.Bottom - 1);
  fPainter->DrawSortMarker(marker, mark, Canvas());
}

void TNCLCustStringGrid::DrawDataCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) {
  TNCLColumnOptions* o = fColumnsOptions->GetColumnOptions(ACol);
  TCanvas* c = Canvas();
  if (StyledGrid())
    c->Pen()->SetColor(
        GridStyleColor(Focused() ? u"acl_InactiveRecordHavingFocusBack" : u"acl_InactiveRecordWithoutFocusBack", Color()));
  TRect r = ARect;
  // Without vertical lines the fill grows by one pixel on each side, which closes the gaps between
  // neighbouring cells.
  if (!VertLinesVisible()) r.Left -= 1, r.Right += 1;
  c->FillRect(r);
  // The indent is applied after the fill, so it shows the cell's background, and a handler
  // receives the indented rectangle.
  r.Left += o->ColOptions()->Level;
  if (OnDrawCell)
    OnDrawCell(this, ACol, ARow, r, AState);
  else
    DrawStandartText(r, Cells(ACol, ARow));
}

void TNCLCustStringGrid::DrawCellHighlight(const TRect& ARect, TGridDrawState AState, Integer ACol, Integer ARow) {
  if (!StyledGrid()) {
    inherited::DrawCellHighlight(ARect, AState, ACol, ARow);
    return;
  }
  const bool focused = Focused();
  TCanvas* c = Canvas();
  const TColor back = GetRecordColor(true);
  c->Pen()->SetColor(back);
  c->Pen()->SetStyle(psSolid);
  c->Brush()->SetColor(back);
  // The brush and font colours stay on the canvas. DrawDataCell sets neither, so a cell drawn next
  // takes them over.
  c->Font()->SetColor(
      GridStyleColor(focused ? u"acl_ActiveRecordHavingFocusFont" : u"acl_ActiveRecordWithoutFocusFont", clHighlightText));
  TRect r = ARect;
  if (!VertLinesVisible()) r.Left -= 1, r.Right += 1;
  c->FillRect(r);
}

void TNCLCustStringGrid::DrawRowCursor(const TRect& ARect) {
  TCanvas* c = Canvas();
  if (!StyledGrid()) {
    fBtmCursor->Draw(c, Rect(ARect.Left, ARect.Top, ARect.Left + fBtmCursor->Width(), ARect.Top + fBtmCursor->Height()));
    return;
  }
  TCanvasGuard keep(c, cpPenColor | cpBrushStyle);
  const TColor back = GetRecordColor(true);
  c->Pen()->SetColor(back);
  c->Brush()->SetColor(back);
  c->FillRect(ARect);
  c->Pen()->SetColor(
      GridStyleColor(Focused() ? u"acl_ActiveRecordHavingFocusFont" : u"acl_ActiveRecordWithoutFocusFont", clWindowText));
  c->Brush()->SetStyle(bsSolid);
  c->Pen()->SetMode(pmCopy);
  c->Pen()->SetStyle(psSolid);
  const Integer cx = ARect.Left + (ARect.Right - ARect.Left) / 2;
  const Integer cy = ARect.Top + (ARect.Bottom - ARect.Top) / 2 + 1;
  // Five vertical lines form a triangle pointing right. LineTo leaves out its end point, so the
  // lines are 9, 7, 5, 3 and 1 pixels high. In a cell of 20 by 24 at the origin, cx is 10 and cy
  // is 13: the first line stands at x 9 from y 8 to 16, the last is a single pixel at x 13, y 12.
  for (Integer i = 0; i <= 4; ++i) {
    c->MoveTo(cx + i - 1, cy + i - 5);
    c->LineTo(cx + i - 1, cy - i + 4);
  }
}

void TNCLCustStringGrid::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (StyleServices()->Enabled() && FixedRows() > 0) {
    const TGridCoord cell = MouseCoord(X, Y);
    // A change of title cell repaints the mark areas of both the old and the new cell. The other
    // branch runs once, when the mouse moves from the titles to the data; after that, moves
    // between data cells repaint nothing here.
    if (!(cell == fMouseCell) && cell.Y < FixedRows()) {
      const TGridCoord old = fMouseCell;
      fMouseCell = cell;
      fMouseCellPainted = true;
      InvalidateTitleMarkArea(old);
      InvalidateTitleMarkArea(cell);
    } else if (fMouseCellPainted && !(cell == fMouseCell)) {
      fMouseCellPainted = false;
      const TGridCoord old = fMouseCell;
      fMouseCell = cell;
      InvalidateTitleMarkArea(old);
      InvalidateTitleMarkArea(cell);
    }
  }
  inherited::MouseMove(Shift, X, Y);
}

void TNCLCustStringGrid::CMMouseLeaveNCL(TMessage& Message) {
  VCL_INHERITED(Message);
  if (!StyleServices()->Enabled() || FixedRows() <= 0) return;
  const TGridCoord old = fMouseCell;
  // Forgetting the cell makes a return to the same title count as a change, so its mark area is
  // repainted.
  fMouseCell = {-1, -1};
  if (fMouseCellPainted) {
    fMouseCellPainted = false;
    InvalidateTitleMarkArea(old);
  }
}

void TNCLCustStringGrid::SizeChanged(Integer OldColCount, Integer OldRowCount) {
  inherited::SizeChanged(OldColCount, OldRowCount);
  // Row 0 gets the header height again at each change of the counts, so a height set by hand does
  // not last.
  if (RowCount() > 0) SetRowHeights(0, fDefaultHeaderHeight);
  if (StyledGrid() && fVisibleCursor && ColCount() > 0) SetColWidths(0, 0);
}

void TNCLCustStringGrid::TopLeftChanged() {
  inherited::TopLeftChanged();
  // The option set ends up as it was; what counts is what SetOptions does on each of the two
  // changes. Resize calls this method too, after fitting the columns.
  if (Options() & GridOpt(goRowSelect)) {
    SetOptions(Options() & ~GridOpt(goRowSelect));
    SetOptions(Options() | GridOpt(goRowSelect));
  }
}

void TNCLCustStringGrid::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_SIZE, TNCLCustStringGrid::WMSizeNCL),
                                          PM_MESSAGE(CM_MOUSELEAVE, TNCLCustStringGrid::CMMouseLeaveNCL)});
}

void InitializeNCLStringGrid() {
  // The message handlers belong to the base class TNCLCustStringGrid, the component registration
  // and the style hook to TNCLStringGrid. FinalizeNCLStringGrid undoes these steps in reverse, so
  // a step added here needs its counterpart there.
  TNCLCustStringGrid::RegisterMessages();
  RegisterComponentClass<TNCLStringGrid>();
  TCustomStyleEngine::RegisterStyleHook(TNCLStringGrid::StaticClass(), TNCLScrollingStyleHook::StaticClass());
}

void FinalizeNCLStringGrid() {
  TCustomStyleEngine::UnRegisterStyleHook(TNCLStringGrid::StaticClass(), TNCLScrollingStyleHook::StaticClass());
  UnregisterComponentFactory(TNCLStringGrid::StaticClass());
  UnRegisterClass(TNCLStringGrid::StaticClass());
  UnregisterMessageHandlers(TNCLCustStringGrid::StaticClass());
}
