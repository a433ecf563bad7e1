// The multi-column grid: records shown as rows of one or more lines of cells, the columns of
// a row arranged by a layout chosen per record; its columns, marked rows and data link. The row
// cache and the unit's formatting helpers are the folder's own (uPmMultiGridImpl.h); the typed
// columns have a header of their own (uPmMultiGridTypedColumns.h).
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "appservices/iPmProfiler.h"
#include "backend/iPellam.h"
#include "controls/iDataLinkControl.h"
#include "controls/uDataSetLinks.h"
#include "businessobjects/uDataCol.h"
#include "controls/uPmWaitWin.h"
#include "runtime/iGenericsCustomCollections.h"
#include "runtime/iAppContext.h"
#include "sys/data/DataSource.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/Saturate.h"
#include "sys/vcl/ctl/Controls.h"
#include "sys/vcl/ctl/ExtCtrls.h"

class TPmMultiGrid;
class TPmMultiGridCustomColumn;
class TPmInplaceEdit;
class TPmInfoGridPanel;
class TPmAutoConfirmationMaster;
class TCustomImageList;
class TChangeLink;
class TStrings;
class TList;
class TPmParameters;
class TPmDataItem;
class TPmDataDataSet;
class TPmActiveRow;
class TPmActiveRows;
class TPmMultiGridColors;
struct IPmBookmarkList;

PM_DECLARE_EXCEPTION(EMultiGrid, Exception, u"")
PM_DECLARE_EXCEPTION(EMultiGridNilColumn, EMultiGrid, u"Column must not be nil!")

extern const Char* const rsGridIsNotMultiGrid;   // "Grid is not TPmMultiGrid"
extern const Char* const rsDatasetIsClosed;      // "Dataset is closed"
extern const Char* const rsWrongParameterValue;  // "Nesprávná hodnota parametru"
extern const Char* const rsValueNotAllowed;      // "Tato hodnota není povolena: %s"
extern const Char* const rsNotValidDate;         // "Hodnota "%s" není platné datum"

// The platform messages the grid answers.
inline constexpr UINT MSG_SETREADONLY = 0x2B0E;
inline constexpr UINT MSG_RELEASECACHES = 0x2B0F;
inline constexpr UINT MSG_MULTIGRID_RECREATE = 0x440F;

// Scoped: the grid base has options and states of the same names.
enum class TPmMultiGridOption : uint16_t {
  goHeaders,
  goGap,
  goFixRowLines,
  goFixColLines,
  goRowLines,
  goColLines,
  goAllowDelete,
  goAllowInsert,
  goAllowAppend,
  goAllowEdit,
  goAlwaysShowEditor,
  goAlwaysShowSelection,
  goCancelOnExit,
  goMultiSelect,
  goRepaintAllLines,
  goClearHighlightRowOnLostFocus
};
// Bit n is option n; stored in 16 bits.
using TPmMultiGridOptions = uint16_t;
constexpr TPmMultiGridOptions MGOpt(TPmMultiGridOption o) {
  return static_cast<TPmMultiGridOptions>(1u << static_cast<unsigned>(o));
}
inline constexpr TPmMultiGridOptions kDefaultMultiGridOptions = 1023;

enum class TPmGridState { gsNormal, gsColSizing };
enum TPmGridColumtKind { ckText, ckLookup, ckCombo, ckUser };
enum TPmColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };

using TPmColumnTextEvent = TMethodPtr<void(TPmMultiGridCustomColumn* Sender, String& AText)>;
using TPmColumnEvent = TMethodPtr<void(TPmMultiGridCustomColumn* Sender)>;
using TPmIsValidCharEvent = TMethodPtr<bool(TPmMultiGridCustomColumn* Sender, Char InputChar)>;
using TPmOnCompletionEvent = TMethodPtr<void(TPmMultiGridCustomColumn* Sender, String& AText)>;
using TPmOnAllowUserActionEvent = TMethodPtr<void(TPmMultiGridCustomColumn* Sender, bool& AAllow)>;
using TPmLayoutIndexNeededEvent = TMethodPtr<void(TObject* Sender, Integer& Layout)>;
using TPmCellChangeEvent = TMethodPtr<void(TPmMultiGridCustomColumn* AOldcolumn, TPmMultiGridCustomColumn* ANewColumn)>;
using TPmGetColumnReadOnlyEvent = TMethodPtr<void(TPmMultiGridCustomColumn* Sender, bool& AReadOnly)>;
using TPmSelectFirstColumnEvent = TMethodPtr<void(TObject* Sender, TPmMultiGridCustomColumn*& Column)>;

// Painting: the cell events.
using TPmGetBackgroundColorEvent =
    TMethodPtr<void(TObject* Sender, TPmMultiGridCustomColumn* AColumn, Integer AIndex, bool AMultiSelect,
                    bool ASelectedActiveRow, TColor& ABckColor)>;
