// The data-aware grid: the records of a data set as rows, its fields (or columns the user
// defined) as columns. The data set scrolls, not the grid: the grid holds no more rows than
// the data link's window, and reads a row by pointing the link's active record at it.
#pragma once

#include <vector>

#include "grids/uVclGrids.h"
#include "runtime/iGenericsCollections.h"
#include "sys/data/DataSource.h"
#include "sys/system/MessageMap.h"
#include "sys/system/Saturate.h"
#include "sys/vcl/ctl/DBCtrls.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/gfx/ImgList.h"

class TNVclCustomDBGrid;
class TColumn;

// Shown although the limit is 2^28 - 1 columns; the text is the system's own.
extern const Char* const STooManyColumns;  // "Grid requested to display more than 256 columns"
constexpr Integer kMaxMapSize = 268435455;
constexpr UINT CM_DEFERLAYOUT = 1124;      // WM_USER + 100

// --- Options ---

enum TDBGridOption {
  dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
  dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect, dgTitleClick,
  dgTitleHotTrack, dgDisableColumnEditing, dgDisableSorting
};
using TDBGridOptions = uint32_t;  // bit = the option's ordinal, three bytes used
constexpr TDBGridOptions DBGridOpt(TDBGridOption o) { return 1u << o; }
constexpr TDBGridOptions kDefaultDBGridOptions = 27901;
// The base grid's options for a set of data-grid options (the grid's own fixed ones included).
TGridOptions DBGridOptionsToGridOptions(TDBGridOptions Value);
// Row select takes editing and the always-shown editor away.
TDBGridOptions NormalizeDBGridOptions(TDBGridOptions Value);

// --- Columns ---

enum TColumnValue {
  cvColor, cvWidth, cvFont, cvAlignment, cvReadOnly, cvTitleColor, cvTitleCaption, cvTitleAlignment, cvTitleFont,
  cvImeMode, cvImeName
};
using TColumnValues = uint16_t;
constexpr TColumnValues CV(TColumnValue v) { return static_cast<TColumnValues>(1u << v); }
enum TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };
enum TDBGridColumnsState { csDefault, csCustomized };
enum TImeMode { imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata, imChinese,
                imSHanguel, imHanguel };

class TColumnTitle : public TPersistent {
  PM_CLASS(TColumnTitle, TPersistent)
 public:
  explicit TColumnTitle(TColumn* Column = nullptr);
  ~TColumnTitle() override;
  void Assign(TPersistent* Source) override;
  TColumn* Column() const { return FColumn; }
  TAlignment DefaultAlignment() const { return taLeftJustify; }
  TColor DefaultColor() const;
  TFont* DefaultFont() const;
  String DefaultCaption() const;
  virtual void RestoreDefaults();
  TAlignment Alignment() const;
  void SetAlignment(TAlignment Value);
  TColor Color() const;
  void SetColor(TColor Value);
  String Caption() const;
  virtual void SetCaption(const String& Value);
  TFont* Font();
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  bool IsAlignmentStored() const;
  bool IsColorStored() const;
  bool IsCaptionStored() const;
  bool IsFontStored() const;
  void RefreshDefaultFont();
  bool FIsFontScaled = false;

 private:
  friend class TColumn;
  friend class TDBGridColumns;
  friend class TNVclCustomDBGrid;
  void FontChanged(TObject*);
  TColumn* FColumn;
  String FCaption;
  TFont* FFont;
  TColor FColor = clNone;
  TAlignment FAlignment = taLeftJustify;
};

class TDBGridColumns;

class TColumn : public TCollectionItem {
  PM_CLASS(TColumn, TCollectionItem)
 public:
  TColumn();
  ~TColumn() override;
  void Assign(TPersistent* Source) override;
  String DisplayName() const override;
  void SetIndex(Integer Value) override;

