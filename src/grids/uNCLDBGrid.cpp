/*
 * Implements a data grid whose colours come from the style manager and whose rows can be marked.
 * HighlightCell passes each cell to the cell object, which puts the colours for the row's state on
 * the canvas; DrawColumnCell starts from the canvas brush and lets the owner's handlers adjust
 * colours before drawing. Marks live in FBookmarks and count only while fMultiSelect is on.
 * WndProc turns wheel messages into row or column moves and resets the cell's colours on a style
 * change. While the paint log is active, the message handlers run inside Traced.
 * InitializeNCLDBGrid registers the handlers, style hook and classes.
 */
#include "grids/uNCLDBGrid.h"

#include <algorithm>
#include <type_traits>

#include "appservices/uPmLogKinds.h"
#include "controls/iNCLDialogs.h"
#include "controls/iPmImageListACe.h"
#include "controls/uNCLPanel.h"
#include "controls/uPmImageListACe.h"
#include "editors/uNCLScrollingStyleHook.h"
#include "editors/uVisualEffects.h"
#include "sys/system/MessageMap.h"
#include "sys/system/Saturate.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/Messages.h"
#include "sys/vcl/win/WinApi.h"

PM_CLASS_IMPL(TNCLCustDBGrid)
PM_CLASS_IMPL(TNCLDBGridColumns)
PM_CLASS_IMPL(TNCLDBGrid)
PM_CLASS_IMPL(TNCLDBGrid::TNCLCell)

namespace {

// Never null: SetGridRowHeightModeFunc puts the default back when it is given null, so
// GridRowHeightMode calls it unchecked.
TGridRowHeightModeFunc gRowHeightMode = &GetGridRowHeightMode;

// A named colour of the style manager; without one (no GUI services yet) the grid keeps the
// colour it would have had.
TColor StyleColor(const Char* AName, TColor AFallback) {
  IPtr<IPmOstrelStyleManagerACe> manager = PmOstrelStyleManager();
  return manager ? manager->GetOSTRELColor(AName) : AFallback;
}

bool CustomStyle() { return TStyleManager::IsCustomStyleActive(); }

bool Tracing() {
  TPmCustomLog* log = GridPaintMsgLog();
  return log && log->GetActive();
}

// One traced handler: the before and after lines around the step, the message and the
// exception logged when it fails (and raised again); the step's result is returned.
template <class F>
auto Traced(const String& ABefore, const String& AAfter, const String& AExceptMessage, const String& AException,
            TMessage& Message, F&& AStep) {
  // Used without a null test, so callers have to ask Tracing first.
  TPmCustomLog* log = GridPaintMsgLog();
  log->WriteWndMessage(ABefore, Message, logDebug);
  auto logAfter = [&] { log->WriteWndMessage(AAfter, Message, logDebug); };
  auto logFailure = [&](const Exception& e) {
    log->WriteWndMessage(AExceptMessage, Message, logDebug);
    log->WriteException(AException, &e, logError);
  };
  // A void result cannot be stored, so such steps need their own branch. In both branches the
  // after line is written only when the step returns normally.
  if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
    WithErrorNote(AStep, logFailure);
    logAfter();
  } else {
    auto result = WithErrorNote(AStep, logFailure);
    logAfter();
    return result;
  }
}

}  // namespace

void SetGridRowHeightModeFunc(TGridRowHeightModeFunc AFunc) { gRowHeightMode = AFunc ? AFunc : &GetGridRowHeightMode; }

Byte GridRowHeightMode() { return gRowHeightMode(); }

TColor GridStyleColor(const Char* AName, TColor AFallback) { return StyleColor(AName, AFallback); }

// --- Columns ---

void TNCLDBGridColumns::Update(TCollectionItem* Item) {
  inherited::Update(Item);
  TNVclCustomDBGrid* grid = Grid();
  // A null Item means the change concerns the collection as a whole, and only then is the layout
  // rebuilt. While the grid is loading this is skipped, as columns are still coming in.
  if (!Item && grid && !(grid->ComponentState() & csLoading)) grid->LayoutChanged();
}