using TPmGetCellFontPropsEvent =
    TMethodPtr<void(TObject* Sender, TPmMultiGridCustomColumn*& AActColumn, TFont*& AFont)>;
using TPmGetCellAlignmentEvent = TMethodPtr<void(TObject* Sender, TPmMultiGridCustomColumn*& AActColumn,
                                                 TAlignment& AAlignment, bool& AToUse)>;

// Told after every layout rebuild; the grid does not own its sinks.
class TPmGridEventCustomSink : public TObject {
  PM_CLASS(TPmGridEventCustomSink, TObject)
 public:
  virtual void ColumnLayoutChanged() = 0;
};

// ---------------------------------------------------------------------------------------------
// The data link: every notification becomes a call of a grid operation.

class TPmGridLink : public TPmDataLink {
  PM_CLASS(TPmGridLink, TPmDataLink)
 public:
  explicit TPmGridLink(TPmMultiGrid* AGrid = nullptr);
  TPmMultiGrid* Grid() const { return FGrid; }
  void SetGrid(TPmMultiGrid* AGrid) { FGrid = AGrid; }
  void Modified() { FModified = true; }
  bool IsModified() const { return FModified; }
  bool InUpdateData() const { return FInUpdateData; }
  // Re-reads the record when the edit text changed, else cancels the data set.
  void Reset();

 private:
  void DoActiveChanged(TObject*);
  void DoDataSetChanged(TObject*);
  void DoDataSetScrolled(Integer Distance);
  void DoEditingChanged(TObject*);
  void DoFocusControl(TField** Field);
  void DoRecordChanged(TField* Field);
  void DoUpdateData(TObject*);

  TPmMultiGrid* FGrid = nullptr;
  bool FModified = false;
  bool FInUpdateData = false;
};

// ---------------------------------------------------------------------------------------------
// The columns.

class TPmMultiGridCustomColumn : public TComponent {
  PM_CLASS(TPmMultiGridCustomColumn, TComponent)
 public:
  explicit TPmMultiGridCustomColumn(TComponent* AOwner = nullptr);
  void BeforeDestruction() override;

  // Virtual operations, in their order.
  virtual TAlignment GetAlignment() { return taLeftJustify; }
  virtual void UpdateDataLink();
  virtual void RefreshText();
  virtual void LinkActiveChange(TObject* Sender);
  virtual void LinkUpdateData(TObject* Sender) {}
  virtual void LinkDataChange(TObject* Sender);
  virtual void Change();
  virtual void SetFieldName(const String& Value);
  virtual String GetText();
  virtual String GetDisplayText() { return GetText(); }
  virtual bool IsValidChar(Char InputChar);
  virtual bool CompleteText(String& AText);
  virtual void SetText(const String& Value);
  virtual void EditorExit() {}
  virtual bool IsReadOnlyForObject(IInterface* AObject) { return false; }
  virtual void UserAction();
  virtual void AfterSetInplaceEdit();
  virtual String GetEditMask();
  virtual Integer GetEditLimit();

  TComponent* GetParentComponent() override;
  bool HasParent() override { return FGrid != nullptr; }
  void SetParentComponent(TComponent* AGrid) override;

  void LoadFieldDefaults();
  // Saturated: a column may be as wide or as high as Integer, or lie at its end.
  TRect GetBoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  void SetReadOnlyBackup() { fReadOnlyBackup = true; }
  void SetNoReadOnlyBackup() { fReadOnlyBackup = false; }
  bool GetDesignReadOnly();
  void UpdateReadOnly();
  void RefreshEditor();
  Integer DefaultWidth(TField* AField);

  // Written by the grid's geometry.
  void SetTop(Integer Value) {
    if (FTop != Value) FTop = Value;
  }
  Integer Top() const { return FTop; }
  Integer Left() const { return FLeft; }

