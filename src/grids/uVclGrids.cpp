// The grid base's model and geometry: creation, the layout of the cell area, cells to pixels
// and back, and the update counter.
#include "grids/uVclGrids.h"

#include <algorithm>

#include "sys/system/Format.h"
#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/system/Saturate.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/GraphUtil.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/WinApi.h"

// Turns the grid's counts, extents and scrolled position into pixel positions, and pixels back
// into cells. The two axes are laid out independently by the same steps: CalcFixedInfo places the
// fixed cells, then CalcDrawInfoXY adds the scrolled cells up to the end of the usable area. The
// queries here build a new TGridDrawInfo from the current fields, so no layout is cached between
// calls. Window styles are set at creation, so the setters that affect them recreate the window,
// while the colour and drawing setters only repaint. InitializeVclGrids has to run before grids
// can receive the messages registered here.
PM_CLASS_IMPL(EInvalidGridOperation)
PM_CLASS_IMPL(TNVclCustomGrid)
PM_CLASS_IMPL(TPmUpdateScrollRange)

const Char* const SGridIndexOutOfRange = u"Grid index out of range";
const Char* const STooManyDeleted = u"Too many rows or columns deleted";
const Char* const SGridTooLarge = u"Grid too large for operation";
const Char* const SFixedColTooBig = u"Fixed column count must be less than column count";
const Char* const SFixedRowTooBig = u"Fixed row count must be less than row count";
const Char* const SInsertDeleteRowsGrid = u"Cannot insert or delete rows from grid";

String GridRectText(const TGridRect& r) {
  return Format(u"(%d, %d)(%d, %d)", {r.Left, r.Top, r.Right, r.Bottom});
}

// Reads the grid at the time of the call, not a snapshot. A draw info kept across a width change
// therefore pairs old boundaries with new extents, and it is usable only while the grid lives.
Integer TGetExtentsFunc::operator()(Integer index) const {
  return Rows ? Grid->RowHeights(index) : Grid->ColWidths(index);
}

// --- Creation ---

TNVclCustomGrid::TNVclCustomGrid(TComponent* owner) : TCustomControl(owner) {
  fControlStyle = csCaptureMouse | csOpaque | csDoubleClicks | csNeedsBorderPaint | csPannable | csGestures;
  // The same expression stands in IsGradientEndColorStored as the default to compare with; change
  // both together.
  FGradientEndColor = GetShadowColor(0xF0F0F0, -25);
  fColor = clWindow;
  fParentColor = false;
  SetTabStop(true);
  // With the field defaults this is 5 * 64 = 320 by 5 * 24 = 120 pixels. Grid lines and borders
  // are not added.
  SetBounds(Left(), Top(), FColCount * FDefaultColWidth, FRowCount * FDefaultRowHeight);
  Initialize();
}

TNVclCustomGrid::~TNVclCustomGrid() = default;

void TNVclCustomGrid::BeforeDestruction() {
  // The editor goes first, while it still sits in the form: a focused editor freed with the
  // children would stay the form's focused control.
  if (FInplaceEdit) FreeAndNil(FInplaceEdit);
  // No drag and no scroll timer outlives the grid.
  CancelMode();
  inherited::BeforeDestruction();
}

// Border and scroll bar styles are read here, at window creation, which is why SetBorderStyle,
// SetCtl3D and SetScrollBars recreate an existing window.
void TNVclCustomGrid::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  Params.Style |= WS_TABSTOP;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
  // Windows sends double-click messages only to window classes that have this style.
  Params.WindowClassStyle |= CS_DBLCLKS;
  // FCtl3D only chooses between the sunken edge and the plain line; without bsSingle it has no
  // effect.
  if (FBorderStyle == bsSingle) {
    if (FCtl3D)
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      Params.Style |= WS_BORDER;
  }
}

void TNVclCustomGrid::CreateWnd() {
  inherited::CreateWnd();
  UpdateInternalDrawingStyle();
  // Fresh windows show both bars by their style; the range decides.
  UpdateScrollRange();
}

// Resolves the requested style into the one in effect: themed becomes classic while style services
// are off. FDrawingStyle keeps the request, so a later call can go back to themed.
void TNVclCustomGrid::UpdateInternalDrawingStyle() {
  FInternalDrawingStyle = FDrawingStyle;
  if (FDrawingStyle == gdsThemed && !StyleServices()->Enabled()) FInternalDrawingStyle = gdsClassic;
}

