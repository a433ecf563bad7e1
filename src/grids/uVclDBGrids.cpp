// The data-aware grid: construction, options, the data link and its field map, the layout
// engine and the reactions to the link's events.
#include "grids/uVclDBGrids.h"

#include <algorithm>
#include <cstdlib>

#include "sys/system/Saturate.h"
#include "sys/data/DBConsts.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/win/Messages.h"
#include "sys/vcl/win/WinApi.h"

PM_CLASS_IMPL(TGridDataLink)
PM_CLASS_IMPL(TNVclCustomDBGrid)
PM_CLASS_IMPL(TNVclDBGrid)

const Char* const STooManyColumns = u"Grid requested to display more than 256 columns";

namespace {
constexpr TDBGridOptions kLayoutOptions =
    DBGridOpt(dgEditing) | DBGridOpt(dgAlwaysShowEditor) | DBGridOpt(dgTitles) | DBGridOpt(dgIndicator) |
    DBGridOpt(dgColLines) | DBGridOpt(dgRowLines) | DBGridOpt(dgRowSelect) | DBGridOpt(dgAlwaysShowSelection);
}  // namespace

// Row selection excludes editing, so dgRowSelect silently drops dgEditing and dgAlwaysShowEditor.
// Bits above the lowest 24 are cut off.
TDBGridOptions NormalizeDBGridOptions(TDBGridOptions Value) {
  if (Value & DBGridOpt(dgRowSelect)) Value &= ~(DBGridOpt(dgEditing) | DBGridOpt(dgAlwaysShowEditor));
  return Value & 0xFFFFFF;
}

// Normalizes first, so a value with both dgRowSelect and dgEditing gives goRowSelect without
// goEditing. Options such as dgTitles and dgIndicator have no counterpart here; the layout reads
// them from FOptions.
TGridOptions DBGridOptionsToGridOptions(TDBGridOptions Value) {
  Value = NormalizeDBGridOptions(Value);
  TGridOptions r = 0;
  auto has = [&](TDBGridOption o) { return (Value & DBGridOpt(o)) != 0; };
  if (has(dgColLines)) r |= GridOpt(goFixedVertLine) | GridOpt(goVertLine);
  if (has(dgRowLines)) r |= GridOpt(goFixedHorzLine) | GridOpt(goHorzLine);
  if (has(dgColumnResize)) r |= GridOpt(goColSizing) | GridOpt(goColMoving);
  if (has(dgTabs)) r |= GridOpt(goTabs);
  if (has(dgRowSelect)) r |= GridOpt(goRowSelect);
  if (has(dgEditing)) r |= GridOpt(goEditing);
  if (has(dgAlwaysShowEditor)) r |= GridOpt(goAlwaysShowEditor);
  if (has(dgTitleClick)) r |= GridOpt(goFixedRowClick);
  if (has(dgTitleHotTrack)) r |= GridOpt(goFixedHotTrack);
  return r;
}

// --- TGridDataLink ---

TGridDataLink::TGridDataLink(TNVclCustomDBGrid* Grid) : FGrid(Grid) { SetVisualControl(true); }

// Appends one map entry, the field's index in the dataset or -1. A sparse map accepts an unknown
// name as -1, so that a column without a field keeps its place; otherwise FieldByName raises for
// it. Throws once the map holds kMaxMapSize entries.
bool TGridDataLink::AddMapping(const String& FieldName) {
  if (FFieldCount >= kMaxMapSize) throw EInvalidGridOperation(STooManyColumns);
  TDataSet* ds = DataSet();
  TField* field = nullptr;
  if (ds) field = FSparseMap ? ds->FindField(FieldName) : ds->FieldByName(FieldName);
  if (FFieldCount == static_cast<Integer>(FFieldMap.size())) {
    // The vector's size is the capacity and FFieldCount the part in use: it grows 8, 16, 32 and so
    // on, capped at kMaxMapSize.
    Integer grown = FFieldMap.empty() ? 8 : static_cast<Integer>(std::min<size_t>(FFieldMap.size() * 2, kMaxMapSize));
    grown = std::min(std::max(grown, FFieldCount + 1), kMaxMapSize);
    FFieldMap.resize(static_cast<size_t>(grown));
  }
  FFieldMap[static_cast<size_t>(FFieldCount)] = field ? ds->Fields()->IndexOf(field) : -1;
  ++FFieldCount;
  if (field && FGrid) field->FreeNotification(FGrid);
  return true;
}

void TGridDataLink::ClearMapping() {
  FFieldMap.clear();
  FFieldCount = 0;
}

Integer TGridDataLink::GetMappedIndex(Integer ColIndex) const {
  if (ColIndex < 0 || ColIndex >= FFieldCount) return -1;
  return FFieldMap[static_cast<size_t>(ColIndex)];
}

TField* TGridDataLink::Fields(Integer I) const {
  const Integer mapped = GetMappedIndex(I);
  TDataSet* ds = DataSet();
  // A field list that shrank since the map was made: the column shows nothing until the
  // next layout.
  if (mapped < 0 || !ds || mapped >= ds->Fields()->Count()) return nullptr;
  return ds->Fields()->Fields(mapped);
}

bool TGridDataLink::DefaultFields() const {
  TDataSet* ds = DataSet();
  bool result = !ds || ds->DefaultFields();
  if (result && FSparseMap)
    for (Integer i = 0; i < FFieldCount; ++i)
      if (FFieldMap[static_cast<size_t>(i)] < 0) return false;
  return result;
}