  // Properties.
  TPmColumnButtonStyle ButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TPmColumnButtonStyle Value) { FButtonStyle = Value; }
  String Caption();
  void SetCaption(const String& Value);
  const String& Hint() const { return fHint; }
  void SetHint(const String& Value);
  Integer Width() const { return FWidth; }
  void SetWidth(Integer Value);
  Integer Height();
  Integer StoredHeight() const { return FHeight; }
  void SetHeight(Integer Value);
  Integer Layout() const { return FLayout; }
  void SetLayout(Integer Value);
  Integer Line() const { return FLine; }
  void SetLine(Integer Value);
  Integer Order() const { return FOrder; }
  void SetOrder(Integer Value);
  bool Elastic() const { return FElastic; }
  void SetElastic(bool Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  const String& FieldName() const { return FFieldName; }
  TPmGridColumtKind Kind() const { return FKind; }
  void SetKind(TPmGridColumtKind Value);
  bool ReadOnly();
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  TStrings* PickList();
  void SetPickList(TStrings* Value);
  bool HasPickList() const { return FPickList != nullptr; }
  bool Complete() const { return FComplete; }
  void SetComplete(bool Value) { FComplete = Value; }
  Cardinal DropDownRows() const { return FDropDownRows; }
  void SetDropDownRows(Cardinal Value) { FDropDownRows = Value; }
  TAlignment Alignment() { return GetAlignment(); }
  String Text() { return GetText(); }
  String DisplayText() { return GetDisplayText(); }
  TField* Field() const;
  TPmMultiGrid* Grid() const { return FGrid; }
  Integer MaxTextWidth() const { return fMaxTextWidth; }
  void SetMaxTextWidth(Integer Value) { fMaxTextWidth = Value; }
  Integer SaveWidth() const { return FSaveWidth; }
  TPmFieldDataLink* ColumnLink() const { return FColumnLink; }
  const TFormatSettings& FormatSettings() const { return fFS; }
  // Only the geometry writes these, without notification.
  void SetElasticQuiet(bool Value) { FElastic = Value; }
  void SetWidthQuiet(Integer Value) { FWidth = Value; }
  void SetLeftQuiet(Integer Value) { FLeft = Value; }

  TPmColumnTextEvent OnGetTextEvent, OnSetTextEvent;
  TPmColumnEvent OnUserActionEvent, OnHeaderClick, OnChangeEvent, OnDataChangeEvent;
  TPmIsValidCharEvent IsValidCharEvent;
  TPmOnCompletionEvent OnCompletionEvent;
  TNotifyEvent OnRefreshColumnText;
  TPmOnAllowUserActionEvent OnAllowUserAction;

  // Forwarders to the component services of the control layer.
  bool IsDBAware(TDataLink* ADataLink);
  void DBAwareSetReadOnly(TDataLink* ADataLink, bool AValue);
  void DBAwareSetReadOnlyRegardCL(TDataLink* ADataLink, bool AValue);
  bool DBAwareGetReadOnly(TDataLink* ADataLink, bool AComponentValue);
  bool DBAwareGetEnabled(TDataLink* ADataLink);
  void DBAwareSetEnabled(TDataLink* ADataLink, bool AValue);
  bool DfmStoreProperty(TDataLink* ADataLink, const String& APropValue);
  bool DfmImprintNameToProperty(TDataLink* ADataLink, const String& APropValue);
  IPtr<IPmApplicationContext> OwnerAppContext();
  void HackGetChildren(const TGetChildProc& Proc, TComponent* Root);
  void HackSetDesigning(bool Value, bool SetChildren);
  bool DataProtectionAccessible(TDataLink* ADataLink);
  bool DataProtectionAccessible(TDataSet* ADataset, const String& AFieldName, const String& AObjectLinkField);
  bool DataProtectionAccessible(TDataSet* ADataset, TField* AField);

 protected:
  void Loaded() override;
  // The grid rebuilds when a property that shapes its layouts changes.
  void Notify();
  // The conversion error: the message box captioned with the field, then a silent abort.
  [[noreturn]] void RefuseText(const String& AFormat, const String& AText, TField* AField);

 private:
  void DoLinkDataChange(TObject* Sender) { LinkDataChange(Sender); }
  void DoLinkUpdateData(TObject* Sender) { LinkUpdateData(Sender); }
  void DoLinkActiveChange(TObject* Sender) { LinkActiveChange(Sender); }

  TPmMultiGrid* FGrid = nullptr;
  Integer FTop = 0, FLeft = 0;
  bool FVisible = true;
  String FCaption;
  TStrings* FPickList = nullptr;
  Integer FSaveWidth = 0;
  Integer FWidth = 100, FHeight = 19;
  Integer FLayout = 0, FLine = 0, FOrder = 0;
  bool FReadOnly = false;
  bool FElastic = false;
  String FFieldName;
  TPmGridColumtKind FKind = ckText;
  TPmFieldDataLink* FColumnLink = nullptr;
  Cardinal FDropDownRows = 7;
  TPmColumnButtonStyle FButtonStyle = cbsAuto;
  bool FComplete = false;
  bool fReadOnlyBackup = false;
  bool FAutoSize = false;
  Integer fMaxTextWidth = 0;
  String fHint;
  TFormatSettings fFS;
};

// The plain text column designers place; its alignment follows the field.
class TPmMultiGridColumn : public TPmMultiGridCustomColumn {
  PM_CLASS(TPmMultiGridColumn, TPmMultiGridCustomColumn)
 public:
  using TPmMultiGridCustomColumn::TPmMultiGridCustomColumn;
  TAlignment GetAlignment() override;
};

// ---------------------------------------------------------------------------------------------
// The grid.

// editor: the decimals a float cell takes while typing, and the bounds of a typed number.
using TPmGetCellDecimalPlacesEvent =
    TMethodPtr<void(TObject* Sender, TPmMultiGridCustomColumn*& AColumn, Integer& ADecimals)>;
using TPmGetBoundaryValuesEvent =
    TMethodPtr<void(TObject* Sender, TPmMultiGridCustomColumn*& AColumn, double& AMin, double& AMax)>;