// Under a parent form, the form's ActiveControl alone decides, even when the keyboard focus is
// elsewhere. Without a form, the walk goes up from the focused window, so a focused child such as
// the editor counts as the grid.
bool TNVclCustomGrid::IsActiveControl() {
  if (TCustomForm* form = GetParentForm(this)) return form->ActiveControl() == this;
  if (!HandleAllocated()) return false;
  for (HWND h = GetFocus(); h && IsWindow(h); h = GetParent(h))
    if (h == Handle()) return true;
  return false;
}

// --- Layout ---

void TNVclCustomGrid::CalcFixedInfo(TGridDrawInfo& DrawInfo) {
  auto fixedAxis = [](TGridAxisDrawInfo& a, Integer begin, Integer lineWidth, Integer fixed, Integer first,
                      Integer count, TGetExtentsFunc extent) {
    a.GridBegin = begin;
    a.EffectiveLineWidth = lineWidth;
    // Sums run at 64 bits (no count of Integer extents can leave it) and are kept saturated.
    Int64 boundary = begin;
    // An extent of -1 marks a hidden cell, which takes neither its width nor a line. From begin 0
    // with line width 1, extents 64 and -1 end at 65, while 64 and 0 end at 66, because a
    // zero-width cell keeps its line.
    for (Integer i = 0; i < fixed; ++i) {
      const Integer e = extent(i);
      if (e != -1) boundary += Int64{e} + lineWidth;
    }
    a.FixedBoundary = SatInteger(boundary);
    a.FixedCellCount = fixed;
    a.FirstGridCell = first;
    a.GridCellCount = count;
    a.GetExtent = extent;
  };
  // One line width serves the whole axis, so either option makes room for lines in both the fixed
  // and the scrolled cells.
  const bool vertLines = (HasOption(goFixedVertLine) || HasOption(goVertLine)) && VertLinesVisible();
  const bool horzLines = HasOption(goFixedHorzLine) || HasOption(goHorzLine);
  fixedAxis(DrawInfo.Horz, GetEdgeHorizontal(), vertLines ? GetGridLineWidth() : 0, FFixedCols, FTopLeft.X,
            FColCount, {this, false});
  fixedAxis(DrawInfo.Vert, GetEdgeVertical(), horzLines ? GetGridLineWidth() : 0, FFixedRows, FTopLeft.Y,
            FRowCount, {this, true});
}

void TNVclCustomGrid::CalcDrawInfoXY(TGridDrawInfo& DrawInfo, Integer UseWidth, Integer UseHeight) {
  CalcFixedInfo(DrawInfo);
  auto calcAxis = [](TGridAxisDrawInfo& a, Integer use) {
    // GridExtent is a position, not a width: it is where the usable area ends, counted from the
    // client's origin.
    a.GridExtent = SatAdd(use, a.GridBegin);
    a.GridBoundary = a.FixedBoundary;
    a.FullVisBoundary = a.FixedBoundary;
    // Stays at the first cell only if no visible cell follows. When the first one does not fit,
    // the loop sets it to FirstGridCell - 1.
    a.LastFullVisibleCell = a.FirstGridCell;
    Int64 boundary = a.FixedBoundary;
    // With FixedBoundary 65, GridExtent 200, widths of 64 and line width 1, cell 1 ends at 129 and
    // cell 2 at 194. Cell 3 would end at 259, so LastFullVisibleCell is 2, FullVisBoundary 195 and
    // GridBoundary 200.
    for (Integer i = a.FirstGridCell; i < a.GridCellCount; ++i) {
      const Integer e = a.GetExtent(i);
      if (e < 0) continue;
      // The cell's own end, its line not counted, against the area (as the boundary with the
      // line against the area with one line): a saturated start stays beyond it.
      const Int64 end = boundary + e;
      boundary = end + a.EffectiveLineWidth;
      if (end > a.GridExtent) {
        a.LastFullVisibleCell = i - 1;
        a.GridBoundary = a.GridExtent;
        return;
      }
      a.LastFullVisibleCell = i;
      // The trailing line is included, so a last cell that ends exactly at GridExtent puts both
      // boundaries one line width beyond it.
      a.FullVisBoundary = a.GridBoundary = SatInteger(boundary);
    }
  };
  calcAxis(DrawInfo.Horz, UseWidth);
  calcAxis(DrawInfo.Vert, UseHeight);
}