void TGridDataLink::SetBufferCount(Integer Value) {
  TDataLink::SetBufferCount(Value);
  if (Active() && ActiveRecord() >= RecordCount()) DataSet()->Resync(rmCenter);
}

// Undoes in two stages: with typed text pending, RecordChanged(nullptr) clears FModified and lets
// the grid reload its editor, and the record stays in edit; without it the dataset's edit is
// cancelled.
void TGridDataLink::Reset() {
  if (FModified)
    RecordChanged(nullptr);
  else if (DataSet())
    DataSet()->Cancel();
}

void TGridDataLink::ActiveChanged() {
  if (Active() && DataSet() && DataSet()->IsUniDirectional()) DatabaseError(DBConsts::SDataSetUnidirectional);
  if (FGrid) FGrid->LinkActive(Active());
  FModified = false;
}

void TGridDataLink::DataSetChanged() {
  if (FGrid) FGrid->DataChanged();
  FModified = false;
}

void TGridDataLink::DataSetScrolled(Integer Distance) {
  if (FGrid) FGrid->Scroll(Distance);
}

void TGridDataLink::EditingChanged() {
  if (FGrid) FGrid->EditingChanged();
}

// Clearing *Field tells the caller that the request was served. It stays set when the selection
// did not reach the field, as with no column for it, or when the grid cannot take focus.
void TGridDataLink::FocusControl(TField** Field) {
  if (!FGrid || !Field || !*Field) return;
  FGrid->SetSelectedField(*Field);
  if (FGrid->SelectedField() == *Field && FGrid->CanFocus()) {
    FGrid->SetFocus();
    *Field = nullptr;
    FGrid->ShowEditor();
  }
}

void TGridDataLink::LayoutChanged() {
  if (FGrid) {
    const bool saved = FGrid->FLayoutFromDataset;
    FGrid->FLayoutFromDataset = true;
    TScopeExit atEnd([&] { FGrid->FLayoutFromDataset = saved; });
    FGrid->LayoutChanged();
  }
  TDataLink::LayoutChanged();
}

void TGridDataLink::RecordChanged(TField* Field) {
  if (!FGrid) return;
  // Text typed for the selected field is stored before the change of another data field makes the
  // grid refresh. FInUpdateData stops the loop: storing the text can itself report changed fields.
  if (FModified && Field && Field->FieldKind() == fkData && Field != FGrid->SelectedField() && !FInUpdateData)
    UpdateData();
  FGrid->RecordChanged(Field);
  FModified = false;
}

void TGridDataLink::UpdateData() {
  FInUpdateData = true;
  TScopeExit atEnd([&] { FInUpdateData = false; });
  if (FModified && FGrid) FGrid->UpdateData();
  FModified = false;
}

// --- TNVclCustomDBGrid: life cycle and properties ---

TNVclCustomDBGrid::TNVclCustomDBGrid(TComponent* owner) : TNVclCustomGrid(owner) {
  inherited::SetDefaultDrawing(false);
  FAcquireFocus = true;
  FIndicators = New<TCustomImageList>(nullptr);
  FIndicators->SetWidth(13);
  FIndicators->SetHeight(13);
  FTitleOffset = 1;
  FIndicatorOffset = 1;
  FIndicatorWidth = 17;
  FUpdateFields = true;
  FOptions = kDefaultDBGridOptions;
  DesignOptionsBoost = GridOpt(goColSizing);
  VirtualView = true;
  DBGridBitmapAcquire();
  SetScrollBars(ssHorizontal);
  SetOptions(DBGridOptionsToGridOptions(FOptions));
  FColumns = CreateColumns();
  SetRowCount(2);
  SetColCount(2);
  FDataLink = CreateDataLink();
  SetColor(clWindow);
  SetParentColor(false);
  FTitleFont = New<TFont>();
  FTitleFont->Assign(Font());
  // Attached after the Assign above, which would otherwise run TitleFontChanged and clear
  // ParentFont during construction.
  FTitleFont->OnChange = TNotifyEvent(this, &TNVclCustomDBGrid::TitleFontChanged);
  SetSaveCellExtents(false);
  FUserChange = true;
  FDefaultDrawing = true;
  FNeedRestoreImeName = false;
  FBookmarks = New<TBookmarkList>(this);
  FVerticalRowPadding = 7;
  LoadIndicatorImages(FIndicators);
}

void TNVclCustomDBGrid::BeforeDestruction() {
  // No deferred layout may reach a grid that is going.
  if (HandleAllocated()) {
    MSG m;
    while (PeekMessage(&m, Handle(), CM_DEFERLAYOUT, CM_DEFERLAYOUT, PM_REMOVE)) {
    }
  }
  FreePopupGrids();
  if (FDataLink) {
    // Detached first, so that the link's closing events no longer call into a grid being
    // destroyed.
    FDataLink->FGrid = nullptr;
    FDataLink->SetDataSource(nullptr);
  }
  inherited::BeforeDestruction();
}

TNVclCustomDBGrid::~TNVclCustomDBGrid() {
  FreeAndNil(FColumns);
  FVisibleColumns.clear();
  FreeAndNil(FDataLink);
  FreeAndNil(FIndicators);
  FreeAndNil(FTitleFont);
  FreeAndNil(FBookmarks);
  DBGridBitmapRelease();
}