  TNVclCustomDBGrid* Grid() const;
  TColumnValues AssignedValues() const { return FAssignedValues; }
  TAlignment DefaultAlignment() const;
  TColor DefaultColor() const;
  TFont* DefaultFont() const;
  TImeMode DefaultImeMode() const;
  String DefaultImeName() const;
  bool DefaultReadOnly() const;
  Integer DefaultWidth() const;
  Integer Depth() const;
  virtual void RestoreDefaults();
  bool Stored() const { return FStored; }

  TField* Field();
  virtual void SetField(TField* Value);
  const String& FieldName() const { return FFieldName; }
  void SetFieldName(const String& Value);
  TColumn* ParentColumn();
  bool Expandable();
  bool Expanded();
  void SetExpanded(bool Value);
  bool Visible();
  void SetVisible(bool Value);
  bool Showing();
  Integer Width();
  virtual void SetWidth(Integer Value);
  Integer RealWidth();
  TAlignment Alignment();
  virtual void SetAlignment(TAlignment Value);
  TColor Color() const;
  void SetColor(TColor Value);
  TFont* Font();
  void SetFont(TFont* Value);
  bool ReadOnly();
  virtual void SetReadOnly(bool Value);
  TImeMode ImeMode() const;
  virtual void SetImeMode(TImeMode Value);
  String ImeName() const;
  virtual void SetImeName(const String& Value);
  TStrings* PickList();
  void SetPickList(TStrings* Value);
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value);
  Integer DropDownRows() const { return FDropDownRows; }
  void SetDropDownRows(Integer Value) { FDropDownRows = Value; }
  TColumnButtonStyle ButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TColumnButtonStyle Value);
  TColumnTitle* Title() const { return FTitle; }
  void SetTitle(TColumnTitle* Value) { FTitle->Assign(Value); }

  bool IsAlignmentStored();
  bool IsColorStored() const;
  bool IsFontStored() const;
  bool IsImeModeStored() const;
  bool IsImeNameStored() const;
  bool IsReadOnlyStored();
  bool IsWidthStored();
  void RefreshDefaultFont();
  bool FIsFontScaled = false;

 protected:
  virtual TColumnTitle* CreateTitle();
  void ReportChanged(bool AllItems) { Changed(AllItems); }

 private:
  friend class TColumnTitle;
  friend class TDBGridColumns;
  friend class TNVclCustomDBGrid;
  void FontChanged(TObject*);
  TField* FField = nullptr;
  String FFieldName;
  TColor FColor = clNone;
  Integer FWidth = 0;
  TColumnTitle* FTitle = nullptr;
  TFont* FFont;
  TImeMode FImeMode = imDontCare;
  String FImeName;
  TStrings* FPickList = nullptr;
  TPopupMenu* FPopupMenu = nullptr;
  Integer FDropDownRows = 7;
  TColumnButtonStyle FButtonStyle = cbsAuto;
  TAlignment FAlignment = taLeftJustify;
  bool FReadonly = false;
  TColumnValues FAssignedValues = 0;
  bool FVisible = true;
  bool FExpanded = true;
  bool FStored = true;
};

class TDBGridColumns : public TCollection {
  PM_CLASS(TDBGridColumns, TCollection)
 public:
  explicit TDBGridColumns(TNVclCustomDBGrid* Grid = nullptr, TClass ColumnClass = TColumn::StaticClass());
  TColumn* Add();
  TColumn* operator[](Integer Index) const { return Items(Index); }
  TColumn* Items(Integer Index) const { return static_cast<TColumn*>(TCollection::Items(Index)); }
  void SetItems(Integer Index, TColumn* Value) { Items(Index)->Assign(Value); }
  TNVclCustomDBGrid* Grid() const { return FGrid; }
  TDBGridColumnsState State() const;
  void SetState(TDBGridColumnsState Value);
  void RebuildColumns();
  void RestoreDefaults();
  // The collection in our own binary layout (see the .cpp). A truncated or forged stream
  // raises the stream's read error and leaves the columns as they were.
  void SaveToStream(TStream* S);
  void LoadFromStream(TStream* S);
  void SaveToFile(const String& FileName);
  void LoadFromFile(const String& FileName);

