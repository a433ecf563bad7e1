// The component-library data grid: its own row marking (Ctrl+click), title buttons with sort
// markers, row colours by row state from the style manager, cell colour events, the blank
// edge strips, indicator glyphs, the wheel as arrow keys, and message traces.
#pragma once

#include "grids/uDBGridColors.h"
#include "grids/uVclDBGrids.h"

enum TSortMarker { smNone, smDown, smUp, smNA };

using TGetBtnParamsEvent =
    TMethodPtr<void(TObject* ASender, TField* AField, TFont* AFont, TColor& ABackground, TSortMarker& ASortMarker,
                    bool AIsDown)>;
using TGetCellPropsEvent = TMethodPtr<void(TObject* Sender, TField* Field, TFont* AFont, TColor& Background)>;
using TGetCellParamsEvent =
    TMethodPtr<void(TObject* Sender, TField* Field, TFont* AFont, TColor& Background, bool Highlight)>;

// The grids' row-height mode (0 or 1), which picks the minimum title and row heights: the
// display switch of the visual effects unless another reader is installed (none: that one again).
using TGridRowHeightModeFunc = Byte (*)();
void SetGridRowHeightModeFunc(TGridRowHeightModeFunc AFunc);
Byte GridRowHeightMode();
// A named colour of the style manager; AFallback while there is none.
TColor GridStyleColor(const Char* AName, TColor AFallback);

class TNCLCustDBGrid : public TNVclDBGrid {
  PM_CLASS(TNCLCustDBGrid, TNVclDBGrid)
 public:
  explicit TNCLCustDBGrid(TComponent* owner = nullptr) : TNVclDBGrid(owner) {}
};

class TNCLDBGridColumns : public TDBGridColumns {
  PM_CLASS(TNCLDBGridColumns, TDBGridColumns)
 public:
  using TDBGridColumns::TDBGridColumns;

 protected:
  void Update(TCollectionItem* Item) override;
};

class TNCLDBGrid : public TNCLCustDBGrid {
  PM_CLASS(TNCLDBGrid, TNCLCustDBGrid)
 public:
  // The colours of a drawn row, chosen by the row's state.
  class TNCLCell : public TObject {
    PM_CLASS(TNCLCell, TObject)
   public:
    explicit TNCLCell(TNCLDBGrid* AGrid = nullptr);
    ~TNCLCell() override;
    bool Highlight(Integer ADataCol, Integer ADataRow, const String& AValue, TGridDrawState AState);
    TColor GetHighlightBackgroundColor(bool mRowIsActual, bool mRowIsSelected);
    TColor GetHighlightFontColor(bool mRowIsActual, bool mRowIsSelected);
    void GetBtnParams(TColumn* AColumn, TFont* AFont, TColor& ABackground, TSortMarker& ASortMarker, bool AIsDown);
    void DoGetBtnParams(TField* AField, TColor& ABackground, TSortMarker& ASortMarker, bool AIsDown);
    void InitColors();
    // The colours are read again at the next row drawn.
    void ResetColors() { fColorsInitialized = false; }
    bool IsDataRowSelected(Integer ADataRow);
    TCanvas* GetCanvas();
    TGridDataLink* GetDataLink();
    Integer GetFixedCols();
    Integer GetFixedRows();
    Integer GetRow();
    bool GetTitleButtons();
    Integer GetTitleOffset();
    bool IsReadOnly();
    bool GridFocused();
    bool IsGreyIfReadOnly();
    TPmDBGridFontColors* FontColors() const { return fFontColors; }
    TPmDBGridBackgroundColors* BackgroundColors() const { return fBackgroundColors; }

   protected:
    TColor Pick(TPmDBGridColors* ASet, bool mRowIsActual, bool mRowIsSelected, bool ABackground);
    TNCLDBGrid* fGrid;
    TPmDBGridFontColors* fFontColors;
    TPmDBGridBackgroundColors* fBackgroundColors;
    bool fColorsInitialized = false;
  };

  explicit TNCLDBGrid(TComponent* owner = nullptr);
  ~TNCLDBGrid() override;
  static void RegisterMessages();