TDBGridColumns* TNVclCustomDBGrid::CreateColumns() { return New<TDBGridColumns>(this, TColumn::StaticClass()); }

TGridDataLink* TNVclCustomDBGrid::CreateDataLink() { return New<TGridDataLink>(this); }

// The refusal comes before any change, so a failed call leaves the old source connected. The free
// notification moves from the old source to the new one, which lets Notification reset the
// property when the source is destroyed.
void TNVclCustomDBGrid::SetDataSource(TDataSource* Value) {
  if (Value == DataSource()) return;
  if (Value && Value->DataSet() && Value->DataSet()->IsUniDirectional())
    DatabaseError(DBConsts::SDataSetUnidirectional);
  if (TDataSource* old = DataSource()) old->RemoveFreeNotification(this);
  FBookmarks->Clear();
  FDataLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
}

void TNVclCustomDBGrid::SetDBOptions(TDBGridOptions Value) {
  Value = NormalizeDBGridOptions(Value);
  if (Value == FOptions) return;
  SetOptions(DBGridOptionsToGridOptions(Value));
  // The exclusive or leaves just the bits that differ. Switching dgRowSelect on in an editing grid
  // changes dgEditing as well, since Value is already normalized.
  const TDBGridOptions changed = FOptions ^ Value;
  if ((changed & DBGridOpt(dgMultiSelect)) && !(Value & DBGridOpt(dgMultiSelect))) FBookmarks->Clear();
  FOptions = Value;
  if (changed & kLayoutOptions) LayoutChanged();
}

void TNVclCustomDBGrid::SetTitleFont(TFont* Value) {
  FTitleFont->Assign(Value);
  if (FOptions & DBGridOpt(dgTitles)) LayoutChanged();
}

// A title font set by hand ends the following of the parent's font. Loading, and the copy that
// CMParentFontChanged makes under FSelfChangingTitleFont, do not count as such.
void TNVclCustomDBGrid::TitleFontChanged(TObject*) {
  if (!FSelfChangingTitleFont && !(ComponentState() & csLoading)) SetParentFont(false);
  if (FOptions & DBGridOpt(dgTitles)) LayoutChanged();
}

TColumn* TNVclCustomDBGrid::ColumnAt(Integer DataCol) const {
  if (DataCol < 0 || DataCol >= FColumns->Count()) return nullptr;
  return FColumns->Items(DataCol);
}

void TNVclCustomDBGrid::SetSelectedIndex(Integer Value) {
  const Integer raw = DataToRawColumn(Value);
  if (raw >= FixedCols() && raw < ColCount()) SetCol(raw);
}

TField* TNVclCustomDBGrid::SelectedField() {
  TColumn* c = ColumnAt(SelectedIndex());
  return c ? c->Field() : nullptr;
}

void TNVclCustomDBGrid::SetSelectedField(TField* Value) {
  if (!Value) return;
  for (Integer i = 0; i < FColumns->Count(); ++i)
    if (FColumns->Items(i)->Field() == Value) SetSelectedIndex(i);
}

bool TNVclCustomDBGrid::ExecuteAction(TBasicAction* Action) { return FDataLink && FDataLink->ExecuteAction(Action); }

bool TNVclCustomDBGrid::UpdateAction(TBasicAction* Action) { return FDataLink && FDataLink->UpdateAction(Action); }

void TNVclCustomDBGrid::CellClick(TColumn* Column) {
  if (OnCellClick) OnCellClick(Column);
}

void TNVclCustomDBGrid::ColEnter() {
  ApplyColumnIme();
  if (OnColEnter) OnColEnter(this);
}

void TNVclCustomDBGrid::ColExit() {
  if (OnColExit) OnColExit(this);
}

void TNVclCustomDBGrid::TitleClick(TColumn* Column) {
  if (OnTitleClick) OnTitleClick(Column);
}

void TNVclCustomDBGrid::ColumnGone(TColumn* AColumn) {
  if (FDragCol == AColumn) FDragCol = nullptr;
}

// --- Layout ---

void TNVclCustomDBGrid::BeginUpdate() { ++FUpdateLock; }

// Surplus calls are absorbed at zero. Ending an update starts no layout, so a LayoutChanged
// refused meanwhile is lost unless the caller asks again.
void TNVclCustomDBGrid::EndUpdate() {
  if (FUpdateLock > 0) --FUpdateLock;
}

// Nestable; each call also takes an update lock. Only the outermost one opens the batch on
// FColumns. Every call needs exactly one EndLayout or DeferLayout to match it.
void TNVclCustomDBGrid::BeginLayout() {
  BeginUpdate();
  if (FLayoutLock == 0) FColumns->BeginUpdate();
  ++FLayoutLock;
}

void TNVclCustomDBGrid::EndLayout() {
  if (FLayoutLock == 0) return;
  // Runs after InternalLayout, even when that throws. The locks are still held during the layout
  // and while FColumns ends its batch, so a LayoutChanged raised by either is refused by
  // AcquireLayoutLock instead of recursing. After two BeginLayout calls the first EndLayout only
  // lowers FLayoutLock from 2 to 1 and the second lays out.
  TScopeExit close([this] {
    if (FLayoutLock == 1) FColumns->EndUpdate();
    --FLayoutLock;
    EndUpdate();
  });
  if (FLayoutLock == 1) InternalLayout();
}