 protected:
  TPersistent* GetOwner() override;
  void Update(TCollectionItem* Item) override;
  // Every column leaving the collection (freed, cleared, rebuilt) passes here.
  void Notify(TCollectionItem* Item, Classes::TCollectionNotification Action) override;

 private:
  friend class TNVclCustomDBGrid;
  TColumn* InternalAdd();
  TNVclCustomDBGrid* FGrid;
};

// A throw-away holder that lets a column collection travel through a stream.
class TColumnsWrapper : public TComponent {
  PM_CLASS(TColumnsWrapper, TComponent)
 public:
  explicit TColumnsWrapper(TComponent* Owner = nullptr) : TComponent(Owner) {}
  TDBGridColumns* Columns = nullptr;
};

// --- The data link ---

class TGridDataLink : public TDataLink {
  PM_CLASS(TGridDataLink, TDataLink)
 public:
  explicit TGridDataLink(TNVclCustomDBGrid* Grid = nullptr);
  bool AddMapping(const String& FieldName);
  void ClearMapping();
  Integer GetMappedIndex(Integer ColIndex) const;
  TField* Fields(Integer I) const;
  bool DefaultFields() const;
  Integer FieldCount() const { return FFieldCount; }
  bool SparseMap() const { return FSparseMap; }
  void SetSparseMap(bool Value) { FSparseMap = Value; }
  void SetBufferCount(Integer Value);
  void Modified() { FModified = true; }
  bool IsModified() const { return FModified; }
  void Reset();
  TNVclCustomDBGrid* Grid() const { return FGrid; }

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(Integer Distance) override;
  void EditingChanged() override;
  void FocusControl(TField** Field) override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;
  void UpdateData() override;

 private:
  friend class TNVclCustomDBGrid;
  TNVclCustomDBGrid* FGrid;
  Integer FFieldCount = 0;
  std::vector<Integer> FFieldMap;
  bool FModified = false;
  bool FInUpdateData = false;
  bool FSparseMap = false;
};

// --- The bookmark list ---

class TBookmarkList;

// A data set that can name the bookmarks of a list that no longer identify a record, all at
// once (cheaper than asking for each).
struct IPmOwnGetInvalidBookmaks : IInterface {
  static constexpr TGUID IID = "{6B0C5E52-3D8A-4F61-9C0E-2A7B4E1D9F35}"_guid;
  virtual IPtr<IPmHashSet<TBookmark>> GetInvalidBookmarks(TBookmarkList* AList) = 0;
};
// For data sets of lower layers, which cannot implement the interface: an upper layer
// installs the answer for them (nil for a data set it does not know).
using TOwnGetInvalidBookmarksHook = IPtr<IPmOwnGetInvalidBookmaks> (*)(TDataSet* ADataSet);
void SetOwnGetInvalidBookmarksHook(TOwnGetInvalidBookmarksHook AHook);

// The rows selected in a multi-select grid, by bookmark: a hash set, so that painting asks
// one lookup per row. Enumerating locks the set; a change then raises the set's error.
class TBookmarkList : public TObject {
  PM_CLASS(TBookmarkList, TObject)
 public:
  explicit TBookmarkList(TNVclCustomDBGrid* AGrid = nullptr);
  ~TBookmarkList() override;

