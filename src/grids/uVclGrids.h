// The grid base: a custom-drawn table of cells with fixed leading columns and rows, edge
// strips, per-index extents, three drawing styles and scroll bars; the draw grid that leaves
// the cells to events, the string grid with its sparse cell storage, and that storage.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "sys/system/Streams.h"
#include "sys/system/StringList.h"
#include "sys/vcl/ctl/Controls.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/Mask.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"

PM_DECLARE_EXCEPTION(EInvalidGridOperation, Exception, u"")

// The grid's failure texts.
extern const Char* const SGridIndexOutOfRange;    // "Grid index out of range"
extern const Char* const STooManyDeleted;         // "Too many rows or columns deleted"
extern const Char* const SGridTooLarge;           // "Grid too large for operation"
extern const Char* const SFixedColTooBig;         // "Fixed column count must be less than column count"
extern const Char* const SFixedRowTooBig;         // "Fixed row count must be less than row count"
extern const Char* const SInsertDeleteRowsGrid;   // "Cannot insert or delete rows from grid"

// The most columns or rows a grid holds (and so the most items an extent array holds); a cell
// of the string grid lies below it on both axes.
constexpr Integer kMaxGridItems = 134217725;

// --- Records and sets ---

struct TGridCoord {
  Integer X = 0;
  Integer Y = 0;
  friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

struct TGridRect {
  Integer Left = 0;
  Integer Top = 0;
  Integer Right = 0;
  Integer Bottom = 0;
  TGridCoord TopLeft() const { return {Left, Top}; }
  TGridCoord BottomRight() const { return {Right, Bottom}; }
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};
inline TGridRect GridRect(TGridCoord a, TGridCoord b) {
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}
// "(%d, %d)(%d, %d)" of Left, Top, Right, Bottom.
String GridRectText(const TGridRect& r);

// A rectangle as the device gets it: sizes are kept as given, so a cell may reach far beyond any
// window; its edges are cut at a window's side beyond the window, where nothing shows, so that
// what draws or scrolls it may still add to them.
TRect BoundToWindow(const TRect& r);

enum TGridState { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };

enum TGridOption {
  goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected, goRowSizing,
  goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect, goAlwaysShowEditor, goThumbTracking,
  goFixedColClick, goFixedRowClick, goFixedHotTrack, goFixedColDefAlign, goFixedRowDefAlign
};
using TGridOptions = uint32_t;  // bit = the option's ordinal
constexpr TGridOptions GridOpt(TGridOption o) { return 1u << o; }
constexpr TGridOptions kDefaultGridOptions = 524319;      // lines, range select, fixed row alignment
constexpr TGridOptions kDefaultDesignOptionsBoost = 192;  // row and column sizing

enum TGridDrawingStyle { gdsClassic, gdsThemed, gdsGradient };
enum TEditStyle { esSimple, esEllipsis, esPickList };

enum TGridDrawStateMember { gdSelected, gdFocused, gdFixed, gdRowSelected, gdHotTrack, gdPressed };
using TGridDrawState = uint8_t;
constexpr TGridDrawState GridDS(TGridDrawStateMember m) { return static_cast<TGridDrawState>(1u << m); }

// The title state a caller passes to DrawCellBackground: a set of three members; the second
// or third draws a themed title pressed.
using TGridTitleState = uint8_t;
constexpr TGridTitleState kTitleNormal = 1, kTitlePressed = 2, kTitleHotPressed = 4;

class TNVclCustomGrid;

// The extent of an axis' cells: a column's width or a row's height.
struct TGetExtentsFunc {
  const TNVclCustomGrid* Grid = nullptr;
  bool Rows = false;
  Integer operator()(Integer index) const;
};

struct TGridAxisDrawInfo {
  Integer GridBegin = 0;
  Integer EffectiveLineWidth = 0;
  Integer FixedBoundary = 0;
  Integer GridBoundary = 0;
  Integer GridExtent = 0;
  Integer LastFullVisibleCell = 0;
  Integer FullVisBoundary = 0;
  Integer FixedCellCount = 0;
  Integer FirstGridCell = 0;
  Integer GridCellCount = 0;
  TGetExtentsFunc GetExtent;
};

struct TGridDrawInfo {
  TGridAxisDrawInfo Horz;
  TGridAxisDrawInfo Vert;
};

struct THotTrackCellInfo {
  bool Pressed = false;
  TMouseButton Button = mbLeft;
  TGridRect Rect{-1, -1, -1, -1};
  TGridCoord Coord() const { return Rect.TopLeft(); }
};

using TFixedCellClickEvent = TMethodPtr<void(TObject*, Integer, Integer)>;
using TMovedEvent = TMethodPtr<void(TObject*, Integer, Integer)>;
using TDrawCellEvent = TMethodPtr<void(TObject*, Integer, Integer, TRect, TGridDrawState)>;
using TGetEditEvent = TMethodPtr<void(TObject*, Integer, Integer, String&)>;
using TSelectCellEvent = TMethodPtr<void(TObject*, Integer, Integer, bool&)>;
using TSetEditEvent = TMethodPtr<void(TObject*, Integer, Integer, const String&)>;

class TNVclInplaceEdit;

// The counted extent arrays: entry 0 holds the count N, entries 1..N the items; empty means
// that every item has the default.
using TGridExtents = std::vector<Integer>;

// --- The grid base ---

class TNVclCustomGrid : public TCustomControl {
  PM_CLASS(TNVclCustomGrid, TCustomControl)
  friend class TNVclInplaceEdit;
  friend class TNVclInplaceEditList;