bool TNVclCustomDBGrid::AcquireLayoutLock() {
  if (FUpdateLock != 0 || FLayoutLock != 0) return false;
  BeginLayout();
  return true;
}

bool TNVclCustomDBGrid::HasDeferredLayout() {
  MSG m;
  return HandleAllocated() && PeekMessage(&m, Handle(), CM_DEFERLAYOUT, CM_DEFERLAYOUT, PM_NOREMOVE);
}

// Replaces EndLayout where laying out now is unwanted: it keeps at most one CM_DEFERLAYOUT message
// queued and gives back one lock level without calling InternalLayout. Without a window nothing is
// queued, and with no lock held only the message is posted.
void TNVclCustomDBGrid::DeferLayout() {
  if (HandleAllocated() && !HasDeferredLayout()) PostMessage(Handle(), CM_DEFERLAYOUT, 0, 0);
  if (FLayoutLock == 0) return;
  if (FLayoutLock == 1) FColumns->EndUpdate();
  --FLayoutLock;
  EndUpdate();
}

void TNVclCustomDBGrid::LayoutChanged() {
  if (AcquireLayoutLock()) EndLayout();
}

void TNVclCustomDBGrid::CMDeferLayout(TMessage&) {
  // A grid going or a link closed meanwhile: closing laid the grid out already.
  if ((ComponentState() & csDestroying) || !FDataLink->Active()) return;
  if (AcquireLayoutLock())
    EndLayout();
  else
    DeferLayout();
}

// Needs an open dataset. Stored columns get one entry each, matched or not, so map index and
// column index agree; otherwise the dataset's visible fields are mapped in their own order under
// their full names.
void TNVclCustomDBGrid::DefineFieldMap() {
  if (FColumns->State() == csCustomized) {
    FDataLink->SetSparseMap(true);
    for (Integer i = 0; i < FColumns->Count(); ++i) FDataLink->AddMapping(FColumns->Items(i)->FieldName());
  } else {
    FDataLink->SetSparseMap(false);
    TDataSet* ds = FDataLink->DataSet();
    for (TField* f : ds->Fields()->List())
      if (f->Visible()) FDataLink->AddMapping(f->FullName());
  }
}

// Rebuilds what depends on columns, options or the dataset, in an order that matters: field map,
// columns, visible list, column count, title rows, row count, heights, widths, active row. While
// loading it does nothing, and Loaded asks again.
void TNVclCustomDBGrid::InternalLayout() {
  if (ComponentState() & (csLoading | csDestroying)) return;
  if (HandleAllocated()) {
    MSG m;
    while (PeekMessage(&m, Handle(), CM_DEFERLAYOUT, CM_DEFERLAYOUT, PM_REMOVE)) {
    }
  }
  // Columns the user defined after grid-made ones: the grid-made ones go.
  bool seenDefault = false, mixed = false;
  for (Integer i = 0; i < FColumns->Count(); ++i) {
    if (!FColumns->Items(i)->FStored)
      seenDefault = true;
    else if (seenDefault)
      mixed = true;
  }
  if (mixed)
    for (Integer i = FColumns->Count() - 1; i >= 0; --i)
      if (!FColumns->Items(i)->FStored) FColumns->Delete(i);

  FIndicatorOffset = (FOptions & DBGridOpt(dgIndicator)) ? 1 : 0;
  // The map comes before the columns, because MatchDefaultColumns compares the columns with the
  // link's fields.
  FDataLink->ClearMapping();
  if (FDataLink->Active()) DefineFieldMap();
  SetDoubleBuffered(ObjectView());

  if (FColumns->State() == csCustomized) {
    for (Integer i = 0; i < FColumns->Count(); ++i) FColumns->Items(i)->FField = nullptr;
  } else {
    MatchDefaultColumns();
  }

  FVisibleColumns.clear();
  for (Integer i = 0; i < FColumns->Count(); ++i)
    if (FColumns->Items(i)->Showing()) FVisibleColumns.push_back(FColumns->Items(i));

  // A change of the fixed columns puts the current cell back to the first one: only when needed.
  const Integer cols = std::max<Integer>(FColumns->Count(), 1) + FIndicatorOffset;
  const Integer fixed = GetFixedColCount();
  // Fixed columns must stay fewer than all columns. Going from five columns with three fixed to
  // two would break that for a moment, so the fixed count drops to 0 before SetColCount and is set
  // again after it.
  if (FixedCols() >= cols) SetFixedCols(0);
  SetColCount(cols);
  if (FixedCols() != fixed) SetFixedCols(fixed);
  FTitleOffset = 0;
  if (FOptions & DBGridOpt(dgTitles)) {
    FTitleOffset = 1;
    // Structured fields: one title row per level of their elements.
    if (ObjectView()) {
      Integer deepest = 0;
      for (TColumn* col : FVisibleColumns) deepest = std::max(deepest, col->Depth());
      // Depths count from 0: a deepest level of 2 needs three title rows. The offset is a Byte,
      // hence the cap at 255.
      FTitleOffset = static_cast<Byte>(std::min(deepest + 1, 255));
    }
  }
  // Done before measuring, since MeasureRowHeights sets heights of title rows that must already
  // exist.
  UpdateRowCount();

  MeasureRowHeights();
  UpdateColumnSettings();
  UpdateActive();
  Invalidate();
}

