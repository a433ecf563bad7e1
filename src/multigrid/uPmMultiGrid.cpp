// The grid: structure, columns, layouts and geometry, the data-link reactions, the window and
// the life cycle.
#include "multigrid/uPmMultiGrid.h"

#include <algorithm>
#include <map>

#include "appservices/iAppContextGlobal.h"
#include "controls/iNCLDialogs.h"
#include "dbgrids/uPmInfoGridPanel.h"
#include "editors/fConfirm.h"
#include "editors/uNCLScrollingStyleHook.h"
#include "editors/uVisualEffects.h"
#include "multigrid/uPmMultiGridImpl.h"
#include "sys/system/Saturate.h"
#include "sys/data/DataSet.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/gfx/ImgList.h"
#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/WinApi.h"

using enum TPmMultiGridOption;

// Keeps the columns of a data-bound grid sorted into numbered layouts of one or more lines and
// derives every cell position and the common row height from them. A structural change ends in
// UpdateLayouts, which regroups the columns and runs UpdateGeometry; a new row height leads on to
// UpdateRowCount, and a new row count to a resized record buffer and LinkActive. In the other
// direction the data link's events move the current row and mark cached rows dirty. Columns of
// lines that are filtered out wait in fHiddenColumns. While the grid loads or is destroyed no
// layouts are rebuilt.
PM_CLASS_IMPL(TPmGridEventCustomSink)
PM_CLASS_IMPL(TPmMultiGrid)
PM_CLASS_IMPL(TPmMultiGrid::TPmBookmarkList)
PM_CLASS_IMPL(EMultiGrid)
PM_CLASS_IMPL(EMultiGridNilColumn)

const Char* const rsGridIsNotMultiGrid = u"Grid is not TPmMultiGrid";
const Char* const rsDatasetIsClosed = u"Dataset is closed";
const Char* const rsWrongParameterValue = u"Nesprávná hodnota parametru";
const Char* const rsValueNotAllowed = u"Tato hodnota není povolena: %s";
const Char* const rsNotValidDate = u"Hodnota \"%s\" není platné datum";

Integer TPmMultiGrid::TPmColumnComparer::Compare(const TPmMultiGridCustomColumn* A, const TPmMultiGridCustomColumn* B) {
  // Saturated differences: the numbers may lie at both ends of Integer.
  if (A->Layout() != B->Layout()) return SatSub(A->Layout(), B->Layout());
  if (A->Line() != B->Line()) return SatSub(A->Line(), B->Line());
  return SatSub(A->Order(), B->Order());
}

// --- Life cycle ---

TPmMultiGrid::TPmMultiGrid(TComponent* AOwner) : TImplements(AOwner) {
  FCanEditModify = true;
  FRowHeight = DefaultRowHeight();
  FGapSize = 12;
  FInplaceCol = FInplaceRow = -1;
  // The link has to exist before UpdateBufferCount below, which gives it a buffer of at least one
  // record.
  FGridLink = New<TPmGridLink>(this);
  FOptions = kDefaultMultiGridOptions;
  FActiveRows = New<TPmActiveRows>(this);
  FActiveRows->SetHeight(DefaultRowHeight());
  FBorderStyle = bsNone;
  FCanvas = New<TCanvas>();
  SetControlStyle(csCaptureMouse | csClickEvents | csSetCaption | csOpaque | csDoubleClicks | csReplicatable |
                  csReflector);
  // There is no parent yet, so SetBounds stores the bounds and returns before any row count or
  // geometry is worked out; SetParent does that later.
  SetBounds(Left(), Top(), 100, 100);
  SetParentColor(false);
  SetColor(clWindow);
  UpdateBufferCount();
  UpdateScrollBar();
  SetTabStop(true);
  fImageChangeLink = New<TChangeLink>();
  fImageChangeLink->OnChange = TNotifyEvent(this, &TPmMultiGrid::ImagesChanged);
  FBookmarks = New<TPmBookmarkList>(this);
  // -1 means that no line filter is set and the columns of every line are attached.
  fVisibleLine = -1;
  fHideLinesAfterEdit = -1;
  fEnableCalculateRowCount = true;
  fLastFindingValueInGridSuccessful = false;
  SetControlStyle(ControlStyle() | csNeedsBorderPaint);
  fDeleteAutoConfirmation = New<TPmAutoConfirmationMaster>(true);
}

// The order matters: hidden columns are not in FColumns, so ClearColums would miss them and they
// are freed here first. The loop runs over a copy because a freed column reports itself to
// Notification, which erases it from fHiddenColumns.
void TPmMultiGrid::BeforeDestruction() {
  for (TPmMultiGridCustomColumn* c : IPmColumnList(fHiddenColumns)) FreeObj(c);
  fHiddenColumns.clear();
  if (fImages) fImages->UnRegisterChanges(fImageChangeLink);
  fImages = nullptr;
  // The image list still refers to the change link until it is unregistered, so the link goes only
  // after that.
  FreeAndNil(fImageChangeLink);
  fSinks.clear();
  // From here on IsDestroying holds, and UpdateLayouts returns at once while the columns are
  // removed one by one.
  Destroying();
  ReleaseRowBitmaps();
  FreeAndNil(FActiveRows);
  FreeAndNil(FCanvas);
  ClearColums();
  ClearLayouts();
  // The link tells nobody while it goes.
  FGridLink->SetGrid(nullptr);
  FreeAndNil(FGridLink);
  FreeAndNil(FBookmarks);
  FreeAndNil(fDeleteAutoConfirmation);
  inherited::BeforeDestruction();
}

// UpdateLayouts and UpdateGeometry do nothing during loading, so the streamed columns get their
// first layouts here, once the inherited call has ended the loading state.
void TPmMultiGrid::Loaded() {
  inherited::Loaded();
  UpdateLayouts();
  SetEditMode(HasOption(goAlwaysShowEditor));
  ResetCurrentCell();
  if (HasOption(goAlwaysShowEditor)) SetEditMode(true);
  // Taken after the layouts are built, so the text holds the widths RestoreFromDefaultSetting goes
  // back to.
  if (!IsDesigning()) fDefaultSetting = GetColumnWidthsText(this);
}