  // The options with dgMultiSelect standing for MultiSelect; the base never holds it.
  TDBGridOptions DBOptions() const override;
  void SetDBOptions(TDBGridOptions Value) override;
  bool MultiSelect() const { return fMultiSelect; }
  virtual void SetMultiSelect(bool Value);
  Integer SelCount();
  Integer RowsHeight() const { return DefaultRowHeight(); }
  void SetRowsHeight(Integer Value);
  bool TitleButtons() const { return fTitleButtons; }
  void SetTitleButtons(bool Value);
  bool IgnoreRestoreHighlightColor() const { return fIgnoreRestoreHighlightColor; }
  void SetIgnoreRestoreHighlightColor(bool Value) { fIgnoreRestoreHighlightColor = Value; }
  bool SuppressIndicatorColumn() const { return fSuppressIndicatorColumn; }
  void SetSuppressIndicatorColumn(bool Value) { fSuppressIndicatorColumn = Value; }
  bool LastFindingValueInGridSuccessful() const { return fLastFindingValueInGridSuccessful; }
  void SetLastFindingValueInGridSuccessful(bool Value) { fLastFindingValueInGridSuccessful = Value; }
  Integer EdgeHorizontal() const { return GetEdgeHorizontal(); }
  Integer EdgeVertical() const { return GetEdgeVertical(); }
  Integer FixedRowsHeight();
  Integer GetColWidths(Integer Index) const { return ColWidths(Index); }
  TColumn* PressedCol() const { return fPressedCol; }
  TNCLCell* Cell() const { return fCell; }
  // Finds the record and shows it as the APosition-th visible row when the grid must scroll.
  bool Locate(const String& AField, const Variant& AValue, Integer APosition);
  bool ActiveRowSelected() override;

  virtual void GetBtnParams(TColumn* AColumn, TFont* AFont, TColor& ABackground, TSortMarker& ASortMarker,
                            bool AIsDown) {}
  virtual TColumn* ColumnByGridCol(Integer ACol);
  virtual void DoGetCellParams(TField* AField, TFont* AFont, TColor& ABackground, bool AHighlight);

  TGetBtnParamsEvent OnGetBtnParams;
  TGetCellPropsEvent OnGetCellProps;
  TGetCellParamsEvent OnGetCellParams;
  TNotifyEvent OnTopLeftChanged;

 protected:
  virtual TNCLCell* CreateCell();
  void Loaded() override;
  void WndProc(TMessage& Message) override;
  bool DoHandleStyleMessage(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void TopLeftChanged() override;
  void ColumnGone(TColumn* AColumn) override;
  TDBGridColumns* CreateColumns() override;
  bool CanEditShow() override;
  void DrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) override;
  void DrawColumnCell(const TRect& ARect, Integer DataCol, TColumn* Column, TGridDrawState AState) override;
  bool HighlightCell(Integer DataCol, Integer DataRow, const String& Value, TGridDrawState AState) override;
  TColor GetEmptyAreaColor() override;
  Integer GetEdgeHorizontal() const override { return 5; }
  void DrawRowEdge(const TRect& ARect, Integer ARow, bool ALeft, Integer ALineWidth) override;
  TColor GetLineColor() override;
  TColor GetCellColor() override;
  TColor GetFixedLineColor() override;
  TColor GetFixedCellColor() override;
  void GetRowIndicator(Integer ARow, const TRect& ARect, Integer& AIndicator) override;
  void DrawIndicatorImage(const TRect& ARect, Integer AImageCode, TColor AColor, Integer ALeft) override;
  void AfterDrawIndicator(const TRect& ARect) override;
  TColor GetStyledTitleFontColor(TColumn* AColumn) override;
  TColor GetStyledTitleBackColor(TColumn* AColumn) override;
  Integer GetMinTitleRowHeight() override;
  Integer GetMinRowHeight() override;
  void WMContextMenuNCL(TMessage& Message);
  void WMPaintNCL(TMessage& Message);
  void WMNCPaintNCL(TMessage& Message);

  bool fTitleButtons = false;
  bool fRowHighlight = true;
  bool fMultiSelect = false;
  TColumn* fPressedCol = nullptr;
  bool fPressed = false;
  Integer fDrawCellRow = 0;
  bool fLastFindingValueInGridSuccessful = false;
  TNCLCell* fCell = nullptr;
  Integer fNumberMessage = 0;
  bool fIgnoreRestoreHighlightColor = false;
  bool fSuppressIndicatorColumn = false;
};

// The "GridIndicators" image of an indicator character ('$' marked row, '%' marked current
// row); -1 for the characters drawn without a glyph.
Integer NCLIndicatorImage(Char AIndicator, bool AFocused);

void InitializeNCLDBGrid();
void FinalizeNCLDBGrid();