// Grid-made columns follow the link's fields: a column per field in the fields' order, the
// columns of fields gone dropped.
void TNVclCustomDBGrid::MatchDefaultColumns() {
  // A closed dataset with default fields leaves nothing to match, so the columns go and one blank
  // column is made below.
  if (!FDataLink->Active() && FDataLink->DefaultFields()) {
    FColumns->Clear();
  } else {
    for (Integer i = FColumns->Count() - 1; i >= 0; --i) {
      TField* f = FColumns->Items(i)->FField;
      bool mapped = false;
      for (Integer j = 0; f && j < FDataLink->FieldCount() && !mapped; ++j) mapped = FDataLink->Fields(j) == f;
      if (!mapped) FColumns->Delete(i);
    }
  }
  Integer n = FDataLink->FieldCount();
  if (n == 0 && FColumns->Count() == 0) n = 1;
  // Puts the column of field j at index j. With fields A, B, C and columns C, A: A moves to the
  // front, B is missing, so it is added at the end and moved to 1, and C is then found at 2. The
  // search starts at j because earlier positions are settled.
  for (Integer j = 0; j < n; ++j) {
    TField* f = FDataLink->Fields(j);
    TColumn* col = nullptr;
    if (f)
      for (Integer k = j; k < FColumns->Count() && !col; ++k)
        if (FColumns->Items(k)->FField == f) col = FColumns->Items(k);
    if (!col) {
      col = FColumns->InternalAdd();
      if (f) col->SetField(f);
    }
    FColumns->Move(col->Index(), j);
  }
}

// The data rows from the grid's font, each title row from the tallest title font at its level.
void TNVclCustomDBGrid::MeasureRowHeights() {
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  // With a text height of 16 and the initial padding of 7 a row is 23 pixels high, or 24 with row
  // lines of width 1; the minimum row height then wins if larger.
  Integer h = c->TextHeight(u"Wg") + FVerticalRowPadding;
  if (FOptions & DBGridOpt(dgRowLines)) h = SatAdd(h, GetGridLineWidth());
  SetDefaultRowHeight(h);
  if (GetMinRowHeight() > DefaultRowHeight()) SetDefaultRowHeight(GetMinRowHeight());
  if (FOptions & DBGridOpt(dgTitles)) {
    std::vector<Integer> heights(FTitleOffset, 0);
    c->Font()->Assign(FTitleFont);
    const Integer titleH = c->TextHeight(u"Wg") + FVerticalRowPadding + 1;
    for (Integer i = 0; i < FColumns->Count(); ++i) {
      TColumn* col = FColumns->Items(i);
      const Integer depth = col->Depth();
      if (depth >= FTitleOffset) continue;
      c->Font()->Assign(col->Title()->Font());
      Integer th = c->TextHeight(u"Wg") + FVerticalRowPadding + 1;
      if (col->Expandable()) th = std::max(th, GetSystemMetrics(SM_CYHSCROLL));
      heights[static_cast<size_t>(depth)] = std::max(heights[static_cast<size_t>(depth)], th);
    }
    // The grid's title font counts only when no column stands at level 0; otherwise the columns'
    // own title fonts decide.
    if (heights[0] == 0) heights[0] = titleH;
    heights[0] = std::max(heights[0], GetMinTitleRowHeight());
    for (Integer i = 0; i < FTitleOffset; ++i) SetRowHeights(i, heights[static_cast<size_t>(i)]);
  }
}

void TNVclCustomDBGrid::UpdateColumnSettings() {
  const bool active = FDataLink->Active();
  for (Integer i = 0; i < FColumns->Count(); ++i) {
    TColumn* col = FColumns->Items(i);
    const Integer raw = DataToRawColumn(i);
    if (raw >= ColCount()) break;
    TField* f = col->Field();
    bool fieldReadOnly = !f || f->ReadOnly();
    // A lookup field is edited through its key field, so a missing or read-only key makes the
    // column read-only too.
    if (f && f->FieldKind() == fkLookup) {
      TField* key = f->DataSet() ? f->DataSet()->FindField(f->KeyFields()) : nullptr;
      fieldReadOnly = fieldReadOnly || !key || key->ReadOnly();
    }
    // Tab skips columns the user cannot type into: hidden, read-only or calculated ones, those
    // without a field, and all of them while the link is closed.
    SetTabStops(raw, col->Showing() && !col->ReadOnly() && active && f && f->FieldKind() != fkCalculated &&
                         !fieldReadOnly);
    SetColWidths(raw, col->Width());
  }
  if (FIndicatorOffset > 0) SetColWidths(0, FIndicatorWidth);
}

// --- Reactions ---

void TNVclCustomDBGrid::LinkActive(bool Value) {
  // The editor goes first, because the layout may remove the column it stands on.
  if (!Value) HideEditor();
  FBookmarks->SetLinkActive(Value);
  {
    TScopeExit atEnd([&] { FreePopupGrids(); });
    LayoutChanged();
  }
  UpdateScrollBar();
  if (Value && (FOptions & DBGridOpt(dgAlwaysShowEditor))) ShowEditor();
}

void TNVclCustomDBGrid::DataChanged() {
  if (!HandleAllocated()) return;
  UpdateRowCount();
  UpdateScrollBar();
  UpdateActive();
  InvalidateEditor();
  ValidateRect(Handle(), nullptr);
  Invalidate();
}

void TNVclCustomDBGrid::EditingChanged() {
  if ((FOptions & DBGridOpt(dgIndicator)) && HandleAllocated()) InvalidateCell(0, FSelRow);
}