void TPmMultiGrid::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  auto hidden = std::find(fHiddenColumns.begin(), fHiddenColumns.end(), AComponent);
  if (hidden != fHiddenColumns.end()) fHiddenColumns.erase(hidden);
  // The link is gone late in destruction, so it is tested before the data source is compared.
  if (FGridLink && AComponent == DataSource()) SetDataSource(nullptr);
  if (AComponent == fInfoGridPanel) SetInfoGridPanel(nullptr);
  if (AComponent == fImages) SetImages(nullptr);
}

// Lists the attached columns only; those waiting in fHiddenColumns are not reported while a line
// filter is on.
void TPmMultiGrid::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (TPmMultiGridCustomColumn* c : FColumns) Proc(c);
}

// --- Columns ---

void TPmMultiGrid::AddColumn(TPmMultiGridCustomColumn* AColumn) {
  if (fVisibleLine == -1 || fVisibleLine == AColumn->Line())
    AttachColumn(AColumn);
  else if (std::find(fHiddenColumns.begin(), fHiddenColumns.end(), AColumn) == fHiddenColumns.end())
    Hide(AColumn);
}

void TPmMultiGrid::Hide(TPmMultiGridCustomColumn* AColumn) {
  fHiddenColumns.push_back(AColumn);
  // A hidden column freed by its owner leaves the list.
  AColumn->FreeNotification(this);
}

// Makes room first: with orders 0, 1, 2 on the line and a new column of order 1, the old ones
// become 0, 2, 3 and the new one takes 1.
void TPmMultiGrid::InsertColumn(TPmMultiGridCustomColumn* AColumn) {
  IncrementOrders(AColumn->Layout(), AColumn->Line(), AColumn->Order());
  AddColumn(AColumn);
}

void TPmMultiGrid::IncrementOrders(Integer ALayout, Integer ALine, Integer AFrom) {
  const IPmColumnList* layout = GetLayouts(ALayout);
  if (!layout) return;
  // A copy: every change rebuilds the layouts.
  const IPmColumnList columns = *layout;
  // Goes from the last column to the first, so no column steps onto an order its neighbour still
  // holds: 2 becomes 3 before 1 becomes 2. An order already at the top of Integer stays there.
  for (auto it = columns.rbegin(); it != columns.rend(); ++it)
    if ((*it)->Line() == ALine && (*it)->Order() >= AFrom) (*it)->SetOrder(SatAdd((*it)->Order(), 1));
}

// Takes the column out of both the hidden list and the grid but does not free it here.
void TPmMultiGrid::RemoveColumn(TPmMultiGridCustomColumn* AColumn) {
  auto it = std::find(fHiddenColumns.begin(), fHiddenColumns.end(), AColumn);
  if (it != fHiddenColumns.end()) fHiddenColumns.erase(it);
  DetachColumn(AColumn);
}

void TPmMultiGrid::ClearColums() {
  FLastSelectedColumn = nullptr;
  FSelectedColumn = nullptr;
  while (!FColumns.empty()) {
    TPmMultiGridCustomColumn* c = FColumns.back();
    // Clears the selection, hint and sizing references before the object goes, so none of them
    // points at a freed column.
    ForgetColumn(c);
    FreeObj(c);
    // A column that did not leave the list by itself must not be freed twice.
    if (!FColumns.empty() && FColumns.back() == c) FColumns.pop_back();
  }
  if (!IsDestroying()) UpdateLayouts();
}

TPmMultiGridCustomColumn* TPmMultiGrid::ColumnByName(const String& AColumnName) const {
  for (TPmMultiGridCustomColumn* c : FColumns)
    if (c->Name() == AColumnName) return c;
  return nullptr;
}

// Every column given gets the same line and order; the stable sort in UpdateLayouts then keeps
// them in the sequence they already had in the grid. A width of 3 or less leaves the present width
// alone.
void TPmMultiGrid::RelocateColumns(const std::vector<TPmMultiGridCustomColumn*>& AColumns, Integer ANewLine,
                                   Integer ANewOrder, Integer ANewWidth, bool ANewReadonly, bool ANewElastic) {
  for (TPmMultiGridCustomColumn* c : AColumns) {
    c->SetLine(ANewLine);
    c->SetOrder(ANewOrder);
    c->SetElastic(ANewElastic);
    if (ANewWidth > 3) c->SetWidth(ANewWidth);
    c->SetReadOnly(ANewReadonly);
  }
}

// Only the call that brings the count down to 0 rebuilds the layouts. A call without an open count
// is ignored, so the count does not go negative.
void TPmMultiGrid::EndLayout() {
  if (FLayoutSupressCount <= 0) return;
  if (--FLayoutSupressCount == 0) UpdateLayouts();
}

// Null means out of range, an empty list means a gap. With layouts 0 and 3 in use, index 2 gives
// the shared empty list and index 4 gives null. The pointer lasts only until the next
// UpdateLayouts, which empties the map.
const TPmMultiGrid::IPmColumnList* TPmMultiGrid::GetLayouts(Integer Index) const {
  if (Index < 0 || FLayouts.empty() || Index > FLayouts.rbegin()->first) return nullptr;
  static const IPmColumnList kNoColumns;
  auto it = FLayouts.find(Index);
  return it != FLayouts.end() ? &it->second : &kNoColumns;
}

void TPmMultiGrid::RegisterColumn(TPmMultiGridCustomColumn* AColumn) {
  FColumns.push_back(AColumn);
  UpdateLayouts();
}

void TPmMultiGrid::UnregisterColumn(TPmMultiGridCustomColumn* AColumn) {
  auto it = std::find(FColumns.begin(), FColumns.end(), AColumn);
  if (it != FColumns.end()) FColumns.erase(it);
  // References to the column are dropped before the rebuild, whose events and repainting could
  // otherwise reach it.
  ForgetColumn(AColumn);
  UpdateLayouts();
}