void TNVclCustomGrid::CalcDrawInfo(TGridDrawInfo& DrawInfo) {
  // An edge is taken off both sides here, and GridBegin adds the leading one back. A client width
  // of 300 with edges of 10 gives a usable width of 280 and a GridExtent of 290.
  CalcDrawInfoXY(DrawInfo, SatSub(ClientWidth(), 2 * Int64{GetEdgeHorizontal()}),
                 SatSub(ClientHeight(), 2 * Int64{GetEdgeVertical()}));
}

namespace {

// The start of a line on an axis; overflow is set when it lies beyond the usable area (the
// position then comes back as the axis' begin).
Integer AxisLinePos(const TGridAxisDrawInfo& a, Integer line, bool* overflow = nullptr) {
  Int64 result = a.GridBegin;
  Integer start = 0;
  if (overflow) *overflow = false;
  // Scrolled cells are summed from the first one shown, starting at the fixed boundary. A line
  // scrolled away between the fixed cells and that one skips the loop and returns GridBegin with
  // overflow unset, so callers must exclude it themselves.
  if (line >= a.FixedCellCount) {
    start = a.FirstGridCell;
    if (line >= a.FirstGridCell) result = a.FixedBoundary;
  }
  for (Integer i = start; i < line; ++i) {
    const Integer e = a.GetExtent(i);
    if (e == -1) continue;
    result += Int64{e} + a.EffectiveLineWidth;
    if (result > a.GridExtent) {
      if (overflow) *overflow = true;
      return a.GridBegin;
    }
  }
  return SatInteger(result);
}

}  // namespace

// Drops the overflow flag, so a result of GridBegin can also mean that the line is off the screen.
Integer TNVclCustomGrid::LinePos(const TGridAxisDrawInfo& AxisInfo, Integer Line) const {
  return AxisLinePos(AxisInfo, Line);
}

// Fails only when the whole range lies in the gap between the fixed cells and the first one shown.
// With 1 fixed cell and FirstGridCell 5, the range 2..4 fails and 2..7 is cut to 5..7.
bool TNVclCustomGrid::CalcAxis(const TGridAxisDrawInfo& a, Integer Min, Integer Max, Integer& ScreenMin,
                               Integer& ScreenMax, bool IncludeLine) {
  if (Min >= a.FixedCellCount && Min < a.FirstGridCell) {
    if (Max < a.FirstGridCell) return false;
    Min = a.FirstGridCell;
  }
  // Cells past the last full one are cut off, but one more is let in because it may be partly
  // visible.
  if (Max > a.LastFullVisibleCell) {
    Max = a.LastFullVisibleCell;
    if (Max < a.GridCellCount - 1) {
      ++Max;
      // A cell whose start lies beyond the area is not there; its predecessor ends the block.
      bool overflow = false;
      AxisLinePos(a, Max, &overflow);
      if (overflow) --Max;
    }
  }
  ScreenMin = AxisLinePos(a, Min);
  // AxisLinePos may answer with the axis' begin, so the end is never taken from before the start.
  // A hidden cell's -1 counts as 0, or it would pull the end back a pixel.
  ScreenMax = SatAdd(std::max(AxisLinePos(a, Max), ScreenMin), std::max(a.GetExtent(Max), 0));
  // The usable area ends at GridExtent, which holds the edge already.
  ScreenMax = std::min(ScreenMax, a.GridExtent);
  // Added after the cut at GridExtent, so the result may pass the usable area by one line width.
  if (IncludeLine) ScreenMax = SatAdd(ScreenMax, a.EffectiveLineWidth);
  return true;
}

void TNVclCustomGrid::GridRectToScreenRect(TGridRect GridRect, TRect& ScreenRect, bool IncludeLine) {
  // Cleared first and assigned only once both axes succeed, so each early return leaves an empty
  // rectangle, not a half-filled one.
  ScreenRect = TRect{};
  if (GridRect.Right < GridRect.Left || GridRect.Bottom < GridRect.Top) return;
  TGridDrawInfo DrawInfo;
  CalcDrawInfo(DrawInfo);
  // The + 1 admits the partly visible cell: if the last full column is 2, a rectangle starting at
  // column 3 is still placed, and one starting at 4 is not.
  if (GridRect.Left > DrawInfo.Horz.LastFullVisibleCell + 1 || GridRect.Top > DrawInfo.Vert.LastFullVisibleCell + 1)
    return;
  TRect r;
  if (!CalcAxis(DrawInfo.Horz, GridRect.Left, GridRect.Right, r.Left, r.Right, IncludeLine)) return;
  if (!CalcAxis(DrawInfo.Vert, GridRect.Top, GridRect.Bottom, r.Top, r.Bottom, IncludeLine)) return;
  ScreenRect = r;
}