class TPopupMenu;

class TPmMultiGrid : public TImplements<TCustomControl, IPmDataLinkControl> {
  PM_CLASS(TPmMultiGrid, TImplements<TCustomControl, IPmDataLinkControl>)
 public:
  using IPmColumnList = std::vector<TPmMultiGridCustomColumn*>;
  // By layout number; a number up to the highest without an entry is a layout without
  // columns. Numbers may lie anywhere in Integer: only those in use take room.
  using IPmLayoutList = std::map<Integer, IPmColumnList>;
  using IPmSinkList = std::vector<TPmGridEventCustomSink*>;
  // Layout, then Line, then Order, ascending.
  struct TPmColumnComparer {
    static Integer Compare(const TPmMultiGridCustomColumn* A, const TPmMultiGridCustomColumn* B);
  };

  // The marked rows: data-set bookmarks in a sorted array.
  class TPmBookmarkList : public TObject {
    PM_CLASS(TPmBookmarkList, TObject)
   public:
    explicit TPmBookmarkList(TPmMultiGrid* AGrid) : FGrid(AGrid) {}
    void BeforeDestruction() override;
    virtual void Clear();
    bool Find(const TBookmark& Item, Integer& Index);
    Integer IndexOf(const TBookmark& Item);
    void AddItem(const TBookmark& Item);
    void DeleteItem(const TBookmark& Item);
    void InvertItem(const TBookmark& Item);
    const TBookmark& GetItem(Integer Index) const;
    void Delete();
    bool Refresh();
    Integer Count() const { return static_cast<Integer>(FList.size()); }
    bool CurrentRowSelected();
    void SetCurrentRowSelected(bool Value);
    void SetLinkActive(bool Value);
    bool LinkActive() const { return FLinkActive; }

   private:
    TBookmark CurrentRow();
    bool OrdersByWord(TDataSet* AData);
    void InsertAt(Integer Index, const TBookmark& Item);
    void RemoveAt(Integer Index);
    void ResetCache() {
      FCacheValid = false;
      FCacheIndex = -1;
    }

    std::vector<TBookmark> FList;
    TPmMultiGrid* FGrid;
    // The last search: its bookmark (by value; a copy stands for the shared reference),
    // the index found and whether it was there.
    TBookmark FCache;
    bool FCacheValid = false;
    Integer FCacheIndex = -1;
    bool FCacheFind = false;
    bool FLinkActive = false;
    // Whether the data set's class orders its bookmarks as 64-bit words, for the class last asked.
    const void* FWordOrderClass = nullptr;
    bool FWordOrder = false;
  };

  explicit TPmMultiGrid(TComponent* AOwner = nullptr);
  void BeforeDestruction() override;

  // IPmDataLinkControl
  bool IsDataLinkBound() override { return true; }
  bool GetDataLinkEnabled() override { return FGridLink->GetEnabled(); }
  void SetDataLinkEnabled(bool Value) override { FGridLink->SetEnabled(Value); }

  // --- Columns ---
  void AddColumn(TPmMultiGridCustomColumn* AColumn);
  void InsertColumn(TPmMultiGridCustomColumn* AColumn);
  void IncrementOrders(Integer ALayout, Integer ALine, Integer AFrom);
  void RemoveColumn(TPmMultiGridCustomColumn* AColumn);
  void ClearColums();
  TPmMultiGridCustomColumn* GetColumn(Integer Index) const { return FColumns.at(static_cast<size_t>(Index)); }
  Integer ColumnCount() const { return static_cast<Integer>(FColumns.size()); }
  TPmMultiGridCustomColumn* ColumnByName(const String& AColumnName) const;
  static void RelocateColumns(const std::vector<TPmMultiGridCustomColumn*>& AColumns, Integer ANewLine,
                              Integer ANewOrder, Integer ANewWidth, bool ANewReadonly, bool ANewElastic);
  void BeginLayout() { ++FLayoutSupressCount; }
  void EndLayout();
  // Nil out of range.
  const IPmColumnList* GetLayouts(Integer Index) const;
  Integer LayoutCount() const { return FLayouts.empty() ? 0 : SatAdd(FLayouts.rbegin()->first, 1); }
  void RegisterColumn(TPmMultiGridCustomColumn* AColumn);
  void UnregisterColumn(TPmMultiGridCustomColumn* AColumn);
  void ColumnChanged(TPmMultiGridCustomColumn* AColumn);
  void AttachColumn(TPmMultiGridCustomColumn* AColumn);
  void DetachColumn(TPmMultiGridCustomColumn* AColumn);
  const IPmColumnList& HiddenColumns() const { return fHiddenColumns; }
  Integer MaxLine() const;
  bool HasSeveralLines() const { return MaxLine() > 0; }
  void AddSink(TPmGridEventCustomSink* ASink) { fSinks.push_back(ASink); }
  void RemoveSink(TPmGridEventCustomSink* ASink);
  // Fires OnGetColumnReadOnly with False beforehand.
  bool GetColumnReadOnly(TPmMultiGridCustomColumn* AColumn);