 public:
  explicit TNVclCustomGrid(TComponent* owner = nullptr);
  ~TNVclCustomGrid() override;
  void BeforeDestruction() override;
  static void RegisterMessages();

  // --- Geometry ---
  TRect BoxRect(Integer ALeft, Integer ATop, Integer ARight, Integer ABottom);
  TRect CellRect(Integer ACol, Integer ARow);
  TGridCoord MouseCoord(Integer X, Integer Y);
  void CalcDrawInfo(TGridDrawInfo& DrawInfo);
  void CalcDrawInfoXY(TGridDrawInfo& DrawInfo, Integer UseWidth, Integer UseHeight);
  void CalcFixedInfo(TGridDrawInfo& DrawInfo);
  TGridCoord CalcCoordFromPoint(Integer X, Integer Y, const TGridDrawInfo& DrawInfo);
  TGridCoord CalcMaxTopLeft(const TGridCoord& Coord, const TGridDrawInfo& DrawInfo);
  void GridRectToScreenRect(TGridRect GridRect, TRect& ScreenRect, bool IncludeLine);
  Integer TextWidthToColWidth(Integer ATextLength, const String& ACaption, TObject* AColumnObj);

  // --- Counts, extents and options ---
  Integer ColCount() const { return FColCount; }
  void SetColCount(Integer Value);
  Integer RowCount() const { return FRowCount; }
  void SetRowCount(Integer Value);
  Integer FixedCols() const { return FFixedCols; }
  void SetFixedCols(Integer Value);
  Integer FixedRows() const { return FFixedRows; }
  void SetFixedRows(Integer Value);
  Integer DefaultColWidth() const { return FDefaultColWidth; }
  void SetDefaultColWidth(Integer Value);
  Integer DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultRowHeight(Integer Value);
  TAlignment DefaultColAlignment() const { return FDefaultColAlignment; }
  void SetDefaultColAlignment(TAlignment Value);
  Integer GridLineWidth() const { return FGridLineWidth; }
  void SetGridLineWidth(Integer Value);
  Integer ColWidths(Integer Index) const;
  void SetColWidths(Integer Index, Integer Value);
  Integer RowHeights(Integer Index) const;
  void SetRowHeights(Integer Index, Integer Value);
  bool TabStops(Integer Index) const;
  void SetTabStops(Integer Index, bool Value);
  TAlignment ColAlignments(Integer Index) const;
  void SetColAlignments(Integer Index, TAlignment Value);
  TAlignment CellAlignments(Integer ACol, Integer ARow) const;
  TGridOptions Options() const { return FOptions; }
  void SetOptions(TGridOptions Value);
  bool HasOption(TGridOption o) const { return (FOptions & GridOpt(o)) != 0; }
  TGridDrawingStyle DrawingStyle() const { return FDrawingStyle; }
  void SetDrawingStyle(TGridDrawingStyle Value);
  TGridDrawingStyle InternalDrawingStyle() const { return FInternalDrawingStyle; }
  bool DefaultDrawing() const { return FDefaultDrawing; }
  void SetDefaultDrawing(bool Value);
  TColor FixedColor() const { return FFixedColor; }
  void SetFixedColor(TColor Value);
  TColor GradientStartColor() const { return FGradientStartColor; }
  void SetGradientStartColor(TColor Value);
  TColor GradientEndColor() const { return FGradientEndColor; }
  void SetGradientEndColor(TColor Value);
  bool IsGradientEndColorStored() const;
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value);
  bool GreyIfReadOnly() const { return FGreyIfReadOnly; }
  void SetGreyIfReadOnly(bool Value) { FGreyIfReadOnly = Value; }
  bool SaveCellExtents() const { return FSaveCellExtents; }
  void SetSaveCellExtents(bool Value) { FSaveCellExtents = Value; }
  bool VirtualView = false;
  TGridOptions DesignOptionsBoost = kDefaultDesignOptionsBoost;