void TPmMultiGrid::ForgetColumn(TPmMultiGridCustomColumn* AColumn) {
  if (FSelectedColumn == AColumn) FSelectedColumn = nullptr;
  if (FLastSelectedColumn == AColumn) FLastSelectedColumn = nullptr;
  if (fHintColumn == AColumn) fHintColumn = nullptr;
  // A sizing does not go on with a column the grid no longer holds.
  if (fSizingColumn == AColumn) EndColumnSizing();
}

void TPmMultiGrid::ColumnChanged(TPmMultiGridCustomColumn*) {
  if (!IsLoading()) UpdateLayouts();
}

void TPmMultiGrid::AttachColumn(TPmMultiGridCustomColumn* AColumn) {
  PM_ASSERT(AColumn != nullptr);
  AColumn->SetParentComponent(this);
}

void TPmMultiGrid::DetachColumn(TPmMultiGridCustomColumn* AColumn) {
  PM_ASSERT(AColumn != nullptr);
  AColumn->SetParentComponent(nullptr);
}

// Hidden columns count too, so the result does not depend on the line filter. Without columns it
// is -1.
Integer TPmMultiGrid::MaxLine() const {
  Integer m = -1;
  for (const IPmColumnList* list : {&FColumns, &fHiddenColumns})
    for (TPmMultiGridCustomColumn* c : *list) m = std::max(m, c->Line());
  return m;
}

void TPmMultiGrid::RemoveSink(TPmGridEventCustomSink* ASink) {
  auto it = std::find(fSinks.begin(), fSinks.end(), ASink);
  if (it != fSinks.end()) fSinks.erase(it);
}

// The answer comes from the event alone; without a handler a column counts as writable here. The
// column's own flag is not looked at.
bool TPmMultiGrid::GetColumnReadOnly(TPmMultiGridCustomColumn* AColumn) {
  if (!AColumn) throw EMultiGridNilColumn();
  bool readOnly = false;
  if (OnGetColumnReadOnly) OnGetColumnReadOnly(AColumn, readOnly);
  return readOnly;
}

// --- Layouts and geometry ---

void TPmMultiGrid::ClearLayouts() {
  // Raised before the map is emptied; OnLayoutsChanged in UpdateLayouts follows once the new map
  // and geometry are ready.
  if (OnLayoutsChange) OnLayoutsChange(this);
  FLayouts.clear();
  LeaveCell(true);
}

void TPmMultiGrid::UpdateLayouts() {
  if (IsLoading() || IsDestroying()) return;
  // Stable, so columns with equal keys keep the order they were attached in.
  std::stable_sort(FColumns.begin(), FColumns.end(), [](auto* a, auto* b) { return TPmColumnComparer::Compare(a, b) < 0; });
  ClearLayouts();
  // Creates layout 0 even for a grid without columns, so GetLayouts(0) is not null and
  // UpdateGeometry has a layout to take the default height from.
  FLayouts[0];
  // A negative layout number joins layout 0.
  for (TPmMultiGridCustomColumn* c : FColumns) FLayouts[std::max(0, c->Layout())].push_back(c);
  UpdateGeometry();
  if (OnLayoutsChanged) OnLayoutsChanged(this);
  // Walks a copy, since a sink may take itself off the list through RemoveSink while it is being
  // told.
  for (TPmGridEventCustomSink* sink : IPmSinkList(fSinks)) sink->ColumnLayoutChanged();
  RepaintGrid();
}

// Works in three passes per layout: the height of each line, then the width of its elastic column,
// then the positions. Widths must be settled before the positions, because each left edge is the
// sum of the widths before it. The tallest layout sets the height of all rows.
void TPmMultiGrid::UpdateGeometry() {
  if (IsLoading()) return;
  const bool rowLines = HasOption(goRowLines);
  const Integer colLine = HasOption(goColLines) ? 1 : 0;
  Integer h = 0;
  for (const auto& [number, layout] : FLayouts) {
    // The lines that hold columns, with their heights. A line number may be anything an
    // Integer holds: the empty lines between are counted, never walked.
    Integer m = 0;
    std::map<Integer, Integer> lineHeights;
    for (TPmMultiGridCustomColumn* c : layout) {
      m = std::max(m, c->Line());
      if (c->Line() < 0) continue;
      // The entry is created even for an invisible column, so a line with only invisible columns
      // stays in the map with height 0.
      Integer& lh = lineHeights[c->Line()];
      if (c->Visible()) lh = std::max(lh, c->Height());
    }
    // Sums in 64 bits: a width or height set by code may be anything an Integer holds.
    Int64 rowHeight = rowLines ? m : 0;
    for (const auto& [line, lh] : lineHeights) rowHeight += lh;
    h = std::max(h, SatInteger(rowHeight));
    if (h < 1) h = DefaultRowHeight();

    for (const auto& [line, lh] : lineHeights) {
      TPmMultiGridCustomColumn* elastic = nullptr;
      Int64 taken = 0;
      for (TPmMultiGridCustomColumn* c : layout) {
        if (!c->Visible() || c->Line() != line) continue;
        taken += colLine;
        // Only the first visible elastic column of a line takes up the spare width. Its own width
        // is left out of the sum, though its column line is counted.
        if (!elastic && c->Elastic()) {
          elastic = c;
          continue;
        }
        // A further elastic column on the same line loses its flag and keeps its width, so at most
        // one visible column per line stretches.
        c->SetElasticQuiet(false);
        taken += c->Width();
      }
      // With a row width of 500, a gap of 12, no image strip, column lines on and two fixed
      // columns of 100 and 80 beside the elastic one, taken is 183 and the elastic column gets 500
      // - 183 - 12 = 305. It never shrinks below 3.
      if (elastic)
        elastic->SetWidthQuiet(SatInteger(std::max<Int64>(3, Int64{RowWidth()} - taken - GapSize() - ImageStrip())));
    }

    Int64 top = 0;
    for (const auto& [line, lh] : lineHeights) {
      Int64 x = 0;
      for (TPmMultiGridCustomColumn* c : layout) {
        if (!c->Visible() || c->Line() != line) continue;
        c->SetTop(SatInteger(top));
        c->SetLeftQuiet(SatInteger(x));
        x += Int64{c->Width()} + colLine;
      }
      // A separator pixel follows a line only if the line has height and is not the last. With
      // heights 17 and 20 the second line starts at 18; a line of height 0 takes no room.
      top += Int64{lh} + (rowLines && line < m && lh > 0 ? 1 : 0);
    }
  }
  SetRowHeight(h);
}