// --- The cell object ---

TNCLDBGrid::TNCLCell::TNCLCell(TNCLDBGrid* AGrid)
    : fGrid(AGrid), fFontColors(New<TPmDBGridFontColors>()), fBackgroundColors(New<TPmDBGridBackgroundColors>()) {}

TNCLDBGrid::TNCLCell::~TNCLCell() {
  FreeAndNil(fBackgroundColors);
  FreeAndNil(fFontColors);
}

void TNCLDBGrid::TNCLCell::InitColors() {
  // The sets are read at the first highlight, not in the constructor, and then kept for the
  // following cells until the flag is cleared.
  if (fColorsInitialized) return;
  IPtr<IPmOstrelStyleManagerACe> manager = PmOstrelStyleManager();
  fFontColors->Init(manager.get());
  fBackgroundColors->Init(manager.get());
  fColorsInitialized = true;
}

TCanvas* TNCLDBGrid::TNCLCell::GetCanvas() { return fGrid->Canvas(); }
TGridDataLink* TNCLDBGrid::TNCLCell::GetDataLink() { return fGrid->DataLink(); }
Integer TNCLDBGrid::TNCLCell::GetFixedCols() { return fGrid->FixedCols(); }
Integer TNCLDBGrid::TNCLCell::GetFixedRows() { return fGrid->FixedRows(); }
Integer TNCLDBGrid::TNCLCell::GetRow() { return fGrid->Row(); }
bool TNCLDBGrid::TNCLCell::GetTitleButtons() { return fGrid->fTitleButtons; }
Integer TNCLDBGrid::TNCLCell::GetTitleOffset() { return fGrid->TitleOffset(); }
bool TNCLDBGrid::TNCLCell::IsReadOnly() { return fGrid->ReadOnly(); }

bool TNCLDBGrid::TNCLCell::GridFocused() {
  // The in-place editor takes the focus away from the grid window while a cell is edited; counting
  // it keeps the rows in their focused colours.
  return fGrid->Focused() || (fGrid->InplaceEditor() && fGrid->InplaceEditor()->Focused());
}

bool TNCLDBGrid::TNCLCell::IsGreyIfReadOnly() {
  if (StyleServices()->Enabled() && CustomStyle()) return false;
  return fGrid->GreyIfReadOnly();
}

// Title rows give a negative data row and must not reach RowSelected.
bool TNCLDBGrid::TNCLCell::IsDataRowSelected(Integer ADataRow) { return ADataRow >= 0 && fGrid->RowSelected(ADataRow); }

TColor TNCLDBGrid::TNCLCell::Pick(TPmDBGridColors* s, bool actual, bool selected, bool background) {
  // Matters only for a row that is neither current nor marked; the branches below return first for
  // the others.
  const bool greyReadOnly = IsGreyIfReadOnly() && IsReadOnly();
  if (GridFocused()) {
    if (selected && actual) return s->fActiveSelectedRecordHavingFocus;
    if (selected)
      return background && StyleServices()->IsSystemStyle() ? s->fInactiveSelectedRecordWithoutFocus
                                                             : s->fInactiveSelectedRecordHavingFocus;
    if (actual) return s->fActiveRecordHavingFocus;
  } else {
    if (selected) return actual ? s->fActiveSelectedRecordWithoutFocus : s->fInactiveSelectedRecordWithoutFocus;
    if (actual) return s->fActiveRecordWithoutFocus;
  }
  // Reached by unmarked other rows, with or without focus. In a read-only grid that is to be
  // greyed they borrow the background or font of a marked row without focus.
  return greyReadOnly ? s->fInactiveSelectedRecordWithoutFocus : s->fInactiveRecordHavingFocus;
}