  // --- Current cell, selection, scrolled position ---
  Integer Col() const { return FCurrent.X; }
  void SetCol(Integer Value);
  Integer Row() const { return FCurrent.Y; }
  void SetRow(Integer Value);
  Integer LeftCol() const { return FTopLeft.X; }
  void SetLeftCol(Integer Value);
  Integer TopRow() const { return FTopLeft.Y; }
  void SetTopRow(Integer Value);
  TGridRect Selection() const;
  void SetSelection(const TGridRect& Value);
  bool EditorMode() const { return FEditorMode; }
  void SetEditorMode(bool Value);
  Integer VisibleColCount();
  Integer VisibleRowCount();
  Integer GridWidth();
  Integer GridHeight();
  TGridState GridState() const { return FGridState; }
  const THotTrackCellInfo& HotTrackCell() const { return FHotTrackCell; }
  void SetHotTrackCell(const THotTrackCellInfo& Value) { FHotTrackCell = Value; }
  TNVclInplaceEdit* InplaceEditor() const { return FInplaceEdit; }
  // Pixels per inch of the grid's monitor, moved along by each scaling since.
  Integer CurrentPPI();
  // The current cell moves (with the anchor, and into view when Show).
  void MoveColRow(Integer ACol, Integer ARow, bool MoveAnchor, bool Show) { MoveCurrent(ACol, ARow, MoveAnchor, Show); }
  // Scrolls one bar by a scroll code (SB_LINEUP .. SB_BOTTOM) as the bar's own arrows and thumb do.
  void ModifyScrollBar(UINT ScrollBar, UINT ScrollCode, UINT Pos, bool UseRightToLeft);

  // --- Structure ---
  void MoveColumn(Integer FromIndex, Integer ToIndex);
  void MoveRow(Integer FromIndex, Integer ToIndex);
  virtual void DeleteColumn(Integer ACol);
  virtual void DeleteRow(Integer ARow);
  using TCustomControl::AdjustSize;
  virtual void AdjustSize(Integer Index, Integer Amount, bool Rows);
  void ChangeScale(Integer M, Integer D) override;