void TNVclCustomDBGrid::RecordChanged(TField* Field) {
  if (!HandleAllocated()) return;
  if (Field) {
    for (Integer i = 0; i < FColumns->Count(); ++i)
      if (FColumns->Items(i)->FField == Field) InvalidateCol(DataToRawColumn(i));
  } else {
    Invalidate();
  }
  if (KeepsEditorOnRecordChange()) return;
  TField* sel = SelectedField();
  // The editor is reloaded only when the field's text differs from what was typed. Once UpdateData
  // has stored FEditText and the field shows it unchanged, the editor is left alone.
  if (sel && (!Field || Field == sel) && sel->Text() != FEditText) {
    InvalidateEditor();
    if (InplaceEditor()) InplaceEditor()->Deselect();
  }
}

void TNVclCustomDBGrid::UpdateData() {
  TField* f = SelectedField();
  if (f && f->Text() != FEditText) f->SetText(FEditText);
}

void TNVclCustomDBGrid::UpdateActive() {
  if (!FDataLink->Active() || !HandleAllocated() || (ComponentState() & csLoading)) return;
  // Active record 3 under one title row is grid row 4. The record may lie past the rows until
  // UpdateRowCount has run, and then the cell stays put.
  const Integer newRow = FDataLink->ActiveRecord() + FTitleOffset;
  if (newRow != Row() && newRow < RowCount()) {
    if (!(FOptions & DBGridOpt(dgAlwaysShowEditor))) HideEditor();
    MoveColRow(Col(), newRow, false, false);
    InvalidateEditor();
  }
  if (!KeepsEditorOnRecordChange()) {
    TField* f = SelectedField();
    if (f && EditorMode() && f->Text() != FEditText) InvalidateEditor();
  }
}

void TNVclCustomDBGrid::UpdateRowCount() {
  const Integer oldRows = RowCount();
  // Raised first, because the fixed rows set next must be fewer than the rows.
  if (RowCount() <= FTitleOffset) SetRowCount(FTitleOffset + 1);
  SetFixedRows(FTitleOffset);
  if (FDataLink->Active() && FDataLink->RecordCount() > 0 && HandleAllocated()) {
    // The 1000 rows are temporary: VisibleRowCount cannot exceed the rows present, so the grid is
    // made long enough to measure how many fit the window. If 20 fit and the dataset has 8
    // records, the buffer is set to 20 and the grid ends with 8 rows plus the titles.
    SetRowCount(1000);
    FDataLink->SetBufferCount(std::max<Integer>(1, VisibleRowCount()));
    SetRowCount(FDataLink->RecordCount() + FTitleOffset);
    if (FOptions & DBGridOpt(dgRowSelect)) SetTopRow(FixedRows());
    UpdateActive();
  } else {
    SetRowCount(FTitleOffset + 1);
  }
  if (oldRows != RowCount()) Repaint();
}