TColor TNCLDBGrid::TNCLCell::GetHighlightBackgroundColor(bool mRowIsActual, bool mRowIsSelected) {
  return Pick(fBackgroundColors, mRowIsActual, mRowIsSelected, true);
}

TColor TNCLDBGrid::TNCLCell::GetHighlightFontColor(bool mRowIsActual, bool mRowIsSelected) {
  return Pick(fFontColors, mRowIsActual, mRowIsSelected, false);
}

bool TNCLDBGrid::TNCLCell::Highlight(Integer, Integer ADataRow, const String&, TGridDrawState) {
  if (!GetDataLink()->Active()) return false;
  InitColors();
  // Row counts the title row and ADataRow does not: with a title offset of 1, grid row 3 is data
  // row 2.
  const bool actual = ADataRow == GetRow() - GetTitleOffset();
  const bool selected = IsDataRowSelected(ADataRow);
  TCanvas* c = GetCanvas();
  c->Brush()->SetColor(GetHighlightBackgroundColor(actual, selected));
  const TColor font = GetHighlightFontColor(actual, selected);
  c->Pen()->SetColor(font);
  c->Font()->SetColor(font);
  // The outcome lies in the canvas colours set above; the result is false for marked and current
  // rows too.
  return false;
}

void TNCLDBGrid::TNCLCell::GetBtnParams(TColumn* AColumn, TFont* AFont, TColor& ABackground, TSortMarker& ASortMarker,
                                        bool AIsDown) {
  fGrid->GetBtnParams(AColumn, AFont, ABackground, ASortMarker, AIsDown);
}

void TNCLDBGrid::TNCLCell::DoGetBtnParams(TField* AField, TColor& ABackground, TSortMarker& ASortMarker, bool AIsDown) {
  if (fGrid->OnGetBtnParams)
    fGrid->OnGetBtnParams(fGrid, AField, fGrid->Canvas()->Font(), ABackground, ASortMarker, AIsDown);
}

// --- The grid ---

TNCLDBGrid::TNCLDBGrid(TComponent* owner) : TNCLCustDBGrid(owner) {
  SetBorderStyle(bsNone);
  fCell = CreateCell();
  fRowHighlight = true;
  fPressedCol = nullptr;
  fLastFindingValueInGridSuccessful = false;
  // Goes through SetDBOptions, which splits off the multi-select bit. With row selection on from
  // the start, the fRowHighlight case in DrawColumnCell applies only once that option is taken
  // out.
  SetDBOptions((DBOptions() | DBGridOpt(dgRowSelect) | DBGridOpt(dgAlwaysShowSelection)) & ~DBGridOpt(dgEditing));
  fIgnoreRestoreHighlightColor = false;
}

TNCLDBGrid::~TNCLDBGrid() {
  TNCLCell* cell = fCell;
  // Cleared before the cell is freed, so that no later reader finds a pointer to a freed object.
  fCell = nullptr;
  FreeObj(cell);
}

TNCLDBGrid::TNCLCell* TNCLDBGrid::CreateCell() { return New<TNCLCell>(this); }

TDBGridColumns* TNCLDBGrid::CreateColumns() { return New<TNCLDBGridColumns>(this, TColumn::StaticClass()); }

TDBGridOptions TNCLDBGrid::DBOptions() const {
  // The multi-select bit is kept in fMultiSelect. It is masked out of the inherited options on
  // reading and writing and added back only here, so marking is handled by this class.
  const TDBGridOptions o = inherited::DBOptions() & ~DBGridOpt(dgMultiSelect);
  return fMultiSelect ? o | DBGridOpt(dgMultiSelect) : o;
}

void TNCLDBGrid::SetDBOptions(TDBGridOptions Value) {
  inherited::SetDBOptions(Value & ~DBGridOpt(dgMultiSelect));
  SetMultiSelect(Value & DBGridOpt(dgMultiSelect));
}