// Until the grid sits on a form the client area is not asked for and the outer width stands in for
// it.
Integer TPmMultiGrid::RowWidth() {
  const Integer width = GetParentForm(this) ? ClientWidth() : Width();
  return SatSub(width, EdgeLeft() + EdgeRight());
}

// The value is raised to at least the default height, so 5 becomes 17 where the default is 17. The
// cached rows take the new height before the number of rows that fit is counted again.
void TPmMultiGrid::SetRowHeight(Integer Value) {
  if (Value == FRowHeight) return;
  // No row is taller than a window can be: its bitmap and every row edge stay within reach.
  FRowHeight = std::min(std::max(Value, DefaultRowHeight()), kMaxWindowSide);
  if (FActiveRows) FActiveRows->SetHeight(FRowHeight);
  UpdateRowCount();
}

// The height for the current mode is scaled by the font height only when an application context
// exists and asks for scaling.
Integer TPmMultiGrid::DefaultRowHeight() const {
  const Integer h = DefaultRowHeightForMode(GetGridRowHeightMode());
  IPtr<IPmApplicationContext> context = GetGlobalApplicationContext();
  return context && CFxDPIScaling::ScaleUI(context.get()) ? CFxDPIScaling::ScaleByFontHeight(h) : h;
}

// 0 marks the height as not measured yet; WndProc sets it back to 0 when the font changes.
Integer TPmMultiGrid::DefaultTextHeight() {
  if (fDefaultTextHeightByFont == 0)
    fDefaultTextHeightByFont = MeasureWithFont([](TCanvas* c) { return c->TextHeight(u"W"); }) + 4;
  return fDefaultTextHeightByFont;
}

// Measures on a borrowed screen DC, so the grid needs no window of its own. The guards run in
// reverse order: the canvas lets go of the DC before it is released. Afterwards FCanvas has no
// handle, so it must not be called while the canvas is in use for drawing.
Integer TPmMultiGrid::MeasureWithFont(const std::function<Integer(TCanvas*)>& AMeasure) {
  HDC dc = GetDC(0);
  TScopeExit release([dc] { ReleaseDC(0, dc); });
  FCanvas->SetHandle(dc);
  TScopeExit unbind([this] { FCanvas->SetHandle(nullptr); });
  FCanvas->Font()->Assign(Font());
  return AMeasure(FCanvas);
}

// Room is kept only when both an image list and a field name are set: images 16 wide give a strip
// of 19.
Integer TPmMultiGrid::ImageStrip() const {
  return fImages && !fImageFieldName.empty() ? SatAdd(fImages->Width(), 3) : 0;
}

Integer TPmMultiGrid::CellsOffset() const { return SatAdd(GapSize(), ImageStrip()); }
Integer TPmMultiGrid::CellsLeft() const { return SatAdd(EdgeLeft(), CellsOffset()); }

TRect TPmMultiGrid::RowRect(Integer ADisplayRow) {
  // Each row above adds its height and, with row lines on, one pixel: display row 3 at height 20
  // starts at 3 * 20 + 3 = 63 and ends at 83.
  const Integer top = SatInteger(Int64{ADisplayRow} * FRowHeight + (HasOption(goRowLines) ? ADisplayRow : 0));
  return TRect{EdgeLeft(), top, RowRight(), SatAdd(top, FRowHeight)};
}

// EdgeLeft() + RowWidth(), which a grid as wide as Integer cannot sum.
Integer TPmMultiGrid::RowRight() {
  const Integer width = GetParentForm(this) ? ClientWidth() : Width();
  return SatSub(width, EdgeRight());
}

TRect TPmMultiGrid::RowCellsRect(Integer ADisplayRow) {
  TRect r = RowRect(ADisplayRow);
  r.Left = SatAdd(r.Left, CellsOffset());
  return r;
}

// One pixel more above and below takes in the row lines, and the full client width takes in the
// edges.
TRect TPmMultiGrid::RowFullRect(Integer ADisplayRow) {
  const TRect r = RowRect(ADisplayRow);
  return TRect{0, SatSub(r.Top, 1), ClientWidth(), SatAdd(r.Bottom, 1)};
}

// Counts whole rows only. A height of 210 with rows of 19 and row lines gives a pitch of 20, so 10
// fit, and 9 remain when headers take one. If the count changes, the buffer is resized first,
// because LinkActive then reads the active record from it.
void TPmMultiGrid::UpdateRowCount() {
  if (!fEnableCalculateRowCount) return;
  const Integer h = GetParentForm(this) ? ClientHeight() : Height();
  const Integer pitch = std::max(1, SatAdd(FRowHeight, HasOption(goRowLines) ? 1 : 0));
  const Integer count = std::max(0, h / pitch - (HasOption(goHeaders) ? 1 : 0));
  if (count == FRowCount) return;
  FRowCount = count;
  UpdateBufferCount();
  UpdateDataRowCount();
  LinkActive();
}

void TPmMultiGrid::UpdateBufferCount() {
  // The link keeps a buffer of one record even when the grid is too low to show a row.
  const Integer n = std::max(1, FRowCount);
  if (FGridLink && FGridLink->BufferCount() != n) FGridLink->SetBufferCount(n);
}

void TPmMultiGrid::UpdateDataRowCount() {
  // This is the number of buffered records, not of all records in the dataset. A closed or empty
  // dataset still gets one row.
  const Integer n = FGridLink && FGridLink->Active() ? FGridLink->RecordCount() : 0;
  SetDataRowCount(n != 0 ? n : 1);
}

void TPmMultiGrid::SetDataRowCount(Integer Value) {
  FDataRowCount = Value;
  // One cached row per buffered record.
  if (FActiveRows) FActiveRows->SetCount(Value);
  Invalidate();
}