void TNVclCustomDBGrid::UpdateScrollBar() {
  if (!FDataLink->Active()) {
    FOldScrollBarVisible = false;
    return;
  }
  if (!HandleAllocated()) return;
  TDataSet* ds = FDataLink->DataSet();
  SCROLLINFO si{};
  si.fMask = SIF_ALL;
  bool visible;
  if (ds->IsSequenced()) {
    const Integer rows = VisibleRowCount();
    const Integer records = ds->RecordCount();
    visible = rows < records;
    si.nMin = 1;
    si.nPage = static_cast<UINT>(rows);
    // The largest position a scroll bar reaches is nMax - nPage + 1. With 100 records and 20 rows
    // nMax is 119, so the thumb ends at 100, the last record number.
    si.nMax = records + rows - 1;
    const TDataSetState st = ds->State();
    si.nPos = (st == dsInactive || st == dsBrowse || st == dsEdit) ? ds->RecNo() : 0;
    // In other states, such as an insert, RecNo is not used and the thumb stays where it was.
    if (st != dsInactive && st != dsBrowse && st != dsEdit) si.fMask &= ~SIF_POS;
  } else {
    visible = true;
    si.nMin = 0;
    si.nPage = 0;
    si.nMax = 4;
    // Without record numbers the thumb knows three places: 0 at the start, 4 at the end, 2
    // anywhere between. An empty dataset, at both ends, shows 0.
    si.nPos = ds->Bof() ? 0 : ds->Eof() ? 4 : 2;
  }
  ShowScrollBar(Handle(), SB_VERT, visible);
  SetScrollInfo(Handle(), SB_VERT, &si, true);
  if (visible != FOldScrollBarVisible)
    SetWindowPos(Handle(), 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  FOldScrollBarVisible = visible;
}

// Follows a move of the active record; Distance is the number of records by which the buffer
// shifted, 0 when only the row changed. Both the row left and the row reached are repainted, so
// the old rectangle is taken before UpdateActive moves the cell.
void TNVclCustomDBGrid::Scroll(Integer Distance) {
  if (!HandleAllocated()) return;
  const TRect oldRect = BoxRect(0, Row(), ColCount() - 1, Row());
  if (FDataLink->ActiveRecord() >= RowCount() - FTitleOffset) UpdateRowCount();
  UpdateScrollBar();
  UpdateActive();
  const TRect newRect = BoxRect(0, Row(), ColCount() - 1, Row());
  InvalidateRect(Handle(), &oldRect, false);
  InvalidateRect(Handle(), &newRect, false);
  if (Distance != 0) {
    HideEditor();
    // The editor is hidden while the window's pixels shift and shown again at the end, also after
    // an exception.
    TScopeExit restore([this] {
      if (FOptions & DBGridOpt(dgAlwaysShowEditor)) ShowEditor();
    });
    if (std::abs(Distance) > VisibleRowCount()) {
      Invalidate();
    } else {
      if (FOptions & DBGridOpt(dgIndicator)) InvalidateRow(FSelRow);
      // A Distance of 2 with rows of 24 and lines of 1 shifts the picture by -50, that is upwards.
      // The product is formed in 64 bits and then limited to the Integer range.
      const Int64 rowHeight = Int64{DefaultRowHeight()} + ((FOptions & DBGridOpt(dgRowLines)) ? GetGridLineWidth() : 0);
      TRect area = GetClientRect();
      // The titles stay still: the scrolled area begins at the first data row.
      area.Top = BoxRect(0, FTitleOffset, 0, FTitleOffset).Top;
      ScrollWindowEx(Handle(), 0, SatInteger(-rowHeight * Distance), &area, &area, 0, nullptr, SW_INVALIDATE);
      if (FOptions & DBGridOpt(dgIndicator)) InvalidateRow(Row());
    }
  }
  if (FUpdateLock == 0) Update();
}

void TNVclCustomDBGrid::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove || !FColumns) return;
  if (auto* menu = dynamic_cast<TPopupMenu*>(AComponent)) {
    for (Integer i = 0; i < FColumns->Count(); ++i)
      if (FColumns->Items(i)->FPopupMenu == menu) FColumns->Items(i)->FPopupMenu = nullptr;
  } else if (FDataLink && AComponent == DataSource()) {
    SetDataSource(nullptr);
  } else if (auto* set = dynamic_cast<TDataSet*>(AComponent)) {
    FreePopupGrids(set);
  } else if (auto* field = dynamic_cast<TField*>(AComponent)) {
    BeginLayout();
    bool unbound = false;
    TScopeExit onFailure([&] { DeferLayout(); });
    for (Integer i = 0; i < FColumns->Count(); ++i)
      if (FColumns->Items(i)->FField == field) {
        FColumns->Items(i)->SetField(nullptr);
        unbound = true;
      }
    onFailure.Dismiss();
    TDataSet* ds = FDataLink->DataSet();
    // A dataset being destroyed or with its controls disabled may drop more fields, so the layout
    // is put off to the queued message instead of running for each field.
    if (unbound && ds && !(ds->ComponentState() & csDestroying) && !ds->ControlsDisabled())
      EndLayout();
    else
      DeferLayout();
  }
}

void TNVclCustomDBGrid::CreateWnd() {
  // The update lock keeps a WM_SIZE sent during creation from counting rows too early; the three
  // calls below catch up once the window exists.
  BeginUpdate();
  {
    TScopeExit atEnd([&] { EndUpdate(); });
    inherited::CreateWnd();
  }
  UpdateRowCount();
  UpdateActive();
  UpdateScrollBar();
  FOriginalImeMode = imDontCare;
}

void TNVclCustomDBGrid::Loaded() {
  inherited::Loaded();
  if (FColumns->Count() > 0) SetColCount(FColumns->Count());
  LayoutChanged();
}

void TNVclCustomDBGrid::ColWidthsChanged() {
  inherited::ColWidthsChanged();
  if (ComponentState() & csLoading) return;
  if (!(FDataLink->Active() || FColumns->State() == csCustomized)) return;
  // Refused during a layout, so widths that UpdateColumnSettings sets are not copied back into the
  // columns. After a user's resize the lock is free, and the new widths are stored.
  if (!AcquireLayoutLock()) return;
  TScopeExit atEnd([&] { EndLayout(); });
  for (Integer i = 0; i < FColumns->Count() && DataToRawColumn(i) < ColCount(); ++i)
    FColumns->Items(i)->SetWidth(ColWidths(DataToRawColumn(i)));
}

void TNVclCustomDBGrid::ColumnMoved(Integer FromIndex, Integer ToIndex) {
  // The base grid counts the indicator column, the columns do not: raw 3 becomes 2 while the
  // indicator is shown. The event receives the converted indices.
  FromIndex = RawToDataColumn(FromIndex);
  ToIndex = RawToDataColumn(ToIndex);
  if (TColumn* c = ColumnAt(FromIndex)) c->SetIndex(ToIndex);
  if (OnColumnMoved) OnColumnMoved(this, FromIndex, ToIndex);
}

bool TNVclCustomDBGrid::CanEditShow() { return FLayoutLock == 0 && inherited::CanEditShow(); }

void TNVclCustomDBGrid::TopLeftChanged() {
  InvalidateTitles();
  inherited::TopLeftChanged();
}

void TNVclCustomDBGrid::InvalidateTitles() {
  if (!HandleAllocated() || !(FOptions & DBGridOpt(dgTitles))) return;
  TGridDrawInfo info;
  CalcFixedInfo(info);
  const TRect r{0, 0, info.Horz.GridBoundary, info.Vert.FixedBoundary};
  InvalidateRect(Handle(), &r, false);
}