void TNCLDBGrid::SetMultiSelect(bool Value) {
  if (Value == fMultiSelect) return;
  fMultiSelect = Value;
  // Marks do not outlive the mode: switching it off and on again starts with none.
  if (!Value) FBookmarks->Clear();
}

Integer TNCLDBGrid::SelCount() { return fMultiSelect && FDataLink && FDataLink->Active() ? FBookmarks->Count() : 0; }

void TNCLDBGrid::SetRowsHeight(Integer Value) {
  if ((ComponentState() & csDesigning) || Value == DefaultRowHeight()) return;
  SetDefaultRowHeight(Value);
  // The title row is two pixels higher than the data rows, 27 for a height of 25. The addition
  // saturates, so a huge height cannot overflow.
  if (FOptions & DBGridOpt(dgTitles)) SetRowHeights(0, SatAdd(Value, 2));
  if (HandleAllocated()) {
    const TRect r = GetClientRect();
    // The window keeps its size, but the message makes the grid go through its resize handling
    // with the new row heights. Without a window there is nothing to send it to, and asking for
    // Handle would create one.
    SendMessage(Handle(), WM_SIZE, 0, MakeLParam(r.Width(), r.Height()));
  }
}

void TNCLDBGrid::SetTitleButtons(bool Value) {
  if (Value == fTitleButtons) return;
  fTitleButtons = Value;
  Invalidate();
}

Integer TNCLDBGrid::FixedRowsHeight() {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return info.Vert.FixedBoundary;
}

TColumn* TNCLDBGrid::ColumnByGridCol(Integer ACol) {
  // Grid columns include the indicator, data columns do not. With an indicator offset of 1, grid
  // column 3 is column 2, and the indicator itself becomes -1 and yields null.
  if (FOptions & DBGridOpt(dgIndicator)) ACol -= FIndicatorOffset;
  if (!FDataLink || !FDataLink->Active() || ACol < 0 || ACol >= FColumns->Count()) return nullptr;
  return FColumns->Items(ACol);
}

bool TNCLDBGrid::ActiveRowSelected() {
  if (!fMultiSelect || !FDataLink || !FDataLink->Active()) return false;
  // Tests the record the data set stands on, not a row number; an empty bookmark counts as
  // unmarked.
  const TBookmark b = FDataLink->DataSet()->GetBookmark();
  return !b.empty() && FBookmarks->Find(b);
}

bool TNCLDBGrid::Locate(const String& AField, const Variant& AValue, Integer APosition) {
  TDataSet* ds = FDataLink ? FDataLink->DataSet() : nullptr;
  if (!ds) return false;
  if (!ds->Locate(AField, AValue, 0)) return false;
  // Moving ahead and back scrolls the records below the found one into view. With 10 visible rows
  // and position 3 it asks for 7 steps; if only 4 records follow, MoveBy returns 4 and the way
  // back is 4 as well, so the found record is current again.
  const Integer travelled = ds->MoveBy(VisibleRowCount() - APosition);
  ds->MoveBy(-travelled);
  return true;
}

void TNCLDBGrid::Loaded() {
  // fSuppressIndicatorColumn decides about the indicator, whatever the loaded options say.
  // Starting from DBOptions keeps the multi-select bit, which SetDBOptions would otherwise take as
  // switched off.
  TDBGridOptions o = DBOptions();
  if (fSuppressIndicatorColumn)
    o &= ~DBGridOpt(dgIndicator);
  else
    o |= DBGridOpt(dgIndicator);
  SetDBOptions(o);
  inherited::Loaded();
}

void TNCLDBGrid::DoGetCellParams(TField* AField, TFont* AFont, TColor& ABackground, bool AHighlight) {
  if (!OnGetCellParams && !OnGetCellProps) return;
  // Handlers write into the caller's font and background directly, so the old colours are saved
  // first. Only colours are put back for a highlighted cell; other font changes, such as bold,
  // stay. When both handlers are set, OnGetCellParams alone is called.
  const TColor savedBack = ABackground, savedFont = AFont->Color();
  if (OnGetCellParams)
    OnGetCellParams(this, AField, AFont, ABackground, AHighlight);
  else
    OnGetCellProps(this, AField, AFont, ABackground);
  // Handlers do not recolour a highlighted cell.
  if (AHighlight && !fIgnoreRestoreHighlightColor) {
    ABackground = savedBack;
    AFont->SetColor(savedFont);
  }
}