TRect TNVclCustomGrid::BoxRect(Integer ALeft, Integer ATop, Integer ARight, Integer ABottom) {
  TRect r;
  // GridRect sorts the corners, so they may be passed in any order.
  GridRectToScreenRect(GridRect({ALeft, ATop}, {ARight, ABottom}), r, false);
  return r;
}

TRect TNVclCustomGrid::CellRect(Integer ACol, Integer ARow) { return BoxRect(ACol, ARow, ACol, ARow); }

TGridCoord TNVclCustomGrid::CalcCoordFromPoint(Integer X, Integer Y, const TGridDrawInfo& DrawInfo) {
  auto calc = [](const TGridAxisDrawInfo& a, Integer n) -> Integer {
    Integer start, stop;
    Int64 line;
    if (n < a.FixedBoundary) {
      start = 0, stop = a.FixedCellCount, line = a.GridBegin;
    } else {
      start = a.FirstGridCell, stop = a.GridCellCount, line = a.FixedBoundary;
    }
    for (Integer i = start; i < stop; ++i) {
      // A cell owns the line after it. A 64-pixel cell starting at 65 with line width 1 takes the
      // points 65 to 129.
      line += Int64{a.GetExtent(i)} + a.EffectiveLineWidth;
      if (n < line) return i;
      // Tested after the hit, so the partly visible last cell can still be found, and a long grid
      // is not walked to its end.
      if (line > a.GridExtent) break;  // nothing further is on the screen
    }
    return -1;
  };
  return {calc(DrawInfo.Horz, X), calc(DrawInfo.Vert, Y)};
}

TGridCoord TNVclCustomGrid::MouseCoord(Integer X, Integer Y) {
  TGridDrawInfo DrawInfo;
  CalcDrawInfo(DrawInfo);
  TGridCoord r = CalcCoordFromPoint(X, Y, DrawInfo);
  // The axes are searched separately, so one can hit while the other misses. Clearing both lets
  // callers test either coordinate.
  if (r.X == -1)
    r.Y = -1;
  else if (r.Y == -1)
    r.X = -1;
  return r;
}

// Finds, per axis, the lowest first cell that still shows Coord whole, by walking back from it
// until the space after the fixed cells is used up. A fixed coordinate comes back unchanged.
TGridCoord TNVclCustomGrid::CalcMaxTopLeft(const TGridCoord& Coord, const TGridDrawInfo& DrawInfo) {
  auto calcMaxCell = [](const TGridAxisDrawInfo& a, Integer start) {
    Integer result = start;
    if (start < a.FixedCellCount) return result;
    // The last cell's trailing line need not fit, hence one extra line. With GridExtent 200,
    // FixedBoundary 65, widths of 64 and line width 1, start 4 runs 201, 136, 71, 6; the last is
    // below 65, so the result is 3.
    Int64 line = Int64{a.GridExtent} + a.EffectiveLineWidth;
    for (Integer i = start; i >= a.FixedCellCount; --i) {
      const Integer e = a.GetExtent(i);
      if (e < 0) continue;
      line -= Int64{e} + a.EffectiveLineWidth;
      if (line < a.FixedBoundary) {
        // When the start cell has no width and the nearest visible cell before it is too wide to
        // fit, that cell is taken, so the view does not begin at an empty one.
        if (result == start && a.GetExtent(start) <= 0) result = i;
        break;
      }
      result = i;
    }
    return result;
  };
  return {calcMaxCell(DrawInfo.Horz, Coord.X), calcMaxCell(DrawInfo.Vert, Coord.Y)};
}

Integer TNVclCustomGrid::VisibleColCount() {
  TGridDrawInfo DrawInfo;
  CalcDrawInfo(DrawInfo);
  // Counts indexes, so hidden columns in between are included. It is 0 when not even the first
  // column fits.
  return DrawInfo.Horz.LastFullVisibleCell - LeftCol() + 1;
}

Integer TNVclCustomGrid::VisibleRowCount() {
  TGridDrawInfo DrawInfo;
  CalcDrawInfo(DrawInfo);
  return DrawInfo.Vert.LastFullVisibleCell - TopRow() + 1;
}

Integer TNVclCustomGrid::GridWidth() {
  TGridDrawInfo DrawInfo;
  CalcDrawInfo(DrawInfo);
  // Where the columns end, measured from the client's origin. It is cut to the usable area once a
  // column does not fit.
  return DrawInfo.Horz.GridBoundary;
}