// --- Properties ---

void TPmMultiGrid::SetOptions(TPmMultiGridOptions Value) {
  // Holds just the options that differ, so each step below runs only for a real change.
  const TPmMultiGridOptions changed = FOptions ^ Value;
  if (!changed) return;
  FOptions = Value;
  auto in = [changed](TPmMultiGridOption o) { return (changed & MGOpt(o)) != 0; };
  const TPmMultiGridOptions repainting = MGOpt(goHeaders) | MGOpt(goGap) | MGOpt(goFixRowLines) |
                                         MGOpt(goFixColLines) | MGOpt(goRowLines) | MGOpt(goColLines) |
                                         MGOpt(goAlwaysShowEditor) | MGOpt(goAlwaysShowSelection) |
                                         MGOpt(goMultiSelect);
  if (changed & repainting) {
    // The bookmarks are dropped whichever way multiple selection is switched.
    if (in(goMultiSelect)) FBookmarks->Clear();
    if (in(goGap) || in(goRowLines) || in(goColLines)) UpdateGeometry();
    if (in(goHeaders) || in(goRowLines)) UpdateRowCount();
    if (in(goHeaders) && DataSource()) DataChanged();
    if (in(goAlwaysShowEditor)) {
      // When the option comes on during a running edit, the edit mode is closed here and opened
      // afresh by the last line of the method. During loading it stays closed until Loaded.
      if (!HasOption(goAlwaysShowEditor) || FEditMode)
        SetEditMode(false);
      else
        SetEditMode(true);
      ResetCurrentCell();
    }
    RepaintGrid();
  }
  if (in(goAlwaysShowEditor) && HasOption(goAlwaysShowEditor) && !IsLoading()) SetEditMode(true);
}

void TPmMultiGrid::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  // CreateParams turns the border style into window styles, so a change needs a new window.
  RecreateWnd();
}

void TPmMultiGrid::SetCtl3D(bool Value) {
  if (Value == FCtl3D) return;
  FCtl3D = Value;
  RecreateWnd();
  UpdateGeometry();
  RepaintGrid();
}

void TPmMultiGrid::SetGapSize(Integer Value) {
  FGapSize = Value;
  UpdateGeometry();
  RepaintGrid();
}

void TPmMultiGrid::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  if (Value)
    SetEditMode(false);
  else if (HasOption(goAlwaysShowEditor))
    SetEditMode(true);
  RepaintGrid();
}

void TPmMultiGrid::SetDefaultLayout(Integer Value) {
  if (Value == FDefaultLayout) return;
  FDefaultLayout = Value;
  RepaintGrid();
}

void TPmMultiGrid::SetImages(TCustomImageList* Value) {
  // The change link moves from the old list to the new one, and the free notification lets
  // Notification clear fImages when the list is destroyed.
  if (fImages) fImages->UnRegisterChanges(fImageChangeLink);
  fImages = Value;
  if (fImages) {
    fImages->RegisterChanges(fImageChangeLink);
    fImages->FreeNotification(this);
  }
  RepaintGrid();
}

void TPmMultiGrid::SetImageFieldName(const String& Value) {
  if (Value == fImageFieldName) return;
  fImageFieldName = Value;
  RepaintGrid();
}

void TPmMultiGrid::SetInfoGridPanel(TPmInfoGridPanel* Value) {
  fInfoGridPanel = Value;
  if (fInfoGridPanel) {
    fInfoGridPanel->SetMultiSelect(MultiSelect());
    fInfoGridPanel->FreeNotification(this);
  }
  Invalidate();
}

void TPmMultiGrid::SetVisibleLine(Integer Value) {
  if (Value == fVisibleLine) return;
  // The row height may change with every column moved. Counting rows is held back meanwhile, so
  // the link is not resized for states in between; the guard turns it on again even after an
  // exception.
  fEnableCalculateRowCount = false;
  {
    TScopeExit atEnd([&] { fEnableCalculateRowCount = true; });
    for (TPmMultiGridCustomColumn* c : IPmColumnList(fHiddenColumns))
      if (Value < 0 || c->Line() == Value) {
        // Leaves the hidden list before it is attached, so a column is not in both lists.
        fHiddenColumns.erase(std::find(fHiddenColumns.begin(), fHiddenColumns.end(), c));
        AttachColumn(c);
      }
    if (Value >= 0)
      for (TPmMultiGridCustomColumn* c : IPmColumnList(FColumns))
        if (c->Line() != Value) {
          DetachColumn(c);
          Hide(c);
        }
    fVisibleLine = Value;
  }
  UpdateRowCount();
  ActiveRecordChanged();
  UpdateLayouts();
}

// -1 says there is no current row in the cache; GetLayouts turns that into null, which callers
// test for.
Integer TPmMultiGrid::ActiveLayout() {
  if (FInplaceRow < 0 || !FActiveRows || FInplaceRow >= FActiveRows->Count()) return -1;
  return FActiveRows->GetRows(FInplaceRow)->Layout();
}

void TPmMultiGrid::RestoreFromDefaultSetting() { SetColumnWidthsText(this, fDefaultSetting); }

void TPmMultiGrid::ClearMaxTextWidths() {
  // An autosized column starts again from the width of its caption; for the others 0 is stored.
  for (TPmMultiGridCustomColumn* c : FColumns)
    c->SetMaxTextWidth(c->AutoSize() ? CaptionTextWidth(this, c->Caption()) : 0);
}


// --- Data ---

void TPmMultiGrid::SetDataSource(TDataSource* Value) {
  if (Value == DataSource()) return;
  // Bookmarks point into the old dataset, so they go before the link is switched. The columns
  // renew their own links only after that.
  FBookmarks->Clear();
  FGridLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
  for (TPmMultiGridCustomColumn* c : IPmColumnList(FColumns)) c->UpdateDataLink();
  ClearMaxTextWidths();
}