  void Clear();
  bool Find(const TBookmark& Item) { return FList->Contains(Item); }
  bool Contains(const TBookmark& Item) { return FList->Contains(Item); }
  bool GetSelected(const TBookmark& Item) { return FList->Contains(Item); }
  Integer Count() { return FList->GetCount(); }
  IPtr<Generics::IEnumerator<TBookmark>> GetEnumerator() { return FList->GetEnumerator(); }
  // The bookmarks in the set's order; the same snapshot until the next change.
  const std::vector<TBookmark>& ToArray();
  // The first bookmark of the set; asserts on an empty list.
  TBookmark SomeOne();
  // Linear, by the data set's own comparison.
  bool FindInArray(const TBookmark& Item, Integer& Index);
  Integer IndexOfInArray(const TBookmark& Item);
  bool CurrentRowSelected();
  void SetCurrentRowSelected(bool Value);
  void SetSelected(const TBookmark& Item, bool Value);
  void InsertBookmark(const TBookmark& Item);
  void RemoveBookmark(const TBookmark& Item);
  Integer Compare(const TBookmark& Item1, const TBookmark& Item2);
  void Delete();
  bool Refresh();
  void BeginUpdate() { ++fUpdates; }
  void EndUpdate();
  void SetLinkActive(bool Value);
  // Marking without repainting: an empty bookmark is ignored, a change reports unless inside
  // an update.
  void SelectBookmark(const TBookmark& Item);
  void UnselectBookmark(const TBookmark& Item);
  void ToggleBookmark(const TBookmark& Item);
  void SelectBookmarks(TBookmarkList* ASource);
  bool LinkActive() const { return FLinkActive; }
  const IPtr<IPmHashSet<TBookmark>>& List() const { return FList; }
  // The data set's bookmark of its current record; raises on a closed link.
  TBookmark CurrentRow();
  TNotifyEvent OnChange;

 private:
  TDataSet* DataSet() const;
  void Changed();
  void Invalidated() { FTempValid = false; FTempArray.clear(); }
  IPtr<IPmHashSet<TBookmark>> FList;
  std::vector<TBookmark> FTempArray;
  bool FTempValid = false;
  TNVclCustomDBGrid* FGrid;
  bool FLinkActive = false;
  Integer fUpdates = 0;
};

// --- The grid ---

using TDrawDataCellEvent = TMethodPtr<void(TObject*, const TRect&, TField*, TGridDrawState)>;
using TDrawColumnCellEvent = TMethodPtr<void(TObject*, const TRect&, Integer, TColumn*, TGridDrawState)>;
using TDBGridClickEvent = TMethodPtr<void(TColumn*)>;

// A sort marker's room in a title cell.
constexpr TGridDrawState gdSortMarker = 1u << 6;
// Indicator kinds; a kind picks the image of the same number.
constexpr Integer kIndicatorNone = -1, kIndicatorCurrent = 0, kIndicatorEdit = 1, kIndicatorInsert = 2,
                  kIndicatorSelected = 3, kIndicatorSelectedCurrent = 4;

class TNVclCustomDBGrid : public TNVclCustomGrid {
  PM_CLASS(TNVclCustomDBGrid, TNVclCustomGrid)
  friend class TGridDataLink;
  friend class TBookmarkList;
  friend class TDBGridInplaceEdit;
  friend class TColumn;
  friend class TColumnTitle;
  friend class TDBGridColumns;

 public:
  explicit TNVclCustomDBGrid(TComponent* owner = nullptr);
  ~TNVclCustomDBGrid() override;
  void BeforeDestruction() override;
  static void RegisterMessages();