  // --- Update counter ---
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return FUpdateCount > 0; }

  void UpdateScrollRange();
  // The streamed extents "ColWidths", "RowHeights" and "ColAligments" in our own binary
  // layout (see the .cpp). Nothing is written while SaveCellExtents is off. A truncated or
  // forged stream raises its read error and leaves the grid as it was.
  void SaveExtentsToStream(TStream* Stream);
  void LoadExtentsFromStream(TStream* Stream);

  // --- Invalidation ---
  void InvalidateCell(Integer ACol, Integer ARow);
  void InvalidateCol(Integer ACol);
  void InvalidateRow(Integer ARow);
  void InvalidateGridRect(const TGridRect& ARect);
  void InvalidateRowEdges(const TGridRect& ARect);
  void InvalidateRowFullWidth(const TGridRect& ARect, const TGridDrawInfo& DrawInfo);
  void InvalidateGrid() { Invalidate(); }

  TFixedCellClickEvent OnFixedCellClick;

 protected:
  // --- The 28 hooks, in their order ---
  virtual void EraseBackground(TMessage& Message) {}
  virtual void CalcSizingState(Integer X, Integer Y, TGridState& State, Integer& Index, Integer& SizingPos,
                               Integer& SizingOfs, TGridDrawInfo& FixedInfo);
  virtual Integer CalcColWidth(Integer ATextLength, const String& ACaption, TObject* AColumnObj);
  virtual TNVclInplaceEdit* CreateEditor();
  virtual TGridRect GetHotTrackRect(const TGridCoord& Cell);
  virtual bool CanEditShow();
  virtual void SelectionMoved(const TGridRect& OldSel);
  virtual void DrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState);
  virtual void DoDrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState, bool Flag) {}
  virtual void DrawCellBackground(const TRect& ARect, TColor AColor, TGridDrawState AState, Integer ACol,
                                  Integer ARow, TGridTitleState ATitleState);
  virtual void DrawCellHighlight(const TRect& ARect, TGridDrawState AState, Integer ACol, Integer ARow);
  virtual bool SelectCell(Integer ACol, Integer ARow) { return true; }
  // (DeleteColumn and DeleteRow are public above.)
  virtual TColor GetEmptyAreaColor() { return FInternalColor; }
  virtual bool VertLinesVisible();
  virtual void InvalidateFocusSelection(bool Focused);
  virtual Integer GetEdgeHorizontal() const { return 0; }
  virtual Integer GetEdgeVertical() const { return 0; }
  virtual void DrawRowEdge(const TRect& ARect, Integer ARow, bool ALeft, Integer ALineWidth) {}
  virtual bool FrameAroundRecord() { return false; }
  virtual TColor GetFrameAroundRecordColor() { return clBlack; }
  virtual TColor GetHighlightColor();
  virtual TColor GetLineColor();
  virtual TColor GetCellColor();
  virtual TColor GetFixedLineColor();
  virtual TColor GetFixedCellColor();
  virtual bool RowSelectFocusRectVisible() { return true; }

  // --- Other overridable operations ---
  virtual bool CanEditAcceptKey(Char Key) { return true; }
  virtual bool CanGridAcceptKey(Word Key, TShiftState Shift) { return true; }
  virtual bool CanEditModify() { return FCanEditModify; }
  virtual void FixedCellClick(Integer ACol, Integer ARow);
  virtual String GetEditText(Integer ACol, Integer ARow) { return String(); }
  virtual void SetEditText(Integer ACol, Integer ARow, const String& Value) {}
  virtual Integer GetEditLimit() { return 0; }
  virtual String GetEditMask(Integer ACol, Integer ARow) { return String(); }
  virtual TEditStyle GetEditStyle(Integer ACol, Integer ARow) { return esSimple; }
  virtual void ColumnMoved(Integer FromIndex, Integer ToIndex) {}
  virtual void RowMoved(Integer FromIndex, Integer ToIndex) {}
  using TCustomControl::SizeChanged;
  virtual void SizeChanged(Integer OldColCount, Integer OldRowCount) {}
  virtual void TopLeftChanged();
  // Steps the anchor towards the directions: left 1, right 2, up 4, down 8.
  virtual void TimedScroll(unsigned Direction);
  virtual void ColWidthsChanged();
  virtual void RowHeightsChanged();
  virtual bool BeginColumnDrag(Integer& Origin, Integer& Destination, const TPoint& MousePt) { return true; }
  virtual bool BeginRowDrag(Integer& Origin, Integer& Destination, const TPoint& MousePt) { return true; }
  virtual bool CheckColumnDrag(Integer& Origin, Integer& Destination, const TPoint& MousePt) { return true; }
  virtual bool CheckRowDrag(Integer& Origin, Integer& Destination, const TPoint& MousePt) { return true; }
  virtual bool EndColumnDrag(Integer& Origin, Integer& Destination, const TPoint& MousePt) { return true; }
  virtual bool EndRowDrag(Integer& Origin, Integer& Destination, const TPoint& MousePt) { return true; }

  void Paint() override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Resize() override;
  // The width laid out and painted: one below zero is no line (a line of negative width would
  // pull every cell after it off the grid); GridLineWidth reads what was written.
  Integer GetGridLineWidth() const { return std::max(FGridLineWidth, 0); }
  bool IsActiveControl();
  void ChangeSize(Integer NewColCount, Integer NewRowCount);
  void Initialize();
  void ColWidthChanging() { if (!AlignDisabled()) Invalidate(); }
  void RowHeightChanging() { if (!AlignDisabled()) Invalidate(); }
  bool AlignDisabled() const { return FAlignDisabled > 0; }
  // The current cell moves (with the anchor, and into view when Show).
  void MoveCurrent(Integer ACol, Integer ARow, bool MoveAnchor, bool Show);
  void MoveAnchor(const TGridCoord& NewAnchor);
  void MoveTopLeft(Integer ALeft, Integer ATop);
  void ClampInView(const TGridCoord& Coord);
  void TopLeftMoved(const TGridCoord& OldTopLeft);
  void UpdateScrollPos();
  void FocusCell(Integer ACol, Integer ARow, bool MoveAnchor);
  // Scrolls the pixels of the cell area by DX, DY (the uncovered parts are repainted).
  void ScrollData(Integer DX, Integer DY);
  // Shows the editor over the current cell when it may show, loading it for a new cell.
  virtual void UpdateEdit();
  // The editor's text goes to the cell it was loaded from.
  void UpdateText();
  // The editor takes the current cell's text again.
  virtual void InvalidateEditor();
  virtual void ShowEditor();
  virtual void HideEditor();
  // Shows the editor and hands it the typed character.
  virtual void ShowEditorChar(Char Ch);
  // Takes the text back and hides the editor's window (the mode stays).
  virtual void HideEdit();
  // The editor's window, or none (focus moving to and from it is not the grid's).
  HWND EditorHandle() const;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void DoExit() override;
  bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
  void WMGetDlgCode(TMessage& Message);
  // --- Mouse: selecting, sizing and moving ---
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  // True while a sizing drag runs or when the point lies on a sizable border.
  bool Sizing(Integer X, Integer Y);
  void DrawSizingLine(const TGridDrawInfo& DrawInfo);
  void DrawMove();
  void MoveAndScroll(Integer Mouse, Integer CellHit, TGridDrawInfo& DrawInfo, TGridAxisDrawInfo& Axis,
                     Integer ScrollBar, const TPoint& MousePoint);
  // Ends any drag: the timer stops, markers are erased, the state is normal again.
  void CancelMode();
  void WMTimer(TMessage& Message);
  void WMCancelMode(TMessage& Message);
  void WMCaptureChanged(TMessage& Message);
  void WMLButtonUp(TMessage& Message);
  void WMLButtonDown(TMessage& Message);
  // The sizing cursor over a border that a drag would size.
  void WMSetCursor(TMessage& Message);
  void CMCancelMode(TMessage& Message);
  void CMMouseLeave(TMessage& Message);
  void WMChar(TMessage& Message);
  void WMHScroll(TMessage& Message);
  void WMVScroll(TMessage& Message);
  void CMWantSpecialKey(TMessage& Message);
  void WMEraseBkgnd(TMessage& Message);
  void WMSize(TMessage& Message);
  void WMSetFocus(TMessage& Message);
  void WMKillFocus(TMessage& Message);
  void WMWindowPosChanged(TMessage& Message);

  // Fields, in the order of the model.
  TGridCoord FAnchor;
  TBorderStyle FBorderStyle = bsSingle;
  bool FCanEditModify = true;
  Integer FColCount = 5;
  TGridCoord FCurrent;
  Integer FDefaultColWidth = 64;
  Integer FDefaultRowHeight = 24;
  TGridDrawingStyle FDrawingStyle = gdsThemed;
  Integer FFixedCols = 1;
  Integer FFixedRows = 1;
  TColor FFixedColor = clBtnFace;
  TColor FGradientEndColor;
  TColor FGradientStartColor = clWhite;
  Integer FGridLineWidth = 1;
  TGridOptions FOptions = kDefaultGridOptions;
  TPoint FPanPoint;
  Integer FRowCount = 5;
  TScrollStyle FScrollBars = ssBoth;
  TGridCoord FTopLeft;
  Integer FSizingIndex = 0, FSizingPos = 0, FSizingOfs = 0;
  Integer FMoveIndex = 0, FMovePos = 0;
  TPoint FHitTest;
  TNVclInplaceEdit* FInplaceEdit = nullptr;
  Integer FInplaceCol = -1, FInplaceRow = -1;
  Integer FColOffset = 0;
  bool FDefaultDrawing = true;
  bool FEditorMode = false;
  TGridExtents FColWidths, FRowHeights, FTabStops, FColAlignments;
  Integer FUpdateCount = 0;
  TAlignment FDefaultColAlignment = taLeftJustify;
  bool FEditorModeBeforeMoving = false;
  bool FGreyIfReadOnly = false;
  TGridState FGridState = gsNormal;
  bool FSaveCellExtents = true;
  TColor FInternalColor = clNone;
  TGridDrawingStyle FInternalDrawingStyle = gdsThemed;
  THotTrackCellInfo FHotTrackCell;
  bool FCtl3D = true;
  Integer FAlignDisabled = 0;
  Integer FCurrentPPI = 0;  // 0: the monitor's
  bool FReleasingButton = false;  // the capture goes with the release, which ends the drag itself

 private:
  friend class TPmUpdateScrollRange;
  Integer LinePos(const TGridAxisDrawInfo& AxisInfo, Integer Line) const;
  bool CalcAxis(const TGridAxisDrawInfo& AxisInfo, Integer GridRectMin, Integer GridRectMax, Integer& ScreenRectMin,
                Integer& ScreenRectMax, bool IncludeLine);
  void MinRedraw(const TGridDrawInfo& OldInfo, const TGridDrawInfo& NewInfo, bool Axis);
  void DoChangeSize(Integer NewColCount, Integer NewRowCount, Integer OldColCount, Integer OldRowCount,
                    const TGridDrawInfo* OldDrawInfo, bool HadHandle);
  void UpdateInternalDrawingStyle();
  void SetAxisScrollRange(Integer Bar, Integer MaxValue);
  struct TPaintColors {
    TColor Line, FixedLine, Fixed, Cell;
  };
  TPaintColors PaintColors();
  void DrawLines(const TGridDrawInfo& DrawInfo, bool DoHorz, bool DoVert, Integer StartCol, Integer StartRow,
                 const TRect& Block, TColor OnColor, TColor OffColor);
  void DrawAxisLines(const TGridDrawInfo& DrawInfo, const TGridAxisDrawInfo& Axis, const TGridAxisDrawInfo& Cross,
                     bool Vertical, Integer Start, Integer BlockStart, Integer BlockEnd, Integer CrossStart,
                     Integer CrossEnd, TColor Color);
  void DrawCells(const TGridDrawInfo& DrawInfo, Integer ACol, Integer ARow, Integer StartX, Integer StartY,
                 Integer StopX, Integer StopY, TColor AColor, TGridDrawState IncludeDrawState, UINT FrameFlags1,
                 UINT FrameFlags2);
  void DrawRowEdges(const TGridDrawInfo& DrawInfo);
  void FillEdgeBackground(const TGridDrawInfo& DrawInfo);
  void FillEmptyAreas(const TGridDrawInfo& DrawInfo);
  void DrawFrameAroundRecord(const TGridDrawInfo& DrawInfo);
  void DrawFocusRectangle(TRect R);
  void InvalidateRectangle(const TRect& R);
  std::vector<TPoint> fStrokePoints;  // reused line buffer of the paint
  std::vector<Cardinal> fStrokeCounts;
};