// Asks the dataset for its full count, unlike UpdateDataRowCount, which uses the link's buffer.
Integer TPmMultiGrid::CurrentRecordCount() const {
  TDataSet* ds = FGridLink && FGridLink->Active() ? FGridLink->DataSet() : nullptr;
  return ds ? ds->RecordCount() : 0;
}

void TPmMultiGrid::FinalizeColumns() {
  if (!FGridLink->Active()) return;
  TDataSet* ds = FGridLink->DataSet();
  // A new record in which nothing was entered is cancelled instead of kept. In every other case
  // pending input is written to the record, which is not posted here.
  if (ds->State() == dsInsert && !ds->Modified() && !FGridLink->IsModified())
    ds->Cancel();
  else
    FGridLink->UpdateRecord();
}

// Runs when the link opens or closes and after the row count has changed. The row cache is resized
// before the row index is set, because SetRowIndex looks the row up there.
void TPmMultiGrid::LinkActive() {
  const bool active = FGridLink->Active();
  FBookmarks->SetLinkActive(active);
  Integer r = 0;
  if (active) {
    r = FGridLink->ActiveRecord();
    FEditTextModified = false;
    fOldRecordCount = CurrentRecordCount();
  } else {
    SetEditMode(false);
    fOldRecordCount = 0;
  }
  UpdateDataRowCount();
  SetRowIndex(r);
  UpdateScrollBar();
  if (active) SetEditMode(HasOption(goAlwaysShowEditor));
  RepaintGrid();
}

void TPmMultiGrid::DataChanged() {
  UpdateDataRowCount();
  // FRecordChanged is set when an edit ends with the record count unchanged; then redrawing the
  // current row is enough. The flag serves one call and is cleared afterwards.
  if (FRecordChanged) {
    if (FRowIndex >= 0 && FActiveRows->GetExists(FRowIndex)) FActiveRows->GetRows(FRowIndex)->SetDirty(true);
    Invalidate();
  } else {
    // Every row is drawn again; the bitmaps are kept for it (a page step resyncs here).
    RepaintGrid();
  }
  FRecordChanged = false;
  ActiveRecordChanged();
  // The sign of FWrapFlag tells the direction of movement: positive enters the new row at its
  // first cell, negative at its last.
  if (FWrapFlag != 0) {
    // The search for the next editable cell belongs to the keyboard handling.
    const IPmColumnList* layout = GetLayouts(ActiveLayout());
    FInplaceCol = FWrapFlag > 0 ? 0 : (layout ? static_cast<Integer>(layout->size()) - 1 : -1);
    LeaveCell(true);
  }
  fOldRecordCount = CurrentRecordCount();
}

void TPmMultiGrid::ScrollRows(Integer Distance) {
  if (Distance != 0) {
    // The cached rows move along with the records, so rows that stay in view need not be built
    // again.
    FActiveRows->Scroll(Distance);
    Invalidate();
  }
  ActiveRecordChanged();
}

void TPmMultiGrid::ActiveRecordChanged() {
  SetRowIndex(FGridLink->Active() ? FGridLink->ActiveRecord() : 0);
  if (FWrapFlag == 0) {
    ResetCurrentCell();
  } else if (FWrapFlag < 0) {
    const IPmColumnList* layout = GetLayouts(ActiveLayout());
    FInplaceCol = layout ? static_cast<Integer>(layout->size()) - 1 : -1;
  } else {
    FInplaceCol = 0;
  }
  if (FSelectedColumn) LeaveCell(false);
  UpdateScrollBar();
}

void TPmMultiGrid::SetRowIndex(Integer R) {
  // Must come before FRowIndex changes: the old row has to be redrawn without its marking, and the
  // second call below covers the new one.
  InvalidateCurrentRow();
  if (FRowIndex >= 0 && FActiveRows->GetExists(FRowIndex)) FActiveRows->GetRows(FRowIndex)->SetDirty(true);
  FRowIndex = R;
  ResetCurrentCell();
  FInplaceRow = R;
  InvalidateRow(0);
  InvalidateCurrentRow();
}

void TPmMultiGrid::EditingChanged() {
  const bool editing = FGridLink->Editing();
  if (editing && IsGridFocused())
    SetEditMode(true);
  else if (!editing && !HasOption(goAlwaysShowEditor))
    SetEditMode(false);
  bool repainted = false;
  // FInserting still holds the state from the previous call here, so the whole cache is dropped
  // when the dataset leaves, or reports again during, an insert. It is updated only afterwards.
  if (FInserting) {
    FActiveRows->Clear();
    RepaintGrid();
    repainted = true;
  }
  TDataSet* ds = FGridLink->DataSet();
  FInserting = ds && ds->State() == dsInsert;
  FRecordChanged = !editing;
  // A different record count means rows came or went, so the next DataChanged must redraw all of
  // them and not just the current one.
  if (!editing && !repainted && CurrentRecordCount() != fOldRecordCount) FRecordChanged = false;
  if (!editing && fHideLinesAfterEdit >= 0) {
    const Integer line = fHideLinesAfterEdit;
    // Cleared before the call, so a nested EditingChanged does not apply the same line twice.
    fHideLinesAfterEdit = -1;
    SetVisibleLine(line);
  }
}

// Looks in the current row's layout for a visible, writable column of the field and moves the cell
// there. The caller's pointer is set to null only on success, which tells it that the grid has
// taken the request.
void TPmMultiGrid::FocusControl(TField** Field) {
  if (!FEditMode || !Field || !*Field) return;
  auto find = [&]() -> Integer {
    const IPmColumnList* layout = GetLayouts(ActiveLayout());
    if (!layout) return -1;
    for (size_t i = 0; i < layout->size(); ++i) {
      TPmMultiGridCustomColumn* c = (*layout)[i];
      if (c->Field() == *Field && c->Visible() && !c->ReadOnly()) return static_cast<Integer>(i);
    }
    return -1;
  };
  Integer found = find();
  // The field may be on a filtered line. All lines are shown for a second search, and the old
  // filter is kept in fHideLinesAfterEdit for EditingChanged to restore.
  if (found < 0 && fVisibleLine >= 0) {
    FWrapFlag = 0;
    fHideLinesAfterEdit = fVisibleLine;
    SetVisibleLine(-1);
    found = find();
  }
  FWrapFlag = 0;
  if (found < 0) return;
  LeaveCell(false);
  TWinControlHelper::RevealAndFocus(this);
  LeaveCell(false);
  FInplaceCol = found;
  *Field = nullptr;
}