void TNVclCustomDBGrid::ChangeScale(Integer M, Integer D) {
  if (M != D) {
    FIndicatorWidth = MulDiv(FIndicatorWidth, M, D);
  }
  inherited::ChangeScale(M, D);
  if (M != D) {
    BeginLayout();
    {
      TScopeExit atEnd([&] { DeferLayout(); });
      for (Integer i = 0; i < FColumns->Count(); ++i) {
        TColumn* col = FColumns->Items(i);
        if ((col->FAssignedValues & CV(cvFont)) && !col->FIsFontScaled)
          col->FFont->SetHeight(MulDiv(col->FFont->Height(), M, D));
        if ((col->FAssignedValues & CV(cvTitleFont)) && !col->FTitle->FIsFontScaled)
          col->FTitle->FFont->SetHeight(MulDiv(col->FTitle->FFont->Height(), M, D));
        if ((ComponentState() & csLoading) && (col->FAssignedValues & CV(cvWidth)) &&
            col->FWidth != DefaultColWidth())
          col->FWidth = MulDiv(col->FWidth, M, D);
      }
    }
    if (!FTitleFont->Equals(*Font())) {
      const TNotifyEvent saved = FTitleFont->OnChange;
      // Detached during scaling, so that TitleFontChanged does not take it for a user's font and
      // clear ParentFont.
      FTitleFont->OnChange = TNotifyEvent();
      FTitleFont->SetHeight(MulDiv(FTitleFont->Height(), M, D));
      FTitleFont->OnChange = saved;
    }
  }
  const uint8_t savedLayout = FLayoutLock;
  FLayoutLock = 0;
  InternalLayout();
  FLayoutLock = savedLayout;
}

void TNVclCustomDBGrid::CMFontChanged(TMessage& Message) {
  VCL_INHERITED(Message);
  BeginLayout();
  TScopeExit atEnd([&] { EndLayout(); });
  for (Integer i = 0; i < FColumns->Count(); ++i) FColumns->Items(i)->RefreshDefaultFont();
}

void TNVclCustomDBGrid::CMParentFontChanged(TMessage& Message) {
  VCL_INHERITED(Message);
  if (!ParentFont()) return;
  FSelfChangingTitleFont = true;
  {
    TScopeExit atEnd([&] { FSelfChangingTitleFont = false; });
    // Triggers TitleFontChanged, which under the flag leaves ParentFont set, so later changes of
    // the parent's font still arrive.
    FTitleFont->Assign(Font());
  }
  LayoutChanged();
}

void TNVclCustomDBGrid::WMSizeDB(TMessage& Message) {
  VCL_INHERITED(Message);
  // A resize changes how many records fit; under an update lock, as in CreateWnd, the caller
  // counts later.
  if (FUpdateLock == 0) UpdateRowCount();
  InvalidateTitles();
}

void TNVclCustomDBGrid::WriteColumns(TStream* S) {
  if (FColumns->State() == csCustomized) {
    FColumns->SaveToStream(S);
  } else {
    // Grid-made columns are not saved: an empty collection is written in their place, and the
    // layout makes them anew from the dataset's fields.
    TOwned<TDBGridColumns> empty(CreateColumns());
    empty->SaveToStream(S);
  }
}

void TNVclCustomDBGrid::ReadColumns(TStream* S) {
  // Replaces the columns only when the whole stream was good.
  FColumns->LoadFromStream(S);
}

namespace {
// The input method's first composition message (WM_IME_STARTCOMPOSITION).
constexpr UINT kImeStartComposition = 0x010D;
}  // namespace

void TNVclCustomDBGrid::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_DEFERLAYOUT, TNVclCustomDBGrid::CMDeferLayout),
                                          PM_MESSAGE(CM_FONTCHANGED, TNVclCustomDBGrid::CMFontChanged),
                                          PM_MESSAGE(CM_PARENTFONTCHANGED, TNVclCustomDBGrid::CMParentFontChanged),
                                          PM_MESSAGE(WM_SIZE, TNVclCustomDBGrid::WMSizeDB),
                                          PM_MESSAGE(WM_VSCROLL, TNVclCustomDBGrid::WMVScrollDB),
                                          PM_MESSAGE(CM_EXIT, TNVclCustomDBGrid::CMExit),
                                          PM_MESSAGE(WM_SETCURSOR, TNVclCustomDBGrid::WMSetCursorDB),
                                          PM_MESSAGE(WM_SETFOCUS, TNVclCustomDBGrid::WMSetFocusDB),
                                          PM_MESSAGE(kImeStartComposition,
                                                     TNVclCustomDBGrid::WMImeStartComposition)});
}

void InitializeVclDBGrids() {
  TNVclCustomDBGrid::RegisterMessages();
  // Registered by name so that form streaming can create them. FinalizeVclDBGrids goes through the
  // same list, so a class added here belongs there too.
  for (TClass c : {TNVclCustomDBGrid::StaticClass(), TNVclDBGrid::StaticClass(), TColumn::StaticClass(),
                   TDBGridColumns::StaticClass(), TColumnTitle::StaticClass()})
    RegisterClass(c);
}

void FinalizeVclDBGrids() {
  UnregisterMessageHandlers(TNVclCustomDBGrid::StaticClass());
  for (TClass c : {TNVclCustomDBGrid::StaticClass(), TNVclDBGrid::StaticClass(), TColumn::StaticClass(),
                   TDBGridColumns::StaticClass(), TColumnTitle::StaticClass()})
    UnRegisterClass(c);
  FreeIndicatorImages();
}