// --- The in-place editor ---

// A borderless masked edit the grid places over its current cell; keys that navigate go to
// the grid.
class TNVclInplaceEdit : public TCustomMaskEdit {
  PM_CLASS(TNVclInplaceEdit, TCustomMaskEdit)
 public:
  explicit TNVclInplaceEdit(TComponent* owner = nullptr);
  void SetGrid(TNVclCustomGrid* Grid) { FGrid = Grid; }
  TNVclCustomGrid* Grid() const { return FGrid; }
  void Deselect();
  void Hide();
  void Move(const TRect& Loc) { InternalMove(Loc, true); }
  void UpdateLoc(const TRect& Loc) { InternalMove(Loc, false); }
  bool PosEqual(const TRect& Rect);
  bool EditorVisible();
  virtual void UpdateContents();
  virtual void BoundsChanged();
  Cardinal FClickTime = 0;
  static void RegisterMessages();

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void DblClick() override;
  bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  void Change() override;
  bool EditCanModify() override;
  void InternalMove(const TRect& Loc, bool Redraw);
  void CreateParams(TCreateParams& Params) override;
  // The text's rectangle inside the editor, set without redraw.
  void SetFormatRect(const TRect& R);
  void WndProc(TMessage& Message) override;
  void WMGetDlgCode(TMessage& Message);
  void WMClipboard(TMessage& Message);
  TNVclCustomGrid* FGrid = nullptr;
  bool FLoading = false;
};