void TNCLDBGrid::DrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) {
  // DrawColumnCell is not told the grid row, so it is remembered here for the duration of the
  // inherited call.
  fDrawCellRow = ARow;
  inherited::DrawCell(ACol, ARow, ARect, AState);
}

void TNCLDBGrid::DrawColumnCell(const TRect& ARect, Integer DataCol, TColumn* Column, TGridDrawState AState) {
  TCanvas* c = Canvas();
  TColor background = c->Brush()->Color();
  const bool shown = (FOptions & DBGridOpt(dgAlwaysShowSelection)) || fCell->GridFocused();
  bool highlight = (AState & GridDS(gdSelected)) && shown;
  // Without row selection the state marks a single cell; this extends the highlight to the whole
  // current row.
  if (fDrawCellRow == Row() && !(FOptions & DBGridOpt(dgRowSelect)) && fRowHighlight) highlight = shown;
  // A marked row counts as highlighted even when the selection is hidden for lack of focus.
  if (!highlight) highlight = ActiveRowSelected();
  DoGetCellParams(Column ? Column->Field() : nullptr, c->Font(), background, highlight);
  c->Brush()->SetColor(background);
  // Default drawing comes first, so whatever the inherited call draws lands on top of it.
  if (DBDefaultDrawing()) DefaultDrawColumnCell(ARect, DataCol, Column, AState);
  inherited::DrawColumnCell(ARect, DataCol, Column, AState);
}

bool TNCLDBGrid::HighlightCell(Integer DataCol, Integer DataRow, const String& Value, TGridDrawState AState) {
  return fCell->Highlight(DataCol, DataRow, Value, AState);
}

TColor TNCLDBGrid::GetEmptyAreaColor() {
  if (CustomStyle() && GreyIfReadOnly() && FReadOnly)
    return StyleColor(u"acl_InactiveSelectedRecordWithoutFocusBack", inherited::GetEmptyAreaColor());
  return inherited::GetEmptyAreaColor();
}

void TNCLDBGrid::DrawRowEdge(const TRect& ARect, Integer, bool ALeft, Integer ALineWidth) {
  TRect r = ARect;
  // A row at the far end of the grid's extent must not wrap round.
  r.Top = SatSub(r.Top, ALineWidth);
  r.Bottom = SatAdd(r.Bottom, ALineWidth);
  // The strip is one edge wide but also covers the lines above and below the row: with a line
  // width of 1, a row from 100 to 125 is filled from 99 to 126.
  const Integer edge = GetEdgeHorizontal();
  if (ALeft)
    r.Right = SatAdd(r.Left, edge);
  else
    r.Left = SatSub(r.Right, edge);
  TCanvas* c = Canvas();
  c->Brush()->SetColor(StyleColor(u"acl_BlankColor", Color()));
  c->FillRect(r);
}

TColor TNCLDBGrid::GetLineColor() { return StyleColor(u"acl_GridLineColor", inherited::GetLineColor()); }
TColor TNCLDBGrid::GetCellColor() { return StyleColor(u"acl_GridBackgroundColor", inherited::GetCellColor()); }
TColor TNCLDBGrid::GetFixedLineColor() {
  return StyleColor(u"acl_GridFixedBorderColor", inherited::GetFixedLineColor());
}
TColor TNCLDBGrid::GetFixedCellColor() { return StyleColor(u"acl_GridFixedColor", inherited::GetFixedCellColor()); }

