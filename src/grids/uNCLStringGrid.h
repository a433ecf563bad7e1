// The component library's string grid: per-column options, a stable sort of the data rows by
// one or several columns (numbers, dates or texts, detected per column), sorting by a click on
// a title, row insertion and deletion by index, proportional column fitting, and its painting
// in the named style colours with sort markers, a row cursor and edge strips.
#pragma once

#include <vector>

#include "grids/uHelperTNVclCustomGrid.h"
#include "grids/uNCLDBGrid.h"
#include "grids/uVclGrids.h"
#include "sys/system/FormatSettings.h"

class TNCLCustStringGrid;
class TPmDBGridPainter;

enum TNCLStringGridSortType { gsAutomatic, gsString, gsNumeric, gsDateTime };
enum TNCLSortDirection { sdAscending, sdDescending };

using TNCLOnAlignHoriz = TMethodPtr<TNVclAlignHoriz(TObject* Sender, Integer ACol, Integer ARow)>;
using TNCLClickSortEvent = TMethodPtr<void(TObject* Sender, Integer ACol, Integer ARow)>;

struct TNCLCellOptions {
  TNVclAlignVert AlignVert = avMiddle;
  TNVclAlignHoriz AlignHoriz = ahLeft;
  TFont* Font = nullptr;  // not owned
  TColor BackgroundColor = 0;
  Integer Level = 0;  // indent of the cell text in pixels
};
using PNCLCellOptions = TNCLCellOptions*;

class TNCLListColumnOptions;

class TNCLColumnOptions : public TObject {
  PM_CLASS(TNCLColumnOptions, TObject)
 public:
  explicit TNCLColumnOptions(TNCLListColumnOptions* AOwner = nullptr) : fOwner(AOwner) {}
  Integer Column() const { return fColumn; }
  void SetColumn(Integer Value) { fColumn = Value; }
  bool EnableSort() const { return fEnableSort; }
  void SetEnableSort(bool Value) { fEnableSort = Value; }
  Integer OrderSorted() const { return fOrderSorted; }
  void SetOrderSorted(Integer Value) { fOrderSorted = Value; }
  TNCLSortDirection SortDirection() const { return fSortDirection; }
  void SetSortDirection(TNCLSortDirection Value) { fSortDirection = Value; }
  TNCLStringGridSortType SortType() const { return fSortType; }
  void SetSortType(TNCLStringGridSortType Value) { fSortType = Value; }
  bool SortCaseSensitive() const { return fSortCaseSensitive; }
  void SetSortCaseSensitive(bool Value) { fSortCaseSensitive = Value; }
  const String& Caption() const { return fCaption; }
  // Also the text of the column's title cell; a failing write is ignored.
  void SetCaption(const String& Value);
  PNCLCellOptions HeaderOptions() { return &fHeaderOptions; }
  PNCLCellOptions ColOptions() { return &fColOptions; }
  bool EnableResize() const { return fEnableResize; }
  void SetEnableResize(bool Value) { fEnableResize = Value; }
  Integer MinResize() const { return fMinResize; }
  void SetMinResize(Integer Value) { fMinResize = Value; }

 private:
  TNCLListColumnOptions* fOwner;
  Integer fColumn = -1;
  bool fEnableSort = false;
  Integer fOrderSorted = -1;
  TNCLSortDirection fSortDirection = sdAscending;
  TNCLStringGridSortType fSortType = gsAutomatic;
  bool fSortCaseSensitive = false;
  String fCaption;
  TNCLCellOptions fHeaderOptions;
  TNCLCellOptions fColOptions;
  bool fEnableResize = false;
  Integer fMinResize = 0;
};

// Owns its entries; they are appended as columns are first asked for, not in column order.
class TNCLListColumnOptions : public TObject {
  PM_CLASS(TNCLListColumnOptions, TObject)
 public:
  explicit TNCLListColumnOptions(TNCLCustStringGrid* AOwner = nullptr) : fOwner(AOwner) {}
  ~TNCLListColumnOptions() override;
  Integer Count() const { return static_cast<Integer>(fItems.size()); }
  TNCLColumnOptions* Items(Integer Index) const { return fItems.at(static_cast<size_t>(Index)); }
  TNCLCustStringGrid* Owner() const { return fOwner; }
  // The entry of the column, made with the initial values when there is none yet.
  TNCLColumnOptions* GetColumnOptions(Integer ACol);
  // The first entry that is sort key AOrder; nil when none.
  TNCLColumnOptions* GetColumnOptionsSort(Integer AOrder) const;
  void ClearOrderSort();
  void DeleteColumnOptions(Integer ACol);
  Integer IndexOfColumn(Integer ACol) const;

 private:
  TNCLCustStringGrid* fOwner;
  std::vector<TNCLColumnOptions*> fItems;
};

// One data row as it stood before a sort: its cells whole (a line break inside a cell stays
// in that cell) and its row index.
struct TNCLSortedListEntry {
  std::vector<String> Cells;
  Integer RowNum = 0;
};

class TNCLSortedList : public TObject {
  PM_CLASS(TNCLSortedList, TObject)
 public:
  Integer Count() const { return static_cast<Integer>(fItems.size()); }
  TNCLSortedListEntry& GetItem(Integer Index) { return fItems.at(static_cast<size_t>(Index)); }
  void Add(TNCLSortedListEntry AEntry) { fItems.push_back(std::move(AEntry)); }
  void Reset() { fItems.clear(); }
  std::vector<TNCLSortedListEntry>& Items() { return fItems; }