using TOnGetPickListItems = TMethodPtr<void(Integer ACol, Integer ARow, TStrings* Items)>;

// The editor with a button at its side: an ellipsis that fires an event, or an arrow that
// drops down a pick list.
class TNVclInplaceEditList : public TNVclInplaceEdit {
  PM_CLASS(TNVclInplaceEditList, TNVclInplaceEdit)
 public:
  explicit TNVclInplaceEditList(TComponent* owner = nullptr);
  static void RegisterMessages();
  // Back to the text from before the edit, and the cell takes it.
  void RestoreContents();
  TCustomListBox* PickList();
  TEditStyle EditStyle() const { return FEditStyle; }
  Integer DropDownRows() const { return FDropDownRows; }
  void SetDropDownRows(Integer Value) { FDropDownRows = Value; }
  TWinControl* ActiveList() const { return FActiveList; }
  void SetActiveList(TWinControl* Value) { FActiveList = Value; }
  bool ListVisible() const { return FListVisible; }
  Integer ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(Integer Value);
  virtual void CloseUp(bool Accept);
  virtual void DropDown();
  void UpdateContents() override;
  void BoundsChanged() override;
  void ChangeScale(Integer M, Integer D) override;
  TRect ButtonRect();
  TOnGetPickListItems OnGetPickListItems;
  TNotifyEvent OnEditButtonClick;

 protected:
  virtual void DoDropDownKeys(Word& Key, TShiftState Shift);
  virtual void DoEditButtonClick();
  virtual void DoGetPickListItems();
  Integer ScrollBarWidth();
  bool OverButton(const TPoint& P);
  void TrackButton(Integer X, Integer Y);
  void StopTracking();
  void ListMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  void WndProc(TMessage& Message) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DblClick() override;
  void PaintWindow(HDC DC) override;
  void CMCancelMode(TMessage& Message);
  void WMCancelMode(TMessage& Message);
  void WMKillFocus(TMessage& Message);
  void WMLButtonDblClk(TMessage& Message);
  void WMSetCursor(TMessage& Message);
  void CMMouseEnter(TMessage& Message);
  void CMMouseLeave(TMessage& Message);
  Integer FButtonWidth = 0;
  TCustomListBox* FPickList = nullptr;
  TWinControl* FActiveList = nullptr;
  TEditStyle FEditStyle = esSimple;
  Integer FDropDownRows = 0;
  bool FListVisible = false, FTracking = false, FPressed = false, FPickListLoaded = false;
  bool FMouseInControl = false;
  // Kept for descendants; the input method calls are no-ops here.
  String FOriginalImeName;
  Integer FOriginalImeMode = 0;
  NativeUInt FOriginalKbLayout = 0;
  bool FNeedRestoreImeName = false;
};

// The pick list: a top-level popup that never takes the focus; typed characters search it.
class TPopupListbox : public TCustomListBox {
  PM_CLASS(TPopupListbox, TCustomListBox)
 public:
  explicit TPopupListbox(TComponent* owner = nullptr);
  const String& SearchText() const { return FSearchText; }
  // Shown at the screen point without activation or size change, and hidden again.
  void ShowAt(Integer X, Integer Y);
  void HideList();

 protected:
  void CreateParams(TCreateParams& Params) override;
  void KeyPress(Char& Key) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  String FSearchText;
  Cardinal FSearchTickCount = 0;
};

// The horizontal scroll range's computation, made for one update and freed after it.
class TPmUpdateScrollRange : public TObject {
  PM_CLASS(TPmUpdateScrollRange, TObject)
 public:
  explicit TPmUpdateScrollRange(TNVclCustomGrid* AGrid) : fGrid(AGrid) {}
  // The axis' range (0..127 or 0..0) and the maximum left column, which moves the grid's left
  // column back when it lies beyond.
  void SetAxisRange(Integer& Max, Integer Old, Integer& Current, Integer Code, Integer Fixed,
                    TGridDrawInfo& DrawInfo, TGridCoord& MaxTopLeft, bool& Updated);