void TNCLDBGrid::GetRowIndicator(Integer ARow, const TRect& ARect, Integer& AIndicator) {
  inherited::GetRowIndicator(ARow, ARect, AIndicator);
  // Runs after the inherited choice because it builds on it: the current-row indicator becomes its
  // marked form, and whatever else was chosen becomes the plain marked one.
  if (!fMultiSelect || !RowSelected(ARow - FTitleOffset)) return;
  AIndicator = AIndicator == kIndicatorCurrent ? kIndicatorSelectedCurrent : kIndicatorSelected;
}

Integer NCLIndicatorImage(Char AIndicator, bool AFocused) {
  // Each code has a focused image and an unfocused one two places later, 1 and 3 or 0 and 2. Any
  // other code gives -1, for which DrawIndicatorImage draws nothing under a custom style.
  switch (AIndicator) {
    case u'$': return AFocused ? 1 : 3;
    case u'%': return AFocused ? 0 : 2;
    default: return -1;
  }
}

void TNCLDBGrid::DrawIndicatorImage(const TRect& ARect, Integer AImageCode, TColor AColor, Integer ALeft) {
  if (!CustomStyle()) {
    inherited::DrawIndicatorImage(ARect, AImageCode, AColor, ALeft);
    return;
  }
  const Integer index = NCLIndicatorImage(static_cast<Char>(AImageCode), fCell->GridFocused());
  if (index < 0) return;
  IPtr<IPmImageListACe> registry;
  IPtr<IPmStyle> style = GetPmStyle();
  // The images belong to the current style. If the style, its image registry, the list or the
  // index is missing, the cell simply stays without an indicator.
  if (!style || style->QueryInterface(IPmImageListACe::IID, registry.out()) != S_OK || !registry) return;
  TCustomImageList* list = registry->GetImageList(u"GridIndicators");
  if (!list || index >= list->Count()) return;
  // Centres the image: in a cell 20 wide, a 16-wide image starts 2 to the right of the left edge.
  const Integer x = ARect.Left + (ARect.Width() - list->Width()) / 2;
  const Integer y = ARect.Top + (ARect.Height() - list->Height()) / 2;
  list->Draw(Canvas(), x, y, index);
}

void TNCLDBGrid::AfterDrawIndicator(const TRect& ARect) {
  if (!CustomStyle()) return;
  TCanvas* c = Canvas();
  c->Pen()->SetColor(StyleColor(u"acl_GridLineColor", GetLineColor()));
  // Both lines lie outside the rectangle, two pixels above its top and one below its bottom.
  // LineTo leaves out its end point, so Right + 1 is needed to paint the pixel at Right.
  c->MoveTo(ARect.Left - 1, ARect.Top - 2);
  c->LineTo(ARect.Right + 1, ARect.Top - 2);
  c->MoveTo(ARect.Left - 1, ARect.Bottom + 1);
  c->LineTo(ARect.Right + 1, ARect.Bottom + 1);
}

TColor TNCLDBGrid::GetStyledTitleFontColor(TColumn* AColumn) {
  TColor back = clNone;
  TSortMarker marker = smNone;
  // Called for the sort marker alone, hence the null font and the unused background; a column
  // sorted either way gets the sorting colour. GetStyledTitleBackColor does the same.
  GetBtnParams(AColumn, nullptr, back, marker, false);
  return StyleColor(marker == smDown || marker == smUp ? u"acl_SortingColumnTitleFont" : u"acl_StyleFontColor",
                    clWindowText);
}

TColor TNCLDBGrid::GetStyledTitleBackColor(TColumn* AColumn) {
  TColor back = clNone;
  TSortMarker marker = smNone;
  GetBtnParams(AColumn, nullptr, back, marker, false);
  return StyleColor(marker == smDown || marker == smUp ? u"acl_SortingColumnTitleBack" : u"acl_BlankColor",
                    clBtnFace);
}

Integer TNCLDBGrid::GetMinTitleRowHeight() { return 30; }