  TDataSource* DataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }
  void SetDataSource(TDataSource* Value);
  virtual TDBGridOptions DBOptions() const { return FOptions; }
  virtual void SetDBOptions(TDBGridOptions Value);
  TFont* TitleFont() const { return FTitleFont; }
  void SetTitleFont(TFont* Value);
  TDBGridColumns* Columns() const { return FColumns; }
  void SetColumns(TDBGridColumns* Value) { FColumns->Assign(Value); }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  Integer VerticalRowPadding() const { return FVerticalRowPadding; }
  void SetVerticalRowPadding(Integer Value) { FVerticalRowPadding = Value < 3 ? 3 : Value; }
  bool DBDefaultDrawing() const { return FDefaultDrawing; }
  void SetDBDefaultDrawing(bool Value) { FDefaultDrawing = Value; }
  Integer SelectedIndex() const { return RawToDataColumn(Col()); }
  void SetSelectedIndex(Integer Value);
  TField* SelectedField();
  void SetSelectedField(TField* Value);
  Integer FieldCount() const { return FDataLink->FieldCount(); }
  TField* GetFields(Integer Index) const { return FDataLink->Fields(Index); }
  bool ValidFieldIndex(Integer Index) const { return FDataLink->GetMappedIndex(Index) >= 0; }
  bool GetIsColumnFixed(Integer DataCol) const { return DataToRawColumn(DataCol) < FixedCols(); }
  TGridDataLink* DataLink() const { return FDataLink; }
  Integer TitleOffset() const { return FTitleOffset; }
  Integer IndicatorOffset() const { return FIndicatorOffset; }
  Integer IndicatorWidth() const { return FIndicatorWidth; }
  Integer UpdateLock() const { return FUpdateLock; }
  Integer LayoutLock() const { return FLayoutLock; }
  Integer SelRow() const { return FSelRow; }
  const std::vector<TColumn*>& VisibleColumns() const { return FVisibleColumns; }
  bool UpdateFields() const { return FUpdateFields; }
  void SetUpdateFields(bool Value) { FUpdateFields = Value; }
  bool LayoutFromDataset() const { return FLayoutFromDataset; }
  // Saturated: a caller's index at Integer's end stays there, outside every column.
  Integer RawToDataColumn(Integer ACol) const { return SatSub(ACol, FIndicatorOffset); }
  Integer DataToRawColumn(Integer ACol) const { return SatAdd(ACol, FIndicatorOffset); }
  TBookmarkList* SelectedRows() const { return FBookmarks; }
  // The data-set actions act on the grid's data set through its link.
  bool ExecuteAction(TBasicAction* Action) override;
  bool UpdateAction(TBasicAction* Action) override;

  // --- Navigation: rows move the data set through the link ---
  // Takes the focus when the grid may; true when the grid or its editor has it (or need not).
  bool AcquireFocus();
  // Makes a raw column current; a direction skips columns of no width that way.
  void MoveCol(Integer RawCol, Integer Direction);
  void ClearSelection();
  // Moves by Direction records; with Select and Shift held it extends the range from the anchor.
  void DoSelection(bool Select, Integer Direction);
  // Down at the end of an editable grid appends; up on an untouched appended record cancels it.
  void NextRow(bool Select);
  void PriorRow(bool Select);
  void TabMove(bool GoForward);
  bool PtInExpandButton(Integer X, Integer Y, TColumn*& MasterCol);
  // The designer's question: true when the grid takes the mouse at X, Y (a sizing border
  // of columns the user defined, or an expand button of customized columns).
  bool DesignHitTest(Integer X, Integer Y);

  // --- Editing ---
  // Whether the field may be edited in place; when so, the link is put into edit.
  bool CanEditModifyField(TField* AField);
  virtual void EditButtonClick();
  // The nested data set of a data-set field in a grid of this class floating at the current
  // cell (or at X, Y when given); a second call focuses the grid already shown.
  void ShowPopupEditor(TColumn* Column, Integer X = kDefaultPopupPos, Integer Y = kDefaultPopupPos);
  static constexpr Integer kDefaultPopupPos = -2147483647 - 1;
  const String& EditText() const { return FEditText; }
  bool NeedRestoreImeName() const { return FNeedRestoreImeName; }

  // --- Layout ---
  void BeginUpdate();
  void EndUpdate();
  void BeginLayout();
  void EndLayout();
  bool AcquireLayoutLock();
  void DeferLayout();
  void InvalidateTitles();
  // The "Columns" property in the columns' own layout: written when customized (an empty
  // collection otherwise); a good stream replaces the columns, a bad one leaves them.
  void WriteColumns(TStream* S);
  void ReadColumns(TStream* S);

  void ChangeScale(Integer M, Integer D) override;

  TNotifyEvent OnColEnter, OnColExit;
  TDrawDataCellEvent OnDrawDataCell;
  TDrawColumnCellEvent OnDrawColumnCell;
  TNotifyEvent OnEditButtonClick;
  TMovedEvent OnColumnMoved;
  TDBGridClickEvent OnCellClick, OnTitleClick;

  // --- The 22 hooks, in their order ---
  virtual TAlignment ColumnAlignment(Integer DataCol);
  virtual void DrawStyleCellText(TCanvas* ACanvas, TRect& ARect, const String& AText, bool ATitle,
                                 TTextFormat AFormat);
  virtual String GetCellText(Integer ARow, Integer DataCol);
  virtual void DefineFieldMap();
  virtual String GetFieldDisplayText(TField* AField);
  virtual bool HighlightCell(Integer DataCol, Integer DataRow, const String& Value, TGridDrawState AState);
  virtual void LayoutChanged();
  virtual void LinkActive(bool Value);
  virtual void Scroll(Integer Distance);
  virtual void UpdateColumnSettings();
  virtual void UpdateScrollBar();
  virtual Integer GetFixedColCount() { return FIndicatorOffset; }
  virtual bool ActiveRowSelected() { return false; }
  virtual bool RowSelected(Integer BufferRow);
  virtual void GetRowIndicator(Integer ARow, const TRect& ARect, Integer& AIndicator) {}
  virtual void DrawIndicatorImage(const TRect& ARect, Integer AImageCode, TColor AColor, Integer ALeft);
  virtual void AfterDrawIndicator(const TRect& ARect) {}
  virtual bool KeepsEditorOnRecordChange() { return false; }
  virtual TColor GetStyledTitleFontColor(TColumn* AColumn) { return clNone; }
  virtual TColor GetStyledTitleBackColor(TColumn* AColumn) { return clBtnFace; }
  virtual Integer GetMinTitleRowHeight() { return 0; }
  virtual Integer GetMinRowHeight() { return DefaultRowHeight(); }

  // --- Drawing helpers ---
  static TRect GetTitleTextRect(TCanvas* ACanvas, const TRect& ACellRect, TGridDrawState AState, const String& ACaption,
                                TAlignment AAlignment);
  TRect GetColumnTitleTextRect(Integer DataCol, const TRect& ACellRect, TGridDrawState AState);
  TRect CalcTitleRect(TColumn* Col, Integer ARow, TColumn*& MasterCol);
  // The column itself or its nearest structured ancestor at no more than ADepth.
  static TColumn* ColumnAtDepth(TColumn* Col, Integer ADepth);
  // Every cell writer ends here; a right-to-left cell asks for right-to-left reading.
  virtual void WriteText(TCanvas* ACanvas, const TRect& ARect, Integer DX, Integer DY, const String& Text,
                         TAlignment Alignment, bool ARightToLeft, Integer RightLimit);
  // The column's text centred in height; right-to-left as the grid is, where the field may mirror.
  void DefaultDrawColumnCell(const TRect& ARect, Integer DataCol, TColumn* Column, TGridDrawState State);
  // The field's display text by the field's alignment, two pixels below the cell's top.
  void DefaultDrawDataCell(const TRect& ARect, TField* Field, TGridDrawState State);
  // The field's display text, or the message of what it raised.
  String FieldText(TField* AField);

 protected:
  virtual TDBGridColumns* CreateColumns();
  virtual TGridDataLink* CreateDataLink();
  virtual void CellClick(TColumn* Column);
  virtual void ColEnter();
  virtual void ColExit();
  virtual void DrawDataCell(const TRect& ARect, TField* AField, TGridDrawState AState);
  virtual void DrawColumnCell(const TRect& ARect, Integer DataCol, TColumn* Column, TGridDrawState AState);
  virtual void BeforeDrawColumnCell(const TRect& ARect, Integer DataCol, TColumn* Column, TGridDrawState AState) {}
  virtual void TitleClick(TColumn* Column);
  // A column leaves the grid's collection (freed, or a reopen rebuilt the columns): whatever
  // the grid keeps of it goes, so that a later release or copy never reaches a freed column.
  virtual void ColumnGone(TColumn* AColumn);

  // Reactions to the data link.
  void DataChanged();
  void EditingChanged();
  void RecordChanged(TField* Field);
  void UpdateData();
  void UpdateActive();
  void UpdateRowCount();
  void InternalLayout();
  void MatchDefaultColumns();
  void MeasureRowHeights();
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateWnd() override;
  void ColWidthsChanged() override;
  void ColumnMoved(Integer FromIndex, Integer ToIndex) override;
  bool CanEditShow() override;
  void TopLeftChanged() override;
  // Row keys move the data set, not the grid.
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  void TimedScroll(unsigned Direction) override;
  // Structured columns: their elements' captions are no sizing borders above their level,
  // and a column is dragged with its elements, among its siblings.
  void CalcSizingState(Integer X, Integer Y, TGridState& State, Integer& Index, Integer& SizingPos,
                       Integer& SizingOfs, TGridDrawInfo& FixedInfo) override;
  bool BeginColumnDrag(Integer& Origin, Integer& Destination, const TPoint& MousePt) override;
  bool CheckColumnDrag(Integer& Origin, Integer& Destination, const TPoint& MousePt) override;
  bool EndColumnDrag(Integer& Origin, Integer& Destination, const TPoint& MousePt) override;
  void WMSetCursorDB(TMessage& Message);
  // A right-button release over a column with a popup menu of its own pops that menu up.
  void DefaultHandler(void* Message) override;
  void WMVScrollDB(TMessage& Message);
  // An insert whose record neither the data set nor the editor changed yet.
  bool UntouchedInsert();
  bool CanAppendOrInsert();
  // Asks before deleting (under dgConfirmDelete); only Cancel refuses.
  bool ConfirmDelete();

  // Drawing.
  void DoDrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState, bool Flag) override;
  void DrawCellBackground(const TRect& ARect, TColor AColor, TGridDrawState AState, Integer ACol, Integer ARow,
                          TGridTitleState ATitleState) override;
  void DrawCellHighlight(const TRect& ARect, TGridDrawState AState, Integer ACol, Integer ARow) override;
  TColor GetEmptyAreaColor() override;
  Integer CalcColWidth(Integer ATextLength, const String& ACaption, TObject* AColumnObj) override;
  TGridRect GetHotTrackRect(const TGridCoord& Cell) override;
  void InvalidateFocusSelection(bool Focused) override;

  // Editing.
  bool CanEditAcceptKey(Char Key) override;
  bool CanEditModify() override;
  String GetEditText(Integer ACol, Integer ARow) override;
  void SetEditText(Integer ACol, Integer ARow, const String& Value) override;
  Integer GetEditLimit() override;
  String GetEditMask(Integer ACol, Integer ARow) override;
  TEditStyle GetEditStyle(Integer ACol, Integer ARow) override;
  TNVclInplaceEdit* CreateEditor() override;
  void CMExit(TMessage& Message);
  // Focus from outside hands the current column's input-method settings to the editor.
  void WMSetFocusDB(TMessage& Message);
  void WMImeStartComposition(TMessage& Message);
  // The column's stored input-method settings, or the grid's own.
  void ApplyColumnIme();
  // The floating nested grids this grid owns (only those of `Of` when given), last first.
  void FreePopupGrids(TDataSet* Of = nullptr);

  void CMDeferLayout(TMessage& Message);
  void CMFontChanged(TMessage& Message);
  void CMParentFontChanged(TMessage& Message);
  void WMSizeDB(TMessage& Message);

  // Fields, in the order of the model.
  bool FNeedRestoreImeName = false;
  TCustomImageList* FIndicators = nullptr;
  TFont* FTitleFont = nullptr;
  bool FReadOnly = false;
  String FOriginalImeName;
  TImeMode FOriginalImeMode = imDontCare;
  NativeUInt FOriginalKbLayout = 0;
  bool FUserChange = true;
  bool FIsESCKey = false;
  bool FLayoutFromDataset = false;
  TDBGridOptions FOptions = kDefaultDBGridOptions;
  uint8_t FTitleOffset = 1, FIndicatorOffset = 1;
  Integer FIndicatorWidth = 17;
  uint8_t FUpdateLock = 0, FLayoutLock = 0;
  bool FInColExit = false;
  bool FDefaultDrawing = true;
  bool FSelfChangingTitleFont = false;
  bool FSelecting = false;
  Integer FSelRow = 0;
  TGridDataLink* FDataLink = nullptr;
  String FEditText;
  TDBGridColumns* FColumns = nullptr;
  std::vector<TColumn*> FVisibleColumns;
  bool FOldScrollBarVisible = false;
  Integer FVerticalRowPadding = 7;
  Cardinal FLastScrollTime = 0;
  bool FUpdateFields = true;
  bool FAcquireFocus = true;
  TGridRect fSelectionOnKillFocus;
  TBookmarkList* FBookmarks = nullptr;
  TBookmark FSelectionAnchor;
  TColumn* FDragCol = nullptr;
  TDataSet* FPopupDataSet = nullptr;  // a floating nested grid: the data set it shows

 private:
  void TitleFontChanged(TObject*);
  TColumn* ColumnAt(Integer DataCol) const;
  bool HasDeferredLayout();
  bool DesignLeavesMouse() const;
  void DrawTitleCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState);
  // The classic look's raised edge of a fixed cell.
  void DrawRaisedEdge(const TRect& ARect, TGridDrawState AState);
  bool ObjectView() const;
};