void TPmMultiGrid::RecordChanged(TField* Field) {
  // A null field stands for the whole record. A change to a field other than the selected column's
  // needs no redraw here.
  if (FEditMode && (!Field || (FSelectedColumn && FSelectedColumn->Field() == Field))) {
    if (HasOption(goRepaintAllLines)) {
      FActiveRows->Clear();
      RepaintGrid();
    } else {
      InvalidateCurrentRow();
      if (FRowIndex >= 0 && FActiveRows->GetExists(FRowIndex)) FActiveRows->GetRows(FRowIndex)->SetDirty(true);
    }
  }
  fOldRecordCount = CurrentRecordCount();
}

void TPmMultiGrid::UpdateData() {
  const bool modified = FEditTextModified;
  // Cleared before the text is written, so events raised by SetText do not write it again. Text
  // typed while the dataset is in neither edit nor insert state is not stored.
  FEditTextModified = false;
  if (!FSelectedColumn || !modified || !DataSource()) return;
  const TDataSetState state = DataSource()->State();
  if ((state == dsEdit || state == dsInsert) && FGridLink->Edit()) {
    FSelectedColumn->SetText(FEditText);
    if (!IsDestroying()) InvalidateCurrentRow();
  }
}

void TPmMultiGrid::UpdateScrollBar() {
  if (!FGridLink || !FGridLink->Active() || !HandleAllocated()) return;
  SCROLLINFO old;
  old.fMask = SIF_ALL;
  GetScrollInfo(Handle(), SB_VERT, &old);
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  TDataSet* ds = FGridLink->DataSet();
  if (ds->IsSequenced()) {
    si.nMin = 1;
    si.nPage = static_cast<UINT>(std::max(0, FRowCount));
    // The thumb reaches at most nMax - nPage + 1, so the page is added to the range: 100 records
    // and 10 rows give 109, and the last position is record 100.
    si.nMax = ds->RecordCount() + static_cast<Integer>(si.nPage) - 1;
    // With no record or one, the page would fill the range and Windows would take the bar away.
    // For 10 rows the maximum becomes 11, which keeps it.
    if (si.nMax <= static_cast<Integer>(si.nPage)) si.nMax = static_cast<Integer>(si.nPage) + 1;
    const TDataSetState state = ds->State();
    // In other states, such as insert, the thumb stays where it was.
    si.nPos = state == dsInactive || state == dsBrowse || state == dsEdit ? ds->RecNo() : old.nPos;
  } else {
    // Without record numbers the thumb knows three places only: 0 at the start, 4 at the end and 2
    // anywhere between.
    si.nMin = 0;
    si.nPage = 0;
    si.nMax = 4;
    si.nPos = ds->Bof() ? 0 : ds->Eof() ? 4 : 2;
  }
  if (si.nMin == old.nMin && si.nMax == old.nMax && si.nPage == old.nPage && si.nPos == old.nPos) return;
  TWinControlHelper::SetStyledScrollInfo(Handle(), SB_VERT, si, true);
}

void TPmMultiGrid::ReleaseRowBitmaps() {
  // The cache may already be gone, since the window can be destroyed after BeforeDestruction has
  // freed it.
  if (!FActiveRows) return;
  FActiveRows->ReleaseWorkDC();
  FActiveRows->Clear();
}

// --- Repainting ---

void TPmMultiGrid::InvalidateRow(Integer ADisplayRow) {
  if (!HandleAllocated()) return;
  const TRect r = RowFullRect(ADisplayRow);
  InvalidateRect(Handle(), &r, false);
  // The header shows the current record's layout.
  if (HasOption(goHeaders) && ADisplayRow != 0) {
    const TRect header = RowRect(0);
    InvalidateRect(Handle(), &header, false);
  }
}

void TPmMultiGrid::InvalidateCurrentRow() {
  if (FRowIndex >= 0) InvalidateRow(DisplayRow(FRowIndex));
}

void TPmMultiGrid::Invalidate() {
  // A full invalidation also refreshes the info panel; InvalidateRow goes straight to the window
  // and leaves the panel alone.
  inherited::Invalidate();
  UpdateInfoPanel();
}

// --- Window ---

void TPmMultiGrid::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // The sizes are compared after the inherited call, which may settle on others than those asked
  // for.
  const Integer oldWidth = Width(), oldHeight = Height();
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (!Parent()) return;
  if (Height() != oldHeight) UpdateRowCount();
  if (Width() != oldWidth) {
    UpdateGeometry();
    if (FActiveRows) FActiveRows->SetWidth(Width());
    Invalidate();
  }
}

void TPmMultiGrid::SetParent(TWinControl* AParent) {
  inherited::SetParent(AParent);
  if (!Parent()) return;
  UpdateRowCount();
  if (FActiveRows) FActiveRows->SetWidth(Width());
  UpdateGeometry();
  if (HasOption(goAlwaysShowEditor)) SetEditMode(true);
}

void TPmMultiGrid::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN;
  // Windows no longer redraws the whole window on each resize; SetBounds invalidates it when the
  // width changes.
  Params.WindowClassStyle &= ~(CS_VREDRAW | CS_HREDRAW);
  if (FBorderStyle == bsSingle) {
    if (FCtl3D) {
      Params.Style &= ~WS_BORDER;
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    } else {
      Params.Style |= WS_BORDER;
    }
  }
}

void TPmMultiGrid::CreateWnd() {
  inherited::CreateWnd();
  // The same 0 to 4 range as for a dataset without record numbers; it stays in place while the
  // link is inactive, as UpdateScrollBar then returns early.
  SetScrollRange(Handle(), SB_VERT, 0, 4, false);
  UpdateScrollBar();
}