Integer TNCLDBGrid::GetMinRowHeight() { return 25; }

bool TNCLDBGrid::CanEditShow() { return inherited::CanEditShow() && !ReadOnly(); }

void TNCLDBGrid::TopLeftChanged() {
  inherited::TopLeftChanged();
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

void TNCLDBGrid::ColumnGone(TColumn* AColumn) {
  inherited::ColumnGone(AColumn);
  // The column is going away, so a pointer kept from the last mouse press must not outlive it.
  if (fPressedCol == AColumn) fPressedCol = nullptr;
}

void TNCLDBGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Comes first because the marking below toggles the current row, and the inherited handling may
  // change which row that is.
  inherited::MouseDown(Button, Shift, X, Y);
  const TGridCoord cell = MouseCoord(X, Y);
  fPressedCol = ColumnByGridCol(cell.X);
  // In design mode, or when columns can be resized, a press in the title area ends here and does
  // not change marks.
  if (((ComponentState() & csDesigning) || (FOptions & DBGridOpt(dgColumnResize))) && cell.Y < FTitleOffset) return;
  if (Button == mbLeft && (Shift & ssCtrl) && fMultiSelect && FDataLink->Active() &&
      !FDataLink->DataSet()->IsEmpty())
    FBookmarks->SetCurrentRowSelected(!FBookmarks->CurrentRowSelected());
}

void TNCLDBGrid::WndProc(TMessage& Message) {
  auto step = [&] {
    if (Message.Msg == WM_MOUSEWHEEL) {
      if (TWinControlHelper::IsInActiveWindow(this)) {
        // The high word is signed: 0xFF88 is -120, a turn towards the user.
        const auto delta = static_cast<int16_t>((Message.WParam >> 16) & 0xFFFF);
        if (Message.WParam & MK_CONTROL) {
          // With Ctrl held the wheel scrolls sideways by one column a message, never further left
          // than the first column after the fixed ones.
          if (delta > 0 && LeftCol() > FixedCols()) {
            SetLeftCol(LeftCol() - 1);
            Invalidate();
          } else if (delta < 0 && LeftCol() < ColCount() - 1) {
            SetLeftCol(LeftCol() + 1);
            Invalidate();
          }
          // Zero means the message is used up: the test at the end of the step then skips the
          // inherited handling.
          Message.Msg = 0;
        } else {
          // A turn of the wheel moves a row as the arrow keys do.
          Message.Msg = WM_KEYDOWN;
          Message.WParam = delta > 0 ? VK_UP : VK_DOWN;
          Message.LParam = 0;
        }
      } else {
        Message.Msg = 0;
      }
    } else if (Message.Msg == CM_MOUSEWHEEL && !TWinControlHelper::IsInActiveWindow(this)) {
      Message.Msg = 0;
    }
    // The colours are reset before the inherited handling, which may already repaint.
    if (Message.Msg == CM_STYLECHANGED || Message.Msg == WM_NCL_STYLEREFRESH) fCell->ResetColors();
    if (Message.Msg != 0) inherited::WndProc(Message);
  };
  if (!Tracing()) {
    step();
    return;
  }
  const Integer n = fNumberMessage;
  // Messages handled inside this one get numbers above 100000, which shows the nesting in the log.
  // With n at 0, a nested message is numbered 100001; if none came, the counter ends at 1 for the
  // next message.
  fNumberMessage += 100001;
  const String suffix = Name() + u"_" + IntToStr(n);
  Traced(u"TNCLDBGrid.WndProc_Before:" + suffix, u"TNCLDBGrid.WndProc_After :" + suffix,
         u"TNCLDBGrid.WndProc.ExceptMessage:", u"TNCLDBGrid.WndProc.Exception:", Message, [&] {
           step();
           fNumberMessage -= 100000;
         });
}