Integer TNVclCustomGrid::GridHeight() {
  TGridDrawInfo DrawInfo;
  CalcDrawInfo(DrawInfo);
  return DrawInfo.Vert.GridBoundary;
}

// --- Column width for a text length ---

Integer TNVclCustomGrid::TextWidthToColWidth(Integer ATextLength, const String& ACaption, TObject* AColumnObj) {
  // The canvas measures without a window; nothing to borrow and give back here.
  return CalcColWidth(ATextLength, ACaption, AColumnObj);
}

Integer TNVclCustomGrid::CalcColWidth(Integer ATextLength, const String& ACaption, TObject* AColumnObj) {
  TCanvas* c = Canvas();
  // The font must be set before measuring, or the metrics would belong to whatever font the canvas
  // last had.
  c->SetFont(Font());
  TEXTMETRIC tm;
  c->GetTextMetrics(tm);
  const Integer w = c->TextWidth(u"0");
  // The overhang is part of each measured width but occurs once in a run of text, so it is taken
  // off per character and added back once. Ten characters of width 7 without overhang give 74. The
  // product is 64-bit, so a huge length saturates and does not wrap.
  Integer result = SatInteger(Int64{ATextLength} * (w - tm.tmOverhang) + tm.tmOverhang + 4);
  if (!ACaption.empty()) result = std::max(result, SatAdd(c->TextWidth(ACaption), 4));
  return result;
}

// --- Update counter ---

void TNVclCustomGrid::BeginUpdate() { ++FUpdateCount; }

void TNVclCustomGrid::EndUpdate() {
  // An unmatched call is ignored; a negative count would make the next BeginUpdate ineffective.
  if (FUpdateCount <= 0) return;
  // Only the outermost EndUpdate refreshes, so nested updates cost one range calculation and one
  // repaint.
  if (--FUpdateCount == 0) {
    UpdateScrollRange();
    Invalidate();
  }
}

// --- Simple properties ---

void TNVclCustomGrid::SetDrawingStyle(TGridDrawingStyle Value) {
  if (FDrawingStyle == Value) return;
  FDrawingStyle = Value;
  UpdateInternalDrawingStyle();
  Invalidate();
}

void TNVclCustomGrid::SetDefaultDrawing(bool Value) {
  if (FDefaultDrawing == Value) return;
  FDefaultDrawing = Value;
  Invalidate();
}

void TNVclCustomGrid::SetFixedColor(TColor Value) {
  if (FFixedColor == Value) return;
  FFixedColor = Value;
  Invalidate();
}

void TNVclCustomGrid::SetGradientStartColor(TColor Value) {
  if (FGradientStartColor == Value) return;
  FGradientStartColor = Value;
  Invalidate();
}

void TNVclCustomGrid::SetGradientEndColor(TColor Value) {
  if (FGradientEndColor == Value) return;
  FGradientEndColor = Value;
  Invalidate();
}

bool TNVclCustomGrid::IsGradientEndColorStored() const { return FGradientEndColor != GetShadowColor(0xF0F0F0, -25); }

void TNVclCustomGrid::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  // Without a window nothing needs doing: CreateParams reads the field when one is created.
  if (HandleAllocated()) RecreateWnd();
}

void TNVclCustomGrid::SetCtl3D(bool Value) {
  if (FCtl3D == Value) return;
  FCtl3D = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TNVclCustomGrid::SetScrollBars(TScrollStyle Value) {
  if (FScrollBars == Value) return;
  FScrollBars = Value;
  if (HandleAllocated()) RecreateWnd();
}

// --- Hooks with a base behaviour ---

TGridRect TNVclCustomGrid::GetHotTrackRect(const TGridCoord& Cell) { return {Cell.X, Cell.Y, Cell.X, Cell.Y}; }

// Row selection rules out the editor even with goEditing set. Unless goAlwaysShowEditor is set,
// the grid must also be the active control.
bool TNVclCustomGrid::CanEditShow() {
  return HasOption(goEditing) && !HasOption(goRowSelect) && FEditorMode && !(ComponentState() & csDesigning) &&
         HandleAllocated() && (HasOption(goAlwaysShowEditor) || IsActiveControl());
}

// This affects layout as well as painting: CalcFixedInfo gives columns a line width of 0 when it
// is false, so every column after the first moves.
bool TNVclCustomGrid::VertLinesVisible() { return !TStyleManager::IsCustomStyleActive(); }

void TNVclCustomGrid::DrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) {
  DoDrawCell(ACol, ARow, ARect, AState, true);
}