void TPmMultiGrid::DestroyWnd() {
  inherited::DestroyWnd();
  ReleaseRowBitmaps();
}

void TPmMultiGrid::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case MSG_SETREADONLY:
      SetReadOnly(Message.WParam != 0);
      Message.Result = 1;
      return;
    case MSG_RELEASECACHES:
      ReleaseRowBitmaps();
      return;
    case MSG_MULTIGRID_RECREATE:
      inherited::WndProc(Message);
      RecreateWnd();
      return;
    case CM_FONTCHANGED:
      fDefaultTextHeightByFont = 0;
      break;
    default:
      break;
  }
  inherited::WndProc(Message);
}

// --- Profiling ---

IPtr<IPmProfiler> TPmMultiGrid::GetProfiler() {
  // Kept once found; until then each call asks the application context again.
  if (!fProfiler)
    if (IPtr<IPmApplicationContext> context = GetGlobalApplicationContext())
      // Without the profiler extension the grid runs unprofiled.
      if (IPtr<IPmProfilerACe> ace; QueryExtension(context.get(), ace)) fProfiler = ace->GetCPNTProfiler();
  return fProfiler;
}

void TPmMultiGrid::ProfilerEnter(const String& AMethodName) {
  if (IPtr<IPmProfiler> profiler = GetProfiler()) profiler->EnterProc(Name(), AMethodName, nullptr);
}

void TPmMultiGrid::ProfilerExit(const String& AMethodName) {
  if (IPtr<IPmProfiler> profiler = GetProfiler()) profiler->ExitProc(Name(), AMethodName, nullptr);
}

// --- Unit ---

namespace {
// The style hook and class registrations are shared by every initialisation of the unit.
Integer gUnitInitCount = 0;
}  // namespace

// The properties a form's designer and the by-name property access see.
void RegisterMultiGridProperties() {
  using G = TPmMultiGrid;
  RegisterPublishedProperties(
      G::StaticClass(),
      {PublishedProperty<G>(u"Options", &G::Options, &G::SetOptions),
       PublishedProperty<G>(u"GapSize", [](const G* g) { return g->GapSize(); }, &G::SetGapSize),
       PublishedProperty<G>(u"ReadOnly", &G::ReadOnly, &G::SetReadOnly),
       PublishedProperty<G>(u"DefaultLayout", &G::DefaultLayout, &G::SetDefaultLayout),
       PublishedProperty<G>(u"ImageFieldName", [](const G* g) { return g->ImageFieldName(); }, &G::SetImageFieldName),
       PublishedProperty<G>(u"Ctl3D", &G::Ctl3D, &G::SetCtl3D),
       PublishedProperty<G>(u"DataSource", &G::DataSource, &G::SetDataSource)});
  using C = TPmMultiGridCustomColumn;
  // Caption and ReadOnly cannot be read through a const column, so their getters cast the const
  // away. Height is read from StoredHeight, the counterpart of SetHeight.
  auto self = [](const C* c) { return const_cast<C*>(c); };
  RegisterPublishedProperties(
      C::StaticClass(),
      {PublishedProperty<C>(u"Caption", [self](const C* c) { return self(c)->Caption(); }, &C::SetCaption),
       PublishedProperty<C>(u"Hint", [](const C* c) { return c->Hint(); }, &C::SetHint),
       PublishedProperty<C>(u"Width", &C::Width, &C::SetWidth),
       PublishedProperty<C>(u"Height", &C::StoredHeight, &C::SetHeight),
       PublishedProperty<C>(u"Layout", &C::Layout, &C::SetLayout),
       PublishedProperty<C>(u"Line", &C::Line, &C::SetLine),
       PublishedProperty<C>(u"Order", &C::Order, &C::SetOrder),
       PublishedProperty<C>(u"Elastic", &C::Elastic, &C::SetElastic),
       PublishedProperty<C>(u"AutoSize", &C::AutoSize, &C::SetAutoSize),
       PublishedProperty<C>(u"FieldName", [](const C* c) { return c->FieldName(); }, &C::SetFieldName),
       PublishedProperty<C>(u"ReadOnly", [self](const C* c) { return self(c)->ReadOnly(); }, &C::SetReadOnly),
       PublishedProperty<C>(u"Visible", &C::Visible, &C::SetVisible),
       PublishedProperty<C>(u"Complete", &C::Complete, &C::SetComplete),
       PublishedProperty<C>(u"DropDownRows", &C::DropDownRows, &C::SetDropDownRows)});
  RegisterPublishedProperties(TPmMultiGridColumn::StaticClass(), {});
}

void InitializeuPmMultiGrid() {
  // Only the first call registers; later ones just raise the count, and each needs its own
  // FinalizeuPmMultiGrid.
  if (gUnitInitCount++ > 0) return;
  RegisterMultiGridProperties();
  TPmMultiGrid::RegisterInputMessages();
  TCustomStyleEngine::RegisterStyleHook(TPmMultiGrid::StaticClass(), TNCLScrollingStyleHook::StaticClass());
  RegisterComponentClass<TPmMultiGrid>();
  RegisterComponentClass<TPmMultiGridColumn>();
}

void FinalizeuPmMultiGrid() {
  // Only the call matching the first initialisation undoes the registrations; a surplus call
  // changes nothing.
  if (gUnitInitCount <= 0 || --gUnitInitCount > 0) return;
  TCustomStyleEngine::UnRegisterStyleHook(TPmMultiGrid::StaticClass(), TNCLScrollingStyleHook::StaticClass());
  UnregisterMessageHandlers(TPmMultiGrid::StaticClass());
  for (TClass c : {TPmMultiGrid::StaticClass(), TPmMultiGridColumn::StaticClass()}) {
    UnregisterComponentFactory(c);
    UnRegisterClass(c);
  }
  // The base column class is in this list but not in the one above, because it was given
  // properties but never registered as a component.
  for (TClass c : {TPmMultiGrid::StaticClass(), TPmMultiGridCustomColumn::StaticClass(),
                   TPmMultiGridColumn::StaticClass()})
    UnregisterPublishedProperties(c);
}