bool TNCLDBGrid::DoHandleStyleMessage(TMessage& Message) {
  if (!Tracing()) return inherited::DoHandleStyleMessage(Message);
  // The counter is read but not advanced, so inside WndProc's message 0 this line carries 100001.
  const String suffix = Name() + u"_" + IntToStr(fNumberMessage);
  return Traced(u"TNCLDBGrid.DoHandleStyleMessage.MessageBefore_" + suffix,
                u"TNCLDBGrid.DoHandleStyleMessage.MessageAfter _" + suffix,
                u"TNCLDBGrid.DoHandleStyleMessage.ExceptMessage", u"TNCLDBGrid.DoHandleStyleMessage.Exception",
                Message, [&] { return inherited::DoHandleStyleMessage(Message); });
}

void TNCLDBGrid::WMPaintNCL(TMessage& Message) {
  if (!Tracing()) {
    VCL_INHERITED(Message);
    return;
  }
  Traced(u"TNCLDBGrid.WMPaint_Before:", u"TNCLDBGrid.WMPaint_After :", u"TNCLDBGrid.WMPaint.ExceptMessage:",
         u"TNCLDBGrid.WMPaint.Exception:", Message, [&] { VCL_INHERITED(Message); });
}

void TNCLDBGrid::WMNCPaintNCL(TMessage& Message) {
  if (!Tracing()) {
    VCL_INHERITED(Message);
    return;
  }
  Traced(u"TNCLDBGrid.WMNCPaint_Before:", u"TNCLDBGrid.WMNCPaint_After :", u"TNCLDBGrid.WMNCPaint.ExceptMessage:",
         u"TNCLDBGrid.WMNCPaint.Exception:", Message, [&] { VCL_INHERITED(Message); });
}

void TNCLDBGrid::WMContextMenuNCL(TMessage& Message) {
  // Screen coordinates are signed, as monitors left of or above the main one have negative ones.
  // Both at -1 means the menu was asked for by keyboard, which is left to the inherited handler.
  const auto x = static_cast<int16_t>(Message.LParam & 0xFFFF), y = static_cast<int16_t>((Message.LParam >> 16) & 0xFFFF);
  if ((FOptions & DBGridOpt(dgTitles)) && fTitleButtons && !(x == -1 && y == -1)) {
    const TPoint p = ScreenToClient(TPoint{x, y});
    const TGridCoord cell = MouseCoord(p.X, p.Y);
    if (cell.X != -1 && cell.Y != -1 && cell.Y < FTitleOffset) {
      // A title button has no context menu.
      Message.Result = 1;
      return;
    }
  }
  VCL_INHERITED(Message);
}

void TNCLDBGrid::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_CONTEXTMENU, TNCLDBGrid::WMContextMenuNCL),
                                          PM_MESSAGE(WM_PAINT, TNCLDBGrid::WMPaintNCL),
                                          PM_MESSAGE(WM_NCPAINT, TNCLDBGrid::WMNCPaintNCL)});
}

void InitializeNCLDBGrid() {
  TNCLDBGrid::RegisterMessages();
  TCustomStyleEngine::RegisterStyleHook(TNCLDBGrid::StaticClass(), TNCLScrollingStyleHook::StaticClass());
  // Registered classes can be found by name when a form is read from a stream.
  for (TClass c : {TNCLCustDBGrid::StaticClass(), TNCLDBGrid::StaticClass(), TNCLDBGridColumns::StaticClass()})
    RegisterClass(c);
}

void FinalizeNCLDBGrid() {
  // Takes back what InitializeNCLDBGrid registered: the style hook, the message handlers and the
  // classes.
  TCustomStyleEngine::UnRegisterStyleHook(TNCLDBGrid::StaticClass(), TNCLScrollingStyleHook::StaticClass());
  UnregisterMessageHandlers(TNCLDBGrid::StaticClass());
  for (TClass c : {TNCLCustDBGrid::StaticClass(), TNCLDBGrid::StaticClass(), TNCLDBGridColumns::StaticClass()})
    UnRegisterClass(c);
}