 private:
  std::vector<TNCLSortedListEntry> fItems;
};

class TNCLCustStringGrid : public TNVclStringGrid {
  PM_CLASS(TNCLCustStringGrid, TNVclStringGrid)
 public:
  explicit TNCLCustStringGrid(TComponent* owner = nullptr);
  ~TNCLCustStringGrid() override;
  static void RegisterMessages();

  bool ResizeCol() const { return fResizeCol; }
  void SetResizeCol(bool Value) { fResizeCol = Value; }
  Integer ResizeSpace() const { return fResizeSpace; }
  void SetResizeSpace(Integer Value) { fResizeSpace = Value; }
  TNCLOnAlignHoriz OnAlignHoriz;
  TNCLClickSortEvent OnClickSort;
  bool ClickSort() const { return fClickSort; }
  void SetClickSort(bool Value);
  bool VisibleCursor() const { return fVisibleCursor; }
  void SetVisibleCursor(bool Value);
  Integer DefaultHeaderHeight() const { return fDefaultHeaderHeight; }
  void SetDefaultHeaderHeight(Integer Value) { fDefaultHeaderHeight = Value; }
  TNCLListColumnOptions* ColumnsOptions() const { return fColumnsOptions; }
  TBitmap* BtmSort() const { return fBtmSort; }
  TBitmap* BtmSortUp() const { return fBtmSortUp; }
  TBitmap* BtmSortDown() const { return fBtmSortDown; }
  TBitmap* BtmCursor() const { return fBtmCursor; }

  // Sorts by the columns whose OrderSorted is 0, 1, 2 ...; nothing while the editor is shown
  // or with fewer than two data rows.
  virtual void SortByOptions();
  virtual void Sort();
  virtual Integer GetDefaultRowHeight() { return 25; }
  virtual Integer GetDefaultHeaderHeight() { return 30; }
  // The current cell moves there (not into the fixed cells) when SelectCell agrees.
  virtual void MoveTo(Integer ACol, Integer ARow);

  void UpdateOptions();
  // A new row at Index (the last row when Index is out of range) with the strings given,
  // the rest of its cells empty.
  void InsertRow(Integer Index, TStrings* AStrings = nullptr);
  // EInvalidGridOperation "Grid index out of range" for an index outside the rows.
  void DeleteRow(Integer Index) override;
  TStrings* SelRow() { return Rows(Row()); }

  // Painting helpers.
  TColor GetRecordColor(bool AActive);
  void DrawStandartText(const TRect& ARect, const String& AText, TNVclAlignHoriz AHorizontalAlignment = ahLeft);
  void DrawStandartHeaderText(const TRect& ARect, Integer AAlignment, const String& AText);
  void DrawStandartHeaderText(const TRect& ARect, const String& AText) { DrawStandartHeaderText(ARect, 0, AText); }
  void InvalidateGridRow(Integer ARow, bool AForce);
  void InvalidateTitleMarkArea(const TGridCoord& ACell);
  TGridCoord MouseCell() const { return fMouseCell; }

 protected:
  // The settings by which numbers (with their thousand separators) and dates are read.
  virtual TFormatSettings SortFormatSettings();
  void Loaded() override;
  void Resize() override;
  void DrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) override;
  void DrawCellHighlight(const TRect& ARect, TGridDrawState AState, Integer ACol, Integer ARow) override;
  bool SelectCell(Integer ACol, Integer ARow) override;
  Integer GetEdgeHorizontal() const override { return 10; }
  void DrawRowEdge(const TRect& ARect, Integer ARow, bool ALeft, Integer ALineWidth) override;
  bool FrameAroundRecord() override { return true; }
  TColor GetFrameAroundRecordColor() override;
  TColor GetHighlightColor() override;
  TColor GetLineColor() override;
  TColor GetCellColor() override;
  TColor GetFixedLineColor() override;
  TColor GetFixedCellColor() override;
  bool RowSelectFocusRectVisible() override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void SizeChanged(Integer OldColCount, Integer OldRowCount) override;
  void TopLeftChanged() override;
  void WMSizeNCL(TMessage& Message);
  void CMMouseLeaveNCL(TMessage& Message);

  void DrawFixedCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState, Integer AAlignment,
                     TSortMarker AMarker);
  void DrawSortTitleCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState);
  void DrawDataCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState);
  void DrawRowCursor(const TRect& ARect);

 private:
  TNCLStringGridSortType DetectSortType(Integer ACol, const TFormatSettings& fs);
  bool fResizeCol = false;
  Integer fResizeSpace = 4;
  TNCLListColumnOptions* fColumnsOptions = nullptr;
  TNCLSortedList* fSortedList = nullptr;
  bool fClickSort = false;
  TBitmap* fBtmSort = nullptr;
  TBitmap* fBtmSortUp = nullptr;
  TBitmap* fBtmSortDown = nullptr;
  TBitmap* fBtmCursor = nullptr;
  bool fVisibleCursor = false;
  TPmDBGridPainter* fPainter = nullptr;
  TGridCoord fMouseCell{-1, -1};
  bool fMouseCellPainted = false;
  Integer fDefaultHeaderHeight = 30;
};

class TNCLStringGrid : public TNCLCustStringGrid {
  PM_CLASS(TNCLStringGrid, TNCLCustStringGrid)
 public:
  explicit TNCLStringGrid(TComponent* owner = nullptr) : TNCLCustStringGrid(owner) {}
};

void InitializeNCLStringGrid();
void FinalizeNCLStringGrid();