// The grid's in-place editor: a pick list from the column or a list of the lookup data set's
// records for a lookup field.
class TDBGridInplaceEdit : public TNVclInplaceEditList {
  PM_CLASS(TDBGridInplaceEdit, TNVclInplaceEditList)
 public:
  explicit TDBGridInplaceEdit(TComponent* owner = nullptr);
  ~TDBGridInplaceEdit() override;
  void UpdateContents() override;
  void DropDown() override;
  void CloseUp(bool Accept) override;
  bool UseDataList() const { return FUseDataList; }
  TDBLookupListBox* DataList() const { return FDataList; }
  TImeMode ImeMode = imDontCare;
  String ImeName;

 protected:
  void DoEditButtonClick() override;

 private:
  friend class TNVclCustomDBGrid;
  TNVclCustomDBGrid* Grid() const { return static_cast<TNVclCustomDBGrid*>(FGrid); }
  void DataListMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  TPopupDataList* FDataList = nullptr;
  bool FUseDataList = false;
  TDataSource* FLookupSource = nullptr;
};

class TNVclDBGrid : public TNVclCustomDBGrid {
  PM_CLASS(TNVclDBGrid, TNVclCustomDBGrid)
 public:
  explicit TNVclDBGrid(TComponent* owner = nullptr) : TNVclCustomDBGrid(owner) {}
};

// The module's shared indicator images and off-screen bitmap.
void LoadIndicatorImages(TCustomImageList* List);
void FreeIndicatorImages();
void DBGridBitmapAcquire();
void DBGridBitmapRelease();

void InitializeVclDBGrids();
void FinalizeVclDBGrids();
// Grids alive that share the off-screen bitmap (for tests).
Integer DBGridBitmapUsers();