  // --- Layouts and geometry ---
  void UpdateLayouts();
  void UpdateGeometry();
  Integer RowWidth();
  Integer RowRight();
  Integer RowHeight() const { return FRowHeight; }
  void SetRowHeight(Integer Value);
  Integer DefaultRowHeight() const;
  // 17 in the compact row-height mode 1, else 22 (before scaling).
  static Integer DefaultRowHeightForMode(Byte AMode) { return AMode == 1 ? 17 : 22; }
  Integer DefaultTextHeight();
  // Runs the measurement on the grid's canvas in the grid's font, on the screen's device context.
  Integer MeasureWithFont(const std::function<Integer(TCanvas*)>& AMeasure);
  static constexpr Integer EdgeLeft() { return 10; }
  static constexpr Integer EdgeRight() { return 10; }
  Integer DisplayRow(Integer ARow) const { return HasOption(TPmMultiGridOption::goHeaders) ? ARow + 1 : ARow; }
  TRect RowRect(Integer ADisplayRow);
  TRect RowCellsRect(Integer ADisplayRow);
  TRect RowFullRect(Integer ADisplayRow);
  // Left offset of the cells from the row's left edge (gap and row image).
  Integer CellsOffset() const;
  // Where a row's cells begin in the client: EdgeLeft() + CellsOffset().
  Integer CellsLeft() const;
  void UpdateRowCount();
  Integer RowCount() const { return FRowCount; }
  Integer DataRowCount() const { return FDataRowCount; }
  void SetDataRowCount(Integer Value);
  Integer RowIndex() const { return FRowIndex; }
  TPmActiveRows* ActiveRows() const { return FActiveRows; }