// --- Messages ---

void TNVclCustomGrid::WMSize(TMessage& Message) {
  // The base handles the new size first, so that the range is computed from it.
  VCL_INHERITED(Message);
  UpdateScrollRange();
}

void TNVclCustomGrid::Resize() { inherited::Resize(); }

void TNVclCustomGrid::WMWindowPosChanged(TMessage& Message) {
  VCL_INHERITED(Message);
  auto* wp = reinterpret_cast<WINDOWPOS*>(Message.LParam);
  // Only showing the window matters here; size changes arrive through WMSize.
  if (wp && (wp->flags & SWP_SHOWWINDOW)) UpdateScrollRange();
}

void TNVclCustomGrid::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_ERASEBKGND, TNVclCustomGrid::WMEraseBkgnd),
                                          PM_MESSAGE(WM_SIZE, TNVclCustomGrid::WMSize),
                                          PM_MESSAGE(WM_SETFOCUS, TNVclCustomGrid::WMSetFocus),
                                          PM_MESSAGE(WM_KILLFOCUS, TNVclCustomGrid::WMKillFocus),
                                          PM_MESSAGE(WM_WINDOWPOSCHANGED, TNVclCustomGrid::WMWindowPosChanged),
                                          PM_MESSAGE(WM_GETDLGCODE, TNVclCustomGrid::WMGetDlgCode),
                                          PM_MESSAGE(WM_CHAR, TNVclCustomGrid::WMChar),
                                          PM_MESSAGE(WM_HSCROLL, TNVclCustomGrid::WMHScroll),
                                          PM_MESSAGE(WM_VSCROLL, TNVclCustomGrid::WMVScroll),
                                          PM_MESSAGE(CM_WANTSPECIALKEY, TNVclCustomGrid::CMWantSpecialKey),
                                          PM_MESSAGE(WM_TIMER, TNVclCustomGrid::WMTimer),
                                          PM_MESSAGE(WM_CANCELMODE, TNVclCustomGrid::WMCancelMode),
                                          PM_MESSAGE(WM_CAPTURECHANGED, TNVclCustomGrid::WMCaptureChanged),
                                          PM_MESSAGE(WM_LBUTTONUP, TNVclCustomGrid::WMLButtonUp),
                                          PM_MESSAGE(WM_LBUTTONDOWN, TNVclCustomGrid::WMLButtonDown),
                                          PM_MESSAGE(WM_SETCURSOR, TNVclCustomGrid::WMSetCursor),
                                          PM_MESSAGE(CM_CANCELMODE, TNVclCustomGrid::CMCancelMode),
                                          PM_MESSAGE(CM_MOUSELEAVE, TNVclCustomGrid::CMMouseLeave)});
}

void InitializeVclGrids() {
  TNVclCustomGrid::RegisterMessages();
  TNVclInplaceEdit::RegisterMessages();
  TNVclInplaceEditList::RegisterMessages();
  for (TClass c : {TNVclCustomGrid::StaticClass(), TNVclCustomDrawGrid::StaticClass(), TNVclDrawGrid::StaticClass(),
                   TNVclStringGrid::StaticClass()})
    RegisterClass(c);
  // Read only, for scripts that check what a grid holds and where it is scrolled.
  RegisterPublishedProperties(TNVclCustomGrid::StaticClass(),
                              {PublishedProperty<TNVclCustomGrid>(u"RowCount", &TNVclCustomGrid::RowCount),
                               PublishedProperty<TNVclCustomGrid>(u"TopRow", &TNVclCustomGrid::TopRow)});
}

// Mirrors InitializeVclGrids; a class, handler table or property added there needs its removal
// here.
void FinalizeVclGrids() {
  UnregisterPublishedProperties(TNVclCustomGrid::StaticClass());
  UnregisterMessageHandlers(TNVclCustomGrid::StaticClass());
  UnregisterMessageHandlers(TNVclInplaceEdit::StaticClass());
  UnregisterMessageHandlers(TNVclInplaceEditList::StaticClass());
  for (TClass c : {TNVclCustomGrid::StaticClass(), TNVclCustomDrawGrid::StaticClass(), TNVclDrawGrid::StaticClass(),
                   TNVclStringGrid::StaticClass()})
    UnRegisterClass(c);
}