 protected:
  virtual void CalcDrawInfoXY(TGridDrawInfo& DrawInfo, Integer UseWidth, Integer UseHeight) {
    fGrid->CalcDrawInfoXY(DrawInfo, UseWidth, UseHeight);
  }
  virtual Integer GetColCount() { return fGrid->ColCount(); }
  virtual Integer GetRowCount() { return fGrid->RowCount(); }
  virtual HWND GetHandle() { return fGrid->Handle(); }
  virtual void UpdateGrid() { fGrid->Update(); }
  void CalcMaxRange(TGridDrawInfo& DrawInfo, TGridCoord& MaxTopLeft);
  TGridCoord CalcMaxTopLeft(const TGridCoord& Coord, const TGridDrawInfo& DrawInfo);
  Integer CalcMaxCell(const TGridAxisDrawInfo& Axis, Integer Start);
  Integer CalcMaxCellX(const TGridAxisDrawInfo& Axis, Integer Start);
  void DoUpdate(bool& Updated);
  TNVclCustomGrid* fGrid;
};

// --- The draw grid ---

class TNVclCustomDrawGrid : public TNVclCustomGrid {
  PM_CLASS(TNVclCustomDrawGrid, TNVclCustomGrid)
 public:
  explicit TNVclCustomDrawGrid(TComponent* owner = nullptr) : TNVclCustomGrid(owner) {}
  void MouseToCell(Integer X, Integer Y, Integer& ACol, Integer& ARow);

  TMovedEvent OnColumnMoved;
  TDrawCellEvent OnDrawCell;
  TGetEditEvent OnGetEditMask;
  TGetEditEvent OnGetEditText;
  TMovedEvent OnRowMoved;
  TSelectCellEvent OnSelectCell;
  TSetEditEvent OnSetEditText;
  TNotifyEvent OnTopLeftChanged;

 protected:
  void ColumnMoved(Integer FromIndex, Integer ToIndex) override;
  void RowMoved(Integer FromIndex, Integer ToIndex) override;
  String GetEditMask(Integer ACol, Integer ARow) override;
  String GetEditText(Integer ACol, Integer ARow) override;
  void SetEditText(Integer ACol, Integer ARow, const String& Value) override;
  bool SelectCell(Integer ACol, Integer ARow) override;
  void TopLeftChanged() override;
  bool VertLinesVisible() override { return true; }
  void DrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) override;
};

class TNVclDrawGrid : public TNVclCustomDrawGrid {
  PM_CLASS(TNVclDrawGrid, TNVclCustomDrawGrid)
 public:
  explicit TNVclDrawGrid(TComponent* owner = nullptr) : TNVclCustomDrawGrid(owner) {}
};

// --- Sparse cell storage ---

enum TSPAQuantum { SPASmall, SPALarge };

// Pointers in sections of 16 or 256 entries under a directory; memory grows with the
// sections touched, not with the highest index.
class TSparsePointerArray : public TObject {
  PM_CLASS(TSparsePointerArray, TObject)
 public:
  using TSPAApply = std::function<Integer(Integer, void*)>;
  explicit TSparsePointerArray(TSPAQuantum Quantum);
  ~TSparsePointerArray() override;
  void* GetAt(Integer Index);
  void PutAt(Integer Index, void* Item);
  // The entry's slot, made (with its section) when missing.
  void** MakeAt(Integer Index);
  // Makes the section of Index (and the directory up to it) and stores nothing: a step that
  // must not fail halfway asks for its room before it writes.
  void Reserve(Integer Index);
  Integer ForAll(const TSPAApply& ApplyFunction);
  void ResetHighBound();
  // Moves every item held from Lo to Hi by Delta places; the places they go to must be free
  // (but for the ones that move away themselves). Costs the sections of the range that exist.
  // Done whole or not at all: the room is made before any item moves.
  void ShiftRange(Integer Lo, Integer Hi, Integer Delta);
  Integer HighBound() const { return FHighBound; }
  // Directory slots and sections held (for tests and the memory figure).
  Cardinal SlotsInDir() const { return slotsInDir; }
  Integer SectionCount() const;

 private:
  void*** secDir = nullptr;
  Cardinal slotsInDir = 0;
  uint16_t indexMask;
  uint16_t secShift;
  Integer FHighBound = -1;
  uint16_t FSectionSize;
  Integer cachedIndex = -1;
  void* cachedValue = nullptr;
  // The sections made, in order: walks go through these, not through the whole directory.
  std::vector<Cardinal> fSections;
};