  // --- Properties ---
  TPmMultiGridOptions Options() const { return FOptions; }
  void SetOptions(TPmMultiGridOptions Value);
  bool HasOption(TPmMultiGridOption o) const { return (FOptions & MGOpt(o)) != 0; }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value);
  Integer GapSize() const { return HasOption(TPmMultiGridOption::goGap) ? FGapSize : 0; }
  void SetGapSize(Integer Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  Integer DefaultLayout() const { return FDefaultLayout; }
  void SetDefaultLayout(Integer Value);
  TCustomImageList* Images() const { return fImages; }
  void SetImages(TCustomImageList* Value);
  const String& ImageFieldName() const { return fImageFieldName; }
  void SetImageFieldName(const String& Value);
  TPmInfoGridPanel* InfoGridPanel() const { return fInfoGridPanel; }
  void SetInfoGridPanel(TPmInfoGridPanel* Value);
  Integer VisibleLine() const { return fVisibleLine; }
  void SetVisibleLine(Integer Value);
  bool MultiSelect() const { return HasOption(TPmMultiGridOption::goMultiSelect); }
  bool EditMode() const { return FEditMode; }
  void SetEditMode(bool Value);
  TPmInplaceEdit* InplaceEdit() const { return FInplaceEdit; }
  String InplaceEditText() const;
  void SetInplaceEditText(const String&) {}
  TPmMultiGridCustomColumn* SelectedColumn() const { return FSelectedColumn; }
  Integer InplaceCol() const { return FInplaceCol; }
  Integer InplaceRow() const { return FInplaceRow; }
  Integer ActiveLayout();
  bool LastFindingValueInGridSuccessful() const { return fLastFindingValueInGridSuccessful; }
  const String& DefaultSetting() const { return fDefaultSetting; }
  void RestoreFromDefaultSetting();
  void ClearMaxTextWidths();
  bool IsGridFocused();
  // Picks the first column of the row (the handler may choose).
  void SetFirstColumn();
  bool IsDestroying() const { return (ComponentState() & csDestroying) != 0; }
  bool IsLoading() const { return (ComponentState() & csLoading) != 0; }
  bool IsDesigning() const { return (ComponentState() & csDesigning) != 0; }

  // --- Data ---
  TDataSource* DataSource() const { return FGridLink ? FGridLink->DataSource() : nullptr; }
  void SetDataSource(TDataSource* Value);
  TPmGridLink* DataLink() const { return FGridLink; }
  TPmBookmarkList* SelectedRows() const { return FBookmarks; }
  void FinalizeColumns();
  // Data-link reactions.
  void LinkActive();
  void DataChanged();
  void ScrollRows(Integer Distance);
  void ActiveRecordChanged();
  void SetRowIndex(Integer R);
  void EditingChanged();
  void FocusControl(TField** Field);
  void RecordChanged(TField* Field);
  void UpdateData();
  void UpdateScrollBar();
  void ReleaseRowBitmaps();

  // --- Repainting ---
  void RepaintGrid();
  void InvalidateRow(Integer ADisplayRow);
  void InvalidateCurrentRow();

  // --- Profiling ---
  IPtr<IPmProfiler> GetProfiler();
  void ProfilerEnter(const String& AMethodName);
  void ProfilerExit(const String& AMethodName);

  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  void SetParent(TWinControl* AParent) override;
  void Invalidate() override;

  TNotifyEvent OnLayoutsChange, OnLayoutsChanged, OnAfterDelete;
  TPmCellChangeEvent OnCellChange;
  TPmLayoutIndexNeededEvent OnLayoutIndexNeeded;
  TPmGetColumnReadOnlyEvent OnGetColumnReadOnly;
  TPmSelectFirstColumnEvent OnSelectFirstColumn;

  // --- Painting ---
  // The colour scheme (the folder's own header has it).
  using TPmMultiGridColors = ::TPmMultiGridColors;
  // The "GridIndicators" image of a data row in the custom style; -1 for none.
  static Integer IndicatorImage(bool AInserting, bool ACurrent, bool ASelected, bool AFocused);
  void RepaintCurrentRow();
  void RepaintSelectedRows();
  void RepaintRow(Integer ARow);
  void GetRowColors(Integer ARow, bool AHeader, TColor& ABrush, TColor& APen, TColor& AFont, bool AForcedRO,
                    bool AIsGap);
  TColor FocusFrameColor();
  TColor HeaderFontColor(bool AHot);
  // The part of the window the running (or last) paint pass draws.
  const TRect& PaintRect() const { return FPaintRect; }
  // The canvas the pass draws on the window with (bound only during a pass).
  TCanvas* GridCanvas() const { return FCanvas; }
  TPmGetBackgroundColorEvent OnGetBackgroundCellColor, OnGetBackgroundColor;
  TPmGetCellFontPropsEvent OnGetCellFontProps;
  TPmGetCellAlignmentEvent OnGetCellAlignment;

  // --- Selection ---
  enum TPmHowToSelectCommonDataSet { hsAll, hsInverse };
  void BeginSelectedRowsChange() { ++fBeginEndSelectedRowsChangeCounter; }
  void EndSelectedRowsChange();
  void DoSelectedRowsChange() {}
  bool IsRowSelected(Integer ARow);
  bool CurrentRecordSelected();
  bool IsDataDataSet();
  void SelectAll();
  void UnselectAll();
  void InvertSelectedRows();
  Integer SelectRows(TPmParameters* AParams);
  Integer SelectRows(const String& ARows);
  Integer SelectRowsInCommonDataSet(TPmHowToSelectCommonDataSet AHow, TPmParameters* AParams);
  Integer UnSelectRows(TPmParameters* AParams);
  TPmDataItem* GetSelectedDataItem(Integer Index);
  void FillListFromSelectedRows(const IPtr<IPmDataItemList>& AList, bool AUseRowSelect);
  void FillListFromSelectedRows(TList* AList, bool AUseRowSelect);
  void FillListFromSelectedRows(TStrings* AList, bool AUseRowSelect);
  void FillListFromSelectedRows(const IPtr<IPmBookmarkList>& AList, bool AUseRowSelect);
  void FillSortedListFromSelectedRows(const IPtr<IPmDataItemList>& AList);
  void FillSortedListFromSelectedRows(TList* AList);
  void FillStringsFromSelectedRows(TStrings* AList);
  void FillSortedStringsFromSelectedRows(TStrings* AList);
  void SaveSelectedRowsToClipboard();
  String GetTitleForClipboard(IPmColumnList& AColumns);
  void DoDelete();
  virtual void DoAfterDelete();
  // Marking while moving; the keyboard calls these.
  void MoveAndMark(bool AToggle, Integer ADelta, Byte AMode, bool AExtend, TShiftState AShift);
  void UpdateSelectionAfterMove() { MoveAndMark(false, 0, 0, false, 0); }
  bool CanModifyData();
  void UpdateInfoPanel();
  // Answers the delete questions of a mass delete through the confirmation master.
  void DeleteValidateHandler(TPmDataDataSet* ADataSet, String& AMsg, bool& APerform);
  // The grid's context for the copy permission; without one there is no user to ask.
  TPmOnGetContextEvent OnGetContext;

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void WndProc(TMessage& Message) override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Paint() override {}
  // Painting: the whole pass; the inherited Paint is not called.
  void PaintWindow(HDC DC) override;
  // The current cell is left; the remembered column goes too when AForget.
  void LeaveCell(bool AForget);
  void ResetCurrentCell();
  void UpdateBufferCount();
  void UpdateDataRowCount();
  void ClearLayouts();

 private:
  friend class TPmActiveRow;
  void ImagesChanged(TObject*) { RepaintGrid(); }
  void Hide(TPmMultiGridCustomColumn* AColumn);
  // The row image strip (width + 3) when images and their field are both set.
  Integer ImageStrip() const;
  Integer CurrentRecordCount() const;

  IPmSinkList fSinks;
  Integer FDefaultLayout = 0;
  bool FReadOnly = false;
  TPmInplaceEdit* FInplaceEdit = nullptr;
  Integer FLayoutSupressCount = 0;
  TPmGridLink* FGridLink = nullptr;
  TPmMultiGridOptions FOptions = kDefaultMultiGridOptions;
  TBorderStyle FBorderStyle = bsNone;
  bool FCtl3D = true;
  Integer FDataRowCount = 1;
  Integer FRowCount = 0;
  Integer FRowHeight = 0;
  Integer FRowIndex = -1;
  Integer FGapSize = 12;
  IPmLayoutList FLayouts;
  TPmActiveRows* FActiveRows = nullptr;
  TCanvas* FCanvas = nullptr;
  Integer FInplaceCol = -1, FInplaceRow = -1;
  Integer FWrapFlag = 0;
  bool FEditTextModified = false;
  String FEditText;
  bool FCanEditModify = true, FInserting = false, FEditMode = false, FRecordChanged = false;
  IPmColumnList FColumns;
  TPmMultiGridCustomColumn* FLastSelectedColumn = nullptr;
  TPmMultiGridCustomColumn* FSelectedColumn = nullptr;
  Integer fOldRecordCount = 0;
  TCustomImageList* fImages = nullptr;
  TChangeLink* fImageChangeLink = nullptr;
  String fImageFieldName;
  TPmBookmarkList* FBookmarks = nullptr;
  TPmInfoGridPanel* fInfoGridPanel = nullptr;
  Integer fVisibleLine = -1;
  IPmColumnList fHiddenColumns;
  Integer fHideLinesAfterEdit = -1;
  bool fEnableCalculateRowCount = true;
  bool fLastFindingValueInGridSuccessful = false;
  String fDefaultSetting;
  TPmAutoConfirmationMaster* fDeleteAutoConfirmation = nullptr;
  Integer fDefaultTextHeightByFont = 0;
  IPtr<IPmProfiler> fProfiler;

  // Painting.
  TRect FPaintRect;
  void PaintDataRow(HDC DC, Integer I);
  void PaintHeaderRow(HDC DC);
  void RenderRow(Integer ARow, bool AHeader, bool AIsCurrent);
  void RenderCell(TCanvas* K, TPmMultiGridCustomColumn* AColumn, Integer ARow, bool AMarked, const TRect& ARect,
                  bool AIsCurrent);
  void RenderHeaderCell(TCanvas* K, TPmMultiGridCustomColumn* AColumn, bool AFirst, const TRect& ARowArea,
                        const TRect& ARect);
  void DrawEdgeLineSegments(const TRect& H, Integer ARow, bool ABottomOnly);
  void DrawFocusFrame();
  void PaintGapCell(HDC DC, Integer D);
  void DrawGapCell(TRect R, Integer D, bool AMarked);
  void DrawFixedCell(TRect R, Integer D);
  void PaintImageCell(HDC DC, Integer D);
  void ApplyAutoSizeWidths();

  // Selection.
  Integer MarkByIDs(const std::vector<String>* AIDs, bool AUnmark);
  void DeleteMarked();
  void DeleteCurrent();
  Integer fBeginEndSelectedRowsChangeCounter = 0;
  Integer fSelectedRowsChangeCounter = 0;
  Integer fAnchorRecNo = 0;
  TBookmark fAnchorBookmark;
  bool fLastSelection = false;
  TShiftState fLastShift = 0;
  TGUID fDeleteDlgIdent{};
  bool fCancelDeleteSelected = false;
  String fActualConfirmationObjectName;

  // --- keyboard, mouse and in-place editor ---
 public:
  // The current column, resolved (nil when the row has none).
  TPmMultiGridCustomColumn* ActualColumn();
  void SetSelectedColumn(TPmMultiGridCustomColumn* Value);
  bool CanEdit();
  bool CanEditGrid();
  // The first editable cell from AFrom in the direction; AWrap 1 or -1 when none is left.
  Integer FindEditableColumn(bool AForward, Integer AFrom, Integer& AWrap);
  void UpdateEditor();
  void ShowEditor();
  void HideEditor();
  void CloseEditor();
  void ResetCell();
  void StartEditWithChar(Char Ch);
  void AcceptRollText();
  virtual bool CanEditModify();
  virtual bool CanEditAcceptKey(Char Key);
  virtual void SetEditText(TPmMultiGridCustomColumn* AColumn, const String& AText);
  virtual void EditButtonClick();
  String GetEditText();
  void UpdateText();
  void FindValueInGrid();
  void DoGridAction(Integer ACode);
  void MoveToCell(bool AForward);
  bool TabLeavesGrid(TShiftState AShift);
  void MoveRows(Integer ADelta, bool AScrolling = false);
  void ClickRow(Integer I);
  // Ctrl+Space: one line when all show, else all.
  void ToggleVisibleLine();
  void PopupVisibleLineMenu(TPoint AClient);
  TPopupMenu* VisibleLinePopupMenu() const { return fVisibleLinePopupMenu; }
  bool VisibleLineButtonShown();
  TRect VisibleLineButtonRect();
  // Enters column sizing when the point is on a column's right edge in the header (AApply).
  bool SizingHitTest(Integer X, Integer Y, bool AApply = true);
  void SizeColumn(TPmMultiGridCustomColumn* C, Integer AWidth, bool ASameLayoutOnly);
  TPmGridState GridState() const { return fGridState; }
  bool EnsureFocus();
  void ApplyImeSettings();
  // The pending edit the editor shares with the grid.
  const String& PendingEditText() const { return FEditText; }
  bool EditTextModified() const { return FEditTextModified; }
  void SetEditTextModified(bool Value) { FEditTextModified = Value; }
  void SetPendingEditText(const String& Value) { FEditText = Value; }
  bool SuspendedEditMode() const { return FSuspendedEditMode; }
  void SetSuspendedEditMode(bool Value) { FSuspendedEditMode = Value; }
  bool InplaceEditUpdating() const { return fInPlaceEditUpdating; }
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override { inherited::KeyUp(Key, Shift); }
  void KeyPress(Char& Key) override;
  void DblClick() override {
    if (!fInheritedDblClick) inherited::DblClick();
  }
  static void RegisterInputMessages();

  TPmGetCellDecimalPlacesEvent OnGetCellDecimalPlaces;
  TPmGetBoundaryValuesEvent OnGetBoundaryValues;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  void WMLButtonDown(TMessage& Message);
  void WMLButtonUp(TMessage& Message);
  void WMLButtonDblClk(TMessage& Message);
  void WMScroll(TMessage& Message);
  void WMSetFocus(TMessage& Message);
  void WMKillFocus(TMessage& Message);
  void WMGetDlgCode(TMessage& Message);
  void CMChildKey(TMessage& Message);
  void WMImeStartComposition(TMessage& Message);
  void WMSetCursor(TMessage& Message);
  void WMNCHitTest(TMessage& Message);
  void WMChar(TMessage& Message);
  void WMCommand(TMessage& Message);
  void CMExit(TMessage& Message);
  void WMMouseMoveHint(TMessage& Message);
  void WMCancelMode(TMessage& Message);
  void WMCaptureChanged(TMessage& Message);
  void CMCancelMode(TMessage& Message);

 private:
  // The marking of rows after a move, and the marking actions of the key table.
  void AfterMove();
  void SelectionAction(Integer ACode);
  void VisibleLineItemClick(TObject* Sender);
  void SwitchHintsOff();
  void ShowHintText(const String& AText, TMessage& Message);
  // The width the sizing column takes with the mouse at X.
  Integer SizingWidth(Integer X) const;
  // Ends a column sizing where it stands, as a release does after its last step.
  void EndColumnSizing();
  // Drops every reference the grid keeps to a column that leaves it.
  void ForgetColumn(TPmMultiGridCustomColumn* AColumn);
  bool FSuspendedEditMode = false;
  bool FClicking = false;
  bool fInPlaceEditUpdating = false;
  bool fInheritedDblClick = false;
  // The left button's release runs; the capture it gives back ends no sizing.
  bool fReleasingButton = false;
  TPmGridState fGridState = TPmGridState::gsNormal;
  TPmMultiGridCustomColumn* fSizingColumn = nullptr;
  Integer fSizingPos = 0, fOriginalSize = 0;
  TPoint fHitTest{0, 0};
  bool fVisibleLineClick = false;
  TPopupMenu* fVisibleLinePopupMenu = nullptr;
  TPmMultiGridCustomColumn* fHintColumn = nullptr;
  // Re-entry guards, one set per grid.
  bool fSizingColumnRunning = false;
  Integer fVScrollCount = 0;
  String FOriginalImeName;
  Integer FOriginalImeMode = 0;
  NativeUInt FOriginalKbLayout = 0;
  bool FNeedRestoreImeName = false;
};

// ---------------------------------------------------------------------------------------------
// The unit's helpers.

// "name=width;" for each column of the list, then of the hidden columns; elastic ones left out.
String GetColumnWidthsText(TPmMultiGrid* Grid);
// Applies such a text to the column list; entries that do not fit are skipped.
void SetColumnWidthsText(TPmMultiGrid* Grid, const String& AText);
// The widest a stored width is taken, in 96-DPI units: wider than any screen, and small
// enough that the sums of a row's widths stay far from the integers' end.
constexpr Integer MaxStoredColumnWidth = 8192;

// Selection: whether the grid's user may copy its list; refused, ADeniedPath names the
// operation for the message. The default asks the security of the grid's context.
using TPmMultiGridCopyPermissionFunc = bool (*)(TPmMultiGrid* AGrid, String& ADeniedPath);
void SetMultiGridCopyPermissionFunc(TPmMultiGridCopyPermissionFunc AFunc);

void InitializeuPmMultiGrid();
void FinalizeuPmMultiGrid();