class TSparseList : public TObject {
  PM_CLASS(TSparseList, TObject)
 public:
  explicit TSparseList(TSPAQuantum Quantum);
  ~TSparseList() override;
  void* Get(Integer Index);
  void Put(Integer Index, void* Item);
  void Insert(Integer Index, void* Item);
  void Delete(Integer Index);
  void Exchange(Integer Index1, Integer Index2);
  void Move(Integer CurIndex, Integer NewIndex);
  void Clear();
  Integer ForAll(const TSparsePointerArray::TSPAApply& ApplyFunction) { return FList->ForAll(ApplyFunction); }
  Integer Count() const { return FCount; }
  TSparsePointerArray* Array() const { return FList; }

 private:
  // Raises the list error for a negative index and for one the count could not pass.
  static void CheckIndex(Integer Index);
  TSparsePointerArray* FList;
  Integer FCount = 0;
  TSPAQuantum FQuantum;
};

// A text and an object per index over a sparse list; streams its entries as "List".
class TStringSparseList : public TStrings {
  PM_CLASS(TStringSparseList, TStrings)
 public:
  explicit TStringSparseList(TSPAQuantum Quantum);
  ~TStringSparseList() override;
  void Insert(Integer Index, const String& S) override;
  void Delete(Integer Index) override;
  void Exchange(Integer Index1, Integer Index2) override;
  void Clear() override;
  TSparseList* List() const { return FList; }
  // The "List" property in our own layout: a 32-bit count, then per present entry its index
  // (32-bit) and its text (32-bit length in UTF-16 units, then the units), little-endian.
  // Reading checks every length against what the stream holds; a bad stream raises its read
  // error and leaves the list as it was.
  void WriteData(TStream* Stream);
  void ReadData(TStream* Stream);
  TNotifyEvent OnChange;

 protected:
  String Get(Integer Index) const override;
  Integer GetCount() const override { return FList->Count(); }
  TObject* GetObject(Integer Index) const override;
  void Put(Integer Index, const String& S) override;
  void PutObject(Integer Index, TObject* AObject) override;
  void Changed();

 private:
  TSparseList* FList;
};

// --- The string grid ---

class TNVclStringGrid;

// A row (FIndex = row + 1) or a column (FIndex = -(column + 1)) of a string grid as a list.
class TStringGridStrings : public TStrings {
  PM_CLASS(TStringGridStrings, TStrings)
 public:
  TStringGridStrings(TNVclStringGrid* AGrid, Integer AIndex) : FGrid(AGrid), FIndex(AIndex) {}
  Integer Add(const String& S) override;
  void Assign(const TStrings* Source) override;
  void Clear() override;
  void Delete(Integer Index) override;
  void Insert(Integer Index, const String& S) override;

 protected:
  String Get(Integer Index) const override;
  Integer GetCount() const override;
  TObject* GetObject(Integer Index) const override;
  void Put(Integer Index, const String& S) override;
  void PutObject(Integer Index, TObject* AObject) override;
  void SetUpdateState(bool Updating) override;

 private:
  TGridCoord CalcXY(Integer Index) const;
  TNVclStringGrid* FGrid;
  Integer FIndex;
};

class TNVclStringGrid : public TNVclDrawGrid {
  PM_CLASS(TNVclStringGrid, TNVclDrawGrid)
 public:
  explicit TNVclStringGrid(TComponent* owner = nullptr);
  ~TNVclStringGrid() override;
  void BeforeDestruction() override;

  String Cells(Integer ACol, Integer ARow) const;
  void SetCells(Integer ACol, Integer ARow, const String& Value);
  TObject* Objects(Integer ACol, Integer ARow) const;
  void SetObjects(Integer ACol, Integer ARow, TObject* Value);
  TStrings* Rows(Integer Index);
  void SetRows(Integer Index, TStrings* Value) { Rows(Index)->Assign(Value); }
  TStrings* Cols(Integer Index);
  void SetCols(Integer Index, TStrings* Value) { Cols(Index)->Assign(Value); }
  // Rows holding at least one cell (for the memory figure).
  Integer StoredRowCount() const;

 protected:
  void ColumnMoved(Integer FromIndex, Integer ToIndex) override;
  void RowMoved(Integer FromIndex, Integer ToIndex) override;
  String GetEditText(Integer ACol, Integer ARow) override;
  void SetEditText(Integer ACol, Integer ARow, const String& Value) override;
  void DrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) override;
  void Update(Integer ACol, Integer ARow);
  using TNVclDrawGrid::Update;
  void SetUpdateState(bool Updating);

 private:
  friend class TStringGridStrings;
  void InitializeLists();
  TStringSparseList* EnsureDataRow(Integer ARow);
  TStringSparseList* DataRow(Integer ARow) const;
  TStringGridStrings* EnsureColRow(Integer Index, bool IsCol);
  bool FUpdating = false;
  bool FNeedsUpdating = false;
  Integer FEditUpdate = 0;
  TSparseList* FData = nullptr;
  TSparseList* FRows = nullptr;
  TSparseList* FCols = nullptr;
};

void InitializeVclGrids();
void FinalizeVclGrids();
